// The attribute copy of Update Job Templates: which parts each bit of the mask
// carries, that the elements following a copied slot take it, and that the
// target's cells stay its own.
#include "edit/attribute_copy.h"

#include <cstring>
#include <string>

#include "page_fixture.h"

namespace {

using pagetest::Page;

class AttributeCopy : public pagetest::PageTest {
protected:
    Page source, target;
    void SetUp() override {
        PageTest::SetUp();
        // The source's looks: text slot 9, draw slot 10 as a polygon, a backdrop, tabs.
        TE_RECORD& t = source.p->textStyle[1];
        t.txWidth = 77;
        t.txHeight = 55;
        t.txKern = 3;
        source.p->TEColor[0][0][9] = RGBX{1, 2, 3, 4};
        GE_RECORD& g = source.p->drawStyle[2];
        g.gPrimitive = uint8_t((g.gPrimitive & 0xF0) | GE_POLYGON);
        g.gBevl = 9;
        g.gPolypoints = 1234;  // a cell of the source page
        source.p->GEColor[1][2][10] = RGBX{9, 8, 7, 6};
        source.p->backDrop = 3;
        source.p->bkDropColor[1] = RGBX{5, 5, 5, 5};
        source.p->tabPos[4] = 321;
        source.p->tabJust[4] = 2;
        name(source.p, 1, 5, "moon.tga");  // logo library item 6
        name(source.p, 2, 3, "wood.tga");  // texture library item 4
    }
    static void name(LAYOUT_REC* p, int vClass, int code, const char* text) {
        VLSHeader* v = LayoutFindVLSRecord(p, vClass, int16_t(code), 1, int(std::strlen(text)) + 1);
        ASSERT_NE(v, nullptr);
        std::memcpy(v->data, text, std::strlen(text) + 1);
    }
    static std::string nameOf(LAYOUT_REC* p, int vClass, int code) {
        VLSHeader* v = LayoutFindVLSRecord(p, vClass, int16_t(code), 0, 0);
        return v ? reinterpret_cast<const char*>(v->data) : "";
    }
    TE_RECORD* firstText(int layer) {
        const int16_t keep = target.p->xLayer;
        target.p->xLayer = int16_t(layer);
        TE_RECORD* te = LayoutGetTEByIndex(target.p, 0);
        target.p->xLayer = keep;
        return te;
    }
};

TEST_F(AttributeCopy, EachBitCarriesItsOwnParts) {
    struct Case {
        uint32_t mask;
        bool text, draw, background, tabs, logos, textures;
    } cases[] = {
        {ATTRIBUTES_TEXT_STYLES, true, false, false, false, false, false},
        {ATTRIBUTES_DRAW_STYLES, false, true, false, false, false, false},
        {ATTRIBUTES_BACKGROUND, false, false, true, false, false, false},
        {ATTRIBUTES_TAB_STOPS, false, false, false, true, false, false},
        {ATTRIBUTES_LOGO_NAMES, false, false, false, false, true, false},
        {ATTRIBUTES_TEXTURE_NAMES, false, false, false, false, false, true},
        {0x80000077u, true, true, true, true, true, true},  // with the confirmation bit, which is the walk's
    };
    for (const Case& c : cases) {
        Page fresh;
        LayoutApplyAttributesFrom(source.p, c.mask, fresh.p);
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(fresh.p->textStyle[1].txWidth == 77, c.text);
        EXPECT_EQ(fresh.p->TEColor[0][0][9].r == 1 && fresh.p->TEColor[0][0][9].x == 4, c.text);
        EXPECT_EQ(fresh.p->drawStyle[2].gBevl == 9, c.draw);
        EXPECT_EQ(fresh.p->GEColor[1][2][10].r == 9, c.draw);
        EXPECT_EQ(fresh.p->backDrop == 3 && fresh.p->bkDropColor[1].g == 5, c.background);
        EXPECT_EQ(fresh.p->tabPos[4] == 321 && fresh.p->tabJust[4] == 2, c.tabs);
        EXPECT_EQ(nameOf(fresh.p, 1, 5) == "moon.tga", c.logos);
        EXPECT_EQ(nameOf(fresh.p, 2, 3) == "wood.tga", c.textures);
        EXPECT_EQ(LayoutVerifyCellCount(fresh.p), 0);
    }
}

TEST_F(AttributeCopy, ElementsOfACopiedSlotTakeItUnlessChangedLocally) {
    TE_RECORD* followed = firstText(0);
    TE_RECORD* changed = firstText(3);
    ASSERT_NE(followed, nullptr);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(followed, changed);
    TxSetCGroup(followed, 9);
    TxSetCGroup(changed, 9);
    TxSetLocalMod(changed, true);
    const int16_t width = changed->txWidth;
    const int16_t layer = target.p->xLayer;
    LayoutApplyAttributesFrom(source.p, ATTRIBUTES_TEXT_STYLES, target.p);
    EXPECT_EQ(followed->txWidth, 77);
    EXPECT_EQ(followed->txHeight, 55);
    EXPECT_EQ(followed->txKern, 3);
    EXPECT_EQ(TxCGroup(followed), 9);
    EXPECT_EQ(changed->txWidth, width);
    EXPECT_EQ(target.p->xLayer, layer);
}

TEST_F(AttributeCopy, ASlotShapeOfPointsComesAsARectangleWithoutTheSourcesCells) {
    LayoutApplyAttributesFrom(source.p, ATTRIBUTES_DRAW_STYLES, target.p);
    const GE_RECORD& g = target.p->drawStyle[2];
    EXPECT_EQ(GePrimitive(&g), 1);
    EXPECT_EQ(g.gPolypoints, -1);
    EXPECT_EQ(g.gID, 0);
    // Nothing is copied from or into a missing page, nor a page into itself.
    LayoutApplyAttributesFrom(nullptr, 0x71, target.p);
    LayoutApplyAttributesFrom(source.p, 0x71, nullptr);
    LayoutApplyAttributesFrom(source.p, 0x71, source.p);
    EXPECT_EQ(source.p->drawStyle[2].gPolypoints, 1234);
}

}  // namespace
