// Image sources over the real engine resources, image manager and image
// conversion library, with a host of the test's own that serves pictures from
// a temporary folder through koval32, as the main program does.
#include "../../sources/win32/resources_win32.cpp"
#include "../page_fixture.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "framevault.h"
#include "image_sources.h"
#include "koval32.h"
#include "td_testsupport.h"
#include "wrenmix.h"

// Takes the module handle as a plain pointer. SetUpTestSuite calls it before the first test asks
// for an engine resource.
void SourcesSetEngineModule(void* module);

using namespace pagetest;

namespace {

// Both writePicture and fileHost resolve bare file names against this folder, so it must exist
// before either runs.
td_test::TempDir* g_dir = nullptr;
// g_requests counts each call of the host, g_renders only the pixel requests whose target has a
// rectangle. SetUp sets both to 0.
std::atomic<int> g_renders{0}, g_requests{0};

// The colour encodes its own position, row in bits 12 to 23 and column in bits 0 to 11, so a
// shifted or swapped pixel shows. Column 7 of row 3 is 0xFF003007. The alpha of 255 makes the
// pictures opaque for the mask test.
uint32_t patternPixel(int x, int y) { return 0xFF000000u | uint32_t(y & 0xFFF) << 12 | uint32_t(x & 0xFFF); }

void writePicture(const std::string& file, int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = patternPixel(x, y);
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    int32_t span[2] = {w * 4, h};
    s.form = t.form = KV_FORM_TAG;
    // The records carry addresses as 32-bit numbers, so the pixels and the span are pinned to get
    // such numbers. Both must stay alive and pinned until kvConvert has returned.
    const uint32_t hp = kvPinPointer(px.data()), hs = kvPinPointer(span);
    s.pixels = hp;
    s.rowSpan = hs;
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    t.bitsPerPixel = 32;
    // The record starts zeroed and at most size - 1 characters are copied, so the path stays
    // terminated even when it is cut.
    std::strncpy(t.path, g_dir->file(file).c_str(), sizeof t.path - 1);
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(hp);
    kvUnpinPointer(hs);
}

// The host's library request: size queries, decodes at the target's size and
// the mask rendition (opaque where alpha > 0).
int32_t fileHost(void* block) {
    // The request is an array of two pointers, the source record and the target record. A null
    // target makes it a size query, which ends after width, height and depth are filled in.
    void** b = static_cast<void**>(block);
    auto* src = static_cast<ImageSourceRecord*>(b[0]);
    auto* t = static_cast<ImageTargetRecord*>(b[1]);
    ++g_requests;
    ImageSourceRecord q{};
    q.form = KV_FORM_TAG;
    std::strncpy(q.path, g_dir->file(src->path).c_str(), sizeof q.path - 1);
    if (kvConvert(&q, nullptr) != KV_OK) return -1;
    src->width = q.width;
    src->height = q.height;
    src->bitsPerPixel = 32;
    if (t) {
        if (src->options & IMAGE_REQUEST_MASK) {
            auto* rows = static_cast<uint8_t*>(kvPointerOf(t->rowAddress));
            auto* span = static_cast<int32_t*>(kvPointerOf(t->rowSpan));
            if (!rows || !span) return -2;
            std::vector<uint32_t> px(size_t(q.width) * q.height);
            // The mask is made from the alpha, so the picture is first decoded at its own size
            // into a private 32-bit buffer and then reduced to one byte a pixel.
            ImageTargetRecord own{};
            own.form = KV_FORM_TAG;
            own.pixelFormat = 0x600;
            own.width = q.width;
            own.rows = q.height;
            own.bitsPerPixel = 32;
            int32_t s2[2] = {q.width * 4, q.height};
            own.rowAddress = kvPinPointer(px.data());
            own.rowSpan = kvPinPointer(s2);
            int r = kvConvert(&q, &own);
            kvUnpinPointer(own.rowAddress);
            kvUnpinPointer(own.rowSpan);
            if (r != KV_OK) return -3;
            // Only the area that picture and mask share is written. span[0] is the mask's width
            // and also the step from row to row, span[1] its number of rows.
            for (int y = 0; y < std::min<int>(q.height, span[1]); ++y)
                for (int x = 0; x < std::min<int>(q.width, span[0]); ++x)
                    rows[size_t(y) * span[0] + x] = (px[size_t(y) * q.width + x] >> 24) ? 255 : 0;
        } else {
            // Without the mask option the library decodes straight into the caller's target.
            if (t->rect) ++g_renders;
            if (kvConvert(&q, t) != KV_OK) return -4;
        }
    }
    src->delivered = 0;
    return 0;
}

class ImageSourcesWin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        HMODULE engine = LoadLibraryA("pagecore.dll");
        ASSERT_NE(engine, nullptr);
        SourcesSetEngineModule(engine);
        g_dir = new td_test::TempDir;
        // The files need both the engine module's setup and the folder above; their sizes are what
        // the tests below expect.
        writePicture("reg.tga", 640, 481);
        writePicture("tex.tga", 64, 32);
        writePicture("tile.tga", 16, 8);
    }
    static void TearDownTestSuite() {
        delete g_dir;
        g_dir = nullptr;
    }
    // The engine's message handler and switches belong to the other suites of
    // this program too: kept and put back.
    void SetUp() override {
        savedSwitches = CgSwitches();
        savedHandler = CgSetMessageHandler(collect);
        CgSetHostLibraryRequest(fileHost);  // the table's library request (ordinal 10 is the DLL's)
        page = std::make_unique<Page>();
        p = page->p;
        p->pXPIXELS = 720;
        p->pYLINES = 486;
        g_renders = 0;
        g_requests = 0;
    }
    // The host function goes first, then the page is destroyed while this suite's handler and
    // switches are still in force, and the saved ones come back last.
    void TearDown() override {
        CgSetHostLibraryRequest(nullptr);
        page.reset();
        CgSetMessageHandler(savedHandler);
        CgSwitches() = savedSwitches;
    }
    EngineSwitches savedSwitches{};
    EngineMessageHandler savedHandler = nullptr;
    // Stores the file name with its closing zero as the data of a record of the page. Each use in
    // the tests has a code of its own, so no texture replaces another.
    VLSHeader* texture(int16_t code, const char* text) {
        VLSHeader* v = LayoutFindVLSRecord(p, 2, code, 1, int(std::strlen(text)) + 1);
        uint8_t* d = v->data;
        std::memcpy(d, text, std::strlen(text) + 1);
        return v;
    }
    std::unique_ptr<Page> page;
    LAYOUT_REC* p = nullptr;
};

struct Image {
    std::vector<uint32_t> px;
    WrenImage* im;
    // px is declared before im, so the pixels exist when they are wrapped. The image draws into
    // this memory, which is why at() can read px directly. The default fill has alpha 1 and cannot
    // be mistaken for a pattern pixel, whose alpha is 255.
    Image(int w, int h, uint32_t fill = 0x01020304u) : px(size_t(w) * h, fill), im(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Image() { WrenImageFree(im); }
    uint32_t at(int x, int y) const { return px[size_t(y) * im->width + x]; }
};

const uint32_t kLogoWhite = 0xFFFFFFFFu, kLogoPlate = 0xFF142878u;

}  // namespace

TEST_F(ImageSourcesWin, DefaultLogoFromTheEngineResource) {
    // Without a target image a new one of the given size is made, and the caller has to free it.
    WrenImage* made = LoadResourceImage(nullptr, nullptr, "DEFAULTLOGO", 200, 80);
    ASSERT_NE(made, nullptr);
    WrenLockInfo li{};
    ASSERT_TRUE(WrenImageLock(&li, made, 0));
    auto px = [&](int x, int y) { return reinterpret_cast<uint32_t*>(li.base + y * li.stride)[x]; };
    EXPECT_EQ(px(100, 25), kLogoWhite);
    EXPECT_EQ(px(5, 40), kLogoPlate);
    EXPECT_EQ(px(0, 0) >> 24, 0u);  // the rounded corner is transparent
    WrenImageUnlock(&li);
    WrenImageFree(made);

    Image given(200, 80);
    // A given image is filled and returned itself. The size passed is 0 x 0, yet the logo lands as
    // in the 200 x 80 image above, so the image's own size counts.
    EXPECT_EQ(LoadResourceImage(given.im, nullptr, "DEFAULTLOGO", 0, 0), given.im);
    EXPECT_EQ(given.at(100, 25), kLogoWhite);
    Image other(50, 20);
    LoadDefaultLogoImage(p, other.im, 50, 20);
    EXPECT_EQ(other.at(5, 15), kLogoPlate);

    // A resource that is not there leaves the given image as it was.
    Image untouched(10, 10);
    EXPECT_EQ(LoadResourceImage(untouched.im, nullptr, "NOSUCHLOGO", 10, 10), untouched.im);
    EXPECT_EQ(untouched.at(3, 3), 0x01020304u);
    EXPECT_EQ(LoadResourceImage(nullptr, nullptr, "NOSUCHLOGO", 10, 10), nullptr);
}

TEST_F(ImageSourcesWin, RegisteredNamesComeFromTheProvider) {
    ASSERT_NE(RegisterLayoutImage(nullptr, "reg.tga"), 0);
    int w = 0, h = 0;
    IMGetImageWidthAndHeight("reg.tga", &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 481);
    // Row 0 of the image is compared with row firstRow of the picture, sampling each 7th row and
    // 13th column. The image belongs to the manager and is handed back with IMReturnImage, not
    // freed.
    auto check = [&](WrenImage* im, int firstRow, int rows) {
        ASSERT_NE(im, nullptr);
        WrenLockInfo li{};
        ASSERT_TRUE(WrenImageLock(&li, im, 0));
        ASSERT_EQ(li.height, rows);
        for (int y = 0; y < rows; y += 7)
            for (int x = 0; x < 640; x += 13)
                ASSERT_EQ(reinterpret_cast<uint32_t*>(li.base + y * li.stride)[x], patternPixel(x, firstRow + y))
                    << x << "," << firstRow + y;
        WrenImageUnlock(&li);
        IMReturnImage(im);
    };
    check(IMGetImage("reg.tga"), 0, 481);
    // The section is given as left, top, right and bottom with the last two exclusive: rows 100 to
    // 149 make 50.
    check(IMGetImageSection("reg.tga", 0, 100, 640, 150), 100, 50);
    const int renders = g_renders;
    EXPECT_GT(renders, 0);
    // Once the manager dropped its rows, the provider renders them again.
    IMRefreshImage("reg.tga");
    check(IMGetImage("reg.tga"), 0, 481);
    // The count must have grown: the right pixels alone could also have come from rows that the
    // manager still held.
    EXPECT_GT(g_renders.load(), renders);
}

TEST_F(ImageSourcesWin, FillImagesScaledAndUnscaled) {
    // Unscaled: a texture as large as the fill image is drawn at 0, 0.
    Image big(64, 32);
    LayoutFillImageFromRecord(p, big.im, texture(0, "tex.tga"), 64, 32, 0, 1);
    EXPECT_EQ(big.at(0, 0), patternPixel(0, 0));
    EXPECT_EQ(big.at(63, 31), patternPixel(63, 31));
    // A smaller one repeats, as a texture does.
    Image tiled(40, 20);
    LayoutFillImageFromRecord(p, tiled.im, texture(1, "tile.tga"), 40, 20, 0, 1);
    // The tile is 16 x 8, so 17, 9 falls on 1, 1 of its second copy, and 39, 19 below falls on 39
    // - 32 = 7 and 19 - 16 = 3.
    EXPECT_EQ(tiled.at(17, 9), patternPixel(1, 1));
    EXPECT_EQ(tiled.at(39, 19), patternPixel(7, 3));
    // Scaled to the fill image's size.
    Image scaled(64, 32);
    LayoutFillImageFromRecord(p, scaled.im, texture(2, "tex.tga"), 64, 32, 0xC000, 1);
    EXPECT_EQ(scaled.at(10, 10), patternPixel(10, 10));
    Image half(32, 16);
    LayoutFillImageFromRecord(p, half.im, texture(3, "tex.tga"), 32, 16, 0xC000, 1);
    // Halving may blend neighbouring pixels, so no exact colour is expected, only that the last
    // pixel was drawn over the fill.
    EXPECT_NE(half.at(31, 15), 0x01020304u);

    // A borrowed image of the record.
    WrenImage* b = LayoutGetRecordImage(p, texture(4, "tile.tga"), 0, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 16);
    IMReturnImage(b);
    EXPECT_EQ(LayoutGetRecordImage(p, nullptr, 0, 0, 0), nullptr);
}

TEST_F(ImageSourcesWin, MissingTexturesFallBack) {
    for (int logo : {1, 0}) {
        SCOPED_TRACE(logo);
        Image a(200, 80), b(200, 80);
        // Image a has a record whose file does not exist, b has no record at all and asks for
        // scaling. Both must end in the same fallback: the logo if the last argument is 1,
        // otherwise a pattern with a dark grey at row 3 and a light one at row 8.
        LayoutFillImageFromRecord(p, a.im, texture(9, "gone.tga"), 200, 80, 0, logo);
        LayoutFillImageFromRecord(p, b.im, nullptr, 200, 80, 0xC000, logo);
        for (Image* im : {&a, &b}) {
            if (logo) {
                EXPECT_EQ(im->at(100, 25), kLogoWhite);
            } else {
                EXPECT_EQ(im->at(100, 3), 0xFF191919u);
                EXPECT_EQ(im->at(100, 8), 0xFFADADADu);
            }
        }
    }
}

TEST_F(ImageSourcesWin, ElementPicturesFromFiles) {
    // The length of 8 is the 7 characters of the name and its closing zero. Type and code, 1 and
    // 3, are the ones passed to the load below.
    VLSHeader* v = LayoutFindVLSRecord(p, 1, 3, 1, 8);
    uint8_t* d = v->data;
    std::memcpy(d, "tex.tga", 8);
    std::vector<uint8_t> mask(PICTURE_MASK_BYTES, 0);
    Image im(64, 32);
    PictureInfo info{};
    EXPECT_EQ(LayoutLoadPictureForElement(p, 1, 3, 20, 64, 32, mask.data(), im.im, &info), 0);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(im.at(5, 6), patternPixel(5, 6));
    // Opaque everywhere: each of the 32 rows is 0, 64.
    for (int r = 0; r < 32; ++r) {
        // The mask has two bytes a row, so row 31 lies at bytes 62 and 63. It started zeroed, so
        // the 64 proves that the row was written; the 0 alone would not.
        EXPECT_EQ(mask[size_t(2 * r)], 0) << r;
        EXPECT_EQ(mask[size_t(2 * r + 1)], 64) << r;
    }
}
