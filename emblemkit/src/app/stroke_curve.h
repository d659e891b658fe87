// Stroke curves: the pointer samples of a brush stroke as quadratic segments
// in 16.16 fixed point, evaluated into a table of 256 (x, y, pressure) samples
// that the engine stamps the brush along.
#pragma once
#include <stdint.h>

// One segment: a tag, then for each of x, y and pressure the current value,
// its first and second differences and the end value.
struct StrokeSegment {
    int32_t tag;  // 3 straight or given, 1 first, 0 middle, 2 last
    struct Channel {
        int32_t value;
        int32_t first;
        int32_t second;
        int32_t end;
    } channel[3];
};
static_assert(sizeof(StrokeSegment) == 52, "a segment is 13 words");

struct StrokeCurve {
    int32_t count;
    StrokeSegment* segments;  // grown by 16 whenever count reaches a multiple of 16
    int32_t table[256][3];    // the newest evaluated segment; the last entry is its end
};

enum { kStrokeCurveSteps = 256, kStrokeCurveGrowth = 16 };

StrokeCurve* NewStrokeCurve();
void FreeStrokeCurve(StrokeCurve* curve);
// samples: x0, x1, x2, y0, y1, y2, p0, p1, p2 (three samples per channel). Kinds:
// 0 straight from the first sample towards the second; 4 through all three;
// 5 first (to the middle of the last two); 6 middle; 7 last. With cont set and a
// segment before it, the new one starts where the previous ended (kind 0 also
// writes that start back into samples 0, 3 and 6). 1 when a segment was added;
// 0 for a null curve or samples or another kind.
int32_t AddStrokeSegment(StrokeCurve* curve, int32_t kind, double* samples, int32_t cont);
// Fills the table from that segment by forward differencing and stores its end.
void EvaluateStrokeSegment(StrokeCurve* curve, int32_t index);
