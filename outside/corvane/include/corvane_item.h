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

// Ordinal 415: hands a copy of the image to a drop target window as a dropped
// image item named name (cut to the item's 131 characters): the registered
// message "SCRAPBOOK_NOTIFY" with wParam 1 and the item, sent, so only a window
// of the calling thread is handed one. The target's answer, or 0 when nothing
// was sent (no window, another thread's window, no image, no memory).
intptr_t CorvaneDropImage(void* window, const struct WrenImage* image, const char* name);

#ifdef __cplusplus
}
#endif
