// The program's own parts in the real frame: the job model's host the program
// installs, and the bars whose classes are in the program (the job list strip).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "app/win32/shell_links.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_seams.h"
#include "jobfile/job_command_rules.h"
#include "views/win32/frame/component_entries.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/online_switch.h"
#include "frame/win32/program_parts.h"
#include "frame/win32/remote_backend.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "frame/win32/store_pages.h"
#include "views/win32/frame/mode_container_bars.h"
#include "store.h"
#include "frame/win32/sequencer_pages.h"
#include "frame/win32/frame_hooks.h"
#include "playout/win32/run_panel_dlg.h"
#include "sequencer/roll_event_bar.h"
#include "tundra32_tabs.h"
#include "hwb32.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_playback.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "frame/win32/command_switch.h"
#include "playout/playout.h"
#include "host_table_fixture.h"
#include "job/host_table.h"
#include "jobfile/win32/image_mgr.h"
#include "jrx32.h"
#include "timecode/timecode.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "bars/win32/program_channel_bar.h"
#include "cg_engine.h"
#include "layout_rec.h"
#include "job/job_operations.h"
#include "job/job_records.h"
#include "sequencer/roll_main_dlg.h"
#include "views/win32/frame/engine_services.h"
#include "frame_test_support.h"
#include <vector>

namespace {

std::string text(HWND w) {
    char t[128] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class ProgramParts : public ::testing::Test {
protected:
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        std::string program = (dir.path() / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_pCGView = nullptr;
        g_settings = ProgramSettings{};
        TundraScriptMessageBox(TUNDRA_ID_NO);
        InstallProgramParts();
        // The sequencer's pages are hosted in a window of the test, not in the frame's
        // attributes bar (which the program makes from its template 11092).
        RegisterFrameBarMaker(11049, nullptr);
        RegisterFrameBarMaker(11060, nullptr);  // the store's pages too
    }
    void TearDown() override {
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        frame = nullptr;
        pump();
        SB_Close();
        FreeJobEvents();
        if (host) host->DestroyWindow();
        delete host;
        host = nullptr;
        pump();
        g_onlineMode = 0;
        // The other tests of this program bring their own hosts and bars.
        g_frameHooks = FrameHooks{};
        RegisterFrameBarMaker(502, nullptr);
        RegisterFrameBarMaker(11049, nullptr);
        RegisterModeContainerBarMakers();
        JobInstallHost(nullptr);
        PlayoutInstallHost(nullptr);
        _putenv_s("TD_WORK_DIR", "");
    }
    bool create() {
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            frame = nullptr;
            return false;
        }
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = frame;
        frame->RecalcLayout();
        pump();
        return true;
    }
    // Events 1..n, each a header and one layout line.
    void makeJob(int n) {
        CJobEvent* last = theAppState.m_pFirstEvent;
        while (last && last->m_next) last = last->m_next;
        const int first = last ? last->m_id + 1 : 1;
        for (int i = first; i < first + n; ++i) {
            auto* e = new CJobEvent(i, 0);
            e->InsertLine(0, 14);
            e->m_expanded = 0;
            (last ? last->m_next : theAppState.m_pFirstEvent) = e;
            last = e;
        }
    }
    CJobList* strip() { return frame ? dynamic_cast<CJobList*>(frame->GetControlBar(502)) : nullptr; }
    // The sequencer's tab pages inside a window of the test.
    void* pages() {
        host = new CWnd;
        if (!host->CreateEx(0, "STATIC", "pages", WS_POPUP | WS_VISIBLE, 0, 0, 760, 300, nullptr, nullptr)) return nullptr;
        void* c = CreateSequencerTabPages(host->GetSafeHwnd());
        pump();
        return c;
    }
    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
    CWnd* host = nullptr;
};

}  // namespace

TEST_F(ProgramParts, TheFramesBar502IsTheJobListStripTheProgramReaches) {
    ASSERT_TRUE(create());
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ProgramJobList(), s);
    EXPECT_EQ(ProgramJobStrip(), static_cast<JobListStrip*>(s));
    ASSERT_TRUE(JobHostInstalled());
    EXPECT_EQ(&Job(), static_cast<JobHost*>(&TheProgramJobHost()));
    EXPECT_EQ(Job().Strip(), static_cast<JobListStrip*>(s));
    EXPECT_EQ(Job().MainWindow(), static_cast<void*>(frame->GetSafeHwnd()));
    EXPECT_TRUE(s->GetStyle() & WS_VISIBLE);  // host type 0 shows the strip
    // Its template's scroll bar, docked at the left.
    EXPECT_NE(GetDlgItem(s->GetSafeHwnd(), kJobListScrollBar), nullptr);
    EXPECT_FALSE(s->IsFloating());
}

// The sequencer's host makes entry 1 of the editor-bar table through the program's
// job host: a CCGEditorBar that holds the host window, which the automation's
// window query 5 reports, and borrows no bar's window.
TEST_F(ProgramParts, TheSequencersEditorBarIsEntryOneOfTheTable) {
    ASSERT_TRUE(create());
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND hostWindow = window.GetSafeHwnd();
    EXPECT_FALSE(Job().SequencerEditorBarExists());
    EXPECT_EQ(RemoteGetWindow(5), 0);

    Job().SetSequencerEditorBar(hostWindow);
    CCGEditorBar* bar = EditorBarOfMode(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Job().SequencerEditorBarExists());
    EXPECT_EQ(bar->m_nIndex, 1);
    EXPECT_EQ(bar->m_hEngineView, hostWindow);
    EXPECT_EQ(bar->m_hWnd, nullptr);
    EXPECT_EQ(RemoteGetWindow(5), int32_t(uintptr_t(hostWindow)));
    Job().SetSequencerEditorBar(hostWindow);  // a second making keeps the one entry
    EXPECT_EQ(EditorBarOfMode(1), bar);

    Job().SetSequencerEditorBar(nullptr);
    EXPECT_EQ(EditorBarOfMode(1), nullptr);
    EXPECT_EQ(RemoteGetWindow(5), 0);
    window.DestroyWindow();
}

TEST_F(ProgramParts, StartUpsRebuildShowsTheProgramsJobInTheStrip) {
    makeJob(3);
    ASSERT_TRUE(create());
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    s->SetWindowPos(nullptr, 0, 0, 142 + GetSystemMetrics(SM_CXVSCROLL) + 2, 4 * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
    pump();
    ASSERT_NE(s->ItemWindow(0), nullptr);
    ASSERT_NE(s->ItemWindow(3), nullptr);
    // What start-up does once the frame is there.
    ProgramJobStrip()->Rebuild(1, 0, 1);
    // Through the program's host: the job of the program-wide state, its numbers.
    EXPECT_EQ(text(s->ItemWindow(0)), "00001  ");
    EXPECT_EQ(text(s->ItemWindow(2)), "02001  ");
    EXPECT_EQ(text(s->ItemWindow(3)), " ");
}

TEST_F(ProgramParts, NewItemColoursFromTheSettingsMakeTheStripsItemsAgain) {
    ASSERT_TRUE(create());
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    s->SetWindowPos(nullptr, 0, 0, 142 + GetSystemMetrics(SM_CXVSCROLL) + 2, 3 * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
    pump();
    ASSERT_NE(s->ItemWindow(0), nullptr);
    s->SetEngineReady(true);  // items are made again only once the page engine is there
    auto ini = (dir.path() / "velmor.ini").string();
    WritePrivateProfileStringA("Preferences", "BackgroundColours",
                               "0xFFFF,0xC0C0C0,0x102030,0x405060,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0",
                               ini.c_str());
    LoadPreferences(0);
    EXPECT_EQ(g_settings.stripColour20, COLORREF(0x102030));
    EXPECT_EQ(g_settings.stripColour10, COLORREF(0x405060));
    // The items are made again in the new colours (state 0x20 and 0x10).
    auto colour = [&](WPARAM code) {
        uintptr_t v = 0;
        SendMessageA(s->ItemWindow(0), 0x410, code, reinterpret_cast<LPARAM>(&v));
        return COLORREF(v);
    };
    ASSERT_NE(s->ItemWindow(0), nullptr);
    EXPECT_EQ(colour(0x25), COLORREF(0x102030));
    EXPECT_EQ(colour(0x15), COLORREF(0x405060));
}

TEST_F(ProgramParts, TheSequencerPagesBindTheFramesEventBarAndRunPanel) {
    makeJob(2);
    ASSERT_TRUE(create());
    void* c = pages();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(TundraTabPageCount(c), 2);
    HWND editor = static_cast<HWND>(TundraTabPage(c, 0));
    HWND run = static_cast<HWND>(TundraTabPage(c, 1));
    // The event editor page is the frame's event bar, which the job model reaches.
    ASSERT_NE(FrameEventBar(0), nullptr);
    EXPECT_EQ(FrameEventBar(0)->GetSafeHwnd(), editor);
    EXPECT_EQ(Job().EventBar(), static_cast<JobEventBar*>(FrameEventBar(0)));
    EXPECT_TRUE(Job().EventEditorPageFlag());
    // The run page is the frame's run panel, filled from the job: each event's three lines.
    CJobRunPanelDlg* panel = ProgramRunPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetSafeHwnd(), run);
    EXPECT_EQ(g_jobRunPanel, static_cast<CJobRunPanel*>(panel));
    EXPECT_EQ(SendDlgItemMessageA(run, kRunList, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageA(run, 0x478, 0, 0), 1);  // the container's query
    // Off-line the take buttons are disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(run, kRunTake)));
    // Leaving the page stops a running job: the stop request is set.
    panel->stopRequest = 0;
    SendMessageA(run, 0x47C, 0, 0);
    EXPECT_EQ(panel->stopRequest, 1);
    // Entering it refills the list from the job.
    makeJob(1);  // one event more at the end of the job
    SendMessageA(run, 0x47B, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(run, kRunList, LB_GETCOUNT, 0, 0), 9);
    host->DestroyWindow();
    pump();
    EXPECT_EQ(ProgramRunPanel(), nullptr);  // gone with its page
    EXPECT_EQ(g_jobRunPanel, nullptr);
    EXPECT_EQ(SequencerTabContainer(), nullptr);
}

TEST_F(ProgramParts, TheOnlineToggleRunsTheOnlineSaveAndTheRunPageFollows) {
    makeJob(1);
    ASSERT_TRUE(create());
    void* c = pages();
    ASSERT_NE(c, nullptr);
    HWND run = static_cast<HWND>(TundraTabPage(c, 1));
    ASSERT_FALSE(IsWindowEnabled(GetDlgItem(run, kRunTake)));
    // Command 185 to the frame once the sequencer's host window exists: the on-line
    // run ends, the job is on-line and the "Run" page is shown with its controls enabled.
    Job().SetSequencerHostWindow(run);
    SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, 185, 0);
    EXPECT_EQ(g_onlineMode, 1);
    EXPECT_EQ(g_bOnlineMode, 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(run, kRunTake)));
    EXPECT_TRUE(IsWindowVisible(run));
    // Again: off-line, the controls disabled, the event editor shown.
    SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, 185, 0);
    EXPECT_EQ(g_onlineMode, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(run, kRunTake)));
    EXPECT_FALSE(IsWindowVisible(run));
    Job().SetSequencerHostWindow(nullptr);
}

TEST_F(ProgramParts, ThePlayoutsHostReadsTheProgramAsItIsWhenAsked) {
    ASSERT_TRUE(create());
    PlayoutHost& p = Playout();
    struct Case { uint32_t oemFlags; int32_t trace; };
    for (const Case& c : {Case{0, 0}, Case{0x24, 1}}) {
        theAppState.m_nOemFlags = c.oemFlags;
        theAppState.m_bTrace = c.trace;
        EXPECT_EQ(p.OemFlags(), c.oemFlags);
        EXPECT_EQ(p.TraceOn(), c.trace != 0);
    }
    theAppState.m_nOemFlags = 0;
    theAppState.m_bTrace = 0;
    EXPECT_FALSE(p.PaneOpen());
    // Its warnings are the frame's boxes with the product caption.
    TundraClearMessageLog();
    p.Warning("Tape not ready");
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char text[64] = {};
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "Tape not ready");
    // The strip's redraw is switched off and on around a run.
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    p.SetRedraw(false);
    p.SetRedraw(true);
    EXPECT_TRUE(s->GetStyle() & WS_VISIBLE);  // redrawing on again
}

// ---------------------------------------------------------------- on-line switch

namespace {

// What the switch's modal parts saw, in order.
struct SwitchLog {
    int saveAs = 0, runs = 0;
    bool saveAsSaves = false;     // the Save As gives the job a file
    intptr_t runEnds = IDOK;
    bool runLocks = false;        // the run leaves a playback buffer locked
    int editorLeftAt = -1, runAt = -1, step = 0;
};
SwitchLog g_switch;

LRESULT CALLBACK editorWatch(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == 0x47C && g_switch.editorLeftAt < 0) g_switch.editorLeftAt = g_switch.step++;
    return DefSubclassProc(w, msg, wp, lp);
}

void installSwitchSeams() {
    g_switch = SwitchLog{};
    g_onlineSwitchSeams.saveAs = [](CMainFrame*) {
        ++g_switch.saveAs;
        if (g_switch.saveAsSaves) JobFiles().jobIsNew = false;
    };
    g_onlineSwitchSeams.runOnlineSave = [](CMainFrame*, bool* aborted) -> intptr_t {
        ++g_switch.runs;
        g_switch.runAt = g_switch.step++;
        if (g_switch.runLocks)
            if (CJobEvent* e = theAppState.m_pFirstEvent)
                if (CJobAction* line = e->FindNextActionOfKind(14, nullptr)) {
                    static const char bytes[64] = {1};
                    line->m_playbackBuffer = LockPlaybackBuffer(bytes, sizeof bytes);
                    line->m_playbackSize = sizeof bytes;
                }
        *aborted = false;
        return g_switch.runEnds;
    };
}

}  // namespace

TEST_F(ProgramParts, ANeverSavedJobIsNamedFirstAndACancelLeavesItOffLine) {
    makeJob(1);
    ASSERT_TRUE(create());
    void* c = pages();
    ASSERT_NE(c, nullptr);
    HWND run = static_cast<HWND>(TundraTabPage(c, 1));
    installSwitchSeams();
    struct Case {
        bool saved;  // the Save As gives a name
        int runs;
        int online;
    } cases[] = {{false, 0, 0}, {true, 1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.saved);
        JobFiles().jobIsNew = true;
        g_switch.saveAs = g_switch.runs = 0;
        g_switch.saveAsSaves = k.saved;
        SwitchOnlineFiles(frame);
        EXPECT_EQ(g_switch.saveAs, 1);
        EXPECT_EQ(g_switch.runs, k.runs);
        EXPECT_EQ(g_onlineMode, k.online);
        EXPECT_EQ(IsWindowEnabled(run) != FALSE, k.online == 1);  // the "Run" page follows
        EXPECT_EQ(IsWindowVisible(run) != FALSE, k.online == 1);
    }
    SwitchOnlineFiles(frame);  // a saved job goes off-line without a name asked for
    EXPECT_EQ(g_switch.saveAs, 1);
    EXPECT_EQ(g_onlineMode, 0);
    JobFiles().jobIsNew = false;
    g_onlineSwitchSeams = OnlineSwitchSeams{};
}

TEST_F(ProgramParts, OnAndOffLeavesNoPlaybackBufferLocked) {
    makeJob(1);
    ASSERT_TRUE(create());
    RecordingMemory memory;  // the platform's working set is not the test's to grow
    installSwitchSeams();
    struct Case {
        intptr_t runEnds;
        int online;           // after switching on
        bool lockedWhileOn;
    } cases[] = {{IDOK, 1, true}, {IDCANCEL, 0, false}};  // a cancelled run releases what it locked
    for (const Case& k : cases) {
        SCOPED_TRACE(k.runEnds);
        g_switch.runLocks = true;
        g_switch.runEnds = k.runEnds;
        SwitchOnlineFiles(frame);
        EXPECT_EQ(g_onlineMode, k.online);
        EXPECT_EQ(JobLockedTotal() > 0, k.lockedWhileOn);
        EXPECT_EQ(g_bOnlineDialogRunning, 0);
        if (g_onlineMode) SwitchOnlineFiles(frame);
        EXPECT_EQ(g_onlineMode, 0);
        EXPECT_EQ(JobLockedTotal(), 0u);
    }
    g_onlineSwitchSeams = OnlineSwitchSeams{};
}

TEST_F(ProgramParts, InSequencerModeTheEventEditorCommitsBeforeTheRun) {
    makeJob(1);
    ASSERT_TRUE(create());
    void* c = pages();
    ASSERT_NE(c, nullptr);
    HWND editor = static_cast<HWND>(TundraTabPage(c, 0));
    installSwitchSeams();
    ASSERT_TRUE(SetWindowSubclass(editor, editorWatch, 1, 0));
    theAppState.m_nMode = 1;
    SwitchOnlineFiles(frame);
    theAppState.m_nMode = 0;
    RemoveWindowSubclass(editor, editorWatch, 1);
    EXPECT_EQ(g_switch.editorLeftAt, 0);
    EXPECT_EQ(g_switch.runAt, 1);
    SwitchOnlineFiles(frame);
    g_onlineSwitchSeams = OnlineSwitchSeams{};
}

// ---------------------------------------------------------------- store pages

namespace {

HWND storeTransitionPage(void* c) {
    for (int i = 0; i < TundraTabPageCount(c); ++i)
        if (HWND p = static_cast<HWND>(TundraTabPage(c, i)); p && GetDlgItem(p, 5727)) return p;
    return nullptr;
}

// The store's pages in a new window of the test (kept in host), the transition page
// shown; null when something was not made.
HWND showStoreTransitionPage(CWnd*& host) {
    host = new CWnd;
    if (!host->CreateEx(0, "STATIC", "store", WS_POPUP | WS_VISIBLE, 0, 0, 760, 300, nullptr, nullptr)) return nullptr;
    void* c = CreateStoreTabPages(host->GetSafeHwnd());
    HWND page = c ? storeTransitionPage(c) : nullptr;
    if (!page) return nullptr;
    SendMessageA(static_cast<HWND>(TundraTabWindow(c)), TUNDRA_TAB_SELECT, 3, 1);
    pump();
    return page;
}

}  // namespace

TEST_F(ProgramParts, TheTransitionPageKeepsOneScratchEventWhileItLives) {
    ASSERT_TRUE(create());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        host = new CWnd;
        ASSERT_TRUE(host->CreateEx(0, "STATIC", "store", WS_POPUP | WS_VISIBLE, 0, 0, 760, 300, nullptr, nullptr));
        void* c = CreateStoreTabPages(host->GetSafeHwnd());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(TundraTabPageCount(c), 4);
        EXPECT_EQ(CreateStoreTabPages(host->GetSafeHwnd()), c);  // one container while it lives
        HWND page = storeTransitionPage(c);
        ASSERT_TRUE(page);
        CJobEvent* scratch = TransitionScratchEvent();
        ASSERT_NE(scratch, nullptr);
        for (UINT m : {0x47Bu, 0x47Cu, 0x47Bu}) SendMessageA(page, m, 0, 0);
        pump();
        EXPECT_EQ(TransitionScratchEvent(), scratch);
        EXPECT_EQ(theAppState.m_pFirstEvent, nullptr);  // not an event of the job
        EXPECT_EQ(SendDlgItemMessageA(page, 5727, CB_GETCOUNT, 0, 0), 6);
        host->DestroyWindow();
        delete host;
        host = nullptr;
        pump();
        EXPECT_EQ(TransitionScratchEvent(), nullptr);
        EXPECT_EQ(StoreTabContainer(), nullptr);
    }
}

// The transition page is the transition event bar's window while it lives; its 32
// variant buttons go through the bar into the scratch line's variant: by the
// effect's band, 631 turning a Wipe to its second band.
TEST_F(ProgramParts, TheTransitionPageIsTheTransitionBarsWindowAndItsVariantsFollowTheEffect) {
    ASSERT_TRUE(create());
    HWND page = showStoreTransitionPage(host);
    ASSERT_TRUE(page);
    CRollEventBar* bar = FrameEventBar(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_hWnd, page);
    for (int id = 600; id <= 631; ++id) EXPECT_NE(GetDlgItem(page, id), nullptr) << id;
    CJobAction* entry = TransitionScratchEvent()->FindNextActionOfKind(14, nullptr);
    ASSERT_NE(entry, nullptr);
    auto* variant = static_cast<CValueCell*>(entry->FindCell(3));
    auto choose = [&](int effect) {
        SendDlgItemMessageA(page, 5727, CB_SETCURSEL, effect, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(5727, CBN_SELCHANGE), LPARAM(GetDlgItem(page, 5727)));
    };
    auto press = [&](int id) {
        for (int b = 600; b < 631; ++b) SendDlgItemMessageA(page, b, BM_SETCHECK, b == id ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(page, id)));
    };
    choose(1);  // Wipe
    press(605);
    EXPECT_EQ(variant->m_value, 5);
    press(631);  // the second band
    EXPECT_EQ(bar->PaletteOffset(), 32);
    press(602);
    EXPECT_EQ(variant->m_value, 34);
    EXPECT_EQ(SendDlgItemMessageA(page, 602, BM_GETCHECK, 0, 0), BST_CHECKED);
    press(631);
    EXPECT_EQ(bar->PaletteOffset(), 0);
    choose(4);  // Dissolve: its variants in the band from 96
    press(603);
    EXPECT_EQ(variant->m_value, 99);
    host->DestroyWindow();
    delete host;
    host = nullptr;
    pump();
    EXPECT_EQ(bar->m_hWnd, nullptr);
}

TEST_F(ProgramParts, TheTransitionRecordIsTakenOnlyFromThePagesOwnThread) {
    ASSERT_TRUE(create());
    HWND page = showStoreTransitionPage(host);
    ASSERT_TRUE(page);
    auto ask = [&](StoreTransitionRecord* r) {
        SendMessageA(page, WM_COMMAND, STORE_NOTE_ASK_TRANSITION, LPARAM(r));
    };
    // The store gives a transition, then asks for it back.
    StoreTransitionRecord given{};
    given.effect = 4;
    given.variant = 2;
    given.inFrames = 50;
    given.outFrames = 75;
    given.speed = 12.5;
    SendMessageA(page, WM_COMMAND, STORE_NOTE_TRANSITION, LPARAM(&given));
    StoreTransitionRecord back{};
    back.effect = 99;
    ask(&back);
    EXPECT_EQ(back.effect, 4);
    EXPECT_EQ(back.variant, 2);
    EXPECT_EQ(back.inFrames, 50);
    EXPECT_EQ(back.outFrames, 75);
    EXPECT_DOUBLE_EQ(back.speed, 12.5);
    // From a second thread: nothing is written.
    StoreTransitionRecord foreign{};
    foreign.effect = 77;
    bool done = false;
    std::thread other([&] {
        DWORD_PTR r = 0;
        SendMessageTimeoutA(page, WM_COMMAND, STORE_NOTE_ASK_TRANSITION, LPARAM(&foreign), SMTO_NORMAL, 5000, &r);
        done = true;
    });
    while (!done) {
        pump();
        Sleep(1);
    }
    other.join();
    EXPECT_EQ(foreign.effect, 77);
    EXPECT_EQ(foreign.inFrames, 0);
    // With the effect list hidden the answer is -1 in the effect field.
    ShowWindow(GetDlgItem(page, 5727), SW_HIDE);
    StoreTransitionRecord hidden{};
    ask(&hidden);
    EXPECT_EQ(hidden.effect, -1);
}

// ---------------------------------------------------------------- the job host's frame parts

namespace {

// What reached the effects component's dialog entry, in order.
struct EffectsCall {
    HWND window;
    WPARAM command;
    std::string text;  // the argument as a path, when it is one
    LPARAM argument;
    CJobAction* target;  // the callback target line meanwhile
};
std::vector<EffectsCall> g_effectsCalls;

LRESULT recordEffects(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COMMAND) return 0;
    EffectsCall c{window, wParam, "", lParam, CallbackTargetLine};
    if (wParam == 881 && lParam) c.text = reinterpret_cast<const char*>(lParam);
    g_effectsCalls.push_back(c);
    return 1;
}

// A roll page of the engine's record layout as a line's stored page.
void giveRollPage(CJobAction* line, double speed) {
    auto* page = static_cast<LAYOUT_REC*>(JobHeapAlloc(LAYOUT_REC_BYTES));
    ASSERT_NE(page, nullptr);
    page->pTYPE = 1;  // Roll
    CgSetEventSpeed(page, speed);
    JobHeapFree(line->m_mainBlock);
    line->m_mainBlock = page;
    line->MainBlockChanged();
}

CJobAction* layoutLine(CJobEvent* e) { return e ? e->FindNextActionOfKind(14, nullptr) : nullptr; }

}  // namespace

TEST_F(ProgramParts, TheInstallerFillsEveryFrameEntryOfTheJobHost) {
    EXPECT_EQ(TheProgramJobHost().FrameEntriesMissing(), "");
    // An entry left out is named.
    ProgramJobHost other;
    other.frame = TheProgramJobHost().frame;
    other.frame.editSpeedDialog = nullptr;
    other.frame.tabBarWindow = nullptr;
    EXPECT_EQ(other.FrameEntriesMissing(), "editSpeedDialog tabBarWindow");
}

TEST_F(ProgramParts, ASpeedSetOnALinesPageThroughTheHostIsKeptInThePageAndReadBack) {
    makeJob(1);
    ASSERT_TRUE(create());
    CJobAction* line = layoutLine(theAppState.m_pFirstEvent);
    ASSERT_NE(line, nullptr);
    giveRollPage(line, 100.0);
    JobHost& h = Job();
    EXPECT_EQ(h.PageEventType(line->PageForEngine()), 1);
    EXPECT_DOUBLE_EQ(h.PageEventSpeed(line->PageForEngine()), 100.0);
    h.SetPageEventSpeed(line->PageForEngine(), 250.0);
    // The line's own page holds it, and the copy the queries use answers it.
    EXPECT_DOUBLE_EQ(CgGetEventSpeed(static_cast<LAYOUT_REC*>(line->m_mainBlock)), 250.0);
    line->MainBlockChanged();
    EXPECT_DOUBLE_EQ(h.PageEventSpeed(line->PageForEngine()), 250.0);
    // A type set through the host reaches the stored page too.
    h.SetPageEventType(line->PageForEngine(), 2);  // Crawl
    EXPECT_EQ(static_cast<LAYOUT_REC*>(line->m_mainBlock)->pTYPE, 2);
    EXPECT_EQ(h.PageEventType(line->PageForEngine()), 2);
    EXPECT_EQ(CallbackTargetLine, nullptr);
}

TEST_F(ProgramParts, TheEventBarsSpeedButtonPutsTheFramesCellsSpeedIntoTheTakeLinesPage) {
    makeJob(1);
    ASSERT_TRUE(create());
    ASSERT_NE(pages(), nullptr);
    CRollEventBar* bar = FrameEventBar(0);
    ASSERT_NE(bar, nullptr);
    CJobAction* line = layoutLine(theAppState.m_pFirstEvent);
    ASSERT_NE(line, nullptr);
    giveRollPage(line, 100.0);
    // The take line is the strip's current item: the expanded event's first item.
    theAppState.m_pFirstEvent->m_expanded = 1;
    ProgramJobStrip()->SetPosition(1, 0, 1);
    ASSERT_EQ(CurrentTakePage(), line);
    auto* frames = static_cast<CFramesCell*>(line->FindCell(4));
    ASSERT_NE(frames, nullptr);
    frames->m_speed = 320.0;
    // Without an engine page the dialog keeps the speed it was given.
    bar->OnSpeedField();
    EXPECT_DOUBLE_EQ(CgGetEventSpeed(static_cast<LAYOUT_REC*>(line->m_mainBlock)), 320.0);
    EXPECT_TRUE(bar->IsChecked(5737));
}

TEST_F(ProgramParts, TheInsertCellsEditOfALogoReachesTheEffectsWindowAndTheModeToolbar) {
    makeJob(1);
    ASSERT_TRUE(create());
    CJobAction* header = theAppState.m_pFirstEvent->m_firstLine;
    auto* insert = static_cast<CInsertCell*>(header->FindCell(27));
    ASSERT_NE(insert, nullptr);
    insert->m_value = 2;
    const std::string logo = (dir.path() / "logo.bmp").string();
    header->m_pageName = JobHeapAlloc(261);
    std::snprintf(static_cast<char*>(header->m_pageName), 261, "%s", logo.c_str());
    // The mode toolbar's button 18 checked before the edit.
    CToolBar& tools = frame->m_wndHostToolBar;
    if (tools.GetCount() <= 18) tools.SetButtons(nullptr, 20);
    ASSERT_GT(tools.GetCount(), 18);
    tools.SetButtonInfo(18, 18000, TBBS_CHECKBOX, 0);
    tools.SetButtonStyle(18, TBBS_CHECKBOX | TBBS_CHECKED);

    BridgeEntries& bridge = BridgeEntryTable();
    const auto kept = bridge.dveDlg;
    bridge.dveDlg = recordEffects;
    g_effectsCalls.clear();
    insert->OnCommand(105);
    bridge.dveDlg = kept;

    const HWND effects = EffectsWindow(), mainWindow = frame->GetSafeHwnd();
    ASSERT_EQ(g_effectsCalls.size(), 5u);
    EXPECT_EQ(g_effectsCalls[0].window, effects);
    EXPECT_EQ(g_effectsCalls[0].command, 881u);
    EXPECT_EQ(g_effectsCalls[0].text, logo);
    EXPECT_EQ(g_effectsCalls[1].command, 879u);
    EXPECT_EQ(g_effectsCalls[1].argument, 0);
    // The header is the line being edited while the main window is asked.
    EXPECT_EQ(g_effectsCalls[2].window, mainWindow);
    EXPECT_EQ(g_effectsCalls[2].command, 3099u);
    EXPECT_EQ(g_effectsCalls[2].argument, LPARAM(0x2A000000));
    EXPECT_EQ(g_effectsCalls[2].target, header);
    EXPECT_EQ(g_effectsCalls[3].command, 881u);
    EXPECT_EQ(g_effectsCalls[3].argument, 0);
    EXPECT_EQ(g_effectsCalls[4].command, 879u);
    EXPECT_EQ(CallbackTargetLine, nullptr);
    const UINT style = tools.GetButtonStyle(18);
    EXPECT_EQ(style & TBBS_CHECKED, 0u);
    EXPECT_EQ(style & TBBS_DISABLED, UINT(TBBS_DISABLED));

    // Without a logo path: the message, and nothing reaches the effects window.
    JobHeapFree(header->m_pageName);
    header->m_pageName = nullptr;
    TundraClearMessageLog();
    bridge.dveDlg = recordEffects;
    g_effectsCalls.clear();
    insert->OnCommand(105);
    bridge.dveDlg = kept;
    EXPECT_TRUE(g_effectsCalls.empty());
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char text[64] = {};
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "You must first select a logo");
}

TEST_F(ProgramParts, BrowsingForALogoStoresTheChosenFileOnTheHeader) {
    makeJob(1);
    ASSERT_TRUE(create());
    CJobAction* header = theAppState.m_pFirstEvent->m_firstLine;
    auto* insert = static_cast<CInsertCell*>(header->FindCell(27));
    ASSERT_NE(insert, nullptr);
    const std::string logo = (dir.path() / "station.tga").string();
    // A cancelled dialog leaves the header without one.
    TundraScriptImageDialog(nullptr);
    insert->OnCommand(101);
    EXPECT_EQ(header->m_pageName, nullptr);
    TundraScriptImageDialog(logo.c_str());
    insert->OnCommand(101);
    ASSERT_NE(header->m_pageName, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(header->m_pageName)), logo);
    EXPECT_EQ(JobHeapSize(header->m_pageName), 261u);
}

TEST_F(ProgramParts, APaneClickRefillsTheOpenRunPanelUnlessAManualTriggerIsPending) {
    makeJob(2);
    ASSERT_TRUE(create());
    ASSERT_NE(pages(), nullptr);
    CJobRunPanelDlg* panel = ProgramRunPanel();
    ASSERT_NE(panel, nullptr);
    ::ShowWindow(panel->GetSafeHwnd(), SW_SHOW);  // the Run page in front
    ASSERT_TRUE(Job().RunPanelOpen());
    theAppState.m_nMode = 1;
    for (CJobEvent* e = theAppState.m_pFirstEvent; e; e = e->m_next) e->m_expanded = 1;
    auto* pane = new CRollMainDlg(nullptr, host);
    ASSERT_NE(pane->GetSafeHwnd(), nullptr);
    pane->MoveWindow(0, 0, 700, 260);
    pane->LayoutControls(700, 260);
    pump();
    CRect header;
    ::GetWindowRect(::GetDlgItem(pane->GetSafeHwnd(), 309), &header);
    pane->ScreenToClient(&header);
    auto clickRow = [&](int row) {
        pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, header.bottom + (row - 1) * 20 + 10));
        pump();
    };
    auto selected = [] {
        CJobAction* s = nullptr;
        for (CJobEvent* e = theAppState.m_pFirstEvent; e && !s; e = e->m_next) s = e->NextSelectedAction(nullptr);
        return s;
    };
    HWND list = ::GetDlgItem(panel->GetSafeHwnd(), kRunList);
    ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 6);
    makeJob(1);  // a third event the panel has not seen yet
    theAppState.m_pFirstEvent->m_next->m_next->m_expanded = 1;

    // A take waits for its manual trigger: the click changes nothing.
    JobSelectAction(1, 1);
    CJobAction* before = selected();
    ASSERT_NE(before, nullptr);
    panel->manualTriggerPending[0] = 1;
    EXPECT_TRUE(Job().RunPanelTriggerPending());
    clickRow(2);
    EXPECT_EQ(selected(), before);
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 6);
    // Released, the click selects the row and refills the panel around it.
    panel->manualTriggerPending[0] = 0;
    clickRow(2);
    ASSERT_NE(selected(), nullptr);
    EXPECT_NE(selected(), before);
    EXPECT_EQ(selected()->m_lineNumber, 2);
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    pane->DestroyWindow();
    delete pane;
    theAppState.m_nMode = 0;
}

// ---------------------------------------------------------------- the playout's program windows

namespace {
std::string controlText(HWND parent, int id) {
    char t[64] = {};
    GetWindowTextA(GetDlgItem(parent, id), t, sizeof t);
    return t;
}
}  // namespace

TEST_F(ProgramParts, ThePlayoutsMonitorsAreTheChannelBarsOfTheLinesChannel) {
    makeJob(1);
    ASSERT_TRUE(create());
    CProgramChannelBar* bar = CProgramChannelBar::Current();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetSafeHwnd(), nullptr);
    PlayoutHost& p = Playout();
    EXPECT_TRUE(p.ChannelBarExists());
    EXPECT_EQ(p.CurrentChannel(), bar->Channel());
    EXPECT_EQ(p.EngineWindow(), static_cast<void*>(g_pfnPageEngineHostWindow()));
    theAppState.m_pFirstEvent->m_expanded = 1;
    CJobAction* line = layoutLine(theAppState.m_pFirstEvent);
    ASSERT_NE(line, nullptr);
    static_cast<CValueCell*>(line->FindCell(26))->m_value = 4;  // output channel 3
    // Cued: the channel's preview monitor.
    CJobRunPanel::UpdatePreviewMonitors(line, 2);
    EXPECT_EQ(controlText(bar->GetSafeHwnd(), 21041), "00001  ");
    EXPECT_EQ(controlText(bar->GetSafeHwnd(), 21039), "");
    // Taken: its program monitor too.
    CJobRunPanel::RunJob(line, 3);
    EXPECT_EQ(controlText(bar->GetSafeHwnd(), 11009), "00001  ");
    EXPECT_EQ(controlText(bar->GetSafeHwnd(), 11007), "");
}

TEST_F(ProgramParts, StopGivesTheToolbarsStopButtonBackExceptToHostTypesTwoAndThree) {
    makeJob(1);
    ASSERT_TRUE(create());
    ASSERT_NE(pages(), nullptr);
    CJobRunPanelDlg* panel = ProgramRunPanel();
    ASSERT_NE(panel, nullptr);
    CToolBar& tools = frame->m_wndToolBar;
    ASSERT_GT(tools.GetCount(), 9);
    struct Case { int hostType; bool enabled; };
    for (const Case& c : {Case{0, true}, Case{2, false}, Case{3, false}, Case{1, true}}) {
        tools.SetButtonStyle(9, tools.GetButtonStyle(9) | TBBS_DISABLED);
        theAppState.m_nHostType = c.hostType;
        panel->AbortRun();
        EXPECT_EQ((tools.GetButtonStyle(9) & TBBS_DISABLED) == 0, c.enabled) << c.hostType;
    }
    theAppState.m_nHostType = 0;
}

TEST_F(ProgramParts, RunJobOfHostTypeFiveHandsTheTitleToTheEditingHostOnce) {
    makeJob(1);
    ASSERT_TRUE(create());
    theAppState.m_pFirstEvent->m_expanded = 1;
    CJobAction* line = layoutLine(theAppState.m_pFirstEvent);
    ASSERT_NE(line, nullptr);
    pump();
    theAppState.m_nHostType = 5;
    CJobRunPanel::RunJob(line, 3);
    theAppState.m_nHostType = 0;
    // Without an editing host's window the publish asks for a Save As (104), once.
    int saveAs = 0;
    MSG m;
    while (PeekMessageA(&m, frame->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) saveAs += m.wParam == 104;
    EXPECT_EQ(saveAs, 1);
}

// ---------------------------------------------------------------- inserts and run times

namespace {

struct FxCall { WPARAM id; LPARAM argument; CJobAction* target; };
std::vector<FxCall> g_fxCalls, g_mainCalls;

// The FX bar's effects window stand-in: records its commands and, as the effects
// component does, fills the logo's placement into the insert block of 874.
LRESULT CALLBACK effectsWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_COMMAND) {
        g_fxCalls.push_back({wp, lp, CallbackTargetLine});
        if (wp == 874 && lp) {
            auto* block = reinterpret_cast<int32_t*>(lp);
            block[2] = 10, block[3] = 20, block[4] = 110, block[5] = 70;
        }
        return 0;
    }
    return DefSubclassProc(w, msg, wp, lp);
}
// The main frame's 997 recorded and kept from the engine.
LRESULT CALLBACK mainWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_COMMAND && wp == 997) {
        g_mainCalls.push_back({wp, lp, CallbackTargetLine});
        return 0;
    }
    return DefSubclassProc(w, msg, wp, lp);
}

std::string processorState() {
    char line[512] = {};
    JrxTestStateLine(line, sizeof line);
    return line;
}

}  // namespace

TEST_F(ProgramParts, AnEventsLogoAndDveInsertsGoToAirThroughTheProgramsHostWithAndWithoutAnFxBar) {
    makeJob(1);
    ASSERT_TRUE(create());
    CJobEvent* event = theAppState.m_pFirstEvent;
    event->m_expanded = 1;
    CJobAction* header = event->m_firstLine;
    CJobAction* line = layoutLine(event);
    ASSERT_NE(line, nullptr);
    auto* insert = static_cast<CValueCell*>(header->FindCell(27));
    ASSERT_NE(insert, nullptr);
    // The insert as the effects component delivers it while the header is edited,
    // and the line's own insert data.
    const std::vector<uint8_t> logo(64, 0x5A), effect(40, 0x33), own(16, 0x11);
    CallbackTargetLine = header;
    FxJobCommand(9, const_cast<uint8_t*>(logo.data()), int32_t(logo.size()));
    FxJobCommand(20, const_cast<uint8_t*>(effect.data()), int32_t(effect.size()));
    CallbackTargetLine = line;
    FxJobCommand(9, const_cast<uint8_t*>(own.data()), int32_t(own.size()));
    CallbackTargetLine = nullptr;
    PlayoutHost& p = Playout();
    const PlayoutInsert record = p.HeaderInsert(header);
    ASSERT_NE(record.logoData, 0u);
    ASSERT_NE(record.reference, 0u);
    EXPECT_EQ(JobInsertBlockFromHandle(record.logoData), header->m_secondBlock);
    const uint32_t word = p.LineInsertWord(line);
    ASSERT_NE(word, 0u);
    EXPECT_EQ(JobInsertBlockFromHandle(word), line->m_secondBlock);

    CWnd fx;
    ASSERT_TRUE(fx.CreateEx(0, "STATIC", "effects", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ::SetWindowSubclass(fx.m_hWnd, effectsWindowProc, 1, 0);
    const HWND mainWindow = frame->GetSafeHwnd();
    ::SetWindowSubclass(mainWindow, mainWindowProc, 1, 0);
    char logoOn[64];
    std::snprintf(logoOn, sizeof logoOn, "logo on at 10,20,110,70 (%u)", record.logoData);

    struct Case { bool fxBar; };
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.fxBar ? "with an FX bar" : "without an FX bar");
        g_modeBars[2] = c.fxBar ? &fx : nullptr;
        EXPECT_EQ(p.HeaderInsert(header).reference, record.reference);
        // The logo: the effects window places it, the processor keys it.
        insert->m_value = 2;
        g_fxCalls.clear();
        EXPECT_EQ(CJobRunPanel::RunLogoInsert(line), 1);
        if (c.fxBar) {
            ASSERT_EQ(g_fxCalls.size(), 3u);
            EXPECT_EQ(g_fxCalls[0].id, 879u);
            EXPECT_EQ(g_fxCalls[0].argument, 0);
            EXPECT_EQ(g_fxCalls[1].id, 881u);
            EXPECT_EQ(g_fxCalls[1].argument, LPARAM(word));
            EXPECT_EQ(g_fxCalls[2].id, 874u);
            EXPECT_NE(processorState().find(logoOn), std::string::npos) << processorState();
        } else {
            EXPECT_TRUE(g_fxCalls.empty());
            EXPECT_NE(processorState().find("logo on at 0,0,0,0"), std::string::npos) << processorState();
        }
        // The DVE: the effects window (else the main window) loads the header's effect.
        insert->m_value = 1;
        g_fxCalls.clear();
        g_mainCalls.clear();
        EXPECT_EQ(CJobRunPanel::RunDveInsert(line), 1);
        EXPECT_EQ(CallbackTargetLine, nullptr);
        if (c.fxBar) {
            ASSERT_EQ(g_fxCalls.size(), 2u);
            EXPECT_EQ(g_fxCalls[0].id, 879u);
            EXPECT_EQ(g_fxCalls[0].argument, 1);
            EXPECT_EQ(g_fxCalls[1].id, 997u);
            EXPECT_EQ(g_fxCalls[1].target, header);
            EXPECT_TRUE(g_mainCalls.empty());
        } else {
            EXPECT_TRUE(g_fxCalls.empty());
            ASSERT_EQ(g_mainCalls.size(), 1u);
            EXPECT_EQ(g_mainCalls[0].target, header);
        }
        // A take of the line runs its event's logo insert with it (before its cue and
        // before its take).
        insert->m_value = 2;
        p.Jrx(24, 0, 0);
        g_fxCalls.clear();
        CJobRunPanel::RunJob(line, 3);
        EXPECT_NE(processorState().find(c.fxBar ? logoOn : "logo on at 0,0,0,0"), std::string::npos)
            << processorState();
        EXPECT_EQ(std::count_if(g_fxCalls.begin(), g_fxCalls.end(), [](const FxCall& f) { return f.id == 874; }),
                  c.fxBar ? 2 : 0);
        // The logo turned off again: no logo.
        insert->m_value = 0;
        EXPECT_EQ(CJobRunPanel::RunLogoInsert(line), 0);
        EXPECT_NE(processorState().find("logo off"), std::string::npos) << processorState();
    }
    // Without logo data the logo insert is off, and without effect data no DVE runs.
    insert->m_value = 2;
    JobHeapFree(header->m_secondBlock);
    header->m_secondBlock = nullptr;
    EXPECT_EQ(p.HeaderInsert(header).logoData, 0u);
    EXPECT_EQ(CJobRunPanel::RunLogoInsert(line), 0);
    EXPECT_NE(processorState().find("logo off"), std::string::npos) << processorState();
    insert->m_value = 1;
    JobHeapFree(header->m_thirdBlock);
    header->m_thirdBlock = nullptr;
    g_mainCalls.clear();
    EXPECT_EQ(CJobRunPanel::RunDveInsert(line), 0);
    EXPECT_TRUE(g_mainCalls.empty());
    ::RemoveWindowSubclass(mainWindow, mainWindowProc, 1);
    g_modeBars[2] = nullptr;
    fx.DestroyWindow();
}

TEST_F(ProgramParts, RunTimesComeFromTheJobsTriggersFramesAndItsTimecodeOffset) {
    makeJob(3);
    ASSERT_TRUE(create());
    TimecodeSetFrameRate(25);
    const int32_t triggers[] = {1, 0, 3};
    int n = 0;
    for (CJobEvent* e = theAppState.m_pFirstEvent; e; e = e->m_next, ++n) {
        static_cast<CValueCell*>(e->m_firstLine->FindCell(23))->m_value = triggers[n];
        static_cast<CFramesCell*>(layoutLine(e)->FindCell(4))->m_frames = 50;
    }
    CJobEvent* e1 = theAppState.m_pFirstEvent;
    CJobEvent* e3 = e1->m_next->m_next;
    struct Case { const char* offset; uint32_t toggle; const char* third; };
    for (const Case& c : {Case{"00:00:00:00", 0, "00:00:04:00"}, Case{"00:00:10:05", 0, "00:00:14:05"},
                          Case{"00:00:01:05", 1, "00:00:02:20"}}) {
        JobDb().timecodeOffset = uint32_t(TimecodeParse(c.offset));
        JobDb().timecodeToggle = c.toggle;
        Playout().ComputeRunTimes(1);
        EXPECT_EQ(e1->m_startTime, 0) << c.offset;
        EXPECT_EQ(e1->m_next->m_startTime, -1) << c.offset;
        EXPECT_EQ(e3->m_startTime, TimecodeParse(c.third)) << c.offset;
    }
    JobDb().timecodeOffset = JobDb().timecodeToggle = 0;
    TimecodeSetFrameRate(30);
}

// ---------------------------------------------------------------- the job list strip's links

namespace {
struct FxDialogCall { HWND window; WPARAM id; LPARAM argument; int32_t mode; };
std::vector<FxDialogCall> g_fxDialogCalls;
LRESULT recordFxDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) g_fxDialogCalls.push_back({window, wParam, lParam, theAppState.m_nMode});
    return 7;
}
}  // namespace

TEST_F(ProgramParts, TheJobListStripReachesTheFramesSwitchesFxBarTitleAndRunPanel) {
    makeJob(1);
    ASSERT_TRUE(create());
    JobListLinks& links = JobListLinksNow();
    // The Live View and Live Preview switches as the frame keeps them.
    struct Switches { int32_t view, preview; };
    for (const Switches& c : {Switches{0, 0}, Switches{1, 0}, Switches{0, 1}, Switches{1, 1}}) {
        g_bLiveView = c.view;
        g_bLivePreview = c.preview;
        EXPECT_EQ(links.LiveView(), c.view != 0);
        EXPECT_EQ(links.LivePreview(), c.preview != 0);
    }
    g_bLiveView = g_bLivePreview = 0;

    // The FX bar: visible only while its window is shown; its dialog told in FX mode.
    EXPECT_FALSE(links.FxBarVisible());
    CWnd fx;
    ASSERT_TRUE(fx.CreateEx(0, "STATIC", "effects", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    g_modeBars[2] = &fx;
    EXPECT_FALSE(links.FxBarVisible());
    fx.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_TRUE(links.FxBarVisible());
    BridgeEntries& bridge = BridgeEntryTable();
    const auto kept = bridge.fxDlg;
    bridge.fxDlg = recordFxDialog;
    g_fxDialogCalls.clear();
    theAppState.m_nMode = 1;
    EXPECT_EQ(links.FxDialogCommand(999, 1), 7);
    bridge.fxDlg = kept;
    ASSERT_EQ(g_fxDialogCalls.size(), 1u);
    EXPECT_EQ(g_fxDialogCalls[0].window, fx.m_hWnd);
    EXPECT_EQ(g_fxDialogCalls[0].id, 999u);
    EXPECT_EQ(g_fxDialogCalls[0].argument, 1);
    EXPECT_EQ(g_fxDialogCalls[0].mode, 2);
    EXPECT_EQ(theAppState.m_nMode, 1);
    theAppState.m_nMode = 0;
    g_modeBars[2] = nullptr;
    fx.DestroyWindow();

    // The frame's title follows the job's file.
    const JobFilePaths savedPaths = JobPaths();
    std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", "C:\\JOBS\\NEWS.VLM");
    links.SetFrameTitle();
    EXPECT_EQ(text(frame->GetSafeHwnd()), std::string(GetProductString()) + " - C:\\JOBS\\NEWS.VLM");
    JobPaths() = savedPaths;

    // Without a CG view there is no view to drop on; the run panel's window is the
    // panel of the sequencer's Run page.
    theAppState.m_pCGView = nullptr;
    EXPECT_EQ(links.CgViewWindow(), nullptr);
    ASSERT_NE(pages(), nullptr);
    CJobRunPanelDlg* panel = ProgramRunPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(links.RunPanelWindow(), panel->GetSafeHwnd());
}

namespace {
// While a pop-up menu is tracked: the chosen command posted to its temporary owner
// (found by its property) and the menu closed.
WPARAM g_menuChoice = 0;
bool g_menuSeen = false;
BOOL CALLBACK postChoice(HWND w, LPARAM) {
    if (!GetPropA(w, "TMENU_WNDPROP - Quillmarsh")) return TRUE;
    g_menuSeen = true;
    if (g_menuChoice) PostMessageA(w, WM_COMMAND, g_menuChoice, 0);
    return FALSE;
}
void CALLBACK chooseFromMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EnumThreadWindows(GetCurrentThreadId(), postChoice, 0);
    EndMenu();
}
}  // namespace

TEST_F(ProgramParts, TheStripsOtherLinksAndTheCellsPopupMenusReachTheProgramsWindows) {
    makeJob(1);
    ASSERT_TRUE(create());
    JobListLinks& links = JobListLinksNow();
    // No store view; the scrap book the frame's panel opened.
    theAppState.m_pStoreView = nullptr;
    EXPECT_FALSE(links.StoreViewExists());
    ASSERT_NE(g_hScrapbook, nullptr);
    EXPECT_EQ(links.ScrapBookWindow(), static_cast<HWND>(g_hScrapbook));
    frame->ShowWindow(SW_SHOWNOACTIVATE);

    // The shot box: made hidden with the frame, visible once its command shows it.
    JobHost& host = Job();
    CControlBar* box = frame->GetControlBar(11054);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(host.ShotBoxVisible());
    frame->SendMessage(WM_COMMAND, 11054, 0);
    EXPECT_TRUE(host.ShotBoxVisible());
    // Its refresh shows the take line's play-list number with the play-list source.
    CheckDlgButton(box->m_hWnd, 11024, BST_CHECKED);
    host.ShotBoxRefresh();
    char number[16] = {};
    GetDlgItemTextA(box->m_hWnd, 19602, number, sizeof number);
    EXPECT_STREQ(number, CurrentTakePage() ? "0" : "");

    // The trigger cell's menu: the program's resource menu tracked, its choice taken.
    CJobCell* trigger = theAppState.m_pFirstEvent->m_firstLine->FindCell(23);
    ASSERT_NE(trigger, nullptr);
    struct Case {
        WPARAM choice;
        int32_t value;  // the cell's value after the menu
    } cases[] = {{5, 4}, {2, 1}, {0, 1}};  // PC Clock, Timed, dismissed (unchanged)
    for (const Case& c : cases) {
        g_menuChoice = c.choice;
        g_menuSeen = false;
        SetTimer(nullptr, 0, 50, chooseFromMenu);
        trigger->OnCommand(-1);
        EXPECT_TRUE(g_menuSeen) << c.choice;
        EXPECT_EQ(static_cast<CValueCell*>(trigger)->m_value, c.value) << c.choice;
    }
    EXPECT_EQ(host.TrackPopupMenuByName("NO_SUCH_MENU"), 0);

    // File New: cancelled at the question about a changed job, the job stays; else a
    // new untitled job is made.
    const JobFilePaths savedPaths = JobPaths();
    std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", (dir.path() / "NEWS.VLM").string().c_str());
    theAppState.m_pFirstEvent->m_firstLine->m_changed = 1;
    ASSERT_NE(JobGetChangeState(), 0);
    TundraScriptMessageBox(IDCANCEL);
    EXPECT_FALSE(links.NewJob());
    EXPECT_NE(theAppState.m_pFirstEvent, nullptr);
    EXPECT_NE(std::string(JobPaths().jobPath).find("NEWS.VLM"), std::string::npos);
    TundraScriptMessageBox(IDNO);
    EXPECT_TRUE(links.NewJob());
    EXPECT_NE(std::string(JobPaths().jobPath).find("UNTITLED"), std::string::npos) << JobPaths().jobPath;
    TundraScriptMessageBox(TUNDRA_ID_NO);
    JobPaths() = savedPaths;
}

TEST_F(ProgramParts, ExitsHooksStopARunningJobCommitAChangedPageAndKeepTheFitBarInside) {
    makeJob(1);
    ASSERT_TRUE(create());
    // Exit step 2: a running job is stopped (the panel's stop flag and its abort).
    ASSERT_NE(pages(), nullptr);
    CJobRunPanelDlg* panel = ProgramRunPanel();
    ASSERT_NE(panel, nullptr);
    panel->running = 1;
    panel->stopRequest = 0;
    g_runStop = 0;
    AbortJobRun();
    EXPECT_EQ(panel->stopRequest, 1);
    EXPECT_EQ(g_runStop, 1);
    panel->running = 0;
    g_runStop = 0;

    // Exit step 5: the take page is committed as changed without a page or when
    // marked changed.
    CJobAction* line = theAppState.m_pFirstEvent->m_firstLine;
    ASSERT_NE(line, nullptr);
    if (!line->PageForEngine()) EXPECT_TRUE(PageOfTakeLineChanged(line));
    line->m_changed = 1;
    EXPECT_TRUE(PageOfTakeLineChanged(line));
    EXPECT_TRUE(PageOfTakeLineChanged(nullptr));

    // The fit bar: nothing while it has no window; a bar past the right edge moves
    // left to end inside the client area, a bar inside stays.
    FitBarToFrame(frame);
    ASSERT_TRUE(frame->m_wndFitBar.Create(frame, MAKEINTRESOURCEA(30001), WS_CHILD | WS_VISIBLE, 30100));
    frame->ShowWindow(SW_SHOWNOACTIVATE);
    frame->MoveWindow(0, 0, 600, 400);
    pump();
    CRect client;
    frame->GetClientRect(&client);
    auto barRect = [this] {
        CRect r;
        frame->m_wndFitBar.GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    };
    const int width = barRect().Width();
    struct Case { int left, expectedLeft; } cases[] = {{client.right - width / 2, client.right - width}, {10, 10}};
    for (const Case& c : cases) {
        frame->m_wndFitBar.SetWindowPos(nullptr, c.left, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        frame->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
        EXPECT_EQ(barRect().left, c.expectedLeft) << c.left;
        EXPECT_EQ(barRect().top, 5) << c.left;
    }
    frame->m_wndFitBar.DestroyWindow();
}

namespace {
std::vector<std::pair<HWND, WPARAM>> g_frameGrabCalls;
LRESULT recordFrameGrab(HWND w, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_COMMAND) g_frameGrabCalls.emplace_back(w, wp);
    return 0;
}
std::string menuText(HMENU menu, UINT id) {
    char t[300] = {};
    GetMenuStringA(menu, id, t, sizeof t, MF_BYCOMMAND);
    return t;
}
}  // namespace

TEST_F(ProgramParts, TheFileMenusRecentListFillsAndTheFrameGrabDialogGetsItsCommands) {
    const std::string ini = (dir.path() / "velmor.ini").string();
    WritePrivateProfileStringA("Job List", "program1", "&1 C:\\JOBS\\NEWS.VLM", ini.c_str());
    ASSERT_TRUE(create());
    // The File menu's recent list, filled as the menu opens.
    HMENU bar = ::GetMenu(frame->GetSafeHwnd());
    ASSERT_NE(bar, nullptr);
    frame->SendMessage(WM_INITMENU, WPARAM(bar), 0);
    HMENU recent = MenuFindItemByText("Recent Files...", nullptr, MenuFindItemByText("&File", nullptr, bar));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(GetMenuState(recent, 362, MF_BYCOMMAND), UINT(-1)) << "the placeholder stayed";
    EXPECT_NE(menuText(recent, kJobRecentSeparatorId + 1).find("C:\\JOBS\\NEWS.VLM"), std::string::npos);

    // The mode switch's frame-grab step reaches the engine's frame-grab dialog.
    ComponentEntries& components = ComponentEntryTable();
    const auto kept = components.frameGrabDialogProc;
    components.frameGrabDialogProc = recordFrameGrab;
    g_frameGrabCalls.clear();
    ASSERT_NE(g_pfnFrameGrabDialogCommand, nullptr);
    g_pfnFrameGrabDialogCommand(8005);
    g_pfnFrameGrabDialogCommand(860);
    components.frameGrabDialogProc = kept;
    ASSERT_EQ(g_frameGrabCalls.size(), 2u);
    EXPECT_EQ(g_frameGrabCalls[0].second, 8005u);
    EXPECT_EQ(g_frameGrabCalls[1].second, 860u);
    CControlBar* grabBar = frame->GetControlBar(11043);
    EXPECT_EQ(g_frameGrabCalls[0].first, grabBar ? grabBar->GetSafeHwnd() : nullptr);
}
