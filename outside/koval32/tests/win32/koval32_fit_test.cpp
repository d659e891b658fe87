// Fitted outputs (a global block with a packed DIB, a DIB-section bitmap) and the
// handle sources (global block, bitmap, image bytes of kind 4).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "koval32.h"
#include "td_testsupport.h"

namespace {

const uint32_t kRed = 0xFFFF0000u;  // blue, green, red, alpha in memory

struct Pins {
    std::vector<uint32_t> h;
    uint32_t pin(void* p) { h.push_back(kvPinPointer(p)); return h.back(); }
    ~Pins() { for (auto x : h) kvUnpinPointer(x); }
};

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A w x h red picture written as a file of the extension's format.
std::vector<uint8_t> RedFile(td_test::TempDir& dir, const char* ext, int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h, kRed);
    std::string path = dir.file(std::string("red.") + ext);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    int32_t span[2] = {w * 4, h};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = pins.pin(px.data());
    s.rowSpan = pins.pin(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    t.bitsPerPixel = 24;
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    EXPECT_EQ(kvConvert(&s, &t), KV_OK);
    return FileBytes(path);
}

// The colour (0x00RRGGBB) of a pixel of a packed DIB, row 0 at the top.
uint32_t DibPixel(const uint8_t* dib, int x, int y) {
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    size_t table = h->biBitCount <= 8 ? size_t(h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount) * 4 : 0;
    const uint8_t* bits = dib + h->biSize + table;
    size_t stride = (size_t(h->biWidth) * h->biBitCount / 8 + 3) & ~size_t(3);
    const uint8_t* row = bits + stride * size_t(h->biHeight - 1 - y);
    if (h->biBitCount == 8) {
        const uint8_t* q = dib + h->biSize + 4 * row[x];
        return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    }
    const uint8_t* p = row + size_t(x) * h->biBitCount / 8;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Converts into a global block of w x h at bits on white; the block or null.
HGLOBAL ToBlock(ImageSourceRecord& s, int w, int h, int bits, int* result = nullptr) {
    ImageTargetRecord t{};
    Pins pins;
    HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
    t.form = KV_FORM_TAG;
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    t.bitsPerPixel = uint16_t(bits);
    t.background = 0xFFFFFF;
    t.globalOut = pins.pin(&out);
    int r = kvConvert(&s, &t);
    if (result) *result = r;
    EXPECT_EQ(r == KV_OK, out != nullptr);
    return out;
}

// Bands of background above and below a wide picture, at both depths.
void ExpectBands(HGLOBAL g, int bits) {
    ASSERT_NE(g, nullptr);
    auto* dib = static_cast<const uint8_t*>(GlobalLock(g));
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(h->biWidth, 136);
    EXPECT_EQ(h->biHeight, 102);
    EXPECT_EQ(h->biBitCount, bits);
    // 400 x 100 fitted into 136 wide is 34 high, centred: rows 34 to 67.
    for (int y : {0, 33, 68, 101}) EXPECT_EQ(DibPixel(dib, 68, y), 0xFFFFFFu) << y;
    for (int y : {34, 50, 67}) {
        EXPECT_EQ(DibPixel(dib, 0, y), 0xFF0000u) << y;
        EXPECT_EQ(DibPixel(dib, 135, y), 0xFF0000u) << y;
    }
    GlobalUnlock(g);
    GlobalFree(g);
}

}  // namespace

TEST(KovalFit, WidePictureFitsOnWhiteAtEachDepth) {
    td_test::TempDir dir;
    auto bmp = RedFile(dir, "bmp", 400, 100);
    for (int bits : {8, 32}) {
        ImageSourceRecord s{};
        s.form = KV_FORM_TAG;
        std::strncpy(s.path, dir.file("red.bmp").c_str(), sizeof s.path - 1);
        ExpectBands(ToBlock(s, 136, 102, bits), bits);
    }
}

TEST(KovalFit, SizeFromThePairAndABitmapOut) {
    td_test::TempDir dir;
    RedFile(dir, "bmp", 400, 100);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    s.form = t.form = KV_FORM_TAG;
    std::strncpy(s.path, dir.file("red.bmp").c_str(), sizeof s.path - 1);
    HBITMAP bitmap = nullptr;
    int32_t size[2] = {136, 102};
    t.bitsPerPixel = 32;
    t.background = 0xFFFFFF;
    t.bitmapOut = pins.pin(&bitmap);
    t.sizePair = pins.pin(size);
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 136);
    EXPECT_EQ(bm.bmHeight, 102);

    // The bitmap as a source (272) back into a global block.
    ImageSourceRecord b{};
    b.form = KV_FORM_TAG;
    b.options = 0x100300;
    b.bitmap = pins.pin(bitmap);
    ExpectBands(ToBlock(b, 136, 102, 32), 32);
    DeleteObject(bitmap);
}

TEST(KovalFit, GlobalBlockAndKind4Sources) {
    td_test::TempDir dir;
    auto bmp = RedFile(dir, "bmp", 400, 100);
    auto png = RedFile(dir, "png", 400, 100);
    ASSERT_GT(png.size(), 8u);
    Pins pins;
    // A packed DIB in a global block at 268.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
    std::memcpy(GlobalLock(g), bmp.data() + 14, bmp.size() - 14);
    GlobalUnlock(g);
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.globalBlock = pins.pin(g);
    ExpectBands(ToBlock(s, 136, 102, 32), 32);
    GlobalFree(g);
    // BMP and PNG bytes as kind 4, at 296 and in a block at 288.
    for (auto* bytes : {&bmp, &png}) {
        ImageSourceRecord k{};
        k.form = KV_FORM_TAG;
        k.formatCode = 4;
        k.pixels = pins.pin(bytes->data());
        k.dataSize = uint32_t(bytes->size());
        ExpectBands(ToBlock(k, 136, 102, 8), 8);
        HGLOBAL kb = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
        std::memcpy(GlobalLock(kb), bytes->data(), bytes->size());
        GlobalUnlock(kb);
        ImageSourceRecord kk{};
        kk.form = KV_FORM_TAG;
        kk.formatCode = 4;
        kk.kindBlock = pins.pin(kb);
        ExpectBands(ToBlock(kk, 136, 102, 32), 32);
        GlobalFree(kb);
    }
    // A cut PNG is refused and no block is made.
    ImageSourceRecord cut{};
    cut.form = KV_FORM_TAG;
    cut.formatCode = 4;
    cut.pixels = pins.pin(png.data());
    cut.dataSize = uint32_t(png.size() / 2);
    int r = KV_OK;
    EXPECT_EQ(ToBlock(cut, 136, 102, 32, &r), nullptr);
    EXPECT_NE(r, KV_OK);
}

TEST(KovalFit, EightBitsOfManyColoursChooseThePaletteFromTheImage) {
    // 512 colours: red 0-255 in two rows, green 0 and 1.
    const int w = 256, h = 2;
    size_t stride = w * 3;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * h);
    auto* p = static_cast<uint8_t*>(GlobalLock(g));
    BITMAPINFOHEADER head{};
    head.biSize = 40;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = 24;
    std::memcpy(p, &head, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p + 40 + stride * size_t(y) + size_t(x) * 3;
            px[1] = uint8_t(y);  // green
            px[2] = uint8_t(x);  // red
        }
    GlobalUnlock(g);
    Pins pins;
    // The worst error of any pixel against its source (rows are bottom-up in both).
    auto worst = [&](uint32_t options) {
        ImageSourceRecord s{};
        s.form = KV_FORM_TAG;
        s.options = options;
        s.globalBlock = pins.pin(g);
        HGLOBAL out = ToBlock(s, 0, 0, 8);
        EXPECT_NE(out, nullptr);
        if (!out) return 999;
        auto* dib = static_cast<const uint8_t*>(GlobalLock(out));
        EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biBitCount, 8);
        int e = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = DibPixel(dib, x, h - 1 - y);
                e = std::max(e, std::abs(int(c >> 16 & 0xFF) - x));
                e = std::max(e, std::abs(int(c >> 8 & 0xFF) - y));
                e = std::max(e, int(c & 0xFF));
            }
        GlobalUnlock(out);
        GlobalFree(out);
        return e;
    };
    EXPECT_LE(worst(KV_CHOOSE_PALETTE), 1);  // 256 boxes of two colours each
    EXPECT_GE(worst(0), 10);                 // the fixed palette's steps of red
    GlobalFree(g);
}

namespace {
// The colour (0x00RRGGBB) of a pixel of a bitmap.
uint32_t BitmapPixel(HBITMAP b, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}
}  // namespace

// A whole BMP file image in a global block, and a bitmap, into a device-dependent
// bitmap of the target's size: filled by default, on black keeping the aspect.
TEST(KovalFit, DeviceBitmapsFillOrKeepTheAspectOnBlack) {
    td_test::TempDir dir;
    auto bmp = RedFile(dir, "bmp", 400, 100);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bmp.size());
    std::memcpy(GlobalLock(g), bmp.data(), bmp.size());
    GlobalUnlock(g);
    struct Case { uint32_t options; uint32_t top, middle; } cases[] = {
        {0x800000, 0xFF0000, 0xFF0000},  // scaled to fill: red to the edges
        {0x900000, 0x000000, 0xFF0000},  // 400 x 100 in 100 x 100: rows 37 to 62 red
    };
    for (const Case& c : cases) {
        Pins pins;
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        s.form = t.form = KV_FORM_TAG;
        s.options = c.options;
        s.globalBlock = pins.pin(g);
        HBITMAP out = reinterpret_cast<HBITMAP>(1);
        t.width = 100;
        t.rows = 100;
        t.deviceBitmapOut = pins.pin(&out);
        ASSERT_EQ(kvConvert(&s, &t), KV_OK) << std::hex << c.options;
        ASSERT_NE(out, nullptr);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(out, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 100);
        EXPECT_EQ(bm.bmHeight, 100);
        EXPECT_EQ(bm.bmBits, nullptr);  // not a DIB section
        EXPECT_EQ(BitmapPixel(out, 50, 2), c.top) << std::hex << c.options;
        EXPECT_EQ(BitmapPixel(out, 50, 50), c.middle) << std::hex << c.options;

        // The bitmap as a source into one of 136 x 102.
        ImageSourceRecord b{};
        ImageTargetRecord bt{};
        b.form = bt.form = KV_FORM_TAG;
        b.bitmap = pins.pin(out);
        HBITMAP small = nullptr;
        bt.width = 136;
        bt.rows = 102;
        bt.deviceBitmapOut = pins.pin(&small);
        ASSERT_EQ(kvConvert(&b, &bt), KV_OK);
        ASSERT_TRUE(GetObjectA(small, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 136);
        EXPECT_EQ(bm.bmHeight, 102);
        EXPECT_EQ(BitmapPixel(small, 68, 51), 0xFF0000u);
        DeleteObject(small);
        DeleteObject(out);
    }
    GlobalFree(g);

    // A cut file image, and a whole one into a target without a size: no bitmap.
    struct Bad { size_t bytes; uint16_t size; } bad[] = {{200, 100}, {bmp.size(), 0}};
    for (const Bad& c : bad) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.bytes);
        std::memcpy(GlobalLock(block), bmp.data(), c.bytes);
        GlobalUnlock(block);
        Pins pins;
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        s.form = t.form = KV_FORM_TAG;
        s.options = 0x800000;
        s.globalBlock = pins.pin(block);
        HBITMAP out = reinterpret_cast<HBITMAP>(1);
        t.width = t.rows = c.size;
        t.deviceBitmapOut = pins.pin(&out);
        EXPECT_NE(kvConvert(&s, &t), KV_OK) << c.bytes;
        EXPECT_EQ(out, nullptr) << c.bytes;
        GlobalFree(block);
    }
}
