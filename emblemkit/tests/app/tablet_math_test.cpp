// Tablet arithmetic: scale, client positions, pressure and the eraser table.
#include <gtest/gtest.h>

#include "tablet_math.h"

TEST(TabletMath, ScaleIsThePowerOfTwoOfTheSmallerRatio) {
    struct Case {
        int32_t xRatio, yRatio, scale;
    } cases[] = {{3, 5, 4}, {5, 3, 4}, {1, 9, 1}, {0, 9, 1}, {0, 0, 1}, {2, 2, 2}, {9, 16, 16}, {-4, 8, 1}};
    for (const Case& c : cases) EXPECT_EQ(TabletScaleFor(c.xRatio, c.yRatio, 1920, 1080), c.scale) << c.xRatio;
    // Screen size times scale stays below 2^30.
    EXPECT_EQ(TabletScaleFor(1 << 20, 1 << 20, 1920, 1080), 1 << 19);
    EXPECT_LT(int64_t(1920) * TabletScaleFor(INT32_MAX, INT32_MAX, 1920, 1080), int64_t(1) << 30);
}

TEST(TabletMath, ClientPositionIsThePixelCentre) {
    EXPECT_DOUBLE_EQ(TabletClientPosition(110, 1, 100), 9.5);  // client pixel 10
    EXPECT_DOUBLE_EQ(TabletClientPosition(110 * 4 + 2, 4, 100), 10.0);
    EXPECT_DOUBLE_EQ(TabletClientPosition(0, 1, 0), -0.5);
}

TEST(TabletMath, PressureFromPenAndMouse) {
    EXPECT_EQ(TabletPressureOf(true, 0, 0, 1024), 1.0);           // the mouse paints at full pressure
    EXPECT_EQ(TabletPressureOf(false, 0, 500, 1024), 0.0);        // pen up
    EXPECT_EQ(TabletPressureOf(false, 1, 1024, 1024), 1023.0 / 1024);
    EXPECT_EQ(TabletPressureOf(false, 1, 512, 1024), 0.5);
    EXPECT_EQ(TabletPressureOf(false, 1, 0xFFFFFFFFu, 1024), 1023.0 / 1024);
    // No pressure axis: a pressed pen paints as a mouse, not 0/0.
    EXPECT_EQ(TabletPressureOf(false, 1, 0, 0), 1.0);
    EXPECT_EQ(TabletPressureOf(false, 2, 7, -5), 1.0);
}

TEST(TabletMath, EraserNamesAndTable) {
    EXPECT_EQ(TabletNameIsEraser("Pressure Stylus"), 0);
    EXPECT_EQ(TabletNameIsEraser("Eraser"), 1);
    EXPECT_EQ(TabletNameIsEraser("Airbrush Eraser"), 1);
    EXPECT_EQ(TabletNameIsEraser("eraser"), 0);  // case counts
    EXPECT_EQ(TabletNameIsEraser(nullptr), 0);
    const std::vector<uint8_t> table{0, 1, 0, 0};
    EXPECT_EQ(TabletEraserFlag(table, 1), 1);
    EXPECT_EQ(TabletEraserFlag(table, 3), 0);
    EXPECT_EQ(TabletEraserFlag(table, 4), 0);  // past the table
    EXPECT_EQ(TabletEraserFlag({}, 0), 0);
}
