// Operations on the page record: the cell pool, element lists and characters,
// colour, string and extension records, style slots and page-local fonts.
// Every operation takes the page first and is used by one thread at a time.
// Lists are walked by cell index; every walk stops at an index that does not
// name a whole record inside the pool and after as many steps as the pool has
// cells, so a damaged page cannot make it read or write outside the block or
// loop forever.
#pragma once
#include "layout_rec.h"
#include "layout_runtime.h"

// ---- Cell pool, compaction, integrity count, element ids ----
int LayoutAllocCells(LAYOUT_REC* page, int nBytes);
void LayoutFreeCells(LAYOUT_REC* page, int firstCell, int recordBytes);
void LayoutExtendCellPool(LAYOUT_REC* page, int newEnd);
int LayoutGetUsedBytes(const LAYOUT_REC* page);
int LayoutCompact(LAYOUT_REC* page);
int LayoutVerifyCellCount(LAYOUT_REC* page, int unused = 0);
int LayoutCountFreeCells(LAYOUT_REC* page);
int LayoutCountCellsByKind(LAYOUT_REC* page, int kind);
void LayoutResetElementIds(LAYOUT_REC* page);
void LayoutRebuildElementIds(LAYOUT_REC* page);
int16_t LayoutNewElementId(LAYOUT_REC* page);
void LayoutMarkElementId(LAYOUT_REC* page, int16_t id);
void LayoutPurgeOrphanRecords(LAYOUT_REC* page);
// Empties the pool: TXXFree 0, cells chained in order, the page-wide lists empty.
void LayoutInitCellPool(LAYOUT_REC* page);

// Hook for ending the editor's pending graphic edit before compaction (set by
// the text model; none by default).
typedef void (*LayoutPendingEditHook)(LAYOUT_REC* page, int swap);
void LayoutSetPendingEditHook(LayoutPendingEditHook hook);

// ---- Element lists ----
TE_RECORD* LayoutNextTE(LAYOUT_REC* page, TE_RECORD* te);
GE_RECORD* LayoutNextGE(LAYOUT_REC* page, GE_RECORD* ge);
TX_CHAR* LayoutNextTXChar(LAYOUT_REC* page, TX_CHAR* ch);
TX_CHAR* TENextTXChar(LAYOUT_REC* page, TE_RECORD* te, TX_CHAR* ch);
TX_CHAR* TENextTXCharPtr(LAYOUT_REC* page, TE_RECORD* te, TX_CHAR* ch);
TE_RECORD* LayoutGetTEByIndex(LAYOUT_REC* page, int n);
GE_RECORD* LayoutGetGEByIndex(LAYOUT_REC* page, int n);
TE_RECORD* LayoutGetCurrentTE(LAYOUT_REC* page);
GE_RECORD* LayoutGetCurrentGE(LAYOUT_REC* page);
int LayoutLastTEIndex(LAYOUT_REC* page);
int LayoutGEMaxIndex(LAYOUT_REC* page);
int LayoutLastGEIndex(LAYOUT_REC* page);
TX_CHAR* LayoutGetTXCharPtr(LAYOUT_REC* page, int n);
uint16_t TEGetCharAt(LAYOUT_REC* page, TE_RECORD* te, int n);
uint16_t LayoutGetTECharAt(LAYOUT_REC* page, int n);
int LayoutCountChars(LAYOUT_REC* page);
GE_POINT* LayoutGetGEPoint(LAYOUT_REC* page, GE_RECORD* ge, int n, GE_POINT* out);

void LayoutInitTEChars(LAYOUT_REC* page, TE_RECORD* te);
TE_RECORD* LayoutNewTEAfter(LAYOUT_REC* page, TE_RECORD* source, int index);
int LayoutCloneTEAt(LAYOUT_REC* page, int index);
void LayoutUnlinkTE(LAYOUT_REC* page, int index, int16_t* listHead);
void LayoutMoveTEToLayer(LAYOUT_REC* page, int index, int fromLayer, int toLayer);
void LayoutMoveGEToLayer(LAYOUT_REC* page, int index, int fromLayer, int toLayer);
void LayoutSortTEsByBaseline(LAYOUT_REC* page);

int LayoutAllocGEAfter(LAYOUT_REC* page, int index);
int LayoutCloneGEAt(LAYOUT_REC* page, int index);
int LayoutInsertGE(LAYOUT_REC* page, int index, int copyAttributes);
void LayoutDeleteGEAt(LAYOUT_REC* page, int index);
void GECopyRecord(const GE_RECORD* source, GE_RECORD* destination);

int LayoutInsertChar(LAYOUT_REC* page, int charIndex, uint16_t code, int width, int adjust, int kern);
void LayoutDeleteChar(LAYOUT_REC* page, int index);
void LayoutSetCharAt(LAYOUT_REC* page, int index, uint16_t code, int width, int adjust);
void LayoutSetCharCode(LAYOUT_REC* page, int index, uint16_t code);
void LayoutSetCharWidth(LAYOUT_REC* page, int index, int width);
int LayoutAdjustCharAdj(LAYOUT_REC* page, int index, int delta);
int LayoutAdjustCharKern(LAYOUT_REC* page, int index, int delta);

int LayoutInsertGEPoint(LAYOUT_REC* page, GE_RECORD* ge, int afterIndex);
void LayoutDeleteGEPoint(LAYOUT_REC* page, int index);
struct EngineRect;
EngineRect* LayoutGetGEPointBounds(LAYOUT_REC* page, GE_RECORD* ge, int moveIndex, int dx, int dy,
                                   EngineRect* outRect);
void LayoutMirrorGEPoints(LAYOUT_REC* page, int horizontal, int vertical);
// Changes a graphic element's primitive and its point list (template may be NULL).
int GESetPrimitive(LAYOUT_REC* page, int primitive, GE_RECORD* templ, GE_RECORD* ge, int clearHigh);

TE_RECORD* LayoutGetCharAttrRun(LAYOUT_REC* page, TE_RECORD* te, int charIndex, int flags);
int LayoutSplitAttrRun(LAYOUT_REC* page, int charIndex);
void LayoutMergeAttrRuns(LAYOUT_REC* page, int mode, int from, int to);
int LayoutAttrRunsEqual(LAYOUT_REC* page, TE_RECORD* te, TE_RECORD* runA, TE_RECORD* runB);
void TEShiftAttrRuns(LAYOUT_REC* page, TE_RECORD* te, int delta);
void TECopyAttributes(TE_RECORD* destination, const TE_RECORD* source);
// The line's start x plus an estimate of the width of its first count characters.
int TEEstimateWidth(LAYOUT_REC* page, TE_RECORD* te, int count);
// The x of a character from the text model (set by it; without one lines start at 0).
typedef int (*LayoutCharPositionHook)(LAYOUT_REC* page, TE_RECORD* te, int charIndex);
LayoutCharPositionHook LayoutSetCharPositionHook(LayoutCharPositionHook hook);  // returns the previous one
GE_RECORD* GECopyStyleBytes(GE_RECORD* destination, const GE_RECORD* source);

// ---- Colour, string and extension records ----
COLOR_RECORD* LayoutNextColorRecord(LAYOUT_REC* page, COLOR_RECORD* cr);
SE_RECORD* LayoutNextSE(LAYOUT_REC* page, SE_RECORD* se);
VLSHeader* LayoutNextVLS(LAYOUT_REC* page, VLSHeader* v);
COLOR_RECORD* LayoutFindColorRecord(LAYOUT_REC* page, int16_t crid);
SE_RECORD* LayoutFindSERecord(LAYOUT_REC* page, int seClass, int16_t code, int mode);
VLSHeader* LayoutFindVLSRecord(LAYOUT_REC* page, int vClass, int16_t code, int mode, int dataSize);
char* LayoutGetLongSEString(LAYOUT_REC* page, SE_RECORD* se, char* destination, size_t size);
int LayoutListVLSNames(LAYOUT_REC* page, char* out, size_t size);

int16_t LayoutNewColorRecord(LAYOUT_REC* page, int16_t crid);
void LayoutDeleteColorRecord(LAYOUT_REC* page, int16_t crid);
COLOR_RECORD* LayoutGetTEColorRecord(LAYOUT_REC* page, TE_RECORD* te);
COLOR_RECORD* LayoutGetGEColorRecord(LAYOUT_REC* page, GE_RECORD* ge);
COLOR_RECORD* LayoutGetTEDrawColorRecord(LAYOUT_REC* page, TE_RECORD* te);
void ColorRecordCopy(LAYOUT_REC* page, COLOR_RECORD* destination, const COLOR_RECORD* source);
void LayoutCopyTEColor(LAYOUT_REC* page, TE_RECORD* destination, TE_RECORD* source);
void LayoutCopyGEColor(LAYOUT_REC* page, GE_RECORD* destination, GE_RECORD* source);
void ColorRecordFromTextSlot(LAYOUT_REC* page, COLOR_RECORD* cr, int slot, int kindMask);
void TextSlotFromColorRecord(LAYOUT_REC* page, const COLOR_RECORD* cr, int slot);
void TextSlotCopyColors(LAYOUT_REC* page, int destinationSlot, int sourceSlot, int kindMask);
void ColorRecordFromDrawSlot(LAYOUT_REC* page, COLOR_RECORD* cr, int g);
void DrawSlotFromColorRecord(LAYOUT_REC* page, const COLOR_RECORD* cr, int g);

void LayoutLoadTextStyle(LAYOUT_REC* page, TE_RECORD* te, int force, int parts);
void LayoutStoreTextStyle(LAYOUT_REC* page, TE_RECORD* te, int force);
void LayoutLoadDrawStyle(LAYOUT_REC* page, GE_RECORD* ge, int force);
void LayoutStoreDrawStyle(LAYOUT_REC* page, GE_RECORD* ge, int force);

uint8_t* LayoutGetStyleRec(LAYOUT_REC* page, TE_RECORD* te, GE_RECORD* ge);
int LayoutCheckStyleRec(LAYOUT_REC* page, TE_RECORD* te, GE_RECORD* ge);
// mode 0: value is the style type (an integer); mode 1: value points to 152 bytes.
uint8_t* LayoutCopyStyleRec(LAYOUT_REC* page, TE_RECORD* te, GE_RECORD* ge, int mode, const void* value);

int16_t LayoutFontIdByName(LAYOUT_REC* page, const char* name);
int16_t LayoutFindFreeFontCode(LAYOUT_REC* page);
int16_t LayoutFontCodeInUse(LAYOUT_REC* page, SE_RECORD* record, int16_t code);
void LayoutRemapFonts(LAYOUT_REC* page);

void LayoutLoadParamBlock(LAYOUT_REC* page);
void LayoutStoreParamBlock(LAYOUT_REC* page);
void LayoutGetClockFormat(LAYOUT_REC* page, uint8_t* out);
void LayoutSetClockFormat(LAYOUT_REC* page, const uint8_t* data);
void LayoutConvertLegacyStrings(LAYOUT_REC* page);

// Settings the record layer reads (kept by the engine settings).
int CgEnableMultipleLanguages();
