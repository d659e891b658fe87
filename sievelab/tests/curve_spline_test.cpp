// The curve graph's point list and spline: slopes from the local fit, the
// Hermite segments, evaluation, insertion order, and knots of one x.
#include <gtest/gtest.h>

#include <cmath>

#include "curve_spline.h"

namespace {

void Add(CurvePointList& l, std::initializer_list<std::pair<int, int>> points) {
    for (auto [x, y] : points) l.Insert(x, y);
}

}  // namespace

TEST(CurveSpline, TwoPointsMakeAStraightLine) {
    CurvePointList l(16);
    Add(l, {{0, 0}, {128, 128}});
    ASSERT_EQ(l.count, 2);
    EXPECT_FLOAT_EQ(l.points[0].slope, 1);
    EXPECT_FLOAT_EQ(l.points[1].slope, 1);
    EXPECT_FLOAT_EQ(l.points[0].a, 0);
    EXPECT_FLOAT_EQ(l.points[0].b, 128);
    EXPECT_FLOAT_EQ(l.points[0].c, 0);
    EXPECT_FLOAT_EQ(l.points[0].d, 0);
    for (float x : {0.0f, 17.5f, 64.0f, 127.0f}) EXPECT_NEAR(l.Evaluate(x), x, 1e-4) << x;
}

TEST(CurveSpline, ThreePointsShareOneParabolaAndTheCurvePassesThroughThem) {
    CurvePointList l(16);
    Add(l, {{0, 0}, {64, 96}, {128, 128}});
    // y = 2x - x^2 / 128: slopes 2, 1, 0.
    EXPECT_NEAR(l.points[0].slope, 2, 1e-5);
    EXPECT_NEAR(l.points[1].slope, 1, 1e-5);
    EXPECT_NEAR(l.points[2].slope, 0, 1e-5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(l.Evaluate(float(l.points[i].x)), l.points[i].y, 1e-3) << i;
    // Outside the points: the end points' y.
    EXPECT_EQ(l.Evaluate(-20), 0);
    EXPECT_EQ(l.Evaluate(300), 128);
    EXPECT_NEAR(l.Evaluate(32), 2 * 32 - 32.0 * 32 / 128, 0.5);
}

TEST(CurveSpline, ManyPointsUseLocalWindows) {
    CurvePointList l(16);
    Add(l, {{0, 0}, {50, 20}, {100, 100}, {150, 180}, {200, 200}, {255, 255}});
    for (int i = 0; i < l.count; ++i) EXPECT_NEAR(l.Evaluate(float(l.points[i].x)), l.points[i].y, 1e-3) << i;
    for (int x = 0; x < 256; ++x) EXPECT_TRUE(std::isfinite(l.Evaluate(float(x)))) << x;
}

TEST(CurveSpline, InsertKeepsXOrderAndRefusesAFullList) {
    CurvePointList l(4);
    Add(l, {{100, 10}});
    EXPECT_EQ(l.Insert(50, 5), 0);  // before the one point
    EXPECT_EQ(l.Insert(100, 99), 2);  // an equal x goes after
    EXPECT_EQ(l.points[1].y, 10);
    EXPECT_EQ(l.points[2].y, 99);
    EXPECT_EQ(l.Insert(200, 1), 3);
    EXPECT_EQ(l.Insert(150, 1), -1);  // full
    EXPECT_EQ(l.count, 4);
    EXPECT_EQ(l.FindNear(107), 1);   // the first within 8
    EXPECT_EQ(l.FindNear(108), -1);
    l.Remove(1);
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.points[1].y, 99);
    l.Remove(7);  // outside: nothing
    EXPECT_EQ(l.count, 3);
}

// Two knots of one x: the fit has no unique solution. A zero pivot counts for
// nothing, so slopes and the curve stay finite.
TEST(CurveSpline, KnotsOfOneXGiveAFiniteCurve) {
    CurvePointList l(16);
    Add(l, {{0, 0}, {100, 50}, {100, 200}, {255, 255}});
    ASSERT_EQ(l.count, 4);
    for (int i = 0; i < l.count; ++i) {
        EXPECT_TRUE(std::isfinite(l.points[i].slope)) << i;
        EXPECT_TRUE(std::isfinite(l.points[i].a + l.points[i].b + l.points[i].c + l.points[i].d)) << i;
    }
    for (int x = 0; x < 256; ++x) EXPECT_TRUE(std::isfinite(l.Evaluate(float(x)))) << x;
    CurvePointList two(16);
    Add(two, {{30, 0}, {30, 255}});
    for (float x : {0.0f, 30.0f, 31.0f}) EXPECT_TRUE(std::isfinite(two.Evaluate(x))) << x;
}

TEST(CurveSpline, SolverFindsTheCoefficients) {
    // x + 2y + 3z = 14, 2x + y = 4, 3y + z = 9: (1, 2, 3).
    SolverMatrix m;
    const float a[3][3] = {{1, 2, 3}, {2, 1, 0}, {0, 3, 1}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m.rows[r].v[k] = a[r][k];
    m.rhs.v[0] = 14;
    m.rhs.v[1] = 4;
    m.rhs.v[2] = 9;
    const SolverVector x = SolveLinearSystem(m);
    EXPECT_EQ(x.count, 3);
    EXPECT_NEAR(x.v[0], 1, 1e-5);
    EXPECT_NEAR(x.v[1], 2, 1e-5);
    EXPECT_NEAR(x.v[2], 3, 1e-5);
}
