// wrenmix: whole-image scaling, device bitmaps of images and window views.
//
// A window view is the third kind of object (kind 3): it owns an image the size of
// the page and shows it in a window. Window coordinates are page coordinates less
// the view's scroll origin (zoom 1). Handles of windows and bitmaps are void*
// (HWND and HBITMAP on Windows).
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

struct WrenWindowView {
    uint32_t kind;          // 3
    int32_t width;          // of its image
    int32_t height;
    struct WrenImage* image;
    void* window;           // attached window, NULL when none
    int32_t originX, originY;  // scroll origin: the page point at the window's 0, 0
    int32_t scrolling;      // non-zero when scrolling is on
    int32_t disabled;       // non-zero: paints nothing, ignores publishing (372)
    int32_t painting;       // paint mode depth (358)
    struct WrenWindowView* next;  // the library's list of views
};

// 130: scales the whole source into the whole destination, each pixel the area
// average of the source pixels it covers (a copy at equal sizes); 1 on success.
int WrenImageScale(struct WrenImage* destination, const struct WrenImage* source);

// 352: a view owning a new cleared image of width x height (third argument 0).
struct WrenWindowView* WrenWindowViewCreate(int32_t width, int32_t height, int32_t reserved);
// 354: frees the view and its image; NULL is ignored.
void WrenWindowViewFree(struct WrenWindowView* view);
// 355: attaches the view to a window (NULL detaches).
void WrenWindowViewAttach(struct WrenWindowView* view, void* window);
// 356: the view's image.
struct WrenImage* WrenWindowViewImage(struct WrenWindowView* view);
// 359: repaints the window rectangle (left, top, right, bottom, inclusive; NULL the
// whole window) from the image; 1 when something was painted.
int WrenWindowViewRestore(struct WrenWindowView* view, const int32_t* windowRect);
// 360: converts rect (left, top, right, bottom) in place: direction 0 page to
// window, 1 window to page.
void WrenWindowViewConvertRect(struct WrenWindowView* view, int32_t* rect, int32_t direction);
// 362: converts a page point to window coordinates in place.
void WrenWindowViewPointToWindow(struct WrenWindowView* view, int32_t* x, int32_t* y);
// 385: scrolling on (non-zero) or off; off puts the scroll origin at 0, 0.
void WrenWindowViewScrolling(struct WrenWindowView* view, int32_t on);
// Moves the scroll origin (only while scrolling is on); what scroll bars call.
void WrenWindowViewScrollTo(struct WrenWindowView* view, int32_t x, int32_t y);
// 2400: shows backdrop slot (wrenmix_backdrop.h) over the view's image wherever the
// slot's pixels carry a key (alpha above 0), at the image's top left; -1 shows none.
// The window is repainted. 1 when done, 0 for a NULL view or a slot out of range.
int32_t WrenWindowViewShowBackdrop(struct WrenWindowView* view, int32_t slot);
// 96: invalidates, without erasing, the image's rectangle (a view's own part of its
// image) in the window of every window view whose image it is; other images: nothing.
void WrenImagePublish(struct WrenImage* imageOrView);

// 349: a new 32-bit top-down DIB section of the image scaled to width x height, the
// caller's to delete; NULL on failure. 350: the same at the image's own size.
void* WrenImageBitmapAt(const struct WrenImage* image, int32_t width, int32_t height);
void* WrenImageBitmap(const struct WrenImage* image);

#ifdef __cplusplus
}
#endif
