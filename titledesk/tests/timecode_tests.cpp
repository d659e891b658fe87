// Timecode arithmetic, styles and parsing at both frame rates.
#include <gtest/gtest.h>

#include <string.h>

#include "timecode/timecode.h"

namespace {

// One byte per field with the hours on top, so TC(1, 2, 3, 4) is 0x01020304. Nothing is masked,
// which lets a case hold 70 frames or 60 seconds on purpose; hours above 127 would reach the sign
// bit.
constexpr Timecode TC(int h, int m, int s, int f) { return h << 24 | m << 16 | s << 8 | f; }

// Sets the frame rate for one test and puts it back.
struct Rate {
    // The member initializer runs before the constructor body, so this holds the rate from before
    // the change.
    int32_t before = TimecodeGetFrameRate();
    explicit Rate(int32_t rate) { TimecodeSetFrameRate(rate); }
    ~Rate() { TimecodeSetFrameRate(before); }
};

struct Case {
    int rate;
    Timecode a, b, expected;
};

}  // namespace

// The first expectation holds in whatever order the tests run because the others change the rate
// under a Rate, which restores it.
TEST(Timecode, RateIsThirtyUntilSetAndNeverZero)
{
    EXPECT_EQ(TimecodeGetFrameRate(), 30);
    Rate r(25);
    TimecodeSetFrameRate(0);
    EXPECT_EQ(TimecodeGetFrameRate(), 25);
}

TEST(Timecode, FieldsTruncateTowardZero)
{
    EXPECT_EQ(TimecodeHours(TC(1, 2, 3, 4)), 1);
    EXPECT_EQ(TimecodeMinutes(TC(1, 2, 3, 4)), 2);
    EXPECT_EQ(TimecodeSeconds(TC(1, 2, 3, 4)), 3);
    EXPECT_EQ(TimecodeFrames(TC(1, 2, 3, 4)), 4);
    // -256 is minus one second as a whole value: dividing gives -1 with no frames and no hours,
    // where shifting and masking the bytes would give 255 seconds.
    EXPECT_EQ(TimecodeSeconds(-256), -1);
    EXPECT_EQ(TimecodeFrames(-256), 0);
    EXPECT_EQ(TimecodeHours(-256), 0);
    EXPECT_EQ(TimecodeHours(INT32_MIN), -128);
}

TEST(Timecode, AddCarriesAndWrapsTheDay)
{
    // In the last case the hours add up to 254, too many for the signed top byte, so they must be
    // reduced before packing: 254 - 240 = 14.
    const Case cases[] = {
        {30, TC(0, 0, 59, 29), TC(0, 0, 0, 1), TC(0, 1, 0, 0)},
        {25, TC(0, 0, 59, 24), TC(0, 0, 0, 1), TC(0, 1, 0, 0)},
        {30, TC(23, 59, 59, 29), TC(0, 0, 0, 1), 0},
        {25, TC(23, 59, 59, 24), TC(0, 0, 0, 1), 0},
        // Past a day the hours wrap to the time of day.
        {30, TC(20, 0, 0, 0), TC(5, 0, 0, 0), TC(1, 0, 0, 0)},
        {30, TC(23, 0, 0, 0), TC(23, 30, 0, 0), TC(22, 30, 0, 0)},
        // Hours whose sum does not fit the packed value.
        {30, TC(127, 0, 0, 0), TC(127, 0, 0, 0), TC(14, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so the rate is back to its former value before the next row
        // starts.
        Rate r(c.rate);
        EXPECT_EQ(TimecodeAdd(c.a, c.b), c.expected) << std::hex << c.a << " + " << c.b << " @" << std::dec << c.rate;
    }
}

TEST(Timecode, AddOfOppositeSignsIsTheSubtraction)
{
    // No Rate here: the expected 25 frames rest on the default of 30, as 30 - 5 = 25 after the
    // borrow. The minus sign negates the whole packed value, not each field.
    const Timecode a = TC(1, 0, 0, 0), b = TC(0, 0, 20, 5);
    EXPECT_EQ(TimecodeAdd(a, -b), TimecodeSubtract(a, b));
    EXPECT_EQ(TimecodeAdd(-b, a), TimecodeSubtract(a, b));
    EXPECT_EQ(TimecodeAdd(a, -b), TC(0, 59, 39, 25));
    EXPECT_EQ(TimecodeAdd(a, INT32_MIN), 0);  // no overflow in the negation
}

TEST(Timecode, SubtractBorrowsAndClampsBelowZero)
{
    // A result below zero becomes 0 and does not wrap to the previous day, unlike the sum that
    // passes midnight.
    const Case cases[] = {
        {30, TC(1, 0, 0, 0), TC(0, 0, 0, 1), TC(0, 59, 59, 29)},
        {25, TC(1, 0, 0, 0), TC(0, 0, 0, 1), TC(0, 59, 59, 24)},
        {30, TC(0, 0, 0, 5), TC(0, 0, 0, 10), 0},
        {30, TC(0, 0, 0, 5), TC(1, 0, 0, 0), 0},
        {30, TC(2, 0, 0, 0), TC(2, 0, 0, 0), 0},
        {25, TC(10, 0, 2, 0), TC(10, 0, 0, 1), TC(0, 0, 1, 24)},
    };
    for (const Case& c : cases) {
        Rate r(c.rate);
        EXPECT_EQ(TimecodeSubtract(c.a, c.b), c.expected) << std::hex << c.a << " - " << c.b;
    }
}

TEST(Timecode, NormaliseCarriesOnce)
{
    Rate r(30);
    // At most one carry leaves each field: 70 frames give one second and 40 frames, not two
    // seconds and 10.
    EXPECT_EQ(TimecodeNormalize(TC(0, 0, 0, 70)), TC(0, 0, 1, 40));
    EXPECT_EQ(TimecodeNormalize(TC(0, 0, 60, 0)), TC(0, 1, 0, 0));
    EXPECT_EQ(TimecodeNormalize(TC(25, 0, 0, 0)), TC(1, 0, 0, 0));
    EXPECT_EQ(TimecodeNormalize(TC(0, 59, 59, 30)), TC(1, 0, 0, 0));
}

TEST(Timecode, Styles)
{
    struct {
        int style;
        const char* text;
    } const cases[] = {{0, "01:02:03:04"}, {1, "02:03:04"}, {2, "03:04"}, {3, "04"}, {4, "1:02:03:04"}};
    for (const auto& c : cases) {
        char buffer[kTimecodeTextChars] = {};
        EXPECT_STREQ(TimecodeFormat(buffer, 0x01020304, c.style), c.text);
        EXPECT_STREQ(CTimecode(0x01020304).Format(nullptr, c.style), c.text);
    }
    char untouched[kTimecodeTextChars] = "as it was";
    EXPECT_EQ(TimecodeFormat(untouched, 0x01020304, 5), untouched);
    EXPECT_STREQ(untouched, "as it was");
    // The shared buffer is what a null buffer returns.
    EXPECT_EQ(TimecodeFormat(nullptr, 0, 0), TimecodeFormat(nullptr, 1, 3));
    char widest[kTimecodeTextChars];
    // This value gives the longest text, 19 characters, so the buffer needs 20 with the
    // terminator.
    EXPECT_STREQ(TimecodeFormat(widest, INT32_MIN + 1, 0), "-127:-255:-255:-255");
}

TEST(Timecode, Parse)
{
    // An overlong digit run stops at INT32_MAX, and 2147483647 mod 24 is 7, hence the 7 hours; 200
    // hours give 200 - 192 = 8.
    struct {
        int rate;
        const char* text;
        Timecode expected;
    } const cases[] = {
        {30, "01:02:03:04", 0x01020304},
        {30, "1:2:3:4", 0},
        {30, "0000000000", 0},
        {30, "00:00:00:30", TC(0, 0, 1, 0)},
        {25, "00:00:00:30", TC(0, 0, 1, 5)},
        {30, "24:00:00:00", 0},
        {30, nullptr, 0},
        {30, "0000000:12", 12},        // one colon: the frames only
        {30, "000000:12:05", TC(0, 0, 12, 5)},
        {30, " 1: 2: 3: 4 and more", TC(1, 2, 3, 4)},
        // Beyond the 19-character work area the text is cut: the frames lose a digit.
        {30, "0000000001:02:03:045", TC(1, 2, 3, 4)},
        // Digit runs saturate instead of overflowing the value.
        {30, "99999999999:00:00:00", TC(7, 0, 0, 0)},
        {30, "200:00:00:00", TC(8, 0, 0, 0)},
        {30, "00:00:99999999999", INT32_MAX},
    };
    for (const auto& c : cases) {
        Rate r(c.rate);
        EXPECT_EQ(TimecodeParse(c.text), c.expected) << (c.text ? c.text : "(null)") << " @" << c.rate;
    }
}

TEST(Timecode, FrameCounts)
{
    Rate r(25);
    EXPECT_EQ(TimecodeFromFrames(25 * 3600 + 25 * 61 + 3), TC(1, 1, 1, 3));
    EXPECT_EQ(TimecodeFromFrames(25 * 3600 * 30), TC(30, 0, 0, 0));  // hours not wrapped
    EXPECT_EQ(TimecodeToFrames(TC(1, 1, 1, 3)), 25 * 3600 + 25 * 61 + 3);
    // Set directly while r is alive; r still restores the rate from before the test.
    TimecodeSetFrameRate(30);
    EXPECT_EQ(TimecodeToFrames(TimecodeFromFrames(123456)), 123456);
    // At 30 frames a second this is over 19,000 hours, far more than the top byte can hold.
    EXPECT_EQ(TimecodeFromFrames(INT32_MAX), INT32_MAX);  // beyond 127 hours: saturated
}
