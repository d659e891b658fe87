// The editor utilities of the engine window: the key dispatch with its redraw
// bracket, the scroll origin and scroll bar of rolls and crawls, the shared
// scroll-bar tracking, and the page's background image.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// A scroll bar's state as the system bar takes it, with the line step.
enum : int32_t { SCROLL_STRIP_CONTROL = 2 };
struct ScrollStrip {
    void* window;  // the window with the bar, or the scroll bar control
    int32_t bar;   // 0 horizontal, 1 vertical, SCROLL_STRIP_CONTROL the control itself
    int32_t minimum, maximum, page, position, lineStep;
};
// Sets up strip over bar 0 or 1 of window, or over its scroll bar control of
// any other id: range 0..total - 1, page, position kept in 0..total - page.
void ScrollStripInit(ScrollStrip* strip, void* window, int idOrBar, int position, int page, int total, int lineStep);
// Applies the request code of a scroll message's wParam (line, page, thumb,
// end of scroll; the private codes 1014 and 1015 step a line) and sets the
// bar: 1 when the position was handled.
int ScrollStripTrack(ScrollStrip* strip, uintptr_t wParam);
// The view's scroll record.
ScrollStrip& ViewScrollInfo();

// The editing engine's key handlers (NULL: the key does nothing).
struct EditKeyHandlers {
    int (*textKey)(LAYOUT_REC* page, int code);
    int (*objectKey)(LAYOUT_REC* page, int code, int argument);
};
EditKeyHandlers& EditKeyHandlersGet();

void EditDispatchKey(int code, int redraw, int pushUndo);
void EditUpdateBracket(int end, int pushUndo);
void EditSetScrollOrigin(LAYOUT_REC* page, int32_t x, int32_t y);
// Fills the view's scroll record for bar (0 horizontal, 1 vertical) from the
// current page, sets the window's bar and tells the host (notify -6 with the
// position and maximum as two doubles).
void EditUpdateScrollBar(void* window, int bar);
// The work block's background image, made at the page size when missing.
struct WrenImage* LayoutEnsureBackImage(LAYOUT_REC* page);
