#include <string>
#include <vector>

#include "colour_access.h"
#include "corvane.h"
#include "fill_paint.h"
#include "page_fixture.h"
#include "page_pool.h"
#include "wrenmix.h"

using namespace pagetest;

namespace {

struct Image {
    std::vector<uint32_t> px;
    WrenImage* im;
    Image(int w, int h, uint32_t fill = 0x12345678u)
        : px(size_t(w) * size_t(h), fill), im(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Image() { WrenImageFree(im); }
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(im->width) + size_t(x)]; }
    bool all(uint32_t v) const {
        for (uint32_t p : px)
            if (p != v) return false;
        return true;
    }
};

int g_hookCalls = 0;
void countHook(WrenImage*, void*) { ++g_hookCalls; }

struct LoaderCall {
    std::string name;
    int width = 0, height = 0, calls = 0;
} g_loader;
int testLoader(LAYOUT_REC*, WrenImage* image, const char* name, int, int, int, int width, int height, int) {
    g_loader.name = name;
    g_loader.width = width;
    g_loader.height = height;
    ++g_loader.calls;
    WrenImageFillPixel(image, 0xFF00FF00u);
    return 0;
}

class Backdrop : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        page = std::make_unique<Page>();
        pg = page.get();
        pg->work->pagePool = PagePoolCreate(1 << 20);
        p = pg->p;
        p->pixelAspect = 1.0f;
        g_hookCalls = 0;
        g_loader = LoaderCall{};
    }
    void TearDown() override {
        PagePoolDestroy(pg->work->pagePool);
        pg->work->pagePool = nullptr;
        WrenSetOutputHook(nullptr, nullptr);
        CgSetOutputHookOn(0);
        CgSetBackgroundLoader(nullptr);
        page.reset();
        PageTest::TearDown();
    }
    // Backdrop ramp red -> blue, left to right over the whole image.
    void ramp() {
        p->bkDropColor[0] = RGBX{255, 0, 0, 0};
        p->bkDropColor[1] = RGBX{0, 0, 255, 0};
        LayoutSetColorWhere(p, nullptr, 65535, 0, -1);
        LayoutSetColorWhere(p, nullptr, 65535, -1, 256);
        p->bkDropColorAngle = 0;
        p->bkDropColorKind = 0;
        p->bkDropColorCycle = 0;
    }
    uint8_t* poolTop() const { return pg->work->pagePool->top; }
    std::unique_ptr<Page> page;
    Page* pg = nullptr;
    LAYOUT_REC* p = nullptr;
};

const uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

}  // namespace

TEST_F(Backdrop, ColoursForThePainter) {
    const RGBX opaque{0x10, 0x20, 0x30, 0}, clear{0x10, 0x20, 0x30, 255}, half{1, 2, 3, 128};
    EXPECT_EQ(ColorToCorvaneColor(&opaque), 0xFF102030u);
    EXPECT_EQ(ColorToCorvaneColor(&clear), 0x00102030u);
    EXPECT_EQ(ColorToCorvaneColor(&half), 0x7F010203u);
}

TEST_F(Backdrop, GradientFillOfTheWholeImage) {
    ramp();
    Image img(257, 4);
    uint8_t* top = poolTop();
    LayoutPaintBackdropFill(p, img.im);
    EXPECT_EQ(poolTop(), top);  // the painter's block went back
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(img.at(0, y), kRed);
        EXPECT_EQ(img.at(256, y), kBlue);
    }
    // NULL paints the page's frame image.
    Image frame(10, 2);
    LayoutSetFrameImage(p, frame.im);
    LayoutPaintBackdropFill(p, nullptr);
    EXPECT_EQ(frame.at(0, 0), kRed);
    EXPECT_EQ(frame.at(9, 1), kBlue);
    LayoutSetFrameImage(p, nullptr);
}

TEST_F(Backdrop, EqualColoursGiveTheFlatColourAndNoPainter) {
    p->bkDropColor[0] = p->bkDropColor[1] = RGBX{0x40, 0x50, 0x60, 255};
    EXPECT_EQ(FillPainterCreate(p, nullptr, 65535, 8, 8, 0, 1), nullptr);
    EXPECT_EQ(LayoutGetFillColor(p), 0x00405060u);
    Image img(5, 5);
    uint8_t* top = poolTop();
    p->bkDropColor[0].x = p->bkDropColor[1].x = 0;
    LayoutPaintBackdropFill(p, img.im);
    EXPECT_EQ(poolTop(), top);
    EXPECT_TRUE(img.all(0xFF405060u));
}

TEST_F(Backdrop, ExhaustedPoolLeavesTheImageUnpainted) {
    ramp();
    PagePool* pool = pg->work->pagePool;
    std::vector<void*> taken;
    while (void* b = PagePoolAlloc(pool, 4096)) taken.push_back(b);
    uint8_t* top = poolTop();
    Image img(64, 4, 0x01020304u);
    EXPECT_EQ(GradientPainterCreate(p, img.im, &p->bkDropColor[0], &p->bkDropColor[1], nullptr, 0, 256, 0, 64, 4, 0,
                                    0),
              nullptr);
    LayoutPaintBackdropFill(p, img.im);
    EXPECT_TRUE(img.all(0x01020304u));
    ImagePaintGradientFill(p, img.im, &p->bkDropColor[0], &p->bkDropColor[1], 0, 256, 0, 0, 0, 1);
    EXPECT_TRUE(img.all(0x01020304u));
    EXPECT_EQ(poolTop(), top);
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) PagePoolFree(pool, *it);

    // Without any pool no painter is made either.
    PagePool* saved = pg->work->pagePool;
    pg->work->pagePool = nullptr;
    EXPECT_EQ(FillPainterCreate(p, nullptr, 65535, 8, 8, 0, 1), nullptr);
    pg->work->pagePool = saved;
}

TEST_F(Backdrop, PaintersNestInLastInFirstOutOrder) {
    ramp();
    uint8_t* top = poolTop();
    FillPainter* a = FillPainterCreate(p, nullptr, 65535, 257, 1, 0, 1);
    FillPainter* b = FillPainterCreate(p, nullptr, 65535, 257, 1, 1, 0);  // part A 1: the ramp reversed
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<uint32_t> ra(257), rb(257);
    GradientPainterPaintRow(a, ra.data(), 0, 0, 257, 0);
    GradientPainterPaintRow(b, rb.data(), 0, 0, 257, 0);
    for (int x = 0; x < 257; ++x) EXPECT_EQ(rb[size_t(x)], ra[size_t(256 - x)]) << x;
    FillPainterDestroy(p, b);
    FillPainterDestroy(p, a);
    FillPainterDestroy(p, nullptr);
    EXPECT_EQ(poolTop(), top);

    // Part A 1 also mirrors uneven positions: start 0, end 128 becomes 128, 256.
    LayoutSetColorWhere(p, nullptr, 65535, -1, 128);
    a = FillPainterCreate(p, nullptr, 65535, 257, 1, 0, 1);
    b = FillPainterCreate(p, nullptr, 65535, 257, 1, 1, 0);
    GradientPainterPaintRow(a, ra.data(), 0, 0, 257, 0);
    GradientPainterPaintRow(b, rb.data(), 0, 0, 257, 0);
    EXPECT_EQ(ra[128], kBlue);
    EXPECT_EQ(rb[128], kBlue);
    EXPECT_EQ(rb[256], kRed);
    for (int x = 0; x < 257; ++x) EXPECT_EQ(rb[size_t(x)], ra[size_t(256 - x)]) << x;
    FillPainterDestroy(p, b);
    FillPainterDestroy(p, a);
    EXPECT_EQ(poolTop(), top);
}

TEST_F(Backdrop, PatternCodeDigitsAndCells) {
    // backDropPat 47: falling diagonals in cells 16 pixels high.
    p->backDrop = 3;
    p->backDropPat = 47;
    ramp();
    Image img(40, 40);
    LayoutDrawBackdrop(p, img.im);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool on = (((x - y) % 16 + 16) % 16) < 8;
            ASSERT_EQ(img.at(x, y), on ? kRed : kBlue) << x << "," << y;
        }
}

TEST_F(Backdrop, KindsWithoutAFillClearOrLoadTheImage) {
    struct Case {
        int backDrop;
        bool nameRecord;
        int mapMode;
        uint32_t want;
        int loaderWidth;
    };
    const Case cases[] = {
        {0, true, 0, 0u, 0},            // none: cleared
        {2, false, 0, 0u, 0},           // a clip without its name: cleared
        {1, false, 0, 0u, 0},
        {1, true, 0, 0xFF00FF00u, 30},  // named: loaded at the image's size
        {2, true, 1, 0xFF00FF00u, -1},  // bit 0 of the map mode: the background's own size
    };
    CgSetBackgroundLoader(testLoader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backDrop * 10 + c.nameRecord);
        Page q;
        q.p->backDrop = uint8_t(c.backDrop);
        q.p->backDropPat = 0;
        q.p->bkIMapMode = int16_t(c.mapMode);
        LayoutFindVLSRecord(q.p, 0, 0, 2, 0);
        if (c.nameRecord) {
            VLSHeader* v = LayoutFindVLSRecord(q.p, 0, 0, 1, 8);
            ASSERT_NE(v, nullptr);
            std::memcpy(v->data, "sky.tga", 8);
        }
        g_loader = LoaderCall{};
        Image img(30, 20, 0xFFFFFFFFu);
        LayoutDrawBackdrop(q.p, img.im);
        EXPECT_TRUE(img.all(c.want));
        if (c.loaderWidth) {
            EXPECT_EQ(g_loader.calls, 1);
            EXPECT_EQ(g_loader.name, "sky.tga");
            EXPECT_EQ(g_loader.width, c.loaderWidth);
            EXPECT_EQ(g_loader.height, c.loaderWidth < 0 ? -1 : 20);
        } else {
            EXPECT_EQ(g_loader.calls, 0);
        }
    }
}

TEST_F(Backdrop, OutputHookOnlyForAnImageAndWhenOn) {
    WrenSetOutputHook(countHook, nullptr);
    Image img(4, 4);
    p->backDrop = 0;
    LayoutDrawBackdrop(p, img.im);
    EXPECT_EQ(g_hookCalls, 0);  // the hook is off
    CgSetOutputHookOn(1);
    LayoutDrawBackdrop(p, nullptr);  // no image: nothing at all
    EXPECT_EQ(g_hookCalls, 0);
    LayoutDrawBackdrop(p, img.im);
    EXPECT_EQ(g_hookCalls, 1);
}

TEST_F(Backdrop, SwatchFillAtTheImageSizeAndItsDither) {
    const RGBX dark{0x10, 0x10, 0x10, 0}, light{0x18, 0x18, 0x18, 0};
    CgSettings().videoDither = 3;
    Image a(64, 8), b(64, 8), c(64, 8);
    uint8_t* top = poolTop();
    ImagePaintGradientFill(p, a.im, &dark, &light, 0, 256, 0, 0, 0, 1);   // no dither
    ImagePaintGradientFill(p, b.im, &dark, &light, 0, 256, 0, 0, 0, 0);   // the setting's dither
    CgSettings().videoDither = 0;
    ImagePaintGradientFill(p, c.im, &dark, &light, 0, 256, 0, 0, 0, 0);
    EXPECT_EQ(poolTop(), top);
    EXPECT_EQ(a.px, c.px);
    EXPECT_NE(a.px, b.px);
    EXPECT_EQ(a.at(0, 0), 0xFF101010u);
    EXPECT_EQ(a.at(63, 7), 0xFF181818u);
    ImagePaintGradientFill(p, nullptr, &dark, &light, 0, 256, 0, 0, 0, 0);
}

TEST(FillDecoders, AngleWordAndShadowType) {
    struct AngleCase {
        int word, angle, cycle, kind;
    };
    for (const AngleCase& c : {AngleCase{0x005B, 91, 0, 1}, AngleCase{0x01FF, -1, 0, 1}, AngleCase{0x0100, -256, 0, 0},
                               AngleCase{(5 << 9) | 44, 44, 5, 0}, AngleCase{(63 << 9) | 2, 2, 0, 0},
                               AngleCase{int(0xFE00) | 3, 3, 0, 1}}) {
        int a = 9, cy = 9, k = 9;
        DecodeColorAngleWord(c.word, &a, &cy, &k);
        EXPECT_EQ(a, c.angle) << c.word;
        EXPECT_EQ(cy, c.cycle) << c.word;
        EXPECT_EQ(k, c.kind) << c.word;
    }
    struct ShadowCase {
        int code, kind, depth;
    };
    for (const ShadowCase& c : {ShadowCase{0, 0, 0}, ShadowCase{7, 7, 0}, ShadowCase{8, 3, 0}, ShadowCase{37, 3, 29},
                                ShadowCase{38, 5, 0}, ShadowCase{67, 5, 29}, ShadowCase{68, 6, 0},
                                ShadowCase{97, 6, 29}, ShadowCase{98, 7, 0}, ShadowCase{127, 7, 29},
                                ShadowCase{-1, 7, 157}}) {
        int k = -1, d = -1;
        DecodeShadowTypeCode(c.code, &k, &d);
        EXPECT_EQ(k, c.kind) << c.code;
        EXPECT_EQ(d, c.depth) << c.code;
    }
}
