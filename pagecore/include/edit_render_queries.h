// Queries of the page editor that the render calls ask.
#pragma once
#include "layout_rec.h"

// 1 when the current text element is attached text of the current graphic
// element and that element is text on a path (primitive 14), else 0.
int EditIsTextOnPath(LAYOUT_REC* page);
// The same for a text box (primitive 13).
int EditIsTextInBox(LAYOUT_REC* page);
