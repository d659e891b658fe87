// Fills, gradients, image compositing, clone fill, offset and the clone mode.
#include <gtest/gtest.h>

#include <vector>

#include "corvane.h"
#include "engine_test_support.h"
#include "paint_brush.h"
#include "paint_fills.h"
#include "paint_selection.h"

using namespace engine_test;

namespace {

// Owns one document and the engine that paints on it, so a test can call a fill and read the
// result straight from the pixels. The document is declared first because the engine is built from
// its pointer; members are destroyed in reverse order, so the engine goes while its document still
// exists.
struct Filling {
    Image doc;
    Engine e;
    Filling(int w, int h, uint32_t fill) : doc(filledImage(w, h, fill)), e(PaintEngineCreate(doc.get())) {}
    uint32_t at(int x, int y) { return pixel(doc.get(), x, y); }
};

}  // namespace

TEST(PaintFills, AreaFills) {
    Filling f(40, 30, 0x00102030);
    // The four ones switch on red, green, blue and alpha. The old pixel has alpha 0, so its colour
    // takes no part in the mix: the fill colour arrives whole, with 128, or 0x80, as its alpha.
    ASSERT_EQ(PaintEngineFill(f.e.get(), 1, 1, 1, 1, 0x00FF8000, 128, 0), 1);
    EXPECT_EQ(f.at(5, 5), 0x80FF8000u) << "the colour at alpha 128 over transparent pixels";
    // An area fill lands in the document at once, unlike the offset, composite and stroke tests
    // below, which need PaintEngineCommit.
    EXPECT_EQ(f.e->uncommitted, 0);
    Filling g(40, 30, 0xFF102030);
    ASSERT_EQ(PaintEngineClear(g.e.get(), 1, 1, 1, 1, 255, 0), 1);
    EXPECT_EQ(g.at(39, 29), 0x00102030u) << "transparent, the colour bytes kept";
    ASSERT_EQ(PaintEngineAlphaFill(g.e.get(), 1, 1, 1, 1, 99, 0), 1);
    EXPECT_EQ(g.at(0, 0), 0x63102030u);
    // Inside a selection only.
    Filling h(40, 30, 0xFF000000);
    PaintSelection* sel = PaintSelectionCreate(40, 30);
    PaintEngineSetSelection(h.e.get(), sel);
    // This gives up the test's reference; the selection lives on in the engine, which draws the
    // rectangle into it next.
    PaintSelectionRelease(sel);
    PaintEngineSelectRectangle(h.e.get(), 0, 10, 10, 20, 20);
    PaintEngineFill(h.e.get(), 1, 1, 1, 1, 0x00FFFFFF, 255, 0);
    // The right and bottom edges of the rectangle are excluded, so columns and rows 10 to 19 are
    // selected. (9, 15) and (20, 20) lie one pixel outside.
    EXPECT_EQ(h.at(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(h.at(9, 15), 0xFF000000u);
    EXPECT_EQ(h.at(20, 20), 0xFF000000u);
    EXPECT_EQ(PaintEngineFill(nullptr, 1, 1, 1, 1, 0, 255, 0), 0);
}

TEST(PaintFills, TransparencyGradients) {
    Filling f(200, 120, 0xFF445566);
    ASSERT_EQ(PaintEngineAlphaLinearGradient(f.e.get(), 1, 1, 1, 1, 0, 0, 0, 255, 100, 0, 0), 1);
    // Halfway along the 100 pixel ramp, 255 * 50 / 100 is 127.5 and the fraction is dropped. Past
    // the end point the alpha stays at 255.
    EXPECT_EQ(f.at(50, 7) >> 24, 127u) << "truncated";
    EXPECT_EQ(f.at(0, 7) >> 24, 0u);
    EXPECT_EQ(f.at(100, 7) >> 24, 255u);
    EXPECT_EQ(f.at(150, 7) >> 24, 255u);
    EXPECT_EQ(f.at(50, 7) & 0x00FFFFFFu, 0x445566u);

    Filling r(200, 120, 0xFF445566);
    ASSERT_EQ(PaintEngineAlphaRadialGradient(r.e.get(), 1, 1, 1, 1, 1.0, 40, 50, 50, 200, 150, 50, 0), 1);
    EXPECT_EQ(r.at(50, 50) >> 24, 40u) << "the start at the centre";
    // The end point is 100 pixels from the centre and this pixel 50, so (50 / 100) squared gives a
    // quarter of the way from 40 to 200: alpha 80.
    EXPECT_EQ(r.at(100, 50) >> 24, 40u + (200 - 40) / 4) << "the ramp follows the squared distance";
    // Points that coincide: the alpha fill with the end value.
    Filling c(20, 20, 0xFF445566);
    // With both points at (5, 5) the ramp has no length to divide by, so the whole area takes the
    // end alpha 77.
    ASSERT_EQ(PaintEngineAlphaLinearGradient(c.e.get(), 1, 1, 1, 1, 0, 5, 5, 77, 5, 5, 0), 1);
    EXPECT_EQ(c.at(0, 0) >> 24, 77u);
    EXPECT_EQ(c.at(19, 19) >> 24, 77u);
}

TEST(PaintFills, ColourGradients) {
    Filling f(101, 10, 0xFF000000);
    ASSERT_EQ(PaintEngineLinearGradient(f.e.get(), 1, 1, 1, 1, 0x000000FF, 0, 0, 0x00FF0000, 100, 0, 255, 255, 0), 1);
    EXPECT_NEAR(double(f.at(0, 5) & 255), 255, 2) << "pixel centres: just past the first stop";
    EXPECT_EQ(f.at(0, 5) >> 24, 255u);
    // The document is 101 wide so that column 100 exists. Its centre, 100.5, lies past the last
    // stop, which gives the exact second colour.
    EXPECT_EQ(f.at(100, 5), 0xFFFF0000u);
    const uint32_t mid = f.at(50, 5);
    EXPECT_NEAR(double((mid >> 16) & 255), 128, 3);
    EXPECT_NEAR(double(mid & 255), 128, 3);
    EXPECT_EQ(f.e->source, f.doc.get()) << "the saved source is back";
    Filling r(101, 101, 0xFF000000);
    ASSERT_EQ(PaintEngineRadialGradient(r.e.get(), 1, 1, 1, 1, 3.0, 0x00FFFFFF, 50.7, 50.2, 0x00000000, 100.9, 50.0, 255, 255, 0), 1);
    EXPECT_NEAR(double(r.at(50, 50) & 255), 255, 3) << "the first colour at the centre";
    EXPECT_EQ(r.at(0, 0) & 255, 0u) << "the second beyond the radius";
}

TEST(CorvaneGradients, MidpointHoldsTheFirstStop) {
    WrenImage* im = WrenImageCreate(100, 1, 1);
    const double stops[2] = {0, 1};
    const uint32_t colours[2] = {0xFF000000, 0xFFFFFFFF};
    ASSERT_EQ(CorvaneLinearGradient(im, 0, 0, 100, 0, stops, colours, 2, 50.0), 1);
    EXPECT_NEAR(double(im->pixels[50] & 255), 128, 2);
    ASSERT_EQ(CorvaneLinearGradient(im, 0, 0, 100, 0, stops, colours, 2, 80.0), 1);
    EXPECT_NEAR(double(im->pixels[80] & 255), 128, 4) << "halfway at 80 % (pixel centres)";
    // Moving the halfway point from 50 % to 80 % keeps the dark stop dominant for longer: pixel 50
    // was about 128 before and is now below 100.
    EXPECT_LT(im->pixels[50] & 255, 100u);
    ASSERT_EQ(CorvaneRadialGradient(im, 0, 0, 50, 0, stops, colours, 2, 50.0), 1);
    EXPECT_EQ(im->pixels[99], 0xFFFFFFFFu);
    // With a count of 3 the call answers 0; the arrays hold two entries.
    EXPECT_EQ(CorvaneLinearGradient(im, 0, 0, 1, 0, stops, colours, 3, 50.0), 0);
    WrenImageFree(im);
}

TEST(PaintFills, FloodAndPolygonFills) {
    Filling f(30, 20, 0xFF000000);
    for (int x = 0; x < 30; ++x) pixel(f.doc.get(), x, 10) = 0xFF00FF00;  // a wall
    Image before(PaintEngineDuplicateImage(f.e.get()));
    // The seed (100, 100) is outside the 30 x 20 document. The call still answers 1, so the result
    // does not tell whether pixels changed.
    ASSERT_EQ(PaintEngineToleranceFill(f.e.get(), 1, 1, 1, 1, 0x00FFFFFF, 100, 100, 0, 255), 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(f.at(x, y), pixel(before.get(), x, y)) << "a seed outside changes nothing";
    ASSERT_EQ(PaintEngineToleranceFill(f.e.get(), 1, 1, 1, 1, 0x00FFFFFF, 3, 3, 0, 255), 1);
    // This is the far corner of the area above the wall, so the flood from (3, 3) crossed it
    // completely.
    EXPECT_EQ(f.at(29, 9), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(3, 15), 0xFF000000u) << "beyond the wall";
    EXPECT_EQ(f.at(3, 10), 0xFF00FF00u);
    ASSERT_EQ(PaintEngineAlphaToleranceFill(f.e.get(), 3, 15, 0, 40), 1);
    EXPECT_EQ(f.at(3, 15) >> 24, 40u) << "the alpha becomes the opacity where the flood reached";
    EXPECT_EQ(f.at(3, 3) >> 24, 255u);

    const int32_t triangle[] = {0, 0, 20, 0, 0, 20};
    Filling p(30, 30, 0xFF000000);
    EXPECT_EQ(PaintEngineFillPolygon(p.e.get(), 1, 1, 1, 1, 0x00FF0000, 2, triangle, 255, 0), 0);
    EXPECT_EQ(PaintEngineFillPolygon(p.e.get(), 1, 1, 1, 1, 0x00FF0000, 3, nullptr, 255, 0), 0);
    // The count is in points, not integers: six values make the corners (0, 0), (20, 0) and (0,
    // 20). The long side is x + y = 20, so (2, 2) is inside and (18, 18) outside.
    ASSERT_EQ(PaintEngineFillPolygon(p.e.get(), 1, 1, 1, 1, 0x00FF0000, 3, triangle, 255, 0), 1);
    EXPECT_EQ(p.at(2, 2), 0xFFFF0000u);
    EXPECT_EQ(p.at(18, 18), 0xFF000000u);
    // The coverage plane belongs to the engine and outlives the call, so values left in it could
    // show up in later painting.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(byteAt(p.e->coverage, x, y), 0) << "the coverage is clear again";
}

TEST(PaintFills, OffsetWrapsAround) {
    Filling f(50, 10, 0);
    // Blue holds the column number, so a moved pixel tells where it came from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 50; ++x) pixel(f.doc.get(), x, y) = 0xFF000000u | uint32_t(x);
    ASSERT_EQ(PaintEngineOffsetImage(f.e.get(), 1, 1, 1, 1, 0, 10, 0, 255), 1);
    EXPECT_EQ(f.at(0, 0), 0xFF000000u) << "pending until the commit";
    EXPECT_EQ(f.e->uncommitted, 1);
    // A repeated call replaces the pending offset instead of adding to it. With 10 in a 50 pixel
    // width, column 0 shows column 40; two added steps of 10 would show column 30.
    ASSERT_EQ(PaintEngineOffsetImage(f.e.get(), 1, 1, 1, 1, 0, 10, 0, 255), 1);  // a drag step
    PaintEngineCommit(f.e.get());
    EXPECT_EQ(f.at(0, 3), 0xFF000000u | 40u) << "the rightmost ten columns at the left edge";
    EXPECT_EQ(f.at(9, 3), 0xFF000000u | 49u);
    EXPECT_EQ(f.at(10, 3), 0xFF000000u | 0u);
    EXPECT_EQ(f.e->source, f.doc.get());
    EXPECT_EQ(f.e->savedSourceSet, 0);
}

TEST(PaintFills, TiledCloneFillRepeatsFromTheCorner) {
    Image source(WrenImageCreate(16, 16, 1));
    // Green holds the row and blue the column, so a filled pixel names the source pixel it was
    // read from.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixel(source.get(), x, y) = 0xFF000000u | uint32_t(y << 8 | x);
    struct Case {
        int originAtBounds, originX, originY;
        int x, y;
        uint32_t want;
    } cases[] = {
        {1, 0, 0, 0, 0, 0xFF000000u},
        {1, 0, 0, 17, 33, 0xFF000000u | 1u << 8 | 1u},
        {0, 20, 20, 0, 0, 0xFF000000u | 12u << 8 | 12u},  // origin right of and below: negative source coordinates
        {0, 20, 20, 21, 5, 0xFF000000u | 1u << 8 | 1u},
    };
    // The tile coordinate is the distance from the origin modulo 16 and must not come out
    // negative. Pixel 0 with origin 20 gives -20, which wraps to 12, where the C++ remainder would
    // be -4. Likewise (21, 5) gives 1 and -15, both landing on 1.
    for (const Case& c : cases) {
        Filling f(40, 40, 0xFF000000);
        ASSERT_EQ(PaintEngineCloneFill(f.e.get(), 1, 1, 1, 1, source.get(), 0, 0, 1, c.originAtBounds, c.originX, c.originY,
                                       255, 0),
                  1);
        EXPECT_EQ(f.at(c.x, c.y), c.want) << c.x << "," << c.y;
        EXPECT_EQ(f.e->source, f.doc.get()) << "the source state is restored";
    }
    Filling f(32, 32, 0xFF000000);
    EXPECT_EQ(PaintEngineCloneFill(f.e.get(), 1, 1, 1, 1, nullptr, 0, 0, 1, 1, 0, 0, 255, 0), 0);
    // With the tiling flag at 0 the 16 x 16 source is stretched over 32 x 32, so the last row
    // shows source row 15, give or take the interpolation.
    ASSERT_EQ(PaintEngineCloneFill(f.e.get(), 1, 1, 1, 1, source.get(), 0, 0, 0, 1, 0, 0, 255, 0), 1);
    EXPECT_EQ(f.at(31, 31) >> 24, 255u) << "scaled to the area";
    EXPECT_NEAR(double((f.at(31, 31) >> 8) & 255), 15, 1);
    EXPECT_NEAR(double(f.at(0, 0) & 255), 0, 1);
}

TEST(PaintFills, CompositeImageWaitsForTheCommit) {
    Filling f(20, 20, 0x40000000);
    Image floating = filledImage(5, 5, 0xFFFF0000);
    // The position (3.7, 4.2) is cut to (3, 4), not rounded to (4, 4). The 5 x 5 picture then
    // covers columns 3 to 7 and rows 4 to 8.
    ASSERT_EQ(PaintEngineCompositeImage(f.e.get(), 1, 1, 1, 0, floating.get(), 3.7, 4.2, 255), 1);
    EXPECT_EQ(f.at(4, 5), 0x40000000u) << "pending";
    // Until the commit the engine reads from the floating picture itself, so that picture has to
    // stay alive.
    EXPECT_EQ(f.e->source, floating.get());
    EXPECT_EQ(f.e->savedSourceSet, 1);
    PaintEngineCommit(f.e.get());
    EXPECT_EQ(f.at(3, 4), 0x40FF0000u) << "at (3, 4); the disabled alpha keeps the document's";
    EXPECT_EQ(f.at(7, 8), 0x40FF0000u);
    EXPECT_EQ(f.at(8, 8), 0x40000000u);
    EXPECT_EQ(f.at(2, 4), 0x40000000u);
    EXPECT_EQ(f.e->source, f.doc.get()) << "the saved source restored";
    EXPECT_EQ(floating->extraReferences, 0);
}

TEST(PaintFills, CloneModePaintsFromTheSource) {
    Filling f(64, 32, 0xFF000000);
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) pixel(f.doc.get(), x, y) = 0xFF00FF00;
    // The document is its own clone source, offset by 32 pixels.
    const PaintPoint offset{32, 0};
    // A null image selects the document as source. The dab at (10, 10) reads 32 pixels to the
    // right, at (42, 10), in the green half; (20, 10) is beyond the reach of the 9 pixel brush.
    PaintEngineSetCloneSource(f.e.get(), nullptr, &offset);
    Brush brush(9, 255, false);
    const PaintStrokePoint p = strokePoint(10.5, 10.5);
    PaintEngineStrokeSegment(f.e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0, 0, 10, 255, 0);
    PaintEngineCommit(f.e.get());
    EXPECT_EQ(f.at(10, 10), 0xFF00FF00u);
    EXPECT_EQ(f.at(20, 10), 0xFF000000u);
}
