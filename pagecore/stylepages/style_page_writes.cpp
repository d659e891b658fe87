// The writes of the style pages into the picked text elements.
#include "stylepages/style_page_writes.h"

#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "text_model.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"

namespace {
// Upper bound on the walk over the picked elements. Steps that yield no run count too, so the loop
// ends after 100000 turns even if the walk never reports its end.
enum : int { WALK_GUARD = 100000 };
}

uint8_t* StyleRecOfRun(LAYOUT_REC* page, TE_RECORD* run) {
    if (!page || !run || !TxNewStyle(run)) return nullptr;
    return LayoutGetStyleRec(page, run, nullptr);
}

void StyleRefreshSlotButton(int slot) {
    if (slot < 0 || slot > 31) return;
    // The hook takes a bit mask, not an index: slot 3 is passed as 8. The range test above keeps
    // the shift within 32 bits.
    if (auto f = EditModeSwitchHooksGet().refreshStyleButtons) f(int(1u << slot), 1);
}

int StyleCaretSlot(LAYOUT_REC* page) {
    TE_RECORD* caret = page ? EditGetCaretTE(page) : nullptr;
    return caret ? TxCGroup(caret) : -1;
}

int StyleWritePicked(LAYOUT_REC* page, StyleRunWriter write, void* context, int flags) {
    if (!page || !(page->pInputMode & 3) || !write) return -1;
    TE_RECORD* caret = EditGetCaretTE(page);
    if (!caret) return -1;
    const int slot = TxCGroup(caret);
    {
        EditUpdateScope bracket(0);
        if (flags & STYLE_WRITE_REDRAW) EditRedrawTextStyleUsers(page, slot);
        const bool several = LayoutGetPickSelect(page) != 0;
        for (int guard = 0; guard < WALK_GUARD && EditNextPickedTE(page, 0, 0); ++guard) {
            TE_RECORD* run = EditPickedRun(page);
            if (!run) continue;
            write(page, run, context);
            if (several) TxSetLocalMod(run, true);
        }
        // The caret element is looked up again after the writes, while the slot keeps the number
        // read before them.
        if (TE_RECORD* now = EditGetCaretTE(page)) LayoutStoreTextStyle(page, now, 0);
        if (flags & STYLE_WRITE_APPLY_SLOT) EditApplyTextStyleChange(page, slot);
    }
    // This comes after the bracket's closing brace, so the scope's destructor has run before the
    // button is repainted.
    if (flags & STYLE_WRITE_APPLY_SLOT) StyleRefreshSlotButton(slot);
    return slot;
}
