// The style page sets, their stepping and the value conversions of the pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor_fixture.h"
#include "layout_ops.h"
#include "stylepages/style_page_sets.h"
#include "stylepages/style_page_writes.h"
#include "stylepages/style_values.h"

namespace {

// A procedure for every template: a page can be made of each.
StylePageProcedure anyProcedure(const char*) { return reinterpret_cast<StylePageProcedure>(1); }

// The page table is shared by the whole process and filled once, so each test starts by dropping
// the windows and setting the current page and layer of each group to 0. The chosen edge of a page
// is not reset here; a test that depends on it sets it itself.
struct StyleSets : ::testing::Test {
    void SetUp() override {
        StylePagesInitTable(anyProcedure);
        StylePagesForgetWindows();
        for (int s = 0; s < STYLE_SET_COUNT; ++s)
            for (StylePageGroup& g : StylePagesSet(s)->groups) g.current = 0, g.layer = 0;
    }
    // The handles are made-up numbers, so they must not stay in the shared table for a later test
    // to find.
    void TearDown() override { StylePagesForgetWindows(); }
    // Gives every page of a set a window (distinct fake handles).
    void build(int set) {
        StylePageSet* s = StylePagesSet(set);
        // Group and index stay below 10, so set * 100 + group * 10 + index is different for each
        // page; 0x1000 keeps the handle from being null, which would mean no window.
        for (int g = 0; g < s->groupCount; ++g)
            for (int i = 0; i < s->groups[g].count; ++i)
                s->groups[g].entries[i].window = reinterpret_cast<void*>(uintptr_t(0x1000 + set * 100 + g * 10 + i));
        s->built = 1;
    }
    std::string name(int set, int group, int index) {
        return StylePagesSet(set)->groups[group].entries[index].templateName;
    }
};

}  // namespace

TEST_F(StyleSets, TableHoldsTheEightSetsWithTheirColourPages) {
    struct Case {
        int set, groups;
        int counts[3];
        const char* aspect;      // the last page of group 0
        int lastColourPage;      // its colour page
    } cases[] = {
        {0, 1, {1, 0, 0}, "Q_COLOREDIT", 0},
        {1, 3, {3, 1, 2}, "STDSHADOW", 0},
        {2, 3, {3, 3, 2}, "NEWSHADOW", 2},
        {3, 3, {4, 2, 2}, "NEWSHADOW", 1},
        {4, 3, {4, 2, 2}, "NEWSHADOW", 1},
        {5, 3, {3, 2, 2}, "NEWSHADOW", 1},
        {6, 3, {3, 3, 3}, "NEWSHADOW", 1},
        {7, 3, {6, 2, 2}, "NEWSHADOW", 1},
    };
    // The last entry of group 0 is taken through the expected count, so the count has to match
    // before the template name means anything. The colour page is an index into group 1 of the
    // same set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const StylePageSet* s = StylePagesSet(c.set);
        ASSERT_EQ(s->groupCount, c.groups);
        for (int g = 0; g < c.groups; ++g) EXPECT_EQ(s->groups[g].count, c.counts[g]);
        const StylePageEntry& last = s->groups[0].entries[c.counts[0] - 1];
        EXPECT_STREQ(last.templateName, c.aspect);
        EXPECT_EQ(last.colourPage, c.lastColourPage);
    }
    EXPECT_EQ(StylePagesSet(2)->groups[0].entries[0].colourPage, 1);  // the face's ramp page
    EXPECT_EQ(StylePagesSet(6)->groups[0].entries[0].colourPage, 2);  // the blank Neon face page
    EXPECT_EQ(name(7, 0, 2), "SECONDEDGE");
    EXPECT_EQ(name(6, 2, 2), "COLORPICKBLANK");
    EXPECT_EQ(StylePagesSet(8), nullptr);
    EXPECT_EQ(StylePagesSet(-1), nullptr);
    // Filled once: a second fill with other procedures changes nothing.
    StylePagesInitTable([](const char*) -> StylePageProcedure { return nullptr; });
    // The second fill would have given null procedures, so a procedure that is still set shows
    // that the first fill stayed.
    EXPECT_NE(StylePagesSet(1)->groups[0].entries[0].procedure, nullptr);
}

TEST_F(StyleSets, KindsChooseTheirSets) {
    // The position in the list is the kind: 0 gives set 3, 3 gives set 6, and kinds 6 to 9 share
    // set 2 with kind 2.
    const int want[] = {3, 4, 2, 6, 7, 5, 2, 2, 2, 2};
    for (int kind = 0; kind < 10; ++kind) EXPECT_EQ(StylePagesSetOfKind(kind), want[kind]) << kind;
}

TEST_F(StyleSets, StepWrapsBothWaysAndSkipsPagesWithoutWindows) {
    build(1);
    StylePageGroup& g = StylePagesSet(1)->groups[0];
    g.current = 0;
    EXPECT_TRUE(StylePagesStep(1, 0, false));
    EXPECT_EQ(g.current, 2);  // previous on the first of three: the third
    EXPECT_TRUE(StylePagesStep(1, 0, true));
    EXPECT_EQ(g.current, 0);  // next on the last: the first
    // With the middle page windowless, a step forward from page 0 passes over 1 and stops at 2.
    g.entries[1].window = nullptr;
    EXPECT_TRUE(StylePagesStep(1, 0, true));
    EXPECT_EQ(g.current, 2);
    // With no window left in the group the search finds nothing, reports false and leaves the
    // current page where it was.
    for (StylePageEntry& e : g.entries) e.window = nullptr;
    EXPECT_FALSE(StylePagesStep(1, 0, true));
    EXPECT_EQ(g.current, 2);
    EXPECT_FALSE(StylePagesStep(1, 5, true));   // no such group
    // Set 0 has one group, so group 1 is out of range there although other sets have it.
    EXPECT_FALSE(StylePagesStep(0, 1, true));
}

TEST_F(StyleSets, NeonPickerGroupNeverStepsOntoTheBlankPage) {
    // The blank page gets a window like its neighbours, so it is passed over by rule and not for
    // want of a window.
    build(6);
    StylePageGroup& g = StylePagesSet(6)->groups[2];
    int seen[3] = {};
    // Six steps over the two remaining pages run 1, 0, 1, 0, 1, 0, which makes three visits each.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(StylePagesStep(6, 2, true));
        ++seen[g.current];
    }
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[1], 3);
    EXPECT_EQ(seen[2], 0);
    EXPECT_TRUE(StylePagesSelect(6, 2, 2));  // reached only by selection
    EXPECT_EQ(g.current, 2);
}

TEST_F(StyleSets, SelectIgnoresPagesOutsideTheSet) {
    build(1);
    // Starting on page 1 makes the one accepted selection, page 0, a visible change, and lets a
    // wrongly accepted one show up too. Group 2 has two pages, so page 2 is the first index past
    // its end.
    StylePagesSet(1)->groups[2].current = 1;
    struct Case {
        int group, page;
        bool ok;
    } cases[] = {{3, 8, false}, {2, -1, false}, {2, 2, false}, {5, 0, false}, {-1, 0, false}, {2, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group * 100 + c.page);
        // The page is read again for each row, because an accepted row changes what the next one
        // has to keep.
        const int before = StylePagesSet(1)->groups[2].current;
        EXPECT_EQ(StylePagesSelect(1, c.group, c.page), c.ok);
        EXPECT_EQ(StylePagesSet(1)->groups[2].current, c.ok ? c.page : before);
    }
}

// The word is the layer, and for the edge layer of set 2 also the chosen edge in the high byte:
// edge 5 on layer 1 gives 5 * 256 + 1 = 0x0501. Other layers and sets leave the edge out, so set 6
// on layer 1 gives 0x0001 and not 0x0101.
TEST_F(StyleSets, KindWordAndColourPageFollowTheLayer) {
    struct Case {
        int set, layer, edge;
        uint32_t word;
        const char* colourPage;
    } cases[] = {
        {2, 0, 5, 0x0000, "COLORSELECTRAMP"},
        {2, 1, 5, 0x0501, "NEWCOLORSELECT"},
        {2, 2, 5, 0x0002, "NEWCOLORSELECT"},
        {2, 3, 1, 0x0003, "SHADOWSELECT"},
        {2, 5, 1, 0x0005, "NEWCOLORSELECT"},  // layers 4 and 5 modulo 4
        {6, 0, 1, 0x0000, "COLORSELECTBLANK"},
        {6, 1, 1, 0x0001, "COLORSELECTRAMP"},
        {6, 3, 1, 0x0003, "SHADOWSELECT"},
        {3, 3, 1, 0x0003, "SHADOWSELECT"},
        {7, 4, 1, 0x0004, "COLORSELECTRAMP"},
        {1, 2, 1, 0x0002, "STDCOLPICK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set * 10 + c.layer);
        StylePagesSet(c.set)->groups[0].layer = c.layer;
        // The chosen edge is kept on the fragments page of set 2, so it is written there even
        // while the row looks at another set.
        const int fragment = StylePagesFind(2, 0, "EDGEWITHFRAGMENTS");
        ASSERT_EQ(fragment, 1);
        StylePagesSet(2)->groups[0].entries[fragment].currentEdge = c.edge;
        // The word keeps layer 5 as it is, while the colour page is chosen by 5 modulo 4 and is
        // therefore the one of layer 1.
        EXPECT_EQ(StylePagesKindWord(c.set), c.word);
        EXPECT_EQ(name(c.set, 1, StylePagesColourPageIndex(c.set)), c.colourPage);
    }
    // Set 0 has no second group and so no colour page; -1 must be checked for before it is used as
    // an index.
    EXPECT_EQ(StylePagesColourPageIndex(0), -1);
}

TEST_F(StyleSets, ForgettingTheTabClearsEveryWindowAndFlag) {
    build(1);
    build(3);
    StylePagesSet(3)->shown = 1;
    // The handle is kept before the windows are forgotten, so that the later lookup asks for a
    // value that was known a moment ago.
    void* window = StylePagesSet(3)->groups[1].entries[1].window;
    int set = -1, group = -1, index = -1;
    ASSERT_TRUE(StylePagesLocate(window, &set, &group, &index));
    // The three parts are packed as in build(): set 3, group 1, index 1 make 311.
    EXPECT_EQ(set * 100 + group * 10 + index, 311);
    StylePagesForgetWindows();
    // The lookup takes null for results that the caller does not need.
    EXPECT_FALSE(StylePagesLocate(window, nullptr, nullptr, nullptr));
    for (int s = 0; s < STYLE_SET_COUNT; ++s) {
        EXPECT_EQ(StylePagesSet(s)->built, 0);
        EXPECT_EQ(StylePagesSet(s)->shown, 0);
        // Stepping depends on the windows, so it fails in each set once they are forgotten, even
        // in those that were built.
        EXPECT_FALSE(StylePagesStep(s, 0, true)) << s;
    }
}

// The listed values fit two halves that meet at 128: percent * 127 / 50 rounded below 50, and 128
// + (percent - 50) * 127 / 50 from there on. So 49 gives 124.46, stored as 124, and 51 gives
// 130.54, stored as 131, where a straight 255 / 100 scale would round to 125 and 130. Input
// outside 0..100 goes to the nearest end.
TEST(StyleValues, PercentagesAreExactHalves) {
    struct Case {
        int percent, byte;
    } cases[] = {{0, 0}, {33, 84}, {40, 102}, {50, 128}, {67, 171}, {100, 255}, {-5, 0}, {140, 255}, {49, 124}, {51, 131}};
    for (const Case& c : cases) EXPECT_EQ(StylePercentToByte(c.percent), c.byte) << c.percent;
    struct Back {
        int byte, percent;
    } back[] = {{0, 0}, {64, 25}, {128, 50}, {192, 75}, {255, 100}, {84, 32}};
    // The way back rounds down: 84 * 100 / 255 is 32.9 and shows as 32, although 33 is what
    // produced 84.
    for (const Back& b : back) EXPECT_EQ(StyleByteToPercent(b.byte), b.percent) << b.byte;
    // An unchanged percentage keeps the stored byte; a changed one is converted.
    EXPECT_EQ(StylePercentWrite(75, 75, 192), 192);
    // The arguments are the new percentage, the one shown before and the stored byte. Because 84
    // shows as 32 and 32 would convert to a smaller byte, writing an untouched field without this
    // rule would shift the value each time the page is used.
    EXPECT_EQ(StylePercentWrite(32, 32, 84), 84);
    EXPECT_EQ(StylePercentWrite(40, 75, 192), 102);
}

// Kinds 0 to 2 are their own codes and ignore the depth. Kind 3 is stored as 8 plus a depth held
// to 0..29, so depth 7 gives 15, 40 gives 37 and -2 gives 8.
TEST(StyleValues, ShadowTypeCodes) {
    struct Case {
        int kind, depth, code;
    } cases[] = {{0, 7, 0}, {1, 7, 1}, {2, 0, 2}, {3, 7, 15}, {3, 29, 37}, {3, 0, 8}, {3, 40, 37}, {3, -2, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(StyleShadowTypeCode(c.kind, c.depth), c.code) << c.kind << "/" << c.depth;
        int kind = -1, depth = -1;
        StyleShadowTypeSplit(c.code, &kind, &depth);
        EXPECT_EQ(kind, c.kind);
        // The split can return just the depth after clamping, so the expected value comes from the
        // code and not from the row: 40 comes back as 29. Other kinds carry no depth and get the
        // default.
        if (c.kind == 3) EXPECT_EQ(depth, StyleShadowTypeCode(3, c.depth) - 8);
        else EXPECT_EQ(depth, STYLE_SHADOW_DEPTH_DEFAULT);
    }
}

// Each choice has bits of its own. Option 1 is 0x08 and option 2 is 0x0C, the profile counts in
// steps of 0x10, and kind 4 is kind 3 with 0x80 added. Kind 3, option 1, profile 2 is therefore
// 0x03 + 0x08 + 0x20 = 0x2B.
TEST(StyleValues, EdgeTypeBitsRoundTrip) {
    struct Case {
        int kind, option, profile, bits;
    } cases[] = {{0, 0, 0, 0x00}, {2, 0, 1, 0x12}, {3, 1, 2, 0x2B}, {3, 2, 4, 0x4F}, {4, 0, 3, 0xB3}, {4, 2, 0, 0x8F}};
    for (const Case& c : cases) {
        EXPECT_EQ(StyleEdgeTypeBits(c.kind, c.option, c.profile), c.bits);
        EXPECT_EQ(StyleEdgeKindIndex(c.bits), c.kind);
        EXPECT_EQ(StyleEdgeColourOptionIndex(c.bits), c.option);
        EXPECT_EQ(StyleEdgeProfileIndex(c.bits), c.profile);
    }
    EXPECT_EQ(StyleEdgeTypeBits(9, 9, 9), 0x80 | 3 | 0xC | 0x40);  // clamped to the lists
}

TEST(StyleValues, StandardTextureWords) {
    StdTextureFields f{5, true, true, true, true, 2, 3};
    EXPECT_EQ(StdTextureBuild(f), 5u | 0xC000 | 0x2000 | 0x40 | 0x80 | 0x100 | 0xA00);
    f = StdTextureFields{7, false, false, false, false, 0, 1};
    EXPECT_EQ(StdTextureBuild(f), 7u | 0x1000);
    // The composite counts just when 0x800 is set: 0x600 without it reads as 0, while 0xE00 reads
    // as 4. The list order is not the bit order, since 0xC00 comes before 0xA00.
    struct Case {
        uint32_t bits;
        int composite;
    } cases[] = {{0, 0}, {0xC00, 1}, {0xA00, 2}, {0x800, 3}, {0xE00, 4}, {0x200, 0}, {0x400, 0}, {0x600, 0}};
    for (const Case& c : cases) {
        // The low bits hold the texture number; the 3 is added to show that it does not disturb
        // the reading.
        EXPECT_EQ(StdTextureCompositeIndex(c.bits | 0x3), c.composite) << std::hex << c.bits;
        StdTextureFields d = StdTextureDecode(c.bits | 0x3);
        // Rows that read as 0 are left out, because stray bits such as 0x200 carry no composite
        // that a rebuild would have to keep.
        if (c.composite) EXPECT_EQ(StdTextureBuild(d) & 0xE00, c.bits);  // survives a rebuild
    }
    // The list position is not the bit value here either: 0x2000 is entry 0 and no bits at all is
    // entry 2.
    const int align[] = {0x2000, 0x1000, 0, 0x3000};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(StdTextureAlignmentIndex(uint32_t(align[i]) | 9), i);
}

namespace {

class StyleWrites : public pagetest::EditorTest {};

}  // namespace

// The writer calls the given function for the runs it has to change. With a selection over both
// lines it reaches two and marks each as locally modified; without one it writes the caret's run
// and leaves the mark alone.
TEST_F(StyleWrites, SeveralPickedElementsAreMarkedAndOneIsNot) {
    lines({"abc", "def"});
    struct Case {
        bool picked;
        int written;
        bool marked;
    } cases[] = {{false, 1, false}, {true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        // The marks are cleared for each row, as they would otherwise carry over from the round
        // before.
        for (int i = 0; i < 2; ++i) TxSetLocalMod(LayoutGetTEByIndex(p, i), false);
        select(0, 1);
        if (c.picked) {
            EditSetTextSelection(p, 1, 2, SEL_EXTEND);
        } else {
            EditSetTextSelection(p, 0, 0, SEL_CLEAR);
        }
        int runs = 0;
        TE_RECORD* seen[2] = {};
        const int slot = StyleWritePickedWith(p, 0, [&](LAYOUT_REC*, TE_RECORD* run) {
            run->txEdge = 9;
            // A run may be handed over more than once, so it is counted on its first sight, and
            // the count stops at the two places of the array.
            if (runs < 2 && (runs == 0 || seen[0] != run)) seen[runs++] = run;
        });
        EXPECT_EQ(slot, TxCGroup(LayoutGetTEByIndex(p, 0)));
        EXPECT_EQ(runs, c.written);
        for (int i = 0; i < runs; ++i) EXPECT_EQ(TxLocalMod(seen[i]), c.marked);
    }
    // Outside text modes nothing is written.
    p->pInputMode = EDIT_INPUT_OBJECT;
    bool called = false;
    // The refusal is told by -1, which cannot be mistaken for a slot number, and the function is
    // not called at all.
    EXPECT_EQ(StyleWritePickedWith(p, 0, [&](LAYOUT_REC*, TE_RECORD*) { called = true; }), -1);
    EXPECT_FALSE(called);
}

// The checks go from the outside in: the input mode first, then whether there is a caret element,
// then its new-style flag, and last the kind in its style record. An object mode gives no set even
// with a valid element.
TEST_F(StyleWrites, SetOfPageFollowsModeCaretAndStyle) {
    lines({"abc"});
    p->pInputMode = EDIT_INPUT_OBJECT;
    EXPECT_EQ(StylePagesSetOf(p, te), STYLE_SET_NONE);
    p->pInputMode = EDIT_INPUT_FREE_TEXT;
    EXPECT_EQ(StylePagesSetOf(p, nullptr), STYLE_SET_NONE);  // no caret element
    te->txSCaps &= uint8_t(~TX_NEWSTYLE);
    EXPECT_EQ(StylePagesSetOf(p, te), STYLE_SET_STANDARD);
    te->txSCaps |= TX_NEWSTYLE;
    uint8_t* style = LayoutGetStyleRec(p, te, nullptr);
    ASSERT_NE(style, nullptr);
    // The kind is in the low four bits of the first byte; the high four are kept. Kind 3 leads to
    // the Neon set.
    style[0] = uint8_t((style[0] & 0xF0) | 3);
    EXPECT_EQ(StylePagesSetOf(p, te), STYLE_SET_NEON);
    EXPECT_EQ(StyleRecOfRun(p, te), style);
    te->txSCaps &= uint8_t(~TX_NEWSTYLE);
    // The record is still there, but without the flag on the run it is not handed out.
    EXPECT_EQ(StyleRecOfRun(p, te), nullptr);
}
