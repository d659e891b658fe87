// The free transformation's rendering: warps of the floating image, of a mask
// plane, and the live rendering into a paint engine.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "corvane_plane.h"
#include "corvane_warp.h"
#include "dirty_rectangle_layer.h"
#include "free_transform.h"
#include "paint_fills.h"

namespace {

// A coordinate truncated towards zero, held in a range where it converts safely.
int64_t truncated(double v) { return int64_t(std::trunc(std::clamp(v, -4.0e9, 4.0e9))); }

}  // namespace

// The corners come from the caller, already in the destination's pixel coordinates, and the state
// serves only for the usability check. That lets FreeTransformRender and
// FreeTransformRenderIntoEngine shift the corners by their image's origin first.
int32_t FreeTransformWarp(WrenImage* destination, const FreeTransform* s, const WrenImage* source, const double* xs,
                          const double* ys) {
    if (!destination || !source || !xs || !ys || !FreeTransformIsUsable(s)) return 0;
    return CorvaneQuadWarp(destination, source, 0, xs, ys) ? 1 : 0;
}

// The corners go in unshifted, so the destination's pixel (0, 0) is the origin of the corner
// coordinates. The box sides are subtracted in 64 bits because right - left can exceed 32 bits.
int32_t FreeTransformWarpBoxSized(WrenImage* destination, const FreeTransform* s, const WrenImage* source) {
    if (!s || !source || int64_t(source->width) != int64_t(s->right) - s->left ||
        int64_t(source->height) != int64_t(s->bottom) - s->top)
        return 0;
    double x[4], y[4];
    FreeTransformGetCorners(s, x, y);
    return FreeTransformWarp(destination, s, source, x, y);
}

// The plane travels as channel 3 of a temporary image the size of the box, is warped there, and is
// copied back from channel 3. The destination plane is written only after each earlier step has
// succeeded.
int32_t FreeTransformApplyToPlane(CorvanePlane* destination, const FreeTransform* s, const CorvanePlane* source) {
    if (!destination || !s || !source) return 0;
    const int64_t w = int64_t(s->right) - s->left, h = int64_t(s->bottom) - s->top;
    // Equality with the plane's own size also makes the casts to int32_t below lossless.
    if (source->width != w || source->height != h) return 0;
    WrenImage* box = WrenImageCreate(int32_t(w), int32_t(h), 1);
    WrenImage* out = WrenImageCreate(destination->width, destination->height, 1);
    int32_t ok = 0;
    if (box && out && CorvanePlaneToChannel(box, source, 3) && FreeTransformWarpBoxSized(out, s, box))
        ok = CorvaneChannelToPlane(destination, out, 3);
    WrenImageFree(box);
    WrenImageFree(out);
    return ok ? 1 : 0;
}

// The caller gets a reference to release. Untransformed, that is the source image itself with one
// more reference, so writing to its pixels would change the floating image.
WrenImage* FreeTransformRender(const FreeTransform* s, int32_t transformed) {
    if (!s) return nullptr;
    const int64_t w = int64_t(s->right) - s->left, h = int64_t(s->bottom) - s->top;
    if (!transformed) {
        if (s->source) return WrenImageAddRef(s->source);
        return w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX ? WrenImageCreate(int32_t(w), int32_t(h), 1)
                                                                  : nullptr;
    }
    if (!FreeTransformIsUsable(s)) return nullptr;
    double x[4], y[4];
    FreeTransformGetCorners(s, x, y);
    // Floor plus 1 covers the pixel that holds the largest corner: x from 2.3 to 10.0 gives left
    // 2, right 11 and a width of 9. Coinciding corners still give one pixel.
    const double left = std::floor(*std::min_element(x, x + 4)), top = std::floor(*std::min_element(y, y + 4));
    const double right = std::floor(*std::max_element(x, x + 4)) + 1, bottom = std::floor(*std::max_element(y, y + 4)) + 1;
    if (right - left > INT32_MAX || bottom - top > INT32_MAX) return nullptr;
    WrenImage* image = WrenImageCreate(int32_t(right - left), int32_t(bottom - top), 1);
    if (!image) return nullptr;
    for (int i = 0; i < 4; ++i) {
        x[i] -= left;
        y[i] -= top;
    }
    if (s->source) FreeTransformWarp(image, s, s->source, x, y);
    return image;
}

void FreeTransformRenderIntoEngine(PaintEngine* e, FreeTransform* s, uint32_t red, uint32_t green, uint32_t blue,
                                   uint32_t alpha, uint8_t opacity) {
    if (!e || !s) return;
    PaintEngineCancel(e);
    double x[4], y[4];
    FreeTransformGetCorners(s, x, y);
    // The start values are inverted so that the first corner replaces them. Corners from -20.5 to
    // 30.7 give left -20 and right 31, and the clamp below makes that 0 to 31.
    int64_t left = 65535, top = 65535, right = 0, bottom = 0;
    for (int i = 0; i < 4; ++i) {
        left = std::min(left, truncated(x[i]));
        top = std::min(top, truncated(y[i]));
        right = std::max(right, truncated(x[i]) + 1);
        bottom = std::max(bottom, truncated(y[i]) + 1);
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, e->width);
    bottom = std::min<int64_t>(bottom, e->height);
    // The old rectangle must be marked before lastStamp is freed or overwritten below, or the area
    // the transformation has left would not be marked.
    if (e->displayTracker && e->lastStamp) {
        e->displayTracker->MarkRect(e->lastStamp);
        if (e->documentTracker) e->documentTracker->ClearAll();
    }
    // Stored before the test for an empty rectangle, so FreeTransformRerender can repeat the
    // rendering after the box has moved back into the document.
    s->applied = 1;
    s->appliedRed = red;
    s->appliedGreen = green;
    s->appliedBlue = blue;
    s->appliedAlpha = alpha;
    s->appliedOpacity = opacity;
    WrenImage* image = right > left && bottom > top ? WrenImageCreate(int32_t(right - left), int32_t(bottom - top), 1)
                                                    : nullptr;
    if (!image) {
        // Nothing of it is inside the document: the earlier rendering goes
        // from the display and nothing is composited.
        std::free(e->lastStamp);
        // Null tells the next rendering that there is no earlier rectangle to mark and that it
        // must allocate one.
        e->lastStamp = nullptr;
        PaintEngineUpdateDisplay(e);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        x[i] -= double(left);
        y[i] -= double(top);
    }
    if (s->source) FreeTransformWarp(image, s, s->source, x, y);
    if (!e->lastStamp) e->lastStamp = static_cast<int32_t*>(std::malloc(4 * sizeof(int32_t)));
    if (e->lastStamp) {
        e->lastStamp[0] = int32_t(left);
        e->lastStamp[1] = int32_t(top);
        e->lastStamp[2] = int32_t(right);
        e->lastStamp[3] = int32_t(bottom);
    }
    // The clipped origin taken off the corners is given back here as the position, so the pixels
    // land where the corners lie.
    PaintEngineCompositeImage(e, int32_t(red), int32_t(green), int32_t(blue), int32_t(alpha), image, double(left),
                              double(top), opacity);
    e->uncommitted = 1;
    WrenImageFree(image);
}

// Does nothing until a first rendering has set applied; afterwards it repeats the stored colour
// and opacity with the corners as they are now.
void FreeTransformRerender(PaintEngine* e, FreeTransform* s) {
    if (!e || !s || !s->applied) return;
    FreeTransformRenderIntoEngine(e, s, s->appliedRed, s->appliedGreen, s->appliedBlue, s->appliedAlpha,
                                  s->appliedOpacity);
}
