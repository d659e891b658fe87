// wrenmix: blending images over one another with straight alpha. A source of
// alpha a (scaled by the opacity) over a destination of alpha d: the
// destination's remaining alpha r = d (255 - a) / 255, colours weighted by a
// and r, alpha a + r; over a transparent pixel the source itself.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// 134: the source over the destination at an opacity of 1 to 255, over their
// common area from the top-left corner.
void WrenImageBlendOver(const struct WrenImage* source, struct WrenImage* destination, int32_t opacity);
// 170: the entries over the destination in order, the first at the bottom
// (an entry without an image or with opacity 0 adds nothing).
struct WrenBlendEntry {
    const struct WrenImage* image;
    uint8_t opacity;
};
void WrenImageBlendList(struct WrenImage* destination, const struct WrenBlendEntry* entries, int32_t count);
// One row of count pixels of source over destination at the opacity.
void WrenBlendRow(const uint32_t* source, uint32_t* destination, int32_t count, int32_t opacity);

#ifdef __cplusplus
}
#endif
