// The browse window's arithmetic: the stamp grid, scrolling by rows and pages,
// and the transition fields of a record.
#include <gtest/gtest.h>

#include "browse.h"

TEST(StoreGrid, WholeStampsFitAndTheOuterSizeFitsTheSameGrid) {
    struct Case {
        int width, height, columns, rows, outerWidth, outerHeight;
    } cases[] = {
        {700, 500, 4, 4, 580, 428},  // 4 + 4 x 140 + 16, 4 + 4 x 106
        {580, 428, 4, 4, 580, 428},
        {579, 427, 3, 3, 440, 322},
        {0, 0, 1, 1, 160, 110},
        {-300, -300, 1, 1, 160, 110},
        {20000, 20000, 101, 1, 4 + 101 * 140 + 16, 110},  // a page holds at most 101 stamps
    };
    for (const Case& c : cases) {
        stc::Grid g;
        g.Fit(c.width, c.height);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_EQ(g.rows, c.rows) << c.height;
        EXPECT_EQ(g.OuterWidth(), c.outerWidth) << c.width;
        EXPECT_EQ(g.OuterHeight(), c.outerHeight) << c.height;
        EXPECT_LE(g.Page(), STORE_STAMPS_MAX);
        stc::Grid again = g;
        again.Fit(g.OuterWidth(), g.OuterHeight());
        EXPECT_EQ(again.Page(), g.Page()) << c.width;
    }
    stc::Grid g;
    g.Fit(700, 500);
    EXPECT_EQ(g.StampX(5), 4 + 140);
    EXPECT_EQ(g.StampY(5), 4 + 106);
}

TEST(StoreGrid, ScrollingMovesByRowsAndPagesWithinTheFolio) {
    stc::Grid g;  // 4 x 3: pages of 12
    const int images = 30;
    EXPECT_EQ(g.LastOffset(images), 18);
    EXPECT_EQ(g.ScrollRows(images), 8);  // 8 rows in pages of 3: three pages
    struct Case {
        int code, position, offset, want;
    } cases[] = {
        {stc::kLineDown, 0, 0, 4},        {stc::kLineUp, 0, 4, 0},         {stc::kLineUp, 0, 0, 0},
        {stc::kPageDown, 0, 0, 12},       {stc::kPageDown, 0, 12, 18},     {stc::kPageDown, 0, 18, 18},
        {stc::kPageUp, 0, 18, 6},         {stc::kThumbTrack, 2, 0, 8},     {stc::kThumbPosition, 7, 0, 18},
        {stc::kThumbTrack, -3, 8, 0},     {stc::kBottom, 0, 0, 18},        {stc::kTop, 0, 12, 0},
        {stc::kEndScroll, 0, 12, 12},
    };
    for (const Case& c : cases) EXPECT_EQ(g.Scroll(c.code, c.position, c.offset, images), c.want) << c.code;
    EXPECT_EQ(g.RowOf(18), 5);  // the last page's position reaches the end of the bar
    EXPECT_EQ(g.RowOf(18) + g.rows, g.ScrollRows(images));
    EXPECT_EQ(g.Scroll(stc::kPageDown, 0, 0, 5), 0);  // fewer than a page: nowhere to go
    EXPECT_EQ(g.ScrollRows(5), 3);
}

TEST(StoreTransition, FieldsRoundTripAndMinusOneKeepsTheRecord) {
    StoreRecord r{};
    r.inFrames = 25;
    r.outFrames = 50;
    r.effect = 4;
    r.effectVariant = 2;
    r.size = -7;
    r.speed = 1.5;
    r.frames = 12;
    r.direction = 1;
    StoreTransitionRecord t;
    stc::TransitionOf(r, t);
    EXPECT_EQ(t.inFrames, 25);
    EXPECT_EQ(t.outFrames, 50);
    EXPECT_EQ(t.effect, 4);
    EXPECT_EQ(t.variant, 2);
    EXPECT_EQ(t.size, -7);
    EXPECT_DOUBLE_EQ(t.speed, 1.5);
    EXPECT_EQ(t.frames, 12);
    EXPECT_EQ(t.direction, 1);

    t.variant = 3;
    t.size = 100000;  // beyond the record's 16 bits: held at its limit
    StoreRecord back = r;
    EXPECT_TRUE(stc::ApplyTransition(t, back));
    EXPECT_EQ(back.effectVariant, 3);
    EXPECT_EQ(back.size, 32767);
    EXPECT_EQ(back.effect, 4);

    t.effect = -1;
    t.variant = 5;
    StoreRecord kept = r;
    EXPECT_FALSE(stc::ApplyTransition(t, kept));
    EXPECT_EQ(kept.effect, 4);
    EXPECT_EQ(kept.effectVariant, 2);
}
