// corvane: the layer compositor. It combines, into a background image, a
// prepared backdrop (or transparency), the layers below the active one, the
// active layer's work image at its opacity when visible, and the layers above,
// each blended over with straight alpha. It composes only what was marked
// since the last composition; a new compositor, or one given a new look, has
// everything marked.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CorvaneCompositor;

// 520: a new image of width x height with the backdrop scaled into it, or NULL.
struct WrenImage* CorvanePrepareBackdrop(const struct WrenImage* backdrop, int32_t width, int32_t height);
// 40: a compositor over the images (borrowed; any may be NULL, the background
// is the destination), or NULL when out of memory.
struct CorvaneCompositor* CorvaneCompositorCreate(const struct WrenImage* above, const struct WrenImage* work,
                                                  const struct WrenImage* below, struct WrenImage* background,
                                                  const struct WrenImage* backdrop, int32_t opacity, int32_t visible);
// 41: the work image's opacity (0-255) and visibility; marks everything.
void CorvaneCompositorSetLook(struct CorvaneCompositor* compositor, int32_t opacity, int32_t visible);
// Marks a rectangle (left, top, right, bottom, right and bottom exclusive; NULL: all).
void CorvaneCompositorMark(struct CorvaneCompositor* compositor, const int32_t* rect);
// 43: composes the marked part into the background, reports it to the
// background's change hook and answers the background (NULL without one).
struct WrenImage* CorvaneCompositorCompose(struct CorvaneCompositor* compositor);
// 44: frees the compositor, never the images.
void CorvaneCompositorFree(struct CorvaneCompositor* compositor);

#ifdef __cplusplus
}
#endif
