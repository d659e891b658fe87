/*
 * Checks the way from raw outline bytes to nested contour groups, stage by stage. The parsing
 * tests send byte buffers assembled by OutlineBuilder through Parse and look at the contours and
 * the polygon count. The loop, orientation and containment tests skip the bytes and use contours
 * written out point by point, with y pointing up. The nesting tests hand such contours to
 * NestContours and inspect the groups it leaves in a GlyphModel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "glyph_model.h"
#include "outline_builder.h"

using namespace solidtype;
using solidtype_test::OutlineBuilder;
using solidtype_test::Pt;

namespace {

// Starts the count at -1, so a parse that never writes it cannot pass for one that found no
// polygons. The 12 is the number of steps a spline piece is divided into, which the spline test
// relies on.
std::vector<GlyphContour> Parse(const std::vector<std::uint8_t>& bytes, int* polygons = nullptr) {
    std::vector<GlyphContour> contours;
    int count = -1;
    ParseOutline(contours, bytes.data(), bytes.size(), 12, &count);
    if (polygons) *polygons = count;
    return contours;
}

GlyphContour Contour(std::initializer_list<Vec3> pts) {
    GlyphContour c;
    c.points = pts;
    return c;
}

// The parameter only picks the order of the corners; the flag itself comes from OrientContour.
// With y up, (x0, y0), (x0, y1), (x1, y1), (x1, y0) runs up, right and down, which is clockwise.
GlyphContour Square(double x0, double y0, double x1, double y1, bool clockwise) {
    GlyphContour c = clockwise ? Contour({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}})
                               : Contour({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
    OrientContour(c);
    return c;
}

}  // namespace

TEST(OutlineParse, EmptyOutlineGivesNoContours) {
    int polygons = -1;
    auto contours = Parse({}, &polygons);
    EXPECT_TRUE(contours.empty());
    EXPECT_EQ(polygons, 0);
}

TEST(OutlineParse, ClosedSquareDropsRepeatedStartAndIsClockwise) {
    OutlineBuilder b;
    b.rect(0, 0, 100, 100);
    int polygons = 0;
    auto contours = Parse(b.bytes(), &polygons);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(polygons, 1);
    const auto& pts = contours[0].points;
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0], (Vec3{0, 100, 0}));
    EXPECT_EQ(pts[3], (Vec3{0, 0, 0}));
    EXPECT_EQ(contours[0].clockwise, 1);

    OutlineBuilder ccw;
    ccw.rect(0, 0, 100, 100, false);
    EXPECT_EQ(Parse(ccw.bytes())[0].clockwise, 0);
}

TEST(OutlineParse, LinePointsDropFractionsAndRepeatsAreRemoved) {
    OutlineBuilder b;
    // The start and four line points make five; (10.5, 20.25) falls onto the start and the second
    // (40, 20) onto the first, which leaves three. Fractions are cut, not rounded: 10.75 becomes
    // 10 and 60.9 becomes 60.
    b.polygon({10.75, 20.5}).line({{10.5, 20.25}, {40, 20}, {40, 20}, {40, 60.9}});
    auto contours = Parse(b.bytes());
    ASSERT_EQ(contours.size(), 1u);
    // (10.5, 20.25) has the integer words of the start point: a repeat.
    const std::vector<Vec3> want = {{10, 20, 0}, {40, 20, 0}, {40, 60, 0}};
    EXPECT_EQ(contours[0].points, want);
}

TEST(OutlineParse, SplinePiecesAppendElevenStepsAndNeverTheEndPoint) {
    // One piece from (0, 0) over (50, 100) to (100, 0): forward differences land on
    // the quadratic at t = i / 12 for i = 1 .. 11.
    OutlineBuilder b;
    b.polygon({0, 0}).spline({{50, 100}, {100, 0}});
    auto contours = Parse(b.bytes());
    ASSERT_EQ(contours.size(), 1u);
    const auto& pts = contours[0].points;
    // The start point and eleven steps; the end point (100, 0) is absent. At i = 6, t is 0.5 and
    // the expected point is (50, 50).
    ASSERT_EQ(pts.size(), 12u);
    for (int i = 1; i <= 11; ++i) {
        const double t = i / 12.0;
        EXPECT_NEAR(pts[i].x, 2 * t * (1 - t) * 50 + t * t * 100, 1e-9) << i;
        EXPECT_NEAR(pts[i].y, 2 * t * (1 - t) * 100, 1e-9) << i;
    }

    // Three points: two pieces (through the midpoint of the first two), 22 points.
    OutlineBuilder three;
    three.polygon({0, 0}).spline({{0, 100}, {100, 100}, {100, 0}});
    EXPECT_EQ(Parse(three.bytes())[0].points.size(), 23u);
}

TEST(OutlineParse, PolygonsOfOtherTypesAreSkipped) {
    OutlineBuilder b;
    // Type 25 where a TrueType polygon header carries 24. The polygon adds nothing to the contours
    // or the count, but must be stepped over to reach the square behind it.
    b.polygon({0, 0}, 25).line({{0, 50}, {50, 50}, {50, 0}});
    b.rect(100, 0, 200, 100);
    int polygons = 0;
    auto contours = Parse(b.bytes(), &polygons);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(contours[0].points[0].x, 100);
}

TEST(OutlineParse, MalformedRecordsStopSafely) {
    // Each case: a good square, then a damaged polygon; the square survives, the
    // damaged polygon is dropped, nothing reads past the buffer (the sanitizers
    // watch the host build).
    struct Case {
        const char* name;
        void (*damage)(OutlineBuilder&);
        int polygons;
    };
    const Case cases[] = {
        {"curve record past the polygon",
         [](OutlineBuilder& b) {
             b.polygon({0, 0}).line({{0, 10}, {10, 10}});
             auto& r = b.raw();
             // The last curve ends in two points of 8 bytes each, so the low byte of its point
             // count lies 16 + 2 bytes from the end. Nine points would need 72 bytes.
             r[r.size() - 4 * 4 - 2] = 9;  // cpfx 2 becomes 9
         },
         1},
        {"spline with one point", [](OutlineBuilder& b) { b.polygon({0, 0}).spline({{5, 5}}); }, 1},
        {"byte count past the buffer",
         [](OutlineBuilder& b) {
             b.polygon({0, 0}).line({{0, 10}, {10, 10}});
             b.bytes();
             auto& r = b.raw();
             // Steps back over two points (16), the curve header (4) and the polygon header (16)
             // to the first byte of the polygon's byte count. 0x00 and 0x10 there read as 0x1000
             // in little-endian order.
             const std::size_t at = r.size() - (16 + 4 + 16);
             r[at] = 0x00;
             r[at + 1] = 0x10;  // 4096 bytes
         },
         1},
        {"zero byte count",
         [](OutlineBuilder& b) {
             // A complete 16-byte header whose count is 0: adding it to the position would never
             // move the walk forward.
             b.put32(0);
             b.put32(24);
             b.put32(0);
             b.put32(0);
         },
         1},
        {"negative byte count",
         [](OutlineBuilder& b) {
             // As a signed 16-bit value 0xFFF0 is -16, one header backwards; as unsigned it is
             // 65520, far past the buffer.
             b.put32(0xFFF0);
             b.put32(24);
             b.put32(0);
             b.put32(0);
         },
         1},
        {"truncated header", [](OutlineBuilder& b) { b.put32(24); }, 1},
        {"header alone", [](OutlineBuilder& b) { b.polygon({3, 3}); }, 2},
    };
    for (const auto& c : cases) {
        OutlineBuilder b;
        b.rect(0, 0, 100, 100);
        b.bytes();
        c.damage(b);
        auto bytes = b.bytes();
        // Exact-size copy so that any overread leaves the allocation.
        std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
        int polygons = 0;
        auto contours = Parse(exact, &polygons);
        EXPECT_EQ(polygons, c.polygons) << c.name;
        ASSERT_GE(contours.size(), 1u) << c.name;
        EXPECT_EQ(contours[0].points.size(), 4u) << c.name;
    }
}

TEST(OutlineParse, OddByteCountAndNullBufferAreSafe) {
    OutlineBuilder b;
    b.rect(0, 0, 10, 10);
    auto bytes = b.bytes();
    std::vector<GlyphContour> contours;
    ParseOutline(contours, bytes.data(), bytes.size() - 1, 12, nullptr);
    EXPECT_TRUE(contours.empty());  // the square's last word is missing
    ParseOutline(contours, nullptr, 100, 12, nullptr);
    EXPECT_TRUE(contours.empty());
}

TEST(OutlineLoops, FigureEightLosesItsSmallerLobe) {
    // The small lobe on the left, the large one on the right, crossing at (0, 0).
    // Whether the first crossing found leaves the small lobe inside the cut run or
    // outside it, the large lobe is what remains.
    struct Case {
        const char* name;
        GlyphContour contour;
        std::vector<Vec3> want;
    };
    std::vector<Case> cases;
    // Segment (-10, -5) to (10, 5) meets (10, -5) to (-10, 5) at (0, 0). The four end points of
    // the two crossing segments go, and the crossing point is not inserted in their place.
    cases.push_back({"small lobe outside the run",
                     Contour({{-10, -5, 0}, {10, 5, 0}, {40, 20, 0}, {60, 0, 0}, {40, -20, 0}, {10, -5, 0}, {-10, 5, 0}}),
                     {{40, 20, 0}, {60, 0, 0}, {40, -20, 0}}});
    cases.push_back({"small lobe is the run",
                     Contour({{40, 20, 0}, {60, 0, 0}, {40, -20, 0}, {10, -5, 0}, {-10, 5, 0}, {-10, -5, 0}, {10, 5, 0}}),
                     {{40, 20, 0}, {60, 0, 0}, {40, -20, 0}, {10, -5, 0}, {10, 5, 0}}});
    cases.push_back({"equal lobes: the one after the first crossing segment goes",
                     Contour({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}),
                     {{0, 0, 0}, {0, 10, 0}}});
    for (auto& c : cases) {
        RemoveLoops(c.contour);
        EXPECT_EQ(c.contour.points, c.want) << c.name;
    }
}

TEST(OutlineLoops, ClosingSegmentCrossingIsCut) {
    // Only the closing segment (last -> first) crosses segment 1 -> 2; the run after
    // the crossing is the larger part and is kept.
    GlyphContour c = Contour({{0, 0, 0}, {5, -10, 0}, {10, 20, 0}, {30, 30, 0}, {40, 0, 0}, {20, 10, 0}});
    // The closing segment from (20, 10) to (0, 0) meets (5, -10) to (10, 20) near (7.3, 3.6).
    // Point (10, 20), the end of the crossed segment, is dropped along with the two points before
    // it.
    RemoveLoops(c);
    const std::vector<Vec3> want = {{30, 30, 0}, {40, 0, 0}, {20, 10, 0}};
    EXPECT_EQ(c.points, want);
}

TEST(OutlineLoops, ThreePointsAreNotExamined) {
    GlyphContour c = Contour({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}});
    RemoveLoops(c);
    EXPECT_EQ(c.points.size(), 3u);
}

TEST(OutlineLoops, CrossingTwelveOrMorePointsOnIsLeftUncut) {
    // A long comb: segment 0 -> 1 is crossed only by the segment that starts
    // twelve points later.
    GlyphContour c;
    c.points.push_back({0, 0, 0});
    c.points.push_back({0, 100, 0});
    for (int i = 0; i < 10; ++i) c.points.push_back({10.0 + 10 * i, 200.0 + (i % 2), 0});
    // Two points and ten comb points come first, so this one has index 12. The segment from here
    // to (-50, 50) cuts 0 -> 1, but starts too far on to be found, so the 16 points stay.
    c.points.push_back({200, 50, 0});
    c.points.push_back({-50, 50, 0});  // 13 -> 14 crosses 0 -> 1 at (0, 50)
    c.points.push_back({-60, -10, 0});
    c.points.push_back({-60, -20, 0});
    const std::size_t n = c.points.size();
    RemoveLoops(c);
    EXPECT_EQ(c.points.size(), n);
}

TEST(OutlineOrientation, LowestPointOnStraightRunWidensTheTurn) {
    // The lowest point (largest x among the lowest) sits in a collinear spike:
    // prev (50, 0), P (100, 0), next (0, 0); the widened neighbours decide.
    GlyphContour cw = Contour({{0, 100, 0}, {60, 100, 0}, {50, 0, 0}, {100, 0, 0}, {0, 0, 0}});
    // Going one point further on both sides of P gives (60, 100) and (0, 100). The cross product
    // of the steps (40, -100) and (-100, 100) is 4000 - 10000 = -6000, a right turn, hence
    // clockwise.
    OrientContour(cw);
    GlyphContour ccw = cw;
    std::reverse(ccw.points.begin(), ccw.points.end());
    OrientContour(ccw);
    EXPECT_NE(cw.clockwise, ccw.clockwise);
    EXPECT_EQ(cw.clockwise, 1);
}

TEST(OutlineContainment, PointInContourAndCodes) {
    GlyphContour big = Square(0, 0, 100, 100, true);
    GlyphContour small = Square(10, 10, 20, 20, true);
    GlyphContour apart = Square(200, 0, 300, 100, true);
    GlyphContour across = Square(50, 50, 150, 150, true);
    EXPECT_TRUE(PointInContour(big, 50, 50));
    EXPECT_FALSE(PointInContour(big, 150, 50));
    // The code is read from the first argument: 1 when it lies inside the second, 2 when it
    // encloses it, 0 when they are apart, 3 when they partly overlap.
    EXPECT_EQ(ContainmentCode(small, big), 1);
    EXPECT_EQ(ContainmentCode(big, small), 2);
    EXPECT_EQ(ContainmentCode(big, apart), 0);
    EXPECT_EQ(ContainmentCode(across, big), 3);
}

// Three nested squares arrive innermost first, each running opposite to what its role needs, so
// both the sorting and the reversals have work to do. The counter becomes a hole of the outer; the
// island opens a group of its own.
TEST(OutlineNesting, CounterWithIslandGivesTwoGroupsOrientedOuterCwHoleCcw) {
    GlyphModel model;
    std::vector<GlyphContour> contours;
    contours.push_back(Square(40, 40, 60, 60, false));  // island, given counter-clockwise
    contours.push_back(Square(0, 0, 100, 100, false));  // outer, given counter-clockwise
    contours.push_back(Square(20, 20, 80, 80, true));   // counter, given clockwise
    NestContours(model, contours);
    ASSERT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(model.groupCount, 2);
    const auto& g0 = model.groups[0];
    const auto& g1 = model.groups[1];
    // Grouping order: the top-level outer opens first, its island group after.
    ASSERT_EQ(g0.outer.points.size(), 4u);
    for (const auto& p : g0.outer.points) EXPECT_TRUE(p.x == 0 || p.x == 100);
    ASSERT_EQ(g0.holes.size(), 1u);
    EXPECT_TRUE(g1.holes.empty());
    EXPECT_EQ(g0.outer.clockwise, 1);
    EXPECT_EQ(g0.holes[0].clockwise, 0);
    EXPECT_EQ(g1.outer.clockwise, 1);
    for (const auto& p : g1.outer.points) EXPECT_TRUE(p.x == 40 || p.x == 60);
    // The orientation flags match the points after the reversals.
    for (const GlyphContour* c : {&g0.outer, &g0.holes[0], &g1.outer}) {
        GlyphContour copy = *c;
        OrientContour(copy);
        EXPECT_EQ(copy.clockwise, c->clockwise);
    }
}

TEST(OutlineNesting, OverlappingTopLevelContoursAreSeparateGroups) {
    GlyphModel model;
    std::vector<GlyphContour> contours;
    contours.push_back(Square(0, 0, 100, 100, true));
    contours.push_back(Square(50, 50, 150, 150, true));
    NestContours(model, contours);
    EXPECT_EQ(model.groups.size(), 2u);
}

TEST(OutlineNesting, NoContoursClearsGroupsAndShearMovesByHeightAboveOrigin) {
    GlyphModel model;
    model.groups.resize(3);
    std::vector<GlyphContour> none;
    NestContours(model, none);
    EXPECT_TRUE(model.groups.empty());

    // With the origin at height 100 and a ratio of 0.5, a corner at height 100 stays put and (0,
    // 0) moves to (-50, 0). The loop below undoes the shear and expects the square's own x values.
    model.metrics.gmptGlyphOrigin = {0, 100};
    model.shearRatio = 0.5;
    std::vector<GlyphContour> one{Square(0, 0, 100, 100, true)};
    NestContours(model, one);
    ASSERT_EQ(model.groups.size(), 1u);
    for (const auto& p : model.groups[0].outer.points) {
        const double x0 = p.x - (p.y - 100) * 0.5;
        EXPECT_TRUE(x0 == 0 || x0 == 100) << p.x << "," << p.y;
    }
}
