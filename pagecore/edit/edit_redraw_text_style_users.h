// The text elements that use a text style slot, shown again around a change.
#pragma once
#include "layout_rec.h"

// Before a change of slot (or -1): nothing when the current element lies
// outside the visible rows. For a slot in use every element that uses it is
// redrawn; otherwise the current element (each picked element in turn, with a
// pick selection) is redrawn.
void EditRedrawTextStyleUsers(LAYOUT_REC* page, int slot);
// 1 when slot is 0-31 and its style is in use (its _freeStylesTE bit clear).
int EditTextSlotInUse(const LAYOUT_REC* page, int slot);

// The walk both forms share: apply first stores the caret record into its slot.
void EditTextStyleUsersWalk(LAYOUT_REC* page, int slot, int apply);
