// Element pictures, masks and the transparency pattern against a host of the
// test's own that serves pictures held in memory.
#include "image_sources.h"

#include <map>
#include <string>
#include <vector>

#include "koval32.h"
#include "page_fixture.h"
#include "wrenmix.h"

using namespace pagetest;

namespace {

// The field bits is only reported to the engine: px holds 32-bit pixels whatever it says, with the
// alpha in the top byte.
struct Picture {
    int w = 0, h = 0, bits = 32;
    uint16_t kind = 0xFFFF;
    std::vector<uint32_t> px;  // w x h
    std::string answerName;    // the name the host answers with, when set
    int growAfter = -1;        // after this many requests the picture has twice the rows
};

// One global instance is shared by the callback and the tests. SetUp replaces it with an empty
// one, so request counts start at zero in each test. The lists asked and flags grow together, one
// entry a request, also for names the host does not know.
struct Host {
    std::map<std::string, Picture> pictures;
    std::vector<std::string> asked;
    std::vector<uint32_t> flags;
    int maskRenditions = 0;
    int32_t spanStride = 0, spanRows = 0;
} g;

// Takes a block whose first two pointers are the source and the target record. Without a target it
// answers just size, depth and kind. The result is -1 for an unknown name, -2 for a target without
// memory and 0 otherwise.
int32_t hostRequest(void* block) {
    void** b = static_cast<void**>(block);
    auto* src = static_cast<ImageSourceRecord*>(b[0]);
    auto* t = static_cast<ImageTargetRecord*>(b[1]);
    // Logged before answerName can overwrite the path below, so the list shows the name the engine
    // sent.
    g.asked.push_back(src->path);
    g.flags.push_back(src->options);
    auto it = g.pictures.find(src->path);
    if (it == g.pictures.end()) return -1;
    Picture& p = it->second;
    // The picture is changed through a reference, so the growth lasts for later requests; setting
    // growAfter back to -1 makes it happen once. The added rows are opaque white.
    if (p.growAfter >= 0 && int(g.asked.size()) > p.growAfter) {
        p.h *= 2;
        p.px.resize(size_t(p.w) * p.h, 0xFFFFFFFFu);
        p.growAfter = -1;
    }
    src->width = uint16_t(p.w);
    src->height = uint16_t(p.h);
    src->bitsPerPixel = uint16_t(p.bits);
    src->kindWord = p.kind;
    // A name that fits is copied with its zero. A longer one fills all 260 bytes and leaves the
    // path without a terminator.
    if (!p.answerName.empty()) std::memcpy(src->path, p.answerName.data(), std::min<size_t>(260, p.answerName.size() + 1));
    if (t) {
        auto* rows = static_cast<uint8_t*>(kvPointerOf(t->rowAddress));
        // The span is two integers: bytes per row, then the number of rows.
        auto* span = static_cast<int32_t*>(kvPointerOf(t->rowSpan));
        if (!rows || !span) return -2;
        // The host writes no more than the target's rows and bytes per row.
        const int nrows = std::min(p.h, span[1]);
        // A mask takes one byte a pixel, so the columns are bounded by the span itself; the
        // picture branch writes four bytes a pixel and divides the span by 4.
        if (src->options & IMAGE_REQUEST_MASK) {
            ++g.maskRenditions;
            g.spanStride = span[0];
            g.spanRows = span[1];
            const int cols = std::min(p.w, span[0]);
            for (int y = 0; y < nrows; ++y)
                for (int x = 0; x < cols; ++x) rows[size_t(y) * span[0] + x] = (p.px[size_t(y) * p.w + x] >> 24) ? 255 : 0;
        } else {
            const int cols = std::min({p.w, int(t->width), span[0] / 4});
            for (int y = 0; y < std::min(nrows, int(t->rows)); ++y)
                std::memcpy(rows + size_t(y) * span[0], &p.px[size_t(y) * p.w], size_t(cols) * 4);
        }
    }
    src->delivered = 0;
    return 0;
}

Picture solid(int w, int h, uint32_t pixel = 0xFF808080u, int bits = 32) {
    Picture p;
    p.w = w;
    p.h = h;
    p.bits = bits;
    p.px.assign(size_t(w) * h, pixel);
    return p;
}

class ImageSources : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        g = Host{};
        CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           hostRequest, nullptr, 0);
        page = std::make_unique<Page>();
        p = page->p;
        p->pXPIXELS = 720;
        p->pYLINES = 486;
        mask.assign(PICTURE_MASK_BYTES + 16, 0xAB);
        mask.resize(PICTURE_MASK_BYTES);
    }
    // The callback is taken out before the page goes, so nothing that runs later can reach this
    // test's host.
    void TearDown() override {
        CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        page.reset();
        PageTest::TearDown();
    }
    // The fourth argument creates the record if needed. Its size is the text plus the terminator,
    // so a longer name stored later needs a larger record. The assertion ends this helper, not the
    // test that called it.
    void name(int16_t code, const char* text) {
        VLSHeader* v = LayoutFindVLSRecord(p, 1, code, 1, int(std::strlen(text)) + 1);
        ASSERT_NE(v, nullptr);
        uint8_t* d = v->data;
        std::memcpy(d, text, std::strlen(text) + 1);
    }
    std::string recordName(int16_t code) {
        VLSHeader* v = LayoutFindVLSRecord(p, 1, code, 0, 0);
        if (!v) return "<none>";
        const uint8_t* d = v->data;
        return std::string(reinterpret_cast<const char*>(d));
    }
    // Clears the mask first, so whatever a test finds in it was written by this load. Tests that
    // need bytes in the mask beforehand must call LayoutLoadPictureForElement themselves.
    int load(int16_t code, PictureInfo* info, WrenImage* image = nullptr) {
        std::fill(mask.begin(), mask.end(), 0);
        return LayoutLoadPictureForElement(p, 1, code, 40, 720, 486, mask.data(), image, info);
    }
    std::vector<uint8_t> maskStart(size_t n) const { return std::vector<uint8_t>(mask.begin(), mask.begin() + n); }
    std::unique_ptr<Page> page;
    LAYOUT_REC* p = nullptr;
    std::vector<uint8_t> mask;
};

}  // namespace

TEST_F(ImageSources, MissingPicturesGiveTheDefaultInfoAndMask) {
    // The 7 goes into the field named unused and must survive, while the three nines must be
    // replaced by the default values.
    PictureInfo info{7, 9, 9, 9};
    // No record at all.
    EXPECT_EQ(load(5, &info), 0);
    EXPECT_EQ(info.kindWord, 0);
    EXPECT_EQ(info.width, 333);
    EXPECT_EQ(info.height, 187);
    EXPECT_EQ(info.unused, 7);
    EXPECT_EQ(std::memcmp(mask.data(), PictureDefaultMaskTable(), DEFAULT_MASK_BYTES), 0);
    // A record whose picture the host cannot find: the default mask when a host started the engine.
    name(6, "nowhere.tga");
    CgSwitches().styleLink = 1;
    info = PictureInfo{};
    EXPECT_EQ(load(6, &info), 0);
    EXPECT_EQ(info.width, 333);
    EXPECT_EQ(info.height, 187);
    EXPECT_EQ(std::memcmp(mask.data(), PictureDefaultMaskTable(), DEFAULT_MASK_BYTES), 0);
    EXPECT_EQ(g.asked.back(), "nowhere.tga");
    EXPECT_EQ(g.flags.back(), IMAGE_REQUEST_PICTURE);
    // Otherwise a cleared mask and result 1.
    CgSwitches().styleLink = 0;
    std::fill(mask.begin(), mask.end(), 0);
    // The mark at byte 100 shows that the engine does the clearing; load() would have wiped it
    // beforehand.
    mask[100] = 9;
    EXPECT_EQ(LayoutLoadPictureForElement(p, 1, 6, 40, 720, 486, mask.data(), nullptr, &info), 1);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), PICTURE_MASK_BYTES);

    // The default mask is a whole picture of 333 x 195.
    const uint8_t* m = PictureDefaultMaskTable();
    size_t at = 0;
    // Run lengths are added up until a row is full. No run may cross a row's end, and after the
    // last row no byte may be left over.
    for (int row = 0; row < DEFAULT_MASK_ROWS; ++row) {
        int sum = 0;
        while (sum < DEFAULT_MASK_WIDTH && at < DEFAULT_MASK_BYTES) sum += m[at++];
        ASSERT_EQ(sum, DEFAULT_MASK_WIDTH) << row;
    }
    EXPECT_EQ(at, size_t(DEFAULT_MASK_BYTES));
}

TEST_F(ImageSources, DeliveredPicturesAndTheirMasks) {
    struct Case {
        const char* what;
        Picture pic;
        std::vector<uint8_t> want;
    };
    // A mask row alternates transparent and opaque runs, transparent first. Row 0 here becomes 0,
    // 3, 2, 5 and row 1 becomes 1, 9. A run over 255 is split by an empty run of the other sort,
    // so 600 opaque pixels give 0, 255, 0, 255, 0, 90.
    Picture holes = solid(10, 2);
    holes.px[3] = holes.px[4] = 0x00FFFFFFu;  // row 0: 3 opaque, 2 holes, 5 opaque
    holes.px[10] = 0;                          // row 1: a hole first
    // Every pixel has alpha 0, yet opaque runs are expected: at 8 bits the alpha does not count.
    Picture eight = solid(300, 2, 0x00000000u, 8);
    Case cases[] = {
        {"600 opaque", solid(600, 1), {0, 255, 0, 255, 0, 90}},
        {"alpha holes", holes, {0, 3, 2, 5, 1, 9}},
        {"8 bits", eight, {0, 255, 0, 45, 0, 255, 0, 45}},
        {"16 bits", solid(4, 3, 0xFF000000u, 16), {0, 4, 0, 4, 0, 4}},
    };
    // Each case takes a new code and so a record of its own. Record 20 still says pic.tga when it
    // is used again after the loop.
    int16_t code = 20;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.pictures["pic.tga"] = c.pic;
        name(code, "pic.tga");
        PictureInfo info{};
        EXPECT_EQ(load(code, &info), 0);
        EXPECT_EQ(info.kindWord, 3);  // the host gave no kind
        EXPECT_EQ(info.width, c.pic.w);
        EXPECT_EQ(info.height, c.pic.h);
        EXPECT_EQ(maskStart(c.want.size()), c.want);
        // The byte behind the last run is still zero, so the encoder wrote nothing past its
        // result.
        EXPECT_EQ(mask[c.want.size()], 0);
        ++code;
    }
    // A mask the host filled itself is kept.
    g.pictures["pic.tga"] = solid(8, 1);
    g.pictures["pic.tga"].kind = 0x5002;
    std::fill(mask.begin(), mask.end(), 0);
    // The runs 7 and 1 fill the row of 8 pixels but differ from the 0, 8 that encoding this opaque
    // picture would give. A 7 left in place shows that nothing was written over it.
    mask[0] = 7;
    mask[1] = 1;
    PictureInfo info{};
    EXPECT_EQ(LayoutLoadPictureForElement(p, 1, 20, 40, 720, 486, mask.data(), nullptr, &info), 0);
    EXPECT_EQ(mask[0], 7);
    EXPECT_EQ(info.kindWord, 0x5002);
}

TEST_F(ImageSources, MasksThatDoNotFitAreCleared) {
    // A 600 x 600 checkerboard needs one byte a pixel; 65,535 rows at least two a row.
    Picture checks = solid(600, 600);
    // Even rows start with a hole and take 600 runs; odd rows need an empty first run and take
    // 601. That makes 360,300 bytes in all, against 131,070 for the tall picture with its runs 0,
    // 1 in each row.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) checks.px[size_t(y) * 600 + x] = ((x + y) & 1) ? 0xFF000000u : 0;
    Picture tall = solid(1, 65535);
    for (Picture* pic : {&checks, &tall}) {
        g.pictures["big.tga"] = *pic;
        name(30, "big.tga");
        // The 64 bytes of 0xCD behind the buffer show any write past its end. The buffer itself
        // must be all zero, with no half-written runs left, although the load still returns 0.
        std::vector<uint8_t> guarded(PICTURE_MASK_BYTES + 64, 0);
        std::fill(guarded.begin() + PICTURE_MASK_BYTES, guarded.end(), 0xCD);
        PictureInfo info{};
        EXPECT_EQ(LayoutLoadPictureForElement(p, 1, 30, 40, 720, 486, guarded.data(), nullptr, &info), 0);
        EXPECT_EQ(std::count(guarded.begin(), guarded.begin() + PICTURE_MASK_BYTES, 0), PICTURE_MASK_BYTES);
        EXPECT_EQ(std::count(guarded.begin() + PICTURE_MASK_BYTES, guarded.end(), 0xCD), 64);
    }
    // The encoder alone stops at its capacity.
    std::vector<uint8_t> row(600, 0), small(6, 0xEE);
    // Alternating pixels need at least 600 runs where 6 bytes are offered. The 0xEE filling proves
    // that the encoder zeroes what it was given when it fails.
    for (int x = 0; x < 600; x += 2) row[size_t(x)] = 1;
    EXPECT_FALSE(PictureMaskEncode(row.data(), 600, 600, 1, small.data(), small.size()));
    EXPECT_EQ(small, std::vector<uint8_t>(6, 0));
}

TEST_F(ImageSources, TheMaskRenditionIsBoundedByItsBuffer) {
    // The picture doubles its rows between the size request and the rendition:
    // the host is told the buffer's bytes per row and rows and writes no more.
    Picture pic = solid(5, 4);
    // The third request is the mask rendition. By then the picture has 8 rows, and the host writes
    // min(8, 4) = 4 of them.
    pic.growAfter = 2;  // the element request and the refresh see 4 rows
    g.pictures["grow.tga"] = pic;
    name(40, "grow.tga");
    PictureInfo info{};
    load(40, &info);
    ASSERT_EQ(g.maskRenditions, 1);
    EXPECT_EQ(g.spanStride, 8);  // (5 + 3) & ~3
    EXPECT_EQ(g.spanRows, 4);
    EXPECT_EQ(g.flags.back(), IMAGE_REQUEST_PICTURE | IMAGE_REQUEST_MASK);
}

TEST_F(ImageSources, NamesTheHostAnswers) {
    Picture pic = solid(4, 4);
    pic.answerName = "renamed-picture.tga";
    g.pictures["old.tga"] = pic;
    g.pictures["renamed-picture.tga"] = solid(4, 4);
    name(50, "old.tga");
    PictureInfo info{};
    // The first load stores the host's answer in the record, which has to grow from 8 to 20 bytes.
    // The second load then asks under the new name.
    load(50, &info);
    EXPECT_EQ(recordName(50), "renamed-picture.tga");
    load(50, &info);
    EXPECT_EQ(g.asked.back(), "renamed-picture.tga");

    // An answer of 260 characters without a zero is cut to 259.
    Picture longName = solid(2, 2);
    longName.answerName = std::string(300, 'n');
    g.pictures["short.tga"] = longName;
    name(51, "short.tga");
    load(51, &info);
    EXPECT_EQ(recordName(51), std::string(259, 'n'));

    // A full pool: the record cannot grow, so the old one and its name stay.
    Picture other = solid(2, 2);
    other.answerName = "a-much-longer-name-than-before.tga";
    g.pictures["x.tga"] = other;
    name(52, "x.tga");
    // Takes blocks until the pool refuses with a negative index. The new name needs 35 bytes where
    // the record was made for 6.
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    load(52, &info);
    EXPECT_EQ(recordName(52), "x.tga");
}

TEST_F(ImageSources, PicturesDrawnIntoTheImageStayInsideIt) {
    Picture pic = solid(50, 40, 0xFF112233u);
    g.pictures["img.tga"] = pic;
    name(60, "img.tga");
    // The picture is larger than the image both ways. The 8 extra pixels behind the 20 x 10 image
    // catch a row too many or a wrong stride.
    std::vector<uint32_t> px(20 * 10 + 8, 0xDEADBEEFu);
    WrenImage* im = WrenImageWrap(px.data(), 20, 10, 80);
    PictureInfo info{};
    load(60, &info, im);
    // The wrapper goes first; the pixels belong to the vector and are read afterwards.
    WrenImageFree(im);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(px[size_t(i)], 0xFF112233u) << i;
    for (int i = 200; i < 208; ++i) EXPECT_EQ(px[size_t(i)], 0xDEADBEEFu);
    // The info gives the picture's own width, not the 20 of the image it was drawn into.
    EXPECT_EQ(info.width, 50);
}

TEST_F(ImageSources, TransparencyPatternAndColourTable) {
    // Sixteen rows take in two bands of 8, which must have the colours of palette entries 1 and 3.
    // With three columns, nothing is checked about a change further along a row.
    std::vector<uint32_t> px(3 * 16, 0x12345678u);
    WrenImage* im = WrenImageWrap(px.data(), 3, 16, 12);
    ImageFillTransparencyPattern(im, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(px[size_t(y * 3 + x)], y < 8 ? 0xFF191919u : 0xFFADADADu) << y;
    ImageFillTransparencyPattern(im, 0);
    EXPECT_EQ(px[0], 0u);
    WrenImageFree(im);
    EXPECT_EQ(PaletteColorToPixel(1), 0xFF191919u);
    EXPECT_EQ(PaletteColorToPixel(3), 0xFFADADADu);
    // Index 19 gives the same colour as 3, which is 19 - 16.
    EXPECT_EQ(PaletteColorToPixel(19), PaletteColorToPixel(3));
}

TEST_F(ImageSources, NoHostNoPicture) {
    // Takes away the host that SetUp installed. A request then gives 0, not an error, and the load
    // falls back on the default picture.
    CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(CgRequestHostImage(nullptr, nullptr), 0);
    name(70, "any.tga");
    PictureInfo info{};
    CgSwitches().styleLink = 1;
    EXPECT_EQ(load(70, &info), 0);
    EXPECT_EQ(info.width, 333);
    // The -1 values show that the zeros are written by the query and not left from before.
    int w = -1, h = -1;
    HostImageQuerySize(nullptr, "any.tga", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}
