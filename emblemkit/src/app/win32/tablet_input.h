// Pen tablet input for the paint windows: pointer position (sub-pixel, from the
// mouse or a pen), pen pressure and the eraser end. The handler sees every
// message of a paint window first and turns mouse and tablet traffic into the
// window's private messages 0x8001 (pointer moved) and 0x8002 (pointer left).
#pragma once
#include <windows.h>

#include <stdint.h>

enum : UINT {
    kTabletPacketMessage = 0x7FF0,
    kPointerMovedMessage = 0x8001,
    kPointerLeftMessage = 0x8002,
};
enum : UINT_PTR { kTabletTimerId = 43962 };

// Loads the tablet library (when present) and takes the screen size, axes and
// cursor names once. Called by the plug-in at its first attach, never from the
// DLL entry (the loader lock is held there).
void TabletLoad();
// Frees the library, the eraser table and the property key.
void TabletUnload();

LRESULT TabletWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void TabletAttachWindow(HWND window);
void TabletDetachWindow(HWND window);

// The pointer in the window's client coordinates (pixel centres at .0: a pointer
// at client pixel 10 with no tablet reads 9.5).
double TabletGetX(HWND window);
double TabletGetY(HWND window);
double TabletGetPressure(HWND window);
int32_t TabletIsEraser(HWND window);

// The mouse-key flags of the current key states, and how many mouse buttons are down.
WPARAM TabletKeyFlags();
int32_t TabletButtonsDown();
// True when the screen pointer is over this window's client area (not a child's).
bool TabletCursorOverWindow(HWND window);

// The message time is read through here: tests set their own clock (NULL: the
// message time again).
typedef DWORD (*TabletClock)();
void TabletSetClock(TabletClock clock);

// What TabletLoad found, for tests and diagnostics.
struct TabletModuleInfo {
    bool library;
    int32_t scale;
    int32_t pressureMaximum;
    int32_t cursorTypes;
};
TabletModuleInfo TabletInfo();
