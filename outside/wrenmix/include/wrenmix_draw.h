// wrenmix: what a page view needs beside its window view: paint mode, the
// window-to-page point, scrolling by itself (not done here), the surface's
// enable switch, drawing contexts that tie a page's image to a target image,
// the display gamma of window views and a two-dimensional block copy.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "wrenmix_view.h"

#ifdef __cplusplus
extern "C" {
#endif

// 358: paint mode on (non-zero) or off. While on, the view holds the display
// lock (13), so that no other thread that holds it writes the image while the
// view copies it to the window. Calls pair up; off without on does nothing.
void WrenWindowViewPaintMode(struct WrenWindowView* view, int32_t on);
// 363: converts a window point to page coordinates in place (the inverse of 362).
void WrenWindowViewPointToPage(struct WrenWindowView* view, int32_t* x, int32_t* y);
// 365: non-zero when the view scrolls itself on scroll-bar messages. These views
// never do: 0.
int32_t WrenWindowViewScrollsItself(struct WrenWindowView* view);
// 369: hands a view a scroll-bar message (code, wParam); a view that does not
// scroll itself ignores it: 0.
int32_t WrenWindowViewScrollMessage(struct WrenWindowView* view, uint32_t message, uintptr_t wParam);
// 372: enables (non-zero) or disables the view. A disabled view paints nothing
// and ignores publishing. Views are made enabled.
void WrenWindowViewEnable(struct WrenWindowView* view, int32_t on);

// A drawing context: the page image it draws from and the target image it
// draws into (both borrowed; the context holds no reference).
struct WrenDrawContext {
    uint32_t kind;                  // 4
    struct WrenImage* source;       // attached with 203
    struct WrenImage* target;       // selected with 204
};
// 200: a new context with neither image; NULL without memory.
struct WrenDrawContext* WrenDrawContextCreate(void);
// 201: frees the context; NULL is ignored.
void WrenDrawContextFree(struct WrenDrawContext* context);
// 203: attaches the page's image (NULL detaches); the previous one.
struct WrenImage* WrenDrawContextAttach(struct WrenDrawContext* context, struct WrenImage* image);
// 204: selects the target image (NULL deselects); the previous one.
struct WrenImage* WrenDrawContextSelect(struct WrenDrawContext* context, struct WrenImage* image);

// 300: the display gamma of every window view: three tables of 256 bytes (red,
// green, blue) applied to the pixels as they are copied to a window; NULL
// goes back to no correction. The tables are copied.
void WrenSetDisplayGamma(const uint8_t* tables);
// The tables in use (NULL when none; identity tables count as none).
const uint8_t* WrenDisplayGamma(void);

// 11: copies rows rows of rowBytes bytes from source (stride sourcePitch) to
// destination (stride destinationPitch). Pitches may be negative (last row first).
void WrenCopy2D(void* destination, ptrdiff_t destinationPitch, const void* source, ptrdiff_t sourcePitch,
                size_t rowBytes, int32_t rows);

#ifdef __cplusplus
}
#endif
