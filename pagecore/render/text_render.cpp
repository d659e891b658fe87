// The text element render: the line's passes, rotated text and text on a path
// through a scratch image, single characters, the reveal steps and the face
// surfaces of extended styles.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "colour_access.h"
#include "edit_render_queries.h"
#include "framevault.h"
#include "glyph_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text/text_chars.h"
#include "text_model.h"
#include "text_render.h"

namespace {

// Radians in one degree; the element's whole-number angle is multiplied by its negative before the
// corners are turned.
constexpr double kDegree = 0.01745329251783605;

// Declared ahead of its body because renderLine and TERenderGlyph open surfaces before the
// definition further down.
int beginSurface(LAYOUT_REC* page, FaceContext* face, const EngineRect* clip, bool extended, int grow);

// Edges are inclusive, so rectangles that merely share an edge still meet: a right edge of 10
// against a left edge of 10 counts as an overlap.
bool intersects(const EngineRect& a, const EngineRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Draws the part of source inside sourceQuad onto the frame image's
// destinationQuad (frame image pixels), blended by alpha. Nothing when a
// quadrilateral is unusable or memory runs out.
void warpOnto(WrenImage* frame, const WrenImage* source, const int32_t* sourceQuad, const int32_t* destinationQuad) {
    // Receives the bounding box of the destination as left, top, right, bottom, with the last
    // column and row included.
    int32_t b[4];
    if (!frame || !source || !WrenQuadCheck(sourceQuad, destinationQuad, b)) return;
    // The box is cut to the frame image, so the temporary image is no larger than the part that
    // can be seen. A box wholly outside ends up with left past right, or top past bottom, and is
    // dropped.
    b[0] = std::max(b[0], 0);
    b[1] = std::max(b[1], 0);
    b[2] = std::min(b[2], frame->width - 1);
    b[3] = std::min(b[3], frame->height - 1);
    if (b[0] > b[2] || b[1] > b[3]) return;
    int32_t shifted[8];
    for (int k = 0; k < 4; ++k) {
        // The destination is moved so that the cut box's corner becomes pixel (0, 0) of the
        // temporary image. With a box running from -5 to 20, the left edge is cut to 0 and a
        // corner at -5 stays at -5, outside the image, which keeps the mapping unchanged.
        shifted[2 * k] = destinationQuad[2 * k] - b[0];
        shifted[2 * k + 1] = destinationQuad[2 * k + 1] - b[1];
    }
    // The box includes its last column and row, hence the added 1: columns 0 to 20 need a width of
    // 21.
    WrenImage* warped = WrenImageCreate(b[2] - b[0] + 1, b[3] - b[1] + 1, 1);
    if (!warped) return;
    if (WrenQuadWarp(warped, source, sourceQuad, shifted)) {
        // The view narrows the frame image to the same box the temporary image covers, so the two
        // line up without an offset. Freeing it gives up the view, while the frame image stays
        // with the caller.
        if (WrenImage* view = WrenViewCreate(frame)) {
            if (WrenViewRestrictRect(view, b)) WrenImageDrawOver(warped, view);
            WrenImageFree(view);
        }
    }
    WrenImageFree(warped);
}

// Corners run top left, top right, bottom right, bottom left. Callers derive target corner k from
// source corner k, so changing this order on one side alone would twist or mirror the image.
void rectQuad(const EngineRect& r, int32_t* q) {
    const int32_t v[8] = {r.left, r.top, r.right, r.top, r.right, r.bottom, r.left, r.bottom};
    std::memcpy(q, v, sizeof v);
}

// The buffer the lines of a LineBufferScope share; lent to one line at a time.
struct SharedLineBuffer {
    // Allocated by the first line that borrows it, then kept until the outermost scope ends.
    GlyphPlacement* glyphs = nullptr;
    // scoped says that a LineBufferScope is open on this thread; lent says that a line holds the
    // buffer now, so a second line built meanwhile allocates its own.
    bool scoped = false, lent = false;
};
// One per thread, so lines rendered on different threads never share placements and need no lock.
thread_local SharedLineBuffer t_sharedLine;

// The glyph placements of one line (the line buffer).
struct LineBuffer {
    // Null when memory ran out, with count left at 0; users test it before touching the line.
    GlyphPlacement* glyphs = nullptr;
    int count = 0;
    explicit LineBuffer(LAYOUT_REC* page, const int32_t* offset, int vertical) {
        SharedLineBuffer& shared = t_sharedLine;
        if (shared.scoped && !shared.lent) {
            if (!shared.glyphs)
                shared.glyphs = static_cast<GlyphPlacement*>(CgMemAlloc(sizeof(GlyphPlacement) * GLYPH_PLACEMENT_MAX));
            glyphs = shared.glyphs;
            // On a failed allocation both flags stay false, so the destructor returns no loan and
            // the next line in the scope tries the allocation again.
            borrowed_ = shared.lent = glyphs != nullptr;
        } else {
            glyphs = static_cast<GlyphPlacement*>(CgMemAlloc(sizeof(GlyphPlacement) * GLYPH_PLACEMENT_MAX));
        }
        if (!glyphs) return;
        count = TEBuildLineLayout(page, glyphs, GLYPH_PLACEMENT_MAX, offset, vertical);
        // A reused buffer holds an earlier line past the count: the entry after the
        // last is left empty, as in a new buffer.
        if (borrowed_ && count < GLYPH_PLACEMENT_MAX) std::memset(&glyphs[count], 0, sizeof(GlyphPlacement));
    }
    ~LineBuffer() {
        // A borrowed buffer goes back for the next line and keeps its memory; a buffer of the
        // line's own is freed.
        if (borrowed_) t_sharedLine.lent = false;
        else CgMemFree(glyphs);
    }
    // Copying is barred because two owners would free the same buffer, or return the same loan,
    // twice.
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

private:
    bool borrowed_ = false;
};

// The first rectangle replaces the start value instead of joining it; otherwise a zeroed start
// would stretch the result to (0, 0).
void growRect(EngineRect& into, const EngineRect& r, bool first) {
    if (first) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// Text on a path: each glyph drawn upright into the scratch image at (pad,
// pad) and warped onto the frame image along the path's direction.
void renderOnPath(LAYOUT_REC* page, TE_RECORD* te, GE_RECORD* ge, WrenImage* scratch, WrenImage* frame, int pad,
                  int flags, const int32_t* origin) {
    auto* path = static_cast<TextPathTable*>(CgMemAlloc(sizeof(TextPathTable)));
    // One allocation holds four arrays of GLYPH_PLACEMENT_MAX entries, laid end to end: distances,
    // x, y and baseline drops.
    auto* tables = static_cast<int32_t*>(CgMemAlloc(sizeof(int32_t) * 4 * GLYPH_PLACEMENT_MAX));
    LineBuffer line(page, nullptr, 0);
    if (path && tables && line.glyphs) {
        GEBuildPathFromPoints(path, page, ge);
        int32_t* distances = tables;
        int32_t* xs = tables + GLYPH_PLACEMENT_MAX;
        int32_t* ys = xs + GLYPH_PLACEMENT_MAX;
        int32_t* dys = ys + GLYPH_PLACEMENT_MAX;
        // May be fewer than the line's count, since placing stops at the first glyph that starts
        // beyond the path.
        const int placed = TEPlaceOnPath(page, path, distances, xs, ys, dys, line.glyphs, line.count);
        const double aspect = LayoutPixelAspect(page);
        for (int i = 0; i < placed; ++i) {
            GlyphPlacement& g = line.glyphs[i];
            const uint16_t code = g.ch.txChar;
            // A code of 0 ends the line, while spaces and control codes are skipped and the
            // following glyphs keep their own places.
            if (code == 0) break;
            if (code <= 0x20) continue;
            // The same scratch image serves the whole line, so without this the previous glyph
            // would be warped along with the next one.
            WrenImageClear(scratch);
            EngineRect r{};
            TX_CHAR ch = g.ch;
            // The glyph's own run supplies the style, with the element as fallback. The
            // shadow-only bit is the one flag passed on, and r returns the drawn area including
            // the style's extents, which becomes the source of the warp.
            TERenderGlyph(page, g.run ? g.run : te, &ch, nullptr, StorePosition{pad, pad}, &r,
                          flags & TEXT_RENDER_SHADOW_ONLY);
            if (r.right <= r.left || r.bottom <= r.top) continue;
            // The direction halfway between the segments under the glyph's two ends.
            const int s1 = PathPositionAtDistance(path, distances[i], nullptr);
            const int s2 = PathPositionAtDistance(path, double(distances[i]) + g.ch.txCWidth, nullptr);
            // A start off the path takes the last segment, an end off the path takes the start's
            // segment, and otherwise the middle one is used with the half dropped: segments 2 and
            // 5 give 3. The clamp below keeps the index at 0 or above even for an empty path.
            int segment = s1 < 0 ? path->count - 1 : (s2 < 0 ? s1 : (s1 + s2) / 2);
            segment = std::clamp(segment, 0, std::max(path->count - 1, 0));
            const double angle = path->direction[segment];
            // Scratch (pad, pad + dy) is the glyph's baseline start: it lands on the path point.
            int32_t source[8], target[8];
            rectQuad(r, source);
            for (int k = 0; k < 4; ++k) {
                // Scratch pixels become page pixels before turning. With pad 50 and a path point
                // at x 200, a corner at scratch x 47 becomes 197, so ink to the left of the
                // glyph's start stays to its left. Vertically, row pad + dys lands on the path
                // point's y.
                double pt[2] = {double(source[2 * k] - pad + xs[i]), double(source[2 * k + 1] - pad - dys[i] + ys[i])};
                RotatePointAbout(pt, xs[i], ys[i], angle, aspect);
                // The saved render origin is subtracted here because warpOnto expects frame image
                // pixels, not page pixels.
                target[2 * k] = int32_t(std::lround(pt[0])) - origin[0];
                target[2 * k + 1] = int32_t(std::lround(pt[1])) - origin[1];
            }
            warpOnto(frame, scratch, source, target);
        }
    }
    CgMemFree(tables);
    CgMemFree(path);
}

// Whether glyphs of a line are drawn on a painter surface: their runs' styles
// decide, not the element's own record (the runs of a selection take a new
// style before they are merged into the element again, and a line may mix
// styles). Glyphs the preparation left without a raster draw nothing.
bool drawsExtended(const GlyphPlacement* glyphs, int count) {
    for (int i = 0; i < count; ++i) {
        const GlyphPlacement& g = glyphs[i];
        if (g.run && g.raster && TxNewStyle(g.run) && !TEIsPictureCode(g.ch.txChar)) return true;
    }
    return false;
}

// The three passes over a straight line into the frame image now in place.
void renderLine(LAYOUT_REC* page, const int32_t* offset, const EngineRect& clip, int flags) {
    LineBuffer line(page, offset, textwalk::verticalLayer(page) ? 1 : 0);
    if (!line.glyphs) return;
    GlyphPlacement* g = line.glyphs;
    const int n = line.count;
    // Supplies the rasters that drawsExtended looks for, so it must come before the surface is
    // chosen; the matching release waits until the last pass is over.
    GlyphJobsPrepare(page, g, n, &clip);
    // Shadows of the whole line go down before any edge or face, so one glyph's shadow cannot
    // darken its neighbour's face.
    if (!(flags & TEXT_RENDER_NO_SHADOW))
        for (int i = 0; i < n; ++i) GlyphRenderShadow(page, &g[i], &clip);
    // Underlines lie above the shadows and below the edges and faces. They are drawn even when the
    // shadow-only flag is set.
    TEDrawUnderlines(page, g, &clip, 0, n - 1);
    if (!(flags & TEXT_RENDER_SHADOW_ONLY))
        for (int i = 0; i < n; ++i) GlyphRenderEdge(page, &g[i], &clip);
    FaceContext face{};
    face.renderFlags = flags & 6;
    // The result is not needed: without a surface the context still carries its clip, and the
    // faces are drawn through it all the same.
    beginSurface(page, &face, &clip, drawsExtended(g, n), 0);
    for (int i = 0; i < n; ++i) GlyphRenderFace(page, &g[i], &clip, &face, flags);
    FaceSurfaceEnd(page, &face);
    GlyphJobsRelease(page, g, n);
}

}  // namespace

// ---- the element ----

LineBufferScope::LineBufferScope() : outer_(!t_sharedLine.scoped) { t_sharedLine.scoped = true; }

// An inner scope leaves the buffer alone; the outermost frees it and resets the flags. A line that
// borrowed the buffer must therefore be destroyed before that scope ends.
LineBufferScope::~LineBufferScope() {
    if (!outer_) return;
    CgMemFree(t_sharedLine.glyphs);
    t_sharedLine = SharedLineBuffer{};
}

void LayoutRenderTE(LAYOUT_REC* page, const EngineRect* rect, int flags, EngineRect* outRect) {
    // Cleared first so that an early return reports an empty area. Once the bounds are known they
    // are reported even if the element lies outside the clip and nothing is drawn.
    if (outRect) *outRect = EngineRect{0, 0, 0, 0};
    TE_RECORD* te = page ? LayoutCurTE(page) : nullptr;
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!te || !w) return;
    // 1. The element as it stands; a first code of 0 draws nothing.
    const int32_t origin[2] = {w->renderOrigin[0], w->renderOrigin[1]};
    GE_RECORD* ge = LayoutCurGE(page);
    const bool onPath = (te->txFlags & TX_GOTEXT) && ge && GePrimitive(ge) == GE_TEXTPATH;
    TX_CHAR* first = TENextTXChar(page, te, nullptr);
    if (!first || first->txChar == 0) return;
    // 2-3. Style, widths and bounds.
    LayoutRefreshCurrentTEStyle(page);
    // Widths follow the refreshed style, and the bounds below are asked for after both, so they
    // describe the text as it will be drawn.
    LayoutUpdateCharWidths(page);
    EngineRect bounds{}, inner{};
    TEBoundsDetail detail{};
    bool drawable;
    if (EditIsTextOnPath(page)) {
        LayoutGetCurrentGEBounds(page, &bounds, BOUNDS_EXTENTS);
        inner = bounds;
        drawable = true;
    } else {
        LayoutGetTEBounds(page, &bounds, BOUNDS_EXTENTS, &detail);
        // Two rectangles are kept: bounds covers the text as turned and decides visibility, while
        // inner is the upright line and sizes the scratch image.
        inner = EngineRect{detail.unrotated[0], detail.unrotated[1], detail.unrotated[2], detail.unrotated[3]};
        drawable = detail.visited > 0;
    }
    if (outRect) *outRect = bounds;
    EngineRect clip{};
    if (rect) clip = *rect;
    else LayoutGetVisibleRect(page, &clip);
    if (!drawable || !intersects(bounds, clip)) return;

    const int angle = TxAngle(te);
    const bool warp = angle != 0 || onPath;
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    WrenImage* scratch = nullptr;
    const int32_t innerW = std::max(inner.right - inner.left, 0), innerH = std::max(inner.bottom - inner.top, 0);
    if (warp) {
        // 4. Upright into a scratch image in place of the frame image.
        const int pad = onPath ? (TxNewStyle(te) ? 50 : 12) : 0;
        // The added 1 makes room for the last column and row. On failure nothing has been
        // redirected yet, so returning leaves the frame image and render origin as they were.
        scratch = WrenImageCreate(innerW + 1 + pad, innerH + 1 + pad, 1);
        if (!scratch) return;
        LayoutSetFrameImage(page, scratch);
        const int bottom = page->pTYPE == 2 ? innerH : std::min<int>(innerH, page->pYLINES - 1);
        // From here the clip is in scratch pixels and no longer depends on the caller's rectangle;
        // what falls outside the frame image is cut when warping.
        clip = EngineRect{0, 0, std::min<int>(innerW, page->pXPIXELS - 1), bottom};
        // The scratch image starts at (0, 0), so the page's render origin must not be subtracted
        // while drawing into it. The saved values go back at the end.
        w->renderOrigin[0] = w->renderOrigin[1] = 0;
        if (onPath) {
            // 5.
            renderOnPath(page, te, ge, scratch, frame, pad, flags, origin);
        } else {
            // The upright line's corner is handed to the layout as the offset, which brings the
            // line to the scratch image's own corner.
            const int32_t offset[2] = {inner.left, inner.top};
            renderLine(page, offset, clip, flags);
        }
    } else {
        // 6-11.
        renderLine(page, nullptr, clip, flags);
    }
    if (warp) {
        // 12. The line image rotated about the pivot onto the frame image.
        if (angle != 0) {
            const int32_t W = std::min<int32_t>(innerW, page->pXPIXELS), H = std::min<int32_t>(innerH, page->pYLINES);
            int32_t source[8], target[8];
            rectQuad(EngineRect{0, 0, W, H}, source);
            const double aspect = LayoutPixelAspect(page);
            for (int k = 0; k < 4; ++k) {
                // Scratch corners are moved back to page position, turned about the pivot, then
                // taken to frame pixels by the saved origin. With inner.left 100 and origin 40, an
                // unturned left corner goes from 0 to 100 to 60.
                double pt[2] = {double(source[2 * k] + inner.left), double(source[2 * k + 1] + inner.top)};
                RotatePointAbout(pt, detail.centre[0], detail.centre[1], angle * -kDegree, aspect);
                target[2 * k] = int32_t(std::lround(pt[0])) - origin[0];
                target[2 * k + 1] = int32_t(std::lround(pt[1])) - origin[1];
            }
            warpOnto(frame, scratch, source, target);
        }
        // The page gets its frame image back before the scratch image is freed, so it never points
        // at released memory.
        LayoutSetFrameImage(page, frame);
        WrenImageFree(scratch);
    }
    // 13.
    w->renderOrigin[0] = origin[0];
    w->renderOrigin[1] = origin[1];
}

// ---- one character ----

void TERenderGlyph(LAYOUT_REC* page, TE_RECORD* run, TX_CHAR* ch, const EngineRect* clip, StorePosition pos,
                   EngineRect* outRect, int flags) {
    // The output rectangle is zeroed before the checks, so a glyph that cannot be measured reads
    // as empty; renderOnPath skips such a glyph.
    if (outRect) *outRect = EngineRect{0, 0, 0, 0};
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w || !run || !ch) return;
    // 1-2.
    RowStore* s = TEMeasureGlyph(page, run, ch, GLYPH_RASTER | (flags & TEXT_RENDER_MEASURE_X));
    if (!s) return;
    // Starts as raster width by run height and is then widened by the style's extents, so edges
    // and shadows count too. It is reported before drawing and does not depend on clip.
    EngineRect r{pos.x, pos.y, pos.x + s->width, pos.y + run->txHeight};
    TEGetStyleExtents(page, run, &r.left, &r.right, &r.top, &r.bottom);
    if (outRect) *outRect = r;
    GlyphPlacement g{};
    g.left = pos.x;
    g.top = pos.y;
    g.right = pos.x + s->width;
    g.bottom = pos.y + run->txHeight;
    g.ch = *ch;
    // pos is already where the glyph belongs, so the character's adjustment is cleared in the copy
    // to keep it from shifting the glyph again. The caller's character keeps its value.
    g.ch.txCAdj = 0;
    g.run = run;
    g.raster = s;
    g.renderWord = uint16_t(w->pictureKind & 15);
    const bool picture = TEIsPictureCode(ch->txChar) != 0;
    if (TxNewStyle(run) && !picture) {
        // 3. One character on a surface of its own.
        EngineRect over = clip ? *clip : r;
        if (!clip) {
            // Without a caller's clip the glyph's own area is the clip, cut at zero because
            // extents can reach left of or above the start.
            over.left = std::max(over.left, 0);
            over.top = std::max(over.top, 0);
        }
        FaceContext face{};
        face.renderFlags = flags & 6;
        if (beginSurface(page, &face, &over, true, 0)) {
            // The raster's rows begin at firstRow, not at the top of the line: with pos.y 20 and
            // firstRow 4, drawing starts at 24.
            LayoutRenderExtGlyph(page, StorePosition{pos.x, pos.y + s->firstRow}, s, run, ch, &face);
        }
        // Called whether or not the surface opened, since a context without one is simply emptied.
        FaceSurfaceEnd(page, &face);
    } else {
        // 4.
        if (!(flags & TEXT_RENDER_NO_SHADOW) && run->txShadow) {
            // The texture must cover the glyph plus its shadow offset and an edge on both sides:
            // width 20, shadow 3 and edge 2 ask for 20 + 3 + 1 + 4 = 28 pixels.
            FillLoadTextureImage(page, &w->fill, TEXT_KIND_SHADOW, LayoutGetColorTexture(page, run, TEXT_KIND_SHADOW),
                                 s->width + run->txShadow + 1 + 2 * run->txEdge,
                                 run->txHeight + run->txShadow + 1 + 2 * run->txEdge, nullptr);
            GlyphPaintShadowSpans(page, run, clip, pos, TEXT_KIND_SHADOW, s, &w->fill);
            // The fill belongs to the work block and is shared, so its image is released as soon
            // as the spans are painted.
            RowStoreReleaseImage(&w->fill);
        }
        if (!(flags & TEXT_RENDER_SHADOW_ONLY)) GlyphRenderEdge(page, &g, clip);
        if (!(flags & TEXT_RENDER_SHADOW_ONLY)) GlyphRenderFace(page, &g, clip, nullptr, flags);
    }
    // 5.
    if (w->pagePool) PagePoolFree(w->pagePool, s);
}

// ---- face surfaces ----

double RenderPixelRatio(const LAYOUT_REC* page) { return LayoutPixelAspect(page); }

namespace {

// A face context over clip (page pixels, grown by grow on each side, kept
// inside the frame image); a view and a painter surface when extended.
int beginSurface(LAYOUT_REC* page, FaceContext* face, const EngineRect* clip, bool extended, int grow) {
    if (!face) return 0;
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    WrenImage* frame = page ? static_cast<WrenImage*>(LayoutGetFrameImage(page)) : nullptr;
    if (!w || !clip || !frame) return 0;
    // Page pixels become frame pixels and grow outwards: left 100 with origin 40 and grow 1
    // becomes 59, and right 200 becomes 161.
    EngineRect r{clip->left - w->renderOrigin[0] - grow, clip->top - w->renderOrigin[1] - grow,
                 clip->right - w->renderOrigin[0] + grow, clip->bottom - w->renderOrigin[1] + grow};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, frame->width - 1);
    r.bottom = std::min(r.bottom, frame->height - 1);
    // Stored before the surface is tried, so a context that returns 0 from here on still has a
    // usable clip for plain drawing.
    face->clip = r;
    const GlyphPainterOps* ops = GlyphPainterBound();
    if (!ops || !extended || r.left > r.right || r.top > r.bottom) return 0;
    face->view = WrenViewCreate(frame);
    const int32_t v[4] = {r.left, r.top, r.right, r.bottom};
    if (face->view && WrenViewRestrictRect(face->view, v))
        face->surface = ops->createSurface(face->view, RenderPixelRatio(page));
    // A view without a surface is of no use, so it is freed at once; after this call the context
    // holds both or neither.
    if (!face->surface && face->view) {
        WrenImageFree(face->view);
        face->view = nullptr;
    }
    return face->surface ? 1 : 0;
}

}  // namespace

// Judges by the current element's own style, unlike renderLine, which asks the glyph runs. The
// extra pixel on each side leaves room at the clip's border.
int FaceSurfaceBegin(LAYOUT_REC* page, FaceContext* face, const EngineRect* clip) {
    TE_RECORD* te = page ? LayoutCurTE(page) : nullptr;
    return beginSurface(page, face, clip, te && TxNewStyle(te), 1);
}

// Fields are reset as they are released, so a zeroed or already ended context has nothing to close
// and can be used for another surface.
void FaceSurfaceEnd(LAYOUT_REC*, FaceContext* face) {
    if (!face) return;
    // The painter reads borrowed texels when it closes: close first, then give the images back.
    if (face->surface)
        if (const GlyphPainterOps* ops = GlyphPainterBound()) ops->closeSurface(face->surface);
    face->surface = nullptr;
    // The view goes after the surface, because the surface was created on it.
    if (face->view) WrenImageFree(face->view);
    face->view = nullptr;
    for (int i = 0; i < face->keptCount; ++i) IMReturnImage(face->kept[i]);
    CgMemFree(face->kept);
    face->kept = nullptr;
    face->keptCount = face->keptRoom = 0;
}

// The context takes charge of the image and returns it in FaceSurfaceEnd; the caller must not
// return it as well.
void FaceSurfaceKeepImage(LAYOUT_REC*, FaceContext* face, WrenImage* image) {
    if (!face || !image) return;
    if (face->keptCount == face->keptRoom) {
        // Room doubles from 16 to 32 to 64, so a long line seldom reallocates. The new pointer is
        // stored after the check, which keeps the old list reachable if memory runs out.
        const int room = face->keptRoom ? face->keptRoom * 2 : 16;
        auto* grown = static_cast<WrenImage**>(CgMemRealloc(face->kept, sizeof(WrenImage*) * size_t(room)));
        if (!grown) {
            // Nowhere to keep it: the texture is given back at once (it was only read while locked).
            IMReturnImage(image);
            return;
        }
        face->kept = grown;
        face->keptRoom = room;
    }
    face->kept[face->keptCount++] = image;
}

// ---- text on a path ----

int TEPlaceOnPath(LAYOUT_REC* page, const TextPathTable* path, int32_t* distances, int32_t* xs, int32_t* ys,
                  int32_t* dys, const GlyphPlacement* glyphs, int count) {
    TE_RECORD* te = page ? LayoutCurTE(page) : nullptr;
    GE_RECORD* ge = page ? LayoutCurGE(page) : nullptr;
    if (!te || !path || !distances || !xs || !ys || !dys || !glyphs || count <= 0) return 0;
    // Path points are relative to the graphic element's cursor, which is added to each result;
    // without a graphic element they stand as they are.
    const int gx = ge ? ge->gCrsr[0] : 0, gy = ge ? ge->gCrsr[1] : 0;
    const int x0 = glyphs[0].left + glyphs[0].ch.txCAdj;
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        const int k = i % GLYPH_PLACEMENT_MAX;
        // Distance along the path is the glyph's offset from the first glyph plus the element's
        // start. With a start of 30, a first glyph at 100 and this one at 112, d is 42.
        const int d = glyphs[i].left + glyphs[i].ch.txCAdj + (te->txTLXPos - x0);
        double pos[2];
        // The first glyph that starts off the path ends the placing, so the filled entries form an
        // unbroken run from 0 and the returned count is enough to read them.
        if (PathPositionAtDistance(path, d, pos) < 0) break;
        distances[k] = d;
        xs[k] = gx + int32_t(std::lround(pos[0]));
        ys[k] = gy + int32_t(std::lround(pos[1]));
        // How far the baseline lies below the glyph's top; renderOnPath subtracts it so that the
        // baseline, not the top, sits on the path.
        dys[k] = gy + te->txBase - glyphs[i].top;
        ++placed;
    }
    return placed;
}

// ---- the reveal steps ----

int TERenderRevealSteps(LAYOUT_REC* page, const EngineRect* clipIn, int flags, TextRevealStep step, void* context) {
    TE_RECORD* te = page ? LayoutCurTE(page) : nullptr;
    if (!te || !LayoutGetWorkBlock(page)) return 0;
    EngineRect clip{};
    if (clipIn) clip = *clipIn;
    else LayoutGetVisibleRect(page, &clip);
    LayoutRefreshCurrentTEStyle(page);
    LayoutUpdateCharWidths(page);
    LineBuffer line(page, nullptr, textwalk::verticalLayer(page) ? 1 : 0);
    if (!line.glyphs) return 0;
    GlyphPlacement* g = line.glyphs;
    const int n = line.count;
    GlyphJobsPrepare(page, g, n, &clip);
    // The first glyph decides for the whole line. In an unshaped line a zero-advance glyph is a
    // step of its own.
    const bool grouped = n > 0 && g[0].shaped != 0;
    int steps = 0;
    for (int i = 0; i < n;) {
        // A glyph alone, or a group: the glyph and the zero-advance glyphs after it.
        int end = i + 1;
        if (grouped)
            while (end < n && g[end].ch.txCWidth == 0) ++end;
        FaceContext face{};
        face.renderFlags = flags & 6;
        // Each step gets its own surface, closed before the callback runs, so the step's pixels
        // are in the frame image when the callback sees it.
        beginSurface(page, &face, &clip, drawsExtended(&g[i], end - i), 1);
        bool drew = false;
        if (!(flags & TEXT_RENDER_NO_SHADOW))
            for (int k = i; k < end; ++k) drew |= GlyphRenderShadow(page, &g[k], &clip) != 0;
        // The results are joined with |=, which does not short-circuit, so all glyphs of the group
        // are drawn even after one has reported ink.
        if (!(flags & TEXT_RENDER_SHADOW_ONLY))
            for (int k = i; k < end; ++k) drew |= GlyphRenderEdge(page, &g[k], &clip) != 0;
        for (int k = i; k < end; ++k) drew |= GlyphRenderFace(page, &g[k], &clip, &face, flags) == GLYPH_FACE_DRAWN;
        FaceSurfaceEnd(page, &face);
        EngineRect drawn{};
        // The area reported to the callback is the union of the group's expanded rectangles, so
        // marks that reach beyond their base glyph are included.
        for (int k = i; k < end; ++k)
            growRect(drawn, EngineRect{g[k].expanded[0], g[k].expanded[1], g[k].expanded[2], g[k].expanded[3]}, k == i);
        // A lone space is not a step, even if its passes drew something; a space with marks
        // attached still counts.
        const bool space = end - i == 1 && g[i].ch.txChar == ' ';
        i = end;
        if (drew && !space && step) {
            ++steps;
            // A non-zero answer stops the line, leaving later glyphs undrawn, and the stopping
            // step is already counted. Without a callback the glyphs are drawn but the result is
            // 0.
            if (step(context, &drawn)) break;
        }
    }
    GlyphJobsRelease(page, g, n);
    return steps;
}

// ---- colours ----

namespace {
// Shared by all threads and empty until RenderSetSysColorSource is called.
uint32_t (*g_sysColours)(int) = nullptr;
}  // namespace

void RenderSetSysColorSource(uint32_t (*source)(int)) { g_sysColours = source; }

uint32_t SysColorBGRA(int index) {
    const uint32_t c = g_sysColours ? g_sysColours(index) : 0;  // 0x00BBGGRR
    // Red and blue change places and the alpha is full: 0x00112233 becomes 0xFF332211. With no
    // source set, the result is opaque black.
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

uint32_t LayoutGetColorBGRA(LAYOUT_REC* page, void* element, uint32_t kind, int part) {
    int32_t xpar = 0;
    const uint32_t rgb = LayoutGetColorRGBExt(page, element, kind, part, &xpar);
    // Transparency is turned into opacity, using its low eight bits: 0 gives alpha 255 and 255
    // gives 0. A colour of 0x00112233 with transparency 55 becomes 0xC8332211.
    return uint32_t(255 - (xpar & 255)) << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}
