// corvane: window views of images. A view shows one image in a window at a zoom
// and a pan: the image's pixel (x, y) covers the window area from
// (offsetX + x * zoom, offsetY + y * zoom) to one zoom further. Device contexts
// and windows are void* (HDC and HWND on Windows).
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CorvaneView {
    uint32_t kind;             // 4
    struct WrenImage* image;   // holds one reference
    void* window;              // attached window or NULL
    int32_t clientWidth, clientHeight;  // of the attached window when attached
    double zoom;               // window pixels per image pixel, within 1/64..64
    double offsetX, offsetY;   // window position of the image's top-left corner
    int32_t checkerboard;      // nonzero: a checkerboard shows under transparent pixels
    int32_t smoothing;         // nonzero: zoomed out, a window pixel averages the image pixels it covers
    double scaleX, scaleY;     // display size over image size (pixels that are not square); 1 and 1
    int32_t sizeToFit;         // zoom 0 was asked: the zoom follows the window's size
    int32_t showAlpha;         // nonzero: the alpha channel shows as grey instead of the colours
    int32_t scrollBars;        // nonzero: the attached window shows scroll bars
    void (*drawCallback)(struct CorvaneView* view, const int32_t* rect, void* user);
    void* drawUser;
    struct CorvaneOverlay* overlays;  // grid and rectangle overlays, drawn over the image
    int32_t overlayCount;
    int32_t nextOverlayId;
    uint32_t* drawPixels;      // the view's own drawing buffer, kept from one draw to the next
    int64_t drawCapacity;      // its size in pixels
};

// An overlay: kind 1 a grid every `spacing` image pixels, kind 2 the outline of
// a rectangle in image pixels. Colours are 0xAARRGGBB pixels; style 1 dots a grid.
struct CorvaneOverlay {
    int32_t id;
    int32_t kind;
    int32_t spacing;
    uint32_t colour;
    int32_t style;
    int32_t rect[4];
};

// 101: a view owning a new width x height display image (cleared); NULL when it
// cannot be made.
struct CorvaneView* CorvaneViewNew(int32_t width, int32_t height);
// 102: a view of the image at zoom 1 and no pan, both options on; NULL for NULL.
struct CorvaneView* CorvaneViewCreate(struct WrenImage* image);
// 103: frees the view and its reference of the image; NULL is ignored.
void CorvaneViewDestroy(struct CorvaneView* view);
// 104: attaches the view to a window (NULL detaches) and takes the window's client size.
void CorvaneViewAttach(struct CorvaneView* view, void* window);
// 109: draws the part of the view inside rect (left, top, right, bottom in window
// coordinates, right and bottom exclusive; NULL: all of it) as 110 does.
int32_t CorvaneViewDrawRect(struct CorvaneView* view, void* dc, const int32_t* rect);
// 195: repaints the pending (invalidated) part of every attached view's window.
void CorvaneViewsSettle(void);
// 110: draws the view into the device context, whose origin is the window's:
// the image at its zoom and pan, blended by alpha over what the context holds
// (over a checkerboard when that option is on). 1 when something was drawn.
int32_t CorvaneViewDraw(struct CorvaneView* view, void* dc);
// 111: the image changed: the attached window's image area is invalidated.
void CorvaneViewRefresh(struct CorvaneView* view);
// 112: the whole window is invalidated (overlays, the image's place).
void CorvaneViewRefreshAll(struct CorvaneView* view);
// 115: the image's rectangle in the window (left, top, right, bottom; right and
// bottom exclusive, rounded outwards); 0 for a NULL view or rectangle.
int32_t CorvaneViewImageRect(const struct CorvaneView* view, int32_t* rect);
// 117: sets the zoom (limited to 1/64..64) and centres the image in the window;
// 0 sizes the image to fit the window (and keeps it fitted as the window changes).
void CorvaneViewSetZoom(struct CorvaneView* view, double zoom);
// 118 and 119: doubles or halves the zoom, keeping the image point at the
// window's centre where it is.
void CorvaneViewZoomIn(struct CorvaneView* view);
void CorvaneViewZoomOut(struct CorvaneView* view);
// 136: moves the visible part of the image by (dx, dy) window pixels: the image
// moves by (-dx, -dy) in the window.
void CorvaneViewPan(struct CorvaneView* view, int32_t dx, int32_t dy);
// 143 and 144: the checkerboard and the smoothing options (0 off, nonzero on).
void CorvaneViewSetCheckerboard(struct CorvaneView* view, int32_t on);
void CorvaneViewSetSmoothing(struct CorvaneView* view, int32_t on);
// 105: after drawing, callback(view, rect, user) is called with the window
// rectangle that was drawn (also where it lies outside the image); NULL removes it.
void CorvaneViewSetDrawCallback(struct CorvaneView* view,
                                void (*callback)(struct CorvaneView* view, const int32_t* rect, void* user), void* user);
// 107: the image shows width x height window pixels at zoom 1 (pixels that are
// not square). 108: square pixels again.
void CorvaneViewSetDisplaySize(struct CorvaneView* view, int32_t width, int32_t height);
void CorvaneViewSquarePixels(struct CorvaneView* view);
// 116: the zoom in effect; 0 while the view sizes the image to fit.
double CorvaneViewZoomInEffect(const struct CorvaneView* view);
// 135: moves the visible part by (dx, dy) image pixels.
void CorvaneViewScrollImage(struct CorvaneView* view, int32_t dx, int32_t dy);
// 140: nonzero shows the alpha channel as grey.
void CorvaneViewShowAlpha(struct CorvaneView* view, int32_t on);
// 142: nonzero shows scroll bars on the attached window.
void CorvaneViewSetScrollBars(struct CorvaneView* view, int32_t on);
// 160: a grid overlay (spacing in image pixels, colour, style) -> its id, 0 when
// it cannot be made; 161 spacing, 162 colour, 163 style; 164 removes it.
int32_t CorvaneViewAddGrid(struct CorvaneView* view, int32_t spacing, uint32_t colour, int32_t style);
void CorvaneViewGridSpacing(struct CorvaneView* view, int32_t id, int32_t spacing);
void CorvaneViewGridColour(struct CorvaneView* view, int32_t id, uint32_t colour);
void CorvaneViewGridStyle(struct CorvaneView* view, int32_t id, int32_t style);
void CorvaneViewRemoveGrid(struct CorvaneView* view, int32_t id);
// 170: a rectangle overlay (image pixels, right and bottom exclusive) -> its id;
// 171 moves it; 174 removes it.
int32_t CorvaneViewAddRect(struct CorvaneView* view, const int32_t* rect, uint32_t colour, int32_t flags);
void CorvaneViewMoveRect(struct CorvaneView* view, int32_t id, const int32_t* rect);
void CorvaneViewRemoveRect(struct CorvaneView* view, int32_t id);
// 114: the image the view shows (the view's reference; NULL for a NULL view).
struct WrenImage* CorvaneViewImage(const struct CorvaneView* view);
// 134: a scroll message (0x114 horizontal, 0x115 vertical) with its wParam: a
// line moves the image by 16 window pixels, a page by the window's size, a thumb
// position (high word) puts that many window pixels of the image before the
// window's edge. Other messages and codes change nothing.
void CorvaneViewScroll(struct CorvaneView* view, uint32_t message, uintptr_t wParam);
// 150 and 151: an image point to the window and back, in whole pixels (the
// window pixel whose area holds the image pixel's top-left corner; the image
// pixel under the window pixel, rounded down). 152 and 153: the same in
// doubles, exact. Each 1 on success, 0 (the values unchanged) for a NULL view.
int32_t CorvaneViewImageToWindow(const struct CorvaneView* view, int32_t* x, int32_t* y);
int32_t CorvaneViewWindowToImage(const struct CorvaneView* view, int32_t* x, int32_t* y);
int32_t CorvaneViewImageToWindowF(const struct CorvaneView* view, double* x, double* y);
int32_t CorvaneViewWindowToImageF(const struct CorvaneView* view, double* x, double* y);

// Platform-free drawing: composes the view into 32-bit pixels that hold the
// window area from (left, top), width x height, rows `stride` bytes apart.
void CorvaneViewRender(const struct CorvaneView* view, uint32_t* pixels, int32_t width, int32_t height,
                       int32_t stride, int32_t left, int32_t top);
// 1 when what the view draws in the window area [left, right) x [top, bottom)
// does not depend on what lies under it: the checkerboard or the alpha view is
// on, or every image pixel shown there is opaque.
int32_t CorvaneViewCoversOpaque(const struct CorvaneView* view, int32_t left, int32_t top, int32_t right,
                                int32_t bottom);
// Sets the window size that zooming centres on (what attaching does).
void CorvaneViewSetClientSize(struct CorvaneView* view, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif
