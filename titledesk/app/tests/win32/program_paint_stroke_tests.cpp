// Painting in the program (titledesk.exe in a process of its own): Tools >
// Emblemkit opens the paint view, the Color page's picker chooses red, the
// palette's Brush tool drags a stroke over the paint window with posted pointer
// messages and the red stroke shows on the screen; the logo view opens again
// after its frame was closed; the colour chips changed in one session show in
// the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)

HWND waitForClass(HWND root, const char* name, DWORD limitMs) {
    HWND found = nullptr;
    waitFor([&] { return (found = descendantOfClass(root, name)) != nullptr; }, limitMs);
    return found;
}

// The paint window's client area as the screen shows it (0x00RRGGBB).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * width + x]; }
};

Picture screenPicture(HWND w) {
    Picture p;
    RECT r{};
    GetClientRect(w, &r);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    p.width = r.right;
    p.height = r.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bm);
    HDC screen = GetDC(nullptr);
    BitBlt(memory, 0, 0, p.width, p.height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    p.px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(p.width) * p.height);
    for (uint32_t& v : p.px) v &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bm);
    DeleteDC(memory);
    return p;
}

// The program started over a 320 x 240 video size, and Tools > Emblemkit's paint
// window. The exit asks whether to keep the job's changed pages: "No".
void openPaintView(ProbeRun& run, HWND* frame, HWND* paint) {
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "7"}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(run.start());
    *frame = waitForFrame(run, 60000);
    ASSERT_NE(*frame, nullptr) << "the program did not finish its start";
    PostMessageA(*frame, WM_COMMAND, kEmblemkitCommand, 0);
    waitFor([&] { return (*paint = paintDocumentWindow(*frame)) != nullptr; }, 30000);
    ASSERT_NE(*paint, nullptr) << "the logo view shows no paint window";
}

constexpr int kChipScroll = 31741, kFirstChip = 31236;

}  // namespace

// The stroke runs along window row 100 from x 40 to 260 (the 320 x 240 document
// fills the window at zoom 1 from its top-left corner): a press, a move and a
// stroke tick every 20 pixels, a release.
TEST(ProgramPaintStroke, ABrushDragShowsOnThePaintWindow) {
    ProbeRun run;
    HWND frame = nullptr, paint = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPaintView(run, &frame, &paint));
    HWND palette = descendant(frame, 11041);
    ASSERT_NE(palette, nullptr);
    HWND brush = GetDlgItem(palette, 30903);
    ASSERT_NE(brush, nullptr);
    PostMessageA(brush, BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return (ask(brush, 1035, 0, 0) & 1) != 0; }, 10000)) << "the Brush tool is not chosen";
    HWND status = waitForClass(frame, "msctls_statusbar32", 1000);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(pickColour(frame, RGB(255, 0, 0))) << "no picker on the Color page";

    // The whole paint window in sight: the main frame maximised, the view's frame
    // at the top left of the workspace.
    PostMessageA(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(waitFor([&] { return IsZoomed(frame) != 0; }, 10000));
    SetWindowPos(mdiChildOf(paint), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The picture once the view has drawn the transparent document, whose light
    // checks show: two reads alike (a display that keeps no pictures reads black).
    auto blank = [](const Picture& p) { return std::count(p.px.begin(), p.px.end(), 0u) == ptrdiff_t(p.px.size()); };
    Picture before = screenPicture(paint);
    waitFor([&] {
        Picture now = screenPicture(paint);
        const bool drawn = now.px == before.px && now.at(now.width / 2, now.height / 2) != 0 &&
                           std::count(now.px.begin(), now.px.end(), 0xFFFFFFu) > 0;
        before = now;
        return drawn || blank(now);
    }, 10000);
    ASSERT_GT(before.width, 270);
    ASSERT_GT(before.height, 110);
    postStroke(paint, 40, 260, 100);
    // The press showed the Brush tool's hint on the status line.
    EXPECT_TRUE(waitFor([&] { return textOf(status).find("Brush tool") != std::string::npos; }, 10000)) << textOf(status);

    // The transparent document shows the workspace's checks; the red stroke
    // covers them along its row and leaves the rows beyond its tip alone.
    if (blank(before)) {
        endProgram(run, frame);
        // The screen entry of this case runs on a display that keeps them.
        if (std::getenv("TD_SCREEN_REQUIRED")) FAIL() << "the display keeps no pictures";
        GTEST_SKIP() << "the display keeps no pictures (a headless driver): the stroke's pixels cannot be read";
    }
    auto redRow = [](const Picture& p) {
        int red = 0;
        for (int x = 44; x <= 256; ++x) red += p.at(x, 100) == 0xFF0000;
        return red;
    };
    Picture after;
    EXPECT_TRUE(waitFor([&] {
        after = screenPicture(paint);
        return redRow(after) == 213;
    }, 10000)) << "red along the stroke: " << redRow(after) << " of 213 (at x 150: " << std::hex << after.at(150, 100)
                << ")";
    // Beside the stroke the checks still show (grey and white, no red).
    auto checks = [&](int x0, int x1, int y) {
        int grey = 0;
        for (int x = x0; x <= x1; ++x) grey += after.at(x, y) != 0xFF0000;
        return grey;
    };
    EXPECT_GT(checks(40, 260, 90), 50) << "above the stroke";
    EXPECT_GT(checks(40, 260, 110), 50) << "below the stroke";
    EXPECT_GT(checks(0, 30, 100), 5) << "before the stroke's start";
    EXPECT_GT(checks(272, 300, 100), 5) << "past the stroke's end";

    endProgram(run, frame);
}

// Closing the logo view's frame destroys it (the document closes); F8 opens a
// new one, whose paint window follows the pointer.
TEST(ProgramPaintStroke, F8OpensTheLogoViewAgainAfterItsFrameWasClosed) {
    ProbeRun run;
    HWND frame = nullptr, paint = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPaintView(run, &frame, &paint));
    HWND child = mdiChildOf(paint);
    ASSERT_NE(child, nullptr);
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(child); }, 10000)) << "the logo frame stays";

    PostMessageA(frame, WM_COMMAND, kEmblemkitCommand, 0);
    HWND again = nullptr;
    ASSERT_TRUE(waitFor([&] {
        again = paintDocumentWindow(frame);
        return again && IsWindowVisible(again);
    }, 15000)) << "F8 did not open the logo view again";
    EXPECT_NE(mdiChildOf(again), child);
    HWND status = waitForClass(frame, "msctls_statusbar32", 1000);
    ASSERT_NE(status, nullptr);
    ask(again, WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    EXPECT_TRUE(waitFor([&] { return textOf(status).rfind("320 x 240  (x: ", 0) == 0; }, 10000)) << textOf(status);

    endProgram(run, frame);
}

// The chip grid's last row is empty with the 75 default chips: the picker's red
// appended there (the chip's second kind of click) is saved to the chips file in
// the program's folder, and the next start of the program shows the chip.
TEST(ProgramPaintStroke, ChipsSavedInOneSessionShowInTheNext) {
    ProbeRun run;
    HWND frame = nullptr, paint = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPaintView(run, &frame, &paint));
    HWND page = colourPage(frame);
    ASSERT_NE(page, nullptr);
    HWND scroll = GetDlgItem(page, kChipScroll);
    EXPECT_EQ(ask(scroll, 1312, 0x1002, 0), 11) << "75 chips: 16 rows, 11 to scroll";
    auto showLastRow = [&] {
        ask(scroll, 1313, 0x1000, 11);
        ask(page, WM_COMMAND, MAKEWPARAM(kChipScroll, 8), LPARAM(scroll));
    };
    showLastRow();
    HWND empty = GetDlgItem(page, kFirstChip + 20);
    const LRESULT structure = 0xF000;  // the button's look: flat past the end, semi-flat on a chip
    EXPECT_EQ(ask(empty, 1036, 0, 0) & structure, 0x9000);
    ASSERT_TRUE(pickColour(frame, RGB(255, 0, 0)));
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(kFirstChip + 20, 18), LPARAM(empty));
    EXPECT_TRUE(waitFor([&] { return (ask(empty, 1036, 0, 0) & structure) == 0xB000; }, 10000)) << "no chip appended";
    endProgram(run, frame);
    const std::string chips = run.file("velpaint.colors");
    ASSERT_EQ(chips.size(), 4u + 76 * 4);
    EXPECT_EQ(chips.substr(0, 4), std::string("\x4C\0\0\0", 4));
    EXPECT_EQ(chips.substr(4 + 75 * 4), std::string("\xFF\0\0\0", 4)) << "red, 0x00BBGGRR";

    ASSERT_NO_FATAL_FAILURE(openPaintView(run, &frame, &paint));
    page = colourPage(frame);
    ASSERT_NE(page, nullptr);
    scroll = GetDlgItem(page, kChipScroll);
    showLastRow();
    EXPECT_EQ(ask(GetDlgItem(page, kFirstChip + 20), 1036, 0, 0) & structure, 0xB000) << "the chip of the first session";
    EXPECT_EQ(ask(GetDlgItem(page, kFirstChip + 21), 1036, 0, 0) & structure, 0x9000);
    endProgram(run, frame);
    EXPECT_EQ(run.file("velpaint.colors"), chips);
}
