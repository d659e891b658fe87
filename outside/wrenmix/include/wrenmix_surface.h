// wrenmix: surfaces that another library shows (the video processor's program
// frames), reached from any module or thread through a 32-bit handle of the
// hostkit handle table, and the display lock that guards them.
#pragma once
#include <stdint.h>

#include "wrenmix.h"

#ifdef __cplusplus
extern "C" {
#endif

// The handle table kind of a WrenSurface.
#define WREN_SURFACE_KIND 0x46525557u

// A surface as its owner registers it (hkHandleRegister with WREN_SURFACE_KIND).
// The image stays valid until the owner releases the handle; changed is called,
// on the thread that reports the change, after a client wrote into the image.
struct WrenSurface {
    struct WrenImage* image;
    void (*changed)(void* context, struct WrenSurface* surface);
    void* context;
};

// 13 and 14: enter and leave the recursive display lock. Whoever writes into or
// reads a surface holds it; the owner holds it while it shows the surface.
void WrenDisplayLock(void);
void WrenDisplayUnlock(void);
// 255: a view of the whole surface of a handle (freed with 106); NULL for an
// unknown handle.
struct WrenImage* WrenSurfaceView(uint32_t handle);
// 253: a view of the part (x, y, width, height) of the surface, clipped to it; NULL
// for an unknown handle or a part outside the surface.
struct WrenImage* WrenSurfaceViewAt(uint32_t handle, int32_t x, int32_t y, int32_t width, int32_t height);
// 257: tells the surface's owner that the surface named by the output record (a
// 4-byte place holding its handle) changed; 1 when the owner was told.
int WrenSurfaceChanged(const uint32_t* outputRecord);

#ifdef __cplusplus
}
#endif
