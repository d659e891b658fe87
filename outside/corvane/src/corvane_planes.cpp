// Plane views, copies, fills and tests.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "corvane_plane.h"

namespace {

uint8_t* rowOf(const CorvanePlane* p, int32_t y) { return p->rows + ptrdiff_t(y) * p->pitch; }

bool usable(const CorvanePlane* p) { return p && p->rows && p->width > 0 && p->height > 0; }

}  // namespace

extern "C" {

CorvanePlane* CorvanePlaneCreateLike(const WrenImage* image) {
    return image ? CorvanePlaneCreate(image->width, image->height) : nullptr;
}

CorvanePlane* CorvanePlaneView(const CorvanePlane* plane) {
    if (!plane) return nullptr;
    auto* v = static_cast<CorvanePlane*>(std::calloc(1, sizeof(CorvanePlane)));
    if (v) *v = *plane;
    return v;
}

int32_t CorvanePlaneRestrict(CorvanePlane* view, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!usable(view)) return 0;
    const int32_t l = std::max(left, 0), t = std::max(top, 0);
    const int32_t r = std::min(right, view->width), b = std::min(bottom, view->height);
    if (l >= r || t >= b) return 0;
    view->rows = rowOf(view, t) + l;
    view->width = r - l;
    view->height = b - t;
    return 1;
}

int32_t CorvanePlaneCopy(CorvanePlane* destination, const CorvanePlane* source) {
    return CorvanePlaneCopyOffset(destination, source, 0, 0);
}

void CorvanePlaneFill(CorvanePlane* plane, int32_t value) {
    if (!usable(plane)) return;
    for (int32_t y = 0; y < plane->height; ++y) std::memset(rowOf(plane, y), value & 255, size_t(plane->width));
}

int32_t CorvanePlaneCopyOffset(CorvanePlane* destination, const CorvanePlane* source, int32_t dx, int32_t dy) {
    if (!usable(destination) || !usable(source)) return 0;
    // Destination columns and rows that a moved source byte reaches, in 64 bits
    // so that far offsets cannot wrap.
    const int64_t l = std::max<int64_t>(0, dx), t = std::max<int64_t>(0, dy);
    const int64_t r = std::min<int64_t>(destination->width, int64_t(source->width) + dx);
    const int64_t b = std::min<int64_t>(destination->height, int64_t(source->height) + dy);
    if (l >= r || t >= b) return 1;
    const size_t n = size_t(r - l);
    for (int64_t y = t; y < b; ++y)
        std::memmove(rowOf(destination, int32_t(y)) + l, rowOf(source, int32_t(y - dy)) + (l - dx), n);
    return 1;
}

CorvanePlane* CorvanePlaneFromAlpha(WrenImage* image) {
    CorvanePlane* p = CorvanePlaneCreateLike(image);
    if (p && !CorvaneChannelToPlane(p, image, 3)) {
        CorvanePlaneFree(p);
        return nullptr;
    }
    return p;
}

int32_t CorvanePlaneIsUniform(const CorvanePlane* plane, int32_t* value) {
    if (!usable(plane)) return 0;
    const uint8_t first = rowOf(plane, 0)[0];
    for (int32_t y = 0; y < plane->height; ++y) {
        const uint8_t* r = rowOf(plane, y);
        for (int32_t x = 0; x < plane->width; ++x)
            if (r[x] != first) return 0;
    }
    if (value) *value = first;
    return 1;
}

int32_t CorvanePlanesEqual(const CorvanePlane* a, const CorvanePlane* b) {
    if (!usable(a) || !usable(b) || a->width != b->width || a->height != b->height) return 0;
    for (int32_t y = 0; y < a->height; ++y)
        if (std::memcmp(rowOf(a, y), rowOf(b, y), size_t(a->width)) != 0) return 0;
    return 1;
}

int32_t CorvanePlaneBounds(const CorvanePlane* plane, int32_t threshold, int32_t* rect) {
    if (!rect) return 0;
    int32_t l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
    if (usable(plane)) {
        for (int32_t y = 0; y < plane->height; ++y) {
            const uint8_t* row = rowOf(plane, y);
            int32_t x0 = 0;
            while (x0 < plane->width && row[x0] <= threshold) ++x0;
            if (x0 == plane->width) continue;
            int32_t x1 = plane->width - 1;
            while (row[x1] <= threshold) --x1;
            l = std::min(l, x0);
            r = std::max(r, x1);
            if (t == INT32_MAX) t = y;
            b = y;
        }
    }
    if (r < 0) {
        rect[0] = rect[1] = 0;
        rect[2] = rect[3] = -1;
        return 0;
    }
    rect[0] = l;
    rect[1] = t;
    rect[2] = r + 1;
    rect[3] = b + 1;
    return 1;
}

int32_t CorvanePlaneLock(CorvanePlane* plane, int32_t* rect, CorvanePlane* locked) {
    if (locked) std::memset(locked, 0, sizeof *locked);
    if (!usable(plane) || !locked) return 0;
    int32_t l = 0, t = 0, r = plane->width, b = plane->height;
    if (rect) {
        l = std::max(rect[0], 0);
        t = std::max(rect[1], 0);
        r = std::min(rect[2], plane->width);
        b = std::min(rect[3], plane->height);
        if (l >= r || t >= b) return 0;
        rect[0] = l;
        rect[1] = t;
        rect[2] = r;
        rect[3] = b;
    }
    locked->rows = rowOf(plane, t) + l;
    locked->width = r - l;
    locked->height = b - t;
    locked->pitch = plane->pitch;
    return 1;
}

void CorvanePlaneUnlock(CorvanePlane* locked) {
    if (locked) std::memset(locked, 0, sizeof *locked);
}

}  // extern "C"
