// Small services of the engine shared by the editor and the core: joining the
// bytes of double-byte text, the memory-error exit, clearing a value, and the
// frame images of a page.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// Feeds one byte of a multi-byte string. With no lead byte pending, a lead
// byte of the active code page is kept in *lead, *pending becomes 1 and the
// result is 0 (no character yet); any other byte is its own code. With a lead
// byte pending, *pending becomes 0 and the result is lead x 256 + byte.
uint16_t DbcsJoinBytes(uint8_t byte, int* pending, uint8_t* lead);

// Exit code of the process ended by CgFatalMemoryError.
enum : int { CG_FATAL_MEMORY_EXIT = 3 };
// Shows message 2781 "Memory Allocation Error" (when the engine has a host
// window) and, with exitNow, ends the process with CG_FATAL_MEMORY_EXIT.
void CgFatalMemoryError(int exitNow, int ignored = 0);

// Stores 0 through the pointer (NULL ignored).
void CgClearValue(int32_t* value);

// Makes the page's frame image and the work block's second image at the
// display size of the settings (32 bits); images already there are kept (a
// page without a work block gets none). Returns the second image (NULL when
// it could not be made).
struct WrenImage* LayoutAllocFrameImages(LAYOUT_REC* page);
// Releases the images LayoutAllocFrameImages made and clears their slots (a
// frame image lent by the page view stays), then releases the engine's font
// table. NULL and a second call are harmless.
void LayoutFreeFrameImages(LAYOUT_REC* page);
