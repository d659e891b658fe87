// The 8-bit road of the field windows: an inverse colour map over a 3-3-2 colour
// cube of the system palette, and an error-diffusing dither of 24-bit images.
#pragma once
#include <cstdint>

namespace huechooser {

struct PaletteColour {
    uint8_t red, green, blue;
};

// Cell of a colour in the 3-3-2 cube, and the cell's representative colour.
inline int CubeCell(int r, int g, int b) { return (r & 0xE0) | (g >> 3 & 0x1C) | (b >> 6); }
PaletteColour CellColour(int cell);

// Palette index for each of the 256 cells.
void BuildInverseMap(const PaletteColour palette[256], uint8_t map[256]);

// Dithers a packed 24-bit image (bottom-up rows, 4-byte padding) of w x h into
// top-down 8-bit rows of the given stride.
void DitherImage(const uint8_t* rows, int w, int h, const PaletteColour palette[256], const uint8_t map[256],
                 uint8_t* out, int outStride);

}  // namespace huechooser
