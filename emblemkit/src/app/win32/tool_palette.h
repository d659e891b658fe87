// The tool palette: a host's dialog of custom push buttons (template 30107).
// These functions turn its buttons into tool codes and back, keep the current
// tool in window properties of the palette, switch tools for a while and back,
// and manage tool groups (several tools sharing one place, a triangle marking
// the button and a pop-up to choose another member). The window procedures
// forward the palette's commands and open the group pop-ups.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "paint_context.h"

// The custom button's state message and its values.
enum : UINT {
    kButtonStateMessage = 1035, kButtonCopyStateMessage = 1055, kButtonSetAttributeMessage = 1038,
    kButtonSendToMessage = 1049,  // the window the button's notifications go to
};
enum : WPARAM { kButtonPress = 21, kButtonPressPlain = 4, kButtonRelease = 22, kButtonPressNotify = 53 };
enum : LPARAM { kButtonHeldQuery = 0x20000 };
// The timer that opens a group's pop-up while its button stays pressed.
enum : UINT_PTR { kPalettePopupTimer = 19760122 };
enum : UINT { kPalettePopupDelay = 400 };

int32_t GetPaletteTool(HWND palette);
int32_t GetCachedPaletteTool(HWND palette);
int32_t GetPaletteToolClass(HWND palette);
void SelectPaletteTool(HWND palette, int32_t tool);
int32_t SetPaletteToolTemporarily(HWND palette, int32_t tool);
int32_t RestorePaletteTool(HWND palette);
void SetDefaultChannelFlags(void* ignored, PaintChannelFlags* flags);
void OpenToolGroupPopup(HWND palette, int32_t button);
void DrawToolGroupMarker(HWND palette, int32_t button);

// The pop-up of a button group: a modal window holding clones of the windows the
// enumerator returns (until null), laid out left to right, or top to bottom with
// flag bit 0, at position (screen; null: the cursor) and kept on the screen. 0
// for nothing cloned, Esc or a button going down on the pop-up itself; the id of
// a clone clicked; -1 for command 2 without a control. extra, when given, is
// asked first about every WM_COMMAND (0: handled) and gets what the pop-up does
// not handle.
typedef HWND (*ButtonEnumerator)(void* user);
intptr_t ShowButtonPopup(HWND owner, ButtonEnumerator next, void* user, WNDPROC extra, const POINT* position,
                         uint32_t flags);

// The dialog procedure a host makes the palette with: WM_COMMAND goes to the
// window given as the creation value.
INT_PTR CALLBACK ForwardingPaletteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Installs ToolPaletteWndProc over the palette's procedure.
void ToolPaletteSubclass(HWND palette);
LRESULT CALLBACK ToolPaletteWndProc(HWND palette, UINT message, WPARAM wParam, LPARAM lParam);
