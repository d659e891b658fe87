// The three passes of a glyph (shadow, edge, face): fills prepared from the
// element's colours, coverage grown, extruded and softened for edges and
// shadows, and all of it handed to the compositor.
#pragma once
#include <stdint.h>

#include "fill_paint.h"
#include "layout_rec.h"
#include "row_store.h"

struct EngineRect;

// ---- fills ----
// Prepares and locks the texture or picture of a fill (kind 62 pictures, else a
// colour texture; code the texture code); rect (may be NULL) gives the texture
// origin y. Returns the texture index.
int FillLoadTextureImage(LAYOUT_REC* page, FillContext* fill, int kind, int code, int width, int height,
                         const EngineRect* rect);
void RowStoreReleaseImage(FillContext* fill);
// Frees a work block's fill image (when the work block is freed).
void FillContextRelease(LayoutWorkBlock* block);

// A painter held on one row of a gradient painter: every row it paints is that
// row; FillHeldPainterStep moves it on by one row.
struct FillHeldPainter {
    FillPainter base;  // first: the compositor sees a FillPainter
    FillPainter* inner;
    int32_t row;
};
void FillHeldPainterInit(FillHeldPainter* held, FillPainter* inner, int row);
void FillHeldPainterStep(FillHeldPainter* held);

// ---- style codes ----
enum : int { EDGE_NORMAL = 0, EDGE_FLAT = 1, EDGE_ROUND = 2, EDGE_TUBE = 3 };
enum : int { SHADOW_DROP = 0, SHADOW_OFFSET = 1, SHADOW_EXTRUDE = 2, SHADOW_SOFT = 3 };
int DecodeEdgeTypeCode(int code, int* kind, int* extra);
int TEHasSpecialEdge(const TE_RECORD* element);
// The unit step of a shadow direction (0-7, y downwards).
void ShadowDirectionStep(int direction, int* dx, int* dy);
// The blur radius of a soft effect of the given depth or size: limit(value + 2, 2, 32).
int SoftRadius(int value);

// ---- coverage ----
// Octagonal growth by radius into bufferA (ROWSTORE_GROW_BYTES each); NULL when
// the store or a step needs more words than a buffer holds.
RowStore* RowStoreDilate(const RowStore* store, int radius, const TE_RECORD* element, void* bufferA, void* bufferB);
// The coverage combined with a copy of itself moved by (dx, dy): width + |dx|
// columns, rows + |dy| rows. Returns the output words (at most capacity; a
// result that does not fit returns capacity).
int CoverageRowsShiftMax(const int16_t* runs, int width, int rows, int dx, int dy, int16_t* output, int softness,
                         int capacity, int additive);
// Expands coverage runs into a zeroed byte map of (rows + ry) x (width + rx)
// and blurs it (radii limited to 2..32).
void SoftenCoverage(const int16_t* runs, uint8_t* output, int width, int rows, int xRadius, int yRadius);
// The blur of a map whose coverage lies in the last width columns of each
// row of step bytes, then the grain.
void CoverageBoxBlur(uint8_t* bytes, int width, int rows, int xRadius, int yRadius, int step);
extern const uint16_t kCoverageGrain[32];  // 1/256 units
// Extends a grown store in bufferA by steps pixels toward (dx, dy) (doubling
// steps through bufferB); the result (in either buffer) or NULL when it does not fit.
RowStore* RowStoreExtrude(RowStore* grown, int steps, int dx, int dy, void* bufferB);

// ---- passes ----
// code: the character code of the glyph (the tube edge asks the 3D renderer for it).
void GlyphPaintFaceSpans(LAYOUT_REC* page, TE_RECORD* element, const EngineRect* clip, StorePosition position,
                         RowStore* store, FillContext* fill);
void GlyphPaintPicture(LAYOUT_REC* page, TE_RECORD* element, const EngineRect* clip, StorePosition position,
                       int withAlpha, RowStore* store, int width, int height, int pictureIndex);
void GlyphPaintEdgeSpans(LAYOUT_REC* page, TE_RECORD* element, const EngineRect* clip, StorePosition position,
                         uint32_t colourKind, RowStore* store, FillContext* fill, uint32_t code);
void GlyphPaintShadowSpans(LAYOUT_REC* page, TE_RECORD* element, const EngineRect* clip, StorePosition position,
                           uint32_t colourKind, RowStore* store, FillContext* fill);
