// The paint plug-in's tool palette and tool-options panel in the program
// (titledesk.exe in a process of its own): the paint tools bar is the plug-in's
// palette with its tool attached, the logo bar holds the panel with the Brush
// page, a group's pop-up brings another member into view, a tool button's choice
// reaches the panel, the options list picks the tool on the palette and the tip
// window's drag sizes the brush.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "probe_runner.h"
#include "program_driver.h"

using namespace program_driver;

namespace {

constexpr UINT kEmblemkitCommand = 135;  // Tools > Emblemkit (F8)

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

// Starts the program at 320 x 240 and opens the paint view (F8's command,
// posted as the menu's command comes: the panel's fields take their values
// through pointers, which a control refuses inside a call from another
// process); the frame once the Brush page is there, null otherwise.
HWND openPaintView(ProbeRun& run, const char* answer) {
    run.program = ProbeRun::besideTests("titledesk.exe");
    run.env = {{"TD_TUNDRA_ANSWER", answer}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    if (!run.start()) return nullptr;
    HWND frame = waitForFrame(run, 60000);
    if (!frame) return nullptr;
    PostMessageA(frame, WM_COMMAND, kEmblemkitCommand, 0);
    return waitForId(frame, 31038, 30000) ? frame : nullptr;
}

}  // namespace

TEST(ProgramPaintPanel, ThePaletteAndTheBrushPageDriveTheTools) {
    ProbeRun run;
    HWND frame = openPaintView(run, "6");
    ASSERT_NE(frame, nullptr) << "the program did not start or showed no Brush page";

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

namespace {

// The text of a tree item of another process, through a block in that process.
std::string remoteItemText(HWND tree, HANDLE process, HTREEITEM item) {
    struct Block {
        TVITEMA item;
        char text[256];
    };
    auto* remote = static_cast<Block*>(VirtualAllocEx(process, nullptr, sizeof(Block), MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return {};
    Block local{};
    local.item.mask = TVIF_TEXT;
    local.item.hItem = item;
    local.item.pszText = remote->text;
    local.item.cchTextMax = sizeof local.text;
    WriteProcessMemory(process, remote, &local, sizeof local, nullptr);
    ask(tree, TVM_GETITEMA, 0, LPARAM(remote));
    ReadProcessMemory(process, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    local.text[sizeof local.text - 1] = 0;
    return local.text;
}

HTREEITEM remoteChild(HWND tree, HANDLE process, HTREEITEM parent, const std::string& text) {
    for (auto i = HTREEITEM(ask(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, LPARAM(parent))); i;
         i = HTREEITEM(ask(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(i))))
        if (remoteItemText(tree, process, i) == text) return i;
    return nullptr;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) out.push_back(text.substr(at, end - at));
    return out;
}

}  // namespace

// The Filter page in the logo bar's panel: the built-in filters and the filter
// plug-in found in the folder of the settings; the chosen leaf and "Select..."
// run it over the current layer. The tests' plug-in logs each run's layer size
// and first pixel: its own run inverts the layer (its next run sees the inverse),
// and the built-in Invert Color inverts it again.
TEST(ProgramPaintPanel, TheFilterPageRunsTheChosenFilterOverTheLayer) {
    ProbeRun run;
    run.program = ProbeRun::besideTests("titledesk.exe");
    const std::string log = run.dir.file("filter_runs.txt");
    const std::string plugins = ProbeRun::besideTests("testplugins");
    run.env = {{"TD_TUNDRA_ANSWER", "6"}, {"TD_TEST_FILTER_LOG", log}};
    run.put("velmor.ini", "[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    run.put("tundra32.ini", "[Paint]\nPluginPath1=" + plugins + "\n");
    ASSERT_TRUE(run.start());
    HWND frame = waitForFrame(run, 60000);
    ASSERT_NE(frame, nullptr) << "the program did not finish its start";
    PostMessageA(frame, WM_COMMAND, kEmblemkitCommand, 0);
    ASSERT_NE(waitForId(frame, 31038, 30000), nullptr) << "no Brush page";
    HWND logoBar = descendant(frame, 11040);
    ASSERT_NE(logoBar, nullptr);
    HWND tree = waitForId(logoBar, 31433, 30000);  // once the panel moved into the bar
    ASSERT_NE(tree, nullptr) << "no Filter page in the panel";
    HWND page = GetParent(tree);
    HWND folders = descendant(page, 31640);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(ask(folders, LB_GETCOUNT, 0, 0), 1) << "the folder of the settings";

    DWORD pid = 0;
    GetWindowThreadProcessId(frame, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    HTREEITEM root = remoteChild(tree, process, nullptr, "Velmora");
    ASSERT_NE(root, nullptr);
    HTREEITEM invert = remoteChild(tree, process, remoteChild(tree, process, root, "Color Adjustment"), "Invert Color");
    ASSERT_NE(invert, nullptr) << "the built-in filters";
    HTREEITEM plugin = nullptr;
    EXPECT_TRUE(waitFor([&] {
        plugin = remoteChild(tree, process, remoteChild(tree, process, nullptr, "Tests"), "Emblem Invert");
        return plugin != nullptr;
    }, 30000)) << "the plug-in of the folder did not reach the tree";
    ASSERT_NE(plugin, nullptr);
    // Listing the folder ran none of its plug-ins' code.
    EXPECT_EQ(GetFileAttributesA((plugins + "\\emblem_marker.8bf.ran").c_str()), INVALID_FILE_ATTRIBUTES);

    HWND select = descendant(page, 31430);
    // Posted in order: the choice, then the click (a sent choice would overtake a posted click).
    auto choose = [&](HTREEITEM item) {
        PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(31430, BN_CLICKED), LPARAM(select));
    };
    auto runSelected = [&](HTREEITEM item, size_t runs) {
        choose(item);
        return waitFor([&] { return lines(run.file("filter_runs.txt")).size() >= runs; }, 20000);
    };
    ASSERT_TRUE(runSelected(plugin, 1)) << "the plug-in did not run";
    ASSERT_TRUE(runSelected(plugin, 2));
    choose(invert);
    // A mark posted after the click tells when the click was handled.
    PostMessageA(folders, LB_SETCURSEL, 0, 0);
    EXPECT_TRUE(waitFor([&] { return ask(folders, LB_GETCURSEL, 0, 0) == 0; }, 20000));
    ASSERT_TRUE(runSelected(plugin, 3));
    CloseHandle(process);

    const std::vector<std::string> runs = lines(run.file("filter_runs.txt"));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].rfind("240 x 320 first ", 0), 0u) << runs[0];
    int r0 = -1, g0, b0, r1 = -1, g1, b1, r2 = -1, g2, b2;
    std::sscanf(runs[0].c_str(), "%*d x %*d first %d %d %d", &r0, &g0, &b0);
    std::sscanf(runs[1].c_str(), "%*d x %*d first %d %d %d", &r1, &g1, &b1);
    std::sscanf(runs[2].c_str(), "%*d x %*d first %d %d %d", &r2, &g2, &b2);
    EXPECT_EQ(r1, 255 - r0) << "the plug-in's run did not change the layer: " << runs[0] << " / " << runs[1];
    EXPECT_EQ(b1, 255 - b0);
    EXPECT_EQ(r2, 255 - r0) << "Invert Color did not change the layer: " << runs[1] << " / " << runs[2];
    EXPECT_EQ(g2, 255 - g0);

    endProgram(run, frame);
}

// The Layers page in the logo bar's panel lists the document's layers, a new
// layer made with its button on top and current.
TEST(ProgramPaintPanel, TheLayersPageListsTheLayersAndANewOneOnTop) {
    ProbeRun run;
    HWND frame = openPaintView(run, "7");
    ASSERT_NE(frame, nullptr) << "the program did not start or showed no Brush page";
    HWND logoBar = descendant(frame, 11040);
    ASSERT_NE(logoBar, nullptr);
    HWND newLayer = waitForId(logoBar, 31719, 10000);
    ASSERT_NE(newLayer, nullptr) << "no Layers page in the panel";
    HWND layers = GetParent(newLayer);
    HWND panel = GetParent(layers);
    EXPECT_FALSE(IsWindowVisible(layers)) << "the Brush page is the one shown";

    // The Layers tab chosen (the panel's select message): the page shows the document's one layer.
    PostMessageA(panel, 0x464, 5, 1);
    HWND firstName = descendant(layers, 31660), secondName = descendant(layers, 31661);
    ASSERT_TRUE(firstName && secondName);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(firstName) != 0; }, 10000)) << "the bottom layer's row";
    EXPECT_FALSE(IsWindowVisible(secondName));
    const std::string bottom = textOf(firstName);
    EXPECT_FALSE(bottom.empty());

    PostMessageA(newLayer, BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(secondName) != 0; }, 10000)) << "no row for the new layer";
    EXPECT_EQ(textOf(secondName), bottom) << "the first layer moved down a row";
    EXPECT_NE(textOf(firstName), bottom) << "the new layer is on top";
    HWND select = descendant(layers, 31670);
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(waitFor([&] { return pressed(select); }, 5000)) << "the new layer is the current one";

    endProgram(run, frame);
}
