// Fuzz target of the component record's registry values (any program may write the
// key): the input is a list of values, each a name byte (which of the seven names),
// a type byte, a 16-bit length and its bytes, read into a built-in record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "component_records.h"

namespace {

const char* const kNames[] = {"Flags", "Version", "Type", "Id", "Path", "NotifyFunc", "PrivateData"};

struct Values {
    std::vector<ComponentRegistryValue> byName[7];
    size_t next[7] = {};
};

int readValue(void* context, const char* name, ComponentRegistryValue* out) {
    auto* v = static_cast<Values*>(context);
    for (int i = 0; i < 7; ++i)
        if (std::strcmp(name, kNames[i]) == 0) {
            if (v->next[i] >= v->byName[i].size()) return 0;
            *out = v->byName[i][v->next[i]++];
            return 1;
        }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Item {
        int name;
        uint32_t type;
        std::vector<uint8_t> bytes;  // each value in its own allocation, at its real size
    };
    std::vector<Item> items;
    for (size_t at = 0; at + 4 <= size;) {
        const size_t n = std::min(size_t(data[at + 2]) | size_t(data[at + 3]) << 8, size - at - 4);
        items.push_back({data[at] % 7, data[at + 1], std::vector<uint8_t>(data + at + 4, data + at + 4 + n)});
        at += 4 + n;
    }
    Values values;
    for (const Item& i : items)
        values.byName[i.name].push_back({i.type, i.bytes.empty() ? nullptr : i.bytes.data(), i.bytes.size()});
    // Each built-in record (whose private data the record does not own) read twice:
    // the second reading replaces what the first took.
    for (int r = 0; r < COMPONENT_BUILT_IN_COUNT; ++r) {
        ComponentRecord record = ComponentBuiltInRecords[r];
        for (size_t& n : values.next) n = 0;
        ComponentReadRegistryValues(&record, readValue, &values);
        ComponentReadRegistryValues(&record, readValue, &values);
        if (!std::memchr(record.Path, 0, sizeof record.Path) || !std::memchr(record.NotifyFunc, 0, sizeof record.NotifyFunc))
            __builtin_trap();
        if (record.flags & COMPONENT_FLAG_PRIVATE_ALLOCATED) std::free(reinterpret_cast<void*>(record.privateData.value));
    }
    return 0;
}
