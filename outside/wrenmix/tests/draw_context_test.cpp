/*
 * Checks four small parts that do not depend on each other: the image slots of a draw context, row
 * copies between buffers of different pitch, a window view's scroll origin and state, and the
 * display gamma tables. The setters are checked by what they return or by reading the state back.
 * The gamma tables are shared by the whole process, so that test ends by clearing them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "wrenmix_draw.h"

TEST(WrenDrawContext, HoldsTheAttachedAndSelectedImages) {
    WrenImage* page = WrenImageCreate(4, 4, 1);
    WrenImage* frame = WrenImageCreate(4, 4, 1);
    WrenDrawContext* c = WrenDrawContextCreate();
    ASSERT_NE(c, nullptr);
    // Each call returns the image it replaces: nothing at first, then the page once null takes its
    // place. The context never owns these images, so the test frees them itself after the context
    // is gone.
    EXPECT_EQ(WrenDrawContextAttach(c, page), nullptr);
    EXPECT_EQ(WrenDrawContextSelect(c, frame), nullptr);
    EXPECT_EQ(WrenDrawContextAttach(c, nullptr), page);
    EXPECT_EQ(WrenDrawContextSelect(c, nullptr), frame);
    EXPECT_EQ(WrenDrawContextAttach(nullptr, page), nullptr);
    WrenDrawContextFree(c);
    WrenDrawContextFree(nullptr);
    WrenImageFree(page);
    WrenImageFree(frame);
}

TEST(WrenCopy2D, CopiesRowsBetweenPitchesInEitherDirection) {
    const uint8_t src[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    uint8_t dst[3][6];
    std::memset(dst, 0, sizeof dst);
    WrenCopy2D(dst, 6, src, 4, 3, 3);
    EXPECT_EQ(dst[1][0], 5);
    EXPECT_EQ(dst[1][2], 7);
    EXPECT_EQ(dst[1][3], 0);  // beyond the row bytes
    std::memset(dst, 0, sizeof dst);
    // The destination starts at its last row and steps back 6 bytes a row, so source row 0 lands
    // in row 2 and source row 2 in row 0.
    WrenCopy2D(&dst[2][0], -6, src, 4, 4, 3);  // last row first
    EXPECT_EQ(dst[2][0], 1);
    EXPECT_EQ(dst[0][3], 12);
    WrenCopy2D(dst, 6, src, 4, 4, 0);  // nothing
}

TEST(WrenWindowViewPage, PointsEnableAndPaintMode) {
    WrenWindowView* v = WrenWindowViewCreate(100, 50, 0);
    ASSERT_NE(v, nullptr);
    WrenWindowViewScrolling(v, 1);
    WrenWindowViewScrollTo(v, 10, 20);
    int32_t x = 5, y = 6;
    // Page coordinates are window coordinates plus the scroll origin: 5 + 10 and 6 + 20. The way
    // back subtracts it.
    WrenWindowViewPointToPage(v, &x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 26);
    WrenWindowViewPointToWindow(v, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(WrenWindowViewScrollsItself(v), 0);
    EXPECT_EQ(WrenWindowViewScrollMessage(v, 0x115, 1), 0);
    EXPECT_EQ(v->disabled, 0);
    WrenWindowViewEnable(v, 0);
    EXPECT_EQ(v->disabled, 1);
    WrenWindowViewEnable(v, 1);
    EXPECT_EQ(v->disabled, 0);
    WrenWindowViewPaintMode(v, 1);
    // Paint mode is a count, so nested begins need as many ends. It stops at 0 when there is one
    // end too many.
    WrenWindowViewPaintMode(v, 1);
    EXPECT_EQ(v->painting, 2);
    WrenWindowViewPaintMode(v, 0);
    WrenWindowViewPaintMode(v, 0);
    WrenWindowViewPaintMode(v, 0);  // unpaired: nothing
    EXPECT_EQ(v->painting, 0);
    WrenWindowViewFree(v);
}

TEST(WrenDisplayGamma, IdentityTablesCountAsNone) {
    uint8_t t[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) t[c][i] = uint8_t(i);
    WrenSetDisplayGamma(&t[0][0]);
    EXPECT_EQ(WrenDisplayGamma(), nullptr);
    // One entry off the identity is enough to make the tables count. The three tables lie one
    // after another, so entry 10 of the second is at 256 + 10.
    t[1][10] = 30;
    WrenSetDisplayGamma(&t[0][0]);
    ASSERT_NE(WrenDisplayGamma(), nullptr);
    EXPECT_EQ(WrenDisplayGamma()[256 + 10], 30);
    WrenSetDisplayGamma(nullptr);
    EXPECT_EQ(WrenDisplayGamma(), nullptr);
}
