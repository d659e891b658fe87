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

// PaintEngineDestroy wants the address of a pointer, so it is given that of the deleter's own
// parameter; the owning unique_ptr is not touched.
struct EngineDeleter {
    void operator()(PaintEngine* engine) const { PaintEngineDestroy(&engine); }
};
using Engine = std::unique_ptr<PaintEngine, EngineDeleter>;

inline Image filledImage(int w, int h, uint32_t pixel) {
    Image im(WrenImageCreate(w, h, 1));
    WrenImageFillPixel(im.get(), pixel);
    return im;
}

// Returns a reference, so tests both read and write through it. The stride counts bytes, hence the
// detour over uint8_t; the coordinates are not checked.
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

#include "paint_brush.h"

namespace engine_test {

// A brush of a size x size tip: a disc of value (hard, round) or a full square.
struct Brush {
    Plane tip;
    BrushStrokeParams params{};
    Brush(int size, uint8_t value, bool round = true, double spacing = 25, uint32_t edge = 1, bool soft = false) {
        tip.reset(CorvanePlaneCreate(size, size));
        const double r = size / 2.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Measured from the pixel's centre. For size 4 the radius is 2: the corner pixel
                // has 2.25 + 2.25 = 4.5, above 4, and stays empty, while its neighbour has 2.5 and
                // is filled.
                const double dx = x + 0.5 - r, dy = y + 0.5 - r;
                byteAt(tip.get(), x, y) = !round || dx * dx + dy * dy <= r * r ? value : 0;
            }
        // Only borrowed: tip keeps the ownership, so the Brush must outlive each use of its
        // params.
        params.tipCopy = tip.get();
        params.opacity = 255;
        params.edgeMode = edge;
        params.spacing = spacing;
        params.softFlag = soft ? 1 : 0;
        params.halfWidth = size / 2;
        params.halfHeight = size / 2;
    }
};

// Coordinates become 16.16 fixed point, 1.5 giving 98304, and must stay below 32768 to fit. The
// pressure is likewise shifted up by 16 bits.
inline PaintStrokePoint strokePoint(double x, double y, uint32_t pressure = 255) {
    return {int32_t(x * 65536), int32_t(y * 65536), pressure << 16};
}

}  // namespace engine_test
