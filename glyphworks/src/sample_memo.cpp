// The drawn-character memo: entries in use order under a hash of their key.
#include "sample_memo.h"

#include <cstring>
#include <memory>

#include "kept_entries.h"

namespace glyphworks {

namespace {

struct Entry {
    uint64_t hash;
    std::vector<uint8_t> key;
    std::shared_ptr<const std::vector<uint8_t>> samples;  // the samples, then the extra bytes
    size_t Bytes() const { return key.size() + samples->size(); }
};
using Memo = KeptEntries<Entry>;

Memo& memo() {
    static Memo* m = new Memo(size_t(64) << 20);  // lives to the end of the process
    return *m;
}

Memo::Place findKey(Memo& m, uint64_t hash, const std::vector<uint8_t>& key) {
    return m.find(hash, [&](const Entry& e) { return e.key == key; });
}

}  // namespace

uint64_t SampleMemoHash(const std::vector<uint8_t>& b) {
    const size_t n = b.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(n) << 32);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, b.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (i < n) std::memcpy(&tail, b.data() + i, n - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

namespace {

// The entry of the key whose samples and extra bytes are these sizes, counted
// as a hit or a miss; null when there is none. Callers hold the lock.
const Entry* findSized(Memo& m, const SampleMemoKey& key, size_t size) {
    const uint64_t hash = key.hash();
    if (m.budget == 0) return nullptr;
    auto it = findKey(m, hash, key.bytes());
    if (it == m.entries.end() || it->samples->size() != size) {
        ++m.misses;
        return nullptr;
    }
    ++m.hits;
    m.use(it);
    return &*it;
}

}  // namespace

bool SampleMemoFind(const SampleMemoKey& key, void* samples, size_t size, void* extra, size_t extraSize) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!samples || (extraSize && !extra)) return false;
    const Entry* e = findSized(m, key, size + extraSize);
    if (!e) return false;
    std::memcpy(samples, e->samples->data(), size);
    if (extraSize) std::memcpy(extra, e->samples->data() + size, extraSize);
    return true;
}

std::shared_ptr<const std::vector<uint8_t>> SampleMemoShare(const SampleMemoKey& key, size_t size, void* extra,
                                                            size_t extraSize) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    if (extraSize && !extra) return nullptr;
    const Entry* e = findSized(m, key, size + extraSize);
    if (!e) return nullptr;
    if (extraSize) std::memcpy(extra, e->samples->data() + size, extraSize);
    return e->samples;
}

void SampleMemoStore(const SampleMemoKey& key, const void* samples, size_t size, const void* extra,
                     size_t extraSize) {
    Memo& m = memo();
    const uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(m.lock);
    const size_t total = key.bytes().size() + size + extraSize;
    if (!samples || (extraSize && !extra) || total > m.budget / 4) return;  // no single entry takes the memo over
    auto old = findKey(m, hash, key.bytes());
    if (old != m.entries.end()) m.drop(old);
    const auto* b = static_cast<const uint8_t*>(samples);
    const auto* e = static_cast<const uint8_t*>(extra);
    std::vector<uint8_t> kept(b, b + size);
    if (extraSize) kept.insert(kept.end(), e, e + extraSize);
    m.add(Entry{hash, key.bytes(), std::make_shared<const std::vector<uint8_t>>(std::move(kept))});
}

void SampleMemoReset(size_t budgetBytes) { memo().lockedReset(budgetBytes); }

SampleMemoCounts SampleMemoStats() { return memo().lockedCounts<SampleMemoCounts>(); }

}  // namespace glyphworks
