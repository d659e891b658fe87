// Brightness & Contrast, Posterize and Threshold: their tables, the mapped
// images, the runs through the exports and what they do with values out of range.
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "color_adjust.h"
#include "fixture.h"

using namespace sieve_test;

namespace {

struct HeaderFree {
    void operator()(FilterHeader* h) const { std::free(h); }
};
using Header = std::unique_ptr<FilterHeader, HeaderFree>;

using Table = std::array<uint8_t, 256>;

Table BrightnessContrast(int b, int c) {
    Table bt, ct, t;
    BrightnessContrastTables(b, c, bt.data(), ct.data());
    for (int i = 0; i < 256; ++i) t[i] = ct[bt[i]];
    return t;
}
Table Posterized(int n) {
    Table t;
    PosterizeTable(n, t.data());
    return t;
}
Table Identity() {
    Table t;
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return t;
}

// Every colour byte value once per channel, with varied alpha.
void AllLevels(Picture& p) {
    for (int i = 0; i < p.w * p.h; ++i) {
        const uint32_t v = uint32_t(i) & 255;
        p.at(i % p.w, i / p.w) = uint32_t(i * 7 & 255) << 24 | v << 16 | (255 - v) << 8 | (v * 3 & 255);
    }
}

KUV_Struct* StructOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

}  // namespace

TEST(AdjustFilters, RegisterUnderColorAdjustmentWithTheirDefaults) {
    struct Case {
        int index;
        const char* name;
        const char* variable;  // NULL: an array struct (Color Balance)
        int value;
        bool nullWithoutImage;
    };
    const Case cases[] = {
        {18, "Color Balance", nullptr, 0, false},
        {21, "Brightness & Contrast", "contrast", 0, true},
        {22, "Posterize", "number of levels", 2, true},
        {23, "Threshold", "threshold level", 128, false},
    };
    Picture src(2, 2), dst(2, 2);
    FilterImage run = RunOf(src, dst);
    for (const Case& c : cases) {
        Header h(EnumFilters(c.index));
        ASSERT_TRUE(h) << c.index;
        EXPECT_STREQ(h->category, "Color Adjustment");
        EXPECT_STREQ(h->name, c.name);
        EXPECT_EQ(h->kind, FILTER_KIND_BUILTIN);
        KUV* d = h->createParams(&run, h.get());
        ASSERT_TRUE(StructOf(d)) << c.index;
        if (c.variable) { EXPECT_EQ(StructOf(d)->getVarAsInt(c.variable), c.value) << c.index; }
        DeleteKUV(d);
        for (auto [image, header] : {std::pair{&run, (FilterHeader*)nullptr}, std::pair{(FilterImage*)nullptr, h.get()}}) {
            KUV* made = h->createParams(image, header);
            EXPECT_EQ(made == nullptr, c.nullWithoutImage) << c.index;
            if (made) DeleteKUV(made);
        }
        // Unusable arguments: 0 from apply and editParams.
        KUV* p = h->createParams(&run, h.get());
        EXPECT_EQ(h->apply(nullptr, p, nullptr, h.get()), 0);
        EXPECT_EQ(h->apply(&run, nullptr, nullptr, h.get()), 0);
        EXPECT_EQ(h->apply(&run, p, nullptr, nullptr), 0);
        EXPECT_EQ(h->editParams(&run, p, nullptr, nullptr), 0);
        EXPECT_EQ(h->editParams(nullptr, p, nullptr, h.get()), 0);
        // No dialog here: cancelled, the object as it was.
        EXPECT_EQ(h->editParams(&run, p, nullptr, h.get()), 0);
        if (c.variable) { EXPECT_EQ(StructOf(p)->getVarAsInt(c.variable), c.value); }
        DeleteKUV(p);
    }
}

TEST(AdjustFilters, BrightnessAndContrastTables) {
    EXPECT_EQ(BrightnessContrast(0, 0), Identity());
    const Table up = BrightnessContrast(100, 0), down = BrightnessContrast(-100, 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(up[i], i >= 155 ? 255 : i + 100) << i;
        EXPECT_EQ(down[i], i <= 100 ? 0 : i - 100) << i;
    }
    for (int c : {-100, -40, 0, 37, 100}) {
        const Table t = BrightnessContrast(0, c);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i] + t[255 - i], 255) << c << " " << i;  // symmetric
        for (int i = 1; i < 256; ++i) EXPECT_LE(t[i - 1], t[i]) << c << " " << i;
    }
    // Contrast 100: an almost hard step between 127 and 128.
    const Table hard = BrightnessContrast(0, 100);
    EXPECT_EQ(hard[127], 127);
    EXPECT_EQ(hard[128], 128);
    for (int i = 0; i <= 120; ++i) EXPECT_EQ(hard[i], 0) << i;
    // Contrast -100: everything to the middle.
    const Table flat = BrightnessContrast(0, -100);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(flat[i], i <= 127 ? 127 : 128) << i;
    // Stored values beyond the dialog's range count as its ends.
    EXPECT_EQ(BrightnessContrast(0, 150), hard);
    EXPECT_EQ(BrightnessContrast(0, -150), flat);
    EXPECT_EQ(BrightnessContrast(400, 0), up);
    EXPECT_EQ(BrightnessContrast(-1000, 0), down);
}

TEST(AdjustFilters, PosterizeLevels) {
    const Table two = Posterized(2);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(two[i], i < 128 ? 0 : 255) << i;
    EXPECT_EQ(Posterized(256), Identity());
    // Six levels: k x 51, each over 42 or 43 inputs, all six reached.
    const Table six = Posterized(6);
    std::array<int, 256> runs{};
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(six[i] % 51, 0) << i;
        if (i) { ASSERT_LE(six[i - 1], six[i]) << i; }
        ++runs[six[i]];
    }
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(runs[k * 51] == 42 || runs[k * 51] == 43) << k;
    // Below 2 levels the spacing would divide by zero, above 256 the levels overrun.
    EXPECT_EQ(Posterized(0), two);
    EXPECT_EQ(Posterized(1), two);
    EXPECT_EQ(Posterized(-5), two);
    EXPECT_EQ(Posterized(300), Identity());
}

// Every filter through ApplyFilter: the target is the table mapping of the
// source, alpha from the source, nothing beyond the width written, progress as
// each reports it.
TEST(AdjustFilters, ApplyMapsEveryPixelAndKeepsAlpha) {
    struct Case {
        int index;
        const char* variable;
        int value;
        std::vector<std::pair<int, int>> reports;
    };
    const std::vector<std::pair<int, int>> thirds = {{1, 3}, {2, 3}, {3, 3}};
    const Case cases[] = {
        {21, "brightness", 30, thirds},
        {21, "contrast", 250, thirds},  // read as 100
        {22, "number of levels", 6, {}},
        {22, "number of levels", 1, {}},  // read as 2
        {23, "threshold level", 0, thirds},
        {23, "threshold level", 255, thirds},
        {23, "threshold level", 100, thirds},
    };
    for (const Case& c : cases) {
        Header h(EnumFilters(c.index));
        // An odd width: the pixels after the last group of four too.
        Picture src(35, 9), dst(35, 9, 0x11223344u);
        AllLevels(src);
        src.at(0, 0) = 0x40FFFFFFu;  // white: luminance 255
        FilterImage run = RunOf(src, dst);
        KUV* p = GetFilterDefKuv(&run, h.get());
        StructOf(p)->setVar(c.variable, c.value);
        Progress progress;
        ASSERT_EQ(ApplyFilter(&run, p, &progress.record, h.get()), 0) << c.index;
        EXPECT_EQ(progress.reports, c.reports) << c.index;
        EXPECT_TRUE(dst.padIntact());
        Table t;
        if (c.index == 21)
            t = BrightnessContrast(StructOf(p)->getVarAsInt("brightness"), StructOf(p)->getVarAsInt("contrast"));
        if (c.index == 22) t = Posterized(c.value);
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                const uint32_t s = src.at(x, y), d = dst.at(x, y);
                ASSERT_EQ(d >> 24, s >> 24) << c.index << " " << x << "," << y;
                uint32_t want;
                if (c.index == 23)
                    want = int(PixelLuminance(s)) < c.value ? 0 : 0xFFFFFFu;
                else
                    want = uint32_t(t[s >> 16 & 255]) << 16 | uint32_t(t[s >> 8 & 255]) << 8 | t[s & 255];
                ASSERT_EQ(d & 0xFFFFFFu, want) << c.index << " " << c.value << " " << x << "," << y;
            }
        if (c.index == 23 && c.value == 0) { EXPECT_EQ(dst.at(5, 5) & 0xFFFFFFu, 0xFFFFFFu); }
        if (c.index == 23 && c.value == 255) {
            EXPECT_EQ(dst.at(0, 0), 0x40FFFFFFu);  // luminance 255 stays white
            EXPECT_EQ(dst.at(1, 0) & 0xFFFFFFu, 0u);
        }
        DeleteKUV(p);
    }
}

// A target that cannot be locked was not written: no result, not FILTER_DONE.
TEST(AdjustFilters, AFailedLockIsNoResult) {
    for (int index : {18, 21, 22, 23}) {
        Header h(EnumFilters(index));
        Picture src(4, 4), dst(4, 4, 0x11223344u);
        src.pattern();
        FilterImage run = RunOf(src, dst);
        KUV* p = GetFilterDefKuv(&run, h.get());
        WrenTestFailNextLock(0);
        EXPECT_EQ(h->apply(&run, p, nullptr, h.get()), 0) << index;
        WrenTestFailNextLock(0);
        EXPECT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 1) << index;
        WrenTestFailNextLock(-1);
        EXPECT_EQ(dst.at(2, 2), 0x11223344u) << index;
        EXPECT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 0) << index;
        DeleteKUV(p);
    }
}

TEST(AdjustFilters, LuminanceHistogramCountsEveryPixel) {
    Picture p(13, 7, 0xFF000000u);
    p.at(0, 0) = 0x00FFFFFFu;  // 255, alpha not read
    p.at(1, 0) = 0xFF00FF00u;  // green alone: 11721 x 255 >> 14 = 182
    p.at(2, 0) = 0xFF0000FFu;  // blue alone: 18
    int32_t counts[256];
    ASSERT_EQ(LuminanceHistogram(p.im, counts), 1);
    EXPECT_EQ(std::accumulate(counts, counts + 256, 0), 13 * 7);
    EXPECT_EQ(counts[255], 1);
    EXPECT_EQ(counts[182], 1);
    EXPECT_EQ(counts[18], 1);
    EXPECT_EQ(counts[0], 13 * 7 - 3);
    WrenTestFailNextLock(0);
    EXPECT_EQ(LuminanceHistogram(p.im, counts), 0);
    WrenTestFailNextLock(-1);
    EXPECT_EQ(std::accumulate(counts, counts + 256, 0), 0);
}

// The colours a mapping computes from a table's closed form (brightness alone,
// posterize, levels with gamma 1, identity channels) equal the plain lookup of
// its tables, over the dialogs' ranges and at widths around the groups of four
// pixels; the other tables (contrast, gamma) are looked up as before.
TEST(AdjustFilters, ComputedColoursEqualTheTableLookups) {
    // Where the colours are expected to come from; a ramp whose exact value
    // lies on a half may come out either way in the table's float steps.
    enum Path { kComputed, kLookedUp, kEither };
    struct Tables {
        Table red, green, blue;
    };
    struct Case {
        std::string name;
        std::function<int32_t(WrenImage*, WrenImage*)> run;
        Tables tables;
        Path path;
    };
    auto same = [](const Table& t) { return Tables{t, t, t}; };
    std::vector<Case> cases;
    for (int b = -100; b <= 100; ++b)
        cases.push_back({"brightness " + std::to_string(b),
                         [b](WrenImage* t, WrenImage* s) { return BrightnessContrastImage(t, s, b, 0); },
                         same(BrightnessContrast(b, 0)), b != 0 ? kComputed : kLookedUp});
    for (int c : {-100, -30, 1, 40, 100})
        cases.push_back({"contrast " + std::to_string(c),
                         [c](WrenImage* t, WrenImage* s) { return BrightnessContrastImage(t, s, 20, c); },
                         same(BrightnessContrast(20, c)), kLookedUp});
    for (int n = 2; n <= 256; ++n)
        cases.push_back({"posterize " + std::to_string(n),
                         [n](WrenImage* t, WrenImage* s) { return PosterizeImage(t, s, n); }, same(Posterized(n)),
                         n <= 9 || n == 16 || n == 18 ? kComputed : n == 256 ? kLookedUp : kEither});
    // Levels: {RGB, red, green, blue}; the composed table of each colour.
    const LevelsChannel id{0, 255, 0, 255, 1.0f};
    struct LevelsCase {
        LevelsChannel rgb, red, green, blue;
        Path path;
    };
    std::vector<LevelsCase> levels = {
        {{20, 235, 16, 240, 1.0f}, id, id, id, kComputed},
        {id, {0, 255, 30, 200, 1.0f}, {10, 100, 0, 250, 1.0f}, {200, 201, 5, 250, 1.0f}, kComputed},
        {id, {0, 255, 77, 77, 1.0f}, id, {1, 254, 0, 255, 1.0f}, kComputed},
        {{20, 235, 16, 240, 1.4f}, id, id, id, kLookedUp},
        {id, {0, 255, 0, 255, 0.8f}, id, id, kLookedUp},
        {{0, 255, 255, 0, 1.0f}, id, id, id, kLookedUp},
        {{20, 235, 16, 240, 1.0f}, {0, 128, 0, 255, 1.0f}, id, id, kLookedUp},
    };
    for (int lo = 0; lo <= 250; lo += 25)
        for (int span : {1, 2, 5, 64, 127, 200, 255})
            for (int out : {0, 1, 100, 254, 255})
                if (lo + span <= 255) levels.push_back({id, id, {lo, lo + span, 255 - out, 255, 1.0f}, {lo, lo + span, 0, out, 1.0f}, kEither});
    for (const LevelsCase& l : levels) {
        LevelsValues v{};
        v.channel[0] = l.rgb, v.channel[1] = l.red, v.channel[2] = l.green, v.channel[3] = l.blue;
        Table t[4], composed[3];
        for (int k = 0; k < 4; ++k) LevelTable(v.channel[k], t[k].data());
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) composed[c][i] = t[0][t[c + 1][i]];
        cases.push_back({"levels " + std::to_string(l.green.lDomain) + ".." + std::to_string(l.green.uDomain) + " " +
                             std::to_string(l.blue.uRange),
                         [v](WrenImage* t, WrenImage* s) { return LevelsImage(t, s, v); },
                         Tables{composed[0], composed[1], composed[2]}, l.path});
    }
    int computed = 0;
    for (const Case& c : cases) {
        const uint32_t before = ComputedColorMappings();
        for (int w : {1, 3, 4, 5, 8, 11, 35}) {
            Picture src(w, (259 + w - 1) / w + 1), dst(w, src.h, 0x11223344u);
            for (int i = 0; i < w * src.h; ++i) {
                const uint32_t v = uint32_t(i) & 255;
                src.at(i % w, i / w) = uint32_t(i * 7 & 255) << 24 | v << 16 | ((v * 5 + 3) & 255) << 8 | (255 - v);
            }
            ASSERT_EQ(c.run(dst.im, src.im), 1) << c.name;
            ASSERT_TRUE(dst.padIntact()) << c.name << " width " << w;
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t s = src.at(x, y);
                    const uint32_t want = (s & 0xFF000000u) | uint32_t(c.tables.red[s >> 16 & 255]) << 16 |
                                          uint32_t(c.tables.green[s >> 8 & 255]) << 8 | c.tables.blue[s & 255];
                    ASSERT_EQ(dst.at(x, y), want) << c.name << " width " << w << " at " << x << "," << y;
                }
        }
        const uint32_t runs = ComputedColorMappings() - before;
        if (c.path == kComputed) { EXPECT_EQ(runs, 7u) << c.name; }
        if (c.path == kLookedUp) { EXPECT_EQ(runs, 0u) << c.name; }
        computed += runs == 7;
    }
    // A good part of the cases is computed: every one expected and more posterize counts.
    EXPECT_GT(computed, int(cases.size()) / 2);
}
