// Recorder clip files: 4:2:2 YCbCr lines with the key in their low bits,
// coded as 8-bit run-length lines, behind a 54-byte bitmap-like header.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <vector>

#include "layout_rec.h"
#include "page_image.h"

#pragma pack(push, 1)
struct RecorderClipHeader {
    char signature[2];     // 0: "RX"
    uint32_t fileSize;     // 2
    uint16_t reserved6;    // 6
    uint16_t reserved8;    // 8
    uint32_t dataOffset;   // 10: 54
    uint32_t infoSize;     // 14: 40
    int32_t width;         // 18
    int32_t height;        // 22
    uint16_t planes;       // 26: 1
    uint16_t bitCode;      // 28: 0x1004
    uint32_t compression;  // 30: 1 rows, 17 columns
    uint32_t dataSize;     // 34
    uint32_t clipKind;     // 38: 16 still, 17 roll, 18 crawl
    uint32_t reserved42;   // 42
    uint32_t reserved46;   // 46
    uint32_t reserved50;   // 50
};
#pragma pack(pop)
static_assert(sizeof(RecorderClipHeader) == 54);
static_assert(offsetof(RecorderClipHeader, fileSize) == 2 && offsetof(RecorderClipHeader, reserved6) == 6 &&
              offsetof(RecorderClipHeader, reserved8) == 8 && offsetof(RecorderClipHeader, dataOffset) == 10 &&
              offsetof(RecorderClipHeader, infoSize) == 14 && offsetof(RecorderClipHeader, width) == 18 &&
              offsetof(RecorderClipHeader, height) == 22 && offsetof(RecorderClipHeader, planes) == 26 &&
              offsetof(RecorderClipHeader, bitCode) == 28 && offsetof(RecorderClipHeader, compression) == 30 &&
              offsetof(RecorderClipHeader, dataSize) == 34 && offsetof(RecorderClipHeader, clipKind) == 38 &&
              offsetof(RecorderClipHeader, reserved42) == 42 && offsetof(RecorderClipHeader, reserved46) == 46 &&
              offsetof(RecorderClipHeader, reserved50) == 50);

// The byte tables of the colour conversion.
struct RxColorTables {
    uint8_t yR[256], yG[256], yB[256];
    uint8_t cbR[256], cbG[256], cbB[256];
    uint8_t crR[256], crG[256], crB[256];
    uint8_t yRange[256], cRange[256];
    // The Y, Cb and Cr contributions of one component packed in 11-bit fields
    // (bits 0, 11, 22), so one addition of three words sums all three; each
    // field's low byte is the sum modulo 256.
    uint32_t packedR[256], packedG[256], packedB[256];
};
void RxBuildColorTables(RxColorTables* t);
// One horizontal pair of pixels: the two Y samples, the pair's Cb and Cr, the key in their low bits.
void RxEncodePixelPair(const RxColorTables* t, uint32_t p1, uint32_t p2, uint8_t* y1, uint8_t* y2, uint8_t* cb,
                       uint8_t* cr);
// One row as a line of 2 x width bytes: the Y samples, then the Cb and the Cr
// samples of its pairs (width even).
void RxEncodeRow(const RxColorTables* t, const uint32_t* row, int width, uint8_t* line);
// A column pair: rows pixels of column x and of column x + 1 (stride in pixels)
// into the four lines Y(x), Cb, Y(x+1), Cr of rows bytes each.
void RxEncodeColumnPair(const RxColorTables* t, const uint32_t* column, int strideInPixels, int rows, uint8_t* yLeft,
                        uint8_t* cb, uint8_t* yRight, uint8_t* cr);
// Codes one line of n bytes (runs, absolute stretches, end of line).
void RxRle8EncodeLine(const uint8_t* line, int n, std::vector<uint8_t>& out);

// A complete still clip of a rectangle of an image, saved with the extension
// ".RX" (through a temporary file). Odd widths are rounded down to even.
// 1 written, 0 refused or failed.
int ExportRxImage(const ExportImage* image, const char* path, int x, int y, int width, int height);

// Roll and crawl clips, written into the export's open working file (writes go
// through ExportWorkingWrite). The header takes the page's size; the colour
// tables live from the header to the finish. Each returns 1 done, 0 failed.
int ExportRxHeader(FILE* file, LAYOUT_REC* page, int roll);
// Roll: the band's first pYLINES rows, one line each. Crawl: the columns of the
// content rectangle (left, top, right, bottom inclusive, in crawl pixels; the
// band starts at the work block's render origin x), clamped to the band image.
int ExportRxAppendBand(FILE* file, LAYOUT_REC* page, const ExportImage* band, int roll, const int32_t contentRect[4]);
int ExportRxFinish(FILE* file, int roll);
// True when the path's extension begins with the letters RX (any case).
bool PathIsRecorderClip(const char* path);
