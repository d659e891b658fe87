// The blend tables against their telling rows and formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "paint_blend_tables.h"

// Checks the 256 by 256 blend tables twice, first at picked entries with known results, then entry
// by entry against the arithmetic each table has to match. The picked entries print the table and
// indices on failure and carry on, while the full sweep uses ASSERT and stops at its first wrong
// entry. PaintOver is tried last on two pixels, and one of its expected alphas is itself read from
// RemainingAlphaTable. The tests share no state, so they can run in any order.
TEST(BlendTables, TellingRows) {
    struct Case {
        const char* table;
        int a, c;
        unsigned got, want;
    } cases[] = {
        {"Multiply", 128, 128, MultiplyTable[128][128], 64},
        {"Multiply", 100, 200, MultiplyTable[100][200], 78},
        {"Multiply", 10, 20, MultiplyTable[10][20], 1},
        {"Screen", 128, 128, ScreenTable[128][128], 192},
        {"Screen", 100, 200, ScreenTable[100][200], 222},
        {"Screen", 10, 20, ScreenTable[10][20], 29},
        {"BuildUp", 128, 128, BuildUpTable[128][128], 75},
        {"BuildUp", 10, 238, BuildUpTable[10][238], 25},
        {"Product", 255, 255, ProductTable[255][255], 65280},
        {"Product", 128, 128, ProductTable[128][128], 16448},
        {"OverWeight", 10, 20, OverWeightTable[10][20], 85 * 256 + 170},
        {"OverWeight", 1, 1, OverWeightTable[1][1], 128 * 256 + 127},
        {"OverWeight", 0, 0, OverWeightTable[0][0], 0},
        {"RemainingAlpha", 128, 32, RemainingAlphaTable[128][32], 15},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.table << "[" << c.a << "][" << c.c << "]";
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(BuildUpTable[c][0], 0) << c;
        EXPECT_EQ(OverWeightTable[255][c], 65280) << c;
        EXPECT_EQ(RemainingAlphaTable[255][c], 0) << c;
        if (c > 0) {
            EXPECT_EQ(BuildUpTable[255][c], c);
            EXPECT_EQ(BuildUpTable[0][c], 1);
        }
    }
}

TEST(BlendTables, EveryEntryFollowsItsFormula) {
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            // Adding 127 before the integer division rounds to nearest: 128 * 128 gives 16511 /
            // 255 = 64.
            ASSERT_EQ(MultiplyTable[a][c], (a * c + 127) / 255);
            ASSERT_LE(std::abs(ScreenTable[a][c] - (a + c - a * c / 255.0)), 1.0) << a << "," << c;
            ASSERT_EQ(ProductTable[a][c], int(std::lround(a * c * 256 / 255.0)));
            ASSERT_EQ(RemainingAlphaTable[a][c], c * (255 - a) / 255);
            // floor(o * c / 255), as the scaled pixel operations take it
            ASSERT_EQ(RemainingAlphaTable[255 - a][c], a * c / 255);
            int buildUp = 0;
            // With a = 0 the power is 1 and the formula gives 0, so the lower bound of 1 decides.
            // For 128 and 128 it gives 75.29, floored to 75.
            if (c > 0) buildUp = std::max(1, int(std::floor(255 * (1 - std::pow(1 - c / 255.0, a / 255.0)))));
            if (a == 255) buildUp = c;  // the power 1: exactly c
            ASSERT_EQ(BuildUpTable[a][c], buildUp) << a << "," << c;
            // The high byte weighs a and the low byte c; together they make 255, as 85 and 170 for
            // 10 and 20.
            const int w = OverWeightTable[a][c] >> 8;
            ASSERT_EQ(w + (OverWeightTable[a][c] & 255), a + c == 0 ? 0 : 255);
            if (a + c > 255) {
                ASSERT_EQ(w, a);
            } else if (a + c > 0) {
                ASSERT_EQ(w, int(std::floor(255.0 * a / (a + c) + 0.5))) << a << "," << c;
            }
        }
}

TEST(BlendTables, OverOperator) {
    // Half red over opaque blue: half of each, opaque.
    const uint32_t out = PaintOver(0x00FF0000u, 128, 0xFF0000FFu);
    EXPECT_EQ(out >> 24, 255u);
    EXPECT_NEAR(double((out >> 16) & 255), 128, 1);
    EXPECT_NEAR(double(out & 255), 127, 1);
    // Over a faint pixel the source colour dominates; alpha is a + remaining.
    const uint32_t faint = PaintOver(0x00FFFFFFu, 200, 0x10000000u);
    // The remainder is 16 * 55 / 255 = 3, so the alpha is 203.
    EXPECT_EQ(faint >> 24, 200u + RemainingAlphaTable[200][0x10]);
    EXPECT_GE((faint >> 16) & 255, 240u);
}
