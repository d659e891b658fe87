// The free transformation of a floating image: one projective transformation
// kept in three interchangeable forms (the relative transform, the four corner
// positions and the four corner offsets from the untransformed box), edited by
// handle drags, rendered live into a paint engine and recorded for undo. Every
// function accepts a null state (answering 0 or doing nothing); corner and edge
// indexes outside 0..3 answer 0.
#pragma once
#include <stdint.h>

#include "paint_engine.h"
#include "wrenmix.h"

struct FreeTransform {
    WrenImage* source;  // referenced; may be null
    int32_t left, top, right, bottom;  // the untransformed box
    double aspect;  // rotation and skew work where x is divided by it
    int32_t relativeValid;
    double offsetX, offsetY;
    double scaleX, scaleY;
    double skewX, skewY;
    double perspectiveX, perspectiveY;
    double angle;          // radians
    double rotationStart;  // pointer angle at the last rotation step
    uint32_t cornersValid;
    double cornerX[4], cornerY[4];  // top-left, top-right, bottom-right, bottom-left
    int32_t offsetsValid;
    double cornerOffsetX[4], cornerOffsetY[4];  // corner minus the box corner
    int32_t applied;  // rendered into an engine with the arguments below
    uint32_t appliedRed, appliedGreen, appliedBlue, appliedAlpha;
    uint8_t appliedOpacity;
    FreeTransform* prior;  // the state before the first edit since the last record
};

// The stored form of a state: 296 bytes, little-endian, in the layout the undo
// records carry (a 32-bit image slot and prior-state slot, written as 0).
namespace free_transform_block {
constexpr uint32_t kSize = 296;
constexpr uint32_t kSource = 0, kBox = 4, kAspect = 24, kRelativeValid = 32, kOffsetX = 40, kOffsetY = 48,
                   kScaleX = 56, kScaleY = 64, kSkewX = 72, kSkewY = 80, kPerspectiveX = 88, kPerspectiveY = 96,
                   kAngle = 104, kRotationStart = 112, kCornersValid = 120, kCornerX = 128, kCornerY = 160,
                   kOffsetsValid = 192, kCornerOffsetX = 200, kCornerOffsetY = 232, kApplied = 264,
                   kAppliedEnables = 268, kAppliedOpacity = 284, kPrior = 288;
}  // namespace free_transform_block
void FreeTransformToBlock(const FreeTransform* state, uint8_t* block);
void FreeTransformFromBlock(FreeTransform* state, const uint8_t* block);  // source and prior set to null

// State.
FreeTransform* FreeTransformCreate(int32_t left, int32_t top, int32_t right, int32_t bottom, WrenImage* source,
                                   double aspect);
int32_t FreeTransformDestroy(FreeTransform** holder);
void FreeTransformGetCorners(const FreeTransform* state, double* xs, double* ys);
int32_t FreeTransformIsUsable(const FreeTransform* state);

// Reading.
int32_t PaintEngineGetTransform2D(FreeTransform* state, double* offsetX, double* offsetY, double* scaleXPercent,
                                  double* scaleYPercent, double* skewXPercent, double* skewYPercent,
                                  double* angleDegrees, double* perspectiveX10000, double* perspectiveY10000);
int32_t PaintEngineGetCornerPositions(FreeTransform* state, double* x0, double* y0, double* x1, double* y1, double* x2,
                                      double* y2, double* x3, double* y3);
int32_t PaintEngineGetCornerOffsets(FreeTransform* state, double* x0, double* y0, double* x1, double* y1, double* x2,
                                    double* y2, double* x3, double* y3);
int32_t FreeTransformGetCorner(FreeTransform* state, double* x, double* y, int32_t index, int32_t absolute);
int32_t FreeTransformGetEdgeMidpoint(FreeTransform* state, double* x, double* y, int32_t edge, int32_t absolute);

// Editing. Each saves the prior state when none is saved yet. The validated
// ones (marked) try the edit on a copy and keep the old state, answering 0,
// when the copy's quadrilateral is not usable.
int32_t PaintEngineSetTransform2D(FreeTransform* state, const double* offsetX, const double* offsetY,
                                  const double* scaleXPercent, const double* scaleYPercent,
                                  const double* skewXPercent, const double* skewYPercent, const double* angleDegrees,
                                  const double* perspectiveX10000, const double* perspectiveY10000);  // validated
int32_t PaintEngineSetCorner(FreeTransform* state, double x, double y, int32_t index, int32_t absolute);  // validated
int32_t PaintEngineTransformMoveBy(FreeTransform* state, double dx, double dy);
int32_t PaintEngineTransformBeginRotate(FreeTransform* state, double x, double y);
int32_t PaintEngineTransformRotateTo(FreeTransform* state, double x, double y);
// Validated; the two trailing arguments are accepted and not used.
int32_t PaintEngineScaleByEdge(FreeTransform* state, double x, double y, int32_t edge, int32_t, int32_t);
int32_t PaintEngineScaleByCorner(FreeTransform* state, double x, double y, int32_t corner, int32_t, int32_t);
int32_t PaintEngineSkewByEdge(FreeTransform* state, double x, double y, int32_t edge, int32_t, int32_t);
int32_t PaintEngineSkewByCorner(FreeTransform* state, double x, double y, int32_t corner, int32_t, int32_t);
int32_t PaintEngineMoveCornerTo(FreeTransform* state, double x, double y, int32_t corner);  // validated
int32_t PaintEngineMoveEdgeTo(FreeTransform* state, double x, double y, int32_t edge);      // validated
int32_t PaintEngineTransformFlipHorizontal(FreeTransform* state);
int32_t PaintEngineTransformFlipVertical(FreeTransform* state);
int32_t PaintEngineTransformReset(FreeTransform* state);

// Rendering.
int32_t FreeTransformWarp(WrenImage* destination, const FreeTransform* state, const WrenImage* source,
                          const double* xs, const double* ys);
int32_t FreeTransformWarpBoxSized(WrenImage* destination, const FreeTransform* state, const WrenImage* source);
int32_t FreeTransformApplyToPlane(CorvanePlane* destination, const FreeTransform* state, const CorvanePlane* source);
WrenImage* FreeTransformRender(const FreeTransform* state, int32_t transformed);
void FreeTransformRenderIntoEngine(PaintEngine* engine, FreeTransform* state, uint32_t red, uint32_t green,
                                   uint32_t blue, uint32_t alpha, uint8_t opacity);
void FreeTransformRerender(PaintEngine* engine, FreeTransform* state);

// Undo records "Transformation Nation". Sizes and lengths are 64-bit: a life
// record holds the source's pixels.
int32_t FreeTransformChangeRecordSize(const FreeTransform* state);
int64_t FreeTransformWriteChangeRecord(FreeTransform* state, uint8_t* buffer, int64_t size);
int64_t FreeTransformLifeRecordSize(const FreeTransform* state, int32_t began);
int64_t FreeTransformWriteLifeRecord(const FreeTransform* state, int32_t began, uint8_t* buffer, int64_t size);
// Apply a record backwards or forwards; answer the bytes consumed.
int64_t FreeTransformUndoRecord(FreeTransform** holder, const uint8_t* record, int64_t length);
int64_t FreeTransformRedoRecord(FreeTransform** holder, const uint8_t* record, int64_t length);
void FreeTransformDropPrior(FreeTransform* state);
