/*
 * Checks that reducing an image to half its size averages each 2 x 2 block, and that a null
 * destination answers 0.
 */
#include <gtest/gtest.h>

#include "corvane.h"

TEST(CorvaneReduce, FourByFourToTwoByTwoAveragesEachQuarter) {
    WrenImage* src = WrenImageCreate(4, 4, 1);
    // The highest value is 150, so it stays in the low byte and the alpha stays full.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src->pixels[y * 4 + x] = 0xFF000000u | uint32_t((y * 4 + x) * 10);
    WrenImage* dst = WrenImageCreate(2, 2, 1);
    ASSERT_EQ(CorvaneReduce(dst, src), 1);
    // Quarter of rows 0-1, columns 2-3: 20, 30, 60, 70.
    EXPECT_EQ(dst->pixels[1], 0xFF000000u | 45u);
    EXPECT_EQ(dst->pixels[2], 0xFF000000u | 105u);  // rows 2-3, columns 0-1: 80, 90, 120, 130
    EXPECT_EQ(CorvaneReduce(nullptr, src), 0);
    WrenImageFree(src);
    WrenImageFree(dst);
}
