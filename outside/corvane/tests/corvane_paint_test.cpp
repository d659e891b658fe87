/*
 * Checks gradient rows and motif fills against pixels worked out in the tests. A gradient test
 * sets up a painter in memory it holds itself, then asks for single rows through a helper that
 * also watches the pixels on either side of the run. Setup has to come before the first row, and
 * the wrapper ends the painter when it leaves scope. Motif tests need no painter: they draw into a
 * wrapped pixel vector and read the vector directly. Most comparisons are exact; a small tolerance
 * is given where a halfway value may round either way or dither moves it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "corvane.h"

namespace {

// The painter's state lives in this block, whose size is known only at run time. Dividing by 8 and
// adding 1 rounds up to whole words: 20 bytes get 3 words, 24 bytes get 4. The destructor ends the
// painter before the vector frees the memory.
struct Painter {
    std::vector<uint64_t> block;  // 8-byte aligned
    Painter() : block(size_t(CorvanePainterSize()) / 8 + 1) {}
    void* p() { return block.data(); }
    ~Painter() { CorvanePainterEnd(p()); }
};

// Channels count from the low byte: 0 blue, 1 green, 2 red, 3 alpha.
int ch(uint32_t v, int i) { return int((v >> (8 * i)) & 255); }
void expectNear(uint32_t got, uint32_t want, int tol, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ch(got, i), ch(want, i), tol) << what << " channel " << i;
}

// Paints into the middle of a buffer one pixel longer at each end. The two marker pixels must
// survive, so every row read this way also checks that the painter stays within width. Column is
// the first column painted and may be negative.
std::vector<uint32_t> row(Painter& pt, int y, int width, int column = 0) {
    std::vector<uint32_t> r(size_t(width) + 2, 0xDEADBEEFu);
    CorvanePainterPaintRow(pt.p(), r.data() + 1, column, y, width, 0);
    EXPECT_EQ(r.front(), 0xDEADBEEFu);
    EXPECT_EQ(r.back(), 0xDEADBEEFu);
    return std::vector<uint32_t>(r.begin() + 1, r.end() - 1);
}

// Blue is half transparent, so ramps from red to blue exercise the alpha channel as well.
const uint32_t kRed = 0xFFFF0000u, kBlue = 0x800000FFu, kGreen = 0xFF00FF00u;

}  // namespace

TEST(CorvanePainter, LinearRampEndsAndMiddle) {
    Painter pt;
    // Positions run from 0 to 256 over the width, so with 257 columns the column number is the
    // position.
    ASSERT_EQ(CorvanePainterSetup(pt.p(), nullptr, &kRed, &kBlue, nullptr, 0, 256, 0, 257, 3, 0, 0, 0), 1);
    auto r = row(pt, 1, 257);
    EXPECT_EQ(r[0], kRed);
    EXPECT_EQ(r[256], kBlue);
    // Alpha is halfway between 255 and 128, red and blue halfway between 0 and 255. All three end
    // in .5, hence the tolerance of 1.
    expectNear(r[128], 0xC080007Fu, 1, "halfway");
    for (int x = 1; x < 257; ++x) EXPECT_LE(ch(r[x], 2), ch(r[x - 1], 2)) << x;  // red falls monotonically
}

TEST(CorvanePainter, DirectionsAndSteps) {
    struct Case {
        int angle, start, end;
        int w, h;
        int x0, y0, x1, y1;  // pixel that must be colour0, pixel that must be colour1
    };
    // Angles turn counter-clockwise from left-to-right, so 90 starts in the bottom row, 100 of
    // 101. In the last case both positions are 100: column 99 is still colour1 and column 100
    // already colour0.
    const Case cases[] = {
        {90, 0, 256, 4, 101, 2, 100, 2, 0},     // bottom to top
        {-270, 0, 256, 4, 101, 2, 100, 2, 0},   // same angle modulo 360
        {180, 0, 256, 50, 2, 49, 0, 0, 1},      // right to left
        {270, 0, 256, 3, 50, 0, 0, 0, 49},      // top to bottom
        {45, 0, 256, 20, 20, 0, 19, 19, 0},     // bottom-left to top-right
        {0, 100, 100, 257, 1, 100, 0, 99, 0},   // equal positions: a hard step, colour0 from start on
    };
    for (const Case& c : cases) {
        Painter pt;
        CorvanePainterSetup(pt.p(), nullptr, &kRed, &kBlue, nullptr, c.start, c.end, c.angle, c.w, c.h, 0, 0, 0);
        EXPECT_EQ(row(pt, c.y0, c.w)[size_t(c.x0)], kRed) << "angle " << c.angle << " start " << c.start;
        EXPECT_EQ(row(pt, c.y1, c.w)[size_t(c.x1)], kBlue) << "angle " << c.angle << " start " << c.start;
    }
}

TEST(CorvanePainter, StartAboveEndRampsBetweenThem) {
    // colour0 holds from start up, colour1 from end down, a ramp between.
    struct Case {
        int start, end;
    } cases[] = {{200, 50}, {256, 0}, {192, 64}, {101, 100}};
    // For 200 and 50, columns 0 to 50 are blue, 200 to 256 red, and column 125 is halfway.
    for (const Case& c : cases) {
        Painter pt;
        CorvanePainterSetup(pt.p(), nullptr, &kRed, &kBlue, nullptr, c.start, c.end, 0, 257, 1, 0, 0, 0);
        auto r = row(pt, 0, 257);
        EXPECT_EQ(r[size_t(c.start)], kRed) << c.start;
        EXPECT_EQ(r[256], kRed) << c.start;
        EXPECT_EQ(r[size_t(c.end)], kBlue) << c.start;
        EXPECT_EQ(r[0], kBlue) << c.start;
        for (int x = 1; x < 257; ++x) EXPECT_GE(ch(r[x], 2), ch(r[x - 1], 2)) << c.start << " " << x;
        // Positions 101 and 100 leave no column between them, so there is no middle to check.
        if (c.start - c.end > 2) expectNear(r[size_t((c.start + c.end) / 2)], 0xC080007Fu, 2, "halfway");
    }
}

TEST(CorvanePainter, RadialFromTheCentre) {
    Painter pt;
    // An odd side gives a true centre pixel at 50, 50.
    CorvanePainterSetup(pt.p(), nullptr, &kRed, &kBlue, nullptr, 0, 256, 0, 101, 101, 0, 1, 0);
    EXPECT_EQ(row(pt, 50, 101)[50], kRed);
    EXPECT_EQ(row(pt, 0, 101)[0], kBlue);      // the corners lie at half the diagonal
    EXPECT_EQ(row(pt, 100, 101)[100], kBlue);
    auto mid = row(pt, 50, 101);
    EXPECT_EQ(mid[0], mid[100]);               // symmetric about the centre
    // The middle of the top edge is as far from the centre as the middle of the left edge, 50
    // pixels.
    EXPECT_EQ(row(pt, 0, 101)[50], mid[0]);
}

TEST(CorvanePainter, CycleMirrorsAndMiddleStop) {
    Painter cyc;
    // With the cycle on, colour1 is reached at column 128 and the ramp runs back, so columns 64
    // and 192 are equally far along.
    CorvanePainterSetup(cyc.p(), nullptr, &kRed, &kBlue, nullptr, 0, 256, 0, 257, 1, 1, 0, 0);
    auto r = row(cyc, 0, 257);
    EXPECT_EQ(r[0], kRed);
    EXPECT_EQ(r[128], kBlue);
    EXPECT_EQ(r[256], kRed);
    EXPECT_EQ(r[64], r[192]);

    Painter mid;
    CorvanePainterSetup(mid.p(), nullptr, &kRed, &kBlue, &kGreen, 0, 256, 0, 257, 1, 0, 0, 0);
    auto m = row(mid, 0, 257);
    EXPECT_EQ(m[0], kRed);
    EXPECT_EQ(m[128], kGreen);
    EXPECT_EQ(m[256], kBlue);
}

TEST(CorvanePainter, NullColoursTakeTheOther) {
    Painter a, b;
    // One missing colour gives a plain fill of the other; with both missing the row is 0, fully
    // transparent.
    CorvanePainterSetup(a.p(), nullptr, nullptr, &kBlue, nullptr, 0, 256, 0, 10, 1, 0, 0, 0);
    for (uint32_t v : row(a, 0, 10)) EXPECT_EQ(v, kBlue);
    CorvanePainterSetup(b.p(), nullptr, nullptr, nullptr, nullptr, 0, 256, 0, 10, 1, 0, 0, 0);
    for (uint32_t v : row(b, 0, 10)) EXPECT_EQ(v, 0u);
    EXPECT_EQ(CorvanePainterSetup(nullptr, nullptr, &kRed, &kBlue, nullptr, 0, 256, 0, 10, 1, 0, 0, 0), 0);
}

TEST(CorvanePainter, RowsAndColumnsOutsideRepeatTheEdge) {
    Painter pt;
    // A slanted ramp makes rows and columns both matter, so a wrong clamp on either axis would
    // show.
    CorvanePainterSetup(pt.p(), nullptr, &kRed, &kBlue, nullptr, 0, 256, 30, 40, 30, 0, 0, 0);
    EXPECT_EQ(row(pt, -5, 40), row(pt, 0, 40));
    EXPECT_EQ(row(pt, 1000, 40), row(pt, 29, 40));
    // Of the 60 pixels the first 10 repeat column 0, the next 40 are the ramp itself and the last
    // 10 repeat column 39.
    auto wide = row(pt, 7, 60, -10);  // columns -10 .. 49
    auto in = row(pt, 7, 40);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(wide[size_t(i)], in[0]);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(wide[size_t(10 + i)], in[size_t(i)]);
    for (int i = 50; i < 60; ++i) EXPECT_EQ(wide[size_t(i)], in[39]);
    CorvanePainterPaintRow(pt.p(), nullptr, 0, 0, 10, 0);  // nothing to write to
}

TEST(CorvanePainter, DitherStaysWithinItsSteps) {
    // A shallow ramp: dithered pixels differ from the plain ones by at most
    // the dither's steps, and the mean over a 4 x 4 block stays close.
    const uint32_t dark = 0xFF101010u, light = 0xFF141414u;
    for (int n : {1, 4}) {
        Painter plain, dith;
        CorvanePainterSetup(plain.p(), nullptr, &dark, &light, nullptr, 0, 256, 0, 256, 8, 0, 0, -1);
        CorvanePainterSetup(dith.p(), nullptr, &dark, &light, nullptr, 0, 256, 0, 256, 8, 0, 0, n);
        bool differs = false;
        for (int y = 0; y < 8; ++y) {
            auto a = row(plain, y, 256), b = row(dith, y, 256);
            for (int x = 0; x < 256; ++x) {
                // The limit is 2 for n = 1 and, by integer division, 3 for n = 4.
                EXPECT_LE(std::abs(ch(a[size_t(x)], 0) - ch(b[size_t(x)], 0)), (n + 1) / 2 + 1);
                EXPECT_EQ(ch(b[size_t(x)], 3), 255);
                // Without this a painter that ignored the dither would pass.
                differs |= a[size_t(x)] != b[size_t(x)];
            }
        }
        EXPECT_TRUE(differs) << n;
    }
}

TEST(CorvanePainter, PatternMotifsAtCellTwo) {
    // 4 x 4 images at cell 2 (units 0, aspect 1): 1 marks colour1 ("on").
    struct Case {
        int motif;
        const char* rows[4];
    };
    // A dash marks a pixel that must keep its earlier value: motifs 0 and 8 draw nothing.
    const Case cases[] = {
        {1, {"1111", "0000", "1111", "0000"}},
        {2, {"1010", "1010", "1010", "1010"}},
        {3, {"1010", "0101", "1010", "0101"}},
        {4, {"1010", "0101", "1010", "0101"}},
        {5, {"1111", "1010", "1111", "1010"}},
        {6, {"1010", "0101", "1010", "0101"}},
        {7, {"1010", "0000", "1010", "0000"}},
        {0, {"----", "----", "----", "----"}},
        {8, {"----", "----", "----", "----"}},
    };
    const uint32_t on = 0xFF112233u, off = 0xFF445566u, before = 0x01020304u;
    for (const Case& c : cases) {
        std::vector<uint32_t> px(16, before);
        WrenImage* im = WrenImageWrap(px.data(), 4, 4, 16);
        CorvanePaintPattern(im, c.motif, 0, on, off, 1.0);
        WrenImageFree(im);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                char k = c.rows[y][x];
                uint32_t want = k == '1' ? on : (k == '0' ? off : before);
                EXPECT_EQ(px[size_t(y * 4 + x)], want) << "motif " << c.motif << " at " << x << "," << y;
            }
    }
}

TEST(CorvanePainter, PatternCellsAspectAndAlpha) {
    // Units 7: cells 16 pixels high, 8 wide at aspect 2.
    std::vector<uint32_t> px(32 * 32, 0xFF000000u);
    WrenImage* im = WrenImageWrap(px.data(), 32, 32, 128);
    CorvanePaintPattern(im, 1, 7, 0xFFFFFFFFu, 0x00FFFFFFu, 2.0);  // off: fully transparent, leaves the image
    // Rows 0 to 7 of each 16 are on; the other 8 stay black because the off colour has no alpha.
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(px[size_t(y * 32)], (y % 16) < 8 ? 0xFFFFFFFFu : 0xFF000000u) << y;
    // Back to black, so the blend below does not start from the first pattern.
    std::fill(px.begin(), px.end(), 0xFF000000u);
    CorvanePaintPattern(im, 2, 7, 0x80FFFFFFu, 0xFF0000FFu, 2.0);  // vertical lines, period 8 columns
    for (int x = 0; x < 32; ++x) {
        uint32_t v = px[size_t(5 * 32 + x)];
        // White at alpha 0x80 over opaque black gives mid grey and stays opaque. The off colour is
        // opaque, so it replaces the pixel exactly.
        if (x % 8 < 4) expectNear(v, 0xFF808080u, 1, "half over black");
        else EXPECT_EQ(v, 0xFF0000FFu) << x;
    }
    WrenImageFree(im);
    CorvanePaintPattern(nullptr, 1, 0, 0, 0, 1.0);
}

TEST(CorvanePainter, RowsAlongXRepeatedMatchFreshOnes) {
    // Ramps along x keep their rows; each call must still give the row a fresh
    // painter gives for that column, width and dither phase.
    const uint32_t dark = 0xFF101010u, light = 0xFF202020u;
    struct Call {
        int column, row, width;
    };
    for (int angle : {0, 180}) {
        // This painter serves all the calls in turn, while each fresh one has nothing kept from
        // before. Row 4 is asked for again after other columns and widths, and the last call is
        // far wider than the ramp, so a stale or too short kept row would differ.
        Painter kept;
        CorvanePainterSetup(kept.p(), nullptr, &dark, &light, nullptr, 0, 256, angle, 100, 9, 0, 0, 2);
        for (Call c : {Call{0, 0, 100}, Call{0, 1, 100}, Call{0, 4, 100}, Call{5, 4, 50}, Call{-3, 2, 20},
                       Call{0, 4, 100}, Call{0, 8, 3000}}) {
            Painter fresh;
            CorvanePainterSetup(fresh.p(), nullptr, &dark, &light, nullptr, 0, 256, angle, 100, 9, 0, 0, 2);
            EXPECT_EQ(row(kept, c.row, c.width, c.column), row(fresh, c.row, c.width, c.column))
                << angle << ": " << c.column << "," << c.row << "," << c.width;
        }
    }
}

TEST(CorvanePainter, TwoStopRampEqualsThePlainRampAtEveryColumn) {
    // A ramp along x over W columns has 2 (W - 1) + 1 table entries; column x
    // takes entry 2x. Each colour is worked out here the plain way, entry by
    // entry, in the painter's own steps: position, ramp value, channel, 7
    // fraction bits, then rounded (plain rows) or offset by the ordered dither.
    constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    struct Case {
        uint32_t c0, c1;
        int start, end, width, dither;
    };
    // Besides both directions, the cases cover positions outside 0 to 256, where the ramp never
    // reaches its pure colours, and channels that are equal at both ends.
    const Case cases[] = {
        {kRed, kBlue, 0, 256, 2, 0},          {kRed, kBlue, 0, 256, 3, 0},
        {0x80102030u, 0xFFF0E0D0u, 40, 200, 4, 0}, {0x80102030u, 0xFFF0E0D0u, 200, 40, 5, 1},
        {0xFF000000u, 0xFFFFFFFFu, 256, 0, 17, 3},  {0x00FF7F01u, 0xFF00FE80u, -30, 300, 720, 0},
        {0xFF1428E6u, 0xFFC81E0Au, 0, 256, 1920, 0}, {0xFF1428E6u, 0xFFC81E0Au, 128, 64, 1921, 2},
        {0x40404040u, 0x40404141u, 10, 250, 2049, 4},
    };
    for (const Case& c : cases) {
        Painter pt;
        ASSERT_EQ(CorvanePainterSetup(pt.p(), nullptr, &c.c0, &c.c1, nullptr, c.start, c.end, 0, c.width, 4, 0, 0,
                                      c.dither),
                  1);
        const double last = 2.0 * (c.width - 1);
        for (int y = 0; y < 4; ++y) {
            const auto got = row(pt, y, c.width);
            for (int x = 0; x < c.width; ++x) {
                // At width 3 last is 4, so column 1 takes entry 2 and lands at position 128.
                const double s = double(2 * x) * 256.0 / last;
                // A start above the end needs no special case, since both differences turn
                // negative: from 200 to 40, position 120 gives -80 / -160 = 0.5.
                const double t = std::min(std::max((s - c.start) / double(c.end - c.start), 0.0), 1.0);
                uint32_t want = 0;
                for (int k = 0; k < 4; ++k) {
                    const double a = ch(c.c0, k), b = ch(c.c1, k);
                    // Narrowed to float before scaling, as the comparison below is exact and the
                    // rounding has to match.
                    const float v = float(a + (b - a) * t);
                    // A value of 127.5 becomes 16320 in 128ths; adding 64 and shifting by 7 then
                    // rounds it to 128.
                    const int wide = int(std::min(std::max(v, 0.0f), 255.0f) * 128.0f + 0.5f);
                    // Matrix values 0 to 15 give offsets from -60 to 60 for each unit of dither,
                    // just under half a step of 128 either way. A channel with equal ends gets
                    // none, so it stays constant.
                    const int offset = c.dither && a != b ? ((2 * kBayer[y][x & 3] + 1) * 4 - 64) * c.dither : 0;
                    want |= uint32_t(std::min(std::max((wide + offset + 64) >> 7, 0), 255)) << (8 * k);
                }
                ASSERT_EQ(got[size_t(x)], want) << "width " << c.width << " start " << c.start << " end " << c.end
                                                << " dither " << c.dither << " at " << x << "," << y;
            }
        }
    }
}
