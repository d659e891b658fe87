// Host (Linux) forms of the platform seams, for the platform-free tests.
#include "../platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace VLX::platform {

// PROT_NONE takes address space only: touching a page faults until Commit opens it. mmap reports
// failure as MAP_FAILED, which is not null, so it is translated here.
void* Reserve(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
static std::atomic<bool> g_commitFails{false};
// Opening pages that are already open changes nothing in them, and fresh anonymous pages read as
// zero. mprotect needs an address on a page boundary.
bool Commit(void* address, size_t bytes) {
    return !g_commitFails && mprotect(address, bytes, PROT_READ | PROT_WRITE) == 0;
}
void SetCommitFailureForTest(bool fail) { g_commitFails = fail; }
void Decommit(void* address, size_t bytes) {
    // Dropping the pages gives the memory back and makes them read as zero after a later Commit;
    // PROT_NONE alone would keep their contents.
    madvise(address, bytes, MADV_DONTNEED);
    mprotect(address, bytes, PROT_NONE);
}
void ReleaseReservation(void* address, size_t bytes) { munmap(address, bytes); }
size_t PageSize() { return size_t(sysconf(_SC_PAGESIZE)); }

static std::atomic<uint32_t (*)()> g_ticks{nullptr};
uint32_t TickCount() {
    if (auto f = g_ticks.load()) return f();
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void SetTickSourceForTest(uint32_t (*source)()) { g_ticks = source; }

// A thread's token is a shared flag cleared when the thread's local storage goes.
namespace {
struct Alive {
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(true);
    ~Alive() { *flag = false; }
};
thread_local Alive t_alive;
}  // namespace

// The token is a heap-allocated shared_ptr, so the flag can still be read after the thread and its
// t_alive are gone. Each token must go to CloseThreadToken once or it leaks.
uintptr_t CurrentThreadToken() { return reinterpret_cast<uintptr_t>(new std::shared_ptr<std::atomic<bool>>(t_alive.flag)); }
bool ThreadStillRuns(uintptr_t token) {
    return token && **reinterpret_cast<std::shared_ptr<std::atomic<bool>>*>(token);
}
void CloseThreadToken(uintptr_t token) {
    delete reinterpret_cast<std::shared_ptr<std::atomic<bool>>*>(token);
}

std::string FullPath(const char* path) {
    std::error_code ec;
    if (!path || !*path) return "";
    auto p = std::filesystem::absolute(path, ec);
    if (ec) return "";
    std::string s = p.lexically_normal().string();
    // The limit of 519 characters matches the Windows form, whose 520-byte buffer also holds the
    // closing null.
    return s.size() > 519 ? "" : s;
}

namespace {
struct PosixEvent {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
    bool manual;
};
// One lock and one condition variable serve all events, since a thread can block on only one
// condition variable at a time.
std::mutex g_waitLock;  // WaitStopOrWake waits on two events at once
std::condition_variable g_anyChange;
}  // namespace

Event::Event(bool manualReset) { handle_ = new PosixEvent{{}, {}, false, manualReset}; }
Event::~Event() { delete static_cast<PosixEvent*>(handle_); }
void Event::Set() {
    auto* e = static_cast<PosixEvent*>(handle_);
    {
        std::lock_guard<std::mutex> g(g_waitLock);
        e->set = true;
    }
    // Waiters for different events sleep on the same variable, so all are woken and each tests its
    // own flag; waking just one could pick a thread waiting for another event.
    g_anyChange.notify_all();
}
void Event::Reset() {
    std::lock_guard<std::mutex> g(g_waitLock);
    static_cast<PosixEvent*>(handle_)->set = false;
}
bool Event::IsSet() {
    std::lock_guard<std::mutex> g(g_waitLock);
    return static_cast<PosixEvent*>(handle_)->set;
}
bool Event::Wait(uint32_t timeoutMs) {
    auto* e = static_cast<PosixEvent*>(handle_);
    std::unique_lock<std::mutex> g(g_waitLock);
    bool ok = g_anyChange.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return e->set; });
    // The waiter clears an auto-reset event while still holding the lock, so one Set lets one
    // waiter through.
    if (ok && !e->manual) e->set = false;
    return ok;
}

int WaitStopOrWake(Event& stop, Event& wake) {
    auto* s = static_cast<PosixEvent*>(stop.handle_);
    auto* w = static_cast<PosixEvent*>(wake.handle_);
    std::unique_lock<std::mutex> g(g_waitLock);
    g_anyChange.wait(g, [&] { return s->set || w->set; });
    // Stop is tested first: with both events set the result is 0, and wake stays set for a later
    // wait.
    if (s->set) {
        if (!s->manual) s->set = false;
        return 0;
    }
    if (!w->manual) w->set = false;
    return 1;
}

namespace {
struct PosixThread {
    std::thread t;
    // The running thread holds its own reference to this flag, so it can still set it after Forget
    // has deleted the PosixThread.
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};
struct ExitNow {};
}  // namespace

Thread::~Thread() { Join(0xFFFFFFFFu); }

bool Thread::Start(std::function<void()> body) {
    auto* p = new PosixThread;
    auto ended = p->ended;
    body_ = std::move(body);
    p->t = std::thread([this, ended] {
        try {
            body_();
        } catch (ExitNow&) {
        }
        *ended = true;
    });
    handle_ = p;
    return true;
}

// The exception unwinds to the catch in Start's lambda, so the destructors of the thread's locals
// run on the way. A catch-all inside the body would stop it.
void Thread::ExitCurrent() { throw ExitNow{}; }

// std::thread has no timed join, so the ended flag is polled every millisecond; 0xFFFFFFFF means
// no limit. On a timeout handle_ is kept, so the caller can Join again or Forget.
bool Thread::Join(uint32_t timeoutMs) {
    auto* p = static_cast<PosixThread*>(handle_);
    if (!p) return true;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!*p->ended && (timeoutMs == 0xFFFFFFFFu || std::chrono::steady_clock::now() < until))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!*p->ended) return false;
    p->t.join();
    delete p;
    handle_ = nullptr;
    return true;
}

void Thread::Forget() {
    auto* p = static_cast<PosixThread*>(handle_);
    if (!p) return;
    // Destroying a std::thread that is neither joined nor detached ends the process, so this comes
    // before the delete.
    p->t.detach();
    delete p;
    handle_ = nullptr;
}

static std::atomic<bool> g_ending{false};
bool ProcessEnding() { return g_ending; }
void SetProcessEnding(bool ending) { g_ending = ending; }

}  // namespace VLX::platform
