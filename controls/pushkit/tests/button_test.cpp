// The button driven by messages: property strings as the button reads them,
// clicks, repeats, radio groups, program state, popups, self-drag, fonts,
// dialog codes, sizing and the content rectangle.
#include <cstring>

#include "button_fixture.h"

using namespace pktest;

namespace {

std::string textOf(HWND b, uint32_t stateBit) {
    uintptr_t p = 0;
    if (!SendMessageA(b, CCBM_GETATTR, 0x8001 | stateBit, reinterpret_cast<LPARAM>(&p))) return "<fail>";
    if (!p) return "<none>";
    return reinterpret_cast<const char*>(p);
}

uint32_t attr(HWND b, uint32_t code) {
    uintptr_t v = 0;
    if (!SendMessageA(b, CCBM_GETATTR, code, reinterpret_cast<LPARAM>(&v))) return 0xDEADDEAD;
    return static_cast<uint32_t>(v);
}

struct StringCase {
    const char* text;
    const char* up;
    const char* seld;
    const char* gray;
    uint32_t version;
};

}  // namespace

TEST_F(ButtonTest, PropertyStringTexts) {
    const StringCase cases[] = {
        {"CCBtn", "CCBtn", "CCBtn", "CCBtn", 0},
        {"0`2`171`CCBtn", "CCBtn", "CCBtn", "CCBtn", 2},
        {"0`24`4171`Frames", "Frames", "Frames", "Frames", 0x24},
        {"0`2`171`x`121``", "x", "<none>", "x", 2},          // an empty value clears the named states
        {"0`2`171`x`24`", "x", "x", "x", 2},                 // a trailing code without value is dropped
        {"0`241`171`v", "v", "v", "v", 0x2410000},
        {"0`2`71`64`", "Hello World", "Hello World", "Hello World", 2},  // ids 100 and 101 joined
        {"0`2`71`11`", "#17", "#17", "#17", 2},                          // a missing id
    };
    for (const auto& c : cases) {
        HWND b = button(c.text);
        EXPECT_EQ(textOf(b, 0x10), c.up) << c.text;
        EXPECT_EQ(textOf(b, 0x20), c.seld) << c.text;
        EXPECT_EQ(textOf(b, 0x40), c.gray) << c.text;
        EXPECT_EQ(static_cast<uint32_t>(SendMessageA(b, CCBM_VERSION, 1, 0)), c.version) << c.text;
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, PropertyStringValues) {
    // Grid cells of the library's own bitmap 0x1D for Up and Sel'd only.
    HWND b = button("0`241`412`7735001D`422`7715001D");
    pk::Button* r = rec(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->version, 0x2410000u);
    EXPECT_NE(r->blocks[0].bitmap, nullptr);
    EXPECT_EQ(r->blocks[0].gridColumns, 8);
    EXPECT_EQ(r->blocks[0].gridRows, 8);
    EXPECT_EQ(r->blocks[0].cellColumn, 3);
    EXPECT_EQ(r->blocks[0].cellRow, 5);
    EXPECT_EQ(r->blocks[1].cellColumn, 1);
    EXPECT_EQ(r->blocks[1].cellRow, 5);
    EXPECT_EQ(r->blocks[2].bitmap, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(r->blocks[0].bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 120);
    DestroyWindow(b);

    // Text and glyph as a pair, the bitmap right of the text, 10 pixels away and 1 down.
    b = button("0`22`E0`2`171`Edit`472`5`77`400000`78`3010A2");
    r = rec(b);
    EXPECT_EQ(r->version, 0x22u);
    EXPECT_EQ(r->style >> 16, 2u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(r->blocks[i].bitmap, nullptr);
        EXPECT_EQ(r->blocks[i].textPos, 0x400000u);
        EXPECT_EQ(r->blocks[i].bitmapPos, 0x3010A2u);
    }
    EXPECT_EQ(textOf(b, 0x70 & 0x10), "Edit");
    // The layout: bitmap 10 px right of the text and 1 px lower; the pair centred as a whole.
    SendMessageA(b, WM_PRINTCLIENT, 0, 0);  // no context: nothing drawn
    RECT client;
    GetClientRect(b, &client);
    const cc::StateBlock& s = r->blocks[0];
    ASSERT_TRUE(s.layoutValid);
    EXPECT_EQ(s.bitmapRect.left, s.textRect.right + 10);
    EXPECT_EQ(s.bitmapRect.right - s.bitmapRect.left, 9);
    int th = s.textRect.bottom - s.textRect.top, bh = s.bitmapRect.bottom - s.bitmapRect.top;
    EXPECT_EQ(s.bitmapRect.top - s.textRect.top, (th - bh) / 2 + 1);
    int left = std::min(s.textRect.left, s.bitmapRect.left), right = std::max(s.textRect.right, s.bitmapRect.right);
    RECT face = s.layoutFace;
    EXPECT_LE(std::abs((left - face.left) - (face.right - right)), 1);
    DestroyWindow(b);

    // "alone": only the Sel'd state's colours change.
    b = button("0`2`171`alone`24`FFFFFF`25`808080");
    EXPECT_EQ(attr(b, 0x24), 0xFFFFFFu);
    EXPECT_EQ(attr(b, 0x25), 0x808080u);
    EXPECT_EQ(attr(b, 0x14), cc::COLOUR_NOT_SET);
    EXPECT_EQ(attr(b, 0x45), cc::COLOUR_NOT_SET);
    EXPECT_EQ(attr(b, 0x34), 0xDEADDEADu);  // Up and Sel'd disagree: the read fails
    DestroyWindow(b);

    // A per-state code without states changes nothing.
    b = button("0`2`E0`4`4`0");
    EXPECT_EQ(attr(b, 0x74), cc::COLOUR_NOT_SET);
    EXPECT_EQ(rec(b)->style >> 16, 4u);
    DestroyWindow(b);
}

TEST_F(ButtonTest, SettersRefuseNonAttributesAndParseResets) {
    HWND b = button("0`2`171`a`74`FF`");
    for (uint32_t n : {10u, 12u, 13u}) EXPECT_EQ(SendMessageA(b, CCBM_SETATTR, 0x70 | n, 1), 0) << n;
    EXPECT_EQ(SendMessageA(b, CCBM_SETATTR, 0x74, 0x123456), 1);
    EXPECT_EQ(attr(b, 0x74), 0x123456u);
    EXPECT_EQ(SendMessageA(b, CCBM_RESETATTR, 0x74, 0), 1);
    EXPECT_EQ(attr(b, 0x74), cc::COLOUR_NOT_SET);
    // A new text with backticks resets the blocks but keeps the version when none is given.
    SetWindowTextA(b, "171`b`");
    EXPECT_EQ(textOf(b, 0x10), "b");
    EXPECT_EQ(SendMessageA(b, CCBM_VERSION, 1, 0), 2);
    SetWindowTextA(b, "0`241`74`FF`");
    EXPECT_EQ(textOf(b, 0x10), "<none>");
    // Texts are read only with 0x8000; brushes never.
    uintptr_t v;
    EXPECT_EQ(SendMessageA(b, CCBM_GETATTR, 0x11, reinterpret_cast<LPARAM>(&v)), 0);
    EXPECT_EQ(SendMessageA(b, CCBM_GETATTR, 0x13, reinterpret_cast<LPARAM>(&v)), 0);
    // On x64 a handle travels whole through 0x40E and 0x410.
    HBITMAP bmp = CreateBitmap(4, 4, 1, 1, nullptr);
    EXPECT_EQ(SendMessageA(b, CCBM_SETATTR, 0x1172 | 0x8000, reinterpret_cast<LPARAM>(bmp)), 1);
    EXPECT_EQ(attr(b, 0x12), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bmp)));
    uintptr_t whole = 0;
    SendMessageA(b, CCBM_GETATTR, 0x12, reinterpret_cast<LPARAM>(&whole));
    EXPECT_EQ(whole, reinterpret_cast<uintptr_t>(bmp));
    DestroyWindow(b);
    EXPECT_EQ(GetObjectType(bmp), static_cast<DWORD>(OBJ_BITMAP));  // borrowed: not deleted
    DeleteObject(bmp);
    // Text never yields a handle: handle bits of numeric pairs are dropped, palettes skipped.
    HWND t = button("0`2`1172`1234`2173`2`407E`1234`171`x");
    pk::Button* r = rec(t);
    EXPECT_NE(reinterpret_cast<uintptr_t>(r->blocks[0].bitmap), 0x1234u);
    EXPECT_NE(reinterpret_cast<uintptr_t>(r->blocks[0].brush), 2u);
    EXPECT_EQ(r->blocks[0].palette, nullptr);
    DestroyWindow(t);
}

TEST_F(ButtonTest, PressAndReleaseInsideClicksOnce) {
    HWND b = button("0`2`171`Push", 0x6001);  // auto push, Chicago
    click(b);
    EXPECT_EQ(codes(), (std::vector<UINT>{0}));
    EXPECT_EQ(state(b) & (CCST_SELECTED | CCST_DOWN | CCST_CAPTURED), 0u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, OutAndBackInBeforeRelease) {
    HWND b = button("0`2`171`Push", 0x6001);
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_TRUE(state(b) & CCST_DOWN);
    EXPECT_EQ(GetCapture(), b);
    mouse(b, WM_MOUSEMOVE, 200, 5, MK_LBUTTON);
    EXPECT_FALSE(state(b) & CCST_DOWN);
    mouse(b, WM_MOUSEMOVE, 6, 6, MK_LBUTTON);
    EXPECT_TRUE(state(b) & CCST_DOWN);
    mouse(b, WM_MOUSEMOVE, 200, 5, MK_LBUTTON);
    mouse(b, WM_LBUTTONUP, 200, 5);
    EXPECT_TRUE(codes().empty());
    EXPECT_FALSE(state(b) & CCST_DOWN);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, RepeatByTimerMessages) {
    HWND b = button("0`2`171`Rep", 0x6021);  // auto, repeat
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_TRUE(state(b) & CCST_REPEATING);
    SendMessageA(b, WM_TIMER, 500, 0);
    SendMessageA(b, WM_TIMER, 501, 0);
    SendMessageA(b, WM_TIMER, 501, 0);
    EXPECT_EQ(codes(), (std::vector<UINT>{0, 0, 0}));
    mouse(b, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(codes(), (std::vector<UINT>{0}));
    EXPECT_FALSE(state(b) & CCST_REPEATING);
    // Not pressed (pointer outside while held): the ticks notify nothing.
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    mouse(b, WM_MOUSEMOVE, 300, 5, MK_LBUTTON);
    SendMessageA(b, WM_TIMER, 501, 0);
    mouse(b, WM_LBUTTONUP, 300, 5);
    EXPECT_TRUE(codes().empty());
}

TEST_F(ButtonTest, RepeatInRealTime) {
    HWND b = button("0`2`171`Rep", 0x6021);
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    pumpFor(1000);
    size_t n = codes().size();
    mouse(b, WM_LBUTTONUP, 5, 5);
    // First repeat after 400 ms, then every 50 ms: about 13 in one second.
    EXPECT_GE(n, 5u);
    EXPECT_LE(n, 20u);
}

TEST_F(ButtonTest, AutoRadioDeselectsItsGroup) {
    HWND r1 = button("0`2`171`one", 0x6011 | WS_GROUP, 11, {10, 10, 60, 30});
    HWND r2 = button("0`2`171`two", 0x6011, 12, {70, 10, 120, 30});
    HWND r3 = button("0`2`171`three", 0x6011, 13, {130, 10, 180, 30});
    HWND other = button("0`2`171`next group", 0x6011 | WS_GROUP, 14, {190, 10, 240, 30});
    SendMessageA(other, BM_SETCHECK, 1, 0);
    click(r1);
    EXPECT_TRUE(SendMessageA(r1, BM_GETCHECK, 0, 0));
    click(r2);
    EXPECT_FALSE(SendMessageA(r1, BM_GETCHECK, 0, 0));
    EXPECT_TRUE(SendMessageA(r2, BM_GETCHECK, 0, 0));
    EXPECT_EQ(codes(11), (std::vector<UINT>{0}));
    EXPECT_EQ(codes(12), (std::vector<UINT>{0}));
    // A program's BM_SETCHECK selects without notification and still deselects the group.
    SendMessageA(r3, BM_SETCHECK, 1, 0);
    EXPECT_FALSE(SendMessageA(r2, BM_GETCHECK, 0, 0));
    EXPECT_TRUE(codes(13).empty());
    EXPECT_TRUE(codes(12).empty());
    EXPECT_TRUE(SendMessageA(other, BM_GETCHECK, 0, 0));  // another group is left alone
    // An auto check toggles.
    HWND c = button("0`2`171`check", 0x6003, 15, {10, 50, 90, 70});
    click(c);
    EXPECT_TRUE(SendMessageA(c, BM_GETCHECK, 0, 0));
    click(c);
    EXPECT_FALSE(SendMessageA(c, BM_GETCHECK, 0, 0));
    EXPECT_EQ(codes(15), (std::vector<UINT>{0, 0}));
}

TEST_F(ButtonTest, ProgramDownSurvivesClicks) {
    HWND b = button("0`2`171`Held", 0x6001);
    SendMessageA(b, BM_SETSTATE, 1, 0);
    EXPECT_TRUE(state(b) & CCST_DOWN);
    click(b);
    click(b);
    EXPECT_TRUE(state(b) & CCST_DOWN);
    EXPECT_EQ(codes(), (std::vector<UINT>{0, 0}));
    SendMessageA(b, BM_SETSTATE, 0, 0);
    EXPECT_FALSE(state(b) & CCST_DOWN);
    // From a program only selected and down change.
    uint32_t before = state(b);
    SendMessageA(b, CCBM_STATEOP, CCOP_SET, CCST_GRAY | CCST_FOCUS | CCST_SELECTED);
    EXPECT_EQ(state(b) & (CCST_GRAY | CCST_FOCUS), before & (CCST_GRAY | CCST_FOCUS));
    EXPECT_TRUE(state(b) & CCST_DOWN);  // "selected" of a push button acts on down
    EXPECT_EQ(SendMessageA(b, CCBM_STATEOP, CCOP_ANY, CCST_DOWN | CCST_GRAY), 1);
    EXPECT_EQ(SendMessageA(b, CCBM_STATEOP, CCOP_ALL, CCST_DOWN | CCST_GRAY), 0);
}

TEST_F(ButtonTest, VerboseNotificationsCarryModifiers) {
    HWND b = button("0`2`171`V", 0x6081);  // auto, verbose
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    mouse(b, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(codes(), (std::vector<UINT>{CCBN_DOWN, CCBN_UP, CCBN_CLICKED}));
    // A right click with the right-click style: 18 with the left-button flag absent.
    SendMessageA(b, CCBM_STYLEOP, CCOP_SET, CCBS_EX_RCLICKS);
    mouse(b, WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
    mouse(b, WM_RBUTTONUP, 5, 5);
    auto c = codes();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), static_cast<UINT>(CCBN_RCLICKED));
    EXPECT_NE(std::find(c.begin(), c.end(), static_cast<UINT>(CCBN_RDOWN)), c.end());
}

// Popups need this thread's window active and the pointer over the button; other
// programs on the desktop may take either away, so both are set before each step.
static bool pointAt(HWND parent, HWND b) {
    SetForegroundWindow(parent);
    SetActiveWindow(parent);
    RECT r;
    GetWindowRect(b, &r);
    SetCursorPos(r.left + 5, r.top + 5);
    POINT p;
    GetCursorPos(&p);
    return GetActiveWindow() == parent && p.x == r.left + 5 && p.y == r.top + 5;
}

TEST_F(ButtonTest, PopupOpensAfterRestAndQuicklyOnTheNext) {
    HWND b1 = button("0`2`171`one`1D0`first tip`", 0x6000, 21, {10, 10, 90, 40});
    HWND b2 = button("0`2`171`two`1D0`second tip`", 0x6000, 22, {100, 10, 180, 40});
    if (!pointAt(parent_, b1)) GTEST_SKIP() << "no active window or pointer under this driver";
    mouse(b1, WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(rec(b1)->popup, nullptr);
    pointAt(parent_, b1);
    SendMessageA(b1, WM_TIMER, 503, 0);  // the 900 ms rest, by hand
    HWND pop = rec(b1)->popup;
    ASSERT_NE(pop, nullptr);
    char text[64] = {};
    GetWindowTextA(pop, text, sizeof text);  // the popup's current text attribute
    EXPECT_STREQ(text, "first tip");
    EXPECT_TRUE(GetWindowLongPtrA(pop, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Leaving closes it and opens the 400 ms quick window.
    mouse(b1, WM_MOUSEMOVE, 300, 5);
    EXPECT_EQ(rec(b1)->popup, nullptr);
    EXPECT_FALSE(IsWindow(pop));
    pointAt(parent_, b2);
    DWORD t0 = GetTickCount();
    mouse(b2, WM_MOUSEMOVE, 5, 5);
    while (!rec(b2)->popup && GetTickCount() - t0 < 350) pumpFor(10);
    EXPECT_NE(rec(b2)->popup, nullptr) << "no quick popup within 350 ms";
    // Popups disabled for this button stay closed; the permission counter overrides.
    mouse(b2, WM_MOUSEMOVE, 300, 5);
    SendMessageA(b2, CCBM_POPUP, 2, 0);
    pointAt(parent_, b2);
    mouse(b2, WM_MOUSEMOVE, 5, 5);
    SendMessageA(b2, WM_TIMER, 503, 0);
    EXPECT_EQ(rec(b2)->popup, nullptr);
    SendMessageA(b2, CCBM_POPUP, 3, 0x8000);
    pointAt(parent_, b2);
    EXPECT_EQ(SendMessageA(b2, CCBM_POPUP, 1, 0), 1);
    EXPECT_NE(rec(b2)->popup, nullptr);
    SendMessageA(b2, CCBM_POPUP, 0, 0);
    EXPECT_EQ(rec(b2)->popup, nullptr);
    SendMessageA(b2, CCBM_POPUP, 2, 0x8000);
}

TEST_F(ButtonTest, SelfDragCancelledWithTheRightButton) {
    HWND b = button("0`2`E0`8000`171`drag", 0x6000, 10, {20, 20, 80, 50});
    RECT before;
    GetWindowRect(b, &before);
    // The loop reads these once the drag has started.
    PostMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 40));
    PostMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 45));
    PostMessageA(b, WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(70, 45));
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    mouse(b, WM_MOUSEMOVE, 30, 5, MK_LBUTTON);  // leaves the near-press zone: the drag starts
    RECT after;
    GetWindowRect(b, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    auto c = codes();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c.front(), static_cast<UINT>(CCBN_SELFDRAG_START));
    std::vector<UINT> tail(c.end() - 3, c.end());
    EXPECT_EQ(tail, (std::vector<UINT>{CCBN_SELFDRAG_MOVE, CCBN_SELFDRAG_CANCEL, CCBN_SELFDRAG_END}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, SetFontKeepsTheTemplateFontOnceOnly) {
    HWND b = button("0`2`171`x`17B`8 Arial`");
    HFONT mine = reinterpret_cast<HFONT>(SendMessageA(b, WM_GETFONT, 0, 0));
    ASSERT_NE(mine, nullptr);
    LOGFONTA lf{};
    GetObjectA(mine, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    HFONT f1 = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HFONT f2 = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(f1), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(b, WM_GETFONT, 0, 0)), mine);
    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(f2), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(b, WM_GETFONT, 0, 0)), f2);
    EXPECT_EQ(GetObjectType(mine), 0u);  // the string's own font is released
    DestroyWindow(b);
    EXPECT_EQ(GetObjectType(f2), static_cast<DWORD>(OBJ_FONT));  // given fonts are not the button's
    DeleteObject(f1);
    DeleteObject(f2);
}

TEST_F(ButtonTest, DialogCodes) {
    struct { const char* text; DWORD style; bool makeDefault; UINT want; } cases[] = {
        {"0`2`171`s", 0x0800, false, DLGC_STATIC},
        {"0`2`171`s", 0x0810, false, DLGC_STATIC},             // radio static, version below 0x23
        {"0`23`171`s", 0x0810, false, DLGC_STATIC | DLGC_RADIOBUTTON},
        {"0`1`171`c", 0x0002, false, DLGC_BUTTON},            // version 1 check
        {"0`2`171`p", 0x0000, true, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"0`2`171`p", 0x0000, false, DLGC_BUTTON},
        {"0`2`E0`2`171`p", 0x0000, false, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"0`2`E0`10`171`p", 0x0000, false, DLGC_STATIC},      // no focus
        {"0`2`171`r", 0x0011, false, DLGC_BUTTON | DLGC_RADIOBUTTON},
    };
    for (auto& c : cases) {
        HWND b = button(c.text, c.style);
        if (c.makeDefault) SendMessageA(b, BM_SETSTYLE, 1, 0);
        EXPECT_EQ(static_cast<UINT>(SendMessageA(b, WM_GETDLGCODE, 0, 0)), c.want) << c.text << " " << c.style;
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, WindowStyleByVersion) {
    struct { const char* text; DWORD style; DWORD low; } cases[] = {
        {"0`241`171`r", 0xD011, BS_AUTORADIOBUTTON}, {"0`241`171`r", 0xD010, BS_RADIOBUTTON},
        {"0`241`171`c", 0xD003, BS_AUTOCHECKBOX},    {"0`241`171`c", 0xD002, BS_CHECKBOX},
        {"0`241`171`s", 0xD800, BS_GROUPBOX},        {"0`241`171`d", 0xD004, BS_DEFPUSHBUTTON},
        {"0`241`171`p", 0xD001, BS_PUSHBUTTON},
    };
    for (auto& c : cases) {
        HWND b = button(c.text, c.style);
        EXPECT_EQ(GetWindowLongPtrA(b, GWL_STYLE) & 0xFF, static_cast<LONG_PTR>(c.low)) << c.style;
        // The structure resolves to Chicago.
        EXPECT_EQ(rec(b)->style & CCBS_STRUCTURE, static_cast<uint32_t>(CCBS_CHICAGO));
        DestroyWindow(b);
    }
    HWND old = button("0`2`171`o", 0xD011);
    EXPECT_EQ(GetWindowLongPtrA(old, GWL_STYLE) & 0xFFFF, 0x6011);
}

TEST_F(ButtonTest, SizeToTextRefusesZeroAndAddsMargins) {
    HWND empty = button("0`2`74`0`", 0x9000);
    EXPECT_EQ(SendMessageA(empty, CCBM_SIZETOTEXT, 0, 0), 0);
    HWND b = button("0`2`171`Sized text", 0x9000, 11, {10, 60, 20, 70});
    HDC dc = GetDC(b);
    SIZE sz;
    GetTextExtentPoint32A(dc, "Sized text", 10, &sz);
    ReleaseDC(b, dc);
    EXPECT_EQ(SendMessageA(b, CCBM_SIZETOTEXT, 0, MAKELPARAM(8, 4)), 1);
    RECT r;
    GetClientRect(b, &r);
    EXPECT_EQ(r.right, sz.cx + 8);
    EXPECT_EQ(r.bottom, sz.cy + 4);
    // Keep the width: 0x303 all set.
    EXPECT_EQ(SendMessageA(b, CCBM_SIZETOTEXT, 0x303, MAKELPARAM(0, 20)), 1);
    GetClientRect(b, &r);
    EXPECT_EQ(r.right, sz.cx + 8);
    EXPECT_EQ(r.bottom, sz.cy + 20);
}

TEST_F(ButtonTest, ContentRectangleByStructure) {
    struct { DWORD style; bool def; RECT want; } cases[] = {
        {0x9000, false, {0, 0, 60, 30}}, {0xF000, false, {0, 0, 60, 30}}, {0xF400, true, {0, 0, 60, 30}},
        {0x7000, false, {1, 1, 59, 29}}, {0xA000, false, {1, 1, 59, 29}}, {0x6000, false, {1, 1, 58, 28}},
        {0xE000, false, {1, 1, 58, 28}}, {0x5000, false, {3, 3, 57, 27}}, {0xC000, false, {3, 3, 57, 27}},
        {0x6400, true, {2, 2, 57, 27}},  {0x6000, true, {1, 1, 58, 28}},  // ring only with SHOWDEFAULT
    };
    for (auto& c : cases) {
        HWND b = button("0`2`171`x", c.style, 10, {0, 0, 60, 30});
        if (c.def) SendMessageA(b, BM_SETSTYLE, 1, 0);
        RECT r{};
        EXPECT_EQ(SendMessageA(b, CCBM_CONTENTRECT, 0, reinterpret_cast<LPARAM>(&r)), 1);
        EXPECT_TRUE(EqualRect(&r, &c.want)) << std::hex << c.style << ": " << std::dec << r.left << "," << r.top
                                            << "," << r.right << "," << r.bottom;
        DestroyWindow(b);
    }
    // Down: two pixels off the left and top, one off the right and bottom, whatever the structure.
    HWND b = button("0`2`171`x", 0x9000, 10, {0, 0, 60, 30});
    SendMessageA(b, BM_SETSTATE, 1, 0);
    RECT r{};
    SendMessageA(b, CCBM_CONTENTBOX, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 57);   // width
    EXPECT_EQ(r.bottom, 27);  // height
}

TEST_F(ButtonTest, RegisteredMessagesReachTheOwnerAsNotify) {
    HWND b = button("0`2`171`x");
    UINT m = RegisterWindowMessageA("pushkit test message");
    parentState().notifyAnswer = 77;
    EXPECT_EQ(SendMessageA(b, m, 5, 6), 77);
    ASSERT_EQ(parentState().notifies.size(), 1u);
    const CCBtnNotify& n = parentState().notifies[0];
    EXPECT_EQ(n.hdr.hwndFrom, b);
    EXPECT_EQ(n.hdr.idFrom, 10u);
    EXPECT_EQ(n.message, m);
    EXPECT_EQ(n.wParam, 5u);
    EXPECT_EQ(n.lParam, 6);
    EXPECT_EQ(SendMessageA(b, 0x500, 0, 0), 0);  // other private messages answer 0
}

TEST_F(ButtonTest, StoredTextAndCopies) {
    HWND a = button("0`2`171`x", 0, 10);
    EXPECT_EQ(SendMessageA(a, CCBM_STOREPARSE, 0, reinterpret_cast<LPARAM>("0`2`171`stored`74`FF`")), 1);
    EXPECT_EQ(SendMessageA(a, CCBM_STOREDLEN, 0, 0), 21);
    char buf[8];
    EXPECT_EQ(SendMessageA(a, CCBM_GETSTORED, sizeof buf, reinterpret_cast<LPARAM>(buf)), 7);
    EXPECT_STREQ(buf, "0`2`171");
    EXPECT_EQ(textOf(a, 0x10), "stored");
    HWND t = button("0`1`171`target", 0, 11);
    // The default list copies the control-wide codes and attributes 3-15, not texts.
    EXPECT_EQ(SendMessageA(a, CCBM_COPYATTRS, reinterpret_cast<WPARAM>(t), 0), 1);
    EXPECT_EQ(textOf(t, 0x20), "target");
    EXPECT_EQ(attr(t, 0x44), 0xFFu);
    EXPECT_EQ(SendMessageA(t, CCBM_VERSION, 1, 0), 2);
    HWND u = button("0`1`171`other", 0, 12);
    EXPECT_EQ(SendMessageA(a, CCBM_COPYATTRSDIRECT, reinterpret_cast<WPARAM>(u), reinterpret_cast<LPARAM>("31`")), 1);
    EXPECT_EQ(textOf(u, 0x10), "stored");
    EXPECT_EQ(textOf(u, 0x20), "stored");
    EXPECT_EQ(textOf(u, 0x40), "other");
    EXPECT_EQ(attr(u, 0x14), cc::COLOUR_NOT_SET);
    DestroyWindow(a);
    EXPECT_EQ(textOf(u, 0x10), "stored");  // a copy of its own
}

TEST_F(ButtonTest, AnimationRestoresThePlacements) {
    HWND b = button("0`2`F0`9000`171`x`77`0`", 0, 10, {0, 0, 30, 20});
    pk::Button* r = rec(b);
    SendMessageA(b, WM_PRINTCLIENT, 0, 0);
    cc::StateBlock& s = r->blocks[0];
    SendMessageA(b, CCBM_SETATTR, 0x77, 0);  // layout computed again at the next paint
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT end = s.textRect;
    DWORD t0 = GetTickCount();
    // The text runs in from the left at 15 pixels a second.
    EXPECT_EQ(SendMessageA(b, CCBM_ANIMATE, 1, 0x0F00), 1);
    DWORD took = GetTickCount() - t0;
    EXPECT_EQ(s.textPos, 0u);
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(EqualRect(&s.textRect, &end));
    EXPECT_LT(took, 5000u);
}

// What another program sees through the button's messages alone.
namespace {

// The open popup of this thread: a top-level button window (popups are created
// with the button as their parent, so they are owned by its top-level window).
HWND openPopupWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            char cls[16] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::strcmp(cls, "CCBtn") == 0 && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// A press that closes a popup opens the 400 ms quick window and the window ends:
// afterwards the next popup waits for the full rest again.
TEST_F(ButtonTest, QuickWindowAfterAPressEndsWithItsTimer) {
    HWND b1 = button("0`2`171`one`1D0`first tip`", 0x6000, 31, {10, 10, 90, 40});
    HWND b2 = button("0`2`171`two`1D0`second tip`", 0x6000, 32, {100, 10, 180, 40});
    if (!pointAt(parent_, b1)) GTEST_SKIP() << "no active window or pointer under this driver";
    mouse(b1, WM_MOUSEMOVE, 5, 5);
    pointAt(parent_, b1);
    SendMessageA(b1, WM_TIMER, 503, 0);  // the rest, by hand
    ASSERT_NE(openPopupWindow(), nullptr);
    mouse(b1, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);  // the press closes it
    EXPECT_EQ(openPopupWindow(), nullptr);
    mouse(b1, WM_LBUTTONUP, 5, 5);
    RECT pr;
    GetWindowRect(parent_, &pr);
    SetCursorPos(pr.left + 300, pr.top + 200);  // away from both buttons
    mouse(b1, WM_MOUSEMOVE, 300, 5);
    SendMessageA(b1, CCBM_POPUP, 0, 0);
    pumpFor(700);  // the quick window (400 ms) runs out
    EXPECT_EQ(openPopupWindow(), nullptr);
    pointAt(parent_, b2);
    mouse(b2, WM_MOUSEMOVE, 5, 5);
    const DWORD t0 = GetTickCount();
    while (!openPopupWindow() && GetTickCount() - t0 < 500) {
        pointAt(parent_, b2);
        pumpFor(10);
    }
    EXPECT_EQ(openPopupWindow(), nullptr) << "a quick popup after the quick window ended";
    mouse(b2, WM_MOUSEMOVE, 300, 5);
    SendMessageA(b2, CCBM_POPUP, 0, 0);
}

// The release's notifications carry the shift and control bits held through the press.
TEST_F(ButtonTest, VerboseReleaseNotificationsKeepModifiers) {
    HWND b = button("0`2`171`V", 0x6081);  // auto, verbose
    struct { WPARAM key; UINT flag; } cases[] = {{VK_SHIFT, 0x8000}, {VK_CONTROL, 0x4000}};
    for (auto& k : cases) {
        codes();
        SendMessageA(b, WM_KEYDOWN, k.key, 0);
        mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
        mouse(b, WM_LBUTTONUP, 5, 5);
        SendMessageA(b, WM_KEYUP, k.key, 0);
        EXPECT_EQ(codes(), (std::vector<UINT>{CCBN_DOWN | k.flag, CCBN_UP | k.flag, CCBN_CLICKED | k.flag}))
            << "key " << k.key;
    }
    // Without a modifier the codes are plain.
    mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    mouse(b, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(codes(), (std::vector<UINT>{CCBN_DOWN, CCBN_UP, CCBN_CLICKED}));
}

// A static or no-focus button passes the focus on to nobody; one that is a tab stop
// keeps it, so that the next Tab goes on from its place and not from the start.
TEST_F(ButtonTest, StaticButtonsPassTheFocusOnToNobody) {
    struct { const char* text; DWORD style; HWND* expect; } cases[] = {
        {"0`2`171`label", 0x0800, nullptr},
        {"0`2`E0`10`171`nofocus", 0x0000, nullptr},
        {"0`2`171`stop", 0x0800 | WS_TABSTOP, reinterpret_cast<HWND*>(1)},
    };
    for (auto& k : cases) {
        HWND other = button("0`2`171`other", 0, 40, {10, 100, 90, 130});
        HWND b = button(k.text, k.style, 41);
        SetActiveWindow(parent_);
        SetFocus(other);
        ASSERT_EQ(GetFocus(), other);
        SetFocus(b);
        EXPECT_EQ(GetFocus(), k.expect ? b : nullptr) << k.text;
        EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & CCST_FOCUS) << k.text;
        DestroyWindow(b);
        DestroyWindow(other);
    }
}
