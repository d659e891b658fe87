// The face, edge and shadow passes of a glyph.
#include <algorithm>
#include <cstring>

#include "colour_access.h"
#include "engine_util.h"
#include "glyph_paint.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_glyphs.h"

namespace {

// Paints a glyph's row store in passes for face, picture, edge and shadow. Each pass works out an
// area and position, makes a painter for its colour kind, composites the store and destroys the
// painter. Edge and shadow first grow the store into the work block's buffers, and soft styles
// then blur the grown store into a temporary byte map. Those buffers are shared by the passes, so
// a grown store is used up before the next pass starts.
int rowsOf(const RowStore* s) { return s->lastRow - s->firstRow + 1; }

// Whether the two parts of a colour kind differ (a missing one takes the other).
bool twoColours(LAYOUT_REC* page, TE_RECORD* te, uint32_t kind) {
    const RGBX* a = LayoutFindColorEntry(page, te, kind, 0);
    const RGBX* b = LayoutFindColorEntry(page, te, kind, 1);
    if (!a) a = b;
    if (!b) b = a;
    // Two missing colours leave a null and count as no difference.
    return a && std::memcmp(a, b, sizeof(RGBX)) != 0;
}

// One composite with a painter of parts A and B sized width by height, made
// and destroyed around it.
void compositeWith(LAYOUT_REC* page, TE_RECORD* te, const EngineRect* clip, StorePosition at, const RowStore* s,
                   FillContext* fill, uint32_t kind, int width, int height, int partA, int partB,
                   const uint8_t* coverage = nullptr, int painterRowOffset = 0) {
    // With equal colours the painter is null and creation has set the page's fill colour instead,
    // so creation must come right before the composite.
    FillPainter* painter = FillPainterCreate(page, te, kind, width, height, partA, partB);
    RowStoreCompositeRows(page, te, at, 0, clip, s, painter, fill, coverage, painterRowOffset);
    FillPainterDestroy(page, painter);
}

// A soft copy of a grown store: the byte map (utility library, to be freed)
// with the grown store's header widened to the map. NULL without memory.
uint8_t* softMap(RowStore* grown, int plainWidth, int plainRows, int e, int r, int rx) {
    // The map has room for the grown size plus the blur. For a glyph 20 wide and 30 rows high with
    // e = 2 and r = rx = 4, it takes (30 + 4 + 4 + 3) * (20 + 4 + 4) = 1148 bytes.
    const size_t bytes = size_t(plainRows + r + 2 * e + 3) * size_t(plainWidth + rx + 2 * e);
    auto* map = static_cast<uint8_t*>(WrenAlloc(bytes));
    if (!map) return nullptr;
    // The blur must read the grown width and row count before the header is widened; from then on
    // the header describes the map.
    SoftenCoverage(grown->runs(), map, grown->width, rowsOf(grown), rx, r);
    grown->width += rx;
    grown->lastRow += r;
    return map;
}

int aspectRadius(LAYOUT_REC* page, int r) { return std::clamp(int(r * LayoutPixelAspect(page)), 2, 32); }

}  // namespace

void GlyphPaintFaceSpans(LAYOUT_REC* page, TE_RECORD* te, const EngineRect* clip, StorePosition pos, RowStore* s,
                         FillContext* fill) {
    if (!page || !te || !s) return;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    int width = s->width, height = te->txHeight;
    const int box = (te->txGroupByte >> 5) & 3;
    // Box 2 stretches the gradient across the element's width and box 3 over its height, instead
    // of the single glyph. The rectangle's ends are inclusive, hence the added 1.
    if (w && box == 2) width = w->elementRect[2] - w->elementRect[0] + 1;
    if (w && box == 3) height = w->elementRect[3] - w->elementRect[1] + 1;
    compositeWith(page, te, clip, pos, s, fill, 0, std::max(width, 1), std::max(height, 1), 0, 1);
}

void GlyphPaintPicture(LAYOUT_REC* page, TE_RECORD* te, const EngineRect* clip, StorePosition pos, int withAlpha,
                       RowStore* s, int width, int height, int pictureIndex) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w || !te || !s) return;
    // The loader takes one off the index and treats 0 as no picture, so picture 4 is sent as
    // 0xE005, or 0xEE05 with alpha. The top bits ask it for an exact size.
    const int code = (withAlpha ? 0xEE00 : 0xE000) | ((pictureIndex + 1) & 0xFF);
    FillLoadTextureImage(page, &w->fill, FILL_KIND_PICTURE, code, width, height, nullptr);
    compositeWith(page, te, clip, pos, s, &w->fill, 0, s->width, te->txHeight, 0, 1, nullptr, -s->firstRow);
    // The work block's fill context is shared, so the picture's lock is given up as soon as the
    // glyph is drawn.
    RowStoreReleaseImage(&w->fill);
}

void GlyphPaintEdgeSpans(LAYOUT_REC* page, TE_RECORD* te, const EngineRect* clip, StorePosition pos, uint32_t kind,
                         RowStore* s, FillContext* fill, uint32_t code) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w || !te || !s || s->wordCount <= 0) return;
    const int e = std::max<int>(te->txEdge, 0);
    const int edge = te->txEdgeType & 3;
    if (edge == EDGE_TUBE) {
        TERender3DGlyph(page, te, pos, clip, s, code);
        return;
    }
    // The ungrown size is kept because softMap and the flat sides still need it after the growth.
    const int plainWidth = s->width, plainRows = rowsOf(s);
    RowStore* g = RowStoreDilate(s, e, te, w->growBuffers[0], w->growBuffers[1]);
    // The grown store has e more pixels on each side, so it starts e earlier in both directions.
    const StorePosition out{pos.x - e, pos.y - e};
    if (edge == EDGE_ROUND) {
        if (!g) return;
        const int r = SoftRadius(e), rx = aspectRadius(page, r);
        uint8_t* map = softMap(g, plainWidth, plainRows, e, r, rx);
        if (!map) return;
        // The blur widens the map by rx and r, and half of each goes before the glyph: with pos.x
        // = 100, e = 3 and rx = 6 the map starts at 94.
        const StorePosition at{out.x - rx / 2, out.y - r / 2};
        compositeWith(page, te, clip, at, g, fill, kind, g->width, te->txHeight + r + 2 * e, 0, 1, map);
        WrenFree(map);
        return;
    }
    // Without a grown store, a normal edge is still painted at the glyph's own size.
    if (g) compositeWith(page, te, clip, out, g, fill, kind, g->width, te->txHeight + 2 * e, 0, 1);
    else if (edge == EDGE_NORMAL) compositeWith(page, te, clip, pos, s, fill, kind, plainWidth, te->txHeight, 0, 1);
    if (edge != EDGE_FLAT) return;
    // Flat sides: colour A above and to the left, colour B below and to the right.
    FillPainter* a = FillPainterCreate(page, te, kind, plainWidth + 2 * e, te->txHeight, 0, 0);
    // With e = 2 this draws five copies at x - 2, from y - 2 to y + 2. Asking for part 0 twice
    // makes the colours equal, so the fill is flat.
    for (int y = pos.y - e; y <= pos.y + e; ++y)
        RowStoreCompositeRows(page, te, StorePosition{pos.x - e, y}, 0, clip, s, a, fill, nullptr, 0);
    FillPainterDestroy(page, a);
    // Made only after colour A is drawn, because creating a flat painter changes the page's fill
    // colour. With e = 2 the three copies at x + 1 run from y + 3 up to y + 1.
    FillPainter* b = FillPainterCreate(page, te, kind, plainWidth + e, te->txHeight, 1, 1);
    for (int y = pos.y + e + 1; y >= pos.y + 1; --y)
        RowStoreCompositeRows(page, te, StorePosition{pos.x + 1, y}, 0, clip, s, b, fill, nullptr, 0);
    FillPainterDestroy(page, b);
}

void GlyphPaintShadowSpans(LAYOUT_REC* page, TE_RECORD* te, const EngineRect* clip, StorePosition pos, uint32_t kind,
                           RowStore* s, FillContext* fill) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w || !te || !s || s->wordCount <= 0) return;
    // The header is put back at the end, so callers see the glyph's own size again; leaving early
    // past this point would skip that.
    const RowStore saved = *s;
    // 1-2. The edge size the shadow matches, the step, distance and kind.
    int e = te->txEdge;
    // A tube's edge is scaled by the text height: height 127 and edge 8 give 1016 / 508 = 2. Bit
    // 0x80 turns the growth off.
    if ((te->txEdgeType & 3) == EDGE_TUBE) e = (te->txEdgeType & 0x80) ? 0 : te->txHeight * te->txEdge / 508;
    e = std::max(e, 0);
    int dx, dy;
    ShadowDirectionStep(te->txShdwDir & 7, &dx, &dy);
    const int n = std::max<int>(te->txShadow, 0);
    int shadow, depth;
    DecodeShadowTypeCode(te->txShdwType, &shadow, &depth);
    const int plainWidth = s->width, plainRows = rowsOf(s);
    // 3. Grow to the edge.
    RowStore* g = RowStoreDilate(s, e, te, w->growBuffers[0], w->growBuffers[1]);
    if (g) {
        const int h = te->txHeight;
        // Separate copies are needed only when the colour varies. With equal colours these kinds
        // go to the last branch, which draws one extruded shape.
        if (shadow != SHADOW_OFFSET && shadow != SHADOW_SOFT && twoColours(page, te, kind)) {
            // 4. Copies from the farthest toward the glyph.
            StorePosition at{pos.x + n * dx - e, pos.y + n * dy - e};
            if (shadow == SHADOW_EXTRUDE) {
                FillPainter* painter = FillPainterCreate(page, te, kind, g->width, h, 0, 1);
                // With n = 3 the copies lie 3, 2 and 1 steps away, so nearer ones cover farther
                // ones and none is drawn at the glyph's own place.
                for (int i = 0; i < n; ++i, at.x -= dx, at.y -= dy)
                    RowStoreCompositeRows(page, te, at, 0, clip, g, painter, fill, nullptr, 0);
                FillPainterDestroy(page, painter);
            } else {
                // Each copy in one colour of the gradient: the painter held on a row.
                FillPainter* painter = FillPainterCreate(page, te, kind, g->width, std::max(n, 1), 1, 0);
                // The gradient is as tall as the number of copies, so each copy takes one row of
                // it, starting with row 0 for the farthest.
                FillHeldPainter held;
                FillHeldPainterInit(&held, painter, 0);
                for (int i = 0; i < n; ++i, at.x -= dx, at.y -= dy) {
                    // A holder around a null painter would paint nothing, so null is passed on and
                    // the flat fill colour applies.
                    RowStoreCompositeRows(page, te, at, 0, clip, g, painter ? &held.base : nullptr, fill, nullptr, 0);
                    FillHeldPainterStep(&held);
                }
                FillPainterDestroy(page, painter);
            }
        } else if (shadow == SHADOW_SOFT) {
            const int r = SoftRadius(depth), rx = aspectRadius(page, r);
            // Without memory for the map the soft shadow is left out, and the header is still
            // restored below.
            if (uint8_t* map = softMap(g, plainWidth, plainRows, e, r, rx)) {
                const StorePosition at{pos.x - e + n * dx - rx / 2, pos.y - e + n * dy - r / 2};
                compositeWith(page, te, clip, at, g, fill, kind, g->width, h + r + 2 * e, 0, 1, map);
                WrenFree(map);
            }
        } else if (shadow == SHADOW_OFFSET) {
            const StorePosition at{pos.x - e + n * dx, pos.y - e + n * dy};
            compositeWith(page, te, clip, at, g, fill, kind, g->width, h + 2 * e, 0, 1);
        } else if (n > 0) {
            // A solid extrusion toward the step, n - 1 pixels beyond the glyph's first copy.
            if (RowStore* x = RowStoreExtrude(g, n - 1, dx, dy, w->growBuffers[1])) {
                // The store's corner is its top left, so the offset depends on the sign of the
                // step. With n = 4, dx = -1 starts 4 pixels to the left and dx = 1 starts 1 to the
                // right.
                StorePosition at{pos.x - e, pos.y - e};
                at.x += dx < 0 ? n * dx : (dx > 0 ? 1 : 0);
                at.y += dy < 0 ? n * dy : (dy > 0 ? 1 : 0);
                compositeWith(page, te, clip, at, x, fill, kind, x->width, h + 2 * e, 0, 1);
            }
        }
    }
    // 6. The store's header as it was.
    std::memcpy(s, &saved, sizeof saved);
}
