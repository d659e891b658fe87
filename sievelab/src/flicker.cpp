// Reduce Flicker, Remove Flicker and Chroma Antialiasing: vertical and sparse
// two-dimensional low-pass filters for interlaced video, colours weighted by
// alpha.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "legal_filters.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SIEVE_HAVE_SSE2 1
#endif

namespace {

constexpr char kCategory[] = "VideoCleanup";
constexpr double kPi = 3.14159265358979323846;

uint32_t Alpha(uint32_t p) { return p >> 24; }
uint32_t Channel(uint32_t p, int c) { return p >> (8 * c) & 255; }

// sin(pi t) / (pi t), exactly 0 at whole numbers other than 0.
double Sinc(double t) {
    if (t == 0) return 1;
    if (t == std::floor(t)) return 0;
    return std::sin(kPi * t) / (kPi * t);
}

// The two images locked together, unlocked when the run ends.
struct LockedPair {
    WrenLockInfo li{};
    bool locked = false;
    explicit LockedPair(FilterImage* image) {
        locked = image && image->source && image->target && WrenImageLock(&li, image->target, image->source);
    }
    ~LockedPair() {
        if (locked) WrenImageUnlock(&li);
    }
    LockedPair(const LockedPair&) = delete;
    LockedPair& operator=(const LockedPair&) = delete;
    const uint32_t* sourceRow(int32_t y) const {
        return reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(y) * li.secondStride);
    }
    uint32_t* targetRow(int32_t y) const { return reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride); }
};

// Luma of a pixel weighted by its alpha, 0..254.
uint32_t WeightedLuma(uint32_t p) {
    return ((77 * Channel(p, 2) + 149 * Channel(p, 1) + 29 * Channel(p, 0)) * Alpha(p) / 255) >> 8;
}

// The vertical blend of p (above), q and r (below) with weights 1, k, 1.
uint32_t BlendVertical(uint32_t p, uint32_t q, uint32_t r, uint32_t k) {
    const uint32_t ap = Alpha(p), aq = k * Alpha(q), ar = Alpha(r);
    const uint32_t s = ap + aq + ar;
    if (s == 0) return q & 0x00FFFFFFu;
    uint32_t out = (s / (k + 2)) << 24;
    for (int c = 0; c < 3; ++c)
        out |= ((ap * Channel(p, c) + aq * Channel(q, c) + ar * Channel(r, c)) / s) << (8 * c);
    return out;
}

// alpha / 255 for every alpha, the same values as the division gives.
struct AlphaFractions {
    double of[256];
    AlphaFractions() {
        for (int a = 0; a < 256; ++a) of[a] = a / 255.0;
    }
};
const AlphaFractions kAlphaFraction;

// The alpha-weighted sums of a neighbourhood, back to a pixel word.
struct WeightedSum {
    double a = 0, r = 0, g = 0, b = 0;
    void add(uint32_t p, double w) {
        const double alpha = Alpha(p);
        a += alpha * w;
        const double v = kAlphaFraction.of[Alpha(p)] * w;
        r += Channel(p, 2) * v;
        g += Channel(p, 1) * v;
        b += Channel(p, 0) * v;
    }
    // The colours are divided by the alpha sum before it is limited to 255:
    // near the top and bottom the cut window's weights add up to more than 1,
    // and dividing by the limited sum would brighten a flat area there.
    uint32_t pixel() const {
        const double A = std::clamp(a, 0.0, 255.0);
        auto colour = [&](double c) { return a > 0 ? std::clamp(c * 255 / a, 0.0, 255.0) : 0.0; };
        auto byte = [](double v) { return uint32_t(v + 0.5); };
        return byte(A) << 24 | byte(colour(r)) << 16 | byte(colour(g)) << 8 | byte(colour(b));
    }
};

// Column by column with progress every 64 columns and a stop test before each;
// `columns` (x0, x1) fills the target columns x0 to x1 - 1 (row by row, so that
// the rows it reads stay in the cache). The columns go in bands over the filter
// threads, 16 at a time within a band: the calling thread's band asks before
// each of its columns and reports, scaled to the whole width, and a stop ends
// every band. FILTER_DONE, or 0 when stopped.
template <class Columns>
int32_t ByColumns(const LockedPair& pair, FilterProgress* progress, Columns&& columns) {
    const int32_t W = pair.li.width;
    std::atomic<bool> stopped{false};
    RunBands(W, kLegalBand, [&](int32_t first, int32_t last, bool onCaller) {
        int32_t shown = -1;
        for (int32_t x0 = first; x0 < last && !stopped; x0 += 16) {
            int32_t x1 = std::min(x0 + 16, last);
            if (onCaller)
                for (int32_t x = x0; x < x1; ++x) {
                    // One band: column x is step x.
                    const int32_t step = int32_t(int64_t(x - first) * W / (last - first)) / 64 * 64;
                    if (step != shown) ReportFilterProgress(shown = step, W, progress);
                    if (!FilterShouldContinue(progress)) {
                        stopped = true;
                        x1 = x;
                        break;
                    }
                }
            if (x1 > x0) columns(x0, x1);
        }
    });
    return stopped ? 0 : FILTER_DONE;
}

}  // namespace

const double* RemoveFlickerKernel() {
    // Filled on first use; a function-local static is initialised once even
    // when two runs start together.
    static const std::vector<double> kernel = [] {
        std::vector<double> k(8, 0.0);
        for (int d = 0; d < 6; ++d) k[d] = 0.5 * Sinc(d / 2.0) * Sinc(d / 6.0);
        return k;
    }();
    return kernel.data();
}

const double (*ChromaAntialiasKernel())[8] {
    struct Table {
        double w[8][8];
    };
    static const Table table = [] {
        Table t{};
        for (int a = 0; a < 8; ++a)
            for (int b = 0; b < 8; ++b)
                t.w[a][b] = a == 0 && b == 0
                                ? 0.75
                                : -0.125 * Sinc(a / 4.0) * Sinc(b / 4.0) *
                                      (std::cos(kPi * (a + b) / 2) + std::cos(kPi * (a - b) / 2)) * Sinc(a / 8.0) *
                                      Sinc(b / 8.0);
        return t;
    }();
    return table.w;
}

int32_t ReduceFlickerApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    LockedPair pair(image);
    if (!pair.locked) return 0;
    const int32_t W = pair.li.width, H = pair.li.height;
    // Three rotating luma rows and one of zeros, each with a 0 entry at both
    // ends, sized from the locked width the loops run over.
    const size_t n = size_t(W) + 2;
    uint32_t* rows = static_cast<uint32_t*>(std::calloc(4 * n, sizeof(uint32_t)));
    if (!rows) return 0;
    const uint32_t* zero = rows + 3 * n;
    uint32_t* ring[3] = {rows, rows + n, rows + 2 * n};
    auto fillLuma = [&](uint32_t* row, int32_t y) {
        const uint32_t* in = pair.sourceRow(y);
        for (int32_t x = 0; x < W; ++x) row[x + 1] = WeightedLuma(in[x]);
    };
    if (H > 0) fillLuma(ring[1], 0);
    int32_t result = FILTER_DONE;
    for (int32_t y = 0; y < H; ++y) {
        // ring[0] holds row y - 1, ring[1] row y; the row below goes into ring[2].
        if (y + 1 < H) fillLuma(ring[2], y + 1);
        const uint32_t* a = y > 0 ? ring[0] : zero;
        const uint32_t* c = ring[1];
        const uint32_t* b = y + 1 < H ? ring[2] : zero;
        const uint32_t* above = y > 0 ? pair.sourceRow(y - 1) : nullptr;
        const uint32_t* at = pair.sourceRow(y);
        const uint32_t* below = y + 1 < H ? pair.sourceRow(y + 1) : nullptr;
        uint32_t* out = pair.targetRow(y);
        auto diff = [](uint32_t u, uint32_t v) { return u > v ? u - v : v - u; };
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t contrast = diff(a[x], c[x]) + diff(c[x], b[x]) +
                                      2 * (diff(a[x + 1], c[x + 1]) + diff(c[x + 1], b[x + 1])) +
                                      diff(a[x + 2], c[x + 2]) + diff(c[x + 2], b[x + 2]);
            out[x] = BlendVertical(above ? above[x] : 0, at[x], below ? below[x] : 0, contrast > 200 ? 4 : 8);
        }
        std::rotate(ring, ring + 1, ring + 3);
        if (y % 50 == 0) {
            if (!FilterShouldContinue(progress)) {
                result = 0;
                break;
            }
            ReportFilterProgress(y, H, progress);
        }
    }
    std::free(rows);
    return result;
}

int32_t RemoveFlickerApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    LockedPair pair(image);
    if (!pair.locked) return 0;
    const double* k = RemoveFlickerKernel();
    const int32_t H = pair.li.height;
    // Only the taps of non-zero weight: adding a zero-weighted pixel changes no sum.
    int taps[13], count = 0;
    for (int d = -6; d <= 6; ++d)
        if (k[std::abs(d)] != 0) taps[count++] = d;
    return ByColumns(pair, progress, [&](int32_t x0, int32_t x1) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                // The window is cut at the top and bottom, not renormalised.
                WeightedSum sum;
                for (int i = 0; i < count; ++i) {
                    const int32_t r = y + taps[i];
                    if (r >= 0 && r < H) sum.add(pair.sourceRow(r)[x], k[std::abs(taps[i])]);
                }
                pair.targetRow(y)[x] = sum.pixel();
            }
    });
}

namespace {

constexpr int kChromaOffsets[] = {-6, -2, 0, 2, 6};
constexpr int kChromaReach = 6;

#ifdef SIEVE_HAVE_SSE2
// Pixels x .. x1 - 1 of row y whose every tap lies inside the image, two at a
// time: each lane adds what WeightedSum::add adds for its pixel, in the same
// order and with the same operations, so the sums are the same to the bit.
// Answers where it stopped (an odd pixel is left to the caller).
int32_t ChromaPairs(const LockedPair& pair, const double (*k)[8], int32_t y, int32_t x, int32_t x1) {
    const __m128i bytes = _mm_set1_epi32(255);
    const __m128d full = _mm_set1_pd(255.0);
    uint32_t* out = pair.targetRow(y);
    for (; x + 2 <= x1; x += 2) {
        __m128d a = _mm_setzero_pd(), r = a, g = a, b = a;
        for (int dy : kChromaOffsets) {
            const uint32_t* row = pair.sourceRow(y + dy) + x;
            const double* weights = k[std::abs(dy)];
            for (int dx : kChromaOffsets) {
                const __m128d w = _mm_set1_pd(weights[std::abs(dx)]);
                const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + dx));
                const __m128d alpha = _mm_cvtepi32_pd(_mm_srli_epi32(p, 24));
                a = _mm_add_pd(a, _mm_mul_pd(alpha, w));
                const __m128d v = _mm_mul_pd(_mm_div_pd(alpha, full), w);
                r = _mm_add_pd(r, _mm_mul_pd(_mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(p, 16), bytes)), v));
                g = _mm_add_pd(g, _mm_mul_pd(_mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(p, 8), bytes)), v));
                b = _mm_add_pd(b, _mm_mul_pd(_mm_cvtepi32_pd(_mm_and_si128(p, bytes)), v));
            }
        }
        alignas(16) double sa[2], sr[2], sg[2], sb[2];
        _mm_store_pd(sa, a);
        _mm_store_pd(sr, r);
        _mm_store_pd(sg, g);
        _mm_store_pd(sb, b);
        for (int i = 0; i < 2; ++i) {
            WeightedSum sum;
            sum.a = sa[i];
            sum.r = sr[i];
            sum.g = sg[i];
            sum.b = sb[i];
            out[x + i] = sum.pixel();
        }
    }
    return x;
}
#endif

}  // namespace

int32_t ChromaAntialiasApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    LockedPair pair(image);
    if (!pair.locked) return 0;
    const double (*k)[8] = ChromaAntialiasKernel();
    const int32_t W = pair.li.width, H = pair.li.height;
    return ByColumns(pair, progress, [&](int32_t x0, int32_t x1) {
        // The horizontal offsets inside the image, the same for a whole column.
        int columns[16][5], count[16] = {};
        for (int32_t x = x0; x < x1; ++x)
            for (int dx : kChromaOffsets)
                if (x + dx >= 0 && x + dx < W) columns[x - x0][count[x - x0]++] = dx;
        auto one = [&](int32_t x, int32_t y) {
            WeightedSum sum;
            for (int dy : kChromaOffsets) {
                if (y + dy < 0 || y + dy >= H) continue;
                const uint32_t* row = pair.sourceRow(y + dy) + x;
                const double* weights = k[std::abs(dy)];
                const int* c = columns[x - x0];
                for (int i = 0; i < count[x - x0]; ++i) sum.add(row[c[i]], weights[std::abs(c[i])]);
            }
            pair.targetRow(y)[x] = sum.pixel();
        };
        // The columns whose taps all lie inside the image, on rows whose taps do too.
        const int32_t in0 = std::max(x0, kChromaReach), in1 = std::min(x1, W - kChromaReach);
        for (int32_t y = 0; y < H; ++y) {
            int32_t x = x0;
#ifdef SIEVE_HAVE_SSE2
            if (y >= kChromaReach && y < H - kChromaReach && in0 < in1) {
                for (; x < in0; ++x) one(x, y);
                x = ChromaPairs(pair, k, y, x, in1);
            }
#endif
            for (; x < x1; ++x) one(x, y);
        }
    });
}

int ReduceFlickerRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Reduce Flicker", nullptr, nullptr, ReduceFlickerApply);
}
int RemoveFlickerRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Remove Flicker", nullptr, nullptr, RemoveFlickerApply);
}
int ChromaAntialiasRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Chroma Antialiasing", nullptr, nullptr, ChromaAntialiasApply);
}
