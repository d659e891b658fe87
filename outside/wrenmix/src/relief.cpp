// Luminance copies and the relief of 32-bit images.
#include "wrenmix_relief.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

uint32_t* rowAt(uint8_t* base, int32_t stride, int y) {
    return reinterpret_cast<uint32_t*>(base + ptrdiff_t(y) * stride);
}

uint32_t luminance(uint32_t p) {
    const uint32_t b = p & 255, g = (p >> 8) & 255, r = (p >> 16) & 255;
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// Calls fn(destination pixel, source pixel) over the common area of the two
// images. The second image of a lock is never written, so the pair is locked
// once with the destination first.
template <class Fn>
void eachPair(WrenImage* destination, const WrenImage* source, Fn fn) {
    WrenLockInfo li{};
    if (!destination || !source || !WrenImageLock(&li, destination, const_cast<WrenImage*>(source))) return;
    for (int y = 0; y < li.height; ++y) {
        uint32_t* d = rowAt(li.base, li.stride, y);
        const uint32_t* s = rowAt(li.secondBase, li.secondStride, y);
        for (int x = 0; x < li.width; ++x) d[x] = fn(d[x], s[x]);
    }
    WrenImageUnlock(&li);
}

}  // namespace

extern "C" {

void WrenLuminanceCopy(WrenImage* destination, const WrenImage* source) {
    eachPair(destination, source, [](uint32_t d, uint32_t s) { return (d & 0xFF000000u) | luminance(s) * 0x010101u; });
}

void WrenColourCopy(WrenImage* destination, const WrenImage* source) {
    eachPair(destination, source, [](uint32_t, uint32_t s) { return s; });
}

void WrenGreyCopy(WrenImage* destination, const WrenImage* source) {
    eachPair(destination, source, [](uint32_t, uint32_t s) { return (s & 0xFF000000u) | luminance(s) * 0x010101u; });
}

void WrenRelief(WrenImage* target, const WrenImage* source, int32_t elevation, int32_t azimuth, int32_t depth) {
    WrenLockInfo li{};
    if (!target || !source || !WrenImageLock(&li, target, const_cast<WrenImage*>(source))) return;
    const int w = li.width, h = li.height;
    if (w <= 0 || h <= 0) {
        WrenImageUnlock(&li);
        return;
    }
    // The height field is read whole before the target is written.
    std::vector<uint8_t> height(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* t = rowAt(li.base, li.stride, y);
        for (int x = 0; x < w; ++x) height[size_t(y) * w + x] = uint8_t(t[x] & 255);
    }
    auto at = [&](int x, int y) {
        return int(height[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]);
    };
    const double pi = 3.14159265358979323846;
    const double el = std::clamp(elevation, 1, 90) * pi / 180, az = azimuth * pi / 180;
    // Light direction with y pointing down the image.
    const double lx = std::cos(el) * std::cos(az), ly = -std::cos(el) * std::sin(az), lz = std::sin(el);
    // A full-range step across one pixel gives a slope of depth / 10.
    const double scale = double(depth) / (4.0 * 255.0 * 10.0);
    for (int y = 0; y < h; ++y) {
        uint32_t* t = rowAt(li.base, li.stride, y);
        const uint32_t* s = rowAt(li.secondBase, li.secondStride, y);
        for (int x = 0; x < w; ++x) {
            const int gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const int gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const double nx = -gx * scale, ny = -gy * scale;
            const double shade = std::max(0.0, (nx * lx + ny * ly + lz) / (std::sqrt(nx * nx + ny * ny + 1) * lz));
            uint32_t out = s[x] & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                const double v = double((s[x] >> sh) & 255) * shade;
                out |= uint32_t(std::min(255.0, std::floor(v + 0.5))) << sh;
            }
            t[x] = out;
        }
    }
    WrenImageUnlock(&li);
}

}  // extern "C"
