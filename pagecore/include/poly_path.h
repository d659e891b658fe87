// Outlines as scan-line crossings, quadratic spline flattening and conversion
// of the crossings into rows of alternating background/foreground run lengths.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : uint32_t { POLY_MAX_CROSSINGS = 16375, POLY_OVERFLOW = 16376, POLY_BUFFER_ENTRIES = 16376 };

struct PolyCrossing {
    int32_t x;  // column; in direction mode 2 x column + 1 for an upward edge
    int32_t y;
};

struct PolyPath;
typedef void (*PolyEdgeCallback)(PolyPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* arg);

struct PolyPoint {
    int32_t x, y;
};

struct PolyPath {
    PolyCrossing* cursor;
    uint32_t count;
    int32_t directionMode;
    int32_t minX, minY, maxX, maxY;
    PolyPoint current, prevControl, next;
    PolyPoint startPoint, startControl;
    PolyPoint firstControl;
    int32_t firstStep;
    int32_t segments;
    PolyEdgeCallback callback;
    void* callbackArg;
};

// buffer holds POLY_BUFFER_ENTRIES crossings.
PolyPath* PolyPathBegin(PolyPath* path, PolyCrossing* buffer, int directionMode);
void PolyPathAddEdge(PolyPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* ignored = nullptr);
void PolyPathExtendBounds(PolyPath* path, int32_t x, int32_t y);
// rows must hold 2 x crossings + height run lengths. Runs never exceed the
// row width, whatever the crossings.
int PolyPathScanConvert(PolyPath* path, PolyCrossing* buffer, uint16_t* rows, int32_t* outWidth, int32_t* outHeight);
int PolyPathBuildRuns(PolyPath* path, PolyCrossing* buffer, uint16_t* rows, uint32_t count, int32_t minX,
                      int32_t minY, int32_t width, int32_t height);
int PolyPathSortCrossings(PolyCrossing* crossings, uint32_t count);
void PolyPathMoveTo(PolyPath* path, PolyPoint start, PolyPoint startControl, int firstStep, PolyEdgeCallback callback,
                    void* arg);
void PolyPathCurveTo(PolyPath* path, PolyPoint control);
void PolyPathSmoothTo(PolyPath* path, PolyPoint point);
void PolyPathClose(PolyPath* path, int throughFirstControl, int closingWanted);
// Scales the points of a polygon, curve or text path and refits its box.
void GETransformPoints(LAYOUT_REC* page, GE_RECORD* ge, double xFactor, double yFactor);
