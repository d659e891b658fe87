// The main frame's own parts in the program itself (titledesk.exe in a process of
// its own): the shot box shown from the Tools menu with a preset kept over a restart,
// and the palette strips with the store mode's arrangement after a drag.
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

namespace {
RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}
}  // namespace

// The store tools palette (the program's template) is made with the frame, the FX
// component's and the paint tools' are not (no module here has their templates), and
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
    EXPECT_EQ(descendant(frame, 11041), nullptr);
    ASSERT_TRUE(command(frame, 131));  // the digital store
    HWND box = descendant(frame, kShotBoxBar);
    ASSERT_NE(box, nullptr);
    if (!IsWindowVisible(box)) ASSERT_TRUE(command(frame, kShotBoxBar));
    if (!IsWindowVisible(tools)) ASSERT_TRUE(command(frame, 11059));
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
