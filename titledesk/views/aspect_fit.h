// The fit of a requested size to the video output's aspect ratio inside a box and
// an available rectangle (both from 0, 0): the client size of a maximised frame.
#pragma once

// ratio: height over width. boxWidth and boxHeight: the bounding rectangle's right
// and bottom edges, already limited to the hardware resolution. availRight and
// availBottom: the available rectangle's right and bottom edges. w and h: the
// requested size in, the fitted size out (truncated toward zero).
void AspectFitSize(double ratio, int boxWidth, int boxHeight, int availRight, int availBottom, int* w, int* h);
