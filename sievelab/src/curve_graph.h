// The curve graph's state and rules: a transfer curve in pixels, edited as
// control points (point mode) or drawn freehand as one height per column;
// evaluation in the dialog's units, mode switches, dragging and snapshots.
// The window that shows it holds the state as its property.
#pragma once
#include <cstddef>
#include <cstdint>

#include "curve_spline.h"

struct GraphState {
    uint8_t mode;          // 1 point mode, 0 freehand
    int32_t heightLess1;   // client height at setup - 1
    int32_t widthLess1;    // client width at setup - 1
    float xRange, yRange;  // the spans of values across the width and the height
    float xMin, yMin;
    CurvePointList* points;  // capacity width / 8 + 2
    int32_t dragged;         // the point being dragged, -1 when none
    uint8_t pointRemoved;    // a dragged middle point is off the curve
    int16_t sampleCount;     // the client width at setup
    int16_t* samples;        // heights above the bottom edge, one per column
    uint32_t lastMouse;      // x in the low word, y in the high word
};

// The identity curve in both forms for a client of width x height; false when
// memory is short (nothing is left allocated).
bool InitGraphState(GraphState* s, int32_t width, int32_t height);
void FreeGraphState(GraphState* s);

// The curve's value at x in the dialog's units; never NaN.
float GraphValueAt(const GraphState* s, float x);
// Converts the curve to the other form (nothing when it is the same) and sets the mode.
void SwitchGraphMode(GraphState* s, bool pointMode);
// A sample by column, 0 outside the samples.
int32_t GraphSample(const GraphState* s, int32_t column);

// Point mode: button down at (x, y) in client pixels (y from the top).
void GraphPointDown(GraphState* s, int32_t x, int32_t y, int32_t clientHeight);
// Point mode: a captured move; the removed-point rule for middle points.
void GraphPointMove(GraphState* s, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight);
// Freehand: a captured move from the last position; the columns written are
// [*first, *last). Samples beyond the sample count are not written.
void GraphDrawMove(GraphState* s, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int32_t* first,
                   int32_t* last);

// Snapshots: the state's values, the point list's count and capacity, every
// point record, every sample. Restoring refuses (0, state unchanged) a snapshot
// whose capacity or sample count differ from the state's or whose count
// exceeds its capacity.
size_t GraphSnapshotSize(const GraphState* s);
size_t SaveGraphSnapshot(const GraphState* s, void* buffer);
size_t RestoreGraphSnapshot(GraphState* s, const void* buffer);
