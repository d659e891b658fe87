// The status line: its text and how often it goes to the host.
#include <gtest/gtest.h>

#include <string>

#include "paint_status.h"

// Coordinates are padded to four characters, and 12345 is longer and is not cut. Zoom 0 reads Size
// To Fit, a false flag leaves the zoom text out but keeps the spaces, and a hint of 600 characters
// is cut to 512.
TEST(PaintStatus, Text) {
    EXPECT_EQ(PaintStatusText(720, 486, 10, 20, true, 1.0f, "Brush: paints"),
              "720 x 486  (x:   10, y:   20)  Zoom: 100.0%  Brush: paints");
    EXPECT_EQ(PaintStatusText(720, 486, 10, 20, true, 1.0f, nullptr), "720 x 486  (x:   10, y:   20)  Zoom: 100.0%  ");
    EXPECT_EQ(PaintStatusText(360, 243, -5, 12345, true, 0.0f, ""), "360 x 243  (x:   -5, y: 12345)  Size To Fit  ");
    EXPECT_EQ(PaintStatusText(1, 1, 0, 0, false, 2.0f, ""), "1 x 1  (x:    0, y:    0)    ");
    EXPECT_EQ(PaintStatusText(1, 1, 0, 0, true, 0.125f, std::string(600, 'h').c_str()).size(),
              std::string("1 x 1  (x:    0, y:    0)  Zoom: 12.5%  ").size() + 512);
}

TEST(PaintStatus, RepeatsAreDroppedAndStrokesPassOneInSix) {
    // A fresh state lets the first call through; after that a change of tool or zoom is enough.
    PaintStatusState s;
    EXPECT_TRUE(PaintStatusPasses(s, false, 10, 20, 3, 1.0f));
    EXPECT_FALSE(PaintStatusPasses(s, false, 10, 20, 3, 1.0f));
    EXPECT_TRUE(PaintStatusPasses(s, false, 10, 20, 4, 1.0f));
    EXPECT_TRUE(PaintStatusPasses(s, false, 10, 20, 4, 2.0f));
    int passed = 0;
    // x moves on each call so that none is a repeat: 18 stroke calls at one in six pass 3.
    for (int i = 1; i <= 18; ++i) passed += PaintStatusPasses(s, true, 10 + i, 20, 4, 2.0f);
    EXPECT_EQ(passed, 3);
}
