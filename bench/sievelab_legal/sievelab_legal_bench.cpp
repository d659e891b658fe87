// The legalize and mark filters and the flicker and chroma filters on one
// 1920 x 1080 straight-alpha image (saturated noise, so that most pixels need
// treatment), each with its default parameters: the best of five runs in
// milliseconds and megapixels per second, beside a plain loop over the pixels
// doing the same arithmetic (the per-pixel signal functions the filters call;
// for the chroma and vertical filters the same alpha-weighted kernel sums, row
// by row) and beside the 40 ms of a 25 Hz frame. At one thread, then at all the
// cores this process may use (ours set explicitly; the plain loops stay on one).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "kuv_pointer.h"
#include "legal_filters.h"
#include "sievelab.h"
#include "sievelab_threads.h"
#include "video_legal.h"
#include "wrenmix.h"

namespace {

// The buffers, the image wrappers and the plain loops below share this size. Rows are packed with
// no padding, so pixel (x, y) is word y * W + x and a row is W * 4 bytes.
constexpr int W = 1920, H = 1080;

// The alpha-weighted sum of pixels, back to a pixel word (as the filters round).
struct Sum {
    // a gathers alpha times weight; r, g and b gather the colours scaled by alpha / 255 as well,
    // so a nearly transparent pixel hardly tints the result. Red 200 at alpha 128 and weight 0.5
    // adds 64 to a and about 50.2 to r.
    double a = 0, r = 0, g = 0, b = 0;
    void add(uint32_t p, double w) {
        const double alpha = p >> 24, v = alpha / 255.0 * w;
        a += alpha * w;
        r += (p >> 16 & 255) * v;
        g += (p >> 8 & 255) * v;
        b += (p & 255) * v;
    }
    uint32_t pixel() const {
        const double A = std::clamp(a, 0.0, 255.0);
        // Dividing by the unclamped a undoes the alpha weighting: 50.2 * 255 / 64 gives red 200
        // again. A sum with no alpha would divide by zero, so its colours become 0. The clamps
        // hold each channel within 255, and adding 0.5 before the cast rounds to nearest without
        // reaching 256, which would spill into the next channel.
        auto c = [&](double x) { return uint32_t((a > 0 ? std::clamp(x * 255 / a, 0.0, 255.0) : 0.0) + 0.5); };
        return uint32_t(A + 0.5) << 24 | c(r) << 16 | c(g) << 8 | c(b);
    }
};

// One row of the table. A null create means the filter is called with null parameters; an empty
// plain prints dashes and skips the pixel comparison.
struct Entry {
    const char* name;
    FilterApplyFunc apply;
    FilterCreateParamsFunc create;
    std::function<void(const uint32_t*, uint32_t*)> plain;  // the reference loop, or none
};

// The functor is a template parameter, so only one std::function call is made per image and not
// one per pixel.
template <class F> void EachPixel(const uint32_t* in, uint32_t* out, F&& f) {
    for (size_t i = 0; i < size_t(W) * H; ++i) out[i] = f(in[i]);
}

// The complex filters' squeeze of the peaks into the soft-to-hard range, defaults.
template <class Peaks, class ToLimits>
uint32_t Squeeze(uint32_t px, double hardLow, double softLow, double softHigh, double hardHigh, double minLow,
                 double maxHigh, Peaks peaks, ToLimits toLimits) {
    double high, low;
    peaks(px, &high, &low);
    bool treat = false;
    if (low < softLow) {
        // Linear map of minLow..softLow onto hardLow..softLow, leaving softLow fixed. With the
        // NTSC figures (-20, -10, -24) a low peak of -24 becomes -10 - 14 * 10 / 14 = -20, and -17
        // becomes -15.
        low = softLow - (softLow - low) * (softLow - hardLow) / (softLow - minLow);
        treat = true;
    }
    if (high > softHigh) {
        // The same map at the top: with the PAL figures (1000, 1070, 1240) a peak of 1240 lands on
        // 1070 and one of 1120 on 1035.
        high = softHigh + (high - softHigh) * (hardHigh - softHigh) / (maxHigh - softHigh);
        treat = true;
    }
    // A pixel inside the soft range comes back bit for bit, with no rounding through the signal
    // and back. Otherwise both peaks are passed on, even when only one moved.
    return treat ? toLimits(px, high, low) : px;
}

}  // namespace

int main() {
    std::vector<uint32_t> source(size_t(W) * H), target(size_t(W) * H), plainOut(size_t(W) * H);
    std::mt19937 rng(11);
    // The fixed seed gives the same image on each run. Setting the top two bits keeps alpha
    // between 192 and 255, so no pixel is transparent.
    for (uint32_t& p : source) p = rng() | 0xC0000000u;
    // The comparison below reads the target vector directly, so it depends on the filters writing
    // through this wrapper into that memory. The vectors must not be resized while wrapped.
    WrenImage* s = WrenImageWrap(source.data(), W, H, W * 4);
    WrenImage* t = WrenImageWrap(target.data(), W, H, W * 4);
    FilterImage run{};
    run.source = s;
    run.target = t;
    run.opacity = 255;
    run.areaWidth = W;
    run.areaHeight = H;
    const double (*ck)[8] = ChromaAntialiasKernel();
    const double* fk = RemoveFlickerKernel();
    const Entry entries[] = {
        {"Simple NTSC Legalize", SimpleNtscApply, nullptr,
         [](const uint32_t* in, uint32_t* out) {
             EachPixel(in, out, [](uint32_t p) { return LegalizeNtscPixel(p, NtscLegalMax(), NtscLegalMin()); });
         }},
        {"Simple PAL Legalize", SimplePalApply, nullptr,
         [](const uint32_t* in, uint32_t* out) {
             EachPixel(in, out, [](uint32_t p) { return LegalizePalPixel(p, PalLegalMax(), PalLegalMin()); });
         }},
        {"Complex NTSC Legalize", ComplexNtscApply, ComplexNtscCreateParams,
         [](const uint32_t* in, uint32_t* out) {
             EachPixel(in, out, [](uint32_t p) {
                 // The limits are hard low, soft low, soft high, hard high, then the lowest and
                 // highest peaks. They have to agree with the parameters the create function
                 // supplies, or the pixel comparison reports a difference.
                 return Squeeze(p, -20, -10, 100, 110, -24, 131, NtscSignalPeaks, LegalizeNtscToLimits);
             });
         }},
        {"Complex PAL Legalize", ComplexPalApply, ComplexPalCreateParams,
         [](const uint32_t* in, uint32_t* out) {
             EachPixel(in, out, [](uint32_t p) {
                 return Squeeze(p, 160, 230, 1000, 1070, 60, 1240, PalSignalPeaks, LegalizePalToLimits);
             });
         }},
        {"Mark NTSC Illegal Colors", MarkNtscApply, MarkNtscCreateParams,
         [](const uint32_t* in, uint32_t* out) {
             // An illegal pixel turns opaque black whatever its own alpha was; the limits go in as
             // maximum, then minimum.
             EachPixel(in, out, [](uint32_t p) { return IsLegalNtscPixel(p, 100, -10) ? p : 0xFF000000u; });
         }},
        {"Mark PAL Illegal Colors", MarkPalApply, MarkPalCreateParams,
         [](const uint32_t* in, uint32_t* out) {
             EachPixel(in, out, [](uint32_t p) { return IsLegalPalPixel(p, 1000, 230) ? p : 0xFF000000u; });
         }},
        {"Reduce Flicker", ReduceFlickerApply, nullptr, nullptr},
        {"Remove Flicker", RemoveFlickerApply, nullptr,
         [fk](const uint32_t* in, uint32_t* out) {
             for (int y = 0; y < H; ++y)
                 for (int x = 0; x < W; ++x) {
                     Sum sum;
                     // Rows beyond the edge are skipped and the weights are not rescaled. The
                     // colour still averages correctly because it is divided by the gathered
                     // alpha, while the alpha itself drops by the missing weight.
                     for (int d = -6; d <= 6; ++d)
                         if (y + d >= 0 && y + d < H && fk[std::abs(d)] != 0)
                             sum.add(in[size_t(y + d) * W + x], fk[std::abs(d)]);
                     out[size_t(y) * W + x] = sum.pixel();
                 }
         }},
        {"Chroma Antialiasing", ChromaAntialiasApply, nullptr,
         [ck](const uint32_t* in, uint32_t* out) {
             // Only these 5 x 5 taps are summed; the kernel is indexed by absolute distance, so
             // one quadrant of it serves all four.
             constexpr int kOffsets[] = {-6, -2, 0, 2, 6};
             for (int y = 0; y < H; ++y)
                 for (int x = 0; x < W; ++x) {
                     Sum sum;
                     for (int dy : kOffsets) {
                         if (y + dy < 0 || y + dy >= H) continue;
                         for (int dx : kOffsets)
                             if (x + dx >= 0 && x + dx < W)
                                 sum.add(in[size_t(y + dy) * W + x + dx], ck[std::abs(dy)][std::abs(dx)]);
                     }
                     out[size_t(y) * W + x] = sum.pixel();
                 }
         }},
    };
    // The minimum of five runs is kept because interruptions by other work can only lengthen a
    // run.
    auto best = [](const std::function<void()>& f) {
        double b = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            f();
            b = std::min(b, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        return b;
    };
    std::printf("sievelab legal and flicker filters, %d x %d, best of 5; the plain loops on one thread\n", W, H);
    const int cores = BenchCores();
    // Zero marks a plain loop not yet timed. The figures outlive the first pass, so the second
    // thread count is compared with the same single-thread time.
    std::vector<double> plainMs(sizeof entries / sizeof entries[0], 0);
    for (int threads : {1, cores}) {
        BenchUseThreads(threads);
        std::printf("  %-28s %9s %9s %9s %10s %s\n", "filter", "ours ms", "plain ms", "ours/plain", "Mpx/s", "40 ms frame");
        for (size_t k = 0; k < sizeof entries / sizeof entries[0]; ++k) {
            const Entry& e = entries[k];
            // Parameters are created before the clock starts, so their cost is not part of the
            // filter's time.
            KUVPointer<KUV> params(e.create ? e.create(&run, nullptr) : nullptr);
            const double ours = best([&] { e.apply(&run, params.get(), nullptr, nullptr); });
            // plainOut is shared by all entries and holds another filter's pixels by the second
            // pass, so the loop has to run again even though its time is known.
            if (e.plain && plainMs[k] == 0) plainMs[k] = best([&] { e.plain(source.data(), plainOut.data()); });
            else if (e.plain) e.plain(source.data(), plainOut.data());  // timed once; its pixels again to compare
            char plain[32] = "-", ratio[32] = "-";
            if (e.plain) {
                std::snprintf(plain, sizeof plain, "%.1f", plainMs[k]);
                std::snprintf(ratio, sizeof ratio, "%.2f", ours / plainMs[k]);
            }
            const bool same = !e.plain || target == plainOut;
            // The frame is 2.0736 megapixels, so 20 ms would print as 103.7 Mpx/s.
            std::printf("  %-28s %9.1f %9s %9s %10.1f %s%s\n", e.name, ours, plain, ratio, W * H / 1e6 / (ours / 1000),
                        ours < 40 ? "within" : "over", same ? "" : "  (the plain loop's pixels differ)");
        }
        // With a single core the second pass would only repeat the first table.
        if (cores == 1) break;
    }
    WrenImageFree(s);
    WrenImageFree(t);
    return 0;
}
