// Radial blur: every pixel the alpha-weighted mean of samples on the circle
// through it around a centre, one pixel of arc apart, over a chosen total arc.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "blur_filters.h"
#include "corvane.h"
#include "filter_dialog.h"
#include "kuv_pointer.h"
#include "row_bands.h"
#include "wrenmix.h"

namespace {

constexpr double kJitter[4] = {-0.1, 0.3, 0.1, -0.3};

// Nearest integer, ties to even, for the magnitudes met here (far below 2^51):
// adding and taking away 1.5 x 2^52 leaves the value rounded in the default mode.
inline double RoundEven(double v) {
    const double t = v + 6755399441055744.0;
    return t - 6755399441055744.0;
}
inline uint8_t R(double v) { return uint8_t(std::clamp(RoundEven(v), 0.0, 255.0)); }
inline int32_t Index(double v, int32_t n) { return std::clamp(int32_t(RoundEven(v)), 0, n - 1); }

struct Premultiplied {
    uint16_t b, g, r, a;
};

// The number of samples to each side at one pixel: every k >= 1 with k x step
// below the half arc.
uint32_t Samples(double step, double halfArc) {
    if (!(step < halfArc)) return 0;
    double k = std::floor(halfArc / step);
    while (k >= 1 && !(k * step < halfArc)) k -= 1;
    while ((k + 1) * step < halfArc) k += 1;
    return uint32_t(k);
}

// Row y of the blur; counter is the jitter's step, carried on.
void BlurRow(const Premultiplied* pm, int32_t w, int32_t h, int32_t y, double cx, double cy, double halfArc,
             const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, uint32_t& counter) {
    const double dy = (y + 0.5) - cy;
    double dx = 0.5 - cx, dx2 = dx * dx;
    const auto* srow = reinterpret_cast<const uint32_t*>(src + ptrdiff_t(y) * srcStride);
    auto* out = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * dstStride);
    for (int32_t x = 0; x < w; ++x, dx2 += 1 + 2 * dx, dx += 1) {
        const double r = std::sqrt(dx2 + dy * dy);
        if (r < 0.1) {
            out[x] = srow[x];
            continue;
        }
        const double step = 1.0 / r, T = std::atan2(dy, dx);
        const double cosT = std::cos(T), sinT = std::sin(T), cosS = std::cos(step), sinS = std::sin(step);
        const Premultiplied& own = pm[size_t(y) * w + x];
        uint64_t sb = own.b, sg = own.g, sr = own.r, sa = own.a, count = 1;
        double c = 1, s = 0;
        for (int k = 1; k * step < halfArc; ++k) {
            const double c1 = c * cosS - s * sinS;
            s = c * sinS + s * cosS;
            c = c1;
            const double rho = r + kJitter[counter & 3];
            ++counter;
            const double u = rho * c, v = rho * s;
            const Premultiplied& p1 =
                pm[size_t(Index(cy + u * sinT + v * cosT, h)) * w + size_t(Index(cx + u * cosT - v * sinT, w))];
            const Premultiplied& p2 =
                pm[size_t(Index(cy + u * sinT - v * cosT, h)) * w + size_t(Index(cx + u * cosT + v * sinT, w))];
            sb += p1.b + p2.b;
            sg += p1.g + p2.g;
            sr += p1.r + p2.r;
            sa += p1.a + p2.a;
            count += 2;
        }
        const uint64_t a = std::min<uint64_t>(sa / count, 255);
        if (!a) {
            out[x] &= 0x00FFFFFFu;
            continue;
        }
        const double f = 1.0 / double(count * a);
        out[x] = uint32_t(R(double(sb) * f)) | uint32_t(R(double(sg) * f)) << 8 | uint32_t(R(double(sr) * f)) << 16 |
                 uint32_t(a) << 24;
    }
}

}  // namespace

int32_t RadialBlurImage(double angle, double cx, double cy, int32_t w, int32_t h, const uint8_t* src,
                        int32_t srcStride, uint8_t* dst, int32_t dstStride, FilterProgress* progress) {
    angle = FiniteOr(angle, 0);
    // Within the dialog's range: far centres would take millions of samples per pixel.
    cx = std::clamp(FiniteOr(cx, w * 0.5), -double(w), 2.0 * w);
    cy = std::clamp(FiniteOr(cy, h * 0.5), -double(h), 2.0 * h);
    ReportFilterProgress(1, h + 1, progress);
    if (w <= 0 || h <= 0) return 0;
    std::vector<Premultiplied> pm(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(src + ptrdiff_t(y) * srcStride);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = row[x], a = p >> 24;
            pm[size_t(y) * w + x] = {uint16_t((p & 255) * a), uint16_t(((p >> 8) & 255) * a),
                                     uint16_t(((p >> 16) & 255) * a), uint16_t(a)};
        }
    }
    const double halfArc = 0.5 * angle;
    // The jitter runs on over the whole image: each row's bands start from the
    // samples of the rows before it, counted first (row by row, as the blur
    // walks them, so each radius is the one the blur takes).
    std::vector<uint64_t> rowStart(size_t(h) + 1, 0);
    RunBands(h, 32, [&](int32_t first, int32_t last, bool) {
        for (int32_t y = first; y < last; ++y) {
            const double dy = (y + 0.5) - cy;
            double dx = 0.5 - cx, dx2 = dx * dx;
            uint64_t n = 0;
            for (int32_t x = 0; x < w; ++x, dx2 += 1 + 2 * dx, dx += 1) {
                const double r = std::sqrt(dx2 + dy * dy);
                if (r >= 0.1) n += Samples(1.0 / r, halfArc);
            }
            rowStart[size_t(y) + 1] = n;
        }
    });
    for (int32_t y = 0; y < h; ++y) rowStart[size_t(y) + 1] += rowStart[size_t(y)];
    std::atomic<bool> stopped{false};
    RunBands(h, 32, [&](int32_t first, int32_t last, bool onCaller) {
        uint32_t counter = uint32_t(rowStart[size_t(first)]);
        // The caller's band stands for the whole image: its rows scaled onto the
        // h + 1 steps, every 16th reported (one band: row y is step y + 2).
        int32_t shown = 0;
        for (int32_t y = first; y < last && !stopped; ++y) {
            BlurRow(pm.data(), w, h, y, cx, cy, halfArc, src, srcStride, dst, dstStride, counter);
            if (!onCaller) continue;
            const int32_t step = (int32_t(int64_t(y + 1 - first) * h / (last - first)) + 1) / 16 * 16;
            if (step > shown) ReportFilterProgress(shown = step, h + 1, progress);
            if (!FilterShouldContinue(progress)) stopped = true;
        }
    });
    if (stopped) return -1;
    return 0;
}

namespace {

int32_t RadialRun(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    auto* s = dynamic_cast<KUV_Struct*>(params);
    const double angle = s->getVarAsDouble("radial blur angle") * kRadiansPerDegree;
    const double cx = s->getVarAsDouble("radial x position"), cy = s->getVarAsDouble("radial y position");
    WrenLockInfo li{};
    if (!WrenImageLock(&li, target, source)) return 0;  // nothing written is no result
    const int32_t r = RadialBlurImage(angle, cx, cy, li.width, li.height, li.secondBase, li.secondStride, li.base,
                                      li.stride, progress);
    WrenImageUnlock(&li);
    return r == 0 ? FILTER_DONE : 0;
}

}  // namespace

KUV* RadialBlurCreateParams(FilterImage* image, FilterHeader*) {
    const WrenImage* source = image ? image->source : nullptr;
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("radial blur angle", 4.0);
    s.get()->addVar("radial x position", source ? CorvaneImageWidth(source) / 2.0 : 0.0);
    s.get()->addVar("radial y position", source ? CorvaneImageHeight(source) / 2.0 : 0.0);
    return s.detach();
}

int32_t RadialBlurEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kRadialBlurDialog, RadialBlurCreateParams, image, params, progress, header);
}

int32_t RadialBlurApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    // The exports have merged the defaults already.
    if (!params || !dynamic_cast<KUV_Struct*>(params) || !image || !image->source || !image->target) return 0;
    return RadialRun(image->target, image->source, params, progress);
}

int32_t RadialBlurPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    if (!params || !dynamic_cast<KUV_Struct*>(params) || !target || !source) return 0;
    WrenImageCopy(target, source);
    return RadialRun(target, source, params, progress);
}

int RadialBlurRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Radial Blur", RadialBlurCreateParams, RadialBlurEditParams,
                             RadialBlurApply);
}
