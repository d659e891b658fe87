// corvane: notices that an image's pixels changed.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Told of every change: the image and the changed rectangle (left, top, right,
// bottom; right and bottom exclusive).
typedef void (*CorvaneChangeHook)(struct WrenImage* image, const int32_t* rect, void* context);
// Ordinal 490: reports the whole image as changed to the change hook; the
// pixels are not touched. NULL and images without a hook do nothing.
void CorvaneImageChanged(struct WrenImage* image);
// Ordinal 491: sets the process-wide change hook (NULL removes it).
void CorvaneSetChangeHook(CorvaneChangeHook hook, void* context);

#ifdef __cplusplus
}
#endif
