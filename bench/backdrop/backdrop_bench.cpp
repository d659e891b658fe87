// Paints page backdrops of 1920 x 1080 and 720 x 486 frames with
// LayoutPaintBackdropFill: linear ramps at 0 and 30 degrees and a radial ramp,
// each without and with the dither, beside wrenmix's flat fill of the same
// frame (the write ceiling) and, in the host build, pixman's linear and radial
// gradients (PIXMAN_OP_SRC) of the same frame. Prints megapixels per second.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "colour_access.h"
#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_ops.h"
#include "page_pool.h"
#include "wrenmix.h"
#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Best of seven trials of at least a tenth of a second each.
double megapixels(int width, int height, const std::function<void()>& paint) {
    // The paint runs before the time is tested, so iterations is at least 1 and seconds at least
    // 0.1 when the division is made. Of the seven trials the fastest counts, since interruptions
    // can only slow a trial down.
    double best = 0;
    for (int trial = 0; trial < 7; ++trial) {
        int iterations = 0;
        double seconds = 0;
        auto start = Clock::now();
        do {
            paint();
            ++iterations;
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (seconds < 0.1);
        best = std::max(best, double(width) * height * iterations / seconds / 1e6);
    }
    return best;
}

// The pixel vector is declared before image because image is built from its address. The
// destructor body frees image while the vector still exists.
struct Frame {
    int width, height;
    std::vector<uint32_t> px;
    WrenImage* image;
    Frame(int w, int h) : width(w), height(h), px(size_t(w) * h), image(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Frame() { WrenImageFree(image); }
};

#ifdef HAVE_PIXMAN
pixman_color_t pixmanColour(uint32_t argb) {
    // Widens 8 bits to pixman's 16: times 257 maps 255 to 65535 and 0x80 to 0x8080, so full
    // intensity stays full.
    auto c = [&](int shift) { return uint16_t(((argb >> shift) & 255) * 257); };
    return pixman_color_t{c(16), c(8), c(0), c(24)};
}
double pixmanGradient(Frame& f, int angle, bool radial, uint32_t c0, uint32_t c1) {
    // pixman draws straight into the frame's own vector. It doesn't own that memory, so the unref
    // below leaves the pixels to Frame.
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, f.width, f.height, f.px.data(), f.width * 4);
    pixman_gradient_stop_t stops[2] = {{0, pixmanColour(c0)}, {pixman_int_to_fixed(1), pixmanColour(c1)}};
    pixman_image_t* src;
    // The centre lies between pixel indices: 959.5 and 539.5 for 1920 x 1080.
    const double cx = (f.width - 1) / 2.0, cy = (f.height - 1) / 2.0;
    if (radial) {
        pixman_point_fixed_t c{pixman_double_to_fixed(cx), pixman_double_to_fixed(cy)};
        // Both circles share the centre, with radii 0 and the distance to a corner pixel, so the
        // ramp ends exactly in the corners: about 1100.8 for 1920 x 1080.
        src = pixman_image_create_radial_gradient(&c, &c, 0, pixman_double_to_fixed(std::hypot(cx, cy)), stops, 2);
    } else {
        // Rows count downwards, so the sine is negated to make a positive angle turn anticlockwise
        // on screen.
        const double r = angle * 3.14159265358979323846 / 180, dx = std::cos(r), dy = -std::sin(r);
        // Half the frame's extent along the ramp's direction. At 0 degrees and 1920 wide it is
        // 959.5, so the ends fall on x = 0 and x = 1919; at 30 degrees and 1920 x 1080 it is about
        // 1100.7, which reaches two opposite corners.
        const double half = (std::abs(dx) * (f.width - 1) + std::abs(dy) * (f.height - 1)) / 2;
        pixman_point_fixed_t p1{pixman_double_to_fixed(cx - dx * half), pixman_double_to_fixed(cy - dy * half)};
        pixman_point_fixed_t p2{pixman_double_to_fixed(cx + dx * half), pixman_double_to_fixed(cy + dy * half)};
        src = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    }
    // The gradient and the target are made before the timing starts, so the figure covers the
    // composite call alone.
    double mp = megapixels(f.width, f.height, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, f.width, f.height);
    });
    pixman_image_unref(src);
    pixman_image_unref(dst);
    return mp;
}
#endif

}  // namespace

int main() {
    ConfigSetDefaults(1);
    std::unique_ptr<LAYOUT_REC> page(new LAYOUT_REC());
    std::unique_ptr<LayoutWorkBlock> work(new LayoutWorkBlock());
    LAYOUT_REC* p = page.get();
    LayoutSetWorkBlock(p, work.get());
    work->pagePool = PagePoolCreate(2048000);
    p->bkDropColor[0] = RGBX{230, 40, 20, 0};
    p->bkDropColor[1] = RGBX{10, 30, 200, 0};
    LayoutSetColorWhere(p, nullptr, 65535, 0, -1);
    LayoutSetColorWhere(p, nullptr, 65535, -1, 256);
    // The same two page colours in packed form for the pixman gradients. Without HAVE_PIXMAN
    // nothing else reads them, hence the void casts near the end.
    const uint32_t c0 = ColorToCorvaneColor(&p->bkDropColor[0]), c1 = ColorToCorvaneColor(&p->bkDropColor[1]);

    std::printf("Page backdrop fill, megapixels per second (best of 7 trials of >= 0.1 s)\n");
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{720, 486}}) {
        Frame f(w, h);
        // The flat rate is measured once per frame size and is the base of the "x flat" figures
        // below.
        const double flat = megapixels(w, h, [&] { WrenImageFillPixel(f.image, 0xFF204080u); });
        std::printf("\n%d x %d frame\n  wrenmix flat fill (108)          %8.1f\n", w, h, flat);
        struct Case {
            const char* name;
            int angle, kind;
        };
        for (Case c : {Case{"linear 0 deg", 0, 0}, Case{"linear 30 deg", 30, 0}, Case{"radial", 0, 1}}) {
            p->bkDropColorAngle = int16_t(c.angle);
            p->bkDropColorKind = uint8_t(c.kind);
            double mp[2];
            for (int d = 0; d < 2; ++d) {
                // Index 0 holds the rate without dither and index 1 the rate with it. The setting
                // is written before each measurement, so the 2 left by one case doesn't reach the
                // next one's first run.
                CgSettings().videoDither = d ? 2 : 0;
                mp[d] = megapixels(w, h, [&] { LayoutPaintBackdropFill(p, f.image); });
            }
            // flat / mp is a ratio of times: with a flat fill at 1000 and a backdrop at 500
            // megapixels per second it prints 2.00, twice the time.
            std::printf("  backdrop %-14s dither off %8.1f (%.2fx flat)  on %8.1f (%.2fx flat)\n", c.name, mp[0],
                        flat / mp[0], mp[1], flat / mp[1]);
#ifdef HAVE_PIXMAN
            const double px = pixmanGradient(f, c.angle, c.kind == 1, c0, c1);
            // Here a figure below 1 means the backdrop is faster: pixman at 300 against a backdrop
            // at 600 gives 0.50 of its time.
            std::printf("  pixman   %-14s            %8.1f  (backdrop off: %.2fx of pixman's time, on: %.2fx)\n",
                        c.name, px, px / mp[0], px / mp[1]);
#endif
        }
    }
    (void)c0;
    (void)c1;
    // The pool is reached through work, so it goes first. The page is then detached, because work
    // is destroyed before page when main returns.
    PagePoolDestroy(work->pagePool);
    LayoutSetWorkBlock(p, nullptr);
    return 0;
}
