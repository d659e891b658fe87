// The store behind the glyph memos: entries in use order under a hash of
// their key, with a size cap; the entry used longest ago goes first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>

namespace glyphworks {

// Entry has `uint64_t hash` and `size_t Bytes() const`. Callers hold `lock`.
template <class Entry>
struct KeptEntries {
    using Place = typename std::list<Entry>::iterator;
    std::mutex lock;
    std::list<Entry> entries;  // most recently used first
    std::unordered_multimap<uint64_t, Place> index;
    size_t bytes = 0, budget = 0;
    size_t hits = 0, misses = 0;

    explicit KeptEntries(size_t budgetBytes) : budget(budgetBytes) {}

    // The first entry under the hash that `match` takes, or entries.end().
    template <class Match>
    Place find(uint64_t hash, Match match) {
        auto range = index.equal_range(hash);
        for (auto i = range.first; i != range.second; ++i)
            if (match(*i->second)) return i->second;
        return entries.end();
    }
    void use(Place it) { entries.splice(entries.begin(), entries, it); }
    void drop(Place it) {
        auto range = index.equal_range(it->hash);
        for (auto i = range.first; i != range.second; ++i)
            if (i->second == it) {
                index.erase(i);
                break;
            }
        bytes -= it->Bytes();
        entries.erase(it);
    }
    // Keeps the entry as the one used last, dropping the oldest until it fits.
    void add(Entry e) {
        const size_t total = e.Bytes();
        while (!entries.empty() && bytes + total > budget) drop(std::prev(entries.end()));
        const uint64_t hash = e.hash;
        entries.push_front(std::move(e));
        index.emplace(hash, entries.begin());
        bytes += total;
    }
    // Reset and the counts, each under the lock (Counts: entries, bytes, hits, misses).
    void lockedReset(size_t budgetBytes) {
        std::lock_guard<std::mutex> guard(lock);
        reset(budgetBytes);
    }
    template <class Counts>
    Counts lockedCounts() {
        std::lock_guard<std::mutex> guard(lock);
        return Counts{entries.size(), bytes, hits, misses};
    }
    // Drops every entry and sets the size the store may reach.
    void reset(size_t budgetBytes) {
        entries.clear();
        index.clear();
        bytes = 0;
        hits = misses = 0;
        budget = budgetBytes;
    }
};

}  // namespace glyphworks
