// A style change of the current text element reaches its slot and the slot's users.
#include "edit/edit_apply_text_style_change.h"

#include "edit/edit_redraw_text_style_users.h"

void EditApplyTextStyleChange(LAYOUT_REC* p, int slot) {
    static bool active = false;  // the editor runs on one thread
    if (!p || active) return;
    active = true;
    EditTextStyleUsersWalk(p, slot, 1);
    active = false;
}
