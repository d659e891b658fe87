// Brush tips, dabs and the dab painters.
#include "paint_brush.h"

#include <cmath>
#include <cstdlib>

#include "dab_walk.h"
#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_blend_tables.h"
#include "row_readers.h"

using namespace emblemkit;

namespace {

// The entries must become null, since PaintEngineGetShiftedTip takes a non-null entry as ready to
// use.
void releaseTips(PaintEngine* e) {
    for (CorvanePlane*& tip : e->tips) {
        CorvanePlaneFree(tip);
        tip = nullptr;
    }
}

void storeLastStamp(PaintEngine* e, const int32_t* rect) {
    if (!e->lastStamp) e->lastStamp = static_cast<int32_t*>(std::malloc(4 * sizeof(int32_t)));
    if (e->lastStamp) std::copy(rect, rect + 4, e->lastStamp);
}

}  // namespace

// Crops a view of the brush tip to its bounds and keeps a duplicate as tip 0. The tips are dropped
// only when the cropped pixels differ, so preparing the same brush again keeps the shifted tips
// already built.
void PaintEnginePrepareBrush(PaintEngine* e, const BrushStrokeParams* brush) {
    if (!e || !brush || !brush->tipCopy) return;
    CorvanePlane* view = CorvanePlaneView(brush->tipCopy);
    if (!view) return;
    int32_t r[4];
    CorvanePlaneBounds(view, 0, r);
    // A tip with empty bounds becomes one pixel at the brush's centre, so there is still a plane
    // to crop.
    if (r[2] <= r[0]) {
        r[0] = brush->halfWidth;
        r[2] = r[0] + 1;
    }
    if (r[3] <= r[1]) {
        r[1] = brush->halfHeight;
        r[3] = r[1] + 1;
    }
    // The spare column and row take the pixels that PaintEngineGetShiftedTip moves left and up by
    // up to 7/8; without them the tip's first column and row would lose coverage.
    if (r[0] > 0) --r[0];
    if (r[1] > 0) --r[1];
    if (CorvanePlaneRestrict(view, r[0], r[1], r[2], r[3])) {
        // The hot spot is counted from the cropped corner: half width 16 with a crop starting at 4
        // gives 12.
        e->tipHotX = brush->halfWidth - std::max(r[0], 0);
        e->tipHotY = brush->halfHeight - std::max(r[1], 0);
        if (!e->tips[0] || !CorvanePlanesEqual(e->tips[0], view)) {
            releaseTips(e);
            e->tips[0] = DuplicatePlane(view);
        }
    }
    CorvanePlaneFree(view);
    e->settings.spacing = uint8_t(std::clamp(brush->spacing, 0.0, 255.0));
}

// Builds each of the 64 eighth-pixel shifts on first use and keeps it in the engine, which owns
// the result; a later PaintEnginePrepareBrush may free it. Shift (0, 0) is tip 0 itself.
CorvanePlane* PaintEngineGetShiftedTip(PaintEngine* e, int32_t px, int32_t py) {
    if (!e || !e->tips[0]) return nullptr;
    // The pixels move left by c eighths, the complement of px: px 3 gives c 5.
    // PaintEngineStampDabAt makes up the whole pixel through the hot spot.
    const int32_t c = (8 - (px & 7)) % 8, d = (8 - (py & 7)) % 8;
    CorvanePlane*& entry = e->tips[d * 8 + c];
    if (entry) return entry;
    const CorvanePlane* base = e->tips[0];
    const int32_t w = base->width, h = base->height;
    CorvanePlane* out = CorvanePlaneCreate(w, h);
    if (!out) return nullptr;
    auto P = [&](int32_t x, int32_t y) -> int32_t {
        return x < w && y < h ? base->rows[ptrdiff_t(y) * base->pitch + x] : 0;
    };
    // Bilinear mix of four neighbours whose weights sum to 64, so a solid 255 stays 255.
    // Neighbours past the right or bottom edge count as 0.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out->rows[ptrdiff_t(y) * out->pitch + x] = uint8_t(
                ((P(x + 1, y) * (8 - d) + P(x + 1, y + 1) * d) * c + (P(x, y + 1) * d + P(x, y) * (8 - d)) * (8 - c)) / 64);
    entry = out;
    return entry;
}

void PaintEngineStampDab(PaintEngine* e, const CorvanePlane* tip, int32_t hotX, int32_t hotY, int32_t x, int32_t y,
                         uint8_t opacity, uint8_t strength, uint8_t density, int32_t useSelection) {
    if (!e || !tip || !e->documentTracker || opacity == 0) return;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (!coverage) return;
    PaintSelection* sel = e->selection;
    const bool selected = useSelection && sel && sel->mask && !sel->coversAll;
    const CorvanePlane* texture = sel ? sel->texture : nullptr;
    const int64_t tl = int64_t(x) - hotX, tt = int64_t(y) - hotY;
    int32_t rect[4];
    // lastStamp is replaced only when MarkTipRect succeeds; otherwise it keeps the earlier dab's
    // rectangle.
    if (!MarkTipRect(e, tip, tl, tt, rect)) return;
    storeLastStamp(e, rect);

    MaskRowReader selRows(selected ? sel->mask : nullptr, rect[0], rect[1], rect[2], rect[3], selected ? 0 : 255,
                          sel ? sel->offsetX : 0, sel ? sel->offsetY : 0);
    PlaneRowReader texRows(texture, rect[0], rect[1], rect[2], rect[3], 255);
    // Per dab: what a texture byte leaves of the coverage, and the opacity row.
    uint8_t keep[256];
    // With strength 0 each entry is 255 and the texture has no effect. With strength 128, a
    // build-up value of 55 leaves 255 - 100 = 155.
    for (int u = 0; u < 256; ++u) keep[u] = uint8_t(255 - MultiplyTable[strength][255 - BuildUpTable[density][u]]);
    const uint8_t* byOpacity = MultiplyTable[opacity];
    const int32_t w = rect[2] - rect[0];
    for (int32_t row = rect[1]; row < rect[3]; ++row) {
        // Skips the tip's columns and rows that lie before the rectangle: with tl -3 and rect[0]
        // 0, reading starts at tip column 3.
        const uint8_t* t = tip->rows + ptrdiff_t(row - tt) * tip->pitch + (rect[0] - tl);
        uint8_t* k = coverage->rows + ptrdiff_t(row) * coverage->pitch + rect[0];
        const uint8_t* s = selRows.Row();
        const uint8_t* u = texRows.Row();
        for (int32_t i = 0; i < w; ++i) {
            const uint8_t cov = MultiplyTable[s[i]][byOpacity[t[i]]];
            if (cov == 0) continue;  // adds nothing: the screen with 0 keeps k
            uint8_t l = MultiplyTable[keep[u[i]]][cov];
            // A product rounded down to 0 still counts as 1. The screen then raises coverage up to
            // 127 by 1, while from 128 upwards its rounding leaves the value unchanged.
            if (l == 0) l = 1;
            // Screening lets overlapping dabs build up without passing 255: 128 over 128 gives
            // 192.
            k[i] = ScreenTable[k[i]][l];
        }
    }
}

// Positions are 16.16 fixed point. For x = 10.75, fx is a quarter pixel, so px is 2 and the hot
// spot drops by one; the tip starts one pixel further right and its pixels are shifted left by
// 6/8.
void PaintEngineStampDabAt(PaintEngine* e, int32_t x, int32_t y, uint8_t opacity, uint8_t strength, uint8_t density,
                           int32_t useSelection) {
    if (!e) return;
    // Half a pixel back: the hot-spot pixel's centre lands on the position.
    const int32_t fx = int32_t(uint32_t(x - 32768) & 65535u), fy = int32_t(uint32_t(y - 32768) & 65535u);
    int32_t hx = e->tipHotX - (fx < 32768 ? 1 : 0), hy = e->tipHotY - (fy < 32768 ? 1 : 0);
    const int32_t px = e->settings.subPixel ? (fx * 8) >> 16 : 0, py = e->settings.subPixel ? (fy * 8) >> 16 : 0;
    // Shift 0 uses the unshifted tip, so there is no leftward move to make up for and the hot spot
    // goes up by one.
    if (px == 0) ++hx;
    if (py == 0) ++hy;
    PaintEngineStampDab(e, PaintEngineGetShiftedTip(e, px, py), hx, hy, x >> 16, y >> 16, opacity, strength, density,
                        useSelection);
}

void PaintEngineStampDabAtPlain(PaintEngine* e, int32_t x, int32_t y, uint8_t opacity, uint8_t strength,
                                uint8_t density) {
    PaintEngineStampDabAt(e, x, y, opacity, strength, density, 0);
}

// The walker supplies position, opacity and density for each dab; strength and the selection flag
// pass through unchanged.
int32_t PaintEnginePaintDabs(PaintEngine* e, const PaintStrokePoint* points, int32_t count, int32_t restampFirst,
                             int32_t useSelection, uint8_t opacity, uint8_t strength) {
    if (!e) return 0;
    return WalkDabs(e, points, count, restampFirst, opacity, [&](int32_t x, int32_t y, uint8_t op, uint8_t d, bool) {
        PaintEngineStampDabAt(e, x, y, op, strength, d, useSelection);
    });
}

// Ignores the selection mask and the opacity setting: dabs start from 255 and only the texture
// strength comes from the settings.
int32_t PaintDabsTextured(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    return e ? PaintEnginePaintDabs(e, points, count, 0, 0, 255, e->settings.textureStrength) : 0;
}

int32_t PaintDabsRepeating(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    return e ? PaintEnginePaintDabs(e, points, count, 1, 1, e->settings.opacity, e->settings.textureStrength) : 0;
}

// Strength 0 switches the texture off, as PaintEngineStampDab then keeps the full coverage.
int32_t PaintDabsFull(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    return e ? PaintEnginePaintDabs(e, points, count, 0, 0, 255, 0) : 0;
}

int32_t PaintDabsRepeatingPlain(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    return e ? PaintEnginePaintDabs(e, points, count, 1, 1, e->settings.opacity, 0) : 0;
}
