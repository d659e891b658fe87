// Device-independent bitmap blocks read into images and written from them,
// and blocks that do not hold what their headers promise refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane_clipboard.h"

namespace {

// A block: a 40-byte header and then the bytes given.
std::vector<uint8_t> dib(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t used,
                         std::vector<uint8_t> rest, uint32_t header = 40) {
    // Fields go in at their BITMAPINFOHEADER offsets, and those not written stay 0. The header
    // argument changes only the size that is claimed: with 124 and 4 bytes after it, the block is
    // still 44 bytes long.
    std::vector<uint8_t> b(40);
    auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(b.data() + at, v, n); };
    const uint16_t planes = 1;
    put(0, &header, 4);
    put(4, &width, 4);
    put(8, &height, 4);
    put(12, &planes, 2);
    put(14, &bits, 2);
    put(16, &compression, 4);
    put(32, &used, 4);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Reads the top row first, whatever row order the block had.
std::vector<uint32_t> pixels(WrenImage* image) {
    std::vector<uint32_t> v;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) v.push_back(WrenImagePixel(image, x, y));
    return v;
}

}  // namespace

TEST(CorvaneDib, BlocksOfEachDepthAreRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        // Bytes lie blue, green, red. In the bottom-up case 10 20 30 is therefore the lower row
        // and comes second, as 0xFF302010. In the 5-5-5 case 1F 7C is the word 0x7C1F: red 31,
        // green 0, blue 31, which widens to 0xFFFF00FF. The 1-bit case gives 0 colours used, which
        // stands for the full palette of two, and 0xA0 starts with the bits 1, 0, 1.
        std::vector<uint32_t> expected;  // top row first
    } cases[] = {
        {"24 bits, bottom-up, rows padded to 4 bytes",
         dib(1, 2, 24, 0, 0, {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}),
         {0xFF605040u, 0xFF302010u}},
        {"8 bits with a palette of two",
         dib(2, -1, 8, 0, 2, {1, 2, 3, 0, 9, 8, 7, 0, 1, 0, 0, 0}),
         {0xFF070809u, 0xFF030201u}},
        {"1 bit, the first pixel in the top bit", dib(3, -1, 1, 0, 0, {0, 0, 0, 0, 255, 255, 255, 0, 0xA0, 0, 0, 0}),
         {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
        {"16 bits 5-5-5", dib(1, 1, 16, 0, 0, {0x1F, 0x7C, 0, 0}), {0xFFFF00FFu}},
        {"16 bits with masks 5-6-5 after the header",
         dib(1, 1, 16, 3, 0, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0xE0, 0x07, 0, 0}), {0xFF00FF00u}},
        {"32 bits with alpha", dib(1, -1, 32, 0, 0, {1, 2, 3, 0x80}), {0x80030201u}},
        {"32 bits whose alpha bytes are all 0: opaque", dib(2, -1, 32, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0}),
         {0xFF030201u, 0xFF060504u}},
    };
    for (const Case& c : cases) {
        WrenImage* image = CorvaneImageFromDib(c.block.data(), c.block.size());
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(pixels(image), c.expected) << c.what;
        WrenImageFree(image);
    }
}

// The columns get alpha 0x40, 0x80 and 0xC0, so the rule that all-zero alpha means opaque does not
// come into play. The rows differ too, so an image read back upside down would fail.
TEST(CorvaneDib, AnImageWrittenReadsBackTheSame) {
    WrenImage* image = WrenImageCreate(3, 2, 1);
    WrenLockInfo li{};
    ASSERT_TRUE(WrenImageLock(&li, image, nullptr));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<uint32_t*>(li.base + y * li.stride)[x] = 0x40000000u * uint32_t(x + 1) + 0x10203u * (y + 1);
    WrenImageUnlock(&li);
    // With no buffer the call only reports the size: 40 + 3 * 2 * 4 = 64 bytes.
    const size_t need = CorvaneImageToDib(image, nullptr, 0);
    EXPECT_EQ(need, 40u + 3 * 2 * 4);
    std::vector<uint8_t> block(need);
    EXPECT_EQ(CorvaneImageToDib(image, block.data(), block.size()), need);
    WrenImage* back = CorvaneImageFromDib(block.data(), block.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixels(back), pixels(image));
    WrenImageFree(back);
    WrenImageFree(image);
    EXPECT_EQ(CorvaneImageToDib(nullptr, nullptr, 0), 0u);
}

// Each block claims more than it holds or what is not read: no image.
TEST(CorvaneDib, BlocksThatDoNotFitAreRefused) {
    // With the 40-byte header this makes 100 bytes; 1,000 rows of one 32-bit pixel would need
    // 4,000 after the header.
    std::vector<uint8_t> sixty(60);
    // Holds all 300 entries and a pixel row, so the count itself is refused, not a shortage of
    // bytes.
    std::vector<uint8_t> palette300(300 * 4 + 4);
    std::vector<uint8_t> masks(12);
    // Bits 12 to 15 and 20 to 23 are set with a gap between them, so the mask is not one run.
    const uint32_t holey = 0x00F0F000u;
    std::memcpy(masks.data(), &holey, 4);
    // Several blocks are long enough for what they claim, so that another rule must refuse them. A
    // 1-bit row of 70,000 pixels takes 8,752 bytes, well within the 20,000 given. The 0x40000000
    // palette entries take 4 bytes each, 2^32 in all, which would wrap to 0 in 32-bit arithmetic.
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"height 100,000 in 100 bytes", dib(1, 100000, 32, 0, 0, sixty)},
        {"height 1,000 in 100 bytes", dib(1, 1000, 32, 0, 0, sixty)},
        {"a header size of 0", dib(1, 1, 32, 0, 0, sixty, 0)},
        {"a header size past the block", dib(1, 1, 32, 0, 0, {0, 0, 0, 0}, 124)},
        {"1 bit with 300 palette entries", dib(8, 1, 1, 0, 300, palette300)},
        {"RLE8", dib(1, 1, 8, 1, 0, std::vector<uint8_t>(1028))},
        {"masks for 24 bits", dib(1, 1, 24, 3, 0, std::vector<uint8_t>(16))},
        {"masks past the block", dib(1, 1, 32, 3, 0, {0, 0, 0, 0})},
        {"a mask with holes", [&] {
             std::vector<uint8_t> rest = masks;
             // Three masks and one pixel: the length is right, only the mask is wrong.
             rest.resize(16);
             return dib(1, 1, 32, 3, 0, rest);
         }()},
        {"12 bits per pixel", dib(1, 1, 12, 0, 0, sixty)},
        {"width 0", dib(0, 1, 32, 0, 0, sixty)},
        {"height 0", dib(1, 0, 32, 0, 0, sixty)},
        {"palette entries past the block for 24 bits", dib(1, 1, 24, 0, 0x40000000u, sixty)},
        {"70,000 a side", dib(70000, 1, 1, 0, 2, std::vector<uint8_t>(20000))},
        {"shorter than a header", [] {
             std::vector<uint8_t> b = dib(1, 1, 32, 0, 0, {});
             // One byte short of the header.
             b.resize(39);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        WrenImage* image = CorvaneImageFromDib(c.block.data(), c.block.size());
        EXPECT_EQ(image, nullptr) << c.what;
        WrenImageFree(image);
    }
    EXPECT_EQ(CorvaneImageFromDib(nullptr, 100), nullptr);
}
