// Window views and device bitmaps on Windows: painting a view's window from its
// image, invalidating published parts, DIB sections of images.
#include <windows.h>

#include <cstring>

#include <vector>

#include "window_view_list.h"
#include "wrenmix_backdrop.h"
#include "wrenmix_draw.h"
#include "wrenmix_view.h"

namespace {

BITMAPINFO topDown(int32_t w, int32_t h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

}  // namespace

extern "C" {

int WrenWindowViewRestore(WrenWindowView* v, const int32_t* windowRect) {
    if (!v || !v->window || !v->image || v->disabled) return 0;
    HWND w = static_cast<HWND>(v->window);
    RECT client;
    if (!GetClientRect(w, &client)) return 0;
    RECT r = client;
    if (windowRect) r = RECT{windowRect[0], windowRect[1], windowRect[2] + 1, windowRect[3] + 1};
    // The part of the window that shows the image.
    RECT img{-v->originX, -v->originY, v->image->width - v->originX, v->image->height - v->originY};
    RECT part;
    if (!IntersectRect(&part, &r, &client) || !IntersectRect(&part, &part, &img)) return 0;
    HDC dc = GetDC(w);
    if (!dc) return 0;
    // The band of image rows that the part shows, as a DIB of its own.
    int sx = part.left + v->originX, sy = part.top + v->originY;
    int rows = part.bottom - part.top;
    BITMAPINFO bi = topDown(v->image->stride / 4, rows);
    const uint8_t* band = reinterpret_cast<const uint8_t*>(v->image->pixels) + ptrdiff_t(sy) * v->image->stride;
    std::vector<uint8_t> corrected;
    // A backdrop shown over the image: its keyed pixels replace the image's.
    const WrenImage* over = nullptr;
    const int slot = wrenmix::ViewOverlaySlot(v);
    if (slot >= 0) over = WrenBackdrop(slot);
    if (over && over->pixels) {
        corrected.assign(band, band + size_t(rows) * size_t(v->image->stride));
        for (int y = 0; y < rows && sy + y < over->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(corrected.data() + size_t(y) * size_t(v->image->stride));
            const auto* o = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(over->pixels) +
                                                              ptrdiff_t(sy + y) * over->stride);
            for (int x = 0; x < v->image->width && x < over->width; ++x)
                if (o[x] >> 24) row[x] = o[x];
        }
        band = corrected.data();
    }
    // The display gamma: the band goes through the tables on its way out.
    if (const uint8_t* gamma = WrenDisplayGamma()) {
        if (band != corrected.data()) corrected.assign(band, band + size_t(rows) * size_t(v->image->stride));
        for (size_t i = 0; i + 3 < corrected.size(); i += 4) {
            corrected[i] = gamma[512 + corrected[i]];
            corrected[i + 1] = gamma[256 + corrected[i + 1]];
            corrected[i + 2] = gamma[corrected[i + 2]];
        }
        band = corrected.data();
    }
    int n = SetDIBitsToDevice(dc, part.left, part.top, DWORD(part.right - part.left), DWORD(rows), sx, 0, 0, UINT(rows),
                              band, &bi, DIB_RGB_COLORS);
    ReleaseDC(w, dc);
    return n > 0 ? 1 : 0;
}

void WrenImagePublish(WrenImage* image) {
    if (!image) return;
    WrenImage* base = image->kind == 2 && image->parent ? image->parent : image;
    int32_t x = image->kind == 2 ? image->originX : 0, y = image->kind == 2 ? image->originY : 0;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    for (WrenWindowView* v = wrenmix::ViewListHead(); v; v = v->next) {
        if (v->image != base || !v->window || v->disabled) continue;
        RECT r{x - v->originX, y - v->originY, x + image->width - v->originX, y + image->height - v->originY};
        InvalidateRect(static_cast<HWND>(v->window), &r, FALSE);
    }
}

// The view paints the slot's keyed pixels over its image from its next paint on.
int32_t WrenWindowViewShowBackdrop(WrenWindowView* v, int32_t slot) {
    if (!wrenmix::SetViewOverlaySlot(v, slot)) return 0;
    if (v->image) WrenImagePublish(v->image);
    return 1;
}

void* WrenImageBitmapAt(const WrenImage* image, int32_t width, int32_t height) {
    if (!image || !image->pixels || width <= 0 || height <= 0) return nullptr;
    BITMAPINFO bi = topDown(width, height);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return nullptr;
    WrenImage* target = WrenImageWrap(bits, width, height, width * 4);
    int ok = target && WrenImageScale(target, image);
    WrenImageFree(target);
    if (!ok) {
        DeleteObject(bmp);
        return nullptr;
    }
    GdiFlush();
    return bmp;
}

void* WrenImageBitmap(const WrenImage* image) {
    return image ? WrenImageBitmapAt(image, image->width, image->height) : nullptr;
}

}  // extern "C"
