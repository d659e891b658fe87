// Undo records of engine steps and of document and selection resizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "engine_test_support.h"
#include "paint_fills.h"
#include "paint_selection.h"
#include "paint_undo.h"

using namespace engine_test;

namespace {

using Bytes = std::vector<uint8_t>;

// An engine over a document it owns through a holder, as a layer does, with a
// selection whose mask and texture exist.
struct Canvas {
    // A raw pointer because a resize takes its address and stores the new image there; e->document
    // then equals it again. Any pointer kept from before the resize is stale.
    WrenImage* holder;
    PaintEngine* e;
    Canvas(int w, int h, uint32_t fill) : holder(filledImage(w, h, fill).release()), e(PaintEngineCreate(holder)) {
        PaintSelection* s = PaintSelectionCreate(w, h);
        PaintEngineSetSelection(e, s);
        PaintSelectionRelease(s);
        // Closes whatever step the setup opened, so each test starts from an empty one and its
        // first record holds only its own changes.
        PaintEngineCommitStep(e);
    }
    // The engine goes first because it works on the holder's image without freeing it.
    ~Canvas() {
        PaintEngineDestroy(&e);
        WrenImageFree(holder);
    }
    PaintSelection* sel() { return e->selection; }
    uint32_t at(int x, int y) { return pixel(e->document, x, y); }
};

Bytes imageBytes(const WrenImage* im) {
    Bytes b(size_t(im->width) * im->height * 4);
    ImageToRaw(b.data(), im);
    return b;
}

// A missing plane gives an empty vector, so it equals another missing plane but differs from one
// that exists.
Bytes planeBytes(const CorvanePlane* p) {
    if (!p) return {};
    Bytes b(size_t(p->width) * p->height);
    PlaneToRaw(b.data(), p);
    return b;
}

// Everything an engine record restores.
struct State {
    // Mask bytes and offsets are compared separately: a restore that moved the offset into the
    // mask would select the same pixels and still count as different.
    Bytes document, alpha, mask, texture;
    int32_t offsetX, offsetY;
    uint32_t coversAll;
    explicit State(Canvas& c)
        : document(imageBytes(c.e->document)),
          alpha(planeBytes(c.e->alphaPlane)),
          mask(planeBytes(c.sel()->mask)),
          texture(planeBytes(c.sel()->texture)),
          offsetX(c.sel()->offsetX),
          offsetY(c.sel()->offsetY),
          coversAll(c.sel()->coversAll) {}
    bool operator==(const State& o) const {
        return document == o.document && alpha == o.alpha && mask == o.mask && texture == o.texture &&
               offsetX == o.offsetX && offsetY == o.offsetY && coversAll == o.coversAll;
    }
};

// Writing also closes the step, so a second call returns the empty record. The buffer is cut to
// the length reported as written, which makes a refused write an empty vector.
Bytes writeUndo(PaintEngine* e) {
    Bytes b(size_t(PaintEngineUndoSize(e)));
    b.resize(size_t(PaintEngineWriteUndo(e, b.data(), b.size())));
    return b;
}

// The top byte is widened to uint32_t before the shift, since shifting a byte of 0x80 or more by
// 24 would overflow int. Bytes F6 FF FF FF read as -10.
int32_t le32(const uint8_t* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

void putLe32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The terminating zero is part of the match, so a label followed by more text is not found. Bytes
// are compared with memcmp because records hold zeros throughout; SIZE_MAX means absent.
size_t find(const Bytes& b, const char* label) {
    const size_t n = std::strlen(label) + 1;
    for (size_t i = 0; i + n <= b.size(); ++i)
        if (std::memcmp(b.data() + i, label, n) == 0) return i;
    return SIZE_MAX;
}

// A step that changes pixels, the alpha plane, the mask with its offset, and the texture.
void changeEverything(Canvas& c) {
    PaintEngineSelectRectangle(c.e, 0, 4, 4, 30, 20);
    PaintEngineFill(c.e, 1, 1, 1, 1, 0x00FF8000, 255, 0);
    PaintEngineOffsetSelection(c.e, 5, -3);
    // Touching must come before the direct write: the record needs the plane's old bytes, and a
    // plain byte store tells the engine nothing. The texture below follows the same order.
    emblemkit::TouchAlphaPlane(c.e);
    byteAt(c.e->alphaPlane, 2, 3) = 17;
    emblemkit::SelectionTouchTexture(c.sel());
    byteAt(c.sel()->texture, 7, 1) = 200;
}

TEST(PaintUndo, EmptyStepAndRefusedRecords) {
    Canvas c(50, 40, 0xFF000000);
    // 17 bytes for "PaintEngine Undo" with its zero, 13 for "Quillby Undo" with its zero, and a
    // four-byte count at offset 30.
    EXPECT_EQ(PaintEngineUndoSize(c.e), 34u);
    const Bytes empty = writeUndo(c.e);
    ASSERT_EQ(empty.size(), 34u);
    EXPECT_EQ(std::memcmp(empty.data(), "PaintEngine Undo\0Quillby Undo\0\0\0\0", 34), 0);
    // Undo returns the bytes it consumed, so an empty record is accepted and differs from the
    // refusals below, which return 0.
    EXPECT_EQ(PaintEngineUndo(c.e, empty.data(), empty.size()), 34u);

    Bytes wrong = empty;
    wrong[3] = 'X';
    EXPECT_EQ(PaintEngineUndo(c.e, wrong.data(), wrong.size()), 0u);
    EXPECT_EQ(PaintEngineRedo(c.e, empty.data(), 0), 0u);
    EXPECT_EQ(PaintEngineRedo(c.e, nullptr, 34), 0u);
    EXPECT_EQ(PaintEngineUndo(nullptr, empty.data(), 34), 0u);
    EXPECT_EQ(PaintEngineUndoSize(nullptr), 0u);
}

TEST(PaintUndo, UndoThenRedoRestoresEveryPlane) {
    Canvas c(70, 50, 0xFF000000);
    const State before(c);
    changeEverything(c);

    // One byte short: nothing written and the step still open.
    const uint64_t size = PaintEngineUndoSize(c.e);
    Bytes shortBuffer(size_t(size - 1));
    EXPECT_EQ(PaintEngineWriteUndo(c.e, shortBuffer.data(), shortBuffer.size()), 0u);
    EXPECT_EQ(PaintEngineUndoSize(c.e), size);
    // A refused write must leave the tiles marked, or the retry would produce a record without
    // them.
    ASSERT_TRUE(c.e->undoTracker->IsTileDirty(0, 0));

    const State after(c);
    // Guards the comparisons below: if the step had changed nothing, undo would seem to work
    // without doing anything.
    ASSERT_FALSE(after == before);
    const Bytes record = writeUndo(c.e);
    ASSERT_EQ(record.size(), size);
    // Tiles: the fill covered the whole 70 x 50 image except the offset step's
    // mask area; all six tiles changed (columns 32, 32, 6; rows 32, 18).
    const uint64_t n = uint64_t(le32(record.data() + 30));
    // The count at offset 30 is in two-byte units, hence 2 * n. Each plane section is a
    // zero-terminated label, some four-byte words and one byte per pixel: 19 + 8 = 27 for alpha,
    // 15 + 20 = 35 for the selection and 13 + 8 = 21 for the texture.
    EXPECT_EQ(size, 34 + 2 * n + (27 + 70 * 50) + (35 + 70 * 50) + (21 + 70 * 50));
    EXPECT_EQ(c.e->alphaSnapshot, nullptr);
    EXPECT_EQ(c.sel()->savedMask, nullptr);
    EXPECT_EQ(PaintEngineUndoSize(c.e), 34u) << "writing closed the step";

    // The selection section stores the offsets' XOR.
    const size_t s = find(record, "Selection Undo");
    ASSERT_NE(s, SIZE_MAX);
    // The 15 skips the label and its zero. XOR lets one stored word serve both directions: with 0
    // before and 5 after it holds 5, which turns 5 into 0 on undo and 0 into 5 on redo.
    EXPECT_EQ(le32(record.data() + s + 15 + 4), before.offsetX ^ after.offsetX);
    EXPECT_EQ(le32(record.data() + s + 15 + 8), before.offsetY ^ after.offsetY);

    EXPECT_EQ(PaintEngineUndo(c.e, record.data(), record.size()), record.size());
    EXPECT_TRUE(State(c) == before);
    EXPECT_EQ(PaintEngineUndoSize(c.e), 34u) << "undo leaves no step open";
    EXPECT_EQ(PaintEngineRedo(c.e, record.data(), record.size()), record.size());
    EXPECT_TRUE(State(c) == after);
    // Undoing again from the same bytes shows that neither direction uses up the record.
    EXPECT_EQ(PaintEngineUndo(c.e, record.data(), record.size()), record.size());
    EXPECT_TRUE(State(c) == before);
}

TEST(PaintUndo, CoversAllFlagChangeRoundTrips) {
    Canvas c(40, 40, 0xFF000000);
    ASSERT_EQ(c.sel()->coversAll, 1u);
    // The rectangle turns the flag from 1 to 0, so undo has to bring back the "no selection" state
    // as well as the mask.
    PaintEngineSelectRectangle(c.e, 0, 1, 1, 5, 5);
    ASSERT_EQ(c.sel()->coversAll, 0u);
    const Bytes record = writeUndo(c.e);
    PaintEngineUndo(c.e, record.data(), record.size());
    EXPECT_EQ(c.sel()->coversAll, 1u);
    PaintEngineRedo(c.e, record.data(), record.size());
    EXPECT_EQ(c.sel()->coversAll, 0u);
}

TEST(PaintUndo, CommitStepClosesWithoutRecord) {
    Canvas c(40, 40, 0xFF000000);
    PaintEngineFill(c.e, 1, 1, 1, 1, 0x00FFFFFF, 255, 0);
    emblemkit::TouchAlphaPlane(c.e);
    PaintEngineCommitStep(c.e);
    EXPECT_EQ(c.e->alphaSnapshot, nullptr);
    EXPECT_EQ(PaintEngineUndoSize(c.e), 34u);
    // The tracker's snapshot took the new pixels: the next step's old tiles are white.
    PaintEngineFill(c.e, 1, 1, 1, 1, 0x00000000, 255, 0);
    const Bytes record = writeUndo(c.e);
    EXPECT_EQ(c.at(3, 3), 0xFF000000u);
    EXPECT_EQ(PaintEngineUndo(c.e, record.data(), record.size()), record.size());
    // The canvas began black, so white can only come from the state at the commit; a snapshot
    // still holding the first pixels would give black here.
    EXPECT_EQ(c.at(3, 3), 0xFFFFFFFFu);
}

// Applies every cut and every raised count of a record to a fresh canvas.
template <class Apply>
void abuse(const Bytes& record, const std::vector<size_t>& countOffsets, Apply apply) {
    // Every proper prefix is tried, from empty to one byte short. Callers apply them all to one
    // canvas, so each try runs on the state the last one left, and only the number of bytes
    // consumed is checked.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        Bytes b(record.begin(), record.begin() + ptrdiff_t(cut));
        EXPECT_LE(apply(b), cut) << "cut at " << cut;
    }
    // One off in both directions, the two ends of the signed range, a size just above 65536, and
    // 0x40000000, which wraps to 0 in 32 bits when multiplied by four bytes per pixel.
    const int32_t raised[] = {-1, 1, 0x7FFFFFFF, int32_t(0x80000000u), 65537, 0x40000000};
    for (size_t at : countOffsets)
        for (int32_t v : raised) {
            Bytes b = record;
            // Added as unsigned so that it wraps instead of overflowing: 40 raised by 0x7FFFFFFF
            // becomes 0x80000027, a negative count. The same word is then set to the value itself.
            putLe32(b.data() + at, int32_t(uint32_t(le32(b.data() + at)) + uint32_t(v)));
            EXPECT_LE(apply(b), b.size()) << "word at " << at << " raised by " << v;
            putLe32(b.data() + at, v);
            EXPECT_LE(apply(b), b.size()) << "word at " << at << " set to " << v;
        }
}

TEST(PaintUndo, DamagedRecordsReadNothingPastTheirLength) {
    Canvas c(40, 36, 0xFF000000);
    changeEverything(c);
    const Bytes record = writeUndo(c.e);
    std::vector<size_t> counts = {30};
    for (const char* label : {"Special Alpha Undo", "Texture Undo"}) {
        // Points just past the label's zero, at the first of the two words that precede the plane
        // bytes.
        const size_t at = find(record, label) + std::strlen(label) + 1;
        counts.push_back(at);
        counts.push_back(at + 4);
    }
    const size_t s = find(record, "Selection Undo") + 15;
    // Skips the words at +4 and +8, which hold the offsets and have no bearing on how much is
    // read.
    counts.push_back(s + 12);
    counts.push_back(s + 16);
    abuse(record, counts, [&](Bytes& b) {
        // Each try over an owned copy so that nothing outside the record is read.
        auto* copy = new uint8_t[b.size() + 1];
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!b.empty()) std::memcpy(copy, b.data(), b.size());
        const uint64_t got = PaintEngineUndo(c.e, copy, b.size());
        delete[] copy;
        return got;
    });

    Canvas r(30, 20, 0xFF00FF00);
    // a is the present canvas and bnds the new one in the same coordinates, 14 x 11: two pixels
    // added at the left and top, the rest cropped.
    const int32_t a[4] = {0, 0, 30, 20}, bnds[4] = {-2, -2, 12, 9};
    Bytes image(size_t(PaintEngineResizeUndoSize(r.e)));
    ASSERT_EQ(PaintEngineWriteResizeUndo(r.e, a, bnds, 0, image.data(), image.size()), image.size());
    // 73 and 77 are the last two words of the 81-byte front part. After it come 30 * 20 * 4 = 2400
    // pixel bytes and the 19-byte alpha label, which puts the alpha plane's two words at 2500 and
    // 2504.
    abuse(image, {73, 77, 81 + 30 * 20 * 4 + 19, 81 + 30 * 20 * 4 + 23}, [&](Bytes& b) {
        auto* copy = new uint8_t[b.size() + 1];
        if (!b.empty()) std::memcpy(copy, b.data(), b.size());
        const uint64_t got = PaintEngineUndoResize(r.e, &r.holder, copy, b.size());
        delete[] copy;
        return got;
    });
    Bytes selection(size_t(SelectionResizeUndoSize(r.sel())));
    ASSERT_EQ(SelectionWriteResizeUndo(r.sel(), a, bnds, 0, selection.data(), selection.size()), selection.size());
    const size_t t = find(selection, "Texture Undo") + 13;
    // The selection record has 55 bytes in front; after them the section is laid out as in a step
    // record, with a 15-byte label and the words at +12 and +16.
    abuse(selection, {55 + 15 + 12, 55 + 15 + 16, t, t + 4}, [&](Bytes& b) {
        auto* copy = new uint8_t[b.size() + 1];
        if (!b.empty()) std::memcpy(copy, b.data(), b.size());
        const uint64_t got = SelectionUndoResize(r.sel(), copy, b.size());
        delete[] copy;
        return got;
    });
    // The engine still paints into a document that matches its trackers.
    EXPECT_EQ(r.e->width, r.e->document->width);
    EXPECT_EQ(r.e->alphaPlane->width, r.e->document->width);
    EXPECT_EQ(PaintEngineFill(r.e, 1, 1, 1, 1, 0, 255, 0), 1);
}

TEST(PaintUndo, LargerCanvasUndoesAndRedoes) {
    Canvas c(40, 30, 0xFF123456);
    PaintEngineSelectRectangle(c.e, 0, 0, 0, 40, 30);  // everything, but through the mask
    PaintEngineCommitStep(c.e);
    const State before(c);
    WrenImage* const old = c.holder;
    // The new canvas is 60 x 40 and starts at (-10, -5), so old pixel (0, 0) lands on (10, 5) and
    // the last one, (39, 29), on (49, 34).
    const int32_t a[4] = {0, 0, 40, 30}, b[4] = {-10, -5, 50, 35};

    const uint64_t imageSize = PaintEngineResizeUndoSize(c.e);
    // 81 bytes in front, four bytes per pixel, then the alpha section: 81 + 4800 + 27 + 1200 =
    // 6108.
    EXPECT_EQ(imageSize, 81u + 4 * 40 * 30 + 27 + 40 * 30);
    Bytes imageRecord(static_cast<size_t>(imageSize));
    EXPECT_EQ(PaintEngineWriteResizeUndo(c.e, a, b, 0, imageRecord.data(), imageSize - 1), 0u);
    // The record is written before the resize because it stores the old pixels, which the resize
    // replaces.
    ASSERT_EQ(PaintEngineWriteResizeUndo(c.e, a, b, 0, imageRecord.data(), imageSize), imageSize);
    const uint64_t selectionSize = SelectionResizeUndoSize(c.sel());
    EXPECT_EQ(selectionSize, 55u + 35 + 40 * 30 + 21 + 40 * 30);
    Bytes selectionRecord(static_cast<size_t>(selectionSize));
    ASSERT_EQ(SelectionWriteResizeUndo(c.sel(), a, b, 0, selectionRecord.data(), selectionSize), selectionSize);
    EXPECT_EQ(std::memcmp(imageRecord.data() + paint_resize_record::kTilesLabel, "Quillby Undo", 13), 0);
    EXPECT_EQ(le32(imageRecord.data() + paint_resize_record::kCanvas), -10);

    ASSERT_EQ(PaintEngineResize(c.e, &c.holder, a, b, 0), 1);
    // The engine's resize and the selection's are separate calls with separate records; both need
    // the same rectangles for the mask to keep fitting the document.
    ASSERT_EQ(SelectionResize(c.sel(), a, b, 0), 1);
    EXPECT_NE(c.holder, old);
    EXPECT_EQ(c.e->document, c.holder);
    EXPECT_EQ(c.e->width, 60);
    EXPECT_EQ(c.e->height, 40);
    EXPECT_EQ(c.at(0, 0), 0u) << "the new area is as created";
    EXPECT_EQ(c.at(10, 5), 0xFF123456u);
    EXPECT_EQ(c.at(49, 34), 0xFF123456u);
    EXPECT_EQ(c.at(50, 35), 0u);
    EXPECT_EQ(byteAt(c.sel()->mask, 0, 0), 0);
    EXPECT_EQ(byteAt(c.sel()->mask, 10, 5), 255);
    EXPECT_EQ(c.sel()->mask->width, 60);
    EXPECT_EQ(PaintEngineFill(c.e, 1, 1, 1, 1, 0x00FFFFFF, 255, 0), 1) << "the engine paints the new image";
    EXPECT_EQ(c.at(12, 7), 0xFFFFFFFFu);
    // Closes the fill's step before undo swaps the image. The fill itself must vanish, since undo
    // restores the pixels stored in the record.
    PaintEngineCommitStep(c.e);

    EXPECT_EQ(PaintEngineUndoResize(c.e, &c.holder, imageRecord.data(), imageSize), imageSize);
    EXPECT_EQ(SelectionUndoResize(c.sel(), selectionRecord.data(), selectionSize), selectionSize);
    EXPECT_TRUE(State(c) == before);
    EXPECT_EQ(c.e->width, 40);

    // Redo repeats the resize from the fields at the front, so it consumes 60 bytes of the image
    // record and 55 of the selection's and never reaches the stored pixels.
    EXPECT_EQ(PaintEngineRedoResize(c.e, &c.holder, imageRecord.data(), imageSize), 60u);
    EXPECT_EQ(SelectionRedoResize(c.sel(), selectionRecord.data(), selectionSize), 55u);
    EXPECT_EQ(c.e->width, 60);
    EXPECT_EQ(c.at(10, 5), 0xFF123456u);
    EXPECT_EQ(byteAt(c.sel()->mask, 10, 5), 255);

    // A holder that is not the engine's, or a wrong label, changes nothing.
    WrenImage* other = filledImage(4, 4, 0).release();
    EXPECT_EQ(PaintEngineUndoResize(c.e, &other, imageRecord.data(), imageSize), 0u);
    WrenImageFree(other);
    imageRecord[0] = 'p';
    // The holder is the right one this time, so the altered first byte alone causes the refusal.
    EXPECT_EQ(PaintEngineUndoResize(c.e, &c.holder, imageRecord.data(), imageSize), 0u);
    EXPECT_EQ(c.e->width, 60);
}

TEST(PaintUndo, ScaledResize) {
    Canvas c(40, 20, 0xFF000000);
    // Left half red, right half blue; the alpha plane follows the same halves.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            pixel(c.e->document, x, y) = x < 20 ? 0xFF0000FFu : 0xFFFF0000u;
            byteAt(c.e->alphaPlane, x, y) = x < 20 ? 10 : 250;
        }
    const int32_t a[4] = {0, 0, 40, 20}, b[4] = {0, 0, 20, 10};
    // The last argument asks for scaling. A plain crop to 20 x 10 would keep only the left half,
    // and (17, 8) would show the left colour; scaled, it comes from around (34, 16) in the right
    // half.
    ASSERT_EQ(PaintEngineResize(c.e, &c.holder, a, b, 1), 1);
    EXPECT_EQ(c.e->width, 20);
    // The sampled points lie well away from the seam, now at x = 10, where scaling may blend the
    // halves.
    EXPECT_EQ(c.at(2, 2), 0xFF0000FFu);
    EXPECT_EQ(c.at(17, 8), 0xFFFF0000u);
    EXPECT_EQ(byteAt(c.e->alphaPlane, 2, 2), 10);
    EXPECT_EQ(byteAt(c.e->alphaPlane, 17, 8), 250);
    EXPECT_EQ(c.e->alphaPlane->width, 20);
}

TEST(PaintUndo, RefusedResizeChangesNothing) {
    Canvas c(40, 20, 0xFF000000);
    WrenImage* const doc = c.holder;
    // Addresses are kept and not just contents, so a refused resize may not even swap a buffer for
    // an equal one.
    auto* const tracker = c.e->documentTracker;
    auto* const alpha = c.e->alphaPlane;
    CorvanePlane* const mask = c.sel()->mask;
    const int32_t a[4] = {0, 0, 40, 20};
    // In turn: zero width, a width of 65537, a height of -1, and a width of 4294967295, which a
    // signed 32-bit subtraction cannot hold.
    const int32_t refused[][4] = {{5, 0, 5, 20}, {0, 0, 65537, 20}, {0, 3, 10, 2}, {INT32_MIN, 0, INT32_MAX, 20}};
    for (const auto& b : refused)
        for (int32_t scale : {0, 1}) {
            EXPECT_EQ(PaintEngineResize(c.e, &c.holder, a, b, scale), 0);
            EXPECT_EQ(SelectionResize(c.sel(), a, b, scale), 0);
        }
    EXPECT_EQ(c.holder, doc);
    EXPECT_EQ(c.e->document, doc);
    EXPECT_EQ(c.e->documentTracker, tracker);
    EXPECT_EQ(c.e->alphaPlane, alpha);
    EXPECT_EQ(c.sel()->mask, mask);
    EXPECT_EQ(PaintEngineFill(c.e, 1, 1, 1, 1, 0x00FFFFFF, 255, 0), 1);
    // The last pixel of the 40 x 20 canvas, so painting still reaches the full old size.
    EXPECT_EQ(c.at(39, 19), 0xFFFFFFFFu);
}

}  // namespace
