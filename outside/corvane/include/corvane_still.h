// corvane: still image files in the page engine's own page image layout.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 411: writes the whole image (a view: its rectangle) to path as a
// still page image file (type 200, origin 0, 0). The file is written beside
// path under a temporary name and moved over path only once complete, so a
// failed write leaves a file already at path as it was. 1 written, 0 not (a
// NULL argument, an image the lock refuses, rows wider than the coder carries,
// more than 65,535 rows, or a file that could not be written or moved).
int32_t CorvaneWriteStillFile(struct WrenImage* image, const char* path);

#ifdef __cplusplus
}
#endif
