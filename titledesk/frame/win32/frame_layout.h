// The main frame's bar layout: the fixed docking orders of its sides.
#pragma once
#include <windows.h>

class CControlBar;

// Each list ends at the first 0.
extern const UINT kTopDockOrder[];
extern const UINT kRightDockOrder[];
extern const UINT kBottomDockOrder[];

// The dock bar id of a bar's side: the first alignment of its style in the order
// top, bottom, left, right (0: none).
UINT DockBarIdOfStyle(DWORD style);
