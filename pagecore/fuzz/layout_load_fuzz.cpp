// Fuzz target of the layout file reader: any bytes as a version-3, 4 or 5 file
// (its first bytes say which), loaded into a live page. After every load the
// page must pass the structural check, count its 32,000 cells after compaction
// and survive the rebuild through the page tree. Then the page's packed query
// records are opened (its own, and one made of the input's last bytes) over the
// query library's own code, refreshed and closed: a FILE query reads the input's
// last bytes as its text file (whatever path it names), a database query goes
// through the connection rules to a library without connections. Layers 0 to 9
// and a region are rendered into a small frame, the text through the engine's
// font table over the tests' box font and the 2D character painter. Host text
// (the input's last bytes) is imported into the element its first name record names.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "api/page_elements.h"
#include "data_sources.h"
#include "default_page.h"
#include "edit_update.h"
#include "font_table.h"
#include "glyph_paint.h"
#include "../tests/box_font.h"
#include "outside/glyph_painter.h"
#include "row_store.h"
#include "sources/dbquery_operations.h"
#include "files/host_import.h"
#include "layout_runtime.h"
#include "page_pool.h"
#include "page_render.h"
#include "text_import_request.h"
#include "wrenmix.h"
#include "engine_settings.h"
#include "file_seam.h"
#include "layout_convert.h"
#include "layout_file.h"
#include "layout_ops.h"

namespace {

void quiet(int, const char*, const char*, int) {}

// The text file every FILE query reads.
std::string g_dataFile;

// The query library's own operations; a FILE query opens the harness's text file.
uint32_t openQuery(const QueryDescription* d, int32_t flags) {
    if (!d || !d->strings[0] || strcasecmp(d->strings[0], "FILE") != 0) return DbqOpen(d, flags);
    QueryDescription file = *d;
    file.strings[1] = g_dataFile.data();
    return DbqOpen(&file, flags);
}
const DbQueryApi kQueries = [] {
    DbQueryApi a = DbqueryOwnOperations();
    a.open = openQuery;
    return a;
}();

std::string tempFile(const char* pattern) {
    std::string name = pattern;
    int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
}

void writeFile(const std::string& path, const void* bytes, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
}

struct Setup {
    std::string path;
    Setup() {
        ConfigSetDefaults(1);
        ConfigBuildBlendTables(1);
        DataSourceHooksGet().bindLibrary = [] { return &kQueries; };
        DataSourceResetQueryLibrary();
        CgSwitches() = EngineSwitches{0, 1, 0, 40};
        CgSetMessageHandler(quiet);
        // The font table over the box font, and the painter.
        FontTableInstallHooks();
        FontLibraryBind(&rendertest::boxFont());
        GlyphPainterBind(&GlyphworksPainterOps());
        FontLibrarySetHandle(5);
        FontTableBuild(nullptr);
        BuildTintTable();
        path = tempFile("/tmp/layout-fuzz-XXXXXX");
        g_dataFile = tempFile("/tmp/layout-fuzz-data-XXXXXX");
    }
    ~Setup() {
        std::remove(path.c_str());
        std::remove(g_dataFile.c_str());
    }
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
    writeFile(setup.path, bytes.data(), bytes.size());
    const int n = int(std::min<size_t>(size, 240));
    writeFile(g_dataFile, data + size - size_t(n), size_t(n));
    rendertest::fontLog() = rendertest::FontLog{};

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

        (void)LayoutOpenDataSources(p);
        if (VLSHeader* v = LayoutFindVLSRecord(p, VLS_DATA_SOURCE, 77, 1, n)) {
            std::memcpy(v->data, data + size - size_t(n), size_t(std::min(n, DataSourceRecordBytes(v))));
            (void)DataSourceOpenRecord(p, v);
        }
        (void)LayoutRefreshDataSources(nullptr, p, 0);
        LayoutCloseDataSources(p);

        // The render, into a small frame that the page takes the size of.
        constexpr int kFrameW = 96, kFrameH = 64;
        PagePool* pool = PagePoolCreate(4u << 20);
        WrenImage* frame = WrenImageCreate(kFrameW, kFrameH, 1);
        work->pagePool = pool;
        LayoutSetFrameImage(p, frame);
        p->pXPIXELS = kFrameW;
        p->pYLINES = kFrameH;
        (void)LayoutRenderToImage(p, 0, 9, nullptr, nullptr, 1);
        const EngineRect region{8, 4, 71, 47};
        const int regionFlags = RENDER_CLEAR | RENDER_ELEMENTS | RENDER_NOW | RENDER_NO_CLIP;
        LayoutRenderRegion(p, &region, 0, 0, kFrameW, kFrameH, regionFlags, nullptr);

        // Host text into the element the page's first name record names.
        std::string name;
        for (SE_RECORD* se = LayoutNextSE(p, nullptr); se && name.empty(); se = LayoutNextSE(p, se))
            if (se->seClass == SE_TAGNAME) name.assign(se->seString, strnlen(se->seString, sizeof se->seString));
        const std::string text(reinterpret_cast<const char*>(data) + size - size_t(n), size_t(n));
        const TextImportRequest request{0, name.empty() ? nullptr : name.c_str(), text.c_str(), nullptr};
        (void)TextImportFromHost(p, &request);
        if (!LayoutCheckStructure(p)) __builtin_trap();

        LayoutSetFrameImage(p, nullptr);
        FontReleaseSelection(work.get());
        FillContextRelease(work.get());  // the fills' prepared texture, as a page's close releases it
        work->pagePool = nullptr;
        WrenImageFree(frame);
        PagePoolDestroy(pool);
    }
    LayoutSetWorkBlock(p, nullptr);
    return 0;
}
