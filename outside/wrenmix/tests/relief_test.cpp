#include "wrenmix_relief.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An image over our own memory with a spare word after each row.
struct Img {
    int w, h;
    std::vector<uint32_t> px;
    WrenImage* im;
    Img(int w, int h, uint32_t fill) : w(w), h(h), px(size_t(w + 1) * h, 0xA5A5A5A5u), im(WrenImageWrap(px.data(), w, h, (w + 1) * 4)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = fill;
    }
    ~Img() { WrenImageFree(im); }
    uint32_t& at(int x, int y) { return px[size_t(y) * (w + 1) + x]; }
    bool spareIntact() const {
        for (int y = 0; y < h; ++y)
            if (px[size_t(y) * (w + 1) + w] != 0xA5A5A5A5u) return false;
        return true;
    }
};

}  // namespace

TEST(WrenRelief, GreyCopiesTakeLuminanceOverTheCommonArea) {
    struct Case {
        void (*op)(WrenImage*, const WrenImage*);
        uint32_t source, destination, want;
    };
    const Case cases[] = {
        {WrenLuminanceCopy, 0x80FF0000u, 0x11223344u, 0x114C4C4Cu},  // red: 76, the destination's alpha
        {WrenLuminanceCopy, 0x0000FF00u, 0xFF000000u, 0xFF969696u},  // green: 150
        {WrenGreyCopy, 0x800000FFu, 0x11223344u, 0x801D1D1Du},       // blue: 29, the source's alpha
        {WrenColourCopy, 0x80123456u, 0x11223344u, 0x80123456u},
    };
    for (const Case& c : cases) {
        Img src(3, 2, c.source), dst(2, 3, c.destination);
        c.op(dst.im, src.im);
        EXPECT_EQ(dst.at(0, 0), c.want);
        EXPECT_EQ(dst.at(1, 1), c.want);
        EXPECT_EQ(dst.at(0, 2), c.destination);  // beyond the source's rows
        EXPECT_TRUE(dst.spareIntact());
    }
    Img same(2, 2, 0x40FFFFFFu);
    WrenGreyCopy(same.im, same.im);
    EXPECT_EQ(same.at(1, 1), 0x40FFFFFFu);
    WrenGreyCopy(nullptr, same.im);
    WrenRelief(same.im, nullptr, 45, 180, 50);
}

TEST(WrenRelief, FlatSurfaceKeepsColoursAndSlopesAreShadedByTheLight) {
    // Height: dark left half, bright right half; colours from a separate source.
    Img src(8, 4, 0x80604020u), tgt(8, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) tgt.at(x, y) = x < 4 ? 0xFF202020u : 0xFFE0E0E0u;
    WrenRelief(tgt.im, src.im, 45, 180, 50);  // light from the left
    EXPECT_EQ(tgt.at(0, 1), 0x80604020u);     // flat: shade 1, alpha the source's
    EXPECT_EQ(tgt.at(7, 2), 0x80604020u);
    const uint32_t edge = tgt.at(3, 1);        // the rise faces the light: brighter
    EXPECT_GT((edge >> 16) & 255, 0x60u);
    EXPECT_EQ(edge >> 24, 0x80u);
    EXPECT_TRUE(tgt.spareIntact());

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) tgt.at(x, y) = x < 4 ? 0xFF202020u : 0xFFE0E0E0u;
    WrenRelief(tgt.im, src.im, 45, 0, 50);  // light from the right: the rise faces away
    EXPECT_LT((tgt.at(3, 1) >> 16) & 255, 0x60u);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) tgt.at(x, y) = x < 4 ? 0xFF000000u : 0xFFFFFFFFu;
    Img white(8, 4, 0xFFF0F0F0u);
    WrenRelief(tgt.im, white.im, 10, 180, 100);  // a strong lit slope is limited to 255
    EXPECT_EQ(tgt.at(3, 0), 0xFFFFFFFFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) tgt.at(x, y) = x < 4 ? 0xFF000000u : 0xFFFFFFFFu;
    WrenRelief(tgt.im, white.im, 45, 180, 0);  // no depth: flat everywhere
    EXPECT_EQ(tgt.at(3, 0), 0xFFF0F0F0u);
}
