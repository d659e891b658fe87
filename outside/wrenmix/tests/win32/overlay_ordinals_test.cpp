// Overlays and zoom as the page engine reaches them: by ordinal.
#include <gtest/gtest.h>

#include <cstdint>

#include "td_testsupport.h"
#include "wrenmix_overlay.h"

// Fetches the functions from the built DLL by number and runs one overlay and one zoom through
// them. A wrong number shows up as a missing function or a wrong result.
TEST(WrenmixOverlayOrdinals, OverlaysAndZoomByOrdinal) {
    td_test::Module m("wrenmix.dll");
    ASSERT_TRUE(m);
    auto create = m.ordinal<WrenWindowView* (*)(int32_t, int32_t, int32_t)>(352);
    auto release = m.ordinal<void (*)(WrenWindowView*)>(354);
    auto overlay = m.ordinal<int32_t (*)(WrenWindowView*, const int32_t*, uint32_t, int32_t)>(379);
    auto move = m.ordinal<int32_t (*)(WrenWindowView*, int32_t, const int32_t*)>(380);
    auto update = m.ordinal<void (*)(WrenWindowView*)>(381);
    auto show = m.ordinal<int32_t (*)(WrenWindowView*, int32_t, int32_t)>(383);
    auto zoom = m.ordinal<int32_t (*)(WrenWindowView*, int32_t)>(364);
    auto centre = m.ordinal<void (*)(WrenWindowView*, int32_t, int32_t)>(366);
    auto channel = m.ordinal<void (*)(WrenWindowView*, int32_t)>(371);
    auto size = m.ordinal<void (*)(WrenWindowView*, int32_t*, int32_t*)>(377);
    // Everything is checked before the first call, as calling a null pointer would crash the test.
    ASSERT_TRUE(create && release && overlay && move && update && show && zoom && centre && channel && size);
    WrenWindowView* v = create(32, 16, 0);
    ASSERT_NE(v, nullptr);
    const int32_t r[4] = {1, 1, 4, 4}, r2[4] = {2, 2, 6, 6};
    const int32_t h = overlay(v, r, 0x0080F080u, 0x50);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(show(v, h, 0x51), 1);
    EXPECT_EQ(move(v, h, r2), 1);
    update(v);  // no window: nothing to repaint
    uint32_t px = 0;
    // Pixel (2, 2) is a corner of the moved frame but lay inside the old one, which is not filled.
    // Green here therefore proves that the move took effect.
    ASSERT_EQ(WrenWindowViewCompose(v, 2, 2, 1, 1, &px, 4), 1);
    EXPECT_EQ(px, 0xFF80F080u);
    // Level 3 means four times the size, so 2 x 3 becomes 8 x 12 below.
    EXPECT_EQ(zoom(v, 3), 3);
    centre(v, 16, 8);
    channel(v, 1);
    EXPECT_EQ(WrenWindowViewChannel(v), 1);
    int32_t w = 2, hh = 3;
    size(v, &w, &hh);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(hh, 12);
    release(v);
}
