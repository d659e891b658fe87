/*
 * Checks that a tile fill repeats the source over the whole destination from any origin, negative
 * ones included. Every source pixel holds its own row and column, so a destination pixel tells
 * which source pixel landed there.
 */
#include "corvane.h"
#include <gtest/gtest.h>

#include <vector>

namespace {
struct Img {
    std::vector<uint32_t> px;
    WrenImage* im;
    Img(int w, int h) : px(size_t(w) * h), im(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Img() { WrenImageFree(im); }
    uint32_t at(int x, int y) const { return px[size_t(y) * im->width + x]; }
};
}  // namespace

TEST(CorvaneTile, PlacesOneTileAtTheOriginGiven) {
    struct Case { int sw, sh, cw, ch, x, y; };
    for (Case c : {Case{100, 50, 250, 150, 75, 50}, Case{300, 200, 100, 100, -100, -50}, Case{7, 5, 20, 9, 3, -2}}) {
        Img src(c.sw, c.sh), dst(c.cw, c.ch);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) src.px[size_t(y) * c.sw + x] = uint32_t(y << 16 | x);
        CorvaneTileFill(dst.im, src.im, c.x, c.y);
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x) {
                // C++ % keeps the dividend's sign, so c.sw is added before the second one: in the
                // first case x = 0 gives -75, then 25.
                int sx = ((x - c.x) % c.sw + c.sw) % c.sw, sy = ((y - c.y) % c.sh + c.sh) % c.sh;
                ASSERT_EQ(dst.at(x, y), uint32_t(sy << 16 | sx)) << x << "," << y;
            }
    }
}

TEST(CorvaneTile, SizesAndNulls) {
    Img a(12, 34);
    EXPECT_EQ(CorvaneImageWidth(a.im), 12);
    EXPECT_EQ(CorvaneImageHeight(a.im), 34);
    EXPECT_EQ(CorvaneImageWidth(nullptr), 0);
    CorvaneTileFill(nullptr, a.im, 0, 0);
    CorvaneTileFill(a.im, nullptr, 0, 0);
}
