// The filter library's colour adjustments on one 1920 x 1080 straight-alpha
// image (noise over gradients): Brightness & Contrast (30, 40), Posterize 6,
// Threshold 128 and Color Balance (shadows -20, midtones 30, preserve on), in
// milliseconds and megapixels per second, beside memcpy of the frame (the
// bandwidth ceiling, row by row over the same threads as ours, timed beside
// each filter), MagickCore's BrightnessContrastImage and
// PosterizeImage and libvips' vips_maplut of a 256-entry table over the 4-band
// image; every side at one thread, then every side at all the cores this
// process may use (each count set explicitly and printed as reported). Ratios are ours / theirs (below 1:
// ours is faster); the memcpy ratio is ours / memcpy. Then Levels (input
// 20..235, gamma 1.4, output 16..240, red gamma 0.8) beside MagickCore's
// LevelImageChannel with the same points on its quantum scale, and Curves (a
// five-knot spline map per channel), both beside vips_maplut with the same
// tables per band. Brightness 30 alone and Levels with gamma 1 show the tables
// that are computed rather than looked up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

// MagickCore names an enumerator ThresholdPreview: ours, unused here, is renamed.
#define ThresholdPreview SievelabThresholdPreview
#include "color_adjust.h"
#undef ThresholdPreview
#include "curve_spline.h"
#include "sievelab_threads.h"
#include "wrenmix.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr double kMegapixels = W * H / 1e6;

std::vector<uint32_t> MakeImage() {
    std::vector<uint32_t> px(size_t(W) * H);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            auto ch = [&](int base) { return uint32_t(std::clamp(base + noise(rng), 0, 255)); };
            px[size_t(y) * W + x] = ch(255 * x / W) | ch(255 * y / H) << 8 | ch(128) << 16 | ch(200) << 24;
        }
    return px;
}

// Best of `runs`; `prepare` runs before each timed call, untimed.
double Millis(const std::function<void()>& f, int runs, const std::function<void()>& prepare = {}) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

void Row(const char* what, double ms) { std::printf("  %-46s %8.2f ms %8.1f Mpx/s\n", what, ms, kMegapixels / (ms / 1000)); }
void Ratio(const char* theirs, double ours, double ms) {
    std::printf("  %-46s %8.2f ms %8.1f Mpx/s   ours / theirs %.2f\n", theirs, ms, kMegapixels / (ms / 1000),
                ours / ms);
}

}  // namespace

int main() {
    const std::vector<uint32_t> original = MakeImage();
    std::vector<uint32_t> work(original.size()), out(original.size());
    std::memcpy(work.data(), original.data(), work.size() * 4);
    WrenImage* source = WrenImageWrap(work.data(), W, H, W * 4);
    WrenImage* target = WrenImageWrap(out.data(), W, H, W * 4);
    std::printf("sievelab colour adjustments, one %d x %d straight-alpha image (noise over gradients), best of 10\n", W, H);
    // The frame copied row by row, in bands over the filter threads as ours are.
    auto copyFrame = [&] {
        RunBands(H, 64, [&](int32_t first, int32_t last, bool) {
            std::memcpy(out.data() + size_t(first) * W, work.data() + size_t(first) * W, size_t(last - first) * W * 4);
        });
    };
    // Ours, then memcpy at the same thread count; the ratio of the two.
    auto againstCopy = [&](double ours) {
        const double copy = Millis(copyFrame, 10);
        std::printf("  %-46s %8.2f ms               ours / memcpy %.2f\n", "memcpy (same threads)", copy, ours / copy);
    };

#ifdef HAVE_VIPS
    if (VIPS_INIT("sievelab_adjust_bench")) return 1;
    vips_cache_set_max(0);
    VipsImage* vin = vips_image_new_from_memory(original.data(), original.size() * 4, W, H, 4, VIPS_FORMAT_UCHAR);
    // One table lookup over the image into memory, timed; the table image is released.
    auto timeMaplut = [&](VipsImage* lut) {
        const double ms = Millis([&] {
            VipsImage* v = nullptr;
            if (vips_maplut(vin, &v, lut, nullptr) == 0) {
                size_t n = 0;
                void* mem = vips_image_write_to_memory(v, &n);
                g_free(mem);
                g_object_unref(v);
            }
        }, 10);
        g_object_unref(lut);
        return ms;
    };
    auto vipsMaplut = [&](const uint8_t* table) {
        return timeMaplut(vips_image_new_from_memory_copy(table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR));
    };
    // Tables per band, in the image's byte order: blue, green, red, alpha.
    auto vipsMaplutBands = [&](const uint8_t* blue, const uint8_t* green, const uint8_t* red) {
        std::vector<uint8_t> table(256 * 4);
        for (int i = 0; i < 256; ++i) {
            table[i * 4] = blue[i];
            table[i * 4 + 1] = green[i];
            table[i * 4 + 2] = red[i];
            table[i * 4 + 3] = uint8_t(i);
        }
        return timeMaplut(vips_image_new_from_memory_copy(table.data(), table.size(), 256, 1, 4, VIPS_FORMAT_UCHAR));
    };
#endif
#ifdef HAVE_MAGICK
    MagickCoreGenesis("sievelab_adjust_bench", MagickFalse);
    ExceptionInfo* ex = AcquireExceptionInfo();
    Image* mimage = ConstituteImage(W, H, "BGRA", CharPixel, original.data(), ex);
    // The operations work in place: each timed call gets a fresh clone (cloned untimed).
    auto magickInPlace = [&](const std::function<void(Image*)>& op) {
        Image* clone = nullptr;
        const double ms = Millis([&] { op(clone); }, 5, [&] {
            if (clone) DestroyImage(clone);
            clone = CloneImage(mimage, 0, 0, MagickTrue, ex);
            // A write forces the clone's own pixels now rather than in the timed call.
            GetAuthenticPixels(clone, 0, 0, 1, 1, ex);
            SyncAuthenticPixels(clone, ex);
        });
        if (clone) DestroyImage(clone);
        return ms;
    };
#endif
    char label[96];

    const int cores = BenchCores();
    for (int threads : {1, cores}) {
        BenchUseThreads(threads);
        struct Filter {
            const char* name;
            std::function<void()> run;
            std::function<void(uint8_t*)> table;  // the one table vips maps with
        };
        const int32_t cbRed[3] = {-20, 30, 0}, cbZero[3] = {0, 0, 0};
        const Filter filters[] = {
            {"Brightness 30 (contrast 0)", [&] { BrightnessContrastImage(target, source, 30, 0); },
             [](uint8_t* t) {
                 uint8_t b[256], c[256];
                 BrightnessContrastTables(30, 0, b, c);
                 for (int i = 0; i < 256; ++i) t[i] = c[b[i]];
             }},
            {"Brightness & Contrast (30, 40)", [&] { BrightnessContrastImage(target, source, 30, 40); },
             [](uint8_t* t) {
                 uint8_t b[256], c[256];
                 BrightnessContrastTables(30, 40, b, c);
                 for (int i = 0; i < 256; ++i) t[i] = c[b[i]];
             }},
            {"Posterize 6", [&] { PosterizeImage(target, source, 6); }, [](uint8_t* t) { PosterizeTable(6, t); }},
            {"Threshold 128", [&] { ThresholdImage(target, source, 128); }, nullptr},
            {"Color Balance (shadows -20, midtones 30, preserve)",
             [&] { ColorBalanceImage(target, source, cbRed, cbZero, cbZero, true); },
             [&](uint8_t* t) {
                 uint8_t g[256], b[256];
                 ColorBalanceTables(cbRed, cbZero, cbZero, true, t, g, b);
             }},
        };
        for (const Filter& f : filters) {
            std::printf("\n%s\n", f.name);
            const double ours = Millis(f.run, 10);
            Row("ours", ours);
            againstCopy(ours);
#ifdef HAVE_MAGICK
            const bool bc = std::strncmp(f.name, "Brightness &", 12) == 0, po = f.name[0] == 'P';
            if (bc || po)
                {
                    std::snprintf(label, sizeof label, "MagickCore %s", bc ? "BrightnessContrastImage" : "PosterizeImage");
                    Ratio(label, ours, magickInPlace([&](Image* im) {
                              if (bc)
                                  BrightnessContrastImage(im, 30, 40);
                              else
                                  PosterizeImage(im, 6, MagickFalse);
                          }));
                }
#endif
#ifdef HAVE_VIPS
            if (f.table) {
                uint8_t t[256];
                f.table(t);
                Ratio("libvips maplut (4 bands)", ours, vipsMaplut(t));
            }
#endif
        }

        // Levels and Curves: the tables a channel passes, composed as the filters compose them.
        for (const bool ramp : {false, true}) {
            // With gamma 1 and the channels as they are, the levels are one ramp (computed).
            LevelsValues lv{};
            lv.channel[0] = LevelsChannel{20, 235, 16, 240, ramp ? 1.0f : 1.4f};
            lv.channel[1] = LevelsChannel{0, 255, 0, 255, ramp ? 1.0f : 0.8f};
            lv.channel[2] = lv.channel[3] = LevelsChannel{0, 255, 0, 255, 1.0f};
            std::printf(ramp ? "\nLevels (input 20..235, gamma 1, output 16..240)\n"
                             : "\nLevels (input 20..235, gamma 1.4, output 16..240, red gamma 0.8)\n");
            const double ours = Millis([&] { LevelsImage(target, source, lv); }, 10);
            Row("ours", ours);
            againstCopy(ours);
#ifdef HAVE_MAGICK
            {
                const double q = QuantumRange / 255.0;
                Ratio("MagickCore LevelImageChannel", ours, magickInPlace([&](Image* im) {
                          if (!ramp) LevelImageChannel(im, RedChannel, 0, QuantumRange, 0.8);
                          LevelImageChannel(im, DefaultChannels, 20 * q, 235 * q, ramp ? 1.0 : 1.4);
                          LevelizeImageChannel(im, DefaultChannels, 16 * q, 240 * q, 1.0);
                      }));
            }
#endif
#ifdef HAVE_VIPS
            uint8_t t[4][256], r[256], g[256], b[256];
            for (int k = 0; k < 4; ++k) LevelTable(lv.channel[k], t[k]);
            for (int i = 0; i < 256; ++i) {
                r[i] = t[0][t[1][i]];
                g[i] = t[0][t[2][i]];
                b[i] = t[0][t[3][i]];
            }
            Ratio("libvips maplut (a table per band)", ours, vipsMaplutBands(b, g, r));
#endif
        }
        {
            // Five knots per channel through the curve graph's spline.
            auto* cv = new CurvesValues{};
            const int knots[4][5][2] = {{{0, 0}, {64, 80}, {128, 140}, {192, 210}, {255, 255}},
                                        {{0, 10}, {60, 50}, {120, 128}, {200, 220}, {255, 250}},
                                        {{0, 0}, {50, 70}, {128, 128}, {210, 190}, {255, 255}},
                                        {{0, 5}, {70, 60}, {140, 150}, {190, 200}, {255, 245}}};
            for (int k = 0; k < 4; ++k) {
                CurvePointList l(8);
                for (const auto& p : knots[k]) l.Insert(p[0], p[1]);
                for (int i = 0; i < 256; ++i)
                    cv->channel[k].map[i] = uint8_t(std::clamp(l.Evaluate(float(i)), 0.0f, 255.0f));
            }
            std::printf("\nCurves (a five-knot spline map per channel)\n");
            const double ours = Millis([&] { CurvesImage(target, source, *cv); }, 10);
            Row("ours", ours);
            againstCopy(ours);
#ifdef HAVE_VIPS
            uint8_t r[256], g[256], b[256];
            const uint8_t* m[4] = {cv->channel[0].map, cv->channel[1].map, cv->channel[2].map, cv->channel[3].map};
            for (int i = 0; i < 256; ++i) {
                r[i] = m[0][m[1][i]];
                g[i] = m[0][m[2][i]];
                b[i] = m[0][m[3][i]];
            }
            Ratio("libvips maplut (a table per band)", ours, vipsMaplutBands(b, g, r));
#endif
            delete cv;
        }
        if (cores == 1) break;
    }
#ifdef HAVE_MAGICK
    DestroyImage(mimage);
    DestroyExceptionInfo(ex);
    MagickCoreTerminus();
#endif
#ifdef HAVE_VIPS
    g_object_unref(vin);
    vips_shutdown();
#endif
    WrenImageFree(source);
    WrenImageFree(target);
    return 0;
}
