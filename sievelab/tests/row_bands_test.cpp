// Filters spread over threads: the bands cover the work once, the first on the
// calling thread, and a filter's pixels are the same at one thread and at many,
// its progress still rising to the end and a stop still answered.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "blur_filters.h"
#include "color_adjust.h"
#include "fixture.h"
#include "legal_filters.h"
#include "row_bands.h"

using namespace sieve_test;

namespace {

// The filter threads at count while it lives.
struct Threads {
    explicit Threads(int count) { SetFilterThreads(count); }
    // Sets 0, not the count from before, so two of these must not be nested.
    ~Threads() { SetFilterThreads(0); }
};

TEST(RowBands, EveryItemOnceInBandsOfAtLeastTheLeast) {
    // The band count is limited by the threads and by the least size: 1000 items in bands of 64 or
    // more allow 1000 / 64 = 15 bands, even with 16 threads. Fewer items than the least still make
    // one band, and no items make none.
    struct Case {
        int threads, count, minBand, bands;
    } cases[] = {{1, 1000, 64, 1}, {4, 1000, 64, 4}, {16, 1000, 64, 15}, {8, 63, 64, 1}, {3, 7, 1, 3}, {5, 0, 1, 0}};
    for (const Case& c : cases) {
        Threads t(c.threads);
        // Bands count their items at the same time, so the counters are atomic. At least one is
        // made, even for a count of 0.
        std::vector<std::atomic<int>> seen(size_t(std::max(c.count, 1)));
        std::mutex m;
        std::vector<std::pair<int32_t, int32_t>> bands;
        int onCaller = 0;
        const auto caller = std::this_thread::get_id();
        RunBands(c.count, c.minBand, [&](int32_t first, int32_t last, bool mine) {
            for (int32_t i = first; i < last; ++i) ++seen[size_t(i)];
            // Guards bands and onCaller; the counting above stays outside it so that bands can
            // overlap in time.
            std::lock_guard<std::mutex> lock(m);
            bands.emplace_back(first, last);
            if (mine) {
                ++onCaller;
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(first, 0);
            }
        });
        // From here the results are read without the lock, which relies on RunBands returning
        // after its last band has ended.
        EXPECT_EQ(int(bands.size()), c.bands) << c.threads << " " << c.count;
        EXPECT_EQ(onCaller, c.count > 0 ? 1 : 0);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(seen[size_t(i)], 1) << i;
        // With 63 items and a least of 64 the single band holds 63, hence the smaller of the two.
        for (const auto& b : bands) EXPECT_GE(b.second - b.first, std::min(c.minBand, c.count));
    }
}

// Each filter at one thread and at seven gives the same pixels.
TEST(RowBands, FiltersGiveTheSamePixelsAtOneThreadAndAtMany) {
    const int w = 300, h = 260;
    // The gaussian entries blur the target in place and ignore the source; the others read the
    // source and write the target.
    struct Filter {
        const char* name;
        void (*run)(Picture& source, Picture& target, FilterProgress* progress);
    } filters[] = {
        {"gaussian", [](Picture&, Picture& t, FilterProgress* p) { BlurLayer(t.im, 0, 0, t.w, t.h, 3, 5, 1, p); }},
        {"gaussian rows", [](Picture&, Picture& t, FilterProgress* p) { BlurLayer(t.im, 0, 0, t.w, t.h, 6, 0, 0, p); }},
        {"radial",
         [](Picture& s, Picture& t, FilterProgress* p) {
             // rowWords counts 32-bit words, and the blur takes its strides in bytes, hence the
             // factor 4.
             RadialBlurImage(0.3, 120, 90, s.w, s.h, reinterpret_cast<const uint8_t*>(s.px.data()), s.rowWords * 4,
                             reinterpret_cast<uint8_t*>(t.px.data()), t.rowWords * 4, p);
         }},
        {"levels",
         [](Picture& s, Picture& t, FilterProgress*) {
             LevelsValues lv{};
             lv.channel[0] = LevelsChannel{20, 235, 16, 240, 1.4f};
             lv.channel[1] = lv.channel[2] = lv.channel[3] = LevelsChannel{0, 255, 0, 255, 0.8f};
             LevelsImage(t.im, s.im, lv);
         }},
        {"threshold", [](Picture& s, Picture& t, FilterProgress*) { ThresholdImage(t.im, s.im, 100); }},
        {"chroma antialiasing",
         [](Picture& s, Picture& t, FilterProgress* p) {
             FilterImage run = RunOf(s, t);
             ChromaAntialiasApply(&run, nullptr, p, nullptr);
         }},
        {"remove flicker",
         [](Picture& s, Picture& t, FilterProgress* p) {
             FilterImage run = RunOf(s, t);
             RemoveFlickerApply(&run, nullptr, p, nullptr);
         }},
        {"simple legalize",
         [](Picture& s, Picture& t, FilterProgress* p) {
             FilterImage run = RunOf(s, t);
             SimpleNtscApply(&run, nullptr, p, nullptr);
         }},
    };
    for (const Filter& f : filters) {
        Picture source(w, h);
        source.pattern();
        Picture one(w, h), many(w, h);
        // Both targets start from the same pattern, since a blur in place has that as its input.
        one.pattern();
        many.pattern();
        Progress p1, p7;
        {
            Threads t(1);
            f.run(source, one, &p1.record);
        }
        {
            Threads t(7);
            f.run(source, many, &p7.record);
        }
        EXPECT_TRUE(one.sameAs(many)) << f.name;
        // A filter that did nothing would pass the comparison above, so the result must also
        // differ from the pattern.
        EXPECT_FALSE(one.sameAs(source)) << f.name;
        EXPECT_TRUE(many.padIntact()) << f.name;
        // The reports rise (as shares of their totals), and end where one thread's end.
        for (size_t i = 1; i < p7.reports.size(); ++i) {
            const auto &a = p7.reports[i - 1], &b = p7.reports[i];
            // Cross-multiplying compares the shares without rounding: 1 of 4 then 2 of 4 gives 2 *
            // 4 >= 1 * 4. The 64-bit products can't overflow.
            EXPECT_GE(int64_t(b.first) * a.second, int64_t(a.first) * b.second) << f.name;
        }
        // Levels and threshold take no progress record and so report nothing; there is no last
        // report to compare.
        if (!p1.reports.empty()) EXPECT_EQ(p7.reports.back(), p1.reports.back()) << f.name;
    }
}

TEST(RowBands, AStopOnTheCallingThreadEndsEveryBand) {
    Threads t(7);
    Picture source(300, 260), target(300, 260);
    source.pattern();
    Progress stop;
    stop.stopAnswer = 1;
    EXPECT_EQ(BlurLayer(target.im, 0, 0, 300, 260, 3, 3, 1, &stop.record), -1);
    EXPECT_EQ(RadialBlurImage(0.3, 150, 130, 300, 260, reinterpret_cast<const uint8_t*>(source.px.data()),
                              source.rowWords * 4, reinterpret_cast<uint8_t*>(target.px.data()), target.rowWords * 4,
                              &stop.record),
              -1);
    // Both blurs share this record, so its count covers the two calls together.
    EXPECT_GE(stop.asks, 2);
}

}  // namespace
