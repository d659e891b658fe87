// An image stored in a scrap-book item: the packed DIB in the image slot.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane_item.h"

TEST(CorvaneItemImage, PixelsArriveAsAPackedDibInTheImageSlot) {
    std::vector<uint32_t> px = {0xFF000001, 0xFF000002, 0xFF000003, 0x80000004, 0x80000005, 0x80000006};
    WrenImage* im = WrenImageWrap(px.data(), 3, 2, 12);
    ScrapbookItem item{};
    ASSERT_EQ(CorvaneItemSetImage(&item, im), 1);
    // A second image replaces the first block.
    ASSERT_EQ(CorvaneItemSetImage(&item, im), 1);
    HGLOBAL block = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_IMAGE));
    ASSERT_TRUE(block);
    ASSERT_EQ(GlobalSize(block), sizeof(BITMAPINFOHEADER) + 24);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 32);
    uint32_t rows[6];
    std::memcpy(rows, p + sizeof h, sizeof rows);
    GlobalUnlock(block);
    // Bottom-up: the second row first.
    EXPECT_EQ(std::vector<uint32_t>(rows, rows + 6),
              (std::vector<uint32_t>{0x80000004, 0x80000005, 0x80000006, 0xFF000001, 0xFF000002, 0xFF000003}));
    SB_Free(&item);
    EXPECT_EQ(item.image, 0u);
    EXPECT_EQ(CorvaneItemSetImage(nullptr, im), 0);
    EXPECT_EQ(CorvaneItemSetImage(&item, nullptr), 0);
    WrenImageFree(im);
}
