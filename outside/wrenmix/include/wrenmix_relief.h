// wrenmix: grey and relief operations on 32-bit images. Each works on the area
// the two images have in common; destination and source may be the same image.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// 302: the destination's colour bytes become the source's luminance
// (0.299 R + 0.587 G + 0.114 B, rounded); the destination keeps its own alpha.
void WrenLuminanceCopy(struct WrenImage* destination, const struct WrenImage* source);
// 303: the destination takes the source's pixels as they are (colours and alpha).
void WrenColourCopy(struct WrenImage* destination, const struct WrenImage* source);
// 304: the destination takes the source's pixels made grey by luminance (alpha the source's).
void WrenGreyCopy(struct WrenImage* destination, const struct WrenImage* source);
// 314: relief. The grey (byte 0) left in the target is a height field; its
// 3 x 3 gradient (edge pixels repeated), scaled by depth, tilts a surface normal
// lit from the direction azimuth (degrees in the image plane, 0 from the right,
// counter-clockwise, 180 from the left) at elevation (degrees above the plane,
// kept within 1..90). The shade is 1 on a flat surface and 0 facing away; the
// target's colours become the source's times the shade, limited to 255, and its
// alpha the source's. Depth 0 leaves the surface flat; negative depth inverts it.
void WrenRelief(struct WrenImage* target, const struct WrenImage* source, int32_t elevation, int32_t azimuth,
                int32_t depth);

#ifdef __cplusplus
}
#endif
