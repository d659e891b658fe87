// corvane: 8-bit planes, channels and mixing of wrenmix images. Every operation
// on two objects works over the area they have in common (the smaller width and
// the smaller height), from the top-left corner.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// An 8-bit plane, as callers read it: row y starts at rows + y * pitch bytes
// (the pitch may be negative). The same four fields describe a locked mask.
struct CorvanePlane {
    uint8_t* rows;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

// 230: a new plane of width x height bytes cleared to 0, or NULL (a size below 1,
// out of memory). 240: releases it; NULL is ignored.
struct CorvanePlane* CorvanePlaneCreate(int32_t width, int32_t height);
void CorvanePlaneFree(struct CorvanePlane* plane);
// 294: copies channel 0-3 (blue, green, red, alpha) of the image into the plane.
// 325: writes the plane into that channel of the image. 1 on success, 0 for a
// NULL object, a channel outside 0-3 or an image that cannot be locked.
int32_t CorvaneChannelToPlane(struct CorvanePlane* plane, struct WrenImage* image, int32_t channel);
int32_t CorvanePlaneToChannel(struct WrenImage* image, const struct CorvanePlane* plane, int32_t channel);
// 501: each byte of the two pixels mixed as from + (to - from) * fraction, with
// the fraction limited to 0..1 (0 gives `from`, 1 gives `to`).
uint32_t CorvaneMixPixels(uint32_t from, uint32_t to, double fraction);
// 503: every pixel of target becomes the mix from the pixel of `from` towards
// target's own by fraction (1 keeps target, 0 gives `from`). 1 on success.
int32_t CorvaneMixImages(struct WrenImage* target, struct WrenImage* from, double fraction);

#ifdef __cplusplus
}
#endif
