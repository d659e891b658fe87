// Paths: commands, lazy flattening into polylines and stroking into outlines.
#include "path_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nql {

namespace {

// Records drawing commands, turns them into polylines when they are needed, and turns the
// polylines into closed outlines. Polylines and outlines share one flat layout of doubles: each
// subpath starts with its total length including the two header values, then a closed flag, then
// x, y pairs, so three points make a length of 8. Builder writes this layout for both steps.
// Flatten fills flattened_ from commands_ and arguments_, and Stroke fills outline_ from
// flattened_. The flags commandsChanged_, outlineStale_ and flattenedOnly_ decide which step has
// to run again, so code that changes one list must set the matching flag.
constexpr double kRadians = 0.017453292519943295;  // one degree
constexpr double kPi = 3.14159265358979323846;

struct P {
    double x, y;
};
bool same(P a, P b) { return a.x == b.x && a.y == b.y; }
P mid(P a, P b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double dist2(P a, P b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Appends subpaths to a polyline list.
class Builder {
public:
    explicit Builder(std::vector<double>& list) : list_(list) {}
    void start(bool closed = false) {
        // An index is kept, not a pointer, because push_back may move the vector's storage.
        at_ = int64_t(list_.size());
        list_.push_back(2);
        list_.push_back(closed ? 1 : 0);
    }
    // Needs a current subpath from start(). The header length grows with each point, so the list
    // can be walked at any moment.
    void add(P p) {
        list_.push_back(p.x);
        list_.push_back(p.y);
        list_[size_t(at_)] += 2;
    }
    bool has() const { return at_ >= 0; }
    bool closed() const { return at_ >= 0 && list_[size_t(at_) + 1] != 0; }
    void close() {
        if (at_ >= 0) list_[size_t(at_) + 1] = 1;
    }
    // Cuts the list back to the header of the current subpath. Earlier subpaths stay, but has() is
    // false until the next start().
    void drop() {
        if (at_ >= 0) list_.resize(size_t(at_));
        at_ = -1;
    }
    // The last point of the list (of any subpath).
    P last() const { return {list_[list_.size() - 2], list_[list_.size() - 1]}; }
    // The n-th point of the current subpath, counted from its end when negative.
    P point(int64_t n) const {
        const int64_t count = (int64_t(list_[size_t(at_)]) - 2) / 2;
        const int64_t k = n < 0 ? count + n : n;
        const size_t i = size_t(at_) + 2 + size_t(2 * k);
        return {list_[i], list_[i + 1]};
    }
    int64_t points() const { return at_ < 0 ? 0 : (int64_t(list_[size_t(at_)]) - 2) / 2; }

    // Points at a1 + k steps of one degree towards a2, k from 0 (with the first
    // point) or 1 up to the whole degrees of the sweep.
    void arc(P c, double r, double a1, double a2, bool first) {
        const double dir = a2 - a1 >= 0 ? 1 : -1;
        // The sweep in whole degrees (a hair added: 90 degrees in radians is 90 steps).
        const int64_t n = int64_t(std::fabs(a2 - a1) / kRadians + 1e-9);
        for (int64_t k = first ? 0 : 1; k <= n; ++k) {
            const double a = a1 + double(k) * dir * kRadians;
            add({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
    }

private:
    std::vector<double>& list_;
    int64_t at_ = -1;
};

// The crossing of the lines through a0, a1 and b0, b1; false when they do not
// cross (parallel in opposite directions, or both vertical or both horizontal).
bool crossing(P a0, P a1, P b0, P b1, P* out) {
    const bool vA = a0.x == a1.x, hA = a0.y == a1.y, vB = b0.x == b1.x, hB = b0.y == b1.y;
    // A segment of zero length counts as both vertical and horizontal. Sorting out the vertical
    // cases first keeps the slopes below free of a division by zero.
    if ((vA && vB) || (hA && hB)) return false;
    if (vA) {
        const double sB = (b1.y - b0.y) / (b1.x - b0.x);
        *out = {a0.x, hB ? b0.y : b0.y + sB * (a0.x - b0.x)};
        return true;
    }
    if (vB) {
        const double sA = (a1.y - a0.y) / (a1.x - a0.x);
        *out = {b0.x, hA ? a0.y : a0.y + sA * (b0.x - a0.x)};
        return true;
    }
    const double sA = (a1.y - a0.y) / (a1.x - a0.x), sB = (b1.y - b0.y) / (b1.x - b0.x);
    if (hA) {
        *out = {b0.x + (a0.y - b0.y) / sB, a0.y};
        return true;
    }
    if (hB) {
        *out = {a0.x + (b0.y - a0.y) / sA, b0.y};
        return true;
    }
    // The tolerance is relative to the slopes. Slopes 1 and 1.1 differ by 0.1, more than 0.025 *
    // 2.1 = 0.0525, so the lines are intersected. Slopes 1 and 1.04 differ by 0.04, less than
    // 0.051, and count as parallel, as their crossing could lie very far away.
    if (std::fabs(sA - sB) > 0.025 * std::fabs(sA + sB)) {
        const double x = (b0.y - a0.y + sA * a0.x - sB * b0.x) / (sA - sB);
        *out = {x, a0.y + sA * (x - a0.x)};
        return true;
    }
    // Nearly parallel: going the same way they meet between the segments.
    if ((a1.x - a0.x) * (b1.x - b0.x) + (a1.y - a0.y) * (b1.y - b0.y) > 0) {
        *out = mid(a1, b0);
        return true;
    }
    return false;
}

struct Segment {
    P a, b;
};

// The segment moved by the half width to one side.
Segment offsetSegment(P a, P b, double w) {
    const double angle = std::atan2(-(b.y - a.y), b.x - a.x) + kPi / 2;
    const P d{w * std::cos(angle), -w * std::sin(angle)};
    return {{a.x + d.x, a.y + d.y}, {b.x + d.x, b.y + d.y}};
}

double sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Connects the offset edge a0-a1 to the next one, b0-b1. The caller has already added a0, and b1
// is left to the next join or to the end of the side. Unless the edges cross on the inner side,
// both a1 and b0 are added, which alone gives a bevel; round and miter joins put points between
// them.
void joinSegments(Builder& out, P a0, P a1, P b0, P b1, uint32_t kind, double w, double miterLimit) {
    P i;
    if (crossing(a0, a1, b0, b1, &i)) {
        // A negative product means that the crossing lies between a0 and a1 on that axis. A
        // horizontal edge gives ty = 0, so x decides. For the path (0,0), (10,0), (10,-10) with w
        // = 1 the edges cross at (9,-1): tx = 9 * -1 is negative, and this one point replaces a1
        // and b0.
        const double ty = (i.y - a0.y) * (i.y - a1.y), tx = (i.x - a0.x) * (i.x - a1.x);
        if (ty < 0 || (ty == 0 && tx < 0)) {
            out.add(i);  // the inner side
            return;
        }
        const P m = mid(a1, b0);
        // A crossing outside the edge but nearer to its start is mirrored through m, so that the
        // round and miter code below works from the opposite side of m.
        if (tx > 0 && dist2(i, a0) < dist2(i, a1)) i = {2 * m.x - i.x, 2 * m.y - i.y};
        out.add(a1);
        if (kind == CPathv::kRoundJoin) {
            // The centre lies on the line through the crossing and m, beyond m;
            // rounding may take the square below 0.
            const double h = std::sqrt(std::max(0.0, w * w - dist2(a1, b0) / 4));
            double dx = m.x - i.x, dy = m.y - i.y;
            if (i.x == m.x) {
                dx = 0;
                dy = sign(dy);
            } else if (i.y == m.y) {
                dx = sign(dx);
                dy = 0;
            } else {
                const double len = std::sqrt(dx * dx + dy * dy);
                dx /= len;
                dy /= len;
            }
            if (dx != 0 || dy != 0) {
                const P c{m.x + h * dx, m.y + h * dy};
                const double s = std::atan2(a1.y - c.y, a1.x - c.x);
                double e = std::atan2(b0.y - c.y, b0.x - c.x);
                // atan2 jumps from pi to -pi. A start of 170 and an end of -170 degrees becomes
                // 170 to 190, a sweep of 20 degrees and not one of 340 the other way round.
                if ((s < 0) != (e < 0) && e < 0) e += 2 * kPi;
                out.arc(c, w, s, e, false);
            }
        } else if (kind == CPathv::kMiterJoin) {
            // The tip is added only while the ratio stays within the limit. A right angle with w =
            // 1 gives (0.707 + 1) / 2 = 0.85. A limit of 1 or less turns every miter into a bevel.
            if (miterLimit > 1 && (std::sqrt(dist2(i, m)) + w) / (2 * w) <= miterLimit) out.add(i);
        }
    } else {
        out.add(a1);
        if (kind == CPathv::kRoundJoin) {
            // Without a crossing, as when the path turns straight back, the join is a half circle
            // around the middle of a1 and b0.
            const P c = mid(a1, b0);
            const double s = std::atan2(a1.y - c.y, a1.x - c.x);
            out.arc(c, w, s, s + kPi, false);
        }
    }
    out.add(b0);
}

// Adds only the points between x2, the end of one side, and y1, the start of the other. For a line
// ending at (10,0) with w = 1, a square cap adds (11,-1) and (11,1). Any other kind adds nothing,
// and the straight edge from x2 to y1 is the flat end.
void addCap(Builder& out, P x1, P x2, P y1, P y2, uint32_t kind, double w) {
    if (kind == CPathv::kRoundCap) {
        const P c = mid(x2, y1);
        const double s = std::atan2(x2.y - c.y, x2.x - c.x);
        out.arc(c, w, s, s + kPi, false);
    } else if (kind == CPathv::kSquareCap) {
        const double lx = std::sqrt(dist2(x1, x2)), ly = std::sqrt(dist2(y1, y2));
        if (lx > 0) out.add({x2.x + w * (x2.x - x1.x) / lx, x2.y + w * (x2.y - x1.y) / lx});
        if (ly > 0) out.add({y1.x + w * (y1.x - y2.x) / ly, y1.y + w * (y1.y - y2.y) / ly});
    }
}

const double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Compares bits, so 0.0 and -0.0 count as different. In Flatten that costs at most a repeated
// calculation.
bool sameMatrix(const double* a, const double* b) { return std::memcmp(a, b, 6 * sizeof(double)) == 0; }

}  // namespace

CPathv::CPathv() { Reset(); }

CPathv::~CPathv() = default;

void CPathv::Reset() {
    commands_.clear();
    arguments_.clear();
    flattened_.clear();
    outline_.clear();
    commands_.reserve(100);
    arguments_.reserve(200);
    flattened_.reserve(500);
    outline_.reserve(2000);
    std::copy(kIdentity, kIdentity + 6, referenceMatrix_);
    std::copy(kIdentity, kIdentity + 6, lastMatrix_);
    commandsChanged_ = 1;
    outlineStale_ = 0;
    flattenedOnly_ = 0;
    width = 2.0;
    cap = kRoundCap;
    join = kRoundJoin;
    miterLimit = 10.0;
    reserved = 0;
}

// Unlike Reset, this keeps the pen settings and the reference matrix. It also ends the
// polyline-only state, so new commands count again.
void CPathv::Clear() {
    commands_.clear();
    arguments_.clear();
    flattened_.clear();
    outline_.clear();
    commandsChanged_ = 1;
    outlineStale_ = 1;
    std::copy(referenceMatrix_, referenceMatrix_ + 6, lastMatrix_);
    flattenedOnly_ = 0;
}

// Codes and arguments lie in separate lists without links between them. Flatten walks both in step
// using its kArguments table, so each code must be stored with exactly the number of values listed
// there.
void CPathv::add(int32_t code, std::initializer_list<double> arguments) {
    commands_.push_back(code);
    arguments_.insert(arguments_.end(), arguments);
    commandsChanged_ = 1;
}

void CPathv::MoveTo(double x, double y) { add(kMoveTo, {x, y}); }
void CPathv::RMoveTo(double dx, double dy) { add(kRMoveTo, {dx, dy}); }
void CPathv::LineTo(double x, double y) { add(kLineTo, {x, y}); }
void CPathv::RLineTo(double dx, double dy) { add(kRLineTo, {dx, dy}); }
void CPathv::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    add(kCurveTo, {x1, y1, x2, y2, x3, y3});
}
void CPathv::RCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    add(kRCurveTo, {x1, y1, x2, y2, x3, y3});
}
void CPathv::Arc(double cx, double cy, double r, double a1, double a2) {
    // Angles are stored in radians, the unit that Flatten passes on to Builder::arc.
    add(kArc, {cx, cy, r, a1 * kRadians, a2 * kRadians});
}
void CPathv::ArcN(double cx, double cy, double r, double a1, double a2) {
    add(kArcN, {cx, cy, r, a1 * kRadians, a2 * kRadians});
}
void CPathv::ArcTo(double x1, double y1, double x2, double y2, double r) { add(kArcTo, {x1, y1, x2, y2, r}); }
void CPathv::ClosePath() { add(kClosePath, {}); }

namespace {

// The arc tangent to the lines p0-p1 and p1-p2 with radius r; nothing for
// collinear or coinciding points.
void tangentArc(Builder& out, P p0, P p1, P p2, double r) {
    if (same(p0, p1) || same(p1, p2)) return;
    // The cross product of the two directions is 0 for collinear points, where no circle touches
    // both lines at one place.
    const double cr = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    if (cr == 0 || !std::isfinite(cr)) return;
    // Each line moved by r towards the midpoint of the other segment.
    auto moved = [&](P a, P b, P towards, P* from, P* dir) {
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        double nx = -dy / len, ny = dx / len;
        if ((towards.x - a.x) * nx + (towards.y - a.y) * ny < 0) nx = -nx, ny = -ny;
        *from = {a.x + r * nx, a.y + r * ny};
        *dir = {dx, dy};
    };
    P f1, d1, f2, d2;
    moved(p0, p1, mid(p1, p2), &f1, &d1);
    moved(p1, p2, mid(p0, p1), &f2, &d2);
    const double den = d1.x * d2.y - d1.y * d2.x;
    if (den == 0) return;
    // The centre is where the two moved lines meet. For (0,0), (10,0), (10,10) and r = 2 they are
    // y = 2 and x = 8, so c is (8,2). Projecting it back gives the touching points (8,0) and
    // (10,2), and the arc runs from -90 to 0 degrees.
    const double t = ((f2.x - f1.x) * d2.y - (f2.y - f1.y) * d2.x) / den;
    const P c{f1.x + t * d1.x, f1.y + t * d1.y};
    auto project = [&](P a, P d) {
        const double k = ((c.x - a.x) * d.x + (c.y - a.y) * d.y) / (d.x * d.x + d.y * d.y);
        return P{a.x + k * d.x, a.y + k * d.y};
    };
    const P t1 = project(p0, d1), t2 = project(p1, d2);
    double a1 = std::atan2(t1.y - c.y, t1.x - c.x), a2 = std::atan2(t2.y - c.y, t2.x - c.x);
    // When the corner opens to the right, the arc lies left of its centre, where atan2 jumps.
    // Raising negative angles by a full turn makes 135 and -135 degrees into 135 and 225, a sweep
    // of 90.
    if (p0.x >= p1.x && p2.x >= p1.x) {
        if (a1 < 0) a1 += 2 * kPi;
        if (a2 <= 0) a2 += 2 * kPi;
    }
    out.arc(c, r, a1, a2, true);
}

}  // namespace

// Does nothing when only polylines are held, or when neither the commands nor the matrix changed
// since the last run. A null matrix means the reference matrix, and then the points are stored
// without a transformation.
void CPathv::Flatten(const double* matrix) {
    if (flattenedOnly_) return;
    const double* m = matrix ? matrix : referenceMatrix_;
    if (commands_.empty() || arguments_.empty()) {
        flattened_.clear();
        outlineStale_ = 1;
        return;
    }
    if (!commandsChanged_ && sameMatrix(m, lastMatrix_)) return;
    flattened_.clear();
    Builder out(flattened_);
    bool hasPoint = false;
    P cur{0, 0};
    size_t a = 0;
    const std::vector<double>& v = arguments_;
    // After a close, drawing goes on in a new subpath that starts at cur. Closing leaves cur at
    // the last drawn point.
    auto openFromCurrent = [&] {
        if (!out.has() || out.closed()) {
            out.start();
            out.add(cur);
        }
    };
    auto forget = [&] {
        out.drop();
        hasPoint = false;
    };
    for (int32_t code : commands_) {
        static const int kArguments[11] = {0, 2, 2, 2, 2, 6, 6, 5, 5, 5, 0};
        if (code < 1 || code > 10) continue;
        if (a + size_t(kArguments[code]) > v.size()) break;
        const double* x = v.data() + a;
        // The arguments are consumed before the command is looked at, so one skipped for want of a
        // current point does not shift the values of those after it.
        a += size_t(kArguments[code]);
        switch (code) {
            case kMoveTo:
                out.start();
                cur = {x[0], x[1]};
                hasPoint = true;
                out.add(cur);
                break;
            case kRMoveTo:
                if (!hasPoint) {
                    forget();
                    break;
                }
                out.start();
                cur = {cur.x + x[0], cur.y + x[1]};
                out.add(cur);
                break;
            case kLineTo:
            case kRLineTo:
                if (!hasPoint) {
                    forget();
                    break;
                }
                openFromCurrent();
                cur = code == kLineTo ? P{x[0], x[1]} : P{cur.x + x[0], cur.y + x[1]};
                out.add(cur);
                break;
            case kCurveTo:
            case kRCurveTo: {
                if (!hasPoint) {
                    forget();
                    break;
                }
                openFromCurrent();
                const double ox = code == kCurveTo ? 0 : cur.x, oy = code == kCurveTo ? 0 : cur.y;
                const P p0 = cur, p1{x[0] + ox, x[1] + oy}, p2{x[2] + ox, x[3] + oy}, p3{x[4] + ox, x[5] + oy};
                // Coefficients of the cubic in powers of t. For x values 0, 0, 10, 10 they are cx
                // = 0, bx = 30, ax = -20, which gives 5 at t = 0.5. Step 0 repeats the current
                // point; strokeSubpath removes such repeats.
                const double cx = 3 * (p1.x - p0.x), bx = 3 * (p2.x - p1.x) - cx, ax = p3.x - p0.x - cx - bx;
                const double cy = 3 * (p1.y - p0.y), by = 3 * (p2.y - p1.y) - cy, ay = p3.y - p0.y - cy - by;
                for (int k = 0; k <= 50; ++k) {
                    const double t = k / 50.0;
                    out.add({p0.x + t * (cx + t * (bx + t * ax)), p0.y + t * (cy + t * (by + t * ay))});
                }
                cur = out.last();
                break;
            }
            case kArc:
            case kArcN:
                // In an open subpath the arc is appended, so a straight line joins the current
                // point to its start. Otherwise the arc begins a subpath of its own.
                if (!hasPoint || !out.has() || out.closed()) out.start();
                out.arc({x[0], x[1]}, x[2], x[3], x[4], true);
                cur = out.last();
                hasPoint = true;
                break;
            case kArcTo:
                if (!hasPoint) {
                    forget();
                    break;
                }
                openFromCurrent();
                tangentArc(out, cur, {x[0], x[1]}, {x[2], x[3]}, x[4]);
                cur = out.last();
                break;
            case kClosePath:
                if (out.has() && !out.closed()) out.close();
                break;
        }
    }
    // The finished points are transformed, not the commands. The number of curve steps therefore
    // does not depend on the scale, and the line width, applied later by Stroke, is not scaled by
    // the matrix.
    if (matrix && !sameMatrix(matrix, referenceMatrix_)) {
        for (size_t i = 0; i + 1 < flattened_.size();) {
            const size_t n = size_t(flattened_[i]);
            for (size_t k = i + 2; k + 1 < i + n && k + 1 < flattened_.size(); k += 2) {
                const double px = flattened_[k], py = flattened_[k + 1];
                flattened_[k] = m[0] * px + m[2] * py + m[4];
                flattened_[k + 1] = m[1] * px + m[3] * py + m[5];
            }
            // Advancing by at least the header size keeps the loop from standing still.
            i += std::max<size_t>(n, 2);
        }
    }
    std::copy(m, m + 6, lastMatrix_);
    commandsChanged_ = 0;
    outlineStale_ = 1;
}

// Appends one closed outline made of both sides of the line. An open line from (0,0) to (10,0)
// with width 2 and flat caps gives (0,-1), (10,-1), (10,1), (0,1).
void CPathv::strokeSubpath(const double* values, int32_t count, bool closed) {
    const double w = width / 2;
    std::vector<P> pts;
    pts.reserve(size_t(count) + 2);
    for (int32_t k = 0; k < count; ++k) {
        const P p{values[2 * k], values[2 * k + 1]};
        // Repeated points are dropped because a segment of zero length has no direction to offset.
        if (pts.empty() || !same(p, pts.back())) pts.push_back(p);
    }
    Builder out(outline_);
    if (closed) {
        if (pts.size() > 1 && same(pts.back(), pts.front())) pts.pop_back();
        if (pts.size() == 1) {
            if (cap == kRoundCap) {
                out.start(true);
                out.arc(pts[0], w, 0, 2 * kPi, true);
            }
            return;
        }
        if (pts.size() == 2) {
            closed = false;
        } else if (pts.size() >= 3) {
            // The seam is moved to the middle of the closing edge, so that every real corner lies
            // inside the list and gets a join. A triangle becomes 5 points with 4 segments and 3
            // joins.
            const P m = mid(pts.back(), pts.front());
            pts.insert(pts.begin(), m);
            pts.push_back(m);
        }
    }
    if (pts.size() < 2) return;
    std::vector<Segment> first, second;
    for (size_t i = 0; i + 1 < pts.size(); ++i) first.push_back(offsetSegment(pts[i], pts[i + 1], w));
    for (size_t i = pts.size() - 1; i > 0; --i) second.push_back(offsetSegment(pts[i], pts[i - 1], w));
    out.start(true);
    auto side = [&](const std::vector<Segment>& s) {
        out.add(s[0].a);
        // The start of the edge is read back from the outline, since the previous join may have
        // shortened it to a crossing.
        for (size_t k = 0; k + 1 < s.size(); ++k) joinSegments(out, out.point(-1), s[k].b, s[k + 1].a, s[k + 1].b, join, w, miterLimit);
        out.add(s.back().b);
    };
    side(first);
    if (!closed) addCap(out, out.point(-2), out.point(-1), second[0].a, second[0].b, cap, w);
    side(second);
    // The last cap leads back to the first two points of the outline, so it must come after both
    // sides.
    if (!closed) addCap(out, out.point(-2), out.point(-1), out.point(0), out.point(1), cap, w);
}

void CPathv::Stroke() {
    if (!outlineStale_ || flattened_.empty()) return;
    outline_.clear();
    for (size_t i = 0; i + 1 < flattened_.size();) {
        const double n = flattened_[i];
        // A header that is too small, not a number or longer than the list ends the walk; outlines
        // made before it are kept.
        if (!(n >= 2) || double(i) + n > double(flattened_.size())) break;
        const size_t count = size_t(n);
        strokeSubpath(flattened_.data() + i + 2, int32_t((count - 2) / 2), flattened_[i + 1] != 0);
        i += count;
    }
    outlineStale_ = 0;
}

// Replaces the polylines by their outline. From then on the commands are ignored until Clear or
// Reset, and a further call strokes the outline itself.
int32_t CPathv::StrokePath(const double* matrix) {
    if (!flattenedOnly_) Flatten(matrix);
    Stroke();
    flattened_ = outline_;
    outlineStale_ = 1;
    flattenedOnly_ = 1;
    return 1;
}

void CPathv::FlattenAndStroke(const double* matrix) {
    if (!flattenedOnly_) Flatten(matrix);
    Stroke();
}

void CPathv::EnsureFlattened(const double* matrix) {
    if (!flattenedOnly_) Flatten(matrix);
}

int32_t CPathv::SetFromPath(const double* matrix, CPathv* other) {
    // A missing or empty source leaves this path as it was and still returns 1.
    if (!other || other->IsEmpty()) return 1;
    flattenedOnly_ = 1;
    // Also refreshes the polylines stored in other. If other holds only polylines, this returns at
    // once and matrix has no effect.
    other->Flatten(matrix);
    flattened_ = other->flattened_;
    outlineStale_ = 1;
    return 1;
}

int32_t CPathv::IsEmpty() const { return flattenedOnly_ ? (flattened_.empty() ? 1 : 0) : (commands_.empty() ? 1 : 0); }

}  // namespace nql
