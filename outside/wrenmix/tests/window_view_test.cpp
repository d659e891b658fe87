/*
 * Checks image scaling against pixels worked out by hand, and the window view's conversion between
 * page and window coordinates. Each test builds its own images or view and frees them at its end.
 * The conversions depend on state kept in the view, the scrolling switch and the scroll origin, so
 * the order of the calls in that test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "wrenmix_view.h"

namespace {
// The stride is in bytes and a pixel takes four, hence the division.
uint32_t at(const WrenImage* im, int x, int y) { return im->pixels[size_t(y) * size_t(im->stride / 4) + size_t(x)]; }
}  // namespace

TEST(WrenScaleWhole, HalvingAveragesEachTwoByTwoAndEqualSizesCopy) {
    WrenImage* src = WrenImageCreate(4, 2, 1);
    const uint32_t px[8] = {0xFF000000u, 0xFF0000C8u, 0x00FFFFFFu, 0x00FFFFFFu,
                            0xFF000064u, 0xFF000000u, 0x00FFFFFFu, 0x00FFFFFFu};
    std::memcpy(src->pixels, px, sizeof px);
    WrenImage* half = WrenImageCreate(2, 1, 1);
    ASSERT_EQ(WrenImageScale(half, src), 1);
    // The added 2 rounds to nearest: (200 + 100 + 2) / 4 is 75.
    EXPECT_EQ(at(half, 0, 0), 0xFF000000u | ((0xC8 + 0x64 + 2) / 4));  // blue (0 + 200 + 100 + 0) / 4
    EXPECT_EQ(at(half, 1, 0), 0x00FFFFFFu);
    WrenImage* same = WrenImageCreate(4, 2, 1);
    ASSERT_EQ(WrenImageScale(same, src), 1);
    EXPECT_EQ(std::memcmp(same->pixels, px, sizeof px), 0);
    WrenImage* big = WrenImageCreate(8, 4, 1);
    ASSERT_EQ(WrenImageScale(big, src), 1);
    // At twice the width, column 2 comes from source column 1.
    EXPECT_EQ(at(big, 2, 0), px[1]);  // enlarging repeats pixels
    EXPECT_EQ(WrenImageScale(nullptr, src), 0);
    for (WrenImage* im : {src, half, same, big}) WrenImageFree(im);
}

TEST(WrenWindowView, CoordinatesFollowTheScrollOrigin) {
    WrenWindowView* v = WrenWindowViewCreate(200, 300, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, 3u);
    EXPECT_EQ(v->width, 200);
    EXPECT_EQ(v->height, 300);
    ASSERT_NE(WrenWindowViewImage(v), nullptr);
    EXPECT_EQ(WrenWindowViewImage(v)->width, 200);
    WrenWindowViewScrollTo(v, 0, 100);  // no effect while scrolling is off
    int32_t x = 5, y = 150;
    WrenWindowViewPointToWindow(v, &x, &y);
    EXPECT_EQ(y, 150);
    WrenWindowViewScrolling(v, 1);
    WrenWindowViewScrollTo(v, 0, 100);
    x = 5, y = 150;
    WrenWindowViewPointToWindow(v, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 50);
    int32_t r[4] = {10, 120, 20, 130};
    // The last argument picks the direction: 0 takes page to window, so 120 - 100 is 20, and 1
    // takes it back.
    WrenWindowViewConvertRect(v, r, 0);
    EXPECT_EQ(r[1], 20);
    EXPECT_EQ(r[3], 30);
    WrenWindowViewConvertRect(v, r, 1);
    EXPECT_EQ(r[1], 120);
    WrenWindowViewScrolling(v, 0);  // off: back to the page's own place
    x = 5, y = 150;
    WrenWindowViewPointToWindow(v, &x, &y);
    EXPECT_EQ(y, 150);
    WrenWindowViewFree(v);
    WrenWindowViewFree(nullptr);
}
