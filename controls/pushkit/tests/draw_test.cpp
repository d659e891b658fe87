// The button's drawing, rendered into a DIB through WM_PRINTCLIENT.
#include "button_fixture.h"

#include <set>

using namespace pktest;

namespace {

// A 32-bit top-down DIB with a context, the size of a window's client area.
class Dib {
public:
    Dib(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        bm_ = Bitmap(w, h, &bits_);
        old_ = SelectObject(dc_, bm_);
    }
    // A 32-bit top-down DIB section of its own, with its pixels.
    static HBITMAP Bitmap(int w, int h, uint32_t** bits) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(bits), nullptr, 0);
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

namespace {
class TransparentButton : public DrawTest {};
}  // namespace

TEST_F(TransparentButton, ColourBitmapThroughDestinationCopy) {
    // A parent painted with a two-colour cross hatch, a transparent flat button
    // on it and a 12 x 8 colour bitmap whose key pixels form a checkerboard of
    // 2 x 2 squares inside a frame of key pixels.
    const COLORREF key = RGB(255, 0, 255);
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PkHatchedParent";
    wc.hbrBackground = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 160));
    RegisterClassA(&wc);
    HWND hatched = CreateWindowExA(0, "PkHatchedParent", "hatched", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hatched, nullptr);
    HWND b = CreateWindowExA(0, "CCBtn", "0`2`F0`9000`E0`4`", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, hatched,
                             reinterpret_cast<HMENU>(10), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(b, nullptr);

    const int bw = 12, bh = 8;
    uint32_t* bits = nullptr;
    HBITMAP bitmap = Dib::Bitmap(bw, bh, &bits);
    ASSERT_NE(bitmap, nullptr);
    auto keyed = [&](int x, int y) { return x == 0 || y == 0 || x == bw - 1 || y == bh - 1 || (x / 2 + y / 2) % 2; };
    auto own = [](int x, int y) { return RGB(20 * x, 30 * y, 200); };
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            COLORREF c = keyed(x, y) ? key : own(x, y);
            bits[y * bw + x] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        }
    GdiFlush();
    // Borrowed handle for all three states, and the key as its bitmap colour.
    ASSERT_NE(SendMessageA(b, CCBM_SETATTR, 0x9072, reinterpret_cast<LPARAM>(bitmap)), 0);
    ASSERT_NE(SendMessageA(b, CCBM_SETATTR, 0x79, static_cast<LPARAM>(key)), 0);
    EXPECT_TRUE(GetWindowLongPtrA(b, GWL_EXSTYLE) & WS_EX_TRANSPARENT);

    // What the parent shows under the button, then the button drawn over it.
    Dib d(40, 20);
    SendMessageA(hatched, WM_ERASEBKGND, reinterpret_cast<WPARAM>(d.dc()), 0);
    GdiFlush();
    std::vector<COLORREF> reference;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) reference.push_back(d.at(x, y));
    std::set<COLORREF> hatch(reference.begin(), reference.end());
    ASSERT_EQ(hatch.size(), 2u) << "a two-colour hatch under the button";
    SendMessageA(b, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(d.dc()), PRF_CLIENT);
    GdiFlush();

    // The reference by the drawing steps: the cell centred on the face; its key
    // pixels leave the destination as it was, the others are the bitmap's.
    const RECT box = rec(b)->blocks[0].bitmapRect;
    EXPECT_EQ(box.left, (40 - bw) / 2);
    EXPECT_EQ(box.top, (20 - bh) / 2);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            if (!keyed(x, y)) reference[size_t(box.top + y) * 40 + size_t(box.left + x)] = own(x, y);
    int differing = 0, underKey = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            if (d.at(x, y) != reference[size_t(y) * 40 + size_t(x)]) ++differing;
            bool inBox = x >= box.left && x < box.left + bw && y >= box.top && y < box.top + bh;
            if (inBox && keyed(x - box.left, y - box.top)) {
                EXPECT_NE(d.at(x, y), key) << x << "," << y;
                ++underKey;
            }
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(underKey, 40);
    DestroyWindow(b);
    DestroyWindow(hatched);
    DeleteObject(bitmap);
    DeleteObject(wc.hbrBackground);
    UnregisterClassA("PkHatchedParent", GetModuleHandleA(nullptr));
}
