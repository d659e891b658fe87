/*
 * Tests mixing two pixels or two images by a fraction, then moving single colour channels between
 * images and byte planes. The pictures live in plain vectors wrapped as images, so a test fills
 * its input and reads the result straight from the vector. Calls that do work answer 1 and refused
 * ones answer 0, and null, out-of-range channels and a failing lock are all tried.
 */
#include "corvane_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// px stands before im because members are initialised in that order and im wraps px's memory. The
// destructor body frees the wrapper while px is still alive.
struct Img {
    std::vector<uint32_t> px;
    int w;
    WrenImage* im;
    Img(int w, int h, uint32_t fill) : px(size_t(w) * h, fill), w(w), im(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Img() { WrenImageFree(im); }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};
}  // namespace

TEST(CorvaneMix, PixelsByFraction) {
    struct Case {
        uint32_t from, to;
        double f;
        uint32_t want;
    };
    // Each byte is mixed by itself: 0x10 to 0x40 at 0.5 is 16 + 24 = 40 = 0x28. A fraction that is
    // not a number counts as 0.
    const Case cases[] = {
        {0x00000000u, 0xFFFFFFFFu, 0.0, 0x00000000u},
        {0x00000000u, 0xFFFFFFFFu, 1.0, 0xFFFFFFFFu},
        {0x00000000u, 0xFFFFFFFFu, 128.0 / 255, 0x80808080u},
        {0xFFFFFFFFu, 0x00000000u, 128.0 / 255, 0x7F7F7F7Fu},
        {0x10203040u, 0x40302010u, 0.5, 0x28282828u},
        {0x12345678u, 0x87654321u, -3.0, 0x12345678u},  // limited to 0..1
        {0x12345678u, 0x87654321u, 7.0, 0x87654321u},
        {0x12345678u, 0x87654321u, std::nan(""), 0x12345678u},
    };
    for (const Case& c : cases) EXPECT_EQ(CorvaneMixPixels(c.from, c.to, c.f), c.want) << c.f;
}

TEST(CorvaneMix, ImagesOverTheCommonArea) {
    // The common area is 2 x 2. Fraction 0 gives the source and 1 keeps the target.
    Img target(3, 2, 0xFF0000FFu), from(2, 3, 0x00FF0000u);
    ASSERT_EQ(CorvaneMixImages(target.im, from.im, 0.0), 1);
    EXPECT_EQ(target.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(target.at(1, 1), 0x00FF0000u);
    EXPECT_EQ(target.at(2, 0), 0xFF0000FFu);  // beyond the narrower source
    EXPECT_EQ(from.at(0, 2), 0x00FF0000u);
    Img t2(2, 2, 0xFF0000FFu);
    ASSERT_EQ(CorvaneMixImages(t2.im, from.im, 1.0), 1);
    EXPECT_EQ(t2.at(1, 1), 0xFF0000FFu);
    EXPECT_EQ(CorvaneMixImages(nullptr, from.im, 0.5), 0);
    EXPECT_EQ(CorvaneMixImages(t2.im, nullptr, 0.5), 0);
}

TEST(CorvanePlane, ChannelsThroughAPlane) {
    EXPECT_EQ(CorvanePlaneCreate(0, 4), nullptr);
    EXPECT_EQ(CorvanePlaneCreate(4, -1), nullptr);
    CorvanePlaneFree(nullptr);

    Img src(3, 3, 0), dst(3, 3, 0xAABBCCDDu);
    // No two bytes of the picture are equal, so a mixed-up pixel or channel shows: pixel 4 is
    // 0x14243444, with 0x44 as channel 0 and 0x14 as channel 3.
    for (int i = 0; i < 9; ++i) src.px[size_t(i)] = uint32_t(i) * 0x01010101u + 0x10203040u;
    CorvanePlane* p = CorvanePlaneCreate(2, 3);  // narrower than the images
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 2);
    EXPECT_EQ(p->pitch, 2);
    EXPECT_EQ(p->rows[5], 0);
    for (int channel = 0; channel < 4; ++channel) {
        ASSERT_EQ(CorvaneChannelToPlane(p, src.im, channel), 1);
        EXPECT_EQ(p->rows[2 * 1 + 1], uint8_t(src.at(1, 1) >> (8 * channel)));
        ASSERT_EQ(CorvanePlaneToChannel(dst.im, p, channel), 1);
    }
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(dst.at(0, y), src.at(0, y));
        EXPECT_EQ(dst.at(1, y), src.at(1, y));
        EXPECT_EQ(dst.at(2, y), 0xAABBCCDDu);  // outside the plane
    }
    // One channel only is written.
    Img one(2, 1, 0x11223344u);
    p->rows[0] = 0x99;
    p->rows[1] = 0x98;
    ASSERT_EQ(CorvanePlaneToChannel(one.im, p, 2), 1);
    EXPECT_EQ(one.at(0, 0), 0x11993344u);
    EXPECT_EQ(one.at(1, 0), 0x11983344u);
    // Red, green and blue by name: a grey picture of the plane, alpha kept.
    ASSERT_EQ(CorvanePlaneToRed(one.im, p), 1);
    ASSERT_EQ(CorvanePlaneToGreen(one.im, p), 1);
    ASSERT_EQ(CorvanePlaneToBlue(one.im, p), 1);
    EXPECT_EQ(one.at(0, 0), 0x11999999u);
    EXPECT_EQ(one.at(1, 0), 0x11989898u);
    EXPECT_EQ(CorvanePlaneToRed(nullptr, p), 0);
    EXPECT_EQ(CorvaneBackgroundColour(), 0xFF000000u);

    EXPECT_EQ(CorvaneChannelToPlane(p, src.im, 4), 0);
    EXPECT_EQ(CorvanePlaneToChannel(dst.im, p, -1), 0);
    EXPECT_EQ(CorvaneChannelToPlane(nullptr, src.im, 0), 0);
    EXPECT_EQ(CorvanePlaneToChannel(nullptr, p, 0), 0);
    // The same call succeeded in the loop above, so this 0 can only come from the refused lock.
    WrenTestFailNextLock(0);
    EXPECT_EQ(CorvaneChannelToPlane(p, src.im, 0), 0);
    CorvanePlaneFree(p);
}
