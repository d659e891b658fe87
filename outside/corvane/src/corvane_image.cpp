/*
 * Reads image sizes, with 0 for a null image, and tiles one image over another. The tiling holds a
 * lock on both images while it copies runs of 32-bit pixels row by row, alpha included and without
 * blending.
 */
#include "corvane.h"

#include <cstring>

extern "C" {

int32_t CorvaneImageWidth(const WrenImage* image) { return image ? image->width : 0; }
int32_t CorvaneImageHeight(const WrenImage* image) { return image ? image->height : 0; }

void CorvaneTileFill(WrenImage* target, WrenImage* source, int32_t x, int32_t y) {
    if (!target || !source || target == source) return;
    WrenLockInfo t{}, s{};
    if (!WrenImageLock(&s, source, 0)) {
        WrenImageUnlock(&s);
        return;
    }
    if (!WrenImageLock(&t, target, 0)) {
        WrenImageUnlock(&t);
        WrenImageUnlock(&s);
        return;
    }
    const int64_t sw = s.width, sh = s.height;
    if (sw > 0 && sh > 0) {
        auto mod = [](int64_t a, int64_t m) { a %= m; return a < 0 ? a + m : a; };
        for (int32_t vy = 0; vy < t.height; ++vy) {
            const uint8_t* srow = s.base + mod(int64_t(vy) - y, sh) * s.stride;
            uint8_t* trow = t.base + int64_t(vy) * t.stride;
            int64_t vx = 0;
            // The source column under target column 0: with sw 10 and x 3 it is 7, so columns 0 to
            // 2 take source columns 7 to 9 and a whole tile starts at 3.
            int64_t sx = mod(-int64_t(x), sw);
            while (vx < t.width) {
                int64_t n = sw - sx;
                if (n > t.width - vx) n = t.width - vx;
                std::memcpy(trow + vx * 4, srow + sx * 4, size_t(n) * 4);
                vx += n;
                sx = 0;
            }
        }
    }
    WrenImageUnlock(&t);
    WrenImageUnlock(&s);
}

}  // extern "C"
