// The Gaussian blur: a separable fourth-order recursive filter, one causal and
// one anticausal pass per direction, colours weighted by alpha throughout.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "blur_filters.h"
#include "corvane.h"
#include "filter_dialog.h"
#include "gaussian_lines.h"
#include "kuv_pointer.h"
#include "row_bands.h"
#include "wrenmix.h"

namespace {

constexpr int32_t kBandItems = 64;  // fewer rows or columns than this are not worth a thread

double Deviation(double sigma) {
    sigma = FiniteOr(sigma, 0);
    if (sigma <= 0) return 0;
    return std::max(sigma, 0.5);
}

constexpr int32_t kRowsAtOnce = 8;     // rows of a band run side by side
constexpr int32_t kStripColumns = 32;  // columns walked down and up together

// The working storage of one band: the causal results of the lines it runs at
// once, in doubles for rows (w x kRowsAtOnce) or floats for a strip (h x
// kStripColumns). One block a band (as many as the filter threads, fewer for
// a small image), taken in turn by the bands.
struct BandStore {
    uint8_t* memory = nullptr;
    size_t each = 0;
    int32_t blocks = 0;
    std::atomic<int32_t> next{0};
    BandStore(int32_t w, int32_t h, int32_t threads) {
        each = std::max(size_t(w) * kRowsAtOnce * 4 * sizeof(double), size_t(h) * kStripColumns * 4 * sizeof(float));
        blocks = std::clamp(std::max(w, h) / kBandItems, 1, std::max(threads, 1));
        memory = static_cast<uint8_t*>(WrenAlloc(each * size_t(blocks)));
    }
    ~BandStore() { WrenFree(memory); }
    void* Take() {
        const int32_t k = next++;
        return k < blocks ? memory + each * size_t(k) : nullptr;
    }
};

// The horizontal pass over rows [first, last), a few rows side by side. The
// question comes before each row; a stop ends the band before that row.
void BlurRows(const GaussianLineKernels& kernels, uint8_t* base, int32_t stride, int32_t w, int32_t first,
              int32_t last, const RecursiveGaussian& gh, bool extend, double* causal,
              const std::function<bool(int32_t)>& stop) {
    for (int32_t r = first; r < last;) {
        int32_t n = 0;
        bool stopped = false;
        while (n < kRowsAtOnce && r + n < last && !(stopped = stop(r + n))) ++n;
        if (n) kernels.rows(BlurLines{base + ptrdiff_t(r) * stride, stride, 4, n, w}, gh, extend, causal);
        if (stopped) return;
        r += n;
    }
}

// The vertical passes down and up the columns [x0, x1) of the h rows, strip
// by strip. The questions of the walk: step(k) for k = 0..2h-1 (down row k,
// then up row 2h-1-k), the strips' walks scaled onto one walk.
struct ColumnWalk {
    int32_t h, strips, strip;
    int32_t lastStep;
    const std::function<bool(int32_t)>* step;
    static bool Check(void* context, int32_t position, bool down) {
        auto* c = static_cast<ColumnWalk*>(context);
        const int32_t k = down ? position : 2 * c->h - 1 - position;
        const int32_t s = int32_t((int64_t(c->strip) * 2 * c->h + k) / c->strips);
        if (s == c->lastStep) return (*c->step)(-1);
        c->lastStep = s;
        return (*c->step)(s);
    }
};

bool BlurColumns(const GaussianLineKernels& kernels, uint8_t* base, int32_t stride, int32_t h, int32_t x0,
                 int32_t x1, const RecursiveGaussian& gv, bool extend, float* causal,
                 const std::function<bool(int32_t)>& step) {
    const int32_t strips = (x1 - x0 + kStripColumns - 1) / kStripColumns;
    ColumnWalk walk{h, strips, 0, -1, &step};
    for (int32_t x = x0; x < x1; x += kStripColumns, ++walk.strip) {
        const int32_t n = std::min(kStripColumns, x1 - x);
        if (!kernels.columns(BlurLines{base + ptrdiff_t(x) * 4, 4, stride, n, h}, gv, extend, causal,
                             ColumnWalk::Check, &walk))
            return false;
    }
    return true;
}

// The blur of the w x h pixels from `base` (rows `stride` bytes apart): the
// rows in bands on the filter threads, then the columns in strips. Progress
// and the stop question come from the calling thread's band.
int32_t BlurArea(uint8_t* base, int32_t stride, int32_t w, int32_t h, double sh, double sv, bool extend,
                 FilterProgress* progress) {
    const RecursiveGaussian gh = RecursiveGaussianCoefficients(sh > 0 ? sh : 1);
    const RecursiveGaussian gv = RecursiveGaussianCoefficients(sv > 0 ? sv : 1);
    const GaussianLineKernels* wide = WideGaussianLines();
    const GaussianLineKernels& kernels = wide ? *wide : kGaussianLinesBaseline;
    const int32_t total = sv > 0 ? 2 * h : h;
    BandStore store(w, h, FilterThreads());
    if (!store.memory) return 0;  // no storage: the image stays as it is
    std::atomic<bool> stopped{false};
    // The calling thread's questions: it asks every fifth item it walks and
    // reports every 50 steps of the run; the other threads only see the stop.
    auto ask = [&](bool onCaller, int32_t done) {
        if (stopped) return true;
        if (onCaller && done % 5 == 0 && !FilterShouldContinue(progress)) stopped = true;
        return bool(stopped);
    };
    // A band's own block, or (more bands than blocks) one of its own.
    auto blockFor = [&](std::vector<uint8_t>& own) {
        void* b = store.Take();
        if (b) return b;
        own.resize(store.each);
        return static_cast<void*>(own.data());
    };
    if (sh > 0)
        RunBands(h, kBandItems, [&](int32_t first, int32_t last, bool onCaller) {
            std::vector<uint8_t> own;
            double* causal = static_cast<double*>(blockFor(own));
            // The caller's band stands for the whole pass: its rows scaled onto the
            // first h steps (one band: row r is step r).
            int32_t shown = -1;
            BlurRows(kernels, base, stride, w, first, last, gh, extend, causal, [&](int32_t r) {
                if (onCaller) {
                    const int32_t step = int32_t(int64_t(r - first) * h / (last - first)) / 50 * 50;
                    if (step != shown) ReportFilterProgress(shown = step, total, progress);
                }
                return ask(onCaller, r - first);
            });
        });
    store.next = 0;
    if (sv > 0 && !stopped)
        RunBands(w, kBandItems, [&](int32_t x0, int32_t x1, bool onCaller) {
            std::vector<uint8_t> own;
            float* causal = static_cast<float*>(blockFor(own));
            // Every strip walks every row: the caller's walk, scaled over its
            // strips, is the run's. Down the columns it speaks only when no row
            // pass came first; -1: a step already asked about.
            BlurColumns(kernels, base, stride, h, x0, x1, gv, extend, causal, [&](int32_t k) {
                if (k < 0 || !onCaller) return bool(stopped);
                if (k < h) {
                    if (sh > 0) return bool(stopped);
                    if (k % 50 == 0) ReportFilterProgress(k, total, progress);
                    return ask(true, k);
                }
                const int32_t r = 2 * h - 1 - k;
                if (r % 50 == 0) ReportFilterProgress(h + h - r, total, progress);
                return ask(true, r);
            });
        });
    return stopped ? -1 : 0;
}

}  // namespace

double FiniteOr(double value, double otherwise) { return std::isfinite(value) ? value : otherwise; }

RecursiveGaussian RecursiveGaussianCoefficients(double sigma) {
    const double pi = 3.14159265358979323846;
    const double k = 1 / (std::sqrt(2 * pi) * sigma);
    const double a0 = 1.6803 * k, a1 = 3.735 * k, c0 = -0.6803 * k, c1 = -0.2598 * k;
    const double b0 = 1.783 / sigma, b1 = 1.723 / sigma, w0 = 0.6318 / sigma, w1 = 1.997 / sigma;
    RecursiveGaussian g{};
    g.n[0] = a0 + c0;
    g.n[1] = std::exp(-b1) * (c1 * std::sin(w1) - (c0 + 2 * a0) * std::cos(w1)) +
             std::exp(-b0) * (a1 * std::sin(w0) - (a0 + 2 * c0) * std::cos(w0));
    g.n[2] = 2 * std::exp(-(b0 + b1)) *
                 ((a0 + c0) * std::cos(w1) * std::cos(w0) - a1 * std::cos(w1) * std::sin(w0) -
                  c1 * std::cos(w0) * std::sin(w1)) +
             c0 * std::exp(-2 * b0) + a0 * std::exp(-2 * b1);
    g.n[3] = std::exp(-(b1 + 2 * b0)) * (c1 * std::sin(w1) - c0 * std::cos(w1)) +
             std::exp(-(b0 + 2 * b1)) * (a1 * std::sin(w0) - a0 * std::cos(w0));
    g.n[4] = 0;
    g.d[0] = 0;
    g.d[1] = -2 * std::exp(-b1) * std::cos(w1) - 2 * std::exp(-b0) * std::cos(w0);
    g.d[2] = 4 * std::cos(w1) * std::cos(w0) * std::exp(-(b0 + b1)) + std::exp(-2 * b1) + std::exp(-2 * b0);
    g.d[3] = -2 * std::cos(w0) * std::exp(-(b0 + 2 * b1)) - 2 * std::cos(w1) * std::exp(-(b1 + 2 * b0));
    g.d[4] = std::exp(-2 * (b0 + b1));
    g.m[0] = 0;
    for (int i = 1; i <= 4; ++i) g.m[i] = g.n[i] - g.d[i] * g.n[0];
    const double s = g.d[1] + g.d[2] + g.d[3] + g.d[4];
    double nSum = 0, mSum = 0;
    for (int i = 0; i <= 4; ++i) {
        nSum += g.n[i];
        mSum += g.m[i];
    }
    for (int i = 0; i <= 4; ++i) {
        g.ec[i] = nSum / (1 + s) * g.d[i];
        g.ea[i] = mSum / (1 + s) * g.d[i];
    }
    return g;
}

extern "C" int32_t BlurLayer(WrenImage* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             double horizontalDeviation, double verticalDeviation, int32_t extendEdges,
                             FilterProgress* progress) {
    const double sh = Deviation(horizontalDeviation), sv = Deviation(verticalDeviation);
    WrenLockInfo li{};
    int32_t result = 0;
    if (image && WrenImageLock(&li, image, nullptr)) {
        // The rectangle, limited to the image, is blurred as if it were the whole image.
        const int32_t l = std::clamp(left, 0, li.width), t = std::clamp(top, 0, li.height);
        const int32_t r = std::clamp(right, 0, li.width), b = std::clamp(bottom, 0, li.height);
        if (l < r && t < b)
            result = GuardFilterCall(0, [&] {
                return BlurArea(li.base + ptrdiff_t(t) * li.stride + ptrdiff_t(l) * 4, li.stride, r - l, b - t, sh,
                                sv, extendEdges != 0, progress);
            });
        WrenImageUnlock(&li);
    }
    if (result == 0) ReportFilterProgress(100, 100, progress);
    return result;
}

namespace {

double DeviationOf(KUV* params) { return dynamic_cast<KUV_Struct*>(params)->getVarAsDouble("gaussian deviation"); }

// Copy, then the whole target blurred with extended edges.
int32_t CopyAndBlur(WrenImage* target, WrenImage* source, double sigma, FilterProgress* progress) {
    WrenLockInfo li{};
    if (!WrenImageLock(&li, target, source)) return 0;
    int32_t r = 0;
    if (WrenImageCopy(target, source))
        r = BlurLayer(target, 0, 0, CorvaneImageWidth(target), CorvaneImageHeight(target), sigma, sigma, 1, progress) == 0
                ? FILTER_DONE
                : 0;
    WrenImageUnlock(&li);
    return r;
}

}  // namespace

KUV* GaussianBlurCreateParams(FilterImage*, FilterHeader*) {
    KUVPointer<KUV_Struct> s(CreateKUVStruct());
    s.get()->addVar("gaussian deviation", 1.0);
    return s.detach();
}

int32_t GaussianBlurEditParams(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader* header) {
    return EditWithFilterDialog(kGaussianBlurDialog, GaussianBlurCreateParams, image, params, progress, header);
}

int32_t GaussianBlurApply(FilterImage* image, KUV* params, FilterProgress* progress, FilterHeader*) {
    if (!params || !dynamic_cast<KUV_Struct*>(params) || !image || !image->source || !image->target) return 0;
    AddMissingDefaults(params, GaussianBlurCreateParams, image, nullptr);
    return CopyAndBlur(image->target, image->source, DeviationOf(params), progress);
}

int32_t GaussianBlurPreview(WrenImage* target, WrenImage* source, KUV* params, FilterProgress* progress) {
    if (!params || !dynamic_cast<KUV_Struct*>(params) || !target || !source) return 0;
    return CopyAndBlur(target, source, DeviationOf(params), progress);
}

int GaussianBlurRegister(FilterHeader* header) {
    return FillBuiltinHeader(header, "Distortion", "Gaussian Blur", GaussianBlurCreateParams, GaussianBlurEditParams,
                             GaussianBlurApply);
}
