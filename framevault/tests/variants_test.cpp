// Tiled and scaled images, and the interface's names.
#include "fixture.h"

#include <filesystem>
#include <fstream>

using namespace VLX;
using fvtest::PixelAt;

class Tiled : public fvtest::Running {};

TEST_F(Tiled, PlacesOneTileInTheMiddle) {
    struct Case { int sw, sh, cw, ch, x, y; };
    for (Case c : {Case{100, 50, 250, 150, 75, 50}, Case{300, 200, 100, 100, -100, -50}}) {
        std::string src = File("tile" + std::to_string(c.sw) + ".bmp");
        fvtest::WriteImage(src, c.sw, c.sh);
        WrenImage* canvas = IMGetTiledImage(src.c_str(), c.cw, c.ch);
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->width, c.cw);
        for (int y = 0; y < c.ch; y += 7)
            for (int x = 0; x < c.cw; x += 5) {
                int sx = ((x - c.x) % c.sw + c.sw) % c.sw, sy = ((y - c.y) % c.sh + c.sh) % c.sh;
                ASSERT_EQ(fvtest::Pixel(canvas, x, y), PixelAt(sx, sy)) << x << "," << y;
            }
        IMReturnImage(canvas);
    }
}

TEST_F(Tiled, VariantsAndSections) {
    std::string src = File("v.bmp");
    fvtest::WriteImage(src, 40, 30);
    WrenImage* a = IMGetTiledImage(src.c_str(), 100, 80);
    EXPECT_EQ(IMGetTiledImage(src.c_str(), 100, 80), a);  // same name and size share one canvas
    EXPECT_EQ(lib->group.tiled.VariantCount(), 1u);
    // An empty rectangle matches the whole canvas: no new variant, and no view.
    EXPECT_EQ(IMGetTiledImageSection(src.c_str(), 100, 80, 10, 10, 10, 40), nullptr);
    EXPECT_EQ(lib->group.tiled.VariantCount(), 1u);
    WrenImage* b = IMGetTiledImage(src.c_str(), 90, 80);
    EXPECT_NE(b, a);
    // A section: corners swapped and a negative top are put right before any row is made.
    WrenImage* s = IMGetTiledImageSection(src.c_str(), 100, 80, 20, 25, 0, -5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 20);
    EXPECT_EQ(s->height, 25);
    EXPECT_EQ(lib->group.tiled.VariantCount(), 3u);
    for (WrenImage* i : {a, a, b, s}) IMReturnImage(i);
    EXPECT_EQ(lib->group.tiled.InUseSize(), 0u);
    EXPECT_EQ(IMGetTiledImage(File("none.bmp").c_str(), 10, 10), nullptr);
    EXPECT_EQ(lib->group.tiled.VariantCount(), 4u);  // the missing source's variant stays, with no canvas
    EXPECT_EQ(IMGetTiledImage(src.c_str(), 0, 10), nullptr);
    EXPECT_EQ(lib->group.tiled.VariantCount(), 4u);
}

namespace {
uint32_t g_tick = 0;
uint32_t Tick() { return g_tick; }
}  // namespace

TEST_F(Tiled, FreeIdleTakesTheLeastRecentlyUsedCanvasFirst) {
    std::string src = File("lru.bmp");
    fvtest::WriteImage(src, 10, 10);
    platform::SetTickSourceForTest(Tick);
    // Canvases of 16, 20 and 24 KB, last used at ticks 100, 300 and 200.
    const int heights[3] = {64, 80, 96};
    const uint32_t ticks[3] = {100, 300, 200};
    for (int i = 0; i < 3; ++i) {
        g_tick = ticks[i];
        WrenImage* c = IMGetTiledImage(src.c_str(), 64, heights[i]);
        ASSERT_NE(c, nullptr);
        IMReturnImage(c);
    }
    platform::SetTickSourceForTest(nullptr);
    const Name n = Name::FromText(src.c_str());
    auto cached = [&](int h) { return lib->group.tiled.Find(VariantKey{n, 64, h, {0, 0, 0, 0}}) != nullptr; };
    EXPECT_EQ(lib->group.tiled.IdleSize(), 60u);
    EXPECT_EQ(lib->group.tiled.FreeIdle(0), 0u);
    EXPECT_EQ(lib->group.tiled.FreeIdle(1), 16u);  // the canvas of tick 100 only
    EXPECT_FALSE(cached(64));
    EXPECT_TRUE(cached(80));
    EXPECT_TRUE(cached(96));
    EXPECT_EQ(lib->group.tiled.FreeIdle(17), 24u);  // then tick 200
    EXPECT_TRUE(cached(80));
    EXPECT_FALSE(cached(96));
    EXPECT_EQ(lib->group.tiled.FreeIdle(1000), 20u);
    EXPECT_EQ(lib->group.tiled.VariantCount(), 0u);
}

TEST_F(Tiled, RefreshRendersHeldVariantsAgainAndDropsIdleOnes) {
    std::string src = File("f.bmp");
    fvtest::WriteImage(src, 10, 10);
    WrenImage* held = IMGetTiledImage(src.c_str(), 30, 30);
    IMReturnImage(IMGetTiledImage(src.c_str(), 20, 20));
    ASSERT_NE(held, nullptr);
    // The file changes: a held canvas shows the new pixels in place.
    std::vector<uint32_t> px(100, 0xFF0000FFu);
    int32_t span[2] = {40, 10};
    ImageSourceRecord s{};
    ImageTargetRecord t{};
    s.form = t.form = KV_FORM_TAG;
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = s.height = 10;
    s.bitsPerPixel = 32;
    t.bitsPerPixel = 24;
    std::strcpy(t.path, src.c_str());
    ASSERT_EQ(kvConvert(&s, &t), KV_OK);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
    IMRefreshImage(src.c_str());
    EXPECT_EQ(fvtest::Pixel(held, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(lib->group.tiled.IdleSize(), 0u);  // the idle 20 x 20 canvas went
    EXPECT_EQ(lib->group.tiled.VariantCount(), 2u);
    IMReturnImage(held);
}

TEST_F(Tiled, ACanvasWhoseSourceFailsIsNotServed) {
    // A run-length TGA with a sound header and rows cut short.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 10;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 24;
    tga.insert(tga.end(), {0x83, 1, 2, 3});
    std::string src = File("cut.tga");
    std::ofstream(src, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    EXPECT_EQ(IMGetTiledImage(src.c_str(), 10, 10), nullptr);
    EXPECT_EQ(IMGetScaledImage(src.c_str(), 2, 2), nullptr);
    EXPECT_EQ(IMGetTiledImageSection(src.c_str(), 10, 10, 0, 0, 5, 5), nullptr);
    EXPECT_EQ(lib->group.tiled.InUseSize(), 0u);
    fvtest::WriteImage(src, 4, 4);
    WrenImage* t = IMGetTiledImage(src.c_str(), 10, 10);
    WrenImage* s = IMGetScaledImage(src.c_str(), 2, 2);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(fvtest::Pixel(t, 3, 3), PixelAt(0, 0));  // the middle tile starts at (3, 3)
    IMReturnImage(t);
    IMReturnImage(s);
}

class Scaled : public fvtest::Running {};

TEST_F(Scaled, HalvesA720By486Image) {
    std::string src = File("big.tga");
    fvtest::WriteImage(src, 720, 486);
    WrenImage* im = IMGetScaledImage(src.c_str(), 360, 243);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 360);
    EXPECT_EQ(im->height, 243);
    EXPECT_EQ(IMGetScaledImage(src.c_str(), 360, 243), im);
    // Each target pixel is the mean of its 2 x 2 source block.
    for (int y = 0; y < 243; y += 17)
        for (int x = 0; x < 360; x += 13) {
            uint32_t v = fvtest::Pixel(im, x, y);
            uint32_t tl = PixelAt(2 * x, 2 * y), br = PixelAt(2 * x + 1, 2 * y + 1);
            EXPECT_EQ(v >> 24, 0xFFu);
            // blue carries x's low byte and green/red y: each the average of two values
            EXPECT_EQ(v & 0xFF, (((tl & 0xFF) + (br & 0xFF) + 1) / 2)) << x << "," << y;
        }
    IMReturnImage(im);
    IMReturnImage(im);
    EXPECT_EQ(IMGetScaledImage(src.c_str(), 0, 243), nullptr);
}

TEST_F(Scaled, SectionScalesItsRectangleToTheWholeTarget) {
    std::string src = File("s.bmp");
    fvtest::WriteImage(src, 64, 64);
    // The source rectangle (16, 16)-(48, 48) is scaled to the whole 64 x 64
    // target, and the caller gets the same rectangle of that target: its pixel
    // (0, 0) is target (16, 16), which comes from source (16 + 8, 16 + 8).
    WrenImage* v = IMGetScaledImageSection(src.c_str(), 64, 64, 16, 16, 48, 48);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 32);
    EXPECT_EQ(fvtest::Pixel(v, 0, 0), PixelAt(24, 24));
    EXPECT_EQ(fvtest::Pixel(v, 31, 31), PixelAt(39, 39));
    IMReturnImage(v);
}

TEST(ScaleRows, IdentityCopiesAndUpscaleRepeats) {
    std::vector<uint32_t> sp(5 * 4), tp(10 * 8);
    for (int i = 0; i < 20; ++i) sp[i] = 0xFF000000u | uint32_t(i * 10);
    WrenImage* s = WrenImageWrap(sp.data(), 5, 4, 20);
    WrenImage* t = WrenImageWrap(tp.data(), 10, 8, 40);
    ScaleRowsInto(t, 10, 8, s, 0, 0);
    EXPECT_EQ(tp[0], sp[0]);
    EXPECT_EQ(tp[1], sp[0]);
    EXPECT_EQ(tp[10 + 2], sp[1]);
    EXPECT_EQ(tp[7 * 10 + 9], sp[19]);
    std::vector<uint32_t> same(20);
    WrenImage* u = WrenImageWrap(same.data(), 5, 4, 20);
    ScaleRowsInto(u, 5, 4, s, 0, 0);
    EXPECT_EQ(same, sp);
    ScaleRowsInto(nullptr, 5, 4, s, 0, 0);
    for (WrenImage* i : {s, t, u}) WrenImageFree(i);
}

TEST(ScaleRows, AViewGetsTheSamePixelsAsTheWholeTarget) {
    // 64 x 48 to 40 x 30 (a ratio of 1.6): the rows of a view placed at (7, 5)
    // match that part of the whole target, and a flat source stays flat.
    const int sw = 64, sh = 48, tw = 40, th = 30;
    std::vector<uint32_t> sp(size_t(sw) * sh), whole(size_t(tw) * th), part(size_t(tw) * th);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) sp[size_t(y) * sw + x] = 0xFF000000u | uint32_t(x * 3) << 8 | uint32_t(y * 5);
    WrenImage* s = WrenImageWrap(sp.data(), sw, sh, sw * 4);
    WrenImage* t = WrenImageWrap(whole.data(), tw, th, tw * 4);
    WrenImage* p = WrenImageWrap(part.data(), tw, th, tw * 4);
    ScaleRowsInto(t, tw, th, s, 0, 0);
    WrenImage* view = WrenViewCreate(p);
    ASSERT_TRUE(WrenViewRestrict(view, 7, 5, 20, 15));
    ScaleRowsInto(view, tw, th, s, 7, 5);
    for (int y = 5; y < 20; ++y)
        for (int x = 7; x < 27; ++x) ASSERT_EQ(part[size_t(y) * tw + x], whole[size_t(y) * tw + x]) << x << "," << y;
    EXPECT_EQ(part[0], 0u);  // outside the view: untouched
    std::fill(sp.begin(), sp.end(), 0x80402010u);
    ScaleRowsInto(t, tw, th, s, 0, 0);
    for (uint32_t v : whole) ASSERT_EQ(v, 0x80402010u);
    for (WrenImage* i : {view, s, t, p}) WrenImageFree(i);
}

TEST(ScaleRows, AVeryWideSourceKeepsItsChannelsApart) {
    // Past about 16.8 million columns a channel's sum of white pixels no longer
    // fits 32 bits; the sums must not run into the next channel.
    const int sw = 16843010;
    std::vector<uint32_t> sp(size_t(sw), 0xFFFFFFFFu), tp(3, 0);
    sp[0] = 0xFF000000u;  // one black pixel: a sum just short of white in the first target pixel
    WrenImage* s = WrenImageWrap(sp.data(), sw, 1, sw * 4);
    WrenImage* t = WrenImageWrap(tp.data(), 3, 1, 12);
    ASSERT_NE(s, nullptr);
    ScaleRowsInto(t, 3, 1, s, 0, 0);
    EXPECT_EQ(tp[0], 0xFFFFFFFFu);  // 1 of 5.6 million pixels black still rounds to white
    EXPECT_EQ(tp[1], 0xFFFFFFFFu);
    EXPECT_EQ(tp[2], 0xFFFFFFFFu);
    WrenImageFree(s);
    WrenImageFree(t);
}

class Names : public fvtest::Running {};

TEST_F(Names, NullNamesYieldNothing) {
    EXPECT_EQ(IMGetImage(nullptr), nullptr);
    EXPECT_EQ(IMGetImageSection(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(IMGetTiledImage(nullptr, 1, 1), nullptr);
    EXPECT_EQ(IMGetTiledImageSection(nullptr, 1, 1, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(IMGetScaledImage(nullptr, 1, 1), nullptr);
    EXPECT_EQ(IMGetScaledImageSection(nullptr, 1, 1, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(IMGetImageWidth(nullptr), 0);
    IMRefreshImage(nullptr);
    IMMapFilename(nullptr, "x");
}

TEST_F(Names, RelativeAndAbsoluteSpellingsShareOneEntry) {
    fvtest::WriteImage(dir.file("r.bmp"), 8, 8);
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    WrenImage* a = IMGetImage("r.bmp");
    std::filesystem::current_path(old);
    WrenImage* b = IMGetImage(File("r.bmp").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(lib->group.whole.EntryCount(), 1u);
    IMReturnImage(a);
    IMReturnImage(b);
}

TEST_F(Names, MappingIsFollowedOneLevel) {
    fvtest::WriteImage(dir.file("m.bmp"), 9, 7);
    IMMapFilename("logo", File("m.bmp").c_str());
    EXPECT_EQ(IMGetImageWidth("logo"), 9);
    WrenImage* im = IMGetImage("logo");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im, IMGetImage(File("m.bmp").c_str()));
    IMReturnImage(im);
    IMReturnImage(im);
    IMMapFilename("alias", "logo");  // "logo" is then a file name, not looked up again
    EXPECT_EQ(IMGetImage("alias"), nullptr);
    IMUnMapFilename("logo");
    EXPECT_EQ(IMGetImageWidth("logo"), 0);
    int w = -1, h = -1;
    IMGetImageWidthAndHeight("logo", &w, &h);
    EXPECT_EQ(w, -1);
    IMGetImageWidthAndHeight(File("m.bmp").c_str(), &w, nullptr);
    EXPECT_EQ(w, 9);
}

TEST_F(Names, StoreNamesAreKeptAsTheyAre) {
    Name n = Name::FromText("STORE:folio/1");
    lib->group.CanonicalizeImageName(n);
    EXPECT_STREQ(n.Text(), "STORE:folio/1");
    EXPECT_EQ(IMGetImage("STORE:folio/1"), nullptr);  // no store in this build
}
