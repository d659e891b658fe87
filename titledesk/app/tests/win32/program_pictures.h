// Pictures the program wrote (its exports and the video processor's frames),
// read back through the image library as 32-bit pixels.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "koval32.h"

namespace program_driver {

// An output picture as 32-bit pixels (blue, green, red, alpha).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    static uint32_t rgb(uint32_t p) { return p & 0xFFFFFF; }
    static int alpha(uint32_t p) { return int(p >> 24); }
};

inline bool readPicture(const std::string& path, Picture* out) {
    ImageSourceRecord source{};
    source.form = KV_FORM_TAG;
    std::snprintf(source.path, sizeof source.path, "%s", path.c_str());
    if (kvConvert(&source, nullptr) != KV_OK || !source.width || !source.height) return false;
    out->width = source.width;
    out->height = source.height;
    out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
    struct { int32_t stride, rows; } span{out->width * 4, out->height};
    ImageTargetRecord target{};
    target.form = KV_FORM_TAG;
    target.pixelFormat = 0x0600;
    target.width = uint16_t(out->width);
    target.rows = uint16_t(out->height);
    target.bitsPerPixel = 32;
    target.rowAddress = kvPinPointer(out->pixels.data());
    target.rowSpan = kvPinPointer(&span);
    const int r = kvConvert(&source, &target);
    kvUnpinPointer(target.rowAddress);
    kvUnpinPointer(target.rowSpan);
    return r == KV_OK;
}

}  // namespace program_driver
