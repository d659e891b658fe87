// The worker pool behind RunItems: threads started the first time a run needs
// them, each waiting for the next run, kept to the end of the process.
#include "workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define GW_HAVE_CSR 1
#endif

namespace glyphworks {

namespace {

// The cores the process may run on (its affinity), at least 1.
int UsableCores() {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
        int n = 0;
        for (DWORD_PTR m = process; m; m &= m - 1) ++n;
        return n;
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

std::atomic<int> chosen{0};  // 0: the usable cores

unsigned ReadCsr() {
#ifdef GW_HAVE_CSR
    return _mm_getcsr();
#else
    return 0;
#endif
}
void WriteCsr(unsigned v) {
#ifdef GW_HAVE_CSR
    _mm_setcsr(v);
#else
    (void)v;
#endif
}

// Handing items out costs no system call while the workers are busy or have
// just been: a worker that has finished a run looks for the next one for a
// while before it sleeps (a surface's runs follow each other closely), and a
// caller waits for the workers of its run by looking, not sleeping.
class Pool {
public:
    void Run(size_t n, const std::function<void(size_t)>& item) {
        const size_t threads = std::min<size_t>(static_cast<size_t>(WorkerCount()), n);
        if (threads <= 1) {
            for (size_t i = 0; i < n; ++i) item(i);
            return;
        }
        // One run at a time: a caller that finds the workers busy (another
        // thread's run, or an item that itself runs items) does its items alone.
        std::unique_lock<std::mutex> one(runLock_, std::try_to_lock);
        if (!one.owns_lock()) {
            for (size_t i = 0; i < n; ++i) item(i);
            return;
        }
        Grow(threads - 1);
        item_ = &item;
        n_ = n;
        next_.store(0);
        csr_ = ReadCsr();
        error_ = nullptr;
        room_.store(static_cast<int>(threads) - 1);
        open_.store(true);
        generation_.fetch_add(1);
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> g(sleep_);
            wake_.notify_all();
        }
        Take();
        // Workers that join from now on find the run closed; those that joined
        // are waited for.
        open_.store(false);
        for (unsigned spins = 0; active_.load() != 0; ++spins) Pause(spins);
        item_ = nullptr;
        if (error_) std::rethrow_exception(error_);
    }

private:
    static void Pause(unsigned spins) {
        if (spins < 2048) {
#ifdef GW_HAVE_CSR
            _mm_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }

    void Grow(size_t want) {
#if defined(_WIN32)
        // The workers run this module's code to the end of the process: it
        // stays loaded from the first one on, whoever frees it.
        if (started_ == 0 && want > 0) {
            HMODULE self = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR>(&UsableCores), &self);
        }
#endif
        while (started_ < want) {
            std::thread([this] { Loop(); }).detach();
            ++started_;
        }
    }

    // Takes items of the current run until none is left.
    void Take() {
        for (;;) {
            const size_t i = next_.fetch_add(1);
            if (i >= n_) return;
            try {
                (*item_)(i);
            } catch (...) {
                std::lock_guard<std::mutex> g(errorLock_);
                if (!error_) error_ = std::current_exception();
            }
        }
    }

    // Until the generation differs from `seen`: looking for about a
    // millisecond, then asleep.
    void Await(uint64_t seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        for (unsigned spins = 0; generation_.load() == seen; ++spins) {
#ifdef GW_HAVE_CSR
            _mm_pause();
#endif
            if ((spins & 255) == 255 && std::chrono::steady_clock::now() > until) {
                std::unique_lock<std::mutex> g(sleep_);
                sleepers_.fetch_add(1);
                wake_.wait(g, [&] { return generation_.load() != seen; });
                sleepers_.fetch_sub(1);
                return;
            }
        }
    }

    void Loop() {
        uint64_t seen = generation_.load();
        for (;;) {
            Await(seen);
            seen = generation_.load();
            // Counted as active before looking at the run, so that its caller
            // waits for a worker that may take part.
            active_.fetch_add(1);
            if (open_.load() && room_.fetch_sub(1) > 0) {
                const unsigned own = ReadCsr();
                WriteCsr(csr_);
                Take();
                WriteCsr(own);
            }
            active_.fetch_sub(1);
        }
    }

    std::mutex runLock_;  // held through a run
    std::mutex errorLock_;
    std::mutex sleep_;
    std::condition_variable wake_;
    // The run: written before it opens, read by the workers that join it.
    const std::function<void(size_t)>* item_ = nullptr;
    size_t n_ = 0;
    unsigned csr_ = 0;
    std::exception_ptr error_;
    std::atomic<size_t> next_{0};
    std::atomic<int> room_{0};    // workers that may still join the run
    std::atomic<bool> open_{false};
    std::atomic<int> active_{0};  // workers looking at or in a run
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> sleepers_{0};
    size_t started_ = 0;
};

Pool& ThePool() {
    static Pool* p = new Pool();  // its threads wait to the end of the process
    return *p;
}

}  // namespace

int WorkerCount() {
    const int set = chosen.load(std::memory_order_relaxed);
    if (set > 0) return set;
    static const int usable = std::clamp(UsableCores(), 1, kMostWorkers);
    return usable;
}

void GlyphWorkersSet(int count) { chosen.store(count <= 0 ? 0 : std::clamp(count, 1, kMostWorkers)); }

void RunItems(size_t n, const std::function<void(size_t)>& item) {
    if (n == 0) return;
    ThePool().Run(n, item);
}

}  // namespace glyphworks
