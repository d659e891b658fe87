// Still image files: the image coded in memory through the page engine's page
// image coder, then written to a temporary file beside the destination that
// replaces it only when every byte was written.
#include "corvane_still.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "corvane_still_seam.h"
#include "page_image_file.h"

namespace {

int renameOver(const char* from, const char* to) { return std::rename(from, to) == 0 ? 0 : 1; }

std::atomic<CorvaneMoveOverFn> gMoveOver{renameOver};
std::atomic<unsigned> gTempCounter{0};

// A new file of our own beside path: "~<name>.<tag>.<n>.tmp" in its folder.
FILE* createTempBeside(const std::string& path, std::string& temp) {
    static const unsigned tag = std::random_device{}();
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + "~" + name + "." + std::to_string(tag) + "." + std::to_string(gTempCounter.fetch_add(1)) +
               ".tmp";
        if (FILE* probe = std::fopen(temp.c_str(), "rb")) {
            std::fclose(probe);
            continue;
        }
        return std::fopen(temp.c_str(), "wb");
    }
    return nullptr;
}

bool writeReplacing(const char* path, const std::vector<uint8_t>& bytes) {
    std::string temp;
    FILE* f = createTempBeside(path, temp);
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && gMoveOver.load()(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

void CorvaneSetMoveOver(CorvaneMoveOverFn moveOver) { gMoveOver = moveOver ? moveOver : renameOver; }

extern "C" int32_t CorvaneWriteStillFile(WrenImage* image, const char* path) {
    if (!image || !path || !*path) return 0;
    std::vector<uint8_t> file;
    WrenLockInfo li{};
    bool coded = false;
    if (WrenImageLock(&li, image, nullptr)) {
        const ExportImage pixels{li.base, li.width, li.height, li.stride};
        coded = PageImageCodeStill(pixels, 0, 0, li.width, li.height, file);
    }
    WrenImageUnlock(&li);
    return coded && writeReplacing(path, file) ? 1 : 0;
}
