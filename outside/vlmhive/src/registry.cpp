// The registry's records over the library database: paths, opening, records by
// kind and number, descriptions and list lines.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "datakeep.h"
#include "registry_internal.h"
#include "vlmhive.h"

namespace vlmhive {
namespace {

// Finds the library database file, reads and writes its records by kind and number, and carries
// the exported calls built on them. An exported call that reaches the database takes the shared
// lock, then goes through Records, Read or Put, which obtain a handle, use it and pass it to
// Release. While a block holds the file open that handle is g_blockHandle and Release leaves it
// alone; otherwise the file is opened and closed within the call. The internal functions take no
// lock themselves, so their callers must hold Lock().
std::recursive_mutex g_mutex;
std::string g_overridePath;
bool g_override = false;
// Stays -1 inside a block whose open failed; calls in that block then open the file one by one, as
// they do outside a block.
int g_blockHandle = -1;
int g_blockDepth = 0;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool absolute(const std::string& p) {
    return !p.empty() && (p[0] == '/' || p[0] == '\\' || (p.size() > 1 && p[1] == ':'));
}

}  // namespace

std::recursive_mutex& Lock() { return g_mutex; }

std::string ProgramFolder() {
    const char* work = std::getenv("TD_WORK_DIR");
    if (work && *work) return work;
    return PlatformProgramFolder();
}

// Reads the settings anew on every call without an override, so a changed ini counts from the next
// open. Section and key are compared in lower case, and a missing ini or key leaves the default
// name.
std::string DatabasePath() {
    if (g_override) return g_overridePath;
    std::string folder = ProgramFolder();
    std::string name = "velmor.reg";
    std::string ini = folder.empty() ? "velmor.ini" : folder + "/velmor.ini";
    if (FILE* f = std::fopen(ini.c_str(), "rb")) {
        char line[1024];
        bool prefs = false;
        while (std::fgets(line, sizeof line, f)) {
            std::string s = trim(line);
            if (!s.empty() && s[0] == '[') {
                std::string l = s;
                for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
                prefs = l == "[preferences]";
                continue;
            }
            size_t eq = s.find('=');
            if (!prefs || eq == std::string::npos) continue;
            std::string key = trim(s.substr(0, eq));
            for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
            // An empty value is passed over, and of several filled lines the last one wins.
            if (key == "velmor.reg" && !trim(s.substr(eq + 1)).empty()) name = trim(s.substr(eq + 1));
        }
        std::fclose(f);
    }
    if (absolute(name) || folder.empty()) return name;
    return folder + "/" + name;
}

// The open database: the block's, or a new handle (closed by Release); -1 when
// the file is missing or cannot be opened. A missing file is never made.
int Acquire() {
    if (g_blockHandle >= 0) return g_blockHandle;
    std::string path = DatabasePath();
    // The plain open tests for existence first, because DkOpenDual would make a missing file and a
    // mere read must not leave a new database behind.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fclose(f);
    int h = DkOpenDual(nullptr, path.c_str());
    return h < 0 ? -1 : h;
}

void Release(int handle) {
    if (handle >= 0 && handle != g_blockHandle) DkClose(handle);
}

// The description of a stored name: the category prefix skipped (one character,
// or for categories 10 to 99 two when the first is a digit), at most 62 characters.
std::string Description(int kind, const char* name) {
    std::string n = name ? name : "";
    size_t skip = n.empty() ? 0 : 1;
    // For kind 12, "12Sports" gives "Sports"; for kind 3, "3Sports" does too, since only one
    // character is skipped there.
    if (kind >= 10 && kind <= 99 && !n.empty() && n[0] >= '0' && n[0] <= '9') skip = 2;
    n = n.substr(std::min(skip, n.size()));
    if (n.size() > REG_DESCRIPTION_MAX) n.resize(REG_DESCRIPTION_MAX);
    return n;
}

std::vector<Entry> RecordsOn(int h, int kind) {
    std::vector<Entry> out;
    int32_t number = 0, size = 0;
    char name[DK_NAME_SIZE];
    for (void* b = DkFirstRecord(h, &number, name, &size); b; b = DkNextRecord(h, &number, name, &size)) {
        // Only the key and name are wanted here, so the data block of each record is given back at
        // once, before the kind is tested.
        DkFree(b);
        // The upper 16 bits of the key are the kind and the lower 16 the number: 0x0003000A is
        // number 10 of kind 3.
        if ((uint32_t(number) >> 16) != uint32_t(kind)) continue;
        out.push_back({int32_t(uint32_t(number) & 0xFFFF), Description(kind, name)});
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return out;
}

std::vector<Entry> Records(int kind) {
    int h = Acquire();
    if (h < 0) return {};
    std::vector<Entry> out = RecordsOn(h, kind);
    Release(h);
    return out;
}

// The stored name of a description: the kind's category byte, then the description.
std::string StoredName(int kind, const std::string& description) {
    // A kind whose low byte is 0 gets 0xFF, because a zero byte in front would end the stored name
    // before its description when it is passed on as a C string.
    char category = char(kind & 0xFF ? kind & 0xFF : 0xFF);
    return std::string(1, category) + description.substr(0, REG_DESCRIPTION_MAX);
}

// Writes a record as RegPutRecord does; the number written, or -1.
int32_t Put(int kind, int number, const char* name, const void* data, int32_t size) {
    if (kind < 0 || kind > 0xFFFF || number < 0 || number > 0xFFFF || size < 0 || (size > 0 && !data))
        return -1;
    // Cut before the search below, so that a long name is compared in the same 62-character form
    // in which it is stored. A null name counts as an empty description.
    std::string description = std::string(name ? name : "").substr(0, REG_DESCRIPTION_MAX);
    int h = g_blockHandle;
    if (h < 0) {
        h = DkOpenDual(nullptr, DatabasePath().c_str());  // made when missing
        if (h < 0) return -1;
    }
    std::vector<Entry> records = RecordsOn(h, kind);
    int32_t at = -1;
    bool taken = false;
    // A matching description decides over the number asked for, so the search stops there; whether
    // that number is taken matters only when no name matches.
    for (const Entry& e : records) {
        if (e.description == description) {
            at = e.number;
            break;
        }
        if (e.number == number) taken = true;
    }
    if (at < 0 && !taken) at = number;
    // Tries the following numbers and wraps past 0xFFFF to 0. With 5 asked for and 5 and 6 held by
    // other names, the record goes under 7. When all 65536 numbers are used, at stays -1 and
    // nothing is written.
    for (int32_t step = 1; at < 0 && step <= 0xFFFF; ++step) {
        int32_t candidate = (number + step) & 0xFFFF;
        bool used = std::any_of(records.begin(), records.end(), [&](const Entry& e) { return e.number == candidate; });
        if (!used) at = candidate;
    }
    int32_t key = int32_t((uint32_t(kind) << 16) | uint32_t(at < 0 ? 0 : at));
    bool ok = at >= 0 && DkWrite(h, &key, StoredName(kind, description).c_str(), data, size) == 1;
    Release(h);
    return ok ? at : -1;
}

// The zero padding makes text order equal number order: "00002 News" sorts before "00010 Sports".
// The longest line, 5 digits, a space and 62 characters, fits the buffer.
std::string Line(const Entry& e) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%05d %s", e.number, e.description.c_str());
    return buf;
}

// An empty record is reported like a missing one: null, with size 0. The description is set only
// on success, and the caller then owns the block.
void* Read(int kind, int number, std::string* description, int32_t* size) {
    if (size) *size = 0;
    if (kind < 0 || kind > 0xFFFF || number < 0 || number > 0xFFFF) return nullptr;
    int h = Acquire();
    if (h < 0) return nullptr;
    int32_t key = int32_t((uint32_t(kind) << 16) | uint32_t(number));
    char name[DK_NAME_SIZE] = {};
    int32_t n = 0;
    void* b = DkRead(h, &key, name, &n);
    Release(h);
    if (!b || n <= 0) {
        DkFree(b);
        return nullptr;
    }
    if (size) *size = n;
    if (description) *description = Description(kind, name);
    return b;
}

}  // namespace vlmhive

using namespace vlmhive;

// Record blocks handed out and not yet given back through RegFreeMem (tests).
static std::atomic<int32_t> g_blocksOut{0};

extern "C" {

// The name buffer must hold 63 bytes and is left untouched when no record is found, while size is
// then set to 0.
void* RegGetRecord(int32_t kind, int32_t number, char* name, int32_t* size) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::string d;
    int32_t n = 0;
    void* b = Read(kind, number, &d, &n);
    if (size) *size = n;
    if (b && name) {
        std::memcpy(name, d.c_str(), d.size() + 1);  // at most 62 characters and the zero
    }
    if (b) g_blocksOut.fetch_add(1);
    return b;
}

void RegFreeMem(void* block) {
    if (block) g_blocksOut.fetch_sub(1);
    DkFree(block);
}

int32_t RegTestBlocksOut(void) { return g_blocksOut.load(); }

int32_t RegCountRecords(int32_t kind) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    return int32_t(Records(kind).size());
}

int32_t RegPutRecordAt(int32_t kind, int32_t number, const char* name, const void* data, int32_t size) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    return Put(kind, number, name, data, size);
}

int32_t RegPutRecord(int32_t kind, int32_t number, const char* name, const void* data, int32_t size) {
    return RegPutRecordAt(kind, number, name, data, size) >= 0 ? 1 : 0;
}

// Writes whole lines only and stops at the first that does not fit; "00007 Sports" needs 13 bytes
// with its zero. With a null buffer nothing is written and the result is the number of records.
int32_t RegListLines(int32_t kind, char* buffer, int32_t size) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto recs = Records(kind);
    int32_t used = 0, lines = 0;
    for (auto& e : recs) {
        std::string l = Line(e);
        if (!buffer || used + int32_t(l.size()) + 1 > size) break;
        std::memcpy(buffer + used, l.c_str(), l.size() + 1);
        used += int32_t(l.size()) + 1;
        ++lines;
    }
    return buffer ? lines : int32_t(recs.size());
}

// Blocks nest, and only the outermost call opens the file. The depth rises even when the open
// fails, so a result of 0 still needs its RegEndBlock.
int32_t RegBeginBlock(void) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (g_blockDepth++ > 0) return g_blockHandle >= 0;
    g_blockHandle = Acquire();
    return g_blockHandle >= 0;
}

// Returns 0 only when no block is open. The file is closed when the outermost block ends, not by
// an inner one.
int32_t RegEndBlock(void) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (g_blockDepth == 0) return 0;
    if (--g_blockDepth == 0 && g_blockHandle >= 0) {
        DkClose(g_blockHandle);
        g_blockHandle = -1;
    }
    return 1;
}

// A block already open keeps its old file, since Acquire and Put prefer the block's handle to the
// path.
void RegSetDatabasePath(const char* path) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    g_override = path != nullptr;
    g_overridePath = path ? path : "";
}

}  // extern "C"

#ifndef _WIN32
// Without a program module the folder is the current one.
std::string vlmhive::PlatformProgramFolder() { return std::string(); }
#endif
