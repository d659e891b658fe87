// A style change of the current text element reaches its slot and the slot's users.
#include "edit/edit_apply_text_style_change.h"

#include "edit/edit_redraw_text_style_users.h"
#include "layout_ops.h"
#include "layout_runtime.h"

void EditApplyTextStyleChange(LAYOUT_REC* p, int slot) {
    static thread_local bool active = false;
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || active) return;
    active = true;
    LayoutStoreTextStyle(p, te, 1);
    EditRedrawTextStyleUsers(p, slot);
    active = false;
}
