// Selection operations: shapes, wands, similar colours, growing, the
// whole-selection commands, the selection brush and the copy of the selection.
#include "paint_selection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_blend_tables.h"
#include "paint_operations.h"
#include "view_rect.h"
#include "wrenmix_relief.h"

using namespace emblemkit;

namespace {

// Turns shape, colour and brush commands into changes of the engine's 8-bit selection mask. Shape
// and flood commands build a new plane of the mask's size and give it to combine, which merges it
// with the old mask by mode; select similar and grow edit a copy of channel 7 and put it back.
// Commands that write the mask directly call SelectionTouchMask first, so that the step's snapshot
// holds the old state, and finish in SelectionNormalise. A selection brush runs as begin, strokes,
// end, and its coverage reaches the mask through combine at the end.
struct PlaneFree {
    void operator()(CorvanePlane* p) const { CorvanePlaneFree(p); }
};
using Plane = std::unique_ptr<CorvanePlane, PlaneFree>;

// Null for a missing engine, selection or mask, so commands that start with this check do nothing
// in those cases.
PaintSelection* selectionOf(PaintEngine* e) {
    PaintSelection* s = e ? e->selection : nullptr;
    return s && s->mask ? s : nullptr;
}

// No range check: callers keep x and y inside the plane. ptrdiff_t keeps y times pitch from
// overflowing int32.
uint8_t& at(CorvanePlane* p, int32_t x, int32_t y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

// stride counts bytes, so the row is found on a byte pointer before the cast to 32-bit pixels.
uint32_t pixelOf(const WrenImage* im, int32_t x, int32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride)[x];
}

// The mask moved to offset 0: a plane of the mask's size with what stays inside.
void applyOffset(PaintSelection* s) {
    if (s->offsetX || s->offsetY) {
        Plane moved(CorvanePlaneCreate(s->mask->width, s->mask->height));
        if (!moved) return;
        CorvanePlaneCopyOffset(moved.get(), s->mask, s->offsetX, s->offsetY);
        CorvanePlaneCopy(s->mask, moved.get());
    }
    s->offsetX = s->offsetY = 0;
    SelectionNormalise(s);
}

// M combined with the new mask N by mode (N is changed).
void combine(PaintSelection* s, int32_t mode, CorvanePlane* n) {
    if (mode < 0 || mode > 3 || !n) return;
    // Must come before applyOffset, which changes the mask and offset the snapshot has to keep.
    SelectionTouchMask(s);
    // The new mask has offset 0, so the old one is brought there before they are merged byte by
    // byte. Mode 0 discards the old mask and needs no move.
    if (mode != 0) applyOffset(s);
    // The result is built in n: 1 adds the old mask, 2 removes the new area from it, 3 keeps the
    // overlap, 0 takes n as it is. In mode 2 a new byte of 255 inverts to 0 and clears the old
    // one, while a new 0 inverts to 255 and lets the old byte through.
    switch (mode) {
    case 1: CorvanePlaneUnion(n, s->mask); break;
    case 2:
        CorvanePlaneInvert(n);
        CorvanePlaneIntersect(n, s->mask);
        break;
    case 3: CorvanePlaneIntersect(n, s->mask); break;
    default: break;
    }
    CorvanePlaneFill(s->mask, 0);
    CorvanePlaneCopy(s->mask, n);
    s->offsetX = s->offsetY = 0;
    // A result with no selected pixel becomes a full mask with coversAll set, so subtracting the
    // whole selection ends in no restriction.
    SelectionNormalise(s);
}

Plane newMask(PaintEngine* e) { return Plane(CorvanePlaneCreate(e->selection->mask->width, e->selection->mask->height)); }

}  // namespace

// A scanline flood from (x, y) over the image: connected pixels (8 ways) that
// match the seed colour, which stays fixed, get 255 in the plane; a byte of
// 255 counts as visited. Pending runs wait in a work list.
void emblemkit::FloodPlane(const WrenImage* image, CorvanePlane* plane, int32_t x, int32_t y, float t) {
    const int32_t w = std::min(image->width, plane->width), h = std::min(image->height, plane->height);
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const uint32_t seed = pixelOf(image, x, y);
    // Partly selected bytes, 1 to 254, are still open and become 255 when their colour matches.
    auto open = [&](int32_t px, int32_t py) { return at(plane, px, py) != 255 && PaintColoursMatch(seed, pixelOf(image, px, py), t); };
    std::vector<std::pair<int32_t, int32_t>> work{{x, y}};
    while (!work.empty()) {
        const auto [sx, sy] = work.back();
        work.pop_back();
        // Several runs can queue the same pixel, and another run may have filled it since, so it
        // is tested again.
        if (!open(sx, sy)) continue;
        int32_t l = sx, r = sx;
        while (l > 0 && open(l - 1, sy)) --l;
        while (r + 1 < w && open(r + 1, sy)) ++r;
        for (int32_t i = l; i <= r; ++i) at(plane, i, sy) = 255;
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            // One extra column on both sides brings in the diagonal neighbours: a run over columns
            // 3 to 6 looks at columns 2 to 7 of the rows above and below, cut at the image edge.
            for (int32_t i = std::max(l - 1, 0); i <= std::min(r + 1, w - 1); ++i) {
                const bool o = open(i, ny);
                // The first pixel of an open stretch is enough, as the widening loops find the
                // rest when it is popped.
                if (o && !inRun) work.push_back({i, ny});
                inRun = o;
            }
        }
    }
}

namespace {

// tolerance is in hundredths, so 25 becomes 0.25 of the full colour distance. A start point
// outside the image adds no pixels.
void selectByFlood(PaintEngine* e, int32_t mode, const WrenImage* image, int32_t x, int32_t y, int32_t tolerance) {
    Plane n = newMask(e);
    Plane work = newMask(e);
    if (!n || !work) return;
    FloodPlane(image, work.get(), x, y, float(tolerance) * 0.01f);
    CorvanePlaneUnion(n.get(), work.get());
    combine(e->selection, mode, n.get());
}

// The colour distance test in single precision: the largest colour term's
// square root and 1 / 65025 as float constants.
constexpr float kRange = 764.833984375f, kInv = 1.0f / 65025.0f;

// The alpha term A squared; the alpha fraction is taken first, so that an
// opaque and a transparent alpha give A = kRange exactly.
inline float alphaTermSquared(float as, float ap) {
    // Equal alphas give 0. For 255 against 128 the fraction is 127 * 255 / 65025, about 0.498, so
    // A is about 381.
    const float a = kRange * (std::fabs(as - ap) * std::max(as, ap) * kInv);
    return a * a;
}

}  // namespace

// Compares squared distances, which saves the square root. The mean red rm shifts weight between
// red and blue, and the colour part is scaled by both alphas, so two fully transparent pixels
// match whatever their colours. Opaque black against opaque white gives 162308 + 260100 + 162562 =
// 584970, just under kRange squared, so t = 1 accepts the pair.
int32_t PaintColoursMatch(uint32_t s, uint32_t p, float t) {
    const int32_t rs = int32_t((s >> 16) & 255), rp = int32_t((p >> 16) & 255);
    const int32_t dr = rp - rs, dg = int32_t((p >> 8) & 255) - int32_t((s >> 8) & 255), db = int32_t(p & 255) - int32_t(s & 255);
    const int32_t rm = (rs + rp) >> 1;
    const int32_t colour = (((512 + rm) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rm) * db * db) >> 8);
    const float as = float(s >> 24), ap = float(p >> 24);
    const float limit = t * kRange;
    return limit * limit >= float(colour) * (as * ap * kInv) + alphaTermSquared(as, ap);
}

// The corners may come in any order; they are sorted before the fill.
void PaintEngineSelectRectangle(PaintEngine* e, int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!selectionOf(e)) return;
    Plane n = newMask(e);
    const int32_t r[4] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    CorvanePlaneFillRect(n.get(), r, 255);
    combine(e->selection, mode, n.get());
}

void PaintEngineSelectEllipse(PaintEngine* e, int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!selectionOf(e)) return;
    Plane n = newMask(e);
    const int32_t r[4] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    CorvanePlaneFillEllipse(n.get(), r, 255);
    combine(e->selection, mode, n.get());
}

// Fewer than three points enclose no area, so the selection stays as it was, even in mode 0.
void PaintEngineSelectPolygon(PaintEngine* e, int32_t mode, const int32_t* points, int32_t count) {
    if (!selectionOf(e) || !points || count < 3) return;
    Plane n = newMask(e);
    CorvanePlaneFillPolygon(n.get(), points, count, 255);
    combine(e->selection, mode, n.get());
}

void PaintEngineSelectByColour(PaintEngine* e, int32_t mode, int32_t x, int32_t y, int32_t tolerance) {
    if (selectionOf(e) && e->document) selectByFlood(e, mode, e->document, x, y, tolerance);
}

// Floods a converted image of the engine's size in place of the document. The image has to live
// until selectByFlood returns, and is freed here.
void PaintEngineSelectByLuminance(PaintEngine* e, int32_t mode, int32_t x, int32_t y, int32_t tolerance) {
    if (!selectionOf(e) || !e->document) return;
    WrenImage* luminance = WrenImageCreate(e->width, e->height, 1);
    if (!luminance) return;
    WrenLuminanceCopy(luminance, e->document);
    selectByFlood(e, mode, luminance, x, y, tolerance);
    WrenImageFree(luminance);
}

namespace {

// The colours of the selected pixels, by alpha and red, for the search of
// select similar. Buckets that cannot hold a match are skipped; the answer is
// the plain test's.
class ColourBuckets {
public:
    explicit ColourBuckets(std::vector<uint32_t> colours) : colours_(std::move(colours)) {
        std::sort(colours_.begin(), colours_.end());
        colours_.erase(std::unique(colours_.begin(), colours_.end()), colours_.end());
        // Sorted as unsigned: alpha is the top byte, red the next; each (alpha, red) a run.
        for (size_t i = 0; i < colours_.size(); ++i) {
            // Alpha and red form the key: 0xFF800000 and 0xFF8000FF share 0xFF80 and fall in one
            // run after the sort, so a start and a count describe it.
            const uint32_t key = colours_[i] >> 16;
            if (!count_[key]) start_[key] = uint32_t(i);
            ++count_[key];
        }
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t r = 0; r < 256 && !hasAlpha_[a]; ++r) hasAlpha_[a] = count_[a << 8 | r] != 0;
    }

    // Both early skips use a lower bound computed like the full test in PaintColoursMatch. The
    // terms left out cannot be negative, so no match is lost.
    bool Matches(uint32_t p, float t) const {
        const float limit = t * kRange * (t * kRange);
        const int32_t ap = int32_t(p >> 24), rp = int32_t((p >> 16) & 255);
        for (int32_t a : order(ap)) {
            if (!hasAlpha_[a]) continue;
            const float fa = float(a), fp = float(ap);
            const float a2 = alphaTermSquared(fa, fp);
            // Not a break, because the term does not grow steadily along the order. For ap = 128,
            // alpha 148 gives 20 * 148 = 2960, yet the later alpha 107 gives 21 * 128 = 2688.
            if (a2 > limit) continue;  // the alpha term alone is too far
            const float weight = fa * fp * kInv;
            for (int32_t r : order(rp)) {
                const uint32_t key = uint32_t(a) << 8 | uint32_t(r);
                if (!count_[key]) continue;
                const int32_t rm = (r + rp) >> 1, dr = rp - r;
                if (float(((512 + rm) * dr * dr) >> 8) * weight + a2 > limit) continue;  // the red term alone
                for (uint32_t i = start_[key]; i < start_[key] + count_[key]; ++i)
                    if (PaintColoursMatch(colours_[i], p, t)) return true;
            }
        }
        return false;
    }

private:
    // 0..255 nearest to v first; at equal distance the lower first below 128,
    // the higher first from 128 up.
    static std::array<int32_t, 256> order(int32_t v) {
        std::array<int32_t, 256> out{};
        size_t n = 0;
        out[n++] = v;
        // For v = 10 the order runs 10, 9, 11, 8, 12; once one side leaves 0..255 the other fills
        // the remaining places.
        for (int32_t d = 1; n < 256; ++d) {
            const int32_t first = v < 128 ? v - d : v + d, second = v < 128 ? v + d : v - d;
            if (first >= 0 && first < 256) out[n++] = first;
            if (second >= 0 && second < 256 && n < 256) out[n++] = second;
        }
        return out;
    }

    std::vector<uint32_t> colours_;
    // Indexed by alpha << 8 | red; a start has meaning just where the count is not 0.
    std::vector<uint32_t> start_ = std::vector<uint32_t>(65536, 0);
    std::vector<uint32_t> count_ = std::vector<uint32_t>(65536, 0);
    bool hasAlpha_[256] = {};
};

}  // namespace

// A nonzero mask byte counts as selected, so partly selected pixels lend their colours too and
// keep their value. With nothing selected in the copy there are no colours and no pixel is added.
void PaintEngineSelectSimilar(PaintEngine* e, int32_t tolerance) {
    if (!selectionOf(e) || !e->document) return;
    Plane plane(PaintEngineCopyChannel(e, 7));
    if (!plane) return;
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < e->height; ++y)
        for (int32_t x = 0; x < e->width; ++x)
            if (at(plane.get(), x, y)) colours.push_back(pixelOf(e->document, x, y));
    const ColourBuckets buckets(std::move(colours));
    const float t = float(tolerance) * 0.01f;
    // Pixels selected during the scan add no colours: the buckets are fixed.
    for (int32_t y = 0; y < e->height; ++y)
        for (int32_t x = 0; x < e->width; ++x)
            if (!at(plane.get(), x, y) && buckets.Matches(pixelOf(e->document, x, y), t)) at(plane.get(), x, y) = 255;
    PaintEngineSetChannel(e, 7, plane.get());
}

void PaintEngineGrowSelection(PaintEngine* e, int32_t tolerance) {
    if (!selectionOf(e) || !e->document) return;
    Plane plane(PaintEngineCopyChannel(e, 7));
    if (!plane) return;
    const int32_t w = e->width, h = e->height;
    std::vector<std::pair<int32_t, int32_t>> border;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!at(plane.get(), x, y)) continue;
            // The edge tests come first, so the neighbour reads stay inside the plane. Diagonal
            // neighbours are not looked at.
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || !at(plane.get(), x - 1, y) ||
                              !at(plane.get(), x + 1, y) || !at(plane.get(), x, y - 1) || !at(plane.get(), x, y + 1);
            // Collected before any flood, since the floods change the plane this test reads.
            if (edge) border.push_back({x, y});
        }
    const float t = float(tolerance) * 0.01f;
    for (auto [x, y] : border) {
        // A seed of 255 would count as visited and end the flood at once. The flood sets it to 255
        // again, as a colour matches itself; a partly selected border pixel thus becomes fully
        // selected.
        at(plane.get(), x, y) = 0;
        FloodPlane(e->document, plane.get(), x, y, t);
    }
    PaintEngineSetChannel(e, 7, plane.get());
}

// The cleared mask does not stay 0: SelectionNormalise refills it with 255 and sets coversAll, the
// state without a restriction.
void PaintEngineSelectNone(PaintEngine* e) {
    PaintSelection* s = selectionOf(e);
    if (!s) return;
    SelectionTouchMask(s);
    s->offsetX = s->offsetY = 0;
    CorvanePlaneFill(s->mask, 0);
    SelectionNormalise(s);
}

void PaintEngineSelectAll(PaintEngine* e) {
    PaintSelection* s = selectionOf(e);
    if (!s) return;
    SelectionTouchMask(s);
    s->offsetX = s->offsetY = 0;
    CorvanePlaneFill(s->mask, 255);
    SelectionNormalise(s);
}

void PaintEngineInvertSelection(PaintEngine* e) {
    PaintSelection* s = selectionOf(e);
    if (!s) return;
    SelectionTouchMask(s);
    // The offset is worked in first, so that the inversion also covers the area the moved mask
    // left free.
    applyOffset(s);
    CorvanePlaneInvert(s->mask);
    SelectionNormalise(s);
}

void PaintEngineSelectVisible(PaintEngine* e) {
    PaintSelection* s = selectionOf(e);
    if (!s || !e->document) return;
    SelectionTouchMask(s);
    s->offsetX = s->offsetY = 0;
    // Leaves 0 wherever the channel copy writes nothing.
    CorvanePlaneFill(s->mask, 0);
    CorvaneChannelToPlane(s->mask, e->document, 3);
    SelectionNormalise(s);
}

void PaintEngineSelectInvisible(PaintEngine* e) {
    PaintEngineSelectVisible(e);
    PaintEngineInvertSelection(e);
}

// Moves the offset and not the bytes, so parts pushed outside come back when moved back, until
// applyOffset cuts them off.
void PaintEngineOffsetSelection(PaintEngine* e, int32_t dx, int32_t dy) {
    PaintSelection* s = selectionOf(e);
    if (!s) return;
    SelectionTouchMask(s);
    s->offsetX += dx;
    s->offsetY += dy;
    SelectionNormalise(s);
}

// An engine without a selection record counts as fully selected.
int32_t PaintEngineSelectionIsAll(PaintEngine* e) {
    PaintSelection* s = e ? e->selection : nullptr;
    return s ? int32_t(s->coversAll) : 1;
}

int32_t PixelSelectionTint(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t value) {
    if (!e || !out) return 0;
    // Integer steps cap the tint at alpha 127 for full opacity and value. At opacity 255 a value
    // of 2 gives 254 / 255 = 0 and no tint, while 3 gives 381 / 255 = 1.
    const uint32_t a = e->settings.opacity * (value & 255) / 255 * 127 / 255;
    if (a == 0) return 0;
    *out = (in >> 24) == 0 ? 0x00FF0000u | a << 24 : PaintOver(0x00FF0000u, a, in);
    return 1;
}

void PaintEngineBeginSelectionBrush(PaintEngine* e, int32_t mode) {
    PaintSelection* s = selectionOf(e);
    if (!s) return;
    SelectionTouchMask(s);
    // The stroke's coverage is merged at offset 0, so the mask is brought there before painting
    // starts.
    applyOffset(s);
    s->brushMode = uint32_t(mode);
    PaintEngineSetChannelMask(e, 1, 1, 1, 1);
}

void PaintEngineSelectionBrushStroke(PaintEngine* e, const BrushStrokeParams* brush, const PaintStrokePoint* points,
                                     int32_t count, uint8_t opacity, uint8_t strength) {
    if (!selectionOf(e) || !brush || !points || count <= 0) return;
    PaintEnginePrepareBrush(e, brush);
    PaintEngineSetOpacity(e, opacity);
    PaintEngineSetTextureStrength(e, strength);
    PaintSettings& s = e->settings;
    // Set after PaintEnginePrepareBrush, so these values hold for the stroke. The tint function
    // shows the dabs as a red overlay.
    s.writeAlphaPlane = 0;
    s.subPixel = brush->softFlag ? 1 : 0;
    s.segmentPainter = PaintDabsTextured;
    s.current = {CompositeUnselected, CombineWeighted, PixelSelectionTint};
    PaintDabsTextured(e, points, count);
    PaintEngineUpdateDisplay(e);
}

void PaintEngineEndSelectionBrush(PaintEngine* e) {
    PaintSelection* s = selectionOf(e);
    if (!s) return;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (coverage) {
        // Scaled as a copy, leaving the coverage plane itself to be cleared below for the next
        // stroke.
        Plane n(DuplicatePlane(coverage));
        CorvanePlaneScale(n.get(), e->settings.opacity);
        combine(s, int32_t(s->brushMode), n.get());
    }
    // The dabs never reach the document.
    e->firstDab = 0;
    e->uncommitted = 0;
    e->settings.current.compositor = RefreshDocumentRegion;
    // The touched tiles pass to the display before the document tracker forgets them, so that the
    // tint there is redrawn from the document.
    if (e->displayTracker) e->displayTracker->MergeFrom(e->documentTracker);
    e->documentTracker->ClearAll();
    if (coverage) CorvanePlaneFill(coverage, 0);
    PaintEngineUpdateDisplay(e);
}

// Returns a new image the size of the clipped bounds, or null when they are empty.
WrenImage* PaintEngineCopySelection(PaintEngine* e) {
    PaintSelection* s = selectionOf(e);
    if (!s || !e->documentView) return nullptr;
    int32_t b[4];
    PaintEngineUpdateSelectionBounds(e, b);
    if (b[2] <= b[0] || b[3] <= b[1] || !MarkViewRect(e->documentView, b)) return nullptr;
    WrenImage* out = WrenImageCreate(b[2] - b[0], b[3] - b[1], 1);
    if (!out) return nullptr;
    for (int32_t y = b[1]; y < b[3]; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out->pixels) + ptrdiff_t(y - b[1]) * out->stride);
        for (int32_t x = b[0]; x < b[2]; ++x) {
            // Mask coordinates are document coordinates less the offset, in 64 bits against
            // overflow. Pixels outside the mask count as unselected.
            const int64_t u = int64_t(x) - s->offsetX, v = int64_t(y) - s->offsetY;
            const uint32_t m = u < 0 || v < 0 || u >= s->mask->width || v >= s->mask->height ? 0 : at(s->mask, int32_t(u), int32_t(v));
            const uint32_t p = pixelOf(e->document, x, y);
            // Colour bytes stay as they are and just alpha is scaled: alpha 200 under mask 128
            // gives 25600 / 255 = 100.
            row[x - b[0]] = (p & 0x00FFFFFFu) | ((p >> 24) * m / 255) << 24;
        }
    }
    return out;
}
