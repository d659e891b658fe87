// The paint plug-in's tool palette and tool-options panel in the program
// (titledesk.exe in a process of its own): the paint tools bar is the plug-in's
// palette with its tool attached, the logo bar holds the panel with the Brush
// page, a group's pop-up brings another member into view, a tool button's choice
// reaches the panel, the options list picks the tool on the palette and the tip
// window's drag sizes the brush.
#include <gtest/gtest.h>

#include <string>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)

LRESULT ask(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 30000, &answer);
    return LRESULT(answer);
}

bool pressed(HWND button) { return (ask(button, 1035, 0, 0) & 1) != 0; }

HWND waitForId(HWND root, int id, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        if (HWND w = descendant(root, id)) return w;
        Sleep(50);
    }
    return nullptr;
}

RECT rectIn(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

struct PopupSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK findPopup(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<PopupSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (pid == s->process && IsWindowVisible(w) && lstrcmpA(cls, "#32770") == 0 && GetDlgItem(w, 30932)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND waitForPopup(HWND frame, DWORD limitMs) {
    PopupSearch s{0, nullptr};
    GetWindowThreadProcessId(frame, &s.process);
    for (DWORD waited = 0; waited < limitMs && !s.found; waited += 50) {
        EnumWindows(findPopup, LPARAM(&s));
        if (!s.found) Sleep(50);
    }
    return s.found;
}

}  // namespace

TEST(ProgramPaintPanel, ThePaletteAndTheBrushPageDriveTheTools) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", "6"}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    // Posted as the menu's command comes: the panel's fields take their values
    // through pointers, which a control refuses inside a call from another process.
    PostMessageA(frame, WM_COMMAND, kEmblemkitCommand, 0);
    ASSERT_NE(waitForId(frame, 31038, 30000), nullptr) << "no Brush page";

    // The paint tools bar is the plug-in's palette; opening the view attached it (tool 39).
    HWND palette = descendant(frame, 11041);
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(palette) != 0; }, 5000)) << "the paint tools bar is hidden";
    HWND alphaAdd = GetDlgItem(palette, 30902);
    ASSERT_NE(alphaAdd, nullptr) << "the palette's buttons";
    EXPECT_TRUE(waitFor([&] { return pressed(alphaAdd); }, 5000));

    // The panel sits in the logo bar.
    HWND logoBar = descendant(frame, 11040);
    ASSERT_NE(logoBar, nullptr);
    HWND options = descendant(logoBar, 31038);
    ASSERT_NE(options, nullptr) << "the tool-options panel is not in the logo bar";
    EXPECT_TRUE(IsWindowVisible(options)) << "the Brush page is hidden";
    RECT barAt{}, frameAt{};
    GetWindowRect(palette, &barAt);
    GetWindowRect(frame, &frameAt);
    EXPECT_LE(barAt.right, frameAt.right) << "the paint tools bar lies outside the frame";
    EXPECT_EQ(ask(options, CB_GETCOUNT, 0, 0), 19);
    EXPECT_EQ(ask(options, CB_GETCURSEL, 0, 0), 0);

    // A right click on the selection group: the pop-up, the third member chosen.
    HWND rect = GetDlgItem(palette, 30921), scan = GetDlgItem(palette, 30932);
    ASSERT_TRUE(rect && scan);
    const RECT shownAt = rectIn(palette, rect);
    PostMessageA(palette, WM_COMMAND, MAKEWPARAM(30921, 0x12), LPARAM(rect));
    HWND popup = waitForPopup(frame, 10000);
    ASSERT_NE(popup, nullptr) << "the group's pop-up did not open";
    PostMessageA(GetDlgItem(popup, 30932), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(popup); }, 10000));
    EXPECT_TRUE(waitFor([&] {
        const RECT now = rectIn(palette, scan);
        return EqualRect(&now, &shownAt) != 0;
    }, 5000)) << "the chosen member did not take the visible place";
    EXPECT_TRUE(pressed(scan));

    // A tool button's command goes on to the paint window, whose tool choice the
    // panel follows: the Clone tool's options entry.
    PostMessageA(GetDlgItem(palette, 30910), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return ask(options, CB_GETCURSEL, 0, 0) == 8; }, 10000)) << ask(options, CB_GETCURSEL, 0, 0);

    // The options list's "Offset" picks the Offset tool on the palette.
    HWND page = GetParent(options);
    ask(options, CB_SETCURSEL, 10, 0);
    ask(page, WM_COMMAND, MAKEWPARAM(31038, CBN_SELCHANGE), LPARAM(options));
    EXPECT_TRUE(pressed(GetDlgItem(palette, 30943)));
    EXPECT_FALSE(pressed(scan));
    EXPECT_FALSE(IsWindowVisible(descendant(page, 31039))) << "Offset has no edge mode";

    // The tip window's drag sizes the brush: 5 in the first slot, then 64 at most.
    HWND tip = descendant(page, 31484);
    HWND size = descendant(page, 31077);
    ASSERT_TRUE(tip && size);
    auto sizeIs = [&](LRESULT v) { return waitFor([&] { return ask(size, 1312, 0x1000, 0) == v; }, 5000); };
    EXPECT_TRUE(sizeIs(5)) << "slot 1's size: " << ask(size, 1312, 0x1000, 0);
    PostMessageA(tip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(tip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 5));
    EXPECT_TRUE(sizeIs(25)) << ask(size, 1312, 0x1000, 0);
    PostMessageA(tip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 5));
    EXPECT_TRUE(sizeIs(64)) << ask(size, 1312, 0x1000, 0);
    PostMessageA(tip, WM_LBUTTONUP, 0, MAKELPARAM(400, 5));

    endProgram(run, frame);
}
