// corvane: a mask plane into an image's alpha.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// 302: mode 3 multiplies each pixel's alpha by the plane's byte (a x m / 255,
// rounded), over the common area from the top-left corner: for an opaque
// picture the plane becomes its alpha, a picture's own transparency is kept.
// Other modes do nothing. 1 when the mask was applied.
int32_t CorvaneMaskIntoAlpha(struct WrenImage* image, const struct CorvanePlane* plane, int32_t mode);

#ifdef __cplusplus
}
#endif
