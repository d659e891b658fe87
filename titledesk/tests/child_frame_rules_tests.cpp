// The child frames' rules: the aspect fit with its settings, the placement checks,
// the roll frame's row snap and the frame grab window's size.
#include <gtest/gtest.h>

#include <vector>

#include "views/child_frame_rules.h"

namespace {

// Checks window sizing and placement rules as plain functions over numbers, without creating
// frames. The aspect and frame grab tests fill an input struct, call the rule and compare the
// resulting size or place; the placement and row tests pass their numbers directly. Where a rule
// calls back to have a size fitted, a recording callback stands in and shows which size was asked
// for.
AspectInputs Inputs(int aspect, int xHw, int yHw, int screenW = 1024, int screenH = 768, int host = 0,
                    bool oneToOne = false)
{
    AspectInputs in;
    in.aspect = aspect;
    in.xHardware = xHw;
    in.yHardware = yHw;
    in.screenWidth = screenW;
    in.screenHeight = screenH;
    in.hostType = host;
    in.oneToOne = oneToOne;
    return in;
}

TEST(AspectFit, RatioBoxAndRequestGiveTheFittedClientSize)
{
    // The expected height is the final width times the ratio: 800 x 0.6 = 480, 500 x 0.8 = 400,
    // 800 x 0.75 = 600. In the hardware limit case the width is cut to 720 first, giving 720 x 0.6
    // = 432.
    const struct {
        const char* name;
        AspectInputs in;
        int w, h;
        int outW, outH;
    } cases[] = {
        // 16:9 on 1280 x 1024: k = 1.0666..., r = 0.6.
        {"16:9 1280x1024", Inputs(1, 4000, 4000, 1280, 1024), 800, 800, 800, 480},
        // "0" takes the hardware ratio 576 / 720 = 0.8.
        {"hardware ratio", Inputs(2, 720, 576), 500, 500, 500, 400},
        // One-to-one 4:3 also takes the hardware ratio.
        {"one to one", Inputs(0, 720, 576, 1024, 768, 0, true), 500, 500, 500, 400},
        // The default 4:3 at k = 1.
        {"4:3", Inputs(0, 4000, 4000), 800, 800, 800, 600},
        // The box is cut to the hardware resolution, except for host type 20.
        {"hardware limit", Inputs(1, 720, 576, 1280, 1024), 800, 800, 720, 432},
        {"host 20 unlimited", Inputs(1, 720, 576, 1280, 1024, 20), 800, 800, 800, 480},
        // A missing hardware resolution: the 4:3 shape and no limit, not a zero size.
        {"x hardware 0", Inputs(2, 0, 576), 800, 800, 800, 600},
        {"y hardware 0", Inputs(0, 720, 0, 1024, 768, 0, true), 800, 800, 800, 600},
        {"both 0 at 16:9", Inputs(1, 0, 0, 1280, 1024), 800, 800, 800, 480},
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        // w and h carry the request in and the fitted size out. The 5000 limits are larger than
        // any request here, so they play no part, and the flag true leaves the borders out.
        AspectFitFrameSizeRule(c.in, true, FrameBorderMetrics{}, 5000, 5000, 5000, 5000, &w, &h);
        EXPECT_EQ(w, c.outW) << c.name;
        EXPECT_EQ(h, c.outH) << c.name;
    }
}

TEST(AspectFit, ARestoredFrameGetsItsBordersAdded)
{
    FrameBorderMetrics b;
    b.cxFrame = 4;
    b.cxEdge = 2;
    b.cyCaption = 19;
    b.cyFrame = 4;
    b.cyEdge = 2;
    int w = 800, h = 800;
    AspectFitFrameSizeRule(Inputs(1, 4000, 4000, 1280, 1024), false, b, 5000, 5000, 5000, 5000, &w, &h);
    // Frame and edge count on both sides: 800 + 2 x 4 + 2 x 2 = 812 wide. The height adds the
    // caption once: 480 + 19 + 8 + 4 = 511.
    EXPECT_EQ(w, 800 + 8 + 4);
    EXPECT_EQ(h, 480 + 19 + 8 + 4);
}

TEST(AspectFit, ARequestWiderThanTheAvailableAreaIsShapedToTheBox)
{
    int w = 1000, h = 300;  // wider than the available right edge of 640
    AspectFitFrameSizeRule(Inputs(0, 4000, 4000), true, FrameBorderMetrics{}, 640, 480, 640, 480, &w, &h);
    // The width is held to 640 and the height follows from it, 640 x 0.75 = 480, so the requested
    // 300 is not kept.
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST(FramePlacement, ZeroSizesAreNotSavedAndNegativeCornersSaveAsZero)
{
    FramePlacementValues out;
    EXPECT_FALSE(PlacementToSave({10, 10, 0, 200}, &out));
    EXPECT_FALSE(PlacementToSave({10, 10, 300, 0}, &out));
    // Only the corner is raised to zero; the size stays 300 x 200 and is not reduced by the part
    // that lay outside.
    ASSERT_TRUE(PlacementToSave({-5, -7, 300, 200}, &out));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.dx, 300);
    EXPECT_EQ(out.dy, 200);
}

TEST(FramePlacement, ACornerOutsideTheFreeAreaDropsThePlacement)
{
    // The far edges are exclusive: 700 + 300 = 1000 and 500 + 200 = 700 touch them and are
    // dropped, while 999 x 699 from the origin fits. The near edges are inclusive, so 0 passes and
    // -1 does not.
    const struct {
        FramePlacementValues p;
        bool kept;
    } cases[] = {
        {{10, 10, 300, 200}, true},
        {{4000, 10, 300, 200}, false},  // a placement from a larger desktop
        {{700, 500, 300, 200}, false},  // bottom-right on the right and bottom edges
        {{0, 0, 999, 699}, true},
        {{-1, 0, 100, 100}, false},
        {{0, 0, 0, 0}, true},           // nothing saved: stays empty
    };
    for (const auto& c : cases) {
        const FramePlacementValues r = ValidatePlacement(c.p, 0, 0, 1000, 700);
        // An empty input comes back empty and still counts as kept, which is why the input is
        // tested as well as the result.
        EXPECT_EQ(!PlacementEmpty(r) || PlacementEmpty(c.p), c.kept) << c.p.x << "," << c.p.y;
        if (c.kept)
            EXPECT_EQ(r.dx, c.p.dx);
        else
            EXPECT_TRUE(PlacementEmpty(r));
    }
}

TEST(RollFrame, HeightsSnapToWholeTwentyPixelRows)
{
    const int a = 30, b = 22, caption = 19, frame = 4, border = 1;
    const int chrome = caption + 2 * frame + 4 * border;
    // The two bounds leave a window of 20 values, so just one height with the right remainder
    // passes. For 200 the fixed parts are 30 + 22 + 31 = 83 and the window is 192 to 211, so the
    // answer is 203, six rows. Sixty heights cover three full row cycles.
    for (int height = 200; height < 260; ++height) {
        const int snapped = SnapRollFrameHeight(height, a, b, caption, frame, border);
        EXPECT_EQ((snapped - a - b - chrome) % 20, 0) << height;
        EXPECT_LE(snapped, height + chrome - 20) << height;
        EXPECT_GT(snapped, height + chrome - 40) << height;
    }
}

struct FitLog {
    std::vector<std::pair<int, int>> asked;
};
// Records the size and leaves it unchanged, so the place that comes back reflects
// FrameGrabPlacement's own arithmetic and no fitting.
void LogFit(void* context, int* w, int* h) { static_cast<FitLog*>(context)->asked.push_back({*w, *h}); }

TEST(FrameGrab, AMaximisedViewIsCutToTheFrameRatesLimitBeforeItIsFitted)
{
    FrameGrabInputs in;
    in.maximised = true;
    in.clientWidth = 1000;
    in.clientHeight = 800;
    in.parentWidth = 1000;
    in.parentHeight = 800;
    in.videoWidth = 720;
    in.videoHeight = 576;
    in.cxBorder = 1;
    in.cyBorder = 1;
    in.mode = 5;
    // The limit is 768 x 576 at rate 25 and 648 x 486 at rate 30. Width and height are cut
    // separately, so 1000 x 300 becomes 768 x 300 without keeping its shape, and one-to-one skips
    // the cut.
    const struct {
        int rate;
        bool oneToOne;
        int client[2];
        std::pair<int, int> fitted;
    } cases[] = {
        {25, false, {1000, 800}, {768, 576}},
        {30, false, {1000, 800}, {648, 486}},
        {25, true, {1000, 800}, {1000, 800}},
        {25, false, {600, 400}, {600, 400}},
        {25, false, {1000, 300}, {768, 300}},
    };
    for (const auto& c : cases) {
        in.frameRate = c.rate;
        in.oneToOne = c.oneToOne;
        in.clientWidth = c.client[0];
        in.clientHeight = c.client[1];
        FitLog log;
        FrameGrabPlacement(in, LogFit, &log);
        // The fit has to be asked for exactly once per call; this also guards the index below.
        ASSERT_EQ(log.asked.size(), 1u);
        EXPECT_EQ(log.asked[0], c.fitted) << c.rate << " " << c.client[0];
    }
    // Centred in the parent by the size cut to the video frame, borders taken off.
    in.frameRate = 25;
    in.oneToOne = false;
    in.clientWidth = 1000;
    in.clientHeight = 800;
    FitLog log;
    const FrameGrabPlace p = FrameGrabPlacement(in, LogFit, &log);
    EXPECT_TRUE(p.apply);
    // The corner comes from the full video size, (1000 - 720) / 2 = 140 and (800 - 576) / 2 = 112,
    // although the height returned is 572.
    EXPECT_EQ(p.x, (1000 - 720) / 2);
    EXPECT_EQ(p.y, (800 - 576) / 2);
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 572);
    // Maximised outside the frame grab mode the window is left.
    in.mode = 0;
    EXPECT_FALSE(FrameGrabPlacement(in, LogFit, &log).apply);
}

TEST(FrameGrab, AZeroSizeKeepsThePlaceAndARestoredViewTakesTheSizeMessage)
{
    // Either extent being zero is enough to leave the window alone. Null is passed for the fit
    // callback, so these paths must finish without calling it.
    FrameGrabInputs in;
    in.videoWidth = 720;
    in.videoHeight = 576;
    in.sizeWidth = 0;
    in.sizeHeight = 0;
    EXPECT_FALSE(FrameGrabPlacement(in, nullptr, nullptr).apply);
    in.sizeWidth = 320;
    in.sizeHeight = 0;
    EXPECT_FALSE(FrameGrabPlacement(in, nullptr, nullptr).apply);
    in.sizeWidth = 320;
    in.sizeHeight = 240;
    const FrameGrabPlace p = FrameGrabPlacement(in, nullptr, nullptr);
    EXPECT_TRUE(p.apply);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
}

}  // namespace
