// Pixelize: the image as a grid of cells, each filled with the alpha-weighted
// mean colour of its pixels and their mean alpha.
#include <algorithm>

#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "pixel_filters.h"
#include "wrenmix.h"

namespace {

// Cells of at most 256 x 256 keep the 32-bit sums exact (256 * 256 * 255 * 255 < 2^32).
int32_t CellSize(int32_t v) { return std::clamp(v, 1, 256); }

// The stride counts bytes while the result is indexed in pixels, so the offset is added before the
// cast, in pointer width so that large images do not overflow 32 bits.
uint32_t* RowOf(uint8_t* base, int32_t stride, int32_t y) {
    return reinterpret_cast<uint32_t*>(base + ptrdiff_t(y) * stride);
}

}  // namespace

// Cells are laid from the top left, and those at the right and bottom edges are cut to the image:
// width 10 with cells of 4 gives columns 0-3, 4-7 and 8-9.
int32_t PixelizeCells(WrenImage* target, WrenImage* source, int32_t cellWidth, int32_t cellHeight) {
    WrenLockInfo li{};
    if (!target || !source || !WrenImageLock(&li, target, source)) return 0;
    const int32_t W = li.width, H = li.height;
    const int32_t cw = CellSize(cellWidth), chh = CellSize(cellHeight);
    for (int32_t y0 = 0; y0 < H; y0 += chh) {
        const int32_t y1 = std::min(y0 + chh, H);
        for (int32_t x0 = 0; x0 < W; x0 += cw) {
            const int32_t x1 = std::min(x0 + cw, W);
            uint32_t sumB = 0, sumG = 0, sumR = 0, sumA = 0, last = 0;
            for (int32_t x = x0; x < x1; ++x)
                for (int32_t y = y0; y < y1; ++y) {
                    const uint32_t p = RowOf(li.secondBase, li.secondStride, y)[x], a = p >> 24;
                    // Kept before the alpha test, so that a transparent pixel can supply the
                    // colour bytes too.
                    last = p;
                    if (!a) continue;
                    sumB += (p & 255) * a;
                    sumG += ((p >> 8) & 255) * a;
                    sumR += ((p >> 16) & 255) * a;
                    sumA += a;
                }
            // The bottom-right pixel's colour bytes stand when the cell is fully transparent.
            uint32_t c = last & 0x00FFFFFFu;
            // Each colour sum is at most 255 * sumA, so no quotient can spill into the next
            // channel. Blue 200 at alpha 255 beside a transparent pixel gives 51000 / 255 = 200,
            // undimmed by the empty one.
            if (sumA) c = sumB / sumA | (sumG / sumA) << 8 | (sumR / sumA) << 16;
            // The divisor is the area of the cut cell, transparent pixels included: alphas 255 and
            // 0 give 255 / 2 = 127.
            c |= (sumA / uint32_t((x1 - x0) * (y1 - y0))) << 24;
            for (int32_t y = y0; y < y1; ++y) std::fill(RowOf(li.base, li.stride, y) + x0, RowOf(li.base, li.stride, y) + x1, c);
        }
    }
    WrenImageUnlock(&li);
    return 1;
}

// Cells of 1 x 1 leave the image unchanged: the mean of one pixel is that pixel, and a transparent
// one keeps its colour bytes through last.
KUV* PixelizeCreateParams(FilterImage*, FilterHeader*) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("width", 1);
    s.get()->addVar("height", 1);
    return s.detach();
}

int32_t PixelizeEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    if (!image || !params) return 0;
    AddMissingDefaults(params, PixelizeCreateParams, image, nullptr);
    // The context lives in this stack frame, so it is valid only until RunFilterDialog returns.
    PixelizeDialogContext context{image, params, progress, 0};
    return RunFilterDialog(kPixelizeDialog, &context, image->ownerWindow);
}

int32_t PixelizeApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    auto* s = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!s || !image || !image->source || !image->target) return 0;
    AddMissingDefaults(params, PixelizeCreateParams, image, nullptr);
    // Progress goes by stages, not rows: PixelizeCells gets no progress record, so once started it
    // runs to its end.
    ReportFilterProgress(1, 3, progress);
    const int32_t w = s->getVarAsInt("width"), h = s->getVarAsInt("height");
    ReportFilterProgress(2, 3, progress);
    // A failed lock leaves the progress at 2 of 3 and reports no result.
    if (!PixelizeCells(image->target, image->source, w, h)) return 0;
    ReportFilterProgress(3, 3, progress);
    return FILTER_DONE;
}

// The images are not tested here because PixelizeCells refuses null ones itself.
int32_t PixelizePreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    auto* s = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!s) return 0;
    const int32_t w = s->getVarAsInt("width"), h = s->getVarAsInt("height");
    ReportFilterProgress(1, 2, progress);
    if (!PixelizeCells(target, source, w, h)) return 0;
    ReportFilterProgress(2, 2, progress);
    return FILTER_DONE;
}

int PixelizeRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Pixelize", PixelizeCreateParams, PixelizeEditParams, PixelizeApply);
}
