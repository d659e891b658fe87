// Types 80 characters one at a time into one line of DejaVu Sans at 72 pixels
// (EditTypeChar: character entry with incremental display, which moves pixels
// and draws the new glyph alone) on 720 x 486 and 1920 x 1080 pages, and in the
// same run renders the line's whole rectangle after each character instead
// (LayoutRenderRegion mode 3, rendered at once). Prints milliseconds per
// character for both and their ratio; the aim is a typed character at no more
// than a third of the full line render at 1920 x 1080. Areas the editor queues
// for later redraw (the deferred queue) are not part of either figure.
// Beside both, what a program drawing its text with Cairo does per keystroke:
// the line's rectangle cleared and the whole line drawn again with
// cairo_show_text (DejaVu Sans at 72 pixels through cairo-ft), and the ratio
// of a typed character to it.
#ifdef HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "default_page.h"
#include "edit/text_delete.h"
#include "edit/text_enter_char.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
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
constexpr int kChars = 80;
const char kText[] = "The quick brown fox jumps over the lazy dog 0123456789 while typing goes on to 80";

struct TypingPage {
    std::unique_ptr<LAYOUT_REC> page = std::make_unique<LAYOUT_REC>();
    std::unique_ptr<LayoutWorkBlock> work = std::make_unique<LayoutWorkBlock>();
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
    LAYOUT_REC* p() { return page.get(); }
    TypingPage(int width, int height, int font) {
        LAYOUT_REC* pg = p();
        LayoutSetWorkBlock(pg, work.get());
        LayoutResetToDefault(pg, 0, 1);
        pg->pXPIXELS = uint16_t(width);
        pg->pYLINES = uint16_t(height);
        pg->pixelAspect = 1.0f;
        pg->flags &= uint16_t(~LF_AUTOWW);  // one line, however long
        pool = PagePoolCreate(16 * 1024 * 1024);
        work->pagePool = pool;
        frame = WrenImageCreate(width, height, 1);
        LayoutSetFrameImage(pg, frame);
        TE_RECORD* te = LayoutGetCurrentTE(pg);
        LayoutSetCurTE(pg, te);
        te->txFont = int16_t(font);
        te->txHeight = te->txWidth = 72;
        te->txBase = 120;
        te->txTLXPos = 0;
        LayoutRenderToImage(pg, 0, 3, nullptr, nullptr, 1);
    }
    ~TypingPage() {
        LayoutSetFrameImage(p(), nullptr);
        FontReleaseSelection(work.get());
        LayoutSetWorkBlock(p(), nullptr);
        WrenImageFree(frame);
        PagePoolDestroy(pool);
    }
};

double ms(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

#ifdef HAVE_CAIRO
// Cairo typing the same line: per character the line's rectangle cleared and the
// text so far drawn again; milliseconds per character (0 without the font).
double cairoTyping(int width, int height, FT_Library lib) {
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &ft) != 0) return 0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 72);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    char line[kChars + 1] = {0};
    double total = 0;
    for (int i = 0; i < kChars; ++i) {
        line[i] = kText[i];
        const auto a = Clock::now();
        cairo_text_extents_t te;
        cairo_text_extents(cr, line, &te);
        cairo_rectangle(cr, 0, 120 - fe.ascent, std::min(double(width), te.x_advance + 8), fe.ascent + fe.descent);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, 0, 120);
        cairo_show_text(cr, line);
        cairo_surface_flush(surface);
        total += ms(a);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(face);
    FT_Done_Face(ft);
    return total / kChars;
}
#endif

}  // namespace

int main() {
    td_test::InstalledFonts fonts;
    const int sans = bench::StartPageEngine("text_typing", fonts);
    if (sans < 0) return 1;
    std::printf("text_typing: %d characters typed one at a time into one line, DejaVu Sans at 72 pixels\n", kChars);
#ifdef HAVE_CAIRO
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
#endif
    bool aimMet = true;
    const struct {
        int width, height;
    } sizes[] = {{720, 486}, {1920, 1080}};
    for (const auto& z : sizes) {
        double typed = 0, full = 0;
        long inkedTyped = 0, inkedFull = 0;
        std::vector<uint32_t> typedFrame;
        bool same = false;
        auto inked = [](WrenImage* f, int w, int h) {
            long n = 0;
            for (int i = 0; i < w * h; ++i) n += (f->pixels[i] & 0xFFFFFF) != 0;
            return n;
        };
        {
            TypingPage t(z.width, z.height, CgFontTable()[sans].code);
            for (int i = 0; i < kChars; ++i) {
                const auto a = Clock::now();
                if (EditTypeChar(t.p(), uint8_t(kText[i])) != 1) std::printf("  character %d refused\n", i);
                typed += ms(a);
            }
            inkedTyped = inked(t.frame, z.width, z.height);
            typedFrame.assign(t.frame->pixels, t.frame->pixels + size_t(z.width) * size_t(z.height));
        }
        {
            TypingPage t(z.width, z.height, CgFontTable()[sans].code);
            for (int i = 0; i < kChars; ++i) {
                TextEnterChar(t.p(), uint8_t(kText[i]), 0, 0, nullptr, nullptr);
                EngineRect r{};
                LayoutGetTEBounds(t.p(), &r, BOUNDS_EXTENTS, nullptr);
                const auto a = Clock::now();
                LayoutRenderRegion(t.p(), &r, 0, 0, 0, 0, RENDER_CLEAR | RENDER_ELEMENTS | RENDER_NOW, nullptr);
                full += ms(a);
            }
            inkedFull = inked(t.frame, z.width, z.height);
            same = std::equal(typedFrame.begin(), typedFrame.end(), t.frame->pixels);
        }
        const double perTyped = typed / kChars, perFull = full / kChars;
        std::printf("  %4d x %4d: typed %8.3f ms per character, full line render %8.3f ms per character, "
                    "ratio %.2f (inked pixels afterwards: %ld typed, %ld rendered; frames %s)\n",
                    z.width, z.height, perTyped, perFull, perTyped / perFull, inkedTyped, inkedFull,
                    same ? "identical" : "DIFFER");
#ifdef HAVE_CAIRO
        cairoTyping(z.width, z.height, lib);  // its glyph cache filled once
        const double perCairo = cairoTyping(z.width, z.height, lib);
        if (perCairo > 0)
            std::printf("  %4d x %4d: Cairo line redrawn %8.3f ms per character, ratio typed / Cairo %.2f\n", z.width,
                        z.height, perCairo, perTyped / perCairo);
        else
            std::printf("  %4d x %4d: Cairo reference: DejaVu Sans not found\n", z.width, z.height);
#else
        std::printf("  (no Cairo reference in this build)\n");
#endif
        if (z.width == 1920) aimMet = perTyped <= perFull / 3;
    }
    std::printf("  aim (a typed character at most a third of the full line render at 1920 x 1080): %s\n",
                aimMet ? "met" : "NOT met");
#ifdef HAVE_CAIRO
    FT_Done_FreeType(lib);
#endif
    FontLibraryClose();
    FontTableFree();
    return 0;
}
