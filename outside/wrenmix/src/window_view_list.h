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
}  // namespace wrenmix
