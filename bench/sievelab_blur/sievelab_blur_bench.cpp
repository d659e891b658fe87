// The filter library's blurs on one 1920 x 1080 straight-alpha image (noise
// over gradients, a transparent border band): the recursive Gaussian layer
// blur at four deviations, the motion blur at two lengths and the radial blur
// at two angles about the centre, in milliseconds and megapixels per second;
// beside libvips and MagickCore on the same image in their own form
// (conversion not timed), every side at one thread and then every side at all
// the cores this process may use (each count set explicitly and printed as the
// libraries report it), with the ratio ours / theirs (below 1: ours is faster).
// With the argument "gaussian" only the Gaussian rows are run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "blur_filters.h"
#include "sievelab_threads.h"
#include "sievelab.h"
#include "wrenmix.h"

namespace {

constexpr int W = 1920, H = 1080, kBorder = 48;
constexpr double kMegapixels = W * H / 1e6;

std::vector<uint32_t> MakeImage() {
    std::vector<uint32_t> px(size_t(W) * H);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            auto ch = [&](int base) { return uint32_t(std::clamp(base + noise(rng), 0, 255)); };
            const bool border = x < kBorder || y < kBorder || x >= W - kBorder || y >= H - kBorder;
            const uint32_t a = border ? 0 : ch(160 + 80 * y / H);
            px[size_t(y) * W + x] = ch(255 * x / W) | ch(255 * y / H) << 8 | ch(128) << 16 | a << 24;
        }
    return px;
}

double Millis(const std::function<void()>& f, int runs) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

void Row(const char* what, double ms, double megapixels = kMegapixels) {
    std::printf("  %-44s %10.1f ms %8.1f Mpx/s\n", what, ms, megapixels / (ms / 1000));
}
void Ratio(const char* theirs, double ours, double ms, double oursMegapixels = kMegapixels,
           double theirMegapixels = kMegapixels) {
    // Compared per megapixel, so a reference measured on a crop compares fairly.
    const double r = (ours / oursMegapixels) / (ms / theirMegapixels);
    std::printf("  %-44s %10.1f ms %8.1f Mpx/s   ours / theirs %.2f\n", theirs, ms, theirMegapixels / (ms / 1000), r);
}

}  // namespace

int main(int argc, char** argv) {
    const bool gaussianOnly = argc > 1 && std::strcmp(argv[1], "gaussian") == 0;
    const std::vector<uint32_t> original = MakeImage();
    std::vector<uint32_t> work(original.size()), out(original.size());
    WrenImage* image = WrenImageWrap(work.data(), W, H, W * 4);
    std::printf("sievelab blurs, one %d x %d straight-alpha image (noise over gradients, %d-pixel transparent border)\n",
                W, H, kBorder);
#ifdef HAVE_VIPS
    if (VIPS_INIT("sievelab_blur_bench")) return 1;
    vips_cache_set_max(0);
    VipsImage* vin = vips_image_new_from_memory(original.data(), original.size() * 4, W, H, 4, VIPS_FORMAT_UCHAR);
    auto vipsRun = [&](const std::function<int(VipsImage**)>& op) {
        return [=] {
            VipsImage* v = nullptr;
            if (op(&v) == 0) {
                size_t n = 0;
                void* mem = vips_image_write_to_memory(v, &n);
                g_free(mem);
                g_object_unref(v);
            }
        };
    };
#endif
#ifdef HAVE_MAGICK
    MagickCoreGenesis("sievelab_blur_bench", MagickFalse);
    ExceptionInfo* ex = AcquireExceptionInfo();
    Image* mimage = ConstituteImage(W, H, "BGRA", CharPixel, original.data(), ex);
    // A small crop for MagickCore's two-dimensional Gaussian kernels at large deviations.
    RectangleInfo cropBox{256, 256, 600, 400};
    Image* mcrop = CropImage(mimage, &cropBox, ex);
    const double cropMegapixels = 256 * 256 / 1e6;
    auto magickRun = [&](const std::function<Image*()>& op) {
        return [=] {
            Image* r = op();
            if (r) DestroyImage(r);
        };
    };
#endif
    const int cores = BenchCores();
    for (int threads : {1, cores}) {
        BenchUseThreads(threads);
        std::printf("\nGaussian (BlurLayer, extended edges)\n");
        for (double sigma : {1.0, 4.0, 16.0, 64.0}) {
            const double ours = Millis([&] {
                std::memcpy(work.data(), original.data(), work.size() * 4);
                BlurLayer(image, 0, 0, W, H, sigma, sigma, 1, nullptr);
            }, 3);
            char label[96];
            std::snprintf(label, sizeof label, "ours, sigma %.0f", sigma);
            Row(label, ours);
#ifdef HAVE_VIPS
            Ratio("libvips gaussblur", ours, Millis(vipsRun([&](VipsImage** o) { return vips_gaussblur(vin, o, sigma, nullptr); }), 3));
#endif
#ifdef HAVE_MAGICK
            {
                const bool crop = sigma > 4;
                Image* src = crop ? mcrop : mimage;
                Ratio(crop ? "MagickCore GaussianBlurImage (256x256 crop)" : "MagickCore GaussianBlurImage", ours,
                      Millis(magickRun([&] { return GaussianBlurImage(src, 0, sigma, ex); }), 1), kMegapixels,
                      crop ? cropMegapixels : kMegapixels);
            }
#endif
        }
        if (gaussianOnly) {
            if (cores == 1) break;
            continue;
        }
        std::printf("\nMotion blur (angle 30 degrees)\n");
        for (double distance : {4.0, 32.0}) {
            const double ours = Millis([&] {
                MotionBlurImage(30 * kRadiansPerDegree, distance, W, H, reinterpret_cast<const uint8_t*>(original.data()),
                                W * 4, reinterpret_cast<uint8_t*>(out.data()), W * 4, nullptr);
            }, 2);
            char label[96];
            std::snprintf(label, sizeof label, "ours (always one thread), distance %.0f", distance);
            Row(label, ours);
#ifdef HAVE_MAGICK
            Ratio("MagickCore MotionBlurImage", ours,
                  Millis(magickRun([&] { return MotionBlurImage(mimage, distance, distance / 2, 30, ex); }), 1));
#endif
        }
        std::printf("\nRadial blur (about the centre)\n");
        for (double angle : {4.0, 30.0}) {
            const double ours = Millis([&] {
                RadialBlurImage(angle * kRadiansPerDegree, W / 2.0, H / 2.0, W, H,
                                reinterpret_cast<const uint8_t*>(original.data()), W * 4,
                                reinterpret_cast<uint8_t*>(out.data()), W * 4, nullptr);
            }, 1);
            char label[96];
            std::snprintf(label, sizeof label, "ours, angle %.0f", angle);
            Row(label, ours);
#ifdef HAVE_MAGICK
            Ratio("MagickCore RotationalBlurImage", ours, Millis(magickRun([&] { return RotationalBlurImage(mimage, angle, ex); }), 1));
#endif
        }
        if (cores == 1) break;
    }
#ifdef HAVE_MAGICK
    DestroyImage(mcrop);
    DestroyImage(mimage);
    DestroyExceptionInfo(ex);
    MagickCoreTerminus();
#endif
#ifdef HAVE_VIPS
    g_object_unref(vin);
    vips_shutdown();
#endif
    WrenImageFree(image);
    return 0;
}
