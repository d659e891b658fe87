/*
 * Checks twelve filters that take no parameters: inversions, banded monochrome, field operations
 * and a risetime filter that works along rows. filterAt fetches a header by its index from 1;
 * applyOf calls its apply directly so that the raw result is visible, while sievelab and
 * ApplyFilter cover the path through the exports. Results are compared with values worked out per
 * pixel or by the underlying field operation. Lock failures are injected through a switch that a
 * test must set back to -1.
 */
#include <cstdlib>
#include <memory>

#include "fixture.h"
#include "sievelab_internal.h"

using namespace sieve_test;

namespace {

// Headers from EnumFilters belong to the caller and are released with std::free, so unique_ptr
// needs this in place of its usual delete.
struct HeaderFree {
    void operator()(FilterHeader* h) const { std::free(h); }
};
using Header = std::unique_ptr<FilterHeader, HeaderFree>;
Header filterAt(int index) { return Header(EnumFilters(index)); }

int32_t applyOf(int index, FilterImage* run, FilterProgress* progress = nullptr) {
    Header h = filterAt(index);
    return h ? h->apply(run, nullptr, progress, h.get()) : -1;
}

bool isGrey(uint32_t p) { return (p & 255) == ((p >> 8) & 255) && (p & 255) == ((p >> 16) & 255); }

}  // namespace

TEST(SimpleFilters, CommonToAllTwelve) {
    for (int index = 1; index <= 12; ++index) {
        Header h = filterAt(index);
        ASSERT_TRUE(h) << index;
        Picture src(8, 6), dst(8, 6, 0x33333333u);
        src.pattern();
        FilterImage run = RunOf(src, dst);
        EXPECT_EQ(GetFilterDefKuv(&run, h.get()), nullptr) << index;
        // A real params object, so that the 0 comes from the filter having no dialog and not from
        // the rule for null params.
        KUV* params = CreateKUVStruct();
        EXPECT_EQ(GetFilterUserKuv(&run, params, h.get(), nullptr), 0) << index;
        DeleteKUV(params);

        for (auto blank : {&FilterImage::source, &FilterImage::target}) {
            FilterImage broken = run;
            broken.*blank = nullptr;
            EXPECT_EQ(h->apply(&broken, nullptr, nullptr, h.get()), 0) << index;
        }
        EXPECT_EQ(h->apply(nullptr, nullptr, nullptr, h.get()), 0) << index;
        EXPECT_EQ(dst.at(0, 0), 0x33333333u) << index;

        Progress p;
        EXPECT_EQ(sievelab(&run, h.get(), &p.record), 0) << index;
        EXPECT_TRUE(dst.padIntact()) << index;
        EXPECT_TRUE(src.padIntact()) << index;
        EXPECT_EQ(ApplyFilter(&run, nullptr, nullptr, h.get()), 0) << index;
    }
}

TEST(SimpleFilters, InversionsFlipTheirBytes) {
    Picture src(5, 4), once(5, 4), twice(5, 4);
    src.pattern();
    src.at(0, 0) = 0x80FF0000u;
    FilterImage a = RunOf(src, once), b = RunOf(once, twice);
    ASSERT_EQ(sievelab(&a, filterAt(11).get(), nullptr), 0);
    EXPECT_EQ(once.at(0, 0), 0x8000FFFFu);
    ASSERT_EQ(sievelab(&b, filterAt(11).get(), nullptr), 0);
    EXPECT_TRUE(twice.sameAs(src));

    // Starts again from src, overwriting the earlier inversion. Filter 12 flips only the top byte:
    // 0x80 becomes 0x7F and the colour FF0000 stays, where filter 11 kept 0x80 and made the colour
    // 00FFFF.
    ASSERT_EQ(applyOf(12, &a), FILTER_DONE);
    EXPECT_EQ(once.at(0, 0), 0x7FFF0000u);
    EXPECT_EQ(once.at(3, 2), src.at(3, 2) ^ 0xFF000000u);
    EXPECT_TRUE(once.padIntact());
}

TEST(SimpleFilters, InversionsWalkTheCommonArea) {
    // A source one pixel narrower (and with a wider stride) than the target.
    Picture src(4, 3, 0, 7), dst(5, 4, 0x44444444u);
    src.pattern();
    FilterImage run = RunOf(src, dst);
    ASSERT_EQ(applyOf(11, &run), FILTER_DONE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t want = x < 4 && y < 3 ? src.at(x, y) ^ 0x00FFFFFFu : 0x44444444u;
            ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
        }
    // A lock that fails leaves the target alone, whichever image it is.
    for (int failing : {0, 1}) {
        Picture t(4, 3, 0x55555555u);
        FilterImage r = RunOf(src, t);
        // 0 and 1 choose which of the two locks fails; the -1 afterwards disarms the switch so
        // that later runs lock normally.
        WrenTestFailNextLock(failing);
        EXPECT_EQ(applyOf(12, &r), 0) << failing;
        WrenTestFailNextLock(-1);
        EXPECT_EQ(t.at(0, 0), 0x55555555u);
    }
    // A stop finishes the walk but reports no result.
    Progress p;
    p.stopAnswer = 1;
    Picture t(4, 3);
    FilterImage r = RunOf(src, t);
    EXPECT_EQ(applyOf(11, &r, &p.record), 0);
    EXPECT_EQ(t.at(3, 2), src.at(3, 2) ^ 0x00FFFFFFu);
}

TEST(SimpleFilters, MonochromeWorksInBandsOfTen) {
    Picture src(7, 30), dst(7, 30, 0x66666666u);
    src.pattern();
    FilterImage run = RunOf(src, dst);
    // 25 rows make three bands, 0-9, 10-19 and 20-24, hence three reports. Rows 25 to 29 and
    // column 6 lie outside the area.
    run.areaHeight = 25;
    run.areaWidth = 6;
    Progress p;
    ASSERT_EQ(applyOf(10, &run, &p.record), FILTER_DONE);
    const std::vector<std::pair<int, int>> thirds = {{1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(p.reports, thirds);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 7; ++x) {
            if (y < 25 && x < 6) {
                ASSERT_TRUE(isGrey(dst.at(x, y))) << x << "," << y;
                ASSERT_EQ(dst.at(x, y) >> 24, src.at(x, y) >> 24);
            } else {
                ASSERT_EQ(dst.at(x, y), 0x66666666u) << x << "," << y;  // outside the area
            }
        }
    EXPECT_TRUE(dst.padIntact());

    struct Case {
        int areaWidth, areaHeight, stop;
        int32_t want;
        size_t reports;
    };
    // No rows means no bands and no reports, yet the filter is done. A stop is noticed before the
    // first band. Width 0 still walks 30 / 10 = 3 bands and reports them without writing a pixel.
    for (Case c : {Case{7, 0, 0, FILTER_DONE, 0}, Case{7, -4, 0, FILTER_DONE, 0}, Case{7, 30, 1, 0, 0},
                   Case{0, 30, 0, FILTER_DONE, 3}}) {
        Picture t(7, 30, 0x66666666u);
        FilterImage r = RunOf(src, t);
        r.areaWidth = c.areaWidth;
        r.areaHeight = c.areaHeight;
        Progress q;
        q.stopAnswer = c.stop;
        EXPECT_EQ(applyOf(10, &r, &q.record), c.want) << c.areaHeight;
        EXPECT_EQ(q.reports.size(), c.reports) << c.areaHeight;
        EXPECT_EQ(t.at(0, 0), 0x66666666u) << c.areaHeight;  // no band written
    }
}

TEST(SimpleFilters, FieldFiltersCopyThenRunTheirOperation) {
    struct Case {
        int index;
        void (*operation)(WrenImage*, int32_t);
        int field;
    };
    const Case cases[] = {
        {2, WrenFieldRepeat, 1},      {3, WrenFieldRepeat, 0},   {4, WrenFieldInterpolate, 1},
        {5, WrenFieldInterpolate, 0}, {6, WrenFieldAdaptive, 1}, {7, WrenFieldAdaptive, 0},
        {8, WrenFieldAverage, 1},     {9, WrenFieldAverage, 0},
    };
    Picture src(6, 7);
    src.pattern();
    for (const Case& c : cases) {
        Picture dst(6, 7), want(6, 7);
        // The same pattern as src stands in for the copy step; running the operation on it in
        // place gives the expected target.
        want.pattern();
        c.operation(want.im, c.field);
        FilterImage run = RunOf(src, dst);
        Progress p;
        ASSERT_EQ(applyOf(c.index, &run, &p.record), FILTER_DONE) << c.index;
        EXPECT_TRUE(dst.sameAs(want)) << c.index;
        EXPECT_TRUE(p.reports.empty());
        // Guards the comparison above: if the operation left the pattern unchanged, a mere copy
        // would pass.
        EXPECT_FALSE(dst.sameAs(src)) << c.index;
        // Stopped from the start: the work is done all the same, the answer is 0.
        Picture stopped(6, 7);
        FilterImage r2 = RunOf(src, stopped);
        p.stopAnswer = 1;
        EXPECT_EQ(applyOf(c.index, &r2, &p.record), 0);
        EXPECT_TRUE(stopped.sameAs(want)) << c.index;
        // A target of another size cannot take the copy.
        Picture other(5, 7, 0x77777777u);
        FilterImage r3 = RunOf(src, other);
        // Run without p, whose stop answer is still 1, so the 0 can only mean the refused copy.
        EXPECT_EQ(applyOf(c.index, &r3), 0);
        EXPECT_EQ(other.at(0, 0), 0x77777777u);
    }
}

TEST(SimpleFilters, RisetimeFiltersTheTopExtentRows) {
    Picture src(9, 6, 0xFF000000u), dst(9, 6);
    for (int y = 0; y < 6; ++y) src.at(4, y) = 0xFF000064u;  // a vertical line of blue 100
    FilterImage run = RunOf(src, dst);
    run.extentHeight = 3;
    ASSERT_EQ(applyOf(1, &run), FILTER_DONE);
    // Blue 100 spreads over columns 2 to 6 as 10, 20, 40, 20, 10, which adds up to 100 again; rows
    // 3 to 5 are plain copies.
    const uint32_t filtered[9] = {0xFF000000u, 0xFF000000u, 0xFF00000Au, 0xFF000014u, 0xFF000028u,
                                  0xFF000014u, 0xFF00000Au, 0xFF000000u, 0xFF000000u};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(dst.at(x, y), y < 3 ? filtered[x] : src.at(x, y)) << x << "," << y;
    EXPECT_TRUE(dst.padIntact());
    // No rows, a failed lock, a stop.
    Picture t(9, 6);
    FilterImage r = RunOf(src, t);
    r.extentHeight = 0;
    EXPECT_EQ(applyOf(1, &r), FILTER_DONE);
    EXPECT_TRUE(t.sameAs(src));
    WrenTestFailNextLock(0);
    EXPECT_EQ(applyOf(1, &r), 0);
    WrenTestFailNextLock(-1);
    Progress p;
    p.stopAnswer = 1;
    // More rows than the picture has: the count is cut to 6, so the last row is filtered too. Blue
    // 100 there has become 40 (0x28), though the stop makes the answer 0.
    r.extentHeight = 100;
    EXPECT_EQ(applyOf(1, &r, &p.record), 0);
    EXPECT_EQ(t.at(4, 5), 0xFF000028u);
}
