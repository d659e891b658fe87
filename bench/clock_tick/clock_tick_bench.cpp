// Microseconds of one clock tick (ClockRefreshText of a changed hundredths
// digit and the copy of the clock into the output view) beside the 10 ms tick
// period of a pattern with hundredths. The cell images are rendered from a
// 60-line DejaVu Sans run, as a Clock page's element gives them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "default_page.h"
#include "engine_settings.h"
#include "font_table.h"
#include "glyph_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_pool.h"
#include "row_store.h"
#include "window/playout/clock.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"

namespace {

struct FontPage {
    std::unique_ptr<LAYOUT_REC> rec{new LAYOUT_REC()};
    std::unique_ptr<LayoutWorkBlock> work{new LayoutWorkBlock()};
    LAYOUT_REC* p = rec.get();
    TE_RECORD* te = nullptr;
    FontPage() {
        LayoutSetWorkBlock(p, work.get());
        LayoutResetToDefault(p, 0, 1);
        work->pagePool = PagePoolCreate(2048000);
        te = LayoutGetCurrentTE(p);
        for (int i = 0; i < CgFontTableCount(); ++i)
            if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) te->txFont = int16_t(CgFontTable()[i].code);
        te->txHeight = te->txWidth = 60;
        te->txShadow = 4;  // a key pass with something in it
    }
    ~FontPage() {
        FontReleaseSelection(work.get());
        FillContextRelease(work.get());
        PagePoolDestroy(work->pagePool);
        LayoutSetWorkBlock(p, nullptr);
    }
};

double tickMicroseconds(FontPage& page, int width, int height, int ticks, bool report) {
    ClockFormatRecord r;
    std::memset(&r, 0, sizeof r);
    r.clockType = CLOCK_MODE_COUNT_UP;
    r.separator = ':';
    r.decimal = '.';
    std::strcpy(r.pattern, "hh:mm:ss.tn");
    static ClockContext c;
    std::memset(&c, 0, sizeof c);
    ClockLoadSettings(reinterpret_cast<const uint8_t*>(&r), &c.s);
    c.height = 60;
    c.elementX = width / 4;
    c.elementY = height * 85 / 100 - 30;
    ClockPrepareImagesOnPage(&c, page.p, page.te);
    int inked = 0;
    for (WrenImage* d : c.fillDigits) inked += WrenImageHasVisiblePixel(d);
    WrenImage* output = WrenImageCreate(width, height, 32);
    c.outputView = WrenViewCreate(output);
    WrenViewRestrict(c.outputView, c.elementX, c.elementY, c.width, c.height);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    uint32_t value = 3600000;
    int drawn = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < ticks; ++i) {
        value += 10;
        WrenDisplayLock();
        drawn += ClockRefreshText(&c, value);
        WrenImageCopy(c.outputView, c.canvas);
        WrenDisplayUnlock();
    }
    QueryPerformanceCounter(&t1);
    if (drawn != ticks) std::printf("  (only %d of %d ticks drew)\n", drawn, ticks);
    if (report) std::printf("  clock %d x %d px (%d of 10 digits inked) over %d x %d:", c.width, c.height, inked, width, height);
    WrenImageFree(c.outputView);
    c.outputView = nullptr;
    WrenImageFree(output);
    WrenImage** all[] = {&c.canvasView, &c.canvas, &c.amFill, &c.amKey, &c.pmFill, &c.pmKey, &c.baseFill, &c.baseKey};
    for (WrenImage** i : all) WrenImageFree(*i);
    for (int d = 0; d < 10; ++d) WrenImageFree(c.keyDigits[d]), WrenImageFree(c.fillDigits[d]);
    return double(t1.QuadPart - t0.QuadPart) * 1e6 / double(f.QuadPart) / ticks;
}

}  // namespace

int main() {
    ConfigSetDefaults(1);
    ConfigBuildBlendTables(1);
    BuildTintTable();
    CgSettings().useOnlyGLWFonts = 0;
    if (FontLibraryOpen(nullptr, nullptr, 1) != 1) std::printf("(no font library: blank digits)\n");
    std::printf("clock tick, pattern hh:mm:ss.tn (tick period 10 ms = 10000 us)\n");
    const int sizes[2][2] = {{1920, 1080}, {720, 486}};
    {
        FontPage page;
        for (const auto& s : sizes) {
            tickMicroseconds(page, s[0], s[1], 200, false);  // warm up
            const double us = tickMicroseconds(page, s[0], s[1], 5000, true);
            std::printf(" %.1f us a tick (%.2f %% of the period)\n", us, us / 100.0);
        }
    }
    FontLibraryClose();
    FontTableFree();
    return 0;
}
