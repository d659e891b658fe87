// A 1920 x 1080 paint document of 8 layers of half-transparent content over a
// backdrop, composited into a background (display) image, layer 4 active: a
// 1,920-pixel stroke of a 64-pixel soft brush in segments of about 30 dabs,
// each followed by the dirty-rectangle recomposition (the engine's display
// update into the work image, then Compose); the commit with EndPaint; a full
// recomposition after an opacity change. Beside it pixman composites the same
// 8 layers (premultiplied copies made outside the timing) with OVER over the
// backdrop, for the whole frame and clipped to the same dirty rectangles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "corvane_compositor.h"
#include "paint_brush.h"
#include "wrenmix_view.h"
#include "private_layer_manager.h"
#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
// Milliseconds since t on the steady clock, which does not jump when the system time is set.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

constexpr int kW = 1920, kH = 1080, kLayers = 8, kTip = 64;

// The stride counts bytes, so the row offset is added to a byte pointer before the cast back to
// pixels.
uint32_t* rowOf(WrenImage* im, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

// Layer i: bands and blobs of colour at alpha 128, transparent elsewhere.
void fillLayer(WrenImage* im, int i) {
    for (int y = 0; y < kH; ++y) {
        uint32_t* row = rowOf(im, y);
        for (int x = 0; x < kW; ++x) {
            // Cells grow with the layer number, from 49 x 37 pixels on layer 1 to 112 x 86 on
            // layer 8, and one cell in three stays empty. On layer 1 the pixel (0, 0) gives 1 and
            // is painted; (98, 0) gives 2 + 0 + 1 = 3, remainder 0, and is transparent.
            const bool on = ((x / (40 + 9 * i) + y / (30 + 7 * i) + i) % 3) != 0;
            row[x] = on ? 0x80000000u | uint32_t((x + 31 * i) & 255) << 16 | uint32_t((y * 3 + i * 50) & 255) << 8 |
                              uint32_t((x ^ y) & 255)
                        : 0;
        }
    }
}

// Rectangles reported by composedHook, as left, top, right, bottom. The list grows with each
// reported change until RunLayersBench clears it.
std::vector<std::vector<int32_t>> gComposed;

// Called when the background image changes; a view that yields no rectangle is left out of the
// list.
void composedHook(WrenImage* view, WrenChangeHook*) {
    int32_t r[4];
    if (WrenViewGetRect(view, r)) gComposed.push_back({r[0], r[1], r[2], r[3]});
}

#ifdef HAVE_PIXMAN
// Scales the colour channels by alpha, rounding to nearest, as pixman's OVER expects. 0x80FF4000
// has alpha 128, so 255 becomes 128 and 64 becomes 32, giving 0x80802000.
uint32_t premultiplied(uint32_t p) {
    const uint32_t a = p >> 24;
    auto c = [&](int sh) { return ((((p >> sh) & 255) * a + 127) / 255) << sh; };
    return a << 24 | c(16) | c(8) | c(0);
}
#endif

}  // namespace

// Builds the document, times the stroke, the commit and the opacity change in that order, then
// replays the recorded rectangles through pixman. The order matters: the rectangles must come from
// the stroke alone, and the pixel copies are read after the commit.
void RunLayersBench() {
    PrivateLayerManager m(kW, kH, false, nullptr, kLayers);
    // One scratch image, refilled for each layer in turn. The manager numbers its layers from 1.
    WrenImage* layer = WrenImageCreate(kW, kH, 1);
    for (int i = 1; i <= kLayers; ++i) {
        fillLayer(layer, i);
        m.ReplaceLayerImage(layer, i);
    }
    // A quarter of the document in each direction, 480 x 270, so the backdrop has to be scaled to
    // fit.
    WrenImage* backdrop = WrenImageCreate(kW / 4, kH / 4, 1);
    for (int y = 0; y < kH / 4; ++y)
        for (int x = 0; x < kW / 4; ++x) rowOf(backdrop, y)[x] = 0xFF000000u | uint32_t(x & 255) << 8 | uint32_t(y & 255);
    WrenImage* background = WrenImageCreate(kW, kH, 1);
    auto* hook = static_cast<WrenChangeHook*>(WrenAlloc(sizeof(WrenChangeHook)));
    hook->callback = composedHook;
    hook->user = nullptr;
    WrenImageSetChangeHook(background, hook);
    m.SetActiveLayer(4);
    m.SetBackdropImage(backdrop);
    m.SetBackgroundImage(background);

    CorvanePlane* tip = CorvanePlaneCreate(kTip, kTip);
    for (int y = 0; y < kTip; ++y)
        for (int x = 0; x < kTip; ++x) {
            // Distance from the tip's centre to the pixel's centre, in units of the 32-pixel
            // radius. Up to 2/3 the tip is full, then it falls in a straight line to 0 at the rim:
            // 0.75 gives 255 * 0.25 * 3 = 191.
            const double d = std::hypot(x + 0.5 - kTip / 2.0, y + 0.5 - kTip / 2.0) / (kTip / 2.0);
            tip->rows[y * tip->pitch + x] = uint8_t(d >= 1 ? 0 : d < 2.0 / 3 ? 255 : 255 * (1 - d) * 3);
        }
    BrushStrokeParams brush{};
    brush.tipCopy = tip;
    brush.opacity = 255;
    brush.spacing = 25;
    brush.softFlag = 1;
    brush.edgeMode = 1;
    brush.halfWidth = brush.halfHeight = kTip / 2;
    std::vector<PaintStrokePoint> pts;
    // One point per pixel along row 540, with coordinates in 16.16 fixed point.
    for (int x = 0; x < 1920; ++x) pts.push_back({int32_t(x) << 16, int32_t(540) << 16, 255u << 16});

    // Drops the rectangles recorded while the images were being attached, which are no part of the
    // stroke.
    gComposed.clear();
    PaintEngine* e = m.BeginPaint();
    // A spacing of 25 percent of 64 pixels is 16 pixels per dab, so 30 dabs take 480 points and
    // the 1,920 points make four segments.
    const size_t pointsPerSegment = size_t(30 * 0.25 * kTip);
    int segments = 0;
    double segmentMs = 0, worst = 0, composedPixels = 0;
    for (size_t i = 0; i < pts.size(); i += pointsPerSegment) {
        const size_t n = std::min(pointsPerSegment, pts.size() - i);
        const auto t = Clock::now();
        PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush, pts.data() + i, int32_t(n), 0x00F0E0D0, 0, 0, 255, 0);
        m.Compose();
        const double ms = msSince(t);
        segmentMs += ms;
        worst = std::max(worst, ms);
        ++segments;
    }
    // A copy, because the commit and the opacity change below can add rectangles to gComposed.
    const std::vector<std::vector<int32_t>> rects = gComposed;
    for (const auto& r : rects) composedPixels += double(r[2] - r[0]) * (r[3] - r[1]);
    auto t = Clock::now();
    m.EndPaint(e, 1);
    m.Compose();
    const double commitMs = msSince(t);
    t = Clock::now();
    // No Compose call follows, so the figure covers what the setter does by itself.
    m.SetLayerOpacity(4, 200);
    const double fullMs = msSince(t);

    // Both stay 0 without pixman, and the ratios printed below then show 0 instead of dividing by
    // it.
    double pixmanFull = 0, pixmanClipped = 0;
#ifdef HAVE_PIXMAN
    std::vector<std::vector<uint32_t>> copies(kLayers, std::vector<uint32_t>(size_t(kW) * kH));
    for (int i = 0; i < kLayers; ++i) {
        WrenImage* px = m.Layer(i + 1)->pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) copies[size_t(i)][size_t(y) * kW + x] = premultiplied(rowOf(px, y)[x]);
    }
    WrenImage* scaledBackdrop = CorvanePrepareBackdrop(backdrop, kW, kH);
    std::vector<uint32_t> target(size_t(kW) * kH);
    // Pixman borrows the memory it is given, so target, copies and scaledBackdrop must outlive the
    // images made over them.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, target.data(), kW * 4);
    pixman_image_t* back = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, scaledBackdrop->pixels, scaledBackdrop->stride);
    std::vector<pixman_image_t*> srcs;
    // The loop variable has to be a reference: a copy would be gone after each turn and leave the
    // image pointing at freed memory.
    for (auto& c : copies) srcs.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, c.data(), kW * 4));
    auto composite = [&](int x, int y, int w, int h) {
        // SRC overwrites what the last call left in this rectangle; the layers then go over it
        // from the bottom up.
        pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, dst, x, y, 0, 0, x, y, w, h);
        for (pixman_image_t* s : srcs) pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, dst, x, y, 0, 0, x, y, w, h);
    };
    pixmanFull = 1e9;
    for (int round = 0; round < 5; ++round) {
        t = Clock::now();
        composite(0, 0, kW, kH);
        pixmanFull = std::min(pixmanFull, msSince(t));
    }
    t = Clock::now();
    for (const auto& r : rects) composite(r[0], r[1], r[2] - r[0], r[3] - r[1]);
    // One pass covers the rectangles of the whole stroke, so dividing by the segment count makes
    // it comparable with perSegment.
    pixmanClipped = msSince(t) / std::max(segments, 1);
    for (pixman_image_t* s : srcs) pixman_image_unref(s);
    pixman_image_unref(back);
    pixman_image_unref(dst);
    WrenImageFree(scaledBackdrop);
#endif
    const double perSegment = segmentMs / segments;
    std::printf("\nLayers: %d x %d document of %d half-transparent layers over a backdrop, layer 4 active,\n"
                "a 1,920-pixel stroke of a %d-pixel soft brush in %d segments of about 30 dabs\n", kW, kH, kLayers,
                kTip, segments);
    std::printf("%-44s %9s %11s %9s\n", "step", "ms", "pixman ms", "/pixman");
    std::printf("%-44s %9.2f %11.2f %9.2f\n", "segment with its recomposition (clipped)", perSegment, pixmanClipped,
                pixmanClipped > 0 ? perSegment / pixmanClipped : 0);
    std::printf("%-44s %9.2f %11.2f %9.2f\n", "  the same against pixman's whole frame", perSegment, pixmanFull,
                pixmanFull > 0 ? perSegment / pixmanFull : 0);
    std::printf("%-44s %9.2f\n", "worst segment", worst);
    // Pixels per millisecond divided by 1000 are megapixels per second: 2,073,600 pixels in 10 ms
    // are 207.4 MP/s.
    std::printf("%-44s %9.2f   (%.1f MP/s of composed rectangles during the stroke)\n", "commit and EndPaint",
                commitMs, composedPixels / segmentMs / 1000);
    std::printf("%-44s %9.2f %11.2f %9.2f   (%.1f MP/s)\n", "full recomposition after an opacity change", fullMs,
                pixmanFull, pixmanFull > 0 ? fullMs / pixmanFull : 0, double(kW) * kH / fullMs / 1000);
    std::printf("aims: a segment within 2 x pixman's clipped composite and a small part of its whole frame;\n"
                "a full recomposition within 2 x pixman's whole frame\n");
    // The manager lives until the function returns, so it has to let go of both images before they
    // are freed.
    m.SetBackgroundImage(nullptr);
    m.SetBackdropImage(nullptr);
    CorvanePlaneFree(tip);
    WrenImageFree(layer);
    WrenImageFree(backdrop);
    WrenImageFree(background);
}
