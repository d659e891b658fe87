// The maps that bevel and soft-shadow painters read, made once per character
// after its fragments are drawn.
#include <algorithm>
#include <cstring>

#include "corvane_soften.h"
#include "paint_hooks.h"
#include "painters.h"

namespace glyphworks {

uint8_t SoftShadowIndex(Painter* p) {
    auto* s = dynamic_cast<SoftShadowPainter*>(p);
    return s ? s->colourIndex : 0;
}

void BuildSoftShadowMap(CharacterGeometry& g, SoftShadowPainter& p, ByteMap& map, bool soften) {
    const int32_t W = g.pixelWidth, H = g.pixelHeight;
    // The margin on each side is a fifth of the box plus one pixel, and at least 3: W = 40 gives 9
    // and a map 58 wide, W = 5 gives 3 and a map 11 wide.
    const int32_t mx = std::max(3, 1 + static_cast<int32_t>(0.2 * W));
    const int32_t my = std::max(3, 1 + static_cast<int32_t>(0.2 * H));
    if (!map.Create(W + 2 * mx, H + 2 * my, -1, 0)) return;
    p.shiftX = mx;
    p.shiftY = my;
    p.mapWidth = W + 2 * mx;
    p.mapHeight = H + 2 * my;
    uint8_t* bits = map.Bits();
    auto* words = reinterpret_cast<uint16_t*>(g.painters->samples);
    // Drops the bits of colourIndex + 1 from a sample: index 2 gives the mask 3, so a sample of 7
    // becomes 4.
    const uint16_t keep = static_cast<uint16_t>(~((p.colourIndex + 1) & 0xFF));
    for (int32_t row = 0; row <= H - 3; ++row) {
        for (int32_t x = 0; x < W; ++x) {
            uint16_t* px = words + (static_cast<size_t>(row) * static_cast<size_t>(W) + static_cast<size_t>(x)) * 4;
            int n = 0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) n += ((px[r] >> (12 - 4 * c)) & 15) != 0;
            // Full cover is set apart because 16 * 16 = 256 would wrap to 0 in a byte; 15 set
            // samples give 240.
            if (n > 0)
                bits[static_cast<size_t>(row + my) * static_cast<size_t>(p.mapWidth) + static_cast<size_t>(x + mx)] =
                    n == 16 ? 255 : static_cast<uint8_t>(16 * n);
            // Comes after the count, so samples cleared here still count towards the shadow; index
            // 0 leaves the samples as drawn.
            if (p.colourIndex != 0) {
                for (int r = 0; r < 4; ++r) {
                    uint16_t w = px[r];
                    for (int c = 0; c < 4; ++c) {
                        const int shift = 12 - 4 * c;
                        const uint16_t m = static_cast<uint16_t>(((w >> shift) & 15) & keep);
                        w = static_cast<uint16_t>((w & ~(15 << shift)) | (m << shift));
                    }
                    px[r] = w;
                }
            }
        }
    }
    if (!soften) return;
    CorvaneByteImage image{bits, p.mapWidth, p.mapHeight, p.mapWidth, 0, 0};
    const int32_t rect[4] = {0, 0, p.mapWidth, p.mapHeight};
    CorvaneSoftenBytes(&image, rect, p.blurRadius, p.blurRadius, 0);
}

void BuildPainterMaps(CharacterGeometry& g) {
    PainterTable* table = g.painters;
    CharacterDrawing* d = g.drawing;
    if (!table || !d) return;
    const size_t n = static_cast<size_t>(g.pixelWidth) * static_cast<size_t>(g.pixelHeight);
    for (int slot = 0; slot < kPainterSlots; ++slot) {
        Painter* p = table->slots[slot];
        double bevelSize = 0;
        const int32_t kind = MapKindOf(p, &bevelSize);
        if (kind < 0) continue;
        auto* map = new ByteMap();
        // The painter owns the map from here, so after a failed Create the loop can go on to the
        // next slot: Destroy frees the map.
        p->AttachMap(map);
        if (kind == 2) {
            BuildSoftShadowMap(g, *static_cast<SoftShadowPainter*>(p), *map, true);
        } else if (kind == 3) {
            if (!map->Create(g.pixelWidth, g.pixelHeight, -1, 0)) continue;
            uint8_t* b = map->Bits();
            std::memset(b, 10, n);
            DrawInnerValueMap(d, b, bevelSize * g.unitsPerSample * 4);
            // Works in place, so only the ends of a run change: 10, 200, 180, 180, 10 becomes 10,
            // 11, 180, 11, 10. The first and last bytes lack a neighbour and are skipped.
            for (size_t i = 1; i + 1 < n; ++i)
                if (b[i] > 150 && (b[i - 1] == 10 || b[i + 1] == 10)) b[i] = 11;
        } else {
            if (!map->Create(g.pixelWidth, g.pixelHeight, -1, 0)) continue;
            uint8_t* b = map->Bits();
            DrawOuterValueMap(d, b, bevelSize * g.unitsPerSample * 4 + 2.0);
            uint8_t carry = 10;
            // Each zero byte takes the last nonzero one before it, or 10 if there is none: 0, 30,
            // 0, 0 becomes 10, 30, 30, 30. The carry runs on from one row into the next.
            for (size_t i = 0; i < n; ++i) {
                if (b[i]) carry = b[i];
                else b[i] = carry;
            }
        }
    }
}

}  // namespace glyphworks
