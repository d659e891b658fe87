// Overlay rectangles and the zoom of window views, and the composition of what a
// view's window shows: image (zoomed, by channel), backdrop, overlays.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "window_view_list.h"
#include "wrenmix_backdrop.h"
#include "wrenmix_overlay.h"

namespace wrenmix {

namespace {

// The two corners are kept as given, in page coordinates and in either order; the composition
// sorts them and counts both as inside.
struct Overlay {
    int32_t rect[4];
    uint32_t pixel;  // 0xFFRRGGBB
    int32_t kind;
    bool shown;
};

// What a view has beyond its own struct. A view without an entry behaves as these defaults say, so
// the getters only look up, while the setters and WrenOverlayCreate add an entry on first use.
struct ViewExtras {
    int32_t zoom = 0;
    int32_t centreX = 0, centreY = 0;
    int32_t channel = 0;
    std::vector<Overlay> overlays;
    bool dirty = false;
};

// Shared by all threads under ViewListLock: hold it for as long as the map, or a pointer got from
// find, is in use.
std::map<const WrenWindowView*, ViewExtras>& extras() {
    static std::map<const WrenWindowView*, ViewExtras> m;
    return m;
}

ViewExtras* find(const WrenWindowView* v) {
    auto it = extras().find(v);
    return it == extras().end() ? nullptr : &it->second;
}

// The page column (or row) at the window's left (or top) edge under the zoom.
int32_t zoomStart(int32_t centre, int32_t extent, int32_t factor) {
    // At extent 1000 and factor 2, 500 page columns are shown: centre 600 starts at 350, while
    // centre 900 would start at 650 and is held at 500 so that the view stays on the page.
    const int32_t shown = extent / factor;
    return std::clamp(centre - shown / 2, 0, std::max(extent - shown, 0));
}

struct Mapping {
    int32_t factor;
    int32_t left, top;  // page point at the window's 0, 0
    int32_t toPage(int32_t w, int32_t start) const {
        // Rounds down for negative w too. With factor 3, -1 to -3 give start - 1 and -4 gives
        // start - 2; plain division would put -1 in the same page pixel as 0.
        return start + (w >= 0 ? w / factor : -((-w + factor - 1) / factor));
    }
};

Mapping mappingOf(const WrenWindowView* v, const ViewExtras* e) {
    if (e && e->zoom > 0) {
        // Level 1 doubles, level 2 triples. While zoomed, the centre alone decides what is shown
        // and the scroll origin has no effect.
        const int32_t f = e->zoom + 1;
        return Mapping{f, zoomStart(e->centreX, v->width, f), zoomStart(e->centreY, v->height, f)};
    }
    return Mapping{1, v->originX, v->originY};
}

uint32_t pixelOf(uint32_t colour) {
    // Swaps red and blue and makes the pixel opaque: 0x000000FF, red in the low byte, becomes
    // 0xFFFF0000.
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace

// The map is keyed by address, so this must run when a view goes away; otherwise a new view at the
// same address would inherit its zoom and overlays.
void ForgetViewExtras(const WrenWindowView* view) {
    std::lock_guard<std::mutex> g(ViewListLock());
    extras().erase(view);
}

// Yields the first window pixel of the magnified page pixel. With factor 3 and left 10, page
// column 12 gives 6, and WindowToPage takes 6, 7 and 8 back to 12.
void PageToWindow(const WrenWindowView* v, int32_t* x, int32_t* y) {
    std::lock_guard<std::mutex> g(ViewListLock());
    const Mapping m = mappingOf(v, find(v));
    if (x) *x = (*x - m.left) * m.factor;
    if (y) *y = (*y - m.top) * m.factor;
}

void WindowToPage(const WrenWindowView* v, int32_t* x, int32_t* y) {
    std::lock_guard<std::mutex> g(ViewListLock());
    const Mapping m = mappingOf(v, find(v));
    if (x) *x = m.toPage(*x, m.left);
    if (y) *y = m.toPage(*y, m.top);
}

// Reads and clears the flag in one locked step, so a change is reported to one caller only.
int TakeOverlayChange(const WrenWindowView* v) {
    std::lock_guard<std::mutex> g(ViewListLock());
    ViewExtras* e = find(v);
    if (!e || !e->dirty) return 0;
    e->dirty = false;
    return 1;
}

}  // namespace wrenmix

using wrenmix::extras;

extern "C" {

int32_t WrenOverlayCreate(WrenWindowView* v, const int32_t* rect, uint32_t colour, int32_t kind) {
    if (!v || !rect) return -1;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    auto& list = extras()[v].overlays;
    if (list.size() >= WREN_OVERLAYS_PER_VIEW) return -1;
    // New overlays start hidden, so nothing needs repainting yet. The handle is the index in the
    // list, which holds because entries are only appended.
    list.push_back(wrenmix::Overlay{{rect[0], rect[1], rect[2], rect[3]}, wrenmix::pixelOf(colour), kind, false});
    return int32_t(list.size() - 1);
}

int32_t WrenOverlayMove(WrenWindowView* v, int32_t handle, const int32_t* rect) {
    if (!v || !rect) return 0;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    wrenmix::ViewExtras* e = wrenmix::find(v);
    if (!e || handle < 0 || size_t(handle) >= e->overlays.size()) return 0;
    wrenmix::Overlay& o = e->overlays[size_t(handle)];
    if (std::equal(rect, rect + 4, o.rect)) return 1;
    std::copy(rect, rect + 4, o.rect);
    // Moving a hidden overlay changes nothing on screen, so it asks for no repaint.
    if (o.shown) e->dirty = true;
    return 1;
}

int32_t WrenOverlayShow(WrenWindowView* v, int32_t handle, int32_t code) {
    if (!v) return 0;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    wrenmix::ViewExtras* e = wrenmix::find(v);
    if (!e || handle < 0 || size_t(handle) >= e->overlays.size()) return 0;
    wrenmix::Overlay& o = e->overlays[size_t(handle)];
    bool shown;
    // The code is relative to the kind given at creation: for kind 4, 5 shows and 6 hides. Other
    // codes return 0 and change nothing.
    if (code == o.kind + 1) shown = true;
    else if (code == o.kind + 2) shown = false;
    else return 0;
    if (shown != o.shown) e->dirty = true;
    o.shown = shown;
    return 1;
}

int32_t WrenOverlayCount(const WrenWindowView* v) {
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    const wrenmix::ViewExtras* e = wrenmix::find(v);
    return e ? int32_t(e->overlays.size()) : 0;
}

int32_t WrenOverlayIsShown(const WrenWindowView* v, int32_t handle) {
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    const wrenmix::ViewExtras* e = wrenmix::find(v);
    if (!e || handle < 0 || size_t(handle) >= e->overlays.size()) return 0;
    return e->overlays[size_t(handle)].shown ? 1 : 0;
}

int32_t WrenWindowViewSetZoom(WrenWindowView* v, int32_t level) {
    if (!v) return 0;
    level = std::clamp(level, 0, WREN_ZOOM_LEVELS - 1);
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    extras()[v].zoom = level;
    return level;
}

int32_t WrenWindowViewZoom(const WrenWindowView* v) {
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    const wrenmix::ViewExtras* e = wrenmix::find(v);
    return e ? e->zoom : 0;
}

void WrenWindowViewSetZoomCentre(WrenWindowView* v, int32_t x, int32_t y) {
    if (!v) return;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    wrenmix::ViewExtras& e = extras()[v];
    e.centreX = x;
    e.centreY = y;
}

void WrenWindowViewSetChannel(WrenWindowView* v, int32_t channel) {
    if (!v) return;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    extras()[v].channel = channel == 1 ? 1 : 0;
}

int32_t WrenWindowViewChannel(const WrenWindowView* v) {
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    const wrenmix::ViewExtras* e = wrenmix::find(v);
    return e ? e->channel : 0;
}

void WrenWindowViewSizeToWindow(WrenWindowView* v, int32_t* width, int32_t* height) {
    if (!v) return;
    const int32_t f = WrenWindowViewZoom(v) + 1;
    if (width) *width *= f;
    if (height) *height *= f;
}

// x and y are the window point that lands in out's first pixel, and stride is in bytes. Bad
// arguments return 0 before anything is written.
int32_t WrenWindowViewCompose(WrenWindowView* v, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out,
                              int32_t stride) {
    if (!v || !v->image || !v->image->pixels || !out || width <= 0 || height <= 0 || stride < width * 4) return 0;
    const WrenImage* im = v->image;
    const int slot = wrenmix::ViewOverlaySlot(v);
    const WrenImage* backdrop = slot >= 0 ? WrenBackdrop(slot) : nullptr;
    if (backdrop && !backdrop->pixels) backdrop = nullptr;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    const wrenmix::ViewExtras* e = wrenmix::find(v);
    const wrenmix::Mapping m = wrenmix::mappingOf(v, e);
    const bool alpha = e && e->channel == 1;
    auto row = [&](int32_t r) { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + ptrdiff_t(r) * stride); };
    // The image, sampled at the page point of each window pixel.
    std::vector<int32_t> columns(static_cast<size_t>(width));
    // The page column is the same for each row, so the division is done once per column.
    for (int32_t c = 0; c < width; ++c) {
        columns[size_t(c)] = m.toPage(x + c, m.left);
    }
    for (int32_t r = 0; r < height; ++r) {
        uint32_t* o = row(r);
        const int32_t py = m.toPage(y + r, m.top);
        const bool rowIn = py >= 0 && py < im->height;
        const uint32_t* src = rowIn ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) +
                                                                          ptrdiff_t(py) * im->stride)
                                    : nullptr;
        const uint32_t* over = backdrop && rowIn && py < backdrop->height
                                   ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(backdrop->pixels) +
                                                                       ptrdiff_t(py) * backdrop->stride)
                                   : nullptr;
        // At factor 1 neighbouring window pixels are neighbouring page pixels, which is what
        // allows a row to be copied in one block.
        if (m.factor == 1 && !over && !alpha) {
            // Unzoomed, nothing keyed over it: the row's part inside the image is a copy.
            const int32_t first = std::clamp(-columns[0], 0, width);
            // With columns[0] at -5, an image 60 wide and a width of 100, first is 5 and last 65:
            // 60 pixels are copied and both sides cleared. A row outside the image has last equal
            // to first and is cleared whole.
            const int32_t last = src ? std::clamp(im->width - columns[0], first, width) : first;
            std::fill(o, o + first, 0u);
            if (last > first) std::memcpy(o + first, src + columns[size_t(first)], size_t(last - first) * 4);
            std::fill(o + last, o + width, 0u);
            continue;
        }
        for (int32_t c = 0; c < width; ++c) {
            const int32_t px = columns[size_t(c)];
            if (!src || px < 0 || px >= im->width) {
                o[c] = 0;
                continue;
            }
            uint32_t p = src[px];
            // A keyed backdrop pixel replaces the image pixel outright, without blending. This
            // precedes the channel step, so the alpha shown there is the backdrop's.
            if (over && px < backdrop->width && (over[px] >> 24)) p = over[px];
            // Shows alpha as opaque grey: 0x80 becomes 0xFF808080.
            if (alpha) p = 0xFF000000u | (p >> 24) * 0x010101u;
            o[c] = p;
        }
    }
    // The shown overlays over it, in window coordinates.
    if (e) {
        // Drops points outside the composed rectangle. The outline needs this, since its edges l,
        // t, rr and b are not clipped and may lie outside.
        auto plot = [&](int32_t wx, int32_t wy, uint32_t p) {
            if (wx >= x && wx < x + width && wy >= y && wy < y + height) row(wy - y)[wx - x] = p;
        };
        // Drawn in order of creation, so a later overlay covers an earlier one.
        for (const wrenmix::Overlay& ov : e->overlays) {
            if (!ov.shown) continue;
            const int32_t l = (std::min(ov.rect[0], ov.rect[2]) - m.left) * m.factor;
            const int32_t t = (std::min(ov.rect[1], ov.rect[3]) - m.top) * m.factor;
            const int32_t rr = (std::max(ov.rect[0], ov.rect[2]) - m.left) * m.factor;
            const int32_t b = (std::max(ov.rect[1], ov.rect[3]) - m.top) * m.factor;
            const int32_t cl = std::max(l, x), cr = std::min(rr, x + width - 1);
            const int32_t ct = std::max(t, y), cb = std::min(b, y + height - 1);
            if (cl > cr || ct > cb) continue;
            if (ov.kind & WREN_OVERLAY_FILLED) {
                for (int32_t wy = ct; wy <= cb; ++wy)
                    for (int32_t wx = cl; wx <= cr; ++wx) plot(wx, wy, ov.pixel);
                continue;
            }
            // The clipped ranges bound the loops, while the edges keep their true places: an
            // outline cut by the composed rectangle shows no false border along the cut.
            for (int32_t wx = cl; wx <= cr; ++wx) {
                plot(wx, t, ov.pixel);
                plot(wx, b, ov.pixel);
            }
            for (int32_t wy = ct; wy <= cb; ++wy) {
                plot(l, wy, ov.pixel);
                plot(rr, wy, ov.pixel);
            }
        }
    }
    return 1;
}

}  // extern "C"
