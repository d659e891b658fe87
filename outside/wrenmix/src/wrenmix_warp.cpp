// Quadrilateral checks and projective warps, and the output hook.
#include <algorithm>
#include <cmath>

#include "wrenmix.h"

namespace {

struct H {
    double m[9];
};

// A quadrilateral as four corners in order around it.
struct Quad {
    double x[4], y[4];
};

Quad quadOf(const int32_t* q) {
    Quad r;
    for (int i = 0; i < 4; ++i) {
        r.x[i] = q[2 * i];
        r.y[i] = q[2 * i + 1];
    }
    return r;
}

// Maps the unit square onto the quadrilateral (0,0)->p0, (1,0)->p1, (1,1)->p2, (0,1)->p3.
bool squareToQuad(const Quad& q, H* h) {
    const double x0 = q.x[0], y0 = q.y[0], x1 = q.x[1], y1 = q.y[1], x2 = q.x[2], y2 = q.y[2], x3 = q.x[3],
                 y3 = q.y[3];
    double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double* m = h->m;
    if (std::fabs(sx) < 1e-12 && std::fabs(sy) < 1e-12) {
        m[0] = x1 - x0; m[1] = x2 - x1; m[2] = x0;
        m[3] = y1 - y0; m[4] = y2 - y1; m[5] = y0;
        m[6] = 0; m[7] = 0; m[8] = 1;
        return true;
    }
    double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    double den = dx1 * dy2 - dx2 * dy1;
    if (std::fabs(den) < 1e-12) return false;
    double g = (sx * dy2 - dx2 * sy) / den, hh = (dx1 * sy - sx * dy1) / den;
    m[0] = x1 - x0 + g * x1; m[1] = x3 - x0 + hh * x3; m[2] = x0;
    m[3] = y1 - y0 + g * y1; m[4] = y3 - y0 + hh * y3; m[5] = y0;
    m[6] = g; m[7] = hh; m[8] = 1;
    return true;
}

bool invert(const H& a, H* out) {
    const double* m = a.m;
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (std::fabs(det) < 1e-12) return false;
    double* r = out->m;
    r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

// Convex and of non-zero area: all turns go the same way. Integer corners are
// tested exactly (their differences reach 33 bits).
bool usable(const int32_t* q) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        auto at = [&](int k) { return int64_t(q[k % 8]); };
        int64_t ax = at(2 * (i + 1)) - at(2 * i), ay = at(2 * (i + 1) + 1) - at(2 * i + 1);
        int64_t bx = at(2 * (i + 2)) - at(2 * (i + 1)), by = at(2 * (i + 2) + 1) - at(2 * (i + 1) + 1);
        __int128 c = __int128(ax) * by - __int128(ay) * bx;
        if (c == 0) return false;
        int s = c > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

bool usable(const Quad& q) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(q.x[i]) || !std::isfinite(q.y[i])) return false;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4, k = (i + 2) % 4;
        const double ax = q.x[j] - q.x[i], ay = q.y[j] - q.y[i];
        const double bx = q.x[k] - q.x[j], by = q.y[k] - q.y[j];
        const double c = ax * by - ay * bx;
        if (!(c != 0) || !std::isfinite(c)) return false;
        const int s = c > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

// Draws the source's quadrilateral sq onto dq of the destination: each
// destination pixel whose centre lies inside dq takes the source pixel under
// its mapped centre. Both quadrilaterals are usable.
bool warp(WrenImage* dst, const WrenImage* src, const Quad& sq, const Quad& dq) {
    H toSrc, toDst, fromDst;
    if (!squareToQuad(sq, &toSrc) || !squareToQuad(dq, &toDst) || !invert(toDst, &fromDst)) return false;
    // The destination rows and columns the quadrilateral can touch, clipped (in
    // doubles, before any conversion) to the destination.
    double lo[2] = {dq.x[0], dq.y[0]}, hi[2] = {dq.x[0], dq.y[0]};
    for (int i = 1; i < 4; ++i) {
        lo[0] = std::min(lo[0], dq.x[i]);
        hi[0] = std::max(hi[0], dq.x[i]);
        lo[1] = std::min(lo[1], dq.y[i]);
        hi[1] = std::max(hi[1], dq.y[i]);
    }
    const double x0d = std::max(std::floor(lo[0]), 0.0), y0d = std::max(std::floor(lo[1]), 0.0);
    const double x1d = std::min(std::ceil(hi[0]), double(dst->width) - 1), y1d = std::min(std::ceil(hi[1]), double(dst->height) - 1);
    if (x1d < x0d || y1d < y0d) return true;
    const int x0 = int(x0d), y0 = int(y0d), x1 = int(x1d), y1 = int(y1d);
    const double* f = fromDst.m;
    const double* t = toSrc.m;
    const bool affineSource = t[6] == 0 && t[7] == 0 && t[8] == 1;
    const int sw = src->width, sh = src->height;
    for (int y = y0; y <= y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst->pixels) + ptrdiff_t(y) * dst->stride);
        const double py = y + 0.5;
        // The quadrilateral is convex: the row's centres inside it lie between
        // the edges' crossings (a pixel of margin; each pixel is still tested).
        double from = hi[0], to = lo[0];
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const double ya = dq.y[i], yb = dq.y[j];
            if (ya == yb || py < std::min(ya, yb) || py > std::max(ya, yb)) continue;
            const double cx = dq.x[i] + (py - ya) * (dq.x[j] - dq.x[i]) / (yb - ya);
            from = std::min(from, cx);
            to = std::max(to, cx);
        }
        if (to < from) continue;
        const int xa = int(std::max(double(x0), std::floor(from) - 1));
        const int xb = int(std::min(double(x1), std::ceil(to) + 1));
        // The destination-to-square map along the row: numerators and
        // denominator grow by a fixed step per pixel.
        double nu = f[0] * (xa + 0.5) + f[1] * py + f[2];
        double nv = f[3] * (xa + 0.5) + f[4] * py + f[5];
        double nw = f[6] * (xa + 0.5) + f[7] * py + f[8];
        for (int x = xa; x <= xb; ++x, nu += f[0], nv += f[3], nw += f[6]) {
            if (std::fabs(nw) < 1e-12) continue;
            const double iw = 1.0 / nw;
            const double u = nu * iw, v = nv * iw;
            if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) continue;
            double sx, sy;
            if (affineSource) {
                sx = t[0] * u + t[1] * v + t[2];
                sy = t[3] * u + t[4] * v + t[5];
            } else {
                const double w = t[6] * u + t[7] * v + t[8];
                if (std::fabs(w) < 1e-12) continue;
                sx = (t[0] * u + t[1] * v + t[2]) / w;
                sy = (t[3] * u + t[4] * v + t[5]) / w;
            }
            const double fx = std::floor(sx), fy = std::floor(sy);
            if (!(fx >= 0 && fy >= 0 && fx < sw && fy < sh)) continue;
            row[x] = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src->pixels) +
                                                       ptrdiff_t(fy) * src->stride)[int(fx)];
        }
    }
    return true;
}

WrenOutputHook g_hook = nullptr;
void* g_hookContext = nullptr;

}  // namespace

extern "C" {

int WrenQuadCheck(const int32_t* a, const int32_t* b, int32_t* bounds) {
    if (!a || !b || !usable(a) || !usable(b)) return 0;
    if (bounds) {
        bounds[0] = std::min({b[0], b[2], b[4], b[6]});
        bounds[1] = std::min({b[1], b[3], b[5], b[7]});
        bounds[2] = std::max({b[0], b[2], b[4], b[6]});
        bounds[3] = std::max({b[1], b[3], b[5], b[7]});
    }
    return 1;
}

int WrenQuadWarp(WrenImage* dst, const WrenImage* src, const int32_t* sq, const int32_t* dq) {
    if (!dst || !src || !WrenQuadCheck(sq, dq, nullptr)) return 0;
    return warp(dst, src, quadOf(sq), quadOf(dq)) ? 1 : 0;
}

int WrenQuadUsableXY(const double* x, const double* y) {
    if (!x || !y) return 0;
    Quad q;
    std::copy(x, x + 4, q.x);
    std::copy(y, y + 4, q.y);
    return usable(q) ? 1 : 0;
}

int WrenQuadWarpImageXY(WrenImage* dst, const WrenImage* src, const double* x, const double* y) {
    if (!dst || !src || !x || !y || src->width < 1 || src->height < 1) return 0;
    Quad dq;
    std::copy(x, x + 4, dq.x);
    std::copy(y, y + 4, dq.y);
    if (!usable(dq)) return 0;
    const double w = src->width, h = src->height;
    const Quad sq{{0, w, w, 0}, {0, 0, h, h}};
    return warp(dst, src, sq, dq) ? 1 : 0;
}

void WrenSetOutputHook(WrenOutputHook hook, void* context) {
    g_hook = hook;
    g_hookContext = context;
}

void WrenOutputImage(WrenImage* image) {
    if (g_hook && image) g_hook(image, g_hookContext);
}

}  // extern "C"
