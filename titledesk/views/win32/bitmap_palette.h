// The bitmap button palette: a placeholder control of a dialog turned into a
// horizontally scrolling strip of image buttons, one per bitmap of a run of
// resources, exactly one of them chosen.
#pragma once
#include <windows.h>

// The palette's own messages (numbered like a list box's; it is not one).
enum : UINT {
    PALETTE_CLEAR = 0x184,      // destroys every button
    PALETTE_SETCHECK = 0x185,   // button LOWORD(lParam) gets check state wParam
    PALETTE_SELECT = 0x186,     // button wParam scrolled into view and chosen
    PALETTE_GETCHECK = 0x187,   // whether button wParam is checked
    PALETTE_GETSELECT = 0x188,  // first checked button, -1 for none
    PALETTE_COUNT = 0x18B,      // number of buttons
};
// Notification codes (HIWORD of WM_COMMAND to the dialog).
enum { PALETTE_CLICKED = 1, PALETTE_DBLCLK = 2 };

// Builds the palette (control id placeholder + 1) over the placeholder and fills it.
void BuildBitmapPalette(HWND dialog, int placeholderId, int firstBitmap, int lastBitmap, int selected);
void FillBitmapPalette(HWND palette, int firstBitmap, int lastBitmap, int selected);
LRESULT CALLBACK BitmapPaletteProc(HWND palette, UINT message, WPARAM wParam, LPARAM lParam);

// The hook of the settings dialog's "General" page: on WM_INITDIALOG builds the
// transparent-pattern palette in control 600 and hides the board-only boxes.
INT_PTR CALLBACK SettingsDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
