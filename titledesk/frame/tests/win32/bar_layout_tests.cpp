// The real main frame with its real mode container bars: the mode bar layout and
// the bar records, the frame's painting of its dock bars and controls, the message
// pump, the host background commands, the bars' dock-drag loop and the job list
// strip's dock context driven by posted messages, and the relays to the page engine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "bars/win32/palette_strip_bar.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_layout.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "hwb32.h"
#include "jobfile/win32/image_mgr.h"
#include "sequencer/roll_event_bar.h"
#include "shotbox/win32/shot_box_bar.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/dock_drag.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/frame/mode_container_bars.h"

namespace {

// A plain bar from the test's template; the strip gets the program's dock context.
CControlBar* plainBar(CMainFrame* frame, UINT, DWORD alignment, UINT barId) {
    // The maker hands back either a bar with a window or null, so a bar whose Create fails is
    // deleted here and not left to the caller.
    auto* bar = new CDialogBar;
    if (!bar->Create(frame, MAKEINTRESOURCEA(30001), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}
// SetUp registers plainBar for these ids and TearDown takes it away again, so both walk the same
// list.
const UINT kPlainBars[] = {502, 11051};

// The palette strips and the sequencer's edit bar as the program makes them (on the
// test's template: the components' templates are not here).
template <class Bar>
CControlBar* madeBar(CMainFrame* frame, UINT, DWORD alignment, UINT barId) {
    auto* bar = new Bar;
    if (!bar->Create(frame, MAKEINTRESOURCEA(30001), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}
// Each id is paired with the instantiation of madeBar for its class, because the frame's maker
// takes a plain function pointer and no class.
const struct {
    UINT id;
    CControlBar* (*maker)(CMainFrame*, UINT, DWORD, UINT);
} kProgramBars[] = {
    {11041, madeBar<CPaletteStripBar>}, {11066, madeBar<CPaletteStripBar>},
    {11059, madeBar<CPaletteStripBar>}, {11049, madeBar<CRollEditBar>},
};

// A drag loop that outlives its posted messages is ended by a thread timer: the loop
// dispatches it, and the capture it releases ends the loop.
bool g_dragTimedOut = false;
void CALLBACK endStuckDrag(HWND, UINT, UINT_PTR, DWORD) {
    g_dragTimedOut = true;
    ReleaseCapture();
}
// For the life of a drag: a loop left waiting is ended after five seconds, and the
// test fails.
struct DragGuard {
    // With no window SetTimer picks the id itself, so the returned value has to be kept for
    // KillTimer.
    UINT_PTR timer;
    // The comma expression clears the flag before the timer starts, so a timeout in an earlier
    // drag cannot count against this one.
    DragGuard() : timer((g_dragTimedOut = false, SetTimer(nullptr, 0, 5000, endStuckDrag))) {}
    ~DragGuard() {
        // Without this a timer from a finished drag could fire during a later one and take its
        // capture away.
        KillTimer(nullptr, timer);
        EXPECT_FALSE(g_dragTimedOut) << "the drag loop waited for more than its posted messages";
    }
};

// The record is filled in only for command 1422 with a non-null lParam; otherwise it stays zeroed.
struct EngineCall {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    CgCharRecord record;
};
std::vector<EngineCall> g_engine;
intptr_t recordEngine(void* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    EngineCall c{static_cast<HWND>(w), m, wp, lp, {}};
    // The record is copied during the call, since the pointer in lParam belongs to the sender and
    // need not be valid once the call returns.
    if (m == WM_COMMAND && wp == 1422 && lp) c.record = *reinterpret_cast<const CgCharRecord*>(lp);
    g_engine.push_back(c);
    return 0;
}

struct HostCall {
    WPARAM code;
    LPARAM value;
};
std::vector<HostCall> g_host;
LRESULT CALLBACK hostWindow(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The second test matters while g_uHostMessage is still 0: WM_NULL is also 0 and would be
    // recorded as a host call.
    if (m == g_uHostMessage && m) {
        g_host.push_back({wp, lp});
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

WNDPROC s_hookPrevious = nullptr;
int s_hookCalls = 0;
// Passes each message on to the procedure that was there before. The count shows whether a message
// comes round to this hook again.
LRESULT CALLBACK topHook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    ++s_hookCalls;
    return CallWindowProcA(s_hookPrevious, w, m, wp, lp);
}

class Bars : public ::testing::Test {
protected:
    void SetUp() override {
        // These steps belong to the process and not to one test: the window class, for example,
        // can be registered only once under its name.
        static bool init = false;
        if (!init) {
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
            FrameRuntimeClasses();
            LoadLibraryA("pushkit.dll");  // the button column's buttons
            WNDCLASSA wc{};
            wc.lpfnWndProc = hostWindow;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "BarsTestHost";
            RegisterClassA(&wc);
            init = true;
        }
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        std::string program = (dir.path() / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        // The program state is global and outlives a test, so it is put back to host type 0, mode
        // 0 and default settings before the frame is built.
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_pCGView = nullptr;
        g_settings = ProgramSettings{};
        if (auto* app = static_cast<CTitlerApp*>(AfxGetApp())) {
            app->m_bSplashOff = 1;
            app->m_bServerStart = 0;
        }
        g_pfnFrameScreenMetric = nullptr;
        g_pfnFrameSetTimer = nullptr;
        g_frameHooks = FrameHooks{};
        g_bHandleNotAnnounced = 0;
        g_bDockBarSubclassGate = 1;
        ResetFrameMenuPasses();
        TundraScriptMessageBox(TUNDRA_ID_NO);
        // The makers, the hooks and the engine entry have to be in place before LoadFrame below,
        // so that the frame starts with the test's bars and with recordEngine.
        for (UINT id : kPlainBars) RegisterFrameBarMaker(id, plainBar);
        for (const auto& b : kProgramBars) RegisterFrameBarMaker(b.id, b.maker);
        RegisterFrameBarMaker(11054, nullptr);  // the cases make their own shot box
        RegisterModeContainerBarMakers();
        // Copied by value before the entry is replaced; TearDown writes the copy back through the
        // same reference.
        savedEngine = EngineEntries();
        EngineEntries().messageProc = recordEngine;
        g_engine.clear();
        g_host.clear();

        frame = new CMainFrame;
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr));
        AfxGetApp()->m_pMainWnd = frame;
        // A fixed size gives the docking cases room: they place the channel bar at x = 600 within
        // a frame 1000 wide.
        frame->MoveWindow(0, 0, 1000, 700, TRUE);
        frame->ShowWindow(SW_SHOWNOACTIVATE);
        show(11051);
        show(501);
        // The layout is brought up to date and the pending messages are handled, so that a test
        // starts from settled bar positions.
        frame->RecalcLayout();
        drain();
    }
    void TearDown() override {
        drain();
        // The comma expression releases the capture in any case and then tests only the frame
        // pointer, so a drag that went wrong does not hold the mouse into the next test.
        if (ReleaseCapture(), frame) {
            AfxGetApp()->m_pMainWnd = nullptr;
            // MFC frame windows delete their own object when the window is destroyed, so the
            // pointer is cleared below and not deleted.
            frame->DestroyWindow();
        }
        frame = nullptr;
        // The frame's docking structures point at these bars while it lives, so they can be
        // deleted only after its window is gone.
        for (CControlBar* b : ownBars) delete b;
        ownBars.clear();
        SB_Close();
        g_modeBars[0] = nullptr;
        // Later tests in the same process must not reach recordEngine, so the saved entries come
        // back.
        EngineEntries() = savedEngine;
        for (UINT id : kPlainBars) RegisterFrameBarMaker(id, nullptr);
        for (const auto& b : kProgramBars) RegisterFrameBarMaker(b.id, nullptr);
        RegisterModeContainerBarMakers();  // as the program has them
        g_hostBackground = HostBackgroundValues{};
        // An empty value removes the variable from the environment.
        _putenv_s("TD_WORK_DIR", "");
    }
    static void drain() {
        MSG m;
        // The limit of 500 keeps a window that posts to itself from holding the test for ever. A
        // quit message is taken out of the queue and dropped.
        for (int i = 0; i < 500 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i)
            if (m.message != WM_QUIT) DispatchMessageA(&m);
    }
    void show(UINT id) { frame->ShowControlBar(frame->Bar(id), TRUE, FALSE); }
    CControlBar* bar(UINT id) { return frame->Bar(id); }
    // Screen coordinates, so rectangles of bars with different parents can be compared directly.
    static CRect rectOf(CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        return r;
    }
    // Gives 0 for a bar outside any dock bar. A floating bar still has one, that of its small
    // frame, so its id is neither 0 nor one of the four sides.
    static UINT dockOf(CControlBar* b) { return b->m_pDockBar ? UINT(b->m_pDockBar->GetDlgCtrlID()) : 0; }
    // Looks only in the row of the current mode, so m_nMode must be set before the call; -1 means
    // that the bar has no place in that mode.
    int slotOf(UINT id) {
        int row = ModeRow(theAppState.m_nMode);
        for (int c = 0; c < kModeBarsPerRow; ++c)
            if (frame->m_modeBars[row][c] == id) return c;
        return -1;
    }
    // The press of a bar's background, with the drag's messages posted first.
    void press(CControlBar* b, std::vector<MSG> posted, CPoint at = CPoint(4, 4)) {
        // The drag runs inside the SendMessage below, which does not return until the loop ends.
        // Whatever should end it must therefore be in the queue already. A message without a
        // window goes to the bar.
        for (const MSG& m : posted) PostMessageA(m.hwnd ? m.hwnd : b->m_hWnd, m.message, m.wParam, m.lParam);
        DragGuard guard;
        // The point is in the bar's client coordinates, as a button message carries it.
        b->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    }
    static MSG msg(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return MSG{nullptr, message, wParam, lParam, 0, {}}; }
    // Whether the screen is free: another window's update can be locked.
    static bool screenUnlocked() {
        HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Only one window at a time can be locked against updates, so this call fails while a
        // drag's lock is still in force.
        BOOL locked = LockWindowUpdate(other);
        // The probe's own lock is lifted at once, or it would freeze the window and spoil the next
        // call.
        if (locked) LockWindowUpdate(nullptr);
        DestroyWindow(other);
        return locked != FALSE;
    }
    // The container follows the program channel bar in the bottom row.
    void expectAfterChannel(UINT id) {
        CControlBar* c = bar(id);
        CControlBar* ch = bar(11051);
        // A fatal check inside a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(dockOf(c), UINT(AFX_IDW_DOCKBAR_BOTTOM));
        ASSERT_EQ(dockOf(ch), UINT(AFX_IDW_DOCKBAR_BOTTOM));
        EXPECT_EQ(rectOf(c).top, rectOf(ch).top);
        // Anywhere to the right without overlap will do; the two bars need not touch.
        EXPECT_GE(rectOf(c).left, rectOf(ch).right);
    }

    // The CG bar in the channel bar's row, before it.
    void containerBeforeChannel(UINT id = 501) {
        CRect ch = rectOf(bar(11051));
        // The channel bar goes to x = 600 and the container to x = 0 at the same top, which puts
        // both in one row in the reverse of the order that DockModeBar makes. A later re-dock
        // therefore shows as a change of order.
        frame->DockControlBar(bar(11051), AFX_IDW_DOCKBAR_BOTTOM, CRect(600, ch.top, 600 + ch.Width(), ch.bottom));
        frame->DockControlBar(bar(id), AFX_IDW_DOCKBAR_BOTTOM, CRect(0, ch.top, 300, ch.top + 40));
        frame->RecalcLayout();
        // Checks the starting position, so that a failed set-up is not taken for a failed re-dock.
        ASSERT_EQ(rectOf(bar(id)).top, rectOf(bar(11051)).top);
        ASSERT_LT(rectOf(bar(id)).left, rectOf(bar(11051)).left);
    }

    // The shot box bar, which the frame does not make: docked at the right.
    CShotBoxBar* makeShotBox() {
        auto* shot = new CShotBoxBar;
        // Put on the list before Create, so the object is deleted in TearDown even when its window
        // cannot be made.
        ownBars.push_back(shot);
        if (!shot->Create(frame, MAKEINTRESOURCEA(kShotBoxTemplate), WS_CHILD | WS_VISIBLE | CBRS_RIGHT, 11054))
            return nullptr;
        // Docking must be enabled before DockControlBar: this is what gives the bar its dock
        // context, which the drag cases use as well.
        shot->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(shot, AFX_IDW_DOCKBAR_RIGHT);
        frame->RecalcLayout();
        drain();
        return shot;
    }

    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
    PageEngineEntries savedEngine{};
    std::vector<CControlBar*> ownBars;  // deleted after the frame
};

}  // namespace

TEST_F(Bars, TheContainerFollowsTheChannelBarOnlyWhileBothAreDockedAndModeFourOnlyRecalculates) {
    // Put the CG bar in a row of its own before the channel bar first.
    containerBeforeChannel();
    frame->DockModeBar();
    expectAfterChannel(501);

    theAppState.m_nMode = 4;  // no container
    // The rectangle starts 40 pixels below the bar's own bottom and so asks for another row. If
    // mode 4 did re-dock the container, the comparison below would see it move.
    frame->DockControlBar(bar(501), AFX_IDW_DOCKBAR_BOTTOM, CRect(0, rectOf(bar(501)).bottom + 40, 300, 2000));
    frame->RecalcLayout();
    CRect before = rectOf(bar(501));
    frame->DockModeBar();
    EXPECT_EQ(rectOf(bar(501)), before);

    // A floating channel bar leaves the container where it is; the container is
    // hidden only when its shown flag is 0.
    theAppState.m_nMode = 0;
    frame->FloatControlBar(bar(11051), CPoint(200, 200), CBRS_ALIGN_TOP);
    frame->RecalcLayout();
    before = rectOf(bar(501));
    frame->DockModeBar();
    frame->RecalcLayout();
    EXPECT_EQ(rectOf(bar(501)), before);
    EXPECT_TRUE(CMainFrame::IsBarVisible(bar(501)));
    // slotOf reads the current mode, which was set back to 0 above; in mode 4 it would search
    // another row.
    int slot = slotOf(501);
    ASSERT_GE(slot, 0);
    // Clearing the flag hides nothing by itself; the next DockModeBar acts on it.
    frame->m_modeBarVisible[ModeRow(0)][slot] = 0;
    frame->DockModeBar();
    frame->RecalcLayout();
    EXPECT_FALSE(CMainFrame::IsBarVisible(bar(501)));
}

TEST_F(Bars, BarRecordsHideOnlyWhenTheirLastFieldIsZero) {
    // Only a sixth field of 0 hides the bar. A record that stops short, such as "17", an empty one
    // and a missing key all leave it shown. A null value makes WritePrivateProfileString delete
    // the key, which gives the missing case.
    const struct {
        const char* record;  // null: no key
        bool shown;
    } cases[] = {{"1,2,3,4,0,0", false}, {"1,2,3,4,0,1", true}, {"17", true}, {nullptr, true}, {"", true}};
    for (const auto& c : cases) {
        // Each case starts from a shown bar, so the hidden result of the first record does not
        // carry over into the next.
        show(501);
        ::WritePrivateProfileStringA("Preferences", "bar-501", c.record, SettingsFilePath());
        frame->RestoreBarVisibility();
        frame->RecalcLayout();
        EXPECT_EQ(CMainFrame::IsBarVisible(bar(501)), c.shown) << (c.record ? c.record : "missing");
    }
}

TEST_F(Bars, ArrangingKeepsAFloatingPaletteAndPutsADockedOneAtTheTopRight) {
    CControlBar* palette = bar(506);
    ASSERT_TRUE(palette);
    CControlBar* right = bar(AFX_IDW_DOCKBAR_RIGHT);
    CRect r = rectOf(right);
    // Below the scrap book panel first.
    frame->DockControlBar(palette, AFX_IDW_DOCKBAR_RIGHT, CRect(r.left, r.bottom - 5, r.right, r.bottom + 300));
    frame->RecalcLayout();
    // Arranging moves the palette from below the panel to the dock's own top edge, which is what
    // the equal tops show.
    frame->ArrangeModeBars();
    frame->RecalcLayout();
    EXPECT_EQ(dockOf(palette), UINT(AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_EQ(rectOf(palette).top, rectOf(right).top);

    frame->FloatControlBar(palette, CPoint(300, 250), CBRS_ALIGN_LEFT);
    frame->RecalcLayout();
    // Taken after floating and layout, so that the comparison covers size as well as place.
    CRect floating = rectOf(palette);
    frame->ArrangeModeBars();
    EXPECT_TRUE(palette->IsFloating());
    EXPECT_EQ(rectOf(palette), floating);
}

TEST_F(Bars, TheSecondEraseSubclassesEachDockBarOnceAndNeverTheFrame) {
    // Showing the frame has erased it already: back to the state of its start.
    for (HWND& slot : frame->m_dockBarSlots) {
        if (slot) {
            // The property holds the window procedure from before the subclassing. Setting it back
            // and removing the property returns the dock bar to the state it had when created.
            SetWindowLongPtrA(slot, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(slot, "chinfo")));
            RemovePropA(slot, "chinfo");
        }
        slot = nullptr;
    }
    g_bDockBarSubclassGate = 1;
    HDC dc = CreateCompatibleDC(nullptr);
    // The first erase must leave the slots empty and the second fill them, so the message is sent
    // twice with a check in between.
    frame->SendMessage(WM_ERASEBKGND, WPARAM(dc));
    for (HWND slot : frame->m_dockBarSlots) EXPECT_EQ(slot, nullptr);
    frame->SendMessage(WM_ERASEBKGND, WPARAM(dc));
    // The order of this list is the order of the slots: top, right, bottom, left.
    const UINT sides[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT};
    LONG_PTR procs[4];
    for (int i = 0; i < 4; ++i) {
        HWND dock = bar(sides[i])->m_hWnd;
        EXPECT_EQ(frame->m_dockBarSlots[i], dock) << i;
        EXPECT_NE(GetPropA(dock, "chinfo"), nullptr) << i;
        // Kept to compare after the third erase: a second subclassing would show as a different
        // procedure.
        procs[i] = GetWindowLongPtrA(dock, GWLP_WNDPROC);
        // The dock bar now paints its own background.
        EXPECT_EQ(SendMessageA(dock, WM_ERASEBKGND, WPARAM(dc), 0), 1);
    }
    frame->SendMessage(WM_ERASEBKGND, WPARAM(dc));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetWindowLongPtrA(bar(sides[i])->m_hWnd, GWLP_WNDPROC), procs[i]) << i;
    // The frame gets no such property, although it is the window that receives the erase messages.
    EXPECT_EQ(GetPropA(frame->m_hWnd, "chinfo"), nullptr);

    // A hook set on top of the dock bar's that keeps it as its previous procedure,
    // and then itself as the dock bar's (as a bar that hooks its parent again does):
    // messages still end in the class library's procedure instead of going round.
    HWND left = bar(AFX_IDW_DOCKBAR_LEFT)->m_hWnd;
    s_hookPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(left, GWLP_WNDPROC, LONG_PTR(&topHook)));
    // The dock bar's saved procedure now names the hook itself, so following the property blindly
    // would lead from the hook to the dock bar and back without end.
    SetPropA(left, "chinfo", reinterpret_cast<HANDLE>(&topHook));
    s_hookCalls = 0;
    EXPECT_EQ(SendMessageA(left, WM_ERASEBKGND, WPARAM(dc), 0), 1);
    EXPECT_EQ(SendMessageA(left, WM_NULL, 0, 0), 0);
    // Two messages were sent, so at most two calls means that each went through the hook no more
    // than once.
    EXPECT_LE(s_hookCalls, 2);
    // The hook comes off before the frame is destroyed, so the dock bar ends its life with the
    // procedure it had before.
    SetWindowLongPtrA(left, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_hookPrevious));

    // A bar held by the frame itself leaves the slot empty.
    CDialogBar loose;
    // Created as a child of the frame but not docked, so it has no dock bar whose window could be
    // put in the slot.
    ASSERT_TRUE(loose.Create(frame, MAKEINTRESOURCEA(30001), CBRS_TOP | WS_CHILD, 999));
    frame->m_dockBarSlots[0] = nullptr;
    frame->SubclassDockBar(0, &loose);
    EXPECT_EQ(frame->m_dockBarSlots[0], nullptr);
    loose.DestroyWindow();
    DeleteDC(dc);
}

TEST_F(Bars, ControlColoursByKindAndTheScrollingEditOnGrey) {
    // The two edits differ in the multi-line and scroll bar styles; both are read-only, and it is
    // those styles that lead to the opaque grey.
    HWND scrolling = CreateWindowExA(0, "Edit", "x", WS_CHILD | ES_READONLY | ES_MULTILINE | WS_VSCROLL, 0, 0, 50, 50,
                                     frame->m_hWnd, nullptr, nullptr, nullptr);
    HWND plain = CreateWindowExA(0, "Edit", "x", WS_CHILD | ES_READONLY, 0, 0, 50, 20, frame->m_hWnd, nullptr, nullptr,
                                 nullptr);
    HBRUSH frameBrush = static_cast<HBRUSH>(frame->m_backgroundBrush.GetSafeHandle());
    const struct {
        HWND control;
        UINT kind;
        int mode;
        COLORREF back;  // checked when opaque
    } cases[] = {
        {scrolling, CTLCOLOR_STATIC, OPAQUE, RGB(0xB5, 0xB2, 0xB5)},
        {plain, CTLCOLOR_STATIC, TRANSPARENT, 0},
        {plain, CTLCOLOR_MSGBOX, TRANSPARENT, 0},
        {plain, CTLCOLOR_BTN, TRANSPARENT, 0},
        {plain, CTLCOLOR_DLG, TRANSPARENT, 0},
        {plain, CTLCOLOR_SCROLLBAR, TRANSPARENT, 0},
    };
    for (const auto& c : cases) {
        HDC dc = CreateCompatibleDC(nullptr);
        // The device context starts in the opposite mode, so the mode found afterwards must have
        // been set by the call.
        SetBkMode(dc, c.mode == OPAQUE ? TRANSPARENT : OPAQUE);
        HBRUSH b = frame->GetControlColors(CDC::FromHandle(dc), CWnd::FromHandle(c.control), c.kind);
        // The brush is the frame's own for each kind, the scrolling edit included; only the text
        // background differs there.
        EXPECT_EQ(b, frameBrush) << c.kind;
        EXPECT_EQ(GetBkMode(dc), c.mode) << c.kind;
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT)) << c.kind;
        if (c.mode == OPAQUE) {
            EXPECT_EQ(GetBkColor(dc), c.back);
        }
        DeleteDC(dc);
    }
    DestroyWindow(scrolling);
    DestroyWindow(plain);
}

TEST_F(Bars, PumpingKeepsTheQuitMessageForTheProgramsLoop) {
    // An ordinary message stands before the quit, so the pump has something to handle before it
    // meets it.
    PostMessageA(frame->m_hWnd, WM_NULL, 0, 0);
    PostQuitMessage(3);
    PumpMessages();
    MSG m{};
    // GetMessage returns 0 for a quit message only. The exit code 3 must come through too, as the
    // program's own loop ends with it.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, WPARAM(3));
}

TEST_F(Bars, UpdateVideoBackgroundSendsTheDurationOnceAndClampsWhatTheHostSent) {
    HWND host = CreateWindowExA(0, "BarsTestHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    frame->m_hHostParentWindow = host;
    g_hostBackground.position = 25.7;
    g_hostBackground.clipDuration = 100.0;
    frame->SendMessage(WM_COMMAND, 22346);
    frame->SendMessage(WM_COMMAND, 22346);
    // Two commands give three messages: the duration with the first one only, then the position
    // with each.
    ASSERT_EQ(g_host.size(), 3u);
    EXPECT_EQ(g_host[0].code, WPARAM(0x5000000));
    EXPECT_EQ(g_host[0].value, 100);
    for (int i : {1, 2}) {
        EXPECT_EQ(g_host[i].code, WPARAM(0x4000000));
        // The position is cut to a whole number, not rounded: 25.7 is sent as 25.
        EXPECT_EQ(g_host[i].value, 25);
    }
    g_host.clear();
    // A changed duration is sent again. 1e12 does not fit the message value and is held at the
    // largest 32-bit integer, 2147483647.
    g_hostBackground.clipDuration = 1e12;
    g_hostBackground.position = std::nan("");
    UpdateVideoBackground();
    ASSERT_EQ(g_host.size(), 1u);  // nothing for the NaN
    EXPECT_EQ(g_host[0].code, WPARAM(0x5000000));
    EXPECT_EQ(g_host[0].value, 2147483647);
    g_host.clear();
    g_hostBackground.position = -1.0;  // ask the host
    UpdateVideoBackground();
    // The duration has not changed since the last call, so the request is the only message. A
    // position below 0 is sent as the value 1 and not as a position.
    ASSERT_EQ(g_host.size(), 1u);
    EXPECT_EQ(g_host[0].code, WPARAM(0x4000000));
    EXPECT_EQ(g_host[0].value, 1);
    // Cleared before the window goes, so that nothing in the frame sends to a dead handle during
    // TearDown.
    frame->m_hHostParentWindow = nullptr;
    DestroyWindow(host);
}

TEST_F(Bars, APressAndReleaseInPlaceRedocksEachModesContainerAfterTheChannelBar) {
    // Each mode has its own container bar, and the press points differ to show that the background
    // takes the drag anywhere and not just near a corner.
    const struct {
        int mode;
        UINT id;
        CPoint at;  // anywhere on the background
    } cases[] = {
        {0, 501, {4, 4}},   {6, 11040, {300, 60}}, {3, 11060, {200, 30}},
        {2, 11065, {10, 80}}, {5, 11043, {150, 5}}, {1, 11049, {40, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        theAppState.m_nMode = c.mode;
        CControlBar* b = bar(c.id);
        ASSERT_TRUE(b);
        // A result of -1 means that no control lies under the point, so the press goes to the
        // bar's background and can start a drag.
        EXPECT_EQ(b->OnToolHitTest(c.at, nullptr), -1);
        show(c.id);
        // Starts in the wrong order on purpose: the drop has to bring the container behind the
        // channel bar.
        containerBeforeChannel(c.id);
        press(b, {msg(WM_LBUTTONUP)}, c.at);
        EXPECT_EQ(GetCapture(), nullptr);
        // The drag has to give back both things it took, the mouse capture and the lock on screen
        // updates.
        EXPECT_TRUE(screenUnlocked());
        expectAfterChannel(c.id);
        EXPECT_EQ(b->m_pDockContext->m_uMRUDockID, UINT(AFX_IDW_DOCKBAR_BOTTOM));
        // The container is hidden again, so it takes no room in the bottom row for the next mode.
        frame->ShowControlBar(b, FALSE, FALSE);
    }
    theAppState.m_nMode = 0;
}

TEST_F(Bars, PaletteStripsAndTheShotBoxDropInPlaceArrangeThePalettesAndLeaveTheContainer) {
    const struct {
        int mode;
        UINT id;       // the dragged bar
        UINT container;
    } cases[] = {{2, 11066, 11065}, {6, 11041, 11040}, {3, 11054, 11060}};
    // The right dock's other bars out of the way: the bar alone in it.
    for (UINT id : {506u, 11055u}) frame->ShowControlBar(bar(id), FALSE, FALSE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        theAppState.m_nMode = c.mode;
        // The frame has no maker for 11054, so the shot box is built here; the strips already
        // exist and are looked up.
        CControlBar* b = c.id == 11054 ? makeShotBox() : bar(c.id);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->OnToolHitTest(CPoint(2, 2), nullptr), -1);  // no tool under the press
        show(c.id);
        show(c.container);
        if (c.id == 11054) show(11059);
        containerBeforeChannel(c.container);
        // In the right dock's lower half, away from its top.
        CRect right = rectOf(bar(AFX_IDW_DOCKBAR_RIGHT));
        // Ten pixels below the middle: a dock with top 100 and height 400 gives 310. The bar then
        // has to travel to reach the top.
        const int low = right.top + right.Height() / 2 + 10;
        frame->DockControlBar(b, AFX_IDW_DOCKBAR_RIGHT, CRect(right.left, low, right.right, low + 40));
        frame->RecalcLayout();
        // Read again because docking the bar can change the size of the dock itself.
        right = rectOf(bar(AFX_IDW_DOCKBAR_RIGHT));
        ASSERT_EQ(dockOf(b), UINT(AFX_IDW_DOCKBAR_RIGHT));
        ASSERT_GT(rectOf(b).top, right.top);
        ASSERT_LT(rectOf(b).top, right.bottom);
        // Taken before the press, while the container still stands left of the channel bar, so an
        // unwanted re-dock would change it.
        const CRect container = rectOf(bar(c.container));

        press(b, {msg(WM_LBUTTONUP)}, CPoint(2, 2));
        frame->RecalcLayout();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(screenUnlocked());
        // The palettes' arrangement: the bar at the top right ...
        EXPECT_EQ(dockOf(b), UINT(AFX_IDW_DOCKBAR_RIGHT));
        EXPECT_EQ(rectOf(b).top, rectOf(bar(AFX_IDW_DOCKBAR_RIGHT)).top);
        if (c.id == 11054) {  // ... with the store tools below the shot box
            EXPECT_EQ(dockOf(bar(11059)), UINT(AFX_IDW_DOCKBAR_RIGHT));
            EXPECT_GE(rectOf(bar(11059)).top, rectOf(b).bottom);
        }
        // ... and not the container bars' re-dock after the channel bar.
        EXPECT_EQ(rectOf(bar(c.container)), container);
        EXPECT_LT(rectOf(bar(c.container)).left, rectOf(bar(11051)).left);

        // Esc and the right button leave it where the drop put it.
        const CRect placed = rectOf(b);
        // The move comes first, so there is a changed drag position to throw away when the drag is
        // cancelled.
        for (const MSG& end : {msg(WM_KEYDOWN, VK_ESCAPE), msg(WM_RBUTTONDOWN)}) {
            press(b, {msg(WM_MOUSEMOVE, 0, MAKELPARAM(-300, 40)), end}, CPoint(2, 2));
            EXPECT_EQ(rectOf(b), placed) << end.message;
            EXPECT_EQ(GetCapture(), nullptr);
            EXPECT_TRUE(screenUnlocked());
        }
        // Both bars are hidden before the next case, which needs the right dock for its own bar
        // alone.
        frame->ShowControlBar(bar(c.container), FALSE, FALSE);
        frame->ShowControlBar(b, FALSE, FALSE);
    }
    theAppState.m_nMode = 0;
}

TEST_F(Bars, TheShotBoxDroppedInPlaceIsShiftedByTheBorders) {
    // Mode 0 arranges neither bar: the drop's own place shows.
    CShotBoxBar* shot = makeShotBox();
    ASSERT_TRUE(shot);
    const CRect bottom = rectOf(bar(AFX_IDW_DOCKBAR_BOTTOM));
    // The rectangle lies below the bottom dock, so the bar gets a row of its own and its left edge
    // is not pushed by a neighbour.
    frame->DockControlBar(shot, AFX_IDW_DOCKBAR_BOTTOM, CRect(400, bottom.bottom + 5, 600, bottom.bottom + 300));
    frame->RecalcLayout();
    ASSERT_EQ(dockOf(shot), UINT(AFX_IDW_DOCKBAR_BOTTOM));
    const CRect before = rectOf(shot);
    press(shot, {msg(WM_LBUTTONUP)}, CPoint(2, 2));
    frame->RecalcLayout();
    EXPECT_EQ(dockOf(shot), UINT(AFX_IDW_DOCKBAR_BOTTOM));
    // The drop shifts the bar left by two border widths. With a border of 1 pixel, a bar at 400
    // lands at 398; the top stays.
    EXPECT_EQ(rectOf(shot).left, before.left - 2 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(rectOf(shot).top, before.top);
}

TEST_F(Bars, TheSequencerEditBarTilesTheFramesTexture) {
    CControlBar* edit = bar(11049);
    ASSERT_TRUE(dynamic_cast<CRollEditBar*>(edit));
    show(11049);
    frame->RecalcLayout();
    // A 4 x 4 texture whose pixel (x, y) is 0x0010yyxx.
    BITMAPINFO bi = {};
    // The negative height stores the rows from the top down, so the index y * 4 + x is the pixel
    // (x, y).
    bi.bmiHeader = {sizeof bi.bmiHeader, 4, -4, 1, 32, BI_RGB};
    void* texBits = nullptr;
    HBITMAP texture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &texBits, nullptr, 0);
    ASSERT_NE(texture, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) static_cast<uint32_t*>(texBits)[y * 4 + x] = 0x100000u | (y << 8) | x;
    SetFrameTexture(texture);
    BITMAPINFO target = {};
    target.bmiHeader = {sizeof target.bmiHeader, 16, -16, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The target is filled with a value that the texture does not contain, so a pixel left
    // unpainted cannot pass the checks.
    std::memset(bits, 0xFF, 16 * 16 * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_TRUE(edit->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    // GDI may hold drawing back in a batch; the bits can be read directly only after it has been
    // flushed.
    GdiFlush();
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    // Column 5 is 5 mod 4 = 1 in the texture, row 1 stays 1, which gives 0x100101. The mask drops
    // the unused top byte.
    EXPECT_EQ(px[16 * 1 + 5] & 0xFFFFFF, 0x100101u);  // (5, 1): the second tile's (1, 1)
    // Column 14 is 14 mod 4 = 2 and row 3 stays 3, so the expected value is 0x100302.
    EXPECT_EQ(px[16 * 3 + 14] & 0xFFFFFF, 0x100302u);
    // A bitmap cannot be deleted while it is selected, so the old one goes back into the context
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
    // The frame's own bitmap must be set again before the test texture is deleted, or later
    // painting would use a dead handle.
    SetFrameTexture(static_cast<HBITMAP>(frame->m_backgroundBitmap.GetSafeHandle()));
    DeleteObject(texture);
}

TEST_F(Bars, CancelledAndRefusedDragsLeaveTheBarTheCaptureAndTheScreenAlone) {
    // The bar starts where the arrangement puts it, so the rectangle kept below is its settled
    // place.
    frame->DockModeBar();
    CControlBar* b = bar(501);
    const CRect before = rectOf(b);
    const struct {
        const char* name;
        std::vector<MSG> posted;
        // With the capture held elsewhere the drag must not start at all, so that case posts
        // nothing that could end a loop.
        bool otherHoldsCapture;
    } cases[] = {
        {"escape", {msg(WM_KEYDOWN, VK_ESCAPE)}, false},
        {"right button", {msg(WM_RBUTTONDOWN)}, false},
        {"capture held", {}, true},
    };
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame->m_hWnd, nullptr, nullptr,
                                 nullptr);
    for (const auto& c : cases) {
        if (c.otherHoldsCapture) SetCapture(other);
        press(b, c.posted);
        // The drag may release only its own capture: the other window must still hold it after the
        // refused press.
        EXPECT_EQ(GetCapture(), c.otherHoldsCapture ? other : nullptr) << c.name;
        EXPECT_TRUE(screenUnlocked()) << c.name;
        EXPECT_EQ(rectOf(b), before) << c.name;
        EXPECT_FALSE(b->IsFloating()) << c.name;
        EXPECT_FALSE(b->m_pDockContext->m_bDragging) << c.name;
        // The capture and any message left over are cleared here, so that one case cannot end or
        // disturb the drag of the next.
        ReleaseCapture();
        drain();
    }
    DestroyWindow(other);
}

TEST_F(Bars, CtrlFloatsTheBarAndAQuitDuringTheDragIsPostedAgain) {
    frame->DockModeBar();
    CControlBar* b = bar(501);
    const CRect before = rectOf(b);
    // The quit is the only message waiting, so the drag loop has to end on it without moving the
    // bar.
    PostQuitMessage(5);
    press(b, {});
    MSG m{};
    // The loop took the quit out of the queue, so finding it here with its code 5 shows that it
    // was posted again for the program's loop.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(5));
    EXPECT_EQ(rectOf(b), before);
    EXPECT_TRUE(screenUnlocked());
    drain();

    // The order counts: Ctrl has to be down before the move and the release, so that the drop
    // floats the bar instead of docking it.
    press(b, {msg(WM_KEYDOWN, VK_CONTROL), msg(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)), msg(WM_LBUTTONUP)});
    EXPECT_TRUE(b->IsFloating());
    EXPECT_EQ(b->m_pDockContext->m_dwMRUFloatStyle & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_TOP));
    EXPECT_TRUE(screenUnlocked());
}

TEST_F(Bars, AFloatingBarDraggedByItsCaptionDocksAsAPressOnTheBarDoes) {
    const struct {
        int mode;
        UINT id;  // a bar the filter knows in that mode
    } cases[] = {{0, 501}, {1, 11049}, {0, 11054}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        theAppState.m_nMode = c.mode;
        CControlBar* b = c.id == 11054 ? makeShotBox() : bar(c.id);
        ASSERT_TRUE(b);
        show(c.id);
        frame->FloatControlBar(b, CPoint(200, 150), CBRS_ALIGN_TOP);
        frame->RecalcLayout();
        drain();
        ASSERT_TRUE(b->IsFloating());
        // A floating bar sits in a dock bar, which in turn sits in the small frame, so the frame
        // is two parents up.
        HWND floatingFrame = GetParent(GetParent(b->m_hWnd));
        CRect caption = rectOf(CWnd::FromHandle(floatingFrame));
        // Twenty pixels in and four down from the frame's corner, to fall on the caption.
        POINT at = {caption.left + 20, caption.top + 4};
        // Over the bottom dock bar, in the bar's client coordinates as a mouse move carries it.
        CRect dock = rectOf(bar(AFX_IDW_DOCKBAR_BOTTOM));
        POINT target = {dock.left + 200, dock.top};
        // The target is found in screen coordinates, but a mouse move carries client coordinates
        // of the window it is posted to.
        ScreenToClient(b->m_hWnd, &target);
        PostMessageA(b->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(target.x, target.y));
        PostMessageA(b->m_hWnd, WM_LBUTTONUP, 0, 0);
        // The caption press is handed straight to the frame's filter and carries screen
        // coordinates. The move and the release are already queued, because the filter runs the
        // whole drag before it returns.
        MSG nc{floatingFrame, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y), 0, at};
        {
            DragGuard guard;
            // True means that the filter took the message, so the usual caption drag does not
            // follow.
            EXPECT_TRUE(frame->PreTranslateMessage(&nc));
        }
        CDockContext* ctx = b->m_pDockContext;
        EXPECT_FALSE(b->IsFloating());
        EXPECT_EQ(ctx->m_uMRUDockID, UINT(AFX_IDW_DOCKBAR_BOTTOM));
        EXPECT_EQ(dockOf(b), UINT(AFX_IDW_DOCKBAR_BOTTOM));
        EXPECT_TRUE(screenUnlocked());
        // The bar is hidden so that the next case finds the bottom dock without it.
        frame->ShowControlBar(b, FALSE, FALSE);
    }
    theAppState.m_nMode = 0;
}

TEST_F(Bars, TheStripDocksOnlyAtTheLeftAndCtrlFloatsItInTheHalftoneFrame) {
    CControlBar* strip = bar(502);
    ASSERT_TRUE(strip);
    CBarDockContext::Install(strip);  // as the strip does, after docking was enabled
    // The new context has to keep the frame as its dock site, since that is where the bar is
    // docked and floated.
    EXPECT_EQ(strip->m_pDockContext->m_pDockSite, frame);
    auto* ctx = dynamic_cast<CBarDockContext*>(strip->m_pDockContext);
    ASSERT_TRUE(ctx);
    ASSERT_EQ(dockOf(strip), UINT(AFX_IDW_DOCKBAR_LEFT));
    CRect r = rectOf(strip);
    const CRect before = r;
    // TrackDrag takes a screen point, while the posted moves carry client coordinates of the
    // strip.
    CPoint press(r.left + 5, r.top + 5);
    // A move inside the left dock bar, then Esc.
    PostMessageA(strip->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(8, 9));
    PostMessageA(strip->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    {
        DragGuard guard;
        ctx->TrackDrag(press);
    }
    // The move to (8, 9) stays over the left dock, so both the side under the mouse and the
    // resulting style are left.
    EXPECT_EQ(ctx->m_dwOverDockStyle, DWORD(CBRS_ALIGN_LEFT));
    EXPECT_EQ(ctx->m_dwStyle, DWORD(CBRS_ALIGN_LEFT));
    CSize fixed = strip->CalcFixedLayout(FALSE, FALSE);
    // The upright drag rectangle has the size that the strip asks for in its fixed vertical
    // layout.
    EXPECT_EQ(ctx->m_rectDragVert.Size(), fixed);
    EXPECT_EQ(rectOf(strip), before);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(screenUnlocked());

    // Another window holds the capture: no drag, its capture stays.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame->m_hWnd, nullptr, nullptr,
                                 nullptr);
    SetCapture(other);
    {
        DragGuard guard;
        ctx->TrackDrag(press);
    }
    EXPECT_EQ(GetCapture(), other);
    EXPECT_TRUE(screenUnlocked());
    // The refused drag returns with nothing posted, and the strip has not moved.
    EXPECT_EQ(rectOf(strip), before);
    ReleaseCapture();
    DestroyWindow(other);

    PostMessageA(strip->m_hWnd, WM_KEYDOWN, VK_CONTROL, 0);
    PostMessageA(strip->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    PostMessageA(strip->m_hWnd, WM_LBUTTONUP, 0, 0);
    {
        DragGuard guard;
        ctx->TrackDrag(press);
    }
    // With Ctrl down no dock side is accepted, so the style is 0 and the release floats the strip.
    EXPECT_EQ(ctx->m_dwOverDockStyle, 0u);
    EXPECT_TRUE(ctx->m_bDitherLast);
    EXPECT_TRUE(strip->IsFloating());
    EXPECT_TRUE(screenUnlocked());
}

TEST_F(Bars, TheButtonColumnRelaysThroughTheCgBarAndDropsEnterEscAndClose) {
    CCGEditorBar editor;
    ASSERT_TRUE(editor.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), frame, 7777));
    HWND engineView = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, editor.m_hWnd, nullptr,
                                      nullptr, nullptr);
    // The editor bar's engine window is set by hand, as the relay has to find it through the bar
    // and give it the focus.
    editor.m_hEngineView = engineView;
    g_modeBars[0] = &editor;
    CControlBar* column = bar(506);
    ASSERT_TRUE(dynamic_cast<CButtonColumnBar*>(column));

    // These three ids must stop in the column: the engine log stays empty.
    for (WPARAM dropped : {1, 2, 7}) column->SendMessage(WM_COMMAND, dropped, 0);
    EXPECT_TRUE(g_engine.empty());

    // The focus is put on the frame first, so the check below proves that the relayed command
    // moved it.
    SetFocus(frame->m_hWnd);
    column->SendMessage(WM_COMMAND, 1119, 0);
    ASSERT_EQ(g_engine.size(), 1u);
    EXPECT_EQ(g_engine[0].message, UINT(WM_COMMAND));
    EXPECT_EQ(g_engine[0].wParam, WPARAM(1119));
    EXPECT_EQ(GetFocus(), engineView);

    g_engine.clear();
    column->SendMessage(WM_CHAR, 'A', 0x1E0001);
    ASSERT_EQ(g_engine.size(), 1u);
    // A key message is not passed on as it is: it goes out as command 1422 with a record that
    // holds the target window, the message and both of its values.
    EXPECT_EQ(g_engine[0].wParam, WPARAM(1422));
    EXPECT_EQ(g_engine[0].record.window, editor.m_hWnd);
    EXPECT_EQ(g_engine[0].record.message, UINT(WM_CHAR));
    EXPECT_EQ(g_engine[0].record.wParam, WPARAM('A'));
    EXPECT_EQ(g_engine[0].record.lParam, LPARAM(0x1E0001));

    g_engine.clear();
    // While the frame is being destroyed both ways in, the column and the direct relay, must
    // return 0 and leave the engine alone.
    frame->m_bDestroying = 1;
    EXPECT_EQ(column->SendMessage(WM_CHAR, 'B', 0), 0);
    EXPECT_EQ(RelayToCGBar(WM_COMMAND, 1120, 0), 0);
    EXPECT_TRUE(g_engine.empty());
    frame->m_bDestroying = 0;

    // The global points at a local object here, so it is cleared before that object goes out of
    // scope.
    g_modeBars[0] = nullptr;
    DestroyWindow(engineView);
    editor.DestroyWindow();
}

TEST_F(Bars, TheFirstPaintAfterRedockingSwitchesTheButtonsRedrawingBackOn) {
    auto* column = dynamic_cast<CButtonColumnBar*>(bar(506));
    ASSERT_TRUE(column);
    HWND tool = GetDlgItem(column->m_hWnd, 1119);
    HWND slot = GetDlgItem(column->m_hWnd, 1001);
    ASSERT_TRUE(tool && slot);
    // Switching redrawing off with WM_SETREDRAW clears the WS_VISIBLE style, so the style bit
    // tells whether a button redraws.
    auto redraws = [](HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    // Before any re-docking the tools stay without redrawing.
    column->InvalidateRect(nullptr, TRUE);
    // Sends the paint at once instead of waiting for the message loop, so the result can be
    // checked on the next line.
    column->UpdateWindow();
    EXPECT_FALSE(redraws(tool));
    EXPECT_TRUE(column->m_bRefreshDone);

    frame->DockModeBar();
    // Re-docking clears the flag, and the next paint sees it, switches the buttons' redrawing on
    // and sets it again.
    EXPECT_FALSE(column->m_bRefreshDone);
    column->InvalidateRect(nullptr, TRUE);
    column->UpdateWindow();
    EXPECT_TRUE(column->m_bRefreshDone);
    EXPECT_TRUE(redraws(tool));
    EXPECT_TRUE(redraws(slot));
}

TEST_F(Bars, FocusGoesToTheModesEngineWindowOrTheFrameAndTheStoreKeepsIt) {
    CCGEditorBar editor;
    ASSERT_TRUE(editor.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), frame, 7778));
    HWND engineView = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, editor.m_hWnd, nullptr,
                                      nullptr, nullptr);
    HWND elsewhere = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame->m_hWnd, nullptr,
                                     nullptr, nullptr);
    // Only mode 0 with both a bar and an engine window gives the engine window the focus. Mode 1
    // goes to the frame even though both exist, since entry 0 belongs to mode 0, and mode 3 leaves
    // the focus where it was.
    const struct {
        int mode;
        bool editor, engine;
        HWND want;  // null: the frame
        bool unchanged;
    } cases[] = {
        {0, true, true, engineView, false}, {0, true, false, nullptr, false}, {0, false, false, nullptr, false},
        {2, false, false, nullptr, false},  {1, true, true, nullptr, false},  {3, true, true, nullptr, true},
        {6, false, false, nullptr, false},
    };
    for (const auto& c : cases) {
        editor.m_hEngineView = c.engine ? engineView : nullptr;
        g_modeBars[0] = c.editor ? &editor : nullptr;
        theAppState.m_nMode = c.mode;
        // The focus starts on a third window, so going to the frame, going to the engine and
        // staying put can be told apart.
        SetFocus(elsewhere);
        frame->FocusModeView();
        HWND focus = GetFocus();
        if (c.unchanged || c.want) {
            EXPECT_EQ(focus, c.unchanged ? elsewhere : c.want) << c.mode << c.editor << c.engine;
        } else {
            // The frame, which hands its focus on to its client area.
            EXPECT_TRUE(focus == frame->m_hWnd || IsChild(frame->m_hWnd, focus)) << c.mode << c.editor << c.engine;
            EXPECT_NE(focus, elsewhere) << c.mode << c.editor << c.engine;
            EXPECT_NE(focus, engineView) << c.mode << c.editor << c.engine;
        }
    }
    g_modeBars[0] = nullptr;
    theAppState.m_nMode = 0;
    DestroyWindow(elsewhere);
    DestroyWindow(engineView);
    editor.DestroyWindow();
}

TEST_F(Bars, TheRecordManagerKeepsAtMost259CharactersOfItsName) {
    std::string longName(300, 'n');
    // A name of 300 characters is cut to 259 and still ends with a terminator, as strlen shows; a
    // short one such as "List" is kept whole.
    CImageMgr mgr(7, longName.c_str());
    EXPECT_EQ(mgr.m_number, 7);
    EXPECT_EQ(std::strlen(mgr.m_name), 259u);
    CImageMgr list(0, "List");
    EXPECT_STREQ(list.m_name, "List");
    // The frame's own manager, made at its creation.
    ASSERT_TRUE(g_pImageMgr);
    EXPECT_STREQ(g_pImageMgr->m_name, "List");
    EXPECT_EQ(g_pImageMgr->m_number, 0);
}

TEST_F(Bars, PositionsAreSavedOnlyWhileTheModesViewExistsAndRestoreWhatWasHidden) {
    // A missing key reads as an empty string through the default, which is how the cases tell that
    // nothing was saved.
    auto record = [](const char* key) {
        char value[96] = {};
        GetPrivateProfileStringA("Preferences", key, "", value, sizeof value, SettingsFilePath());
        return std::string(value);
    };
    // Without an entry for the mode's view the save must write nothing, even though the bars
    // themselves exist.
    g_modeBars[0] = nullptr;
    frame->SaveBarPositions();
    EXPECT_EQ(record("bar-501"), "");
    EXPECT_EQ(record("bar-502"), "");

    CCGEditorBar editor;  // the CG view's entry
    g_modeBars[0] = &editor;
    frame->ShowControlBar(bar(501), FALSE, FALSE);
    frame->SaveBarPositions();
    std::string saved = record("bar-501");
    // A fatal check, because the subtraction below would wrap round for a record shorter than two
    // characters.
    ASSERT_GE(saved.size(), 2u);
    // The last field is the shown flag: 0, because the bar was hidden before the save.
    EXPECT_EQ(saved.substr(saved.size() - 2), ",0");
    EXPECT_NE(record("bar-11051"), "");
    EXPECT_NE(record("bar-29000"), "");

    // Shown again first, so that the hidden state below can come only from the saved record.
    show(501);
    frame->RestoreBarVisibility();
    frame->RecalcLayout();
    EXPECT_FALSE(CMainFrame::IsBarVisible(bar(501)));
    // The entry points at the local editor bar, so it must be cleared before the test returns.
    g_modeBars[0] = nullptr;
}
