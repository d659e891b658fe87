// The paint engine's six blend tables, indexed [a][c]: they replace every
// product and quotient of 8-bit values in the engine's pixel loops. Computed
// at compile time from their formulas.
#pragma once
#include <stdint.h>

#include <stddef.h>

template <class T>
struct PaintBlendTable {
    T cell[256][256];
    constexpr const T* operator[](size_t a) const { return cell[a]; }
};

// (a * c + 127) / 255: the product of two fractions, rounded.
extern const PaintBlendTable<uint8_t> MultiplyTable;
// a + c - a * c / 255, rounded to nearest: two coverages screened together.
extern const PaintBlendTable<uint8_t> ScreenTable;
// The opacity one dab needs so that dabs laid at density a build up to c:
// 0 for c = 0, else max(1, floor(255 * (1 - (1 - c / 255) ^ (a / 255)))).
extern const PaintBlendTable<uint8_t> BuildUpTable;
// round(a * c * 256 / 255): the product in 8.8 fixed point.
extern const PaintBlendTable<uint16_t> ProductTable;
// High byte w, low byte 255 - w: the weights of source (alpha a) and destination
// (remaining alpha c) in an over composite; w = round(255 a / (a + c)) rounding
// half up when a + c <= 255, else a; [0][0] is 0.
extern const PaintBlendTable<uint16_t> OverWeightTable;
// floor(c * (255 - a) / 255): the part of a destination alpha c that shows
// under a source of alpha a (also floor(c * o / 255) at a = 255 - o).
extern const PaintBlendTable<uint8_t> RemainingAlphaTable;

// The over operator: colour s with alpha a (0 < a < 255) laid over pixel d
// whose alpha is above 0. Pixels are blue, green, red, alpha bytes.
inline uint32_t PaintOver(uint32_t s, uint32_t a, uint32_t d) {
    const uint32_t r = RemainingAlphaTable[a][d >> 24];
    const uint32_t w = OverWeightTable[a][r];
    const uint16_t* ps = ProductTable[w >> 8];
    const uint16_t* pd = ProductTable[w & 255];
    const uint32_t b = uint32_t(ps[s & 255] + pd[d & 255]) >> 8;
    const uint32_t g = uint32_t(ps[(s >> 8) & 255] + pd[(d >> 8) & 255]) >> 8;
    const uint32_t rd = uint32_t(ps[(s >> 16) & 255] + pd[(d >> 16) & 255]) >> 8;
    return b | g << 8 | rd << 16 | (a + r) << 24;
}
