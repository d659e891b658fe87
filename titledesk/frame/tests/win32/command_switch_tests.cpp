// The real frame's command switch in this process, with the program's parts: the
// saved-file notices, the notice's busy gate, the engine's image request from another
// thread, the bounded wait of the sequencer switch, context help capture, Live View
// and Live Preview, the empty handler's ids and the render name dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/shell_links.h"
#include "frame/core/command_rules.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/program_parts.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/online_run_flag.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "frame_test_support.h"

namespace {

// Runs until the queue is empty and does not wait. Posted notices and commands arrive only when a
// test calls this, which lets it check the state both before and after.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A top-level window of another editing program: it keeps the texts of the saved-file
// notices it receives and deletes their atoms, as a receiver does.
struct NoticeReceiver {
    // The window procedure is static and has no object to write to, so the lists are static as
    // well. They are shared by every receiver, and the constructor empties them.
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    static std::vector<LPARAM>& highWords() {
        static std::vector<LPARAM> h;
        return h;
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        // The message number is 0 until it has been registered, and 0 is also WM_NULL; the second
        // test keeps such a message from being taken for a notice.
        if (m == g_uTamselSaveNotify && m != 0) {
            char text[300] = {};
            // The low word of lParam carries the atom. The text has to be read before the atom is
            // deleted, as the name may be gone with its last reference.
            ATOM atom = ATOM(LOWORD(lp));
            GlobalGetAtomNameA(atom, text, sizeof text);
            GlobalDeleteAtom(atom);
            texts().push_back(text);
            highWords().push_back(HIWORD(lp));
            (void)wp;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    HWND window = nullptr;
    explicit NoticeReceiver(const char* title) {
        WNDCLASSA c{};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "td_notice_receiver";
        RegisterClassA(&c);
        window = CreateWindowA("td_notice_receiver", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
        texts().clear();
        highWords().clear();
    }
    ~NoticeReceiver() {
        if (window) DestroyWindow(window);
    }
};

int g_publishes = 0;
// Counts calls only; the tests want to know whether, and how often, a command published to the
// host.
void countPublish(CMainFrame*, int) { ++g_publishes; }
// Help (57670) opens the help file's contents: recorded, no viewer started.
std::vector<UINT> g_helpCalls;
void recordHelp(HWND, LPCSTR, UINT command, DWORD_PTR) { g_helpCalls.push_back(command); }

class CommandSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        std::string program = (dir.path() / "titledesk.exe").string();
        // Only the path is set, inside the test's directory; no program file is written there.
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_pCGView = nullptr;
        g_settings = ProgramSettings{};
        TundraScriptMessageBox(TUNDRA_ID_NO);
        // The log starts empty, so tests can compare the number of boxes directly.
        TundraClearMessageLog();
        InstallProgramParts();
        // Comes after the program's parts are installed, so that any maker they set for 11049 is
        // the one taken away.
        RegisterFrameBarMaker(11049, nullptr);
        g_bHelpCapture = 0;
        g_bSaveNoticeBusy = 0;
        g_bLiveView = g_bLivePreview = 0;
        g_publishes = 0;
        g_helpCalls.clear();
        AfxTestSetHelpSeam(recordHelp);
    }
    void TearDown() override {
        // Without this MFC would post a quit message as the main window is destroyed, and it would
        // stay for the next test.
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        frame = nullptr;
        // Messages still queued are delivered now, before the job's events and the hooks they
        // might use are taken down below.
        pump();
        SB_Close();
        FreeJobEvents();
        // The list is a malloc block. When the frame has already handed it on the pointer is null,
        // and freeing null does nothing.
        free(g_pszSavedFileList);
        g_pszSavedFileList = nullptr;
        g_frameHooks = FrameHooks{};
        AfxTestSetHelpSeam(nullptr);
        RegisterFrameBarMaker(502, nullptr);
        RegisterFrameBarMaker(11049, nullptr);
        JobInstallHost(nullptr);
        PlayoutInstallHost(nullptr);
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        _putenv_s("TD_WORK_DIR", "");
    }
    bool create(int host = 0) {
        // The host type is set before the frame is loaded, so the frame is built under the type
        // the test asked for.
        theAppState.m_nHostType = host;
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            // On failure the frame object normally destroys itself in MFC, so the pointer is
            // dropped and not deleted. The caller asserts on the result.
            frame = nullptr;
            return false;
        }
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = frame;
        frame->RecalcLayout();
        pump();
        return true;
    }
    LRESULT command(WPARAM wParam, LPARAM lParam = 0) {
        // Sent and not posted, so the handler has finished and its answer is known on return. The
        // high word of wParam counts too: it is the notification code.
        return SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, wParam, lParam);
    }
    // Events 1..n, each a header and one layout line.
    void makeJob(int n) {
        // The first event replaces the head of the list without freeing what was there, so the
        // list must be empty on entry; FreeJobEvents in TearDown empties it again.
        CJobEvent* last = nullptr;
        for (int i = 1; i <= n; ++i) {
            auto* e = new CJobEvent(i, 0);
            e->InsertLine(0, 14);
            (last ? last->m_next : theAppState.m_pFirstEvent) = e;
            last = e;
        }
    }
    // Null for a null line, for a line without cell 6 and for a cell of another type, so a test
    // can check all three with one assertion.
    static CLabelCell* label(CJobAction* line) { return line ? dynamic_cast<CLabelCell*>(line->FindCell(6)) : nullptr; }
    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
};

char* mallocText(const std::string& s) {
    // Uses malloc because the saved file list is released with free. The extra byte holds the
    // terminating zero.
    char* p = static_cast<char*>(malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

}  // namespace

TEST_F(CommandSwitch, SavedFileNoticesReachTheEditingProgramInTextsAnAtomHolds) {
    ASSERT_TRUE(create(2));
    NoticeReceiver receiver("Vellamo receiver");
    ASSERT_NE(receiver.window, nullptr);
    // The lengths are chosen around the 255 characters an atom's name can have. The first two make
    // 100 + 1 + 100 = 201; a comma and the 54 more would make 256, one too many, so the last name
    // needs a second notice. The name of 300 fits in none.
    const std::string a(100, 'a'), b(100, 'b'), d(54, 'd'), big(300, 'L');
    g_pszSavedFileList = mallocText(a + "," + big + "," + b + "," + d);

    // Only wParam 60000 itself is the notice: with a notification code it is not.
    command(MAKEWPARAM(60000, 1));
    pump();
    EXPECT_TRUE(NoticeReceiver::texts().empty());
    ASSERT_NE(g_pszSavedFileList, nullptr);

    EXPECT_EQ(command(60000), 0);
    pump();
    EXPECT_EQ(g_pszSavedFileList, nullptr);  // the list is handed on and freed
    const std::vector<std::string> expected = {a + "," + b, d};  // the 300-character name is left out
    EXPECT_EQ(NoticeReceiver::texts(), expected);
    for (LPARAM high : NoticeReceiver::highWords()) EXPECT_EQ(high, 2);
    EXPECT_EQ(frame->m_saveNoticeAtom, 0);  // forgotten: the receiver owns each atom
}

TEST_F(CommandSwitch, WithoutAnEditingProgramTheListIsStillFreedAndEveryCommandWaitsForANotice) {
    ASSERT_TRUE(create(2));
    g_pszSavedFileList = mallocText("one.KSF,two.KSF");
    EXPECT_EQ(command(60000), 0);
    EXPECT_EQ(g_pszSavedFileList, nullptr);

    // While a notice is being posted every command answers 0; the page refresh
    // answers 1 otherwise.
    g_bSaveNoticeBusy = 1;
    // The same command is sent twice and only the busy flag differs, so the 0 comes from the gate
    // and not from the command.
    EXPECT_EQ(command(997), 0);
    g_bSaveNoticeBusy = 0;
    EXPECT_EQ(command(997), 1);
}

TEST_F(CommandSwitch, TheImageRequestIsAnsweredOnlyOnTheFramesOwnThread) {
    ASSERT_TRUE(create());
    std::snprintf(g_szPendingImagePath, sizeof g_szPendingImagePath, "%s", "C:\\IMAGES\\A.KSF");
    // Another sender's lParam is no address of this process: nothing is read or written.
    LRESULT other = -1;
    HWND window = frame->GetSafeHwnd();
    // A message sent across threads holds the sender until this thread takes it. The loop below
    // must therefore pump; joining the thread straight away would wait for ever.
    std::thread sender([&] { other = SendMessageA(window, WM_COMMAND, 891, 0x1000); });
    while (other == -1) {
        pump();
        Sleep(5);
    }
    sender.join();
    EXPECT_EQ(other, 0);
    EXPECT_STREQ(g_szPendingImagePath, "C:\\IMAGES\\A.KSF");
    // Nor is a posted one, whoever posted it.
    PostMessageA(window, WM_COMMAND, 891, 0x1000);
    pump();
    EXPECT_STREQ(g_szPendingImagePath, "C:\\IMAGES\\A.KSF");

    // Filled with 0xEE so that written bytes stand out: the 0 found at offset 420 must have been
    // stored by the request.
    std::vector<uint8_t> record(kImageRequestSize, 0xEE);
    uint8_t* pointer = record.data();
    // lParam is the address of a pointer to the record, not of the record itself. The path is then
    // found 8 bytes into it.
    EXPECT_EQ(command(891, reinterpret_cast<LPARAM>(&pointer)), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(record.data() + 8), "C:\\IMAGES\\A.KSF");
    EXPECT_EQ(record[420], 0);
    // The pending path is emptied once it has been handed out, so one image is delivered once.
    EXPECT_EQ(g_szPendingImagePath[0], 0);
}

namespace {
int32_t g_dropBusy = 0;
bool dropBusy() { return g_dropBusy != 0; }
LRESULT CALLBACK clearOnUser(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Ends the pretended drop, but only when somebody dispatches the message to this window.
    if (m == WM_USER + 1) g_dropBusy = 0;
    return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

TEST_F(CommandSwitch, TheSequencerSwitchWaitsForTheStripsDropByPumpingAndAtMostTenSeconds) {
    using clock = std::chrono::steady_clock;
    const DWORD start = GetTickCount();
    g_dropBusy = 1;
    // A drop ended by a message the wait itself dispatches: the switch goes on at once.
    WNDCLASSA c{};
    c.lpfnWndProc = clearOnUser;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "td_drop_end";
    RegisterClassA(&c);
    HWND dropEnd = CreateWindowA("td_drop_end", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, c.hInstance, nullptr);
    // Posted and not sent: the flag can then be cleared only by the wait's own message handling. A
    // wait that merely slept would run to its full 10 seconds and miss the 2 second limit below.
    PostMessageA(dropEnd, WM_USER + 1, 0, 0);
    EXPECT_TRUE(WaitWhileBusy(dropBusy, 10000));
    EXPECT_LT(GetTickCount() - start, 2000u);
    DestroyWindow(dropEnd);

    // A drop that never ends: the wait gives up after its bound.
    g_dropBusy = 1;
    auto t0 = clock::now();
    EXPECT_FALSE(WaitWhileBusy(dropBusy, 1500));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count();
    // The lower limit lies a little under the 1500 asked, to allow for coarse timer ticks; the
    // upper one leaves room for a busy machine.
    EXPECT_GE(waited, 1400);
    EXPECT_LT(waited, 4000);

    // Through the switch: command 130 while the strip's drop never ends returns after
    // ten seconds; once the drop has ended it goes on at once.
    ASSERT_TRUE(create());
    CJobList* strip = ProgramJobList();
    ASSERT_NE(strip, nullptr);
    strip->m_busy = 1;
    t0 = clock::now();
    command(130);
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count();
    EXPECT_GE(waited, 9500);
    EXPECT_LT(waited, 20000);
    strip->m_busy = 0;
    // The first switch may have changed the mode, so the second is started from the same one.
    theAppState.m_nMode = 0;
    t0 = clock::now();
    command(130);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count(), 5000);
}

TEST_F(CommandSwitch, HelpRecordsTheNextCommandAndStillCarriesItOutUntilTheEndOfHelp) {
    ASSERT_TRUE(create(1));
    // Set after create(), and taken back by TearDown, which resets all the frame hooks.
    g_frameHooks.publishToHost = countPublish;
    command(57670);
    EXPECT_EQ(g_bHelpCapture, 1);
    EXPECT_EQ(g_helpCalls.size(), 1u);  // the help file opened (recorded, no viewer started)
    command(184);  // Take Event through the message map: host type 1 publishes
    EXPECT_EQ(frame->m_nHelpCommandId, 184u);
    EXPECT_EQ(g_publishes, 1);
    EXPECT_EQ(g_nLastCommandId, 184);
    command(893);
    EXPECT_EQ(g_bHelpCapture, 0);
    // The capture is over, yet the command must still be carried out: the publish count goes from
    // 1 to 2.
    command(184);
    EXPECT_EQ(frame->m_nHelpCommandId, 184u);  // no longer recorded
    EXPECT_EQ(g_publishes, 2);
}

TEST_F(CommandSwitch, LiveViewCannotGoOffUnderLivePreview) {
    ASSERT_TRUE(create());
    theAppState.m_nMode = 4;  // a mode where Live Preview cues nothing
    // The steps build on each other. Live Preview turns Live View on with it; Live View's own
    // command then changes nothing; turning the preview off takes both off; after that Live View
    // goes on and off alone.
    const struct { UINT id; int view, preview; } steps[] = {
        {1452, 1, 1}, {1451, 1, 1}, {1452, 0, 0}, {1451, 1, 0}, {1451, 0, 0},
    };
    for (const auto& s : steps) {
        command(s.id);
        EXPECT_EQ(g_bLiveView, s.view) << s.id;
        EXPECT_EQ(g_bLivePreview, s.preview) << s.id;
    }
}

TEST_F(CommandSwitch, TheEmptyHandlersIdsCountAsHandledForTheCommandStateUpdate) {
    ASSERT_TRUE(create());
    for (UINT id : {128u, 1001u, 19646u, 21037u}) {
        // Given a handler record, OnCmdMsg only looks for a handler and does not run it. This is
        // how the state update decides whether a command is available at all.
        AFX_CMDHANDLERINFO info = {nullptr, nullptr};
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << id;
    }
    AFX_CMDHANDLERINFO info = {nullptr, nullptr};
    // The counter-check: an id without a handler must be refused, or the expectations above would
    // hold for any number.
    EXPECT_FALSE(frame->OnCmdMsg(1216, CN_COMMAND, nullptr, &info));
}

namespace {

// Types the new name into the open render name dialog and presses OK.
std::string g_typedName;
// Called by the timer from within the dialog's own message loop, since the command that opened the
// dialog has not returned yet.
void CALLBACK answerRenameDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    struct Find {
        static BOOL CALLBACK each(HWND w, LPARAM p) {
            // The dialog is recognised by having both controls, 200 and 201; returning FALSE ends
            // the search at the first match.
            if (GetDlgItem(w, 201) && GetDlgItem(w, 200)) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        }
    };
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Find::each, reinterpret_cast<LPARAM>(&dialog));
    // When the dialog is not up yet the timer is left running, and the next tick tries again.
    if (!dialog) return;
    // Stopped before the answer is given, so one dialog gets one answer and a later one is not
    // touched by an old timer.
    KillTimer(nullptr, timer);
    SetDlgItemTextA(dialog, 201, g_typedName.c_str());
    // Posted, so this callback returns before the dialog begins to close.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST_F(CommandSwitch, ARenderNameTheOnlineFilesCannotTakeOrThatIsTakenIsRefused) {
    makeJob(2);
    ASSERT_TRUE(create());
    CJobEvent* first = theAppState.m_pFirstEvent;
    ASSERT_TRUE(first && first->m_next);
    // Make the first event's layout line the take line.
    CJobAction* line = nullptr;
    // Tries the strip's first six positions until the take line is a layout line, kind 14, of the
    // first event. The assertion below catches the case where none is.
    for (int current = 0; current < 6 && !(line && line->m_kind == 14 && line->m_event == first); ++current) {
        ProgramJobList()->SetPosition(current, 0, current);
        line = FrameTakePage();
    }
    ASSERT_TRUE(line && label(line)) << "no layout line to rename";
    std::snprintf(label(line)->m_shortName, sizeof label(line)->m_shortName, "%s", "ONE");
    // An event's first line is its header, so the layout line is the one after it.
    CJobAction* other = first->m_next->m_firstLine->m_next;
    ASSERT_TRUE(label(other));
    std::snprintf(label(other)->m_shortName, sizeof label(other)->m_shortName, "%s", "TWO");

    // Names that cannot be used are refused without a box, names already taken with one. The rows
    // run in order on one line, which stays ONE until the last row renames it.
    const struct { const char* typed; const char* after; bool box; } cases[] = {
        {"..\\x", "ONE", false},
        {"12345678901234567890", "ONE", false},  // 20 characters
        {"", "ONE", false},
        {"two", "ONE", true},   // another line's name in another case
        {"one", "ONE", true},   // its own name counts as taken too
        {"NEWS 7", "NEWS 7", false},
    };
    for (const auto& c : cases) {
        TundraClearMessageLog();
        g_typedName = c.typed;
        SetTimer(nullptr, 0, 30, answerRenameDialog);
        // Does not return until the dialog has been closed, so the timer has to be set first.
        command(153);
        pump();
        EXPECT_STREQ(label(line)->ShortName(), c.after) << c.typed;
        // Index -1 asks for the number of logged boxes, index 0 below for the text of the first.
        const int boxes = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
        EXPECT_EQ(boxes, c.box ? 1 : 0) << c.typed;
        if (c.box && boxes == 1) {
            char text[128] = {};
            TundraMessageLog(0, nullptr, 0, text, sizeof text);
            EXPECT_EQ(std::string(text), "The name (" + std::string(c.typed) + ") is already in use!");
        }
    }
}

namespace {
std::vector<UINT> g_channelCommands;
void recordChannelCommand(UINT id) { g_channelCommands.push_back(id); }

// Holds Control and Shift for the thread's key state while it lives.
struct CtrlShiftHeld {
    BYTE saved[256] = {};
    CtrlShiftHeld() {
        GetKeyboardState(saved);
        BYTE keys[256];
        std::memcpy(keys, saved, sizeof keys);
        // The high bit marks a key as held. SetKeyboardState changes the calling thread's table
        // only, which is enough because the command is handled on this same thread.
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
    }
    ~CtrlShiftHeld() { SetKeyboardState(saved); }
};
}  // namespace

TEST_F(CommandSwitch, TakeEventPublishesByModeAndCtrlShiftOnlyClears) {
    ASSERT_TRUE(create(1));
    g_frameHooks.publishToHost = countPublish;
    g_switchEntries.channelBarCommand = recordChannelCommand;
    g_channelCommands.clear();
    const struct { int mode; bool ctrlShift; int publishes; bool cleared; } cases[] = {
        {0, false, 1, false},  // off-line in the CG mode: nothing committed, still published
        {3, false, 0, false},  // the store mode: the shot box's take only
        {0, true, 0, true},    // Control and Shift: only the program channel's Clear
        {3, true, 0, true},
    };
    for (const auto& c : cases) {
        theAppState.m_nMode = c.mode;
        g_publishes = 0;
        g_channelCommands.clear();
        if (c.ctrlShift) {
            // The keys are held just for this block; the destructor puts the old state back before
            // the results are checked.
            CtrlShiftHeld keys;
            command(184);
        } else {
            command(184);
        }
        EXPECT_EQ(g_publishes, c.publishes) << c.mode << c.ctrlShift;
        EXPECT_EQ(g_channelCommands, c.cleared ? std::vector<UINT>{11113} : std::vector<UINT>{}) << c.mode;
    }
    // TearDown does not reset these entries, so the recorder is removed here and cannot reach a
    // later test.
    g_switchEntries = SwitchEntries{};
}

TEST_F(CommandSwitch, ChannelButtonsAndTheSecondSelectButtonsReachTheChannelBar) {
    ASSERT_TRUE(create());
    g_switchEntries.channelBarCommand = recordChannelCommand;
    g_channelCommands.clear();
    // 21039, 21040 and 21041 must arrive as 11007, 11008 and 11009, while the channel bar's own
    // ids pass through unchanged. That is why 11007 is expected twice.
    for (UINT id : {11007u, 21039u, 21040u, 21041u, 11103u, 11113u}) command(id);
    const std::vector<UINT> expected = {11007, 11007, 11008, 11009, 11103, 11113};
    EXPECT_EQ(g_channelCommands, expected);
    g_switchEntries = SwitchEntries{};
}

TEST_F(CommandSwitch, NewMakesTheUntitledJobExceptForTheHostTypesWithoutJobs) {
    for (int host : {5, 0}) {
        ASSERT_TRUE(create(host));
        // Each round starts from a named job, so the untitled flag and path found afterwards come
        // from the command.
        JobFiles().untitled = false;
        std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s", "C:\\JOBS\\NEWS.VLM");
        EXPECT_EQ(command(100), host == 5 ? 0 : 1) << host;
        const std::string path = JobPaths().jobPath;
        if (host == 5) {
            EXPECT_EQ(path, "C:\\JOBS\\NEWS.VLM");
        } else {
            EXPECT_NE(path.find("UNTITLED.VLQ"), std::string::npos) << path;
            EXPECT_TRUE(JobFiles().untitled);
        }
        // TearDown destroys only the last frame, so each round takes its own down.
        frame->DestroyWindow();
        frame = nullptr;
        pump();
        SB_Close();
    }
}

TEST_F(CommandSwitch, PrintInTheStoreModeKeepsTheMode) {
    ASSERT_TRUE(create());
    theAppState.m_nMode = 3;
    command(MAKEWPARAM(57607, 1));  // an accelerator's print: the frame command entry is not asked
    EXPECT_EQ(theAppState.m_nMode, 3);
}

TEST_F(CommandSwitch, ARecentJobWhoseFileIsGoneIsReportedThroughTheMessageMap) {
    const std::string ini = (dir.path() / "velmor.ini").string();
    const std::string gone = (dir.path() / "GONE.VLM").string();
    // Written before the frame is created, so the entry is there when the list is read. The file
    // it names is not made, which is the case under test.
    WritePrivateProfileStringA("Job List", "program1", ("&1 " + gone).c_str(), ini.c_str());
    ASSERT_TRUE(create());
    TundraClearMessageLog();
    command(230);
    char text[128] = {};
    ASSERT_GE(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "File does not exist!");
}

namespace {
std::vector<int> g_saveSwitchAtPublish;
// Called in the middle of the save, the only time the switch can be seen on; it is back at 0 when
// the command returns.
void recordSaveSwitch(CMainFrame*, int) { g_saveSwitchAtPublish.push_back(g_bHostSaveSwitch); }
}  // namespace

TEST_F(CommandSwitch, SaveOfAnUntitledJobIsSaveAsAndTheHostsTitleNameComesBack) {
    ASSERT_TRUE(create(19));  // titles are saved to the editing host
    g_frameHooks.publishToHost = recordSaveSwitch;
    const struct { bool untitled; const char* titleFile; int saveSwitch; int saveAsAfter; } cases[] = {
        {false, nullptr, 0, 0},   // a named job: Save itself
        {true, nullptr, 1, 0},    // untitled: Save As, with the host link's save switch on for the save
        {true, "NEWS.QCG", 0, 1}, // Save with a host title name saves under it
    };
    for (const auto& c : cases) {
        g_saveSwitchAtPublish.clear();
        // Cleared for each row, so the 1 expected in the last one was set by that save.
        g_bSaveAsActive = 0;
        JobFiles().untitled = c.untitled;
        std::snprintf(JobPaths().jobPath, sizeof JobPaths().jobPath, "%s",
                      c.untitled ? "C:\\UNTITLED.VLQ" : "C:\\JOBS\\NEWS.VLM");
        // Allocated and released as an array, to match the delete[] at the end. The 16 characters
        // hold NEWS.QCG and its terminator.
        delete[] g_pszHostTitleFile;
        g_pszHostTitleFile = nullptr;
        if (c.titleFile) {
            g_pszHostTitleFile = new char[16];
            std::snprintf(g_pszHostTitleFile, 16, "%s", c.titleFile);
        }
        EXPECT_EQ(command(103), 1);
        ASSERT_EQ(g_saveSwitchAtPublish.size(), 1u) << c.untitled;
        EXPECT_EQ(g_saveSwitchAtPublish[0], c.saveSwitch) << c.untitled;
        EXPECT_EQ(g_bHostSaveSwitch, 0);  // restored after the save
        EXPECT_EQ(g_bSaveAsActive, c.saveAsAfter) << c.untitled;
        if (c.titleFile) {
            EXPECT_STREQ(g_pszHostTitleFile, c.titleFile);
        }
    }
    delete[] g_pszHostTitleFile;
    g_pszHostTitleFile = nullptr;
    JobFiles().untitled = false;
    // The job settings keep a host type apart from the one in the application state, and TearDown
    // resets only the latter.
    JobSettings().hostType = 0;
}

TEST_F(CommandSwitch, ABarToggledVisibleIsShownAgainAndOneToggledHiddenStaysHidden) {
    ASSERT_TRUE(create());
    CControlBar* bar = frame->GetControlBar(502);
    ASSERT_NE(bar, nullptr);
    // Shown first, so that the first toggle is sure to be the one that hides it.
    frame->ShowControlBar(bar, TRUE, FALSE);
    command(502);  // the menu's toggle hides the strip: it is not shown again
    pump();
    EXPECT_FALSE(CMainFrame::IsBarVisible(bar));
    command(502);  // and shows it: docked and shown
    pump();
    EXPECT_TRUE(CMainFrame::IsBarVisible(bar));
    EXPECT_TRUE(bar->m_pDockBar != nullptr);
}

namespace {
struct RunSeen {
    // -1 means the dialog has not been seen; the hook acts only in that state, so a second
    // activation does nothing.
    int fromStrip = -1;
    bool dialogOpen = false;
    bool aborted = false;
};
RunSeen g_runSeen;
HWND g_runFrame = nullptr;
// When the on-line run's dialog is activated: what the program shows, then the abort
// request.
HHOOK g_cbt = nullptr;
LRESULT CALLBACK watchOnlineRun(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_pOnlineRunDlg && HWND(wParam) == g_pOnlineRunDlg->GetSafeHwnd() &&
        g_runSeen.fromStrip < 0) {
        // The flag is read while the dialog is open, because it is back to 0 by the time the
        // command returns.
        g_runSeen.fromStrip = g_bOnlineRunFromStrip;
        g_runSeen.dialogOpen = true;
        // Asks the run to stop from inside the hook; without it the test would have to wait for
        // the run to end. The dialog pointer is tested again afterwards, since handling the
        // request could have closed it.
        SendMessageA(g_runFrame, WM_COMMAND, 888, -1);
        g_runSeen.aborted = g_pOnlineRunDlg && g_pOnlineRunDlg->m_abort;
    }
    return CallNextHookEx(g_cbt, code, wParam, lParam);
}
}  // namespace

TEST_F(CommandSwitch, TheOnlineRunFromTheStripSetsItsFlagOnlyWhileItsDialogIsOpen) {
    makeJob(1);
    ASSERT_TRUE(create());
    g_runFrame = frame->GetSafeHwnd();
    for (LPARAM from : {LPARAM(1), LPARAM(0)}) {
        g_runSeen = RunSeen{};
        // Installed for this thread only and just around the command, so no other window's
        // activation is watched for longer than needed.
        g_cbt = SetWindowsHookExA(WH_CBT, watchOnlineRun, nullptr, GetCurrentThreadId());
        command(888, from);
        UnhookWindowsHookEx(g_cbt);
        pump();
        EXPECT_EQ(g_runSeen.fromStrip, from == 1 ? 1 : 0) << from;
        EXPECT_TRUE(g_runSeen.dialogOpen) << from;
        EXPECT_TRUE(g_runSeen.aborted) << from;
        EXPECT_EQ(g_bOnlineRunFromStrip, 0);
        EXPECT_EQ(g_pOnlineRunDlg, nullptr);
    }
    command(888, -1);  // no run open: nothing happens
    EXPECT_EQ(g_pOnlineRunDlg, nullptr);
}

TEST_F(CommandSwitch, TheFxKeyOnATitleThatIsNoAnimationAsksAndNoLeavesItsButtonDisabled) {
    ASSERT_TRUE(create());
    int (*runs)() = g_pfnPageEngineRuns;
    // The program calls through this pointer, so it is replaced for the test and put back at the
    // end.
    g_pfnPageEngineRuns = [] { return 1; };  // the engine's current page: no page, type 0
    for (int answer : {TUNDRA_ID_NO, TUNDRA_ID_CANCEL}) {
        TundraScriptMessageBox(answer);
        TundraClearMessageLog();
        // The button is set anew for each answer, so the disabled style found below is not left
        // over from the pass before.
        frame->SetHostButtonState(frame->m_nIndex132, true, false);
        EXPECT_EQ(command(132), 0) << answer;
        EXPECT_EQ(theAppState.m_nMode, 0) << answer;
        ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1) << answer;
        char text[128] = {};
        TundraMessageLog(0, nullptr, 0, text, sizeof text);
        EXPECT_STREQ(text, "Convert current title to an animation?");
        const UINT style = frame->m_wndHostToolBar.GetButtonStyle(frame->m_nIndex132);
        EXPECT_TRUE(style & TBBS_DISABLED) << answer;
        EXPECT_FALSE(style & TBBS_CHECKED) << answer;
    }
    g_pfnPageEngineRuns = runs;
    TundraScriptMessageBox(TUNDRA_ID_NO);
}
