// Line layout and text geometry with widths taken as given: placements,
// bounds, rotation, visibility, style extents, primitives, circle and path.
#include <cmath>
#include <limits>
#include <vector>

#include "engine_util.h"
#include "text_fixture.h"

using namespace pagetest;

namespace {

// Gives each test a plain line whose boxes can be worked out by hand, and helpers that measure it
// or put a graphic on the page.
class LineLayout : public TextTest {
protected:
    // Effects that widen a glyph box are switched off after the base set-up, so a test sees only
    // the ones it turns on. The mask clears bits 7 to 15 of txFlags, where the rotation angle is
    // kept, and the line starts at x 40.
    void SetUp() override {
        TextTest::SetUp();
        te->txEdge = 0;
        te->txShadow = 0;
        te->txSlant = 0;
        te->txKern = 0;
        te->txFlags &= uint16_t(~0xFF80u);
        p->tabPos[0] = 40;
        p->tabJust[0] = 0;
        p->pTYPE = 0;
    }
    EngineRect bounds(int flags = 0, TEBoundsDetail* d = nullptr) {
        EngineRect r{};
        LayoutGetTEBounds(p, &r, flags, d);
        return r;
    }
    // The new element goes in at index 0 and becomes the current one. Its primitive byte is set
    // directly, without GESetPrimitive, so tests that need default points make that call
    // themselves.
    GE_RECORD* graphic(int primitive, int w, int h) {
        EXPECT_TRUE(LayoutInsertGE(p, -1, 0));
        GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
        ge->gPrimitive = uint8_t(primitive);
        ge->gSize[0] = int16_t(w);
        ge->gSize[1] = int16_t(h);
        LayoutSetCurGE(p, ge);
        return ge;
    }
    // Collects the point chain up to its -1 link. The limit of 64 ends the walk even if the links
    // form a loop.
    std::vector<std::pair<int, int>> points(GE_RECORD* ge) {
        std::vector<std::pair<int, int>> v;
        for (int k = 0; k < 64; ++k) {
            GE_POINT* pt = LayoutGetGEPoint(p, ge, k, nullptr);
            if (!pt) break;
            v.emplace_back(pt->geX, pt->geY);
            if (pt->gePNext == -1) break;
        }
        return v;
    }
};

TEST_F(LineLayout, ALineOfTabsPlacesNothingAndIsNotVisible) {
    line("\t\t");
    p->tabPos[2] = 200;
    GlyphPlacement e[4];
    EXPECT_EQ(TEBuildLineLayout(p, e, 4, nullptr, 0), 0);
    EngineRect r = bounds();
    EXPECT_EQ(r.left, 200);  // the line's end x
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.top, topOf(40));  // the caret top of character 0
    EXPECT_EQ(r.bottom, topOf(40) + 39);
    int32_t out[4] = {};
    // The result is 1 although x 200 lies inside the page, because no glyph was placed.
    EXPECT_EQ(LayoutTEVisibility(p, out), 1);
    // The left edge is taken 720 / 32 = 22 pixels further out, giving 178.
    EXPECT_EQ(out[0], 200 - 720 / 32);
}

TEST_F(LineLayout, HorizontalPlacementsFollowTheCaretsLessTheOffset) {
    line("ab\tc");
    p->tabPos[1] = 300;
    TE_RECORD* r = run(3, 1);
    r->txHeight = 20;
    // A caret index other than 0 shows whether the layout puts back the index it moves while
    // measuring.
    te->txIndex = 2;
    // Three entries serve four characters, since the tab moves the next glyph but takes no entry.
    std::vector<GlyphPlacement> e(3);
    const int32_t offset[2] = {5, 7};
    ASSERT_EQ(TEBuildLineLayout(p, e.data(), 3, offset, 0), 3);
    // The offset (5, 7) is taken from the box but not from the reference x: 'a' has its reference
    // at 40 and its left edge at 35. For 'c', 20 * 1600 / 2048 is 15 in integers, so its top is
    // 100 - 15 - 7 = 78 and its bottom 98.
    struct Want {
        int left, top, right, bottom, ref;
        uint16_t code;
        TE_RECORD* run;
    } want[] = {
        {35, topOf(40) - 7, 45, topOf(40) + 33, 40, 'a', te},
        {45, topOf(40) - 7, 55, topOf(40) + 33, 50, 'b', te},
        {295, 100 - 20 * 1600 / 2048 - 7, 305, 100 - 20 * 1600 / 2048 + 13, 300, 'c', r},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i].left, want[i].left) << i;
        EXPECT_EQ(e[i].top, want[i].top) << i;
        EXPECT_EQ(e[i].right, want[i].right) << i;
        EXPECT_EQ(e[i].bottom, want[i].bottom) << i;
        EXPECT_EQ(e[i].referenceX, want[i].ref) << i;
        EXPECT_EQ(e[i].ch.txChar, want[i].code) << i;
        EXPECT_EQ(e[i].run, want[i].run) << i;
        EXPECT_EQ(e[i].shaped, 0);
    }
    EXPECT_EQ(te->txIndex, 2);  // restored
    std::vector<GlyphPlacement> two(2);
    EXPECT_EQ(TEBuildLineLayout(p, two.data(), 2, nullptr, 0), 2);  // stops at the maximum
}

TEST_F(LineLayout, VerticalColumnsStepByTheKernPercentageAndCentreTheGlyphs) {
    p->layerTextDirBits = 1;
    line("abc", 20);
    // The kerning percentage is added to the step only: 40 * 120 / 100 = 48, while each box stays
    // 40 high, which leaves 8 pixels between glyphs.
    te->txKern = 20;
    GlyphPlacement e[3];
    ASSERT_EQ(TEBuildLineLayout(p, e, 3, nullptr, 1), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i].referenceX, 720 - 100);  // the column: the right edge less the baseline
        EXPECT_EQ(e[i].left, 620 - 10);
        EXPECT_EQ(e[i].right, 620 + 10);
        EXPECT_EQ(e[i].top, 40 + 48 * i);  // 120 % of 40 pixels
        EXPECT_EQ(e[i].bottom, 80 + 48 * i);
    }
    EngineRect r = bounds();
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.right, 620 + 10);
}

TEST_F(LineLayout, ARotatedLineTurnsAboutItsGlyphMiddleOnTheBaseline) {
    line("abcd");
    const EngineRect flat = bounds();
    EXPECT_EQ(flat.left, 40);
    EXPECT_EQ(flat.right, 80);
    // The angle sits in degrees above the low seven bits, so those flags are kept and 90 is
    // shifted up by 7.
    te->txFlags = uint16_t((te->txFlags & 0x7F) | (90 << 7));
    TEBoundsDetail d{};
    const EngineRect r = bounds(0, &d);
    EXPECT_EQ(d.centre[0], 60);
    EXPECT_EQ(d.centre[1], 100);
    EXPECT_EQ(d.visited, 4);
    // A quarter turn swaps width and height; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(r.right - r.left, flat.bottom - flat.top, 1);
    EXPECT_NEAR(r.bottom - r.top, flat.right - flat.left, 1);
    // What stood above the baseline now lies left of the centre, and the line's right end points
    // up: the top is 100 - (80 - 60) = 80.
    EXPECT_NEAR(r.left, 60 + (flat.top - 100), 1);
    EXPECT_NEAR(r.top, 100 - (flat.right - 60), 1);
    EXPECT_EQ(d.unrotated[0], flat.left);
    EXPECT_EQ(d.result[2], r.right);
    EXPECT_EQ(LayoutGetWorkBlock(p)->elementRect[2], flat.right);  // the unrotated rectangle

    // The page's pixel aspect is read as given only when it is a positive number.
    p->pixelAspect = 1.0f;
    const EngineRect square = bounds();
    // NaN fails every comparison and infinity passes a plain test for more than 0, so each needs
    // its own case. All four must give the same box as an aspect of 1.
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        p->pixelAspect = bad;
        const EngineRect b = bounds();
        EXPECT_EQ(b.left, square.left) << bad;
        EXPECT_EQ(b.bottom, square.bottom) << bad;
    }
}

TEST_F(LineLayout, VisibilityAgainstTheOutputWindow) {
    line("abcd");
    // The wanted result is 0 for a line in the window, 1 for one still to come and -1 for one that
    // is past. With tab -500 the 40-pixel line ends at -460, left of the page.
    struct Case {
        int type, flags, base, tab, want;
    } cases[] = {
        {0, 0, 100, 40, 0},
        {1, 0, 1000, 40, 1},        // a roll line that has scrolled below the window is still to come
        {0, 0, 1000, 40, -1},       // a still one is gone
        {2, 1 << 9, 1000, 40, 1},   // a crawl that moves up
        {2, 0, 1000, 40, -1},
        {0, 0, -200, 40, -1},
        {0, 0, 100, 900, 1},
        {0, 0, 100, -500, -1},
    };
    for (const Case& c : cases) {
        p->pTYPE = uint16_t(c.type);
        p->pFLAGS = uint16_t(c.flags);
        te->txBase = int16_t(c.base);
        p->tabPos[0] = int16_t(c.tab);
        EXPECT_EQ(LayoutTEVisibility(p, nullptr), c.want) << c.type << " " << c.base << " " << c.tab;
    }
}

TEST_F(LineLayout, StyleExtentsGrowByKindAndWiden) {
    te->txHeight = 64;
    te->txEdge = 10;  // an edge of 1 pixel at this height
    // This flag makes the extents come from the style record; clearing it further down returns to
    // the plain edge, shadow and slant.
    te->txSCaps = TX_NEWSTYLE;
    uint8_t style[STYLE_REC_BYTES] = {};
    struct Case {
        int kind, widen, factor, grow;
    } cases[] = {
        {0, 0, 0, 1}, {2, 0, 0, 5}, {3, 0, 10, 2}, {4, 0, 0, 4}, {5, 0, 0, 2},
        {0, 1, 0, 7}, {2, 1, 0, 37}, {3, 1, 10, 15}, {4, 1, 0, 30}, {5, 1, 0, 15},
    };
    // Only three bytes of the record change between cases. In the table a widened growth is the
    // plain one times 7.5, cut to a whole number: 5 becomes 37.
    for (const Case& c : cases) {
        style[0] = uint8_t(c.kind);
        style[49] = uint8_t(c.widen);
        style[76] = uint8_t(c.factor);
        ASSERT_TRUE(LayoutCopyStyleRec(p, te, nullptr, 1, style));
        int l = 100, r = 200, t = 50, b = 90;
        TEGetStyleExtents(p, te, &l, &r, &t, &b);
        EXPECT_EQ(l, 100 - c.grow) << c.kind << " " << c.widen;
        EXPECT_EQ(r, 200 + c.grow) << c.kind << " " << c.widen;
        EXPECT_EQ(t, 50 - c.grow) << c.kind << " " << c.widen;
        EXPECT_EQ(b, 90 + c.grow) << c.kind << " " << c.widen;
        // The shadow offset is an eighth of the height plus the growth, so kind 2 without widening
        // gives 8 + 5 = 13.
        EXPECT_EQ(TEGetExtShadowOffset(p, te), 64 / 8 + c.grow) << c.kind << " " << c.widen;
    }
    // Without a style: the edge all round, the shadow on its side, the slant to the right.
    te->txSCaps = 0;
    te->txHeight = 40;
    te->txEdge = 3;
    te->txShadow = 4;
    te->txShdwType = 0;
    te->txShdwDir = 1;
    te->txSlant = 30;
    int l = 100, r = 200, t = 50, b = 90;
    TEGetStyleExtents(p, te, &l, &r, &t, &b);
    EXPECT_EQ(l, 97);
    // Shadow direction 1 reaches up and to the right, so the left and bottom sides grow by the
    // edge alone.
    EXPECT_EQ(t, 50 - 3 - 4);
    EXPECT_EQ(b, 93);
    // The slant adds int(34.64) = 34, which puts the right side at 241.
    EXPECT_EQ(r, 200 + 3 + 4 + int(std::cos(30 * 0.01745329251783605) * 40));
    EXPECT_EQ(TEGetExtShadowOffset(p, te), 40 / 8 + 3 + 4);
}

TEST_F(LineLayout, PrimitivesGetTheirDefaultPoints) {
    GE_RECORD* ge = graphic(1, 10, 6);
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);
    using P = std::vector<std::pair<int, int>>;
    // Points are in sixteenths of a pixel: 10 x 6 pixels span 0 to 159 and 0 to 95, and the
    // polygon starts as a diamond on the middles of the sides.
    EXPECT_EQ(points(ge), (P{{0, 48}, {80, 95}, {159, 48}, {80, 0}}));
    // Changing the primitive replaces the old points; the path's x values are thirds of 159.
    ASSERT_EQ(GESetPrimitive(p, GE_TEXTPATH, nullptr, ge, 1), 1);
    EXPECT_EQ(points(ge), (P{{0, 64}, {53, 0}, {106, 95}, {159, 31}}));
    // On a read-only page the call returns 0 and the element keeps its previous primitive.
    p->flags |= LF_READONLY;
    EXPECT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 0);
    EXPECT_EQ(GePrimitive(ge), GE_TEXTPATH);
}

TEST_F(LineLayout, TheCirclePathHasElevenPointsClosingOnItsStart) {
    GE_RECORD* ge = graphic(1, 100, 60);
    GESetPrimitive(p, GE_TEXTPATH, nullptr, ge, 1);
    ASSERT_EQ(GEMakeCirclePath(p, ge), 11);
    // The radii are half of 100 and 60 pixels in sixteenths, and kx and ky are about 0.41 of them.
    // Eight points go round, then the first three are repeated so that the path overlaps its
    // start.
    const int rx = 800, ry = 480, kx = 328, ky = 196;
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(points(ge), (P{{kx, ky}, {rx, ry - 2 * ky}, {2 * rx - kx, ky}, {rx + 2 * kx, ry},
                             {2 * rx - kx, 2 * ry - ky}, {rx, ry + 2 * ky}, {kx, 2 * ry - ky}, {rx - 2 * kx, ry},
                             {kx, ky}, {rx, ry - 2 * ky}, {2 * rx - kx, ky}}));
    // 1280 * 0.3927 is 502.65, cut to 502; dividing by 16 turns it into 31 whole pixels.
    EXPECT_EQ(te->txTLXPos, int((rx + ry) * 0.39269908175) / 16);
    EXPECT_TRUE(te->txFlags & TX_TABLESS);
}

TEST_F(LineLayout, PathsFlattenIntoAtMost256SegmentsAndAreMeasuredSafely) {
    GE_RECORD* ge = graphic(1, 400, 100);
    GESetPrimitive(p, GE_CURVE, nullptr, ge, 1);
    while (points(ge).size() < 20) LayoutInsertGEPoint(p, ge, 0);
    int k = 0;
    for (int cell = ge->gPolypoints; cell != -1; cell = LayoutRec<GE_POINT>(p, cell)->gePNext, ++k) {
        // Points 20 pixels apart in x, zigzagging by 50 in y, keep neighbouring points distinct,
        // and the largest x, 19 * 320 = 6080, fits 16 bits.
        LayoutRec<GE_POINT>(p, cell)->geX = int16_t(k * 320);
        LayoutRec<GE_POINT>(p, cell)->geY = int16_t((k % 2) * 800);
    }
    auto table = std::make_unique<TextPathTable>();
    GEBuildPathFromPoints(table.get(), p, ge);
    ASSERT_EQ(table->count, 256);  // 18 curve steps of 16 segments, cut at 256
    double total = 0;
    for (int i = 0; i < 256; ++i) total += table->length[i];
    double pos[2] = {};
    EXPECT_EQ(PathPositionAtDistance(table.get(), 0, pos), 0);
    EXPECT_DOUBLE_EQ(pos[0], 0);
    EXPECT_EQ(PathPositionAtDistance(table.get(), table->length[0] / 2, pos), 0);
    // The table holds sixteenths of a pixel and the position is in pixels, hence the factor
    // 0.0625. Half the first length lands midway between the first two entries.
    EXPECT_NEAR(pos[0], (table->x[0] + table->x[1]) * 0.0625 / 2, 1e-9);
    // Running off the end returns -1 but still writes a position, that of the last entry.
    EXPECT_EQ(PathPositionAtDistance(table.get(), total + 50, pos), -1);  // beyond the last segment
    EXPECT_DOUBLE_EQ(pos[0], table->x[255] * 0.0625);
    EXPECT_DOUBLE_EQ(pos[1], table->y[255] * 0.0625);

    // An empty table writes nothing; a segment of no length gives its start.
    table->count = 0;
    pos[0] = pos[1] = 7;
    EXPECT_EQ(PathPositionAtDistance(table.get(), 10, pos), -1);
    EXPECT_EQ(pos[0], 7);
    EXPECT_EQ(PathPositionAtDistance(nullptr, 10, pos), -1);
    table->count = 2;
    table->x[0] = 160;
    table->y[0] = 32;
    table->length[0] = 0;
    table->x[1] = 160;
    table->length[1] = 5;
    // Interpolating over a zero length would divide 0 by 0, so the start (160, 32) is returned, as
    // (10, 2) in pixels.
    EXPECT_EQ(PathPositionAtDistance(table.get(), 0, pos), 0);
    EXPECT_DOUBLE_EQ(pos[0], 10);
    EXPECT_DOUBLE_EQ(pos[1], 2);
    table->count = 9999;  // a count past the arrays reads only the arrays
    // The distance exceeds the sum of all lengths, so the search cannot stop early and has to
    // respect the array bounds.
    EXPECT_EQ(PathPositionAtDistance(table.get(), 1e12, pos), -1);
}

TEST_F(LineLayout, TheShapingPassStaysInsideTheBufferAndTheEntries) {
    // Being static, the count can be read by the hook below without a capture.
    static int glyphCount;
    CgFontHooks().usesGlyphProcessing = [](LAYOUT_REC*, int16_t) { return 1; };
    CgTextHooks().shapeGlyphs = [](LAYOUT_REC*, TE_RECORD*, GlyphRunBuffer* run) {
        for (int i = 0; i < 256; ++i) {
            run->glyphs[i] = uint16_t(100 + i);
            run->advances[i] = 5;
        }
        // A cluster entry is indexed by character and names its first glyph: the first character
        // starts at glyph 2 and the third at glyph 0.
        run->clusters[0] = 2;
        run->clusters[1] = 500;  // names no entry
        run->clusters[2] = 0;
        run->glyphCount = glyphCount;
        return 1;
    };
    line("abc");
    TE_RECORD* r = run(2, 1);
    // 300 exceeds both the 256 filled glyphs and the 4 entries, so 4 are placed; 2 is fewer than
    // the line's three characters.
    for (int count : {300, 2}) {
        glyphCount = count;
        std::vector<GlyphPlacement> e(4);
        const int n = TEBuildLineLayout(p, e.data(), 4, nullptr, 0);
        ASSERT_EQ(n, std::min(count, 4));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(e[i].shaped, 1);
            EXPECT_EQ(e[i].ch.txChar, 100 + i);
            EXPECT_EQ(e[i].left, 40 + 5 * i);
            EXPECT_EQ(e[i].right, 45 + 5 * i);
        }
        EXPECT_EQ(e[0].run, r);  // cluster value 0 names the third character's run
        if (n == 4) {
            EXPECT_EQ(e[2].run, te);
            EXPECT_EQ(e[3].run, te);  // a glyph past the characters takes the first run
        }
    }
}

TEST_F(LineLayout, GraphicBoundsGrowByShadowAndBevel) {
    GE_RECORD* ge = graphic(GE_POLYGON, 100, 50);
    ge->gCrsr[0] = 10;
    ge->gCrsr[1] = 20;
    struct Case {
        int shadow, bevel, flags, grow;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 2, 2}, {5, 0, 2, 8}, {5, 4, 2, 12}, {5, 4, 2 | 16, 0}};
    // The untouched bottom is 20 + 50 - 1 = 69. Under flag 2 the box grows by 2, by 8 with the
    // shadow and by 12 with the bevel too; adding flag 16 brings it back to the bare rectangle.
    for (const Case& c : cases) {
        ge->gShdw = int8_t(c.shadow);
        ge->gShdwType = 0;
        ge->gBevl = int8_t(c.bevel);
        EngineRect r{};
        LayoutGetCurrentGEBounds(p, &r, c.flags);
        EXPECT_EQ(r.left, 10 - c.grow);
        EXPECT_EQ(r.bottom, 69 + c.grow);
    }
    LayoutSetCurGE(p, nullptr);
    // The ones show that the call itself clears the rectangle when no graphic is current.
    EngineRect r{1, 1, 1, 1};
    LayoutGetCurrentGEBounds(p, &r, 2);
    EXPECT_EQ(r.right, 0);
}

}  // namespace
