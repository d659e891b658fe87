// Brush stamping, strokes and paint modes of the paint engine: dabs of the
// brush tip accumulate in the coverage plane, and the paint mode's region
// compositor, combiner and pixel operation composite them into the display
// (a live preview) and, at the commit, into the document.
#pragma once
#include <stdint.h>

#include "paint_engine.h"

// The brush as the paint context describes it.
struct BrushStrokeParams {
    WrenImage* tip;          // the brush tip image of the Brush page
    CorvanePlane* tipCopy;   // the tip as an 8-bit plane; 0 = outside the brush
    int32_t opacity;         // 0..255
    uint32_t edgeMode;       // 2, the build-up edge: repeating dabs; anything else: normal
    double spacing;          // percent of the brush size
    int32_t speed;           // 0..100
    uint32_t softFlag;       // nonzero: dabs placed with eighth-pixel precision
    int32_t halfWidth;       // the tip pixel that lands on the dab position
    int32_t halfHeight;
};

// The edge mode of a repeating brush.
constexpr uint32_t kPaintEdgeBuildUp = 2;

void PaintEnginePrepareBrush(PaintEngine* engine, const BrushStrokeParams* brush);
CorvanePlane* PaintEngineGetShiftedTip(PaintEngine* engine, int32_t xEighths, int32_t yEighths);
// One dab whose hot-spot pixel is (x, y).
void PaintEngineStampDab(PaintEngine* engine, const CorvanePlane* tip, int32_t hotX, int32_t hotY, int32_t x, int32_t y,
                         uint8_t opacity, uint8_t textureStrength, uint8_t density, int32_t useSelection);
// One dab at (x, y) in 16.16 fixed point.
void PaintEngineStampDabAt(PaintEngine* engine, int32_t x, int32_t y, uint8_t opacity, uint8_t textureStrength,
                           uint8_t density, int32_t useSelection);
void PaintEngineStampDabAtPlain(PaintEngine* engine, int32_t x, int32_t y, uint8_t opacity, uint8_t textureStrength,
                                uint8_t density);
// Lays dabs along the points at the brush's spacing; answers the index reached.
int32_t PaintEnginePaintDabs(PaintEngine* engine, const PaintStrokePoint* points, int32_t count, int32_t restampFirst,
                             int32_t useSelection, uint8_t opacity, uint8_t textureStrength);
// The segment painters bound from it.
int32_t PaintDabsTextured(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
int32_t PaintDabsRepeating(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
int32_t PaintDabsFull(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
int32_t PaintDabsRepeatingPlain(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);

// Paint modes: 0 paint colour, 1 erase alpha, 2 build alpha, 3 erase alpha
// multiplied, 4 restore alpha, 6 dodge, 7 burn, 8 lightness up, 9 lightness
// down, 10 clone, 11 smear, 12 saturation up, 13 saturation down, 14
// lightness by texture, 15 blur, 16 sharpen. Others change nothing.
void PaintEngineSetPaintMode(PaintEngine* engine, int32_t mode, uint32_t edgeMode);
int32_t PaintSettingsDiffer(const PaintSettings* a, const PaintSettings* b);

// The brush's footprint at (x, y) (16.16) in the display, the document untouched.
void PaintEngineShowBrushPreview(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                 const BrushStrokeParams* brush, int32_t x, int32_t y, uint32_t colour,
                                 int32_t reserved, int32_t mode, uint8_t opacity, uint8_t textureStrength);
// One run of stroke points; the document takes it at the next commit.
void PaintEngineStrokeSegment(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                              const BrushStrokeParams* brush, const PaintStrokePoint* points, int32_t count,
                              uint32_t colour, int32_t reserved, int32_t mode, uint8_t opacity,
                              uint8_t textureStrength);
