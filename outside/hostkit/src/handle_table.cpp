// The process-wide table of 32-bit handles. Records exchanged between modules keep
// 4-byte address slots; on x64 such a slot holds a handle from this table. A
// handle is (generation << 20) | (index + 1), so a released slot's old handles no
// longer resolve, even after the slot is reused.
#include "hostkit.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A handle splits 32 bits into a 20-bit slot number (index + 1) and a 12-bit generation, so slot 0
// in its third generation gives 0x00300001.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFu;
constexpr size_t kMaxName = 255;

// A null object marks the slot as free. The generation outlives a release, which is how the slot's
// next handle comes out different.
struct Entry {
    void* object = nullptr;
    uint32_t kind = 0;
    uint32_t generation = 1;
    std::string name;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::vector<uint32_t> free;
};

Table& table() {
    static Table t;
    return t;
}

// Call with the mutex held, and use the returned pointer only while holding it, since a later
// registration can move the vector's storage. For 0x00300001 it checks entries[0] and accepts it
// only if the slot is live and its generation is 3.
Entry* lookup(Table& t, uint32_t handle) {
    uint32_t idx = handle & kIndexMask;
    if (idx == 0 || idx - 1 >= t.entries.size()) return nullptr;
    Entry& e = t.entries[idx - 1];
    if (!e.object || e.generation != (handle >> kIndexBits)) return nullptr;
    return &e;
}

uint32_t handleOf(const Table& t, const Entry& e) {
    return (e.generation << kIndexBits) | uint32_t(&e - t.entries.data() + 1);
}

}  // namespace

extern "C" {

uint32_t hkHandleRegister(void* object, uint32_t kind, const char* name) {
    if (!object) return 0;
    if (name && std::strlen(name) > kMaxName) return 0;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        // The bound is 0xFFFFF slots, so the largest index + 1 still fits in 20 bits without
        // spilling into the generation.
        if (t.entries.size() >= kIndexMask) return 0;
        index = uint32_t(t.entries.size());
        t.entries.emplace_back();
    }
    Entry& e = t.entries[index];
    e.object = object;
    e.kind = kind;
    e.name = name ? name : "";
    return handleOf(t, e);
}

void* hkHandleResolve(uint32_t handle, uint32_t kind) {
    if (!handle) return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    Entry* e = lookup(t, handle);
    if (!e || (kind != 0 && e->kind != kind)) return nullptr;
    return e->object;
}

uint32_t hkHandleKind(uint32_t handle) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    Entry* e = lookup(t, handle);
    return e ? e->kind : 0;
}

int32_t hkHandleRelease(uint32_t handle) {
    if (!handle) return 0;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    Entry* e = lookup(t, handle);
    if (!e) return 0;
    e->object = nullptr;
    e->kind = 0;
    e->name.clear();
    // Raising the generation here makes the handle just released stop matching. It runs from 1 to
    // 4095 and skips 0, so a bare slot number such as 1 matches no entry.
    e->generation = (e->generation + 1) & kGenerationMask;
    if (e->generation == 0) e->generation = 1;
    t.free.push_back(uint32_t(e - t.entries.data()));
    return 1;
}

uint32_t hkHandleFind(const char* name, uint32_t kind) {
    if (!name || !*name) return 0;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    // A linear scan in slot order: when several live entries share a name and kind, the lowest
    // slot wins, which need not be the oldest registration.
    for (const Entry& e : t.entries)
        if (e.object && (kind == 0 || e.kind == kind) && e.name == name) return handleOf(t, e);
    return 0;
}

}  // extern "C"
