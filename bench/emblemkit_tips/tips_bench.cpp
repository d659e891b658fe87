// Brush tips as the Brush page draws them: tips of sizes 5, 20 and 64 (Hard Edge
// and Soft Edge at softness 100, aspect 1 and 2, angle 30) into a 64 x 64 target
// and the sixteen slot pictures at the 3x scale (24 x 24 buttons drawn at 72 x
// 72 and scaled down), each tip new (the angle moves a little every frame so
// the cache never answers). Beside it the same rasteriser with its corner
// shortcut off (256 samples for every pixel), and a tip taken from the cache.
// Beside them, the same tips as a program drawing with an outside library draws
// them (GDI+ under Windows, Cairo elsewhere when present): the turned and
// stretched ellipse of the tip's size filled black over the background, a soft
// tip's border a gradient of its width to transparent, and the ratio of ours
// to it.
#ifdef _WIN32
#include <windows.h>
#include <gdiplus.h>
#define HAVE_REFERENCE 1
#elif defined(HAVE_CAIRO)
#include <cairo.h>
#define HAVE_REFERENCE 1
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

#ifdef _WIN32
// The tip as a GDI+ user draws it into a 64 x 64 picture of the background.
class OutsideTip {
public:
    OutsideTip() {
        Gdiplus::GdiplusStartupInput in;
        Gdiplus::GdiplusStartup(&token_, &in, nullptr);
        bitmap_ = new Gdiplus::Bitmap(64, 64, PixelFormat32bppARGB);
        g_ = new Gdiplus::Graphics(bitmap_);
        g_->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    }
    ~OutsideTip() {
        delete g_;
        delete bitmap_;
        Gdiplus::GdiplusShutdown(token_);
    }
    const char* name() const { return "GDI+"; }
    void draw(const BrushSpec& s, bool soft) {
        const float r = float(s.size / 2);
        g_->ResetTransform();
        g_->Clear(Gdiplus::Color(255, 255, 255, 255));
        g_->TranslateTransform(32, 32);
        g_->RotateTransform(float(-s.angle));
        g_->ScaleTransform(1, float(s.aspect));
        if (soft) {
            Gdiplus::GraphicsPath path;
            path.AddEllipse(-r, -r, 2 * r, 2 * r);
            Gdiplus::PathGradientBrush brush(&path);
            brush.SetCenterColor(Gdiplus::Color(255, 0, 0, 0));
            Gdiplus::Color edge(0, 0, 0, 0);
            INT count = 1;
            brush.SetSurroundColors(&edge, &count);
            const float inner = float(std::max(0.0, 1 - BrushTipGeometryOf(s, true).b / s.aspect / r));
            brush.SetFocusScales(inner, inner);
            g_->FillPath(&brush, &path);
        } else {
            Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
            g_->FillEllipse(&black, -r, -r, 2 * r, 2 * r);
        }
        g_->Flush(Gdiplus::FlushIntentionSync);
    }

private:
    ULONG_PTR token_ = 0;
    Gdiplus::Bitmap* bitmap_ = nullptr;
    Gdiplus::Graphics* g_ = nullptr;
};
#elif defined(HAVE_CAIRO)
// The tip as a Cairo user draws it into a 64 x 64 picture of the background.
class OutsideTip {
public:
    OutsideTip() : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64)), cr_(cairo_create(surface_)) {}
    ~OutsideTip() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    const char* name() const { return "Cairo"; }
    void draw(const BrushSpec& s, bool soft) {
        cairo_t* cr = cr_;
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
        cairo_surface_flush(surface_);
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};
#endif

}  // namespace

int main() {
    const TipCase cases[] = {{5, 1, false}, {5, 1, true},  {5, 2, true},  {20, 1, false}, {20, 1, true},
                             {20, 2, true}, {64, 1, false}, {64, 1, true}, {64, 2, true}};
    const int frames = 40;
    WrenImage* target = WrenImageCreate(64, 64, 1);
    CorvanePlane* plane = CorvanePlaneCreate(64, 64);
    std::printf("Brush tips into 64 x 64, ms per tip (%d frames, the angle moving)\n", frames);
#ifdef HAVE_REFERENCE
    OutsideTip outside;
    char ratioTitle[32];
    std::snprintf(ratioTitle, sizeof ratioTitle, "ratio to %s", outside.name());
    std::printf("%-28s %10s %12s %8s %10s %14s\n", "tip", "rasteriser", "plain 256", "ratio", outside.name(), ratioTitle);
#else
    std::printf("%-28s %10s %12s %8s   (no outside reference in this build)\n", "tip", "rasteriser", "plain 256", "ratio");
#endif
    double sumFast = 0, sumPlain = 0, sumOutside = 0;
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
#ifdef HAVE_REFERENCE
        t = Clock::now();
        for (int f = 0; f < frames; ++f) outside.draw(specOf(c, 30 + f * 0.01), c.soft);
        const double theirs = msSince(t) / frames;
        sumOutside += theirs;
        std::printf("%-28s %10.3f %12.3f %7.1fx %10.3f %14.2f\n", name, fast, plain, plain / fast, theirs,
                    fast / theirs);
#else
        std::printf("%-28s %10.3f %12.3f %7.1fx\n", name, fast, plain, plain / fast);
#endif
    }
#ifdef HAVE_REFERENCE
    std::printf("%-28s %10.3f %12.3f %7.1fx %10.3f %14.2f\n", "all nine", sumFast, sumPlain, sumPlain / sumFast,
                sumOutside, sumFast / sumOutside);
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
