// Start-up and shutdown of the engine inside the host harness: menus, the
// video processor's version, accelerators, the undo items and the thumbnail
// thread.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <algorithm>
#include <iterator>

#include "engine_harness.h"
#include "engine_settings.h"
#include "jrx32.h"
#include "tundra32.h"
#include "window/engine_state.h"

using namespace harness;

namespace {

std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (int i = 0, n = TundraMessageLog(-1, nullptr, 0, nullptr, 0); i < n; ++i) {
        char text[512] = {};
        TundraMessageLog(i, nullptr, 0, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

UINT itemState(void* menu, int position) { return GetMenuState(static_cast<HMENU>(menu), UINT(position), MF_BYPOSITION); }

class EngineStart : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        ASSERT_EQ(InstallHostCallbacks(), 1);
    }
    void TearDown() override { CgReleaseCustomControls(); }
};

}  // namespace

TEST_F(EngineStart, MenusGoAfterTheHostsOwnByItsItemCount) {
    struct Case {
        int hostItems;
        bool panelOnly;
        std::vector<std::string> bar;
    } cases[] = {
        {3, false, {"&File", "&Edit", "E&lement", "&Attributes", "Host0", "Host1", "Host2"}},
        {4, false, {"Host0", "&File", "&Edit", "E&lement", "&Attributes", "Host1", "Host2", "Host3"}},
        {3, true, {"&File", "Host0", "Host1", "Host2"}},
    };
    for (const Case& c : cases) {
        RunningEngine e(c.hostItems, c.panelOnly);
        ASSERT_NE(e.view(), nullptr);
        HMENU bar = e.windows().menu();
        ASSERT_EQ(GetMenuItemCount(bar), int(c.bar.size())) << c.hostItems << c.panelOnly;
        for (size_t i = 0; i < c.bar.size(); ++i) EXPECT_EQ(MenuText(bar, int(i)), c.bar[i]) << i;
        if (!c.panelOnly) {
            // Edit carries Undo and Redo first; the Export sub-menu sits at 9 of File.
            EXPECT_EQ(MenuText(static_cast<HMENU>(CgEngine().menus[1]), 0), "Undo\tCtrl+Z");
            EXPECT_EQ(MenuText(static_cast<HMENU>(CgEngine().menus[1]), 1), "Redo\tCtrl+A");
            HMENU exportMenu = GetSubMenu(static_cast<HMENU>(CgEngine().menus[0]), 9);
            ASSERT_NE(exportMenu, nullptr);
            // Without the export setting the roll and crawl image export is not offered.
            EXPECT_EQ(GetMenuState(exportMenu, 174, MF_BYCOMMAND), UINT(-1));
            EXPECT_NE(CgEngine().popupMenu, nullptr);
        }
        e.shutdown();
        EXPECT_EQ(GetMenuItemCount(bar), c.panelOnly ? int(c.bar.size()) : c.hostItems);
        CgDestroyMenus();  // once only
        EXPECT_EQ(GetMenuItemCount(bar), c.panelOnly ? int(c.bar.size()) : c.hostItems);
    }
}

// A frame's bar that has its own File and Edit: one File and one Edit, each holding
// the frame's items and the engine's; Element and Attributes follow Edit. The
// frame's pop-ups come back as they were when the engine's menus go.
TEST_F(EngineStart, TheEnginesFileAndEditJoinTheFramesOwn) {
    RunningEngine e(0, false, true, true);
    ASSERT_NE(e.view(), nullptr);
    HMENU bar = e.windows().menu();
    const std::vector<std::string> titles = {"&File", "&Edit", "E&lement", "&Attributes", "&Playlist", "&Help"};
    ASSERT_EQ(GetMenuItemCount(bar), int(titles.size()));
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(MenuText(bar, int(i)), titles[i]) << i;
    HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1);
    EXPECT_EQ(file, static_cast<HMENU>(CgEngine().menus[0]));
    EXPECT_EQ(edit, static_cast<HMENU>(CgEngine().menus[1]));
    auto ids = [](HMENU m) {
        std::vector<int> out;
        for (int i = 0, n = GetMenuItemCount(m); i < n; ++i) out.push_back(GetSubMenu(m, i) ? -2 : int(GetMenuItemID(m, i)));
        return out;
    };
    // File: the frame's first group on top, then the engine's items, then the frame's
    // other groups; one Export sub-menu holds the engine's exports and the frame's.
    const std::vector<int> f = ids(file);
    ASSERT_GE(f.size(), 5u);
    EXPECT_EQ(f[0], 100);
    EXPECT_EQ(f[1], 108);
    EXPECT_EQ(f[2], 0);    // separator
    EXPECT_EQ(f[3], 110);  // Import Layout...
    EXPECT_EQ(f.back(), 57665);
    EXPECT_EQ(std::count(f.begin(), f.end(), -2), 1);
    HMENU exports = GetSubMenu(file, int(std::find(f.begin(), f.end(), -2) - f.begin()));
    EXPECT_NE(GetMenuState(exports, 113, MF_BYCOMMAND), UINT(-1));  // Export Image...
    EXPECT_NE(GetMenuState(exports, 170, MF_BYCOMMAND), UINT(-1));  // Export All Images...
    // Edit: Undo and Redo first, then Cut, Copy and Paste once, and the frame's own
    // Update Job Templates after a separator.
    EXPECT_EQ(MenuText(edit, 0), "Undo\tCtrl+Z");
    EXPECT_EQ(MenuText(edit, 1), "Redo\tCtrl+A");
    const std::vector<int> d = ids(edit);
    EXPECT_EQ(std::count(d.begin(), d.end(), 162), 1);
    EXPECT_EQ(std::count(d.begin(), d.end(), 369), 1);
    EXPECT_EQ(d[d.size() - 2], 0);
    EXPECT_EQ(d.back(), 369);
    e.shutdown();
    ASSERT_EQ(GetMenuItemCount(bar), 4);
    EXPECT_EQ(MenuText(bar, 0), "&File");
    EXPECT_EQ(MenuText(bar, 1), "&Edit");
    EXPECT_EQ(ids(GetSubMenu(bar, 0)), (std::vector<int>{100, 108, 0, -2, 0, 57665}));
    EXPECT_EQ(ids(GetSubMenu(bar, 1)), (std::vector<int>{162, 163, 164, 0, 369}));
    EXPECT_NE(GetMenuState(GetSubMenu(GetSubMenu(bar, 0), 3), 170, MF_BYCOMMAND), UINT(-1)) << "the Export sub-menu was lost";
}

// The engine's three gamma tables are built at start from the gamma settings (1.0:
// each value stays), so the view shows a page's colours as the output gets them.
TEST_F(EngineStart, TheGammaTablesOfEveryColourAreBuiltAtStart) {
    for (auto& table : GammaTable) std::fill(std::begin(table), std::end(table), uint8_t(0));
    RunningEngine e;
    ASSERT_NE(e.view(), nullptr);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(GammaTable[c][i], i) << "table " << c << " value " << i;
}

TEST_F(EngineStart, AnOlderVideoProcessorIsReportedOnceAndStartUpGoesOn) {
    JrxTestSetDllVersion(330);
    {
        RunningEngine e;
        EXPECT_NE(e.view(), nullptr);
    }
    JrxTestSetDllVersion(JRX_DLL_VERSION);
    std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Out of date JRX32.DLL - Please update to version 3.31 from release disks.");
    TundraClearMessageLog();
    { RunningEngine e; }
    EXPECT_TRUE(boxes().empty());  // the current version, and a shutdown before any thumbnail: no message
}

TEST_F(EngineStart, AcceleratorsAreLoadedOnceAndHoldTheEngineKeys) {
    RunningEngine e;
    CgAcceleratorRecord a{}, b{};
    void* first = CgGetAccelerators(&a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CgGetAccelerators(&b), first);
    EXPECT_EQ(a.accelerators, first);
    EXPECT_EQ(b.instance, a.instance);

    ACCEL keys[200];
    const int n = CopyAcceleratorTableA(static_cast<HACCEL>(first), keys, 200);
    EXPECT_EQ(n, 85);
    const BYTE mods = FCONTROL | FALT | FSHIFT;
    // The command a key runs: the first entry for it, as the system's translation picks.
    auto commandFor = [&](WORD key, BYTE modifiers) {
        for (int i = 0; i < n; ++i)
            if (keys[i].key == key && (keys[i].fVirt & mods) == modifiers) return int(keys[i].cmd);
        return -1;
    };
    const BYTE C = FCONTROL, A = FALT, S = FSHIFT;
    struct Key {
        WORD key;
        BYTE modifiers;
        int command;  // -1: not an engine key
    } expected[] = {
        // Letters under several modifier sets.
        {'Z', C, 160}, {'Z', C | S, 161}, {'A', C, 161}, {'Y', C, 161}, {'A', C | A, 2887},
        {'C', C, 163}, {'C', A, 2885}, {'C', C | A, 2894}, {'V', C, 164}, {'V', A, 1150},
        {'V', C | A, 2892}, {'R', C, 2941}, {'R', C | S, 1227}, {'R', C | A, 2888},
        {'S', C | S, 372}, {'S', C | A, 2893}, {'E', C, 2948}, {'E', C | A, 2899},
        {'D', C, 1215}, {'D', C | A, 1205}, {'T', C | A, 1204}, {'B', C, 351}, {'B', C | A, 2897},
        {'K', C, 380}, {'F', C, 350}, {'X', C, 162}, {'N', C | A, 2898},
        // The arrows under every modifier set the engine uses.
        {VK_DOWN, 0, 2998}, {VK_DOWN, S, 2955}, {VK_DOWN, C, 2939}, {VK_DOWN, A, 2959},
        {VK_DOWN, C | S, 352}, {VK_DOWN, A | S, 2942}, {VK_DOWN, C | A, 2946},
        {VK_UP, 0, 2995}, {VK_UP, S, 2956}, {VK_UP, C, 2938}, {VK_UP, A, 2960},
        {VK_UP, C | S, 353}, {VK_UP, A | S, 2943}, {VK_UP, C | A, 2947},
        {VK_LEFT, 0, 2989}, {VK_LEFT, S, 2969}, {VK_LEFT, C, 2981}, {VK_LEFT, A, 2957},
        {VK_LEFT, C | S, 2961}, {VK_LEFT, C | A, 2944}, {VK_RIGHT, 0, 2990}, {VK_RIGHT, C | S, 2962},
        // Editing keys.
        {VK_DELETE, 0, 2971}, {VK_DELETE, S, 165}, {VK_DELETE, C, 2950},
        {VK_BACK, 0, 2994}, {VK_BACK, C, 2951}, {VK_SPACE, 0, 2993}, {VK_SPACE, C, 2952},
        {VK_TAB, 0, 2992}, {VK_TAB, C, 2991}, {VK_TAB, S, 2991},
        {VK_RETURN, C, 2940}, {VK_RETURN, A, 2949}, {VK_RETURN, 0, -1},
        {VK_HOME, 0, 2978}, {VK_HOME, S, 2954}, {VK_HOME, C, 2988}, {VK_HOME, C | S, 2964},
        {VK_END, 0, 2979}, {VK_END, C | S, 2963}, {VK_PRIOR, 0, 2984}, {VK_PRIOR, C, 2936},
        {VK_NEXT, 0, 2983}, {VK_NEXT, C, 2937},
        // Ctrl+'-' runs 2975; the 2974 entry after it is shadowed.
        {VK_OEM_MINUS, C, 2975}, {VK_SUBTRACT, C, 2975}, {VK_OEM_PLUS, C, 2976}, {VK_ADD, C, 2976},
        {VK_OEM_2, C, 2977},
        // Function keys belong to the host.
        {VK_F1, 0, -1}, {VK_F5, C, -1},
    };
    for (const Key& k : expected)
        EXPECT_EQ(commandFor(k.key, k.modifiers), k.command) << "key " << k.key << " modifiers " << int(k.modifiers);

    // Every entry is a virtual key; only Ctrl+'-' is given twice; the size and logo
    // tables' commands are not in this one.
    std::map<std::pair<WORD, BYTE>, std::vector<int>> byKey;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(keys[i].fVirt & FVIRTKEY) << keys[i].cmd;
        byKey[{keys[i].key, BYTE(keys[i].fVirt & mods)}].push_back(keys[i].cmd);
        EXPECT_FALSE(keys[i].cmd >= 2889 && keys[i].cmd <= 2891) << keys[i].cmd;
        EXPECT_FALSE(keys[i].cmd >= 2900 && keys[i].cmd <= 2935) << keys[i].cmd;
    }
    for (const auto& [key, commands] : byKey) {
        if (key == std::pair<WORD, BYTE>(VK_OEM_MINUS, C))
            EXPECT_EQ(commands, (std::vector<int>{2975, 2974}));
        else
            EXPECT_EQ(commands.size(), 1u) << "key " << key.first << " modifiers " << int(key.second);
    }
}

TEST_F(EngineStart, UndoAndRedoItemsFollowTheCounts) {
    RunningEngine e;
    void* edit = CgEngine().menus[1];
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(itemState(edit, 0) & MF_GRAYED);
    EXPECT_TRUE(itemState(edit, 1) & MF_GRAYED);
    EXPECT_EQ(UndoMenuUpdate(0), 0);
    EXPECT_EQ(UndoMenuUpdate(1), 1);
    EXPECT_TRUE(itemState(edit, 0) & MF_GRAYED);
    EXPECT_FALSE(itemState(edit, 1) & MF_GRAYED);
    for (int i = 0; i < 33; ++i) UndoMenuUpdate(0);
    EXPECT_EQ(CgEngine().undoCount, 32);
    EXPECT_EQ(CgEngine().redoCount, 0);
    EXPECT_FALSE(itemState(edit, 0) & MF_GRAYED);
    EXPECT_TRUE(itemState(edit, 1) & MF_GRAYED);
    UndoStoreReset(e.windows().main());
    EXPECT_EQ(CgEngine().undoCount, 0);
    EXPECT_TRUE(itemState(edit, 0) & MF_GRAYED);
    EXPECT_TRUE(itemState(CgEngine().popupMenu, 1) & MF_GRAYED);
}

namespace {
// Waits until the thumbnail thread has handled the requests so far.
void settle() {
    HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "CGPostageLock");
    for (int i = 0; i < 20; ++i) {
        Sleep(20);
        if (m && WaitForSingleObject(m, 2000) == WAIT_OBJECT_0) ReleaseMutex(m);
    }
    if (m) CloseHandle(m);
}
}  // namespace

TEST_F(EngineStart, ThumbnailsArePendingOnlyWithAVisibleHostAndOncePerChange) {
    {
        RunningEngine hidden(3, false, false);
        PostageRequestRender();
        settle();
        EXPECT_EQ(CgPendingThumbnail(nullptr, nullptr), 0);
    }
    RunningEngine e;
    PostageRequestRender();
    settle();
    int32_t length = 0;
    int sent = 1;
    ASSERT_EQ(CgPendingThumbnail(&length, &sent), 1);
    EXPECT_EQ(length, 40 + 1024 + 136 * 102 * 3 + 2);
    EXPECT_EQ(sent, 0);
    // The same picture again: still one pending, one hand-over.
    PostageRequestRender();
    settle();
    EXPECT_EQ(CgNotifyHostFrameReady(1), 1);
    EXPECT_EQ(CgNotifyHostFrameReady(1), 0);
    PostageRequestRender();
    settle();
    EXPECT_EQ(CgNotifyHostFrameReady(1), 0);
    EXPECT_EQ(Host().count(CG_NOTIFY_THUMBNAIL), 1);
    // A changed picture is handed over again.
    CgEngineFrameImage()[0] = 0xFF102030u;
    PostageRequestRender();
    settle();
    EXPECT_EQ(CgNotifyHostFrameReady(1), 1);
    EXPECT_EQ(Host().count(CG_NOTIFY_THUMBNAIL), 2);
}

// The thread still renders when shutdown begins: shutdown waits for it, tells
// the operator once after 5 s and frees nothing before it ended.
TEST_F(EngineStart, ShutdownWaitsForARenderingThread) {
    RunningEngine e;
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "CGPostageLock");
        ASSERT_NE(m, nullptr);
        WaitForSingleObject(m, INFINITE);
        SetEvent(held);
        Sleep(6000);
        ReleaseMutex(m);
        CloseHandle(m);
    });
    WaitForSingleObject(held, INFINITE);
    PostageRequestRender();
    Sleep(100);
    DWORD start = GetTickCount();
    e.shutdown();
    DWORD took = GetTickCount() - start;
    holder.join();
    CloseHandle(held);
    EXPECT_GE(took, 5500u);
    std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Error Terminating Rendering Thread");
    PostageStopThread();  // a second stop does nothing
    EXPECT_EQ(boxes().size(), 1u);
}
