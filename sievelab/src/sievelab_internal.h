// What the parts of the filter library share.
#pragma once
#include <cstdint>

#include "KUV.h"
#include "sievelab.h"

// A registration function fills a header and answers 1, or 0 when given NULL.
using FilterRegisterFunc = int (*)(FilterHeader* header);

// The built-in registration table, indexed by a filter's identity; NULL entries yield no filter.
extern const FilterRegisterFunc kFilterTable[FILTER_TABLE_SIZE];

// The header, or NULL when it is NULL or of kind 0.
FilterHeader* IsValidFilterHeader(FilterHeader* header);
const FilterHeader* IsValidFilterHeader(const FilterHeader* header);
// A zeroed header of kind 1 from calloc, or NULL.
FilterHeader* AllocFilterHeader();
bool SameFilter(const FilterHeader* a, const FilterHeader* b);
// Fills a built-in filter's header (kind 1, no plug-in data); 0 for NULL.
int FillBuiltinHeader(FilterHeader* header, const char* category, const char* name, FilterCreateParamsFunc create,
                      FilterEditParamsFunc edit, FilterApplyFunc apply);

// Adds to params what defaults have and params lack (arrays by index, then
// clones of the defaults' longer tail; structs by the defaults' keys); never
// overwrites a value. NULL arguments do nothing.
void MergeParamDefaults(KUV* params, KUV* defaults);
// Opacity, then mask, then the protected channels, unless flags skip them.
void FinishFilterResult(FilterImage* image, int32_t flags);
// Per pixel of the common area of the images and the mask: target = source + (target - source) * mask / 255.
void BlendByMask(WrenImage* target, WrenImage* source, const CorvanePlane* mask);
void ReportFilterProgress(int32_t step, int32_t total, FilterProgress* progress);
// 1 while the run may go on: no record, no shouldStop, or shouldStop answering 0.
int FilterShouldContinue(FilterProgress* progress);

// Registration functions of the filters without parameters (table indices 1-12).
int RegisterHorizontalRisetime(FilterHeader* header);
int RegisterRepeatField1(FilterHeader* header);
int RegisterRepeatField2(FilterHeader* header);
int RegisterInterpolateField1(FilterHeader* header);
int RegisterInterpolateField2(FilterHeader* header);
int RegisterAdaptiveField1(FilterHeader* header);
int RegisterAdaptiveField2(FilterHeader* header);
int RegisterAverageField1(FilterHeader* header);
int RegisterAverageField2(FilterHeader* header);
int RegisterMonochrome(FilterHeader* header);
int RegisterInvertColor(FilterHeader* header);
int RegisterInvertKey(FilterHeader* header);

// Runs `work` and gives `failure` instead of any exception, so that none leaves
// an export or a filter slot (the property-value library throws by pointer).
template <class R, class Work>
R GuardFilterCall(R failure, Work&& work) noexcept {
    try {
        return work();
    } catch (KUVException* e) {
        DeleteKUVException(e);
    } catch (...) {
    }
    return failure;
}
