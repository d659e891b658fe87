// Native outline records to contours, and contours to parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace contourworks {

struct Point {
    double x, y;
    bool operator==(const Point&) const = default;
};
using Contour = std::vector<Point>;

// Reads polygons (header type 24, line and quadratic records) within bytes and
// within each polygon's own size; each quadratic becomes `steps` segments.
// Repeated points and contours of fewer than three distinct points are
// dropped. False for malformed data (nothing is read outside the buffer).
bool ParseNativeOutline(const std::uint8_t* data, std::size_t bytes, int steps, std::vector<Contour>& out);

// Twice the signed area (y up: positive counter-clockwise).
double SignedArea2(const Contour& c);
bool PointInContour(const Contour& c, const Point& p);

struct PartContours {
    Contour outer;               // clockwise
    std::vector<Contour> holes;  // counter-clockwise
};

// Nests contours by containment: even depth starts a part, odd depth is a hole of
// the part that directly contains it. Parts keep the contours' order.
std::vector<PartContours> NestContours(std::vector<Contour> contours);

}  // namespace contourworks
