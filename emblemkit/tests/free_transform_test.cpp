// The free transformation: its forms, edits, rendering and undo records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine_test_support.h"
#include "free_transform.h"
#include "paint_undo.h"

using namespace engine_test;

namespace {

// Lets a unique_ptr own a state through the library's own release call. FreeTransformDestroy takes
// the address of a pointer and sets that pointer to null, so it is given the deleter's own copy.
struct StateDeleter {
    void operator()(FreeTransform* s) const { FreeTransformDestroy(&s); }
};
using State = std::unique_ptr<FreeTransform, StateDeleter>;

// The state takes over the reference to the image: callers pass either a released image or one
// whose count was raised with WrenImageAddRef.
State box(int l, int t, int r, int b, WrenImage* image = nullptr, double aspect = 1) {
    return State(FreeTransformCreate(l, t, r, b, image, aspect));
}

// The nine values in the order of PaintEngineGetTransform2D: x and y offset, x and y scale in
// percent, x and y skew in percent, rotation in degrees, then x and y perspective times 10000.
struct Relative {
    double v[9];
};
// Reads the relative form, which the library works out from the corners when setCorners has marked
// that form stale. The check is an EXPECT because an ASSERT can't be used in a function that
// returns a value.
Relative relative(FreeTransform* s) {
    Relative r;
    EXPECT_EQ(PaintEngineGetTransform2D(s, &r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4], &r.v[5], &r.v[6], &r.v[7],
                                        &r.v[8]),
              1);
    return r;
}

// Flattens the quadrilateral to x, y pairs in corner order: 0 top left, 1 top right, 2 bottom
// right, 3 bottom left of the untransformed box. Corner i is therefore at 2 * i and 2 * i + 1, and
// the indices stay with the picture's corners when it is turned or flipped.
std::array<double, 8> corners(const FreeTransform* s) {
    double x[4], y[4];
    FreeTransformGetCorners(s, x, y);
    return {x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]};
}

// Makes the corners the state's only form.
void setCorners(FreeTransform* s, const std::array<double, 8>& c) {
    for (int i = 0; i < 4; ++i) {
        s->cornerX[i] = c[2 * i];
        s->cornerY[i] = c[2 * i + 1];
    }
    // The two other forms must be marked stale along with this, or a later read could return
    // values that belong to the earlier shape.
    s->cornersValid = 1;
    s->relativeValid = 0;
    s->offsetsValid = 0;
}

// The serialised state, 296 bytes. Comparing two blocks shows whether two states are the same to
// the bit, where comparing corners allows a tolerance.
std::vector<uint8_t> block(const FreeTransform* s) {
    std::vector<uint8_t> b(free_transform_block::kSize);
    FreeTransformToBlock(s, b.data());
    return b;
}

// A tolerance of 0 asks for exact values, as for a new or reset box; 1e-9 leaves room for the
// rounding of trigonometry and division.
void expectCorners(const FreeTransform* s, const std::array<double, 8>& want, double tolerance, const char* what) {
    const std::array<double, 8> got = corners(s);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " value " << i;
}

}  // namespace

TEST(FreeTransform, ANewStateIsTheIdentity) {
    State s = box(10, 20, 110, 70);
    const Relative r = relative(s.get());
    const double want[9] = {0, 0, 100, 100, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.v[i], want[i]) << i;
    expectCorners(s.get(), {10, 20, 110, 20, 110, 70, 10, 70}, 0, "box corners");
    EXPECT_EQ(FreeTransformIsUsable(s.get()), 1);
    EXPECT_EQ(FreeTransformChangeRecordSize(s.get()), 0) << "no edit yet";
}

TEST(FreeTransform, AQuarterTurnOfTheRelativeFormTurnsTheCorners) {
    State s = box(0, 0, 100, 50);
    const double angle = 90;
    ASSERT_EQ(PaintEngineSetTransform2D(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &angle, nullptr,
                                        nullptr),
              1);
    // Rotation is about the centre (50, 25) with y pointing down, so an offset (x, y) from the
    // centre becomes (-y, x). Corner 0 is at (-50, -25) from the centre, which turns to (25, -50)
    // and lands on (75, -25).
    expectCorners(s.get(), {50 + 25, 25 - 50, 75, 75, 25, 75, 25, -25}, 1e-9, "turned a quarter");
}

TEST(FreeTransform, AQuarterTurnDecomposesWithoutNaN) {
    State s = box(0, 0, 100, 50);
    // These are the corners that the quarter turn of the 100 x 50 box gives. At 90 degrees the
    // cosine is zero, so a decomposition that divides by it would yield NaN or infinity here.
    setCorners(s.get(), {75, -25, 75, 75, 25, 75, 25, -25});
    const Relative r = relative(s.get());
    const double want[9] = {0, 0, 100, 100, 0, 0, 90, 0, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(std::isnan(r.v[i])) << i;
        EXPECT_NEAR(r.v[i], want[i], 1e-9) << i;
    }
    // The relative form it gives still edits: a further quarter turn.
    const double angle = 180;
    // The angle is absolute and replaces the 90 read from the corners. Were it added, the result
    // would be 270 degrees and corner 0 would not land on (100, 50).
    ASSERT_EQ(PaintEngineSetTransform2D(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &angle, nullptr,
                                        nullptr),
              1);
    expectCorners(s.get(), {100, 50, 0, 50, 0, 0, 100, 0}, 1e-9, "half a turn");
}

// Four corners hold eight numbers while the relative form has nine values, so different values can
// describe one shape. The decomposition settles this by giving a y skew of 0 and letting the other
// values absorb it. The test therefore compares corners after a round trip, not the nine values
// that went in.
TEST(FreeTransform, ShapesDecomposeWithoutYSkewIntoEquivalentTransforms) {
    struct Case {
        const char* what;
        double aspect;
        double v[9];  // offsets, scales %, skews %, degrees, perspectives x 10000
    } cases[] = {
        {"y skew", 1, {0, 0, 100, 100, 0, 30, 0, 0, 0}},
        {"y skew, rotation, scale and offset", 1, {12, -7, 120, 80, 10, 25, 20, 0, 0}},
        {"perspective", 1, {5, 3, 90, 110, -15, 10, -35, 4, -3}},
        {"pixel aspect", 0.9, {-4, 8, 100, 140, 20, -10, 60, 2, 5}},
        {"beyond a quarter turn", 1.2, {0, 0, 70, 100, 5, 5, 135, 0, 0}},
    };
    for (const Case& c : cases) {
        State made = box(100, 200, 300, 300, nullptr, c.aspect);
        const double* v = c.v;
        ASSERT_EQ(PaintEngineSetTransform2D(made.get(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
                  1)
            << c.what;
        const std::array<double, 8> want = corners(made.get());
        State read = box(100, 200, 300, 300, nullptr, c.aspect);
        // Passing just the corners to a fresh state makes the next read decompose them; reading
        // from the first state could simply return the values that were set.
        setCorners(read.get(), want);
        const Relative r = relative(read.get());
        EXPECT_EQ(r.v[5], 0) << c.what << ": no y skew";
        // A third state built from the decomposed values closes the loop: values to corners,
        // corners to values, values to corners again.
        State rebuilt = box(100, 200, 300, 300, nullptr, c.aspect);
        ASSERT_EQ(PaintEngineSetTransform2D(rebuilt.get(), &r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4], &r.v[5], &r.v[6],
                                            &r.v[7], &r.v[8]),
                  1)
            << c.what;
        expectCorners(rebuilt.get(), want, 1e-9, c.what);
    }
}

TEST(FreeTransform, ScalingByACornerKeepsABoxAxisAligned) {
    // One pointer position for each corner, each keeping the box unfolded. For corner 1 the
    // pointer (130, 5) sets the right edge to x = 130 and the top to y = 5, while corner 3 stays
    // at (0, 50).
    const double pointer[4][2] = {{-10, -20}, {130, 5}, {140, 90}, {15, 75}};
    for (int corner = 0; corner < 4; ++corner) {
        State s = box(0, 0, 100, 50);
        ASSERT_EQ(PaintEngineScaleByCorner(s.get(), pointer[corner][0], pointer[corner][1], corner, 0, 0), 1) << corner;
        const std::array<double, 8> c = corners(s.get());
        EXPECT_NEAR(c[0], c[6], 1e-9) << corner << ": left edge vertical";
        EXPECT_NEAR(c[2], c[4], 1e-9) << corner << ": right edge vertical";
        EXPECT_NEAR(c[1], c[3], 1e-9) << corner << ": top edge level";
        EXPECT_NEAR(c[5], c[7], 1e-9) << corner << ": bottom edge level";
        EXPECT_NEAR(c[2 * corner], pointer[corner][0], 1e-9) << corner << ": the corner follows the pointer";
        EXPECT_NEAR(c[2 * corner + 1], pointer[corner][1], 1e-9) << corner;
        // Corners run around the box, so the opposite one is two steps on: 0 pairs with 2, and 1
        // with 3.
        const int opposite = (corner + 2) % 4;
        const double box0[8] = {0, 0, 100, 0, 100, 50, 0, 50};
        EXPECT_NEAR(c[2 * opposite], box0[2 * opposite], 1e-9) << corner << ": the opposite corner stays";
        EXPECT_NEAR(c[2 * opposite + 1], box0[2 * opposite + 1], 1e-9) << corner;
    }
    // Scaling by an edge moves only that edge.
    State s = box(0, 0, 100, 50);
    // Edge 1 runs from corner 1 to corner 2. The pointer's y of 10 has no effect, because this
    // edge scales in x.
    ASSERT_EQ(PaintEngineScaleByEdge(s.get(), 130, 10, 1, 0, 0), 1);
    expectCorners(s.get(), {0, 0, 130, 0, 130, 50, 0, 50}, 1e-9, "right edge out to 130");
}

TEST(FreeTransform, SkewingAnEdgeSlidesItAlongItself) {
    State s = box(0, 0, 100, 50);
    double mx, my;
    ASSERT_EQ(FreeTransformGetEdgeMidpoint(s.get(), &mx, &my, 0, 1), 1);
    // The last argument of the midpoint call asks for a position, here (50, 0), rather than an
    // offset. The pointer goes to (60, 30), but the 30 is dropped, since sliding along a level
    // edge uses just the x part.
    ASSERT_EQ(PaintEngineSkewByEdge(s.get(), mx + 10, my + 30, 0, 0, 0), 1);
    expectCorners(s.get(), {10, 0, 110, 0, 100, 50, 0, 50}, 1e-9, "top edge 10 to the right at one height");
    // By a corner: both edges at the corner slide.
    State t = box(0, 0, 100, 50);
    ASSERT_EQ(PaintEngineSkewByCorner(t.get(), 10, 20, 0, 0, 0), 1);
    const std::array<double, 8> c = corners(t.get());
    EXPECT_NEAR(c[2], 110, 1e-9) << "the top edge slid by the pointer's x";
    EXPECT_NEAR(c[3], 0, 1e-9);
    EXPECT_NEAR(c[4], 100, 1e-9) << "the opposite corner stays";
    EXPECT_NEAR(c[5], 50, 1e-9);
    // Then the left edge slides along itself, now from (0, 50) to (10, 0).
    EXPECT_NEAR((c[0] - c[6]) * -50 - (c[1] - c[7]) * 10, 0, 1e-9) << "corners 3 and 0 stay on that line";
    EXPECT_NEAR(c[0] - c[6], 10, 1e-9);
    // The pointer is (10, 20) from where corner 0 began. Its dot product with the edge (10, -50)
    // is 100 - 1000 = -900, and the squared length of the edge is 2600. The edge slides by -900 /
    // 2600 of itself, which takes corner 0 from y = 0 to 50 * 900 / 2600, about 17.3.
    EXPECT_NEAR(c[1], 50.0 * 900 / 2600, 1e-9) << "by the pointer's projection onto it";
}

TEST(FreeTransform, AnEditThatWouldFoldIsRefusedAndLeavesTheState) {
    State s = box(0, 0, 100, 50);
    // Moves the box to (5, 5) - (105, 55), so that the refused edits are tried on a state that has
    // already been changed.
    ASSERT_EQ(PaintEngineTransformMoveBy(s.get(), 5, 5), 1);
    uint8_t record[700];
    // Writing the record uses up the saved prior state. The size must then read 0, so a refused
    // edit that saved a prior state of its own would show up in the loop below.
    ASSERT_EQ(FreeTransformWriteChangeRecord(s.get(), record, sizeof record), 641);
    const std::vector<uint8_t> before = block(s.get());
    // The targets refer to the moved box. (150, 80) lies beyond corner 2 at (105, 55), and (55,
    // 30) is the midpoint between corners 1 and 3, where the shape collapses to a triangle. A y of
    // 55 puts the top edge on the bottom one. Moving corner 3 by 300 to the right makes the sides
    // cross. Corner indices run from 0 to 3, so 4 is out of range.
    struct Edit {
        const char* what;
        int32_t (*apply)(FreeTransform*);
    } edits[] = {
        {"corner over the opposite corner", [](FreeTransform* t) { return PaintEngineMoveCornerTo(t, 150, 80, 0); }},
        {"corner onto the line of its neighbours", [](FreeTransform* t) { return PaintEngineMoveCornerTo(t, 55, 30, 0); }},
        {"edge onto the opposite edge", [](FreeTransform* t) { return PaintEngineMoveEdgeTo(t, 55, 55, 0); }},
        {"corner set by offset", [](FreeTransform* t) { return PaintEngineSetCorner(t, 300, 0, 3, 0); }},
        {"zero scale",
         [](FreeTransform* t) {
             // Just the x scale is given; a width of nothing flattens the quadrilateral into a
             // line.
             const double zero = 0;
             return PaintEngineSetTransform2D(t, nullptr, nullptr, &zero, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
         }},
        {"scale an edge onto the opposite", [](FreeTransform* t) { return PaintEngineScaleByEdge(t, 55, 55, 0, 0, 0); }},
        {"corner at infinity",
         [](FreeTransform* t) { return PaintEngineMoveCornerTo(t, HUGE_VAL, 0, 2); }},
        {"bad index", [](FreeTransform* t) { return PaintEngineMoveCornerTo(t, 0, 0, 4); }},
    };
    for (const Edit& e : edits) {
        EXPECT_EQ(e.apply(s.get()), 0) << e.what;
        // The whole block is compared, so a refused edit may not leave even a partly updated form
        // or flag among the serialised bytes. The edits share one state, and each must leave it
        // fit for the next.
        EXPECT_EQ(block(s.get()), before) << e.what;
        EXPECT_EQ(FreeTransformChangeRecordSize(s.get()), 0) << e.what << ": nothing to record";
    }
}

TEST(FreeTransform, RotatingByPointerFlipsAndReset) {
    State s = box(0, 0, 100, 50);
    // Starting the rotation fixes the direction from the centre to the pointer, here (10, 0). The
    // later pointer gives (0, 10), and the angle between the two is the turn.
    ASSERT_EQ(PaintEngineTransformBeginRotate(s.get(), 60, 25), 1);  // right of the centre (50, 25)
    ASSERT_EQ(PaintEngineTransformRotateTo(s.get(), 50, 35), 1);     // below: a quarter turn
    expectCorners(s.get(), {75, -25, 75, 75, 25, 75, 25, -25}, 1e-9, "a quarter turn by pointer");
    EXPECT_NEAR(relative(s.get()).v[6], 90, 1e-9);

    State f = box(0, 0, 100, 50);
    ASSERT_EQ(PaintEngineTransformMoveBy(f.get(), 10, 0), 1);
    ASSERT_EQ(PaintEngineTransformFlipHorizontal(f.get()), 1);
    // After the move the centre is at x = 60, so x = 10 and x = 110 change places. The corners
    // keep their indices, which reverses the order in which they run around the shape.
    expectCorners(f.get(), {110, 0, 10, 0, 10, 50, 110, 50}, 1e-9, "mirrored about its centre");
    EXPECT_EQ(FreeTransformIsUsable(f.get()), 1) << "the other orientation is usable";
    ASSERT_EQ(PaintEngineTransformFlipVertical(f.get()), 1);
    expectCorners(f.get(), {110, 50, 10, 50, 10, 0, 110, 0}, 1e-9, "and upside down");
    ASSERT_EQ(PaintEngineTransformReset(f.get()), 1);
    // Reset goes back to the box given at creation, not to the moved one, and with tolerance 0 it
    // must do so exactly.
    expectCorners(f.get(), {0, 0, 100, 0, 100, 50, 0, 50}, 0, "reset");
    double ox[4], oy[4];
    ASSERT_EQ(PaintEngineGetCornerOffsets(f.get(), &ox[0], &oy[0], &ox[1], &oy[1], &ox[2], &oy[2], &ox[3], &oy[3]), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ox[i] + oy[i], 0);
}

TEST(FreeTransform, OffsetsAndCornersReadEachOther) {
    State s = box(10, 10, 50, 30);
    // The final 0 marks the values as an offset from the box's corner: (50, 30) plus (3, -4) gives
    // the position (53, 26) read below.
    ASSERT_EQ(PaintEngineSetCorner(s.get(), 3, -4, 2, 0), 1);  // corner 2 moved by an offset
    double x, y;
    ASSERT_EQ(FreeTransformGetCorner(s.get(), &x, &y, 2, 1), 1);
    EXPECT_EQ(x, 53);
    EXPECT_EQ(y, 26);
    // The right edge joins corners 1 and 2, whose offsets are (0, 0) and (3, -4); their mean is
    // (1.5, -2).
    ASSERT_EQ(FreeTransformGetEdgeMidpoint(s.get(), &x, &y, 1, 0), 1);  // right edge, as offsets
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(FreeTransformGetCorner(s.get(), &x, &y, 4, 1), 0);
    EXPECT_EQ(FreeTransformGetCorner(nullptr, &x, &y, 0, 1), 0);
}

TEST(FreeTransformRecords, AChangeUndoesAndRedoesToTheSameBytes) {
    State s = box(0, 0, 100, 50, filledImage(100, 50, 0xFF00FF00).release());
    // 22 is the length of the record's heading with its terminating zero, so without a state the
    // size covers the heading alone.
    EXPECT_EQ(FreeTransformChangeRecordSize(nullptr), 22);
    const std::vector<uint8_t> before = block(s.get());
    // Two edits are made before one record is written. The prior state is the one from before the
    // first of them, so a single undo takes back both.
    ASSERT_EQ(PaintEngineTransformMoveBy(s.get(), 20, 5), 1);
    const double angle = 30;
    ASSERT_EQ(PaintEngineSetTransform2D(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &angle, nullptr,
                                        nullptr),
              1);
    const std::vector<uint8_t> after = block(s.get());
    // 22 bytes of heading, 27 of entry name with its terminating zero, then two blocks of 296: the
    // state before at offset 49 and the state after at 345.
    ASSERT_EQ(FreeTransformChangeRecordSize(s.get()), 641);
    std::vector<uint8_t> record(641);
    // A failed write must also keep the prior state, as the next call still needs it to write the
    // full record.
    EXPECT_EQ(FreeTransformWriteChangeRecord(s.get(), record.data(), 640), 0) << "too small: nothing written";
    ASSERT_EQ(FreeTransformWriteChangeRecord(s.get(), record.data(), 641), 641);
    EXPECT_EQ(FreeTransformChangeRecordSize(s.get()), 0) << "the record consumed the prior state";
    EXPECT_EQ(std::memcmp(record.data(), "Transformation Nation", 22), 0);
    EXPECT_EQ(std::memcmp(record.data() + 22, "The transformation changed", 27), 0);
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 49, record.begin() + 345), before);
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 345, record.end()), after);

    WrenImage* image = s->source;
    // Undo and redo take the address of the pointer because they may replace or end the state.
    // Ownership leaves the unique_ptr first, so that it can't later free a state that has already
    // been replaced.
    FreeTransform* holder = s.release();
    ASSERT_EQ(FreeTransformUndoRecord(&holder, record.data(), 641), 641);
    s.reset(holder);
    EXPECT_EQ(block(s.get()), before);
    EXPECT_EQ(s->source, image) << "a replaced state keeps its picture";
    // An undo is not itself an edit: it leaves no prior state from which a new record could be
    // written.
    EXPECT_EQ(s->prior, nullptr);
    holder = s.release();
    ASSERT_EQ(FreeTransformRedoRecord(&holder, record.data(), 641), 641);
    s.reset(holder);
    EXPECT_EQ(block(s.get()), after);

    // A record of another kind, or a change without a state, does nothing.
    record[0] = 't';
    EXPECT_EQ(FreeTransformUndoRecord(&holder, record.data(), 641), 0);
    record[0] = 'T';
    FreeTransform* none = nullptr;
    EXPECT_EQ(FreeTransformUndoRecord(&none, record.data(), 641), 0);
    EXPECT_EQ(none, nullptr);
    // With 400 of the 641 bytes the heading is read and counted, but the entry is incomplete and
    // is not applied.
    EXPECT_EQ(FreeTransformUndoRecord(&holder, record.data(), 400), 22) << "a cut entry ends the walk";
    EXPECT_EQ(block(s.get()), after);
}

TEST(FreeTransformRecords, BeginChangeAndEndUndoneInReverseRebuildTheState) {
    Image picture(WrenImageCreate(4, 3, 1));
    // Each pixel gets its own value, so swapped rows or columns would show, and the alpha of 0x80
    // would reveal a picture stored without its transparency.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) pixel(picture.get(), x, y) = 0x80000000u | uint32_t(y * 16 + x);
    // The state gets a reference of its own, so the picture is still there for comparison after
    // the state is destroyed.
    FreeTransform* holder = FreeTransformCreate(10, 10, 14, 13, WrenImageAddRef(picture.get()), 1);
    std::vector<uint8_t> begin(size_t(FreeTransformLifeRecordSize(holder, 1)));
    // The second argument picks the kind of record, 1 for the beginning and 0 for the end. Both
    // carry the state and its picture: 351 bytes plus 4 for each of the 12 pixels, 399 in total.
    ASSERT_EQ(begin.size(), 351u + 4 * 12);
    ASSERT_EQ(FreeTransformWriteLifeRecord(holder, 1, begin.data(), int64_t(begin.size())), int64_t(begin.size()));
    const std::vector<uint8_t> atBegin = block(holder);
    ASSERT_EQ(PaintEngineMoveCornerTo(holder, 20, 5, 1), 1);
    std::vector<uint8_t> change(641);
    ASSERT_EQ(FreeTransformWriteChangeRecord(holder, change.data(), 641), 641);
    const std::vector<uint8_t> atEnd = block(holder);
    std::vector<uint8_t> end(size_t(FreeTransformLifeRecordSize(holder, 0)));
    EXPECT_EQ(FreeTransformWriteLifeRecord(holder, 0, end.data(), int64_t(end.size()) - 1), 0);
    ASSERT_EQ(FreeTransformWriteLifeRecord(holder, 0, end.data(), int64_t(end.size())), int64_t(end.size()));
    // With the state gone, what the undo brings back has to come from the record's bytes, its
    // picture included.
    FreeTransformDestroy(&holder);
    ASSERT_EQ(holder, nullptr);

    ASSERT_EQ(FreeTransformUndoRecord(&holder, end.data(), int64_t(end.size())), int64_t(end.size()));
    ASSERT_NE(holder, nullptr) << "undo of the end brings the state back";
    EXPECT_EQ(block(holder), atEnd);
    ASSERT_NE(holder->source, nullptr);
    ASSERT_EQ(holder->source->width, 4);
    ASSERT_EQ(holder->source->height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(holder->source, x, y), pixel(picture.get(), x, y));
    // The change record holds blocks, not pointers, so it also applies to a state rebuilt at
    // another address.
    ASSERT_EQ(FreeTransformUndoRecord(&holder, change.data(), 641), 641);
    EXPECT_EQ(block(holder), atBegin);
    ASSERT_EQ(FreeTransformUndoRecord(&holder, begin.data(), int64_t(begin.size())), int64_t(begin.size()));
    EXPECT_EQ(holder, nullptr) << "undo of the beginning ends it";

    // Redo runs the records in the order they were written, starting from no state: the beginning
    // creates it, the change edits it and the end removes it again.
    ASSERT_EQ(FreeTransformRedoRecord(&holder, begin.data(), int64_t(begin.size())), int64_t(begin.size()));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(block(holder), atBegin);
    ASSERT_EQ(FreeTransformRedoRecord(&holder, change.data(), 641), 641);
    EXPECT_EQ(block(holder), atEnd);
    ASSERT_EQ(FreeTransformRedoRecord(&holder, end.data(), int64_t(end.size())), int64_t(end.size()));
    EXPECT_EQ(holder, nullptr);
}

TEST(FreeTransformRecords, AnEndEntryClaimingMorePixelsThanItHoldsEndsTheWalk) {
    FreeTransform* holder = FreeTransformCreate(0, 0, 8, 8, nullptr, 1);
    // The entry without a picture fills 351 bytes, which leaves 49 for pixels, enough for 12 at 4
    // bytes each.
    std::vector<uint8_t> end(400, 0);
    ASSERT_EQ(FreeTransformWriteLifeRecord(holder, 0, end.data(), 351), 351);
    const std::vector<uint8_t> state = block(holder);
    // Overwrites the picture's width and height, the last eight bytes before the pixels.
    auto putSize = [&](int32_t w, int32_t h) {
        std::memcpy(end.data() + 343, &w, 4);
        std::memcpy(end.data() + 347, &h, 4);
    };
    struct Claim {
        int32_t w, h;
    } claims[] = {{65536, 65536}, {-1, 4}, {4, -1}, {8, 2}, {INT32_MAX, INT32_MAX}, {INT32_MIN, -1}};
    for (const Claim& c : claims) {
        putSize(c.w, c.h);
        // The return value counts the bytes used, so 22 means that the heading was accepted and
        // the entry was not.
        EXPECT_EQ(FreeTransformUndoRecord(&holder, end.data(), 400), 22) << c.w << " x " << c.h;
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(block(holder), state) << "the state is left as it was";
    }
    putSize(7, 1);  // 28 bytes of pixels and 21 bytes left over, which are no entry
    // 351 bytes plus 28 of pixels make 379. The state already in holder gives way to the one
    // rebuilt from the record.
    EXPECT_EQ(FreeTransformUndoRecord(&holder, end.data(), 400), 379);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->source->width, 7);
    FreeTransformDestroy(&holder);
}

TEST(FreeTransformRender, PicturesPlanesAndTheBoundingImage) {
    Image picture = filledImage(20, 10, 0xFF112233);
    State s = box(5, 5, 25, 15, WrenImageAddRef(picture.get()));
    ASSERT_EQ(PaintEngineTransformMoveBy(s.get(), 3.5, 2), 1);
    WrenImage* plain = FreeTransformRender(s.get(), 0);
    // Comparing pointers shows that no copy was made. The result is still a counted reference,
    // which the caller has to release.
    EXPECT_EQ(plain, picture.get()) << "untransformed: the picture itself";
    WrenImageFree(plain);
    Image warped(FreeTransformRender(s.get(), 1));
    ASSERT_TRUE(warped);
    EXPECT_EQ(warped->width, 21) << "8.5 .. 28.5 covered by pixels 8 .. 28";
    // The box now runs from y = 7 to y = 17. The bottom edge falls exactly on a pixel boundary,
    // yet row 17 is still counted, so rows 7 to 17 make 11 and the last one stays empty.
    EXPECT_EQ(warped->height, 11);
    EXPECT_EQ(pixel(warped.get(), 0, 0), 0xFF112233u) << "a centre on the left edge is inside";
    EXPECT_EQ(pixel(warped.get(), 19, 9), 0xFF112233u);
    EXPECT_EQ(pixel(warped.get(), 20, 0), 0u) << "a centre on the right edge samples past the picture";
    EXPECT_EQ(pixel(warped.get(), 0, 10), 0u);
    // The warp needs a source of exactly the box's size, 20 x 10; one column less is refused.
    Image wrongSize = filledImage(19, 10, 0xFFFFFFFF);
    Image out = filledImage(40, 30, 0);
    EXPECT_EQ(FreeTransformWarpBoxSized(out.get(), s.get(), wrongSize.get()), 0);
    EXPECT_EQ(FreeTransformWarpBoxSized(out.get(), s.get(), picture.get()), 1);
    // The output is in document coordinates. Pixel 9 has its centre at 9.5, inside the left edge
    // at 8.5, while the centre of pixel 7 at 7.5 is outside.
    EXPECT_EQ(pixel(out.get(), 9, 7), 0xFF112233u);
    EXPECT_EQ(pixel(out.get(), 7, 7), 0u);

    Plane mask = filledPlane(20, 10, 200);
    // The plane starts at 9, not 0, so the zeros checked below prove that the area outside the
    // shape is cleared and not just left alone.
    Plane moved = filledPlane(40, 30, 9);
    ASSERT_EQ(FreeTransformApplyToPlane(moved.get(), s.get(), mask.get()), 1);
    EXPECT_EQ(byteAt(moved.get(), 9, 7), 200);
    EXPECT_EQ(byteAt(moved.get(), 27, 16), 200);
    EXPECT_EQ(byteAt(moved.get(), 7, 7), 0) << "outside the quadrilateral";
    EXPECT_EQ(byteAt(moved.get(), 30, 20), 0);
    Plane wrong = filledPlane(10, 10, 255);
    EXPECT_EQ(FreeTransformApplyToPlane(moved.get(), s.get(), wrong.get()), 0);
}

TEST(FreeTransformRender, RenderingIntoAnEngineFollowsEachEditAndCommits) {
    Image document = filledImage(200, 100, 0xFF000000);
    Image display = filledImage(200, 100, 0);
    Engine engine(PaintEngineCreate(document.get()));
    ASSERT_EQ(PaintEngineAttachDisplay(engine.get(), display.get()), 1);
    State s = box(10, 10, 30, 20, filledImage(20, 10, 0xFFFF0000).release());
    FreeTransformRenderIntoEngine(engine.get(), s.get(), 1, 1, 1, 1, 255);
    EXPECT_EQ(s->applied, 1);
    EXPECT_EQ(pixel(display.get(), 15, 15), 0xFFFF0000u) << "shown";
    EXPECT_EQ(pixel(document.get(), 15, 15), 0xFF000000u) << "not yet in the document";
    ASSERT_EQ(PaintEngineTransformMoveBy(s.get(), 100, 50), 1);
    // The move changes the state alone; the display follows when the state is rendered again,
    // which first takes back the earlier rendering.
    FreeTransformRerender(engine.get(), s.get());
    EXPECT_EQ(pixel(display.get(), 15, 15), 0xFF000000u) << "the earlier rendering is gone";
    EXPECT_EQ(pixel(display.get(), 115, 65), 0xFFFF0000u);
    ASSERT_NE(engine->lastStamp, nullptr);
    // Left, top, right and bottom of the area drawn, the last two exclusive. The moved box ends at
    // 130 and 70, and as in the bounding image an edge on a pixel boundary takes in one pixel
    // more, giving 131 and 71.
    EXPECT_EQ(std::vector<int32_t>(engine->lastStamp, engine->lastStamp + 4), (std::vector<int32_t>{110, 60, 131, 71}));
    PaintEngineCommit(engine.get());
    EXPECT_EQ(pixel(document.get(), 115, 65), 0xFFFF0000u);
    EXPECT_EQ(pixel(document.get(), 15, 15), 0xFF000000u);
}

TEST(FreeTransformRender, ATransformationOffTheDocumentChangesNoPixel) {
    Image document(WrenImageCreate(1920, 1080, 1));
    // Neighbouring pixels differ, so content shifted by a stray write would be noticed. The colour
    // part stays below 14513, so no pixel matches the white picture drawn later.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) pixel(document.get(), x, y) = 0xFF000000u | uint32_t(x * 7 + y);
    Image display = filledImage(1920, 1080, 0);
    Engine engine(PaintEngineCreate(document.get()));
    ASSERT_EQ(PaintEngineAttachDisplay(engine.get(), display.get()), 1);
    // The display starts as zeros and must show the document before it is copied below, or a later
    // refresh would look like a change.
    PaintEngineRefreshAll(engine.get());
    std::vector<uint32_t> docBefore(document->pixels, document->pixels + 1920 * 1080);
    std::vector<uint32_t> shownBefore(display->pixels, display->pixels + 1920 * 1080);
    // The box covers (100, 100) to (400, 300), and each move takes it wholly past a side of the
    // document. 70500 is more than 16 bits can hold and 1e12 more than 32 bits, so a coordinate
    // that wrapped when narrowed could bring the picture back into view.
    const double moves[][2] = {{3000, 0}, {70500, 0}, {-800, 0}, {0, 2000}, {0, -1500}, {1e12, 1e12}};
    for (const auto& m : moves) {
        // A new state for each move keeps the offsets from adding up.
        State s = box(100, 100, 400, 300, filledImage(300, 200, 0xFFFFFFFF).release());
        ASSERT_EQ(PaintEngineTransformMoveBy(s.get(), m[0], m[1]), 1);
        FreeTransformRenderIntoEngine(engine.get(), s.get(), 1, 1, 1, 1, 255);
        // The state counts as applied even when it covers no pixel of the document, while the
        // engine has nothing waiting to be committed.
        EXPECT_EQ(s->applied, 1) << m[0];
        EXPECT_EQ(engine->uncommitted, 0) << m[0] << ": nothing composited";
        // The commit is made all the same, to show that with nothing pending it alters neither the
        // document nor the display.
        PaintEngineCommit(engine.get());
        EXPECT_TRUE(std::equal(docBefore.begin(), docBefore.end(), document->pixels)) << m[0];
        EXPECT_TRUE(std::equal(shownBefore.begin(), shownBefore.end(), display->pixels)) << m[0];
    }
}
