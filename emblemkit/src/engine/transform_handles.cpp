// The geometry of the transformation handles.
#include "transform_handles.h"

#include <initializer_list>

namespace {

// Keeps the four corners of a transformation frame and derives the eight handles, their boxes and
// hit tests from them. A corner code is a single bit: 1 left top, 2 right top, 4 left bottom, 8
// right bottom, stored at index 0 to 3. An edge code is the sum of its two corners, such as 3 for
// the top edge. Edge handles are not stored but calculated by TransformHandlesGetPoint, on which
// the boxes, the bounds and the search are built.
int cornerIndex(int32_t code) {
    switch (code) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        default: return -1;
    }
}

// The two corners of an edge code (the same corner twice for a corner code).
bool cornersOf(int32_t code, int* a, int* b) {
    switch (code) {
        case 3: *a = 0, *b = 1; return true;
        case 5: *a = 0, *b = 2; return true;
        case 10: *a = 1, *b = 3; return true;
        case 12: *a = 2, *b = 3; return true;
        default: *a = *b = cornerIndex(code); return *a >= 0;
    }
}

}  // namespace

// The caller owns the result and releases it with FreeAndNull.
TransformHandles* TransformHandlesNew() {
    auto* h = new TransformHandles{};
    h->shape = 2;
    h->halfSize = 5;
    return h;
}

// Clearing the caller's pointer makes a second call harmless, since deleting null does nothing.
void FreeAndNull(TransformHandles** handles) {
    if (!handles) return;
    delete *handles;
    *handles = nullptr;
}

void TransformHandlesSetShape(TransformHandles* h, int32_t shape) {
    if (h) h->shape = shape;
}

// Edge codes and unknown codes give index -1 and are ignored, so an edge handle can only be moved
// through its corners.
void TransformHandlesSetCorner(TransformHandles* h, int32_t x, int32_t y, int32_t corner) {
    const int i = cornerIndex(corner);
    if (!h || i < 0) return;
    h->cornerX[i] = x;
    h->cornerY[i] = y;
}

void TransformHandlesSetPoint(TransformHandles* h, int32_t x, int32_t y, int32_t corner) {
    TransformHandlesSetCorner(h, x, y, corner);
}

void TransformHandlesSetRect(TransformHandles* h, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    TransformHandlesSetCorner(h, left, top, 1);
    TransformHandlesSetCorner(h, right, top, 2);
    TransformHandlesSetCorner(h, left, bottom, 4);
    TransformHandlesSetCorner(h, right, bottom, 8);
}

int32_t TransformHandlesGetPoint(const TransformHandles* h, int32_t* x, int32_t* y, int32_t code) {
    int a, b;
    if (!h || !cornersOf(code, &a, &b)) return 0;
    // The sum is made in 64 bits, as two coordinates of 2000000000 would overflow 32. Corners at 0
    // and 100 give 50; for a corner code both indexes are equal and the value comes back
    // unchanged. Odd sums are cut towards zero.
    const int32_t px = int32_t((int64_t(h->cornerX[a]) + h->cornerX[b]) / 2);
    const int32_t py = int32_t((int64_t(h->cornerY[a]) + h->cornerY[b]) / 2);
    if (x) *x = px;
    if (y) *y = py;
    return 1;
}

int32_t TransformHandlesGetPointRecord(const TransformHandles* h, PaintPoint* point, int32_t code) {
    if (!point) return 0;
    return TransformHandlesGetPoint(h, &point->x, &point->y, code);
}

int32_t TransformHandlesGetBox(TransformHandleRect* box, const TransformHandles* h, int32_t code,
                               TransformHandleMap map, void* user) {
    int32_t x, y;
    if (!box || !TransformHandlesGetPoint(h, &x, &y, code)) return 0;
    // The point is mapped before the half size is applied, so a box keeps its size whatever scale
    // map has. A point mapped to 100 with half size 5 spans 95 to 105.
    if (map) map(&x, &y, user);
    const int32_t s = h->halfSize;
    *box = {x - s, y - s, x + s, y + s};
    return 1;
}

void TransformHandlesGetBoxes(const TransformHandles* h, TransformHandleRect* boxes, TransformHandleMap map,
                              void* user) {
    if (!h || !boxes) return;
    // The caller must provide room for eight boxes; they follow the drawing order, not the codes.
    for (int i = 0; i < 8; ++i) TransformHandlesGetBox(&boxes[i], h, kTransformHandleDrawOrder[i], map, user);
}

void TransformHandlesBounds(TransformHandleRect* bounds, const TransformHandles* h, TransformHandleMap map,
                            void* user) {
    if (!bounds || !h) return;
    bool first = true;
    // The corners are enough here, because an edge handle lies midway between two of them.
    for (int32_t code : {1, 2, 4, 8}) {
        TransformHandleRect r;
        TransformHandlesGetBox(&r, h, code, map, user);
        if (first) {
            *bounds = r;
            first = false;
            continue;
        }
        if (r.left < bounds->left) bounds->left = r.left;
        if (r.top < bounds->top) bounds->top = r.top;
        if (r.right > bounds->right) bounds->right = r.right;
        if (r.bottom > bounds->bottom) bounds->bottom = r.bottom;
    }
}

int32_t TransformHandlesNearest(const TransformHandles* h, int32_t x, int32_t y, TransformHandleMap map, void* user) {
    if (!h) return 0;
    if (map) map(&x, &y, user);
    int32_t best = 0;
    int64_t bestDistance = 0;
    for (int32_t code : kTransformHandleSearchOrder) {
        int32_t px, py;
        TransformHandlesGetPoint(h, &px, &py, code);
        // Differences and squares need 64 bits: a distance of 65536 already squares to 4294967296.
        const int64_t dx = int64_t(px) - x, dy = int64_t(py) - y;
        const int64_t d = dx * dx + dy * dy;
        // A best of 0 means that nothing was found yet. The strict comparison lets the earlier
        // code in the search order win a tie.
        if (!best || d < bestDistance) {
            best = code;
            bestDistance = d;
        }
    }
    return best;
}

int32_t TransformHandlesHitTest(const TransformHandles* h, int32_t x, int32_t y, TransformHandleMap map, void* user) {
    const int32_t code = TransformHandlesNearest(h, x, y, map, user);
    int32_t px, py;
    if (!code || !TransformHandlesGetPoint(h, &px, &py, code)) return 0;
    const int64_t dx = int64_t(x) - px, dy = int64_t(y) - py, s = h->halfSize;
    // All borders count as hits: with half size 5, offsets from -5 to 5 are inside on both axes.
    // Only the nearest handle is tested.
    return dx >= -s && dx <= s && dy >= -s && dy <= s ? code : 0;
}
