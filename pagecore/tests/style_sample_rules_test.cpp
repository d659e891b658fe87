// The arithmetic of style samples: scaling to the sample height, the line's
// place in its box, button sizes and the sample cache's checks.
#include <gtest/gtest.h>

#include <string.h>

#include "samples/sample_rules.h"

namespace {

// The height becomes the scale and the width follows in proportion: 80 x 40 at 40 gives 40 x 20.
// Edge and shadow keep their percentage of the height, with at least 4 % for one that is not zero:
// edge 1 of 80 would shrink to nothing, but 4 % of 40 is 1.6, stored as 1. A negative scale uses
// its absolute value and drops both.
TEST(StyleSampleRules, ScaleKeepsProportionAndShares) {
    struct Case {
        const char* what;
        int32_t scale;
        bool newStyle;
        SampleTextSize in, out;
        int plain;
    } cases[] = {
        {"40 on 80 x 40, edge 2", 40, false, {80, 40, 2, 0}, {40, 20, 1, 0}, 0},
        {"edge 1 keeps 4 %", 40, false, {80, 40, 1, 0}, {40, 20, 1, 0}, 0},
        {"large share kept", 40, false, {80, 40, 16, 8}, {40, 20, 8, 4}, 0},
        {"zero edge stays zero", 40, false, {80, 40, 0, 0}, {40, 20, 0, 0}, 0},
        {"width 0 is proportion 1", 30, false, {60, 0, 0, 0}, {30, 30, 0, 0}, 0},
        {"new style keeps edge and shadow", 40, true, {80, 40, 2, 3}, {40, 20, 2, 3}, 0},
        {"negative scale is plain", -24, false, {80, 40, 6, 5}, {24, 12, 0, 0}, 1},
        {"negative scale plain for new style too", -24, true, {80, 40, 6, 5}, {24, 12, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // The sizes are changed in place, so each row works on a copy.
        SampleTextSize s = c.in;
        EXPECT_EQ(SampleScaleText(c.scale, c.newStyle, &s), c.plain) << c.what;
        EXPECT_EQ(s.height, c.out.height) << c.what;
        EXPECT_EQ(s.width, c.out.width) << c.what;
        EXPECT_EQ(s.edge, c.out.edge) << c.what;
        EXPECT_EQ(s.shadow, c.out.shadow) << c.what;
    }
}

TEST(StyleSampleRules, LinePlacedInTheBox) {
    // Box 128 x 24: baseline 19 down; plain starts at 4, styled centres.
    SampleLinePlace p = SamplePlaceLine(0, 128, 24, 40, 16, 3, 1, true);
    EXPECT_EQ(p.baseline, 19);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.top, 19 - 16 * 3 / 5);
    // The first argument moves the line down by 10. A styled line is centred at (128 - 40) / 2 =
    // 44.
    p = SamplePlaceLine(10, 128, 24, 40, 16, 3, 1, false);
    EXPECT_EQ(p.baseline, 29);
    EXPECT_EQ(p.x, 44);
    // Centring would give (128 - 300) / 2, a negative start, so it is held at 0.
    p = SamplePlaceLine(0, 128, 24, 300, 16, 0, -1, false);  // wider than the box; no metrics
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.top, p.baseline);
}

// The reduced sizes fit three quarters rounded down: 34 gives 25 and 54 gives 40. Large doubles
// kind 1 after that reduction, 25 to 50, and leaves kind 2 as it is.
TEST(StyleSampleRules, ButtonSizes) {
    struct Case {
        int kind;
        bool reduced, large;
        int32_t size;
    } cases[] = {{1, false, false, 34}, {2, false, false, 54}, {1, true, false, 25},
                 {2, true, false, 40},  {1, false, true, 68},  {2, false, true, 54}, {1, true, true, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(StyleButtonSizeFor(c.kind, c.reduced, c.large), c.size) << c.kind << c.reduced << c.large;
}

TEST(StyleSampleRules, CacheCheckValueAndRecordLength) {
    unsigned char table[256];
    for (int i = 0; i < 256; ++i) table[i] = (unsigned char)i;
    const uint32_t base = SampleCacheCheckValue(table, sizeof table, 24);
    EXPECT_EQ(SampleCacheCheckValue(table, sizeof table, 24), base);
    EXPECT_NE(SampleCacheCheckValue(table, sizeof table, 25), base);
    // One changed bit in the table has to change the value, or a stale cache would pass for a
    // current one.
    table[100] ^= 1;
    EXPECT_NE(SampleCacheCheckValue(table, sizeof table, 24), base);
    EXPECT_NE(SampleCacheCheckValue(table, 128, 24), base);
    // A record needs 512 bytes per unit of sample height, 512 * 24 = 12288 here. Longer ones pass,
    // and height 0 is refused although any length would cover it.
    EXPECT_EQ(SampleCacheRecordUsable(512 * 24, 24), 1);
    EXPECT_EQ(SampleCacheRecordUsable(512 * 24 - 1, 24), 0);  // a shorter (damaged) record
    EXPECT_EQ(SampleCacheRecordUsable(512 * 20, 24), 0);      // another sample height
    EXPECT_EQ(SampleCacheRecordUsable(512 * 30, 24), 1);
    EXPECT_EQ(SampleCacheRecordUsable(512, 0), 0);
}

}  // namespace
