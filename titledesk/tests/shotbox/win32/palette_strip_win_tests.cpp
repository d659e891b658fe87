// The palette strip bar docked in a test frame: a press on its background drags it,
// a drop over a dock bar docks it and re-arranges the mode bars, Esc leaves it.
#include <gtest/gtest.h>
#include <windows.h>
#include "bars/win32/bar_dock_context.h"
#include "bars/win32/palette_strip_bar.h"

namespace {

// Drags a palette strip bar in a real MFC frame by means of window messages. The fixture docks the
// bar on the right and points the global arrange hook at a counter; a test queues the moves and
// the closing message first, then sends the button press. The result is read from the bar's
// parent, its floating state and the counter, which is shared by the tests and so zeroed in each
// SetUp.
int s_arranged = 0;
void CountArrange(CFrameWnd*) { ++s_arranged; }

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

struct PaletteStrip : ::testing::Test {
    CFrameWnd* frame = nullptr;
    CPaletteStripBar* bar = nullptr;
    void SetUp() override
    {
        s_arranged = 0;
        g_pfnArrangeModeBars = CountArrange;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "palette test", WS_OVERLAPPEDWINDOW, CRect(100, 100, 700, 600)));
        frame->EnableDocking(CBRS_ALIGN_ANY);
        bar = new CPaletteStripBar;
        ASSERT_TRUE(bar->Create(frame, kStoreToolsTemplate, WS_CHILD | WS_VISIBLE | 0x4100, kStoreToolsBar));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
        frame->ShowWindow(SW_SHOWNOACTIVATE);
        frame->RecalcLayout();
        Pump();
    }
    void TearDown() override
    {
        // Cleared first, so nothing that happens while the frame goes down can count as an
        // arrangement.
        g_pfnArrangeModeBars = nullptr;
        // The frame object deletes itself with its window, as MFC frames do, while the bar object
        // stays and is deleted below.
        frame->DestroyWindow();
        Pump();
        delete bar;
    }
    // A point of the frame's client area in the bar's client coordinates.
    LPARAM FromFrame(int x, int y)
    {
        POINT p{x, y};
        MapWindowPoints(frame->m_hWnd, bar->m_hWnd, &p, 1);
        // Points left of or above the bar come out negative; the casts keep the low 16 bits, from
        // which the sign can be restored.
        return MAKELPARAM(short(p.x), short(p.y));
    }
    // Presses the bar's background with the rest of the drag already queued.
    void PressBackground()
    {
        RECT c;
        bar->GetClientRect(&c);
        // Sent, so the press is handled before Pump runs; a handler with a message loop of its own
        // finds the queued moves, and Pump delivers what is left.
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right / 2, c.bottom - 4));
        Pump();
    }
    // The parent of a docked bar is a dock bar, whose control ID names the side.
    int DockBarId() { return GetDlgCtrlID(GetParent(bar->m_hWnd)); }
};

TEST_F(PaletteStrip, ADropOverTheLeftDockBarDocksItThereAndArrangesTheModeBars)
{
    EXPECT_EQ(DockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    RECT client;
    frame->GetClientRect(&client);
    PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, FromFrame(3, client.bottom / 2));
    PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, FromFrame(2, client.bottom / 2));
    PostMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, FromFrame(2, client.bottom / 2));
    PressBackground();
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(DockBarId(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(s_arranged, 1);
}

TEST_F(PaletteStrip, EscapeLeavesItWhereItWasAndADropElsewhereFloatsIt)
{
    RECT before;
    bar->GetWindowRect(&before);
    RECT client;
    frame->GetClientRect(&client);
    PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, FromFrame(client.right / 2, client.bottom / 2));
    PostMessageA(bar->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    PressBackground();
    RECT after;
    bar->GetWindowRect(&after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(DockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(s_arranged, 0);

    // A second drag from the same place also shows that the cancelled one left nothing behind that
    // blocks it.
    PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, FromFrame(client.right / 2, client.bottom / 2));
    PostMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, FromFrame(client.right / 2, client.bottom / 2));
    PressBackground();
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(s_arranged, 0);
}

TEST_F(PaletteStrip, ItsButtonsAreItsOwnAndItHasNoToolsOfItsOwn)
{
    HWND button = GetDlgItem(bar->m_hWnd, 19010);
    ASSERT_NE(button, nullptr);
    RECT r;
    GetWindowRect(button, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(centre), button);  // a press there is the button's
    // The hit test takes the bar's client coordinates. Its -1 means no tool, even over a button.
    ScreenToClient(bar->m_hWnd, &centre);
    EXPECT_EQ(bar->OnToolHitTest(CPoint(centre), nullptr), -1);
    EXPECT_EQ(bar->BarKind(), 0);
}
}  // namespace
