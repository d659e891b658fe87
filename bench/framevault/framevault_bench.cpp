// Times the image manager on a 1920 x 1080 image:
//   hit     IMGetImage + IMReturnImage of an image already cached
//   miss    the first load of the image from a PNG file (Windows only) and from
//           TGA files (plain and run-length), dropped again with IMRefreshImage
//   scaled  IMGetScaledImage to 720 x 405 with the source cached, the scaled
//           canvas made anew each time; and the same Get once it is cached
// and prints microseconds per call and megapixels (of the 1920 x 1080 source)
// per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cache_group.h"
#include "framevault.h"
#include "koval32.h"

namespace {

const int W = 1920, H = 1080;

bool Write(const std::string& path, const std::vector<uint32_t>& px, int bits, uint16_t options) {
    int32_t span[2] = {W * 4, H};
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(const_cast<uint32_t*>(px.data()));
    s.rowSpan = kvPinPointer(span);
    s.width = W;
    s.height = H;
    s.bitsPerPixel = 32;
    t.bitsPerPixel = uint16_t(bits);
    t.options = options;
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    int r = kvConvert(&s, &t);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    return r == KV_OK;
}

void Report(const char* what, int calls, const std::function<void()>& body) {
    body();  // warm
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) body();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls;
    std::printf("%-44s %10.1f us/call %10.1f MP/s\n", what, us, (double(W) * H / 1e6) / (us / 1e6));
}

}  // namespace

int main() {
    auto dir = std::filesystem::temp_directory_path() / "framevault-bench";
    std::filesystem::create_directories(dir);
    // A picture-like image: smooth gradients with a little texture.
    std::vector<uint32_t> px(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t r = uint32_t(x * 255 / W), g = uint32_t(y * 255 / H), b = uint32_t((x ^ y) & 63) + 96;
            px[size_t(y) * W + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    VLX::Library lib;
    IMSetCacheSize(64 * 1024);  // keep everything this program makes
    std::printf("framevault: 1920 x 1080 source images (%.2f MP)\n", double(W) * H / 1e6);

    struct File { const char* label; std::string path; int bits; uint16_t options; };
    std::vector<File> files = {{"miss: first load of a 32-bit TGA", (dir / "a.tga").string(), 32, 0x8000},
                               {"miss: first load of a 32-bit run-length TGA", (dir / "r.tga").string(), 32, 0},
                               {"miss: first load of a PNG", (dir / "a.png").string(), 32, 0}};
    for (File& f : files) {
        if (!Write(f.path, px, f.bits, f.options)) {
            std::printf("%-44s (no encoder for this file type here)\n", f.label);
            continue;
        }
        const char* name = f.path.c_str();
        Report(f.label, 20, [&] {
            IMRefreshImage(name);  // the idle image drops its pixels
            WrenImage* im = IMGetImage(name);
            if (!im) std::printf("load failed\n"), std::exit(1);
            IMReturnImage(im);
        });
    }
    const char* name = files[0].path.c_str();
    Report("hit: IMGetImage of a cached image", 20000, [&] { IMReturnImage(IMGetImage(name)); });
    IMReturnImage(IMGetImage(name));
    Report("scaled: render 1920 x 1080 to 720 x 405", 50, [&] {
        lib.group.scaled.FlushIdle();
        WrenImage* im = IMGetScaledImage(name, 720, 405);
        if (!im) std::printf("scale failed\n"), std::exit(1);
        IMReturnImage(im);
    });
    Report("scaled: IMGetScaledImage once cached", 20000, [&] { IMReturnImage(IMGetScaledImage(name, 720, 405)); });
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
