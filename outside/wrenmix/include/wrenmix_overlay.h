// wrenmix: overlay rectangles and the zoomed display of window views.
//
// Overlays are rectangles drawn over a view's image each time the image is copied to
// the window; they never touch the image itself. The zoom shows a part of the image
// magnified around a centre, in the colour or the alpha channel. Page coordinates are
// those of the view's image; window coordinates those of its window.
#pragma once
#include <stdint.h>

#include "wrenmix_view.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { WREN_OVERLAYS_PER_VIEW = 64, WREN_ZOOM_LEVELS = 9 };
// An overlay kind with this bit is filled; others are drawn as a one-pixel frame.
enum { WREN_OVERLAY_FILLED = 0x80 };

// 379: a new hidden overlay of the view: rect {left, top, right, bottom} in page
// coordinates (inclusive), colour 0x00BBGGRR, kind; its handle, or -1 (no view, no
// rectangle or the view's overlays all taken).
int32_t WrenOverlayCreate(struct WrenWindowView* view, const int32_t* rect, uint32_t colour, int32_t kind);
// 380: moves an overlay to rect; 1 when done.
int32_t WrenOverlayMove(struct WrenWindowView* view, int32_t handle, const int32_t* rect);
// 383: code kind + 1 shows the overlay, kind + 2 hides it; any other code does nothing.
// 1 when the code was one of the two.
int32_t WrenOverlayShow(struct WrenWindowView* view, int32_t handle, int32_t code);
// 381: repaints the window's parts that changed overlays covered since the last update.
void WrenOverlayUpdate(struct WrenWindowView* view);
// The number of overlays made on the view, and whether one is shown (tests, repaint).
int32_t WrenOverlayCount(const struct WrenWindowView* view);
int32_t WrenOverlayIsShown(const struct WrenWindowView* view, int32_t handle);

// 364: the zoom level 0 (none) to 8: the image shown level + 1 times magnified.
// Returns the level set (clamped).
int32_t WrenWindowViewSetZoom(struct WrenWindowView* view, int32_t level);
int32_t WrenWindowViewZoom(const struct WrenWindowView* view);
// 366: the page point the zoom centres on (kept inside the image as far as the
// magnified part allows).
void WrenWindowViewSetZoomCentre(struct WrenWindowView* view, int32_t x, int32_t y);
// 371: the channel shown: 0 the colour, 1 the alpha as grey.
void WrenWindowViewSetChannel(struct WrenWindowView* view, int32_t channel);
int32_t WrenWindowViewChannel(const struct WrenWindowView* view);
// 377: a page size (width, height) as a window size under the zoom.
void WrenWindowViewSizeToWindow(struct WrenWindowView* view, int32_t* width, int32_t* height);

// The window's pixels of the rectangle at (x, y), width x height in window
// coordinates, as the window shows them: the image (zoomed, channel), a shown
// backdrop, then the shown overlays. Pixels outside the image are 0. out holds
// height rows of stride bytes. 1 when written.
int32_t WrenWindowViewCompose(struct WrenWindowView* view, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t* out, int32_t stride);

#ifdef __cplusplus
}
#endif
