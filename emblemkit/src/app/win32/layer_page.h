// The Layer list page of the tool-options panel (template 30117): the
// document's layers five at a time, top layer first, refreshed from the layer
// manager's change notices on a 100 ms timer while the page is shown, and the
// thumbnails dragged to reorder, duplicate, delete or hand a layer's picture to
// another window.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "layer_manager.h"

enum : int {
    kLayerFirstName = 31660, kLayerFirstSelect = 31670, kLayerFirstVisible = 31675, kLayerFirstThumbnail = 31680,
    kLayerFirstOpacity = 31690,  // 31690 + 5 x row
    kLayerFirstFrame = 31770, kLayerFirstSecondFrame = 31775, kLayerScroll = 31800,
    kLayerMergeVisible = 31715, kLayerMergeAll = 31716, kLayerMergeUp = 31717, kLayerMergeDown = 31718,
    kLayerNew = 31719, kLayerDuplicate = 31720, kLayerDelete = 31721,
};
// Timers: the queue's, and the drag's scrolling to the right (+1) and left (-1).
enum : UINT_PTR { kLayerQueueTimer = 2000, kLayerScrollRightTimer = 2001, kLayerScrollLeftTimer = 2002 };
// The thumbnails' subclass tells the page of button presses (wParam the id).
enum : UINT { kThumbLeftDown = 2024, kThumbRightDown = 2025, kThumbLeftUp = 2026, kThumbRightUp = 2027 };

INT_PTR CALLBACK LayerPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The page's change listener (user: the page).
void LayerPageChanged(void* manager, int32_t layer, uintptr_t thumbnail, void* page);
// The driver's layer manager is going away: the listener is taken off it and the page forgets it.
void LayerPageDetach(HWND page, LayerManager* manager);
// Drags the layer's thumbnail until the button is released (the drag loop of the toolkit).
void DragLayerThumbnail(HWND page, int32_t layer);
// The layer a row shows now, 0 for a hidden row.
int32_t LayerPageRowLayer(HWND page, int32_t row);
// Entries waiting in the page's update queue.
size_t LayerPageQueued(HWND page);
