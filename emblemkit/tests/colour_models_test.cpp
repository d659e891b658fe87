// RGB to HLS and HSV and back.
#include <gtest/gtest.h>

#include "paint_colour_models.h"

// Converts colours between RGB on a 0 to 255 scale and HLS or HSV with the hue in degrees and the
// other two in percent. Known colours and edge cases are compared almost exactly, and a coarse
// grid of colours is then sent through both models and back. Greys have no hue of their own, so
// the hue argument is input as well as output and must be set before a conversion from RGB.
TEST(ColourModels, HlsOfKnownColours) {
    struct Case {
        double r, g, b;
        double hueIn;
        double hue, lightness, saturation;
    } cases[] = {
        {0, 0, 0, 77, 77, 0, 0},          // black keeps the hue passed in
        {255, 255, 255, 200, 200, 100, 0},  // white too
        {128, 128, 128, 33, 33, 128 / 2.55, 0},
        {255, 0, 0, 99, 0, 50, 100},
        {0, 255, 0, 0, 120, 50, 100},
        {0, 0, 255, 0, 240, 50, 100},
        {255, 0, 255, 0, 300, 50, 100},
    };
    for (const Case& c : cases) {
        double h = c.hueIn, l = -1, s = -1;
        PaintRgbToHls(&h, &l, &s, c.r, c.g, c.b);
        EXPECT_NEAR(h, c.hue, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(l, c.lightness, 1e-9);
        EXPECT_NEAR(s, c.saturation, 1e-9);
    }
}

TEST(ColourModels, HlsToRgbFoldsTheHueOnce) {
    struct Case {
        double hue;
        double r, g, b;
    } cases[] = {{120, 0, 255, 0}, {480, 0, 255, 0}, {-120, 0, 0, 255}, {240, 0, 0, 255}, {0, 255, 0, 0}};
    // The arguments after the hue are lightness, then saturation. A hue outside the circle is
    // moved by one turn: 480 becomes 120 and -120 becomes 240.
    for (const Case& c : cases) {
        double r, g, b;
        PaintHlsToRgb(&r, &g, &b, c.hue, 50, 100);
        EXPECT_NEAR(r, c.r, 1e-9) << c.hue;
        EXPECT_NEAR(g, c.g, 1e-9) << c.hue;
        EXPECT_NEAR(b, c.b, 1e-9) << c.hue;
    }
    double r, g, b;
    PaintHlsToRgb(&r, &g, &b, 77, 50, 0);  // no saturation: grey
    EXPECT_DOUBLE_EQ(r, 127.5);
    EXPECT_DOUBLE_EQ(g, 127.5);
    EXPECT_DOUBLE_EQ(b, 127.5);
}

TEST(ColourModels, HsvSectors) {
    double r0, g0, b0, r1, g1, b1;
    PaintHsvToRgb(&r0, &g0, &b0, 0, 60, 80);
    PaintHsvToRgb(&r1, &g1, &b1, 360, 60, 80);  // sector 6 is sector 0
    EXPECT_DOUBLE_EQ(r0, r1);
    EXPECT_DOUBLE_EQ(g0, g1);
    EXPECT_DOUBLE_EQ(b0, b1);
    // The hue starts at 42 and must survive both the grey and the black conversion.
    double h = 42, s = -1, v = -1;
    PaintRgbToHsv(&h, &s, &v, 40, 40, 40);
    EXPECT_EQ(h, 42);
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(v, 40 / 2.55, 1e-9);
    PaintRgbToHsv(&h, &s, &v, 0, 0, 0);
    EXPECT_EQ(h, 42);
    PaintRgbToHsv(&h, &s, &v, 255, 128, 0);
    // Between red and yellow the hue grows with green, here to about 30.1 degrees.
    EXPECT_NEAR(h, 128 / 255.0 * 60, 1e-9);
    EXPECT_NEAR(s, 100, 1e-9);
}

TEST(ColourModels, GridRoundTrips) {
    // Steps of 17 hit both 0 and 255 and give 16 levels per channel, 4096 colours.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                // h needs a starting value because the greys on the grid leave it as passed.
                double h = 0, l, s, R, G, B;
                PaintRgbToHls(&h, &l, &s, r, g, b);
                PaintHlsToRgb(&R, &G, &B, h, l, s);
                ASSERT_NEAR(R, r, 0.5) << r << "," << g << "," << b;
                ASSERT_NEAR(G, g, 0.5);
                ASSERT_NEAR(B, b, 0.5);
                double hv = 0, sv, vv;
                PaintRgbToHsv(&hv, &sv, &vv, r, g, b);
                PaintHsvToRgb(&R, &G, &B, hv, sv, vv);
                ASSERT_NEAR(R, r, 0.5) << "hsv " << r << "," << g << "," << b;
                ASSERT_NEAR(G, g, 0.5);
                ASSERT_NEAR(B, b, 0.5);
            }
}
