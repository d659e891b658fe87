// The main frame's bar layout: the fixed docking orders of its sides and the bars
// it reads beside its own.
#pragma once
#include <windows.h>

class CControlBar;

// Each list ends at the first 0.
extern const UINT kTopDockOrder[];
extern const UINT kRightDockOrder[];
extern const UINT kBottomDockOrder[];

// The shot-box bar of the store mode, set by the shot box while its bar exists.
extern CControlBar* g_pShotBoxBar;

// The dock bar id of a bar's side: the first alignment of its style in the order
// top, bottom, left, right (0: none).
UINT DockBarIdOfStyle(DWORD style);
