// Window views of images: zoom, pan and the composition of the image over
// what a window already shows.
#include "corvane_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "corvane_view_list.h"

namespace {

constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 64;
constexpr int kCheckerShift = 3;  // cells of 8 x 8 window pixels
constexpr uint32_t kCheckerLight = 0xFFFFFFFFu, kCheckerDark = 0xFFC8C8C8u;

double limitZoom(double z) { return std::isfinite(z) && z > 0 ? std::clamp(z, kMinZoom, kMaxZoom) : 1.0; }

// Straight-alpha "over": top blended onto an opaque-or-not bottom, colours only
// weighted by the top's alpha; the result keeps the bottom's alpha raised by the top's.
uint32_t over(uint32_t top, uint32_t bottom) {
    const uint32_t a = top >> 24;
    if (a == 255) return top;
    if (a == 0) return bottom;
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t t = (top >> sh) & 255, b = (bottom >> sh) & 255;
        out |= ((t * a + b * (255 - a) + 127) / 255) << sh;
    }
    const uint32_t ba = bottom >> 24;
    return out | ((a + ba * (255 - a) / 255) << 24);
}

const uint32_t* imageRow(const WrenImage* im, int y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

// The alpha-weighted mean of the image pixels in [x0, x1) x [y0, y1).
uint32_t boxMean(const WrenImage* im, int x0, int y0, int x1, int y1) {
    uint64_t sb = 0, sg = 0, sr = 0, sa = 0, n = 0;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* r = imageRow(im, y);
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = r[x], a = p >> 24;
            sb += (p & 255) * a;
            sg += ((p >> 8) & 255) * a;
            sr += ((p >> 16) & 255) * a;
            sa += a;
            ++n;
        }
    }
    if (!n || !sa) return 0;
    return uint32_t(sb / sa) | uint32_t(sg / sa) << 8 | uint32_t(sr / sa) << 16 | uint32_t((sa + n / 2) / n) << 24;
}

std::mutex gListLock;
std::vector<CorvaneView*> gAttached;

}  // namespace

void CorvaneViewListed(CorvaneView* view, bool attached) {
    std::lock_guard<std::mutex> hold(gListLock);
    auto at = std::find(gAttached.begin(), gAttached.end(), view);
    if (attached && at == gAttached.end()) gAttached.push_back(view);
    if (!attached && at != gAttached.end()) gAttached.erase(at);
}

std::vector<CorvaneView*> CorvaneAttachedViews() {
    std::lock_guard<std::mutex> hold(gListLock);
    return gAttached;
}

extern "C" {

CorvaneView* CorvaneViewCreate(WrenImage* image) {
    if (!image) return nullptr;
    auto* v = static_cast<CorvaneView*>(std::calloc(1, sizeof(CorvaneView)));
    if (!v) return nullptr;
    v->kind = 4;
    v->image = WrenImageAddRef(image);
    v->zoom = 1;
    v->checkerboard = 1;
    v->smoothing = 1;
    return v;
}

void CorvaneViewDestroy(CorvaneView* view) {
    if (!view) return;
    CorvaneViewListed(view, false);
    WrenImageFree(view->image);
    std::free(view);
}

int32_t CorvaneViewImageRect(const CorvaneView* view, int32_t* rect) {
    if (!view || !rect) return 0;
    rect[0] = int32_t(std::floor(view->offsetX));
    rect[1] = int32_t(std::floor(view->offsetY));
    rect[2] = int32_t(std::ceil(view->offsetX + view->image->width * view->zoom));
    rect[3] = int32_t(std::ceil(view->offsetY + view->image->height * view->zoom));
    return 1;
}

void CorvaneViewSetClientSize(CorvaneView* view, int32_t width, int32_t height) {
    if (!view) return;
    view->clientWidth = std::max(width, 0);
    view->clientHeight = std::max(height, 0);
}

void CorvaneViewSetZoom(CorvaneView* view, double zoom) {
    if (!view) return;
    view->zoom = limitZoom(zoom);
    view->offsetX = (view->clientWidth - view->image->width * view->zoom) / 2;
    view->offsetY = (view->clientHeight - view->image->height * view->zoom) / 2;
}

static void zoomAboutCentre(CorvaneView* view, double factor) {
    if (!view) return;
    const double z = limitZoom(view->zoom * factor);
    const double cx = view->clientWidth / 2.0, cy = view->clientHeight / 2.0;
    view->offsetX = cx - (cx - view->offsetX) * z / view->zoom;
    view->offsetY = cy - (cy - view->offsetY) * z / view->zoom;
    view->zoom = z;
}

void CorvaneViewZoomIn(CorvaneView* view) { zoomAboutCentre(view, 2); }
void CorvaneViewZoomOut(CorvaneView* view) { zoomAboutCentre(view, 0.5); }

void CorvaneViewPan(CorvaneView* view, int32_t dx, int32_t dy) {
    if (!view) return;
    view->offsetX -= dx;
    view->offsetY -= dy;
}

void CorvaneViewSetCheckerboard(CorvaneView* view, int32_t on) {
    if (view) view->checkerboard = on != 0;
}

void CorvaneViewSetSmoothing(CorvaneView* view, int32_t on) {
    if (view) view->smoothing = on != 0;
}

WrenImage* CorvaneViewImage(const CorvaneView* view) { return view ? view->image : nullptr; }

void CorvaneViewScroll(CorvaneView* view, uint32_t message, uintptr_t wParam) {
    if (!view || (message != 0x114 && message != 0x115)) return;
    const bool horizontal = message == 0x114;
    double& offset = horizontal ? view->offsetX : view->offsetY;
    const int32_t page = horizontal ? view->clientWidth : view->clientHeight;
    const int code = int(wParam & 0xFFFF), position = int((wParam >> 16) & 0xFFFF);
    enum { kLineUp, kLineDown, kPageUp, kPageDown, kThumbPosition, kThumbTrack };
    constexpr int kLine = 16;
    switch (code) {
    case kLineUp: offset += kLine; break;
    case kLineDown: offset -= kLine; break;
    case kPageUp: offset += page; break;
    case kPageDown: offset -= page; break;
    case kThumbPosition:
    case kThumbTrack: offset = -double(position); break;
    default: break;
    }
}

int32_t CorvaneViewImageToWindowF(const CorvaneView* view, double* x, double* y) {
    if (!view) return 0;
    if (x) *x = view->offsetX + *x * view->zoom;
    if (y) *y = view->offsetY + *y * view->zoom;
    return 1;
}

int32_t CorvaneViewWindowToImageF(const CorvaneView* view, double* x, double* y) {
    if (!view) return 0;
    if (x) *x = (*x - view->offsetX) / view->zoom;
    if (y) *y = (*y - view->offsetY) / view->zoom;
    return 1;
}

// Whole pixels stay within 32 bits however far a point lies outside.
static int32_t wholePixel(double v) {
    v = std::floor(v);
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

int32_t CorvaneViewImageToWindow(const CorvaneView* view, int32_t* x, int32_t* y) {
    if (!view) return 0;
    if (x) *x = wholePixel(view->offsetX + *x * view->zoom);
    if (y) *y = wholePixel(view->offsetY + *y * view->zoom);
    return 1;
}

int32_t CorvaneViewWindowToImage(const CorvaneView* view, int32_t* x, int32_t* y) {
    if (!view) return 0;
    if (x) *x = wholePixel((*x - view->offsetX) / view->zoom);
    if (y) *y = wholePixel((*y - view->offsetY) / view->zoom);
    return 1;
}

void CorvaneViewRender(const CorvaneView* view, uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                       int32_t left, int32_t top) {
    if (!view || !pixels || width <= 0 || height <= 0) return;
    const WrenImage* im = view->image;
    if (!im->pixels || im->width <= 0 || im->height <= 0) return;
    int32_t r[4];
    CorvaneViewImageRect(view, r);
    const int x0 = std::max(r[0], left), x1 = std::min(r[2], left + width);
    const int y0 = std::max(r[1], top), y1 = std::min(r[3], top + height);
    const double z = view->zoom;
    const bool average = view->smoothing && z < 1;
    // Image column of a window position, limited to the image.
    auto column = [&](double wx) { return std::clamp(int(std::floor((wx - view->offsetX) / z)), 0, im->width - 1); };
    auto row = [&](double wy) { return std::clamp(int(std::floor((wy - view->offsetY) / z)), 0, im->height - 1); };
    for (int wy = y0; wy < y1; ++wy) {
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + ptrdiff_t(wy - top) * stride);
        const int iy = row(wy + 0.5);
        const int iy0 = row(wy), iy1 = row(wy + 1 - 1e-9) + 1;
        for (int wx = x0; wx < x1; ++wx) {
            uint32_t p;
            if (average)
                p = boxMean(im, column(wx), iy0, column(wx + 1 - 1e-9) + 1, iy1);
            else
                p = imageRow(im, iy)[column(wx + 0.5)];
            uint32_t& d = out[wx - left];
            const uint32_t under = view->checkerboard
                                       ? (((wx >> kCheckerShift) + (wy >> kCheckerShift)) & 1 ? kCheckerDark : kCheckerLight)
                                       : d;
            d = over(p, under);
        }
    }
}

}  // extern "C"
