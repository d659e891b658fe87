#include "outline_parse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace contourworks {

namespace {

std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// A 16.16 fixed number: fraction word, then signed integer word.
double Fixed(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p + 2)) + U16(p) / 65536.0; }
Point PointAt(const std::uint8_t* p) { return {Fixed(p), Fixed(p + 4)}; }

void Clean(Contour& c) {
    c.erase(std::unique(c.begin(), c.end()), c.end());
    while (c.size() > 1 && c.front() == c.back()) c.pop_back();
}

}  // namespace

bool ParseNativeOutline(const std::uint8_t* data, std::size_t bytes, int steps, std::vector<Contour>& out) {
    out.clear();
    if (!data || bytes == 0) return false;
    steps = std::clamp(steps, 1, 64);
    std::size_t pos = 0;
    while (pos < bytes) {
        if (bytes - pos < 16) return false;
        const std::uint32_t cb = U32(data + pos);
        const std::uint32_t type = U32(data + pos + 4);
        if (type != 24 || cb < 16 || cb > bytes - pos) return false;
        const std::size_t end = pos + cb;
        Contour c;
        Point current = PointAt(data + pos + 8);
        c.push_back(current);
        std::size_t p = pos + 16;
        while (p < end) {
            if (end - p < 4) return false;
            const std::uint16_t wType = U16(data + p);
            const std::size_t count = U16(data + p + 2);
            if (count == 0 || 4 + 8 * count > end - p) return false;
            const std::uint8_t* pts = data + p + 4;
            if (wType == 1) {
                for (std::size_t k = 0; k < count; ++k) c.push_back(current = PointAt(pts + 8 * k));
            } else if (wType == 2) {
                // Off-curve controls; the last point is on the curve, and the
                // midpoint of two controls is an implied on-curve point.
                if (count == 1) c.push_back(current = PointAt(pts));
                for (std::size_t k = 0; k + 1 < count; ++k) {
                    const Point ctrl = PointAt(pts + 8 * k);
                    Point e = PointAt(pts + 8 * (k + 1));
                    if (k + 2 < count) e = {(ctrl.x + e.x) / 2, (ctrl.y + e.y) / 2};
                    for (int i = 1; i <= steps; ++i) {
                        const double t = double(i) / steps, s = 1 - t;
                        c.push_back({s * s * current.x + 2 * s * t * ctrl.x + t * t * e.x,
                                     s * s * current.y + 2 * s * t * ctrl.y + t * t * e.y});
                    }
                    current = e;
                }
            } else {
                return false;
            }
            p += 4 + 8 * count;
        }
        Clean(c);
        if (c.size() >= 3) out.push_back(std::move(c));
        pos = end;
    }
    return true;
}

double SignedArea2(const Contour& c) {
    double a = 0;
    for (std::size_t i = 0, n = c.size(); i < n; ++i) {
        const Point& p = c[i];
        const Point& q = c[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

bool PointInContour(const Contour& c, const Point& p) {
    bool inside = false;
    for (std::size_t i = 0, n = c.size(), j = n - 1; i < n; j = i++) {
        const Point& a = c[i];
        const Point& b = c[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

namespace {

// A contains b when most of b's points lie inside a and a is the larger.
bool Contains(const Contour& a, double areaA, const Contour& b, double areaB) {
    if (areaA <= areaB) return false;
    std::size_t in = 0;
    for (const Point& p : b) in += PointInContour(a, p) ? 1 : 0;
    return 2 * in > b.size();
}

}  // namespace

std::vector<PartContours> NestContours(std::vector<Contour> contours) {
    const std::size_t n = contours.size();
    std::vector<double> area(n);
    for (std::size_t i = 0; i < n; ++i) area[i] = std::fabs(SignedArea2(contours[i]));
    std::vector<int> depth(n, 0), parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j || !Contains(contours[j], area[j], contours[i], area[i])) continue;
            ++depth[i];
            // The direct container is the smallest one.
            if (parent[i] < 0 || area[j] < area[static_cast<std::size_t>(parent[i])]) parent[i] = static_cast<int>(j);
        }
    }
    std::vector<PartContours> parts;
    std::vector<int> partOf(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 != 0) continue;
        Contour c = std::move(contours[i]);
        if (SignedArea2(c) > 0) std::reverse(c.begin(), c.end());
        partOf[i] = static_cast<int>(parts.size());
        parts.push_back({std::move(c), {}});
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        const int owner = parent[i] >= 0 ? partOf[static_cast<std::size_t>(parent[i])] : -1;
        if (owner < 0) continue;
        Contour c = std::move(contours[i]);
        if (SignedArea2(c) < 0) std::reverse(c.begin(), c.end());
        parts[static_cast<std::size_t>(owner)].holes.push_back(std::move(c));
    }
    return parts;
}

}  // namespace contourworks
