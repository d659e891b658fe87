// The shot box's numbers and the store image's take request.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "shotbox/shot_numbers.h"

// Checks three free functions against tables of cases: the play-list number of an event and line,
// the reading of the number field, and the filling of a store image take request. The expectations
// are non-fatal, so one failing case does not hide the rest, and no state passes between the
// tests.
TEST(ShotNumbers, PlayListNumbersOfLines)
{
    struct Case { int32_t event, line, number; } cases[] = {
        {1, 1, 0}, {1, 2, 1}, {2, 1, 1000}, {2, 3, 1002}, {12, 998, 11997}, {101, 5, 100004}, {0, 1, -1}, {1, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotPlayListNumber(c.event, c.line), c.number) << c.event << "/" << c.line;
}

TEST(ShotNumbers, TheFieldIsReadAsADecimalNumberOfAtMost40Characters)
{
    // Holds 39 zeros, so one more digit fills the forty characters.
    const std::string forty(39, '0');
    struct Case { std::string text; int32_t number; } cases[] = {
        {"12", 12}, {"  7x", 7}, {"", 0}, {"abc", 0}, {"-3", -3}, {"+", 0},
        {"2147483647", INT32_MAX}, {"2147483648", 0}, {"-2147483648", INT32_MIN},
        {std::string(60, '9'), 0},                // far past 32 bits: no number, no overflow
        {forty + "5", 5},                         // the fortieth character is read
        {forty + "05", 0},                        // the forty-first is not
    };
    for (const Case& c : cases) EXPECT_EQ(ShotReadNumber(c.text.c_str()), c.number) << c.text;
    EXPECT_EQ(ShotReadNumber(nullptr), 0);
}

TEST(ShotNumbers, TheStoreImageRequestCarriesTheRecordsMotion)
{
    // Direction 0 negates the speed and keeps the frames; 1 and -1 keep the speed and negate the
    // frames.
    struct Case { int16_t direction; bool online; double speed; int32_t frames; uint32_t kind; } cases[] = {
        {0, false, -2.5, 10, 0x8000}, {1, false, 2.5, -10, 0x8000}, {-1, true, 2.5, -10, 0},
    };
    for (const Case& c : cases) {
        StoreImageMotion m;
        m.effect = 0;
        m.variant = 3;
        m.size = 7;
        m.frames = 10;
        m.speed = 2.5;
        m.direction = c.direction;
        CgTakeRequest q;
        FillStoreImageRequest(q, m, c.online, 0x1234, 17, 5);
        EXPECT_EQ(q.kind, c.kind);
        EXPECT_EQ(q.Speed(), c.speed) << c.direction;
        EXPECT_EQ(q.frames, c.frames) << c.direction;
        EXPECT_EQ(q.variant, 3);
        EXPECT_EQ(q.size, 7);
        EXPECT_EQ(q.Word(52), 0x1234);
        EXPECT_EQ(q.Word(56), 17);
        EXPECT_EQ(q.channels, 5u);
    }
}
