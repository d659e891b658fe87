// Fuzz entry: the page image reader.
#include "jrx32_files.h"
#include "../tests/jrx_fixtures.h"

// Runs the page image reader on arbitrary bytes, with a still, a roll and a crawl of 64 by 8
// pixels as seeds; FuzzOne tells accepted (1) from refused (0), and the libFuzzer entry drops
// that.
int FuzzOne(const uint8_t* data, size_t size) {
    jrx::Picture p;
    return jrx::ReadPageImage(data, size, p) ? 1 : 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds() {
    using namespace jrx_fixture;
    std::vector<std::vector<uint8_t>> s;
    PageImageLayout still;
    still.width = 64;
    still.rows = 8;
    s.push_back(PageImageFile(still, RowPattern(64, 8)));
    PageImageLayout roll = still;
    roll.type = 201;
    roll.direction = 2;
    s.push_back(PageImageFile(roll, RowPattern(64, 8, 3)));
    PageImageLayout crawl = still;
    crawl.type = 202;
    crawl.bands = 2;
    crawl.bandTop = 5;
    s.push_back(PageImageFile(crawl, RowPattern(64, 8, 9)));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzOne(data, size);
    // Refused input is an ordinary run too; libFuzzer reserves other values.
    return 0;
}
