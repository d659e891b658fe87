// Raw layout files: the used part of a page record written byte for byte, read
// back with checks, upgrades of versions 3 and 4 and fitting to the display.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

enum : int {
    LAYOUT_V3_FILE_BYTES = 65172,
    LAYOUT_V3_CELLS = 8000,
    LAYOUT_MAX_FILE_BYTES = LAYOUT_REC_BYTES,
};

#pragma pack(push, 1)
// A graphic element or draw style of a version-3 page (16 bytes).
struct LayoutV3Graphic {
    uint8_t gPrimitive;   // 0
    uint8_t gCode;        // 1: old codes 15, 14, 13 stand for '?', '>', '='
    int8_t gBevlType;     // 2
    int8_t gBevl;         // 3
    uint8_t gImgCode;     // 4
    uint8_t unused5;      // 5
    int16_t gCrsr[2];     // 6
    int16_t gSize[2];     // 10
    int16_t next;         // 14: old cell number of the next element
};
static_assert(sizeof(LayoutV3Graphic) == 16);
static_assert(offsetof(LayoutV3Graphic, gCode) == 1 && offsetof(LayoutV3Graphic, gBevlType) == 2 &&
              offsetof(LayoutV3Graphic, gBevl) == 3 && offsetof(LayoutV3Graphic, gImgCode) == 4 &&
              offsetof(LayoutV3Graphic, gCrsr) == 6 && offsetof(LayoutV3Graphic, gSize) == 10 &&
              offsetof(LayoutV3Graphic, next) == 14);

// The whole version-3 file: one layer and an 8,000-cell pool.
struct LayoutV3File {
    uint16_t fileCode;              // 0
    uint16_t slyVersion;            // 2
    uint16_t hookWord;              // 4
    uint8_t backDrop;               // 6
    uint8_t backDropPat;            // 7
    RGBX bkDropColor[2];            // 8
    int16_t bkDropWhere[2];         // 16
    uint8_t unused20[4];            // 20
    int16_t bkDropColorAngle;       // 24
    uint8_t unused26[13];           // 26
    int8_t bkXVideo;                // 39
    uint8_t unused40[60];           // 40
    int16_t GEFirst;                // 100
    RGBX GEColor[2][12];            // 102
    uint16_t GETMapIndex[12];       // 198
    uint8_t unused222[82];          // 222
    int16_t SEFirst;                // 304
    int16_t TEFirst;                // 306
    uint8_t unused308[2];           // 308
    int16_t tabPos[5];              // 310
    int16_t tabJust[5];             // 320
    RGBX TEColor[3][3][12];         // 330
    int16_t TEWhere[3][3][12];      // 762
    TE_RECORD textStyle[4];         // 978: slots 8-11
    LayoutV3Graphic drawStyle[4];   // 1106: slots 8-11
    uint8_t unused1170[2];          // 1170
    uint8_t cells[LAYOUT_V3_CELLS][8];  // 1172
};
#pragma pack(pop)
static_assert(sizeof(LayoutV3File) == LAYOUT_V3_FILE_BYTES);
static_assert(offsetof(LayoutV3File, backDrop) == 6 && offsetof(LayoutV3File, backDropPat) == 7 &&
              offsetof(LayoutV3File, bkDropColor) == 8 && offsetof(LayoutV3File, bkDropWhere) == 16 &&
              offsetof(LayoutV3File, bkDropColorAngle) == 24 && offsetof(LayoutV3File, bkXVideo) == 39 &&
              offsetof(LayoutV3File, GEFirst) == 100 && offsetof(LayoutV3File, GEColor) == 102 &&
              offsetof(LayoutV3File, GETMapIndex) == 198 && offsetof(LayoutV3File, SEFirst) == 304 &&
              offsetof(LayoutV3File, TEFirst) == 306 && offsetof(LayoutV3File, tabPos) == 310 &&
              offsetof(LayoutV3File, tabJust) == 320 && offsetof(LayoutV3File, TEColor) == 330 &&
              offsetof(LayoutV3File, TEWhere) == 762 && offsetof(LayoutV3File, textStyle) == 978 &&
              offsetof(LayoutV3File, drawStyle) == 1106 && offsetof(LayoutV3File, cells) == 1172);
static_assert(sizeof(LayoutV3File::GEColor) == 96 && sizeof(LayoutV3File::GETMapIndex) == 24 &&
              sizeof(LayoutV3File::TEColor) == 432 && sizeof(LayoutV3File::TEWhere) == 216 &&
              sizeof(LayoutV3File::textStyle) == 128 && sizeof(LayoutV3File::drawStyle) == 64);

// Compacts the page and writes its used bytes to path (NULL: nothing written).
// With stamp the page becomes 0xADE1 version 5 first. Returns the used size,
// or 0 when the file could not be written (messages 552, 553); a failed save
// leaves an earlier file at path as it was.
int LayoutSaveRaw(LAYOUT_REC* page, const char* path, int stamp);
// Reads a layout file (or, for NULL, checks the page in memory) and fits it to
// the display. 0: a page is in the record (possibly the default page after
// message 2754); 1: nothing was read, the page is untouched.
int LayoutLoadRaw(LAYOUT_REC* page, const char* path, int keyboardLayout);
// Copies size bytes over the start of the page and keeps its run-time fields.
// 1 done; 0 refused (no page or bytes, or more bytes than the page's block holds).
int LayoutCopyInPreservingRuntime(LAYOUT_REC* page, const void* bytes, int size);

// The full structural check of a page's header and cell pool: 1 when every
// list is whole, ends inside the used cells and no cell lies in two records.
int LayoutCheckStructure(const LAYOUT_REC* page);
// Converts a version-3 file image (LAYOUT_V3_FILE_BYTES) into the page; 0 when
// the old lists are damaged or do not fit.
int LayoutConvertVersion3(LAYOUT_REC* page, const uint8_t* file, size_t size);

// Seams the DLL fills (none by default):
// the size of a page's block (clones are shorter than a page);
typedef int (*LayoutBlockSizeHook)(const LAYOUT_REC* page);
void LayoutSetBlockSizeHook(LayoutBlockSizeHook hook);
// the display following a page under "NoLayoutScale" (settings file and windows);
typedef void (*LayoutDisplayFollowHook)(LAYOUT_REC* page, int width, int height);
void LayoutSetDisplayFollowHook(LayoutDisplayFollowHook hook);
// the editor's reset after a load (clipboard, scroll to the caret line).
typedef void (*LayoutAfterLoadHook)(LAYOUT_REC* page);
void LayoutSetAfterLoadHook(LayoutAfterLoadHook hook);
