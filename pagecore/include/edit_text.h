// Text modes of the page editor: the mouse handlers that place the caret,
// select characters and whole lines, drag, resize, rotate and restack the
// current line or reshape the box of attached text, the re-pour of text into
// a box, and the command handler of the text modes (caret moves, line breaks,
// the engine's text clipboard, line moves and nudges, style slots, paging).
//
// Platform-free: windows are reached through the EditorHost and the window
// layer's services through EditTextHooks (an entry left NULL is skipped).
// The mouse handlers work on the current page (EditHost().currentPage()).
#pragma once
#include <stdint.h>

#include "layout_rec.h"

struct EditTextHooks {
    // Restores the newest undo snapshot.
    void (*undoPop)(LAYOUT_REC* page);
    // 1 when the type panel's proportional box is checked.
    int (*proportionalChecked)();
};
EditTextHooks& EditTextHooksGet();

// Text drag operations (EditorState::dragOp).
enum : int {
    TEXT_DRAG_MOVE = 1,
    TEXT_DRAG_RESIZE = 2,
    TEXT_DRAG_NARROW = 3,
    TEXT_DRAG_WIDEN = 4,
    TEXT_DRAG_ROTATE = 5,
    TEXT_DRAG_ROTATE_BACK = 6,
    TEXT_DRAG_LAYER = 7,
    TEXT_DRAG_BOX_TOP = 8,
    TEXT_DRAG_BOX_BOTTOM_LEFT = 15,
    TEXT_DRAG_PATH_POINT = 16,
};
// The ring of starting character sizes a resize works from.
enum : int { TEXT_DRAG_RING = 2048 };
// The drag operation a press with hit code starts, 0 for none.
int EditTextDragOpFor(int hitCode, int attached, int shift, int control);

// ---- mouse ----
void EditTextMouseDown(int shift, int control);
void EditTextDragStart(int shift, int control);
void EditTextMouseSelect(int shift, int control);
void EditTextDragMove(int shift, int control);
void EditTextDragEnd(int redraw);
void EditTextMouseUp();
void EditRubberBandStart(int shift, int control);
void EditTextRubberBandEnd();
// Pours the text of a text box (or of the picked free lines) back into it
// line by line; 1 when a pour was done.
int EditRewrapSelection(LAYOUT_REC* page);
// Empties elements first to last of the current layer; first becomes current.
void EditClearTextRange(LAYOUT_REC* page, int first, int last);

// ---- commands ----
int EditTextKey(LAYOUT_REC* page, int code);
void EditDefaultTextKey(int code);
// The selection (or the current element) into the engine's text clipboard;
// with append after what it holds, the first skip records of each element
// left out. Returns the record count.
int EditCopyText(LAYOUT_REC* page, int append, int skip);
void EditPasteText(LAYOUT_REC* page);
void EditCaretLineUpDown(LAYOUT_REC* page, int delta);
void EditShiftFollowingLines(LAYOUT_REC* page, int delta, int redraw);
void EditApplyLeading();
int EditTextStyleFits(LAYOUT_REC* page, int slot);

// The signed angle of a text element (bits 7-15 of its flags) and its setter.
inline int TxSignedAngle(const TE_RECORD* t) {
    const int a = t->txFlags >> 7;
    return a >= 256 ? a - 512 : a;
}
inline void TxSetSignedAngle(TE_RECORD* t, int angle) {
    t->txFlags = uint16_t((t->txFlags & 0x7F) | ((unsigned(angle) & 0x1FF) << 7));
}
