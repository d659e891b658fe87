/*
 * Folder requests go into queues guarded by queuesLock, and a semaphore count wakes one worker
 * thread, which turns them into results: one for each filter found and one for each folder
 * removal. Those wait in a second queue under resultsLock until the panel, told by a posted
 * message, drains them into the container. No code here holds both locks at once. Shutdown sets
 * the stop event and joins the worker before anything is freed.
 */
#include "plugin_search.h"

#include <deque>
#include <mutex>
#include <string>

#include "plugin_directories.h"

namespace {

// What the worker found, applied by the panel in this order.
struct SearchResult {
    PluginMetadata* record = nullptr;  // a filter to add (owned until applied)
    std::string removedDirectory;      // else a folder whose filters go
    bool recursive = false;
};

}  // namespace

struct PluginSearch {
    PluginContainer* container = nullptr;
    HWND panel = nullptr;
    std::mutex queuesLock;  // the folder queues and the folder list
    PluginDirectoryQueues queues;
    // Guarded by queuesLock; 0 or 1, since there is a single worker.
    int inFlight = 0;
    std::mutex resultsLock;
    std::deque<SearchResult> results;
    HANDLE addSemaphore = nullptr, removeSemaphore = nullptr, stop = nullptr, thread = nullptr;

    // The zero timeout makes this a poll. The event is manual-reset, so asking does not clear it
    // and later checks still see the stop.
    bool stopping() const { return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }
    void post(SearchResult r) {
        {
            std::lock_guard<std::mutex> g(resultsLock);
            results.push_back(std::move(r));
        }
        // Posted after the result is queued, so the panel finds it there. Posting does not wait
        // for the panel, which may itself be blocked in FreePluginSearch until this thread ends.
        PostMessageA(panel, kPluginSearchResults, 0, 0);
    }
    static DWORD WINAPI worker(void* self);
};

DWORD WINAPI PluginSearch::worker(void* self) {
    auto* s = static_cast<PluginSearch*>(self);
    HANDLE wait[3] = {s->stop, s->removeSemaphore, s->addSemaphore};
    for (;;) {
        // The lowest signalled index wins: stop, then removals, then scans.
        const DWORD got = WaitForMultipleObjects(3, wait, FALSE, INFINITE);
        // The stop event and a failed wait both end the thread.
        if (got != WAIT_OBJECT_0 + 1 && got != WAIT_OBJECT_0 + 2) return 0;
        PluginDirectoryEntry e{};
        bool have;
        {
            std::lock_guard<std::mutex> g(s->queuesLock);
            have = got == WAIT_OBJECT_0 + 1 ? s->queues.TakeRemoval(e) : s->queues.TakeScan(e);
            // Counted under the same lock that took the entry, so PluginSearchBusy cannot see a
            // moment when the folder is neither queued nor in flight.
            if (have) ++s->inFlight;
        }
        if (have) {
            if (got == WAIT_OBJECT_0 + 1) {
                SearchResult r;
                r.removedDirectory = e.path;
                r.recursive = e.recursive != 0;
                s->post(std::move(r));
            } else {
                ScanPluginFiles(
                    e.path, e.recursive != 0,
                    [s](PluginMetadata* m) {
                        SearchResult r;
                        r.record = m;
                        s->post(std::move(r));
                    },
                    [s] { return s->stopping(); });
            }
            std::lock_guard<std::mutex> g(s->queuesLock);
            // Lowered only after the folder's results are queued; PluginSearchBusy relies on that
            // order.
            --s->inFlight;
        }
        if (s->stopping()) return 0;
    }
}

PluginSearch* NewPluginSearch(PluginContainer* container) {
    if (!container) return nullptr;
    auto* s = new (std::nothrow) PluginSearch;
    if (!s) return nullptr;
    s->container = container;
    s->panel = GetParent(container->Tree());
    s->addSemaphore = CreateSemaphoreA(nullptr, 0, 32000, nullptr);
    s->removeSemaphore = CreateSemaphoreA(nullptr, 0, 32000, nullptr);
    s->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (s->addSemaphore && s->removeSemaphore && s->stop)
        s->thread = CreateThread(nullptr, 0, PluginSearch::worker, s, CREATE_SUSPENDED, nullptr);
    // Also reached when a semaphore or the event could not be made; FreePluginSearch copes with
    // the handles that are still null.
    if (!s->thread) {
        FreePluginSearch(s);
        return nullptr;
    }
    SetThreadPriority(s->thread, THREAD_PRIORITY_IDLE);
    ResumeThread(s->thread);
    return s;
}

void FreePluginSearch(PluginSearch* s) {
    if (!s) return;
    if (s->thread) {
        // The worker asks the stop event between files and folders: nothing is
        // freed before it has ended.
        SetEvent(s->stop);
        WaitForSingleObject(s->thread, INFINITE);
        CloseHandle(s->thread);
    }
    for (HANDLE h : {s->addSemaphore, s->removeSemaphore, s->stop})
        if (h) CloseHandle(h);
    // The worker has ended, so the results are read without the lock.
    for (SearchResult& r : s->results) FreePluginRecord(reinterpret_cast<FilterHeader*>(r.record));
    delete s;
}

void PluginSearchAddDirectory(PluginSearch* s, const char* path, int32_t recursive) {
    if (!s || !path) return;
    {
        std::lock_guard<std::mutex> g(s->queuesLock);
        s->queues.Add(path, recursive != 0);
    }
    // Released after the entry is queued, so the woken worker finds it.
    ReleaseSemaphore(s->addSemaphore, 1, nullptr);
}

void PluginSearchRemoveDirectory(PluginSearch* s, const char* path) {
    if (!s || !path) return;
    int scans = 0;
    bool removed;
    {
        std::lock_guard<std::mutex> g(s->queuesLock);
        removed = s->queues.Remove(path, &scans);
    }
    if (!removed) return;
    ReleaseSemaphore(s->removeSemaphore, 1, nullptr);
    // With scans at 2, the worker gets one removal wake-up and two scan wake-ups; the removal is
    // signalled first and also wins the wait.
    if (scans > 0) ReleaseSemaphore(s->addSemaphore, scans, nullptr);
}

int32_t PluginSearchApplyResults(PluginSearch* s) {
    if (!s) return 0;
    std::deque<SearchResult> taken;
    {
        std::lock_guard<std::mutex> g(s->resultsLock);
        // Swapping keeps the lock short: the worker can go on posting while the tree is updated.
        // One call may take the results of several messages, so a later message can find nothing
        // and get 0.
        taken.swap(s->results);
    }
    for (SearchResult& r : taken) {
        if (r.record)
            PluginContainerAddFilter(s->container, reinterpret_cast<FilterHeader*>(r.record));
        else
            PluginContainerRemoveDirectory(s->container, r.removedDirectory.c_str(), r.recursive ? 1 : 0);
    }
    return int32_t(taken.size());
}

bool PluginSearchBusy(PluginSearch* s) {
    if (!s) return false;
    {
        std::lock_guard<std::mutex> g(s->queuesLock);
        if (s->inFlight > 0 || s->queues.Pending() > 0) return true;
    }
    // Looked at after the folder queues: once nothing is in flight, a finished folder's results
    // are already here. In the reverse order they could arrive between the two checks and be
    // missed.
    std::lock_guard<std::mutex> g(s->resultsLock);
    return !s->results.empty();
}
