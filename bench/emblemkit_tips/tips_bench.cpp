// Brush tips as the Brush page draws them: tips of sizes 5, 20 and 64 (Hard Edge
// and Soft Edge at softness 100, aspect 1 and 2, angle 30) into a 64 x 64 target
// and the sixteen slot pictures at the 3x scale (24 x 24 buttons drawn at 72 x
// 72 and scaled down), each tip new (the angle moves a little every frame so
// the cache never answers). Beside it the same rasteriser with its corner
// shortcut off (256 samples for every pixel), and a tip taken from the cache.
// With Cairo present, the same tips as a Cairo program draws them beside ours:
// the turned and stretched ellipse of the tip's size filled black over the
// background, a soft tip's border a radial gradient of its width, and the
// ratio of ours to it.
#ifdef HAVE_CAIRO
#include <cairo.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "brush_tip.h"
#include "wrenmix.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct TipCase {
    double size, aspect;
    bool soft;
};

BrushSpec specOf(const TipCase& c, double angle) {
    BrushSpec s{};
    s.shape = 2;
    s.size = c.size;
    s.softness = 100;
    s.angle = angle;
    s.aspect = c.aspect;
    s.spacing = 2;
    s.speed = 75;
    return s;
}

#ifdef HAVE_CAIRO
// The tip as a Cairo user draws it into a 64 x 64 picture of the background.
void cairoTip(cairo_t* cr, const BrushSpec& s, bool soft) {
    const double r = s.size / 2;
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 32, 32);
    cairo_rotate(cr, -s.angle * 3.14159265358979 / 180);
    cairo_scale(cr, 1, s.aspect);
    cairo_arc(cr, 0, 0, r, 0, 2 * 3.14159265358979);
    if (soft) {
        // The border as wide as the tip's own (in the long axis' units).
        const double border = BrushTipGeometryOf(s, true).b / s.aspect;
        cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
        cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(p, std::max(0.0, 1 - border / r), 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
    }
}
#endif

}  // namespace

int main() {
    const TipCase cases[] = {{5, 1, false}, {5, 1, true},  {5, 2, true},  {20, 1, false}, {20, 1, true},
                             {20, 2, true}, {64, 1, false}, {64, 1, true}, {64, 2, true}};
    const int frames = 40;
    WrenImage* target = WrenImageCreate(64, 64, 1);
    CorvanePlane* plane = CorvanePlaneCreate(64, 64);
    std::printf("Brush tips into 64 x 64, ms per tip (%d frames, the angle moving)\n", frames);
#ifdef HAVE_CAIRO
    cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(cs);
    std::printf("%-28s %10s %12s %8s %10s %14s\n", "tip", "rasteriser", "plain 256", "ratio", "Cairo", "ratio to Cairo");
#else
    std::printf("%-28s %10s %12s %8s   (no Cairo reference in this build)\n", "tip", "rasteriser", "plain 256", "ratio");
#endif
    double sumFast = 0, sumPlain = 0, sumCairo = 0;
    for (const TipCase& c : cases) {
        auto t = Clock::now();
        for (int f = 0; f < frames; ++f) {
            const BrushSpec s = specOf(c, 30 + f * 0.01);
            RenderBrushTip(target, &s, 0xFFFFFF, c.soft);
        }
        const double fast = msSince(t) / frames;
        t = Clock::now();
        for (int f = 0; f < frames; ++f) {
            const BrushSpec s = specOf(c, 30 + f * 0.01);
            WrenImageFillPixel(target, 0xFFFFFFFF);
            BrushTipCoverage(plane, s, c.soft, false);
        }
        const double plain = msSince(t) / frames;
        sumFast += fast;
        sumPlain += plain;
        char name[64];
        std::snprintf(name, sizeof name, "size %2.0f aspect %.0f %s", c.size, c.aspect, c.soft ? "Soft Edge" : "Hard Edge");
#ifdef HAVE_CAIRO
        t = Clock::now();
        for (int f = 0; f < frames; ++f) {
            cairoTip(cr, specOf(c, 30 + f * 0.01), c.soft);
            cairo_surface_flush(cs);
        }
        const double viaCairo = msSince(t) / frames;
        sumCairo += viaCairo;
        std::printf("%-28s %10.3f %12.3f %7.1fx %10.3f %14.2f\n", name, fast, plain, plain / fast, viaCairo,
                    fast / viaCairo);
#else
        std::printf("%-28s %10.3f %12.3f %7.1fx\n", name, fast, plain, plain / fast);
#endif
    }
#ifdef HAVE_CAIRO
    std::printf("%-28s %10.3f %12.3f %7.1fx %10.3f %14.2f\n", "all nine", sumFast, sumPlain, sumPlain / sumFast,
                sumCairo, sumFast / sumCairo);
    cairo_destroy(cr);
    cairo_surface_destroy(cs);
#else
    std::printf("%-28s %10.3f %12.3f %7.1fx\n", "all nine", sumFast, sumPlain, sumPlain / sumFast);
#endif

    // The sixteen slot pictures at k = 3 (sizes above 44).
    WrenImage* button = WrenImageCreate(24, 24, 1);
    auto t = Clock::now();
    for (int f = 0; f < frames; ++f)
        for (int slot = 0; slot < kBrushSlotCount; ++slot) {
            BrushSpec s = BrushSlotDefault(slot, 1.0);
            s.size = 45 + slot;
            s.angle = f * 0.01;
            RenderSlotPicture(button, s, slot == 0, 1.0, nullptr, nullptr);
        }
    std::printf("16 slot pictures at 3x: %.3f ms per slot\n", msSince(t) / frames / kBrushSlotCount);

    // A cache hit: the same tip on the same target again.
    const BrushSpec same = specOf(cases[7], 30);
    RenderBrushTip(target, &same, 0xFFFFFF, true);
    const int hits = 2000;
    t = Clock::now();
    for (int i = 0; i < hits; ++i) RenderBrushTip(target, &same, 0xFFFFFF, true);
    std::printf("cache hit (size 64 soft): %.4f ms\n", msSince(t) / hits);
    WrenImageFree(button);
    WrenImageFree(target);
    CorvanePlaneFree(plane);
    return 0;
}
