// Coverage row stores: a shape's 8-bit coverage as run-length rows, built from
// bi-level input rows, and their compositing into the frame image.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "page_pool.h"
#include "wrenmix.h"

#pragma pack(push, 4)
// A pool block: this header, then (coverage, length) pairs of 16-bit words.
struct RowStore {
    int32_t firstRow, lastRow;
    int32_t width;
    int32_t wordCount;
    int16_t xOrigin, yOrigin;
    double hSizeFactor, vSizeFactor;
    int16_t* runs() { return reinterpret_cast<int16_t*>(this + 1); }
    const int16_t* runs() const { return reinterpret_cast<const int16_t*>(this + 1); }
};
#pragma pack(pop)
static_assert(sizeof(RowStore) == ROWSTORE_HEADER_BYTES);

enum : int32_t {
    ROWSTORE_BUILD_BYTES = 131042,
    ROWSTORE_MAX_WORDS = 65244,
    ROWSTORE_FILTER_BYTES = 131000,
    ROWSTORE_FILTER_WORDS = 65500,
    ROWSTORE_DIMENSIONS_ONLY = 0x40,
};

void RowStoreInit(RowStore* store);
// Input rows: encoding 0 one byte per run length, 1 two bytes, 2 two bytes with
// bits 0-11 the length, bit 15 (first entry) foreground first, bit 14 rest of
// the row the other value. Scales are 12-bit fixed point (4096 = 1:1).
RowStore* RowStoreBuild(LAYOUT_REC* layout, const void* input, int encoding, int inputWidth, int firstInputRow,
                        int lastInputRow, int leftOffset, int slantDegrees, int filterWanted, int highQualityWanted,
                        int filterAmount, int hScale, int vScale, int flags);
// acc: accumulated coverage per input column in 1/4096 units.
int RowStoreEmitRow(RowStore* store, const int32_t* acc, int accWidth, int hScale, int rowsRemaining);
void RowStoreVideoFilter(PagePool* pool, RowStore* store, int filterOn, int amount);
int CoverageFilterRows(const int16_t* runs, int width, int rows, int16_t* output, int capacity, int amount);
int SlantRowOffset(int firstRow, int lastRow, int ignored, int slantDegrees, int y);

// ---- blending ----
extern uint8_t TintTable[256];
void BuildTintTable();

struct EngineRect;
void SpanBlendColor(uint32_t* row, const uint32_t* painterRow, uint32_t colour, int x, int offset, int count,
                    int level, int shade, int cutFirst);
void SpanBlendColorAlpha(uint32_t* row, const uint32_t* painterRow, uint32_t colour, int x, int offset, int count,
                         const uint8_t* coverage, int shade, int cutFirst);
void SpanBlendImage(uint32_t* row, const uint32_t* painterRow, uint32_t colour, const uint32_t* textureRow, int x,
                    int offset, int count, int level, int mode, int cutFirst, int mapping);
void SpanBlendImageAlpha(uint32_t* row, const uint32_t* painterRow, uint32_t colour, const uint32_t* textureRow, int x,
                         int offset, int count, const uint8_t* coverage, int mode, int cutFirst, int mapping);
// count pixels at d blended with colour s at effective alpha a (1 to 254).
void SpanBlendFlatRun(uint32_t* d, int count, uint32_t s, uint32_t a);
void SpanCut(uint32_t* row, int x, int count, int level);
void SpanCutCoverage(uint32_t* row, int x, int count, const uint8_t* coverage);
void RowFillPixels(uint32_t* row, int x, int count, uint32_t pixel);

uint32_t* ImagePixelAddress(const WrenLockInfo* info, int x, int y);
EngineRect* LayoutGetVisibleRect(LAYOUT_REC* layout, EngineRect* out);
bool LayoutRowVisible(LAYOUT_REC* layout, int y, const EngineRect* clip);
void FrameImageShiftSpan(LAYOUT_REC* layout, int fromX, int firstRow, int toX, int rowCount, int count);
uint32_t LayoutGetFillColor(LAYOUT_REC* layout);
void LayoutSetFillColor(LAYOUT_REC* layout, uint32_t pixel);

// A painter paints one row of pixels of a gradient or pattern.
struct FillPainter {
    void (*paintRow)(FillPainter* painter, uint32_t* out, int column, int row, int width);
    void* state;
};

struct StorePosition {
    int32_t x, y;
};

// Draws a store at a page position. element may be NULL (no line gradient).
void RowStoreCompositeRows(LAYOUT_REC* layout, const TE_RECORD* element, StorePosition position, int extraPainterWidth,
                           const EngineRect* clip, const RowStore* store, FillPainter* painter, FillContext* fill,
                           const uint8_t* coverageRows, int painterRowOffset);

struct SpanContext {
    FillPainter* painter;
    FillContext* fill;
    int32_t originX, originY;
    int32_t noSoftEdges;
};
void GESpanFill(SpanContext* ctx, uint32_t colour, uint32_t* row, const GE_RECORD* ge, int x0, int x1, int shade,
                const EngineRect* bounds, int y, const EngineRect* clip);

// Diagnostics seam of the compositor (the DLL writes them to the debugger).
typedef void (*EngineDiagnosticHandler)(const char* text);
void CgSetDiagnosticHandler(EngineDiagnosticHandler handler);
void CgDiagnostic(const char* text);
// The engine lock the high-quality notice is shown under (the DLL installs it;
// without one a lock of the row store's own serves).
void RowStoreSetEngineLock(void (*enter)(), void (*leave)());
// Enters and leaves that lock (the row store's own recursive one when none is set).
void RowStoreEngineLockEnter();
void RowStoreEngineLockLeave();
