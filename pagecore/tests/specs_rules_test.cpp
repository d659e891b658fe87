// What the attribute pages show for stored values and store for shown ones.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/specs_rules.h"

TEST(SpecsRules, EdgeByteWritesEachComboItsOwnBits) {
    struct Case { uint8_t before; int combo, item, graphic; uint8_t after; } cases[] = {
        {0x80, EDGE_COMBO_TYPE, 1, 0, 0x81},        // Emboss keeps the inner-bevel bit
        {0x83, EDGE_COMBO_TYPE, 3, 0, 0x03},        // Bevel Out clears it
        {0x01, EDGE_COMBO_TYPE, 4, 0, 0x83},        // Bevel In sets it
        {0x02, EDGE_COMBO_TYPE, 4, 1, 0x02},        // graphics take no edge type
        {0x04, EDGE_COMBO_COLOUR, 1, 0, 0x08},      // single colour: bit 3 alone
        {0x00, EDGE_COMBO_COLOUR, 2, 1, 0x0C},      // match edge: bits 2 and 3
        {0x0F, EDGE_COMBO_COLOUR, 0, 0, 0x03},
        {0xF3, EDGE_COMBO_PROFILE, 2, 0, 0xA3},     // profile replaces bits 4-6
        {0x00, EDGE_COMBO_PROFILE, 4, 1, 0x40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdgeByteWrite(c.before, c.combo, c.item, c.graphic), c.after)
            << int(c.before) << " " << c.combo << " " << c.item;
}

TEST(SpecsRules, EdgeByteReadsBackWhatWasChosen) {
    // Bevel Out then a reload shows Bevel Out; Bevel In disables the colour options.
    const uint8_t out = EdgeByteWrite(0, EDGE_COMBO_TYPE, 3, 0), in = EdgeByteWrite(0, EDGE_COMBO_TYPE, 4, 0);
    const EdgeCombosView o = EdgeByteRead(out, EDGE_SHOW_TEXT), i = EdgeByteRead(in, EDGE_SHOW_TEXT);
    EXPECT_EQ(o.type, 3);
    EXPECT_TRUE(o.profileEnabled && o.colourEnabled);
    EXPECT_EQ(i.type, 4);
    EXPECT_TRUE(i.profileEnabled);
    EXPECT_FALSE(i.colourEnabled);
    struct Case { uint8_t byte; int how; int type, colour, profile, profileOn, colourOn; uint8_t after; } cases[] = {
        {0x02, EDGE_SHOW_TEXT, 2, 0, 0, 0, 0, 0x02},       // Glow: no bevel controls
        {0x5B, EDGE_SHOW_TEXT, 3, 1, 5, 1, 1, 0x5B},       // bevel, single colour, profile 5
        {0x0F, EDGE_SHOW_TEXT, 3, 2, 0, 1, 1, 0x0F},
        {0x81, EDGE_SHOW_GRAPHIC, 0, 2, 0, 1, 0, 0x8D},    // a graphic's bit 7 sets match edge
        {0x31, EDGE_SHOW_GRAPHIC, 0, 0, 3, 1, 1, 0x31},
        {0x33, EDGE_SHOW_NONE, 0, 0, 0, 0, 0, 0x33},
    };
    for (const Case& c : cases) {
        const EdgeCombosView v = EdgeByteRead(c.byte, c.how);
        EXPECT_EQ(v.type, c.type) << int(c.byte);
        EXPECT_EQ(v.colour, c.colour) << int(c.byte);
        EXPECT_EQ(v.profile, c.profile) << int(c.byte);
        EXPECT_EQ(v.profileEnabled, c.profileOn) << int(c.byte);
        EXPECT_EQ(v.colourEnabled, c.colourOn) << int(c.byte);
        EXPECT_EQ(v.byte, c.after) << int(c.byte);
    }
}

TEST(SpecsRules, ShadowCodesRoundTrip) {
    struct Case { int kind, softness, code; } cases[] = {{0, 7, 0}, {1, 0, 1}, {2, 12, 2}, {3, 7, 15}, {3, 0, 8}, {3, 29, 37}, {3, 50, 37}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShadowTypeCode(c.kind, c.softness), c.code) << c.kind << "/" << c.softness;
        int kind = -1, softness = -1;
        ShadowTypeDecode(c.code, &kind, &softness);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(softness, c.kind == SHADOW_SOFT ? std::min(c.softness, 29) : int(SHADOW_SOFTNESS_DEFAULT));
    }
}

TEST(SpecsRules, WidthAndItsPercentageOfTheHeight) {
    // Constrain on, height 40, a = 1: width 40 is 100 %, and 100 % is 40 again.
    EXPECT_DOUBLE_EQ(TypeWidthPercent(40, 40, 1.0), 100.0);
    int16_t w = 0;
    ASSERT_EQ(TypeWidthFromPercent(40, 1.0, TypeWidthPercent(40, 40, 1.0), &w), 1);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(TypeWidthReset(40, 1.0), 40);
    EXPECT_DOUBLE_EQ(TypeWidthPercentStep(40, 1.0), 2.5);
    struct Case { int height; double a, percent; int16_t width; } cases[] = {
        {50, 1.0, 55.0, 27}, {40, 0.9, 100.0, 36}, {30, 1.125, 200.0, 67}, {41, 1.0, 100.0, 41}};
    for (const Case& c : cases) {
        ASSERT_EQ(TypeWidthFromPercent(c.height, c.a, c.percent, &w), 1);
        EXPECT_EQ(w, c.width) << c.height << " " << c.percent;
    }
}

TEST(SpecsRules, HeightZeroGivesAFinitePercentageAndNeverAnInfiniteWidth) {
    // A loaded element of height 0 shows its width against a height of 1.
    for (double a : {1.0, 0.9, 0.0}) {
        EXPECT_TRUE(std::isfinite(TypeWidthPercent(40, 0, a))) << a;
        EXPECT_TRUE(std::isfinite(TypeWidthPercentStep(0, a))) << a;
    }
    EXPECT_DOUBLE_EQ(TypeWidthPercent(40, 0, 1.0), 4000.0);
    int16_t w = 77;
    EXPECT_EQ(TypeWidthFromPercent(0, 1.0, 4000.0, &w), 1);
    EXPECT_EQ(w, 0);
    // Values that are not finite or do not fit are refused and leave the width.
    w = 77;
    EXPECT_EQ(TypeWidthFromPercent(40, 1.0, INFINITY, &w), 0);
    EXPECT_EQ(TypeWidthFromPercent(40, 1.0, NAN, &w), 0);
    EXPECT_EQ(TypeWidthFromPercent(999, 1.0, 1e9, &w), 0);
    EXPECT_EQ(w, 77);
}

TEST(SpecsRules, SafeTitleEdgesStayOffTheOppositeEdge) {
    const int32_t area[4] = {10, 10, 90, 90};
    struct Case { int edge, value, want; } cases[] = {
        {0, 95, 89}, {0, -5, 0}, {1, 90, 89}, {2, 5, 11}, {2, 120, 100}, {3, 10, 11}, {3, 50, 50}};
    for (const Case& c : cases) EXPECT_EQ(SafeTitleLimitEdge(area, c.edge, c.value), c.want) << c.edge << " " << c.value;
}

TEST(SpecsRules, TabStopsKeepTwoPixelsFromTheirNeighbours) {
    int16_t tabs[16] = {67, 180, 360, 540, 652, 700, 710, 715, 690, 700, 720, 720, 720, 720, 720, 720};
    struct Case { int index, value, want; } cases[] = {
        {0, 500, 178},  // the first against the second
        {0, -4, 0},
        {5, 800, 708},  // dragged past stop 6: 2 pixels before it
        {5, 100, 654},
        {9, 900, 719},  // stop 9 against the page width
        {9, 100, 692},
        {15, 900, 719}, // the last stop too: there is no 17th
        {15, 10, 719},  // its neighbour at the edge: the page edge still holds
    };
    for (const Case& c : cases) EXPECT_EQ(TabStopClamp(tabs, c.index, c.value, 720), c.want) << c.index;
    EXPECT_EQ(TabStopFromPercent(720, 50.0), 360);
    EXPECT_EQ(TabStopFromPercent(720, 33.3), 239);
    EXPECT_DOUBLE_EQ(TabStopPercent(360, 720), 50.0);
    EXPECT_DOUBLE_EQ(TabStopPercent(360, 0), 0.0);
}

TEST(SpecsRules, FontBrowserRowsNeverPassTheLastFont) {
    struct Case { int position, total, first; } cases[] = {
        {0, 40, 0}, {35, 40, 35}, {36, 40, 35}, {99, 40, 35}, {-3, 40, 0}, {2, 3, 0}, {0, 0, 0}, {1, 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(FontBrowserFirstRow(c.position, c.total, 5), c.first) << c.position << "/" << c.total;
}

TEST(SpecsRules, ScrollStripSteps) {
    // A pattern strip: range 0..23, page 4, step 1.
    struct Case { int code, thumb, from, to, handled; } cases[] = {
        {0, 0, 5, 4, 1}, {0, 0, 0, 0, 1}, {1015, 0, 5, 4, 1}, {1, 0, 20, 20, 1}, {1014, 0, 19, 20, 1},
        {2, 0, 2, 0, 1}, {3, 0, 18, 20, 1}, {4, 12, 3, 12, 1}, {5, 7, 3, 7, 1}, {8, 0, 23, 20, 1},
        {6, 0, 9, 9, 0}, {7, 0, 9, 9, 0}};
    for (const Case& c : cases) {
        int32_t pos = c.from;
        EXPECT_EQ(ScrollStripStep(0, 23, 4, 1, c.code, c.thumb, &pos), c.handled) << c.code;
        EXPECT_EQ(pos, c.to) << c.code << " from " << c.from;
    }
}

TEST(SpecsRules, SmallDialogArithmetic) {
    EXPECT_EQ(UpdateJobMask(1, 1, 1, 1, 1), 0x80000071u);
    EXPECT_EQ(UpdateJobMask(0, 0, 1, 0, 1), 0x50u);
    // The page copy never reads past the record, also on a full page.
    EXPECT_EQ(UpdateJobCopyBytes(1000, 261378), 1016u);
    EXPECT_EQ(UpdateJobCopyBytes(261378, 261378), 261378u);
    EXPECT_EQ(UpdateJobCopyBytes(261370, 261378), 261378u);
    struct Page { int position, extent, page; } pages[] = {{0, 486, 1}, {486, 486, 2}, {1457, 486, 3}, {10, 0, 1}};
    for (const Page& p : pages) EXPECT_EQ(GeneralSpecsPageOf(p.position, p.extent), p.page) << p.position;
    struct Round { double v; int want; } rounds[] = {{127.5, 128}, {127.49, 127}, {200.2, 201}, {0.9, 0}};
    for (const Round& r : rounds) EXPECT_EQ(RoundAwayFromMiddle(r.v), r.want) << r.v;
}
