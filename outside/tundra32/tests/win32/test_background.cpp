/*
 * Keeps a brush and a bitmap under kind 0 and reads them back, while kind 3 reports 0 and hands
 * out null. Setting nulls empties kind 0 again.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "tundra32_background.h"

TEST(Background, KindZeroKeepsBrushAndBitmapOtherKindsAreIgnored) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    TundraSetBackground(0, brush, bitmap);
    TundraSetBackground(3, nullptr, nullptr);  // another kind leaves kind 0 alone
    void* b = nullptr;
    void* m = nullptr;
    EXPECT_EQ(TundraGetBackground(0, &b, &m), 1);
    EXPECT_EQ(b, brush);
    EXPECT_EQ(m, bitmap);
    EXPECT_EQ(TundraGetBackground(3, &b, &m), 0);
    EXPECT_EQ(b, nullptr);
    // Emptied before the two objects are deleted, so no dead handles stay behind.
    TundraSetBackground(0, nullptr, nullptr);
    EXPECT_EQ(TundraGetBackground(0, nullptr, nullptr), 0);
    DeleteObject(brush);
    DeleteObject(bitmap);
}
