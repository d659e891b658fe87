/*
 * Checks the export of run-length coded video clips, from single coded lines and colour samples up
 * to complete files. Expected samples come from RxEncodePixelPair, itself checked against the
 * tables first, and files are read back with decodeLine. A still image is written by one call.
 * Rolls and crawls are built in steps: ExportStillImageFile starts a .tmp working file,
 * ExportRollImageRows appends one band per call, and ExportFinishRollImage completes the header
 * and leaves the clip under its path. The band call reports success as 0 and failure as a negative
 * number, while the other two return 1 or 0.
 */
#include <filesystem>

#include "file_seam.h"
#include "layout_samples.h"
#include "page_image.h"
#include "recorder_clip.h"
#include "td_testsupport.h"

using namespace pagetest;

namespace {

// Codes one line into a fresh buffer, so the result holds only that line's packets and its end
// mark.
std::vector<uint8_t> line(std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out;
    RxRle8EncodeLine(bytes.data(), int(bytes.size()), out);
    return out;
}

// Decodes 8-bit run-length packets up to the end of line (reader written from the format).
std::vector<uint8_t> decodeLine(const std::vector<uint8_t>& d, size_t& pos) {
    std::vector<uint8_t> out;
    // Packets are read in pairs of bytes. A non-zero first byte is a repeat count for the second;
    // a zero makes the second an escape. pos is left behind the end mark, so the next call
    // continues with the next line.
    while (pos + 1 < d.size()) {
        uint8_t a = d[pos++], b = d[pos++];
        if (a) {
            out.insert(out.end(), a, b);
        } else if (b == 0) {
            break;
        } else if (b >= 3) {
            out.insert(out.end(), d.begin() + long(pos), d.begin() + long(pos + b));
            // Literals are padded to an even length: 5 samples take 6 bytes.
            pos += b + (b & 1);
        } else {
            // Escape 1 appears only in the mark that closes a whole clip, which the tests compare
            // separately, so inside a line it is an error.
            ADD_FAILURE() << "unexpected escape " << int(b);
            break;
        }
    }
    return out;
}

}  // namespace

TEST(RecorderClip, LineCodes) {
    // A run is stored as count and value, and 0 0 closes the line.
    EXPECT_EQ(line({5, 5, 5, 5}), (std::vector<uint8_t>{4, 5, 0, 0}));
    EXPECT_EQ(line({1, 2, 3, 4}), (std::vector<uint8_t>{0, 4, 1, 2, 3, 4, 0, 0}));
    // A literal needs at least 3 samples, since smaller escape codes have other meanings. Two
    // different samples therefore become two runs of 1.
    EXPECT_EQ(line({1, 2}), (std::vector<uint8_t>{1, 1, 1, 2, 0, 0}));
    // The pair 2, 2 does not interrupt the literal. Five samples need one padding zero before the
    // end mark.
    EXPECT_EQ(line({1, 2, 2, 3, 4}), (std::vector<uint8_t>{0, 5, 1, 2, 2, 3, 4, 0, 0, 0}));
    // A count fits one byte, so 600 splits into 255 + 255 + 90.
    EXPECT_EQ(line(std::vector<uint8_t>(600, 7)), (std::vector<uint8_t>{255, 7, 255, 7, 90, 7, 0, 0}));
    // An empty line yields nothing at all, not even an end mark.
    EXPECT_TRUE(line({}).empty());
    EXPECT_EQ(line({9}), (std::vector<uint8_t>{1, 9, 0, 0}));
    // Long and mixed lines decode back to themselves.
    std::vector<uint8_t> mixed;
    // Mostly changing samples, far more than the 255 one literal can hold, then a run that also
    // exceeds 255 and a lone last sample, so the coder has to split both kinds of packet.
    for (int i = 0; i < 1500; ++i) mixed.push_back(uint8_t(i % 7 == 0 ? 3 : (i * 37) % 251));
    for (int i = 0; i < 300; ++i) mixed.push_back(42);
    mixed.push_back(1);
    std::vector<uint8_t> coded = line(mixed);
    size_t pos = 0;
    EXPECT_EQ(decodeLine(coded, pos), mixed);
    EXPECT_EQ(pos, coded.size());
}

TEST(RecorderClip, ColourTablesAndKeyBits) {
    RxColorTables t;
    RxBuildColorTables(&t);
    EXPECT_EQ(t.yRange[0], 16);
    EXPECT_EQ(t.yRange[255], 235);
    EXPECT_EQ(t.cRange[0], 16);
    EXPECT_EQ(t.cRange[255], 240);
    // The entries are bytes and wrap. 255 is first scaled to 248, and 248 * 0.586816 gives 145,
    // which reads as -111 in a signed byte. The sums still come out right because they are taken
    // modulo 256 as well.
    EXPECT_EQ(int8_t(t.yG[255]), int8_t(int(std::floor(255 * 249.0 / 256.0 + 0.5) * 0.586816)));
    EXPECT_EQ(int8_t(t.cbR[255]), int8_t(int(248 * -0.172486)));
    uint8_t y1, y2, cb, cr;
    // White, opaque then transparent: the key bits go to Y, Cb (first) and Cr (second).
    RxEncodePixelPair(&t, 0xFFFFFFFFu, 0x00FFFFFFu, &y1, &y2, &cb, &cr);
    EXPECT_EQ(y1 & 3, 3);
    EXPECT_EQ(y2 & 3, 0);
    EXPECT_EQ(cb & 3, 3);
    EXPECT_EQ(cr & 3, 0);
    // Both pixels are white, so their Y samples differ only in the two low key bits.
    EXPECT_EQ(y1 & 0xFC, y2 & 0xFC);
    RxEncodePixelPair(&t, 0x00000000u, 0xFF000000u, &y1, &y2, &cb, &cr);
    EXPECT_EQ(y1, 16);  // black, transparent
    EXPECT_EQ(y2, 16 | 3);
    EXPECT_EQ(cb & 3, 0);
    EXPECT_EQ(cr & 3, 3);
    // Every pair as the byte tables give it: sums modulo 256, averaged chroma.
    auto Y = [&](uint32_t p) { return t.yRange[uint8_t(t.yR[p >> 16 & 255] + t.yG[p >> 8 & 255] + t.yB[p & 255])]; };
    // The added 128 centres chroma, so a colour without any tint lands in the middle of the table.
    auto Cb = [&](uint32_t p) {
        return int(t.cRange[uint8_t(t.cbR[p >> 16 & 255] + t.cbG[p >> 8 & 255] + t.cbB[p & 255] + 128)]);
    };
    auto Cr = [&](uint32_t p) {
        return int(t.cRange[uint8_t(t.crR[p >> 16 & 255] + t.crG[p >> 8 & 255] + t.crB[p & 255] + 128)]);
    };
    uint32_t seed = 1;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed gives the same pairs on each run, so a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        const uint32_t p1 = seed, p2 = seed * 2654435761u ^ (i < 256 ? uint32_t(i) * 0x010101u : 0u);
        RxEncodePixelPair(&t, p1, p2, &y1, &y2, &cb, &cr);
        // The upper four alpha bits survive: the top two go into the pixel's own Y, the next two
        // into Cb for the first pixel and Cr for the second. Alpha 0x80 gives 2 in Y and 0 in
        // chroma.
        ASSERT_EQ(y1, uint8_t((Y(p1) & 0xFC) | (p1 >> 30))) << std::hex << p1;
        ASSERT_EQ(y2, uint8_t((Y(p2) & 0xFC) | (p2 >> 30))) << std::hex << p2;
        ASSERT_EQ(cb, uint8_t((((Cb(p1) + Cb(p2)) >> 1) & 0xFC) | (p1 >> 28 & 3)));
        ASSERT_EQ(cr, uint8_t((((Cr(p1) + Cr(p2)) >> 1) & 0xFC) | (p2 >> 28 & 3)));
    }
    // Columns: the same samples as the pairs of each row.
    const uint32_t block[3][2] = {{0xFF102030u, 0xFF405060u}, {0x80FF0000u, 0x4000FF00u}, {0, 0xFFFFFFFFu}};
    uint8_t yl[3], c1[3], yr[3], c2[3];
    // The stride is 2 pixels and there are 3 rows. The outputs are left Y, Cb, right Y and Cr, the
    // order in which a crawl stores its lines.
    RxEncodeColumnPair(&t, &block[0][0], 2, 3, yl, c1, yr, c2);
    for (int r = 0; r < 3; ++r) {
        RxEncodePixelPair(&t, block[r][0], block[r][1], &y1, &y2, &cb, &cr);
        EXPECT_EQ(yl[r], y1);
        EXPECT_EQ(yr[r], y2);
        EXPECT_EQ(c1[r], cb);
        EXPECT_EQ(c2[r], cr);
    }
}

TEST(RecorderClip, StillClipSizesAndName) {
    td_test::TempDir dir;
    // The fifth pixel is white, so it would show up in the coded line if the export read past the
    // requested width of 4.
    std::vector<uint32_t> px = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};
    ExportImage img{reinterpret_cast<const uint8_t*>(px.data()), 5, 1, 20};
    const std::string path = dir.file("clip.rx2");
    ASSERT_EQ(ExportRxImage(&img, path.c_str(), 0, 0, 4, 1), 1);
    // The extension is replaced, not extended: clip.rx2 is written as clip.RX. The roll and crawl
    // tests below find their files under the exact path given.
    EXPECT_FALSE(std::filesystem::exists(path));
    std::vector<uint8_t> f = readFile(dir.file("clip.RX"));
    ASSERT_GE(f.size(), 54u);
    RecorderClipHeader h;
    std::memcpy(&h, f.data(), sizeof h);
    EXPECT_EQ(h.signature[0], 'R');
    EXPECT_EQ(h.signature[1], 'X');
    RxColorTables t;
    RxBuildColorTables(&t);
    uint8_t y1, y2, cb, cr;
    RxEncodePixelPair(&t, px[0], px[1], &y1, &y2, &cb, &cr);
    // A row holds all Y samples, then all Cb, then all Cr. Four pixels make 4 + 2 + 2 = 8 samples.
    std::vector<uint8_t> want = line({y1, y2, y1, y2, cb, cb, cr, cr});
    // The 4 extra bytes are the mark that ends the clip; it counts as data, whereas the 54 header
    // bytes count only in the file size.
    EXPECT_EQ(uint32_t(h.dataSize), want.size() + 4);
    EXPECT_EQ(uint32_t(h.fileSize), 54 + want.size() + 4);
    EXPECT_EQ(f.size(), size_t(54 + want.size() + 4));
    EXPECT_EQ(int(h.width), 4);
    EXPECT_EQ(int(h.height), 1);
    EXPECT_EQ(h.bitCode, 0x1004);
    EXPECT_EQ(uint32_t(h.compression), 1u);
    EXPECT_EQ(uint32_t(h.clipKind), 16u);
    EXPECT_EQ(uint32_t(h.dataOffset), 54u);
    EXPECT_EQ(uint32_t(h.infoSize), 40u);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), f.begin() + 54));
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 4, f.end()), (std::vector<uint8_t>{0, 1, 0, 0}));
    // An odd width is rounded down; a rectangle outside the image is refused.
    ASSERT_EQ(ExportRxImage(&img, dir.file("odd.rx").c_str(), 0, 0, 5, 1), 1);
    std::vector<uint8_t> o = readFile(dir.file("odd.RX"));
    std::memcpy(&h, o.data(), sizeof h);
    EXPECT_EQ(int(h.width), 4);
    // Columns 2 to 5 do not fit an image 5 wide, and below two rows do not fit one.
    EXPECT_EQ(ExportRxImage(&img, dir.file("no.rx").c_str(), 2, 0, 4, 1), 0);
    EXPECT_EQ(ExportRxImage(&img, dir.file("no.rx").c_str(), 0, 0, 4, 2), 0);
}

// The worst case of the line coder (literals of 3 and runs of 3) at 720 x 486.
TEST(RecorderClip, WorstCaseStillFits) {
    td_test::TempDir dir;
    const int w = 720, h = 486;
    std::vector<uint32_t> px(size_t(w) * h);
    // Y samples repeating a, b, c, d, d, d: grey levels chosen per pixel.
    const uint32_t greys[6] = {0x101010, 0x606060, 0xB0B0B0, 0xF0F0F0, 0xF0F0F0, 0xF0F0F0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xFF000000u | greys[x % 6];
    ExportImage img{reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4};
    ASSERT_EQ(ExportRxImage(&img, dir.file("big.rx").c_str(), 0, 0, w, h), 1);
    std::vector<uint8_t> f = readFile(dir.file("big.RX"));
    RecorderClipHeader hd;
    std::memcpy(&hd, f.data(), sizeof hd);
    // Literals of 3 and runs of 3 in the Y part: 8 bytes for every 6 samples.
    EXPECT_GE(uint32_t(hd.dataSize), uint32_t(h * (w / 6 * 8)));
    size_t pos = 54;
    RxColorTables t;
    RxBuildColorTables(&t);
    for (int r = 0; r < h; ++r) {
        std::vector<uint8_t> l = decodeLine(f, pos);
        // A decoded line has 720 Y, 360 Cb and 360 Cr samples.
        ASSERT_EQ(l.size(), size_t(2 * w)) << r;
        uint8_t y1, y2, cb, cr;
        // The pattern depends on x alone, so the first pair of the image is right for each row.
        RxEncodePixelPair(&t, px[0], px[1], &y1, &y2, &cb, &cr);
        ASSERT_EQ(l[0], y1);
        ASSERT_EQ(l[1], y2);
    }
    EXPECT_EQ(pos + 4, f.size());
}

namespace {

// Base for the tests that write a clip in steps. It supplies a temporary folder, the colour tables
// and a page whose size each test chooses.
class RecorderFile : public PageTest {
protected:
    void TearDown() override {
        // Lifts the write limit here as well, because a failed ASSERT leaves the test early and
        // the limit would carry over into later tests.
        CgFileFailWritesAfter(-1);
        PageTest::TearDown();
    }
    td_test::TempDir dir;
    RxColorTables t;
    std::unique_ptr<Page> pg;  // made after the settings are set up
    // The fixture owns the page, so the returned record stays valid until the next call or the end
    // of the test.
    LAYOUT_REC* page(int width, int height) {
        pg = std::make_unique<Page>();
        pg->p->pXPIXELS = uint16_t(width);
        pg->p->pYLINES = uint16_t(height);
        return pg->p;
    }
    void SetUp() override {
        PageTest::SetUp();
        RxBuildColorTables(&t);
    }
    // Counts working files left in the folder; 0 after finishing means that the working file was
    // renamed or removed.
    int tempFiles() {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".tmp";
        return n;
    }
};

struct Pixels {
    int w, h;
    std::vector<uint32_t> px;
    Pixels(int width, int height, uint32_t seed) : w(width), h(height), px(size_t(width) * size_t(height)) {
        // Three of each twelve pixels share one colour, which gives the coder runs, and the rest
        // vary. Pixels whose index is divisible by 5 may keep a partial alpha, so the key bits
        // vary too.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = (i / 3 % 4 == 0) ? 0xFF204060u : uint32_t(i * 2654435761u + seed) | (i % 5 ? 0xFF000000u : 0u);
    }
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    // The view only points into px, so the Pixels object has to outlive it.
    ExportImage view() const { return ExportImage{reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4}; }
};

RecorderClipHeader clipHeaderOf(const std::vector<uint8_t>& f) {
    RecorderClipHeader h{};
    // A file too short for a header gives zeros, so the comparisons fail instead of reading past
    // its end.
    if (f.size() >= sizeof h) std::memcpy(&h, f.data(), sizeof h);
    return h;
}

}  // namespace

TEST_F(RecorderFile, RollClipRowsAndHeader) {
    LAYOUT_REC* p = page(9, 5);  // lines take the even width
    const std::string path = dir.file("roll.rx");
    // The second band is larger than the page; only its top left 8 by 5 pixels are expected in the
    // clip.
    std::vector<Pixels> bands = {Pixels(9, 5, 1), Pixels(10, 7, 2), Pixels(9, 5, 3)};
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    for (auto& b : bands) {
        ExportImage v = b.view();
        ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 1, -1, nullptr), 0);  // direction does not apply
    }
    // Unfinished: the working file has the page's size and sizes 56 and 0.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        RecorderClipHeader u = clipHeaderOf(readFile(e.path().string()));
        EXPECT_EQ(uint32_t(u.fileSize), 56u);
        EXPECT_EQ(uint32_t(u.dataSize), 0u);
        EXPECT_EQ(int(u.height), 5);
    }
    // Only now does the header get its final sizes, and its height becomes the sum of the bands, 3
    // * 5 = 15.
    ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(tempFiles(), 0);
    std::vector<uint8_t> f = readFile(path);
    RecorderClipHeader h = clipHeaderOf(f);
    EXPECT_EQ(uint32_t(h.fileSize), f.size());
    EXPECT_EQ(uint32_t(h.dataSize), f.size() - 54);
    EXPECT_EQ(int(h.width), 8);
    EXPECT_EQ(int(h.height), 15);
    EXPECT_EQ(uint32_t(h.compression), 1u);
    EXPECT_EQ(uint32_t(h.clipKind), 17u);
    size_t pos = 54;
    for (auto& b : bands)
        for (int y = 0; y < 5; ++y) {
            std::vector<uint8_t> l = decodeLine(f, pos);
            ASSERT_EQ(l.size(), 16u);
            for (int k = 0; k < 4; ++k) {
                uint8_t y1, y2, cb, cr;
                RxEncodePixelPair(&t, b.at(2 * k, y), b.at(2 * k + 1, y), &y1, &y2, &cb, &cr);
                ASSERT_EQ(l[size_t(2 * k)], y1);
                ASSERT_EQ(l[size_t(2 * k + 1)], y2);
                // With 8 pixels per line, Y fills samples 0 to 7, Cb 8 to 11 and Cr 12 to 15.
                ASSERT_EQ(l[size_t(8 + k)], cb);
                ASSERT_EQ(l[size_t(12 + k)], cr);
            }
        }
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(pos), f.end()), (std::vector<uint8_t>{0, 1, 0, 0}));
}

// Crawl columns: a rectangle of 1,080 rows (more than a 1,024-row buffer), one
// starting above the band, one reaching past the page; the band's place in
// the crawl is the render origin x.
TEST_F(RecorderFile, CrawlClipColumnsClampedToTheBand) {
    LAYOUT_REC* p = page(8, 1080);
    const std::string path = dir.file("crawl.RX3");
    Pixels band(8, 1080, 9);
    ExportImage v = band.view();
    // The rectangle is left, top, right, bottom with the last column and row included, in crawl
    // coordinates. In the second case, 11 - 8 = 3 is rounded down to the even column 2 while the
    // count stays 4, and rows -5 to 20 are cut to 0 to 20, which makes 21.
    struct Case {
        int32_t origin;
        int32_t rect[4];
        int firstColumn, columns, top, rows;
    } cases[] = {
        {0, {0, 0, 100, 1079}, 0, 8, 0, 1080},
        {8, {11, -5, 14, 20}, 2, 4, 0, 21},     // columns 11-14 of the crawl: band columns 3-6, from 2, even
        {16, {0, 1070, 100, 1200}, 0, 8, 1070, 10},
    };
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 2), 1);
    for (auto& c : cases) {
        pg->work->renderOrigin[0] = c.origin;
        ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 2, 1, c.rect), 0);
    }
    // The header's width adds up the columns of the three bands, while its height of 10 matches
    // the rectangle passed here.
    ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 2, cases[2].rect), 1);
    std::vector<uint8_t> f = readFile(path);
    RecorderClipHeader h = clipHeaderOf(f);
    EXPECT_EQ(uint32_t(h.fileSize), f.size());
    EXPECT_EQ(int(h.width), 8 + 4 + 8);
    EXPECT_EQ(int(h.height), 10);
    EXPECT_EQ(uint32_t(h.compression), 17u);
    EXPECT_EQ(uint32_t(h.clipKind), 18u);
    size_t pos = 54;
    for (auto& c : cases)
        for (int x = c.firstColumn; x < c.firstColumn + c.columns; x += 2) {
            // Each pair of columns is stored as four lines running from top to bottom: left Y, Cb,
            // right Y, Cr.
            std::vector<uint8_t> lines[4];
            for (auto& l : lines) l = decodeLine(f, pos);
            for (int r = 0; r < c.rows; ++r) {
                uint8_t y1, y2, cb, cr;
                RxEncodePixelPair(&t, band.at(x, c.top + r), band.at(x + 1, c.top + r), &y1, &y2, &cb, &cr);
                ASSERT_EQ(lines[0].size(), size_t(c.rows));
                ASSERT_EQ(lines[0][size_t(r)], y1) << x << " " << r;
                ASSERT_EQ(lines[1][size_t(r)], cb);
                ASSERT_EQ(lines[2][size_t(r)], y2);
                ASSERT_EQ(lines[3][size_t(r)], cr);
            }
        }
    EXPECT_EQ(pos + 4, f.size());
}

TEST_F(RecorderFile, AFailedBandKeepsTheEarlierClip) {
    LAYOUT_REC* p = page(64, 32);
    const std::string path = dir.file("keep.rx");
    writeFile(path, std::vector<uint8_t>{'o', 'l', 'd'});
    Pixels band(64, 32, 5);
    ExportImage v = band.view();
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    // Measures the working file after one good band. Both the write limit and the later truncation
    // use this size, so they don't depend on how well the pixels compress.
    const std::vector<uint8_t> afterOne = [&] {
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".tmp") return readFile(e.path().string());
        return std::vector<uint8_t>();
    }();
    CgFileFailWritesAfter((long long)afterOne.size() + 100);  // the second band's write fails
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    CgFileFailWritesAfter(-1);
    // Writing works again, yet the band is refused: one failure spoils the clip, since continuing
    // would leave a gap in it.
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    // Finishing a failed clip returns 0, removes the working file and leaves the earlier clip
    // under the same path untouched.
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(tempFiles(), 0);
    // A band smaller than the page, and a working file cut short, fail too.
    Pixels small(64, 31, 5);
    ExportImage sv = small.view();
    // Starting again clears the failure. The band here has 31 rows where the page needs 32.
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    EXPECT_LT(ExportRollImageRows(p, &sv, path.c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    // The same band as before gives the same file size, so cutting to afterOne.size() - 10 removes
    // the last 10 bytes, and the next band has to notice the loss.
    ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".tmp") std::filesystem::resize_file(e.path(), afterOne.size() - 10);
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(tempFiles(), 0);
}
