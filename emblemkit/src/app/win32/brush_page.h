// The Brush page of the tool-options panel (template 30103): sixteen brush
// slots, the tip window that shows the current tip and resizes, turns and
// squashes it by dragging, the edge mode and the per-tool options list.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "brush_tip.h"
#include "wrenmix.h"

// Controls of the page.
enum : int {
    kBrushOptionsCombo = 31038, kBrushEdgeCombo = 31039, kBrushWidth = 31040, kBrushOpacity = 31047,
    kBrushFirstSlot = 31052, kBrushLastSlot = 31067, kBrushElliptical = 31069, kBrushRectangular = 31070,
    kBrushPixel = 31071, kBrushReset = 31076, kBrushSize = 31077, kBrushSoftness = 31086, kBrushSpacing = 31091,
    kBrushSpeed = 31096, kBrushAngle = 31101, kBrushAspect = 31267, kBrushTipWindow = 31484, kBrushTexture = 31500,
    kBrushTolerance = 31750, kBrushTile = 31798, kBrushAlign = 31799, kBrushEdgeLabel = 31807,
    kBrushFingerPaint = 31843, kBrushEdgePixels = 31844, kBrushAllLayers = 31845,
};
// Messages of the page: options update, tip redraw, choose an options entry;
// the tip window's requests (lParam a double).
enum : UINT {
    kBrushGetSize = 1124, kBrushSetSize = 1125, kBrushGetAngle = 1126, kBrushSetAngle = 1134,
    kBrushGetAspect = 1135, kBrushSetAspect = 1136, kBrushRedraw = 1137, kBrushOptionsAlphaMemory = 1139,
    kBrushOptionsAlphaAdd = 1140, kBrushOptionsAlphaSubtract = 1141, kBrushOptionsUpdate = 1142,
};

// A positioner control's value: read and set as a whole number or a double
// (its get and set messages with the selector's by-value and double forms);
// 0 for a control that is not there.
enum : UINT { kPositionerGet = 1312, kPositionerSet = 1313 };
enum : WPARAM { kPositionerWhole = 0x1000, kPositionerDouble = 0x900, kPositionerDefault = 3 };
int32_t PositionerWhole(HWND dialog, int id);
double PositionerDouble(HWND dialog, int id);
// which: 0 the current value, kPositionerDefault its default.
void SetPositionerWhole(HWND dialog, int id, int32_t value, WPARAM which = 0);
void SetPositionerDouble(HWND dialog, int id, double value, WPARAM which = 0);

// WM_PAINT of a window that shows the view in its "Associated Vaneview"
// property: the view paints the update rectangle.
void PaintAssociatedView(HWND window);

INT_PTR CALLBACK BrushPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "PNTBrushWindow" for the module; true when it is registered.
bool RegisterBrushWindowClass(HINSTANCE module);
// Registers a window class of the panel's pages (double clicks, the arrow
// cursor) unless the module has it; true when it is registered.
bool RegisterPageWindowClass(HINSTANCE module, const char* name, WNDPROC procedure, HBRUSH background);
// Selects the options entry of the tool (when there is one) and updates the page.
void BrushPageToolUpdate(HWND page, int32_t tool);
// The image the tip window shows, null when none.
WrenImage* BrushPageTipImage(HWND page);
// The spec of a slot button, null when it has none.
BrushSpec* BrushSlotSpec(HWND button);
// The index of the current slot (0..15).
int32_t BrushPageCurrentSlot(HWND page);
