// Surfaces and characters: call order, sizing, the colour-index check and the
// fragment rasterisation into sample masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "glyphworks.h"
#include "model.h"
#include "native_outline.h"
#include "paint_hooks.h"
#include "workers.h"
#include "sample_memo.h"
#include "td_testsupport.h"
#include "wrenmix.h"

using namespace glyphworks;

namespace {

// A layer image and a surface over it; characters from hand-made outlines.
class SurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        layer = WrenImageCreate(200, 120, 32);
        ASSERT_NE(layer, nullptr);
        // Takes out warnings that earlier tests left behind, so a test that takes one warning and
        // then expects a null pointer sees its own warnings alone.
        while (TakeLastWarning()) {
        }
    }
    void TearDown() override {
        // The surface goes before the layer, because closing it draws its characters into the
        // layer's pixels. A test that closes the surface itself must set s to null or to a new
        // surface, or it would be closed twice here.
        if (s) CloseSurface(s);
        WrenImageFree(layer);
    }
    void Open(double ratio = 1.0) { s = CreateSurface(layer, ratio); }
    // Starts a character from outline (units per em 1000) at size and position.
    void Start(const NativeOutline& outline, double size = 40, double x = 20, double y = 30) {
        // The source keeps a pointer into bytes, so the buffer is a member that outlives this
        // call. Each Start replaces it, which is why a character is finished before the next one
        // is started.
        bytes = outline.bytes();
        src = {bytes.data(), int32_t(bytes.size())};
        NewCh(s, &src, 'A', 1000);
        FaceRecord f{size, 1, 1, 0, 0, x, y, 0, 0};
        SetFace(s, &f);
    }
    static NativeOutline Square() {
        NativeOutline n;
        // At size 40 an em of 1000 units spans 40 pixels, so this square is 20 pixels wide, or 80
        // samples at four samples a pixel.
        n.rect(0, 0, 500, 500);
        return n;
    }
    // Samples are read after their character is drawn (a surface rasterises its new characters when it closes).
    CharacterRecord& Rec(int i) {
        DrawPendingCharacters(s);
        return s->assembly.records[size_t(i)];
    }
    // Takes sample coordinates, four to a pixel in each direction, so sx runs from 0 to width * 4
    // - 1. Index i counts from 1 for real characters, since record 0 is the blank one.
    int At(int i, int sx, int sy) { return SampleAt(Rec(i).samples, Rec(i).width, sx, sy); }
    // Counts samples whose whole mask equals the given value. It does not test single bits: a
    // sample of mask 6 is not counted for mask 4 or mask 2.
    int Count(int i, int mask) {
        int n = 0;
        for (int y = 0; y < Rec(i).height * 4; ++y)
            for (int x = 0; x < Rec(i).width * 4; ++x) n += At(i, x, y) == mask;
        return n;
    }
    // Colour index k is stored in samples as mask k + 1 and painted by slot k + 1. A null painter
    // is enough where only masks are checked. Call it between Start and FinishCharacter, while the
    // surface still holds the table of the current character.
    void Painter(int index) { s->painters->Replace(index + 1, NullPainter::Make()); }

    WrenImage* layer = nullptr;
    GlyphSurface* s = nullptr;
    std::vector<std::uint8_t> bytes;
    ContourOutlineSource src{};
};

TEST_F(SurfaceFixture, PixelRatioZeroMeansTenNinths) {
    Open(0);
    EXPECT_DOUBLE_EQ(s->pixelRatio, 1.1111111111111112);
    CloseSurface(s);
    // The test closed the first surface itself, so s takes the new one and TearDown closes that.
    // The negative ratio is kept unchanged, unlike zero.
    s = CreateSurface(layer, -2.5);
    EXPECT_EQ(s->pixelRatio, -2.5);
    EXPECT_EQ(s->assembly.records.size(), 1u);  // the blank record 0
    EXPECT_EQ(s->lockInfo.width, 200);
}

TEST_F(SurfaceFixture, SetFragmentNormalisesTypesByWidthThenDistance) {
    Open();
    Start(Square());
    // The width is looked at first, then the distance. An inner outline shadow of width 0 and
    // distance 5 has no band left and becomes a face shadow; with width 3 and distance 0 it keeps
    // the band and loses the shadow. A face shadow's width does not save it when the distance is
    // 0, and the unlisted type 8 passes through as it is.
    struct Case {
        int type;
        double width, distance;
        int expect;  // -1: no fragment
    } cases[] = {
        {GW_OUTLINE_OUT, 0, 0, -1},
        {GW_OUTLINE_IN, 0, 4, -1},
        {GW_OUTLINE_IN_SHADOW, 0, 5, GW_FACE_SHADOW},
        {GW_OUTLINE_OUT_SHADOW, 3, 0, GW_OUTLINE_OUT},
        {GW_OUTLINE_IN_SHADOW, 3, 0, GW_OUTLINE_IN},
        {GW_FACE_SHADOW, 2, 0, -1},
        {GW_OUTLINE_OUT_SHADOW, 0, 0, -1},  // width 0: a face shadow, then distance 0: nothing
        {GW_FACE, 0, 0, GW_FACE},
        {8, 0, 0, 8},
    };
    for (const Case& c : cases) {
        // All cases add to one drawing, so each is judged by the growth of the list and not by its
        // total length.
        const size_t before = s->drawing->fragments.size();
        SetFragment(s, 0, c.type, c.width, 0, c.distance);
        if (c.expect < 0) {
            EXPECT_EQ(s->drawing->fragments.size(), before) << c.type;
        } else {
            ASSERT_EQ(s->drawing->fragments.size(), before + 1) << c.type;
            EXPECT_EQ(s->drawing->fragments.back().type, c.expect) << c.type;
        }
    }
}

TEST_F(SurfaceFixture, FragmentReachAtNinetyDegrees) {
    Open();
    Start(Square(), 40);
    // Units of the outline per pixel: four samples of 6.25 units give 25 here. The reaches below
    // are in these units, so a distance of 3 and a width of 2 come to 125 across and 50 down.
    const double u = 4 * s->drawing->geometry->unitsPerSample;
    EXPECT_DOUBLE_EQ(u, 1000.0 / 40);
    SetFragment(s, 0, GW_OUTLINE_OUT_SHADOW, 2, 90, 3);
    EXPECT_NEAR(s->drawing->geometry->extraX, (3 + 2) * u, 1e-9);
    EXPECT_NEAR(s->drawing->geometry->extraY, 2 * u, 1e-9);
    // The shadow's share is about 3 * 6e-17 * 25 = 4.6e-15, just enough to move 50 to the next
    // double. It survives only if it is scaled to units before the width is added: 2 + 1.8e-16
    // rounds back to 2, and this strict comparison would then fail.
    EXPECT_GT(s->drawing->geometry->extraY, 2 * u);  // cos 90 degrees is not exactly 0
    // The reach is a running maximum over the fragments. This band needs 25 units, less than the
    // 125 already held, so nothing changes.
    SetFragment(s, 0, GW_OUTLINE_OUT, 1, 0, 0);    // smaller: kept as it was
    EXPECT_NEAR(s->drawing->geometry->extraX, 5 * u, 1e-9);
}

TEST_F(SurfaceFixture, RecordIndicesAndFrontInsertion) {
    Open();
    int results[3];
    for (int& r : results) {
        Start(Square());
        Painter(0);
        SetFragment(s, 0, GW_FACE, 0, 0, 0);
        r = FinishCharacter(s, 0, 0);
    }
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 2);
    EXPECT_EQ(results[2], 3);
    // The sample buffer stays with its record. After the insertion at the front the records 1 to 3
    // become 2 to 4, so this pointer must turn up at index 4.
    uint8_t* third = Rec(3).samples;
    Start(Square(), 20);
    Painter(0);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    EXPECT_EQ(FinishCharacter(s, 0, 1), 1);  // flag bit 0: in front of the others
    EXPECT_EQ(s->assembly.records.size(), 5u);
    EXPECT_EQ(Rec(4).samples, third);
    // Size 20 against 40 tells the inserted character from those it pushed back.
    EXPECT_LT(Rec(1).width, Rec(2).width);
}

TEST_F(SurfaceFixture, UnassignedIndicesGetNullPaintersAndOneWarning) {
    Open();
    Start(Square());
    Painter(0);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    SetFragment(s, 2, GW_OUTLINE_OUT, 1, 0, 0);
    // The pointer is taken before finishing because the table then passes to the character's
    // record. Index 2 is used without a painter, so slot 3 is filled with one that gives 0; index
    // 1 is not used, and its slot 2 stays empty.
    PainterTable* table = s->painters;
    EXPECT_EQ(FinishCharacter(s, 0, 0), 1);
    ASSERT_NE(table->slots[3], nullptr);
    EXPECT_EQ(table->slots[3]->ColorAt(0, 0), 0.0);
    EXPECT_EQ(table->slots[2], nullptr);
    const char* w = TakeLastWarning();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, "Color Index 2 in use without Painter Assignment");
    EXPECT_EQ(TakeLastWarning(), nullptr);

    // Mask 1 then OR mask 2: mask 3 (index 2) is expected from the OR.
    Start(Square());
    Painter(0);
    Painter(1);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    SetFragment(s, 1 | GW_COLOUR_OR, GW_OUTLINE_IN, 1, 0, 0);
    EXPECT_EQ(FinishCharacter(s, 0, 0), 2);
    w = TakeLastWarning();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, "Color Index 2 resulting from OR operation without Painter Assignment");

    // Masks 7 and AND mask 3: mask 3 (index 2) expected from the AND.
    Start(Square());
    Painter(6);
    Painter(2);
    SetFragment(s, 6, GW_FACE, 0, 0, 0);
    SetFragment(s, 2 | GW_COLOUR_AND, GW_OUTLINE_IN, 1, 0, 0);
    FinishCharacter(s, 0, 0);
    EXPECT_EQ(TakeLastWarning(), nullptr);  // index 2 has its painter
}

TEST_F(SurfaceFixture, CharactersThatCannotBeDrawnMakeNoRecord) {
    Open();
    struct Case {
        const char* what;
        NativeOutline outline;
        double size;
        bool fragment;
    };
    // Three points, so the outline has enough of them to form a part, but all lie at height 100
    // and its box is empty. The dot below fails earlier, on the number of points.
    NativeOutline line;
    line.polygon(0, 100).line({500, 100, 250, 100});  // a horizontal line: no height
    NativeOutline dot;
    dot.polygon(5, 5).line({5, 5});  // fewer than three points: no parts
    Case cases[] = {
        {"no fragments", Square(), 40, false},
        {"horizontal line", line, 40, true},
        {"no parts", dot, 40, true},
        {"size 0", Square(), 0, true},
        {"negative size", Square(), -12, true},
        {"size not finite", Square(), INFINITY, true},
        {"size 1e6", Square(), 1e6, true},
    };
    for (Case& c : cases) {
        Start(c.outline, c.size);
        Painter(0);
        // Every case but the first has both a painter and a fragment, so that what stops it is its
        // outline or its size.
        if (c.fragment) SetFragment(s, 0, GW_FACE, 0, 0, 0);
        EXPECT_EQ(FinishCharacter(s, 0, 0), 0) << c.what;
        EXPECT_EQ(s->assembly.records.size(), 1u) << c.what;
    }
    // The largest box that is still allowed.
    Start(Square(), 8000);
    Painter(0);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    // The index is 1: the failed characters before it used up none, and the surface still takes
    // new ones.
    EXPECT_EQ(FinishCharacter(s, 0, 0), 1);
}

TEST_F(SurfaceFixture, CallsOutOfOrderDoNothing) {
    Open();
    FaceRecord f{40, 1, 1, 0, 0, 10, 10, 0, 0};
    SetFace(s, &f);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    // Without NewCh there is no drawing for the calls to work on; they return without creating
    // one. The working order is NewCh, SetFace, the painters and fragments, then FinishCharacter.
    EXPECT_EQ(FinishCharacter(s, 0, 0), 0);
    EXPECT_EQ(s->drawing, nullptr);
    SetFace(nullptr, &f);
    EXPECT_EQ(FinishCharacter(nullptr, 0, 0), 0);
    // Finishing twice: the second finds the outline let go.
    Start(Square());
    Painter(0);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    EXPECT_EQ(FinishCharacter(s, 0, 0), 1);
    SetFragment(s, 0, GW_OUTLINE_OUT, 2, 0, 0);
    EXPECT_EQ(FinishCharacter(s, 0, 0), 0);
    EXPECT_EQ(s->assembly.records.size(), 2u);
    // Finishing without SetFace.
    bytes = Square().bytes();
    src = {bytes.data(), int32_t(bytes.size())};
    // NewCh is called directly here because Start would also set the face.
    NewCh(s, &src, 'A', 1000);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    EXPECT_EQ(FinishCharacter(s, 0, 0), 0);
}

TEST_F(SurfaceFixture, FlagBitFourLeavesOnlyNullPainters) {
    Open();
    Start(Square());
    Painter(0);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    PainterTable* t = s->painters;
    ASSERT_EQ(FinishCharacter(s, 0, 0x10), 1);
    EXPECT_EQ(Rec(1).painters, t);
    // Slots 1 to 15 are those of the colour indices 0 to 14, and each gets a painter that gives 0
    // whether or not it was assigned. Slot 16 lies outside that range and is left empty.
    for (int i = 1; i <= 15; ++i) {
        ASSERT_NE(t->slots[i], nullptr);
        EXPECT_EQ(t->slots[i]->ColorAt(0, 0), 0.0);
    }
    EXPECT_EQ(t->slots[16], nullptr);
}

TEST_F(SurfaceFixture, LaterFragmentsClearReplaceAndCombine) {
    Open();
    // -1 clears, -2 changes nothing.
    Start(Square());
    SetFragment(s, 1, GW_FACE, 0, 0, 0);
    SetFragment(s, -2, GW_FACE, 0, 0, 0);
    Painter(1);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
    // Kept as the size of the bare face in samples; the OR case below must give mask 6 on exactly
    // as many.
    const int face = Count(1, 2);
    EXPECT_GT(face, 0);
    Start(Square());
    SetFragment(s, 1, GW_FACE, 0, 0, 0);
    SetFragment(s, -1, GW_FACE, 0, 0, 0);
    Painter(1);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 2);
    EXPECT_EQ(Count(2, 2), 0);
    // OR of index 3 (mask 4) over mask 2: 6 on the face, 4 on the band beyond it.
    Start(Square());
    SetFragment(s, 1, GW_FACE, 0, 0, 0);
    SetFragment(s, 3 | GW_COLOUR_OR, GW_FACE, 0, 0, 0);
    // Outside the face the samples are 0, so the OR leaves the plain mask 4 there. On the face bit
    // 4 is already set, and a second OR could not change the 6.
    SetFragment(s, 3 | GW_COLOUR_OR, GW_OUTLINE_OUT, 2, 0, 0);
    Painter(1);
    Painter(3);
    // Mask 6 = 2 | 4 is colour index 5, so the combined colour needs a painter of its own.
    Painter(5);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 3);
    EXPECT_EQ(Count(3, 6), face);
    EXPECT_EQ(Count(3, 2), 0);
    EXPECT_GT(Count(3, 4), 0);
}

// Distance of sample centre (x, y) from the rectangle [x0, x1] x [y0, y1].
double RectDistance(double x, double y, double x0, double y0, double x1, double y1) {
    // Inside the range each difference is 0, outside it is the distance to the nearer side. A
    // point 3 left of and 4 above a corner is 5 away, so lines of equal distance turn the corners
    // as arcs.
    const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
    return std::hypot(dx, dy);
}

TEST_F(SurfaceFixture, OutlineOutBandRoundsTheCornersAtItsWidth) {
    Open(1.0);
    Start(Square(), 40);
    SetFragment(s, 0, GW_FACE, 0, 0, 0);
    SetFragment(s, 1, GW_OUTLINE_OUT, 3, 0, 0);
    Painter(0);
    Painter(1);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
    // The face's samples.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    // The face's box is read back from the samples, so the distances below do not depend on where
    // the character sits within its record.
    for (int y = 0; y < Rec(1).height * 4; ++y)
        for (int x = 0; x < Rec(1).width * 4; ++x)
            if (At(1, x, y) == 1) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GT(x1, x0);
    EXPECT_NEAR(x1 - x0 + 1, 80, 1);  // 20 pixels of 4 samples
    EXPECT_NEAR(y1 - y0 + 1, 80, 1);
    const double W = 3 * 4;  // band width in samples
    for (int y = 0; y < Rec(1).height * 4; ++y)
        for (int x = 0; x < Rec(1).width * 4; ++x) {
            // The band is 12 samples wide. Below 10.5 a sample must be in it, above 13.5 it must
            // be empty, and the ring between is not judged, since rounding may go either way
            // there. A sample 10 across and 10 down from a corner is 14.1 away: a square corner
            // would cover it, a round one must not.
            const double d = RectDistance(x, y, x0, y0, x1, y1);
            if (d == 0) continue;
            if (d < W - 1.5) {
                EXPECT_EQ(At(1, x, y), 2) << x << "," << y;
            } else if (d > W + 1.5) {
                EXPECT_EQ(At(1, x, y), 0) << x << "," << y;
            }
        }
}

TEST_F(SurfaceFixture, ModeTwoDrawsTheFaceWithColourOne) {
    Open();
    Start(Square());
    SetFragment(s, 4, GW_OUTLINE_OUT, 3, 0, 0);
    Painter(4);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
    Start(Square());
    SetFragment(s, 4, GW_OUTLINE_OUT, 3, 0, 0);
    Painter(4);
    // Mode 2 paints the plain face in mask 2 and leaves out the fragment's mask 5, although a
    // fragment is still needed for the character to be made.
    ASSERT_EQ(FinishCharacter(s, 2, 0), 2);
    EXPECT_EQ(Count(2, 5), 0);
    EXPECT_GT(Count(2, 2), 0);
    // The reference face is drawn as a third character inside the comparison. It is appended
    // behind record 2, so the two counts may be evaluated in either order.
    EXPECT_EQ(Count(2, 2), [&] {
        Start(Square());
        SetFragment(s, 1, GW_FACE, 0, 0, 0);
        Painter(1);
        EXPECT_EQ(FinishCharacter(s, 0, 0), 3);
        return Count(3, 2);
    }());
}

TEST_F(SurfaceFixture, FaceShadowWithoutOffsetCoversNothing) {
    Open();
    Start(Square());
    // A distance of exactly 0 would drop the fragment and no record would be made. This tiny one
    // keeps it, but the shadow moves by far less than a sample and the face hides all of it. The
    // second shadow moves about 2.8 pixels, or 11 samples, each way.
    SetFragment(s, 0, GW_FACE_SHADOW, 0, 0, 1e-12);
    Painter(0);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 1);
    EXPECT_EQ(Count(1, 1), 0);
    Start(Square());
    SetFragment(s, 0, GW_FACE_SHADOW, 0, 45, 4);
    Painter(0);
    ASSERT_EQ(FinishCharacter(s, 0, 0), 2);
    EXPECT_GT(Count(2, 1), 0);
}

TEST_F(SurfaceFixture, FractionalPositionsShiftBySamples) {
    Open(1.0);
    auto make = [&](double x) {
        Start(Square(), 40, x, 30);
        SetFragment(s, 0, GW_FACE, 0, 0, 0);
        Painter(0);
        return FinishCharacter(s, 0, 0);
    };
    const int a = make(10.0), b = make(10.25), c = make(11.0);
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    ASSERT_EQ(c, 3);
    ASSERT_EQ(Rec(a).width, Rec(b).width);
    const int W = Rec(a).width * 4, H = Rec(a).height * 4;
    int same = 0, shifted = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            EXPECT_EQ(At(a, x, y), At(c, x, y));
            // A quarter pixel is one sample, so b holds a's picture one column further right. The
            // last column has no partner, so each of the H rows gives one comparison less.
            if (x + 1 < W) shifted += At(a, x, y) == At(b, x + 1, y);
            same += 1;
        }
    EXPECT_EQ(shifted, same - H);
    // Two empty pictures would match as well; this makes sure there is something to compare.
    EXPECT_NE(Count(a, 1), 0);
    EXPECT_EQ(Rec(a).originX, Rec(c).originX);
    // Placed one pixel apart: floor(posX - originX).
    EXPECT_EQ(std::floor(11.0 - Rec(c).originX) - std::floor(10.0 - Rec(a).originX), 1);
}

// A character drawn again takes its samples from the memo only when the
// outline, box, position fraction and fragments are all the same: each
// neighbour of the first drawing must come out as it does with no memo.
TEST_F(SurfaceFixture, DrawnCharactersComeFromTheMemoOnlyWhenAllMatches) {
    struct Case {
        const char* what;
        double x0, x1, size, posX, width, angle, distance;
        int type;
    } cases[] = {
        {"the first drawing", 0, 500, 40, 20, 2, 0, 0, GW_OUTLINE_OUT},
        {"the same again, whole pixels on", 0, 500, 40, 31, 2, 0, 0, GW_OUTLINE_OUT},
        {"a narrower band", 0, 500, 40, 20, 1.5, 0, 0, GW_OUTLINE_OUT},
        {"a band inside", 0, 500, 40, 20, 2, 0, 0, GW_OUTLINE_IN},
        {"a shadow of the band", 0, 500, 40, 20, 2, 45, 3, GW_OUTLINE_OUT_SHADOW},
        {"another outline of the same box", 20, 480, 40, 20, 2, 0, 0, GW_OUTLINE_OUT},
        {"a quarter pixel on", 0, 500, 40, 20.25, 2, 0, 0, GW_OUTLINE_OUT},
        // 20.7 - 20 and 531.7 - 531 differ in their last bits.
        {"at a fraction of a pixel", 0, 500, 40, 20.7, 2, 0, 0, GW_OUTLINE_OUT},
        {"the same fraction, whole pixels on", 0, 500, 40, 531.7, 2, 0, 0, GW_OUTLINE_OUT},
    };
    struct Drawn {
        std::vector<uint8_t> samples;
        int32_t width = 0, height = 0, originX = 0;
    };
    auto draw = [&](const Case& c) {
        NativeOutline n;
        n.rect(c.x0, 0, c.x1, 500);
        Start(n, c.size, c.posX, 30);
        SetFragment(s, 0, GW_FACE, 0, 0, 0);
        SetFragment(s, 1, c.type, c.width, c.angle, c.distance);
        Painter(0);
        Painter(1);
        const int r = FinishCharacter(s, 0, 0);
        Drawn d;
        if (r <= 0) return d;
        d.width = Rec(r).width;
        d.height = Rec(r).height;
        d.originX = Rec(r).originX;
        // Each pixel has 16 samples of 4 bits, hence 8 bytes. They are copied because the first
        // set is compared after its surface has been closed.
        d.samples.assign(Rec(r).samples, Rec(r).samples + size_t(d.width) * size_t(d.height) * 8);
        return d;
    };
    Open(1.0);
    // With a budget of 0 nothing is kept, so this round gives the pictures the memo must
    // reproduce. The second reset allows 64 MiB and starts with an empty memo.
    SampleMemoReset(0);
    std::vector<Drawn> fresh;
    for (const Case& c : cases) fresh.push_back(draw(c));
    CloseSurface(s);
    SampleMemoReset(size_t(64) << 20);
    s = CreateSurface(layer, 1.0);
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].what);
            const Drawn d = draw(cases[i]);
            // A character that failed comes back with no samples and would otherwise be compared
            // as an empty drawing.
            ASSERT_FALSE(d.samples.empty());
            EXPECT_EQ(d.width, fresh[i].width);
            EXPECT_EQ(d.height, fresh[i].height);
            EXPECT_EQ(d.originX, fresh[i].originX);
            EXPECT_TRUE(d.samples == fresh[i].samples);
        }
    // Each neighbour differs from the first drawing (else the table shows nothing).
    for (size_t i = 2; i < std::size(cases); ++i) EXPECT_FALSE(fresh[i].samples == fresh[0].samples) << cases[i].what;
    const SampleMemoCounts counts = SampleMemoStats();
    // Whole pixels on share the entry of the drawing before.
    EXPECT_EQ(counts.entries, std::size(cases) - 2);
    // Of the nine cases, the two moved by whole pixels find an entry in the first round, which
    // leaves seven entries. In the second round all nine are found: 2 + 9 = 11 hits.
    EXPECT_EQ(counts.hits, std::size(cases) + 2);
}

TEST_F(SurfaceFixture, InkTopLeftLandsAtThePosition) {
    for (double ratio : {1.0, 0.0}) {
        Open(ratio);
        for (auto [px, py] : {std::pair{20.0, 30.0}, {57.6, 12.3}, {3.5, 80.9}}) {
            Start(Square(), 40, px, py);
            SetFragment(s, 0, GW_FACE, 0, 0, 0);
            Painter(0);
            const int i = FinishCharacter(s, 0, 0);
            ASSERT_GT(i, 0);
            int sx0 = 1 << 30, sy0 = 1 << 30;
            for (int y = 0; y < Rec(i).height * 4; ++y)
                for (int x = 0; x < Rec(i).width * 4; ++x)
                    if (At(i, x, y)) {
                        sx0 = std::min(sx0, x);
                        sy0 = std::min(sy0, y);
                    }
            // The record is placed at whole pixels by the floor, and the first inked sample adds
            // its quarters. Sample 6, for example, lies 1.5 pixels into the record.
            const double left = std::floor(px - Rec(i).originX) + sx0 / 4.0;
            const double top = std::floor(py - Rec(i).originY) + sy0 / 4.0;
            EXPECT_NEAR(left, px, 1.0) << px << " ratio " << ratio;
            EXPECT_NEAR(top, py, 1.0) << py;
        }
        CloseSurface(s);
        // Otherwise TearDown would close the last surface a second time.
        s = nullptr;
    }
}

TEST(GlyphTrace, WrittenOnlyWhenTheFileExistsAtLoad) {
    td_test::TempDir dir;
    const std::string path = dir.file("trace.txt");
    TraceOpen(path.c_str());
    Trace("%s\n", "nothing");
    TraceClose();
    EXPECT_FALSE(std::ifstream(path).good());

    // The file must exist before TraceOpen, which writes to it but does not create it. Its old
    // text must be gone afterwards.
    std::ofstream(path) << "old contents\n";
    TraceOpen(path.c_str());
    WrenImage* layer = WrenImageCreate(8, 8, 32);
    GlyphSurface* s = CreateSurface(layer, 0);
    CloseSurface(s);
    WrenImageFree(layer);
    TraceClose();
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    const std::string t = text.str();
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(t.rfind("********** Start ***\n", 0), 0u) << t;
    EXPECT_NE(t.find("Create Surface      (pLayer"), std::string::npos);
    EXPECT_NE(t.find("W    8 H    8   Pixel Ratio   1.11)"), std::string::npos);
    EXPECT_NE(t.find("Close Surface"), std::string::npos);
    EXPECT_EQ(t.find("old contents"), std::string::npos);
    const std::string tail = "********** End ***\nOK\n";
    // Stops the test before the subtraction below, which would wrap round for a shorter text.
    ASSERT_GE(t.size(), tail.size());
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail);

    // An entry opened and never closed is named at the end.
    TraceOpen(path.c_str());
    Trace("**** ABCDEFGH  r open\n");
    TraceClose();
    std::stringstream again;
    again << std::ifstream(path).rdbuf();
    EXPECT_NE(again.str().find("ERROR ABCDEFGH\n"), std::string::npos) << again.str();
}

}  // namespace

// A surface's new characters are rasterised when it closes, side by side on
// the workers, and the pieces of the line (which do not overlap) are
// composited side by side too: the picture, and what the memo keeps, are
// those of characters drawn one by one. The line repeats characters whole pixels apart (they
// share the first one's samples before anything is drawn) and mixes shapes,
// sub-pixel placements and fragments.
TEST(SurfaceWorkers, CharactersRasterisedSideBySideComeOutAsOneByOne) {
    NativeOutline shapes[3];
    shapes[0].rect(0, 0, 500, 500);
    shapes[1].polygon(0, 0).spline({250, 900, 500, 0});
    shapes[2].rect(0, 0, 700, 300).polygon(100, 100).line({600, 100, 600, 200, 100, 200});
    struct Char {
        int shape;
        double x, y;
    };
    // Characters 1, 4 and 9 are one shape at whole-pixel positions, and 2 and 5 share the
    // fractions .25 and .5. Character 7 repeats the first shape at .75 across, so it needs samples
    // of its own.
    const Char line[] = {{0, 4, 10}, {1, 30.25, 12.5}, {2, 60.6, 8}, {0, 95, 10}, {1, 121.25, 12.5},
                         {2, 140.1, 60.3}, {0, 10.75, 70}, {1, 70.5, 64}, {0, 120, 70}};
    enum class Way { OneByOne, OneWorker, FourWorkers };
    auto render = [&](Way way, SampleMemoCounts* counts) {
        // Each run starts with an empty memo; with the samples of the run before, it would have
        // nothing left to rasterise.
        SampleMemoReset(size_t(64) << 20);
        WrenImage* layer = WrenImageCreate(200, 120, 32);
        // An ASSERT returns without a value and cannot be used in a lambda that returns one. The
        // empty vector is caught by the size check on the first run and by the comparisons after
        // it.
        EXPECT_NE(layer, nullptr);
        if (!layer) return std::vector<uint32_t>();
        WrenImageFillPixel(layer, 0xFF204060u);
        GlyphWorkersSet(way == Way::FourWorkers ? 4 : 1);
        GlyphSurface* s = CreateSurface(layer, 1.0);
        std::vector<std::vector<uint8_t>> bytes;
        for (const Char& c : line) {
            // When the outer vector grows, the inner ones are moved and their buffers stay where
            // they are, so earlier source pointers remain valid.
            bytes.push_back(shapes[c.shape].bytes());
            ContourOutlineSource src{bytes.back().data(), int32_t(bytes.back().size())};
            NewCh(s, &src, 'A', 1000);
            FaceRecord f{36, 1, 1, 0, 0, c.x, c.y, 0, 0};
            SetFace(s, &f);
            SetColor(s, 0, 0xFFFFFF00u);
            SetColor(s, 1, 0xFF0000FFu);
            const RampRecord ramp{0, 0xFF000000u, 0xFFFFFFFFu, 0xFF00FF00u, 0xFFFF0000u, 0, 0, 0, 0};
            SetRamp(s, 2, &ramp);
            // Later fragments replace earlier ones where they overlap, so the order is shadow,
            // outline, face.
            SetFragment(s, 1, GW_OUTLINE_OUT_SHADOW, 1.5, 135, 2);
            SetFragment(s, 0, GW_OUTLINE_OUT, 1.5, 0, 0);
            SetFragment(s, 2, GW_FACE, 0, 0, 0);
            EXPECT_GT(FinishCharacter(s, 0, 0), 0);
            // Drawn at once, a repeated character finds its samples in the memo. In the other two
            // ways nothing is drawn before the surface closes, and a repeat must share the waiting
            // buffer instead.
            if (way == Way::OneByOne) DrawPendingCharacters(s);
        }
        if (way != Way::OneByOne) {
            // Characters whole pixels apart share one buffer while it waits to be drawn.
            EXPECT_EQ(s->assembly.records[4].samples, s->assembly.records[1].samples);
            EXPECT_EQ(s->assembly.records[9].samples, s->assembly.records[4].samples);
        }
        // Closing rasterises what is waiting and composites it into the layer, so the counts and
        // the pixels are read after it.
        CloseSurface(s);
        GlyphWorkersSet(0);
        if (counts) *counts = SampleMemoStats();
        std::vector<uint32_t> px(layer->pixels, layer->pixels + 200 * 120);
        WrenImageFree(layer);
        return px;
    };
    SampleMemoCounts alone{}, four{};
    const std::vector<uint32_t> want = render(Way::OneByOne, &alone);
    ASSERT_EQ(want.size(), 200u * 120u);
    // At least 2001 of the 24000 pixels must differ from the background, or the comparisons below
    // could pass on pictures with nothing drawn.
    EXPECT_GT(std::count_if(want.begin(), want.end(), [](uint32_t p) { return p != 0xFF204060u; }), 2000);
    EXPECT_TRUE(render(Way::OneWorker, nullptr) == want);
    EXPECT_TRUE(render(Way::FourWorkers, &four) == want);
    EXPECT_EQ(four.entries, alone.entries);  // every drawing kept, once
    EXPECT_EQ(four.bytes, alone.bytes);
}
