// Selections, flood fills and gradients on a 1920 x 1080 document of
// photographic content: a wand selection at tolerance 10 and the tolerance
// flood fill from a seed in a large region, beside a plain scanline flood loop
// with the same 8-connected test; full-document linear and radial colour
// gradients with a selection covering half, beside pixman's gradients laid
// over the same image with OVER through the same a8 mask.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "paint_engine.h"
#include "paint_fills.h"
#include "paint_selection.h"
#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

constexpr int kW = 1920, kH = 1080;

// A sky that darkens slowly over the top 60 %, hills of noisy texture below.
void photograph(uint32_t* px) {
    // The fixed start value gives the same pixels on every run, so timings and pixel counts can be
    // compared between runs.
    uint32_t seed = 12345;
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        // Three bits of the generator's state less 3 give -3 to 4, a little brighter on average
        // than no noise at all.
        return int((seed >> 16) & 7) - 3;
    };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The horizon waves 40 rows either side of row 648, so the sky reaches down to at
            // least row 608 in every column.
            const bool sky = y < kH * 6 / 10 - int(40 * std::sin(x / 150.0));
            int r, g, b;
            if (sky) {
                r = 90 + y / 40 + noise();
                g = 140 + y / 40 + noise();
                b = 220 - y / 60 + noise();
            } else {
                // Six times the sky's noise, -18 to 24, on top of a repeating ramp makes
                // neighbouring pixels differ strongly, which breaks up matching regions here.
                r = 60 + ((x * 7 + y * 3) % 50) + noise() * 6;
                g = 90 + ((x * 3 + y * 11) % 60) + noise() * 6;
                b = 40 + ((x + y) % 30) + noise() * 6;
            }
            // With the present constants no channel leaves 0 to 255 (the hills' red stays within
            // 42 to 133). The clamps matter if those change, as a negative value would spill into
            // the channels above it.
            px[y * kW + x] = 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
                             uint32_t(std::clamp(b, 0, 255));
        }
}

// The plain reference: a scanline flood with the same test into a byte plane.
size_t plainFlood(const uint32_t* px, std::vector<uint8_t>& out, int sx, int sy, float t) {
    // Clearing here lets the caller reuse one plane for all rounds, and its cost is part of the
    // measured time.
    std::fill(out.begin(), out.end(), 0);
    const uint32_t seed = px[sy * kW + sx];
    std::vector<std::pair<int, int>> work{{sx, sy}};
    size_t n = 0;
    // Each pixel is compared with the seed's colour, not its neighbour's, so a slow gradient can't
    // carry the fill away step by step. Marked pixels count as closed, which ends the loop.
    auto open = [&](int x, int y) { return !out[size_t(y) * kW + x] && PaintColoursMatch(seed, px[size_t(y) * kW + x], t); };
    while (!work.empty()) {
        auto [x, y] = work.back();
        work.pop_back();
        // An entry may have been covered by another span since it was pushed; skipping it keeps
        // every pixel counted once.
        if (!open(x, y)) continue;
        int l = x, r = x;
        while (l > 0 && open(l - 1, y)) --l;
        while (r + 1 < kW && open(r + 1, y)) ++r;
        std::memset(&out[size_t(y) * kW + l], 255, size_t(r - l + 1));
        n += size_t(r - l + 1);
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= kH) continue;
            // Reaching one pixel past both ends makes the flood 8-connected. Only the first open
            // pixel of a run is pushed, since the span grows both ways when popped: for a span 5
            // to 8 the scan covers 4 to 9, and if 4, 5 and 7 are open it pushes 4 and 7.
            for (int i = std::max(l - 1, 0); i <= std::min(r + 1, kW - 1); ++i)
                if (open(i, ny) && (i == std::max(l - 1, 0) || !open(i - 1, ny))) work.push_back({i, ny});
        }
    }
    return n;
}

// A fresh document for each round, because a fill or gradient changes the pixels the next round
// would start from. It is built before the clock starts.
struct Doc {
    WrenImage* image;
    PaintEngine* engine;
    PaintSelection* selection;
    Doc(const std::vector<uint32_t>& pixels) {
        image = WrenImageCreate(kW, kH, 1);
        // One copy for the whole picture relies on image rows that follow each other without
        // padding.
        std::memcpy(image->pixels, pixels.data(), pixels.size() * 4);
        engine = PaintEngineCreate(image);
        selection = PaintSelectionCreate(kW, kH);
        PaintEngineSetSelection(engine, selection);
        // The wand count still reads the mask through this pointer, so the engine has to keep the
        // selection alive after this release.
        PaintSelectionRelease(selection);
    }
    ~Doc() {
        // The engine goes first, as it was created on the image.
        PaintEngineDestroy(&engine);
        WrenImageFree(image);
    }
};

// Takes the shortest of three rounds, since interruptions only add time. The callable returns its
// own milliseconds, which keeps its set-up and counting out of the result.
template <class F>
double best(F f) {
    double b = 1e30;
    for (int i = 0; i < 3; ++i) b = std::min(b, f());
    return b;
}

}  // namespace

void RunSelectionBench() {
    std::vector<uint32_t> photo(size_t(kW) * kH);
    photograph(photo.data());
    // Row 200 lies well above the highest point of the horizon, 608.
    const int seedX = 900, seedY = 200;
    std::printf("\nSelections, floods and gradients: %d x %d photographic content, seed (%d, %d) in the sky\n", kW, kH,
                seedX, seedY);
    size_t selected = 0;
    const double wand = best([&] {
        Doc d(photo);
        const auto t = Clock::now();
        PaintEngineSelectByColour(d.engine, 0, seedX, seedY, 10);
        const double ms = msSince(t);
        // The callable runs three times, so the count restarts each round; it is taken after the
        // time is read.
        selected = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) selected += d.selection->mask->rows[y * d.selection->mask->pitch + x] != 0;
        return ms;
    });
    const double fill = best([&] {
        Doc d(photo);
        const auto t = Clock::now();
        PaintEngineToleranceFill(d.engine, 1, 1, 1, 1, 0x00FFFFFF, seedX, seedY, 10, 255);
        return msSince(t);
    });
    std::vector<uint8_t> plane(size_t(kW) * kH);
    size_t plainCount = 0;
    const double plain = best([&] {
        const auto t = Clock::now();
        // The tolerance is a fraction here, 0.10 for the 10 given to the engine.
        plainCount = plainFlood(photo.data(), plane, seedX, seedY, 0.10f);
        return msSince(t);
    });
    std::printf("%-40s %9.2f ms  (%zu pixels)\n", "wand, tolerance 10", wand, selected);
    std::printf("%-40s %9.2f ms\n", "tolerance flood fill, tolerance 10", fill);
    std::printf("%-40s %9.2f ms  (%zu pixels)\n", "plain scanline flood, same test", plain, plainCount);
    std::printf("%-40s %9.2f\n%-40s %9.2f\n", "wand / plain", wand / plain, "fill / plain", fill / plain);

    for (bool radial : {false, true}) {
        const double ours = best([&] {
            Doc d(photo);
            // Selects the left 960 columns before the clock starts; the pixman mask below covers
            // the same half.
            PaintEngineSelectRectangle(d.engine, 0, 0, 0, kW / 2, kH);
            const auto t = Clock::now();
            if (radial)
                PaintEngineRadialGradient(d.engine, 1, 1, 1, 1, 1.0, 0x00FF8000, kW / 2.0, kH / 2.0, 0x000040FF, kW,
                                          kH / 2.0, 255, 128, 0);
            else
                PaintEngineLinearGradient(d.engine, 1, 1, 1, 1, 0x00FF8000, 0, 0, 0x000040FF, kW - 1, kH - 1, 255, 128, 0);
            return msSince(t);
        });
        // Stays 0 in a build without pixman, and the ratio is then printed as 0 instead of
        // dividing by it.
        double ref = 0;
#ifdef HAVE_PIXMAN
        ref = best([&] {
            std::vector<uint32_t> target = photo;
            std::vector<uint8_t> mask(size_t(kW) * kH, 0);
            for (int y = 0; y < kH; ++y) std::memset(&mask[size_t(y) * kW], 255, kW / 2);
            pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, target.data(), kW * 4);
            // Pixman wants a stride that is a multiple of four bytes; one byte per pixel at width
            // 1920 meets that.
            pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), kW);
            // The engine's two colours and opacities widened to 16 bits by repeating the byte:
            // 0x80 becomes 0x8080, and opacity 128 likewise.
            pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0xFFFF, 0x8080, 0, 0xFFFF}},
                                               {pixman_int_to_fixed(1), {0, 0x4040, 0xFFFF, 0x8080}}};
            pixman_image_t* g;
            if (radial) {
                const pixman_point_fixed_t c = {pixman_double_to_fixed(kW / 2.0), pixman_double_to_fixed(kH / 2.0)};
                // The radius of 960 matches the engine's gradient, which runs from the centre
                // (960, 540) to (1920, 540).
                g = pixman_image_create_radial_gradient(&c, &c, 0, pixman_double_to_fixed(kW / 2.0), stops, 2);
            } else {
                const pixman_point_fixed_t p0 = {0, 0}, p1 = {pixman_int_to_fixed(kW - 1), pixman_int_to_fixed(kH - 1)};
                g = pixman_image_create_linear_gradient(&p0, &p1, stops, 2);
            }
            const auto t = Clock::now();
            pixman_image_composite32(PIXMAN_OP_OVER, g, m, dst, 0, 0, 0, 0, 0, 0, kW, kH);
            const double ms = msSince(t);
            // The pixel and mask memory belongs to the vectors, which outlive these images.
            pixman_image_unref(g);
            pixman_image_unref(m);
            pixman_image_unref(dst);
            return ms;
        });
#endif
        std::printf("%-40s %9.2f ms   pixman %7.2f ms   ratio %6.2f\n",
                    radial ? "radial colour gradient, half selected" : "linear colour gradient, half selected", ours,
                    ref, ref > 0 ? ours / ref : 0);
    }
    // Fixed text: nothing here compares the results with the aims.
    std::printf("aims: each under 100 ms and within 3 times its reference\n");
}
