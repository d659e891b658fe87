// The page procedures of the extended text style.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "glyphworks.h"
#include "layout_rec.h"

INT_PTR CALLBACK PageEdgeProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageSheenEdgeProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageDepthProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageSecondEdgeProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageShadowProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageTextureProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageColourSelectProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageColourPickerProc(HWND, UINT, WPARAM, LPARAM);

// The ramp preview: the layer's ramp (kind word) of an element painted by the
// 2D character painter into the preview image, set as the button's bitmap.
void StylePaintRampPreview(HWND button, LAYOUT_REC* page, TE_RECORD* te, uint32_t kindWord);
// The record the preview hands the painter.
RampRecord StyleRampPreviewOf(LAYOUT_REC* page, TE_RECORD* te, uint32_t kindWord, int set);
// The swatch menu: "Paste" (greyed unless enabled) above "Copy Color", 30
// pixels right of the button's top-left corner, owned by the button's page.
void SwatchCopyPasteMenu(HWND button, bool pasteEnabled);

// The procedure of an extended page's template, NULL when none.
DLGPROC StyleExtPageProcedure(const char* templateName);
// Replaces a page's header caption (the button 2051).
void StyleSetHeaderText(HWND page, int stringId);
