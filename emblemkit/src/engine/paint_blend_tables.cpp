// The blend tables, evaluated by the compiler.
#include "paint_blend_tables.h"

namespace {

template <class T, class F>
constexpr PaintBlendTable<T> build(F f) {
    PaintBlendTable<T> t{};
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) t.cell[a][c] = T(f(a, c));
    return t;
}

// The power is folded by the compiler (its constant evaluation of the
// built-in is correctly rounded); the exact cases are spelled out so that no
// rounding of the power can move them off their integer.
constexpr int buildUp(int a, int c) {
    if (c == 0) return 0;
    if (c == 255) return a == 0 ? 1 : 255;  // (1 - 1)^(a / 255): 0, or 1 for a = 0
    if (a == 0) return 1;                     // anything to the power 0 is 1
    if (a == 255) return c;                   // the power 1 leaves the fraction as it is
    const double v = 255 * (1 - __builtin_pow(1 - c / 255.0, a / 255.0));
    const int f = int(v);
    return f < 1 ? 1 : f;
}

constexpr int overWeight(int a, int c) {
    if (a + c > 255) return a << 8 | (255 - a);
    if (a + c == 0) return 0;
    const int w = (2 * 255 * a + (a + c)) / (2 * (a + c));  // half up
    return w << 8 | (255 - w);
}

}  // namespace

// Clang does not evaluate the power at compile time (its fuzz build): there the
// build-up table is filled when the program starts.
#if defined(__clang__)
#define BUILD_UP_TABLE_STORAGE const
#else
#define BUILD_UP_TABLE_STORAGE constexpr
#endif

extern constexpr PaintBlendTable<uint8_t> MultiplyTable = build<uint8_t>([](int a, int c) { return (a * c + 127) / 255; });
extern constexpr PaintBlendTable<uint8_t> ScreenTable =
    build<uint8_t>([](int a, int c) { return (255 * (a + c) - a * c + 127) / 255; });
extern BUILD_UP_TABLE_STORAGE PaintBlendTable<uint8_t> BuildUpTable = build<uint8_t>(buildUp);
extern constexpr PaintBlendTable<uint16_t> ProductTable =
    build<uint16_t>([](int a, int c) { return (a * c * 256 + 127) / 255; });
extern constexpr PaintBlendTable<uint16_t> OverWeightTable = build<uint16_t>(overWeight);
extern constexpr PaintBlendTable<uint8_t> RemainingAlphaTable =
    build<uint8_t>([](int a, int c) { return c * (255 - a) / 255; });
