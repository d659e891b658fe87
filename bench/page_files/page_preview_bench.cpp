// The still preview a ".qcg" save renders (PageApiRenderStill, 720 x 486) of a
// page whose one text element holds a chain of characters over every free cell
// (about 32,000), beside the same preview of the page holding only the first
// line's worth of those characters, each beside one full render of the same
// page (LayoutRenderToImage): a preview should cost about one page render. DejaVu Sans at 32
// pixels, the characters in a changing order each frame. Best of 5, ms (host).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "api/page_files.h"
#include "default_page.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "outside/glyph_painter.h"
#include "page_pool.h"
#include "page_render.h"
#include "row_store.h"
#include "td_fonts.h"
#include "text_model.h"
#include "wrenmix.h"
#include "../page_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PreviewPage {
    std::unique_ptr<LAYOUT_REC> page = std::make_unique<LAYOUT_REC>();
    std::unique_ptr<LayoutWorkBlock> work = std::make_unique<LayoutWorkBlock>();
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
    LAYOUT_REC* p() { return page.get(); }
    // count characters (or every free cell with count < 0) in the first text element.
    PreviewPage(int font, int count) {
        LAYOUT_REC* pg = p();
        LayoutSetWorkBlock(pg, work.get());
        LayoutResetToDefault(pg, 0, 1);
        pg->pXPIXELS = 720;
        pg->pYLINES = 486;
        pg->pixelAspect = 1.0f;
        pool = PagePoolCreate(16 * 1024 * 1024);
        work->pagePool = pool;
        frame = WrenImageCreate(720, 486, 1);
        LayoutSetFrameImage(pg, frame);
        TE_RECORD* te = reinterpret_cast<TE_RECORD*>(pg->cells[pg->TEFirst[0]]);
        te->txFont = int16_t(font);
        te->txHeight = te->txWidth = 32;
        te->txBase = 60;
        te->txTLXPos = 10;
        const int first = pg->TXXFree;
        if (count < 0) count = LAYOUT_CELLS - first;
        for (int i = 0; i < count; ++i) {
            auto* ch = reinterpret_cast<TX_CHAR*>(pg->cells[first + i]);
            *ch = TX_CHAR{uint16_t('A' + i % 26), 10, 0, 0, int16_t(i + 1 < count ? first + i + 1 : -1)};
        }
        te->txFirst = int16_t(first);
        te->txFlags |= TX_DIRTY;
        pg->TXXFree = int16_t(first + count);
        chars = count;
    }
    int chars = 0;
    // Each frame another order of letters, so that no frame repeats the last.
    void change(int frameNo) {
        TE_RECORD* te = reinterpret_cast<TE_RECORD*>(p()->cells[p()->TEFirst[0]]);
        for (int k = te->txFirst, i = 0; k >= 0; ++i) {
            auto* ch = reinterpret_cast<TX_CHAR*>(p()->cells[k]);
            ch->txChar = uint16_t('A' + (i + frameNo) % 26);
            k = ch->txCNext;
        }
        te->txFlags |= TX_DIRTY;
    }
    ~PreviewPage() {
        LayoutSetFrameImage(p(), nullptr);
        FontReleaseSelection(work.get());
        LayoutSetWorkBlock(p(), nullptr);
        WrenImageFree(frame);
        PagePoolDestroy(pool);
    }
};

template <class F> double best(F&& f) {
    double b = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto a = Clock::now();
        f(i);
        b = std::min(b, std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    return b;
}

}  // namespace

int main() {
    td_test::InstalledFonts fonts;
    const int index = bench::StartPageEngine("page_preview", fonts);
    if (index < 0) return 1;
    const int sans = CgFontTable()[index].code;
    PreviewPage big(sans, -1), line(sans, 40);
    WrenImage* image = WrenImageCreate(720, 486, 1);
    auto preview = [&](PreviewPage& pg) {
        return best([&](int f) {
            pg.change(f);
            PageApiRenderStill(pg.p(), image, 0, 0);
        });
    };
    auto render = [&](PreviewPage& pg) {
        return best([&](int f) {
            pg.change(f);
            LayoutRenderToImage(pg.p(), 0, 3, nullptr, nullptr, 1);
        });
    };
    const double pBig = preview(big), rBig = render(big), pLine = preview(line), rLine = render(line);
    WrenImageFree(image);
    std::printf("page_preview: 720 x 486 still preview (PageApiRenderStill) beside one page render "
                "(LayoutRenderToImage), DejaVu Sans 32 px, best of 5, ms\n");
    std::printf("  %5d characters: preview %9.3f, page render %9.3f, preview/render %.2f\n", big.chars, pBig, rBig,
                pBig / rBig);
    std::printf("  %5d characters: preview %9.3f, page render %9.3f, preview/render %.2f\n", line.chars, pLine, rLine,
                pLine / rLine);
    std::printf("  aim: the preview about one page render (%s)\n", pBig <= 1.5 * rBig ? "met" : "not met");
    return 0;
}
