// Bitmap outline tracing: luminance, 3 x 3 gradients quantised to eight
// directions, 4-connected components of one direction fitted with a weighted
// least-squares line, the longest segments kept in a bounded min-heap.
#include "bitmap_trace.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Finds straight edges in a 4-byte-per-pixel bitmap and returns their end points, longest first. A
// first pass makes luminance, a second gives each strong pixel a direction and a weight, and a
// third floods regions of equal direction, fits a line to each and offers it to the bounded heap.
// The direction array doubles as the visited mark, so the flood uses it up. The threshold also
// keeps weights above zero: the smallest sum that passes, 33, gives 33 / 32 = 1.
constexpr int kEdgeThreshold = 32;
// Compared with the squared diagonal of a region's box: a span of 2 by 1 gives 5 and is dropped, 2
// by 2 gives 8 and stays.
constexpr int kMinSquaredExtent = 5;

struct TraceSegment {
    int32_t x1, y1, x2, y2;
    uint32_t key;  // squared length
};

// The shortest kept segment sits in slot 1, so a full heap needs one comparison to decide on a
// newcomer. Children of slot i are 2i and 2i + 1, which is why slot 0 is left out.
struct Store {
    std::vector<TraceSegment> heap;  // slot 0 scratch, slots 1 .. count
    int capacity;
    int count = 0;
    explicit Store(int c) : heap(size_t(c) + 1), capacity(c) {}

    void siftDown(int i, int n) {
        for (;;) {
            int pick = i;
            const int l = 2 * i, r = 2 * i + 1;
            if (l <= n && heap[size_t(l)].key < heap[size_t(pick)].key) pick = l;
            if (r <= n && heap[size_t(r)].key < heap[size_t(pick)].key) pick = r;
            if (pick == i) return;
            std::swap(heap[size_t(i)], heap[size_t(pick)]);
            i = pick;
        }
    }
    void add(const TraceSegment& s) {
        if (capacity <= 0) return;
        if (count < capacity) {
            int i = ++count;
            heap[size_t(i)] = s;
            while (i > 1 && heap[size_t(i / 2)].key > heap[size_t(i)].key) {
                std::swap(heap[size_t(i / 2)], heap[size_t(i)]);
                i /= 2;
            }
            return;
        }
        // In a full heap a segment must be longer than the shortest one; on a tie the earlier one
        // stays.
        if (s.key <= heap[1].key) return;
        heap[1] = s;
        siftDown(1, count);
    }
    // Descending order of key in slots 1 .. count.
    void sort() {
        // Moves the shortest to the end of a shrinking heap: keys 9, 25, 16 end as 25, 16, 9. The
        // heap order is gone afterwards, so nothing may be added after sorting.
        for (int n = count; n > 1; --n) {
            std::swap(heap[1], heap[size_t(n)]);
            siftDown(1, n - 1);
        }
    }
};

int direction(int gy, int gx) {
    const int a = std::abs(gx), b = std::abs(gy);
    // Works out the first quadrant, then mirrors it by sign. A ratio above 8 to 1 counts as
    // straight, anything between as diagonal: gx 30, gy 20 gives 1; gx -30 makes it 3; with gy -20
    // as well it becomes 5.
    int c = b > 8 * a ? 2 : (a <= 8 * b ? 1 : 0);
    if (gx < 0) c = 4 - c;
    if (gy < 0) c = (-c) & 7;
    return c;
}

// A float that may become an int32 coordinate.
bool usable(float v) { return std::isfinite(v) && std::fabs(v) < 1.0e9f; }

}  // namespace

int TraceBitmapOutline(const uint8_t* pixels, int width, int height, TracePoint* outPoints, int maxPoints) {
    // A 3 x 3 window needs three pixels each way, and sides up to 65535 keep a pixel index within
    // 32 bits.
    if (!pixels || !outPoints || width < 3 || height < 3 || width > 65535 || height > 65535 || maxPoints < 2)
        return 0;
    const size_t W = size_t(width), H = size_t(height);
    try {
        // Two points per segment: room for 7 points keeps 3 segments.
        Store store(maxPoints / 2);
        std::vector<uint8_t> lum((W + 4) * H);
        // 255 marks a pixel without a direction; real directions are 0 to 7.
        std::vector<uint8_t> dir(W * (H + 2), 255), weight(W * (H + 2), 0);

        for (size_t i = 0; i < W * H; ++i) {
            const uint8_t* p = pixels + 4 * i;
            // The weights add up to 256, so the shift by 8 brings white back to exactly 255 and
            // the sum never leaves a byte.
            lum[(i / W) * (W + 4) + i % W] = uint8_t((77 * p[2] + 151 * p[1] + 28 * p[0]) >> 8);
        }
        for (size_t y = 1; y + 1 < H; ++y) {
            const uint8_t* T = &lum[(y - 1) * (W + 4)];
            const uint8_t* B = &lum[(y + 1) * (W + 4)];
            for (size_t x = 1; x + 1 < W; ++x) {
                const size_t l = x - 1, r = x + 1;
                const int gy = (B[l] + 2 * B[x] + B[r]) - (T[l] + 2 * T[x] + T[r]);
                // In a flat area this gives -4, a sum far below the threshold, so such pixels get
                // no direction.
                const int gx = (T[l] - T[r]) + (B[l] - B[r]) - 4;
                const int m = uint16_t(std::abs(gx) + std::abs(gy));
                if (m <= kEdgeThreshold) continue;
                dir[y * W + x] = uint8_t(direction(gy, gx));
                weight[y * W + x] = uint8_t(m / 32);
            }
        }

        std::vector<uint32_t> stack;  // pixel indices still to visit
        for (size_t y = 1; y + 1 < H; ++y)
            for (size_t x = 1; x + 1 < W; ++x) {
                const uint8_t k = dir[y * W + x];
                if (k == 255) continue;
                uint32_t n = 0, sx = 0, sxx = 0, sxy = 0, sy = 0, syy = 0;
                uint32_t minX = uint32_t(width), maxX = 0, maxY = 0;
                // The scan runs from the top row down, so the first pixel met has the region's
                // smallest y and only the largest must be tracked.
                const uint32_t y0 = uint32_t(y);
                stack.clear();
                stack.push_back(uint32_t(y * W + x));
                dir[y * W + x] = 255;
                while (!stack.empty()) {
                    const uint32_t at = stack.back();
                    stack.pop_back();
                    const uint32_t px = uint32_t(at % W), py = uint32_t(at / W);
                    const uint32_t w = weight[at];
                    n += w;
                    const uint32_t u = (w * px) & 0xFFFF;
                    sx += u;
                    sxx += u * px;
                    sxy += u * py;
                    const uint32_t v = (w * py) & 0xFFFF;
                    sy += v;
                    syy += v * py;
                    if (px < minX) minX = px;
                    if (px > maxX) maxX = px;
                    if (py > maxY) maxY = py;
                    auto visit = [&](size_t q) {
                        if (dir[q] == k) {
                            // Marked when pushed, not when popped, so a pixel with several
                            // neighbours in the region enters the stack once.
                            dir[q] = 255;
                            stack.push_back(uint32_t(q));
                        }
                    };
                    if (px > 0) visit(at - 1);
                    if (px + 1 < W) visit(at + 1);
                    if (py > 0) visit(at - W);
                    if (py + 1 < H) visit(at + W);
                }
                const int64_t ex = int64_t(maxX) - int64_t(minX), ey = int64_t(maxY) - int64_t(y0);
                if (ex * ex + ey * ey <= kMinSquaredExtent || n == 0) continue;

                const float nf = float(n);
                const float mx = float(double(sx) / double(n));
                const float my = float(double(sy) / double(n));
                const float t = nf * my;
                const float cxy = float(sxy) - t * mx;
                float ax, ay, bx, by;
                // The line is fitted along the longer side of the box, so a steep line never needs
                // a near-infinite slope; the other branch swaps x and y.
                if (ex > ey) {
                    const float sxxc = float(sxx) - nf * mx * mx;
                    if (sxxc == 0.0f) continue;
                    // The end is the mean plus slope times distance. With means 12 and 21, sxxc 8
                    // and cxy 4, b is 120, and x = 10 gives (40 + 120) / 8 = 20.
                    const float b = sxxc * my - cxy * mx;
                    ax = float(minX);
                    ay = (float(minX) * cxy + b) / sxxc;
                    bx = float(maxX);
                    by = (float(maxX) * cxy + b) / sxxc;
                } else {
                    const float syyc = float(syy) - t * my;
                    if (syyc == 0.0f) continue;
                    const float b = syyc * mx - cxy * my;
                    ax = (float(y0) * cxy + b) / syyc;
                    ay = float(y0);
                    bx = (float(maxY) * cxy + b) / syyc;
                    by = float(maxY);
                }
                // Tested before the casts, because converting a float that int32 cannot hold is
                // undefined.
                if (!usable(ax) || !usable(ay) || !usable(bx) || !usable(by)) continue;
                TraceSegment s{int32_t(ax), int32_t(ay), int32_t(bx), int32_t(by), 0};
                // Puts the upper end first, or the left one when both lie on the same row.
                if (s.y1 > s.y2 || (s.y1 == s.y2 && s.x1 > s.x2)) {
                    std::swap(s.x1, s.x2);
                    std::swap(s.y1, s.y2);
                }
                auto inside = [&](int32_t px, int32_t py) {
                    return px >= 1 && px <= width - 1 && py >= 1 && py <= height - 1;
                };
                // A segment with an end outside is dropped whole, not clipped.
                if (!inside(s.x1, s.y1) || !inside(s.x2, s.y2)) continue;
                const int64_t dx = int64_t(s.x2) - s.x1, dy = int64_t(s.y2) - s.y1;
                s.key = uint32_t(dx * dx + dy * dy);
                store.add(s);
            }

        store.sort();
        const float fw = float(width), fh = float(height), scale = 100000.0f;
        for (int i = 1; i <= store.count; ++i) {
            const TraceSegment& s = store.heap[size_t(i)];
            // Coordinates become parts of 100000 of the width or height: x = 320 in a bitmap 640
            // wide gives 50000. Segment 3 fills points 4 and 5.
            outPoints[2 * (i - 1)] = TracePoint{int32_t(float(s.x1) / fw * scale), int32_t(float(s.y1) / fh * scale)};
            outPoints[2 * (i - 1) + 1] =
                TracePoint{int32_t(float(s.x2) / fw * scale), int32_t(float(s.y2) / fh * scale)};
        }
        return 2 * store.count;
    } catch (const std::bad_alloc&) {
        // Memory runs out, if at all, before the first point is written, so the caller's array is
        // untouched.
        return 0;
    }
}
