// The fonts a page's text uses, collected for the host's font list.
#include <cstring>
#include <set>
#include <vector>

#include "font_use.h"
#include "text_fixture.h"

using namespace pagetest;

namespace {

// Fixture for collecting from a page whose fonts are all known. Each test changes the fonts of
// some lines and compares the whole key list; the {-1, 0, 0} in most expected lists comes from the
// lines and stored styles left untouched.
class FontUse : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        fresh();
    }
    // A new default page (one line on every layer) whose lines and stored
    // styles use page font -1.
    void fresh() {
        // The assignment destroys the previous page, so p and te must be fetched again here, and a
        // test that calls fresh() can't use record pointers it got earlier.
        page = std::make_unique<Page>();
        p = page->p;
        te = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, te);
        // Stored styles count as uses too, even with no text in them. Without flags they add just
        // the plain key of -1.
        for (TE_RECORD& s : p->textStyle) s.txFont = -1, s.txFlags = 0;
        // A negative head is a layer without a line.
        for (int16_t head : p->TEFirst)
            if (head >= 0) {
                LayoutRec<TE_RECORD>(p, head)->txFont = -1;
                LayoutRec<TE_RECORD>(p, head)->txFlags &= uint16_t(~(TX_HQBOLD | TX_ITALIC));
            }
    }
    TE_RECORD* secondLine() {
        TE_RECORD* next = LayoutNewTEAfter(p, te, 1);
        EXPECT_NE(next, nullptr);
        next->txFirst = -1;
        LayoutInitTEChars(p, next);
        return next;
    }
    // The record is filed under the normalized code, not the raw one. ASSERT_NE leaves only this
    // helper, so the calling test goes on after a failure.
    void nameFont(int16_t code, const char* name) {
        SE_RECORD* se = LayoutFindSERecord(p, SE_FONTNAME, FontCodeNormalize(code), 1);
        ASSERT_NE(se, nullptr);
        std::strcpy(se->seString, name);
    }
    struct Key {
        int code, bold, italic;
        bool operator==(const Key& o) const { return code == o.code && bold == o.bold && italic == o.italic; }
    };
    // Copies the keys out before FontUseFree releases the result, keeping their order. A null
    // other is accepted when the flag doesn't matter.
    std::vector<Key> collect(int32_t* other) {
        FontUseResult* r = FontCollectLayoutFonts(p, other);
        EXPECT_NE(r, nullptr);
        std::vector<Key> out;
        for (const FontUseKey& k : r->keys) out.push_back(Key{k.code, k.bold, k.italic});
        FontUseFree(r);
        return out;
    }
};

}  // namespace

TEST_F(FontUse, OneKeyPerFontAndFormInTheirOrder) {
    using K = std::vector<Key>;
    // Expected keys are in order, with 0xFF for a form that is on. In the second case no line is
    // plain, yet {-2, 0, 0} is expected ahead of the italic and bold italic keys, and no bold-only
    // key appears.
    struct Case {
        const char* what;
        int16_t first, second;      // the fonts of two lines
        uint16_t firstFlags, secondFlags;
        K keys;
    } cases[] = {
        {"bold on one line, plain on the other", -3, -3, TX_HQBOLD, 0, K{{-3, 0, 0}, {-3, 0xFF, 0}, {-1, 0, 0}}},
        {"italic and bold italic add the plain form", -2, -2, TX_ITALIC, TX_ITALIC | TX_HQBOLD,
         K{{-2, 0, 0}, {-2, 0, 0xFF}, {-2, 0xFF, 0xFF}, {-1, 0, 0}}},
        {"the lowest local code comes first", -1, -32768, 0, 0, K{{-32768, 0, 0}, {-1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        te->txFont = c.first;
        // Clears both form bits before adding the case's own, so the line's other flags survive.
        te->txFlags = uint16_t((te->txFlags & ~(TX_HQBOLD | TX_ITALIC)) | c.firstFlags);
        TE_RECORD* two = secondLine();
        two->txFont = c.second;
        two->txFlags = uint16_t((two->txFlags & ~(TX_HQBOLD | TX_ITALIC)) | c.secondFlags);
        int32_t other = 0;
        EXPECT_TRUE(collect(&other) == c.keys);
        EXPECT_EQ(other, 0);
    }
}

TEST_F(FontUse, FontTableFontsOnlySetTheFlagAndTheWalkGoesOn) {
    line("abcdef");
    // The table font's run comes first: finding -5 in the run behind it shows that the walk
    // doesn't stop there.
    TE_RECORD* tableRun = run(0, 2);
    tableRun->txFont = 4;  // a font of the engine's table
    TE_RECORD* pageRun = run(2, 2);
    pageRun->txFont = -5;
    pageRun->txFlags |= TX_HQBOLD;
    int32_t other = 0;
    EXPECT_TRUE(collect(&other) == (std::vector<Key>{{-5, 0, 0}, {-5, 0xFF, 0}, {-1, 0, 0}}));
    EXPECT_EQ(other, 1);

    // Only table fonts: nothing collected, the flag set (no table here: every
    // stored style's table font counts as another font).
    for (int16_t head : p->TEFirst)
        if (head >= 0) LayoutRec<TE_RECORD>(p, head)->txFont = 2;
    // The loop above reaches only the first record of each layer, so the runs are set by hand. A
    // single -1 left in a line or style would put a key in the list.
    tableRun->txFont = pageRun->txFont = 3;
    for (TE_RECORD& s : p->textStyle) s.txFont = 0;
    // Reset because the first collection left it at 1.
    other = 0;
    EXPECT_TRUE(collect(&other).empty());
    EXPECT_EQ(other, 1);
}

TEST_F(FontUse, EntriesAreFilledForNamedPageFontsOnly) {
    te->txFont = -2;
    te->txFlags |= TX_ITALIC;
    nameFont(-2, "Named");
    FontUseResult* r = FontCollectLayoutFonts(p, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->keys.size(), 3u);  // -2 plain, -2 italic, -1 (no name)
    std::vector<CgFontListEntry> entries(4);
    // The 0x55 bytes and the 99 codes mark what a call leaves unwritten.
    std::memset(entries.data(), 0x55, entries.size() * sizeof(CgFontListEntry));
    int16_t codes[4] = {99, 99, 99, 99};
    // Each call takes the next key from the result. It returns 1 even for the nameless -1, so 1
    // means a key was taken, not that the entry was filled; the fourth call finds no key left and
    // returns 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FontListFillEntry(r, &entries[size_t(i)], p, &codes[i]), 1);
    EXPECT_EQ(FontListFillEntry(r, &entries[3], p, &codes[3]), 0);
    FontUseFree(r);
    EXPECT_EQ(codes[0], -2);
    EXPECT_EQ(entries[0].bold, 0);
    EXPECT_EQ(entries[0].italic, 0);
    EXPECT_EQ(entries[0].font, 0u);
    EXPECT_EQ(codes[1], -2);
    EXPECT_EQ(entries[1].italic, 0xFF);
    EXPECT_EQ(codes[2], 99);  // -1 has no name record: left as it was
    EXPECT_EQ(entries[2].bold, 0x55);
}

TEST_F(FontUse, TheTextOfBoxesAndPathsIsCollected) {
    struct Case {
        int primitive;
        bool collected;
    } cases[] = {{GE_TEXTBOX, true}, {GE_TEXTPATH, true}, {1, false}};
    // Every case hangs the same italic text on the element, so only the primitive decides whether
    // -7 is collected.
    for (const Case& c : cases) {
        fresh();
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        ASSERT_NE(ge, nullptr);
        const int cell = LayoutAllocCells(p, 32);
        ASSERT_GE(cell, 0);
        auto* boxText = LayoutRec<TE_RECORD>(p, cell);
        *boxText = *te;
        boxText->txFont = -7;
        boxText->txFlags = TX_GOTEXT | TX_ITALIC;
        // The copy brought te's link along; -1 ends the element's list after this one record.
        boxText->txTENext = -1;
        // Replaces the low four bits only; the upper bits of gPrimitive are kept.
        ge->gPrimitive = uint8_t((ge->gPrimitive & ~15) | c.primitive);
        ge->TEFirst = int16_t(cell);
        std::vector<Key> want = {{-1, 0, 0}};
        if (c.collected) want = {{-7, 0, 0}, {-7, 0, 0xFF}, {-1, 0, 0}};
        EXPECT_TRUE(collect(nullptr) == want) << c.primitive;
    }
}

TEST(FontUseOrder, TableCodesComeBeforePageCodesAndPlainBeforeItalicBeforeBold) {
    // Seven keys go in and six come out, as {5, 0, 0} is given twice. The codes sort as unsigned
    // 16-bit numbers would: 5, then -32768 (32768), then -2 (65534).
    std::set<FontUseKey, FontUseLess> keys{{-2, 0, 0}, {5, 0xFF, 0}, {-2, 0xFF, 0xFF}, {5, 0, 0}, {-2, 0, 0xFF},
                                           {-32768, 0, 0}, {5, 0, 0}};
    std::vector<std::vector<int>> order;
    for (const FontUseKey& k : keys) order.push_back({k.code, k.bold, k.italic});
    EXPECT_EQ(order, (std::vector<std::vector<int>>{
                         {5, 0, 0}, {5, 0xFF, 0}, {-32768, 0, 0}, {-2, 0, 0}, {-2, 0, 0xFF}, {-2, 0xFF, 0xFF}}));
}
