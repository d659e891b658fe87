// The modes that read neighbouring pixels: sharpen, blur and smear.
#include <cmath>

#include "dab_walk.h"
#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_blend_tables.h"
#include "paint_brush.h"
#include "paint_operations.h"
#include "row_readers.h"
#include "view_rect.h"

using namespace emblemkit;

namespace {

inline uint32_t* pixelRow(WrenImage* im, int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

inline uint8_t clampByte(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Weighs each pixel against its up to four direct neighbours. The centre weighs base and each
// neighbour h, taken from coverage, selection, texture and opacity; blur adds the neighbours,
// sharpen subtracts them. At h = 255 with four neighbours, blur has 510 for the centre against 255
// each, so the centre counts for a third. Sharpen has 1275 - 1020 = 255, so the centre counts five
// times and each neighbour minus once.
void neighbours(PaintEngine* e, WrenImage* region, bool sharpen, bool useOpacity, bool useSelection, bool useTexture,
                WrenImage* scratch) {
    if (!e || !region || !e->document || !e->documentView || !e->alphaPlane) return;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (!coverage) return;
    PaintSelection* sel = e->selection;
    useSelection = useSelection && sel && sel->mask;
    useTexture = useTexture && sel && sel->texture;
    int32_t rr[4], area[4];
    const int32_t whole[4] = {0, 0, e->width, e->height};
    if (!WrenViewGetRect(region, rr) || !IntersectRect(area, whole, rr)) return;
    const int32_t aw = area[2] - area[0], ah = area[3] - area[1];
    // Over the document's own pixels the results go to a scratch image first,
    // so that every pixel reads unchanged neighbours.
    const bool shares = WrenImagesOverlap(e->document, region, nullptr) != 0;
    const bool writeAlpha = e->settings.writeAlphaPlane && shares;
    if (writeAlpha) TouchAlphaPlane(e);
    MarkViewRect(e->documentView, area);
    WrenImage* own = nullptr;
    WrenImage* out = region;
    if (shares) {
        // A caller's scratch serves if it has exactly the size of the clipped area. Otherwise own
        // holds a new one; own is what gets freed here, and the caller keeps what it passed.
        if (!scratch || scratch->width != aw || scratch->height != ah) scratch = own = WrenImageCreate(aw, ah, 1);
        if (!scratch) return;
        out = scratch;
    }
    WrenLockInfo li{};
    if (!WrenImageLock(&li, out, nullptr)) {
        WrenImageFree(own);
        return;
    }
    const PaintSettings& s = e->settings;
    MaskRowReader selRows(useSelection ? sel->mask : nullptr, area[0], area[1], area[2], area[3],
                          useSelection ? 0 : 255, sel ? sel->offsetX : 0, sel ? sel->offsetY : 0);
    PlaneRowReader texRows(useTexture ? sel->texture : nullptr, area[0], area[1], area[2], area[3], 255);
    const int32_t base = sharpen ? 1275 : 510, sign = sharpen ? -1 : 1;
    const int32_t W = e->width, H = e->height;
    for (int32_t y = area[1]; y < area[3]; ++y) {
        const uint32_t* row = pixelRow(e->document, y);
        // The test is against the document's edge, not the area's, so pixels just outside the area
        // still count as neighbours and no seam shows at its border.
        const uint32_t* up = y > 0 ? pixelRow(e->document, y - 1) : nullptr;
        const uint32_t* down = y + 1 < H ? pixelRow(e->document, y + 1) : nullptr;
        const uint8_t* k = coverage->rows + ptrdiff_t(y) * coverage->pitch;
        uint8_t* alphaRow = e->alphaPlane->rows + ptrdiff_t(y) * e->alphaPlane->pitch;
        uint32_t* dst = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y - area[1]) * li.stride);
        const uint8_t* m = selRows.Row();
        const uint8_t* t = texRows.Row();
        for (int32_t x = area[0]; x < area[2]; ++x) {
            const int32_t i = x - area[0];
            const uint32_t centre = row[x];
            // Full texture or a texture strength of 0 gives 255, no reduction. At strength 255 a
            // texture value of 100 gives 255 - 155 = 100.
            const uint32_t f = useTexture ? 255u - MultiplyTable[s.textureStrength][255 - t[i]] : 255u;
            uint32_t inner = MultiplyTable[f][m[i]];
            if (sharpen && useOpacity) inner = MultiplyTable[inner][s.opacity];
            const int32_t h = MultiplyTable[k[x]][inner];
            // The pixel still has to be written, because the whole area of the scratch image is
            // copied back at the end.
            if (h == 0) {
                dst[i] = centre;
                continue;
            }
            uint32_t around[4];
            int32_t n = 0;
            if (x > 0) around[n++] = row[x - 1];
            if (x + 1 < W) around[n++] = row[x + 1];
            if (up) around[n++] = up[x];
            if (down) around[n++] = down[x];
            const int32_t a = int32_t(centre >> 24);
            // p sums the weights times alpha, so the colours of more opaque pixels count for more.
            // With at most four neighbours the sums stay below 67 million, well within int32_t.
            int32_t p = base * a, sum[3] = {0, 0, 0};
            for (int32_t j = 0; j < n; ++j) {
                const int32_t wn = h * (s.alphaEnabled ? int32_t(around[j] >> 24) : a);
                p += sign * wn;
                for (int c = 0; c < 3; ++c) sum[c] += sign * wn * int32_t((around[j] >> (8 * c)) & 255);
            }
            uint32_t result = centre;
            // Clear surroundings, or sharpening a faint pixel between opaque ones, leave no
            // positive divisor, and the centre's colour stays.
            if (p >= 1) {
                result &= 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    // Adding about half of p rounds to nearest. An opaque centre of 200 with four
                    // opaque neighbours of 80 at h = 255: blur gives 46818000 / 390150 = 120,
                    // sharpen 44217000 / 65025 = 680, clamped to 255.
                    const int64_t v = (int64_t(base) * a * int32_t((centre >> (8 * c)) & 255) + sum[c] + p / 2 - 1) / p;
                    result |= uint32_t(clampByte(v)) << (8 * c);
                }
            }
            uint32_t alpha = uint32_t(a);
            if (s.alphaEnabled) {
                // The same weights without alpha, so p / norm is the averaged alpha. norm is at
                // least 510 for blur and 1275 - 4 * 255 = 255 for sharpen; p can be negative, and
                // clampByte then gives 0.
                const int32_t norm = base + sign * h * n;
                alpha = norm > 0 ? clampByte((int64_t(p) + norm / 2 - 1) / norm) : uint32_t(a);
            }
            result = (result & 0x00FFFFFFu) | alpha << 24;
            if (!s.redEnabled) result = (result & ~0x00FF0000u) | (centre & 0x00FF0000u);
            if (!s.greenEnabled) result = (result & ~0x0000FF00u) | (centre & 0x0000FF00u);
            if (!s.blueEnabled) result = (result & ~0x000000FFu) | (centre & 0x000000FFu);
            dst[i] = result;
            if (writeAlpha) alphaRow[x] = uint8_t(result >> 24);
        }
    }
    WrenImageUnlock(&li);
    if (shares) CopyViewPixels(region, scratch);
    WrenImageFree(own);
}

}  // namespace

void SharpenCompositor(PaintEngine* e, WrenImage* region, int32_t useOpacity, int32_t useSelection, int32_t useTexture,
                       WrenImage* scratch) {
    neighbours(e, region, true, useOpacity, useSelection, useTexture, scratch);
}

void SharpenCompositorPreview(PaintEngine* e, WrenImage* region) { SharpenCompositor(e, region, 1, 1, 1, nullptr); }
void SharpenCompositorNormal(PaintEngine* e, WrenImage* region) { SharpenCompositor(e, region, 1, 1, 0, nullptr); }
void SharpenCompositorRepeating(PaintEngine* e, WrenImage* region) { SharpenCompositor(e, region, 0, 0, 0, nullptr); }

void BlurCompositor(PaintEngine* e, WrenImage* region, int32_t useSelection, int32_t useTexture, WrenImage* scratch) {
    neighbours(e, region, false, false, useSelection, useTexture, scratch);
}

void BlurCompositorAll(PaintEngine* e, WrenImage* region) { BlurCompositor(e, region, 1, 1, nullptr); }

// Takes each dab through the full cycle by itself: stamp into the coverage, blur the document
// under it, pass the touched region to the undo tracker, empty the coverage. Returns 0 when a tip,
// tracker, view or coverage is lacking, else what WalkDabs returns.
int32_t BlurStamper(PaintEngine* e, const PaintStrokePoint* points, int32_t count, int32_t restart, uint8_t opacity,
                    uint8_t strength) {
    if (!e || !e->tips[0] || !e->documentTracker || !e->documentView) return 0;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (!coverage || !EnsureUndoTracker(e)) return 0;
    return WalkDabs(e, points, count, restart, opacity, [&](int32_t x, int32_t y, uint8_t op, uint8_t d, bool first) {
        // Whole pixels, without the half pixel the other painters add.
        if (!first) {
            // Coordinates are 16.16 fixed point, so 32768 is half a pixel. The mask in the stamp
            // call then drops the fraction, rounding down below zero too: -0.25 becomes -1.
            x -= 32768;
            y -= 32768;
        }
        PaintEngineStampDabAt(e, int32_t(uint32_t(x) & 0xFFFF0000u), int32_t(uint32_t(y) & 0xFFFF0000u), op, strength,
                              d, 1);
        int32_t r[4];
        if (first) {
            if (!CorvanePlaneBounds(coverage, 0, r)) return;
        } else {
            if (!e->lastStamp) return;
            std::copy(e->lastStamp, e->lastStamp + 4, r);
        }
        // Each dab blurs the result of the ones before it, at once.
        if (MarkViewRect(e->documentView, r)) BlurCompositor(e, e->documentView, 0, 0, nullptr);
        // Merged before the clear, or undo would not learn of this dab's region. The coverage is
        // emptied so that the next dab does not blur this spot again.
        e->undoTracker->MergeFrom(e->documentTracker);
        e->documentTracker->ClearAll();
        ClearPlaneRect(coverage, r);
    });
}

int32_t BlurStamperNormal(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    return e ? BlurStamper(e, points, count, 0, e->settings.opacity, e->settings.textureStrength) : 0;
}

int32_t BlurStamperRepeating(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    return e ? BlurStamper(e, points, count, 1, e->settings.opacity, e->settings.textureStrength) : 0;
}

namespace {

// A smear source the stamper can read: present and of the document's size.
bool smearSourceUsable(const PaintEngine* e) {
    const WrenImage* src = e->smearSource;
    return src && src->pixels && src->width == e->width && src->height == e->height;
}

}  // namespace

// Drags what lies under the tip from (px, py) to (x, y), both in whole pixels, and blends it in by
// tip, selection, texture and strength. It writes straight to the document, without the coverage.
void SmearCompositor(PaintEngine* e, int32_t px, int32_t py, int32_t x, int32_t y, uint8_t strength,
                     uint8_t textureStrength) {
    if (!e || strength == 0 || !e->tips[0] || !e->document || !smearSourceUsable(e)) return;
    TouchAlphaPlane(e);
    const CorvanePlane* tip = e->tips[0];
    const int64_t tl = int64_t(x) - e->tipHotX, tt = int64_t(y) - e->tipHotY;
    int32_t rect[4];
    if (!MarkTipRect(e, tip, tl, tt, rect)) return;
    if (EnsureUndoTracker(e)) e->undoTracker->MarkRect(rect);

    // The source under the rectangle moved to (px, py), clipped to the source:
    // what lies outside it stays clear and counts as outside the copy.
    const int64_t dx = int64_t(px) - x, dy = int64_t(py) - y;
    const int64_t moved[4] = {rect[0] + dx, rect[1] + dy, rect[2] + dx, rect[3] + dy};
    const int64_t copied[4] = {std::max<int64_t>(moved[0], 0), std::max<int64_t>(moved[1], 0),
                               std::min<int64_t>(moved[2], e->width), std::min<int64_t>(moved[3], e->height)};
    const int32_t rw = rect[2] - rect[0], rh = rect[3] - rect[1];
    // The copy is complete before the document is written, so a source that shares its pixels is
    // not read after being changed.
    std::vector<uint32_t> scratch(size_t(rw) * size_t(rh), 0);
    WrenImage* src = e->smearSource;
    for (int64_t sy = copied[1]; sy < copied[3]; ++sy) {
        const uint32_t* srow = pixelRow(src, int32_t(sy));
        uint32_t* drow = scratch.data() + size_t(sy - moved[1]) * size_t(rw);
        for (int64_t sx = copied[0]; sx < copied[2]; ++sx) drow[sx - moved[0]] = srow[sx];
    }

    PaintSelection* sel = e->selection;
    const bool selected = sel && sel->mask && !sel->coversAll;
    auto maskAt = [&](int64_t mx, int64_t my) -> uint32_t {
        if (!selected) return 255;
        const int64_t u = mx - sel->offsetX, v = my - sel->offsetY;
        if (u < 0 || v < 0 || u >= sel->mask->width || v >= sel->mask->height) return 0;
        return sel->mask->rows[ptrdiff_t(v) * sel->mask->pitch + ptrdiff_t(u)];
    };
    const CorvanePlane* texture = sel ? sel->texture : nullptr;
    const PaintSettings& s = e->settings;
    const bool firstFlag = e->smearFlags[0] != 0;
    for (int32_t Y = rect[1]; Y < rect[3]; ++Y) {
        uint32_t* drow = pixelRow(e->document, Y);
        uint8_t* arow = e->alphaPlane ? e->alphaPlane->rows + ptrdiff_t(Y) * e->alphaPlane->pitch : nullptr;
        const uint8_t* trow = tip->rows + ptrdiff_t(Y - tt) * tip->pitch;
        for (int32_t X = rect[0]; X < rect[2]; ++X) {
            const uint32_t t = texture && X < texture->width && Y < texture->height
                                   ? texture->rows[ptrdiff_t(Y) * texture->pitch + X]
                                   : 255u;
            const uint32_t f = 255u - MultiplyTable[textureStrength][255 - t];
            const uint32_t g = uint32_t(trow[X - tl]) * maskAt(X, Y) * strength / 65025;
            uint32_t h = g ? std::max<uint32_t>(1, MultiplyTable[f][g]) : 0;
            // With this flag the source's place counts too: pixels from outside the copy are
            // dropped, the others weighted by the selection where they come from. Without it,
            // outside pixels blend in as clear.
            if (firstFlag && h) {
                const int64_t sx = X + dx, sy = Y + dy;
                h = sx < copied[0] || sy < copied[1] || sx >= copied[2] || sy >= copied[3]
                        ? 0
                        : RemainingAlphaTable[255 - maskAt(sx, sy)][h];
            }
            if (!h) continue;
            const uint32_t S = scratch[size_t(Y - rect[1]) * size_t(rw) + size_t(X - rect[0])], D = drow[X];
            const uint32_t sa = S >> 24, da = D >> 24;
            uint32_t out = D, l = h;
            bool mix = true;
            if (s.alphaEnabled) {
                const uint32_t na = std::min<uint32_t>(255, MultiplyTable[h][sa] + MultiplyTable[255 - h][da]);
                const uint32_t weighted = sa * h;
                // A clear source has no colour to give: the colour stays, and the division is
                // skipped, whose divisor could be 0.
                mix = weighted != 0;
                // The source's share of the colour, by alpha. Both opaque at h = 128 gives 32640 *
                // 255 / 65025 = 128; over a clear pixel it gives 255, all source.
                if (mix) l = weighted * 255 / (weighted + da * (255 - h));
                out = (out & 0x00FFFFFFu) | na << 24;
                if (arow) arow[X] = uint8_t(na);
            }
            if (mix) {
                const int enabled[3] = {s.blueEnabled, s.greenEnabled, s.redEnabled};
                for (int c = 0; c < 3; ++c) {
                    if (!enabled[c]) continue;
                    const uint32_t v = uint32_t(MultiplyTable[l][(S >> (8 * c)) & 255]) +
                                       MultiplyTable[255 - l][(D >> (8 * c)) & 255];
                    out = (out & ~(0xFFu << (8 * c))) | std::min<uint32_t>(v, 255) << (8 * c);
                }
            }
            drow[X] = out;
        }
    }
}

// Walks from the last position to each point in steps of about a pixel and smears at each step.
// The position lives in the engine, so a stroke can span several calls.
int32_t SmearStamper(PaintEngine* e, const PaintStrokePoint* points, int32_t count) {
    if (!e || !points || count <= 0 || !e->tips[0]) return 0;
    // A smear source of another size than the document paints nothing.
    if (!smearSourceUsable(e)) return count;
    int32_t i = 0;
    if (!e->firstDab) {
        e->lastDabX = points[0].x;
        e->lastDabY = points[0].y;
        if (e->smearFlags[1]) {
            // Finger paint: one dab of the paint colour, composited at once.
            e->settings.current = {CompositeSelected, CombineWeighted, PixelPaintColourScaled};
            PaintEngineStampDabAtPlain(e, points[0].x, points[0].y, 255, e->settings.textureStrength, 255);
            e->uncommitted = 1;
            PaintEngineUpdateDisplay(e);
            PaintEngineCommit(e);
            if (e->coverage) CorvanePlaneFill(e->coverage, 0);
            e->settings.current = e->settings.segment;
        }
        e->firstDab = 1;
        e->uncommitted = 1;
        i = 1;
    }
    // Grows with points that hardly moved since the last step. It sets the strength: still /
    // (still + 1) is a half at 1, two thirds at 2.
    uint32_t still = 1;
    for (; i < count; ++i) {
        double dx = (double(points[i].x) - e->lastDabX) / 65536, dy = (double(points[i].y) - e->lastDabY) / 65536;
        double dist = std::sqrt(dx * dx + dy * dy);
        // The last position stays put, so small moves add up until they exceed a pixel.
        if (dist <= 1) {
            ++still;
            continue;
        }
        const uint32_t pressed = PressureByte(points[i].pressure) * e->settings.opacity / 255;
        // A point 3.5 pixels away takes three steps and leaves half a pixel for the next point.
        while (dist > 1) {
            // One pixel towards the point.
            const int32_t nx = e->lastDabX + int32_t(dx / dist * 65536), ny = e->lastDabY + int32_t(dy / dist * 65536);
            const uint8_t strength = uint8_t(pressed * still / (still + 1));
            SmearCompositor(e, e->lastDabX >> 16, e->lastDabY >> 16, nx >> 16, ny >> 16, strength,
                            e->settings.textureStrength);
            e->lastDabX = nx;
            e->lastDabY = ny;
            // Resting strengthens just the first step after it; the following ones are back at a
            // half.
            still = 1;
            dx = (double(points[i].x) - nx) / 65536;
            dy = (double(points[i].y) - ny) / 65536;
            dist = std::sqrt(dx * dx + dy * dy);
        }
    }
    e->uncommitted = 1;
    return count;
}
