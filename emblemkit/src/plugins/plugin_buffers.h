// Pixels between a 32-bit layer image and the buffers a filter plug-in asks
// for: the shape of a buffer from the rectangle and planes the plug-in set,
// packing the planes of each pixel, writing an output buffer back and copying
// part of the selection mask.
//
// Planes 0, 1, 2 and 3 are red, green, blue and alpha of the pixel (stored as
// blue, green, red, alpha bytes). A buffer pixel is the pre-dummy planes, the
// planes lo..hi, then the post-dummy planes; a pixel outside the filter
// rectangle is all padding bytes.
#pragma once
#include <stdint.h>

#include "filter_plugin.h"

// The part of the image the plug-in may touch (the filter rectangle clipped
// to the image): left, top inclusive, right, bottom exclusive.
struct PluginArea {
    int32_t left, top, right, bottom;
};

// What a plug-in asked for: rectangle, planes and dummy planes.
struct PluginPlaneRequest {
    PluginRect16 rect;
    int32_t loPlane, hiPlane;
    int32_t preDummy, postDummy;
};

enum class PluginBufferVerdict { Empty, Ready, Refused };

struct PluginBufferShape {
    int32_t left, top;       // the rectangle's corner in image coordinates
    int32_t width, height;
    int32_t loPlane, hiPlane;
    int32_t preDummy, postDummy;
    int32_t pixelBytes;      // all planes of one pixel
    int32_t rowBytes;
    int64_t bytes;
};

// An inverted rectangle is empty. Refused: planes outside 0-3 or hi below lo,
// negative dummy counts, or a buffer of more than maxSpace bytes (all sizes in
// 64 bits).
PluginBufferVerdict ShapePluginBuffer(const PluginPlaneRequest& request, int64_t maxSpace, PluginBufferShape* shape);
// A mask buffer: one byte a pixel; Refused when larger than maxSpace.
PluginBufferVerdict ShapePluginMask(const PluginRect16& rect, int64_t maxSpace, PluginBufferShape* shape);

// The pixels of a 32-bit image: row y starts at base + y * stride bytes.
struct PluginImagePixels {
    const uint8_t* base;
    intptr_t stride;
    int32_t width, height;
};

// Fills out (shape.bytes) from the image; dummy planes take dummyValue, pixels
// outside area take padding (the low byte of each).
void PackPluginBuffer(const PluginImagePixels& image, const PluginArea& area, const PluginBufferShape& shape,
                      int32_t dummyValue, int32_t padding, uint8_t* out);
// Writes the planes of the buffer's pixels inside area into the image.
void UnpackPluginBuffer(uint8_t* imageBase, intptr_t imageStride, const PluginArea& area,
                        const PluginBufferShape& shape, const uint8_t* buffer);
// Copies the mask bytes of the shape's rectangle; outside area or the mask:
// padding.
void PackPluginMask(const uint8_t* maskRows, intptr_t maskPitch, int32_t maskWidth, int32_t maskHeight,
                    const PluginArea& area, const PluginBufferShape& shape, int32_t padding, uint8_t* out);
