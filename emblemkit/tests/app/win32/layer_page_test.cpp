// The Layer list page over a hosted driver's layer manager: rows and scrolling,
// the update queue while the page is shown and hidden, the fields and commands,
// and dragging a thumbnail onto rows, the page's buttons and other windows.
#include "paint_panel_test_support.h"

#include <string>
#include <thread>
#include <vector>

#include "hwb32.h"
#include "layer_list_rows.h"
#include "layer_page.h"
#include "panel_pages.h"
#include "tundra32_tabs.h"
#include "tundra32_tracking.h"

using namespace paint_panel_test;

namespace {

UINT scrapbookMessage() { return RegisterWindowMessageA("SCRAPBOOK_NOTIFY"); }

// A window that answers SCRAPBOOK_NOTIFY's query 7 with `answer` and keeps what is dropped on it.
struct DropWindow {
    HWND window = nullptr, child = nullptr;
    LRESULT answer = 0;
    int queries = 0;
    std::vector<std::string> names;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::function<void()> onPoke;  // a posted poke, run while the drag loop dispatches
    DropWindow(int x, int y, LRESULT a) : answer(a) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "LayerPageDropTarget";
            RegisterClassA(&wc);
            registered = true;
        }
        window = CreateWindowExA(WS_EX_TOPMOST, "LayerPageDropTarget", "", WS_POPUP | WS_VISIBLE, x, y, 120, 90,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, window, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    ~DropWindow() { DestroyWindow(window); }
    POINT centreOfChild() const {
        RECT r{};
        GetWindowRect(child, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<DropWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == scrapbookMessage() && wp == 7) {
            ++self->queries;
            return self->answer;
        }
        if (self && m == scrapbookMessage() && wp == 1 && lp) {
            auto* item = reinterpret_cast<ScrapbookItem*>(lp);
            self->names.push_back(item->name);
            HGLOBAL block = static_cast<HGLOBAL>(SB_ItemGetBlock(item, SB_SLOT_IMAGE));
            auto* h = block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr;
            self->sizes.push_back(h ? std::make_pair(int32_t(h->biWidth), int32_t(h->biHeight)) : std::make_pair(0, 0));
            if (h) GlobalUnlock(block);
            return 1;
        }
        if (self && m == WM_APP && self->onPoke) self->onPoke();
        return DefWindowProcA(w, m, wp, lp);
    }
};

POINT centreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct LayerFixture : PanelFixture {
    HWND list = nullptr;
    LayerManager* m = nullptr;
    LayerFixture() {
        list = tessel ? tessel->LayerList() : nullptr;
        m = PaintDriverGetLayerManager(driver);
        // Over the paint window, where the drags look for the windows under the pointer.
        SetWindowPos(panelParent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (tessel) TundraTabSelect(tessel->Panel(), tessel->PageIndex(kLayersPage));
        paint_test::pump();
    }
    // Layers until there are count, named "L1".."Ln" from the bottom.
    void layers(int32_t count) {
        while (m->GetLayerCount() < count) m->NewLayerOnTop();
        for (int32_t i = 1; i <= count; ++i) m->SetLayerName(i, ("L" + std::to_string(i)).c_str());
        settle();
    }
    void settle() {
        while (LayerPageQueued(list)) SendMessageA(list, WM_TIMER, kLayerQueueTimer, 0);
    }
    std::vector<int32_t> rows() const {
        std::vector<int32_t> v;
        for (int32_t r = 0; r < kLayerRows; ++r) v.push_back(LayerPageRowLayer(list, r));
        return v;
    }
    std::string nameAt(int32_t row) const {
        char text[64] = {};
        GetDlgItemTextA(list, kLayerFirstName + row, text, sizeof text);
        return text;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        char n[1025];
        for (int32_t i = 1; i <= m->GetLayerCount(); ++i) {
            n[0] = 0;
            m->GetLayerName(i, n);
            v.push_back(n);
        }
        return v;
    }
    void command(int id, int code) { SendMessageA(list, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(list, id))); }
    HWND thumb(int32_t row) const { return GetDlgItem(list, kLayerFirstThumbnail + row); }
    // Drags the thumbnail of row along the screen points and releases at the last.
    void drag(int32_t row, std::vector<POINT> path, bool release = true) {
        std::vector<int32_t> xy;
        for (POINT p : path) xy.insert(xy.end(), {p.x, p.y});
        TundraScriptDrag(xy.data(), int(path.size()), release ? 1 : 0);
        SendMessageA(list, kThumbLeftDown, WPARAM(kLayerFirstThumbnail + row), 0);
        settle();
    }
};

}  // namespace

TEST(LayerPage, RowsShowTheTopLayersAndScroll) {
    LayerFixture f;
    ASSERT_TRUE(f.list && f.m);
    EXPECT_TRUE(GetPropA(f.list, "The layer tab is currently active."));
    f.layers(3);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{3, 2, 1, 0, 0}));
    EXPECT_EQ(f.nameAt(0), "L3");
    EXPECT_EQ(f.nameAt(2), "L1");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(f.list, kLayerFirstThumbnail + 3))) << "rows 3 and 4 are hidden";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(f.list, kLayerFirstOpacity + 5 * 4)));
    f.layers(8);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{8, 7, 6, 5, 4}));
    HWND scroll = GetDlgItem(f.list, kLayerScroll);
    EXPECT_EQ(SendMessageA(scroll, kPositionerGet, kPositionerWhole | 2, 0), 3) << "the scroll maximum";
    SetPositionerWhole(f.list, kLayerScroll, 3);
    f.command(kLayerScroll, 8);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(f.nameAt(4), "L1");
    // The drag's scrolling timers step the positioner.
    SendMessageA(f.list, WM_TIMER, kLayerScrollLeftTimer, 0);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{6, 5, 4, 3, 2}));
    SendMessageA(f.list, WM_TIMER, kLayerScrollRightTimer, 0);
    SendMessageA(f.list, WM_TIMER, kLayerScrollRightTimer, 0);
    EXPECT_EQ(PositionerWhole(f.list, kLayerScroll), 3) << "not past the maximum";
    // Deleting layers clamps the scroll value.
    for (int i = 0; i < 4; ++i) f.m->DeleteLayer(1);
    f.settle();
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(PositionerWhole(f.list, kLayerScroll), 0);
}

TEST(LayerPage, NoticesQueueWhileShownAndRefreshOnceWhenShownAgain) {
    LayerFixture f;
    f.layers(3);
    for (int i = 0; i < 20; ++i) f.m->SetLayerOpacity(2, 100 + i);
    EXPECT_EQ(LayerPageQueued(f.list), 1u) << "one entry for one layer";
    SendMessageA(f.list, WM_TIMER, kLayerQueueTimer, 0);
    EXPECT_EQ(LayerPageQueued(f.list), 0u);
    EXPECT_EQ(PositionerWhole(f.list, kLayerFirstOpacity + 5 * 1), LayerOpacityPercent(119));

    // Hidden: the notice only marks the page; the next showing refreshes it all.
    TundraTabSelect(f.tessel->Panel(), f.tessel->PageIndex(kBrushPage));
    EXPECT_FALSE(GetPropA(f.list, "The layer tab is currently active."));
    f.m->SetLayerName(3, "renamed");
    EXPECT_EQ(LayerPageQueued(f.list), 0u);
    EXPECT_EQ(f.nameAt(0), "L3") << "nothing before the page shows";
    TundraTabSelect(f.tessel->Panel(), f.tessel->PageIndex(kLayersPage));
    EXPECT_EQ(f.nameAt(0), "renamed");
    EXPECT_TRUE(GetPropA(f.list, "The layer tab does not need to be redrawn on set active"));
}

TEST(LayerPage, FieldsTogglesAndCommands) {
    LayerFixture f;
    f.layers(3);
    // Opacity 50 in the field is 128; 255 shows as 100.
    SetPositionerWhole(f.list, kLayerFirstOpacity + 5 * 2, 50);
    f.command(kLayerFirstOpacity + 5 * 2, 8);
    EXPECT_EQ(f.m->GetLayerOpacity(1), 128);
    f.m->SetLayerOpacity(1, 255);
    f.settle();
    EXPECT_EQ(PositionerWhole(f.list, kLayerFirstOpacity + 5 * 2), 100);
    // The name edit renames when it loses the focus.
    SetDlgItemTextA(f.list, kLayerFirstName + 1, "middle");
    f.command(kLayerFirstName + 1, EN_KILLFOCUS);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"L1", "middle", "L3"}));
    // The toggles: current layer, and visibility by the button's state.
    f.command(kLayerFirstSelect + 2, BN_CLICKED);
    EXPECT_EQ(f.m->GetActiveLayer(), 1);
    EXPECT_TRUE(PageButtonPressed(f.list, kLayerFirstSelect + 2));
    EXPECT_FALSE(PageButtonPressed(f.list, kLayerFirstSelect + 0));
    // A visible layer's toggle is up: a click (the button leaves its state to the
    // page) reads it up and hides the layer; the toggle goes down, and the next click shows it.
    EXPECT_FALSE(PageButtonPressed(f.list, kLayerFirstVisible + 0));
    f.command(kLayerFirstVisible + 0, BN_CLICKED);
    EXPECT_FALSE(f.m->IsLayerVisible(3));
    EXPECT_TRUE(PageButtonPressed(f.list, kLayerFirstVisible + 0));
    f.command(kLayerFirstVisible + 0, BN_CLICKED);
    EXPECT_TRUE(f.m->IsLayerVisible(3));
    EXPECT_FALSE(PageButtonPressed(f.list, kLayerFirstVisible + 0));
    // A thumbnail's release makes its layer current.
    SendMessageA(f.thumb(0), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(f.m->GetActiveLayer(), 3);
    // The commands, their rows updated at once.
    f.command(kLayerNew, BN_CLICKED);
    EXPECT_EQ(f.m->GetLayerCount(), 4);
    EXPECT_EQ(LayerPageQueued(f.list), 0u);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    f.command(kLayerDelete, BN_CLICKED);
    EXPECT_EQ(f.m->GetLayerCount(), 3);
    f.command(kLayerDuplicate, BN_CLICKED);
    EXPECT_EQ(f.m->GetLayerCount(), 4);
    f.command(kLayerMergeAll, BN_CLICKED);
    EXPECT_EQ(f.m->GetLayerCount(), 1);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{1, 0, 0, 0, 0}));
}

TEST(LayerPage, ThumbnailsDropOnRowsAndButtons) {
    LayerFixture f;
    f.layers(3);
    ASSERT_TRUE(IsWindowVisible(f.thumb(1)));
    // On its own row: selected, not moved.
    f.m->SetActiveLayer(1);
    f.drag(1, {centreOf(f.thumb(2)), centreOf(f.thumb(1))});
    EXPECT_EQ(f.m->GetActiveLayer(), 2);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"L1", "L2", "L3"}));
    // On another row: moved there.
    f.drag(0, {centreOf(f.thumb(2))});
    EXPECT_EQ(f.names(), (std::vector<std::string>{"L3", "L1", "L2"}));
    EXPECT_EQ(f.nameAt(0), "L2");
    // Cancelled: nothing.
    f.drag(0, {centreOf(f.thumb(2))}, false);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"L3", "L1", "L2"}));
    // On Duplicate Layer and Delete Layer: that layer, not the current one.
    f.m->SetActiveLayer(3);
    f.drag(2, {centreOf(GetDlgItem(f.list, kLayerDuplicate))});
    EXPECT_EQ(f.m->GetLayerCount(), 4);
    f.drag(3, {centreOf(GetDlgItem(f.list, kLayerDelete))});
    EXPECT_EQ(f.m->GetLayerCount(), 3);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Copy of L3", "L1", "L2"})) << "the bottom layer was deleted";
}

TEST(LayerPage, ADragPastTheThumbnailsArmsTheScrollTimers) {
    LayerFixture f;
    f.layers(8);
    DropWindow poke(620, 400, 0);
    bool right = false, left = false;
    poke.onPoke = [&] {
        right = GetPropA(f.list, "I have a right timer") != nullptr;
        left = GetPropA(f.list, "I have a left timer") != nullptr;
    };
    RECT last{}, first{}, page{};
    GetWindowRect(f.thumb(4), &last);
    GetWindowRect(f.thumb(0), &first);
    GetWindowRect(f.list, &page);
    const POINT beyond{last.right + 3, page.bottom - 3}, before{first.left + 2, page.bottom - 3};
    ASSERT_EQ(WindowFromPoint(beyond), f.list);
    PostMessageA(poke.window, WM_APP, 0, 0);  // run after the first point
    f.drag(0, {beyond, beyond}, false);
    EXPECT_TRUE(right);
    EXPECT_FALSE(left);
    PostMessageA(poke.window, WM_APP, 0, 0);
    f.drag(0, {before, before}, false);
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);
    EXPECT_FALSE(GetPropA(f.list, "I have a left timer")) << "stopped when the drag ends";
}

TEST(LayerPage, ThumbnailsDropOnWindowsThatTakeImages) {
    LayerFixture f;
    f.layers(2);
    // A window answering the query with 0, whose parent does too: nothing.
    {
        DropWindow refusing(600, 100, 0);
        f.drag(0, {refusing.centreOfChild()});
        EXPECT_EQ(refusing.queries, 1) << "asked while moving; refused, the release asks nothing more";
        EXPECT_TRUE(refusing.names.empty());
        EXPECT_EQ(f.m->GetLayerCount(), 2);
    }
    // A parent answering 1: it receives the layer's picture and name.
    {
        DropWindow taking(600, 100, 1);
        f.drag(0, {taking.centreOfChild()});
        ASSERT_EQ(taking.names.size(), 1u);
        EXPECT_EQ(taking.names[0], "L2");
        EXPECT_EQ(taking.sizes[0], std::make_pair(f.m->GetWidth(), f.m->GetHeight()));
        EXPECT_EQ(f.names(), (std::vector<std::string>{"L1", "L2"})) << "the document keeps its layers";
    }
    // A window of another thread is not asked and takes nothing.
    {
        DropWindow* other = nullptr;
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD threadId = 0;
        std::thread t([&] {
            threadId = GetCurrentThreadId();
            DropWindow w(600, 100, 1);
            other = &w;
            SetEvent(ready);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
            other = nullptr;
        });
        WaitForSingleObject(ready, 10000);
        ASSERT_TRUE(other);
        f.drag(0, {other->centreOfChild()});
        EXPECT_EQ(other->queries, 0);
        EXPECT_TRUE(other->names.empty());
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        t.join();
        CloseHandle(ready);
    }
}

TEST(LayerPage, TheListFollowsTheContextsDriver) {
    LayerFixture f;
    f.layers(3);
    PaintDriverTessel* other = f.base.hosted(0, 0, f.context);  // links itself to the context
    LayerManager* second = PaintDriverGetLayerManager(other);
    ASSERT_TRUE(second && second != f.m);
    ASSERT_TRUE(PaintContextIsDriver(f.context, other));
    f.settle();
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{1, 0, 0, 0, 0})) << "the other document's one layer";
    f.m->NewLayerOnTop();
    EXPECT_EQ(LayerPageQueued(f.list), 0u) << "the first document's notices no longer come";
    PaintContextSetDriver(f.context, f.driver);
    f.settle();
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    // A driver deleted while linked takes its layer manager away from the page.
    PaintContextSetDriver(f.context, other);
    f.settle();
    f.base.remove(other);
    EXPECT_FALSE(GetPropA(f.list, "The pointer to a layer manager that the tab communicates with."));
    f.command(kLayerNew, BN_CLICKED);
    SendMessageA(f.list, WM_TIMER, kLayerQueueTimer, 0);
    PaintContextSetDriver(f.context, f.driver);
    f.settle();
    EXPECT_EQ(f.m->GetLayerCount(), 4);
    EXPECT_EQ(f.rows(), (std::vector<int32_t>{4, 3, 2, 1, 0}));
}
