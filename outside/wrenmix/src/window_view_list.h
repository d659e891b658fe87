// The library's list of window views (for publishing an image to its windows).
#pragma once
#include <mutex>

#include "wrenmix_view.h"

namespace wrenmix {
std::mutex& ViewListLock();
WrenWindowView*& ViewListHead();
}  // namespace wrenmix
