// The paint engine end to end, as the paint view drives it: a 720 x 486
// document with a display image that follows every flushed change.
#include <gtest/gtest.h>

#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_test_support.h"
#include "paint_engine.h"

using namespace engine_test;

namespace {

// Holds a black document, a display image and the engine between them, and records in shown_ the
// rectangles the display's hook reports. A change travels from the document view through the
// engine's hook to the display, and from there to the recording hook.
class PaintScenario : public testing::Test {
protected:
    static constexpr int kWidth = 720, kHeight = 486;

    void SetUp() override {
        document_ = filledImage(kWidth, kHeight, 0xFF000000);
        // The display starts as transparent zeros while the document is opaque black, so a display
        // pixel that was refreshed can be told from one that was not touched.
        display_ = filledImage(kWidth, kHeight, 0x00000000);
        engine_.reset(PaintEngineCreate(document_.get()));
        ASSERT_TRUE(engine_);
        ASSERT_EQ(PaintEngineAttachDisplay(engine_.get(), display_.get()), 1);
        // The paint view hears of the display's changes through its own hook.
        auto* hook = static_cast<WrenChangeHook*>(WrenAlloc(sizeof(WrenChangeHook)));
        // A lambda without captures is needed to fit a plain function pointer, so the fixture
        // comes in through the hook's user field.
        hook->callback = [](WrenImage* view, WrenChangeHook* h) {
            int32_t r[4];
            WrenViewGetRect(view, r);
            static_cast<PaintScenario*>(h->user)->shown_.push_back({r[0], r[1], r[2], r[3]});
        };
        hook->user = this;
        // The hook is set after the engine attached, so shown_ holds nothing from the attaching
        // itself. The test does not free the hook after handing it over.
        WrenImageSetChangeHook(display_.get(), hook);
    }

    // Changes document pixels directly and pushes the rectangle, as a tool does.
    void paintDocument(std::vector<int32_t> rect, uint32_t colour) {
        // The rectangle is left, top, right, bottom with right and bottom excluded, as in the
        // rectangles that shown_ collects.
        for (int y = rect[1]; y < rect[3]; ++y)
            for (int x = rect[0]; x < rect[2]; ++x) pixel(document_.get(), x, y) = colour;
        // The view call expects the last column and row included, hence the minus one: {100, 50,
        // 140, 90} becomes {100, 50, 139, 89}.
        const int32_t inclusive[4] = {rect[0], rect[1], rect[2] - 1, rect[3] - 1};
        // The restriction must come before the flush, because the flush announces the view's
        // current rectangle. Without it the change would not be confined to what was painted.
        ASSERT_TRUE(WrenViewRestrictRect(engine_->documentView, inclusive));
        WrenViewFlush(engine_->documentView);
    }

    // The images are declared before the engine, so they are destroyed after it; the engine still
    // uses both while it shuts down.
    Image document_, display_;
    Engine engine_;
    std::vector<std::vector<int32_t>> shown_;
};

}  // namespace

TEST_F(PaintScenario, FlushedChangesReachTheDisplay) {
    paintDocument({100, 50, 140, 90}, 0xFF2040FF);
    // One flush gives one notification, however many rows the rectangle has.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], (std::vector<int32_t>{100, 50, 140, 90})) << "the display is told the changed rectangle";
    EXPECT_EQ(pixel(display_.get(), 100, 50), 0xFF2040FFu);
    EXPECT_EQ(pixel(display_.get(), 139, 89), 0xFF2040FFu);
    EXPECT_EQ(pixel(display_.get(), 99, 50), 0u) << "nothing outside the rectangle";
    EXPECT_EQ(pixel(display_.get(), 140, 89), 0u);

    // The display's tracker pushes what it collected through the same road.
    shown_.clear();
    const int32_t rect[4] = {700, 470, 720, 486};
    // Tiles are 32 pixels wide and high. Column 700 falls in tile 21, which starts at 672, and row
    // 470 in tile 14, which starts at 448. The far edges, 736 and 512, are cut to the image size
    // 720 x 486.
    engine_->displayTracker->MarkRect(rect);
    PaintEngineUpdateDisplay(engine_.get());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], (std::vector<int32_t>{672, 448, 720, 486})) << "the tiles it touched, clipped to the image";
    EXPECT_EQ(pixel(display_.get(), 719, 485), 0xFF000000u);
    // Tile (22, 15) is the last one of the 720 x 486 image. The update must clear its mark, or the
    // next update would push it again.
    EXPECT_EQ(engine_->displayTracker->IsTileDirty(22, 15), 0);

    // A refresh of everything shows the whole document.
    shown_.clear();
    PaintEngineRefreshAll(engine_.get());
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(pixel(display_.get(), 0, 0), 0xFF000000u);
}

TEST_F(PaintScenario, AttachingTwiceAndDetaching) {
    WrenChangeHook* hook = document_->changeHook;
    ASSERT_NE(hook, nullptr);
    // The hook carries the engine as its user, which tells whose hook sits on the document.
    EXPECT_EQ(hook->user, engine_.get());
    const int refs = display_->extraReferences;
    EXPECT_EQ(PaintEngineAttachDisplay(engine_.get(), display_.get()), 1);
    EXPECT_EQ(document_->changeHook, hook) << "the same display again changes nothing";
    // Attaching the same display again must not take a second reference, since a single detach
    // below brings the count to 0.
    EXPECT_EQ(display_->extraReferences, refs);

    EXPECT_EQ(PaintEngineAttachDisplay(engine_.get(), nullptr), 1);
    EXPECT_EQ(document_->changeHook, nullptr) << "detaching frees the hook";
    EXPECT_EQ(engine_->display, nullptr);
    EXPECT_EQ(engine_->displayTracker, nullptr);
    EXPECT_EQ(display_->extraReferences, 0);
    // With the display detached, a flushed change has no way to it, so the recording hook hears
    // nothing.
    paintDocument({0, 0, 4, 4}, 0xFFFFFFFF);
    EXPECT_TRUE(shown_.empty());
    // Detaching answers 1 when a display was attached and 0 when there was none.
    EXPECT_EQ(PaintEngineAttachDisplay(engine_.get(), nullptr), 0);

    // Another engine's hook on the document is not this engine's to free.
    Engine other(PaintEngineCreate(document_.get()));
    ASSERT_EQ(PaintEngineAttachDisplay(other.get(), display_.get()), 1);
    // The order matters: this engine attaches last, so the document's single hook slot holds its
    // hook when the other engine is destroyed.
    ASSERT_EQ(PaintEngineAttachDisplay(engine_.get(), display_.get()), 1);
    WrenChangeHook* mine = document_->changeHook;
    other.reset();
    EXPECT_EQ(document_->changeHook, mine);
}

TEST_F(PaintScenario, DestroyingAFullEngineGivesEverythingBack) {
    PaintSelection* sel = PaintSelectionCreate(kWidth, kHeight);
    PaintEngineSetSelection(engine_.get(), sel);
    PaintSelectionRelease(sel);
    Image clone = filledImage(32, 32, 0);
    PaintEngineSetCloneImage(engine_.get(), clone.get());
    // The same image serves as clone image and as source, so the engine must give back more than
    // one use of it for the count to reach 0.
    PaintEngineSetSourceImage(engine_.get(), clone.get(), 1, 1);
    Plane texture = filledPlane(kWidth, kHeight, 127);
    PaintEngineSetTexture(engine_.get(), texture.get());
    // Setting the flag by hand makes the commit do its work although nothing was painted.
    engine_->uncommitted = 1;
    PaintEngineCommit(engine_.get());  // makes the coverage plane
    PaintEngineCancel(engine_.get());  // snapshots of the alpha plane and the selection
    // Takes the place of a stamp left by a brush preview. The test does not free it, so the
    // engine's destruction has to.
    engine_->lastStamp = static_cast<int32_t*>(calloc(4, sizeof(int32_t)));
    // Makes sure the plane really exists; otherwise its release below would go untested.
    ASSERT_NE(engine_->coverage, nullptr);

    engine_.reset();
    // The document outlives the engine, so a hook left on it would point to a destroyed user.
    EXPECT_EQ(document_->changeHook, nullptr);
    EXPECT_EQ(document_->extraReferences, 0);
    EXPECT_EQ(display_->extraReferences, 0);
    EXPECT_EQ(clone->extraReferences, 0);
    // Anything still held would be reported by the leak checker of the host build.
}

#include "paint_brush.h"

TEST_F(PaintScenario, AWhiteStrokeShowsFirstAndLandsAtTheCommit) {
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    // The points are 10 pixels apart and the brush is 9 wide, so the engine has to place dabs
    // between them for the line to have no gaps.
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 10));
    PaintEngineStrokeSegment(engine_.get(), 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0,
                             0, 255, 0);
    EXPECT_FALSE(shown_.empty()) << "the display was told";
    for (int x = 10; x <= 200; ++x) {
        ASSERT_EQ(pixel(display_.get(), x, 10), 0xFFFFFFFFu) << "display " << x;
        // Until the commit the stroke exists on the display alone; the document must still be
        // black at the same places.
        ASSERT_EQ(pixel(document_.get(), x, 10), 0xFF000000u) << "document before the commit " << x;
    }
    PaintEngineCommit(engine_.get());
    for (int x = 10; x <= 200; ++x) ASSERT_EQ(pixel(document_.get(), x, 10), 0xFFFFFFFFu) << "document " << x;
    // Nothing 6 pixels or more off the path changed.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The path runs along row 10 from column 10 to 200. Rows 4 and 16 and columns 4 and
            // 206 are the first at a distance of 6. The rim in between is not checked, since the
            // brush edge may partly cover it.
            const bool off = y <= 4 || y >= 16 || x <= 4 || x >= 206;
            if (off) {
                ASSERT_EQ(pixel(document_.get(), x, y), 0xFF000000u) << x << "," << y;
            }
        }
    EXPECT_EQ(pixel(display_.get(), 100, 10), 0xFFFFFFFFu) << "the display shows the committed document";
    EXPECT_EQ(engine_->uncommitted, 0);
    // The commit finishes the stroke but leaves its tiles marked, so that an undo record can still
    // be written afterwards.
    EXPECT_TRUE(engine_->undoTracker->IsTileDirty(0, 0)) << "the stroke's tiles wait for the undo record";
}

#include "paint_selection.h"

TEST_F(PaintScenario, AnEmptyOrFullSelectionNeverBlocksTheStroke) {
    PaintSelection* sel = PaintSelectionCreate(kWidth, kHeight);
    PaintEngineSetSelection(engine_.get(), sel);
    PaintSelectionRelease(sel);
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 10));
    // Selecting nothing and selecting everything must both mean no restriction. If an empty
    // selection were taken literally, the first pass would paint nothing.
    for (void (*select)(PaintEngine*) : {PaintEngineSelectNone, PaintEngineSelectAll}) {
        // Painting the document black again keeps the white line of the first pass from satisfying
        // the second.
        WrenImageFillPixel(document_.get(), 0xFF000000);
        select(engine_.get());
        PaintEngineStrokeSegment(engine_.get(), 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF,
                                 0, 0, 255, 0);
        PaintEngineCommit(engine_.get());
        for (int x = 10; x <= 200; ++x) ASSERT_EQ(pixel(document_.get(), x, 10), 0xFFFFFFFFu) << x;
    }
}

#include "paint_undo.h"

TEST_F(PaintScenario, TheStrokesUndoRecordTakesItBackAndRedoesIt) {
    std::vector<uint8_t> black(size_t(kWidth) * kHeight * 4), white;
    // The reference has to be taken before the stroke; the undo is compared with it byte for byte.
    ImageToRaw(black.data(), document_.get());
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 10));
    PaintEngineStrokeSegment(engine_.get(), 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0,
                             0, 255, 0);
    // Measuring commits the pending dabs first.
    std::vector<uint8_t> record(size_t(PaintEngineUndoSize(engine_.get())));
    ASSERT_GT(record.size(), 34u);
    // The returned length must equal the measured size, which shows that measuring and writing
    // agree about the contents.
    ASSERT_EQ(PaintEngineWriteUndo(engine_.get(), record.data(), record.size()), record.size());
    // This copy just gives the buffer its size; the next line overwrites it with the painted
    // document.
    white = black;
    ImageToRaw(white.data(), document_.get());
    // Guards the comparisons below: if the stroke had changed nothing, undo and redo would pass
    // without doing any work.
    ASSERT_NE(white, black);

    // Emptied here so that the later check on shown_ counts notifications from the undo, not from
    // the stroke.
    shown_.clear();
    // The return value is the number of record bytes used, and the whole record must be consumed.
    EXPECT_EQ(PaintEngineUndo(engine_.get(), record.data(), record.size()), record.size());
    std::vector<uint8_t> now(black.size());
    ImageToRaw(now.data(), document_.get());
    EXPECT_EQ(now, black) << "the document is black again, byte for byte";
    EXPECT_EQ(pixel(display_.get(), 100, 10), 0xFF000000u) << "and the display shows it";
    EXPECT_FALSE(shown_.empty());

    // The same buffer is passed to undo and then to redo, so it has to be kept unchanged by the
    // caller in between.
    EXPECT_EQ(PaintEngineRedo(engine_.get(), record.data(), record.size()), record.size());
    ImageToRaw(now.data(), document_.get());
    EXPECT_EQ(now, white);
    EXPECT_EQ(pixel(display_.get(), 100, 10), 0xFFFFFFFFu);
}

#include "free_transform.h"

TEST_F(PaintScenario, ACopyOfTheStrokeFloatsMovesUndoesAndCommits) {
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 10));
    PaintEngineStrokeSegment(engine_.get(), 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0,
                             0, 255, 0);
    // Measuring the undo record also commits the stroke. Without that step the band copied from
    // the document below would still be black.
    std::vector<uint8_t> step(size_t(PaintEngineUndoSize(engine_.get())));
    ASSERT_EQ(PaintEngineWriteUndo(engine_.get(), step.data(), step.size()), step.size());

    // The stroke's band lifted as a floating picture over the same place.
    Image copy(WrenImageCreate(210, 20, 1));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 210; ++x) pixel(copy.get(), x, y) = pixel(document_.get(), x, y);
    // release() hands the picture over to the transform, which owns it from here on. It covers
    // columns 0 to 209 and rows 0 to 19, and so contains the stroke along row 10.
    FreeTransform* floating = FreeTransformCreate(0, 0, 210, 20, copy.release(), 1);
    std::vector<uint8_t> begin(size_t(FreeTransformLifeRecordSize(floating, 1)));
    ASSERT_EQ(FreeTransformWriteLifeRecord(floating, 1, begin.data(), int64_t(begin.size())), int64_t(begin.size()));
    // Rendering puts the picture into the engine as pending paint: it shows on the display, while
    // the document waits for the commit.
    FreeTransformRenderIntoEngine(engine_.get(), floating, 1, 1, 1, 1, 255);
    EXPECT_EQ(pixel(display_.get(), 100, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(display_.get(), 100, 30), 0xFF000000u);

    // Moving by 20 rows takes the line from row 10 to row 30. The call is not given the engine, so
    // the display follows at the rerender below.
    ASSERT_EQ(PaintEngineTransformMoveBy(floating, 0, 20), 1);
    std::vector<uint8_t> change(size_t(FreeTransformChangeRecordSize(floating)));
    // The change record is 641 bytes long, and undo and redo report the same number when they have
    // consumed it.
    ASSERT_EQ(FreeTransformWriteChangeRecord(floating, change.data(), int64_t(change.size())), 641);
    FreeTransformRerender(engine_.get(), floating);
    EXPECT_EQ(pixel(display_.get(), 100, 30), 0xFFFFFFFFu) << "the copy shows 20 pixels down";
    EXPECT_EQ(pixel(display_.get(), 100, 10), 0xFFFFFFFFu) << "over the stroke it was lifted from";
    EXPECT_EQ(pixel(document_.get(), 100, 30), 0xFF000000u) << "not yet in the document";

    // Undo of the change puts the copy back in place; redo moves it again.
    ASSERT_EQ(FreeTransformUndoRecord(&floating, change.data(), int64_t(change.size())), 641);
    // The record calls take the address of the pointer and may replace the object, so the
    // transform is used through this variable and no older copy of it.
    FreeTransformRerender(engine_.get(), floating);
    EXPECT_EQ(pixel(display_.get(), 100, 30), 0xFF000000u);
    EXPECT_EQ(pixel(display_.get(), 100, 10), 0xFFFFFFFFu);
    ASSERT_EQ(FreeTransformRedoRecord(&floating, change.data(), int64_t(change.size())), 641);
    FreeTransformRerender(engine_.get(), floating);
    EXPECT_EQ(pixel(display_.get(), 100, 30), 0xFFFFFFFFu);

    // Here the floating picture lands in the document at its last position, the one redo restored.
    PaintEngineCommit(engine_.get());
    for (int x = 10; x <= 200; ++x) {
        ASSERT_EQ(pixel(document_.get(), x, 10), 0xFFFFFFFFu) << "the stroke " << x;
        ASSERT_EQ(pixel(document_.get(), x, 30), 0xFFFFFFFFu) << "and its copy " << x;
    }
    // The moved band ends at row 39, so row 45 must still be black.
    EXPECT_EQ(pixel(document_.get(), 100, 45), 0xFF000000u);
    FreeTransformDestroy(&floating);
}

#include "private_layer_manager.h"
#include "td_testsupport.h"

// The paint view's document: two layers in a manager over a display image.
TEST(PaintScenarioLayers, AStrokeOnTheUpperLayerShowsOverTheLowerAndUndoes) {
    td_test::TempDir dir;
    // The undo file lives in the temporary directory, which is declared first and so is removed
    // after the manager has been deleted at the end.
    LayerManager* m = NewLayerManagerWithUndoFile(720, 486, dir.file("logo").c_str());
    ASSERT_NE(m, nullptr);
    Image black = filledImage(720, 486, 0xFF000000);
    // The test keeps ownership of the black image; the manager gets a plain pointer. Layers count
    // from 1.
    m->ReplaceLayerImage(black.get(), 1);
    ASSERT_TRUE(m->NewLayerOnTop());
    ASSERT_EQ(m->GetActiveLayer(), 2);
    Image display(WrenImageCreate(720, 486, 1));
    // From here on the manager draws its combined layers into this image, which stays the property
    // of the test.
    m->SetBackgroundImage(display.get());
    EXPECT_EQ(pixel(display.get(), 100, 10), 0xFF000000u) << "layer 1 shows";

    // The engine belongs to the paint session: it paints on the active layer 2 and is given back
    // through EndPaint, not destroyed by the test.
    PaintEngine* e = m->BeginPaint();
    ASSERT_NE(e, nullptr);
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 10));
    PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0, 0, 255, 0);
    // Before EndPaint the pending stroke reaches the display by this explicit call. The
    // static_cast is not checked at run time, so it relies on the factory making a
    // PrivateLayerManager.
    static_cast<PrivateLayerManager*>(m)->Compose();
    EXPECT_EQ(pixel(display.get(), 100, 10), 0xFFFFFFFFu) << "the stroke shows while it is painted";
    m->EndPaint(e, 1);
    Image upper(m->CopyLayerImage(2));
    EXPECT_EQ(pixel(upper.get(), 100, 10), 0xFFFFFFFFu) << "on layer 2";
    // Away from the stroke the upper layer is fully transparent, which is why the black of layer 1
    // shows there on the display.
    EXPECT_EQ(pixel(upper.get(), 100, 40), 0u);
    Image lower(m->CopyLayerImage(1));
    EXPECT_EQ(pixel(lower.get(), 100, 10), 0xFF000000u) << "layer 1 untouched";
    EXPECT_EQ(pixel(display.get(), 100, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(display.get(), 100, 40), 0xFF000000u);

    ASSERT_TRUE(m->CanUndo());
    m->Undo();
    EXPECT_EQ(pixel(display.get(), 100, 10), 0xFF000000u) << "undone";
    // The copy taken earlier is a snapshot and does not follow the undo, so the layer has to be
    // copied again.
    upper.reset(m->CopyLayerImage(2));
    EXPECT_EQ(pixel(upper.get(), 100, 10), 0u);
    m->Redo();
    EXPECT_EQ(pixel(display.get(), 100, 10), 0xFFFFFFFFu) << "redone";
    // The manager lets go of the display image before it is deleted.
    m->SetBackgroundImage(nullptr);
    DeleteLayerManager(&m);
    EXPECT_EQ(m, nullptr);
}

TEST(PaintScenarioLayers, APastedPictureFloatsOverTheStrokeCommitsAndUndoesBackToTheStroke) {
    td_test::TempDir dir;
    LayerManager* m = NewLayerManagerWithUndoFile(720, 486, dir.file("logo").c_str());
    Image black = filledImage(720, 486, 0xFF000000);
    m->ReplaceLayerImage(black.get(), 1);
    PaintEngine* e = m->BeginPaint();
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    // Row 243 is the middle of the 486 rows, so the line runs under the place where a centred
    // picture will land.
    for (int x = 10; x <= 400; x += 10) path.push_back(strokePoint(x, 243));
    PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0, 0, 255, 0);
    m->EndPaint(e, 1);
    Image stroked(m->CopyLayerImage(1));
    std::vector<uint8_t> bare(size_t(720) * 486 * 4);
    ImageToRaw(bare.data(), stroked.get());

    // The manager takes over the pasted picture. Centred, its 100 x 50 pixels start at (720 - 100)
    // / 2 = 310 and (486 - 50) / 2 = 218 and cover columns 310 to 409. The stroke ends near column
    // 400, so the picture hides its right end, while (200, 243) stays free.
    ASSERT_TRUE(m->PasteAsFloating(filledImage(100, 50, 0xFF0000FF).release(), 1, 1, 1, 1, 255));
    ASSERT_TRUE(m->CommitFloatingSelection());
    Image pasted(m->CopyLayerImage(1));
    EXPECT_EQ(pixel(pasted.get(), 360, 243), 0xFF0000FFu) << "the picture over the stroke, centred";
    EXPECT_EQ(pixel(pasted.get(), 200, 243), 0xFFFFFFFFu) << "the stroke beside it";
    // Commit and paste are separate undo steps, so it takes two calls to get back to the stroke; a
    // third would go on to the stroke itself.
    m->Undo();  // the commit
    m->Undo();  // the paste
    EXPECT_FALSE(m->HasFloatingSelection());
    Image back(m->CopyLayerImage(1));
    std::vector<uint8_t> now(bare.size());
    ImageToRaw(now.data(), back.get());
    EXPECT_EQ(now, bare) << "the bare stroke, byte for byte";
    DeleteLayerManager(&m);
}

#include "datakeep.h"

TEST(PaintScenarioLayers, TheTwoLayerDocumentWithItsStrokeSavesAndLoads) {
    td_test::TempDir dir;
    LayerManager* m = NewLayerManager(720, 486);
    Image black = filledImage(720, 486, 0xFF000000);
    m->ReplaceLayerImage(black.get(), 1);
    m->NewLayerOnTop();
    PaintEngine* e = m->BeginPaint();
    Brush brush(9, 255);
    std::vector<PaintStrokePoint> path;
    for (int x = 10; x <= 200; x += 10) path.push_back(strokePoint(x, 10));
    PaintEngineStrokeSegment(e, 1, 1, 1, 1, &brush.params, path.data(), int32_t(path.size()), 0x00FFFFFF, 0, 0, 255, 0);
    m->EndPaint(e, 1);
    // The bridge never hands out handle 0 (to the plug-in it means none).
    const int placeholder = DkOpenNumbered(nullptr, dir.file("placeholder").c_str(), 0, 0, 1);
    // The placeholder is opened first and kept open, so that the document's database gets a handle
    // above 0.
    const int db = DkOpenNumbered(nullptr, dir.file("logo.pdb").c_str(), 0, 0, 1);
    ASSERT_GT(db, 0);
    ASSERT_TRUE(m->SaveDocument(db));
    // The second manager starts with another size on purpose: loading must replace its 16 x 16
    // document with the saved one.
    LayerManager* back = NewLayerManager(16, 16);
    ASSERT_TRUE(back->LoadDocument(db));
    // Both handles are closed before the layers are compared, so the loaded document must not
    // depend on the open file.
    DkClose(db);
    DkClose(placeholder);
    ASSERT_EQ(back->GetLayerCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        Image a(m->CopyLayerImage(i)), b(back->CopyLayerImage(i));
        // Four bytes per pixel make 720 * 486 * 4 = 1,399,680 bytes per layer, and each layer is
        // compared whole, transparent pixels included.
        std::vector<uint8_t> ra(720 * 486 * 4), rb(720 * 486 * 4);
        ImageToRaw(ra.data(), a.get());
        ImageToRaw(rb.data(), b.get());
        EXPECT_EQ(ra, rb) << "layer " << i;
    }
    DeleteLayerManager(&m);
    DeleteLayerManager(&back);
}
