// The page record (LAYOUT_REC) and the records that live in its cell pool.
// These are stored byte layouts: little-endian, offsets fixed and checked below.
// Run-time pointer slots are 32-bit values (handles, see layout_runtime.h);
// stored copies carry 0 there.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "fill_context.h"

enum : int {
    LAYOUT_CELLS = 32000,
    LAYOUT_CELL_BYTES = 8,
    LAYOUT_HEADER_BYTES = 5378,
    LAYOUT_REC_BYTES = 261378,
    LAYOUT_LAYERS = 10,
    LAYOUT_FILE_CODE = 0xADE1,
    LAYOUT_VERSION = 5,
};

#pragma pack(push, 2)

struct RGBX {
    uint8_t r, g, b, x;  // x: transparency (alpha = 255 - x)
};
static_assert(sizeof(RGBX) == 4);

// One text element, attribute run or stored text-style slot (4 cells).
struct TE_RECORD {
    int16_t txFont;
    int16_t txWidth;
    int16_t txHeight;
    uint8_t txGroupByte;   // bits 0-4 txCGroup, 5-6 txCFlags, 7 txCLocalMod
    int8_t txLeading;
    int8_t txShadow;
    int8_t txShdwType;
    uint8_t txShdwDir;     // bits 0-2
    int8_t txEdge;
    uint8_t txEdgeType;    // bits 0-1 edge kind, 2-3 3D colour, 4-6 bevel, 7 family
    int8_t txKern;
    uint8_t txSCaps;       // bits 0-6 small caps, bit 7 txNewStyle
    int8_t txSlant;
    uint16_t txFlags;      // TX_* bits, bits 7-15 txAngle
    int16_t txID;
    int16_t txTEExt;
    int16_t txBase;
    int16_t txTLXPos;
    int16_t txIndex;
    int16_t txFirst;
    int16_t txTENext;
};
static_assert(sizeof(TE_RECORD) == 32);
static_assert(offsetof(TE_RECORD, txFlags) == 16 && offsetof(TE_RECORD, txID) == 18 &&
              offsetof(TE_RECORD, txFirst) == 28 && offsetof(TE_RECORD, txTENext) == 30);

enum : uint16_t {
    TX_DIRTY = 1u << 0,
    TX_TABLESS = 1u << 1,
    TX_ITALIC = 1u << 2,
    TX_HQBOLD = 1u << 3,
    TX_XLINK = 1u << 4,
    TX_GOTEXT = 1u << 5,
    TX_UNDERLINE = 1u << 6,
};
enum : uint8_t { TX_LOCALMOD = 0x80, TX_NEWSTYLE = 0x80 };

inline int TxCGroup(const TE_RECORD* t) { return t->txGroupByte & 31; }
inline void TxSetCGroup(TE_RECORD* t, int s) { t->txGroupByte = uint8_t((t->txGroupByte & ~31) | (s & 31)); }
inline bool TxLocalMod(const TE_RECORD* t) { return (t->txGroupByte & TX_LOCALMOD) != 0; }
inline void TxSetLocalMod(TE_RECORD* t, bool on) {
    t->txGroupByte = uint8_t(on ? (t->txGroupByte | TX_LOCALMOD) : (t->txGroupByte & ~TX_LOCALMOD));
}
inline bool TxNewStyle(const TE_RECORD* t) { return (t->txSCaps & TX_NEWSTYLE) != 0; }
inline int TxAngle(const TE_RECORD* t) { return t->txFlags >> 7; }

// One character cell.
struct TX_CHAR {
    uint16_t txChar;
    int16_t txCWidth;
    int8_t txCAdj;
    int8_t txCKern;
    int16_t txCNext;
};
static_assert(sizeof(TX_CHAR) == 8);

// One graphic element, stored draw-style slot or pending element (4 cells).
struct GE_RECORD {
    uint8_t gPrimitive;  // bits 0-3 primitive, 5-7 drawing options
    uint8_t gCode;
    int8_t gBevl;
    int8_t gBevlType;
    int8_t gShdw;
    int8_t gShdwType;
    int8_t gShdwDir;
    uint8_t gFlags;      // GE_* bits, 6-7 box justification
    int16_t gPolypoints;
    int16_t gID;
    int16_t TEFirst;
    int16_t TEIndex;
    uint8_t gUnused[4];
    uint16_t gImgWord;   // bits 0-7 gImgCode, 8-14 gGroupCode, 15 gPicked
    int16_t gCrsr[2];
    int16_t gSize[2];
    int16_t gGENext;
};
static_assert(sizeof(GE_RECORD) == 32);
static_assert(offsetof(GE_RECORD, gPolypoints) == 8 && offsetof(GE_RECORD, TEFirst) == 12 &&
              offsetof(GE_RECORD, gImgWord) == 20 && offsetof(GE_RECORD, gCrsr) == 22 &&
              offsetof(GE_RECORD, gGENext) == 30);

enum : uint8_t { GE_LOCALMOD = 1u << 0, GE_CLOCK = 1u << 1, GE_HASSTYLE = 1u << 2 };
enum : int { GE_POLYGON = 10, GE_CURVE = 11, GE_TEXTBOX = 13, GE_TEXTPATH = 14 };
inline int GePrimitive(const GE_RECORD* g) { return g->gPrimitive & 15; }
inline bool GeHasPoints(const GE_RECORD* g) {
    int p = GePrimitive(g);
    return p == GE_POLYGON || p == GE_CURVE || p == GE_TEXTPATH;
}
inline bool GeHasText(const GE_RECORD* g) {
    int p = GePrimitive(g);
    return p == GE_TEXTBOX || p == GE_TEXTPATH;
}

struct GE_POINT {
    int16_t geX, geY;  // sixteenths of a pixel relative to gCrsr
    int16_t geFlags;
    int16_t gePNext;
};
static_assert(sizeof(GE_POINT) == 8);

// Colour record (8 cells).
struct COLOR_RECORD {
    uint16_t recordSize;
    int16_t CRID;
    RGBX CRColor[2][3];
    int16_t CRWhere[2][3];
    int16_t CRTMapIndex[3];
    int16_t CRCAngle[3];
    int16_t CRNewseditIndex;
    int16_t CRSpare[4];
    int16_t CRNext;
};
static_assert(sizeof(COLOR_RECORD) == 64);
static_assert(offsetof(COLOR_RECORD, CRWhere) == 28 && offsetof(COLOR_RECORD, CRTMapIndex) == 40 &&
              offsetof(COLOR_RECORD, CRCAngle) == 46 && offsetof(COLOR_RECORD, CRNewseditIndex) == 52 &&
              offsetof(COLOR_RECORD, CRNext) == 62);

// String record (10 cells).
struct SE_RECORD {
    char seString[75];
    uint8_t seClass;
    int16_t seCode;
    int16_t seLink;
};
static_assert(sizeof(SE_RECORD) == 80 && offsetof(SE_RECORD, seCode) == 76);

enum : int { SE_FONTNAME = 4, SE_TAGNAME = 5, SE_PARAMBLOCK = 6, SE_CLOCKFORMAT = 7 };
enum : int { PARAM_BLOCK_BYTES = 68, CLOCK_FORMAT_BYTES = 58 };

// Header of an extension record; data follows at byte 7. The link is the first word.
struct VLSHeader {
    int16_t next;
    uint16_t size;  // cells
    int16_t vCode;
    uint8_t vClass;
    uint8_t data[1];
};
static_assert(offsetof(VLSHeader, vClass) == 6 && offsetof(VLSHeader, data) == 7);
enum : int { VLS_HEADER_BYTES = 7, VLS_STYLE = 8, VLS_ELEMENT_DATA = 32, STYLE_REC_BYTES = 152 };
inline int VlsCellsFor(int dataSize) { return (dataSize + 14) / 8; }

struct LAYOUT_REC {
    uint16_t fileCode;            // 0
    uint16_t slyVersion;          // 2
    uint16_t hookWord;            // 4
    uint16_t pXPIXELS;            // 6
    uint16_t pYLINES;             // 8
    uint16_t pTYPE;               // 10
    uint16_t pLAYOUT;             // 12
    uint32_t pInfo;               // 14 run-time: work block handle
    int16_t pWINDOW[4];           // 18
    uint16_t pFLAGS;              // 26
    uint16_t pEFFARG;             // 28
    uint8_t backDrop;             // 30
    uint8_t backDropPat;          // 31
    RGBX bkDropColor[2];          // 32
    int16_t bkDropWhere[2];       // 40
    uint32_t reserved44;          // 44
    int16_t bkDropColorAngle;     // 48
    uint32_t reserved50;          // 50
    int16_t bkIMapMode;           // 54
    uint8_t bkDropColorKind;      // 56
    uint8_t bkDropColorCycle;     // 57
    uint8_t bkFilter;             // 58
    uint8_t pInputMode;           // 59
    uint8_t layerTextDirBits;     // 60
    int8_t bkXVideo;              // 61
    int16_t GEFirst[10];          // 62
    int16_t GEIndex[10];          // 82
    RGBX GEColor[2][3][32];       // 102
    int16_t GEWhere[2][3][32];    // 870
    int16_t GETMapIndex[3][32];   // 1254
    int16_t GECAngle[3][32];      // 1446
    GE_RECORD drawStyle[24];      // 1638: slots 9-32
    uint32_t reserved2406[2];     // 2406
    int16_t TEFirst[10];          // 2414
    int16_t TEIndex[10];          // 2434
    RGBX TEColor[3][3][32];       // 2454
    int16_t TEWhere[3][3][32];    // 3606
    int16_t TECAngle[3][32];      // 4182
    TE_RECORD textStyle[24];      // 4374: slots 8-31
    int16_t tabPos[16];           // 5142
    int16_t tabJust[16];          // 5174
    uint32_t reserved5206[2];     // 5206
    uint16_t flags;               // 5214, LF_* bits
    uint8_t TEStyleMRU[8];        // 5216
    uint8_t GEStyleMRU[8];        // 5224
    uint8_t reserved5232[8];      // 5232
    int16_t VLSFirst;             // 5240
    int16_t xLayer;               // 5242
    uint16_t reserved5244;        // 5244
    int16_t newseditTable[32];    // 5246
    int16_t CRFlags;              // 5310
    int16_t CRFirst;              // 5312
    uint32_t curTE;               // 5314 run-time
    uint32_t curGE;               // 5318 run-time
    uint32_t frameImage;          // 5322 run-time
    uint32_t renderCRC;           // 5326
    int16_t pSOFTNESS[4];         // 5330
    int16_t TXXFreeEnd;           // 5338
    uint32_t _freeStylesTE;       // 5340
    uint32_t _freeStylesGE;       // 5344
    float pixelAspect;            // 5348 (pSCREENAR)
    uint32_t rtBlock;             // 5352 run-time
    uint8_t aniFlags[10];         // 5356
    uint32_t aniBlock;            // 5366 run-time
    uint32_t rtValue;             // 5370 run-time
    int16_t SEFirst;              // 5374
    int16_t TXXFree;              // 5376
    uint8_t cells[LAYOUT_CELLS][LAYOUT_CELL_BYTES];  // 5378
};
#pragma pack(pop)

static_assert(sizeof(LAYOUT_REC) == LAYOUT_REC_BYTES);
static_assert(offsetof(LAYOUT_REC, pInfo) == 14 && offsetof(LAYOUT_REC, pWINDOW) == 18 &&
              offsetof(LAYOUT_REC, backDrop) == 30 && offsetof(LAYOUT_REC, bkDropColorAngle) == 48 &&
              offsetof(LAYOUT_REC, bkIMapMode) == 54 && offsetof(LAYOUT_REC, bkXVideo) == 61);
static_assert(offsetof(LAYOUT_REC, GEFirst) == 62 && offsetof(LAYOUT_REC, GEIndex) == 82 &&
              offsetof(LAYOUT_REC, GEColor) == 102 && offsetof(LAYOUT_REC, GEWhere) == 870 &&
              offsetof(LAYOUT_REC, GETMapIndex) == 1254 && offsetof(LAYOUT_REC, GECAngle) == 1446 &&
              offsetof(LAYOUT_REC, drawStyle) == 1638);
static_assert(offsetof(LAYOUT_REC, TEFirst) == 2414 && offsetof(LAYOUT_REC, TEIndex) == 2434 &&
              offsetof(LAYOUT_REC, TEColor) == 2454 && offsetof(LAYOUT_REC, TEWhere) == 3606 &&
              offsetof(LAYOUT_REC, TECAngle) == 4182 && offsetof(LAYOUT_REC, textStyle) == 4374 &&
              offsetof(LAYOUT_REC, tabPos) == 5142 && offsetof(LAYOUT_REC, tabJust) == 5174);
static_assert(offsetof(LAYOUT_REC, flags) == 5214 && offsetof(LAYOUT_REC, TEStyleMRU) == 5216 &&
              offsetof(LAYOUT_REC, VLSFirst) == 5240 && offsetof(LAYOUT_REC, xLayer) == 5242 &&
              offsetof(LAYOUT_REC, newseditTable) == 5246 && offsetof(LAYOUT_REC, CRFlags) == 5310 &&
              offsetof(LAYOUT_REC, CRFirst) == 5312 && offsetof(LAYOUT_REC, curTE) == 5314 &&
              offsetof(LAYOUT_REC, curGE) == 5318 && offsetof(LAYOUT_REC, frameImage) == 5322 &&
              offsetof(LAYOUT_REC, renderCRC) == 5326 && offsetof(LAYOUT_REC, pSOFTNESS) == 5330);
static_assert(offsetof(LAYOUT_REC, TXXFreeEnd) == 5338 && offsetof(LAYOUT_REC, _freeStylesTE) == 5340 &&
              offsetof(LAYOUT_REC, _freeStylesGE) == 5344 && offsetof(LAYOUT_REC, pixelAspect) == 5348 &&
              offsetof(LAYOUT_REC, rtBlock) == 5352 && offsetof(LAYOUT_REC, aniFlags) == 5356 &&
              offsetof(LAYOUT_REC, aniBlock) == 5366 && offsetof(LAYOUT_REC, rtValue) == 5370 &&
              offsetof(LAYOUT_REC, SEFirst) == 5374 && offsetof(LAYOUT_REC, TXXFree) == 5376 &&
              offsetof(LAYOUT_REC, cells) == LAYOUT_HEADER_BYTES);

static_assert(offsetof(LAYOUT_REC, fileCode) == 0 && offsetof(LAYOUT_REC, slyVersion) == 2 &&
              offsetof(LAYOUT_REC, hookWord) == 4 && offsetof(LAYOUT_REC, pXPIXELS) == 6 &&
              offsetof(LAYOUT_REC, pYLINES) == 8 && offsetof(LAYOUT_REC, pTYPE) == 10 &&
              offsetof(LAYOUT_REC, pLAYOUT) == 12 && offsetof(LAYOUT_REC, pFLAGS) == 26 &&
              offsetof(LAYOUT_REC, pEFFARG) == 28 && offsetof(LAYOUT_REC, backDropPat) == 31 &&
              offsetof(LAYOUT_REC, bkDropColor) == 32 && offsetof(LAYOUT_REC, bkDropWhere) == 40 &&
              offsetof(LAYOUT_REC, reserved44) == 44 && offsetof(LAYOUT_REC, reserved50) == 50 &&
              offsetof(LAYOUT_REC, bkDropColorKind) == 56 && offsetof(LAYOUT_REC, bkDropColorCycle) == 57 &&
              offsetof(LAYOUT_REC, bkFilter) == 58 && offsetof(LAYOUT_REC, pInputMode) == 59 &&
              offsetof(LAYOUT_REC, layerTextDirBits) == 60);
static_assert(offsetof(LAYOUT_REC, reserved2406) == 2406 && offsetof(LAYOUT_REC, reserved5206) == 5206 &&
              offsetof(LAYOUT_REC, GEStyleMRU) == 5224 && offsetof(LAYOUT_REC, reserved5232) == 5232 &&
              offsetof(LAYOUT_REC, reserved5244) == 5244);
// Sizes of the header's tables and of the run-time slots (4 bytes each).
static_assert(sizeof(LAYOUT_REC::GEColor) == 768 && sizeof(LAYOUT_REC::GEWhere) == 384 &&
              sizeof(LAYOUT_REC::GETMapIndex) == 192 && sizeof(LAYOUT_REC::GECAngle) == 192 &&
              sizeof(LAYOUT_REC::drawStyle) == 768 && sizeof(LAYOUT_REC::TEColor) == 1152 &&
              sizeof(LAYOUT_REC::TEWhere) == 576 && sizeof(LAYOUT_REC::TECAngle) == 192 &&
              sizeof(LAYOUT_REC::textStyle) == 768 && sizeof(LAYOUT_REC::newseditTable) == 64 &&
              sizeof(LAYOUT_REC::aniFlags) == 10 && sizeof(LAYOUT_REC::cells) == 256000);
static_assert(sizeof(LAYOUT_REC::pInfo) == 4 && sizeof(LAYOUT_REC::curTE) == 4 && sizeof(LAYOUT_REC::curGE) == 4 &&
              sizeof(LAYOUT_REC::frameImage) == 4 && sizeof(LAYOUT_REC::rtBlock) == 4 &&
              sizeof(LAYOUT_REC::aniBlock) == 4 && sizeof(LAYOUT_REC::pixelAspect) == 4);
// The records of the cell pool, field by field.
static_assert(offsetof(TE_RECORD, txWidth) == 2 && offsetof(TE_RECORD, txHeight) == 4 &&
              offsetof(TE_RECORD, txGroupByte) == 6 && offsetof(TE_RECORD, txLeading) == 7 &&
              offsetof(TE_RECORD, txShadow) == 8 && offsetof(TE_RECORD, txShdwType) == 9 &&
              offsetof(TE_RECORD, txShdwDir) == 10 && offsetof(TE_RECORD, txEdge) == 11 &&
              offsetof(TE_RECORD, txEdgeType) == 12 && offsetof(TE_RECORD, txKern) == 13 &&
              offsetof(TE_RECORD, txSCaps) == 14 && offsetof(TE_RECORD, txSlant) == 15 &&
              offsetof(TE_RECORD, txTEExt) == 20 && offsetof(TE_RECORD, txBase) == 22 &&
              offsetof(TE_RECORD, txTLXPos) == 24 && offsetof(TE_RECORD, txIndex) == 26);
static_assert(offsetof(GE_RECORD, gCode) == 1 && offsetof(GE_RECORD, gBevl) == 2 &&
              offsetof(GE_RECORD, gBevlType) == 3 && offsetof(GE_RECORD, gShdw) == 4 &&
              offsetof(GE_RECORD, gShdwType) == 5 && offsetof(GE_RECORD, gShdwDir) == 6 &&
              offsetof(GE_RECORD, gFlags) == 7 && offsetof(GE_RECORD, gID) == 10 &&
              offsetof(GE_RECORD, TEIndex) == 14 && offsetof(GE_RECORD, gUnused) == 16 &&
              offsetof(GE_RECORD, gSize) == 26);
static_assert(offsetof(TX_CHAR, txCWidth) == 2 && offsetof(TX_CHAR, txCAdj) == 4 &&
              offsetof(TX_CHAR, txCKern) == 5 && offsetof(TX_CHAR, txCNext) == 6);
static_assert(offsetof(GE_POINT, geY) == 2 && offsetof(GE_POINT, geFlags) == 4 && offsetof(GE_POINT, gePNext) == 6);
static_assert(offsetof(COLOR_RECORD, CRID) == 2 && offsetof(COLOR_RECORD, CRColor) == 4 &&
              offsetof(COLOR_RECORD, CRSpare) == 54);
static_assert(offsetof(SE_RECORD, seClass) == 75 && offsetof(SE_RECORD, seLink) == 78);
static_assert(offsetof(VLSHeader, size) == 2 && offsetof(VLSHeader, vCode) == 4);

// Bits of LAYOUT_REC::flags.
enum : uint16_t {
    LF_LOCKSTEP = 1u << 0,
    LF_AUTOWW = 1u << 1,
    LF_SHOWBL = 1u << 2,
    LF_SHOWSTA = 1u << 3,
    LF_SHOWHM = 1u << 4,
    LF_SHOWVM = 1u << 5,
    LF_SHOWTABS = 1u << 6,
    LF_SHOWTXM = 1u << 7,
    LF_DBCS = 1u << 8,           // layoutIsDBCS
    LF_READONLY = 1u << 9,       // TXXReadOnly
    LF_BIT10 = 1u << 10,
    LF_VALIDID = 1u << 11,
    LF_NQL = 1u << 12,           // NQLLayout
    LF_VALIDLOCALMODS = 1u << 13,
    LF_PICKSELECT = 1u << 14,    // txPickSelect
    LF_VALIDSTILLWINDOW = 1u << 15,
};

struct PagePool;
struct WrenImage;

// The run-time block of one page; never stored. Made zeroed with the page and
// freed with it. Further fields are added by the parts that use them.
struct LayoutWorkBlock {
    int32_t poolNearlyFull;
    int32_t compactDeferred;
    GE_RECORD pendingGE;
    uint16_t idCounter;
    uint8_t idTable[65536];
    uint8_t paramBlock[PARAM_BLOCK_BYTES];
    int32_t resetCount;           // cleared by LayoutWorkBlockResetCount
    int32_t fontAscent, fontDescent;
    void* fontHandle;
    struct WrenImage* secondImage;  // the page's second frame-sized image (LayoutAllocFrameImages)
    struct WrenImage* ownFrameImage;  // the frame image LayoutAllocFrameImages made (the view may lend another)
    int32_t frameOffset[4];
    int32_t renderOrigin[2];
    void* queryList;
    int16_t selectedTag;
    PagePool* pagePool;
    uint32_t fillColor;           // the flat colour of the element being drawn
    struct WrenImage* backdropImage;  // the page backdrop, painted before an export's backdrop bands
    int32_t elementRect[4];       // the last line's unrotated bounds (gradient fills)
    FillContext fill;             // the fill of the pass being painted; its own image lives with the block
    alignas(8) uint8_t growBuffers[2][ROWSTORE_GROW_BYTES];  // glyph edges and shadows
    // Character sets of the page's local font codes: slot 0 stands for the
    // default and is never filled; pairs go to slots 1 to 15.
    struct {
        uint8_t charSet;
        uint8_t reserved;
        uint16_t codePage;
    } charsets[16];
    int32_t charsetCount;         // slots in use (1 to charsetCount)
    int16_t inputCharset;         // character set index + 1 of the text being entered; 0 none
    int32_t pictureKind;          // of the last picture character measured (the text render's)
    int32_t rollConversion;       // set around a line break of text entry: a still page that overflows becomes a roll
    int32_t lineStarted;          // text entry began inside a line (read by the word wrap of text-window pages)
    int32_t boundsWarning;        // the text-bounds warning was shown; silent until a character passes
};

// Cell access. Index i must lie in [0, LAYOUT_CELLS).
inline uint8_t* LayoutCell(LAYOUT_REC* p, int i) { return p->cells[i]; }
template <class T> inline T* LayoutRec(LAYOUT_REC* p, int i) { return reinterpret_cast<T*>(p->cells[i]); }
// Cell index of a pointer into the pool, or -1 when it is not in the pool.
int LayoutCellIndexOf(const LAYOUT_REC* p, const void* rec);
