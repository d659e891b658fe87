// Pictures from library transfer blocks, and scaling between images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "corvane_transfer.h"
#include "wrenmix.h"

namespace {

// Builds a block whose head and contents can disagree. A declared size of 0 means the block's real
// size, and rowsPresent drops rows that the head still claims. A height or stride of zero or below
// adds no row bytes, and the column loop also stops at stride / 4, so a stride below the width
// never writes into the next row.
std::vector<uint8_t> transfer(int32_t w, int32_t h, int32_t stride, uint32_t declared = 0, size_t rowsPresent = SIZE_MAX) {
    const size_t rows = std::min<size_t>(size_t(h > 0 ? h : 0), rowsPresent);
    std::vector<uint8_t> b(sizeof(CorvaneTransferHead) + size_t(stride > 0 ? stride : 0) * rows, 0);
    CorvaneTransferHead head{declared ? declared : uint32_t(b.size()), w, h, 32, stride};
    std::memcpy(b.data(), &head, sizeof head);
    for (size_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w && x < stride / 4; ++x) {
            // The row starts at bit 8 with the column below it, under full alpha: row 1, column 2
            // gives 0xFF000102.
            const uint32_t p = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
            std::memcpy(&b[sizeof head + y * size_t(stride) + size_t(x) * 4], &p, 4);
        }
    return b;
}

}  // namespace

TEST(CorvaneTransfer, APictureIsReadAtItsOwnSizeAndStride) {
    // Three pixels take 12 bytes, so 12 is a tight row and 20 leaves 8 bytes of padding that the
    // reader has to step over.
    for (int32_t stride : {12, 20}) {
        std::vector<uint8_t> b = transfer(3, 2, stride);
        WrenImage* im = CorvaneImageFromTransfer(b.data(), b.size());
        ASSERT_NE(im, nullptr) << stride;
        EXPECT_EQ(im->width, 3);
        EXPECT_EQ(im->height, 2);
        const uint32_t* row1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) + im->stride);
        EXPECT_EQ(row1[2], 0xFF000102u);
        WrenImageFree(im);
    }
    // The head takes 20 bytes and the pixels 3 * 2 * 4 = 24.
    EXPECT_EQ(CorvaneTransferBytes(3, 2), 20u + 24u);
    EXPECT_EQ(CorvaneTransferBytes(0, 2), 0u);
}

TEST(CorvaneTransfer, HeadsThatDoNotFitTheBlockAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        size_t blockBytes;  // 0: the block's own size
    };
    // Each block breaks one rule. A 4 x 4 picture makes 20 + 64 = 84 bytes, of which the first
    // case passes on only 40; the second claims 400 rows, 6400 bytes, but holds 4.
    std::vector<Case> cases = {
        {"declares more than the block", transfer(4, 4, 16), 40},
        {"rows past the declared size", transfer(4, 400, 16, 0, 4), 0},
        {"stride below the width", transfer(4, 2, 8), 0},
        {"zero height", transfer(4, 0, 16), 0},
        {"width 16384", transfer(16384, 1, 16384 * 4, 0, 0), 0},
        {"short head", std::vector<uint8_t>(8, 0), 0},
    };
    // Rows that fit the block but not what the head declares.
    cases.push_back({"declared size below the rows", transfer(4, 4, 16, 40), 0});
    for (Case& c : cases) {
        const size_t n = c.blockBytes ? c.blockBytes : c.block.size();
        EXPECT_EQ(CorvaneImageFromTransfer(c.block.data(), n), nullptr) << c.what;
    }
    EXPECT_EQ(CorvaneImageFromTransfer(nullptr, 100), nullptr);
}

// A flat colour must survive any averaging whose weights sum to one, so the expected values don't
// depend on how the scaler filters.
TEST(CorvaneTransfer, ScalingKeepsAFlatColourEitherWay) {
    WrenImage* small = WrenImageCreate(4, 3, 1);
    WrenImage* large = WrenImageCreate(40, 30, 1);
    WrenImageFillPixel(small, 0xFF204060u);
    ASSERT_EQ(CorvaneScaleImage(large, small), 1);
    EXPECT_EQ(large->pixels[0], 0xFF204060u);
    WrenImageFillPixel(large, 0xFF102030u);
    ASSERT_EQ(CorvaneScaleImage(small, large), 1);
    EXPECT_EQ(small->pixels[5], 0xFF102030u);
    EXPECT_EQ(CorvaneScaleImage(nullptr, small), 0);
    WrenImageFree(small);
    WrenImageFree(large);
}
