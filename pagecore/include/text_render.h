// The text element render: one line of characters drawn into the frame image
// in three passes (shadow, edge, face) over the whole line, classic glyphs as
// coverage, picture characters from their pictures and characters of an
// extended style through the 2D character painter; rotated text and text on a
// path rendered upright into a scratch image and warped onto the frame image.
//
// Coordinates are page pixels unless a comment says otherwise; the frame image
// holds the page from the work block's render origin on.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "engine_util.h"
#include "line_layout.h"
#include "outside/glyph_painter.h"
#include "row_store.h"

// Text render flags.
enum : int {
    TEXT_RENDER_MEASURE_X = 1,     // TERenderGlyph: handed to TEMeasureGlyph
    TEXT_RENDER_SHADOW_ONLY = 2,   // no edge pass, no classic faces (extended faces still drawn)
    TEXT_RENDER_NO_SHADOW = 4,
};
// Colour kinds of the passes.
enum : uint32_t { TEXT_KIND_FACE = 0, TEXT_KIND_EDGE = 1, TEXT_KIND_SHADOW = 2 };

// The face pass of an element or of one character. The kept images are
// image-manager images borrowed as textures of extended faces: the painter
// reads their texels when the surface closes, so they are returned after it.
struct FaceContext {
    WrenImage** kept;          // CgMemAlloc array, grown as needed
    int32_t keptCount, keptRoom;
    WrenImage* view;           // of the frame image over clip (extended styles)
    EngineRect clip;           // image coordinates
    GlyphSurface* surface;     // NULL for classic text
    int32_t renderFlags;       // the render flags & 6
    int32_t reported;          // the missing surface was reported
    int32_t drawn;             // a character was finished
    int32_t started;           // 0 until the first character is finished
    int32_t lastX;             // x of the last character finished
};

// ---- element and character ----
void LayoutRenderTE(LAYOUT_REC* page, const EngineRect* rect, int flags, EngineRect* outRect);
// While one lives (the outermost on its thread), the text lines drawn share
// one line buffer, allocated by the first and freed with the scope: a block of
// that size is mapped and faulted in anew for every allocation on some heaps.
class LineBufferScope {
public:
    LineBufferScope();
    ~LineBufferScope();
    LineBufferScope(const LineBufferScope&) = delete;
    LineBufferScope& operator=(const LineBufferScope&) = delete;

private:
    bool outer_;
};
void TERenderGlyph(LAYOUT_REC* page, TE_RECORD* run, TX_CHAR* charCell, const EngineRect* clip, StorePosition pos,
                   EngineRect* outRect, int flags);

// The reveal steps of the current element: laid out upright and drawn pass by
// pass for each glyph, or for each group of shaped glyphs; step is called with
// the drawn rectangle of every glyph or group that drew something and is not a
// space (a non-zero result stops the steps). Returns the steps called back.
typedef int (*TextRevealStep)(void* context, const EngineRect* drawn);
int TERenderRevealSteps(LAYOUT_REC* page, const EngineRect* clip, int flags, TextRevealStep step, void* context);

// ---- passes of one placed glyph ----
enum : int { GLYPH_FACE_DRAWN = 1, GLYPH_FACE_NOT_DRAWN = 2, GLYPH_FACE_NO_SURFACE = 4 };
int GlyphRenderShadow(LAYOUT_REC* page, GlyphPlacement* glyph, const EngineRect* clip);
int GlyphRenderEdge(LAYOUT_REC* page, GlyphPlacement* glyph, const EngineRect* clip);
int GlyphRenderFace(LAYOUT_REC* page, GlyphPlacement* glyph, const EngineRect* clip, FaceContext* face, int flags);
void GlyphPaintFace(LAYOUT_REC* page, TE_RECORD* run, const EngineRect* clip, StorePosition pos, uint16_t code,
                    RowStore* outline, FillContext* fill);
// Measures the glyphs that may touch the clip (outline, drawn rectangle);
// Release frees the outlines again.
void GlyphJobsPrepare(LAYOUT_REC* page, GlyphPlacement* glyphs, int count, const EngineRect* clip);
void GlyphJobsRelease(LAYOUT_REC* page, GlyphPlacement* glyphs, int count);
// The glyph's picture kind as GlyphJobsPrepare captured it.
inline int GlyphPictureKind(const GlyphPlacement* g) { return g->renderWord & 15; }

// ---- underlines and rectangle coverage ----
void TEDrawUnderlines(LAYOUT_REC* page, GlyphPlacement* glyphs, const EngineRect* clip, int first, int last);
int TEDrawUnderlineRun(LAYOUT_REC* page, GlyphPlacement* firstGlyph, const EngineRect* clip, int width);
// The underline bar under a glyph run of the given width (CgMemAlloc block of
// ROWSTORE_BUILD_BYTES, freed with CgMemFree), or NULL.
RowStore* UnderlineCoverageBuild(LAYOUT_REC* page, const GlyphPlacement* glyph, int width);
// A solid rectangle as store rows in a block of bytes: every row is runs of
// full coverage adding up to width (runs longer than a run word holds are
// split). Rows that do not fit the block are left out. Returns the store, or
// NULL when not even one row fits.
RowStore* CoverageRectBuild(void* block, size_t bytes, int width, int rows);
// The run words of rows rows of one rectangle, at most capacity words: the
// rows written (each complete).
int CoverageRectRows(int16_t* runs, int capacity, int width, int rows, int* wordsOut);

// ---- face surfaces ----
// Fills a context for a face pass over clip (page pixels, grown by one pixel
// on each side): for an extended-style element a view of the frame image and
// a painter surface on it. 1 when the context has a surface.
int FaceSurfaceBegin(LAYOUT_REC* page, FaceContext* face, const EngineRect* clip);
// Closes the surface (the painter composites its characters), frees the view
// and then returns the kept images.
void FaceSurfaceEnd(LAYOUT_REC* page, FaceContext* face);
void FaceSurfaceKeepImage(LAYOUT_REC* page, FaceContext* face, WrenImage* image);

// ---- text on a path ----
// Places count glyphs along a flattened path: distance, position and the drop
// from the glyph's top to the baseline, for each glyph until the first that
// falls off the path. Tables of GLYPH_PLACEMENT_MAX entries.
int TEPlaceOnPath(LAYOUT_REC* page, const TextPathTable* path, int32_t* distances, int32_t* xs, int32_t* ys,
                  int32_t* dys, const GlyphPlacement* glyphs, int count);

// ---- colours ----
uint32_t LayoutGetColorBGRA(LAYOUT_REC* page, void* element, uint32_t colourKind, int part);
uint32_t SysColorBGRA(int index);
// The platform's system colours (0x00BBGGRR); the DLL installs it. Without it
// every system colour is black.
void RenderSetSysColorSource(uint32_t (*source)(int index));
int RampExtentWidth(const TE_RECORD* run, const RowStore* glyphCoverage, const int32_t* elementRect);
int RampExtentHeight(const TE_RECORD* run, const int32_t* elementRect);
int RampExtentOffset(const TE_RECORD* run, int x, const int32_t* elementRect);

// ---- extended styles ----
enum : int {
    STYLE_KIND_ROWS = 8,    // rows of the colour-index table (kinds 7 and up share the last)
    EXT_FRAGMENT_FACE = 0,
    EXT_FRAGMENT_INNER = 1,
    EXT_FRAGMENT_OUTER = 2,
};
void ExtFragmentColour(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* styleRec, int colourIndex,
                       FaceContext* face);
void ExtFragmentRamp(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* styleRec, RampRecord* ramp);
void ExtFragmentBevel(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* styleRec, BevelRecord* bevel);
WrenImage* ExtFragmentTexture(LAYOUT_REC* page, TE_RECORD* run, int fragment, const uint8_t* styleRec,
                              int colourIndex, const RowStore* outline, StorePosition pos, FaceContext* face);
void LayoutRenderExtGlyph(LAYOUT_REC* page, StorePosition pos, const RowStore* glyph, TE_RECORD* element,
                          const TX_CHAR* charCell, FaceContext* face);

// The platform's font description (60 bytes, the DLL checks it against its own).
#pragma pack(push, 4)
struct EngineLogFont {
    int32_t height, width, escapement, orientation, weight;
    uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char faceName[32];
};
#pragma pack(pop)
static_assert(sizeof(EngineLogFont) == 60 && offsetof(EngineLogFont, italic) == 20 &&
              offsetof(EngineLogFont, faceName) == 28);
char* TEBuildLogFont(LAYOUT_REC* page, TE_RECORD* run, EngineLogFont* logFont);

// The engine's pixel ratio of a page for the painter's surfaces.
double RenderPixelRatio(const LAYOUT_REC* page);
