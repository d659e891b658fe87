// One-shot paint operations: fills of the selected area, flood fills, polygon
// fills, colour and transparency gradients, image compositing, clone fill and
// the offset tool, with the two compositors that paint from a source image.
// Each answers 1, or 0 without an engine or document tracker; the enables are
// the red, green, blue and alpha channel enables.
#pragma once
#include <stdint.h>

#include "paint_engine.h"

int32_t PaintEngineFill(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha, uint32_t colour,
                        uint8_t coverage, uint8_t textureStrength);
int32_t PaintEngineClear(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha, uint8_t coverage,
                         uint8_t textureStrength);
int32_t PaintEngineAlphaFill(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                             uint8_t value, uint8_t textureStrength);
int32_t PaintEngineToleranceFill(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                 uint32_t colour, int32_t x, int32_t y, int32_t tolerance, uint8_t opacity);
int32_t PaintEngineLuminanceFill(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                 uint32_t colour, int32_t x, int32_t y, int32_t tolerance, uint8_t opacity);
int32_t PaintEngineAlphaToleranceFill(PaintEngine* engine, int32_t x, int32_t y, int32_t tolerance, uint8_t opacity);
int32_t PaintEngineAlphaLuminanceFill(PaintEngine* engine, int32_t x, int32_t y, int32_t tolerance, uint8_t opacity);
// points: count pairs of 32-bit x, y; fewer than 3 or none fill nothing.
int32_t PaintEngineFillPolygon(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                               uint32_t colour, int32_t count, const int32_t* points, uint8_t opacity,
                               uint8_t textureStrength);
int32_t PaintEngineLinearGradient(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                  uint32_t colour1, int32_t x0, int32_t y0, uint32_t colour2, int32_t x1, int32_t y1,
                                  uint8_t alpha1, uint8_t alpha2, uint8_t textureStrength);
int32_t PaintEngineRadialGradient(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                  double scale, uint32_t colour1, double x0, double y0, uint32_t colour2, double x1,
                                  double y1, uint8_t alpha1, uint8_t alpha2, uint8_t textureStrength);
int32_t PaintEngineAlphaLinearGradient(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                       uint8_t start, int32_t x0, int32_t y0, uint8_t end, int32_t x1, int32_t y1,
                                       uint8_t textureStrength);
int32_t PaintEngineAlphaRadialGradient(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                       double aspect, uint8_t start, double x0, double y0, uint8_t end, double x1,
                                       double y1, uint8_t textureStrength);
int32_t PaintEngineCloneFill(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                             WrenImage* image, int32_t offsetX, int32_t offsetY, int32_t tile, int32_t originAtBounds,
                             int32_t originX, int32_t originY, uint8_t coverage, uint8_t textureStrength);
// Pending until the next commit, which restores the saved source.
int32_t PaintEngineCompositeImage(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                  WrenImage* image, double x, double y, uint8_t coverage);
int32_t PaintEngineOffsetImage(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                               int32_t selection, int32_t x, int32_t y, uint8_t opacity);

// The source-image compositor (switches opacity, selection, texture) and its bound forms.
void SourceImageCompositor(PaintEngine* engine, WrenImage* region, int32_t useOpacity, int32_t useSelection,
                           int32_t useTexture);
void SourceCompositorPreview(PaintEngine* engine, WrenImage* region);    // (1, 1, 1)
void SourceCompositorNormal(PaintEngine* engine, WrenImage* region);     // (1, 1, 0)
void SourceCompositorRepeating(PaintEngine* engine, WrenImage* region);  // (0, 0, 0)
void SourceCompositorFill(PaintEngine* engine, WrenImage* region);       // (0, 1, 1)
// The offset compositor (switch selection) and its bound form with the selection.
void OffsetCompositor(PaintEngine* engine, WrenImage* region, int32_t useSelection);
void OffsetCompositorSelected(PaintEngine* engine, WrenImage* region);
