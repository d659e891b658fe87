/*
 * Cuts a count of items into contiguous bands, runs each on its own thread with the caller taking
 * the first, and joins them all.
 */
#include "row_bands.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_threads{0};
}

int FilterThreads() {
    const int set = g_threads.load();
    if (set > 0) return set;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void SetFilterThreads(int count) { g_threads = std::max(count, 0); }

void RunBands(int32_t count, int32_t minBand, const std::function<void(int32_t, int32_t, bool)>& band) {
    if (count <= 0) return;
    // For 100 items, a minimum of 32 and 8 threads, 100 / 32 gives 3 bands, with edges 0, 33, 66
    // and 100.
    const int32_t bands = std::clamp<int32_t>(count / std::max<int32_t>(minBand, 1), 1, FilterThreads());
    std::vector<std::thread> others;
    others.reserve(size_t(bands - 1));
    auto edge = [&](int32_t k) { return int32_t(int64_t(count) * k / bands); };
    for (int32_t k = 1; k < bands; ++k) {
        try {
            // The edges are captured by value because k moves on while the thread runs.
            others.emplace_back([&band, first = edge(k), last = edge(k + 1)] { band(first, last, false); });
        } catch (...) {
            // No thread to be had: the caller does this band and the rest itself.
            band(edge(k), count, true);
            break;
        }
    }
    band(0, edge(1), true);
    for (std::thread& t : others) t.join();
}
