#include <windows.h>

#include <gtest/gtest.h>

#include "bytemap.h"

namespace glyphworks {
void InstallDibByteMaps();
}

namespace {

using glyphworks::ByteMap;

TEST(ByteMapForms, DibSectionAndHeapForms) {
    glyphworks::InstallDibByteMaps();
    ByteMap m;
    ASSERT_TRUE(m.Create(16, 8, 8, 0));
    EXPECT_NE(m.dib, nullptr);
    EXPECT_NE(m.dc, nullptr);
    EXPECT_EQ(m.heapBits, nullptr);
    EXPECT_EQ(m.Bits(), m.dibBits);
    EXPECT_EQ(m.width, 16);
    EXPECT_EQ(m.height, 8);
    EXPECT_EQ(m.byteSize, 128u);
    EXPECT_EQ(GetCurrentObject(static_cast<HDC>(m.dc), OBJ_BITMAP), static_cast<HGDIOBJ>(m.dib));
    m.Bits()[127] = 9;  // the section's last byte is ours
    // A new Create releases the section first; the heap forms keep width and height 0.
    ASSERT_TRUE(m.Create(5, 3, -1, 0));
    EXPECT_EQ(m.dib, nullptr);
    EXPECT_EQ(m.byteSize, 15u);
    EXPECT_EQ(m.width, 0);
    ASSERT_TRUE(m.Create(5, 3, 0, 0));
    EXPECT_EQ(m.byteSize, 60u);
    ASSERT_TRUE(m.Create(7, 2, 32, 0));
    EXPECT_EQ(m.byteSize, 56u);
    EXPECT_FALSE(m.Create(0, 4, 8, 0));
    EXPECT_EQ(m.Bits(), nullptr);
}

}  // namespace
