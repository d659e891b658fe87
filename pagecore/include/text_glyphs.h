// Glyphs drawn or measured by outside renderers: the 3D character of a tube
// edge and the shaping of whole lines by the font library.
#pragma once
#include <stdint.h>

#include "layout_rec.h"
#include "outside/font_library.h"
#include "row_store.h"

struct EngineRect;

// ---- 3D characters ----
// The renderer's mode value of an edge type byte; v (may be NULL) receives the
// colour option (1: face colour on the sides too).
int TESolidModeValue(int edgeType, int* v);
// The key light's angles of a shadow direction (the fill light takes -A, -B).
void TESolidLightAngles(int direction, int* a, int* b);
// Draws the tube-edged character code of a run at a page position into the
// frame image, clipped to clip (page pixels, inclusive; NULL: the frame). The
// glyph's top lies store's first row below the position.
void TERender3DGlyph(LAYOUT_REC* page, TE_RECORD* run, StorePosition position, const EngineRect* clip,
                     const RowStore* store, uint32_t code);

// ---- shaping ----
enum : int { SHAPE_MAX_RUNS = 256, SHAPE_MAX_CHARS = 255, SHAPE_MAX_GLYPHS = 256 };
// One shaping run.
struct ShapeRun {
    int32_t start;       // character index of the element (tabs included)
    int32_t byteStart;   // first of its bytes in the element's byte list
    int32_t byteCount;
    int32_t width;       // pixels
    TE_RECORD* attr;     // attribute run (NULL: the element)
    int32_t glyphStart, glyphEnd;
    int32_t rightToLeft;
};
// Shapes the element's line into run (pixels): 1, or 0 when the font library
// fails for a run or the line does not fit the buffer.
int TEShapeGlyphs(LAYOUT_REC* page, TE_RECORD* te, GlyphRunBuffer* run);
// Splits the element's characters into shaping runs: the bytes (SHAPE_MAX_CHARS
// + 1 of room), the run ends (byte index after each run) and the runs (room for
// SHAPE_MAX_RUNS). Returns the number of runs, -1 when they do not fit.
int TESplitShapeRuns(LAYOUT_REC* page, TE_RECORD* te, char* codesOut, int32_t* runEndsOut, ShapeRun* runsOut);
// Merges run index + 1 into run index (both left to right): the runs after it move down.
int ShapeTableShiftRun(ShapeRun* runs, int count, int index);
// Adds offset to the caret positions of a run (its characters' slots in the buffer).
void ShapeTableMergeRun(GlyphRunBuffer* buffer, const ShapeRun* run, int offset);
// Rewrites the glyph codes and advances of the runs in visual order, last run first.
void ShapeTableReorder(GlyphRunBuffer* buffer, ShapeRun* runs, int count);
