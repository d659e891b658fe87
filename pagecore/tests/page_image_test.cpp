/*
 * Checks the own page image format from single row codes up to whole files. A separately written
 * Decoder reads the bytes back, and referenceRow recodes rows with a plain window search to check
 * the quicker coder. Coder and decoder carry a colour cache and its top index from row to row, so
 * rows have to be decoded in the order they were written, across bands too. File tests open an
 * export, add bands and finish it; a failed band keeps the export failed, and finishing then
 * leaves an earlier file as it was.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "file_seam.h"
#include "layout_samples.h"
#include "page_image.h"
#include "td_testsupport.h"

using namespace pagetest;

namespace {

// A reader written from the file format's definition, not from the writer.
struct Decoder {
    // The window is the 142 entries from top on, and new colours go in just below it. The starting
    // top of 3954 puts the window's end exactly at the cache's end, 3954 + 142 = 4096.
    uint32_t cache[4096] = {};
    int top = 3954;

    bool row(const std::vector<uint8_t>& d, size_t& pos, int width, std::vector<uint32_t>& px) {
        // A pixel lowers top by one at most, so a top no smaller than the width can't go below 0
        // within the row. The cache isn't cleared on a restart: whatever lies at 3812 and up
        // becomes the window again, and the coder has to do the same.
        if (top < width) top = 3812;
        int n = 0;
        uint32_t prev = 0;
        // Counts pixels beyond the width without storing them, so a run that is too long makes the
        // row fail at the end.
        auto emit = [&](uint32_t c) {
            if (n < width) px.push_back(c);
            prev = c;
            ++n;
        };
        while (n < width) {
            if (pos >= d.size()) return false;
            const uint8_t slot = d[pos++];
            // The high half comes first. If it completes the row, the low half is padding and is
            // ignored.
            for (int half = 0; half < 2 && n < width; ++half) {
                const int nib = half == 0 ? slot >> 4 : slot & 15;
                // A near hit, positions 0 to 13, leaves the cache as it is.
                if (nib <= 13) {
                    emit(cache[top + nib]);
                } else if (nib == 14) {
                    if (pos >= d.size()) return false;
                    const uint8_t b = d[pos++];
                    if (b < 0x80) {
                        // The byte continues where the nibble stops: 0 means position 14 and 0x7F
                        // position 141, the last in the window.
                        const int i = b + 14;
                        const uint32_t e = cache[top + i];
                        emit(e);
                        --top;
                        cache[top] = e;
                        // The colour is now at the front, and its old place takes a copy of the
                        // entry after it. From top 3954 with i = 14, top becomes 3953 and entry
                        // 3968 gets the value of 3969. The check stops a read past the cache.
                        if (top + 2 + i < 4096) cache[top + 1 + i] = cache[top + 2 + i];
                    } else {
                        // 0x80 repeats for the row's width and the next three codes for 512, 256
                        // and 128; any other byte is 0x80 plus the count, so 0x88 means 8.
                        int count = b == 0x80 ? width : b == 0x81 ? 512 : b == 0x82 ? 256 : b == 0x83 ? 128 : b - 0x80;
                        for (int k = 0; k < count; ++k) emit(prev);
                    }
                } else {
                    // A colour not in the window: four bytes, lowest first, then it goes in at the
                    // front.
                    if (pos + 4 > d.size()) return false;
                    const uint32_t c = uint32_t(d[pos]) | uint32_t(d[pos + 1]) << 8 | uint32_t(d[pos + 2]) << 16 |
                                       uint32_t(d[pos + 3]) << 24;
                    pos += 4;
                    emit(c);
                    --top;
                    cache[top] = c;
                }
            }
        }
        return n == width;
    }
};

struct Image {
    int w, h;
    std::vector<uint32_t> px;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    // Borrows px without copying, so the view is good only while this Image and its pixels stay in
    // place.
    ExportImage view() const { return ExportImage{reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4}; }
};

// Codes one row with a freshly reset coder, so the bytes depend on this row alone.
std::vector<uint8_t> coded(const std::vector<uint32_t>& row) {
    ColorCacheCoder c;
    c.reset();
    std::vector<uint8_t> out;
    c.out = &out;
    c.codeRow(row.data(), int(row.size()));
    return out;
}

// Text-like, noisy and flat bands over a palette small enough for far hits.
void paint(Image& img, int band, std::mt19937& rng) {
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            uint32_t c;
            // The pattern changes every 7 rows and starts at a different one for each band. The
            // noise has 150 colours, a few more than the 142 the window holds, so it gives misses
            // as well as hits.
            switch ((y / 7 + band) % 4) {
            case 0: c = 0xFF000000u | uint32_t(x * 3 + y); break;                     // gradient
            case 1: c = 0xFF000000u | (rng() % 150) * 0x010203u; break;               // palette noise
            case 2: c = 0x80112233u; break;                                           // flat
            default: c = (x / 5 % 2) ? 0xFFFFFFFFu : 0xFF000000u | uint32_t(band); break;  // strokes
            }
            img.at(x, y) = c;
        }
}

class PageImage : public PageTest {
protected:
    void TearDown() override {
        // The write-failure seam is global; left armed, it would break files written by later
        // tests.
        CgFileFailWritesAfter(-1);
        PageTest::TearDown();
    }
    td_test::TempDir dir;
    // Counts the working files left behind. It should be 0 after an export finishes, whether it
    // worked or not.
    int tempFiles() {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".tmp";
        return n;
    }
};

PageImageHeader headerOf(const std::vector<uint8_t>& f) {
    PageImageHeader h;
    std::memcpy(&h, f.data(), sizeof h);
    return h;
}

}  // namespace

TEST_F(PageImage, RowCodes) {
    const uint32_t c = 0x11223344;
    // Nibble F with the colour's four bytes, nibble 0 for the near hit on it, then nibble E with
    // 0x88 for the other 8 pixels: 1 + 1 + 8 = 10.
    EXPECT_EQ(coded(std::vector<uint32_t>(10, c)), (std::vector<uint8_t>{0xF0, 0x44, 0x33, 0x22, 0x11, 0xE0, 0x88}));
    // After the first two pixels 600 remain, split into 512 (0x81) and 88 (0x80 + 88 = 0xD8).
    EXPECT_EQ(coded(std::vector<uint32_t>(602, c)),
              (std::vector<uint8_t>{0xF0, 0x44, 0x33, 0x22, 0x11, 0xEE, 0x81, 0xD8}));
    // Here 300 remain: 256 (0x82) and 44 (0xAC).
    EXPECT_EQ(coded(std::vector<uint32_t>(302, c)),
              (std::vector<uint8_t>{0xF0, 0x44, 0x33, 0x22, 0x11, 0xEE, 0x82, 0xAC}));
    // A count of 3: three nibbles; five nibbles in all, the last slot padded.
    EXPECT_EQ(coded(std::vector<uint32_t>(5, c)), (std::vector<uint8_t>{0xF0, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00}));
    // Colour 0 is in the zeroed cache: a transparent row is a near hit and a run.
    EXPECT_EQ(coded(std::vector<uint32_t>(10, 0)), (std::vector<uint8_t>{0x0E, 0x89}));
    // An even nibble count drops the unused slot.
    EXPECT_EQ(coded({c, c}), (std::vector<uint8_t>{0xF0, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_TRUE(coded({}).empty());
}

TEST_F(PageImage, FarHitsAtTheWindowsEdges) {
    std::vector<uint32_t> row;
    // 142 distinct colours fill the window exactly, which leaves the first one at the last
    // position.
    for (uint32_t i = 0; i < 142; ++i) row.push_back(0xFF000100u + i);
    row.push_back(0xFF000100u);         // now at window position 141
    row.push_back(0xFF000100u + 127);   // at position 14 or thereabouts
    row.push_back(0xFF000100u + 140);
    // Steps of 7 modulo 142 give 40 different colours scattered over the window.
    for (int k = 0; k < 40; ++k) row.push_back(0xFF000100u + uint32_t(k * 7 % 142));
    std::vector<uint8_t> bytes = coded(row);
    Decoder d;
    size_t pos = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(d.row(bytes, pos, int(row.size()), px));
    EXPECT_EQ(px, row);
    // The decoder must also use up all the bytes, which rules out a stray slot at the end.
    EXPECT_EQ(pos, bytes.size());
}

TEST_F(PageImage, TheWindowSearchFindsTheFirstEntryAtEveryPlace) {
    // Every window position, at the lowest and the highest top, with a second
    // copy of the colour further on that must not be the one found.
    auto coder = std::make_unique<ColorCacheCoder>();
    for (int top : {0, int(CODER_ROW_TOP), int(CODER_START_TOP)}) {
        for (int at = 0; at < CODER_WINDOW; ++at) {
            coder->reset();
            coder->top = top;
            // Filler colours all start with 0x01, so none can be mistaken for the one searched
            // for.
            for (int k = 0; k < CODER_WINDOW; ++k) coder->cache[top + k] = 0x01000000u + uint32_t(k);
            const uint32_t colour = 0xFFABCDEFu;
            coder->cache[top + at] = colour;
            if (at + 3 < CODER_WINDOW) coder->cache[top + at + 3] = colour;
            EXPECT_EQ(CoderFindColor(coder.get(), colour), at) << top << " " << at;
        }
        // Not in the window: the entry just past it does not count.
        coder->reset();
        coder->top = top;
        // Skipped where the window reaches the cache's end, since there is no entry past it.
        if (top + CODER_WINDOW < CODER_CACHE_ENTRIES) coder->cache[top + CODER_WINDOW] = 0x77u;
        EXPECT_EQ(CoderFindColor(coder.get(), 0x77u), CODER_WINDOW) << top;
    }
}

// The row coder as the format defines it, searching the window for every
// pixel: the coder's own quicker search must give the same bytes and cache.
void referenceRow(ColorCacheCoder& c, const uint32_t* row, int width) {
    if (c.top < width) c.top = CODER_ROW_TOP;
    // No position can be repeated yet, so a run never reaches over from the row before.
    c.last = -1;
    c.nibbles = 0;
    c.acc = 0;
    c.pending = 0;
    // The slot byte is reserved now and filled in once its two nibbles are known, because their
    // operand bytes follow it. It is kept as an index since the vector may move as it grows.
    c.slot = c.out->size();
    c.out->push_back(0);
    for (int x = 0; x < width;) {
        const uint32_t colour = row[x];
        const int i = CoderFindColor(&c, colour);
        // Another hit on the same near position only adds to the pending count; CoderFlushRun
        // writes it out later.
        if (i < CODER_NEAR && i == c.last) {
            const int n = CoderCountRepeats(row + x, width - x, colour);
            c.pending += n;
            x += n;
            continue;
        }
        // The pending run has to go out before this pixel's code, or the decoder would repeat the
        // wrong colour.
        CoderFlushRun(&c, width);
        if (i < CODER_NEAR) {
            CoderPutNibble(&c, i);
            c.last = i;
        } else {
            // Read before top moves, because i is relative to the old top.
            const uint32_t e = i < CODER_WINDOW ? c.cache[c.top + i] : colour;
            --c.top;
            c.cache[c.top] = e;
            if (i < CODER_WINDOW) {
                if (c.top + 2 + i < CODER_CACHE_ENTRIES) c.cache[c.top + 1 + i] = c.cache[c.top + 2 + i];
                // The operand goes out before its nibble. A slot's second nibble makes room for
                // the next slot byte, which would otherwise land ahead of this operand.
                c.out->push_back(uint8_t(i - CODER_NEAR));
                CoderPutNibble(&c, 14);
            } else {
                const uint8_t b[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                                      uint8_t(colour >> 24)};
                c.out->insert(c.out->end(), b, b + 4);
                CoderPutNibble(&c, 15);
            }
            // The insertion moved the colour to position 0, so the next equal pixel is coded as a
            // near hit and only those after it count as a run. That is the F, 0, E sequence seen
            // in RowCodes.
            c.last = -1;
        }
        c.pending = 0;
        ++x;
    }
    CoderFlushRun(&c, width);
    // A lone nibble belongs in the high half. With an even count the last reserved slot was never
    // used and is dropped.
    if (c.nibbles % 2) (*c.out)[c.slot] = uint8_t(c.acc << 4);
    else c.out->pop_back();
}

TEST_F(PageImage, TheCoderGivesTheBytesOfAWholeWindowSearch) {
    // Rows of runs, far hits, misses and repeats from palettes of several sizes,
    // over enough rows that the window's top falls below the width and restarts.
    auto quick = std::make_unique<ColorCacheCoder>(), plain = std::make_unique<ColorCacheCoder>();
    quick->reset();
    plain->reset();
    std::vector<uint8_t> a, b;
    quick->out = &a;
    plain->out = &b;
    std::mt19937 rng(7);
    const int width = 700;
    std::vector<uint32_t> row(width);
    bool restarted = false;
    for (int y = 0; y < 400; ++y) {
        // 20 colours fit easily in the window, 150 just exceed its 142 entries, and 600 are mostly
        // misses.
        const uint32_t palette = y % 3 == 0 ? 20 : y % 3 == 1 ? 150 : 600;
        for (int x = 0; x < width;) {
            const uint32_t c = 0xFF000000u | uint32_t(rng() % palette) * 0x010101u;
            const int run = rng() % 4 == 0 ? int(rng() % 40) + 1 : 1;
            for (int k = 0; k < run && x < width; ++k) row[x++] = c;
        }
        // Looked at before coding, because the coder restarts its top at the beginning of a row.
        // The check after the loop makes sure this case really came up.
        restarted |= quick->top < width;
        quick->codeRow(row.data(), width);
        referenceRow(*plain, row.data(), width);
        ASSERT_EQ(a, b) << "row " << y;
        ASSERT_EQ(quick->top, plain->top) << "row " << y;
        // The whole cache is compared, not just the window, since old entries come back into use
        // after a restart.
        ASSERT_EQ(0, std::memcmp(quick->cache, plain->cache, sizeof quick->cache)) << "row " << y;
    }
    EXPECT_TRUE(restarted);
}

// Rows of several kinds, coded into a plain buffer, against the whole window
// search: colours cycling just past the window's length (every hit far, at
// its edge), colours recurring from a few rows back (followers taking a hit's
// place, so colours stand twice in the window), pairs alternating, and all new
// colours (the most bytes a row may code to).
TEST_F(PageImage, TheRowCoderMatchesAWholeWindowSearchOnEveryKindOfRow) {
    struct Kind {
        const char* name;
        int width, rows;
        std::function<uint32_t(std::mt19937&, int x, int y)> colour;
    };
    std::vector<uint32_t> recent;
    const Kind kinds[] = {
        {"window edge cycle", 1920, 60, [](std::mt19937&, int x, int y) { return 0xFF000000u + uint32_t((x + y) % 143); }},
        {"recurring", 1920, 120,
         [&](std::mt19937& rng, int, int) {
             // Once 300 colours are known, seven picks in eight reuse one of the last 300; the
             // others add a new entry.
             if (recent.size() > 300 && rng() % 8) return recent[recent.size() - 1 - rng() % 300];
             recent.push_back(0xFE000000u | uint32_t(rng() % 5000));
             return recent.back();
         }},
        {"alternating pairs", 733, 40,
         [](std::mt19937& rng, int x, int) { return (x / (1 + int(rng() % 3))) % 2 ? 0xFF0000FFu : 0xFF00FF00u; }},
        {"all new", 1920, 4, [](std::mt19937&, int x, int y) { return 0x01000000u + uint32_t(y * 1920 + x); }},
    };
    for (const Kind& kind : kinds) {
        auto quick = std::make_unique<ColorCacheCoder>(), plain = std::make_unique<ColorCacheCoder>();
        quick->reset();
        plain->reset();
        std::vector<uint8_t> b;
        plain->out = &b;
        std::mt19937 rng(11);
        std::vector<uint32_t> row(size_t(kind.width));
        for (int y = 0; y < kind.rows; ++y) {
            for (int x = 0; x < kind.width;) {
                const uint32_t c = kind.colour(rng, x, y);
                const int run = rng() % 6 == 0 ? int(rng() % 30) + 1 : 1;
                for (int k = 0; k < run && x < kind.width; ++k) row[size_t(x++)] = c;
            }
            // Cleared for each row because codeRowInto fills a buffer of its own per row, while
            // referenceRow appends.
            b.clear();
            referenceRow(*plain, row.data(), kind.width);
            // The bytes beyond the bound hold a marker. The row may use up to the bound, and the
            // first marker byte has to be untouched afterwards.
            std::vector<uint8_t> a(CoderRowBytesBound(kind.width) + 16, 0xA5);
            const uint8_t* end = quick->codeRowInto(row.data(), kind.width, a.data());
            ASSERT_LE(size_t(end - a.data()), CoderRowBytesBound(kind.width)) << kind.name;
            EXPECT_EQ(a[CoderRowBytesBound(kind.width)], 0xA5) << kind.name;
            a.resize(size_t(end - a.data()));
            ASSERT_EQ(a, b) << kind.name << " row " << y;
            ASSERT_EQ(quick->top, plain->top) << kind.name << " row " << y;
            // last is compared too: it decides whether the next equal pixel starts a run.
            ASSERT_EQ(quick->last, plain->last) << kind.name << " row " << y;
            ASSERT_EQ(0, std::memcmp(quick->cache, plain->cache, sizeof quick->cache)) << kind.name << " row " << y;
        }
    }
}

TEST_F(PageImage, RollBandsRoundTrip) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pXPIXELS = 96;
    p->pYLINES = 40;
    const std::string path = dir.file("roll.krf");
    std::mt19937 rng(120);
    for (int reverse = 0; reverse < 2; ++reverse) {
        // Bit 13 of pFLAGS makes the roll run backwards: the header's direction becomes 2 and each
        // band's rows are stored from the bottom up.
        p->pFLAGS = uint16_t(reverse ? 1u << 13 : 0);
        ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
        std::vector<Image> bands;
        for (int b = 0; b < 4; ++b) {
            bands.emplace_back(96, 40);
            paint(bands.back(), b, rng);
            ExportImage v = bands.back().view();
            ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 1, reverse ? -1 : 1, nullptr), 0);
        }
        ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 1);
        EXPECT_EQ(tempFiles(), 0);
        std::vector<uint8_t> f = readFile(path);
        PageImageHeader h = headerOf(f);
        EXPECT_EQ(h.magic, 0xBDEF);
        EXPECT_EQ(h.fileType, 201);
        EXPECT_EQ(h.width, 96);
        EXPECT_EQ(h.height, 160);
        EXPECT_EQ(h.direction, reverse ? 2 : 1);
        // The file ends right after the trailer, so adding a band must not leave an old trailer
        // behind.
        ASSERT_EQ(f.size(), size_t(uint32_t(h.trailerOffset)) + sizeof(CoderStateTrailer));
        // One decoder serves all four bands, since a band continues with the cache the band before
        // it left. Rows start after the 50-byte header.
        Decoder d;
        size_t pos = 50;
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 40; ++k) {
                // In a reversed roll the first stored row, k = 0, is band row 39.
                const int y = reverse ? 39 - k : k;
                std::vector<uint32_t> px;
                ASSERT_TRUE(d.row(f, pos, 96, px)) << b << " " << k;
                ASSERT_TRUE(std::equal(px.begin(), px.end(), bands[size_t(b)].px.begin() + y * 96))
                    << "band " << b << " row " << y;
            }
        EXPECT_EQ(pos, size_t(uint32_t(h.trailerOffset)));
        // The trailer is the coder state after the last row.
        CoderStateTrailer t;
        std::memcpy(&t, f.data() + h.trailerOffset, sizeof t);
        EXPECT_EQ(int(t.top), d.top);
        EXPECT_EQ(std::memcmp(t.cache, d.cache, sizeof t.cache), 0);
    }
}

TEST_F(PageImage, NewFileAndCrawlBands) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pXPIXELS = 64;
    p->pYLINES = 1080;
    const std::string path = dir.file("crawl.kcf");
    // An empty roll: header and the zeroed trailer with top 3954.
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 1);
    std::vector<uint8_t> f = readFile(path);
    // The trailer is 4096 cache entries of 4 bytes, 16384 in all, and 8 more bytes that begin with
    // top.
    ASSERT_EQ(f.size(), 50u + 16392u);
    EXPECT_EQ(uint32_t(headerOf(f).trailerOffset), 50u);
    EXPECT_EQ(headerOf(f).height, 0);
    EXPECT_EQ(f[50 + 16384] | f[50 + 16385] << 8, 3954);

    // Three crawl bands; the rectangle is clamped to the band image.
    Image band(64, 1080);
    std::mt19937 rng(7);
    paint(band, 1, rng);
    ExportImage v = band.view();
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 2), 1);
    const int32_t full[4] = {0, 0, 63, 1079};
    // Clamping leaves rows 0 to 20 of this rectangle, 21 rows, and rows 1070 to 1079 of the next,
    // 10 rows. That gives the height of 1080 + 21 + 10 below.
    const int32_t above[4] = {0, -5, 63, 20};
    const int32_t below[4] = {0, 1070, 63, 1200};
    ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 2, 1, full), 0);
    ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 2, 1, above), 0);
    ASSERT_EQ(ExportRollImageDriver(p, &v, path.c_str(), 2, below), 0);
    ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 2, full), 1);
    f = readFile(path);
    PageImageHeader h = headerOf(f);
    EXPECT_EQ(h.fileType, 202);
    EXPECT_EQ(h.bandCount, 3);
    EXPECT_EQ(h.height, 1080 + 21 + 10);
    EXPECT_EQ(h.bandMark, 0x3333);
    EXPECT_EQ(h.bandHeight, 1080);
    EXPECT_EQ(h.bandTop, 0);
    // In a crawl the offset leads to two tables of 16-bit values with one entry per band, so with
    // three bands the second table starts at byte 6.
    const uint8_t* tables = f.data() + h.trailerOffset;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tables[2 * i] | tables[2 * i + 1] << 8, 63);
        EXPECT_EQ(tables[6 + 2 * i] | tables[7 + 2 * i] << 8, 0);
    }
    Decoder d;
    size_t pos = 50;
    for (int y = 0; y < 1080 + 21 + 10; ++y) {
        // Finds the band row for a stored row: 1085 lies in the second band and is row 5, and 1105
        // in the third and is row 1074.
        int src = y < 1080 ? y : y < 1101 ? y - 1080 : 1070 + (y - 1101);
        std::vector<uint32_t> px;
        ASSERT_TRUE(d.row(f, pos, 64, px));
        ASSERT_TRUE(std::equal(px.begin(), px.end(), band.px.begin() + src * 64)) << y;
    }

    // A still afterwards carries none of the crawl's fields.
    ASSERT_EQ(ExportWriteLogoImage(p, &v, dir.file("s.ksf").c_str(), 3, 4, 20, 10), 1);
    std::vector<uint8_t> s = readFile(dir.file("s.ksf"));
    PageImageHeader sh = headerOf(s);
    EXPECT_EQ(sh.fileType, 200);
    EXPECT_EQ(sh.bandCount, -1);
    EXPECT_EQ(sh.bandMark, 0);
    EXPECT_EQ(sh.bandHeight, 0);
    EXPECT_EQ(uint32_t(sh.trailerOffset), 0u);
    EXPECT_EQ(sh.xOrigin, 3);
    EXPECT_EQ(sh.yOrigin, 4);
    // A still starts from a fresh cache, so it needs a new decoder. It has no trailer either: the
    // offset is 0 and the file ends with its last row.
    Decoder ds;
    pos = 50;
    for (int y = 0; y < 10; ++y) {
        std::vector<uint32_t> px;
        ASSERT_TRUE(ds.row(s, pos, 20, px));
        ASSERT_TRUE(std::equal(px.begin(), px.end(), band.px.begin() + (4 + y) * 64 + 3));
    }
    EXPECT_EQ(pos, s.size());
}

TEST_F(PageImage, WidthsAndRectanglesAreChecked) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pYLINES = 2;
    // One column more than the 3812 a row may have. A restarted top is 3812, so a wider row could
    // run below the start of the cache.
    Image wide(3813, 2);
    // Each pixel of a row has its own colour, so each lowers top by one. The first row goes from
    // 3954 to 142; the second restarts at 3812 and ends at exactly 0.
    for (int x = 0; x < 3813; ++x) wide.at(x, 0) = wide.at(x, 1) = 0xFF000000u | uint32_t(x);
    ExportImage v = wide.view();
    // 3,812 pixels round-trip; 3,813 are refused, writing nothing.
    ASSERT_EQ(ExportWriteLogoImage(p, &v, dir.file("ok.ksf").c_str(), 0, 0, 3812, 2), 1);
    std::vector<uint8_t> f = readFile(dir.file("ok.ksf"));
    Decoder d;
    size_t pos = 50;
    std::vector<uint32_t> px;
    ASSERT_TRUE(d.row(f, pos, 3812, px));
    ASSERT_TRUE(d.row(f, pos, 3812, px));
    EXPECT_TRUE(std::equal(px.begin(), px.begin() + 3812, wide.px.begin()));
    EXPECT_EQ(ExportWriteLogoImage(p, &v, dir.file("no.ksf").c_str(), 0, 0, 3813, 2), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no.ksf")));
    p->pXPIXELS = 3813;
    EXPECT_EQ(ExportStillImageFile(p, dir.file("no.krf").c_str(), 32, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no.krf")));
    EXPECT_EQ(tempFiles(), 0);
    // A rectangle outside the image, and a band narrower than the page.
    EXPECT_EQ(ExportWriteLogoImage(p, &v, dir.file("no.ksf").c_str(), 10, 1, 3803, 2), 0);
    p->pXPIXELS = 100;
    p->pYLINES = 10;
    // One column short of the page. The band fails, and finishing then removes the working file
    // and leaves nothing under the path.
    Image narrow(99, 10);
    ExportImage n = narrow.view();
    ASSERT_EQ(ExportStillImageFile(p, dir.file("r.krf").c_str(), 32, 1), 1);
    EXPECT_LT(ExportRollImageRows(p, &n, dir.file("r.krf").c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(ExportFinishRollImage(p, dir.file("r.krf").c_str(), 1, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.krf")));
    EXPECT_EQ(tempFiles(), 0);
}

TEST_F(PageImage, AFailedBandLeavesTheEarlierFile) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pXPIXELS = 64;
    p->pYLINES = 32;
    const std::string path = dir.file("keep.krf");
    writeFile(path, std::vector<uint8_t>{'o', 'l', 'd'});
    Image band(64, 32);
    std::mt19937 rng(3);
    paint(band, 1, rng);
    ExportImage v = band.view();
    // The second band's write fails (the seam counts the working file's bytes).
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    // Armed after the first band is in, so the failure strikes in the middle of an export that
    // already holds good rows.
    CgFileFailWritesAfter(50 + 16392 + 16392 + 50 + 100);
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    CgFileFailWritesAfter(-1);
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);  // stays failed
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    // Bands go to a working file, and the path is replaced only by a successful finish, so the old
    // bytes are still there.
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(tempFiles(), 0);

    // A working file whose header was damaged between bands fails the band.
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".tmp") {
            std::vector<uint8_t> t = readFile(e.path().string());
            // Bytes 14 to 17 are the little-endian offset. Setting the highest to 0x7F puts it
            // near 2 billion, far beyond this small file.
            t[14] = 0xFF;  // trailerOffset past the file
            t[17] = 0x7F;
            writeFile(e.path().string(), t);
        }
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));

    // Mode 0 and other modes do nothing here.
    EXPECT_EQ(ExportRollImageRows(p, &v, path.c_str(), 0, 1, nullptr), 1);
}

TEST_F(PageImage, RowCountStopsBeforeSixteenBits) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pXPIXELS = 1;
    p->pYLINES = 4096;
    Image band(1, 4096);
    ExportImage v = band.view();
    const std::string path = dir.file("long.krf");
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    // 15 bands make 61,440 rows. One more would make 65,536, which a 16-bit height would store as
    // 0, so that band is refused and the export fails.
    for (int b = 0; b < 15; ++b) ASSERT_EQ(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0) << b;
    EXPECT_LT(ExportRollImageRows(p, &v, path.c_str(), 1, 1, nullptr), 0);  // 65,536 rows
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}
