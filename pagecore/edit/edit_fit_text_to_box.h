// Fitting the text of a text box into the box.
#pragma once
#include "layout_rec.h"

// When the caret's tab field of the current (box) text is wider than the
// current graphic element, shrinks the text by the box's fit mode (bits 3-5 of
// byte 7: 1 size, 2 width, 3 kerning). 1 when anything changed.
int EditFitTextToBox(LAYOUT_REC* page, int flag);
