// corvane: the image library's operations on wrenmix image objects.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 381 / 382: the width / height of an image or view, 0 for NULL.
int32_t CorvaneImageWidth(const struct WrenImage* image);
int32_t CorvaneImageHeight(const struct WrenImage* image);
// Ordinal 540: fills the whole target view with the source repeated as tiles,
// one tile's top-left corner at (x, y) of the view (either may be negative or
// beyond the view). The tile is the source's own size (a view tiles its rectangle).
void CorvaneTileFill(struct WrenImage* target, struct WrenImage* source, int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif
