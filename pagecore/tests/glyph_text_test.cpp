// 3D characters and whole-line shaping: through a recording renderer, the real
// 3D renderer (its static build on the host, solidtype.dll under Windows) and a
// font library table of the test's own.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../solidtype/tests/outline_builder.h"
#include "colour_access.h"
#include "font_table.h"
#include "outside/solid_renderer.h"
#include "solidtype.h"
#include "text_fixture.h"
#include "text_glyphs.h"
#ifdef _WIN32
#include "td_testsupport.h"
#endif

using namespace pagetest;

namespace {

// ---- a font library of one font whose glyphs are a T ----

struct OutlineCall {
    uint32_t library = 0, font = 0, code = 0;
    int32_t vertical = -1;
    int count = 0;
};
OutlineCall g_outline;
std::vector<std::string> g_shaped;  // the bytes of every shaping call
int g_glyphsPerChar = 1;

int32_t serveOutline(uint32_t library, uint32_t font, uint32_t code, int32_t vertical, void* metrics, uint32_t size,
                     void* buffer, const void*) {
    g_outline = OutlineCall{library, font, code, vertical, g_outline.count + 1};
    solidtype_test::OutlineBuilder b;
    b.rect(0, 70, 100, 100);  // the bar on top (y up)
    b.rect(40, 0, 60, 70);    // the stem
    const std::vector<uint8_t> bytes = b.bytes();
    if (!metrics || !buffer || bytes.size() > size) return -1;
    SolidGlyphMetrics m{};
    m.gmBlackBoxX = 100;
    m.gmBlackBoxY = 100;
    m.gmptGlyphOrigin.x = 0;
    m.gmptGlyphOrigin.y = 100;
    std::memcpy(metrics, &m, sizeof m);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return int32_t(bytes.size());
}

// Shaping: 1024 units per glyph; a run starting with 'x' is right to left,
// its glyphs in visual order and its carets from the right.
int32_t shapeRun(uint32_t, const char* bytes, int32_t count, GlyphRunBuffer* r) {
    g_shaped.emplace_back(bytes, size_t(count));
    if (count > 255) return 0;
    const bool rtl = bytes[0] == 'x';
    const int glyphs = std::min(count * g_glyphsPerChar, int(r->glyphCount));
    for (int g = 0; g < glyphs; ++g) {
        r->glyphs[g] = uint8_t(bytes[rtl ? count - 1 - g / g_glyphsPerChar : g / g_glyphsPerChar]);
        r->advances[g] = 1024;
    }
    for (int k = 0; k <= count; ++k) r->carets[k] = (rtl ? count - k : k) * 1024;
    for (int k = 0; k < count; ++k) r->clusters[k] = rtl ? count - 1 - k : k;
    r->glyphCount = glyphs;
    r->flags = rtl ? 2 : 0;
    return count * 1024;
}

const FontLibraryOps kFonts = [] {
    FontLibraryOps o{};
    o.openFont = [](uint32_t, const char*, int32_t, int32_t) { return 7u; };
    o.closeFont = [](uint32_t, uint32_t) { return 0; };
    o.getFontInfo = [](uint32_t, FontInfoBlock* out) {
        std::memset(out, 0, sizeof *out);
        const int16_t ascent = 1600, descent = 447;
        const int32_t em = 100;  // the outlines' em: the T fills it
        std::memcpy(out->bytes + FONT_INFO_ASCENT, &ascent, 2);
        std::memcpy(out->bytes + FONT_INFO_DESCENT, &descent, 2);
        std::memcpy(out->bytes + FONT_INFO_CELL, &em, 4);
        return 1;
    };
    o.getFontList = [](FontDescriptor* out) {
        if (out) {
            std::memset(out, 0, sizeof *out);
            std::strcpy(out->name, "Tee");
            out->code = 1;
            out->kind = 1;
            out->metric1 = 1600;
            out->metric2 = 447;
        }
        return 1;
    };
    o.getVersion = [](int32_t, int32_t, int32_t, void*) { return 1; };
    o.shapeRun = shapeRun;
    o.glyphOutline = serveOutline;
    o.fontReference = [](uint32_t, uint32_t font) { return 9000 + font; };
    o.hasCaseMapping = [](uint32_t, uint32_t code) { return code != '1' ? 1 : 0; };
    o.verticalForm = [](uint32_t, uint32_t code) { return code + 0x10000; };
    return o;
}();

// ---- a recording 3D renderer ----

struct SolidLog {
    int glyphs = 0;
    void* context = nullptr;
    int font = 0, em = 0, code = 0, extrusion = 0, height = 0, width = 0, style = 0;
    double slant = 0;
    SolidOutlineFn callback = nullptr;
    int side[3] = {}, face[3] = {}, light0[3] = {}, light1[3] = {};
    int lockDepthAtRender = -1;
    int outlineResult = 0;  // the outline callback's answer while rendering
    std::vector<uint32_t> image;  // bottom-up rows
    std::vector<uint32_t> rendered;  // a fresh copy each render, as the renderer hands out
    int width4 = 4, height3 = 3, offsetX = 2, offsetY = 1;
};
SolidLog g_solid;
int g_lockDepth = 0, g_lockEnters = 0;

const SolidRendererOps kRecorder = {
    [](void* context, int font, int em, SolidOutlineFn cb, int code, int extrusion, int h, int w, double slant,
       int style) {
        SolidLog& l = g_solid;
        ++l.glyphs;
        l.context = context, l.font = font, l.em = em, l.callback = cb, l.code = code, l.extrusion = extrusion;
        l.height = h, l.width = w, l.slant = slant, l.style = style;
        return 1;
    },
    []() -> void* {
        g_solid.lockDepthAtRender = g_lockDepth;
        // The renderer asks for the outline while it renders: the context lives only
        // as long as the engine's render call.
        if (g_solid.callback) {
            std::vector<uint8_t> buffer(4096);
            SolidGlyphMetrics m{};
            g_solid.outlineResult =
                g_solid.callback(g_solid.context, uint32_t(g_solid.code), &m, uint32_t(buffer.size()), buffer.data(), nullptr);
        }
        g_solid.rendered = g_solid.image;
        return g_solid.rendered.empty() ? nullptr : g_solid.rendered.data();
    },
    [](int r, int g, int b) { g_solid.side[0] = r, g_solid.side[1] = g, g_solid.side[2] = b; },
    [](int r, int g, int b) { g_solid.face[0] = r, g_solid.face[1] = g, g_solid.face[2] = b; },
    [] { return g_solid.width4; },
    [] { return g_solid.height3; },
    [] { return g_solid.offsetX; },
    [] { return g_solid.offsetY; },
    [](int i, int a, int b) { g_solid.light0[0] = i, g_solid.light0[1] = a, g_solid.light0[2] = b; },
    [](int i, int a, int b) { g_solid.light1[0] = i, g_solid.light1[1] = a, g_solid.light1[2] = b; },
};

class GlyphText : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        FontTableInstallHooks();  // TextTest gives the hooks back afterwards
        savedLibrary = FontLibraryBind(&kFonts);
        savedSolid = SolidRendererBind(&kRecorder);
        FontLibrarySetHandle(5);
        ASSERT_EQ(FontTableBuild(nullptr), 0);
        pool = PagePoolCreate(2048000);
        page->work->pagePool = pool;
        frame = WrenImageCreate(128, 96, 1);
        LayoutSetFrameImage(p, frame);
        p->pXPIXELS = 128;
        p->pYLINES = 96;
        te->txFont = 1;
        te->txEdge = 4;
        te->txEdgeType = 0x3B;  // tube, bevel 3, edge-coloured sides
        te->txShdwDir = 4;
        te->txSCaps = 0;
        LayoutSetColorRGB(p, te, 0, 2, 200, 100, 50);
        LayoutSetColorRGB(p, te, 1, 2, 10, 20, 30);
        g_solid = SolidLog{};
        // Bottom-up rows: blue at the bottom, green, red on top; the column in the low bits.
        const uint32_t rows[3] = {0xFF0000F0u, 0xFF00F000u, 0xFFF00000u};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) g_solid.image.push_back(rows[y] | uint32_t(x));
        g_lockDepth = g_lockEnters = 0;
        RowStoreSetEngineLock([] { ++g_lockDepth, ++g_lockEnters; }, [] { --g_lockDepth; });
        g_shaped.clear();
        g_glyphsPerChar = 1;
        RowStoreInit(&glyph);
        glyph.firstRow = -10;  // the glyph's top 10 rows above the position
        glyph.lastRow = 0;
        glyph.width = 4;
        glyph.wordCount = 22;
    }
    void TearDown() override {
        RowStoreSetEngineLock(nullptr, nullptr);
        LayoutSetFrameImage(p, nullptr);
        WrenImageFree(frame);
        FontReleaseSelection(page->work.get());
        FontTableFree();
        FontLibrarySetHandle(0);
        FontLibraryBind(savedLibrary);
        SolidRendererBind(savedSolid);
        PagePoolDestroy(pool);
        TextTest::TearDown();
    }
    uint32_t px(int x, int y) const { return frame->pixels[y * 128 + x]; }
    int inkedCount() const {
        int n = 0;
        for (int i = 0; i < 128 * 96; ++i) n += frame->pixels[i] != 0;
        return n;
    }
    void draw(int x, int y, const EngineRect* clip = nullptr, uint32_t code = 'a') {
        TERender3DGlyph(p, te, StorePosition{x, y}, clip, &glyph, code);
    }

    const FontLibraryOps* savedLibrary = nullptr;
    const SolidRendererOps* savedSolid = nullptr;
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
    RowStore glyph{};
};

TEST(SolidMode, ModeValuesAndLights) {
    struct Case {
        int type, mode, v;
    } cases[] = {
        {0x80 | 0x20 | 0x0C, 7, 0},  // second family, p 2: 7, edge-coloured sides whatever bits 2-3 hold
        {0x80 | 0x20, 7, 0},
        {0x30 | 0x0C, 3 + 64, 1},  // bits 2 and 3: face colour all round
        {0x30 | 0x08, 3, 0},       // bit 3 alone
        {0x30 | 0x04, 3 + 64, 2},  // bit 3 clear
        {0x30, 3 + 64, 2},
        {0x70 | 0x08, 7, 0},
    };
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_EQ(TESolidModeValue(c.type, &v), c.mode) << c.type;
        EXPECT_EQ(v, c.v) << c.type;
    }
    int a, b;
    TESolidLightAngles(4, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 55);
    TESolidLightAngles(1, &a, &b);
    EXPECT_EQ(a, -45);
    EXPECT_EQ(b, -45);
}

TEST_F(GlyphText, RequestColoursAndLights) {
    te->txSlant = -12;
    draw(20, 30);
    ASSERT_EQ(g_solid.glyphs, 1);
    EXPECT_EQ(g_solid.font, 9007);  // the font reference
    EXPECT_EQ(g_solid.em, 100);     // the information block's value at 136
    EXPECT_EQ(g_solid.code, 'a');
    EXPECT_EQ(g_solid.extrusion, 4);
    EXPECT_EQ(g_solid.height, 40);
    EXPECT_EQ(g_solid.width, 40);
    EXPECT_EQ(g_solid.slant, -12.0);
    EXPECT_EQ(g_solid.style, 3);
    EXPECT_EQ(std::vector<int>(g_solid.face, g_solid.face + 3), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(std::vector<int>(g_solid.side, g_solid.side + 3), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(std::vector<int>(g_solid.light0, g_solid.light0 + 3), (std::vector<int>{55, 0, 55}));
    EXPECT_EQ(std::vector<int>(g_solid.light1, g_solid.light1 + 3), (std::vector<int>{1, 0, -55}));
    // The outline callback hands the context's font and vertical flag to the library.
    ASSERT_NE(g_solid.callback, nullptr);
    EXPECT_GT(g_solid.outlineResult, 0);
    EXPECT_EQ(g_outline.library, 5u);
    EXPECT_EQ(g_outline.font, 7u);
    EXPECT_EQ(g_outline.code, uint32_t('a'));
    EXPECT_EQ(g_outline.vertical, 0);
    // Face colour all round for bits 2 and 3.
    te->txEdgeType = 0x3F;
    draw(20, 30);
    EXPECT_EQ(g_solid.style, 67);
    EXPECT_EQ(std::vector<int>(g_solid.side, g_solid.side + 3), (std::vector<int>{200, 100, 50}));
    // Vertical-text layers ask for the vertical form with the flag set.
    p->layerTextDirBits = 0xFF;
    draw(20, 30, nullptr, 'b');
    EXPECT_EQ(g_solid.code, 'b' + 0x10000);
    EXPECT_EQ(static_cast<const int32_t*>(g_solid.context)[1], 1);
}

TEST_F(GlyphText, SmallCapsAskTheUpperCaseAtTheirSize) {
    te->txSCaps = 70;
    struct Case {
        uint32_t code, asked;
        int size;
    } cases[] = {
        {'a', 'A', 28},
        {0x430, 0x410, 28},  // Cyrillic: the wide upper case, not the low byte's
        {'A', 'A', 40},      // no change: full size
        {'1', '1', 40},      // no case mapping
    };
    for (const Case& c : cases) {
        draw(20, 30, nullptr, c.code);
        EXPECT_EQ(g_solid.code, int(c.asked)) << c.code;
        EXPECT_EQ(g_solid.height, c.size) << c.code;
        EXPECT_EQ(g_solid.width, c.size) << c.code;
    }
    // In double-byte mode codes above 255 stay.
    CgSwitches().dbcsMode = 1;
    draw(20, 30, nullptr, 0x430);
    EXPECT_EQ(g_solid.code, 0x430);
    CgSwitches().dbcsMode = 0;
}

TEST_F(GlyphText, ImageIsFlippedPlacedAndClipped) {
    // Position (20, 30), offsets (2, 1), top 10 above: columns 22..25, rows 21..23.
    draw(20, 30);
    EXPECT_EQ(px(22, 21), 0xFFF00000u);  // the top row of the image is its last
    EXPECT_EQ(px(25, 22), 0xFF00F003u);
    EXPECT_EQ(px(23, 23), 0xFF0000F1u);
    EXPECT_EQ(inkedCount(), 12);
    EXPECT_EQ(g_lockDepth, 0);
    EXPECT_EQ(g_lockEnters, 1);
    EXPECT_EQ(g_solid.lockDepthAtRender, 1);
    struct Case {
        EngineRect clip;
        int inked;
        int x, y;
        uint32_t at;
    } cases[] = {
        {{24, 0, 127, 95}, 6, 24, 21, 0xFFF00002u},   // half left of the clip: cropped
        {{0, 22, 127, 22}, 4, 22, 22, 0xFF00F000u},   // one row
        {{0, 0, 21, 95}, 0, 0, 0, 0},                 // wholly left of it
        {{26, 0, 127, 95}, 0, 0, 0, 0},
        {{0, 24, 127, 95}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WrenImageClear(frame);
        draw(20, 30, &c.clip);
        EXPECT_EQ(inkedCount(), c.inked) << c.clip.left << "," << c.clip.top;
        if (c.inked) {
            EXPECT_EQ(px(c.x, c.y), c.at) << c.clip.left;
        }
    }
    // A clip in page pixels against a frame whose corner lies at the render origin.
    WrenImageClear(frame);
    page->work->renderOrigin[0] = 10;
    page->work->renderOrigin[1] = 5;
    const EngineRect clip{34, 0, 200, 200};  // frame column 24
    draw(30, 35, &clip);
    EXPECT_EQ(inkedCount(), 6);
    EXPECT_EQ(px(24, 21), 0xFFF00002u);
    page->work->renderOrigin[0] = page->work->renderOrigin[1] = 0;
    // Without a clip: cropped at the frame's edge; wholly outside the frame nothing,
    // not a copy at the frame's corner.
    WrenImageClear(frame);
    draw(-4, 30);
    EXPECT_EQ(inkedCount(), 6);
    EXPECT_EQ(px(0, 21), 0xFFF00002u);
    for (int x : {200, -50})
        for (int y : {30, 500}) {
            WrenImageClear(frame);
            draw(x, y);
            EXPECT_EQ(inkedCount(), 0) << x << "," << y;
        }
    EXPECT_EQ(g_lockDepth, 0);
}

TEST_F(GlyphText, NothingDrawnAndTheLockLeftOnEveryFailure) {
    // An underlined code 0 asks for nothing.
    te->txFlags |= TX_UNDERLINE;
    draw(20, 30, nullptr, 0);
    EXPECT_EQ(g_solid.glyphs, 0);
    te->txFlags &= uint16_t(~TX_UNDERLINE);
    // Pixels that cannot be wrapped, no pixels, no frame image.
    g_solid.width4 = 0x40000000;
    draw(20, 30);
    EXPECT_EQ(g_lockDepth, 0);
    g_solid.width4 = 4;
    std::vector<uint32_t> keep = g_solid.image;
    g_solid.image.clear();
    draw(20, 30);
    EXPECT_EQ(g_lockDepth, 0);
    g_solid.image = keep;
    LayoutSetFrameImage(p, nullptr);
    draw(20, 30);
    EXPECT_EQ(g_lockDepth, 0);
    LayoutSetFrameImage(p, frame);
    EXPECT_EQ(inkedCount(), 0);
    EXPECT_GT(g_lockEnters, 2);
    // Nothing bound: a tube edge draws nothing.
    SolidRendererBind(nullptr);
    draw(20, 30);
    EXPECT_EQ(inkedCount(), 0);
}

// ---- the real renderer ----

class RealSolid : public GlyphText {
protected:
    void SetUp() override {
        GlyphText::SetUp();
#ifdef _WIN32
        SetEnvironmentVariableA("SOLIDTYPE_QUIET", "1");
        module = std::make_unique<td_test::Module>("solidtype.dll");
        ASSERT_TRUE(*module);
        auto& m = *module;
        ops.setGlyph = m.ordinal<decltype(ops.setGlyph)>(2);
        ops.render = m.ordinal<decltype(ops.render)>(3);
        ops.setSideColour = m.ordinal<decltype(ops.setSideColour)>(4);
        ops.setFaceColour = m.ordinal<decltype(ops.setFaceColour)>(5);
        ops.getWidth = m.ordinal<decltype(ops.getWidth)>(6);
        ops.getHeight = m.ordinal<decltype(ops.getHeight)>(7);
        ops.getOffsetX = m.ordinal<decltype(ops.getOffsetX)>(8);
        ops.getOffsetY = m.ordinal<decltype(ops.getOffsetY)>(9);
        ops.setLight0 = m.ordinal<decltype(ops.setLight0)>(10);
        ops.setLight1 = m.ordinal<decltype(ops.setLight1)>(11);
#else
        ops.setGlyph = [](void* c, int f, int em, SolidOutlineFn cb, int code, int x, int h, int w, double s, int st) {
            return SolidSetGlyph(c, f, em, reinterpret_cast<SolidOutlineCallback>(cb), code, x, h, w, s, st);
        };
        ops.render = SolidRender;
        ops.setSideColour = SolidSetSideColour;
        ops.setFaceColour = SolidSetFaceColour;
        ops.getWidth = SolidGetWidth;
        ops.getHeight = SolidGetHeight;
        ops.getOffsetX = SolidGetOffsetX;
        ops.getOffsetY = SolidGetOffsetY;
        ops.setLight0 = SolidSetLight0;
        ops.setLight1 = SolidSetLight1;
#endif
        ASSERT_NE(SolidRendererBind(&ops), nullptr);
        ASSERT_NE(SolidRendererBound(), nullptr);
        te->txEdge = 2;
        glyph.firstRow = -40;
    }
    void TearDown() override {
        SolidRendererBind(nullptr);
        GlyphText::TearDown();
    }
    // The inked box of the frame: left, top, right, bottom (left > right when none).
    EngineRect box() const {
        EngineRect r{128, 96, -1, -1};
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x)
                if (px(x, y) >> 24) {
                    r.left = std::min(r.left, x), r.right = std::max(r.right, x);
                    r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
                }
        return r;
    }
    int rowInk(int y) const {
        int n = 0;
        for (int x = 0; x < 128; ++x) n += (px(x, y) >> 24) > 128;
        return n;
    }
    SolidRendererOps ops{};
#ifdef _WIN32
    std::unique_ptr<td_test::Module> module;
#endif
};

TEST_F(RealSolid, TheGlyphStandsUprightAndIsClipped) {
    draw(30, 60, nullptr, 'T');
    EXPECT_GT(g_outline.count, 0);
    const EngineRect b = box();
    ASSERT_LE(b.left, b.right);
    EXPECT_GT(b.bottom - b.top, 20);
    // The bar of the T is on top after the flip: its first rows are wider than its last.
    EXPECT_GT(rowInk(b.top + 3), 2 * rowInk(b.bottom - 3));
    EXPECT_NEAR(b.top, 60 - 40, 4);
    // Half of it left of the clip: cropped there.
    const int middle = (b.left + b.right) / 2;
    WrenImageClear(frame);
    const EngineRect half{middle, 0, 127, 95};
    draw(30, 60, &half, 'T');
    const EngineRect c = box();
    EXPECT_EQ(c.left, middle);
    EXPECT_EQ(c.right, b.right);
    // Wholly outside the clip, or outside the frame without one: nothing.
    WrenImageClear(frame);
    const EngineRect away{b.right + 5, 0, 127, 95};
    draw(30, 60, &away, 'T');
    EXPECT_EQ(inkedCount(), 0);
    draw(300, 60, nullptr, 'T');
    draw(30, 400, nullptr, 'T');
    EXPECT_EQ(inkedCount(), 0);
    EXPECT_EQ(g_lockDepth, 0);
}

// ---- shaping ----

TEST_F(GlyphText, LinesWithoutRunsShapeWithPixelAdvances) {
    GlyphRunBuffer b;
    line("\t\t");
    EXPECT_EQ(TEShapeGlyphs(p, te, &b), 1);  // only tabs: nothing to shape
    EXPECT_EQ(b.glyphCount, 0);
    EXPECT_TRUE(g_shaped.empty());
    LayoutInsertChar(p, 1, 0x141, 10, 0, 0);  // passed as its low byte
    LayoutInsertChar(p, 2, 'b', 10, 0, 0);
    ASSERT_EQ(TEShapeGlyphs(p, te, &b), 1);
    ASSERT_EQ(g_shaped.size(), 1u);
    EXPECT_EQ(g_shaped[0], "Ab");
    // Scale 40 x 4096 / 2048 = 80: 1024 units are (1024 x 80 + 2048) / 4096 = 20 pixels.
    EXPECT_EQ(b.glyphCount, 2);
    EXPECT_EQ(b.advances[0], 20);
    EXPECT_EQ(b.advances[1], 20);
    EXPECT_EQ(b.carets[0], 0);
    EXPECT_EQ(b.carets[2], 40);
    // A library failure for a run with characters fails the call.
    FontLibraryOps failing = kFonts;
    failing.shapeRun = [](uint32_t, const char*, int32_t, GlyphRunBuffer*) { return 0; };
    FontLibraryBind(&failing);
    EXPECT_EQ(TEShapeGlyphs(p, te, &b), 0);
    FontLibraryBind(&kFonts);
}

TEST_F(GlyphText, RightToLeftRunBetweenLeftToRightRunsInVisualOrder) {
    line("abxyzc");
    TE_RECORD* r0 = run(0, 2);
    TE_RECORD* r1 = run(2, 3);
    TE_RECORD* r2 = run(5, 1);
    r1->txFont = 2;  // another font: its own run
    (void)r0;
    (void)r2;
    GlyphRunBuffer b;
    ASSERT_EQ(TEShapeGlyphs(p, te, &b), 1);
    ASSERT_EQ(g_shaped, (std::vector<std::string>{"ab", "xyz", "c"}));
    ASSERT_EQ(b.glyphCount, 6);
    EXPECT_EQ(std::string(b.glyphs, b.glyphs + 6), std::string("czyxab"));
    EXPECT_EQ(b.flags & 2, 2);
    // Carets from the last run: c at 0, the right-to-left run after its 20, ab after 80.
    const int carets[7] = {80, 100, 80, 60, 40, 0, 120};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(b.carets[k], carets[k]) << k;
    // Every character still names its glyph at its new place.
    const int clusters[6] = {4, 5, 3, 2, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b.clusters[k], clusters[k]) << k;
    for (int g = 0; g < 6; ++g) EXPECT_EQ(b.advances[g], 20);
    // Left-to-right runs alone stay in logical order, carets from the first.
    r1->txFont = 1;
    r2->txFont = 3;
    g_shaped.clear();
    ASSERT_EQ(TEShapeGlyphs(p, te, &b), 1);
    EXPECT_EQ(std::string(b.glyphs, b.glyphs + 6), std::string("abxyzc"));  // 'x' starts no run now
    EXPECT_EQ(b.carets[5], 100);
    EXPECT_EQ(b.carets[6], 120);
}

TEST_F(GlyphText, LinesPastTheRunBufferFailWithoutWritingPastIt) {
    struct Guarded {
        GlyphRunBuffer run;
        uint8_t guard[256];
    };
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
    line(text.substr(0, 200).c_str());
    line(text.substr(200).c_str());
    run(0, 100);
    run(100, 100)->txFont = 2;
    run(200, 100);
    auto g = std::make_unique<Guarded>();
    std::memset(g->guard, 0xA5, sizeof g->guard);
    // Three runs of 100 characters: each would be shaped, together they pass 255.
    EXPECT_EQ(TEShapeGlyphs(p, te, &g->run), 0);
    for (uint8_t v : g->guard) ASSERT_EQ(v, 0xA5);
    EXPECT_TRUE(g_shaped.empty());
}

TEST_F(GlyphText, RunsPastTheGlyphRoomFail) {
    std::string text(150, 'q');
    line(text.c_str());
    run(0, 50);
    run(50, 50)->txFont = 2;
    run(100, 50);
    g_glyphsPerChar = 2;  // 100 glyphs a run: 300 in all
    GlyphRunBuffer b;
    EXPECT_EQ(TEShapeGlyphs(p, te, &b), 0);
    g_glyphsPerChar = 1;
    EXPECT_EQ(TEShapeGlyphs(p, te, &b), 1);
    EXPECT_EQ(b.glyphCount, 150);
}

}  // namespace
