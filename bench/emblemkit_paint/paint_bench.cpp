// Brush strokes on a 1920 x 1080 paint engine with a display image: a 64-pixel
// soft round tip at spacing 25, strokes of 1,920 pixels across and along the
// diagonal, with the normal and the repeating edge. Prints dabs per second,
// milliseconds per stroke segment of about 30 dabs (display update included)
// and the commit's megapixels per second over the dirty tiles, beside pixman's
// OVER of the same colour through an a8 mask of the same coverage over the same
// rectangles and a plain C loop doing that over-blend.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dab_walk.h"
#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_brush.h"
#include "paint_engine.h"
#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
// Elapsed milliseconds; the clock is read when the call is made, so nothing should stand between
// the measured work and this call.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

constexpr int kWidth = 1920, kHeight = 1080, kTip = 64;
constexpr uint32_t kColour = 0x00F0E0D0;

// A straight line in document pixels, with the edge mode that run copies into the brush.
struct Stroke {
    const char* name;
    double x0, y0, x1, y1;
    uint32_t edge;
};

// Places points about one pixel apart, both ends included, in 16.16 fixed point: the 1919-pixel
// line across gives 1,920 points. The line must be at least one pixel long, since n divides the
// index.
std::vector<PaintStrokePoint> pathOf(const Stroke& s) {
    const double len = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
    const int n = int(len);
    std::vector<PaintStrokePoint> pts;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        pts.push_back({int32_t((s.x0 + (s.x1 - s.x0) * t) * 65536), int32_t((s.y0 + (s.y1 - s.y0) * t) * 65536),
                       255u << 16});
    }
    return pts;
}

// The plain over-blend of an opaque colour through coverage, as a C loop.
void plainOver(uint32_t* pixels, int stride, const uint8_t* cov, int covPitch, const int32_t* r) {
    const uint32_t sb = kColour & 255, sg = (kColour >> 8) & 255, sr = (kColour >> 16) & 255;
    for (int y = r[1]; y < r[3]; ++y) {
        // The stride here counts pixels, not bytes, while covPitch counts the bytes of the
        // coverage plane.
        uint32_t* row = pixels + ptrdiff_t(y) * stride;
        const uint8_t* k = cov + ptrdiff_t(y) * covPitch;
        for (int x = r[0]; x < r[2]; ++x) {
            const uint32_t a = k[x];
            // Zero coverage would give back the same colour, so skipping it saves time without
            // changing the result.
            if (!a) continue;
            const uint32_t d = row[x], ia = 255 - a;
            // Each channel is a weighted mean rounded to nearest. Coverage 128 with red 240 over
            // red 32 gives (240 * 128 + 32 * 127 + 127) / 255 = 136.
            const uint32_t b = (sb * a + (d & 255) * ia + 127) / 255, g = (sg * a + ((d >> 8) & 255) * ia + 127) / 255,
                           rr = (sr * a + ((d >> 16) & 255) * ia + 127) / 255;
            row[x] = b | g << 8 | rr << 16 | 0xFF000000u;
        }
    }
}

// Results of one stroke, times in milliseconds. segmentMs is the sum over the stroke, which main
// divides by segments; pixmanMs keeps its 0 when pixman is not built in.
struct Figures {
    int dabs = 0, segments = 0;
    double dabMs = 0, worstSegmentMs = 0, segmentMs = 0, commitMs = 0, pixmanMs = 0, loopMs = 0;
    double dirtyPixels = 0, snapshotMs = 0;
};

// Paints one stroke on a fresh document, then times the references over the engine's dirty
// rectangles and coverage, and commits last. The references read the engine's own stroke data, so
// they have to come before the commit.
Figures run(const Stroke& s, BrushStrokeParams& brush) {
    Figures f;
    WrenImage* doc = WrenImageCreate(kWidth, kHeight, 1);
    WrenImage* display = WrenImageCreate(kWidth, kHeight, 1);
    // The two reference buffers below start from this same colour, so the blends work on equal
    // pixels.
    WrenImageFillPixel(doc, 0xFF202830);
    PaintEngine* e = PaintEngineCreate(doc);
    PaintEngineAttachDisplay(e, display);
    // Brings the whole display up to date before the clock starts, so the first segment pays for
    // its own update alone.
    PaintEngineRefreshAll(e);
    // Changes the caller's brush; each run sets the mode again, so nothing carries over from the
    // previous stroke.
    brush.edgeMode = s.edge;
    const std::vector<PaintStrokePoint> pts = pathOf(s);

    // Segments of about 30 dabs, each with its display update.
    const double dabStep = 0.25 * kTip;
    // 30 dabs of 16 pixels are 480 points, which splits the stroke across into four segments.
    const size_t perSegment = size_t(30 * dabStep);
    // The dab count: the same walk over the same segments, counting instead of stamping.
    {
        // The walk needs an engine, and a second one on a scratch document leaves the state of e
        // as it was before the timed stroke.
        WrenImage* scratch = WrenImageCreate(kWidth, kHeight, 1);
        PaintEngine* counter = PaintEngineCreate(scratch);
        // The brush is prepared before the first WalkDabs call, which is not handed the brush
        // itself.
        PaintEnginePrepareBrush(counter, &brush);
        for (size_t i = 0; i < pts.size(); i += perSegment)
            emblemkit::WalkDabs(counter, pts.data() + i, int32_t(std::min(perSegment, pts.size() - i)),
                                s.edge == kPaintEdgeBuildUp, 255, [&](int32_t, int32_t, uint8_t, uint8_t, bool) { ++f.dabs; });
        // The engine goes before the image it was created on, the same order as at the end of this
        // function.
        PaintEngineDestroy(&counter);
        WrenImageFree(scratch);
    }
    const auto start = Clock::now();
    for (size_t i = 0; i < pts.size(); i += perSegment) {
        const size_t n = std::min(perSegment, pts.size() - i);
        const auto t = Clock::now();
        PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush, pts.data() + i, int32_t(n), kColour, 0, 0, 255, 0);
        const double ms = msSince(t);
        f.worstSegmentMs = std::max(f.worstSegmentMs, ms);
        ++f.segments;
    }
    // Measured from before the loop, so it also holds the small cost of reading the clock for each
    // segment.
    f.segmentMs = msSince(start);

    // The same coverage over the same rectangles, for the references.
    std::vector<std::vector<int32_t>> rects;
    // The rectangles are copied out so that both references can go through the same list after the
    // iterator is gone.
    for (DirtyRectangleIterator it(e->documentTracker); const int32_t* r = it.Current(); it.Next()) {
        rects.push_back({r[0], r[1], r[2], r[3]});
        f.dirtyPixels += double(r[2] - r[0]) * (r[3] - r[1]);
    }
    std::vector<uint32_t> reference(size_t(kWidth) * kHeight, 0xFF202830);
    {
        const auto t = Clock::now();
        for (const auto& r : rects) plainOver(reference.data(), kWidth, e->coverage->rows, e->coverage->pitch, r.data());
        f.loopMs = msSince(t);
    }
#ifdef HAVE_PIXMAN
    {
        std::vector<uint32_t> target(size_t(kWidth) * kHeight, 0xFF202830);
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
        // Pixman reads the coverage plane in place. The pitch is passed in bytes and must be a
        // multiple of 4, and the plane has to stay alive until the mask is released.
        pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                        reinterpret_cast<uint32_t*>(e->coverage->rows), e->coverage->pitch);
        // Multiplying by 257 widens 8 bits to 16 by repeating the byte: 0xF0 becomes 0xF0F0, and
        // 255 becomes 65535, the full value.
        const pixman_color_t colour = {uint16_t(((kColour >> 16) & 255) * 257), uint16_t(((kColour >> 8) & 255) * 257),
                                       uint16_t((kColour & 255) * 257), 0xFFFF};
        pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
        const auto t = Clock::now();
        for (const auto& r : rects)
            pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dst, r[0], r[1], r[0], r[1], r[0], r[1], r[2] - r[0],
                                     r[3] - r[1]);
        f.pixmanMs = msSince(t);
        pixman_image_unref(solid);
        pixman_image_unref(mask);
        pixman_image_unref(dst);
    }
#endif
    {
        // The first commit of an undo step also snapshots the alpha plane; timed apart.
        auto t = Clock::now();
        emblemkit::TouchAlphaPlane(e);
        f.snapshotMs = msSince(t);
        t = Clock::now();
        PaintEngineCommit(e);
        f.commitMs = msSince(t);
    }
    // Dabs per second are therefore worked out from the whole stroke, display updates included.
    f.dabMs = f.segmentMs;
    PaintEngineDestroy(&e);
    WrenImageFree(display);
    WrenImageFree(doc);
    return f;
}

}  // namespace

// Defined in other source files and linked into this program, so they must stand outside any
// unnamed namespace there.
void RunSelectionBench();
void RunTransformBench();
void RunLayersBench();

// Times four strokes with one shared brush and prints a row for each, then hands over to the other
// benchmarks.
int main() {
    // A soft round tip: full in the middle, falling off over the outer third.
    CorvanePlane* tip = CorvanePlaneCreate(kTip, kTip);
    for (int y = 0; y < kTip; ++y)
        for (int x = 0; x < kTip; ++x) {
            // Distance of the pixel's centre from the tip's centre as a fraction of the radius. At
            // 0.875 the next line gives 255 * 0.125 * 3 = 95.
            const double d = std::hypot(x + 0.5 - kTip / 2.0, y + 0.5 - kTip / 2.0) / (kTip / 2.0);
            tip->rows[y * tip->pitch + x] = uint8_t(d >= 1 ? 0 : d < 2.0 / 3 ? 255 : 255 * (1 - d) * 3);
        }
    BrushStrokeParams brush{};
    brush.tipCopy = tip;
    brush.opacity = 255;
    brush.spacing = 25;
    brush.softFlag = 1;
    brush.halfWidth = brush.halfHeight = kTip / 2;

    // The zeros are what gets printed if getloadavg fails. A high load is a hint that the times
    // below are unsteady.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("Paint engine strokes: %d x %d document with a display image, %d-pixel soft round tip, spacing 25\n",
                kWidth, kHeight, kTip);
    std::printf("machine load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
#ifndef HAVE_PIXMAN
    std::printf("(pixman not found: its column stays 0)\n");
#endif
    const Stroke strokes[] = {
        {"across, normal edge", 0, 540, 1919, 540, 1},
        {"across, repeating edge", 0, 540, 1919, 540, kPaintEdgeBuildUp},
        {"diagonal, normal edge", 300, 100, 300 + 1920 / std::sqrt(2.0), 100 + 1920 / std::sqrt(2.0), 1},
        {"diagonal, repeating edge", 300, 100, 300 + 1920 / std::sqrt(2.0), 100 + 1920 / std::sqrt(2.0),
         kPaintEdgeBuildUp},
    };
    std::printf("dabs/s and segment times include each segment's display update; the commit composites the\n"
                "dirty tiles; the alpha-plane snapshot that the first commit of an undo step takes is shown apart\n\n");
    std::printf("%-26s %6s %10s %9s %9s %9s %10s %9s %9s %9s %8s %8s\n", "stroke", "dabs", "dabs/s", "seg ms", "worst ms",
                "commit ms", "commit MP/s", "snap ms", "pixman ms", "loop ms", "/pixman", "/loop");
    for (const Stroke& s : strokes) {
        Figures best;
        for (int round = 0; round < 5; ++round) {
            const Figures f = run(s, brush);
            // The round with the smallest stroke plus commit time is kept whole, so the figures in
            // a row belong together. Round 0 is taken without comparison, because the zeros in a
            // new Figures could not be beaten.
            if (round == 0 || f.segmentMs + f.commitMs < best.segmentMs + best.commitMs) best = f;
        }
        const double perSegment = best.segmentMs / best.segments;
        // 120 dabs in 12 ms would show as 10,000 dabs per second. The last two columns divide the
        // commit by each reference, so below 1 means the commit was faster.
        std::printf("%-26s %6d %10.0f %9.2f %9.2f %9.2f %10.1f %9.2f %9.2f %9.2f %8.2f %8.2f\n", s.name, best.dabs,
                    best.dabs / (best.dabMs / 1000), perSegment, best.worstSegmentMs, best.commitMs,
                    best.dirtyPixels / best.commitMs / 1000, best.snapshotMs, best.pixmanMs, best.loopMs,
                    best.pixmanMs > 0 ? best.commitMs / best.pixmanMs : 0, best.commitMs / best.loopMs);
    }
    std::printf("\naims: a segment under 4 ms, a stroke's commit within one 60 Hz frame (16.7 ms) and within 4 x pixman\n");
    // The brush points at the tip, so it is freed after the last stroke; the benchmarks that
    // follow are not given this brush.
    CorvanePlaneFree(tip);
    RunSelectionBench();
    RunTransformBench();
    RunLayersBench();
    return 0;
}
