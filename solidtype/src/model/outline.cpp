// Glyph outline: the native outline records turned into closed contours, cleaned of
// duplicate points and self-intersection loops, oriented, and grouped into outer
// contours with their holes.
#include "glyph_model.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace solidtype {

void GlyphContour::ReverseContour() {
    std::reverse(points.begin(), points.end());
    clockwise = clockwise ? 0 : 1;
}

void ReverseContour(GlyphContour& contour) { contour.ReverseContour(); }

namespace {

// Reads the buffer as little-endian 16-bit words, never past its end.
class WordReader {
public:
    WordReader(const std::uint8_t* data, std::size_t words) : data_(data), words_(words) {}
    std::size_t size() const { return words_; }
    std::uint16_t u(std::size_t i) const {
        return static_cast<std::uint16_t>(data_[2 * i] | (data_[2 * i + 1] << 8));
    }
    std::int16_t s(std::size_t i) const { return static_cast<std::int16_t>(u(i)); }
    // A FIXED at word i: fraction word then signed integer word.
    double fixedAt(std::size_t i) const { return s(i + 1) + u(i) / 65536.0; }

private:
    const std::uint8_t* data_;
    std::size_t words_;
};

struct Point2 {
    double x, y;
};

// Parses the curve records of one polygon between word indices [begin, end).
// Returns false when a record is malformed (runs past the polygon, or a spline with
// fewer than two points).
bool ParsePolygonRecords(const WordReader& w, std::size_t begin, std::size_t end, Point2 current, int steps,
                         GlyphContour& contour) {
    std::size_t j = begin;
    while (j < end) {
        if (end - j < 2) return false;
        std::uint16_t type = w.u(j);
        std::size_t n = w.u(j + 1);
        // A record is a type word, a count word and n points of four words each. Testing the whole
        // record against the space left lets the loops below read without further checks.
        std::size_t need = 2 + 4 * n;
        if (need > end - j) return false;
        std::size_t p = j + 2;
        if (type == 1) {
            for (std::size_t k = 0; k < n; ++k, p += 4) {
                // Only the whole-number words are stored, so 10.75 becomes 10 and -1.25 becomes
                // -2, while current keeps the fraction as the start of a following curve.
                contour.points.push_back({double(w.s(p + 1)), double(w.s(p + 3)), 0});
                current = {w.fixedAt(p), w.fixedAt(p + 2)};
            }
        } else {
            if (n < 2) return false;
            std::vector<Point2> q(n);
            for (std::size_t k = 0; k < n; ++k, p += 4) q[k] = {w.fixedAt(p), w.fixedAt(p + 2)};
            const double s = steps;
            for (std::size_t k = 0; k + 1 < n; ++k) {
                // Two neighbouring control points imply a curve point midway between them. With n
                // = 3 the first piece takes the midpoint of q[0] and q[1] as its end, the second
                // takes q[2].
                Point2 e = (k + 2 < n) ? Point2{(q[k].x + q[k + 1].x) / 2, (q[k].y + q[k + 1].y) / 2} : q[n - 1];
                Point2 a{current.x - 2 * q[k].x + e.x, current.y - 2 * q[k].y + e.y};
                // Forward differences: d is the first step along the quadratic and dd the constant
                // change of that step, so a point costs only additions. With current 0, control 0,
                // end 144 and 12 steps, d = 1 and dd = 2, giving 1, 4, 9 and so on.
                Point2 d{2 * (q[k].x - current.x) / s + a.x / (s * s), 2 * (q[k].y - current.y) / s + a.y / (s * s)};
                Point2 dd{2 * a.x / (s * s), 2 * a.y / (s * s)};
                for (int i = 1; i < steps; ++i) {
                    current.x += d.x;
                    current.y += d.y;
                    d.x += dd.x;
                    d.y += dd.y;
                    contour.points.push_back({current.x, current.y, 0});
                }
            }
        }
        j += need;
    }
    return true;
}

}  // namespace

void ParseOutline(std::vector<GlyphContour>& contours, const std::uint8_t* buffer, std::size_t byteCount,
                  int splineSteps, int* polygonCount) {
    int count = 0;
    const WordReader w(buffer, buffer ? byteCount / 2 : 0);
    std::size_t i = 0;
    while (i + 8 <= w.size()) {
        int words = w.s(i) / 2;  // the header's byte count, low 16 bits, signed
        // This also keeps the loop moving, since a size of 0 would leave i where it is.
        if (words < 8) break;    // a polygon smaller than its header: nothing more to trust
        std::size_t end = i + static_cast<std::size_t>(words);
        if (end > w.size()) break;  // runs past the outline data
        if (w.s(i + 2) == 24) {
            GlyphContour contour;
            contour.points.push_back({double(w.s(i + 5)), double(w.s(i + 7)), 0});
            Point2 start{w.fixedAt(i + 4), w.fixedAt(i + 6)};
            if (ParsePolygonRecords(w, i + 8, end, start, splineSteps, contour)) {
                auto& pts = contour.points;
                pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
                contours.push_back(std::move(contour));
                ++count;
            }
        }
        i = end;
    }
    for (auto& c : contours) {
        auto& pts = c.points;
        // Drops the first point when the last repeats it, because later steps close the contour
        // from last to first themselves. A one-point contour matches itself and becomes empty;
        // NestContours discards it.
        if (!pts.empty() && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
            pts.erase(pts.begin());
    }
    // Loops go first, since one at the lowest point could wind the other way and mislead
    // OrientContour.
    for (auto& c : contours) RemoveLoops(c);
    for (auto& c : contours) OrientContour(c);
    if (polygonCount) *polygonCount = count;
}

bool SegmentsIntersect(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
    double d = (p2.x - p1.x) * (p4.y - p3.y) - (p4.x - p3.x) * (p2.y - p1.y);
    if (d == 0) return false;
    double t = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / d;
    double u = ((p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x)) / d;
    // Both ends are included, so segments that merely share a point do intersect; RemoveLoops must
    // therefore skip adjacent edges.
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Removes the points [from, to) or, if that run is more than half the contour, what lies around
// it. Either way at least one point goes when from < to, which is what ends the loop in
// RemoveLoops.
void CutLoop(GlyphContour& contour, std::size_t from, std::size_t to) {
    auto& pts = contour.points;
    const std::size_t n = pts.size();
    if (to > n) to = n;
    if (from >= to) return;
    if (to - from <= n / 2) {
        pts.erase(pts.begin() + from, pts.begin() + to);
        return;
    }
    // The run is the larger part: keep it, less the points at the crossing.
    if (to < n) pts.erase(pts.begin() + (to - 1), pts.end());
    // With n = 10, from = 2 and to = 9, points 8 and 9 have gone and 0 to 2 go now, leaving 3 to
    // 7.
    pts.erase(pts.begin(), pts.begin() + std::min(from + 1, pts.size()));
}

void RemoveLoops(GlyphContour& contour) {
    auto& pts = contour.points;
    for (;;) {
        const std::size_t n = pts.size();
        if (n <= 3) return;
        bool cut = false;
        // An edge is tested against at most ten later ones, starting two ahead because its
        // neighbour shares a point. A cut makes the indices stale, so the search then starts over.
        for (std::size_t a = 0; a + 3 <= n && !cut; ++a) {
            int tests = 0;
            for (std::size_t b = a + 2; b + 1 < n && tests < 10; ++b, ++tests) {
                if (SegmentsIntersect(pts[a], pts[a + 1], pts[b], pts[b + 1])) {
                    CutLoop(contour, a + 1, b + 1);
                    cut = true;
                    break;
                }
            }
        }
        if (!cut) {
            for (std::size_t b = 1; b + 3 <= n; ++b) {
                if (SegmentsIntersect(pts[n - 1], pts[0], pts[b], pts[b + 1])) {
                    CutLoop(contour, b + 1, n);
                    cut = true;
                    break;
                }
            }
        }
        if (!cut) return;
    }
}

void OrientContour(GlyphContour& contour) {
    const auto& pts = contour.points;
    const std::size_t n = pts.size();
    if (n == 0) return;
    std::size_t low = 0;
    for (std::size_t i = 1; i < n; ++i) {
        // The lowest point, rightmost on ties, is an extreme of the shape, so the turn there shows
        // the winding of the whole contour.
        if (pts[i].y < pts[low].y || (pts[i].y == pts[low].y && pts[i].x > pts[low].x)) low = i;
    }
    std::size_t prev = (low + n - 1) % n, next = (low + 1) % n;
    const Vec3& p = pts[low];
    auto turn = [&] {
        return (p.x - pts[prev].x) * (pts[next].y - p.y) - (p.y - pts[prev].y) * (pts[next].x - p.x);
    };
    double o = turn();
    for (std::size_t guard = 0; std::fabs(o) <= 0.00001 && guard < n; ++guard) {
        prev = (prev + n - 1) % n;
        next = (next + 1) % n;
        if (prev == low || next == low || prev == next) break;
        o = turn();
    }
    // For the square (0,0), (4,0), (4,4), (0,4) the chosen corner is (4,0) and the turn is 4 x 4 =
    // 16, so it is counter-clockwise. A turn of exactly 0 counts as clockwise.
    contour.clockwise = (o > 0) ? 0 : 1;
}

bool PointInContour(const GlyphContour& contour, double x, double y) {
    const auto& pts = contour.points;
    const std::size_t n = pts.size();
    if (n == 0) return false;
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& cur = pts[i];
        const Vec3& prev = pts[(i + n - 1) % n];
        // The range is half-open in y, so a vertex where the outline passes through the ray is
        // counted once. Horizontal edges are skipped, which keeps the divisor below from being 0.
        if ((cur.y <= y && y < prev.y) || (prev.y <= y && y < cur.y)) {
            double xAt = cur.x + (prev.x - cur.x) * (y - cur.y) / (prev.y - cur.y);
            if (xAt > x) inside = !inside;
        }
    }
    return inside;
}

// Returns 1 when every point of a is inside b, 3 when only some are, 2 when none is but the first
// point of b is inside a, and 0 otherwise.
int ContainmentCode(const GlyphContour& a, const GlyphContour& b) {
    std::size_t in = 0;
    for (const auto& p : a.points)
        if (PointInContour(b, p.x, p.y)) ++in;
    if (in > 0) return in == a.points.size() ? 1 : 3;
    if (!b.points.empty() && PointInContour(a, b.points[0].x, b.points[0].y)) return 2;
    return 0;
}

void ApplyShear(GlyphContour& contour, const GlyphMetricsRec& metrics, double ratio) {
    if (ratio == 0) return;
    // Points level with the origin's y stay put. With origin y 700 and ratio 0.25, a point at y =
    // 100 moves by -600 x 0.25 = -150.
    for (auto& p : contour.points) p.x += (p.y - metrics.gmptGlyphOrigin.y) * ratio;
}

void NestContours(GlyphModel& model, std::vector<GlyphContour>& contours) {
    model.groups.clear();
    model.groupCount = 0;
    const std::size_t n = contours.size();
    if (n == 0) return;

    // table[a][b]: how contour a lies relative to contour b.
    std::vector<int> table(n * n, 0);
    auto at = [&](std::size_t a, std::size_t b) -> int& { return table[a * n + b]; };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            int code = ContainmentCode(contours[i], contours[j]);
            at(i, j) = code;
            at(j, i) = code == 1 ? 2 : code == 2 ? 1 : code;
        }
    }
    // Depth counts the contours around each one; even depths become outer contours and odd ones
    // holes.
    std::vector<int> depth(n, 0);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            if (at(a, b) == 1) ++depth[a];

    std::vector<bool> placed(n, false);
    std::vector<std::vector<std::size_t>> opened;

    std::function<void(std::size_t, std::size_t, int)> addHoles;
    std::function<void(std::size_t, int)> addIslands;
    addHoles = [&](std::size_t group, std::size_t outer, int d) {
        for (std::size_t h = 0; h < n; ++h) {
            if (placed[h] || h == outer || at(h, outer) != 1 || depth[h] != d) continue;
            // Indexed afresh rather than held by reference, since addIslands can grow opened and
            // move its elements.
            opened[group].push_back(h);
            placed[h] = true;
            addIslands(h, d + 1);
        }
    };
    // An island starts a group of its own. For a ring with a letter inside, the depths are 0
    // (ring), 1 (its hole), 2 (letter) and 3 (the letter's hole), giving the groups {0, 1} and {2,
    // 3}.
    addIslands = [&](std::size_t hole, int d) {
        for (std::size_t k = 0; k < n; ++k) {
            if (placed[k] || k == hole || at(k, hole) != 1 || depth[k] != d) continue;
            opened.push_back({k});
            placed[k] = true;
            addHoles(opened.size() - 1, k, d + 1);
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i] || depth[i] != 0) continue;
        opened.push_back({i});
        placed[i] = true;
        addHoles(opened.size() - 1, i, 1);
    }

    for (const auto& members : opened) {
        GlyphContour& outer = contours[members[0]];
        // BuildWalls picks the offset side from the direction of travel, so outer contours must
        // run clockwise and holes counter-clockwise for both to move the same way relative to the
        // solid.
        if (!outer.clockwise) outer.ReverseContour();
        if (outer.points.empty()) continue;
        ContourGroup group;
        group.outer = std::move(outer);
        for (std::size_t k = 1; k < members.size(); ++k) {
            GlyphContour& hole = contours[members[k]];
            if (hole.clockwise) hole.ReverseContour();
            group.holes.push_back(std::move(hole));
        }
        model.groups.push_back(std::move(group));
    }
    model.groupCount = static_cast<int>(model.groups.size());

    // A horizontal shear changes neither nesting nor winding, so it can wait until the groups are
    // settled.
    for (auto& g : model.groups) {
        ApplyShear(g.outer, model.metrics, model.shearRatio);
        for (auto& h : g.holes) ApplyShear(h, model.metrics, model.shearRatio);
    }
}

}  // namespace solidtype
