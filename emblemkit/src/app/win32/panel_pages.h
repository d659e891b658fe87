// The View, Select and Transform pages of the tool-options panel: thin dialog
// procedures that turn the operator's clicks and field edits into operations
// of the paint context, which reads the values back from the controls.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "corvane_plane.h"

// View page (template 30102).
enum : int {
    kViewRgb = 31012, kViewAlpha = 31013, kViewLargeCrosshair = 31014, kViewSmallCrosshair = 31015,
    kViewBrushPreview = 31016, kViewGrid = 31017, kViewSafeTitle = 31018, kViewLineColour = 31030,
    kViewLineType = 31031, kViewSpacing = 31033, kViewZoom = 31285,
};
// Select page (template 30101).
enum : int {
    kSelectTool = 31107, kSelectFeather = 31110, kSelectTolerance = 31116, kSelectToleranceLabel = 31806,
    kSelectModeSingle = 31489, kSelectModeAdd = 31486, kSelectModeSubtract = 31485, kSelectModeIntersect = 31771,
    kSelectModeMove = 31487, kSelectHide = 31488, kSelectExpand = 31810, kSelectContract = 31815,
    kSelectBorder = 31835, kSelectGrow = 31820, kSelectSimilar = 31825, kSelectSmooth = 31830,
    kSelectPreview = 31893,
};
// Transform page (template 30106): the mode combo, the tools, the opacity and
// the fields (corners x/y 0-3; the relative 2-D transform).
enum : int {
    kTransformMode = 31412, kTransformMove = 31405, kTransformScale = 31370, kTransformSkew = 31368,
    kTransformRotate = 31369, kTransformFreeForm = 31372, kTransformOpacity = 31416,
    kTransformFlipH = 31185, kTransformFlipV = 31184, kTransformApply = 31415, kTransformReset = 31414,
};
extern const int kTransformCornerFields[8];  // x0, y0, x1, y1, x2, y2, x3, y3
extern const int kTransform2DFields[9];      // move x, y, scale x, y, skew x, y, angle, depth x, y

// The page messages: entered (1147) and left (1148) from the panel, the tool
// shown anew (1124) from the context; 2024 the Transform page's refresh.
enum : UINT { kPageToolShown = 1124, kPageEntered = 1147, kPageLeft = 1148, kPageRefresh = 2024 };

// The mode buttons in the order of the mode codes 0-4.
extern const int kSelectModeButtons[5];

INT_PTR CALLBACK ViewPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SelectPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TransformPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The Select page's preview: cleared to the image library's background colour,
// then with a mask the mask scaled to the preview and written into red, green
// and blue; the preview is drawn again.
void DrawSelectionPreview(HWND page, CorvanePlane* mask);
// Selects the combo entry of the tool code on the Select page (none when no
// entry has it) and shows the tolerance controls for the wands only.
void SelectPageShowTool(HWND page, int32_t tool);
// The zoom entry equal to zoom on the View page (100% when none is).
void ViewPageShowZoom(HWND page, float zoom);
// A mode button pressed (custom-button state bit 0).
bool PageButtonPressed(HWND page, int id);
void PressPageButton(HWND page, int id, bool pressed);
