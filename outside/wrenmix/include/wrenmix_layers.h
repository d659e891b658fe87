// wrenmix: an image laid over another in place.
#pragma once

struct WrenImage;

#ifdef __cplusplus
extern "C" {
#endif

// 158: image laid over background in place (image's alpha over the background's
// pixels, the result in image); the area common to both. NULL does nothing.
void WrenImageOverBackground(struct WrenImage* image, const struct WrenImage* background);

#ifdef __cplusplus
}
#endif
