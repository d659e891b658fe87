// Dispatches what is queued for this thread; a WM_QUIT found is dropped.
#pragma once
#include <windows.h>

inline void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
