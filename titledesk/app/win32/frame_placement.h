// The child frames' placements in the settings file (section "Preferences"): per
// view key K the values K + "x", K + "y", K + "dx", K + "dy" and K + "maximized".
#pragma once
#include <windows.h>

// With a placement: written unless its width or height is 0 (negative x or y as 0).
// Without one: the maximised state (the child frames' show state) when it is not 0,
// and the first such call also that of "LayoutView". With no frame window and an
// empty placement the stored placement is reset to 0 (a resolution change makes it
// meaningless).
void SaveFramePlacement(const char* viewKey, HWND frame, const RECT* placement);
// The four values (0 when absent), as left, top, right, bottom.
RECT LoadFramePlacement(const char* viewKey);
