// corvane: selection masks reshaped in place.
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

#ifdef __cplusplus
}
#endif
