// The preview window's procedure as the DLL exports it: by name and ordinal
// 158, passing erase and mouse messages to the parent and ending every paint.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "td_testsupport.h"

namespace {

struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Got> g_got;

LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_ERASEBKGND:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        g_got.push_back({m, wp, lp});
        return 40 + LRESULT(m & 0xF);  // an answer of the parent's own
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

using WndProc = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

}  // namespace

TEST(PreviewProc, ExportedByNameAndOrdinalAndPassingInputToTheParent) {
    td_test::Module m("pagecore.dll");
    ASSERT_TRUE(m);
    WndProc proc = m.ordinal<WndProc>(158);
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc, m.named<WndProc>("CgCCWndProc"));

    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PreviewProcTestParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 136, 102, parent, nullptr,
                                 wc.hInstance, nullptr);
    ASSERT_NE(child, nullptr);
    SetWindowLongPtrA(child, GWLP_WNDPROC, LONG_PTR(proc));
    g_got.clear();

    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {WM_ERASEBKGND, 0x1234, 0},
        {WM_MOUSEMOVE, 0, MAKELPARAM(3, 4)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)},
        {WM_LBUTTONUP, 0, MAKELPARAM(135, 101)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(0, 0)},
        {WM_RBUTTONUP, 0, MAKELPARAM(7, 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(child, c.message, c.wParam, c.lParam), 40 + LRESULT(c.message & 0xF)) << c.message;
        ASSERT_FALSE(g_got.empty()) << c.message;
        // The same message, and points in the preview's own client coordinates.
        EXPECT_EQ(g_got.back().message, c.message);
        EXPECT_EQ(g_got.back().wParam, c.wParam);
        EXPECT_EQ(g_got.back().lParam, c.lParam);
    }
    EXPECT_EQ(g_got.size(), sizeof cases / sizeof cases[0]);
    // Other messages take the default procedure: a key press reaches no parent.
    g_got.clear();
    SendMessageA(child, WM_KEYDOWN, VK_SPACE, 0);
    SetWindowTextA(child, "abc");
    EXPECT_EQ(SendMessageA(child, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_TRUE(g_got.empty());
    // A paint without a preview image still ends the paint cycle.
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));

    DestroyWindow(parent);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
}
