// Brush tips as the Brush page draws them: tips of sizes 5, 20 and 64 (Hard Edge
// and Soft Edge at softness 100, aspect 1 and 2, angle 30) into a 64 x 64 target
// and the sixteen slot pictures at the 3x scale (24 x 24 buttons drawn at 72 x
// 72 and scaled down), each tip new (the angle moves a little every frame so
// the cache never answers). Beside it the same rasteriser with its corner
// shortcut off (256 samples for every pixel), and a tip taken from the cache.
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

}  // namespace

int main() {
    const TipCase cases[] = {{5, 1, false}, {5, 1, true},  {5, 2, true},  {20, 1, false}, {20, 1, true},
                             {20, 2, true}, {64, 1, false}, {64, 1, true}, {64, 2, true}};
    const int frames = 40;
    WrenImage* target = WrenImageCreate(64, 64, 1);
    CorvanePlane* plane = CorvanePlaneCreate(64, 64);
    std::printf("Brush tips into 64 x 64, ms per tip (%d frames, the angle moving)\n", frames);
    std::printf("%-28s %10s %12s %8s\n", "tip", "rasteriser", "plain 256", "ratio");
    double sumFast = 0, sumPlain = 0;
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
        std::printf("%-28s %10.3f %12.3f %7.1fx\n", name, fast, plain, plain / fast);
    }
    std::printf("%-28s %10.3f %12.3f %7.1fx\n", "all nine", sumFast, sumPlain, sumPlain / sumFast);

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
