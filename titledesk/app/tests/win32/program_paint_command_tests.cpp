// The paint view's commands in the program (titledesk.exe in a process of its
// own), sent to the paint window as the menu and the accelerators send them: a
// brush stroke undone (its pixels read from the screen), a rectangle cropped to
// and the crop undone, and the Image and Canvas Size dialog answered; the
// document's size is read from the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)
constexpr WPARAM kUndo = 30470, kCrop = 30482, kImageAndCanvasSize = 30475;
constexpr WPARAM kBrushTool = 30903, kRectangleTool = 30921;

struct Program {
    ProbeRun run;
    HWND frame = nullptr, paint = nullptr, status = nullptr;

    // Started over a 320 x 240 video size with Tools > Emblemkit's paint window;
    // message boxes answered "No" (the changed document and job are not kept).
    void open() {
        run.program = ProbeRun::besideTests("titledesk.exe");
        run.env = {{"TD_TUNDRA_ANSWER", "7"}};
        run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
        ASSERT_TRUE(run.start());
        frame = waitForFrame(run, 60000);
        ASSERT_NE(frame, nullptr) << "the program did not finish its start";
        PostMessageA(frame, WM_COMMAND, kEmblemkitCommand, 0);
        ASSERT_TRUE(waitFor([&] { return (paint = paintDocumentWindow(frame)) != nullptr; }, 30000))
            << "the logo view shows no paint window";
        ASSERT_TRUE(waitFor([&] { return (status = descendantOfClass(frame, "msctls_statusbar32")) != nullptr; }, 5000));
        // The whole paint window in sight, the document at its top left.
        PostMessageA(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        EXPECT_TRUE(waitFor([&] { return IsZoomed(frame) != 0; }, 10000));
        SetWindowPos(mdiChildOf(paint), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void command(WPARAM id) { PostMessageA(paint, WM_COMMAND, id, 0); }
    // A tool chosen before the drag that uses it: sent, so the tool is set before
    // the drag's posted pointer messages are.
    void tool(WPARAM id) { ask(paint, WM_COMMAND, id, 0); }
    // The document's size as the status line gives it after a pointer move.
    std::string size() {
        ask(paint, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        const std::string line = textOf(status);
        return line.substr(0, line.find("  ("));
    }
    bool sizeBecomes(const std::string& expected) {
        return waitFor([&] { return size() == expected; }, 15000);
    }
    void drag(int x0, int y0, int x1, int y1) {
        PostMessageA(paint, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        for (int i = 1; i <= 10; ++i)
            PostMessageA(paint, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10));
        PostMessageA(paint, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
    }
};

// The paint window's client area as the screen shows it (0x00RRGGBB).
std::vector<uint32_t> screenRow(HWND w, int y, int width) {
    POINT origin{0, y};
    ClientToScreen(w, &origin);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    HDC screen = GetDC(nullptr);
    for (int x = 0; x < width; ++x) row[size_t(x)] = GetPixel(screen, origin.x + x, origin.y) & 0xFFFFFF;
    ReleaseDC(nullptr, screen);
    return row;
}

int whiteBetween(const std::vector<uint32_t>& row, int x0, int x1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += row[size_t(x)] == 0xFFFFFF;  // GetPixel's 0x00BBGGRR: white either way
    return n;
}

}  // namespace

// The Rectangle tool's drag from (20, 30) to (120, 90) selects 101 x 61 pixels
// (both corners included); Crop to Selection makes that the document, Undo
// brings the whole document back.
TEST(ProgramPaintCommands, ACropToARectangleAndItsUndo) {
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    EXPECT_TRUE(p.sizeBecomes("320 x 240")) << p.size();
    p.tool(kRectangleTool);
    p.drag(20, 30, 120, 90);
    p.command(kCrop);
    EXPECT_TRUE(p.sizeBecomes("101 x 61")) << p.size();
    p.command(kUndo);
    EXPECT_TRUE(p.sizeBecomes("320 x 240")) << p.size();
    endProgram(p.run, p.frame);
}

// Image and Canvas Size: the dialog of the program's paint view takes a new
// width and its OK resizes the document around its centre.
TEST(ProgramPaintCommands, TheImageAndCanvasSizeDialogResizesTheDocument) {
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.command(kImageAndCanvasSize);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowA("#32770", "Image & Canvas Size")) != nullptr; }, 15000))
        << "no Image & Canvas Size dialog";
    HWND width = GetDlgItem(dialog, 31610);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(ask(width, 1312, 0x1000, 0), 320) << "the document's width";
    PostMessageA(width, 1313, 0x1000, 400);  // a whole number, by value
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(31610, 8), LPARAM(width));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }, 10000));
    EXPECT_TRUE(p.sizeBecomes("400 x 240")) << p.size();
    endProgram(p.run, p.frame);
}

// Ctrl+Z's command after a brush stroke along window row 100: the white stroke
// shows, and after the undo the document's checks show there again.
TEST(ProgramPaintCommands, UndoTakesABrushStrokeBack) {
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    // Posted: it still comes before the stroke's posted messages. Sent from here,
    // on an X display the title page's window was left in front of the paint
    // window by the time the undo's pixels were read.
    p.command(kBrushTool);
    ASSERT_TRUE(pickColour(p.frame, RGB(255, 255, 255))) << "white on the Color page";
    // The transparent document drawn: its white and grey checks show, unless the
    // display keeps no pictures (a headless driver reads one colour everywhere).
    auto checksShow = [&] {
        const int white = whiteBetween(screenRow(p.paint, 100, 300), 60, 240);
        return white > 20 && white < 160;
    };
    const bool keepsPictures = waitFor(checksShow, 10000);
    postStroke(p.paint, 40, 260, 100);
    EXPECT_TRUE(p.sizeBecomes("320 x 240"));
    if (!keepsPictures) {
        endProgram(p.run, p.frame);
        if (std::getenv("TD_SCREEN_REQUIRED")) FAIL() << "the display keeps no pictures";
        GTEST_SKIP() << "the display keeps no pictures (a headless driver): the stroke's pixels cannot be read";
    }
    EXPECT_TRUE(waitFor([&] { return whiteBetween(screenRow(p.paint, 100, 300), 60, 240) == 181; }, 10000))
        << "white along the stroke: " << whiteBetween(screenRow(p.paint, 100, 300), 60, 240);
    p.command(kUndo);
    EXPECT_TRUE(waitFor(checksShow, 10000)) << "the checks show again after the undo: white "
                                            << whiteBetween(screenRow(p.paint, 100, 300), 60, 240);
    endProgram(p.run, p.frame);
}
