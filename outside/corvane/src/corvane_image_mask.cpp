// An image made into a mask plane.
#include "corvane_mask.h"

#include <algorithm>
#include <vector>

namespace {

// The mask byte of one pixel (0xAARRGGBB): its grey level (0.299 R + 0.587 G +
// 0.114 B) weighted by its alpha.
uint8_t luminanceByte(uint32_t p) {
    const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255, a = p >> 24;
    const uint32_t y = (r * 299 + g * 587 + b * 114 + 500) / 1000;
    return uint8_t((y * a + 127) / 255);
}

const uint32_t* rowOf(const WrenImage* image, int32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride);
}

}  // namespace

extern "C" {

int32_t CorvaneImageToMask(CorvanePlane* plane, const WrenImage* image, void*, int32_t mode, int32_t, int32_t flags) {
    if (!plane || !plane->rows || !image || !image->pixels || image->width < 1 || image->height < 1) return 0;
    if (mode != CORVANE_MASK_FROM_LUMINANCE) return 0;
    const bool scaled = flags & CORVANE_MASK_SCALED;
    const int32_t w = scaled ? plane->width : std::min(plane->width, image->width);
    const int32_t h = scaled ? plane->height : std::min(plane->height, image->height);
    // Nearest sample under each plane byte's centre when scaled.
    std::vector<int32_t> columns(size_t(std::max(w, 0)));
    for (int32_t x = 0; x < w; ++x)
        columns[size_t(x)] = scaled ? int32_t((int64_t(x) * 2 + 1) * image->width / (int64_t(w) * 2)) : x;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t sy = scaled ? int32_t((int64_t(y) * 2 + 1) * image->height / (int64_t(h) * 2)) : y;
        const uint32_t* source = rowOf(image, sy);
        uint8_t* m = plane->rows + ptrdiff_t(y) * plane->pitch;
        for (int32_t x = 0; x < w; ++x) m[x] = luminanceByte(source[columns[size_t(x)]]);
    }
    return 1;
}

}  // extern "C"
