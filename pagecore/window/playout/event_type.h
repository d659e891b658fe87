// The event type of a page (0 Still, 1 Roll, 2 Crawl, 3 Reveal, 4 Animation,
// 5 Clock) and the editor state that goes with it.
#pragma once
#include <string>

#include "layout_rec.h"

// Sets pTYPE (-1 keeps it; a type not offered becomes Still), the view's
// scroll bars for it and the panel's event-type list; with refresh the page is
// rendered again. Nothing in the panel-only mode or before start-up.
void EventSetType(LAYOUT_REC* page, int type, int refresh);
// EventSetType with a work block for the call when the page has none, then one
// more change of the page counted in hookWord.
void EventSetTypeAndMark(LAYOUT_REC* page, int type);
// The place of a type in the event-type list.
int EventTypeToComboIndex(int type);
// The clock warning for the settings' clock-warning word: the motion-driver
// text for bit 1, the one-clock text when (word AND 0xC0) > 0x40.
std::string ClockWarningText(int16_t word, const char* motion, const char* oneClock);
