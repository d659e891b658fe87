// A window's style word changed by bits (the engine dialogs' shared routine).
#pragma once
#include <stdint.h>

// Clears and sets bits of the window's style word at index (GWL_STYLE or
// GWL_EXSTYLE); with positionFlags non-zero the frame is re-applied through
// SetWindowPos with them. 1 when the word changed.
int WindowChangeStyleBits(void* window, int index, uint32_t clear, uint32_t set, uint32_t positionFlags);
