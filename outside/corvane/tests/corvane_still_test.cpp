/*
 * Writes images to still files in a temporary folder and reads them back through the page image
 * reader, comparing size and pixels. The other half is about failure: whatever goes wrong, the
 * writer has to answer 0, leave a file already at the destination as it was, and remove its
 * temporary file. Failures are provoked through bad paths and images, a refused lock, and a
 * replaced move step.
 */
#include "corvane_still.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvane_still_seam.h"
#include "page_image_reader.h"
#include "td_testsupport.h"

namespace {

// px is declared before im, which wraps its memory, and the wrapper is freed before px goes.
struct Img {
    std::vector<uint32_t> px;
    WrenImage* im;
    Img(int w, int h) : px(size_t(w) * size_t(h)), im(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Img() { WrenImageFree(im); }
};

// A file that can't be opened gives an empty vector, so a lost file fails the comparisons with the
// old bytes.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Temporary files ("~" names) left in the folder.
int entries(const td_test::TempDir& dir) {
    int n = 0;
    // Adds 1 for each name that begins with "~", as the comparison yields 0 or 1.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().filename().string()[0] == '~';
    return n;
}

// Flat runs, a gradient, noise over a small palette (far cache hits) and transparent pixels.
void paint(Img& img) {
    const int w = img.im->width;
    uint32_t seed = 12345;
    for (int y = 0; y < img.im->height; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = img.px[size_t(y) * size_t(w) + size_t(x)];
            // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
            seed = seed * 1103515245u + 12345u;
            switch (y % 4) {
            case 0: p = 0xFF204060u; break;
            case 1: p = 0xFF000000u | uint32_t(x * 7 + y); break;
            // % and * bind before |, so this picks one of 160 multiples. The largest, 159 *
            // 0x010203 = 0xA03FDD, stays within 24 bits and leaves alpha at 0x80.
            case 2: p = 0x80000000u | (seed >> 16) % 160 * 0x010203u; break;
            default: p = x % 9 < 3 ? 0 : 0xFFFFFFFFu; break;
            }
        }
}

}  // namespace

TEST(CorvaneStill, WritesAStillThatReadsBackWithTheSamePixels) {
    td_test::TempDir dir;
    struct Case { int w, h; };
    // From a single pixel up to 3812 columns, the widest row accepted; 3813 is refused in a later
    // test. All cases use the same path, so each one after the first also replaces a file.
    for (Case c : {Case{1, 1}, Case{37, 11}, Case{720, 24}, Case{3812, 3}}) {
        Img img(c.w, c.h);
        paint(img);
        const std::string path = dir.file("still.ksf");
        ASSERT_EQ(CorvaneWriteStillFile(img.im, path.c_str()), 1) << c.w << "x" << c.h;
        const std::vector<uint8_t> f = readFile(path);
        // Stops the test before the header bytes below are indexed in a file that is too short.
        ASSERT_GE(f.size(), 50u);
        // Header numbers are 16 bits with the low byte first: 200 is stored as 0xC8, 0x00.
        EXPECT_EQ(f[0] | f[1] << 8, 0xBDEF);
        EXPECT_EQ(f[2] | f[3] << 8, 200);
        EXPECT_EQ(f[12] | f[13] << 8, 0xFFFF) << "a still has no bands";
        jrx::Picture pic;
        std::string why;
        ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), pic, &why)) << why;
        EXPECT_EQ(pic.kind, jrx::PictureKind::Still);
        EXPECT_EQ(pic.width, c.w);
        EXPECT_EQ(pic.height, c.h);
        EXPECT_EQ(pic.x, 0);
        EXPECT_EQ(pic.y, 0);
        EXPECT_EQ(pic.pixels, img.px) << c.w << "x" << c.h;
    }
    EXPECT_EQ(entries(dir), 0) << "no temporary file stays behind";
}

TEST(CorvaneStill, AViewWritesItsRectangle) {
    td_test::TempDir dir;
    Img img(40, 30);
    paint(img);
    WrenImage* view = WrenViewCreate(img.im);
    // Here the numbers are x, y, width and height. View pixel (0, 0) is pixel (5, 7) of the image,
    // index 7 * 40 + 5 = 285.
    ASSERT_TRUE(view && WrenViewRestrict(view, 5, 7, 20, 9));
    ASSERT_EQ(CorvaneWriteStillFile(view, dir.file("v.ksf").c_str()), 1);
    WrenImageFree(view);
    const std::vector<uint8_t> f = readFile(dir.file("v.ksf"));
    jrx::Picture pic;
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), pic));
    ASSERT_EQ(pic.width, 20);
    ASSERT_EQ(pic.height, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pic.pixels[size_t(y) * 20 + size_t(x)], img.px[size_t(y + 7) * 40 + size_t(x + 5)]) << x << "," << y;
}

TEST(CorvaneStill, ReplacesAnOlderFile) {
    td_test::TempDir dir;
    const std::string path = dir.file("old.ksf");
    // The old content is far longer than the 64 bytes that 8 x 2 pixels take up in memory.
    writeFile(path, std::vector<uint8_t>(5000, 0xAA));
    Img img(8, 2);
    paint(img);
    ASSERT_EQ(CorvaneWriteStillFile(img.im, path.c_str()), 1);
    const std::vector<uint8_t> f = readFile(path);
    jrx::Picture pic;
    ASSERT_TRUE(jrx::ReadPageImage(f.data(), f.size(), pic));
    EXPECT_EQ(pic.pixels, img.px);
    EXPECT_EQ(entries(dir), 0);
}

TEST(CorvaneStill, AFailedWriteAnswersZeroAndKeepsWhatWasThere) {
    td_test::TempDir dir;
    // A folder under the destination's name lets the writing start but can't be replaced by a
    // file.
    std::filesystem::create_directory(dir.path() / "folder.ksf");
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 1, 2};
    const std::string kept = dir.file("kept.ksf");
    writeFile(kept, old);
    // One column more than the widest row that is accepted.
    Img ok(16, 4), wide(3813, 1);
    paint(ok);
    struct Case { const char* what; WrenImage* image; std::string path; };
    // The cases with a bad image aim at kept.ksf, so a writer that opened or emptied the
    // destination before checking its input would be caught.
    const Case cases[] = {
        {"a path in a missing folder", ok.im, (dir.path() / "missing" / "a.ksf").string()},
        {"a destination that is a folder", ok.im, dir.file("folder.ksf")},
        {"rows wider than the coder carries", wide.im, kept},
        {"no image", nullptr, kept},
        {"an empty path", ok.im, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CorvaneWriteStillFile(c.image, c.path.c_str()), 0) << c.what;
        EXPECT_EQ(readFile(kept), old) << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.ksf")) << c.what;
        // The writer must not create the folders a path lacks.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing")) << c.what;
        EXPECT_EQ(entries(dir), 0) << c.what << ": no temporary file stays behind";
    }
    EXPECT_EQ(CorvaneWriteStillFile(ok.im, nullptr), 0);
    // The lock refused.
    WrenTestFailNextLock(0);
    EXPECT_EQ(CorvaneWriteStillFile(ok.im, kept.c_str()), 0);
    // Takes the failure setting back, so that it can't reach a later lock.
    WrenTestFailNextLock(-1);
    EXPECT_EQ(readFile(kept), old);
}

#if !defined(_WIN32)
// The move is reached here through the static library (the DLL keeps it inside):
// a move that fails after the whole file was written leaves the old file.
TEST(CorvaneStill, AFailedMoveLeavesTheOldFileAndNoTemporary) {
    td_test::TempDir dir;
    const std::string path = dir.file("keep.ksf");
    const std::vector<uint8_t> old = {'u', 's', 'e', 'r'};
    writeFile(path, old);
    // Static, because the move function is a plain function pointer: a lambda can become one only
    // if it captures nothing, and static variables need no capture.
    static std::string movedFrom;
    CorvaneSetMoveOver([](const char* from, const char*) {
        movedFrom = from;
        // Nothing is moved, and a result other than 0 counts as failure.
        return 1;
    });
    Img img(10, 3);
    paint(img);
    // EXPECT and not ASSERT, so that the real move is put back even if this check fails.
    EXPECT_EQ(CorvaneWriteStillFile(img.im, path.c_str()), 0);
    CorvaneSetMoveOver(nullptr);
    EXPECT_EQ(readFile(path), old);
    // Being in the same folder keeps the move within one file system, where it can be a mere
    // rename.
    EXPECT_EQ(std::filesystem::path(movedFrom).parent_path(), dir.path()) << "written beside the destination";
    EXPECT_EQ(entries(dir), 0);
    // With the real move back, the same image and path succeed, so the 0 above came from the move
    // alone.
    ASSERT_EQ(CorvaneWriteStillFile(img.im, path.c_str()), 1);
    EXPECT_NE(readFile(path), old);
}
#endif
