// The real main frame in this process: creation by host type, the host message
// helpers, the mode switch, the filter, exit and activation, the menu and the title.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "online/online_files.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "fake_job_host.h"
#include "frame/win32/cg_document.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "job/job_event.h"
#include "hwb32.h"
#include "jrx32.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

CTitlerApp g_app;

// Bars made by the fixture maker, in the order the frame asked for them.
std::vector<UINT> g_madeOrder;
// Notes the id before anything can fail, so g_madeOrder holds requests and not successes. The bar
// is created with WS_VISIBLE, so a bar found hidden later was hidden by the frame.
CControlBar* fixtureBar(CMainFrame* frame, UINT, DWORD alignment, UINT barId) {
    g_madeOrder.push_back(barId);
    auto* bar = new CDialogBar;
    if (!bar->Create(frame, MAKEINTRESOURCEA(30001), alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}
// Takes the place of fixtureBar for one id; the null answer stands for a bar that could not be
// made.
CControlBar* failingBar(CMainFrame*, UINT, DWORD, UINT barId) {
    g_madeOrder.push_back(barId);
    return nullptr;
}

int g_screenWidth = 1280, g_screenHeight = 1024;
// Replaces the screen's width and height only; any other metric still comes from the real system.
int fixtureMetric(int index) {
    if (index == SM_CXSCREEN) return g_screenWidth;
    if (index == SM_CYSCREEN) return g_screenHeight;
    return GetSystemMetrics(index);
}
// Zero is what SetTimer returns on failure.
UINT_PTR refuseTimer(HWND, UINT_PTR, UINT) { return 0; }

int g_takes = 0;
void countTake(CMainFrame*) { ++g_takes; }

// SetUp registers fixtureBar for each id here and TearDown takes it out again, so a test may
// replace a single maker without undoing it.
const UINT kFixtureBars[] = {501, 506, 502, 11051, 11055, 11040, 11041, 11043, 11065, 11066};

// Holds at most one frame. create overwrites the pointer without looking at it, so call destroy
// between two creations in the same test.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        static bool init = false;
        // MFC is initialised once per process, however many tests run; what follows this block is
        // repeated for each test.
        if (!init) {
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
            FrameRuntimeClasses();
            init = true;
        }
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        std::string program = (dir.path() / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nOemFlags = 0;
        theAppState.m_nMode = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_nVideoProcessorVersion = 0;
        theAppState.m_pCGView = nullptr;
        JobPaths().jobPath[0] = 0;
        g_settings = ProgramSettings{};
        g_app.m_nPreviousSwitchMode = -1;
        g_app.m_bServerStart = 0;
        g_app.m_bSplashOff = 1;
        g_pfnFrameScreenMetric = fixtureMetric;
        g_screenWidth = 1280;
        g_screenHeight = 1024;
        g_pfnFrameSetTimer = nullptr;
        // The recorded order and the makers start afresh here, so an override such as failingBar
        // does not reach the next test.
        g_madeOrder.clear();
        for (UINT id : kFixtureBars) RegisterFrameBarMaker(id, fixtureBar);
        g_frameHooks = FrameHooks{};
        g_bHostGone = 0;
        g_bHandleNotAnnounced = 0;
        ResetFrameMenuPasses();
        // Message boxes are answered No by script, so no test waits for a user.
        TundraScriptMessageBox(TUNDRA_ID_NO);
        TundraClearMessageLog();
        JrxTestClearLog();
    }
    void TearDown() override {
        // The frame goes first, while the bar makers and the work directory setting are still
        // those it was created with.
        destroy();
        for (UINT id : kFixtureBars) RegisterFrameBarMaker(id, nullptr);
        _putenv_s("TD_WORK_DIR", "");
    }
    // The frame is not the application's main window while it goes, so that its end
    // does not end the test's message loop.
    void destroy() {
        g_app.m_pMainWnd = nullptr;
        // The pointer is null after a failed create or an earlier destroy, so TearDown can call
        // this a second time.
        if (frame) frame->DestroyWindow();  // deletes the frame
        frame = nullptr;
        SB_Close();  // as the program's end does
    }
    // The host type has to be set before LoadFrame, since the bars made during creation depend on
    // it. On failure the frame pointer is null and the application has no main window, so destroy
    // can still follow.
    bool create(int hostType) {
        theAppState.m_nHostType = hostType;
        // Allocated with new because the frame deletes itself when its window goes.
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            frame = nullptr;  // the class library deleted it
            return false;
        }
        g_app.m_pMainWnd = frame;
        frame->RecalcLayout();
        return true;
    }
    // Reads the bar's own style bit, unlike IsWindowVisible, which also needs visible parents; the
    // frame itself may stay hidden. A bar that does not exist counts as not shown.
    bool barShown(UINT id) {
        CControlBar* bar = frame->GetControlBar(id);
        return bar && (bar->GetStyle() & WS_VISIBLE);
    }
    // Counts matching records since the log was last cleared. An argument of -999 matches any
    // argument, but the operation has no such wildcard: jrxCalls(-1, -999) counts operation -1
    // with whatever argument.
    int jrxCalls(int operation, intptr_t argument) {
        int n = 0;
        for (int i = 0, c = JrxTestCallCount(); i < c; ++i) {
            JrxCallRecord r{};
            JrxTestCall(i, &r);
            if (r.operation == operation && (argument == -999 || r.argument == argument)) ++n;
        }
        return n;
    }
    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
};

// The second creation shows that the active message follows the newest frame's host type and does
// not stay at the first one's.
TEST_F(Frame, ActiveHostMessageByHostType) {
    ASSERT_TRUE(create(1));
    EXPECT_EQ(g_uHostMessage, g_uHaldenNotify);
    destroy();
    ASSERT_TRUE(create(0));
    EXPECT_EQ(g_uHostMessage, g_uEditorNotify);
}

TEST_F(Frame, HostToolbarButtonsByHostType) {
    struct Case { int host; int count; bool has222, has223, has24Image; };
    const Case cases[] = {{0, 12, false, false, false}, {1, 14, false, false, false}, {6, 18, false, false, false},
                          {10, 12, false, false, false}, {20, 14, true, true, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(create(c.host)) << c.host;
        CToolBar& bar = frame->m_wndHostToolBar;
        EXPECT_EQ(bar.GetCount(), c.count) << c.host;
        EXPECT_EQ(frame->m_nHostButtonCount, c.count) << c.host;
        EXPECT_EQ(bar.CommandToIndex(222) >= 0, c.has222) << c.host;
        // Host type 20 has its save button under 223, the others under 103.
        int save = bar.CommandToIndex(c.has223 ? 223 : 103);
        ASSERT_GE(save, 0) << c.host;
        UINT id, style;
        int image;
        bar.GetButtonInfo(save, id, style, image);
        // The expected image is 24 for host type 20, 22 for host type 10 and 2 for the rest.
        EXPECT_EQ(image, c.has24Image ? 24 : (c.host == 10 ? 22 : 2)) << c.host;
        // The stored index must still lead to button 132 although the number of buttons before it
        // can differ by host type.
        EXPECT_EQ(bar.GetItemID(frame->m_nIndex132), 132u) << c.host;
        destroy();
    }
}

TEST_F(Frame, PlacementScreenSizeAndChannelBarOrder) {
    // Stored placement 0 x 0 keeps the default; an 800 x 600 screen hides the scrap book.
    g_screenWidth = 800;
    g_screenHeight = 600;
    ASSERT_TRUE(create(0));
    RECT r{};
    GetWindowRect(frame->m_hWnd, &r);
    EXPECT_GT(r.right - r.left, 0);
    EXPECT_FALSE(barShown(11055));
    EXPECT_TRUE(barShown(501));
    EXPECT_TRUE(barShown(502));
    EXPECT_FALSE(barShown(11051));  // made after the CG bar and hidden
    // Gives the position of an id's first request. An id never asked for gives the vector's size,
    // which is greater than any real position.
    auto at = [](UINT id) { return std::find(g_madeOrder.begin(), g_madeOrder.end(), id) - g_madeOrder.begin(); };
    EXPECT_LT(at(501), at(11051));
    destroy();

    // Without this the ids of the first frame would still stand in front, and at would find those.
    g_madeOrder.clear();
    g_screenWidth = 1280;
    g_screenHeight = 1024;
    ASSERT_TRUE(create(2));
    EXPECT_LT(at(11051), at(501));  // host type 2: the channel bar first
    EXPECT_FALSE(barShown(11051));
    EXPECT_TRUE(barShown(502));
    EXPECT_TRUE(barShown(11055));
    EXPECT_NE(g_hScrapbook, nullptr);  // opened in the panel's placeholder
    HWND place = GetDlgItem(frame->GetControlBar(11055)->m_hWnd, 102);  // the book's window, if any
    // Stays empty when no child has id 102, and an empty name also differs from "Static".
    char cls[64] = {};
    if (place) GetClassNameA(place, cls, sizeof cls);
    EXPECT_STRCASENE(cls, "Static");  // the placeholder is gone
}

TEST_F(Frame, ABarThatFailsFailsCreationNoTimerDoesNot) {
    // A refused timer leaves m_nTimerId at 0 and creation goes on.
    g_pfnFrameSetTimer = refuseTimer;
    ASSERT_TRUE(create(0));
    EXPECT_EQ(frame->m_nTimerId, 0u);
    destroy();
    // A missing bar, in contrast, ends creation, and g_pMainFrame must not keep pointing at the
    // deleted frame.
    RegisterFrameBarMaker(11055, failingBar);
    EXPECT_FALSE(create(0));
    EXPECT_EQ(g_pMainFrame, nullptr);
}

// A host window whose thread is blocked: a synchronous send to it would never return.
TEST_F(Frame, DestroyWithAHungHostReturnsWithinTheTimeOut) {
    // Written by the host thread and polled by the test, hence atomic.
    std::atomic<HWND> host{nullptr};
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A window belongs to the thread that creates it, and a message sent from another thread waits
    // until the owner handles messages. The same thread must also destroy it.
    std::thread t([&] {
        HWND w = CreateWindowA("STATIC", "hung host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        host = w;
        WaitForSingleObject(release, 20000);  // blocked: it pumps nothing
        DestroyWindow(w);
    });
    while (!host) Sleep(10);
    ASSERT_TRUE(create(0));
    // Set by hand, together with the server start flag, so that the frame has a host to deal with
    // when it is destroyed.
    frame->m_hHostWindow = host;
    g_app.m_bServerStart = 1;
    auto start = std::chrono::steady_clock::now();
    destroy();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The 3000 ms on top of the time-out leave room for the rest of the frame's destruction.
    EXPECT_LT(ms, kHostSendTimeoutMs + 3000);
    // Must come before the join, which would otherwise last until the thread's own 20 second
    // limit.
    SetEvent(release);
    t.join();
    CloseHandle(release);
}

TEST_F(Frame, SwitchOpensTheCgDocumentOnceAndKeepsModesWithoutRows) {
    ASSERT_TRUE(create(0));
    // The application takes ownership of the template. FromName looks the class up by name at run
    // time and gives null if no such class is registered.
    g_app.AddDocTemplate(new CMultiDocTemplate(128, RUNTIME_CLASS(CHalden2Doc), CRuntimeClass::FromName("CChildFrame"),
                                               CRuntimeClass::FromName("CGView")));
    // Counts the open documents of all templates; GetNextDocTemplate and GetNextDoc move their
    // positions on, which ends the loops.
    auto documents = [] {
        int n = 0;
        for (POSITION p = g_app.GetFirstDocTemplatePosition(); p;) {
            CDocTemplate* t = g_app.GetNextDocTemplate(p);
            for (POSITION d = t->GetFirstDocPosition(); d; ++n) t->GetNextDoc(d);
        }
        return n;
    };
    g_app.SwitchMode(0, 1);
    EXPECT_EQ(documents(), 1);
    ASSERT_NE(theAppState.m_pCGView, nullptr);
    EXPECT_EQ(std::string(theAppState.m_pCGView->GetDocument()->GetTitle()), "CG Editor");
    EXPECT_EQ(SB_CurType(-1), 2);  // the scrap book was told: page content
    g_app.SwitchMode(0, 1);        // same mode: only its button
    EXPECT_EQ(documents(), 1);
    EXPECT_TRUE(frame->m_wndHostToolBar.GetButtonStyle(frame->m_nIndex128) & TBBS_CHECKED);

    g_app.SwitchMode(30000, 1);  // the scrap book's mode: no row, no bars
    EXPECT_EQ(theAppState.m_nMode, 30000);
    EXPECT_FALSE(barShown(501));
    EXPECT_EQ(SB_CurType(-1), -1);
    g_app.SwitchMode(6, 1);
    EXPECT_EQ(theAppState.m_nMode, 6);
    EXPECT_TRUE(barShown(11040));
    g_app.SwitchMode(0, 1);
    EXPECT_EQ(theAppState.m_nMode, 0);
    EXPECT_TRUE(barShown(501));
    EXPECT_FALSE(barShown(11040));
    EXPECT_EQ(documents(), 1);  // the view is still registered

    // Frame grab on version 5200: nothing but the beep.
    theAppState.m_nVideoProcessorVersion = 5200;
    g_app.SwitchMode(5, 1);
    EXPECT_EQ(theAppState.m_nMode, 0);
    // SetUp clears only the pointer to the view, so its parent window is destroyed here, ahead of
    // the main frame.
    if (CView* v = theAppState.m_pCGView) v->GetParent()->DestroyWindow();
}

// A switch asked for while a switch runs (here: from the frame's focus step) is dropped.
TEST_F(Frame, NestedSwitchIsDropped) {
    ASSERT_TRUE(create(0));
    // Static so that the lambda needs no capture and converts to a plain function pointer. If the
    // hook never ran, -1 remains and the check for 0 fails.
    static int nested = -1;
    g_pfnSendPageEngineCommand = [](UINT id, LPARAM) -> LRESULT {
        if (id == 861) {
            // Asks for mode 1 in the middle of the switch to mode 0; the mode read right after it
            // must still be 0.
            g_app.SwitchMode(1, 1);
            nested = theAppState.m_nMode;
        }
        return 0;
    };
    CObject* marker = new CCmdTarget;
    g_modeBars[0] = marker;  // the CG editor bar exists: the engine is told 861
    g_app.SwitchMode(0, 1);
    // Neither SetUp nor TearDown resets g_modeBars or the engine pointer, so the test does, and
    // the marker leaves the table before it is deleted.
    g_modeBars[0] = nullptr;
    delete marker;
    g_pfnSendPageEngineCommand = nullptr;
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(theAppState.m_nMode, 0);
}

TEST_F(Frame, FilterTakesNumpadEnterAndStopsOnEscape) {
    ASSERT_TRUE(create(0));
    g_frameHooks.takeEvent = countTake;
    g_takes = 0;
    // Bit 24 of lParam (0x1000000) is the extended-key flag, which tells the numpad's Enter from
    // the main one; the low 1 is the repeat count.
    MSG numpad{frame->m_hWnd, WM_KEYDOWN, VK_RETURN, LPARAM(0x1000000 | 1), 0, {}};
    MSG main{frame->m_hWnd, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    EXPECT_TRUE(frame->PreTranslateMessage(&numpad));
    EXPECT_EQ(g_takes, 1);
    frame->PreTranslateMessage(&main);
    EXPECT_EQ(g_takes, 1);
    // Changed under a live frame: the filter goes by the host type at the time of the message, not
    // at creation.
    theAppState.m_nHostType = 5;
    EXPECT_FALSE(frame->PreTranslateMessage(&numpad));
    EXPECT_EQ(g_takes, 1);
    MSG esc{frame->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
    frame->PreTranslateMessage(&esc);
    EXPECT_EQ(jrxCalls(1, 100), 1);
}

TEST_F(Frame, ExitCommandWhileItsQuestionRunsIsDropped) {
    FakeJobHost job;
    auto* changed = new CJobEvent(1, 0);
    // The pending mark makes the job count as changed, so that exit has a question to ask.
    changed->m_savePending = 1;
    job.head = changed;
    ASSERT_TRUE(create(0));
    HWND host = CreateWindowA("STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    frame->m_hHostWindow = host;
    g_app.m_bServerStart = 1;
    frame->ShowWindow(SW_SHOWNA);
    // The question pumps messages: a second exit command arrives while it is open.
    g_frameHooks.clearChangeMarks = [](CMainFrame* f) { f->SendMessage(WM_COMMAND, ID_APP_EXIT); };
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    // One logged message box for two exit commands: the nested one asked nothing.
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    g_app.m_bServerStart = 0;
    // The list lets go of the event before it is deleted, so the frame's destruction in TearDown
    // does not meet it.
    job.head = nullptr;
    delete changed;
    DestroyWindow(host);
}

TEST_F(Frame, MinimisedStartsMaximisedAndOemFlagFourKeepsTheOutput) {
    ASSERT_TRUE(create(0));
    frame->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_EQ(theAppState.m_bShowMaximized, 0);
    frame->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(theAppState.m_bShowMaximized, 1);
    // Drops the calls logged by creation and sizing, so the counts below belong to the activation
    // messages alone.
    JrxTestClearLog();
    theAppState.m_nOemFlags = 4;
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(jrxCalls(-1, -999), 0);
    theAppState.m_nOemFlags = 0;
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(jrxCalls(-1, -999), 1);
}

// The frame menu's state after one opening, by host type.
struct MenuView {
    HMENU bar;
    HMENU popup(const char* text) { return MenuFindItemByText(text, nullptr, bar); }
    // GetMenuState returns -1 for an unknown id. A look-up by command also searches the sub-menus
    // below m, and a null menu has nothing.
    bool has(HMENU m, UINT id) { return m && GetMenuState(m, id, MF_BYCOMMAND) != UINT(-1); }
    // The text includes the tab and the shortcut after it, as in "&Save\tCtrl+S"; it is empty if
    // the item does not exist.
    std::string text(HMENU m, UINT id) {
        char t[128] = {};
        GetMenuStringA(m, id, t, sizeof t, MF_BYCOMMAND);
        return t;
    }
    // The -1 of an absent item has all bits set and reads as grayed too; use has to tell the two
    // apart.
    bool grayed(HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
};

TEST_F(Frame, MenuByHostType) {
    struct Case {
        int host;
        int exportDisabled;
        const char* jobCaption;  // null: no job popup
        const char* saveText;
        bool saveAs, open, renumber, qcgExport, ebuExport;
    };
    // Item 21120 is expected only on systems without double-byte support, so the expectation
    // follows the machine the test runs on.
    const bool dbcs = GetSystemMetrics(SM_DBCSENABLED) != 0;
    const Case cases[] = {
        {0, 0, "&Playlist", "&Save\tCtrl+S", true, true, true, true, true},
        {0, 1, "&Playlist", "&Save\tCtrl+S", true, true, true, false, false},
        {1, 0, "&Joblist", "&Save and Exit\tCtrl+S", false, false, false, true, false},
        {5, 0, "&Playlist", "&Save\tCtrl+S", false, false, false, true, false},
        {10, 0, nullptr, "&Save to Stagehand\tCtrl+S", false, false, false, true, false},
        {16, 0, "&Playlist", "&Save\tCtrl+S", false, false, false, true, false},
        {20, 0, nullptr, "&Save\tCtrl+S", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        g_settings.exportDisabled = c.exportDisabled;
        // Each case has a new frame with a fresh menu, so the passes counted for the previous one
        // must not carry over.
        ResetFrameMenuPasses();
        ASSERT_TRUE(create(c.host));
        const int fixedBefore = theAppState.m_nJobMenuFixedItems;
        HMENU bar = GetMenu(frame->m_hWnd);
        // Opened three times to show that the changes settle: a repeated opening must not remove
        // or count anything twice.
        for (int i = 0; i < 3; ++i) frame->SendMessage(WM_INITMENU, WPARAM(bar), 0);
        MenuView v{bar};
        HMENU file = v.popup("&File");
        HMENU exportPopup = MenuFindItemByText("&Export", nullptr, file);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(v.text(file, 103), c.saveText) << c.host;
        EXPECT_EQ(v.has(file, 104), c.saveAs) << c.host;
        EXPECT_EQ(v.has(file, 108), c.open) << c.host;
        EXPECT_EQ(v.has(file, 21032), c.host == 0) << c.host;  // only the stand-alone File keeps Delete
        HMENU job = c.jobCaption ? v.popup(c.jobCaption) : nullptr;
        if (c.jobCaption) {
            ASSERT_NE(job, nullptr) << c.host;
            EXPECT_EQ(v.has(job, 11255), c.renumber) << c.host;
            // Losing item 11255 takes one off the fixed items once, not once per opening: from 1
            // it goes to 0 after all three.
            EXPECT_EQ(theAppState.m_nJobMenuFixedItems, fixedBefore - (c.renumber ? 0 : 1)) << c.host;
        } else {
            EXPECT_EQ(v.popup("&Playlist"), nullptr) << c.host;
            EXPECT_EQ(v.popup("&Joblist"), nullptr) << c.host;
        }
        if (c.host == 5 || c.host == 16) {
            EXPECT_EQ(GetMenuItemCount(job), 1) << c.host;  // Take Event alone
        }
        ASSERT_NE(exportPopup, nullptr) << c.host;
        EXPECT_EQ(v.has(exportPopup, 21044), c.qcgExport) << c.host;
        EXPECT_EQ(v.has(exportPopup, 172), c.ebuExport) << c.host;
        EXPECT_EQ(v.has(exportPopup, 21120), c.host == 0 && !c.exportDisabled && !dbcs) << c.host;
        if (c.host != 0) {
            EXPECT_FALSE(v.has(exportPopup, 115) || v.has(exportPopup, 171)) << c.host;
        }
        if (c.exportDisabled) {
            EXPECT_TRUE(v.grayed(exportPopup, 170));
        }
        // The Tools popup checks the current mode.
        HMENU tools = MenuFindSubMenuById(411, bar);
        ASSERT_NE(tools, nullptr);
        // SetUp leaves mode 0, whose item is 128; 130 belongs to another mode and stays unchecked.
        EXPECT_TRUE(GetMenuState(tools, 128, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(tools, 130, MF_BYCOMMAND) & MF_CHECKED);
        destroy();
        // Some cases lowered the count, so it goes back to 1 for the next frame.
        theAppState.m_nJobMenuFixedItems = 1;
    }
}

// A sub-menu of 8 to 15 items has a state whose item count looks like the
// separator flag: the File popup's separator clean-up keeps it all the same.
TEST_F(Frame, TheFilePopupsSeparatorCleanUpKeepsALongExportSubMenu) {
    ResetFrameMenuPasses();
    ASSERT_TRUE(create(0));
    HMENU bar = GetMenu(frame->m_hWnd);
    MenuView v{bar};
    HMENU file = v.popup("&File");
    HMENU exportPopup = MenuFindItemByText("&Export", nullptr, file);
    ASSERT_NE(exportPopup, nullptr);
    // For a sub-menu GetMenuState puts the item count in the high byte: 8 items give 0x800, the
    // value of MF_SEPARATOR, and 15 give 0xF00, which still contains that bit.
    for (UINT id = 30000; GetMenuItemCount(exportPopup) < 8; ++id) AppendMenuA(exportPopup, MF_STRING, id, "x");
    for (int i = 0; i < 2; ++i) frame->SendMessage(WM_INITMENU, WPARAM(bar), 0);
    // Compares the handles, so a removed or rebuilt popup would fail as well.
    EXPECT_EQ(MenuFindItemByText("&Export", nullptr, file), exportPopup);
}

namespace {
int g_setTexts = 0;
WNDPROC g_frameProc = nullptr;
// Sits in front of the frame's window procedure, counts WM_SETTEXT and passes each message on, so
// the frame behaves as before.
LRESULT CALLBACK countSetText(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETTEXT) ++g_setTexts;
    return CallWindowProcA(g_frameProc, w, m, wp, lp);
}
}  // namespace

TEST_F(Frame, TitleIsSetOnlyWhenItChangesOrIsForced) {
    // Set before creation and in lower case: both the title and the stored path must come out in
    // capitals.
    std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", "c:\\jobs\\small.vlm");
    ASSERT_TRUE(create(0));
    char text[300] = {};
    GetWindowTextA(frame->m_hWnd, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(GetProductString()) + " - C:\\JOBS\\SMALL.VLM");
    EXPECT_STREQ(JobPaths().jobPath, "C:\\JOBS\\SMALL.VLM");
    // Hooked in after creation, so the title set at that time is not counted.
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countSetText)));
    g_setTexts = 0;
    frame->SetFrameTitle(0);
    EXPECT_EQ(g_setTexts, 0);
    frame->SetFrameTitle(1);
    EXPECT_EQ(g_setTexts, 1);
    // The frame's own procedure is back in place before TearDown destroys the window.
    SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
}

TEST_F(Frame, StoreIsLeftAloneForHostsWithoutOne) {
    // Host type 15 comes first because both frames share one directory, and a STORE made by host
    // type 0 would remain there.
    ASSERT_TRUE(create(15));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "STORE"));
    destroy();
    ASSERT_TRUE(create(0));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "STORE"));
}

TEST_F(Frame, BarPositionIsWrittenToTheSettingsFile) {
    ASSERT_TRUE(create(0));
    RECT r{};
    int docked = -1;
    frame->SaveBarPosition(&r, &docked, 501);
    EXPECT_EQ(docked, 1);
    char value[96] = {};
    GetPrivateProfileStringA("Preferences", "bar-501", "", value, sizeof value, SettingsFilePath());
    int l, t, rr, b, d, vis;
    // The value has six fields: four edges, docked, visible. The assertion stops the test before d
    // and vis are read unset; a missing entry gives an empty text and fails here.
    ASSERT_EQ(sscanf(value, "%d,%d,%d,%d,%d,%d", &l, &t, &rr, &b, &d, &vis), 6) << value;
    EXPECT_EQ(d, 1);
    EXPECT_EQ(vis, 1);
    // Reset to -1 so that the 0 afterwards must have been written by the call.
    docked = -1;
    frame->SaveBarPosition(&r, &docked, 4242);  // no such bar: nothing but the flag
    EXPECT_EQ(docked, 0);
}

}  // namespace
