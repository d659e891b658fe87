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
// 326, 327, 328: writes the plane into the red, green or blue channel of the image
// (the same as 325 with channel 2, 1 or 0).
int32_t CorvanePlaneToRed(struct WrenImage* image, const struct CorvanePlane* plane);
int32_t CorvanePlaneToGreen(struct WrenImage* image, const struct CorvanePlane* plane);
int32_t CorvanePlaneToBlue(struct WrenImage* image, const struct CorvanePlane* plane);
// 20: the library's background colour, the pixel an empty picture is cleared to
// (opaque black).
uint32_t CorvaneBackgroundColour(void);
// Planes over one another: every operation on two planes works over their
// common area from the top-left corner. Rectangles are left, top, right,
// bottom with right and bottom exclusive.
// 231: a new cleared plane of the image's size, or NULL.
struct CorvanePlane* CorvanePlaneCreateLike(const struct WrenImage* image);
// 232: a view, a record of its own over the plane's bytes. 240 frees only the
// record; the caller keeps the plane alive while the view is used.
struct CorvanePlane* CorvanePlaneView(const struct CorvanePlane* plane);
// 233: narrows a view to the rectangle, in the view's own coordinates, clipped
// to it. 0 (the view unchanged) for an empty result.
int32_t CorvanePlaneRestrict(struct CorvanePlane* view, int32_t left, int32_t top, int32_t right, int32_t bottom);
// 220: copies source into destination. 1 on success.
int32_t CorvanePlaneCopy(struct CorvanePlane* destination, const struct CorvanePlane* source);
// 285: every byte becomes value (its low 8 bits).
void CorvanePlaneFill(struct CorvanePlane* plane, int32_t value);
// 286: source byte (x, y) goes to destination (x + dx, y + dy), clipped to both;
// destination bytes outside the moved source stay. 1 on success (also when
// nothing overlaps).
int32_t CorvanePlaneCopyOffset(struct CorvanePlane* destination, const struct CorvanePlane* source, int32_t dx,
                               int32_t dy);
// 293: a new plane of the image's size holding its alpha, or NULL.
struct CorvanePlane* CorvanePlaneFromAlpha(struct WrenImage* image);
// 311: scales the source rectangle of source into the destination rectangle of
// destination, each destination byte the source byte under its pixel centre
// (nearest sample). Both rectangles are left, top, right, bottom and must lie
// inside their planes and not be empty; 1 on success, 0 (nothing written) else.
int32_t CorvanePlaneScaleRect(struct CorvanePlane* destination, const int32_t* destinationRect,
                              const struct CorvanePlane* source, const int32_t* sourceRect);
// 350: nonzero when every byte of the plane is the same; value (may be NULL)
// receives it. 0 for NULL.
int32_t CorvanePlaneIsUniform(const struct CorvanePlane* plane, int32_t* value);
// 355: nonzero when both planes have the same size and the same bytes.
int32_t CorvanePlanesEqual(const struct CorvanePlane* a, const struct CorvanePlane* b);
// 210: the bounds of the bytes above threshold; with none the rectangle is
// (0, 0, -1, -1), right below left, and the result 0.
int32_t CorvanePlaneBounds(const struct CorvanePlane* plane, int32_t threshold, int32_t* rect);
// 200: locks the rectangle of the plane (NULL: all of it): the rectangle is
// clipped in place and locked receives its four fields. 0 when nothing of it
// is inside. 201: ends the lock (clears the record).
int32_t CorvanePlaneLock(struct CorvanePlane* plane, int32_t* rect, struct CorvanePlane* locked);
void CorvanePlaneUnlock(struct CorvanePlane* locked);
// Shapes, each filled with value (its low 8 bits) and clipped to the plane; a
// pixel is inside when its centre is. rect: left, top, right, bottom.
// 250: the rectangle. 251: the ellipse touching the rectangle's four sides.
// 252: the polygon of count points (x, y pairs of 32-bit integers), even-odd
// rule; fewer than 3 points fill nothing.
void CorvanePlaneFillRect(struct CorvanePlane* plane, const int32_t* rect, int32_t value);
void CorvanePlaneFillEllipse(struct CorvanePlane* plane, const int32_t* rect, int32_t value);
void CorvanePlaneFillPolygon(struct CorvanePlane* plane, const int32_t* points, int32_t count, int32_t value);
// 360: every byte b becomes 255 - b. 361: destination takes the larger byte of
// the two, 363 the smaller, over the common area. 383: every byte becomes
// (byte * value + 127) / 255.
void CorvanePlaneInvert(struct CorvanePlane* plane);
int32_t CorvanePlaneUnion(struct CorvanePlane* destination, const struct CorvanePlane* source);
int32_t CorvanePlaneIntersect(struct CorvanePlane* destination, const struct CorvanePlane* source);
void CorvanePlaneScale(struct CorvanePlane* plane, int32_t value);
// 501: each byte of the two pixels mixed as from + (to - from) * fraction, with
// the fraction limited to 0..1 (0 gives `from`, 1 gives `to`).
uint32_t CorvaneMixPixels(uint32_t from, uint32_t to, double fraction);
// 503: every pixel of target becomes the mix from the pixel of `from` towards
// target's own by fraction (1 keeps target, 0 gives `from`). 1 on success.
int32_t CorvaneMixImages(struct WrenImage* target, struct WrenImage* from, double fraction);

#ifdef __cplusplus
}
#endif
