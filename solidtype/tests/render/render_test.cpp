// Drives the renderer through its thirteen exports in the page engine's call order,
// with outlines made here. Under Windows the DLL is loaded by name and bound by
// ordinal; in the host build the same functions come from the static library.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "outline_builder.h"
#include "solidtype.h"
#ifdef _WIN32
#include "td_testsupport.h"
#else
#include "offscreen.h"
#endif

using solidtype_test::OutlineBuilder;

namespace {

struct Api {
    void (*noOp)();
    int (*setGlyph)(void*, int, int, SolidOutlineCallback, int, int, int, int, double, int);
    void* (*render)();
    void (*sideColour)(int, int, int);
    void (*faceColour)(int, int, int);
    int (*width)();
    int (*height)();
    int (*offsetX)();
    int (*offsetY)();
    void (*light0)(int, int, int);
    void (*light1)(int, int, int);
    void* (*swatch)(SolidWindow);
    void (*shininess)(int);
};

// Outlines by glyph code; a code without an outline fails.
struct Font {
    struct Glyph {
        std::vector<std::uint8_t> bytes;
        SolidGlyphMetrics metrics{};
    };
    std::map<unsigned, Glyph> glyphs;
    Glyph fallback;  // served for codes not in the map when serveAny is set
    bool serveAny = false;
    int calls = 0;
};

int Serve(void* context, unsigned code, SolidGlyphMetrics* metrics, unsigned size, void* buffer,
          const SolidMat2*) {
    auto* font = static_cast<Font*>(context);
    ++font->calls;
    auto it = font->glyphs.find(code);
    const Font::Glyph* g = it != font->glyphs.end() ? &it->second : font->serveAny ? &font->fallback : nullptr;
    if (!g || g->bytes.size() > size) return -1;
    *metrics = g->metrics;
    if (!g->bytes.empty()) std::memcpy(buffer, g->bytes.data(), g->bytes.size());
    return static_cast<int>(g->bytes.size());
}

Font::Glyph Rects(std::initializer_list<std::array<double, 4>> rects) {
    OutlineBuilder b;
    Font::Glyph g;
    double minX = 1e9, maxY = -1e9, minY = 1e9, maxX = -1e9;
    for (const auto& r : rects) {
        b.rect(r[0], r[1], r[2], r[3]);
        minX = std::min(minX, r[0]);
        minY = std::min(minY, r[1]);
        maxX = std::max(maxX, r[2]);
        maxY = std::max(maxY, r[3]);
    }
    g.bytes = b.bytes();
    g.metrics.gmBlackBoxX = static_cast<unsigned>(maxX - minX);
    g.metrics.gmBlackBoxY = static_cast<unsigned>(maxY - minY);
    g.metrics.gmptGlyphOrigin.x = static_cast<int>(minX);
    g.metrics.gmptGlyphOrigin.y = static_cast<int>(maxY);
    return g;
}

struct Request {
    unsigned code = 'S';
    int em = 100;
    int pixelHeight = 50, pixelWidth = 50;
    int extrusion = 0;
    double slant = 0;
    int style = 0;
    int face[3] = {255, 0, 0};
    int side[3] = {0, 0, 255};
    int light0[3] = {55, 20, 20};
    int light1[3] = {1, -20, -20};
    int fontIdentity = 7;
};

// Keys of one test never meet those of another (in the host build the library's
// state lives on from test to test).
int g_salt = 0;

struct Image {
    const std::uint8_t* pointer = nullptr;
    int width = 0, height = 0, offsetX = 0, offsetY = 0;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* at(int row, int col) const { return &pixels[4 * (std::size_t(row) * width + col)]; }
    bool transparent() const {
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            if (pixels[i]) return false;
        return true;
    }
};

class SolidExports : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        SetEnvironmentVariableA("SOLIDTYPE_QUIET", "1");
        module_ = std::make_unique<td_test::Module>("solidtype.dll");
        ASSERT_TRUE(*module_);
        auto& m = *module_;
        api_.noOp = m.ordinal<decltype(api_.noOp)>(1);
        api_.setGlyph = m.ordinal<decltype(api_.setGlyph)>(2);
        api_.render = m.ordinal<decltype(api_.render)>(3);
        api_.sideColour = m.ordinal<decltype(api_.sideColour)>(4);
        api_.faceColour = m.ordinal<decltype(api_.faceColour)>(5);
        api_.width = m.ordinal<decltype(api_.width)>(6);
        api_.height = m.ordinal<decltype(api_.height)>(7);
        api_.offsetX = m.ordinal<decltype(api_.offsetX)>(8);
        api_.offsetY = m.ordinal<decltype(api_.offsetY)>(9);
        api_.light0 = m.ordinal<decltype(api_.light0)>(10);
        api_.light1 = m.ordinal<decltype(api_.light1)>(11);
        api_.swatch = m.ordinal<decltype(api_.swatch)>(12);
        api_.shininess = m.ordinal<decltype(api_.shininess)>(13);
        ASSERT_EQ(GetProcAddress(m.handle(), "SolidRender"), nullptr);  // ordinals only
#else
        solidtype::SetAlertHandler([](const char*) {});
        api_ = {&SolidNoOp,      &SolidSetGlyph,   &SolidRender,     &SolidSetSideColour, &SolidSetFaceColour,
                &SolidGetWidth,  &SolidGetHeight,  &SolidGetOffsetX, &SolidGetOffsetY,    &SolidSetLight0,
                &SolidSetLight1, &SolidRenderSwatch, &SolidSetShininess};
#endif
        const void* const* slots = reinterpret_cast<const void* const*>(&api_);
        for (std::size_t i = 0; i < sizeof(api_) / sizeof(void*); ++i) ASSERT_NE(slots[i], nullptr) << i;
        salt_ = ++g_salt * 100000;
        font_.glyphs['S'] = Rects({{0, 0, 100, 100}});
        font_.glyphs['P'] = Rects({{0, 0, 100, 100}});
        font_.glyphs['P'].metrics.gmptGlyphOrigin = {-50, 150};  // offsets of its own
        font_.glyphs['H'] = Rects({{0, 0, 40, 100}, {60, 0, 100, 100}});
        font_.glyphs[' '] = Font::Glyph{};
    }

    // The page engine's order: glyph, colours, light 1, light 0, render, getters.
    Image Run(const Request& r, void* context = nullptr, bool setters = true) {
        if (setters) {
            EXPECT_EQ(api_.setGlyph(context ? context : &font_, r.fontIdentity + salt_, r.em, &Serve, int(r.code),
                                    r.extrusion, r.pixelHeight, r.pixelWidth, r.slant, r.style),
                      1);
            api_.sideColour(r.side[0], r.side[1], r.side[2]);
            api_.faceColour(r.face[0], r.face[1], r.face[2]);
            api_.light1(r.light1[0], r.light1[1], r.light1[2]);
            api_.light0(r.light0[0], r.light0[1], r.light0[2]);
        }
        Image img;
        img.pointer = static_cast<const std::uint8_t*>(api_.render());
        img.width = api_.width();
        img.height = api_.height();
        img.offsetY = api_.offsetY();
        img.offsetX = api_.offsetX();
        EXPECT_NE(img.pointer, nullptr);
        EXPECT_GE(img.width, 0);
        EXPECT_GE(img.height, 0);
        if (img.pointer) img.pixels.assign(img.pointer, img.pointer + std::size_t(img.width) * img.height * 4);
        return img;
    }

    // Whether a render called the outline callback (a cache miss).
    bool Misses(const Request& r, void* context = nullptr) {
        const int before = font_.calls;
        Run(r, context);
        return font_.calls != before;
    }

    Api api_{};
    Font font_;
    int salt_ = 0;
#ifdef _WIN32
    std::unique_ptr<td_test::Module> module_;
#endif
};

TEST_F(SolidExports, RaisedSquareAlphaByteOrderAndOffsets) {
    Request r;  // em 100 at 50 pixels: walls one pixel (2 units) deep
    Image img = Run(r);
    ASSERT_EQ(img.width, 52);  // 104 units across the grown back outline
    ASSERT_EQ(img.height, 52);
    // The face, red from a caller passing red, green, blue: blue, green, red, alpha.
    const std::uint8_t* mid = img.at(26, 26);
    EXPECT_EQ(mid[0], 0);
    EXPECT_EQ(mid[1], 0);
    EXPECT_EQ(mid[2], 255);
    EXPECT_EQ(mid[3], 255);
    // The bottom-left corner pixel is wall: 24 samples of 32.
    EXPECT_EQ(img.at(0, 0)[3], 191);
    // A lit blue wall pixel: blue in byte 0.
    const std::uint8_t* wall = img.at(26, 0);
    EXPECT_GT(wall[3], 0);
    EXPECT_GT(wall[0], wall[2]);
    // The black box's upper-left corner (0, 100) lies 1 pixel right of and 1 below
    // the image's top-left; the offsets place the image from it.
    EXPECT_EQ(img.offsetX, -2);
    EXPECT_EQ(img.offsetY, -1);

    // Without the two lights the walls darken but still cover.
    r.light0[0] = r.light1[0] = 0;
    Image dark = Run(r);
    EXPECT_LT(dark.at(26, 0)[0] + 40, wall[0]);
    EXPECT_EQ(dark.at(26, 0)[3], wall[3]);
    EXPECT_EQ(dark.at(26, 26)[2], 255);  // the face is flat colour, not lit
}

TEST_F(SolidExports, InsetGlyphIsTransparentOutsideItsOutline) {
    Request r;
    r.code = 'H';
    r.style = 5;
    Image img = Run(r);
    ASSERT_EQ(img.width, 50);  // the outline itself bounds an inset glyph
    ASSERT_EQ(img.height, 50);
    EXPECT_EQ(img.at(25, 25)[3], 0);  // the gap between the two bars
    const std::uint8_t* bar = img.at(25, 10);
    EXPECT_EQ(bar[3], 255);
    EXPECT_EQ(bar[2], 255);  // the face colour where no wall is
    EXPECT_EQ(bar[0], 0);
}

TEST_F(SolidExports, OversizeImagesComeBackTransparentWithThePreviousOffsets) {
    Request r;
    r.style = 5;  // inset: the image is exactly the em square
    r.pixelWidth = 720;
    r.pixelHeight = 486;
    Image fits = Run(r);
    ASSERT_EQ(fits.width, 720);
    ASSERT_EQ(fits.height, 486);
    EXPECT_EQ(fits.at(243, 360)[3], 255);
    EXPECT_EQ(fits.offsetX, -1);
    EXPECT_EQ(fits.offsetY, 0);

    for (auto size : {std::pair{721, 486}, std::pair{720, 487}}) {
        Request big = r;
        big.pixelWidth = size.first;
        big.pixelHeight = size.second;
        big.code = 'P';  // another origin, so the offsets would differ if computed
        Image img = Run(big);
        EXPECT_EQ(img.width, size.first);
        EXPECT_EQ(img.height, size.second);
        EXPECT_TRUE(img.transparent());
        EXPECT_EQ(img.offsetX, fits.offsetX);
        EXPECT_EQ(img.offsetY, fits.offsetY);
    }

    // Far past the limit the transparent image is capped, never overflowing.
    Request huge = r;
    huge.em = 1;
    huge.pixelWidth = huge.pixelHeight = 2000000000;
    Image img = Run(huge);
    EXPECT_LE(img.width, 2880);
    EXPECT_LE(img.height, 1944);
    EXPECT_TRUE(img.transparent());
}

TEST_F(SolidExports, EqualRequestHitsTheCacheWithACopy) {
    Request r;
    const int before = font_.calls;
    Image first = Run(r);
    Image second = Run(r);
    EXPECT_EQ(font_.calls, before + 1);
    EXPECT_NE(second.pointer, first.pointer);
    EXPECT_EQ(second.pixels, first.pixels);
    EXPECT_EQ(second.width, first.width);
    EXPECT_EQ(second.height, first.height);
    EXPECT_EQ(second.offsetX, first.offsetX);
    EXPECT_EQ(second.offsetY, first.offsetY);
}

TEST_F(SolidExports, ImagesOf90000BytesOrMoreAreNotCached) {
    Request r;
    r.style = 5;
    r.pixelWidth = r.pixelHeight = 150;  // 150 x 150 x 4 = 90,000
    EXPECT_TRUE(Misses(r));
    EXPECT_TRUE(Misses(r));
    r.pixelWidth = 149;  // 89,400
    EXPECT_TRUE(Misses(r));
    EXPECT_FALSE(Misses(r));
}

TEST_F(SolidExports, HundredthMissReplacesTheOldestEntry) {
    Request r;
    r.pixelWidth = r.pixelHeight = 8;
    font_.serveAny = true;
    font_.fallback = font_.glyphs['S'];
    for (unsigned i = 0; i < 99; ++i) {
        r.code = 1000 + i;
        ASSERT_TRUE(Misses(r)) << i;
    }
    r.code = 1001;
    EXPECT_FALSE(Misses(r));  // all 99 are held
    r.code = 2000;
    EXPECT_TRUE(Misses(r));  // replaces the first entry
    r.code = 1000;
    EXPECT_TRUE(Misses(r));  // gone; storing it again replaces the second
    r.code = 1002;
    EXPECT_FALSE(Misses(r));
    r.code = 1001;
    EXPECT_TRUE(Misses(r));
}

TEST_F(SolidExports, EveryKeyWordMakesADifferentImage) {
    struct Case {
        const char* name;
        void (*change)(Request&);
        int shininess;  // set after the light setters when not 0
    };
    const Case cases[] = {
        {"shininess", [](Request&) {}, 7},
        {"face colour", [](Request& r) { r.face[1] = 1; }, 0},
        {"side colour", [](Request& r) { r.side[2] = 254; }, 0},
        {"light 0", [](Request& r) { r.light0[2] = 21; }, 0},
        {"light 1", [](Request& r) { r.light1[0] = 2; }, 0},
        {"slant", [](Request& r) { r.slant = 0.5; }, 0},
        {"style", [](Request& r) { r.style = 1; }, 0},
        {"font identity", [](Request& r) { r.fontIdentity += 1; }, 0},
        {"glyph code", [](Request& r) { r.code = 'P'; }, 0},
        {"extrusion", [](Request& r) { r.extrusion = 1; }, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        Request r;
        r.fontIdentity = 10 * n++;  // a key of its own for each case
        ASSERT_TRUE(Misses(r)) << c.name;
        ASSERT_FALSE(Misses(r)) << c.name;
        Request changed = r;
        c.change(changed);
        const int before = font_.calls;
        if (c.shininess) {
            api_.setGlyph(&font_, changed.fontIdentity + salt_, changed.em, &Serve, int(changed.code),
                          changed.extrusion, changed.pixelHeight, changed.pixelWidth, changed.slant, changed.style);
            api_.sideColour(changed.side[0], changed.side[1], changed.side[2]);
            api_.faceColour(changed.face[0], changed.face[1], changed.face[2]);
            api_.light1(changed.light1[0], changed.light1[1], changed.light1[2]);
            api_.light0(changed.light0[0], changed.light0[1], changed.light0[2]);
            api_.shininess(c.shininess);
            Run(changed, nullptr, false);
        } else {
            Run(changed);
        }
        EXPECT_NE(font_.calls, before) << c.name;
    }
}

// Serves the square whatever the context, so that contexts can be any value.
Font* g_anyFont = nullptr;
int ServeAnyContext(void*, unsigned code, SolidGlyphMetrics* m, unsigned size, void* buffer, const SolidMat2* t) {
    return Serve(g_anyFont, code, m, size, buffer, t);
}

TEST_F(SolidExports, ContextIsComparedAsAWholePointer) {
    if (sizeof(void*) < 8) GTEST_SKIP();
    g_anyFont = &font_;
    const std::uintptr_t low = 0x1234;
    const std::uintptr_t high = low | (std::uintptr_t(1) << 40);
    auto run = [&](std::uintptr_t context) {
        const int before = font_.calls;
        api_.setGlyph(reinterpret_cast<void*>(context), salt_, 100, &ServeAnyContext, 'S', 0, 20, 20, 0, 0);
        api_.render();
        return font_.calls != before;
    };
    EXPECT_TRUE(run(low));
    EXPECT_FALSE(run(low));
    EXPECT_TRUE(run(high));
    EXPECT_FALSE(run(high));
}

TEST_F(SolidExports, ZeroSizesAndFailedOutlinesAreRefusedWithoutCaching) {
    Request r;
    Image good = Run(r);
    ASSERT_GT(good.width, 0);

    // A render straight after another sees a zeroed request.
    const int before = font_.calls;
    Image again = Run(r, nullptr, false);
    EXPECT_EQ(font_.calls, before);
    EXPECT_EQ(again.width, 0);
    EXPECT_EQ(again.height, 0);

    Request zeroEm = r;
    zeroEm.em = 0;
    Image a = Run(zeroEm);
    EXPECT_EQ(a.width, 0);
    Request zeroHeight = r;
    zeroHeight.pixelHeight = 0;
    Image b = Run(zeroHeight);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(font_.calls, before);

    // The outline fails: no image of the previous glyph, and nothing cached.
    Request missing = r;
    missing.code = 'Q';
    EXPECT_TRUE(Misses(missing));
    EXPECT_EQ(api_.width(), 0);
    EXPECT_EQ(api_.height(), 0);
    EXPECT_TRUE(Misses(missing));

    // A space after it: no polygons, a transparent image.
    Request space = r;
    space.code = ' ';
    Image blank = Run(r);
    ASSERT_GT(blank.width, 0);
    Image sp = Run(space);
    EXPECT_TRUE(sp.transparent());

    // The renderer goes on as before.
    r.extrusion = 1;
    Image after = Run(r);
    EXPECT_EQ(after.at(26, 26)[3], 255);
}

TEST_F(SolidExports, MalformedOutlinesAreSurvived) {
    std::mt19937 rng(1234);
    Request r;
    r.em = 2048;
    r.pixelHeight = r.pixelWidth = 20;
    for (int i = 0; i < 40; ++i) {
        // A valid polygon header over random records, and sometimes random bytes only.
        OutlineBuilder b;
        const std::size_t n = 8 + rng() % 200;
        if (i % 4) {
            b.polygon({double(int(rng() % 4000) - 2000), double(int(rng() % 4000) - 2000)});
        }
        for (std::size_t k = 0; k < n; ++k) b.put16(static_cast<std::uint16_t>(rng()));
        Font::Glyph g;
        g.bytes = b.bytes();
        g.metrics.gmptGlyphOrigin = {0, 1500};
        g.metrics.gmBlackBoxY = 1500;
        font_.glyphs[5000 + i] = g;
        r.code = 5000 + i;
        Image img = Run(r);
        EXPECT_LE(img.width, 2880) << i;
    }
}

TEST_F(SolidExports, SwatchAndSwatchSampledFace) {
    Request r;
    r.style = 64;  // face fill from the swatch, rims at their own normals
    Image img = Run(r);
    const std::uint8_t* sw = static_cast<const std::uint8_t*>(api_.swatch(nullptr));
    ASSERT_NE(sw, nullptr);
    unsigned sum[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += sw[4 * i + c];
    const std::uint8_t* face = img.at(26, 26);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(face[c], sum[c] / 16) << c;
    EXPECT_EQ(face[3], 255);
    // The swatch is a lit pyramid in the side colour over all 14 x 14 pixels.
    EXPECT_EQ(sw[4 * (7 * 14 + 7) + 3], 255);
    EXPECT_GT(sw[4 * (7 * 14 + 7) + 0], sw[4 * (7 * 14 + 7) + 2]);
    api_.noOp();
}

}  // namespace

namespace {

TEST_F(SolidExports, ManyCrossingHolesAreTessellatedWithoutABound) {
    // An outer square with 30 horizontal and 30 vertical thin bars as holes: 3,600
    // crossings for the tessellator, far more than the outline has points.
    OutlineBuilder b;
    b.rect(0, 0, 1000, 1000);
    for (int i = 0; i < 30; ++i) {
        const double at = 20 + 32 * i;
        b.rect(at, 10, at + 8, 990, false);
        b.rect(10, at, 990, at + 8, false);
    }
    font_.glyphs['#'] = Font::Glyph{b.bytes(), {}};
    font_.glyphs['#'].metrics.gmptGlyphOrigin = {0, 1000};
    font_.glyphs['#'].metrics.gmBlackBoxY = 1000;
    Request r;
    r.code = '#';
    r.em = 1000;
    r.style = 5;  // inset: the image is the outline, faces give the alpha
    r.pixelWidth = r.pixelHeight = 480;  // about two units a pixel: bars 4 pixels wide
    Image img = Run(r);
    ASSERT_EQ(img.width, 480);
    // Odd winding: a single bar is a hole, a crossing of two bars is filled again,
    // the solid between bars is filled.
    auto alphaAt = [&](double x, double y) { return img.at(int(y * 0.48), int(x * 0.48))[3]; };
    EXPECT_EQ(alphaAt(24 + 32 * 10, 500 + 16), 0);          // inside one vertical bar
    EXPECT_EQ(alphaAt(24 + 32 * 10, 24 + 32 * 10), 255);    // where two bars cross
    EXPECT_EQ(alphaAt(40 + 32 * 10, 40 + 32 * 10), 255);    // between the bars
}

TEST_F(SolidExports, SwatchFaceTakesTheBrightestPixelWithShadedRims) {
    Request r;
    r.style = 64 + 3;  // front rim flat
    Image img = Run(r);
    const std::uint8_t* sw = static_cast<const std::uint8_t*>(api_.swatch(nullptr));
    int best = -1, bestSum = -1;
    for (int i = 0; i < 196; ++i) {
        const int s = sw[4 * i] + sw[4 * i + 1] + sw[4 * i + 2];
        if (s > bestSum) {
            bestSum = s;
            best = i;
        }
    }
    const std::uint8_t* face = img.at(26, 26);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(face[c], sw[4 * best + c]) << c;
}

TEST_F(SolidExports, SlantedGlyphIsPlacedByItsShearedLowerLeftCorner) {
    Request r;
    Image upright = Run(r);
    r.slant = 45;  // a shear of 1.0: the bottom edge moves a whole em to the left
    Image slanted = Run(r);
    EXPECT_GT(slanted.width, upright.width + 40);
    EXPECT_EQ(slanted.height, upright.height);
    // The sheared lower-left corner lies at the image's left edge.
    EXPECT_LE(slanted.offsetX, 0);
    EXPECT_GE(slanted.offsetX, -2);
    EXPECT_EQ(slanted.at(2, 10)[3], 255);  // the bottom-left of the leaning square
    EXPECT_EQ(slanted.at(slanted.height - 3, 10)[3], 0);  // empty above it
}

#ifdef _WIN32
TEST_F(SolidExports, SwatchTakesTheSizeOfAWindow) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 30, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Request r;
    Run(r);
    const auto* sw = static_cast<const std::uint8_t*>(api_.swatch(window));
    ASSERT_NE(sw, nullptr);
    // 30 x 20 pixels: the last one lies past the pyramid's edge, the middle of the
    // last row on it.
    EXPECT_EQ(sw[4 * (30 * 20 - 1) + 3], 0);
    EXPECT_EQ(sw[4 * (30 * 19 + 15) + 3], 255);
    DestroyWindow(window);
}
#endif

}  // namespace

namespace {

TEST_F(SolidExports, TooLargeToCacheKeepsTheRequestForTheNextRender) {
    Request r;
    r.style = 5;
    r.pixelWidth = r.pixelHeight = 150;  // 90,000 bytes: not cached, the key stays
    Image first = Run(r);
    ASSERT_EQ(first.width, 150);
    const int before = font_.calls;
    Image again = Run(r, nullptr, false);  // no setter in between
    EXPECT_EQ(font_.calls, before + 1);    // rendered again from the same request
    EXPECT_EQ(again.width, 150);
    EXPECT_EQ(again.height, 150);
    EXPECT_EQ(again.pixels, first.pixels);
}

TEST_F(SolidExports, OnlyStoringRendersAdvanceTheRoundRobin) {
    Request r;
    r.pixelWidth = r.pixelHeight = 8;
    font_.serveAny = true;
    font_.fallback = font_.glyphs['S'];
    for (unsigned i = 0; i < 99; ++i) {
        r.code = 3000 + i;
        ASSERT_TRUE(Misses(r)) << i;
    }
    // Refused renders cache nothing and empty no slot: a zeroed request, and an
    // outline the callback cannot give.
    Run(r, nullptr, false);
    font_.serveAny = false;
    Request missing = r;
    missing.code = 'Q';
    EXPECT_TRUE(Misses(missing));
    font_.serveAny = true;
    r.code = 3000;
    EXPECT_FALSE(Misses(r));  // the oldest entry is still held

    // An image of 90,000 bytes is not stored but empties the next slot all the same.
    Request big = r;
    big.code = 'S';
    big.style = 5;
    big.pixelWidth = big.pixelHeight = 150;
    EXPECT_TRUE(Misses(big));
    r.code = 3001;
    EXPECT_FALSE(Misses(r));
    r.code = 3000;
    EXPECT_TRUE(Misses(r));
}

TEST_F(SolidExports, GettersDescribeTheLastImageUntilTheNextRender) {
    // A later request does not change what the getters say before its render.
    auto expectLast = [&](const Image& last) {
        api_.setGlyph(&font_, salt_ + 1, 100, &Serve, 'H', 0, 30, 30, 0, 0);
        EXPECT_EQ(api_.width(), last.width);
        EXPECT_EQ(api_.height(), last.height);
        EXPECT_EQ(api_.offsetX(), last.offsetX);
        EXPECT_EQ(api_.offsetY(), last.offsetY);
    };
    Request r;
    Image first = Run(r);
    Request other;
    other.code = 'P';  // another size and other offsets
    other.style = 5;
    Image miss = Run(other);
    ASSERT_NE(miss.width, first.width);
    ASSERT_NE(miss.offsetX, first.offsetX);
    expectLast(miss);
    // A hit after another glyph's miss: the cached entry's size and offsets, not
    // those the renderer and the model kept from the miss.
    Image hit = Run(r);
    EXPECT_EQ(hit.width, first.width);
    EXPECT_EQ(hit.height, first.height);
    EXPECT_EQ(hit.offsetX, first.offsetX);
    EXPECT_EQ(hit.offsetY, first.offsetY);
    EXPECT_EQ(hit.pixels, first.pixels);
    expectLast(hit);
}

TEST_F(SolidExports, LightAnglesMoveTheLightAcrossTheWalls) {
    // A positive angle B lights the right wall, a positive angle A the top wall.
    struct Case {
        int a, b;
        int brightRow, brightCol, darkRow, darkCol;
    };
    const Case cases[] = {
        {0, 60, 26, 51, 26, 0},   // right over left
        {0, -60, 26, 0, 26, 51},  // left over right
        {60, 0, 51, 26, 0, 26},   // top over bottom
        {-60, 0, 0, 26, 51, 26},  // bottom over top
    };
    for (const auto& c : cases) {
        Request r;
        r.light0[0] = 30;
        r.light0[1] = c.a;
        r.light0[2] = c.b;
        r.light1[0] = 0;
        Image img = Run(r);
        ASSERT_EQ(img.width, 52);
        const std::uint8_t* bright = img.at(c.brightRow, c.brightCol);
        const std::uint8_t* dark = img.at(c.darkRow, c.darkCol);
        EXPECT_GT(bright[0], dark[0] + 40) << "A " << c.a << " B " << c.b;
        EXPECT_EQ(bright[3], dark[3]);
    }
}

TEST_F(SolidExports, ShininessShapesTheWallsButNotTheSwatch) {
    Request r;
    r.side[2] = 100;  // a darker wall, so the highlight does not saturate
    auto render = [&](int shininess) {
        api_.setGlyph(&font_, r.fontIdentity + salt_, r.em, &Serve, int(r.code), r.extrusion, r.pixelHeight,
                      r.pixelWidth, r.slant, r.style);
        api_.sideColour(r.side[0], r.side[1], r.side[2]);
        api_.faceColour(r.face[0], r.face[1], r.face[2]);
        api_.light1(r.light1[0], r.light1[1], r.light1[2]);
        api_.light0(r.light0[0], r.light0[1], r.light0[2]);
        api_.shininess(shininess);
        return Run(r, nullptr, false);
    };
    auto swatch = [&] {
        const auto* p = static_cast<const std::uint8_t*>(api_.swatch(nullptr));
        return std::vector<std::uint8_t>(p, p + 14 * 14 * 4);
    };
    Image soft = render(5);
    const auto swatchSoft = swatch();
    Image sharp = render(120);
    const auto swatchSharp = swatch();
    EXPECT_NE(soft.pixels, sharp.pixels);
    EXPECT_EQ(swatchSoft, swatchSharp);  // always drawn with shininess 5
    api_.shininess(5);
}

TEST_F(SolidExports, RequestsWithoutCallbackOrWidthAreSafe) {
    EXPECT_EQ(api_.setGlyph(&font_, salt_, 100, nullptr, 'S', 0, 50, 50, 0, 0), 1);
    const void* p = api_.render();
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(api_.width(), 0);
    EXPECT_EQ(api_.height(), 0);

    for (int width : {0, -50}) {
        Request r;
        r.pixelWidth = width;
        Image img = Run(r);
        EXPECT_EQ(img.width, 0) << width;
        EXPECT_EQ(img.height, 52) << width;
    }
}

}  // namespace
