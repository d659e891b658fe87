// The line passes with two doubles a vector (the baseline instruction set),
// and the choice of the four-double form where the processor has it.
#include "gaussian_lines.h"

#include <emmintrin.h>

#include <atomic>

namespace {

// Rounded to the nearest integer, ties to even, limited to 0..255.
inline int LimitedAlpha(__m128d alpha) {
    return _mm_cvtsd_si32(_mm_min_sd(_mm_max_sd(alpha, _mm_setzero_pd()), _mm_set_sd(255)));
}

// Blue and green in lo, red and alpha in hi.
struct Entry2 {
    __m128d lo, hi;
    static Entry2 Load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void Store(double* p, Entry2 e) {
        _mm_storeu_pd(p, e.lo);
        _mm_storeu_pd(p + 2, e.hi);
    }
    static Entry2 Broadcast(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
    static Entry2 Add(Entry2 a, Entry2 b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static Entry2 Sub(Entry2 a, Entry2 b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    static Entry2 Mul(Entry2 a, Entry2 b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    // Colour x alpha for the colours, alpha itself (both exact in doubles).
    static Entry2 Products(uint32_t px) {
        const __m128i z = _mm_setzero_si128();
        const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(px)), z), z);
        const __m128d bg = _mm_cvtepi32_pd(v), ra = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE));
        return {_mm_mul_pd(bg, _mm_unpackhi_pd(ra, ra)), _mm_mul_pd(ra, _mm_unpackhi_pd(ra, _mm_set1_pd(1.0)))};
    }
    static bool NoAlpha(Entry2 e) { return _mm_cvtsd_f64(_mm_unpackhi_pd(e.hi, e.hi)) <= 0; }
    static Entry2 NoColour(Entry2 e) { return {_mm_setzero_pd(), _mm_move_sd(e.hi, _mm_setzero_pd())}; }
    static Entry2 LoadCausal(const double* p) { return Load(p); }
    static void StoreCausal(double* p, Entry2 e) { Store(p, e); }
    static Entry2 LoadCausal(const float* p) {
        const __m128 f = _mm_loadu_ps(p);
        return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
    }
    static void StoreCausal(float* p, Entry2 e) { _mm_storeu_ps(p, _mm_movelh_ps(_mm_cvtpd_ps(e.lo), _mm_cvtpd_ps(e.hi))); }
    // Alpha rounded (ties to even) and limited to 0..255; the colours the sums
    // over the alpha sum, rounded and limited by the saturating packs (the
    // quotients stay far inside the 32-bit range: alpha is at least 0.5); at
    // alpha 0 the old colour bytes stay.
    static uint32_t Output(uint32_t old, Entry2 y, Entry2 z) {
        const __m128d lo = _mm_add_pd(y.lo, z.lo), hi = _mm_add_pd(y.hi, z.hi);
        const __m128d alpha = _mm_unpackhi_pd(hi, hi);
        const int a = LimitedAlpha(alpha);
        if (!a) return old & 0x00FFFFFFu;
        const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), alpha);
        __m128i c = _mm_unpacklo_epi64(_mm_cvtpd_epi32(_mm_mul_pd(lo, inv)), _mm_cvtpd_epi32(_mm_mul_pd(hi, inv)));
        c = _mm_packs_epi32(c, c);
        c = _mm_packus_epi16(c, c);
        return (uint32_t(_mm_cvtsi128_si32(c)) & 0x00FFFFFFu) | uint32_t(a) << 24;
    }
};

#include "gaussian_line_kernel.h"

std::atomic<bool> g_wideAllowed{true};

}  // namespace

const GaussianLineKernels kGaussianLinesBaseline{RunRows<Entry2>, RunColumns<Entry2>};

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
extern const GaussianLineKernels kGaussianLinesWide;
const GaussianLineKernels* WideGaussianLines() {
    static const bool has = __builtin_cpu_supports("avx");
    return has && g_wideAllowed ? &kGaussianLinesWide : nullptr;
}
#else
const GaussianLineKernels* WideGaussianLines() { return nullptr; }
#endif

void AllowWideGaussianLines(bool allowed) { g_wideAllowed = allowed; }
