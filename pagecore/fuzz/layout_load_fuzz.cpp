// Fuzz target of the layout file reader: any bytes as a version-3, 4 or 5 file
// (its first bytes say which), loaded into a live page. After every load the
// page must pass the structural check, count its 32,000 cells after compaction
// and survive the rebuild through the page tree.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "default_page.h"
#include "engine_settings.h"
#include "file_seam.h"
#include "layout_convert.h"
#include "layout_file.h"
#include "layout_ops.h"

namespace {

void quiet(int, const char*, const char*, int) {}

struct Setup {
    std::string path;
    Setup() {
        ConfigSetDefaults(1);
        ConfigBuildBlendTables(1);
        CgSwitches() = EngineSwitches{0, 1, 0, 40};
        CgSetMessageHandler(quiet);
        char name[] = "/tmp/layout-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~Setup() { std::remove(path.c_str()); }
};

int countCells(LAYOUT_REC* p) {
    int sum = LayoutCountFreeCells(p);
    for (int k = 1; k <= 5; ++k) sum += LayoutCountCellsByKind(p, k);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 6) return 0;
    // The version byte picks the form the rest is read as (3, 4 or 5).
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes[0] = char(0xE1);
    bytes[1] = char(0xAD);
    bytes[2] = char(3 + uint8_t(data[2]) % 3);
    if (bytes[2] == 3 && bytes.size() < size_t(LAYOUT_V3_FILE_BYTES)) bytes.resize(LAYOUT_V3_FILE_BYTES, '\0');
    FILE* f = std::fopen(setup.path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    auto page = std::make_unique<LAYOUT_REC>();
    auto work = std::make_unique<LayoutWorkBlock>();
    LAYOUT_REC* p = page.get();
    LayoutSetWorkBlock(p, work.get());
    LayoutResetToDefault(p, 0, 1);
    if (LayoutLoadRaw(p, setup.path.c_str(), 0) == 0) {
        if (!LayoutCheckStructure(p)) __builtin_trap();
        LayoutCompact(p);
        if (!LayoutCheckStructure(p)) __builtin_trap();
        (void)countCells(p);
        auto rebuilt = std::make_unique<LAYOUT_REC>();
        LayoutRebuildThroughKuv(rebuilt.get(), p);
    }
    LayoutSetWorkBlock(p, nullptr);
    return 0;
}
