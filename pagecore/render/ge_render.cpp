// One pass of the current graphic element: straight-edged shapes painted span
// by span with shaded bevels, curved and slanted ones scan-converted into
// coverage and painted like glyphs, attached text drawn by the face pass.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "colour_access.h"
#include "fill_paint.h"
#include "glyph_paint.h"
#include "image_sources.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_render.h"
#include "record/layout_internal.h"
#include "row_store.h"
#include "text_model.h"
#include "text_render.h"
#include "wrenmix.h"

// The pass's path, crossings, run rows and outline points: about 460 KB, kept
// off the stack (a text box's face pass re-enters the text render and the 3D
// renderer) and made once.
struct GEWorkBuffers {
    // The scan conversion of one pass uses this path together with crossings and runs; a new pass
    // overwrites them.
    PolyPath path;
    PolyCrossing crossings[POLY_BUFFER_ENTRIES + 1];
    // Scratch for a single ellipse: addEllipse copies the points into the path before the next one
    // is computed.
    PolyPoint points[POLY_MAX_CROSSINGS];
    // Room for two entries per crossing plus one per row, matching the 2 * count + rows test made
    // before the runs are painted.
    uint16_t runs[2 * POLY_BUFFER_ENTRIES + 65536];
};

// The allocation is tried once. If it fails, the null is kept and LayoutRenderElements draws
// nothing that needs the buffers.
GEWorkBuffers* GEWork() {
    static GEWorkBuffers* work = static_cast<GEWorkBuffers*>(CgMemAlloc(sizeof(GEWorkBuffers)));
    return work;
}

namespace {

// These values are compared directly with what GePrimitive returns, so they cannot be renumbered
// on their own.
enum Prim {
    P_NULL = 0, P_RECT, P_OVAL, P_ARC, P_WEDGE, P_ROUNDCORNER, P_CLIPPED, P_ROUNDRECT, P_HPANEL, P_VPANEL,
    P_POLYGON, P_CURVE, P_PICTURE, P_TEXTBOX, P_TEXTPATH
};

// Rectangles include their right and bottom edges: left equal to right is one pixel wide, not
// empty.
bool empty(const EngineRect& r) { return r.right < r.left || r.bottom < r.top; }
// Rectangles that do not overlap give a result with its edges crossed, which is what empty() tests
// for.
EngineRect meet(const EngineRect& a, const EngineRect& b) {
    return EngineRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

// ---- shades ----

struct Shades {
    int top, bottom, left, right;
    // -1 for a hollow element: SpanJob::span drops negative shades, so the face stays unpainted.
    int face;
    int type;  // 0 none, 1 flat, 2 tube, 3 round
    bool hollow;
};

Shades shadesOf(const GE_RECORD* ge, int type) {
    Shades s{};
    // Bit 5 swaps the light and dark shades of top and bottom, and bit 6 those of left and right.
    const bool b5 = ge->gPrimitive & 0x20, b6 = ge->gPrimitive & 0x40;
    s.top = b5 ? 0x50 : 0x80;
    s.bottom = b5 ? 0x80 : 0x50;
    s.left = b6 ? 0x5A : 0x76;
    s.right = b6 ? 0x76 : 0x5A;
    s.type = type;
    s.hollow = (ge->gPrimitive & 0x80) != 0;
    s.face = s.hollow ? -1 : (type >= 1 && type <= 3 ? 0x69 : 0);
    return s;
}

enum Side { TOP, BOTTOM, LEFT, RIGHT };

// Whole-number interpolation that reaches the target only at i = n: from 0x50 to 0x80, step 4 of 8
// gives 0x68. A length of 0 gives the start shade.
int ramp(int from, int to, int i, int n) { return n > 0 ? from + (to - from) * i / n : from; }

// The shade of a bevel pixel at offset i from the outer edge of a side whose
// band is depth deep with an outer half of half.
int sideShade(const Shades& s, Side side, int i, int depth, int half) {
    const int own[4] = {s.top, s.bottom, s.left, s.right};
    const int opposite[4] = {s.bottom, s.top, s.right, s.left};
    switch (s.type) {
    case 1:
        // On a hollow element the inner half takes the opposite side's shade, so the frame's inner
        // edge is lit the other way round.
        return i < half ? own[side] : (s.hollow ? opposite[side] : own[side]);
    case 2:
    case 3: {
        const bool tube = s.type == 2;
        const int A = tube ? s.bottom : s.right, B = s.top, C = tube ? 0x69 : s.right, D = tube ? s.left : s.top;
        // The outer half runs from A to mid and the inner half from mid to C. With bits 5 and 6
        // clear, a tube's top goes from 0x50 up to 0x80 and back to 0x69.
        const int mid = side == TOP ? B : D;
        return i < half ? ramp(A, mid, i, half) : ramp(mid, C, i - half, std::max(depth - half, 1));
    }
    default:
        return 0;
    }
}

// ---- spans ----

struct SpanJob {
    LAYOUT_REC* page;
    GE_RECORD* ge;
    SpanContext ctx;
    WrenLockInfo li;
    EngineRect clip, fillRect;
    int oy;
    uint32_t colour;
    bool face, bevel;  // which spans this pass paints

    void span(uint32_t* row, int y, int x0, int x1, int shade, bool isFace) {
        // Spans of the other pass are dropped here, so paintBands can walk the whole geometry
        // whichever pass is running.
        if (x0 > x1 || shade < 0 || (isFace ? !face : !bevel)) return;
        GESpanFill(&ctx, colour, row, ge, x0, x1, shade, &fillRect, y, &clip);
    }
    uint32_t* rowOf(int y) {
        // Turns a page row into a row of the locked frame image. Callers must skip the row on
        // null, which covers rows outside the image and rows that are not visible.
        const int fy = y - oy;
        if (fy < 0 || fy >= li.height || !LayoutRowVisible(page, y, &clip)) return nullptr;
        return reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(fy) * li.stride);
    }
};

// A rect (mitred bands), a horizontal panel (depthX 0) or a vertical panel
// (depthY 0), row by row.
void paintBands(SpanJob& j, const EngineRect& b, int dX, int dY, const Shades& s) {
    // Outer half of each band, at least one pixel where there is a band: a depth of 1 gives 1, a
    // depth of 5 gives 2.
    const int hX = dX > 0 ? std::max(1, dX / 2) : 0, hY = dY > 0 ? std::max(1, dY / 2) : 0;
    int16_t table[130];
    // The table is indexed by row only when the bevel is at least as deep as it is wide, and a
    // depth below 129 keeps its depth + 1 entries inside the array. Other cases use a plain
    // proportion.
    const bool tableServes = dY >= dX && dY < 129;
    if (tableServes) BevelMiterTable(dY, dX, table);
    // Without side bands the result is -1, which makes the top and bottom spans reach from b.left
    // to b.right and skips the corner columns.
    auto mitre = [&](int i) { return dX == 0 ? -1 : (tableServes ? table[i] : (dY > 0 ? i * dX / dY : 0)); };
    // Bevel columns [from, to] of a side band, offsets counted from the outer edge.
    auto sideColumns = [&](uint32_t* row, int y, Side side, int count) {
        // A flat bevel has at most two shades across a side, so two spans do; tube and round
        // shades change with each column.
        if (s.type == 1 || s.type == 0) {
            // Near a corner the mitre may leave fewer columns than the outer half, and the second
            // span is then empty.
            const int outer = std::min(count, hX);
            const int sh0 = sideShade(s, side, 0, dX, hX), sh1 = sideShade(s, side, hX, dX, hX);
            if (side == LEFT) {
                j.span(row, y, b.left, b.left + outer - 1, sh0, false);
                j.span(row, y, b.left + outer, b.left + count - 1, sh1, false);
            } else {
                j.span(row, y, b.right - outer + 1, b.right, sh0, false);
                j.span(row, y, b.right - count + 1, b.right - outer, sh1, false);
            }
            return;
        }
        for (int c = 0; c < count; ++c) {
            const int x = side == LEFT ? b.left + c : b.right - c;
            j.span(row, y, x, x, sideShade(s, side, c, dX, hX), false);
        }
    };
    for (int y = std::max(b.top, j.clip.top); y <= std::min(b.bottom, j.clip.bottom); ++y) {
        uint32_t* row = j.rowOf(y);
        if (!row) continue;
        const int i = y - b.top, k = b.bottom - y;
        if (i < dY || k < dY) {
            // In a low element the two bands can overlap. The nearer edge wins and a tie goes to
            // the top, so a row is painted once.
            const bool top = i < dY && i <= k;
            const int o = top ? i : k;
            // Columns 0 to t at each end belong to the side bands: with t = 2 the middle span
            // starts at b.left + 3.
            const int t = mitre(o);
            j.span(row, y, b.left + t + 1, b.right - t - 1, sideShade(s, top ? TOP : BOTTOM, o, dY, hY), false);
            if (t >= 0) {
                sideColumns(row, y, LEFT, t + 1);
                sideColumns(row, y, RIGHT, t + 1);
            }
            continue;
        }
        if (dX > 0) {
            sideColumns(row, y, LEFT, dX);
            sideColumns(row, y, RIGHT, dX);
        }
        j.span(row, y, b.left + dX, b.right - dX, s.face, true);
    }
}

// ---- coverage outlines ----

// Adds the crossings of points (x, y pairs sorted by nothing) to the path.
void addPoints(PolyPath* path, const PolyPoint* pts, int n) {
    for (int i = 0; i < n && path->count < POLY_MAX_CROSSINGS; ++i) {
        *path->cursor++ = PolyCrossing{pts[i].x, pts[i].y};
        ++path->count;
        PolyPathExtendBounds(path, pts[i].x, pts[i].y);
    }
    // Reaching the limit exactly also counts as overflow. Callers see it as a count above
    // POLY_MAX_CROSSINGS.
    if (n > 0 && path->count >= POLY_MAX_CROSSINGS) path->count = POLY_OVERFLOW;
}

// An ellipse in sub-pixel units into the path; false when its points do not fit.
bool addEllipse(PolyPath* path, GEWorkBuffers* wb, int32_t l, int32_t t, int32_t r, int32_t b, int sx, int sy,
                int quadrants) {
    // A local copy, since EllipseEdgePoints overwrites its rectangle with the bounds of the
    // points.
    int32_t rect[4] = {l, t, r, b};
    const int room = int(POLY_MAX_CROSSINGS) - int(path->count);
    const int n = EllipseEdgePoints(rect, wb->points, std::max(room, 0), sx, sy, quadrants);
    if (n == 0) return false;
    addPoints(path, wb->points, n);
    return path->count <= POLY_MAX_CROSSINGS;
}

// Sub-pixel rows per pixel row, limited so that the product stays below 65500. A solid oval 100
// high gets 8, one 1000 high gets 4, a hollow one 1000 high gets 2. At 5000 the result is 0 and
// the caller draws nothing.
int subpixelRows(int prim, bool hollow, int height) {
    if (height <= 0) return 0;
    switch (prim) {
    case P_OVAL:
    case P_ARC:
    case P_WEDGE:
    case P_ROUNDCORNER:
    case P_ROUNDRECT:
    case P_CLIPPED:
        return std::min(8, 65500 / ((hollow ? 32 : 16) * height));
    case P_POLYGON:
    case P_CURVE:
    case P_TEXTPATH:
        // Fixed at 4 because polygonEdges and curveEdges divide the stored y by 4 to suit it.
        return 4;
    default:
        return std::min(4, 65500 / (16 * height));
    }
}

void polygonEdges(LAYOUT_REC* p, GE_RECORD* ge, PolyPath* path, int& count) {
    count = 0;
    PolyPoint first{}, prev{};
    // The cell limit ends the walk even if no point carries the end mark -1.
    for (int k = 0; k < LAYOUT_CELLS; ++k) {
        GE_POINT* pt = LayoutGetGEPoint(p, ge, k, nullptr);
        if (!pt) break;
        // Sixteen stored units make a pixel: 160 becomes 80 in x at 8 sub-pixels and 40 in y at 4,
        // both 10 pixels.
        const PolyPoint q{pt->geX / 2, pt->geY / 4};
        if (count == 0) first = q;
        else PolyPathAddEdge(path, prev.x, prev.y, q.x, q.y);
        prev = q;
        ++count;
        if (pt->gePNext == -1) break;
    }
    // Closes the outline. A single point adds no edge, so the path stays empty.
    if (count > 1) PolyPathAddEdge(path, prev.x, prev.y, first.x, first.y);
}

void curveEdges(LAYOUT_REC* p, GE_RECORD* ge, PolyPath* path, int& count) {
    count = 0;
    PolyPoint pts[2]{};
    auto edge = [](PolyPath* pp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void*) {
        PolyPathAddEdge(pp, x1, y1, x2, y2);
    };
    for (int k = 0; k < LAYOUT_CELLS; ++k) {
        GE_POINT* pt = LayoutGetGEPoint(p, ge, k, nullptr);
        if (!pt) break;
        const PolyPoint q{pt->geX / 2, pt->geY / 4};
        if (count < 2) pts[count] = q;
        // The first two points start the curve together; from the third on, each point extends it.
        if (count == 1) PolyPathMoveTo(path, pts[0], pts[1], 0, edge, nullptr);
        if (count >= 2) PolyPathCurveTo(path, q);
        ++count;
        if (pt->gePNext == -1) break;
    }
    // Two points make an open curve: nothing is closed.
    if (count >= 3) PolyPathClose(path, 1, 1);
}

// A picture box's picture as an outline: the run rows of its mask when the
// picture is one (kind 0) of a real size. Null for a bitmap, a missing record,
// a load that reports 1 or a picture of width or height 0 (its scale would
// divide by 0); those take the bitmap path.
struct PictureOutline {
    // Owned here and freed with the struct, also when loading fails after the allocation.
    uint8_t* mask = nullptr;
    PictureInfo info{};
    ~PictureOutline() { CgMemFree(mask); }
};

bool loadPictureOutline(LAYOUT_REC* p, GE_RECORD* ge, int fillW, int fillH, PictureOutline& out) {
    const int16_t code = int16_t(ge->gImgWord & 0xFF);
    if (!LayoutFindVLSRecord(p, 1, code, 0, 0)) return false;
    out.mask = static_cast<uint8_t*>(CgMemAlloc(PICTURE_MASK_BYTES));
    if (!out.mask) return false;
    std::memset(out.mask, 0, PICTURE_MASK_BYTES);
    // A load that returns anything but 0 is refused; the caller then takes the bitmap path with
    // the same picture code.
    if (LayoutLoadPictureForElement(p, 1, code, fillH, fillW, fillH, out.mask, nullptr, &out.info) != 0) return false;
    return (out.info.kindWord & 15) == 0 && out.info.width > 0 && out.info.height > 0;
}

// The text of a text box or text on a path, drawn by the face pass.
void renderAttachedText(LAYOUT_REC* p, GE_RECORD* ge, const EngineRect* rect, int mode) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    const int oy = w ? w->renderOrigin[1] : 0, lines = p->pYLINES;
    const int L = lay::layer(p);
    // The current run's index and handle are saved before the swap and put back at the end,
    // whether or not the element has text.
    const int16_t keepIndex = p->TEIndex[L];
    const uint32_t keepTE = p->curTE;
    LayoutSwapGEText(p, -1);
    TE_RECORD* first = LayoutCurTE(p);
    if (first && (first->txFlags & TX_GOTEXT)) {
        const int16_t boxIndex = p->TEIndex[L];
        const int n = lay::count(p, p->TEFirst[L], 4);
        // Mode bits 6-7 stand for the text flags 2 and 4.
        const int tf = ((mode >> 6) & 3) << 1;
        for (int i = 0; i < n; ++i) {
            TE_RECORD* te = LayoutGetTEByIndex(p, i);
            if (!te) break;
            const int base = te->txBase + ge->gCrsr[1];
            if (base < oy - lines || base > oy + 2 * lines - 1) continue;
            p->TEIndex[L] = int16_t(i);
            LayoutSetCurTE(p, te);
            // Text on a path is passed no rectangle; a text box is limited to the caller's.
            LayoutRenderTE(p, GePrimitive(ge) == P_TEXTPATH ? nullptr : rect, tf, nullptr);
        }
        p->TEIndex[L] = boxIndex;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        LayoutSwapGEText(p, 0);
    }
    p->TEIndex[L] = keepIndex;
    p->curTE = keepTE;
}

}  // namespace

// ---- small geometry ----

int BevelMiterTable(int bevelY, int bevelX, int16_t* table) {
    // Integer line stepping along the longer side. Depths of 4 rows and 2 columns give 0, 1, 1, 2,
    // 2. The table needs max(|bevelX|, |bevelY|) + 1 entries, which is also the return value.
    table[0] = 0;
    const int ax = std::abs(bevelX), ay = std::abs(bevelY);
    const int n = std::max(ax, ay);
    // The index counts rows when the bevel is at least as deep as wide, and columns otherwise, so
    // a caller has to know which case it is in.
    const bool yMajor = ay >= ax;
    const int major = yMajor ? ay : ax, minor = yMajor ? ax : ay;
    int err = 2 * minor - major, offset = 0;
    for (int s = 1; s <= n; ++s) {
        if (err >= 0) {
            ++offset;
            err -= 2 * major;
        }
        err += 2 * minor;
        table[s] = int16_t(offset);
    }
    return n + 1;
}

void GEBevelDepths(LAYOUT_REC* p, const GE_RECORD* ge, int* depthX, int* depthY) {
    const int w = std::max<int>(ge->gSize[0], 0), h = std::max<int>(ge->gSize[1], 0);
    const int bevel = std::max<int>(ge->gBevl, 0);
    // The aspect comes from the page file: 1 when it is not a positive number.
    const double aspect = LayoutPixelAspect(p);
    // The limit is applied in floating point, before the conversion, so a huge product cannot
    // overflow the int. A bevel of 10 at aspect 1.5 gives 15 columns and 10 rows.
    int dx = int(std::min(double(bevel) * aspect, double(w)));
    int dy = std::min(bevel, h);
    const int prim = GePrimitive(ge);
    if (prim == P_HPANEL) dx = 0;
    if (prim == P_VPANEL) dy = 0;
    if (prim == P_TEXTBOX || prim == P_TEXTPATH) dx = dy = 0;
    // No band deeper than the element is wide (a damaged page may ask for more).
    *depthX = std::min(dx, w);
    *depthY = std::min(dy, h);
}

// Writes a left and a right point for each row and returns their number, or 0 when the rectangle
// is inverted or the points do not fit. On success rect is replaced by the bounds of the points.
int EllipseEdgePoints(int32_t* rect, PolyPoint* points, int capacity, int straightX, int straightY, int quadrants) {
    const int64_t l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    if (r < l || b < t || capacity <= 0) return 0;
    const double a = double(r - l) / 2, bb = double(b - t) / 2;
    const double cx = double(l) + a, cy = double(t) + bb;
    // The straight part is added below the given box: a box from 0 to 20 with straightY 10 has 31
    // rows and needs room for 62 points.
    const int64_t top = t, bottom = b + std::max(straightY, 0);
    const int64_t rows = bottom - top + 1;
    if (rows * 2 > capacity) return 0;  // does not fit: nothing, as an outline over the crossing limit
    int n = 0;
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    const double cxi = cx;
    for (int64_t y = top; y <= bottom; ++y) {
        // Rows of the straight run repeat the widest row.
        const int64_t yy = y <= int64_t(cy) ? y : (y - straightY <= int64_t(cy) ? int64_t(cy) : y - straightY);
        // The straight run is split at its middle between the upper and lower quadrants.
        const bool upper = y <= int64_t(cy) + (straightY > 0 ? straightY / 2 : 0);
        // The extra half keeps the end rows from shrinking to one point and avoids dividing by 0
        // for a flat box. With a radius of 10 the first row still reaches about 3 to each side.
        const double dy = (double(yy) - cy) / (bb + 0.5);
        const double k = 1 - dy * dy;
        if (k < 0) continue;
        const double dx = (a + 0.5) * std::sqrt(k);
        int32_t left = int32_t(std::max<double>(std::lround(cx - dx), double(l)));
        // Clamped to the box first and then moved by straightX, so the straight part widens the
        // shape on the right only.
        int32_t right = int32_t(std::min<double>(std::lround(cx + dx), double(r))) + std::max(straightX, 0);
        const int32_t mid = int32_t(std::lround(cxi));
        // Quadrant bits: 1 upper right, 2 upper left, 4 lower left, 8 lower right.
        const bool wantRight = quadrants & (upper ? 1 : 8), wantLeft = quadrants & (upper ? 2 : 4);
        if (!wantRight && !wantLeft) continue;
        // A side that is not wanted ends at the centre line, which closes a quarter along its
        // straight edge.
        if (!wantLeft) left = mid;
        if (!wantRight) right = mid + std::max(straightX, 0);
        if (right < left) continue;
        points[n++] = PolyPoint{left, int32_t(y)};
        points[n++] = PolyPoint{right, int32_t(y)};
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, int32_t(y));
        maxY = std::max(maxY, int32_t(y));
    }
    if (n > 0) {
        rect[0] = minX;
        rect[1] = minY;
        rect[2] = maxX;
        rect[3] = maxY;
    }
    return n;
}

// Adds the right side downwards and the left side upwards; the level top and bottom edges are not
// added.
void PolyPathAddClippedCorners(PolyPath* path, PolyPoint tl, PolyPoint br, int cx, int cy) {
    PolyPathAddEdge(path, br.x - cx, tl.y, br.x, tl.y + cy);
    PolyPathAddEdge(path, br.x, tl.y + cy, br.x, br.y - cy);
    PolyPathAddEdge(path, br.x, br.y - cy, br.x - cx, br.y);
    PolyPathAddEdge(path, tl.x + cx, br.y, tl.x, br.y - cy);
    PolyPathAddEdge(path, tl.x, br.y - cy, tl.x, tl.y + cy);
    PolyPathAddEdge(path, tl.x, tl.y + cy, tl.x + cx, tl.y);
}

// Turns run rows into a row store, paints it for the pass and frees it again. Scales are in
// 1/4096, so 4096 keeps the size. bounds and clip must not be null.
void GERenderCoverage(LAYOUT_REC* p, FillContext* fill, const uint16_t* runRows, int pass, int width, int height,
                      const EngineRect* bounds, const EngineRect* clip, FillPainter* painter, int xScale, int yScale,
                      int rowEncoding) {
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    LayoutWorkBlock* w = p ? LayoutGetWorkBlock(p) : nullptr;
    if (!ge || !w || !w->pagePool || !runRows || width <= 0 || height <= 0) return;
    // 1.
    RowStore* s = RowStoreBuild(p, runRows, rowEncoding, width, 0, height - 1, 0, 0, 0, 0, 0, xScale, yScale, 0);
    if (!s) return;
    // 2. The element as a text run for the glyph painters.
    TE_RECORD te{};
    te.txWidth = ge->gSize[0];
    te.txHeight = ge->gSize[1];
    // The colour code counts from 0 in the low five bits and the flag goes to bit 7: code 3 with
    // the flag set gives 0x82. Code 0 would wrap to 31, which is why the caller replaces it on
    // shadow and bevel passes.
    te.txGroupByte = uint8_t(((ge->gCode - 1) & 31) | ((ge->gFlags & 1) << 7));
    te.txID = ge->gID;
    te.txShadow = ge->gShdw;
    te.txShdwType = ge->gShdwType;
    te.txShdwDir = uint8_t(ge->gShdwDir & 7);
    const int prim = GePrimitive(ge);
    // Only these shapes pass their bevel on as an edge of the run; for the others the edge fields
    // stay 0.
    if (prim == P_POLYGON || prim == P_CURVE || prim == P_TEXTPATH) {
        te.txEdge = ge->gBevl;
        te.txEdgeType = ge->gBevlType <= 1 ? 0 : 2;
    }
    // 3.
    const StorePosition at{bounds->left, bounds->top};
    // A pass whose shadow or bevel is 0 paints nothing but still reaches the release of the store
    // below.
    if (pass == GE_PASS_SHADOW && ge->gShdw) {
        GlyphPaintShadowSpans(p, &te, clip, at, 8, s, fill);
    } else if (pass == GE_PASS_BEVEL && ge->gBevl) {
        GlyphPaintEdgeSpans(p, &te, clip, at, 7, s, fill, 0);
    } else if (pass == GE_PASS_FACE) {
        const int offset = ge->gCode == 0 ? bounds->top - w->renderOrigin[1] : 0;
        RowStoreCompositeRows(p, nullptr, at, 0, clip, s, painter, fill, nullptr, offset);
    }
    // 4.
    PagePoolFree(w->pagePool, s);
}

// Paints one pass, taken from the low four bits of mode, of the current element. outRect is zeroed
// first and receives the update rectangle even when clipping then leaves nothing to paint.
void LayoutRenderElements(LAYOUT_REC* p, const EngineRect* rectIn, int mode, EngineRect* outRect) {
    if (outRect) *outRect = EngineRect{0, 0, 0, 0};
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    LayoutWorkBlock* w = p ? LayoutGetWorkBlock(p) : nullptr;
    if (!ge || !w) return;
    const int pass = mode & 15;
    const int prim = GePrimitive(ge);
    // 1-2.
    if (prim == P_NULL || ge->gCode == 63) return;
    EngineRect visible{};
    LayoutGetVisibleRect(p, &visible);
    const EngineRect rect = rectIn ? *rectIn : visible;
    EngineRect update{};
    if (!LayoutGetCurrentGEUpdateRect(p, &rect, &update)) return;
    if (outRect) *outRect = update;
    EngineRect bounds{};
    LayoutGetCurrentGEBounds(p, &bounds, 0);
    const EngineRect clip = meet(meet(update, rect), visible);
    if (empty(clip)) return;
    // Arcs cast no shadow.
    if (pass == GE_PASS_SHADOW && prim == P_ARC) return;
    // Text elements act only on the face pass and leave before the shared work buffers are used,
    // since their text may render further elements.
    if (prim == P_TEXTBOX || prim == P_TEXTPATH) {
        if (pass == GE_PASS_FACE) renderAttachedText(p, ge, &rect, mode);
        return;
    }
    GEWorkBuffers* wb = GEWork();
    if (!wb) return;
    // 3.
    int dX, dY;
    GEBevelDepths(p, ge, &dX, &dY);
    const int bevelType = pass == GE_PASS_SHADOW ? 0 : ge->gBevlType;
    const bool hollow = (ge->gPrimitive & 0x80) != 0;
    // 4.
    const bool pointShape = prim == P_POLYGON || prim == P_CURVE;
    EngineRect fillRect = bounds;
    if (pass == GE_PASS_FACE && !pointShape)
        fillRect = EngineRect{bounds.left + dX, bounds.top + dY, bounds.right - dX, bounds.bottom - dY};
    else if (pass == GE_PASS_SHADOW)
        fillRect = prim == P_PICTURE
                       ? EngineRect{bounds.left + dX, bounds.top + dY, bounds.right - dX, bounds.bottom - dY}
                       : update;
    else if (pass == GE_PASS_BEVEL && pointShape)
        fillRect = update;
    // A wedge goes on with an empty fill rectangle because its outline is built from the full
    // bounds, not from the inset ones.
    if (prim != P_WEDGE && empty(fillRect)) return;
    const int fillW = std::max(fillRect.right - fillRect.left + 1, 1), fillH = std::max(fillRect.bottom - fillRect.top + 1, 1);
    // A picture's outline gives its face and its shadow as coverage over the inset bounds.
    PictureOutline outline;
    const bool outlined = prim == P_PICTURE && pass != GE_PASS_BEVEL && !(mode & GE_MODE_PICTURE_BITMAP) &&
                          loadPictureOutline(p, ge, fillW, fillH, outline);
    // 5. The fill. Codes 0 and 62 stand for 1 on the bevel and shadow passes.
    const uint8_t savedCode = ge->gCode;
    if (pass != GE_PASS_FACE && (ge->gCode == 0 || ge->gCode == 62)) ge->gCode = 1;
    FillContext local{};
    FillContext* fill = &w->fill;
    FillPainter* painter = nullptr;
    WrenImage* cutTexel = nullptr;
    if (pass == GE_PASS_FACE && (savedCode == 0 || savedCode == 62)) {
        // Codes 0 and 62 use a context of their own, so the work block's shared fill is not
        // touched, and they run without a painter.
        fill = &local;
        local.ownImage = nullptr;
        FillLoadTextureImage(p, fill, 0, savedCode == 0 ? FILL_TEXTURE_BACKGROUND : FILL_TEXTURE_CUT, ge->gSize[0],
                             ge->gSize[1], &bounds);
        LayoutSetFillColor(p, 0xFF000000u);
        if (savedCode == 62) {
            // The compositor cuts where a cut texture is locked; any texel serves.
            cutTexel = WrenImageCreate(1, 1, 1);
            if (cutTexel && WrenImageLock(&local.texture, cutTexel, nullptr)) {
                local.locked = 1;
                local.preparedHeight = local.preparedWidth = 1;
            }
        }
    } else if (prim == P_PICTURE && pass == GE_PASS_FACE && !outlined) {
        // The picture as a bitmap texture over the inset bounds.
        FillLoadTextureImage(p, fill, FILL_KIND_PICTURE, ((ge->gImgWord & 0xFF) + 1) | 0xE000, fillW, fillH,
                             &fillRect);
        // Temporary code for the bitmap fill. Picture number 4 was asked for as texture 0xE005:
        // one more than the number, with the top three bits set.
        ge->gCode = 61;
    } else {
        FillLoadTextureImage(p, fill, int(pass), LayoutGetColorTexture(p, ge, uint32_t(pass)), fillW, fillH,
                             &fillRect);
        painter = FillPainterCreate(p, ge, uint32_t(pass), fillW, fillH, 0, 1);
    }
    // 6. The primitive.
    const bool spanShape = prim == P_RECT || prim == P_HPANEL || prim == P_VPANEL || prim == P_PICTURE;
    if (outlined) {
        // Widened to 64 bits so that the shift cannot overflow. A mask 100 wide on a fill of 200
        // gives 8192, twice the size. A scale of 0 skips the painting.
        const int xs = int((int64_t(fillW) << 12) / outline.info.width);
        const int ys = int((int64_t(fillH) << 12) / outline.info.height);
        if (xs > 0 && ys > 0)
            GERenderCoverage(p, fill, reinterpret_cast<const uint16_t*>(outline.mask), pass, outline.info.width,
                             outline.info.height, &fillRect, &clip, painter, xs, ys, 0);
    } else if (spanShape && pass != GE_PASS_SHADOW) {
        SpanJob j{};
        j.page = p;
        j.ge = ge;
        j.ctx = SpanContext{painter, fill, w->renderOrigin[0], w->renderOrigin[1], (p->flags & LF_BIT10) ? 1 : 0};
        j.clip = clip;
        j.fillRect = fillRect;
        j.oy = w->renderOrigin[1];
        j.colour = LayoutGetFillColor(p);
        // Exactly the flag of the current pass is set, so the spans of the other one are skipped.
        j.face = pass == GE_PASS_FACE;
        j.bevel = pass == GE_PASS_BEVEL;
        if (WrenImageLock(&j.li, static_cast<WrenImage*>(LayoutGetFrameImage(p)), nullptr)) {
            if (prim == P_PICTURE && pass == GE_PASS_FACE) {
                // A bitmap face covers the inset rectangle with shade 0; its bevel is painted by
                // paintBands in the bevel pass.
                for (int y = std::max(fillRect.top, clip.top); y <= std::min(fillRect.bottom, clip.bottom); ++y)
                    if (uint32_t* row = j.rowOf(y)) j.span(row, y, fillRect.left, fillRect.right, 0, true);
            } else {
                paintBands(j, bounds, dX, dY, shadesOf(ge, bevelType));
            }
        }
        WrenImageUnlock(&j.li);
    } else {
        // Coverage: an outline in sub-pixels (x times 8, y times k) relative to the bounds.
        const int W = bounds.right - bounds.left + 1, H = bounds.bottom - bounds.top + 1;
        const int k = subpixelRows(spanShape ? P_RECT : prim, hollow, H);
        PolyPath* path = &wb->path;
        PolyPathBegin(path, wb->crossings, 0);
        bool ok = k > 0;
        // Last sub-pixel of the box, not its size: 10 pixels at 8 sub-pixels give 79.
        const int32_t X = 8 * W - 1, Y = k * H - 1;
        const int ix = 8 * dX, iy = k * dY;
        const bool ring = hollow || pass == GE_PASS_BEVEL;
        // The inner outline of a bevel ring reaches one sub-pixel into the face.
        const int grow = pass == GE_PASS_BEVEL ? 1 : 0;
        int pointCount = 0;
        if (ok) switch (prim) {
            case P_OVAL:
            case P_ROUNDCORNER:
            case P_ROUNDRECT: {
                int rx = 0, ry = 0, sx = 0, sy = 0;
                if (prim == P_OVAL) {
                    rx = X / 2;
                    ry = Y / 2;
                } else {
                    int crx, cry;
                    if (prim == P_ROUNDCORNER) {
                        // The corner radius follows the bevel depth but takes at most a quarter of
                        // the element.
                        crx = std::min(dX, W / 4);
                        cry = std::min(dY, H / 4);
                    } else {
                        cry = ge->gSize[1] / 2;
                        // The height sets the radius, stretched by the pixel aspect and limited to
                        // half the width.
                        crx = std::min<int>(ge->gSize[0] / 2, int(cry * LayoutPixelAspect(p)));
                    }
                    rx = std::min(8 * crx, X / 2);
                    ry = std::min(k * cry, Y / 2);
                    // What the two radii leave over is the straight part: X = 159 with rx = 32
                    // leaves 95.
                    sx = std::max(X - 2 * rx, 0);
                    sy = std::max(Y - 2 * ry, 0);
                }
                auto shape = [&](int inX, int inY) {
                    // An inset shrinks the radius and keeps the straight part, so the far side
                    // moves in equally: with X = 159, rx = 32 and an inset of 8 the right edge
                    // lands at 151, which is 159 - 8.
                    return addEllipse(path, wb, inX, inY, inX + 2 * std::max(rx - inX, 0), inY + 2 * std::max(ry - inY, 0),
                                      sx, sy, 15);
                };
                if (pass == GE_PASS_FACE && !hollow) {
                    ok = (dX == 0 && dY == 0) ? shape(0, 0) : shape(ix, iy);
                    if (prim == P_OVAL && ok && (dX || dY)) ok = true;
                    break;
                }
                // A hollow element has no face, so no outline is painted in this pass.
                if (pass == GE_PASS_FACE) {
                    ok = false;
                    break;
                }
                ok = shape(0, 0);
                // The inner outline joins the same path as the outer one. It is left out when
                // there is no bevel depth, and for the shadow of a solid shape.
                if (ok && ring && (dX > 0 || dY > 0)) ok = shape(std::max(ix - grow, 0), std::max(iy - grow, 0));
                break;
            }
            case P_ARC: {
                // A quarter of the ellipse of a box twice the element's size.
                const bool b6 = ge->gPrimitive & 0x40, b5 = ge->gPrimitive & 0x20;
                // The doubled box is shifted so that the chosen quarter falls on the element. With
                // both bits clear the centre lies at the lower right corner and the upper left
                // quadrant is used.
                const int32_t l = b6 ? -X : 0, t = b5 ? -Y : 0;
                const int q = b5 ? (b6 ? 8 : 4) : (b6 ? 1 : 2);
                auto quarter = [&](int in) {
                    const int inY = in ? iy - grow : 0, inX = in ? ix - grow : 0;
                    return addEllipse(path, wb, l + inX, t + inY, l + 2 * X - inX, t + 2 * Y - inY, 0, 0, q);
                };
                if (pass == GE_PASS_FACE) {
                    ok = !hollow && quarter(dX > 0 || dY > 0 ? 1 : 0);
                } else {
                    ok = quarter(0) && (dX == 0 && dY == 0 ? true : quarter(1));
                }
                break;
            }
            case P_WEDGE: {
                int32_t x0 = 0, x1 = X, y0 = 0, y1 = Y;
                // The right angle lies at (x0, y1), the lower left by default. Bit 6 mirrors the
                // triangle sideways and bit 5 upside down.
                if (ge->gPrimitive & 0x40) std::swap(x0, x1);
                if (ge->gPrimitive & 0x20) std::swap(y0, y1);
                PolyPathAddEdge(path, x0, y0, x1, y1);
                PolyPathAddEdge(path, x1, y1, x0, y1);
                PolyPathAddEdge(path, x0, y1, x0, y0);
                if (hollow && (dX > 0 || dY > 0)) {
                    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
                    const int a0 = x0 + sx * ix, b1 = y1 - sy * iy;
                    // The inner triangle moves in once from the straight sides and twice from the
                    // pointed ends, to leave a band along the slope too.
                    const int a1 = x1 - sx * 2 * ix, b0 = y0 + sy * 2 * iy;
                    // Multiplying by the direction makes the test hold for mirrored wedges; when
                    // no room is left, the inner triangle is dropped.
                    if ((a1 - a0) * sx > 0 && (b1 - b0) * sy > 0) {
                        PolyPathAddEdge(path, a0, b0, a1, b1);
                        PolyPathAddEdge(path, a1, b1, a0, b1);
                        PolyPathAddEdge(path, a0, b1, a0, b0);
                    }
                }
                break;
            }
            case P_CLIPPED: {
                const int cx = 8 * std::min(dX, W / 3), cy = k * std::min(dY, H / 3);
                const PolyPoint tl{0, 0}, br{X, Y};
                const PolyPoint itl{ix, iy}, ibr{X - ix, Y - iy};
                // The inner cut is shorter by about the cosine of 45 degrees: a cut of 24 becomes
                // 16.
                const int icx = int(cx * 0.70710678), icy = int(cy * 0.70710678);
                if (pass == GE_PASS_FACE) {
                    if (hollow) ok = false;
                    else if (dX || dY) PolyPathAddClippedCorners(path, itl, ibr, icx, icy);
                    else PolyPathAddClippedCorners(path, tl, br, cx, cy);
                } else {
                    PolyPathAddClippedCorners(path, tl, br, cx, cy);
                    if (ring && (dX || dY) && ibr.x > itl.x && ibr.y > itl.y)
                        PolyPathAddClippedCorners(path, itl, ibr, icx, icy);
                }
                break;
            }
            case P_POLYGON:
                polygonEdges(p, ge, path, pointCount);
                // No points means nothing to draw; the path's own count is checked separately
                // below.
                ok = pointCount > 0;
                break;
            case P_CURVE:
                curveEdges(p, ge, path, pointCount);
                ok = pointCount > 0;
                break;
            default:
                // The outline of a rect, panel or picture box for its shadow.
                PolyPathAddEdge(path, X, 0, X, Y + 1);
                PolyPathAddEdge(path, 0, Y + 1, 0, 0);
                break;
            }
        int32_t ow = 0, oh = 0;
        // Also catches the overflow mark, which is above the limit.
        if (ok && path->count > 0 && path->count <= POLY_MAX_CROSSINGS) {
            int32_t minX, minY;
            bool built;
            if (pointShape) {
                minX = path->minX;
                minY = path->minY;
                built = PolyPathScanConvert(path, wb->crossings, wb->runs, &ow, &oh) != 0;
            } else {
                // The area is widened to the whole element box, so the run rows start at the box
                // even where the shape does not touch it. Point shapes use the bounds of their
                // path instead.
                minX = std::min(path->minX, 0);
                minY = std::min(path->minY, 0);
                ow = std::max(path->maxX, X) - minX + 1;
                oh = std::max(path->maxY, Y) - minY + 1;
                // The runs are 16-bit, so neither side may exceed 65535, and the buffer is checked
                // before it is written.
                built = ow <= 65535 && oh <= 65535 && uint64_t(2) * path->count + uint64_t(oh) < std::size(wb->runs) &&
                        PolyPathBuildRuns(path, wb->crossings, wb->runs, path->count, minX, minY, ow, oh) != 0;
            }
            if (built && uint64_t(2) * path->count + uint64_t(oh) < std::size(wb->runs)) {
                // Sub-pixel offsets go back to pixels: a minX of 80 starts 10 pixels in. The
                // scales passed below undo the same factors, 512 for x and 1024 for y when k is 4.
                const EngineRect at{bounds.left + minX / 8, bounds.top + minY / k, bounds.right, bounds.bottom};
                GERenderCoverage(p, fill, wb->runs, pass, ow, oh, &at, &clip, painter, 4096 / 8, 4096 / k, 1);
            }
        }
    }
    // 6. Release and restore.
    RowStoreReleaseImage(fill);
    WrenImageFree(cutTexel);
    // Puts back the code that the passes replaced with 1 or 61.
    ge->gCode = savedCode;
    FillPainterDestroy(p, painter);
}
