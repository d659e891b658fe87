// A double-precision path of drawing commands, flattened into polylines and
// stroked into closed outline polygons with a width, joins and caps. Polyline
// lists hold subpaths [n, closed, x0, y0, x1, y1, ...] where n counts every
// double of the subpath, its two header values included. Matrices are
// (a, b, c, d, tx, ty): a point maps to (a x + c y + tx, b x + d y + ty).
// Angles are given in degrees and kept in radians.
#pragma once
#include <stdint.h>

#include <initializer_list>
#include <vector>

namespace nql {

class CPathv {
public:
    enum Command : int32_t {
        kMoveTo = 1, kRMoveTo, kLineTo, kRLineTo, kCurveTo, kRCurveTo, kArc, kArcN, kArcTo, kClosePath
    };
    enum Cap : uint32_t { kButtCap = 0, kRoundCap = 1, kSquareCap = 2 };
    enum Join : uint32_t { kMiterJoin = 0, kRoundJoin = 1, kBevelJoin = 2 };

    CPathv();
    CPathv(const CPathv& other) = default;
    CPathv& operator=(const CPathv& other) = default;
    virtual ~CPathv();

    void Reset();
    void Clear();

    void MoveTo(double x, double y);
    void RMoveTo(double dx, double dy);
    void LineTo(double x, double y);
    void RLineTo(double dx, double dy);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void RCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Arc(double cx, double cy, double radius, double startDegrees, double endDegrees);
    void ArcN(double cx, double cy, double radius, double startDegrees, double endDegrees);
    void ArcTo(double x1, double y1, double x2, double y2, double radius);
    void ClosePath();

    void Flatten(const double* matrix);
    void Stroke();
    int32_t StrokePath(const double* matrix);
    void FlattenAndStroke(const double* matrix);
    void EnsureFlattened(const double* matrix);
    int32_t SetFromPath(const double* matrix, CPathv* other);
    int32_t IsEmpty() const;

    // The lists, as they stand.
    const std::vector<int32_t>& Commands() const { return commands_; }
    const std::vector<double>& Arguments() const { return arguments_; }
    const std::vector<double>& Flattened() const { return flattened_; }
    const std::vector<double>& Outline() const { return outline_; }

private:
    void add(int32_t code, std::initializer_list<double> arguments);
    void strokeSubpath(const double* values, int32_t count, bool closed);

    std::vector<int32_t> commands_;
    std::vector<double> arguments_;
    std::vector<double> flattened_;
    double lastMatrix_[6];
    double referenceMatrix_[6];
    uint32_t commandsChanged_ = 1;
    std::vector<double> outline_;
    uint32_t outlineStale_ = 0;
    uint32_t flattenedOnly_ = 0;

public:
    // Line width, cap, join, miter limit and the reserved flag (fields in this order, after the lists).
    double width = 2.0;
    uint32_t cap = kRoundCap;
    uint32_t join = kRoundJoin;
    double miterLimit = 10.0;
    uint32_t reserved = 0;
};

}  // namespace nql
