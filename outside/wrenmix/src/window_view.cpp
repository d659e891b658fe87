// Whole-image scaling and the platform-free side of window views: their list,
// image and coordinates.
#include <map>
#include <mutex>

#include "wrenmix_backdrop.h"
#include "wrenmix_scale.h"
#include "wrenmix_view.h"
#include "window_view_list.h"

namespace wrenmix {

std::mutex& ViewListLock() {
    static std::mutex m;
    return m;
}
WrenWindowView*& ViewListHead() {
    static WrenWindowView* head = nullptr;
    return head;
}

namespace {
std::map<const WrenWindowView*, int>& overlaySlots() {
    static std::map<const WrenWindowView*, int> m;
    return m;
}
}  // namespace

int SetViewOverlaySlot(const WrenWindowView* view, int32_t slot) {
    if (!view || slot < -1 || slot >= WREN_BACKDROP_SLOTS) return 0;
    std::lock_guard<std::mutex> g(ViewListLock());
    if (slot < 0) overlaySlots().erase(view);
    else overlaySlots()[view] = slot;
    return 1;
}

int ViewOverlaySlot(const WrenWindowView* view) {
    std::lock_guard<std::mutex> g(ViewListLock());
    auto it = overlaySlots().find(view);
    return it == overlaySlots().end() ? -1 : it->second;
}

}  // namespace wrenmix

extern "C" {

int WrenImageScale(WrenImage* dst, const WrenImage* src) {
    if (!dst || !src || !dst->pixels || !src->pixels || dst->width <= 0 || src->width <= 0) return 0;
    if (dst->width == src->width && dst->height == src->height) return WrenImageCopy(dst, src);
    WrenScaler* s = WrenScalerCreate(src->width, src->height, dst->width, dst->height);
    if (!s) return 0;
    WrenScalerStart(s, 0, 0, dst->width);
    int sy = 0, ty = 0;
    while (ty < dst->height) {
        const auto* row = reinterpret_cast<const uint8_t*>(src->pixels) + ptrdiff_t(sy < src->height ? sy : src->height - 1) * src->stride;
        WrenCopy(WrenScalerInput(s), row, size_t(src->width) * 4);
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst->pixels) + ptrdiff_t(ty) * dst->stride);
        WrenScalerStep(out, 0, s);
        if (s->produced) ++ty;
        if (s->consumed) ++sy;
        if (sy > src->height + 1) break;  // never more rows than the source has
    }
    WrenScalerFree(s);
    return ty == dst->height ? 1 : 0;
}

WrenWindowView* WrenWindowViewCreate(int32_t width, int32_t height, int32_t) {
    WrenImage* im = WrenImageCreate(width, height, 1);
    if (!im) return nullptr;
    auto* v = static_cast<WrenWindowView*>(WrenAlloc(sizeof(WrenWindowView)));
    if (!v) {
        WrenImageFree(im);
        return nullptr;
    }
    v->kind = 3;
    v->width = width;
    v->height = height;
    v->image = im;
    std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
    v->next = wrenmix::ViewListHead();
    wrenmix::ViewListHead() = v;
    return v;
}

void WrenWindowViewFree(WrenWindowView* v) {
    if (!v) return;
    wrenmix::ForgetViewExtras(v);
    {
        std::lock_guard<std::mutex> g(wrenmix::ViewListLock());
        wrenmix::overlaySlots().erase(v);
        for (WrenWindowView** p = &wrenmix::ViewListHead(); *p; p = &(*p)->next)
            if (*p == v) {
                *p = v->next;
                break;
            }
    }
    WrenImageFree(v->image);
    WrenFree(v);
}

void WrenWindowViewAttach(WrenWindowView* v, void* window) {
    if (v) v->window = window;
}

WrenImage* WrenWindowViewImage(WrenWindowView* v) { return v ? v->image : nullptr; }

void WrenWindowViewConvertRect(WrenWindowView* v, int32_t* r, int32_t direction) {
    if (!v || !r) return;
    auto convert = direction ? wrenmix::WindowToPage : wrenmix::PageToWindow;
    convert(v, &r[0], &r[1]);
    convert(v, &r[2], &r[3]);
}

void WrenWindowViewPointToWindow(WrenWindowView* v, int32_t* x, int32_t* y) {
    if (v) wrenmix::PageToWindow(v, x, y);
}

void WrenWindowViewScrolling(WrenWindowView* v, int32_t on) {
    if (!v) return;
    v->scrolling = on != 0;
    if (!on) v->originX = v->originY = 0;
}

void WrenWindowViewScrollTo(WrenWindowView* v, int32_t x, int32_t y) {
    if (!v || !v->scrolling) return;
    v->originX = x;
    v->originY = y;
}


}  // extern "C"
