// The coverage memo: entries in use order under a hash of their key bytes.
#include "raster/coverage_memo.h"

#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Keeps finished results in a list ordered by last use and finds them through a multimap from key
// hash to list position. Find and Store first flatten the key parts into one byte string and hash
// it, then take the lock and touch the one shared Memo. A hit moves its entry to the front and
// copies the value out, while a store evicts from the back until the new entry fits. List, index
// and byte count describe the same entries and must change together under the lock.
struct Entry {
    int kind;
    uint64_t hash;
    std::vector<uint8_t> key, value;
};

struct Memo {
    std::mutex lock;
    std::list<Entry> entries;  // most recently used first
    std::unordered_multimap<uint64_t, std::list<Entry>::iterator> index;
    size_t bytes = 0, budget = size_t(32) << 20;
    size_t hits = 0, misses = 0;

    // Several entries can share a hash, so the index row is picked by its iterator, not by hash
    // alone. The list node goes last because the hash and sizes are still read from it.
    void drop(std::list<Entry>::iterator it) {
        auto range = index.equal_range(it->hash);
        for (auto i = range.first; i != range.second; ++i)
            if (i->second == it) {
                index.erase(i);
                break;
            }
        bytes -= it->key.size() + it->value.size();
        entries.erase(it);
    }
    // The hash only narrows the search; kind and full key bytes decide, so colliding keys cannot
    // return each other's results.
    std::list<Entry>::iterator find(int kind, uint64_t hash, const std::vector<uint8_t>& key) {
        auto range = index.equal_range(hash);
        for (auto i = range.first; i != range.second; ++i)
            if (i->second->kind == kind && i->second->key == key) return i->second;
        return entries.end();
    }
};

Memo& memo() {
    static Memo* m = new Memo();  // lives to the end of the process: no order of destruction to mind
    return *m;
}

std::vector<uint8_t> flatten(int kind, const CoverageMemoKey& key, uint64_t& hash) {
    size_t n = 0;
    for (int i = 0; i < key.parts; ++i) n += key.size[i];
    std::vector<uint8_t> bytes(n);
    size_t at = 0;
    for (int i = 0; i < key.parts; ++i) {
        if (key.size[i]) std::memcpy(bytes.data() + at, key.part[i], key.size[i]);
        at += key.size[i];
    }
    // A word at a time, mixed after each.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(kind) ^ (uint64_t(n) << 32);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes go into a zeroed word: with n = 11 the loop takes 8 bytes and the tail
    // 3. The length in the seed separates keys that differ only by trailing zero bytes.
    uint64_t tail = 0;
    if (i < n) std::memcpy(&tail, bytes.data() + i, n - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    hash = h ^ (h >> 29);
    return bytes;
}

}  // namespace

size_t CoverageMemoFind(int kind, const CoverageMemoKey& key, void* out, size_t capacity) {
    Memo& m = memo();
    uint64_t hash;
    const std::vector<uint8_t> bytes = flatten(kind, key, hash);
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.budget == 0) return 0;
    auto it = m.find(kind, hash, bytes);
    if (it == m.entries.end() || it->value.size() > capacity || !out) {
        ++m.misses;
        return 0;
    }
    ++m.hits;
    // Splicing relinks the node without copying it, so the iterator held in the index stays valid.
    m.entries.splice(m.entries.begin(), m.entries, it);
    std::memcpy(out, it->value.data(), it->value.size());
    return it->value.size();
}

void CoverageMemoStore(int kind, const CoverageMemoKey& key, const void* result, size_t bytes) {
    Memo& m = memo();
    uint64_t hash;
    std::vector<uint8_t> keyBytes = flatten(kind, key, hash);
    std::lock_guard<std::mutex> guard(m.lock);
    const size_t size = keyBytes.size() + bytes;
    // With the default 32 MiB budget, a key and result of more than 8 MiB together are not kept.
    if (!result || size > m.budget / 4) return;  // no single entry takes the memo over
    auto old = m.find(kind, hash, keyBytes);
    // The replaced entry leaves before the eviction loop, so its bytes are not counted against the
    // new one.
    if (old != m.entries.end()) m.drop(old);
    while (!m.entries.empty() && m.bytes + size > m.budget) m.drop(std::prev(m.entries.end()));
    Entry e{kind, hash, std::move(keyBytes), std::vector<uint8_t>(static_cast<const uint8_t*>(result),
                                                                  static_cast<const uint8_t*>(result) + bytes)};
    m.entries.push_front(std::move(e));
    m.index.emplace(hash, m.entries.begin());
    m.bytes += size;
}

void CoverageMemoReset(size_t budgetBytes) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    m.entries.clear();
    m.index.clear();
    m.bytes = 0;
    m.hits = m.misses = 0;
    m.budget = budgetBytes;
}

CoverageMemoCounts CoverageMemoStats() {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    return CoverageMemoCounts{m.entries.size(), m.bytes, m.hits, m.misses};
}
