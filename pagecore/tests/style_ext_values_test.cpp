// The value rules of the extended style's pages.
#include <gtest/gtest.h>

#include <cmath>

#include "stylepages/style_ext_values.h"

// The word holds one hidden bit per edge, at edge - 1, so edge 3 is 0x0004. The 0x0400 bit follows
// the last argument: 0x0415 with hidden and inside both false loses 0x0004 and 0x0400 and leaves
// 0x0011. Edge 11 lands on that same 0x0400 bit, where either flag sets it. Edges out of range go
// to the nearest end: 0 and -7 act on bit 0, 20 on bit 10.
TEST(StyleExtValues, VisibilityWordKeepsOtherBitsAndClampsTheEdge) {
    struct Case {
        uint16_t word;
        int edge;
        bool hidden, inside;
        uint16_t expected;
    };
    const Case cases[] = {
        {0x0000, 3, true, false, 0x0004},  {0x0411, 3, true, true, 0x0415},  {0x0415, 3, false, true, 0x0411},
        {0x0415, 3, false, false, 0x0011}, {0xF000, 1, false, false, 0x0000}, // bits above 10 cleared
        {0x0000, 11, true, false, 0x0400}, {0x0000, 11, false, true, 0x0400}, {0x0400, 11, false, false, 0x0000},
        {0x0000, 0, true, false, 0x0001},  {0x0000, 20, true, false, 0x0400}, {0x03FF, -7, false, false, 0x03FE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleEdgeVisibilityWord(c.word, c.edge, c.hidden, c.inside), c.expected)
            << std::hex << c.word << " edge " << std::dec << c.edge;
    // The result is the value plus one, held to 1..11, so it can go straight into the edge bit
    // arithmetic whatever comes in.
    for (int v : {-100, 0, 1, 5, 10, 11, 200}) {
        const int edge = StyleFragmentEdge(v);
        EXPECT_GE(edge, 1);
        EXPECT_LE(edge, 11);
    }
    EXPECT_EQ(StyleFragmentEdge(3), 4);
    EXPECT_TRUE(StyleEdgeHidden(0x0004, 3));
    EXPECT_FALSE(StyleEdgeHidden(0x0004, 2));
}

TEST(StyleExtValues, KindWordsFromOutsideAreChecked) {
    struct Case {
        uint32_t lParam;
        bool ok;
        uint32_t word;
    };
    // The low half of lParam is a layer counted from 1 and the high half an edge: 0x00030002 gives
    // layer 1 and edge 3, stored as 0x0301. Layer 0, layer 7 and edge 12 are refused, while edge
    // 11 still passes.
    const Case cases[] = {
        {0x000C0009, false, 0}, {0, false, 0}, {7, false, 0}, {0x000C0002, false, 0},
        {2, true, 0x0001},      {0x00030002, true, 0x0301}, {0x000B0002, true, 0x0B01}, {6, true, 0x0005},
    };
    for (const Case& c : cases) {
        uint32_t word = 0xDEAD;
        EXPECT_EQ(StyleKindWordOfRefresh(c.lParam, &word), c.ok) << std::hex << c.lParam;
        // The word is compared just for accepted input; what a refused call leaves in it is not
        // part of the rule.
        if (c.ok) EXPECT_EQ(word, c.word) << std::hex << c.lParam;
    }
    struct Pick {
        int set;
        uint32_t setWord;
        int swatch;
        bool ok;
        uint32_t word;
    };
    const Pick picks[] = {
        {2, 0x0301, 5, true, 0x0601},  // set 2's edge layer: edge = swatch + 1
        {2, 0x0301, 10, true, 0x0B01}, {5, 0x0001, 4, true, 0x0000},  // Sheen swatch 4: the face layer
        {5, 0x0001, 3, true, 0x0001},  {3, 0x0002, 40, false, 0},      {3, 0x0002, -1, false, 0},
    };
    for (const Pick& p : picks) {
        uint32_t word = 0xDEAD;
        EXPECT_EQ(StylePickerKindWord(p.set, p.setWord, p.swatch, &word), p.ok) << p.set << " " << p.swatch;
        if (p.ok) EXPECT_EQ(word, p.word) << p.set << " " << p.swatch;
    }
}

// Up to layer 3 the start is stored with 192 added and the end with 64, so an end of -100 becomes
// -36. A start of 400 stops at 300 and gives 492.
TEST(StyleExtValues, GradientAngleMixAndTextureWords) {
    EXPECT_EQ(StyleStartStored(0, 0), 192);
    EXPECT_EQ(StyleEndStored(0, -100), -36);
    EXPECT_EQ(StyleStartStored(2, 400), 492);
    EXPECT_EQ(StyleEndStored(4, -100), -100);  // no bias past the depth layer
    EXPECT_EQ(StyleStartShown(1, 192), 0);
    EXPECT_EQ(StyleEndShown(3, 20), 20);
    EXPECT_EQ(StyleAngleStored(45), 90);
    EXPECT_EQ(StyleAngleStored(120), 180);
    EXPECT_EQ(StyleHalfAngle(-91), -45);
    // The mix is stored as twice its distance from 50 and held to -100..100: 0 gives -100, and 150
    // is cut to 100. Going back, an odd stored value loses its half, so 1 shows as 50.
    const int mixes[][2] = {{50, 0}, {0, -100}, {100, 100}, {150, 100}, {-3, -100}};
    for (auto& m : mixes) EXPECT_EQ(StyleMixStored(m[0]), m[1]) << m[0];
    EXPECT_EQ(StyleMixShown(0), 50);
    EXPECT_EQ(StyleMixShown(-100), 0);
    EXPECT_EQ(StyleMixShown(1), 50);
    // A rebuild keeps the low 5, drops 0x80, 0xE00 and 0x3000, and sets or clears 0xC000 by the
    // flag.
    EXPECT_EQ(StyleExtTextureWord(5 | 0x80 | 0xE00 | 0x3000, true), 0xC005u);
    EXPECT_EQ(StyleExtTextureWord(0xC005, false), 0x0005u);
    struct Layer {
        uint32_t last;
        int set, index, layer;
    };
    // A remembered layer is stored plus one, so 5 means layer 4 and 1 means layer 0, while 0 means
    // none and the page index decides.
    const Layer layers[] = {{0, 7, 3, 2}, {0, 3, 2, 2}, {0, 3, 1, 1}, {5, 3, 0, 4}, {1, 7, 3, 0}};
    for (const Layer& l : layers) EXPECT_EQ(StyleTexturePageLayer(l.last, l.set, l.index), l.layer);
    EXPECT_TRUE(StyleLayerHasMix(3));
    EXPECT_FALSE(StyleLayerHasMix(4));
    EXPECT_FALSE(StyleLayerHasOffsets(3));
}

TEST(StyleExtValues, RampPreviewRecordMatchesAHandBuiltOne) {
    StyleRampSource s{};
    s.parts[0] = {0x112233, 0x40};
    s.parts[1] = {0x0000FF, 0};
    s.parts[2] = {0x00FF00, 255};
    s.parts[3] = {0xFF0000, 0x10};
    s.parts[4] = {0x808080, 0};
    s.layer = 0;
    s.start = 192 + 100;
    s.end = 64 + 50;
    s.angle = 90;
    s.textHeight = 30;
    const RampRecord r = StyleRampPreviewRecord(s);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.corner1, 0xBF332211u);  // blue, green, red, alpha = 255 - transparency
    EXPECT_EQ(r.corner2, 0xFFFF0000u);
    EXPECT_EQ(r.corner3, 0xEF0000FFu);  // part 3 goes third
    EXPECT_EQ(r.corner4, 0x0000FF00u);  // part 2 last
    EXPECT_EQ(r.bandColour, 0xFF808080u);
    // The expected values repeat the float steps, because a double 0.0044444446 would differ by
    // more than this comparison allows. The start 192 + 100 counts as 100 and gives the size; the
    // end 64 + 50 counts as 50 and gives the offset 0.5.
    EXPECT_DOUBLE_EQ(r.size, 30.0 * 100.0 * double(0.0044444446f));
    EXPECT_DOUBLE_EQ(r.angle, double(float(90) * 0.5f) * 0.017444444444444446);
    EXPECT_DOUBLE_EQ(r.offset, 0.5);
    // Past the depth layer the positions carry no bias.
    s.layer = 3;
    s.start = 100;
    s.end = -20;
    const RampRecord shadow = StyleRampPreviewRecord(s);
    EXPECT_DOUBLE_EQ(shadow.size, 30.0 * 100.0 * double(0.0044444446f));
    EXPECT_DOUBLE_EQ(shadow.offset, -0.2);
}
