// Quadrilaterals with double corners against the utility library's integer ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "corvane_warp.h"
#include "wrenmix.h"

namespace {

// The corners are x, y pairs in order around the shape, the layout the integer functions take.
struct Corners {
    const char* what;
    int32_t q[8];
};

// No expected verdict is stored: both libraries judge each shape and only their agreement counts,
// so a new shape needs no answer worked out by hand.
const Corners kCorners[] = {
    {"square", {0, 0, 10, 0, 10, 10, 0, 10}},
    {"counter-clockwise", {0, 0, 0, 10, 10, 10, 10, 0}},
    {"bow tie", {0, 0, 10, 10, 10, 0, 0, 10}},
    {"three in a line", {0, 0, 5, 0, 10, 0, 0, 10}},
    {"concave", {0, 0, 10, 0, 3, 3, 0, 10}},
    {"one point twice", {0, 0, 0, 0, 10, 10, 0, 10}},
    {"perspective", {3, 1, 27, 4, 22, 19, 5, 15}},
    {"rotated", {20, 2, 29, 18, 12, 28, 2, 11}},
    {"beyond the image", {-15, -7, 40, 2, 44, 40, -3, 33}},
};

// Turns the interleaved pairs into the separate x and y arrays that the double functions take;
// both need room for 4 values.
void split(const int32_t* q, double* x, double* y) {
    for (int i = 0; i < 4; ++i) {
        x[i] = q[2 * i];
        y[i] = q[2 * i + 1];
    }
}

// Alpha varies from pixel to pixel and the lower bytes hold column and row, so a wrong sample or a
// changed alpha shows up: x = 2, y = 1 gives 74 + 11 = 85, hence 0x55000201. The caller frees the
// image.
WrenImage* pattern(int w, int h) {
    WrenImage* im = WrenImageCreate(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride)[x] =
                uint32_t((x * 37 + y * 11) & 255) << 24 | uint32_t(x) << 8 | uint32_t(y);
    return im;
}

// Copies row by row through the stride, so padding bytes never enter a comparison.
std::vector<uint32_t> pixelsOf(const WrenImage* im) {
    std::vector<uint32_t> out;
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) +
                                                            ptrdiff_t(y) * im->stride)[x]);
    return out;
}

}  // namespace

TEST(CorvaneQuad, VerdictsAndPixelsAgreeWithTheIntegerQuadrilaterals) {
    WrenImage* src = pattern(12, 9);
    // The integer warp needs a source quadrilateral; these corners span the whole 12 x 9 image,
    // since the double version is given none.
    const int32_t srcQuad[8] = {0, 0, 12, 0, 12, 9, 0, 9};
    for (const Corners& c : kCorners) {
        double x[4], y[4];
        split(c.q, x, y);
        // Passing the same corners as source and destination makes the integer verdict depend on
        // this one shape.
        EXPECT_EQ(CorvaneQuadUsable(x, y) != 0, WrenQuadCheck(c.q, c.q, nullptr) != 0) << c.what;
        WrenImage* a = WrenImageCreate(32, 30, 1);
        WrenImage* b = WrenImageCreate(32, 30, 1);
        const int32_t okA = CorvaneQuadWarp(a, src, 0, x, y);
        const int32_t okB = WrenQuadWarp(b, src, srcQuad, c.q);
        EXPECT_EQ(okA, okB) << c.what;
        // Compared after a refusal too, so both functions must then leave the same destination
        // contents.
        EXPECT_EQ(pixelsOf(a), pixelsOf(b)) << c.what;
        WrenImageFree(a);
        WrenImageFree(b);
    }
    WrenImageFree(src);
}

TEST(CorvaneQuad, CornersMustBeFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    double x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 10, 10};
    EXPECT_NE(CorvaneQuadUsable(x, y), 0);
    for (double bad : {nan, inf, -inf}) {
        for (int i = 0; i < 8; ++i) {
            // One coordinate is spoiled at a time in a fresh, usable square: i = 0 to 3 picks an
            // x, 4 to 7 a y, so 5 spoils by[1].
            double bx[4] = {0, 10, 10, 0}, by[4] = {0, 0, 10, 10};
            (i < 4 ? bx[i] : by[i - 4]) = bad;
            EXPECT_EQ(CorvaneQuadUsable(bx, by), 0) << i;
            WrenImage* im = WrenImageCreate(4, 4, 1);
            EXPECT_EQ(CorvaneQuadWarp(im, im, 0, bx, by), 0);
            WrenImageFree(im);
        }
    }
    EXPECT_EQ(CorvaneQuadUsable(nullptr, y), 0);
}

TEST(CorvaneQuad, HalfPixelCornersAndFarCornersStayInTheDestination) {
    // A 2 x 2 source onto half-pixel corners: pixel centres decide.
    WrenImage* src = WrenImageCreate(2, 2, 1);
    WrenImageFillPixel(src, 0x80FF0000);
    WrenImage* dst = WrenImageCreate(6, 6, 1);
    // Pixel 1 has its centre at 1.5, right on the first corner, and maps to source 0. Pixel 4 has
    // its centre at 4.5 and maps to (4.5 - 1.5) * 2 / 3 = 2, one past the last source column, so
    // only pixels 1 to 3 are filled.
    const double x[4] = {1.5, 4.5, 4.5, 1.5}, y[4] = {1.5, 1.5, 4.5, 4.5};
    ASSERT_EQ(CorvaneQuadWarp(dst, src, 0, x, y), 1);
    std::vector<uint32_t> p = pixelsOf(dst);
    EXPECT_EQ(p[0 * 6 + 0], 0u);
    EXPECT_EQ(p[1 * 6 + 1], 0x80FF0000u) << "a centre on the top-left corner is inside";
    EXPECT_EQ(p[2 * 6 + 2], 0x80FF0000u) << "straight alpha kept";
    EXPECT_EQ(p[3 * 6 + 3], 0x80FF0000u);
    EXPECT_EQ(p[4 * 6 + 4], 0u) << "a centre on the far corner samples past the source";
    EXPECT_EQ(p[1 * 6 + 5], 0u);
    // Corners far beyond the destination on every side cover all of it.
    const double fx[4] = {-1e9, 1e9, 1e9, -1e9}, fy[4] = {-1e9, -1e9, 1e9, 1e9};
    ASSERT_EQ(CorvaneQuadWarp(dst, src, 0, fx, fy), 1);
    p = pixelsOf(dst);
    for (uint32_t v : p) EXPECT_EQ(v, 0x80FF0000u);
    WrenImageFree(src);
    WrenImageFree(dst);
}
