// The logo view's still to air in the program (titledesk.exe in a process of its
// own): Take to Video in the logo view hands the paint document to the video
// processor through the component bridge's exchange with its video endpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "probe_runner.h"
#include "program_driver.h"
#include "program_pictures.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)
constexpr UINT kTakeToVideo = 212;

// The status line after a pointer move to the paint window's client point, once
// it changed.
std::string statusAfterMove(HWND paint, HWND status, int x, int y, const std::string& before) {
    ask(paint, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    std::string now = before;
    waitFor([&] { return (now = textOf(status)) != before; }, 10000);
    return now;
}

// The document's size and the document pixel under the pointer, as the status
// line gives them ("W x H  (x: X, y: Y) ..."); false when it gives none.
bool readStatus(const std::string& status, SIZE* document, POINT* pointer) {
    int w = 0, h = 0, x = 0, y = 0;
    const size_t at = status.find("(x:");
    if (std::sscanf(status.c_str(), "%d x %d", &w, &h) != 2 || at == std::string::npos ||
        std::sscanf(status.c_str() + at, "(x: %d, y: %d)", &x, &y) != 2)
        return false;
    *document = SIZE{w, h};
    *pointer = POINT{x, y};
    return true;
}

HWND waitForClass(HWND root, const char* name, DWORD limitMs) {
    HWND found = nullptr;
    waitFor([&] { return (found = descendantOfClass(root, name)) != nullptr; }, limitMs);
    return found;
}

}  // namespace

// Take to Video in the logo view with no size keys in the settings: the video
// format's record says 640 x 480, the processor and the paint document keep their
// default 720 x 486. A Brush stroke across the paint window goes to air on the
// processor's frame where the document has it: the still handed to the processor
// is the whole document, of the processor's frame size (none of its rows cut or
// read past), the stroke at the document pixels the status line named under its
// ends.
TEST(ProgramLogoTake, TheLogoViewsStillGoesToAirInTheProcessorsFrame) {
    ProbeRun run;
    HWND frame = startWithPictures(run, "");
    ASSERT_NE(frame, nullptr) << "the program did not start";
    ASSERT_TRUE(command(frame, kEmblemkitCommand));
    HWND paint = waitForClass(frame, "PNTWindow", 30000);
    ASSERT_NE(paint, nullptr) << "the logo view shows no paint window";
    HWND palette = descendant(frame, 11041);
    ASSERT_NE(palette, nullptr) << "the logo view has no tool palette";
    // Where the stroke's ends lie on the document, as the status line tells.
    HWND status = waitForClass(frame, "msctls_statusbar32", 1000);
    ASSERT_NE(status, nullptr);
    const std::string atStart = statusAfterMove(paint, status, 40, 100, textOf(status));
    const std::string atEnd = statusAfterMove(paint, status, 260, 100, atStart);
    SIZE document{};
    POINT start{}, end{};
    ASSERT_TRUE(readStatus(atStart, &document, &start) && readStatus(atEnd, &document, &end)) << atStart;
    ASSERT_TRUE(end.x > start.x && end.y == start.y) << atStart << " / " << atEnd;
    PostMessageA(GetDlgItem(palette, 30903), BM_CLICK, 0, 0);  // the Brush tool
    postStroke(paint, 40, 260, 100);
    // The take after the stroke: a posted command comes after the posted pointer.
    PostMessageA(frame, WM_COMMAND, kTakeToVideo, 0);
    const std::string shown = run.dir.file("frames") + "/frame000001.png";
    EXPECT_TRUE(waitForFile(shown, 30000)) << "the logo view took nothing to air";
    Picture p;
    EXPECT_TRUE(waitFor([&] { return readPicture(shown, &p); }, 10000));
    endProgram(run, frame);

    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 486);
    // The document is of the processor's size, so its pixels keep their places.
    EXPECT_EQ(document.cx, p.width);
    EXPECT_EQ(document.cy, p.height);
    // The painted pixels' bounds.
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Picture::alpha(p.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the still on air holds no stroke";
    EXPECT_NEAR((top + bottom) / 2.0, start.y, 1.5) << top << ".." << bottom;
    EXPECT_NEAR((left + right) / 2.0, (start.x + end.x) / 2.0, 1.5) << left << ".." << right;
    EXPECT_GE(right - left, end.x - start.x) << "the stroke is cut";
}
