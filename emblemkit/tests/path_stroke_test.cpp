// Paths: flattening and stroking into outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "path_stroke.h"

using nql::CPathv;

// Builds small paths, flattens or strokes them, and checks the resulting numbers against geometry
// worked out by hand. A path keeps its flattened form as one flat list of doubles, which
// subpaths() cuts into records before the tests look at single points. Width, cap and join are set
// before StrokePath, which replaces the flattened list with the outline. Many of the expected
// counts follow from curves being cut into steps of one degree.
constexpr double kPi = 3.14159265358979323846;

namespace {

struct Sub {
    bool closed;
    std::vector<std::pair<double, double>> points;
};

std::vector<Sub> subpaths(const std::vector<double>& list) {
    std::vector<Sub> out;
    for (size_t i = 0; i < list.size();) {
        // A record starts with its own length, which counts itself, the closed flag and the
        // coordinates. For {6, 1, 0, 0, 5, 5} n is 6, k takes 2 and 4, and two points come out.
        // The length must be at least 2, since it is also the step to the next record.
        const size_t n = size_t(list[i]);
        Sub s{list[i + 1] != 0, {}};
        for (size_t k = i + 2; k < i + n; k += 2) s.points.push_back({list[k], list[k + 1]});
        out.push_back(s);
        i += n;
    }
    return out;
}

void expectPoints(const Sub& s, const std::vector<std::pair<double, double>>& want, const char* what) {
    // A fatal assertion in a helper leaves the helper but not the calling test. It keeps the loop
    // below from indexing past the end of s.points.
    ASSERT_EQ(s.points.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(s.points[i].first, want[i].first, 1e-9) << what << " point " << i;
        EXPECT_NEAR(s.points[i].second, want[i].second, 1e-9) << what << " point " << i;
    }
}

CPathv line(uint32_t cap, uint32_t join) {
    CPathv p;
    p.MoveTo(0, 0);
    p.LineTo(10, 0);
    // Half the width is 2, so the long sides of the outline lie at y = -2 and y = 2.
    p.width = 4;
    p.cap = cap;
    p.join = join;
    return p;
}

}  // namespace

TEST(PathStroke, ALineBecomesItsOutlineWithButtAndSquareCaps) {
    CPathv butt = line(CPathv::kButtCap, CPathv::kBevelJoin);
    EXPECT_EQ(butt.StrokePath(nullptr), 1);
    std::vector<Sub> s = subpaths(butt.Flattened());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].closed);
    expectPoints(s[0], {{0, -2}, {10, -2}, {10, 2}, {0, 2}}, "butt caps");
    EXPECT_EQ(butt.IsEmpty(), 0) << "the path is its own outline now";

    CPathv square = line(CPathv::kSquareCap, CPathv::kBevelJoin);
    square.StrokePath(nullptr);
    s = subpaths(square.Flattened());
    ASSERT_EQ(s.size(), 1u);
    // Square caps push both ends out by half the width, to x = 12 and x = -2. The four butt
    // corners stay in the list, which makes eight points.
    expectPoints(s[0], {{0, -2}, {10, -2}, {12, -2}, {12, 2}, {10, 2}, {0, 2}, {-2, 2}, {-2, -2}}, "square caps");

    CPathv round = line(CPathv::kRoundCap, CPathv::kBevelJoin);
    round.StrokePath(nullptr);
    s = subpaths(round.Flattened());
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].points.size(), 4u + 2 * 180) << "two half circles of 180 steps";
    // Point 1 is the corner (10, -2), at -90 degrees around the end, so point 2 is one degree
    // further. Point 91 is 90 steps after point 1, at 0 degrees, where x is 10 + 2.
    EXPECT_NEAR(s[0].points[2].first, 10 + 2 * std::cos(-kPi / 2 + kPi / 180), 1e-9) << "around the end";
    EXPECT_NEAR(s[0].points[91].first, 12, 1e-9) << "through the far point";
}

TEST(PathStroke, JoinsOfARightAngle) {
    // The bevel outline is (0, -2), (10, -2), (12, 0), (12, 10), (8, 10), (8, 2), (0, 2). A miter
    // adds its tip after the second point, and a round join adds 90 one-degree steps there.
    struct Case {
        uint32_t join;
        size_t points;
    } cases[] = {{CPathv::kBevelJoin, 7}, {CPathv::kMiterJoin, 8}, {CPathv::kRoundJoin, 7 + 90}};
    for (const Case& c : cases) {
        CPathv p;
        p.MoveTo(0, 0);
        p.LineTo(10, 0);
        p.LineTo(10, 10);
        p.width = 4;
        p.cap = CPathv::kButtCap;
        p.join = c.join;
        p.StrokePath(nullptr);
        std::vector<Sub> s = subpaths(p.Flattened());
        ASSERT_EQ(s.size(), 1u) << c.join;
        ASSERT_EQ(s[0].points.size(), c.points) << c.join;
        EXPECT_NEAR(s[0].points[0].second, -2, 1e-9);
        if (c.join == CPathv::kMiterJoin) {
            EXPECT_NEAR(s[0].points[2].first, 12, 1e-9) << "the miter point";
            EXPECT_NEAR(s[0].points[2].second, -2, 1e-9);
        }
        if (c.join == CPathv::kRoundJoin) {
            EXPECT_NEAR(std::hypot(s[0].points[45].first - 10, s[0].points[45].second), 2, 1e-9) << "around the corner";
        }
        // The inner side has its crossing alone.
        const auto& inner = s[0].points[s[0].points.size() - 2];
        // The inner offset lines y = 2 and x = 8 meet at (8, 2). That crossing comes last but one,
        // because the outline ends at (0, 2).
        EXPECT_NEAR(inner.first, 8, 1e-9) << c.join;
        EXPECT_NEAR(inner.second, 2, 1e-9) << c.join;
    }
}

TEST(PathStroke, ClosedPathsAndSinglePoints) {
    CPathv dot;
    dot.MoveTo(5, 5);
    dot.ClosePath();
    dot.width = 6;
    dot.cap = CPathv::kRoundCap;
    dot.StrokePath(nullptr);
    std::vector<Sub> s = subpaths(dot.Flattened());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].closed);
    // A full circle from 0 to 360 degrees with both ends gives 361 points. The radius is 3, so
    // point 90 lies at y = 5 + 3.
    EXPECT_EQ(s[0].points.size(), 361u);
    EXPECT_NEAR(s[0].points[90].second, 8, 1e-9);

    CPathv buttDot;
    buttDot.MoveTo(5, 5);
    buttDot.ClosePath();
    buttDot.cap = CPathv::kButtCap;
    buttDot.StrokePath(nullptr);
    EXPECT_TRUE(buttDot.Flattened().empty());

    CPathv open;
    open.MoveTo(5, 5);
    open.LineTo(5, 5);
    open.StrokePath(nullptr);
    EXPECT_TRUE(open.Flattened().empty()) << "an open single point strokes to nothing";

    // A closed triangle is opened at the middle of its closing side: no caps.
    CPathv tri;
    tri.MoveTo(0, 0);
    tri.LineTo(20, 0);
    tri.LineTo(20, 20);
    tri.ClosePath();
    tri.width = 2;
    tri.cap = CPathv::kSquareCap;
    tri.join = CPathv::kBevelJoin;
    tri.StrokePath(nullptr);
    s = subpaths(tri.Flattened());
    ASSERT_EQ(s.size(), 1u);
    for (const auto& p : s[0].points) {
        EXPECT_TRUE(std::isfinite(p.first) && std::isfinite(p.second));
        // Half the width is 1, so the bevelled corner at (0, 0) reaches no further left than x =
        // -1, and the bound leaves it some room.
        EXPECT_GE(p.first, -1.5) << "no square cap reaches out";
    }
}

TEST(PathStroke, Flattening) {
    CPathv arc;
    arc.Arc(0, 0, 10, 0, 90);
    arc.Flatten(nullptr);
    std::vector<Sub> s = subpaths(arc.Flattened());
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].points.size(), 91u);
    EXPECT_NEAR(s[0].points[90].first, 0, 1e-9);
    EXPECT_NEAR(s[0].points[90].second, 10, 1e-9);

    CPathv partial;
    partial.ArcN(0, 0, 10, 0, 90.5);
    partial.Flatten(nullptr);
    s = subpaths(partial.Flattened());
    // Whole steps from 0 stop at 90, so the last half degree is dropped and the count equals that
    // of the exact quarter above.
    ASSERT_EQ(s[0].points.size(), 91u) << "the end angle is reached only in whole degrees";
    EXPECT_NEAR(s[0].points[90].second, 10, 1e-9);

    CPathv curve;
    curve.MoveTo(3, 4);
    curve.CurveTo(10, 0, 20, 0, 30, 4);
    curve.Flatten(nullptr);
    s = subpaths(curve.Flattened());
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].points.size(), 52u) << "the move, then 51 points";
    EXPECT_EQ(s[0].points[1], s[0].points[0]) << "the curve's first point is the current point";
    EXPECT_NEAR(s[0].points[51].first, 30, 1e-9);
    // The 51 curve points have t going from 0 to 1 in steps of 0.02. Point 1 has t = 0, so point
    // 26 is 25 steps on, at t = 0.5, where x is 123 / 8 = 15.375.
    EXPECT_NEAR(s[0].points[26].first, (3 + 3 * 10 + 3 * 20 + 30) / 8.0, 1e-9) << "t = 1/2";

    CPathv orphan;
    orphan.LineTo(10, 10);
    orphan.Flatten(nullptr);
    EXPECT_TRUE(orphan.Flattened().empty()) << "a line without a move adds nothing";

    // Relative commands and a second subpath after a close.
    CPathv rel;
    rel.MoveTo(1, 1);
    rel.RLineTo(2, 0);
    rel.ClosePath();
    // Closing leaves the current point at (3, 1), the end of the last line, and does not move it
    // back to (1, 1).
    rel.RLineTo(0, 5);
    rel.Flatten(nullptr);
    s = subpaths(rel.Flattened());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0].closed);
    expectPoints(s[1], {{3, 1}, {3, 6}}, "a new subpath from the current point");

    // A matrix other than the reference maps the points; twice unchanged leaves the list.
    const double m[6] = {2, 0, 0, 3, 10, 20};
    rel.Flatten(m);
    // This is a copy, so the list after the next Flatten is compared with the earlier numbers and
    // not with itself.
    const std::vector<double> first = rel.Flattened();
    // Entries 0 and 1 are the length and the closed flag, so the first point starts at entry 2.
    // The matrix takes (1, 1) to (2 + 10, 3 + 20).
    EXPECT_NEAR(first[2], 12, 1e-12);
    EXPECT_NEAR(first[3], 23, 1e-12);
    const double* before = rel.Flattened().data();
    rel.Flatten(m);
    EXPECT_EQ(rel.Flattened(), first);
    EXPECT_EQ(rel.Flattened().data(), before);
    rel.MoveTo(0, 0);
    rel.Flatten(m);
    EXPECT_EQ(subpaths(rel.Flattened()).size(), 3u) << "a new command flattens again";
}

TEST(PathStroke, TangentArcs) {
    CPathv p;
    p.MoveTo(0, 0);
    // With a right angle at (10, 0) and radius 5, the tangent points lie 5 from the corner, at (5,
    // 0) and (10, 5). The quarter turn between them gives 91 points after the move.
    p.ArcTo(10, 0, 10, 10, 5);
    p.Flatten(nullptr);
    std::vector<Sub> s = subpaths(p.Flattened());
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].points.size(), 1u + 91u);
    EXPECT_NEAR(s[0].points[1].first, 5, 1e-9) << "from the first tangent point";
    EXPECT_NEAR(s[0].points[1].second, 0, 1e-9);
    EXPECT_NEAR(s[0].points[91].first, 10, 1e-9) << "to the second";
    EXPECT_NEAR(s[0].points[91].second, 5, 1e-9);

    CPathv straight;
    straight.MoveTo(0, 0);
    straight.ArcTo(10, 0, 20, 0, 5);
    straight.Flatten(nullptr);
    s = subpaths(straight.Flattened());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].points.size(), 1u) << "collinear points add nothing";
}

TEST(PathStroke, RoundJoinsOfZigzagsStayFinite) {
    // The fixed seed repeats the same sequence, so a failing n can be run again.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(-50, 50);
    for (int n = 0; n < 200; ++n) {
        CPathv p;
        p.MoveTo(at(random), at(random));
        for (int k = 0; k < 6; ++k) p.LineTo(at(random), at(random));
        // Near reversals, where the offset ends are a whole width apart.
        p.LineTo(0, 0);
        p.LineTo(40, 1e-13);
        p.LineTo(0, 2e-13);
        if (n % 2) p.ClosePath();
        p.width = 1 + n % 7;
        p.StrokePath(nullptr);
        ASSERT_FALSE(p.Flattened().empty());
        for (double v : p.Flattened()) ASSERT_TRUE(std::isfinite(v)) << n;
    }
}

TEST(PathStroke, ResetClearAndSetFromPath) {
    CPathv p;
    EXPECT_EQ(p.width, 2.0);
    EXPECT_EQ(p.cap, CPathv::kRoundCap);
    EXPECT_EQ(p.join, CPathv::kRoundJoin);
    EXPECT_EQ(p.miterLimit, 10.0);
    EXPECT_EQ(p.IsEmpty(), 1);
    EXPECT_GE(p.Commands().capacity(), 100u);
    EXPECT_GE(p.Outline().capacity(), 2000u);

    CPathv other;
    EXPECT_EQ(p.SetFromPath(nullptr, &other), 1);
    EXPECT_EQ(p.IsEmpty(), 1) << "an empty path changes nothing";
    other.MoveTo(1, 2);
    other.LineTo(3, 4);
    const double m[6] = {1, 0, 0, 1, 5, 5};
    EXPECT_EQ(p.SetFromPath(m, &other), 1);
    EXPECT_EQ(p.IsEmpty(), 0);
    expectPoints(subpaths(p.Flattened())[0], {{6, 7}, {8, 9}}, "the other's points under the matrix");
    // After SetFromPath the path holds ready points without commands behind them. This move must
    // not make EnsureFlattened rebuild the list and lose those points. Clear ends that state, and
    // the commands after it are flattened again.
    p.MoveTo(100, 100);
    p.EnsureFlattened(nullptr);
    EXPECT_EQ(subpaths(p.Flattened()).size(), 1u) << "flattened-only: commands are not flattened";
    p.Clear();
    EXPECT_EQ(p.IsEmpty(), 1);
    p.MoveTo(0, 0);
    p.LineTo(4, 0);
    p.FlattenAndStroke(nullptr);
    // FlattenAndStroke puts the stroke into Outline(), where StrokePath leaves it in Flattened().
    EXPECT_FALSE(p.Outline().empty());
    EXPECT_EQ(subpaths(p.Flattened()).size(), 1u);

    CPathv copy(p);
    EXPECT_EQ(copy.Outline(), p.Outline());
}
