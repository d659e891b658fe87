// Making and combining the engine's selection. Combine modes: 0 replace, 1 add,
// 2 subtract, 3 intersect; any other mode changes nothing. Every change first
// takes the selection's undo snapshot. Tolerances are percentages 0..100.
#pragma once
#include <stdint.h>

#include "paint_brush.h"
#include "paint_engine.h"

void PaintEngineSelectRectangle(PaintEngine* engine, int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void PaintEngineSelectEllipse(PaintEngine* engine, int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// points: count pairs of 32-bit x, y.
void PaintEngineSelectPolygon(PaintEngine* engine, int32_t mode, const int32_t* points, int32_t count);
void PaintEngineSelectByColour(PaintEngine* engine, int32_t mode, int32_t x, int32_t y, int32_t tolerance);
void PaintEngineSelectByLuminance(PaintEngine* engine, int32_t mode, int32_t x, int32_t y, int32_t tolerance);
void PaintEngineSelectSimilar(PaintEngine* engine, int32_t tolerance);
void PaintEngineGrowSelection(PaintEngine* engine, int32_t tolerance);
void PaintEngineSelectNone(PaintEngine* engine);
void PaintEngineSelectAll(PaintEngine* engine);
void PaintEngineInvertSelection(PaintEngine* engine);
void PaintEngineSelectVisible(PaintEngine* engine);
void PaintEngineSelectInvisible(PaintEngine* engine);
void PaintEngineOffsetSelection(PaintEngine* engine, int32_t dx, int32_t dy);
int32_t PaintEngineSelectionIsAll(PaintEngine* engine);
void PaintEngineBeginSelectionBrush(PaintEngine* engine, int32_t mode);
void PaintEngineSelectionBrushStroke(PaintEngine* engine, const BrushStrokeParams* brush, const PaintStrokePoint* points,
                                     int32_t count, uint8_t opacity, uint8_t textureStrength);
void PaintEngineEndSelectionBrush(PaintEngine* engine);
// The selected pixels over the selection's bounds, alpha weighted by the mask; the caller owns it.
WrenImage* PaintEngineCopySelection(PaintEngine* engine);

// The colour distance test of the wands, the tolerance fills and growing:
// nonzero when pixel p matches the seed s at tolerance fraction t (0..1).
int32_t PaintColoursMatch(uint32_t seed, uint32_t pixel, float t);
// The selection tint: pure red at opacity x coverage x 127 / 255 laid over the pixel.
int32_t PixelSelectionTint(PaintEngine* engine, uint32_t* output, uint32_t input, uint32_t value);
