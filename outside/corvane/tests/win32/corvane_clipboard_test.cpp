// Images through the clipboard: one put there reads back; a bitmap another
// program placed is read within its block, and a refused one gives nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane_clipboard.h"

namespace {

void placeBlock(const std::vector<uint8_t>& block) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_DIB, memory), nullptr);
    CloseClipboard();
}

}  // namespace

TEST(CorvaneClipboard, AnImagePutThereReadsBackAndARefusedBlockGivesNothing) {
    WrenImage* image = WrenImageCreate(4, 3, 1);
    WrenImageFillPixel(image, 0x80102030u);
    ASSERT_EQ(CorvaneImageToClipboard(image, nullptr), 1);
    WrenImage* back = CorvaneImageFromClipboard(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 4);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(WrenImagePixel(back, 3, 2), 0x80102030u);
    WrenImageFree(back);
    WrenImageFree(image);
    EXPECT_EQ(CorvaneImageToClipboard(nullptr, nullptr), 0);

    // A header of size 0 in a block of 100 bytes.
    std::vector<uint8_t> block(100);
    placeBlock(block);
    EXPECT_EQ(CorvaneImageFromClipboard(nullptr), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(CorvaneImageFromClipboard(nullptr), nullptr) << "an empty clipboard";
}
