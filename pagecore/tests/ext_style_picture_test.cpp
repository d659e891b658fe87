// The extended style's picture against the classic style's, with an installed
// font and the 2D character painter itself: the same text height gives glyphs
// of the same size (the outline's cell stands for the text height, as the
// rasters' cell does), and a face ramp whose top corners are one colour and
// bottom corners another shades from top to bottom, not across.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "colour_access.h"
#include "font_table.h"
#include "glyphworks.h"
#include "layout_ops.h"
#include "outside/glyph_painter.h"
#include "page_fixture.h"
#include "page_render.h"
#include "td_fonts.h"
#include "text_model.h"
#include "text_render.h"

namespace {

const GlyphPainterOps kPainter = {
    CreateSurface, CloseSurface, NewCh,    SetFace,    SetFragment,        FinishCharacter, NewChCbk,       SetNullColor,
    SetColor,      SetRamp,      SetBevel, SetSoftShadowColor, SetBevelTexture, SetRampTexture, TakeLastWarning,
};

constexpr uint32_t kTop = 0x99FFFF, kBottom = 0x0099FF;  // packed red | green << 8 | blue << 16

class ExtendedStylePicture : public pagetest::FrameTest {
protected:
    ExtendedStylePicture() : FrameTest(300, 160) {}
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(fonts_);
        CgSwitches().styleLink = 0;  // the element's own colours
        savedFontHooks_ = CgFontHooks();
        FontTableInstallHooks();  // the table's own answers, whatever tests before left
        savedPainter_ = GlyphPainterBind(&kPainter);
        ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
        for (int i = 0; i < CgFontTableCount(); ++i)
            if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) font_ = CgFontTable()[i].code;
        ASSERT_GT(font_, 0) << "DejaVu Sans is not installed";
    }
    void TearDown() override {
        FontReleaseSelection(pg->work.get());
        FontLibraryClose();
        FontTableFree();
        GlyphPainterBind(savedPainter_);
        CgFontHooks() = savedFontHooks_;
        FrameTest::TearDown();
    }
    // "EH" in DejaVu Sans Bold, 93 pixels high (an em of 80), no edge or shadow.
    TE_RECORD* line(bool extended) {
        LAYOUT_REC* p = pg->p;
        p->pixelAspect = 1.0f;
        p->flags |= LF_BIT10;  // no high-quality notice: it is shown once per process, and another test counts it
        TE_RECORD* te = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, te);
        te->txFont = int16_t(font_);
        te->txHeight = te->txWidth = 93;
        te->txFlags |= TX_HQBOLD | TX_TABLESS;
        te->txBase = 120;
        te->txTLXPos = 20;
        te->txEdge = te->txShadow = 0;
        // Classic: a two-colour vertical gradient. Extended: a ramp of four
        // corners, colours 0 and 1 the top left and right, 2 and 3 below.
        LayoutSetColorRGB(p, te, 0, 0, 255, 255, 153);
        if (extended) LayoutSetColorRGB(p, te, 0, 1, 255, 255, 153);
        else LayoutSetColorRGB(p, te, 0, 1, 255, 153, 0);
        LayoutSetColorAngle(p, te, 0, 90);
        if (extended) {
            te->txSCaps |= TX_NEWSTYLE;
            uint8_t style[STYLE_REC_BYTES] = {};
            EXPECT_NE(LayoutCopyStyleRec(p, te, nullptr, 1, style), nullptr);
            LayoutSetColorRGBExt(p, 0, 2, kBottom);  // bottom left
            LayoutSetColorRGBExt(p, 0, 3, kBottom);  // bottom right
            LayoutSetColorWhereExtExact(p, te, 0, 192, 64, 1);  // no band
            LayoutSetColorWhereExtExact(p, te, 0, 192, 64, 2);
        }
        pagetest::typeText(p, "EH");
        te->txFlags |= TX_DIRTY;
        LayoutUpdateCharWidths(p);
        return te;
    }
    void render() {
        WrenImageClear(frame);
        LayoutRenderTE(pg->p, nullptr, 0, nullptr);
    }
    uint32_t px(int x, int y) const { return frame->pixels[size_t(y) * size_t(frame->width) + size_t(x)]; }
    // Pixels at least half covered.
    EngineRect body() const {
        EngineRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                if ((px(x, y) >> 24) >= 128) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x);
                    r.bottom = std::max(r.bottom, y);
                }
        return r;
    }
    // Green of the fully covered pixels of row y in columns [x0, x1), averaged (-1: none).
    double green(int y, int x0, int x1) const {
        double sum = 0;
        int n = 0;
        for (int x = x0; x < x1; ++x)
            if ((px(x, y) >> 24) == 255) {
                sum += (px(x, y) >> 8) & 0xFF;
                ++n;
            }
        return n ? sum / n : -1;
    }

    td_test::InstalledFonts fonts_;
    const GlyphPainterOps* savedPainter_ = nullptr;
    EngineFontHooks savedFontHooks_;
    int font_ = 0;
};

TEST_F(ExtendedStylePicture, GlyphsOfTheClassicSizeWithAFaceRampFromTopToBottom) {
    line(false);
    render();
    const EngineRect classic = body();
    ASSERT_LT(classic.left, classic.right);
    // The classic glyphs: the cap height of DejaVu Sans Bold (1493 of 2048) at an em of 80.
    EXPECT_NEAR(classic.bottom - classic.top + 1, 58, 1);

    LAYOUT_REC* p = pg->p;
    TE_RECORD* te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    for (int i = LayoutCountChars(p); i > 0; --i) LayoutDeleteChar(p, i - 1);
    line(true);
    render();
    const EngineRect ext = body();
    EXPECT_NEAR(ext.top, classic.top, 1);
    EXPECT_NEAR(ext.bottom, classic.bottom, 1);
    EXPECT_NEAR(ext.left, classic.left, 1);
    EXPECT_NEAR(ext.right, classic.right, 1);

    // Down the stem of the E: the top colour's green (255) at the top, the
    // bottom colour's (153) at the bottom, evenly across every row.
    const int x0 = ext.left, x1 = ext.right + 1, h = ext.bottom - ext.top;
    const double top = green(ext.top + 2, x0, x1), bottom = green(ext.bottom - 2, x0, x1);
    EXPECT_GT(top, 225);
    EXPECT_LT(bottom, 185);
    double last = 256;
    for (int y = ext.top + 2; y <= ext.bottom - 2; y += h / 6) {
        const double g = green(y, x0, x1);
        ASSERT_GE(g, 0) << y;
        EXPECT_LE(g, last + 2) << y;  // never lighter further down
        last = g;
        // The left letter's covered pixels against the right letter's on the same row.
        const int mid = (x0 + x1) / 2;
        const double left = green(y, x0, mid), right = green(y, mid, x1);
        if (left >= 0 && right >= 0) EXPECT_NEAR(left, right, 24) << y;
    }
}

}  // namespace
