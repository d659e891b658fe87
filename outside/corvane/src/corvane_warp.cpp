// Quadrilaterals with double corners: the utility library's quadrilateral code.
#include "corvane_warp.h"

extern "C" {

int32_t CorvaneQuadUsable(const double* x, const double* y) { return WrenQuadUsableXY(x, y); }

int32_t CorvaneQuadWarp(WrenImage* destination, const WrenImage* source, int32_t, const double* x, const double* y) {
    return WrenQuadWarpImageXY(destination, source, x, y);
}

}  // extern "C"
