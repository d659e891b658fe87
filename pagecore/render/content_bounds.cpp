// Where a page's content lies: bounds, screens, the crawl crop, visibility
// against the view, reveal step counts and graphic update rectangles.
#include <algorithm>

#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "page_image_export.h"
#include "page_render.h"
#include "record/layout_internal.h"
#include "row_store.h"
#include "text_model.h"
#include "text_render.h"
#include "wrenmix.h"

namespace {

// An element with no characters counts as tabs only, since the walk ends at a null pointer or a
// zero txChar.
bool hasNonTab(LAYOUT_REC* p, TE_RECORD* te) {
    bool found = false;
    for (TX_CHAR* c = TENextTXChar(p, te, nullptr); c && c->txChar; c = TENextTXChar(p, te, c)) {
        if (c->txChar != '\t') {
            found = true;
            break;
        }
    }
    return found;
}

bool geDrawn(const GE_RECORD* ge) { return GePrimitive(ge) != 0 && ge->gCode != 63; }

void viewOrigin(LAYOUT_REC* p, int* ox, int* oy) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    *ox = w ? w->renderOrigin[0] : 0;
    *oy = w ? w->renderOrigin[1] : 0;
}

bool scrolling(const LAYOUT_REC* p) { return p->pTYPE == 1 || (p->pTYPE == 2 && (p->pFLAGS & (1u << 9))); }

// Calls te(rect of a text element with a non-tab character) and ge(rect of a
// drawn graphic element) over all layers, with the cursors restored after.
template <class T, class G> void forContent(LAYOUT_REC* p, int mode, T&& te, G&& ge) {
    RenderCursorGuard keep(p);
    for (int L = 0; L < 10; ++L) {
        p->xLayer = int16_t(L);
        const int nt = lay::count(p, p->TEFirst[L], 4);
        for (int i = 0; i < nt; ++i) {
            TE_RECORD* t = LayoutGetTEByIndex(p, i);
            if (!t) break;
            if (!hasNonTab(p, t)) continue;
            // The bounds call takes no element, only the page, so the layer, index and current
            // element must all point at this one first.
            p->TEIndex[L] = int16_t(i);
            LayoutSetCurTE(p, t);
            EngineRect r{};
            LayoutGetTEBounds(p, &r, mode, nullptr);
            te(r);
        }
        const int ng = lay::count(p, p->GEFirst[L], 4);
        for (int i = 0; i < ng; ++i) {
            GE_RECORD* g = LayoutGetGEByIndex(p, i);
            if (!g) break;
            if (!geDrawn(g)) continue;
            p->GEIndex[L] = int16_t(i);
            LayoutSetCurGE(p, g);
            EngineRect r{};
            LayoutGetCurrentGEBounds(p, &r, mode);
            ge(r);
        }
    }
}

}  // namespace

EngineRect* LayoutGetContentBounds(LAYOUT_REC* p, int mode, EngineRect* out) {
    if (!out) return out;
    // The box starts inside out, so the first element replaces all four sides. If nothing is drawn
    // it stays that way, and the check below turns it into {0, 0, 1, 1}.
    EngineRect u{0x7FF8, 0x7FF8, -1, -1};
    if (p) {
        auto add = [&](const EngineRect& r) {
            u.left = std::min(u.left, r.left);
            u.top = std::min(u.top, r.top);
            u.right = std::max(u.right, r.right);
            u.bottom = std::max(u.bottom, r.bottom);
        };
        forContent(p, mode, add, add);
    }
    if (u.right < u.left || u.bottom < u.top) u = EngineRect{0, 0, 1, 1};
    *out = u;
    return out;
}

// Horizontally it counts the screens from the left edge of the content to the right: on a 640 wide
// page, 0 to 1279 gives 1 - 0 + 1 = 2. Vertically it counts from the page top, whatever the
// content's own top: bottom 960 on 480 lines gives 3.
int LayoutCountScreens(LAYOUT_REC* p, int horizontal) {
    if (!p) return 1;
    EngineRect b{};
    LayoutGetContentBounds(p, BOUNDS_EXTENTS, &b);
    // A damaged page may hold a zero size: one screen then.
    if (horizontal) {
        if (p->pXPIXELS == 0) return 1;
        return b.right / p->pXPIXELS - b.left / p->pXPIXELS + 1;
    }
    if (p->pYLINES == 0) return 1;
    return b.bottom / p->pYLINES + 1;
}

// The height is always the view's own band; content only narrows the sides, and only where a crawl
// margin is set.
EngineRect* LayoutGetPageContentRect(LAYOUT_REC* p, int mode, int, EngineRect* out) {
    if (!out) return out;
    if (!p) {
        *out = EngineRect{0, 0, 0, 0};
        return out;
    }
    int ox, oy;
    viewOrigin(p, &ox, &oy);
    const int bandBottom = oy + p->pYLINES;
    int maxRight = 0, minLeft = p->pXPIXELS;
    auto measure = [&](const EngineRect& r) {
        // The right edge counts just the elements that meet the view's band, the left edge those
        // of the whole page.
        if (r.top <= bandBottom && r.bottom >= oy) maxRight = std::max(maxRight, r.right);
        minLeft = std::min(minLeft, r.left);
    };
    forContent(p, mode, measure, measure);
    const EngineSettings& s = CgSettings();
    // A margin of 0 turns the crop off on that side. At width 640 and margin 20, content ending at
    // 500 gives 520, and content ending at 630 is held to 640.
    const int right = s.crawlMarginRight ? std::min<int>(p->pXPIXELS, maxRight + s.crawlMarginRight) : p->pXPIXELS;
    const int left = s.crawlMarginLeft ? std::max(0, minLeft - s.crawlMarginLeft) : 0;
    *out = EngineRect{left, oy, right, oy + p->pYLINES};
    return out;
}

// Answers 1 for a graphic that is in view or still to be reached, and -1 for one that is passed,
// absent or has no primitive. The order of the tests matters, as the first match decides.
int LayoutGEVisibility(LAYOUT_REC* p) {
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge) return -1;
    EngineRect b{};
    LayoutGetCurrentGEBounds(p, &b, BOUNDS_EXTENTS);
    int ox, oy;
    viewOrigin(p, &ox, &oy);
    // Edges are inclusive: with origin 0 and 480 lines, a top of 479 is in view and 480 is below
    // it. Below the view counts as still to come only on a scrolling page.
    if (b.top > oy + p->pYLINES - 1) return scrolling(p) ? 1 : -1;
    if (b.bottom < oy) return -1;
    if (b.left > ox + p->pXPIXELS - 1) return 1;
    if (b.right < ox) return -1;
    if (b.right == b.left || b.bottom == b.top) return 1;
    return GePrimitive(ge) != 0 ? 1 : -1;
}

namespace {

// Tests the layer's elements (all, or only the last of each list).
int reachesView(LAYOUT_REC* p, bool lastOnly) {
    if (!p) return 0;
    RenderCursorGuard keep(p);
    for (int L = 0; L < 10; ++L) {
        p->xLayer = int16_t(L);
        const int nt = lay::count(p, p->TEFirst[L], 4), ng = lay::count(p, p->GEFirst[L], 4);
        // With lastOnly and an empty list, i starts at -1, which is below nt = 0, so the body runs
        // once; the i >= 0 test then yields null and ends the loop.
        for (int i = lastOnly ? nt - 1 : 0; i < nt; ++i) {
            TE_RECORD* t = i >= 0 ? LayoutGetTEByIndex(p, i) : nullptr;
            if (!t) break;
            p->TEIndex[L] = int16_t(i);
            LayoutSetCurTE(p, t);
            const int v = LayoutTEVisibility(p, nullptr);
            if (v == 0 || v == 1) return 1;
        }
        for (int i = lastOnly ? ng - 1 : 0; i < ng; ++i) {
            GE_RECORD* g = i >= 0 ? LayoutGetGEByIndex(p, i) : nullptr;
            if (!g) break;
            p->GEIndex[L] = int16_t(i);
            LayoutSetCurGE(p, g);
            if (LayoutGEVisibility(p) == 1) return 1;
        }
    }
    return 0;
}


}  // namespace

int LayoutHasContentAtOrAfterView(LAYOUT_REC* p) { return reachesView(p, false); }

int LayoutHasContentInView(LAYOUT_REC* p) {
    if (!p) return 0;
    int ox, oy;
    viewOrigin(p, &ox, &oy);
    // On such a page the horizontal test is dropped, and content beside the view counts as long as
    // its lines overlap.
    const bool row = p->pTYPE == 2 && (p->pFLAGS & (1u << 9));
    const int right = ox + p->pXPIXELS - 1, bottom = oy + p->pYLINES - 1;
    bool found = false;
    auto in = [&](const EngineRect& r) {
        if (r.bottom >= oy && r.top <= bottom && (row || (r.right >= ox && r.left <= right))) found = true;
    };
    forContent(p, BOUNDS_EXTENTS, in, in);
    return found ? 1 : 0;
}
int LayoutLastElementsReachView(LAYOUT_REC* p) { return reachesView(p, true); }

// One step for each graphic that has an update rectangle on the frame, then one for each glyph or
// group of the layer's visible text. The layer must be 0 to 9; otherwise the count is 0.
int LayoutCountRevealSteps(LAYOUT_REC* p, int layer) {
    if (!p || layer < 0 || layer > 9) return 0;
    RenderCursorGuard keep(p);
    p->xLayer = int16_t(layer);
    // The page size stands in when there is no frame image to lock.
    int fw = p->pXPIXELS, fh = p->pYLINES;
    WrenLockInfo li{};
    if (WrenImageLock(&li, static_cast<WrenImage*>(LayoutGetFrameImage(p)), nullptr)) {
        fw = li.width;
        fh = li.height;
    }
    WrenImageUnlock(&li);
    const EngineRect frame{0, 0, fw - 1, fh - 1};
    int steps = 0;
    const int ng = lay::count(p, p->GEFirst[layer], 4);
    for (int i = 0; i < ng; ++i) {
        GE_RECORD* g = LayoutGetGEByIndex(p, i);
        if (!g) break;
        p->GEIndex[layer] = int16_t(i);
        LayoutSetCurGE(p, g);
        LayoutLoadDrawStyle(p, g, 0);
        if (LayoutGetCurrentGEUpdateRect(p, &frame, nullptr)) ++steps;
    }
    int ox, oy;
    viewOrigin(p, &ox, &oy);
    // The view's lines cut to the frame. If the view starts below it, say at 500 with fh 480, top
    // 500 exceeds bottom 479 and only the graphic steps are returned.
    const int top = std::max(oy, 0), bottom = std::min(oy + p->pYLINES, fh - 1);
    if (top > bottom) return steps;
    const int lines = p->pYLINES;
    const int nt = lay::count(p, p->TEFirst[layer], 4);
    for (int i = 0; i < nt; ++i) {
        TE_RECORD* t = LayoutGetTEByIndex(p, i);
        if (!t) break;
        // A cheap test ahead of the visibility call, with one page height of slack: for 480 lines
        // at origin 0 in a 480 line frame, bases from -480 to 959 pass.
        if (t->txBase < top - lines || t->txBase > bottom + lines) continue;
        p->TEIndex[layer] = int16_t(i);
        LayoutSetCurTE(p, t);
        if (LayoutTEVisibility(p, nullptr) != 0) continue;
        // With this flag a text element is one step as a whole, so no line layout is needed.
        if (p->pFLAGS & 2) {
            ++steps;
            continue;
        }
        // Every glyph (or group) that is not a space, as the reveal draws them.
        const bool vertical = (p->layerTextDirBits >> layer) & 1;
        GlyphPlacement* g = static_cast<GlyphPlacement*>(CgMemAlloc(sizeof(GlyphPlacement) * GLYPH_PLACEMENT_MAX));
        // Without memory for the layout, the element adds no steps.
        if (!g) continue;
        LayoutRefreshCurrentTEStyle(p);
        LayoutUpdateCharWidths(p);
        const int n = TEBuildLineLayout(p, g, GLYPH_PLACEMENT_MAX, nullptr, vertical ? 1 : 0);
        // The first glyph decides for the whole line. When grouped, glyphs of zero width join the
        // one before them, so widths 10, 0, 0, 8 make two steps.
        const bool grouped = n > 0 && g[0].shaped != 0;
        for (int k = 0; k < n;) {
            int end = k + 1;
            if (grouped)
                while (end < n && g[end].ch.txCWidth == 0) ++end;
            // Only a lone space is free; a space with zero-width glyphs joined to it still counts.
            if (!(end - k == 1 && g[k].ch.txChar == ' ')) ++steps;
            k = end;
        }
        CgMemFree(g);
    }
    return steps;
}

// The rectangle handed back is the graphic's full bounds, not cut to clip. It is zeroed first, so
// it reads as empty whenever the answer is 0. Both clip and out may be null.
int LayoutGetCurrentGEUpdateRect(LAYOUT_REC* p, const EngineRect* clip, EngineRect* out) {
    if (out) *out = EngineRect{0, 0, 0, 0};
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge || !geDrawn(ge)) return 0;
    // A damaged page may hold a negative size: nothing to update, as for 0.
    if (ge->gSize[0] <= 0 || ge->gSize[1] <= 0) return 0;
    EngineRect b{};
    LayoutGetCurrentGEBounds(p, &b, BOUNDS_EXTENTS);
    if (clip && (b.right < clip->left || b.left > clip->right || b.bottom < clip->top || b.top > clip->bottom))
        return 0;
    if (out) *out = b;
    return 1;
}
