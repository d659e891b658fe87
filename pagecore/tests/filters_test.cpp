#include <vector>

#include "image_filters.h"
#include "page_fixture.h"

using namespace pagetest;

class Filters : public PageTest {};

TEST_F(Filters, VideoLegalLimiter) {
    for (int scan : {0, 1}) {
        CgSettings().scanMode = scan;
        VideoLegalReset();
        VideoLegalTablesInit();
        uint32_t row[2] = {0xFFFFFFFFu, 0x80000000u};
        VideoLegalizeRow(row, 2);
        EXPECT_EQ(row[0], 0xFFFFFFFFu);
        EXPECT_EQ(row[1], 0x80000000u);
    }
    CgSettings().scanMode = 0;
    VideoLegalReset();
    VideoLegalTablesInit();
    uint32_t red[2] = {0x7FFF0000u, 0x7FFF0000u};
    VideoLegalizeRow(red, 1);
    EXPECT_EQ(red[0] >> 24, 0x7Fu);              // alpha kept
    EXPECT_LT((red[0] >> 16) & 255, 255u);       // red pulled in toward its luma
    EXPECT_GT(red[0] & 255, 0u);                 // blue raised toward it
    // By hand: Y 2449, C1 4882, C2 1731 of 8192; s = 0.54054 / 0.63230 = 0.85488 toward
    // y = 0.2989: red trunc(0.89826 x 255 + 0.5) = 229, green and blue 11.
    EXPECT_EQ(red[0], 0x7FE50B0Bu);
    uint32_t first = red[0];
    VideoLegalizeRow(red + 1, 1);                // the cached result
    EXPECT_EQ(red[1], first);
}

TEST_F(Filters, DitherExtremesAndAlphaZero) {
    WrenImage* im = WrenImageCreate(4, 2, 1);
    uint32_t px[8] = {0xFFFFFFFFu, 0xFF000000u, 0x00123456u, 0xFF808080u, 0xFFFFFFFFu, 0xFF000000u, 0x00ABCDEFu, 0xFF0F0F0Fu};
    std::copy(px, px + 8, im->pixels);
    ImageApplyColorFilter(im, 0x8000);
    EXPECT_EQ(im->pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(im->pixels[1], 0xFF000000u);
    EXPECT_EQ(im->pixels[2], 0x00123456u);  // alpha 0 is never changed
    EXPECT_EQ(im->pixels[6], 0x00ABCDEFu);
    for (int i = 0; i < 8; ++i) {
        uint32_t p = im->pixels[i];
        if (p >> 24 == 0) continue;
        for (int sh = 0; sh < 24; sh += 8) {
            uint32_t c = (p >> sh) & 255;
            EXPECT_EQ(c & 7, c >> 5) << i;  // five bits, repeated into the low three
        }
    }
    WrenImageFree(im);
}

TEST_F(Filters, DitherCarriesHalfTheErrorAlongAndDown) {
    // Mid grey 128 in every channel; values worked by hand from the diffusion rule.
    WrenImage* im = WrenImageCreate(3, 2, 1);
    for (int i = 0; i < 6; ++i) im->pixels[i] = 0xFF808080u;
    ImageApplyColorFilter(im, 0x8000);
    const uint32_t want[6] = {0xFF848484u, 0xFF7B7B7Bu, 0xFF7B7B7Bu, 0xFF7B7B7Bu, 0xFF7B7B7Bu, 0xFF848484u};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(im->pixels[i], want[i]) << i;
    WrenImageFree(im);
}

TEST_F(Filters, BitsWithoutAnOperationDoNothingAndFlipsWork) {
    WrenImage* im = WrenImageCreate(3, 2, 1);
    for (int i = 0; i < 6; ++i) im->pixels[i] = 0xFF000000u | uint32_t(i * 40);
    std::vector<uint32_t> before(im->pixels, im->pixels + 6);
    for (uint32_t bit : {0x10000u, 0x20000u, 0x1u, 0x100000u}) ImageApplyColorFilter(im, bit);
    EXPECT_EQ(std::vector<uint32_t>(im->pixels, im->pixels + 6), before);
    ImageApplyColorFilter(im, 0x400);
    EXPECT_EQ(im->pixels[0], before[2]);
    ImageApplyColorFilter(im, 0x200);
    EXPECT_EQ(im->pixels[0], before[5]);
    ImageApplyColorFilter(im, 0x2);  // repeat field 1: row 1 takes row 0
    EXPECT_EQ(im->pixels[3], im->pixels[0]);
    ImageApplyColorFilter(im, 0x4000);
    uint32_t m = im->pixels[4];
    EXPECT_EQ((m >> 16) & 255, m & 255);
    ImageApplyColorFilter(im, 0x800);  // blur through a copy
    ImageApplyColorFilter(im, 0x1000);
    WrenImageFree(im);
}

TEST_F(Filters, FrameTo24BitRows) {
    // Equal sizes: premultiplied copy.
    uint32_t src[4] = {0xFF102030u, 0x00FFFFFFu, 0x80FF0000u, 0xFF000000u};
    uint8_t out[2 * 8] = {};
    ImageRowsToRGB24(src, out, 2, 2, 2, 2, 8);
    EXPECT_EQ(out[0], 0x30);
    EXPECT_EQ(out[1], 0x20);
    EXPECT_EQ(out[2], 0x10);
    EXPECT_EQ(out[3], 0);  // fully transparent becomes black
    EXPECT_EQ(out[8 + 2], MultiplyTable[255][0x80]);
    // A uniform 255 area scaled gives 247.
    std::vector<uint32_t> white(8 * 8, 0xFFFFFFFFu);
    std::vector<uint8_t> small(3 * 3 * 3, 0);
    ImageRowsToRGB24(white.data(), small.data(), 8, 8, 3, 3, 9);
    for (uint8_t v : small) EXPECT_EQ(v, 247);
    // Without memory for the column sums a scaled copy writes nothing.
    std::vector<uint8_t> untouched(3 * 3 * 3, 0xAB);
    CgMemFailAtLeast(1);
    ImageRowsToRGB24(white.data(), untouched.data(), 8, 8, 3, 3, 9);
    CgMemFailAtLeast(0);
    for (uint8_t v : untouched) EXPECT_EQ(v, 0xAB);
    // Halving averages 2 x 2 blocks.
    uint32_t quad[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) quad[y * 4 + x] = 0xFF000000u | uint32_t(((x / 2) * 2 + (y / 2)) * 60 + (x % 2) * 4 + (y % 2) * 8);
    uint8_t half[2 * 6] = {};
    ImageRowsToRGB24(quad, half, 4, 4, 2, 2, 6);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            int base = (bx * 2 + by) * 60;
            double mean = base + (0 + 4 + 8 + 12) / 4.0;
            EXPECT_NEAR(half[by * 6 + bx * 3], mean * 252 / 256 * 252 / 256, 2.0);
        }
}
