// Color Balance: each channel moved towards or away from its opposite in the
// shadows, midtones and highlights, by power curves of 256 entries.
#include <algorithm>
#include <cmath>

#include "color_adjust.h"
#include "kuv_pointer.h"

namespace {

// A table byte from a computed value: truncated, limited to 0..255; a value
// that is not a number (no shift a caller can store gives one) counts as 0.
uint8_t ToByte(double v) {
    // Written as !(v > 0) so that NaN, which fails every comparison, ends here too. The limits
    // come before the cast because converting a double outside a byte's range is undefined.
    // Callers that want rounding add 0.5 first.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);
}

// Applies u after t, so t must already be filled. Working in place is fine because each entry
// reads only its own old value.
void Compose(uint8_t t[256], const uint8_t u[256]) {
    for (int i = 0; i < 256; ++i) t[i] = u[t[i]];
}

// Adds a power curve behind the mapping already in t: what t sent to b now comes out as a.
void ComposePower(uint8_t t[256], double a, double b) {
    uint8_t u[256];
    PowerTable(u, a, b);
    Compose(t, u);
}

// i^p x scale, with p = log(255 / 128) / log(x / y) and scale = 255 / x^p, for
// the curve that takes y to 128 over 0..x. NaN when the ratio gives no curve.
struct ToneCurve {
    // At i = y the power is 128 / 255, so the result is 128, and at i = x it is 255. With x = 255
    // and y = 128 both p and scale are 1, the identity.
    double p, scale;
    explicit ToneCurve(double x, double y) {
        p = std::log(255.0 / 128) / std::log(x / y);
        scale = 255 / std::pow(x, p);
        // An x not above y gives a p that is infinite or negative. NaN then carries through at(),
        // and ToByte turns the entries into 0.
        if (!std::isfinite(p) || !std::isfinite(scale) || p <= 0) p = scale = NAN;
    }
    double at(double i) const { return std::pow(i, p) * scale + 0.5; }
};

}  // namespace

// p solves 255 * (b / 255)^p = a. With a equal to b, p and scale are 1 and the table is the
// identity, which makes a shift of 0 neutral in the callers.
void PowerTable(uint8_t t[256], double a, double b) {
    const double p = std::log(255 / a) / std::log(255 / b);
    const double scale = 255 / std::pow(255.0, p);
    if (!(a > 0) || !std::isfinite(p) || !std::isfinite(scale)) {
        // a of 0: the curve falls to 0 everywhere but at 255.
        for (int i = 0; i < 256; ++i) t[i] = i < 255 ? 0 : 255;
        return;
    }
    for (int i = 0; i < 256; ++i) t[i] = ToByte(std::pow(double(i), p) * scale + 0.5);
}

// Fills the whole table, with one formula for each combination of signs. A negative shadow cuts
// the low inputs to 0, a positive highlight cuts the high ones to 255, and the remaining shifts
// bend the curve. With both at 0 the last branch gives the identity.
void ShadowHighlightTable(uint8_t t[256], int32_t shadow, int32_t highlight) {
    const double s = LimitAdjustment(shadow), h = LimitAdjustment(highlight);
    // The input that is to come out as 128: 128 for d = 0, 60 for d = 100, 228 for d = -100.
    auto q = [](double d) { return 128 + 0.0016 * d * d - 0.84 * d; };
    if (s < 0 && h < 0) {
        // For s = -100, c is 196 and the curve is ToneCurve(155, 96). Inputs below 100 become 0,
        // 196 becomes 128 and 255 stays 255. The highlight shift then lowers the result, taking 96
        // to 64 at h = -100.
        const double c = 128 - 0.0016 * s * s - 0.84 * s;
        const ToneCurve curve(255 + s, c + s);
        for (int i = 0; i < 256; ++i) t[i] = i < -s ? 0 : ToByte(curve.at(i + s));
        ComposePower(t, 96 + 0.32 * h, 96);
    } else if (s < 0) {
        // For s = -100 and h = 100 the rising part is squeezed between 100 and 155, and 128 still
        // maps to 128.
        const double c = q(h + s), lo = -s, hi = 255 - h;
        const ToneCurve curve(hi - lo, c - lo);
        for (int i = 0; i < 256; ++i) t[i] = i < lo ? 0 : i >= hi ? 255 : ToByte(curve.at(i - lo));
    } else if (h < 0) {
        // Opposite shifts cancel in the sum: s = 100 with h = -100 gives the identity.
        PowerTable(t, 125 + 0.32 * (h + s), 125);
    } else {
        const double hi = 255 - h;
        const ToneCurve curve(hi, q(h));
        for (int i = 0; i < 256; ++i) t[i] = i >= hi ? 255 : ToByte(curve.at(i));
        ComposePower(t, 96 + 0.32 * s, 96);
    }
}

// Composes onto t, so ShadowHighlightTable has to run first. A shift of 100 takes 96 to 156, one
// of -100 takes it to 36.
void MidtoneTable(uint8_t t[256], int32_t midtone) { ComposePower(t, 96 + 0.6 * LimitAdjustment(midtone), 96); }

// A straight ramp from 0 at -low to 255 at 255 - high. ColorBalanceTables passes low <= 0 and high
// >= 0. For low = -55, high = 0 the step is 255 / 200 = 1.275, and entry 57 is 2.55, truncated to
// 2.
void LinearRangeTable(uint8_t t[256], int32_t low, int32_t high) {
    const int32_t lo = -low, hi = 255 - high;
    for (int i = 0; i < 256 && i < lo; ++i) t[i] = 0;
    if (hi > lo) {
        const double step = 255.0 / (hi - lo);
        double v = 0.0;
        for (int i = std::max(lo, 0); i < hi && i < 256; ++i, v += step) t[i] = ToByte(v);
    }
    // Runs last so that 255 wins where the ends cross. With low = -200 and high = 200 there is no
    // ramp, and the zeros written from 55 to 199 are overwritten.
    for (int i = std::max(hi, 0); i < 256; ++i) t[i] = 255;
}

// The midtone shift with preserve luminance runs over -300..300, and at -300
// the power table's a is 0 (its limiting table).
void PreserveMidtoneTable(uint8_t t[256], int32_t midtone) { ComposePower(t, 96 + 0.32 * midtone, 96); }

void ColorBalanceTables(const int32_t red[3], const int32_t green[3], const int32_t blue[3], bool preserve,
                        uint8_t rt[256], uint8_t gt[256], uint8_t bt[256]) {
    int32_t R[3], G[3], B[3];
    for (int k = 0; k < 3; ++k) {
        R[k] = LimitAdjustment(red[k]);
        G[k] = LimitAdjustment(green[k]);
        B[k] = LimitAdjustment(blue[k]);
    }
    const int32_t* channel[3] = {R, G, B};
    uint8_t* table[3] = {rt, gt, bt};
    if (!preserve) {
        for (int c = 0; c < 3; ++c) {
            ShadowHighlightTable(table[c], channel[c][0], channel[c][2]);
            MidtoneTable(table[c], channel[c][1]);
        }
        return;
    }
    // With preserve on, a negative shadow lowers its own channel and a positive one lowers the
    // other two. Highlights mirror this: a positive one raises its own channel, a negative one the
    // others. Red shadow 100 gives sh = {0, -100, -100}.
    int32_t sh[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const int32_t s = channel[c][0], h = channel[c][2];
        for (int o = 0; o < 3; ++o) {
            if (s < 0 && o == c) sh[o] += s;
            if (s >= 0 && o != c) sh[o] -= s;
            if (h >= 0 && o == c) hi[o] += h;
            if (h < 0 && o != c) hi[o] -= h;
        }
    }
    // Only the differences between channels count. Three equal shadow shifts of 100 make every sh
    // -200, and subtracting top leaves 0. It also keeps the low passed on at 0 or below and the
    // high at 0 or above.
    const int32_t top = std::max({sh[0], sh[1], sh[2]}), bottom = std::min({hi[0], hi[1], hi[2]});
    // Each channel's midtone is pulled against the other two: red 50 alone gives {50, -50, -50}.
    const int32_t mid[3] = {R[1] - G[1] - B[1], G[1] - R[1] - B[1], B[1] - R[1] - G[1]};
    for (int c = 0; c < 3; ++c) {
        LinearRangeTable(table[c], sh[c] - top, hi[c] - bottom);
        PreserveMidtoneTable(table[c], mid[c]);
    }
}

int32_t ColorBalanceImage(WrenImage* target, WrenImage* source, const int32_t red[3], const int32_t green[3],
                          const int32_t blue[3], bool preserve) {
    uint8_t rt[256], gt[256], bt[256];
    ColorBalanceTables(red, green, blue, preserve, rt, gt, bt);
    return MapColorTables(target, source, rt, gt, bt);
}

// The filter ---------------------------------------------------------------------

namespace {

// The index k picks a name here and the matching channel in ArrayOf, so the two orders must stay
// in step. Element 1 of "shadows" is therefore red's midtone shift.
constexpr const char* kToneArrays[3] = {"shadows", "midtones", "highlights"};
constexpr char kPreserve[] = "preserve luminance";

KUV_Struct* StructOf(KUV* k) { return k ? dynamic_cast<KUV_Struct*>(k) : nullptr; }

// The arrays hold one colour axis across the tones: "shadows" fills red[],
// "midtones" green[], "highlights" blue[].
int32_t* ArrayOf(ColorBalanceValues* v, int k) { return k == 0 ? v->red : k == 1 ? v->green : v->blue; }

void ReadColorBalance(KUV_Struct* s, ColorBalanceValues* v) {
    for (int k = 0; k < 3; ++k) {
        KUV* var = s->getVar(kToneArrays[k]);
        auto* a = var ? dynamic_cast<KUV_Array*>(var) : nullptr;
        int32_t* out = ArrayOf(v, k);
        // A missing array or a short one reads as 0, the neutral shift.
        for (int i = 0; i < 3; ++i) out[i] = a && i < a->countVars() ? LimitAdjustment(a->getVarAsInt(i)) : 0;
    }
    v->preserveLuminance = s->getVarAsBoolean(kPreserve) ? 1 : 0;
}

void WriteColorBalance(KUV_Struct* s, const ColorBalanceValues& v) {
    // ArrayOf takes a pointer to non-const values, hence the copy.
    ColorBalanceValues copy = v;
    for (int k = 0; k < 3; ++k) {
        KUV* var = s->getVar(kToneArrays[k]);
        auto* a = var ? dynamic_cast<KUV_Array*>(var) : nullptr;
        // A channel whose array is missing is skipped, not created.
        if (!a) continue;
        const int32_t* in = ArrayOf(&copy, k);
        for (int i = 0; i < 3; ++i) {
            // The count is read anew each round, so an array with one element gets that one set
            // and two appended.
            if (i < a->countVars())
                a->setVar(i, int(in[i]));
            else
                a->appendVar(int(in[i]));
        }
    }
    s->setVar(kPreserve, v.preserveLuminance != 0);
}

}  // namespace

// The defaults are neutral even with preserve luminance on: all shifts are 0 and every table is
// the identity.
KUV* ColorBalanceCreateParams(FilterImage*, FilterHeader*) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    for (const char* name : kToneArrays) {
        KUVPointer<KUV_Array> a(CreateKUVArray());
        for (int i = 0; i < 3; ++i) a.get()->appendVar(0);
        s.get()->addVar(name, static_cast<KUV*>(a.get()));
    }
    s.get()->addVar(kPreserve, true);
    return s.detach();
}

int32_t ColorBalanceEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditAdjustment<ColorBalanceValues>(kColorBalanceDialog, image, params, progress, header, ReadColorBalance,
                                              WriteColorBalance);
}

// Reads the stored parameters afresh. A failed lock returns 0 before the last progress step is
// reported.
int32_t ColorBalanceApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    KUV_Struct* s = StructOf(params);
    if (!image || !s || !header) return 0;
    ReportFilterProgress(1, 3, progress);
    ColorBalanceValues v{};
    ReadColorBalance(s, &v);
    ReportFilterProgress(2, 3, progress);
    if (!ColorBalanceImage(image->target, image->source, v.red, v.green, v.blue, v.preserveLuminance != 0)) return 0;
    ReportFilterProgress(3, 3, progress);
    return FILTER_DONE;
}

int32_t ColorBalancePreview(WrenImage* target, WrenImage* source, const void* block, FilterProgress*) {
    // The block must be the dialog's ColorBalanceRecord, not the parameter object; the cast does
    // not check it.
    const ColorBalanceValues& v = static_cast<const ColorBalanceRecord*>(block)->values;
    return ColorBalanceImage(target, source, v.red, v.green, v.blue, v.preserveLuminance != 0) ? FILTER_DONE : 0;
}

int ColorBalanceRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Color Adjustment", "Color Balance", ColorBalanceCreateParams,
                             ColorBalanceEditParams, ColorBalanceApply);
}
