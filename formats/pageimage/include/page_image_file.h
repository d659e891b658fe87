// The page image file layout and its colour-cache coder: the header, the coder
// state and the still writer, free of the page record so that the image
// library codes stills with the same code as the page engine.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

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
    // Codes one row of width pixels into to, which has room for
    // CoderRowBytesBound(width) bytes; returns the end of the bytes written.
    uint8_t* codeRowInto(const uint32_t* row, int width, uint8_t* to);
};
// The most bytes a row of width pixels codes to: four and a half a pixel for
// new colours (a run's lengths take less), and the first nibble byte.
constexpr size_t CoderRowBytesBound(int width) { return width > 0 ? size_t(width) * 5 + 2 : 0; }
int CoderFindColor(const ColorCacheCoder* coder, uint32_t colour);
int CoderCountRepeats(const uint32_t* pixels, int left, uint32_t colour);
void CoderPutNibble(ColorCacheCoder* coder, int nibble);
void CoderFlushRun(ColorCacheCoder* coder, int width);

// Codes a whole still file (type 200) of the rectangle (x, y, width, height) of
// image into file: the header, then the rows top-down through a coder reset for
// the file. False, with file left empty, when the rectangle is not inside the
// image, is wider than the coder carries or has more rows than the header
// counts. header and coder, when given, receive the state the file ended with.
bool PageImageCodeStill(const ExportImage& image, int x, int y, int width, int height, std::vector<uint8_t>& file,
                        PageImageHeader* header = nullptr, ColorCacheCoder* coder = nullptr);
