// Control bars in a frame: dialog bars, the toolbar and the status bar, their
// idle updates, docking in rows, floating frames and the library's dock drag.
#include <gtest/gtest.h>

#include "bars_ids.h"
#include "classlib.h"
#include "../drain.h"

#include <string>
#include <vector>

namespace {

// Puts the library's control bars into a real frame window and checks what the windows, styles and
// bar objects then report. SetUp builds a new CTestFrame for every BarsTest, with a status bar, a
// docked toolbar and a docked dialog bar, and the tests act on them through messages or direct
// calls. CTestFrame records the commands and background erases that reach it, which shows what a
// bar passes up to its parent. Positions are read after RecalcLayout, because docking and showing
// settle there, and Drain runs before a check that a floating frame's window is gone.
class CBarsApp : public CWinApp {
public:
    CBarsApp() : CWinApp("BarsTests") {}
};
// Static construction makes the application object exist before SetUpTestSuite calls AfxWinInit.
CBarsApp theApp;

// The bars are members, so they live as long as the frame object. The frame itself is made with
// new and ended by DestroyWindow, without a delete in the tests.
class CTestFrame : public CFrameWnd {
public:
    CDialogBar barA;
    CToolBar tools;
    CStatusBar status;
    // Command ids in order of arrival, stored before routing, so that ids without a handler appear
    // here too.
    std::vector<UINT> commands;
    int eraseCalls = 0;
    // Only compared with the DC a test sent; nothing draws on it later.
    HDC lastEraseDC = nullptr;
    // True makes the frame claim a bar's background as painted; false passes the question to the
    // base class.
    bool paintBars = true;
    // Starts at -1, which is neither TRUE nor FALSE, so a 0 shows that the base class was really
    // asked.
    LRESULT frameAnswer = -1;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // The low word is the id; the high word carries the notification code, such as BN_CLICKED.
        commands.push_back(LOWORD(wParam));
        return CFrameWnd::OnCommand(wParam, lParam);
    }

protected:
    // The body does not matter: an entry in the message map is enough for idle updates to keep a
    // command enabled.
    afx_msg void OnEmpty() {}
    afx_msg void OnUpdateChecked(CCmdUI* p) { p->SetCheck(1); }
    // WindowFromDC tells whose background is meant. A DC of another window is a bar's: the call is
    // counted, and TRUE ends it there when paintBars is set. In the other cases the base class
    // decides and its answer is kept in frameAnswer.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
        if (::WindowFromDC(pDC->GetSafeHdc()) != m_hWnd) {
            ++eraseCalls;
            lastEraseDC = pDC->GetSafeHdc();
            if (paintBars) return TRUE;
        }
        frameAnswer = CFrameWnd::OnEraseBkgnd(pDC);
        return (BOOL)frameAnswer;
    }
    DECLARE_MESSAGE_MAP()
};
// ID_TOOL_NONE and IDC_NO_HANDLER must stay out of this map, since the idle update test needs
// commands that nobody handles. ON_COMMAND_EX passes the id to OnBarCheck, so one handler can
// serve several bars.
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_COMMAND(IDC_EMPTY_HANDLER, OnEmpty)
    ON_COMMAND(ID_TOOL_PLAIN, OnEmpty)
    ON_COMMAND(ID_TOOL_CHECKED, OnEmpty)
    ON_UPDATE_COMMAND_UI(ID_TOOL_CHECKED, OnUpdateChecked)
    ON_COMMAND_EX(ID_BAR_A, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_BAR_A, OnUpdateControlBarMenu)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRect WindowRect(HWND h) {
    CRect r;
    ::GetWindowRect(h, &r);
    return r;
}

// A bar in no dock bar gives 0, so a comparison with a dock bar's id fails instead of reading
// through a null pointer.
UINT DockBarID(CControlBar& bar) { return bar.m_pDockBar ? (UINT)bar.m_pDockBar->GetDlgCtrlID() : 0; }

class BarsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
    }
    // The order matters: the frame window first, then docking on the frame, then the bars that
    // dock in it. A failed ASSERT ends SetUp, and the test body is then not run.
    void SetUp() override {
        ::ReleaseCapture();
        f = new CTestFrame;
        ASSERT_TRUE(f->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(40, 40, 840, 640)));
        f->ShowWindow(SW_SHOWNORMAL);
        // This creates the dock bars at the frame's edges, so it has to come before DockControlBar
        // and before DockBar looks one up by id.
        f->EnableDocking(CBRS_ALIGN_ANY);
        ASSERT_TRUE(f->status.Create(f));
        // The separator is pane 0, which shows the message text. That makes the caps indicator
        // pane 1, the one the idle update test reads.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        ASSERT_TRUE(f->status.SetIndicators(indicators, 4));
        ASSERT_TRUE(f->tools.Create(f, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY));
        // A button needs the image's size plus 7 across and 6 down: 16 + 7 = 23 and 16 + 6 = 22.
        f->tools.SetSizes(CSize(23, 22), CSize(16, 16));
        ASSERT_TRUE(f->tools.LoadBitmap(IDB_TOOLS));
        // The separator takes an index of its own, so ID_TOOL_CHECKED is button 2 and ID_TOOL_NONE
        // button 3.
        static const UINT buttons[] = {ID_TOOL_PLAIN, ID_SEPARATOR, ID_TOOL_CHECKED, ID_TOOL_NONE};
        ASSERT_TRUE(f->tools.SetButtons(buttons, 4));
        f->tools.EnableDocking(CBRS_ALIGN_ANY);
        f->DockControlBar(&f->tools);
        ASSERT_TRUE(f->barA.Create(f, IDD_BUTTONS_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_BAR_A));
        // Docking also gives the bar its m_pDockContext, through which the drag tests work.
        f->barA.EnableDocking(CBRS_ALIGN_ANY);
        f->DockControlBar(&f->barA, AFX_IDW_DOCKBAR_TOP);
        // Moves the docked bars to their final places now, because the tests read window
        // rectangles straight away.
        f->RecalcLayout();
    }
    // The capture is released first so that a failed drag test cannot hand it to the next test.
    // Drain then handles what the destroyed windows left in the queue.
    void TearDown() override {
        ::ReleaseCapture();
        f->DestroyWindow();
        Drain();
    }
    // The cast is unchecked, so the id has to be one of the AFX_IDW_DOCKBAR_ ids.
    CDockBar* DockBar(UINT id) { return (CDockBar*)f->GetControlBar(id); }
    CTestFrame* f = nullptr;
};

TEST_F(BarsTest, DialogBarComesFromItsTemplateInTheBarClass) {
    char cls[64] = {};
    ::GetClassNameA(f->barA.m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "AfxControlBar");
    // The expected size goes through the bar's own MapDialogRect, so the test holds for whatever
    // font the dialog gets.
    CRect units(0, 0, 160, 24);
    ::MapDialogRect(f->barA.m_hWnd, &units);
    EXPECT_EQ(f->barA.m_sizeDefault, units.Size());  // pixels, not dialog units
    // A stretched horizontal bar asks for 32767, the largest signed 16-bit number, as its width
    // and so takes all the room a row has. Its height stays that of the template.
    EXPECT_EQ(f->barA.CalcFixedLayout(TRUE, TRUE), CSize(32767, units.Height()));
    EXPECT_EQ(f->barA.CalcFixedLayout(FALSE, TRUE), units.Size());

    // Tools are the controls; the background has none.
    CRect button = WindowRect(::GetDlgItem(f->barA.m_hWnd, IDC_NO_HANDLER));
    // OnToolHitTest takes client coordinates, while WindowRect gives screen ones.
    f->barA.ScreenToClient(&button);
    EXPECT_EQ(f->barA.OnToolHitTest(button.CenterPoint(), nullptr), IDC_NO_HANDLER);
    EXPECT_EQ(f->barA.OnToolHitTest(CPoint(1, 1), nullptr), -1);

    // A control's command that the bar does not handle reaches the frame.
    HWND check = ::GetDlgItem(f->barA.m_hWnd, IDC_AUTO_CHECK);
    ::SendMessageA(f->barA.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AUTO_CHECK, BN_CLICKED), (LPARAM)check);
    // Has to be fatal: back() on an empty vector is undefined.
    ASSERT_FALSE(f->commands.empty());
    EXPECT_EQ(f->commands.back(), (UINT)IDC_AUTO_CHECK);
}

TEST_F(BarsTest, IdleUpdatesFollowTheFramesHandlers) {
    HWND none = ::GetDlgItem(f->barA.m_hWnd, IDC_NO_HANDLER);
    HWND empty = ::GetDlgItem(f->barA.m_hWnd, IDC_EMPTY_HANDLER);
    HWND check = ::GetDlgItem(f->barA.m_hWnd, IDC_AUTO_CHECK);
    // Sends by hand what the idle loop would send, so no message loop is needed. The TRUE in
    // wParam asks for commands without a handler to be disabled; the last two arguments reach
    // nested windows, but only those with a permanent object.
    f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_FALSE(::IsWindowEnabled(none));   // a push button without a handler
    EXPECT_TRUE(::IsWindowEnabled(empty));   // an empty handler keeps it
    EXPECT_TRUE(::IsWindowEnabled(check));   // not a push button: left alone

    int checked = f->tools.CommandToIndex(ID_TOOL_CHECKED);
    int orphan = f->tools.CommandToIndex(ID_TOOL_NONE);
    EXPECT_TRUE(f->tools.GetButtonStyle(checked) & TBBS_CHECKED);
    EXPECT_TRUE(f->tools.GetButtonStyle(orphan) & TBBS_DISABLED);
    EXPECT_FALSE(f->tools.GetButtonStyle(f->tools.CommandToIndex(ID_TOOL_PLAIN)) & TBBS_DISABLED);

    // The caps indicator shows its text while the key is toggled.
    BYTE keys[256], saved[256];
    ::GetKeyboardState(saved);
    // Works on a copy, so that the other keys keep their state and the saved array can be put back
    // whole.
    memcpy(keys, saved, sizeof keys);
    char text[32];
    // The low bit of a key's state byte is its toggle, so 1 means caps lock on with the key not
    // held. Running 1 before 0 checks that the text appears and also that it goes away again.
    for (BYTE toggled : {1, 0}) {
        keys[VK_CAPITAL] = toggled;
        ::SetKeyboardState(keys);
        f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        // Keeps the text of the round before, or uninitialised memory in the first round, out of
        // the comparison.
        text[0] = 0;
        f->status.SendMessage(SB_GETTEXTA, 1, (LPARAM)text);
        EXPECT_STREQ(text, toggled ? "CAP" : "") << (int)toggled;
    }
    ::SetKeyboardState(saved);
    EXPECT_STREQ(f->status.GetPaneText(0), "Ready");
}

TEST_F(BarsTest, ToolbarButtonsAndSeparators) {
    CToolBar& t = f->tools;
    // A null array only makes 16 slots; SetButtonInfo gives them their ids, styles and images one
    // at a time.
    ASSERT_TRUE(t.SetButtons(nullptr, 16));
    EXPECT_EQ(t.GetCount(), 16);
    // For a separator the last argument is a width in pixels, not an image index, hence the 200
    // that GetItemRect reports.
    t.SetButtonInfo(0, 1221, TBBS_SEPARATOR, 200);  // room for a control
    CRect r;
    t.GetItemRect(0, &r);
    EXPECT_EQ(r.Width(), 200);
    EXPECT_EQ(t.GetItemID(0), 1221u);
    t.SetButtonInfo(1, ID_TOOL_CHECKED, TBBS_CHECKBOX, 1);
    // The low word holds the button's style and the high word its state, TBBS_CHECKED among them,
    // so the mask compares the style alone.
    EXPECT_EQ(t.GetButtonStyle(1) & 0xFFFF, (UINT)TBBS_CHECKBOX);
    t.SetButtonStyle(1, TBBS_CHECKBOX | TBBS_CHECKED);
    EXPECT_TRUE(t.GetButtonStyle(1) & TBBS_CHECKED);
    // Asks the toolbar control itself, by command id, to show that the state got there and is not
    // just kept in the bar object.
    EXPECT_TRUE(t.SendMessage(TB_ISBUTTONCHECKED, ID_TOOL_CHECKED));
    UINT id, style;
    int image;
    t.GetButtonInfo(1, id, style, image);
    EXPECT_EQ(id, (UINT)ID_TOOL_CHECKED);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(t.CommandToIndex(ID_TOOL_CHECKED), 1);
    t.GetItemRect(1, &r);
    EXPECT_EQ(t.OnToolHitTest(r.CenterPoint(), nullptr), ID_TOOL_CHECKED);

    // Tool tips take the second field of the command's string.
    NMTTDISPINFOA tip = {};
    // Fills in the request as a tool tip control would. SendMessage returns after the frame has
    // answered, so szText can be read at once.
    tip.hdr.hwndFrom = t.m_hWnd;
    tip.hdr.idFrom = ID_TOOL_CHECKED;
    tip.hdr.code = TTN_NEEDTEXTA;
    f->SendMessage(WM_NOTIFY, ID_TOOL_CHECKED, (LPARAM)&tip);
    EXPECT_STREQ(tip.szText, "Checked tool");
}

TEST_F(BarsTest, DockingPutsBarsInRows) {
    CDialogBar b, c;
    ASSERT_TRUE(b.Create(f, IDD_PLAIN_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_BAR_B));
    ASSERT_TRUE(c.Create(f, IDD_PLAIN_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_BAR_C));
    b.EnableDocking(CBRS_ALIGN_ANY);
    c.EnableDocking(CBRS_ALIGN_ANY);
    CRect a = WindowRect(f->barA.m_hWnd);
    // The rectangle starts one pixel to the right of bar A at the same top, which places B in A's
    // row.
    CRect rb(a.right + 1, a.top, a.right + 1 + b.m_sizeDefault.cx, a.top + b.m_sizeDefault.cy);
    f->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP, &rb);
    f->RecalcLayout();
    CRect gotB = WindowRect(b.m_hWnd);
    EXPECT_EQ(gotB.top, a.top);  // joined the row
    EXPECT_GE(gotB.left, a.right);
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    // The dock bar's list follows the order on screen, so B comes directly after A.
    EXPECT_EQ(top->FindBar(&b), top->FindBar(&f->barA) + 1);

    // One pixel below A's bottom edge is outside its row, so C opens a new one.
    CRect rc(a.left, a.bottom + 1, a.left + c.m_sizeDefault.cx, a.bottom + 1 + c.m_sizeDefault.cy);
    f->DockControlBar(&c, AFX_IDW_DOCKBAR_TOP, &rc);
    f->RecalcLayout();
    CRect gotC = WindowRect(c.m_hWnd);
    // A row is as tall as its tallest bar, so C starts at the lower of the two bottom edges.
    EXPECT_EQ(gotC.top, std::max(a.bottom, gotB.bottom));  // a new row below
    EXPECT_EQ(WindowRect(top->m_hWnd).bottom, gotC.bottom);

    // The status bar sits at the bottom, the top dock bar holds the rows.
    CRect client, st = WindowRect(f->status.m_hWnd);
    f->GetClientRect(&client);
    // WindowRect gives screen coordinates, so the client rectangle has to be converted before the
    // two are compared.
    f->ClientToScreen(&client);
    EXPECT_EQ(st.bottom, client.bottom);
    EXPECT_EQ(st.Width(), client.Width());

    // Docking a bar already there moves it: C to the front of its row.
    CRect front(a.left - 50, a.top, a.left - 50 + 10, a.top + 10);
    f->DockControlBar(&c, AFX_IDW_DOCKBAR_TOP, &front);
    EXPECT_EQ(top->FindBar(&c) + 1, top->FindBar(&f->barA));
    // B and C are locals, so their windows are destroyed here, while the frame still exists.
    // FindBar answers -1 once a destroyed bar has left the dock bar's list.
    b.DestroyWindow();
    c.DestroyWindow();
    EXPECT_EQ(top->FindBar(&b), -1);
}

TEST_F(BarsTest, DelayedShowTakesEffectAtTheNextLayout) {
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    int before = WindowRect(top->m_hWnd).Height();
    // The last argument asks for the delay. Until the next layout the window keeps WS_VISIBLE,
    // while IsVisible already gives the state to come.
    f->ShowControlBar(&f->barA, FALSE, TRUE);
    EXPECT_TRUE(f->barA.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(f->barA.IsVisible());
    f->RecalcLayout();
    EXPECT_FALSE(f->barA.GetStyle() & WS_VISIBLE);
    // The dock bar shrinks by the bar's whole height because the bar had a row to itself.
    EXPECT_EQ(WindowRect(top->m_hWnd).Height(), before - f->barA.m_sizeDefault.cy);
    f->ShowControlBar(&f->barA, TRUE, TRUE);
    f->RecalcLayout();
    EXPECT_TRUE(f->barA.GetStyle() & WS_VISIBLE);
}

TEST_F(BarsTest, FloatingFrameHoldsTheBarUntilItDocksBack) {
    f->FloatControlBar(&f->barA, CPoint(300, 280), CBRS_ALIGN_TOP);
    EXPECT_TRUE(f->barA.IsFloating());
    // A floating bar sits in a dock bar, which sits in the mini frame, hence two GetParent calls.
    // FromHandlePermanent finds only objects the library already keeps for a window and makes no
    // temporary one.
    CWnd* frame = CWnd::FromHandlePermanent(::GetParent(::GetParent(f->barA.m_hWnd)));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    // The main frame is the owner, not the parent, so the floating frame stays above it without
    // being clipped to it.
    EXPECT_EQ(::GetWindow(frame->m_hWnd, GW_OWNER), f->m_hWnd);
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(WindowRect(frame->m_hWnd).TopLeft(), CPoint(300, 280));
    EXPECT_TRUE(::IsWindowVisible(frame->m_hWnd));
    EXPECT_EQ(f->barA.GetDockingFrame(), frame);
    // The client of the floating frame is the bar.
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(client.Size(), f->barA.m_sizeDefault);

    // The handle is kept because the frame object must not be used once its bar has left; IsWindow
    // works on the bare handle.
    HWND hFrame = frame->m_hWnd;
    f->DockControlBar(&f->barA, AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_FALSE(f->barA.IsFloating());
    EXPECT_EQ(DockBarID(f->barA), (UINT)AFX_IDW_DOCKBAR_BOTTOM);
    Drain();
    EXPECT_FALSE(::IsWindow(hFrame));
}

TEST_F(BarsTest, BarCommandsToggleAndCheckTheBars) {
    EXPECT_TRUE(f->status.GetStyle() & WS_VISIBLE);
    // The status bar's window id doubles as the command that shows or hides it.
    f->SendMessage(WM_COMMAND, AFX_IDW_STATUS_BAR);
    EXPECT_FALSE(f->status.GetStyle() & WS_VISIBLE);
    f->SendMessage(WM_COMMAND, AFX_IDW_STATUS_BAR);
    EXPECT_TRUE(f->status.GetStyle() & WS_VISIBLE);
    f->SendMessage(WM_COMMAND, ID_BAR_A);  // a program id mapped to the same handler
    EXPECT_FALSE(f->barA.GetStyle() & WS_VISIBLE);
    // No such bar: the command goes on along the route.
    EXPECT_FALSE(f->OnBarCheck(0xE8F0));
    EXPECT_FALSE(f->OnCmdMsg(0xE8F0, CN_COMMAND, nullptr, nullptr));

    // Takes the place of a menu item or button. SetCheck stores its value and Enable only notes
    // that it was called, so DoUpdate needs no real item; -1 means SetCheck was not called.
    struct CCheckUI : CCmdUI {
        int checked = -1;
        void SetCheck(int n) override { checked = n; }
        void Enable(BOOL) override { m_bEnableChanged = TRUE; }
    } ui;
    ui.m_nID = ID_BAR_A;
    EXPECT_TRUE(ui.DoUpdate(f, FALSE));
    // Bar A was hidden by the command above, so its item is unchecked; the status bar is visible
    // again and gives 1.
    EXPECT_EQ(ui.checked, 0);
    ui.m_nID = AFX_IDW_STATUS_BAR;
    ui.DoUpdate(f, FALSE);
    EXPECT_EQ(ui.checked, 1);
    ui.checked = -1;
    ui.m_nID = 0xE8F0;
    EXPECT_FALSE(ui.DoUpdate(f, FALSE));
    EXPECT_EQ(ui.checked, -1);
}

// The drag runs on messages posted to the bar before it starts.
struct DragCase {
    const char* name;
    // Where the pointer goes: the top edge of the bottom dock bar, the centre of the client area,
    // or no further than the point where the drag began.
    enum Target { kBottomDockBar, kMiddle, kNowhere } target;
    UINT extra;  // a message before the button goes up, or 0
    // The wParam of the extra message; for WM_KEYDOWN this is the virtual key.
    WPARAM extraKey;
    enum Result { kDockedBottom, kFloating, kUnchanged } result;
};

// StartDrag runs its own message loop and returns when the drag ends. Each case therefore queues
// its move, its extra message if it has one, and the button release beforehand, and the loop needs
// no real mouse.
TEST_F(BarsTest, LibraryDragFollowsPostedMessages) {
    const DragCase cases[] = {
        {"drop on the bottom dock bar", DragCase::kBottomDockBar, 0, 0, DragCase::kDockedBottom},
        {"drop over the frame's middle", DragCase::kMiddle, 0, 0, DragCase::kFloating},
        {"ctrl floats over a dock bar", DragCase::kNowhere, WM_KEYDOWN, VK_CONTROL, DragCase::kFloating},
        {"escape cancels", DragCase::kBottomDockBar, WM_KEYDOWN, VK_ESCAPE, DragCase::kUnchanged},
        {"right button cancels", DragCase::kBottomDockBar, WM_RBUTTONDOWN, 0, DragCase::kUnchanged},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the top dock bar, wherever the one before left the bar.
        f->DockControlBar(&f->barA, AFX_IDW_DOCKBAR_TOP);
        f->RecalcLayout();
        Drain();
        // Cleared so that the check for the bottom dock bar cannot pass on a value left by an
        // earlier case.
        f->barA.m_pDockContext->m_uMRUDockID = 0;
        CRect a = WindowRect(f->barA.m_hWnd);
        CPoint start = a.CenterPoint();
        CPoint to = start;
        // Only y changes, so the pointer goes straight down from the bar's centre.
        if (c.target == DragCase::kBottomDockBar) to.y = WindowRect(DockBar(AFX_IDW_DOCKBAR_BOTTOM)->m_hWnd).top;
        else if (c.target == DragCase::kMiddle) {
            CRect client;
            f->GetClientRect(&client);
            f->ClientToScreen(&client);
            to = CPoint(client.CenterPoint().x, client.CenterPoint().y);
        }
        CPoint local = to;
        // Mouse messages carry client coordinates of the window they go to. A target outside the
        // bar simply lies outside its client area, and the 16-bit halves of lParam can hold that,
        // negative values included.
        f->barA.ScreenToClient(&local);
        HWND h = f->barA.m_hWnd;
        ::PostMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
        // Queued before the button release, because a key or right click that came after the drop
        // could no longer change it.
        if (c.extra) ::PostMessageA(h, c.extra, c.extraKey, 0);
        ::PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
        f->barA.m_pDockContext->StartDrag(start);
        Drain();  // what the cancelled drags leave queued
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_FALSE(f->barA.m_pDockContext->m_bDragging);
        switch (c.result) {
        case DragCase::kDockedBottom:
            EXPECT_EQ(DockBarID(f->barA), (UINT)AFX_IDW_DOCKBAR_BOTTOM);
            EXPECT_EQ(f->barA.m_pDockContext->m_uMRUDockID, (UINT)AFX_IDW_DOCKBAR_BOTTOM);
            break;
        case DragCase::kFloating:
            EXPECT_TRUE(f->barA.IsFloating());
            // The bar lay horizontally in the top dock bar, and the style remembered for floating
            // keeps that direction.
            EXPECT_EQ(f->barA.m_pDockContext->m_dwMRUFloatStyle & CBRS_ALIGN_ANY, (DWORD)CBRS_ALIGN_TOP);
            break;
        case DragCase::kUnchanged:
            EXPECT_EQ(DockBarID(f->barA), (UINT)AFX_IDW_DOCKBAR_TOP);
            EXPECT_EQ(WindowRect(f->barA.m_hWnd), a);
            break;
        }
        // The desktop is free again.
        HWND other = f->status.m_hWnd;
        // Only one window can be locked at a time, so this succeeds only if the drag has given up
        // its own lock.
        EXPECT_TRUE(::LockWindowUpdate(other));
        ::LockWindowUpdate(nullptr);
    }
}

TEST_F(BarsTest, QuitDuringTheDragIsPostedAgain) {
    CRect a = WindowRect(f->barA.m_hWnd);
    ::PostMessageA(f->barA.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ::PostQuitMessage(7);
    // The drag loop takes WM_QUIT out of the queue. It has to end the drag and post the message
    // again with the same exit code, or the program's own loop would never see it.
    f->barA.m_pDockContext->StartDrag(a.CenterPoint());
    MSG m;
    bool quit = false;
    // PeekMessage instead of GetMessage, so that the test fails instead of waiting for ever if no
    // WM_QUIT comes back.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(m.wParam, 7u);
        } else {
            DispatchMessageA(&m);
        }
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(DockBarID(f->barA), (UINT)AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(BarsTest, DockContextStateAfterInitLoop) {
    CDockContext* ctx = f->barA.m_pDockContext;
    // Calls the start and the cancel of a drag directly, without the message loop between them, to
    // look at the state each leaves.
    ctx->InitLoop();
    EXPECT_EQ(ctx->m_dwStyle, (DWORD)CBRS_ALIGN_TOP);
    EXPECT_EQ(ctx->m_pDockSite, f);
    EXPECT_EQ(ctx->m_dwDockStyle, (DWORD)CBRS_ALIGN_ANY);
    EXPECT_TRUE(ctx->m_bDragging);
    EXPECT_NE(ctx->m_pDC, nullptr);
    ctx->CancelLoop();
    EXPECT_FALSE(ctx->m_bDragging);
    EXPECT_EQ(ctx->m_pDC, nullptr);

    CRect r(100, 100, 200, 150);
    CMiniFrameWnd::CalcBorders(&r, WS_THICKFRAME | WS_CAPTION, 0);
    int fx = GetSystemMetrics(SM_CXSIZEFRAME), fy = GetSystemMetrics(SM_CYSIZEFRAME);
    // The rectangle grows outwards: with a 4-pixel frame and a 17-pixel small caption, (100, 100,
    // 200, 150) becomes (96, 79, 204, 154).
    EXPECT_EQ(r, CRect(100 - fx, 100 - fy - GetSystemMetrics(SM_CYSMCAPTION), 200 + fx, 150 + fy));
}

TEST_F(BarsTest, CancelledDragLeavesAnotherWindowsCaptureAlone) {
    HWND other = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, f->m_hWnd, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    ::SetCapture(other);
    ASSERT_EQ(::GetCapture(), other);
    CDockContext* ctx = f->barA.m_pDockContext;
    CPoint pt = WindowRect(f->barA.m_hWnd).CenterPoint();
    ctx->InitLoop();
    ctx->Move(pt);
    ctx->CancelLoop();
    // Cancelling may release the capture only if the drag took it; here another window has held it
    // all along.
    EXPECT_EQ(::GetCapture(), other);
    EXPECT_TRUE(::LockWindowUpdate(f->status.m_hWnd));  // the desktop is no longer locked
    ::LockWindowUpdate(nullptr);
    ctx->CancelLoop();  // twice is harmless
    EXPECT_EQ(::GetCapture(), other);

    // A drag refused for the capture moves nothing and frees the desktop.
    CRect before = WindowRect(f->barA.m_hWnd);
    // No messages are queued, so StartDrag has to return without entering its loop.
    ctx->StartDrag(pt);
    EXPECT_EQ(::GetCapture(), other);
    EXPECT_EQ(WindowRect(f->barA.m_hWnd), before);
    EXPECT_TRUE(::LockWindowUpdate(f->status.m_hWnd));
    ::LockWindowUpdate(nullptr);
    ::ReleaseCapture();
    ::DestroyWindow(other);
}

TEST_F(BarsTest, BackgroundsComeFromTheFrameFirst) {
    HDC dc = ::GetDC(f->barA.m_hWnd);
    EXPECT_EQ(::SendMessageA(f->barA.m_hWnd, WM_ERASEBKGND, (WPARAM)dc, 0), 1);
    // The count runs from the frame's creation and is not reset, so 1 also shows that no bar asked
    // the frame during SetUp.
    EXPECT_EQ(f->eraseCalls, 1);
    EXPECT_EQ(f->lastEraseDC, dc);
    // A frame without a handler of its own answers 0 for a bar's DC: the bar fills it.
    f->paintBars = false;
    // The frame answers 0 this time, yet the bar still returns 1, because it has painted the
    // background itself.
    EXPECT_EQ(::SendMessageA(f->barA.m_hWnd, WM_ERASEBKGND, (WPARAM)dc, 0), 1);
    EXPECT_EQ(f->frameAnswer, 0);
    ::ReleaseDC(f->barA.m_hWnd, dc);
    f->paintBars = true;
    HWND top = DockBar(AFX_IDW_DOCKBAR_TOP)->m_hWnd;
    HDC dock = ::GetDC(top);
    ::SendMessageA(top, WM_ERASEBKGND, (WPARAM)dock, 0);
    EXPECT_EQ(f->lastEraseDC, dock);
    ::ReleaseDC(top, dock);
}

TEST_F(BarsTest, DoubleClicksAndTheCaptionMoveTheBar) {
    CRect docked = WindowRect(f->barA.m_hWnd);
    // A double click on the background floats the bar, one on the caption docks it back.
    f->barA.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(1, 1));
    ASSERT_TRUE(f->barA.IsFloating());
    HWND frame = ::GetParent(::GetParent(f->barA.m_hWnd));
    // Messages for the non-client area carry screen coordinates, so points in the caption are
    // taken from the window rectangle.
    CRect w = WindowRect(frame);
    ::SendMessageA(frame, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(w.left + 5, w.top + 3));
    EXPECT_EQ(DockBarID(f->barA), (UINT)AFX_IDW_DOCKBAR_TOP);
    f->RecalcLayout();
    EXPECT_EQ(WindowRect(f->barA.m_hWnd), docked);  // at its last dock place
    Drain();
    EXPECT_FALSE(::IsWindow(frame));

    // Dragged by its caption, a floating bar drops on a dock bar like a docked one.
    f->FloatControlBar(&f->barA, CPoint(300, 300), CBRS_ALIGN_TOP);
    frame = ::GetParent(::GetParent(f->barA.m_hWnd));
    w = WindowRect(frame);
    CPoint grip(w.left + 10, w.top + 4);
    CPoint to(grip.x, WindowRect(DockBar(AFX_IDW_DOCKBAR_BOTTOM)->m_hWnd).top);
    CPoint local = to;
    // The caption belongs to the frame, but the drag reads its messages from the bar's window.
    // They are queued first because the WM_NCLBUTTONDOWN sent below returns only when the drag is
    // over.
    f->barA.ScreenToClient(&local);
    ::PostMessageA(f->barA.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
    ::PostMessageA(f->barA.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
    ::SendMessageA(frame, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(grip.x, grip.y));
    EXPECT_EQ(DockBarID(f->barA), (UINT)AFX_IDW_DOCKBAR_BOTTOM);

    // Closing a floating frame hides its bar.
    f->FloatControlBar(&f->barA, CPoint(300, 300), CBRS_ALIGN_TOP);
    frame = ::GetParent(::GetParent(f->barA.m_hWnd));
    ::SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(f->barA.GetStyle() & WS_VISIBLE);
    // The bar's window outlives the close, since its style can still be read.
    EXPECT_FALSE(::IsWindowVisible(frame));
}

TEST_F(BarsTest, FlyByTextAndBarsSetAside) {
    CRect r;
    f->tools.GetItemRect(0, &r);
    // The message is made by hand and passed to PreTranslateMessage directly, so the real pointer
    // does not matter.
    MSG m = {f->tools.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y)};
    f->tools.PreTranslateMessage(&m);
    EXPECT_STREQ(f->status.GetPaneText(0), "Runs the plain tool");
    f->tools.GetItemRect(f->tools.GetCount() - 1, &r);
    // 20 pixels past the last button is over no tool, which brings the idle text back.
    m.lParam = MAKELPARAM(r.right + 20, r.CenterPoint().y);
    f->tools.PreTranslateMessage(&m);
    EXPECT_STREQ(f->status.GetPaneText(0), "Ready");

    // Print preview sets the visible bars aside and brings back only those.
    f->ShowControlBar(&f->barA, FALSE, FALSE);
    f->SetBarsAside(TRUE);
    EXPECT_FALSE(f->tools.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(f->status.GetStyle() & WS_VISIBLE);
    f->SetBarsAside(FALSE);
    EXPECT_TRUE(f->tools.GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(f->status.GetStyle() & WS_VISIBLE);
    // Bar A was hidden before the bars were set aside, so bringing them back must leave it hidden.
    EXPECT_FALSE(f->barA.GetStyle() & WS_VISIBLE);
}

// A plain TEST without the fixture: it reads resources and metrics and needs no frame.
TEST(BarsResources, CaptionGlyphsLoadFromTheLibrary) {
    HBITMAP h = ::LoadBitmapA(AfxGetLibraryInstance(), MAKEINTRESOURCEA(AFX_IDB_MINIFRAME_MENU));
    ASSERT_NE(h, nullptr);
    BITMAP bm = {};
    ::GetObjectA(h, sizeof bm, &bm);
    EXPECT_EQ(bm.bmHeight, GetSystemMetrics(SM_CYSMCAPTION));
    ::DeleteObject(h);
    EXPECT_EQ(afxData.cxBorder2, 2 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_TRUE(afxData.bWin4);
}

}  // namespace
