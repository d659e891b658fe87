// The curve graph's rules: identity setup in both modes, clicks that move or
// add points, the end points' distance, the removed-point rule, freehand
// drawing and its bounds, mode switches and snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curve_graph.h"

namespace {

struct Graph {
    GraphState s{};
    int w, h;
    Graph(int w, int h) : w(w), h(h) { EXPECT_TRUE(InitGraphState(&s, w, h)); }
    ~Graph() { FreeGraphState(&s); }
    // A click at (x, height y above the bottom).
    void down(int x, int y) { GraphPointDown(&s, x, h - y, h); }
    void move(int x, int y) { GraphPointMove(&s, x, h - y, w, h); }
    std::vector<int> xs() const {
        std::vector<int> v;
        for (int i = 0; i < s.points->count; ++i) v.push_back(s.points->points[i].x);
        return v;
    }
};

}  // namespace

TEST(CurveGraph, StartsAsTheIdentityInBothModes) {
    Graph g(129, 129);
    EXPECT_EQ(g.s.points->capacity, 129 / 8 + 2);
    EXPECT_FLOAT_EQ(GraphValueAt(&g.s, 64), 64);
    SwitchGraphMode(&g.s, false);
    EXPECT_EQ(g.s.mode, 0);
    EXPECT_FLOAT_EQ(GraphValueAt(&g.s, 64), 64);
    Graph fresh(129, 129);
    fresh.s.mode = 0;  // the setup's own diagonal
    EXPECT_FLOAT_EQ(GraphValueAt(&fresh.s, 64), 64);
    // In the dialog's units: 0..255 over the 129 pixels.
    Graph units(129, 129);
    units.s.xRange = units.s.yRange = 255;
    EXPECT_NEAR(GraphValueAt(&units.s, 100), 100, 1e-3);
}

TEST(CurveGraph, ClicksMoveNearPointsAndAddOthers) {
    Graph g(256, 256);
    g.down(5, 40);  // within 8 of the point at 0: moves it
    EXPECT_EQ(g.xs(), (std::vector<int>{5, 255}));
    EXPECT_EQ(g.s.points->points[0].y, 40);
    g.down(13, 40);  // 8 beside: a new point
    EXPECT_EQ(g.xs(), (std::vector<int>{5, 13, 255}));
    EXPECT_EQ(g.s.dragged, 1);
    // The first point dragged right stops 8 px before the second.
    g.down(5, 40);
    g.move(100, 40);
    EXPECT_EQ(g.s.points->points[0].x, 5);  // 13 - 8
    // And the last one stops 8 px after the one before it.
    g.down(255, 255);
    g.move(0, 255);
    EXPECT_EQ(g.s.points->points[2].x, 21);
}

TEST(CurveGraph, AMiddlePointDraggedPastANeighbourIsRemovedUntilItComesBack) {
    Graph g(256, 256);
    g.down(128, 100);
    ASSERT_EQ(g.xs(), (std::vector<int>{0, 128, 255}));
    g.move(250, 100);  // past the right neighbour's 8 pixels
    EXPECT_EQ(g.xs(), (std::vector<int>{0, 255}));
    EXPECT_EQ(g.s.pointRemoved, 1);
    g.move(252, 100);  // still outside: stays gone
    EXPECT_EQ(g.s.points->count, 2);
    g.move(60, 70);  // back between the neighbours: inserted under the mouse
    EXPECT_EQ(g.xs(), (std::vector<int>{0, 60, 255}));
    EXPECT_EQ(g.s.points->points[1].y, 70);
    EXPECT_EQ(g.s.pointRemoved, 0);
    // Released outside, it stays removed (the button-up only clears the flag).
    g.down(60, 70);
    g.move(3, 70);
    g.s.pointRemoved = 0;
    EXPECT_EQ(g.s.points->count, 2);
}

TEST(CurveGraph, ModeSwitchesConvertTheCurve) {
    Graph g(256, 256);
    SwitchGraphMode(&g.s, false);
    for (int x = 0; x < 256; ++x) g.s.samples[x] = int16_t(255 - x);
    SwitchGraphMode(&g.s, true);
    std::vector<int> want;
    for (int x = 0; x <= 240; x += 16) want.push_back(x);
    want.push_back(255);
    EXPECT_EQ(g.xs(), want);
    EXPECT_EQ(g.s.points->points[16].y, 0);
    EXPECT_NEAR(GraphValueAt(&g.s, 100), 155, 1);
    // The same mode again changes nothing.
    g.s.points->points[1].y = 7;
    SwitchGraphMode(&g.s, true);
    EXPECT_EQ(g.s.points->points[1].y, 7);
}

TEST(CurveGraph, FreehandDrawsSegmentsWithinTheSamples) {
    Graph g(100, 50);
    SwitchGraphMode(&g.s, false);
    g.s.lastMouse = uint32_t(10) | uint32_t(50 - 0) << 16;  // (10, height 0)
    const int16_t before = g.s.samples[20];
    int32_t first = 0, last = 0;
    GraphDrawMove(&g.s, 20, 50 - 40, 100, 50, &first, &last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 20);
    EXPECT_EQ(g.s.samples[10], 0);
    EXPECT_EQ(g.s.samples[15], 20);
    EXPECT_EQ(g.s.samples[20], before);  // the end column is left for the next segment
    // A window widened after setup: drawing to its new right edge stays in the samples.
    GraphDrawMove(&g.s, 300, 0, 300, 50, &first, &last);
    EXPECT_EQ(last, 300);
    EXPECT_EQ(g.s.samples[99], int(40 + 79 * 9 / 280.0f));
    EXPECT_EQ(GraphSample(&g.s, 150), 0);
}

TEST(CurveGraph, SnapshotsRestoreExactlyAndRefuseAnotherSize) {
    Graph g(256, 200);
    g.down(100, 30);
    g.down(180, 190);
    SwitchGraphMode(&g.s, false);
    g.s.samples[7] = 123;
    std::vector<uint8_t> blob(GraphSnapshotSize(&g.s));
    EXPECT_EQ(blob.size(), SaveGraphSnapshot(&g.s, blob.data()));
    std::vector<uint8_t> again(blob.size());
    SwitchGraphMode(&g.s, true);
    g.s.samples[7] = 1;
    g.s.xRange = 5;
    EXPECT_EQ(RestoreGraphSnapshot(&g.s, blob.data()), blob.size());
    SaveGraphSnapshot(&g.s, again.data());
    EXPECT_EQ(again, blob);
    EXPECT_EQ(g.s.mode, 0);
    EXPECT_EQ(g.s.samples[7], 123);
    // From a wider graph: refused, the state unchanged.
    Graph wide(400, 200);
    std::vector<uint8_t> other(GraphSnapshotSize(&wide.s));
    SaveGraphSnapshot(&wide.s, other.data());
    EXPECT_EQ(RestoreGraphSnapshot(&g.s, other.data()), 0u);
    SaveGraphSnapshot(&g.s, again.data());
    EXPECT_EQ(again, blob);
}

// Knots of one x through the graph: every value finite and inside the range.
TEST(CurveGraph, KnotsOfOneXEvaluateFinite) {
    Graph g(256, 256);
    g.s.xRange = g.s.yRange = 255;
    g.s.points->count = 0;
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {100, 200}, {255, 255}}) g.s.points->Insert(x, y);
    for (int i = 0; i < 256; ++i) {
        const float v = GraphValueAt(&g.s, float(i));
        ASSERT_TRUE(std::isfinite(v)) << i;
        ASSERT_GE(v, 0) << i;
        ASSERT_LE(v, 255) << i;
    }
}
