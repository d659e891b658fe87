// Image helpers of the layer manager.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "wrenmix.h"

namespace emblemkit::layer_images {

// A size that is not positive gives null just like a failed creation, so callers have a single
// case to test.
inline WrenImage* newImage(int32_t w, int32_t h) { return w > 0 && h > 0 ? WrenImageCreate(w, h, 1) : nullptr; }

inline WrenImage* copyOf(const WrenImage* image) {
    if (!image) return nullptr;
    WrenImage* copy = WrenImageCreate(image->width, image->height, 1);
    if (copy) WrenImageCopy(copy, image);
    return copy;
}

// Taking the pointer by reference lets it be nulled, so the owner does not keep the address of a
// freed image.
inline void release(WrenImage*& image) {
    WrenImageFree(image);
    image = nullptr;
}

// Copies the old pixels so that the old point (dx, dy) lands at (0, 0); only
// the overlapping part.
inline void copyShifted(WrenImage* to, const WrenImage* from, int32_t dx, int32_t dy) {
    // Widening a 100 pixel row to 120 with dx = -10 gives x0 = 10 and x1 = 110: old columns 0 to
    // 99 land at 10 to 109, and the rest of the target is not written. The 64-bit arithmetic keeps
    // the negation and the subtraction from overflowing.
    const int64_t x0 = std::max<int64_t>(0, -int64_t(dx)), y0 = std::max<int64_t>(0, -int64_t(dy));
    const int64_t x1 = std::min<int64_t>(to->width, int64_t(from->width) - dx);
    const int64_t y1 = std::min<int64_t>(to->height, int64_t(from->height) - dy);
    for (int64_t y = y0; y < y1; ++y) {
        // Rows are found through the stride, which counts bytes, so the pointer is moved as bytes
        // before it is read as pixels.
        const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from->pixels) +
                                                              ptrdiff_t(y + dy) * from->stride);
        uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(to->pixels) + ptrdiff_t(y) * to->stride);
        std::copy(s + x0 + dx, s + x1 + dx, d + x0);
    }
}

// Little-endian 32-bit words of stored and step records.
inline void appendWord(std::vector<uint8_t>& b, int32_t v) {
    // The shifts work on the unsigned value, so negative numbers keep their bits: -2 is stored as
    // FE FF FF FF.
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(u >> (8 * i)));
}
inline void putWord(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}
inline int32_t getWord(const uint8_t* p) {
    // Each byte is widened to unsigned before shifting, which keeps the top byte out of the sign
    // bit of an int. Reading by bytes also needs no alignment of p.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace emblemkit::layer_images
