#include "wrenmix_backdrop.h"

#include <gtest/gtest.h>

#include <vector>

// The slot keeps its own copy: the caller frees its pixels and its image at once.
TEST(WrenBackdrop, SlotKeepsACopyAndRefusesBadSlots) {
    std::vector<uint32_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i);
    WrenImage* tile = WrenImageWrap(pixels.data(), 16, 16, 64);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(WrenSetBackdrop(0, tile), 1);
    WrenImageFree(tile);
    pixels.assign(pixels.size(), 0);

    const WrenImage* held = WrenBackdrop(0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->width, 16);
    EXPECT_EQ(held->pixels[0], 0xFF000000u);
    EXPECT_EQ(held->pixels[255], 0xFF0000FFu);
    EXPECT_EQ(WrenBackdrop(1), nullptr);

    WrenImage* other = WrenImageCreate(4, 4, 32);
    EXPECT_EQ(WrenSetBackdrop(2, other), 0);
    EXPECT_EQ(WrenSetBackdrop(-1, other), 0);
    EXPECT_EQ(WrenBackdrop(0), held);  // untouched by the refused calls
    WrenImageFree(other);
    EXPECT_EQ(WrenSetBackdrop(0, nullptr), 1);
    EXPECT_EQ(WrenBackdrop(0), nullptr);
}
