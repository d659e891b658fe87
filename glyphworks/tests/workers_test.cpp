#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "workers.h"

using namespace glyphworks;

namespace {

// Sets the threads runs use for one test, back to the default after.
struct Workers {
    explicit Workers(int n) { GlyphWorkersSet(n); }
    ~Workers() { GlyphWorkersSet(0); }
};

TEST(GlyphWorkers, EveryItemRunsOnceWhateverTheThreads) {
    for (int threads : {1, 2, 4, kMostWorkers})
        for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
            Workers w(threads);
            std::vector<std::atomic<int>> ran(n);
            RunItems(n, [&](size_t i) { ran[i].fetch_add(1); });
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(ran[i].load(), 1) << threads << " threads, item " << i << " of " << n;
        }
    GlyphWorkersSet(100);
    EXPECT_EQ(WorkerCount(), kMostWorkers);
    GlyphWorkersSet(0);
    EXPECT_GE(WorkerCount(), 1);
}

// With more than one thread the items do run side by side: the first item
// waits (a while at most) for another to start on another thread.
TEST(GlyphWorkers, ItemsRunSideBySide) {
    Workers w(2);
    std::atomic<bool> second{false};
    std::thread::id firstThread, otherThread;
    RunItems(2, [&](size_t i) {
        if (i == 0) {
            firstThread = std::this_thread::get_id();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!second.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        } else {
            otherThread = std::this_thread::get_id();
            second.store(true);
        }
    });
    EXPECT_TRUE(second.load());
    EXPECT_NE(firstThread, otherThread);
}

// An item that throws: the others still run, and the caller gets the error.
TEST(GlyphWorkers, AnItemsErrorReachesTheCallerAfterTheOthers) {
    Workers w(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(RunItems(64,
                          [&](size_t i) {
                              if (i == 5) throw std::runtime_error("item 5");
                              ran.fetch_add(1);
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 63);
    // The workers serve the next run as before.
    std::atomic<int> again{0};
    RunItems(64, [&](size_t) { again.fetch_add(1); });
    EXPECT_EQ(again.load(), 64);
}

// Items run in the caller's floating-point mode (rounding, flush to zero),
// which the workers put back after.
TEST(GlyphWorkers, ItemsRunInTheCallersFloatingPointMode) {
    Workers w(4);
    const unsigned own = _mm_getcsr();
    const unsigned mode = (own & ~0xE000u) | _MM_ROUND_TOWARD_ZERO | _MM_FLUSH_ZERO_ON;
    _mm_setcsr(mode);
    std::vector<unsigned> seen(256);
    std::vector<float> thirds(256);
    RunItems(seen.size(), [&](size_t i) {
        seen[i] = _mm_getcsr() & 0xE000u;
        volatile float one = 1.0f, three = 3.0f;
        thirds[i] = one / three;
    });
    _mm_setcsr(own);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], mode & 0xE000u) << "item " << i;
        EXPECT_EQ(thirds[i], thirds[0]) << "item " << i;
    }
    std::vector<unsigned> after(64);
    RunItems(after.size(), [&](size_t i) { after[i] = _mm_getcsr() & 0xE000u; });
    for (unsigned v : after) EXPECT_EQ(v, own & 0xE000u);
}

// An item that runs items, and two threads running at once: neither waits
// for the other's run (the inner or later one runs alone).
TEST(GlyphWorkers, RunsFromItemsAndFromOtherThreadsFinish) {
    Workers w(4);
    std::atomic<int> inner{0};
    RunItems(8, [&](size_t) { RunItems(8, [&](size_t) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 64);
    std::atomic<int> total{0};
    auto many = [&] {
        for (int k = 0; k < 200; ++k) RunItems(16, [&](size_t) { total.fetch_add(1); });
    };
    std::thread a(many), b(many);
    a.join();
    b.join();
    EXPECT_EQ(total.load(), 2 * 200 * 16);
}

}  // namespace
