// Straight-alpha blending with an opacity.
#include <gtest/gtest.h>

#include <cmath>

#include "wrenmix_blend.h"

namespace {

// The caller owns the returned image and frees it. A single pixel lets each case compare one whole
// ARGB word.
WrenImage* one(uint32_t pixel) {
    WrenImage* im = WrenImageCreate(1, 1, 1);
    WrenImageFillPixel(im, pixel);
    return im;
}

uint32_t at(const WrenImage* im) { return im->pixels[0]; }

}  // namespace

TEST(WrenBlend, TheOverRuleWithOpacity) {
    // The last row worked through: the destination keeps 128 * 127 / 255 = 63 of its alpha, so the
    // result has 128 + 63 = 191 = 0xBF. The source's share of the colour is 128 * 255 / 191 = 171
    // rounded, and white at 171 over black gives 0xAB in each colour byte.
    struct Case {
        const char* what;
        uint32_t source, destination;
        int32_t opacity;
        uint32_t want;
    } cases[] = {
        {"opaque source replaces", 0xFF102030, 0xFF808080, 255, 0xFF102030},
        {"over transparency the source keeps its colour", 0x80FFFFFF, 0x00000000, 255, 0x80FFFFFF},
        {"the opacity scales the source's alpha", 0xFFFFFFFF, 0x00000000, 128, 0x80FFFFFF},
        {"a transparent source leaves the destination", 0x00FFFFFF, 0x40102030, 255, 0x40102030},
        {"opacity 0 leaves it", 0xFFFFFFFF, 0xFF000000, 0, 0xFF000000},
        {"half over opaque black", 0x80FFFFFF, 0xFF000000, 255, 0xFF808080},
        {"half white over half black: alpha 128 + 63, weights 171:84", 0x80FFFFFF, 0x80000000, 255, 0xBFABABAB},
    };
    // The blend writes into its destination, so every case builds new images instead of reusing
    // blended ones.
    for (const Case& c : cases) {
        WrenImage* s = one(c.source);
        WrenImage* d = one(c.destination);
        WrenImageBlendOver(s, d, c.opacity);
        EXPECT_EQ(at(d), c.want) << c.what;
        // The list does the same, bottom first.
        WrenImage* l = one(c.destination);
        // The second entry has no image and must be skipped, so the list has to give the same
        // pixel as the single blend above.
        const WrenBlendEntry e[2] = {{s, uint8_t(c.opacity)}, {nullptr, 255}};
        WrenImageBlendList(l, e, 2);
        EXPECT_EQ(at(l), c.want) << c.what;
        WrenImageFree(s);
        WrenImageFree(d);
        WrenImageFree(l);
    }
}

TEST(WrenBlend, AListGoesBottomFirstOverTheCommonArea) {
    WrenImage* d = WrenImageCreate(3, 2, 1);
    WrenImage* red = WrenImageCreate(2, 2, 1);
    WrenImage* blue = WrenImageCreate(3, 1, 1);
    WrenImageFillPixel(red, 0xFFFF0000);
    WrenImageFillPixel(blue, 0xFF0000FF);
    // Red covers columns 0 and 1 of both rows, blue covers all of row 0. They meet at pixel 0,
    // where the later entry wins.
    const WrenBlendEntry e[2] = {{red, 255}, {blue, 255}};
    WrenImageBlendList(d, e, 2);
    // The stride counts bytes, so the step to the second row is made on a byte pointer.
    const uint32_t* row1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(d->pixels) + d->stride);
    EXPECT_EQ(d->pixels[0], 0xFF0000FFu) << "blue on top";
    EXPECT_EQ(d->pixels[2], 0xFF0000FFu);
    EXPECT_EQ(row1[0], 0xFFFF0000u) << "red below";
    EXPECT_EQ(row1[2], 0u) << "outside both";
    WrenImageFree(d);
    WrenImageFree(red);
    WrenImageFree(blue);
}
