// Storing the current text element's attributes into its style slot.
#pragma once
#include "layout_rec.h"

// After a change of slot (or -1): as EditRedrawTextStyleUsers, but for a slot
// in use the caret record is first stored into its slot (without force), and
// the users are redrawn after the change. A nested call does nothing.
void EditApplyTextStyleChange(LAYOUT_REC* page, int slot);
