// The main frame's own parts in the program itself (titledesk.exe in a process of
// its own): the shot box shown from the Tools menu with a preset kept over a restart,
// the palette strips with the store mode's arrangement after a drag, Exit during a
// run with an editing host, the File menu's recent list after a restart, the
// trigger cell's pop-up menu in the sequencer, and the sequencer's one view over
// repeated switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "probe_runner.h"
#include "program_driver.h"
#include "program_operator.h"

using namespace program_driver;

namespace {

enum : int {
    kShotBoxBar = 11054,   // the frame's bar and its Tools menu command
    kShotField = 19602,
    kShotPreset1 = 11030,
    kPresetStoreNotice = 18,  // the preset button's secondary notice
};

bool send(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(w, message, wParam, lParam, SMTO_NORMAL, 30000, &answer) != 0;
}

void startProgram(ProbeRun& run, HWND* frame, const char* answer) {
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", answer}};
    if (!run.exists("velmor.ini"))
        run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(run.start());
    *frame = waitForFrame(run, 60000);
    ASSERT_NE(*frame, nullptr) << "the program did not finish its start";
}

// The shot box shown by its command (hidden before it).
HWND showShotBox(HWND frame) {
    HWND box = descendant(frame, kShotBoxBar);
    EXPECT_NE(box, nullptr) << "the frame made no shot box";
    if (!box) return nullptr;
    EXPECT_FALSE(IsWindowVisible(box)) << "the shot box is shown before its command";
    EXPECT_TRUE(command(frame, kShotBoxBar));
    EXPECT_TRUE(IsWindowVisible(box)) << "the Tools menu's Shot Box did not show it";
    return box;
}

}  // namespace

TEST(ProgramFrame, TheShotBoxShowsFromItsCommandAndKeepsAPresetOverARestart) {
    ProbeRun run;
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(startProgram(run, &frame, "6"));  // "Make Predefined ?" answered Yes
    HWND box = showShotBox(frame);
    ASSERT_NE(box, nullptr);
    HWND field = descendant(box, kShotField);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(send(field, WM_SETTEXT, 0, LPARAM("4321")));
    // The preset button's secondary notice with the store source stores the field.
    ASSERT_TRUE(send(box, WM_COMMAND, MAKEWPARAM(kShotPreset1, kPresetStoreNotice), 0));
    EXPECT_TRUE(run.exists("SHOT.DAT")) << "no presets file in the program's folder";
    endProgram(run, frame);

    // After a restart a click on the preset recalls its number.
    ASSERT_NO_FATAL_FAILURE(startProgram(run, &frame, "7"));
    box = showShotBox(frame);
    ASSERT_NE(box, nullptr);
    field = descendant(box, kShotField);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(send(field, WM_SETTEXT, 0, LPARAM("")));
    ASSERT_TRUE(send(box, WM_COMMAND, MAKEWPARAM(kShotPreset1, 0), 0));
    EXPECT_EQ(textOf(field), "4321");
    // A preset never stored recalls as no number.
    ASSERT_TRUE(send(box, WM_COMMAND, MAKEWPARAM(kShotPreset1 + 1, 0), 0));
    EXPECT_EQ(textOf(field), "0");
    endProgram(run, frame);
}

namespace {
RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}
}  // namespace

// The store tools palette (the program's template) and the paint tools' (the paint
// plug-in's template) are made with the frame, the FX component's is not (no module
// here has its template), and
// the store tools dragged low in the right dock in the store mode are docked there
// and the store mode's bars arranged again: the shot box at the right dock's top,
// the store tools right below it.
TEST(ProgramFrame, TheStoreToolsPaletteIsMadeAndADropOnItArrangesTheStoreModesBars) {
    ProbeRun run;
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(startProgram(run, &frame, "7"));
    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    HWND tools = descendant(frame, 11059);
    ASSERT_NE(tools, nullptr) << "no store tools palette";
    EXPECT_EQ(descendant(frame, 11066), nullptr);
    EXPECT_NE(descendant(frame, 11041), nullptr);
    ASSERT_TRUE(command(frame, 131));  // the digital store
    HWND box = descendant(frame, kShotBoxBar);
    ASSERT_NE(box, nullptr);
    if (!IsWindowVisible(box)) {
        ASSERT_TRUE(command(frame, kShotBoxBar));
    }
    if (!IsWindowVisible(tools)) {
        ASSERT_TRUE(command(frame, 11059));
    }
    ASSERT_TRUE(IsWindowVisible(box));
    ASSERT_TRUE(IsWindowVisible(tools));
    const HWND dock = GetParent(box);
    ASSERT_EQ(GetParent(tools), dock);
    // Dragged low in the right dock and released there.
    const RECT right = rectOf(dock);
    POINT drop{(right.left + right.right) / 2, right.bottom - 20};
    ScreenToClient(tools, &drop);
    PostMessageA(tools, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(tools, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(drop.x, drop.y));
    PostMessageA(tools, WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
    ASSERT_TRUE(send(frame, WM_NULL, 0, 0));
    Sleep(500);
    ASSERT_TRUE(send(frame, WM_NULL, 0, 0));
    EXPECT_EQ(GetParent(tools), dock) << "the store tools left the right dock";
    EXPECT_EQ(rectOf(box).top, rectOf(dock).top);
    EXPECT_GE(rectOf(tools).top, rectOf(box).bottom);
    EXPECT_LT(rectOf(tools).top, rectOf(box).bottom + 10) << "the store tools stayed where they were dropped";
    ASSERT_TRUE(command(frame, 128));  // back to CG before the exit
    endProgram(run, frame);
}

// Exit with the digital store showing ends the program as it does from the CG mode
// (the store's way back to the CG view pumps paint messages after the close posted
// its quit: a look at the paint messages alone was handed the quit and dropped it).
TEST(ProgramFrame, ExitFromTheStoreModeEndsTheProgram) {
    ProbeRun run;
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(startProgram(run, &frame, "7"));
    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    ASSERT_TRUE(command(frame, 131));  // the digital store
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    if (WaitForSingleObject(run.process.hProcess, 20000) != WAIT_OBJECT_0) {
        struct Found { DWORD pid; std::string text; } found{run.process.dwProcessId, ""};
        EnumWindows([](HWND w, LPARAM lp) -> BOOL {
            auto* f = reinterpret_cast<Found*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid != f->pid || !IsWindowVisible(w)) return TRUE;
            char title[256] = {}, cls[128] = {};
            GetWindowTextA(w, title, sizeof title);
            GetClassNameA(w, cls, sizeof cls);
            f->text += std::string(cls) + " \"" + title + "\"; ";
            return TRUE;
        }, reinterpret_cast<LPARAM>(&found));
        DWORD_PTR answer = 0;
        const bool responds = SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer) != 0;
        ADD_FAILURE() << "the program did not end; its visible windows: " << found.text << " frame "
                      << IsWindow(frame) << IsWindowVisible(frame) << " responds " << responds;
        TerminateProcess(run.process.hProcess, 1);
    }
    run.wait(1);
}

namespace {
const int kPanelRunJob = 5414;  // the run panel's Run Job
bool waitUntil(DWORD limitMs, bool (*done)(HWND), HWND w) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        if (done(w)) return true;
        Sleep(50);
    }
    return done(w);
}

// An editing host of the test's own: a window on a thread of its own that answers
// what the program sends it.
struct EditingHost {
    HWND window = nullptr;
    DWORD threadId = 0;
    std::thread thread;
    HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EditingHost() {
        thread = std::thread([this] {
            threadId = GetCurrentThreadId();
            window = CreateWindowA("STATIC", "editing host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            SetEvent(made);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
            DestroyWindow(window);
        });
        WaitForSingleObject(made, 30000);
    }
    ~EditingHost() {
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        thread.join();
        CloseHandle(made);
    }
};
const UINT kEditorNotify = RegisterWindowMessageA("EDITOR_NOTIFY");
enum : WPARAM { kHostHandle = 0x2, kHostClose = 0x40 };
}  // namespace

// Exit while the run panel's job waits for its manual trigger, with an editing host
// (the program stays, hidden, when its host is there): the run is stopped (the
// panel's buttons back, nothing taken to air), and the host's close ends the program.
TEST(ProgramFrame, ExitWhileAJobRunsStopsTheRun) {
    ProgramOperator op;  // every question answered No
    const std::string frames = op.file("frames");
    std::filesystem::create_directory(frames);
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\nJrxFrameFolder=" + frames + "\n");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100) && op.type("ONE") && op.command(875));  // New; the page stored
    op.choose(op.file("run.vlm"));
    ASSERT_TRUE(op.command(32773));  // Save As
    ASSERT_TRUE(op.command(130));    // the sequencer, with its run panel
    ASSERT_TRUE(op.command(185));    // on-line: the run panel's buttons enabled
    HWND runButton = descendant(op.frame, kPanelRunJob);
    ASSERT_NE(runButton, nullptr) << "no run panel";
    ASSERT_TRUE(IsWindowEnabled(runButton)) << "the job did not go on-line";
    EditingHost host;
    ASSERT_NE(host.window, nullptr);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(op.frame, kEditorNotify, kHostHandle, LPARAM(host.window), SMTO_NORMAL, 30000,
                                    &answer));
    // Run Job clicked: the first event waits for the space bar (its trigger is
    // Manual), the panel's buttons disabled meanwhile.
    PostMessageA(GetParent(runButton), WM_COMMAND, MAKEWPARAM(kPanelRunJob, BN_CLICKED), LPARAM(runButton));
    HWND status = GetDlgItem(GetParent(runButton), kPanelStatus);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(waitUntil(30000, [](HWND w) { return textOf(w) == "Waiting for space bar..."; }, status))
        << "the run did not start: " << textOf(status);
    ASSERT_FALSE(IsWindowEnabled(runButton)) << "the run panel's buttons stay enabled during the run";
    PostMessageA(op.frame, WM_COMMAND, 57665, 0);  // Exit: the frame hides, the host gets the control back
    EXPECT_TRUE(waitUntil(30000, [](HWND f) { return !IsWindowVisible(f); }, op.frame)) << "the frame stayed";
    EXPECT_TRUE(waitUntil(30000, [](HWND b) { return IsWindowEnabled(b) != FALSE; }, runButton))
        << "the run goes on after Exit";
    EXPECT_FALSE(std::filesystem::exists(frames + "/frame000001.png")) << "the waiting line was taken on Exit";
    // The host closes the program.
    PostMessageA(op.frame, kEditorNotify, kHostClose, 0);
    ASSERT_EQ(WaitForSingleObject(op.run.process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
    op.stop();
    op.run.wait(1);
}

namespace {
std::string lower(std::string s) {
    for (char& c : s) c = char(tolower(uint8_t(c)));
    return s;
}
// A pop-up menu window of the process shown (bounded wait).
bool menuShown(DWORD process, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        for (HWND w = FindWindowExA(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowExA(nullptr, w, "#32768", nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == process && IsWindowVisible(w)) return true;
        }
        Sleep(50);
    }
    return false;
}
void key(HWND w, WPARAM vk) {
    PostMessageA(w, WM_KEYDOWN, vk, 1);
    PostMessageA(w, WM_KEYUP, vk, 0xC0000001);
}
}  // namespace

// A job saved, the program ended and started again: the File menu's Recent Files
// holds the job as its first entry, and choosing it (by the keyboard, as the menu
// shows it) opens the job.
TEST(ProgramFrame, TheFileMenusRecentListHoldsTheLastJobAfterARestart) {
    ProgramOperator op;
    op.run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    const std::string job = op.file("recent.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100) && op.type("RECENT") && op.command(875));  // New; the page stored
    op.choose(job);
    ASSERT_TRUE(op.command(32773));  // Save As
    ASSERT_TRUE(std::filesystem::exists(job));
    ASSERT_TRUE(op.exit());

    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));  // a new job, so that the saved one is not open
    ASSERT_EQ(lower(op.title()).find("recent.vlm"), std::string::npos) << op.title();
    // File (its mnemonic), from its last item (Exit) up to Recent Files..., whose
    // first entry is chosen.
    PostMessageA(op.frame, WM_SYSKEYDOWN, 'F', 0x20210001);  // Alt+F
    ASSERT_TRUE(menuShown(op.run.process.dwProcessId, 30000)) << "the File menu did not open";
    key(op.frame, VK_END);
    for (int i = 0; i < 4; ++i) key(op.frame, VK_UP);  // Page Setup, Print Preview, Print, Recent Files
    key(op.frame, VK_RIGHT);
    key(op.frame, VK_RETURN);
    std::string title;
    for (DWORD waited = 0; waited < 30000; waited += 100) {
        title = lower(op.title());
        if (title.find("recent.vlm") != std::string::npos) break;
        Sleep(100);
    }
    EXPECT_NE(title.find("recent.vlm"), std::string::npos) << "the first recent entry did not open the saved job";
    EXPECT_TRUE(op.exit());
}

namespace {
// A child's rectangle in its parent's client coordinates.
RECT inParent(HWND w) {
    RECT r = rectOf(w);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
LRESULT sent(HWND w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(w, message, wParam, lParam, SMTO_NORMAL, 30000, &answer);
    return LRESULT(answer);
}
// The program started, a new job with its page ("ONE") stored, and the sequencer.
// The sequencer pane's caption 341: the one whose parent also holds the header row 309.
HWND paneCaption(HWND frame) {
    struct Find {
        HWND found = nullptr;
    } f;
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM p) -> BOOL {
            if (GetDlgCtrlID(w) != 341 || !GetDlgItem(GetParent(w), 309)) return TRUE;
            reinterpret_cast<Find*>(p)->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
}

bool startInTheSequencer(ProgramOperator& op) {
    op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    return op.start() && op.command(100) && op.type("ONE") && op.command(875) && op.command(130);
}
}  // namespace

// A right click on the trigger cell of an event's header row in the sequencer: the
// trigger menu comes up, and its second entry chosen from the keyboard makes the
// event's trigger Timed (the event bar's trigger list shows it).
TEST(ProgramFrame, ARightClickOnTheTriggerCellOffersTheTriggerMenu) {
    ProgramOperator op;  // every question answered No
    ASSERT_TRUE(startInTheSequencer(op));
    // Its pane is made as a paint of its host window goes through the message loop:
    // the host is exposed, as a screen does, until the pane is there.
    const HWND host = sequencerHost(op.frame);
    ASSERT_NE(host, nullptr) << "no sequencer view";
    // The pane's caption over the header row's cells after the label (341), once the
    // pane also holds its header row (309): the caption may come first.
    HWND options = nullptr;
    for (DWORD waited = 0; waited < 30000 && !(options = paneCaption(op.frame)); waited += 100) {
        InvalidateRect(host, nullptr, FALSE);
        Sleep(100);
    }
    ASSERT_NE(options, nullptr) << "no sequencer pane";
    HWND pane = GetParent(options);
    HWND header = GetDlgItem(pane, 309);
    ASSERT_NE(header, nullptr);
    HWND triggers = descendant(op.frame, 257);  // the event bar's trigger list
    ASSERT_NE(triggers, nullptr);
    ASSERT_EQ(sent(triggers, CB_GETCURSEL), 0) << "a new event's trigger is Manual";
    // The cells are placed by the pane's paint, which a loaded machine may not have
    // reached when the click arrives: a click that brings no menu is made again.
    bool shown = false;
    for (int attempt = 0; attempt < 6 && !shown; ++attempt) {
        RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const POINT at{inParent(options).left + 20, inParent(header).bottom + 10};
        PostMessageA(pane, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageA(pane, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        shown = menuShown(op.run.process.dwProcessId, 5000);
    }
    ASSERT_TRUE(shown) << "no menu at the trigger cell";
    for (WPARAM k : {VK_DOWN, VK_DOWN, VK_RETURN}) key(pane, k);  // Manual, Timed, chosen
    for (DWORD waited = 0; waited < 30000 && sent(triggers, CB_GETCURSEL) != 1; waited += 50) Sleep(50);
    EXPECT_EQ(sent(triggers, CB_GETCURSEL), 1) << "the trigger is not Timed";
    EXPECT_TRUE(op.exit());
}

// Exit with an editing host commits the page being edited before it asks about the
// job: a saved job with text typed since is changed ("Save Changes?" asked once),
// one without is not (nothing asked).
TEST(ProgramFrame, ExitCommitsTheEditedPageBeforeAskingAboutTheJob) {
    struct Case {
        const char* typedAfterSave;
        int questions;
    } cases[] = {{"TWO", 1}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedAfterSave);
        ProgramOperator op;  // every question answered No
        op.run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
        ASSERT_TRUE(op.start());
        ASSERT_TRUE(op.command(100) && op.type("ONE") && op.command(875));  // New; the page stored
        op.choose(op.file("edit.vlm"));
        ASSERT_TRUE(op.command(32773));  // Save As
        ASSERT_TRUE(op.type(c.typedAfterSave));
        EditingHost host;
        ASSERT_NE(host.window, nullptr);
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutA(op.frame, kEditorNotify, kHostHandle, LPARAM(host.window), SMTO_NORMAL,
                                        30000, &answer));
        op.forgetBoxes();
        PostMessageA(op.frame, WM_COMMAND, 57665, 0);  // Exit: the frame hides, the host gets the control back
        EXPECT_TRUE(waitUntil(30000, [](HWND f) { return !IsWindowVisible(f); }, op.frame)) << "the frame stayed";
        EXPECT_EQ(op.countBoxes("Save Changes?"), c.questions);
        PostMessageA(op.frame, kEditorNotify, kHostClose, 0);  // the host closes the program
        ASSERT_EQ(WaitForSingleObject(op.run.process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
        op.stop();
        op.run.wait(1);
    }
}

namespace {
// The "Sequencer" child frames of the program's frame.
std::vector<HWND> sequencerFrames(HWND frame) {
    std::vector<HWND> found;
    EnumChildWindows(frame, [](HWND w, LPARAM p) -> BOOL {
        char title[32] = {};
        GetWindowTextA(w, title, sizeof title);
        if (std::string(title) == "Sequencer") reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}
}  // namespace

// The sequencer's view is opened once: switching back and forth between the CG mode
// and the sequencer shows that one frame again (a new sequencer document and frame
// were opened at every switch), and so does the switch after the frame was closed
// (closing only hides it).
TEST(ProgramFrame, EverySwitchToTheSequencerShowsItsOneView) {
    ProgramOperator op;  // every question answered No
    ASSERT_TRUE(startInTheSequencer(op));
    const std::vector<HWND> first = sequencerFrames(op.frame);
    ASSERT_EQ(first.size(), 1u) << "no sequencer frame";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(op.command(128) && op.command(130));
        EXPECT_EQ(sequencerFrames(op.frame), first);
        EXPECT_TRUE(IsWindowVisible(first[0]));
    }
    ASSERT_TRUE(send(first[0], WM_SYSCOMMAND, SC_CLOSE, 0));
    EXPECT_FALSE(IsWindowVisible(first[0])) << "closing the sequencer frame did not hide it";
    ASSERT_TRUE(op.command(130));
    EXPECT_EQ(sequencerFrames(op.frame), first);
    EXPECT_TRUE(IsWindowVisible(first[0])) << "the closed sequencer frame was not shown again";
    EXPECT_TRUE(op.exit());
}
