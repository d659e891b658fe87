// The frame image as 24-bit rows: premultiplied by alpha and area averaged.
#include <algorithm>
#include <cstring>

#include "engine_settings.h"
#include "image_filters.h"

namespace {

// Turns 32-bit pixels into three-byte rows, multiplying each channel by alpha. Equal sizes are
// converted pixel by pixel. Otherwise source rows are weighted into 16-bit column sums, and each
// finished set of sums is averaged across into one output row. Both directions use the same
// whole-number walk, so a source pixel can be shared between neighbouring outputs.
inline uint32_t premultiply(uint32_t p, int sh) {
    uint32_t c = (p >> sh) & 255, a = p >> 24;
    return a == 255 ? c : MultiplyTable[c][a];
}

}  // namespace

void ImageRowsToRGB24(const uint32_t* src, uint8_t* dst, int sw, int sh, int dw, int dh, int stride) {
    if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (sw == dw && sh == dh) {
        for (int y = 0; y < sh; ++y) {
            const uint32_t* in = src + size_t(y) * sw;
            uint8_t* out = dst + ptrdiff_t(y) * stride;
            for (int x = 0; x < sw; ++x) {
                out[3 * x] = uint8_t(premultiply(in[x], 0));
                out[3 * x + 1] = uint8_t(premultiply(in[x], 8));
                out[3 * x + 2] = uint8_t(premultiply(in[x], 16));
            }
        }
        return;
    }
    auto* acc = static_cast<uint16_t*>(CgMemAlloc(size_t(sw) * 3 * sizeof(uint16_t)));
    if (!acc) return;
    // One output row from the accumulated column sums: the same area walk across.
    auto emit = [&](uint8_t* out) {
        // An output pixel needs sw units and a source column supplies dw. With sw = 4 and dw = 2,
        // the first column gets weight 2 * 63 / 4 = 31 and the second the remaining 32, so the
        // weights total 63.
        int need = sw, supply = dw, w = 63, col = 0, o = 0;
        uint32_t total[3] = {0, 0, 0};
        while (o < dw && col < sw) {
            if (need <= supply) {
                for (int c = 0; c < 3; ++c) {
                    total[c] += uint32_t(acc[3 * col + c] >> 8) * uint32_t(w) * 4;
                    out[3 * o + c] = uint8_t(std::min<uint32_t>(total[c] >> 8, 255));
                    total[c] = 0;
                }
                ++o;
                supply -= need;
                need = sw;
                w = 63;
                // A column is left only once used up; when enlarging, one column feeds several
                // output pixels.
                if (supply == 0) {
                    ++col;
                    supply = dw;
                }
            } else {
                int u = supply * 63 / sw;
                w -= u;
                for (int c = 0; c < 3; ++c) total[c] += uint32_t(acc[3 * col + c] >> 8) * uint32_t(u) * 4;
                need -= supply;
                ++col;
                supply = dw;
            }
        }
    };
    auto add = [&](const uint32_t* in, int weight, bool assign) {
        for (int x = 0; x < sw; ++x)
            for (int c = 0; c < 3; ++c) {
                // Weights total 63 and are scaled by 4, so a channel of 255 sums to at most 255 *
                // 252 = 64260, which fits 16 bits.
                uint32_t v = premultiply(in[x], 8 * c) * uint32_t(weight) * 4;
                acc[3 * x + c] = uint16_t(assign ? v : acc[3 * x + c] + v);
            }
    };
    // The same walk runs down the rows, with sh units needed per output row and dh supplied by
    // each source row.
    int need = sh, supply = dh, w = 63, row = 0, outRow = 0;
    bool first = true;
    while (outRow < dh && row < sh) {
        const uint32_t* in = src + size_t(row) * sw;
        if (need <= supply) {
            add(in, w, first);
            emit(dst + ptrdiff_t(outRow) * stride);
            ++outRow;
            supply -= need;
            need = sh;
            w = 63;
            // The next add overwrites the sums instead of adding to them, so the buffer needs no
            // clearing, not even after allocation.
            first = true;
            if (supply == 0) {
                ++row;
                supply = dh;
            }
        } else {
            int u = supply * 63 / sh;
            w -= u;
            add(in, u, first);
            first = false;
            need -= supply;
            ++row;
            supply = dh;
        }
    }
    CgMemFree(acc);
}
