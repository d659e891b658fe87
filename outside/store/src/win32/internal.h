// What the store's entries and its browse window share inside the DLL.
#pragma once
#include <cstdint>

#include "model.h"

namespace stc {

Model& TheModel();

// The browse window (browse.cpp).
// Commands of the browse window and bar; handled false for any other.
intptr_t BrowseCommand(int command, intptr_t parameter, bool& handled);
// The model changed: the window, bars, details and status follow.
void BrowseChanged();
// CloseStore: forget the windows.
void BrowseReset();
// StoreCalcSize: a client size snapped to the browse grid's outer size.
void BrowseCalcSize(int& width, int& height);

}  // namespace stc
