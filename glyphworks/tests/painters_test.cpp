// Painters, setters and the maps they read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "glyphworks.h"
#include "model.h"
#include "native_outline.h"
#include "painters.h"
#include "wrenmix.h"

using namespace glyphworks;

namespace {

// A bitmap of width x height bytes holding the given values.
ByteMap* MapOf(int w, int h, std::initializer_list<uint8_t> bytes) {
    auto* m = new ByteMap();
    m->Create(w, h, -1, 0);
    std::copy(bytes.begin(), bytes.end(), m->Bits());
    return m;
}

class PainterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        layer = WrenImageCreate(160, 100, 32);
        s = CreateSurface(layer, 1.0);
        while (TakeLastWarning()) {
        }
    }
    void TearDown() override {
        CloseSurface(s);
        WrenImageFree(layer);
    }
    void Start(double size = 40, double x = 20, double y = 20) {
        NativeOutline n;
        n.rect(0, 0, 500, 500);
        bytes = n.bytes();
        src = {bytes.data(), int32_t(bytes.size())};
        NewCh(s, &src, 'A', 1000);
        FaceRecord f{size, 1, 1, 0, 0, x, y, 0, 0};
        SetFace(s, &f);
    }
    Painter* Slot(int k) { return s->painters->slots[k]; }
    WrenImage* layer;
    GlyphSurface* s;
    std::vector<uint8_t> bytes;
    ContourOutlineSource src{};
};

TEST_F(PainterFixture, ColorPainterTakesTheWordsBytes) {
    Start();
    SetColor(s, 3, 0x80FF0000u);
    Painter* p = Slot(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ColorAt(0, 0), 128.0);
    EXPECT_EQ(p->red, 0);
    EXPECT_EQ(p->green, 0);
    EXPECT_EQ(p->blue, 255);
    EXPECT_EQ(p->alpha, 128);
    EXPECT_EQ(p->CoverageAt(5, 5), 255);
    SetNullColor(s, 20);  // above 15: index 0
    ASSERT_NE(Slot(1), nullptr);
    EXPECT_EQ(Slot(1)->ColorAt(1, 1), 0.0);
    SetNullColor(s, -1);
    EXPECT_NE(Slot(0), nullptr);
}

TEST_F(PainterFixture, RampCornersAndBand) {
    Start();
    RampRecord r{0, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF808080u, 0.0, 0, 0.0, 0.0};
    SetRamp(s, 0, &r);
    auto* p = dynamic_cast<RampPainter*>(Slot(1));
    ASSERT_NE(p, nullptr);
    p->Prepare(100, 100, 0, 0);
    EXPECT_FLOAT_EQ(p->ramp.bandAngle, 0.001f);  // angle 0 is replaced
    // At a corner: weight 1 for it, (1 - 1/sqrt 2)^4 for the two beside it, 0 across.
    const double q = std::pow(1 - 1 / std::sqrt(2.0), 4), sum = 1 + 2 * q;
    p->ColorAt(0, 0);
    EXPECT_NEAR(p->red, (255 + 128 * q) / sum, 0.01);
    EXPECT_NEAR(p->green, (255 + 128) * q / sum, 0.01);  // corners 2 and 4
    EXPECT_NEAR(p->blue, 128 * q / sum, 0.01);           // corner 3 is across
    p->ColorAt(100, 100);
    EXPECT_NEAR(p->blue, (255 + 128 * q) / sum, 0.01);
    EXPECT_NEAR(p->red, 0x80 * q / sum, 0.01);   // corner 4
    // Band size 0: no pixel shows the band colour (0 here).
    for (uint32_t x = 0; x <= 100; x += 10) {
        p->ColorAt(x, 50);
        EXPECT_GT(p->red + p->green + p->blue, 100.0f);
    }
    // Black corners, a white band of half-width 10 through the centre.
    RampRecord b{0, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 10.0, 0xFFFFFFFFu, 0.0, 0.0};
    SetRamp(s, 0, &b);
    p = dynamic_cast<RampPainter*>(Slot(1));
    p->Prepare(100, 100, 0, 0);
    const double centre = p->ColorAt(30, 50);
    EXPECT_NEAR(p->red, 255 * 0.95, 0.5);  // f = 0.05 on the centre line
    EXPECT_NEAR(centre, 255, 0.01);        // alpha blends alike (both 255)
    p->ColorAt(30, 55);
    EXPECT_NEAR(p->red, 255 * 0.375, 1.0);  // r = 0.5: f = 0.625
    p->ColorAt(30, 70);
    EXPECT_NEAR(p->red, 0, 0.01);
}

// The colour table a compositor reads in place of ColorAt: the channels, or a
// palette of the few colours with an entry per pixel; bit for bit what ColorAt gives.
TEST_F(PainterFixture, RampColourTableGivesWhatColorAtGives) {
    Start();
    struct Case {
        const char* name;
        RampRecord ramp;
        int width, height;
        bool palette;
    } cases[] = {
        {"one colour (a few last-bit variants)", {0, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0, 0, 0, 0}, 90, 70, true},
        {"black, transparent", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 40, 30, true},
        {"four corners and a band", {0, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u, 8.0, 0xFFFFFFFFu, 0.5, 0.1}, 64, 48, false},
        {"a one-pixel box", {0, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u, 0, 0, 0, 0}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SetRamp(s, 0, &c.ramp);
        auto* p = dynamic_cast<RampPainter*>(Slot(1));
        ASSERT_NE(p, nullptr) << c.name;
        p->Prepare(c.width, c.height, 0, 0);
        ASSERT_NE(p->colourTable, nullptr) << c.name;
        EXPECT_EQ(p->colourTableWidth, c.width) << c.name;
        EXPECT_EQ(p->colourTableHeight, c.height) << c.name;
        EXPECT_EQ(p->colourEntries != nullptr, c.palette) << c.name;
        int off = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const size_t at = size_t(y) * size_t(c.width) + size_t(x);
                const float* t = p->colourTable + (p->colourEntries ? p->colourEntries[at] : at) * 4;
                const double alpha = p->ColorAt(uint32_t(x), uint32_t(y));
                const float want[4] = {p->red, p->green, p->blue, p->alpha};
                off += std::memcmp(t, want, sizeof want) != 0 || double(t[3]) != alpha;
            }
        EXPECT_EQ(off, 0) << c.name;
    }
}

// A ramp's rows, worked out eight pixels at a time, are bit for bit what
// Corners and Band give pixel by pixel, for corner ramps with and without a
// band and boxes of every shape (one pixel, one row, one column, wide, tall).
TEST(RampRows, AreWhatCornersAndBandGive) {
    const RampRecord ramps[] = {
        {0, 0xFFFFFF99u, 0xFFFFFF99u, 0xFFFF9900u, 0xFFFF9900u, 0, 0, 0, 0},  // top to bottom
        {0, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u, 8.0, 0xFFFFFFFFu, 0.5, 0.1},
        {0, 0x00000000u, 0xFFFFFFFFu, 0x10203040u, 0xF0E0D0C0u, 30.0, 0x80FF0000u, -1.2, -0.4},
        {0, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u, 3.0, 0xFF000000u, 0.0, 0.0},
    };
    const int boxes[][2] = {{1, 1}, {1, 9}, {17, 1}, {64, 48}, {7, 130}, {211, 37}};
    for (const RampRecord& r : ramps)
        for (const auto& box : boxes) {
            RampFields f;
            f.Set(r);
            f.Prepare(box[0], box[1]);
            std::vector<float> weights(4 * size_t(box[0])), row(4 * size_t(box[0]));
            int off = 0;
            for (int y = 0; y < box[1]; ++y) {
                f.Weights(y, box[0], weights.data());
                f.RowFromWeights(y, box[0], weights.data(), row.data());
                for (int x = 0; x < box[0]; ++x) {
                    float want[4];
                    f.Corners(float(x), float(y), want);
                    f.Band(float(x), float(y), want);
                    off += std::memcmp(want, &row[4 * size_t(x)], sizeof want) != 0;
                }
            }
            EXPECT_EQ(off, 0) << "ramp corner " << std::hex << r.corner1 << ", box " << std::dec << box[0] << "x" << box[1];
        }
}

// The ramps of one box prepared together (the corner weights of each pixel
// worked out once for all of them) give each the table it would have alone:
// its colours bit for bit what Corners and Band give, in the palette form
// where the box has few colours, also where a palette is tried and overflows
// (a small box of four different corners), and the same tables again when
// they are asked for a second time (kept).
TEST(RampsOfOneBox, GiveEachTheColoursItHasAlone) {
    const RampRecord ramps[] = {
        {0, 0xFFFFFF98u, 0xFFFFFF98u, 0xFFFF9801u, 0xFFFF9801u, 0, 0, 0, 0},      // top to bottom
        {0, 0xFF000001u, 0xFF000001u, 0xFF000001u, 0xFF000001u, 0, 0, 0, 0},      // one colour
        {0, 0x7F000001u, 0x7F000001u, 0x7F000001u, 0x7F000001u, 0, 0, 0, 0},      // the same, half clear
        {0, 0xFF0000FEu, 0xFF00FE00u, 0xFFFE0000u, 0x80818283u, 6.0, 0xFFFFFFFEu, 0.4, 0.2},  // a band
    };
    struct Box {
        int width, height;
        bool rampPalette;  // the first ramp in the palette form
    } const boxes[] = {{77, 61, false}, {64, 48, false}, {9, 5, true}, {1, 1, true}};
    for (const Box& box : boxes) {
        RampPainter* p[4];
        for (int k = 0; k < 4; ++k) p[k] = new RampPainter(ramps[k]);
        PrepareRamps(p, 4, box.width, box.height);
        for (int k = 0; k < 4; ++k) {
            const std::string what = "ramp " + std::to_string(k) + ", box " + std::to_string(box.width) + "x" +
                                     std::to_string(box.height);
            ASSERT_NE(p[k]->colourTable, nullptr) << what;
            EXPECT_EQ(p[k]->colourTableWidth, box.width) << what;
            EXPECT_EQ(p[k]->colourTableHeight, box.height) << what;
            const bool palette = k == 0 ? box.rampPalette : k < 3;
            if (k < 3) {
                EXPECT_EQ(p[k]->colourEntries != nullptr, palette) << what;
            }
            int off = 0;
            for (int y = 0; y < box.height; ++y)
                for (int x = 0; x < box.width; ++x) {
                    const size_t at = size_t(y) * size_t(box.width) + size_t(x);
                    const float* t = p[k]->colourTable + (p[k]->colourEntries ? p[k]->colourEntries[at] : at) * 4;
                    float want[4];
                    p[k]->ramp.Corners(float(x), float(y), want);
                    p[k]->ramp.Band(float(x), float(y), want);
                    off += std::memcmp(t, want, sizeof want) != 0;
                }
            EXPECT_EQ(off, 0) << what;
            // Alone, the same ramp and box give the table kept.
            RampPainter again(ramps[k]);
            again.Prepare(box.width, box.height, 0, 0);
            EXPECT_EQ(again.colours, p[k]->colours) << what;
            again.Destroy(0);
        }
        for (RampPainter* q : p) q->Destroy(1);
    }
}

TEST_F(PainterFixture, BevelTFromTheMapAndPipeFolding) {
    struct Case {
        int kind;
        double balance;
        uint8_t byte;
        double t;
        uint8_t coverage;
    } cases[] = {
        {GW_FLAT_OUT, 0, 245, 245 / 255.0, 245}, {GW_FLAT_OUT, 0, 10, 10 / 255.0, 10},
        {GW_FLAT_IN, 0.5, 127, 0, 127},          {GW_FLAT_IN, 0.5, 5, 0, 5},
        {GW_PIPE, 0, 200, 55 / 255.0, 200},      {GW_PIPE, 0, 100, 100 / 255.0, 100},
        {GW_FLAT_OUT, -0.5, 200, 1, 200},
    };
    for (const Case& c : cases) {
        BevelRecord r{c.kind, 0xFFFFFFFFu, 0x00000000u, c.balance, 3};
        BevelPainter p(r);
        p.AttachMap(MapOf(2, 2, {0, 0, 0, c.byte}));
        p.Prepare(2, 2, 0, 0);
        const double a = p.ColorAt(1, 1);
        EXPECT_NEAR(p.bevel.t, c.t, 1e-9) << int(c.byte);
        EXPECT_NEAR(p.red, 255 * c.t, 1e-3);
        EXPECT_NEAR(a, 255 * c.t, 1e-3);
        EXPECT_EQ(p.CoverageAt(1, 1), c.coverage);
        p.Destroy(0);  // frees the map, keeps the object
    }
    // Without a map a bevel paints nothing.
    BevelRecord r{GW_FLAT_OUT, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 3};
    BevelPainter bare(r);
    bare.Prepare(4, 4, 0, 0);
    EXPECT_EQ(bare.ColorAt(1, 1), 0.0);
    EXPECT_EQ(bare.CoverageAt(1, 1), 0);
}

TEST_F(PainterFixture, BevelSettersAddTheWideningFragmentForOutsideKinds) {
    struct Case {
        int kind;
        bool fragment;
        int mapKind;
    } cases[] = {{GW_FLAT_OUT, true, 0}, {GW_GLOW, false, 3}, {GW_FLAT_IN, true, 3}, {GW_PIPE, true, 0}, {7, false, 3}};
    for (const Case& c : cases) {
        Start();
        BevelRecord r{c.kind, 0xFFFFFFFFu, 0xFF000000u, 0, 2.5};
        SetBevel(s, 4, &r);
        ASSERT_EQ(s->drawing->fragments.size(), c.fragment ? 1u : 0u) << c.kind;
        if (c.fragment) {
            const Fragment& f = s->drawing->fragments.back();
            EXPECT_EQ(f.colourIndex, -2);
            EXPECT_EQ(f.type, GW_OUTLINE_OUT);
            EXPECT_EQ(f.width, 2.5);
        }
        auto* p = dynamic_cast<BevelPainter*>(Slot(5));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->bevel.mapKind, c.mapKind);
        EXPECT_EQ(p->needsMap, 1);
    }
}

TEST_F(PainterFixture, SoftShadowGoesToItsOwnSlotWithItsRadius) {
    Start(16);
    SetSoftShadowColor(s, 7, 0, 0x80102030u, 2.7, -1.2);
    auto* p = dynamic_cast<SoftShadowPainter*>(Slot(16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->blurRadius, 1);  // r = 0 is raised to 1
    EXPECT_EQ(p->colourIndex, 7);
    EXPECT_EQ(p->offsetX, 2);
    EXPECT_EQ(p->offsetY, -2);
    EXPECT_NEAR(p->alpha, 128 / 255.0, 1e-7);
    EXPECT_EQ(p->red, 0x30);
    SetColor(s, 7, 0xFFFFFFFFu);
    EXPECT_EQ(Slot(16), p);
    EXPECT_NE(Slot(8), nullptr);
    // Softness 30 at size 81: (30 / 3) * (3 * 0.008333 + 9 * 0.016667) = 1.75.
    SetSoftShadowColor(s, 2, 30, 0xFF000000u, 0, 0);
    EXPECT_EQ(dynamic_cast<SoftShadowPainter*>(Slot(16))->blurRadius, 1);
    Start(81);
    SetSoftShadowColor(s, 2, 90, 0xFF000000u, 0, 0);  // 5.25
    EXPECT_EQ(dynamic_cast<SoftShadowPainter*>(Slot(16))->blurRadius, 5);
}

TEST_F(PainterFixture, TexturedPaintersMixByTheirWeights) {
    const uint8_t texels[2 * 2 * 4] = {100, 100, 100, 100, 40, 40, 40, 40, 40, 40, 40, 40, 100, 100, 100, 100};
    TextureRecord tex{texels, 2, 2, 1, 0, 0};
    struct Case {
        double mix;
        float expect;  // red at (0, 0): texel (1, 0) = 40, bevel colour 200 (t = 1)
    } bevelCases[] = {{1, 200}, {-1, 40}, {0, 120}};
    for (const Case& c : bevelCases) {
        BevelRecord b{GW_GLOW, 0xFFC8C8C8u, 0xFF000000u, 0, 1};
        BevelTexturePainter p(b, [&] {
            TextureFields f;
            f.Set(tex);
            return f;
        }(), c.mix);
        p.AttachMap(MapOf(1, 1, {255}));
        p.Prepare(1, 1, 0, 0);
        p.ColorAt(0, 0);
        EXPECT_FLOAT_EQ(p.red, c.expect) << c.mix;
        p.Destroy(0);  // frees the map, keeps the object
    }
    // The ramp's weighting is the reverse: mix 1 shows the texture alone.
    for (const Case& c : {Case{1, 40}, Case{-1, 200}, Case{0, 120}}) {
        RampRecord r{0, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0, 0, 0, 0};
        TextureFields f;
        ASSERT_TRUE(f.Set(tex));
        RampTexturePainter p(r, f, 0, c.mix);
        p.Prepare(10, 10, 0, 0);
        p.ColorAt(0, 0);
        EXPECT_NEAR(p.red, c.expect, 1e-3) << c.mix;
    }
}

TEST_F(PainterFixture, SettersRejectIndicesWithoutASlotAndBadTextures) {
    const uint8_t texel[4] = {1, 2, 3, 4};
    TextureRecord good{texel, 1, 1, 0, 0, 0};
    RampRecord ramp{};
    BevelRecord bevel{GW_GLOW, 0, 0, 0, 1};
    auto fill = [&](int i) {
        SetNullColor(s, i);
        SetColor(s, i, 0xFFFFFFFFu);
        SetRamp(s, i, &ramp);
        SetBevel(s, i, &bevel);
        SetBevelTexture(s, i, &bevel, &good, 0);
        SetRampTexture(s, i, &ramp, &good, 0);
    };
    for (int i : {-2, -100, 15}) {
        Start();
        fill(i);
        for (int k = 0; k < 17; ++k) EXPECT_EQ(Slot(k), nullptr) << "index " << i << " slot " << k;
    }
    SetSoftShadowColor(s, -2, 1, 0, 0, 0);
    EXPECT_EQ(Slot(16), nullptr);
    // A texture that cannot be addressed installs nothing.
    for (TextureRecord bad : {TextureRecord{texel, 0, 1, 0, 0, 0}, TextureRecord{texel, 1, -3, 0, 0, 0},
                              TextureRecord{nullptr, 1, 1, 0, 0, 0}}) {
        Start();
        SetBevelTexture(s, 2, &bevel, &bad, 0);
        SetRampTexture(s, 3, &ramp, &bad, 0);
        EXPECT_EQ(Slot(3), nullptr);
        EXPECT_EQ(Slot(4), nullptr);
        SetFragment(s, 3, GW_FACE, 0, 0, 0);
        FinishCharacter(s, 0, 0);
        const char* w = TakeLastWarning();
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w, "Color Index 3 in use without Painter Assignment");
    }
}

TEST_F(PainterFixture, SetterAfterFinishIsIgnoredAndClosesCleanly) {
    Start();
    SetColor(s, 0, 0xFF0000FFu);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
    BevelRecord b{GW_FLAT_OUT, 0xFFFFFFFFu, 0xFF000000u, 0, 2};
    PainterTable* t = s->painters;
    SetBevel(s, 0, &b);
    SetSoftShadowColor(s, 0, 5, 0xFF000000u, 2, 2);
    EXPECT_NE(dynamic_cast<ColorPainter*>(t->slots[1]), nullptr);
    EXPECT_EQ(t->slots[16], nullptr);
}

TEST_F(PainterFixture, ValueMapsOfBevels) {
    Start(40);
    BevelRecord out{GW_FLAT_OUT, 0xFFFFFFFFu, 0xFF000000u, 0, 3};
    BevelRecord in{GW_FLAT_IN, 0xFFFFFFFFu, 0xFF000000u, 0, 3};
    SetBevel(s, 0, &out);
    SetBevel(s, 1, &in);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    SetFragment(s, 1 | GW_COLOUR_OR, GW_FACE, 0, 0, 0);
    SetNullColor(s, 2);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
    const int W = s->assembly.records[1].width, H = s->assembly.records[1].height;
    ByteMap* om = s->painters->slots[1]->map;
    ByteMap* im = s->painters->slots[2]->map;
    ASSERT_TRUE(om && im);
    ASSERT_EQ(om->byteSize, size_t(W * H));
    const uint8_t* o = om->Bits();
    const uint8_t* i = im->Bits();
    // Outer: no zero left; the carry starts at 10; the face is 245.
    int faces = 0;
    for (int k = 0; k < W * H; ++k) {
        EXPECT_NE(o[k], 0) << k;
        faces += o[k] == 245;
    }
    EXPECT_EQ(o[0], 10);
    EXPECT_GT(faces, 0);
    // Each zero takes the value before it in reading order.
    bool carried = false;
    for (int k = 1; k < W * H && !carried; ++k) carried = o[k] == o[k - 1] && o[k] != 10 && o[k] != 245;
    EXPECT_TRUE(carried);
    // Inner: 10 outside, 245 deep in the face, no byte above 150 beside a 10.
    EXPECT_EQ(i[0], 10);
    EXPECT_EQ(i[(H / 2) * W + W / 2], 245);
    for (int k = 1; k + 1 < W * H; ++k)
        if (i[k] > 150) {
            EXPECT_TRUE(i[k - 1] != 10 && i[k + 1] != 10) << k;
        }
    bool ramp = false;
    for (int k = 0; k < W * H; ++k) ramp = ramp || (i[k] > 11 && i[k] < 245);
    EXPECT_TRUE(ramp);
}

// Sample mask buffer of w x h pixels with every sample of pixel (x, y) set to mask,
// or n samples of it.
void FillPixel(std::vector<uint8_t>& buf, int w, int x, int y, int mask, int n = 16) {
    auto* words = reinterpret_cast<uint16_t*>(buf.data()) + (size_t(y) * w + x) * 4;
    for (int k = 0; k < n; ++k) words[k / 4] |= uint16_t(mask << (12 - 4 * (k % 4)));
}

TEST(SoftShadowMap, CountsSamplesAndTakesTheShadowsBits) {
    for (int g : {0, 7}) {
        const int W = 6, H = 5;
        std::vector<uint8_t> samples(size_t(W) * H * 8, 0);
        FillPixel(samples, W, 0, 0, 8);       // 16 samples of mask 8 (index 7)
        FillPixel(samples, W, 3, 1, 9, 5);    // 5 samples of mask 9
        FillPixel(samples, W, 5, 2, 1, 16);   // row H - 3: still counted
        FillPixel(samples, W, 2, 3, 1, 16);   // row H - 2: left out
        PainterTable table;
        table.samples = samples.data();
        CharacterGeometry geo;
        geo.pixelWidth = W;
        geo.pixelHeight = H;
        geo.painters = &table;
        SoftShadowPainter p(uint8_t(g), 0xFF000000u, 0, 0, 1);
        ByteMap map;
        BuildSoftShadowMap(geo, p, map, false);
        EXPECT_EQ(p.shiftX, 3);
        EXPECT_EQ(p.shiftY, 3);
        ASSERT_EQ(p.mapWidth, W + 6);
        ASSERT_EQ(p.mapHeight, H + 6);
        auto at = [&](int x, int y) { return map.Bits()[(y + 3) * p.mapWidth + x + 3]; };
        EXPECT_EQ(at(0, 0), 255);
        EXPECT_EQ(at(3, 1), 80);
        EXPECT_EQ(at(5, 2), 255);
        EXPECT_EQ(at(2, 3), 0);
        EXPECT_EQ(at(1, 1), 0);
        // g = 7 takes mask 8's bit out of the counted rows only.
        const int expect00 = g == 7 ? 0 : 8, expect31 = g == 7 ? 1 : 9;
        EXPECT_EQ(SampleAt(samples.data(), W, 0, 0), expect00);
        EXPECT_EQ(SampleAt(samples.data(), W, 12, 4), expect31);
        EXPECT_EQ(SampleAt(samples.data(), W, 8, 12), 1);
        table.samples = nullptr;
    }
}

TEST(RampSwatch, OnePixelIsTheFirstCornerWeightedOne) {
    uint32_t px = 0x12345678u;
    SwatchImage im{&px, 1, 1};
    RampRecord r{0, 0xFF0000C8u, 0x10203040u, 0x10203040u, 0x10203040u, 0.0, 0, 0.0, 0.0};
    PaintRampSwatch(&im, &r);
    // Corner 1 weighs 1 at (0, 0); corners 2 and 4 are a side away (q = 1 - 1/sqrt 2),
    // corner 3 a diagonal (q = 0).
    const double q = std::pow(1 - 1 / std::sqrt(2.0), 4), sum = 1 + 2 * q;
    const uint32_t red = uint32_t((200 + 2 * q * 0x40) / sum), alpha = uint32_t((255 + 2 * q * 0x10) / sum);
    EXPECT_EQ(px & 0xFF, red);
    EXPECT_EQ(px >> 24, alpha);
    // A band over a wider swatch changes red, green and blue but keeps the ramp's alpha.
    std::vector<uint32_t> img(40 * 20);
    SwatchImage wide{img.data(), 40, 20};
    RampRecord band{0, 0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 4.0, 0xFFFFFFFFu, 0.0, 0.0};
    PaintRampSwatch(&wide, &band);
    EXPECT_EQ(img[10 * 40 + 20] >> 24, 0x80u);
    EXPECT_EQ(img[10 * 40 + 20] & 0xFF, uint32_t(255 * 0.95));
    EXPECT_EQ(img[0] & 0xFFFFFF, 0u);
}

}  // namespace
