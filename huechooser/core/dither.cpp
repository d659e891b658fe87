/*
 * Turns 24-bit images into palette indices by way of 256 colour cells. BuildInverseMap first gives
 * each cell a palette entry; DitherImage then looks every pixel up in that map and spreads the
 * difference between wanted and drawn colour over its neighbours. Both must be given the same
 * palette, or indices and errors will not match.
 */
#include "dither.h"

#include "picker_state.h"

#include <algorithm>
#include <vector>

namespace huechooser {

// Repeats the cell's bits down each byte so that the extremes reach 0 and 255; cell 109 (3, 3, 1)
// gives 109, 109, 85.
PaletteColour CellColour(int i) {
    int r = i >> 5, g = (i >> 2) & 7;
    return {uint8_t((i & 0xE0) | ((r * 9) >> 1 & 0x1F)), uint8_t((g * 36) | (g >> 1)), uint8_t((i & 3) * 85)};
}

static int Distance(const PaletteColour& a, const PaletteColour& b) {
    int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

void BuildInverseMap(const PaletteColour palette[256], uint8_t map[256]) {
    bool claimed[256] = {};
    for (int e = 0; e < 256; ++e) {
        const PaletteColour& p = palette[e];
        int cell = CubeCell(p.red, p.green, p.blue);
        PaletteColour rep = CellColour(cell);
        // The map is read only once the cell is claimed, so it needs no initial contents; on a tie
        // the earlier entry stays.
        if (!claimed[cell] || Distance(p, rep) < Distance(palette[map[cell]], rep)) {
            map[cell] = uint8_t(e);
            claimed[cell] = true;
        }
    }
    for (int cell = 0; cell < 256; ++cell) {
        if (claimed[cell]) continue;
        PaletteColour rep = CellColour(cell);
        int best = 0, bestD = Distance(palette[0], rep);
        for (int e = 1; e < 256; ++e) {
            int d = Distance(palette[e], rep);
            if (d < bestD) best = e, bestD = d;
        }
        map[cell] = uint8_t(best);
    }
}

void DitherImage(const uint8_t* rows, int w, int h, const PaletteColour palette[256], const uint8_t map[256],
                 uint8_t* out, int outStride) {
    if (w <= 0 || h <= 0) return;
    const int stride = PackedStride(w);
    // Errors are kept in eighths: 3/8 to the right, 3/8 below, 2/8 below right.
    std::vector<int> cur(size_t(w + 1) * 3, 0), next(size_t(w + 1) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rows + size_t(y) * stride;
        uint8_t* dst = out + size_t(h - 1 - y) * outStride;   // the first stored row is the bottom
        for (int x = 0; x < w; ++x) {
            int want[3];
            for (int c = 0; c < 3; ++c) {
                int v = src[x * 3 + (2 - c)] + cur[size_t(x) * 3 + c] / 8;   // red, green, blue
                want[c] = v < 0 ? 0 : v > 255 ? 255 : v;
            }
            uint8_t index = map[CubeCell(want[0], want[1], want[2])];
            dst[x] = index;
            const PaletteColour& p = palette[index];
            int got[3] = {p.red, p.green, p.blue};
            for (int c = 0; c < 3; ++c) {
                int diff = want[c] - got[c];
                // The extra column takes what runs off the right edge. A wanted 100 drawn as 109
                // sends 3 * -9 = -27 to the right, which alone lowers the next pixel by 27 / 8 =
                // 3.
                cur[size_t(x + 1) * 3 + c] += 3 * diff;
                next[size_t(x) * 3 + c] += 3 * diff;
                next[size_t(x + 1) * 3 + c] += 2 * diff;
            }
        }
        cur.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
}

}  // namespace huechooser
