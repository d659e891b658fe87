// The legalize filters (Simple, Complex and Mark, for NTSC and PAL) and the
// flicker and chroma filters.
#pragma once
#include <atomic>
#include <cstdint>

#include "row_bands.h"
#include "sievelab_internal.h"
#include "wrenmix.h"

// Dialog templates of the legalize filters.
enum : int32_t {
    kMarkNtscDialog = 27509,
    kComplexNtscDialog = 27510,
    kMarkPalDialog = 27514,
    kComplexPalDialog = 27515,
};

int32_t SimpleNtscApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t SimplePalApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int SimpleNtscRegister(FilterHeader* header);
int SimplePalRegister(FilterHeader* header);

KUV* ComplexNtscCreateParams(FilterImage* image, FilterHeader* header);
KUV* ComplexPalCreateParams(FilterImage* image, FilterHeader* header);
int32_t ComplexNtscEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ComplexPalEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ComplexNtscApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ComplexPalApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ComplexNtscPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int32_t ComplexPalPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int ComplexNtscRegister(FilterHeader* header);
int ComplexPalRegister(FilterHeader* header);

// The mark alpha defaults to the opacity of the image given (255 without one).
KUV* MarkNtscCreateParams(FilterImage* image, FilterHeader* header);
KUV* MarkPalCreateParams(FilterImage* image, FilterHeader* header);
int32_t MarkNtscEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t MarkPalEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
// FILTER_DONE | FILTER_NO_OPACITY: the mark's alpha already carries the strength.
int32_t MarkNtscApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t MarkPalApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t MarkNtscPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int32_t MarkPalPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress);
int MarkNtscRegister(FilterHeader* header);
int MarkPalRegister(FilterHeader* header);

int32_t ReduceFlickerApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t RemoveFlickerApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int32_t ChromaAntialiasApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header);
int ReduceFlickerRegister(FilterHeader* header);
int RemoveFlickerRegister(FilterHeader* header);
int ChromaAntialiasRegister(FilterHeader* header);
// The kernels, filled once per process: Remove Flicker's K(d) for d = 0..7 and
// Chroma Antialiasing's weight [|dy|][|dx|] for offsets 0..7.
const double* RemoveFlickerKernel();
const double (*ChromaAntialiasKernel())[8];

// The run record of a preview: the two images and the source's size as the area.
inline FilterImage LegalPreviewRun(WrenImage* target, WrenImage* source) {
    FilterImage run{};
    run.source = source;
    run.target = target;
    run.areaWidth = source ? source->width : 0;
    run.areaHeight = source ? source->height : 0;
    return run;
}

// Rows or columns a thread of the legal and video filters takes at least.
constexpr int32_t kLegalBand = 128;

// Runs `treat` (source pixel -> target pixel) over the two images locked
// together, reporting (1, H + 1) first and then every 64th row count, asking
// to stop after every row. `done` when every row was treated; 0 when stopped
// (the rows done stay written), or when an image is missing or will not lock.
// The rows go in bands over the filter threads (treat must be safe to call from
// several at once); the calling thread's band reports, scaled to the whole
// image, and asks, and a stop ends every band.
template <class Treat>
int32_t TreatLegalRows(FilterImage* image, FilterProgress* progress, int32_t done, Treat&& treat) {
    if (!image || !image->source || !image->target) return 0;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image->target, image->source)) return 0;
    const int32_t W = li.width, H = li.height;
    ReportFilterProgress(1, H + 1, progress);
    std::atomic<bool> stopped{false};
    RunBands(H, kLegalBand, [&](int32_t first, int32_t last, bool onCaller) {
        int32_t shown = 0;
        for (int32_t y = first; y < last && !stopped; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
            const auto* in = reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(y) * li.secondStride);
            for (int32_t x = 0; x < W; ++x) out[x] = treat(in[x]);
            if (!onCaller) continue;
            // One band: the count after row y is y + 2.
            const int32_t count = (int32_t(int64_t(y + 1 - first) * H / (last - first)) + 1) / 64 * 64;
            if (count > shown) ReportFilterProgress(shown = count, H + 1, progress);
            if (!FilterShouldContinue(progress)) stopped = true;
        }
    });
    const int32_t result = stopped ? 0 : done;
    WrenImageUnlock(&li);
    return result;
}
