// The filter and clean-up options dialog ("Q_IMGFILTER"): a 32-bit filter mask
// whose 17 filter bits have check boxes; the other bits pass through.
#pragma once
#include <stdint.h>

// The filter bit of a check box (0 for an id that is none of the boxes).
uint32_t ImageFilterBitOfBox(int id);
// The bits the dialog's boxes cover.
uint32_t ImageFilterBoxBits();

// Dialog procedure: lParam of WM_INITDIALOG is the mask; OK ends with it,
// the boxes' bits as checked; Cancel (Escape) with the mask given.
extern "C" intptr_t DlgImageFilterProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Runs the dialog modally over parent; the new mask (or the one given).
uint32_t ImageFilterDialogRun(void* parent, uint32_t mask);
