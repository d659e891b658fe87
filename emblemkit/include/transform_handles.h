// The eight handles drawn around a free transformation: four corners (codes 1
// top-left, 2 top-right, 4 bottom-left, 8 bottom-right) and four edge points
// (3 top, 5 left, 10 right, 12 bottom: the sums of their corners' codes).
#pragma once
#include <stdint.h>

#include "paint_engine.h"

struct TransformHandles {
    int32_t cornerX[4];  // codes 1, 2, 4, 8 in that order
    int32_t cornerY[4];
    int32_t shape;     // 1 ellipse, anything else a square
    int32_t halfSize;
};

// Same layout as a window rectangle: left, top, right, bottom.
struct TransformHandleRect {
    int32_t left, top, right, bottom;
};

// Maps a point in place (image to window coordinates, say).
typedef void (*TransformHandleMap)(int32_t* x, int32_t* y, void* user);

// The eight codes in drawing order, and in the order of the nearest search.
constexpr int32_t kTransformHandleDrawOrder[8] = {1, 3, 2, 5, 10, 4, 12, 8};
constexpr int32_t kTransformHandleSearchOrder[8] = {1, 3, 2, 5, 10, 4, 8, 12};

TransformHandles* TransformHandlesNew();  // shape 2, half-size 5
void FreeAndNull(TransformHandles** handles);
void TransformHandlesSetShape(TransformHandles* handles, int32_t shape);
void TransformHandlesSetCorner(TransformHandles* handles, int32_t x, int32_t y, int32_t corner);
void TransformHandlesSetPoint(TransformHandles* handles, int32_t x, int32_t y, int32_t corner);
void TransformHandlesSetRect(TransformHandles* handles, int32_t left, int32_t top, int32_t right, int32_t bottom);
// A corner, or an edge code's two corners averaged in integer division; 0 for
// an unknown code (nothing written).
int32_t TransformHandlesGetPoint(const TransformHandles* handles, int32_t* x, int32_t* y, int32_t code);
int32_t TransformHandlesGetPointRecord(const TransformHandles* handles, PaintPoint* point, int32_t code);
// The square of the half-size around the handle's point, mapped first when a map is given.
int32_t TransformHandlesGetBox(TransformHandleRect* box, const TransformHandles* handles, int32_t code,
                               TransformHandleMap map, void* user);
void TransformHandlesGetBoxes(const TransformHandles* handles, TransformHandleRect* boxes, TransformHandleMap map,
                              void* user);
void TransformHandlesBounds(TransformHandleRect* bounds, const TransformHandles* handles, TransformHandleMap map,
                            void* user);
// The handle nearest the pointer (mapped when a map is given); an earlier
// handle of the search order wins a tie. 0 without handles.
int32_t TransformHandlesNearest(const TransformHandles* handles, int32_t x, int32_t y, TransformHandleMap map,
                                void* user);
// The nearest handle when the pointer lies within its half-size in x and y, else 0.
int32_t TransformHandlesHitTest(const TransformHandles* handles, int32_t x, int32_t y, TransformHandleMap map,
                                void* user);
