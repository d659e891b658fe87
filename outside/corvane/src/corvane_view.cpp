// Window views of images: zoom, pan and the composition of the image over
// what a window already shows.
#include "corvane_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "corvane_view_list.h"

namespace {

constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 64;
constexpr int kCheckerShift = 3;  // cells of 8 x 8 window pixels
constexpr uint32_t kCheckerLight = 0xFFFFFFFFu, kCheckerDark = 0xFFC8C8C8u;

// Zero, negative, infinite and NaN zooms become 1; others are clamped, so 100 gives 64. Callers
// can therefore divide by the result.
double limitZoom(double z) { return std::isfinite(z) && z > 0 ? std::clamp(z, kMinZoom, kMaxZoom) : 1.0; }

// Straight-alpha "over": top blended onto an opaque-or-not bottom, colours only
// weighted by the top's alpha; the result keeps the bottom's alpha raised by the top's.
uint32_t over(uint32_t top, uint32_t bottom) {
    const uint32_t a = top >> 24;
    if (a == 255) return top;
    if (a == 0) return bottom;
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        // Adding 127 rounds to nearest: t 200 at alpha 128 over b 100 gives (25600 + 12700 + 127)
        // / 255 = 150.
        const uint32_t t = (top >> sh) & 255, b = (bottom >> sh) & 255;
        out |= ((t * a + b * (255 - a) + 127) / 255) << sh;
    }
    const uint32_t ba = bottom >> 24;
    // An opaque bottom stays opaque: with ba 255 this is a + (255 - a) = 255.
    return out | ((a + ba * (255 - a) / 255) << 24);
}

// The stride counts bytes, so the row is found through a byte pointer before it is read as pixels.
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
    // A box of wholly clear pixels has no colour weight to divide by and comes out as clear.
    if (!n || !sa) return 0;
    // Colours are divided by the alpha total, the alpha by the pixel count, so clear pixels thin
    // the result without darkening it: one opaque white and one clear black pixel give white at
    // alpha (255 + 1) / 2 = 128.
    return uint32_t(sb / sa) | uint32_t(sg / sa) << 8 | uint32_t(sr / sa) << 16 | uint32_t((sa + n / 2) / n) << 24;
}

std::mutex gListLock;
std::vector<CorvaneView*> gAttached;

}  // namespace

// Safe to repeat: a view is listed at most once, and taking out one that is not listed does
// nothing, so CorvaneViewDestroy calls it for attached and unattached views alike.
void CorvaneViewListed(CorvaneView* view, bool attached) {
    std::lock_guard<std::mutex> hold(gListLock);
    auto at = std::find(gAttached.begin(), gAttached.end(), view);
    if (attached && at == gAttached.end()) gAttached.push_back(view);
    if (!attached && at != gAttached.end()) gAttached.erase(at);
}

std::vector<CorvaneView*> CorvaneAttachedViews() {
    std::lock_guard<std::mutex> hold(gListLock);
    // Returns a copy made under the lock, so a caller can walk it while views are attached or
    // detached. The copy does not keep the views alive.
    return gAttached;
}

extern "C" {

CorvaneView* CorvaneViewCreate(WrenImage* image) {
    if (!image) return nullptr;
    // The zeroed memory leaves the overlay list empty, the offsets at 0 and fitting off; only
    // fields with another starting value are set below. It must be released with free.
    auto* v = static_cast<CorvaneView*>(std::calloc(1, sizeof(CorvaneView)));
    if (!v) return nullptr;
    v->kind = 4;
    v->image = WrenImageAddRef(image);
    v->zoom = 1;
    v->checkerboard = 1;
    v->smoothing = 1;
    v->scaleX = v->scaleY = 1;
    // Ids start at 1 because addOverlay returns 0 for failure.
    v->nextOverlayId = 1;
    return v;
}

CorvaneView* CorvaneViewNew(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    WrenImage* image = WrenImageCreate(width, height, 1);
    if (!image) return nullptr;
    CorvaneView* v = CorvaneViewCreate(image);
    WrenImageFree(image);  // the view holds the image from here
    return v;
}

void CorvaneViewDestroy(CorvaneView* view) {
    if (!view) return;
    // Taken off the list before anything is freed, so the list does not hand out a dead pointer.
    CorvaneViewListed(view, false);
    WrenImageFree(view->image);
    std::free(view->overlays);
    std::free(view->drawPixels);
    std::free(view);
}

}  // extern "C"

namespace {

// Window pixels per image pixel along each axis.
double zoomX(const CorvaneView* v) { return v->zoom * v->scaleX; }
double zoomY(const CorvaneView* v) { return v->zoom * v->scaleY; }

// The offset is the window position of the image's top left corner, negative when the image is
// larger than the window: 400 columns in a window of 800 give 200 at zoom 1 and -400 at zoom 4.
void centre(CorvaneView* v) {
    v->offsetX = (v->clientWidth - v->image->width * zoomX(v)) / 2;
    v->offsetY = (v->clientHeight - v->image->height * zoomY(v)) / 2;
}

// The zoom at which the displayed image fills the window in one axis and fits in the other.
double fittingZoom(const CorvaneView* v) {
    // The display scale is counted in the size, so the result is the zoom alone. A 400 x 400 image
    // in an 800 x 600 window gives the smaller of 2 and 1.5. Empty windows give 1 instead of a
    // zero zoom.
    const double w = v->image->width * v->scaleX, h = v->image->height * v->scaleY;
    if (w <= 0 || h <= 0 || v->clientWidth <= 0 || v->clientHeight <= 0) return 1;
    return std::min(v->clientWidth / w, v->clientHeight / h);
}

// The kind must match as well as the id, so the grid calls cannot change a rectangle, nor the
// rectangle calls a grid. The pointer is good only until the next add or remove, which may move
// the array.
CorvaneOverlay* overlayOf(CorvaneView* v, int32_t id, int32_t kind) {
    if (!v) return nullptr;
    for (int32_t i = 0; i < v->overlayCount; ++i)
        if (v->overlays[i].id == id && v->overlays[i].kind == kind) return &v->overlays[i];
    return nullptr;
}

int32_t addOverlay(CorvaneView* v, const CorvaneOverlay& o) {
    if (!v) return 0;
    void* grown = std::realloc(v->overlays, sizeof(CorvaneOverlay) * size_t(v->overlayCount + 1));
    // A failed realloc leaves the old array in place, so the existing overlays survive.
    if (!grown) return 0;
    v->overlays = static_cast<CorvaneOverlay*>(grown);
    CorvaneOverlay& added = v->overlays[v->overlayCount++] = o;
    // The counter only moves forward, so removing an overlay does not free its id for a later one.
    added.id = v->nextOverlayId++;
    return added.id;
}

void removeOverlay(CorvaneView* v, int32_t id, int32_t kind) {
    CorvaneOverlay* o = overlayOf(v, id, kind);
    if (!o) return;
    const int32_t i = int32_t(o - v->overlays);
    // Closing the gap keeps the order of the rest, which is their drawing order. With four
    // overlays, removing index 1 moves two down.
    std::memmove(o, o + 1, sizeof(CorvaneOverlay) * size_t(v->overlayCount - i - 1));
    --v->overlayCount;
}

// The grey of a pixel's alpha, opaque.
uint32_t alphaAsGrey(uint32_t p) {
    const uint32_t a = p >> 24;
    return 0xFF000000u | a << 16 | a << 8 | a;
}

// Whether the window pixel (wx, wy) lies on a line of the overlay.
bool onOverlay(const CorvaneView* v, const CorvaneOverlay& o, int wx, int wy) {
    // The window pixel's centre is taken back to image coordinates, and the line widths are
    // converted too, so lines stay one window pixel thick at every zoom.
    const double ix = (wx + 0.5 - v->offsetX) / zoomX(v), iy = (wy + 0.5 - v->offsetY) / zoomY(v);
    const double px = 1 / zoomX(v), py = 1 / zoomY(v);  // one window pixel in image pixels
    if (o.kind == 1) {
        if (o.spacing <= 0) return false;
        // Style 1 leaves out every other window pixel, which makes the lines dotted.
        if (o.style == 1 && ((wx + wy) & 1)) return false;
        auto nearLine = [&](double i, double pixel) {
            // fmod keeps the sign of i, so negative remainders are raised by one spacing. At zoom
            // 4, offset 0 and spacing 8, window pixel 32 lies at 8.125, remainder 0.125, below the
            // 0.25 line width; pixel 33 at 8.375 is not on the line.
            const double m = std::fmod(i, double(o.spacing));
            return (m >= 0 ? m : m + o.spacing) < pixel;
        };
        return nearLine(ix, px) || nearLine(iy, py);
    }
    // The rectangle is left, top, right, bottom in image pixels, right and bottom exclusive; the
    // outline is drawn inside it.
    const double l = o.rect[0], t = o.rect[1], r = o.rect[2], b = o.rect[3];
    if (ix < l || ix >= r || iy < t || iy >= b) return false;
    return ix < l + px || ix >= r - px || iy < t + py || iy >= b - py;
}

}  // namespace

extern "C" {

// Rounds outwards to the whole window pixels the image touches, with right and bottom exclusive:
// offset 10.5 and a shown width of 100 give 10 to 111.
int32_t CorvaneViewImageRect(const CorvaneView* view, int32_t* rect) {
    if (!view || !rect) return 0;
    rect[0] = int32_t(std::floor(view->offsetX));
    rect[1] = int32_t(std::floor(view->offsetY));
    rect[2] = int32_t(std::ceil(view->offsetX + view->image->width * zoomX(view)));
    rect[3] = int32_t(std::ceil(view->offsetY + view->image->height * zoomY(view)));
    return 1;
}

void CorvaneViewSetClientSize(CorvaneView* view, int32_t width, int32_t height) {
    if (!view) return;
    view->clientWidth = std::max(width, 0);
    view->clientHeight = std::max(height, 0);
    // Only a fitted view follows the window's size; otherwise zoom and offset stay as they are.
    if (view->sizeToFit) {
        view->zoom = limitZoom(fittingZoom(view));
        centre(view);
    }
}

void CorvaneViewSetZoom(CorvaneView* view, double zoom) {
    if (!view) return;
    // Zero is the request to fit. The flag is kept so later size changes fit again, and
    // CorvaneViewZoomInEffect reports such a view as 0, a value that can be passed back here.
    view->sizeToFit = zoom == 0;
    view->zoom = view->sizeToFit ? limitZoom(fittingZoom(view)) : limitZoom(zoom);
    centre(view);
}

double CorvaneViewZoomInEffect(const CorvaneView* view) { return !view || view->sizeToFit ? 0 : view->zoom; }

void CorvaneViewSetDisplaySize(CorvaneView* view, int32_t width, int32_t height) {
    if (!view || width <= 0 || height <= 0 || view->image->width <= 0 || view->image->height <= 0) return;
    // A 320 x 480 image displayed as 640 x 480 gets scales 2 and 1, which zoomX and zoomY multiply
    // into the zoom.
    view->scaleX = double(width) / view->image->width;
    view->scaleY = double(height) / view->image->height;
}

void CorvaneViewSquarePixels(CorvaneView* view) {
    if (view) view->scaleX = view->scaleY = 1;
}

static void zoomAboutCentre(CorvaneView* view, double factor) {
    if (!view) return;
    const double z = limitZoom(view->zoom * factor);
    const double cx = view->clientWidth / 2.0, cy = view->clientHeight / 2.0;
    // Keeps the image point under the window's centre in place: with centre 400, offset 200 and
    // zoom 1 to 2, the offset becomes 400 - 200 * 2 = 0. The ratio uses the limited zoom, not
    // factor, so nothing shifts once a limit is reached; view->zoom must still hold the old value
    // here.
    view->offsetX = cx - (cx - view->offsetX) * z / view->zoom;
    view->offsetY = cy - (cy - view->offsetY) * z / view->zoom;
    view->zoom = z;
    // Leaves fitting mode, or the next size change would undo the zoom.
    view->sizeToFit = 0;
}

void CorvaneViewZoomIn(CorvaneView* view) { zoomAboutCentre(view, 2); }
void CorvaneViewZoomOut(CorvaneView* view) { zoomAboutCentre(view, 0.5); }

void CorvaneViewPan(CorvaneView* view, int32_t dx, int32_t dy) {
    if (!view) return;
    // Pan distances are window pixels, while CorvaneViewScrollImage takes image pixels and scales
    // them. Positive values move the view right and down, so the image goes left and up.
    view->offsetX -= dx;
    view->offsetY -= dy;
}

void CorvaneViewScrollImage(CorvaneView* view, int32_t dx, int32_t dy) {
    if (!view) return;
    view->offsetX -= dx * zoomX(view);
    view->offsetY -= dy * zoomY(view);
}

void CorvaneViewSetCheckerboard(CorvaneView* view, int32_t on) {
    if (view) view->checkerboard = on != 0;
}

void CorvaneViewSetSmoothing(CorvaneView* view, int32_t on) {
    if (view) view->smoothing = on != 0;
}

void CorvaneViewShowAlpha(CorvaneView* view, int32_t on) {
    if (view) view->showAlpha = on != 0;
}

void CorvaneViewSetDrawCallback(CorvaneView* view, void (*callback)(CorvaneView*, const int32_t*, void*), void* user) {
    if (!view) return;
    view->drawCallback = callback;
    view->drawUser = callback ? user : nullptr;
}

int32_t CorvaneViewAddGrid(CorvaneView* view, int32_t spacing, uint32_t colour, int32_t style) {
    CorvaneOverlay o{};
    o.kind = 1;
    o.spacing = spacing;
    o.colour = colour;
    o.style = style;
    return addOverlay(view, o);
}

void CorvaneViewGridSpacing(CorvaneView* view, int32_t id, int32_t spacing) {
    if (CorvaneOverlay* o = overlayOf(view, id, 1)) o->spacing = spacing;
}
void CorvaneViewGridColour(CorvaneView* view, int32_t id, uint32_t colour) {
    if (CorvaneOverlay* o = overlayOf(view, id, 1)) o->colour = colour;
}
void CorvaneViewGridStyle(CorvaneView* view, int32_t id, int32_t style) {
    if (CorvaneOverlay* o = overlayOf(view, id, 1)) o->style = style;
}
void CorvaneViewRemoveGrid(CorvaneView* view, int32_t id) { removeOverlay(view, id, 1); }

int32_t CorvaneViewAddRect(CorvaneView* view, const int32_t* rect, uint32_t colour, int32_t) {
    if (!rect) return 0;
    CorvaneOverlay o{};
    o.kind = 2;
    o.colour = colour;
    std::memcpy(o.rect, rect, sizeof o.rect);
    return addOverlay(view, o);
}

void CorvaneViewMoveRect(CorvaneView* view, int32_t id, const int32_t* rect) {
    if (CorvaneOverlay* o = overlayOf(view, id, 2); o && rect) std::memcpy(o->rect, rect, sizeof o->rect);
}
void CorvaneViewRemoveRect(CorvaneView* view, int32_t id) { removeOverlay(view, id, 2); }

WrenImage* CorvaneViewImage(const CorvaneView* view) { return view ? view->image : nullptr; }

void CorvaneViewScroll(CorvaneView* view, uint32_t message, uintptr_t wParam) {
    if (!view || (message != 0x114 && message != 0x115)) return;
    const bool horizontal = message == 0x114;
    double& offset = horizontal ? view->offsetX : view->offsetY;
    const int32_t page = horizontal ? view->clientWidth : view->clientHeight;
    // The low word is the scroll code, the high word a thumb position of 16 bits. The enumerators
    // below must keep their order, as they match the Windows scroll codes from 0.
    const int code = int(wParam & 0xFFFF), position = int((wParam >> 16) & 0xFFFF);
    enum { kLineUp, kLineDown, kPageUp, kPageDown, kThumbPosition, kThumbTrack };
    constexpr int kLine = 16;
    switch (code) {
    case kLineUp: offset += kLine; break;
    case kLineDown: offset -= kLine; break;
    case kPageUp: offset += page; break;
    case kPageDown: offset -= page; break;
    case kThumbPosition:
    // Position p puts the image's left or top edge p window pixels before the window's.
    case kThumbTrack: offset = -double(position); break;
    default: break;
    }
}

int32_t CorvaneViewImageToWindowF(const CorvaneView* view, double* x, double* y) {
    if (!view) return 0;
    if (x) *x = view->offsetX + *x * zoomX(view);
    if (y) *y = view->offsetY + *y * zoomY(view);
    return 1;
}

int32_t CorvaneViewWindowToImageF(const CorvaneView* view, double* x, double* y) {
    if (!view) return 0;
    if (x) *x = (*x - view->offsetX) / zoomX(view);
    if (y) *y = (*y - view->offsetY) / zoomY(view);
    return 1;
}

// Whole pixels stay within 32 bits however far a point lies outside.
static int32_t wholePixel(double v) {
    // Floor, not truncation, so a point at -0.5 becomes -1 and is not taken for pixel 0. NaN, the
    // one value unequal to itself, gives 0, and the clamp comes before the cast because converting
    // an out-of-range double is undefined.
    v = std::floor(v);
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

int32_t CorvaneViewImageToWindow(const CorvaneView* view, int32_t* x, int32_t* y) {
    if (!view) return 0;
    if (x) *x = wholePixel(view->offsetX + *x * zoomX(view));
    if (y) *y = wholePixel(view->offsetY + *y * zoomY(view));
    return 1;
}

int32_t CorvaneViewWindowToImage(const CorvaneView* view, int32_t* x, int32_t* y) {
    if (!view) return 0;
    if (x) *x = wholePixel((*x - view->offsetX) / zoomX(view));
    if (y) *y = wholePixel((*y - view->offsetY) / zoomY(view));
    return 1;
}

// pixels starts at window position (left, top) and stride counts bytes. Only window pixels the
// image touches are written; without the checkerboard the buffer must already hold what lies
// behind, as the image is blended onto it.
void CorvaneViewRender(const CorvaneView* view, uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                       int32_t left, int32_t top) {
    if (!view || !pixels || width <= 0 || height <= 0) return;
    const WrenImage* im = view->image;
    if (!im->pixels || im->width <= 0 || im->height <= 0) return;
    int32_t r[4];
    CorvaneViewImageRect(view, r);
    const int x0 = std::max(r[0], left), x1 = std::min(r[2], left + width);
    const int y0 = std::max(r[1], top), y1 = std::min(r[3], top + height);
    if (x0 >= x1 || y0 >= y1) return;
    const double zx = zoomX(view), zy = zoomY(view);
    const bool average = view->smoothing && (zx < 1 || zy < 1);
    // Image column of a window position, limited to the image.
    auto column = [&](double wx) { return std::clamp(int(std::floor((wx - view->offsetX) / zx)), 0, im->width - 1); };
    auto row = [&](double wy) { return std::clamp(int(std::floor((wy - view->offsetY) / zy)), 0, im->height - 1); };
    // The image columns of each window column, worked out once for all rows:
    // the column under its centre, or the span it covers when averaging.
    const int n = x1 - x0;
    std::vector<int32_t> columns(size_t(average ? 2 * n : n));
    for (int i = 0; i < n; ++i) {
        const int wx = x0 + i;
        if (average) {
            columns[2 * i] = column(wx);
            // The tiny step back keeps the span from taking in the next column, and + 1 makes its
            // end exclusive. At zoom 0.5 and offset 0, window column 3 covers 6 up to 8. Clamping
            // leaves at least one column, so boxMean gets no empty box.
            columns[2 * i + 1] = column(wx + 1 - 1e-9) + 1;
        } else {
            columns[i] = column(wx + 0.5);
        }
    }
    // Options read once: the stores into the pixels could alias them.
    const bool overlays = view->overlayCount > 0, checkerboard = view->checkerboard, showAlpha = view->showAlpha;
    for (int wy = y0; wy < y1; ++wy) {
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + ptrdiff_t(wy - top) * stride) +
                    (x0 - left);
        const uint32_t* source = imageRow(im, row(wy + 0.5));
        const int iy0 = row(wy), iy1 = row(wy + 1 - 1e-9) + 1;
        // Cells are counted from the window's origin, not the image's or the buffer's, so the
        // pattern stays put while panning and separately drawn parts join up.
        const int checkerRow = wy >> kCheckerShift;
        if (!average && !overlays && !showAlpha) {
            // The common case on its own: one image pixel per window pixel.
            // Opaque and clear pixels, the most of a picture, need no blend.
            for (int i = 0; i < n; ++i) {
                const uint32_t p = source[columns[i]], alpha = p >> 24;
                if (alpha == 255) {
                    out[i] = p;
                } else if (checkerboard) {
                    const uint32_t under = (((x0 + i) >> kCheckerShift) + checkerRow) & 1 ? kCheckerDark : kCheckerLight;
                    out[i] = alpha ? over(p, under) : under;
                } else if (alpha) {
                    out[i] = over(p, out[i]);
                }
            }
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const int wx = x0 + i;
            uint32_t p = average ? boxMean(im, columns[2 * i], iy0, columns[2 * i + 1], iy1) : source[columns[i]];
            // The alpha is turned to grey after averaging, so a shrunken view shows the mean
            // alpha.
            if (showAlpha) p = alphaAsGrey(p);
            uint32_t& d = out[i];
            d = over(p, !checkerboard ? d : ((wx >> kCheckerShift) + checkerRow) & 1 ? kCheckerDark : kCheckerLight);
            // Overlays go on last, in the order they were added, so later ones cover earlier ones.
            if (overlays)
                for (int32_t o = 0; o < view->overlayCount; ++o)
                    if (onOverlay(view, view->overlays[o], wx, wy)) d = over(view->overlays[o].colour, d);
        }
    }
}

// Tells whether drawing the area hides whatever lay behind the image's part of it. The
// checkerboard and the alpha view put opaque pixels everywhere, and an area off the image draws
// nothing, so these give 1 without reading pixels.
int32_t CorvaneViewCoversOpaque(const CorvaneView* view, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!view || view->checkerboard || view->showAlpha) return 1;
    const WrenImage* im = view->image;
    if (!im->pixels || im->width <= 0 || im->height <= 0) return 1;
    int32_t r[4];
    CorvaneViewImageRect(view, r);
    left = std::max(left, r[0]);
    top = std::max(top, r[1]);
    right = std::min(right, r[2]);
    bottom = std::min(bottom, r[3]);
    if (left >= right || top >= bottom) return 1;
    // Every image pixel a window pixel of the area shows: the one under its
    // centre, or all it covers when averaging (as the drawing picks them).
    const double zx = zoomX(view), zy = zoomY(view);
    const bool average = view->smoothing && (zx < 1 || zy < 1);
    auto column = [&](double wx) { return std::clamp(int(std::floor((wx - view->offsetX) / zx)), 0, im->width - 1); };
    auto row = [&](double wy) { return std::clamp(int(std::floor((wy - view->offsetY) / zy)), 0, im->height - 1); };
    const double first = average ? 0 : 0.5, last = average ? 1e-9 : 0.5;
    // Here both ends are inclusive, unlike the spans in CorvaneViewRender. At zoom 1 and offset 0,
    // left 0 and right 4 read columns 0 to 3. The choice of average must stay the same as in the
    // drawing, or the answer would cover other pixels than those shown.
    const int c0 = column(left + first), c1 = column(right - last), r0 = row(top + first), r1 = row(bottom - last);
    for (int y = r0; y <= r1; ++y) {
        const uint32_t* p = imageRow(im, y);
        for (int x = c0; x <= c1; ++x)
            if ((p[x] >> 24) != 255) return 0;
    }
    return 1;
}

}  // extern "C"
