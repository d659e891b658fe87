#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "kept_memory.h"

using namespace glyphworks;

namespace {

TEST(KeptMemory, SizesBeyondMemoryThrow) {
    // A count whose bytes overflow is refused, not wrapped round to a small block.
    KeptAllocator<uint64_t> words;
    EXPECT_THROW(words.allocate(std::numeric_limits<size_t>::max() / 4), std::bad_alloc);
#ifdef _WIN32
    // The product's heap answers a size it cannot give with an exception, not
    // a null block (the host's sanitised heap stops the process instead).
    EXPECT_THROW(KeptAllocate(std::numeric_limits<size_t>::max() - 4096), std::bad_alloc);
    KeptVector<uint8_t> v;
    EXPECT_THROW(v.resize(std::numeric_limits<size_t>::max() / 2), std::bad_alloc);
    EXPECT_TRUE(v.empty());
#endif
}

// The workers make characters side by side: their tables are taken and given
// back from several threads at once, and no block is handed out twice.
TEST(KeptMemory, ThreadsTakeAndGiveBackBlocksAtOnce) {
    constexpr int kThreads = 4, kRounds = 200;
    std::vector<std::thread> threads;
    std::vector<int> bad(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &bad] {
            std::vector<KeptVector<uint32_t>> held;
            // A vector holds its thread's mark in every element until it is dropped.
            const auto whole = [t](const KeptVector<uint32_t>& h) {
                for (uint32_t x : h)
                    if (static_cast<int>(x >> 24) != t) return false;
                return true;
            };
            for (int r = 0; r < kRounds; ++r) {
                held.emplace_back(static_cast<size_t>(256 + (r * 7919 + t * 104729) % 16384),
                                  static_cast<uint32_t>(t << 24 | r));
                if (held.size() > 8) {
                    if (!whole(held.front())) ++bad[t];
                    held.erase(held.begin());
                }
            }
            for (const auto& h : held)
                if (!whole(h)) ++bad[t];
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

TEST(KeptMemory, TheProductHeapIsFaultedInAtFirstUse) {
    KeptRelease(KeptAllocate(16));
#ifdef _WIN32
    EXPECT_GE(KeptPreparedBytes(), size_t(48) << 20);
#else
    EXPECT_EQ(KeptPreparedBytes(), 0u);
#endif
}

}  // namespace
