// Window views and device bitmaps on Windows: painting a view's window from its
// image, invalidating published parts, DIB sections of images.
#include <windows.h>

#include <cstring>

#include <vector>

#include "window_view_list.h"
#include "wrenmix_backdrop.h"
#include "wrenmix_draw.h"
#include "wrenmix_overlay.h"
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
    int32_t il = 0, it = 0, ir = v->image->width, ib = v->image->height;
    wrenmix::PageToWindow(v, &il, &it);
    wrenmix::PageToWindow(v, &ir, &ib);
    RECT img{il, it, ir, ib};
    RECT part;
    if (!IntersectRect(&part, &r, &client) || !IntersectRect(&part, &part, &img)) return 0;
    const int cols = part.right - part.left, rows = part.bottom - part.top;
    // What the window shows there: the image with backdrop, zoom, channel and overlays.
    // Kept from paint to paint: a new block of the window's size was faulted in for every paint.
    thread_local std::vector<uint32_t> band;
    band.resize(size_t(cols) * size_t(rows));
    if (!WrenWindowViewCompose(v, part.left, part.top, cols, rows, band.data(), cols * 4)) return 0;
    // The display gamma: the band goes through the tables on its way out.
    if (const uint8_t* gamma = WrenDisplayGamma()) {
        for (uint32_t& p : band) {
            const uint32_t b = gamma[512 + (p & 0xFF)], g = gamma[256 + ((p >> 8) & 0xFF)], rr = gamma[(p >> 16) & 0xFF];
            p = (p & 0xFF000000u) | (rr << 16) | (g << 8) | b;
        }
    }
    HDC dc = GetDC(w);
    if (!dc) return 0;
    BITMAPINFO bi = topDown(cols, rows);
    int n = SetDIBitsToDevice(dc, part.left, part.top, DWORD(cols), DWORD(rows), 0, 0, 0, UINT(rows), band.data(), &bi,
                              DIB_RGB_COLORS);
    ReleaseDC(w, dc);
    return n > 0 ? 1 : 0;
}

// The overlays are painted with the image: a change repaints the window from it.
void WrenOverlayUpdate(WrenWindowView* v) {
    if (!v || !wrenmix::TakeOverlayChange(v) || !v->window || v->disabled) return;
    InvalidateRect(static_cast<HWND>(v->window), nullptr, FALSE);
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
