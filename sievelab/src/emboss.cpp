// Emboss and Color Emboss: a relief lit from one direction, left grey or in
// the image's colours. The pixel work is the utility library's.
#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "pixel_filters.h"
#include "wrenmix_relief.h"

namespace {

// Both filters run the same three passes: a luminance copy of the source into the target, the
// relief computed with elevation, azimuth and depth, and a finishing pass over the target in
// place. They differ in that last function, WrenColourCopy or WrenGreyCopy. EmbossRun serves the
// apply functions and adds defaults and progress; EmbossPreviewRun does the same pixel steps for
// the previews without either.
struct EmbossValues {
    int32_t elevation, azimuth, depth;
};

// The key "asimuth" must stay spelled as in EmbossDefaults and in params already stored, or the
// value would no longer be found.
EmbossValues ReadEmbossValues(KUV_Struct* s) {
    return {s->getVarAsInt("elevation"), s->getVarAsInt("asimuth"), s->getVarAsInt("depth")};
}

using FinishOperation = void (*)(WrenImage*, const WrenImage*);

int32_t EmbossRun(FilterImage* image, KUV* params, FilterProgress* progress, FilterCreateParamsFunc create,
                  FinishOperation finish) {
    auto* s = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!s || !image || !image->source || !image->target) return 0;
    // This has to come before the values are read: params holding only a depth of 80 then give 45,
    // 180 and 80. The null header does no harm because both create functions ignore their
    // arguments.
    AddMissingDefaults(params, create, image, nullptr);
    const EmbossValues v = ReadEmbossValues(s);
    ReportFilterProgress(1, 4, progress);
    WrenLuminanceCopy(image->target, image->source);
    ReportFilterProgress(2, 4, progress);
    WrenRelief(image->target, image->source, v.elevation, v.azimuth, v.depth);
    ReportFilterProgress(3, 4, progress);
    // The target is input and output at once, so this step works on the finished relief and cannot
    // move ahead of it.
    finish(image->target, image->target);
    ReportFilterProgress(4, 4, progress);
    return FILTER_DONE;
}

// Params are read as they stand, so they should already be complete; the edit functions see to
// that by adding the defaults before the dialog opens.
int32_t EmbossPreviewRun(WrenImage* target, WrenImage* source, KUV* params, FinishOperation finish) {
    auto* s = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!s || !target || !source) return 0;
    const EmbossValues v = ReadEmbossValues(s);
    WrenLuminanceCopy(target, source);
    WrenRelief(target, source, v.elevation, v.azimuth, v.depth);
    finish(target, target);
    return FILTER_DONE;
}

KUV* EmbossDefaults() {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("elevation", 45);
    s.get()->addVar("asimuth", 180);
    s.get()->addVar("depth", 50);
    // The caller receives the reference and has to release it.
    return s.detach();
}

}  // namespace

KUV* ColorEmbossCreateParams(FilterImage*, FilterHeader*) { return EmbossDefaults(); }
KUV* EmbossCreateParams(FilterImage*, FilterHeader*) { return EmbossDefaults(); }

int32_t ColorEmbossEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kColorEmbossDialog, ColorEmbossCreateParams, image, params, progress, header);
}
int32_t EmbossEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kEmbossDialog, EmbossCreateParams, image, params, progress, header);
}

int32_t ColorEmbossApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    return EmbossRun(image, params, progress, ColorEmbossCreateParams, WrenColourCopy);
}
int32_t EmbossApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    return EmbossRun(image, params, progress, EmbossCreateParams, WrenGreyCopy);
}

int32_t ColorEmbossPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress*) {
    return EmbossPreviewRun(target, source, params, WrenColourCopy);
}
int32_t EmbossPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress*) {
    return EmbossPreviewRun(target, source, params, WrenGreyCopy);
}

int ColorEmbossRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Color Emboss", ColorEmbossCreateParams, ColorEmbossEditParams,
                             ColorEmbossApply);
}
int EmbossRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Emboss", EmbossCreateParams, EmbossEditParams, EmbossApply);
}
