// Page image files: stills (type 200) and the roll and crawl files (201, 202)
// that hold every band of a page, coded row by row through a colour cache.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <vector>

#include "layout_rec.h"

enum : int {
    PAGE_IMAGE_MAGIC = 0xBDEF,
    PAGE_IMAGE_STILL = 200,
    PAGE_IMAGE_ROLL = 201,
    PAGE_IMAGE_CRAWL = 202,
    CODER_CACHE_ENTRIES = 4096,
    CODER_WINDOW = 142,
    CODER_NEAR = 14,
    CODER_START_TOP = 3954,
    CODER_ROW_TOP = 3812,    // the top index at the start of a row when it fell below the width
    CODER_MAX_WIDTH = 3812,  // wider rows would take the cache index below 0
    CODER_FLUSH_BYTES = 57308,
};

#pragma pack(push, 1)
struct PageImageHeader {
    uint16_t magic;          // 0
    uint16_t fileType;       // 2
    int16_t xOrigin;         // 4
    int16_t yOrigin;         // 6
    int16_t width;           // 8
    uint16_t height;         // 10
    int16_t bandCount;       // 12
    uint32_t trailerOffset;  // 14
    uint8_t reserved18;      // 18
    uint8_t direction;       // 19
    uint8_t reserved20[2];   // 20
    int16_t bandHeight;      // 22
    int16_t reserved24;      // 24
    uint16_t bandMark;       // 26
    int16_t bandTop;         // 28
    uint8_t reserved30[20];  // 30
};
struct CoderStateTrailer {
    uint32_t cache[CODER_CACHE_ENTRIES];
    uint32_t top;
    uint32_t last;
};
#pragma pack(pop)
static_assert(sizeof(PageImageHeader) == 50);
static_assert(offsetof(PageImageHeader, fileType) == 2 && offsetof(PageImageHeader, xOrigin) == 4 &&
              offsetof(PageImageHeader, yOrigin) == 6 && offsetof(PageImageHeader, width) == 8 &&
              offsetof(PageImageHeader, height) == 10 && offsetof(PageImageHeader, bandCount) == 12 &&
              offsetof(PageImageHeader, trailerOffset) == 14 && offsetof(PageImageHeader, reserved18) == 18 &&
              offsetof(PageImageHeader, direction) == 19 && offsetof(PageImageHeader, reserved20) == 20 &&
              offsetof(PageImageHeader, bandHeight) == 22 && offsetof(PageImageHeader, reserved24) == 24 &&
              offsetof(PageImageHeader, bandMark) == 26 && offsetof(PageImageHeader, bandTop) == 28 &&
              offsetof(PageImageHeader, reserved30) == 30);
static_assert(sizeof(CoderStateTrailer) == 16392 && offsetof(CoderStateTrailer, top) == 16384 &&
              offsetof(CoderStateTrailer, last) == 16388);

// A 32-bit image as the writers read it: row y starts at pixels + y * strideBytes.
struct ExportImage {
    const uint8_t* pixels;
    int32_t width, height;
    int32_t strideBytes;
};

// The colour-cache coder; its cache and top index carry over between rows and
// bands of one file.
struct ColorCacheCoder {
    uint32_t cache[CODER_CACHE_ENTRIES];
    int top;
    int last;
    int pending;
    uint8_t acc;
    int nibbles;
    size_t slot;
    std::vector<uint8_t>* out;

    void reset();
    // Codes one row of width pixels onto out.
    void codeRow(const uint32_t* row, int width);
};
int CoderFindColor(const ColorCacheCoder* coder, uint32_t colour);
int CoderCountRepeats(const uint32_t* pixels, int left, uint32_t colour);
void CoderPutNibble(ColorCacheCoder* coder, int nibble);
void CoderFlushRun(ColorCacheCoder* coder, int width);

// Entry points of the page export driver (own format: modes 1 roll, 2 crawl).
// A roll or crawl export works on a temporary file beside path; only the
// finish replaces path. All return 1 (rows: 0 for a band written) on success.
int ExportStillImageFile(LAYOUT_REC* page, const char* path, int bitDepth, int mode);
// 0 band written; 1 nothing to do (mode 0 or another mode); negative: failure,
// which ends the band loop and makes the finish fail.
int ExportRollImageRows(LAYOUT_REC* page, const ExportImage* band, const char* path, int mode, int direction,
                        const int32_t contentRect[4]);
int ExportRollImageDriver(LAYOUT_REC* page, const ExportImage* backdrop, const char* path, int mode,
                          const int32_t contentRect[4]);
int ExportFinishRollImage(LAYOUT_REC* page, const char* path, int mode, const int32_t contentRect[4]);
// A whole still file of a rectangle of an image (through a temporary file).
int ExportWriteLogoImage(LAYOUT_REC* page, const ExportImage* image, const char* path, int x, int y, int width,
                         int height);
// Codes rows of the image into out with the writer's coder and header
// (negative firstRow / rowCount: the header's origin and height). 0 when the
// rows lie outside the image.
int ExportWriteRunLengthRows(LAYOUT_REC* page, const ExportImage* image, int firstRow, int rowCount, int direction,
                             std::vector<uint8_t>& out);
void ExportWriteCrawlBandTables(LAYOUT_REC* page, PageImageHeader* header, std::vector<uint8_t>& tables,
                                const int32_t contentRect[4]);
// The writer state shared by the three calls of an export (for tests).
struct PageImageWriterState {
    PageImageHeader header;
    ColorCacheCoder coder;
    long rows;
    int bands;
    bool failed;
};
PageImageWriterState& ExportWriterState();
// Writes to the working file of the export in progress through the file
// seam's write limit; false on a short write.
bool ExportWorkingWrite(FILE* file, const void* data, size_t count);
