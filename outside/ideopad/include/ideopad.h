// The input method for far-east text entry, over the system's input method
// manager: the composition and result strings of a window, the place of the
// candidate and composition windows, and the open state.
#pragma once
#include <stdint.h>

enum : int { IDEO_BUFFER_BYTES = 256 };
// Bits of the composition message's lParam.
enum : uint32_t { IDEO_COMPOSITION_STRING = 0x0008, IDEO_RESULT_STRING = 0x0800 };

#ifdef __cplusplus
extern "C" {
#endif
// Ordinal 1: the result string when lParam has 0x800, else the composition
// string when it has 8, as multibyte text of at most 255 bytes (a double-byte
// character is never cut in two), zero-terminated in buffer (256 bytes).
// Returns its length; 0 (an empty buffer) when the window has no input context.
int32_t IdeoGetComposition(uintptr_t wParam, intptr_t lParam, void* window, char* buffer);
// Ordinal 2: places the candidate window and the composition window at (x, y),
// window coordinates. 1.
int32_t IdeoPlaceCandidates(uintptr_t wParam, intptr_t lParam, void* window, int32_t x, int32_t y);
// Ordinal 3: opens or closes the input method of window (NULL: the focus
// window); the previous state. Ordinal 4: 1 when it is open.
int32_t IdeoSetOpen(void* window, int32_t open);
int32_t IdeoIsOpen(void* window);
// Test seams. 900 keeps text as the window's string and sends the window the
// composition message (wParam 0, lParam bits); 1, 3 and 4 then answer from it.
// 901 forgets every script.
int32_t IdeoScriptComposition(void* window, const char* text, uint32_t bits);
void IdeoClearScript();
#ifdef __cplusplus
}
#endif
