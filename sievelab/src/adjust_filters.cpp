// Brightness & Contrast, Posterize and Threshold, with the table mapping and
// the luminance count they share with the other colour adjustments.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "color_adjust.h"
#include "kuv_pointer.h"
#include "row_bands.h"
#include "wrenmix.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// MSVC does not define __SSE2__ but x64 guarantees the instructions, hence the second test.
// Without this macro every mapping still works, through the lookup tables and the scalar loops.
#define SIEVE_HAVE_SSE2 1
#endif

namespace {

constexpr char kCategory[] = "Color Adjustment";
constexpr int32_t kBandRows = 64;  // a table lookup over fewer rows is not worth a thread

// row(in, out, width) for every source and target row, in bands over the filter threads.
template <class Row>
void MapRows(const WrenLockInfo& li, Row&& row) {
    // Bands may run at the same time, so the row callable is shared between threads: it may read
    // what it captured but must write only to its own output row.
    RunBands(li.height, kBandRows, [&](int32_t first, int32_t last, bool) {
        // In the lock record the second image is the source and the first the target. Widening y
        // before the multiplication keeps the byte offset from overflowing 32 bits on large
        // images.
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

// Gives null both for a null pointer and for a KUV that is not a struct, so the apply functions
// need a single test for either.
KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

// The struct stays owned by the KUVPointer until detach hands it to the caller as a raw pointer.
KUV* IntParams(const char* name, int32_t value) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar(name, int(value));
    return s.detach();
}

}  // namespace

int32_t LimitAdjustment(int32_t value) { return std::clamp(value, kAdjustMin, kAdjustMax); }
int32_t LimitPosterizeLevels(int32_t levels) { return std::clamp(levels, kPosterizeMinLevels, kPosterizeMaxLevels); }

// Scalar model of one vector lane, wrapping at 16 bits wherever the lanes do. With m1 = 4, shift2
// = 8, c2 = 0, m2 = 21760 and nothing cut off or added, x = 100 gives 102400 >> 16 = 1 and then
// 256 * 21760 >> 16 = 85. A change here must be matched in FormStages and FormRow, or the check
// against the table proves nothing.
uint8_t TableFormAt(const TableForm& f, int32_t x) {
    uint16_t v = uint16_t(std::min(std::max(x - f.low, 0), int32_t(f.span)));
    // The byte sits in the high half of the word, so taking the upper 16 bits of the product
    // yields v * m1 / 256; an m1 of 256 leaves v as it is.
    if (f.stages >= 1) v = uint16_t((uint32_t(v << 8) * f.m1) >> 16);
    if (f.stages >= 2) v = uint16_t((uint32_t(uint16_t((v << f.shift2) + f.c2)) * f.m2) >> 16);
    // The sum wraps and is then read as signed, so a base can act as a negative number: 50 + 65516
    // wraps to 30, which is 50 - 20.
    return uint8_t(std::clamp<int32_t>(int16_t(uint16_t(v + f.base)), 0, 255));
}

// All 256 inputs are tried, so a form that passes is interchangeable with its table and a poor
// candidate costs only speed.
bool TableFormMatches(const TableForm& f, const uint8_t table[256]) {
    for (int i = 0; i < 256; ++i)
        if (TableFormAt(f, i) != table[i]) return false;
    return true;
}

namespace {
// MapColorTables recognises an unchanged channel by the address of this object, so there must be
// just one of it.
const TableForm kIdentityForm{};
// Counts the mappings that ran through the vector rows; plain copies and table lookups leave it
// alone. Atomic because filters may run on several threads.
std::atomic<uint32_t> computedMappings{0};
}  // namespace

uint32_t ComputedColorMappings() { return computedMappings.load(); }

// The identity is tried before the candidates, so an unchanged table yields kIdentityForm even
// when a candidate fits too. Otherwise the result points into the caller's array and lives only as
// long as that does.
const TableForm* MatchTableForm(const uint8_t table[256], const TableForm* candidates, int count) {
    if (TableFormMatches(kIdentityForm, table)) return &kIdentityForm;
    for (int k = 0; k < count; ++k)
        if (TableFormMatches(candidates[k], table)) return &candidates[k];
    return nullptr;
}

namespace {

#ifdef SIEVE_HAVE_SSE2
// The three colour forms of one mapping (alpha the identity) as lane constants
// in the order of a pixel's bytes: blue, green, red, alpha. The input range is
// limited on the bytes; the stages work in 16-bit lanes, two pixels to a register.
struct FormLanes {
    __m128i low, span;            // bytes
    __m128i base8;                // bytes, for the forms without stages
    // m1, c2, m2 and base hold one word per channel, repeated for the second pixel. shift2 is a
    // single count for the whole register, which is why the channels must agree on it.
    __m128i m1, c2, m2, base, shift2;
    int32_t stages;
};

// The forms brought to a common shape: the most stages any of them has (an
// identity stage for the others) and one stage-two shift. False when they
// cannot share one, or a form so widened no longer gives its table.
bool CommonLanes(const TableForm* const forms[3], const uint8_t* const tables[3], FormLanes* lanes) {
    // -1 means that no form has asked for a second-stage shift yet.
    int32_t stages = 0, shift2 = -1;
    for (int c = 0; c < 3; ++c) {
        stages = std::max(stages, forms[c]->stages);
        if (forms[c]->stages == 2) {
            if (shift2 >= 0 && shift2 != forms[c]->shift2) return false;
            shift2 = forms[c]->shift2;
        }
    }
    // No form has a second stage, so the shift is free; 8 pairs with a multiplier of 256 to give
    // back the value.
    if (shift2 < 0) shift2 = 8;
    TableForm f[4];  // blue, green, red, alpha
    for (int c = 0; c < 3; ++c) {
        TableForm w = *forms[c];
        // Identity first stage: (v << 8) * 256 >> 16 is v.
        if (w.stages < 1) w.m1 = 256;
        if (w.stages < 2) {
            w.shift2 = shift2;
            // Identity second stage. With shift 8, (v << 8) * 256 >> 16 is v. With shift 0 a
            // multiplier of 65536 would not fit in 16 bits, so 65535 is used and the added 1 makes
            // up for it: for v = 200, 201 * 65535 >> 16 is 200.
            w.c2 = shift2 == 8 ? 0 : 1;
            w.m2 = shift2 == 8 ? 256 : 65535;
        }
        w.stages = stages;
        // Without stages the base is added to bytes, with saturation.
        if (stages == 0 && w.base > 255) return false;
        // The widened copy is checked again because the filler stage is an identity only for some
        // shifts; on a mismatch the caller falls back to lookup.
        if (!TableFormMatches(w, tables[c])) return false;
        // The forms come in as red, green, blue, while a pixel's bytes lie in memory as blue,
        // green, red: red (c = 0) goes to slot 2 and blue to slot 0.
        f[2 - c] = w;
    }
    // Alpha has to pass through the same stages as the colours, since all lanes run the same
    // instructions.
    f[3] = TableForm{};
    f[3].stages = stages;
    f[3].shift2 = shift2;
    f[3].c2 = shift2 == 8 ? 0 : 1;
    f[3].m2 = shift2 == 8 ? 256 : 65535;
    // The casts keep the bits, so 65535 is stored as -1 and is read as 65535 again by the unsigned
    // multiplications.
    auto words = [&](auto TableForm::*m) {
        return _mm_setr_epi16(int16_t(f[0].*m), int16_t(f[1].*m), int16_t(f[2].*m), int16_t(f[3].*m),
                              int16_t(f[0].*m), int16_t(f[1].*m), int16_t(f[2].*m), int16_t(f[3].*m));
    };
    auto bytes = [&](auto TableForm::*m) {
        return _mm_set1_epi32(int32_t(uint32_t(uint8_t(f[0].*m)) | uint32_t(uint8_t(f[1].*m)) << 8 |
                                      uint32_t(uint8_t(f[2].*m)) << 16 | uint32_t(uint8_t(f[3].*m)) << 24));
    };
    lanes->low = bytes(&TableForm::low);
    lanes->span = bytes(&TableForm::span);
    // Cuts the base to 8 bits, which is harmless: base8 is read only without stages, and then
    // larger bases were refused above.
    lanes->base8 = bytes(&TableForm::base);
    lanes->m1 = words(&TableForm::m1);
    lanes->c2 = words(&TableForm::c2);
    lanes->m2 = words(&TableForm::m2);
    lanes->base = words(&TableForm::base);
    lanes->shift2 = _mm_cvtsi32_si128(shift2);
    lanes->stages = stages;
    return true;
}

// The stage count is a template argument so that the pixel loop carries no branch on it.
template <int Stages>
inline __m128i FormStages(__m128i v, const FormLanes& l) {
    // v arrives as the byte shifted left by 8, just as in TableFormAt, so the high half of the
    // product is the byte times m1 / 256.
    v = _mm_mulhi_epu16(v, l.m1);
    if (Stages >= 2) v = _mm_mulhi_epu16(_mm_add_epi16(_mm_sll_epi16(v, l.shift2), l.c2), l.m2);
    return _mm_add_epi16(v, l.base);
}

// The colours of the pixels [0, width & ~3) by the forms; returns the count done.
template <int Stages>
int32_t FormRow(const uint32_t* in, uint32_t* out, int32_t width, const FormLanes& l) {
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        // The saturating subtraction turns everything below low into 0, and the minimum then caps
        // the rest at span.
        const __m128i t = _mm_min_epu8(_mm_subs_epu8(p, l.low), l.span);
        __m128i r;
        if (Stages == 0) {
            r = _mm_adds_epu8(t, l.base8);
        } else {
            // Each byte into the high half of its 16-bit lane: t << 8.
            const __m128i lo = FormStages<Stages>(_mm_unpacklo_epi8(zero, t), l);
            const __m128i hi = FormStages<Stages>(_mm_unpackhi_epi8(zero, t), l);
            // Packing reads the lanes as signed and limits them to 0..255, the same clamp that
            // ends TableFormAt. The low half goes first to keep the pixels in order.
            r = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), r);
    }
    return x;
}

using FormRowFn = int32_t (*)(const uint32_t*, uint32_t*, int32_t, const FormLanes&);
FormRowFn FormRowFor(const FormLanes& l) {
    static constexpr FormRowFn kRows[3] = {FormRow<0>, FormRow<1>, FormRow<2>};
    // stages must be 0, 1 or 2, as it indexes the array unchecked.
    return kRows[l.stages];
}
#endif

}  // namespace

int32_t MapColorTables(WrenImage* target, WrenImage* source, const uint8_t* red, const uint8_t* green,
                       const uint8_t* blue, const TableForm* redForm, const TableForm* greenForm,
                       const TableForm* blueForm) {
    WrenLockInfo li{};
    // Returns 0 before anything is written. Once the lock is held, each way out must unlock it.
    if (!target || !source || !WrenImageLock(&li, target, source)) return 0;
    // Each table's bytes already in their place in the word: three loads and two ORs a pixel.
    uint32_t r32[256], g32[256], b32[256];
    for (int i = 0; i < 256; ++i) {
        r32[i] = uint32_t(red[i]) << 16;
        g32[i] = uint32_t(green[i]) << 8;
        b32[i] = blue[i];
    }
    // Alpha is carried over from the source. The vector path also uses this for the pixels left at
    // the end of a row.
    auto one = [&](uint32_t p) { return (p & 0xFF000000u) | r32[(p >> 16) & 255] | g32[(p >> 8) & 255] | b32[p & 255]; };
    const uint8_t* const tables[3] = {red, green, blue};
    const TableForm* const given[3] = {redForm, greenForm, blueForm};
    const TableForm* forms[3];
    bool computed = true, identity = true;
    for (int c = 0; c < 3; ++c) {
        // A given form is only a hint: it is tested against the table here, so a wrong one cannot
        // change the picture. A null form still lets the channel be recognised as the identity.
        forms[c] = MatchTableForm(tables[c], given[c], given[c] ? 1 : 0);
        // One channel without a form sends all three to the lookup, as the vector rows handle
        // whole pixels.
        computed = computed && forms[c];
        identity = identity && forms[c] == &kIdentityForm;
    }
    if (identity) {
        // Every colour kept: the pixels copied as they are.
        MapRows(li, [&](const uint32_t* in, uint32_t* out, int32_t width) { std::memcpy(out, in, size_t(width) * 4); });
        WrenImageUnlock(&li);
        return 1;
    }
#ifdef SIEVE_HAVE_SSE2
    FormLanes lanes;
    // Having three forms is not enough: they must also fit one lane layout, or the mapping falls
    // through to the lookup below.
    if (computed && CommonLanes(forms, tables, &lanes)) {
        const FormRowFn row = FormRowFor(lanes);
        computedMappings.fetch_add(1);
        MapRows(li, [&](const uint32_t* in, uint32_t* out, int32_t width) {
            // The row function returns how far it got, a multiple of four. For a width of 10 it
            // does pixels 0 to 7, and the tables do 8 and 9.
            for (int32_t x = row(in, out, width, lanes); x < width; ++x) out[x] = one(in[x]);
        });
        WrenImageUnlock(&li);
        return 1;
    }
#endif
    MapPixels(li, one);
    WrenImageUnlock(&li);
    return 1;
}

int32_t LuminanceHistogram(WrenImage* image, int32_t counts[256]) {
    // Cleared before the lock, so a failed call leaves zeros rather than old counts.
    std::fill(counts, counts + 256, 0);
    WrenLockInfo li{};
    if (!image || !WrenImageLock(&li, image, nullptr)) return 0;
    // Plain loop without bands: all rows increment the same counters, which threads could not
    // share unguarded.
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
    // Scales -100..100 to -127..127. At 100 the result is exactly 127, which the comparison below
    // depends on.
    const double k = c * 127 / 100.0;
    for (int i = 0; i < 256; ++i) {
        // Distance to the nearer end of the range, which makes the curve mirror itself about the
        // middle: at contrast 50 the exponent is 2, so 64 becomes 32 and 191 becomes 255 - 32 =
        // 223.
        double m = i <= 127 ? i : 255 - i;
        double e;
        if (k >= 0) {
            // At full contrast the quotient would divide by zero, so the exponent is fixed at 127,
            // close to a hard step in the middle.
            e = k == 127.0 ? 127.0 : 127 / (127 - k);
        } else {
            // Treating 0 as 1 lifts the ends off black and white when contrast is lowered: at -50
            // the exponent is 0.5, so 0 becomes 11 and 255 becomes 244. At -100 the exponent is 0
            // and only 127 and 128 remain.
            if (m == 0) m = 1;
            e = (k + 127) / 127;
        }
        const int v = std::clamp(int(127 * std::pow(m / 127, e)), 0, 255);
        ct[i] = uint8_t(i <= 127 ? v : 255 - v);
    }
}

// Darkening is done by the low limit and brightening by the base, both without stages. At -30, 100
// becomes 70 and 20 becomes 0; at 30, 240 saturates to 255.
TableForm BrightnessForm(int32_t brightness) {
    const int32_t b = LimitAdjustment(brightness);
    TableForm f;
    if (b < 0) f.low = uint8_t(-b);
    else f.base = uint16_t(b);
    return f;
}

int32_t BrightnessContrastImage(WrenImage* target, WrenImage* source, int32_t brightness, int32_t contrast) {
    uint8_t bt[256], ct[256], t[256];
    BrightnessContrastTables(brightness, contrast, bt, ct);
    // Brightness comes first and contrast works on its result: with 30 and 50, an input of 34
    // becomes 64 and then 32. Swapping the tables would give another picture.
    for (int i = 0; i < 256; ++i) t[i] = ct[bt[i]];
    // Without contrast the table is the brightness added (when the contrast
    // curve comes out as the identity; the match decides).
    const TableForm f = BrightnessForm(brightness);
    const TableForm* form = LimitAdjustment(contrast) == 0 ? &f : nullptr;
    return MapColorTables(target, source, t, t, t, form, form, form);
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
    // Limited on reading, so stored parameters outside the range reach neither the dialog's values
    // nor the filter unlimited.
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
    // The block is cast unchecked and must be a BrightnessContrastRecord. Its values are limited
    // later, in BrightnessContrastTables.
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
    // Levels run from 0 to 255 with both ends included: four levels are 0, 85, 170 and 255.
    for (int32_t k = 0; k < n; ++k) level[k] = k * 255 / (n - 1);
    const double span = 256.0 / n;
    double counter = 0.0;
    int32_t index = 0;
    for (int i = 0; i < 256; ++i) {
        // The minimum keeps the index inside the filled levels should rounding in the counter push
        // it one step too far.
        table[i] = uint8_t(level[std::min(index, n - 1)]);
        counter += 1;
        if (counter >= span) {
            // Carrying the remainder on spreads uneven widths: with 3 levels the span is 85.33, so
            // the second level starts at 86 and the third at 171.
            counter -= span;
            ++index;
        }
    }
}

int32_t PosterizeForms(int32_t levels, TableForm forms[4]) {
    // The level index x * n / 256, then index * 255 / (n - 1) by a multiplier
    // rounded down or up, with and without a nudge: the first that gives the table.
    const int32_t n = LimitPosterizeLevels(levels);
    // For 8 levels 65280 / 7 is not whole: 9325 turns index 7 into 254, while 9326 gives 255 and
    // matches the other levels too. For 4 levels both are 21760.
    const uint32_t exact = 65280u / uint32_t(n - 1), up = (65280u + uint32_t(n - 2)) / uint32_t(n - 1);
    int32_t count = 0;
    for (uint32_t m : {exact, up})
        for (uint16_t c : {uint16_t(0), uint16_t(255)}) {
            if (m > 65535) continue;
            TableForm& f = forms[count++];
            f = TableForm{};
            f.stages = 2;
            f.m1 = uint16_t(n);
            f.shift2 = 8;
            f.c2 = c;
            f.m2 = uint16_t(m);
        }
    return count;
}

int32_t PosterizeImage(WrenImage* target, WrenImage* source, int32_t levels) {
    uint8_t t[256];
    PosterizeTable(levels, t);
    TableForm forms[4];
    // The forms are filled in while the arguments are evaluated, before the match reads them. At
    // 256 levels the table is the identity and the image is simply copied; with no match the null
    // form leads to the lookup.
    const TableForm* form = MatchTableForm(t, forms, PosterizeForms(levels, forms));
    return MapColorTables(target, source, t, t, t, form, form, form);
}

KUV* PosterizeCreateParams(FilterImage* image, FilterHeader* header) {
    if (!image || !header) return nullptr;
    // Two levels split each channel in the middle: 0 to 127 become 0, 128 to 255 become 255.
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
    // The block is read as a bare int32_t level count; PosterizeImage's helpers limit it.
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
    // The level is not limited, and the comparison is signed: 0 or less turns every pixel white,
    // and 256 or more turns every pixel black.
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
            // Each 32-bit pixel holds blue in its low half and red in its high half; the
            // multiply-add weights both and sums them in one step.
            const __m128i rb = _mm_madd_epi16(_mm_and_si128(p, byteMask), redBlue);
            const __m128i g = _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), low), green);
            // The weights add up to 16384, so the shift by 14 brings the sum back to 0..255. Pure
            // green gives 255 * 11721 >> 14 = 182, pure red 54.
            const __m128i luminance = _mm_srli_epi32(_mm_add_epi32(rb, g), 14);
            // The mask marks pixels below the level and is inverted here, so a luminance equal to
            // the level becomes white, as in the scalar version.
            const __m128i white = _mm_andnot_si128(_mm_cmplt_epi32(luminance, limit), colour);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(p, alphaMask), white));
        }
#endif
        // Finishes the last zero to three pixels, or does the whole row where SSE2 is not
        // available.
        for (; x < width; ++x) out[x] = one(in[x]);
    });
    WrenImageUnlock(&li);
    return 1;
}

// Neither argument is used, so unlike the other two filters this one makes parameters without an
// image or header.
KUV* ThresholdCreateParams(FilterImage*, FilterHeader*) { return IntParams("threshold level", 128); }

namespace {
// Read without a limit, since ThresholdImage gives a defined result for any level.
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
    // Leaving here skips the final progress step and the done flag.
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
