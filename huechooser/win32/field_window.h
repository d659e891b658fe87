// The colour field and slider windows: placeholder controls whose window procedure
// the picker replaces with BitmapWndProc, their state in the window's slot 0.
#pragma once
#include <windows.h>

#include "picker_state.h"

namespace huechooser {

constexpr UINT FIELDM_SETIMAGE = 0x46E;
constexpr UINT PICKM_TRACKMOVE = 0x46F;
constexpr UINT PICKM_TRACKPRESS = 0x470;
constexpr UINT PICKM_TRACKRELEASE = 0x471;   // to the parent
constexpr UINT FIELDM_SETMARKER = 0x471;     // to the window
constexpr UINT FIELDM_SETMARKERCURSOR = 0x475;
constexpr UINT FIELDM_SETALTCURSOR = 0x476;
constexpr UINT FIELDM_BLINK = 0x477;
constexpr UINT FIELDM_SETBLITTER = 0x478;

// The outside library's blit: draws 24-bit bottom-up rows at x, y like the system's
// device-independent blit.
using Blitter = int(__cdecl*)(HDC, int, int, int, int, const void*, int, int, int, int);

struct FieldWindowState {
    HBITMAP bitmap;
    const uint8_t* packed;
    uint8_t* bits8;
    int imageWidth, imageHeight;
    HWND window;
    int offsetX, offsetY;
    int clientWidth, clientHeight;
    HBRUSH background;
    HCURSOR cursorBefore;
    HCURSOR marker;
    int hotX, hotY;
    int cursorWidth, cursorHeight;
    HCURSOR altMarker;
    int altHotX, altHotY;
    int altWidth, altHeight;
    int markerX, markerY;
    int savedX, savedY;
    int lastX, lastY;
    int savedWidth, savedHeight;
    HBITMAP saved;
    uint16_t bits;
    uint16_t kind;
    int depth;
    Blitter blit;
    uint16_t owned;   // which of bitmap, packed image and 8-bit buffer the window frees
};

// State bits.
constexpr uint16_t kDragging = 0x0001, kMargins = 0x0002, kMarkerDrawn = 0x0004, kMarkerShown = 0x0008,
                   kScaled = 0x0040, kFixedX = 0x0100, kFixedY = 0x0200, kBlinkPhase = 0x0400,
                   kBlinkTimer = 0x0800;

// The outside image-processing library, borrowed only when already loaded
// ("rastermill", else "rasterpad"): probed when a picker opens, released when it closes.
void ProbeOutsideLibrary(PickerState& state);
void ReleaseOutsideLibrary(PickerState& state);

}  // namespace huechooser

extern "C" LRESULT CALLBACK BitmapWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
