// corvane: softening of one-byte-per-pixel images.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An in-process image of one byte per pixel.
struct CorvaneByteImage {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t reserved1, reserved2;  // 0
};

// Ordinal 281: softens the image in place within rect (x, y, width, height) by a
// box blur of the two radii (a pixel becomes the mean of the pixels within
// radiusX columns and radiusY rows, those outside the image left out). The
// rectangle is clipped to the image; an image whose sizes are not positive or
// whose row pitch is below its width is left alone.
void CorvaneSoftenBytes(const struct CorvaneByteImage* image, const int32_t* rect, int32_t radiusX, int32_t radiusY,
                        int32_t reserved);

#ifdef __cplusplus
}
#endif
