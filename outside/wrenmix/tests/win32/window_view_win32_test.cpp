// Window views and device bitmaps against real windows and GDI.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "wrenmix_draw.h"
#include "wrenmix_view.h"

namespace {

// The window class can be registered only once per process, so a static flag remembers it. A popup
// without a border has a client area of exactly w x h, which the update rectangles below rely on.
// The caller destroys the window.
HWND plainWindow(int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "WrenViewTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "WrenViewTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Empties the window's update region, so that the next query sees only what was invalidated
// afterwards.
void validateAll(HWND w) { ValidateRect(w, nullptr); }

}  // namespace

TEST(WrenBitmaps, DibSectionsOfAnImageAtItsSizeAndScaled) {
    WrenImage* im = WrenImageCreate(4, 4, 1);
    WrenImageFillPixel(im, 0xFF102030u);
    im->pixels[0] = 0xFFFFFFFFu;
    HBITMAP own = static_cast<HBITMAP>(WrenImageBitmap(im));
    HBITMAP half = static_cast<HBITMAP>(WrenImageBitmapAt(im, 2, 2));
    ASSERT_TRUE(own && half);
    BITMAP b{};
    GetObjectA(own, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 4);
    EXPECT_EQ(b.bmHeight, 4);
    EXPECT_EQ(b.bmBitsPixel, 32);
    GetObjectA(half, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 2);
    HDC dc = GetDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 4;
    // A negative height asks GDI for rows from the top down, so px[0] is the top left pixel.
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px(16);
    ASSERT_EQ(GetDIBits(dc, own, 0, 4, px.data(), &bi, DIB_RGB_COLORS), 4);
    // The mask leaves out the high byte, which holds no colour in a 32-bit RGB bitmap.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[5] & 0xFFFFFF, 0x102030u);
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = -2;
    // In the low byte the first pixel is (255 + 3 * 48 + 2) / 4 = 100, the added 2 rounding the
    // average.
    ASSERT_EQ(GetDIBits(dc, half, 0, 2, px.data(), &bi, DIB_RGB_COLORS), 2);
    // The top-left 2 x 2 average: one white and three of the colour.
    EXPECT_EQ(px[0] & 0xFF, uint32_t((0xFF + 3 * 0x30 + 2) / 4));
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x102030u);
    ReleaseDC(nullptr, dc);
    // The bitmaps belong to the caller and are released through GDI, separately from the image.
    DeleteObject(own);
    DeleteObject(half);
    EXPECT_EQ(WrenImageBitmapAt(im, 0, 5), nullptr);
    EXPECT_EQ(WrenImageBitmap(nullptr), nullptr);
    WrenImageFree(im);
}

TEST(WrenWindowView, PublishInvalidatesOnlyTheViewsOwnImage) {
    HWND w = plainWindow(100, 80);
    ASSERT_TRUE(w);
    WrenWindowView* v = WrenWindowViewCreate(100, 200, 0);
    WrenWindowViewAttach(v, w);
    WrenWindowViewScrolling(v, 1);
    WrenWindowViewScrollTo(v, 0, 100);
    validateAll(w);
    WrenImage* part = WrenViewCreate(WrenWindowViewImage(v));
    // Rows 110 to 115 of the page less the origin of 100 are window rows 10 to 15. The columns are
    // not scrolled.
    WrenViewRestrict(part, 10, 110, 20, 5);
    WrenImagePublish(part);
    RECT u{};
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 10);  // page row 110 less the origin
    EXPECT_EQ(u.right, 30);
    EXPECT_EQ(u.bottom, 15);
    validateAll(w);
    WrenImage* other = WrenImageCreate(100, 200, 1);
    // An image of the same size that is not the view's own must leave the window alone.
    WrenImagePublish(other);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    // The page spans rows -100 to 100 in window terms, and the update region is clipped to the
    // client area, 0 to 80.
    WrenImagePublish(WrenWindowViewImage(v));  // the whole image, as far as the window shows it
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.bottom, 80);
    validateAll(w);
    WrenImageFree(part);
    WrenImageFree(other);

    // 359 paints the window from the image (read back through the window's DC).
    WrenImageFillPixel(WrenWindowViewImage(v), 0xFF00FF00u);
    EXPECT_EQ(WrenWindowViewRestore(v, nullptr), 1);
    // This rectangle lies wholly beyond the 100 x 80 window, so nothing is painted and the call
    // returns 0.
    int32_t outside[4] = {200, 200, 300, 300};
    EXPECT_EQ(WrenWindowViewRestore(v, outside), 0);
    // Through the display gamma; and a disabled view neither paints nor takes published parts.
    uint8_t gamma[3][256];
    // Inverted tables differ from the identity, so they are really applied instead of counting as
    // none.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) gamma[c][i] = uint8_t(255 - i);
    WrenSetDisplayGamma(&gamma[0][0]);
    EXPECT_EQ(WrenWindowViewRestore(v, nullptr), 1);
    // The tables apply to the whole process, so they are cleared before anything else paints.
    WrenSetDisplayGamma(nullptr);
    validateAll(w);
    WrenWindowViewEnable(v, 0);
    EXPECT_EQ(WrenWindowViewRestore(v, nullptr), 0);
    WrenImagePublish(WrenWindowViewImage(v));
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    WrenWindowViewEnable(v, 1);
    WrenWindowViewFree(v);
    DestroyWindow(w);
}
