// Selection redraws and the users of a text style slot.
#include "edit/selection_redraw.h"

#include <utility>

#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"

namespace {

void redrawSelection(LAYOUT_REC* p, int mode, const EngineRect* teBounds) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return;
    EngineRect r{};
    if (te->txFlags & TX_GOTEXT) {
        LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
        if (mode & 0x40) mode = (mode & ~0x40) | 0x80;
    } else if (teBounds) {
        r = *teBounds;
    } else {
        LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
    }
    EditRenderRegion(p, &r, 0, 0, 0, 0, mode);
}

}  // namespace

void EditRedrawTextSelection(LAYOUT_REC* p, int mode) { redrawSelection(p, mode, nullptr); }

void EditRedrawTextSelectionWithin(LAYOUT_REC* p, int mode, const EngineRect& teBounds) {
    redrawSelection(p, mode, &teBounds);
}

void EditRedrawTextArea(LAYOUT_REC* p, int full) { EditRedrawTextSelection(p, full ? REDRAW_AREA : REDRAW_AREA_MARKS); }

void EditRedrawTEIfStyleUsed(LAYOUT_REC* p, int slot) {
    if (!p || p->xLayer < 0 || p->xLayer >= LAYOUT_LAYERS) return;
    const int L = p->xLayer;
    const int16_t saved = p->TEIndex[L];
    int index = 0;
    for (TE_RECORD* te = LayoutGetTEByIndex(p, 0); te; te = LayoutNextTE(p, te), ++index) {
        p->TEIndex[L] = int16_t(index);
        LayoutSetCurTE(p, te);
        bool used = false;
        int c = 0;
        for (TX_CHAR* ch = TENextTXChar(p, te, nullptr); ch && ch->txChar; ch = TENextTXChar(p, te, ch), ++c) {
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, c, 0);
            if (run && TxCGroup(run) == slot) {
                used = true;
                break;
            }
        }
        if (used) {
            LayoutRefreshCurrentTEStyle(p);
            EditRedrawTextSelection(p, REDRAW_FLUSH);
        } else if (TxCGroup(te) == slot) {
            LayoutRefreshCurrentTEStyle(p);
        }
        if (index >= LAYOUT_CELLS) break;
    }
    p->TEIndex[L] = saved;
    LayoutSetCurTE(p, nullptr);
}

void EditRedrawTextUsingStyle(LAYOUT_REC* p, int slot, int) {
    if (!p) return;
    const int16_t savedLayer = p->xLayer;
    const uint32_t savedTE = p->curTE, savedGE = p->curGE;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        GE_RECORD* box = LayoutGetCurrentGE(p);
        TE_RECORD* cur = LayoutGetCurrentTE(p);
        // Box text stands in the layer's list: the layer's own list goes back first.
        const bool boxText = box && cur && (cur->txFlags & TX_GOTEXT) && GeHasText(box);
        if (boxText) {
            std::swap(p->TEFirst[L], box->TEFirst);
            std::swap(p->TEIndex[L], box->TEIndex);
        }
        EditRedrawTEIfStyleUsed(p, slot);
        const int16_t geIndex = p->GEIndex[L];
        int n = 0;
        for (GE_RECORD* ge = LayoutGetGEByIndex(p, 0); ge && n < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++n) {
            if (!GeHasText(ge)) continue;
            p->GEIndex[L] = int16_t(n);
            LayoutSetCurGE(p, ge);
            std::swap(p->TEFirst[L], ge->TEFirst);
            std::swap(p->TEIndex[L], ge->TEIndex);
            EditRedrawTEIfStyleUsed(p, slot);
            std::swap(p->TEFirst[L], ge->TEFirst);
            std::swap(p->TEIndex[L], ge->TEIndex);
        }
        p->GEIndex[L] = geIndex;
        if (boxText) {
            std::swap(p->TEFirst[L], box->TEFirst);
            std::swap(p->TEIndex[L], box->TEIndex);
        }
    }
    p->xLayer = savedLayer;
    p->curTE = savedTE;
    p->curGE = savedGE;
}

int EditIsTEOffscreen(LAYOUT_REC* p, const TE_RECORD* te) {
    if (!p || !te) return 0;
    int32_t originY = 0;
    EditGetRenderOrigin(p, nullptr, &originY);
    const int base = te->txBase, h2 = 2 * te->txHeight;
    return base + h2 < originY || base - h2 > originY + int(p->pXPIXELS) ? 1 : 0;
}
