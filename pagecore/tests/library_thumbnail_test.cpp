// The stored library thumbnail: what is written reads back, and blocks whose
// claimed size does not fit are refused.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "samples/library_thumbnail.h"

namespace {

// Builds a w x h block through the writer, from opaque pixels whose colours vary with their index
// and a tight pitch of w * 4 bytes. Product bits above the low 24 fall into the alpha byte, which
// the mask sets to FF anyway.
std::vector<uint8_t> written(int32_t w, int32_t h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    std::vector<uint8_t> block(LibraryThumbnailBlockSize(w, h));
    EXPECT_EQ(LibraryThumbnailWrite(px.data(), w, h, w * 4, block.data(), block.size()), block.size());
    return block;
}

TEST(LibraryThumbnailRecord, WrittenBlockReadsBackWithItsHeader) {
    std::vector<uint8_t> block = written(5, 3);
    ASSERT_EQ(block.size(), 24u + 5 * 3 * 4);
    LibraryThumbnailHeader h;
    memcpy(&h, block.data(), sizeof h);
    EXPECT_EQ(h.magic1, 0x11223344u);
    EXPECT_EQ(h.magic2, 0x55667788u);
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.totalSize, int32_t(block.size()));
    LibraryThumbnailView v{};
    // 136 x 102 is the caller's current size; a block with a header is read by the header's own 5
    // x 3 instead.
    ASSERT_EQ(LibraryThumbnailRead(block.data(), block.size(), 136, 102, &v), 1);
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.height, 3);
    EXPECT_EQ(v.pitch, 20);
    // The view points into the block and holds no copy, so the block must outlive it.
    EXPECT_EQ(v.pixels, block.data() + 24);
}

TEST(LibraryThumbnailRecord, WriterHonoursPitchAndRefusesBadSizes) {
    // Two rows of 2 pixels with 4 padding bytes a row, and a bottom-up pitch.
    const uint32_t src[6] = {1, 2, 0xDEAD, 3, 4, 0xBEEF};
    uint8_t out[64] = {};
    // The pitch counts bytes, and the padding is not stored: 24 header bytes plus 2 x 2 x 4 make
    // 40.
    ASSERT_EQ(LibraryThumbnailWrite(src, 2, 2, 12, out, sizeof out), 40u);
    uint32_t px[4];
    memcpy(px, out + 24, 16);
    EXPECT_EQ(px[0], 1u);
    EXPECT_EQ(px[2], 3u);
    // Starting at the last row and stepping back 12 bytes stores the rows swapped: 3, 4, then 1,
    // 2.
    ASSERT_EQ(LibraryThumbnailWrite(src + 3, 2, 2, -12, out, sizeof out), 40u);
    memcpy(px, out + 24, 16);
    EXPECT_EQ(px[0], 3u);
    EXPECT_EQ(px[2], 1u);
    EXPECT_EQ(LibraryThumbnailWrite(src, 2, 2, 12, out, 39), 0u);   // too small a buffer
    EXPECT_EQ(LibraryThumbnailWrite(src, 0, 2, 12, out, sizeof out), 0u);
    EXPECT_EQ(LibraryThumbnailWrite(src, 2, 2, 4, out, sizeof out), 0u);  // pitch under a row
    EXPECT_EQ(LibraryThumbnailBlockSize(100000, 100000), 0u);       // over 32 bits
}

TEST(LibraryThumbnailRecord, HeaderClaimsAreCheckedAgainstTheBlock) {
    struct Case {
        const char* what;
        int32_t width, height;
        size_t size;
        int shown;
    } cases[] = {
        {"a 100-byte block claiming 1000 x 1000", 1000, 1000, 100, 0},
        {"one byte short of its pixels", 4, 4, 24 + 63, 0},
        {"exactly its pixels", 4, 4, 24 + 64, 1},
        {"spare bytes after its pixels", 4, 4, 24 + 80, 1},
        {"zero width", 0, 4, 200, 0},
        {"negative height", 4, -4, 200, 0},
        {"a product that wraps 32 bits", 65536, 65536, 200, 0},
    };
    // In the last case 65536 x 65536 is 2^32, which becomes 0 in 32 bits and would then seem to
    // fit in 200 bytes.
    for (const Case& c : cases) {
        std::vector<uint8_t> block(c.size < 24 ? 24 : c.size);
        LibraryThumbnailHeader h{0x11223344u, 0x55667788u, 1, c.width, c.height, int32_t(c.size)};
        memcpy(block.data(), &h, sizeof h);
        LibraryThumbnailView v{};
        EXPECT_EQ(LibraryThumbnailRead(block.data(), c.size, 136, 102, &v), c.shown) << c.what;
    }
}

TEST(LibraryThumbnailRecord, BareLegacyBlocksByTheirSize) {
    struct Case {
        size_t size;
        int32_t curW, curH;
        int shown;
        int32_t w, h, pitch;
    } cases[] = {
        {58752, 136, 102, 1, 136, 108, 544},
        {55488, 200, 100, 1, 136, 102, 544},
        {200 * 100 * 4, 200, 100, 1, 200, 100, 800},
        {58752 + 4, 136, 102, 0, 0, 0, 0},
        {10, 136, 102, 0, 0, 0, 0},
        {0, 136, 102, 0, 0, 0, 0},
    };
    // 58752 is 136 x 108 x 4 and 55488 is 136 x 102 x 4; the second is recognised even when the
    // current size is 200 x 100. The third case matches the current size itself, at 4 bytes a
    // pixel.
    for (const Case& c : cases) {
        // The spare byte gives size 0 real storage, and zero bytes carry no magic values, so the
        // size alone decides.
        std::vector<uint8_t> block(c.size + 1, 0);
        LibraryThumbnailView v{};
        ASSERT_EQ(LibraryThumbnailRead(block.data(), c.size, c.curW, c.curH, &v), c.shown) << c.size;
        if (!c.shown) continue;
        EXPECT_EQ(v.width, c.w);
        EXPECT_EQ(v.height, c.h);
        EXPECT_EQ(v.pitch, c.pitch);
        EXPECT_EQ(v.pixels, block.data());
    }
}

}  // namespace
