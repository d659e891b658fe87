/*
 * Exercises kvConvert through real files: pictures made in memory are written, their sizes queried
 * and their rows read back, while files built byte by byte or damaged on purpose must give the
 * expected result. Write, Header and Read each fill zeroed records for one call, with Pins holding
 * the handles that stand in the records for pointers. Bytes and Put move raw file contents, so a
 * test can inspect what was written or change it and read it again. Rows that a read must not
 * touch are found by a fill value set beforehand.
 */
#include "koval32.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Pixels are 0xAARRGGBB, top row first, with no padding between rows, so a row takes w * 4 bytes.
struct Image {
    int w, h;
    std::vector<uint32_t> px;
    Image(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_) {}
    // Not bounds-checked: an x of w or more lands in a later row or beyond the vector.
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
};

// A pattern with runs (for run-length packets) and distinct colours.
Image Pattern(int w, int h, bool alpha, int colours = 1 << 24) {
    Image im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Columns 6 to 8 share one colour, a run of three in every row. Elsewhere the index is
            // reduced modulo colours; the multiplier is odd, so different indexes stay different
            // in the low 24 bits. With colours at 200 there are at most 201 colours, which fit an
            // 8-bit palette.
            uint32_t c = (x / 3 == 2) ? 0x00123456u : uint32_t((x * 7919 + y * 104729) % colours) * 0x010305u;
            c &= 0xFFFFFF;
            // Alpha grows by one from each pixel to the next, starting at 0 in the top left
            // corner, so with alpha on columns 6 to 8 no longer form a run.
            uint32_t a = alpha ? uint32_t((x + y * 3) & 0xFF) : 255u;
            im.at(x, y) = c | (a << 24);
        }
    return im;
}

// The records carry 32-bit handles in place of pointers. Each handle made here is released when
// the object goes, so it must live until kvConvert has returned, and so must the memory it pins. A
// copy would unpin the same handles twice.
struct Pins {
    std::vector<uint32_t> h;
    uint32_t pin(void* p) { h.push_back(kvPinPointer(p)); return h.back(); }
    ~Pins() { for (auto x : h) kvUnpinPointer(x); }
};

// No format code is set: the extension of the path alone tells kvConvert which kind of file to
// write.
int Write(const Image& im, const std::string& path, int bits, uint16_t options = 0) {
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    // Bytes per row, then the number of rows.
    int32_t span[2] = {im.w * 4, im.h};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = pins.pin(const_cast<uint32_t*>(im.px.data()));
    s.rowSpan = pins.pin(span);
    s.width = uint16_t(im.w);
    s.height = uint16_t(im.h);
    s.bitsPerPixel = 32;
    s.pixelFormat = 0x0600;
    t.bitsPerPixel = uint16_t(bits);
    t.options = options;
    // One byte less than the field: the record was zeroed, so the last byte stays a terminator
    // even when a long path is cut.
    std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
    return kvConvert(&s, &t);
}

// A null target asks only for the size, which kvConvert puts in the source record. The fields are
// copied out whatever the result, so w and h mean something only when it is KV_OK.
int Header(const std::string& path, int& w, int& h) {
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    std::strncpy(s.path, path.c_str(), sizeof s.path - 1);
    int r = kvConvert(&s, nullptr);
    w = s.width;
    h = s.height;
    return r;
}

// Reads rows [first, end) into an image of width w; the other rows stay 0xEEEEEEEE.
int Read(const std::string& path, Image& into, int first, int end) {
    // The fill shows afterwards which pixels were written: a row outside the range must still hold
    // this value.
    std::fill(into.px.begin(), into.px.end(), 0xEEEEEEEEu);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    Pins pins;
    int32_t span[2] = {into.w * 4, end - first};
    // Left, top, right, bottom, with right and bottom exclusive. For rows 10 to 12 of a 16-wide
    // image this is {0, 10, 16, 13}, and the span above counts 3 rows.
    int32_t rect[4] = {0, first, into.w, end};
    s.form = t.form = KV_FORM_TAG;
    std::strncpy(s.path, path.c_str(), sizeof s.path - 1);
    t.pixelFormat = 0x0600;
    t.width = uint16_t(into.w);
    t.rows = uint16_t(end - first);
    t.bitsPerPixel = 32;
    // The address is that of the first row wanted, not of row 0, so the rows land at their own
    // place in the image.
    t.rowAddress = pins.pin(&into.at(0, first));
    t.rowSpan = pins.pin(span);
    t.marker = 255;
    t.rect = pins.pin(rect);
    t.flags = 0x00040000;
    return kvConvert(&s, &t);
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Opening truncates, so one path can be reused for contents of any length without old bytes left
// at the end.
void Put(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

// One format to test: the extension and depth to write, the option bits, and what to expect of
// alpha. With options at 0 a TGA comes out run-length packed.
struct RoundTrip {
    const char* ext;
    int bits;
    uint16_t options;
    // False where alpha is not stored; such pixels must read back with alpha 255.
    bool keepsAlpha;
    // Passed to Pattern. The 8-bit case needs a small number, because a picture of more than 256
    // colours is refused at that depth.
    int colours;
};

class KovalRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The odd width makes BMP row padding matter: 37 pixels take 111 bytes at 24 bits, stored as 112,
// and 37 bytes at 8 bits, stored as 40. A reader or writer that forgot the padding would shift
// every row after the first.
TEST_P(KovalRoundTrip, WritesAndReadsBack) {
    const RoundTrip& c = GetParam();
    td_test::TempDir dir;
    std::string path = dir.file(std::string("img.") + c.ext);
    Image im = Pattern(37, 23, c.keepsAlpha, c.colours);
    ASSERT_EQ(Write(im, path, c.bits, c.options), KV_OK);
    int w = 0, h = 0;
    ASSERT_EQ(Header(path, w, h), KV_OK);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
    Image back(37, 23);
    ASSERT_EQ(Read(path, back, 0, 23), KV_OK);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            uint32_t want = c.keepsAlpha ? im.at(x, y) : (im.at(x, y) | 0xFF000000u);
            ASSERT_EQ(back.at(x, y), want) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, KovalRoundTrip,
                         testing::Values(RoundTrip{"bmp", 8, 0, false, 200}, RoundTrip{"bmp", 24, 0, false, 1 << 24},
                                         RoundTrip{"bmp", 32, 0, true, 1 << 24},
                                         RoundTrip{"tga", 24, 0x8000, false, 1 << 24},
                                         RoundTrip{"tga", 32, 0x8000, true, 1 << 24},
                                         RoundTrip{"tga", 24, 0, false, 1 << 24},
                                         RoundTrip{"tga", 32, 0, true, 1 << 24}));

TEST(Koval, RowRangeLeavesOtherRowsAlone) {
    td_test::TempDir dir;
    Image im = Pattern(16, 40, false);
    for (const char* name : {"a.bmp", "a.tga"}) {
        std::string path = dir.file(name);
        ASSERT_EQ(Write(im, path, 24), KV_OK);
        // The target has the full 40 rows although only 3 are read, so a write just outside the
        // range hits a filled row, where the checks on rows 9 and 13 see it.
        Image back(16, 40);
        ASSERT_EQ(Read(path, back, 10, 13), KV_OK);
        EXPECT_EQ(back.at(0, 9), 0xEEEEEEEEu);
        EXPECT_EQ(back.at(5, 10), im.at(5, 10));
        EXPECT_EQ(back.at(15, 12), im.at(15, 12));
        EXPECT_EQ(back.at(0, 13), 0xEEEEEEEEu);
    }
}

TEST(Koval, TgaRunsCrossingRowsInBottomUpFile) {
    // 3 x 2, 24 bits, run-length, bottom-left origin: one run of 4 pixels spans
    // the bottom row and the start of the top row, then two literal pixels.
    std::vector<uint8_t> f(18, 0);
    // Type 10 is run-length true colour. Width, height and depth sit at bytes 12, 14 and 16; byte
    // 17 stays 0, which puts the origin at the bottom left.
    f[2] = 10;
    f[12] = 3;
    f[14] = 2;
    f[16] = 24;
    // A header with the top bit set repeats one pixel, otherwise that many pixels follow; the low
    // seven bits hold the count less one. So 0x83 is a run of 4 and 0x01 two literal pixels. Bytes
    // go blue, green, red: 1, 2, 3 reads as 0xFF030201.
    const uint8_t run[] = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    f.insert(f.end(), run, run + sizeof run);
    td_test::TempDir dir;
    std::string path = dir.file("cross.tga");
    Put(path, f);
    Image back(3, 2);
    ASSERT_EQ(Read(path, back, 0, 2), KV_OK);
    // File row 0 is the bottom image row.
    EXPECT_EQ(back.at(0, 1), 0xFF030201u);
    EXPECT_EQ(back.at(2, 1), 0xFF030201u);
    EXPECT_EQ(back.at(0, 0), 0xFF030201u);
    EXPECT_EQ(back.at(1, 0), 0xFF060504u);
    EXPECT_EQ(back.at(2, 0), 0xFF090807u);
    Image top(3, 2);
    ASSERT_EQ(Read(path, top, 0, 1), KV_OK);  // only the top row: the whole stream is walked
    EXPECT_EQ(top.at(2, 0), 0xFF090807u);
    EXPECT_EQ(top.at(0, 1), 0xEEEEEEEEu);
}

// The packets a 32-bit run-length TGA file takes: runs of up to 128, raw
// packets of up to 128 that end where a run of two begins, and the row's end
// ending both.
TEST(Koval, TgaPacketsEndAtTheirLimitsAndAtRuns) {
    // Row 0 is filled by put while run and raw append the packets expected for it: 130 + 3 + 2 +
    // 131 + 3 + 28 + 2 + 1 = 300. Picture and packets must be changed together, or the width check
    // below fails.
    const int w = 300;
    Image im(w, 2);
    std::vector<uint8_t> want;
    auto px = [&](uint32_t c) {
        for (int k = 0; k < 4; ++k) want.push_back(uint8_t(c >> (8 * k)));
    };
    // The count is stored less one under the top bit: 128 gives 0xFF and 2 gives 0x81.
    auto run = [&](int n, uint32_t c) { want.push_back(uint8_t(0x80 | (n - 1))); px(c); };
    auto raw = [&](const std::vector<uint32_t>& cs) {
        want.push_back(uint8_t(cs.size() - 1));
        for (uint32_t c : cs) px(c);
    };
    int x = 0;
    auto put = [&](int n, uint32_t c) { for (int k = 0; k < n; ++k) im.at(x++, 0) = c; };
    std::vector<uint32_t> distinct;
    // Steps of 3 keep neighbours different, so no run can begin among them. Only the first 131 are
    // used.
    for (uint32_t k = 0; k < 160; ++k) distinct.push_back(0xFF100000u + k * 3);
    const uint32_t A = 0xFFAAAAAAu, E = 0x80EEEEEEu, F = 0xFF0000FFu, G = 0x12345678u, H = 0xFFFFFFFFu;
    // Two pixels more than one packet can hold: a full run of 128, then a run of 2.
    put(130, A);
    run(128, A);
    run(2, A);
    put(1, 0xFF00000Bu); put(1, 0xFF00000Cu); put(1, 0xFF00000Du);
    raw({0xFF00000Bu, 0xFF00000Cu, 0xFF00000Du});
    put(2, E);
    run(2, E);
    // 131 different pixels overflow a raw packet by 3; the second raw packet then ends because the
    // three F pixels begin a run.
    for (int k = 0; k < 131; ++k) put(1, distinct[size_t(k)]);
    raw(std::vector<uint32_t>(distinct.begin(), distinct.begin() + 128));
    raw(std::vector<uint32_t>(distinct.begin() + 128, distinct.begin() + 131));
    put(3, F);
    run(3, F);
    for (int k = 0; k < 28; ++k) put(1, 0xFF200000u + uint32_t(k));
    std::vector<uint32_t> last28;
    for (int k = 0; k < 28; ++k) last28.push_back(0xFF200000u + uint32_t(k));
    raw(last28);
    put(2, G);
    run(2, G);
    // A single pixel at the end of the row goes out as a raw packet of one, since the packet may
    // not reach into the next row.
    put(1, H);
    raw({H});
    ASSERT_EQ(x, w);
    // A whole row of one colour: 128 + 128 + 44 = 300. Its packets come after those of row 0, so
    // the file must be stored top row first.
    for (int k = 0; k < w; ++k) im.at(k, 1) = A;
    run(128, A);
    run(128, A);
    run(44, A);
    td_test::TempDir dir;
    const std::string path = dir.file("packets.tga");
    ASSERT_EQ(Write(im, path, 32, 0), KV_OK);
    const std::vector<uint8_t> f = Bytes(path);
    ASSERT_GE(f.size(), 18u);
    EXPECT_EQ(f[2], 10);
    // The packets must start right after the 18-byte header and run to the end of the file, so a
    // footer or an id field would fail here too.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 18, f.end()), want);
}

TEST(Koval, TruncatedAndBogusFilesAreRefused) {
    td_test::TempDir dir;
    Image im = Pattern(20, 10, true);
    struct Case { const char* name; int bits; uint16_t options; };
    for (Case c : {Case{"t.bmp", 24, 0}, Case{"t.tga", 32, 0x8000}, Case{"r.tga", 32, 0}}) {
        std::string path = dir.file(c.name);
        ASSERT_EQ(Write(im, path, c.bits, c.options), KV_OK);
        auto b = Bytes(path);
        // At 24 bits a row of 20 pixels is 60 bytes, already a multiple of four, so the BMP has no
        // padding and the cut takes real pixel bytes.
        b.resize(b.size() - 5);
        Put(path, b);
        Image back(20, 10);
        EXPECT_EQ(Read(path, back, 0, 10), KV_ERR_CORRUPT) << c.name;
    }
    // A BMP whose pixel offset points past the end of the file.
    std::string path = dir.file("off.bmp");
    ASSERT_EQ(Write(im, path, 24), KV_OK);
    auto b = Bytes(path);
    // The pixel offset is a little-endian number at byte 10; this makes it 0x00FFFFFF, over 16
    // million, in a file of less than a thousand bytes.
    b[10] = 0xFF; b[11] = 0xFF; b[12] = 0xFF; b[13] = 0x00;
    Put(path, b);
    int w, h;
    EXPECT_EQ(Header(path, w, h), KV_ERR_CORRUPT);
    Put(path, {'B', 'M', 1, 2});
    EXPECT_EQ(Header(path, w, h), KV_ERR_CORRUPT);
    // No known signature, so the exact error is left open; only success would be wrong.
    Put(path, {1, 2, 3, 4, 5, 6});
    EXPECT_NE(Header(path, w, h), KV_OK);
    // PNG and JPEG sizes come from their headers.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0, 0, 0x07, 0x80, 0, 0, 0x04, 0x38};
    // These 24 bytes end right after the size fields, so the query has to manage without pixel
    // data: 0x0780 is 1920 and 0x0438 is 1080.
    Put(path, png);
    ASSERT_EQ(Header(path, w, h), KV_OK);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // Spoils the name of the first chunk, which must be the header chunk for the size fields to
    // count.
    png[12] = 'X';
    Put(path, png);
    EXPECT_EQ(Header(path, w, h), KV_ERR_CORRUPT);
    // The reader has to step over the first segment by its length of 4 to reach the frame header.
    // Height comes before width there: 0x01E6 is 486 and 0x02D0 is 720.
    Put(path, {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0x01, 0xE6, 0x02, 0xD0, 3});
    ASSERT_EQ(Header(path, w, h), KV_OK);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 486);
    // The scan begins before any frame header, so there is no size to report.
    Put(path, {0xFF, 0xD8, 0xFF, 0xDA, 0, 4, 0, 0});
    EXPECT_EQ(Header(path, w, h), KV_ERR_CORRUPT);
    EXPECT_EQ(Header(dir.file("missing.bmp"), w, h), KV_ERR_OPEN);
}

TEST(Koval, EightBitNeedsAtMost256Colours) {
    td_test::TempDir dir;
    // Outside the three shared columns no index repeats, which makes 37 * 40 = 1480 colours, far
    // over what a palette holds.
    Image im = Pattern(40, 40, false);
    EXPECT_EQ(Write(im, dir.file("many.bmp"), 8), KV_ERR_FORMAT);
}

TEST(Koval, FailedWriteKeepsTheEarlierFile) {
    td_test::TempDir dir;
    std::string path = dir.file("keep.bmp");
    Image im = Pattern(8, 8, false);
    ASSERT_EQ(Write(im, path, 24), KV_OK);
    auto before = Bytes(path);
    // Refused for its 810 or more colours. The earlier file must survive byte for byte, so the
    // target cannot be opened for writing before the picture is known to fit.
    ASSERT_EQ(Write(Pattern(30, 30, false), path, 8), KV_ERR_FORMAT);
    EXPECT_EQ(Bytes(path), before);
    ASSERT_EQ(Write(Pattern(9, 9, false), path, 24), KV_OK);  // replaces an existing file
    int w, h;
    ASSERT_EQ(Header(path, w, h), KV_OK);
    EXPECT_EQ(w, 9);
}

TEST(Koval, RecordsAreChecked) {
    ImageSourceRecord s{};
    EXPECT_EQ(kvConvert(nullptr, nullptr), KV_ERR_ARGUMENT);
    EXPECT_EQ(kvConvert(&s, nullptr), KV_ERR_ARGUMENT);  // no form tag
    s.form = KV_FORM_TAG;
    std::memset(s.path, 'a', sizeof s.path);  // no terminating NUL
    EXPECT_EQ(kvConvert(&s, nullptr), KV_ERR_ARGUMENT);
    // Handle 0 stands for no pointer: pinning null returns it and looking it up gives null. An
    // unpinned handle must likewise stop resolving.
    EXPECT_EQ(kvPinPointer(nullptr), 0u);
    EXPECT_EQ(kvPointerOf(0), nullptr);
    int x;
    uint32_t h = kvPinPointer(&x);
    EXPECT_EQ(kvPointerOf(h), &x);
    kvUnpinPointer(h);
    EXPECT_EQ(kvPointerOf(h), nullptr);
}

TEST(Koval, DamagedFilesNeverReadOutsideTheirBytes) {
    // Every truncation and a spread of single-byte changes of small files of each
    // kind: the reader answers with a result, and (under the sanitizers) touches
    // no byte outside the file or the target.
    td_test::TempDir dir;
    // The limit of 100 colours lets the same picture be written at 8 bits as well.
    Image im = Pattern(9, 7, true, 100);
    struct Case { const char* name; int bits; uint16_t options; };
    for (Case c : {Case{"d8.bmp", 8, 0}, Case{"d32.bmp", 32, 0}, Case{"dp.tga", 24, 0x8000}, Case{"dr.tga", 32, 0}}) {
        std::string good = dir.file(c.name);
        ASSERT_EQ(Write(im, good, c.bits, c.options), KV_OK);
        const auto bytes = Bytes(good);
        std::string bad = dir.file(std::string("bad_") + c.name);
        Image back(9, 7);
        // Starts with an empty file and stops one byte short of the whole. The results are
        // ignored, as some cuts may leave a readable header.
        for (size_t n = 0; n < bytes.size(); ++n) {
            Put(bad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(n)));
            int w, h;
            Header(bad, w, h);
            Read(bad, back, 0, 7);
        }
        for (size_t i = 0; i < bytes.size() && i < 200; ++i) {
            auto b = bytes;
            // The top bit flips every time, so the byte is sure to change, while the lower bits
            // vary with the position: byte 5 is changed by 0x85.
            b[i] ^= uint8_t(0x80 | i);
            Put(bad, b);
            int w, h;
            // A changed header may claim another size; reading only when it fits 9 x 7 keeps the
            // rows asked for inside the target.
            if (Header(bad, w, h) == KV_OK && w <= 9 && h <= 7) Read(bad, back, 0, h);
        }
    }
}

namespace {
// Stores v low byte first at any alignment, as BMP headers need. All four bytes must already exist
// in b.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// A TGA header of w x h pixels at 24 bits (type 2 plain, 10 run-length) and the given data.
std::vector<uint8_t> Tga(int type, int w, int h, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> f(18 + data.size(), 0);
    f[2] = uint8_t(type);
    // Sizes are split into low and high byte: 8192 becomes 0x00, 0x20. Byte 17 stays 0, so the
    // rows run from the bottom up.
    f[12] = uint8_t(w); f[13] = uint8_t(w >> 8);
    f[14] = uint8_t(h); f[15] = uint8_t(h >> 8);
    f[16] = 24;
    std::copy(data.begin(), data.end(), f.begin() + 18);
    return f;
}
}  // namespace

TEST(Koval, DamagedHeadersAndStreams) {
    // Each damaged file, the result of the size query and of reading its first
    // rows into a 4 x 3 target. Reads never touch bytes outside the file or the
    // target (the host build runs this under the address sanitizer).
    td_test::TempDir dir;
    std::string path = dir.file("damaged.bmp");  // read by contents, not by name
    ASSERT_EQ(Write(Pattern(9, 7, false), path, 24), KV_OK);
    const auto bmp24 = Bytes(path);
    ASSERT_EQ(Write(Pattern(9, 7, false, 100), path, 8), KV_OK);
    const auto bmp8 = Bytes(path);
    // This and the next helper take the bytes by value, so the good files stay unchanged for the
    // following cases.
    const auto cut = [](std::vector<uint8_t> b, size_t n) { b.resize(n); return b; };
    const auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v) { Set32(b, at, v); return b; };
    // 54 bytes, exactly the pixels of a 3 x 6 picture at 24 bits.
    std::vector<uint8_t> px(3 * 6 * 3, 7);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int header, read;  // -1: whatever the platform's own decoder says
    };
    // BMP fields by offset: 10 pixel start, 14 header size, 18 width, 22 height, 28 depth, 30
    // compression, 46 colours used. Writing 32 at 28 also clears half of the compression field, so
    // the 3 at 30 must be written second. Where the size query succeeds but the read fails, the
    // damage shows only in the pixel data: packet 0x92 is a run of 19 in a picture of 18 pixels,
    // and 0x05 promises 6 pixels but brings one.
    const Case cases[] = {
        {"bmp header size beyond the file", with(bmp24, 14, 0x7FFFFFF0u), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp header size too small", with(bmp24, 14, 12), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp pixels start inside the header", with(bmp24, 10, 20), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp pixels start past the end", with(bmp24, 10, uint32_t(bmp24.size() + 1)), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp more rows than the file holds", with(bmp24, 22, 1000), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp 65535 x 65535 in a small file", with(with(bmp24, 18, 65535), 22, 65535), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp top-down 65535 rows", with(bmp24, 22, uint32_t(-65535)), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp height of -2^31", with(bmp24, 22, 0x80000000u), -1, -1},
        {"bmp cut inside its header", cut(bmp24, 40), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp bit fields cut off", cut(with(with(bmp24, 28, 32), 30, 3), 60), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp palette of 257 colours", with(bmp8, 46, 257), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp palette cut off", cut(bmp8, 54 + 40), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"bmp pixel beyond its palette", with(bmp8, 46, 1), KV_OK, KV_ERR_CORRUPT},
        {"tga id field beyond the file", [&] { auto f = Tga(2, 3, 6, px); f[0] = 255; return cut(f, 40); }(),
         KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"tga colour map beyond the file",
         [&] { auto f = Tga(2, 3, 6, px); f[1] = 1; f[5] = 0xFF; f[6] = 0xFF; f[7] = 32; return f; }(), KV_ERR_CORRUPT,
         KV_ERR_CORRUPT},
        {"tga plain pixels cut short", cut(Tga(2, 3, 6, px), 18 + 20), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"tga 65535 x 65535 plain", Tga(2, 65535, 65535, px), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"tga run packet without its pixel", Tga(10, 3, 6, {0x85}), KV_ERR_CORRUPT, KV_ERR_CORRUPT},
        {"tga raw packet cut short", Tga(10, 3, 6, {0x05, 1, 2, 3}), KV_OK, KV_ERR_CORRUPT},
        {"tga run past the last pixel", Tga(10, 3, 6, {0x92, 1, 2, 3}), KV_OK, KV_ERR_CORRUPT},
        {"tga 65535 x 65535 run-length, few bytes", Tga(10, 65535, 65535, {0xFF, 1, 2, 3}), KV_ERR_CORRUPT,
         KV_ERR_CORRUPT},
        {"jpeg segment shorter than its length field", {0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0, 0}, KV_ERR_CORRUPT, -1},
        {"jpeg frame header cut off", {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0}, KV_ERR_CORRUPT, -1},
    };
    for (const Case& c : cases) {
        Put(path, c.bytes);
        int w = 0, h = 0;
        const int header = Header(path, w, h);
        if (c.header >= 0) {
            EXPECT_EQ(header, c.header) << c.what;
        }
        Image back(4, 3);
        // These TGA files are stored bottom row first, so their top three rows come last and the
        // reader has to walk the whole packet stream to reach them.
        const int read = Read(path, back, 0, 3);
        if (c.read >= 0) {
            EXPECT_EQ(read, c.read) << c.what;
        }
#ifndef _WIN32
        // Without a platform decoder, nothing that was refused is served.
        if (c.header < 0) {
            EXPECT_NE(header, KV_OK) << c.what;
        }
        if (c.read < 0) {
            EXPECT_NE(read, KV_OK) << c.what;
        }
#endif
    }
}

// A run-length packet covers at most 128 pixels for 1 + 3 bytes at 24 bits: a file
// too short for its declared size is refused from its header (so before a picture
// of that size is made, from a file or from bytes in memory); the shortest real
// file of a size is still read.
TEST(Koval, RunLengthTgaIsBoundedByItsFileSize) {
    const std::vector<uint8_t> twoRuns = {0xFF, 1, 2, 3, 0xFF, 4, 5, 6};  // 256 pixels in 8 bytes
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    };
    // 8192 x 8192 is 67,108,864 pixels, at least 524,288 packets or 2 MB, against 4 bytes given.
    // 257 pixels need a third packet, 12 bytes in all, and only 8 are there. The two good cases
    // sit exactly on the bound, and in the second each run fills one row.
    const Case cases[] = {
        {"8192 x 8192 in one packet (22 bytes)", Tga(10, 8192, 8192, {0xFF, 1, 2, 3}), KV_ERR_CORRUPT},
        {"256 x 1 in two full runs", Tga(10, 256, 1, twoRuns), KV_OK},
        {"128 x 2 in two full runs", Tga(10, 128, 2, twoRuns), KV_OK},
        {"257 x 1 in two packets' bytes", Tga(10, 257, 1, twoRuns), KV_ERR_CORRUPT},
    };
    td_test::TempDir dir;
    const std::string path = dir.file("bounded.tga");
    for (const Case& c : cases) {
        Put(path, c.bytes);
        int w = 0, h = 0;
        EXPECT_EQ(Header(path, w, h), c.result) << c.what;
        // The same bytes as image-file bytes in memory (kind 4), decoded whole.
        std::vector<uint8_t> bytes = c.bytes;
        ImageSourceRecord s{};
        s.form = KV_FORM_TAG;
        s.formatCode = 4;
        s.pixels = kvPinPointer(bytes.data());
        s.dataSize = uint32_t(bytes.size());
        EXPECT_EQ(kvConvert(&s, nullptr), c.result) << c.what;
        // Nothing between the pin and this line can leave the loop body early, as EXPECT only
        // records a failure, so the handle is released before bytes goes.
        kvUnpinPointer(s.pixels);
        if (c.result != KV_OK) continue;
        // Both good shapes hold 256 pixels. The counts below, 128 of each colour, leave no room
        // for a pixel that was not written.
        EXPECT_EQ(int(s.width) * s.height, 256) << c.what;
        Image back(w, h);
        ASSERT_EQ(Read(path, back, 0, h), KV_OK) << c.what;
        EXPECT_EQ(std::count(back.px.begin(), back.px.end(), 0xFF030201u), 128) << c.what;
        EXPECT_EQ(std::count(back.px.begin(), back.px.end(), 0xFF060504u), 128) << c.what;
    }
}

TEST(Koval, ADirectoryIsRefusedNotThrown) {
    // A directory may open as a file whose size reads as the largest offset.
    td_test::TempDir dir;
    int w, h;
    // Only success is ruled out, since which error a directory gives depends on how the system
    // opens it.
    EXPECT_NE(Header(dir.path().string(), w, h), KV_OK);
    Image back(4, 3);
    EXPECT_NE(Read(dir.path().string(), back, 0, 3), KV_OK);
}

// Bands of a roll or crawl become numbered files beside the path; a flipped
// source is stored bottom row first.
TEST(Koval, BandTargetsWriteNumberedFiles) {
    td_test::TempDir dir;
    const std::string path = dir.file("roll.tga");
    Image im = Pattern(12, 5, true);
    // Writes the whole picture as one band. Options of 0 start a new series and KV_BAND_CONTINUED
    // goes on with the numbers of the last one, so the order of the calls below matters. The
    // target's depth is left at 0, and the read-back still expects alpha to be kept.
    auto band = [&](uint32_t options, uint16_t format, uint16_t kind) {
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        Pins pins;
        int32_t span[2] = {im.w * 4, im.h};
        s.form = t.form = KV_FORM_TAG;
        s.options = options;
        s.pixels = pins.pin(im.px.data());
        s.rowSpan = pins.pin(span);
        s.width = uint16_t(im.w);
        s.height = uint16_t(im.h);
        s.bitsPerPixel = 32;
        s.pixelFormat = format;
        t.options = 0x8000;
        t.bandCount = KV_BAND_TARGET;
        t.bandKind = kind;
        std::strncpy(t.path, path.c_str(), sizeof t.path - 1);
        return kvConvert(&s, &t);
    };
    // Three bands in one series, roll and crawl mixed, must give roll_1, roll_2 and roll_3.
    // Neither the plain name nor a fourth file may appear.
    ASSERT_EQ(band(0, KV_PIXELS, KV_BAND_ROLL), KV_OK);
    ASSERT_EQ(band(KV_BAND_CONTINUED, KV_PIXELS_FLIPPED, KV_BAND_ROLL), KV_OK);
    ASSERT_EQ(band(KV_BAND_CONTINUED, KV_PIXELS, KV_BAND_CRAWL), KV_OK);
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_FALSE(std::ifstream(dir.file("roll_4.tga")).good());
    Image back(12, 5);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(Read(dir.file("roll_" + std::to_string(n) + ".tga"), back, 0, 5), KV_OK) << n;
        // Band 2 came from a flipped source, so its row 0 must equal row 4 of the picture.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(back.at(x, y), im.at(x, n == 2 ? 4 - y : y)) << n;
    }
    // A new file's first band starts the numbers again; an unknown band kind is refused.
    Image before(12, 5);
    ASSERT_EQ(Read(dir.file("roll_2.tga"), before, 0, 5), KV_OK);
    ASSERT_EQ(band(0, KV_PIXELS, KV_BAND_ROLL), KV_OK);
    ASSERT_EQ(Read(dir.file("roll_1.tga"), back, 0, 5), KV_OK);
    EXPECT_EQ(back.px, im.px);
    // This band would have been number 2, so the unchanged roll_2.tga shows that a refused kind
    // writes nothing. It also shows that restarting the series left the old file in place.
    ASSERT_EQ(band(KV_BAND_CONTINUED, KV_PIXELS, 7), KV_ERR_ARGUMENT);
    ASSERT_EQ(Read(dir.file("roll_2.tga"), back, 0, 5), KV_OK);
    EXPECT_EQ(back.px, before.px);
}

#include "../../jrx32/tests/jrx_fixtures.h"

// A still page image file (the engine's rendered still) converted to a TGA file: the
// pixels as the video processor's reader decodes them; a damaged one is refused.
TEST(Koval, StillPageImageFileBecomesAnImageFile) {
    td_test::TempDir dir;
    const int w = 5, h = 3;
    std::vector<uint32_t> px(size_t(w) * h);
    // The largest value, 14 * 0x010203 = 0x0E1C2A, fits in 24 bits, so the opaque alpha is not
    // disturbed.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x010203u);
    jrx_fixture::PageImageLayout layout;
    layout.width = w;
    layout.rows = h;
    std::vector<uint8_t> file = jrx_fixture::PageImageFile(layout, px);
    // The capital extensions check that the kind of file is found whatever the case of its
    // letters.
    const std::string still = (dir.path() / "TMP.KSF").string(), tga = (dir.path() / "title.TGA").string();
    Put(still, file);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    std::strncpy(s.path, still.c_str(), sizeof s.path - 1);
    std::strncpy(t.path, tga.c_str(), sizeof t.path - 1);
    t.bitsPerPixel = 32;
    // The source record names only a path: neither size nor pixel address is given, so both must
    // come from the still file.
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    Image back(w, h);
    ASSERT_EQ(Read(tga, back, 0, h), KV_OK);
    EXPECT_EQ(back.px, px);
    file.resize(file.size() - 2);  // its last row cut short
    Put(still, file);
    EXPECT_EQ(kvConvert(&s, &t), KV_ERR_CORRUPT);
}

TEST(Koval, StillAndPictureTargets) {
    td_test::TempDir dir;
    Image im = Pattern(37, 23, false);
    {
        SCOPED_TRACE("a still page image file reads back as the image");
        const std::string ksf = dir.file("img.KSF");
        ASSERT_EQ(Write(im, ksf, 32), KV_OK);
        const std::vector<uint8_t> b = Bytes(ksf);
        ASSERT_GE(b.size(), 50u);
        EXPECT_EQ(b[0] | b[1] << 8, 0xBDEF);
        EXPECT_EQ(b[2] | b[3] << 8, 200);
        // Read back as the video processor's files are: converted to another file.
        const std::string tga = dir.file("back.TGA");
        ImageSourceRecord s{};
        ImageTargetRecord t{};
        s.form = t.form = KV_FORM_TAG;
        std::strncpy(s.path, ksf.c_str(), sizeof s.path - 1);
        std::strncpy(t.path, tga.c_str(), sizeof t.path - 1);
        t.bitsPerPixel = 32;
        ASSERT_EQ(kvConvert(&s, &t), KV_OK);
        Image back(37, 23);
        ASSERT_EQ(Read(tga, back, 0, 23), KV_OK);
        // Only the colour is compared; the alpha of a still is not tested here.
        for (size_t i = 0; i < im.px.size(); ++i) ASSERT_EQ(back.px[i] & 0xFFFFFF, im.px[i] & 0xFFFFFF) << i;
    }
    {
        SCOPED_TRACE("a picture file: preamble, frame, direct pixels from the top, end");
        const std::string pct = dir.file("img.PCT");
        ASSERT_EQ(Write(im, pct, 32), KV_OK);
        const std::vector<uint8_t> b = Bytes(pct);
        const size_t pixels = size_t(37) * 23 * 4;
        ASSERT_GT(b.size(), KV_PCT_PREAMBLE + pixels);
        for (size_t i = 0; i < KV_PCT_PREAMBLE; ++i) ASSERT_EQ(b[i], 0) << i;
        // This format stores its numbers high byte first, unlike the still above.
        auto be16 = [&](size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; };
        // The size field has 16 bits, so it holds the low half of the length after the preamble; a
        // larger picture wraps.
        EXPECT_EQ(be16(KV_PCT_PREAMBLE), (b.size() - KV_PCT_PREAMBLE) & 0xFFFF);
        EXPECT_EQ(be16(KV_PCT_PREAMBLE + 6), 23u);   // frame bottom
        EXPECT_EQ(be16(KV_PCT_PREAMBLE + 8), 37u);   // frame right
        EXPECT_EQ(be16(KV_PCT_PREAMBLE + 10), 0x0011u);
        EXPECT_EQ(be16(b.size() - 2), 0x00FFu);
        // Counted from the back: the two bytes of the end code, then 37 * 23 * 4 = 3404 bytes of
        // pixels with no row padding. In each pixel red is the second byte and blue the fourth.
        const size_t first = b.size() - 2 - pixels;   // the first pixel of the top row
        const uint32_t c = im.at(0, 0), last = im.at(36, 22);
        EXPECT_EQ(b[first + 1], (c >> 16) & 0xFF);
        EXPECT_EQ(b[first + 3], c & 0xFF);
        EXPECT_EQ(b[b.size() - 2 - 4 + 1], (last >> 16) & 0xFF);
        EXPECT_EQ(be16(first - 70), 0x009Au);  // its 68 bytes of pixel map before the rows
    }
}
