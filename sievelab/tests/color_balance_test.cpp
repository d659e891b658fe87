// Color Balance: the power tables, the four shadow and highlight cases, the
// balance across channels with preserve luminance, every storable shift sound,
// and the parameter arrays read as one colour axis across the tones.
#include <array>
#include <cstdlib>
#include <memory>

#include "color_adjust.h"
#include "fixture.h"

using namespace sieve_test;

namespace {

struct HeaderFree {
    void operator()(FilterHeader* h) const { std::free(h); }
};
using Header = std::unique_ptr<FilterHeader, HeaderFree>;
using Table = std::array<uint8_t, 256>;

struct Tables {
    Table r, g, b;
};
Tables Balance(std::array<int32_t, 3> red, std::array<int32_t, 3> green, std::array<int32_t, 3> blue, bool preserve) {
    Tables t;
    ColorBalanceTables(red.data(), green.data(), blue.data(), preserve, t.r.data(), t.g.data(), t.b.data());
    return t;
}
Table Identity() {
    Table t;
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return t;
}
bool NonDecreasing(const Table& t) {
    for (int i = 1; i < 256; ++i)
        if (t[i] < t[i - 1]) return false;
    return true;
}
// The first input that comes out at or above v.
int FirstReaching(const Table& t, int v) {
    for (int i = 0; i < 256; ++i)
        if (t[i] >= v) return i;
    return 256;
}

}  // namespace

TEST(ColorBalance, PowerTableKeepsTheEndsAndTakesBToA) {
    for (double a : {40.0, 96.0, 150.0}) {
        Table t;
        PowerTable(t.data(), a, 96);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[255], 255);
        EXPECT_NEAR(t[96], a, 1) << a;
        EXPECT_TRUE(NonDecreasing(t));
    }
    // a of 0 or below: the limiting table.
    for (double a : {0.0, -10.0}) {
        Table t;
        PowerTable(t.data(), a, 96);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i < 255 ? 0 : 255) << a << " " << i;
    }
}

TEST(ColorBalance, AllZeroIsTheIdentity) {
    for (bool preserve : {false, true}) {
        const Tables t = Balance({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, preserve);
        EXPECT_EQ(t.r, Identity()) << preserve;
        EXPECT_EQ(t.g, Identity()) << preserve;
        EXPECT_EQ(t.b, Identity()) << preserve;
    }
}

TEST(ColorBalance, PreserveLuminanceBalancesTheShiftsAcrossChannels) {
    // A red shadow shift of +20: red keeps its ramp, green's and blue's black point moves to 20.
    const Tables s = Balance({20, 0, 0}, {0, 0, 0}, {0, 0, 0}, true);
    EXPECT_EQ(s.r, Identity());
    EXPECT_EQ(s.g, s.b);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(s.g[i], 0) << i;
    EXPECT_EQ(s.g[21], 1);  // 255 / 235 per step
    EXPECT_EQ(s.g[255], 255);
    EXPECT_TRUE(NonDecreasing(s.g));
    // Equal positive highlight shifts cancel.
    const Tables h = Balance({0, 0, 40}, {0, 0, 40}, {0, 0, 40}, true);
    EXPECT_EQ(h.r, Identity());
    EXPECT_EQ(h.g, Identity());
    EXPECT_EQ(h.b, Identity());
    // A red highlight shift alone puts red's white point below 255.
    const Tables w = Balance({0, 0, 30}, {0, 0, 0}, {0, 0, 0}, true);
    EXPECT_EQ(FirstReaching(w.r, 255), 225);
    EXPECT_EQ(w.g, Identity());
}

TEST(ColorBalance, ShadowAndHighlightCasesWithoutPreserve) {
    // Case 2 (highlight 0): input 228 comes out as 128, inputs up to 100 as 0.
    Table t;
    ShadowHighlightTable(t.data(), -100, 0);
    EXPECT_EQ(t[228], 128);
    EXPECT_EQ(t[100], 0);
    EXPECT_EQ(t[255], 255);
    // Case 1 (highlight -1): 196 comes out near 128, the highlight table moves it less than a level.
    ShadowHighlightTable(t.data(), -100, -1);
    EXPECT_NEAR(t[196], 128, 1);
    EXPECT_EQ(t[100], 0);
    // Case 3 and case 4 keep both ends; a positive highlight reaches 255 early.
    ShadowHighlightTable(t.data(), 30, -30);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    ShadowHighlightTable(t.data(), 0, 50);
    EXPECT_EQ(FirstReaching(t, 255), 205);
    EXPECT_EQ(t[0], 0);
    // Without preserve each channel is its own: green and blue stay.
    const Tables solo = Balance({-100, 0, 0}, {0, 0, 0}, {0, 0, 0}, false);
    ShadowHighlightTable(t.data(), -100, 0);
    EXPECT_EQ(solo.r, t);
    EXPECT_EQ(solo.g, Identity());
}

// Every combination of the ends and the middle of the range, with and without
// preserve: every table sound and non-decreasing (with preserve a midtone sum
// of -300 gives the power table an a of 0; the sanitizers see any NaN converted).
TEST(ColorBalance, EveryStorableShiftGivesASoundTable) {
    const int32_t values[3] = {-100, 0, 100};
    int32_t v[9];
    for (int combo = 0; combo < 19683; ++combo) {
        for (int k = 0, c = combo; k < 9; ++k, c /= 3) v[k] = values[c % 3];
        for (bool preserve : {false, true}) {
            Table r, g, b;
            ColorBalanceTables(v, v + 3, v + 6, preserve, r.data(), g.data(), b.data());
            ASSERT_TRUE(NonDecreasing(r) && NonDecreasing(g) && NonDecreasing(b)) << combo << " " << preserve;
        }
    }
    // Midtones -100, +100, +100 with preserve: red is the limiting table.
    const Tables m = Balance({0, -100, 0}, {0, 100, 0}, {0, 100, 0}, true);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(m.r[i], i < 255 ? 0 : 255) << i;
    // Shifts beyond the range count as its ends.
    const Tables beyond = Balance({-900, 300, 1000}, {250, -250, 0}, {0, 0, -101}, false);
    const Tables ends = Balance({-100, 100, 100}, {100, -100, 0}, {0, 0, -100}, false);
    EXPECT_EQ(beyond.r, ends.r);
    EXPECT_EQ(beyond.g, ends.g);
    EXPECT_EQ(beyond.b, ends.b);
}

// "shadows" holds red across the three tones, "midtones" green, "highlights" blue.
TEST(ColorBalance, ApplyReadsEachArrayAsOneColourAxis) {
    Header h(EnumFilters(18));
    ASSERT_TRUE(h);
    Picture src(16, 16), dst(16, 16), expected(16, 16);
    src.pattern();
    FilterImage run = RunOf(src, dst);
    KUV* p = GetFilterDefKuv(&run, h.get());
    auto* s = dynamic_cast<KUV_Struct*>(p);
    EXPECT_TRUE(s->getVarAsBoolean("preserve luminance"));
    auto* shadows = dynamic_cast<KUV_Array*>(s->getVar("shadows"));
    auto* highlights = dynamic_cast<KUV_Array*>(s->getVar("highlights"));
    shadows->setVar(0, -40);     // red's shadows
    shadows->setVar(1, 25);      // red's midtones
    highlights->setVar(2, 60);   // blue's highlights
    s->setVar("preserve luminance", false);
    Progress progress;
    ASSERT_EQ(ApplyFilter(&run, p, &progress.record, h.get()), 0);
    EXPECT_EQ(progress.reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    const int32_t red[3] = {-40, 25, 0}, green[3] = {0, 0, 0}, blue[3] = {0, 0, 60};
    ASSERT_EQ(ColorBalanceImage(expected.im, src.im, red, green, blue, false), 1);
    EXPECT_TRUE(dst.sameAs(expected));
    EXPECT_TRUE(dst.padIntact());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(dst.at(x, y) >> 24, src.at(x, y) >> 24);
    DeleteKUV(p);
}
