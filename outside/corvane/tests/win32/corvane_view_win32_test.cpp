// Window views drawing into device contexts and refreshing their window.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "corvane_view.h"

namespace {

// A memory context over a top-down 32-bit bitmap of size x size pixels, filled.
struct Context {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* px = nullptr;
    Context(int size, uint32_t fill) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bm) return;
        old = SelectObject(dc, bm);
        px = static_cast<uint32_t*>(bits);
        std::fill_n(px, size * size, fill);
    }
    ~Context() {
        if (old) SelectObject(dc, old);
        if (bm) DeleteObject(bm);
        DeleteDC(dc);
    }
};

}  // namespace

TEST(CorvaneViewWin32, DrawsBlendedOverTheContextWithinItsClip) {
    Context c(8, 0x00404040u);
    ASSERT_NE(c.px, nullptr);
    HDC dc = c.dc;
    uint32_t* px = c.px;
    std::vector<uint32_t> src(4, 0x80FF0000u);  // half red, 2 x 2
    WrenImage* im = WrenImageWrap(src.data(), 2, 2, 8);
    CorvaneView* v = CorvaneViewCreate(im);
    CorvaneViewSetCheckerboard(v, 0);
    CorvaneViewSetZoom(v, 2);  // no window: centred on (0, 0), so pan it to (2, 2)
    CorvaneViewPan(v, -4, -4);
    IntersectClipRect(dc, 0, 0, 8, 5);
    EXPECT_EQ(CorvaneViewDraw(v, dc), 1);
    GdiFlush();
    EXPECT_EQ(px[2 * 8 + 2] & 0xFFFFFF, 0xA02020u);  // half red over dark grey
    EXPECT_EQ(px[4 * 8 + 5] & 0xFFFFFF, 0xA02020u);
    EXPECT_EQ(px[5 * 8 + 2] & 0xFFFFFF, 0x404040u);  // clipped away
    EXPECT_EQ(px[1 * 8 + 1] & 0xFFFFFF, 0x404040u);  // outside the image
    EXPECT_EQ(CorvaneViewDraw(v, nullptr), 0);
    CorvaneViewDestroy(v);
    WrenImageFree(im);
}

// What covers the context whole is drawn without reading it: over the
// checkerboard, or with opaque pixels, the result is the same whatever the
// context held, and exactly what the view composes.
TEST(CorvaneViewWin32, DrawsTheSameOverAnyContextWhenNothingShowsThrough) {
    std::vector<uint32_t> src(16 * 16);
    for (size_t i = 0; i < src.size(); ++i) src[i] = i % 3 ? 0xFF2080C0u : 0x6040A000u;
    WrenImage* im = WrenImageWrap(src.data(), 16, 16, 64);
    CorvaneView* v = CorvaneViewCreate(im);  // the checkerboard on
    CorvaneViewSetClientSize(v, 24, 24);
    CorvaneViewSetZoom(v, 1.5);
    std::vector<uint32_t> expected(24 * 24, 0);
    CorvaneViewRender(v, expected.data(), 24, 24, 24 * 4, 0, 0);
    int32_t r[4];
    CorvaneViewImageRect(v, r);
    for (uint32_t under : {0x00000000u, 0xFFFF00FFu}) {
        Context c(24, under);
        ASSERT_NE(c.px, nullptr);
        const uint32_t* px = c.px;
        const int32_t area[4] = {3, 2, 20, 21};
        EXPECT_EQ(CorvaneViewDrawRect(v, c.dc, area), 1);
        GdiFlush();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool drawn = x >= std::max(3, r[0]) && x < std::min(20, r[2]) && y >= std::max(2, r[1]) &&
                                   y < std::min(21, r[3]);
                ASSERT_EQ(px[y * 24 + x] & 0xFFFFFF, (drawn ? expected[y * 24 + x] : under) & 0xFFFFFF)
                    << x << "," << y << " over " << std::hex << under;
            }
    }
    CorvaneViewDestroy(v);
    WrenImageFree(im);
}

TEST(CorvaneViewWin32, AttachTakesTheClientSizeAndRefreshInvalidates) {
    HWND w = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    WrenImage* im = WrenImageCreate(60, 20, 1);
    CorvaneView* v = CorvaneViewCreate(im);
    CorvaneViewAttach(v, w);
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(v->clientWidth, rc.right);
    EXPECT_EQ(v->clientHeight, rc.bottom);
    CorvaneViewSetZoom(v, 1);
    ValidateRect(w, nullptr);
    CorvaneViewRefresh(v);
    RECT upd{};
    EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
    EXPECT_EQ(upd.left, (rc.right - 60) / 2);
    EXPECT_EQ(upd.right - upd.left, 60);
    CorvaneViewDestroy(v);
    WrenImageFree(im);
    DestroyWindow(w);
}

namespace {
struct Drawn {
    std::vector<std::vector<int32_t>> rects;
};
void afterDraw(CorvaneView*, const int32_t* r, void* user) {
    static_cast<Drawn*>(user)->rects.push_back({r[0], r[1], r[2], r[3]});
}
}  // namespace

// After drawing a region the view reports it, also the part beside the image,
// so what lies over the view can be drawn again there.
TEST(CorvaneViewWin32, DrawingARectangleReportsItToTheDrawCallback) {
    Context c(16, 0x00101010u);
    ASSERT_NE(c.px, nullptr);
    HDC dc = c.dc;
    uint32_t* px = c.px;
    CorvaneView* v = CorvaneViewNew(4, 4);
    WrenImageFillPixel(CorvaneViewImage(v), 0xFF00FF00u);
    CorvaneViewSetCheckerboard(v, 0);
    Drawn drawn;
    CorvaneViewSetDrawCallback(v, afterDraw, &drawn);
    const int32_t area[4] = {2, 2, 12, 3};
    EXPECT_EQ(CorvaneViewDrawRect(v, dc, area), 1);
    GdiFlush();
    EXPECT_EQ(px[2 * 16 + 3] & 0xFFFFFF, 0x00FF00u);  // the image inside the rectangle
    EXPECT_EQ(px[3 * 16 + 3] & 0xFFFFFF, 0x101010u);  // below it: untouched
    const int32_t beside[4] = {8, 8, 12, 12};  // wholly beside the image
    EXPECT_EQ(CorvaneViewDrawRect(v, dc, beside), 0);
    ASSERT_EQ(drawn.rects.size(), 2u);
    EXPECT_EQ(drawn.rects[0], (std::vector<int32_t>{2, 2, 12, 3}));
    EXPECT_EQ(drawn.rects[1], (std::vector<int32_t>{8, 8, 12, 12}));
    CorvaneViewSetDrawCallback(v, nullptr, &drawn);
    CorvaneViewDraw(v, dc);
    EXPECT_EQ(drawn.rects.size(), 2u);
    CorvaneViewDestroy(v);
}
