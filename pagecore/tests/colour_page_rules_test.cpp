// Units, texture words, pattern bytes and gradient rules of the colour edit and
// background pages.
#include <gtest/gtest.h>

#include "edit/colour_page_rules.h"

TEST(ColourPageRules, PercentAndAngleUnits) {
    struct Case {
        int percent, byte;
    };
    // 49 % is 124.95 (down), 50 % is 127.5 (up), 51 % is 130.05 (up).
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{49, 124}, Case{50, 128}, Case{51, 131}, Case{100, 255},
                          Case{-5, 0}, Case{140, 255}})
        EXPECT_EQ(ColourPercentToByte(c.percent), c.byte) << c.percent;
    for (const Case& c : {Case{0, 0}, Case{50, 128}, Case{100, 255}, Case{49, 127}})
        EXPECT_EQ(ColourByteToPercent(c.byte), c.percent) << c.byte;
    // 64 shows as 25 %, which alone would store 63: unmoved, 64 stays.
    EXPECT_EQ(ColourPercentKeep(25, 25, 64), 64);
    EXPECT_EQ(ColourPercentKeep(26, 25, 64), 66);
    EXPECT_EQ(ColourPercentKeep(25, 25, 300), 255);
    EXPECT_EQ(ColourAngleStored(45), 90);
    EXPECT_EQ(ColourAngleShown(90), 45);
    EXPECT_EQ(ColourAngleShown(-91), -45);  // toward zero
    EXPECT_EQ(ColourAngleShown(179), 89);
}

TEST(ColourPageRules, PartSettlesOnEqualColours) {
    struct Case {
        int part;
        bool equal;
        int settled;
    };
    for (const Case& c : {Case{2, true, 2}, Case{2, false, 0}, Case{0, true, 2}, Case{1, true, 2}, Case{1, false, 1},
                          Case{0, false, 0}})
        EXPECT_EQ(ColourPartSettle(c.part, c.equal), c.settled) << c.part << c.equal;
}

TEST(ColourPageRules, TextureWordOfTheControls) {
    struct Case {
        ColourTextureControls controls;
        uint32_t keep, word;
    };
    const Case cases[] = {
        {{false, false, false, false, 0, 2}, 0x05, 0x0005},            // top edge: mapping 0
        {{true, false, false, false, 0, 0}, 0x3F, 0x20BF},             // tint, aligned to the object
        {{false, true, true, false, 1, 1}, 0xFFC1, 0x1D41},            // index kept, bits 6-15 rebuilt
        {{false, false, false, false, 2, 3}, 0, 0x3A00},               // blue, screen
        {{false, false, false, false, 3, 0}, 0, 0x2800},               // green
        {{false, false, false, false, 4, 1}, 0, 0x1E00},               // alpha
        {{false, false, false, true, 0, 3}, 0x02, 0xE002},             // sized: mapped to the object
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourTextureWord(c.keep, c.controls), c.word) << std::hex << c.word;
        // Reading the word gives the controls back (a sized word reads object mapping).
        const ColourTextureControls back = ColourTextureRead(c.word);
        EXPECT_EQ(ColourTextureWord(c.word, back), c.word) << std::hex << c.word;
        EXPECT_EQ(back.composite, c.controls.composite);
    }
    // Bits 9-11 that name no composite read as none.
    EXPECT_EQ(ColourTextureRead(0x600).composite, 0);
    // A texture dialog result keeps bits 6-15.
    EXPECT_EQ(ColourTextureWithIndex(0xE1C3, 5), 0xE1C5u);
    EXPECT_EQ(ColourTextureWithIndex(0x0041, 0x47), 0x0047u);
}

TEST(ColourPageRules, GradientStartStaysAboveTheEnd) {
    struct Case {
        GradientPair shown;
        bool start, constrain;
        GradientPair result;
    };
    const Case cases[] = {
        {{30, 20}, true, false, {30, 20}},  // start above the end: alone
        {{30, 40}, true, false, {30, 30}},  // start below: the end follows
        {{30, 60}, false, false, {60, 60}}, // end above: the start follows
        {{75, 60}, false, false, {75, 60}},
        {{80, 25}, true, true, {80, 80}},   // constrained: together
        {{75, 10}, false, true, {10, 10}},
    };
    for (const Case& c : cases) {
        const GradientPair r = GradientEdit(c.shown, c.start, c.constrain);
        EXPECT_EQ(r.start, c.result.start);
        EXPECT_EQ(r.end, c.result.end);
    }
}

TEST(ColourPageRules, PatternByteGroupAndSize) {
    struct Case {
        int byte, group, size, line;
    };
    for (const Case& c : {Case{0, 0, 1, 0}, Case{57, 5, 8, 4}, Case{239, 23, 10, 20}, Case{250, 23, 1, 20},
                          Case{255, 23, 6, 20}})
    {
        EXPECT_EQ(PatternGroupOf(c.byte), c.group) << c.byte;
        EXPECT_EQ(PatternSizeOf(c.byte), c.size) << c.byte;
        EXPECT_EQ(PatternLineOf(PatternGroupOf(c.byte)), c.line) << c.byte;
    }
    EXPECT_EQ(PatternByte(5, 8), 57);
    EXPECT_EQ(PatternByte(30, 12), 239);
    // A stored byte past the table survives until the shown pattern changes.
    EXPECT_EQ(PatternByteWrite(250, 23, 1), 250);
    EXPECT_EQ(PatternByteWrite(250, 23, 2), 231);
    EXPECT_EQ(PatternByteWrite(250, 22, 1), 220);
    EXPECT_EQ(PatternByteWrite(57, 5, 8), 57);
}
