// The filters with parameters: Pixelize, Sharpen, Emboss and Color Emboss.
#pragma once
#include <cstdint>

#include "sievelab_internal.h"

// Preview functions: from source into target with a parameter object and the
// preview's progress record; result flags (FILTER_DONE when target holds a result).
using FilterPreviewFunc = int32_t (*)(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);

// Fills target with the cell colours of source over the area the two have in
// common, each image addressed with its own row stride. Sizes outside 1..256
// are limited to it. 1 on success, 0 when the images cannot be locked.
int32_t PixelizeCells(WrenImage* target, WrenImage* source, int32_t cellWidth, int32_t cellHeight);
KUV* PixelizeCreateParams(FilterImage* image, FilterHeader* header);
int32_t PixelizeEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t PixelizeApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t PixelizePreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int PixelizeRegister(FilterHeader* header);

// The sharpening kernel of a level, indexed [vertical offset + 1][horizontal offset + 1].
struct SharpenKernel {
    float weight[3][3];
};
SharpenKernel MakeSharpenKernel(double level);
KUV* SharpenCreateParams(FilterImage* image, FilterHeader* header);
int32_t SharpenEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t SharpenApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t SharpenPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int SharpenRegister(FilterHeader* header);

KUV* ColorEmbossCreateParams(FilterImage* image, FilterHeader* header);
KUV* EmbossCreateParams(FilterImage* image, FilterHeader* header);
int32_t ColorEmbossEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t EmbossEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ColorEmbossApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t EmbossApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ColorEmbossPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int32_t EmbossPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int ColorEmbossRegister(FilterHeader* header);
int EmbossRegister(FilterHeader* header);
