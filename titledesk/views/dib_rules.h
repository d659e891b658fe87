// Rules of packed device-independent bitmaps and of the BMP file image made from
// them, over plain bytes (a BITMAPINFOHEADER of 40 bytes or more, or a 12-byte
// BITMAPCOREHEADER, followed by its colour table and pixels).
#pragma once
#include <stddef.h>
#include <stdint.h>

// The palette rule: biClrUsed when set (low 16 bits), else by bit count: 1 -> 2,
// 4 -> 16, 8/16/24 -> 256, any other -> 0. 0 for no header.
uint16_t DibColorCountOf(const void* header);
// DibColorCountOf times 4 (times 3 for a core header); 0 for no header.
uint32_t DibColorTableSizeOf(const void* header);

// Where a DIB's parts lie, from the table the header actually announces (up to 8
// bits biClrUsed or 2^bits entries, above biClrUsed entries plus the three masks of
// BI_BITFIELDS under a 40-byte header).
struct DibLayout {
    uint32_t headerSize = 0;
    uint32_t tableBytes = 0;   // colour table and masks
    uint32_t pixelBytes = 0;
    uint32_t dibSize = 0;      // header + table + pixels
    int32_t width = 0;
    int32_t height = 0;        // magnitude: top-down DIBs count their rows too
    uint16_t bitCount = 0;
    uint32_t compression = 0;
};
// Measures a DIB of blockSize bytes: header sizes 12, 40, 108 and 124, a positive
// width, a non-zero height; biSizeImage when above 0, else the padded rows. False
// when the header is not one of these or the block cannot hold what it announces.
bool MeasureDib(const uint8_t* dib, size_t blockSize, DibLayout* layout);

// Keys of pictures in the job file: an event's own image (key mod 1,000,000 is 0)
// and a line's thumbnail (its last three digits are 100); only positive keys.
bool IsImageKey(int32_t key);

enum { kBmpFileHeaderSize = 14 };
// The 14-byte file header: "BM", file size, two zero words, pixel offset.
void WriteBmpFileHeader(uint8_t* out, uint32_t fileSize, uint32_t pixelOffset);

// Compression written by earlier versions for pictures stored without pixels; a
// reader shows such a record as an empty image.
enum { kDibNoPixels = 99998 };
