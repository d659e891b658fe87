// The engine context: creation, channels, the selection record, setters,
// sources, commit and cancel.
#include <gtest/gtest.h>

#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "engine_test_support.h"
#include "paint_engine.h"

using namespace engine_test;

namespace {

// Test compositors: one counts its regions, one paints them white, one reads
// the alpha plane under every pixel of the region at document coordinates, as
// the paint modes' compositors do.
int gRegions = 0;
// Leaves the pixels alone, so a test can count composited regions without changing the document.
void countRegions(PaintEngine*, WrenImage*) { ++gRegions; }

// Takes its limits from the region itself, because regions at the right and bottom edges of a
// document can be smaller than the others.
void paintWhite(PaintEngine*, WrenImage* region) {
    ++gRegions;
    for (int y = 0; y < region->height; ++y)
        for (int x = 0; x < region->width; ++x) pixel(region, x, y) = 0xFFFFFFFF;
}

// The view's rectangle is in document coordinates with right and bottom exclusive, while pixels
// are addressed from the region's own corner. In a region starting at (32, 0), document pixel (33,
// 2) is region pixel (1, 2). The alpha plane must cover the whole rectangle, since nothing here
// checks its size.
void alphaPlaneIntoRegion(PaintEngine* e, WrenImage* region) {
    int32_t r[4];
    WrenViewGetRect(region, r);
    for (int y = r[1]; y < r[3]; ++y)
        for (int x = r[0]; x < r[2]; ++x)
            pixel(region, x - r[0], y - r[1]) = uint32_t(byteAt(e->alphaPlane, x, y)) << 24;
}

// Puts x + y into the alpha byte and x * 7 + y * 13 below it. Pixel (17, 11) has 28 and 262, which
// makes 0x1C000106. At the sizes used here the sum stays below 65,536, so red is 0.
Image patternImage(int w, int h) {
    Image im(WrenImageCreate(w, h, 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixel(im.get(), x, y) = uint32_t(x * 7 + y * 13) | uint32_t((x + y) & 255) << 24;
    return im;
}

// Pending work as a stroke leaves it: a marked rectangle and the flag.
void pend(PaintEngine* e, PaintRegionCompositor compositor, std::vector<int32_t> rect) {
    // The compositor belongs to the pending work: the commit calls it for the marked tiles and
    // then puts RefreshDocumentRegion back.
    e->settings.current.compositor = compositor;
    e->documentTracker->MarkRect(rect.data());
    e->uncommitted = 1;
}

}  // namespace

TEST(PaintEngine, CreationKeepsAlphaPlaneAndSources) {
    Image doc = patternImage(70, 50);
    // Taken before the engine exists, for comparison after its destruction.
    const int before = doc->extraReferences;
    Engine e(PaintEngineCreate(doc.get()));
    ASSERT_TRUE(e);
    EXPECT_EQ(PaintEngineGetWidth(e.get()), 70);
    EXPECT_EQ(PaintEngineGetHeight(e.get()), 50);
    ASSERT_NE(e->alphaPlane, nullptr);
    ASSERT_EQ(e->alphaPlane->width, 70);
    // The alpha plane starts as a copy of the alpha byte of each pixel.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) ASSERT_EQ(byteAt(e->alphaPlane, x, y), pixel(doc.get(), x, y) >> 24);
    EXPECT_EQ(e->source, doc.get());
    EXPECT_EQ(e->smearSource, doc.get());
    EXPECT_NE(e->undoTracker, nullptr);
    EXPECT_EQ(e->settings.current.compositor, &RefreshDocumentRegion);

    // The clone and smear sources each hold a reference of their own.
    Image foreign = filledImage(8, 8, 0);
    // These counts already include the engine's two references to its own document, one as clone
    // source and one as smear source.
    const int docRefs = doc->extraReferences, foreignRefs = foreign->extraReferences;
    PaintEngineSetCloneImage(e.get(), foreign.get());
    // Only the clone source has moved to the foreign image, so the document loses one reference
    // and keeps the one for smearing.
    EXPECT_EQ(doc->extraReferences, docRefs - 1);
    EXPECT_EQ(foreign->extraReferences, foreignRefs + 1);
    PaintEngineSetSourceImage(e.get(), foreign.get(), 0, 0);
    EXPECT_EQ(foreign->extraReferences, foreignRefs + 2);
    // Null means the engine's own document, not no source at all. Both sources return to it and
    // take their references again.
    PaintEngineSetCloneImage(e.get(), nullptr);
    PaintEngineSetSourceImage(e.get(), nullptr, 1, 7);
    EXPECT_EQ(e->source, doc.get());
    EXPECT_EQ(foreign->extraReferences, foreignRefs) << "the foreign image lost the engine's references";
    EXPECT_EQ(doc->extraReferences, docRefs);
    EXPECT_EQ(PaintEngineSetSourceImage(e.get(), nullptr, 3, 9), 1);
    // The 3 passed in is stored as 1: the flag keeps only whether the argument was set.
    EXPECT_EQ(e->smearFlags[0], 1);
    // The engine goes first while doc still holds the image, so its reference count can be read
    // afterwards.
    e.reset();
    EXPECT_EQ(doc->extraReferences, before) << "destroying the engine gives back every reference";
}

TEST(PaintEngine, AlphaPlaneAlwaysHasTheDocumentSize) {
    Image doc = filledImage(64, 64, 0x40102030);
    // Much smaller than the document on purpose: the 7 can fill only the first 10 x 10 pixels of
    // the alpha plane.
    Plane small = filledPlane(10, 10, 7);
    Engine e(PaintEngineCreateWithAlphaPlane(doc.get(), small.get()));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->alphaPlane->width, 64);
    ASSERT_EQ(e->alphaPlane->height, 64);
    EXPECT_EQ(byteAt(e->alphaPlane, 9, 9), 7);
    EXPECT_EQ(byteAt(e->alphaPlane, 10, 0), 0x40) << "the rest from the image's alpha";
    // Unlike PaintEngineCreate, this way of creating an engine sets neither a clone nor a smear
    // source.
    EXPECT_EQ(e->source, nullptr);
    EXPECT_EQ(e->smearSource, nullptr);

    // A commit over the whole document reads the alpha plane at every pixel.
    pend(e.get(), alphaPlaneIntoRegion, {0, 0, 64, 64});
    PaintEngineCommit(e.get());
    // The farthest corner lies well outside the 10 x 10 plane. Had the engine kept the small plane
    // as it was, the compositor would have read past its end here.
    EXPECT_EQ(pixel(doc.get(), 63, 63), 0x40000000u);
    EXPECT_EQ(pixel(doc.get(), 0, 0), 0x07000000u);

    // Sharing another engine's alpha: that plane over the common area.
    Image smallDoc = filledImage(10, 10, 0x11000000);
    Engine other(PaintEngineCreate(smallDoc.get()));
    Image second = filledImage(64, 64, 0x22000000);
    Engine shared(PaintEngineCreateSharingAlpha(other.get(), second.get()));
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->alphaPlane->width, 64);
    // 0x11 comes from the other engine's document and 0x22, outside its 10 x 10 pixels, from the
    // second image's own alpha.
    EXPECT_EQ(byteAt(shared->alphaPlane, 9, 9), 0x11);
    EXPECT_EQ(byteAt(shared->alphaPlane, 40, 40), 0x22);
    EXPECT_EQ(PaintEngineCreateSharingAlpha(nullptr, second.get()), nullptr);
    EXPECT_EQ(PaintEngineCreateWithAlphaPlane(nullptr, small.get()), nullptr);
}

TEST(PaintEngine, PlanesOfAnotherSizeSetOnlyTheCommonArea) {
    Image doc = filledImage(64, 64, 0x80000000);
    Engine e(PaintEngineCreate(doc.get()));
    PaintSelection* sel = PaintSelectionCreate(64, 64);
    PaintEngineSetSelection(e.get(), sel);
    // The engine took its own reference, so the test can give up the first one and still use sel
    // for as long as the engine keeps it.
    PaintSelectionRelease(sel);
    Plane small = filledPlane(10, 10, 200);

    // Kind 7 is the selection mask, kind 8 the engine's alpha plane and kind 9 the selection's
    // texture. All three keep the document's size when given a smaller plane, but they differ in
    // what happens outside it.
    ASSERT_EQ(PaintEngineSetChannel(e.get(), 7, small.get()), 1);
    ASSERT_EQ(sel->mask->width, 64);
    EXPECT_EQ(byteAt(sel->mask, 9, 9), 200);
    EXPECT_EQ(byteAt(sel->mask, 10, 10), 0) << "kind 7: nothing selected outside the plane";
    EXPECT_EQ(sel->coversAll, 0u);

    ASSERT_EQ(PaintEngineSetChannel(e.get(), 8, small.get()), 1);
    ASSERT_EQ(e->alphaPlane->width, 64);
    EXPECT_EQ(byteAt(e->alphaPlane, 9, 9), 200);
    EXPECT_EQ(byteAt(e->alphaPlane, 10, 10), 0x80) << "kind 8: the rest unchanged";
    EXPECT_EQ(e->alphaChanged, 1);
    ASSERT_NE(e->alphaSnapshot, nullptr);
    // PaintEngineCancel restores the alpha plane from this snapshot, so it has to hold the old
    // 0x80 and not the new 200.
    EXPECT_EQ(byteAt(e->alphaSnapshot, 0, 0), 0x80) << "snapshot taken before the change";

    ASSERT_EQ(PaintEngineSetChannel(e.get(), 9, small.get()), 1);
    ASSERT_EQ(sel->texture->width, 64);
    EXPECT_EQ(byteAt(sel->texture, 9, 9), 200);
    EXPECT_EQ(byteAt(sel->texture, 10, 10), 255) << "kind 9: the rest unchanged";
    EXPECT_EQ(sel->textureChanged, 1);

    pend(e.get(), alphaPlaneIntoRegion, {0, 0, 64, 64});
    PaintEngineCommit(e.get());
    // The commit sees the alpha plane as SetChannel left it, with 200 inside the small plane's
    // area.
    EXPECT_EQ(pixel(doc.get(), 5, 5), 200u << 24);
}

TEST(PaintEngine, ChannelKinds) {
    Image doc = patternImage(40, 30);
    Engine e(PaintEngineCreate(doc.get()));
    // Kinds 0 to 3 are the bytes of a pixel from the lowest up: blue, green, red, alpha. For
    // 0x1C000106 at (17, 11) they give 6, 1, 0 and 28.
    for (int kind = 0; kind < 4; ++kind) {
        Plane p(PaintEngineCopyChannel(e.get(), kind));
        ASSERT_TRUE(p);
        EXPECT_EQ(byteAt(p.get(), 17, 11), uint8_t(pixel(doc.get(), 17, 11) >> (8 * kind))) << kind;
    }
    // Kinds 7 and 9 live in the selection, so without one there is nothing to copy. Kind 4 names
    // no channel.
    EXPECT_EQ(PaintEngineCopyChannel(e.get(), 7), nullptr) << "no selection";
    EXPECT_EQ(PaintEngineCopyChannel(e.get(), 9), nullptr);
    EXPECT_EQ(PaintEngineCopyChannel(e.get(), 4), nullptr);
    Plane alpha(PaintEngineCopyChannel(e.get(), 8));
    EXPECT_TRUE(CorvanePlanesEqual(alpha.get(), e->alphaPlane));

    Plane red = filledPlane(40, 30, 0x5A);
    // Kind 2 is written straight into the document's pixels, in the byte at bit 16.
    EXPECT_EQ(PaintEngineSetChannel(e.get(), 2, red.get()), 1);
    EXPECT_EQ((pixel(doc.get(), 3, 3) >> 16) & 255, 0x5Au);
    EXPECT_EQ(PaintEngineSetChannel(e.get(), 5, red.get()), 0);
    EXPECT_EQ(PaintEngineSetChannel(e.get(), 7, red.get()), 0) << "kind 7 without a selection";
    EXPECT_EQ(PaintEngineSetChannel(e.get(), 9, red.get()), 0);
}

TEST(PaintEngine, SelectionKindSeven) {
    Image doc = filledImage(100, 100, 0xFF000000);
    Engine e(PaintEngineCreate(doc.get()));
    PaintSelection* sel = PaintSelectionCreate(100, 100);
    EXPECT_EQ(sel->references, 1);
    // The engine adds a reference of its own, and the test keeps the first one until its last
    // line.
    PaintEngineSetSelection(e.get(), sel);
    EXPECT_EQ(sel->references, 2);

    // An all-zero plane selects none, which covers all.
    Plane zero = filledPlane(100, 100, 0);
    ASSERT_EQ(PaintEngineSetChannel(e.get(), 7, zero.get()), 1);
    EXPECT_EQ(sel->coversAll, 1u);
    // Starts at a value no plane byte can have, so the 255 below must have been written by the
    // call.
    int32_t v = -1;
    EXPECT_TRUE(CorvanePlaneIsUniform(sel->mask, &v));
    EXPECT_EQ(v, 255);

    // The mask at offset (10, 20) in document coordinates.
    CorvanePlaneFill(sel->mask, 0);
    // The block lies at the mask's own corner, with 77 to 86 from left to right. The offsets set
    // below are what move it within the document.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) byteAt(sel->mask, x, y) = uint8_t(77 + x);
    sel->coversAll = 0;
    sel->offsetX = 10;
    sel->offsetY = 20;
    // The mask was changed directly, behind the selection's functions, so the stored bounds must
    // be marked as out of date.
    sel->boundsValid = 0;
    Plane placed(PaintEngineCopyChannel(e.get(), 7));
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->width, 100);
    // Document point (10, 20) is mask point (0, 0) with 77, and (19, 29) is mask point (9, 9) with
    // 86. The copy applies the offset and fills what lies outside the block with 0.
    EXPECT_EQ(byteAt(placed.get(), 10, 20), 77);
    EXPECT_EQ(byteAt(placed.get(), 19, 29), 86);
    EXPECT_EQ(byteAt(placed.get(), 0, 0), 0);
    EXPECT_EQ(byteAt(placed.get(), 20, 20), 0);
    EXPECT_EQ(byteAt(placed.get(), 10, 30), 0);
    int32_t b[4];
    EXPECT_EQ(PaintEngineUpdateSelectionBounds(e.get(), b), sel);
    // The bounds are in document coordinates with right and bottom exclusive: the ten columns 10
    // to 19 end at 20.
    EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{10, 20, 20, 30}));

    // Another plane replaces the mask at offset 0.
    ASSERT_EQ(PaintEngineSetChannel(e.get(), 7, placed.get()), 1);
    // The plane passed in is already in document coordinates. A leftover offset would shift it a
    // second time.
    EXPECT_EQ(sel->offsetX, 0);
    EXPECT_EQ(byteAt(sel->mask, 10, 20), 77);
    EXPECT_EQ(sel->coversAll, 0u);
    // The bounds are not worked out along with the new mask but left for the next
    // PaintEngineUpdateSelectionBounds.
    EXPECT_EQ(sel->boundsValid, 0u);

    PaintEngineDropSelection(e.get());
    // Dropping gives back only the engine's reference, so the selection lives on and its mask can
    // be copied without an engine.
    EXPECT_EQ(sel->references, 1);
    Plane copy(PaintSelectionCopyMask(sel, 7));
    EXPECT_TRUE(CorvanePlanesEqual(copy.get(), sel->mask));
    EXPECT_EQ(PaintSelectionCopyMask(sel, 8), nullptr);
    PaintSelectionRelease(sel);
}

TEST(PaintEngine, CropPlane) {
    Plane p(CorvanePlaneCreate(100, 100));
    // The values run from 1 to 250, so a 0 after the crop can only be newly added border.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) byteAt(p.get(), x, y) = uint8_t(1 + (x + y) % 250);
    // CropPlane may put another plane behind the pointer, so the smart pointer lets go of the old
    // one first and takes whatever comes back.
    CorvanePlane* raw = p.release();
    ASSERT_EQ(CropPlane(&raw, -5, -5, 95, 95), 1);
    p.reset(raw);
    ASSERT_EQ(p->width, 100);
    ASSERT_EQ(p->height, 100);
    EXPECT_EQ(byteAt(p.get(), 5, 5), 1) << "old (0, 0)";
    // The rectangle starts at -5, which shifts the contents by five: new (99, 99) is old (94, 94),
    // with 1 + 188 = 189.
    EXPECT_EQ(byteAt(p.get(), 99, 99), uint8_t(1 + 188 % 250)) << "old (94, 94)";
    // Covers the top five rows and the left five columns, which lie outside the old plane.
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(byteAt(p.get(), i, k), 0);
            ASSERT_EQ(byteAt(p.get(), k, i), 0);
        }
    // Left equals right, so the width is 0 and the crop is refused. Here raw only borrows the
    // plane that p owns.
    EXPECT_EQ(CropPlane(&raw, 10, 10, 10, 20), 0) << "empty rectangle";
    CorvanePlane* none = nullptr;
    EXPECT_EQ(CropPlane(&none, 0, 0, 5, 5), 0);
}

TEST(PaintEngine, SelectionCropKeepsSnapshotsTheirSize) {
    PaintSelection* sel = PaintSelectionCreate(50, 40);
    // A single marked point, to follow through both crops.
    byteAt(sel->mask, 10, 10) = 9;
    // Without snapshots: the ones taken during the crop already have the new size.
    PaintSelectionCrop(sel, 10, 10, 30, 25);
    // From 10 to 30 and 10 to 25 leaves 20 x 15, and the mark moves from (10, 10) to (0, 0).
    ASSERT_EQ(sel->mask->width, 20);
    ASSERT_NE(sel->savedMask, nullptr);
    EXPECT_EQ(sel->savedMask->width, 20);
    EXPECT_EQ(sel->savedMask->height, 15);
    EXPECT_EQ(byteAt(sel->savedMask, 0, 0), 9);
    ASSERT_NE(sel->savedTexture, nullptr);
    EXPECT_EQ(sel->savedTexture->height, 15);
    // With snapshots: all four planes are cropped once.
    PaintSelectionCropBy(sel, -2, 0, 10, 5);
    // The last two arguments of PaintSelectionCropBy are a size, not a corner: with a right edge
    // of 10 and a left edge of -2 the width would be 12.
    EXPECT_EQ(sel->mask->width, 10);
    EXPECT_EQ(sel->savedMask->width, 10);
    // Starting two columns further left moves the mark from 0 to 2. A snapshot cropped twice would
    // have it at 4.
    EXPECT_EQ(byteAt(sel->savedMask, 2, 0), 9);
    EXPECT_EQ(byteAt(sel->mask, 0, 0), 0);
    PaintSelectionRelease(sel);
}

TEST(PaintEngine, SettersCommitOnlyOnChange) {
    Image doc = filledImage(64, 64, 0);
    Engine e(PaintEngineCreate(doc.get()));
    // Each entry calls one setter with the value already in place and with a different one. Adding
    // 1 to a byte always gives another value, since 255 wraps to 0.
    struct Setter {
        const char* name;
        void (*same)(PaintEngine*);
        void (*other)(PaintEngine*);
    } setters[] = {
        {"opacity", [](PaintEngine* p) { PaintEngineSetOpacity(p, p->settings.opacity); },
         [](PaintEngine* p) { PaintEngineSetOpacity(p, uint8_t(p->settings.opacity + 1)); }},
        {"second opacity", [](PaintEngine* p) { PaintEngineSetSecondOpacity(p, p->settings.secondOpacity); },
         [](PaintEngine* p) { PaintEngineSetSecondOpacity(p, uint8_t(p->settings.secondOpacity + 1)); }},
        {"texture strength", [](PaintEngine* p) { PaintEngineSetTextureStrength(p, p->settings.textureStrength); },
         [](PaintEngine* p) { PaintEngineSetTextureStrength(p, uint8_t(p->settings.textureStrength + 1)); }},
        {"colour", [](PaintEngine* p) { PaintEngineSetColour(p, p->settings.colour); },
         [](PaintEngine* p) { PaintEngineSetColour(p, p->settings.colour + 1); }},
        {"second colour", [](PaintEngine* p) { PaintEngineSetSecondColour(p, p->settings.secondColour); },
         [](PaintEngine* p) { PaintEngineSetSecondColour(p, p->settings.secondColour + 1); }},
        {"channels", [](PaintEngine* p) { PaintEngineSetChannelMask(p, 1, 1, 1, 1); },
         [](PaintEngine* p) { PaintEngineSetChannelMask(p, 1, 1, 1, 0); }},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        // Sets a known mask before any work is pending. The "channels" entry needs all four set
        // for its same value, and a change made after pend would already commit the dabs.
        PaintEngineSetChannelMask(e.get(), 1, 1, 1, 1);
        gRegions = 0;
        // The rectangle fits into one tile, so one composite means exactly one region.
        pend(e.get(), countRegions, {0, 0, 10, 10});
        s.same(e.get());
        EXPECT_EQ(gRegions, 0);
        EXPECT_EQ(e->uncommitted, 1) << "the same value leaves the dabs pending";
        // Pending dabs must be composited with the settings they were painted with, so a real
        // change commits them before the new value counts.
        s.other(e.get());
        EXPECT_EQ(gRegions, 1) << "another value composites them";
        EXPECT_EQ(e->uncommitted, 0);
        EXPECT_EQ(e->settings.current.compositor, &RefreshDocumentRegion);
    }
    // The last entry of the table switched off the fourth channel, which is alpha.
    EXPECT_EQ(e->settings.alphaEnabled, 0);
}

TEST(PaintEngine, CancelRestoresExactlyTheChangedTiles) {
    Image doc = patternImage(100, 70);
    // The pattern depends only on the coordinates, so a second call gives an untouched reference.
    Image original = patternImage(100, 70);
    Engine e(PaintEngineCreate(doc.get()));
    gRegions = 0;
    // Marks two tiles that don't touch, the first by a rectangle and the second by its column and
    // row, so the commit makes two composites.
    pend(e.get(), paintWhite, {0, 0, 10, 10});
    e->documentTracker->MarkTile(2, 1);
    PaintEngineCommit(e.get());
    EXPECT_EQ(gRegions, 2);
    EXPECT_EQ(pixel(doc.get(), 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(doc.get(), 70, 40), 0xFFFFFFFFu);
    // The commit passes the tiles it composited on to the undo tracker, which tells the cancel
    // what to restore.
    EXPECT_TRUE(e->undoTracker->IsTileDirty(2, 1));
    // A change in a tile nobody marked is not the cancel's to undo.
    pixel(doc.get(), 40, 5) = 0x12345678;

    PaintEngineCancel(e.get());
    auto sameAsOriginal = [&](int x, int y) { return pixel(doc.get(), x, y) == pixel(original.get(), x, y); };
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            if (!(x == 40 && y == 5)) {
                ASSERT_TRUE(sameAsOriginal(x, y)) << x << "," << y;
            }
    EXPECT_EQ(pixel(doc.get(), 40, 5), 0x12345678u);
    // The cancel clears the undo tracker, so the second cancel below finds no tile to restore and
    // must leave every pixel as it is, including the one changed by hand.
    EXPECT_FALSE(e->undoTracker->IsTileDirty(2, 1));

    Image afterFirst(PaintEngineDuplicateImage(e.get()));
    PaintEngineCancel(e.get());
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(pixel(doc.get(), x, y), pixel(afterFirst.get(), x, y));
}

TEST(PaintEngine, CancelRestoresAlphaPlaneAndSelection) {
    Image doc = filledImage(64, 64, 0x80000000);
    Engine e(PaintEngineCreate(doc.get()));
    PaintSelection* sel = PaintSelectionCreate(64, 64);
    PaintEngineSetSelection(e.get(), sel);
    PaintSelectionRelease(sel);
    PaintEngineCancel(e.get());  // a checkpoint: the snapshots exist
    ASSERT_NE(e->alphaSnapshot, nullptr);
    ASSERT_NE(sel->savedMask, nullptr);

    Plane some = filledPlane(64, 64, 0);
    // One byte other than 0 is needed, because kind 7 takes an all-zero plane as no selection and
    // would make it cover everything.
    byteAt(some.get(), 3, 3) = 200;
    PaintEngineSetChannel(e.get(), 8, some.get());
    PaintEngineSetChannel(e.get(), 7, some.get());
    EXPECT_EQ(sel->coversAll, 0u);
    PaintEngineCancel(e.get());
    EXPECT_EQ(byteAt(e->alphaPlane, 3, 3), 0x80);
    EXPECT_EQ(byteAt(e->alphaPlane, 0, 0), 0x80);
    // Besides the mask's bytes, the flag comes back too. Without it, the restored mask of 255s
    // would still count as a partial selection.
    EXPECT_EQ(sel->coversAll, 1u);
    EXPECT_EQ(byteAt(sel->mask, 0, 0), 255);
}

TEST(PaintEngine, CloneSourceFields) {
    Image doc = filledImage(16, 16, 0);
    Engine e(PaintEngineCreate(doc.get()));
    const PaintPoint offset{3, -4}, origin{7, 8};
    PaintEngineSetCloneSource(e.get(), nullptr, &offset);
    // The 5 is stored as a tile flag of 1, just as the smear flag is reduced to 0 or 1.
    EXPECT_EQ(PaintEngineSetCloneOrigin(e.get(), &origin, 5), e.get());
    EXPECT_EQ(e->sourceOffsetX, 3);
    EXPECT_EQ(e->sourceOffsetY, -4);
    EXPECT_EQ(e->sourceOriginX, 7);
    EXPECT_EQ(e->sourceTile, 1);
    // A null origin keeps the stored point of 7 and 8, but the tile flag is still updated.
    PaintEngineSetCloneOrigin(e.get(), nullptr, 0);
    EXPECT_EQ(e->sourceOriginY, 8);
    EXPECT_EQ(e->sourceTile, 0);

    // A saved source comes back at the commit.
    Image floating = filledImage(4, 4, 0);
    // Moves the engine's reference into savedSource without adding one. The source field is then
    // refilled with a counted reference to the floating image, which the commit must release.
    e->savedSource = e->source;
    e->savedSourceOffsetX = 11;
    e->savedSourceSet = 1;
    e->source = WrenImageAddRef(floating.get());
    // No tile is marked, so this flag alone tells the commit that there is work to finish.
    e->uncommitted = 1;
    PaintEngineCommit(e.get());
    EXPECT_EQ(e->source, doc.get());
    EXPECT_EQ(e->sourceOffsetX, 11);
    EXPECT_EQ(e->savedSourceSet, 0);
    // Back to 0 extra references: the commit released the temporary source when it put the saved
    // one back.
    EXPECT_EQ(floating->extraReferences, 0);
}

TEST(PaintEngine, LoadAndDuplicate) {
    Image doc = filledImage(20, 20, 0);
    Engine e(PaintEngineCreate(doc.get()));
    Image source = patternImage(20, 20);
    PaintEngineLoadImage(e.get(), source.get());
    // The pixels are copied into the engine's own document, which stays the same image, and the
    // alpha plane is refreshed from them. At (13, 4) the colour part is 91 + 52 = 143 and the
    // alpha 17.
    EXPECT_EQ(pixel(doc.get(), 13, 4), pixel(source.get(), 13, 4));
    EXPECT_EQ(byteAt(e->alphaPlane, 13, 4), pixel(source.get(), 13, 4) >> 24);
    Image copy(PaintEngineDuplicateImage(e.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), doc.get());
    EXPECT_EQ(pixel(copy.get(), 19, 19), pixel(doc.get(), 19, 19));
}

TEST(PaintEngine, NullArgumentsDoNothing) {
    EXPECT_EQ(PaintEngineCreate(nullptr), nullptr);
    EXPECT_EQ(PaintEngineDestroy(nullptr), nullptr);
    PaintEngine* none = nullptr;
    // Destroy takes the address of the caller's pointer, so both a null address and a null pointer
    // behind it are tried.
    EXPECT_EQ(PaintEngineDestroy(&none), nullptr);
    // Calls without an expectation pass by simply returning.
    PaintEngineReleaseStrokeState(nullptr);
    EXPECT_EQ(PaintEngineAttachDisplay(nullptr, nullptr), 0);
    EXPECT_EQ(PaintEngineGetImage(nullptr), nullptr);
    EXPECT_EQ(PaintEngineCopyChannel(nullptr, 0), nullptr);
    EXPECT_EQ(PaintEngineSetChannel(nullptr, 0, nullptr), 0);
    PaintEngineSetOpacity(nullptr, 1);
    PaintEngineSetCloneImage(nullptr, nullptr);
    EXPECT_EQ(PaintEngineSetCloneOrigin(nullptr, nullptr, 0), nullptr);
    PaintEngineCommit(nullptr);
    PaintEngineCancelAndUpdate(nullptr);
    PaintEngineRefreshAll(nullptr);
    RefreshDocumentRegion(nullptr, nullptr);
    PaintSelectionRelease(nullptr);
    EXPECT_EQ(PaintSelectionCopyMask(nullptr, 7), nullptr);
    DisplayChangeHook(nullptr, nullptr);
    Image doc = filledImage(8, 8, 0);
    Engine e(PaintEngineCreate(doc.get()));
    // With a real engine, a null plane or image must be refused too.
    EXPECT_EQ(PaintEngineSetChannel(e.get(), 0, nullptr), 0);
    PaintEngineLoadImage(e.get(), nullptr);
}

#include "paint_module.h"

TEST(PaintModule, AttachRecordsTheInstance) {
    // Only the addresses of the two variables matter, as two distinct instance values.
    int instance = 0, other = 0;
    // The second argument follows the reason codes of a Windows DLL entry point: 1 is process
    // attach, 2 thread attach and 0 process detach.
    EXPECT_EQ(PaintModuleAttach(&other, 2, nullptr), 0) << "only the process attach counts";
    EXPECT_EQ(PaintModuleAttach(&instance, 1, nullptr), 1);
    EXPECT_EQ(GetPaintModuleInstance(), &instance);
    EXPECT_EQ(PaintModuleAttach(&other, 0, nullptr), 0);
    // A detach leaves the recorded instance in place, and the address passed with it is ignored.
    EXPECT_EQ(GetPaintModuleInstance(), &instance);
}
