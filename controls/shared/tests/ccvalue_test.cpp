// The positioner's value rules: rounding, clamp and wrap, formats, text, scroll
// positions and typed access.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ccvalue.h"

using namespace cc;

TEST(ValueRules, RoundClampAndWrap) {
    // Steps are counted from the minimum, the second argument: with minimum 1 and step 2.5 the
    // stops are 1, 3.5, 6 and 8.5, and 7.3 lies 2.52 steps up, so it becomes 8.5.
    EXPECT_DOUBLE_EQ(RoundToStep(12.6, 0, 1), 13);
    EXPECT_DOUBLE_EQ(RoundToStep(12.4, 0, 1), 12);
    EXPECT_DOUBLE_EQ(RoundToStep(7.3, 1, 2.5), 8.5);
    // A half step goes up, not away from zero: -0.5 lies 89.5 steps above -90 and rounds to 90
    // steps, which is 0.
    EXPECT_DOUBLE_EQ(RoundToStep(-0.5, -90, 1), 0);
    // With wrap on, the period is the range plus one step, so 0 to 359 repeats after 360 and 725
    // becomes 5. With 0 to 10 and step 0.5 the period is 10.5, which makes 10.5 land on 0 and -0.5
    // on 10.
    struct { double v, min, max, step; bool wrap; double want; } cases[] = {
        {91, -90, 90, 1, false, 90},   {-91, -90, 90, 1, false, -90}, {45, -90, 90, 1, false, 45},
        {360, 0, 359, 1, true, 0},     {-1, 0, 359, 1, true, 359},    {725, 0, 359, 1, true, 5},
        {10.5, 0, 10, 0.5, true, 0},   {-0.5, 0, 10, 0.5, true, 10},  {5, 0, 10, 1, true, 5},
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ(LimitValue(c.v, c.min, c.max, c.step, c.wrap), c.want) << c.v << " wrap " << c.wrap;
}

TEST(ValueRules, FormatCheck) {
    // One numeric conversion at most may appear, since a single value is passed. Plain text and a
    // doubled percent sign take no argument and pass.
    struct { const char* f; bool ok; } cases[] = {
        {"%.0f", true},   {"%.0f\xB0", true}, {"%.0f%%", true}, {"%+08.3e", true}, {"%d", true},
        {"%hd", true},    {"%X", true},       {"plain", true},  {"%500f", true},   {"%s", false},
        {"%n", false},    {"%d%d", false},    {"%*d", false},   {"%hhn", false},   {"%p", false},
        {"%lf", false},   {"%hf", false},     {"%", false},     {"%.*f", false},   {"%u", false},
    };
    for (auto& c : cases) EXPECT_EQ(FormatAllowed(c.f), c.ok) << c.f;
    EXPECT_FALSE(FormatAllowed(nullptr));
}

TEST(ValueRules, Formatting) {
    EXPECT_EQ(FormatValue("%.0f%%", 50), "50%");
    EXPECT_EQ(FormatValue("%.0f\xB0", -90), "-90\xB0");
    EXPECT_EQ(FormatValue("%d", 12.9), "12");
    EXPECT_EQ(FormatValue("%d", -12.9), "-12");
    // The h modifier keeps 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(FormatValue("%hd", 70000), "4464");
    EXPECT_EQ(FormatValue("%x", 255), "ff");
    // A value beyond the int range stops at its limit instead of overflowing in the conversion.
    EXPECT_EQ(FormatValue("%d", 1e12), "2147483647");
    EXPECT_EQ(FormatValue("Angle", 3), "Angle");
    // Output is cut to 127 characters, though the format asks for 500.
    EXPECT_EQ(FormatValue("%500f", 1).size(), 127u);
    EXPECT_EQ(FormatValue("%s", 1), "");
}

TEST(ValueRules, ParsingText) {
    EXPECT_DOUBLE_EQ(ParseValueText("12.6"), 12.6);
    EXPECT_DOUBLE_EQ(ParseValueText("  -3.5 deg"), -3.5);
    EXPECT_DOUBLE_EQ(ParseValueText("abc"), 0);
    EXPECT_DOUBLE_EQ(ParseValueText(""), 0);
    EXPECT_DOUBLE_EQ(ParseValueText(nullptr), 0);
    // Parsing reads the first 127 characters, so 200 digits give the same number as 127.
    std::string longText(200, '1');
    EXPECT_DOUBLE_EQ(ParseValueText(longText.c_str()), std::stod(std::string(127, '1')));
}

TEST(ValueRules, ScrollPositions) {
    EXPECT_EQ(ScrollPosition(0, -90, 90, 1), 5000);
    EXPECT_EQ(ScrollPosition(90, -90, 90, 1), 10000);
    EXPECT_EQ(ScrollPosition(-90, -90, 90, 1), 0);
    EXPECT_EQ(ScrollPosition(33.25, 0, 100, 1), 3325);
    EXPECT_EQ(ScrollPosition(33.3, 0, 100, 1), 3329);  // truncated
    EXPECT_EQ(ScrollPosition(3, 0, 5, 10), 5000);  // step larger than the range
    // An empty range has no proportion to compute; the middle, 5000, is expected.
    EXPECT_EQ(ScrollPosition(5, 5, 5, 1), 5000);
    EXPECT_DOUBLE_EQ(ValueFromScroll(2500, 0, 360), 90);
}

TEST(ValueRules, TypedAccess) {
    // Fractions are cut toward zero before the cast: -12.9 becomes -12, or 0xFFFFFFF4 in 32 bits.
    EXPECT_EQ(ValueToTyped(-12.9, 0), 0xFFFFFFF4u);
    EXPECT_EQ(ValueToTyped(12.9, 6), 12u);
    EXPECT_EQ(ValueToTyped(-1, 1), 0u);
    // Out-of-range input saturates at the type's limit rather than dropping high bits.
    EXPECT_EQ(ValueToTyped(300, 2), 0x7Fu);
    EXPECT_EQ(ValueToTyped(-300, 3), 0u);
    EXPECT_EQ(ValueToTyped(-2.5, 4), 0xFFFEu);
    EXPECT_EQ(ValueToTyped(70000, 5), 0xFFFFu);
    double d = 1.25;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(ValueToTyped(1.25, 9), bits);
    EXPECT_DOUBLE_EQ(ValueFromTyped(ValueToTyped(1.25, 8), 8), 1.25);
    EXPECT_DOUBLE_EQ(ValueFromTyped(0xFFFFFFFFu, 0), -1);
    EXPECT_DOUBLE_EQ(ValueFromTyped(0xFFFFFFFFu, 1), 4294967295.0);
    // In the other direction the high bits are dropped: 0x1FF leaves 0xFF, read as a signed byte,
    // -1.
    EXPECT_DOUBLE_EQ(ValueFromTyped(0x1FF, 2), -1);
    EXPECT_DOUBLE_EQ(ValueFromTyped(92, 2), 92);
    EXPECT_TRUE(IsValueType(9));
    EXPECT_FALSE(IsValueType(10));
}
