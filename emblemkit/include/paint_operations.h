// What one pixel of a region becomes: region compositors, combiners and pixel
// operations of the paint modes (the fills use them too). Pixel operations come
// in a raw form, which uses the coverage as given, and an opacity-scaled form
// (…Scaled), which first scales it by the engine's opacity.
#pragma once
#include <stdint.h>

#include "paint_engine.h"

// Region compositors.
void CompositeCoverage(PaintEngine* engine, WrenImage* region, uint8_t opacity, uint8_t textureStrength,
                       int32_t useSelection);
void CompositeSelectedTextured(PaintEngine* engine, WrenImage* region);
void CompositeSelected(PaintEngine* engine, WrenImage* region);
void CompositeUnselected(PaintEngine* engine, WrenImage* region);
// Neighbour compositors; scratch (may be null) is an image of the region's size
// for results when the region shares the document's pixels.
void SharpenCompositor(PaintEngine* engine, WrenImage* region, int32_t useOpacity, int32_t useSelection,
                       int32_t useTexture, WrenImage* scratch);
void SharpenCompositorPreview(PaintEngine* engine, WrenImage* region);    // (1, 1, 1)
void SharpenCompositorNormal(PaintEngine* engine, WrenImage* region);     // (1, 1, 0)
void SharpenCompositorRepeating(PaintEngine* engine, WrenImage* region);  // (0, 0, 0)
void BlurCompositor(PaintEngine* engine, WrenImage* region, int32_t useSelection, int32_t useTexture,
                    WrenImage* scratch);
void BlurCompositorAll(PaintEngine* engine, WrenImage* region);  // (1, 1)

// Segment painters of the blur and smear modes.
int32_t BlurStamper(PaintEngine* engine, const PaintStrokePoint* points, int32_t count, int32_t restart,
                    uint8_t opacity, uint8_t textureStrength);
int32_t BlurStamperNormal(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
int32_t BlurStamperRepeating(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
int32_t SmearStamper(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
// Smears the tip's rectangle from (px, py) to (x, y) (whole pixels) with strength e.
void SmearCompositor(PaintEngine* engine, int32_t px, int32_t py, int32_t x, int32_t y, uint8_t strength,
                     uint8_t textureStrength);

// Combiners.
void CombineWeighted(PaintEngine*, uint32_t* destination, uint32_t source, uint8_t* alphaPixel, uint32_t coverage,
                     uint32_t selection, uint32_t texture, uint32_t strength, int32_t writeAlphaPlane);
void CombineWeightedMulAlpha(PaintEngine*, uint32_t* destination, uint32_t source, uint8_t* alphaPixel,
                             uint32_t coverage, uint32_t selection, uint32_t texture, uint32_t strength,
                             int32_t writeAlphaPlane);
void CombineMixedMulAlpha(PaintEngine*, uint32_t* destination, uint32_t source, uint8_t* alphaPixel,
                          uint32_t coverage, uint32_t selection, uint32_t texture, uint32_t strength,
                          int32_t writeAlphaPlane);
void CombinerAlphaRestore(PaintEngine*, uint32_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
void CombinerAlphaRestoreScaled(PaintEngine*, uint32_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                int32_t);
void CombinerLightnessByTexture(PaintEngine*, uint32_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                int32_t);
void CombinerLightnessByTextureScaled(PaintEngine*, uint32_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t,
                                      uint32_t, int32_t);

// Pixel operations (engine, output, input, value): nonzero when written.
#define PAINT_PIXEL_OPERATION(name)                                    \
    int32_t name(PaintEngine* engine, uint32_t* output, uint32_t input, uint32_t value); \
    int32_t name##Scaled(PaintEngine* engine, uint32_t* output, uint32_t input, uint32_t value);
PAINT_PIXEL_OPERATION(PixelPaintColour)
PAINT_PIXEL_OPERATION(PixelAlphaErase)
PAINT_PIXEL_OPERATION(PixelAlphaAdd)
PAINT_PIXEL_OPERATION(PixelDodge)
PAINT_PIXEL_OPERATION(PixelBurn)
PAINT_PIXEL_OPERATION(PixelLightnessUp)
PAINT_PIXEL_OPERATION(PixelLightnessDown)
PAINT_PIXEL_OPERATION(PixelSaturationUp)
PAINT_PIXEL_OPERATION(PixelSaturationDown)
#undef PAINT_PIXEL_OPERATION
// Raw only: written whatever the coverage.
int32_t PixelAlphaToCoverage(PaintEngine* engine, uint32_t* output, uint32_t input, uint32_t value);
int32_t PixelAlphaToOpacity(PaintEngine* engine, uint32_t* output, uint32_t input, uint32_t value);
