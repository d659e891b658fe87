// Images and planes for the engine's tests.
#pragma once
#include <cstdint>
#include <memory>

#include "corvane_plane.h"
#include "paint_engine.h"
#include "wrenmix.h"

namespace engine_test {

struct ImageDeleter {
    void operator()(WrenImage* image) const { WrenImageFree(image); }
};
using Image = std::unique_ptr<WrenImage, ImageDeleter>;

struct PlaneDeleter {
    void operator()(CorvanePlane* plane) const { CorvanePlaneFree(plane); }
};
using Plane = std::unique_ptr<CorvanePlane, PlaneDeleter>;

struct EngineDeleter {
    void operator()(PaintEngine* engine) const { PaintEngineDestroy(&engine); }
};
using Engine = std::unique_ptr<PaintEngine, EngineDeleter>;

inline Image filledImage(int w, int h, uint32_t pixel) {
    Image im(WrenImageCreate(w, h, 1));
    WrenImageFillPixel(im.get(), pixel);
    return im;
}

inline uint32_t& pixel(WrenImage* im, int x, int y) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride + x * 4);
}

inline uint8_t& byteAt(CorvanePlane* p, int x, int y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

inline Plane filledPlane(int w, int h, uint8_t value) {
    Plane p(CorvanePlaneCreate(w, h));
    CorvanePlaneFill(p.get(), value);
    return p;
}

}  // namespace engine_test
