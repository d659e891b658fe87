// A window's style word changed by bits.
#include "window/engine/window_style_bits.h"

#include <windows.h>

// Computes the new word by clearing first and setting second, so a bit in both masks ends up set;
// a null or dead window gives 0.
int WindowChangeStyleBits(void* window, int index, uint32_t clear, uint32_t set, uint32_t positionFlags) {
    HWND w = static_cast<HWND>(window);
    if (!w || !IsWindow(w)) return 0;
    const LONG_PTR old = GetWindowLongPtrA(w, index);
    const LONG_PTR now = (old & ~LONG_PTR(clear)) | LONG_PTR(set);
    if (now == old) return 0;
    SetWindowLongPtrA(w, index, now);
    if (positionFlags) SetWindowPos(w, nullptr, 0, 0, 0, 0, positionFlags);
    return 1;
}
