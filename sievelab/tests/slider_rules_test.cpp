// The tone sliders' conversions and thumb rules.
#include <gtest/gtest.h>

#include "slider_rules.h"

TEST(SliderRules, TwoThumbsConvertOnTheirPixelGrid) {
    BiSliderState s;
    InitBiSliderState(&s, 200);
    EXPECT_EQ(s.value[0], 0);
    EXPECT_EQ(s.value[1], 200);
    EXPECT_EQ(s.span, 200);
    SetBiSliderSpan(&s, 255);
    EXPECT_EQ(s.value[1], 200);  // not above the new span
    EXPECT_EQ(BiSliderPixel(&s, 1), 157);  // (200 x 200 + 127) / 255
    PlaceBiSliderThumb(&s, 0, -40);  // below the minimum: pixel 0
    EXPECT_EQ(s.value[0], 0);
    PlaceBiSliderThumb(&s, 0, 999);  // beyond: the right edge
    EXPECT_EQ(BiSliderPixel(&s, 0), 200);
    EXPECT_EQ(s.value[0], 255);
    SetBiSliderSpan(&s, 100);
    EXPECT_EQ(s.value[0], 100);
    EXPECT_EQ(s.value[1], 100);
    // A tie goes to the lower thumb; the best distance starts at the client width.
    const int32_t pixels[3] = {40, 60, 150};
    EXPECT_EQ(NearestSliderThumb(pixels, 3, 50, 200), 0);
    EXPECT_EQ(NearestSliderThumb(pixels, 3, 51, 200), 1);
    EXPECT_EQ(NearestSliderThumb(pixels, 3, 149, 200), 2);
}

TEST(SliderRules, ThreeThumbsKeepTheirOrder) {
    TriSliderState s;
    InitTriSliderState(&s, 200);
    EXPECT_EQ(s.value[1], 100);
    // The left thumb onto the right stops 2 px left of it, the middle between them.
    MoveTriSliderThumb(&s, 0, 250, 200);
    EXPECT_EQ(s.value[0], 198);
    EXPECT_EQ(s.value[1], 199);
    EXPECT_EQ(s.value[2], 200);
    InitTriSliderState(&s, 200);
    MoveTriSliderThumb(&s, 0, 50, 200);
    EXPECT_EQ(s.value[1], 125);  // the ratio kept
    // The middle thumb dragged onto the left lands at L + 1 with ratio 1 / (R - L).
    MoveTriSliderThumb(&s, 1, 10, 200);
    EXPECT_EQ(s.value[1], 51);
    EXPECT_FLOAT_EQ(s.ratio, 1.0f / 150);
    // The right thumb onto the left stops 2 px right of it.
    MoveTriSliderThumb(&s, 2, 0, 200);
    EXPECT_EQ(s.value[2], 52);
    EXPECT_EQ(s.value[1], 50);  // the right thumb's rule keeps the middle below it only
    // A span that puts the right value below the left pulls the left to right - 2.
    InitTriSliderState(&s, 200);
    MoveTriSliderThumb(&s, 0, 150, 200);
    SetTriSliderSpan(&s, 100);
    EXPECT_EQ(s.value[2], 100);
    EXPECT_EQ(s.value[0], 98);
    // The ratio places the middle strictly between the outer thumbs.
    InitTriSliderState(&s, 200);
    SetTriSliderRatio(&s, 0.25f);
    EXPECT_EQ(s.value[1], 50);
    SetTriSliderRatio(&s, 0.0f);
    EXPECT_EQ(s.value[1], 1);
    SetTriSliderRatio(&s, 7.0f);
    EXPECT_EQ(s.value[1], 199);
}

// A zero-wide placeholder or a span of 0: both divisors count as 1.
TEST(SliderRules, ZeroSpansDivideByOne) {
    TriSliderState t;
    InitTriSliderState(&t, 0);
    MoveTriSliderThumb(&t, 1, 5, 0);
    SetTriSliderSpan(&t, 0);
    EXPECT_EQ(SliderValueToPixel(7, 0, 0, 0), 1);
    EXPECT_EQ(SliderPixelToValue(3, 0, 0, 0), 3);
    BiSliderState b;
    InitBiSliderState(&b, 0);
    PlaceBiSliderThumb(&b, 1, 9);
    DragBiSliderThumb(&b, 0, 12, 0);
    EXPECT_EQ(b.value[0], 0);
}
