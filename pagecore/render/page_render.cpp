// The region render and the output render: both walk the page layer by layer,
// graphic elements (shadow, bevel, face) before the layer's free text.
#include "page_render.h"

#include <algorithm>

#include "default_page.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "record/layout_internal.h"
#include "row_store.h"
#include "text_model.h"
#include "text_render.h"
#include "wrenmix.h"

namespace {

LayoutWorkBlock* workOf(LAYOUT_REC* p) { return LayoutGetWorkBlock(p); }

// The image is locked just to read its size. Both outputs are 0 on failure.
bool imageSize(WrenImage* image, int* w, int* h) {
    WrenLockInfo li{};
    const bool ok = image && WrenImageLock(&li, image, nullptr);
    *w = ok ? li.width : 0;
    *h = ok ? li.height : 0;
    // Unlock runs even when no lock was taken, which is why li starts zeroed.
    WrenImageUnlock(&li);
    return ok;
}

void queue(LAYOUT_REC* p, int x, int y, int w, int h, int flags) {
    if (auto fn = CgRenderHooks().queueDeferredRedraw) fn(p, nullptr, x, y, w, h, flags);
}

bool inBand(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Clears x, y, w, h (page pixels) of the frame image to the background image,
// or to zero without one.
void clearRegion(LAYOUT_REC* p, int x, int y, int w, int h) {
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(p));
    LayoutWorkBlock* wb = workOf(p);
    WrenImage* background = wb ? wb->backdropImage : nullptr;
    int fw, fh;
    if (!imageSize(frame, &fw, &fh)) return;
    if (w == fw && h == fh) {
        // A failed copy falls through to the plain clear, so the old picture does not stay behind.
        if (background && WrenImageCopy(frame, background)) return;
        WrenImageClear(frame);
        return;
    }
    // Page pixels become image pixels by subtracting the render origin: page row 500 with origin
    // 480 is image row 20.
    const int ox = wb ? wb->renderOrigin[0] : 0, oy = wb ? wb->renderOrigin[1] : 0;
    WrenImage* view = WrenViewCreate(frame);
    if (!view) return;
    // The view limits the clear to the rectangle. The background gets a view of the same rectangle
    // so that the copy lines up, and a failure on that side leads to a clear to zero.
    if (WrenViewRestrict(view, x - ox, y - oy, w, h)) {
        WrenImage* from = background ? WrenViewCreate(background) : nullptr;
        if (from && WrenViewRestrict(from, x - ox, y - oy, w, h) && WrenImageCopy(view, from)) {
        } else {
            WrenImageClear(view);
        }
        WrenImageFree(from);
    }
    WrenImageFree(view);
}

// One graphic element's passes as the region render draws them.
void drawGEPasses(LAYOUT_REC* p, const EngineRect& r, int flags, int tf, EngineRect* dirty) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    // Elements with text skip the separate shadow and bevel passes and go straight to the last
    // call.
    if (!GeHasText(ge)) {
        if (ge->gShdw && tf != 4) LayoutRenderElements(p, &r, GE_PASS_SHADOW, dirty);
        if (ge->gBevl && !(flags & RENDER_SHADOW_ONLY)) LayoutRenderElements(p, &r, GE_PASS_BEVEL, dirty);
    }
    // Without RENDER_NO_SHADOW the pass value is 0x18 >> 3 = 3; with it, that flag's bit is
    // shifted down and added. RENDER_SHADOW_ONLY replaces the whole value with 0x43.
    const int face = (flags & RENDER_SHADOW_ONLY) ? 0x43 : (((flags & RENDER_NO_SHADOW) | 0x18) >> 3);
    LayoutRenderElements(p, &r, face, dirty);
}

// Carries the render's arguments through the guard's single void pointer. r has inclusive edges
// while w and h are counts: x 10 with w 5 gives right 14.
struct RegionJob {
    LAYOUT_REC* page;
    EngineRect r;
    int x, y, w, h, flags;
    EngineRect* dirty;
};

void regionBody(void* arg) {
    RegionJob& j = *static_cast<RegionJob*>(arg);
    LAYOUT_REC* p = j.page;
    const int flags = j.flags;
    // 5.
    if (flags & RENDER_CLEAR) clearRegion(p, j.x, j.y, j.w, j.h);
    const EngineRect r = j.r;
    // Bits 9 and 10 of the flags become the text flags 0, 2, 4 or 6: 0x400 gives 4.
    const int tf = (flags >> 8) & 6;
    LayoutWorkBlock* wb = workOf(p);
    const int oy = wb ? wb->renderOrigin[1] : 0;
    const int lines = p->pYLINES;
    // 7.
    if ((flags & 0x62) == 0x62) {
        TE_RECORD* te = LayoutCurTE(p);
        // The current text is drawn if its base lies within one page height of the visible lines.
        // With origin 480 and 480 lines that is 0 to 1439. No cursor moves here, so no guard is
        // needed.
        if (te && inBand(te->txBase, oy - lines, oy + 2 * lines - 1)) LayoutRenderTE(p, &r, tf, j.dirty);
        return;
    }
    // All the bits of 0xA2 must be set for this shortcut, which draws just the current graphic
    // element.
    if ((flags & 0xA2) == 0xA2) {
        EngineRect u{};
        if (LayoutGetCurrentGEUpdateRect(p, &r, &u)) drawGEPasses(p, r, flags, tf, j.dirty);
        return;
    }
    if (!(flags & RENDER_ELEMENTS)) return;
    // 8-11.
    RenderCursorGuard keep(p);
    // The starting layer comes from the guard, because p->xLayer changes with each turn of the
    // loop.
    const int current = keep.layer();
    for (int L = 0; L < 10; ++L) {
        p->xLayer = int16_t(L);
        // Both indexes are kept because the loops below use these same fields as their cursor.
        const int16_t curGEIndex = p->GEIndex[L], curTEIndex = p->TEIndex[L];
        const int geCount = lay::count(p, p->GEFirst[L], 4);
        for (int i = 0; i < geCount; ++i) {
            GE_RECORD* ge = LayoutGetGEByIndex(p, i);
            if (!ge) break;
            if (L == current && (flags & RENDER_FILTER_GRAPHIC)) {
                const bool isCurrent = i == curGEIndex;
                // Without the invert flag the current element is left out; with it, the current
                // element is the only one drawn on this layer. Other layers are not filtered.
                if ((flags & RENDER_INVERT_CURRENT) ? !isCurrent : isCurrent) continue;
            }
            if (L == current && (flags & RENDER_SKIP_PICKED) && (ge->gImgWord & 0x8000)) continue;
            if ((flags & RENDER_SKIP_CLOCKS) && (ge->gFlags & GE_CLOCK)) continue;
            // Index and current element move together, since the calls that follow work on the
            // current element and take no element of their own.
            p->GEIndex[L] = int16_t(i);
            LayoutSetCurGE(p, ge);
            if (!(p->flags & LF_READONLY) && !GeHasText(ge)) LayoutLoadDrawStyle(p, ge, 0);
            EngineRect u{};
            // Only the yes or no answer matters here; the rectangle in u is not used.
            if (LayoutGetCurrentGEUpdateRect(p, &r, &u)) drawGEPasses(p, r, flags, tf, j.dirty);
        }
        p->GEIndex[L] = curGEIndex;
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        // 10.
        const int top = std::max(oy, r.top), bottom = std::min(oy + lines - 1, r.bottom);
        if (top >= bottom) continue;
        // One bit per layer: a value of 4 makes layer 2 vertical.
        const bool vertical = (p->layerTextDirBits >> L) & 1;
        const int teCount = lay::count(p, p->TEFirst[L], 4);
        for (int i = 0; i < teCount; ++i) {
            TE_RECORD* te = LayoutGetTEByIndex(p, i);
            if (!te) break;
            if (L == current && (flags & RENDER_FILTER_TEXT)) {
                const bool isCurrent = i == curTEIndex;
                if ((flags & RENDER_INVERT_CURRENT) ? !isCurrent : isCurrent) continue;
            }
            // The base line may lie outside the band while the text still reaches into it, so a
            // page height is allowed on both sides. Band 0 to 479 with 480 lines accepts -480 to
            // 959. Vertical layers skip this test.
            if (!vertical && !inBand(te->txBase, top - lines, bottom + lines)) continue;
            p->TEIndex[L] = int16_t(i);
            LayoutSetCurTE(p, te);
            LayoutRenderTE(p, &r, tf, j.dirty);
        }
        p->TEIndex[L] = curTEIndex;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    }
}

}  // namespace

RenderHooks& CgRenderHooks() {
    // One shared set for the whole program. The hooks start as null, so callers test each before
    // use.
    static RenderHooks hooks{};
    return hooks;
}

// ---- cursors ----

RenderCursorGuard::RenderCursorGuard(LAYOUT_REC* p)
    : page_(p), layer_(p->xLayer), curTE_(p->curTE), curGE_(p->curGE), boxText_(false) {
    std::copy(p->GEIndex, p->GEIndex + 10, ge_);
    std::copy(p->TEIndex, p->TEIndex + 10, te_);
    // Whether box text is current must be read before LayoutSwapGEText below switches away from
    // it.
    TE_RECORD* te = LayoutCurTE(p);
    boxText_ = te && (te->txFlags & TX_GOTEXT);
    LayoutSwapGEText(p, 0);
}

RenderCursorGuard::~RenderCursorGuard() {
    LAYOUT_REC* p = page_;
    // Layer and indexes go back first, so that the lookup of the current text below works on the
    // restored cursor.
    p->xLayer = layer_;
    std::copy(ge_, ge_ + 10, p->GEIndex);
    std::copy(te_, te_ + 10, p->TEIndex);
    p->curGE = curGE_;
    // The layer's own text first, then the box's text again when it was current.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    if (boxText_) LayoutSwapGEText(p, 1);
    // Set last, because the calls above change the current text themselves.
    p->curTE = curTE_;
}

// ---- entries ----

void LayoutRenderRegion(LAYOUT_REC* p, const EngineRect* rect, int x, int y, int w, int h, int flags,
                        EngineRect* dirtyOut) {
    // 1.
    if (rect) {
        // A rectangle overrides x, y, w and h. Its edges are inclusive, so 10 to 19 gives a width
        // of 10.
        x = rect->left;
        y = rect->top;
        w = rect->right - rect->left + 1;
        h = rect->bottom - rect->top + 1;
    }
    // Emptied before any early return, so the caller gets a defined rectangle even when nothing is
    // drawn now.
    if (dirtyOut) *dirtyOut = EngineRect{0, 0, 0, 0};
    if (!p) return;
    // 2.
    if (!(flags & RENDER_NO_CLIP) && !ViewClipToVisible(p, &x, &y, &w, &h)) {
        // When clipping finds nothing visible, the request is queued with flags 0 and not with the
        // caller's flags.
        queue(p, x, y, w, h, 0);
        return;
    }
    // 3-4.
    if (!(flags & RENDER_NOW)) {
        // Without RENDER_NOW nothing is drawn here; the clipped area and the full flags go to the
        // queue.
        queue(p, x, y, w, h, flags);
        return;
    }
    // An immediate render first sends an empty area through the same hook, unless
    // RENDER_KEEP_SNAPSHOT is set.
    if (!(flags & RENDER_KEEP_SNAPSHOT)) queue(p, 0, 0, 0, 0, 0);
    if (!LayoutGetFrameImage(p) || !workOf(p)) return;
    // 5-11, guarded.
    RegionJob job{p, EngineRect{x, y, x + w - 1, y + h - 1}, x, y, w, h, flags, dirtyOut};
    RenderHooks& hooks = CgRenderHooks();
    if (hooks.guard) {
        // A non-zero answer from the guard means the drawing was broken off. Control then still
        // goes on to the invalidation below.
        if (hooks.guard(regionBody, &job)) LayoutRenderFaultRecover();
    } else {
        regionBody(&job);
    }
    // 12.
    if (!(flags & RENDER_NO_INVALIDATE))
        if (auto fn = hooks.invalidatePageRect) {
            // This is the area after clipping, so it may be smaller than the rectangle passed in.
            const int32_t r[4] = {job.r.left, job.r.top, job.r.right, job.r.bottom};
            fn(r);
        }
}

namespace {

// Carries the callback through TERenderRevealSteps. Its counter is also raised by the direct
// callbacks, so the final result covers both.
struct RevealStepJob {
    LAYOUT_REC* page;
    RenderElementCallback callback;
    void* arg;
    WrenImage* frame;
    int clearFirst;
    int calls;
};

int revealStep(void* context, const EngineRect* drawn) {
    auto& j = *static_cast<RevealStepJob*>(context);
    // The callback must run before the clear, since it reads what has just been drawn in the
    // frame.
    j.callback(j.page, drawn, j.arg);
    ++j.calls;
    if (j.clearFirst) FrameImageClearRect(j.frame, drawn);
    return 0;
}

}  // namespace

int LayoutRenderToImage(LAYOUT_REC* p, int firstLayer, int lastLayer, RenderElementCallback callback, void* arg,
                        int clearFirst) {
    if (!p) return 0;
    // Outside programs give the range: only layers that exist, and an empty range draws nothing.
    firstLayer = std::clamp(firstLayer, 0, 9);
    lastLayer = std::clamp(lastLayer, 0, 9);
    // Each end was clamped by itself: -3 to 2 becomes 0 to 2, while 5 to 3 stays reversed and
    // stops here.
    if (firstLayer > lastLayer) return 0;
    // 1.
    if (!callback && !arg && p->pTYPE == 3 && LayoutRevealLayerHasText(p))
        CgShowEngineMessage(RENDER_ROTATED_REVEAL_STRING, nullptr, "pagecore.dll", MSG_OWNER_HOST);
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(p));
    LayoutWorkBlock* wb = workOf(p);
    int fw, fh;
    if (!wb || !imageSize(frame, &fw, &fh)) return 0;
    // 2-3.
    if (clearFirst) {
        // The backdrop is preferred; without one, or if its copy fails, the frame is cleared to
        // zero.
        if (!wb->backdropImage || !WrenImageCopy(frame, wb->backdropImage)) WrenImageClear(frame);
    }
    const EngineRect r{0, 0, fw - 1, fh - 1};
    const int oy = wb->renderOrigin[1], lines = p->pYLINES;
    RevealStepJob steps{p, callback, arg, frame, clearFirst, 0};
    // 4-5.
    RenderCursorGuard keep(p);
    LineBufferScope sharedLines;  // the frame's lines share one buffer
    for (int L = firstLayer; L <= lastLayer; ++L) {
        p->xLayer = int16_t(L);
        const int16_t curGEIndex = p->GEIndex[L], curTEIndex = p->TEIndex[L];
        const int geCount = lay::count(p, p->GEFirst[L], 4);
        for (int i = 0; i < geCount; ++i) {
            GE_RECORD* ge = LayoutGetGEByIndex(p, i);
            if (!ge) break;
            p->GEIndex[L] = int16_t(i);
            LayoutSetCurGE(p, ge);
            LayoutLoadDrawStyle(p, ge, 0);
            EngineRect u{};
            if (!LayoutGetCurrentGEUpdateRect(p, &r, &u)) continue;
            if (!GeHasText(ge)) {
                if (ge->gShdw) LayoutRenderElements(p, &r, GE_PASS_SHADOW, nullptr);
                if (ge->gBevl) LayoutRenderElements(p, &r, GE_PASS_BEVEL, nullptr);
            }
            EngineRect drawn{};
            LayoutRenderElements(p, &r, GE_PASS_FACE, &drawn);
            if (callback) {
                callback(p, &drawn, arg);
                ++steps.calls;
                // Wiping the drawn area lets the next callback find its own element without this
                // one.
                if (clearFirst) FrameImageClearRect(frame, &drawn);
            }
        }
        p->GEIndex[L] = curGEIndex;
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        const int top = std::max(oy, r.top), bottom = std::min(oy + lines, r.bottom);
        if (top < bottom) {
            if (callback) {
                // A null rectangle tells the callback that this layer's graphics are done and its
                // text follows, so callbacks must accept null.
                callback(p, nullptr, arg);
                ++steps.calls;
            }
            const int teCount = lay::count(p, p->TEFirst[L], 4);
            for (int i = 0; i < teCount; ++i) {
                TE_RECORD* te = LayoutGetTEByIndex(p, i);
                if (!te) break;
                if (!inBand(te->txBase, top - lines, bottom + lines)) continue;
                p->TEIndex[L] = int16_t(i);
                LayoutSetCurTE(p, te);
                if (!callback) {
                    LayoutRenderTE(p, &r, 0, nullptr);
                    continue;
                }
                // Style and widths are brought up to date before the visibility test, and a hidden
                // text is passed over without a callback.
                LayoutRefreshCurrentTEStyle(p);
                LayoutUpdateCharWidths(p);
                if (LayoutTEVisibility(p, nullptr) != 0) continue;
                int poll = 0;
                if (auto fn = CgRenderHooks().pollAbortKeys) {
                    if (p->pFLAGS & 4) {
                        // Held until a key answers (the hook gives 0 while none is pressed).
                        for (int n = 0; n < 1 << 20 && (poll = fn()) == 0; ++n) {
                        }
                    } else {
                        poll = fn();
                    }
                }
                // The answer 1 ends the texts of this layer only; the cursors are restored below
                // and the next layer still runs.
                if (poll == 1) break;
                // With this bit the text is drawn whole and reported once. Otherwise revealStep
                // reports it piece by piece.
                if (p->pFLAGS & 2) {
                    EngineRect drawn{};
                    LayoutRenderTE(p, &r, 0, &drawn);
                    callback(p, &drawn, arg);
                    ++steps.calls;
                    if (clearFirst) FrameImageClearRect(frame, &drawn);
                } else {
                    TERenderRevealSteps(p, &r, 0, revealStep, &steps);
                }
            }
        }
        p->TEIndex[L] = curTEIndex;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    }
    // The result says whether a callback was made. A render without a callback returns 0 even
    // though it has drawn.
    return steps.calls > 0 ? 1 : 0;
}

void LayoutRedrawCurrentGE(LAYOUT_REC* p, int flags) {
    if (!p) return;
    EngineRect b{}, scratch{};
    LayoutGetCurrentGEBounds(p, &b, BOUNDS_EXTENTS);
    // The zeros are ignored because the rectangle is given, and scratch takes a dirty area nobody
    // needs here.
    LayoutRenderRegion(p, &b, 0, 0, 0, 0, flags, &scratch);
}

void FrameImageClearRect(WrenImage* image, const EngineRect* rect) {
    if (!image || !rect) return;
    WrenImage* view = WrenViewCreate(image);
    if (!view) return;
    const int32_t r[4] = {rect->left, rect->top, rect->right, rect->bottom};
    // If the view cannot be limited to the rectangle nothing is cleared, which keeps the rest of
    // the image intact.
    if (WrenViewRestrictRect(view, r)) WrenImageClear(view);
    WrenImageFree(view);
}

int LayoutRenderFaultFilter(uint32_t code) {
    // Exactly these three codes give 1; any other code gives 0.
    return code == 0xC0000005u || code == 0xC0000094u || code == 0xC000008Eu ? 1 : 0;
}

void LayoutRenderFaultRecover() {
    RenderHooks& h = CgRenderHooks();
    CgShowEngineMessage(RENDER_FAULT_STRING, nullptr, "Velmora - pagecoredll", MSG_OWNER_NONE);
    // The user is told first, then the pending redraws are dropped before the snapshot is popped.
    if (h.clearDeferredRedraws) h.clearDeferredRedraws();
    // Both hooks and a current page are needed; if one is absent the snapshot stays and the host
    // command is still posted.
    if (h.undoPopSnapshot && h.currentLayout)
        if (LAYOUT_REC* page = h.currentLayout()) h.undoPopSnapshot(page);
    if (h.postHostCommand) h.postHostCommand(RENDER_FAULT_COMMAND, 1);
}

// The editor hands its areas to the region render.
namespace {
void editorRender(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int w, int h, int flags, void* dirty) {
    // The editor passes dirty as an untyped pointer, so it must point to an EngineRect or be null.
    LayoutRenderRegion(page, rect, x, y, w, h, flags, static_cast<EngineRect*>(dirty));
}
// The initialiser registers the entry while the program's globals are set up, so no explicit call
// is needed. The comma expression supplies the value true.
const bool g_entryInstalled = (EditSetRenderEntry(editorRender), true);
}  // namespace
