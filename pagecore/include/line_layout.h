// Line layout and text geometry: glyph placements of one line, the bounds of a
// line with its extents and rotation, visibility in the output window, the
// bounds of graphic elements, rotations, the control points of text on an
// ellipse and the flattened path that places text along a polygon or curve.
//
// Coordinates are page pixels, y downwards; graphic element points are in
// sixteenths of a pixel relative to the element's gCrsr.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"
#include "poly_path.h"

struct EngineRect;

// One placed glyph. Lives in one process only (native pointers).
struct GlyphPlacement {
    int32_t left, top, right, bottom;   // box on the page
    int32_t expanded[4];                // grown by the glyph margin (renderer)
    TX_CHAR ch;                         // shaped glyphs: glyph code and shaped advance
    TE_RECORD* run;                     // governing attribute run
    int32_t referenceX;                 // caret x before the offset; the column centre on vertical layers
    int32_t cluster;                    // shaped glyphs: cluster-map value at the glyph's position
    void* raster;                       // glyph raster (renderer)
    int32_t rasterSize;                 // bytes of the raster (renderer)
    uint16_t shaped;                    // 1 for entries of the shaping pass
    uint16_t renderWord;                // renderer's
};
static_assert(sizeof(GlyphPlacement) == 72 && offsetof(GlyphPlacement, ch) == 32 &&
              offsetof(GlyphPlacement, run) == 40 && offsetof(GlyphPlacement, raster) == 56 &&
              offsetof(GlyphPlacement, shaped) == 68);
enum : int { GLYPH_PLACEMENT_MAX = 2048 };  // entries of the renderer's buffer

// Optional output of LayoutGetTEBounds.
struct TEBoundsDetail {
    int32_t unrotated[4];   // left, top, right, bottom
    int32_t result[4];      // the rectangle handed out
    int32_t centre[2];      // rotated lines only
    int32_t visited;        // characters visited, tabs included
    int32_t corners[8];     // left-top, right-top, right-bottom, left-bottom (x, y)
};
static_assert(sizeof(TEBoundsDetail) == 19 * 4);

enum : int { TEXT_PATH_SEGMENTS = 256 };
// The flattened path of text on a path.
struct TextPathTable {
    int32_t x[TEXT_PATH_SEGMENTS];       // segment starts, 1/16 pixel
    int32_t y[TEXT_PATH_SEGMENTS];
    double length[TEXT_PATH_SEGMENTS];   // pixels
    double direction[TEXT_PATH_SEGMENTS];  // radians, atan2(dy, dx)
    int32_t count;
};

// Flags of LayoutGetTEBounds and LayoutGetCurrentGEBounds.
enum : int { BOUNDS_EXTENTS = 2, BOUNDS_NO_MARGIN = 16 };

int TEBuildLineLayout(LAYOUT_REC* page, GlyphPlacement* entries, int maxEntries, const int32_t* offset, int vertical);
EngineRect* LayoutGetTEBounds(LAYOUT_REC* page, EngineRect* rect, int flags, TEBoundsDetail* detail);
void TEGetStyleExtents(LAYOUT_REC* page, TE_RECORD* run, int* left, int* right, int* top, int* bottom);
int TEGetExtShadowOffset(LAYOUT_REC* page, TE_RECORD* run);
int LayoutTEVisibility(LAYOUT_REC* page, int32_t* rect);
// LayoutTEVisibility of the current text element whose bounds (BOUNDS_EXTENTS) the caller has.
int LayoutTEVisibilityOf(LAYOUT_REC* page, const EngineRect& bounds);
EngineRect* LayoutGetCurrentGEBounds(LAYOUT_REC* page, EngineRect* rect, int flags);

// The page's pixel aspect as the rotations use it: 0, negative or not finite counts as 1.
double LayoutPixelAspect(const LAYOUT_REC* page);
void RotatePointAbout(double* point, double cx, double cy, double angle, double aspect);
void RotateIntPointAbout(int32_t* point, int32_t cx, int32_t cy, double angle, double aspect);
void LayoutRotateRectBounds(LAYOUT_REC* page, int32_t* rect);
// The editor's current drawing angle (radians) and the corners of the last
// rectangle LayoutRotateRectBounds rotated (four x, y pairs).
double& EditDrawAngle();
const int32_t* LayoutRotatedCorners();

int GEMakeCirclePath(LAYOUT_REC* page, GE_RECORD* ge);
void GEBuildPathFromPoints(TextPathTable* table, LAYOUT_REC* page, GE_RECORD* ge);
void PathAddSegment(PolyPath* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* table);
int PathPositionAtDistance(const TextPathTable* table, double distance, double* position);
