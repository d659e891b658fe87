// Thread-modal toolkit dialogs: every top-level window of the thread is disabled
// around the dialog. The property counts the nesting: odd values for windows that
// were enabled before the outermost dialog, even ones for those already disabled.
#include <windows.h>

#include <cstdint>

#include "bridge_families.h"

namespace {

uintptr_t depthOf(HWND w) { return reinterpret_cast<uintptr_t>(GetPropA(w, BRIDGE_PROP_TASK_MODAL)); }

BOOL CALLBACK disableOne(HWND w, LPARAM) {
    uintptr_t v = depthOf(w);
    if (v) {
        v += 2;
    } else {
        v = IsWindowEnabled(w) ? 1 : 2;
        EnableWindow(w, FALSE);
    }
    SetPropA(w, BRIDGE_PROP_TASK_MODAL, reinterpret_cast<HANDLE>(v));
    return TRUE;
}

BOOL CALLBACK restoreOne(HWND w, LPARAM) {
    uintptr_t v = depthOf(w);
    if (!v) return TRUE;
    if (v <= 2) {
        RemovePropA(w, BRIDGE_PROP_TASK_MODAL);
        if (v == 1) EnableWindow(w, TRUE);
    } else {
        SetPropA(w, BRIDGE_PROP_TASK_MODAL, reinterpret_cast<HANDLE>(v - 2));
    }
    return TRUE;
}

}  // namespace

extern "C" void BridgeThreadModalBegin(void) { EnumThreadWindows(GetCurrentThreadId(), disableOne, 0); }

extern "C" void BridgeThreadModalEnd(void) { EnumThreadWindows(GetCurrentThreadId(), restoreOne, 0); }
