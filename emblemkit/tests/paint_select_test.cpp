// Selection operations: combine modes, shapes, wands, similar, grow, the
// selection brush and the copy of the selection.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dirty_rectangle_layer.h"
#include "engine_test_support.h"
#include "paint_selection.h"

using namespace engine_test;

namespace {

// Fixture for one engine with one selection over a filled document. The document is declared
// before the engine, so it exists when the engine is created from it and is destroyed after it.
// sel is a borrowed pointer that lets tests read mask bytes and flags directly, while changes go
// through the engine's functions.
struct Selecting {
    Image doc;
    Engine e;
    PaintSelection* sel = nullptr;
    Selecting(int w, int h, uint32_t fill = 0xFF000000) : doc(filledImage(w, h, fill)), e(PaintEngineCreate(doc.get())) {
        sel = PaintSelectionCreate(w, h);
        PaintEngineSetSelection(e.get(), sel);
        // The fixture drops its own reference here but goes on reading sel, so the engine's
        // reference is what keeps the selection alive until e is destroyed.
        PaintSelectionRelease(sel);
    }
    // Left, top, right, bottom, with right and bottom exclusive: a 20 x 20 rectangle at (10, 5)
    // reads {10, 5, 30, 25}.
    std::vector<int32_t> bounds() {
        int32_t b[4];
        PaintEngineGetSelectionBounds(e.get(), b);
        return {b[0], b[1], b[2], b[3]};
    }
    // Counts raw mask bytes above 0 and looks at neither the offset nor coversAll. With nothing
    // selected the mask is still full, so a 100 x 80 selection then counts 8000.
    int count() {
        int n = 0;
        for (int y = 0; y < sel->mask->height; ++y)
            for (int x = 0; x < sel->mask->width; ++x) n += byteAt(sel->mask, x, y) != 0;
        return n;
    }
};

using Rect = std::vector<int32_t>;

}  // namespace

// The rows share one engine and run in order, each starting from the state the row before it left,
// so moving or removing a row changes the numbers expected after it.
TEST(PaintSelect, CommandsAndCombineModes) {
    Selecting s(100, 80);
    struct Step {
        const char* what;
        void (*run)(PaintEngine*);
        // This flag tells "no selection" from "everything selected": both have 8000 mask bytes set
        // and the same bounds, but the first has the flag at 1 and the second at 0.
        uint32_t coversAll;
        int selected;  // mask bytes above 0
        Rect bounds;
    } steps[] = {
        {"none", PaintEngineSelectNone, 1, 8000, {0, 0, 100, 80}},
        {"all", PaintEngineSelectAll, 0, 8000, {0, 0, 100, 80}},
        {"none again", PaintEngineSelectNone, 1, 8000, {0, 0, 100, 80}},
        {"invert of nothing: still nothing", PaintEngineInvertSelection, 1, 8000, {0, 0, 100, 80}},
        {"a rectangle, corners swapped", [](PaintEngine* p) { PaintEngineSelectRectangle(p, 0, 30, 25, 10, 5); }, 0, 400,
         {10, 5, 30, 25}},
        {"add a rectangle", [](PaintEngine* p) { PaintEngineSelectRectangle(p, 1, 50, 50, 60, 60); }, 0, 500,
         {10, 5, 60, 60}},
        {"intersect", [](PaintEngine* p) { PaintEngineSelectRectangle(p, 3, 0, 0, 20, 100); }, 0, 200, {10, 5, 20, 25}},
        {"offset by (5, -3)", [](PaintEngine* p) { PaintEngineOffsetSelection(p, 5, -3); }, 0, 200, {15, 2, 25, 22}},
        {"invert applies the offset", PaintEngineInvertSelection, 0, 7800, {0, 0, 100, 80}},
        {"subtract everything: nothing", [](PaintEngine* p) { PaintEngineSelectRectangle(p, 2, -5, -5, 200, 200); }, 1,
         8000, {0, 0, 100, 80}},
        {"mode 4 changes nothing", [](PaintEngine* p) { PaintEngineSelectRectangle(p, 4, 0, 0, 5, 5); }, 1, 8000,
         {0, 0, 100, 80}},
    };
    // The counts follow from the areas: 20 x 20 gives 400, the separate 10 x 10 square makes 500,
    // and keeping only x below 20 leaves 10 x 20 = 200. Offsetting moves the bounds but not the
    // count, and inverting then gives 8000 - 200 = 7800.
    for (const Step& st : steps) {
        st.run(s.e.get());
        EXPECT_EQ(s.sel->coversAll, st.coversAll) << st.what;
        EXPECT_EQ(s.count(), st.selected) << st.what;
        EXPECT_EQ(s.bounds(), st.bounds) << st.what;
        // The loop never clears this flag, so rows that leave the selection as it was read 1 as
        // well.
        EXPECT_EQ(s.sel->maskChanged, 1) << st.what;
    }
    // The last two rows ended with nothing selected, which counts as all; a null engine gives the
    // same answer.
    EXPECT_EQ(PaintEngineSelectionIsAll(s.e.get()), 1);
    EXPECT_EQ(PaintEngineSelectionIsAll(nullptr), 1);
    PaintEngineSelectAll(s.e.get());
    EXPECT_TRUE(CorvanePlaneIsUniform(s.sel->mask, nullptr)) << "all: the mask stays 255";
}

TEST(PaintSelect, ShapesAndTheCopy) {
    Selecting s(40, 40, 0xFF112233);
    PaintEngineSelectEllipse(s.e.get(), 0, 0, 0, 40, 40);
    // The copy belongs to the caller and must be freed before the pointer is reused below. The
    // ellipse fills the 40 x 40 box, so its corners lie outside the curve and pixel (20, 20) well
    // inside.
    WrenImage* copy = PaintEngineCopySelection(s.e.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 40);
    EXPECT_EQ(pixel(copy, 0, 0) >> 24, 0u) << "transparent corners";
    EXPECT_EQ(pixel(copy, 20, 20), 0xFF112233u);
    WrenImageFree(copy);

    // Points are x, y pairs and the last argument counts points, not numbers. The long side runs
    // along x + y = 20, so (1, 1) with sum 2 is inside and (15, 15) with sum 30 is outside.
    const int32_t triangle[] = {0, 0, 20, 0, 0, 20};
    PaintEngineSelectPolygon(s.e.get(), 0, triangle, 3);
    EXPECT_EQ(byteAt(s.sel->mask, 1, 1), 255);
    EXPECT_EQ(byteAt(s.sel->mask, 15, 15), 0);
    PaintEngineSelectPolygon(s.e.get(), 0, triangle, 2);  // fewer than 3 points: nothing happens
    EXPECT_EQ(byteAt(s.sel->mask, 1, 1), 255);

    // Alpha 255 becomes 128 where the mask is 128.
    Plane half = filledPlane(40, 40, 128);
    // Channel 7 is the selection mask, so this replaces the triangle with a uniform half
    // selection.
    PaintEngineSetChannel(s.e.get(), 7, half.get());
    copy = PaintEngineCopySelection(s.e.get());
    EXPECT_EQ(pixel(copy, 5, 5) >> 24, 128u);
    WrenImageFree(copy);
}

// The tolerance runs from 0 to 1 and the limit is inclusive: identical colours match at 0. A full
// difference in alpha needs the whole 1, so 0.99 still refuses it.
TEST(PaintSelect, ColourDistance) {
    struct Case {
        uint32_t a, b;
        float t;
        bool match;
    } cases[] = {
        {0x00FF0000, 0x0000FF00, 0.0f, true},   // two transparent pixels of different colour
        {0xFF123456, 0x00123456, 0.99f, false},  // opaque and transparent of one colour
        {0xFF123456, 0x00123456, 1.0f, true},
        {0xFF000000, 0xFFFFFFFF, 1.0f, true},  // t = 1 accepts every colour of equal alpha
        {0xFF000000, 0xFF010000, 0.0f, false},
        {0xFF808080, 0xFF808080, 0.0f, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PaintColoursMatch(c.a, c.b, c.t) != 0, c.match) << std::hex << c.a << " " << c.b;
}

TEST(PaintSelect, WandFollowsConnectedPixels) {
    Selecting s(30, 20);
    // A diagonal chain of white and a white line down the right edge joined to it.
    for (int i = 0; i < 10; ++i) pixel(s.doc.get(), i, i) = 0xFFFFFFFF;
    for (int y = 0; y < 20; ++y) pixel(s.doc.get(), 29, y) = 0xFFFFFFFF;
    pixel(s.doc.get(), 5, 0) = 0xFFFFFFFE;  // close but not identical
    // Arguments are mode, seed x, seed y and tolerance. The chain's pixels touch only at their
    // corners, so reaching all 10 needs diagonal steps; the column at x = 29 is not reached from
    // (9, 9).
    PaintEngineSelectByColour(s.e.get(), 0, 0, 0, 0);
    EXPECT_EQ(s.count(), 10) << "the diagonal chain, nothing else";
    EXPECT_EQ(byteAt(s.sel->mask, 9, 9), 255);
    // Mode 0 replaces the chain, hence 20 and not 30. The seed lies in the middle of the column,
    // so the fill must run both up to row 0 and down to row 19.
    PaintEngineSelectByColour(s.e.get(), 0, 29, 10, 0);
    EXPECT_EQ(s.count(), 20);
    EXPECT_EQ(byteAt(s.sel->mask, 29, 0), 255);
    EXPECT_EQ(byteAt(s.sel->mask, 29, 19), 255);
    PaintEngineSelectByColour(s.e.get(), 0, 100, 100, 50);
    EXPECT_EQ(s.sel->coversAll, 1u) << "a seed outside: nothing selected";
    // Only a lower bound is checked: the ten chain pixels are identical, so they must match their
    // own luminance at tolerance 0.
    PaintEngineSelectByLuminance(s.e.get(), 0, 3, 3, 0);
    EXPECT_GE(s.count(), 10);
}

// One colour makes a single region of 4096 x 4096 = 16,777,216 pixels, which a fill recursing once
// per pixel could not hold on the stack. Opposite corners show that it was covered from a seed
// near the middle.
TEST(PaintSelect, WandOverALargeImageNeedsNoDeepStack) {
    Selecting s(4096, 4096, 0xFF406080);
    PaintEngineSelectByColour(s.e.get(), 0, 2000, 2000, 0);
    EXPECT_EQ(s.sel->coversAll, 0u);
    EXPECT_EQ(byteAt(s.sel->mask, 4095, 4095), 255);
    EXPECT_EQ(byteAt(s.sel->mask, 0, 0), 255);
}

TEST(PaintSelect, SimilarEqualsThePlainScan) {
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int tolerance : {0, 10, 50}) {
        Selecting s(48, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const uint32_t v = random();
                // Colour bytes are cut to 0..63 so that many pixels lie close enough to match. Odd
                // values become opaque and even ones keep a random alpha, which mixes both kinds
                // in one image.
                pixel(s.doc.get(), x, y) = (v & 0x3F3F3F) | (v & 1 ? 0xFF000000u : uint32_t(v >> 24) << 24);
            }
        PaintEngineSelectRectangle(s.e.get(), 0, 4, 4, 12, 10);
        // Taken before SelectSimilar rewrites the mask, since the expected result is built from
        // the old selection and the colours under its 8 x 6 = 48 pixels.
        Plane before(PaintEngineCopyChannel(s.e.get(), 7));
        std::vector<uint32_t> colours;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                if (byteAt(before.get(), x, y)) colours.push_back(pixel(s.doc.get(), x, y));
        PaintEngineSelectSimilar(s.e.get(), tolerance);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                // Pixels selected before stay selected; another joins if it matches at least one
                // collected colour. The engine takes the tolerance in percent, the comparison as a
                // fraction, so 50 becomes 0.5.
                bool want = byteAt(before.get(), x, y) != 0;
                for (uint32_t c : colours) want = want || PaintColoursMatch(c, pixel(s.doc.get(), x, y), tolerance * 0.01f);
                ASSERT_EQ(byteAt(s.sel->mask, x, y) != 0, want) << tolerance << ": " << x << "," << y;
            }
    }
}

TEST(PaintSelect, GrowAddsNeighboursOfTheBorderColours) {
    Selecting s(20, 10, 0xFF000000);
    for (int x = 0; x < 20; ++x) pixel(s.doc.get(), x, 5) = 0xFF00FF00;  // a green row
    pixel(s.doc.get(), 7, 4) = 0xFF00FF00;                                // one green pixel above it
    // Right and bottom are exclusive, so the two pixels are (2, 5) and (3, 5).
    PaintEngineSelectRectangle(s.e.get(), 0, 2, 5, 4, 6);                 // two green pixels
    PaintEngineGrowSelection(s.e.get(), 0);
    EXPECT_EQ(byteAt(s.sel->mask, 19, 5), 255) << "the connected green row";
    EXPECT_EQ(byteAt(s.sel->mask, 7, 4), 255);
    EXPECT_EQ(byteAt(s.sel->mask, 3, 4), 0) << "black is not the border's colour";
    // The 20 pixels of the row and the one above it.
    EXPECT_EQ(s.count(), 21);
}

TEST(PaintSelect, SelectionBrush) {
    Selecting s(64, 64, 0x00000000);
    Image display = filledImage(64, 64, 0);
    PaintEngineAttachDisplay(s.e.get(), display.get());
    Brush brush(9, 255, false);
    // The half coordinates aim at the middle of pixel (20, 20), the one read by the checks below.
    const PaintStrokePoint p = strokePoint(20.5, 20.5);
    std::vector<uint8_t> weak;
    for (uint8_t opacity : {uint8_t(255), uint8_t(128)}) {
        // Starts each opacity from the same state, so the second result does not build on the
        // first.
        PaintEngineSelectNone(s.e.get());
        PaintEngineBeginSelectionBrush(s.e.get(), 0);
        PaintEngineSelectionBrushStroke(s.e.get(), &brush.params, &p, 1, opacity, 0);
        if (opacity == 255) {
            // Alpha 127 with red 255. It has to be read before the brush ends, because ending it
            // takes the tint off the display.
            EXPECT_EQ(pixel(display.get(), 20, 20), 0x7FFF0000u) << "the tint over a transparent pixel is pure red";
        }
        PaintEngineEndSelectionBrush(s.e.get());
        weak.push_back(byteAt(s.sel->mask, 20, 20));
        EXPECT_EQ(pixel(s.doc.get(), 20, 20), 0u) << "the document never changes";
        EXPECT_EQ(pixel(display.get(), 20, 20), 0u) << "the tint is gone";
        EXPECT_EQ(s.e->uncommitted, 0);
    }
    EXPECT_EQ(weak[0], 255);
    // The exact value at opacity 128 is left open; it only has to lie strictly between unselected
    // and full.
    EXPECT_LT(weak[1], weak[0]);
    EXPECT_GT(weak[1], 0);
}
