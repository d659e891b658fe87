// Brightness & Contrast, Posterize and Threshold, with the table mapping and
// the luminance count they share with the other colour adjustments.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "color_adjust.h"
#include "kuv_pointer.h"
#include "row_bands.h"
#include "wrenmix.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SIEVE_HAVE_SSE2 1
#endif

namespace {

constexpr char kCategory[] = "Color Adjustment";
constexpr int32_t kBandRows = 64;  // a table lookup over fewer rows is not worth a thread

// row(in, out, width) for every source and target row, in bands over the filter threads.
template <class Row>
void MapRows(const WrenLockInfo& li, Row&& row) {
    RunBands(li.height, kBandRows, [&](int32_t first, int32_t last, bool) {
        for (int32_t y = first; y < last; ++y)
            row(reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(y) * li.secondStride),
                reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride), li.width);
    });
}

// Every target pixel map(its source pixel).
template <class Map>
void MapPixels(const WrenLockInfo& li, Map&& map) {
    MapRows(li, [&](const uint32_t* in, uint32_t* out, int32_t width) {
        for (int32_t x = 0; x < width; ++x) out[x] = map(in[x]);
    });
}

KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

KUV* IntParams(const char* name, int32_t value) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar(name, int(value));
    return s.detach();
}

}  // namespace

int32_t LimitAdjustment(int32_t value) { return std::clamp(value, kAdjustMin, kAdjustMax); }
int32_t LimitPosterizeLevels(int32_t levels) { return std::clamp(levels, kPosterizeMinLevels, kPosterizeMaxLevels); }

int32_t MapColorTables(WrenImage* target, WrenImage* source, const uint8_t* red, const uint8_t* green,
                       const uint8_t* blue) {
    WrenLockInfo li{};
    if (!target || !source || !WrenImageLock(&li, target, source)) return 0;
    // Each table's bytes already in their place in the word: three loads and two ORs a pixel.
    uint32_t r32[256], g32[256], b32[256];
    for (int i = 0; i < 256; ++i) {
        r32[i] = uint32_t(red[i]) << 16;
        g32[i] = uint32_t(green[i]) << 8;
        b32[i] = blue[i];
    }
    MapPixels(li, [&](uint32_t p) { return (p & 0xFF000000u) | r32[(p >> 16) & 255] | g32[(p >> 8) & 255] | b32[p & 255]; });
    WrenImageUnlock(&li);
    return 1;
}

int32_t LuminanceHistogram(WrenImage* image, int32_t counts[256]) {
    std::fill(counts, counts + 256, 0);
    WrenLockInfo li{};
    if (!image || !WrenImageLock(&li, image, nullptr)) return 0;
    for (int32_t y = 0; y < li.height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
        for (int32_t x = 0; x < li.width; ++x) ++counts[PixelLuminance(in[x])];
    }
    WrenImageUnlock(&li);
    return 1;
}

// Brightness & Contrast --------------------------------------------------------

void BrightnessContrastTables(int32_t brightness, int32_t contrast, uint8_t bt[256], uint8_t ct[256]) {
    // Beyond +-100 the exponent turns negative and the power infinite.
    const int32_t b = LimitAdjustment(brightness), c = LimitAdjustment(contrast);
    for (int i = 0; i < 256; ++i) bt[i] = uint8_t(std::clamp(i + b, 0, 255));
    const double k = c * 127 / 100.0;
    for (int i = 0; i < 256; ++i) {
        double m = i <= 127 ? i : 255 - i;
        double e;
        if (k >= 0) {
            e = k == 127.0 ? 127.0 : 127 / (127 - k);
        } else {
            if (m == 0) m = 1;
            e = (k + 127) / 127;
        }
        const int v = std::clamp(int(127 * std::pow(m / 127, e)), 0, 255);
        ct[i] = uint8_t(i <= 127 ? v : 255 - v);
    }
}

int32_t BrightnessContrastImage(WrenImage* target, WrenImage* source, int32_t brightness, int32_t contrast) {
    uint8_t bt[256], ct[256], t[256];
    BrightnessContrastTables(brightness, contrast, bt, ct);
    for (int i = 0; i < 256; ++i) t[i] = ct[bt[i]];
    return MapColorTables(target, source, t, t, t);
}

KUV* BrightnessContrastCreateParams(FilterImage* image, FilterHeader* header) {
    if (!image || !header) return nullptr;
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("brightness", 0);
    s.get()->addVar("contrast", 0);
    return s.detach();
}

namespace {
void ReadBrightnessContrast(KUV_Struct* s, BrightnessContrastValues* v) {
    v->brightness = LimitAdjustment(s->getVarAsInt("brightness"));
    v->contrast = LimitAdjustment(s->getVarAsInt("contrast"));
}
void WriteBrightnessContrast(KUV_Struct* s, const BrightnessContrastValues& v) {
    s->setVar("brightness", int(v.brightness));
    s->setVar("contrast", int(v.contrast));
}
}  // namespace

int32_t BrightnessContrastEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditAdjustment<BrightnessContrastValues>(kBrightnessContrastDialog, image, params, progress, header,
                                                    ReadBrightnessContrast, WriteBrightnessContrast);
}

int32_t BrightnessContrastApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    KUV_Struct* s = StructOf(params);
    if (!image || !s || !header) return 0;
    ReportFilterProgress(1, 3, progress);
    BrightnessContrastValues v{};
    ReadBrightnessContrast(s, &v);
    ReportFilterProgress(2, 3, progress);
    // An image that cannot be locked is no result: the target was not written.
    if (!BrightnessContrastImage(image->target, image->source, v.brightness, v.contrast)) return 0;
    ReportFilterProgress(3, 3, progress);
    return FILTER_DONE;
}

int32_t BrightnessContrastPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress*) {
    const auto* r = static_cast<const BrightnessContrastRecord*>(block);
    return BrightnessContrastImage(target, source, r->values.brightness, r->values.contrast) ? FILTER_DONE : 0;
}

int BrightnessContrastRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Brightness & Contrast", BrightnessContrastCreateParams,
                             BrightnessContrastEditParams, BrightnessContrastApply);
}

// Posterize --------------------------------------------------------------------

void PosterizeTable(int32_t levels, uint8_t table[256]) {
    // Below 2 levels the spacing divides by zero, above 256 the levels overrun.
    const int32_t n = LimitPosterizeLevels(levels);
    int32_t level[256];
    for (int32_t k = 0; k < n; ++k) level[k] = k * 255 / (n - 1);
    const double span = 256.0 / n;
    double counter = 0.0;
    int32_t index = 0;
    for (int i = 0; i < 256; ++i) {
        table[i] = uint8_t(level[std::min(index, n - 1)]);
        counter += 1;
        if (counter >= span) {
            counter -= span;
            ++index;
        }
    }
}

int32_t PosterizeImage(WrenImage* target, WrenImage* source, int32_t levels) {
    uint8_t t[256];
    PosterizeTable(levels, t);
    return MapColorTables(target, source, t, t, t);
}

KUV* PosterizeCreateParams(FilterImage* image, FilterHeader* header) {
    if (!image || !header) return nullptr;
    return IntParams("number of levels", 2);
}

namespace {
void ReadPosterize(KUV_Struct* s, PosterizeValues* v) {
    v->levels = LimitPosterizeLevels(s->getVarAsInt("number of levels"));
}
void WritePosterize(KUV_Struct* s, const PosterizeValues& v) { s->setVar("number of levels", int(v.levels)); }
}  // namespace

int32_t PosterizeEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditAdjustment<PosterizeValues>(kPosterizeDialog, image, params, progress, header, ReadPosterize,
                                           WritePosterize);
}

int32_t PosterizeApply(FilterImage* image, KUV* params, FilterProgress*, FilterHeader* header) {
    KUV_Struct* s = StructOf(params);
    if (!image || !s || !header) return 0;
    PosterizeValues v{};
    ReadPosterize(s, &v);
    return PosterizeImage(image->target, image->source, v.levels) ? FILTER_DONE : 0;
}

int32_t PosterizePreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress*) {
    return PosterizeImage(target, source, *static_cast<const int32_t*>(block)) ? FILTER_DONE : 0;
}

int PosterizeRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Posterize", PosterizeCreateParams, PosterizeEditParams,
                             PosterizeApply);
}

// Threshold --------------------------------------------------------------------

int32_t ThresholdImage(WrenImage* target, WrenImage* source, int32_t level) {
    WrenLockInfo li{};
    if (!target || !source || !WrenImageLock(&li, target, source)) return 0;
    auto one = [&](uint32_t p) { return (p & 0xFF000000u) | (int32_t(PixelLuminance(p)) < level ? 0u : 0x00FFFFFFu); };
    MapRows(li, [&](const uint32_t* in, uint32_t* out, int32_t width) {
        int32_t x = 0;
#ifdef SIEVE_HAVE_SSE2
        // Four pixels at a time, the luminance as PixelLuminance computes it: blue and
        // red (16-bit halves of the masked word) and green each by their weight.
        const __m128i redBlue = _mm_set1_epi32(int32_t(3482u << 16 | 1181u)), green = _mm_set1_epi32(11721);
        const __m128i byteMask = _mm_set1_epi32(0x00FF00FF), low = _mm_set1_epi32(255);
        const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u)), colour = _mm_set1_epi32(0x00FFFFFF);
        const __m128i limit = _mm_set1_epi32(level);
        for (; x + 4 <= width; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i rb = _mm_madd_epi16(_mm_and_si128(p, byteMask), redBlue);
            const __m128i g = _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), low), green);
            const __m128i luminance = _mm_srli_epi32(_mm_add_epi32(rb, g), 14);
            const __m128i white = _mm_andnot_si128(_mm_cmplt_epi32(luminance, limit), colour);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(p, alphaMask), white));
        }
#endif
        for (; x < width; ++x) out[x] = one(in[x]);
    });
    WrenImageUnlock(&li);
    return 1;
}

KUV* ThresholdCreateParams(FilterImage*, FilterHeader*) { return IntParams("threshold level", 128); }

namespace {
void ReadThreshold(KUV_Struct* s, ThresholdValues* v) { v->level = s->getVarAsInt("threshold level"); }
void WriteThreshold(KUV_Struct* s, const ThresholdValues& v) { s->setVar("threshold level", int(v.level)); }
}  // namespace

int32_t ThresholdEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditAdjustment<ThresholdValues>(kThresholdDialog, image, params, progress, header, ReadThreshold,
                                           WriteThreshold);
}

int32_t ThresholdApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    KUV_Struct* s = StructOf(params);
    if (!image || !s || !header) return 0;
    ReportFilterProgress(1, 3, progress);
    ThresholdValues v{};
    ReadThreshold(s, &v);
    ReportFilterProgress(2, 3, progress);
    if (!ThresholdImage(image->target, image->source, v.level)) return 0;
    ReportFilterProgress(3, 3, progress);
    return FILTER_DONE;
}

int32_t ThresholdPreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress*) {
    return ThresholdImage(target, source, *static_cast<const int32_t*>(block)) ? FILTER_DONE : 0;
}

int ThresholdRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Threshold", ThresholdCreateParams, ThresholdEditParams,
                             ThresholdApply);
}
