#include <gtest/gtest.h>

#include <vector>

#include "image_ops.h"

using namespace solidtype;

namespace {

std::vector<std::uint8_t> Solid(int w, int h, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t a) {
    std::vector<std::uint8_t> v(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < v.size(); i += 4) {
        v[i] = b0;
        v[i + 1] = b1;
        v[i + 2] = b2;
        v[i + 3] = a;
    }
    return v;
}

}  // namespace

TEST(Downsample, CoverageAlphaCountsTheRimSamples) {
    // 3 x 2 output pixels from a fully covered 12 x 8 image.
    auto img = Solid(12, 8, 10, 20, 30, 255);
    std::vector<std::uint8_t> out(3 * 2 * 4);
    Downsample4x(img.data(), out.data(), 3, 2);
    // Bottom-left: no row below and no column to the left: 24 of 32 samples.
    EXPECT_EQ(out[3], 191);
    // Bottom middle: 28 samples; none of the six has all 32 in a 3 x 2 image.
    EXPECT_EQ(out[4 + 3], 255 * 28 / 32);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 30);

    auto big = Solid(12, 12, 1, 2, 3, 255);
    std::vector<std::uint8_t> o3(3 * 3 * 4);
    Downsample4x(big.data(), o3.data(), 3, 3);
    EXPECT_EQ(o3[4 * 4 + 3], 255);  // the middle pixel has all 32

    auto one = Solid(4, 4, 0, 0, 0, 255);
    Downsample4x(one.data(), one.data(), 1, 1);
    EXPECT_EQ(one[3], 127);  // 16 samples, in place
}

TEST(Downsample, AveragesOnlyCoveredSamples) {
    auto img = Solid(4, 4, 0, 0, 0, 0);
    // Half the block covered, in two colours.
    for (int i = 0; i < 8; ++i) {
        img[4 * i] = i < 4 ? 100 : 201;
        img[4 * i + 3] = 255;
    }
    std::vector<std::uint8_t> out(4);
    Downsample4x(img.data(), out.data(), 1, 1);
    EXPECT_EQ(out[0], (4 * 100 + 4 * 201) / 8);
    EXPECT_EQ(out[3], 255 * 8 / 32);

    auto empty = Solid(8, 8, 9, 9, 9, 0);
    Downsample4x(empty.data(), empty.data(), 2, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(empty[4 * i + 3], 0);
}

TEST(Combine, RaisedTakesTheFaceFillInsetTakesTheMaskAsAlpha) {
    std::vector<std::uint8_t> colour = {1, 2, 3, 255, 4, 5, 6, 0};
    const std::vector<std::uint8_t> mask = {128, 0, 0, 0, 0, 0, 0, 0};
    const Rgba8 face{{7, 8, 9, 255}};
    auto raised = colour;
    CombinePasses(raised.data(), mask.data(), 2, false, face);
    EXPECT_EQ(raised, (std::vector<std::uint8_t>{7, 8, 9, 255, 4, 5, 6, 0}));
    auto inset = colour;
    CombinePasses(inset.data(), mask.data(), 2, true, face);
    EXPECT_EQ(inset, (std::vector<std::uint8_t>{1, 2, 3, 128, 4, 5, 6, 0}));
}

TEST(FaceFill, MeanOfFirstSixteenOrBrightest) {
    auto sw = Solid(14, 14, 0, 0, 0, 255);
    for (int i = 0; i < 16; ++i) sw[4 * i] = static_cast<std::uint8_t>(i * 10);  // sum 1200
    sw[4 * 100 + 1] = 250;
    sw[4 * 120 + 1] = 250;  // a tie: the first wins
    sw[4 * 120 + 2] = 0;
    Rgba8 mean = FaceFillFromSwatch(sw.data(), 196, true);
    EXPECT_EQ(mean.b[0], 1200 / 16);
    EXPECT_EQ(mean.b[1], 0);
    EXPECT_EQ(mean.b[3], 255);
    sw[4 * 100 + 0] = 5;
    Rgba8 bright = FaceFillFromSwatch(sw.data(), 196, false);
    EXPECT_EQ(bright.b[0], 5);
    EXPECT_EQ(bright.b[1], 250);
}

TEST(Project, OrthographicMapsTheBoundsOntoTheViewport) {
    // glOrtho(-2, 102, -2, 102, -1000, 1000), column-major.
    double pr[16] = {0};
    pr[0] = 2.0 / 104;
    pr[5] = 2.0 / 104;
    pr[10] = -2.0 / 2000;
    pr[12] = -(102 + -2) / 104.0;
    pr[13] = -(102 + -2) / 104.0;
    pr[15] = 1;
    double mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int vp[4] = {0, 0, 208, 208};
    double x = 0, y = 0;
    ProjectPoint(0, 100, 0, mv, pr, vp, x, y);
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, 204, 1e-9);
    double zero[16] = {0};
    x = y = 7;
    ProjectPoint(1, 1, 1, mv, zero, vp, x, y);
    EXPECT_EQ(x, 7);  // clip w of 0 leaves the outputs
}

TEST(Downsample, StridedSourceIgnoresSamplesPastTheImage) {
    // An 8 x 4 sample image inside rows of 12: the 4 extra columns are covered
    // garbage that must not count, nor be touched by the combine.
    auto img = Solid(12, 4, 0, 0, 0, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 12; ++c) {
            std::uint8_t* p = &img[4 * (r * 12 + c)];
            if (c >= 8) {
                p[0] = 99;
                p[3] = 255;
            }
        }
    const auto mask = Solid(12, 4, 200, 0, 0, 0);
    CombinePasses(img.data(), mask.data(), 12, 8, 4, false, Rgba8{{40, 50, 60, 255}});
    EXPECT_EQ(img[4 * 8], 99);  // past the image: untouched
    std::vector<std::uint8_t> out(2 * 4);
    Downsample4x(img.data(), 12, out.data(), 2, 1);
    EXPECT_EQ(out[4 + 0], 40);
    EXPECT_EQ(out[4 + 3], 255 * 20 / 32);  // the right pixel: its block and the left rim
}
