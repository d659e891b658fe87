// The graphic elements that use a draw style slot, shown again around a change.
#pragma once
#include "layout_rec.h"

// Before a change of draw slot d (1-32): renders the area of every graphic
// element of every layer whose gCode is d; for a free-form slot (its bit d - 1
// in _freeStylesGE) only the current graphic's.
void EditRedrawDrawStyleUsers(LAYOUT_REC* page, int d);
// After a change: stores the current graphic element into its slot (without
// force) when it uses d, loads the slot into every user and renders each
// user's area; a free-form slot only renders the current graphic. A nested
// call does nothing.
void EditApplyDrawStyleChange(LAYOUT_REC* page, int d);
