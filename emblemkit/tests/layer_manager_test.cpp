// The layer manager: layers, names, the active engine, canvas changes,
// painting with its undo step, listeners and compositing over a background.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "paint_selection.h"
#include "private_layer_manager.h"
#include "td_testsupport.h"
#include "wrenmix_blend.h"

using namespace engine_test;

namespace {

struct ManagerDeleter {
    // DeleteLayerManager takes the address of a pointer, so the deleter passes the address of its
    // own parameter; the unique_ptr's stored pointer is out of its reach.
    void operator()(LayerManager* m) const { DeleteLayerManager(&m); }
};
using Manager = std::unique_ptr<LayerManager, ManagerDeleter>;

// The cast is unchecked. It relies on the factory functions returning a PrivateLayerManager, and
// it opens the layer records, the undo steps and Compose() to the tests.
PrivateLayerManager* priv(const Manager& m) { return static_cast<PrivateLayerManager*>(m.get()); }

// A failed lookup marks the test as failed but does not stop it; the zeroed buffer then gives an
// empty string. 1,024 bytes hold the longest name of 1,023 characters and its terminator.
std::string nameOf(LayerManager* m, int32_t index) {
    char buffer[1024] = {};
    EXPECT_TRUE(m->GetLayerName(index, buffer));
    return buffer;
}

// Rows are packed without the stride's padding, so images of different strides compare equal and
// pixel (x, y) is entry y * width + x. A null image gives an empty vector.
std::vector<uint32_t> pixelsOf(const WrenImage* im) {
    std::vector<uint32_t> out;
    if (!im) return out;
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) +
                                                            ptrdiff_t(y) * im->stride)[x]);
    return out;
}

// Gives a layer pixels: a colour in a rectangle, transparent elsewhere.
void paintLayer(LayerManager* m, int32_t index, uint32_t colour, int l, int t, int r, int b) {
    // The right and bottom edges are exclusive. The loops write only inside the rectangle, so
    // everything outside it keeps the value the image was created with.
    Image im(WrenImageCreate(m->GetWidth(), m->GetHeight(), 1));
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) pixel(im.get(), x, y) = colour;
    m->ReplaceLayerImage(im.get(), index);
}

// A missing image returns 0xDEADBEEF, which cannot be confused with the 0 of a transparent pixel.
uint32_t layerPixel(LayerManager* m, int32_t index, int x, int y) {
    Image im(m->CopyLayerImage(index));
    return im ? pixel(im.get(), x, y) : 0xDEADBEEF;
}

// Records what the layer-change listeners hear.
struct Heard {
    // Layer index and pixel flag, in the order heard. {0, 1} comes on registration and when a
    // layer is added, {n, 0} when only the opacity, visibility or name of layer n changes, {n, 1}
    // when its pixels are replaced.
    std::vector<std::pair<int32_t, int32_t>> changes;
    // Static, so that it converts to a plain function pointer; the Heard object arrives through
    // user. Removal passes the same function and user pair as registration.
    static void Listen(void*, int32_t layer, uintptr_t pixels, void* user) {
        static_cast<Heard*>(user)->changes.push_back({layer, int32_t(pixels)});
    }
};

// A stroke of a 9-pixel white brush along y at x from 10 to 200, through the manager.
void stroke(LayerManager* m, double y, uint32_t colour = 0x00FFFFFF) {
    // A failed assertion here returns from this helper only. The calling test goes on, without the
    // stroke.
    PaintEngine* e = m->BeginPaint();
    ASSERT_NE(e, nullptr);
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, y));
    // The colour is passed with a zero top byte, yet a stroke on an empty layer reads back as
    // 0xFFFFFFFF: the alpha comes from the coverage, not from the colour.
    PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), colour, 0, 0, 255, 0);
    // Committing with 1 puts the stroke into the layer and adds one undo step; 0 would drop it.
    m->EndPaint(e, 1);
}

}  // namespace

TEST(LayerManager, ANewDocumentHasOneEmptyActiveLayer) {
    Manager m(NewLayerManager(400, 300));
    EXPECT_EQ(m->GetLayerCount(), 1);
    EXPECT_EQ(m->GetWidth(), 400);
    EXPECT_EQ(m->GetHeight(), 300);
    EXPECT_EQ(nameOf(m.get(), 1), "Layer 1");
    EXPECT_EQ(m->GetLayerOpacity(1), 255);
    EXPECT_EQ(m->IsLayerVisible(1), 1);
    // A layer owns no image until something is painted or put into it, so code that reads a
    // layer's pixels has to accept null.
    EXPECT_EQ(priv(m)->Layer(1)->pixels, nullptr);
    EXPECT_EQ(m->GetActiveLayer(), 1);
    EXPECT_EQ(m->GetPixelAspect(), 1.0);
    m->SetPixelAspect(0);
    EXPECT_EQ(m->GetPixelAspect(), 1.0) << "0 is ignored";
    char buffer[1024];
    // Layers count from 1, so with one layer both 2 and 0 are unknown. Each getter has its own
    // answer for that: false, 0 or null. The opacity's 0 looks the same as that of a fully
    // transparent layer.
    EXPECT_FALSE(m->GetLayerName(2, buffer));
    EXPECT_EQ(m->GetLayerOpacity(0), 0);
    EXPECT_EQ(m->CopyLayerImage(2), nullptr);
}

TEST(LayerManager, DeletingTheOnlyLayerLeavesNoLayerAndNoActiveIndex) {
    Manager m(NewLayerManager(400, 300));
    // The last layer may go too, so a document can have a count of 0, and every operation that
    // takes an index must cope with it.
    ASSERT_TRUE(m->DeleteLayer(1));
    EXPECT_EQ(m->GetLayerCount(), 0);
    EXPECT_EQ(m->GetActiveLayer(), 0) << "never beyond the layers left";
    EXPECT_EQ(m->BeginPaint(), nullptr) << "no layer to paint on";
    EXPECT_FALSE(m->SetLayerOpacity(1, 10));
    EXPECT_FALSE(m->DeleteLayer(1));
    ASSERT_TRUE(m->NewLayerOnTop());
    EXPECT_EQ(m->GetLayerCount(), 1);
    // Deleting a layer leaves the name counter alone. Undoing its creation does give the number
    // back, and ResetFromImage starts the count again.
    EXPECT_EQ(nameOf(m.get(), 1), "Layer 2") << "numbers are not reused";
    EXPECT_EQ(m->GetActiveLayer(), 1);
    PaintEngine* e = m->BeginPaint();
    EXPECT_NE(e, nullptr);
    // Every engine that BeginPaint hands out is returned through EndPaint, even when nothing was
    // painted, because a second BeginPaint is refused until then.
    m->EndPaint(e, 0);
}

TEST(LayerManager, OpacityAndVisibilityAreClampedNotifiedOnceAndLockedWhilePainting) {
    Manager m(NewLayerManager(64, 64));
    m->NewLayerOnTop();
    Heard heard;
    m->AddLayerChangeListener(Heard::Listen, &heard);
    ASSERT_EQ(heard.changes, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}})) << "called at once";
    // Emptied so that the list compared below holds only what the setters cause.
    heard.changes.clear();
    // 300 is clamped to 255 before it is compared with the current value. The layer already has
    // 255, so the call succeeds and stays silent.
    EXPECT_TRUE(m->SetLayerOpacity(1, 300));
    EXPECT_EQ(m->GetLayerOpacity(1), 255);
    EXPECT_TRUE(heard.changes.empty()) << "the same opacity again says nothing";
    EXPECT_TRUE(m->SetLayerOpacity(1, -5));
    EXPECT_EQ(m->GetLayerOpacity(1), 0);
    // Any nonzero value means visible, and the layer is visible already, so 7 is silent. The three
    // entries expected below are the opacity going to 0, the layer being hidden and the new name.
    EXPECT_TRUE(m->SetLayerVisible(1, 7));
    EXPECT_TRUE(m->SetLayerVisible(1, 0));
    EXPECT_TRUE(m->SetLayerName(1, "Sky"));
    EXPECT_EQ(heard.changes, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {1, 0}}));

    PaintEngine* e = m->BeginPaint();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(m->BeginPaint(), nullptr) << "one painter at a time";
    EXPECT_FALSE(m->SetLayerOpacity(1, 10)) << "not the layer being painted";
    EXPECT_TRUE(m->SetLayerOpacity(2, 10)) << "the split layer may change";
    // The active layer is fixed between BeginPaint and EndPaint; the same call succeeds once
    // painting has ended.
    EXPECT_FALSE(m->SetActiveLayer(1));
    m->EndPaint(e, 0);
    EXPECT_TRUE(m->SetLayerOpacity(1, 10));
    EXPECT_TRUE(m->SetActiveLayer(1));
    // heard is declared after m and so is destroyed before it. Removing the listener keeps the
    // manager from holding a pointer to a dead object.
    m->RemoveLayerChangeListener(Heard::Listen, &heard);
}

TEST(LayerManager, NamesOfNewAndDuplicatedLayers) {
    Manager m(NewLayerManager(32, 32));
    m->NewLayerOnTop();
    m->NewLayerAtBottom();
    // Numbers follow the order of creation and indexes follow the position from the bottom, so the
    // stack reads 3, 1, 2.
    EXPECT_EQ(nameOf(m.get(), 1), "Layer 3");
    EXPECT_EQ(nameOf(m.get(), 2), "Layer 1");
    EXPECT_EQ(nameOf(m.get(), 3), "Layer 2");
    EXPECT_EQ(m->GetActiveLayer(), 1);
    m->SetActiveLayer(3);
    // The new layer takes the active layer's index, here 3, and pushes that layer and those above
    // it up by one.
    m->NewLayerBelowActive();
    EXPECT_EQ(m->GetLayerCount(), 4);
    EXPECT_EQ(nameOf(m.get(), 3), "Layer 4");
    EXPECT_EQ(nameOf(m.get(), 4), "Layer 2") << "the old active layer moved up";

    // The longest name there is. With the 8 characters of "Copy of " in front it would need 1,031,
    // so the copy loses the last 8.
    std::string longName(1023, 'x');
    m->SetLayerName(2, longName.c_str());
    paintLayer(m.get(), 2, 0x80FF0000, 2, 2, 10, 10);
    m->SetLayerOpacity(2, 77);
    m->SetLayerVisible(2, 0);
    // A mask comes with an engine of the layer's own.
    m->SetActiveLayer(2);
    PaintEngine* e = m->BeginPaint();
    // The mask is 0 but for 200 at (5, 5), where the layer's alpha is 0x80. A mask rebuilt from
    // the alpha would show 128 there, so the 200 found later proves that it was copied.
    Plane mask = filledPlane(32, 32, 0);
    byteAt(mask.get(), 5, 5) = 200;
    PaintEngineSetChannel(e, 8, mask.get());
    m->EndPaint(e, 1);
    // The copy goes directly above its source, at index 3, and the source stays active, unlike a
    // new layer, which becomes the active one at the bottom above.
    ASSERT_TRUE(m->DuplicateLayer(2));
    EXPECT_EQ(m->GetLayerCount(), 5);
    const std::string copied = nameOf(m.get(), 3);
    EXPECT_EQ(copied.size(), 1023u) << "cut to 1,023 characters";
    EXPECT_EQ(copied.substr(0, 8), "Copy of ");
    EXPECT_EQ(m->GetLayerOpacity(3), 77);
    EXPECT_EQ(m->IsLayerVisible(3), 0);
    EXPECT_EQ(pixelsOf(Image(m->CopyLayerImage(3)).get()), pixelsOf(Image(m->CopyLayerImage(2)).get()));
    LayerRecord* dup = priv(m)->Layer(3);
    ASSERT_NE(dup->engine, nullptr) << "the copy has the mask";
    Plane copiedMask(PaintEngineCopyChannel(dup->engine, 8));
    EXPECT_EQ(byteAt(copiedMask.get(), 5, 5), 200);
    EXPECT_EQ(m->GetActiveLayer(), 2);
}

TEST(LayerManager, MovingAndMergingKeepTheActiveLayer) {
    Manager m(NewLayerManager(16, 16));
    m->NewLayerOnTop();
    m->NewLayerOnTop();
    m->SetActiveLayer(2);
    // The record's address is the layer's identity. Comparing it after the move shows that the
    // index was adjusted and not merely left pointing at another layer.
    LayerRecord* active = priv(m)->Layer(2);
    // Layers A, B, C become B, C, A, so the active B goes from index 2 to 1.
    ASSERT_TRUE(m->MoveLayer(1, 3));
    EXPECT_EQ(m->GetActiveLayer(), 1);
    EXPECT_EQ(priv(m)->Layer(1), active) << "the same layer, now at 1";
    EXPECT_FALSE(m->MoveLayer(2, 2));
    EXPECT_FALSE(m->MoveLayer(9, 1));

    Manager four(NewLayerManager(16, 16));
    for (int i = 0; i < 3; ++i) four->NewLayerOnTop();
    // The two rectangles give all the cases of a merge: only red for x below 4, half transparent
    // blue over red from 4 to 7, and only blue from 8 on.
    paintLayer(four.get(), 2, 0xFFFF0000, 0, 0, 8, 16);
    paintLayer(four.get(), 3, 0x800000FF, 4, 0, 16, 16);
    four->SetLayerOpacity(3, 128);
    ASSERT_TRUE(four->MergeWithLayerAbove(2));
    EXPECT_EQ(four->GetLayerCount(), 3);
    EXPECT_EQ(nameOf(four.get(), 2), "Layer 5") << "a new generated name";
    // Index 2 holds the merged layer, so the merge leaves that layer active.
    EXPECT_EQ(four->GetActiveLayer(), 2);
    // The merged pixels: layer 3 over layer 2 with its opacity.
    Image want = filledImage(16, 16, 0);
    Image low(WrenImageCreate(16, 16, 1)), high(WrenImageCreate(16, 16, 1));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x < 8) pixel(low.get(), x, y) = 0xFFFF0000;
            if (x >= 4) pixel(high.get(), x, y) = 0x800000FF;
        }
    // Bottom first, onto a transparent image. The upper layer's opacity of 128 goes into the
    // merged pixels here and is not carried over as a layer setting.
    WrenImageBlendOver(low.get(), want.get(), 255);
    WrenImageBlendOver(high.get(), want.get(), 128);
    EXPECT_EQ(pixelsOf(Image(four->CopyLayerImage(2)).get()), pixelsOf(want.get()));
    // Three layers are left, so 3 has nothing above it and 1 nothing below.
    EXPECT_FALSE(four->MergeWithLayerAbove(3));
    EXPECT_FALSE(four->MergeWithLayerBelow(1));
}

TEST(LayerManager, CanvasSizeByAnchor) {
    struct Case {
        // Anchors 1 to 9 run row by row from the top left to the bottom right, and 0 and 12 act
        // like 1. left and top are the old point that becomes the new origin. Anchor 9 to 60 x 40
        // gives 100 - 60 = 40 and 100 - 40 = 60; anchor 5 to 151 gives -51 / 2, cut to -25.
        int32_t anchor, w, h, left, top;
    } cases[] = {
        {5, 50, 50, 25, 25},  {5, 151, 151, -25, -25}, {1, 60, 40, 0, 0},   {0, 60, 40, 0, 0},
        {2, 60, 40, 20, 0},   {3, 60, 40, 40, 0},      {4, 60, 40, 0, 30},  {6, 60, 40, 40, 30},
        {7, 60, 40, 0, 60},   {8, 60, 40, 20, 60},     {9, 60, 40, 40, 60}, {12, 60, 40, 0, 0},
    };
    for (const Case& c : cases) {
        Manager m(NewLayerManager(100, 100));
        // Each pixel holds its own coordinates, so a shift of even one pixel shows.
        Image im(WrenImageCreate(100, 100, 1));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) pixel(im.get(), x, y) = 0xFF000000u | uint32_t(y << 8 | x);
        m->ReplaceLayerImage(im.get(), 1);
        ASSERT_TRUE(m->SetCanvasSize(c.w, c.h, 0, c.anchor)) << c.anchor;
        EXPECT_EQ(m->GetWidth(), c.w);
        EXPECT_EQ(m->GetHeight(), c.h);
        // The old point (left, top) is at (0, 0) now.
        const int x = std::max(0, -c.left), y = std::max(0, -c.top);
        // When the canvas shrinks, x and y are 0: anchor 9 reads old pixel (40, 60), which is
        // 0xFF003C28. When it grows to 151, the old (0, 0) is looked for at (25, 25).
        EXPECT_EQ(layerPixel(m.get(), 1, x, y), 0xFF000000u | uint32_t((y + c.top) << 8 | (x + c.left))) << c.anchor;
        if (c.left < 0) EXPECT_EQ(layerPixel(m.get(), 1, 0, 0), 0u) << "outside the old pixels: transparent";
    }
    Manager scaled(NewLayerManager(100, 100));
    paintLayer(scaled.get(), 1, 0xFF00FF00, 0, 0, 50, 100);
    // The third argument of 1 scales the layers instead of cropping them. Columns 0 to 49 become 0
    // to 24, so 24 is the last green column and the edge stays sharp.
    ASSERT_TRUE(scaled->SetCanvasSize(50, 50, 1, 1));
    EXPECT_EQ(layerPixel(scaled.get(), 1, 24, 10), 0xFF00FF00u) << "the left half scaled into half the width";
    EXPECT_EQ(layerPixel(scaled.get(), 1, 25, 10), 0u);
    EXPECT_FALSE(scaled->SetCanvasSize(50, 50, 0, 5)) << "the same size at the same place: nothing";
}

TEST(LayerManager, ACanvasTheImagesRefuseKeepsEveryLayer) {
    // Declared before the manager and so destroyed after it; the undo file in this directory
    // outlives its user.
    td_test::TempDir dir;
    Manager m(NewLayerManagerWithUndoFile(64, 48, dir.file("doc").c_str()));
    m->NewLayerOnTop();
    m->NewLayerOnTop();
    // The three layers differ in kind: a full picture, one that is given no pixels, and one with
    // an engine. A resize that fails halfway would have to restore each of them.
    paintLayer(m.get(), 1, 0xFF112233, 0, 0, 64, 48);
    paintLayer(m.get(), 3, 0xFF445566, 10, 10, 20, 20);
    m->SetActiveLayer(3);
    stroke(m.get(), 20);  // layer 3 gets its own engine
    std::vector<std::vector<uint32_t>> before;
    for (int i = 1; i <= 3; ++i) before.push_back(pixelsOf(Image(m->CopyLayerImage(i)).get()));
    // Counted before the refused calls. A canvas change is recorded as a group of steps, and a
    // refusal must not leave part of a group in the history.
    const int32_t steps = priv(m)->Steps().Count();
    EXPECT_FALSE(m->SetCanvasSize(65537, 48, 0, 1));
    EXPECT_FALSE(m->ResizeCanvas(0, 0, 64, 70000, 1));
    EXPECT_EQ(m->GetWidth(), 64);
    EXPECT_EQ(m->GetHeight(), 48);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(pixelsOf(Image(m->CopyLayerImage(i)).get()), before[size_t(i) - 1]) << i;
    EXPECT_EQ(priv(m)->Steps().Count(), steps) << "nothing recorded";
    EXPECT_EQ(m->GetActiveLayer(), 3);
}

TEST(LayerManager, AClearedLayerWithAMaskKeepsWhatIsPaintedAfter) {
    Manager m(NewLayerManager(240, 40));
    paintLayer(m.get(), 1, 0xFF0000FF, 0, 0, 240, 40);
    PaintEngine* e = m->BeginPaint();
    Plane mask = filledPlane(240, 40, 128);
    PaintEngineSetChannel(e, 8, mask.get());
    m->EndPaint(e, 1);
    // With 0 no layer is active, so the mask can only live on in the engine that the layer's
    // record holds.
    m->SetActiveLayer(0);
    ASSERT_NE(priv(m)->Layer(1)->engine, nullptr) << "the layer keeps the engine that holds its mask";
    ASSERT_TRUE(m->ClearLayer(1));
    // The 0 shows that a copy was made and that its pixel is transparent; a missing image would
    // read as 0xDEADBEEF.
    EXPECT_EQ(layerPixel(m.get(), 1, 100, 20), 0u);
    m->SetActiveLayer(1);
    stroke(m.get(), 20);
    EXPECT_EQ(layerPixel(m.get(), 1, 100, 20) & 0x00FFFFFF, 0x00FFFFFFu) << "the stroke is in the layer";
    // Read at (0, 0), well away from the stroke around y = 20.
    Plane kept(PaintEngineCopyChannel(priv(m)->Layer(1)->engine, 8));
    EXPECT_EQ(byteAt(kept.get(), 0, 0), 128) << "and the mask stays";

    // A layer without an engine gives its pixels up.
    Manager plain(NewLayerManager(8, 8));
    plain->NewLayerOnTop();
    paintLayer(plain.get(), 1, 0xFFFFFFFF, 0, 0, 8, 8);
    plain->SetActiveLayer(2);
    ASSERT_TRUE(plain->ClearLayer(1));
    EXPECT_EQ(priv(plain)->Layer(1)->pixels, nullptr);
    // With the pixels gone there is nothing to clear, so the second call reports false.
    EXPECT_FALSE(plain->ClearLayer(1));
}

TEST(LayerManager, CropToSelection) {
    Manager m(NewLayerManager(100, 80));
    paintLayer(m.get(), 1, 0xFF808080, 0, 0, 100, 80);
    // The selection is made through an engine but kept in the manager's shared selection, where
    // CropToSelection finds it after EndPaint.
    PaintEngine* e = m->BeginPaint();
    PaintEngineSelectNone(e);
    m->EndPaint(e, 1);
    EXPECT_FALSE(m->CropToSelection()) << "nothing selected: nothing cropped";
    EXPECT_EQ(m->GetWidth(), 100);
    EXPECT_EQ(m->GetHeight(), 80);
    EXPECT_EQ(m->GetLayerCount(), 1);
    e = m->BeginPaint();
    PaintEngineSelectRectangle(e, 0, 10, 20, 40, 30);
    m->EndPaint(e, 1);
    int32_t b[4];
    // The bounds are inclusive, left, top, right, bottom, hence the + 1 in the sizes below: a
    // right edge of 39 would give 39 - 10 + 1 = 30.
    ASSERT_TRUE(CorvanePlaneBounds(priv(m)->SharedSelection()->mask, 0, b));
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 20);
    ASSERT_TRUE(m->CropToSelection());
    EXPECT_EQ(m->GetWidth(), b[2] - b[0] + 1) << "the selected pixels' bounds";
    EXPECT_EQ(m->GetHeight(), b[3] - b[1] + 1);
    EXPECT_EQ(layerPixel(m.get(), 1, 0, 0), 0xFF808080u);
}

TEST(LayerManager, FlattenWithAndWithoutABackground) {
    Manager m(NewLayerManager(8, 8));
    m->NewLayerOnTop();
    m->NewLayerOnTop();
    paintLayer(m.get(), 1, 0xFF0000FF, 0, 0, 8, 8);
    paintLayer(m.get(), 2, 0xFFFF0000, 0, 0, 4, 8);
    paintLayer(m.get(), 3, 0xFF00FF00, 0, 0, 8, 2);
    // At (1, 1) all three layers have pixels. With layer 3 hidden and layer 2 at opacity 0, only
    // the blue of layer 1 may come through.
    m->SetLayerVisible(3, 0);
    m->SetLayerOpacity(2, 0);
    Image flat(m->FlattenImage());
    EXPECT_EQ(pixel(flat.get(), 1, 1), 0xFF0000FFu) << "hidden and transparent layers add nothing";
    m->SetLayerOpacity(2, 255);
    flat.reset(m->FlattenImage());
    EXPECT_EQ(pixel(flat.get(), 1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixel(flat.get(), 5, 1), 0xFF0000FFu);
    Image background = filledImage(8, 8, 0xFF123456);
    m->SetBackgroundImage(background.get());
    flat.reset(m->FlattenImage());
    // The background is read after the call and not assumed to be 0xFF123456, because the manager
    // draws its composite into the image it is given.
    EXPECT_EQ(pixelsOf(flat.get()), pixelsOf(background.get())) << "a copy of the background";
    EXPECT_NE(flat.get(), background.get());
    m->SetBackgroundImage(nullptr);
}

TEST(LayerManager, PaintingAnEmptyLayerAndItsUndoStep) {
    td_test::TempDir dir;
    Manager m(NewLayerManagerWithUndoFile(240, 40, dir.file("doc").c_str()));
    EXPECT_FALSE(m->CanUndo());
    m->Undo();  // nothing to undo: nothing happens
    EXPECT_EQ(m->GetLayerCount(), 1);
    // Only differences from this count are checked, so the test does not depend on what creating
    // the document records.
    const int32_t steps = priv(m)->Steps().Count();

    // Written out instead of calling stroke(), which always commits.
    PaintEngine* e = m->BeginPaint();
    ASSERT_NE(e, nullptr);
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 20));
    PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0, 0, 255, 0);
    m->EndPaint(e, 0);
    EXPECT_EQ(priv(m)->Layer(1)->pixels, nullptr) << "without commit nothing changes";
    EXPECT_EQ(priv(m)->Steps().Count(), steps);

    stroke(m.get(), 20);
    ASSERT_NE(priv(m)->Layer(1)->pixels, nullptr) << "the spare image became the layer's pixels";
    EXPECT_EQ(priv(m)->Steps().Count(), steps + 1);
    const std::vector<uint32_t> painted = pixelsOf(Image(m->CopyLayerImage(1)).get());
    // Pixel (100, 20), in the middle of the stroke.
    EXPECT_EQ(painted[20 * 240 + 100], 0xFFFFFFFFu);
    ASSERT_TRUE(m->CanUndo());
    m->Undo();
    const std::vector<uint32_t> undone = pixelsOf(Image(m->CopyLayerImage(1)).get());
    EXPECT_EQ(undone, std::vector<uint32_t>(240 * 40, 0u)) << "the stroke is gone, byte for byte";
    ASSERT_TRUE(m->CanRedo());
    m->Redo();
    EXPECT_EQ(pixelsOf(Image(m->CopyLayerImage(1)).get()), painted);
    // The steps go back in order: the new layer, then the stroke.
    m->NewLayerOnTop();
    // The newest step goes first: this undo removes the layer and leaves the stroke, and the next
    // one removes the stroke.
    m->Undo();
    EXPECT_EQ(m->GetLayerCount(), 1);
    m->Undo();
    EXPECT_EQ(pixelsOf(Image(m->CopyLayerImage(1)).get()), undone);
}

TEST(LayerManager, ListenersHearStructureAndPixels) {
    Manager m(NewLayerManager(16, 16));
    Heard heard;
    m->AddLayerChangeListener(Heard::Listen, &heard);
    heard.changes.clear();
    m->NewLayerOnTop();
    // The entry is searched for, not compared with the whole list, so further notifications for
    // the same change are allowed.
    EXPECT_NE(std::find(heard.changes.begin(), heard.changes.end(), std::make_pair(0, 1)), heard.changes.end());
    heard.changes.clear();
    paintLayer(m.get(), 1, 0xFFFFFFFF, 0, 0, 4, 4);
    EXPECT_NE(std::find(heard.changes.begin(), heard.changes.end(), std::make_pair(1, 1)), heard.changes.end());
    int resets = 0, loaded = 0;
    m->AddDocumentResetListener([](void*, void* u) { ++*static_cast<int*>(u); }, &resets);
    m->AddDocumentLoadedListener([](void*, void* u) { ++*static_cast<int*>(u); }, &loaded);
    EXPECT_EQ(resets, 1) << "called at once";
    EXPECT_EQ(loaded, 1);
    int created = 0;
    m->AddFloatingCreatedListener([](void*, void* u) { ++*static_cast<int*>(u); }, &created);
    EXPECT_EQ(created, 0) << "not called at once";
    // A new canvas size counts as a reset of the document, so these listeners hear it even though
    // the layers stay.
    m->SetCanvasSize(8, 8, 0, 1);
    EXPECT_EQ(resets, 2);
    Image picture = filledImage(5, 7, 0xFF00FF00);
    // The document takes the picture's size and drops its layers for a single one. The pixel at
    // (4, 6) checked below is the last of the 5 x 7 picture.
    m->ResetFromImage(picture.get());
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(m->GetLayerCount(), 1);
    EXPECT_EQ(m->GetWidth(), 5);
    EXPECT_EQ(nameOf(m.get(), 1), "Layer 1") << "the counter starts again";
    EXPECT_EQ(layerPixel(m.get(), 1, 4, 6), 0xFF00FF00u);
    m->RemoveLayerChangeListener(Heard::Listen, &heard);
}

TEST(LayerManager, TheBackgroundShowsBackdropAndLayersComposited) {
    Manager m(NewLayerManager(96, 64));
    m->NewLayerOnTop();
    m->NewLayerOnTop();
    paintLayer(m.get(), 1, 0xFF202020, 0, 0, 96, 64);
    paintLayer(m.get(), 2, 0x80FF0000, 10, 10, 60, 50);
    paintLayer(m.get(), 3, 0xC00000FF, 40, 0, 96, 30);
    m->SetLayerOpacity(3, 200);
    // Smaller than the canvas but of one colour, so the expected result is green all over however
    // the picture is fitted.
    Image backdropPicture = filledImage(12, 8, 0xFF00FF00);
    Image background(WrenImageCreate(96, 64, 1));
    // The middle layer is active, so the composite has to get the layers below it, the layer
    // itself and the one above it in the right order.
    m->SetActiveLayer(2);
    m->SetBackdropImage(backdropPicture.get());
    m->SetBackgroundImage(background.get());
    // Changed after the background was set: the composite must follow at once, since no Compose()
    // is called before the comparison.
    m->SetLayerOpacity(2, 150);
    // By hand: the backdrop, then every layer with its opacity.
    Image want = filledImage(96, 64, 0xFF00FF00);
    for (int i = 1; i <= 3; ++i) {
        Image layer(m->CopyLayerImage(i));
        WrenImageBlendOver(layer.get(), want.get(), m->GetLayerOpacity(i));
    }
    EXPECT_EQ(pixelsOf(background.get()), pixelsOf(want.get()));

    // A stroke on the active layer changes the composite only in its dirty rectangles.
    const std::vector<uint32_t> before = pixelsOf(background.get());
    PaintEngine* e = m->BeginPaint();
    ASSERT_NE(e, nullptr);
    Brush brush(5, 255);
    const PaintStrokePoint p[2] = {strokePoint(70, 55), strokePoint(80, 55)};
    PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush.params, p, 2, 0x00FFFF00, 0, 0, 255, 0);
    // While an engine is painting, the composite is brought up to date by this call; the layer
    // itself has not received the stroke yet.
    priv(m)->Compose();
    const std::vector<uint32_t> shown = pixelsOf(background.get());
    int changed = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            if (shown[size_t(y) * 96 + x] == before[size_t(y) * 96 + x]) continue;
            ++changed;
            EXPECT_TRUE(x >= 64 && y >= 32) << "outside the stroke's tiles " << x << "," << y;
        }
    // Without this, a stroke that never reached the background would pass the loop above.
    EXPECT_GT(changed, 0);
    m->EndPaint(e, 1);
    Image after = filledImage(96, 64, 0xFF00FF00);
    for (int i = 1; i <= 3; ++i) {
        Image layer(m->CopyLayerImage(i));
        WrenImageBlendOver(layer.get(), after.get(), m->GetLayerOpacity(i));
    }
    priv(m)->Compose();
    EXPECT_EQ(pixelsOf(background.get()), pixelsOf(after.get()));
    // Both images are declared after m and are freed before it, so the manager has to let go of
    // them first.
    m->SetBackgroundImage(nullptr);
    m->SetBackdropImage(nullptr);
}
