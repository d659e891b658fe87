// Users of a text style slot are marked dirty, so the next measure and render
// take the slot's attributes.
#include "edit/edit_redraw_text_style_users.h"

#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

void EditRedrawTextStyleUsers(LAYOUT_REC* p, int slot) {
    if (!p) return;
    if (slot < 0) {
        TESetDirty(LayoutCurTE(p));
        return;
    }
    const int16_t savedLayer = p->xLayer;
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        p->xLayer = int16_t(L);
        for (TE_RECORD* te = LayoutGetTEByIndex(p, 0); te; te = LayoutNextTE(p, te))
            if (TxCGroup(te) == (slot & 31)) TESetDirty(te);
    }
    p->xLayer = savedLayer;
}
