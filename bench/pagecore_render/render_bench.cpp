// Renders the reference title page (an opaque one-colour background image and
// 10 lines of 40 characters in DejaVu Sans Bold with a vertical two-colour face
// gradient, an edge and a hard offset shadow) with LayoutRenderToImage into the
// frame image, at 1920 x 1080 (text 72 pixels, lines 100 apart) and 720 x 486
// (32 pixels, lines 45 apart), and draws the same with Cairo into an ARGB32
// surface of the same size. Prints the median of 9 frames after 2 warm-up
// frames in milliseconds and the ratios; writes each last frame as PNG. The
// engine keeps each glyph's finished coverage between frames, so the first
// frame of a page (printed too) costs more than the frames after it. With an
// argument "classic" or "extended" only that style is measured (for profiling).
#include <cairo-ft.h>
#include <cairo.h>

#include "styled_page.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarm = 2, kFrames = 9;
constexpr size_t kMemoBudget = size_t(32) << 20;  // the engine's own default

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first frame of a page, drawn before its glyphs are kept in the coverage memo.
double g_firstFrame = 0;
double g_fastestFrame = 0;  // the fastest measured frame (steadier than the median on a busy machine)

template <class F> double timeFrames(F&& frame) {
    for (int i = 0; i < kWarm; ++i) {
        const auto a = Clock::now();
        frame();
        if (i == 0) g_firstFrame = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    }
    std::vector<double> t;
    for (int i = 0; i < kFrames; ++i) {
        const auto a = Clock::now();
        frame();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    g_fastestFrame = *std::min_element(t.begin(), t.end());
    return medianMs(t);
}

void writePng(OurPage& ours, const char* path) {
    WrenImage* frame = ours.frame;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame->pixels),
                                                             CAIRO_FORMAT_ARGB32, frame->width, frame->height,
                                                             frame->stride);
    cairo_surface_write_to_png(s, path);
    cairo_surface_destroy(s);
}

// ---- Cairo ----
struct CairoPage {
    cairo_surface_t* surface;
    cairo_t* cr;
    cairo_font_face_t* face;
    Size z;
    std::vector<std::string> lines;
    double fontSize;

    CairoPage(const Size& size, FT_Face ft) : z(size) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, z.width, z.height);
        cr = cairo_create(surface);
        face = cairo_ft_font_face_create_for_ft_face(ft, 0);
        // Sized so that ascent + descent is the text size.
        fontSize = double(z.text) * ft->units_per_EM / double(ft->ascender - ft->descender);
        for (int k = 0; k < kLines; ++k) lines.push_back(lineText(k));
    }
    ~CairoPage() {
        cairo_font_face_destroy(face);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    static void rgb(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }
    void render() {
        const int e = edgeOf(z.text);
        rgb(cr, kBackground);
        cairo_paint(cr);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, fontSize);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 2.0 * e);
        for (int k = 0; k < kLines; ++k) {
            const double x = z.text / 2.0, base = firstBase(z) + z.step * k;
            cairo_new_path(cr);
            cairo_move_to(cr, x + e, base + e);
            cairo_text_path(cr, lines[size_t(k)].c_str());
            rgb(cr, kShadow);
            cairo_stroke_preserve(cr);
            cairo_fill(cr);
            cairo_new_path(cr);
            cairo_move_to(cr, x, base);
            cairo_text_path(cr, lines[size_t(k)].c_str());
            rgb(cr, kEdge);
            cairo_stroke_preserve(cr);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, base - z.text * 0.8, 0, base + z.text * 0.2);
            cairo_pattern_add_color_stop_rgb(g, 0, kFaceTop.r / 255.0, kFaceTop.g / 255.0, kFaceTop.b / 255.0);
            cairo_pattern_add_color_stop_rgb(g, 1, kFaceBottom.r / 255.0, kFaceBottom.g / 255.0,
                                             kFaceBottom.b / 255.0);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
        cairo_surface_flush(surface);
    }
};

}  // namespace

// Arguments (for profiling): "classic" or "extended" measures that style alone.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    td_test::InstalledFonts fonts;
    const int sans = StartEngineWithFonts("pagecore_render", fonts);
    if (sans < 0) return 1;
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kFontFile, 0, &ft)) {
        std::printf("pagecore_render: DejaVu Sans Bold is not installed\n");
        return 1;
    }
    std::printf("pagecore_render: %d lines of %d characters, DejaVu Sans Bold, face gradient, edge and hard offset "
                "shadow of round(0.08 s); median of %d frames after %d warm-up frames\n",
                kLines, kChars, kFrames, kWarm);
    const Size sizes[] = {{1920, 1080, 72, 100}, {720, 486, 32, 45}};
    bool aimMet = true;
    for (const Size& z : sizes) {
        const std::string tag = std::to_string(z.width) + "x" + std::to_string(z.height);
        double classic = 0, extended = 0, classicFirst = 0, extendedFirst = 0;
        if (only.empty() || only == "classic") {
            OurPage ours(z, CgFontTable()[sans].code, false);
            CoverageMemoReset(kMemoBudget);
            classic = timeFrames([&] { ours.render(); });
            classicFirst = g_firstFrame;
            writePng(ours, ("pagecore_render_classic_" + tag + ".png").c_str());
        }
        if (only.empty() || only == "extended") {
            OurPage ours(z, CgFontTable()[sans].code, true);
            CoverageMemoReset(kMemoBudget);
            extended = timeFrames([&] { ours.render(); });
            extendedFirst = g_firstFrame;
            writePng(ours, ("pagecore_render_extended_" + tag + ".png").c_str());
        }
        if (!only.empty()) {
            std::printf("  %4d x %4d, s = %2d: ours %s %8.2f ms (fastest %.2f ms, first frame %.2f ms)\n", z.width,
                        z.height, z.text, only.c_str(), classic + extended, g_fastestFrame,
                        classicFirst + extendedFirst);
            continue;
        }
        CairoPage cairo(z, ft);
        const double reference = timeFrames([&] { cairo.render(); });
        cairo_surface_write_to_png(cairo.surface, ("pagecore_render_cairo_" + tag + ".png").c_str());
        std::printf("  %4d x %4d, s = %2d: ours classic %8.2f ms, extended %8.2f ms   Cairo %8.2f ms   "
                    "classic / Cairo %.2f, extended / Cairo %.2f\n",
                    z.width, z.height, z.text, classic, extended, reference, classic / reference,
                    extended / reference);
        std::printf("               first frames (nothing kept yet): classic %8.2f ms, extended %8.2f ms\n",
                    classicFirst, extendedFirst);
        for (double ours : {classic, extended}) aimMet = aimMet && ours < reference && (z.width < 1920 || ours < 33.0);
    }
    if (only.empty()) std::printf("  aim (ahead of Cairo at both sizes, under 33 ms at 1920 x 1080): %s\n", aimMet ? "met" : "NOT met");
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
    FontLibraryClose();
    FontTableFree();
    return 0;
}
