// The line passes with four doubles a vector, compiled for processors with
// 256-bit vectors and chosen at run time. Only plain multiplies and adds (no
// fused multiply-add), in the baseline's order: the same bytes.
#include <immintrin.h>

#include "gaussian_lines.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace {

inline int LimitedAlpha(__m128d alpha) {
    return _mm_cvtsd_si32(_mm_min_sd(_mm_max_sd(alpha, _mm_setzero_pd()), _mm_set_sd(255)));
}

// Blue, green, red, alpha.
struct Entry4 {
    __m256d v;
    static Entry4 Load(const double* p) { return {_mm256_loadu_pd(p)}; }
    static void Store(double* p, Entry4 e) { _mm256_storeu_pd(p, e.v); }
    static Entry4 Broadcast(double v) { return {_mm256_set1_pd(v)}; }
    static Entry4 Add(Entry4 a, Entry4 b) { return {_mm256_add_pd(a.v, b.v)}; }
    static Entry4 Sub(Entry4 a, Entry4 b) { return {_mm256_sub_pd(a.v, b.v)}; }
    static Entry4 Mul(Entry4 a, Entry4 b) { return {_mm256_mul_pd(a.v, b.v)}; }
    // The in-lane permute cannot cross the 128-bit halves, so the upper half (red, alpha) is first
    // copied to both.
    static __m256d AlphaEverywhere(__m256d v) { return _mm256_permute_pd(_mm256_permute2f128_pd(v, v, 0x11), 0xF); }
    // Widens the four bytes, then multiplies the colours by alpha and alpha by 1: 0x80FF0040 gives
    // 8192, 0, 32640, 128.
    static Entry4 Products(uint32_t px) {
        const __m256d v = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(px))));
        return {_mm256_mul_pd(v, _mm256_blend_pd(AlphaEverywhere(v), _mm256_set1_pd(1.0), 0x8))};
    }
    static bool NoAlpha(Entry4 e) {
        const __m128d hi = _mm256_extractf128_pd(e.v, 1);
        return _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi)) <= 0;
    }
    static Entry4 NoColour(Entry4 e) { return {_mm256_blend_pd(_mm256_setzero_pd(), e.v, 0x8)}; }
    static Entry4 LoadCausal(const double* p) { return Load(p); }
    static void StoreCausal(double* p, Entry4 e) { Store(p, e); }
    static Entry4 LoadCausal(const float* p) { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
    static void StoreCausal(float* p, Entry4 e) { _mm_storeu_ps(p, _mm256_cvtpd_ps(e.v)); }
    // As the baseline's Output.
    static uint32_t Output(uint32_t old, Entry4 y, Entry4 z) {
        const __m256d s = _mm256_add_pd(y.v, z.v);
        const __m128d hi = _mm256_extractf128_pd(s, 1);
        const __m128d alpha = _mm_unpackhi_pd(hi, hi);
        const int a = LimitedAlpha(alpha);
        // An alpha that rounds to 0 keeps the old colour. Past here alpha is above 0.5, so the
        // division is never by 0.
        if (!a) return old & 0x00FFFFFFu;
        const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), alpha);
        __m128i c = _mm256_cvtpd_epi32(_mm256_mul_pd(s, _mm256_insertf128_pd(_mm256_castpd128_pd256(inv), inv, 1)));
        // The signed pack and then the unsigned one saturate: a colour of -3 ends as 0, one of 300
        // as 255.
        c = _mm_packs_epi32(c, c);
        c = _mm_packus_epi16(c, c);
        return (uint32_t(_mm_cvtsi128_si32(c)) & 0x00FFFFFFu) | uint32_t(a) << 24;
    }
};

#include "gaussian_line_kernel.h"

}  // namespace

// A const at namespace scope has internal linkage unless declared extern first; without this line
// other files could not link to the table.
extern const GaussianLineKernels kGaussianLinesWide;
const GaussianLineKernels kGaussianLinesWide{RunRows<Entry4>, RunColumns<Entry4>};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
