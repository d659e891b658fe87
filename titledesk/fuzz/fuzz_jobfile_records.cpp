// Fuzz target: records of a job file made from the input (line and cell records of
// two events, the name table), then every decoder over them: the event reader, the
// cell decoder of each record, the name table lookups and the thumbnail rule.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "jobfile/job_format.h"
#include "map_record_source.h"

namespace {


int32_t KeyFor(uint8_t selector, uint8_t extra)
{
    if (selector % 5 == 0)
        return kJobKeyNameTable;
    int32_t key = 0;
    const uint32_t event = 1 + extra % 2, line = 1 + (extra / 2) % 4;
    const uint32_t part = selector % 5 == 1 ? 0 : 200 + (selector / 5) % 12;
    JobRecordKey(event, line, part, &key);
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MapRecordSource src;
    // Chunks: selector, extra, 16-bit length, bytes.
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t selector = data[at], extra = data[at + 1];
        size_t len = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
        at += 4;
        if (len > size - at)
            len = size - at;
        src.records[KeyFor(selector, extra)].assign(data + at, data + at + len);
        at += len;
    }
    for (uint32_t event = 1; event <= 2; ++event) {
        JobEventRead ev;
        JobReadEvent(src, event, &ev);
    }
    static uint8_t cell[512];
    std::vector<uint8_t> bytes;
    for (const auto& r : src.records) {
        JobDecodeCellRecord(r.second.data(), r.second.size(), cell, sizeof cell);
        JobActionRecord line;
        JobDecodeActionRecord(r.second.data(), r.second.size(), &line);
        JobThumbnailFileBytes(r.second.data(), r.second.size(), &bytes);
    }
    auto table = src.records.find(kJobKeyNameTable);
    if (table != src.records.end()) {
        for (const char* name : {"Logo", "logo", "Paint<1,0>", "x"}) {
            JobNameTableFind(table->second.data(), table->second.size(), name);
            JobNameTableFindExact(table->second.data(), table->second.size(), name);
        }
        std::vector<uint8_t> grown = table->second;
        int32_t slot;
        JobNameTableAppend(&grown, "Logo", &slot);
    }
    return 0;
}
