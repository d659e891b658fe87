// koval32: image conversion between image descriptors.
//
// A conversion takes a source descriptor (ImageSourceRecord, 444 bytes) and a
// target descriptor (ImageTargetRecord, 436 bytes). Both begin with the form tag
// 0x00050000 and are zeroed before their fields are set. The records keep their
// 32-bit layout: every address field is a 4-byte slot that holds a handle made by
// kvPinPointer (0 = none), never a pointer.
//
// kvConvert (ordinal 18) does one of:
//  - header read: source names a file (path), target NULL: the file's width and
//    height are written into the source (offsets 332 and 334);
//  - decode: source names a file, target describes 32-bit rows in memory
//    (rowAddress, rowSpan, optional rect): rows rect.top .. rect.bottom - 1 of the
//    file (or rows 0 .. rows - 1 without a rect) are written as 32-bit pixels
//    (blue, green, red, alpha; alpha 255 where the file has none), the row
//    rect.top at rowAddress and each next row rowSpan.stride bytes further;
//  - encode: source describes 32-bit pixels in memory (pixels, rowSpan, width,
//    height), target names a file (path at 20): the file is written in the format
//    its extension names (.bmp, .tga, .png, .jpg/.jpeg, .ksf, .pct). The file is written
//    beside the destination and moved over it, so a failed write leaves an
//    earlier file intact.
//  - decode from memory: options bit 0x800000; the encoded bytes are at the
//    handle `pixels` (296), their count at 424 and their format code at 338
//    (2 BMP, 14 TGA, 9 JPEG through the imaging component; others
//    KV_ERR_FORMAT); every size is checked against the count. With a target
//    the rows are written as for a file; without one the size is written.
//  - band targets: target bandCount (360) 4 and bandKind (362) 2 roll or 3
//    crawl: each band is written as its own file beside the path, in the
//    path's format, numbered in hand-over order from 1 (NAME_1.TGA, NAME_2.TGA,
//    ...); a band without source option KV_BAND_CONTINUED starts again at 1.
// A memory source with pixelFormat 0x0C00 is stored flipped vertically.
//  - image sources: a bitmap (272), a global block (268: a packed DIB or
//    image-file bytes), or without KV_SOURCE_MEMORY kind 4 at 338: image-file
//    bytes at 296 (count at 424) or in the global block at 288; the format is
//    told by the bytes. They go to any target above, or to:
//  - fitted outputs: target 280 receives a new movable global block holding a
//    packed DIB (8, 24 or 32 bits at 18; 0 is 32), target 300 a DIB-section
//    bitmap. The size is the pair at 344, else width 14 and rows 16, else the
//    image's own; the image is fitted inside keeping its aspect, centred, and the
//    rest filled with the background at 328. Either output is 0 on failure.
//    An 8-bit output of more than 256 colours gets a fixed 3-3-2 palette, or with
//    source option KV_CHOOSE_PALETTE 256 colours chosen from the image by median
//    cut, each pixel the nearest of them (no dither).
//    A file source (8) serves these outputs too.
//  - device bitmap: target 304 receives a new bitmap compatible with the screen
//    (a device-dependent bitmap) of exactly width 14 by rows 16: the image scaled
//    to fill it, or with source option KV_KEEP_ASPECT (0x900000 together with
//    KV_SOURCE_MEMORY) fitted inside keeping its aspect, centred, on black. It is
//    0 on failure.
// BMP (8, 24, 32 bits) and TGA (24, 32 bits, plain and run-length) are read and
// written on every platform; PNG and JPEG need the Windows imaging component.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_FORM_TAG 0x00050000u
// ".ksf": the page engine's still image file (type 200, its colour-cache coder).
// ".pct": a picture file of this form: KV_PCT_PREAMBLE zero bytes, then a version-2
// picture (big-endian): its size (low 16 bits), frame, version and extended header
// opcodes, a clip region of the frame, one direct-pixels opcode (0x009A) of 32-bit
// pixels (0, red, green, blue) stored unpacked row after row from the top, and the
// end opcode 0x00FF. Widths up to 4095 pixels.
#define KV_PCT_PREAMBLE 512
#define KV_SOURCE_MEMORY 0x800000u
#define KV_KEEP_ASPECT 0x100000u      // source option: a device bitmap keeps the image's aspect
#define KV_SOURCE_SINGLE 0x20000000u   // source option of a single image
#define KV_CHOOSE_PALETTE 0x1u         // source option: an 8-bit output's 256 colours chosen from the image
#define KV_BAND_CONTINUED 0x08000000u  // source option: a band after the first of a file
#define KV_PIXELS 0x0600               // source pixelFormat: 32-bit rows, top first
#define KV_PIXELS_FLIPPED 0x0C00       // the same, stored bottom row first
#define KV_BAND_TARGET 4               // target bandCount of a band
#define KV_BAND_ROLL 2                 // target bandKind
#define KV_BAND_CRAWL 3

// Results of kvConvert.
enum {
    KV_OK = 0,
    KV_ERR_ARGUMENT = 1,   // a record or a field of it is not usable
    KV_ERR_OPEN = 2,       // the file cannot be opened or read
    KV_ERR_FORMAT = 3,     // not a format or variant that is supported
    KV_ERR_CORRUPT = 4,    // the file is truncated or its fields disagree with its size
    KV_ERR_WRITE = 5,      // the destination cannot be written
    KV_ERR_MEMORY = 6,
};

#pragma pack(push, 1)
typedef struct ImageSourceRecord {
    uint32_t form;          // 0: KV_FORM_TAG
    uint32_t options;       // 4
    char path[260];         // 8: file name, NUL-terminated
    uint32_t globalBlock;   // 268: handle of a global block: a packed DIB or image-file bytes
    uint32_t bitmap;        // 272: handle of a bitmap to convert
    uint8_t reserved1[12];  // 276
    uint32_t kindBlock;     // 288: kind 4: handle of a global block of image-file bytes
    uint8_t reserved7[4];   // 292
    uint32_t pixels;        // 296: handle of the first pixel (memory source)
    uint32_t rowSpan;       // 300: handle of {int32 row stride in bytes, int32 rows}
    uint8_t reserved2[24];  // 304
    uint16_t x;             // 328: source rectangle
    uint16_t y;             // 330
    uint16_t width;         // 332
    uint16_t height;        // 334
    uint16_t bitsPerPixel;  // 336: 32 for a memory source
    uint16_t formatCode;    // 338: with KV_SOURCE_MEMORY 2 BMP, 14 TGA, 9 JPEG; else kind (4 image bytes)
    uint16_t kindWord;      // 340: picture kind and aspect word (requests to a host)
    uint8_t reserved3[2];   // 342
    uint16_t pixelFormat;   // 344: 0x0600
    uint8_t reserved4[26];  // 346
    uint32_t maskBuffer;    // 372: handle of a caller's mask buffer (requests to a host)
    uint32_t maskSize;      // 376: its size in bytes
    uint8_t reserved6[40];  // 380
    uint32_t delivered;     // 420
    uint32_t dataSize;      // 424: decode from memory: bytes of encoded data at `pixels`
    uint8_t reserved5[16];  // 428
} ImageSourceRecord;

typedef struct ImageTargetRecord {
    uint32_t form;          // 0: KV_FORM_TAG
    uint16_t options;       // 4: for TGA, 0x8000 writes without run-length packets
    uint16_t pixelFormat;   // 6: 0x0600 for 32-bit rows in memory
    uint8_t reserved0[6];   // 8
    uint16_t width;         // 14: pixels per row in memory
    uint16_t rows;          // 16: rows to fill
    uint16_t bitsPerPixel;  // 18: 32 in memory; 8, 24 or 32 for a BMP or TGA file
    char path[260];         // 20: destination file, NUL-terminated
    uint32_t globalOut;     // 280: handle of an HGLOBAL that receives a packed DIB
    uint32_t rowAddress;    // 284: handle of the first row to fill
    uint32_t rowSpan;       // 288: handle of {int32 row stride in bytes, int32 rows}
    uint8_t reserved1[8];   // 292
    uint32_t bitmapOut;     // 300: handle of an HBITMAP that receives a DIB-section bitmap
    uint32_t deviceBitmapOut;  // 304: handle of an HBITMAP that receives a device-dependent bitmap
    uint8_t reserved8[20];  // 308
    uint32_t background;    // 328: colour (0x00BBGGRR) around a fitted image
    uint8_t marker;         // 332
    uint8_t reserved2[3];   // 333
    uint32_t rect;          // 336: handle of {int32 left, top, right, bottom}
    uint8_t reserved3[4];   // 340
    uint32_t sizePair;      // 344: handle of {int32 width, height} (requests to a host)
    uint32_t sizeArgPair;   // 348: handle of {int32 size argument, 0} (requests to a host)
    uint8_t reserved7[8];   // 352
    uint16_t bandCount;     // 360
    uint16_t bandKind;      // 362
    uint8_t reserved4[64];  // 364
    uint32_t flags;         // 428: bit 0x40000 is bit 2 of byte 430, set in provider renders
    uint32_t reserved5;     // 432
} ImageTargetRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ImageSourceRecord) == 444, "source record size");
static_assert(offsetof(ImageSourceRecord, globalBlock) == 268 && offsetof(ImageSourceRecord, bitmap) == 272 &&
                  offsetof(ImageSourceRecord, kindBlock) == 288,
              "source blocks");
static_assert(offsetof(ImageTargetRecord, globalOut) == 280 && offsetof(ImageTargetRecord, bitmapOut) == 300 &&
                  offsetof(ImageTargetRecord, deviceBitmapOut) == 304 &&
                  offsetof(ImageTargetRecord, background) == 328,
              "target outputs");
static_assert(offsetof(ImageSourceRecord, path) == 8, "source path");
static_assert(offsetof(ImageSourceRecord, pixels) == 296, "source pixels");
static_assert(offsetof(ImageSourceRecord, width) == 332, "source width");
static_assert(offsetof(ImageSourceRecord, height) == 334, "source height");
static_assert(offsetof(ImageSourceRecord, pixelFormat) == 344, "source format");
static_assert(offsetof(ImageSourceRecord, delivered) == 420, "source delivered");
static_assert(offsetof(ImageSourceRecord, formatCode) == 338 && offsetof(ImageSourceRecord, kindWord) == 340 &&
                  offsetof(ImageSourceRecord, maskBuffer) == 372 && offsetof(ImageSourceRecord, maskSize) == 376 &&
                  offsetof(ImageSourceRecord, dataSize) == 424,
              "source request fields");
static_assert(offsetof(ImageTargetRecord, sizePair) == 344 && offsetof(ImageTargetRecord, sizeArgPair) == 348,
              "target request fields");
static_assert(sizeof(ImageTargetRecord) == 436, "target record size");
static_assert(offsetof(ImageTargetRecord, pixelFormat) == 6, "target format");
static_assert(offsetof(ImageTargetRecord, width) == 14, "target width");
static_assert(offsetof(ImageTargetRecord, rows) == 16, "target rows to fill");
static_assert(offsetof(ImageTargetRecord, bitsPerPixel) == 18, "target depth");
static_assert(offsetof(ImageTargetRecord, path) == 20, "target path");
static_assert(offsetof(ImageTargetRecord, rowAddress) == 284, "target rows");
static_assert(offsetof(ImageTargetRecord, rowSpan) == 288, "target span");
static_assert(offsetof(ImageTargetRecord, marker) == 332, "target marker");
static_assert(offsetof(ImageTargetRecord, rect) == 336, "target rect");
static_assert(offsetof(ImageTargetRecord, bandCount) == 360, "target bands");
static_assert(offsetof(ImageTargetRecord, flags) == 428, "target flags");
#endif

// Ordinal 18: one conversion as described above; KV_OK or an error code.
int kvConvert(ImageSourceRecord* source, const ImageTargetRecord* target);

// Ordinal 60: a handle (never 0) for an address to be put in a record's address
// slot; 0 for NULL or when the table is full. Ordinal 61 gives the address back
// (NULL for an unknown handle); ordinal 62 ends the handle.
uint32_t kvPinPointer(void* address);
void* kvPointerOf(uint32_t handle);
void kvUnpinPointer(uint32_t handle);

#ifdef __cplusplus
}
#endif
