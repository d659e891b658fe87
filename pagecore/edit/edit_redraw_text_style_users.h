// The text elements that use a text style slot, shown again.
#pragma once
#include "layout_rec.h"

// Marks the text elements of every layer whose style slot is slot for measuring
// and drawing again (slot -1: the current text element). The elements' layer
// and the current elements are left as they were.
void EditRedrawTextStyleUsers(LAYOUT_REC* page, int slot);
