// Compositing at CloseSurface: blend modes, overlaps decided by masks and
// coverage, soft shadows under the characters, and every member against one
// plain reference of the counting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <iterator>
#include <random>
#include <vector>

#include <xmmintrin.h>

#include "composite.h"
#include "composite_memo.h"
#include "finished_glyphs.h"
#include "glyphworks.h"
#include "model.h"
#include "native_outline.h"
#include "paint_hooks.h"
#include "painters.h"
#include "sample_memo.h"
#include "wrenmix.h"

using namespace glyphworks;

namespace {

class CompositeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        layer = WrenImageCreate(W, H, 32);
        s = CreateSurface(layer, 1.0);
    }
    void TearDown() override {
        if (s) CloseSurface(s);
        WrenImageFree(layer);
    }
    void Fill(uint32_t v) {
        for (int i = 0; i < W * H; ++i) layer->pixels[i] = v;
    }
    void Start(double x = 10, double y = 10, double size = 30) {
        NativeOutline n;
        n.rect(0, 0, 500, 500);
        bytes.push_back(n.bytes());
        src = {bytes.back().data(), int32_t(bytes.back().size())};
        NewCh(s, &src, 'A', 1000);
        FaceRecord f{size, 1, 1, 0, 0, x, y, 0, 0};
        SetFace(s, &f);
    }
    int Face(int index, uint32_t colour, int mode = 0, double x = 10, double y = 10) {
        Start(x, y);
        SetColor(s, index & 15, colour);
        SetFragment(s, int8_t(index), GW_FACE, 0, 0, 0);
        return FinishCharacter(s, mode, 0);
    }
    void Close() {
        CloseSurface(s);
        s = nullptr;
    }
    uint32_t Px(int x, int y) const { return layer->pixels[y * W + x]; }
    // The face of a 30-pixel square at (10, 10) covers (10..25, 10..25); its middle:
    uint32_t Middle() const { return Px(17, 17); }

    static constexpr int W = 64, H = 48;
    WrenImage* layer = nullptr;
    GlyphSurface* s = nullptr;
    std::vector<std::vector<uint8_t>> bytes;
    ContourOutlineSource src{};
};

TEST_F(CompositeFixture, NothingFinishedChangesNothing) {
    Fill(0x80402010u);
    Start();
    SetFragment(s, 0, GW_FACE, 0, 0, 0);  // never finished
    Close();
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(layer->pixels[i], 0x80402010u);
}

TEST_F(CompositeFixture, OverATransparentLayerGivesTheMeanColourAndItsCoverage) {
    Fill(0);
    ASSERT_EQ(Face(0, 0xFF3264C8u), 1);
    Close();
    EXPECT_EQ(Middle(), 0xFF3264C8u);
    int partial = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t p = Px(x, y);
            if (!p) continue;
            EXPECT_EQ(p & 0xFFFFFF, 0x3264C8u) << x << "," << y;
            const uint32_t a = p >> 24;
            // alpha = count x 255 / 48 for a whole count.
            bool whole = false;
            for (int c = 1; c <= 48 && !whole; ++c) whole = a == uint32_t(std::nearbyint(c * 255 / 48.0));
            EXPECT_TRUE(whole) << a;
            partial += a < 255;
        }
    EXPECT_GT(partial, 0);
    EXPECT_EQ(Px(2, 2), 0u);  // empty windows leave pixels
}

TEST_F(CompositeFixture, ReplaceFullyCoveredIgnoresTheLayer) {
    Fill(0xFF00FF00u);
    ASSERT_EQ(Face(0, 0x80C86432u, 1), 1);
    Close();
    EXPECT_EQ(Middle(), 0x80C86432u);
    EXPECT_EQ(Px(1, 1), 0xFF00FF00u);
}

TEST_F(CompositeFixture, NullPaintersLeaveOrCutOut) {
    for (int mode : {0, 1}) {
        Fill(0xC0804020u);
        Start();
        SetNullColor(s, 0);
        SetFragment(s, 0, GW_FACE, 0, 0, 0);
        ASSERT_EQ(FinishCharacter(s, mode, 0), 1);
        Close();
        if (mode == 0) {
            for (int i = 0; i < W * H; ++i) ASSERT_EQ(layer->pixels[i], 0xC0804020u);
        } else {
            // A partly covered pixel keeps d x (48 - total) / 48; a fully covered one
            // has no weight left (W' = 0) and stays.
            EXPECT_EQ(Middle(), 0xC0804020u);
            bool partial = false;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t p = Px(x, y);
                    EXPECT_EQ(p & 0xFFFFFF, 0x804020u);
                    partial = partial || ((p >> 24) > 0 && (p >> 24) < 0xC0);
                }
            EXPECT_TRUE(partial);
        }
        s = CreateSurface(layer, 1.0);
    }
}

TEST_F(CompositeFixture, HigherMaskWinsWhicheverFinishedFirst) {
    for (bool fiveFirst : {false, true}) {
        Fill(0);
        if (fiveFirst) {
            Face(4, 0xFFFF0000u);
            Face(2, 0xFF0000FFu);
        } else {
            Face(2, 0xFF0000FFu);
            Face(4, 0xFFFF0000u);
        }
        Close();
        EXPECT_EQ(Middle(), 0xFFFF0000u) << fiveFirst;
        s = CreateSurface(layer, 1.0);
    }
}

TEST_F(CompositeFixture, EqualMasksGoToTheFirstLayerOrTheLargerCoverage) {
    Fill(0);
    Face(3, 0xFF0000FFu);
    Face(3, 0xFFFF0000u);
    Close();
    EXPECT_EQ(Middle(), 0xFF0000FFu);
    // Bevels read maps: the larger CoverageAt wins the sample.
    for (int winner : {1, 2}) {
        s = CreateSurface(layer, 1.0);
        Fill(0);
        const uint32_t colours[2] = {0xFF0000FFu, 0xFFFF0000u};
        for (int k = 0; k < 2; ++k) {
            Start();
            BevelRecord b{GW_GLOW, colours[k], colours[k], 0, 1};
            SetBevel(s, 3, &b);
            SetFragment(s, 3, GW_FACE, 0, 0, 0);
            ASSERT_EQ(FinishCharacter(s, 0, 0), k + 1);
        }
        for (int k = 1; k <= 2; ++k) {
            ByteMap* m = s->assembly.records[size_t(k)].painters->slots[4]->map;
            std::fill(m->Bits(), m->Bits() + m->byteSize, uint8_t(k == winner ? 200 : 100));
        }
        Close();
        EXPECT_EQ(Middle(), colours[winner - 1]);
    }
}

TEST_F(CompositeFixture, IndexFifteenNeverPaintsThroughMasks) {
    Fill(0x11223344u);
    Start();
    SetFragment(s, 15, GW_FACE, 0, 0, 0);
    SetNullColor(s, 0);
    FinishCharacter(s, 0, 0);
    Close();
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(layer->pixels[i], 0x11223344u);
}

TEST_F(CompositeFixture, SoftShadowsCombineTheirTwoStrongest) {
    Fill(0);
    const uint8_t cover[3] = {200, 100, 50};
    for (int k = 0; k < 3; ++k) {
        Start();
        SetColor(s, 0, 0x00000000u);  // the faces themselves paint nothing
        SetSoftShadowColor(s, 0, 1, 0xFF102030u, 0, 0);
        SetFragment(s, 0, GW_FACE, 0, 0, 0);
        ASSERT_EQ(FinishCharacter(s, 0, 0), k + 1);
    }
    for (int k = 0; k < 3; ++k) {
        ByteMap* m = s->assembly.records[size_t(k + 1)].painters->slots[16]->map;
        std::fill(m->Bits(), m->Bits() + m->byteSize, cover[k]);
    }
    Close();
    // 200 + 100 - 200 x 100 / 255 = 221.57, in the first layer's colour.
    EXPECT_EQ(Middle(), 0xDE102030u);
}

TEST_F(CompositeFixture, TwentyFiveOverlapsCompositeTheFirstTwentyFour) {
    for (int count : {24, 25}) {
        Fill(0);
        for (int k = 0; k < count - 1; ++k) Face(0, 0x00000000u);  // mask 1, paints nothing
        Face(1, 0xFFFFFFFFu);                                      // mask 2 wins wherever it counts
        Close();
        EXPECT_EQ(Middle(), count == 24 ? 0xFFFFFFFFu : 0u) << count;
        s = CreateSurface(layer, 1.0);
    }
}

TEST_F(CompositeFixture, MaskModeMakesOwnPixelsWhite) {
    Fill(0x01020304u);
    Start();
    SetFragment(s, 4, GW_OUTLINE_OUT, 2, 0, 0);
    SetNullColor(s, 4);
    ASSERT_EQ(FinishCharacter(s, 2, 0), 1);
    Close();
    EXPECT_EQ(Middle(), 0xFFFFFFFFu);
    EXPECT_EQ(Px(1, 1), 0x01020304u);
}

// A surface composited again over the same pixels takes its result from the
// memo; a change to anything the compositing reads (the pixels before, a
// painter, the placement, the blend mode, the rounding mode) must miss it, and
// each case must come out as it does with no memo.
TEST_F(CompositeFixture, CompositedSurfacesComeFromTheMemoOnlyWhenAllMatches) {
    struct Case {
        const char* what;
        double x;
        uint32_t edge, corner;
        int mode;
        bool pixelChanged;
        unsigned rounding;
    } cases[] = {
        {"the first composite", 10, 0xC03264C8u, 0xFF204060u, 0, false, _MM_ROUND_NEAREST},
        {"one pixel before changed", 10, 0xC03264C8u, 0xFF204060u, 0, true, _MM_ROUND_NEAREST},
        {"the edge colour one step on", 10, 0xC03264C9u, 0xFF204060u, 0, false, _MM_ROUND_NEAREST},
        {"a ramp corner one step on", 10, 0xC03264C8u, 0xFF204061u, 0, false, _MM_ROUND_NEAREST},
        {"a quarter pixel on", 10.25, 0xC03264C8u, 0xFF204060u, 0, false, _MM_ROUND_NEAREST},
        {"a whole pixel on", 11, 0xC03264C8u, 0xFF204060u, 0, false, _MM_ROUND_NEAREST},
        {"replacing", 10, 0xC03264C8u, 0xFF204060u, 1, false, _MM_ROUND_NEAREST},
        {"rounding down", 10, 0xC03264C8u, 0xFF204060u, 0, false, _MM_ROUND_DOWN},
    };
    // Two overlapping characters, each an edge of one colour around a ramp face.
    auto draw = [&](const Case& c) {
        std::mt19937 rng(5);
        for (int i = 0; i < W * H; ++i) layer->pixels[i] = uint32_t(rng());
        for (int k = 0; k < 2; ++k) {
            Start(c.x + 10 * k, 10 + 4 * k);
            SetColor(s, 0, c.edge);
            RampRecord r{0, c.corner, 0xFF80A0C0u, 0xC0F0E0D0u, 0xFF0000FFu, 2, 0xFFFFFFFFu, 0.4, 0.1};
            SetRamp(s, 1, &r);
            SetFragment(s, 0, GW_OUTLINE_OUT, 1.5, 0, 0);
            SetFragment(s, 1, GW_FACE, 0, 0, 0);
            EXPECT_EQ(FinishCharacter(s, c.mode, 0), k + 1);
        }
        if (c.pixelChanged) {
            // The first piece's top left pixel: in the margin of the box, left as it was.
            const PainterTable* t = s->assembly.records[1].painters;
            layer->pixels[(int(std::floor(t->fracY)) + 3) * W + int(std::floor(t->fracX)) + 3] ^= 0x00010000u;
        }
        const unsigned csr = _mm_getcsr();
        _MM_SET_ROUNDING_MODE(c.rounding);
        Close();
        _mm_setcsr(csr);
        s = CreateSurface(layer, 1.0);
        return std::vector<uint32_t>(layer->pixels, layer->pixels + W * H);
    };
    CompositeMemoReset(0);
    std::vector<std::vector<uint32_t>> fresh;
    for (const Case& c : cases) fresh.push_back(draw(c));
    CompositeMemoReset(size_t(64) << 20);
    // A composite is kept the second time its key is asked for (one made once,
    // as a line that changes every frame, costs no copies) and taken from the
    // memo after. The case with a pixel changed has the first case's key: it is
    // kept in the first round and found in the second.
    const size_t n = std::size(cases);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_TRUE(draw(cases[i]) == fresh[i]) << "round " << round;
        }
        if (round == 0) {
            EXPECT_EQ(CompositeMemoStats().entries, 1u);
        }
    }
    // Each neighbour differs from the first composite (else the table shows nothing).
    for (size_t i = 1; i < n; ++i) EXPECT_FALSE(fresh[i] == fresh[0]) << cases[i].what;
    CompositeMemoCounts counts = CompositeMemoStats();
    EXPECT_EQ(counts.entries, n);
    EXPECT_EQ(counts.misses, 2 * n - 1);
    EXPECT_EQ(counts.hits, n + 1);
    // A painter reading a map of its own is not kept.
    for (int round = 0; round < 2; ++round) {
        Fill(0);
        Start();
        SetColor(s, 0, 0xFF000000u);
        SetSoftShadowColor(s, 0, 1, 0xFF102030u, 2, 2);
        SetFragment(s, 0, GW_FACE, 0, 0, 0);
        ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
        Close();
        s = CreateSurface(layer, 1.0);
    }
    counts = CompositeMemoStats();
    EXPECT_EQ(counts.entries, n);
    EXPECT_EQ(counts.hits, n + 1);
    CompositeMemoReset(size_t(64) << 20);
}

// Characters are composited from their finished form, kept by drawing and by
// placement within a pixel: the same characters whole pixels away take it from
// the cache and lay the same pixels there; a quarter pixel or another colour
// make entries of their own; a painter that reads a map of its own keeps none.
// Overlapping neighbours (faces 3 pixels into each other) are decided sample by
// sample as without the cache.
TEST_F(CompositeFixture, FinishedCharactersComeFromTheCacheByDrawingAndPlacement) {
    CompositeMemoReset(0);  // every surface composited afresh
    auto draw = [&](double x0, uint32_t edge, bool bevel) {
        Fill(0xFF102040u);
        for (int k = 0; k < 3; ++k) {
            Start(x0 + 12 * k, 8);
            SetColor(s, 0, edge);
            RampRecord r{0, 0xFF204060u, 0xFF80A0C0u, 0xC0F0E0D0u, 0xFF0000FFu, 2, 0xFFFFFFFFu, 0.4, 0.1};
            BevelRecord b{GW_FLAT_IN, 0xFFFFFFFFu, 0xFF000000u, 0, 2};
            if (bevel) SetBevel(s, 1, &b);
            else SetRamp(s, 1, &r);
            SetFragment(s, 0, GW_OUTLINE_OUT, 1.5, 0, 0);
            SetFragment(s, 1, GW_FACE, 0, 0, 0);
            EXPECT_EQ(FinishCharacter(s, 0, 0), k + 1);
        }
        Close();
        s = CreateSurface(layer, 1.0);
        return std::vector<uint32_t>(layer->pixels, layer->pixels + W * H);
    };
    FinishedGlyphReset(0);
    const std::vector<uint32_t> alone = draw(10, 0xC03264C8u, false);
    EXPECT_EQ(FinishedGlyphStats().entries, 0u);
    FinishedGlyphReset(size_t(64) << 20);
    EXPECT_TRUE(draw(10, 0xC03264C8u, false) == alone);
    FinishedGlyphCounts c = FinishedGlyphStats();
    EXPECT_EQ(c.entries, 1u);  // the three characters differ only by whole pixels
    EXPECT_EQ(c.misses, 1u);
    EXPECT_EQ(c.hits, 2u);
    EXPECT_TRUE(draw(10, 0xC03264C8u, false) == alone);
    const std::vector<uint32_t> moved = draw(11, 0xC03264C8u, false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x + 1 < W; ++x) ASSERT_EQ(moved[size_t(y * W + x + 1)], alone[size_t(y * W + x)]) << x << "," << y;
    c = FinishedGlyphStats();
    EXPECT_EQ(c.entries, 1u);
    EXPECT_EQ(c.hits, 8u);
    EXPECT_FALSE(draw(10.25, 0xC03264C8u, false) == alone);
    EXPECT_EQ(FinishedGlyphStats().entries, 2u);
    EXPECT_FALSE(draw(10, 0xC03264C9u, false) == alone);
    EXPECT_EQ(FinishedGlyphStats().entries, 3u);
    draw(10, 0xC03264C8u, true);
    EXPECT_EQ(FinishedGlyphStats().entries, 3u);
    CompositeMemoReset(size_t(64) << 20);
}

// The finished form lays what the samples lay, pixel for pixel, whatever the
// layer holds: opaque pixels (taken whole where covered, blended at the rims),
// pixels of any alpha (worked out from the sums), transparent ones; alone and
// where neighbours overlap, in the over and the replace mode.
TEST_F(CompositeFixture, FinishedCharactersLayWhatTheirSamplesLayOverAnyLayer) {
    CompositeMemoReset(0);
    struct Case {
        const char* what;
        int background;  // 0 opaque flat, 1 random (any alpha), 2 random opaque, 3 transparent
        int mode;
    } cases[] = {
        {"over an opaque layer", 0, 0},      {"over pixels of any alpha", 1, 0},
        {"over random opaque pixels", 2, 0}, {"over a transparent layer", 3, 0},
        {"replacing, any alpha", 1, 1},
    };
    // Seeds 11 and 12 give two layers of the case's kind (two colours for a flat one).
    auto draw = [&](const Case& c, unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < W * H; ++i) {
            const uint32_t v = uint32_t(rng());
            layer->pixels[i] = c.background == 0   ? 0xFF102040u + (seed << 8)
                               : c.background == 1 ? v
                               : c.background == 2 ? v | 0xFF000000u
                                                   : 0u;
        }
        for (int k = 0; k < 3; ++k) {
            Start(9.5 + 13 * k, 8.25 + 2 * k);  // each face 2 pixels into the next one's edge
            SetColor(s, 0, 0xC03264C8u);
            RampRecord r{0, 0xFFFFFF99u, 0xFFFFFF99u, 0xFFFF9900u, 0xFFFF9900u, 0, 0, 0, 0};
            SetRamp(s, 1, &r);
            SetFragment(s, 0, GW_OUTLINE_OUT, 1.5, 0, 0);
            SetFragment(s, 1, GW_FACE, 0, 0, 0);
            EXPECT_EQ(FinishCharacter(s, c.mode, 0), k + 1);
        }
        Close();
        s = CreateSurface(layer, 1.0);
        return std::vector<uint32_t>(layer->pixels, layer->pixels + W * H);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FinishedGlyphReset(0);
        const std::vector<uint32_t> fromSamples = draw(c, 11), otherFromSamples = draw(c, 12);
        FinishedGlyphReset(size_t(64) << 20);
        // The cached characters laid again over the same layer, then over another.
        const std::vector<uint32_t> made = draw(c, 11), cached = draw(c, 11), cachedOverOther = draw(c, 12);
        EXPECT_GT(FinishedGlyphStats().hits, 0u);
        for (int i = 0; i < W * H; ++i) {
            ASSERT_EQ(made[size_t(i)], fromSamples[size_t(i)]) << "made, pixel " << i % W << "," << i / W;
            ASSERT_EQ(cached[size_t(i)], fromSamples[size_t(i)]) << "cached, pixel " << i % W << "," << i / W;
            ASSERT_EQ(cachedOverOther[size_t(i)], otherFromSamples[size_t(i)])
                << "cached over another layer, pixel " << i % W << "," << i / W;
        }
    }
    CompositeMemoReset(size_t(64) << 20);
}

// Drawing keys by number: one number for the same bytes, another for any
// other bytes, and a number never given again, also once its key has gone
// from the table (a memo keyed on an old number can then never match a new
// drawing).
// A finished character's pixels worked out four at a time are, lane by lane,
// what they are one by one: the kind, the solid pixel, and every field of the
// blend bit for bit. Sums of nothing, of faint and of full coverage, of an
// opaque colour, and random ones, in every lane position.
TEST(FinishedPixels, FourAtATimeAreWhatOneByOneGives) {
    std::vector<std::array<float, 4>> sums = {
        {0, 0, 0, 0},                            // nothing: left
        {255 * 48 * 255.0f, 0, 0, 255 * 48},    // opaque red: solid
        {0, 0, 0, 255 * 48},                     // opaque black
        {12.5f, 200.0f, 3.0f, 1.0f},             // one faint sample
        {0.0f, 0.0f, 0.0f, 127.5f * 24},         // half a window of half-clear black
        {255 * 24 * 255.0f, 153 * 24 * 255.0f, 0, 255 * 24},
        {1e-30f, 1e-30f, 1e-30f, 1e-30f},        // next to nothing
    };
    // Every whole alpha sum of a window (where a blend turns solid, its
    // rounding decides), with channels at the ends and between.
    for (int w = 1; w <= 255 * 48; ++w)
        for (float c : {0.0f, 0.5f, 127.5f, 254.5f, 255.0f})
            sums.push_back({c * float(w), (255 - c) * float(w), c * 0.5f * float(w), float(w)});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> alpha(0, 255 * 48), channel(0, 255);
    for (int i = 0; i < 4000; ++i) {
        const float w = i % 3 ? alpha(random) : std::floor(alpha(random));
        sums.push_back({channel(random) * w, channel(random) * w, channel(random) * w, w});
    }
    int off = 0;
    for (size_t first = 0; first + 4 <= sums.size(); ++first) {
        float R[4], G[4], B[4], W[4];
        for (int k = 0; k < 4; ++k) {
            R[k] = sums[first + k][0];
            G[k] = sums[first + k][1];
            B[k] = sums[first + k][2];
            W[k] = sums[first + k][3];
        }
        FinishedGlyph::Kind kind[4];
        FinishedGlyph::OverOpaque o[4];
        uint32_t solid[4] = {};
        OverOpaqueOf4(R, G, B, W, kind, o, solid);
        for (int k = 0; k < 4; ++k) {
            FinishedGlyph::OverOpaque want{};
            uint32_t wantSolid = 0;
            const FinishedGlyph::Kind wantKind = OverOpaqueOf(R[k], G[k], B[k], W[k], want, wantSolid);
            bool same = kind[k] == wantKind;
            if (same && wantKind == FinishedGlyph::kSolid) same = solid[k] == wantSolid;
            if (same && wantKind == FinishedGlyph::kBlend)
                same = std::memcmp(&o[k].r, &want.r, sizeof(float)) == 0 && std::memcmp(&o[k].g, &want.g, sizeof(float)) == 0 &&
                       std::memcmp(&o[k].b, &want.b, sizeof(float)) == 0 && o[k].pixel == want.pixel &&
                       std::memcmp(&o[k].keep, &want.keep, sizeof(double)) == 0;
            off += !same;
        }
    }
    EXPECT_EQ(off, 0);
}

TEST(DrawingKeyIds, OneNumberPerKeyNeverGivenTwice) {
    auto key = [](int v, size_t n) {
        SampleMemoKey k;
        std::vector<uint8_t> b(n, uint8_t(v));
        k.add(b.data(), b.size());
        return k;
    };
    DrawingKeyIdsReset(size_t(1) << 20);
    const uint64_t a = DrawingKeyId(key(1, 5000)), b = DrawingKeyId(key(2, 5000)), c = DrawingKeyId(key(1, 5001));
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_EQ(DrawingKeyId(key(1, 5000)), a);
    EXPECT_EQ(DrawingKeyId(key(2, 5000)), b);
    // A table of room for four keys (5,000 bytes and the number each): the
    // oldest goes for a fifth, and comes back under a new number.
    DrawingKeyIdsReset(4 * 5008);
    const uint64_t first = DrawingKeyId(key(1, 5000));
    for (int v = 2; v <= 5; ++v) DrawingKeyId(key(v, 5000));
    EXPECT_EQ(DrawingKeyIdStats().entries, 4u);
    const uint64_t again = DrawingKeyId(key(1, 5000));
    EXPECT_NE(again, first);
    EXPECT_NE(again, a);
    EXPECT_NE(again, b);
    // With no table every key gets a number of its own.
    DrawingKeyIdsReset(0);
    EXPECT_NE(DrawingKeyId(key(1, 5000)), DrawingKeyId(key(1, 5000)));
    DrawingKeyIdsReset(size_t(32) << 20);
}

// Samples kept with their key's number give it back when shared again; samples
// stored without one, another key's samples and a miss give none.
TEST(DrawingKeyIds, KeptWithTheSamplesTheyNumber) {
    auto key = [](int v) {
        SampleMemoKey k;
        std::vector<uint8_t> b(3000, uint8_t(v));
        k.add(b.data(), b.size());
        return k;
    };
    SampleMemoReset(size_t(1) << 20);
    const uint64_t id = DrawingKeyId(key(1));
    auto samples = std::make_shared<SampleBytes>(64 + 8, uint8_t(9));
    SampleMemoKeep(key(1), samples, id);
    const uint8_t stored[64] = {};
    const int32_t origin[2] = {3, 4};
    SampleMemoStore(key(2), stored, sizeof stored, origin, sizeof origin);
    struct Case {
        int key;
        bool found;
        uint64_t id;
    } cases[] = {{1, true, id}, {2, true, 0}, {3, false, 0}};
    for (const Case& c : cases) {
        int32_t extra[2] = {};
        uint64_t got = 99;
        const auto shared = SampleMemoShare(key(c.key), 64, extra, sizeof extra, &got);
        EXPECT_EQ(shared != nullptr, c.found) << c.key;
        EXPECT_EQ(got, c.id) << c.key;
    }
    EXPECT_EQ(DrawingKeyId(key(1)), id);
    SampleMemoReset(size_t(64) << 20);
}

// The window states against their rule: a pixel's window surely holds mask v
// when the pixel and its four neighbours (nothing beyond the box) each hold v
// in all 16 samples; the row spans cover every window that may hold samples.
TEST(WindowStates, FollowThePixelsAndTheirNeighbours) {
    std::mt19937 rng(5);
    for (const auto& [w, h] : {std::pair{1, 1}, {17, 3}, {18, 4}, {40, 9}, {53, 21}}) {
        PainterTable t;
        t.width = w;
        t.height = h;
        std::vector<uint16_t> words(size_t(w) * size_t(h) * 4);
        // Mostly whole pixels of one mask (0, 2 or 6) in runs, some pixels mixed.
        int v = 0;
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            if (rng() % 5 == 0) v = int(rng() % 3) * (rng() % 2 ? 2 : 3);
            for (int r = 0; r < 4; ++r) words[4 * i + size_t(r)] = uint16_t(v * 0x1111);
            if (rng() % 7 == 0) words[4 * i + rng() % 4] ^= uint16_t(1u << (rng() % 16));
        }
        t.samples = reinterpret_cast<uint8_t*>(words.data());
        PreparePixelStates(t);
        t.samples = nullptr;
        ASSERT_EQ(t.windowState.size(), size_t(w) * size_t(h));
        auto state = [&, w = w, h = h](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h) return 0;
            const uint16_t* p = &words[(size_t(y) * size_t(w) + size_t(x)) * 4];
            const int m = p[0] & 15;
            for (int r = 0; r < 4; ++r)
                if (p[r] != m * 0x1111) return -1;
            return m;
        };
        uint32_t masks = 0;
        for (uint16_t word : words)
            for (int c = 0; c < 16; c += 4) masks |= 1u << ((word >> c) & 15);
        EXPECT_EQ(t.masks, masks) << w << " x " << h;
        int off = 0;
        for (int y = 0; y < h; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x) {
                const int m = state(x, y);
                const bool sure = m >= 0 && state(x - 1, y) == m && state(x + 1, y) == m && state(x, y - 1) == m &&
                                  state(x, y + 1) == m;
                const int want = sure ? m : -1;
                off += t.windowState[size_t(y) * size_t(w) + size_t(x)] != want;
                if (want != 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            if (first >= 0) {
                EXPECT_EQ(t.rowFirst[size_t(y)], first) << w << " x " << h << " row " << y;
                EXPECT_EQ(t.rowLast[size_t(y)], last) << w << " x " << h << " row " << y;
            } else {
                EXPECT_GT(t.rowFirst[size_t(y)], t.rowLast[size_t(y)]) << w << " x " << h << " row " << y;
            }
        }
        EXPECT_EQ(off, 0) << w << " x " << h;
    }
}

// The counting and painting rule written out plainly, in double precision.
struct Reference {
    const CharacterAssembly& a;
    std::vector<uint32_t> image;
    int w, h;

    static void Over(uint32_t& px, double s, double r, double g, double b) {
        const double d = px >> 24, t = d * s / 255, A = d + s - t;
        auto ch = [](double v) { return uint32_t(std::min(255.0, std::max(0.0, std::nearbyint(v)))); };
        const double keep = (d - t) / A;
        px = ch(A) << 24 | ch(b * s / A + ((px >> 16) & 0xFF) * keep) << 16 |
             ch(g * s / A + ((px >> 8) & 0xFF) * keep) << 8 | ch(r * s / A + (px & 0xFF) * keep);
    }

    void Shadows() {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::vector<std::pair<SoftShadowPainter*, const PainterTable*>> L;
                for (size_t i = 1; i < a.records.size() && L.size() < 24; ++i) {
                    const PainterTable* t = a.records[i].painters;
                    auto* S = t ? dynamic_cast<SoftShadowPainter*>(t->slots[16]) : nullptr;
                    if (!a.records[i].samples || !S) continue;
                    const int sx = int(std::floor(t->fracX)) + int(std::trunc(S->offsetX)),
                              sy = int(std::floor(t->fracY)) + int(std::trunc(S->offsetY));
                    if (x >= sx - S->shiftX + 1 && x < sx - S->shiftX + S->mapWidth - 1 && y >= sy - S->shiftY + 1 &&
                        y < sy - S->shiftY + S->mapHeight - 1)
                        L.push_back({S, t});
                }
                if (L.empty()) continue;
                std::vector<double> c;
                for (auto& [S, t] : L) {
                    const int sx = int(std::floor(t->fracX)) + int(std::trunc(S->offsetX)),
                              sy = int(std::floor(t->fracY)) + int(std::trunc(S->offsetY));
                    c.push_back(S->CoverageAt(uint32_t(x - sx), uint32_t(y - sy)));
                }
                std::sort(c.rbegin(), c.rend());
                const double cc = c.size() == 1 ? c[0] : c[0] + c[1] - c[0] * c[1] / 255;
                const double s = cc * L[0].first->alpha;
                if (s == 0) continue;
                uint32_t px = image[size_t(y) * w + x];
                Over(px, s, L[0].first->red, L[0].first->green, L[0].first->blue);
                if ((px >> 24) != 0 || L.size() == 1) image[size_t(y) * w + x] = px;
            }
    }

    void Characters(int passMode) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::vector<const PainterTable*> L;
                for (size_t i = 1; i < a.records.size() && L.size() < 24; ++i) {
                    const CharacterRecord& r = a.records[i];
                    if (!r.samples) continue;
                    const int ox = int(std::floor(r.painters->fracX)), oy = int(std::floor(r.painters->fracY));
                    if (x >= ox + 3 && x < ox + r.width - 3 && y >= oy + 3 && y < oy + r.height - 3) L.push_back(r.painters);
                }
                const size_t n = L.size();
                if (n == 0) continue;
                auto box = [&](size_t k, int& bx, int& by) {
                    bx = x - int(std::floor(L[k]->fracX));
                    by = y - int(std::floor(L[k]->fracY));
                };
                bool flag[16] = {};
                for (int m = 1; m < 16; ++m) {
                    flag[m] = n > 1;
                    for (size_t k = 0; k < n; ++k) flag[m] = flag[m] && L[k]->slots[m] && L[k]->slots[m]->needsMap;
                }
                std::vector<std::array<int, 16>> count(n);
                for (auto& c : count) c.fill(0);
                int total = 0;
                for (int wy = -2; wy < 6; ++wy)
                    for (int wx = -2; wx < 6; ++wx) {
                        if ((wy < 0 || wy > 3) && (wx < 0 || wx > 3)) continue;
                        int M = 0;
                        std::vector<int> m(n);
                        for (size_t k = 0; k < n; ++k) {
                            int bx, by;
                            box(k, bx, by);
                            m[k] = SampleAt(L[k]->samples, L[k]->width, 4 * bx + wx, 4 * by + wy);
                            M = std::max(M, m[k]);
                        }
                        if (!M) continue;
                        int win = -1, best = -1;
                        for (size_t k = 0; k < n; ++k) {
                            if (m[k] != M) continue;
                            if (!flag[M]) {
                                win = int(k);
                                break;
                            }
                            int bx, by;
                            box(k, bx, by);
                            const int cv = L[k]->slots[M]->CoverageAt(uint32_t(bx), uint32_t(by));
                            if (cv > best) best = cv, win = int(k);
                        }
                        if (flag[M] && n >= 3 && best == 0) continue;
                        ++count[size_t(win)][M];
                        ++total;
                    }
                if (!total) continue;
                double R = 0, G = 0, B = 0, Wt = 0;
                for (size_t k = 0; k < n; ++k)
                    for (int m = 1; m < 16; ++m) {
                        if (!count[k][m] || !L[k]->slots[m]) continue;
                        int bx, by;
                        box(k, bx, by);
                        Painter* p = L[k]->slots[m];
                        const double al = p->ColorAt(uint32_t(bx), uint32_t(by)) * count[k][m];
                        R += p->red * al, G += p->green * al, B += p->blue * al, Wt += al;
                    }
                uint32_t& px = image[size_t(y) * w + x];
                const int mode = n == 1 ? L[0]->mode : passMode;
                if (mode == 0) {
                    if (Wt != 0) Over(px, Wt / 48, R / Wt, G / Wt, B / Wt);
                } else {
                    const double d = px >> 24;
                    const double g = d * (48 - total), Wp = Wt + g;
                    if (Wp == 0) continue;
                    auto ch = [](double v) { return uint32_t(std::min(255.0, std::max(0.0, std::nearbyint(v)))); };
                    px = ch(Wp / 48) << 24 | ch((B + ((px >> 16) & 0xFF) * g) / Wp) << 16 |
                         ch((G + ((px >> 8) & 0xFF) * g) / Wp) << 8 | ch((R + (px & 0xFF) * g) / Wp);
                }
            }
    }
};

TEST_F(CompositeFixture, EveryMemberMatchesThePlainCounting) {
    std::mt19937 rng(22);
    for (int count : {1, 2, 3, 4, 5, 6, 7, 9, 12, 15, 18, 22, 24, 26}) {
        for (int variant = 0; variant < 6; ++variant) {
            const int mode = variant & 1;
            const bool bevels = variant == 2 || variant == 3;  // every painter reads a map: coverage decides ties
            const bool opaque = variant >= 4;  // over an opaque layer (the finished characters' blend worked out)
            Fill(0);
            for (int i = 0; i < W * H; ++i)
                layer->pixels[i] = opaque ? uint32_t(rng()) | 0xFF000000u : uint32_t(rng()) & 0x7FFFFFFFu;
            std::uniform_int_distribution<int> jitter(0, 8), index(0, 5), kind(0, 4);
            // Over an opaque layer the painters are opaque too: covered pixels then blend at full strength.
            auto colour = [&] { return uint32_t(rng()) | (opaque ? 0xFF000000u : 0u); };
            for (int k = 0; k < count; ++k) {
                Start(8 + jitter(rng), 6 + jitter(rng));
                for (int c = 0; c < 6; ++c) {
                    const int k = kind(rng);
                    if (bevels || k == 0) {
                        BevelRecord b{GW_GLOW, uint32_t(rng()), uint32_t(rng()), 0, 2};
                        SetBevel(s, c, &b);
                    } else if (k == 1) {
                        // Ramps: of one colour (read through a palette) or of four.
                        const uint32_t one = colour();
                        RampRecord r{0, one, one, one, one, 0, 0, 0, 0};
                        if (rng() & 1) r = {0, colour(), colour(), colour(), colour(), 3, colour(), 0.3, 0.1};
                        SetRamp(s, c, &r);
                    } else {
                        SetColor(s, c, colour());
                    }
                }
                if (kind(rng) < 2) SetSoftShadowColor(s, 0, 4, uint32_t(rng()) | 0x40000000u, jitter(rng) - 4, 3);
                SetFragment(s, int8_t(index(rng)), GW_OUTLINE_OUT, 1.5, 0, 0);
                SetFragment(s, int8_t(index(rng)), GW_FACE, 0, 0, 0);
                SetFragment(s, int8_t(index(rng) | GW_COLOUR_OR), GW_OUTLINE_IN, 1, 0, 0);
                const int r = FinishCharacter(s, mode, 0);
                ASSERT_GT(r, 0);
                // Map bytes from a few values, so that coverages tie and some are 0.
                PainterTable* t = s->assembly.records[size_t(r)].painters;
                for (int c = 1; c <= 6 && bevels; ++c) {
                    ByteMap* m = t->slots[c] ? t->slots[c]->map : nullptr;
                    if (!m || !dynamic_cast<BevelPainter*>(t->slots[c])) continue;
                    for (size_t b = 0; b < m->byteSize; ++b) m->Bits()[b] = uint8_t((rng() % 3) * 100);
                }
            }
            DrawPendingCharacters(s);  // the reference reads the samples
            for (size_t i = 1; i < s->assembly.records.size(); ++i) PreparePainters(*s->assembly.records[i].painters);
            Reference ref{s->assembly, std::vector<uint32_t>(layer->pixels, layer->pixels + W * H), W, H};
            ref.Shadows();
            ref.Characters(mode);
            Close();
            int off = 0;
            for (int i = 0; i < W * H; ++i)
                for (int c = 0; c < 32; c += 8) {
                    const int got = int((layer->pixels[i] >> c) & 0xFF), want = int((ref.image[size_t(i)] >> c) & 0xFF);
                    if (std::abs(got - want) > 1) ++off;
                }
            EXPECT_EQ(off, 0) << count << " layers, mode " << mode << (bevels ? ", bevels" : "")
                              << (opaque ? ", opaque layer" : "");
            s = CreateSurface(layer, 1.0);
        }
    }
}

}  // namespace
