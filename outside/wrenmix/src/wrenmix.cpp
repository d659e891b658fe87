// Memory blocks and 32-bit image objects.
#include "wrenmix.h"
#include "wrenmix_rows.h"
#include "wrenmix_layers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Each block carries its size in front, so that reallocation can zero the tail.
struct BlockHead {
    size_t bytes;
    size_t pad;
};

WrenImage* newImageObject() {
    auto* im = static_cast<WrenImage*>(std::calloc(1, sizeof(WrenImage)));
    return im;
}

// Locks still to succeed before one fails (test seam 900); -1: none fails.
std::atomic<int> gFailLockAfter{-1};

uint32_t* rowOf(const WrenImage* im, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

}  // namespace

extern "C" {

void* WrenAlloc(size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(BlockHead)) return nullptr;
    auto* h = static_cast<BlockHead*>(std::calloc(1, sizeof(BlockHead) + bytes));
    if (!h) return nullptr;
    h->bytes = bytes;
    return h + 1;
}

void* WrenRealloc(void* block, size_t bytes) {
    if (!block) return WrenAlloc(bytes);
    if (bytes > SIZE_MAX - sizeof(BlockHead)) return nullptr;
    BlockHead* h = static_cast<BlockHead*>(block) - 1;
    size_t old = h->bytes;
    auto* n = static_cast<BlockHead*>(std::realloc(h, sizeof(BlockHead) + bytes));
    if (!n) return nullptr;
    if (bytes > old) std::memset(reinterpret_cast<uint8_t*>(n + 1) + old, 0, bytes - old);
    n->bytes = bytes;
    return n + 1;
}

void WrenFree(void* block) {
    if (block) std::free(static_cast<BlockHead*>(block) - 1);
}

void WrenCopy(void* destination, const void* source, size_t bytes) {
    if (bytes) std::memmove(destination, source, bytes);
}

void WrenFill(void* destination, int value, size_t count) {
    if (count) std::memset(destination, value, count);
}

void WrenFill32(void* destination, uint32_t value, size_t count) {
    auto* d = static_cast<uint32_t*>(destination);
    std::fill(d, d + count, value);
}

void WrenSwap(void* a, void* b, size_t bytes) {
    auto* x = static_cast<uint8_t*>(a);
    auto* y = static_cast<uint8_t*>(b);
    for (size_t i = 0; i < bytes; ++i) std::swap(x[i], y[i]);
}

WrenImage* WrenImageCreate(int32_t width, int32_t height, int32_t) {
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
    WrenImage* im = newImageObject();
    if (!im) return nullptr;
    im->pixels = static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), 4));
    if (!im->pixels) {
        std::free(im);
        return nullptr;
    }
    im->kind = 1;
    im->width = width;
    im->height = height;
    im->stride = width * 4;
    im->ownsPixels = 1;
    return im;
}

WrenImage* WrenImageWrap(void* pixels, int32_t width, int32_t height, int32_t rowBytes) {
    if (!pixels || width <= 0 || height <= 0 || int64_t(rowBytes) < int64_t(width) * 4) return nullptr;
    WrenImage* im = newImageObject();
    if (!im) return nullptr;
    im->kind = 1;
    im->width = width;
    im->height = height;
    im->stride = rowBytes;
    im->pixels = static_cast<uint32_t*>(pixels);
    return im;
}

void WrenImageFree(WrenImage* image) {
    if (!image) return;
    if (image->extraReferences > 0) {
        --image->extraReferences;
        return;
    }
    if (image->ownsPixels) std::free(image->pixels);
    if (image->kind != 2) WrenFree(image->changeHook);
    WrenImage* parent = image->kind == 2 ? image->parent : nullptr;
    std::free(image);
    WrenImageFree(parent);
}

WrenImage* WrenImageAddRef(WrenImage* image) {
    if (image) ++image->extraReferences;
    return image;
}

void WrenImageClear(WrenImage* image) { WrenImageFillPixel(image, 0); }

void WrenImageFillPixel(WrenImage* image, uint32_t pixel) {
    if (!image) return;
    for (int y = 0; y < image->height; ++y) WrenFill32(rowOf(image, y), pixel, size_t(image->width));
}

uint32_t WrenImagePixel(const WrenImage* image, int32_t x, int32_t y) {
    if (!image || !image->pixels || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
    return rowOf(image, y)[x];
}

void WrenImageSetAlpha(WrenImage* image, int32_t alpha) {
    if (!image) return;
    uint32_t a = uint32_t(alpha & 255) << 24;
    for (int y = 0; y < image->height; ++y) {
        uint32_t* r = rowOf(image, y);
        for (int x = 0; x < image->width; ++x) r[x] = (r[x] & 0x00FFFFFFu) | a;
    }
}

int WrenImageCopy(WrenImage* destination, const WrenImage* source) {
    if (!destination || !source || destination->width != source->width ||
        destination->height != source->height)
        return 0;
    for (int y = 0; y < source->height; ++y)
        std::memmove(rowOf(destination, y), rowOf(source, y), size_t(source->width) * 4);
    return 1;
}

int WrenImageLock(WrenLockInfo* info, WrenImage* image, WrenImage* second) {
    if (!info) return 0;
    std::memset(info, 0, sizeof *info);
    if (!image || !image->pixels || (second && !second->pixels)) return 0;
    int after = gFailLockAfter.load();
    while (after >= 0 && !gFailLockAfter.compare_exchange_weak(after, after - 1)) {
    }
    if (after == 0) return 0;
    info->width = image->width;
    info->height = image->height;
    info->base = reinterpret_cast<uint8_t*>(image->pixels);
    info->stride = image->stride;
    if (second) {
        info->width = std::min(info->width, second->width);
        info->height = std::min(info->height, second->height);
        info->secondBase = reinterpret_cast<uint8_t*>(second->pixels);
        info->secondStride = second->stride;
    }
    return 1;
}

void WrenImageUnlock(WrenLockInfo* info) {
    if (info) std::memset(info, 0, sizeof *info);
}

void WrenTestFailNextLock(int32_t after) { gFailLockAfter.store(after < 0 ? -1 : after); }

WrenImage* WrenViewCreate(WrenImage* image) {
    if (!image) return nullptr;
    WrenImage* base = image->parent ? image->parent : image;
    WrenImage* v = newImageObject();
    if (!v) return nullptr;
    *v = *base;
    v->kind = 2;
    v->ownsPixels = 0;
    v->parent = WrenImageAddRef(base);
    v->originX = v->originY = 0;
    v->extraReferences = 0;
    v->changeHook = nullptr;
    return v;
}

int WrenViewRestrict(WrenImage* view, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!view || !view->parent || width <= 0 || height <= 0) return 0;
    const WrenImage* base = view->parent;
    int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
    int64_t r = std::min<int64_t>(int64_t(x) + width, base->width);
    int64_t b = std::min<int64_t>(int64_t(y) + height, base->height);
    if (l >= r || t >= b) return 0;
    view->originX = int32_t(l);
    view->originY = int32_t(t);
    view->width = int32_t(r - l);
    view->height = int32_t(b - t);
    view->pixels = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(base->pixels) +
                                               t * base->stride + l * 4);
    return 1;
}

int WrenImageHasVisiblePixel(const WrenImage* image) {
    if (!image || !image->pixels) return 0;
    for (int y = 0; y < image->height; ++y) {
        const uint32_t* r = rowOf(image, y);
        for (int x = 0; x < image->width; ++x)
            if (r[x] >> 24) return 1;
    }
    return 0;
}

int WrenViewRestrictRect(WrenImage* view, const int32_t* rect) {
    if (!rect) return 0;
    return WrenViewRestrict(view, rect[0], rect[1], rect[2] - rect[0] + 1, rect[3] - rect[1] + 1);
}

namespace {
// s over d by s's alpha (colours straight, not premultiplied).
inline uint32_t blendOver(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t sc = (s >> sh) & 255, dc = (d >> sh) & 255;
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << sh;
    }
    const uint32_t da = d >> 24;
    const uint32_t oa = a + da - (a * da + 127) / 255;
    return out | (oa << 24);
}
}  // namespace

void WrenImageDrawOver(const WrenImage* image, WrenImage* view) {
    if (!image || !view) return;
    int w = std::min(image->width, view->width), h = std::min(image->height, view->height);
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = rowOf(image, y);
        uint32_t* d = rowOf(view, y);
        for (int x = 0; x < w; ++x) d[x] = blendOver(s[x], d[x]);
    }
}

void WrenImageOverBackground(WrenImage* image, const WrenImage* background) {
    if (!image || !background || !image->pixels || !background->pixels) return;
    int w = std::min(image->width, background->width), h = std::min(image->height, background->height);
    for (int y = 0; y < h; ++y) {
        uint32_t* s = rowOf(image, y);
        const uint32_t* d = rowOf(background, y);
        for (int x = 0; x < w; ++x) s[x] = blendOver(s[x], d[x]);
    }
}

int WrenImageSetChangeHook(WrenImage* image, WrenChangeHook* hook) {
    if (!image) return 0;
    WrenImage* base = image->kind == 2 && image->parent ? image->parent : image;
    if (base->changeHook != hook) WrenFree(base->changeHook);
    base->changeHook = hook;
    return 1;
}

void WrenViewFlush(WrenImage* view) {
    if (!view) return;
    WrenImage* base = view->kind == 2 && view->parent ? view->parent : view;
    WrenChangeHook* hook = base->changeHook;
    if (hook && hook->callback) hook->callback(view, hook);
}

int WrenViewGetRect(const WrenImage* view, int32_t* rect) {
    if (!view || !rect) return 0;
    const bool isView = view->kind == 2;
    rect[0] = isView ? view->originX : 0;
    rect[1] = isView ? view->originY : 0;
    rect[2] = rect[0] + view->width;
    rect[3] = rect[1] + view->height;
    return 1;
}

int WrenImagesOverlap(const WrenImage* a, const WrenImage* b, int32_t* rect) {
    if (!a || !b) return 0;
    auto baseOf = [](const WrenImage* im) { return im->kind == 2 && im->parent ? im->parent : im; };
    if (baseOf(a) != baseOf(b)) return 0;
    int32_t ra[4], rb[4];
    WrenViewGetRect(a, ra);
    WrenViewGetRect(b, rb);
    const int32_t l = std::max(ra[0], rb[0]), t = std::max(ra[1], rb[1]);
    const int32_t r = std::min(ra[2], rb[2]), bt = std::min(ra[3], rb[3]);
    if (l >= r || t >= bt) return 0;
    if (rect) {
        rect[0] = l - ra[0];
        rect[1] = t - ra[1];
        rect[2] = r - ra[0];
        rect[3] = bt - ra[1];
    }
    return 1;
}

void WrenImageFlipHorizontal(WrenImage* image) {
    if (!image) return;
    for (int y = 0; y < image->height; ++y) std::reverse(rowOf(image, y), rowOf(image, y) + image->width);
}

void WrenImageFlipVertical(WrenImage* image) {
    if (!image) return;
    for (int a = 0, b = image->height - 1; a < b; ++a, --b)
        std::swap_ranges(rowOf(image, a), rowOf(image, a) + image->width, rowOf(image, b));
}

// Blue, green and red of each 32-bit pixel, alpha dropped, in that byte order.
void WrenRow32To24(uint8_t* destination, const uint32_t* source, int32_t count) {
    if (!destination || !source) return;
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t p = source[x];
        destination[0] = uint8_t(p);
        destination[1] = uint8_t(p >> 8);
        destination[2] = uint8_t(p >> 16);
        destination += 3;
    }
}

}  // extern "C"
