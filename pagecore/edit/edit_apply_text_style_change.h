// Storing the current text element's attributes into its style slot.
#pragma once
#include "layout_rec.h"

// Stores the current text element's attributes into its style slot (slot -1:
// the element's own) and marks the elements that use the slot for measuring
// again. A nested call is ignored.
void EditApplyTextStyleChange(LAYOUT_REC* page, int slot);
