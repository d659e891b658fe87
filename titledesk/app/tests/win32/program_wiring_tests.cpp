// The page engine's wiring inside the program: titledesk.exe started with its
// CG view, the engine reports every table entry and registered window that no
// part of it filled; the program's engine leaves none.
#include <gtest/gtest.h>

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
    if (!run.start()) return "- (not started)";
    HWND frame = waitForFrame(run, 60000);
    if (!frame) return "- (no frame)";
    if (!wakeWindows(frame, 60000)) return "- (the engine did not start)";
    std::string report = run.file("engine_wiring.txt");
    PostMessageA(frame, WM_COMMAND, 57665, 0);  // Exit
    run.wait(60000);
    return report;
}

TEST(ProgramWiring, EngineCommandSeamsAreSet) {
    ProbeRun run;
    const std::string report = engineReport(run);
    ASSERT_NE(report.substr(0, 1), "-") << "the engine wrote no report: " << report;
    EXPECT_EQ(report, "") << "unset in the running program:\n" << report;
}

}  // namespace
