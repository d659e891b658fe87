// Sharpen: a 3 x 3 sharpening kernel over all four bytes of every pixel.
#include <algorithm>

#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "pixel_filters.h"
#include "wrenmix.h"

namespace {
// The single-precision sums miss whole results by up to a few thousandths
// (the weights of most levels are not exact in binary); this allowance before
// the cut keeps them whole, so a uniform area stays as it is.
constexpr float kRoundingAllowance = 1.0f / 256;
}  // namespace

SharpenKernel MakeSharpenKernel(double level) {
    const float f = float(2 * level);
    SharpenKernel k{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) k.weight[j][i] = (i == 1 || j == 1) ? -f : -0.5f * f;
    // One minus the eight neighbours: the kernel sums to 1, so a uniform area
    // stays as it is.
    k.weight[1][1] = 1 + 6 * f;
    return k;
}

int32_t SharpenApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    auto* s = params ? dynamic_cast<KUV_Struct*>(params) : nullptr;
    if (!s || !image || !image->source || !image->target) return 0;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image->target, image->source)) return 0;
    const int32_t W = li.width, H = li.height;
    int32_t counter = 1;
    ReportFilterProgress(1, H + 1, progress);
    int32_t result = FILTER_DONE;
    try {
        AddMissingDefaults(params, SharpenCreateParams, image, nullptr);
        const SharpenKernel k = MakeSharpenKernel(s->getVarAsDouble("a double"));
        auto src = [&](int32_t x, int32_t y) {
            x = std::clamp(x, 0, W - 1);
            y = std::clamp(y, 0, H - 1);
            return reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(y) * li.secondStride)[x];
        };
        for (int32_t y = 0; y < H && result; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
            for (int32_t x = 0; x < W; ++x) {
                // Sums in single precision, rounded after every addition.
                float sum[4] = {0, 0, 0, 0};
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        const uint32_t p = src(x + i, y + j);
                        const float wgt = k.weight[j + 1][i + 1];
                        for (int c = 0; c < 4; ++c) sum[c] = sum[c] + float((p >> (8 * c)) & 255) * wgt;
                    }
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c)
                    v |= uint32_t(std::clamp(sum[c] + kRoundingAllowance, 0.0f, 255.0f)) << (8 * c);
                out[x] = v;
            }
            ++counter;
            if (counter % 64 == 0) ReportFilterProgress(counter, H + 1, progress);
            if (!FilterShouldContinue(progress)) result = 0;  // the rows done so far stay written
        }
    } catch (...) {
        WrenImageUnlock(&li);
        throw;
    }
    WrenImageUnlock(&li);
    return result;
}

KUV* SharpenCreateParams(FilterImage*, FilterHeader*) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("a double", 0.9);
    return s.detach();
}

int32_t SharpenEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kSharpenDialog, SharpenCreateParams, image, params, progress, header);
}

int32_t SharpenPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    FilterImage run{};
    run.source = source;
    run.target = target;
    run.areaWidth = source ? source->width : 0;
    run.areaHeight = source ? source->height : 0;
    return SharpenApply(&run, params, progress, nullptr);
}

int SharpenRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Sharpen", SharpenCreateParams, SharpenEditParams, SharpenApply);
}
