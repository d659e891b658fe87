// The layer compositor over a background.
#include "corvane_compositor.h"

#include <algorithm>
#include <new>

#include "wrenmix_blend.h"
#include "wrenmix_view.h"

// All five images are borrowed: CorvaneCompositorFree deletes only this struct, so they must
// outlive it. Composing writes to background alone; any other image may be null and is then
// skipped.
struct CorvaneCompositor {
    const WrenImage* above;
    const WrenImage* work;
    const WrenImage* below;
    WrenImage* background;
    const WrenImage* backdrop;
    int32_t opacity;
    int32_t visible;
    int32_t marked[4];  // empty when right <= left
};

namespace {

const uint32_t* rowOf(const WrenImage* im, int32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

// INT32_MAX as the far edge marks everything without knowing the size, because composing clips the
// marks to the background.
void markAll(CorvaneCompositor* c) {
    c->marked[0] = c->marked[1] = 0;
    c->marked[2] = c->marked[3] = INT32_MAX;
}

// The part of the image's rows in [left, right) of row y that lie inside it.
bool span(const WrenImage* im, int32_t y, int32_t left, int32_t right, int32_t* to) {
    // Only the far edges are tested here, so y and left must already be at least 0, as the
    // clipping in CorvaneCompositorCompose ensures.
    if (!im || !im->pixels || y >= im->height) return false;
    *to = std::min(right, im->width);
    return *to > left;
}

}  // namespace

extern "C" {

// Composing copies the backdrop pixel for pixel without scaling, so it is brought to the wanted
// size here once. The caller owns the result.
WrenImage* CorvanePrepareBackdrop(const WrenImage* backdrop, int32_t width, int32_t height) {
    if (!backdrop) return nullptr;
    WrenImage* out = WrenImageCreate(width, height, 1);
    if (out && !WrenImageScale(out, backdrop)) {
        WrenImageFree(out);
        return nullptr;
    }
    return out;
}

CorvaneCompositor* CorvaneCompositorCreate(const WrenImage* above, const WrenImage* work, const WrenImage* below,
                                           WrenImage* background, const WrenImage* backdrop, int32_t opacity,
                                           int32_t visible) {
    auto* c = new (std::nothrow) CorvaneCompositor{above, work, below, background, backdrop, 0, 0, {}};
    if (!c) return nullptr;
    c->opacity = std::clamp(opacity, 0, 255);
    c->visible = visible ? 1 : 0;
    markAll(c);
    return c;
}

void CorvaneCompositorSetLook(CorvaneCompositor* c, int32_t opacity, int32_t visible) {
    if (!c) return;
    c->opacity = std::clamp(opacity, 0, 255);
    c->visible = visible ? 1 : 0;
    markAll(c);
}

void CorvaneCompositorMark(CorvaneCompositor* c, const int32_t* r) {
    if (!c) return;
    if (!r) {
        markAll(c);
        return;
    }
    // An empty rectangle must not reach the union below, where its corners would still stretch the
    // marked area.
    if (r[2] <= r[0] || r[3] <= r[1]) return;
    int32_t* m = c->marked;
    // An empty mark is replaced, not merged: joining {10, 10, 20, 20} to the cleared {0, 0, 0, 0}
    // would give {0, 0, 20, 20}.
    if (m[2] <= m[0] || m[3] <= m[1]) {
        std::copy(r, r + 4, m);
        return;
    }
    // The marks are kept as one bounding box, so two small distant rectangles also recompose
    // everything between them.
    m[0] = std::min(m[0], r[0]);
    m[1] = std::min(m[1], r[1]);
    m[2] = std::max(m[2], r[2]);
    m[3] = std::max(m[3], r[3]);
}

WrenImage* CorvaneCompositorCompose(CorvaneCompositor* c) {
    if (!c || !c->background || !c->background->pixels) return nullptr;
    WrenImage* bg = c->background;
    const int32_t left = std::max(c->marked[0], 0), top = std::max(c->marked[1], 0);
    const int32_t right = std::min(c->marked[2], bg->width), bottom = std::min(c->marked[3], bg->height);
    // Cleared before the empty test, so a mark wholly outside the background is dropped too, not
    // kept for the next call.
    c->marked[0] = c->marked[1] = c->marked[2] = c->marked[3] = 0;
    if (right <= left || bottom <= top) return bg;
    const int32_t workOpacity = c->visible ? c->opacity : 0;
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* out = const_cast<uint32_t*>(rowOf(bg, y));
        int32_t to;
        // Starting from transparent keeps the previous result from being blended in again, and
        // covers places the backdrop does not reach.
        std::fill(out + left, out + right, 0u);
        if (span(c->backdrop, y, left, right, &to)) std::copy(rowOf(c->backdrop, y) + left, rowOf(c->backdrop, y) + to, out + left);
        if (span(c->below, y, left, right, &to)) WrenBlendRow(rowOf(c->below, y) + left, out + left, to - left, 255);
        if (workOpacity && span(c->work, y, left, right, &to))
            WrenBlendRow(rowOf(c->work, y) + left, out + left, to - left, workOpacity);
        if (span(c->above, y, left, right, &to)) WrenBlendRow(rowOf(c->above, y) + left, out + left, to - left, 255);
    }
    // The background's owner hears of the composed rectangle.
    if (bg->changeHook) {
        // The view restricts by inclusive edges, hence the minus 1: columns [0, 10) become 0 to 9.
        WrenImage* view = WrenViewCreate(bg);
        const int32_t inclusive[4] = {left, top, right - 1, bottom - 1};
        if (view && WrenViewRestrictRect(view, inclusive)) WrenViewFlush(view);
        WrenImageFree(view);
    }
    return bg;
}

void CorvaneCompositorFree(CorvaneCompositor* c) { delete c; }

}  // extern "C"
