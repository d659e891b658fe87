// The curve graph's rules, apart from its window.
#include "curve_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Columns a dragged point has to keep from its neighbours.
constexpr int32_t kNear = 8;

// The fixed part of a snapshot. All points up to capacity follow it, then the samples. It holds no
// pointers, so it can be copied as bytes.
struct SnapshotHead {
    uint8_t mode;
    int32_t heightLess1, widthLess1;
    float xRange, yRange, xMin, yMin;
    int32_t dragged;
    uint8_t pointRemoved;
    int16_t sampleCount;
    uint32_t lastMouse;
    int32_t count, capacity;
};

// Keeps NaN and infinity away from the clamps and integer conversions, where NaN would pass
// through a clamp and make the conversion undefined.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// Overwrites the state without freeing what it held, so a state in use needs FreeGraphState first.
// On failure nothing stays allocated.
bool InitGraphState(GraphState* s, int32_t width, int32_t height) {
    *s = GraphState{};
    // The sample count is an int16_t, hence the upper limit. At least one column keeps the
    // divisions by width valid.
    width = std::clamp(width, 1, 32767);
    height = std::max(height, 1);
    s->mode = 1;
    s->heightLess1 = height - 1;
    s->widthLess1 = width - 1;
    s->xRange = float(width - 1);
    s->yRange = float(height - 1);
    s->dragged = -1;
    s->sampleCount = int16_t(width);
    s->samples = static_cast<int16_t*>(std::calloc(size_t(width), sizeof(int16_t)));
    // Room for a point every 8 columns plus two: 34 for a width of 256.
    s->points = new (std::nothrow) CurvePointList(width / 8 + 2);
    if (!s->samples || !s->points || s->points->capacity == 0) {
        FreeGraphState(s);
        return false;
    }
    // Starts the freehand samples as a rising diagonal, like the line between the two end points.
    // The product is 64-bit so that it cannot overflow; at 256 by 128 the last sample is 127.
    for (int32_t i = 0; i < width; ++i) s->samples[i] = int16_t(int64_t(i) * height / width);
    s->points->Insert(0, 0);
    s->points->Insert(width - 1, height - 1);
    s->points->Recompute();
    return true;
}

// Also serves a half-built state, and a second call does nothing. sampleCount keeps its value, so
// the samples must not be read afterwards.
void FreeGraphState(GraphState* s) {
    delete s->points;
    std::free(s->samples);
    s->points = nullptr;
    s->samples = nullptr;
}

int32_t GraphSample(const GraphState* s, int32_t column) {
    return column >= 0 && column < s->sampleCount ? s->samples[column] : 0;
}

float GraphValueAt(const GraphState* s, float x) {
    // At least 1, so that a graph one row high does not divide by 0.
    const float h1 = float(std::max(s->heightLess1, 1));
    if (s->mode) {
        const float xp = (x - s->xMin) * float(s->widthLess1) / s->xRange;
        float y = s->points->Evaluate(Finite(xp));
        // Written in the negative so that NaN also ends at heightLess1.
        if (!(y < float(s->heightLess1 + 1))) y = float(s->heightLess1);
        if (y < 0) y = 0;
        return Finite((y + s->yMin) * s->yRange / h1);
    }
    const int32_t n = s->sampleCount;
    // A graph one column wide has an xRange of 0; the 0 / 0 becomes column 0 here.
    const float p = std::clamp(Finite(x * float(s->widthLess1) / s->xRange), 0.0f, float(n - 1));
    const int32_t i = int32_t(p);
    const float f = p - float(i);
    float y = float(s->samples[i]);
    // Interpolates between neighbouring samples: p = 10.25 with samples 40 and 44 gives 41. The
    // last column has no right neighbour and is used as it is.
    if (i + 1 < n) y = y + f * float(s->samples[i + 1] - s->samples[i]);
    return Finite(y * s->yRange / h1);
}

void SwitchGraphMode(GraphState* s, bool pointMode) {
    // Converting resamples the curve and loses detail, so asking for the current mode must change
    // nothing.
    if (pointMode == (s->mode != 0)) return;
    CurvePointList& l = *s->points;
    if (!pointMode) {
        for (int32_t x = 0; x < s->sampleCount; ++x) {
            const float y = Finite(l.Evaluate(float(x)));
            // The inner clamp works on the float because converting one beyond the int range is
            // undefined; the outer one limits to the graph's rows.
            s->samples[x] = int16_t(std::clamp(int32_t(std::clamp(y, -1.0f, 32767.0f)), 0, s->heightLess1));
        }
    } else {
        // One point every 16 columns plus the last column: a width of 256 gives 17 points at 0,
        // 16, ... 240, 255. The points are written directly, without Insert, so the capacity limit
        // here is what keeps them inside the array.
        const int32_t n = std::min(s->sampleCount / 16 + 1, l.capacity);
        const int32_t last = std::min(s->widthLess1, s->sampleCount - 1);
        l.count = 0;
        if (n >= 1) l.points[l.count++] = CurvePoint{0, s->samples[0], 0, 0, 0, 0, 0};
        for (int32_t k = 1; k <= n - 2; ++k)
            l.points[l.count++] = CurvePoint{16 * k, GraphSample(s, 16 * k), 0, 0, 0, 0, 0};
        if (n >= 2) l.points[l.count++] = CurvePoint{last, GraphSample(s, last), 0, 0, 0, 0, 0};
        l.Recompute();
    }
    s->mode = pointMode ? 1 : 0;
}

void GraphPointDown(GraphState* s, int32_t x, int32_t y, int32_t clientHeight) {
    CurvePointList& l = *s->points;
    // Window y grows downwards, curve height upwards.
    const int32_t h = clientHeight - y;
    // A point near the click is taken over and jumps to the mouse; otherwise a new one is
    // inserted. Either way its index becomes the dragged one for GraphPointMove.
    int32_t d = l.FindNear(x);
    if (d >= 0) {
        l.points[d].x = x;
        l.points[d].y = h;
    } else {
        d = l.Insert(x, h);  // -1 when full: nothing is dragged
    }
    l.Recompute();
    s->dragged = d;
}

void GraphPointMove(GraphState* s, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) {
    CurvePointList& l = *s->points;
    const int32_t h = clientHeight - std::clamp(y, 0, std::max(clientHeight - 1, 0));
    const int32_t d = s->dragged;
    if (d < 0 || d > l.count || l.count < 2) {
        // Nothing dragged.
    } else if (s->pointRemoved) {
        // While the point is removed, d marks the gap between points d - 1 and d. The point
        // returns once the mouse is more than 8 columns from both: between neighbours at 100 and
        // 140 that is 109 to 131.
        if (d >= 1 && d < l.count && l.points[d - 1].x + kNear < x && x < l.points[d].x - kNear) {
            s->pointRemoved = 0;
            s->dragged = l.Insert(x, h);
        }
    } else if (d == 0) {
        // The end points are held at their limits and never removed, unlike the inner ones.
        l.points[0].x = std::clamp(x, 0, std::max(l.points[1].x - kNear, 0));
        l.points[0].y = h;
    } else if (d == l.count - 1) {
        // The upper bound is raised to the lower one where the window leaves no room, since
        // std::clamp needs them in order.
        l.points[d].x = std::clamp(x, l.points[d - 1].x + kNear, std::max(clientWidth - 1, l.points[d - 1].x + kNear));
        l.points[d].y = h;
    } else if (d < l.count) {
        l.points[d].x = x;
        l.points[d].y = h;
        // An inner point dragged too close to a neighbour disappears, but dragged keeps its index
        // so that the same drag can bring it back. Both neighbours exist because the end points
        // were handled above.
        if (x < l.points[d - 1].x + kNear || x > l.points[d + 1].x - kNear) {
            s->pointRemoved = 1;
            l.Remove(d);
        }
    }
    l.Recompute();
}

// Draws a straight line from the last mouse position to this one and reports the columns to
// repaint, with last never below first.
void GraphDrawMove(GraphState* s, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int32_t* first,
                   int32_t* last) {
    // The casts to int16_t restore the sign of positions left of or above the window.
    int32_t x0 = int16_t(s->lastMouse & 0xFFFF), h0 = clientHeight - int16_t(s->lastMouse >> 16);
    int32_t x1 = x, h1 = clientHeight - y;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(h0, h1);
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, clientWidth);
    const int32_t top = std::max(clientHeight - 1, 0);
    h0 = std::clamp(h0, 0, top);
    h1 = std::clamp(h1, 0, top);
    // The samples have the width taken at setup: a wider window draws no further.
    for (int32_t i = 0; i < x1 - x0 && x0 + i < s->sampleCount; ++i)
        s->samples[x0 + i] = int16_t(float(h0) + float(i) * float(h1 - h0) / float(x1 - x0));
    s->lastMouse = uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16;
    *first = x0;
    *last = std::max(x1, x0);
}

// Counts the capacity, not the points in use, so the size stays the same while points come and go.
// The buffer given to SaveGraphSnapshot must have this many bytes.
size_t GraphSnapshotSize(const GraphState* s) {
    return sizeof(SnapshotHead) + size_t(s->points->capacity) * sizeof(CurvePoint) +
           size_t(s->sampleCount) * sizeof(int16_t);
}

size_t SaveGraphSnapshot(const GraphState* s, void* buffer) {
    if (!buffer) return 0;
    // Zeroed first: the padding between fields is part of the blob too.
    SnapshotHead head;
    std::memset(&head, 0, sizeof head);
    head.mode = s->mode;
    head.heightLess1 = s->heightLess1;
    head.widthLess1 = s->widthLess1;
    head.xRange = s->xRange;
    head.yRange = s->yRange;
    head.xMin = s->xMin;
    head.yMin = s->yMin;
    head.dragged = s->dragged;
    head.pointRemoved = s->pointRemoved;
    head.sampleCount = s->sampleCount;
    head.lastMouse = s->lastMouse;
    head.count = s->points->count;
    head.capacity = s->points->capacity;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &head, sizeof head);
    out += sizeof head;
    std::memcpy(out, s->points->points, size_t(s->points->capacity) * sizeof(CurvePoint));
    out += size_t(s->points->capacity) * sizeof(CurvePoint);
    std::memcpy(out, s->samples, size_t(s->sampleCount) * sizeof(int16_t));
    return GraphSnapshotSize(s);
}

// The buffer must hold a whole snapshot from SaveGraphSnapshot. A mismatch returns 0 before
// anything is written, so the state stays as it was.
size_t RestoreGraphSnapshot(GraphState* s, const void* buffer) {
    if (!buffer) return 0;
    SnapshotHead head;
    const auto* in = static_cast<const uint8_t*>(buffer);
    std::memcpy(&head, in, sizeof head);
    // Only a snapshot of a window of this size fits its arrays.
    if (head.capacity != s->points->capacity || head.sampleCount != s->sampleCount || head.count < 0 ||
        head.count > head.capacity)
        return 0;
    in += sizeof head;
    s->mode = head.mode;
    s->heightLess1 = head.heightLess1;
    s->widthLess1 = head.widthLess1;
    s->xRange = head.xRange;
    s->yRange = head.yRange;
    s->xMin = head.xMin;
    s->yMin = head.yMin;
    s->dragged = head.dragged;
    s->pointRemoved = head.pointRemoved;
    s->lastMouse = head.lastMouse;
    s->points->count = head.count;
    // The points are copied with all their fields, so no Recompute is needed.
    std::memcpy(s->points->points, in, size_t(head.capacity) * sizeof(CurvePoint));
    in += size_t(head.capacity) * sizeof(CurvePoint);
    std::memcpy(s->samples, in, size_t(head.sampleCount) * sizeof(int16_t));
    return GraphSnapshotSize(s);
}
