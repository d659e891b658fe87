// The library's operations: a table of 128 handles over open stores. A file handle
// and the table handles opened from it share one store and its lock.
#include <malloc.h>
#include <atomic>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "datakeep.h"
#include "dk_store.h"

namespace {

// Maps small handle numbers to open stores and runs the record operations under the store's mutex.
// Opening reserves a slot, opens the store without the slot mutex and then puts the shared file in
// the slot. An operation builds a Use, which finds the slot, takes the file's mutex and keeps it
// until the operation returns. Table handles share the file of the handle they came from, so
// closing the file handle ends them too. The slot mutex is let go before a file's mutex is waited
// for, so a slow store does not hold up handles of other files.
struct OpenFile {
    std::mutex mutex;
    std::unique_ptr<dk::Store> store;
};

// A used slot with a null file is one whose open is still running; Use and openTable refuse it.
// The cursor belongs to the handle, so walks on two handles of one file do not disturb each other.
struct Slot {
    bool used = false;
    bool isTable = false;
    int table = 0;
    std::shared_ptr<OpenFile> file;
    dk::Cursor cursor;
};

// Guards which slots are used and what file they hold. A slot's cursor moves under the file's
// mutex instead.
std::mutex g_slotsMutex;
Slot g_slots[DK_MAX_HANDLES];
int32_t g_drives[26];

// The caller must hold g_slotsMutex. Takes the lowest free slot and resets it, so no table or
// cursor of an earlier handle remains.
int reserveSlot() {
    for (int i = 0; i < DK_MAX_HANDLES; ++i)
        if (!g_slots[i].used) {
            g_slots[i] = Slot{};
            g_slots[i].used = true;
            return i;
        }
    return DK_ERR_TOO_MANY;
}

int openFile(const char* path, int kind) {
    if (!path || !*path) return DK_ERR_OPEN;
    int h;
    {
        // Reserving first means a full table fails before any file is opened or made.
        std::lock_guard<std::mutex> g(g_slotsMutex);
        h = reserveSlot();
    }
    if (h < 0) return h;
    std::shared_ptr<OpenFile> f;
    int err;
    // The callers are C functions, so an exception must end here as an error code.
    try {
        f = std::make_shared<OpenFile>();
        err = dk::Store::open(dk::systemFiles(), path, kind, &f->store);
    } catch (const std::bad_alloc&) {
        err = DK_ERR_ALLOC;
    } catch (...) {
        err = DK_ERR_UNKNOWN;
    }
    std::lock_guard<std::mutex> g(g_slotsMutex);
    // Gives the reserved slot back, else each failed open would use up a handle.
    if (err) {
        g_slots[h] = Slot{};
        return err;
    }
    g_slots[h].file = std::move(f);
    return h;
}

// A handle's slot for the duration of one operation, with its store locked.
class Use {
public:
    // On failure the object tests false, and store(), table() and slot() must not be called.
    explicit Use(int handle) {
        {
            std::lock_guard<std::mutex> g(g_slotsMutex);
            if (handle < 0 || handle >= DK_MAX_HANDLES || !g_slots[handle].used || !g_slots[handle].file) return;
            slot_ = &g_slots[handle];
            // This reference keeps the OpenFile and its mutex alive if another thread closes the
            // handle while this one waits below.
            file_ = slot_->file;
        }
        lock_ = std::unique_lock<std::mutex>(file_->mutex);
        // DkClose may have emptied the store during the wait, so it is tested only once the lock
        // is held.
        if (!file_->store || file_->store->crashed()) slot_ = nullptr;
    }
    explicit operator bool() const { return slot_ != nullptr; }
    dk::Store& store() { return *file_->store; }
    int table() const { return slot_->table; }
    Slot& slot() { return *slot_; }

private:
    Slot* slot_ = nullptr;
    // Must stay declared before lock_: members are destroyed in reverse order, so the mutex is
    // unlocked before the last reference to its OpenFile can go.
    std::shared_ptr<OpenFile> file_;
    std::unique_lock<std::mutex> lock_;
};

// Blocks handed back through DkFree are kept for the next reads of a similar size:
// fresh large blocks cost a page fault per page on first touch, which under Wine is
// many times the cost of reading the record into them. Every block is still a
// malloc block of the C runtime, freed with free() when it leaves the pool.
constexpr size_t kPoolMin = 64 * 1024, kPoolMax = 4u << 20, kPoolBlocks = 8;
std::mutex g_poolMutex;
void* g_pool[kPoolBlocks];
// Means something only while the g_pool entry of the same index is non-null.
size_t g_poolSize[kPoolBlocks];

// The room the runtime really gave, which may exceed the size asked for. DkFree receives only a
// pointer, so this is how a block's size is learned.
size_t usableSize(void* p) {
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

void* allocBlock(size_t n) {
    // An empty record still needs a non-null block, since null means failure to the callers.
    if (n == 0) n = 1;
    if (n >= kPoolMin && n <= kPoolMax) {
        std::lock_guard<std::mutex> g(g_poolMutex);
        // Takes the first kept block of n to 1.5 n bytes, which limits the waste: a request for
        // 100000 accepts 100000 to 150000. The old contents are not cleared.
        for (size_t i = 0; i < kPoolBlocks; ++i)
            if (g_pool[i] && g_poolSize[i] >= n && g_poolSize[i] <= n + n / 2) {
                void* p = g_pool[i];
                g_pool[i] = nullptr;
                return p;
            }
    }
    return std::malloc(n);
}

void freeBlock(void* p) {
    if (!p) return;
    size_t n = usableSize(p);
    if (n >= kPoolMin && n <= kPoolMax) {
        std::lock_guard<std::mutex> g(g_poolMutex);
        size_t slot = kPoolBlocks;
        // slot stays at kPoolBlocks when no entry is free.
        for (size_t i = 0; i < kPoolBlocks && slot == kPoolBlocks; ++i)
            if (!g_pool[i]) slot = i;
        if (slot == kPoolBlocks) {
            // Full: the oldest-placed first slot goes.
            std::free(g_pool[0]);
            // Both arrays shift together, entries 1-7 to 0-6, so sizes stay matched to their
            // blocks and the new block goes last.
            std::memmove(g_pool, g_pool + 1, sizeof(void*) * (kPoolBlocks - 1));
            std::memmove(g_poolSize, g_poolSize + 1, sizeof(size_t) * (kPoolBlocks - 1));
            slot = kPoolBlocks - 1;
        }
        g_pool[slot] = p;
        g_poolSize[slot] = n;
        return;
    }
    std::free(p);
}

// The record as a block (at least one byte), verified; null when damaged.
void* readBlock(dk::Store& s, const dk::Entry& e) {
    void* b = allocBlock(e.size);
    if (!b) return nullptr;
    if (!s.read(e, b, e.size)) {
        freeBlock(b);
        return nullptr;
    }
    return b;
}

// Looks at no more than kMaxNameBytes bytes; reaching that limit means no terminating zero was
// found. Null counts as valid.
bool validName(const char* name) { return !name || strnlen(name, dk::kMaxNameBytes) < dk::kMaxNameBytes; }

// A key decides alone; name is then an output buffer and its contents are not read. The entry is
// used only while the Use holds the lock.
const dk::Entry* find(Use& u, const int32_t* key, const char* name) {
    if (key) return u.store().findNumber(u.table(), *key);
    if (!name || !validName(name)) return nullptr;
    return u.store().findName(u.table(), name);
}

// out needs room for the name and its zero, which is why callers must pass DK_NAME_SIZE bytes.
void putName(char* out, const dk::Entry& e) {
    if (!out) return;
    std::memcpy(out, e.name.c_str(), e.name.size() + 1);
}

void* walkFrom(int handle, bool restart, int32_t* number, char* name, int32_t* size) {
    Use u(handle);
    if (!u) return nullptr;
    if (restart) u.slot().cursor = dk::Cursor{};
    // A damaged record is passed over: null only at the end.
    while (const dk::Entry* e = u.store().next(u.table(), u.slot().cursor)) {
        dk::Entry found = *e;
        // The cursor moves before the read, so a damaged record is not met again by the next turn
        // of the loop.
        dk::Store::advance(u.slot().cursor, found);
        void* block = readBlock(u.store(), found);
        if (!block) continue;
        if (number) *number = found.number;
        putName(name, found);
        if (size) *size = static_cast<int32_t>(found.size);
        return block;
    }
    if (size) *size = 0;
    return nullptr;
}

}  // namespace

extern "C" {

int DkOpen(void*, const char* path, int keyKind) {
    // Any kind other than DK_KEY_NAME opens by number, including DK_KEY_DUAL; dual files go
    // through DkOpenDual.
    return openFile(path, keyKind == DK_KEY_NAME ? DK_KEY_NAME : DK_KEY_NUMBER);
}

int DkOpenDual(void*, const char* path) { return openFile(path, DK_KEY_DUAL); }

int DkOpenNumbered(void*, const char* path, int, int, int) { return openFile(path, DK_KEY_NUMBER); }

int DkClose(int handle) {
    std::shared_ptr<OpenFile> f;
    {
        std::lock_guard<std::mutex> g(g_slotsMutex);
        if (handle < 0 || handle >= DK_MAX_HANDLES || !g_slots[handle].used) return 0;
        Slot& s = g_slots[handle];
        f = s.file;
        // A table handle gives back only its own slot; the store stays open for the others.
        if (s.isTable) {
            s = Slot{};
            return 1;
        }
        // Clears the file handle and every table handle opened from it, so later calls on them
        // fail.
        for (Slot& t : g_slots)
            if (t.used && t.file == f) t = Slot{};
    }
    if (f) {
        // Waits for an operation still running on the store.
        std::lock_guard<std::mutex> l(f->mutex);
        if (f->store) {
            f->store->close();
            // The null store tells a Use that had already copied the file pointer that the file is
            // closed.
            f->store.reset();
        }
    }
    return 1;
}

int DkWrite(int handle, const int32_t* key, const char* name, const void* data, int32_t size) {
    // Null data is accepted only with size 0. The range test also makes the later cast to unsigned
    // exact.
    if (size < 0 || size > DK_MAX_DATA || (size > 0 && !data) || !validName(name)) return 0;
    Use u(handle);
    if (!u) return 0;
    std::string n = name ? name : "";
    int32_t number = 0;
    if (key) {
        number = *key;
    } else if (u.store().keyKind() != DK_KEY_NAME) {
        // Without a number the record of that name is replaced, under its number.
        if (const dk::Entry* e = u.store().findName(u.table(), n)) number = e->number;
    }
    return u.store().put(u.table(), number, n, data, static_cast<uint32_t>(size)) ? 1 : 0;
}

int DkDelete(int handle, const int32_t* key, const char* name) {
    Use u(handle);
    if (!u) return 0;
    const dk::Entry* e = find(u, key, name);
    return e && u.store().erase(*e) ? 1 : 0;
}

int32_t DkReadInto(int handle, const int32_t* key, char* name, void* buffer, int32_t capacity) {
    Use u(handle);
    if (!u) return 0;
    const dk::Entry* e = find(u, key, name);
    if (!e) return 0;
    dk::Entry found = *e;
    // A null buffer or a capacity of 0 or less copies nothing, but the read below still runs and
    // decides the result.
    size_t cap = buffer && capacity > 0 ? static_cast<size_t>(capacity) : 0;
    if (!u.store().read(found, cap ? buffer : nullptr, cap)) return 0;
    // Without a key, name was the caller's search text and is left alone.
    if (key) putName(name, found);
    // The full size, not the bytes copied: a 500-byte record read with capacity 100 answers 500,
    // which shows the caller it was cut.
    return static_cast<int32_t>(found.size);
}

int DkReadFirst(int handle, const int32_t* key, char* name, void* buffer, int32_t size) {
    Use u(handle);
    if (!u) return 0;
    const dk::Entry* e = find(u, key, name);
    if (!e) return 0;
    dk::Entry found = *e;
    size_t cap = buffer && size > 0 ? static_cast<size_t>(size) : 0;
    if (!u.store().read(found, cap ? buffer : nullptr, cap)) return 0;
    if (key) putName(name, found);
    // Unlike DkReadInto, a 0-byte record also answers non-zero here.
    return 1;
}

void* DkRead(int handle, const int32_t* key, char* name, int32_t* size) {
    // Set first, so every null return leaves the size at 0.
    if (size) *size = 0;
    Use u(handle);
    if (!u) return nullptr;
    const dk::Entry* e = find(u, key, name);
    if (!e || e->size == 0) return nullptr;
    dk::Entry found = *e;
    void* block = readBlock(u.store(), found);
    if (!block) return nullptr;
    if (key) putName(name, found);
    if (size) *size = static_cast<int32_t>(found.size);
    return block;
}

void* DkReadWhole(int handle, const int32_t* key, char* name, int32_t* size) {
    return DkRead(handle, key, name, size);
}

void DkFree(void* block) { freeBlock(block); }

int DkFirstKeys(int handle, int32_t* number, char* name, int, int) {
    Use u(handle);
    if (!u) return 0;
    // Asks the store directly and leaves the handle's walk cursor where it was.
    const dk::Entry* e = u.store().first(u.table());
    if (!e) return 0;
    if (number) *number = e->number;
    putName(name, *e);
    return 1;
}

int DkNextKey(int handle, int32_t* key, int, int, int) {
    if (!key) return 0;
    Use u(handle);
    if (!u) return 0;
    // Kept apart from *key, which stays unchanged when there is no greater number.
    int32_t next;
    if (!u.store().nextNumber(u.table(), *key, &next)) return 0;
    *key = next;
    return 1;
}

void* DkFirstRecord(int handle, int32_t* number, char* name, int32_t* size) {
    return walkFrom(handle, true, number, name, size);
}

void* DkNextRecord(int handle, int32_t* number, char* name, int32_t* size) {
    return walkFrom(handle, false, number, name, size);
}

int DkRecordCount(int handle) {
    Use u(handle);
    if (!u) return 0;
    return static_cast<int>(std::min<size_t>(u.store().count(u.table()), INT_MAX));
}

int DkCheck(int handle, int) {
    Use u(handle);
    if (!u) return 0;
    return u.store().check() ? 1 : 0;
}

// The handle may itself be a table handle, since it holds the same shared file.
static int openTable(int handle, const char* name, bool create) {
    if (!name || !validName(name)) return DK_ERR_UNKNOWN;
    std::shared_ptr<OpenFile> f;
    {
        std::lock_guard<std::mutex> g(g_slotsMutex);
        if (handle < 0 || handle >= DK_MAX_HANDLES || !g_slots[handle].used || !g_slots[handle].file)
            return DK_ERR_UNKNOWN;
        f = g_slots[handle].file;
    }
    int id;
    {
        std::lock_guard<std::mutex> l(f->mutex);
        if (!f->store || f->store->crashed()) return DK_ERR_UNKNOWN;
        id = create ? f->store->createTable(name) : f->store->findTable(name);
    }
    if (id < 0) return -1;
    // The slot is reserved and filled under one lock, so no other thread sees it without its file.
    std::lock_guard<std::mutex> g(g_slotsMutex);
    int h = reserveSlot();
    if (h < 0) return h;
    g_slots[h].isTable = true;
    g_slots[h].table = id;
    g_slots[h].file = std::move(f);
    return h;
}

int DkOpenTable(int handle, int32_t* result, const char* name) {
    int h = openTable(handle, name, false);
    // Receives 0 on success, not the handle; the handle is only the return value.
    if (result) *result = h < 0 ? h : 0;
    return h;
}

int DkCreateTable(int handle, const char* name) { return openTable(handle, name, true); }

// The free-byte count set through DK_FAULT_FREE_SPACE; -1: the drive's own.
static std::atomic<int64_t> g_freeSpaceAnswer{-1};

int32_t DkFreeSpace(const char* path, int32_t) {
    if (!path) return 0;
    const int64_t set = g_freeSpaceAnswer.load();
    int64_t f = set >= 0 ? set : dk::systemFiles().freeSpace(path);
    // An unknown figure (-1) is answered as 0 free bytes.
    if (f < 0) return 0;
    // With 5 GiB free the answer is 2147483647, as the plain cast would not fit.
    return static_cast<int32_t>(std::min<int64_t>(f, INT32_MAX));
}

void DkDrivePerformance(const int32_t* values) {
    // Reads 26 values, so the caller's array must be at least that long.
    if (values) std::memcpy(g_drives, values, sizeof g_drives);
}

void DkBuffering(int flag) { dk::setBuffering(flag != 0); }

int DkGatherWrites(int handle, int on) {
    Use u(handle);
    if (!u) return 0;
    return u.store().gather(on != 0) ? 1 : 0;
}

int DkTestFault(int handle, int mode, int count) {
    // Handled before the Use, because this mode works without an open handle.
    if (mode == DK_FAULT_FREE_SPACE) {
        g_freeSpaceAnswer.store(count >= 0 ? count : -1);
        return 1;
    }
    Use u(handle);
    if (!u) return 0;
    u.store().setFault(mode, count);
    return 1;
}

}  // extern "C"
