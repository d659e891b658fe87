// Simple and Complex NTSC and PAL Legalize: every pixel brought within the
// signal limits, onto fixed limits or squeezed into soft and hard ones.
#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "legal_filters.h"
#include "video_legal.h"

namespace {

constexpr char kCategory[] = "Legalize";

// The furthest peaks any colour reaches, and the four limits of a complex
// filter with their defaults.
struct ComplexStandard {
    double minLow, maxHigh;
    // Only defaults for new parameters: ComplexRun takes its four limits from the params and uses
    // just minLow and maxHigh from here.
    int32_t hardLow, softLow, softHigh, hardHigh;
    // Both functions put the high value before the low one, the reverse of the field order above.
    uint32_t (*toLimits)(uint32_t, double, double);
    void (*peaks)(uint32_t, double*, double*);
};
constexpr ComplexStandard kComplexNtsc{-24, 131, -20, -10, 100, 110, LegalizeNtscToLimits, NtscSignalPeaks};
constexpr ComplexStandard kComplexPal{60, 1240, 160, 230, 1000, 1070, LegalizePalToLimits, PalSignalPeaks};

// The names, double spaces included, must stay identical to those ComplexRun reads. The holder
// owns the struct while it is filled, so an exception releases it; detach then hands the reference
// to the caller.
KUV* ComplexDefaults(const ComplexStandard& s) {
    KUVPointer<KUV_Struct> p(CreateKUVStruct());
    p.get()->addVar("hard low  limit", s.hardLow);
    p.get()->addVar("soft low  limit", s.softLow);
    p.get()->addVar("soft high limit", s.softHigh);
    p.get()->addVar("hard high limit", s.hardHigh);
    return p.detach();
}

// Returns 0 without touching a pixel when the params are not a struct or an image is missing;
// otherwise the result is that of TreatLegalRows, which is 0 for a stopped run.
int32_t ComplexRun(FilterImage* image, KUV* params, FilterProgress* progress, const ComplexStandard& s,
                   FilterCreateParamsFunc create) {
    auto* p = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!p || !image || !image->source || !image->target) return 0;
    // Has to come before the reads below, which fetch the limits by name without asking whether
    // they exist.
    AddMissingDefaults(params, create, image, nullptr);
    // Read once, before the rows start: the lambda runs on several threads at once and so touches
    // only these locals and the constant standard.
    const double hardLow = p->getVarAsDouble("hard low  limit"), softLow = p->getVarAsDouble("soft low  limit");
    const double softHigh = p->getVarAsDouble("soft high limit"), hardHigh = p->getVarAsDouble("hard high limit");
    return TreatLegalRows(image, progress, FILTER_DONE, [&](uint32_t px) {
        double high, low;
        s.peaks(px, &high, &low);
        bool treat = false;
        // The range from the soft limit to the furthest reachable peak is
        // squeezed into the range from the soft to the hard limit. No colour
        // reaches minLow or maxHigh, so the divisors are never 0 here.
        if (low < softLow) {
            // With the NTSC defaults a low peak of -17 becomes -10 - 7 x 10 / 14 = -15. A peak
            // just under the soft limit hardly moves, so the squeeze starts without a jump.
            low = softLow - (softLow - low) * (softLow - hardLow) / (softLow - s.minLow);
            treat = true;
        }
        if (high > softHigh) {
            // With the NTSC defaults a high peak of 115.5 becomes 100 + 15.5 x 10 / 31 = 105.
            high = softHigh + (high - softHigh) * (hardHigh - softHigh) / (s.maxHigh - softHigh);
            treat = true;
        }
        // A pixel with both peaks inside the soft limits is copied bit for bit. When only one peak
        // was out, the other goes to toLimits as measured.
        return treat ? s.toLimits(px, high, low) : px;
    });
}

}  // namespace

// The params are ignored, so null will do; the limits come from the NtscLegalMax and NtscLegalMin
// calls, the upper one passed first.
int32_t SimpleNtscApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    return TreatLegalRows(image, progress, FILTER_DONE,
                          [](uint32_t px) { return LegalizeNtscPixel(px, NtscLegalMax(), NtscLegalMin()); });
}
int32_t SimplePalApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    return TreatLegalRows(image, progress, FILTER_DONE,
                          [](uint32_t px) { return LegalizePalPixel(px, PalLegalMax(), PalLegalMin()); });
}
// No create or edit function is given, since the simple filters have no parameters.
int SimpleNtscRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Simple NTSC Legalize", nullptr, nullptr, SimpleNtscApply);
}
int SimplePalRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Simple PAL Legalize", nullptr, nullptr, SimplePalApply);
}

KUV* ComplexNtscCreateParams(FilterImage*, FilterHeader*) { return ComplexDefaults(kComplexNtsc); }
KUV* ComplexPalCreateParams(FilterImage*, FilterHeader*) { return ComplexDefaults(kComplexPal); }

// Passes the same create function that the apply function uses, so both take their defaults from
// one place.
int32_t ComplexNtscEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kComplexNtscDialog, ComplexNtscCreateParams, image, params, progress, header);
}
int32_t ComplexPalEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kComplexPalDialog, ComplexPalCreateParams, image, params, progress, header);
}

int32_t ComplexNtscApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    return ComplexRun(image, params, progress, kComplexNtsc, ComplexNtscCreateParams);
}
int32_t ComplexPalApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    return ComplexRun(image, params, progress, kComplexPal, ComplexPalCreateParams);
}

// The run record lives on the stack for this one call. A null header is fine because the apply
// function ignores it, and a null image makes ComplexRun return 0.
int32_t ComplexNtscPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    FilterImage run = LegalPreviewRun(target, source);
    return ComplexNtscApply(&run, params, progress, nullptr);
}
int32_t ComplexPalPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    FilterImage run = LegalPreviewRun(target, source);
    return ComplexPalApply(&run, params, progress, nullptr);
}

int ComplexNtscRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Complex NTSC Legalize", ComplexNtscCreateParams,
                             ComplexNtscEditParams, ComplexNtscApply);
}
int ComplexPalRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, kCategory, "Complex PAL Legalize", ComplexPalCreateParams, ComplexPalEditParams,
                             ComplexPalApply);
}
