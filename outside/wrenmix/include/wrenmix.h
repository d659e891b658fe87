// wrenmix: the utility library. Memory blocks, 32-bit image objects, views,
// pixel locking and simple image operations. Pixels are 32-bit words: blue in
// bits 0-7, green 8-15, red 16-23, alpha 24-31.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An image or a view. The second and third 32-bit words are the width and the
// height; the rest is the library's own.
struct WrenImage {
    uint32_t kind;      // 1 image, 2 view
    int32_t width;
    int32_t height;
    int32_t stride;     // bytes per row
    uint32_t* pixels;   // row 0
    int32_t ownsPixels;
    struct WrenImage* parent;  // the image a view shares (NULL for an image)
    int32_t originX, originY;  // a view's place in its image
    int32_t extraReferences;   // references beyond the creator's (99 adds, 106 drops)
    struct WrenChangeHook* changeHook;  // told of flushed views (images only; freed with the image)
};

// Filled by WrenImageLock: row y of the first image starts at base + y * stride
// bytes, of the second (when one was locked with it) at secondBase + y *
// secondStride. width and height are the area common to both; originX and
// originY are the area's place in the first image (0, 0: base addresses it).
struct WrenLockInfo {
    int32_t width;
    int32_t height;
    uint8_t* base;
    int32_t stride;
    int32_t originX, originY;
    uint8_t* secondBase;  // NULL without a second image
    int32_t secondStride;
};

// Memory (ordinals 2, 4, 6, 7, 8, 9, 10).
void* WrenAlloc(size_t bytes);                                // 8: zero-filled, NULL on failure
void* WrenRealloc(void* block, size_t bytes);                  // 9: new bytes are zero
void WrenFree(void* block);                                    // 10: NULL ignored
void WrenCopy(void* destination, const void* source, size_t bytes);    // 2
void WrenFill(void* destination, int value, size_t count);     // 4: bytes
void WrenFill32(void* destination, uint32_t value, size_t count);      // 6: 32-bit words
void WrenSwap(void* a, void* b, size_t bytes);                 // 7

// Images.
struct WrenImage* WrenImageCreate(int32_t width, int32_t height, int32_t depthCode);  // 104
struct WrenImage* WrenImageWrap(void* pixels, int32_t width, int32_t height, int32_t rowBytes);  // 105
// 106: drops one reference of an image or view and frees it at the last; a view
// holds a reference of its image, so the pixels outlive the image's own owner.
void WrenImageFree(struct WrenImage* image);
struct WrenImage* WrenImageAddRef(struct WrenImage* image);   // 99: one more reference; returns image
void WrenImageClear(struct WrenImage* image);                  // 107
void WrenImageFillPixel(struct WrenImage* image, uint32_t pixel);  // 108
// 113: the pixel at (x, y) of an image or view; 0 outside it or for NULL.
uint32_t WrenImagePixel(const struct WrenImage* image, int32_t x, int32_t y);
void WrenImageSetAlpha(struct WrenImage* image, int32_t alpha);    // 109: every pixel's alpha
int WrenImageCopy(struct WrenImage* destination, const struct WrenImage* source);  // 110: same size only
// 100: locks image, and second when not NULL, for direct pixel access; nonzero on success.
int WrenImageLock(struct WrenLockInfo* info, struct WrenImage* image, struct WrenImage* second);
void WrenImageUnlock(struct WrenLockInfo* info);               // 101
// 900 (test seam): the lock after the next `after` ones fails (-1: none fails).
void WrenTestFailNextLock(int32_t after);
struct WrenImage* WrenViewCreate(struct WrenImage* image);     // 123
int WrenViewRestrictRect(struct WrenImage* view, const int32_t* rect);  // 124: left, top, right, bottom inclusive
int WrenViewRestrict(struct WrenImage* view, int32_t x, int32_t y, int32_t width, int32_t height);  // 125
// 126: 1 when the image or view holds a pixel whose alpha is above 0.
int WrenImageHasVisiblePixel(const struct WrenImage* image);
void WrenImageDrawOver(const struct WrenImage* image, struct WrenImage* view);  // 116: blended by alpha
void WrenImageFlipHorizontal(struct WrenImage* image);         // 119
void WrenImageFlipVertical(struct WrenImage* image);           // 120

// An image's change hook: flushing a view of the image calls
// callback(view, hook). The record is a block of WrenAlloc (8); the image owns it.
struct WrenChangeHook {
    void (*callback)(struct WrenImage* view, struct WrenChangeHook* hook);
    void* user;
};
// Hands hook (or NULL) to the image a view shows, freeing its previous hook
// with WrenFree (10) unless it is the same record. 1 on success.
int WrenImageSetChangeHook(struct WrenImage* image, struct WrenChangeHook* hook);
// 95: reports the view's rectangle to the change hook of its image (nothing
// without a hook). An image passed as its own view reports all of it.
void WrenViewFlush(struct WrenImage* view);
// The view's rectangle in its image (left, top, right, bottom; right and bottom
// exclusive); an image gives (0, 0, width, height). 1 on success.
int WrenViewGetRect(const struct WrenImage* view, int32_t* rect);
// 85: nonzero when the two images or views address pixels of the same image
// and their rectangles overlap; rect (may be NULL) receives the common
// rectangle in a's coordinates (right and bottom exclusive).
int WrenImagesOverlap(const struct WrenImage* a, const struct WrenImage* b, int32_t* rect);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Image operations (field is 0 or 1: the field kept as the reference).
void WrenFieldAverage(struct WrenImage* image, int32_t field);      // 160: the other field averaged with it
void WrenFieldRepeat(struct WrenImage* image, int32_t field);       // 161: the other field replaced by it
void WrenFieldInterpolate(struct WrenImage* image, int32_t field);  // 162: the other field rebuilt between its rows
void WrenFieldAdaptive(struct WrenImage* image, int32_t field);     // 163: interpolated where the fields disagree
void WrenMonochrome(struct WrenImage* destination, const struct WrenImage* source);  // 305 (may be the same image)
void WrenBlur(struct WrenImage* destination, const struct WrenImage* source);        // 310: 3 x 3 box
void WrenSharpen(struct WrenImage* destination, const struct WrenImage* source);     // 311
// 70: a row filter for rows of `width` pixels: `taps` weights 2^(centre - |i - centre|)
// (taps = 2 * centre + 1) at `step` pixels apart, the sum divided by `divisor`.
// (width, 5, 10, 1, 2) gives the taps 1 2 4 2 1 over 10. Colours are weighted by
// alpha; pixels beyond the row's ends repeat the end pixel. The filter is a block
// of WrenAlloc that its maker frees with WrenFree (10); NULL for bad arguments.
void* WrenRowFilterCreate(int32_t width, int32_t taps, int32_t divisor, int32_t step, int32_t centre);
// 71: filters one row of the filter's width from source into destination (the
// two may be the same row).
void WrenRowFilterApply(const uint32_t* source, uint32_t* destination, void* filter);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Quadrilaterals are four points (x, y) in order around the shape: eight integers.
// 128: non-zero when both are usable (convex, not degenerate); bounds receives
// the second one's bounding rectangle (left, top, right, bottom, inclusive).
int WrenQuadCheck(const int32_t* quadA, const int32_t* quadB, int32_t* bounds);
// 129: draws the part of source inside sourceQuad onto destinationQuad of the
// destination (projective mapping, nearest source pixel); non-zero on success.
int WrenQuadWarp(struct WrenImage* destination, const struct WrenImage* source, const int32_t* sourceQuad,
                 const int32_t* destinationQuad);
// The same on corners given as doubles (x[4], y[4], in order around the shape):
// non-zero when all are finite and the quadrilateral is convex and not
// degenerate (either orientation); and the warp of the whole source image onto
// it, clipped to the destination.
int WrenQuadUsableXY(const double* x, const double* y);
int WrenQuadWarpImageXY(struct WrenImage* destination, const struct WrenImage* source, const double* x,
                        const double* y);
// 995: hands a finished page image to the output hook (nothing without a hook).
typedef void (*WrenOutputHook)(struct WrenImage* image, void* context);
void WrenOutputImage(struct WrenImage* image);
void WrenSetOutputHook(WrenOutputHook hook, void* context);  // 996
#ifdef __cplusplus
}
#endif
