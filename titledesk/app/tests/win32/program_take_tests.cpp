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
#include "program_driver.h"

using namespace program_driver;

namespace {

bool imageSize(const std::string& path, int* width, int* height) {
    ImageSourceRecord source{};
    source.form = KV_FORM_TAG;
    std::snprintf(source.path, sizeof source.path, "%s", path.c_str());
    if (kvConvert(&source, nullptr) != KV_OK) return false;
    *width = source.width;
    *height = source.height;
    return true;
}

struct OutputWindow {
    DWORD process;
    HWND window;
};
BOOL CALLBACK findOutputWindow(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<OutputWindow*>(p);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != f->process || std::string(name) != "Jrx32OutputWindow") return TRUE;
    f->window = w;
    return FALSE;
}

// The video processor's output window of the program comes above its frame (within
// the time given).
bool outputAboveFrame(const ProbeRun& run, HWND frame, DWORD limitMs) {
    for (DWORD waited = 0; waited <= limitMs; waited += 100) {
        OutputWindow f{run.process.dwProcessId, nullptr};
        EnumWindows(findOutputWindow, reinterpret_cast<LPARAM>(&f));
        for (HWND w = f.window ? GetTopWindow(nullptr) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == f.window) return true;
            if (w == frame) break;
        }
        Sleep(100);
    }
    return false;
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
    EXPECT_TRUE(outputAboveFrame(run, frame, 10000)) << "the output window stays behind the frame";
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
