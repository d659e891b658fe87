/*
 * Exports page images to files and checks what comes back. Stills go through
 * ImageExportByExtension, whose result is read back with kvConvert or inspected byte by byte and
 * compared with the matching rectangle of a source image. Multi-band exports keep an order:
 * ExportStillImageFile opens and returns 1, ExportRollImageRows or ExportRollImageDriver add bands
 * and return 0, and ExportFinishRollImage closes and returns 1, or 0 once a band has failed. The
 * engine settings, above all oemFlags, are shared state that changes the file variant, so a flag
 * set for one export stays in force for the next until it is reset.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "koval32.h"
#include "layout_samples.h"
#include "page_export.h"
#include "recorder_clip.h"
#include "td_testsupport.h"
#include "wrenmix.h"

using namespace pagetest;

namespace {

// Owns its WrenImage and frees it in the destructor. A work block that borrows im as its backdrop
// has to drop the pointer before this object goes.
struct Image {
    WrenImage* im;
    Image(int w, int h, uint32_t seed) : im(WrenImageCreate(w, h, 1)) {
        // The low 24 bits depend on position and seed, and alpha cycles through 0x40, 0x80 and
        // 0xC0 along x + y. No pixel is opaque, so a writer that loses alpha shows up. With seed
        // 77 the pixel at (1, 0) is 40503 * 77 = 0x2F968B with alpha 0x80, giving 0x802F968B.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = (uint32_t(x * 40503 + y * 9973) * seed & 0x00FFFFFFu) | 0x40000000u * uint32_t(1 + (x + y) % 3);
    }
    ~Image() { WrenImageFree(im); }
    uint32_t& at(int x, int y) { return im->pixels[size_t(y) * size_t(im->width) + size_t(x)]; }
};

// Reads an image file back through the library: w x h pixels or nothing.
std::vector<uint32_t> readBack(const std::string& path, int w, int h) {
    // Sized from the expected dimensions, which is why the file's real size is checked before any
    // pixels are converted into it.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    // The record was zeroed and one byte is held back, so a path that fills the field still ends
    // in a zero.
    std::strncpy(s.path, path.c_str(), sizeof s.path - 1);
    // With no target the call just fills in the source's size. A wrong size returns an empty
    // vector, which can't equal a non-empty expected rectangle.
    if (kvConvert(&s, nullptr) != KV_OK || s.width != w || s.height != h) return {};
    // Bytes per row, then rows: 24 and 4 for a 6 x 4 picture.
    int32_t span[2] = {w * 4, h};
    t.pixelFormat = KV_PIXELS;
    t.width = uint16_t(w);
    t.rows = uint16_t(h);
    t.bitsPerPixel = 32;
    t.rowAddress = kvPinPointer(px.data());
    t.rowSpan = kvPinPointer(span);
    const int r = kvConvert(&s, &t);
    // Both pins are released before the result is looked at, so a failed conversion gives them
    // back too.
    kvUnpinPointer(t.rowAddress);
    kvUnpinPointer(t.rowSpan);
    return r == KV_OK ? px : std::vector<uint32_t>();
}

// Copies a rectangle row by row from the top, in the order readBack returns. Set opaque for files
// stored without alpha, such as 24-bit BMP, because those read back with alpha 255.
std::vector<uint32_t> rect(Image& img, int x, int y, int w, int h, bool opaque) {
    std::vector<uint32_t> px;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) px.push_back(img.at(x + c, y + r) | (opaque ? 0xFF000000u : 0u));
    return px;
}

#if !defined(_WIN32)
// ImageMagick's answer to a command (its standard output and error), or
// nothing when it is not installed.
bool haveMagick() { return std::system("identify -version >/dev/null 2>&1") == 0; }
// Standard error is merged in because compare prints its metric there. The result is empty if the
// command can't be started.
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        // A line longer than the buffer arrives in several pieces, which the loop simply joins.
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}
// A reference picture as a PAM file: RGB or RGB with alpha, or grey bytes.
void writePam(const std::string& path, int w, int h, const std::vector<uint32_t>& px, bool alpha) {
    std::ofstream f(path, std::ios::binary);
    f << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH " << (alpha ? 4 : 3) << "\nMAXVAL 255\nTUPLTYPE "
      << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    for (uint32_t p : px) {
        // Pixels are 0xAARRGGBB and PAM wants R, G, B, A, so 0x802F968B becomes 2F 96 8B 80.
        // Without alpha the last byte is left unwritten.
        char b[4] = {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
        f.write(b, alpha ? 4 : 3);
    }
}
// The header promises w * h bytes, so grey has to hold exactly that many, top row first.
void writePgm(const std::string& path, int w, int h, const std::vector<uint8_t>& grey) {
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(grey.data()), std::streamsize(grey.size()));
}
#endif

class PageExport : public PageTest {
protected:
    void SetUp() override {
        // Has to come first: the base class puts the settings back to their defaults and would
        // undo the values below.
        PageTest::SetUp();
        // 16 x 12 differs from the page and image sizes used in the tests, so a blank image made
        // from the settings can be told from one made from the page.
        CgSettings().pageWidth = 16;
        CgSettings().pageHeight = 12;
        CgSettings().oemFlags = 0;
    }
    void TearDown() override {
        // The dialog hook outlives a test. Left in place, it would answer the pathless export that
        // is expected to fail for want of a dialog.
        CgSetExportSaveDialog(nullptr);
        PageTest::TearDown();
    }
    td_test::TempDir dir;
    bool exists(const std::string& name) { return std::filesystem::exists(dir.file(name)); }
};

}  // namespace

// The extension picks the writer, case ignored; the rectangle is what is written.
TEST_F(PageExport, ExtensionPicksTheWriter) {
    Page pg;
    Image img(10, 7, 77);
    // The numbers after the path are x, y, width and height: columns 1 to 6 and rows 2 to 5 of the
    // 10 x 7 image.
    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("a.ksf").c_str(), 1, 2, 6, 4, 100), 1);
    std::vector<uint8_t> k = readFile(dir.file("a.ksf"));
    ASSERT_GE(k.size(), 50u);
    // Header fields are little-endian 16-bit values: first the format's magic number, then the
    // file type, 200 for a still.
    EXPECT_EQ(k[0] | k[1] << 8, 0xBDEF);
    EXPECT_EQ(k[2] | k[3] << 8, 200);

    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("b.tga").c_str(), 1, 2, 6, 4, 100), 1);
    EXPECT_EQ(readBack(dir.file("b.tga"), 6, 4), rect(img, 1, 2, 6, 4, false));
    EXPECT_EQ(readFile(dir.file("b.tga"))[2], 2);  // plain
    // Bit 9 of oemFlags switches TGA from image type 2, plain true colour, to type 10, run-length
    // coded. The type is byte 2 of the file, and the pixels must be the same either way.
    CgSettings().oemFlags = 1 << 9;
    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("c.TGA").c_str(), 1, 2, 6, 4, 100), 1);
    EXPECT_EQ(readFile(dir.file("c.TGA"))[2], 10);  // run-length packets
    EXPECT_EQ(readBack(dir.file("c.TGA"), 6, 4), rect(img, 1, 2, 6, 4, false));

    CgSettings().oemFlags = 0;
    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("d.Bmp").c_str(), 0, 0, 10, 7, 100), 1);
    // Byte 28 of a BMP is its bits per pixel. Without oemFlags bit 4 the file has 24 and alpha is
    // lost, hence the opaque comparison; with the bit it has 32 and alpha survives.
    EXPECT_EQ(readFile(dir.file("d.Bmp"))[28], 24);
    EXPECT_EQ(readBack(dir.file("d.Bmp"), 10, 7), rect(img, 0, 0, 10, 7, true));
    CgSettings().oemFlags = 1 << 4;
    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("e.bmp").c_str(), 3, 1, 7, 6, 100), 1);
    EXPECT_EQ(readFile(dir.file("e.bmp"))[28], 32);
    EXPECT_EQ(readBack(dir.file("e.bmp"), 7, 6), rect(img, 3, 1, 7, 6, false));

    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("f.rx2").c_str(), 0, 0, 10, 7, 100), 1);
    // This writer replaces the extension it was given, so the result has to be looked for as .RX
    // and not under the requested name.
    EXPECT_TRUE(exists("f.RX"));
    EXPECT_FALSE(exists("f.rx2"));

    // Other extensions go to the library by extension: one it does not know is
    // a failure with nothing written. A rectangle outside the image is refused.
    EXPECT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("g.xyz").c_str(), 0, 0, 10, 7, 100), 0);
    EXPECT_FALSE(exists("g.xyz"));
    // Each rectangle misses by one: 5 + 6 is 11 columns of 10, then a row of -1, then a width of
    // 11. Each goes to a different writer, so the check can't live in just one of them.
    EXPECT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("h.bmp").c_str(), 5, 0, 6, 7, 100), 0);
    EXPECT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("h.tga").c_str(), 0, -1, 6, 7, 100), 0);
    EXPECT_EQ(ImageExportByExtension(pg.p, img.im, dir.file("h.png").c_str(), 0, 0, 11, 7, 100), 0);
    EXPECT_FALSE(exists("h.bmp"));
    EXPECT_FALSE(exists("h.tga"));

    // No image: one of the configured page size, blank.
    ASSERT_EQ(ImageExportByExtension(pg.p, nullptr, dir.file("i.bmp").c_str(), 0, 0, 16, 12, 100), 1);
    // oemFlags still has bit 4 set, so this is a 32-bit BMP and blank reads back as 0. A 24-bit
    // one would read back as 0xFF000000.
    EXPECT_EQ(readBack(dir.file("i.bmp"), 16, 12), std::vector<uint32_t>(16 * 12, 0));
}

// No path: the save dialog gets the records of a copy cropped to the rectangle.
TEST_F(PageExport, NoPathAsksTheSaveDialog) {
    Page pg;
    Image img(10, 7, 31);
    EXPECT_EQ(ImageExportByExtension(pg.p, img.im, nullptr, 2, 1, 5, 3, 100), 0);  // no dialog here
    // Static because the dialog lambda captures nothing and can still name these.
    static std::string chosen;
    static ImageSourceRecord seen;
    chosen = dir.file("chosen.bmp");
    CgSetExportSaveDialog([](ImageSourceRecord* s, ImageTargetRecord* t) {
        seen = *s;
        std::strcpy(t->path, chosen.c_str());
        return kvConvert(s, t);
    });
    // An empty path counts as no path, just like the null pointer above.
    ASSERT_EQ(ImageExportByExtension(pg.p, img.im, "", 2, 1, 5, 3, 100), 1);
    EXPECT_EQ(seen.form, KV_FORM_TAG);
    EXPECT_EQ(seen.options, KV_SOURCE_SINGLE);
    // The crop is done before the dialog is called, so the origin is 0, 0 and not 2, 1, and the
    // size is that of the rectangle.
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.width, 5);
    EXPECT_EQ(seen.height, 3);
    EXPECT_EQ(seen.bitsPerPixel, 32);
    EXPECT_EQ(seen.pixelFormat, KV_PIXELS);
    EXPECT_EQ(readBack(chosen, 5, 3), rect(img, 2, 1, 5, 3, true));
    // A dialog that reports a negative result makes the whole export return 0.
    CgSetExportSaveDialog([](ImageSourceRecord*, ImageTargetRecord*) { return -1; });
    EXPECT_EQ(ExportImageThroughLibrary(pg.p, img.im, nullptr, 0, 0, 4, 4), 0);
}

// Library modes: each band becomes a numbered file beside the path.
TEST_F(PageExport, LibraryBandsAreNumberedFiles) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pXPIXELS = 8;
    p->pYLINES = 6;
    Image backdrop(8, 6, 5), band(8, 6, 9), wide(12, 9, 3);
    pg.work->backdropImage = backdrop.im;
    // Left, top, right and bottom with the last column and row included, so 7 and 5 cover the 8 x
    // 6 page.
    const int32_t r[4] = {0, 0, 7, 5};
    const std::string path = dir.file("roll.tga");
    // Roll, flipped (mode bit 9): the backdrop opens, then two bands and a backdrop band.
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 16 | 0x200), 1);
    ASSERT_EQ(ExportRollImageRows(p, band.im, path.c_str(), 16 | 0x200, 1, r), 0);
    ASSERT_EQ(ExportRollImageRows(p, band.im, path.c_str(), 16 | 0x200, 1, r), 0);
    ASSERT_EQ(ExportRollImageDriver(p, path.c_str(), 16 | 0x200, r), 0);
    ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 16 | 0x200, r), 1);
    // Swaps row y with row h - 1 - y for the upper half: three swaps for six rows. A middle row of
    // an odd height would stay where it is.
    auto flipped = [](std::vector<uint32_t> px, int w, int h) {
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(px.begin() + y * w, px.begin() + (y + 1) * w, px.begin() + (h - 1 - y) * w);
        return px;
    };
    EXPECT_EQ(readBack(dir.file("roll_1.tga"), 8, 6), flipped(rect(backdrop, 0, 0, 8, 6, false), 8, 6));
    EXPECT_EQ(readBack(dir.file("roll_2.tga"), 8, 6), flipped(rect(band, 0, 0, 8, 6, false), 8, 6));
    EXPECT_EQ(readBack(dir.file("roll_3.tga"), 8, 6), flipped(rect(band, 0, 0, 8, 6, false), 8, 6));
    // The driver's band is blank, 8 * 6 = 48 zero pixels, even though a backdrop image is set.
    EXPECT_EQ(readBack(dir.file("roll_4.tga"), 8, 6), std::vector<uint32_t>(48, 0));
    EXPECT_FALSE(exists("roll_5.tga"));
    EXPECT_FALSE(exists("roll.tga"));

    // Crawl with mode bit 8 (no opening band): the band is cut to the page.
    const std::string crawl = dir.file("crawl.bmp");
    // Opening writes nothing here, so number 1 is left for the first band.
    ASSERT_EQ(ExportStillImageFile(p, crawl.c_str(), 32, 32 | 0x100), 1);
    ASSERT_EQ(ExportRollImageRows(p, wide.im, crawl.c_str(), 32 | 0x100, 1, r), 0);
    ASSERT_EQ(ExportFinishRollImage(p, crawl.c_str(), 32 | 0x100, r), 1);
    EXPECT_EQ(readBack(dir.file("crawl_1.bmp"), 8, 6), rect(wide, 0, 0, 8, 6, true));
    EXPECT_FALSE(exists("crawl_2.bmp"));

    // A page whose backdrop is 2 opens with a blank image of the configured size.
    p->backDrop = 2;
    // Opening again restarts the numbering, so crawl_1.bmp is replaced. The blank has the
    // configured 16 x 12 and not the page's 8 x 6, and alpha reads 255 because the BMP is 24-bit.
    ASSERT_EQ(ExportStillImageFile(p, crawl.c_str(), 32, 32), 1);
    EXPECT_EQ(readBack(dir.file("crawl_1.bmp"), 16, 12), std::vector<uint32_t>(16 * 12, 0xFF000000u));

    // A band the library cannot write fails the export.
    const std::string bad = dir.file("roll.xyz");
    // Opening succeeds since bit 8 leaves nothing to write yet; the unknown extension shows up
    // with the first band. The band after it fails as well, although roll.tga is a name the
    // library can write, and finishing returns 0.
    ASSERT_EQ(ExportStillImageFile(p, bad.c_str(), 32, 16 | 0x100), 1);
    EXPECT_LT(ExportRollImageRows(p, band.im, bad.c_str(), 16 | 0x100, 1, r), 0);
    EXPECT_LT(ExportRollImageRows(p, band.im, path.c_str(), 16 | 0x100, 1, r), 0);
    EXPECT_EQ(ExportFinishRollImage(p, bad.c_str(), 16 | 0x100, r), 0);
    // The page is destroyed after the images, so the work block would otherwise be left pointing
    // at a freed one.
    pg.work->backdropImage = nullptr;
}

// The own format through image objects: a backdrop band from the work block.
TEST_F(PageExport, OwnFormatThroughImageObjects) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pXPIXELS = 8;
    p->pYLINES = 6;
    Image backdrop(8, 6, 5), band(8, 6, 9);
    const std::string path = dir.file("roll.krf");
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    ASSERT_EQ(ExportRollImageRows(p, band.im, path.c_str(), 1, 1, nullptr), 0);
    // In this mode the driver's band is taken from the work block's backdrop image. Having none
    // fails the band and with it the export, so no file appears under the path.
    EXPECT_LT(ExportRollImageDriver(p, path.c_str(), 1, nullptr), 0);  // no backdrop image
    EXPECT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 0);
    EXPECT_FALSE(exists("roll.krf"));
    pg.work->backdropImage = backdrop.im;
    // Opening again starts afresh and clears the earlier failure.
    ASSERT_EQ(ExportStillImageFile(p, path.c_str(), 32, 1), 1);
    ASSERT_EQ(ExportRollImageRows(p, band.im, path.c_str(), 1, 1, nullptr), 0);
    ASSERT_EQ(ExportRollImageDriver(p, path.c_str(), 1, nullptr), 0);
    ASSERT_EQ(ExportFinishRollImage(p, path.c_str(), 1, nullptr), 1);
    std::vector<uint8_t> f = readFile(path);
    // The header's row count: two bands of 6 rows, with nothing added by the opening.
    EXPECT_EQ(f[10] | f[11] << 8, 12);
    pg.work->backdropImage = nullptr;
}

#if !defined(_WIN32)
// What other programs make of the files: ImageMagick identifies the BMP and
// TGA files and finds the source pixels in them.
TEST_F(PageExport, OutsideProgramsReadTheFiles) {
    if (!haveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    Page pg;
    LAYOUT_REC* p = pg.p;
    // An odd rectangle width matters for BMP: 17 pixels of 24 bits are 51 bytes, padded to 52, so
    // wrong padding would shift the rows.
    Image img(20, 13, 1234567);
    const std::string ref = dir.file("ref.pam"), refOpaque = dir.file("ref3.pam");
    writePam(ref, 17, 11, rect(img, 2, 1, 17, 11, false), true);
    writePam(refOpaque, 17, 11, rect(img, 2, 1, 17, 11, false), false);
    struct Case {
        const char* name;
        int oemFlags;
        const char* format;
        const char* identity;  // size and channels
        bool alpha;
    } cases[] = {
        {"p24.bmp", 0, "BMP", " 17x11 srgb", false},
        {"p32.bmp", 1 << 4, "BMP", " 17x11 srgba", true},
        {"plain.tga", 0, "TGA", " 17x11 srgba", true},
        {"packed.tga", 1 << 9, "TGA", " 17x11 srgba", true},
    };
    for (auto& c : cases) {
        CgSettings().oemFlags = c.oemFlags;
        const std::string f = dir.file(c.name);
        ASSERT_EQ(ImageExportByExtension(p, img.im, f.c_str(), 2, 1, 17, 11, 100), 1) << c.name;
        std::string id = run("identify -format '%m %wx%h %[channels]' '" + f + "'");
        // The format name is matched at the start and the size and channels at the end, so
        // anything identify prints between them is accepted. The length test keeps the subtraction
        // from wrapping on short output.
        EXPECT_EQ(id.rfind(c.format, 0), 0u) << c.name << ": " << id;
        EXPECT_TRUE(id.size() > std::strlen(c.identity) && id.substr(id.size() - std::strlen(c.identity)) == c.identity)
            << c.name << ": " << id;
        // AE is the number of differing pixels, so a leading 0 means the pictures are equal; null:
        // throws the difference picture away.
        std::string diff = run("compare -metric AE '" + f + "' '" + (c.alpha ? ref : refOpaque) + "' null:");
        EXPECT_EQ(diff.substr(0, 1), "0") << c.name << ": " << diff;
    }
    // Library band files, one by one.
    p->pXPIXELS = 20;
    p->pYLINES = 13;
    const std::string roll = dir.file("band.tga");
    const int32_t r[4] = {0, 0, 19, 12};
    ASSERT_EQ(ExportStillImageFile(p, roll.c_str(), 32, 16 | 0x100), 1);
    // With bit 8 set the opening takes no number, so these bands become band_1 to band_3.
    for (int b = 0; b < 3; ++b) ASSERT_EQ(ExportRollImageRows(p, img.im, roll.c_str(), 16 | 0x100, 1, r), 0);
    ASSERT_EQ(ExportFinishRollImage(p, roll.c_str(), 16 | 0x100, r), 1);
    writePam(ref, 20, 13, rect(img, 0, 0, 20, 13, false), true);
    for (int b = 1; b <= 3; ++b) {
        const std::string f = dir.file("band_" + std::to_string(b) + ".tga");
        EXPECT_NE(run("identify -format '%m %wx%h' '" + f + "'").find("TGA 20x13"), std::string::npos) << b;
        EXPECT_EQ(run("compare -metric AE '" + f + "' '" + ref + "' null:").substr(0, 1), "0") << b;
    }
    // A still clip's lines are 8-bit run-length packets: wrapped in a bitmap
    // header with a grey palette they decode to the Y, Cb and Cr bytes.
    ASSERT_EQ(ImageExportByExtension(p, img.im, dir.file("clip.rx").c_str(), 0, 0, 20, 13, 100), 1);
    std::vector<uint8_t> clip = readFile(dir.file("clip.RX"));
    ASSERT_GT(clip.size(), 54u);
    // A 20-pixel line takes 40 bytes: 20 of Y, then 10 each of Cb and Cr, since two pixels share
    // one pair.
    const int lineBytes = 40, rows = 13;
    // 14 + 40 header bytes, then 256 palette entries of 4 bytes, so pixel data starts at 1078.
    std::vector<uint8_t> bmp(54 + 1024);
    // Copied bytewise because header offsets such as 10 aren't aligned for a 32-bit store.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, lineBytes);
    put32(22, rows);
    bmp[26] = 1;
    bmp[28] = 8;
    put32(30, 1);  // 8-bit run-length
    put32(34, uint32_t(clip.size() - 54));
    put32(46, 256);
    // Entry i is the grey i, i, i, so a decoded index comes out as the byte's own value.
    for (int i = 0; i < 256; ++i) bmp[54 + 4 * size_t(i)] = bmp[55 + 4 * size_t(i)] = bmp[56 + 4 * size_t(i)] = uint8_t(i);
    bmp.insert(bmp.end(), clip.begin() + 54, clip.end());
    // Written last, once the clip's packets have been appended and the total size is known.
    put32(2, uint32_t(bmp.size()));
    writeFile(dir.file("clip.bmp"), bmp);
    RxColorTables t;
    RxBuildColorTables(&t);
    std::vector<uint8_t> grey(size_t(lineBytes) * rows);
    for (int y = 0; y < rows; ++y) {
        uint8_t* l = &grey[size_t(rows - 1 - y) * lineBytes];  // the bitmap's first line is its bottom row
        for (int k = 0; k < 10; ++k)
            RxEncodePixelPair(&t, img.at(2 * k, y), img.at(2 * k + 1, y), &l[2 * k], &l[2 * k + 1], &l[20 + k],
                              &l[30 + k]);
    }
    writePgm(dir.file("clip.pgm"), lineBytes, rows, grey);
    EXPECT_EQ(run("compare -metric AE '" + dir.file("clip.bmp") + "' '" + dir.file("clip.pgm") + "' null:").substr(0, 1),
              "0");
}
#endif
