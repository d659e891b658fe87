// The paint plug-in in the program (titledesk.exe in a process of its own):
// Tools > Emblemkit opens the logo view, the component bridge's paint family
// opens a paint document in a paint window that fills the view, at the video
// size of the settings file, and a pointer move over it shows the status line;
// a stroke painted there is exported and imported again, then goes through the
// scrap book onto the CG page and to air; the logo mode chosen early stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "probe_runner.h"
#include "program_driver.h"
#include "program_pictures.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)
// The bridge's Import/Export items of the plug-in's formats: import of entry 1
// ("Image as Paint Document"), export of entry 2 ("Paint Document as Image").
constexpr UINT kImportImageAsDocument = 3001, kExportDocumentAsImage = 3017;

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

// The columns of a picture's row whose colour is white.
std::vector<int> whiteColumns(const Picture& p, int y) {
    std::vector<int> columns;
    for (int x = 0; x < p.width; ++x)
        if (Picture::rgb(p.at(x, y)) == 0xFFFFFF) columns.push_back(x);
    return columns;
}

int pointerX(const std::string& status) {
    int x = -1, y = -1;
    const size_t at = status.find("(x:");
    if (at == std::string::npos || std::sscanf(status.c_str() + at, "(x: %d, y: %d)", &x, &y) != 2) return -1;
    return x;
}

// The program started at 320 x 240 with the file dialogs' answers, a new job
// opened (New, 100) and Tools > Emblemkit chosen at once: the paint document's
// window of the logo view (null when the start or the view failed).
struct LogoInANewJob {
    HWND frame = nullptr, paint = nullptr;
};
LogoInANewJob openLogoViewInANewJob(ProbeRun& run, const std::string& files) {
    LogoInANewJob p;
    p.frame = startWithPictures(run, "HorzResolution=320\nVertResolution=240\n", {{"TD_TUNDRA_FILES", files}});
    if (!p.frame || !command(p.frame, 100)) return p;
    PostMessageA(p.frame, WM_COMMAND, kEmblemkitCommand, 0);
    waitFor([&] { return (p.paint = paintDocumentWindow(p.frame)) != nullptr; }, 30000);
    return p;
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

// Tools > Emblemkit right after a new job, while the page engine's start is still
// settling: the logo mode stays, so the paint tools bar stays shown and the
// bridge's export reaches the plug-in (a CG mode coming back late would hide the
// bar and hand the export to the CG engine).
TEST(Program, TheLogoModeStaysWhenChosenRightAfterANewJob) {
    ProbeRun run;
    const std::string picture = run.dir.file("picture.png");
    const LogoInANewJob logo = openLogoViewInANewJob(run, picture);
    HWND frame = logo.frame;
    ASSERT_NE(frame, nullptr) << "the program did not start";
    ASSERT_NE(logo.paint, nullptr) << "the logo view shows no paint window";
    PostMessageA(frame, WM_COMMAND, kExportDocumentAsImage, 0);
    EXPECT_TRUE(waitForFile(picture, 30000)) << "the export did not reach the plug-in";
    HWND palette = descendant(frame, 11041);
    ASSERT_NE(palette, nullptr) << "no paint tools bar";
    EXPECT_TRUE(IsWindowVisible(palette)) << "the paint tools bar was hidden: the program left the logo mode";
    ASSERT_NO_FATAL_FAILURE(exitProgramCleanly(run, frame));
}

// From the main program, in a new job: a stroke with the palette's Brush, saved
// through the bridge's image export, loaded again as the document through its
// import and saved again, then added to the scrap book from the logo view, dropped
// on the CG page and taken to video.
TEST(Program, PaintsAStrokeSavesReloadsAndPutsItOnThePage) {
    ProbeRun run;
    const std::string stroke = run.dir.file("stroke.png"), reloaded = run.dir.file("reloaded.png");
    // The dialogs: the export's, the import's, the export's.
    const LogoInANewJob logo = openLogoViewInANewJob(run, stroke + "|" + stroke + "|" + reloaded);
    HWND frame = logo.frame, paint = logo.paint;
    ASSERT_NE(frame, nullptr) << "the program did not start";
    ASSERT_NE(paint, nullptr) << "the logo view shows no paint window";
    const std::string onAir = run.dir.file("frames") + "/frame000001.png";
    // The document fills the window from its top-left corner at zoom 1: the main
    // frame maximised and the view's frame at the workspace's top left show it whole.
    PostMessageA(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(waitFor([&] { return IsZoomed(frame) != 0; }, 10000));
    SetWindowPos(mdiChildOf(paint), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND palette = descendant(frame, 11041);
    ASSERT_NE(palette, nullptr) << "no paint tools bar";
    HWND brush = GetDlgItem(palette, 30903);
    ASSERT_NE(brush, nullptr) << "the bar holds no palette";
    PostMessageA(brush, BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return (ask(brush, 1035, 0, 0) & 1) != 0; }, 10000)) << "the Brush tool is not chosen";
    HWND status = waitForDescendant(frame, "msctls_statusbar32", 1000);
    ASSERT_NE(status, nullptr);
    const std::string size = statusAfterMove(paint, status, 100, 100, textOf(status));
    EXPECT_EQ(size.rfind("320 x 240", 0), 0u) << size;
    RECT client{};
    GetClientRect(paint, &client);
    ASSERT_GT(client.right, 300);
    ASSERT_GT(client.bottom, 120);

    // White chosen on the Color page (its foreground starts black), the stroke
    // along row 120 from x 20 to 300, then the export: all posted, so the export
    // comes after the stroke.
    ASSERT_TRUE(pickColour(frame, RGB(255, 255, 255))) << "no picker on the Color page";
    postStroke(paint, 20, 300, 120);
    PostMessageA(frame, WM_COMMAND, kExportDocumentAsImage, 0);
    ASSERT_TRUE(waitForFile(stroke, 30000)) << "the export wrote no picture";
    Picture saved;
    ASSERT_TRUE(waitFor([&] { return readPicture(stroke, &saved); }, 10000));
    ASSERT_EQ(saved.width, 320);
    ASSERT_EQ(saved.height, 240);
    EXPECT_EQ(Picture::rgb(saved.at(160, 120)), 0xFFFFFFu) << "the stroke";
    EXPECT_EQ(Picture::rgb(saved.at(160, 100)), 0u) << "beside it the clear document";
    // White along the whole drag, unbroken, and nowhere on row 100.
    const std::vector<int> row = whiteColumns(saved, 120);
    ASSERT_FALSE(row.empty());
    EXPECT_LE(row.front(), 30);
    EXPECT_GE(row.back(), 290);
    EXPECT_EQ(int(row.size()), row.back() - row.front() + 1) << "the stroke is broken";
    EXPECT_TRUE(whiteColumns(saved, 100).empty()) << "white above the stroke";

    // Imported as the document and exported again: the same picture.
    for (UINT id : {kImportImageAsDocument, kExportDocumentAsImage}) PostMessageA(frame, WM_COMMAND, id, 0);
    ASSERT_TRUE(waitForFile(reloaded, 30000)) << "the second export wrote no picture";
    Picture again;
    ASSERT_TRUE(waitFor([&] { return readPicture(reloaded, &again); }, 10000));
    EXPECT_EQ(again.width, saved.width);
    EXPECT_EQ(again.height, saved.height);
    EXPECT_TRUE(again.pixels == saved.pixels) << "the reloaded document differs";

    // To the page: the paint document into the scrap book, CG mode, the scrap
    // book's item dropped on the page, the page stored as the line and taken.
    for (UINT id : {21033u, 128u, 21035u, 875u, 212u}) PostMessageA(frame, WM_COMMAND, id, 0);
    ASSERT_TRUE(waitForFile(onAir, 30000)) << "the take wrote no picture";
    Picture taken;
    ASSERT_TRUE(waitFor([&] { return readPicture(onAir, &taken); }, 10000));
    ASSERT_EQ(taken.width, 320);
    ASSERT_EQ(taken.height, 240);
    const std::vector<int> aired = whiteColumns(taken, 120);
    ASSERT_FALSE(aired.empty()) << "no stroke on air";
    EXPECT_LE(aired.front(), 30);
    EXPECT_GE(aired.back(), 290);
    EXPECT_TRUE(whiteColumns(taken, 100).empty()) << "white above the stroke on air";

    ASSERT_NO_FATAL_FAILURE(exitProgramCleanly(run, frame));
}
