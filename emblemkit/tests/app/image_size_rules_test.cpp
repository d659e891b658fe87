// The rules behind the Image and Canvas Size and New Image dialogs.
#include <gtest/gtest.h>

#include "image_size_rules.h"

// Each given anchor from 1 to 9 is kept. 0 and 10, one step beyond either end, and INT32_MIN all
// fall back to 5.
TEST(ImageSizeRules, AnchorsOutsideTheNineBecomeTheCentreAndTheSameSizeIsNoChange) {
    const struct {
        int32_t given, used;
    } anchors[] = {{1, 1}, {4, 4}, {5, 5}, {6, 6}, {9, 9}, {0, 5}, {-1, 5}, {10, 5}, {INT32_MIN, 5}};
    for (auto a : anchors) EXPECT_EQ(PaintCanvasAnchor(a.given), a.used) << a.given;

    PaintResizeRequest r{320, 240, 320, 240, 1, 0};
    EXPECT_FALSE(PaintResizeChangesSize(r)) << "a changed resize choice alone";
    r.newWidth = 321;
    EXPECT_TRUE(PaintResizeChangesSize(r));
    // One pixel of height is enough to count as a change, even with the width equal.
    r = {320, 240, 320, 239, 0, 5};
    EXPECT_TRUE(PaintResizeChangesSize(r));
}

TEST(ImageSizeRules, NewImageColoursOpacityAndTheRedBlueExchange) {
    // Opacity is scaled to 255 and truncated: 60 gives 153 (0x99), and 50 gives 127.5, so 0x7F.
    EXPECT_EQ(NewImageColour(NewImageBackground::Transparent, 0x123456, 60), 0x99000000u);
    EXPECT_EQ(NewImageColour(NewImageBackground::Black, 0x123456, 100), 0xFF000000u);
    EXPECT_EQ(NewImageColour(NewImageBackground::White, 0x123456, 0), 0x00FFFFFFu);
    EXPECT_EQ(NewImageColour(NewImageBackground::Colour, 0xAB123456u, 50), 0x7F123456u) << "opacity 50: alpha 127";
    EXPECT_EQ(NewImageColour(NewImageBackground::Colour, 0x123456, 100) >> 24, 255u);
    // Going back rounds: 127 * 100 / 255 is 49.8 and gives 50, as does 128 at 50.2.
    EXPECT_EQ(NewImageOpacity(0x7F000000u), 50) << "rounded: shown again, 50 stays 50";
    EXPECT_EQ(NewImageOpacity(0x80000000u), 50);
    EXPECT_EQ(NewImageOpacity(0x00FFFFFFu), 0);
    EXPECT_EQ(NewImageOpacity(0xFF000000u), 100);
    EXPECT_EQ(PaintSwapRedBlue(0x80FF0000u), 0x800000FFu);
    // Bytes 34 and 78 trade places while 12 and 56 stay.
    EXPECT_EQ(PaintSwapRedBlue(0x12345678u), 0x12785634u);
}
