// The library's list of window views (for publishing an image to its windows).
#pragma once
#include <mutex>

#include "wrenmix_view.h"

namespace wrenmix {
std::mutex& ViewListLock();
WrenWindowView*& ViewListHead();
// The backdrop slot a view shows over its image (-1: none).
int ViewOverlaySlot(const WrenWindowView* view);
}  // namespace wrenmix
