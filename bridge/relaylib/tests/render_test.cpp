// The link's core: decoding, placement, resampling, the blend rule, record data,
// crawl positions, bitmaps and malformed titles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "encoder.h"
#include "relay_core.h"

using namespace relay;
using namespace relay_test;

namespace {

Target target(std::vector<uint32_t>& buf, int w, int h, int pitch = 0) { return Target{buf.data(), w, h, pitch}; }

// ---- row decoder --------------------------------------------------------------

TEST(RowDecoder, RandomCodingsOfKnownImagesDecodeExactly) {
    struct Case {
        int w, h;
    } cases[] = {{1, 5}, {3, 4}, {17, 9}, {640, 12}, {3812, 3}};
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            Image img = textLike(c.w, c.h, seed * 7 + c.w);
            auto part = rendered(200, img, c.w, c.h, seed);
            RowDecoder dec;
            dec.Reset(part.data() + 50, part.data() + part.size(), c.w);
            std::vector<uint32_t> row(c.w);
            for (int y = 0; y < c.h; ++y) {
                ASSERT_TRUE(dec.Decode(row.data())) << c.w << " row " << y;
                ASSERT_EQ(0, std::memcmp(row.data(), img.data() + size_t(y) * c.w, 4 * size_t(c.w)))
                    << "width " << c.w << " seed " << seed << " row " << y;
            }
            EXPECT_FALSE(dec.Decode(row.data()));  // nothing left
        }
    }
}

TEST(RowDecoder, SkipAdvancesAndKeepLeavesColourZeroRuns) {
    const int w = 40;
    Image img(w * 3, 0);
    for (int x = 0; x < w; ++x) img[x] = 0xFF000000u | x;  // row 0: distinct colours
    for (int x = 0; x < w; ++x) img[2 * w + x] = x < 20 ? 0xFF112233u : 0;  // row 2: colour 0 after 20
    auto part = rendered(200, img, w, 3, 5);
    RowDecoder dec;
    dec.Reset(part.data() + 50, part.data() + part.size(), w);
    ASSERT_TRUE(dec.Skip());
    ASSERT_TRUE(dec.Skip());
    std::vector<uint32_t> row(w, 0xDEADBEEFu);
    ASSERT_TRUE(dec.DecodeKeep(row.data()));
    for (int x = 0; x < 20; ++x) EXPECT_EQ(row[x], 0xFF112233u);
    // Pixels of colour 0 are either written (single codes) or left (runs): never another colour.
    for (int x = 20; x < w; ++x) EXPECT_TRUE(row[x] == 0 || row[x] == 0xDEADBEEFu) << x;
}

TEST(RowDecoder, ExactStreamOfOneColourRow) {
    // Width 10 in one colour not in the history: F0, the colour, E0, 88.
    const uint8_t stream[] = {0xF0, 0x44, 0x33, 0x22, 0x11, 0xE0, 0x88};
    RowDecoder dec;
    dec.Reset(stream, stream + sizeof stream, 10);
    uint32_t row[10];
    ASSERT_TRUE(dec.Decode(row));
    for (uint32_t p : row) EXPECT_EQ(p, 0x11223344u);
    dec.Reset(stream, stream + sizeof stream - 1, 10);  // run byte missing
    EXPECT_FALSE(dec.Decode(row));
    dec.Reset(stream, stream + 3, 10);  // colour cut short
    EXPECT_FALSE(dec.Decode(row));
}

// ---- blend -----------------------------------------------------------------------

TEST(Blend, Rule) {
    struct Case {
        uint32_t s, d, out;
    } cases[] = {
        {0xFF102030u, 0x80405060u, 0xFF102030u},  // opaque source copies
        {0x00102030u, 0x80405060u, 0x80405060u},  // transparent source keeps
        {0x80FF0000u, 0x00000000u, 0x80FF0000u},  // over nothing: e = 255 copies
            // a 128, b 255: d = 128, out alpha 255, e = 128: (255*128 + 127) >> 8 = 127 each way
        {0x80FF0000u, 0xFF0000FFu, 0xFF7F007Fu},
        // a 64, b 128: d = 32, out alpha 160, e = 102: red (255*102 + 0 + 127) >> 8 = 102, blue (0 + 255*153 + 127) >> 8 = 152
        {0x40FF0000u, 0x800000FFu, 0xA0660098u},
    };
    for (const auto& c : cases) EXPECT_EQ(Blend(c.s, c.d), c.out) << std::hex << c.s << " " << c.d;
}

// ---- placement -------------------------------------------------------------------

struct Pic {
    int w, h;
    Image img;
    std::vector<uint8_t> part;
};

Pic still(int w, int h, int kind = 200, const Crawl* crawl = nullptr) {
    Pic p{w, h, Image(size_t(w) * h), {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.img[size_t(y) * w + x] = 0xFF000000u | uint32_t(y << 12) | uint32_t(x + 1);
    p.part = rendered(kind, p.img, w, h, 3, crawl);
    return p;
}

TEST(Render, StillCentredClearedOrKept) {
    Pic p = still(4, 3);
    std::vector<uint32_t> buf(10 * 3, 0x77777777u);
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 10, 3), 0, 0, 0), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(buf[y * 10 + x], x >= 3 && x < 7 ? p.img[y * 4 + x - 3] : 0u) << x << "," << y;

    std::fill(buf.begin(), buf.end(), 0x77777777u);
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 10, 3), 0, 0, kComposite), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(buf[y * 10 + x], x >= 3 && x < 7 ? p.img[y * 4 + x - 3] : 0x77777777u) << x << "," << y;

    // Bottom-up with a wider pitch: first row at the bottom, padding untouched.
    std::vector<uint32_t> up(12 * 3, 0x55555555u);
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(up, 10, -3, 48), 0, 0, 0), 1);
    EXPECT_EQ(up[2 * 12 + 3], p.img[0]);
    EXPECT_EQ(up[0 * 12 + 6], p.img[2 * 4 + 3]);
    EXPECT_EQ(up[11], 0x55555555u);
    EXPECT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(up, 10, -3, 39), 0, 0, 0), 0);  // pitch < width x 4

    // A still wider and taller than the buffer is cut to it.
    Pic big = still(30, 20);
    std::vector<uint32_t> small(8 * 4, 1);
    ASSERT_EQ(Render(nullptr, big.part.data(), big.part.size(), target(small, 8, 4), 0, 0, 0), 1);
    EXPECT_EQ(small[0], big.img[11]);  // offset (8 - 30) / 2 = -11
    EXPECT_EQ(small[3 * 8 + 7], big.img[3 * 30 + 18]);
}

TEST(Render, RollPositions) {
    Pic p = still(6, 10, 201);
    std::vector<uint32_t> buf(6 * 4, 0x1234u);
    // y = 0: one buffer height below the top, nothing shows.
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 6, 4), 5, 0, 0), 1);
    for (uint32_t v : buf) EXPECT_EQ(v, 0u);
    // x = y: the last row on the bottom row.
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 6, 4), 7, 7, 0), 1);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(buf[r * 6 + 2], p.img[(6 + r) * 6 + 2]) << r;
    // Half way: Y = 10 * 0.5 - 4 = 1: rows 1 to 4 from the top.
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 6, 4), 1, 2, 0), 1);
    EXPECT_EQ(buf[0], p.img[6]);
    // Y < 0: 10 * 0.1 - 4 = -3: first row at buffer row 3.
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 6, 4), 1, 10, 0), 1);
    EXPECT_EQ(buf[0], 0u);
    EXPECT_EQ(buf[3 * 6], p.img[0]);
    // Huge and non-finite positions are cut to the destination.
    for (double v : {1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 6, 4), v, 1, 0), 1);
        EXPECT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 6, 4), 1, v, kRollPositionMode), 1);
    }
}

TEST(Render, RollSubPixelPositionsAreResampled) {
    // Rows of grey 0, 100, 200, 250; page and buffer 4 x 2; Y = 3.5 * 4 / 4 - 2 = 1.5.
    Image img(4 * 4);
    const uint32_t grey[4] = {0, 100, 200, 250};
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x) img[r * 4 + x] = 0xFF000000u | grey[r] * 0x010101u;
    auto part = rendered(201, img, 4, 4, 9);
    PageFields pf;
    pf.width = 4;
    pf.height = 2;
    auto pagePart = page(pf);
    PageInfo pg = ReadPage(pagePart.data(), pagePart.size());
    std::vector<uint32_t> buf(4 * 2);
    ASSERT_EQ(Render(&pg, part.data(), part.size(), target(buf, 4, 2), 3.5, 4, 0), 1);
    EXPECT_EQ(buf[0] & 0xFF, 100u);  // whole rows: 1 skipped
    EXPECT_EQ(buf[4] & 0xFF, 200u);
    ASSERT_EQ(Render(&pg, part.data(), part.size(), target(buf, 4, 2), 3.5, 4, kSubPixel), 1);
    EXPECT_NEAR(double(buf[0] & 0xFF), 150.0, 2.0);  // half of 100 and half of 200
    EXPECT_NEAR(double(buf[4] & 0xFF), 225.0, 2.0);
    EXPECT_EQ(buf[0] >> 24, 0xFFu);
}

Pic crawlPic(uint8_t direction = 0) {
    // Two segments of 8 rows each, 12 columns of which 10 are shown (overlap 2).
    Crawl c;
    c.widths = {12, 12};
    c.starts = {0, 0};
    c.stripHeight = 8;
    c.defaultPos = 0;
    c.direction = direction;
    return still(12, 16, 202, &c);
}

TEST(Render, CrawlPositionsAndDirection) {
    Pic p = crawlPic();
    PageFields pf;
    pf.width = 8;
    pf.height = 8;
    auto pagePart = page(pf);
    PageInfo pg = ReadPage(pagePart.data(), pagePart.size());
    std::vector<uint32_t> buf(8 * 8, 9);
    // x = 0: just beyond the right edge.
    ASSERT_EQ(Render(&pg, p.part.data(), p.part.size(), target(buf, 8, 8), 0, 5, 0), 1);
    for (uint32_t v : buf) EXPECT_EQ(v, 0u);
    // x = y: the last shown column on the right-most column. Total 20, X = 12:
    // segment 1 from its column 2, its columns 2..9 on screen 0..7.
    ASSERT_EQ(Render(&pg, p.part.data(), p.part.size(), target(buf, 8, 8), 5, 5, 0), 1);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(buf[r * 8 + 7], p.img[(8 + r) * 12 + 9]) << r;
        EXPECT_EQ(buf[r * 8 + 0], p.img[(8 + r) * 12 + 2]) << r;
    }
    // X = -4: segment 0 starts at screen column 4.
    ASSERT_EQ(Render(&pg, p.part.data(), p.part.size(), target(buf, 8, 8), 4, 20, 0), 1);
    EXPECT_EQ(buf[3], 0u);
    EXPECT_EQ(buf[4], p.img[0]);
    EXPECT_EQ(buf[7 * 8 + 7], p.img[7 * 12 + 3]);

    // Right to left: the same segment's columns fill from the right edge, taken from its end.
    Pic q = crawlPic(2);
    ASSERT_EQ(Render(&pg, q.part.data(), q.part.size(), target(buf, 8, 8), 4, 20, 0), 1);
    EXPECT_EQ(buf[4], 0u);
    EXPECT_EQ(buf[3], q.img[9]);  // the segment's last shown column (9) at screen column 3
    EXPECT_EQ(buf[0], q.img[6]);
}

TEST(Render, FieldsAndResampling) {
    // A uniform picture stays uniform at any scale; field bits produce every other row.
    Pic p = still(16, 8);
    Image flat(16 * 8, 0xFF336699u);
    p.part = rendered(200, flat, 16, 8, 11);
    std::vector<uint32_t> buf(7 * 5, 0x01010101u);
    ASSERT_EQ(Render(nullptr, p.part.data(), p.part.size(), target(buf, 7, 5), 0, 0, 0), 1);
    // Without a page the buffer's size is the page's: no resampling, centred (16 > 7: cut).
    EXPECT_EQ(buf[0], 0xFF336699u);

    PageFields pf;
    pf.width = 16;
    pf.height = 8;
    auto pagePart = page(pf);
    PageInfo pg = ReadPage(pagePart.data(), pagePart.size());
    std::fill(buf.begin(), buf.end(), 0x01010101u);
    ASSERT_EQ(Render(&pg, p.part.data(), p.part.size(), target(buf, 7, 5), 0, 0, 0), 1);
    for (uint32_t v : buf) EXPECT_EQ(v, 0xFF336699u);

    std::fill(buf.begin(), buf.end(), 0x01010101u);
    ASSERT_EQ(Render(&pg, p.part.data(), p.part.size(), target(buf, 7, 5), 0, 0, kFieldOdd), 1);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(buf[r * 7 + 3], r & 1 ? 0xFF336699u : 0x01010101u) << r;

    // 2:1 down of alternating columns averages them.
    Image stripes(16 * 8);
    for (int i = 0; i < 16 * 8; ++i) stripes[i] = (i & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    p.part = rendered(200, stripes, 16, 8, 12);
    std::vector<uint32_t> half(8 * 4);
    ASSERT_EQ(Render(&pg, p.part.data(), p.part.size(), target(half, 8, 4), 0, 0, 0), 1);
    for (uint32_t v : half) {
        EXPECT_EQ(v >> 24, 0xFFu);
        EXPECT_NEAR(double(v & 0xFF), 127.5, 2.5);
    }

    // Same size with a field bit: every second row to consecutive rows.
    Pic rows = still(4, 6);
    PageFields pf2;
    pf2.width = 4;
    pf2.height = 6;
    auto pagePart2 = page(pf2);
    PageInfo pg2 = ReadPage(pagePart2.data(), pagePart2.size());
    std::vector<uint32_t> f(4 * 6, 0xEEu);
    ASSERT_EQ(Render(&pg2, rows.part.data(), rows.part.size(), target(f, 4, 6), 0, 0, kFieldOdd), 1);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(f[r * 4], rows.img[(2 * r + 1) * 4]) << r;
    EXPECT_EQ(f[3 * 4], 0xEEu);
    ASSERT_EQ(Render(&pg2, rows.part.data(), rows.part.size(), target(f, 4, 6), 0, 0, kFieldEven), 1);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(f[r * 4], rows.img[(2 * r) * 4]) << r;
}

// ---- malformed titles ------------------------------------------------------------

TEST(Malformed, EveryBadInputAnswersZeroOrClips) {
    Pic good = still(8, 4);
    auto widthPart = [&](int w) {
        auto b = good.part;
        put16(b, 8, uint32_t(w));
        return b;
    };
    Pic cr = crawlPic();
    auto tableOut = cr.part;
    put32(tableOut, 14, uint32_t(tableOut.size() - 3));
    auto segOut = cr.part;
    {
        size_t table = segOut[14] | (segOut[15] << 8);
        put16(segOut, table + 4, 5);  // segment 0 starts at 5: 5 + 12 > 12
    }
    auto truncated = good.part;
    truncated.resize(truncated.size() - 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> part;
    } cases[] = {
        {"row width 3813", widthPart(3813)},
        {"row width 65535", widthPart(65535)},
        {"truncated rows", truncated},
        {"49-byte rendered part", std::vector<uint8_t>(good.part.begin(), good.part.begin() + 49)},
        {"segment table out of bounds", tableOut},
        {"segment out of its row", segOut},
        {"unknown kind", [&] { auto b = good.part; put16(b, 2, 203); return b; }()},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> buf(8 * 4);
        // The part is copied to its own block so that reading past it is caught.
        std::vector<uint8_t> own(c.part);
        EXPECT_EQ(Render(nullptr, own.data(), own.size(), target(buf, 8, 4), 0, 1, 0), 0) << c.what;
        int w = -1, h = -1;
        EXPECT_TRUE(BuildBitmap(own.data(), own.size(), &w, &h).empty()) << c.what;
    }
    // A truncated still fails as a bitmap too.
    int w, h;
    EXPECT_TRUE(BuildBitmap(truncated.data(), truncated.size(), &w, &h).empty());

    // Records whose lengths wrap or pass the end.
    auto rec = record(page({}), {}, "abc", good.part);
    TitleParts parts;
    EXPECT_TRUE(SplitRecord(rec.data(), rec.size(), &parts));
    EXPECT_FALSE(SplitRecord(rec.data(), rec.size() - 1, &parts));
    auto wrap = rec;
    put32(wrap, 12, 0xFFFFFFF0u);
    put32(wrap, 20, 0xFFFFFFF0u);
    put32(wrap, 24, 0xFFFFFFF0u);
    put32(wrap, 28, 0xFFFFFFF0u);
    EXPECT_FALSE(SplitRecord(wrap.data(), wrap.size(), &parts));
    EXPECT_FALSE(SplitRecord(rec.data(), 31, &parts));

    // A 20-byte page part is no page; file references neither.
    auto shortPage = page({}, 20);
    EXPECT_FALSE(ReadPage(shortPage.data(), shortPage.size()).present);
    auto ref = page({}, 40);
    ref[0] = '<';
    EXPECT_FALSE(ReadPage(ref.data(), ref.size()).present);
    ref[0] = 'C';
    ref[1] = ':';
    EXPECT_FALSE(ReadPage(ref.data(), ref.size()).present);

    // Effect blocks whose lengths pass the page part are not found.
    std::vector<uint8_t> pg(64, 0);
    EffectBlocks blocks;
    put32(pg, 60, 64);
    EXPECT_EQ(FindEffectBlocks(pg.data(), pg.size(), 0, &blocks), 1);  // not less than the part
    put32(pg, 60, 61);
    EXPECT_EQ(FindEffectBlocks(pg.data(), pg.size(), 0, &blocks), 2);  // L1 + 4 > 64
    put32(pg, 60, 20);
    put32(pg, 36, 40);  // second length: 20 + 40 + 8 > 64
    EXPECT_EQ(FindEffectBlocks(pg.data(), pg.size(), 4, &blocks), 2);
    put32(pg, 36, 10);
    ASSERT_EQ(FindEffectBlocks(pg.data(), pg.size(), 4, &blocks), 0);
    EXPECT_EQ(blocks.b, pg.data() + 40);
    EXPECT_EQ(blocks.bLen, 20u);
    EXPECT_EQ(blocks.a, pg.data() + 26);
    EXPECT_EQ(blocks.aLen, 10u);
    ASSERT_EQ(FindEffectBlocks(pg.data(), pg.size(), 2, &blocks), 0);
    EXPECT_EQ(blocks.a, blocks.b);
}

// ---- record data, crawl position, bitmap -------------------------------------------

TEST(RecordData, TextLengthsFieldsAndSpeed) {
    PageFields pf;
    pf.type = 2;
    pf.value12 = 77;
    pf.speed = 30000;
    Pic cr = crawlPic();
    auto rec = record(page(pf), {1, 2, 3}, "Headline text", cr.part);
    TitleParts parts;
    ASSERT_TRUE(SplitRecord(rec.data(), rec.size(), &parts));
    char a[32], b[32];
    size_t n = RecordTextLength(parts, 5);
    CopyRecordText(parts, n, a);
    CopyRecordText(parts, n, b);
    EXPECT_STREQ(a, "Head");
    EXPECT_STREQ(b, "Head");
    n = RecordTextLength(parts, 0);
    CopyRecordText(parts, n, a);
    EXPECT_STREQ(a, "Headline text");
    // A text length of 0 gives empty strings; one above the part is cut to it.
    auto zero = rec;
    put32(zero, 24, 0);
    ASSERT_TRUE(SplitRecord(zero.data(), zero.size() - 14, &parts));
    std::strcpy(a, "old");
    CopyRecordText(parts, RecordTextLength(parts, 0), a);
    EXPECT_STREQ(a, "");
    TitleParts over;
    ASSERT_TRUE(SplitRecord(rec.data(), rec.size(), &over));
    over.textField = 0xFFFF;
    EXPECT_EQ(RecordTextLength(over, 0), over.textLen);

    ASSERT_TRUE(SplitRecord(rec.data(), rec.size(), &parts));
    RecordData d = ReadRecordData(parts);
    EXPECT_EQ(d.width, 20);  // crawl total: 2 x (12 - 2)
    EXPECT_EQ(d.rows, 16);
    EXPECT_EQ(d.type, 2);
    EXPECT_EQ(d.value12, 77);
    EXPECT_EQ(d.speed, 120);
}

TEST(CrawlPosition, MarkedPageOrDefaultAndEven) {
    Crawl c;
    c.widths = {4};
    c.starts = {0};
    c.stripHeight = 2;
    c.defaultPos = 7;
    Pic unmarked = still(4, 2, 202, &c);
    c.marked = true;
    c.markedPos = 101;
    Pic marked = still(4, 2, 202, &c);
    PageFields pf;
    pf.crawlPos = 33;
    auto pagePart = page(pf);
    PageInfo pg = ReadPage(pagePart.data(), pagePart.size());
    EXPECT_EQ(CrawlPosition(&pg, marked.part.data(), marked.part.size()), 100);
    EXPECT_EQ(CrawlPosition(&pg, unmarked.part.data(), unmarked.part.size()), 32);
    EXPECT_EQ(CrawlPosition(nullptr, unmarked.part.data(), unmarked.part.size()), 6);
}

TEST(Bitmap, CrawlSegmentsSideBySide) {
    Pic cr = crawlPic();
    int w = 0, h = 0;
    auto bmp = BuildBitmap(cr.part.data(), cr.part.size(), &w, &h);
    ASSERT_EQ(bmp.size(), 40u + 20 * 16 * 4);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 16);
    uint32_t hdr[3];
    std::memcpy(hdr, bmp.data(), 12);
    EXPECT_EQ(hdr[0], 40u);
    EXPECT_EQ(hdr[1], 20u);
    EXPECT_EQ(hdr[2], 16u);
    EXPECT_EQ(bmp[12], 1);
    EXPECT_EQ(bmp[14], 32);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(bmp.data() + 40);
    EXPECT_EQ(px[0], cr.img[0]);
    EXPECT_EQ(px[9], cr.img[9]);
    EXPECT_EQ(px[10], cr.img[8 * 12 + 0]);  // segment 1 beside segment 0
    EXPECT_EQ(px[3 * 20 + 19], cr.img[11 * 12 + 9]);
    EXPECT_EQ(px[8 * 20], 0u);  // rows below the strip stay clear

    Pic s = still(5, 3);
    bmp = BuildBitmap(s.part.data(), s.part.size(), &w, &h);
    ASSERT_EQ(bmp.size(), 40u + 5 * 3 * 4);
    EXPECT_EQ(std::memcmp(bmp.data() + 40, s.img.data(), 5 * 3 * 4), 0);
}

}  // namespace
