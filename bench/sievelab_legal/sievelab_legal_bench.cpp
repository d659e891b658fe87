// The legalize and mark filters and the flicker and chroma filters on one
// 1920 x 1080 straight-alpha image (saturated noise, so that most pixels need
// treatment), each with its default parameters: the best of five runs in
// milliseconds and megapixels per second, beside the 40 ms of a 25 Hz frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <random>
#include <vector>

#include "kuv_pointer.h"
#include "legal_filters.h"
#include "sievelab.h"
#include "wrenmix.h"

namespace {

constexpr int W = 1920, H = 1080;

struct Entry {
    const char* name;
    FilterApplyFunc apply;
    FilterCreateParamsFunc create;
};

}  // namespace

int main() {
    std::vector<uint32_t> source(size_t(W) * H), target(size_t(W) * H);
    std::mt19937 rng(11);
    for (uint32_t& p : source) p = rng() | 0xC0000000u;
    WrenImage* s = WrenImageWrap(source.data(), W, H, W * 4);
    WrenImage* t = WrenImageWrap(target.data(), W, H, W * 4);
    FilterImage run{};
    run.source = s;
    run.target = t;
    run.opacity = 255;
    run.areaWidth = W;
    run.areaHeight = H;
    const Entry entries[] = {
        {"Simple NTSC Legalize", SimpleNtscApply, nullptr},
        {"Simple PAL Legalize", SimplePalApply, nullptr},
        {"Complex NTSC Legalize", ComplexNtscApply, ComplexNtscCreateParams},
        {"Complex PAL Legalize", ComplexPalApply, ComplexPalCreateParams},
        {"Mark NTSC Illegal Colors", MarkNtscApply, MarkNtscCreateParams},
        {"Mark PAL Illegal Colors", MarkPalApply, MarkPalCreateParams},
        {"Reduce Flicker", ReduceFlickerApply, nullptr},
        {"Remove Flicker", RemoveFlickerApply, nullptr},
        {"Chroma Antialiasing", ChromaAntialiasApply, nullptr},
    };
    std::printf("sievelab legal and flicker filters, %d x %d, one thread, best of 5\n", W, H);
    for (const Entry& e : entries) {
        KUVPointer<KUV> params(e.create ? e.create(&run, nullptr) : nullptr);
        double best = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            e.apply(&run, params.get(), nullptr, nullptr);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::printf("  %-28s %8.1f ms %8.1f Mpx/s\n", e.name, best, W * H / 1e6 / (best / 1000));
    }
    WrenImageFree(s);
    WrenImageFree(t);
    return 0;
}
