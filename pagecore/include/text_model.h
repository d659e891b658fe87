// The text element model: which attributes govern a character, how character
// advances and left adjustments are measured through the font library, range
// widths with kerning, tab fields and carets, new lines, text box fitting,
// crawl trimming and the swap of text attached to a text box or text path.
//
// Every operation takes the page first and works on the page's current text
// element (curTE) unless an element is passed. Walks over characters stop at
// the terminator (code 0) or a missing cell; an element without a character
// list counts as empty.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "outside/font_library.h"
#include "row_store.h"

// ---- small integer helpers used throughout the engine ----
inline int MaxOfTwo(int a, int b) { return a > b ? a : b; }
inline int MinOfTwo(int a, int b) { return a < b ? a : b; }
inline int AbsInt(int v) { return v < 0 ? -v : v; }
inline int ClampToRange(int value, int low, int high) { return value < low ? low : (value < high ? value : high); }
// An opaque frame-image pixel: blue in the low byte, then green, red, alpha 255.
inline uint32_t PackOpaqueRGB(int red, int green, int blue) {
    return 0xFF000000u | uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
}

// Flags of TEMeasureGlyph.
enum : int {
    GLYPH_SCALE_X_FIRST = 0x01,  // the x scale is the raster builder's first scale
    GLYPH_RASTER = 0x10,
    GLYPH_MEASURE = 0x20,
    GLYPH_STYLED = 0x40,         // added for runs with an extended style: dimensions only
};
// Flags of LayoutGetCharAttrRun.
enum : int { ATTR_RUN_MARK = 1, ATTR_RUN_END_RULE = 128 };

// Seams to the parts of the engine around the model. The engine DLL fills the
// platform ones when it loads; the editor and the shaper fill theirs when they
// are built. Unset entries do nothing (the shaper then fails, so every line is
// measured character by character).
struct TextModelHooks {
    void (*lockEnter)();                    // the engine lock
    void (*lockLeave)();
    uint16_t (*upperCase)(uint16_t code);   // one character upper-cased (default: TextUpperCase1252)
    int (*shapeGlyphs)(LAYOUT_REC* page, TE_RECORD* te, GlyphRunBuffer* run);  // 1 shaped, 0 failed
    void (*resetEditState)(LAYOUT_REC* page);
    int (*setTextSelection)(LAYOUT_REC* page, int element, int charIndex, int mode);
    int (*removeEmptyElements)(LAYOUT_REC* page, int mode);
};
TextModelHooks& CgTextHooks();
// Upper case of one character: codes up to 255 as Windows-1252, codes above
// in their wide form, except in double-byte mode, where they stay as they are.
uint16_t TextUpperCase1252(uint16_t code);
// The rule for codes above 255 alone (other codes unchanged).
uint16_t TextUpperCaseAbove255(uint16_t code);

// ---- the glyph lock ----
// Enters the engine lock and leaves it held until FontReleaseGlyphLock, on
// every path. When the font library is open, fetches the glyph of code from
// the font the text model selected last (its vertical form on vertical-text
// layers; a tab of a font without glyph processing gets none): mode 0 fills
// the FontGlyphMetrics that glyph points to and returns it; any other mode
// stores the library's own glyph through glyph (a const FontGlyphMetrics**)
// and returns it. NULL when there is none (mode 0 then leaves the record
// zeroed, other modes store NULL).
const FontGlyphMetrics* FontRenderGlyphLocked(LAYOUT_REC* page, uint32_t code, int mode, void* glyph);
void FontReleaseGlyphLock();
// The same leave, under the name the core's callers use (the glyph of a mode
// other than 0 is the library's and is not freed).
void FontReleaseGlyph(uint32_t font, const void* glyph);
// Whether the font the text model selected last uses glyph processing.
int TESelectedFontShaped();

// ---- font access through the engine font table ----
int TESelectFont(LAYOUT_REC* page, const TE_RECORD* run);       // FontSelectForElement of the run
int TEFontUsesGlyphProcessing(LAYOUT_REC* page, int16_t font);
int TEFontIsRightToLeft(LAYOUT_REC* page, int16_t font);
// Ascent and descent of a font's table entry (entry 0 when unknown; 0, 0 without a table).
void TEFontEntryMetrics(LAYOUT_REC* page, int16_t font, int* ascent, int* descent);

// Picture characters: 0xE800-0xE8FF, or 0xFF00-0xFFFF in double-byte mode;
// the picture number is the code less the range's start.
int TEIsPictureCode(uint16_t code);
int TEPictureNumber(uint16_t code);

// ---- dirty flags and runs ----
inline int TEIsDirty(const TE_RECORD* te) { return te && (te->txFlags & TX_DIRTY) ? 1 : 0; }
inline TE_RECORD* TESetDirty(TE_RECORD* te) {
    if (te) te->txFlags |= TX_DIRTY;
    return te;
}
inline TE_RECORD* TEClearDirty(TE_RECORD* te) {
    if (te) te->txFlags &= uint16_t(~TX_DIRTY);
    return te;
}
TE_RECORD* GEFirstAttachedTE(LAYOUT_REC* page, GE_RECORD* ge);
TE_RECORD* LayoutGetCaretAttrRun(LAYOUT_REC* page, TE_RECORD* te);
void LayoutMergeAttrRunsAll(LAYOUT_REC* page);

// ---- measuring ----
int LayoutUpdateCharWidths(LAYOUT_REC* page);
RowStore* TEMeasureGlyph(LAYOUT_REC* page, TE_RECORD* run, TX_CHAR* ch, int flags);
void TEGetFontScale(LAYOUT_REC* page, TE_RECORD* run, int* xScale, int* yScale);
int TEPairKerning(LAYOUT_REC* page, TE_RECORD* te, int index, uint16_t code, uint16_t next);
int TEMeasureCharRange(LAYOUT_REC* page, TE_RECORD* te, int from, int to, int* trailing);

// ---- tabs and carets ----
int LayoutCountTabs(LAYOUT_REC* page);
void TESetLeadingTabs(LAYOUT_REC* page, TE_RECORD* te, int count);
int TEFindTabField(LAYOUT_REC* page, TE_RECORD* te, int charIndex, int* start, int* end);
int TECountChars(LAYOUT_REC* page, TE_RECORD* te, int* zero, int* count);
int TEFirstPrintableIndex(LAYOUT_REC* page, TE_RECORD* te);
int TEGetCharPosition(LAYOUT_REC* page, TE_RECORD* te, int charIndex, int* x, int* top);
// Visits each character of the line in order with the x and top that
// TEGetCharPosition answers for it, in time linear in the line's length (a
// line of thousands of characters is measured once, not once per character);
// visit returns false to stop. Answers the number of characters visited.
typedef bool (*CharPositionVisit)(void* context, int index, TX_CHAR* ch, int x, int top);
int TEWalkCharPositions(LAYOUT_REC* page, TE_RECORD* te, CharPositionVisit visit, void* context);
int TEGetCharXFromLayout(LAYOUT_REC* page, TE_RECORD* te, int charIndex);
int TEGetCharBaseline(LAYOUT_REC* page, TE_RECORD* te, int charIndex);
void TEWordBounds(LAYOUT_REC* page, TE_RECORD* te, int charIndex, int* start, int* end);
// The x of the first character that is not a tab (-32768 when none: then the
// end x) and the caret x after the last character; the last character's code.
int LayoutGetLineStartX(LAYOUT_REC* page, int* startX, int* endX, int* lastChar);

// ---- lines ----
int LayoutGetTETop(LAYOUT_REC* page, int delta);
int LayoutGetTERightEdge(LAYOUT_REC* page, int delta);
int LayoutInsertTEAfterCurrent(LAYOUT_REC* page, int step, int shiftMode, int sort, int copyTabs);
void LayoutFitGEToText(LAYOUT_REC* page, int keepSize);
int TEDropScrolledChars(LAYOUT_REC* page, TE_RECORD* te, int x);
void LayoutSwapGEText(LAYOUT_REC* page, int mode);
void LayoutEndPendingEdit(LAYOUT_REC* page, int swap);
// The same within one page's content (compaction, a change of editing mode): what
// the holding record holds, a copied element with its own points, stays held.
void LayoutEndPendingEditKeepHeld(LAYOUT_REC* page, int swap);
void LayoutRefreshCurrentTEStyle(LAYOUT_REC* page);
