// The text model measuring with real fonts: the engine font table over the
// font library (built into this program beside the font table test) and
// DejaVu Sans from the font folder.
#include <cmath>
#include <cstring>
#include <memory>

#include "../page_fixture.h"
#include "page_pool.h"
#include "row_store.h"
#include "text_glyphs.h"
#include "text_model.h"
#include "font_table.h"

using namespace pagetest;

namespace {

// Not a PageTest: the engine's own message handler stays installed.
class TextFonts : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigSetDefaults(1);
        CgSettings().useOnlyGLWFonts = 0;
        CgSettings().glyphProcessing = 0;
        ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
        int sans = -1;
        for (int i = 0; i < CgFontTableCount(); ++i)
            if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) sans = i;
        ASSERT_GE(sans, 0);
        page = std::make_unique<Page>();
        p = page->p;
        page->work->pagePool = PagePoolCreate(2048000);
        te = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, te);
        te->txFont = int16_t(CgFontTable()[sans].code);
        te->txHeight = te->txWidth = 72;
        te->txKern = 0;
        te->txSlant = 0;
        te->txSCaps = 0;
    }
    void TearDown() override {
        if (page) {
            FontReleaseSelection(page->work.get());
            PagePoolDestroy(page->work->pagePool);
        }
        page.reset();
        FontLibraryClose();
        FontTableFree();
        CgSettings().trueTypeKerning = 0;
    }
    void text(const char* s) {
        int n = LayoutCountChars(p);
        for (const char* c = s; *c; ++c) LayoutInsertChar(p, n++, uint8_t(*c), 0, 0, 0);
        te->txFlags |= TX_DIRTY;
    }
    int widthOf(int i) { return LayoutGetTXCharPtr(p, i)->txCWidth; }

    std::unique_ptr<Page> page;
    LAYOUT_REC* p = nullptr;
    TE_RECORD* te = nullptr;
};

TEST_F(TextFonts, CharactersTakeTheFontsAdvancesAtTheLinesHeight) {
    text("HiW 1");
    ASSERT_EQ(LayoutUpdateCharWidths(p), 1);
    EXPECT_FALSE(TEIsDirty(te));
    EXPECT_EQ(LayoutUpdateCharWidths(p), 0);
    // DejaVu Sans: a cell of 1.164 em; advances H 0.735, i 0.278, W 0.989, space 0.318 em.
    const double em = 72 / 1.164;
    const double want[] = {0.735, 0.278, 0.989, 0.318, 0.636};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(widthOf(i), want[i] * em, 2.5) << i;
    // Wider characters for a wider line; extra spacing by txKern.
    te->txWidth = 144;
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(p);
    EXPECT_NEAR(widthOf(0), 2 * 0.735 * em, 3);
    te->txWidth = 72;
    te->txKern = 16;
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(p);
    int xs;
    TEGetFontScale(p, te, &xs, nullptr);
    EXPECT_NEAR(widthOf(0), 0.735 * em + 16.0 * xs / 1600, 2.5);
}

TEST_F(TextFonts, PairKerningNarrowsAVWhenTheSettingIsOn) {
    text("AV");
    LayoutUpdateCharWidths(p);
    const int plain = TEMeasureCharRange(p, te, 0, 1, nullptr);
    EXPECT_EQ(plain, widthOf(0) + widthOf(1));
    const int k = TEPairKerning(p, te, 0, 'A', 'V');
    EXPECT_LT(k, 0);
    EXPECT_GT(k, -10);
    CgSettings().trueTypeKerning = 1;
    EXPECT_EQ(TEMeasureCharRange(p, te, 0, 1, nullptr), plain + k);
    EXPECT_EQ(TEPairKerning(p, te, 0, 'H', 'H'), 0);
}

TEST_F(TextFonts, SmallCapsScaleCaseMappedCharactersAndKeepTheBaseline) {
    text("Aa5");
    LayoutUpdateCharWidths(p);
    const int a = widthOf(0), lower = widthOf(1), digit = widthOf(2);
    te->txSCaps = 70;
    te->txFlags |= TX_DIRTY;
    LayoutUpdateCharWidths(p);
    EXPECT_EQ(widthOf(0), a);  // already upper case
    EXPECT_NEAR(widthOf(1), a * 0.7, 1.5);
    EXPECT_NE(widthOf(1), lower);
    EXPECT_EQ(widthOf(2), digit);  // no case mapping: full size

    // The smaller glyph stands on the same baseline as the full-size one.
    TX_CHAR big = *LayoutGetTXCharPtr(p, 0), small = *LayoutGetTXCharPtr(p, 1);
    RowStore* full = TEMeasureGlyph(p, te, &big, GLYPH_RASTER);
    RowStore* scaled = TEMeasureGlyph(p, te, &small, GLYPH_RASTER);
    ASSERT_TRUE(full && scaled);
    EXPECT_NEAR(scaled->lastRow, full->lastRow, 1);
    EXPECT_NEAR(scaled->lastRow - scaled->firstRow, (full->lastRow - full->firstRow) * 0.7, 2);
    EXPECT_NEAR(scaled->width, full->width * 0.7, 2);
    PagePoolFree(page->work->pagePool, scaled);
    PagePoolFree(page->work->pagePool, full);
}

TEST_F(TextFonts, LatinLineShapesThroughTheFontLibrary) {
    text("Hello");
    LayoutUpdateCharWidths(p);  // character by character: the font uses no glyph processing
    GlyphRunBuffer b;
    ASSERT_EQ(TEShapeGlyphs(p, te, &b), 1);
    ASSERT_EQ(b.glyphCount, 5);
    EXPECT_EQ(b.flags & 2, 0);
    EXPECT_EQ(b.carets[0], 0);
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(b.advances[i], widthOf(i), 2) << i;
        EXPECT_GT(b.carets[i + 1], b.carets[i]) << i;
        sum += b.advances[i];
    }
    EXPECT_NEAR(b.carets[5], sum, 3);
}

}  // namespace
