// The page render pipeline: a region of a page or a range of its layers drawn
// into the frame image in the system's draw order (layers 0 to 9; in a layer
// the graphic elements, each shadow, bevel, face, then the free text), the
// graphic element passes, and the content bounds the walks and the export use.
//
// Coordinates are page pixels, rectangles inclusive.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"
#include "poly_path.h"

struct WrenImage;

// ---- what the render asks of the editing layer and the engine window ----
// Filled by those subsystems; an empty slot does nothing (pollAbortKeys: 0).
struct RenderHooks {
    void (*queueDeferredRedraw)(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int w, int h, int flags);
    void (*clearDeferredRedraws)();
    void (*invalidatePageRect)(const int32_t* rect);  // NULL: the whole view
    int (*pollAbortKeys)();
    void (*undoPopSnapshot)(LAYOUT_REC* page);
    LAYOUT_REC* (*currentLayout)();
    void (*postHostCommand)(int command, intptr_t lParam);  // WM_COMMAND to the host window
    // The fault guard: runs body(arg) and returns 1 when it raised a hardware
    // fault that was caught (the body did not finish), else 0. NULL: unguarded.
    int (*guard)(void (*body)(void* arg), void* arg);
};
RenderHooks& CgRenderHooks();

enum : int {
    RENDER_CLEAR = 0x0001,
    RENDER_ELEMENTS = 0x0002,
    RENDER_NOW = 0x0004,
    RENDER_KEEP_SNAPSHOT = 0x0008,
    RENDER_SKIP_PICKED = 0x0010,
    RENDER_INVERT_CURRENT = 0x0020,
    RENDER_FILTER_TEXT = 0x0040,
    RENDER_FILTER_GRAPHIC = 0x0080,
    RENDER_NO_CLIP = 0x0100,
    RENDER_SHADOW_ONLY = 0x0200,
    RENDER_NO_SHADOW = 0x0400,
    RENDER_SKIP_CLOCKS = 0x0800,
    RENDER_NO_INVALIDATE = 0x2000,
};
enum : int { RENDER_FAULT_STRING = 2830, RENDER_ROTATED_REVEAL_STRING = 2831, RENDER_FAULT_COMMAND = 864 };

void LayoutRenderRegion(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int w, int h, int flags,
                        EngineRect* dirtyOut);
typedef void (*RenderElementCallback)(LAYOUT_REC* page, const EngineRect* rect, void* arg);
int LayoutRenderToImage(LAYOUT_REC* page, int firstLayer, int lastLayer, RenderElementCallback callback, void* arg,
                        int clearFirst);
void LayoutRedrawCurrentGE(LAYOUT_REC* page, int flags);
void FrameImageClearRect(WrenImage* image, const EngineRect* rect);
// 1 for the faults the region render recovers from (access violation, integer
// and floating-point divide by zero), 0 for any other code.
int LayoutRenderFaultFilter(uint32_t code);
// The recovery after a caught fault: the message, the deferred redraws
// dropped, the current page back from the undo store, command 864 posted.
void LayoutRenderFaultRecover();

// ---- graphic elements ----
enum : int { GE_PASS_FACE = 3, GE_PASS_BEVEL = 4, GE_PASS_SHADOW = 5, GE_MODE_PICTURE_BITMAP = 0x20 };
void LayoutRenderElements(LAYOUT_REC* page, const EngineRect* rect, int mode, EngineRect* outRect);
struct FillContext;
struct FillPainter;
// Paints scan-converted runs (alternating background/foreground lengths, one
// row after another, encoding 1) of the current element at bounds' top left.
void GERenderCoverage(LAYOUT_REC* page, FillContext* fill, const uint16_t* runRows, int pass, int width, int height,
                      const EngineRect* bounds, const EngineRect* clip, FillPainter* painter, int xScale, int yScale,
                      int rowEncoding);
// Boundary points (x, y pairs) of the ellipse touching rect's sides, at most
// capacity points; 0 when they do not fit. rect becomes the points' bounds.
int EllipseEdgePoints(int32_t* rect, PolyPoint* points, int capacity, int straightX, int straightY, int quadrants);
void PolyPathAddClippedCorners(PolyPath* path, PolyPoint topLeft, PolyPoint bottomRight, int cutX, int cutY);
// table[0] = 0, then max(|bevelX|, |bevelY|) Bresenham minor offsets; the
// entries written.
int BevelMiterTable(int bevelY, int bevelX, int16_t* table);
// The bevel depths of an element: the vertical depth gBevl, the horizontal
// gBevl x pixel aspect, each limited to the element's size.
void GEBevelDepths(LAYOUT_REC* page, const GE_RECORD* ge, int* depthX, int* depthY);
// The pass's buffers (path, crossings, runs, ellipse points), made on first use.
struct GEWorkBuffers;
GEWorkBuffers* GEWork();

// ---- content bounds ----
EngineRect* LayoutGetContentBounds(LAYOUT_REC* page, int mode, EngineRect* outRect);
int LayoutCountScreens(LAYOUT_REC* page, int horizontal);
EngineRect* LayoutGetPageContentRect(LAYOUT_REC* page, int mode, int unused, EngineRect* outRect);
int LayoutGEVisibility(LAYOUT_REC* page);
int LayoutHasContentAtOrAfterView(LAYOUT_REC* page);
int LayoutLastElementsReachView(LAYOUT_REC* page);
int LayoutCountRevealSteps(LAYOUT_REC* page, int layer);
int LayoutGetCurrentGEUpdateRect(LAYOUT_REC* page, const EngineRect* clip, EngineRect* outRect);

// Saves the page's render cursors (layer, layer cursors, current elements,
// box-text swap) and puts them back when it goes.
class RenderCursorGuard {
public:
    explicit RenderCursorGuard(LAYOUT_REC* page);
    ~RenderCursorGuard();
    RenderCursorGuard(const RenderCursorGuard&) = delete;
    RenderCursorGuard& operator=(const RenderCursorGuard&) = delete;
    int layer() const { return layer_; }

private:
    LAYOUT_REC* page_;
    int16_t layer_;
    int16_t ge_[10], te_[10];
    uint32_t curTE_, curGE_;
    bool boxText_;
};
