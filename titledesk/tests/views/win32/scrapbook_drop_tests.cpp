// The main frame's scrap-book notices over a real scrap book in a temporary folder,
// recorded engine and plug-in entries, a fake job and plain windows standing for the
// views, the job list strip and its items.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "fake_job_host.h"
#include "frame/win32/scrapbook_notify.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_records.h"
#include "scrapbook_test_util.h"
#include "td_testsupport.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/page_image_import.h"
#include "views/win32/frame/store_view.h"
#include "views_fixture.h"

namespace {

using sbtest::MakeDib;

// One recorded engine command with a snapshot taken inside the call. The pending item, the list
// the argument points at and the temporary picture belong to the notice under way, so the tests
// cannot read them once notify has returned.
struct Call {
    WPARAM id;
    LPARAM argument;
    int32_t listArgument;      // what 996's argument pointed at
    bool itemPending;          // PendingScrapbookItem set during the call
    uint32_t pictureColour;    // 996: the picture the import gave the engine
    std::string pictureName;
};
// Holds the commands in the order they arrived, which the tests compare as a sequence. SetUp
// empties it, and tests that loop over cases clear it again before each one.
std::vector<Call> g_calls;

// The engine: commands recorded; 996 asks for its picture as the engine does.
intptr_t Engine(void*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Other messages are answered 0 and left out of the record, so the expected id lists name
    // WM_COMMAND traffic alone.
    if (message != WM_COMMAND) return 0;
    // The colour starts as kUntouched, so a 996 whose import delivers no picture cannot pass for
    // one that gave red, green or blue.
    Call c{wParam, lParam, 0, PendingScrapbookItem != nullptr, sbtest::kUntouched, {}};
    if (wParam == 996) {
        // The list is read through the pointer here and now, since the address need only be good
        // while the command runs. A null argument leaves listArgument at 0, which the tables use
        // for "no list".
        if (lParam) c.listArgument = *reinterpret_cast<const int32_t*>(lParam);
        sbtest::Source s;
        sbtest::Target t;
        // The import gets its source and target records through this array. It fills the target,
        // whose colour is then read, and the picture's name is taken from the source record
        // afterwards.
        void* request[3] = {&s.record, &t.record, nullptr};
        ImportPageImageRequest(nullptr, request);
        c.pictureColour = t.colour();
        c.pictureName = s.record.path;
    }
    g_calls.push_back(c);
    return 1;
}

// A green image as the job model hands it to its transfer item.
JobBlock GreenJobBlock() {
    HGLOBAL dib = MakeDib(0x00FF00);
    // The DIB is freed before the block is returned, so this relies on JobBlockFromBytes keeping
    // its own bytes.
    JobBlock b = JobBlockFromBytes(GlobalLock(dib), GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return b;
}

// Reduces the record to command numbers, so one comparison checks both which commands were sent
// and their order.
std::vector<WPARAM> ids() {
    std::vector<WPARAM> v;
    for (const Call& c : g_calls) v.push_back(c.id);
    return v;
}

struct PluginCall {
    HWND window;
    UINT message;
    WPARAM code;
    LPARAM item;
};
// Notices passed on to the logo-mode plug-in, with the message kept so that a test can check it is
// still the scrap-book notice.
std::vector<PluginCall> g_plugin;
// The 0 returned here is what notify is expected to answer in logo mode, so those tests also see
// the plug-in's answer come back.
LRESULT Plugin(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    g_plugin.push_back({w, m, wp, lp});
    return 0;
}

// The links: the mode switch and the job list strip's items.
std::vector<std::pair<int, int>> g_switches;
// The strip and its four items are real windows because a hit test or drop names its target by
// window handle. The slot is then the index here: g_items[1] is slot 1.
HWND g_stripWindow = nullptr;
HWND g_items[4] = {};
// State at the moment an item is selected. A drop on the strip selects first and sets the pending
// item later, and these fields let a test see that order.
struct Selection {
    int slot;
    bool itemPending;
    int32_t refresh;
};
std::vector<Selection> g_selections;
FakeJobHost* g_host = nullptr;
// When not 0, SelectItem moves the strip to this line, as if the selection had scrolled it. SetUp
// puts it back to 0, which leaves the strip where it is.
int32_t g_lineAfterSelection = 0;

// Storing the new mode matters as much as recording it: a second drop on the same target then
// finds the mode already set and needs no further switch.
void SwitchMode(int mode, int flag) {
    g_switches.push_back({mode, flag});
    theAppState.m_nMode = mode;
}
HWND StripWindow() { return g_stripWindow; }
// Slots from 4 up answer null, so a search through the strip's items has an end.
HWND StripItem(int slot) { return slot < 4 ? g_items[slot] : nullptr; }
// The record is made before the strip moves, so it shows the state the drop handler left at the
// time of the call.
void SelectItem(int slot, HWND) {
    g_selections.push_back({slot, PendingScrapbookItem != nullptr, g_bOnlineRefreshFlag});
    if (g_host && g_lineAfterSelection) g_host->strip.first = g_lineAfterSelection;
}

class PlainView : public CView {
public:
    // CView leaves OnDraw pure virtual, so an empty body is needed before the class can be
    // instantiated.
    void OnDraw(CDC*) override {}
};

// For a child window the menu parameter carries the control id, hence the cast. The window goes
// away with its parent, so callers don't destroy it themselves.
HWND Child(HWND parent, int id = 0) {
    return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

// Builds one frame with a CG bar, a CG view, a job strip, a one-event job and an open book. Tests
// call the frame's notice handler and then look at the recorded calls, the drop target and who
// still holds the item's blocks.
class ScrapbookNotices : public ::testing::Test {
protected:
    td_test::TempDir dir;
    RecordedEntries entries;
    FakeFrame ff;
    FakeJobHost host;
    CCGEditorBar* cgBar = new CCGEditorBar;
    HWND engineWindow = nullptr, cgViewWindow = nullptr, book = nullptr;
    CGView cgView;
    PlainView storeView;
    // The two saved tables are copied by member initialisers, before SetUp puts the recording
    // functions in, so TearDown can restore the real entries.
    ScrapbookLinks savedLinks = ScrapbookLinksNow();
    ComponentEntries savedComponents = ComponentEntryTable();
    CJobEvent* event = nullptr;

    void SetUp() override {
        // Set before SB_ExOpen runs at the end of SetUp, while the book still has to be opened.
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        g_calls.clear();
        g_plugin.clear();
        g_switches.clear();
        g_selections.clear();
        g_lineAfterSelection = 0;
        g_host = &host;
        EngineEntries().messageProc = Engine;
        ComponentEntryTable().embDlg = Plugin;
        ScrapbookLinksNow() = ScrapbookLinks{SwitchMode, StripWindow, StripItem, SelectItem};
        engineWindow = Child(ff.panel.m_hWnd);
        cgBar->AttachLentWindow(ff.panel.m_hWnd);
        cgBar->m_hEngineView = engineWindow;
        g_modeBars[0] = cgBar;
        cgViewWindow = Child(ff.window, 1);
        cgView.Attach(cgViewWindow);
        g_pCurrentCGView = &cgView;
        g_bFirstRefreshPending = 0;
        g_stripWindow = Child(ff.window, 502);
        for (int i = 0; i < 4; ++i) g_items[i] = Child(g_stripWindow, 18000 + i);
        theAppState.m_nMode = 0;
        theAppState.m_pStoreView = nullptr;
        host.mode = 0;
        // One event: its header (line 1) and two page lines (2 and 3).
        event = new CJobEvent(1, 0);
        CJobAction* page = event->m_firstLine->m_next;
        page->m_next = new CLayoutAction(event, page->m_lineNumber + 1, 1, 14);
        event->m_expanded = 1;
        host.head = event;
        host.strip.first = 1;  // the strip's item 1: line 2 of the expanded event
        // A drop acts on the target remembered from an earlier hit test, so a target left by the
        // previous test must not carry over.
        ScrapbookDropTarget = ScrapbookDropTargetState{};
        RECT r{0, 0, 100, 100};
        book = static_cast<HWND>(SB_ExOpen("SCRAPBOOK.DAT", ff.window, &r));
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, so the globals
        // changed above are put back either way.
        ASSERT_TRUE(book);
    }
    void TearDown() override {
        SB_Close();
        // The job host lets go of the event before it is deleted, so it is not left pointing at
        // freed lines.
        host.head = nullptr;
        event->m_next = nullptr;
        delete event;
        // Slots 5 and 6 are cleared too, because tests put bars from their own stack there and an
        // ASSERT may leave such a test early.
        g_modeBars[0] = g_modeBars[5] = g_modeBars[6] = nullptr;
        delete cgBar;
        g_pCurrentCGView = nullptr;
        cgView.Detach();
        theAppState.m_pStoreView = nullptr;
        theAppState.m_nMode = 0;
        ScrapbookLinksNow() = savedLinks;
        ComponentEntryTable() = savedComponents;
        // A store drop hands its image over to this global, so the fixture frees it. The reference
        // makes the null assignment reach the global itself.
        if (HGLOBAL& pending = PendingStoreImage()) {
            GlobalFree(pending);
            pending = nullptr;
        }
        g_host = nullptr;
        PostedCommands(ff.window);
    }
    // Finds a line of the event by number and gives null past the end. Callers use the result
    // unchecked, which holds for 1 to 3, the lines SetUp makes.
    CJobAction* line(int n) {
        CJobAction* a = event->m_firstLine;
        while (a && a->m_lineNumber != n) a = a->m_next;
        return a;
    }
    // An image item of a colour as the scrap book hands it in a notice.
    ScrapbookItem imageItem(uint32_t rgb, int variant, int kind = 1) {
        ScrapbookItem item;
        std::memset(&item, 0, sizeof item);
        item.kind = uint32_t(kind);
        item.variant = uint32_t(variant);
        SB_ItemSetBlock(&item, SB_SLOT_IMAGE, MakeDib(rgb));
        return item;
    }
    // The book's current entry: a blue image.
    void addBlueEntry() {
        ScrapbookItem entry = imageItem(0x0000FF, 0);
        ASSERT_TRUE(SB_Add(&entry));
        SB_Free(&entry);
    }
    // Calls the handler directly and so bypasses the window procedure. The last test sends real
    // messages to cover that path.
    LRESULT notify(UINT code, ScrapbookItem* item) { return ff.frame.OnScrapbookNotify(code, item); }
    // Stands in for the hit test that comes before a drop, and leaves the point as it was. Each
    // drop resets the target, so loops must call this again for every case.
    void remember(int target, HWND window) {
        ScrapbookDropTarget.target = target;
        ScrapbookDropTarget.window = window;
    }
};

// A page blob: header, two unused words and the three sizes, then the parts.
HGLOBAL Blob(uint32_t header, std::vector<std::string> parts, std::vector<uint32_t> sizes = {}) {
    std::string bytes(20, '\0');
    if (sizes.empty())
        for (const std::string& p : parts) sizes.push_back(uint32_t(p.size()));
    const uint32_t words[5] = {header, 0, sizes[0], sizes[1], sizes[2]};
    std::memcpy(&bytes[0], words, sizeof words);
    for (const std::string& p : parts) bytes += p;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
    GlobalUnlock(g);
    return g;
}

// The length comes from the heap block, so no terminator is needed, and "(none)" keeps a null
// block apart from an empty one.
std::string HeapText(const void* block) {
    return block ? std::string(static_cast<const char*>(block), JobHeapSize(block)) : std::string("(none)");
}

// ---------------------------------------------------------------- query and hit test

TEST_F(ScrapbookNotices, AQueryAnswersZeroAndLeavesTheItemAloneANullItemReleasesNothing) {
    ScrapbookItem item = imageItem(0xFF0000, 0);
    const ScrapbookItem before = item;
    EXPECT_EQ(notify(7, &item), 0);
    // Comparing the whole structure also covers the block handles and accept fields, not just the
    // answer.
    EXPECT_EQ(std::memcmp(&item, &before, sizeof item), 0);
    HGLOBAL image = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE));
    ASSERT_TRUE(image);
    // GlobalSize gives 0 for a handle that is no longer valid. The tests use this to tell a freed
    // image from a live one.
    EXPECT_GT(GlobalSize(image), 0u);  // not released
    for (UINT code : {1u, 3u, 5u, 9u}) EXPECT_EQ(notify(code, nullptr), 0) << code;
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(g_switches.empty());
    EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), image);
    // The query left the image with the item, so the test still owns it and frees it.
    SB_Free(&item);
}

TEST_F(ScrapbookNotices, HitTestsFindTheirTargetsAndAnswerByMode) {
    // The popup covers 40 to 240 on both axes, so the point 100,100 lies over the store window and
    // 500,500 does not. Being topmost keeps ordinary windows from covering it.
    HWND storeWindow = CreateWindowExA(WS_EX_TOPMOST, "BUTTON", "store", WS_POPUP | WS_VISIBLE, 40, 40, 200, 200,
                                       nullptr, nullptr, nullptr, nullptr);
    storeView.Attach(storeWindow);
    HWND storeChild = Child(storeWindow);
    HWND nowhere = Child(ff.window, 7);
    // Answer and target are separate results: modes 1, 2, 3 and 5 answer 1 over a window that is
    // no target, while modes 0 and 6 answer 0 there.
    const struct {
        int mode;
        bool storeView;
        HWND window;
        POINT point;
        LRESULT answer;
        int target;  // -9: none found
    } cases[] = {
        {0, false, cgViewWindow, {0, 0}, 1, 0},
        {0, true, storeChild, {0, 0}, 1, 3},
        {0, false, storeChild, {0, 0}, 0, -9},       // no store view: no target
        {0, false, g_items[2], {0, 0}, 1, -4},
        {0, false, g_stripWindow, {0, 0}, 1, -4},
        {0, true, engineWindow, {100, 100}, 1, 0},    // CG mode: the CG target
        {3, true, engineWindow, {100, 100}, 1, 3},    // store mode, store view under the point
        {3, true, engineWindow, {500, 500}, 1, 0},
        {0, false, nowhere, {0, 0}, 0, -9},
        {6, false, nowhere, {0, 0}, 0, -9},
        {1, false, nowhere, {0, 0}, 1, -9},
        {2, false, nowhere, {0, 0}, 1, -9},
        {3, true, nowhere, {0, 0}, 1, -9},
        {5, false, nowhere, {0, 0}, 1, -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " target " << c.target);
        theAppState.m_nMode = c.mode;
        theAppState.m_pStoreView = c.storeView ? &storeView : nullptr;
        // The value -7 is none of the expected targets, so finding it afterwards proves that a
        // miss did not write to the remembered target.
        remember(-7, nullptr);
        ScrapbookItem item = imageItem(0xFF0000, 0);
        // The item keeps the window in 32 bits. That loses nothing, since Windows handles have
        // only 32 significant bits even in a 64-bit process.
        item.window = uint32_t(reinterpret_cast<uintptr_t>(c.window));
        item.cursorX = c.point.x;
        item.cursorY = c.point.y;
        EXPECT_EQ(notify(5, &item), c.answer);
        const bool found = c.target != -9;
        EXPECT_EQ(item.acceptA, found ? 1u : 0u);
        EXPECT_EQ(item.acceptB, found ? 1u : 0u);
        EXPECT_EQ(item.acceptC, found ? 1u : 0u);
        EXPECT_EQ(ScrapbookDropTarget.target, found ? c.target : -7);
        if (found) {
            EXPECT_EQ(ScrapbookDropTarget.window, c.window);
            EXPECT_EQ(ScrapbookDropTarget.point.x, c.point.x);
        }
        EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), nullptr);  // released on exit
    }
    theAppState.m_pStoreView = nullptr;
    storeView.Detach();
    DestroyWindow(storeWindow);
}

TEST_F(ScrapbookNotices, TheTargetSurvivesAMoveAwayIsResetAfterADropAndLogoHitsReachThePlugin) {
    ScrapbookItem over = imageItem(0xFF0000, 0);
    over.window = uint32_t(reinterpret_cast<uintptr_t>(cgViewWindow));
    notify(5, &over);
    ScrapbookItem away = imageItem(0xFF0000, 0);
    away.window = uint32_t(reinterpret_cast<uintptr_t>(Child(ff.window, 9)));
    // The miss answers 0 yet keeps the CG target, so a drop that follows would still go to the
    // view last hit.
    EXPECT_EQ(notify(5, &away), 0);
    EXPECT_EQ(ScrapbookDropTarget.target, 0);
    EXPECT_EQ(ScrapbookDropTarget.window, cgViewWindow);
    // This test checks just the reset that follows a drop; what variant 99 sends to the engine is
    // not looked at.
    ScrapbookItem dropped = imageItem(0xFF0000, 99);
    notify(1, &dropped);
    EXPECT_EQ(ScrapbookDropTarget.target, -1);
    EXPECT_EQ(ScrapbookDropTarget.window, nullptr);

    // Over the paint plug-in's window the notice goes on to it unchanged.
    CCGEditorBar logo;
    HWND plugin = Child(ff.window, 11);
    logo.m_hEngineView = plugin;
    // The bar lives on this test's stack, so the slot has to be emptied again before the function
    // returns.
    g_modeBars[6] = &logo;
    theAppState.m_nMode = 6;
    ScrapbookItem overLogo = imageItem(0xFF0000, 0);
    overLogo.window = uint32_t(reinterpret_cast<uintptr_t>(plugin));
    EXPECT_EQ(notify(5, &overLogo), 0);
    ASSERT_EQ(g_plugin.size(), 1u);
    EXPECT_EQ(g_plugin[0].window, plugin);
    EXPECT_EQ(g_plugin[0].message, g_uScrapbookNotify);
    EXPECT_EQ(g_plugin[0].code, 5u);
    EXPECT_EQ(g_plugin[0].item, reinterpret_cast<LPARAM>(&overLogo));
    g_modeBars[6] = nullptr;
}

// ---------------------------------------------------------------- fill

TEST_F(ScrapbookNotices, FillingInSequencerModeReloadsFlushesAndGrabsWithTheItemPending) {
    theAppState.m_nMode = 1;
    host.mode = 1;
    // The engine's answers arrive through the job's callbacks into the pending item.
    EngineEntries().messageProc = [](void* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (wp == 886)
            if (JobTransferItem* t = ScrapbookTransferItem()) t->sourceImage = GreenJobBlock();
        return Engine(w, m, wp, lp);
    };
    ScrapbookItem item{};
    item.word264 = 7;
    // The fields start out non-zero so that the zeros checked below can only come from the fill.
    for (uint32_t& w : item.words268) w = 0xFFFFFFFFu;
    const int before = SB_GetItemIndex();
    EXPECT_EQ(notify(3, &item), 1);  // SB_Add's answer
    EXPECT_EQ(ids(), (std::vector<WPARAM>{997, 999, 886}));
    const LPARAM arguments[] = {0, 1, 1};
    for (size_t i = 0; i < g_calls.size(); ++i) {
        EXPECT_EQ(g_calls[i].argument, arguments[i]) << i;
        EXPECT_TRUE(g_calls[i].itemPending) << i;
    }
    EXPECT_EQ(item.kind, 2u);
    EXPECT_EQ(item.word264, 0u);
    for (uint32_t w : item.words268) EXPECT_EQ(w, 0u);
    // The book holds the grabbed frame as its new entry.
    EXPECT_EQ(SB_GetItemIndex(), before + 1);
    ScrapbookItem stored{};
    // Reads the entry back from the book instead of trusting the item passed in. The copy holds
    // its own blocks and is freed below.
    ASSERT_TRUE(SB_GetItem(1, SB_GetItemIndex(), &stored));
    EXPECT_EQ(stored.kind, 2u);
    EXPECT_TRUE(SB_ItemGetBlock(&stored, SB_SLOT_IMAGE));
    SB_Free(&stored);
    EXPECT_EQ(ScrapbookTransferItem(), nullptr);  // nothing pending after the notice
}

TEST_F(ScrapbookNotices, FillingInFrameGrabModeAsksTheGrabProcedureAndInLogoModeThePlugin) {
    // The procedure below has to convert to a plain function pointer, so it cannot capture a
    // local. A static vector is reachable without capture, but outlives the test and must be
    // cleared first.
    static std::vector<PluginCall> grabs;
    grabs.clear();
    ComponentEntryTable().frameGrabDialogProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        grabs.push_back({w, m, wp, lp});
        if (JobTransferItem* t = ScrapbookTransferItem()) t->sourceImage = GreenJobBlock();
        return 1;
    };
    CCGEditorBar grab;
    HWND grabWindow = Child(ff.window, 11043);
    grab.AttachLentWindow(grabWindow);
    g_modeBars[5] = &grab;
    theAppState.m_nMode = 5;
    ScrapbookItem item{};
    EXPECT_EQ(notify(3, &item), 1);
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_EQ(grabs[0].window, grabWindow);
    // The grab window gets the same command as the engine in sequencer mode, 886 with argument 1,
    // but the item comes back as kind 1 instead of 2 and the engine hears nothing.
    EXPECT_EQ(grabs[0].code, 886u);
    EXPECT_EQ(grabs[0].item, 1);
    EXPECT_EQ(item.kind, 1u);
    EXPECT_TRUE(g_calls.empty());
    g_modeBars[5] = nullptr;

    CCGEditorBar logo;
    logo.m_hEngineView = Child(ff.window, 12);
    g_modeBars[6] = &logo;
    theAppState.m_nMode = 6;
    ScrapbookItem forLogo{};
    EXPECT_EQ(notify(3, &forLogo), 0);
    ASSERT_EQ(g_plugin.size(), 1u);
    EXPECT_EQ(g_plugin[0].code, 3u);
    g_modeBars[6] = nullptr;
}

// ---------------------------------------------------------------- image drops

TEST_F(ScrapbookNotices, AnImageOnAJobListItemSelectsItThenBecomesTheBackgroundOfTheNewEntry) {
    addBlueEntry();
    g_lineAfterSelection = 2;  // item 2: line 3
    // The target number is the CG one, but the window is a strip item, and the window is what
    // makes the drop select slot 1.
    remember(0, g_items[1]);
    ScrapbookItem item = imageItem(0xFF0000, 0);
    // The handle is kept aside because the drop empties the item's slot, and the test later asks
    // whether the image was freed.
    HGLOBAL image = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE));
    EXPECT_EQ(notify(1, &item), 0);
    // The job-list target switches to CG mode even in CG mode.
    ASSERT_EQ(g_switches.size(), 1u);
    EXPECT_EQ(g_switches[0], std::make_pair(0, 1));
    ASSERT_EQ(g_selections.size(), 1u);
    EXPECT_EQ(g_selections[0].slot, 1);
    // Not pending here but pending during 996: the drop sets the pending item after the selection.
    // The on-line refresh is likewise off during the selection and back on at the end.
    EXPECT_FALSE(g_selections[0].itemPending);
    EXPECT_EQ(g_selections[0].refresh, 0);
    EXPECT_EQ(g_bOnlineRefreshFlag, 1);
    ASSERT_EQ(ids(), (std::vector<WPARAM>{996, 999}));
    EXPECT_EQ(g_calls[0].argument, 0);
    EXPECT_EQ(g_calls[1].argument, 0);
    EXPECT_TRUE(g_calls[0].itemPending);
    // The engine's picture request is served from the dropped image (red), not from
    // the book's temporary file of its current entry (blue); the name is the file's.
    EXPECT_EQ(g_calls[0].pictureColour, 0xFF0000u);
    EXPECT_EQ(CurrentTakePage(), line(3));
    EXPECT_TRUE(SB_InScrapBook(g_calls[0].pictureName.c_str())) << g_calls[0].pictureName;
    // The image left the item for the drop and is freed on exit.
    EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), nullptr);
    EXPECT_EQ(g_hPendingScrapbookImage, nullptr);
    EXPECT_EQ(ScrapbookTempName[0], 0);
    EXPECT_EQ(GlobalSize(image), 0u);
}

TEST_F(ScrapbookNotices, ImageVariantsChooseTheBackgroundOrANameList) {
    addBlueEntry();
    // Variants 0 and 1 send 996 without a list and serve the dropped red image. Variants 4 and 15
    // pass a list holding -1 or -2 and serve the book's blue entry. Variant 7 sends no 996, just
    // the flush.
    const struct {
        int variant;
        std::vector<WPARAM> ids;
        LPARAM argumentGiven;  // 996's argument: 0 none, 1 an address
        int32_t list;
        uint32_t colour;       // the picture the engine gets
    } cases[] = {
        {0, {996, 999}, 0, 0, 0xFF0000},
        {1, {996, 999}, 0, 0, 0xFF0000},
        {4, {996, 999}, 1, -1, 0x0000FF},   // the book's temporary file
        {15, {996, 999}, 1, -2, 0x0000FF},
        {7, {999}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        g_calls.clear();
        remember(0, cgViewWindow);
        ScrapbookItem item = imageItem(0xFF0000, c.variant);
        notify(1, &item);
        ASSERT_EQ(ids(), c.ids);
        if (c.ids.size() == 2) {
            EXPECT_EQ(g_calls[0].argument != 0, c.argumentGiven != 0);
            EXPECT_EQ(g_calls[0].listArgument, c.list);
            EXPECT_EQ(g_calls[0].pictureColour, c.colour);
        }
        EXPECT_EQ(g_calls.back().argument, 0);
    }
}

TEST_F(ScrapbookNotices, WithoutAnEntryAnImageSendsOnlyTheFlushAndAPageNothingWithoutTheBarOnlyTheSwitch) {
    // With no event in the job there is no current entry. The page blob below is well formed, so
    // the missing entry is the reason nothing is sent for it.
    host.head = nullptr;
    remember(0, cgViewWindow);
    ScrapbookItem image = imageItem(0xFF0000, 0);
    notify(1, &image);
    EXPECT_EQ(ids(), (std::vector<WPARAM>{999}));
    g_calls.clear();
    remember(0, cgViewWindow);
    ScrapbookItem page{};
    page.kind = 2;
    SB_ItemSetBlock(&page, SB_SLOT_DATA, Blob(20, {"abc", "", ""}));
    notify(1, &page);
    EXPECT_TRUE(g_calls.empty());
    host.head = event;

    // No CG editor bar: the mode switch and nothing more.
    g_modeBars[0] = nullptr;
    theAppState.m_nMode = 1;
    remember(0, cgViewWindow);
    ScrapbookItem late = imageItem(0xFF0000, 0);
    notify(1, &late);
    EXPECT_EQ(g_switches.back(), std::make_pair(0, 1));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(g_selections.empty());
}

TEST_F(ScrapbookNotices, TwoStoreDropsKeepOnlyTheSecondImageAndPostTheAddCommand) {
    theAppState.m_nMode = 0;
    HGLOBAL images[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The first drop starts in mode 0 and switches. SwitchMode stores the new mode, so the
        // second drop records no switch but still posts its command.
        remember(3, nullptr);
        ScrapbookItem item = imageItem(i ? 0x00FF00 : 0xFF0000, 0);
        images[i] = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE));
        notify(1, &item);
        EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), nullptr);
    }
    EXPECT_EQ(g_switches.size(), 1u);  // to the store once; the second drop is in store mode
    EXPECT_EQ(PendingStoreImage(), images[1]);
    EXPECT_EQ(GlobalSize(images[0]), 0u);  // the first freed
    EXPECT_EQ(PostedCommands(ff.window), (std::vector<WPARAM>{152, 152}));
    // A page without an image gives its page data.
    remember(3, nullptr);
    ScrapbookItem page{};
    page.kind = 2;
    HGLOBAL data = Blob(20, {"abc", "", ""});
    SB_ItemSetBlock(&page, SB_SLOT_DATA, data);
    notify(1, &page);
    // The same handle is expected, not a copy: the page data itself passes to the pending store
    // image, and TearDown frees it.
    EXPECT_EQ(PendingStoreImage(), data);
}

// ---------------------------------------------------------------- page drops

TEST_F(ScrapbookNotices, APageOnAnEventHeaderReplacesItsFirstContentEntry) {
    event->m_expanded = 0;  // collapsed: the strip's item 1 is the event's header line
    host.strip.first = 1;
    ASSERT_EQ(CurrentTakePage(), line(1));
    CJobAction* first = line(2);
    // The entry starts with a block, a source name and a cue id, so the test can tell replaced and
    // cleared fields from ones that were empty all along.
    first->m_mainBlock = JobHeapAlloc(4);
    std::strcpy(first->m_sourceName1, "C:\\titles\\old.qcg");
    first->m_playbackBuffer = nullptr;
    first->m_onlineCueId = 5;
    line(3)->m_mainBlock = JobHeapAlloc(6);
    void* untouched = line(3)->m_mainBlock;
    remember(0, cgViewWindow);
    ScrapbookItem item{};
    item.kind = 2;
    // The sizes are 5, 0 and 5, so the blob is 30 bytes long. The zero size must leave the second
    // block null instead of an empty allocation.
    SB_ItemSetBlock(&item, SB_SLOT_DATA, Blob(20, {"PAGE!", "", "third"}));
    notify(1, &item);
    EXPECT_EQ(HeapText(first->m_mainBlock), "PAGE!");
    EXPECT_EQ(first->m_secondBlock, nullptr);
    EXPECT_EQ(HeapText(first->m_thirdBlock), "third");
    EXPECT_EQ(first->m_sourceName1[0], 0);
    EXPECT_EQ(first->m_onlineCueId, 0);
    EXPECT_EQ(line(3)->m_mainBlock, untouched);
    EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_DATA), nullptr);
    ASSERT_EQ(ids(), (std::vector<WPARAM>{997, 999}));
    EXPECT_EQ(g_calls[0].argument, -3);
    EXPECT_EQ(g_calls[1].argument, 1);
    EXPECT_FALSE(g_calls[0].itemPending);  // the job takes the reloaded page itself
    EXPECT_FALSE(g_calls[1].itemPending);
}

TEST_F(ScrapbookNotices, AMalformedPageBlobLeavesTheEntryAsItWasAndTheReloadStillRuns) {
    CJobAction* entry = line(2);
    // The blob is really 25 bytes. Sizes 5, 0 and 4 would need 29. Three times 0x80000000 is
    // 0x180000000, which 32 bits cut to 0x80000000, so the sum must be judged in a wider type. In
    // the first case the sizes fit and just the header is off.
    const struct {
        const char* why;
        uint32_t header;
        std::vector<uint32_t> sizes;
    } cases[] = {
        {"header 19", 19, {5, 0, 0}},
        {"sizes past the block", 20, {5, 0, 4}},
        {"three sizes that wrap in 32 bits", 20, {0x80000000u, 0x80000000u, 0x80000000u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        g_calls.clear();
        entry->m_mainBlock = JobHeapAlloc(3);
        std::memcpy(entry->m_mainBlock, "old", 3);
        // Checking the pointer as well as the text catches a block that was freed and rebuilt with
        // the same content.
        void* kept = entry->m_mainBlock;
        std::strcpy(entry->m_sourceName1, "kept.qcg");
        remember(0, cgViewWindow);
        ScrapbookItem item{};
        item.kind = 2;
        SB_ItemSetBlock(&item, SB_SLOT_DATA, Blob(c.header, {"PAGE!", "", ""}, c.sizes));
        notify(1, &item);
        EXPECT_EQ(entry->m_mainBlock, kept);
        EXPECT_EQ(HeapText(entry->m_mainBlock), "old");
        EXPECT_STREQ(entry->m_sourceName1, "kept.qcg");
        EXPECT_EQ(ids(), (std::vector<WPARAM>{997, 999}));
        // Freed and set to null so that the next case starts from an empty entry and deleting the
        // event finds no stale block.
        JobHeapFree(entry->m_mainBlock);
        entry->m_mainBlock = nullptr;
    }
}

TEST_F(ScrapbookNotices, PageVariantsGoAsImagesWithTheirKindsAndASelectionKeepsTheRefresh) {
    addBlueEntry();
    // A page with one of these variants takes the image route, 996 then 999, instead of the page
    // reload 997 then 999. Its kind is rewritten on the way: 2 becomes 1 for variants 1 and 15,
    // and 4 for variant 4.
    const struct {
        int variant;
        uint32_t kind;   // the kind the page is handled as
        LPARAM hasList;
        int32_t list;
        uint32_t colour;  // variant 1: the page's own image; else the book's entry
    } cases[] = {{1, 1, 0, 0, 0x00FF00}, {4, 4, 1, -1, 0x0000FF}, {15, 1, 1, -2, 0x0000FF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        g_calls.clear();
        g_selections.clear();
        remember(0, g_items[0]);
        ScrapbookItem item = imageItem(0x00FF00, c.variant, 2);
        notify(1, &item);
        EXPECT_EQ(item.kind, c.kind);
        ASSERT_EQ(g_selections.size(), 1u);
        EXPECT_EQ(g_selections[0].refresh, 1);  // a page leaves the on-line refresh on
        EXPECT_FALSE(g_selections[0].itemPending);
        ASSERT_EQ(ids(), (std::vector<WPARAM>{996, 999}));
        EXPECT_EQ(g_calls[0].argument != 0, c.hasList != 0);
        EXPECT_EQ(g_calls[0].listArgument, c.list);
        EXPECT_EQ(g_calls[0].pictureColour, c.colour);
    }
}

// ---------------------------------------------------------------- only this thread's sends

TEST_F(ScrapbookNotices, APostedNoticeAndOneSentFromAnotherThreadChangeAndFreeNothing) {
    ff.frame.Detach();
    // The fixture attaches the frame object without routing messages through it. Subclassing makes
    // the window's messages reach the frame's handlers, and the attachment has to be dropped
    // first.
    ASSERT_TRUE(ff.frame.SubclassWindow(ff.window));
    remember(0, cgViewWindow);
    ScrapbookItem item = imageItem(0xFF0000, 0);
    HGLOBAL image = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE));
    ASSERT_TRUE(PostMessageA(ff.window, g_uScrapbookNotify, 1, reinterpret_cast<LPARAM>(&item)));
    MSG m;
    while (PeekMessageA(&m, ff.window, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::atomic<bool> done{false};
    // The send blocks the other thread until this one handles messages, so joining at once would
    // hang. The loop below keeps fetching messages, which also lets sent ones in, until done is
    // set.
    std::thread other([&] {
        SendMessageA(ff.window, g_uScrapbookNotify, 1, reinterpret_cast<LPARAM>(&item));
        done = true;
    });
    while (!done) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(1);
    }
    other.join();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(g_switches.empty());
    // The remembered target is still there, so neither notice was treated as a drop, which would
    // have reset it.
    EXPECT_EQ(ScrapbookDropTarget.window, cgViewWindow);
    EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), image);
    EXPECT_GT(GlobalSize(image), 0u);
    // A send of this thread is the scrap book's own: it is taken.
    SendMessageA(ff.window, g_uScrapbookNotify, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(ids(), (std::vector<WPARAM>{996, 999}));
    EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), nullptr);
    // Puts the frame back to a plain attachment, the state the fixture's clean-up expects.
    ff.frame.UnsubclassWindow();
    ff.frame.Attach(ff.window);
}

}  // namespace
