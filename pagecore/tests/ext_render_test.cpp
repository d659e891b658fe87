// Extended-style characters and their fragment colours, observed through a
// recording table in front of the real painter (which still draws).
#include <cmath>

#include "framevault.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

class ExtRender : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        type("A");
        style = extended(0);
    }
    // Draws the element and returns the fragments added.
    std::vector<PainterCall> fragments(int flags = 0) {
        calls().clear();
        render(flags);
        return callsOf("SetFragment");
    }
    // The painter table of one extended character on a context of its own.
    FaceContext begin(int flags = 0) {
        FaceContext face{};
        face.renderFlags = flags;
        const EngineRect clip{0, 0, frameWidth - 1, frameHeight - 1};
        EXPECT_EQ(FaceSurfaceBegin(p, &face, &clip), 1);
        return face;
    }
    uint8_t* style = nullptr;
};

struct Want {
    int index, type;
    double width;
};
void expectFragments(const std::vector<PainterCall>& got, const std::vector<Want>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].index, want[i].index) << what << " #" << i;
        EXPECT_EQ(got[i].type, want[i].type) << what << " #" << i;
        EXPECT_NEAR(got[i].width, want[i].width, 1e-9) << what << " #" << i;
    }
}

}  // namespace

TEST_F(ExtRender, FragmentsOfTheStyleKinds) {
    te->txEdge = 10;
    te->txShadow = 8;
    const double E = 10 * 40 * 0.0015625, e2 = E / 2;
    style[0x32] = 45;  // shadow angle
    // Kind 0 with an edge: shadow, edge, face; without: shadow, face.
    expectFragments(fragments(), {{1, GW_OUTLINE_OUT_SHADOW, E}, {3, GW_OUTLINE_OUT, E}, {5, GW_FACE, 0}}, "kind 0");
    EXPECT_DOUBLE_EQ(callsOf("SetFragment")[0].angle, 45);
    EXPECT_DOUBLE_EQ(callsOf("SetFragment")[0].distance, 8 * 40 * 0.003125);
    te->txEdge = 0;
    expectFragments(fragments(), {{1, GW_OUTLINE_OUT_SHADOW, 0}, {5, GW_FACE, 0}}, "kind 0 without edge");
    te->txEdge = 10;
    // Kind 2, every rim off: the face alone (bit 9 also takes the shadow).
    style[0] = 2;
    style[0x4C] = 0xFF;
    style[0x4D] = 0x03;
    expectFragments(fragments(), {{14, GW_FACE, 0}}, "kind 2, mask 0x3FF");
    // Kind 2, all rims: ten outer outlines from the widest (index 3) to the narrowest (12).
    style[0x4C] = style[0x4D] = 0;
    std::vector<Want> rims{{3, GW_OUTLINE_OUT_SHADOW, 10 * e2}};
    for (int j = 10; j >= 1; --j) rims.push_back({13 - j, GW_OUTLINE_OUT, j * e2});
    rims.push_back({14, GW_FACE, 0});
    expectFragments(fragments(), rims, "kind 2, all rims");
    // Kind 6 and the kinds past the table add none and draw nothing.
    for (int kind : {6, 9, 12, 15}) {
        std::memset(style, 0, STYLE_REC_BYTES);
        style[0] = uint8_t(kind);
        clearFrame();
        EXPECT_TRUE(fragments().empty()) << kind;
        EXPECT_EQ(countOf("FinishCharacter"), 1) << kind;
        EXPECT_GT(inked().left, inked().right) << kind;
    }
}

TEST_F(ExtRender, ColourIndicesOfTheFaceByMode) {
    struct Case {
        int kind, mode, faceIndex;
    } cases[] = {
        {0, 0, 5}, {0, 1, 6},  // mode 1 moves an odd index to the next
        {1, 1, 6},             // kind 1 keeps its own
        {4, 1, 8}, {5, 1, 12},
    };
    for (const Case& c : cases) {
        std::memset(style, 0, STYLE_REC_BYTES);
        style[0] = uint8_t(c.kind);
        style[3] = uint8_t(c.mode);
        int face = -100;
        for (const PainterCall& f : fragments())
            if (f.type == GW_FACE) face = f.index;
        EXPECT_EQ(face, c.faceIndex) << "kind " << c.kind << " mode " << c.mode;
    }
    // Kind 3 paints no face of its own: mode 1 leaves its index 1 on the outlines.
    std::memset(style, 0, STYLE_REC_BYTES);
    style[0] = 3;
    style[3] = style[4] = 1;
    te->txEdge = 10;
    bool indexOne = false;
    for (const PainterCall& f : fragments()) indexOne |= f.index == 1;
    EXPECT_TRUE(indexOne);
}

TEST_F(ExtRender, SoftShadowTakeoverAndShadowOnly) {
    // Kind 0 with the face taken over by a soft shadow of softness 4: the face in index 7.
    style[0x4C] = 1;
    style[0x31] = 4;
    std::vector<PainterCall> f = fragments();
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.back().index, 7);
    ASSERT_EQ(countOf("SetSoftShadowColor"), 1);
    EXPECT_EQ(callsOf("SetSoftShadowColor")[0].index, 7);
    EXPECT_DOUBLE_EQ(callsOf("SetSoftShadowColor")[0].width, 5);
    // Without shadows the face is cleared and no soft shadow is set.
    f = fragments(TEXT_RENDER_NO_SHADOW);
    EXPECT_EQ(f.back().index, -1);
    EXPECT_EQ(countOf("SetSoftShadowColor"), 0);
    // Kind 3 always has its soft shadow, softness 0 giving 1.
    std::memset(style, 0, STYLE_REC_BYTES);
    style[0] = 3;
    fragments();
    ASSERT_EQ(countOf("SetSoftShadowColor"), 1);
    EXPECT_EQ(callsOf("SetSoftShadowColor")[0].index, 1);
    EXPECT_DOUBLE_EQ(callsOf("SetSoftShadowColor")[0].width, 1);
    // Shadow-only rendering with softness 0 starts the character and never finishes it.
    style[0] = 0;
    FaceContext face = begin(TEXT_RENDER_SHADOW_ONLY);
    face.lastX = 77;
    GlyphPlacement g[1];
    ASSERT_EQ(TEBuildLineLayout(p, g, 1, nullptr, 0), 1);
    GlyphJobsPrepare(p, g, 1, nullptr);
    calls().clear();
    EXPECT_EQ(GlyphRenderFace(p, &g[0], nullptr, &face, TEXT_RENDER_SHADOW_ONLY), GLYPH_FACE_DRAWN);
    EXPECT_EQ(countOf("NewChCbk"), 1);
    EXPECT_EQ(countOf("FinishCharacter"), 0);
    EXPECT_EQ(face.drawn, 0);
    EXPECT_EQ(face.started, 0);
    EXPECT_EQ(face.lastX, 77);
    FaceSurfaceEnd(p, &face);
    GlyphJobsRelease(p, g, 1);
}

TEST_F(ExtRender, ASpaceWithoutGlyphProcessingIsNotStarted) {
    FaceContext face = begin();
    face.lastX = 33;
    TX_CHAR space{' ', 10, 0, 0, -1};
    calls().clear();
    LayoutRenderExtGlyph(p, StorePosition{10, 20}, nullptr, te, &space, &face);
    EXPECT_EQ(countOf("NewChCbk"), 0);
    EXPECT_EQ(face.started, 0);
    EXPECT_EQ(face.lastX, 33);
    EXPECT_EQ(face.drawn, 0);
    TX_CHAR letter{'A', 10, 0, 0, -1};
    LayoutRenderExtGlyph(p, StorePosition{10, 20}, nullptr, te, &letter, &face);
    EXPECT_EQ(countOf("NewChCbk"), 1);
    EXPECT_EQ(face.started, 1);
    EXPECT_EQ(face.lastX, 10);
    EXPECT_EQ(face.drawn, 1);
    FaceSurfaceEnd(p, &face);
}

TEST_F(ExtRender, StackingFollowsTheShadowAngle) {
    struct Case {
        int16_t angle;
        int secondFlags;
    } cases[] = {{0, 1}, {30, 1}, {-30, 0}};
    TX_CHAR letter{'A', 10, 0, 0, -1};
    for (const Case& c : cases) {
        style[0x32] = uint8_t(c.angle & 255);
        style[0x33] = uint8_t((c.angle >> 8) & 255);
        FaceContext face = begin();
        calls().clear();
        LayoutRenderExtGlyph(p, StorePosition{10, 20}, nullptr, te, &letter, &face);
        LayoutRenderExtGlyph(p, StorePosition{20, 20}, nullptr, te, &letter, &face);
        const std::vector<PainterCall> f = callsOf("FinishCharacter");
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].flags, 0) << c.angle;
        EXPECT_EQ(f[1].flags, c.secondFlags) << c.angle;
        FaceSurfaceEnd(p, &face);
    }
}

TEST_F(ExtRender, SmallCapitalsStartTheCapitalAtTheirSize) {
    FaceContext face = begin();
    te->txSCaps = uint8_t(TX_NEWSTYLE | 70);
    TX_CHAR letter{'a', 10, 0, 0, -1};
    calls().clear();
    LayoutRenderExtGlyph(p, StorePosition{10, 20}, nullptr, te, &letter, &face);
    ASSERT_EQ(countOf("NewChCbk"), 1);
    EXPECT_EQ(callsOf("NewChCbk")[0].code, uint32_t('A'));
    EXPECT_DOUBLE_EQ(callsOf("SetFace")[0].face.size, 70 * 40 * 0.01);
    FaceSurfaceEnd(p, &face);
}

// ---- fragment colours ----

TEST_F(ExtRender, FillTypesInstallTheirColours) {
    struct Case {
        int fragment, type;
        const char* op;
    } cases[] = {
        {0, 0, "SetRamp"}, {0, 1, "SetBevel"}, {0, 2, "SetNullColor"}, {0, 3, nullptr},
        {1, 1, "SetBevel"}, {3, 1, "SetRamp"}, {4, 2, "SetRamp"}, {5, 3, "SetRamp"},  // shadows always ramp
    };
    for (const Case& c : cases) {
        FaceContext face = begin();
        std::memset(style, 0, STYLE_REC_BYTES);
        for (int k = 3; k <= 5; ++k) style[k] = uint8_t(c.type);
        calls().clear();
        ExtFragmentColour(p, te, c.fragment, style, 9, &face);
        ASSERT_EQ(calls().size(), c.op ? 1u : 0u) << c.fragment << "/" << c.type;
        if (c.op) {
            EXPECT_EQ(calls()[0].op, c.op);
            EXPECT_EQ(calls()[0].index, 9);
        }
        FaceSurfaceEnd(p, &face);
    }
}

TEST_F(ExtRender, RampAndBevelRecords) {
    // A stored angle of 180 (half degrees) is 90 degrees in single precision.
    LayoutSetColorAngle(p, te, 0, 180);
    RampRecord ramp;
    ExtFragmentRamp(p, te, 0, style, &ramp);
    EXPECT_EQ(ramp.angle, double(float(180) * 0.5f * 0.017444445f));
    EXPECT_NEAR(ramp.angle, 1.57000005, 1e-7);
    EXPECT_EQ(ramp.corner1, LayoutGetColorBGRA(p, te, 0, 0));
    EXPECT_EQ(ramp.corner3, LayoutGetColorBGRA(p, te, 0, 3));
    EXPECT_EQ(ramp.corner4, LayoutGetColorBGRA(p, te, 0, 2));
    // The face bevel of width 0 is 40 wide.
    LayoutSetColorWhereExt(p, te, 0, 192, -1);
    BevelRecord bevel;
    ExtFragmentBevel(p, te, 0, style, &bevel);
    EXPECT_EQ(bevel.kind, GW_FLAT_IN);
    EXPECT_DOUBLE_EQ(bevel.size, double(40.0f * 40.0f * 0.0015625f));
    EXPECT_DOUBLE_EQ(bevel.size, 40 * 40 * 0.0015625);
    // The inner outline: the edge width, a pipe for kind 3 or kind 0 with byte 0x4D.
    te->txEdge = 8;
    ExtFragmentBevel(p, te, 1, style, &bevel);
    EXPECT_EQ(bevel.kind, GW_FLAT_OUT);
    EXPECT_DOUBLE_EQ(bevel.size, double(40.0f * 8.0f * 0.0015625f));
    style[0x4D] = 1;
    ExtFragmentBevel(p, te, 1, style, &bevel);
    EXPECT_EQ(bevel.kind, GW_PIPE);
    style[0] = 1;  // kind 1 halves the edge
    ExtFragmentBevel(p, te, 1, style, &bevel);
    EXPECT_EQ(bevel.kind, GW_FLAT_OUT);
    EXPECT_DOUBLE_EQ(bevel.size, double(40.0f * 4.0f * 0.0015625f));
}

TEST_F(ExtRender, LogFontOfARun) {
    EngineLogFont lf;
    std::memset(&lf, 0x5A, sizeof lf);
    te->txFlags |= TX_ITALIC | TX_HQBOLD;
    char* name = TEBuildLogFont(p, te, &lf);
    EXPECT_EQ(name, lf.faceName);
    EXPECT_STREQ(lf.faceName, "Boxes");
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.height, 0);
    EXPECT_EQ(lf.charSet, 0);
    te->txFlags &= uint16_t(~(TX_ITALIC | TX_HQBOLD));
    TEBuildLogFont(p, te, &lf);
    EXPECT_EQ(lf.italic, 0);
    EXPECT_EQ(lf.weight, 400);
}

TEST_F(ExtRender, TheWarningOfThePainterIsShownOncePerCharacter) {
    type("BC");
    std::vector<std::string> texts;
    static std::vector<std::string>* sink;
    sink = &texts;
    CgSetMessageHandler([](int, const char* text, const char* caption, int owner) {
        EXPECT_EQ(owner, MSG_OWNER_HOST);
        if (caption && std::string(caption) == "pagecore.dll extended render") sink->push_back(text ? text : "");
    });
    fakeWarning() = "Color Index 6 in use without Painter Assignment";
    render();
    fakeWarning() = nullptr;
    CgSetMessageHandler(pagetest::collect);
    ASSERT_EQ(texts.size(), 3u);  // three characters, each raising one
    EXPECT_EQ(texts[0], "Color Index 6 in use without Painter Assignment");
}

// ---- textured faces ----

#ifndef _WIN32
#include <chrono>
#include <thread>

#include "cache_group.h"  // the image manager's own start on the host (the DLL starts itself)
#endif

namespace {
#ifndef _WIN32
VLX::Library* g_library = nullptr;
#endif

void greenRows(const char*, void* rows, int stride, int first, int end, void*) {
    for (int r = first; r < end; ++r) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(rows) + ptrdiff_t(r - first) * stride);
        for (int x = 0; x < stride / 4; ++x) row[x] = 0xFF00FF00u;
    }
}

class TexturedFace : public ExtRender {
protected:
    void SetUp() override {
#ifndef _WIN32
        library = std::make_unique<VLX::Library>();
#endif
        ExtRender::SetUp();
        savedCache = IMGetCacheSize();
        IMSetCacheSize(0);  // the smallest cache
        // Larger than the whole cache: once given back, the cache's thread frees it.
        ASSERT_TRUE(IMRegisterImage("glyphtex", greenRows, 1024, 1024, nullptr));
#ifndef _WIN32
        g_library = library.get();
        beforeClose() = [] {
            // Gives the cache's thread the time to free what was given back.
            for (int i = 0; i < 400 && g_library->group.whole.IdleSize() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
#endif
        const char name[] = "glyphtex";
        VLSHeader* v = LayoutFindVLSRecord(p, 2, 0, 1, int(sizeof name));
        ASSERT_NE(v, nullptr);
        std::memcpy(v->data, name, sizeof name);
        LayoutSetColorTexture(p, te, 0, 1);  // texture 1: class 2, code 0
        style[3] = 0;                       // the face ramps under the texture
        style[0x34] = 100;                  // all texture
    }
    void TearDown() override {
        beforeClose() = nullptr;
        IMUnregisterImage("glyphtex");
        IMSetCacheSize(savedCache);
        ExtRender::TearDown();
#ifndef _WIN32
        library.reset();
#endif
    }
    unsigned savedCache = 0;
#ifndef _WIN32
    std::unique_ptr<VLX::Library> library;
#endif
};

}  // namespace

TEST_F(TexturedFace, TexturesAreReadBeforeTheirImagesGoBack) {
    render();
    ASSERT_EQ(countOf("SetRampTexture"), 1);
    // The surface closed (and composited) before the image went back.
    const EngineRect ink = inkBox([](uint32_t v) { return (v >> 24) == 255 && green(v) > 200 && red(v) < 60; });
    ASSERT_LE(ink.left, ink.right);
    GlyphPlacement g[1];
    ASSERT_EQ(TEBuildLineLayout(p, g, 1, nullptr, 0), 1);
    EXPECT_NEAR(ink.left, g[0].left + g[0].ch.txCAdj, 2);
    EXPECT_NEAR(ink.bottom, te->txBase, 2);
}

TEST_F(TexturedFace, ALockThatFailsFallsBackToTheColour) {
    WrenImage* held = IMGetImage("glyphtex");  // loaded now: the next lock is the texture's own
    ASSERT_NE(held, nullptr);
    FaceContext face = begin();
    GlyphPlacement g[1];
    ASSERT_EQ(TEBuildLineLayout(p, g, 1, nullptr, 0), 1);
    GlyphJobsPrepare(p, g, 1, nullptr);
    calls().clear();
    WrenTestFailNextLock(0);
    WrenImage* image = ExtFragmentTexture(p, te, 0, style, 5, static_cast<RowStore*>(g[0].raster),
                                          StorePosition{g[0].left, g[0].top}, &face);
    WrenTestFailNextLock(-1);
    EXPECT_EQ(image, held);  // still handed back to the caller
    EXPECT_EQ(countOf("SetRampTexture"), 0);
    ASSERT_EQ(countOf("SetRamp"), 1);
    EXPECT_EQ(callsOf("SetRamp")[0].index, 5);
    if (image) IMReturnImage(image);
    IMReturnImage(held);
    FaceSurfaceEnd(p, &face);
    GlyphJobsRelease(p, g, 1);
}
