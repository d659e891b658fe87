// Start-up and shutdown of the engine inside the host harness: menus, the
// video processor's version, accelerators, the undo items and the thumbnail
// thread.
#include <gtest/gtest.h>

#include <thread>

#include "engine_harness.h"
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

TEST_F(EngineStart, AcceleratorsAreLoadedOnce) {
    RunningEngine e;
    CgAcceleratorRecord a{}, b{};
    void* first = CgGetAccelerators(&a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CgGetAccelerators(&b), first);
    EXPECT_EQ(a.accelerators, first);
    EXPECT_EQ(b.instance, a.instance);
    ACCEL keys[200];
    int n = CopyAcceleratorTableA(static_cast<HACCEL>(first), keys, 200);
    bool undo = false;
    for (int i = 0; i < n; ++i) undo = undo || (keys[i].cmd == 160 && keys[i].key == 'Z' && (keys[i].fVirt & FCONTROL));
    EXPECT_TRUE(undo);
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
