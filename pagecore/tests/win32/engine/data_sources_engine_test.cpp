// Data sources inside the engine: the query library bound by ordinal, the
// worker with its events and timer posting change notices to a window of the
// test's own (which handles them as the engine window does), the binding
// dialog driven through its controls, the pane, and pages freed with their
// queries.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "api/page_api.h"
#include "api/page_elements.h"
#include "data_sources.h"
#include "engine_util.h"
#include "engine_harness.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "sources/win32/data_sources_win32.h"
#include "td_testsupport.h"
#include "window/engine_state.h"

using namespace harness;

namespace {

// Controls of the library's dialogs.
constexpr int kBindSource = 1003, kBindRow = 1004, kBindTest = 1007, kBindResult = 1008;
constexpr int kPaneTag = 1101, kPaneFetch = 1106;

// What the notice window saw.
struct Seen {
    int notices = 0;
    DWORD thread = 0;
    int fetches = 0;
    intptr_t fetchedQuery = 0;
};
Seen g_seen;

// The engine window's handling of the notice and the pane's Fetch.
LRESULT CALLBACK noticeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == DATA_NOTICE_COMMAND) {
        ++g_seen.notices;
        g_seen.thread = GetCurrentThreadId();
        DataSourceHandleNotice(CgQueryContext(), CgCurrentLayout(), reinterpret_cast<QueryCacheEntry*>(lp));
        return 0;
    }
    if (m == DBQ_PANE_FETCH) {
        ++g_seen.fetches;
        g_seen.fetchedQuery = lp;
        DataSourceFetchAndApply(CgCurrentLayout(), uint32_t(lp));
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND makeNoticeWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = noticeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DataSourceNoticeTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 500, 300, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

class EngineDataSources : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        Host().clear();
        InstallHostCallbacks();
        QueryThreadSetTiming(100, 100);
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        window = makeNoticeWindow();
        DataSourceSetNoticeWindow(window);
        te = LayoutGetCurrentTE(page);
        LayoutSetCurTE(page, te);
        const char* old = "old";
        for (int i = 0; old[i]; ++i) LayoutInsertChar(page, i, uint8_t(old[i]), 10, 0, 0);
        ASSERT_EQ(PageApiSetElementTag(page, "Score", te, nullptr), 1);
        tag = te->txID;
        ASSERT_TRUE(dbquery);
        open = dbquery.ordinal<uint32_t (*)(const QueryDescription*, int32_t)>(34);
        getInfo = dbquery.ordinal<int32_t (*)(uint32_t, int32_t*, int32_t)>(21);
    }
    void TearDown() override {
        engine.reset();
        DataSourceSetNoticeWindow(nullptr);
        DestroyWindow(window);
        QueryThreadSetTiming(5000, 1000);
        CgReleaseCustomControls();
    }
    std::string write(const std::string& text) {
        const auto before = std::filesystem::exists(path) ? std::filesystem::last_write_time(path)
                                                          : std::filesystem::file_time_type{};
        std::ofstream(path, std::ios::binary) << text;
        if (before != std::filesystem::file_time_type{})
            std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
        return path;
    }
    uint32_t openFile() {
        std::string s[6] = {"FILE", path, "", "", "Score", ""};
        std::string name = "Score";
        QueryDescription d{};
        for (int i = 0; i < 6; ++i) d.strings[i] = s[i].data();
        d.value = tag;
        d.tagName = name.data();
        return open(&d, DBQ_NO_PROMPT);
    }
    bool isOpen(uint32_t q) {
        int32_t t;
        return getInfo(q, &t, DBQ_INFO_TAG) != 0;
    }
    std::string text() {
        TaggedElementInfo i{};
        i.tagId = tag;
        i.kind = 0;
        i.textForm = 1;
        if (!PageApiReadTaggedElement(page, &i)) return "<none>";
        return reinterpret_cast<char*>(i.text);
    }
    // Pumps messages until the condition holds or the time is up.
    template <class F> bool within(int ms, F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            DrainMessages();
            if (done()) return true;
            Sleep(10);
        }
        DrainMessages();
        return done();
    }
    // The page as an engine window leaves it after a load.
    void reload() {
        LayoutCloseDataSources(page);
        DataSourcesAfterPageLoad(CgQueryContext(), page);
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
    int16_t tag = 0;
    HWND window = nullptr;
    td_test::TempDir dir;
    std::string path = dir.file("value.txt");
    td_test::Module dbquery{"dbquery.dll"};
    uint32_t (*open)(const QueryDescription*, int32_t) = nullptr;
    int32_t (*getInfo)(uint32_t, int32_t*, int32_t) = nullptr;
};

TEST_F(EngineDataSources, TheWorkerPostsOneNoticePerChangeAppliedOnTheWindowsThread) {
    QueryThreadContext* c = CgQueryContext();
    ASSERT_NE(c->thread, nullptr);
    EXPECT_EQ(GetThreadPriority(c->thread), THREAD_PRIORITY_BELOW_NORMAL);
    write("10\n");
    const uint32_t q = openFile();
    ASSERT_NE(q, 0u);
    ASSERT_NE(DataSourceWriteValue(page, q, "10", tag), nullptr);
    reload();  // reopens from the page's record, polls once, signals run
    EXPECT_EQ(text(), "10");
    EXPECT_FALSE(within(400, [] { return g_seen.notices > 0; }));  // unchanged: no notice
    for (const char* v : {"11", "12"}) {
        const int before = g_seen.notices;
        write(std::string(v) + "\n");
        ASSERT_TRUE(within(3000, [&] { return text() == v; })) << v;
        EXPECT_FALSE(within(400, [&] { return g_seen.notices > before + 1; }));
        EXPECT_EQ(g_seen.notices, before + 1);
        EXPECT_EQ(g_seen.thread, GetCurrentThreadId());
    }
}

TEST_F(EngineDataSources, APageWithoutRecordsPausesTheWorkerAndOneWithRecordsResumesIt) {
    write("1\n");
    const uint32_t q = openFile();
    DataSourceWriteValue(page, q, "1", tag);
    // Another page without records: the worker pauses.
    LAYOUT_REC* other = PageApiCreateLayout(1);
    ASSERT_NE(other, nullptr);
    LayoutCloseDataSources(page);
    CgSetCurrentLayout(other);
    DataSourcesAfterPageLoad(CgQueryContext(), other);
    EXPECT_EQ(LayoutGetWorkBlock(other)->queryList, nullptr);
    // Back to the page with records: resumed, changes come again.
    CgSetCurrentLayout(page);
    DataSourcesAfterPageLoad(CgQueryContext(), page);
    EXPECT_EQ(text(), "1");
    write("2\n");
    EXPECT_TRUE(within(3000, [&] { return text() == "2"; }));
    PageApiFreeLayout(other);
}

TEST_F(EngineDataSources, ANoticeForAReplacedPageIsDroppedAndTheWorkerGoesOn) {
    write("1\n");
    DataSourceWriteValue(page, openFile(), "1", tag);
    reload();
    // The notice is posted but not handled before the page's sources are replaced.
    write("2\n");
    MSG m;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool posted = false;
    while (!posted && std::chrono::steady_clock::now() < end) {
        posted = PeekMessageA(&m, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) != 0;
        Sleep(10);
    }
    ASSERT_TRUE(posted);
    reload();  // the page loaded again: its queries are new ones
    EXPECT_EQ(text(), "2");  // the poll after the load wrote the value
    DrainMessages();         // the stale notice: dropped, run signalled
    EXPECT_EQ(g_seen.notices, 1);
    write("3\n");
    EXPECT_TRUE(within(3000, [&] { return text() == "3"; }));
}

// The quit is answered at once: the engine's shutdown allows the worker 10 s, and
// the bound sits well below that so a loaded machine does not fail it.
TEST_F(EngineDataSources, QuitEndsTheWorkerBeforeTheShutdownsWaitRunsOut) {
    write("1\n");
    DataSourceWriteValue(page, openFile(), "1", tag);
    reload();
    Sleep(300);
    const auto start = std::chrono::steady_clock::now();
    engine->shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(CgQueryContext()->thread, nullptr);
    EXPECT_EQ(CgQueryContext()->run, nullptr);
}

TEST_F(EngineDataSources, AFreedPageClosesItsQueries) {
    write("1\n");
    LAYOUT_REC* other = PageApiCreateLayout(1);
    ASSERT_NE(other, nullptr);
    TE_RECORD* t = LayoutGetCurrentTE(other);
    ASSERT_EQ(PageApiSetElementTag(other, "Score", t, nullptr), 1);
    const uint32_t q = openFile();
    ASSERT_NE(DataSourceWriteValue(other, q, "1", t->txID), nullptr);
    EXPECT_TRUE(isOpen(q));
    PageApiFreeLayout(other);
    EXPECT_FALSE(isOpen(q));
}

// The binding dialog, found when it is made, filled and confirmed from a timer
// that its modal loop runs.
struct DialogDriver {
    HWND dialog = nullptr;
    std::string source, testResult;
    bool done = false;
};
DialogDriver g_driver;
HHOOK g_hook = nullptr;

LRESULT CALLBACK findDialog(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND && !g_driver.dialog) {
        char name[32] = {};
        HWND w = reinterpret_cast<HWND>(wp);
        GetClassNameA(w, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) g_driver.dialog = w;
    }
    return CallNextHookEx(g_hook, code, wp, lp);
}

void CALLBACK driveDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND d = g_driver.dialog;
    if (!d || g_driver.done || !IsWindowVisible(d)) return;
    g_driver.done = true;
    KillTimer(nullptr, id);
    SetDlgItemTextA(d, kBindSource, g_driver.source.c_str());
    SetDlgItemTextA(d, kBindRow, "2");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(kBindTest, BN_CLICKED), LPARAM(GetDlgItem(d, kBindTest)));
    char result[256] = {};
    GetDlgItemTextA(d, kBindResult, result, sizeof result);
    g_driver.testResult = result;
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
}

std::string g_trace;

TEST_F(EngineDataSources, TheBindingDialogBindsATagAndWritesItsValue) {
    write("header\n42\n");
    g_driver = DialogDriver{};
    g_driver.source = path;
    g_trace.clear();
    DataSourceHooksGet().trace = [](const char* line) { g_trace += line; };
    g_hook = SetWindowsHookExA(WH_CBT, findDialog, nullptr, GetCurrentThreadId());
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, driveDialog);
    const int confirmed = CreateQuickQueryForTag(window, CgQueryContext(), page);
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(g_hook);
    DataSourceHooksGet().trace = nullptr;
    ASSERT_TRUE(g_driver.done);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(g_driver.testResult, "Value: 42");
    EXPECT_EQ(text(), "42");
    const uint32_t q = DataSourceQueryForTag(page, tag);
    ASSERT_NE(q, 0u);
    char expected[96];
    std::snprintf(expected, sizeof expected, "****Created Quick DLG HQUERY (%X) for tag %d\n", q, int(tag));
    EXPECT_EQ(g_trace, expected);
    // The binding is in the page: loaded again, it follows the file.
    reload();
    write("header\n43\n");
    EXPECT_TRUE(within(3000, [&] { return text() == "43"; }));
}

TEST_F(EngineDataSources, ThePaneShowsTheSelectedTagAndFetchesItsQuery) {
    write("7\n");
    const uint32_t q = openFile();
    DataSourceWriteValue(page, q, "7", tag);
    HWND pane = static_cast<HWND>(DataSourceCreatePane(window));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(GetParent(pane), window);
    RECT parent{}, r{};
    GetClientRect(window, &parent);
    GetWindowRect(pane, &r);
    POINT at{r.left, r.top};
    ScreenToClient(window, &at);
    EXPECT_EQ(at.x, 120);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(r.bottom - r.top, parent.bottom - parent.top);
    DataSourceSelectTag(pane, page, tag);
    char name[80] = {};
    GetDlgItemTextA(pane, kPaneTag, name, sizeof name);
    EXPECT_STREQ(name, "Score");
    write("8\n");
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(kPaneFetch, BN_CLICKED), LPARAM(GetDlgItem(pane, kPaneFetch)));
    EXPECT_EQ(g_seen.fetches, 1);
    EXPECT_EQ(g_seen.fetchedQuery, intptr_t(q));
    EXPECT_EQ(text(), "8");
    DataSourceCallOrd52();
    EXPECT_FALSE(IsWindow(pane));
}

// ---- through the engine's own panel ----

// The panel as the host makes it: a dialog whose procedure is the engine's.
WNDPROC g_panelProc = nullptr;
LRESULT CALLBACK panelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) {
        if (LOWORD(wp) == DATA_NOTICE_COMMAND) ++g_seen.notices;
        return LRESULT(CgMessageProc(w, m, wp, lp));
    }
    return CallWindowProcA(g_panelProc, w, m, wp, lp);
}

class EnginePanelDataSources : public EngineDataSources {
protected:
    void SetUp() override {
        EngineDataSources::SetUp();
        panel = engine->windows().cgDialog();
        g_panelProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(panel, GWLP_WNDPROC, LONG_PTR(panelProc)));
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
    }
    void TearDown() override {
        SetWindowLongPtrA(panel, GWLP_WNDPROC, LONG_PTR(g_panelProc));
        EngineDataSources::TearDown();
    }
    HWND panel = nullptr;
};

TEST_F(EnginePanelDataSources, TheEnginesStartPointsTheNoticesAtItsPanel) {
    EXPECT_EQ(DataSourceNoticeWindow(), panel);
    write("10\n");
    DataSourceWriteValue(page, openFile(), "10", tag);
    reload();
    EXPECT_EQ(text(), "10");
    // Each change of the file reaches the tagged element through the panel's 2886.
    for (const char* v : {"11", "12"}) {
        const int before = g_seen.notices;
        write(std::string(v) + "\n");
        ASSERT_TRUE(within(3000, [&] { return text() == v; })) << v;
        EXPECT_EQ(g_seen.notices, before + 1) << v;
    }
}

TEST_F(EnginePanelDataSources, EveryNoticeCopyIsReleasedAppliedOrDropped) {
    write("1\n");
    const uint32_t q = openFile();
    DataSourceWriteValue(page, q, "1", tag);
    auto notices = [&](uint32_t query) {
        for (int i = 0; i < 100; ++i) {
            auto* copy = static_cast<QueryCacheEntry*>(CgMemAlloc(sizeof(QueryCacheEntry)));
            ASSERT_NE(copy, nullptr);
            copy->query = query;
            copy->tagId = tag;
            SendMessageA(panel, WM_COMMAND, DATA_NOTICE_COMMAND, reinterpret_cast<LPARAM>(copy));
        }
    };
    notices(q);  // the first applies make what the page keeps for good
    const int64_t before = CgMemLiveBlocks();
    notices(q);       // applied: the page has the query
    notices(q + 99);  // a query the page no longer has: dropped
    EXPECT_EQ(CgMemLiveBlocks(), before);
    LayoutCloseDataSources(page);
    const int64_t closed = CgMemLiveBlocks();
    notices(q);  // the page without its list: dropped
    EXPECT_EQ(CgMemLiveBlocks(), closed);
    SendMessageA(panel, WM_COMMAND, DATA_NOTICE_COMMAND, 0);  // no copy at all: nothing
}

TEST_F(EnginePanelDataSources, QuickQueryOpensTheBindingDialogOverThePagesTags) {
    write("header\n42\n");
    g_driver = DialogDriver{};
    g_driver.source = path;
    g_hook = SetWindowsHookExA(WH_CBT, findDialog, nullptr, GetCurrentThreadId());
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, driveDialog);
    SendMessageA(panel, WM_COMMAND, 2887, 0);  // Ctrl+Alt+A
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(g_hook);
    ASSERT_TRUE(g_driver.done);
    EXPECT_EQ(text(), "42");
    EXPECT_NE(DataSourceQueryForTag(page, tag), 0u);
    // The worker was let go: the binding follows the file from now on.
    write("header\n43\n");
    EXPECT_TRUE(within(3000, [&] { return text() == "43"; }));
}

}  // namespace
