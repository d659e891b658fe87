// Polygon paths: Bresenham edges into crossings, crossing sort, run rows and
// quadratic spline flattening.
#include "poly_path.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine_util.h"
#include "layout_ops.h"

// Turns polygon edges and quadratic splines into crossings, and these into rows of alternating gap
// and run lengths. After PolyPathBegin, PolyPathMoveTo and the curve functions cut splines into
// short lines for a callback, and PolyPathAddEdge has the parameters to serve as one. It appends
// crossings to the caller's buffer and widens the bounds, from which PolyPathScanConvert takes the
// box for PolyPathBuildRuns. GETransformPoints stands apart and scales a layout element's points.
PolyPath* PolyPathBegin(PolyPath* path, PolyCrossing* buffer, int directionMode) {
    *path = PolyPath{};
    path->cursor = buffer;
    path->count = 0;
    path->directionMode = directionMode;
    path->minX = path->minY = INT32_MAX;
    path->maxX = path->maxY = INT32_MIN;
    return path;
}

void PolyPathExtendBounds(PolyPath* path, int32_t x, int32_t y) {
    path->minX = std::min(path->minX, x);
    path->minY = std::min(path->minY, y);
    path->maxX = std::max(path->maxX, x);
    path->maxY = std::max(path->maxY, y);
}

// Walks the edge towards larger y whatever its direction and records a crossing at each step in y.
// The row of the upper end is left out, so a corner between two edges running the same way counts
// once. (0,0) to (4,2) gives (1,1) and (3,2). The buffer needs room for one crossing per row
// stepped.
void PolyPathAddEdge(PolyPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void*) {
    if (y1 == y2 || path->count >= POLY_OVERFLOW) return;
    const int32_t up = y2 <= y1 ? 1 : 0;
    int32_t x = x1, y = y1, ex = x2, ey = y2;
    if (y1 > y2) {
        std::swap(x, ex);
        std::swap(y, ey);
    }
    int64_t dy = int64_t(ey) - y, dx = int64_t(ex) - x;
    // Checked before the walk, so no part of the edge is recorded; the marker in count makes later
    // calls return at once.
    if (uint64_t(path->count) + uint64_t(dy) >= POLY_OVERFLOW) {
        path->count = POLY_OVERFLOW;
        return;
    }
    const int32_t sx = dx < 0 ? -1 : 1;
    const int64_t adx = dx < 0 ? -dx : dx;
    const bool yMajor = dy > adx;
    const int64_t major = yMajor ? dy : adx, minor = yMajor ? adx : dy;
    int64_t err = 2 * minor - major;
    for (int64_t s = 0; s < major; ++s) {
        bool yStep;
        if (err < 0) {
            if (yMajor) ++y;
            else x += sx;
            yStep = yMajor;
            err += 2 * minor;
        } else {
            ++y;
            x += sx;
            yStep = true;
            err += 2 * (minor - major);
        }
        if (!yStep) continue;
        // In direction mode the low bit holds the direction: column 5 gives 10 downward and 11
        // upward, so downward sorts first at equal columns.
        PolyCrossing c{path->directionMode ? 2 * x + up : x, y};
        *path->cursor++ = c;
        ++path->count;
        PolyPathExtendBounds(path, x, y);
    }
}

static bool lessCrossing(const PolyCrossing& a, const PolyCrossing& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// Quicksort with its own stack: stacking the larger part keeps the pending ranges within about
// log2 of the count. Ranges of 16 or fewer go to the insertion sort.
int PolyPathSortCrossings(PolyCrossing* c, uint32_t count) {
    if (count < 2) return 1;
    struct Range {
        int32_t lo, hi;
    };
    Range stack[8192];
    int sp = 0;
    int32_t lo = 0, hi = int32_t(count) - 1;
    for (;;) {
        while (hi - lo >= 16) {
            PolyCrossing pivot = c[lo + (hi - lo) / 2];
            int32_t i = lo, j = hi;
            while (i <= j) {
                while (lessCrossing(c[i], pivot)) ++i;
                while (lessCrossing(pivot, c[j])) --j;
                if (i <= j) std::swap(c[i++], c[j--]);
            }
            // Continue with the smaller part, keep the larger one.
            Range larger, smaller;
            if (j - lo > hi - i) {
                larger = {lo, j};
                smaller = {i, hi};
            } else {
                larger = {i, hi};
                smaller = {lo, j};
            }
            if (sp >= 8191) return 0;
            stack[sp++] = larger;
            lo = smaller.lo;
            hi = smaller.hi;
        }
        for (int32_t a = lo + 1; a <= hi; ++a) {  // short ranges: insertion
            PolyCrossing v = c[a];
            int32_t b = a - 1;
            while (b >= lo && lessCrossing(v, c[b])) {
                c[b + 1] = c[b];
                --b;
            }
            c[b + 1] = v;
        }
        if (sp == 0) return 1;
        Range r = stack[--sp];
        lo = r.lo;
        hi = r.hi;
    }
}

// The lengths of a row add up to width: in plain mode, crossings at 2 and 5 in a row of 10 give 2,
// 4, 4. rows needs room for up to count + height values and buf for count + 1. buf is shifted and
// sorted in place, so a second call with the same origin would shift it again.
int PolyPathBuildRuns(PolyPath* path, PolyCrossing* buf, uint16_t* rows, uint32_t count, int32_t minX, int32_t minY,
                      int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > 65535 || count > POLY_MAX_CROSSINGS) return 0;
    const bool dir = path && path->directionMode;
    // Doubled like the columns; an even offset leaves the direction bit intact.
    const int64_t offX = dir ? 2 * int64_t(minX) : minX;
    for (uint32_t i = 0; i < count; ++i) {
        buf[i].x = int32_t(buf[i].x - offX);
        buf[i].y -= minY;
    }
    if (!PolyPathSortCrossings(buf, count)) return 0;
    // An end mark on a row the loop does not reach, so that the last crossing finds no partner at
    // buf[k + 1].
    buf[count] = PolyCrossing{0, height + 1};
    uint16_t* out = rows;
    uint32_t k = 0;
    while (k < count && buf[k].y < 0) ++k;  // crossings above the box belong to no row
    for (int32_t row = 0; row < height; ++row) {
        int32_t prevEnd = -1, remaining = width;
        // Starts a run at column a: writes its gap, clamped to the row.
        auto startRun = [&](int32_t a) {
            int32_t gap = a - prevEnd - 1, start;
            // The start lies inside an earlier run or left of the box: after a run ending at 5, a
            // start at 4 writes gap 0 and goes on at 6.
            if (gap < 0) {
                *out++ = 0;
                start = prevEnd + 1;
            } else {
                gap = std::min(gap, remaining);
                *out++ = uint16_t(gap);
                remaining -= gap;
                start = a;
            }
            return start;
        };
        auto endRun = [&](int32_t start, int32_t b) {
            int32_t run = b - start + 1;
            run = std::clamp(run, 0, remaining);
            *out++ = uint16_t(run);
            remaining -= run;
            prevEnd = std::max(prevEnd, start + run - 1);
        };
        if (!dir) {
            while (k + 1 < count + 1 && buf[k].y == row && buf[k + 1].y == row) {
                int32_t start = startRun(buf[k].x);
                endRun(start, buf[k + 1].x);
                k += 2;
            }
            while (k < count && buf[k].y == row) ++k;  // an unpaired crossing
        } else {
            while (k < count && buf[k].y == row) {
                if (buf[k].x & 1) {  // upward crossing before any run: skipped
                    ++k;
                    continue;
                }
                // Downward crossings open a run and the last upward one before the next downward
                // closes it: down 2, down 4, up 6, up 9 make one run from 2 to 9.
                int32_t start = startRun(buf[k].x >> 1);
                while (k < count && buf[k].y == row && !(buf[k].x & 1)) ++k;
                int32_t b = INT32_MIN;
                while (k < count && buf[k].y == row && (buf[k].x & 1)) b = buf[k++].x >> 1;
                // Without an upward crossing no run is written here, and the row's remainder below
                // takes its place, filling to the right edge.
                if (b != INT32_MIN) endRun(start, b);
            }
        }
        if (remaining > 0) *out++ = uint16_t(remaining);
    }
    return 1;
}

int PolyPathScanConvert(PolyPath* path, PolyCrossing* buf, uint16_t* rows, int32_t* outW, int32_t* outH) {
    if (path->count == 0 || path->count > POLY_MAX_CROSSINGS) return 0;
    int64_t w = int64_t(path->maxX) - path->minX + 1, h = int64_t(path->maxY) - path->minY + 1;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return 0;
    if (outW) *outW = int32_t(w);
    if (outH) *outH = int32_t(h);
    return PolyPathBuildRuns(path, buf, rows, path->count, path->minX, path->minY, int32_t(w), int32_t(h));
}

void PolyPathMoveTo(PolyPath* path, PolyPoint start, PolyPoint startControl, int firstStep, PolyEdgeCallback cb,
                    void* arg) {
    path->current = path->startPoint = start;
    path->prevControl = path->startControl = startControl;
    path->firstStep = firstStep;
    path->segments = 0;
    path->callback = cb;
    path->callbackArg = arg;
}

// Draws from the current point, bent by the previous control, to the midpoint of that control and
// c1. With firstStep set it draws nothing, but moves to the midpoint and keeps c1 for closing.
void PolyPathCurveTo(PolyPath* path, PolyPoint c1) {
    const PolyPoint p0 = path->current, c0 = path->prevControl;
    const PolyPoint m{(c0.x + c1.x + 1) >> 1, (c0.y + c1.y + 1) >> 1};
    path->next = m;
    if (path->firstStep) {
        path->firstControl = c1;
        path->firstStep = 0;
    } else {
        // Forward differences in 1/256 units: value(k) = 256 p0 + 32 k (c0 - p0) + k^2 (p0 - 2 c0 + m).
        int64_t vx = 256 * int64_t(p0.x), vy = 256 * int64_t(p0.y);
        const int64_t ax = int64_t(p0.x) - 2 * c0.x + m.x, ay = int64_t(p0.y) - 2 * c0.y + m.y;
        // For p0 = 0, c0 = 16 and m = 16, ax is -16 and dx starts at 496, then 464; vx runs 496,
        // 960 and the points are 2, 4.
        int64_t dx = 32 * (int64_t(c0.x) - p0.x) + ax, dy = 32 * (int64_t(c0.y) - p0.y) + ay;
        PolyPoint prev = p0;
        for (int k = 1; k <= 16; ++k) {
            vx += dx;
            vy += dy;
            dx += 2 * ax;
            dy += 2 * ay;
            // Rounds to the nearest whole number. Division truncates towards zero, hence the
            // separate negative branch: -200 gives -1.
            auto floorDiv = [](int64_t v) { return int32_t((v + 128) >= 0 ? (v + 128) / 256 : -((-(v + 128) + 255) / 256)); };
            PolyPoint pt = k == 16 ? m : PolyPoint{floorDiv(vx), floorDiv(vy)};
            if (path->callback) path->callback(path, prev.x, prev.y, pt.x, pt.y, path->callbackArg);
            ++path->segments;
            prev = pt;
        }
    }
    path->current = m;
    path->prevControl = c1;
}

void PolyPathSmoothTo(PolyPath* path, PolyPoint p) {
    // Mirrors the previous control through p, so that the midpoint taken there is p itself:
    // control 3 and p = 10 give 17, and (3 + 17 + 1) >> 1 is 10.
    PolyPathCurveTo(path, PolyPoint{2 * p.x - path->prevControl.x, 2 * p.y - path->prevControl.y});
}

void PolyPathClose(PolyPath* path, int throughFirstControl, int closingWanted) {
    if (!closingWanted) return;
    PolyPathCurveTo(path, path->startPoint);
    PolyPathCurveTo(path, path->startControl);
    // The midpoint of startControl and firstControl is where the first step left the path, so this
    // piece ends on the first drawn point.
    if (throughFirstControl) PolyPathCurveTo(path, path->firstControl);
}

// Scales the points in place, cutting fractions towards zero (7 by 0.5 gives 3), then refits the
// element's box. If the bounds cannot be had, the points stay scaled and the box keeps its old
// values.
void GETransformPoints(LAYOUT_REC* page, GE_RECORD* ge, double fx, double fy) {
    if (!page || !ge || !GeHasPoints(ge) || ge->gPolypoints == -1) return;
    // The cell count ends the walk even if the links do not reach -1.
    for (int k = 0; k < LAYOUT_CELLS; ++k) {
        GE_POINT* pt = LayoutGetGEPoint(page, ge, k, nullptr);
        if (!pt) break;
        pt->geX = int16_t(int32_t(pt->geX * fx));
        pt->geY = int16_t(int32_t(pt->geY * fy));
        if (pt->gePNext == -1) break;
    }
    EngineRect r;
    if (!LayoutGetGEPointBounds(page, ge, -1, 0, 0, &r)) return;
    ge->gCrsr[0] = int16_t(r.left);
    ge->gCrsr[1] = int16_t(r.top);
    ge->gSize[0] = int16_t(r.right - r.left + 1);
    ge->gSize[1] = int16_t(r.bottom - r.top + 1);
}
