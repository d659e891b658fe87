// Fuzz target of the binding resources' reader: any bytes read as dialog records
// and as an item list, and every record's value through its value forms, without a
// fault or a read past the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "binding_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const void* p = bytes.empty() ? static_cast<const void*>("") : bytes.data();
    tundra::DialogBinding b = tundra::ParseDialogData(p, bytes.size());
    for (const tundra::BindingRecord& r : b.records) {
        (void)tundra::CheckText(tundra::CheckIsOn(r.value), r.value, r.key);
        (void)tundra::HexText(tundra::HexValue(r.value));
        (void)tundra::CutText(r.value, r.size);
        tundra::DoubleList d = tundra::ParseDoubles(r.value, r.size % 64);
        (void)tundra::DoublesText(d.values);
    }
    (void)tundra::ParseListData(p, bytes.size());
    return 0;
}
