// The button's drawing, rendered into a DIB through WM_PRINTCLIENT.
#include "button_fixture.h"

using namespace pktest;

namespace {

// A 32-bit top-down DIB with a context, the size of a window's client area.
class Dib {
public:
    Dib(int w, int h) : w_(w), h_(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bm_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bm_);
    }
    ~Dib() {
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // The pixel as a COLORREF.
    COLORREF at(int x, int y) const {
        uint32_t v = bits_[y * w_ + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

class DrawTest : public ButtonTest {
protected:
    // Renders the button into a fresh DIB of its client size.
    std::unique_ptr<Dib> render(HWND b) {
        RECT r;
        GetClientRect(b, &r);
        auto d = std::make_unique<Dib>(r.right, r.bottom);
        SendMessageA(b, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(d->dc()), PRF_CLIENT);
        GdiFlush();
        return d;
    }
};

}  // namespace

TEST_F(DrawTest, SecondColourSplits) {
    // Flat: the face is the whole client area, 127 x 127.
    HWND b = button("0`2`F0`9000`7F`4080C080`", 0, 10, {0, 0, 127, 127});
    auto d = render(b);
    COLORREF green = RGB(0x80, 0xC0, 0x80);
    EXPECT_EQ(d->at(60, 126), green);
    EXPECT_EQ(d->at(60, 127 - 64), green);
    EXPECT_NE(d->at(60, 127 - 65), green);
    EXPECT_NE(d->at(60, 0), green);
    DestroyWindow(b);

    b = button("0`2`F0`9000`7F`CF000000`", 0, 10, {0, 0, 127, 127});
    d = render(b);
    EXPECT_EQ(d->at(0, 60), RGB(0, 0, 0));
    EXPECT_EQ(d->at(78, 60), RGB(0, 0, 0));
    EXPECT_NE(d->at(79, 60), RGB(0, 0, 0));
}

TEST_F(DrawTest, NoParentBrushGivesTheButtonFaceWithoutLeaks) {
    HWND b = button("0`2`F0`9000`", 0, 10, {0, 0, 40, 20});
    auto d = render(b);
    EXPECT_EQ(d->at(20, 10), GetSysColor(COLOR_BTNFACE));
    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (int i = 0; i < 20; ++i) render(b);
    DWORD after = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    EXPECT_EQ(before, after);
    // A parent's brush and colour are used and left to the parent.
    HBRUSH mine = CreateSolidBrush(RGB(10, 20, 30));
    parentState().ctlBrush = mine;
    d = render(b);
    EXPECT_EQ(d->at(20, 10), RGB(10, 20, 30));
    EXPECT_EQ(GetObjectType(mine), static_cast<DWORD>(OBJ_BRUSH));
    parentState().ctlBrush = nullptr;
    DeleteObject(mine);
}

TEST_F(DrawTest, FaceColourFillsATransparentButton) {
    HWND b = button("0`2`F0`9000`E0`4`75`FF`", 0, 10, {0, 0, 40, 20});
    EXPECT_TRUE(GetWindowLongPtrA(b, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    auto d = render(b);
    EXPECT_EQ(d->at(20, 10), RGB(255, 0, 0));
}

TEST_F(DrawTest, MonochromeGlyphTakesTheTextColourAndDithersWhenGray) {
    // The library's filled square 19 (7 x 7), centred on a flat 21 x 21 face.
    HWND b = button("0`2`F0`9000`472`13`74`FF0000`75`FFFFFF`", 0, 10, {0, 0, 21, 21});
    auto d = render(b);
    EXPECT_EQ(d->at(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(d->at(7, 7), RGB(0, 0, 255));
    EXPECT_EQ(d->at(6, 6), RGB(255, 255, 255));
    DestroyWindow(b);
    // Gray, no text colour, a face in the system gray-text colour: dithered black.
    COLORREF gt = GetSysColor(COLOR_GRAYTEXT);
    char text[96];
    std::snprintf(text, sizeof text, "0`2`F0`9000`472`13`75`%lX`", static_cast<unsigned long>(gt));
    b = button(text, WS_DISABLED, 10, {0, 0, 21, 21});
    d = render(b);
    int black = 0, face = 0;
    for (int y = 7; y < 14; ++y)
        for (int x = 7; x < 14; ++x) {
            if (d->at(x, y) == RGB(0, 0, 0)) ++black;
            else if (d->at(x, y) == gt) ++face;
        }
    EXPECT_GE(black, 20);
    EXPECT_GE(face, 20);
    EXPECT_NE(d->at(7, 7), d->at(8, 7));  // a checkerboard
}

TEST_F(DrawTest, FramesAndTheDefaultRing) {
    HWND b = button("0`2`F0`A000`75`FF00`", 0, 10, {0, 0, 30, 20});  // border
    auto d = render(b);
    EXPECT_EQ(d->at(0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(d->at(1, 1), RGB(0, 255, 0));
    SendMessageA(b, CCBM_STYLEOP, CCOP_SET, CCBS_SHOWDEFAULT);
    SendMessageA(b, BM_SETSTYLE, 1, 0);
    d = render(b);
    EXPECT_EQ(d->at(1, 1), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(d->at(2, 2), RGB(0, 255, 0));
    DestroyWindow(b);
    // Chicago: a black outer line at the right and bottom, lighter bevel at the top left.
    b = button("0`2`F0`6000`75`808080`", 0, 10, {0, 0, 30, 20});
    d = render(b);
    EXPECT_EQ(d->at(29, 10), RGB(0, 0, 0));
    EXPECT_EQ(d->at(10, 19), RGB(0, 0, 0));
    EXPECT_EQ(d->at(0, 10), RGB(0x80 + 97, 0x80 + 97, 0x80 + 97));
    EXPECT_EQ(d->at(28, 10), RGB(0x80 - 65, 0x80 - 65, 0x80 - 65));
    EXPECT_EQ(d->at(10, 10), RGB(0x80, 0x80, 0x80));
}

TEST_F(DrawTest, HatchBrushOverTheFace) {
    // Built-in hatch 4 (cross): row 4 of the pattern is 00, painted in the brush colour.
    HWND b = button("0`2`F0`9000`75`FFFFFF`273`4`76`FF`", 0, 10, {0, 0, 16, 16});
    auto d = render(b);
    EXPECT_EQ(d->at(1, 4), RGB(255, 0, 0));
    EXPECT_EQ(d->at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(d->at(5, 0), RGB(255, 0, 0));  // column 5 of FB is a 0 bit
    DestroyWindow(b);
    // A brush bitmap that cannot be loaded gives the question-mark pattern.
    b = button("0`2`F0`9000`75`FFFFFF`73`7777`", 0, 10, {0, 0, 16, 16});
    d = render(b);
    EXPECT_EQ(d->at(2, 1), RGB(0, 0, 0));        // row C9: the third pixel is a 0 bit
    EXPECT_EQ(d->at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(d->at(0, 0), RGB(255, 255, 255));  // FF row
}

TEST_F(DrawTest, LoneAmpersandIsShown) {
    HWND b = button("0`2`F0`9000`171`&`74`0`75`FFFFFF`", 0, 10, {0, 0, 40, 30});
    auto d = render(b);
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (d->at(x, y) == RGB(0, 0, 0)) ++dark;
    EXPECT_GT(dark, 5);
}
