// Window placement of the toolkit.
#include <windows.h>

#include "tundra32_window.h"

// Resizes or centres a window while keeping its z-order and activation. Centring works in screen
// coordinates against the reference window or, without a valid one, the work area, and turns to
// parent coordinates last. Both calls return 1 on success and 0 for an invalid window or a failed
// step.
extern "C" int TundraSizeFrame(void* frame, int width, int height) {
    HWND w = static_cast<HWND>(frame);
    if (!w || !IsWindow(w) || width < 0 || height < 0) return 0;
    return SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0;
}

extern "C" int TundraCenterWindow(void* window, void* reference) {
    HWND w = static_cast<HWND>(window);
    if (!w || !IsWindow(w)) return 0;
    RECT area;
    HWND ref = static_cast<HWND>(reference);
    if (ref && IsWindow(ref)) {
        if (!GetWindowRect(ref, &area)) return 0;
    } else if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        return 0;
    }
    RECT r;
    if (!GetWindowRect(w, &r)) return 0;
    int cx = r.right - r.left, cy = r.bottom - r.top;
    // An area from 100 to 900 and a window 300 wide give 100 + (800 - 300) / 2 = 350.
    int x = area.left + ((area.right - area.left) - cx) / 2;
    int y = area.top + ((area.bottom - area.top) - cy) / 2;
    // A child window is placed in its parent's client coordinates.
    if (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) {
        POINT p{x, y};
        ScreenToClient(GetParent(w), &p);
        x = p.x;
        y = p.y;
    }
    return SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0;
}
