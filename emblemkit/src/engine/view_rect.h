// Rectangles of the engine (right and bottom exclusive) on views of the image
// library, whose rectangle setter takes right and bottom inclusive.
#pragma once
#include <stdint.h>

#include <string.h>

#include <algorithm>

#include "wrenmix.h"

namespace emblemkit {

// Sets the view's rectangle to rect clipped to the view's image; false (the
// view unchanged) when nothing of it is inside. The one place where the
// exclusive form becomes the library's inclusive one.
inline bool MarkViewRect(WrenImage* view, const int32_t* rect) {
    if (!view || !rect) return false;
    const WrenImage* base = view->kind == 2 && view->parent ? view->parent : view;
    const int32_t l = std::max(rect[0], 0), t = std::max(rect[1], 0);
    const int32_t r = std::min(rect[2], base->width), b = std::min(rect[3], base->height);
    if (l >= r || t >= b) return false;
    const int32_t inclusive[4] = {l, t, r - 1, b - 1};
    return WrenViewRestrictRect(view, inclusive) != 0;
}

inline bool MarkViewRect(WrenImage* view, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int64_t r = int64_t(x) + width, b = int64_t(y) + height;
    const int32_t rect[4] = {x, y, int32_t(std::min<int64_t>(r, INT32_MAX)), int32_t(std::min<int64_t>(b, INT32_MAX))};
    return width > 0 && height > 0 && MarkViewRect(view, rect);
}

// The intersection of two rectangles; false when it is empty.
inline bool IntersectRect(int32_t* out, const int32_t* a, const int32_t* b) {
    out[0] = std::max(a[0], b[0]);
    out[1] = std::max(a[1], b[1]);
    out[2] = std::min(a[2], b[2]);
    out[3] = std::min(a[3], b[3]);
    return out[0] < out[2] && out[1] < out[3];
}

}  // namespace emblemkit

namespace emblemkit {

// Copies the common area of two images or views, one block per row (the same
// pixels are left alone).
inline void CopyViewPixels(WrenImage* destination, WrenImage* source) {
    if (!destination || !source) return;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, destination, source)) return;
    if (li.base != li.secondBase || li.stride != li.secondStride) {
        const size_t n = size_t(li.width) * 4;
        for (int32_t y = 0; y < li.height; ++y)
            memmove(li.base + ptrdiff_t(y) * li.stride, li.secondBase + ptrdiff_t(y) * li.secondStride, n);
    }
    WrenImageUnlock(&li);
}

}  // namespace emblemkit
