// Centring a dialog over its owner or an ancestor, and the program's dialog class.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/win32/progress_dlg.h"
#include "app/win32/titler_app.h"

namespace {
HWND window(HWND parent, int x, int y, int w, int h) {
    return CreateWindowExA(0, "STATIC", "", parent ? WS_CHILD : WS_POPUP, x, y, w, h, parent, nullptr, nullptr, nullptr);
}
POINT placeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return POINT{r.left, r.top};
}
}  // namespace

TEST(DialogHelpers, CentringOverTheFirstLargeEnoughWindow) {
    HWND frame = window(nullptr, 0, 0, 1024, 768);
    HWND dialog = window(nullptr, 5, 5, 400, 300);
    CenterWindowOverParent(dialog, frame);
    POINT at = placeOf(dialog);
    EXPECT_EQ(at.x, 312);
    EXPECT_EQ(at.y, 234);

    // A small child of the frame: the dialog goes over the frame instead.
    HWND pane = window(frame, 10, 10, 200, 200);
    CenterWindowOverParent(dialog, pane);
    at = placeOf(dialog);
    EXPECT_EQ(at.x, 312);
    EXPECT_EQ(at.y, 234);

    // Larger than every ancestor: centred on the screen.
    int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    HWND big = window(nullptr, 0, 0, 1100, 700);
    CenterWindowOverParent(big, pane);
    at = placeOf(big);
    EXPECT_EQ(at.x, ((W - 1100) / 2 + 4) & ~7);
    EXPECT_EQ(at.y, (H - 700) / 2);
    DestroyWindow(big);
    DestroyWindow(dialog);
    DestroyWindow(frame);
}

TEST(DialogHelpers, DialogClassColoursOverTheButtonFace) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterDialogClass(instance);
    HWND w = CreateWindowExA(0, "Q4:DLG", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(w, nullptr);
    HDC dc = GetDC(w);
    SetBkColor(dc, RGB(1, 2, 3));
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(w, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(w)));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
    LOGBRUSH lb{};
    GetObjectA(brush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageA(w, WM_CTLCOLORBTN, WPARAM(dc), LPARAM(w))), brush);  // one brush
    ReleaseDC(w, dc);
    DestroyWindow(w);
    UnregisterDialogClass(instance);
    EXPECT_EQ(GetObjectType(brush), 0u);  // deleted with the class
}
