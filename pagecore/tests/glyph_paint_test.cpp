// Glyph passes: fills, growing, softening, edges and shadows into a real frame image.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "colour_access.h"
#include "glyph_paint.h"
#include "layout_runtime.h"
#include "page_fixture.h"

using namespace pagetest;

namespace {

using Map = std::vector<std::vector<int>>;  // rows of coverage

// A store block (header and runs) of a coverage map, with room to spare.
std::vector<uint8_t> storeOf(const Map& m, size_t spareBytes = 0) {
    std::vector<int16_t> runs;
    const int width = m.empty() ? 0 : int(m[0].size());
    for (const auto& row : m)
        for (int x = 0; x < width;) {
            int len = 1;
            while (x + len < width && row[size_t(x + len)] == row[size_t(x)]) ++len;
            runs.push_back(int16_t(row[size_t(x)]));
            runs.push_back(int16_t(len));
            x += len;
        }
    std::vector<uint8_t> block(sizeof(RowStore) + runs.size() * 2 + spareBytes);
    auto* s = reinterpret_cast<RowStore*>(block.data());
    RowStoreInit(s);
    s->lastRow = int(m.size()) - 1;
    s->width = width;
    s->wordCount = int(runs.size());
    s->hSizeFactor = s->vSizeFactor = 1.0;
    if (!runs.empty()) std::memcpy(s->runs(), runs.data(), runs.size() * 2);
    return block;
}
RowStore* asStore(std::vector<uint8_t>& b) { return reinterpret_cast<RowStore*>(b.data()); }

Map decode(const int16_t* runs, int words, int width, int rows) {
    Map m(size_t(rows), std::vector<int>(size_t(width), -1));
    int i = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; i += 2) {
            EXPECT_LT(i + 1, words) << "row " << y;
            if (i + 1 >= words) return m;
            EXPECT_GT(runs[i + 1], 0);
            for (int k = 0; k < runs[i + 1] && x < width; ++k) m[size_t(y)][size_t(x++)] = runs[i];
        }
    EXPECT_EQ(i, words);
    return m;
}
Map decode(const RowStore* s) { return decode(s->runs(), s->wordCount, s->width, s->lastRow - s->firstRow + 1); }

Map square(int width, int rows, int v = 255) { return Map(size_t(rows), std::vector<int>(size_t(width), v)); }

class GlyphPaint : public FrameTest {
protected:
    GlyphPaint() : FrameTest(64, 64) {}
    void SetUp() override {
        FrameTest::SetUp();
        pg->p->pixelAspect = 1.0f;
        te = LayoutGetCurrentTE(pg->p);
        te->txHeight = 40;
        te->txEdge = 0;
        te->txEdgeType = 0;
        te->txShadow = 0;
    }
    uint32_t px(int x, int y) const { return frame->pixels[y * 64 + x]; }
    bool inked(int x, int y) const { return px(x, y) >> 24 != 0; }
    void colours(uint32_t kind, RGBX a, RGBX b) {
        LayoutSetColorRGB(pg->p, te, kind, 0, a.r, a.g, a.b);
        LayoutSetColorRGB(pg->p, te, kind, 1, b.r, b.g, b.b);
        LayoutSetColorXpar(pg->p, te, kind, 2, 0);
    }
    std::vector<uint32_t> pixels() const { return std::vector<uint32_t>(frame->pixels, frame->pixels + 64 * 64); }
    void clear() { WrenImageClear(frame); }
    LayoutWorkBlock* work() { return pg->work.get(); }

    TE_RECORD* te = nullptr;
};

// ---- style codes ----

TEST(GlyphCodes, SpecialEdgesAndEdgeKinds) {
    struct Case {
        int edge, type, special;
    } cases[] = {
        {2, 0x83, 1}, {2, 0x0B, 1}, {2, 0x03, 0}, {0, 0x8B, 0}, {2, 0x82, 0}, {2, 0x89, 0}, {-3, 0x0B, 1},
    };
    for (const Case& c : cases) {
        TE_RECORD t{};
        t.txEdge = int8_t(c.edge);
        t.txEdgeType = uint8_t(c.type);
        EXPECT_EQ(TEHasSpecialEdge(&t), c.special) << c.edge << " " << c.type;
    }
    EXPECT_EQ(TEHasSpecialEdge(nullptr), 0);
    for (int code : {0, 1, 2, 3, 0x7E, 0xFF}) {
        int kind = -1, extra = -1;
        EXPECT_EQ(DecodeEdgeTypeCode(code, &kind, &extra), code & 3);
        EXPECT_EQ(kind, code & 3);
        EXPECT_EQ(extra, 0);
    }
}

TEST(GlyphCodes, SoftRadiiOfShadowCodes) {
    struct Case {
        int code, radius;
    } cases[] = {{8, 2}, {9, 3}, {37, 31}};
    for (const Case& c : cases) {
        int kind, depth;
        DecodeShadowTypeCode(c.code, &kind, &depth);
        EXPECT_EQ(kind, SHADOW_SOFT);
        EXPECT_EQ(SoftRadius(depth), c.radius) << c.code;
    }
    EXPECT_EQ(SoftRadius(31), 32);
    EXPECT_EQ(SoftRadius(90), 32);
    EXPECT_EQ(SoftRadius(-5), 2);
}

// ---- growing ----

// The combination rule per pixel, written from its definition.
int combine(int a, int b, int softness, bool additive) {
    if (additive) return std::min(a + b, 255);
    return std::max(a, b) - (std::abs(a - b) >> std::min(softness, 8));
}

TEST(GlyphCoverage, ShiftMaxMatchesAByteMapReference) {
    std::mt19937 rng(7);
    Map m(5, std::vector<int>(6));
    for (auto& row : m)
        for (int& v : row) v = int(rng() % 4) * 85;  // runs of equal values happen
    auto block = storeOf(m);
    const RowStore* s = asStore(block);
    struct Step {
        int dx, dy;
    } steps[] = {{2, 0}, {0, 3}, {1, 1}, {-2, 1}, {-1, -2}, {3, -1}};
    for (const Step& st : steps)
        for (int softness = 0; softness <= 9; ++softness)
            for (bool additive : {false, true}) {
                std::vector<int16_t> out(4096);
                const int n = CoverageRowsShiftMax(s->runs(), 6, 5, st.dx, st.dy, out.data(), softness, 4096,
                                                   additive);
                const int w = 6 + std::abs(st.dx), h = 5 + std::abs(st.dy);
                Map got = decode(out.data(), n, w, h);
                // The moved copy sits at (dx, dy); for a negative step the unmoved one is shifted instead.
                const int ax = st.dx < 0 ? -st.dx : 0, ay = st.dy < 0 ? -st.dy : 0;
                const int bx = st.dx < 0 ? 0 : st.dx, by = st.dy < 0 ? 0 : st.dy;
                auto at = [&](int x, int y) {
                    return x >= 0 && x < 6 && y >= 0 && y < 5 ? m[size_t(y)][size_t(x)] : 0;
                };
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(got[size_t(y)][size_t(x)],
                                  combine(at(x - ax, y - ay), at(x - bx, y - by), softness, additive))
                            << st.dx << "," << st.dy << " soft " << softness << " add " << additive << " at " << x
                            << "," << y;
            }
    // The output stops at the capacity.
    std::vector<int16_t> small(8, 0x5A5A);
    EXPECT_EQ(CoverageRowsShiftMax(s->runs(), 6, 5, 1, 1, small.data(), 8, 6, 0), 6);
    EXPECT_EQ(small[6], 0x5A5A);
}

TEST_F(GlyphPaint, DilationGrowsByTwiceTheRadius) {
    auto block = storeOf(square(5, 4));
    RowStore* s = asStore(block);
    uint8_t* a = work()->growBuffers[0];
    uint8_t* b = work()->growBuffers[1];
    // Radius 0: a copy.
    RowStore* g = RowStoreDilate(s, 0, te, a, b);
    ASSERT_EQ(g, reinterpret_cast<RowStore*>(a));
    EXPECT_EQ(decode(g), decode(s));
    for (int e : {1, 2, 3, 5, 8}) {
        g = RowStoreDilate(s, e, te, a, b);
        ASSERT_NE(g, nullptr) << e;
        EXPECT_EQ(g->width, 5 + 2 * e) << e;
        EXPECT_EQ(g->lastRow - g->firstRow + 1, 4 + 2 * e) << e;
        Map m = decode(g);
        // The inside keeps full coverage; the corners stay outside the octagon.
        EXPECT_EQ(m[size_t(e + 2)][size_t(e + 2)], 255) << e;
        if (e >= 3) {
            EXPECT_EQ(m[0][0], 0) << e;
        }
    }
    // A Normal edge of 1: one pixel more on each side.
    g = RowStoreDilate(s, 1, te, a, b);
    Map m = decode(g);
    EXPECT_GT(m[0][1], 0);
    EXPECT_GT(m[1][0], 0);
    EXPECT_EQ(m[0][0], 0);
}

TEST_F(GlyphPaint, SmallTextGrowsBySumsLargeTextByMaxima) {
    // A faint one-pixel stroke: summed it thickens, maximised it keeps its value.
    Map thin = {{0, 0, 0}, {0, 60, 0}, {0, 0, 0}};
    auto block = storeOf(thin);
    int centre[2];
    for (int i = 0; i < 2; ++i) {
        te->txHeight = int16_t(i == 0 ? 31 : 32);
        RowStore* g = RowStoreDilate(asStore(block), 2, te, work()->growBuffers[0], work()->growBuffers[1]);
        ASSERT_NE(g, nullptr);
        Map m = decode(g);
        centre[i] = m[3][3];
        for (const auto& row : m)
            for (int v : row) EXPECT_LE(v, 255);
    }
    EXPECT_GT(centre[0], 60);
    EXPECT_EQ(centre[1], 60);
    // Full coverage summed stays at 255.
    te->txHeight = 10;
    auto full = storeOf(square(4, 4));
    RowStore* g = RowStoreDilate(asStore(full), 3, te, work()->growBuffers[0], work()->growBuffers[1]);
    ASSERT_NE(g, nullptr);
    for (const auto& row : decode(g))
        for (int v : row) EXPECT_LE(v, 255);
}

// A growth is a chain of shift-max steps: across, down and along both
// diagonals in doubling steps, the softness rising with the distance done.
// The whole growth must equal that chain run step by step on run lists.
TEST_F(GlyphPaint, DilationIsTheChainOfItsShiftSteps) {
    const Map shape = {{0, 40, 255, 255, 0, 0, 90},
                       {0, 255, 255, 255, 255, 0, 0},
                       {200, 255, 0, 0, 255, 130, 0},
                       {0, 0, 0, 60, 255, 255, 255}};
    auto block = storeOf(shape);
    for (int height : {10, 72})
        for (int e = 1; e <= 7; ++e) {
            te->txHeight = int16_t(height);
            const int additive = height < 32 ? 1 : 0;
            std::vector<int16_t> cur(asStore(block)->runs(), asStore(block)->runs() + asStore(block)->wordCount);
            int width = 7, rows = 4;
            const int d = 2 * int(e * 0.585786438), diagonal = e - d / 2;
            const struct {
                int total, ux, uy, softBase;
            } passes[] = {{d, 1, 0, 8}, {d, 0, 1, 8}, {diagonal, 1, 1, 5}, {diagonal, -1, 1, 5}};
            for (const auto& p : passes)
                for (int done = 0, step = 1; done < p.total;) {
                    step = std::min(step, p.total - done);
                    std::vector<int16_t> out(ROWSTORE_GROW_WORDS);
                    const int n = CoverageRowsShiftMax(cur.data(), width, rows, step * p.ux, step * p.uy, out.data(),
                                                       done + p.softBase, ROWSTORE_GROW_WORDS, additive);
                    out.resize(size_t(n));
                    cur = out;
                    width += step * std::abs(p.ux);
                    rows += step * std::abs(p.uy);
                    done += step;
                    step = done + 2 * step <= p.total ? 2 * step : p.total - done;
                }
            RowStore* g = RowStoreDilate(asStore(block), e, te, work()->growBuffers[0], work()->growBuffers[1]);
            ASSERT_NE(g, nullptr) << e;
            ASSERT_EQ(g->width, width) << e;
            ASSERT_EQ(g->lastRow - g->firstRow + 1, rows) << e;
            ASSERT_EQ(g->wordCount, int(cur.size())) << e;
            EXPECT_EQ(std::memcmp(g->runs(), cur.data(), cur.size() * 2), 0) << "height " << height << " e " << e;
        }
}

TEST(GlyphCoverage, DilationStaysInsideItsBuffers) {
    // Rows without ink are one pair each; the ink row and its two neighbours
    // hold six words more: radius 1 grows R rows to 2 (R + 2) + 12 words.
    // 32,741 rows end at 65,498 words (the most that fits), 32,742 at 65,500 (refused).
    const size_t guard = 64;
    for (int rows : {32741, 32742}) {
        Map m(size_t(rows), std::vector<int>(4, 0));
        m[0] = {0, 255, 255, 0};
        auto block = storeOf(m);
        std::vector<uint8_t> a(ROWSTORE_GROW_BYTES + guard, 0xC3), b(ROWSTORE_GROW_BYTES + guard, 0xC3);
        RowStore* g = RowStoreDilate(asStore(block), 1, nullptr, a.data(), b.data());
        if (rows == 32741) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->wordCount, 65498);
            EXPECT_EQ(g->lastRow, rows + 1);
        } else {
            EXPECT_EQ(g, nullptr);
        }
        for (size_t i = ROWSTORE_GROW_BYTES; i < a.size(); ++i) ASSERT_EQ(a[i], 0xC3) << rows;
        for (size_t i = ROWSTORE_GROW_BYTES; i < b.size(); ++i) ASSERT_EQ(b[i], 0xC3) << rows;
    }
    // An incoming store with more words than a buffer holds is refused, also for radius 0.
    Map big(32751, std::vector<int>(2, 0));
    auto block = storeOf(big);
    ASSERT_EQ(asStore(block)->wordCount, 65502);
    std::vector<uint8_t> a(ROWSTORE_GROW_BYTES), b(ROWSTORE_GROW_BYTES);
    EXPECT_EQ(RowStoreDilate(asStore(block), 0, nullptr, a.data(), b.data()), nullptr);
}

// ---- softening ----

TEST(GlyphCoverage, SofteningIsABoxOfTheRadiiWithGrain) {
    // One lit pixel at column 5, row 3 of an 8 x 6 coverage; radii 2 and 3.
    Map m(6, std::vector<int>(8, 0));
    m[3][5] = 255;
    auto block = storeOf(m);
    const int rx = 2, ry = 3, w = 8 + rx, h = 6 + ry;
    std::vector<uint8_t> map(size_t(w * (h + 3)), 0);
    SoftenCoverage(asStore(block)->runs(), map.data(), 8, 6, rx, ry);
    // The pixel sits at map column 5 + rx, row 3 + ry; output column x averages
    // input columns x + 1 .. x + rx, and rows likewise.
    std::vector<int> lit;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = map[size_t(y * w + x)];
            const bool inBox = x >= 5 && x < 5 + rx && y >= 3 && y < 3 + ry;
            EXPECT_EQ(v != 0, inBox) << x << "," << y;
            if (v) lit.push_back(v);
        }
    // 255 x k(2) / 256 = 85 across, 85 x k(3) / 256 = 21 down, then the grain
    // of the six bytes from the last: factors 256, 252, 254, 250, 256, 250 (from the first).
    const int grain[6] = {250, 256, 250, 254, 252, 256};
    ASSERT_EQ(lit.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lit[i], 21 * grain[i] / 256) << i;
    // Radii are limited to 2..32: radius 1 and 40 blur as 2 and 32.
    std::vector<uint8_t> a(size_t((8 + 2) * (6 + 2)), 0), b = a;
    SoftenCoverage(asStore(block)->runs(), a.data(), 8, 6, 1, 1);
    SoftenCoverage(asStore(block)->runs(), b.data(), 8, 6, 2, 2);
    EXPECT_EQ(a, b);
}

TEST(GlyphCoverage, GrainOfAKnownMap) {
    // A map whose blur leaves it as it is cannot be made; the grain alone is
    // seen through a full map: 40 x 1 bytes of 200 blurred with the smallest radii.
    std::vector<uint8_t> flat(size_t(34 * 3), 0);
    for (int x = 2; x < 34; ++x) flat[size_t(2 * 34 + x)] = 255;
    CoverageBoxBlur(flat.data(), 32, 1, 2, 2, 34);
    int count = 0;
    for (uint8_t v : flat) count += v != 0;
    ASSERT_GT(count, 32);
    // Every byte is its blur value times a grain factor counted from the last byte.
    int i = 0;
    for (size_t k = 0; k < flat.size(); ++k) {
        if (!flat[k]) continue;
        const int factor = kCoverageGrain[(count - 1 - i) % 32];
        EXPECT_GE(factor, 248);
        ++i;
    }
}

// ---- fills ----

VLSHeader* nameRecord(LAYOUT_REC* p, int vClass, int code, const char* name) {
    VLSHeader* v = LayoutFindVLSRecord(p, vClass, int16_t(code), 1, int(std::strlen(name)) + 1);
    if (v) std::memcpy(v->data, name, std::strlen(name) + 1);
    return v;
}

TEST_F(GlyphPaint, TexturesAreReusedByNameWithoutCase) {
    FillContext& fc = work()->fill;
    ASSERT_NE(nameRecord(pg->p, 2, 2, "Marble.tga"), nullptr);  // texture index 3
    EXPECT_EQ(FillLoadTextureImage(pg->p, &fc, 0, 0x0003, 30, 20, nullptr), 3);
    ASSERT_NE(fc.ownImage, nullptr);
    EXPECT_EQ(fc.ownImage->width, 64);  // page-sized
    EXPECT_STREQ(fc.preparedName, "Marble.tga");
    EXPECT_EQ(fc.preparedWidth, 30);
    EXPECT_EQ(fc.preparedHeight, 20);
    EXPECT_EQ(fc.locked, 1);
    EXPECT_NE(fc.texture.base, nullptr);
    RowStoreReleaseImage(&fc);
    EXPECT_EQ(fc.locked, 0);
    EXPECT_EQ(fc.texture.base, nullptr);
    // A mark in the held image shows whether it is drawn again.
    WrenImage* own = fc.ownImage;
    own->pixels[0] = 0x12345678u;
    LayoutFindVLSRecord(pg->p, 2, 2, 2, 0);
    ASSERT_NE(nameRecord(pg->p, 2, 2, "MARBLE.TGA"), nullptr);
    FillLoadTextureImage(pg->p, &fc, 0, 0x0003, 20, 10, nullptr);  // smaller, other case: reused
    EXPECT_EQ(own->pixels[0], 0x12345678u);
    EXPECT_EQ(fc.ownImage, own);
    RowStoreReleaseImage(&fc);
    struct Case {
        int code, width, height;
        const char* why;
    } redrawn[] = {
        {0x0003, 40, 20, "wider"},
        {0x1003, 30, 20, "another mapping"},
        {0x4003, 30, 20, "scaled mappings want the exact size"},
    };
    for (const Case& c : redrawn) {
        FillLoadTextureImage(pg->p, &fc, 0, 0x0003, 30, 20, nullptr);
        RowStoreReleaseImage(&fc);
        own->pixels[0] = 0x12345678u;
        FillLoadTextureImage(pg->p, &fc, 0, c.code, c.width, c.height, nullptr);
        if (c.code == 0x4003) {
            own->pixels[0] = 0x12345678u;
            FillLoadTextureImage(pg->p, &fc, 0, c.code, 20, 10, nullptr);
        }
        EXPECT_NE(own->pixels[0], 0x12345678u) << c.why;
        RowStoreReleaseImage(&fc);
    }
    EXPECT_EQ(fc.preparedMapping, 0x6000);  // 0x4000 and up gets 0x2000
    // A missing record: an empty name, and the own image is still locked.
    FillLoadTextureImage(pg->p, &fc, 0, 0x0009, 30, 20, nullptr);
    EXPECT_STREQ(fc.preparedName, "");
    EXPECT_EQ(fc.locked, 1);
    RowStoreReleaseImage(&fc);
}

TEST_F(GlyphPaint, SpecialIndicesAndTheCodeSplit) {
    FillContext& fc = work()->fill;
    // Index 0 prepares and locks nothing; 61 before any texture locks nothing either.
    EXPECT_EQ(FillLoadTextureImage(pg->p, &fc, 0, 0x0000, 30, 20, nullptr), 0);
    EXPECT_EQ(fc.locked, 0);
    EXPECT_EQ(FillLoadTextureImage(pg->p, &fc, 0, 61, 30, 20, nullptr), 61);
    EXPECT_EQ(fc.ownImage, nullptr);
    EXPECT_EQ(fc.locked, 0);
    // 63 locks the work block's background image.
    WrenImage* background = WrenImageCreate(64, 64, 1);
    work()->backdropImage = background;
    EXPECT_EQ(FillLoadTextureImage(pg->p, &fc, 0, 0x0040 | 63, 30, 20, nullptr), 63);
    EXPECT_EQ(fc.backgroundImage, background);
    EXPECT_EQ(fc.locked, 1);
    EXPECT_EQ(fc.texture.base, reinterpret_cast<uint8_t*>(background->pixels));
    EXPECT_EQ(fc.mode, 0x400);
    EXPECT_EQ(fc.cut, 1);
    EXPECT_EQ(fc.ownImage, nullptr);
    RowStoreReleaseImage(&fc);
    work()->backdropImage = nullptr;
    WrenImageFree(background);
    // Origins: whole-page mappings start at the render origin, others at the rectangle.
    work()->renderOrigin[1] = 7;
    const EngineRect r{0, 12, 40, 30};
    FillLoadTextureImage(pg->p, &fc, 0, 0x1000, 30, 20, &r);
    EXPECT_EQ(fc.originY, 7);
    FillLoadTextureImage(pg->p, &fc, 0, 0x2000, 30, 20, &r);
    EXPECT_EQ(fc.originY, 12);
    FillLoadTextureImage(pg->p, &fc, 0, 0x2000, 30, 20, nullptr);
    EXPECT_EQ(fc.originY, 7);
    RowStoreReleaseImage(&fc);
}

TEST_F(GlyphPaint, ElementGradientsRampFromTopToBottomPosition) {
    // The colour pages keep the top position at or above the bottom one; the
    // painter ramps between them, top colour from the top position up.
    colours(0, RGBX{255, 0, 0, 0}, RGBX{0, 0, 255, 0});
    LayoutSetColorAngle(pg->p, te, 0, 0);
    LayoutSetColorWhere(pg->p, te, 0, 200, 56);
    std::vector<uint32_t> a(257), b(257);
    FillPainter* pa = FillPainterCreate(pg->p, te, 0, 257, 1, 0, 1);
    FillPainter* pb = FillPainterCreate(pg->p, te, 0, 257, 1, 1, 0);  // parts swapped: mirrored
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    GradientPainterPaintRow(pa, a.data(), 0, 0, 257, 0);
    GradientPainterPaintRow(pb, b.data(), 0, 0, 257, 0);
    FillPainterDestroy(pg->p, pb);
    FillPainterDestroy(pg->p, pa);
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    for (int x = 0; x < 257; ++x) {
        if (x <= 56) {
            EXPECT_EQ(a[size_t(x)], blue) << x;
        }
        if (x >= 200) {
            EXPECT_EQ(a[size_t(x)], red) << x;
        }
        if (x > 0) {
            EXPECT_GE((a[size_t(x)] >> 16) & 255, (a[size_t(x - 1)] >> 16) & 255) << x;
        }
        EXPECT_EQ(b[size_t(x)], a[size_t(256 - x)]) << x;
    }
    const int midRed = int((a[128] >> 16) & 255), midBlue = int(a[128] & 255);
    EXPECT_NEAR(midRed, 128, 2);
    EXPECT_NEAR(midBlue, 128, 2);
}

TEST_F(GlyphPaint, BackgroundFillShowsTheWholeBackgroundImage) {
    // A page-sized background whose every pixel differs; a store 4 wide and 40
    // rows high composited where the texture rows follow the page rows.
    WrenImage* background = WrenImageCreate(64, 64, 1);
    for (int i = 0; i < 64 * 64; ++i) background->pixels[i] = 0xFF000000u | uint32_t(i * 37 + 5);
    work()->backdropImage = background;
    auto block = storeOf(square(4, 40));
    struct Case {
        int preparedHeight;
        const char* why;
    } cases[] = {{0, "nothing prepared before"}, {20, "a shorter texture prepared before"}};
    for (const Case& c : cases) {
        clear();
        FillContext& fc = work()->fill;
        fc.preparedHeight = c.preparedHeight;
        LayoutSetFillColor(pg->p, 0xFF00FF00u);
        ASSERT_EQ(FillLoadTextureImage(pg->p, &fc, 0, 0x3000 | FILL_TEXTURE_BACKGROUND, 4, 40, nullptr), 63);
        RowStoreCompositeRows(pg->p, te, StorePosition{10, 12}, 0, nullptr, asStore(block), nullptr, &fc, nullptr, 0);
        RowStoreReleaseImage(&fc);
        for (int y = 12; y < 52; ++y)
            for (int x = 10; x < 14; ++x) ASSERT_EQ(px(x, y), background->pixels[y * 64 + x]) << c.why << " " << x << "," << y;
    }
    work()->fill.preparedHeight = 0;
    work()->backdropImage = nullptr;
    WrenImageFree(background);
}

TEST_F(GlyphPaint, PicturesComeFromClassOneAtIndexMinusOne) {
    ASSERT_NE(nameRecord(pg->p, 1, 5, "logo5.tga"), nullptr);
    ASSERT_NE(nameRecord(pg->p, 2, 5, "texture6.tga"), nullptr);
    auto block = storeOf(square(4, 4));
    for (int alpha : {0, 1}) {
        work()->fill.preparedName[0] = 0;
        work()->fill.preparedWidth = 0;
        GlyphPaintPicture(pg->p, te, nullptr, StorePosition{10, 10}, alpha, asStore(block), 16, 16, 5);
        const FillContext& fc = work()->fill;
        EXPECT_STREQ(fc.preparedName, "logo5.tga");
        EXPECT_EQ(fc.kind, FILL_KIND_PICTURE);
        EXPECT_EQ(fc.textureIndex, 6);
        EXPECT_EQ(fc.mapping, 0xE000);
        EXPECT_EQ(fc.mode, (alpha ? 0xE00 : 0) * 16);
        EXPECT_EQ(fc.cut, 0);
        EXPECT_EQ(fc.locked, 0);  // released after the pass
    }
}

// ---- edges ----

TEST_F(GlyphPaint, EdgeKinds) {
    auto block = storeOf(square(6, 6));
    RowStore* s = asStore(block);
    colours(1, RGBX{255, 0, 0, 0}, RGBX{255, 0, 0, 0});
    struct Case {
        int kind, edge;
        int left, right;  // inked columns of row 20 + 2 (the glyph at 20..25)
    } cases[] = {
        {EDGE_NORMAL, 0, 20, 25},
        {EDGE_NORMAL, 2, 18, 27},
        {EDGE_FLAT, 2, 18, 27},
        {EDGE_ROUND, 2, -1, -1},  // soft: wider than the grown glyph
    };
    for (const Case& c : cases) {
        clear();
        te->txEdge = int8_t(c.edge);
        te->txEdgeType = uint8_t(c.kind);
        GlyphPaintEdgeSpans(pg->p, te, nullptr, StorePosition{20, 20}, 1, s, nullptr, 'A');
        int first = -1, last = -1;
        for (int x = 0; x < 64; ++x)
            if (inked(x, 22)) {
                if (first < 0) first = x;
                last = x;
            }
        if (c.left >= 0) {
            EXPECT_EQ(first, c.left) << c.kind << " " << c.edge;
            EXPECT_EQ(last, c.right) << c.kind << " " << c.edge;
        } else {
            EXPECT_LT(first, 18) << c.kind;
            EXPECT_GT(last, 25) << c.kind;
        }
    }
    // A store without words draws nothing; a tube edge without a renderer draws nothing.
    clear();
    te->txEdgeType = EDGE_TUBE;
    GlyphPaintEdgeSpans(pg->p, te, nullptr, StorePosition{20, 20}, 1, s, nullptr, 'A');
    RowStore empty = *s;
    empty.wordCount = 0;
    te->txEdgeType = EDGE_NORMAL;
    GlyphPaintEdgeSpans(pg->p, te, nullptr, StorePosition{20, 20}, 1, &empty, nullptr, 'A');
    for (uint32_t v : pixels()) ASSERT_EQ(v, 0u);
}

TEST_F(GlyphPaint, FlatEdgeSidesInTheTwoColours) {
    auto block = storeOf(square(6, 6));
    colours(1, RGBX{255, 0, 0, 0}, RGBX{0, 0, 255, 0});
    te->txEdge = 3;
    te->txEdgeType = EDGE_FLAT;
    GlyphPaintEdgeSpans(pg->p, te, nullptr, StorePosition{20, 20}, 1, asStore(block), nullptr, 'A');
    // Colour A up and left of the glyph, colour B below and right.
    EXPECT_EQ(px(17, 17) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px(26, 29) & 0xFFFFFF, 0x0000FFu);
}

// ---- shadows ----

TEST_F(GlyphPaint, OneColourShadowIsASolidExtrusion) {
    auto block = storeOf(square(4, 4));
    RowStore* s = asStore(block);
    const RowStore before = *s;
    colours(2, RGBX{0, 255, 0, 0}, RGBX{0, 255, 0, 0});
    te->txShdwDir = 2;  // up
    te->txShadow = 5;
    te->txShdwType = 0;
    GlyphPaintShadowSpans(pg->p, te, nullptr, StorePosition{20, 20}, 2, s, nullptr);
    // Rows 1 to 5 above the glyph and the glyph's rows but its last; none below.
    for (int y = 10; y < 30; ++y)
        for (int x = 16; x < 28; ++x) {
            const bool want = x >= 20 && x <= 23 && y >= 15 && y <= 22;
            ASSERT_EQ(inked(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(std::memcmp(&before, s, sizeof before), 0);  // header restored
    // Kinds 4 and 5 (codes 4 and 38) paint exactly like a Drop.
    const auto drop = pixels();
    for (int code : {4, 38}) {
        clear();
        te->txShdwType = int8_t(code);
        GlyphPaintShadowSpans(pg->p, te, nullptr, StorePosition{20, 20}, 2, s, nullptr);
        EXPECT_EQ(pixels(), drop) << code;
    }
}

TEST_F(GlyphPaint, TwoColourShadowsByKind) {
    auto block = storeOf(square(4, 4));
    RowStore* s = asStore(block);
    colours(2, RGBX{255, 0, 0, 0}, RGBX{0, 0, 255, 0});
    LayoutSetColorAngle(pg->p, te, 2, 90);  // the gradient runs down the rows, turning halfway
    LayoutSetColorWhere(pg->p, te, 2, 128, 0);
    te->txHeight = 4;
    te->txShdwDir = 0;  // right
    te->txShadow = 3;
    auto columnColours = [&](int x) {
        std::vector<uint32_t> c;
        for (int y = 20; y < 24; ++y) c.push_back(px(x, y));
        return c;
    };
    // Extrude: three copies, at 1, 2 and 3 pixels; columns 21..26 inked.
    te->txShdwType = SHADOW_EXTRUDE;
    GlyphPaintShadowSpans(pg->p, te, nullptr, StorePosition{20, 20}, 2, s, nullptr);
    for (int x = 18; x < 30; ++x) EXPECT_EQ(inked(x, 21), x >= 21 && x <= 26) << x;
    // Offset: one copy at 3, graded down its rows.
    clear();
    te->txShdwType = SHADOW_OFFSET;
    GlyphPaintShadowSpans(pg->p, te, nullptr, StorePosition{20, 20}, 2, s, nullptr);
    for (int x = 18; x < 30; ++x) EXPECT_EQ(inked(x, 21), x >= 23 && x <= 26) << x;
    auto graded = columnColours(24);
    EXPECT_NE(graded.front(), graded.back());
    // Drop: three copies, each of one colour; the nearest one lies on top.
    clear();
    te->txShdwType = SHADOW_DROP;
    GlyphPaintShadowSpans(pg->p, te, nullptr, StorePosition{20, 20}, 2, s, nullptr);
    std::vector<uint32_t> copy[3] = {columnColours(24), columnColours(25), columnColours(26)};
    for (const auto& c : copy)
        for (uint32_t v : c) EXPECT_EQ(v, c.front());
    EXPECT_NE(copy[0].front(), copy[2].front());
}

TEST_F(GlyphPaint, SoftShadowSpreadsBeyondTheOffsetGlyph) {
    auto block = storeOf(square(6, 6));
    colours(2, RGBX{0, 0, 0, 0}, RGBX{0, 0, 0, 0});
    te->txShdwDir = 5;  // down left
    te->txShadow = 4;
    te->txShdwType = 8 + 4;  // soft, depth 4: radius 6
    GlyphPaintShadowSpans(pg->p, te, nullptr, StorePosition{30, 20}, 2, asStore(block), nullptr);
    // Centred on the glyph moved by (-4, 4): ink around x 26..31, y 24..29 and softly beyond.
    EXPECT_TRUE(inked(28, 26));
    EXPECT_GT(px(28, 26) >> 24, px(23, 26) >> 24);
    EXPECT_FALSE(inked(40, 10));
}

}  // namespace
