// Motion blur: every pixel the alpha-weighted mean of the source pixels that a
// segment centred on it passes through, samples in one pixel merged into one tap.
#include <algorithm>
#include <cmath>
#include <vector>

#include "blur_filters.h"
#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "wrenmix.h"

namespace {

// The dialog's range; beyond it the chain and its sums would be unbounded.
constexpr double kMaxDistance = 128;

// One link of the path that MotionBlurImage builds once and then walks for each output pixel. The
// weights of all links add up to N, and the last link's step stays zero.
struct Tap {
    int8_t dx, dy;      // step to the next path pixel
    int32_t offset;     // the same step in source bytes
    int32_t weight;     // samples that fell into this path pixel
};

}  // namespace

int32_t MotionBlurImage(double angle, double distance, int32_t w, int32_t h, const uint8_t* src, int32_t srcStride,
                        uint8_t* dst, int32_t dstStride, FilterProgress* progress) {
    angle = FiniteOr(angle, 0);
    const double L = std::clamp(FiniteOr(distance, 0), 0.0, kMaxDistance);
    // About 256 samples per pixel of length: distance 4 gives N = 1024, the limit of 128 gives
    // 32768. Distance 0 still gets one sample, so the path is then the pixel itself.
    const int32_t N = std::max(int32_t(256 * L), 1);
    const double half = L * 0.5;
    // Positions are relative to the pixel's corner, so 0.5 is its centre; the path runs from half
    // the length on one side to half the length on the other.
    const double sx = std::cos(angle) * half + 0.5, sy = std::sin(angle) * half + 0.5;
    const double pi = 3.14159265358979323846;
    const double ex = std::cos(angle + pi) * half + 0.5, ey = std::sin(angle + pi) * half + 0.5;
    // The cast cuts toward zero while the loop below takes the floor. With angle pi and distance
    // 10, sx is -4.5 and x0 is -4, but the first sample lies in pixel -5; the first link then has
    // weight 0 and only steps on to the true start.
    const int32_t x0 = int32_t(sx), y0 = int32_t(sy);
    // The tap chain.
    std::vector<Tap> chain(static_cast<size_t>(N));
    {
        const double stepX = (ex - sx) / N, stepY = (ey - sy) / N;
        double px = sx, py = sy;
        int32_t cx = x0, cy = y0;
        size_t j = 0;
        for (int32_t i = 0; i < N; ++i, px += stepX, py += stepY) {
            const int32_t fx = int32_t(std::floor(px)), fy = int32_t(std::floor(py));
            // Samples lie far less than a pixel apart, so dx and dy stay within -1..1 and fit
            // int8_t. The step is stored in the link being left, then j moves on.
            if (fx != cx || fy != cy) {
                chain[j].dx = int8_t(fx - cx);
                chain[j].dy = int8_t(fy - cy);
                chain[j].offset = (fy - cy) * srcStride + (fx - cx) * 4;
                ++j;
                cx = fx;
                cy = fy;
            }
            // At angle 0 and distance 4 the samples run from 2.5 down to just above -1.5 and give
            // pixels 2 to -2 the weights 129, 256, 256, 256 and 127, together 1024.
            ++chain[j].weight;
        }
        chain.resize(j + 1);
    }
    for (int32_t y = 0; y < h; ++y) {
        if (y % 64 == 0) ReportFilterProgress(y, h, progress);
        // Asked once per row. After a stop the rows above keep their new pixels, and MotionRun
        // turns the -1 into 0.
        if (!FilterShouldContinue(progress)) return -1;
        // The path reaches at most half + 0.5 pixels away; the wider margin keeps the untested
        // walk further down inside the image.
        const bool bandY = y <= half + 1.0 || y >= h - half - 1.0;
        auto* out = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * dstStride);
        for (int32_t x = 0; x < w; ++x) {
            uint64_t sb = 0, sg = 0, sr = 0, sa = 0;
            int64_t total = N;
            // Colour is weighted by alpha as well as by sample count, so transparent pixels lend
            // no colour but still lower the mean alpha through total.
            auto add = [&](uint32_t p, int32_t k) {
                const uint64_t t = uint64_t(p >> 24) * uint32_t(k);
                sb += (p & 255) * t;
                sg += ((p >> 8) & 255) * t;
                sr += ((p >> 16) & 255) * t;
                sa += t;
            };
            if (bandY || x <= half + 1.0 || x >= w - half - 1.0) {
                // Near the border every path pixel is tested; those outside do not count.
                int32_t px = x + x0, py = y + y0;
                for (const Tap& t : chain) {
                    if (px >= 0 && px < w && py >= 0 && py < h)
                        add(reinterpret_cast<const uint32_t*>(src + ptrdiff_t(py) * srcStride)[px], t.weight);
                    else
                        total -= t.weight;
                    px += t.dx;
                    py += t.dy;
                }
            } else {
                const uint8_t* p = src + ptrdiff_t(y + y0) * srcStride + ptrdiff_t(x + x0) * 4;
                for (const Tap& t : chain) {
                    add(*reinterpret_cast<const uint32_t*>(p), t.weight);
                    p += t.offset;
                }
            }
            const uint64_t a = total > 0 ? std::min<uint64_t>(sa / uint64_t(total), 255) : 0;
            if (!a) {
                // Only alpha is cleared; the colour bytes already in dst stay.
                out[x] &= 0x00FFFFFFu;
                continue;
            }
            // a was rounded down, so d can be smaller than sa and a quotient can pass 255. With
            // total 1024, sa 1935 and blue 200, a is 1, d is 1024 and sb / d is 377; the limit
            // keeps it out of the next channel.
            const uint64_t d = uint64_t(total) * a;
            out[x] = uint32_t(std::min<uint64_t>(sb / d, 255)) | uint32_t(std::min<uint64_t>(sg / d, 255)) << 8 |
                     uint32_t(std::min<uint64_t>(sr / d, 255)) << 16 | uint32_t(a) << 24;
        }
    }
    return 0;
}

namespace {

// Callers must have checked that params is a KUV_Struct, since the result of the cast is used
// untested. The target is locked as the first image, so li.base is written and li.secondBase is
// read.
int32_t MotionRun(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    auto* s = dynamic_cast<KUV_Struct*>(params);
    const double distance = s->getVarAsDouble("motion distance");
    const double angle = s->getVarAsDouble("motion angle") * kRadiansPerDegree;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, target, source)) return 0;  // nothing written is no result
    const int32_t r = MotionBlurImage(angle, distance, li.width, li.height, li.secondBase, li.secondStride, li.base,
                                      li.stride, progress);
    // Reached after a stopped run too, so the lock is released before the result is judged.
    WrenImageUnlock(&li);
    return r == 0 ? FILTER_DONE : 0;
}

}  // namespace

// The distance is in pixels and the angle in degrees, which MotionRun turns into radians.
KUV* MotionBlurCreateParams(FilterImage*, FilterHeader*) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("motion distance", 4.0);
    s.get()->addVar("motion angle", 0.0);
    return s.detach();
}

int32_t MotionBlurEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kMotionBlurDialog, MotionBlurCreateParams, image, params, progress, header);
}

int32_t MotionBlurApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    if (!params || !dynamic_cast<KUV_Struct*>(params) || !image || !image->source || !image->target) return 0;
    AddMissingDefaults(params, MotionBlurCreateParams, image, nullptr);
    return MotionRun(image->target, image->source, params, progress);
}

// Works on params as given: unlike MotionBlurApply it does not call AddMissingDefaults.
int32_t MotionBlurPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    if (!params || !dynamic_cast<KUV_Struct*>(params) || !target || !source) return 0;
    return MotionRun(target, source, params, progress);
}

int MotionBlurRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Motion Blur", MotionBlurCreateParams, MotionBlurEditParams,
                             MotionBlurApply);
}
