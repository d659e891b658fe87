/*
 * Checks sizing and centring on real windows by comparing the screen rectangles that Windows
 * reports. Each call is also given a null window, which it has to refuse with 0.
 */
#include "tundra32_window.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Owns a window that is never shown. WS_POPUP without a border style makes x and y screen
// coordinates, the same ones GetWindowRect returns.
struct Popup {
    HWND h;
    Popup(int x, int y, int w, int hgt)
        : h(CreateWindowExA(0, "STATIC", "", WS_POPUP, x, y, w, hgt, nullptr, nullptr, nullptr, nullptr)) {}
    ~Popup() { DestroyWindow(h); }
    RECT rect() const { RECT r; GetWindowRect(h, &r); return r; }
};

}  // namespace

TEST(TundraWindowPlace, SizeFrameKeepsPlaceAndRefusesNoWindow) {
    Popup f(30, 40, 100, 80);
    ASSERT_TRUE(f.h);
    EXPECT_NE(TundraSizeFrame(f.h, 324, 240), 0);
    RECT r = f.rect();
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 324);
    EXPECT_EQ(r.bottom - r.top, 240);
    EXPECT_EQ(TundraSizeFrame(nullptr, 10, 10), 0);
    EXPECT_EQ(TundraSizeFrame(f.h, -1, 10), 0);
}

TEST(TundraWindowPlace, CentreOverReferenceOrScreen) {
    Popup ref(100, 100, 400, 300);
    Popup w(0, 0, 100, 50);
    ASSERT_TRUE(ref.h && w.h);
    EXPECT_NE(TundraCenterWindow(w.h, ref.h), 0);
    RECT r = w.rect();
    // Half the spare room goes on each side: left is 100 + 150 = 250, top 100 + 125 = 225.
    EXPECT_EQ(r.left, 100 + (400 - 100) / 2);
    EXPECT_EQ(r.top, 100 + (300 - 50) / 2);

    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    // Without a reference the window is centred in the primary monitor's work area, which leaves
    // out the taskbar.
    EXPECT_NE(TundraCenterWindow(w.h, nullptr), 0);
    r = w.rect();
    EXPECT_EQ(r.left, area.left + ((area.right - area.left) - 100) / 2);
    EXPECT_EQ(r.top, area.top + ((area.bottom - area.top) - 50) / 2);
    EXPECT_EQ(TundraCenterWindow(nullptr, ref.h), 0);
}
