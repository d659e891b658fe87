// The composited-surface memo: entries in use order under a hash of their key.
#include "composite_memo.h"

#include <cstring>
#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>

namespace glyphworks {

namespace {

struct Entry {
    uint64_t hash;
    std::vector<uint8_t> key;
    int32_t width, height;
    std::vector<uint32_t> before, after;
    size_t Bytes() const { return key.size() + (before.size() + after.size()) * sizeof(uint32_t); }
};

struct Memo {
    std::mutex lock;
    std::list<Entry> entries;  // most recently used first
    std::unordered_multimap<uint64_t, std::list<Entry>::iterator> index;
    size_t bytes = 0, budget = size_t(64) << 20;
    size_t hits = 0, misses = 0;

    void drop(std::list<Entry>::iterator it) {
        auto range = index.equal_range(it->hash);
        for (auto i = range.first; i != range.second; ++i)
            if (i->second == it) {
                index.erase(i);
                break;
            }
        bytes -= it->Bytes();
        entries.erase(it);
    }
};

Memo& memo() {
    static Memo* m = new Memo();  // lives to the end of the process
    return *m;
}

bool SameShape(const Entry& e, const PixelRegion& r) { return e.width == r.width && e.height == r.height; }

// The region's present pixels are the entry's pixels before.
bool SameBefore(const Entry& e, const PixelRegion& r) {
    if (!SameShape(e, r)) return false;
    const size_t w = static_cast<size_t>(r.width);
    for (int32_t y = 0; y < r.height; ++y)
        if (std::memcmp(e.before.data() + static_cast<size_t>(y) * w, r.Row(y), w * sizeof(uint32_t)) != 0)
            return false;
    return true;
}

size_t EntryBytes(const SampleMemoKey& key, size_t pixels) { return key.bytes().size() + 2 * pixels * sizeof(uint32_t); }

}  // namespace

bool CompositeMemoMayKeep(const SampleMemoKey& key, size_t pixels) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    return pixels > 0 && EntryBytes(key, pixels) <= m.budget / 4;  // no single entry takes the memo over
}

bool CompositeMemoApply(const SampleMemoKey& key, const PixelRegion& region) {
    Memo& m = memo();
    const uint64_t hash = SampleMemoHash(key.bytes());
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.budget == 0 || !region.base || region.width <= 0 || region.height <= 0) return false;
    auto range = m.index.equal_range(hash);
    for (auto i = range.first; i != range.second; ++i) {
        const auto it = i->second;
        if (it->key != key.bytes() || !SameBefore(*it, region)) continue;
        ++m.hits;
        m.entries.splice(m.entries.begin(), m.entries, it);
        const size_t w = static_cast<size_t>(region.width);
        for (int32_t y = 0; y < region.height; ++y)
            std::memcpy(region.Row(y), it->after.data() + static_cast<size_t>(y) * w, w * sizeof(uint32_t));
        return true;
    }
    ++m.misses;
    return false;
}

std::vector<uint32_t> CompositeMemoCopy(const PixelRegion& region) {
    std::vector<uint32_t> out;
    if (!region.base || region.width <= 0 || region.height <= 0) return out;
    out.resize(region.Pixels());
    const size_t w = static_cast<size_t>(region.width);
    for (int32_t y = 0; y < region.height; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * w, region.Row(y), w * sizeof(uint32_t));
    return out;
}

void CompositeMemoStore(const SampleMemoKey& key, std::vector<uint32_t> before, const PixelRegion& region) {
    if (!region.base || region.width <= 0 || region.height <= 0 || before.size() != region.Pixels()) return;
    Memo& m = memo();
    const uint64_t hash = SampleMemoHash(key.bytes());
    std::vector<uint32_t> after = CompositeMemoCopy(region);
    std::lock_guard<std::mutex> guard(m.lock);
    const size_t total = EntryBytes(key, region.Pixels());
    if (total > m.budget / 4) return;
    // An entry of the same key and pixels before gives way to the new one.
    auto range = m.index.equal_range(hash);
    for (auto i = range.first; i != range.second; ++i) {
        const auto it = i->second;
        if (it->key == key.bytes() && SameShape(*it, region) && it->before == before) {
            m.drop(it);
            break;
        }
    }
    while (!m.entries.empty() && m.bytes + total > m.budget) m.drop(std::prev(m.entries.end()));
    m.entries.push_front(Entry{hash, key.bytes(), region.width, region.height, std::move(before), std::move(after)});
    m.index.emplace(hash, m.entries.begin());
    m.bytes += total;
}

void CompositeMemoReset(size_t budgetBytes) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    m.entries.clear();
    m.index.clear();
    m.bytes = 0;
    m.hits = m.misses = 0;
    m.budget = budgetBytes;
}

CompositeMemoCounts CompositeMemoStats() {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    return CompositeMemoCounts{m.entries.size(), m.bytes, m.hits, m.misses};
}

}  // namespace glyphworks
