// Geometry of graphic elements as text uses it: bounds, rotations, the
// control points of text on an ellipse and the flattened path of text on a path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine_util.h"
#include "fill_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text/text_chars.h"
#include "text_model.h"

using namespace textwalk;

namespace {

// Both boxes hold inclusive edges, so the union is the plain minimum and maximum of each side.
void unite(EngineRect& r, const EngineRect& o) {
    r.left = std::min(r.left, o.left);
    r.top = std::min(r.top, o.top);
    r.right = std::max(r.right, o.right);
    r.bottom = std::max(r.bottom, o.bottom);
}

// Swaps a box's text into the layer for a measurement and back afterwards.
class BoxTextIn {
public:
    explicit BoxTextIn(LAYOUT_REC* p) : p_(p) {
        TE_RECORD* te = LayoutCurTE(p);
        const bool shown = te && (te->txFlags & TX_GOTEXT);
        if (!shown) {
            LayoutSwapGEText(p, 1);
            te = LayoutCurTE(p);
            // The swap can leave the layer as it was, for instance when the element carries no
            // text, so the flag is read again. Only a swap that took effect is undone by the
            // destructor.
            swapped_ = te && (te->txFlags & TX_GOTEXT);
        }
    }
    ~BoxTextIn() {
        if (swapped_) LayoutSwapGEText(p_, 0);
    }

private:
    LAYOUT_REC* p_;
    bool swapped_ = false;
};

double sane(double aspect) { return std::isfinite(aspect) && aspect > 0 ? aspect : 1.0; }

// The clamp to 32 bits comes first because converting an out-of-range double to an integer is
// undefined. The cast to 16 bits then wraps instead of saturating as clamp16 does: 40000.7 becomes
// 40000 and then -25536.
int32_t toInt16(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return int16_t(int32_t(v));
}

double g_drawAngle = 0;
int32_t g_rotatedCorners[8];

}  // namespace

// Right and bottom are inclusive: an element at 10 with width 5 ends at 14. Without BOUNDS_EXTENTS
// the plain box is returned; with it the box grows by the text or by a margin, depending on the
// primitive.
EngineRect* LayoutGetCurrentGEBounds(LAYOUT_REC* p, EngineRect* rect, int flags) {
    if (!rect) return rect;
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge) {
        *rect = EngineRect{0, 0, 0, 0};
        return rect;
    }
    *rect = EngineRect{ge->gCrsr[0], ge->gCrsr[1], ge->gCrsr[0] + ge->gSize[0] - 1, ge->gCrsr[1] + ge->gSize[1] - 1};
    if (!(flags & BOUNDS_EXTENTS)) return rect;
    const int prim = GePrimitive(ge);
    if (prim == GE_TEXTPATH) {
        if (flags & BOUNDS_NO_MARGIN) return rect;
        int grow = 0;
        {
            // The inner scope ends the swap as soon as the text is measured. The height of the
            // current line then widens the box on all four sides, since text on a path can stand
            // on any side of it.
            BoxTextIn in(p);
            if (LayoutCurTE(p)) {
                EngineRect t{};
                LayoutGetTEBounds(p, &t, BOUNDS_EXTENTS, nullptr);
                grow = t.bottom - t.top + 1;
            }
        }
        rect->left -= grow;
        rect->top -= grow;
        rect->right += grow;
        rect->bottom += grow;
    } else if (prim == GE_TEXTBOX) {
        BoxTextIn in(p);
        // Declared after the swap so that it saves the index of the box's own lines. Destruction
        // runs in reverse, so that index is restored before the lines leave the layer.
        CurrentLine keep(p);
        const int n = lay::count(p, p->TEFirst[lay::layer(p)], 4);
        for (int k = 0; k < n; ++k) {
            if (!keep.select(k)) break;
            EngineRect t{};
            LayoutGetTEBounds(p, &t, BOUNDS_EXTENTS, nullptr);
            unite(*rect, t);
        }
    } else if (!(flags & BOUNDS_NO_MARGIN)) {
        int m = 2;
        if (ge->gShdw) {
            int depth = 0;
            DecodeShadowTypeCode(ge->gShdwType, nullptr, &depth);
            m = ge->gShdw + depth + 3;
        }
        if ((prim == GE_POLYGON || prim == GE_CURVE) && ge->gBevl) m += ge->gBevl;
        rect->left -= m;
        rect->top -= m;
        rect->right += m;
        rect->bottom += m;
    }
    return rect;
}

double LayoutPixelAspect(const LAYOUT_REC* p) { return p ? sane(p->pixelAspect) : 1.0; }

// x is divided by the aspect so that the rotation happens in square units, and is scaled back
// afterwards. With aspect 2 and a quarter turn, a point 4 to the right of the centre lands 2 below
// it.
void RotatePointAbout(double* pt, double cx, double cy, double angle, double aspect) {
    if (!pt) return;
    aspect = sane(aspect);
    const double dx = (pt[0] - cx) / aspect, dy = pt[1] - cy;
    const double c = std::cos(angle), s = std::sin(angle);
    pt[0] = (c * dx - s * dy) * aspect + cx;
    pt[1] = s * dx + c * dy + cy;
}

void RotateIntPointAbout(int32_t* pt, int32_t cx, int32_t cy, double angle, double aspect) {
    if (!pt) return;
    double d[2] = {double(pt[0]), double(pt[1])};
    RotatePointAbout(d, cx, cy, angle, aspect);
    pt[0] = toInt16(d[0]);
    pt[1] = toInt16(d[1]);
}

double& EditDrawAngle() { return g_drawAngle; }
const int32_t* LayoutRotatedCorners() { return g_rotatedCorners; }

// The result also covers the unrotated box, because r starts from its old values. With square
// pixels and a quarter turn about the bottom left corner, {0, 0, 10, 20} becomes {0, -1, 21, 30}.
void LayoutRotateRectBounds(LAYOUT_REC* p, int32_t* r) {
    if (!r) return;
    const int32_t left = r[0], top = r[1], right = r[2], bottom = r[3];
    int32_t c[8] = {left, top, right, top, right, bottom, left, bottom};
    const double aspect = LayoutPixelAspect(p);
    for (int k = 0; k < 4; ++k) {
        RotateIntPointAbout(c + 2 * k, left, bottom, g_drawAngle, aspect);
        r[0] = std::min(r[0], c[2 * k]);
        r[1] = std::min(r[1], c[2 * k + 1]);
        r[2] = std::max(r[2], c[2 * k]);
        r[3] = std::max(r[3], c[2 * k + 1]);
    }
    // The corners are kept before the box is widened by one at the top and right, so
    // LayoutRotatedCorners returns the turned corners themselves, as x and y pairs from the top
    // left onwards.
    std::memcpy(g_rotatedCorners, c, sizeof c);
    r[1] -= 1;
    r[2] += 1;
}

// Coordinates are sixteenths of a unit relative to the box, so 8 times the size is half of it.
// Eight control points surround the centre and the first three are repeated to close the curve.
int GEMakeCirclePath(LAYOUT_REC* p, GE_RECORD* ge) {
    if (!p || !ge || !GeHasPoints(ge)) return 0;
    const int rx = 8 * ge->gSize[0], ry = 8 * ge->gSize[1];
    const int kx = rx * 16 / 39, ky = ry * 16 / 39;
    if (TE_RECORD* te = LayoutCurTE(p)) {
        te->txFlags |= TX_TABLESS;
        // An eighth of the circumference at the mean radius, in whole units: a 100 by 100 box
        // gives 1600 * 0.3927 = 628, and 628 / 16 = 39.
        te->txTLXPos = clamp16(int((rx + ry) * 0.39269908175) / 16);
    }
    const int pts[11][2] = {{kx, ky},          {rx, ry - 2 * ky},     {2 * rx - kx, ky},     {rx + 2 * kx, ry},
                            {2 * rx - kx, 2 * ry - ky}, {rx, ry + 2 * ky}, {kx, 2 * ry - ky}, {rx - 2 * kx, ry},
                            {kx, ky},          {rx, ry - 2 * ky},     {2 * rx - kx, ky}};
    if (ge->gPolypoints != -1) LayoutFreeCells(p, ge->gPolypoints, 8);
    ge->gPolypoints = -1;
    int prev = -1, made = 0;
    for (const auto& pt : pts) {
        const int c = LayoutAllocCells(p, 8);
        // A point that gets no cell is left out and the chain goes on with the next one, so the
        // returned count can be below 11.
        if (c < 0) continue;
        *LayoutRec<GE_POINT>(p, c) = GE_POINT{clamp16(pt[0]), clamp16(pt[1]), 0, -1};
        if (prev < 0) ge->gPolypoints = int16_t(c);
        else LayoutRec<GE_POINT>(p, prev)->gePNext = int16_t(c);
        prev = c;
        ++made;
    }
    return made;
}

// Called by the curve code for each straight piece. Only the start point is stored, in sixteenths,
// while length and direction use whole units: a step of 48 by 64 has length 5. Pieces beyond the
// table's capacity are dropped.
void PathAddSegment(PolyPath*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* arg) {
    auto* t = static_cast<TextPathTable*>(arg);
    if (!t || t->count < 0 || t->count >= TEXT_PATH_SEGMENTS) return;
    const double dx = (x1 - x0) * 0.0625, dy = (y1 - y0) * 0.0625;
    const int i = t->count++;
    t->x[i] = x0;
    t->y[i] = y0;
    t->length[i] = std::sqrt(dx * dx + dy * dy);
    t->direction[i] = std::atan2(dy, dx);
}

void GEBuildPathFromPoints(TextPathTable* table, LAYOUT_REC* p, GE_RECORD* ge) {
    if (!table) return;
    table->count = 0;
    if (!p || !ge) return;
    std::vector<PolyPoint> pts;
    lay::walk(p, ge->gPolypoints, 1, [&](int i) {
        const auto* pt = LayoutRec<GE_POINT>(p, i);
        pts.push_back(PolyPoint{pt->geX, pt->geY});
        return true;
    });
    const size_t n = pts.size();
    if (n < 2) return;
    PolyPath path;
    std::memset(&path, 0, sizeof path);
    // The first two points open the path and the last one ends it; only the points between go
    // through PolyPathCurveTo. The table travels along as the argument of PathAddSegment.
    PolyPathMoveTo(&path, pts[0], pts[1], 0, PathAddSegment, table);
    for (size_t k = 2; k + 1 < n; ++k) PolyPathCurveTo(&path, pts[k]);
    PolyPathSmoothTo(&path, pts[n - 1]);
}

// With lengths 5, 10 and 5, distance 8 falls 0.3 into segment 1, which is returned.
int PathPositionAtDistance(const TextPathTable* t, double distance, double* position) {
    const int count = t ? std::clamp(t->count, 0, int(TEXT_PATH_SEGMENTS)) : 0;
    if (count == 0) return -1;
    int i = 0;
    double sum = 0;
    while (i < count - 1 && sum + t->length[i] < distance) sum += t->length[i++];
    const double length = t->length[i];
    const double f = length > 0 ? (distance - sum) / length : 0;
    if (i < count - 1) {
        if (position) {
            position[0] = (t->x[i] + (t->x[i + 1] - t->x[i]) * f) * 0.0625;
            position[1] = (t->y[i] + (t->y[i + 1] - t->y[i]) * f) * 0.0625;
        }
        return i;
    }
    // The last segment has no stored end to interpolate towards, so its start is given and -1
    // reports that the path is used up.
    if (position) {
        position[0] = t->x[count - 1] * 0.0625;
        position[1] = t->y[count - 1] * 0.0625;
    }
    return -1;
}
