// The transformation handles drawn into a DIB section and invalidated in a window.
#include <windows.h>

#include <gtest/gtest.h>

#include "transform_handles_draw.h"

namespace {

// A 64 x 64 32-bit DIB section filled white, selected into a memory DC.
class Canvas {
public:
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 64;
        // A negative height makes the bitmap top-down, so row y starts at bits_[y * 64], as at()
        // expects.
        info.bmiHeader.biHeight = -64;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < 64 * 64; ++i) bits_[i] = 0xFFFFFF;
    }
    ~Canvas() {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    uint32_t at(int x, int y) {
        // GDI may batch drawing calls, so they are flushed before the memory is read directly. The
        // mask then drops the unused high byte of the pixel.
        GdiFlush();
        return bits_[y * 64 + x] & 0xFFFFFF;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

}  // namespace

TEST(TransformHandlesDraw, RingsOfBlackAndGreyWithoutFill) {
    Canvas canvas;
    HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    DrawOutlinedRect(canvas.dc(), 10, 10, 30, 30);
    // Row 20 crosses the left edge far from the corners: columns 10, 11 and 12 are black, grey and
    // black, and 13 keeps the white of the canvas.
    EXPECT_EQ(canvas.at(10, 20), 0x000000u) << "black outer ring";
    EXPECT_EQ(canvas.at(12, 20), 0x000000u) << "3 pixels wide inside the frame";
    EXPECT_EQ(canvas.at(9, 20), 0xFFFFFFu) << "nothing outside the rectangle";
    EXPECT_EQ(canvas.at(13, 20), 0xFFFFFFu) << "no fill inside";
    EXPECT_EQ(canvas.at(20, 20), 0xFFFFFFu);
    EXPECT_EQ(canvas.at(11, 20), 0xC0C0C0u) << "the grey ring inset by one";
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen) << "the pen is restored";
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush) << "and the brush";

    DrawOutlinedEllipse(canvas.dc(), 34, 34, 60, 60);
    // Box 34 to 60 has its middle near 47, so this row meets the ellipse where it reaches furthest
    // left.
    EXPECT_EQ(canvas.at(34, 47), 0x000000u) << "the ellipse's left";
    EXPECT_EQ(canvas.at(35, 47), 0xC0C0C0u);
    EXPECT_EQ(canvas.at(47, 47), 0xFFFFFFu) << "no fill";
    EXPECT_EQ(canvas.at(35, 35), 0xFFFFFFu) << "the corner outside the ellipse";
}

TEST(TransformHandlesDraw, EightHandlesDrawnAtTheirBoxes) {
    Canvas canvas;
    TransformHandles* h = TransformHandlesNew();
    TransformHandlesSetRect(h, 8, 8, 48, 48);
    TransformHandlesDraw(h, canvas.dc(), nullptr, nullptr);
    // Corners and edge midpoints of the rectangle, the midpoint being (8 + 48) / 2 = 28. The
    // centre (28, 28) has no handle.
    const int points[8][2] = {{8, 8}, {28, 8}, {48, 8}, {8, 28}, {48, 28}, {8, 48}, {28, 48}, {48, 48}};
    for (const auto& p : points) {
        // Each box starts 5 pixels left of its point, so the handle at x = 8 has black at 3, grey
        // at 4 and an unfilled middle.
        EXPECT_EQ(canvas.at(p[0] - 5, p[1]), 0x000000u) << p[0] << "," << p[1];
        EXPECT_EQ(canvas.at(p[0] - 4, p[1]), 0xC0C0C0u) << p[0] << "," << p[1];
        EXPECT_EQ(canvas.at(p[0], p[1]), 0xFFFFFFu) << p[0] << "," << p[1];
    }
    EXPECT_EQ(canvas.at(18, 18), 0xFFFFFFu) << "nothing between the handles";

    // Invalidating marks the boxes of a window, without erasing.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Clears whatever update region creating the visible window left, so that what is read below
    // comes from TransformHandlesInvalidate alone.
    ValidateRect(window, nullptr);
    TransformHandlesInvalidate(h, window, nullptr, nullptr);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    // The bounding box of all eight handles: 8 - 5 = 3 on the near sides and 48 + 5 = 53 on the
    // far ones.
    EXPECT_EQ(update.left, 3);
    EXPECT_EQ(update.top, 3);
    EXPECT_EQ(update.right, 53);
    EXPECT_EQ(update.bottom, 53);
    // GetUpdateRgn copies into an existing region, so an empty one is made first. COMPLEXREGION
    // means more than one rectangle, which tells separate boxes from one large invalidated area.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(window, region, FALSE), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(region, 20, 20)) << "only the boxes";
    // Inside the top middle box, which is centred on (28, 8).
    EXPECT_TRUE(PtInRegion(region, 28, 5));
    DeleteObject(region);
    DestroyWindow(window);
    FreeAndNull(&h);
    EXPECT_EQ(h, nullptr);
}
