// Paint modes over known pixels, combiners, the brush preview, and the modes
// that read neighbours (blur, sharpen, smear).
#include <gtest/gtest.h>

#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_test_support.h"
#include "paint_blend_tables.h"
#include "paint_brush.h"
#include "paint_operations.h"

using namespace engine_test;

namespace {

// The parameters come in the order red, green, blue, alpha; the name gives the byte order from the
// lowest byte up. bgra(10, 20, 30, 100) is 0x640A141E.
uint32_t bgra(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// What varies between table rows of the mode test. The braces in the table fill the fields in this
// order and leave the rest at their defaults: {1, 0, 0} is mode 1 with colour 0 and opacity 0,
// while {1} keeps full opacity.
struct Stroke {
    int mode;
    uint32_t colour = 0x00336699;
    uint8_t opacity = 255;
    int alphaEnabled = 1;
};

// One dab of a hard 9 x 9 brush at the middle of a 16 x 16 document of one
// pixel value, committed; the middle pixel after it.
uint32_t paintOnce(uint32_t input, const Stroke& s, PaintEngine** keep = nullptr, Image* docOut = nullptr) {
    Image doc = filledImage(16, 16, input);
    PaintEngine* e = PaintEngineCreate(doc.get());
    Brush brush(9, 255, false);
    // 8.5 is the centre of pixel 8, so the pixel read back lies in the middle of the dab, away
    // from its edge.
    const PaintStrokePoint p = strokePoint(8.5, 8.5);
    PaintEngineStrokeSegment(e, 1, 1, 1, s.alphaEnabled, &brush.params, &p, 1, s.colour, 0, s.mode, s.opacity, 0);
    // The dab is pending until here; reading the pixel sooner would give the input value.
    PaintEngineCommit(e);
    const uint32_t out = pixel(doc.get(), 8, 8);
    // The engine is destroyed by hand before the local document goes out of scope, since it works
    // on that document's pixels.
    PaintEngineDestroy(&e);
    return out;
}

}  // namespace

TEST(PaintModes, EachModeOverKnownPixels) {
    // Some expected values need arithmetic. Dodge at 128 takes 64 to 64 * 255 / (255 - 128), cut
    // to 128. Full burn drives 200 and 10 to 0 but leaves 255 white. Saturation down turns pure
    // red into the mean of its largest and smallest channel, (255 + 0) / 2, cut to 127. With alpha
    // disabled the old alpha 100 stays, which is the 0x64 in 0x64336699.
    struct Case {
        const char* what;
        uint32_t input;
        Stroke stroke;
        uint32_t want;
    } cases[] = {
        {"paint colour, full: the opaque colour", bgra(10, 20, 30, 100), {0}, 0xFF336699},
        {"paint colour over a transparent pixel", bgra(10, 20, 30, 0), {0, 0x00FFFFFF, 128}, bgra(255, 255, 255, 128)},
        {"paint colour, alpha disabled", bgra(10, 20, 30, 100), {0, 0x00336699, 255, 0}, 0x64336699},
        {"erase alpha, full", bgra(10, 20, 30, 200), {1}, bgra(10, 20, 30, 0)},
        {"erase alpha at opacity 0: untouched", bgra(10, 20, 30, 200), {1, 0, 0}, bgra(10, 20, 30, 200)},
        {"build alpha", bgra(10, 20, 30, 100), {2}, bgra(10, 20, 30, 255)},
        {"erase alpha, multiplied", bgra(10, 20, 30, 200), {3}, bgra(10, 20, 30, 0)},
        {"dodge 64 at 128", bgra(64, 64, 64, 255), {6, 0, 128}, bgra(128, 128, 128, 255)},
        {"burn, full", bgra(200, 255, 10, 255), {7}, bgra(0, 255, 0, 255)},
        {"lightness up, full: white", bgra(10, 20, 30, 77), {8}, bgra(255, 255, 255, 77)},
        {"lightness down, full: black", bgra(10, 20, 30, 77), {9}, bgra(0, 0, 0, 77)},
        {"smear of one point: nothing moves", bgra(10, 20, 30, 255), {11}, bgra(10, 20, 30, 255)},
        {"saturation up on grey with a grey colour", bgra(128, 128, 128, 255), {12, 0x00808080}, bgra(128, 128, 128, 255)},
        {"saturation down, full: grey", bgra(255, 0, 0, 255), {13}, bgra(127, 127, 127, 255)},
        {"blur of a uniform area", bgra(90, 40, 200, 180), {15}, bgra(90, 40, 200, 180)},
        {"sharpen of a uniform area", bgra(90, 40, 200, 180), {16}, bgra(90, 40, 200, 180)},
        {"mode 5 changes nothing", bgra(10, 20, 30, 40), {5}, bgra(10, 20, 30, 40)},
        {"mode 17 changes nothing", bgra(10, 20, 30, 40), {17}, bgra(10, 20, 30, 40)},
    };
    // Each row gets a fresh document and engine, so no row depends on the one before it, and a
    // failure names its mode.
    for (const Case& c : cases) EXPECT_EQ(paintOnce(c.input, c.stroke), c.want) << c.what << std::hex;
    // Saturation up tints a grey pixel with the paint colour's hue.
    const uint32_t tinted = paintOnce(bgra(128, 128, 128, 255), {12, 0x00FF0000});
    EXPECT_EQ((tinted >> 16) & 255, 255u);
    // The tint keeps the lightness. Grey 128 is the mean of the largest and smallest channel, so
    // with red at 255 the others come to 2 * 128 - 255 = 1, not necessarily 0.
    EXPECT_LE((tinted >> 8) & 255, 1u);
    EXPECT_LE(tinted & 255, 1u);
}

TEST(PaintModes, RestoreAlphaPaintsTheAlphaPlaneBack) {
    Image doc = filledImage(16, 16, bgra(10, 20, 30, 50));
    Engine e(PaintEngineCreate(doc.get()));
    Plane memory = filledPlane(16, 16, 200);
    // Mode 4 reads its alpha from this plane. Inside the dab 50 becomes 200, and the colour bytes
    // stay although the stroke passes colour 0.
    PaintEngineSetChannel(e.get(), 8, memory.get());
    Brush brush(9, 255, false);
    const PaintStrokePoint p = strokePoint(8.5, 8.5);
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0, 0, 4, 255, 0);
    PaintEngineCommit(e.get());
    EXPECT_EQ(pixel(doc.get(), 8, 8), bgra(10, 20, 30, 200));
    EXPECT_EQ(pixel(doc.get(), 0, 0), bgra(10, 20, 30, 50)) << "outside the dab";
}

TEST(PaintModes, TextureOf127ChangesNothing) {
    Image doc = filledImage(16, 16, bgra(100, 120, 140, 255));
    Engine e(PaintEngineCreate(doc.get()));
    PaintSelection* sel = PaintSelectionCreate(16, 16);
    CorvanePlaneFill(sel->texture, 127);
    PaintEngineSetSelection(e.get(), sel);
    // The engine keeps its own reference, which is why the test may go on writing to sel->texture
    // after this release.
    PaintSelectionRelease(sel);
    Brush brush(9, 255, false);
    const PaintStrokePoint p = strokePoint(8.5, 8.5);
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0, 0, 14, 255, 255);
    PaintEngineCommit(e.get());
    EXPECT_EQ(pixel(doc.get(), 8, 8), bgra(100, 120, 140, 255));
    // A light texture lightens.
    CorvanePlaneFill(sel->texture, 255);
    // The engine is not told of the new texture values. It reads the shared plane while painting,
    // so the same stroke now lightens blue from 140.
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0, 0, 14, 255, 255);
    PaintEngineCommit(e.get());
    EXPECT_GT(pixel(doc.get(), 8, 8) & 255, 140u);
}

TEST(PaintModes, AnOperationAnsweringZeroLeavesTheSource) {
    Image doc = filledImage(4, 4, 0);
    Engine e(PaintEngineCreate(doc.get()));
    // The operation writes a result and then answers 0, which means the result must be dropped. A
    // combiner that looked at the output alone would store 0xDEADBEEF.
    e->settings.current.operation = [](PaintEngine*, uint32_t* out, uint32_t, uint32_t) -> int32_t {
        *out = 0xDEADBEEF;
        return 0;
    };
    uint32_t dst = 0x11111111, alpha = 0;
    uint8_t a = 0;
    // The target must become the source pixel, neither its old 0x11111111 nor the operation's
    // output. The alpha plane byte a stays 0.
    CombineWeighted(e.get(), &dst, 0x12345678, &a, 255, 255, 255, 0, 1);
    EXPECT_EQ(dst, 0x12345678u);
    CombineMixedMulAlpha(e.get(), &dst, 0x87654321, &a, 255, 255, 255, 0, 1);
    EXPECT_EQ(dst, 0x87654321u);
    EXPECT_EQ(a, alpha);
    // A written pixel keeps the disabled channels of the source.
    e->settings.current.operation = PixelPaintColour;
    e->settings.colour = 0x00FFFFFF;
    // Green alone is switched off, so white paint over (1, 2, 3, 4) gives 255 for red, blue and
    // alpha while green keeps the source's 2.
    e->settings.greenEnabled = 0;
    CombineWeighted(e.get(), &dst, bgra(1, 2, 3, 4), &a, 255, 255, 255, 0, 1);
    EXPECT_EQ(dst, bgra(255, 2, 255, 255));
    EXPECT_EQ(a, 255) << "the alpha plane takes the new alpha";
}

TEST(PaintModes, SettingsDifferOnlyInTheFieldsThatCount) {
    PaintSettings a{}, b{};
    // These five fields may differ without the settings counting as different; a field added to
    // the comparison by mistake would fail the first check.
    b.secondColour = 5;
    b.secondOpacity = 9;
    b.redEnabled = 1;
    b.subPixel = 1;
    b.current.compositor = RefreshDocumentRegion;
    EXPECT_FALSE(PaintSettingsDiffer(&a, &b));
    b.segment.operation = PixelBurn;
    EXPECT_TRUE(PaintSettingsDiffer(&a, &b));
    // Copying a back removes the operation change, so the next check depends on the spacing alone.
    b = a;
    b.spacing = 1;
    EXPECT_TRUE(PaintSettingsDiffer(&a, &b));
}

TEST(PaintModes, PreviewLeavesTheDocument) {
    Image doc = filledImage(64, 64, 0xFF000000);
    Image display = filledImage(64, 64, 0);
    Engine e(PaintEngineCreate(doc.get()));
    PaintEngineAttachDisplay(e.get(), display.get());
    // The display starts out as zeros. Filling it from the document first gives the check after
    // hiding a plain black to return to.
    PaintEngineRefreshAll(e.get());
    Brush brush(9, 255);
    // The position is in 16.16 fixed point, so 20 << 16 means 20.0. The 9 pixel footprint around
    // it includes pixel (19, 19).
    PaintEngineShowBrushPreview(e.get(), 1, 1, 1, 1, &brush.params, 20 << 16, 20 << 16, 0x00FFFFFF, 0, 0, 255, 0);
    EXPECT_EQ(pixel(display.get(), 19, 19), 0xFFFFFFFFu) << "the footprint shows";
    EXPECT_EQ(pixel(doc.get(), 19, 19), 0xFF000000u);
    // A preview is no change of the document, so it must mark no tile; a marked one would pass for
    // painted.
    for (int r = 0; r < e->documentTracker->GetRows(); ++r)
        for (int c = 0; c < e->documentTracker->GetColumns(); ++c) EXPECT_EQ(e->documentTracker->IsTileDirty(c, r), 0);
    EXPECT_EQ(e->uncommitted, 0);
    PaintEngineHideBrushPreview(e.get());
    EXPECT_EQ(pixel(display.get(), 19, 19), 0xFF000000u) << "the plain document again";
    EXPECT_EQ(e->lastStamp, nullptr);
}

TEST(PaintModes, BlurSmoothsAnEdgeAndSharpenSteepensIt) {
    // Left half dark, right half light; a dab over the edge.
    auto edgeDoc = [] {
        Image doc = filledImage(32, 16, bgra(40, 40, 40, 255));
        // The edge runs between columns 15 and 16. The levels 40 and 200 leave room on both sides,
        // so that sharpening can overshoot without being clamped at 0 or 255.
        for (int y = 0; y < 16; ++y)
            for (int x = 16; x < 32; ++x) pixel(doc.get(), x, y) = bgra(200, 200, 200, 255);
        return doc;
    };
    Brush brush(9, 255, false);
    const PaintStrokePoint p = strokePoint(16.5, 8.5);
    Image blurred = edgeDoc();
    {
        // The inner scope ends the engine before the pixels are compared, while the document lives
        // on outside it.
        Engine e(PaintEngineCreate(blurred.get()));
        PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0, 0, 15, 255, 0);
        PaintEngineCommit(e.get());
    }
    EXPECT_GT(pixel(blurred.get(), 15, 8) & 255, 40u);
    EXPECT_LT(pixel(blurred.get(), 16, 8) & 255, 200u);
    EXPECT_EQ(pixel(blurred.get(), 2, 8) & 255, 40u) << "outside the dab";
    Image sharp = edgeDoc();
    {
        Engine e(PaintEngineCreate(sharp.get()));
        PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, &p, 1, 0, 0, 16, 255, 0);
        PaintEngineCommit(e.get());
    }
    // Sharpening pushes the two sides apart, beyond the original 40 and 200, where blurring drew
    // them together.
    EXPECT_LT(pixel(sharp.get(), 15, 8) & 255, 40u);
    EXPECT_GT(pixel(sharp.get(), 16, 8) & 255, 200u);
}

TEST(PaintModes, SmearAlongTheEdgesStaysInside) {
    // Strokes along the left and top edges: the moved copy would reach outside
    // the source; under the address sanitizer any such read fails the test.
    Image doc = filledImage(64, 64, bgra(0, 0, 255, 255));
    for (int y = 0; y < 64; ++y) pixel(doc.get(), 0, y) = bgra(255, 0, 0, 255);
    Engine e(PaintEngineCreate(doc.get()));
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> left, top;
    for (int i = 1; i < 60; ++i) {
        // At 0.5 the centre lies in the outermost column or row, so about half of the 9 pixel
        // brush hangs outside the image at each step.
        left.push_back(strokePoint(0.5, i));
        top.push_back(strokePoint(i, 0.5));
    }
    PaintEngineSetSourceImage(e.get(), nullptr, 1, 0);
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, left.data(), int32_t(left.size()), 0, 0, 11, 255, 0);
    // Committing between the strokes lets the second one read a document that already holds the
    // first.
    PaintEngineCommit(e.get());
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, top.data(), int32_t(top.size()), 0, 0, 11, 255, 0);
    PaintEngineCommit(e.get());
    EXPECT_EQ(pixel(doc.get(), 32, 32), bgra(0, 0, 255, 255)) << "far from both strokes";
    // Along the top the red of the left column is dragged right.
    EXPECT_GT((pixel(doc.get(), 6, 1) >> 16) & 255, 0u);
}

TEST(PaintModes, SmearSourceOfAnotherSizePaintsNothing) {
    Image doc = filledImage(64, 64, bgra(0, 0, 255, 255));
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 64; ++y) pixel(doc.get(), x, y) = bgra(255, 0, 0, 255);
    Image small = filledImage(10, 10, bgra(0, 255, 0, 255));
    Image before(WrenImageCreate(64, 64, 1));
    WrenImageCopy(before.get(), doc.get());
    Engine e(PaintEngineCreate(doc.get()));
    PaintEngineSetSourceImage(e.get(), small.get(), 0, 0);
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> pts;
    // The path starts in the red half and crosses into blue at column 32, so a working smear would
    // have to change pixels.
    for (int x = 20; x < 50; ++x) pts.push_back(strokePoint(x, 30));
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, pts.data(), int32_t(pts.size()), 0, 0, 11, 255, 0);
    // The 10 x 10 source does not match the 64 x 64 document. The whole document is compared, so a
    // stray green pixel would be found too.
    PaintEngineCommit(e.get());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(pixel(doc.get(), x, y), pixel(before.get(), x, y)) << x << "," << y;
    // The document as its own smear source drags the red edge along.
    PaintEngineSetSourceImage(e.get(), nullptr, 0, 0);
    PaintEngineStrokeSegment(e.get(), 1, 1, 1, 1, &brush.params, pts.data(), int32_t(pts.size()), 0, 0, 11, 255, 0);
    PaintEngineCommit(e.get());
    // Column 35 was blue. Red there can come from nowhere but the left half, dragged across the
    // edge by the stroke.
    EXPECT_GT((pixel(doc.get(), 35, 30) >> 16) & 255, 0u);
}
