// wrenmix: the backdrop images of the page's two slots (0 the video transparent
// pattern, 1 the background picture an editing host gives the page).
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { WREN_BACKDROP_SLOTS = 2 };

// Ordinal 2010: installs a copy of the image's pixels as the slot's backdrop (the
// caller keeps and frees its image); a null image clears the slot. 1 when done, 0 for
// a slot outside 0 to 1 or a copy that cannot be made (the slot keeps its backdrop).
int32_t WrenSetBackdrop(int32_t slot, const struct WrenImage* image);
// The slot's backdrop, owned by the library (null when none); valid until the next
// WrenSetBackdrop of the slot.
const struct WrenImage* WrenBackdrop(int32_t slot);

#ifdef __cplusplus
}
#endif
