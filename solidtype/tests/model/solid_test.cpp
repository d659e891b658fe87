/*
 * Checks the way from a glyph request to its solid. Request ties a Source and the Serve callback
 * into a GlyphRequest, BuildGlyph fetches the outline through them, and the tests read wall quads,
 * normals and bounds out of the GlyphModel. Other tests call the request decoding, the wall
 * builders and the geometry helpers directly. In a quad, corners 0 and 3 are the front and back of
 * the point where the wall starts, and corner 2 is the back of the point where it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "glyph_model.h"
#include "outline_builder.h"

using namespace solidtype;
using solidtype_test::OutlineBuilder;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Serves one outline buffer, or fails.
struct Source {
    std::vector<std::uint8_t> bytes;
    bool fail = false;
    int calls = 0;
    unsigned lastCode = 0;
    GlyphMetricsRec metrics{};
};

// Checks its arguments on every call: the full buffer size and an identity matrix. Failure is -1,
// returned before metrics or buffer are written; a return of 0 is a glyph without an outline, not
// a failure, and skips the copy.
int Serve(void* context, unsigned code, GlyphMetricsRec* metrics, unsigned size, void* buffer, const Mat2Rec* m) {
    auto* s = static_cast<Source*>(context);
    ++s->calls;
    s->lastCode = code;
    EXPECT_EQ(size, kOutlineBufferSize);
    EXPECT_EQ(m->eM11.value, 1);
    EXPECT_EQ(m->eM22.value, 1);
    EXPECT_EQ(m->eM12.value | m->eM12.fract | m->eM21.value | m->eM21.fract, 0);
    if (s->fail) return -1;
    *metrics = s->metrics;
    if (!s->bytes.empty()) std::memcpy(buffer, s->bytes.data(), s->bytes.size());
    return static_cast<int>(s->bytes.size());
}

// An em of 100 over 10 pixels makes one pixel 10 units, the offset behind the numbers in the build
// tests. The code has a bit set above the low 16, so passing it on uncut would show. The request
// keeps a pointer to s, which must outlive it.
GlyphRequest Request(Source& s, int style = 0, int extrusion = 0) {
    GlyphRequest r;
    r.context = &s;
    r.emSize = 100;
    r.callback = &Serve;
    r.glyphCode = 0x10041;
    r.extrusion = extrusion;
    r.pixelHeight = 10;
    r.pixelWidth = 10;
    r.style = style;
    return r;
}

void ExpectXY(const Vec3& v, double x, double y, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-9) << what;
    EXPECT_NEAR(v.y, y, 1e-9) << what;
}

}  // namespace

// An extrusion of 508 gives a depth of one em, and 127 gives 127 x 2048 / 508 = 512. One pixel is
// the least depth, so 0, -5 and 1 (1000 / 508, under 2 units) give 20, from 2048 / 100 or 1000 /
// 50 cut to a whole number. Styles 12 and -1 leave the rim shadings as they were, yet 12 still
// counts as inset. A slant of 10 gives 0.22 but -10 gives -0.2: the two directions are not mirror
// images.
TEST(SolidDecode, SlantStyleAndExtrusion) {
    struct Case {
        double slant;
        int pixelHeight, style, extrusion, em;
        double ratio;
        bool inset;
        RimShading front, back;
        int depth;
    };
    // Rim shadings start at (Soft, Flat) so that "unchanged" shows.
    const Case cases[] = {
        {45, 100, 0, 0, 2048, 1.0, false, RimShading::Own, RimShading::Own, 20},
        {10, 100, 1, 127, 2048, 0.22, false, RimShading::Own, RimShading::Soft, 512},
        {-10, 100, 2, -5, 2048, -0.2, false, RimShading::Soft, RimShading::Own, 20},
        {0, 50, 3, 508, 1000, 0.0, false, RimShading::Flat, RimShading::Soft, 1000},
        {0.9, 50, 4, 1, 1000, 0.0, false, RimShading::Flat, RimShading::Own, 20},
        {0, 50, 5, 0, 1000, 0.0, true, RimShading::Own, RimShading::Own, 20},
        {0, 50, 12, 0, 1000, 0.0, true, RimShading::Soft, RimShading::Flat, 20},
        {0, 50, -1, 0, 1000, 0.0, false, RimShading::Soft, RimShading::Flat, 20},
    };
    for (const auto& c : cases) {
        GlyphModel m;
        m.frontRim = RimShading::Soft;
        m.backRim = RimShading::Flat;
        Source s;
        GlyphRequest r = Request(s, c.style, c.extrusion);
        r.slant = c.slant;
        r.pixelHeight = c.pixelHeight;
        r.emSize = c.em;
        DecodeRequest(m, r);
        const std::string name = "slant " + std::to_string(c.slant) + " style " + std::to_string(c.style);
        EXPECT_NEAR(m.shearRatio, c.ratio, 1e-12) << name;
        EXPECT_EQ(m.inset, c.inset) << name;
        EXPECT_EQ(m.frontRim, c.front) << name;
        EXPECT_EQ(m.backRim, c.back) << name;
        EXPECT_EQ(m.extrusionOffset, c.depth) << name;
        EXPECT_EQ(m.extrusionDepth, c.depth) << name;
    }
    // Absurd values saturate instead of overflowing.
    GlyphModel m;
    Source s;
    GlyphRequest r = Request(s, 0, 2000000000);
    r.slant = 1e300;
    r.pixelHeight = 2000000000;
    r.emSize = 2000000000;
    DecodeRequest(m, r);
    // The slant saturates at 2147483647, and over 45 that is about 47.7 million; the tolerance of
    // 1 absorbs whole-number steps on the way.
    EXPECT_NEAR(m.shearRatio, 2147483647.0 * 128 / 45 / 128, 1.0);
    EXPECT_EQ(m.extrusionOffset, 2147483647);
}

TEST(SolidBuild, RaisedSquareIsMitredToTheGrownCorners) {
    Source s;
    OutlineBuilder b;
    b.rect(0, 0, 100, 100);
    s.bytes = b.bytes();
    GlyphModel m;
    GlyphRequest r = Request(s, 0, 0);  // one pixel deep: 100 / 10 = 10 units
    ASSERT_EQ(BuildGlyph(m, r), BuildResult::Built);
    EXPECT_EQ(s.lastCode, 0x41u);  // low 16 bits of the code
    ASSERT_EQ(m.groups.size(), 1u);
    ASSERT_EQ(m.groups[0].strips.size(), 1u);
    const auto& q = m.groups[0].strips[0].quads;
    ASSERT_EQ(q.size(), 4u);
    // Points (0,100) (100,100) (100,0) (0,0); grown corners 10 units out.
    const double grown[4][2] = {{-10, 110}, {110, 110}, {110, -10}, {-10, -10}};
    for (int i = 0; i < 4; ++i) {
        ExpectXY(q[i].corner[3], grown[i][0], grown[i][1], "corner 3");
        ExpectXY(q[i].corner[2], grown[(i + 1) % 4][0], grown[(i + 1) % 4][1], "corner 2");
        EXPECT_DOUBLE_EQ(q[i].corner[2].z, -10);
        EXPECT_DOUBLE_EQ(q[i].corner[0].z, 0);
        // Hard shading: one normal per quad, leaning out of the square toward the viewer.
        for (int k = 1; k < 4; ++k) EXPECT_EQ(q[i].normal[k], q[i].normal[0]);
        // Offset and depth are both 10, so the wall leans at 45 degrees and its unit normal splits
        // evenly: the square root of 0.5 in z and as much sideways.
        EXPECT_NEAR(q[i].normal[0].z, std::sqrt(0.5), 1e-9);
    }
    EXPECT_NEAR(q[0].normal[0].y, std::sqrt(0.5), 1e-9);  // the top edge faces up
    EXPECT_DOUBLE_EQ(m.bounds.width, 120);
    EXPECT_DOUBLE_EQ(m.bounds.height, 120);
    EXPECT_DOUBLE_EQ(m.bounds.centreX, 50);
    EXPECT_DOUBLE_EQ(m.bounds.centreY, 50);
    EXPECT_EQ(m.polygonCount, 1);
}

TEST(SolidBuild, InsetSquareKeepsFullBackEdgesAndFrontBounds) {
    Source s;
    OutlineBuilder b;
    b.rect(0, 0, 100, 100);
    s.bytes = b.bytes();
    GlyphModel m;
    ASSERT_EQ(BuildGlyph(m, Request(s, 5, 0)), BuildResult::Built);
    const auto& q = m.groups[0].strips[0].quads;
    // Edge (0,100) -> (100,100): the back edge runs 10 units inside, unmitred.
    ExpectXY(q[0].corner[3], 0, 90, "corner 3");
    ExpectXY(q[0].corner[2], 100, 90, "corner 2");
    EXPECT_DOUBLE_EQ(q[0].corner[2].z, 10);
    EXPECT_GT(q[0].normal[0].z, 0);  // negated: the wall faces the viewer
    // The walls of an inset glyph go inwards, so the bounds stay those of the outline: 100, not
    // 120.
    EXPECT_DOUBLE_EQ(m.bounds.width, 100);
    EXPECT_DOUBLE_EQ(m.bounds.centreY, 50);
}

// The half angle at the tip is atan(10 / 200), about 2.9 degrees, so a full mitre at an offset of
// 10 would reach roughly 200 units from it. The limit is 2.8 x 10 = 28.
TEST(SolidBuild, SharpRaisedSpikeIsClampedAt2Point8TimesTheOffset) {
    Source s;
    OutlineBuilder b;
    // A thin clockwise spike pointing right, tip at (200, 50).
    b.polygon({0, 40}).line({{0, 60}, {200, 50}, {0, 40}});
    s.bytes = b.bytes();
    GlyphModel m;
    ASSERT_EQ(BuildGlyph(m, Request(s)), BuildResult::Built);
    const auto& q = m.groups[0].strips[0].quads;
    bool clamped = false;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const Vec3& c0 = q[i].corner[0];
        const Vec3& c3 = q[i].corner[3];
        const double d = std::hypot(c3.x - c0.x, c3.y - c0.y);
        EXPECT_LE(d, 28 + 1e-9);
        if (c0.x == 200) {
            EXPECT_NEAR(d, 28, 1e-9);
            EXPECT_GT(c3.x, 200);  // pulled in along the mitre, still beyond the tip
            // The quad that ends at the tip must get the same clamped point, or a gap would open
            // between the two walls. The index wraps, since the tip may belong to quad 0.
            const auto& pred = q[(i + q.size() - 1) % q.size()];
            EXPECT_DOUBLE_EQ(pred.corner[2].x, c3.x);
            EXPECT_DOUBLE_EQ(pred.corner[2].y, c3.y);
            clamped = true;
        }
    }
    EXPECT_TRUE(clamped);
}

TEST(SolidBuild, GentleCornersShareNormals) {
    // A right turn of 10 degrees is smoothed in a raised glyph.
    GlyphContour c;
    const double a = 10 * kPi / 180;
    c.points = {{0, 0, 0}, {0, 100, 0}, {100 * std::sin(a), 100 + 100 * std::cos(a), 0}, {100, -50, 0}};
    std::vector<WallStrip> strips;
    BuildRaisedWalls(c, strips, 10, 10);
    const auto& q = strips[0].quads;
    // Normals 0 and 3 sit where a quad starts, 1 and 2 where it ends.
    EXPECT_EQ(q[1].normal[0], q[0].normal[1]);
    EXPECT_EQ(q[1].normal[3], q[0].normal[2]);
    EXPECT_NE(q[1].normal[0], q[1].normal[1]);  // the far end of the quad stays its own
    // The sharp corner at point 0 keeps hard normals.
    EXPECT_NE(q[0].normal[0], q[3].normal[1]);
}

TEST(SolidBuild, RefusedAndFailedFetches) {
    Source s;
    OutlineBuilder b;
    b.rect(0, 0, 100, 100);
    s.bytes = b.bytes();
    GlyphModel m;
    ASSERT_EQ(BuildGlyph(m, Request(s)), BuildResult::Built);
    const Bounds before = m.bounds;

    // Both requests are turned down before the callback is asked, and the solid built above stays
    // in the model; the failed fetch further down clears it instead.
    GlyphRequest zeroHeight = Request(s);
    zeroHeight.pixelHeight = 0;
    GlyphRequest zeroEm = Request(s);
    zeroEm.emSize = 0;
    const int calls = s.calls;
    EXPECT_EQ(BuildGlyph(m, zeroHeight), BuildResult::Refused);
    EXPECT_EQ(BuildGlyph(m, zeroEm), BuildResult::Refused);
    EXPECT_EQ(s.calls, calls);
    EXPECT_EQ(m.groups.size(), 1u);

    s.fail = true;
    EXPECT_EQ(BuildGlyph(m, Request(s)), BuildResult::OutlineFailed);
    EXPECT_TRUE(m.groups.empty());  // the previous solid is not drawn again
    EXPECT_EQ(m.polygonCount, 0);

    // A space: no polygons, no groups, the previous bounds stay.
    s.fail = false;
    s.bytes.clear();
    EXPECT_EQ(BuildGlyph(m, Request(s)), BuildResult::Built);
    EXPECT_TRUE(m.groups.empty());
    EXPECT_DOUBLE_EQ(m.bounds.width, before.width);
}

TEST(SolidGeometry, LineIntersectionCases) {
    struct Case {
        Vec3 a, b, c, d;
        bool hit;
        double x, y;
    };
    // A vertical line has no finite slope, so each place it can take gets a case of its own.
    // Without a single meeting point the result is false and out is not examined.
    const Case cases[] = {
        {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, true, 5, 5},
        {{5, 0, 0}, {5, 10, 0}, {0, 0, 0}, {10, 10, 0}, true, 5, 5},     // AB steep
        {{0, 0, 0}, {10, 10, 0}, {5, 0, 0}, {5, 10, 0}, true, 5, 5},     // CD steep
        {{0, 0, 0}, {0, 10, 0}, {5, 0, 0}, {5, 10, 0}, false, 0, 0},     // both steep
        {{0, 0, 0}, {10, 10, 0}, {0, 1, 0}, {10, 11, 0}, false, 0, 0},   // parallel
    };
    for (const auto& c : cases) {
        Vec3 out{-1, -1, -1};
        EXPECT_EQ(LineIntersection(c.a, c.b, c.c, c.d, out), c.hit);
        if (c.hit) ExpectXY(out, c.x, c.y, "intersection");
    }
    EXPECT_DOUBLE_EQ(NormalizeAngle(-kPi / 2), 1.5 * kPi);
    EXPECT_DOUBLE_EQ(NormalizeAngle(2 * kPi), 0);
    Vec3 zero{0, 0, 0};
    // A zero vector has no direction and must come back unchanged, not divided by its length of 0.
    NormalizeVector(zero);
    EXPECT_EQ(zero, (Vec3{0, 0, 0}));
    // Values out of range saturate, fractions are cut towards zero (-2.9 gives -2, not -3), and
    // NaN gives 0.
    EXPECT_EQ(TruncToInt(1e300), 2147483647);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
}

TEST(SolidBuild, MitreAndSmoothingWindowsFollowTheTurnAtACorner) {
    // The corner at point 1 turns right by `right` degrees (negative: left). It is
    // mitred when the back edges of its two quads meet in one point, and smoothed
    // when the two quads share the normal along their common edge.
    struct Case {
        double right;
        bool inset, mitred, smooth;
    };
    // A raised corner is mitred for the right turns tried and for left turns up to a limit between
    // 44 and 46. It is smoothed up to that same limit on the left, but on the right only up to one
    // between 17 and 19. Inset swaps the sides: 44 right is smoothed, 19 left is not.
    const Case cases[] = {
        {17, false, true, true},   {19, false, true, false}, {90, false, true, false},
        {-44, false, true, true},  {-46, false, false, false},
        {44, true, true, true},    {46, true, false, false}, {-17, true, true, true},
        {-19, true, true, false},  {-90, true, true, false},
    };
    for (const auto& c : cases) {
        const double dir = (90 - c.right) * kPi / 180;
        GlyphContour contour;
        contour.points = {{0, 0, 0}, {0, 100, 0}, {100 * std::cos(dir), 100 + 100 * std::sin(dir), 0},
                          {300, -200, 0}};
        std::vector<WallStrip> strips;
        if (c.inset)
            BuildInsetWalls(contour, strips, 10, 10);
        else
            BuildRaisedWalls(contour, strips, 10, 10);
        ASSERT_EQ(strips.size(), 1u);
        const auto& q = strips[0].quads;
        ASSERT_EQ(q.size(), 4u);
        const std::string name = std::string(c.inset ? "inset" : "raised") + " turning right " +
                                 std::to_string(c.right);
        // Compared exactly: a mitre gives both quads the very same point, while unmitred back
        // edges end apart.
        const bool mitred = q[0].corner[2].x == q[1].corner[3].x && q[0].corner[2].y == q[1].corner[3].y;
        EXPECT_EQ(mitred, c.mitred) << name;
        EXPECT_EQ(q[0].normal[1] == q[1].normal[0], c.smooth) << name;
        EXPECT_EQ(q[0].normal[2] == q[1].normal[3], c.smooth) << name;
    }
}
