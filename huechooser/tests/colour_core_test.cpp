/*
 * Checks the colour arithmetic without opening a window: channel conversions, the legal-colour
 * tables and search, the field and slider images, and dithering to a palette. Most image tests
 * fill in a Picker, set the current channel and its values, build an image and read single pixels
 * back. The order matters, because a build draws from whatever the state holds at that moment.
 * Expected values are mostly exact, with ranges where scaling or error diffusion spreads the
 * result.
 */
#include "colour_models.h"
#include "dither.h"
#include "field_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace huechooser;

namespace {

// A picker state with its images, identity tables and a colour of its own.
struct Picker {
    PickerState st;
    ColourRef colour = 0;
    std::vector<uint8_t> field = std::vector<uint8_t>(kFieldImageBytes);
    std::vector<uint8_t> slider = std::vector<uint8_t>(kSliderImageBytes);
    // The state points into this object's own members, so a copied Picker would still draw into
    // the buffers of the first one.
    Picker() {
        st.colour = &colour;
        st.fieldImage = field.data();
        st.sliderImage = slider.data();
        // Steps of one advance the colour by one unit per pixel, which gives the images their full
        // size.
        st.xSteps256 = st.xSteps384 = st.ySteps256 = st.ySteps384 = kOnes;
        st.sliderSteps256 = st.sliderSteps384 = kOnes;
        st.fieldWidth = 384, st.fieldHeight = 256, st.sliderLength = 384;
    }
    const PackedImageHeader& fieldHeader() const { return *reinterpret_cast<const PackedImageHeader*>(field.data()); }
    const PackedImageHeader& sliderHeader() const { return *reinterpret_cast<const PackedImageHeader*>(slider.data()); }
    // Pixel (x, y) of the field, y counted from the bottom: red, green, blue.
    std::array<int, 3> fieldAt(int x, int y) const {
        // The pixels follow a 40-byte header. Rows are padded to the packed stride, and each pixel
        // is stored as blue, green, red.
        const uint8_t* p = field.data() + 40 + size_t(y) * PackedStride(fieldHeader().width) + x * 3;
        return {p[2], p[1], p[0]};
    }
    std::array<int, 3> sliderAt(int y) const {
        // Column 5 stands for the whole row of the 16-pixel-wide slider.
        const uint8_t* p = slider.data() + 40 + size_t(y) * PackedStride(16) + 5 * 3;
        return {p[2], p[1], p[0]};
    }
};

TEST(ColourModels, ChannelTable) {
    const char names[] = "HSVRGBHLS";
    int models[] = {0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x30, 0x30, 0x30};
    // Each pair names the other two channels of the same model, first the one across the field,
    // then the one going up. For R (3) that is G (4) across and B (5) up.
    int axes[9][2] = {{1, 2}, {0, 2}, {0, 1}, {4, 5}, {3, 5}, {3, 4}, {8, 7}, {6, 8}, {6, 7}};
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(kChannels[c].name, names[c]);
        EXPECT_EQ(kChannels[c].model, models[c]);
        EXPECT_EQ(kChannels[c].axis1, axes[c][0]);
        EXPECT_EQ(kChannels[c].axis2, axes[c][1]);
    }
    // A full hue turn is 384 units, so 240 degrees give 240 * 384 / 360 = 256.
    EXPECT_EQ(DisplayToInteger(0, 240), 256);
    EXPECT_EQ(DisplayToInteger(1, 50), 128);   // 127.5 + 0.5
    // RGB display values are cut, not rounded, unlike the percentage above.
    EXPECT_EQ(DisplayToInteger(3, 127.9), 127);
    EXPECT_DOUBLE_EQ(IntegerToDisplay(0, 192), 180.0);
    // Percentages use 255 units for 100, so 51 / 2.55 = 20.
    EXPECT_DOUBLE_EQ(IntegerToDisplay(7, 51), 20.0);
}

TEST(ColourModels, ConversionsFromRgb) {
    // The columns are the RGB input, then hue, saturation and value, then hue, lightness and
    // saturation. Greys have no hue, and the expected hue for them is 0.
    struct Case { double r, g, b, h, s, v, lh, l, ls; } cases[] = {
        {128, 128, 128, 0, 0, 50.196, 0, 50.196, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {255, 0, 0, 0, 100, 100, 0, 50, 100},
        {0, 0, 255, 240, 100, 100, 240, 50, 100},
        {255, 255, 255, 0, 0, 100, 0, 100, 0},
        {255, 0, 1, 0, 100, 100, 0, 50, 100},   // hue 359.76 becomes 0
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        double rgb[3] = {c.r, c.g, c.b}, hsv[3], hls[3];
        HsvFromRgb(rgb, hsv);
        HlsFromRgb(rgb, hls);
        EXPECT_NEAR(hsv[0], c.h, 0.01);
        EXPECT_NEAR(hsv[1], c.s, 0.01);
        EXPECT_NEAR(hsv[2], c.v, 0.01);
        EXPECT_NEAR(hls[0], c.lh, 0.01);
        EXPECT_NEAR(hls[1], c.l, 0.01);
        EXPECT_NEAR(hls[2], c.ls, 0.01);
    }
}

TEST(ColourModels, SetModelValues) {
    Picker p;
    p.st.currentChannel = 0;
    EXPECT_EQ(SetModelValues(p.st, kModelRGB, 255, 0, 0), 6);   // another model than the current channel's
    EXPECT_EQ(p.st.values[0], 0);
    EXPECT_DOUBLE_EQ(p.st.display[1], 100);
    EXPECT_DOUBLE_EQ(p.st.display[2], 100);
    // The caller's colour holds red in its low byte, so pure red is 0x0000FF.
    EXPECT_EQ(p.colour, 0x0000FFu);
    SetModelValues(p.st, kModelRGB, 0, 0, 255);
    EXPECT_EQ(p.st.values[0], 256);
    EXPECT_DOUBLE_EQ(p.st.display[0], 240);

    // HSV (0, 100, 50) in display units: display red 127.5, the caller's red 127.
    EXPECT_EQ(SetModelValues(p.st, kModelHSV | kDisplayValues, 0, 100, 50), 6);
    // The display value keeps the fraction that the stored integer loses, so one colour can be 127
    // in values and 128 in the readout.
    EXPECT_DOUBLE_EQ(p.st.display[3], 127.5);
    EXPECT_EQ(p.st.values[3], 127);
    EXPECT_EQ(p.colour & 0xFF, 127u);
    EXPECT_EQ(int(p.st.display[3] + 0.5), 128);   // what the R readout shows

    // Within the current channel's model: 2 for the channel, 4 for an axis channel.
    p.st.currentChannel = 3;
    // A component of -1 is left as it is, so only red, the current channel, counts as changed.
    EXPECT_EQ(SetModelValues(p.st, kModelRGB, 10, -1, -1), 2);
    EXPECT_EQ(SetModelValues(p.st, kModelRGB, -1, 20, -1), 4);
    EXPECT_EQ(SetModelValues(p.st, kModelRGB, 1, 2, 3), 6);
    // With nothing given the result is 0, and the colour stays as the call before left it.
    EXPECT_EQ(SetModelValues(p.st, kModelRGB, -1, -1, -1), 0);
    EXPECT_EQ(p.colour, 0x030201u);

    // Relative display values add the base.
    p.st.absolute = 0;
    // The display value 50 is taken as an offset here: 200 + 50 = 250.
    p.st.base[3] = 200;
    SetModelValues(p.st, kModelRGB | kDisplayValues, 50, -1, -1);
    EXPECT_EQ(p.st.values[3], 250);
}

TEST(ColourModels, OutOfRangeValuesStayInsideTheTransferTables) {
    // Tables allocated exactly, so that a read outside them is reported.
    std::unique_ptr<uint8_t[]> tables(new uint8_t[768]);
    // Each of the three 256-byte parts is an identity table, so table lookups leave the colours as
    // they are.
    for (int i = 0; i < 768; ++i) tables[i] = uint8_t(i & 0xFF);
    Picker p;
    p.st.redTable = tables.get();
    p.st.greenTable = tables.get() + 256;
    p.st.blueTable = tables.get() + 512;
    p.st.currentChannel = 3;
    p.st.absolute = 0;
    p.st.base[3] = 200;
    SetModelValues(p.st, kModelRGB | kDisplayValues, 100, -1, -1);   // R 300
    EXPECT_EQ(p.st.values[3], 300);                                    // stored as given
    BuildFieldImage(p.st);
    BuildSliderImage(p.st);
    // The stored 300 is limited to 255 when the image is drawn.
    EXPECT_EQ(p.fieldAt(10, 10)[0], 255);
    p.st.currentChannel = 2;
    p.st.absolute = 1;
    SetModelValues(p.st, kModelHSV, 100, 300, 200);   // S 300
    // Every channel is drawn with the oversized values still in place, so each takes its turn as
    // the fixed channel and as an axis.
    for (int ch = 0; ch < 9; ++ch) {
        p.st.currentChannel = uint16_t(ch);
        BuildFieldImage(p.st);
        BuildSliderImage(p.st);
    }
    p.st.currentChannel = 2;
    BuildFieldImage(p.st);
    auto c = p.fieldAt(300, 255);   // S clamped to 255 at the top row
    // No component of an HSV colour exceeds its value, which is limited to 200 here only by V
    // itself.
    EXPECT_LE(std::max({c[0], c[1], c[2]}), 200);
}

TEST(LegalColours, Standards) {
    for (uint16_t standard : {0, 1}) {
        SCOPED_TRACE(standard);
        uint16_t rec[8] = {standard, 0, 2};
        // IsIllegalVideoColour takes no tables as an argument, so they have to be built for the
        // standard before the first question.
        BuildLegalTables(rec);
        auto illegal = [](int r, int g, int b) {
            uint8_t bgr[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
            return IsIllegalVideoColour(bgr);
        };
        EXPECT_EQ(illegal(255, 255, 0), 1);
        EXPECT_EQ(illegal(0, 255, 255), 1);
        EXPECT_EQ(illegal(255, 0, 0), 1);
        EXPECT_EQ(illegal(0, 255, 0), 1);
        EXPECT_EQ(illegal(0, 0, 255), 0);
        // Greys carry no colour signal, so every level from black to white has to pass under both
        // standards.
        for (int g = 0; g < 256; ++g) EXPECT_EQ(illegal(g, g, g), 0) << g;
    }
}

TEST(LegalColours, NearestLegalSearchEndsQuicklyOverTheWholeCube) {
    for (uint16_t standard : {0, 1}) {
        uint16_t rec[8] = {standard, 0, 2};
        BuildLegalTables(rec);
        int worst = 0;
        for (uint32_t c = 0; c < (1u << 24); ++c) {
            // The loop counter is read as a colour with blue in its top byte, while the check
            // wants blue first in memory.
            uint8_t bgr[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            if (!IsIllegalVideoColour(bgr)) continue;
            int rounds = 0;
            ColourRef legal = NearestLegalColour(c, &rounds);
            uint8_t out[3] = {uint8_t(legal >> 16), uint8_t(legal >> 8), uint8_t(legal)};
            // ASSERT ends the test at the first bad colour; with EXPECT a broken search could
            // report millions of them.
            ASSERT_EQ(IsIllegalVideoColour(out), 0) << std::hex << c;
            ASSERT_GT(rounds, 0);
            worst = std::max(worst, rounds);
        }
        EXPECT_LE(worst, 25) << "standard " << standard;
    }
}

TEST(FieldImages, StepTables) {
    uint8_t t[256];
    BuildStepTable(256, 200, t);
    int sum = 0, zeros = 0;
    // Each entry says how far the source moves for one of the 200 pixels, about 1.28 on average.
    // The sum must stay below 256, or the last pixel would read past the range.
    for (int k = 0; k < 200; ++k) sum += t[k], zeros += t[k] == 0;
    EXPECT_GE(sum, 250);
    EXPECT_LE(sum, 255);
    // Skips spread evenly: no entry above 2, at most the first one 0.
    for (int k = 1; k < 200; ++k) EXPECT_LE(t[k], 2) << k;
    EXPECT_LE(zeros, 1);

    Picker p;
    p.st.currentChannel = 3;   // R: G across (256), B up
    p.st.values[3] = 255;
    std::vector<uint8_t> buffer(kStepBufferSize);
    p.st.stepBuffer = buffer.data();
    // The step tables come first, since the image takes its size and its steps from the state.
    BuildStepTables(p.st, 200, 150);
    BuildFieldImage(p.st);
    EXPECT_EQ(p.fieldHeader().width, 200);
    EXPECT_EQ(p.fieldHeader().height, 150);
    // A row of 200 pixels takes 600 bytes, already a multiple of 4, so there is no padding to
    // count.
    EXPECT_EQ(p.fieldHeader().sizeImage, 200u * 150 * 3);
    // Every column filled, green never falling to the right.
    int last = -1;
    for (int x = 0; x < 200; ++x) {
        auto c = p.fieldAt(x, 0);
        EXPECT_EQ(c[0], 255);
        EXPECT_GE(c[1], last);
        last = c[1];
    }
    // The last column may fall a few units short of 255, because the steps need not add up to the
    // full range.
    EXPECT_GE(last, 250);

    PickerState none;
    BuildStepTables(none, 100, 100);   // no buffer: full size, tables of ones
    EXPECT_EQ(none.fieldWidth, 384);
    EXPECT_EQ(none.sliderLength, 384);
    // The pointers themselves are compared: the shared table is used, not a copy of it.
    EXPECT_EQ(none.xSteps256, kOnes);
}

TEST(FieldImages, ChannelsShowTheirColours) {
    Picker p;
    p.st.currentChannel = 3;
    p.st.values[3] = 255;
    BuildFieldImage(p.st);
    // G and B both have 256 steps. A field with hue across, as for S below, is 384 wide.
    EXPECT_EQ(p.fieldHeader().width, 256);
    EXPECT_EQ(p.fieldHeader().height, 256);
    for (int x : {0, 100, 255})
        for (int y : {0, 77, 255}) {
            auto c = p.fieldAt(x, y);
            EXPECT_EQ(c[0], 255);
            EXPECT_EQ(c[1], x);
            EXPECT_EQ(c[2], y);
        }
    // HSV at S 0: greys; HLS at L 255: white.
    p.st.currentChannel = 1;
    p.st.values[1] = 0;
    BuildFieldImage(p.st);
    EXPECT_EQ(p.fieldHeader().width, 384);
    for (int x : {0, 100, 383}) {
        auto c = p.fieldAt(x, 200);
        EXPECT_EQ(c[0], c[1]);
        EXPECT_EQ(c[1], c[2]);
        // Without saturation only V is left, and V is the row number.
        EXPECT_EQ(c[0], 200);
    }
    p.st.currentChannel = 7;
    p.st.values[7] = 255;
    BuildFieldImage(p.st);
    for (int x : {0, 200, 383})
        for (int y : {0, 255}) EXPECT_EQ(p.fieldAt(x, y), (std::array<int, 3>{255, 255, 255}));
    // Hue slider at full S and V: red at 0, green at 128, blue at 256.
    p.st.currentChannel = 0;
    // The hue slider takes its other two components from the state, so both must be full for pure
    // colours.
    p.st.values[1] = 255, p.st.values[2] = 255;
    BuildSliderImage(p.st);
    EXPECT_EQ(p.sliderHeader().width, 16);
    EXPECT_EQ(p.sliderHeader().height, 384);
    EXPECT_EQ(p.sliderHeader().sizeImage, 384u * 48);
    EXPECT_EQ(p.sliderAt(0), (std::array<int, 3>{255, 0, 0}));
    // A third of the 384 hue units is 128, the distance from one primary to the next.
    EXPECT_EQ(p.sliderAt(128), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(p.sliderAt(256), (std::array<int, 3>{0, 0, 255}));
}

TEST(FieldImages, GridCellsAreFlat) {
    Picker p;
    p.st.gridStep = 16;
    p.st.gridShift = 4;
    p.st.currentChannel = 3;
    p.st.values[3] = 0;
    BuildFieldImage(p.st);
    for (int cell = 0; cell < 16; ++cell)
        for (int i = 0; i < 16; ++i) {
            // A cell shows the colour at its lower edge: pixels 32 to 47 all have green 32.
            EXPECT_EQ(p.fieldAt(cell * 16 + i, 40)[1], cell * 16);
            EXPECT_EQ(p.fieldAt(40, cell * 16 + i)[2], cell * 16);
        }
}

TEST(Dither, InverseMapAndErrorDiffusion) {
    PaletteColour pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = CellColour(255 - i);   // the cube, in reverse order
    uint8_t map[256];
    BuildInverseMap(pal, map);
    // Entry i holds the colour of cell 255 - i, so the exact match for cell 3 is entry 252.
    for (int cell = 0; cell < 256; ++cell) EXPECT_EQ(map[cell], 255 - cell);
    EXPECT_EQ(CellColour(0xFF).red, 255);
    EXPECT_EQ(CellColour(0xFF).green, 255);
    EXPECT_EQ(CellColour(0xFF).blue, 255);

    // A palette of two entries: every cell goes to the nearer, black on ties.
    PaletteColour two[256] = {};
    two[1] = {255, 255, 255};
    // The remaining entries repeat black, so a result of 0 also shows that the first of equal
    // entries wins.
    for (int i = 2; i < 256; ++i) two[i] = two[0];
    BuildInverseMap(two, map);
    EXPECT_EQ(map[CubeCell(255, 255, 255)], 1);
    EXPECT_EQ(map[CubeCell(0, 0, 0)], 0);

    // Mid grey over black and white dithers to about half white, stored top-down.
    const int w = 16, h = 8;
    std::vector<uint8_t> rows(size_t(PackedStride(w)) * h, 128);
    // The buffer starts at 9, so a pixel that DitherImage skips fails the test for at most 1.
    std::vector<uint8_t> out(size_t(w) * h, 9);
    DitherImage(rows.data(), w, h, two, map, out.data(), w);
    int white = 0;
    for (uint8_t v : out) {
        EXPECT_LE(v, 1);
        white += v;
    }
    // Of 128 pixels more than 32 and fewer than 96 must be white; error diffusion does not promise
    // an exact half.
    EXPECT_GT(white, w * h / 4);
    EXPECT_LT(white, w * h * 3 / 4);
}

}  // namespace
