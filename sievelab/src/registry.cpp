// The built-in filter registry and the exports that hand out headers.
#include <cstdlib>
#include <cstring>

#include "blur_filters.h"
#include "color_adjust.h"
#include "legal_filters.h"
#include "pixel_filters.h"
#include "sievelab_internal.h"

const FilterRegisterFunc kFilterTable[FILTER_TABLE_SIZE] = {
    PixelizeRegister,
    RegisterHorizontalRisetime,
    RegisterRepeatField1,
    RegisterRepeatField2,
    RegisterInterpolateField1,
    RegisterInterpolateField2,
    RegisterAdaptiveField1,
    RegisterAdaptiveField2,
    RegisterAverageField1,
    RegisterAverageField2,
    RegisterMonochrome,
    RegisterInvertColor,
    RegisterInvertKey,
    ReduceFlickerRegister,
    RemoveFlickerRegister,
    ChromaAntialiasRegister,
    ColorEmbossRegister,
    EmbossRegister,
    // 18-23: the colour adjustments.
    ColorBalanceRegister, LevelsRegister, CurvesRegister, BrightnessContrastRegister, PosterizeRegister, ThresholdRegister,
    GaussianBlurRegister,
    MotionBlurRegister,
    RadialBlurRegister,
    SimpleNtscRegister,
    ComplexNtscRegister,
    MarkNtscRegister,
    SimplePalRegister,
    ComplexPalRegister,
    MarkPalRegister,
    SharpenRegister,
};

FilterHeader* IsValidFilterHeader(FilterHeader* header) {
    return header && header->kind != FILTER_KIND_EMPTY ? header : nullptr;
}

const FilterHeader* IsValidFilterHeader(const FilterHeader* header) {
    return header && header->kind != FILTER_KIND_EMPTY ? header : nullptr;
}

FilterHeader* AllocFilterHeader() {
    auto* h = static_cast<FilterHeader*>(std::calloc(1, sizeof(FilterHeader)));
    if (h) h->kind = FILTER_KIND_BUILTIN;
    return h;
}

bool SameFilter(const FilterHeader* a, const FilterHeader* b) {
    // Bounded: a text filling its whole field has no NUL and cannot equal a shorter one.
    return a && b && a->kind == b->kind && std::strncmp(a->category, b->category, sizeof a->category) == 0 &&
           std::strncmp(a->name, b->name, sizeof a->name) == 0;
}

int FillBuiltinHeader(FilterHeader* header, const char* category, const char* name, FilterCreateParamsFunc create,
                      FilterEditParamsFunc edit, FilterApplyFunc apply) {
    if (!header) return 0;
    std::memset(header->category, 0, sizeof header->category);
    std::memcpy(header->category, category, strnlen(category, sizeof header->category - 1));
    std::memset(header->name, 0, sizeof header->name);
    std::memcpy(header->name, name, strnlen(name, sizeof header->name - 1));
    header->kind = FILTER_KIND_BUILTIN;
    header->createParams = create;
    header->editParams = edit;
    header->apply = apply;
    header->pluginData = nullptr;
    return 1;
}

extern "C" {

FilterHeader* EnumFilters(int32_t index) {
    if (uint32_t(index) >= FILTER_TABLE_SIZE) return nullptr;
    FilterHeader* h = AllocFilterHeader();
    if (!h) return nullptr;
    FilterRegisterFunc entry = kFilterTable[index];
    if (entry && IsValidFilterHeader(h) && GuardFilterCall(0, [&] { return entry(h); })) return h;
    std::free(h);
    return nullptr;
}

extern "C++" void ReleasePluginFilterData(void* data);

void FreeFilterHeader(FilterHeader** header) {
    if (!header || !*header) return;
    // A plug-in header owns its data record (free alone leaves it).
    if ((*header)->kind == FILTER_KIND_PLUGIN) ReleasePluginFilterData((*header)->pluginData);
    std::free(*header);
    *header = nullptr;
}

FilterHeader* GetSpecificFilter(const FilterHeader* probe) {
    if (!probe) return nullptr;
    // Every index is asked: an entry not built (NULL) yields no filter but does
    // not hide the entries behind it.
    for (int32_t i = 0; i < FILTER_TABLE_SIZE; ++i) {
        FilterHeader* h = EnumFilters(i);
        if (!h) continue;
        if (SameFilter(h, probe)) return h;
        std::free(h);
    }
    return nullptr;
}

FilterHeader* GetVelmoraFilterByName(const char* category, const char* name) {
    if (!category || !name) return nullptr;
    FilterHeader probe{};
    probe.kind = FILTER_KIND_BUILTIN;
    // At most the field's size: a text as long as the field stays unterminated and matches nothing.
    std::memcpy(probe.category, category, strnlen(category, sizeof probe.category));
    std::memcpy(probe.name, name, strnlen(name, sizeof probe.name));
    return GetSpecificFilter(&probe);
}

}  // extern "C"
