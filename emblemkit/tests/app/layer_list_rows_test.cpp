// The Layer list's rows, scroll range, opacity percent and update queue.
#include <gtest/gtest.h>

#include <vector>

#include "layer_list_rows.h"

namespace {
// Asks LayerRowLayer for each visible row, so a case can compare the whole list at once. A row
// with no layer holds 0.
std::vector<int32_t> rows(int32_t count, int32_t scroll) {
    std::vector<int32_t> v;
    for (int32_t r = 0; r < kLayerRows; ++r) v.push_back(LayerRowLayer(count, scroll, r));
    return v;
}
}  // namespace

TEST(LayerListRows, RowsShowTheTopLayersFirst) {
    // The layer in a row is count - scroll - row: with 8 layers scrolled by 3, the top row shows 5
    // and the last 1. The maximum is the count less the five rows, held at 0 when fewer layers
    // exist.
    struct Case {
        int32_t count, scroll;
        std::vector<int32_t> layers;
        int32_t maximum;
    } cases[] = {
        {3, 0, {3, 2, 1, 0, 0}, 0},
        {8, 3, {5, 4, 3, 2, 1}, 3},
        {8, 0, {8, 7, 6, 5, 4}, 3},
        {5, 0, {5, 4, 3, 2, 1}, 0},
        {1, 0, {1, 0, 0, 0, 0}, 0},
        {0, 0, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows(c.count, c.scroll), c.layers) << c.count << " layers scrolled by " << c.scroll;
        EXPECT_EQ(LayerScrollMaximum(c.count), c.maximum) << c.count;
        // The way back from layer to row is checked just for filled rows, since several empty rows
        // share the 0.
        for (int32_t r = 0; r < kLayerRows; ++r)
            if (c.layers[r]) EXPECT_EQ(LayerRowOf(c.count, c.scroll, c.layers[r]), r);
    }
    // By the same sum layer 6 would be in row 8 - 3 - 6 = -1.
    EXPECT_EQ(LayerRowOf(8, 3, 6), -1) << "scrolled out above";
    EXPECT_EQ(LayerRowOf(8, 0, 3), -1) << "below the fifth row";
    EXPECT_EQ(LayerRowOf(3, 0, 4), -1) << "no such layer";
    EXPECT_EQ(LayerRowLayer(8, 0, 5), 0) << "rows above 4";
}

TEST(LayerListRows, OpacityPercentRoundsBothWays) {
    // 127.5 is rounded up to 128, and 128 comes back as 50.2, rounded to 50.
    EXPECT_EQ(LayerPercentOpacity(50), 128);
    EXPECT_EQ(LayerPercentOpacity(100), 255);
    EXPECT_EQ(LayerPercentOpacity(0), 0);
    EXPECT_EQ(LayerOpacityPercent(255), 100);
    EXPECT_EQ(LayerOpacityPercent(128), 50);
    EXPECT_EQ(LayerOpacityPercent(0), 0);
}

TEST(LayerListRows, QueueKeepsOneEntryPerLayerAndAllRowsReplacesEverything) {
    LayerUpdateQueue q;
    for (int i = 0; i < 20; ++i) q.Notice(2, false);
    EXPECT_EQ(q.Size(), 1u);
    q.Notice(3, true);
    q.Notice(2, false);
    ASSERT_EQ(q.Size(), 2u);
    LayerUpdate u{};
    ASSERT_TRUE(q.Take(&u));
    EXPECT_EQ(u.layer, 3) << "the later notice for 2 moved it to the end";
    EXPECT_TRUE(u.thumbnail);
    // The second notice asks for no thumbnail, yet the entry keeps the earlier request.
    q.Notice(4, true);
    q.Notice(4, false);
    ASSERT_TRUE(q.Take(&u));
    EXPECT_EQ(u.layer, 2);
    ASSERT_TRUE(q.Take(&u));
    EXPECT_EQ(u.layer, 4);
    EXPECT_TRUE(u.thumbnail) << "a thumbnail redraw asked for is not lost";
    EXPECT_FALSE(q.Take(&u));

    // Layer 0 stands for all rows. Its notice removes 1 and 5, so after the last notice the queue
    // holds 0 and 1, and taking 0 drops that 1 too.
    q.Notice(1, false);
    q.Notice(5, true);
    q.Notice(0, true);
    q.Notice(1, false);
    ASSERT_EQ(q.Size(), 2u);
    ASSERT_TRUE(q.Take(&u));
    EXPECT_EQ(u.layer, 0);
    EXPECT_TRUE(u.thumbnail);
    EXPECT_TRUE(q.Empty()) << "all rows takes the whole queue";
}
