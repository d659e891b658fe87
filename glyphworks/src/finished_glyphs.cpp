// The finished-character cache: entries in use order under a hash of their key.
#include "finished_glyphs.h"

#include "kept_entries.h"

namespace glyphworks {

namespace {

// Shares finished characters between callers, finding them by hash and then by the full key bytes.
// Each function works under the cache's own lock, while shared ownership lets a glyph outlive its
// entry: one handed out stays valid after the entry is dropped or the cache is reset.
struct Entry {
    uint64_t hash;
    std::vector<uint8_t> key;
    std::shared_ptr<const FinishedGlyph> glyph;
    // The store's drop subtracts this value worked out afresh, so it must not change while the
    // entry is kept.
    size_t Bytes() const { return key.size() + glyph->Bytes(); }
};
using Cache = KeptEntries<Entry>;

Cache& cache() {
    static Cache* c = new Cache(size_t(96) << 20);  // lives to the end of the process
    return *c;
}

}  // namespace

std::shared_ptr<const FinishedGlyph> FinishedGlyphFind(const SampleMemoKey& key) {
    Cache& c = cache();
    const uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(c.lock);
    // With a budget of 0 the lookup ends here and is not counted as a miss.
    if (c.budget == 0) return nullptr;
    const auto it = c.find(hash, [&](const Entry& e) { return e.key == key.bytes(); });
    if (it == c.entries.end()) {
        ++c.misses;
        return nullptr;
    }
    ++c.hits;
    c.use(it);
    return it->glyph;
}

void FinishedGlyphStore(const SampleMemoKey& key, std::shared_ptr<const FinishedGlyph> glyph) {
    if (!glyph) return;
    Cache& c = cache();
    const uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(c.lock);
    if (key.bytes().size() + glyph->Bytes() > c.budget / 4) return;  // no single entry takes the cache over
    const auto old = c.find(hash, [&](const Entry& e) { return e.key == key.bytes(); });
    // The old entry leaves first, so its bytes no longer count when add makes room.
    if (old != c.entries.end()) c.drop(old);
    c.add(Entry{hash, key.bytes(), std::move(glyph)});
}

void FinishedGlyphReset(size_t budgetBytes) { cache().lockedReset(budgetBytes); }

bool FinishedGlyphKeeping() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.budget > 0;
}

FinishedGlyphCounts FinishedGlyphStats() { return cache().lockedCounts<FinishedGlyphCounts>(); }

}  // namespace glyphworks
