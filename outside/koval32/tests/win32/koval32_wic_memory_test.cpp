// JPEG bytes in memory through the imaging component.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "koval32.h"
#include "td_testsupport.h"

// A flat picture is written to a JPEG file, the file is read into a vector, and kvConvert decodes
// it from there, first whole and then cut.
TEST(KovalMemoryWic, DecodesJpegBytes) {
    const int w = 32, h = 16;
    // One colour throughout keeps the JPEG loss small enough for the tolerance of 6 per channel
    // below.
    std::vector<uint32_t> px(size_t(w) * h, 0xFF4080C0u);
    td_test::TempDir dir;
    const std::string path = dir.file("p.jpg");
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    int32_t span[2] = {w * 4, h};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);

    ImageSourceRecord m{};
    m.form = KV_FORM_TAG;
    m.options = KV_SOURCE_MEMORY;
    m.pixels = kvPinPointer(bytes.data());
    m.dataSize = uint32_t(bytes.size());
    m.formatCode = 9;
    std::vector<uint32_t> got(size_t(w) * h, 0);
    ImageTargetRecord d{};
    d.form = KV_FORM_TAG;
    d.pixelFormat = 0x600;
    d.width = uint16_t(w);
    d.rows = uint16_t(h);
    d.bitsPerPixel = 32;
    d.rowAddress = kvPinPointer(got.data());
    d.rowSpan = kvPinPointer(span);
    EXPECT_EQ(kvConvert(&m, &d), KV_OK);
    EXPECT_EQ(m.width, w);
    EXPECT_EQ(m.height, h);
    // Index 40 is column 8 of row 1 (32 + 8). Shifts of 0, 8 and 16 compare C0, 80 and 40; alpha
    // is left out.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(int((got[40] >> (8 * i)) & 255), int((0xFF4080C0u >> (8 * i)) & 255), 6);
    // Cut short: refused, nothing read past the count.
    m.dataSize = 50;
    // The vector still holds the full image, so dataSize alone marks the cut.
    EXPECT_NE(kvConvert(&m, &d), KV_OK);
    kvUnpinPointer(m.pixels);
    kvUnpinPointer(d.rowAddress);
    kvUnpinPointer(d.rowSpan);
}
