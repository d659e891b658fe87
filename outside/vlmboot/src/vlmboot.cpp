// The page loader's handles, its job-file pages over datakeep and its title
// files in memory. Everything read from a file is checked against the real
// size of what holds it before use.
#include "vlmboot.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "datakeep.h"
#include "replace_file.h"
#include "title_split.h"
#include "title_file.h"

namespace {

// Handles run from 1 to this number, one above their index in g_slots.
constexpr int kMaxHandles = 64;
constexpr uint64_t kEventStep = 1000000;
constexpr uint64_t kLineStep = 1000;
constexpr uint32_t kLastLine = 999;
constexpr size_t kActionRecordBytes = 256;
constexpr size_t kKindOffset = 0;
constexpr size_t kMoreLinesOffset = 24;

// Decides which calls take a handle: VlmReadPart refuses TitleWrite, VlmWritePart wants Job, and
// the title writing calls want TitleWrite.
enum class Kind { Job, TitleRead, TitleWrite };

// The state behind one handle. Assigning Slot() frees the buffers and the number but does not
// close db, so DkClose has to come first.
struct Slot {
    bool used = false;
    Kind kind = Kind::Job;
    int db = -1;                    // the datakeep handle of a job file
    std::string path;               // the title file being made
    std::vector<uint8_t> parts[4];  // title parts 0, 2, 3 (1 unused)
    // Marks the parts that can be read back. In a title file that was opened, an empty text or
    // rendered part counts as absent, while the page always counts as present.
    bool has[4] = {};
};

// Held by the exported functions while they use g_slots. The helpers here do not lock, and as the
// mutex is not recursive they must not call the exported functions.
std::mutex g_lock;
Slot g_slots[kMaxHandles];

// Gives a handle, or 0 when the table is full. The slot is in use from here on, so a caller that
// fails later has to reset it to Slot() or the handle is lost.
int takeSlot() {
    for (int i = 0; i < kMaxHandles; ++i)
        if (!g_slots[i].used) {
            g_slots[i] = Slot();
            g_slots[i].used = true;
            return i + 1;
        }
    return 0;
}

// Null for a handle that is out of range or closed. Numbers are given out again after a close, so
// a handle must not be kept past it.
Slot* slotOf(int handle) {
    if (handle < 1 || handle > kMaxHandles || !g_slots[handle - 1].used) return nullptr;
    return &g_slots[handle - 1];
}

// Little-endian whatever the host order or alignment. The top byte is widened first, as shifting a
// high bit into the sign of an int would overflow.
uint32_t word32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t word16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// ---------------------------------------------------------------- job files

// The key of event, line and part, or false when it would pass 32 bits.
bool jobKey(uint64_t event, uint64_t line, uint64_t part, int32_t* key) {
    // Worked out in 64 bits so that an overflow shows: event 4295 gives at least 4,295,000,000,
    // past the limit of 4,294,967,295. Keys from 2,147,483,648 on keep their 32 bits and turn
    // negative as int32_t.
    uint64_t k = event * kEventStep + line * kLineStep + part;
    if (k > 0xFFFFFFFFull) return false;
    *key = int32_t(uint32_t(k));
    return true;
}

// The kind and more-lines field of a stored line; false when it is absent or short.
bool readLine(int db, uint64_t event, uint64_t line, int16_t* kind, uint32_t* more) {
    int32_t key;
    if (!jobKey(event, line, 0, &key)) return false;
    uint8_t rec[kActionRecordBytes];
    int32_t size = DkReadInto(db, &key, nullptr, rec, sizeof rec);
    // A short record would leave the end of rec unset, and the fields are read from there without
    // a further check.
    if (size < int32_t(kActionRecordBytes)) return false;
    *kind = int16_t(word16(rec + kKindOffset));
    *more = word32(rec + kMoreLinesOffset);
    return true;
}

// The base key (event x 1,000,000 + line x 1,000) of the n-th layout line of the
// job: events 1, 2, ... while their first line exists; in each, line 1, line 2
// and further lines while the line before has its more-lines field set.
bool findPage(int db, int32_t pageNumber, uint64_t* base) {
    if (pageNumber < 1) return false;
    int32_t seen = 0;
    for (uint64_t e = 1;; ++e) {
        int16_t kind;
        uint32_t more;
        int32_t probe;
        // Every part of the line must have a key: events past that are refused.
        if (!jobKey(e, 1, VLM_PART_BASE + 2, &probe)) return false;
        // A gap in the event numbers ends the job; events after it are not looked at.
        if (!readLine(db, e, 1, &kind, &more)) return false;
        for (uint64_t l = 1; l <= kLastLine; ++l) {
            if (l > 1) {
                uint32_t before = more;
                if (l > 2 && !before) break;
                if (!jobKey(e, l, VLM_PART_BASE + 2, &probe) || !readLine(db, e, l, &kind, &more)) break;
            }
            if (kind == VLM_LAYOUT_KIND && ++seen == pageNumber) {
                *base = e * kEventStep + l * kLineStep;
                return true;
            }
        }
    }
}

// Walks the job again on each call, so no cached position can go stale after a write. Parts 0 to 2
// give base + 110 to 112, which findPage has already checked to fit 32 bits.
bool partKey(int db, int32_t pageNumber, int32_t part, int32_t* key) {
    uint64_t base;
    if (part < 0 || part > 2 || !findPage(db, pageNumber, &base)) return false;
    *key = int32_t(uint32_t(base + VLM_PART_BASE + uint64_t(part)));
    return true;
}

int32_t jobRead(int db, int32_t pageNumber, void* buffer, int32_t size, int32_t part) {
    int32_t key;
    if (!partKey(db, pageNumber, part, &key)) return 0;
    if (!buffer) {
        // With no buffer datakeep only reports the stored size; a negative code for a missing
        // record becomes 0.
        int32_t stored = DkReadInto(db, &key, nullptr, nullptr, 0);
        return stored > 0 ? stored : 0;
    }
    // One read of the record; copied only when it fits.
    int32_t stored = 0;
    // The block is ours until DkFree, which has to run whether or not the bytes were copied.
    void* block = DkRead(db, &key, nullptr, &stored);
    if (!block) return 0;
    const bool fits = stored > 0 && stored <= size;
    if (fits) std::memcpy(buffer, block, size_t(stored));
    DkFree(block);
    return fits ? stored : 0;
}

int32_t jobWrite(int db, int32_t pageNumber, const void* data, int32_t size, int32_t part) {
    int32_t key;
    // Null data is accepted only with size 0. partKey comes last, so bad arguments cost no walk
    // through the file.
    if (size < 0 || (size && !data) || !partKey(db, pageNumber, part, &key)) return 0;
    if (part == 0) {
        if (size > VLM_PAGE_BYTES) return 0;
        std::vector<uint8_t> block(VLM_PAGE_BYTES, 0);
        if (size) std::memcpy(block.data(), data, size_t(size));
        // Returns the caller's size, not the block's: a page of 100 bytes gives 100 here, but a
        // later read reports 261,378.
        return DkWrite(db, &key, nullptr, block.data(), VLM_PAGE_BYTES) ? size : 0;
    }
    return DkWrite(db, &key, nullptr, data, size) ? size : 0;
}

// ---------------------------------------------------------------- title files

// Keeps a title file's parts 0, 2 and 3; false when the file fails its checks.
bool splitTitle(const std::vector<uint8_t>& file, Slot* s) {
    vlm::TitleParts parts;
    if (!vlm::SplitTitleFile(file.data(), file.size(), &parts)) return false;
    // The spans point into file, so they are copied into the slot before the caller lets those
    // bytes go.
    s->parts[0].assign(parts.page, parts.page + parts.pageLength);
    s->parts[2].assign(parts.text, parts.text + parts.textLength);
    s->parts[3].assign(parts.rendered, parts.rendered + parts.renderedLength);
    s->has[0] = true;
    s->has[2] = parts.textLength != 0;
    s->has[3] = parts.renderedLength != 0;
    return true;
}

// The file's bytes whole; false when it cannot be read.
bool readWhole(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        // Caught here so that the file is still closed and a huge size becomes a plain failure.
        try {
            out->resize(size_t(size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ok = ok && (size == 0 || std::fread(out->data(), 1, size_t(size), f) == size_t(size));
    std::fclose(f);
    return ok;
}

bool writeTitle(const Slot& s) {
    const std::vector<uint8_t>& page = s.parts[0];
    // The header fields below come from bytes 6 to 11 of the page, so a page needs at least 12.
    if (!s.has[0] || page.size() < 12 || page.size() > VLM_PAGE_BYTES) return false;
    TitleFileHeader head = {};
    head.magic = TITLE_FILE_MAGIC;
    head.titleType = word16(page.data() + 10);
    head.videoWidth = word16(page.data() + 6);
    head.videoHeight = word16(page.data() + 8);
    TitleRecord rec = {};
    rec.headerSize = TITLE_RECORD_HEADER_BYTES;
    // The page goes out as a full zero-filled block whatever its own size. Flags and thumbnail
    // length stay 0, so the text follows the block directly.
    rec.pageLength = VLM_PAGE_BYTES;
    rec.titleType = head.titleType;
    rec.textLength = uint32_t(s.parts[2].size());
    rec.renderedLength = uint32_t(s.parts[3].size());
    std::vector<uint8_t> padded(VLM_PAGE_BYTES, 0);
    std::memcpy(padded.data(), page.data(), page.size());

    // A file in the same directory keeps the final move on one volume, and the old title stays
    // whole until the new one is complete.
    std::string temp = s.path + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(&head, sizeof head, 1, f) == 1 && std::fwrite(&rec, sizeof rec, 1, f) == 1 &&
              std::fwrite(padded.data(), padded.size(), 1, f) == 1;
    for (int p : {2, 3})
        if (ok && !s.parts[p].empty()) ok = std::fwrite(s.parts[p].data(), s.parts[p].size(), 1, f) == 1;
    // The call stands before ok so that flush and close run even after a failed write. Their own
    // errors count too, as buffered bytes may reach the disk only here.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = vlm::MoveOver(temp.c_str(), s.path.c_str());
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

extern "C" {

// Tells the kinds apart by the first four bytes, not by the file name. A title file is read whole
// into its slot and closed again; a job file stays open in datakeep until VlmClose.
int VlmOpen(const char* path) {
    if (!path || !*path) return VLM_ERR_MISSING;
    FILE* f = std::fopen(path, "rb");
    if (!f) return VLM_ERR_MISSING;
    uint8_t magic[4] = {};
    const size_t got = std::fread(magic, 1, 4, f);
    const bool title = got == 4 && word32(magic) == TITLE_FILE_MAGIC;
    std::fclose(f);
    // An empty file is no job file: datakeep would make one in it.
    if (got == 0) return DK_ERR_NOT_DATAKEEP;

    std::lock_guard<std::mutex> g(g_lock);
    if (title) {
        std::vector<uint8_t> bytes;
        // Read before a slot is taken, so a failure here has nothing to undo.
        if (!readWhole(path, &bytes)) return VLM_ERR_TITLE;
        int h = takeSlot();
        if (!h) return VLM_ERR_TOO_MANY;
        Slot& s = g_slots[h - 1];
        s.kind = Kind::TitleRead;
        if (!splitTitle(bytes, &s)) {
            s = Slot();
            return VLM_ERR_TITLE;
        }
        return h;
    }
    // The slot comes before DkOpen, so a full table never leaves a datakeep handle to close.
    int h = takeSlot();
    if (!h) return VLM_ERR_TOO_MANY;
    int db = DkOpen(nullptr, path, DK_KEY_NUMBER);
    if (db < 0) {
        g_slots[h - 1] = Slot();
        return db;
    }
    g_slots[h - 1].kind = Kind::Job;
    g_slots[h - 1].db = db;
    return h;
}

int VlmClose(int handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = slotOf(handle);
    // A title file being made is refused here; it ends through VlmCloseTitleFile or
    // VlmDiscardTitleFile.
    if (!s || s->kind == Kind::TitleWrite) return 0;
    if (s->kind == Kind::Job) DkClose(s->db);
    *s = Slot();
    return 1;
}

int32_t VlmReadPart(int handle, int32_t pageNumber, void* buffer, int32_t size, int32_t part) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = slotOf(handle);
    if (!s || s->kind == Kind::TitleWrite || (buffer && size < 0)) return 0;
    if (s->kind == Kind::Job) return jobRead(s->db, pageNumber, buffer, size, part);
    // Has to come before has[part], which other numbers could index out of range.
    if (part != 0 && part != 2 && part != 3) return 0;
    if (!s->has[part]) return 0;
    const std::vector<uint8_t>& bytes = s->parts[part];
    int32_t n = int32_t(bytes.size());
    if (!buffer) return n;
    if (n > size) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return n;
}

int32_t VlmWritePart(int handle, int32_t pageNumber, const void* data, int32_t size, int32_t part) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = slotOf(handle);
    if (!s || s->kind != Kind::Job) return 0;
    return jobWrite(s->db, pageNumber, data, size, part);
}

// Nothing touches the disk yet. The path is only remembered, so one that cannot be written shows
// up as a failure of VlmCloseTitleFile.
int VlmCreateTitleFile(const char* path, int32_t mode) {
    if (!path || !*path || mode != 1) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    int h = takeSlot();
    if (!h) return 0;
    g_slots[h - 1].kind = Kind::TitleWrite;
    g_slots[h - 1].path = path;
    return h;
}

// Parts may come in any order, and a repeated part replaces the earlier bytes; writeTitle fixes
// their order in the file.
int VlmWriteTitlePart(int handle, const void* data, int32_t size, int32_t part) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = slotOf(handle);
    if (!s || s->kind != Kind::TitleWrite || size < 0 || (size && !data)) return 0;
    if (part != 0 && part != 2 && part != 3) return 0;
    if (part == 0 && size > VLM_PAGE_BYTES) return 0;
    // Running out of memory must not throw through the C interface. The handle stays open and can
    // still be discarded.
    try {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        s->parts[part].assign(p, p + size);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    s->has[part] = true;
    return 1;
}

int VlmCloseTitleFile(int handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = slotOf(handle);
    if (!s || s->kind != Kind::TitleWrite) return 0;
    // The slot is freed whatever the outcome, so a failed save has to start again from
    // VlmCreateTitleFile.
    bool ok = writeTitle(*s);
    *s = Slot();
    return ok ? 1 : 0;
}

int VlmDiscardTitleFile(int handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = slotOf(handle);
    if (!s || s->kind != Kind::TitleWrite) return 0;
    *s = Slot();
    return 1;
}

}  // extern "C"
