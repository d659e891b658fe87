// The library as its callers reach it: loaded by name, operations by ordinal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "td_testsupport.h"
#include "wrenmix.h"

// The function pointer types are written out by hand because an ordinal carries no signature. Each
// one must match the library's own declaration exactly, since a mismatch would compile here and go
// wrong only at the call.
TEST(WrenmixOrdinals, MemoryAndImagesByOrdinal) {
    td_test::Module m("wrenmix.dll");
    ASSERT_TRUE(m);
    auto alloc = m.ordinal<void* (*)(size_t)>(8);
    auto release = m.ordinal<void (*)(void*)>(10);
    auto copy = m.ordinal<void (*)(void*, const void*, size_t)>(2);
    auto fill = m.ordinal<void (*)(void*, int, size_t)>(4);
    auto fill32 = m.ordinal<void (*)(void*, uint32_t, size_t)>(6);
    auto swap = m.ordinal<void (*)(void*, void*, size_t)>(7);
    auto create = m.ordinal<WrenImage* (*)(int32_t, int32_t, int32_t)>(104);
    auto freeImage = m.ordinal<void (*)(WrenImage*)>(106);
    auto fillPixel = m.ordinal<void (*)(WrenImage*, uint32_t)>(108);
    auto lock = m.ordinal<int (*)(WrenLockInfo*, WrenImage*, WrenImage*)>(100);
    auto unlock = m.ordinal<void (*)(WrenLockInfo*)>(101);
    auto view = m.ordinal<WrenImage* (*)(WrenImage*)>(123);
    auto restrict = m.ordinal<int (*)(WrenImage*, int32_t, int32_t, int32_t, int32_t)>(125);
    ASSERT_TRUE(alloc && release && copy && fill && fill32 && swap && create && freeImage && fillPixel && lock &&
                unlock && view && restrict);
    // These ordinals are only looked up, never called, so one placeholder type serves for them
    // all.
    for (int ord : {13, 14, 70, 71, 105, 107, 109, 110, 116, 119, 120, 124, 128, 129, 160, 161, 162, 163, 253, 255, 257, 305, 310, 311, 900, 995})
        EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;

    auto* block = static_cast<uint8_t*>(alloc(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);  // zero-filled
    fill(block, 0xAB, 8);
    copy(block + 8, block, 8);
    EXPECT_EQ(block[15], 0xAB);
    // The count is in 32-bit values, not bytes: 2 values fill bytes 16 to 23, and the read at byte
    // 20 checks the second.
    fill32(block + 16, 0x01020304u, 2);
    uint32_t w;
    std::memcpy(&w, block + 20, 4);
    EXPECT_EQ(w, 0x01020304u);
    // Bytes 32 to 39 are still zero here, so the swap puts zeros at the front and the 0xAB run at
    // 32.
    swap(block, block + 32, 8);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[32], 0xAB);
    release(block);
    release(nullptr);

    WrenImage* im = create(6, 4, 1);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(reinterpret_cast<int32_t*>(im)[1], 6);
    EXPECT_EQ(reinterpret_cast<int32_t*>(im)[2], 4);
    WrenImage* v = view(im);
    ASSERT_EQ(restrict(v, 2, 1, 2, 2), 1);
    fillPixel(v, 0xFF112233u);
    WrenLockInfo li{};
    ASSERT_NE(lock(&li, im, 0), 0);
    // The view began at (2, 1), so its first pixel is column 2 of row 1 in the whole image. Row 0
    // of that column lies outside the view and keeps its zero.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(li.base + 1 * li.stride)[2], 0xFF112233u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(li.base + 0 * li.stride)[2], 0u);
    unlock(&li);
    freeImage(v);
    freeImage(im);
}
