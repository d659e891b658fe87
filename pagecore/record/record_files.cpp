// Record files and cache files over the flat database, and the divisor lists.
#include "record_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "datakeep.h"

namespace {

const int32_t kHeaderKey = 1;
const size_t kPathField = sizeof(RecordFileHeader::path);

bool defaultDirectory(void*, char* dir, size_t size) {
    const char* w = std::getenv("TD_WORK_DIR");
    std::string d = w && *w ? w : "";
#ifdef _WIN32
    const char sep = '\\';
#else
    const char sep = '/';
#endif
    if (!d.empty() && d.back() != '\\' && d.back() != '/') d += sep;
    if (d.size() + 1 > size) return false;
    std::memcpy(dir, d.c_str(), d.size() + 1);
    return true;
}

std::mutex g_mutex;
RecordFileDirectoryLookup g_lookup = defaultDirectory;
// The path each record-file handle was opened on: the only file its close may delete.
std::string g_openedPath[DK_MAX_HANDLES];

bool pathTerminated(const char* p) { return std::memchr(p, 0, kPathField) != nullptr; }

// The header's fields as a file of ours writes them. Keys stay below the largest
// int32 so the next key is always one more; the sums are taken wide, as a damaged
// header may hold any value.
template <class H>
bool countsAgree(const H& h) {
    const int32_t kLastKey = INT32_MAX - 1;
    return h.count >= 0 && h.capacity >= 0 && h.capacity < kLastKey && int64_t(h.count) <= int64_t(h.capacity) + 1 &&
           h.first >= 0 && h.first <= h.current && h.current < kLastKey && pathTerminated(h.path);
}

template <class H>
int readHeader(int handle, H* out) {
    if (handle < 0 || !out) return 0;
    H h;
    int32_t key = kHeaderKey;
    if (DkReadInto(handle, &key, nullptr, &h, sizeof h) != static_cast<int32_t>(sizeof h) || !countsAgree(h))
        return 0;
    *out = h;
    return 1;
}

void copyPath(char* field, const std::string& path) {
    std::memset(field, 0, kPathField);
    std::memcpy(field, path.c_str(), std::min(path.size(), kPathField - 1));
}

// The record name of a cache record: the number's decimal text, or the name given.
std::string cacheName(const int32_t* number, const char* name) {
    if (number) {
        char b[16];
        std::snprintf(b, sizeof b, "%ld", static_cast<long>(*number));
        return b;
    }
    return name ? name : "";
}

}  // namespace

RecordFileDirectoryLookup RecordFileSetDirectoryLookup(RecordFileDirectoryLookup lookup) {
    std::lock_guard<std::mutex> g(g_mutex);
    RecordFileDirectoryLookup old = g_lookup;
    g_lookup = lookup ? lookup : defaultDirectory;
    return old;
}

// ---- Record files ----

int RecordFileReadHeader(int handle, RecordFileHeader* header) { return readHeader(handle, header); }

int RecordFileWriteHeader(int handle, const RecordFileHeader* header) {
    if (handle < 0 || !header) return 0;
    int32_t key = kHeaderKey;
    return DkWrite(handle, &key, "header", header, sizeof *header);
}

int RecordFileOpen(void* window, const char* name, int capacity) {
    if (!name || !*name) return DK_ERR_CREATE;
    std::string path;
    if (std::strchr(name, '\\') || std::strchr(name, '/')) {
        path = name;
    } else {
        RecordFileDirectoryLookup lookup;
        {
            std::lock_guard<std::mutex> g(g_mutex);
            lookup = g_lookup;
        }
        char dir[1024];
        if (!lookup(window, dir, sizeof dir)) return DK_ERR_CREATE;
        path = std::string(dir) + name;
    }
    if (path.size() >= kPathField) return DK_ERR_CREATE;  // would not fit the header's path
    std::remove(path.c_str());
    int h = DkOpen(window, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return h;
    RecordFileHeader hd{};
    hd.capacity = capacity > 0 ? capacity : 1;
    copyPath(hd.path, path);
    if (!RecordFileWriteHeader(h, &hd)) {
        DkClose(h);
        std::remove(path.c_str());
        return DK_ERR_CREATE;
    }
    if (h < DK_MAX_HANDLES) {
        std::lock_guard<std::mutex> g(g_mutex);
        g_openedPath[h] = path;
    }
    return h;
}

int RecordFileWrite(int handle, const void* data, int32_t* size, int keepRedo, const char* recordName) {
    RecordFileHeader hd;
    if (!size || *size < 0 || !RecordFileReadHeader(handle, &hd)) return 0;
    if (hd.current == 0) hd.current = 1;
    hd.current += 1;
    if (hd.first == 0) hd.first = hd.current;
    hd.count += 1;
    int32_t key = hd.current;
    // The record goes first, then the header, then the deletions: a failed write
    // leaves the file and its header as they were, and a process that dies anywhere
    // leaves a header whose records from first to current are all there.
    if (!DkWrite(handle, &key, recordName, data, *size)) return 0;
    int32_t discardTop = 0, evict = 0;
    if (!keepRedo && hd.top >= hd.current) {
        discardTop = hd.top;  // the records above the position go
        hd.top = hd.current - 1;
    }
    if (hd.count > hd.capacity) {
        evict = hd.first;
        hd.count -= 1;
        hd.first += 1;
    }
    // Without its header the record is not part of the stack.
    if (!RecordFileWriteHeader(handle, &hd)) {
        DkDelete(handle, &key, nullptr);
        return 0;
    }
    // The records above the position follow each other from the new one's key up;
    // the first key not in the file ends them (a damaged top may name any key).
    for (int64_t k = int64_t(hd.current) + 1; k <= discardTop; ++k) {
        int32_t key32 = int32_t(k);
        if (!DkDelete(handle, &key32, nullptr)) break;
    }
    if (evict) DkDelete(handle, &evict, nullptr);
    return 1;
}

int RecordFilePush(int handle, const void* data, int32_t* size) { return RecordFileWrite(handle, data, size, 0, nullptr); }

void* RecordFileReadBack(int handle, const void* present, int32_t* size, char* recordName) {
    RecordFileHeader hd;
    if (!RecordFileReadHeader(handle, &hd) || hd.count <= 0) return nullptr;
    int32_t key;
    if (present) {
        if (hd.current >= hd.top && RecordFileWrite(handle, present, size, 1, nullptr) &&
            !RecordFileReadHeader(handle, &hd))
            return nullptr;
        key = hd.current - 1;
    } else {
        key = hd.current;
    }
    // Nothing older than the oldest record kept: the header (key 1) is never a record.
    if (key < hd.first || key <= kHeaderKey) return nullptr;
    int32_t got = 0;
    void* block = DkRead(handle, &key, recordName, &got);
    if (!block) return nullptr;
    if (size) *size = got;
    if (present && hd.current > hd.top) hd.top = hd.current;
    hd.count -= 1;
    hd.current -= 1;
    if (hd.count == 0) hd.first = 0;
    RecordFileWriteHeader(handle, &hd);
    return block;
}

void* RecordFilePop(int handle, const void* present, int32_t* size) {
    return RecordFileReadBack(handle, present, size, nullptr);
}

void* RecordFileStepForwardNamed(int handle, int32_t* size, char* recordName) {
    RecordFileHeader hd;
    if (!RecordFileReadHeader(handle, &hd) || hd.current >= hd.top) return nullptr;
    hd.current += 1;
    hd.count += 1;
    int32_t key = hd.current, got = 0;
    void* block = DkRead(handle, &key, recordName, &got);
    if (!block) return nullptr;
    if (size) *size = got;
    RecordFileWriteHeader(handle, &hd);
    return block;
}

void* RecordFileStepForward(int handle, int32_t* size) { return RecordFileStepForwardNamed(handle, size, nullptr); }

void RecordFileClear(int handle) {
    RecordFileHeader hd;
    if (!RecordFileReadHeader(handle, &hd)) return;
    const char empty = 0;
    for (int64_t n = 0; n <= int64_t(hd.capacity) + 1; ++n) {
        int32_t size = 0;
        void* b = RecordFileReadBack(handle, &empty, &size, nullptr);
        if (!b) break;
        DkFree(b);
    }
    if (!RecordFileReadHeader(handle, &hd)) return;
    hd.count = 0;
    hd.first = 0;
    RecordFileWriteHeader(handle, &hd);
}

void RecordFileCloseAndDelete(int handle) {
    if (handle < 0) return;
    std::string path;
    if (handle < DK_MAX_HANDLES) {
        std::lock_guard<std::mutex> g(g_mutex);
        path.swap(g_openedPath[handle]);
    }
    DkClose(handle);
    // Only the file this handle was opened on: the header's path may say anything.
    if (!path.empty()) std::remove(path.c_str());
}

// ---- Cache files ----

int CacheFileReadHeader(int handle, CacheFileHeader* header) { return readHeader(handle, header); }

int CacheFileWriteHeader(int handle, const CacheFileHeader* header) {
    if (handle < 0 || !header) return 0;
    int32_t key = kHeaderKey;
    return DkWrite(handle, &key, "Header", header, sizeof *header);
}

int CacheFileOpen(void* window, const char* path, int capacity) {
    if (!path || !*path) return DK_ERR_CREATE;
    int h = DkOpenDual(window, path);
    if (h < 0) return h;
    CacheFileHeader hd;
    if (!CacheFileReadHeader(h, &hd)) {
        hd = CacheFileHeader{};
        copyPath(hd.path, path);
    }
    hd.capacity = capacity > 0 ? capacity : 1;
    // The oldest records go until the new capacity holds; a key not in the file
    // means the header's counts are not the file's, and the cache starts empty.
    while (hd.count > hd.capacity) {
        int32_t oldest = hd.first;
        if (!DkDelete(h, &oldest, nullptr)) {
            hd = CacheFileHeader{};
            copyPath(hd.path, path);
            hd.capacity = capacity > 0 ? capacity : 1;
            break;
        }
        hd.first += 1;
        hd.count -= 1;
    }
    if (!CacheFileWriteHeader(h, &hd)) {
        DkClose(h);
        return DK_ERR_CREATE;
    }
    return h;
}

int CacheFileWrite(int handle, const int32_t* number, const char* name, const void* data, int32_t size) {
    CacheFileHeader hd;
    if (!CacheFileReadHeader(handle, &hd)) return 0;
    if (hd.current == 0) hd.current = 1;
    hd.current += 1;
    if (hd.first == 0) hd.first = hd.current;
    hd.count += 1;
    int32_t key = hd.current;
    int result = DkWrite(handle, &key, cacheName(number, name).c_str(), data, size);
    if (hd.count > hd.capacity) {
        int32_t oldest = hd.first;
        DkDelete(handle, &oldest, nullptr);
        hd.count -= 1;
        hd.first += 1;
    }
    CacheFileWriteHeader(handle, &hd);
    return result;
}

void* CacheFileRead(int handle, const int32_t* number, const char* name, int32_t* size) {
    CacheFileHeader hd;
    if (!CacheFileReadHeader(handle, &hd) || hd.count == 0) return nullptr;
    std::string n = cacheName(number, name);
    return DkRead(handle, nullptr, n.data(), size);  // a null key: the name is only read
}

void CacheFileClose(int handle) {
    if (handle >= 0) DkClose(handle);
}

// ---- Divisor lists ----

namespace {

int32_t g_divisors[1024];

// n / d for every divisor d of n with 2 <= d <= n / 2 (even d only when asked), in
// ascending d. The divisors come in pairs (s, n / s) with s up to the square root.
int32_t* listDivisors(int32_t n, bool evenOnly) {
    int count = 0;
    if (n >= 2) {
        int32_t low[1024];  // a 32-bit number has at most 1,600 divisors, half of them up to its root
        int lows = 0;
        for (int64_t s = 1; s * s <= n && lows < 1024; ++s)
            if (n % s == 0) low[lows++] = static_cast<int32_t>(s);
        auto take = [&](int32_t d) {
            if (count >= 1023 || d < 2 || d > n / 2 || (evenOnly && (d & 1))) return;
            g_divisors[count++] = n / d;
        };
        for (int i = 0; i < lows; ++i) take(low[i]);
        for (int i = lows - 1; i >= 0; --i)
            if (static_cast<int64_t>(low[i]) * low[i] != n) take(n / low[i]);
    }
    g_divisors[count] = 0;
    return g_divisors;
}

}  // namespace

int32_t* ListEvenDivisors(int32_t n) { return listDivisors(n, true); }
int32_t* ListDivisors(int32_t n) { return listDivisors(n, false); }
