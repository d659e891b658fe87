#include "composite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <emmintrin.h>
#include <typeinfo>
#include <xmmintrin.h>

#include "composite_memo.h"
#include "finished_glyphs.h"
#include "paint_hooks.h"
#include "painters.h"
#include "workers.h"

namespace glyphworks {

namespace {

constexpr double kInv255 = 0.00392156862745098;
constexpr double kInv48 = 0.020833333333333332;
constexpr float kInv48f = 0.020833334f;

// One layer of a piece: its table, box origin in the layer and sample buffer.
struct Layer {
    PainterTable* table = nullptr;
    int32_t ox = 0, oy = 0;
    const uint16_t* words = nullptr;
    const int8_t* state = nullptr;   // the table's pixel states, when made
    const int8_t* window = nullptr;  // the table's window states, when made
    const int32_t* rowFirst = nullptr;
    const int32_t* rowLast = nullptr;
    int32_t width = 0, height = 0;  // pixels
    uint16_t masks = 0xFFFF;        // the masks the samples may hold
    const FinishedGlyph* finished = nullptr;  // the character alone, when cached

    void Set(PainterTable* t) {
        table = t;
        ox = static_cast<int32_t>(std::floor(t->fracX));
        oy = static_cast<int32_t>(std::floor(t->fracY));
        words = reinterpret_cast<const uint16_t*>(t->samples);
        width = t->width;
        height = t->height;
        const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
        const FinishedGlyph* f = t->finished.get();
        if (f && (f->width != width || f->height != height || f->totals.size() != area ||
                  f->kinds.size() != area || f->words.size() != area))
            f = nullptr;
        finished = f;
        const KeptVector<int8_t>& ps = f ? f->pixelState : t->pixelState;
        const KeptVector<int8_t>& ws = f ? f->windowState : t->windowState;
        const KeptVector<int32_t>& rf = f ? f->rowFirst : t->rowFirst;
        const KeptVector<int32_t>& rl = f ? f->rowLast : t->rowLast;
        state = ps.size() == area && width > 0 ? ps.data() : nullptr;
        const bool windows = state && ws.size() == area && rf.size() == static_cast<size_t>(height) &&
                             rl.size() == static_cast<size_t>(height);
        window = windows ? ws.data() : nullptr;
        rowFirst = windows ? rf.data() : nullptr;
        rowLast = windows ? rl.data() : nullptr;
        masks = windows ? (f ? f->masks : t->masks) : 0xFFFF;
        if (!windows) finished = nullptr;
    }
    // The character alone at box pixel (bx, by), from the finished cache: the
    // samples it holds in the window (0: none, or outside the box) and its sums.
    int FinishedAt(int32_t bx, int32_t by, size_t& at) const {
        if (bx < 0 || by < 0 || bx >= width || by >= height) return 0;
        at = finished->At(bx, by);
        return finished->totals[at];
    }
    const float* Sums(size_t at) const;
    // The layer columns [x0, x1) of row y whose windows may hold samples,
    // narrowed from the given range; all of it without window states.
    void Span(int32_t y, int32_t& x0, int32_t& x1) const {
        if (!window) return;
        const int32_t by = y - oy;
        if (by < 0 || by >= height) {
            x1 = x0;  // beyond the box every window is empty
            return;
        }
        x0 = std::max(x0, rowFirst[by] + ox);
        x1 = std::min(x1, rowLast[by] + ox + 1);
    }
    int StateAt(int32_t bx, int32_t by) const {
        if (bx < 0 || by < 0 || bx >= width || by >= height) return 0;
        return state[static_cast<size_t>(by) * static_cast<size_t>(width) + static_cast<size_t>(bx)];
    }
    // A pixel's window reaches into the pixel itself, the pixels above and
    // below and its left and right neighbours. From their states: 0 when the
    // window is surely empty, 1 to 15 when it surely holds that mask
    // throughout, -1 when the samples must be read.
    int Surely(int32_t bx, int32_t by) const {
        if (!state) return -1;
        if (window && bx >= 0 && by >= 0 && bx < width && by < height)
            return window[static_cast<size_t>(by) * static_cast<size_t>(width) + static_cast<size_t>(bx)];
        const int v = StateAt(bx, by);
        if (v < 0) return -1;
        if (StateAt(bx, by - 1) != v || StateAt(bx, by + 1) != v || StateAt(bx - 1, by) != v ||
            StateAt(bx + 1, by) != v)
            return v == 0 && StateAt(bx, by - 1) == 0 && StateAt(bx, by + 1) == 0 && StateAt(bx - 1, by) == 0 &&
                           StateAt(bx + 1, by) == 0
                       ? 0
                       : -1;
        return v;
    }
    int Sample(int32_t sx, int32_t sy) const {
        if (sx < 0 || sy < 0 || sx >= 4 * width || sy >= 4 * height) return 0;
        const uint16_t w = words[(static_cast<size_t>(sy >> 2) * static_cast<size_t>(width) + (sx >> 2)) * 4 + (sy & 3)];
        return (w >> (12 - 4 * (sx & 3))) & 15;
    }
    // The 48-sample window of box pixel (bx, by): the 8 x 8 samples centred on the
    // pixel without their 2 x 2 corners.
    // Each sample row of a pixel is one word of four nibbles, the leftmost
    // sample in the high nibble; the window reads the words of the pixel and its
    // left and right neighbours once per row instead of sample by sample.
    // Gather reads the words (false when no sample of the window is set),
    // Unpack spreads them into the 48 samples.
    struct Words {
        uint16_t mid[8];   // sample rows -2 .. 5 of the pixel
        uint8_t left[4];   // rows 0 .. 3: the two right samples of the left neighbour
        uint8_t right[4];  // rows 0 .. 3: the two left samples of the right neighbour
    };
    bool Gather(int32_t bx, int32_t by, Words& w) const {
        if (bx >= 1 && by >= 1 && bx + 1 < width && by + 1 < height) {
            // Inside the box's rim: the pixel's four rows, its neighbours' and
            // the two nearest rows above and below, eight bytes at a time.
            const uint16_t* at = words + (static_cast<size_t>(by) * static_cast<size_t>(width) + static_cast<size_t>(bx)) * 4;
            const size_t down = static_cast<size_t>(width) * 4;
            uint64_t mid, left, right;
            uint32_t above, below;
            std::memcpy(&mid, at, 8);
            std::memcpy(&left, at - 4, 8);
            std::memcpy(&right, at + 4, 8);
            std::memcpy(&above, at - down + 2, 4);
            std::memcpy(&below, at + down, 4);
            std::memcpy(w.mid, &above, 4);
            std::memcpy(w.mid + 2, &mid, 8);
            std::memcpy(w.mid + 6, &below, 4);
            // Per row the low byte of the left neighbour's word, the high byte of the right one's.
            const uint64_t lows = left & 0x00FF00FF00FF00FFull, highs = (right >> 8) & 0x00FF00FF00FF00FFull;
            for (int r = 0; r < 4; ++r) {
                w.left[r] = static_cast<uint8_t>(lows >> (16 * r));
                w.right[r] = static_cast<uint8_t>(highs >> (16 * r));
            }
            return (mid | lows | highs | above | below) != 0;
        }
        uint32_t any = 0;
        const int32_t sy = 4 * by;
        const bool hasLeft = bx >= 1 && bx - 1 < width, hasMid = bx >= 0 && bx < width,
                   hasRight = bx + 1 >= 0 && bx + 1 < width;
        for (int r = -2; r < 6; ++r) {
            const int32_t y = sy + r;
            uint32_t left = 0, mid = 0, right = 0;
            if (y >= 0 && y < 4 * height) {
                const uint16_t* row = words + static_cast<size_t>(y >> 2) * static_cast<size_t>(width) * 4 + (y & 3);
                if (hasLeft) left = row[static_cast<size_t>(bx - 1) * 4];
                if (hasMid) mid = row[static_cast<size_t>(bx) * 4];
                if (hasRight) right = row[static_cast<size_t>(bx + 1) * 4];
            }
            w.mid[r + 2] = static_cast<uint16_t>(mid);
            any |= mid;
            if (r >= 0 && r < 4) {
                w.left[r] = static_cast<uint8_t>(left & 0xFFu);
                w.right[r] = static_cast<uint8_t>(right >> 8);
                any |= w.left[r] | w.right[r];
            }
        }
        return any != 0;
    }
    static void Unpack(const Words& w, uint8_t out[48]) {
        int n = 0;
        for (int r = -2; r < 6; ++r) {
            const uint32_t mid = w.mid[r + 2];
            if (r >= 0 && r < 4) {
                out[n++] = static_cast<uint8_t>(w.left[r] >> 4);
                out[n++] = static_cast<uint8_t>(w.left[r] & 15);
            }
            out[n++] = static_cast<uint8_t>(mid >> 12);
            out[n++] = static_cast<uint8_t>((mid >> 8) & 15);
            out[n++] = static_cast<uint8_t>((mid >> 4) & 15);
            out[n++] = static_cast<uint8_t>(mid & 15);
            if (r >= 0 && r < 4) {
                out[n++] = static_cast<uint8_t>(w.right[r] >> 4);
                out[n++] = static_cast<uint8_t>(w.right[r] & 15);
            }
        }
    }
    // Counts the window's samples by mask into counts[1..15] (counts[0] is
    // left alone) and gives their total, without unpacking: the sample order
    // does not matter to a count, so the nibbles are split into bytes 16 at a
    // time and each mask counted by comparison, free of branches on the data.
    // Only the masks in `masks` are looked for (the others are known absent).
    static int Count(const Words& w, uint8_t counts[16], uint16_t masks = 0xFFFF) {
        __m128i s[3];
        Split(w, s);
        const __m128i zero = _mm_setzero_si128();
        int total = 0;
        for (uint32_t left = masks & 0xFFFEu; left; left &= left - 1) {
            const int v = __builtin_ctz(left);
            const __m128i vv = _mm_set1_epi8(static_cast<char>(v));
            // Each equal byte is -1: subtracted, a byte counts 0 to 3.
            __m128i n = _mm_sub_epi8(zero, _mm_cmpeq_epi8(s[0], vv));
            n = _mm_sub_epi8(n, _mm_cmpeq_epi8(s[1], vv));
            n = _mm_sub_epi8(n, _mm_cmpeq_epi8(s[2], vv));
            const int k = SumBytes(n);
            counts[v] = static_cast<uint8_t>(k);
            total += k;
        }
        return total;
    }
    // The 48 samples as bytes in three vectors, in an order of their own (the
    // same for every window).
    static void Split(const Words& w, __m128i out[3]) {
        const __m128i low = _mm_set1_epi8(0x0F);
        const __m128i mid = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.mid));
        const __m128i sides = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w.left));  // left then right
        out[0] = _mm_and_si128(mid, low);
        out[1] = _mm_and_si128(_mm_srli_epi16(mid, 4), low);
        out[2] = _mm_unpacklo_epi64(_mm_and_si128(sides, low), _mm_and_si128(_mm_srli_epi16(sides, 4), low));
    }
    static int SumBytes(__m128i n) {
        const __m128i sum = _mm_sad_epu8(n, _mm_setzero_si128());
        return _mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4);
    }
    // Two layers' windows where the first layer holding a sample's higher mask
    // takes it: tallied into counts0 and counts1, the total given back.
    static int CountPair(const Words& p, const Words& q, uint8_t counts0[16], uint8_t counts1[16],
                         uint16_t masks = 0xFFFF) {
        __m128i a[3], b[3], m[3], first[3];
        Split(p, a);
        Split(q, b);
        for (int i = 0; i < 3; ++i) {
            m[i] = _mm_max_epu8(a[i], b[i]);
            first[i] = _mm_cmpeq_epi8(a[i], m[i]);  // the first layer holds the higher mask
        }
        const __m128i zero = _mm_setzero_si128();
        int total = 0;
        for (uint32_t left = masks & 0xFFFEu; left; left &= left - 1) {
            const int v = __builtin_ctz(left);
            const __m128i vv = _mm_set1_epi8(static_cast<char>(v));
            __m128i n0 = zero, n1 = zero;
            for (int i = 0; i < 3; ++i) {
                const __m128i e = _mm_cmpeq_epi8(m[i], vv);
                n0 = _mm_sub_epi8(n0, _mm_and_si128(e, first[i]));
                n1 = _mm_sub_epi8(n1, _mm_andnot_si128(first[i], e));
            }
            const int k0 = SumBytes(n0), k1 = SumBytes(n1);
            counts0[v] = static_cast<uint8_t>(k0);
            counts1[v] = static_cast<uint8_t>(k1);
            total += k0 + k1;
        }
        return total;
    }
    // The windows of several layers (in layer order) where the first layer
    // holding a sample's highest mask takes it: tallied into counts[k], the
    // total given back. CountPair for any number of layers.
    static int CountFirst(const Words* const* w, int n, uint8_t* const* counts, uint16_t masks = 0xFFFF) {
        constexpr int kMost = 24;
        __m128i s[kMost][3], m[3], taken[3];
        n = std::min(n, kMost);
        for (int k = 0; k < n; ++k) Split(*w[k], s[k]);
        for (int i = 0; i < 3; ++i) {
            m[i] = s[0][i];
            for (int k = 1; k < n; ++k) m[i] = _mm_max_epu8(m[i], s[k][i]);
            taken[i] = _mm_setzero_si128();
        }
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < 3; ++i) {
                const __m128i first = _mm_andnot_si128(taken[i], _mm_cmpeq_epi8(s[k][i], m[i]));
                taken[i] = _mm_or_si128(taken[i], first);
                s[k][i] = first;  // from here on: the samples layer k takes
            }
        const __m128i zero = _mm_setzero_si128();
        int total = 0;
        for (uint32_t left = masks & 0xFFFEu; left; left &= left - 1) {
            const int v = __builtin_ctz(left);
            const __m128i vv = _mm_set1_epi8(static_cast<char>(v));
            __m128i e[3];
            for (int i = 0; i < 3; ++i) e[i] = _mm_cmpeq_epi8(m[i], vv);
            for (int k = 0; k < n; ++k) {
                __m128i c = zero;
                for (int i = 0; i < 3; ++i) c = _mm_sub_epi8(c, _mm_and_si128(e[i], s[k][i]));
                const int got = SumBytes(c);
                counts[k][v] = static_cast<uint8_t>(got);
                total += got;
            }
        }
        return total;
    }
    // The mask every one of the 48 samples holds, or -1 when they differ.
    static int Uniform(const Words& w) {
        const int v = w.mid[0] & 15;
        const uint16_t word = static_cast<uint16_t>(v * 0x1111);
        const uint8_t half = static_cast<uint8_t>(v * 0x11);
        for (int r = 0; r < 8; ++r)
            if (w.mid[r] != word) return -1;
        for (int r = 0; r < 4; ++r)
            if (w.left[r] != half || w.right[r] != half) return -1;
        return v;
    }
    bool AnyOwnSample(int32_t bx, int32_t by) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (Sample(4 * bx + c, 4 * by + r)) return true;
        return false;
    }
    Painter* PainterOf(int mask) const { return table->slots[mask]; }  // mask m: colour index m - 1
};

uint32_t* PixelAt(PainterTable& t, int32_t x, int32_t y) {
    const int32_t pitch = t.layerImage ? t.layerImage->stride / 4 : 0;
    return reinterpret_cast<uint32_t*>(t.pixels) + static_cast<ptrdiff_t>(y) * pitch + x;
}

// Asks for bytes [p, p + n) (n > 0) ahead of their use, a cache line at a time.
template <int ForWrite>
void PrefetchBytes(const void* p, size_t n) {
    const char* a = static_cast<const char*>(p);
    for (size_t i = 0; i < n; i += 64) __builtin_prefetch(a + i, ForWrite);
    __builtin_prefetch(a + n - 1, ForWrite);
}

// Asks for the layer pixels [x0, x1) of row y ahead of their use. Compositing
// walks a character's box row by row, each row a whole layer row after the
// last, which the processor does not fetch ahead on its own: without this
// every row waits for its pixels to come from memory.
void PrefetchRow(PainterTable& t, int32_t x0, int32_t x1, int32_t y) {
    if (x0 >= x1 || !t.layerImage || !t.pixels || y < 0 || y >= t.layerImage->height) return;
    PrefetchBytes<1>(PixelAt(t, x0, y), 4 * static_cast<size_t>(x1 - x0));
}
constexpr int32_t kPrefetchRows = 2;  // rows ahead

// Rounded to the nearest channel value, halves to even (the conversion rounds
// in the default mode); NaN and what rounds below 1 give 0.
uint32_t Channel(double v) {
    if (!(v > 0.5)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint32_t>(_mm_cvtsd_si32(_mm_set_sd(v)));
}

uint32_t Pack(double a, double r, double g, double b) {
    return (Channel(a) << 24) | (Channel(b) << 16) | (Channel(g) << 8) | Channel(r);
}

// Paints a pixel from the sums; Real is the accumulation's precision.
template <class Real>
void Paint(uint32_t* px, int32_t mode, Real R, Real G, Real B, Real W, int total) {
    if (total == 0) return;
    const uint32_t p = *px;
    const double d = p >> 24, dr = p & 0xFF, dg = (p >> 8) & 0xFF, db = (p >> 16) & 0xFF;
    if (mode == BlendOver) {
        if (W == 0) return;
        const float s = std::is_same_v<Real, float> ? static_cast<float>(W * kInv48f) : static_cast<float>(W * kInv48);
        const double t = d * s * kInv255;
        const float A = static_cast<float>(d + s - t);
        const float sA = s / A;
        const double keep = (d - t) / A;
        *px = Pack(A, (R / W) * sA + dr * keep, (G / W) * sA + dg * keep, (B / W) * sA + db * keep);
    } else {
        const int g = static_cast<int>(d) * (48 - total);
        const Real Wp = W + static_cast<Real>(g);
        if (Wp == 0) return;
        const Real inv48 = std::is_same_v<Real, float> ? static_cast<Real>(kInv48f) : static_cast<Real>(kInv48);
        *px = Pack(Wp * inv48, (R + static_cast<Real>(dr * g)) / Wp, (G + static_cast<Real>(dg * g)) / Wp,
                   (B + static_cast<Real>(db * g)) / Wp);
    }
}

// The one-layer blend over an opaque pixel, worked out from the sums (as Paint
// does it in single precision, d = 255).
using OverOpaque = FinishedGlyph::OverOpaque;

inline uint32_t OverOpaquePixel(const OverOpaque& o, uint32_t p) {
    return (o.pixel & 0xFF000000u) | (Channel(o.b + static_cast<double>((p >> 16) & 0xFF) * o.keep) << 16) |
           (Channel(o.g + static_cast<double>((p >> 8) & 0xFF) * o.keep) << 8) |
           Channel(o.r + static_cast<double>(p & 0xFF) * o.keep);
}

using FinishedKind = FinishedGlyph::Kind;

}  // namespace

// The finished form of a box pixel's sums: kLeave, kSolid with the pixel in
// `solid`, or kBlend with the blend in `o`.
FinishedKind OverOpaqueOf(float R, float G, float B, float W, OverOpaque& o, uint32_t& solid) {
    if (W == 0) return FinishedGlyph::kLeave;
    const double d = 255;
    const float s = static_cast<float>(W * kInv48f);
    const double t = d * s * kInv255;
    const float A = static_cast<float>(d + s - t);
    const float sA = s / A;
    o.keep = (d - t) / A;
    o.r = (R / W) * sA;
    o.g = (G / W) * sA;
    o.b = (B / W) * sA;
    o.pixel = Channel(A) << 24;
    // The result rises with each layer channel: the same at 0 and at 255, it is
    // the same for every opaque layer pixel.
    const uint32_t low = OverOpaquePixel(o, 0xFF000000u), high = OverOpaquePixel(o, 0xFFFFFFFFu);
    if (low == high) {
        solid = low;
        return FinishedGlyph::kSolid;
    }
    return FinishedGlyph::kBlend;
}

// Channel of two doubles at once, as Channel does it for each: their values
// in the two low lanes.
static __m128i Channel2(__m128d v) {
    const __m128i above = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(v, _mm_set1_pd(0.5))), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i full = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(v, _mm_set1_pd(255))), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i rounded = _mm_cvtpd_epi32(v);  // to nearest, halves to even, as _mm_cvtsd_si32
    return _mm_or_si128(_mm_and_si128(full, _mm_set1_epi32(255)),
                        _mm_andnot_si128(full, _mm_and_si128(above, rounded)));
}

// OverOpaqueOf of four sums at once, lane by lane in the same operations and
// precisions (no fused multiply-add), so each lane gives what OverOpaqueOf
// gives for it bit for bit.
void OverOpaqueOf4(const float R[4], const float G[4], const float B[4], const float W[4], FinishedKind kind[4],
                   OverOpaque o[4], uint32_t solid[4]) {
    const __m128 w = _mm_loadu_ps(W);
    const __m128 s = _mm_mul_ps(w, _mm_set1_ps(kInv48f));
    const __m128d d = _mm_set1_pd(255), inv255 = _mm_set1_pd(kInv255);
    __m128d keep[2], A2[2];
    for (int h = 0; h < 2; ++h) {
        const __m128d sd = _mm_cvtps_pd(h ? _mm_movehl_ps(s, s) : s);
        const __m128d t = _mm_mul_pd(_mm_mul_pd(d, sd), inv255);
        const __m128 a = _mm_cvtpd_ps(_mm_sub_pd(_mm_add_pd(d, sd), t));
        A2[h] = _mm_cvtps_pd(a);
        keep[h] = _mm_div_pd(_mm_sub_pd(d, t), A2[h]);
    }
    const __m128 A = _mm_movelh_ps(_mm_cvtpd_ps(A2[0]), _mm_cvtpd_ps(A2[1]));
    const __m128 sA = _mm_div_ps(s, A);
    const __m128 r = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(R), w), sA);
    const __m128 g = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(G), w), sA);
    const __m128 b = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(B), w), sA);
    const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255);
    __m128i alpha[2], low[2], high[2];
    for (int h = 0; h < 2; ++h) {
        const __m128d rd = _mm_cvtps_pd(h ? _mm_movehl_ps(r, r) : r);
        const __m128d gd = _mm_cvtps_pd(h ? _mm_movehl_ps(g, g) : g);
        const __m128d bd = _mm_cvtps_pd(h ? _mm_movehl_ps(b, b) : b);
        // The result over a layer pixel of channels 0 and of channels 255.
        const __m128d lowKeep = _mm_mul_pd(zero, keep[h]), highKeep = _mm_mul_pd(top, keep[h]);
        alpha[h] = _mm_slli_epi32(Channel2(A2[h]), 24);
        const auto pixel = [&](__m128d keepPart) {
            return _mm_or_si128(_mm_or_si128(alpha[h], _mm_slli_epi32(Channel2(_mm_add_pd(bd, keepPart)), 16)),
                                _mm_or_si128(_mm_slli_epi32(Channel2(_mm_add_pd(gd, keepPart)), 8),
                                             Channel2(_mm_add_pd(rd, keepPart))));
        };
        low[h] = pixel(lowKeep);
        high[h] = pixel(highKeep);
    }
    // Two pixels a half, in its low lanes: the four lanes together.
    const __m128i lows = _mm_unpacklo_epi64(low[0], low[1]), highs = _mm_unpacklo_epi64(high[0], high[1]);
    const __m128i alphas = _mm_unpacklo_epi64(alpha[0], alpha[1]);
    // kLeave where there is no alpha, kSolid where the result is the same over
    // every layer pixel, kBlend otherwise.
    const __m128i same = _mm_cmpeq_epi32(lows, highs);
    const __m128i none = _mm_castps_si128(_mm_cmpeq_ps(w, _mm_setzero_ps()));
    const __m128i kinds = _mm_andnot_si128(none, _mm_sub_epi32(_mm_set1_epi32(FinishedGlyph::kBlend), _mm_and_si128(same, _mm_set1_epi32(1))));
    alignas(16) float rs[4], gs[4], bs[4];
    alignas(16) uint32_t ks[4], ps[4];
    alignas(16) double keeps[4];
    _mm_store_ps(rs, r);
    _mm_store_ps(gs, g);
    _mm_store_ps(bs, b);
    _mm_store_si128(reinterpret_cast<__m128i*>(ks), kinds);
    _mm_store_si128(reinterpret_cast<__m128i*>(ps), alphas);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(solid), lows);
    _mm_store_pd(keeps, keep[0]);
    _mm_store_pd(keeps + 2, keep[1]);
    for (int k = 0; k < 4; ++k) {
        kind[k] = static_cast<FinishedKind>(ks[k]);
        o[k].r = rs[k];
        o[k].g = gs[k];
        o[k].b = bs[k];
        o[k].pixel = ps[k];
        o[k].keep = keeps[k];
    }
}

namespace {

// Blend `index` of a finished character over opaque layer pixel p. A blend
// mostly meets one layer pixel (the backdrop, or it with a shadow over it):
// the last pixel and its result are kept with the blend and reused.
inline uint32_t BlendOverOpaque(const FinishedGlyph& f, uint32_t index, uint32_t p) {
    std::atomic<uint64_t>& last = f.lastOver[index];
    const uint64_t seen = last.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(seen >> 32) == p) return static_cast<uint32_t>(seen);
    const uint32_t out = OverOpaquePixel(f.blends[index], p);
    last.store(uint64_t(p) << 32 | out, std::memory_order_relaxed);
    return out;
}

// Paint of finished pixel `at` in the over mode; false when the layer pixel is not opaque.
inline bool PaintOverOpaque(uint32_t* px, const FinishedGlyph& f, size_t at) {
    const uint32_t p = *px;
    if ((p >> 24) != 255) return false;
    const uint8_t k = f.kinds[at];
    if (k == FinishedGlyph::kSolid) *px = f.words[at];
    else if (k == FinishedGlyph::kBlend) *px = BlendOverOpaque(f, f.words[at], p);
    return true;
}

// Paint with its last inputs and result: runs of pixels of one colour over one
// background (edge and shadow bands) reuse the result instead of working it
// out again. Inputs compare bit for bit, so a result is reused only where
// Paint would give it.
template <class Real>
class RepeatPaint {
public:
    void operator()(uint32_t* px, int32_t mode, Real R, Real G, Real B, Real W, int total) {
        const Real in[4] = {R, G, B, W};
        if (valid_ && *px == before_ && total == total_ && mode == mode_ && std::memcmp(in, in_, sizeof in) == 0) {
            *px = after_;
            return;
        }
        before_ = *px;
        Paint<Real>(px, mode, R, G, B, W, total);
        after_ = *px;
        std::memcpy(in_, in, sizeof in);
        total_ = total;
        mode_ = mode;
        valid_ = true;
    }

private:
    bool valid_ = false;
    uint32_t before_ = 0, after_ = 0;
    Real in_[4] = {};
    int total_ = 0;
    int32_t mode_ = 0;
};

// Adds the colour of every counted mask of one layer.
// A painter's colour table entry is what its ColorAt gives (alpha as a double).
template <class Real>
void Accumulate(const Layer& L, uint32_t bx, uint32_t by, const uint8_t counts[16], Real& R, Real& G, Real& B,
                Real& W) {
    for (uint32_t left = L.masks & 0xFFFEu; left; left &= left - 1) {
        const int m = __builtin_ctz(left);
        if (!counts[m]) continue;
        Painter* p = L.PainterOf(m);
        if (!p) continue;  // an empty slot paints as a NullPainter
        float red, green, blue;
        double alpha;
        if (p->colourTable && bx < static_cast<uint32_t>(p->colourTableWidth) &&
            by < static_cast<uint32_t>(p->colourTableHeight)) {
            const size_t at = static_cast<size_t>(by) * static_cast<size_t>(p->colourTableWidth) + bx;
            const float* c = p->colourTable + (p->colourEntries ? size_t(p->colourEntries[at]) : at) * 4;
            red = c[0];
            green = c[1];
            blue = c[2];
            alpha = c[3];
        } else {
            alpha = p->ColorAt(bx, by);
            red = p->red;
            green = p->green;
            blue = p->blue;
        }
        const Real a = static_cast<Real>(alpha) * counts[m];
        R += static_cast<Real>(red) * a;
        G += static_cast<Real>(green) * a;
        B += static_cast<Real>(blue) * a;
        W += a;
    }
}

// What the layer alone lays on box pixel (bx, by): the sums of its painters'
// colours over the window's samples, and the samples the window holds (0: none).
int AloneSums(const Layer& L, int32_t bx, int32_t by, float& R, float& G, float& B, float& W) {
    Layer::Words words;
    int v = L.Surely(bx, by);
    if (v == 0) return 0;
    if (v < 0) {
        if (!L.Gather(bx, by, words)) return 0;
        v = Layer::Uniform(words);
    }
    uint8_t counts[16] = {};
    int total = 0;
    if (v > 0) {
        counts[v] = 48;
        total = 48;
    } else {
        total = Layer::Count(words, counts, L.masks);
    }
    if (total == 0) return 0;
    R = G = B = W = 0;
    Accumulate<float>(L, static_cast<uint32_t>(bx), static_cast<uint32_t>(by), counts, R, G, B, W);
    return total;
}

// The finished character of a table whose painters and pixel states are prepared.
std::shared_ptr<const FinishedGlyph> MakeFinished(PainterTable& t) {
    auto f = std::make_shared<FinishedGlyph>();
    f->width = t.width;
    f->height = t.height;
    f->masks = t.masks;
    const size_t area = static_cast<size_t>(std::max(t.width, 0)) * static_cast<size_t>(std::max(t.height, 0));
    f->totals.assign(area, 0);
    f->kinds.assign(area, FinishedGlyph::kLeave);
    f->words.assign(area, 0);
    Layer L;
    L.Set(&t);
    if (!L.window) return nullptr;  // no states: nothing to keep
    // The blends are gathered in the thread's own list and copied once, at
    // their number: growing the character's list step by step would allocate
    // and copy it again and again.
    static thread_local std::vector<FinishedGlyph::OverOpaque> blends;
    blends.clear();
    // A window that surely holds one mask throughout, painted in one colour
    // (a plain colour painter: the same wherever it is asked), gives the same
    // sums and result wherever it lies: it is worked out once per mask, and its
    // pixels share one blend.
    struct Uniform {
        bool flat = false, known = false;
        uint8_t total = 0;
        FinishedKind kind = FinishedGlyph::kLeave;
        uint32_t word = 0;
    } uniform[16];
    for (int m = 1; m < 16; ++m) uniform[m].flat = t.slots[m] && typeid(*t.slots[m]) == typeid(ColorPainter);
    // So does one whose painter colours from a palette (a ramp of few
    // colours), for each entry: it is worked out once per mask and entry.
    const auto paletted = [&](int m) {
        const Painter* p = t.slots[m];
        return p && p->colourTable && p->colourEntries;
    };
    size_t used = 0;
    for (int m = 1; m < 16; ++m) used += paletted(m);
    std::vector<Uniform> byEntry(256 * used);
    Uniform* entries[16] = {};
    for (int m = 1, k = 0; m < 16; ++m)
        if (paletted(m)) entries[m] = byEntry.data() + 256 * static_cast<size_t>(k++);
    float batchR[4], batchG[4], batchB[4], batchW[4];
    size_t batchAt[4];
    int batched = 0;
    const auto flush = [&] {
        if (batched == 0) return;
        for (int k = batched; k < 4; ++k) batchR[k] = batchG[k] = batchB[k] = batchW[k] = 0;  // left as they are
        FinishedKind kinds[4];
        OverOpaque o[4];
        uint32_t solid[4];
        OverOpaqueOf4(batchR, batchG, batchB, batchW, kinds, o, solid);
        for (int k = 0; k < batched; ++k) {
            const size_t at = batchAt[k];
            f->kinds[at] = kinds[k];
            if (kinds[k] == FinishedGlyph::kSolid) {
                f->words[at] = solid[k];
            } else if (kinds[k] == FinishedGlyph::kBlend) {
                f->words[at] = static_cast<uint32_t>(blends.size());
                blends.push_back(o[k]);
            }
        }
        batched = 0;
    };
    for (int32_t by = 0; by < t.height; ++by)
        for (int32_t bx = L.rowFirst[by]; bx <= L.rowLast[by]; ++bx) {
            const size_t at = f->At(bx, by);
            const int v = L.Surely(bx, by);
            const Painter* p = v > 0 ? t.slots[v] : nullptr;
            // One mask throughout whose painter's table holds the pixel: its place there.
            const bool tabled = p && p->colourTable && bx < p->colourTableWidth && by < p->colourTableHeight;
            const size_t c = tabled ? static_cast<size_t>(by) * static_cast<size_t>(p->colourTableWidth) + static_cast<size_t>(bx) : 0;
            Uniform* u = v > 0 && uniform[v].flat ? &uniform[v]
                         : tabled && entries[v] ? &entries[v][p->colourEntries[c]]
                                                : nullptr;
            if (u && u->known) {
                f->totals[at] = u->total;
                f->kinds[at] = u->kind;
                f->words[at] = u->word;
                continue;
            }
            float s[4];
            int total;
            if (tabled) {
                // Its colour from the table: the sums AloneSums gives for 48
                // samples of it, read directly.
                const float* colour = p->colourTable + (p->colourEntries ? size_t(p->colourEntries[c]) : c) * 4;
                const float a = static_cast<float>(static_cast<double>(colour[3])) * 48;
                s[0] = colour[0] * a;
                s[1] = colour[1] * a;
                s[2] = colour[2] * a;
                s[3] = a;
                total = 48;
            } else {
                total = AloneSums(L, bx, by, s[0], s[1], s[2], s[3]);
            }
            f->totals[at] = static_cast<uint8_t>(total);
            if (!u) {
                // Worked out four at a time (in pixel order, so the blends are
                // numbered as one by one).
                if (total) {
                    batchR[batched] = s[0];
                    batchG[batched] = s[1];
                    batchB[batched] = s[2];
                    batchW[batched] = s[3];
                    batchAt[batched++] = at;
                    if (batched == 4) flush();
                }
                continue;
            }
            flush();  // its blend after those of the pixels before it
            FinishedKind kind = FinishedGlyph::kLeave;
            uint32_t& word = f->words[at];
            if (total) {
                OverOpaque o{};
                kind = OverOpaqueOf(s[0], s[1], s[2], s[3], o, word);
                f->kinds[at] = kind;
                if (kind == FinishedGlyph::kBlend) {
                    word = static_cast<uint32_t>(blends.size());
                    blends.push_back(o);
                }
            }
            *u = Uniform{true, true, static_cast<uint8_t>(total), kind, word};
        }
    flush();
    f->blends.assign(blends.begin(), blends.end());
    f->lastOver = std::make_unique<std::atomic<uint64_t>[]>(f->blends.size());  // zero: no opaque pixel yet
    // The table's states go to the finished character, which stands in for
    // them from here on (moved: the buffers the layer read stay as they are).
    f->pixelState = std::move(t.pixelState);
    f->windowState = std::move(t.windowState);
    f->rowFirst = std::move(t.rowFirst);
    f->rowLast = std::move(t.rowLast);
    return f;
}

// The finished character's sums, made from the layer's samples and painters
// (those it was made from) the first time they are asked for: what AloneSums
// gives, as MakeFinished worked them out.
const float* Layer::Sums(size_t at) const {
    const FinishedGlyph& f = *finished;
    std::call_once(f.sumsMade, [&] {
        KeptVector<float> sums(4 * f.totals.size(), 0.0f);
        for (int32_t by = 0; by < height; ++by)
            for (int32_t bx = rowFirst[by]; bx <= rowLast[by]; ++bx) {
                float* v = sums.data() + 4 * f.At(bx, by);
                AloneSums(*this, bx, by, v[0], v[1], v[2], v[3]);
            }
        f.sums = std::move(sums);
    });
    return f.sums.data() + 4 * at;
}

// Pixels [0, n) of one row of a finished character laid alone, from box
// pixel `at` on, in the given mode. In the over mode a pixel the character
// leaves as it is stays so whatever the layer pixel.
template <class Paint>
void FinishedRow(const Layer& L, size_t at, uint32_t* px, int32_t n, int32_t mode, Paint& paint) {
    const FinishedGlyph& f = *L.finished;
    const uint8_t* totals = f.totals.data() + at;
    if (mode != BlendOver) {
        const float* sums = L.Sums(at);
        for (int32_t i = 0; i < n; ++i)
            if (totals[i]) paint(px + i, mode, sums[4 * i], sums[4 * i + 1], sums[4 * i + 2], sums[4 * i + 3], totals[i]);
        return;
    }
    const uint8_t* kinds = f.kinds.data() + at;
    const uint32_t* words = f.words.data() + at;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t k = kinds[i];
        if (k == FinishedGlyph::kLeave) continue;
        const uint32_t p = px[i];
        if ((p >> 24) == 255) {
            px[i] = k == FinishedGlyph::kSolid ? words[i] : BlendOverOpaque(f, words[i], p);
            continue;
        }
        const float* s = L.Sums(at + static_cast<size_t>(i));
        paint(px + i, mode, s[0], s[1], s[2], s[3], totals[i]);
    }
}

// The member for up to Max layers.
template <int Max, class Real>
void CompositeMany(CharacterAssembly& a, const Piece& piece) {
    Layer layers[Max];
    const int n = static_cast<int>(std::min<size_t>(piece.records.size(), Max));
    if (n < 1) return;
    for (int k = 0; k < n; ++k) {
        const size_t r = static_cast<size_t>(piece.records[static_cast<size_t>(k)]);
        if (r == 0 || r >= a.records.size() || !a.records[r].painters) return;
        layers[k].Set(a.records[r].painters);
    }
    bool flag[16] = {};
    for (int m = 1; m <= 15; ++m) {
        flag[m] = true;
        for (int k = 0; k < n && flag[m]; ++k) {
            Painter* p = layers[k].PainterOf(m);
            flag[m] = p && p->needsMap;
        }
    }
    bool anyFlag = false;
    for (int m = 1; m <= 15; ++m) anyFlag = anyFlag || flag[m];
    const int32_t mode = a.passMode;
    PainterTable& first = *layers[0].table;
    bool allFinished = !anyFlag;
    for (int k = 0; k < n; ++k) allFinished = allFinished && layers[k].finished;
    RepeatPaint<Real> paint;
    uint8_t window[Max][48];
    typename Layer::Words words[Max];
    uint8_t counts[Max][16];
    int coverage[Max][16];
    for (int32_t y = piece.y; y < piece.y + piece.height; ++y) {
        if (y + kPrefetchRows < piece.y + piece.height) PrefetchRow(first, piece.x, piece.x + piece.width, y + kPrefetchRows);
        // Only between the first and the last window of any layer that may hold samples.
        int32_t xa = piece.x + piece.width, xb = piece.x;
        int32_t spanFirst[Max], spanEnd[Max];
        for (int k = 0; k < n; ++k) {
            int32_t a0 = piece.x, a1 = piece.x + piece.width;
            layers[k].Span(y, a0, a1);
            spanFirst[k] = a0;
            spanEnd[k] = a1;
            if (a0 < a1) {
                xa = std::min(xa, a0);
                xb = std::max(xb, a1);
            }
        }
        if (std::is_same_v<Real, float> && allFinished && n == 2) {
            // Two finished characters: outside the columns where both may hold
            // samples each lays its finished row alone; pixel by pixel below
            // only where both may.
            const int32_t both0 = std::max(spanFirst[0], spanFirst[1]), both1 = std::min(spanEnd[0], spanEnd[1]);
            const auto alone = [&](int k, int32_t from, int32_t to) {
                if (from >= to) return;
                const Layer& L = layers[k];
                FinishedRow(L, L.finished->At(from - L.ox, y - L.oy), PixelAt(first, from, y), to - from, mode, paint);
            };
            if (both0 >= both1) {
                alone(0, spanFirst[0], spanEnd[0]);
                alone(1, spanFirst[1], spanEnd[1]);
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                alone(k, spanFirst[k], std::min(spanEnd[k], both0));
                alone(k, std::max(spanFirst[k], both1), spanEnd[k]);
            }
            xa = both0;
            xb = both1;
        }
        // Each finished layer's row: its totals from the layer column 0 on, or null off its box.
        const uint8_t* rowTotals[Max];
        size_t rowAt[Max];
        if (allFinished)
            for (int k = 0; k < n; ++k) {
                const Layer& L = layers[k];
                const int32_t by = y - L.oy;
                rowTotals[k] = nullptr;
                if (by < 0 || by >= L.height) continue;
                rowAt[k] = L.finished->At(0, by);
                rowTotals[k] = L.finished->totals.data() + rowAt[k];
            }
        for (int32_t x = xa; x < xb; ++x) {
            if (allFinished) {
                // Where one layer alone holds samples its finished sums are the pixel's.
                int holding = 0, total = 0, holder = 0;
                size_t at = 0;
                for (int k = 0; k < n && holding < 2; ++k) {
                    const uint32_t bx = static_cast<uint32_t>(x - layers[k].ox);
                    if (!rowTotals[k] || bx >= static_cast<uint32_t>(layers[k].width)) continue;
                    if (const int t = rowTotals[k][bx]) {
                        ++holding;
                        total = t;
                        holder = k;
                        at = rowAt[k] + bx;
                    }
                }
                if (holding == 0) continue;
                if (holding == 1) {
                    uint32_t* px = PixelAt(first, x, y);
                    if (std::is_same_v<Real, float> && mode == BlendOver && PaintOverOpaque(px, *layers[holder].finished, at))
                        continue;
                    const float* sums = layers[holder].Sums(at);
                    paint(px, mode, static_cast<Real>(sums[0]), static_cast<Real>(sums[1]), static_cast<Real>(sums[2]),
                          static_cast<Real>(sums[3]), total);
                    continue;
                }
            }
            bool any = false;
            // Where every layer's window holds one mask throughout, the 48 samples
            // decide alike: one is decided and counted 48 times.
            bool uniform = true;
            uint8_t single[Max];
            bool gathered[Max];
            int holding = 0, holder = -1;  // layers with samples in the window, and the last of them
            int holders[Max];
            for (int k = 0; k < n; ++k) {
                const int32_t bx = x - layers[k].ox, by = y - layers[k].oy;
                int v = layers[k].Surely(bx, by);
                bool has = v > 0;
                gathered[k] = v < 0;
                if (v < 0) {
                    has = layers[k].Gather(bx, by, words[k]);
                    v = has ? Layer::Uniform(words[k]) : 0;
                }
                any |= has;
                if (has) {
                    holders[holding++] = k;
                    holder = k;
                }
                uniform = uniform && v >= 0;
                single[k] = static_cast<uint8_t>(v < 0 ? 0 : v);
            }
            if (!any) continue;
            // Without coverage tests only the layers holding samples take part
            // (a sample goes to the first of them holding its highest mask);
            // otherwise every layer's samples are unpacked below.
            const bool byHolders = !uniform && (!anyFlag || (holding == 1 && n <= 2));
            if (!uniform)
                for (int k = 0; k < n; ++k)
                    if (!gathered[k] && (!byHolders || single[k] != 0))
                        layers[k].Gather(x - layers[k].ox, y - layers[k].oy, words[k]);
            // Only layers holding samples win any (a winner holds the sample's mask).
            for (int h = 0; h < holding; ++h) std::memset(counts[holders[h]], 0, 16);
            if (anyFlag)
                for (int k = 0; k < n; ++k) std::fill(coverage[k], coverage[k] + 16, -1);
            int total = 0;
            auto decide = [&](auto sampleOf, int weight) {
                int M = 0;
                for (int k = 0; k < n; ++k) M = std::max<int>(M, sampleOf(k));
                if (M == 0) return;
                int winner = -1;
                if (!flag[M]) {
                    for (int k = 0; k < n && winner < 0; ++k)
                        if (sampleOf(k) == M) winner = k;
                } else {
                    int best = -1;
                    for (int k = 0; k < n; ++k) {
                        if (sampleOf(k) != M) continue;
                        int& cv = coverage[k][M];
                        if (cv < 0)
                            cv = layers[k].PainterOf(M)->CoverageAt(static_cast<uint32_t>(x - layers[k].ox),
                                                                    static_cast<uint32_t>(y - layers[k].oy));
                        if (cv > best) {
                            best = cv;
                            winner = k;
                        }
                    }
                    if (n >= 3 && best == 0) return;
                }
                counts[winner][M] = static_cast<uint8_t>(counts[winner][M] + weight);
                total += weight;
            };
            if (uniform) {
                decide([&](int k) { return int(single[k]); }, 48);
            } else if (byHolders && holding == 1) {
                // One layer holds samples: every sample is its, whatever decides ties.
                total = Layer::Count(words[holder], counts[holder], layers[holder].masks);
            } else if (byHolders && holding == 2) {
                const int h0 = holders[0], h1 = holders[1];
                total = Layer::CountPair(words[h0], words[h1], counts[h0], counts[h1],
                                         static_cast<uint16_t>(layers[h0].masks | layers[h1].masks));
            } else if (byHolders) {
                const typename Layer::Words* w[Max];
                uint8_t* c[Max];
                uint16_t masks = 0;
                for (int h = 0; h < holding; ++h) {
                    w[h] = &words[holders[h]];
                    c[h] = counts[holders[h]];
                    masks = static_cast<uint16_t>(masks | layers[holders[h]].masks);
                }
                total = Layer::CountFirst(w, holding, c, masks);
            } else {
                for (int k = 0; k < n; ++k) Layer::Unpack(words[k], window[k]);
                for (int i = 0; i < 48; ++i) decide([&](int k) { return int(window[k][i]); }, 1);
            }
            if (total == 0) continue;
            Real R = 0, G = 0, B = 0, W = 0;
            for (int h = 0; h < holding; ++h) {
                const int k = holders[h];
                Accumulate<Real>(layers[k], static_cast<uint32_t>(x - layers[k].ox),
                                 static_cast<uint32_t>(y - layers[k].oy), counts[k], R, G, B, W);
            }
            paint(PixelAt(first, x, y), mode, R, G, B, W, total);
        }
    }
}

SoftShadowPainter* ShadowOf(PainterTable* t) {
    return t ? dynamic_cast<SoftShadowPainter*>(t->slots[kSoftShadowSlot]) : nullptr;
}

// Lays colour c with strength s (0..255) over the pixel; false when the rounded
// alpha would be 0 and writeZero is not set.
void ShadowOver(uint32_t* px, const SoftShadowPainter& S, double s, bool writeZero) {
    const uint32_t p = *px;
    const double d = p >> 24, dr = p & 0xFF, dg = (p >> 8) & 0xFF, db = (p >> 16) & 0xFF;
    const double t = d * s * kInv255;
    const double A = d + s - t;
    if (A == 0) {
        if (writeZero) *px = Pack(0, 0, 0, 0);
        return;
    }
    const double sA = s / A, keep = (d - t) / A;
    const uint32_t out = Pack(A, S.red * sA + dr * keep, S.green * sA + dg * keep, S.blue * sA + db * keep);
    if ((out >> 24) != 0 || writeZero) *px = out;
}

template <int Max>
void CompositeShadowMany(CharacterAssembly& a, const Piece& piece) {
    const int n = static_cast<int>(std::min<size_t>(piece.records.size(), Max));
    if (n < 1) return;
    SoftShadowPainter* S[Max];
    int32_t sox[Max], soy[Max];
    PainterTable* tables[Max];
    for (int k = 0; k < n; ++k) {
        const size_t r = static_cast<size_t>(piece.records[static_cast<size_t>(k)]);
        tables[k] = (r > 0 && r < a.records.size()) ? a.records[r].painters : nullptr;
        S[k] = ShadowOf(tables[k]);
        if (!S[k]) return;  // a layer without a soft shadow: the piece is skipped whole
        sox[k] = static_cast<int32_t>(std::floor(tables[k]->fracX)) + static_cast<int32_t>(std::trunc(S[k]->offsetX));
        soy[k] = static_cast<int32_t>(std::floor(tables[k]->fracY)) + static_cast<int32_t>(std::trunc(S[k]->offsetY));
    }
    for (int32_t y = piece.y; y < piece.y + piece.height; ++y) {
        for (int32_t x = piece.x; x < piece.x + piece.width; ++x) {
            double hi = 0, lo = 0;
            for (int k = 0; k < n; ++k) {
                const double c = S[k]->CoverageAt(static_cast<uint32_t>(x - sox[k]), static_cast<uint32_t>(y - soy[k]));
                if (c > hi) {
                    lo = hi;
                    hi = c;
                } else if (c > lo) {
                    lo = c;
                }
            }
            const double c = n == 1 ? hi : hi + lo - hi * lo * kInv255;
            const double s = c * S[0]->alpha;
            if (s == 0) continue;
            ShadowOver(PixelAt(*tables[0], x, y), *S[0], s, false);
        }
    }
}

// What a painter gives every pixel, into the key; false for a painter whose
// colours depend on more than its own fields (maps, textures, soft shadows).
bool PutPainter(SampleMemoKey& k, const Painter* p) {
    if (!p) {
        k.put(uint8_t(0));
        return true;
    }
    if (p->map || p->needsMap) return false;
    const std::type_info& type = typeid(*p);
    const float base[4] = {p->red, p->green, p->blue, p->alpha};
    if (type == typeid(NullPainter)) {
        k.put(uint8_t(1));
        k.put(base);
    } else if (type == typeid(ColorPainter)) {
        k.put(uint8_t(2));
        k.put(base);
    } else if (type == typeid(RampPainter)) {
        // The ramp's own fields; the rest is made from them and the box size.
        const RampFields& f = static_cast<const RampPainter*>(p)->ramp;
        k.put(uint8_t(3));
        k.put(base);
        k.put(f.corner);
        k.put(f.band);
        const float band[3] = {f.bandSize, f.bandAngle, f.bandOffset};
        k.put(band);
    } else {
        return false;
    }
    return true;
}

// The key of the assembly's compositing and the layer pixels it may read and
// write (the pieces' bounds); false when the compositing cannot be kept.
bool CompositeKey(const CharacterAssembly& a, const CharacterRecord& last, SampleMemoKey& k, PixelRegion& region) {
    const PainterTable* first = nullptr;
    k.reserve(64 + a.records.size() * (48 + kPainterSlots * 64));
    k.put(static_cast<uint32_t>(a.records.size()));
    for (size_t i = 1; i < a.records.size(); ++i) {
        const CharacterRecord& r = a.records[i];
        if (!r.samples) {
            k.put(uint8_t(0));
            continue;
        }
        const PainterTable* t = r.painters;
        if (!t || r.drawingId == 0 || t->slots[kSoftShadowSlot] || !t->layerImage || !t->pixels) return false;
        if (!first) first = t;
        if (t->layerImage != first->layerImage || t->pixels != first->pixels) return false;
        k.put(uint8_t(1));
        k.put(r.drawingId);
        const double place[2] = {t->fracX, t->fracY};
        k.put(place);
        const int32_t box[5] = {t->width, t->height, r.width, r.height, t->mode};
        k.put(box);
        for (const Painter* p : t->slots)
            if (!PutPainter(k, p)) return false;
    }
    if (!first) return false;
    k.put(a.passMode);
    k.put(a.clipRect);
    const int32_t image[2] = {last.imageWidth, last.imageHeight};
    k.put(image);
    // The rounding mode and the denormal handling (not the exception flags).
    k.put(static_cast<uint32_t>(_mm_getcsr() & ~0x3Fu));
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const Piece& p : a.pieces) {
        if (p.records.empty() || p.width <= 0 || p.height <= 0) continue;
        x0 = std::min<int64_t>(x0, p.x);
        y0 = std::min<int64_t>(y0, p.y);
        x1 = std::max<int64_t>(x1, int64_t(p.x) + p.width);
        y1 = std::max<int64_t>(y1, int64_t(p.y) + p.height);
    }
    if (x0 >= x1 || y0 >= y1) return false;  // nothing to composite
    const ptrdiff_t pitch = first->layerImage->stride / 4;
    if (x0 < 0 || y0 < 0 || x1 > last.imageWidth || y1 > last.imageHeight || pitch < x1) return false;
    region.base = reinterpret_cast<uint32_t*>(first->pixels);
    region.pitch = pitch;
    region.x = static_cast<int32_t>(x0);
    region.y = static_cast<int32_t>(y0);
    region.width = static_cast<int32_t>(x1 - x0);
    region.height = static_cast<int32_t>(y1 - y0);
    const int32_t rect[4] = {region.x, region.y, region.width, region.height};
    k.put(rect);
    return CompositeMemoMayKeep(k, region.Pixels());
}

// The key of a record's finished character: its drawing and painters, the
// floating-point mode; false when it cannot be kept.
bool FinishedKey(const CharacterRecord& r, SampleMemoKey& k) {
    const PainterTable* t = r.painters;
    if (!t || r.drawingId == 0 || t->slots[kSoftShadowSlot]) return false;
    k.reserve(64 + kPainterSlots * 64);  // grown once, not painter by painter
    const int32_t box[2] = {t->width, t->height};
    k.put(box);
    k.put(r.drawingId);
    for (const Painter* p : t->slots)
        if (!PutPainter(k, p)) return false;
    k.put(static_cast<uint32_t>(_mm_getcsr() & ~0x3Fu));
    return true;
}

// Item numbers 0 .. n - 1, those of the largest size first: the workers
// start on the longest items, so that a run does not wait at its end for one
// long item begun last.
template <class Size>
std::vector<size_t> LargestFirst(size_t n, Size&& size) {
    std::vector<size_t> order(n);
    std::vector<int64_t> sizes(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = i;
        sizes[i] = size(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    return order;
}

// The records' painters, pixel states and finished characters, from the cache
// or made and kept. What is independent record by record (preparing painters,
// making pixel states and finished characters) runs side by side; the cache is
// looked up and filled in record order, so a record whose key an earlier
// record of the list made takes that one's finished character, as it would
// one after the other. The keys are taken before the painters are prepared
// (preparing works out the rest of a painter from the fields the key holds and
// the box), so that preparing and making go in one run: all records side by
// side when `fresh` (several characters were drawn anew, whose boxes likely
// need new colour tables); otherwise the preparing is look-ups, made one by one,
// and only the making runs side by side.
void PrepareRecords(const std::vector<CharacterRecord*>& records, int32_t passMode, GlyphSurface* s) {
    // Several new characters: each record's item rasterises the pending
    // character its samples wait for (once, whichever item comes first) before
    // its painters and finished form are made.
    const bool fresh = RasterisedByCompositing(*s);
    struct Again {
        PainterTable* table;
        SampleMemoKey key;
    };
    std::vector<SampleMemoKey> keys(records.size());
    std::vector<uint8_t> make(records.size(), 0);  // 1: states only, 2: states and a finished character
    std::vector<Again> again;  // keys an earlier record of the list makes
    const bool keeping = FinishedGlyphKeeping();
    for (size_t i = 0; i < records.size(); ++i) {
        CharacterRecord& r = *records[i];
        PainterTable& t = *r.painters;
        SampleMemoKey key;
        if (passMode == BlendMask || t.mode == BlendMask || !keeping || !FinishedKey(r, key)) {
            make[i] = 1;
            continue;
        }
        bool earlier = false;
        for (size_t j = 0; j < i && !earlier; ++j)
            earlier = make[j] == 2 && keys[j].hash() == key.hash() && keys[j].bytes() == key.bytes();
        if (earlier) {
            again.push_back(Again{&t, std::move(key)});
            continue;
        }
        if ((t.finished = FinishedGlyphFind(key))) continue;
        make[i] = 2;
        keys[i] = std::move(key);
    }
    const auto makeOne = [&](size_t i) {
        PainterTable& t = *records[i]->painters;
        PreparePixelStates(t);
        if (make[i] == 2) t.finished = MakeFinished(t);
    };
    if (fresh) {
        std::vector<PendingDrawing*> waits(records.size(), nullptr);
        std::vector<size_t> slot(records.size(), 0);
        std::vector<PendingDrawing*> undrawn;
        for (PendingDrawing& p : s->pending)
            if (!p.rasterised) undrawn.push_back(&p);
        for (size_t i = 0; i < records.size() && !undrawn.empty(); ++i)
            for (size_t j = 0; j < undrawn.size(); ++j)
                if (records[i]->samples == undrawn[j]->samples->data()) {
                    waits[i] = undrawn[j];
                    slot[i] = j;
                    break;
                }
        const std::unique_ptr<std::once_flag[]> once(new std::once_flag[undrawn.size() + 1]);
        const std::vector<size_t> order = LargestFirst(records.size(), [&](size_t i) {
            return int64_t(records[i]->width) * records[i]->height;
        });
        RunItems(records.size(), [&](size_t k) {
            const size_t i = order[k];
            if (PendingDrawing* p = waits[i]) std::call_once(once[slot[i]], [&] { RasterisePending(s, *p); });
            PreparePainters(*records[i]->painters);
            if (make[i]) makeOne(i);
        });
        for (size_t i = 0; i < records.size(); ++i)
            if (waits[i]) waits[i]->rasterised = true;
    } else {
        std::vector<size_t> made;
        for (size_t i = 0; i < records.size(); ++i) {
            PreparePainters(*records[i]->painters);
            if (make[i]) made.push_back(i);
        }
        const std::vector<size_t> order = LargestFirst(made.size(), [&](size_t k) {
            return int64_t(records[made[k]]->width) * records[made[k]]->height;
        });
        RunItems(made.size(), [&](size_t k) { makeOne(made[order[k]]); });
    }
    for (size_t i = 0; i < records.size(); ++i)
        if (make[i] == 2) FinishedGlyphStore(keys[i], records[i]->painters->finished);
    for (Again& g : again) {
        PainterTable& t = *g.table;
        if ((t.finished = FinishedGlyphFind(g.key))) continue;
        PreparePixelStates(t);
        t.finished = MakeFinished(t);
        FinishedGlyphStore(g.key, t.finished);
    }
}

}  // namespace

void PreparePixelStates(PainterTable& t) {
    const size_t w = t.width > 0 ? static_cast<size_t>(t.width) : 0, h = t.height > 0 ? static_cast<size_t>(t.height) : 0;
    t.pixelState.assign(w * h, 0);
    t.windowState.clear();
    t.rowFirst.clear();
    t.rowLast.clear();
    t.masks = 0xFFFF;
    if (!t.samples) return;
    // The two masks of each sample byte, as bits.
    static const auto pairBits = [] {
        std::array<uint16_t, 256> b{};
        for (int i = 0; i < 256; ++i) b[size_t(i)] = static_cast<uint16_t>(1u << (i >> 4) | 1u << (i & 15));
        return b;
    }();
    uint32_t masks = 0;
    for (size_t i = 0; i < w * h; ++i) {
        const uint8_t* p = t.samples + 8 * i;  // the pixel's four sample rows, two bytes each
        uint64_t all;
        std::memcpy(&all, p, 8);
        const uint64_t v = all & 15;
        if (all == v * 0x1111111111111111ull) {
            t.pixelState[i] = static_cast<int8_t>(v);
            masks |= 1u << v;
        } else {
            t.pixelState[i] = -1;
            for (int b = 0; b < 8; ++b) masks |= pairBits[p[b]];
        }
    }
    t.masks = static_cast<uint16_t>(masks);
    // A window holds one mask surely when its pixel and the four neighbours
    // (0 beyond the box) all hold it.
    t.windowState.assign(w * h, -1);
    t.rowFirst.assign(h, 0);
    t.rowLast.assign(h, -1);
    const int8_t* st = t.pixelState.data();
    for (size_t y = 0; y < h; ++y) {
        const int8_t* row = st + y * w;
        const int8_t* up = y > 0 ? row - w : nullptr;
        const int8_t* down = y + 1 < h ? row + w : nullptr;
        int8_t* out = t.windowState.data() + y * w;
        int32_t first = -1, last = -1;
        size_t x = 0;
        if (up && down && w >= 18) {
            // 16 windows at a time between the row's first and last pixel.
            const __m128i none = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
            for (x = 1; x + 17 <= w; x += 16) {
                const auto at = [](const int8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
                const __m128i v = at(row + x);
                __m128i same = _mm_and_si128(_mm_cmpeq_epi8(v, at(row + x - 1)), _mm_cmpeq_epi8(v, at(row + x + 1)));
                same = _mm_and_si128(same, _mm_and_si128(_mm_cmpeq_epi8(v, at(up + x)), _mm_cmpeq_epi8(v, at(down + x))));
                same = _mm_andnot_si128(_mm_cmplt_epi8(v, zero), same);
                const __m128i sv = _mm_or_si128(_mm_and_si128(same, v), _mm_andnot_si128(same, none));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), sv);
                const uint32_t held = static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero))) & 0xFFFFu;
                if (held) {
                    if (first < 0) first = static_cast<int32_t>(x) + __builtin_ctz(held);
                    last = static_cast<int32_t>(x) + 31 - __builtin_clz(held);
                }
            }
            // The first pixel, then the rest from x.
            const int8_t v = row[0];
            const int8_t s0 = (v >= 0 && 0 == v && row[1] == v && up[0] == v && down[0] == v) ? v : -1;
            out[0] = s0;
            if (s0 != 0) {
                if (first >= 0) first = 0;
                else first = last = 0;
            }
        }
        for (; x < w; ++x) {
            const int8_t v = row[x];
            const int8_t left = x > 0 ? row[x - 1] : 0, right = x + 1 < w ? row[x + 1] : 0;
            const int8_t above = up ? up[x] : 0, below = down ? down[x] : 0;
            const int8_t s = (v >= 0 && left == v && right == v && above == v && below == v) ? v : -1;
            out[x] = s;
            if (s != 0) {
                if (first < 0) first = static_cast<int32_t>(x);
                last = static_cast<int32_t>(x);
            }
        }
        if (first >= 0) {
            t.rowFirst[y] = first;
            t.rowLast[y] = last;
        }
    }
}

void PreparePainters(PainterTable& t) {
    // The ramps of the box (face, edge and shadow are often all ramps) are
    // prepared together: they share the corner weights of every pixel.
    RampPainter* ramps[kPainterSlots];
    int n = 0;
    for (Painter* p : t.slots) {
        if (!p) continue;
        if (typeid(*p) == typeid(RampPainter)) ramps[n++] = static_cast<RampPainter*>(p);
        else p->Prepare(t.width, t.height, t.fracX, t.fracY);
    }
    if (n > 0) PrepareRamps(ramps, n, t.width, t.height);
}

namespace {

// Asks for pixels [at, at + n) of a finished character's row ahead of their
// use, as PrefetchRow does for the layer: the kinds and words compositing in
// the over mode reads.
void PrefetchFinished(const FinishedGlyph& f, size_t at, int32_t n) {
    PrefetchBytes<0>(f.kinds.data() + at, static_cast<size_t>(n));
    PrefetchBytes<0>(f.words.data() + at, 4 * static_cast<size_t>(n));
}

// A finished character alone over a rectangle of layer pixels: each row of
// its box walked straight.
void CompositeFinishedOne(const Layer& L, PainterTable& t, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    const FinishedGlyph& f = *L.finished;
    const int32_t mode = t.mode;
    RepeatPaint<float> paint;
    const int32_t yEnd = std::min(y0 + h, L.oy + L.height);
    const auto span = [&](int32_t y, int32_t& xa, int32_t& xb) {
        xa = x0;
        xb = x0 + w;
        L.Span(y, xa, xb);
        xa = std::max(xa, L.ox);
        xb = std::min(xb, L.ox + L.width);
    };
    for (int32_t y = std::max(y0, L.oy); y < yEnd; ++y) {
        int32_t xa, xb;
        if (y + kPrefetchRows < yEnd) {
            span(y + kPrefetchRows, xa, xb);
            PrefetchRow(t, xa, xb, y + kPrefetchRows);
            if (xa < xb) PrefetchFinished(f, f.At(xa - L.ox, y + kPrefetchRows - L.oy), xb - xa);
        }
        span(y, xa, xb);
        if (xa >= xb) continue;
        FinishedRow(L, f.At(xa - L.ox, y - L.oy), PixelAt(t, xa, y), xb - xa, mode, paint);
    }
}

}  // namespace

void CompositeOne(PainterTable& t, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    Layer L;
    L.Set(&t);
    const int32_t mode = t.mode;
    if (L.finished && mode != BlendMask) {
        CompositeFinishedOne(L, t, x0, y0, w, h);
        return;
    }
    RepeatPaint<float> paint;
    for (int32_t y = y0; y < y0 + h; ++y) {
        int32_t xa = x0, xb = x0 + w;
        if (mode != BlendMask) L.Span(y, xa, xb);  // the mask mode looks at the pixel's own samples only
        for (int32_t x = xa; x < xb; ++x) {
            const int32_t bx = x - L.ox, by = y - L.oy;
            if (mode == BlendMask) {
                if (L.AnyOwnSample(bx, by)) *PixelAt(t, x, y) = 0xFFFFFFFFu;
                continue;
            }
            float R = 0, G = 0, B = 0, W = 0;
            int total = 0;
            if (L.finished) {
                size_t at = 0;
                total = L.FinishedAt(bx, by, at);
                if (!total) continue;
                uint32_t* px = PixelAt(t, x, y);
                if (mode == BlendOver && PaintOverOpaque(px, *L.finished, at)) continue;
                const float* s = L.Sums(at);
                R = s[0], G = s[1], B = s[2], W = s[3];
            } else {
                total = AloneSums(L, bx, by, R, G, B, W);
            }
            if (total == 0) continue;
            paint(PixelAt(t, x, y), mode, R, G, B, W, total);
        }
    }
}

void CompositeSoftShadowOne(PainterTable& t, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    SoftShadowPainter* S = ShadowOf(&t);
    if (!S) return;
    const int32_t sox = static_cast<int32_t>(std::floor(t.fracX)) + static_cast<int32_t>(std::trunc(S->offsetX));
    const int32_t soy = static_cast<int32_t>(std::floor(t.fracY)) + static_cast<int32_t>(std::trunc(S->offsetY));
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) {
            const double s = S->ColorAt(static_cast<uint32_t>(x - sox), static_cast<uint32_t>(y - soy));
            if (s == 0) continue;
            ShadowOver(PixelAt(t, x, y), *S, s, true);
        }
}

#define GW_MEMBER(Name, Max, Real) \
    void Name(CharacterAssembly& a, size_t piece) { CompositeMany<Max, Real>(a, a.pieces[piece]); }
GW_MEMBER(CompositeTwo, 2, float)
GW_MEMBER(CompositeThree, 3, double)
GW_MEMBER(CompositeFour, 4, double)
GW_MEMBER(CompositeFive, 5, double)
GW_MEMBER(CompositeSeven, 7, double)
GW_MEMBER(CompositeTwelve, 12, double)
GW_MEMBER(CompositeEighteen, 18, double)
GW_MEMBER(CompositeTwentyFour, 24, double)
#define GW_SHADOW_MEMBER(Name, Max) \
    void Name(CharacterAssembly& a, size_t piece) { CompositeShadowMany<Max>(a, a.softShadowPieces[piece]); }
GW_SHADOW_MEMBER(CompositeSoftShadowsTwo, 2)
GW_SHADOW_MEMBER(CompositeSoftShadowsThree, 3)
GW_SHADOW_MEMBER(CompositeSoftShadowsSeven, 7)
GW_SHADOW_MEMBER(CompositeSoftShadowsTwelve, 12)
GW_SHADOW_MEMBER(CompositeSoftShadowsEighteen, 18)
GW_SHADOW_MEMBER(CompositeSoftShadowsTwentyFour, 24)

void CompositeLayered(CharacterAssembly& a, size_t piece, size_t n) {
    if (n <= 2) CompositeTwo(a, piece);
    else if (n == 3) CompositeThree(a, piece);
    else if (n == 4) CompositeFour(a, piece);
    else if (n == 5) CompositeFive(a, piece);
    else if (n <= 7) CompositeSeven(a, piece);
    else if (n <= 12) CompositeTwelve(a, piece);
    else if (n <= 18) CompositeEighteen(a, piece);
    else CompositeTwentyFour(a, piece);
}

void CompositeSoftShadowLayered(CharacterAssembly& a, size_t piece, size_t n) {
    if (n <= 2) CompositeSoftShadowsTwo(a, piece);
    else if (n == 3) CompositeSoftShadowsThree(a, piece);
    else if (n <= 7) CompositeSoftShadowsSeven(a, piece);
    else if (n <= 12) CompositeSoftShadowsTwelve(a, piece);
    else if (n <= 18) CompositeSoftShadowsEighteen(a, piece);
    else CompositeSoftShadowsTwentyFour(a, piece);
}

void CompositeAssembly(GlyphSurface* s) {
    CharacterAssembly& a = s->assembly;
    if (a.records.size() < 2) return;
    size_t last = 0;
    for (size_t i = a.records.size() - 1; i >= 1; --i)
        if (a.records[i].samples) {
            last = i;
            break;
        }
    if (last == 0) return;
    a.passMode = a.records[last].painters->mode;
    a.pieces.reserve(a.records.size());
    for (size_t i = 1; i < a.records.size(); ++i) {
        CharacterRecord& r = a.records[i];
        if (!r.samples) continue;
        PainterTable& t = *r.painters;
        const int32_t fx = static_cast<int32_t>(std::floor(t.fracX)), fy = static_cast<int32_t>(std::floor(t.fracY));
        Piece p;
        p.x = fx + 3;
        p.y = fy + 3;
        p.width = r.width - 6;
        p.height = r.height - 6;
        p.records = {static_cast<int32_t>(i)};
        a.pieces.push_back(std::move(p));
        if (SoftShadowPainter* S = ShadowOf(&t)) {
            Piece q;
            q.x = fx + static_cast<int32_t>(std::trunc(S->offsetX)) - S->shiftX + 1;
            q.y = fy + static_cast<int32_t>(std::trunc(S->offsetY)) - S->shiftY + 1;
            q.width = S->mapWidth - 2;
            q.height = S->mapHeight - 2;
            q.records = {static_cast<int32_t>(i)};
            a.softShadowPieces.push_back(std::move(q));
        }
    }
    CharacterRecord& L = a.records[last];
    if (L.clipX < 0) L.clipX = 0;
    if (L.clipY < 0) L.clipY = 0;
    if (L.clipX > L.imageWidth) L.clipX = L.imageWidth;
    if (L.clipY > L.imageHeight) L.clipY = L.imageHeight;
    if (int64_t(L.clipX) + L.clipWidth > L.imageWidth) L.clipWidth = L.imageWidth - L.clipX;
    if (int64_t(L.clipY) + L.clipHeight > L.imageHeight) L.clipHeight = L.imageHeight - L.clipY;
    a.clipRect[0] = L.clipX;
    a.clipRect[1] = L.clipY;
    a.clipRect[2] = L.clipWidth;
    a.clipRect[3] = L.clipHeight;
    if (!L.pixels) return;  // no layer pixels to paint
    if (a.passMode == BlendMask) ClipPieces(a);
    else CutPieces(a);
    // A surface composited before over the same pixels takes its result from the memo.
    SampleMemoKey key;
    PixelRegion region;
    const bool keep = CompositeKey(a, L, key, region);
    if (keep && CompositeMemoApply(key, region)) return;
    // Kept only when the same composite came before: a line that changes every
    // frame is composited from its finished characters without copies.
    const bool store = keep && CompositeMemoSeenBefore(key);
    std::vector<uint32_t> before;
    if (store) before = CompositeMemoCopy(region);
    std::vector<CharacterRecord*> drawn;
    drawn.reserve(a.records.size());
    for (size_t i = 1; i < a.records.size(); ++i)
        if (a.records[i].samples) drawn.push_back(&a.records[i]);
    PrepareRecords(drawn, a.passMode, s);
    CompositePieces(a);
    if (store) CompositeMemoStore(key, std::move(before), region);
}

namespace {

// The pieces do not overlap, so each writes layer pixels no other reads or
// writes. They are composited side by side where nothing else is shared that
// changes while they are: no soft shadows (laid under the pieces first), and
// every painter answers from fixed colours (a plain colour, or a ramp's colour
// table), never from a map or from its own last answer. A few pieces are not
// worth handing out.
bool PiecesSideBySide(const CharacterAssembly& a) {
    if (!a.softShadowPieces.empty() || a.pieces.size() < 4 || WorkerCount() < 2) return false;
    for (size_t i = 1; i < a.records.size(); ++i) {
        const PainterTable* t = a.records[i].painters;
        if (!t) continue;
        for (const Painter* p : t->slots) {
            if (!p) continue;
            if (p->needsMap) return false;
            const std::type_info& type = typeid(*p);
            if (type == typeid(ColorPainter) || type == typeid(NullPainter)) continue;
            if (type == typeid(RampPainter) && p->colourTable) continue;
            return false;
        }
    }
    return true;
}

}  // namespace

void CompositePieces(CharacterAssembly& a) {
    if (a.passMode == BlendMask) {
        for (Piece& p : a.pieces)
            if (!p.records.empty())
                CompositeOne(*a.records[static_cast<size_t>(p.records.front())].painters, p.x, p.y, p.width, p.height);
        return;
    }
    for (size_t i = 0; i < a.softShadowPieces.size(); ++i) {
        const Piece& p = a.softShadowPieces[i];
        const size_t n = p.records.size();
        if (n == 1) CompositeSoftShadowOne(*a.records[static_cast<size_t>(p.records.front())].painters, p.x, p.y, p.width, p.height);
        else if (n >= 2) CompositeSoftShadowLayered(a, i, n);
    }
    const auto piece = [&](size_t i) {
        const Piece& p = a.pieces[i];
        const size_t n = p.records.size();
        if (n == 1) CompositeOne(*a.records[static_cast<size_t>(p.records.front())].painters, p.x, p.y, p.width, p.height);
        else if (n >= 2) CompositeLayered(a, i, n);
    };
    if (PiecesSideBySide(a)) {
        const std::vector<size_t> order = LargestFirst(a.pieces.size(), [&](size_t i) {
            return int64_t(a.pieces[i].width) * a.pieces[i].height * int64_t(a.pieces[i].records.size());
        });
        RunItems(a.pieces.size(), [&](size_t k) { piece(order[k]); });
        return;
    }
    for (size_t i = 0; i < a.pieces.size(); ++i) piece(i);
}

void ReleaseAssemblyLists(GlyphSurface* s) {
    for (Piece& p : s->assembly.pieces) ReleasePiece(p);
    for (Piece& p : s->assembly.softShadowPieces) ReleasePiece(p);
    s->assembly.pieces.clear();
    s->assembly.softShadowPieces.clear();
}

}  // namespace glyphworks
