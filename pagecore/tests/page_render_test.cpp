// The page render: region requests (queued, drawn, cleared, filtered), the
// output render of a layer range and its reveal callbacks, content bounds and
// the graphic element passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine_settings.h"
#include "image_sources.h"
#include "koval32.h"
#include "layout_ops.h"
#include "page_render.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

// One call of a render hook as the tests check it: op names the hook, and w and h are sizes in
// pixels, not right and bottom edges.
struct HookCall {
    std::string op;
    int x = 0, y = 0, w = 0, h = 0, flags = 0;
};
// The hook lambdas capture nothing, so they need a log they can reach without the fixture. It
// outlives a test, which is why SetUp empties it.
std::vector<HookCall>& hookLog() {
    static std::vector<HookCall> log;
    return log;
}

// A page of 320 x 120 with one rectangle in layer 0 and the render hooks recording.
class PageRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // CgRenderHooks returns a reference to a shared table, so the old hooks are copied here
        // and put back in TearDown. Without that, later tests would run with these recording
        // hooks.
        savedHooks = CgRenderHooks();
        RenderHooks& h = CgRenderHooks();
        // Start from a default table, so a hook left by other code cannot act; the two set below
        // are the ones under test.
        h = RenderHooks{};
        h.queueDeferredRedraw = [](LAYOUT_REC*, const EngineRect*, int x, int y, int w, int h, int flags) {
            hookLog().push_back(HookCall{"queue", x, y, w, h, flags});
        };
        h.invalidatePageRect = [](const int32_t* r) {
            // The rectangle comes as left, top, right, bottom with the last column and row
            // included, hence the + 1: 0 to 99 is logged as a width of 100.
            hookLog().push_back(HookCall{"invalidate", r[0], r[1], r[2] - r[0] + 1, r[3] - r[1] + 1, 0});
        };
        hookLog().clear();
        p->flags |= LF_BIT10;  // no softened first and last rows: exact colours
        p->xLayer = 0;
        page->work->renderOrigin[0] = page->work->renderOrigin[1] = 0;
    }
    void TearDown() override {
        // The hooks go back before the base teardown, so whatever that does is no longer logged
        // here.
        CgRenderHooks() = savedHooks;
        RenderTest::TearDown();
    }
    // A flat rectangle in a layer, its face in one colour (opaque).
    GE_RECORD* rect(int layer, int x, int y, int w, int h, int r, int g, int b) {
        // The new element goes into the current layer, so xLayer is switched for the allocation
        // and the calls after it, then restored. A test can fill several layers and still find its
        // own layer current.
        const int16_t keep = p->xLayer;
        p->xLayer = int16_t(layer);
        EXPECT_TRUE(LayoutAllocGEAfter(p, LayoutLastGEIndex(p)));
        // The last index is asked for again: the allocation has just added an element behind the
        // old last one, and the new index belongs to it.
        GE_RECORD* ge = LayoutGetGEByIndex(p, LayoutLastGEIndex(p));
        ge->gPrimitive = 1;
        ge->gCode = 1;
        ge->gBevl = ge->gShdw = 0;
        ge->gBevlType = 0;
        ge->gCrsr[0] = int16_t(x);
        ge->gCrsr[1] = int16_t(y);
        ge->gSize[0] = int16_t(w);
        ge->gSize[1] = int16_t(h);
        // Slots 3 to 5 get one colour, so a test that needs a different one in a slot sets it
        // afterwards, as ArcCastsNoShadow does with slot 5.
        for (int k = 3; k <= 5; ++k) LayoutSetColorRGB(p, ge, uint32_t(k), 2, r, g, b);
        p->xLayer = keep;
        return ge;
    }
    int count(const char* op) const {
        int n = 0;
        for (const HookCall& c : hookLog()) n += c.op == op;
        return n;
    }
    // Looks at the alpha byte alone: opaque black counts as drawn, while a pixel with colour but
    // alpha 0 does not.
    bool drawnAt(int x, int y) const { return (px(x, y) >> 24) != 0; }

    RenderHooks savedHooks{};
};

// ---- region requests ----

TEST_F(PageRenderTest, RegionWithoutRenderNowIsOnlyQueuedAndWithItDrawsAtOnce) {
    GE_RECORD* ge = rect(0, 10, 10, 20, 20, 255, 0, 0);
    LayoutRenderRegion(p, nullptr, 0, 0, 100, 100, RENDER_ELEMENTS, nullptr);
    ASSERT_EQ(hookLog().size(), 1u);
    EXPECT_EQ(hookLog()[0].op, "queue");
    EXPECT_EQ(hookLog()[0].flags, RENDER_ELEMENTS);
    EXPECT_FALSE(drawnAt(15, 15));

    hookLog().clear();
    // Starting at -1 lets the check on dirty.right below tell a rectangle that was written from
    // one left alone.
    EngineRect dirty{-1, -1, -1, -1};
    LayoutRenderRegion(p, nullptr, 0, 0, 100, 100, RENDER_ELEMENTS | RENDER_NOW, &dirty);
    EXPECT_EQ(px(15, 15), 0xFFFF0000u);
    // The snapshot refresh, then the view shows the region.
    ASSERT_EQ(hookLog().size(), 2u);
    EXPECT_EQ(hookLog()[0].op, "queue");
    EXPECT_EQ(hookLog()[0].flags, 0);
    // The snapshot refresh comes through the same hook as a queued request. Flags 0 and width 0
    // tell the two apart.
    EXPECT_EQ(hookLog()[0].w, 0);
    EXPECT_EQ(hookLog()[1].op, "invalidate");
    EXPECT_EQ(hookLog()[1].w, 100);
    // The last element renderer called was the page's empty text element: nothing.
    EXPECT_EQ(dirty.right, 0);
    // Only the current graphic element: its rectangle with its margins.
    LayoutSetCurGE(p, ge);
    // The rectangle covers columns 10 to 29. With a margin of 2 on each side the reported range is
    // 8 to 31.
    LayoutRenderRegion(p, nullptr, 0, 0, 100, 100, 0xA2 | RENDER_NOW, &dirty);
    EXPECT_EQ(dirty.left, 8);
    EXPECT_EQ(dirty.right, 31);

    // Neither snapshot nor view with 0x0008 | 0x2000.
    hookLog().clear();
    LayoutRenderRegion(p, nullptr, 0, 0, 100, 100, RENDER_ELEMENTS | RENDER_NOW | 0x2008, nullptr);
    EXPECT_TRUE(hookLog().empty());
}

TEST_F(PageRenderTest, RegionOutsideTheVisiblePageOnlyRefreshesTheSnapshot) {
    rect(0, 10, 10, 20, 20, 255, 0, 0);
    // Column 400 lies right of the 320 wide page, so clipping leaves nothing to draw or to show in
    // the view, yet the snapshot refresh is still queued.
    LayoutRenderRegion(p, nullptr, 400, 10, 50, 50, RENDER_ELEMENTS | RENDER_NOW, nullptr);
    ASSERT_EQ(hookLog().size(), 1u);
    EXPECT_EQ(hookLog()[0].op, "queue");
    EXPECT_EQ(hookLog()[0].flags, 0);
    EXPECT_EQ(count("invalidate"), 0);
    // With 0x0100 it is not clipped: drawn (nothing of it on the image) and shown.
    hookLog().clear();
    LayoutRenderRegion(p, nullptr, 400, 10, 50, 50, RENDER_ELEMENTS | RENDER_NOW | RENDER_NO_CLIP, nullptr);
    EXPECT_EQ(count("invalidate"), 1);
}

TEST_F(PageRenderTest, ClearWithoutBackgroundImageLeavesTheRegionZero) {
    // The frame starts opaque white so that a cleared pixel, which is 0, differs from an untouched
    // one.
    WrenImageFillPixel(frame, 0xFFFFFFFFu);
    ASSERT_EQ(page->work->backdropImage, nullptr);
    LayoutRenderRegion(p, nullptr, 20, 30, 40, 10, RENDER_CLEAR | RENDER_NOW, nullptr);
    // The region covers columns 20 to 59 and rows 30 to 39. Two opposite corners must be 0, and
    // the pixels just outside, at column 19, column 60 and row 40, must keep their white.
    EXPECT_EQ(px(20, 30), 0u);
    EXPECT_EQ(px(59, 39), 0u);
    EXPECT_EQ(px(19, 30), 0xFFFFFFFFu);
    EXPECT_EQ(px(60, 39), 0xFFFFFFFFu);
    EXPECT_EQ(px(20, 40), 0xFFFFFFFFu);

    // The whole image from the background image.
    WrenImage* background = WrenImageCreate(frameWidth, frameHeight, 1);
    WrenImageFillPixel(background, 0xFF123456u);
    page->work->backdropImage = background;
    LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_CLEAR | RENDER_NOW, nullptr);
    EXPECT_EQ(px(0, 0), 0xFF123456u);
    EXPECT_EQ(px(frameWidth - 1, frameHeight - 1), 0xFF123456u);
    // A part of it from the same part of the background image.
    WrenImageFillPixel(frame, 0u);
    // The frame was zeroed first, because the full copy above had already put the background
    // colour everywhere. Now a pixel at 5 shows the copy, and one at 15, the first column past the
    // region, shows its edge.
    LayoutRenderRegion(p, nullptr, 5, 5, 10, 10, RENDER_CLEAR | RENDER_NOW, nullptr);
    EXPECT_EQ(px(5, 5), 0xFF123456u);
    EXPECT_EQ(px(15, 5), 0u);
    // The page lets go of the image before it is freed; otherwise its work record would point to
    // released memory during the teardown.
    page->work->backdropImage = nullptr;
    WrenImageFree(background);
}

TEST_F(PageRenderTest, CurrentGraphicFilterDrawsOnlyTheCurrentElementOfTheCurrentLayer) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    rect(0, 40, 10, 10, 10, 0, 255, 0);
    rect(1, 70, 10, 10, 10, 0, 0, 255);
    p->xLayer = 0;
    // rect() has restored layer 0, so the last index is that of the second rectangle, not of the
    // one in layer 1.
    p->GEIndex[0] = int16_t(LayoutLastGEIndex(p));  // the second rectangle
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    const int16_t currentIndex = p->GEIndex[0];
    const int16_t layerBefore = p->xLayer;
    const uint32_t curGE = p->curGE, curTE = p->curTE;

    // Each flag says whether that rectangle must appear. With the graphic filter alone the current
    // element is left out and the rest drawn; adding the invert bit turns the choice round.
    struct Case {
        int flags;
        bool first, second, otherLayer;
    } cases[] = {
        // All three bits select the current element alone.
        {RENDER_ELEMENTS | RENDER_FILTER_GRAPHIC | RENDER_INVERT_CURRENT, false, true, false},
        {RENDER_ELEMENTS | RENDER_FILTER_GRAPHIC, true, false, true},
        {RENDER_ELEMENTS, true, true, true},
    };
    for (const Case& c : cases) {
        clearFrame();
        LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, c.flags | RENDER_NOW, nullptr);
        EXPECT_EQ(drawnAt(15, 15), c.first) << c.flags;
        EXPECT_EQ(drawnAt(45, 15), c.second) << c.flags;
        EXPECT_EQ(drawnAt(75, 15), c.otherLayer) << c.flags;
        // The walk leaves the cursors as it found them.
        EXPECT_EQ(p->xLayer, layerBefore);
        EXPECT_EQ(p->GEIndex[0], currentIndex);
        // curGE and curTE were noted before the loop and are compared after each request, so a
        // walk that moves the current element is caught even when its picture is right.
        EXPECT_EQ(uint32_t(p->curGE), curGE);
        EXPECT_EQ(uint32_t(p->curTE), curTE);
    }
}

TEST_F(PageRenderTest, ClocksAndPickedElementsAreSkippedOnRequest) {
    GE_RECORD* clock = rect(1, 10, 10, 10, 10, 255, 0, 0);
    clock->gFlags |= GE_CLOCK;
    GE_RECORD* picked = rect(0, 40, 10, 10, 10, 0, 255, 0);
    picked->gImgWord |= 0x8000;
    // 0x0810 joins two bits, 0x0800 and 0x0010. Both elements must be missing with them, and the
    // second request without them shows that both can be drawn.
    LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_ELEMENTS | RENDER_NOW | 0x0810, nullptr);
    EXPECT_FALSE(drawnAt(15, 15));
    EXPECT_FALSE(drawnAt(45, 15));
    LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_ELEMENTS | RENDER_NOW, nullptr);
    EXPECT_TRUE(drawnAt(15, 15));
    EXPECT_TRUE(drawnAt(45, 15));
}

TEST_F(PageRenderTest, TextFarFromTheRegionIsSkippedUnlessTheLayerIsVertical) {
    type("AB");
    te->txBase = 80 + 2 * frameHeight + 10;  // more than a page height below the view
    LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_ELEMENTS | RENDER_NOW, nullptr);
    // Text this far down leaves no ink on the frame whether it is skipped or not, so the test
    // counts glyph rasters: none means the text was passed over before its characters were
    // rendered.
    EXPECT_EQ(fontLog().rasters, 0);
    p->layerTextDirBits = 1;
    LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_ELEMENTS | RENDER_NOW, nullptr);
    EXPECT_GT(fontLog().rasters, 0);
    // Near the view it is drawn.
    p->layerTextDirBits = 0;
    te->txBase = 80;
    LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_ELEMENTS | RENDER_NOW, nullptr);
    // inked() reports a left edge of INT32_MAX when the frame holds no ink, so any other value
    // means something was drawn. The tests below rely on this too.
    EXPECT_NE(inked().left, INT32_MAX);
}

TEST_F(PageRenderTest, NoFrameImageDrawsNothing) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    LayoutSetFrameImage(p, nullptr);
    LayoutRenderRegion(p, nullptr, 0, 0, 50, 50, RENDER_ELEMENTS | RENDER_NOW | RENDER_NO_CLIP, nullptr);
    // Both ways of drawing must get through without a frame image. The output render returns 0, as
    // it does in the other tests that pass no callback.
    EXPECT_EQ(LayoutRenderToImage(p, 0, 3, nullptr, nullptr, 1), 0);
    LayoutSetFrameImage(p, frame);
    EXPECT_FALSE(drawnAt(15, 15));
}

// ---- the output render ----

TEST_F(PageRenderTest, OutputRenderDrawsOnlyItsLayers) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    rect(3, 40, 10, 10, 10, 0, 255, 0);
    rect(4, 70, 10, 10, 10, 0, 0, 255);
    rect(9, 100, 10, 10, 10, 0, 0, 255);
    // Both ends of the range belong to it: 0 to 3 draws layer 3 and leaves out layer 4.
    EXPECT_EQ(LayoutRenderToImage(p, 0, 3, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(drawnAt(15, 15));
    EXPECT_TRUE(drawnAt(45, 15));
    EXPECT_FALSE(drawnAt(75, 15));
    EXPECT_FALSE(drawnAt(105, 15));
}

// The text lines of a frame are laid out in one line buffer, given back with
// the frame; when it cannot be had no line is drawn, and nothing is kept.
TEST_F(PageRenderTest, TheLinesOfAFrameShareOneLineBuffer) {
    type("AB");
    TE_RECORD* second = LayoutNewTEAfter(p, te, 0);
    ASSERT_NE(second, nullptr);
    LayoutInitTEChars(p, second);
    // Makes the new text element the current one of layer 0, so that the next type() fills the
    // second line and not the first.
    p->TEIndex[0] = 1;
    te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    type("CD");
    // Taken after the page is built, so that a later difference in live blocks can come from the
    // renders alone.
    const int64_t live = CgMemLiveBlocks();
    const size_t lineBuffer = sizeof(GlyphPlacement) * GLYPH_PLACEMENT_MAX;
    const uint32_t before = CgMemTotal();
    EXPECT_EQ(LayoutRenderToImage(p, 0, 0, nullptr, nullptr, 1), 0);
    // A separate buffer for each of the two lines would add at least twice its size. Staying below
    // that leaves room for one buffer and the smaller allocations of the frame.
    EXPECT_LT(CgMemTotal() - before, 2 * lineBuffer);
    EXPECT_EQ(fontLog().rasters, 4);  // both lines' characters, each line laid out in the buffer
    EXPECT_NE(inked().left, INT32_MAX);
    EXPECT_EQ(CgMemLiveBlocks(), live);
    WrenImageClear(frame);
    // From here requests of at least the line buffer's size fail while smaller ones still succeed,
    // so the render loses this buffer but can get its other memory. Passing 0 afterwards ends the
    // failures.
    CgMemFailAtLeast(lineBuffer);
    LayoutRenderToImage(p, 0, 0, nullptr, nullptr, 1);
    CgMemFailAtLeast(0);
    // The raster log is not reset between the renders, so 4 is still the first render's count and
    // the second has added none.
    EXPECT_EQ(fontLog().rasters, 4);
    EXPECT_GT(inked().left, inked().right);
    EXPECT_EQ(CgMemLiveBlocks(), live);
}

TEST_F(PageRenderTest, OutputRenderLayerRangeIsKeptToTheTenLayers) {
    rect(0, 10, 10, 10, 10, 255, 0, 0);
    rect(9, 40, 10, 10, 10, 0, 255, 0);
    // Outside programs give the range: -1 to 12 is every layer, 5 to 2 none.
    EXPECT_EQ(LayoutRenderToImage(p, -1, 12, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(drawnAt(15, 15));
    EXPECT_TRUE(drawnAt(45, 15));
    clearFrame();
    std::vector<int> calls;
    auto cb = [](LAYOUT_REC*, const EngineRect*, void* arg) { static_cast<std::vector<int>*>(arg)->push_back(1); };
    // A reversed range makes no callback at all, not even the call with a null rectangle that a
    // revealed layer gives.
    EXPECT_EQ(LayoutRenderToImage(p, 5, 2, cb, &calls, 1), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(drawnAt(15, 15));
}

// The callback's two kinds of call, kept apart: those with a null rectangle are counted, the
// others stored by value, so the log does not depend on the pointer after the call.
struct RevealLog {
    int nulls = 0;
    std::vector<EngineRect> rects;
};
void revealCallback(LAYOUT_REC*, const EngineRect* r, void* arg) {
    auto* log = static_cast<RevealLog*>(arg);
    if (r) log->rects.push_back(*r);
    else ++log->nulls;
}

TEST_F(PageRenderTest, RevealCallsBackPerGlyphOrPerElement) {
    type("AB C");
    rect(0, 200, 10, 20, 20, 255, 0, 0);
    // "AB C" has three visible characters, and the space makes no step: with flags 0 that is 1
    // rectangle + 3 glyphs = 4 calls. With flag 2 the text comes as one element, giving 1 + 1 = 2.
    struct Case {
        uint16_t pFlags;
        size_t rects;  // the rectangle, then the text
    } cases[] = {{0, 1 + 3}, {2, 1 + 1}};
    for (const Case& c : cases) {
        p->pFLAGS = c.pFlags;
        clearFrame();
        RevealLog log;
        // The result is 1 for this one layer however many rectangles were revealed, so it matches
        // the null calls and not the steps.
        EXPECT_EQ(LayoutRenderToImage(p, 0, 0, revealCallback, &log, 1), 1);
        EXPECT_EQ(log.nulls, 1) << c.pFlags;
        EXPECT_EQ(log.rects.size(), c.rects) << c.pFlags;
        // Each called-back rectangle was cleared again after its callback.
        EXPECT_EQ(inked().left, INT32_MAX) << c.pFlags;
        // The step count must agree with the calls that carry a rectangle; the null call is not
        // part of it.
        EXPECT_EQ(LayoutCountRevealSteps(p, 0), int(c.rects)) << c.pFlags;
    }
}

TEST_F(PageRenderTest, RevealStopsTheLayerTextOnAnAbortKey) {
    type("AB");
    // The poll reports a key from the first time it is asked, so the text stops before its first
    // glyph is revealed. TearDown takes this hook away again.
    CgRenderHooks().pollAbortKeys = [] { return 1; };
    RevealLog log;
    EXPECT_EQ(LayoutRenderToImage(p, 0, 0, revealCallback, &log, 0), 1);  // the NULL call still counts
    EXPECT_TRUE(log.rects.empty());
}

// ---- content bounds ----

TEST_F(PageRenderTest, ContentBoundsOfTabsOnlyAndOfAnEmptyPage) {
    EngineRect b{};
    // The function hands back the rectangle it filled. With nothing on the page that is 0, 0, 1, 1
    // and not an empty or inverted rectangle, and tabs alone give the same.
    EXPECT_EQ(LayoutGetContentBounds(p, 0, &b)->right, 1);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 1);
    type("\t\t");
    LayoutGetContentBounds(p, 0, &b);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, 1);
    EXPECT_EQ(b.bottom, 1);
    GE_RECORD* ge = rect(2, 30, 40, 10, 10, 1, 1, 1);
    ge->gCode = 63;  // not drawn: adds nothing
    LayoutGetContentBounds(p, 0, &b);
    EXPECT_EQ(b.right, 1);
    ge->gCode = 1;
    LayoutGetContentBounds(p, 0, &b);
    // Once the element counts, the bounds start at its own edge and no longer at 0. The bottom is
    // the last row inside it: 40 + 10 - 1 = 49.
    EXPECT_EQ(b.left, 30);
    EXPECT_EQ(b.bottom, 49);
}

TEST_F(PageRenderTest, CrawlScreenCropTakesTheMargins) {
    p->pTYPE = 2;
    rect(0, 100, 10, 801, 20, 1, 1, 1);  // x 100 to 900
    EngineSettings& s = CgSettings();
    // The settings are shared by the whole program, so they are copied here and written back at
    // the end. A failed EXPECT does not leave the test, so that last line still runs.
    const EngineSettings saved = s;
    s.crawlMarginLeft = s.crawlMarginRight = 20;
    page->work->renderOrigin[1] = 0;
    EngineRect r{};
    LayoutGetPageContentRect(p, 0, 0, &r);
    // The content spans 100 to 900, and the margins of 20 widen it to 80 and 920. The right side
    // is also held to the page width, so 920 shows up only after the page is made 1920 wide.
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, std::min(int(p->pXPIXELS), 920));
    EXPECT_EQ(r.bottom, p->pYLINES);
    p->pXPIXELS = 1920;
    LayoutGetPageContentRect(p, 0, 0, &r);
    EXPECT_EQ(r.right, 920);
    // With both margins 0 there is no crop: the rectangle goes back to the full page width,
    // although the content still starts at 100.
    s.crawlMarginLeft = s.crawlMarginRight = 0;
    LayoutGetPageContentRect(p, 0, 0, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 1920);
    s = saved;
}

TEST_F(PageRenderTest, ScreensOfAPageWithAZeroSize) {
    rect(0, 10, 500, 10, 10, 1, 1, 1);
    // The last row of the element is 500 + 10 - 1 = 509, and 4 more rows are allowed for. On a
    // frame 120 high that is 513 / 120 + 1 = 5 screens.
    EXPECT_EQ(LayoutCountScreens(p, 0), (509 + 4) / frameHeight + 1);
    // A page size of 0 must give one screen and must not end up as a divisor. The height is tried
    // first, then both sizes together.
    p->pYLINES = 0;
    EXPECT_EQ(LayoutCountScreens(p, 0), 1);
    p->pXPIXELS = 0;
    EXPECT_EQ(LayoutCountScreens(p, 1), 1);
}

TEST_F(PageRenderTest, GraphicBelowTheViewIsAheadOnlyOnARoll) {
    // The element starts 50 rows below the view. Its place stays the same while pTYPE changes, so
    // the page type alone decides between -1 and 1.
    GE_RECORD* ge = rect(0, 10, frameHeight + 50, 10, 10, 1, 1, 1);
    LayoutSetCurGE(p, ge);
    p->pTYPE = 0;
    EXPECT_EQ(LayoutGEVisibility(p), -1);
    p->pTYPE = 1;
    EXPECT_EQ(LayoutGEVisibility(p), 1);
    EXPECT_EQ(LayoutHasContentAtOrAfterView(p), 1);
    EXPECT_EQ(LayoutLastElementsReachView(p), 1);
}

TEST_F(PageRenderTest, UpdateRectNeedsAPositiveSize) {
    GE_RECORD* ge = rect(0, 10, 10, 10, 10, 1, 1, 1);
    LayoutSetCurGE(p, ge);
    const EngineRect all{0, 0, 1000, 1000};
    EngineRect r{};
    EXPECT_EQ(LayoutGetCurrentGEUpdateRect(p, &all, &r), 1);
    struct Case {
        int16_t w, h;
        uint8_t code;
    } cases[] = {{0, 10, 1}, {10, 0, 1}, {-5, 10, 1}, {10, -5, 1}, {10, 10, 63}};
    for (const Case& c : cases) {
        ge->gSize[0] = c.w;
        ge->gSize[1] = c.h;
        ge->gCode = c.code;
        // Filled with ones before each call, so that the 0 checked below proves the rectangle is
        // reset when the call reports nothing to update.
        r = EngineRect{1, 1, 1, 1};
        EXPECT_EQ(LayoutGetCurrentGEUpdateRect(p, &all, &r), 0) << c.w << " " << c.h;
        EXPECT_EQ(r.right, 0);
        // Nothing is drawn either.
        LayoutRenderRegion(p, nullptr, 0, 0, frameWidth, frameHeight, RENDER_ELEMENTS | RENDER_NOW, nullptr);
        EXPECT_EQ(inked().left, INT32_MAX);
    }
}

// ---- graphic passes ----

class GraphicPassTest : public PageRenderTest {
protected:
    void SetUp() override {
        PageRenderTest::SetUp();
        // Covers columns 20 to 79 and rows 20 to 59 in a grey of 200 per channel; the pixel
        // positions probed in the tests below follow from these numbers.
        ge = rect(0, 20, 20, 60, 40, 200, 200, 200);
        LayoutSetCurGE(p, ge);
        LayoutSetColorRGB(p, ge, 4, 2, 200, 200, 200);
    }
    void pass(int mode) { LayoutRenderElements(p, nullptr, mode, nullptr); }
    // Runs the three passes in drawing order. They share one frame, so the face comes last and
    // lies over what the shadow and bevel passes painted.
    void all() {
        pass(GE_PASS_SHADOW);
        pass(GE_PASS_BEVEL);
        pass(GE_PASS_FACE);
    }
    GE_RECORD* ge = nullptr;
};

TEST_F(GraphicPassTest, SpecialCodes) {
    WrenImage* background = WrenImageCreate(frameWidth, frameHeight, 1);
    WrenImageFillPixel(background, 0xFF00FF00u);
    page->work->backdropImage = background;
    struct Case {
        uint8_t code;
        // before fills the frame, so a pixel that was not touched can be told from one set to 0:
        // code 63 leaves the blue, code 62 replaces it with 0. Code 1 shows the face, where 200 is
        // 0xC8.
        uint32_t before, inside;
    } cases[] = {
        {63, 0xFF0000FFu, 0xFF0000FFu},  // not drawn at all
        {0, 0xFF0000FFu, 0xFF00FF00u},   // the background image
        {62, 0xFF0000FFu, 0u},           // transparent
        {1, 0xFF0000FFu, 0xFFC8C8C8u},
    };
    for (const Case& c : cases) {
        WrenImageFillPixel(frame, c.before);
        ge->gCode = c.code;
        all();
        EXPECT_EQ(px(40, 40), c.inside) << int(c.code);
        EXPECT_EQ(px(10, 10), c.before) << int(c.code);
        EXPECT_EQ(ge->gCode, c.code);
    }
    page->work->backdropImage = nullptr;
    WrenImageFree(background);
}

// The sum of the three channels, 0 to 765. The unshaded face of this fixture, 200 in each, gives
// 600, so a lower sum means it was darkened.
int brightness(uint32_t v) { return red(v) + green(v) + blue(v); }

TEST_F(GraphicPassTest, HollowFlatBevelSwapsTheInnerShadesAndHasNoFace) {
    ge->gPrimitive = 1 | 0x80;
    ge->gBevl = 8;
    ge->gBevlType = 1;
    all();
    // Bands from the top: outer half rows 20-23, inner half 24-27.
    const int topOuter = brightness(px(50, 21)), topInner = brightness(px(50, 25));
    // A depth of 8 puts the bottom bevel in rows 52 to 59, mirrored from the top: row 58 is in its
    // outer half and row 54 in its inner half.
    const int bottomOuter = brightness(px(50, 58)), bottomInner = brightness(px(50, 54));
    EXPECT_GT(topOuter, topInner);
    EXPECT_GT(bottomInner, bottomOuter);
    // The inner half at the top takes the very shade of the outer half at the bottom, which makes
    // the band look like a raised frame.
    EXPECT_EQ(topInner, bottomOuter);
    EXPECT_EQ(px(50, 40), 0u);  // no face

    // Solid: the inner halves keep their own side's shade and the face is shaded.
    clearFrame();
    ge->gPrimitive = 1;
    all();
    EXPECT_EQ(brightness(px(50, 21)), brightness(px(50, 25)));
    EXPECT_NE(px(50, 40), 0u);
    EXPECT_LT(brightness(px(50, 40)), 600);
}

TEST_F(GraphicPassTest, BitFiveMakesTheTopDark) {
    ge->gBevl = 6;
    ge->gBevlType = 1;
    struct Case {
        // The low bits keep the shape, 1, and 0x20 is added to it. Depth 6 covers rows 20 to 25
        // and 54 to 59, so rows 21 and 58 compare the top bevel with the bottom one.
        uint8_t prim;
        bool topBrighter;
    } cases[] = {{1, true}, {1 | 0x20, false}};
    for (const Case& c : cases) {
        clearFrame();
        ge->gPrimitive = c.prim;
        all();
        EXPECT_EQ(brightness(px(50, 21)) > brightness(px(50, 58)), c.topBrighter) << int(c.prim);
    }
}

TEST_F(GraphicPassTest, HorizontalPanelHasNoSideBevels) {
    ge->gPrimitive = 8;
    ge->gBevl = 100;  // deeper than the element: limited to it
    ge->gBevlType = 1;
    int dx = -1, dy = -1;
    GEBevelDepths(p, ge, &dx, &dy);
    EXPECT_EQ(dx, 0);
    // A depth of 100 is cut to the element's height of 40, while the sides get 0 because this
    // shape has no bevels there.
    EXPECT_EQ(dy, 40);
    ge->gBevl = 6;
    all();
    // The left column in the middle rows is the face, not a bevel.
    EXPECT_EQ(px(20, 40), px(50, 40));
    EXPECT_NE(px(20, 21), px(20, 40));
}

TEST_F(GraphicPassTest, ArcCastsNoShadow) {
    ge->gPrimitive = 3;
    ge->gShdw = 6;
    ge->gShdwDir = 3;
    LayoutSetColorRGB(p, ge, 5, 2, 0, 0, 255);
    pass(GE_PASS_SHADOW);
    EXPECT_EQ(inked().left, INT32_MAX);
    // The face pass must leave ink, which shows that the arc can be drawn and that the empty
    // shadow pass was not due to a shape that draws nothing.
    pass(GE_PASS_FACE);
    EXPECT_NE(inked().left, INT32_MAX);
    // The oval does cast one.
    clearFrame();
    ge->gPrimitive = 2;
    pass(GE_PASS_SHADOW);
    EXPECT_NE(inked().left, INT32_MAX);
}

TEST_F(GraphicPassTest, PointShapes) {
    struct Case {
        int prim, points;
        bool drawn;
    } cases[] = {
        {GE_POLYGON, 0, false}, {GE_POLYGON, 3, true}, {GE_CURVE, 2, false}, {GE_CURVE, 4, true},
    };
    // The corners of the 60 x 40 element in sixteenths of a pixel, measured from its top left:
    // column 60 is stored as 960.
    const int16_t at[4][2] = {{0, 0}, {60 * 16, 0}, {60 * 16, 40 * 16}, {0, 40 * 16}};
    for (const Case& c : cases) {
        clearFrame();
        // The element's own point list of c.points points.
        ge->gPrimitive = uint8_t(c.prim);
        ge->gPolypoints = -1;
        // Builds the chain from its end: each new cell links to the one stored before, and the
        // first made links to -1, the end mark. Reading from gPolypoints then gives the points in
        // the order of the table, and 0 points leaves the chain empty.
        for (int k = c.points - 1; k >= 0; --k) {
            const int cell = LayoutAllocCells(p, 8);
            ASSERT_GE(cell, 0);
            *LayoutRec<GE_POINT>(p, cell) = GE_POINT{at[k][0], at[k][1], 0, ge->gPolypoints};
            ge->gPolypoints = int16_t(cell);
        }
        ge->gCrsr[0] = 20;
        ge->gCrsr[1] = 20;
        ge->gSize[0] = 60;
        ge->gSize[1] = 40;
        all();
        EXPECT_EQ(inked().left != INT32_MAX, c.drawn) << c.prim << " " << c.points;
    }
}

TEST_F(GraphicPassTest, CoverageShapesDrawInsideTheirBounds) {
    for (int prim : {2, 3, 4, 5, 6, 7}) {
        clearFrame();
        ge->gPrimitive = uint8_t(prim);
        ge->gBevl = 4;
        ge->gBevlType = 1;
        all();
        const EngineRect ink = inked();
        EXPECT_GE(ink.left, 20) << prim;
        EXPECT_GE(ink.top, 20) << prim;
        EXPECT_LE(ink.right, 79) << prim;
        EXPECT_LE(ink.bottom, 59) << prim;
        // These two checks also rule out an empty frame, whose left edge of INT32_MAX would pass
        // the lower bounds above.
        EXPECT_LT(ink.left, 30) << prim;
        EXPECT_GT(ink.right, 45) << prim;
    }
}

// Pictures served by a host of the test's own: opaque blue where the picture
// has ink (its left half), transparent elsewhere; the mask rendition 255 on ink.
struct PictureHost {
    // What the host answers for the picture, set anew for each case. In the cases below kind 0
    // goes with an outline and kind 3 with a bitmap.
    uint16_t width = 30, height = 20, kind = 0;
    int requests = 0;
} g_pictures;

// The block is an array of two pointers: the source record and the target. The target may be null;
// then the size and kind are filled in and no pixels are written. Negative results report a
// failure, 0 a success.
int32_t pictureHost(void* block) {
    void** b = static_cast<void**>(block);
    auto* src = static_cast<ImageSourceRecord*>(b[0]);
    auto* t = static_cast<ImageTargetRecord*>(b[1]);
    ++g_pictures.requests;
    if (std::strcmp(src->path, "half.tga") != 0) return -1;
    const int w = g_pictures.width, h = g_pictures.height;
    src->width = uint16_t(w);
    src->height = uint16_t(h);
    src->bitsPerPixel = 32;
    src->kindWord = g_pictures.kind;
    if (t) {
        auto* rows = static_cast<uint8_t*>(kvPointerOf(t->rowAddress));
        auto* span = static_cast<int32_t*>(kvPointerOf(t->rowSpan));
        if (!rows || !span) return -2;
        const bool mask = src->options & IMAGE_REQUEST_MASK;
        // span[0] is the row length in bytes and span[1] the number of rows. A mask takes one byte
        // per pixel and a bitmap four, so a row of 120 bytes holds 120 mask columns but 30 bitmap
        // columns. The limits keep the writes inside the buffer that was handed over.
        const int cols = mask ? std::min(w, int(span[0])) : std::min({w, int(t->width), int(span[0]) / 4});
        for (int y = 0; y < std::min(h, int(span[1])); ++y)
            for (int x = 0; x < cols; ++x) {
                const bool ink = x < w / 2;
                // The clear half of the bitmap is red with alpha 0, so code that ignored the alpha
                // would show red where nothing belongs.
                if (mask) rows[size_t(y) * span[0] + x] = ink ? 255 : 0;
                else reinterpret_cast<uint32_t*>(rows + size_t(y) * span[0])[x] = ink ? 0xFF0000FFu : 0x00FF0000u;
            }
    }
    src->delivered = 0;
    return 0;
}

TEST_F(GraphicPassTest, PictureBoxDrawsAnOutlineAsCoverageElseTheBitmap) {
    CgSetHostLibraryRequest(pictureHost);
    ge->gPrimitive = 12;  // picture box
    // The low byte is the picture number, 4, the same number used to look up the record below. The
    // high byte holds other bits and is kept.
    ge->gImgWord = uint16_t((ge->gImgWord & 0xFF00) | 4);
    ge->gShdw = 4;
    ge->gShdwType = 1;
    ge->gShdwDir = 7;
    LayoutSetColorRGB(p, ge, 5, 2, 0, 0, 0);
    const uint32_t faceColour = 0xFFC8C8C8u;
    struct Case {
        const char* what;
        bool record;
        uint16_t width, height, kind;
        int mode;           // extra mode bits of the face pass
        bool outline;       // ink in the face colour, nothing right of the ink
    } cases[] = {
        {"outline", true, 30, 20, 0, 0, true},
        {"outline forced to a bitmap", true, 30, 20, 0, GE_MODE_PICTURE_BITMAP, false},
        {"bitmap picture", true, 30, 20, 3, 0, false},
        {"no picture record", false, 30, 20, 0, 0, false},
        {"outline of width 0", true, 0, 20, 0, 0, false},
        {"outline of height 0", true, 30, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pictures = PictureHost{c.width, c.height, c.kind, 0};
        LayoutFindVLSRecord(p, 1, 4, 2, 0);  // drops the record
        if (c.record) {
            // The 9 bytes are the eight characters of the name and its closing zero, which the
            // host's strcmp needs.
            VLSHeader* v = LayoutFindVLSRecord(p, 1, 4, 1, 9);
            ASSERT_NE(v, nullptr);
            std::memcpy(v->data, "half.tga", 9);
        }
        clearFrame();
        pass(GE_PASS_FACE | c.mode);
        // The picture is 60 x 40 on the page: ink in columns 20-49.
        EXPECT_EQ(px(30, 40) == faceColour, c.outline);
        if (c.outline) {
            EXPECT_EQ(px(65, 40), 0u);
            EXPECT_EQ(inked().right, 49);
            // The shadow follows the outline, 4 pixels right and down.
            clearFrame();
            pass(GE_PASS_SHADOW);
            const EngineRect shadow = inked();
            EXPECT_GT(shadow.left, 20);
            EXPECT_GT(shadow.right, 49);
            // The ink ends at column 49, and a shift of 4 puts the last shadow column at 53 at
            // most. A shadow cast by the whole box would reach past column 79.
            EXPECT_LE(shadow.right, 53);
            EXPECT_GT(shadow.bottom, 59);
        } else {
            // The bitmap path paints the picture's image, never coverage in the face colour.
            int faced = 0;
            for (int y = 0; y < frameHeight; ++y)
                for (int x = 0; x < frameWidth; ++x) faced += px(x, y) == faceColour;
            EXPECT_EQ(faced, 0);
        }
    }
    CgSetHostLibraryRequest(nullptr);
}

TEST_F(GraphicPassTest, DamagedAspectAndHugeOvalsStayInsideTheirBuffers) {
    ge->gBevl = 100;
    ge->gBevlType = 2;
    // Values no real page should hold: a huge ratio, one that is not a number and a negative one.
    // The depths must still stay within the element's 60 x 40, and the passes must still draw.
    for (float aspect : {1000.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f}) {
        p->pixelAspect = aspect;
        int dx, dy;
        GEBevelDepths(p, ge, &dx, &dy);
        EXPECT_LE(dx, 60);
        EXPECT_LE(dy, 40);
        clearFrame();
        all();
        EXPECT_NE(px(50, 21), 0u);
    }
    p->pixelAspect = 1.0f;
    int16_t table[200];
    // One entry for each step from 0 to 100, so 101 in all, running from 0 to the full 60. The
    // array of 200 has room to spare.
    EXPECT_EQ(BevelMiterTable(100, 60, table), 101);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[100], 60);

    // A wide flat oval and an oval too large for the scan converter.
    struct Case {
        int16_t w, h;
        // From column -1000 the first oval reaches column 2999 and so crosses the view. The second
        // is refused as a whole and leaves the frame empty.
        bool drawn;
    } ovals[] = {{4000, 30, true}, {30000, 4000, false}};
    for (const Case& c : ovals) {
        clearFrame();
        ge->gPrimitive = 2;
        ge->gBevl = 0;
        ge->gCrsr[0] = -1000;
        ge->gCrsr[1] = 10;
        ge->gSize[0] = c.w;
        ge->gSize[1] = c.h;
        all();
        EXPECT_EQ(inked().left != INT32_MAX, c.drawn) << c.w;
    }
    PolyPoint points[8];
    int32_t r[4] = {0, 0, 100, 100};
    // With too little room the result is 0 points, not a shortened outline.
    EXPECT_EQ(EllipseEdgePoints(r, points, 8, 0, 0, 15), 0);  // 101 rows do not fit 8 points
}

}  // namespace
