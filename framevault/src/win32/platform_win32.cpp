// Windows forms of the platform seams.
#include <windows.h>

#include <atomic>

#include "../platform.h"

namespace VLX::platform {

// Takes address space only; the pages cannot be touched until Commit backs them.
void* Reserve(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_READWRITE); }
static std::atomic<bool> g_commitFails{false};
// Committing pages that are committed already succeeds and keeps their contents; new ones read as
// zero.
bool Commit(void* address, size_t bytes) {
    return !g_commitFails && VirtualAlloc(address, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}
void SetCommitFailureForTest(bool fail) { g_commitFails = fail; }
void Decommit(void* address, size_t bytes) { VirtualFree(address, bytes, MEM_DECOMMIT); }
// MEM_RELEASE demands a size of 0 and the exact address Reserve returned, so the byte count is not
// used.
void ReleaseReservation(void* address, size_t) { VirtualFree(address, 0, MEM_RELEASE); }
size_t PageSize() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwPageSize;
}

static std::atomic<uint32_t (*)()> g_ticks{nullptr};
uint32_t TickCount() {
    if (auto f = g_ticks.load()) return f();
    // Milliseconds since the system started, wrapping to 0 after about 49.7 days.
    return GetTickCount();
}
void SetTickSourceForTest(uint32_t (*source)()) { g_ticks = source; }

uintptr_t CurrentThreadToken() {
    HANDLE h = nullptr;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so it is
    // duplicated into a real one that other threads can ask about. A failure gives 0, which
    // ThreadStillRuns reports as not running.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &h,
                         THREAD_QUERY_INFORMATION, FALSE, 0))
        return 0;
    return reinterpret_cast<uintptr_t>(h);
}
bool ThreadStillRuns(uintptr_t token) {
    DWORD code = 0;
    return token && GetExitCodeThread(reinterpret_cast<HANDLE>(token), &code) && code == STILL_ACTIVE;
}
void CloseThreadToken(uintptr_t token) {
    if (token) CloseHandle(reinterpret_cast<HANDLE>(token));
}

std::string FullPath(const char* path) {
    char buffer[520] = {};
    if (!path) return "";
    DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    // On success n excludes the closing null; if the buffer is too small n is the size needed, so
    // 520 or more means there is no usable path.
    if (n == 0 || n >= sizeof buffer) return "";
    return buffer;
}

Event::Event(bool manualReset) { handle_ = CreateEventA(nullptr, manualReset, FALSE, nullptr); }
Event::~Event() {
    if (handle_) CloseHandle(handle_);
}
void Event::Set() { SetEvent(handle_); }
void Event::Reset() { ResetEvent(handle_); }
bool Event::IsSet() {
    // Only asked of manual-reset events, which a wait does not consume.
    return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}
bool Event::Wait(uint32_t timeoutMs) { return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0; }

int WaitStopOrWake(Event& stop, Event& wake) {
    HANDLE hs[2] = {stop.handle_, wake.handle_};
    // If both are signalled the lower index is reported, so stop wins over wake.
    DWORD r = WaitForMultipleObjects(2, hs, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) return 0;
    if (r == WAIT_OBJECT_0 + 1) return 1;
    return -1;
}

static DWORD WINAPI ThreadMain(void* p) {
    static_cast<Thread*>(p)->body_();
    return 0;
}

Thread::~Thread() {
    if (handle_) CloseHandle(handle_);
}

bool Thread::Start(std::function<void()> body) {
    body_ = std::move(body);
    // Started suspended so that the priority is set before body_ runs. The thread reads body_ from
    // this object, which must therefore outlive it.
    HANDLE h = CreateThread(nullptr, 256, ThreadMain, this, CREATE_SUSPENDED, nullptr);
    if (!h) return false;
    SetThreadPriority(h, THREAD_PRIORITY_HIGHEST);
    ResumeThread(h);
    handle_ = h;
    return true;
}

// Ends the thread at once without running destructors of its C++ locals, so locks held by them
// must be released first.
void Thread::ExitCurrent() { ExitThread(0); }

// The handle is closed even after a timeout, so this one result is the only report that the thread
// was still running; later calls return true at once.
bool Thread::Join(uint32_t timeoutMs) {
    if (!handle_) return true;
    bool ended = WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(handle_);
    handle_ = nullptr;
    return ended;
}

void Thread::Forget() {
    // Closing the handle does not stop the thread, which runs on by itself.
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

static std::atomic<bool> g_ending{false};
bool ProcessEnding() { return g_ending; }
void SetProcessEnding(bool ending) { g_ending = ending; }

}  // namespace VLX::platform
