// The field and slider windows under Wine: a parent that records the reports, a
// child window whose procedure is replaced by BitmapWndProc, pictures taken through
// WM_PRINTCLIENT into a DIB section.
#include "colour_models.h"
#include "field_images.h"
#include "field_window.h"
#include "td_testsupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace huechooser;

namespace {

struct Seen {
    UINT message;
    int x, y;
};
// A window procedure has no access to the fixture, so the reports go to a global list that SetUp
// empties before each test.
std::vector<Seen> g_seen;
HBRUSH g_brush = nullptr;
const COLORREF kBackground = RGB(10, 20, 30);

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_CTLCOLORDLG:
        // The child asks its parent for the dialog background, and the tests expect this brush in
        // its state.
        return LRESULT(g_brush);
    case PICKM_TRACKPRESS:
    case PICKM_TRACKMOVE:
    case PICKM_TRACKRELEASE:
        // The halves are read as signed, so a report of -1 does not arrive as 65535.
        g_seen.push_back({m, int16_t(LOWORD(lp)), int16_t(HIWORD(lp))});
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

using GridFn = void(WINAPI*)(int);

class FieldWindow : public ::testing::Test {
protected:
    // The brush and the window classes are made once for the whole suite; a class name can be
    // registered only once in a process.
    static void SetUpTestSuite() {
        g_brush = CreateSolidBrush(kBackground);
        WNDCLASSA pc = {};
        pc.lpfnWndProc = ParentProc;
        pc.hInstance = GetModuleHandleA(nullptr);
        pc.lpszClassName = "TdPickerParent";
        RegisterClassA(&pc);
        WNDCLASSA fc = {};
        fc.lpfnWndProc = DefWindowProcA;
        // The slot holds the pointer to the window's own state, which State reads back.
        fc.cbWndExtra = sizeof(void*);   // as the placeholder class: one pointer-sized slot
        fc.hInstance = GetModuleHandleA(nullptr);
        fc.lpszClassName = "TdPlaceholder";
        RegisterClassA(&fc);
    }
    void SetUp() override {
        g_seen.clear();
        ASSERT_TRUE(lib_);
        grid_ = lib_.ordinal<GridFn>(900);
        ASSERT_NE(grid_, nullptr);
        // The procedure is exported by number and by name, and both must lead to the same address.
        EXPECT_EQ(lib_.ordinal<WNDPROC>(1), lib_.named<WNDPROC>("BitmapWndProc"));
        // The grid step is not tied to one window, so it is reset here and again in TearDown to
        // keep a test's grid from reaching the next.
        grid_(1);
        parent_ = CreateWindowA("TdPickerParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        picker_.colour = &colour_;
        picker_.fieldImage = field_.data();
        picker_.sliderImage = slider_.data();
        picker_.xSteps256 = picker_.xSteps384 = picker_.ySteps256 = picker_.ySteps384 = kOnes;
        picker_.sliderSteps256 = picker_.sliderSteps384 = kOnes;
        picker_.fieldWidth = 384, picker_.fieldHeight = 256, picker_.sliderLength = 384;
        picker_.currentChannel = 3;
        picker_.values[3] = 255;
        // The channel and its value have to be set by now, since the image is drawn from them.
        BuildFieldImage(picker_);   // R field: red 255, green across, blue up, 256 x 256
    }
    void TearDown() override {
        // Destroying the parent also destroys the children that a test leaves open.
        DestroyWindow(parent_);
        grid_(1);
    }
    HWND Child(int w, int h, LPARAM fixed = 0) {
        HWND c = CreateWindowA("TdPlaceholder", "", WS_CHILD | WS_VISIBLE, 20, 20, w, h, parent_, HMENU(26111),
                               GetModuleHandleA(nullptr), nullptr);
        // The procedure is replaced before WM_INITDIALOG is sent, as the class's default procedure
        // would set nothing up. No dialog manager is at work here, so the message is sent by hand,
        // with bits such as kFixedX in lParam.
        SetWindowLongPtrA(c, GWLP_WNDPROC, LONG_PTR(&BitmapWndProc));
        SendMessageA(c, WM_INITDIALOG, 0, fixed);
        return c;
    }
    static FieldWindowState* State(HWND c) { return reinterpret_cast<FieldWindowState*>(GetWindowLongPtrA(c, 0)); }
    // The client area as painted, top-down, 0x00RRGGBB.
    static std::vector<uint32_t> Picture(HWND c, int w, int h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top, so pixel (x, y) is at y * w + x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, dib);
        SendMessageA(c, WM_PRINTCLIENT, WPARAM(mem), PRF_CLIENT);
        // GDI may batch its drawing, so it is flushed before the bits are read directly.
        GdiFlush();
        // The pixels are copied out now, because the bits go away with the bitmap.
        std::vector<uint32_t> px(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * h);
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(dib);
        ReleaseDC(nullptr, screen);
        // The top byte of a 32-bit pixel carries no colour and is cleared for the comparisons.
        for (auto& p : px) p &= 0xFFFFFF;
        return px;
    }
    // DIB pixels have red above blue, the reverse of a COLORREF, so expected colours are composed
    // here and not with RGB.
    static uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
    static uint32_t Bg() { return Rgb(GetRValue(kBackground), GetGValue(kBackground), GetBValue(kBackground)); }

    td_test::Module lib_{"huechooser.dll"};
    GridFn grid_ = nullptr;
    HWND parent_ = nullptr;
    PickerState picker_;
    ColourRef colour_ = 0;
    std::vector<uint8_t> field_ = std::vector<uint8_t>(kFieldImageBytes);
    std::vector<uint8_t> slider_ = std::vector<uint8_t>(kSliderImageBytes);
};

TEST_F(FieldWindow, ALargerWindowCentresTheImageInTheDialogBackground) {
    HWND c = Child(500, 300);
    SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(field_.data()));
    FieldWindowState* s = State(c);
    ASSERT_NE(s, nullptr);
    // Half of what the image leaves free: (500 - 256) / 2 = 122 across and (300 - 256) / 2 = 22
    // down.
    EXPECT_EQ(s->offsetX, 122);
    EXPECT_EQ(s->offsetY, 22);
    EXPECT_FALSE(s->bits & kScaled);
    EXPECT_EQ(s->background, g_brush);
    auto px = Picture(c, 500, 300);
    EXPECT_EQ(px[10 * 500 + 10], Bg());
    // The image ends at column 122 + 256 = 378, so column 490 lies in the right margin.
    EXPECT_EQ(px[150 * 500 + 490], Bg());
    EXPECT_EQ(px[22 * 500 + 122], Rgb(255, 0, 255));          // top-left of the image: blue at its top
    EXPECT_EQ(px[(22 + 255) * 500 + 122 + 255], Rgb(255, 255, 0));   // bottom-right
    // 40 columns in, green is 40; 100 rows below the top, blue is 255 - 100 = 155.
    EXPECT_EQ(px[(22 + 100) * 500 + 122 + 40], Rgb(255, 40, 155));
}

TEST_F(FieldWindow, ASmallerWindowStretchesTheImageOverItsClientArea) {
    HWND c = Child(128, 100);
    SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(field_.data()));
    EXPECT_TRUE(State(c)->bits & kScaled);
    auto px = Picture(c, 128, 100);
    // Red is 255 all over the image but 10 in the background, so one margin pixel would show.
    for (uint32_t p : px) EXPECT_EQ(p >> 16, 255u) << "no margin anywhere";
    // Two source columns fall on each window column, so the last one need not be exactly 255.
    EXPECT_GT(px[99 * 128 + 127] >> 8 & 0xFF, 240u);   // green rises to the right
    EXPECT_GT(px[0] & 0xFF, 240u);                       // blue at the top
}

TEST_F(FieldWindow, GridDragsReportOncePerCellAndMoveTheCursorToItsCentre) {
    grid_(16);
    HWND c = Child(256, 256);
    SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(field_.data()));
    // Window y counts down and image y counts up: 256 - 250 - 1 = 5. Point (5, 5) lies in the
    // first cell, whose centre is (8, 8).
    SendMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 250));
    SendMessageA(c, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 249));    // same cell: no report
    // Column 20 is in the second cell, from 16 to 31, with its centre at 24.
    SendMessageA(c, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 249));   // next cell across
    SendMessageA(c, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 248));   // still that cell
    POINT cur;
    // The position is taken before the release, while the drag still holds the cursor at the
    // cell's centre.
    GetCursorPos(&cur);
    ScreenToClient(c, &cur);
    SendMessageA(c, WM_LBUTTONUP, 0, MAKELPARAM(30, 248));            // the release always reports
    // Five mouse messages give three reports: the press, one change of cell and the release.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, PICKM_TRACKPRESS);
    EXPECT_EQ(g_seen[0].x, 8);
    EXPECT_EQ(g_seen[0].y, 8);
    EXPECT_EQ(g_seen[1].message, PICKM_TRACKMOVE);
    EXPECT_EQ(g_seen[1].x, 24);
    EXPECT_EQ(g_seen[1].y, 8);
    EXPECT_EQ(g_seen[2].message, PICKM_TRACKRELEASE);
    EXPECT_EQ(g_seen[2].x, 24);
    EXPECT_EQ(cur.x, 24);          // the cell's centre in window pixels
    EXPECT_EQ(cur.y, 256 - 8 - 1);
    EXPECT_FALSE(State(c)->bits & kDragging);
    EXPECT_TRUE(State(c)->bits & kMarkerShown);
}

TEST_F(FieldWindow, PressesOutsideTheImageAreClampedToItsEdges) {
    for (int step : {1, 16}) {
        SCOPED_TRACE(step);
        grid_(step);
        HWND c = Child(300, 300);   // image at 22, 22
        SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(field_.data()));
        // With the image at 22, column 100 is image column 78, in the cell from 64 to 79 with
        // centre 72. The top row, 255, snaps to 248. A wanted value of -2 means not checked,
        // because -1 is a real result.
        struct Case { int x, y, wantX, wantY; } cases[] = {
            {0, 0, step == 16 ? 8 : 0, step == 16 ? 248 : 255},   // left of and above: first column, top row
            {100, 299, step == 16 ? 72 : 78, -1},                    // below: -1, unsnapped
            {299, 100, 256, -2},                                    // right: one past the last column
        };
        for (auto& k : cases) {
            g_seen.clear();
            SendMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.x, k.y));
            // Each press is released again, so the next case starts without a drag under way.
            SendMessageA(c, WM_LBUTTONUP, 0, MAKELPARAM(k.x, k.y));
            ASSERT_GE(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0].message, PICKM_TRACKPRESS);
            if (k.wantX != -2) {
                EXPECT_EQ(g_seen[0].x, k.wantX) << k.x << "," << k.y;
            }
            if (k.wantY != -2) {
                EXPECT_EQ(g_seen[0].y, k.wantY) << k.x << "," << k.y;
            }
        }
        DestroyWindow(c);
    }
}

TEST_F(FieldWindow, TheSliderConfinesTheCursorToItsMiddleColumn) {
    picker_.currentChannel = 0;
    // The hue slider is drawn at the saturation and value found in the state, so these are set
    // before it is built.
    picker_.values[1] = picker_.values[2] = 255;
    BuildSliderImage(picker_);
    HWND c = Child(40, 384, kFixedX);
    SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(slider_.data()));
    EXPECT_TRUE(State(c)->bits & kFixedX);
    SendMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 100));
    RECT clip;
    GetClipCursor(&clip);
    POINT origin = {0, 0};
    // The clip rectangle is in screen coordinates, so the client origin is needed to compare the
    // two.
    ClientToScreen(c, &origin);
    EXPECT_EQ(clip.right - clip.left, 1);
    // The image starts at (40 - 16) / 2 = 12, and its middle is 8 columns further on.
    EXPECT_EQ(clip.left - origin.x, 12 + 8);   // image at 12, 16 wide: its centre column
    EXPECT_EQ(clip.bottom - clip.top, 384);
    SendMessageA(c, WM_LBUTTONUP, 0, MAKELPARAM(20, 100));
    GetClipCursor(&clip);
    EXPECT_GT(clip.right - clip.left, 1) << "the clip is freed at the release";
    ASSERT_EQ(g_seen.size(), 2u);
    // The press was at column 3, outside the image, yet it is reported with its row turned
    // upwards: 283.
    EXPECT_EQ(g_seen[0].y, 384 - 100 - 1);
}

TEST_F(FieldWindow, MarkersAndBlinking) {
    HWND c = Child(256, 256);
    SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(field_.data()));
    HCURSOR cross = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_CROSS));
    SendMessageA(c, FIELDM_SETMARKERCURSOR, 1, LPARAM(cross));
    SendMessageA(c, FIELDM_SETALTCURSOR, 0, LPARAM(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW))));
    FieldWindowState* s = State(c);
    EXPECT_TRUE(s->bits & kMarkerShown);
    EXPECT_EQ(s->marker, cross);
    SendMessageA(c, FIELDM_SETMARKER, 0, MAKELPARAM(100, 50));
    // The state keeps the marker's top-left corner, so the cursor's hot spot is taken off the
    // point given.
    EXPECT_EQ(s->markerX, 100 - s->hotX);
    // The row is counted from the bottom: 50 becomes 205 from the top before the hot spot is taken
    // off.
    EXPECT_EQ(s->markerY, 256 - 50 - 1 - s->hotY);
    EXPECT_TRUE(s->bits & kMarkerDrawn);
    SendMessageA(c, FIELDM_SETMARKER, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(s->markerX, 10 - s->hotX);

    SendMessageA(c, FIELDM_BLINK, 1, 0);
    EXPECT_TRUE(s->bits & kBlinkTimer);
    uint16_t phase = s->bits & kBlinkPhase;
    // The timer message is sent directly, so the phase changes at once and the test does not wait.
    SendMessageA(c, WM_TIMER, 1, 0);
    EXPECT_NE(s->bits & kBlinkPhase, phase);
    SendMessageA(c, FIELDM_BLINK, 0, 0);
    EXPECT_FALSE(s->bits & kBlinkTimer);
    EXPECT_FALSE(s->bits & kBlinkPhase) << "the normal marker returns";
}

int g_blits = 0;
Blitter g_outside = nullptr;
// Has the signature and calling convention of a Blitter, so it can stand in for one. It counts the
// call and passes it on to g_outside, which must be set before the window paints through it.
int __cdecl CountingBlit(HDC dc, int x, int y, int w, int h, const void* rows, int sx, int sy, int sw, int sh) {
    ++g_blits;
    return g_outside(dc, x, y, w, h, rows, sx, sy, sw, sh);
}

TEST_F(FieldWindow, TheOutsideLibraryIsBorrowedOnlyWhenLoaded) {
    PickerState none;
    ProbeOutsideLibrary(none);
    // Neither library is loaded at this point, and the probe does not load one itself.
    EXPECT_EQ(none.outsideLibrary, nullptr);

    HMODULE pad = LoadLibraryA("rasterpad.dll");
    ASSERT_NE(pad, nullptr);
    PickerState second;
    // Only one of the two libraries is loaded, so the second choice is taken.
    ProbeOutsideLibrary(second);
    EXPECT_EQ(second.outsideLibrary, pad);
    // Gives the reference back, so that the later check on loaded modules is not upset by this
    // state.
    ReleaseOutsideLibrary(second);
    EXPECT_EQ(second.outsideLibrary, nullptr);

    HMODULE mill = LoadLibraryA("rastermill.dll");
    ASSERT_NE(mill, nullptr);
    PickerState st;
    ProbeOutsideLibrary(st);
    ASSERT_EQ(st.outsideLibrary, mill);   // the first choice when both are loaded
    EXPECT_EQ(st.outsideEntries[2], reinterpret_cast<void*>(GetProcAddress(mill, "IPFUNC154")));
    // The test drops its own references; the module can stay loaded only through the one the probe
    // took.
    FreeLibrary(mill);
    FreeLibrary(pad);
    EXPECT_EQ(GetModuleHandleA("rastermill.dll"), mill) << "the picker holds its own reference";

    HWND c = Child(300, 280);
    SendMessageA(c, FIELDM_SETIMAGE, 1, LPARAM(field_.data()));
    // The picture made by the window's own drawing is the reference for the borrowed one.
    auto plain = Picture(c, 300, 280);
    g_outside = reinterpret_cast<Blitter>(st.outsideEntries[2]);
    SendMessageA(c, FIELDM_SETBLITTER, 0, LPARAM(&CountingBlit));
    g_blits = 0;
    auto borrowed = Picture(c, 300, 280);
    // Equal pictures alone would not show that the borrowed routine was used, so its calls are
    // counted too.
    EXPECT_GT(g_blits, 0);
    EXPECT_EQ(plain, borrowed);
    // The window goes before the library is released, because it still paints through a routine
    // that calls into it.
    DestroyWindow(c);
    ReleaseOutsideLibrary(st);
    // That was the last reference, so the module has left the process.
    EXPECT_EQ(GetModuleHandleA("rastermill.dll"), nullptr);
}

TEST_F(FieldWindow, DeviceBitmapsAndOwnership) {
    HWND c = Child(300, 300);
    // Kind 2 turns the packed image into a device bitmap the window frees itself.
    SendMessageA(c, FIELDM_SETIMAGE, 1 | 2, LPARAM(field_.data()));
    FieldWindowState* s = State(c);
    ASSERT_NE(s->bitmap, nullptr);
    EXPECT_EQ(s->imageWidth, 256);
    auto px = Picture(c, 300, 300);
    // The device bitmap keeps the image's orientation: magenta at its top-left corner, centred at
    // (22, 22).
    EXPECT_EQ(px[22 * 300 + 22], Rgb(255, 0, 255));
    // A caller's device bitmap is shown and left to the caller.
    HDC screen = GetDC(nullptr);
    HBITMAP mine = CreateCompatibleBitmap(screen, 100, 50);
    ReleaseDC(nullptr, screen);
    SendMessageA(c, FIELDM_SETIMAGE, 0, LPARAM(mine));
    EXPECT_EQ(s->imageWidth, 100);
    // The offsets follow the new size: (300 - 100) / 2 = 100 and (300 - 50) / 2 = 125.
    EXPECT_EQ(s->offsetX, 100);
    EXPECT_EQ(s->offsetY, 125);
    DestroyWindow(c);
    BITMAP bm;
    // GetObjectA succeeds only for a live handle, so the bitmap has outlasted the window, and the
    // test deletes it itself.
    EXPECT_TRUE(GetObjectA(mine, sizeof bm, &bm)) << "not the window's to free";
    DeleteObject(mine);
}

}  // namespace
