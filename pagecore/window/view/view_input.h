// The page view's input: mouse presses, moves and releases routed to the
// editing engine by mode and tool, the right-button popup, the cursor over
// markers and text, the caret blink timer with its deferred redraw tick, the
// keys the view takes, scrolling of rolls and crawls, and far-east input
// through the input method. CgViewWndProc hands these messages here.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// The editing engine's mouse handlers the view calls (an entry left NULL is
// skipped); the editing engine fills them when it loads.
struct ViewEditHandlers {
    void (*objectMouseDown)(int shift, int ctrl);
    void (*objectHandleMouseDown)(int shift, int ctrl);
    void (*objectDragMove)(int shift, int ctrl);
    void (*objectMouseUp)();
    void (*objectRubberBandEnd)();
    void (*rubberBandStart)(int shift, int ctrl);
    void (*textMouseDown)(int shift, int ctrl);
    void (*textMouseSelect)(int shift, int ctrl);
    void (*textMouseUp)();
    void (*textDragStart)(int shift, int ctrl);
    void (*textDragMove)(int shift, int ctrl);
    void (*textDragEnd)(int flag);
    void (*textRubberBandEnd)();
    // Windows of other parts of the engine.
    void (*prepareMenu)(void* menu);             // the popup's items for the current state
    void (*sizePageRedraw)();                    // WM_COMMAND 1215 to the size page's graphic form
    void (*showPendingStyle)(int on);            // the panel's style display of the pending slot
};
ViewEditHandlers& ViewEditHandlersGet();

enum : int { VIEW_TEXT_CURSORS = 8, VIEW_HANDLE_CURSORS = 32, VIEW_CARET_PERIOD = 333 };
enum : int { VIEW_KIND_PATH_FRAME = 23 };

// The view's own input state (one per process).
struct ViewInputState {
    uintptr_t caretTimer;       // 0 when none runs
    int32_t caretPhase;         // 0, 1, 2
    int32_t imeWasOpen;
    int32_t compositionActive;
    int32_t compositionStart[2];  // element index, character index
    int16_t inputCharset;       // character set index + 1 (1 with the input method closed)
    void* textCursors[VIEW_TEXT_CURSORS];
    void* handleCursors[VIEW_HANDLE_CURSORS];
    void* lastCursor;           // the cursor the last cursor choice set (NULL: left to the default)
    // The panel procedure the arrow keys go to (the engine panel's).
    intptr_t (*panelProc)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
};
ViewInputState& ViewInput();
// Loads the text and handle cursor tables (the engine's cursors and the system's).
void ViewLoadCursors();
// The drag zone at the text box's top and bottom, in pixels.
int ViewDragZone();

// Handles a message of the view: 1 with *result set, 0 when not one of these.
int ViewInputMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
