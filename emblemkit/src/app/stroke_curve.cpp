/*
 * Builds brush stroke segments and samples them by repeated addition. AddStrokeSegment converts
 * three samples per channel to a start value and two differences in 16.16, appends the segment,
 * and has EvaluateStrokeSegment fill the curve's single table, which each evaluation overwrites.
 * The end that evaluation stores is where a continued segment begins, so segments have to be added
 * in stroke order.
 */
#include "stroke_curve.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kOne = 65536.0;
constexpr double kStep = 1.0 / 256;

// A position in pixels as 16.16 stays inside 32 bits: far-away samples (a drag
// captured far outside a zoomed-out view) are held at the representable edge.
double limitSample(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v < -32768.0) return -32768.0;
    if (v > 32767.0) return 32767.0;
    return v;
}

int32_t fixedOf(double v) { return int32_t(v); }

// Adds as unsigned because signed overflow is undefined; the sum wraps instead.
int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

StrokeCurve* NewStrokeCurve() { return static_cast<StrokeCurve*>(std::calloc(1, sizeof(StrokeCurve))); }

void FreeStrokeCurve(StrokeCurve* curve) {
    if (!curve) return;
    std::free(curve->segments);
    std::free(curve);
}

int32_t AddStrokeSegment(StrokeCurve* curve, int32_t kind, double* samples, int32_t cont) {
    if (!curve || !samples) return 0;
    if (kind != 0 && (kind < 4 || kind > 7)) return 0;
    // True at 0, 16, 32 and so on, exactly when the array is full. If realloc fails, the old array
    // and count stay intact.
    if (curve->count % kStrokeCurveGrowth == 0) {
        void* grown = std::realloc(curve->segments, sizeof(StrokeSegment) * size_t(curve->count + kStrokeCurveGrowth));
        if (!grown) return 0;
        curve->segments = static_cast<StrokeSegment*>(grown);
    }
    // Taken after the realloc, which may have moved the array.
    const StrokeSegment* previous = curve->count > 0 ? &curve->segments[curve->count - 1] : nullptr;
    StrokeSegment& s = curve->segments[curve->count];
    std::memset(&s, 0, sizeof s);
    // Indexed by kind; entries 1 to 3 are unreachable because those kinds were rejected above.
    static const int32_t tags[8] = {3, 0, 0, 0, 3, 1, 0, 2};
    s.tag = tags[kind];
    for (int c = 0; c < 3; ++c) {
        const double p = limitSample(samples[c * 3]), q = limitSample(samples[c * 3 + 1]),
                     r = limitSample(samples[c * 3 + 2]);
        // Middle segments run between midpoints, so neighbours join: samples 0, 10, 20 give a
        // curve from 5 to 15.
        double start = kind >= 6 ? (p + q) * 0.5 : p;
        const double end = kind == 5 || kind == 6 ? (q + r) * 0.5 : r;
        if (cont && previous) {
            start = previous->channel[c].end / kOne;
            if (kind == 0) samples[c * 3] = start;
        }
        StrokeSegment::Channel& ch = s.channel[c];
        ch.value = fixedOf(start * kOne);
        if (kind == 0) {
            ch.first = fixedOf((q - start) * kStep * kOne);
            ch.second = 0;
            ch.end = fixedOf(q * kOne);
        } else {
            // With step h, the curve start + 2(q - start)t + bend t² has the first difference 2(q
            // - start)h + bend h² and the constant second difference 2 bend h².
            const double bend = start - 2 * q + end;
            ch.first = fixedOf((2 * (q - start) * kStep + bend * kStep * kStep) * kOne);
            ch.second = fixedOf(2 * bend * kStep * kStep * kOne);
            ch.end = fixedOf(end * kOne);
        }
    }
    ++curve->count;
    EvaluateStrokeSegment(curve, curve->count - 1);
    return 1;
}

void EvaluateStrokeSegment(StrokeCurve* curve, int32_t index) {
    if (!curve || index < 0 || index >= curve->count) return;
    StrokeSegment& s = curve->segments[index];
    // Working copies keep the stored start and differences unchanged, so a segment can be
    // evaluated again.
    int32_t value[3], first[3];
    for (int c = 0; c < 3; ++c) {
        value[c] = s.channel[c].value;
        first[c] = s.channel[c].first;
    }
    for (int i = 0; i < kStrokeCurveSteps; ++i)
        for (int c = 0; c < 3; ++c) {
            curve->table[i][c] = value[c];
            value[c] = wrapAdd(value[c], first[c]);
            first[c] = wrapAdd(first[c], s.channel[c].second);
        }
    // Replaces the computed end with the last table entry, which lies 255 steps along: a straight
    // run from 0 to 256 ends at 255. A continued segment thus starts at the last tabulated point.
    for (int c = 0; c < 3; ++c) s.channel[c].end = curve->table[kStrokeCurveSteps - 1][c];
}
