// The rasteriser behind quv.h: GL-like matrices and a fixed-point triangle
// scan with a top-left rule, into sample masks and value maps.
#include "quv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

using Mat = double[16];

void Identity(double* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// r = a * b, column order.
void Multiply(const double* a, const double* b, double* r) {
    double t[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            t[c * 4 + row] = s;
        }
    std::memcpy(r, t, sizeof t);
}

void Transform(const double* m, const double in[4], double out[4]) {
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Rounded to the nearest integer, halves away from zero, as std::llround gives
// it, without the library call (made for every vertex and value-map pixel): the
// fraction a value of less than 2^52 has beyond its integer part is exact.
std::int64_t RoundHalfAway(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) return std::llround(v);
    const auto whole = static_cast<std::int64_t>(v);  // toward zero
    const double part = v - static_cast<double>(whole);
    return whole + (part >= 0.5 ? 1 : 0) - (part <= -0.5 ? 1 : 0);
}

constexpr double kSub = 256.0;       // fixed-point steps per sample
constexpr double kLimit = 1048576.0;  // beyond this many samples a triangle is clipped first

struct Win {
    double x, y;
    double value;  // value-map draws only
};

// Where a triangle goes.
enum class Target { Mask, Value };
enum class Combine { Replace, Max, Min };

class Rasterizer final : public QuvRasterizer {
public:
    Rasterizer() {
        Identity(modelView_);
        Identity(projection_);
    }

    int Begin(void* samples, void* pixelBase, int32_t width, int32_t height, int32_t flags) override {
        pixelBase_ = pixelBase;
        flags_ = flags;
        samples_ = nullptr;
        if (!samples || width <= 0 || height <= 0 || width % 4 != 0 || height % 4 != 0) {
            width_ = height_ = 0;
            return 0;
        }
        width_ = width;
        height_ = height;
        samples_ = static_cast<std::uint16_t*>(samples);
        std::memset(samples_, 0, static_cast<std::size_t>(width / 4) * static_cast<std::size_t>(height / 4) * 8);
        return 1;
    }
    void SetValueTarget(uint8_t* map) override { valueMap_ = map; }
    void MultMatrix(const double* m) override { Multiply(Current(), m, Current()); }
    void Viewport(int32_t x, int32_t y, int32_t width, int32_t height) override {
        viewport_[0] = x;
        viewport_[1] = y;
        viewport_[2] = width;
        viewport_[3] = height;
    }
    void MatrixMode(uint32_t mode) override {
        if (mode == QUV_MODELVIEW || mode == QUV_PROJECTION) mode_ = mode;
    }
    void LoadIdentity() override { Identity(Current()); }
    void Translate(double x, double y, double z) override {
        double t[16];
        Identity(t);
        t[12] = x;
        t[13] = y;
        t[14] = z;
        Multiply(Current(), t, Current());
    }
    void Scale(double x, double y, double z) override {
        double t[16];
        Identity(t);
        t[0] = x;
        t[5] = y;
        t[10] = z;
        Multiply(Current(), t, Current());
    }
    void End() override { samples_ = nullptr; }
    void VertexPointer(int32_t size, uint32_t type, int32_t stride, const void* vertices) override {
        if (type != QUV_DOUBLE || (size != 2 && size != 3)) {
            vertices_ = nullptr;
            return;
        }
        vertices_ = static_cast<const std::uint8_t*>(vertices);
        stride_ = stride > 0 ? stride : size * 8;
    }
    void DrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices) override {
        DrawIndexed(mode, count, type, indices, Target::Mask, 0);
    }
    void VertexAt(const double* point) override { StripVertex(point[0], point[1], Kind::Plain); }
    void Vertex(double x, double y) override { StripVertex(x, y, Kind::Plain); }
    void OuterRampVertex(double x, double y) override { StripVertex(x, y, Kind::Outer); }
    void EndStrip() override { inStrip_ = false; }
    void BeginStrip() override {
        inStrip_ = true;
        have_ = 0;
        havePrev_ = false;
    }
    void SetColour(uint8_t colour) override { colour_ = colour; }
    void SetStyleValues(float a, float b) override {
        styleA_ = a;
        styleB_ = b;
    }
    int Project(double x, double y, double z, const double* model, const double* projection,
                const int32_t* viewport, double* wx, double* wy, double* wz) override {
        const double* mv = model ? model : modelView_;
        const double* pr = projection ? projection : projection_;
        const int32_t* vp = viewport ? viewport : viewport_;
        double in[4] = {x, y, z, 1.0}, eye[4], clip[4];
        Transform(mv, in, eye);
        Transform(pr, eye, clip);
        if (clip[3] == 0.0) return 0;
        const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
        if (wx) *wx = vp[0] + vp[2] * (nx + 1) / 2;
        if (wy) *wy = vp[1] + vp[3] * (ny + 1) / 2;
        if (wz) *wz = (nz + 1) / 2;
        return 1;
    }
    void InnerRampVertex(double x, double y) override { StripVertex(x, y, Kind::Inner); }
    void DrawElementsValue(uint32_t mode, int32_t count, uint32_t type, const void* indices,
                           uint8_t value) override {
        DrawIndexed(mode, count, type, indices, Target::Value, value);
    }

private:
    enum class Kind { Plain, Outer, Inner };
    struct StripPoint {
        double ox, oy;  // object coordinates, to tell A = B
        Win w;
    };

    double* Current() { return mode_ == QUV_PROJECTION ? projection_ : modelView_; }

    bool ToWindow(double x, double y, Win& out) {
        double wz = 0;
        if (!Project(x, y, 0.0, nullptr, nullptr, nullptr, &out.x, &out.y, &wz)) return false;
        return std::isfinite(out.x) && std::isfinite(out.y);
    }

    void DrawIndexed(uint32_t mode, int32_t count, uint32_t type, const void* indices, Target target,
                     uint8_t value) {
        if (mode != QUV_TRIANGLES || type != QUV_UNSIGNED_INT || !indices || !vertices_ || count < 3) return;
        const auto* idx = static_cast<const std::uint32_t*>(indices);
        for (int32_t i = 0; i + 2 < count; i += 3) {
            Win w[3];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                const auto* v = reinterpret_cast<const double*>(vertices_ + static_cast<std::size_t>(idx[i + k]) * stride_);
                ok = ToWindow(v[0], v[1], w[k]);
                w[k].value = value;
            }
            if (ok) Triangle(w[0], w[1], w[2], target, Combine::Replace);
        }
    }

    void StripVertex(double x, double y, Kind kind) {
        if (!inStrip_) return;
        StripPoint& p = cur_[have_];
        p.ox = x;
        p.oy = y;
        if (!ToWindow(x, y, p.w)) p.w = {NAN, NAN, 0};
        const bool first = have_ == 0;
        p.w.value = kind == Kind::Outer ? (first ? 245 : 10) : kind == Kind::Inner ? (first ? 10 : 245) : 0;
        if (++have_ < 2) return;
        have_ = 0;
        if (havePrev_) {
            const Target target = kind == Kind::Plain ? Target::Mask : Target::Value;
            const Combine combine = kind == Kind::Outer ? Combine::Max : kind == Kind::Inner ? Combine::Min
                                                                                            : Combine::Replace;
            const StripPoint &a = prev_[0], &a2 = prev_[1], &b = cur_[0], &b2 = cur_[1];
            if (a.ox == b.ox && a.oy == b.oy) {
                Triangle(a.w, a2.w, b2.w, target, combine);
            } else if (target != Target::Mask || !FillQuadMask(a.w, a2.w, b2.w, b.w)) {
                Triangle(a.w, a2.w, b.w, target, combine);
                Triangle(a2.w, b2.w, b.w, target, combine);
            }
        }
        prev_[0] = cur_[0];
        prev_[1] = cur_[1];
        havePrev_ = true;
    }

    void Triangle(const Win& a, const Win& b, const Win& c, Target target, Combine combine) {
        for (const Win* w : {&a, &b, &c})
            if (!std::isfinite(w->x) || !std::isfinite(w->y)) return;
        auto reaches = [](const Win& w) { return std::fabs(w.x) > kLimit || std::fabs(w.y) > kLimit; };
        if (reaches(a) || reaches(b) || reaches(c)) {
            ClipAndFill(a, b, c, target, combine);
            return;
        }
        Fill(a, b, c, target, combine);
    }

    // Clips a far-reaching triangle to a band around the buffer and fills the
    // convex remainder as a fan.
    void ClipAndFill(const Win& a, const Win& b, const Win& c, Target target, Combine combine) {
        Win poly[16], next[16];
        int n = 3;
        poly[0] = a;
        poly[1] = b;
        poly[2] = c;
        const double lo = -64.0, hiX = width_ + 64.0, hiY = height_ + 64.0;
        for (int side = 0; side < 4 && n > 0; ++side) {
            auto inside = [&](const Win& p) {
                switch (side) {
                    case 0: return p.x >= lo;
                    case 1: return p.x <= hiX;
                    case 2: return p.y >= lo;
                    default: return p.y <= hiY;
                }
            };
            auto cross = [&](const Win& p, const Win& q) {
                double t;
                switch (side) {
                    case 0: t = (lo - p.x) / (q.x - p.x); break;
                    case 1: t = (hiX - p.x) / (q.x - p.x); break;
                    case 2: t = (lo - p.y) / (q.y - p.y); break;
                    default: t = (hiY - p.y) / (q.y - p.y); break;
                }
                return Win{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.value + (q.value - p.value) * t};
            };
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const Win& p = poly[i];
                const Win& q = poly[(i + 1) % n];
                const bool pin = inside(p), qin = inside(q);
                if (pin) next[m++] = p;
                if (pin != qin) next[m++] = cross(p, q);
            }
            n = m;
            std::copy(next, next + n, poly);
        }
        for (int i = 1; i + 1 < n; ++i) Fill(poly[0], poly[i], poly[i + 1], target, combine);
    }

    void Fill(const Win& a, const Win& b, const Win& c, Target target, Combine combine) {
        if (target == Target::Mask) FillOf<Target::Mask>(a, b, c, combine);
        else FillOf<Target::Value>(a, b, c, combine);
    }

    // Made for each target, so that its grid step is a constant (the divisions
    // by it shifts).
    template <Target target>
    void FillOf(Win a, Win b, Win c, Combine combine) {
        if (width_ <= 0 || height_ <= 0) return;
        if (target == Target::Mask && !samples_) return;
        if (target == Target::Value && !valueMap_) return;
        std::int64_t x[3] = {RoundHalfAway(a.x * kSub), RoundHalfAway(b.x * kSub), RoundHalfAway(c.x * kSub)};
        std::int64_t y[3] = {RoundHalfAway(a.y * kSub), RoundHalfAway(b.y * kSub), RoundHalfAway(c.y * kSub)};
        double v[3] = {a.value, b.value, c.value};
        std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (area == 0) return;
        if (area < 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
            std::swap(v[1], v[2]);
            area = -area;
        }
        // Grid of sample centres (mask) or pixel centres (value map), fixed point.
        constexpr std::int64_t step = target == Target::Mask ? 256 : 1024;
        const int cols = target == Target::Mask ? width_ : width_ / 4;
        const int rows = target == Target::Mask ? height_ : height_ / 4;
        PolygonEdges e;
        if (!e.Set(x, y, 3, step, rows, cols)) return;
        const std::int64_t r0 = e.r0, r1 = e.r1, c0 = e.c0, c1 = e.c1;
        std::int64_t *const ey = e.ey, *const bias = e.bias, *const base = e.base;
        std::int64_t *const q = e.q, *const rem = e.rem, *const dq = e.dq, *const dr = e.dr, *const den = e.den;
        const std::int64_t* const rowStep = e.rowStep;
        if constexpr (target == Target::Mask)
            if (MaskRows(e)) return;
        for (std::int64_t row = r0; row <= r1; ++row) {
            std::int64_t lo = c0, hi = c1;
            std::int64_t e0[3];
            auto edge = [&](int k) {
                e0[k] = base[k];
                base[k] += rowStep[k];
                if (ey[k] < 0) lo = std::max(lo, -q[k]);
                else if (ey[k] > 0) hi = std::min(hi, q[k]);
                else if (e0[k] < 0) lo = std::max(lo, hi + 1);
                q[k] += dq[k];
                rem[k] += dr[k];
                const std::int64_t carry = rem[k] >= den[k] ? 1 : 0;
                rem[k] -= carry * den[k];
                q[k] += carry;
            };
            edge(0);
            edge(1);
            edge(2);
            if (lo > hi) continue;
            if constexpr (target == Target::Mask) {
                MaskSpan(static_cast<int>(row), static_cast<int>(lo), static_cast<int>(hi));
            } else {
                std::uint8_t* line = valueMap_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(cols);
                for (std::int64_t col = lo; col <= hi; ++col) {
                    // Barycentric weights from the unbiased edge values.
                    double w[3];
                    for (int k = 0; k < 3; ++k)
                        w[k] = static_cast<double>(e0[k] + bias[k] - ey[k] * step * col);
                    // Edge k is opposite vertex (k + 2) % 3.
                    const double val = (w[1] * v[0] + w[2] * v[1] + w[0] * v[2]) / static_cast<double>(area);
                    const int iv = static_cast<int>(std::clamp<std::int64_t>(RoundHalfAway(val), 0, 255));
                    std::uint8_t& dst = line[col];
                    if (combine == Combine::Max) dst = static_cast<std::uint8_t>(std::max<int>(dst, iv));
                    else if (combine == Combine::Min) dst = static_cast<std::uint8_t>(std::min<int>(dst, iv));
                    else dst = static_cast<std::uint8_t>(iv);
                }
            }
        }
    }

    // A band segment of a strip, a..b..c..d (a convex quadrilateral: the two
    // triangles a b d and b c d of the strip), into the mask: the samples of
    // both triangles (the diagonal's samples belong to exactly one of them, by
    // the same edge rule), with each row walked once instead of once per
    // triangle. False, with nothing drawn, where the corners in fixed point are
    // not strictly convex or the edges are not of a shape walked here (the
    // caller then draws the two triangles).
    bool FillQuadMask(const Win& a, const Win& b, const Win& c, const Win& d) {
        if (width_ <= 0 || height_ <= 0 || !samples_) return false;
        const Win* w[4] = {&a, &b, &c, &d};
        for (const Win* v : w)
            if (!std::isfinite(v->x) || !std::isfinite(v->y) || std::fabs(v->x) > kLimit || std::fabs(v->y) > kLimit)
                return false;
        std::int64_t x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = RoundHalfAway(w[k]->x * kSub);
            y[k] = RoundHalfAway(w[k]->y * kSub);
        }
        // Turning the same way at every corner, never straight on.
        int turns = 0;
        for (int k = 0; k < 4; ++k) {
            const int k1 = (k + 1) % 4, k2 = (k + 2) % 4;
            const std::int64_t cross = (x[k1] - x[k]) * (y[k2] - y[k1]) - (y[k1] - y[k]) * (x[k2] - x[k1]);
            turns += cross > 0 ? 1 : cross < 0 ? -1 : 0;
        }
        if (turns != 4 && turns != -4) return false;
        if (turns < 0) {  // the triangles' order: the inside on the left of each edge
            std::swap(x[1], x[3]);
            std::swap(y[1], y[3]);
        }
        PolygonEdges e;
        if (!e.Set(x, y, 4, 256, height_, width_)) return true;  // no sample centre inside: neither triangle draws one
        return MaskRows(e);
    }

    // The edges of a convex polygon of 3 or 4 corners, the inside on the left
    // of each (edge k runs from corner k to k + 1; E_k(p) = dx * (py - y0) -
    // dy * (px - x0) > 0 inside), over a grid of points `step` fixed-point
    // units apart (sample centres, or pixel centres of a value map). E_k at
    // column col is base - ey * step * col, with px = col * step + half, and
    // base grows by ex * step a row. The column limit of each edge,
    // floor(base / |ey * step|), is stepped row by row as a quotient and
    // remainder instead of divided anew.
    struct PolygonEdges {
        int n = 0;
        std::int64_t ex[4], ey[4], bias[4], base[4], q[4] = {}, rem[4] = {}, dq[4] = {}, dr[4] = {}, den[4], rowStep[4];
        std::int64_t r0 = 0, r1 = -1, c0 = 0, c1 = -1;  // the grid rows and columns of the bounding box
        // False when no grid point of the rows x cols grid lies in the bounding box.
        bool Set(const std::int64_t* x, const std::int64_t* y, int corners, std::int64_t step, int rows, int cols) {
            n = corners;
            const std::int64_t half = step / 2;
            std::int64_t minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
            for (int k = 0; k < n; ++k) {
                const int k1 = (k + 1) % n;
                ex[k] = x[k1] - x[k];
                ey[k] = y[k1] - y[k];
                const bool topLeft = ey[k] > 0 || (ey[k] == 0 && ex[k] < 0);
                bias[k] = topLeft ? 0 : 1;
                minX = std::min(minX, x[k]);
                maxX = std::max(maxX, x[k]);
                minY = std::min(minY, y[k]);
                maxY = std::max(maxY, y[k]);
            }
            r0 = std::max<std::int64_t>(0, CeilDiv(minY - half, step));
            r1 = std::min<std::int64_t>(rows - 1, FloorDiv(maxY - half, step));
            c0 = std::max<std::int64_t>(0, CeilDiv(minX - half, step));
            c1 = std::min<std::int64_t>(cols - 1, FloorDiv(maxX - half, step));
            if (r0 > r1 || c0 > c1) return false;
            for (int k = 0; k < n; ++k) {
                base[k] = ex[k] * (r0 * step + half - y[k]) - ey[k] * (half - x[k]) - bias[k];
                rowStep[k] = ex[k] * step;
                den[k] = std::abs(ey[k] * step);
                if (den[k] == 0) {
                    den[k] = 1;  // the limit is not used; keeps the stepping branch-free
                    continue;
                }
                q[k] = FloorDiv(base[k], den[k]);
                rem[k] = base[k] - q[k] * den[k];
                dq[k] = FloorDiv(ex[k] * step, den[k]);
                dr[k] = ex[k] * step - dq[k] * den[k];
            }
            return true;
        }
    };

    // One non-horizontal edge's column limit, stepped a row at a time.
    struct EdgeStep {
        std::int64_t q, rem, dq, dr, den;
        // The carry taken by a select, not a multiplication: the remainder's
        // chain from row to row is what a thin triangle's rows wait on.
        void Next() {
            q += dq;
            rem += dr;
            const std::int64_t over = rem - den;
            const bool carry = over >= 0;
            rem = carry ? over : rem;
            q += carry;
        }
    };

    // The mask rows of a triangle: a horizontal edge only limits the rows (worked
    // out once), the others are sorted into left and right limits, so a thin
    // triangle's many rows step two or three limits and nothing else. False
    // (nothing drawn) for a shape of edges this does not cover.
    bool MaskRows(const PolygonEdges& e) {
        const std::int64_t *ey = e.ey, *base = e.base, *rowStep = e.rowStep, *q = e.q, *rem = e.rem, *dq = e.dq,
                           *dr = e.dr, *den = e.den;
        const std::int64_t r0 = e.r0, r1 = e.r1, c0 = e.c0, c1 = e.c1;
        const int edges = e.n;
        EdgeStep left[4], right[4];
        int nLeft = 0, nRight = 0;
        std::int64_t first = r0, last = r1;
        for (int k = 0; k < edges; ++k) {
            if (ey[k] == 0) {
                // Its value base + (row - r0) * rowStep must not be negative.
                const std::int64_t s = rowStep[k];
                if (s > 0) first = std::max(first, r0 + CeilDiv(-base[k], s));
                else if (s < 0) last = std::min(last, r0 + FloorDiv(base[k], -s));
                else return false;
                continue;
            }
            (ey[k] < 0 ? left[nLeft++] : right[nRight++]) = EdgeStep{q[k], rem[k], dq[k], dr[k], den[k]};
        }
        const bool shaped = (nLeft == 1 && nRight >= 1 && nRight <= 3) || (nLeft == 2 && nRight <= 2 && nRight >= 1) ||
                            (nLeft == 3 && nRight == 1);
        if (!shaped || nLeft + nRight > edges) return false;
        const SpanTarget t = Spans();
        switch (OpOf(colour_)) {
            case Op::Clear: MaskRowsFor<Op::Clear>(nLeft, nRight, left, right, r0, first, last, c0, c1, t); break;
            case Op::Or: MaskRowsFor<Op::Or>(nLeft, nRight, left, right, r0, first, last, c0, c1, t); break;
            case Op::And: MaskRowsFor<Op::And>(nLeft, nRight, left, right, r0, first, last, c0, c1, t); break;
            case Op::Replace: MaskRowsFor<Op::Replace>(nLeft, nRight, left, right, r0, first, last, c0, c1, t); break;
        }
        return true;
    }

    // How the current colour combines with a sample: cleared (255), OR-ed in
    // (bit 0x10), AND-ed in (bit 0x20) or replacing it.
    enum class Op { Clear, Or, And, Replace };
    static Op OpOf(std::uint8_t colour) {
        return colour == 255 ? Op::Clear : (colour & 0x10) ? Op::Or : (colour & 0x20) ? Op::And : Op::Replace;
    }
    // What a span writes to, read out of the rasteriser once per triangle: the
    // stores into the samples would otherwise make every row read the members
    // again (they may alias as far as the compiler knows).
    struct SpanTarget {
        std::uint16_t* samples;
        std::size_t pitch;  // words per pixel row
        std::uint16_t m;    // the colour's mask in every nibble
    };
    SpanTarget Spans() const {
        return SpanTarget{samples_, static_cast<std::size_t>(width_ / 4) * 4,
                          static_cast<std::uint16_t>(((colour_ + 1) & 15) * 0x1111)};
    }

    template <Op op>
    void MaskRowsFor(int nLeft, int nRight, const EdgeStep* left, const EdgeStep* right, std::int64_t r0,
                     std::int64_t first, std::int64_t last, std::int64_t c0, std::int64_t c1, const SpanTarget& t) {
        if (nLeft == 1 && nRight == 1) MaskRowsOf<1, 1, op>(left, right, r0, first, last, c0, c1, t);
        else if (nLeft == 1 && nRight == 2) MaskRowsOf<1, 2, op>(left, right, r0, first, last, c0, c1, t);
        else if (nLeft == 2 && nRight == 1) MaskRowsOf<2, 1, op>(left, right, r0, first, last, c0, c1, t);
        else if (nLeft == 2) MaskRowsOf<2, 2, op>(left, right, r0, first, last, c0, c1, t);
        else if (nLeft == 1) MaskRowsOf<1, 3, op>(left, right, r0, first, last, c0, c1, t);
        else MaskRowsOf<3, 1, op>(left, right, r0, first, last, c0, c1, t);
    }

    // Written out edge by edge (not as loops over arrays) so that the limits
    // stay in registers; each shape its own function (inlined together into
    // one, the compiler keeps the rows' limits on the stack).
    template <int NLeft, int NRight, Op op>
    [[gnu::noinline]] static void MaskRowsOf(const EdgeStep* left, const EdgeStep* right, std::int64_t r0,
                                             std::int64_t first, std::int64_t last, std::int64_t c0, std::int64_t c1,
                                             const SpanTarget& t) {
        EdgeStep l0 = left[0], l1 = NLeft > 1 ? left[1] : left[0], l2 = NLeft > 2 ? left[2] : left[0];
        EdgeStep h0 = right[0], h1 = NRight > 1 ? right[1] : right[0], h2 = NRight > 2 ? right[2] : right[0];
        const SpanTarget target = t;
        for (std::int64_t row = r0; row <= last; ++row) {
            std::int64_t lo = std::max(c0, -l0.q), hi = std::min(c1, h0.q);
            l0.Next();
            h0.Next();
            if constexpr (NLeft > 1) {
                lo = std::max(lo, -l1.q);
                l1.Next();
            }
            if constexpr (NLeft > 2) {
                lo = std::max(lo, -l2.q);
                l2.Next();
            }
            if constexpr (NRight > 1) {
                hi = std::min(hi, h1.q);
                h1.Next();
            }
            if constexpr (NRight > 2) {
                hi = std::min(hi, h2.q);
                h2.Next();
            }
            if (row >= first && lo <= hi)
                SpanOf<op>(target, static_cast<int>(row), static_cast<int>(lo), static_cast<int>(hi));
        }
    }

    template <Op op>
    [[gnu::always_inline]] static void CombineWord(std::uint16_t& word, std::uint16_t sel, std::uint16_t m) {
        if constexpr (op == Op::Clear) word = static_cast<std::uint16_t>(word & ~sel);
        else if constexpr (op == Op::Or) word = static_cast<std::uint16_t>(word | (m & sel));
        else if constexpr (op == Op::And) word = static_cast<std::uint16_t>(word & (~sel | m));
        else word = static_cast<std::uint16_t>((word & ~sel) | (m & sel));
    }

    // Sets the samples lo..hi of sample row sy; a pixel's row of four samples is
    // one word, so the span is combined a word at a time under a nibble mask,
    // the words between its first and last pixel under the whole mask.
    template <Op op>
    [[gnu::always_inline]] static void SpanOf(const SpanTarget& t, int sy, int lo, int hi) {
        const std::uint16_t m = t.m;
        std::uint16_t* rowWords = t.samples + static_cast<std::size_t>(sy >> 2) * t.pitch + (sy & 3);
        // Nibble of sample k at bit 12 - 4 k.
        const auto select = [](int first, int last) {
            return static_cast<std::uint16_t>((0xFFFFu >> (4 * first)) & (0xFFFFu << (4 * (3 - last))));
        };
        const int p0 = lo >> 2, p1 = hi >> 2;
        if (p0 == p1) {
            CombineWord<op>(rowWords[static_cast<std::size_t>(p0) * 4], select(lo & 3, hi & 3), m);
            return;
        }
        CombineWord<op>(rowWords[static_cast<std::size_t>(p0) * 4], select(lo & 3, 3), m);
        CombineWord<op>(rowWords[static_cast<std::size_t>(p1) * 4], select(0, hi & 3), m);
        std::uint16_t* w = rowWords + static_cast<std::size_t>(p0 + 1) * 4;
        std::uint16_t* const end = rowWords + static_cast<std::size_t>(p1) * 4;
        for (; w < end; w += 4) {
            if constexpr (op == Op::Clear) *w = 0;
            else if constexpr (op == Op::Or) *w = static_cast<std::uint16_t>(*w | m);
            else if constexpr (op == Op::And) *w = static_cast<std::uint16_t>(*w & m);
            else *w = m;
        }
    }

    // One span in the current colour.
    void MaskSpan(int sy, int lo, int hi) {
        const SpanTarget t = Spans();
        switch (OpOf(colour_)) {
            case Op::Clear: SpanOf<Op::Clear>(t, sy, lo, hi); break;
            case Op::Or: SpanOf<Op::Or>(t, sy, lo, hi); break;
            case Op::And: SpanOf<Op::And>(t, sy, lo, hi); break;
            case Op::Replace: SpanOf<Op::Replace>(t, sy, lo, hi); break;
        }
    }

    double modelView_[16];
    double projection_[16];
    uint32_t mode_ = QUV_MODELVIEW;
    int32_t viewport_[4] = {0, 0, 0, 0};
    std::uint16_t* samples_ = nullptr;
    void* pixelBase_ = nullptr;
    int32_t flags_ = 0;
    int width_ = 0, height_ = 0;
    std::uint8_t* valueMap_ = nullptr;
    const std::uint8_t* vertices_ = nullptr;
    int stride_ = 16;
    std::uint8_t colour_ = 0;
    float styleA_ = 0, styleB_ = 0;
    bool inStrip_ = false;
    int have_ = 0;
    bool havePrev_ = false;
    StripPoint cur_[2]{}, prev_[2]{};
};

}  // namespace

extern "C" QuvRasterizer* QuvCreate() { return new (std::nothrow) Rasterizer(); }

extern "C" void QuvDestroy(QuvRasterizer* rasterizer) { delete static_cast<Rasterizer*>(rasterizer); }
