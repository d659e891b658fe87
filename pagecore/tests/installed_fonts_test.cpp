// Metrics of an installed font through the engine's font library table: the
// font library under Windows, the host's binding elsewhere, held to one table.
#include "outside/font_library.h"
#include "td_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Advance and ink rows in font units of the opened size (rows from the cell's
// top); the outline box in design units, y up (left, bottom, right, top).
struct GlyphCase {
    uint32_t code;
    int advance;
    int inkTop, inkEnd;
    int box[4];
};

struct SizeCase {
    int sizeCode;
    int ascent, descent;
    std::vector<GlyphCase> glyphs;
};

constexpr int kTolerance = 1;

#pragma pack(push, 1)
struct OutlineMetrics {
    uint32_t blackBoxX, blackBoxY;
    int32_t originX, originY;
    int16_t cellIncX, cellIncY;
};
#pragma pack(pop)

class InstalledFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts_);
        library_ = FontLibOpenLibrary(nullptr, nullptr);
        ASSERT_NE(library_, 0u);
    }
    void TearDown() override {
        if (library_) FontLibCloseLibrary(library_);
    }
    td_test::InstalledFonts fonts_;
    uint32_t library_ = 0;
};

// Sums each raster row to the glyph's width; the rows must use every run.
void expectRowsAddUp(const FontGlyphMetrics& g) {
    const uint16_t* runs = g.runs;  // the record is packed: read its members by value
    ASSERT_TRUE(runs);
    uint32_t i = 0;
    for (int y = g.lower; y < g.upper; ++y) {
        int sum = 0;
        while (sum < g.width && i < g.runCount) sum += runs[i++];
        ASSERT_EQ(sum, g.width) << "row " << y;
    }
    EXPECT_EQ(i, g.runCount);
}

// Walks the native records: polygon headers whose sizes add up to the whole,
// line and spline records, every point inside the box.
void expectRecordsInBox(const std::vector<uint8_t>& b, const int box[4]) {
    size_t at = 0;
    int polygons = 0;
    auto point = [&](size_t p) {
        int32_t v[2];
        std::memcpy(v, &b[p], 8);
        EXPECT_GE(v[0], box[0] * 65536);
        EXPECT_LE(v[0], box[2] * 65536);
        EXPECT_GE(v[1], box[1] * 65536);
        EXPECT_LE(v[1], box[3] * 65536);
    };
    while (at < b.size()) {
        uint32_t cb, type;
        ASSERT_LE(at + 16, b.size());
        std::memcpy(&cb, &b[at], 4);
        std::memcpy(&type, &b[at + 4], 4);
        ASSERT_EQ(type, 24u);
        ASSERT_LE(at + cb, b.size());
        point(at + 8);
        for (size_t r = at + 16; r < at + cb;) {
            uint16_t kind, count;
            std::memcpy(&kind, &b[r], 2);
            std::memcpy(&count, &b[r + 2], 2);
            ASSERT_TRUE(kind == 1 || kind == 2) << kind;
            ASSERT_GE(count, 1);
            ASSERT_LE(r + 4 + size_t(count) * 8, at + cb);
            for (int k = 0; k < count; ++k) point(r + 4 + size_t(k) * 8);
            r += 4 + size_t(count) * 8;
        }
        at += cb;
        ++polygons;
    }
    EXPECT_GT(polygons, 0);
}

TEST_F(InstalledFontsTest, DejaVuSansBoldMetricsAtTwoSizes) {
    const SizeCase sizes[] = {
        {2048, 1633, 415,
         {
             {'A', 1361, 351, 1633, {10, 0, 1575, 1493}},
             {'g', 1259, 650, 2013, {92, -442, 1294, 1145}},
             {'W', 1940, 351, 1633, {61, 0, 2195, 1493}},
             {'o', 1208, 648, 1658, {88, -29, 1319, 1147}},
             {'1', 1224, 351, 1633, {231, 0, 1284, 1493}},
             {'&', 1534, 327, 1658, {123, -29, 1700, 1520}},
             {'j', 603, 297, 2013, {-68, -442, 530, 1556}},
         }},
        {256, 204, 52,
         {
             {'A', 170, 44, 204, {10, 0, 1575, 1493}},
             {'g', 157, 81, 251, {92, -442, 1294, 1145}},
             {'W', 243, 44, 204, {61, 0, 2195, 1493}},
             {'o', 151, 81, 207, {88, -29, 1319, 1147}},
             {'1', 153, 44, 204, {231, 0, 1284, 1493}},
             {'&', 192, 41, 207, {123, -29, 1700, 1520}},
             {'j', 75, 37, 251, {-68, -442, 530, 1556}},
         }},
    };
    for (const SizeCase& size : sizes) {
        SCOPED_TRACE(size.sizeCode);
        uint32_t font = FontLibOpenFont(library_, "DejaVu Sans", size.sizeCode, 2);
        ASSERT_NE(font, 0u);
        FontInfoBlock info;
        ASSERT_EQ(FontLibGetFontInfo(font, &info), 1);
        EXPECT_NEAR(info.ascent(), size.ascent, kTolerance);
        EXPECT_NEAR(info.descent(), size.descent, kTolerance);
        EXPECT_EQ(info.value136(), 1901 + 483);  // the cell in design units, as a text height stands for it
        int32_t weight;
        std::memcpy(&weight, info.bytes + 116, 4);
        EXPECT_EQ(weight, 700);  // the bold face, not the regular one
        for (const GlyphCase& c : size.glyphs) {
            SCOPED_TRACE(char(c.code));
            const FontGlyphMetrics* g = FontLibGetGlyph(font, c.code, nullptr);
            ASSERT_TRUE(g);
            EXPECT_NEAR(g->advance * 25.0 / 96, c.advance, kTolerance);
            EXPECT_NEAR(g->lower, c.inkTop, kTolerance);
            EXPECT_NEAR(g->upper, c.inkEnd, kTolerance);
            expectRowsAddUp(*g);
            FontGlyphMetrics m;
            ASSERT_EQ(FontLibGetGlyphMetrics(font, c.code, &m), 1);
            EXPECT_EQ(m.advance, g->advance);
            EXPECT_TRUE(m.runs == nullptr);

            OutlineMetrics om{};
            int32_t need = FontLibGlyphOutline(library_, font, c.code, 0, &om, 0, nullptr, nullptr);
            ASSERT_GT(need, 0);
            std::vector<uint8_t> buffer(static_cast<size_t>(need));
            EXPECT_EQ(FontLibGlyphOutline(library_, font, c.code, 0, &om, uint32_t(need) - 1, buffer.data(), nullptr), -1);
            ASSERT_EQ(FontLibGlyphOutline(library_, font, c.code, 0, &om, uint32_t(need), buffer.data(), nullptr), need);
            int box[4] = {om.originX, om.originY - int(om.blackBoxY), om.originX + int(om.blackBoxX), om.originY};
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], c.box[k], kTolerance) << k;
            expectRecordsInBox(buffer, c.box);
        }
        EXPECT_EQ(FontLibCloseFont(library_, font), 0);
    }
}

}  // namespace
