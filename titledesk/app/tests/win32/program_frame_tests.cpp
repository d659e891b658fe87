// The main frame's own parts in the program itself (titledesk.exe in a process of
// its own): the shot box shown from the Tools menu with a preset kept over a restart,
// and the trigger cell's pop-up menu in the sequencer pane.
#include <gtest/gtest.h>

#include <string>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

enum : int {
    kShotBoxBar = 11054,   // the frame's bar and its Tools menu command
    kShotField = 19602,
    kShotPreset1 = 11030,
    kPresetStoreNotice = 18,  // the preset button's secondary notice
};

std::string textOf(HWND w) {
    char t[128] = {};
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof t, LPARAM(t), SMTO_NORMAL, 30000, &answer);
    return t;
}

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
