// The passes of placed glyphs: preparation (one measurement shared by the
// three passes), shadow, edge and face, classic faces with their pictures,
// underlines and the ramp extents of face fills.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "colour_access.h"
#include "glyph_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"
#include "text_render.h"

namespace {

bool isPictureCode(uint16_t c) { return TEIsPictureCode(c) != 0; }

RowStore* outlineOf(const GlyphPlacement* g) { return static_cast<RowStore*>(g->raster); }
// The character's txCAdj moves the drawing origin sideways, so shadow, edge and face of a glyph
// start from the same point. Its left and right fields stay unadjusted.
StorePosition drawPosition(const GlyphPlacement* g) { return StorePosition{g->left + g->ch.txCAdj, g->top}; }

// Loads the texture of a colour kind of the run at a size into the work
// block's fill, paints, and lets the texture go.
template <class Paint>
void withTexture(LAYOUT_REC* page, TE_RECORD* run, uint32_t kind, int width, int height, Paint&& paint) {
    // Callers check for the work block before they come here, because w is used at once. The fill
    // is the page's one shared fill, so one texture pass must end before the next begins.
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    FillLoadTextureImage(page, &w->fill, int(kind), LayoutGetColorTexture(page, run, kind), std::max(width, 1),
                         std::max(height, 1), nullptr);
    // The painter must finish with the fill before it returns, since its image is released on the
    // next line.
    paint(&w->fill);
    RowStoreReleaseImage(&w->fill);
}

}  // namespace

// Results go into the placements themselves. A null raster afterwards means there is nothing to
// paint, and the passes test for it. Each prepared array needs a matching GlyphJobsRelease.
void GlyphJobsPrepare(LAYOUT_REC* page, GlyphPlacement* glyphs, int count, const EngineRect* clip) {
    if (!page || !glyphs) return;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    EngineRect c{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    if (clip) c = *clip;
    for (int i = 0; i < count; ++i) {
        GlyphPlacement& g = glyphs[i];
        // These fields are reset before any skip, so a culled glyph or one without a run cannot
        // keep an old pointer that GlyphJobsRelease would then free.
        g.raster = nullptr;
        g.rasterSize = 0;
        g.renderWord = 0;
        if (!g.run) continue;
        const int sh = TEGetExtShadowOffset(page, g.run);
        // Culling is horizontal only, with the shadow offset as margin. With an offset of 5 and a
        // clip starting at 100, a glyph ending at 94 reaches 99 and is skipped, while one ending
        // at 95 is kept. A glyph with txCWidth 0 is measured wherever it lies. The 64-bit sums
        // cannot overflow.
        if (g.ch.txCWidth != 0 && (int64_t(g.right) + sh < c.left || int64_t(g.left) - sh > c.right)) continue;
        // Cleared before measuring, so the value read below cannot be left over from the glyph
        // before.
        if (w) w->pictureKind = 0;
        RowStore* s = TEMeasureGlyph(page, g.run, &g.ch, GLYPH_RASTER);
        // The enlarged box is filled in even when the measurement gives no raster.
        g.expanded[0] = g.left - sh;
        g.expanded[1] = g.top - sh;
        g.expanded[2] = g.right + sh;
        g.expanded[3] = g.bottom + sh;
        if (!s) continue;
        g.raster = s;
        // Two bytes for each 16-bit run word plus a fixed 42, so 100 words give 242.
        g.rasterSize = 2 * s->wordCount + 42;
        // The low four bits are kept per glyph because the next turn of the loop clears the work
        // block's field.
        g.renderWord = uint16_t(w && isPictureCode(g.ch.txChar) ? (w->pictureKind & 15) : 0);
    }
}

void GlyphJobsRelease(LAYOUT_REC* page, GlyphPlacement* glyphs, int count) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!glyphs) return;
    // The pool gives blocks back last first.
    for (int i = count - 1; i >= 0; --i) {
        // The pointer is cleared after the free, so a second call on the same array frees nothing
        // twice.
        if (glyphs[i].raster && w && w->pagePool) PagePoolFree(w->pagePool, glyphs[i].raster);
        glyphs[i].raster = nullptr;
    }
}

int GlyphRenderShadow(LAYOUT_REC* page, GlyphPlacement* g, const EngineRect* clip) {
    if (!page || !g || !g->run) return 0;
    TE_RECORD* run = g->run;
    RowStore* s = outlineOf(g);
    if (!run->txShadow || TxNewStyle(run) || !s || !LayoutGetWorkBlock(page)) return 0;
    // The texture must span the shadow offset once and the edge on both sides: width 40, shadow 3
    // and edge 2 give 40 + 3 + 4 = 47.
    withTexture(page, run, TEXT_KIND_SHADOW, s->width + run->txShadow + 2 * run->txEdge,
                run->txHeight + run->txShadow + 2 * run->txEdge, [&](FillContext* fill) {
                    GlyphPaintShadowSpans(page, run, clip, drawPosition(g), TEXT_KIND_SHADOW, s, fill);
                });
    return 1;
}

int GlyphRenderEdge(LAYOUT_REC* page, GlyphPlacement* g, const EngineRect* clip) {
    if (!page || !g || !g->run) return 0;
    TE_RECORD* run = g->run;
    RowStore* s = outlineOf(g);
    if (!run->txEdge || TxNewStyle(run) || !s || !LayoutGetWorkBlock(page)) return 0;
    // No shadow offset is added here: width 40 with edge 2 needs 44.
    withTexture(page, run, TEXT_KIND_EDGE, s->width + 2 * run->txEdge, run->txHeight + 2 * run->txEdge,
                [&](FillContext* fill) {
                    GlyphPaintEdgeSpans(page, run, clip, drawPosition(g), TEXT_KIND_EDGE, s, fill, g->ch.txChar);
                });
    return 1;
}

int GlyphRenderFace(LAYOUT_REC* page, GlyphPlacement* g, const EngineRect* clip, FaceContext* face, int flags) {
    if (!page || !g || !g->run) return GLYPH_FACE_NOT_DRAWN;
    TE_RECORD* run = g->run;
    RowStore* s = outlineOf(g);
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const bool classic = !TxNewStyle(run);
    if (!s || !w || (classic && TEHasSpecialEdge(run))) return GLYPH_FACE_NOT_DRAWN;
    // A picture character takes this path even in a new-style run, so it needs no face surface.
    if (classic || isPictureCode(g->ch.txChar)) {
        if (flags & TEXT_RENDER_SHADOW_ONLY) return GLYPH_FACE_NOT_DRAWN;
        // GlyphPaintFace reads the kind from the work block, which by now may hold that of another
        // glyph, so it is set again first.
        w->pictureKind = GlyphPictureKind(g);
        withTexture(page, run, TEXT_KIND_FACE, s->width, run->txHeight, [&](FillContext* fill) {
            GlyphPaintFace(page, run, clip, drawPosition(g), g->ch.txChar, s, fill);
        });
        return GLYPH_FACE_DRAWN;
    }
    if (!face || !face->surface) {
        // The reported mark limits the warning to once per face context. With no context at all
        // the call fails silently.
        if (face && !face->reported) {
            CgShowEngineMessage(2829, nullptr, "Warning from pagecore.dll", MSG_OWNER_HOST);
            face->reported = 1;
        }
        return GLYPH_FACE_NO_SURFACE;
    }
    const StorePosition at = drawPosition(g);
    // The position passed is that of the raster's first row, not the glyph's top: top 100 with
    // firstRow 7 gives 107.
    LayoutRenderExtGlyph(page, StorePosition{at.x, at.y + s->firstRow}, s, run, &g->ch, face);
    return GLYPH_FACE_DRAWN;
}

void GlyphPaintFace(LAYOUT_REC* page, TE_RECORD* run, const EngineRect* clip, StorePosition pos, uint16_t code,
                    RowStore* s, FillContext* fill) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w || !run || !s) return;
    // A picture code whose record is not found falls through to the ordinary span fill.
    if (isPictureCode(code) && w->pictureKind != 0 &&
        LayoutFindVLSRecord(page, 1, int16_t(TEPictureNumber(code)), 0, 0)) {
        // A picture of its own: the picture painter draws it through the glyph's
        // mask. Only outline pictures (kind 0) are coloured by the face fill.
        const int width = int(std::ceil(s->width * s->hSizeFactor));
        // lastRow is inclusive, hence the + 1. Rows 3 to 12 at factor 1.25 give 12.5, rounded up
        // to 13.
        const int height = int(std::ceil((s->lastRow - s->firstRow + 1) * s->vSizeFactor));
        GlyphPaintPicture(page, run, clip, pos, w->pictureKind == 3, s, width, height, TEPictureNumber(code));
        return;
    }
    GlyphPaintFaceSpans(page, run, clip, pos, s, fill);
}

// ---- ramp extents ----

int RampExtentWidth(const TE_RECORD* run, const RowStore* coverage, const int32_t* rect) {
    // Bits 5 and 6 of txGroupByte choose the extent: 0x40 gives 2, which spreads the ramp over the
    // rectangle's width. The edges are inclusive, so 100 to 299 is 200.
    if (run && rect && ((run->txGroupByte >> 5) & 3) == 2) return rect[2] - rect[0] + 1;
    return coverage ? coverage->width : 0;
}

int RampExtentHeight(const TE_RECORD* run, const int32_t* rect) {
    if (!run) return 0;
    // The value 3, as in 0x60, takes the rectangle's height; otherwise the run's own height is
    // used.
    if (rect && ((run->txGroupByte >> 5) & 3) == 3) return rect[3] - rect[1] + 1;
    return run->txHeight;
}

int RampExtentOffset(const TE_RECORD* run, int x, const int32_t* rect) {
    // This tests the same value 2 as RampExtentWidth, so offset and width refer to the same
    // rectangle.
    if (run && rect && ((run->txGroupByte >> 5) & 3) == 2) return x - rect[0];
    return 0;
}

// ---- underlines ----

int CoverageRectRows(int16_t* runs, int capacity, int width, int rows, int* wordsOut) {
    if (wordsOut) *wordsOut = 0;
    if (!runs || width <= 0 || rows <= 0 || capacity <= 0) return 0;
    const int pairs = (width + 32766) / 32767;  // a run length is at most 32,767
    const int perRow = 2 * pairs;
    // Only whole rows are written. With 4 words per row and room for 10, the result is 2 rows,
    // which the caller must use instead of the number it asked for.
    const int fit = std::min(rows, capacity / perRow);
    int n = 0;
    for (int r = 0; r < fit; ++r) {
        // Each row is a list of pairs, 255 and a length. Width 40,000 needs two pairs: 32,767 and
        // 7,233.
        for (int left = width; left > 0; left -= 32767) {
            runs[n++] = 255;
            runs[n++] = int16_t(std::min(left, 32767));
        }
    }
    if (wordsOut) *wordsOut = n;
    return fit;
}

RowStore* CoverageRectBuild(void* block, size_t bytes, int width, int rows) {
    // The store is laid out inside the caller's block and needs room for at least one pair. The
    // returned pointer is the block itself, so whoever frees the store frees the block.
    if (!block || bytes < sizeof(RowStore) + 4 || width <= 0 || rows <= 0) return nullptr;
    auto* s = static_cast<RowStore*>(block);
    RowStoreInit(s);
    s->hSizeFactor = s->vSizeFactor = 1.0;
    const size_t words = std::min<size_t>((bytes - sizeof(RowStore)) / 2, ROWSTORE_MAX_WORDS);
    int used = 0;
    const int fit = CoverageRectRows(s->runs(), int(words), width, rows, &used);
    if (fit <= 0) return nullptr;
    s->width = width;
    s->firstRow = 0;
    s->lastRow = fit - 1;
    s->wordCount = used;
    return s;
}

RowStore* UnderlineCoverageBuild(LAYOUT_REC* page, const GlyphPlacement* g, int width) {
    if (!page || !g || !g->run || width <= 0) return nullptr;
    TE_RECORD* run = g->run;
    // The font is selected before its ascent and descent are read from the work block.
    TESelectFont(page, run);
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    if (!w) return nullptr;
    const int thickness = std::max(run->txHeight / 12, 1);
    const int64_t a = w->fontAscent, d = w->fontDescent;
    // The bar lies below the ascent's share of the height. Height 48, ascent 30 and descent 9 give
    // 48 * 30 / 40 = 36, plus 1 and thickness 4, so the top row is 41.
    const int top = int(run->txHeight * a / std::max<int64_t>(d + 1 + a, 1)) + 1 + thickness;
    void* block = CgMemAlloc(ROWSTORE_BUILD_BYTES);
    RowStore* s = CoverageRectBuild(block, ROWSTORE_BUILD_BYTES, width, thickness);
    if (!s) {
        CgMemFree(block);
        return nullptr;
    }
    // The rectangle was built from row 0 and is now moved to its place. The caller owns the result
    // and frees it with CgMemFree.
    s->firstRow += top;
    s->lastRow += top;
    return s;
}

int TEDrawUnderlineRun(LAYOUT_REC* page, GlyphPlacement* g, const EngineRect* clip, int width) {
    if (!page || !g || !g->run || TxNewStyle(g->run)) return 0;
    TE_RECORD* run = g->run;
    RowStore* s = UnderlineCoverageBuild(page, g, width);
    if (!s) return 0;
    // txCAdj is left out: the bar starts at the placement's left edge, from which its width was
    // measured.
    const StorePosition at{g->left, g->top};
    if (run->txShadow)
        withTexture(page, run, TEXT_KIND_SHADOW, width + run->txShadow + 2 * run->txEdge,
                    run->txHeight + run->txShadow + 2 * run->txEdge, [&](FillContext* fill) {
                        GlyphPaintShadowSpans(page, run, clip, at, TEXT_KIND_SHADOW, s, fill);
                    });
    if (run->txEdge)
        withTexture(page, run, TEXT_KIND_EDGE, width + 2 * run->txEdge, run->txHeight + 2 * run->txEdge,
                    [&](FillContext* fill) {
                        GlyphPaintEdgeSpans(page, run, clip, at, TEXT_KIND_EDGE, s, fill, '_');
                    });
    withTexture(page, run, TEXT_KIND_FACE, width, run->txHeight,
                [&](FillContext* fill) { GlyphPaintFace(page, run, clip, at, '_', s, fill); });
    // Freed last, as all three passes read this one store.
    CgMemFree(s);
    return 1;
}

void TEDrawUnderlines(LAYOUT_REC* page, GlyphPlacement* glyphs, const EngineRect* clip, int first, int last) {
    if (!page || !glyphs) return;
    auto underlined = [&](int i) { return glyphs[i].run && (glyphs[i].run->txFlags & TX_UNDERLINE); };
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (!underlined(i)) continue;
        // Neighbouring underlined glyphs are joined into one bar, drawn in the style of the first
        // glyph's run.
        int j = i;
        while (j + 1 <= last && underlined(j + 1)) ++j;
        // Both edges are inclusive: left 100 to right 179 is 80 pixels. The 64-bit difference lets
        // the range test below catch widths that do not fit an int.
        const int64_t width = int64_t(glyphs[j].right) - glyphs[i].left + 1;
        if (width > 0 && width <= INT32_MAX) TEDrawUnderlineRun(page, &glyphs[i], clip, int(width));
        i = j;
    }
}
