// Tracing a 32-bit bitmap (blue, green, red, alpha; rows top to bottom without
// padding) into the straight segments of its strongest edges.
#pragma once
#include <stdint.h>

struct TracePoint {
    int32_t x, y;  // 1/100,000 of the bitmap's width and height
};

// Writes pairs of points (the segments' ends), longest segment first, into
// outPoints (room for maxPoints points); returns the number of points written
// (even, at most maxPoints). 0 when width or height lies outside 3 .. 65,535,
// maxPoints is below 2, memory cannot be had, or no segment was found.
int TraceBitmapOutline(const uint8_t* pixels, int width, int height, TracePoint* outPoints, int maxPoints);
