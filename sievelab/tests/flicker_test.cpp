// Reduce Flicker, Remove Flicker and Chroma Antialiasing: flat areas, lines,
// transparency, progress and stops, buffers and the shared kernels.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "fixture.h"
#include "legal_filters.h"

using namespace sieve_test;

namespace {

uint32_t Alpha(uint32_t p) { return p >> 24; }

struct Filter {
    int index;
    const char* name;
    FilterApplyFunc apply;
};
constexpr Filter kFilters[] = {{13, "Reduce Flicker", ReduceFlickerApply},
                               {14, "Remove Flicker", RemoveFlickerApply},
                               {15, "Chroma Antialiasing", ChromaAntialiasApply}};

int32_t Apply(FilterApplyFunc apply, Picture& source, Picture& target, FilterProgress* progress = nullptr) {
    FilterImage run = RunOf(source, target);
    return apply(&run, nullptr, progress, nullptr);
}

}  // namespace

// First in this file, so that the two runs are the first to need the kernels.
TEST(FlickerFilters, TwoRunsAtOnceOnTwoThreadsAgree) {
    for (FilterApplyFunc apply : {RemoveFlickerApply, ChromaAntialiasApply, ReduceFlickerApply}) {
        Picture source(40, 30);
        source.pattern();
        Picture a(40, 30), b(40, 30), alone(40, 30);
        std::thread first([&] { Apply(apply, source, a); });
        std::thread second([&] { Apply(apply, source, b); });
        first.join();
        second.join();
        Apply(apply, source, alone);
        EXPECT_TRUE(a.sameAs(b));
        EXPECT_TRUE(a.sameAs(alone));
    }
}

// Chroma Antialiasing against a plain loop over every pixel and its 25 taps (those
// inside the image), summed in the same order: the same pixels to the bit, on
// sizes with an inside area of odd and even width and on one too small to have any.
TEST(FlickerFilters, ChromaAntialiasingEqualsThePlainSumOverEveryTap) {
    const double (*k)[8] = ChromaAntialiasKernel();
    const int offsets[] = {-6, -2, 0, 2, 6};
    for (auto [w, h] : {std::pair{41, 23}, std::pair{64, 20}, std::pair{11, 9}}) {
        SCOPED_TRACE(w);
        Picture source(w, h), target(w, h);
        source.pattern(0x9E3779B9u);
        for (int x = 0; x < w; x += 5) source.at(x, h / 2) &= 0x00FFFFFFu;  // some transparent pixels
        ASSERT_EQ(Apply(ChromaAntialiasApply, source, target), FILTER_DONE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int dy : offsets)
                    for (int dx : offsets) {
                        if (y + dy < 0 || y + dy >= h || x + dx < 0 || x + dx >= w) continue;
                        const uint32_t p = source.at(x + dx, y + dy);
                        const double weight = k[std::abs(dy)][std::abs(dx)];
                        const double alpha = p >> 24, v = alpha / 255.0 * weight;
                        a += alpha * weight;
                        r += (p >> 16 & 255) * v;
                        g += (p >> 8 & 255) * v;
                        b += (p & 255) * v;
                    }
                auto byte = [](double v) { return uint32_t(v + 0.5); };
                auto colour = [&](double c) { return a > 0 ? std::clamp(c * 255 / a, 0.0, 255.0) : 0.0; };
                const uint32_t want = byte(std::clamp(a, 0.0, 255.0)) << 24 | byte(colour(r)) << 16 |
                                      byte(colour(g)) << 8 | byte(colour(b));
                ASSERT_EQ(target.at(x, y), want) << x << "," << y;
            }
        EXPECT_TRUE(target.padIntact());
    }
}

TEST(FlickerFilters, RegisteredWithoutParameters) {
    for (const Filter& f : kFilters) {
        std::unique_ptr<FilterHeader, void (*)(void*)> h(EnumFilters(f.index), std::free);
        ASSERT_TRUE(h);
        EXPECT_STREQ(h->category, "VideoCleanup");
        EXPECT_STREQ(h->name, f.name);
        EXPECT_EQ(h->createParams, nullptr);
        EXPECT_EQ(h->editParams, nullptr);
        EXPECT_EQ(h->apply, f.apply);
    }
}

TEST(FlickerFilters, TheKernelsAsComputedOnce) {
    const double* k = RemoveFlickerKernel();
    EXPECT_DOUBLE_EQ(k[0], 0.5);
    EXPECT_NEAR(k[1], 0.30396, 1e-5);
    EXPECT_EQ(k[2], 0.0);
    EXPECT_NEAR(k[3], -0.06755, 1e-5);
    EXPECT_EQ(k[4], 0.0);
    EXPECT_NEAR(k[5], 0.01216, 1e-5);
    EXPECT_EQ(k[6], 0.0);
    EXPECT_EQ(k[7], 0.0);
    EXPECT_NEAR(k[0] + 2 * (k[1] + k[3] + k[5]), 0.997, 1e-3);
    const double (*c)[8] = ChromaAntialiasKernel();
    EXPECT_DOUBLE_EQ(c[0][0], 0.75);
    EXPECT_NEAR(c[0][2], 0.1433, 1e-4);
    EXPECT_NEAR(c[2][0], 0.1433, 1e-4);
    EXPECT_NEAR(c[2][2], -0.0821, 1e-4);
    double sum = 0;
    for (int dy : {-6, -2, 0, 2, 6})
        for (int dx : {-6, -2, 0, 2, 6}) sum += c[std::abs(dy)][std::abs(dx)];
    EXPECT_NEAR(sum, 1.0, 0.02);
    EXPECT_EQ(RemoveFlickerKernel(), k);
}

TEST(FlickerFilters, ReduceFlickerKeepsFlatAreasAndSpreadsThinLines) {
    // Flat and opaque: colours stay; only the top and bottom rows lose alpha
    // (black: weights 1, 8, 1; white: the step to the outside rows chooses 1, 4, 1).
    struct Case {
        uint32_t fill, edgeAlpha;
    };
    for (Case c : {Case{0xFF000000u, 229}, Case{0xFFFFFFFFu, 212}}) {
        Picture source(7, 5, c.fill), target(7, 5);
        EXPECT_EQ(Apply(ReduceFlickerApply, source, target), FILTER_DONE);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(target.at(x, y) & 0xFFFFFFu, c.fill & 0xFFFFFFu);
                EXPECT_EQ(Alpha(target.at(x, y)), y == 0 || y == 4 ? c.edgeAlpha : 255u) << x << "," << y;
            }
        EXPECT_TRUE(target.padIntact());
    }
    Picture line(6, 7, 0xFF000000u), target(6, 7);
    for (int x = 0; x < 6; ++x) line.at(x, 3) = 0xFFFFFFFFu;
    Apply(ReduceFlickerApply, line, target);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(target.at(x, 2), 0xFF2A2A2Au) << x;
        EXPECT_EQ(target.at(x, 3), 0xFFAAAAAAu) << x;
        EXPECT_EQ(target.at(x, 4), 0xFF2A2A2Au) << x;
        EXPECT_EQ(target.at(x, 1), 0xFF000000u) << x;
    }
}

TEST(FlickerFilters, RemoveFlickerKeepsFlatColoursWithSlightlyLessAlpha) {
    Picture source(3, 20, 0xFF4080C0u), target(3, 20);
    EXPECT_EQ(Apply(RemoveFlickerApply, source, target), FILTER_DONE);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(target.at(x, y) & 0xFFFFFFu, 0x4080C0u) << x << "," << y;
    for (int y = 6; y < 14; ++y) EXPECT_EQ(Alpha(target.at(1, y)), 254u) << y;
    EXPECT_LT(Alpha(target.at(1, 0)), 254u);
    EXPECT_LT(Alpha(target.at(1, 19)), 254u);
    EXPECT_TRUE(target.padIntact());
}

TEST(FlickerFilters, TransparentStaysTransparent) {
    for (const Filter& f : kFilters) {
        Picture source(9, 9, 0x00FFFFFFu), target(9, 9, 0x12345678u);
        source.at(4, 4) = 0x00000000u;
        EXPECT_EQ(Apply(f.apply, source, target), FILTER_DONE) << f.name;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) EXPECT_EQ(Alpha(target.at(x, y)), 0u) << f.name << " " << x << "," << y;
    }
}

TEST(FlickerFilters, ReduceFlickerBuffersFollowTheLockedWidth) {
    // The run's area is narrower than the image: the rows are still as wide
    // as the locked image (ASan sees any overrun).
    Picture source(100, 4), target(100, 4);
    source.pattern();
    FilterImage run = RunOf(source, target);
    run.areaWidth = 10;
    EXPECT_EQ(ReduceFlickerApply(&run, nullptr, nullptr, nullptr), FILTER_DONE);
    EXPECT_TRUE(target.padIntact());
    EXPECT_NE(target.at(99, 3), 0u);
}

TEST(FlickerFilters, ProgressStopsAndMissingImages) {
    // Reduce Flicker asks after rows 0, 50, 100 and reports them of H; the
    // column filters report every 64th column of W and ask before each.
    Picture source(130, 120, 0xFF808080u), target(130, 120);
    Progress rows;
    EXPECT_EQ(Apply(ReduceFlickerApply, source, target, &rows.record), FILTER_DONE);
    EXPECT_EQ(rows.reports, (std::vector<std::pair<int, int>>{{0, 120}, {50, 120}, {100, 120}}));
    EXPECT_EQ(rows.asks, 3);
    for (FilterApplyFunc apply : {RemoveFlickerApply, ChromaAntialiasApply}) {
        Progress columns;
        EXPECT_EQ(Apply(apply, source, target, &columns.record), FILTER_DONE);
        EXPECT_EQ(columns.reports, (std::vector<std::pair<int, int>>{{0, 130}, {64, 130}, {128, 130}}));
        EXPECT_EQ(columns.asks, 130);
    }
    // A stop at the first question: Reduce Flicker has written row 0 only;
    // the column filters nothing.
    for (const Filter& f : kFilters) {
        Picture fresh(130, 120, 0x11111111u);
        Progress stop;
        stop.stopAnswer = 1;
        EXPECT_EQ(Apply(f.apply, source, fresh, &stop.record), 0) << f.name;
        EXPECT_EQ(fresh.at(5, 0) != 0x11111111u, f.apply == ReduceFlickerApply) << f.name;
        EXPECT_EQ(fresh.at(5, 1), 0x11111111u) << f.name;
        EXPECT_EQ(fresh.at(0, 0) != 0x11111111u, f.apply == ReduceFlickerApply) << f.name;
        FilterImage run = RunOf(source, fresh);
        run.target = nullptr;
        EXPECT_EQ(f.apply(&run, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(f.apply(nullptr, nullptr, nullptr, nullptr), 0);
        WrenTestFailNextLock(0);
        Picture untouched(4, 4, 0x11111111u);
        EXPECT_EQ(Apply(f.apply, source, untouched), 0) << f.name;
        WrenTestFailNextLock(-1);
        EXPECT_EQ(untouched.at(0, 0), 0x11111111u);
    }
}
