// A component record's registry values, parsed free of the platform: the loader
// reads each value with its real size and hands its type and bytes here.
#include <cstdlib>
#include <cstring>
#include <string>

#include "component_records.h"

namespace {

constexpr size_t kMaxTextBytes = 0x10000;

bool isText(uint32_t type) {
    return type == COMPONENT_VALUE_TEXT || type == COMPONENT_VALUE_EXPANDABLE_TEXT || type == COMPONENT_VALUE_TEXT_LIST;
}

bool valueOf(ComponentValueReader read, void* context, const char* name, ComponentRegistryValue* v) {
    *v = ComponentRegistryValue{0, nullptr, 0};
    return read(context, name, v) != 0 && (v->data || v->size == 0);
}

// Text up to its first zero into a field of size bytes, when it fits with its zero.
void readText(ComponentValueReader read, void* context, const char* name, char* field, size_t size) {
    ComponentRegistryValue v;
    if (!valueOf(read, context, name, &v) || !isText(v.type) || v.size > kMaxTextBytes) return;
    const char* bytes = static_cast<const char*>(v.data);
    const size_t n = v.size ? strnlen(bytes, v.size) : 0;
    if (n >= size) return;
    if (n) std::memcpy(field, bytes, n);
    field[n] = 0;
}

void readNumber(ComponentValueReader read, void* context, const char* name, uint32_t* field) {
    ComponentRegistryValue v;
    if (!valueOf(read, context, name, &v) || v.size != 4 || isText(v.type)) return;
    std::memcpy(field, v.data, 4);
}

void readPrivateData(ComponentValueReader read, void* context, ComponentRecord* r) {
    ComponentRegistryValue v;
    if (!valueOf(read, context, "PrivateData", &v)) return;
    uintptr_t value = 0;
    uint32_t flags = r->flags;
    if (v.type == COMPONENT_VALUE_NUMBER || v.type == COMPONENT_VALUE_BIG_ENDIAN_NUMBER) {
        if (v.size != 4) return;
        uint32_t n = 0;
        std::memcpy(&n, v.data, 4);
        value = n;
        flags &= ~uint32_t(COMPONENT_FLAG_PRIVATE_ALLOCATED);
    } else {
        if (v.size == 0) return;
        void* copy = std::malloc(v.size);
        if (!copy) return;
        std::memcpy(copy, v.data, v.size);
        value = reinterpret_cast<uintptr_t>(copy);
        flags |= COMPONENT_FLAG_PRIVATE_ALLOCATED;
    }
    if (r->flags & COMPONENT_FLAG_PRIVATE_ALLOCATED) std::free(reinterpret_cast<void*>(r->privateData.value));
    r->flags = flags;
    r->privateData.type = v.type;
    r->privateData.value = value;
}

}  // namespace

extern "C" void ComponentReadRegistryValues(ComponentRecord* r, ComponentValueReader read, void* context) {
    if (!r || !read) return;
    // Whether the record owns its private data is its own bookkeeping, never the key's.
    const uint32_t owned = r->flags & COMPONENT_FLAG_PRIVATE_ALLOCATED;
    readNumber(read, context, "Flags", &r->flags);
    r->flags = (r->flags & ~uint32_t(COMPONENT_FLAG_PRIVATE_ALLOCATED)) | owned;
    readNumber(read, context, "Version", &r->Version);
    readNumber(read, context, "Type", &r->Type);
    readNumber(read, context, "Id", &r->Id);
    readText(read, context, "Path", r->Path, sizeof r->Path);
    readText(read, context, "NotifyFunc", r->NotifyFunc, sizeof r->NotifyFunc);
    readPrivateData(read, context, r);
}
