// The real frame's heartbeat, close path and notices, and the application's filter,
// idle work and help through the frame's entries: a scripted host window, a job in
// a fake job host, and the frame's own queue inspected.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "fake_job_host.h"
#include "frame/core/timer_rules.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "hostlink/core/host_protocol.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_event.h"
#include "jobfile/win32/image_mgr.h"
#include "jrx32.h"
#include "online/online_files.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "td_testsupport.h"
#include "text_import_request.h"
#include "tundra32.h"

namespace enp = EditorNotifyProtocol;

namespace {

// A second process of this test program that posts a load notice to a window and ends.
const char kPostFlag[] = "--post-load-notice=";
// The initializer runs before main, so a process started with the flag posts its notice and ends
// without reaching a test. In an ordinary run the flag is absent and the value is simply false.
const bool kPosterRan = [] {
    const char* line = GetCommandLineA();
    const char* at = line ? std::strstr(line, kPostFlag) : nullptr;
    if (!at) return false;
    // sizeof counts the terminator, so one is taken off: the flag has 19 characters, and the
    // decimal window handle begins right after them.
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(at + sizeof kPostFlag - 1, nullptr, 10)));
    // Windows gives the same number to the same registered name in every process of the session,
    // so the receiving frame recognises the message.
    PostMessageA(target, RegisterWindowMessageA("TAMSEL_LOAD_NOTIFY"), 0, 0x10000);
    ExitProcess(0);
}();

// The editing host: answers the program check with its agreed value (or another),
// keeps the codes it receives.
struct FakeHost {
    // The answer and the codes are static because the window procedure has no object to reach.
    // They therefore outlast a FakeHost, and its constructor resets them.
    static uint32_t& answer() {
        static uint32_t a = kHostProgramCheckAnswer;
        return a;
    }
    static std::vector<uint32_t>& codes() {
        static std::vector<uint32_t> c;
        return c;
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        // The second condition keeps WM_NULL out while the host message is still unregistered and
        // its number is 0.
        if (m == g_uHostMessage && m) {
            codes().push_back(uint32_t(wp));
            return wp == enp::QCG_CHECK_PROGRAM ? LRESULT(answer()) : 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    HWND window = nullptr;
    explicit FakeHost(const char* title = "fake host") {
        WNDCLASSA c{};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "td_shell_fake_host";
        // The class stays registered after the first FakeHost. A later registration fails, which
        // does no harm, since the window is then created from the class already there.
        RegisterClassA(&c);
        window = CreateWindowA(c.lpszClassName, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
        // Clearing after the window exists leaves the list with only the codes that arrive once
        // the test has its host.
        codes().clear();
        answer() = kHostProgramCheckAnswer;
    }
    ~FakeHost() {
        if (window) DestroyWindow(window);
    }
};

std::vector<std::pair<UINT, LPARAM>> g_engine;  // engine commands sent
std::string g_engineText;
// Keeps the identifier and the raw parameter of each command, but for 856 copies the text at once,
// since the request need not outlive the call. An element name shows up as a "|named" suffix, so
// one string comparison covers both fields.
LRESULT recordEngine(UINT id, LPARAM lParam) {
    g_engine.push_back({id, lParam});
    if (id == 856 && lParam) {
        auto* r = reinterpret_cast<const TextImportRequest*>(lParam);
        g_engineText = r->text8 ? r->text8 : "";
        if (r->elementName) g_engineText += "|named";
    }
    return 0;
}

int g_saves = 0, g_publishes = 0, g_takes = 0;

// Messages the frame's window procedure was sent, by number.
HHOOK g_sentHook = nullptr;
std::vector<UINT> g_sentToFrame;
HWND g_watchedWindow = nullptr;
// A WH_CALLWNDPROC hook sees messages that are sent, not those taken from the queue by
// PeekMessage. Messages of other windows are passed on unrecorded.
LRESULT CALLBACK sentHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        auto* c = reinterpret_cast<const CWPSTRUCT*>(lp);
        if (c->hwnd == g_watchedWindow) g_sentToFrame.push_back(c->message);
    }
    return CallNextHookEx(g_sentHook, code, wp, lp);
}

class Shell : public ::testing::Test {
protected:
    // The globals outlive a test in the same process, so each one a test may have changed is put
    // back here. The frame is not made yet: a test calls create() with its host type, after
    // preparing any job the frame should find.
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        std::string program = (dir.path() / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nMode = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_bAutomationStart = 0;
        theAppState.m_szCommandLineJob[0] = 0;
        g_settings = ProgramSettings{};
        g_frameHooks = FrameHooks{};
        // These hooks only count, so a test can tell that the frame asked for a save, a publish or
        // a take without any of them being done.
        g_frameHooks.saveOnlineFiles = [](CMainFrame*) { ++g_saves; };
        g_frameHooks.publishToHost = [](CMainFrame*, int) { ++g_publishes; };
        g_frameHooks.takeEvent = [](CMainFrame*) { ++g_takes; };
        g_saves = g_publishes = g_takes = 0;
        g_bHostGone = 0;
        g_bClosing = 0;
        g_bStartupDone = 0;
        g_nTimerTicks = 0;
        g_bHostProgramAnswered = 0;
        g_onlineMode = 0;
        g_bHandleNotAnnounced = 0;
        g_engine.clear();
        g_engineText.clear();
        g_pfnSendPageEngineCommand = recordEngine;
        // No is the standing answer; a test that needs another one scripts it after this.
        TundraScriptMessageBox(TUNDRA_ID_NO);
        TundraClearMessageLog();
        JrxTestClearLog();
    }
    void TearDown() override {
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        // The window goes while the engine recorder and the counting hooks are still installed, so
        // anything it calls on its way down ends in them. They are removed afterwards.
        if (frame) frame->DestroyWindow();
        frame = nullptr;
        drain();
        SB_Close();
        g_pfnSendPageEngineCommand = nullptr;
        g_frameHooks = FrameHooks{};
        _putenv_s("TD_WORK_DIR", "");
    }
    bool create(int hostType) {
        // The host type is set before the frame is built, so the frame's start-up already sees it.
        theAppState.m_nHostType = hostType;
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            // Forgetting the pointer after a failed load keeps TearDown from destroying a window
            // that was never made.
            frame = nullptr;
            return false;
        }
        AfxGetApp()->m_pMainWnd = frame;
        // Messages left over from start-up are dropped unhandled, so a later check of the queue
        // sees what the test itself caused.
        drain();
        return true;
    }
    CTitlerApp* app() { return static_cast<CTitlerApp*>(AfxGetApp()); }
    // Takes the frame's posted messages without handling them; true when one matched.
    bool posted(UINT message, WPARAM wParam) {
        bool found = false;
        MSG m;
        // The loop goes on after a match and empties the frame's queue, so a message found by one
        // check cannot satisfy the next.
        while (PeekMessageA(&m, frame->m_hWnd, 0, 0, PM_REMOVE)) {
            if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);  // else it comes back
            if (m.message == message && m.wParam == wParam) found = true;
        }
        return found;
    }
    bool quitPosted() {
        MSG m;
        // The quit message is taken off the queue, so in a test of several cases one case's quit
        // is not counted for the next.
        return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    }
    // Drops messages without dispatching them, where pump() below lets the window procedures
    // handle them.
    void drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
};

// A job of one event whose lines are a header and a layout line (changed or not).
struct OneLayoutJob {
    FakeJobHost host;
    CJobEvent* event = new CJobEvent(1, 0);
    CJobAction* layout = nullptr;
    explicit OneLayoutJob(bool changed) {
        layout = event->FindNextActionOfKind(14, nullptr);  // the event's own, when it made one
        if (!layout) {
            layout = new CJobAction(event, 2, 1, 14);
            // Walking the address of each link lets the same code append to an empty chain, where
            // the first link itself is filled in. The new line then belongs to the event's chain,
            // so the destructor has no separate delete for it.
            CJobAction** tail = &event->m_firstLine;
            while (*tail) tail = &(*tail)->m_next;
            *tail = layout;
        }
        // Every line is cleared first, so the layout line alone decides whether the job counts as
        // changed.
        for (CJobAction* a = event->m_firstLine; a; a = a->m_next) a->m_changed = 0;
        layout->m_changed = changed ? 1 : 0;
        host.head = event;
    }
    ~OneLayoutJob() {
        // The fake host lets go of the event before it is deleted, as the host member is destroyed
        // only after this body.
        host.head = nullptr;
        delete event;
    }
};

}  // namespace

// ---------------------------------------------------------------- the heartbeat

namespace {

// One pass of the real frame's timer, as the window system delivers it.
void timerPass(CMainFrame* f) { f->SendMessage(WM_TIMER, f->m_nTimerId, 0); }

// Takes the frame's posted host messages only, true when one had that code. The
// frame's other traffic (its bars' timers and paints) is left alone: a loop over
// every message need not end under Wine.
bool hostNoticePosted(CMainFrame* f, WPARAM code) {
    bool found = false;
    MSG m;
    // Both ends of the range are the host message, which keeps other traffic queued. The loop
    // continues past a match, so a second call reports only notices posted since the first.
    for (int i = 0; i < 64 && PeekMessageA(&m, f->m_hWnd, g_uHostMessage, g_uHostMessage, PM_REMOVE); ++i)
        if (m.wParam == code) found = true;
    return found;
}

// The frame's window procedure with WM_COMMAND 159 (open the command-line job) kept
// and counted instead of run: the open itself is the job file's, tested there.
WNDPROC g_framePrevious = nullptr;
int g_opens = 0;
LRESULT CALLBACK keepOpenCommand(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The whole wParam is compared, so its high word must be 0, as in a menu command. Everything
    // else goes on to the frame's previous procedure.
    if (m == WM_COMMAND && wp == 159) {
        ++g_opens;
        return 0;
    }
    return CallWindowProcA(g_framePrevious, w, m, wp, lp);
}

}  // namespace

// Host type 19: from the 16th counted pass the host is asked once for its program
// check; the agreed answer is kept, any other ends the host link.
TEST_F(Shell, Host19ChecksTheHostProgramOnceAndAWrongAnswerEndsTheLink) {
    ASSERT_TRUE(create(19));
    FakeHost host;
    frame->m_hHostWindow = host.window;
    auto checks = [] {
        int n = 0;
        for (uint32_t c : FakeHost::codes()) n += c == enp::QCG_CHECK_PROGRAM;
        return n;
    };
    // With the count at 15, the next pass only brings it to 16 and asks nothing. Of the two passes
    // after that just one asks, because the kept answer stops the other.
    g_nTimerTicks = 15;
    timerPass(frame);
    EXPECT_EQ(checks(), 0);
    EXPECT_EQ(g_nTimerTicks, 16);
    timerPass(frame);
    timerPass(frame);
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(g_bHostProgramAnswered, 1);
    EXPECT_EQ(g_bHostGone, 0);
    EXPECT_FALSE(hostNoticePosted(frame, enp::HNX_CLOSE_QCG));

    // Clearing the flag makes the frame ask again. The codes were not cleared, so the total goes
    // from 1 to 2, and the answer that is one too high leaves the flag at 0.
    g_bHostProgramAnswered = 0;
    FakeHost::answer() = kHostProgramCheckAnswer + 1;
    timerPass(frame);
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(g_bHostProgramAnswered, 0);
    EXPECT_EQ(g_bHostGone, 1);
    // Nothing in this test shows the frame, so it must have come up when the link ended.
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(hostNoticePosted(frame, enp::HNX_CLOSE_QCG));
}

// Host type 11: the host lives while its named mapping can be opened.
TEST_F(Shell, Host11EndsTheLinkWhenItsMappingIsGone) {
    ASSERT_TRUE(create(11));
    // The mapping is backed by the paging file and its name lasts only while some handle is open.
    // Closing the test's handle therefore removes it, provided the first pass kept no handle of
    // its own.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "UIVNOMYIO");
    ASSERT_NE(mapping, nullptr);
    timerPass(frame);
    EXPECT_EQ(g_bHostGone, 0);
    EXPECT_FALSE(hostNoticePosted(frame, enp::HNX_CLOSE_QCG));
    CloseHandle(mapping);
    timerPass(frame);
    EXPECT_EQ(g_bHostGone, 1);
    EXPECT_TRUE(hostNoticePosted(frame, enp::HNX_CLOSE_QCG));
}

// Stand-alone: the job named on the command line is opened on the first pass at
// which its file exists, and only once.
TEST_F(Shell, StandAloneOpensTheCommandLineJobOnceItsFileExists) {
    ASSERT_TRUE(create(0));
    const std::string job = dir.file("NEWS.VLM");
    std::snprintf(theAppState.m_szCommandLineJob, sizeof theAppState.m_szCommandLineJob, "%s", job.c_str());
    g_opens = 0;
    // The procedure is replaced only after the frame exists, and put back before TearDown so that
    // the frame is destroyed through its own one.
    g_framePrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(keepOpenCommand)));
    timerPass(frame);
    EXPECT_EQ(g_opens, 0);
    // A missing file does not use up the start-up step: the flag stays 0 and a later pass looks
    // again.
    EXPECT_EQ(g_bStartupDone, 0);
    // An empty file is enough, since the open command is only counted here and the contents are
    // never read.
    std::FILE* f = std::fopen(job.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    timerPass(frame);
    EXPECT_EQ(g_opens, 1);
    EXPECT_EQ(g_bStartupDone, 1);
    timerPass(frame);
    EXPECT_EQ(g_opens, 1);
    SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_framePrevious));
    theAppState.m_szCommandLineJob[0] = 0;
}

// The idle handler runs a pass while the frame is hidden, and while the host is
// gone it shows the frame and posts the close request again on every idle call.
TEST_F(Shell, WhileTheHostIsGoneEveryIdleCallPostsTheCloseRequestAgain) {
    InstallAppFrameLinks();
    ASSERT_TRUE(create(1));
    frame->ShowWindow(SW_HIDE);
    // The count is compared with its value before the call, so passes made during creation do not
    // matter.
    const int32_t ticks = g_nTimerTicks;
    app()->OnIdle(0);
    EXPECT_EQ(g_nTimerTicks, ticks + 1);
    EXPECT_FALSE(hostNoticePosted(frame, enp::HNX_CLOSE_QCG));
    g_bHostGone = 1;
    // The first round takes its notice off the queue, so the second can succeed only if the idle
    // call posted a new one.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        app()->OnIdle(0);
        EXPECT_TRUE(frame->IsWindowVisible());
        EXPECT_TRUE(hostNoticePosted(frame, enp::HNX_CLOSE_QCG));
    }
    g_bHostGone = 0;
}

// The close is not confirmed here, so WM_CLOSE goes no further than posting the command. Even with
// a changed layout there is no question, no closing flag and no quit.
TEST_F(Shell, TheCloseBoxFirstPostsTheExitCommand) {
    OneLayoutJob job(true);
    ASSERT_TRUE(create(0));
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(posted(WM_COMMAND, ID_APP_EXIT));
    EXPECT_EQ(g_bClosing, 0);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    EXPECT_FALSE(quitPosted());
}

TEST_F(Shell, AnAutomationStartClosesWithoutQuestionsButSavesStopsAndTellsTheHost) {
    OneLayoutJob job(true);
    FakeHost host;
    ASSERT_TRUE(create(0));
    theAppState.m_bAutomationStart = 1;
    g_onlineMode = 1;
    frame->m_hHostWindow = host.window;
    // With the confirmation set, WM_CLOSE runs the real close instead of posting the exit command
    // first.
    frame->m_bCloseConfirmed = 1;
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(g_saves, 1);
    // The list was emptied when the fake host was made, so a size of 1 means that the termination
    // code was the only thing the host was told.
    ASSERT_EQ(FakeHost::codes().size(), 1u);
    EXPECT_EQ(FakeHost::codes()[0], enp::QCG_TERMINATED);
    EXPECT_EQ(g_bClosing, 1);
    EXPECT_EQ(frame->m_bClosed, 1);
    EXPECT_TRUE(quitPosted());
    g_onlineMode = 0;
}

// Each row builds a fresh frame and job, confirms the close and scripts one answer. For example,
// host type 8 with a changed layout and Yes gives one question, one publish and a quit, while
// stand-alone with Cancel gives one question and no quit.
TEST_F(Shell, CloseQuestionsByHostTypeAndAnswer) {
    struct Case {
        const char* what;
        int host;
        bool changedLayout;
        int answer;
        int questions;
        const char* textStart;  // of the question
        bool quits;
        int publishes;
    };
    const Case cases[] = {
        {"no changed layout", 0, false, TUNDRA_ID_CANCEL, 0, nullptr, true, 0},
        {"stand-alone No", 0, true, TUNDRA_ID_NO, 1, "You have made changes to on-line files. To maintain on-line "
                                                     "integrity you must save this playlist", true, 0},
        {"stand-alone Cancel", 0, true, TUNDRA_ID_CANCEL, 1, nullptr, false, 0},
        {"plug-in Yes publishes", 8, true, TUNDRA_ID_YES, 1, "You have made changes to on-line files. To maintain "
                                                              "on-line integrity you must save this joblist", true, 1},
        {"12 OK discards", 12, true, TUNDRA_ID_OK, 1, "Are You Sure ? \nThis will discard", true, 0},
        {"19 Cancel keeps running", 19, true, TUNDRA_ID_CANCEL, 1, "Are You Sure ?", false, 0},
    };
    for (const Case& c : cases) {
        {
            // The inner block keeps the job alive until the frame is destroyed, and the queue is
            // drained only after both are gone.
            OneLayoutJob job(c.changedLayout);
            ASSERT_TRUE(create(c.host)) << c.what;
            TundraScriptMessageBox(c.answer);
            TundraClearMessageLog();
            g_publishes = 0;
            g_bClosing = 0;
            frame->m_bCloseConfirmed = 1;
            frame->SendMessage(WM_CLOSE);
            EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), c.questions) << c.what;
            // A row without a text checks only the number of questions.
            if (c.textStart) {
                char text[512] = {};
                TundraMessageLog(0, nullptr, 0, text, sizeof text);
                // A reverse search limited to position 0 is a starts-with test, so the rest of the
                // question is left open.
                EXPECT_EQ(std::string(text).rfind(c.textStart, 0), 0u) << c.what << ": " << text;
            }
            EXPECT_EQ(quitPosted(), c.quits) << c.what;
            EXPECT_EQ(g_publishes, c.publishes) << c.what;
            // The flag is 1 after Cancel too, so it tells that a close was begun; only the quit
            // message tells that the program ends.
            EXPECT_EQ(g_bClosing, 1) << c.what;
            AfxGetApp()->m_pMainWnd = nullptr;
            frame->DestroyWindow();
            frame = nullptr;
        }
        drain();
    }
}

TEST_F(Shell, ASavedFileListWithoutItsHostIsDroppedAndTheCloseRunsAgain) {
    ASSERT_TRUE(create(2));
    // The text has 15 characters, so 16 bytes just hold it with its terminator. The test does not
    // free the block, because the close is expected to drop the list and clear the pointer.
    g_pszSavedFileList = static_cast<char*>(std::malloc(16));
    std::strcpy(g_pszSavedFileList, "ONE.KSF,TWO.KSF");
    frame->m_bCloseConfirmed = 1;
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(g_pszSavedFileList, nullptr);
    // The close ends in a posted command instead of a quit, so the program is still running at
    // this point.
    EXPECT_TRUE(posted(WM_COMMAND, 40000));
    EXPECT_FALSE(quitPosted());
}

TEST_F(Shell, CountChangedLayoutsMarksTheEventsItCounts) {
    OneLayoutJob job(false);
    ASSERT_TRUE(create(0));
    // The mark is set beforehand to show that a count of 0 clears it and does not merely leave it
    // alone.
    job.event->m_savePending = 1;
    EXPECT_EQ(frame->CountChangedLayouts(job.event, 0), 0);
    EXPECT_EQ(job.event->m_savePending, 0);
    // The layout line is still unchanged here, so it is the argument 2 that makes it count. With
    // 0, as in the last check, it counts only once its changed flag is set.
    EXPECT_EQ(frame->CountChangedLayouts(job.event, 2), 1);  // every layout line
    EXPECT_EQ(job.event->m_savePending, 1);
    job.layout->m_changed = 1;
    EXPECT_EQ(frame->CountChangedLayouts(job.event, 0), 1);
}

TEST_F(Shell, LoadNoticesOfTheCurrentJobOnlyMoveToTheLine) {
    ASSERT_TRUE(create(0));
    std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", "C:\\JOBS\\NEWS.VLM");
    JobDb().currentLine = 1;
    // In this thread an address may come with the notice.
    frame->SendMessage(g_uTamselLoadNotify, 0, reinterpret_cast<LPARAM>("c:\\jobs\\news\\0012.ksf"));
    EXPECT_EQ(JobDb().currentLine, 12);
    // A quoted atom: the path between the quotes; the atom is deleted.
    ATOM atom = GlobalAddAtomA("\"C:\\JOBS\\NEWS\\0007.KSF\" extra");
    ASSERT_NE(atom, 0);
    // A posted notice is handled only when the queue is run, hence the pump before the checks.
    frame->PostMessage(g_uTamselLoadNotify, atom, 0);
    pump();
    EXPECT_EQ(JobDb().currentLine, 7);
    // The test never deletes the atom, so finding none shows that the receiver did. Global atoms
    // are not freed when a process ends, so one left behind would stay in the session's table.
    EXPECT_EQ(GlobalFindAtomA("\"C:\\JOBS\\NEWS\\0007.KSF\" extra"), 0);
    EXPECT_STREQ(JobPaths().jobPath, "C:\\JOBS\\NEWS.VLM");  // nothing loaded
}

TEST_F(Shell, ALoadNoticeFromAnotherProcessIsNeverReadAsAnAddress) {
    ASSERT_TRUE(create(0));
    std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", "C:\\JOBS\\NEWS.VLM");
    JobDb().currentLine = 3;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    char command[MAX_PATH + 64];
    // The program path is quoted because it may contain spaces. The handle is written in decimal,
    // the base in which the second process reads it, and a window handle is valid across
    // processes.
    std::snprintf(command, sizeof command, "\"%s\" %s%llu", self, kPostFlag,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frame->m_hWnd)));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Waiting without running the queue cannot block the other process, because it posts its
    // notice and does not send it. Once it has ended, the notice is already queued here.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    MSG m;
    bool arrived = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        arrived = arrived || (m.message == g_uTamselLoadNotify && m.lParam == 0x10000);
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    EXPECT_TRUE(arrived);
    EXPECT_STREQ(JobPaths().jobPath, "C:\\JOBS\\NEWS.VLM");
    EXPECT_EQ(JobDb().currentLine, 3);
}

TEST_F(Shell, CopiedFileNamesByHostType) {
    struct Case {
        int host;
        std::string text;
        LRESULT result;
        std::string first;
    };
    const Case cases[] = {
        {15, "Title", 1, "titleqcg"},
        {15, "Title.qcg", 1, "title.qcg"},
        {22, "*", 0, "*"},
        {5, std::string(10000, 'x'), 1, std::string(260, 'x')},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(create(c.host));
        // The size leaves out the terminator, so the frame has to go by the length and not look
        // for a zero.
        COPYDATASTRUCT cds{0, DWORD(c.text.size()), const_cast<char*>(c.text.data())};
        EXPECT_EQ(frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), c.result) << c.text.size();
        const char* first = frame->ReceivedFileName(0);
        EXPECT_EQ(first ? std::string(first) : std::string(), c.first) << c.host;
        AfxGetApp()->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        frame = nullptr;
    }
}

TEST_F(Shell, CopiedTextRecordsReachTheEngineAsItsOwnRequest) {
    ASSERT_TRUE(create(11));
    // This record is sent with data number 1, while the file names of the test above travel with
    // 0.
    auto send = [this](std::vector<uint8_t> record) {
        COPYDATASTRUCT cds{1, DWORD(record.size()), record.data()};
        return frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    // The record is a 20-byte head followed by the text. The filler makes its pointer fields
    // nonzero, so a frame that used them would read wild addresses.
    std::vector<uint8_t> record(20, 0xCD);  // pointer fields of the host's process
    uint32_t one = 1;
    std::memcpy(record.data() + 8, &one, 4);
    std::vector<uint8_t> short23 = record;
    short23.insert(short23.end(), {'a', 'b', 'c'});
    // Three text bytes make 23 in all, which is refused; with four, 24 in all, the record goes
    // through. The result is 0 both times, so only the engine's list tells them apart.
    EXPECT_EQ(send(short23), 0);
    EXPECT_TRUE(g_engine.empty());
    std::vector<uint8_t> full = record;
    full.insert(full.end(), {'a', 'b', 'c', 'd'});  // no terminator
    EXPECT_EQ(send(full), 0);
    ASSERT_EQ(g_engine.size(), 1u);
    EXPECT_EQ(g_engine[0].first, 856u);
    // The text comes out whole although the record has no terminator. The missing "|named" shows
    // that the filler in the name field was not passed on as a pointer.
    EXPECT_EQ(g_engineText, "abcd");  // and no element name
}

TEST_F(Shell, ScrapBookNotificationsAreRelayedOnlyFromThisThread) {
    ASSERT_TRUE(create(0));
    // The notification header is followed by the message number to relay, so the receiver must
    // read past the NMHDR to find it.
    struct {
        NMHDR header;
        uint32_t message;
    } record{{frame->m_hWnd, 1, 0}, g_uScrapbookNotify};
    g_watchedWindow = frame->m_hWnd;
    g_sentToFrame.clear();
    g_sentHook = SetWindowsHookExA(WH_CALLWNDPROC, sentHook, nullptr, GetCurrentThreadId());
    auto relays = [] {
        int n = 0;
        for (UINT m : g_sentToFrame) n += m == g_uScrapbookNotify;
        return n;
    };
    std::atomic<bool> sent{false};
    std::thread other([&] {
        SendMessageA(frame->m_hWnd, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&record));
        sent = true;
    });
    // A message sent from another thread is delivered only while this thread looks at its queue.
    // Joining straight away would leave both threads waiting for each other.
    while (!sent) {
        pump();
        Sleep(1);
    }
    other.join();
    EXPECT_EQ(relays(), 0);
    frame->SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&record));
    // The record is the same as before and the list was not cleared, so the single relay comes
    // from this thread's own send.
    EXPECT_EQ(relays(), 1);
    UnhookWindowsHookEx(g_sentHook);
    g_watchedWindow = nullptr;
}

TEST_F(Shell, TheApplicationFilterTakesKeypadEnterInEveryModeAndStopsOnEscape) {
    ASSERT_TRUE(create(0));
    // Messages of no window: the frame's own filter is not offered them.
    MSG keypad{nullptr, WM_KEYDOWN, VK_RETURN, LPARAM(0x1000000 | 1), 0, {}};
    // Both keys have the code VK_RETURN. Bit 24 of lParam, the extended-key flag, marks the one on
    // the keypad, and this message lacks it.
    MSG main{nullptr, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    for (int mode : {0, 1, 2, 3, 5, 6}) {
        theAppState.m_nMode = mode;
        g_takes = 0;
        EXPECT_TRUE(app()->PreTranslateMessage(&keypad)) << mode;
        EXPECT_EQ(g_takes, 1) << mode;
        EXPECT_FALSE(app()->PreTranslateMessage(&main)) << mode;
        // The main Enter key is not taken, and the count staying at 1 shows that it triggered
        // nothing either.
        EXPECT_EQ(g_takes, 1) << mode;
    }
    theAppState.m_nMode = 0;
    MSG esc{nullptr, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
    app()->PreTranslateMessage(&esc);
    int stops = 0;
    for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
        JrxCallRecord r{};
        JrxTestCall(i, &r);
        // A stop is a logged call with operation 1, argument 100 and data 1. The log was emptied
        // in SetUp, so exactly one may be found.
        stops += r.operation == 1 && r.argument == 100 && r.data == 1;
    }
    EXPECT_EQ(stops, 1);
}

namespace {
struct HelpCall {
    HWND owner;
    std::string file;
    UINT command;
    DWORD_PTR data;
};
std::vector<HelpCall> g_help;
// The file name is copied into the record because the caller's buffer need not last beyond the
// call. A null name is kept as empty text.
void recordHelp(HWND owner, LPCSTR file, UINT command, DWORD_PTR data) {
    g_help.push_back({owner, file ? file : "", command, data});
}
}  // namespace

TEST_F(Shell, HelpOpensTheRecordedPopupAndTheFixedTopics) {
    ASSERT_TRUE(create(1));
    AfxTestSetHelpSeam(recordHelp);
    g_help.clear();
    // The recorded number is used when the call brings none: the first request has data 0 and
    // opens a popup for 4321, while the last brings 77 and keeps it.
    frame->m_nHelpCommandId = 4321;
    app()->WinHelp(0, HELP_CONTEXT);
    app()->WinHelp(0, HELP_INDEX);
    app()->WinHelp(0, HELP_HELPONHELP);
    app()->WinHelp(77, 2);
    // The recorder is removed before the checks, so a failed assertion cannot leave it installed
    // for other tests.
    AfxTestSetHelpSeam(nullptr);
    ASSERT_EQ(g_help.size(), 4u);
    EXPECT_EQ(g_help[0].command, UINT(HELP_CONTEXTPOPUP));
    EXPECT_EQ(g_help[0].data, 4321u);
    EXPECT_EQ(g_help[0].owner, frame->m_hWnd);
    // Host type 1 looks one folder above the program.
    std::string expected = (dir.path().parent_path() / "JRX.HLP").string();
    EXPECT_STRCASEEQ(g_help[0].file.c_str(), expected.c_str());
    EXPECT_EQ(g_help[1].command, UINT(HELP_CONTEXT));
    // The index request is turned into a context request for the fixed topic 6001.
    EXPECT_EQ(g_help[1].data, 6001u);
    EXPECT_EQ(g_help[2].file, "WINHELP.HLP");
    EXPECT_EQ(g_help[2].command, UINT(HELP_HELPONHELP));
    EXPECT_EQ(g_help[3].command, UINT(HELP_CONTEXTPOPUP));
    EXPECT_EQ(g_help[3].data, 77u);
}

