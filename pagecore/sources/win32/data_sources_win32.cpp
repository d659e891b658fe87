// The data sources inside the engine DLL: the query library bound by ordinal
// on first use, the engine lock, the change notices posted to the engine's
// panel window, and the worker that polls the current page's queries.
#include <windows.h>

#include <initializer_list>

#include "api/page_api.h"
#include "data_sources.h"
#include "data_sources_win32.h"
#include "edit/selection_redraw.h"
#include "engine_util.h"
#include "layout_runtime.h"
#include "window/engine_state.h"

namespace {

// Runs one worker thread that refreshes the current page's queries at intervals, and connects it
// to the engine through hooks set during static initialisation. Three events steer the worker: run
// lets it go on, pause holds it until the next run, and quit ends it from any of its waits. When a
// refresh posts a notice, the worker stops until the window signals run. The engine lock is held
// while the page is used and released before each wait.
QueryThreadContext g_context{};
HWND g_noticeWindow = nullptr;
// First delay and interval of the poll. The worker reads both once at its start, so a change
// counts from the next thread.
LONG g_dueMs = 5000;
LONG g_periodMs = 1000;

// The driver libraries kept loaded while the worker runs (each may be missing).
const char* const kDriverLibraries[] = {"odbcjt32.dll", "VBAJET32.dll", "odbctl32.dll", "odbcji32.dll",
                                        "msjter35.dll", "msjint35.dll", "VBAR332.dll"};
constexpr int kDriverCount = int(sizeof kDriverLibraries / sizeof kDriverLibraries[0]);

HANDLE handle(void* h) { return static_cast<HANDLE>(h); }

const DbQueryApi* bindDbquery() {
    static DbQueryApi table{};
    HMODULE m = LoadLibraryA("dbquery.dll");
    if (!m) return nullptr;  // the engine runs on without data sources
    // A missing ordinal yields a null entry. The module is not freed here, so the pointers stay
    // valid.
    auto at = [m](int ordinal) { return reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))); };
    table.bindDialog = reinterpret_cast<decltype(table.bindDialog)>(at(11));
    table.fetch = reinterpret_cast<decltype(table.fetch)>(at(20));
    table.getInfo = reinterpret_cast<decltype(table.getInfo)>(at(21));
    table.close = reinterpret_cast<decltype(table.close)>(at(22));
    table.changed = reinterpret_cast<decltype(table.changed)>(at(23));
    table.getDescription = reinterpret_cast<decltype(table.getDescription)>(at(31));
    table.freeDescription = reinterpret_cast<decltype(table.freeDescription)>(at(33));
    table.open = reinterpret_cast<decltype(table.open)>(at(34));
    table.createPane = reinterpret_cast<decltype(table.createPane)>(at(50));
    table.destroyPane = reinterpret_cast<decltype(table.destroyPane)>(at(52));
    return &table;
}

// One notice outstanding: the run event is cleared before the notice goes, so
// only the window's signal after handling it lets the worker go on.
int postNotice(QueryThreadContext* c, QueryCacheEntry* copy) {
    if (!g_noticeWindow) return 0;  // a NULL window would post to the worker's own queue
    if (c && c->run) ResetEvent(handle(c->run));
    // Posting returns before the window has handled the message, so the copy must stay valid until
    // then.
    return PostMessageA(g_noticeWindow, WM_COMMAND, DATA_NOTICE_COMMAND, reinterpret_cast<LPARAM>(copy)) ? 1 : 0;
}

void signalRun(QueryThreadContext* c) {
    if (c && c->run) SetEvent(handle(c->run));
}

void sendToPane(void* pane, uint32_t message, void* wParam, intptr_t lParam) {
    // Unlike a posted notice, this returns only after the pane has handled the message.
    SendMessageA(static_cast<HWND>(pane), message, reinterpret_cast<WPARAM>(wParam), lParam);
}

DWORD WINAPI workerEntry(void* context) {
    QueryThreadProc(static_cast<QueryThreadContext*>(context));
    return 0;
}

// Skips null handles, so it also cleans up after a half-finished start. Clearing the thread handle
// is what allows a new start.
void closeContext(QueryThreadContext* c) {
    for (void** h : {&c->thread, &c->pause, &c->run, &c->quit}) {
        if (*h) CloseHandle(handle(*h));
        *h = nullptr;
    }
    c->threadId = 0;
}

void startEngineQueries() { StartQueryThread(&g_context); }

// The engine's shutdown allows the worker 10 s before the wait without limit.
void stopEngineQueries() {
    if (!g_context.thread) return;
    SetEvent(handle(g_context.quit));
    WaitForSingleObject(handle(g_context.thread), 10000);
    // Sets quit again, then waits without limit, since the handles may not be closed while the
    // worker uses them.
    StopQueryThread(&g_context);
}

// Runs while the module's globals are initialised, so both accessors must already work at that
// time.
const bool g_installed = [] {
    DataSourceHooks& h = DataSourceHooksGet();
    h.lockEnter = CgEngineLockEnter;
    h.lockLeave = CgEngineLockLeave;
    h.bindLibrary = bindDbquery;
    h.postNotice = postNotice;
    h.signalRun = signalRun;
    h.sendToPane = sendToPane;
    h.redrawSelection = EditRedrawTextSelection;
    EngineShutdownHooks& e = CgEngineHooks();
    e.startQueries = startEngineQueries;
    e.stopQueries = stopEngineQueries;
    return true;
}();

}  // namespace

QueryThreadContext* CgQueryContext() { return &g_context; }
void DataSourceSetNoticeWindow(void* window) { g_noticeWindow = static_cast<HWND>(window); }
void* DataSourceNoticeWindow() { return g_noticeWindow; }
void QueryThreadSetTiming(int32_t dueMs, int32_t periodMs) {
    // Zero or a negative number brings back the default.
    InterlockedExchange(&g_dueMs, dueMs > 0 ? dueMs : 5000);
    InterlockedExchange(&g_periodMs, periodMs > 0 ? periodMs : 1000);
}

int StartQueryThread(QueryThreadContext* c) {
    // A running worker also gives 0, so the result 1 means that this call started it.
    if (!c || c->thread) return 0;
    // The three events reset themselves: a wait that is satisfied uses up the signal.
    c->pause = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    c->run = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    c->quit = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!c->pause || !c->run || !c->quit) {
        closeContext(c);
        return 0;
    }
    DWORD id = 0;
    // 4,096 bytes committed at first; the stack grows as the poll needs.
    c->thread = CreateThread(nullptr, 4096, workerEntry, c, 0, &id);
    if (!c->thread) {
        closeContext(c);
        return 0;
    }
    c->threadId = id;
    SetThreadPriority(handle(c->thread), THREAD_PRIORITY_BELOW_NORMAL);
    return 1;
}

// The order matters: ask, wait, then close. Do not call this from the worker, which would wait for
// itself, or while holding the engine lock, which the worker may need before it can see quit.
void StopQueryThread(QueryThreadContext* c) {
    if (!c) return;
    if (c->quit) SetEvent(handle(c->quit));
    if (c->thread) WaitForSingleObject(handle(c->thread), INFINITE);
    closeContext(c);
}

void QueryThreadProc(QueryThreadContext* c) {
    HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    if (!timer) return;
    LARGE_INTEGER due;
    // A negative time counts from now: 5000 ms becomes -50,000,000 units.
    due.QuadPart = -LONGLONG(g_dueMs) * 10000;  // relative, in 100 ns
    if (!SetWaitableTimer(timer, &due, g_periodMs, nullptr, nullptr, TRUE)) {
        CloseHandle(timer);
        return;
    }
    HANDLE runOrQuit[2] = {handle(c->run), handle(c->quit)};
    // Nothing is loaded or polled until the first run. If that comes after the due time, the timer
    // is already signalled and the wait after the first round ends at once.
    if (WaitForMultipleObjects(2, runOrQuit, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CloseHandle(timer);
        return;
    }
    // Drops a pause left from before the first run, which would otherwise stop the worker after
    // one round.
    ResetEvent(handle(c->pause));
    HMODULE drivers[kDriverCount] = {};
    for (int i = 0; i < kDriverCount; ++i) drivers[i] = LoadLibraryA(kDriverLibraries[i]);
    HANDLE rounds[3] = {timer, handle(c->pause), handle(c->quit)};
    for (;;) {
        int posted = 0;
        // The lock keeps the page from changing between looking it up and refreshing it; it is
        // released before waiting, so the window's thread can take it to handle the notice.
        CgEngineLockEnter();
        LAYOUT_REC* page = CgCurrentLayout();
        LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
        if (w && w->queryList) posted = LayoutRefreshDataSources(c, page, 1);
        CgEngineLockLeave();
        // A posted notice holds the next round until run comes; quit or a failed wait leaves the
        // loop.
        if (posted && WaitForMultipleObjects(2, runOrQuit, FALSE, INFINITE) != WAIT_OBJECT_0) break;
        const DWORD r = WaitForMultipleObjects(3, rounds, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0) continue;
        // After a pause the timer is ignored until run arrives, and then polling goes on with a
        // new round.
        if (r == WAIT_OBJECT_0 + 1 && WaitForMultipleObjects(2, runOrQuit, FALSE, INFINITE) == WAIT_OBJECT_0) continue;
        break;
    }
    for (HMODULE d : drivers)
        if (d) FreeLibrary(d);
    CloseHandle(timer);
}

void DataSourcesAfterPageLoad(QueryThreadContext* c, LAYOUT_REC* page) {
    if (LayoutOpenDataSources(page)) {
        // The first refresh passes no context and is done on the calling thread, before the worker
        // is let go.
        LayoutRefreshDataSources(nullptr, page, 0);
        if (c && c->run) SetEvent(handle(c->run));
        // Clears a pause set by an earlier page without sources, so it cannot stop the polling of
        // this one.
        if (c && c->pause) ResetEvent(handle(c->pause));
    } else if (c && c->pause) {
        SetEvent(handle(c->pause));
    }
}
