// The handle table and the operations on queries. A handle is the slot's
// index + 1 in its low 16 bits and the slot's generation (never 0) in its high
// 16 bits: a closed handle stays refused after its slot is used again.
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "dbquery.h"
#include "dbquery_internal.h"

namespace dbq {
namespace {

// Keeps the open queries in one vector of slots and gives callers numbers in place of pointers.
// Opening goes through openSource, which hands a FILE request to the file reader, and for ODBC
// checks the connection keys, settles the password and checks the statement before the factory is
// called; a slot is taken only once a source exists. The other operations turn the handle back
// into a slot through find and work on its fields or source. Slots and remembered passwords are
// shared by the whole process, so the operations that touch them hold Lock().
constexpr size_t kMaxSlots = 0xFFFF;

struct Slot {
    uint16_t generation = 1;
    bool open = false;
    Fields fields;          // the connection without its password
    std::string password;   // in memory only
    std::unique_ptr<Source> source;
};

// Closed slots stay in the vector because their index is part of the handles given out. Growing
// the vector may move the slots, so a Slot pointer holds only until the next open.
std::vector<Slot>& slots() {
    static std::vector<Slot> s;
    return s;
}

// Null until SetOdbcFactory runs. Being constant-initialized, it is already null before the static
// initializers that may set it.
SourceFactory g_odbc = nullptr;

// Passwords given for a connection (without its password) in this process.
std::map<std::string, std::string>& passwords() {
    static std::map<std::string, std::string> p;
    return p;
}

// Handle 0x00020003 means slot index 2 in generation 2. Index 0 is refused first, since index - 1
// would wrap around.
Slot* find(uint32_t handle) {
    const size_t index = (handle & 0xFFFF);
    const uint16_t generation = uint16_t(handle >> 16);
    if (index == 0 || index > slots().size()) return nullptr;
    Slot& s = slots()[index - 1];
    return s.open && s.generation == generation ? &s : nullptr;
}

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

char* copyOf(const std::string& s) {
    char* c = static_cast<char*>(std::malloc(s.size() + 1));
    if (c) std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

// The source of the fields; the password given, else one remembered for the connection.
std::unique_ptr<Source> openSource(Fields& f, const std::string& given, std::string& password, std::string& error) {
    if (EqualNoCase(f.kind, "FILE")) {
        // An empty password keeps OpenQuery from remembering one for a file.
        password.clear();
        return OpenFileSource(f, error);
    }
    if (!EqualNoCase(f.kind, "ODBC")) {
        error = "Unknown kind of source.";
        return nullptr;
    }
    std::string refused;
    // The keys are checked on the string as given, before the password is taken out, so a refused
    // key stops everything that follows.
    if (!SqlConnectionKeysAllowed(f.source, &refused)) {
        error = "The connection key \"" + refused + "\" is not accepted.";
        return nullptr;
    }
    std::string inString;
    f.source = StripPassword(f.source, &inString);
    // A password passed by the caller wins over one in the string, and that one over a remembered
    // one.
    password = !given.empty() ? given : !inString.empty() ? inString : "";
    if (password.empty()) {
        // The lookup key is the connection after stripping, the same text OpenQuery stores under.
        // A description without its password therefore finds it again.
        auto it = passwords().find(f.source);
        if (it != passwords().end()) password = it->second;
    }
    if (!SqlIsSingleSelect(f.row)) {
        error = "Only a single SELECT statement can be run.";
        return nullptr;
    }
    if (!g_odbc) {
        error = "Database connections are not available.";
        return nullptr;
    }
    return g_odbc(f, password, error);
}

}  // namespace

std::recursive_mutex& Lock() {
    static std::recursive_mutex m;
    return m;
}

void SetOdbcFactory(SourceFactory factory) { g_odbc = factory; }

uint32_t OpenQuery(Fields f, const std::string& given, std::string& error) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::string password;
    std::unique_ptr<Source> source = openSource(f, given, password, error);
    if (!source) return 0;
    // Remembered only after the source opened, so a password that failed to connect does not
    // replace a working one.
    if (!password.empty()) passwords()[f.source] = password;
    std::vector<Slot>& all = slots();
    size_t index = 0;
    while (index < all.size() && all[index].open) ++index;
    if (index == all.size()) {
        // With at most 0xFFFF slots, index + 1 still fits the low 16 bits of the handle.
        if (all.size() >= kMaxSlots) {
            error = "Too many queries are open.";
            return 0;
        }
        all.emplace_back();
    }
    Slot& s = all[index];
    s.open = true;
    s.fields = std::move(f);
    s.password = password;
    s.source = std::move(source);
    // The first open of slot 0 gives 0x00010001; after a close the same slot gives 0x00020001.
    return (uint32_t(s.generation) << 16) | uint32_t(index + 1);
}

bool TestFetch(const Fields& fields, const std::string& given, std::string& value, std::string& error) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Works on a copy because openSource rewrites the source text. No slot is used and no password
    // is remembered here.
    Fields f = fields;
    std::string password;
    std::unique_ptr<Source> source = openSource(f, given, password, error);
    if (!source) return false;
    if (source->fetch(value)) return true;
    error = "No value came.";
    return false;
}

bool QueryFields(uint32_t query, Fields& out) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Slot* s = find(query);
    if (!s) return false;
    out = s->fields;
    return true;
}

}  // namespace dbq

using namespace dbq;

extern "C" {

int32_t DbqFetch(uint32_t query, char* buffer, int32_t maxChars, int32_t) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Slot* s = find(query);
    if (!s || !buffer || maxChars < 0) return 0;
    std::string value;
    if (!s->source->fetch(value)) return 0;
    // The buffer must hold maxChars + 1 bytes: with maxChars 3, "three" becomes "thr" and four
    // bytes are written.
    if (value.size() > size_t(maxChars)) value.resize(size_t(maxChars));
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    s->fields.lastValue = value;
    return 1;
}

int32_t DbqGetInfo(uint32_t query, int32_t* out, int32_t what) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Slot* s = find(query);
    if (!s || !out || what != DBQ_INFO_TAG) return 0;
    *out = s->fields.tag;
    return 1;
}

int32_t DbqClose(uint32_t query) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Slot* s = find(query);
    if (!s) return 0;
    s->source.reset();
    s->open = false;
    s->fields = Fields{};
    s->password.clear();
    // The generation goes from 0xFFFF to 1, skipping 0, so that no valid handle has an empty high
    // half.
    if (++s->generation == 0) s->generation = 1;
    return 1;
}

int32_t DbqChanged(uint32_t query, int32_t) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Slot* s = find(query);
    return s && s->source->changed() ? 1 : 0;
}

QueryDescription* DbqGetDescription(uint32_t query, int32_t) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Slot* s = find(query);
    if (!s) return nullptr;
    // Zeroed memory leaves pointers not yet filled as null, so a half-built description can be
    // freed like a whole one.
    auto* d = static_cast<QueryDescription*>(std::calloc(1, sizeof(QueryDescription)));
    if (!d) return nullptr;
    const Fields& f = s->fields;
    const std::string* parts[6] = {&f.kind, &f.source, &f.row, &f.column, &f.display, &f.lastValue};
    bool ok = true;
    // The copy stands before "&& ok" so that it is made even after an earlier one failed.
    for (int i = 0; i < 6; ++i) ok = (d->strings[i] = copyOf(*parts[i])) && ok;
    ok = (d->tagName = copyOf(f.tagName)) && ok;
    d->value = f.tag;
    if (!ok) {
        DbqFreeDescription(d, 0);
        return nullptr;
    }
    return d;
}

// Frees each string and then the structure, so it fits only descriptions allocated by
// DbqGetDescription.
int32_t DbqFreeDescription(QueryDescription* d, int32_t) {
    if (!d) return 0;
    for (char* s : d->strings) std::free(s);
    std::free(d->tagName);
    std::free(d);
    return 1;
}

uint32_t DbqOpen(const QueryDescription* d, int32_t) {
    if (!d) return 0;
    Fields f;
    f.kind = text(d->strings[0]);
    f.source = text(d->strings[1]);
    f.row = text(d->strings[2]);
    f.column = text(d->strings[3]);
    f.display = text(d->strings[4]);
    f.lastValue = text(d->strings[5]);
    f.tagName = text(d->tagName);
    f.tag = d->value;
    std::string error;
    // No password is passed, so it comes from the connection string or from those remembered; the
    // error text is dropped and the caller sees only 0.
    return OpenQuery(std::move(f), std::string(), error);
}

}  // extern "C"
