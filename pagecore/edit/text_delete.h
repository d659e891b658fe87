// Typing and deleting at the caret: one typed character, the character before
// the caret (joining lines at a line start) and the picked characters.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// Enters c at the caret with incremental display and the work block's pending
// character set; nothing for c 0 or a rotated element. 1 when entered.
int EditTypeChar(LAYOUT_REC* page, uint16_t c);
// Deletes the character before the caret, or with kern 1 tightens its kerning
// by 1. At the start of a line (word wrap on, or box text) the line is joined
// to the one before it. With redraw the changed area is rendered.
void EditDeleteChar(LAYOUT_REC* page, int kern, int redraw);
// Deletes the picked characters; lines between the selection's first and last
// go, and the last joins the first (word wrap on, or box text).
void EditDeleteSelection(LAYOUT_REC* page);
// "Locked Lines": lines below a removed or inserted one move with it.
int EditLockedLines();
