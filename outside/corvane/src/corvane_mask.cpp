// A mask plane into an image's alpha.
#include "corvane_mask.h"

#include <algorithm>

extern "C" {

int32_t CorvaneMaskIntoAlpha(WrenImage* image, const CorvanePlane* plane, int32_t mode) {
    if (mode != 3 || !image || !image->pixels || !plane || !plane->rows) return 0;
    const int32_t w = std::min(image->width, plane->width), h = std::min(image->height, plane->height);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride);
        const uint8_t* m = plane->rows + ptrdiff_t(y) * plane->pitch;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t a = ((row[x] >> 24) * m[x] + 127) / 255;
            row[x] = (row[x] & 0x00FFFFFFu) | a << 24;
        }
    }
    return 1;
}

}  // extern "C"
