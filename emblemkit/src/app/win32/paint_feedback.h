// The paint view's transient feedback, drawn straight into a device context of
// the window: inverted (XOR) rubber bands, which a second drawing removes, and
// the large crosshair. Points are window coordinates; the driver converts its
// image points first.
#pragma once
#include <windows.h>

#include <stdint.h>

// Rectangles and ellipses from (left, top) to (right + 1, bottom + 1).
void InvertRectOutline(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void InvertEllipseOutline(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void InvertLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// points: count (x, y) pairs; closed appends the first point as the last.
void InvertPolyline(HDC dc, const POINT* points, int32_t count, bool closed);
// A vertical line at x from the top to height - 2 and a horizontal one at y from
// the left to width - 2 (the client size).
void InvertCrosshair(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height);
// The two strips the crosshair covered, for the view to draw again:
// (0, y - 1)-(width, y + 1) and (x - 1, 0)-(x + 1, height).
void CrosshairStrips(int32_t x, int32_t y, int32_t width, int32_t height, RECT* across, RECT* down);
