// The style buttons of the engine panel (1001 to 1032) painted again: each is
// invalidated and draws its slot at its next paint.
#include <windows.h>

#include "window/engine_state.h"

void StyleButtonsRepaintAll(void* panel) {
    HWND p = static_cast<HWND>(panel);
    if (!p) return;
    for (int id = 1001; id <= 1032; ++id)
        if (HWND b = GetDlgItem(p, id)) InvalidateRect(b, nullptr, FALSE);
}
