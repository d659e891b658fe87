// The bitmap button palette over the program's pattern bitmaps, and the "General"
// settings page whose pattern picker it is.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/win32/control_libraries.h"
#include "td_testsupport.h"
#include "views/win32/bitmap_palette.h"

// Declared by hand with C linkage, which carries no parameter types: the linker will not notice if
// this signature and the definition drift apart.
extern "C" intptr_t TundraBoundDialog(void* instance, const char* templateName, void* parent, void* procedure,
                                      intptr_t parameter, int32_t modeless, int32_t);

namespace {

// A host dialog of a given client width holding a palette filled from a bitmap run.
class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        UseControlLibraries();
        host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 2000, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        // Places are reckoned from the system's icon width, not fixed pixels. With 32-pixel icons
        // a button is 42 wide and 20 of them take 840, well inside the host.
        buttonWidth = GetSystemMetrics(SM_CXICON) + 10;
    }
    // Destroying the host also destroys its child windows, so a palette left behind by a failed
    // ASSERT goes with it.
    void TearDown() override { DestroyWindow(host); }
    // A palette whose client area is `buttons` button widths wide.
    HWND make(double buttons, int first, int last, int selected) {
        RECT r{0, 0, int(buttons * buttonWidth), GetSystemMetrics(SM_CYICON) + 10};
        // Grows the wanted client area to a window size. The call leaves out the scroll bar's
        // height, which is why that is added at creation.
        AdjustWindowRectEx(&r, WS_CHILD | WS_HSCROLL, FALSE, 0);
        HWND p = CreateWindowExA(0, "CCWnd", "", 0x56100000, 0, 0, r.right - r.left,
                                 r.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL), host, HMENU(601), nullptr, nullptr);
        // The procedure must be in place before the fill, so that the palette messages sent from
        // here on reach it.
        SetWindowLongPtrA(p, GWLP_WNDPROC, LONG_PTR(BitmapPaletteProc));
        FillBitmapPalette(p, first, last, selected);
        return p;
    }
    // A button's place; the chosen one stands out by 2 pixels on each side (a tab).
    int leftOf(HWND p, int i) {
        RECT r;
        GetWindowRect(GetDlgItem(p, i), &r);
        // Turns the screen rectangle into the palette's client coordinates; the 2 is the
        // rectangle's two corner points.
        MapWindowPoints(nullptr, p, reinterpret_cast<POINT*>(&r), 2);
        return r.left + (SendMessageA(p, PALETTE_GETCHECK, i, 0) ? 2 : 0);
    }
    HWND host = nullptr;
    int buttonWidth = 0;
};

}  // namespace

TEST_F(Palette, ButtonsPerBitmapUntilTheFirstMissing) {
    struct Case {
        int first, last, selected;
        LRESULT count, checked;
    } cases[] = {
        {951, 963, 1, 13, 1},
        {959, 970, 0, 5, 0},   // 964 is missing: 959 to 963
        {951, 963, 20, 13, -1},  // past the last: nothing chosen
        {970, 980, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Twenty widths hold all 13 buttons, so nothing scrolls and button i must lie at exactly i
        // widths.
        HWND p = make(20, c.first, c.last, c.selected);
        EXPECT_EQ(SendMessageA(p, PALETTE_COUNT, 0, 0), c.count) << c.first;
        EXPECT_EQ(SendMessageA(p, PALETTE_GETSELECT, 0, 0), c.checked) << c.first;
        for (int i = 0; i < int(c.count); ++i) {
            HWND b = GetDlgItem(p, i);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(leftOf(p, i), i * buttonWidth);
            EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & 0x20000, i == 0 ? 0x20000 : 0);  // the group starts at 0
        }
        DestroyWindow(p);
    }
}

TEST_F(Palette, CheckMessagesAndButtonsPastTheLast) {
    HWND p = make(20, 951, 963, 1);
    EXPECT_EQ(SendMessageA(p, PALETTE_GETCHECK, 1, 0), 1);
    EXPECT_EQ(SendMessageA(p, PALETTE_GETCHECK, 2, 0), 0);
    // Buttons count from 0, so 13 is the first index past the last one and reads as unchecked.
    EXPECT_EQ(SendMessageA(p, PALETTE_GETCHECK, 13, 0), 0);
    // The state comes first here and the button second, while PALETTE_GETCHECK takes the button
    // first: this unchecks button 1.
    SendMessageA(p, PALETTE_SETCHECK, 0, 1);
    EXPECT_EQ(SendMessageA(p, PALETTE_GETSELECT, 0, 0), -1);  // nothing checked
    SendMessageA(p, PALETTE_SETCHECK, 1, 13);                  // past the last: no change
    SendMessageA(p, PALETTE_SELECT, 13, 0);
    EXPECT_EQ(SendMessageA(p, PALETTE_GETSELECT, 0, 0), -1);
    SendMessageA(p, PALETTE_SELECT, 4, 0);
    SendMessageA(p, PALETTE_SELECT, 6, 0);
    EXPECT_EQ(SendMessageA(p, PALETTE_GETSELECT, 0, 0), 6);  // one chosen at a time
    EXPECT_EQ(SendMessageA(p, PALETTE_CLEAR, 0, 0), 0);
    EXPECT_EQ(SendMessageA(p, PALETTE_COUNT, 0, 0), 0);
    DestroyWindow(p);
}

TEST_F(Palette, PageAndRangeCountOnlyFullyVisibleButtons) {
    // A button that ends flush with the right edge does not count as visible: 4.0 widths give a
    // page of 3, 4.5 a page of 4. The highest position is 13 less the page, so 9 for 4.5 widths
    // and 0 for 13.5, where everything fits.
    struct Case {
        double widths;
        int page;
    } cases[] = {{4.5, 4}, {4.0, 3}, {13.5, 13}};
    for (const Case& c : cases) {
        HWND p = make(c.widths, 951, 963, 0);
        // Started at -1 so that a range which was never filled in cannot pass for 0.
        int lo = -1, hi = -1;
        GetScrollRange(p, SB_HORZ, &lo, &hi);
        EXPECT_EQ(lo, 0) << c.widths;
        EXPECT_EQ(hi, 13 - c.page) << c.widths;
        DestroyWindow(p);
    }
}

TEST_F(Palette, ScrollingMovesWholeButtons) {
    // With no button chosen, the choice cannot scroll the palette beforehand. The page is 4 and
    // the last position 13 - 4 = 9.
    HWND p = make(4.5, 951, 963, 99);  // none chosen
    SendMessageA(p, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 1);
    EXPECT_EQ(leftOf(p, 1), 0);
    SendMessageA(p, WM_HSCROLL, SB_PAGERIGHT, 0);
    // A page moves by the 4 fully visible buttons: 1 + 4 = 5.
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 5);
    EXPECT_EQ(leftOf(p, 5), 0);
    SendMessageA(p, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 9);
    EXPECT_EQ(leftOf(p, 9), 0);
    SendMessageA(p, WM_HSCROLL, SB_LINERIGHT, 0);  // clamped at the end
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 9);
    EXPECT_EQ(leftOf(p, 9), 0);
    // The wanted position travels in the high word, beside the scroll code.
    SendMessageA(p, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
    EXPECT_EQ(leftOf(p, 2), 0);
    SendMessageA(p, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 0);
    EXPECT_EQ(leftOf(p, 0), 0);

    // Choosing button 12 from the start brings it in at the right.
    SendMessageA(p, PALETTE_SELECT, 12, 0);
    // The palette scrolls no further than needed: at position 9 button 12 is the last of the four
    // full ones, in place 12 - 9 = 3.
    EXPECT_EQ(leftOf(p, 12), 3 * buttonWidth);
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 9);
    // And button 2 from there comes in at the left.
    SendMessageA(p, PALETTE_SELECT, 2, 0);
    EXPECT_EQ(leftOf(p, 2), 0);
    EXPECT_EQ(GetScrollPos(p, SB_HORZ), 2);
    DestroyWindow(p);
}

namespace {
WPARAM g_lastCommand = 0;
// Stands in for the dialog's procedure and keeps the last WM_COMMAND, whose low word is the
// control's id and high word the notice.
LRESULT CALLBACK recordCommands(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) g_lastCommand = wp;
    return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

TEST_F(Palette, ClicksAreToldToTheDialog) {
    SetWindowLongPtrA(host, GWLP_WNDPROC, LONG_PTR(recordCommands));
    HWND p = make(4.5, 951, 963, 0);
    // Cleared after the palette is made, so that a notice sent while filling it cannot pass for
    // the click's.
    g_lastCommand = 0;
    // Sent as the button itself would tell its parent, with its index 6 as the id. The palette
    // passes it on under its own id, 601.
    SendMessageA(p, WM_COMMAND, MAKEWPARAM(6, 0), LPARAM(GetDlgItem(p, 6)));
    EXPECT_EQ(g_lastCommand, MAKEWPARAM(601, PALETTE_CLICKED));
    // From position 0 the palette moves to 3, which leaves button 6 in place 6 - 3 = 3.
    EXPECT_EQ(leftOf(p, 6), 3 * buttonWidth);  // brought into view
    SendMessageA(p, WM_COMMAND, MAKEWPARAM(6, 5), LPARAM(GetDlgItem(p, 6)));
    EXPECT_EQ(g_lastCommand, MAKEWPARAM(601, PALETTE_DBLCLK));
    DestroyWindow(p);
}

TEST(SettingsPage, PatternPickerIsThePaletteBoundToItsKey) {
    UseControlLibraries();
    td_test::TempDir dir;
    _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
    std::string ini = dir.file("velmor.ini");
    // Stored before the page is made, since the page takes the palette's first choice from it.
    WritePrivateProfileStringA("Preferences", "BackgroundPattern", "7", ini.c_str());
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    // Made modeless by the 1 near the end, so the call returns with the page still open and the
    // test can work on it.
    HWND page = reinterpret_cast<HWND>(TundraBoundDialog(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(8001), host,
                                                         reinterpret_cast<void*>(SettingsDialogHook), 0, 1, 0));
    ASSERT_NE(page, nullptr);
    HWND palette = GetDlgItem(page, 601);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(SendMessageA(palette, PALETTE_COUNT, 0, 0), 13);
    EXPECT_EQ(SendMessageA(palette, PALETTE_GETSELECT, 0, 0), 7);  // the stored pattern over the hook's 1
    for (int id : {894, 581}) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, id))) << id;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    }
    SendMessageA(palette, PALETTE_SELECT, 11, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    char v[16] = {};
    // The default is empty, so a key that was not written cannot match the expected 11.
    GetPrivateProfileStringA("Preferences", "BackgroundPattern", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "11");
    DestroyWindow(page);
    DestroyWindow(host);
    // An empty value removes the variable, so later tests in this process do not see this test's
    // folder.
    _putenv_s("TD_WORK_DIR", "");
}
