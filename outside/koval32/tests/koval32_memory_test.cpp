// Decoding encoded bytes held in memory (the engine's resources).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "page_image_reader.h"
#include "koval32.h"
#include "td_testsupport.h"

namespace {

struct Pins {
    std::vector<uint32_t> h;
    uint32_t pin(void* p) {
        h.push_back(kvPinPointer(p));
        return h.back();
    }
    ~Pins() {
        for (auto x : h) kvUnpinPointer(x);
    }
};

// The file bytes of a w x h picture written in the format of ext.
std::vector<uint8_t> Encoded(const char* ext, int w, int h, std::vector<uint32_t>& pixels) {
    pixels.resize(size_t(w) * h);
    for (int i = 0; i < w * h; ++i) pixels[size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    td_test::TempDir dir;
    const std::string path = dir.file(std::string("p.") + ext);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    int32_t span[2] = {w * 4, h};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = pins.pin(pixels.data());
    s.rowSpan = pins.pin(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    t.bitsPerPixel = 32;
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    EXPECT_EQ(kvConvert(&s, &t), KV_OK);
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int DecodeMemory(std::vector<uint8_t>& bytes, size_t count, uint16_t format, std::vector<uint32_t>* out, int w, int h,
                 int* gotW = nullptr, int* gotH = nullptr) {
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    s.options = KV_SOURCE_MEMORY;
    Pins pins;
    s.pixels = pins.pin(bytes.data());
    s.dataSize = uint32_t(count);
    s.formatCode = format;
    int r;
    if (out) {
        ImageTargetRecord t{};
        t.form = KV_FORM_TAG;
        t.pixelFormat = 0x600;
        t.width = uint16_t(w);
        t.rows = uint16_t(h);
        t.bitsPerPixel = 32;
        out->assign(size_t(w) * h, 0xEEEEEEEEu);
        int32_t span[2] = {w * 4, h};
        t.rowAddress = pins.pin(out->data());
        t.rowSpan = pins.pin(span);
        r = kvConvert(&s, &t);
    } else {
        r = kvConvert(&s, nullptr);
    }
    if (gotW) *gotW = s.width;
    if (gotH) *gotH = s.height;
    return r;
}

}  // namespace

TEST(KovalMemory, DecodesTargaAndBitmapBytes) {
    struct Case {
        const char* ext;
        uint16_t format;
    };
    for (Case c : {Case{"tga", 14}, Case{"bmp", 2}}) {
        std::vector<uint32_t> pixels, got;
        auto bytes = Encoded(c.ext, 23, 11, pixels);
        int w = 0, h = 0;
        EXPECT_EQ(DecodeMemory(bytes, bytes.size(), c.format, nullptr, 0, 0, &w, &h), KV_OK) << c.ext;
        EXPECT_EQ(w, 23);
        EXPECT_EQ(h, 11);
        ASSERT_EQ(DecodeMemory(bytes, bytes.size(), c.format, &got, 23, 11), KV_OK) << c.ext;
        EXPECT_EQ(got, pixels) << c.ext;
    }
}

TEST(KovalMemory, SizesAndFormatsAreChecked) {
    std::vector<uint32_t> pixels, got;
    auto tga = Encoded("tga", 16, 16, pixels);
    auto bmp = Encoded("bmp", 16, 16, pixels);
    EXPECT_EQ(DecodeMemory(tga, tga.size(), 2, &got, 16, 16), KV_ERR_FORMAT);   // a Targa called a bitmap
    EXPECT_EQ(DecodeMemory(bmp, bmp.size(), 14, &got, 16, 16), KV_ERR_FORMAT);  // and the other way round
    EXPECT_EQ(DecodeMemory(tga, tga.size(), 4, &got, 16, 16), KV_ERR_FORMAT);   // a Targa called a still
    EXPECT_EQ(DecodeMemory(tga, 0, 14, &got, 16, 16), KV_ERR_ARGUMENT);
    // Cut short: the count, not the buffer, bounds what is read.
    for (size_t cut : {size_t(10), tga.size() / 2, tga.size() - 1}) {
        int r = DecodeMemory(tga, cut, 14, &got, 16, 16);
        EXPECT_NE(r, KV_OK) << cut;
    }
    for (size_t cut : {size_t(10), bmp.size() / 2, bmp.size() - 1}) {
        int r = DecodeMemory(bmp, cut, 2, &got, 16, 16);
        EXPECT_NE(r, KV_OK) << cut;
    }
#ifndef _WIN32
    EXPECT_EQ(DecodeMemory(tga, tga.size(), 9, &got, 16, 16), KV_ERR_FORMAT);  // JPEG needs the imaging component
#endif
}

// A resource of type "KSF" (decoder code 4): a still page image decodes to the
// pixels the video processor's reader gets from the same bytes; damaged or cut
// bytes give no image.
TEST(KovalDecode, KsfStillFromResource) {
    std::vector<uint32_t> pixels, got;
    auto ksf = Encoded("ksf", 200, 80, pixels);
    ASSERT_GT(ksf.size(), 50u);
    jrx::Picture read;
    ASSERT_TRUE(jrx::ReadPageImage(ksf.data(), ksf.size(), read));
    ASSERT_EQ(read.width, 200);
    ASSERT_EQ(read.height, 80);
    int w = 0, h = 0;
    EXPECT_EQ(DecodeMemory(ksf, ksf.size(), 4, nullptr, 0, 0, &w, &h), KV_OK);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 80);
    ASSERT_EQ(DecodeMemory(ksf, ksf.size(), 4, &got, 200, 80), KV_OK);
    EXPECT_EQ(got, read.pixels);
    for (size_t i = 0; i < pixels.size(); ++i)
        if ((got[i] & 0xFFFFFF) != (pixels[i] & 0xFFFFFF)) {
            ADD_FAILURE() << "pixel " << i << " " << std::hex << got[i] << " for " << pixels[i];
            break;
        }
    // Named as another format, or cut short, it is not decoded.
    EXPECT_EQ(DecodeMemory(ksf, ksf.size(), 14, &got, 200, 80), KV_ERR_FORMAT);
    for (size_t cut : {size_t(10), size_t(60), ksf.size() / 2})
        EXPECT_NE(DecodeMemory(ksf, cut, 4, &got, 200, 80), KV_OK) << cut;
}

namespace {

// Kind 4 (no memory flag): the bytes say what they are.
int DecodeKind4(std::vector<uint8_t>& bytes, size_t count, std::vector<uint32_t>& out, int w, int h) {
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    s.form = t.form = KV_FORM_TAG;
    s.formatCode = 4;
    s.pixels = pins.pin(bytes.data());
    s.dataSize = uint32_t(count);
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    t.bitsPerPixel = 32;
    out.assign(size_t(w) * h, 0xEEEEEEEEu);
    int32_t span[2] = {w * 4, h};
    t.rowAddress = pins.pin(out.data());
    t.rowSpan = pins.pin(span);
    return kvConvert(&s, &t);
}

}  // namespace

TEST(KovalKind4, FileBytesAndPackedDibsAreToldByTheirBytes) {
    std::vector<uint32_t> pixels, got;
    auto bmp = Encoded("bmp", 13, 7, pixels);
    auto tga = Encoded("tga", 13, 7, pixels);
    // The same picture as a packed DIB: the BMP without its 14-byte file header.
    std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
    for (auto* bytes : {&bmp, &tga, &dib}) {
        ASSERT_EQ(DecodeKind4(*bytes, bytes->size(), got, 13, 7), KV_OK);
        EXPECT_EQ(got, pixels);
    }
    for (auto* bytes : {&bmp, &dib}) {
        for (size_t cut : {size_t(3), size_t(30), bytes->size() - 1}) {
            EXPECT_NE(DecodeKind4(*bytes, cut, got, 13, 7), KV_OK) << cut;
        }
    }
    // A packed DIB whose header claims more rows than its bytes hold.
    std::vector<uint8_t> tall = dib;
    tall[8] = 200;
    EXPECT_NE(DecodeKind4(tall, tall.size(), got, 13, 7), KV_OK);
}

// A packed DIB names its colour table's length in its colours-used count at every
// depth: a 24- or 32-bit DIB with a count (as the page engine's thumbnails carry,
// 256 entries of zero) keeps its pixel rows after that table.
TEST(KovalKind4, PackedDibPixelsFollowTheColourTableItsHeaderCounts) {
    constexpr int w = 5, h = 3;
    struct Case {
        uint16_t bits;
        uint32_t used;
    };
    for (Case c : {Case{24, 0}, Case{24, 256}, Case{24, 3}, Case{32, 0}, Case{32, 256}}) {
        const size_t row = (size_t(w) * c.bits / 8 + 3) / 4 * 4, table = size_t(c.used) * 4;
        std::vector<uint8_t> dib(40 + table + row * h, 0);
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
        put32(0, 40);
        put32(4, w);
        put32(8, h);
        dib[12] = 1;
        dib[14] = uint8_t(c.bits);
        put32(32, c.used);
        put32(36, c.used);
        std::vector<uint32_t> want(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t colour = uint32_t(0x102030 + 0x0B0705 * (y * w + x));
                want[size_t(y) * w + x] = 0xFF000000u | colour;
                uint8_t* p = &dib[40 + table + row * size_t(h - 1 - y) + size_t(x) * c.bits / 8];
                p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
                if (c.bits == 32) p[3] = 0xFF;
            }
        std::vector<uint32_t> got;
        ASSERT_EQ(DecodeKind4(dib, dib.size(), got, w, h), KV_OK) << c.bits << " bits, " << c.used << " used";
        EXPECT_EQ(got, want) << c.bits << " bits, " << c.used << " used";
        // The table counted but cut off: refused, never read past the bytes.
        if (c.used) {
            EXPECT_NE(DecodeKind4(dib, 40 + table / 2, got, w, h), KV_OK) << c.bits << " bits";
        }
    }
}
