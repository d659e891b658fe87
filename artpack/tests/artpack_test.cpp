// The pack loaded as the main program loads it, by file name.
#include "td_testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GetBitmapFn = HBITMAP(WINAPI*)(int);

// One expected bitmap. The colours field is the number of palette entries, which the first test
// checks against biClrUsed and uses to work out the resource's size.
struct Art {
    int id, width, height, colours;
};

// Twenty ids share one size and a full 256-entry palette. The two added after the loop have
// shorter palettes, which makes the 22 the first test counts.
std::vector<Art> AllBitmaps() {
    std::vector<Art> v;
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1017, 1018, 1023, 1024, 1025, 1030,
                   1034, 1035, 1036, 1037, 1038, 1039})
        v.push_back({id, 486, 247, 256});
    v.push_back({1029, 486, 247, 217});
    v.push_back({1012, 250, 180, 251});
    return v;
}

std::vector<unsigned char> PixelsOf(HBITMAP b, int w, int h) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows. At 32 bits a pixel the rows need no padding, so w
    // * h * 4 bytes is the exact size.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<unsigned char> px(size_t(w) * h * 4);
    HDC dc = GetDC(nullptr);
    int rows = GetDIBits(dc, b, 0, h, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(rows, h);
    return px;
}

TEST(Artpack, EveryBitmapIsThereWithItsSizeAndTable) {
    td_test::Module pack("artpack.dll");
    ASSERT_TRUE(pack);
    auto get = pack.ordinal<GetBitmapFn>(1);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get, pack.named<GetBitmapFn>("GetBitmap"));
    auto all = AllBitmaps();
    EXPECT_EQ(all.size(), 22u);
    for (const Art& a : all) {
        SCOPED_TRACE(a.id);
        // Type 2 is RT_BITMAP. The raw resource is read because the stored header and palette
        // length can be checked there.
        HRSRC r = FindResourceA(pack.handle(), MAKEINTRESOURCEA(a.id), MAKEINTRESOURCEA(2));
        ASSERT_NE(r, nullptr);
        auto* info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(pack.handle(), r)));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->biSize, 40u);
        EXPECT_EQ(info->biWidth, a.width);
        EXPECT_EQ(info->biHeight, a.height);   // positive: bottom-up
        EXPECT_EQ(info->biBitCount, 8);
        EXPECT_EQ(info->biCompression, DWORD(BI_RGB));
        EXPECT_EQ(info->biClrUsed, DWORD(a.colours));
        // Rows of 8-bit pixels are padded to four bytes: 486 becomes 488 and 250 becomes 252. A
        // 486 x 247 bitmap with 256 colours thus takes 40 + 1024 + 488 * 247 = 121,600 bytes.
        DWORD stride = (DWORD(a.width) + 3) & ~3u;
        EXPECT_EQ(SizeofResource(pack.handle(), r), 40 + 4 * DWORD(a.colours) + stride * DWORD(a.height));
        HBITMAP b = get(a.id);
        ASSERT_NE(b, nullptr);
        BITMAP bm = {};
        ASSERT_TRUE(GetObjectA(b, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, a.width);
        EXPECT_EQ(bm.bmHeight, a.height);
        DeleteObject(b);
    }
}

TEST(Artpack, OnlyTheLowSixteenBitsOfTheIdCount) {
    td_test::Module pack("artpack.dll");
    ASSERT_TRUE(pack);
    auto get = pack.ordinal<GetBitmapFn>(1);
    for (int absent : {1008, 1042, 0, 999, 1040})
        EXPECT_EQ(get(absent), nullptr) << absent;
    // 0x103E8 is 65536 + 1000, so its low 16 bits are 1000 and it must show the same picture as a.
    HBITMAP a = get(1000), b = get(0x103E8), c = get(1001);
    ASSERT_TRUE(a && b && c);
    // Two requests for one picture give two separate bitmaps, so each handle is deleted on its own
    // below.
    EXPECT_NE(a, b);
    EXPECT_EQ(PixelsOf(a, 486, 247), PixelsOf(b, 486, 247));
    EXPECT_NE(PixelsOf(a, 486, 247), PixelsOf(c, 486, 247));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(c);
}

TEST(Artpack, TheMainProgramsWayLoadsAndFreesThePack) {
    // The second round shows that the pack can be loaded again after it was freed.
    for (int round = 0; round < 2; ++round) {
        HMODULE m = LoadLibraryA("artpack.dll");
        ASSERT_NE(m, nullptr);
        HBITMAP b = LoadBitmapA(m, MAKEINTRESOURCEA(1012));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(FreeLibrary(m));
        BITMAP bm = {};
        ASSERT_TRUE(GetObjectA(b, sizeof bm, &bm));   // the bitmap outlives the pack
        EXPECT_EQ(bm.bmWidth, 250);
        EXPECT_EQ(bm.bmHeight, 180);
        DeleteObject(b);
    }
}

}  // namespace
