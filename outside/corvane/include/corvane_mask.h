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
// 303: lays colour (0x00BBGGRR: red in bits 0-7) over the image through the
// plane: each pixel's red, green and blue move towards the colour's by m / 255
// (rounded), its alpha stays.
// Over the common area from the top-left corner. 1 when applied, 0 for NULL.
int32_t CorvaneMaskIntoImage(struct WrenImage* image, const struct CorvanePlane* plane, uint32_t colour);
// 369: makes the image into the mask plane (window: the owner of any message;
// the fifth argument is reserved). Mode CORVANE_MASK_FROM_LUMINANCE: each byte
// becomes the pixel's grey level (0.299 R + 0.587 G + 0.114 B, rounded) weighted
// by its alpha. With CORVANE_MASK_SCALED in flags the image is scaled over the
// whole plane (nearest sample); without, the common area from the top-left corner
// is written and the rest of the plane stays. 1 when made; 0 (the plane
// unchanged) for NULL, an empty image or another mode.
enum { CORVANE_MASK_FROM_LUMINANCE = 4, CORVANE_MASK_SCALED = 1 };
int32_t CorvaneImageToMask(struct CorvanePlane* plane, const struct WrenImage* image, void* window, int32_t mode,
                           int32_t reserved, int32_t flags);
// 368: convolves the plane with a kernel image of weights (an 8-bit plane, its
// centre at (width / 2, height / 2)): each byte becomes the weighted sum of the
// bytes under the kernel over the kernel's total weight, rounded; bytes beyond
// the plane count as 0. A kernel one row high or one column wide works along
// that axis only, so a separable blur is two calls. 1 when done; 0 (the plane
// unchanged) for NULL, an empty kernel or one whose weights sum to 0.
int32_t CorvanePlaneConvolve(struct CorvanePlane* plane, const struct CorvanePlane* kernel);

#ifdef __cplusplus
}
#endif
