// The curve graph's mathematics: an ordered list of control points in pixels,
// the slope at each from a local polynomial fit, a cubic Hermite segment from
// each point to the next, and the small solver of the fit. 32-bit floats.
#pragma once
#include <cstdint>

struct CurvePoint {
    int32_t x, y;
    float a, b, c, d;  // the cubic of the segment that starts here, in t = (x - this x) / width
    float slope;       // dy/dx at this point
};
static_assert(sizeof(CurvePoint) == 28, "CurvePoint is 28 bytes");

struct SolverVector {
    int32_t count = 3;  // at most 3
    float v[3] = {0, 0, 0};
    // Over the left operand's element count.
    SolverVector add(const SolverVector& o) const;
    SolverVector subtract(const SolverVector& o) const;
    SolverVector multiply(float f) const;
    SolverVector divide(float f) const;
    void zero();
};

struct SolverMatrix {
    SolverVector rows[3];
    SolverVector rhs;
};

// Solves A c = r for the n x n system, n = rhs.count (1 to 3), by elimination
// on the copy it receives. A zero pivot gives a zero coefficient, not a NaN.
SolverVector SolveLinearSystem(SolverMatrix m);

class CurvePointList {
public:
    explicit CurvePointList(int32_t capacity);  // capacity 0 when the array cannot be had
    ~CurvePointList();
    CurvePointList(const CurvePointList&) = delete;
    CurvePointList& operator=(const CurvePointList&) = delete;

    // Index of the first point within 8 pixels of x, or -1.
    int32_t FindNear(int32_t x) const;
    // Index of the new point in x order (after points of equal x), or -1 when full.
    int32_t Insert(int32_t x, int32_t y);
    // Takes the point out; no recomputation. An index outside the list does nothing.
    void Remove(int32_t index);
    // Slopes, then the segment cubics.
    void Recompute();
    // The curve's y at x; the end points' y beyond them.
    float Evaluate(float x) const;

    int32_t count = 0;
    int32_t capacity = 0;
    CurvePoint* points = nullptr;
};
