// Rubber bands and the crosshair: inverted pixels that a second drawing restores.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "paint_feedback.h"

namespace {

// A 40 x 30 memory bitmap in its own device context, so a test can draw with GDI and read the
// result straight from memory. Both readers flush GDI's batched drawing first and drop the unused
// top byte, so only colour is compared.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm;
    HGDIOBJ old;
    uint32_t* px = nullptr;
    Canvas() {
        BITMAPINFO bi{};
        // The negative height puts the top row first, so (x, y) is px[y * 40 + x]; 32-bit rows
        // need no padding.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bm);
        px = static_cast<uint32_t*>(bits);
        // The pattern repeats every 35 pixels, not 40, so adjacent rows differ too; i = 8 gives
        // 0x00100999.
        for (int i = 0; i < 40 * 30; ++i) px[i] = 0x00100000u * (i % 7) + 0x00000333u * (i % 5);
    }
    ~Canvas() {
        // A bitmap still selected into a context cannot be deleted, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    std::vector<uint32_t> pixels() {
        GdiFlush();
        std::vector<uint32_t> v(px, px + 40 * 30);
        for (uint32_t& p : v) p &= 0xFFFFFF;
        return v;
    }
    uint32_t at(int x, int y) {
        GdiFlush();
        return px[y * 40 + x] & 0xFFFFFF;
    }
};

}  // namespace

TEST(PaintFeedback, RubberBandsDrawnTwiceLeaveThePixels) {
    Canvas c;
    const auto before = c.pixels();
    const uint32_t corner = c.at(5, 4), inside = c.at(10, 10);
    InvertRectOutline(c.dc, 5, 4, 20, 15);
    EXPECT_EQ(c.at(5, 4), ~corner & 0xFFFFFF);  // the outline is inverted
    EXPECT_EQ(c.at(20, 15), ~before[15 * 40 + 20] & 0xFFFFFF);  // right and bottom included
    EXPECT_EQ(c.at(10, 10), inside);  // no fill
    InvertRectOutline(c.dc, 5, 4, 20, 15);
    EXPECT_EQ(c.pixels(), before);

    InvertEllipseOutline(c.dc, 2, 2, 30, 20);
    EXPECT_NE(c.pixels(), before);
    InvertEllipseOutline(c.dc, 2, 2, 30, 20);
    InvertLine(c.dc, 0, 0, 39, 29);
    InvertLine(c.dc, 0, 0, 39, 29);
    const POINT lasso[] = {{3, 3}, {30, 5}, {20, 25}};
    InvertPolyline(c.dc, lasso, 3, true);
    // Row 14 is 11 of the 22 rows down the side from (3, 3) to (20, 25): x = 3 + 11 * 17 / 22 =
    // 11.5, drawn at 11.
    EXPECT_NE(c.at(11, 14), before[14 * 40 + 11]);  // the closing side back to the first point
    InvertPolyline(c.dc, lasso, 3, true);
    EXPECT_EQ(c.pixels(), before);
    EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);  // the context as it was
}

TEST(PaintFeedback, CrosshairLinesAndTheStripsThatRemoveThem) {
    Canvas c;
    const auto before = c.pixels();
    InvertCrosshair(c.dc, 12, 9, 40, 30);
    const auto drawn = c.pixels();
    RECT across, down;
    CrosshairStrips(12, 9, 40, 30, &across, &down);
    EXPECT_EQ(across.top, 8);
    EXPECT_EQ(across.bottom, 10);
    EXPECT_EQ(down.left, 11);
    EXPECT_EQ(down.right, 13);
    // PtInRect leaves out right and bottom, so the strips cover rows 8-9 and columns 11-12.
    // Unchanged pixels inside them are allowed.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            POINT p{x, y};
            const bool changed = drawn[y * 40 + x] != before[y * 40 + x];
            if (changed) {
                EXPECT_TRUE(PtInRect(&across, p) || PtInRect(&down, p)) << x << "," << y;
            }
        }
    EXPECT_NE(drawn[9 * 40 + 30], before[9 * 40 + 30]);
    EXPECT_EQ(drawn[9 * 40 + 39], before[9 * 40 + 39]);  // ends short of the client edge
    EXPECT_NE(drawn[20 * 40 + 12], before[20 * 40 + 12]);
}
