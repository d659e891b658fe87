// Straight-alpha blending of images with an opacity.
#include <algorithm>

#include "wrenmix_blend.h"

namespace {

template <class T>
struct Table {
    T cell[256][256];
};

template <class T, class F>
constexpr Table<T> build(F f) {
    Table<T> t{};
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) t.cell[a][c] = T(f(a, c));
    return t;
}

// a x c / 255 rounded; a x c x 256 / 255 rounded; the part of alpha c left
// under alpha a; the weights (source high byte, destination low byte) of an
// over of alpha a with remaining alpha c, halves rounded up.
constexpr Table<uint8_t> kMultiply = build<uint8_t>([](int a, int c) { return (a * c + 127) / 255; });
constexpr Table<uint16_t> kProduct = build<uint16_t>([](int a, int c) { return (a * c * 256 + 127) / 255; });
constexpr Table<uint8_t> kRemaining = build<uint8_t>([](int a, int c) { return c * (255 - a) / 255; });
constexpr Table<uint16_t> kWeight = build<uint16_t>([](int a, int c) {
    if (a + c > 255) return a << 8 | (255 - a);
    if (a + c == 0) return 0;
    const int w = (2 * 255 * a + (a + c)) / (2 * (a + c));
    return w << 8 | (255 - w);
});

inline uint32_t over(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t da = d >> 24;
    if (da == 0 || a == 255) return (s & 0xFFFFFFu) | a << 24;
    // Over an opaque pixel the weights are a and 255 - a and the result is opaque.
    const uint32_t r = da == 255 ? 255 - a : kRemaining.cell[a][da];
    const uint32_t w = da == 255 ? (a << 8 | (255 - a)) : kWeight.cell[a][r];
    const uint16_t* ws = kProduct.cell[w >> 8];
    const uint16_t* wd = kProduct.cell[w & 255];
    const uint32_t b = (uint32_t(ws[s & 255]) + wd[d & 255]) >> 8;
    const uint32_t g = (uint32_t(ws[(s >> 8) & 255]) + wd[(d >> 8) & 255]) >> 8;
    const uint32_t rr = (uint32_t(ws[(s >> 16) & 255]) + wd[(d >> 16) & 255]) >> 8;
    return b | g << 8 | rr << 16 | (a + r) << 24;
}

uint32_t* rowOf(const WrenImage* im, int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

}  // namespace

extern "C" {

void WrenBlendRow(const uint32_t* s, uint32_t* d, int32_t count, int32_t opacity) {
    if (!s || !d || opacity <= 0) return;
    const uint8_t* scale = kMultiply.cell[std::min(opacity, 255)];
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t a = scale[s[x] >> 24];
        if (a) d[x] = over(s[x], d[x], a);
    }
}

void WrenImageBlendOver(const WrenImage* source, WrenImage* destination, int32_t opacity) {
    if (!source || !destination || !source->pixels || !destination->pixels || opacity <= 0) return;
    const int32_t w = std::min(source->width, destination->width), h = std::min(source->height, destination->height);
    for (int32_t y = 0; y < h; ++y) WrenBlendRow(rowOf(source, y), rowOf(destination, y), w, opacity);
}

void WrenImageBlendList(WrenImage* destination, const WrenBlendEntry* entries, int32_t count) {
    if (!destination || !entries) return;
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].image && entries[i].opacity) WrenImageBlendOver(entries[i].image, destination, entries[i].opacity);
}

}  // extern "C"
