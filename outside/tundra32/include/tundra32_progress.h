// tundra32: the toolkit's progress window (a title, a text line, a bar from 0 to
// its range and a Cancel button), modeless over its parent.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 258: opens the window over parent (may be NULL); shown is 1 to show it at
// once, flags 0. NULL when it cannot be made.
void* TundraProgressOpen(void* parent, int32_t shown, int32_t flags);
void TundraProgressSetTitle(void* window, const char* title);  // 250
void TundraProgressSetText(void* window, const char* text);    // 251: the line above the bar
// 252: 1 once the user pressed Cancel, else 0. The waiting messages are handled
// first, at most every 20 ms (a run may ask thousands of times).
int32_t TundraProgressCancelled(void* window);
void TundraProgressSetRange(void* window, int32_t maximum);    // 253: from 0 to maximum
void TundraProgressSetPosition(void* window, int32_t position);  // 255
void TundraProgressClose(void* window);                         // 256: NULL ignored
// 257 (test seam): presses the window's Cancel button (NULL: of every open one).
void TundraProgressPressCancel(void* window);
// For tests: the window's text line and position (text NULL-safe, -1 without a window).
int32_t TundraProgressGetText(void* window, char* text, int32_t size);
int32_t TundraProgressGetPosition(void* window);

#ifdef __cplusplus
}
#endif
