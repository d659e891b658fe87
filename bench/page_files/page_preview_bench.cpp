// The still preview a ".qcg" save renders (PageApiRenderStill, 720 x 486) of a
// page whose one text element holds a chain of characters over every free cell
// (about 32,000), beside the same preview of the page holding only the first
// line's worth of those characters, each beside one full render of the same
// page (LayoutRenderToImage): a preview should cost about one page render. DejaVu Sans at 32
// pixels, the characters in a changing order each frame. Best of 5, ms (host).
// Beside them, Cairo drawing the same line of characters into a picture of the
// preview's size (cairo_show_text through cairo-ft), and the ratio to it.
#include <algorithm>
#ifdef HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

#ifdef HAVE_CAIRO
// Cairo drawing the element's characters as one line at its place; best of 5, ms
// (negative without the font).
double cairoLine(int chars) {
    FT_Library lib = nullptr;
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return -1;
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &ft) != 0) {
        FT_Done_FreeType(lib);
        return -1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 720, 486);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 32);
    std::string text(size_t(chars), 'A');
    auto draw = [&](int f) {
        for (int i = 0; i < chars; ++i) text[size_t(i)] = char('A' + (i + f) % 26);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, 10, 60);
        cairo_show_text(cr, text.c_str());
        cairo_surface_flush(surface);
    };
    draw(0);  // its glyph cache filled
    const double ms = best(draw);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(face);
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return ms;
}
#endif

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
#ifdef HAVE_CAIRO
    for (const PreviewPage* pg : {&big, &line}) {
        const double c = cairoLine(pg->chars);
        const double preview = pg == &big ? pBig : pLine;
        if (c > 0)
            std::printf("  %5d characters: Cairo line (cairo_show_text) %9.3f, ratio preview / Cairo %.2f\n", pg->chars,
                        c, preview / c);
        else
            std::printf("  Cairo reference: DejaVu Sans not found\n");
    }
#else
    std::printf("  (no Cairo reference in this build)\n");
#endif
    return 0;
}
