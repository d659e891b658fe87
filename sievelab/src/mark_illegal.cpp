// Mark NTSC and Mark PAL Illegal Colors: every pixel whose signal leaves the
// limits replaced by a mark colour with its own alpha.
#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "legal_filters.h"
#include "video_legal.h"

namespace {

struct MarkStandard {
    const char *colour, *alpha, *high, *low;  // variable names
    int32_t highDefault, lowDefault;
    // Takes the pixel, the upper limit, then the lower one; non-zero keeps the pixel.
    int (*isLegal)(uint32_t, double, double);
};
// The first four strings are the keys under which the params hold the values, so MarkDefaults and
// MarkRun agree through this one table.
constexpr MarkStandard kMarkNtsc{"illegal NTSC colour", "alpha for NTSC illegal", "high IRE value", "low IRE value",
                                 100, -10, IsLegalNtscPixel};
constexpr MarkStandard kMarkPal{"illegal PAL colour", "alpha for PAL illegal", "high mV value", "low mV value",
                                1000, 230, IsLegalPalPixel};

// Black is the default mark: an image of opacity 128 gives the mark 0x80000000. The struct is
// owned by the holder until detach passes the reference to the caller.
KUV* MarkDefaults(FilterImage* image, const MarkStandard& s) {
    KUVPointer<KUV_Struct> p(CreateKUVStruct());
    p.get()->addVar(s.colour, 0);
    p.get()->addVar(s.alpha, image ? image->opacity : 255);
    p.get()->addVar(s.high, s.highDefault);
    p.get()->addVar(s.low, s.lowDefault);
    return p.detach();
}

int32_t MarkRun(FilterImage* image, KUV* params, FilterProgress* progress, const MarkStandard& s,
                FilterCreateParamsFunc create) {
    // Checked before the images are locked: nothing is left locked on the way out.
    auto* p = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!p || !image || !image->source || !image->target) return 0;
    // Comes before the reads because they do not ask whether a variable exists. The image goes
    // along since the default alpha depends on its opacity.
    AddMissingDefaults(params, create, image, nullptr);
    // Colour 0x00FF0000 with alpha 128 makes 0x80FF0000. Nothing is masked: the colour's top byte
    // must be 0, or it mixes into the alpha, and the alpha must be 0 to 255, as higher bits are
    // shifted out.
    const uint32_t mark = uint32_t(p->getVarAsInt(s.colour)) | uint32_t(p->getVarAsInt(s.alpha)) << 24;
    const double upper = p->getVarAsDouble(s.high), lower = p->getVarAsDouble(s.low);
    // A legal pixel is copied with its own alpha, an illegal one replaced whole, alpha included.
    // The lambda only reads locals fixed before the start, as several threads call it. Both flags
    // are returned only when every row was treated.
    return TreatLegalRows(image, progress, FILTER_DONE | FILTER_NO_OPACITY,
                          [&](uint32_t px) { return s.isLegal(px, upper, lower) ? px : mark; });
}

}  // namespace

KUV* MarkNtscCreateParams(FilterImage* image, FilterHeader*) { return MarkDefaults(image, kMarkNtsc); }
KUV* MarkPalCreateParams(FilterImage* image, FilterHeader*) { return MarkDefaults(image, kMarkPal); }

// Uses the same create function as the apply path, so dialog and run start from the same defaults.
int32_t MarkNtscEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kMarkNtscDialog, MarkNtscCreateParams, image, params, progress, header);
}
int32_t MarkPalEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kMarkPalDialog, MarkPalCreateParams, image, params, progress, header);
}

int32_t MarkNtscApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    return MarkRun(image, params, progress, kMarkNtsc, MarkNtscCreateParams);
}
int32_t MarkPalApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    return MarkRun(image, params, progress, kMarkPal, MarkPalCreateParams);
}

// Wraps the two images in a record for this call and takes the normal apply path. The null header
// is never read, and a null image ends in MarkRun's check with 0.
int32_t MarkNtscPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    FilterImage run = LegalPreviewRun(target, source);
    return MarkNtscApply(&run, params, progress, nullptr);
}
int32_t MarkPalPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    FilterImage run = LegalPreviewRun(target, source);
    return MarkPalApply(&run, params, progress, nullptr);
}

int MarkNtscRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Legalize", "Mark NTSC Illegal Colors", MarkNtscCreateParams, MarkNtscEditParams,
                             MarkNtscApply);
}
int MarkPalRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Legalize", "Mark PAL Illegal Colors", MarkPalCreateParams, MarkPalEditParams,
                             MarkPalApply);
}
