// The wiring inside the program: titledesk.exe started with its CG view, the page
// engine and the frame report every table entry and registered window that no part
// of them filled; the program leaves none.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "probe_runner.h"
#include "program_driver.h"

namespace {

using namespace program_driver;

// The engine's report once its start has ended: "-" when it wrote none.
std::string engineReport(ProbeRun& run) {
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}, {"TD_ENGINE_WIRING_REPORT", "1"}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    // Every failure return begins with "-", so a caller can tell a failed start from an empty
    // report, which means that nothing was left unset.
    if (!run.start()) return "- (not started)";
    HWND frame = waitForFrame(run, 60000);
    if (!frame) return "- (no frame)";
    // The engine starts on its first routed message, so the windows are woken before the report is
    // read; a frame alone does not show that the engine has started.
    if (!wakeWindows(frame, 60000)) return "- (the engine did not start)";
    std::string report = run.file("engine_wiring.txt");
    // Posted, not sent, so the test does not block inside the frame's exit handling; the wait
    // below gives the program up to a minute to end.
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    run.wait(60000);
    return report;
}

// The report's lines of these tables.
std::string linesOf(const std::string& report, std::initializer_list<const char*> tables) {
    std::string out;
    size_t at = 0;
    // With "A.x\nB.y", the first pass takes "A.x" and moves to 4; the second finds no newline,
    // takes the rest and ends the loop.
    while (at < report.size()) {
        const size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The added dot makes the whole table name match: "RenderHooks" takes "RenderHooks.x" but
        // not "RenderHooksExtra.x".
        for (const char* t : tables)
            if (line.rfind(std::string(t) + ".", 0) == 0) out += line + "\n";
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return out;
}

TEST(ProgramWiring, EngineCommandSeamsAreSet) {
    ProbeRun run;
    const std::string report = engineReport(run);
    // An empty report passes here, since substr(0, 1) of an empty string is empty and does not
    // throw.
    ASSERT_NE(report.substr(0, 1), "-") << "the engine wrote no report: " << report;
    EXPECT_EQ(linesOf(report, {"CommandSeams", "DataSources", "ScrapBook", "EngineNeighbourHooks"}), "")
        << "unset in the running program";
}

TEST(ProgramWiring, EngineEditorHooksAreSet) {
    ProbeRun run;
    const std::string report = engineReport(run);
    ASSERT_NE(report.substr(0, 1), "-") << "the engine wrote no report: " << report;
    EXPECT_EQ(linesOf(report, {"RenderHooks", "TextModelHooks", "EditorWindowLayer", "EditModeSwitchHooks",
                               "ViewEditHandlers", "StylePageHooks"}),
              "")
        << "unset in the running program";
    // Stricter than the check above: a line from a table not named there fails here too.
    EXPECT_EQ(report, "") << "every entry the engine checks";
}

TEST(ProgramWiring, FrameHooksAreSet) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}, {"TD_FRAME_WIRING_REPORT", "1"}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    const std::string path = run.dir.file("frame_wiring.txt");
    // An empty report is the passing result, so the file must be seen to exist before its content
    // counts.
    ASSERT_TRUE(waitForFile(path, 30000)) << "the frame wrote no report";
    const std::string report = fileBytes(path);
    endProgram(run, frame);
    EXPECT_EQ(report, "") << "unset in the running program";
}

}  // namespace
