// Filtered looks at the thread's message queue that leave the quit message to the
// loop that owns it. The platform hands out WM_QUIT whatever range a look asks for,
// so a loop that takes, say, only paint messages and dispatches them would swallow
// a posted quit, and the program would never end.
#pragma once
#include <windows.h>

// A message of [first, last] taken (or looked at with PM_NOREMOVE) into m; false when
// there is none, or when the quit message came instead (it is posted again when it
// was taken, so the owning loop still sees it).
inline bool PeekMessageNoQuit(MSG* m, HWND window, UINT first, UINT last, UINT flags = PM_REMOVE) {
    if (!::PeekMessageA(m, window, first, last, flags)) return false;
    if (m->message != WM_QUIT) return true;
    if (flags & PM_REMOVE) ::PostQuitMessage(int(m->wParam));
    return false;
}

// The paint messages waiting now, dispatched (at most limit: a window that paints
// without validating would hand one out at every look).
inline void DispatchPendingPaints(int limit = 256) {
    MSG m;
    for (int n = 0; n < limit && PeekMessageNoQuit(&m, nullptr, WM_PAINT, WM_PAINT); ++n) ::DispatchMessageA(&m);
}
