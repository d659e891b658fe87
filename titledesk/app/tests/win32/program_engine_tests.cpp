// The page engine's connections inside titledesk.exe, driven as an operator
// drives them: the engine's commands sent to the program's frame, the dialogs
// they open answered from this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "probe_runner.h"
#include "program_driver.h"

namespace {

using namespace program_driver;

// The spelling question of the program's thread, when one is shown.
struct Question {
    DWORD thread = 0;
    HWND dialog = nullptr;
};
BOOL CALLBACK findQuestion(HWND w, LPARAM lp) {
    auto* q = reinterpret_cast<Question*>(lp);
    constexpr int kWord = 1002, kStop = 1014;
    if (IsWindowVisible(w) && GetDlgItem(w, kWord) && GetDlgItem(w, kStop)) {
        q->dialog = w;
        return FALSE;
    }
    return TRUE;
}

TEST(ProgramEngine, SpellCheckJobAsksAboutTheMisspeltWordOfEveryPage) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    run.put("words.txt", "the\ncat\ndog\n");
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n[Spelling]\nWordLists=" +
                              run.dir.file("words.txt") + "\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    // A job of two lines: "the caat" and "teh dog".
    ASSERT_TRUE(command(frame, 100));  // New
    ASSERT_TRUE(type(frame, "the caat"));
    ASSERT_TRUE(command(frame, 875));
    ASSERT_TRUE(command(frame, 1218));  // Log Event
    ASSERT_TRUE(type(frame, "teh dog"));
    ASSERT_TRUE(command(frame, 875));

    // Spell Check Job: each question is read and ignored until none comes for a while.
    PostMessageA(frame, WM_COMMAND, 373, 0);
    std::vector<std::string> asked;
    Question q{GetWindowThreadProcessId(frame, nullptr)};
    for (DWORD quiet = 0; quiet < 8000 && asked.size() < 6;) {
        q.dialog = nullptr;
        EnumThreadWindows(q.thread, findQuestion, reinterpret_cast<LPARAM>(&q));
        if (!q.dialog) {
            Sleep(100);
            quiet += 100;
            continue;
        }
        quiet = 0;
        char word[64] = {};
        GetDlgItemTextA(q.dialog, 1002, word, sizeof word);
        asked.push_back(word);
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(q.dialog, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), 0, SMTO_NORMAL, 30000, &answer);  // Ignore
        Sleep(200);
    }
    ASSERT_TRUE(command(frame, 0));  // the program answers again: the check has ended
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    run.wait(60000);
    EXPECT_EQ(asked, (std::vector<std::string>{"caat", "teh"}));
}

}  // namespace
