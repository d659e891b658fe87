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
#include "kuv_pointer.h"
#include "row_bands.h"
#include "wrenmix.h"

namespace {

constexpr int32_t kBandItems = 64;  // fewer rows or columns than this are not worth a thread

// Nearest integer, ties to even, limited to 0..255.
inline uint8_t R(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// A result pixel from the sums of colour x alpha and of alpha: alpha rounded;
// colours the sums over the alpha sum itself, so faint pixels keep their
// colour; at alpha 0 the pixel's colour bytes stay.
inline uint32_t Output(uint32_t old, double b, double g, double r, double alpha) {
    const uint8_t a = R(alpha);
    if (!a) return old & 0x00FFFFFFu;
    const double inv = 1 / alpha;
    return uint32_t(R(b * inv)) | uint32_t(R(g * inv)) << 8 | uint32_t(R(r * inv)) << 16 | uint32_t(a) << 24;
}

// Blue, green, red, alpha: colours as colour x alpha, then alpha.
struct Entry {
    double c[4];
};
inline Entry Products(uint32_t p) {
    const double a = double(p >> 24);
    return {{double(p & 255) * a, double((p >> 8) & 255) * a, double((p >> 16) & 255) * a, a}};
}

// One step of the recurrence: out = sum in_i w_i - sum prev_i d_i (i = 1..4
// for prev); inputs outside the row or image are zero entries.
inline Entry Recur(const double* w, const double* d, const Entry& i0, const Entry& i1, const Entry& i2,
                   const Entry& i3, const Entry& i4, const Entry& p1, const Entry& p2, const Entry& p3,
                   const Entry& p4) {
    Entry out;
    for (int k = 0; k < 4; ++k)
        out.c[k] = w[0] * i0.c[k] + w[1] * i1.c[k] + w[2] * i2.c[k] + w[3] * i3.c[k] + w[4] * i4.c[k] -
                   d[1] * p1.c[k] - d[2] * p2.c[k] - d[3] * p3.c[k] - d[4] * p4.c[k];
    return out;
}

// The edge term edge x (w_i - e_i) for i from `from` to 4, then the rule that
// an alpha of 0 or less zeroes the colours.
inline void Finish(Entry& out, const double* w, const double* e, const Entry* edge, int from) {
    if (edge)
        for (int i = from; i <= 4; ++i)
            for (int k = 0; k < 4; ++k) out.c[k] += edge->c[k] * (w[i] - e[i]);
    if (out.c[3] <= 0) out.c[0] = out.c[1] = out.c[2] = 0;
}

uint32_t* RowOf(uint8_t* base, int32_t stride, int32_t y) {
    return reinterpret_cast<uint32_t*>(base + ptrdiff_t(y) * stride);
}

double Deviation(double sigma) {
    sigma = FiniteOr(sigma, 0);
    if (sigma <= 0) return 0;
    return std::max(sigma, 0.5);
}

// The horizontal pass over rows [first, last).
void BlurRows(uint8_t* base, int32_t stride, int32_t w, int32_t first, int32_t last, const RecursiveGaussian& gh,
              bool extend, const std::function<bool(int32_t)>& stop) {
    std::vector<Entry> in(size_t(w) + 8), causal(size_t(w) + 8), anti(size_t(w) + 8);
    const Entry zero{};
    for (int32_t r = first; r < last; ++r) {
        if (stop(r)) return;
        uint32_t* row = RowOf(base, stride, r);
        // Padded row: four zero entries on each side.
        for (int32_t x = 0; x < w; ++x) in[size_t(x) + 4] = Products(row[x]);
        std::fill(in.begin(), in.begin() + 4, zero);
        std::fill(in.end() - 4, in.end(), zero);
        std::fill(causal.begin(), causal.begin() + 4, zero);
        std::fill(anti.end() - 4, anti.end(), zero);
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(x) + 4;
            Entry e = Recur(gh.n, gh.d, in[i], in[i - 1], in[i - 2], in[i - 3], zero, causal[i - 1], causal[i - 2],
                            causal[i - 3], causal[i - 4]);
            Finish(e, gh.n, gh.ec, extend && x < 4 ? &in[4] : nullptr, x + 1);
            causal[i] = e;
        }
        for (int32_t x = w - 1; x >= 0; --x) {
            const size_t i = size_t(x) + 4;
            const int32_t fromLast = w - 1 - x;
            Entry e = Recur(gh.m, gh.d, zero, in[i + 1], in[i + 2], in[i + 3], in[i + 4], anti[i + 1], anti[i + 2],
                            anti[i + 3], anti[i + 4]);
            Finish(e, gh.m, gh.ea, extend && fromLast < 4 ? &in[size_t(w) + 3] : nullptr, fromLast + 1);
            anti[i] = e;
        }
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(x) + 4;
            row[x] = Output(row[x], causal[i].c[0] + anti[i].c[0], causal[i].c[1] + anti[i].c[1],
                            causal[i].c[2] + anti[i].c[2], causal[i].c[3] + anti[i].c[3]);
        }
    }
}

// The vertical passes down and up the columns [x0, x1) of the h rows; temp
// holds the causal result of every pixel (w floats x 4 a row).
void BlurColumns(uint8_t* base, int32_t stride, int32_t w, int32_t h, int32_t x0, int32_t x1, float* temp,
                 const RecursiveGaussian& gv, bool extend, const std::function<bool(int32_t)>& stopDown,
                 const std::function<bool(int32_t)>& stopUp) {
    const int32_t n = x1 - x0;
    std::vector<Entry> accRing(size_t(n) * 4), rowRing(size_t(n) * 4), edgeRow(static_cast<size_t>(n));
    const std::vector<Entry> zeros(static_cast<size_t>(n));
    const Entry zero{};
    for (int32_t r = 0; r < h; ++r) {
        if (stopDown(r)) return;
        const uint32_t* row = RowOf(base, stride, r) + x0;
        // Down the columns over this row and the three before it (in the
        // ring), with the accumulators of the four rows before.
        Entry* ringRow = &rowRing[size_t(r & 3) * n];
        for (int32_t x = 0; x < n; ++x) ringRow[x] = Products(row[x]);
        float* out = temp + (size_t(r) * w + size_t(x0)) * 4;
        Entry* acc = &accRing[size_t(r & 3) * n];
        // Rows above the area count as zero.
        auto inRow = [&](int k) { return r - k >= 0 ? &rowRing[size_t((r - k) & 3) * n] : zeros.data(); };
        auto accRow = [&](int k) { return r - k >= 0 ? &accRing[size_t((r - k) & 3) * n] : zeros.data(); };
        const Entry *i1 = inRow(1), *i2 = inRow(2), *i3 = inRow(3);
        const Entry *a1 = accRow(1), *a2 = accRow(2), *a3 = accRow(3), *a4 = accRow(4);
        // Row 0 of the ring is overwritten after four rows: its edge copy is kept.
        if (r == 0) std::copy(ringRow, ringRow + n, edgeRow.begin());
        for (int32_t x = 0; x < n; ++x) {
            Entry e = Recur(gv.n, gv.d, ringRow[x], i1[x], i2[x], i3[x], zero, a1[x], a2[x], a3[x], a4[x]);
            Finish(e, gv.n, gv.ec, extend && r < 4 ? &edgeRow[size_t(x)] : nullptr, r + 1);
            // The accumulator of row r - 4 is read above before this slot is reused.
            acc[x] = e;
            for (int k = 0; k < 4; ++k) out[size_t(x) * 4 + k] = float(e.c[k]);
        }
    }
    std::fill(accRing.begin(), accRing.end(), zero);
    std::fill(rowRing.begin(), rowRing.end(), zero);
    const uint32_t* last = RowOf(base, stride, h - 1) + x0;
    for (int32_t x = 0; x < n; ++x) edgeRow[size_t(x)] = Products(last[x]);
    for (int32_t r = h - 1; r >= 0; --r) {
        if (stopUp(r)) return;
        uint32_t* row = RowOf(base, stride, r) + x0;
        const float* causalRow = temp + (size_t(r) * w + size_t(x0)) * 4;
        const int32_t fromLast = h - 1 - r;
        Entry* acc = &accRing[size_t(r & 3) * n];
        Entry* ringRow = &rowRing[size_t(r & 3) * n];
        // Rows below the area count as zero.
        auto inRow = [&](int k) { return r + k < h ? &rowRing[size_t((r + k) & 3) * n] : zeros.data(); };
        auto accRow = [&](int k) { return r + k < h ? &accRing[size_t((r + k) & 3) * n] : zeros.data(); };
        const Entry *i1 = inRow(1), *i2 = inRow(2), *i3 = inRow(3), *i4 = inRow(4);
        const Entry *a1 = accRow(1), *a2 = accRow(2), *a3 = accRow(3), *a4 = accRow(4);
        for (int32_t x = 0; x < n; ++x) {
            Entry e = Recur(gv.m, gv.d, zero, i1[x], i2[x], i3[x], i4[x], a1[x], a2[x], a3[x], a4[x]);
            Finish(e, gv.m, gv.ea, extend && fromLast < 4 ? &edgeRow[size_t(x)] : nullptr, fromLast + 1);
            // Row r + 4's slot: read above, now row r's.
            acc[x] = e;
            ringRow[x] = Products(row[x]);
            const float* t = causalRow + size_t(x) * 4;
            row[x] = Output(row[x], t[0] + e.c[0], t[1] + e.c[1], t[2] + e.c[2], t[3] + e.c[3]);
        }
    }
}

// The blur of the w x h pixels from `base` (rows `stride` bytes apart): the
// rows in bands on the filter threads, then the columns in strips. Progress
// and the stop question come from the calling thread's band.
int32_t BlurArea(uint8_t* base, int32_t stride, int32_t w, int32_t h, double sh, double sv, bool extend,
                 FilterProgress* progress) {
    const RecursiveGaussian gh = RecursiveGaussianCoefficients(sh > 0 ? sh : 1);
    const RecursiveGaussian gv = RecursiveGaussianCoefficients(sv > 0 ? sv : 1);
    const int32_t total = sv > 0 ? 2 * h : h;
    // The vertical causal result of every pixel, kept at full precision until
    // the anticausal pass adds its half (bytes would lose faint pixels' colours).
    float* temp = nullptr;
    if (sv > 0) {
        temp = static_cast<float*>(WrenAlloc(size_t(w) * size_t(h) * 4 * sizeof(float)));
        if (!temp) return 0;  // no storage: the image stays as it is
    }
    std::atomic<bool> stopped{false};
    // The calling thread's questions: it asks every fifth item it walks and
    // reports every 50 steps of the run; the other threads only see the stop.
    auto ask = [&](bool onCaller, int32_t done) {
        if (stopped) return true;
        if (onCaller && done % 5 == 0 && !FilterShouldContinue(progress)) stopped = true;
        return bool(stopped);
    };
    const auto never = [](int32_t) { return false; };
    if (sh > 0)
        RunBands(h, kBandItems, [&](int32_t first, int32_t last, bool onCaller) {
            // The caller's band stands for the whole pass: its rows scaled onto the
            // first h steps (one band: row r is step r).
            int32_t shown = -1;
            BlurRows(base, stride, w, first, last, gh, extend, [&](int32_t r) {
                if (onCaller) {
                    const int32_t step = int32_t(int64_t(r - first) * h / (last - first)) / 50 * 50;
                    if (step != shown) ReportFilterProgress(shown = step, total, progress);
                }
                return ask(onCaller, r - first);
            });
        });
    if (sv > 0 && !stopped)
        RunBands(w, kBandItems, [&](int32_t x0, int32_t x1, bool onCaller) {
            // Every strip walks every row: the caller's walk is the run's. Down the
            // columns it speaks only when no row pass came first.
            auto down = [&](int32_t r) {
                if (onCaller && r % 50 == 0) ReportFilterProgress(r, total, progress);
                return ask(onCaller, r);
            };
            auto up = [&](int32_t r) {
                if (onCaller && r % 50 == 0) ReportFilterProgress(h + h - r, total, progress);
                return ask(onCaller, r);
            };
            if (sh > 0) BlurColumns(base, stride, w, h, x0, x1, temp, gv, extend, never, up);
            else BlurColumns(base, stride, w, h, x0, x1, temp, gv, extend, down, up);
        });
    WrenFree(temp);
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
