// The paint plug-in in the program (titledesk.exe in a process of its own):
// Tools > Emblemkit opens the logo view, the component bridge's paint family
// opens a paint document in a paint window that fills the view, at the video
// size of the settings file, and a pointer move over it shows the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)

HWND waitForDescendant(HWND root, const char* className, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        if (HWND w = descendantOfClass(root, className)) return w;
        Sleep(50);
    }
    return nullptr;
}

// The status line after a pointer move to the client point, once it changed.
std::string statusAfterMove(HWND paint, HWND status, int x, int y, const std::string& before) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(paint, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), SMTO_NORMAL, 30000, &answer);
    for (DWORD waited = 0; waited < 10000; waited += 50) {
        const std::string now = textOf(status);
        if (now != before) return now;
        Sleep(50);
    }
    return before;
}

int pointerX(const std::string& status) {
    int x = -1, y = -1;
    const size_t at = status.find("(x:");
    if (at == std::string::npos || std::sscanf(status.c_str() + at, "(x: %d, y: %d)", &x, &y) != 2) return -1;
    return x;
}

}  // namespace

TEST(ProgramPaint, TheLogoViewOpensAPaintDocumentAtTheVideoSize) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "6"}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";

    ASSERT_TRUE(command(frame, kEmblemkitCommand));
    HWND paint = nullptr;
    waitFor([&] { return (paint = paintDocumentWindow(frame)) != nullptr; }, 30000);
    ASSERT_NE(paint, nullptr) << "the logo view shows no paint window";
    HWND view = GetParent(paint);
    RECT paintClient{}, viewClient{};
    GetClientRect(paint, &paintClient);
    GetClientRect(view, &viewClient);
    EXPECT_EQ(paintClient.right, viewClient.right) << "the paint window does not fill the logo view";
    EXPECT_EQ(paintClient.bottom, viewClient.bottom);
    EXPECT_TRUE(IsWindowVisible(paint));
    // The frame holding the view carries the plug-in's name.
    EXPECT_NE(textOf(GetParent(view)).find("Emblemkit"), std::string::npos) << textOf(GetParent(view));

    // A pointer move: the document's size, the pointer in image pixels and the zoom.
    HWND status = waitForDescendant(frame, "msctls_statusbar32", 1000);
    ASSERT_NE(status, nullptr);
    const std::string first = statusAfterMove(paint, status, viewClient.right / 2, viewClient.bottom / 2, textOf(status));
    EXPECT_EQ(first.rfind("320 x 240  (x: ", 0), 0u) << first;
    EXPECT_NE(first.find("Zoom: 100.0%"), std::string::npos) << first;
    const std::string second = statusAfterMove(paint, status, viewClient.right / 2 + 10, viewClient.bottom / 2, first);
    EXPECT_EQ(pointerX(second) - pointerX(first), 10) << first << " / " << second;

    endProgram(run, frame);
}
