// One open datakeep file: its index in memory over the file seam. Platform-free.
//
// Writes and deletes append one frame in one write call; the index changes only
// after that call returned complete. Open scans the frame heads. At a frame that is
// short, runs past the end or has a bad magic, length, head CRC or sequence, it
// searches on for the next whole frame (valid head and CRC, higher sequence) and
// goes on from there: the damaged bytes stay in the file, which then fails the check
// and is never compacted. With no such frame after it, the rest is a torn tail (the
// last frame's whole CRC is verified too, since only it can be torn by a process
// that died while writing): that tail is unused, makes the check fail and is cut off
// by the next write or by close. Reads verify the frame's CRC; a damaged record
// reads as missing.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

#include "dk_files.h"
#include "dk_format.h"

namespace dk {

enum KeyKind : int { kKeyNumber = 0, kKeyName = 1, kKeyDual = 2 };

// Process-wide: false flushes every write before it returns.
void setBuffering(bool on);
bool buffering();

struct Entry {
    int64_t offset = 0;   // of the frame head
    uint64_t sequence = 0;
    int32_t number = 0;
    uint32_t size = 0;    // data bytes
    uint32_t nameLength = 0;
    uint16_t table = 0;
    std::string name;
    uint64_t frameBytes() const { return sizeof(FrameHead) + nameLength + size; }
};

// Where a walk stands: after the record of this number (or name in files keyed by name).
struct Cursor {
    bool started = false;
    int32_t number = 0;
    std::string name;
};

// Entries by index in blocks of a fixed size: growing never moves an entry nor
// copies the ones before it (a job file holds tens of thousands).
class Slots {
public:
    size_t size() const { return size_; }
    Entry& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const Entry& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    void push_back(const Entry& e) {
        if (size_ == blocks_.size() * kBlock) blocks_.emplace_back(new Entry[kBlock]);
        (*this)[size_++] = e;
    }

private:
    static constexpr size_t kBlock = 2048;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    size_t size_ = 0;
};

class Store {
public:
    // Opens path, making it with kindIfNew when it is missing or empty. Returns 0 and
    // the store, or a DK_ERR_* code. A temporary file of an interrupted compaction
    // beside it is deleted.
    static int open(FileSystem& fs, const std::string& path, int kindIfNew, std::unique_ptr<Store>* out);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int keyKind() const { return kind_; }
    const std::string& path() const { return path_; }
    bool crashed() const { return crashed_; }

    // Tables: 0 is the file's own record set.
    int findTable(const std::string& name) const;
    int createTable(const std::string& name);  // its id, or -1

    const Entry* findNumber(int table, int32_t number) const;
    const Entry* findName(int table, const std::string& name) const;
    // Walk order: ascending number (files keyed by name: ascending name).
    const Entry* first(int table) const;
    const Entry* next(int table, const Cursor& after) const;
    static void advance(Cursor& c, const Entry& e);
    // The next greater number in use after number.
    bool nextNumber(int table, int32_t number, int32_t* out) const;
    size_t count(int table) const;

    // Writes a record, replacing the one of the same key (number, or name in files
    // keyed by name). false leaves the file's records as they were.
    bool put(int table, int32_t number, const std::string& name, const void* data, uint32_t size);
    bool erase(const Entry& e);

    // Reads the record, verified; copies at most capacity bytes. false when damaged.
    bool read(const Entry& e, void* buffer, size_t capacity);
    // The record as a malloc'd block (at least one byte), verified; null when damaged
    // or out of memory.
    void* readBlock(const Entry& e);

    bool check();

    // Cuts a torn tail, flushes and compacts when dead bytes exceed half the file and
    // 1 MiB. After a simulated crash only closes the file.
    void close();

    // Gathered writes (see DkGatherWrites): on, frames collect in memory and go to
    // the file in large blocks; off, what is gathered is written. false when a
    // gathered block could not be written: the store then refuses every call
    // until it is closed, as after a crash.
    bool gather(bool on);

    // Test faults (see DkTestFault).
    void setFault(int mode, int count);

    // Figures for tests and benchmarks.
    int64_t fileSize() const { return size_; }
    int64_t deadBytes() const;

private:
    Store(FileSystem& fs, std::string path, std::unique_ptr<File> file);
    // A table's records: entries in slots, found by their primary key (the number,
    // or the name in files keyed by name) through an open-addressed table of slot
    // indices. The ordered indexes, needed only by walks and by lookups on the
    // other key, are built on first use and kept from then on: a job file opened
    // and read by number never builds them.
    struct KeyIndex {
        struct Bucket {
            uint32_t tag;    // the number, or the name's hash
            uint32_t slot1;  // slot + 1; 0 empty
        };
        std::vector<Bucket> buckets;
        size_t used = 0;
        // Four bits a bucket, one set for the hash of every tag put in: a look-up
        // of a key never written (a job asks for many records it does not hold) is
        // mostly answered here, without reading the far larger buckets. The bits of
        // erased keys stay set until the buckets are made again.
        std::vector<uint64_t> seen;
        // Every bit of the tag mixed in, as a job's numbers differ in their low
        // decimal digits; the first bucket a tag is looked for in comes from the top
        // bits, its seen bit from lower ones.
        static uint64_t mix(uint32_t tag) {
            uint64_t x = uint64_t{tag} * 0xFF51AFD7ED558CCDull;
            x ^= x >> 32;
            return x * 0xC4CEB9FE1A85EC53ull;
        }
        size_t home(uint32_t tag) const { return static_cast<size_t>(mix(tag) >> 40) & (buckets.size() - 1); }
        size_t seenBit(uint32_t tag) const { return static_cast<size_t>(mix(tag) >> 8) & (seen.size() * 64 - 1); }
        void markSeen(uint32_t tag) {
            const size_t b = seenBit(tag);
            seen[b >> 6] |= uint64_t{1} << (b & 63);
        }
        bool maySee(uint32_t tag) const {
            const size_t b = seenBit(tag);
            return (seen[b >> 6] >> (b & 63)) & 1;
        }
    };
    using NumberOrder = std::pmr::map<std::pair<int32_t, uint64_t>, uint32_t>;
    using NameOrder = std::pmr::map<std::pair<std::string, uint64_t>, uint32_t>;
    struct Table {
        explicit Table(std::pmr::memory_resource* pool) : pool(pool) {}
        std::pmr::memory_resource* pool;
        std::string name;
        Entry frame;  // its defining frame (none for table 0)
        Slots slots;  // a free slot has sequence 0
        std::vector<uint32_t> freeSlots;
        size_t live = 0;
        // Slots from this one on were appended while gathering or opening and are
        // not in the key index yet, in the order of their frames (see settle).
        size_t indexed = 0;
        mutable size_t lastFound = SIZE_MAX;  // the slot findNumber last answered
        KeyIndex keys;
        mutable std::unique_ptr<NumberOrder> byNumber;
        mutable std::unique_ptr<NameOrder> byName;
    };
    Table& tableAt(int id) {
        if (id != lastTableId_) {
            lastTable_ = &tables_.try_emplace(id, &pool_).first->second;
            lastTableId_ = id;
        }
        return *lastTable_;
    }
    static uint32_t nameTag(const std::string& name);
    uint32_t tagOf(const Entry& e) const { return kind_ == kKeyName ? nameTag(e.name) : static_cast<uint32_t>(e.number); }
    // The slot of the live record with e's primary key, or -1.
    long findPrimary(const Table& t, uint32_t tag, const std::string* name) const;
    long primaryOf(const Table& t, const Entry& e) const {
        return findPrimary(t, tagOf(e), kind_ == kKeyName ? &e.name : nullptr);
    }
    void growKeys(Table& t, size_t buckets = 0);  // twice the buckets, or at least this many (a power of two)
    void keysErase(Table& t, uint32_t slot);
    const NumberOrder& numberOrder(const Table& t) const;
    const NameOrder& nameOrder(const Table& t) const;
    bool isLive(const Entry& e) const;
    struct Scanned {
        FrameHead head;
        int64_t offset;
        std::string name;
        uint64_t target;  // of a delete
    };
    int scan();
    bool applyFrame(const Scanned& s);
    // The offset of the first whole frame at or after from with a sequence above
    // lastSeq, or -1.
    int64_t resync(int64_t from, uint64_t lastSeq);
    // Indexes e, replacing the record of its primary key. While a file is opened or
    // written gathered, a table without ordered indexes only appends e to its slots:
    // settle then puts them in the key index in one pass, a replaced record
    // dropped as by a put of its own. Every lookup settles first.
    void indexPut(const Entry& e);
    void settle() const;
    void settleTable(Table& t);
    void unindex(const Entry& e);
    bool appendFrame(uint8_t op, uint16_t table, int32_t number, const std::string& name, const void* data,
                     uint32_t size, uint64_t* sequence);
    bool verifyFrame(const Entry& e, void* dst, size_t capacity);
    bool compact();
    const Table* table(int id) const;

    FileSystem& fs_;
    std::string path_;
    std::unique_ptr<File> file_;
    int kind_ = kKeyNumber;
    int64_t size_ = 0;      // bytes in the file
    int64_t validEnd_ = 0;  // end of the last whole frame
    int64_t liveBytes_ = 0; // frames of live records and of tables
    uint64_t lastSequence_ = 0;
    // The ordered indexes' nodes come from one pool, freed all at once at close.
    std::pmr::unsynchronized_pool_resource pool_;
    std::map<int, Table> tables_;  // never erased: a table's place stays
    // The table last found (most writes and reads stay in one table).
    mutable int lastTableId_ = -1;
    mutable Table* lastTable_ = nullptr;
    void remember(uint64_t sequence, const uint8_t* frame, size_t n);
    // Small frames this handle wrote or verified, by sequence: the record files read
    // their header record before every push and step, and the file cannot change
    // under its holder. The check always reads the file.
    std::unordered_map<uint64_t, std::vector<uint8_t>> small_;
    size_t smallBytes_ = 0;
    // Reads of small frames that follow one another in the file (a job read back in
    // the order it was written) are served from one larger read ahead of them. Only
    // this handle writes the file; the window is let go at every write.
    // n bytes at offset: in the window, or read into scratch_; null when they cannot be read.
    const uint8_t* readView(int64_t offset, size_t n, bool* windowed);
    void dropReadAhead() { aheadStart_ = -1; }
    std::vector<uint8_t> ahead_;
    int64_t aheadStart_ = -1;
    int64_t lastReadEnd_ = -1;
    bool flushGathered();
    bool gathering_ = false;
    // Frames counted in the file's size, not yet written; made in place.
    struct Gathered {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0, capacity = 0;
        uint8_t* append(size_t n);  // n bytes more, not set; throws bad_alloc
        void clear() { size = 0; }
    } gathered_;
    std::vector<uint8_t> frame_;    // the frame being written
    std::vector<uint8_t> scratch_;  // reads
    bool written_ = false;  // since the open (a new file's header is flushed when made)
    bool scanning_ = false;
    bool unsettled_ = false;  // some table has slots not in its key index
    bool crashed_ = false;
    bool damaged_ = false;  // open passed over damaged frames
    int maxTable_ = 0;      // the highest table id any frame names
    int faultMode_ = 0;
    int faultCount_ = 0;
    bool failRename_ = false;
};

}  // namespace dk
