// Brush tips, dab stamping and dab spacing.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_test_support.h"
#include "paint_blend_tables.h"
#include "paint_brush.h"

using namespace engine_test;

namespace {

struct BrushEngine {
    // The engine is built on this image, so the image is declared first: it is created before the
    // engine and destroyed after it.
    Image doc;
    Engine e;
    explicit BrushEngine(int w = 200, int h = 100) : doc(filledImage(w, h, 0xFF000000)), e(PaintEngineCreate(doc.get())) {}
    uint8_t coverage(int x, int y) const { return byteAt(e->coverage, x, y); }
};

}  // namespace

TEST(PaintBrush, PrepareCropsTheTip) {
    BrushEngine b;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> set;  // tip pixels above 0 in a 12 x 12 tip
        int hotX, hotY;
        // The crop is the box around the set pixels with one more column on the left and one more
        // row on top where there is room. {5, 5} and {7, 6} give x 4 to 7 and y 4 to 6, so 4 x 3,
        // and the hot spot (6, 6) becomes (2, 2). In an empty tip the hot spot itself is the box.
        int width, height, engineHotX, engineHotY;
    } cases[] = {
        {"a blob in the middle", {{5, 5}, {7, 6}}, 6, 6, 4, 3, 2, 2},
        {"touching the top-left corner", {{0, 0}, {2, 1}}, 1, 1, 3, 2, 1, 1},
        {"all zero, hot spot at the corner", {}, 0, 0, 1, 1, 0, 0},
        {"all zero, hot spot inside", {}, 5, 5, 2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plane tip(CorvanePlaneCreate(12, 12));
        for (auto [x, y] : c.set) byteAt(tip.get(), x, y) = 200;
        BrushStrokeParams p{};
        p.tipCopy = tip.get();
        // The fraction is cut off, not rounded: the engine keeps 33.
        p.spacing = 33.9;
        p.halfWidth = c.hotX;
        p.halfHeight = c.hotY;
        PaintEnginePrepareBrush(b.e.get(), &p);
        ASSERT_NE(b.e->tips[0], nullptr);
        EXPECT_EQ(b.e->tips[0]->width, c.width);
        EXPECT_EQ(b.e->tips[0]->height, c.height);
        EXPECT_EQ(b.e->tipHotX, c.engineHotX);
        EXPECT_EQ(b.e->tipHotY, c.engineHotY);
        EXPECT_EQ(b.e->settings.spacing, 33);
    }
}

TEST(PaintBrush, CacheKeepsShiftedTipsOfTheSameTip) {
    BrushEngine b;
    Brush brush(6, 255, false);
    PaintEnginePrepareBrush(b.e.get(), &brush.params);
    CorvanePlane* entry0 = b.e->tips[0];
    // Phases count eighths of a pixel, so 4 is half a pixel, and the shifted tip is stored at row
    // phase * 8 + column phase. Entry 0 is the unshifted tip.
    CorvanePlane* shifted = PaintEngineGetShiftedTip(b.e.get(), 4, 0);
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted, b.e->tips[4]) << "phase (4, 0) is entry 0 * 8 + 4";
    EXPECT_EQ(PaintEngineGetShiftedTip(b.e.get(), 4, 0), shifted) << "built once";
    // Half a pixel: the last column is half covered, the others full.
    EXPECT_EQ(byteAt(shifted, 0, 0), 255);
    // Half of 255, cut to 127.
    EXPECT_EQ(byteAt(shifted, 5, 0), 127);
    PaintEnginePrepareBrush(b.e.get(), &brush.params);
    EXPECT_EQ(b.e->tips[0], entry0);
    EXPECT_EQ(b.e->tips[4], shifted) << "the same tip keeps its cache";
    Brush other(6, 200, false);
    // Shifted tips are derived from entry 0, so they have to go when it is replaced; otherwise
    // dabs between pixels would still use the old shape.
    PaintEnginePrepareBrush(b.e.get(), &other.params);
    EXPECT_EQ(b.e->tips[4], nullptr) << "another tip empties it";
    EXPECT_EQ(byteAt(b.e->tips[0], 0, 0), 200);
}

TEST(PaintBrush, DabsScreenIntoCoverage) {
    BrushEngine b;
    Plane one = filledPlane(1, 1, 255);
    PaintEngineStampDab(b.e.get(), one.get(), 0, 0, 20, 30, 128, 0, 255, 0);
    EXPECT_EQ(b.coverage(20, 30), 128);
    PaintEngineStampDab(b.e.get(), one.get(), 0, 0, 20, 30, 128, 0, 255, 0);
    // Screening leaves 127 / 255 of the rest uncovered twice: 255 - 127 * 127 / 255 is about 192.
    // Adding would have reached 255 at once.
    EXPECT_EQ(b.coverage(20, 30), 192) << "screened, not added";
    EXPECT_EQ(b.coverage(21, 30), 0);
    EXPECT_TRUE(b.e->documentTracker->IsTileDirty(0, 0));
    ASSERT_NE(b.e->lastStamp, nullptr);
    // Left, top, right, bottom with the last two exclusive, so a single pixel at (20, 30) ends at
    // (21, 31).
    EXPECT_EQ(std::vector<int32_t>(b.e->lastStamp, b.e->lastStamp + 4), (std::vector<int32_t>{20, 30, 21, 31}));
    // Wholly outside: nothing, and the last stamp rectangle stays.
    PaintEngineStampDab(b.e.get(), one.get(), 0, 0, -5, 30, 255, 0, 255, 0);
    // The image is 200 wide, so 200 is the first column outside it.
    PaintEngineStampDab(b.e.get(), one.get(), 0, 0, 200, 30, 255, 0, 255, 0);
    EXPECT_EQ(std::vector<int32_t>(b.e->lastStamp, b.e->lastStamp + 4), (std::vector<int32_t>{20, 30, 21, 31}));
    // Opacity 0 stamps nothing.
    PaintEngineStampDab(b.e.get(), one.get(), 0, 0, 50, 50, 0, 0, 255, 0);
    EXPECT_EQ(b.coverage(50, 50), 0);
}

TEST(PaintBrush, DabsHonourSelectionAndTexture) {
    BrushEngine b;
    PaintSelection* sel = PaintSelectionCreate(200, 100);
    PaintEngineSetSelection(b.e.get(), sel);
    // The test goes on using sel after giving up its own reference, so it relies on the engine
    // holding one.
    PaintSelectionRelease(sel);
    CorvanePlaneFill(sel->mask, 0);
    byteAt(sel->mask, 0, 0) = 255;
    sel->offsetX = 10;  // the mask's (0, 0) is document (10, 10)
    sel->offsetY = 10;
    // The mask was edited by hand, so the flag saying that it covers everything has to be cleared
    // by hand as well.
    sel->coversAll = 0;
    Plane square = filledPlane(3, 3, 255);
    PaintEngineStampDab(b.e.get(), square.get(), 1, 1, 10, 10, 255, 0, 255, 1);
    EXPECT_EQ(b.coverage(10, 10), 255);
    EXPECT_EQ(b.coverage(11, 11), 0) << "outside the mask";
    // The 3 x 3 dab reaches from 9 to 11. Document (9, 9) is mask (-1, -1), which counts as not
    // selected.
    EXPECT_EQ(b.coverage(9, 9), 0);
    PaintEngineStampDab(b.e.get(), square.get(), 1, 1, 50, 50, 255, 0, 255, 0);
    EXPECT_EQ(b.coverage(51, 51), 255) << "without the selection flag";
    // A texture of 0 at full strength reduces a dab to the least coverage.
    CorvanePlaneFill(sel->texture, 0);
    PaintEngineStampDab(b.e.get(), square.get(), 1, 1, 80, 50, 255, 255, 255, 0);
    // The floor is 1 and not 0, so a pixel the dab touched still differs from an untouched one.
    EXPECT_EQ(b.coverage(80, 50), 1);
}

TEST(PaintBrush, SubPixelPhases) {
    for (bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "sub-pixel" : "whole pixels");
        BrushEngine b;
        Brush brush(5, 255, false);
        PaintEnginePrepareBrush(b.e.get(), &brush.params);
        b.e->settings.subPixel = soft;
        // Positions are 16.16 fixed point: 10.5 is 688,128.
        PaintEngineStampDabAt(b.e.get(), int32_t(10.5 * 65536), int32_t(20.5 * 65536), 255, 0, 255, 0);
        const std::vector<int32_t> first(b.e->lastStamp, b.e->lastStamp + 4);
        // The tip is 5 wide with its hot spot at 2, so it runs from 10 - 2 = 8 to 13, the right
        // edge exclusive.
        EXPECT_EQ(first, (std::vector<int32_t>{8, 18, 13, 23})) << "hot-spot pixel floor(x - 0.5) = 10";
        // 10.9 - 0.5 = 10.4 is still pixel 10, with 0.4 * 8 = 3.2 as the phase, cut to 3.
        PaintEngineStampDabAt(b.e.get(), int32_t(10.9 * 65536), int32_t(20.5 * 65536), 255, 0, 255, 0);
        const std::vector<int32_t> second(b.e->lastStamp, b.e->lastStamp + 4);
        if (!soft) {
            EXPECT_EQ(second, first) << "10.5 and 10.9 land on one pixel";
            EXPECT_EQ(b.e->tips[5], nullptr);
        } else {
            // Phase 3 in x: entry (8 - 3) = 5, one pixel wider to the right.
            EXPECT_NE(b.e->tips[5], nullptr);
            // The tip in entry 5 is moved 5/8 to the left, so it is stamped one pixel further
            // right, at 9 instead of 8; together that is 3/8 to the right.
            EXPECT_EQ(second[0], 9);
        }
    }
}

TEST(PaintBrush, SpacingPlacesDabs) {
    BrushEngine b;
    // A spacing of 25 is a percentage of the tip's size: 25 % of 20 is 5 pixels.
    Brush brush(20, 255, false, 25);
    PaintEnginePrepareBrush(b.e.get(), &brush.params);
    std::set<int32_t> dabs;
    for (int x = 20; x <= 60; ++x) {
        const PaintStrokePoint p = strokePoint(x, 50);
        // One point per call, so the distance covered since the last dab has to be carried from
        // call to call.
        PaintEnginePaintDabs(b.e.get(), &p, 1, 0, 0, 255, 0);
        dabs.insert(b.e->lastDabX >> 16);
    }
    EXPECT_EQ(dabs, (std::set<int32_t>{20, 25, 30, 35, 40, 45, 50, 55})) << "a dab every 5 pixels";
    EXPECT_EQ(b.e->uncommitted, 1);

    // Points all within one pixel of the first: only the first dab.
    BrushEngine c;
    PaintEnginePrepareBrush(c.e.get(), &brush.params);
    const PaintStrokePoint close[] = {strokePoint(50, 50), strokePoint(50.5, 50.3), strokePoint(50.9, 50.6),
                                     strokePoint(50.2, 50.9)};
    // The result counts the points taken in, not the dabs made.
    EXPECT_EQ(PaintEnginePaintDabs(c.e.get(), close, 4, 0, 0, 255, 0), 4);
    // The exact fixed-point position is compared, so a second dab within the same pixel would be
    // noticed too.
    EXPECT_EQ(c.e->lastDabX, close[0].x);
    EXPECT_EQ(c.e->lastDabY, close[0].y);
}

TEST(PaintBrush, RepeatingBrushBuildsUpOnOnePoint) {
    for (uint32_t edge : {1u, kPaintEdgeBuildUp}) {
        SCOPED_TRACE(edge == kPaintEdgeBuildUp ? "repeating" : "normal");
        BrushEngine b;
        Brush brush(7, 100, false, 25, edge);
        const PaintStrokePoint p = strokePoint(40.5, 40.5);
        PaintEngineStrokeSegment(b.e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0x00FFFFFF, 0, 0, 200, 0);
        const uint8_t once = b.coverage(40, 40);
        // With a coverage of 0 both outcomes below would be 0 and the two edge modes could not be
        // told apart.
        ASSERT_GT(once, 0);
        // The same point again, without a commit between the calls: the path has no length, so
        // only a repeating brush may stamp a second time.
        PaintEngineStrokeSegment(b.e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0x00FFFFFF, 0, 0, 200, 0);
        if (edge == kPaintEdgeBuildUp)
            EXPECT_EQ(b.coverage(40, 40), ScreenTable[once][once]);
        else
            EXPECT_EQ(b.coverage(40, 40), once) << "stamped once";
    }
}
