// The application's filter, idle work, help and host watcher (CTitlerApp's entries
// beside the message loop), and what they reach in the main frame: the frame
// installs the entries when it is made; each does nothing until then.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <atomic>

struct AppFrameLinks {
    void (*takeEvent)() = nullptr;        // the Take Event command
    void (*focusModeView)() = nullptr;    // the keyboard focus to the mode's view
    void (*timerPass)() = nullptr;        // one pass of the frame's timer for its own id
    bool (*editorBarShown)() = nullptr;   // the CG editor bar exists and is visible
    LRESULT (*engineCommand)(UINT id, LPARAM lParam) = nullptr;
    void (*trace)(const char* line) = nullptr;
    UINT (*helpCommandId)() = nullptr;    // the command recorded in help mode, 0 for none
};
extern AppFrameLinks g_appFrameLinks;

// The editing host has gone, or the program is to end without questions. Set by the
// frame's timer, the host protocol and the host watcher thread.
extern std::atomic<int32_t> g_bHostGone;

// What the main frame publishes for the host watcher thread, which reads nothing of
// the frame object itself. The frame clears it when it is destroyed.
struct WatchedFrameState {
    std::atomic<HWND> frame{nullptr};
    std::atomic<HWND> hostWindow{nullptr};
    std::atomic<HWND> hostParent{nullptr};
    std::atomic<bool> editorBar{false};
};
extern WatchedFrameState g_watchedFrame;
void ClearWatchedFrame();

// The watcher's stop request (set by the shutdown and by the watcher itself).
extern std::atomic<int32_t> g_bHostWatcherStop;
// The watcher's waits: settling passes and their length, then the pass period.
struct HostWatcherTiming {
    int settlePasses = 20;
    DWORD settleMs = 500;
    DWORD periodMs = 1000;
};
extern HostWatcherTiming g_hostWatcherTiming;

// Starts the watcher once, for the editing-host plug-in types: the stop request
// cleared, a thread one step below normal priority. Nothing when it cannot be made.
void StartHostWatcher();
// Asks the watcher to stop and waits for its end (at most waitMs); true when no
// watcher runs afterwards. The handle is closed once the thread has ended.
bool StopHostWatcher(DWORD waitMs = 5000);
bool HostWatcherRunning();
DWORD WINAPI HostWatcherThreadProc(LPVOID);

// The trace line the watcher left for the user-interface thread (which alone writes
// the debug log); written and cleared by the next idle pass.
void FlushHostWatcherTrace();

