// The program itself (titledesk.exe) in a process of its own, driven through its
// frame's commands and character messages: a new job, "ONE" typed and the page
// stored in the job's line, taken to video, a second line logged, "TWO" typed and
// taken, and the exit. The simulated video processor saves
// a picture of every program change into the configured folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/win32/titler_app.h"
#include "koval32.h"
#include "probe_runner.h"

namespace {

// The program's first window, once its start has ended.
HWND waitForFrame(ProbeRun& run, DWORD limitMs) {
    SetEnvironmentVariableA("TD_WORK_DIR", run.dir.path().string().c_str());
    CString name = InstanceShareBlockName(run.program.c_str());
    SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    HANDLE mapping = nullptr;
    InstanceShareBlock* block = nullptr;
    HWND frame = nullptr;
    for (DWORD waited = 0; waited < limitMs && !frame; waited += 100) {
        if (!block) {
            mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
            if (mapping) block = static_cast<InstanceShareBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        }
        if (block && block->firstWindow) frame = reinterpret_cast<HWND>(static_cast<intptr_t>(block->firstWindow));
        else Sleep(100);
    }
    if (block) UnmapViewOfFile(block);
    if (mapping) CloseHandle(mapping);
    return frame;
}

// A command to the frame, answered within the time given (false: no answer).
bool command(HWND frame, UINT id, DWORD limitMs = 30000) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(frame, WM_COMMAND, id, 0, SMTO_NORMAL, limitMs, &answer) != 0;
}

// A posted message to each of the frame's windows: the page engine's host starts the
// engine on the first message its message loop routes through it, as painting does on
// a screen.
BOOL CALLBACK postNull(HWND w, LPARAM) {
    PostMessageA(w, WM_NULL, 0, 0);
    return TRUE;
}
BOOL CALLBACK findEngineView(HWND w, LPARAM found) {
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != "Q_CHARGEN") return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}
// Posted messages are handled after any message sent to the frame, and the
// engine's host window may come after the frame's first window: so the posts
// are repeated until the engine's view exists (bounded), and a message sent
// after that returns once the start that made it has ended.
bool wakeWindows(HWND frame, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        HWND view = nullptr;
        EnumChildWindows(frame, findEngineView, reinterpret_cast<LPARAM>(&view));
        if (view) {
            DWORD_PTR answer = 0;
            return SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &answer) != 0;
        }
        EnumChildWindows(frame, postNull, 0);
        Sleep(50);
    }
    return false;
}

// Characters typed at the frame, as the keyboard's character messages reach it.
// A take's picture is written by the output's own thread after the take
// returns: waits for the file (bounded) before the next step.
bool waitForFile(const std::string& path, DWORD limitMs) {
    const DWORD start = GetTickCount();
    while (!std::filesystem::exists(path)) {
        if (GetTickCount() - start > limitMs) return false;
        Sleep(20);
    }
    return true;
}

bool type(HWND frame, const char* text) {
    for (const char* c = text; *c; ++c) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(frame, WM_CHAR, WPARAM(uint8_t(*c)), 1, SMTO_NORMAL, 30000, &answer)) return false;
    }
    return true;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool imageSize(const std::string& path, int* width, int* height) {
    ImageSourceRecord source{};
    source.form = KV_FORM_TAG;
    std::snprintf(source.path, sizeof source.path, "%s", path.c_str());
    if (kvConvert(&source, nullptr) != KV_OK) return false;
    *width = source.width;
    *height = source.height;
    return true;
}

}  // namespace

TEST(Program, TakeToVideoOfANewJobsLinesReachesTheProcessorsProgramOutput) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};  // every question answered No
    const std::string frames = run.dir.file("frames");
    std::filesystem::create_directory(frames);
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\nJrxFrameFolder=" + frames + "\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";

    ASSERT_TRUE(wakeWindows(frame, 60000)) << "the page engine did not start";
    ASSERT_TRUE(command(frame, 100));   // New
    ASSERT_TRUE(type(frame, "ONE"));
    ASSERT_TRUE(command(frame, 875));   // the page stored as the event's line
    ASSERT_TRUE(command(frame, 212));   // Take to Video: the line's page reloaded, cued and taken
    EXPECT_TRUE(waitForFile(frames + "/frame000001.png", 30000)) << "the first take wrote no picture";
    ASSERT_TRUE(command(frame, 1218));  // Log Event: a second line
    ASSERT_TRUE(type(frame, "TWO"));
    ASSERT_TRUE(command(frame, 875));
    ASSERT_TRUE(command(frame, 212));
    EXPECT_TRUE(waitForFile(frames + "/frame000002.png", 30000)) << "the second take wrote no picture";
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    ASSERT_EQ(WaitForSingleObject(run.process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
    DWORD exitCode = 1;
    GetExitCodeProcess(run.process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    run.wait(1);

    // Two pictures of channel 1's program output, each at the configured size.
    for (const char* name : {"frame000001.png", "frame000002.png"}) {
        const std::string path = frames + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        int width = 0, height = 0;
        ASSERT_TRUE(imageSize(path, &width, &height)) << name;
        EXPECT_EQ(width, 320) << name;
        EXPECT_EQ(height, 240) << name;
    }
    // The typed texts reached the pages: the two takes show different pictures.
    EXPECT_NE(fileBytes(frames + "/frame000001.png"), fileBytes(frames + "/frame000002.png"));
    EXPECT_FALSE(run.exists("BOOT.DAT"));
}

// Two sessions taking to video into one picture folder: the second numbers its
// pictures after the first's, which stay as they were.
TEST(Program, ASecondSessionKeepsTheFirstSessionsPictures) {
    td_test::TempDir shared;
    const std::string frames = shared.file("frames");
    std::filesystem::create_directory(frames);
    std::string first;
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        ProbeRun run;
        run.program = ProbeRun::besideTests("titledesk.exe");
        run.env = {{"TD_TUNDRA_ANSWER", "7"}};
        run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\nJrxFrameFolder=" + frames + "\n");
        ASSERT_TRUE(run.start());
        HWND frame = waitForFrame(run, 60000);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(wakeWindows(frame, 60000));
        ASSERT_TRUE(command(frame, 100));
        ASSERT_TRUE(type(frame, session == 1 ? "ONE" : "TWO"));
        ASSERT_TRUE(command(frame, 875));
        ASSERT_TRUE(command(frame, 212));
        const std::string mine = frames + (session == 1 ? "/frame000001.png" : "/frame000002.png");
        EXPECT_TRUE(waitForFile(mine, 30000)) << mine;
        PostMessageA(frame, WM_COMMAND, 57665, 0);
        ASSERT_EQ(WaitForSingleObject(run.process.hProcess, 60000), WAIT_OBJECT_0);
        run.wait(1);
        if (session == 1) first = fileBytes(frames + "/frame000001.png");
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(fileBytes(frames + "/frame000001.png"), first) << "the second session wrote over the first's picture";
}
