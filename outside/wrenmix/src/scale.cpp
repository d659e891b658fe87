#include "wrenmix_scale.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Positions are kept as exact rationals: along x a source column sx spans
// [sx * tw, (sx + 1) * tw) and a target column tx spans [tx * sw, (tx + 1) * sw);
// likewise along y with th and sh.
struct Scaler : WrenScaler {
    int64_t sw, sh, tw, th;
    int32_t runX = 0, runWidth = 0;
    int64_t ty = 0;   // current target row
    int64_t sy = 0;   // source row in the input line
    int64_t srcLeft = 0;
    std::vector<uint32_t> input;
    // Horizontal weights of the run: for target column i, sources from first[i]
    // (relative to srcLeft), count[i] of them, weights at offset[i].
    std::vector<int32_t> first, count, offset;
    std::vector<int64_t> weight;
    std::vector<uint64_t> hrow;    // horizontal sums of the current source row, 4 per column
    int64_t hrowOf = -1;           // source row that hrow holds
    std::vector<uint64_t> acc;     // vertical sums of the current target row
};

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Widest source whose channel sums (at most 255 x sw) fit a 32-bit lane.
constexpr int64_t kPackedWidth = 0xFFFFFFFFll / 255;

void HorizontalWide(Scaler& s) {
    const uint32_t* in = s.input.data();
    for (int32_t i = 0; i < s.runWidth; ++i) {
        uint64_t c[4] = {0, 0, 0, 0};
        const int64_t* w = &s.weight[size_t(s.offset[i])];
        const uint32_t* p = in + s.first[i];
        for (int32_t k = 0; k < s.count[i]; ++k)
            for (int ch = 0; ch < 4; ++ch) c[ch] += uint64_t((p[k] >> (8 * ch)) & 0xFFu) * uint64_t(w[k]);
        uint64_t* h = &s.hrow[size_t(i) * 4];
        for (int ch = 0; ch < 4; ++ch) h[ch] = c[ch];
    }
}

void Horizontal(Scaler& s) {
    if (s.sw > kPackedWidth) {
        HorizontalWide(s);
        return;
    }
    // Two channels at a time, 32 bits apart: a channel's sum is at most
    // 255 x sw, which stays inside its 32-bit lane.
    const uint32_t* in = s.input.data();
    for (int32_t i = 0; i < s.runWidth; ++i) {
        uint64_t br = 0, ga = 0;
        const int64_t* w = &s.weight[size_t(s.offset[i])];
        const uint32_t* p = in + s.first[i];
        for (int32_t k = 0; k < s.count[i]; ++k) {
            const uint32_t v = p[k];
            const uint64_t wk = uint64_t(w[k]);
            br += ((v & 0xFFu) | (uint64_t(v & 0xFF0000u) << 16)) * wk;
            ga += (((v >> 8) & 0xFFu) | (uint64_t(v >> 24) << 32)) * wk;
        }
        uint64_t* h = &s.hrow[size_t(i) * 4];
        h[0] = br & 0xFFFFFFFFu;
        h[1] = ga & 0xFFFFFFFFu;
        h[2] = br >> 32;
        h[3] = ga >> 32;
    }
}

}  // namespace

extern "C" {

WrenScaler* WrenScalerCreate(int32_t sw, int32_t sh, int32_t tw, int32_t th) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return nullptr;
    Scaler* s = new (std::nothrow) Scaler;
    if (s) s->produced = s->consumed = 0;
    if (!s) return nullptr;
    s->sw = sw; s->sh = sh; s->tw = tw; s->th = th;
    try {
        s->input.assign(size_t(sw) + 1, 0);
    } catch (...) {
        delete s;
        return nullptr;
    }
    return s;
}

void WrenScalerSourceRect(WrenScaler* p, int32_t* r) {
    if (!p || !r) return;
    Scaler& s = *static_cast<Scaler*>(p);
    int64_t l = FloorDiv(int64_t(r[0]) * s.sw, s.tw), t = FloorDiv(int64_t(r[1]) * s.sh, s.th);
    int64_t rr = CeilDiv(int64_t(r[2]) * s.sw, s.tw), b = CeilDiv(int64_t(r[3]) * s.sh, s.th);
    r[0] = int32_t(std::clamp<int64_t>(l, 0, s.sw));
    r[1] = int32_t(std::clamp<int64_t>(t, 0, s.sh));
    r[2] = int32_t(std::clamp<int64_t>(rr, 0, s.sw));
    r[3] = int32_t(std::clamp<int64_t>(b, 0, s.sh));
}

void WrenScalerStart(WrenScaler* p, int32_t x, int32_t y, int32_t width) {
    if (!p) return;
    Scaler& s = *static_cast<Scaler*>(p);
    x = int32_t(std::clamp<int64_t>(x, 0, s.tw));
    width = int32_t(std::clamp<int64_t>(width, 0, s.tw - x));
    s.runX = x;
    s.runWidth = width;
    s.ty = std::clamp<int64_t>(y, 0, s.th);
    s.sy = std::min<int64_t>(FloorDiv(s.ty * s.sh, s.th), s.sh - 1);
    s.srcLeft = std::min<int64_t>(FloorDiv(int64_t(x) * s.sw, s.tw), s.sw);
    try {
        s.first.assign(size_t(width), 0);
        s.count.assign(size_t(width), 0);
        s.offset.assign(size_t(width), 0);
        s.weight.clear();
        for (int32_t i = 0; i < width; ++i) {
            int64_t a = int64_t(x + i) * s.sw, b = a + s.sw;  // target column in 1/tw units
            int64_t c0 = a / s.tw, c1 = std::min<int64_t>(CeilDiv(b, s.tw), s.sw);
            s.first[i] = int32_t(c0 - s.srcLeft);
            s.offset[i] = int32_t(s.weight.size());
            for (int64_t c = c0; c < c1; ++c) {
                int64_t w = std::min(b, (c + 1) * s.tw) - std::max(a, c * s.tw);
                if (w > 0) s.weight.push_back(w);
                else if (c == c0) ++s.first[i];
            }
            s.count[i] = int32_t(s.weight.size()) - s.offset[i];
        }
        s.hrow.assign(size_t(width) * 4, 0);
        s.acc.assign(size_t(width) * 4, 0);
    } catch (const std::bad_alloc&) {
        // No memory for a run this wide: the run is empty and steps write nothing.
        s.runWidth = 0;
        s.hrow.clear();
        s.acc.clear();
    }
    s.hrowOf = -1;
    s.produced = s.consumed = 0;
}

uint32_t* WrenScalerInput(WrenScaler* p) {
    if (!p) return nullptr;
    // A row that the last step did not consume comes again unchanged, so its
    // horizontal sums are kept until the scaler moves to the next row.
    return static_cast<Scaler*>(p)->input.data();
}

void WrenScalerStep(uint32_t* targetRow, int32_t, WrenScaler* p) {
    if (!p) return;
    Scaler& s = *static_cast<Scaler*>(p);
    s.produced = s.consumed = 0;
    if (s.ty >= s.th || s.sy >= s.sh) {
        // Past the end: report a row so that no caller loops for ever.
        s.produced = 1;
        s.consumed = 1;
        return;
    }
    const int64_t a = s.ty * s.sh, b = a + s.sh;       // target row in 1/th units
    const int64_t r0 = s.sy * s.th, r1 = r0 + s.th;     // source row
    const int64_t w = std::min(b, r1) - std::max(a, r0);
    if (w > 0) {
        if (s.hrowOf != s.sy) {
            Horizontal(s);
            s.hrowOf = s.sy;
        }
        for (size_t i = 0; i < s.acc.size(); ++i) s.acc[i] += s.hrow[i] * uint64_t(w);
    }
    if (r1 >= b) {
        // Sums are below 2^53, so a multiply by the reciprocal in double rounds
        // as the integer division would (a division per channel is the slow part).
        const uint64_t norm = uint64_t(s.sw) * uint64_t(s.sh);
        const double half = double(norm / 2), inv = 1.0 / double(norm);
        auto q = [&](uint64_t c) {
            uint32_t v = uint32_t((double(c) + half) * inv);
            return v > 255 ? 255u : v;
        };
        if (targetRow) {
            for (int32_t i = 0; i < s.runWidth; ++i) {
                const uint64_t* c = &s.acc[size_t(i) * 4];
                targetRow[i] = q(c[0]) | (q(c[1]) << 8) | (q(c[2]) << 16) | (q(c[3]) << 24);
            }
        }
        std::fill(s.acc.begin(), s.acc.end(), 0);
        ++s.ty;
        s.produced = 1;
        if (r1 == b) {
            ++s.sy;
            s.consumed = 1;
        }
    } else {
        ++s.sy;
        s.consumed = 1;
    }
}

void WrenScalerFree(WrenScaler* p) { delete static_cast<Scaler*>(p); }

}  // extern "C"
