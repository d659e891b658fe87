// The control point list of the curve graph and its spline.
#include "curve_spline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Insert keeps the points in x order and, from the second point on, runs Recompute, which gets
// each slope from a polynomial through up to three neighbouring points, solved by
// SolveLinearSystem. Recompute then turns each pair of neighbouring slopes into the cubic that
// Evaluate reads. The coefficients are stored, so after Remove or a direct edit of a point they
// are out of date until Recompute runs again.
SolverVector SolverVector::add(const SolverVector& o) const {
    SolverVector r = *this;
    for (int32_t i = 0; i < count && i < 3; ++i) r.v[i] = v[i] + o.v[i];
    return r;
}
SolverVector SolverVector::subtract(const SolverVector& o) const {
    SolverVector r = *this;
    for (int32_t i = 0; i < count && i < 3; ++i) r.v[i] = v[i] - o.v[i];
    return r;
}
SolverVector SolverVector::multiply(float f) const {
    SolverVector r = *this;
    for (int32_t i = 0; i < count && i < 3; ++i) r.v[i] = v[i] * f;
    return r;
}
SolverVector SolverVector::divide(float f) const {
    SolverVector r = *this;
    for (int32_t i = 0; i < count && i < 3; ++i) r.v[i] = v[i] / f;
    return r;
}
void SolverVector::zero() {
    count = 3;
    v[0] = v[1] = v[2] = 0;
}

SolverVector SolveLinearSystem(SolverMatrix m) {
    const int32_t n = std::clamp(m.rhs.count, 1, 3);
    SolverVector* A = m.rows;
    float* r = m.rhs.v;
    // The search goes on after a hit, so the last row with a non-zero entry in column i ends up at
    // position i. The right side is swapped along with the row to keep each equation whole.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i; j < n; ++j)
            if (A[j].v[i] != 0) {
                std::swap(A[j], A[i]);
                std::swap(r[j], r[i]);
            }
    // Two fit points of one x leave a zero pivot: its column counts for nothing.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = i + 1; k < n; ++k) {
            const float f = A[i].v[i] != 0 ? A[k].v[i] / A[i].v[i] : 0.0f;
            A[k] = A[k].subtract(A[i].multiply(f));
            r[k] = r[k] - f * r[i];
        }
    SolverVector x;
    x.zero();
    // The last unknown comes first: each row then needs only the coefficients already found to its
    // right.
    for (int32_t i = n - 1; i >= 0; --i) {
        float s = r[i];
        for (int32_t k = n - 1; k > i; --k) s = s - x.v[k] * A[i].v[k];
        x.v[i] = A[i].v[i] != 0 ? s / A[i].v[i] : 0.0f;
    }
    x.count = n;
    return x;
}

// A failed or skipped allocation leaves capacity 0, so Insert answers -1 and count stays 0.
CurvePointList::CurvePointList(int32_t cap) {
    if (cap > 0) points = static_cast<CurvePoint*>(std::calloc(size_t(cap), sizeof(CurvePoint)));
    capacity = points ? cap : 0;
}

CurvePointList::~CurvePointList() { std::free(points); }

// The first match wins, not the closest: with points at 10 and 16, x = 15 answers the point at 10.
int32_t CurvePointList::FindNear(int32_t x) const {
    for (int32_t i = 0; i < count; ++i)
        if (std::abs(points[i].x - x) < 8) return i;
    return -1;
}

int32_t CurvePointList::Insert(int32_t x, int32_t y) {
    if (count >= capacity) return -1;
    // A lone point has no segment, so nothing is computed; Evaluate answers its y everywhere.
    if (count == 0) {
        points[0] = CurvePoint{x, y, 0, 0, 0, 0, 0};
        count = 1;
        return 0;
    }
    int32_t at = count;
    if (count == 1) {
        at = x < points[0].x ? 0 : 1;
    } else {
        for (int32_t i = 0; i < count; ++i)
            if (points[i].x > x) {
                at = i;
                break;
            }
    }
    // The capacity test above leaves room for the shift by one, and memmove allows the overlap.
    std::memmove(points + at + 1, points + at, size_t(count - at) * sizeof(CurvePoint));
    points[at] = CurvePoint{x, y, 0, 0, 0, 0, 0};
    ++count;
    Recompute();
    return at;
}

void CurvePointList::Remove(int32_t index) {
    if (index < 0 || index >= count) return;
    std::memmove(points + index, points + index + 1, size_t(count - index - 1) * sizeof(CurvePoint));
    --count;
}

void CurvePointList::Recompute() {
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0, n = count;
        // With four points or more the fit takes the point and its neighbours, moved inward at the
        // ends: of five points, index 0 uses 0 to 2, index 3 uses 2 to 4 and index 4 also 2 to 4.
        if (count >= 4) {
            n = 3;
            start = i >= 2 ? i - 1 : 0;
            if (count - start < 3) start = count - 3;
        }
        SolverMatrix m;
        for (int32_t r = 0; r < n; ++r) {
            const float xr = float(points[start + r].x);
            float power = 1.0f;
            for (int32_t k = 0; k < n; ++k) {
                m.rows[r].v[k] = power;
                power = power * xr;
            }
            m.rows[r].count = n;
            m.rhs.v[r] = float(points[start + r].y);
        }
        m.rhs.count = n;
        const SolverVector c = SolveLinearSystem(m);
        const float xi = float(points[i].x);
        float slope = 0.0f, power = 1.0f;
        // This is the derivative of the fitted polynomial at the point. For (0, 0), (10, 10), (20,
        // 40) the fit is 0.1 x^2, giving slopes 0, 2 and 4; a single point gets 0.
        for (int32_t k = 1; k < n; ++k) {
            slope = slope + float(k) * c.v[k] * power;
            power = power * xi;
        }
        points[i].slope = slope;
    }
    for (int32_t i = 0; i + 1 < count; ++i) {
        CurvePoint& p = points[i];
        const float dx = float(points[i + 1].x - p.x), dy = float(points[i + 1].y - p.y);
        const float s0 = p.slope, s1 = points[i + 1].slope;
        p.a = float(p.y);
        p.b = dx * s0;
        // The slopes are per pixel while t runs from 0 to 1, hence the factor dx. In the example
        // above the first segment gets b = 0, c = 30 - 20 = 10, d = -20 + 20 = 0, so t = 0.5 gives
        // 2.5. The last point starts no segment and its cubic is not updated.
        p.c = 3 * dy - 2 * dx * s0 - dx * s1;
        p.d = -2 * dy + dx * s0 + dx * s1;
    }
}

float CurvePointList::Evaluate(float x) const {
    if (count <= 0) return 0.0f;
    if (x <= float(points[0].x)) return float(points[0].y);
    const CurvePoint& last = points[count - 1];
    if (x > float(last.x)) return float(last.y);
    // The strict comparison gives an x exactly on a point to the segment that ends there, at t =
    // 1.
    int32_t i = count - 1;
    while (i > 0 && !(float(points[i].x) < x)) --i;
    if (i >= count - 1) return float(last.y);
    const CurvePoint& p = points[i];
    const float width = float(points[i + 1].x - p.x);
    // A segment of no width stands for its right point.
    if (!(width > 0)) return float(points[i + 1].y);
    const float t = (x - float(p.x)) / width;
    const float t2 = t * t, t3 = t2 * t;
    float y = p.d * t3;
    y = y + p.c * t2;
    y = y + p.b * t;
    y = y + p.a;
    return y;
}
