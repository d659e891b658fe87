#include "dk_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datakeep.h"
#include "dk_crc.h"

namespace dk {
namespace {

std::atomic<bool> g_buffering{true};

constexpr int64_t kCompactMinDead = 1 << 20;
constexpr size_t kSmallFrame = 64 * 1024 + 512;  // read whole in one call (a 64 KB record with its head and name)
constexpr size_t kChunk = 1 << 20;         // streaming reads and compaction writes
constexpr size_t kKeepBuffer = 4u << 20;   // larger frame buffers are let go after use
constexpr size_t kSmallKept = 4096;        // frames kept in memory after a write or read
constexpr size_t kSmallKeptTotal = 256 * 1024;
constexpr size_t kScanWindow = 1 << 20;    // open reads frame heads through this window (few calls: each costs)
constexpr size_t kResyncWindow = 64 * 1024;  // the search past damage reads this much at a time
constexpr size_t kCheckBlock = 4u << 20;    // the check reads the file in blocks of this size
constexpr size_t kReadAhead = 256 * 1024;   // a sequential run of small reads reads this much at once
constexpr size_t kGatherBlock = 1u << 20;   // gathered writes go to the file in blocks of about this size

uint32_t headCrc(const FrameHead& h) { return crc32Update(0, &h, kHeadCrcBytes); }

// The head's CRC continued from that of its first 32 bytes (where the body's CRC starts too).
uint32_t headCrcFrom(uint32_t first32, const FrameHead& h) {
    return crc32Update(first32, reinterpret_cast<const uint8_t*>(&h) + kCrcHeadBytes, kHeadCrcBytes - kCrcHeadBytes);
}

// Everything of a valid head but its CRC.
bool headFieldsValid(const FrameHead& h) {
    if (h.magic != kFrameMagic) return false;
    if (h.nameLength < 1 || h.nameLength > kMaxNameBytes || h.dataLength > kMaxData) return false;
    switch (h.op) {
    case kOpPut: return true;
    case kOpDelete: return h.dataLength == 8;
    case kOpTable: return h.dataLength == 0 && h.table != 0;
    default: return false;
    }
}

bool headValid(const FrameHead& h) { return headFieldsValid(h) && headCrc(h) == h.headCrc; }

FileHeader makeHeader(int kind) {
    FileHeader h{};
    std::memcpy(h.magic, kFileMagic, 4);
    h.version = kFormatVersion;
    h.keyKind = static_cast<uint16_t>(kind);
    h.headerSize = sizeof(FileHeader);
    h.stamp = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    h.crc = crc32Update(0, &h, offsetof(FileHeader, crc));
    return h;
}

// Checks a header read from a file: 0, or the open's error code.
int headerError(const FileHeader& h) {
    if (std::memcmp(h.magic, kFileMagic, 4) != 0) return DK_ERR_NOT_DATAKEEP;
    if (h.version > kFormatVersion) return DK_ERR_NEWER;
    if (h.crc != crc32Update(0, &h, offsetof(FileHeader, crc)) || h.version == 0 ||
        h.headerSize != sizeof(FileHeader) || h.keyKind > kKeyDual)
        return DK_ERR_HEADER;
    return 0;
}

std::string nameOf(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

}  // namespace

void setBuffering(bool on) { g_buffering = on; }
bool buffering() { return g_buffering; }

Store::Store(FileSystem& fs, std::string path, std::unique_ptr<File> file)
    : fs_(fs), path_(std::move(path)), file_(std::move(file)) {
    tableAt(0);
}

Store::~Store() = default;

int Store::open(FileSystem& fs, const std::string& path, int kindIfNew, std::unique_ptr<Store>* out) {
    OpenResult r = OpenResult::Failed;
    std::unique_ptr<File> f = fs.open(path, true, &r);
    if (!f) {
        switch (r) {
        case OpenResult::Locked: return DK_ERR_LOCKED;
        case OpenResult::CannotCreate: return DK_ERR_CREATE;
        default: return DK_ERR_OPEN;
        }
    }
    // Only the holder of the file may clear what an interrupted compaction left.
    std::string tmp = path + ".dk~";
    if (fs.exists(tmp)) fs.remove(tmp);

    std::unique_ptr<Store> s;
    try {
        s.reset(new Store(fs, path, std::move(f)));
    } catch (const std::bad_alloc&) {
        return DK_ERR_ALLOC;
    }
    s->size_ = s->file_->size();
    if (s->size_ < 0) return DK_ERR_OPEN;
    if (s->size_ == 0) {
        if (kindIfNew < kKeyNumber || kindIfNew > kKeyDual) kindIfNew = kKeyNumber;
        FileHeader h = makeHeader(kindIfNew);
        if (!s->file_->append(&h, sizeof h) || !s->file_->flush()) {
            s->file_->truncate(0);
            return DK_ERR_CREATE;
        }
        s->kind_ = kindIfNew;
        s->size_ = s->validEnd_ = sizeof h;
    } else {
        FileHeader h{};
        size_t have = static_cast<size_t>(std::min<int64_t>(s->size_, sizeof h));
        if (!s->file_->readAt(0, &h, have)) return DK_ERR_HEADER;
        if (have < 4 || std::memcmp(h.magic, kFileMagic, 4) != 0) return DK_ERR_NOT_DATAKEEP;
        if (have < sizeof h) return DK_ERR_HEADER;
        if (int e = headerError(h)) return e;
        s->kind_ = h.keyKind;
        try {
            if (int e = s->scan()) return e;
        } catch (const std::bad_alloc&) {
            return DK_ERR_ALLOC;
        }
    }
    *out = std::move(s);
    return 0;
}

int Store::scan() {
    // Each frame is applied once the next whole one is found: only the last can be
    // torn inside its data, and it is verified whole before it counts. No list of
    // the frames is kept (an open of a job file would hold 60,000 of them).
    struct Scanning {
        Store& s;
        explicit Scanning(Store& s) : s(s) { s.scanning_ = true; }
        ~Scanning() { s.scanning_ = false; }
    } scanning(*this);
    Scanned pending{};
    bool havePending = false;
    int64_t appliedEnd = sizeof(FileHeader);
    auto apply = [&](const Scanned& s) {
        // A frame of a table whose defining frame was damaged is passed over (and kept
        // in the file); its table id is never given to a new table.
        maxTable_ = std::max<int>(maxTable_, s.head.table);
        if (!applyFrame(s)) damaged_ = true;
        lastSequence_ = s.head.sequence;
        appliedEnd = s.offset + static_cast<int64_t>(sizeof(FrameHead)) + s.head.nameLength + s.head.dataLength;
    };
    std::vector<uint8_t> window;
    int64_t winStart = 0;
    int64_t off = sizeof(FileHeader);
    uint64_t lastSeq = 0;
    while (size_ - off >= static_cast<int64_t>(sizeof(FrameHead))) {
        // Head, name and a delete's target: at most 40 + 260 + 8 bytes, read through a window.
        int64_t want = std::min<int64_t>(sizeof(FrameHead) + kMaxNameBytes + 8, size_ - off);
        if (window.empty() || off < winStart || off + want > winStart + static_cast<int64_t>(window.size())) {
            size_t n = static_cast<size_t>(std::min<int64_t>(kScanWindow, size_ - off));
            window.resize(n);
            if (!file_->readAt(off, window.data(), n)) return DK_ERR_OPEN;
            winStart = off;
        }
        const uint8_t* p = window.data() + (off - winStart);
        Scanned s{};
        std::memcpy(&s.head, p, sizeof s.head);
        const FrameHead& h = s.head;
        int64_t end = off + static_cast<int64_t>(sizeof h) + h.nameLength + h.dataLength;
        if (!headValid(h) || h.sequence <= lastSeq || end > size_) {
            // A damaged head hides where its frame ends: go on at the next whole frame
            // written after the last one read. None: a torn tail.
            int64_t next = resync(off + 1, lastSeq);
            if (next < 0) break;
            damaged_ = true;
            off = next;
            window.clear();
            continue;
        }
        s.offset = off;
        s.name = nameOf(reinterpret_cast<const char*>(p + sizeof h), h.nameLength);
        if (h.op == kOpDelete) std::memcpy(&s.target, p + sizeof h + h.nameLength, 8);
        if (havePending) apply(pending);
        pending = std::move(s);
        havePending = true;
        lastSeq = h.sequence;
        off = end;
    }
    // A process that died while writing can have left only the last frame torn
    // inside its data: verify that one whole.
    if (havePending) {
        Entry e;
        e.offset = pending.offset;
        e.sequence = pending.head.sequence;
        e.nameLength = pending.head.nameLength;
        e.size = pending.head.dataLength;
        if (verifyFrame(e, nullptr, 0)) apply(pending);
    }
    validEnd_ = appliedEnd;
    scanning_ = false;
    settle();
    return 0;
}

int64_t Store::resync(int64_t from, uint64_t lastSeq) {
    const uint8_t magic[4] = {kFrameMagic & 0xFF, (kFrameMagic >> 8) & 0xFF, (kFrameMagic >> 16) & 0xFF,
                              kFrameMagic >> 24};
    std::vector<uint8_t> buf;
    int64_t at = from;
    while (size_ - at >= static_cast<int64_t>(sizeof(FrameHead))) {
        size_t n = static_cast<size_t>(std::min<int64_t>(kResyncWindow, size_ - at));
        buf.resize(n);
        if (!file_->readAt(at, buf.data(), n)) return -1;
        // Candidates start in the first n - 3 bytes; the next window overlaps by 3.
        for (size_t i = 0; i + sizeof magic <= n; ++i) {
            if (std::memcmp(buf.data() + i, magic, sizeof magic) != 0) continue;
            int64_t pos = at + static_cast<int64_t>(i);
            if (size_ - pos < static_cast<int64_t>(sizeof(FrameHead))) return -1;
            FrameHead h;
            if (i + sizeof h <= n) std::memcpy(&h, buf.data() + i, sizeof h);
            else if (!file_->readAt(pos, &h, sizeof h)) return -1;
            if (!headValid(h) || h.sequence <= lastSeq) continue;
            if (pos + static_cast<int64_t>(sizeof h) + h.nameLength + h.dataLength > size_) continue;
            // The whole frame must verify: bytes inside a record can look like a head.
            Entry e;
            e.offset = pos;
            e.sequence = h.sequence;
            e.nameLength = h.nameLength;
            e.size = h.dataLength;
            if (verifyFrame(e, nullptr, 0)) return pos;
        }
        if (n < kResyncWindow) break;
        at += static_cast<int64_t>(n - (sizeof magic - 1));
    }
    return -1;
}

bool Store::applyFrame(const Scanned& s) {
    const FrameHead& h = s.head;
    if (h.op == kOpTable) {
        if (tables_.count(h.table)) return true;  // a repeated definition changes nothing
        Table& t = tableAt(h.table);
        t.name = s.name;
        t.frame.offset = s.offset;
        t.frame.sequence = h.sequence;
        t.frame.nameLength = h.nameLength;
        t.frame.table = h.table;
        t.frame.name = s.name;
        liveBytes_ += static_cast<int64_t>(t.frame.frameBytes());
        return true;
    }
    if (!tables_.count(h.table)) return false;
    if (h.op == kOpDelete) {
        // The frame names its victim's keys; a victim found otherwise (a file of
        // another writer) is looked for among every record of the table.
        Table& t = tableAt(h.table);
        long slot = findPrimary(t, kind_ == kKeyName ? nameTag(s.name) : static_cast<uint32_t>(h.number),
                                kind_ == kKeyName ? &s.name : nullptr);
        if (slot < 0 || t.slots[static_cast<size_t>(slot)].sequence != s.target) {
            slot = -1;
            for (size_t i = 0; i < t.slots.size() && slot < 0; ++i)
                if (t.slots[i].sequence == s.target) slot = static_cast<long>(i);
        }
        if (slot >= 0) {
            Entry old = t.slots[static_cast<size_t>(slot)];
            unindex(old);
        }
        return true;
    }
    Entry e;
    e.offset = s.offset;
    e.sequence = h.sequence;
    e.number = h.number;
    e.size = h.dataLength;
    e.nameLength = h.nameLength;
    e.table = h.table;
    e.name = s.name;
    indexPut(e);
    return true;
}

uint32_t Store::nameTag(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

long Store::findPrimary(const Table& t, uint32_t tag, const std::string* name) const {
    settle();
    const KeyIndex& k = t.keys;
    if (k.buckets.empty() || !k.maySee(tag)) return -1;
    const size_t mask = k.buckets.size() - 1;
    for (size_t i = k.home(tag);; i = (i + 1) & mask) {
        const KeyIndex::Bucket& b = k.buckets[i];
        if (!b.slot1) return -1;
        if (b.tag != tag) continue;
        // A number is its own tag; a name's hash may be shared.
        if (!name || t.slots[b.slot1 - 1].name == *name) return static_cast<long>(b.slot1 - 1);
    }
}

void Store::growKeys(Table& t, size_t buckets) {
    KeyIndex& k = t.keys;
    std::vector<KeyIndex::Bucket> old(std::max<size_t>({16, 2 * k.buckets.size(), buckets}), KeyIndex::Bucket{0, 0});
    old.swap(k.buckets);
    k.seen.assign(k.buckets.size() / 16, 0);
    const size_t mask = k.buckets.size() - 1;
    for (const KeyIndex::Bucket& b : old)
        if (b.slot1) {
            size_t i = k.home(b.tag);
            while (k.buckets[i].slot1) i = (i + 1) & mask;
            k.buckets[i] = b;
            k.markSeen(b.tag);
        }
}

void Store::keysErase(Table& t, uint32_t slot) {
    KeyIndex& k = t.keys;
    const size_t mask = k.buckets.size() - 1;
    size_t i = k.home(tagOf(t.slots[slot]));
    while (k.buckets[i].slot1 != slot + 1) i = (i + 1) & mask;
    // Shifts back the buckets after it that would no longer be found past the hole.
    for (size_t j = (i + 1) & mask; k.buckets[j].slot1; j = (j + 1) & mask) {
        const size_t h = k.home(k.buckets[j].tag);
        if (((j - h) & mask) >= ((j - i) & mask)) {
            k.buckets[i] = k.buckets[j];
            i = j;
        }
    }
    k.buckets[i] = KeyIndex::Bucket{0, 0};
    --k.used;
}

namespace {
// An ordered index of a table's live slots by (key(entry), sequence), made on first use.
template <class Order, class Slots, class Key>
const Order& ordered(std::unique_ptr<Order>& order, std::pmr::memory_resource* pool, const Slots& slots, Key key) {
    if (!order) {
        order = std::make_unique<Order>(pool);
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].sequence) order->emplace(std::make_pair(key(slots[i]), slots[i].sequence), i);
    }
    return *order;
}
}  // namespace

const Store::NumberOrder& Store::numberOrder(const Table& t) const {
    settle();
    return ordered(t.byNumber, t.pool, t.slots, [](const Entry& e) { return e.number; });
}

const Store::NameOrder& Store::nameOrder(const Table& t) const {
    settle();
    return ordered(t.byName, t.pool, t.slots, [](const Entry& e) { return e.name; });
}

bool Store::isLive(const Entry& e) const {
    const Table* t = table(e.table);
    if (!t) return false;
    long slot = primaryOf(*t, e);
    return slot >= 0 && t->slots[static_cast<size_t>(slot)].sequence == e.sequence;
}

void Store::indexPut(const Entry& e) {
    Table& t = tableAt(e.table);
    if ((gathering_ || scanning_) && !t.byNumber && !t.byName) {
        t.slots.push_back(e);
        ++t.live;
        liveBytes_ += static_cast<int64_t>(e.frameBytes());
        unsettled_ = true;
        return;
    }
    settle();
    const uint32_t tag = tagOf(e);
    // One probe finds the record e replaces or the bucket for a new key.
    KeyIndex& k = t.keys;
    if (2 * (k.used + 1) > k.buckets.size()) growKeys(t);
    const size_t mask = k.buckets.size() - 1;
    size_t i = k.home(tag);
    for (; k.buckets[i].slot1; i = (i + 1) & mask)
        if (k.buckets[i].tag == tag && (kind_ != kKeyName || t.slots[k.buckets[i].slot1 - 1].name == e.name)) break;
    uint32_t slot;
    if (k.buckets[i].slot1) {
        slot = k.buckets[i].slot1 - 1;
        Entry& old = t.slots[slot];
        auto kept = small_.find(old.sequence);
        if (kept != small_.end()) {
            smallBytes_ -= kept->second.size();
            small_.erase(kept);
        }
        if (t.byNumber) t.byNumber->erase({old.number, old.sequence});
        if (t.byName) t.byName->erase({old.name, old.sequence});
        liveBytes_ -= static_cast<int64_t>(old.frameBytes());
        old = e;
    } else {
        if (!t.freeSlots.empty()) {
            slot = t.freeSlots.back();
            t.freeSlots.pop_back();
            t.slots[slot] = e;
        } else {
            slot = static_cast<uint32_t>(t.slots.size());
            t.slots.push_back(e);
            t.indexed = t.slots.size();
        }
        k.buckets[i] = KeyIndex::Bucket{tag, slot + 1};
        k.markSeen(tag);
        ++k.used;
        ++t.live;
    }
    if (t.byNumber) t.byNumber->emplace(std::make_pair(e.number, e.sequence), slot);
    if (t.byName) t.byName->emplace(std::make_pair(e.name, e.sequence), slot);
    liveBytes_ += static_cast<int64_t>(e.frameBytes());
}

uint8_t* Store::Gathered::append(size_t n) {
    if (capacity - size < n) {
        // Room for a whole block and the frame that ends it, so a block is
        // made without moving.
        size_t c = std::max({2 * capacity, size + n, kGatherBlock + kSmallFrame});
        std::unique_ptr<uint8_t[]> more(new uint8_t[c]);
        if (size) std::memcpy(more.get(), data.get(), size);
        data = std::move(more);
        capacity = c;
    }
    uint8_t* p = data.get() + size;
    size += n;
    return p;
}

void Store::settle() const {
    if (!unsettled_) return;
    // The store is never const itself: const lookups settle it before they look.
    Store& self = const_cast<Store&>(*this);
    self.unsettled_ = false;
    for (auto& [id, t] : self.tables_) self.settleTable(t);
}

void Store::settleTable(Table& t) {
    const size_t end = t.slots.size();
    if (t.indexed >= end) return;
    KeyIndex& k = t.keys;
    // Room for every pending key at once (at most half the buckets used), then one
    // insert each, the bucket of the slot a few ahead fetched meanwhile: a fresh
    // file's keys land anywhere in the table.
    size_t want = std::max<size_t>(16, k.buckets.size());
    while (2 * (k.used + end - t.indexed) > want) want *= 2;
    if (k.buckets.size() < want) growKeys(t, want);
    const size_t mask = k.buckets.size() - 1;
    constexpr size_t kAhead = 8;
    for (size_t s = t.indexed; s < end; ++s) {
        if (s + kAhead < end) __builtin_prefetch(&k.buckets[k.home(tagOf(t.slots[s + kAhead]))]);
        const Entry& e = t.slots[s];
        const uint32_t tag = tagOf(e);
        size_t i = k.home(tag);
        for (; k.buckets[i].slot1; i = (i + 1) & mask)
            if (k.buckets[i].tag == tag && (kind_ != kKeyName || t.slots[k.buckets[i].slot1 - 1].name == e.name)) break;
        if (k.buckets[i].slot1) {
            // A later frame of the same key: the earlier record is dead.
            const uint32_t old = k.buckets[i].slot1 - 1;
            auto kept = small_.find(t.slots[old].sequence);
            if (kept != small_.end()) {
                smallBytes_ -= kept->second.size();
                small_.erase(kept);
            }
            liveBytes_ -= static_cast<int64_t>(t.slots[old].frameBytes());
            t.slots[old] = Entry{};
            t.freeSlots.push_back(old);
            --t.live;
            k.buckets[i].slot1 = static_cast<uint32_t>(s + 1);
        } else {
            k.buckets[i] = KeyIndex::Bucket{tag, static_cast<uint32_t>(s + 1)};
            k.markSeen(tag);
            ++k.used;
        }
    }
    t.indexed = end;
}

void Store::remember(uint64_t sequence, const uint8_t* frame, size_t n) {
    if (n > kSmallKept) return;
    if (smallBytes_ + n > kSmallKeptTotal) {
        small_.clear();
        smallBytes_ = 0;
    }
    try {
        auto& v = small_[sequence];
        smallBytes_ += n - v.size();
        v.assign(frame, frame + n);
    } catch (const std::bad_alloc&) {
        small_.clear();
        smallBytes_ = 0;
    }
}

void Store::unindex(const Entry& e) {
    auto kept = small_.find(e.sequence);
    if (kept != small_.end()) {
        smallBytes_ -= kept->second.size();
        small_.erase(kept);
    }
    Table& t = tableAt(e.table);
    long found = primaryOf(t, e);
    if (found < 0 || t.slots[static_cast<size_t>(found)].sequence != e.sequence) return;
    const uint32_t slot = static_cast<uint32_t>(found);
    keysErase(t, slot);
    if (t.byNumber) t.byNumber->erase({e.number, e.sequence});
    if (t.byName) t.byName->erase({e.name, e.sequence});
    t.slots[slot] = Entry{};
    t.freeSlots.push_back(slot);
    --t.live;
    liveBytes_ -= static_cast<int64_t>(e.frameBytes());
}

const Store::Table* Store::table(int id) const {
    if (id == lastTableId_) return lastTable_;
    auto it = tables_.find(id);
    if (it == tables_.end()) return nullptr;
    lastTableId_ = id;
    lastTable_ = const_cast<Table*>(&it->second);
    return lastTable_;
}

int Store::findTable(const std::string& name) const {
    for (const auto& [id, t] : tables_)
        if (id != 0 && t.name == name) return id;
    return -1;
}

int Store::createTable(const std::string& name) {
    if (name.size() >= kMaxNameBytes) return -1;
    int id = findTable(name);
    if (id >= 0) return id;
    id = std::max(tables_.empty() ? 0 : tables_.rbegin()->first, maxTable_) + 1;
    if (id > 0xFFFF) return -1;
    uint64_t seq = 0;
    int64_t at = validEnd_;
    if (!appendFrame(kOpTable, static_cast<uint16_t>(id), 0, name, nullptr, 0, &seq)) return -1;
    Table& t = tableAt(id);
    t.name = name;
    t.frame.offset = at;
    t.frame.sequence = seq;
    t.frame.nameLength = static_cast<uint32_t>(name.size() + 1);
    t.frame.table = static_cast<uint16_t>(id);
    t.frame.name = name;
    liveBytes_ += static_cast<int64_t>(t.frame.frameBytes());
    return id;
}

const Entry* Store::findNumber(int table, int32_t number) const {
    settle();
    const Table* t = this->table(table);
    if (!t) return nullptr;
    if (kind_ != kKeyName) {
        // Records read in the order they were written sit in consecutive slots:
        // the one after the last found is tried first.
        const size_t next = t->lastFound + 1;
        if (next < t->slots.size() && t->slots[next].sequence && t->slots[next].number == number) {
            t->lastFound = next;
            return &t->slots[next];
        }
        long slot = findPrimary(*t, static_cast<uint32_t>(number), nullptr);
        if (slot < 0) return nullptr;
        t->lastFound = static_cast<size_t>(slot);
        return &t->slots[static_cast<size_t>(slot)];
    }
    // Files keyed by name may hold several records of a number: the newest.
    const NumberOrder& o = numberOrder(*t);
    auto it = o.upper_bound({number, UINT64_MAX});
    if (it == o.begin()) return nullptr;
    --it;
    return it->first.first == number ? &t->slots[it->second] : nullptr;
}

const Entry* Store::findName(int table, const std::string& name) const {
    const Table* t = this->table(table);
    if (!t) return nullptr;
    if (kind_ == kKeyName) {
        long slot = findPrimary(*t, nameTag(name), &name);
        return slot < 0 ? nullptr : &t->slots[static_cast<size_t>(slot)];
    }
    const NameOrder& o = nameOrder(*t);
    auto it = o.upper_bound({name, UINT64_MAX});
    if (it == o.begin()) return nullptr;
    --it;
    return it->first.first == name ? &t->slots[it->second] : nullptr;
}

const Entry* Store::first(int table) const { return next(table, Cursor{}); }

const Entry* Store::next(int table, const Cursor& after) const {
    const Table* t = this->table(table);
    if (!t) return nullptr;
    if (kind_ == kKeyName) {
        const NameOrder& o = nameOrder(*t);
        auto it = after.started ? o.upper_bound({after.name, UINT64_MAX}) : o.begin();
        return it == o.end() ? nullptr : &t->slots[it->second];
    }
    // Numbers are unique here.
    const NumberOrder& o = numberOrder(*t);
    auto it = after.started ? o.upper_bound({after.number, UINT64_MAX}) : o.begin();
    return it == o.end() ? nullptr : &t->slots[it->second];
}

void Store::advance(Cursor& c, const Entry& e) {
    c.started = true;
    c.number = e.number;
    c.name = e.name;
}

bool Store::nextNumber(int table, int32_t number, int32_t* out) const {
    const Table* t = this->table(table);
    if (!t) return false;
    const NumberOrder& o = numberOrder(*t);
    auto it = o.upper_bound({number, UINT64_MAX});
    if (it == o.end()) return false;
    *out = it->first.first;
    return true;
}

size_t Store::count(int table) const {
    settle();
    const Table* t = this->table(table);
    return t ? t->live : 0;
}

int64_t Store::deadBytes() const {
    settle();
    return size_ - static_cast<int64_t>(sizeof(FileHeader)) - liveBytes_;
}

void Store::setFault(int mode, int count) {
    if (mode == DK_FAULT_RENAME) {
        failRename_ = true;
        return;
    }
    faultMode_ = mode == DK_FAULT_FAIL || mode == DK_FAULT_CRASH ? mode : 0;
    faultCount_ = std::max(count, 1);
    if (mode == DK_FAULT_NONE) failRename_ = false;
}

bool Store::appendFrame(uint8_t op, uint16_t table, int32_t number, const std::string& name, const void* data,
                        uint32_t size, uint64_t* sequence) {
    if (crashed_ || !file_) return false;
    int fault = 0;
    if (faultMode_ && --faultCount_ == 0) {
        fault = faultMode_;
        faultMode_ = 0;
    }
    if (fault == DK_FAULT_FAIL) return false;
    written_ = true;
    dropReadAhead();
    if (size_ > validEnd_) {
        if (!file_->truncate(validEnd_)) return false;
        size_ = validEnd_;
    }
    FrameHead h{};
    h.magic = kFrameMagic;
    h.op = op;
    h.table = table;
    h.number = number;
    h.nameLength = static_cast<uint32_t>(name.size() + 1);
    h.dataLength = size;
    h.sequence = lastSequence_ + 1;
    size_t total = sizeof h + h.nameLength + size;
    // Gathered, the frame is made where it waits to be written.
    const bool gather = gathering_ && fault != DK_FAULT_CRASH;
    uint8_t* p;
    try {
        if (gather) {
            p = gathered_.append(total);
        } else {
            frame_.resize(total);
            p = frame_.data();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(p + sizeof h, name.c_str(), h.nameLength);
    if (size) std::memcpy(p + sizeof h + h.nameLength, data, size);
    std::memcpy(p, &h, sizeof h);
    uint32_t crc = crc32Update(0, p, kCrcHeadBytes);
    h.crc = crc32Update(crc, p + sizeof h, h.nameLength + size);
    h.headCrc = headCrcFrom(crc, h);
    std::memcpy(p + kCrcHeadBytes, &h.crc, sizeof h - kCrcHeadBytes);

    bool ok;
    if (fault == DK_FAULT_CRASH) {
        gathered_.clear();  // a process that dies takes what it gathered with it
        file_->append(p, total / 2);
        size_ = file_->size();
        crashed_ = true;
        ok = false;
    } else if (gather) {
        // Counted as written now; a block that then fails to go out ends the store.
        ok = gathered_.size < kGatherBlock || flushGathered();
        if (!ok) return false;
    } else {
        ok = file_->append(p, total) && (g_buffering || file_->flush());
        if (!ok) {
            // Nothing of a failed write may stay: cut it now, or at the next write.
            if (file_->truncate(validEnd_)) size_ = validEnd_;
            else size_ = std::max<int64_t>(file_->size(), validEnd_ + 1);
        }
    }
    // A file written whole through gathering is not read back meanwhile.
    if (ok && op == kOpPut && !gathering_) remember(h.sequence, p, total);
    if (frame_.capacity() > kKeepBuffer) std::vector<uint8_t>().swap(frame_);
    if (!ok) return false;
    validEnd_ += static_cast<int64_t>(total);
    size_ = validEnd_;
    lastSequence_ = h.sequence;
    *sequence = h.sequence;
    return true;
}

bool Store::put(int table, int32_t number, const std::string& name, const void* data, uint32_t size) {
    if (!this->table(table) || name.size() >= kMaxNameBytes || size > kMaxData || (size && !data)) return false;
    int64_t at = validEnd_;
    uint64_t seq = 0;
    if (!appendFrame(kOpPut, static_cast<uint16_t>(table), number, name, data, size, &seq)) return false;
    Entry e;
    e.offset = at;
    e.sequence = seq;
    e.number = number;
    e.size = size;
    e.nameLength = static_cast<uint32_t>(name.size() + 1);
    e.table = static_cast<uint16_t>(table);
    e.name = name;
    indexPut(e);
    return true;
}

bool Store::erase(const Entry& victim) {
    Entry e = victim;  // victim lives in the index
    uint64_t seq = 0;
    if (!appendFrame(kOpDelete, e.table, e.number, e.name, &e.sequence, 8, &seq)) return false;
    unindex(e);
    return true;
}

// Reads the frame of e and verifies its head and CRC; copies at most capacity data
// bytes to dst (none when dst is null).
bool Store::verifyFrame(const Entry& e, void* dst, size_t capacity) {
    if (crashed_ || !file_ || !flushGathered()) return false;
    size_t total = static_cast<size_t>(e.frameBytes());
    if (e.offset + static_cast<int64_t>(total) > size_) return false;
    const uint8_t* head;
    const uint8_t* name;
    uint32_t crc;
    FrameHead h;
    // The head whole and e's; crc left at the CRC of its first 32 bytes.
    auto headOk = [&](const uint8_t* p) {
        std::memcpy(&h, p, sizeof h);
        if (!headFieldsValid(h) || h.sequence != e.sequence || h.nameLength != e.nameLength || h.dataLength != e.size)
            return false;
        crc = crc32Update(0, p, kCrcHeadBytes);
        return headCrcFrom(crc, h) == h.headCrc;
    };
    auto kept = small_.find(e.sequence);
    if (kept != small_.end() && kept->second.size() == total) {
        if (dst && capacity)
            std::memcpy(dst, kept->second.data() + sizeof(FrameHead) + e.nameLength, std::min<size_t>(capacity, e.size));
        return true;
    }
    try {
        if (total <= kSmallFrame) {
            // Verified where it lies in the read-ahead window, else read whole.
            bool windowed = false;
            head = readView(e.offset, total, &windowed);
            if (!head || !headOk(head)) return false;
            crc = crc32Update(crc, head + sizeof h, e.nameLength + e.size);
            if (crc != h.crc) return false;
            name = head + sizeof h;
            if (name[e.nameLength - 1] != 0) return false;
            if (dst && capacity) std::memcpy(dst, name + e.nameLength, std::min<size_t>(capacity, e.size));
            // Frames of the window are cheap to read again; others are kept.
            if (!windowed && isLive(e)) remember(e.sequence, head, total);
            return true;
        }
        uint8_t hn[sizeof(FrameHead) + kMaxNameBytes];
        if (!file_->readAt(e.offset, hn, sizeof h + e.nameLength)) return false;
        if (!headOk(hn) || hn[sizeof h + e.nameLength - 1] != 0) return false;
        crc = crc32Update(crc, hn + sizeof h, e.nameLength);
        int64_t at = e.offset + static_cast<int64_t>(sizeof h) + e.nameLength;
        size_t direct = dst ? std::min<size_t>(capacity, e.size) : 0;
        if (direct) {
            if (!file_->readAt(at, dst, direct)) return false;
            crc = crc32Update(crc, dst, direct);
        }
        size_t rest = e.size - direct;
        at += static_cast<int64_t>(direct);
        if (rest) scratch_.resize(std::min(rest, kChunk));
        while (rest) {
            size_t n = std::min(rest, scratch_.size());
            if (!file_->readAt(at, scratch_.data(), n)) return false;
            crc = crc32Update(crc, scratch_.data(), n);
            at += static_cast<int64_t>(n);
            rest -= n;
        }
        if (crc != h.crc) {
            if (direct) std::memset(dst, 0, direct);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const uint8_t* Store::readView(int64_t offset, size_t n, bool* windowed) {
    const bool sequential = offset == lastReadEnd_;
    lastReadEnd_ = offset + static_cast<int64_t>(n);
    auto inWindow = [&] {
        return aheadStart_ >= 0 && offset >= aheadStart_ &&
               lastReadEnd_ <= aheadStart_ + static_cast<int64_t>(ahead_.size());
    };
    if (!inWindow() && sequential && n < kReadAhead / 2) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kReadAhead, size_ - offset));
        aheadStart_ = -1;
        if (want >= n) {
            ahead_.resize(want);
            if (file_->readAt(offset, ahead_.data(), want)) aheadStart_ = offset;
        }
    }
    *windowed = inWindow();
    if (*windowed) return ahead_.data() + (offset - aheadStart_);
    scratch_.resize(n);
    return file_->readAt(offset, scratch_.data(), n) ? scratch_.data() : nullptr;
}

bool Store::flushGathered() {
    if (!gathered_.size) return true;
    const int64_t at = file_->size();  // where the block goes
    const bool ok = !crashed_ && file_->append(gathered_.data.get(), gathered_.size) && (g_buffering || file_->flush());
    // A gathered save is made durable at its close: the disk starts on each block now.
    if (ok && g_buffering) file_->writeBehind(at, gathered_.size);
    gathered_.clear();
    if (gathered_.capacity > 2 * kGatherBlock) gathered_ = Gathered{};
    // The index holds records the file now lacks: nothing more may be served.
    if (!ok) crashed_ = true;
    return ok;
}

bool Store::gather(bool on) {
    if (crashed_ || !file_) return false;
    const bool ok = flushGathered();
    gathering_ = on && ok;
    settle();
    return ok;
}

bool Store::read(const Entry& e, void* buffer, size_t capacity) {
    bool ok = verifyFrame(e, buffer, capacity);
    if (scratch_.capacity() > kKeepBuffer) std::vector<uint8_t>().swap(scratch_);
    return ok;
}

void* Store::readBlock(const Entry& e) {
    void* b = std::malloc(e.size ? e.size : 1);
    if (!b) return nullptr;
    if (!read(e, b, e.size)) {
        std::free(b);
        return nullptr;
    }
    return b;
}

bool Store::check() {
    if (crashed_ || !file_ || !flushGathered()) return false;
    FileHeader fh{};
    if (size_ < static_cast<int64_t>(sizeof fh) || !file_->readAt(0, &fh, sizeof fh) || headerError(fh) != 0)
        return false;
    if (validEnd_ != size_ || file_->size() != size_) return false;
    // Every frame in file order, read in large blocks; a frame larger than a block is
    // verified on its own.
    std::vector<uint8_t> block;
    int64_t blockStart = 0;
    auto inBlock = [&](int64_t from, int64_t to) {
        return !block.empty() && from >= blockStart && to <= blockStart + static_cast<int64_t>(block.size());
    };
    auto refill = [&](int64_t at) {
        size_t n = static_cast<size_t>(std::min<int64_t>(kCheckBlock, size_ - at));
        block.resize(n);
        blockStart = at;
        return file_->readAt(at, block.data(), n);
    };
    bool ok = true;
    int64_t off = sizeof(FileHeader);
    try {
        while (ok && off < size_) {
            if (size_ - off < static_cast<int64_t>(sizeof(FrameHead))) {
                ok = false;
                break;
            }
            if (!inBlock(off, off + static_cast<int64_t>(sizeof(FrameHead))) && !refill(off)) {
                ok = false;
                break;
            }
            FrameHead h;
            std::memcpy(&h, block.data() + (off - blockStart), sizeof h);
            if (!headValid(h)) {
                ok = false;
                break;
            }
            Entry e;
            e.offset = off;
            e.sequence = h.sequence;
            e.nameLength = h.nameLength;
            e.size = h.dataLength;
            int64_t end = off + static_cast<int64_t>(e.frameBytes());
            if (end > size_) {
                ok = false;
            } else if (e.frameBytes() > kCheckBlock) {
                ok = verifyFrame(e, nullptr, 0);
            } else {
                if (!inBlock(off, end) && !refill(off)) {
                    ok = false;
                    break;
                }
                const uint8_t* p = block.data() + (off - blockStart);
                uint32_t crc = crc32Update(crc32Update(0, p, kCrcHeadBytes), p + sizeof h, h.nameLength + h.dataLength);
                ok = crc == h.crc && p[sizeof h + h.nameLength - 1] == 0;
            }
            off = end;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (scratch_.capacity() > kKeepBuffer) std::vector<uint8_t>().swap(scratch_);
    return ok && off == size_;
}

bool Store::compact() {
    std::string tmp = path_ + ".dk~";
    fs_.remove(tmp);
    OpenResult r;
    std::unique_ptr<File> out = fs_.open(tmp, true, &r);
    if (!out) return false;
    bool ok = true;
    try {
        // Every live frame in its order, copied as it stands (a damaged one stays damaged).
        settle();
        std::vector<const Entry*> frames;
        for (const auto& [id, t] : tables_) {
            if (id != 0) frames.push_back(&t.frame);
            for (size_t i = 0; i < t.slots.size(); ++i)
                if (t.slots[i].sequence) frames.push_back(&t.slots[i]);
        }
        std::sort(frames.begin(), frames.end(),
                  [](const Entry* a, const Entry* b) { return a->sequence < b->sequence; });
        std::vector<uint8_t> buf;
        FileHeader h = makeHeader(kind_);
        buf.insert(buf.end(), reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h + 1));
        for (const Entry* e : frames) {
            size_t n = static_cast<size_t>(e->frameBytes());
            if (buf.size() + n > kChunk && !buf.empty()) {
                ok = out->append(buf.data(), buf.size());
                buf.clear();
                if (!ok) break;
            }
            if (n > kChunk) {
                // A large record goes through in pieces.
                std::vector<uint8_t> piece(kChunk);
                int64_t at = e->offset;
                while (ok && n) {
                    size_t k = std::min(n, kChunk);
                    ok = file_->readAt(at, piece.data(), k) && out->append(piece.data(), k);
                    at += static_cast<int64_t>(k);
                    n -= k;
                }
                if (!ok) break;
                continue;
            }
            size_t at = buf.size();
            buf.resize(at + n);
            if (!file_->readAt(e->offset, buf.data() + at, n)) {
                ok = false;
                break;
            }
        }
        if (ok && !buf.empty()) ok = out->append(buf.data(), buf.size());
        ok = ok && out->flush();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    out.reset();
    if (!ok) {
        fs_.remove(tmp);
        return false;
    }
    file_.reset();
    if (failRename_) return false;  // as if the process died here: the file stays as it was
    if (!fs_.rename(tmp, path_)) {
        fs_.remove(tmp);
        return false;
    }
    return true;
}

void Store::close() {
    dropReadAhead();
    if (!file_) return;
    flushGathered();
    if (crashed_) {
        file_.reset();
        return;
    }
    if (size_ > validEnd_ && file_->truncate(validEnd_)) {
        size_ = validEnd_;
        written_ = true;
    }
    int64_t dead = deadBytes();
    // A file with damage inside keeps it: compaction would drop frames no one could read.
    if (!damaged_ && dead > size_ / 2 && dead > kCompactMinDead && compact()) return;
    if (file_) {
        // What was written goes to the disk now; a file only read is left as it is.
        if (written_) file_->flush();
        file_.reset();
    }
}

}  // namespace dk
