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
// Ordinal 480: reduces the whole source into the whole destination by area
// averages (the same rule as wrenmix 130); 1 on success.
int32_t CorvaneReduce(struct WrenImage* destination, const struct WrenImage* source);

// Gradient painters: a ramp over a box, painted one row at a time into the
// caller's pixels. The painter lives in a block of the caller's of at least
// CorvanePainterSize() bytes, aligned to 8 bytes.
//   colours: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31; a NULL
//     colour takes the other one (both NULL: transparent black); colour2, when
//     given, is a middle stop halfway between start and end.
//   start, end: 1/256 of the box's extent along the direction (radial: of half
//     the diagonal); before start colour0, after end colour1, linear between;
//     start >= end is a hard step at start.
//   angle: degrees counter-clockwise from +x, any integer (0: left to right,
//     90: bottom to top). cycle c > 0 repeats the ramp c + 1 times, mirrored.
//   kind 0 linear, 1 radial from the box centre.
//   dither 0 or -1 none; n >= 1 a 4 x 4 ordered dither of n steps.
// Ordinal 434: the painter's size in bytes.
int32_t CorvanePainterSize(void);
// Ordinal 435: sets up the painter in block; 1 on success, 0 for a NULL block.
// A width or height below 1 takes the image's (at least 1).
int32_t CorvanePainterSetup(void* block, struct WrenImage* image, const uint32_t* colour0, const uint32_t* colour1,
                            const uint32_t* colour2, int32_t start, int32_t end, int32_t angle, int32_t width,
                            int32_t height, int32_t cycle, int32_t kind, int32_t dither);
// Ordinal 436: writes exactly width pixels of box row `row` from box column
// `column` on into out; rows and columns outside the box repeat the nearest
// edge. flags is 0.
void CorvanePainterPaintRow(void* painter, uint32_t* out, int32_t column, int32_t row, int32_t width, int32_t flags);
// Ordinal 439: ends the painter (the block stays the caller's).
void CorvanePainterEnd(void* painter);
// Ordinal 430: paints a two-colour pattern over the whole image. tens: the
// motif (0 nothing, 1 horizontal lines, 2 vertical lines, 3 rising and 4
// falling diagonals, 5 cross-hatch, 6 checks, 7 dots, 8 and 9 nothing); units:
// the cell, (units + 1) x 2 pixels high and that divided by aspect wide. "On"
// pixels take colour1, "off" pixels colour2, each blended over the image by
// its alpha.
void CorvanePaintPattern(struct WrenImage* image, int32_t tens, int32_t units, uint32_t colour1, uint32_t colour2,
                         double aspect);

// Ordinals 460 / 461: a two-stop gradient over the whole image, linear along
// (x0, y0)-(x1, y1) or radial from (x0, y0) with the distance to (x1, y1) as
// radius (pixel centres measured). stops: the two positions (fractions of the
// way), colours: the two pixel values (straight alpha, interpolated with the
// colour), count: 2; mid: where, in percent of the way between the stops, the
// colour is halfway (50.0 even; 80.0 holds the first stop longer). Points that
// coincide give the first stop everywhere. 1 on success.
int32_t CorvaneLinearGradient(struct WrenImage* image, double x0, double y0, double x1, double y1, const double* stops,
                              const uint32_t* colours, int32_t count, double mid);
int32_t CorvaneRadialGradient(struct WrenImage* image, double x0, double y0, double x1, double y1, const double* stops,
                              const uint32_t* colours, int32_t count, double mid);

#ifdef __cplusplus
}
#endif
