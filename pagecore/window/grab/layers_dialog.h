// The layers dialog: a thumbnail of each of the page's ten layers on its
// button; a click makes that layer the current one. Three forms, one shown
// at a time: the first five layers, all ten in one column, all ten in two.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

extern "C" {
intptr_t DlgLayersOpen(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgLayersProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
}

// Redraws thumbnails of the dialog's visible form (or of the form given):
// layer -1 all of the form's layers; with cycle one layer every second call,
// in turn. Unchanged pages skip layers whose thumbnails are clean.
void LayersDialogDrawPreview(void* window, int layer, int cycle);

// Command 370: the dialog created the first time (owned by parent), shown
// and focused; command 393 hides it.
void* LayersDialogOpen(void* parent);
void LayersDialogClose();
// The dialog when it is visible, else NULL.
void* LayersDialogVisible();
// The dialog and its forms (index 1-3), NULL when not made.
void* LayersDialogWindow();
void* LayersDialogForm(int index);
// Layers rendered into thumbnails since the dialog was made (tests).
int32_t LayersDialogRenderCount();
// The dialog's thumbnail work image, or NULL (none drawn yet, or freed at shutdown).
void* LayersDialogImage();
// Ends the dialog and frees its image (shutdown, tests).
void LayersDialogDestroy();
