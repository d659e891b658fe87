// Levels and Level Curves: the level tables, the two-table mapping, channel
// histograms, and parameter objects from callers that the filters must survive.
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "color_adjust.h"
#include "fixture.h"
#include "kuv_pointer.h"

using namespace sieve_test;

namespace {

struct HeaderFree {
    void operator()(FilterHeader* h) const { std::free(h); }
};
using Header = std::unique_ptr<FilterHeader, HeaderFree>;
using Table = std::array<uint8_t, 256>;

Table Levels(int lD, int uD, int lR, int uR, float gamma) {
    Table t;
    LevelTable(LevelsChannel{lD, uD, lR, uR, gamma}, t.data());
    return t;
}
Table Identity() {
    Table t;
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return t;
}
KUV_Struct* StructOf(KUV* k) { return dynamic_cast<KUV_Struct*>(k); }

}  // namespace

TEST(Levels, TablesOfTheInputAndOutputRanges) {
    EXPECT_EQ(Levels(0, 255, 0, 255, 1), Identity());
    const Table black = Levels(50, 255, 0, 255, 1);
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(black[i], 0) << i;
    for (int i = 51; i < 256; ++i) EXPECT_NEAR(black[i], (i - 50) * 255.0 / 205, 1) << i;
    const Table inverted = Levels(0, 255, 255, 0, 1);
    // The curve's values are truncated towards 0 on the way down: within one level.
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(inverted[i], 255 - i, 1) << i;
    EXPECT_EQ(inverted[0], 255);
    EXPECT_EQ(inverted[255], 0);
    const Table bright = Levels(0, 255, 0, 255, 2);
    EXPECT_NEAR(bright[64], 255 * std::sqrt(64 / 255.0), 1);
    EXPECT_GT(bright[128], 170);
    // No middle part: below the black lRange, from the white up uRange (the later step).
    const Table crossed = Levels(200, 100, 10, 240, 1);
    EXPECT_EQ(crossed[50], 10);
    EXPECT_EQ(crossed[150], 240);
    EXPECT_EQ(crossed[255], 240);
}

// Stored values a caller can make: limited before they reach the table
// (the sanitizers see any write outside it and any NaN converted).
TEST(Levels, OutOfRangeLevelsAndGammasAreLimited) {
    EXPECT_EQ(Levels(-10, 400, 0, 255, 1), Identity());
    EXPECT_EQ(Levels(0, 255, -50, 900, 1), Identity());
    for (float g : {0.0f, -1.0f, NAN, INFINITY}) {
        const Table t = Levels(0, 255, 0, 255, g);
        for (int i = 1; i < 256; ++i) ASSERT_LE(t[i - 1], t[i]) << g << " " << i;
    }
    EXPECT_EQ(Levels(0, 255, 0, 255, NAN), Identity());
    EXPECT_EQ(Levels(0, 255, 0, 255, 0), Levels(0, 255, 0, 255, 0.01f));
    EXPECT_EQ(Levels(0, 255, 0, 255, 50), Levels(0, 255, 0, 255, 10));
}

TEST(Levels, ApplyMapsThroughTheChannelThenTheRgbTable) {
    Header h(EnumFilters(19));
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->name, "Levels");
    Picture src(16, 16), dst(16, 16);
    src.pattern();
    FilterImage run = RunOf(src, dst);
    EXPECT_EQ(h->createParams(nullptr, h.get()), nullptr);
    EXPECT_EQ(h->createParams(&run, nullptr), nullptr);
    KUV* p = GetFilterDefKuv(&run, h.get());
    ASSERT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 0);
    EXPECT_TRUE(dst.sameAs(src));  // the defaults leave every colour
    auto* rgb = StructOf(StructOf(p)->getVar("RGB"));
    auto* red = StructOf(StructOf(p)->getVar("red"));
    rgb->setVar("lDomain", -10);
    rgb->setVar("uDomain", 400);
    rgb->setVar("gamma", 0.0);
    red->setVar("lRange", 255);
    red->setVar("uRange", 0);
    Progress progress;
    ASSERT_EQ(ApplyFilter(&run, p, &progress.record, h.get()), 0);
    EXPECT_EQ(progress.reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    Table rgbTable = Levels(0, 255, 0, 255, 0.01f), redTable = Levels(0, 255, 255, 0, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t s = src.at(x, y), d = dst.at(x, y);
            ASSERT_EQ(d >> 24, s >> 24);
            ASSERT_EQ(d >> 16 & 255, rgbTable[redTable[s >> 16 & 255]]) << x << "," << y;
            ASSERT_EQ(d & 255, rgbTable[s & 255]);
        }
    EXPECT_TRUE(dst.padIntact());
    WrenTestFailNextLock(0);
    EXPECT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 1);
    WrenTestFailNextLock(-1);
    DeleteKUV(p);
}

TEST(Levels, ImageHistogramCountsOneChannel) {
    Picture p(10, 3, 0xFF102030u);
    p.at(0, 0) = 0xFFFF0000u;
    int32_t counts[256];
    for (int channel = 0; channel < 4; ++channel) {
        ASSERT_EQ(ImageHistogram(p.im, channel, 256, counts), 1);
        int32_t sum = 0;
        for (int32_t c : counts) sum += c;
        EXPECT_EQ(sum, 30) << channel;
    }
    ImageHistogram(p.im, 1, 256, counts);
    EXPECT_EQ(counts[0x10], 29);
    EXPECT_EQ(counts[0xFF], 1);
    ImageHistogram(p.im, 3, 256, counts);
    EXPECT_EQ(counts[0x30], 29);
    EXPECT_EQ(counts[0], 1);
    ImageHistogram(p.im, 0, 256, counts);
    EXPECT_EQ(counts[PixelLuminance(0xFF102030u)], 29);
}

TEST(Curves, DefaultsAreTheIdentityAndApplyReadsTheMapsAlone) {
    Header h(EnumFilters(20));
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->name, "Level Curves");
    Picture src(16, 16), dst(16, 16);
    src.pattern();
    FilterImage run = RunOf(src, dst);
    KUV* p = GetFilterDefKuv(&run, h.get());
    ASSERT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 0);
    EXPECT_TRUE(dst.sameAs(src));
    // The green map inverted; the knots say otherwise but do not count.
    auto* channels = dynamic_cast<KUV_Array*>(StructOf(p)->getVar("channel"));
    auto* green = StructOf(channels->getVar(2));
    auto* map = dynamic_cast<KUV_Array*>(green->getVar("map"));
    for (int i = 0; i < 256; ++i) map->setVar(i, 255 - i);
    ASSERT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(dst.at(x, y), src.at(x, y) ^ 0x0000FF00u) << x << "," << y;
    DeleteKUV(p);
}

// Parameter objects built by a caller: more knots than the record holds, a
// list shorter than its count, a short map, map values out of range, knots of
// doubles; read without overrunning, written back as ints at the count.
TEST(Curves, ReadingAndWritingSurviveAnyParameterObject) {
    Picture src(2, 2), dst(2, 2);
    FilterImage run = RunOf(src, dst);
    Header h(EnumFilters(20));
    KUV* p = GetFilterDefKuv(&run, h.get());
    auto* channels = dynamic_cast<KUV_Array*>(StructOf(p)->getVar("channel"));
    auto* rgb = StructOf(channels->getVar(0));
    auto* knots = dynamic_cast<KUV_Array*>(rgb->getVar("knot list"));
    for (int i = 2; i < 300; ++i) {
        KUV_Struct* k = CreateKUVStruct();
        k->addVar("x value", i * 0.5);
        k->addVar("y value", 1e9);
        knots->appendVar(static_cast<KUV*>(k));
        k->release();
    }
    rgb->setVar("num knots", 300);
    auto* red = StructOf(channels->getVar(1));
    red->setVar("num knots", 5);  // the list holds 2
    auto* redMap = dynamic_cast<KUV_Array*>(red->getVar("map"));
    while (redMap->countVars() > 10) redMap->removeVar(redMap->countVars() - 1);
    redMap->setVar(3, 300);
    redMap->setVar(4, -7);
    auto* values = std::make_unique<CurvesValues>().release();
    std::unique_ptr<CurvesValues> own(values);
    ReadCurves(StructOf(p), values);
    EXPECT_EQ(values->channel[0].knotCount, 256);
    EXPECT_EQ(values->channel[0].knotX[255], 127);  // 127.5, read as an int
    EXPECT_EQ(values->channel[0].knotY[255], 255);
    EXPECT_EQ(values->channel[1].knotCount, 2);
    EXPECT_EQ(values->channel[1].map[3], 255);
    EXPECT_EQ(values->channel[1].map[4], 0);
    EXPECT_EQ(values->channel[1].map[9], 9);
    EXPECT_EQ(values->channel[1].map[200], 200);  // missing entries: the identity
    // Written back: the lists at their counts, knots and map as ints.
    values->channel[0].knotCount = 3;
    values->channel[1].knotCount = 4;
    values->channel[1].knotX[3] = 77;
    WriteCurves(StructOf(p), *values);
    EXPECT_EQ(knots->countVars(), 3);
    EXPECT_EQ(rgb->getVarAsInt("num knots"), 3);
    auto* redKnots = dynamic_cast<KUV_Array*>(red->getVar("knot list"));
    ASSERT_EQ(redKnots->countVars(), 4);
    EXPECT_EQ(StructOf(redKnots->getVar(3))->getVarAsInt("x value"), 77);
    EXPECT_EQ(StructOf(knots->getVar(0))->getVar("x value")->getType(), KUV_TYPE_INT);
    EXPECT_EQ(redMap->countVars(), 256);
    EXPECT_EQ(redMap->getVarAsInt(3), 255);
    // And the filter maps with the limited map.
    ASSERT_EQ(ApplyFilter(&run, p, nullptr, h.get()), 0);
    DeleteKUV(p);
}
