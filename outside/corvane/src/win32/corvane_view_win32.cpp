// Window views on Windows: attaching to a window, drawing into a device context
// and refreshing the window.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "corvane_view.h"
#include "corvane_view_list.h"

extern "C" {

void CorvaneViewAttach(CorvaneView* view, void* window) {
    if (!view) return;
    view->window = window;
    CorvaneViewListed(view, window != nullptr);
    RECT rc{};
    if (window && GetClientRect(static_cast<HWND>(window), &rc))
        CorvaneViewSetClientSize(view, rc.right - rc.left, rc.bottom - rc.top);
}

int32_t CorvaneViewDraw(CorvaneView* view, void* dc) { return CorvaneViewDrawRect(view, dc, nullptr); }

namespace {

BITMAPINFO topDown(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// The view's drawing buffer, grown to hold at least `pixels`; NULL when it cannot be.
uint32_t* drawBuffer(CorvaneView* view, int64_t pixels) {
    if (pixels > view->drawCapacity) {
        std::free(view->drawPixels);
        view->drawPixels = static_cast<uint32_t*>(std::malloc(size_t(pixels) * 4));
        view->drawCapacity = view->drawPixels ? pixels : 0;
    }
    return view->drawPixels;
}

// The image composed over what the context shows there: the context's pixels
// are read into a bitmap, composed over and written back.
bool drawOverContext(CorvaneView* view, HDC target, int left, int top, int w, int h) {
    const BITMAPINFO bi = topDown(w, h);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(target, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = bm ? CreateCompatibleDC(target) : nullptr;
    bool drawn = false;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(mem, 0, 0, w, h, target, left, top, SRCCOPY);
        GdiFlush();
        CorvaneViewRender(view, static_cast<uint32_t*>(bits), w, h, w * 4, left, top);
        drawn = BitBlt(target, left, top, w, h, mem, 0, 0, SRCCOPY) != 0;
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (bm) DeleteObject(bm);
    return drawn;
}

}  // namespace

int32_t CorvaneViewDrawRect(CorvaneView* view, void* dc, const int32_t* area) {
    if (!view || !dc) return 0;
    HDC target = static_cast<HDC>(dc);
    RECT clip{};
    if (GetClipBox(target, &clip) == ERROR) return 0;
    if (area) {
        const RECT limit{area[0], area[1], area[2], area[3]};
        if (!IntersectRect(&clip, &clip, &limit)) return 0;
    }
    int32_t r[4];
    CorvaneViewImageRect(view, r);
    const int left = std::max<int>(r[0], clip.left), top = std::max<int>(r[1], clip.top);
    const int right = std::min<int>(r[2], clip.right), bottom = std::min<int>(r[3], clip.bottom);
    int32_t drawn = 0;
    if (left < right && top < bottom) {
        const int w = right - left, h = bottom - top;
        // What covers the context whole (the checkerboard, opaque pixels) is
        // composed in the view's own buffer and copied out once; only pixels
        // that let the context show through need what it holds.
        uint32_t* pixels = CorvaneViewCoversOpaque(view, left, top, right, bottom) ? drawBuffer(view, int64_t(w) * h)
                                                                                      : nullptr;
        if (pixels) {
            CorvaneViewRender(view, pixels, w, h, w * 4, left, top);
            const BITMAPINFO bi = topDown(w, h);
            drawn = SetDIBitsToDevice(target, left, top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels, &bi,
                                      DIB_RGB_COLORS) != 0;
        } else {
            drawn = drawOverContext(view, target, left, top, w, h) ? 1 : 0;
        }
    }
    // Whatever lies over the drawn area (outside the image too) is drawn again.
    if (view->drawCallback) {
        const int32_t region[4] = {clip.left, clip.top, clip.right, clip.bottom};
        view->drawCallback(view, region, view->drawUser);
    }
    return drawn;
}

void CorvaneViewRefreshAll(CorvaneView* view) {
    if (view && view->window) InvalidateRect(static_cast<HWND>(view->window), nullptr, FALSE);
}

void CorvaneViewSetScrollBars(CorvaneView* view, int32_t on) {
    if (!view) return;
    view->scrollBars = on != 0;
    if (view->window) ShowScrollBar(static_cast<HWND>(view->window), SB_BOTH, view->scrollBars);
}

void CorvaneViewsSettle(void) {
    for (CorvaneView* view : CorvaneAttachedViews())
        if (IsWindow(static_cast<HWND>(view->window))) UpdateWindow(static_cast<HWND>(view->window));
}

void CorvaneViewRefresh(CorvaneView* view) {
    if (!view || !view->window) return;
    int32_t r[4];
    CorvaneViewImageRect(view, r);
    const RECT rc{r[0], r[1], r[2], r[3]};
    InvalidateRect(static_cast<HWND>(view->window), &rc, FALSE);
}

}  // extern "C"
