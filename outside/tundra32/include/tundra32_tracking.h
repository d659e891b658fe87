// tundra32: list filling from string resources and the modal pointer-tracking loop.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 171. Fills a list box or combo box with the strings first to last of the
// module that owns the window, then selects the given index. Returns the count added.
int TundraFillListFromStrings(void* window, uint32_t first, uint32_t last, int selection);

struct TundraTrackingRecord;
// Called for each position the pointer moves to, with the window under the pointer.
typedef int (*TundraTrackMove)(void* windowUnderPointer, void* unused, TundraTrackingRecord* record);

// The record of the tracking loop, in the field order the callers rely on. The loop
// reads the cursor, the flags and the move callback and writes the pointer's screen
// position; the other fields belong to the caller (zero when the loop starts).
struct TundraTrackingRecord {
    uint32_t reserved0;
    uint32_t reserved4;
    void* cursor;                 // shown during tracking
    uint32_t reserved12;
    uint32_t flags;
    TundraTrackMove move;
    uint32_t reserved24;
    int32_t x;                    // pointer position in screen coordinates
    int32_t y;
    uint8_t loop[20];             // the loop's own use
    uint32_t lastColour;          // the caller's fields
    uint32_t currentColour;
    void* clientCallback;
    void* clientData;
    void* screenDC;
};

// Ordinal 201. Captures the mouse, shows the record's cursor and calls the move
// callback with the window under the pointer for each position moved to, until a
// left click (result 1) or Escape (result 0).
int TundraTrackPointer(TundraTrackingRecord* record);

// Test support, ordinal 910: the next tracking loops visit the given screen points
// (count pairs of x, y) and then end as by a click (endsWithClick non-zero) or by
// Escape, without capturing the mouse. count < 0 clears the script.
void TundraScriptTracking(const int32_t* points, int count, int endsWithClick);

// The drag loop. The callback is asked with an event kind and the window under
// the pointer: kind 1 for each window the pointer moves over (answer
// TUNDRA_DRAG_REFUSE to show that it takes nothing there, anything else to
// allow it), kind 3 when the button is released over a window it allowed
// (non-zero answer: the drop ends there, 0: cancelled).
enum { TUNDRA_DRAG_MOVE = 1, TUNDRA_DRAG_RELEASE = 3, TUNDRA_DRAG_REFUSE = 0x4000 };
typedef intptr_t (*TundraDragCallback)(int32_t kind, void* window, void* user);

// Captures the mouse for the source window, shows the cursor (the system's "no"
// cursor over refusing windows) and asks the callback about each window under
// the pointer until the left button is released: the window released over, or
// NULL when it refused, the callback cancelled, or Escape or a lost capture
// ended the drag. flags are the caller's options word (kept for the caller;
// the loop reads none of its bits). Other messages, timers among them, are
// dispatched while the drag runs.
void* TundraDragLoop(void* source, void* cursor, uint32_t flags, TundraDragCallback callback, void* user);

// While a drag loop runs: the pointer's screen position it last asked the
// callback about; 0 when no drag runs (x and y then unchanged).
int TundraDragPosition(int32_t* x, int32_t* y);

// Test support: the next drag loops visit the given screen points (count pairs
// of x, y), dispatching the thread's waiting messages after each, then end as by
// a release at the last point (endsWithRelease non-zero) or by Escape, without
// capturing the mouse. count < 0 clears the script.
void TundraScriptDrag(const int32_t* points, int count, int endsWithRelease);

#ifdef __cplusplus
}
#endif
