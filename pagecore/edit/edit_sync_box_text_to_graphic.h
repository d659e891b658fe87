// Box text following its box.
#pragma once
#include "layout_rec.h"

// Gives the current text element the text size of the current graphic element
// (height at byte 2, width at byte 4, kerning at byte 6 of the box), measures
// it and fits it to the box; with redraw, a changed size is stored in the
// element's style slot.
void EditSyncBoxTextToGraphic(LAYOUT_REC* page, int redraw);
