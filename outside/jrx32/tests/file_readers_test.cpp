// The page image and recorder clip readers: what the export writes reads back, and
// damaged files are refused.
#include <gtest/gtest.h>

#include "jrx32_files.h"
#include "jrx_fixtures.h"

using namespace jrx_fixture;
using jrx::Picture;
using jrx::PictureKind;

namespace {

// Checks the two picture readers against files made by the fixture's writers. The round trips
// compare pixels, exactly for page images and within a tolerance for recorder clips, whose colours
// lose precision. The refusal tests start from a good file or a bare 50-byte header, change fields
// or cut bytes, and expect false, a reason and, for page images, no pixels. Fields are patched at
// fixed offsets, so these tests depend on the layout the writers use.
std::vector<uint8_t> header(int type, int width, int rows) {
    std::vector<uint8_t> f(50, 0);
    put16(f, 0, 0xBDEF);
    put16(f, 2, uint32_t(type));
    put16(f, 8, uint32_t(width));
    put16(f, 10, uint32_t(rows));
    put16(f, 12, 0xFFFF);
    return f;
}

}  // namespace

TEST(PageImageReader, OneColourRowOfTenIsSevenBytes) {
    const uint32_t c = 0x80112233u;
    auto f = header(200, 10, 1);
    // 0xF0 holds two codes: F takes the next four bytes as a new colour, lowest byte first, and 0
    // repeats cache entry 0. The E of 0xE0 then reads 0x88 as a run of 8, which makes 1 + 1 + 8 =
    // 10 pixels; the low half is padding.
    f.insert(f.end(), {0xF0, 0x33, 0x22, 0x11, 0x80, 0xE0, 0x88});
    Picture p;
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), p));
    EXPECT_EQ(p.kind, PictureKind::Still);
    ASSERT_EQ(p.pixels.size(), 10u);
    for (uint32_t v : p.pixels) EXPECT_EQ(v, c);
    // The fixture's coder writes the same bytes.
    std::vector<uint32_t> row(10, c);
    std::vector<uint8_t> coded;
    PageCoder coder;
    coder.row(row.data(), 10, coded);
    EXPECT_EQ(coded, std::vector<uint8_t>(f.begin() + 50, f.end()));
}

TEST(PageImageReader, StillsRollsAndCrawlsReadBackAsWritten) {
    // Long runs (0x81, 0x82, 0x83 codes), far hits and cache turnover across rows.
    const int w = 700, rows = 30;
    // In row 0, column 600 has the colour of the 600 columns before it, so 601 pixels are alike: a
    // new colour, a cache hit and a run of 599, coded as 512 (0x81) and 87 (0xD7).
    std::vector<uint32_t> px(size_t(w) * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = x < 600 ? 0xFF000000u | uint32_t(y % 3)
                                            : 0xFF000000u | uint32_t((x * 31 + y * 17) % 200) << 8;
    PageImageLayout still;
    still.width = w;
    still.rows = rows;
    still.x = 12;
    still.y = 34;
    Picture p;
    std::string why;
    auto f = PageImageFile(still, px);
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), p, &why)) << why;
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    EXPECT_EQ(p.pixels, px);

    PageImageLayout roll = still;
    roll.type = 201;
    f = PageImageFile(roll, px);
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), p, &why)) << why;
    EXPECT_EQ(p.kind, PictureKind::Roll);
    EXPECT_EQ(p.height, rows);
    EXPECT_EQ(p.pixels, px);

    // A reverse-motion roll is written bottom-up; it reads back in page order.
    std::vector<uint32_t> flipped;
    // Whole rows are reversed, not the pixels within them, so the reader has only the row order to
    // restore.
    for (int y = rows - 1; y >= 0; --y) flipped.insert(flipped.end(), px.begin() + y * w, px.begin() + (y + 1) * w);
    roll.direction = 2;
    f = PageImageFile(roll, flipped);
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), p, &why)) << why;
    EXPECT_EQ(p.pixels, px);
}

TEST(PageImageReader, CrawlBandsLieSideBySideByTheirTables) {
    const int w = 40, bandRows = 5, bands = 3;
    auto px = RowPattern(w, bandRows * bands);
    PageImageLayout s;
    s.type = 202;
    s.width = w;
    s.rows = bandRows * bands;
    s.bands = bands;
    s.bandTop = 100;
    // Columns first to last of each band are used, so the bands are 40, 10 and 10 wide and start
    // at columns 0, 40 and 50 of the strip.
    s.lastColumn = {39, 19, 39};
    s.firstColumn = {0, 10, 30};
    auto f = PageImageFile(s, px);
    Picture p;
    std::string why;
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), p, &why)) << why;
    EXPECT_EQ(p.kind, PictureKind::Crawl);
    EXPECT_EQ(p.width, 40 + 10 + 10);
    EXPECT_EQ(p.height, bandRows);
    EXPECT_EQ(p.bandTop, 100);
    for (int r = 0; r < bandRows; ++r) {
        EXPECT_EQ(p.pixels[size_t(r) * 60 + 0], px[size_t(r) * w + 0]);                      // band 0, column 0
        EXPECT_EQ(p.pixels[size_t(r) * 60 + 40], px[size_t(bandRows + r) * w + 10]);          // band 1 from column 10
        EXPECT_EQ(p.pixels[size_t(r) * 60 + 59], px[size_t(2 * bandRows + r) * w + 39]);      // band 2 to column 39
    }
}

TEST(PageImageReader, DamagedFilesAreRefused) {
    auto good = [] {
        PageImageLayout s;
        s.width = 100;
        s.rows = 4;
        return PageImageFile(s, RowPattern(100, 4));
    };
    auto crawl = [] {
        PageImageLayout s;
        s.type = 202;
        s.width = 20;
        s.rows = 6;
        s.bands = 2;
        return PageImageFile(s, RowPattern(20, 6));
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto f = good();
        // Cut in the second row: the first row's bytes and a few of the next.
        PageCoder c;
        // A fresh coder gives the same bytes for row 0 as the file holds, so the cut falls three
        // bytes into row 1.
        std::vector<uint8_t> one;
        auto px = RowPattern(100, 4);
        c.row(px.data(), 100, one);
        f.resize(50 + one.size() + 3);
        cases.push_back({"cut short in its second row", f});
    }
    {
        auto f = good();
        put16(f, 8, 5000);
        cases.push_back({"width 5000", f});
        // One more than 3812, the place the coder moves top back to. Each pixel can lower top by
        // one, so a wider row could run below entry 0.
        put16(f, 8, 3813);
        cases.push_back({"width 3813", f});
        put16(f, 8, 0);
        cases.push_back({"width 0", f});
    }
    {
        auto f = header(200, 100, 1);
        // Half a row (50 pixels: one literal and a run of 49), then a run of 128.
        f.insert(f.end(), {0xFE, 1, 2, 3, 4, 0x80 + 49, 0xE0, 0x83});
        cases.push_back({"a run of 0x83 after half a row", f});
        // In the coder 0x80 stands for a run of the full width, here 100 pixels where only 50 are
        // left.
        auto g = header(200, 100, 1);
        g.insert(g.end(), {0xFE, 1, 2, 3, 4, 0x80 + 49, 0xE0, 0x80});
        cases.push_back({"the run byte 0x80 after half a row", g});
        auto h = header(200, 4, 1);
        // A run of 4 would fit this row of 4, so its length gives no ground to refuse it.
        h.insert(h.end(), {0xE0, 0x84});
        cases.push_back({"a run with no pixel before it", h});
    }
    {
        // A far hit at the end of the window while top is 3954 reads past the cache.
        auto f = header(200, 4, 1);
        // 127 means entry 127 + 14 = 141. Once top has dropped to 3953, closing the gap reads
        // entry 3953 + 2 + 141 = 4096.
        f.insert(f.end(), {0xE0, 127});
        cases.push_back({"a cache index past 4095", f});
    }
    {
        auto f = good();
        put16(f, 10, 60000);
        cases.push_back({"more rows than bytes", f});
        auto g = good();
        put16(g, 2, 77);
        cases.push_back({"an unknown type", g});
        auto h = good();
        h[0] = 0;
        cases.push_back({"no magic", h});
        cases.push_back({"only a header's start", std::vector<uint8_t>(h.begin(), h.begin() + 20)});
    }
    {
        auto f = crawl();
        // Two bands need four 16-bit columns, 8 bytes, and only 2 remain after this offset.
        put32(f, 14, uint32_t(f.size() - 2));
        cases.push_back({"band tables past the end", f});
        auto g = crawl();
        put32(g, 14, uint32_t(g.size() + 10));
        cases.push_back({"a trailer offset past the end", g});
        auto h = crawl();
        put16(h, 12, 4);
        cases.push_back({"a band count that does not divide the rows", h});
        auto k = crawl();
        uint32_t t = uint32_t(k[14] | k[15] << 8 | k[16] << 16 | k[17] << 24);
        put16(k, t, 20);
        cases.push_back({"a band's last column outside the row", k});
        auto m = crawl();
        // Last columns come first in the trailer, two bytes a band, so with two bands the first
        // columns start at t + 4. Band 0 would run from 15 to 10.
        put16(m, t + 4, 15);
        put16(m, t, 10);
        cases.push_back({"a band's first column after its last", m});
    }
    for (auto& c : cases) {
        Picture p;
        std::string why;
        EXPECT_FALSE(jrx::ReadPageImage(c.bytes.data(), c.bytes.size(), p, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_TRUE(p.pixels.empty()) << c.what;
    }
}

TEST(RecorderClipReader, StillsRollsAndCrawlsReadBackWithTheirKey) {
    const int w = 16, h = 6;
    std::vector<uint32_t> px(size_t(w) * h);
    // Each colour fills a whole pixel pair, so the Cb and Cr that the pair shares average two
    // equal values and the tolerance need not cover mixed colours.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0x00000000u, 0x80808080u};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = colours[(x / 2 + y) % 6];
    for (int kind : {16, 17, 18}) {
        auto f = RecorderClip(kind, w, h, px);
        Picture p;
        std::string why;
        ASSERT_TRUE(jrx::ReadRecorderClip(f.data(), f.size(), p, &why)) << kind << ": " << why;
        EXPECT_EQ(p.kind, kind == 16 ? PictureKind::Still : kind == 17 ? PictureKind::Roll : PictureKind::Crawl);
        ASSERT_EQ(p.width, w);
        ASSERT_EQ(p.height, h);
        for (size_t i = 0; i < px.size(); ++i) {
            uint32_t a = px[i], b = p.pixels[i];
            // The key keeps its top four bits; colours come back within the 4:2:2 loss.
            EXPECT_EQ(b >> 28, a >> 28) << kind << " at " << i;
            for (int sh = 0; sh < 24; sh += 8)
                EXPECT_NEAR(int((b >> sh) & 255), int((a >> sh) & 255), 12) << kind << " at " << i << " shift " << sh;
        }
    }
}

TEST(RecorderClipReader, DamagedClipsAreRefused) {
    auto good = [] { return RecorderClip(16, 8, 4, RowPattern(8, 4)); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto f = good();
    // The data starts after 54 header bytes, so a size equal to the whole file's reaches 54 bytes
    // too far.
    put32(f, 34, uint32_t(f.size()));
    cases.push_back({"a data size beyond the file", f});
    f = good();
    put32(f, 2, uint32_t(f.size() + 1));
    cases.push_back({"a file size beyond the file", f});
    f = good();
    put32(f, 22, 4000);
    cases.push_back({"more rows than the data holds", f});
    f = good();
    put32(f, 18, 0x40000000);
    // Times the 4 rows this is 2^32, which a 32-bit product would turn into 0.
    cases.push_back({"width times height beyond any file", f});
    f = good();
    // Pixels are stored in pairs that share one Cb and one Cr.
    put32(f, 18, 7);
    cases.push_back({"an odd width", f});
    f = good();
    // Six bytes are the end mark's four and the last line's two closing zeros. Both sizes are
    // patched to match, so that they don't cause the refusal.
    f.resize(f.size() - 6);
    put32(f, 34, uint32_t(f.size() - 54));
    put32(f, 2, uint32_t(f.size()));
    cases.push_back({"the last line cut short", f});
    f = good();
    f[54] = 200;  // the first run is longer than its line
    cases.push_back({"a run past the end of its line", f});
    f = good();
    // The file closes with 0, 1, 0, 0; clearing the 1 removes the end mark and keeps the length.
    f[f.size() - 3] = 0;
    cases.push_back({"no end mark", f});
    f = good();
    put32(f, 30, 2);
    cases.push_back({"an unknown compression", f});
    for (auto& c : cases) {
        Picture p;
        std::string why;
        EXPECT_FALSE(jrx::ReadRecorderClip(c.bytes.data(), c.bytes.size(), p, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}
