// Quadrilateral checks and projective warps, and the output hook.
#include <algorithm>
#include <cmath>

#include "wrenmix.h"

namespace {

struct H {
    double m[9];
};

// Maps the unit square onto the quadrilateral (0,0)->p0, (1,0)->p1, (1,1)->p2, (0,1)->p3.
bool squareToQuad(const int32_t* q, H* h) {
    double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6], y3 = q[7];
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

bool apply(const H& h, double x, double y, double* ox, double* oy) {
    const double* m = h.m;
    double w = m[6] * x + m[7] * y + m[8];
    if (std::fabs(w) < 1e-12) return false;
    *ox = (m[0] * x + m[1] * y + m[2]) / w;
    *oy = (m[3] * x + m[4] * y + m[5]) / w;
    return true;
}

// Convex and of non-zero area: all turns go the same way.
bool usable(const int32_t* q) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        auto at = [&](int k) { return int64_t(q[k % 8]); };
        int64_t ax = at(2 * (i + 1)) - at(2 * i), ay = at(2 * (i + 1) + 1) - at(2 * i + 1);
        int64_t bx = at(2 * (i + 2)) - at(2 * (i + 1)), by = at(2 * (i + 2) + 1) - at(2 * (i + 1) + 1);
        __int128 c = __int128(ax) * by - __int128(ay) * bx;  // differences reach 33 bits
        if (c == 0) return false;
        int s = c > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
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
    int32_t b[4];
    if (!dst || !src || !WrenQuadCheck(sq, dq, b)) return 0;
    H toSrc, toDst, fromDst;
    if (!squareToQuad(sq, &toSrc) || !squareToQuad(dq, &toDst) || !invert(toDst, &fromDst)) return 0;
    const int x0 = std::max(b[0], 0), y0 = std::max(b[1], 0);
    const int x1 = std::min(b[2], dst->width - 1), y1 = std::min(b[3], dst->height - 1);
    for (int y = y0; y <= y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst->pixels) + ptrdiff_t(y) * dst->stride);
        for (int x = x0; x <= x1; ++x) {
            double u, v, sx, sy;
            if (!apply(fromDst, x + 0.5, y + 0.5, &u, &v) || u < 0 || u > 1 || v < 0 || v > 1) continue;
            if (!apply(toSrc, u, v, &sx, &sy)) continue;
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= src->width || iy >= src->height) continue;
            row[x] = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src->pixels) +
                                                       ptrdiff_t(iy) * src->stride)[ix];
        }
    }
    return 1;
}

void WrenSetOutputHook(WrenOutputHook hook, void* context) {
    g_hook = hook;
    g_hookContext = context;
}

void WrenOutputImage(WrenImage* image) {
    if (g_hook && image) g_hook(image, g_hookContext);
}

}  // extern "C"
