// The composited-surface memo: entries in use order under a hash of their key.
#include "composite_memo.h"

#include <cstring>
#include <deque>
#include <unordered_set>

#include "kept_entries.h"

namespace glyphworks {

namespace {

// Remembers what compositing did to a rectangle of pixels and replays it when the same key meets
// the same pixels again. CompositeMemoSeenBefore and CompositeMemoMayKeep tell a caller whether
// keeping is worthwhile; CompositeMemoCopy can take the pixels before compositing, and
// CompositeMemoStore pairs them with those it finds in the region afterwards. CompositeMemoApply
// later looks for that pair. The entries and the recently seen hashes share one lock, and kept
// pixels are packed row to row, without the region's pitch.
struct Entry {
    uint64_t hash;
    std::vector<uint8_t> key;
    int32_t width, height;
    std::vector<uint32_t> before, after;
    size_t Bytes() const { return key.size() + (before.size() + after.size()) * sizeof(uint32_t); }
};

using Memo = KeptEntries<Entry>;

Memo& memo() {
    static Memo* m = new Memo(size_t(64) << 20);  // lives to the end of the process
    return *m;
}

// The hashes of the keys asked about last, oldest first out (under the memo's lock).
struct Seen {
    static constexpr size_t kKept = 4096;
    std::deque<uint64_t> order;
    std::unordered_set<uint64_t> hashes;
};

Seen& seen() {
    static Seen* s = new Seen;  // lives to the end of the process
    return *s;
}

bool SameShape(const Entry& e, const PixelRegion& r) { return e.width == r.width && e.height == r.height; }

// The region's present pixels are the entry's pixels before.
bool SameBefore(const Entry& e, const PixelRegion& r) {
    // Comes first because memcmp reads the region's width and height from the entry, which another
    // shape could run past.
    if (!SameShape(e, r)) return false;
    const size_t w = static_cast<size_t>(r.width);
    for (int32_t y = 0; y < r.height; ++y)
        if (std::memcmp(e.before.data() + static_cast<size_t>(y) * w, r.Row(y), w * sizeof(uint32_t)) != 0)
            return false;
    return true;
}

// Must give what Entry::Bytes() will, since the limit is tested before an entry is built: 100
// pixels, before and after, take 800 bytes besides the key.
size_t EntryBytes(const SampleMemoKey& key, size_t pixels) { return key.bytes().size() + 2 * pixels * sizeof(uint32_t); }

}  // namespace

bool CompositeMemoSeenBefore(const SampleMemoKey& key) {
    const uint64_t hash = key.hash();
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    Seen& s = seen();
    if (s.hashes.count(hash)) return true;
    s.hashes.insert(hash);
    s.order.push_back(hash);
    // A repeated hash returns above without moving up, so the one recorded first goes first: the
    // 4097th distinct hash pushes it out. Both containers must change together.
    if (s.order.size() > Seen::kKept) {
        s.hashes.erase(s.order.front());
        s.order.pop_front();
    }
    return false;
}

bool CompositeMemoMayKeep(const SampleMemoKey& key, size_t pixels) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    // At the starting 64 MiB the limit is 16 MiB: a 1920 by 1080 region takes 16588800 bytes plus
    // its key, so it fits with a modest key. A budget of 0 refuses everything.
    return pixels > 0 && EntryBytes(key, pixels) <= m.budget / 4;  // no single entry takes the memo over
}

bool CompositeMemoApply(const SampleMemoKey& key, const PixelRegion& region) {
    Memo& m = memo();
    const uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.budget == 0 || !region.base || region.width <= 0 || region.height <= 0) return false;
    // The hash only narrows the search; the key bytes and pixels decide, so a collision cannot
    // bring back the wrong picture.
    const auto it = m.find(hash, [&](const Entry& e) { return e.key == key.bytes() && SameBefore(e, region); });
    if (it == m.entries.end()) {
        ++m.misses;
        return false;
    }
    ++m.hits;
    m.use(it);
    const size_t w = static_cast<size_t>(region.width);
    for (int32_t y = 0; y < region.height; ++y)
        std::memcpy(region.Row(y), it->after.data() + static_cast<size_t>(y) * w, w * sizeof(uint32_t));
    return true;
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
    const uint64_t hash = key.hash();
    std::vector<uint32_t> after = CompositeMemoCopy(region);
    std::lock_guard<std::mutex> guard(m.lock);
    const size_t total = EntryBytes(key, region.Pixels());
    // Tested under this lock too, as a reset may have changed the budget since
    // CompositeMemoMayKeep answered.
    if (total > m.budget / 4) return;
    // An entry of the same key and pixels before gives way to the new one.
    const auto old = m.find(
        hash, [&](const Entry& e) { return e.key == key.bytes() && SameShape(e, region) && e.before == before; });
    if (old != m.entries.end()) m.drop(old);
    m.add(Entry{hash, key.bytes(), region.width, region.height, std::move(before), std::move(after)});
}

void CompositeMemoReset(size_t budgetBytes) {
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    m.reset(budgetBytes);
    // After a reset a key counts as new again, so its first query returns false.
    seen().hashes.clear();
    seen().order.clear();
}

CompositeMemoCounts CompositeMemoStats() { return memo().lockedCounts<CompositeMemoCounts>(); }

}  // namespace glyphworks
