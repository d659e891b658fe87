// The host watcher: a worker thread that notices, while the main frame is hidden,
// that the editing host's window has gone, and ends the host link. It reads only
// what the frame publishes, shows the frame without waiting for the user-interface
// thread and waits on its stop event, so the shutdown can end it at once.
#include "app/win32/app_services.h"

#include <cstring>

#include "app/core/watcher_rules.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "hostlink/core/host_protocol.h"

AppFrameLinks g_appFrameLinks;
std::atomic<int32_t> g_bHostGone{0};
WatchedFrameState g_watchedFrame;
std::atomic<int32_t> g_bHostWatcherStop{0};
HostWatcherTiming g_hostWatcherTiming;

namespace {

HANDLE g_thread = nullptr;
HANDLE g_stopEvent = nullptr;  // manual reset, set with the stop request
std::atomic<const char*> g_pendingTrace{nullptr};

bool windowAlive(HWND w) { return w && ::IsWindow(w); }

// A top-level window whose title begins with the prefix, in any case. The titles are
// read without a message to the windows' threads: the user-interface thread may be
// waiting for this one to end.
struct TitleSearch {
    const char* prefix;
    bool found;
};
BOOL CALLBACK matchTitle(HWND window, LPARAM lp) {
    auto* s = reinterpret_cast<TitleSearch*>(lp);
    wchar_t wide[260] = {};
    if (::InternalGetWindowText(window, wide, 260) <= 0) return TRUE;
    char title[261] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, title, sizeof title - 1, nullptr, nullptr);
    if (_strnicmp(title, s->prefix, strlen(s->prefix)) != 0) return TRUE;
    s->found = true;
    return FALSE;
}
bool topWindowWithTitle(const char* prefix) {
    TitleSearch s{prefix, false};
    ::EnumWindows(matchTitle, LPARAM(&s));
    return s.found;
}

// Waits ms; false when the stop request came in the meantime.
bool pause(DWORD ms) {
    if (g_bHostWatcherStop) return false;
    if (g_stopEvent) ::WaitForSingleObject(g_stopEvent, ms);
    else ::Sleep(ms);
    return !g_bHostWatcherStop;
}

}  // namespace

void ClearWatchedFrame() {
    g_watchedFrame.frame = nullptr;
    g_watchedFrame.hostWindow = nullptr;
    g_watchedFrame.hostParent = nullptr;
    g_watchedFrame.editorBar = false;
}

DWORD WINAPI HostWatcherThreadProc(LPVOID) {
    for (int i = 0; i < g_hostWatcherTiming.settlePasses && !g_bHostWatcherStop; ++i)
        pause(g_hostWatcherTiming.settleMs);
    while (pause(g_hostWatcherTiming.periodMs)) {
        HWND frame = g_watchedFrame.frame;
        if (!frame || !::IsWindow(frame) || g_bHostWatcherStop) break;
        WatcherFacts f;
        f.frameVisible = ::IsWindowVisible(frame) != FALSE;
        if (f.frameVisible) continue;
        HWND parent = g_watchedFrame.hostParent;
        f.hostWindowAlive = windowAlive(g_watchedFrame.hostWindow);
        f.editorBarExists = g_watchedFrame.editorBar;
        f.parentKnown = parent != nullptr;
        f.parentAlive = windowAlive(parent);
        const int host = theAppState.m_nHostType;
        if (host == 10) f.corvinaWindow = topWindowWithTitle("Corvina Stagehand");
        if (host == 11) f.ravelleWindow = topWindowWithTitle("Ravelle");
        if (host == 15) f.clipwrightWindow = topWindowWithTitle("Clipwright");
        WatcherVerdict v = WatcherHostGone(host, f);
        if (!v.gone) continue;
        g_bHostGone = 1;
        ::ShowWindowAsync(frame, SW_SHOWNORMAL);
        if (v.trace) g_pendingTrace = v.trace;
        ::PostMessageA(frame, g_uHostMessage, EditorNotifyProtocol::HNX_CLOSE_QCG, 1);
        g_bHostWatcherStop = 1;
    }
    return 0;
}

void StartHostWatcher() {
    if (!WatcherWatchesHostType(theAppState.m_nHostType)) return;
    g_bHostWatcherStop = 0;
    if (g_thread) return;
    if (!g_stopEvent) g_stopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    else ::ResetEvent(g_stopEvent);
    DWORD id = 0;
    g_thread = ::CreateThread(nullptr, 4096, HostWatcherThreadProc, nullptr,
                              CREATE_SUSPENDED, &id);
    if (!g_thread) return;
    ::SetThreadPriority(g_thread, THREAD_PRIORITY_BELOW_NORMAL);
    ::ResumeThread(g_thread);
}

bool StopHostWatcher(DWORD waitMs) {
    g_bHostWatcherStop = 1;
    if (g_stopEvent) ::SetEvent(g_stopEvent);
    if (!g_thread) return true;
    // Below normal it could be starved by busy threads while this one waits for it.
    ::SetThreadPriority(g_thread, THREAD_PRIORITY_ABOVE_NORMAL);
    if (::WaitForSingleObject(g_thread, waitMs) != WAIT_OBJECT_0) return false;
    ::CloseHandle(g_thread);
    g_thread = nullptr;
    return true;
}

bool HostWatcherRunning() {
    return g_thread && ::WaitForSingleObject(g_thread, 0) == WAIT_TIMEOUT;
}

void FlushHostWatcherTrace() {
    const char* line = g_pendingTrace.exchange(nullptr);
    if (line && g_appFrameLinks.trace) g_appFrameLinks.trace(line);
}
