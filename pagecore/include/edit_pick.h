// Picking in the page view: which text line or graphic element of the current
// layer lies under a view point, the character position nearest to it, and the
// pick at the last mouse point that makes the hit element current and switches
// between the text, attached-text and object modes.
//
// View points are in the page image's coordinates without the view origin
// (EditorState::pagePoint); the render origin of the page's work block is
// added here. Platform-free.
#pragma once
#include "layout_rec.h"

// The text element of the current layer under (x, y), or -1. The current line
// wins over every other; other lines are tried when the point lies within a
// page height of their baseline, later ones winning. lineOut (optional)
// receives the current index, or the last line whose vertical extent holds
// the point. The current index and element are restored.
int EditHitTestText(LAYOUT_REC* page, int x, int y, int* lineOut);
// The last graphic element of the current layer whose bounds hold (x, y) and
// that has a kind and a style other than 63, or -1. The current element is kept.
int EditHitTestGraphic(LAYOUT_REC* page, int x, int y);
// The caret position in te nearest to c (x on a horizontal layer, y on a
// vertical one): a position before a control character never wins. te's
// txIndex is left at the end of the line.
int EditNearestCharPosition(LAYOUT_REC* page, TE_RECORD* te, int c);
// Picks at the last mouse point: 1 with reset at once; else the mode (1, 2 or
// the unchanged one), 4 for a graphic without text, 8 for nothing.
int EditPickAtPoint(LAYOUT_REC* page, int reset, int objectFlag);
// Clears gPicked of every graphic element of the current layer, the current
// element's rectangle kept in the editor state first.
void EditUnpickAllGraphics(LAYOUT_REC* page);
// 1 when the view's last press was a double click.
int ViewIsDoubleClick();
