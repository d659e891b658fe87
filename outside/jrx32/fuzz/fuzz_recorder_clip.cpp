// Fuzz entry: the recorder clip reader.
#include "jrx32_files.h"
#include "../tests/jrx_fixtures.h"

// Runs the recorder clip reader on arbitrary bytes, with three small clips as seeds; FuzzOne tells
// accepted from refused, and the libFuzzer entry answers 0 either way.
int FuzzOne(const uint8_t* data, size_t size) {
    jrx::Picture p;
    return jrx::ReadRecorderClip(data, size, p) ? 1 : 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds() {
    using namespace jrx_fixture;
    return {RecorderClip(16, 16, 4, RowPattern(16, 4)), RecorderClip(17, 8, 6, RowPattern(8, 6, 5)),
            RecorderClip(18, 8, 6, RowPattern(8, 6, 7))};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzOne(data, size);
    return 0;
}
