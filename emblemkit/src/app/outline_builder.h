// The selection outline apart from the platform: which pixels of a scaled
// selection mask form its outline, and the diagonal stripe patterns it is drawn
// with.
#pragma once
#include <stdint.h>

#include <vector>

// Which borders of the mask the scaled rectangle touches: there the outline is
// drawn on the border pixels themselves.
struct OutlineEdges {
    bool left, top, right, bottom;
};

// One byte per pixel of a columns x rows mask (rows `stride` bytes apart): 1 where
// the outline is drawn. Interior rule: an unselected pixel with a selected pixel
// among its eight neighbours (beyond the first and last row the row itself
// stands in). On a touched border a pixel is outline when it or one of its
// inward neighbours (the pixel inside and the two beside each) is selected.
std::vector<uint8_t> BuildOutlinePixels(const uint8_t* mask, int32_t columns, int32_t rows, int32_t stride,
                                        OutlineEdges edges);

// The stripes of phase k (0..3): pixel (x, y) of the 8 x 8 pattern is white
// when (x + y - 2k) mod 8 is 4 or more; each phase moves them two pixels on.
bool OutlinePatternWhite(int32_t phase, int32_t x, int32_t y);
