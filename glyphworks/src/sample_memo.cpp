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
    std::shared_ptr<const SampleBytes> samples;  // the samples, then the extra bytes
    uint64_t id;  // the key's DrawingKeyId number when kept with it, else 0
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
    // Four lanes of eight bytes each step, independent of one another so that
    // their multiplications overlap (keys of outlines run to kilobytes), then
    // folded together with what is left.
    const size_t n = b.size();
    const uint8_t* p = b.data();
    constexpr uint64_t kMul = 0xFF51AFD7ED558CCDull;
    uint64_t h[4] = {0x9E3779B97F4A7C15ull ^ (uint64_t(n) << 32), 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                     0x27D4EB2F165667C5ull};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            h[k] = (h[k] ^ w) * kMul;
            h[k] ^= h[k] >> 32;
        }
    uint64_t acc = h[0];
    for (int k = 1; k < 4; ++k) {
        acc = (acc ^ h[k]) * kMul;
        acc ^= acc >> 32;
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        acc = (acc ^ w) * kMul;
        acc ^= acc >> 32;
    }
    uint64_t tail = 0;
    if (i < n) std::memcpy(&tail, p + i, n - i);
    acc = (acc ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return acc ^ (acc >> 29);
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

std::shared_ptr<const SampleBytes> SampleMemoShare(const SampleMemoKey& key, size_t size, void* extra,
                                                            size_t extraSize, uint64_t* id) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    if (id) *id = 0;
    if (extraSize && !extra) return nullptr;
    const Entry* e = findSized(m, key, size + extraSize);
    if (!e) return nullptr;
    if (extraSize) std::memcpy(extra, e->samples->data() + size, extraSize);
    if (id) *id = e->id;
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
    SampleBytes kept(b, b + size);
    if (extraSize) kept.insert(kept.end(), e, e + extraSize);
    m.add(Entry{hash, key.bytes(), std::make_shared<const SampleBytes>(std::move(kept)), 0});
}

void SampleMemoKeep(const SampleMemoKey& key, std::shared_ptr<const SampleBytes> samplesAndExtra,
                    uint64_t id) {
    if (!samplesAndExtra) return;
    Memo& m = memo();
    const uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(m.lock);
    if (key.bytes().size() + samplesAndExtra->size() > m.budget / 4) return;  // no single entry takes the memo over
    auto old = findKey(m, hash, key.bytes());
    if (old != m.entries.end()) m.drop(old);
    m.add(Entry{hash, key.bytes(), std::move(samplesAndExtra), id});
}

void SampleMemoReset(size_t budgetBytes) { memo().lockedReset(budgetBytes); }

namespace {

struct IdEntry {
    uint64_t hash;
    std::vector<uint8_t> key;
    uint64_t id;
    size_t Bytes() const { return key.size() + sizeof id; }
};
using Ids = KeptEntries<IdEntry>;

Ids& ids() {
    static Ids* t = new Ids(size_t(32) << 20);  // lives to the end of the process
    return *t;
}

uint64_t lastId = 0;  // under the table's lock

}  // namespace

uint64_t DrawingKeyId(const SampleMemoKey& key) {
    Ids& t = ids();
    const uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.budget > 0) {
        const auto it = t.find(hash, [&](const IdEntry& e) { return e.key == key.bytes(); });
        if (it != t.entries.end()) {
            ++t.hits;
            t.use(it);
            return it->id;
        }
    }
    ++t.misses;
    const uint64_t id = ++lastId;
    if (key.bytes().size() + sizeof id <= t.budget / 4) t.add(IdEntry{hash, key.bytes(), id});
    return id;
}

void DrawingKeyIdsReset(size_t budgetBytes) { ids().lockedReset(budgetBytes); }

DrawingKeyIdCounts DrawingKeyIdStats() { return ids().lockedCounts<DrawingKeyIdCounts>(); }

SampleMemoCounts SampleMemoStats() { return memo().lockedCounts<SampleMemoCounts>(); }

}  // namespace glyphworks
