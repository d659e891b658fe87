// Views of surfaces named by handle, their change notices and the display lock.
#include "wrenmix_surface.h"

#include <mutex>

#include "hostkit.h"

namespace {

std::recursive_mutex& displayLock() {
    static std::recursive_mutex m;
    return m;
}

WrenSurface* surfaceOf(uint32_t handle) {
    auto* s = static_cast<WrenSurface*>(hkHandleResolve(handle, WREN_SURFACE_KIND));
    return s && s->image ? s : nullptr;
}

}  // namespace

extern "C" {

void WrenDisplayLock(void) { displayLock().lock(); }
void WrenDisplayUnlock(void) { displayLock().unlock(); }

WrenImage* WrenSurfaceView(uint32_t handle) {
    WrenSurface* s = surfaceOf(handle);
    return s ? WrenViewCreate(s->image) : nullptr;
}

WrenImage* WrenSurfaceViewAt(uint32_t handle, int32_t x, int32_t y, int32_t width, int32_t height) {
    WrenImage* v = WrenSurfaceView(handle);
    if (v && !WrenViewRestrict(v, x, y, width, height)) {
        WrenImageFree(v);
        return nullptr;
    }
    return v;
}

int WrenSurfaceChanged(const uint32_t* outputRecord) {
    if (!outputRecord) return 0;
    WrenSurface* s = surfaceOf(*outputRecord);
    if (!s) return 0;
    if (s->changed) s->changed(s->context, s);
    return 1;
}

}  // extern "C"
