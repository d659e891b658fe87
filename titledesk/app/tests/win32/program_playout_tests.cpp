// Playout in the program itself (titledesk.exe in a process of its own): the run
// panel's Stop gives the main toolbar's stop button back.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

TEST(ProgramPlayout, TheRunPanelsStopGivesTheToolbarsStopButtonBack) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};  // every question answered No
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    HWND tools = descendant(frame, 0xE800);  // the main toolbar
    ASSERT_NE(tools, nullptr);
    HWND stop = descendant(frame, 5405);     // the run panel's Stop
    ASSERT_NE(stop, nullptr);
    HWND panel = GetParent(stop);
    // Button 9 of the main toolbar (command 192) disabled, as a run leaves it.
    const UINT stopCommand = 192;
    DWORD_PTR state = 0;
    ASSERT_TRUE(SendMessageTimeoutA(tools, TB_SETSTATE, stopCommand, 0, SMTO_NORMAL, 30000, &state));
    ASSERT_TRUE(SendMessageTimeoutA(tools, TB_GETSTATE, stopCommand, 0, SMTO_NORMAL, 30000, &state));
    ASSERT_EQ(state & TBSTATE_ENABLED, 0u);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(panel, WM_COMMAND, 5405, 0, SMTO_NORMAL, 30000, &answer));
    ASSERT_TRUE(SendMessageTimeoutA(tools, TB_GETSTATE, stopCommand, 0, SMTO_NORMAL, 30000, &state));
    EXPECT_EQ(state & TBSTATE_ENABLED, DWORD_PTR(TBSTATE_ENABLED));
    endProgram(run, frame);
}
