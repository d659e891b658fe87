// tundra32: window placement. Handles are void* (HWND on Windows).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 186. Sizes the frame window to width x height (outer size), keeping
// its place and z-order. Non-zero on success.
int TundraSizeFrame(void* frame, int width, int height);

// Ordinal 187. Centres the window over the reference window, or over the work
// area of the screen when reference is none. Non-zero on success.
int TundraCenterWindow(void* window, void* reference);

#ifdef __cplusplus
}
#endif
