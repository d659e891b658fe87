/*
 * Checks the box blur of a byte image against a slow, direct calculation of the same means.
 * Further cases pin down how the radii, the rectangle and the row padding limit what changes, and
 * that images with impossible sizes are left as they were.
 */
#include "corvane_soften.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Mean of the pixels within the radii, those outside the image left out.
std::vector<uint8_t> ReferenceBlur(const std::vector<uint8_t>& src, int w, int h, int pitch, int rx, int ry) {
    // Separable, rounding after each pass, as the operation works.
    std::vector<uint8_t> a = src, b = src;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int s = 0, n = 0;
            // The window is cut at the edges and n counts what is left: at x = 0 with rx = 1 it is
            // two pixels. It is never empty, as x itself belongs to it.
            for (int i = std::max(0, x - rx); i <= std::min(w - 1, x + rx); ++i, ++n) s += src[y * pitch + i];
            a[y * pitch + x] = uint8_t((s + n / 2) / n);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int s = 0, n = 0;
            for (int j = std::max(0, y - ry); j <= std::min(h - 1, y + ry); ++j, ++n) s += a[j * pitch + x];
            b[y * pitch + x] = uint8_t((s + n / 2) / n);
        }
    return b;
}

TEST(CorvaneSoften, BoxBlurOfBothRadiiClippedToTheImage) {
    // The pitch exceeds the width by three bytes, so code that mistakes one for the other fails.
    const int w = 13, h = 9, pitch = 16;
    std::vector<uint8_t> px(pitch * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * pitch + x] = uint8_t((x * 37 + y * 91) % 256);
    // Radius 0 leaves that direction unblurred, and 20 is larger than the image, so each window
    // then spans a whole row or column.
    for (auto [rx, ry] : {std::pair{1, 1}, {3, 0}, {0, 2}, {20, 20}}) {
        std::vector<uint8_t> img = px;
        CorvaneByteImage im{img.data(), w, h, pitch, 0, 0};
        const int32_t rect[4] = {0, 0, w, h};
        CorvaneSoftenBytes(&im, rect, rx, ry, 0);
        EXPECT_EQ(img, ReferenceBlur(px, w, h, pitch, rx, ry)) << rx << "," << ry;
        for (int y = 0; y < h; ++y)
            for (int x = w; x < pitch; ++x) EXPECT_EQ(img[y * pitch + x], 0);  // padding untouched
    }
    // A single bright pixel spreads evenly over its 3 x 3 box.
    std::vector<uint8_t> dot(25, 0);
    // Byte 12 is the centre (2, 2). The row pass gives 180 / 3 = 60 and the column pass 60 / 3 =
    // 20. The rectangle reaches far outside and is clipped.
    dot[12] = 180;
    CorvaneByteImage im{dot.data(), 5, 5, 5, 0, 0};
    const int32_t all[4] = {-10, -10, 100, 100};
    CorvaneSoftenBytes(&im, all, 1, 1, 0);
    EXPECT_EQ(dot[6], 20);
    EXPECT_EQ(dot[12], 20);
    EXPECT_EQ(dot[0], 0);
}

TEST(CorvaneSoften, RectangleLimitsTheChangeAndBadImagesAreLeftAlone) {
    std::vector<uint8_t> px(8 * 8, 0);
    px[3 * 8 + 3] = 255;
    std::vector<uint8_t> img = px;
    CorvaneByteImage im{img.data(), 8, 8, 8, 0, 0};
    // Only columns 3 and 4 may change. The bright pixel in column 3 would otherwise spread into
    // columns 1 and 2 with radius 2.
    const int32_t rect[4] = {3, 0, 5, 8};
    CorvaneSoftenBytes(&im, rect, 2, 2, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img[y * 8 + x], 0);
    EXPECT_LT(img[3 * 8 + 3], 255);
    // No columns, negative height, and a pitch shorter than a row.
    struct Bad {
        int w, h, pitch;
    } bad[] = {{0, 8, 8}, {8, -1, 8}, {8, 8, 7}};
    for (Bad b : bad) {
        std::vector<uint8_t> copy = px;
        CorvaneByteImage bi{copy.data(), b.w, b.h, b.pitch, 0, 0};
        const int32_t r[4] = {0, 0, 8, 8};
        CorvaneSoftenBytes(&bi, r, 1, 1, 0);
        EXPECT_EQ(copy, px);
    }
}

}  // namespace
