// corvane: quadrilaterals with corners as doubles, and the projective warp of
// an image onto one.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// 550: nonzero when the four corners (x[i], y[i], in order around the shape)
// are finite and form a convex, non-degenerate quadrilateral, clockwise or not.
int32_t CorvaneQuadUsable(const double* x, const double* y);
// 552: draws the whole source image onto the quadrilateral of the destination
// (corner 0 takes the source's top-left, 1 its top-right, 2 its bottom-right, 3
// its bottom-left): each destination pixel whose centre is inside takes the
// nearest source pixel, alpha as it is; clipped to the destination. flags is 0.
// 1 on success; 0 for a null image or an unusable quadrilateral.
int32_t CorvaneQuadWarp(struct WrenImage* destination, const struct WrenImage* source, int32_t flags,
                        const double* x, const double* y);

#ifdef __cplusplus
}
#endif
