// Fuzz target: what the scrap book reads from its folder. The bytes as a book
// entry and as a temporary file (frames), as an entry's picture (the packed DIB its
// preview is made from) and as a temporary file's name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "sb_frame.h"
#include "sb_preview.h"
#include "sb_tmp.h"

namespace {

struct Book {
    std::string dir;
    sb::TmpStore tmp;
    Book() {
        char name[] = "/tmp/hwb32-fuzz-XXXXXX";
        if (mkdtemp(name)) dir = name;
        tmp.Attach(dir + "/book.hwb");
    }
    ~Book() {
        tmp.Cleanup();
        tmp.Detach();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Book book;
    sb::Frame f;
    for (uint32_t magic : {sb::kEntryMagic, sb::kTmpMagic}) {
        if (sb::DecodeFrame(data, size, magic, f)) {
            // What decodes must encode back to the same bytes.
            if (sb::EncodeFrame(f) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
        }
    }
    std::vector<uint8_t> preview;
    if (sb::MakePreview(data, size, 16, 12, preview) && preview.size() != 40 + 16 * 12 * 4) __builtin_trap();

    // A name found in the temporary folder, and a file under the name it parses to.
    if (!book.tmp.Attached()) return 0;
    const std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
    uint32_t id = 0;
    int kind = 0;
    if (book.tmp.Parse(book.tmp.Folder() + "/" + name, id, kind)) {
        if (book.tmp.PathFor(id, kind).empty()) __builtin_trap();
        const std::string path = book.tmp.PathFor(id, kind);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, out);
            std::fclose(out);
            sb::Blocks blocks;
            int read = -1;
            if (book.tmp.Read(path, read, blocks) && read != kind) __builtin_trap();
            std::remove(path.c_str());
        }
    }
    return 0;
}
