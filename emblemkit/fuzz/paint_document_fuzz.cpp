// Fuzz target: a paint document made of the input's records, loaded by the
// layer manager. The input is a list of records: key (4 bytes), flags (1 byte:
// bit 0 compresses the bytes, so inflation is reached), length (2 bytes), bytes.
// They are written into a fresh flat-database file in memory; the load must not
// crash, leak or read out of bounds whatever they say.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "datakeep.h"
#include "memory_files.h"
#include "private_layer_manager.h"

namespace {

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dk_fuzz::Clear();
    // The bridge never hands out handle 0; it stays taken.
    static const int hold = DkOpenNumbered(nullptr, "hold", 0, 0, 1);
    (void)hold;
    const int db = DkOpenNumbered(nullptr, "doc", 0, 0, 1);
    if (db <= 0) return 0;
    int64_t width = 0, height = 0, layers = 0;
    size_t at = 0;
    while (at + 7 <= size) {
        const int32_t key = int32_t(get32(data + at));
        const uint8_t flags = data[at + 4];
        const size_t length = size_t(data[at + 5]) | size_t(data[at + 6]) << 8;
        at += 7;
        if (length > size - at) break;
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        if (flags & 1) {
            uLongf n = compressBound(uLong(bytes.size()));
            std::vector<uint8_t> packed(n);
            if (compress(packed.data(), &n, bytes.data(), uLong(bytes.size())) != Z_OK) continue;
            packed.resize(n);
            bytes.swap(packed);
        }
        if (key == 1 && bytes.size() >= 12) {
            layers = get32(bytes.data());
            width = int32_t(get32(bytes.data() + 4));
            height = int32_t(get32(bytes.data() + 8));
        }
        DkWrite(db, &key, nullptr, bytes.data(), int32_t(bytes.size()));
    }
    // What the loader may rightly make is kept within the fuzzer's memory.
    const int64_t area = width > 0 && height > 0 ? width * height : 0;
    if (area <= 1 << 20 && area * (layers > 0 ? std::min<int64_t>(layers, 1000) : 1) <= 1 << 22) {
        LayerManager* m = NewLayerManager(4, 4);
        m->LoadDocument(db);
        DeleteLayerManager(&m);
    }
    DkClose(db);
    return 0;
}
