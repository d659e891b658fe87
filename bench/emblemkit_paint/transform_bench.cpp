// The live free transformation: a 1920 x 1080 picture turned 30 degrees,
// scaled to 80 % with a mild perspective, rendered into a 1920 x 1080 paint
// engine with a display image (the step each drag tick and the preview timer
// run: cancel, warp, composite, display update), beside pixman compositing the
// same picture through the same projective transform, nearest sample, OVER.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "free_transform.h"
#include "paint_engine.h"
#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

constexpr int kW = 1920, kH = 1080;

void fillPicture(WrenImage* im) {
    for (int y = 0; y < kH; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
        for (int x = 0; x < kW; ++x)
            row[x] = 0xFF000000u | uint32_t((x * 3 + y) & 255) << 16 | uint32_t((x ^ y) & 255) << 8 | uint32_t(y & 255);
    }
}

#ifdef HAVE_PIXMAN
// The map from the destination onto the picture (the inverse of the picture's
// rectangle onto the quadrilateral), for pixman.
bool inverseOfQuad(const double* qx, const double* qy, double w, double h, double out[3][3]) {
    const double sx = qx[0] - qx[1] + qx[2] - qx[3], sy = qy[0] - qy[1] + qy[2] - qy[3];
    const double dx1 = qx[1] - qx[2], dx2 = qx[3] - qx[2], dy1 = qy[1] - qy[2], dy2 = qy[3] - qy[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den, k = (dx1 * sy - sx * dy1) / den;
    // Unit square to quad, after the picture to the unit square.
    double m[3][3] = {{(qx[1] - qx[0] + g * qx[1]) / w, (qx[3] - qx[0] + k * qx[3]) / h, qx[0]},
                      {(qy[1] - qy[0] + g * qy[1]) / w, (qy[3] - qy[0] + k * qy[3]) / h, qy[0]},
                      {g / w, k / h, 1}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (det == 0) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}
#endif

}  // namespace

void RunTransformBench() {
    WrenImage* doc = WrenImageCreate(kW, kH, 1);
    WrenImage* display = WrenImageCreate(kW, kH, 1);
    WrenImage* picture = WrenImageCreate(kW, kH, 1);
    WrenImageFillPixel(doc, 0xFF204060);
    fillPicture(picture);
    PaintEngine* e = PaintEngineCreate(doc);
    PaintEngineAttachDisplay(e, display);
    FreeTransform* s = FreeTransformCreate(0, 0, kW, kH, WrenImageAddRef(picture), 1);
    const double scale = 80, angle = 30, px = 0.6, py = -0.4;  // perspectives x 10000
    PaintEngineSetTransform2D(s, nullptr, nullptr, &scale, &scale, nullptr, nullptr, &angle, &px, &py);
    double qx[4], qy[4];
    FreeTransformGetCorners(s, qx, qy);

    constexpr int kRounds = 20;
    double engineMs = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        const auto t = Clock::now();
        FreeTransformRenderIntoEngine(e, s, 1, 1, 1, 1, 255);
        engineMs = std::min(engineMs, msSince(t));
    }
    double pixmanMs = 0;
#ifdef HAVE_PIXMAN
    std::vector<uint32_t> target(size_t(kW) * kH, 0xFF204060);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, target.data(), kW * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, picture->pixels, picture->stride);
    double inv[3][3];
    if (inverseOfQuad(qx, qy, kW, kH, inv)) {
        // 16.16 entries: the matrix is scaled as a whole (the same projective map)
        // so that its perspective row keeps some precision.
        pixman_f_transform f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) f.m[r][c] = inv[r][c] * 8;
        pixman_transform_t fixed;
        if (pixman_transform_from_pixman_f_transform(&fixed, &f)) {
            pixman_image_set_transform(src, &fixed);
            pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixmanMs = 1e9;
            for (int i = 0; i < kRounds; ++i) {
                const auto t = Clock::now();
                pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
                pixmanMs = std::min(pixmanMs, msSince(t));
            }
        }
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
#endif
    std::printf("\nFree transformation: %d x %d picture turned 30 degrees, scaled to 80 %%, mild perspective,\n"
                "rendered into a %d x %d engine with a display image (best of %d)\n", kW, kH, kW, kH, kRounds);
    std::printf("%-34s %9s %9s %8s\n", "step", "ms", "pixman ms", "/pixman");
    std::printf("%-34s %9.2f %9.2f %8.2f\n", "render into the engine", engineMs, pixmanMs,
                pixmanMs > 0 ? engineMs / pixmanMs : 0);
    std::printf("aims: under 33 ms (a preview at 30 per second) and within 3 x pixman\n");
    FreeTransformDestroy(&s);
    PaintEngineDestroy(&e);
    WrenImageFree(picture);
    WrenImageFree(display);
    WrenImageFree(doc);
}
