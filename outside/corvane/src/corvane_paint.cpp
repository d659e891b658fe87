// Gradient painters and the two-colour pattern painter.
//
// A painter maps every pixel of its box to a position s in 0..256 (1/256 of
// the box's extent along the direction, or of half its diagonal for a radial
// ramp) and takes the colour from a table of the ramp sampled at about two
// entries per pixel of that extent. The table keeps each colour twice: rounded
// to 8 bits per channel for the plain rows, and with 8 fraction bits for the
// dithered ones.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kPainterMagic = 0x43475244u;  // "DRGC"
constexpr int kLutMax = 4097;
constexpr int kChunk = 256;  // pixels whose table indices are computed together
constexpr int kCacheWidth = 2048;  // rows of ramps along x are kept up to this width

struct Painter {
    uint32_t magic;
    int32_t width, height;
    int32_t kind;
    int32_t dither;     // 0: none, else the step count
    int32_t lutSize;    // entries, at least 2
    int32_t ditherMask; // channels that change along the ramp (others are never dithered)
    // Linear: table index = x * kx + y * ky - base. Radial: distance from the
    // centre times kr.
    double kx, ky, base;
    double cx, cy, kr;
    uint32_t packed[kLutMax];
    int16_t wide[kLutMax][4];  // blue, green, red, alpha with 7 fraction bits
    // A ramp along x (ky 0) paints the same row on every row but for the
    // dither's row phase: the last row of each phase is kept.
    int32_t cacheColumn[4], cacheWidth[4];  // width 0: nothing kept
    uint32_t cache[4][kCacheWidth];
};

constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Rgba {
    float c[4];  // blue, green, red, alpha
};
Rgba unpack(uint32_t v) {
    return Rgba{{float(v & 255), float((v >> 8) & 255), float((v >> 16) & 255), float(v >> 24)}};
}
Rgba lerp(const Rgba& a, const Rgba& b, double t) {
    Rgba r;
    for (int i = 0; i < 4; ++i) r.c[i] = float(double(a.c[i]) + (double(b.c[i]) - double(a.c[i])) * t);
    return r;
}

// Ramp value 0..1 at position s: 0 (colour0) at start, 1 (colour1) at end,
// in either order. The colour pages keep start at or above end, so equal
// positions are a hard step with colour0 from start on.
double rampAt(double s, int start, int end, int cycle) {
    if (start == end) return s < start ? 1.0 : 0.0;
    double t = (s - start) / double(end - start);
    t = std::clamp(t, 0.0, 1.0);
    if (cycle <= 0) return t;
    // cycle + 1 repeats, every second one mirrored: a triangle wave.
    double u = t * (double(cycle) + 1.0);
    double k = std::floor(u);
    double fr = u - k;
    if (k >= double(cycle) + 1.0) {
        k = double(cycle) + 1.0;
        fr = 0.0;
    }
    bool odd = std::fmod(k, 2.0) != 0.0;
    return odd ? 1.0 - fr : fr;
}

// Table indices of count box columns from x on (all inside the box) of box row y.
void rowIndices(const Painter* p, int x, int y, int count, int32_t* out) {
    const float hi = float(p->lutSize - 1);
    if (p->kind == 1) {
        const float dy = float(double(y) - p->cy);
        const float dy2 = dy * dy, kr = float(p->kr);
        float dx = float(double(x) - p->cx);
        int i = 0;
#if defined(__SSE2__)
        const __m128 vdy2 = _mm_set1_ps(dy2), vkr = _mm_set1_ps(kr), vhi = _mm_set1_ps(hi), half = _mm_set1_ps(0.5f);
        const __m128 four = _mm_set1_ps(4.0f);
        __m128 vdx = _mm_setr_ps(dx, dx + 1, dx + 2, dx + 3);
        for (; i + 4 <= count; i += 4) {
            __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(vdx, vdx), vdy2));
            __m128 v = _mm_min_ps(_mm_add_ps(_mm_mul_ps(d, vkr), half), vhi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(v));
            vdx = _mm_add_ps(vdx, four);
        }
#endif
        for (; i < count; ++i) {
            const float ddx = dx + float(i);
            const float v = std::min(std::sqrt(ddx * ddx + dy2) * kr + 0.5f, hi);
            out[i] = int32_t(v);
        }
        return;
    }
    const float v0 = float(double(x) * p->kx + double(y) * p->ky - p->base) + 0.5f;
    const float kx = float(p->kx);
    int i = 0;
#if defined(__SSE2__)
    const __m128 vhi = _mm_set1_ps(hi), zero = _mm_setzero_ps(), vkx = _mm_set1_ps(kx), vv0 = _mm_set1_ps(v0);
    __m128 xi = _mm_setr_ps(0, 1, 2, 3);
    const __m128 four = _mm_set1_ps(4.0f);
    for (; i + 4 <= count; i += 4) {
        __m128 v = _mm_max_ps(_mm_min_ps(_mm_add_ps(vv0, _mm_mul_ps(xi, vkx)), vhi), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(v));
        xi = _mm_add_ps(xi, four);
    }
#endif
    for (; i < count; ++i) out[i] = int32_t(std::max(std::min(v0 + float(i) * kx, hi), 0.0f));
}

// Dithered pixels of count table indices; offsets[k] is the offset of column phase k.
void ditherRun(const Painter* p, const int32_t* idx, int count, int phase, const int16_t (*offsets)[4],
               uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    __m128i pairOff[4];
    for (int k = 0; k < 4; ++k) {
        const int16_t* a = offsets[k];
        const int16_t* b = offsets[(k + 1) & 3];
        pairOff[k] = _mm_setr_epi16(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
    }
    const __m128i round = _mm_set1_epi16(64);
    for (; i + 2 <= count; i += 2) {
        __m128i w = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p->wide[idx[i]])),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p->wide[idx[i + 1]])));
        w = _mm_adds_epi16(_mm_adds_epi16(w, pairOff[(phase + i) & 3]), round);
        w = _mm_srai_epi16(w, 7);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(w, w));
    }
#endif
    for (; i < count; ++i) {
        const int16_t* w = p->wide[idx[i]];
        const int16_t* o = offsets[(phase + i) & 3];
        uint32_t v = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int c = std::clamp((int(w[ch]) + o[ch] + 64) >> 7, 0, 255);
            v |= uint32_t(c) << (8 * ch);
        }
        out[i] = v;
    }
}

Painter* painterOf(void* block) {
    auto* p = static_cast<Painter*>(block);
    return (p && p->magic == kPainterMagic) ? p : nullptr;
}

bool patternOn(int motif, int cx, int cy, int w, int h) {
    const int u = int(int64_t(cx) * h / w);  // column in row units
    switch (motif) {
        case 1: return cy < h / 2;
        case 2: return cx < std::max(1, w / 2);
        case 3: return ((u + cy) % h) < h / 2;
        case 4: return (((u - cy) % h + h) % h) < h / 2;
        case 5: return cy < std::max(1, h / 4) || cx < std::max(1, w / 4);
        case 6: return (cx < std::max(1, w / 2)) == (cy < h / 2);
        case 7: {
            const int q = std::max(1, h / 2);
            if (u >= q || cy >= q) return false;
            const int dx = 2 * u + 1 - q, dy = 2 * cy + 1 - q;
            return dx * dx + dy * dy <= q * q;
        }
        default: return false;
    }
}

inline uint32_t blendOver(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    const uint32_t src = s | 0xFF000000u;
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const uint32_t sv = (src >> (8 * ch)) & 255, dv = (d >> (8 * ch)) & 255;
        out |= ((sv * a + dv * (255 - a) + 127) / 255) << (8 * ch);
    }
    return out;
}

}  // namespace

namespace {
void paintRowDirect(const Painter* p, uint32_t* out, int32_t column, int y, int32_t width) {
    // Columns before and after the box repeat its edge columns.
    const int64_t first = column, last = int64_t(column) + width;  // [first, last)
    const int lead = int(std::clamp<int64_t>(-first, 0, width));
    const int64_t inFirst = std::max<int64_t>(first, 0), inLast = std::min<int64_t>(last, p->width);
    const int inside = inLast > inFirst ? int(inLast - inFirst) : 0;
    const int trail = width - lead - inside;
    int16_t offsets[4][4] = {};
    if (p->dither)
        for (int k = 0; k < 4; ++k) {
            const int o = ((2 * kBayer[y & 3][k] + 1) * 4 - 64) * p->dither;
            for (int ch = 0; ch < 4; ++ch) offsets[k][ch] = int16_t((p->ditherMask >> ch) & 1 ? o : 0);
        }
    // count pixels at out + at, box columns from x on (x inside the box, or
    // repeated: the column of every pixel is x when repeat is set).
    int32_t idx[kChunk];
    auto paint = [&](int at, int x, int count, bool repeat) {
        while (count > 0) {
            const int n = std::min(count, kChunk);
            if (repeat) {
                rowIndices(p, x, y, 1, idx);
                std::fill(idx + 1, idx + n, idx[0]);
            } else {
                rowIndices(p, x, y, n, idx);
            }
            uint32_t* o = out + at;
            if (p->dither) ditherRun(p, idx, n, int((int64_t(column) + at) & 3), offsets, o);
            else
                for (int i = 0; i < n; ++i) o[i] = p->packed[idx[i]];
            at += n;
            if (!repeat) x += n;
            count -= n;
        }
    };
    if (lead) paint(0, 0, lead, true);
    paint(lead, int(inFirst), inside, false);
    if (trail > 0) paint(lead + inside, p->width - 1, trail, true);
}
}  // namespace

extern "C" {

int32_t CorvanePainterSize(void) { return int32_t(sizeof(Painter)); }

int32_t CorvanePainterSetup(void* block, WrenImage* image, const uint32_t* colour0, const uint32_t* colour1,
                            const uint32_t* colour2, int32_t start, int32_t end, int32_t angle, int32_t width,
                            int32_t height, int32_t cycle, int32_t kind, int32_t dither) {
    if (!block) return 0;
    auto* p = static_cast<Painter*>(block);
    if (width < 1) width = image ? image->width : 1;
    if (height < 1) height = image ? image->height : 1;
    p->width = std::max(width, 1);
    p->height = std::max(height, 1);
    p->kind = kind == 1 ? 1 : 0;
    p->dither = dither >= 1 ? std::min(dither, 255) : 0;

    const uint32_t c0 = colour0 ? *colour0 : (colour1 ? *colour1 : 0u);
    const uint32_t c1 = colour1 ? *colour1 : c0;
    const Rgba a = unpack(c0), b = unpack(c1);
    const bool mid = colour2 != nullptr;
    const Rgba m = mid ? unpack(*colour2) : a;
    // A channel that all stops share stays exact (an opaque ramp stays opaque).
    p->ditherMask = 0;
    for (int ch = 0; ch < 4; ++ch)
        if (a.c[ch] != b.c[ch] || m.c[ch] != a.c[ch]) p->ditherMask |= 1 << ch;

    const double W1 = double(p->width - 1), H1 = double(p->height - 1);
    double extent;
    if (p->kind == 1) {
        p->cx = W1 / 2.0;
        p->cy = H1 / 2.0;
        extent = std::sqrt(W1 * W1 + H1 * H1) / 2.0;
    } else {
        int deg = angle % 360;
        if (deg < 0) deg += 360;
        const double rad = double(deg) * 3.14159265358979323846 / 180.0;
        double c = std::cos(rad), s = std::sin(rad);
        // Exact axes, so that rows of the axis directions are exact.
        if (deg % 90 == 0) {
            c = (deg == 0) ? 1 : (deg == 180 ? -1 : 0);
            s = (deg == 90) ? 1 : (deg == 270 ? -1 : 0);
        }
        // Projection on the direction, y downwards: x cos - y sin.
        const double px[4] = {0, W1 * c, -H1 * s, W1 * c - H1 * s};
        const double lo = *std::min_element(px, px + 4), hi = *std::max_element(px, px + 4);
        extent = hi - lo;
        p->kx = c;
        p->ky = -s;
        p->base = lo;
    }
    int entries = int(std::min<double>(kLutMax - 1, std::ceil(extent * 2.0))) + 1;
    if (entries < 2) entries = 2;
    p->lutSize = entries;
    const double scale = extent > 0 ? double(entries - 1) / extent : 0.0;
    if (p->kind == 1) {
        p->kr = scale;
    } else {
        p->kx *= scale;
        p->ky *= scale;
        p->base *= scale;
    }
    int i = 0;
#if defined(__SSE2__)
    // The plain two-stop ramp without repeats, two entries at a time with the
    // same double and float steps as the loop below (the table comes out the same).
    if (!mid && cycle <= 0 && start != end) {
        const __m128d last = _mm_set1_pd(double(entries - 1)), k256 = _mm_set1_pd(256.0);
        const __m128d vstart = _mm_set1_pd(double(start)), span = _mm_set1_pd(double(end - start));
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
        const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(255.0f), k128 = _mm_set1_ps(128.0f), half = _mm_set1_ps(0.5f);
        const __m128d a0 = _mm_set1_pd(double(a.c[0])), a1 = _mm_set1_pd(double(a.c[1]));
        const __m128d a2 = _mm_set1_pd(double(a.c[2])), a3 = _mm_set1_pd(double(a.c[3]));
        const __m128d d0 = _mm_set1_pd(double(b.c[0]) - double(a.c[0])), d1 = _mm_set1_pd(double(b.c[1]) - double(a.c[1]));
        const __m128d d2 = _mm_set1_pd(double(b.c[2]) - double(a.c[2])), d3 = _mm_set1_pd(double(b.c[3]) - double(a.c[3]));
        // One channel of the two entries: {e0, e1, 0, 0}, times 128 and rounded up by a half.
        auto channel = [&](__m128d from, __m128d delta, __m128d t) {
            const __m128 v = _mm_cvtpd_ps(_mm_add_pd(from, _mm_mul_pd(delta, t)));
            return _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(v, lo), hi), k128), half);
        };
        const __m128i round = _mm_set1_epi32(64);
        __m128d vi = _mm_setr_pd(0.0, 1.0);
        for (; i + 2 <= entries; i += 2) {
            __m128d t = _mm_div_pd(_mm_sub_pd(_mm_div_pd(_mm_mul_pd(vi, k256), last), vstart), span);
            t = _mm_min_pd(_mm_max_pd(t, zero), one);
            // Gathered to the four channels of each entry.
            const __m128 bg = _mm_unpacklo_ps(channel(a0, d0, t), channel(a1, d1, t));
            const __m128 ra = _mm_unpacklo_ps(channel(a2, d2, t), channel(a3, d3, t));
            const __m128i w0 = _mm_cvttps_epi32(_mm_movelh_ps(bg, ra)), w1 = _mm_cvttps_epi32(_mm_movehl_ps(ra, bg));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p->wide[i]), _mm_packs_epi32(w0, w0));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p->wide[i + 1]), _mm_packs_epi32(w1, w1));
            const __m128i n0 = _mm_srli_epi32(_mm_add_epi32(w0, round), 7), n1 = _mm_srli_epi32(_mm_add_epi32(w1, round), 7);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(n0, n1), _mm_setzero_si128());
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p->packed + i), bytes);
            vi = _mm_add_pd(vi, two);
        }
    }
#endif
    for (; i < entries; ++i) {
        const double s = double(i) * 256.0 / double(entries - 1);
        const double t = rampAt(s, start, end, cycle);
        Rgba c;
        if (mid) c = t <= 0.5 ? lerp(a, m, t * 2.0) : lerp(m, b, (t - 0.5) * 2.0);
        else c = lerp(a, b, t);
        uint32_t packed = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int wv = int(std::clamp(c.c[ch], 0.0f, 255.0f) * 128.0f + 0.5f);
            p->wide[i][ch] = int16_t(wv);
            packed |= uint32_t((wv + 64) >> 7) << (8 * ch);
        }
        p->packed[i] = packed;
    }
    for (int k = 0; k < 4; ++k) p->cacheWidth[k] = 0;
    p->magic = kPainterMagic;
    return 1;
}

void CorvanePainterPaintRow(void* painter, uint32_t* out, int32_t column, int32_t row, int32_t width, int32_t) {
    Painter* p = painterOf(painter);
    if (!p || !out || width <= 0) return;
    const int y = std::clamp(row, 0, p->height - 1);
    if (p->kind == 0 && p->ky == 0.0 && width <= kCacheWidth) {
        const int k = p->dither ? (y & 3) : 0;
        if (p->cacheWidth[k] != width || p->cacheColumn[k] != column) {
            paintRowDirect(p, p->cache[k], column, y, width);
            p->cacheColumn[k] = column;
            p->cacheWidth[k] = width;
        }
        std::memcpy(out, p->cache[k], size_t(width) * 4);
        return;
    }
    paintRowDirect(p, out, column, y, width);
}


void CorvanePainterEnd(void* painter) {
    if (Painter* p = painterOf(painter)) p->magic = 0;
}

void CorvanePaintPattern(WrenImage* image, int32_t tens, int32_t units, uint32_t colour1, uint32_t colour2,
                         double aspect) {
    if (!image || tens < 1 || tens > 7) return;
    const int h = (std::clamp(units, 0, 9) + 1) * 2;
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    const int w = int(std::clamp(std::lround(h / aspect), 1l, 65536l));
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image, 0)) {
        WrenImageUnlock(&li);
        return;
    }
    // One cell row of on/off flags per cell row, reused down the image.
    for (int y = 0; y < li.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(li.base + int64_t(y) * li.stride);
        const int cy = y % h;
        for (int x = 0; x < li.width; ++x) row[x] = blendOver(row[x], patternOn(tens, x % w, cy, w, h) ? colour1 : colour2);
    }
    WrenImageUnlock(&li);
}

}  // extern "C"
