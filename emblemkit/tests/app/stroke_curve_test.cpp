// Stroke curves: segment kinds, joining, growth and far-away samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "stroke_curve.h"

namespace {

struct Curve {
    StrokeCurve* c = NewStrokeCurve();
    ~Curve() { FreeStrokeCurve(c); }
};

// Three samples of x; y and pressure fixed.
int32_t addX(StrokeCurve* c, int32_t kind, double x0, double x1, double x2, int32_t cont = 0) {
    double s[9] = {x0, x1, x2, 1, 1, 1, 255, 255, 255};
    return AddStrokeSegment(c, kind, s, cont);
}

}  // namespace

TEST(StrokeCurve, SegmentRecordAndRejectedInput) {
    static_assert(sizeof(StrokeSegment) == 52);
    Curve k;
    ASSERT_NE(k.c, nullptr);
    double s[9] = {};
    EXPECT_EQ(AddStrokeSegment(nullptr, 6, s, 0), 0);
    EXPECT_EQ(AddStrokeSegment(k.c, 6, nullptr, 0), 0);
    for (int kind : {1, 2, 3, 8, -1}) EXPECT_EQ(AddStrokeSegment(k.c, kind, s, 0), 0) << kind;
    EXPECT_EQ(k.c->count, 0);
    EvaluateStrokeSegment(k.c, 0);  // no segment: nothing happens
    FreeStrokeCurve(nullptr);
}

// The control point on the straight line: a middle segment from mid(0, 10) towards
// mid(10, 20) in constant steps of 10 / 256 pixel.
TEST(StrokeCurve, MiddleSegmentOnALineRunsInConstantSteps) {
    Curve k;
    ASSERT_EQ(addX(k.c, 6, 0, 10, 20), 1);
    EXPECT_EQ(k.c->segments[0].tag, 0);
    EXPECT_EQ(k.c->table[0][0], 5 << 16);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(k.c->table[i][0] - k.c->table[i - 1][0], 2560) << i;
    EXPECT_EQ(k.c->table[255][0], (5 << 16) + 255 * 2560);
    EXPECT_EQ(k.c->table[100][1], 1 << 16);
    EXPECT_EQ(k.c->table[100][2], 255 << 16);
    EXPECT_EQ(k.c->segments[0].channel[0].end, k.c->table[255][0]);
}

TEST(StrokeCurve, KindsStartAndEndWhereTheTableSays) {
    struct Case {
        int32_t kind, tag;
        double start, end;  // in pixels, x channel over 0, 40, 0 (end is where t reaches 1)
    } cases[] = {
        {0, 3, 0, 40},   // straight towards the second sample
        {4, 3, 0, 0},    // through 40 as control, back to 0
        {5, 1, 0, 20},   // first: to mid(40, 0)
        {6, 0, 20, 20},  // middle: mid to mid
        {7, 2, 20, 0},   // last: to the third sample
    };
    for (const Case& c : cases) {
        Curve k;
        ASSERT_EQ(addX(k.c, c.kind, 0, 40, 0), 1);
        EXPECT_EQ(k.c->segments[0].tag, c.tag) << c.kind;
        EXPECT_EQ(k.c->table[0][0], int32_t(c.start * 65536)) << c.kind;
        // The last entry is one step short of the end: within one step (slope at most 80) of it.
        EXPECT_NEAR(k.c->table[255][0] / 65536.0, c.end, 80.0 / 256 + 1e-3) << c.kind;
    }
}

TEST(StrokeCurve, TheSeventeenthSegmentGrowsTheArrayAndKeepsTheFirstSixteen) {
    Curve k;
    for (int i = 0; i < 16; ++i) ASSERT_EQ(addX(k.c, 6, i, i + 1, i + 2), 1);
    StrokeSegment first[16];
    for (int i = 0; i < 16; ++i) first[i] = k.c->segments[i];
    ASSERT_EQ(addX(k.c, 6, 100, 101, 102), 1);
    EXPECT_EQ(k.c->count, 17);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(std::memcmp(&first[i], &k.c->segments[i], sizeof first[i]), 0) << i;
    EXPECT_EQ(k.c->table[0][0], int32_t(100.5 * 65536));
}

// Joined segments: each starts where the previous one's table ended; kind 0
// writes the joined start back into the caller's samples.
TEST(StrokeCurve, ContinuedSegmentsJoinExactly) {
    Curve k;
    ASSERT_EQ(addX(k.c, 5, 0, 7, 19), 1);
    int32_t last = k.c->table[255][0];
    ASSERT_EQ(addX(k.c, 6, 7, 19, 3, 1), 1);
    EXPECT_EQ(k.c->table[0][0], last);
    last = k.c->table[255][0];
    double s[9] = {50, 60, 0, 9, 9, 0, 10, 10, 0};
    const int32_t lastY = k.c->table[255][1], lastP = k.c->table[255][2];
    ASSERT_EQ(AddStrokeSegment(k.c, 0, s, 1), 1);
    EXPECT_EQ(k.c->table[0][0], last);
    EXPECT_EQ(s[0], last / 65536.0);
    EXPECT_EQ(s[3], lastY / 65536.0);
    EXPECT_EQ(s[6], lastP / 65536.0);
    EXPECT_EQ(s[1], 60);  // the other samples stay
}

// A drag far outside a zoomed-out view: positions are held at the 16.16 edge
// (this build halts on an overflowing conversion).
TEST(StrokeCurve, FarAwaySamplesAreHeldAtTheFixedPointEdge) {
    Curve k;
    ASSERT_EQ(addX(k.c, 6, 1e6, 1e6, 1e6), 1);
    EXPECT_EQ(k.c->table[255][0], 32767 * 65536);
    ASSERT_EQ(addX(k.c, 6, -1e9, 0, 1e9), 1);
    EXPECT_EQ(k.c->table[0][0], int32_t(-16384 * 65536.0));
    ASSERT_EQ(addX(k.c, 4, NAN, INFINITY, -INFINITY), 1);
    EXPECT_EQ(k.c->table[0][0], 0);
}
