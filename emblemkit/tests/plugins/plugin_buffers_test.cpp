// Plug-in buffers: their shape from what a plug-in asks, packing planes of the
// layer's pixels, writing an output back, the mask copy, and the colour spaces
// of the colour services.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filter_plugin.h"
#include "plugin_buffers.h"
#include "plugin_colours.h"

namespace {

PluginPlaneRequest Request(int16_t top, int16_t left, int16_t bottom, int16_t right, int lo = 0, int hi = 3,
                           int pre = 0, int post = 0) {
    return PluginPlaneRequest{{top, left, bottom, right}, lo, hi, pre, post};
}

// A 4 x 3 image whose pixel (x, y) has blue x, green y, red 10 + x + 4y, alpha 200 + x.
struct Image {
    std::vector<uint32_t> pixels;
    Image() : pixels(12) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                pixels[y * 4 + x] = uint32_t(200 + x) << 24 | uint32_t(10 + x + 4 * y) << 16 | uint32_t(y) << 8 | x;
    }
    PluginImagePixels view() const { return {reinterpret_cast<const uint8_t*>(pixels.data()), 16, 4, 3}; }
};
constexpr PluginArea kWhole{0, 0, 4, 3};

std::vector<uint8_t> Pack(const Image& image, const PluginPlaneRequest& q, PluginArea area = kWhole, int dummy = 0,
                          int padding = 0) {
    PluginBufferShape s{};
    EXPECT_EQ(ShapePluginBuffer(q, 1 << 20, &s), PluginBufferVerdict::Ready);
    std::vector<uint8_t> out(size_t(s.bytes), 0xEE);
    PackPluginBuffer(image.view(), area, s, dummy, padding, out.data());
    return out;
}

}  // namespace

TEST(PluginBufferShape, EmptyRefusedAndSizedInSixtyFourBits) {
    const int64_t maxSpace = 4 * 3 * 16;
    struct Case {
        PluginPlaneRequest q;
        PluginBufferVerdict verdict;
        int32_t rowBytes;
        const char* what;
    } cases[] = {
        {Request(0, 0, 3, 4), PluginBufferVerdict::Ready, 16, "all planes"},
        {Request(0, 0, 3, 4, 1, 2, 1, 2), PluginBufferVerdict::Ready, 20, "two planes, three dummies"},
        {Request(0, 0, 0, 4), PluginBufferVerdict::Empty, 0, "no rows"},
        {Request(5, 5, 2, 2), PluginBufferVerdict::Empty, 0, "inverted"},
        {Request(5, 5, 2, 2, 0, 7), PluginBufferVerdict::Empty, 0, "inverted, whatever its planes"},
        {Request(0, 0, 3, 4, 0, 7), PluginBufferVerdict::Refused, 0, "planes 0-7"},
        {Request(0, 0, 3, 4, -1, 2), PluginBufferVerdict::Refused, 0, "plane -1"},
        {Request(0, 0, 3, 4, 2, 1), PluginBufferVerdict::Refused, 0, "high below low"},
        {Request(0, 0, 3, 4, 0, 3, -2), PluginBufferVerdict::Refused, 0, "negative dummies"},
        {Request(-10, -10, 32767, 32767), PluginBufferVerdict::Refused, 0, "beyond the maximum space"},
        {Request(0, 0, 3, 4, 0, 3, 32767, 32767), PluginBufferVerdict::Refused, 0, "dummies beyond it"},
    };
    for (const Case& c : cases) {
        PluginBufferShape s{};
        EXPECT_EQ(ShapePluginBuffer(c.q, maxSpace, &s), c.verdict) << c.what;
        if (c.verdict == PluginBufferVerdict::Ready) {
            EXPECT_EQ(s.rowBytes, c.rowBytes) << c.what;
            EXPECT_EQ(s.bytes, int64_t(c.rowBytes) * 3) << c.what;
        }
    }
    // 32 bits would wrap: 32,777 x 32,777 x 4 bytes is over 4 GiB.
    PluginBufferShape s{};
    EXPECT_EQ(ShapePluginBuffer(Request(-10, -10, 32767, 32767), INT32_MAX, &s), PluginBufferVerdict::Refused);
    EXPECT_EQ(ShapePluginMask(PluginRect16{-10, -10, 32767, 32767}, INT32_MAX, &s), PluginBufferVerdict::Ready);
    EXPECT_EQ(s.bytes, int64_t(32777) * 32777);
    EXPECT_EQ(ShapePluginMask(PluginRect16{0, 0, 3, 4}, 11, &s), PluginBufferVerdict::Refused);
}

TEST(PluginBufferPacking, PlanesInOrderDummiesAndPadding) {
    const Image image;
    // Planes 0-3: red, green, blue, alpha of each pixel.
    std::vector<uint8_t> all = Pack(image, Request(1, 2, 3, 4));
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ((std::vector<uint8_t>(all.begin(), all.begin() + 8)),
              (std::vector<uint8_t>{16, 1, 2, 202, 17, 1, 3, 203}));
    EXPECT_EQ((std::vector<uint8_t>(all.begin() + 8, all.end())),
              (std::vector<uint8_t>{20, 2, 2, 202, 21, 2, 3, 203}));
    // Planes 1-2 give green then blue; a pre-dummy plane carries the dummy value.
    EXPECT_EQ(Pack(image, Request(0, 1, 1, 3, 1, 2, 1, 0), kWhole, 0x1D7),
              (std::vector<uint8_t>{0xD7, 0, 1, 0xD7, 0, 2}));
    // Pixels outside the filter rectangle are all padding bytes (here the rectangle
    // leaves the image to the left and below).
    EXPECT_EQ(Pack(image, Request(2, -1, 4, 1, 0, 1, 0, 1), kWhole, 7, 0x1F2),
              (std::vector<uint8_t>{0xF2, 0xF2, 0xF2, 18, 2, 7, 0xF2, 0xF2, 0xF2, 0xF2, 0xF2, 0xF2}));
    // A filter rectangle smaller than the image pads the rest too.
    EXPECT_EQ(Pack(image, Request(0, 0, 1, 2, 3, 3), PluginArea{1, 0, 4, 3}, 0, 9), (std::vector<uint8_t>{9, 201}));
}

TEST(PluginBufferPacking, WriteBackTakesOnlyTheRequestedPlanesInsideTheArea) {
    Image image;
    const Image before;
    PluginBufferShape s{};
    ASSERT_EQ(ShapePluginBuffer(Request(0, 2, 2, 5, 1, 2, 1, 1), 1 << 20, &s), PluginBufferVerdict::Ready);
    std::vector<uint8_t> buffer(size_t(s.bytes));
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(100 + i);
    UnpackPluginBuffer(reinterpret_cast<uint8_t*>(image.pixels.data()), 16, PluginArea{0, 0, 4, 1}, s,
                       buffer.data());
    // Row 0, columns 2 and 3: green and blue from the buffer, red and alpha kept;
    // column 4 lies outside the image and row 1 outside the area.
    EXPECT_EQ(image.pixels[2], (before.pixels[2] & 0xFFFF0000u) | 101u << 8 | 102u);
    EXPECT_EQ(image.pixels[3], (before.pixels[3] & 0xFFFF0000u) | 105u << 8 | 106u);
    for (int i : {0, 1, 4, 5, 6, 7, 8}) EXPECT_EQ(image.pixels[i], before.pixels[i]) << i;

    // All four planes come back as stored blue, green, red, alpha.
    ASSERT_EQ(ShapePluginBuffer(Request(2, 0, 3, 1), 1 << 20, &s), PluginBufferVerdict::Ready);
    const uint8_t rgba[4] = {1, 2, 3, 4};
    UnpackPluginBuffer(reinterpret_cast<uint8_t*>(image.pixels.data()), 16, kWhole, s, rgba);
    EXPECT_EQ(image.pixels[8], 0x04010203u);
}

TEST(PluginBufferPacking, MaskCopiesTheRectangleAndPadsOutside) {
    const uint8_t mask[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    PluginBufferShape s{};
    ASSERT_EQ(ShapePluginMask(PluginRect16{1, 2, 4, 5}, 1 << 20, &s), PluginBufferVerdict::Ready);
    std::vector<uint8_t> out(size_t(s.bytes));
    PackPluginMask(&mask[0][0], 4, 4, 3, kWhole, s, 0xF2, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{7, 8, 0xF2, 11, 12, 0xF2, 0xF2, 0xF2, 0xF2}));
}

TEST(PluginColourSpaces, ConversionsThroughRgb) {
    struct Case {
        int16_t in[4];
        int32_t from, to;
        int16_t out[4];
        const char* what;
    } cases[] = {
        {{255, 0, 0, 0}, PLUGIN_SPACE_RGB, PLUGIN_SPACE_HSL, {0, 255, 128, 0}, "red to HSL"},
        {{0, 0, 255, 0}, PLUGIN_SPACE_RGB, PLUGIN_SPACE_HSB, {240, 255, 255, 0}, "blue to HSB"},
        {{120, 255, 128, 0}, PLUGIN_SPACE_HSL, PLUGIN_SPACE_RGB, {0, 255, 1, 0}, "green from HSL"},
        {{60, 255, 255, 0}, PLUGIN_SPACE_HSB, PLUGIN_SPACE_RGB, {255, 255, 0, 0}, "yellow from HSB"},
        {{200, 40, 90, 0}, PLUGIN_SPACE_RGB, PLUGIN_SPACE_GREY, {120, 0, 0, 0}, "grey: mean of largest and smallest"},
        {{77, 0, 0, 0}, PLUGIN_SPACE_GREY, PLUGIN_SPACE_RGB, {77, 77, 77, 0}, "grey into all three"},
        {{77, 0, 0, 0}, PLUGIN_SPACE_GREY, PLUGIN_SPACE_HSB, {0, 0, 77, 0}, "grey to HSB"},
        {{1, 2, 3, 4}, PLUGIN_SPACE_RGB, PLUGIN_SPACE_RGB, {1, 2, 3, 4}, "same space"},
    };
    for (const Case& c : cases) {
        int16_t v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_TRUE(ConvertPluginColour(v, c.from, c.to)) << c.what;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.out[i], 1) << c.what << " component " << i;
    }
    int16_t v[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ConvertPluginColour(v, 2, PLUGIN_SPACE_RGB));
    EXPECT_FALSE(ConvertPluginColour(v, PLUGIN_SPACE_RGB, 3));
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 10);
}
