// Renders the reference title page (reference_page.h) frame after frame, as a
// page engine user meets it: LayoutRenderToImage of the whole page into the
// frame image after the mode's change (static: none; clock: one line's last two
// characters; changing: every line's text; crawl: every line 3 pixels to the
// left), and, in the host build, Cairo drawing the same page as a Cairo user
// would: cairo_show_text (its glyph cache) for the shadow and the face,
// cairo_text_path and a stroke for the edge. Prints the first frame of a page
// and the median of the 30 frames after it, in milliseconds, as RESULT lines
// for bench/pagecore_render/run, which runs both builds and Cairo on one core
// and prints the ratios.
//
//   pagecore_render_bench SIZE MODE [SIDE] [PNG-FOLDER]
//     SIZE        1920x1080, 720x486, ...
//     MODE        static, clock, changing or crawl
//     SIDE        ours (both styles, the default), classic, extended or cairo
//     PNG-FOLDER  (host build) writes each side's last frame there as PNG
//
// Before the page is made, the same page laid out for another size is drawn
// once into the same output image, so the first frame has the fonts open, the
// code warm and the output in use (as when a program takes a page to air after
// another) but nothing of this page's glyphs kept (each mode runs in its own
// process). TD_BENCH_FRESH_OUTPUT set: each page gets an output image of its
// own, made before it and never drawn into.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine_page.h"
#ifdef HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#endif

namespace {

using namespace reference;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
constexpr char kBuild[] = "win64";
#else
constexpr char kBuild[] = "host";
#endif

double msSince(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

// Frame 0 (the first, timed alone), then kFrames more, each after its change.
template <class Change, class Draw> void measure(Mode m, Change&& change, Draw&& draw, double& first, double& median) {
    auto a = Clock::now();
    draw();
    first = msSince(a);
    std::vector<double> t;
    // TD_BENCH_FRAMES=n measures n frames instead (for profiles of the frames after the first).
    const char* more = std::getenv("TD_BENCH_FRAMES");
    const int frames = more && std::atoi(more) > 1 ? std::atoi(more) : kFrames;
    for (int f = 1; f <= frames; ++f) {
        a = Clock::now();
        change(f);
        draw();
        t.push_back(msSince(a));
    }
    (void)m;
    std::sort(t.begin(), t.end());
    median = (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
}

// TD_BENCH_CHECKSUM set: a hash of the last frame's pixels (FNV-1a over each
// row), so that two builds' pictures are compared where no PNG is written.
void PrintChecksum(const char* build, const char* style, const Size& z, Mode m, const WrenImage* frame) {
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < frame->height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(frame->pixels) + static_cast<ptrdiff_t>(y) * frame->stride;
        for (int i = 0; i < 4 * frame->width; ++i) h = (h ^ row[i]) * 1099511628211ull;
    }
    std::printf("CHECKSUM %s %s %dx%d %s %016llx\n", build, style, z.width, z.height, ModeName(m),
                static_cast<unsigned long long>(h));
    std::fflush(stdout);
}

// The engine's side: one style.
void runOurs(const Size& z, Mode m, int font, bool extended, const char* pngFolder,
             const std::function<void(const WrenImage*, const std::string&)>& writePng) {
    const char* style = extended ? "extended" : "classic";
    // TD_BENCH_FIRSTS=n first draws n pages of other heights (16 pixels apart,
    // so that their characters are drawn anew) once each: a profile of the
    // process is then mostly first frames.
    // The pages are drawn into one output, the measured page after the warm
    // one, as a program shows a page after another (TD_BENCH_FRESH_OUTPUT set:
    // each page into an output made for it, so that the first frame also
    // pays for the new image's memory).
    const bool fresh = std::getenv("TD_BENCH_FRESH_OUTPUT") != nullptr;
    Output output(z.width, z.height, kBackdrop);
    const auto pageOf = [&](const Size& layout) {
        return fresh ? std::make_unique<EnginePage>(layout, font, extended)
                     : std::make_unique<EnginePage>(layout, font, extended, output);
    };
    if (const char* firsts = std::getenv("TD_BENCH_FIRSTS"))
        for (int i = 1; i <= std::atoi(firsts); ++i) pageOf(Size{z.width, z.height - 16 * i})->render();
    pageOf(Size{z.width, z.height * 3 / 4})->render();
    const std::unique_ptr<EnginePage> measured = pageOf(z);
    EnginePage& page = *measured;
    double first = 0, median = 0;
    measure(
        m,
        [&](int f) {
            for (int k = 0; k < kLines; ++k) {
                if (m == Mode::Crawl) page.setLeft(k, LineLeft(m, z, f));
                else if (m != Mode::Static) {
                    if (m == Mode::Clock && k != kLines - 1) continue;
                    page.setText(k, LineText(m, k, f));
                }
            }
        },
        [&] { page.render(); }, first, median);
    PrintResult(kBuild, "ours", style, z, m, first, median);
    if (std::getenv("TD_BENCH_CHECKSUM")) PrintChecksum(kBuild, style, z, m, page.frame());
    if (pngFolder && writePng) writePng(page.frame(), std::string(pngFolder) + "/" + style);
}

#ifdef HAVE_CAIRO
// Cairo as its user draws the page: per line the shadow and the face through
// cairo_show_text, the edge as the text's path stroked (twice the edge's width,
// half of it under the face).
class CairoPage {
public:
    // Laid out as for frame size z, drawn into the surface given (null: one
    // of size z made for the page).
    CairoPage(const Size& z, FT_Library lib, cairo_surface_t* into) : z_(z) {
        FT_New_Face(lib, kFontFile, 0, &ft_);
        surface_ = into ? cairo_surface_reference(into)
                        : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, z.width, z.height);
        cr_ = cairo_create(surface_);
        face_ = ft_ ? cairo_ft_font_face_create_for_ft_face(ft_, 0) : nullptr;
        for (int k = 0; k < kLines; ++k) {
            text_[k] = LineText(Mode::Static, k, 0);
            left_[k] = z.left();
        }
    }
    ~CairoPage() {
        if (face_) cairo_font_face_destroy(face_);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        if (ft_) FT_Done_Face(ft_);
    }
    CairoPage(const CairoPage&) = delete;
    CairoPage& operator=(const CairoPage&) = delete;
    bool ok() const { return face_ != nullptr; }
    void setText(int k, const std::string& s) { text_[k] = s; }
    void setLeft(int k, int x) { left_[k] = x; }
    cairo_surface_t* surface() const { return surface_; }

    void render() {
        const double em = z_.em(), edge = kEdgeEm * em, shadow = kShadowEm * em;
        cairo_t* cr = cr_;
        cairo_set_source_rgb(cr, kBackdrop.r / 255.0, kBackdrop.g / 255.0, kBackdrop.b / 255.0);
        cairo_paint(cr);
        cairo_set_font_face(cr, face_);
        cairo_set_font_size(cr, em);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 2 * edge);
        for (int k = 0; k < kLines; ++k) {
            const char* s = text_[k].c_str();
            const double x = left_[k], y = z_.baseline(k);
            cairo_set_source_rgba(cr, kShadow.r / 255.0, kShadow.g / 255.0, kShadow.b / 255.0, kShadowAlpha);
            cairo_move_to(cr, x + shadow, y + shadow);
            cairo_show_text(cr, s);
            cairo_set_source_rgb(cr, kEdge.r / 255.0, kEdge.g / 255.0, kEdge.b / 255.0);
            cairo_new_path(cr);
            cairo_move_to(cr, x, y);
            cairo_text_path(cr, s);
            cairo_stroke(cr);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, y - kAscentPerEm * em, 0,
                                                             y + (kCellPerEm - kAscentPerEm) * em);
            cairo_pattern_add_color_stop_rgb(g, 0, kFaceTop.r / 255.0, kFaceTop.g / 255.0, kFaceTop.b / 255.0);
            cairo_pattern_add_color_stop_rgb(g, 1, kFaceBottom.r / 255.0, kFaceBottom.g / 255.0,
                                             kFaceBottom.b / 255.0);
            cairo_set_source(cr, g);
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, s);
            cairo_pattern_destroy(g);
        }
        cairo_surface_flush(surface_);
    }

private:
    Size z_;
    FT_Face ft_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    cairo_font_face_t* face_ = nullptr;
    std::string text_[kLines];
    int left_[kLines] = {};
};

bool runCairo(const Size& z, Mode m, const char* pngFolder) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) return false;
    bool ok = false;
    {
        // As on our side, one output for both pages unless TD_BENCH_FRESH_OUTPUT is set.
        cairo_surface_t* output = std::getenv("TD_BENCH_FRESH_OUTPUT")
                                      ? nullptr
                                      : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, z.width, z.height);
        {
            CairoPage warm(Size{z.width, z.height * 3 / 4}, lib, output);  // its own face: nothing of the page kept
            if (warm.ok()) warm.render();
        }
        CairoPage page(z, lib, output);
        if (output) cairo_surface_destroy(output);  // the page holds it
        if ((ok = page.ok())) {
            double first = 0, median = 0;
            measure(
                m,
                [&](int f) {
                    for (int k = 0; k < kLines; ++k) {
                        if (m == Mode::Crawl) page.setLeft(k, LineLeft(m, z, f));
                        else if (m != Mode::Static) page.setText(k, LineText(m, k, f));
                    }
                },
                [&] { page.render(); }, first, median);
            PrintResult(kBuild, "cairo", "-", z, m, first, median);
            if (pngFolder) cairo_surface_write_to_png(page.surface(), (std::string(pngFolder) + "/cairo.png").c_str());
        }
    }
    FT_Done_FreeType(lib);
    return ok;
}

void writeFramePng(const WrenImage* frame, const std::string& stem) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame->pixels),
                                                             CAIRO_FORMAT_ARGB32, frame->width, frame->height,
                                                             frame->stride);
    cairo_surface_write_to_png(s, (stem + ".png").c_str());
    cairo_surface_destroy(s);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Size z{};
    Mode m{};
    if (argc < 3 || !SizeFromName(argv[1], z) || !ModeFromName(argv[2], m)) {
        std::printf("usage: pagecore_render_bench WIDTHxHEIGHT static|clock|changing|crawl "
                    "[ours|classic|extended|cairo] [png-folder]\n");
        return 2;
    }
    const std::string side = argc > 3 ? argv[3] : "ours";
    const char* png = argc > 4 ? argv[4] : nullptr;
    std::function<void(const WrenImage*, const std::string&)> writePng;
#ifdef HAVE_CAIRO
    writePng = writeFramePng;
    if (side == "cairo") return runCairo(z, m, png) ? 0 : 1;
#else
    if (side == "cairo") {
        std::printf("pagecore_render: no Cairo in this build\n");
        return 1;
    }
#endif
    td_test::InstalledFonts fonts;
    const int sans = StartEngine(fonts);
    if (sans < 0) return 1;
    const int code = CgFontTable()[sans].code;
    if (side == "ours" || side == "classic") runOurs(z, m, code, false, png, writePng);
    if (side == "ours" || side == "extended") runOurs(z, m, code, true, png, writePng);
    StopEngine();
    return 0;
}
