// Device-independent bitmaps as the clipboard carries them (CF_DIB: a 40-byte
// header, an optional colour table or three colour masks, then the rows,
// bottom row first unless the height is negative). The writer makes the
// engine's 24-bit copy of a rectangle of 32-bit pixels; the reader takes the
// image another program placed, checking every field against the block.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

enum : int32_t {
    DIB_HEADER_BYTES = 40,
    DIB_BLOCK_SLACK = 1066,  // header and room beyond it in the written block
    DIB_MOST_SIDE = 16384,   // width and height stay below this
};

// The written block's size for a rectangle: the width rounded down to a
// multiple of 4, three bytes a pixel, plus the slack. 0 when nothing fits.
size_t ClipboardDibBytes(int32_t width, int32_t height);

// Writes the rectangle (x, y, width, height) of the 32-bit rows at pixels
// (pitch bytes apart, imageWidth x imageHeight) into block as a 24-bit DIB,
// its width rounded down to a multiple of 4. The rectangle is clipped to the
// image first. Returns the bytes used, 0 when the block is too small or
// nothing is left.
size_t ClipboardDibWrite(uint8_t* block, size_t blockBytes, const uint32_t* pixels, int32_t pitch,
                         int32_t imageWidth, int32_t imageHeight, int32_t x, int32_t y, int32_t width,
                         int32_t height);

// A DIB read into 32-bit pixels, top row first, alpha 0xFF.
struct DibPicture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Reads a CF_DIB block of blockBytes: 24- or 32-bit, uncompressed (or the
// 32-bit three-mask form), header, masks, colour table and rows all inside
// the block, width and height above 0 and below DIB_MOST_SIDE. 1 when read; 0
// for a bad block, which leaves out untouched.
int ClipboardDibRead(const void* block, size_t blockBytes, DibPicture* out);
