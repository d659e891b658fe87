// The library's list of window views (for publishing an image to its windows).
#pragma once
#include <mutex>

#include "wrenmix_view.h"

namespace wrenmix {
std::mutex& ViewListLock();
WrenWindowView*& ViewListHead();
// The backdrop slot a view shows over its image (-1: none).
int ViewOverlaySlot(const WrenWindowView* view);
// Sets it; 0 for a slot outside -1 and the backdrop slots.
int SetViewOverlaySlot(const WrenWindowView* view, int32_t slot);
// The view's page and window coordinates under its scroll origin or zoom.
void PageToWindow(const WrenWindowView* view, int32_t* x, int32_t* y);
void WindowToPage(const WrenWindowView* view, int32_t* x, int32_t* y);
// 1 once after the view's shown overlays changed (and clears the mark).
int TakeOverlayChange(const WrenWindowView* view);
// Drops the view's overlays and zoom when it is freed.
void ForgetViewExtras(const WrenWindowView* view);
}  // namespace wrenmix
