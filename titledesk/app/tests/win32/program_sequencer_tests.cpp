// The sequencer in the program itself (titledesk.exe in a process of its own): its
// job host complete at start, the event bar's speed button reaching the page
// engine's speed dialog over the take line's page, and its logo file button the
// toolkit's file dialog with the logo insert's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

struct Found {
    DWORD process;
    const char* caption;
    HWND window;
};

BOOL CALLBACK findTopLevel(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<Found*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char text[128] = {};
    GetWindowTextA(w, text, sizeof text);
    if (pid != f->process || !IsWindowVisible(w) || std::string(text) != f->caption) return TRUE;
    f->window = w;
    return FALSE;
}

// A visible top-level window of the process with that caption (bounded wait).
HWND waitForWindow(DWORD process, const char* caption, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        Found f{process, caption, nullptr};
        EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&f));
        if (f.window) return f.window;
        Sleep(50);
    }
    return nullptr;
}

HWND childOfClass(HWND root, const char* name) { return descendantOfClass(root, name); }

bool waitForEnd(HWND window, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs && IsWindow(window); waited += 50) Sleep(50);
    return !IsWindow(window);
}

// The program started with a new job of one typed page, in the sequencer.
void startInTheSequencer(ProbeRun& run, HWND* frame) {
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};  // every question answered No
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(run.start());
    *frame = waitForFrame(run, 60000);
    ASSERT_NE(*frame, nullptr) << "the program did not finish its start";
    ASSERT_TRUE(wakeWindows(*frame, 60000)) << "the page engine did not start";
    ASSERT_TRUE(command(*frame, 100));  // New
    ASSERT_TRUE(type(*frame, "ONE"));
    ASSERT_TRUE(command(*frame, 875));  // the page stored as the event's line
    ASSERT_TRUE(command(*frame, 130));  // the sequencer
}


}  // namespace

TEST(ProgramSequencer, TheProgramsJobHostHasEveryFramePartAtStart) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}, {"TD_WIRING_REPORT", "wiring.txt"}};
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    EXPECT_EQ(run.file("wiring.txt"), "job host entries: complete\n");
    endProgram(run, frame);
}

TEST(ProgramSequencer, TheEventBarsSpeedButtonOpensTheEnginesSpeedDialogOverTheTakeLine) {
    ProbeRun run;
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(startInTheSequencer(run, &frame));
    HWND bar = descendant(frame, 5737);
    ASSERT_NE(bar, nullptr) << "no event bar speed button";
    bar = GetParent(bar);
    // The dialog is modal: the command is posted, the dialog awaited and closed.
    PostMessageA(frame, WM_COMMAND, 5737, 0);
    HWND dialog = waitForWindow(GetProcessId(run.process.hProcess), "Set Duration from Speed", 30000);
    ASSERT_NE(dialog, nullptr) << "the speed dialog did not open";
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // The dialog ends and the program answers again.
    EXPECT_TRUE(waitForEnd(dialog, 30000));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer));
    endProgram(run, frame);
}

TEST(ProgramSequencer, TheEventBarsLogoFileButtonOpensTheFileDialogWithTheLogoSettings) {
    ProbeRun run;
    run.put("station.bmp", "BM");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(startInTheSequencer(run, &frame));
    PostMessageA(frame, WM_COMMAND, 5450, 0);
    HWND dialog = waitForWindow(GetProcessId(run.process.hProcess), "Open", 30000);
    ASSERT_NE(dialog, nullptr) << "the file dialog did not open";
    // The file typed into its name field and opened.
    HWND name = childOfClass(dialog, "Edit");
    ASSERT_NE(name, nullptr);
    const std::string logo = run.dir.file("station.bmp");
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(name, WM_SETTEXT, 0, LPARAM(logo.c_str()), SMTO_NORMAL, 30000, &answer));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitForEnd(dialog, 30000));
    EXPECT_TRUE(SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer));
    // The dialog kept the chosen file's folder in the logo insert's own settings.
    char folder[MAX_PATH] = {};
    GetPrivateProfileStringA("Image Dialog", "LastFolder", "", folder, sizeof folder, run.dir.file("LogoInsert.ini").c_str());
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(logo).parent_path());
    endProgram(run, frame);
}
