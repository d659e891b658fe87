// corvane: an image stored in a scrap-book item.
#pragma once
#include <stdint.h>

#include "hwb32.h"
#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 417: the item's image slot (24) takes a copy of the image's pixels as a
// packed 32-bit DIB (rows bottom-up, alpha kept), the block the item owns from then
// on; a block already there is freed. 1 on success, 0 without item, image or memory.
int32_t CorvaneItemSetImage(ScrapbookItem* item, const struct WrenImage* image);

#ifdef __cplusplus
}
#endif
