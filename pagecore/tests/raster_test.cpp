#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "row_store.h"

using namespace pagetest;

namespace {

class Raster : public FrameTest {
protected:
    Raster() : FrameTest(64, 32) {}
    // Dense coverage of a store, row by row.
    static std::vector<std::vector<int>> dense(const RowStore* s) {
        std::vector<std::vector<int>> out;
        const int16_t* w = s->runs();
        int i = 0;
        for (int r = s->firstRow; r <= s->lastRow; ++r) {
            std::vector<int> row;
            while (int(row.size()) < s->width) {
                EXPECT_LT(i + 1, s->wordCount + 1);
                for (int k = 0; k < w[i + 1]; ++k) row.push_back(w[i]);
                i += 2;
            }
            EXPECT_EQ(int(row.size()), s->width) << "row " << r;  // lengths add up to the width
            out.push_back(row);
        }
        return out;
    }
    RowStore* build(const std::vector<uint16_t>& rows, int width, int nRows, int hs, int vs, int slant = 0,
                    int filter = 0) {
        return RowStoreBuild(pg->p, rows.data(), 1, width, 0, nRows - 1, 0, slant, filter ? 1 : 0, 0, filter, hs, vs, 0);
    }
    uint32_t& px(int x, int y) { return frame->pixels[y * 64 + x]; }
};

}  // namespace

TEST_F(Raster, CoverageScales) {
    // One row: 4 background, 8 foreground, 4 background.
    RowStore* s = build({4, 8, 4}, 16, 1, 4096, 4096);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 16);
    EXPECT_EQ(dense(s)[0], (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0}));
    PagePoolFree(pool, s);

    s = build({0, 8, 4, 4, 4}, 20, 1, 512, 4096);  // eight columns per pixel
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(dense(s)[0], (std::vector<int>{255, 128, 0}));
    PagePoolFree(pool, s);

    // Four rows make one; foreground in two of them gives 128.
    s = build({0, 2, 0, 2, 2, 2}, 2, 4, 4096, 1024);  // rows: fg, fg, bg, bg
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lastRow - s->firstRow + 1, 1);
    EXPECT_EQ(dense(s)[0], (std::vector<int>{128, 128}));
    PagePoolFree(pool, s);

    EXPECT_EQ(build({0, 2}, 2, 1, 0, 4096), nullptr);
    EXPECT_EQ(build({0, 2}, 2, 1, 4096, 0), nullptr);
    s = build({0, 2}, 0, 1, 4096, 4096);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lastRow, -1);
    EXPECT_EQ(s->wordCount, 0);
    PagePoolFree(pool, s);
    EXPECT_EQ(pool->top, pool->base);
}

TEST_F(Raster, SlantLeansTheTopRight) {
    std::vector<uint16_t> rows;
    for (int r = 0; r < 128; ++r) rows.insert(rows.end(), {0, 1, 9});  // one pixel at column 0
    for (int angle : {45, -45}) {
        SCOPED_TRACE(angle);
        RowStore* s = build(rows, 10, 128, 4096, 4096, angle);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, 10 + 127);
        auto d = dense(s);
        auto colOf = [](const std::vector<int>& row) { return int(std::find(row.begin(), row.end(), 255) - row.begin()); };
        EXPECT_EQ(colOf(d.front()), angle > 0 ? 127 : 0);
        // One column per row, down to (about) none: the walk spreads 127 steps over 128 rows.
        if (angle > 0) EXPECT_LE(colOf(d.back()), 1);
        else EXPECT_GE(colOf(d.back()), 126);
        for (size_t r = 1; r < d.size(); ++r) EXPECT_LE(std::abs(colOf(d[r]) - colOf(d[r - 1])), 1);
        PagePoolFree(pool, s);
    }
    EXPECT_EQ(SlantRowOffset(0, 127, 0, 45, 0), (-127 * 128) >> 7);
    EXPECT_EQ(SlantRowOffset(0, 127, 0, 0, 5), 0);
}

TEST_F(Raster, VideoFilterGrowsTheStore) {
    std::vector<uint16_t> rows = {2, 4, 2, 2, 4, 2, 2, 4, 2};
    RowStore* plain = build(rows, 8, 3, 4096, 4096);
    ASSERT_NE(plain, nullptr);
    auto before = dense(plain);
    int w0 = plain->width, first0 = plain->firstRow, last0 = plain->lastRow;
    PagePoolFree(pool, plain);

    RowStore* s = build(rows, 8, 3, 4096, 4096, 0, 64);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, w0 + 2);
    EXPECT_EQ(s->firstRow, first0 - 1);
    EXPECT_EQ(s->lastRow, last0 + 1);
    EXPECT_EQ(s->xOrigin, -1);
    auto d = dense(s);
    EXPECT_EQ(d[2][4], 255);   // inside: three full values stay full
    EXPECT_EQ(d[0][0], 0);     // the corner
    EXPECT_GT(d[0][4], 0);     // the row above catches some
    EXPECT_LT(d[0][4], 255);
    PagePoolFree(pool, s);

    s = build(rows, 8, 3, 4096, 4096, 0, 6);  // w becomes 0: unchanged
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, w0);
    EXPECT_EQ(dense(s), before);
    PagePoolFree(pool, s);
}

TEST_F(Raster, BlendRules) {
    struct Case {
        uint32_t dst, colour;
        int level;
        uint32_t want;
    } cases[] = {
        {0xFF123456u, 0xFF00FF00u, 255, 0xFF00FF00u},  // opaque colour
        {0xFF123456u, 0xFF00FF00u, 0, 0xFF123456u},    // level 0
        {0xFFFFFFFFu, 0x80000000u, 255, 0xFF7F7F7Fu},  // alpha 128 over white: halfway
        {0x00000000u, 0x80102030u, 255, 0x80102030u},  // over transparent: the colour itself
        {0xFFFFFFFFu, 0xFF000000u, 128, 0xFF7F7F7Fu},  // black over white at 128
    };
    for (const Case& c : cases) {
        uint32_t row[3] = {c.dst, c.dst, c.dst};
        SpanBlendColor(row, nullptr, c.colour, 1, 0, 1, c.level, 0, 0);
        EXPECT_EQ(row[1], c.want) << std::hex << c.colour;
        EXPECT_EQ(row[0], c.dst);
        EXPECT_EQ(row[2], c.dst);
    }
    uint32_t row[2] = {0xFF112233u, 0xFF112233u};
    SpanCut(row, 0, 1, 200);
    EXPECT_EQ(row[0], 0x37112233u);  // alpha 55, colour kept
    SpanCut(row, 1, 1, 255);
    EXPECT_EQ(row[1], 0u);
    uint8_t cov[2] = {255, 0};
    uint32_t r2[2] = {0xFF445566u, 0xFF445566u};
    SpanCutCoverage(r2, 0, 2, cov);
    EXPECT_EQ(r2[0], 0x00445566u);
    EXPECT_EQ(r2[1], 0xFF445566u);

    // External keying: the source weight is the source alpha.
    CgSettings().externalKeying = 1;
    ConfigBuildBlendTables(0);
    for (int d = 0; d < 256; d += 51) EXPECT_EQ(SourceWeightTable[100][d], 100);
    CgSettings().externalKeying = 0;
    ConfigBuildBlendTables(0);
}

TEST_F(Raster, TextureLevels) {
    uint32_t tex[4] = {0x80112233u, 0x40445566u, 0xFF778899u, 0x00AABBCCu};
    uint32_t row[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    SpanBlendImage(row, nullptr, 0xFFFFFFFFu, tex, 0, 0, 4, 255, 0, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i], tex[i]);  // a plain copy, alpha included
    uint32_t row2[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    SpanBlendImage(row2, nullptr, 0xFFFFFFFFu, tex, 0, 0, 4, 254, 0, 0, 0);
    EXPECT_EQ(row2[2] >> 24, 255u);
    EXPECT_EQ(row2[3], 0xFF000000u);  // alpha 0 texel draws nothing
    uint32_t expect0[1] = {0xFF000000u};
    SpanBlendColor(expect0, nullptr, (tex[0] & 0xFFFFFF) | (uint32_t(MultiplyTable[254][0x80]) << 24), 0, 0, 1, 255, 0, 0);
    EXPECT_EQ(row2[0], expect0[0]);
    // Mode 0xE0 blends by the texture's alpha even at full level.
    uint32_t row3[1] = {0xFF000000u};
    SpanBlendImage(row3, nullptr, 0xFFFFFFFFu, tex, 0, 0, 1, 255, 0xE000, 0, 0);
    EXPECT_NE(row3[0], tex[0]);
    // A mid-grey tint leaves the texture as it is.
    uint32_t row4[1] = {0x00000000u};
    SpanBlendImage(row4, nullptr, 0xFF808080u, tex + 2, 0, 0, 1, 255, 0x880 | 0x100, 0, 0);
    for (int sh = 0; sh < 24; sh += 8) EXPECT_NEAR(int((row4[0] >> sh) & 255), int((tex[2] >> sh) & 255), 1);
}

TEST_F(Raster, CompositingClipsAndReportsBadStores) {
    RowStore* s = build({0, 4, 4, 0, 4, 4}, 8, 2, 4096, 4096);
    ASSERT_NE(s, nullptr);
    LayoutSetFillColor(pg->p, 0xFF0000FFu);
    EngineRect tall{0, -100, 63, 500};  // taller than the image
    RowStoreCompositeRows(pg->p, nullptr, StorePosition{10, 30}, 0, &tall, s, nullptr, nullptr, nullptr, 0);
    // Rows 30 and 31 exist; the store's row 1 lands at y 31.
    EXPECT_EQ(px(10, 30), 0xFF0000FFu);
    EXPECT_EQ(px(13, 31), 0xFF0000FFu);
    EXPECT_EQ(px(14, 31), 0u);
    EXPECT_EQ(px(10, 29), 0u);
    // Below the image: nothing written, nothing read outside.
    RowStoreCompositeRows(pg->p, nullptr, StorePosition{10, 31}, 0, &tall, s, nullptr, nullptr, nullptr, 0);

    static std::string diag;
    diag.clear();
    CgSetDiagnosticHandler([](const char* t) { diag += t; });
    s->wordCount = 2;  // runs that end early
    RowStoreCompositeRows(pg->p, nullptr, StorePosition{0, 0}, 0, nullptr, s, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(diag, "Bad data in rowstore\n");
    CgSetDiagnosticHandler(nullptr);
    PagePoolFree(pool, s);
}

TEST_F(Raster, WideStoresWithAPainterStayInTheirRow) {
    // A store wider than 4,092 pixels with extra painter width.
    WrenImage* wide = WrenImageCreate(5000, 2, 1);
    LayoutSetFrameImage(pg->p, wide);
    pg->p->pXPIXELS = 5000;
    pg->p->pYLINES = 2;
    std::vector<uint16_t> rows = {0, 4900};
    RowStore* s = build(rows, 4900, 1, 4096, 4096);
    ASSERT_NE(s, nullptr);
    struct Grad {
        static void paint(FillPainter*, uint32_t* out, int, int, int width) {
            for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | uint32_t(x & 255);
        }
    };
    FillPainter painter{Grad::paint, nullptr};
    RowStoreCompositeRows(pg->p, nullptr, StorePosition{0, 0}, 300, nullptr, s, &painter, nullptr, nullptr, 0);
    EXPECT_EQ(wide->pixels[4500], 0xFF000000u | (4500 & 255));
    PagePoolFree(pool, s);
    LayoutSetFrameImage(pg->p, frame);
    WrenImageFree(wide);
}

TEST_F(Raster, ShiftSpans) {
    for (int x = 0; x < 20; ++x) px(x, 3) = uint32_t(x);
    FrameImageShiftSpan(pg->p, 10, 3, 7, 1, 3);  // left
    EXPECT_EQ(px(7, 3), 10u);
    EXPECT_EQ(px(9, 3), 12u);
    for (int x = 0; x < 20; ++x) px(x, 3) = uint32_t(x);
    FrameImageShiftSpan(pg->p, 12, 3, 15, 1, 3);  // right: from the last pixel
    EXPECT_EQ(px(15, 3), 12u);
    EXPECT_EQ(px(13, 3), 10u);
    FrameImageShiftSpan(pg->p, 62, 3, 65, 1, 3);  // destinations off the page are skipped
    EXPECT_EQ(px(63, 3), 0u);  // from column 60, which held 0
    FrameImageShiftSpan(pg->p, 0, 40, 5, 3, 3);   // rows outside the image: nothing
    // Columns and rows are page positions; the frame image starts at the render origin.
    pg->work->renderOrigin[0] = 5;
    pg->work->renderOrigin[1] = 2;
    for (int x = 0; x < 20; ++x) px(x, 1) = uint32_t(x);
    FrameImageShiftSpan(pg->p, 15, 3, 12, 1, 3);  // page 15..17 to 12..14: frame 10..12 to 7..9
    EXPECT_EQ(px(7, 1), 10u);
    EXPECT_EQ(px(9, 1), 12u);
    EXPECT_EQ(px(12, 1), 12u);
    FrameImageShiftSpan(pg->p, 6, 3, 3, 1, 3);    // page 3, 4 lie left of the frame: skipped
    EXPECT_EQ(px(0, 1), 3u);                      // page 5 took page 8 (frame 3)
    pg->work->renderOrigin[0] = pg->work->renderOrigin[1] = 0;
}

TEST_F(Raster, GraphicSpans) {
    GE_RECORD ge{};
    ge.gCode = 5;
    ge.gCrsr[1] = 0;
    ge.gSize[1] = 10;
    SpanContext ctx{nullptr, nullptr, 0, 0, 0};
    EngineRect bounds{0, 0, 63, 9}, clip{0, 0, 20, 31};
    uint32_t* row0 = &px(0, 0);
    GESpanFill(&ctx, 0xFF00FF00u, row0, &ge, 5, 40, 0, &bounds, 0, &clip);
    EXPECT_EQ(px(21, 0), 0u);                 // clipped
    EXPECT_EQ(px(5, 0) >> 24, 42u);           // the first row is softened
    GESpanFill(&ctx, 0xFF00FF00u, &px(0, 5), &ge, 5, 40, 0, &bounds, 5, &clip);
    EXPECT_EQ(px(5, 5), 0xFF00FF00u);
    ge.gCode = 62;
    GESpanFill(&ctx, 0xFF00FF00u, &px(0, 5), &ge, 5, 6, 0, &bounds, 5, &clip);
    EXPECT_EQ(px(5, 5), 0u);
}

TEST_F(Raster, UnclippedAndClippedRowsBlendAlike) {
    // Soft-edged runs in several rows, a translucent colour and a texture with varied alpha.
    std::vector<uint16_t> rows;
    for (int r = 0; r < 6; ++r) rows.insert(rows.end(), {uint16_t(2 + r), 5, 3, 7, uint16_t(47 - r)});
    // Encoding 1 rows are bi-level; a 2:1 horizontal scale makes edge coverages.
    RowStore* s = build(rows, 64, 6, 2048, 4096);
    ASSERT_NE(s, nullptr);
    std::vector<uint32_t> tex(64 * 4);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = (uint32_t(i * 37) << 24) | uint32_t(i * 2654435761u >> 8);
    FillContext fc{};
    fc.textureIndex = 1;
    fc.texture.base = reinterpret_cast<uint8_t*>(tex.data());
    fc.texture.width = 64;
    fc.texture.height = 4;
    fc.texture.stride = 64 * 4;
    fc.preparedHeight = 4;
    for (FillContext* fill : {static_cast<FillContext*>(nullptr), &fc}) {
        for (uint32_t colour : {0xFF3366CCu, 0x80FFEEDDu}) {
            LayoutSetFillColor(pg->p, colour);
            WrenImageFillPixel(frame, 0x7F204060u);
            EngineRect whole{0, 0, 63, 31};
            RowStoreCompositeRows(pg->p, nullptr, StorePosition{0, 2}, 0, &whole, s, nullptr, fill, nullptr, 0);
            std::vector<uint32_t> fast(frame->pixels, frame->pixels + 64 * 32);
            WrenImageFillPixel(frame, 0x7F204060u);
            EngineRect cut{1, 0, 63, 31};  // one column less: the clipping path
            RowStoreCompositeRows(pg->p, nullptr, StorePosition{0, 2}, 0, &cut, s, nullptr, fill, nullptr, 0);
            for (int y = 0; y < 32; ++y)
                for (int x = 1; x < 64; ++x) ASSERT_EQ(px(x, y), fast[size_t(y) * 64 + x]) << x << "," << y;
        }
    }
    PagePoolFree(pool, s);
}

namespace {
int g_lockDepth = 0, g_lockEnters = 0, g_noticeDepth = -1;
}  // namespace

TEST_F(Raster, HighQualityNoticeIsShownOncePerProcess) {
    // The notice is shown under the engine lock, and the lock is left every time.
    g_lockDepth = g_lockEnters = 0;
    RowStoreSetEngineLock([] { ++g_lockDepth, ++g_lockEnters; }, [] { --g_lockDepth; });
    CgSetMessageHandler([](int id, const char* text, const char* caption, int owner) {
        g_noticeDepth = g_lockDepth;
        collect(id, text, caption, owner);
    });
    std::vector<uint16_t> rows = {0, 2, 0, 2};
    for (int k = 0; k < 3; ++k) {
        RowStore* s = RowStoreBuild(pg->p, rows.data(), 1, 2, 0, 1, 0, 0, 0, 1, 0, 4096, 4096, 0);
        ASSERT_NE(s, nullptr);  // the glyph is built normally
        EXPECT_EQ(s->lastRow - s->firstRow + 1, 2);
        PagePoolFree(pool, s);
    }
    EXPECT_EQ(countOf(0), 1);
    EXPECT_EQ(g_noticeDepth, 1);
    EXPECT_EQ(g_lockEnters, 3);
    EXPECT_EQ(g_lockDepth, 0);
    RowStoreSetEngineLock(nullptr, nullptr);
}

// The blend rule as written: w from the source-weight table, floor per channel,
// alpha from the alpha table.
uint32_t referenceBlend(uint32_t d, uint32_t s, uint32_t a) {
    if (a == 0) return d;
    uint32_t da = d >> 24, w = SourceWeightTable[a][da];
    if (w == 255) return (s & 0xFFFFFFu) | (a << 24);
    uint32_t out = uint32_t(AlphaOverTable[a][da]) << 24;
    for (int sh = 0; sh < 24; sh += 8) {
        int dc = (d >> sh) & 255, sc = (s >> sh) & 255;
        int v = w * (sc - dc) + 127;
        int fl = v >= 0 ? v / 256 : -((-v + 255) / 256);
        out |= uint32_t(dc + fl) << sh;
    }
    return out;
}

TEST_F(Raster, BlendMatchesTheTableRuleEverywhere) {
    auto reference = referenceBlend;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int k = 0; k < 200000; ++k) {
        uint32_t d = next(), s = next() | 0xFF000000u, level = next() % 256;
        if (k % 2) d |= 0xFF000000u;  // half over opaque pixels
        uint32_t row[1] = {d};
        SpanBlendColor(row, nullptr, s, 0, 0, 1, int(level), 0, 0);
        ASSERT_EQ(row[0], reference(d, s, MultiplyTable[level][255])) << std::hex << d << " " << s << " " << level;
    }
}

TEST_F(Raster, FilterNeverWritesPastItsCapacity) {
    // Alternating coverage: every filtered pixel is a run of its own (two words).
    const int width = 10, rows = 1;
    std::vector<int16_t> runs;
    for (int x = 0; x < width; ++x) runs.insert(runs.end(), {int16_t(x % 2 ? 255 : 0), 1});
    const int perRow = 2 * (width + 2);
    for (int capacity = perRow * (rows + 2) - 3; capacity <= perRow * (rows + 2); ++capacity) {
        std::vector<int16_t> out(static_cast<size_t>(capacity));  // exactly the capacity: a write past it is caught
        int n = CoverageFilterRows(runs.data(), width, rows, out.data(), capacity, 64);
        EXPECT_LE(n, capacity);
        if (capacity == perRow * (rows + 2)) {
            EXPECT_GT(n, 0);
        }
    }
}

TEST_F(Raster, GraphicSpansWithTextures) {
    std::vector<uint32_t> tex(64 * 2);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = 0xFF000000u | uint32_t(i);
    FillContext fc{};
    fc.textureIndex = 3;
    fc.texture.base = reinterpret_cast<uint8_t*>(tex.data());
    fc.texture.width = 64;
    fc.texture.height = 2;
    fc.texture.stride = 64 * 4;
    fc.preparedHeight = 2;
    SpanContext ctx{nullptr, &fc, 0, 0, 1};
    GE_RECORD ge{};
    EngineRect bounds{0, 0, 63, 31}, clip{0, 0, 63, 31};
    ge.gCode = 0;  // the texture at full level, rows counted from the origin
    GESpanFill(&ctx, 0xFFFFFFFFu, &px(0, 3), &ge, 0, 9, 0, &bounds, 3, &clip);
    EXPECT_EQ(px(4, 3), tex[64 + 4]);  // texture row 3 mod 2
    ge.gCode = 7;  // a draw style with a texture: tinted blend at full level (soft edges off)
    GESpanFill(&ctx, 0xFF808080u, &px(0, 4), &ge, 0, 9, 0, &bounds, 4, &clip);
    EXPECT_EQ(px(4, 4) >> 24, 255u);
    ge.gCode = 63;  // nothing
    uint32_t before = px(20, 5);
    GESpanFill(&ctx, 0xFFFFFFFFu, &px(0, 5), &ge, 20, 30, 0, &bounds, 5, &clip);
    EXPECT_EQ(px(20, 5), before);
}

TEST_F(Raster, CompositedStoresMatchThePixelRule) {
    // Random stores (coverage 0, 255 and between, runs of any length), random
    // frames of any alpha, flat colours and a plain texture: every pixel as the
    // rule gives it, computed one pixel at a time.
    std::mt19937 gen(987654321u);
    auto next = [&] { return uint32_t(gen()); };
    auto pick = [&](const std::vector<uint32_t>& v) {
        const size_t k = next() % v.size();
        return v[k];
    };
    std::vector<uint32_t> tex(64 * 4);
    FillContext fc{};
    fc.textureIndex = 1;
    fc.texture.base = reinterpret_cast<uint8_t*>(tex.data());
    fc.texture.width = 64;
    fc.texture.height = 4;
    fc.texture.stride = 64 * 4;
    fc.preparedHeight = 4;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const int width = 1 + int(next() % 64), rows = 1 + int(next() % 6);
        std::vector<int16_t> words;
        std::vector<uint8_t> cover;
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width;) {
                int len = std::min(width - x, 1 + int(next() % (next() % 2 ? 3 : 20)));
                int cov = int(pick({0, 0, 255, 255, 1, 64, 128, 192, 254, next() % 256}));
                words.insert(words.end(), {int16_t(cov), int16_t(len)});
                cover.insert(cover.end(), size_t(len), uint8_t(cov));
                x += len;
            }
        std::vector<uint8_t> bytes(sizeof(RowStore) + words.size() * 2);
        auto* s = reinterpret_cast<RowStore*>(bytes.data());
        RowStoreInit(s);
        s->lastRow = rows - 1;
        s->width = width;
        s->wordCount = int32_t(words.size());
        std::memcpy(s->runs(), words.data(), words.size() * 2);
        for (uint32_t& t : tex) t = (pick({0xFF, 0, 0x80, next() >> 24}) << 24) | (next() & 0xFFFFFF);
        const uint32_t colour = (pick({0xFF, 0xFF, 0x80, 0, next() >> 24}) << 24) | (next() & 0xFFFFFF);
        const bool textured = next() % 2;
        std::vector<uint32_t> before(64 * 32);
        for (uint32_t& p : before) p = (pick({0xFF, 0xFF, 0, 0x40, next() >> 24}) << 24) | (next() & 0xFFFFFF);
        std::copy(before.begin(), before.end(), frame->pixels);
        LayoutSetFillColor(pg->p, colour);
        const int px0 = int(next() % uint32_t(65 - width)), py0 = int(next() % uint32_t(33 - rows));
        RowStoreCompositeRows(pg->p, nullptr, StorePosition{px0, py0}, 0, nullptr, s, nullptr,
                              textured ? &fc : nullptr, nullptr, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t want = before[size_t(y) * 64 + x];
                const int r = y - py0, c = x - px0;
                if (r >= 0 && r < rows && c >= 0 && c < width) {
                    const uint32_t cov = cover[size_t(r) * width + c];
                    const uint32_t base = MultiplyTable[cov][colour >> 24];
                    if (!textured) {
                        want = referenceBlend(want, colour, base);
                    } else if (cov && base == 255) {
                        want = tex[size_t(r % 4) * 64 + x];  // full level: the texel as it is
                    } else if (cov) {
                        const uint32_t t = tex[size_t(r % 4) * 64 + x];
                        want = referenceBlend(want, t, MultiplyTable[base][t >> 24]);
                    }
                }
                ASSERT_EQ(px(x, y), want) << x << "," << y << std::hex << " colour " << colour;
            }
    }
}
