// Plane views, copies, fills and tests.
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

#include "corvane_plane.h"

namespace {

uint8_t* rowOf(const CorvanePlane* p, int32_t y) { return p->rows + ptrdiff_t(y) * p->pitch; }

// Also rejects a record cleared by CorvanePlaneUnlock, since its rows pointer is null.
bool usable(const CorvanePlane* p) { return p && p->rows && p->width > 0 && p->height > 0; }

// Applies f to each byte pair of the area both planes share, aligned at their top left corners,
// and stores the result in d. Bytes of d beyond that area stay unchanged.
template <class F>
int32_t combinePlanes(CorvanePlane* d, const CorvanePlane* s, F f) {
    if (!usable(d) || !usable(s)) return 0;
    const int32_t w = std::min(d->width, s->width), h = std::min(d->height, s->height);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dr = rowOf(d, y);
        const uint8_t* sr = rowOf(s, y);
        for (int32_t x = 0; x < w; ++x) dr[x] = f(dr[x], sr[x]);
    }
    return 1;
}

}  // namespace

extern "C" {

CorvanePlane* CorvanePlaneCreateLike(const WrenImage* image) {
    return image ? CorvanePlaneCreate(image->width, image->height) : nullptr;
}

// Copies the record but not the bytes: writes through the view show in the plane, whose bytes must
// outlive it. CorvanePlaneFree on the view releases just the view's own record.
CorvanePlane* CorvanePlaneView(const CorvanePlane* plane) {
    if (!plane) return nullptr;
    auto* v = static_cast<CorvanePlane*>(std::calloc(1, sizeof(CorvanePlane)));
    if (v) *v = *plane;
    return v;
}

// Coordinates are relative to the view's present corner, so repeated calls narrow it further and
// cannot widen it again. The pitch stays that of the full rows: with pitch 100, the rectangle 10,
// 5, 30, 20 moves rows on by 510 bytes and leaves a 20 by 15 view. An empty result returns 0 and
// changes nothing.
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

// Takes the low byte of value, so 256 fills with 0 and -1 with 255. It goes row by row because a
// view's pitch can exceed its width, and the bytes between belong to the surrounding plane.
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
    // A source moved wholly outside the destination counts as success with nothing to copy; 0 is
    // kept for unusable planes.
    if (l >= r || t >= b) return 1;
    // With both planes 10 wide and dx = -3, l is 0 and r is 7, so source columns 3 to 9 land in
    // columns 0 to 6.
    const size_t n = size_t(r - l);
    for (int64_t y = t; y < b; ++y)
        std::memmove(rowOf(destination, int32_t(y)) + l, rowOf(source, int32_t(y - dy)) + (l - dx), n);
    return 1;
}

// The caller owns the plane returned. If the channel cannot be read, the new plane is freed here,
// so a zero-filled one is never mistaken for the image's alpha.
CorvanePlane* CorvanePlaneFromAlpha(WrenImage* image) {
    CorvanePlane* p = CorvanePlaneCreateLike(image);
    if (p && !CorvaneChannelToPlane(p, image, 3)) {
        CorvanePlaneFree(p);
        return nullptr;
    }
    return p;
}

// The value is written only when the result is 1; on 0 the caller's variable is left alone.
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

// Compares widths of bytes, not pitches, so a view can equal a tightly packed plane. Two unusable
// planes do not count as equal.
int32_t CorvanePlanesEqual(const CorvanePlane* a, const CorvanePlane* b) {
    if (!usable(a) || !usable(b) || a->width != b->width || a->height != b->height) return 0;
    for (int32_t y = 0; y < a->height; ++y)
        if (std::memcmp(rowOf(a, y), rowOf(b, y), size_t(a->width)) != 0) return 0;
    return 1;
}

// Finds the smallest rectangle holding the bytes strictly above threshold, with right and bottom
// exclusive. A single such byte at column 3, row 2 gives 3, 2, 4, 3. If there is none, or the
// plane is unusable, the rectangle is 0, 0, -1, -1 and the result 0.
int32_t CorvanePlaneBounds(const CorvanePlane* plane, int32_t threshold, int32_t* rect) {
    if (!rect) return 0;
    int32_t l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
    if (usable(plane)) {
        for (int32_t y = 0; y < plane->height; ++y) {
            const uint8_t* row = rowOf(plane, y);
            int32_t x0 = 0;
            while (x0 < plane->width && row[x0] <= threshold) ++x0;
            if (x0 == plane->width) continue;
            // The scan from the right needs no bounds test: the byte at x0 is above the threshold
            // and stops it at the latest.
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

// Describes part of a plane in a record the caller supplies, without allocating or copying bytes.
// The rectangle is clipped to the plane and written back, so the caller learns which area it got;
// an empty one returns 0 and is left as passed.
int32_t CorvanePlaneLock(CorvanePlane* plane, int32_t* rect, CorvanePlane* locked) {
    // Cleared first so that each failure leaves a record the other functions reject. It must not
    // be the same record as plane, which is read afterwards.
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

void CorvanePlaneFillRect(CorvanePlane* plane, const int32_t* rect, int32_t value) {
    CorvanePlane part{};
    if (!rect) return;
    // Works on a copy because CorvanePlaneLock writes the clipped rectangle back, and the caller's
    // is const.
    int32_t r[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (CorvanePlaneLock(plane, r, &part)) CorvanePlaneFill(&part, value);
}

// Fills the pixels whose centres lie in the ellipse inscribed in rect. For 0, 0, 4, 4 the first
// row has dy = -0.75 and half about 1.32, which fills columns 1 and 2; the next row fills all
// four. The shape comes from the unclipped rectangle, so clipping at the plane's edge does not
// distort it.
void CorvanePlaneFillEllipse(CorvanePlane* plane, const int32_t* rect, int32_t value) {
    if (!usable(plane) || !rect || rect[2] <= rect[0] || rect[3] <= rect[1]) return;
    const double cx = (double(rect[0]) + rect[2]) / 2, cy = (double(rect[1]) + rect[3]) / 2;
    const double rx = (double(rect[2]) - rect[0]) / 2, ry = (double(rect[3]) - rect[1]) / 2;
    const int32_t top = std::max(rect[1], 0), bottom = std::min(rect[3], plane->height);
    for (int32_t y = top; y < bottom; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        // Keeps the argument of the square root below from going negative.
        if (dy * dy > 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        // The columns whose centres lie within [cx - half, cx + half].
        const int64_t x0 = std::max<int64_t>(int64_t(std::ceil(cx - half - 0.5)), std::max(rect[0], 0));
        const int64_t x1 = std::min<int64_t>(int64_t(std::floor(cx + half - 0.5)) + 1, std::min(rect[2], plane->width));
        if (x0 < x1) std::memset(rowOf(plane, y) + x0, value & 255, size_t(x1 - x0));
    }
}

// Even-odd fill: each row's centre line is cut by the edges, and the spans between pairs of sorted
// crossings are filled. Points are x, y pairs, and the last joins the first by itself.
void CorvanePlaneFillPolygon(CorvanePlane* plane, const int32_t* points, int32_t count, int32_t value) {
    if (!usable(plane) || !points || count < 3) return;
    std::vector<double> crossings;
    for (int32_t y = 0; y < plane->height; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        for (int32_t i = 0; i < count; ++i) {
            const double x0 = points[2 * i], y0 = points[2 * i + 1];
            const int32_t j = (i + 1) % count;
            const double x1 = points[2 * j], y1 = points[2 * j + 1];
            // Horizontal edges are skipped here too, so the division below never sees y1 equal to
            // y0. A closed outline changes sides an even number of times, so the crossings pair
            // up.
            if ((y0 <= cy) == (y1 <= cy)) continue;  // the edge does not cross this centre line
            crossings.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // A centre on the left crossing is filled, one on the right is not, so shapes sharing
            // an edge do not both claim it. For the triangle 0,0 4,0 0,4 row 1 crosses at 0 and
            // 2.5, which fills columns 0 and 1.
            const int64_t a = std::max<int64_t>(int64_t(std::ceil(crossings[k] - 0.5)), 0);
            const int64_t b = std::min<int64_t>(int64_t(std::ceil(crossings[k + 1] - 0.5)), plane->width);
            if (a < b) std::memset(rowOf(plane, y) + a, value & 255, size_t(b - a));
        }
    }
}

void CorvanePlaneInvert(CorvanePlane* plane) {
    if (!usable(plane)) return;
    for (int32_t y = 0; y < plane->height; ++y) {
        uint8_t* r = rowOf(plane, y);
        for (int32_t x = 0; x < plane->width; ++x) r[x] = uint8_t(255 - r[x]);
    }
}


// Keeps the larger byte of each pair, so partial coverage is not added up.
int32_t CorvanePlaneUnion(CorvanePlane* destination, const CorvanePlane* source) {
    return combinePlanes(destination, source, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

int32_t CorvanePlaneIntersect(CorvanePlane* destination, const CorvanePlane* source) {
    return combinePlanes(destination, source, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

void CorvanePlaneScale(CorvanePlane* plane, int32_t value) {
    if (!usable(plane)) return;
    const uint32_t v = uint32_t(std::clamp(value, 0, 255));
    uint8_t table[256];
    // Rounds to the nearest step: 128 scaled by 128 gives 64, and 255 leaves each byte as it was.
    // The table needs 256 divisions however large the plane is.
    for (uint32_t b = 0; b < 256; ++b) table[b] = uint8_t((b * v + 127) / 255);
    for (int32_t y = 0; y < plane->height; ++y) {
        uint8_t* r = rowOf(plane, y);
        for (int32_t x = 0; x < plane->width; ++x) r[x] = table[r[x]];
    }
}

}  // extern "C"

namespace {

// Rejects rather than clips, since clipping one rectangle would alter the scale between the two.
// It also ensures nonzero sizes for the divisions in CorvanePlaneScaleRect.
bool rectInside(const CorvanePlane* p, const int32_t* r) {
    return r && r[0] >= 0 && r[1] >= 0 && r[0] < r[2] && r[1] < r[3] && r[2] <= p->width && r[3] <= p->height;
}

}  // namespace

extern "C" int32_t CorvanePlaneScaleRect(CorvanePlane* destination, const int32_t* dr, const CorvanePlane* source,
                                         const int32_t* sr) {
    if (!usable(destination) || !usable(source) || !rectInside(destination, dr) || !rectInside(source, sr)) return 0;
    const int64_t dw = dr[2] - dr[0], dh = dr[3] - dr[1], sw = sr[2] - sr[0], sh = sr[3] - sr[1];
    // The source column under destination column x's centre: floor((x + 0.5) * sw / dw),
    // in integers: ((2x + 1) * sw) / (2 dw), always below sw.
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    // Computed once, as the columns are the same for every row. Shrinking 4 columns to 2 picks
    // offsets 1 and 3; stretching 2 to 4 picks 0, 0, 1, 1.
    for (int64_t x = 0; x < dw; ++x) columns[size_t(x)] = int32_t(sr[0] + ((2 * x + 1) * sw) / (2 * dw));
    for (int64_t y = 0; y < dh; ++y) {
        const uint8_t* from = rowOf(source, int32_t(sr[1] + ((2 * y + 1) * sh) / (2 * dh)));
        uint8_t* to = rowOf(destination, int32_t(dr[1] + y)) + dr[0];
        for (int64_t x = 0; x < dw; ++x) to[x] = from[columns[size_t(x)]];
    }
    return 1;
}
