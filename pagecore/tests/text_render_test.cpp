// The text element render over the box font: passes, underlines, clipping,
// rotation, text on a path, failures, and classic and extended faces side by side.
#include <cmath>
#include <functional>

#include "render_fixture.h"

using namespace rendertest;

namespace {

class TextRender : public RenderTest {};

bool isRed(uint32_t v) { return (v >> 24) == 255 && red(v) > 200 && green(v) < 60 && blue(v) < 60; }
bool isGreen(uint32_t v) { return (v >> 24) == 255 && green(v) > 200 && red(v) < 60 && blue(v) < 60; }

}  // namespace

TEST_F(TextRender, ClassicLineDrawsEachGlyphsFaceInTheBounds) {
    type("AB");
    const EngineRect out = render();
    const EngineRect ink = inkBox(isRed);
    ASSERT_LE(ink.left, ink.right);
    // Two boxes side by side: the gap between them is left empty.
    GlyphPlacement g[2];
    ASSERT_EQ(TEBuildLineLayout(p, g, 2, nullptr, 0), 2);
    const int ascentPx = kInkTop * 40 / 2048;
    EXPECT_NEAR(ink.top, g[0].top + ascentPx, 2);
    EXPECT_NEAR(ink.bottom, te->txBase, 2);
    EXPECT_NEAR(ink.left, g[0].left + g[0].ch.txCAdj, 1);
    EXPECT_FALSE(isRed(px(g[1].left, (ink.top + ink.bottom) / 2)));  // the second box's bearing
    EXPECT_LE(out.left, ink.left);
    EXPECT_GE(out.right, ink.right);
    EXPECT_LE(out.top, ink.top);
    EXPECT_GE(out.bottom, ink.bottom);
}

TEST_F(TextRender, AFirstCodeOfZeroDrawsNothingAndLeavesTheRectangleEmpty) {
    const EngineRect out = render();
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 0);
    EXPECT_EQ(out.bottom, 0);
    EXPECT_GT(inked().left, inked().right);
}

TEST_F(TextRender, ShadowsOfTheLineLieUnderEveryFace) {
    // Overlapping glyphs: the second's shadow falls on the first's face.
    type("AB");
    te->txShadow = 6;
    te->txShdwDir = 4;  // down and to the left
    LayoutGetTXCharPtr(p, 0)->txCWidth = 8;
    te->txFlags &= uint16_t(~TX_DIRTY);
    render();
    GlyphPlacement g[2];
    ASSERT_EQ(TEBuildLineLayout(p, g, 2, nullptr, 0), 2);
    // Every pixel of the first face stays face red.
    const int top = g[0].top + kInkTop * 40 / 2048 + 2, bottom = te->txBase - 2;
    int faces = 0, shadows = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = g[0].left + 3; x < g[0].left + 19; ++x) {
            faces += isRed(px(x, y));
            shadows += isGreen(px(x, y));
        }
    EXPECT_GT(faces, 0);
    EXPECT_EQ(shadows, 0);
    EXPECT_GT(inkBox(isGreen).right, inkBox(isGreen).left);  // shadows were drawn
}

TEST_F(TextRender, RenderFlagsLeaveOutPasses) {
    type("A");
    te->txShadow = 4;
    te->txShdwDir = 6;
    struct Case {
        int flags;
        bool faces, shadows;
    } cases[] = {{0, true, true}, {TEXT_RENDER_SHADOW_ONLY, false, true}, {TEXT_RENDER_NO_SHADOW, true, false}};
    for (const Case& c : cases) {
        clearFrame();
        render(c.flags);
        const EngineRect f = inkBox(isRed), s = inkBox(isGreen);
        EXPECT_EQ(f.left <= f.right, c.faces) << c.flags;
        EXPECT_EQ(s.left <= s.right, c.shadows) << c.flags;
    }
}

TEST_F(TextRender, ExtendedFacesAreDrawnInShadowOnlyRendering) {
    type("A");
    uint8_t* style = extended(0);
    style[3] = 0;  // the face ramps (from the face colours)
    render(TEXT_RENDER_SHADOW_ONLY);
    EXPECT_EQ(countOf("CreateSurface"), 1);
    EXPECT_EQ(countOf("CloseSurface"), 1);
    EXPECT_EQ(countOf("FinishCharacter"), 0);  // softness 0: started, never finished
    clearFrame();
    calls().clear();
    render();
    EXPECT_EQ(countOf("FinishCharacter"), 1);
    EXPECT_LE(inked().left, inked().right);
}

TEST_F(TextRender, ExtendedAndClassicInkStartsAtTheSameCorner) {
    type("AB");
    render();
    const EngineRect classic = inkBox(isRed);
    clearFrame();
    uint8_t* style = extended(0);
    style[3] = 0;
    // The style's own colours of the face (parts 2 and 3) red as well.
    for (int part = 2; part <= 4; ++part) LayoutSetColorRGBExt(p, 0, part, 0x0000FF);
    render();
    const EngineRect ext = inkBox([](uint32_t v) { return (v >> 24) > 128 && red(v) > 128; });
    ASSERT_LE(ext.left, ext.right);
    EXPECT_NEAR(ext.left, classic.left, 2);
    EXPECT_NEAR(ext.top, classic.top, 2);
    EXPECT_NEAR(ext.right, classic.right, 2);
    EXPECT_NEAR(ext.bottom, classic.bottom, 2);
}

// A run of an extended style inside an element whose own record is classic (as
// the runs of a selection are after a style change, until they are merged into
// the element again): the line render opens a surface for its characters and
// draws them, and so do the reveal steps glyph by glyph. A face context without
// a surface reports once and draws no extended face.
TEST_F(TextRender, AnExtendedRunInAClassicElementIsDrawnOnASurface) {
    type("ABC");
    TE_RECORD* r = run(1, 2);
    r->txSCaps |= TX_NEWSTYLE;
    uint8_t style[STYLE_REC_BYTES] = {};
    ASSERT_NE(LayoutCopyStyleRec(p, r, nullptr, 1, style), nullptr);
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(p);
    GlyphPlacement g[3];
    ASSERT_EQ(TEBuildLineLayout(p, g, 3, nullptr, 0), 3);
    struct Road {
        const char* name;
        std::function<void()> draw;
        int surfaces;  // one for the line, one for each extended glyph's step
    };
    const Road roads[] = {
        {"the line", [&] { render(); }, 1},
        {"the reveal steps", [&] { TERenderRevealSteps(p, nullptr, 0, [](void*, const EngineRect*) { return 0; }, nullptr); }, 2},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        clearFrame();
        calls().clear();
        road.draw();
        EXPECT_EQ(countOf("CreateSurface"), road.surfaces);
        EXPECT_EQ(countOf("CloseSurface"), road.surfaces);
        EXPECT_EQ(countOf("FinishCharacter"), 2);
        EXPECT_GT(inked().right, g[2].left) << "the last character is not drawn";
    }
    EXPECT_EQ(pagetest::countOf(2829), 0);
    GlyphJobsPrepare(p, g, 3, nullptr);
    FaceContext face{};
    EXPECT_EQ(GlyphRenderFace(p, &g[1], nullptr, &face, 0), GLYPH_FACE_NO_SURFACE);
    EXPECT_EQ(GlyphRenderFace(p, &g[2], nullptr, &face, 0), GLYPH_FACE_NO_SURFACE);
    EXPECT_EQ(GlyphRenderFace(p, &g[0], nullptr, &face, 0), GLYPH_FACE_DRAWN);
    EXPECT_EQ(pagetest::countOf(2829), 1);  // once for the context
    GlyphJobsRelease(p, g, 3);
}

TEST_F(TextRender, GlyphsOutsideTheClipAreNotMeasured) {
    type("ABCDEFGH");
    GlyphPlacement g[1];
    ASSERT_EQ(TEBuildLineLayout(p, g, 1, nullptr, 0), 1);
    const EngineRect clip{0, 0, g[0].right + 10, frameHeight - 1};
    fontLog() = FontLog{};
    render(0, &clip);
    // Two glyphs and those a shadow margin away reach the clip; the rest are skipped.
    EXPECT_GT(fontLog().rasters, 0);
    EXPECT_LT(fontLog().rasters, 5);
    EXPECT_LE(inked().right, clip.right);
}

TEST_F(TextRender, UnderlineRunsSpanTheirCharactersOnce) {
    type("A   B");
    TE_RECORD* r = run(1, 3);
    r->txFlags |= TX_UNDERLINE;
    LayoutSetColorXpar(p, r, 0, 2, 128);  // half transparent: a second bar would darken it
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(p);
    render();
    GlyphPlacement g[5];
    ASSERT_EQ(TEBuildLineLayout(p, g, 5, nullptr, 0), 5);
    // The bar lies below the baseline: thickness 40 / 12 from 40 x 1600 / 2048 + 1 + 3 under the top.
    const int thickness = 40 / 12, top = g[0].top + 40 * 1600 / 2048 + 1 + thickness;
    int left = -1, right = -1, rows = 0;
    for (int y = top - 2; y < top + thickness + 2; ++y) {
        bool any = false;
        for (int x = 0; x < frameWidth; ++x)
            if (px(x, y) >> 24) {
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
                any = true;
            }
        rows += any;
    }
    EXPECT_EQ(rows, thickness);
    EXPECT_EQ(left, g[1].left);
    EXPECT_EQ(right, g[3].right);
    // Drawn once: one half-transparent blend along the whole bar.
    const uint32_t v = px(left, top);
    EXPECT_NEAR(int(v >> 24), 255 - 128, 2);
    for (int x = left; x <= right; ++x) EXPECT_EQ(px(x, top), v) << x;
}

TEST_F(TextRender, ALongLineDrawsItsFirst2048Glyphs) {
    std::string text(2049, 'A');
    te->txWidth = 4;  // two pixels a glyph
    te->txHeight = 8;
    type(text.c_str());
    GlyphPlacement probe[GLYPH_PLACEMENT_MAX];
    ASSERT_EQ(TEBuildLineLayout(p, probe, GLYPH_PLACEMENT_MAX, nullptr, 0), GLYPH_PLACEMENT_MAX);
    fontLog() = FontLog{};
    const EngineRect clip{0, 0, 65535, frameHeight - 1};
    render(0, &clip);
    EXPECT_EQ(fontLog().rasters, GLYPH_PLACEMENT_MAX);
}

TEST_F(TextRender, AFailedLineBufferDrawsNothingAndRestoresTheFrame) {
    type("AB");
    te->txFlags |= uint16_t(30 << 7);  // rotated: through the scratch image
    page->work->renderOrigin[0] = 3;
    page->work->renderOrigin[1] = 4;
    CgMemFailAtLeast(sizeof(GlyphPlacement) * GLYPH_PLACEMENT_MAX);
    render();
    CgMemFailAtLeast(0);
    EXPECT_EQ(LayoutGetFrameImage(p), frame);
    EXPECT_EQ(page->work->renderOrigin[0], 3);
    EXPECT_EQ(page->work->renderOrigin[1], 4);
    EXPECT_GT(inked().left, inked().right);
}

TEST_F(TextRender, TextRotatedByNinetyDegreesLandsInTheRotatedBox) {
    type("ABCD");
    render();
    const EngineRect upright = inkBox(isRed);
    clearFrame();
    te->txFlags |= uint16_t(90 << 7);
    const EngineRect out = render();
    const EngineRect ink = inkBox([](uint32_t v) { return (v >> 24) != 0 && red(v) > 128; });
    ASSERT_LE(ink.left, ink.right);
    // Width and height swap, inside the rotated bounds.
    EXPECT_NEAR(ink.right - ink.left, upright.bottom - upright.top, 4);
    EXPECT_NEAR(ink.bottom - ink.top, upright.right - upright.left, 4);
    EXPECT_GE(ink.left, out.left - 1);
    EXPECT_LE(ink.right, out.right + 1);
    EXPECT_GE(ink.top, out.top - 1);
    EXPECT_LE(ink.bottom, out.bottom + 1);
}

TEST_F(TextRender, GlyphsOnAPathStopWhereThePathEnds) {
    type("ABCDEFGHIJ");
    GlyphPlacement g[10];
    ASSERT_EQ(TEBuildLineLayout(p, g, 10, nullptr, 0), 10);
    // A straight path of 100 pixels from (0, 0) to the right.
    TextPathTable path{};
    path.count = 2;
    path.x[0] = 0, path.y[0] = 0, path.x[1] = 1600, path.y[1] = 0;
    path.length[0] = 100;
    te->txTLXPos = 5;
    std::vector<int32_t> d(GLYPH_PLACEMENT_MAX), xs(GLYPH_PLACEMENT_MAX), ys(GLYPH_PLACEMENT_MAX),
        dys(GLYPH_PLACEMENT_MAX);
    const int placed = TEPlaceOnPath(p, &path, d.data(), xs.data(), ys.data(), dys.data(), g, 10);
    const int advance = g[1].left - g[0].left;
    ASSERT_GT(advance, 0);
    EXPECT_EQ(placed, std::min(10, (100 - 5) / advance + 1));  // the last that starts on the path
    EXPECT_LE(d[placed - 1], 100);
    EXPECT_EQ(d[0], 5);
    EXPECT_EQ(xs[1] - xs[0], advance);
    const GE_RECORD* ge = LayoutCurGE(p);
    EXPECT_EQ(dys[0], (ge ? ge->gCrsr[1] : 0) + te->txBase - g[0].top);
}


namespace {
class CrawlRender : public RenderTest {
protected:
    CrawlRender() : RenderTest(40100, 120) {}
};
}  // namespace

TEST_F(CrawlRender, UnderlinesWiderThanARunWordAreSplitAndBounded) {
    p->pTYPE = 2;
    type("A");
    GlyphPlacement g[1];
    ASSERT_EQ(TEBuildLineLayout(p, g, 1, nullptr, 0), 1);
    GlyphJobsPrepare(p, g, 1, nullptr);
    for (int width : {40000, 32767, 32768, 65534 * 3}) {
        RowStore* s = UnderlineCoverageBuild(p, &g[0], width);
        ASSERT_NE(s, nullptr) << width;
        // Every row adds up to the width, within the block.
        const int rows = s->lastRow - s->firstRow + 1;
        EXPECT_EQ(rows, 40 / 12) << width;
        EXPECT_LE(sizeof(RowStore) + size_t(s->wordCount) * 2, size_t(ROWSTORE_BUILD_BYTES));
        int i = 0;
        for (int r = 0; r < rows; ++r) {
            long long sum = 0;
            while (sum < width && i + 1 < s->wordCount) {
                EXPECT_EQ(s->runs()[i], 255);
                EXPECT_GT(s->runs()[i + 1], 0);
                sum += s->runs()[i + 1];
                i += 2;
            }
            EXPECT_EQ(sum, width) << width << " row " << r;
        }
        EXPECT_EQ(i, s->wordCount);
        CgMemFree(s);
    }
    // The bar drawn on the crawl page reaches its far end.
    clearFrame();
    const EngineRect clip{0, 0, frameWidth - 1, frameHeight - 1};
    ASSERT_EQ(TEDrawUnderlineRun(p, &g[0], &clip, 40000), 1);
    const int y = g[0].top + 40 * 1600 / 2048 + 1 + 40 / 12;
    EXPECT_TRUE(isRed(px(g[0].left, y)));
    EXPECT_TRUE(isRed(px(g[0].left + 39999, y)));
    EXPECT_FALSE(isRed(px(g[0].left + 40000, y)));
    GlyphJobsRelease(p, g, 1);
}

TEST(CoverageRect, RowsThatDoNotFitTheBlockAreLeftOut) {
    std::vector<uint8_t> block(sizeof(RowStore) + 4 * 10);  // room for twenty words
    RowStore* s = CoverageRectBuild(block.data(), block.size(), 40000, 9);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lastRow - s->firstRow + 1, 5);  // two pairs a row
    EXPECT_EQ(s->wordCount, 20);
    EXPECT_EQ(CoverageRectBuild(block.data(), sizeof(RowStore) + 2, 10, 1), nullptr);
    EXPECT_EQ(CoverageRectBuild(block.data(), block.size(), 0, 1), nullptr);
}

TEST_F(TextRender, RevealStepsCallBackEachGlyphButSpaces) {
    type("A B");
    struct Steps {
        std::vector<EngineRect> rects;
        std::vector<int> inkRights;
        WrenImage* frame;
    } steps{{}, {}, frame};
    const int n = TERenderRevealSteps(
        p, nullptr, 0,
        [](void* c, const EngineRect* r) {
            auto* s = static_cast<Steps*>(c);
            s->rects.push_back(*r);
            // What is drawn so far ends inside the glyph called back.
            int right = -1;
            for (int y = 0; y < s->frame->height; ++y)
                for (int x = 0; x < s->frame->width; ++x)
                    if (s->frame->pixels[size_t(y) * s->frame->width + x] >> 24) right = std::max(right, x);
            s->inkRights.push_back(right);
            return 0;
        },
        &steps);
    GlyphPlacement g[3];
    ASSERT_EQ(TEBuildLineLayout(p, g, 3, nullptr, 0), 3);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(steps.rects.size(), 2u);
    const int sh = TEGetExtShadowOffset(p, te);
    EXPECT_EQ(steps.rects[0].left, g[0].left - sh);
    EXPECT_EQ(steps.rects[1].right, g[2].right + sh);
    EXPECT_LE(steps.inkRights[0], g[0].right);
    EXPECT_GT(steps.inkRights[1], g[2].left);
    // A step that answers non-zero stops the steps.
    EXPECT_EQ(TERenderRevealSteps(p, nullptr, 0, [](void*, const EngineRect*) { return 1; }, nullptr), 1);
}
