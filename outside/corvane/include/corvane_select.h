// corvane: selection masks reshaped in place, and images turned into masks.
// A mask is an 8-bit plane, 0 unselected, 255 fully selected. Every reshaping
// operation looks at the bytes beyond the plane as the nearest edge byte, so a
// mask selecting everything stays whole; an amount below 1 (or a NULL plane)
// leaves the plane as it was and answers 0, otherwise the answer is 1.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Every partly selected byte becomes fully selected (nonzero to 255).
int32_t CorvaneMaskSelectFully(struct CorvanePlane* mask);
// Each byte becomes the smallest (contract) or largest (expand) byte within
// amount columns and rows of it: the selection's outline moves in or out by
// amount pixels.
int32_t CorvaneMaskContract(struct CorvanePlane* mask, int32_t amount);
int32_t CorvaneMaskExpand(struct CorvanePlane* mask, int32_t amount);
// Softens the outline over radius pixels: three box blurs whose radii add up to
// the radius rounded up, so bytes further than that from any other value keep
// theirs. A radius below 0.5 changes nothing.
int32_t CorvaneMaskFeather(struct CorvanePlane* mask, double radius);
// Rounds the outline: each byte becomes 255 where at least half of the mean
// over the box of amount columns and rows around it is selected, else 0.
int32_t CorvaneMaskSmooth(struct CorvanePlane* mask, int32_t amount);
// The selection becomes a band of width pixels along its outline: half of it
// (rounded up) outside, the rest inside.
int32_t CorvaneMaskBorder(struct CorvanePlane* mask, int32_t width);

// 369: converts the image into the mask by mode: 0-3 its blue, green, red or
// alpha channel, 4 its brightness (0.299 red + 0.587 green + 0.114 blue)
// weighted by its alpha. flag 0 scales the image to the mask's size (nearest
// sample) and replaces every byte; flag 1 lays it over the mask from the
// top-left corner at its own size and keeps the bytes beyond it. window (may be
// NULL) is the owner the caller works for; reserved is 0. 1 on success; 0 (the
// mask unchanged) for NULL objects, another mode or an image that cannot be locked.
int32_t CorvaneImageToMask(struct CorvanePlane* mask, struct WrenImage* image, void* window, int32_t mode,
                           int32_t reserved, int32_t flag);

#ifdef __cplusplus
}
#endif
