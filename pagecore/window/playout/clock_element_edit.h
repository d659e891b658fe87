// The clock element of a page as the event type and the clock settings change
// it: found or made, its text typed, removed, and emptied in the clock's copy.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// The clock element, made when the page has none: a text box on the current
// layer at 25 % across and 85 % down the page, 70 % by 10 % of it in size,
// its clock bit set and the clock's start text typed in. layer and index (may
// be NULL) receive its place. NULL when the page has no room.
GE_RECORD* ClockFindOrCreateElement(LAYOUT_REC* page, int* layer, int* index);
// Types a new text (16-bit characters, zero-terminated) into the clock element
// in place of its own; the current layer and elements are kept. 0 without a
// clock element.
int ClockSetElementText(LAYOUT_REC* page, const uint16_t* text);
// Deletes every clock element with its text; each layer's current index keeps
// naming the same element, and the page goes to object mode when no graphic is
// current. The elements deleted.
int ClockRemoveElements(LAYOUT_REC* page);
// Gives the clock element's text a new empty character list (the clock's copy
// of the page renders without the clock's characters). 1 when one was emptied.
int ClockTakeElement(LAYOUT_REC* page);
