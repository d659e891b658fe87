// Redraws of the users of a text style slot, before and after a change.
#include "edit/edit_redraw_text_style_users.h"

#include <utility>

#include "edit/selection_redraw.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

// Redraws the text that depends on a style slot. The walk handles the current line or, with a pick
// selection, makes each line from selStart to selEnd current in turn and then puts TEIndex and
// curTE back. A slot that is out of range or has its free bit set leads to a plain redraw of the
// line, without a store.
int EditTextSlotInUse(const LAYOUT_REC* p, int slot) {
    return p && slot >= 0 && slot < 32 && !(p->_freeStylesTE & (1u << slot)) ? 1 : 0;
}

void EditTextStyleUsersWalk(LAYOUT_REC* p, int slot, int apply) {
    TE_RECORD* cur = p ? LayoutCurTE(p) : nullptr;
    if (!cur || EditIsTEOffscreen(p, cur)) return;
    const bool inUse = EditTextSlotInUse(p, slot) != 0;
    auto one = [&] {
        if (!inUse) {
            EditRedrawTextSelection(p, REDRAW_AREA);
            return;
        }
        // The caret's attributes go into the slot before the redraw, so that the slot's users are
        // drawn with the new style.
        if (apply)
            if (TE_RECORD* te = LayoutCurTE(p)) LayoutStoreTextStyle(p, LayoutGetCaretAttrRun(p, te), 0);
        EditRedrawTextUsingStyle(p, slot, apply ? 1 : 0);
    };
    if (!LayoutGetPickSelect(p) || p->xLayer < 0 || p->xLayer >= LAYOUT_LAYERS) {
        one();
        return;
    }
    // Each picked element in turn is the current one.
    const EditorState& s = CgEditorState();
    const int L = p->xLayer;
    const int16_t savedIndex = p->TEIndex[L];
    const uint32_t savedTE = p->curTE;
    int first = s.selStart.elementIndex, last = s.selEnd.elementIndex;
    if (first > last) std::swap(first, last);
    for (int i = first < 0 ? 0 : first; i <= last; ++i) {
        TE_RECORD* te = LayoutGetTEByIndex(p, i);
        if (!te) break;
        p->TEIndex[L] = int16_t(i);
        LayoutSetCurTE(p, te);
        one();
    }
    p->TEIndex[L] = savedIndex;
    p->curTE = savedTE;
}

void EditRedrawTextStyleUsers(LAYOUT_REC* p, int slot) { EditTextStyleUsersWalk(p, slot, 0); }
