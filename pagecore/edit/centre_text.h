// Centring the text of a page (the engine's commands 361 and 2757, run inside
// an update bracket with an undo snapshot).
#pragma once
#include "layout_rec.h"

// The visible text elements of the current page's current layer, as a group,
// moved to the middle of the screen page (rows; columns on a vertical-text
// layer); the elements between the first and the last visible one move with
// them. Nothing moves when none is visible. The page is rendered again.
void EditCenterTextVertically();
// Every free text element of every layer (up to the first box or path text of
// a layer's list) loses its leading tabs and has the tab field of its caret
// centred across the page width. Nothing on a crawl page.
void EditCenterTextHorizontally(LAYOUT_REC* page);
