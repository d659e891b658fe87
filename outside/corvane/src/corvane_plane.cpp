/*
 * Allocates byte planes, moves them to and from single channels of a 32-bit image, and mixes
 * pixels or whole images by a fraction. Both channel directions run through one template, which
 * locks the image, hands each row of the common area to a small loop and unlocks again. Mixing
 * turns the fraction into 16-bit fixed point once, then treats the four channels alike, alpha
 * included.
 */
#include "corvane_plane.h"

#include <cstdlib>
#include <algorithm>

namespace {

constexpr int kFractionOne = 1 << 16;

// The result lies in 0..65536, so mix needs no range checks of its own; 0.5 becomes 32768.
int fixedFraction(double fraction) {
    if (!(fraction > 0)) return 0;  // also NaN
    if (fraction >= 1) return kFractionOne;
    return int(fraction * kFractionOne + 0.5);
}

uint32_t mix(uint32_t from, uint32_t to, int f) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int a = int((from >> sh) & 255), b = int((to >> sh) & 255);
        // The added half takes the sign of the difference because integer division truncates
        // towards zero. At f = 32768, 0 towards 255 gives 128 and 255 towards 0 gives 127. At
        // 65536 the result is exactly b.
        int v = a + (((b - a) * f + (b >= a ? kFractionOne / 2 : -kFractionOne / 2)) / kFractionOne);
        out |= uint32_t(v) << sh;
    }
    return out;
}

uint8_t* planeRow(const CorvanePlane* p, int y) { return p->rows + ptrdiff_t(y) * p->pitch; }
uint32_t* lockedRow(uint8_t* base, int32_t stride, int y) {
    return reinterpret_cast<uint32_t*>(base + ptrdiff_t(y) * stride);
}

// A plane and the image's pixels locked over their common area.
template <class Work>
int32_t overPlaneAndImage(const CorvanePlane* plane, WrenImage* image, int32_t channel, Work work) {
    if (!plane || !image || channel < 0 || channel > 3) return 0;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image, nullptr)) return 0;
    const int w = std::min(li.width, plane->width), h = std::min(li.height, plane->height);
    const int shift = 8 * channel;
    for (int y = 0; y < h; ++y) work(lockedRow(li.base, li.stride, y), planeRow(plane, y), w, shift);
    WrenImageUnlock(&li);
    return 1;
}

}  // namespace

extern "C" {

CorvanePlane* CorvanePlaneCreate(int32_t width, int32_t height) {
    // The bytes start at zero and share the record's allocation, so one free releases both.
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
    // One block: the record, then the bytes.
    auto* p = static_cast<CorvanePlane*>(std::calloc(1, sizeof(CorvanePlane) + size_t(width) * size_t(height)));
    if (!p) return nullptr;
    p->rows = reinterpret_cast<uint8_t*>(p + 1);
    p->width = width;
    p->height = height;
    p->pitch = width;
    return p;
}

void CorvanePlaneFree(CorvanePlane* plane) { std::free(plane); }

int32_t CorvaneChannelToPlane(CorvanePlane* plane, WrenImage* image, int32_t channel) {
    return overPlaneAndImage(plane, image, channel, [](uint32_t* px, uint8_t* bytes, int w, int shift) {
        for (int x = 0; x < w; ++x) bytes[x] = uint8_t(px[x] >> shift);
    });
}

int32_t CorvanePlaneToChannel(WrenImage* image, const CorvanePlane* plane, int32_t channel) {
    return overPlaneAndImage(plane, image, channel, [](uint32_t* px, uint8_t* bytes, int w, int shift) {
        // Channel 2 gives a shift of 16 and the mask 0xFF00FFFF, so the other three channels
        // survive.
        const uint32_t keep = ~(0xFFu << shift);
        for (int x = 0; x < w; ++x) px[x] = (px[x] & keep) | uint32_t(bytes[x]) << shift;
    });
}

int32_t CorvanePlaneToRed(WrenImage* image, const CorvanePlane* plane) { return CorvanePlaneToChannel(image, plane, 2); }
int32_t CorvanePlaneToGreen(WrenImage* image, const CorvanePlane* plane) { return CorvanePlaneToChannel(image, plane, 1); }
int32_t CorvanePlaneToBlue(WrenImage* image, const CorvanePlane* plane) { return CorvanePlaneToChannel(image, plane, 0); }

uint32_t CorvaneBackgroundColour(void) { return 0xFF000000u; }

uint32_t CorvaneMixPixels(uint32_t from, uint32_t to, double fraction) { return mix(from, to, fixedFraction(fraction)); }

int32_t CorvaneMixImages(WrenImage* target, WrenImage* from, double fraction) {
    if (!target || !from) return 0;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, target, from)) return 0;
    const int f = fixedFraction(fraction);
    for (int y = 0; y < li.height; ++y) {
        uint32_t* t = lockedRow(li.base, li.stride, y);
        const uint32_t* s = lockedRow(li.secondBase, li.secondStride, y);
        // The target is the far end of the mix: fraction 0 replaces it with the other image, 1
        // leaves it as it was.
        for (int x = 0; x < li.width; ++x) t[x] = mix(s[x], t[x], f);
    }
    WrenImageUnlock(&li);
    return 1;
}

}  // extern "C"
