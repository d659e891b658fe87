// The text element model with widths taken as given: runs, widths from
// shaping, picture characters, range sums, tab fields, carets, words, new
// lines, box fitting, crawl trimming and the attached-text swap.
#include <cstring>
#include <string>
#include <vector>

#include "image_sources.h"
#include "koval32.h"
#include "text_fixture.h"

using namespace pagetest;

namespace {

class TextModel : public TextTest {
protected:
    // The line as the attached text of a new text box at (50, 60), 200 wide.
    GE_RECORD* attachToBox() {
        if (!LayoutInsertGE(p, -1, 0)) return nullptr;
        GE_RECORD* box = LayoutGetGEByIndex(p, 0);
        box->gPrimitive = GE_TEXTBOX;
        box->gCrsr[0] = 50;
        box->gCrsr[1] = 60;
        box->gSize[0] = 200;
        LayoutSetCurGE(p, box);
        te->txFlags |= TX_GOTEXT;
        return box;
    }
};

TEST_F(TextModel, TheEndOfALineAndOverlappingRunsTakeTheirGoverningRun) {
    line("abcd");
    TE_RECORD* tail = run(1, 3);   // characters 1-3
    TE_RECORD* later = run(2, 1);  // overlaps character 2
    struct Case {
        int index, flags;
        TE_RECORD* want;
    } cases[] = {
        {0, 0, te}, {1, 0, tail}, {2, 0, later}, {3, 0, tail},
        {4, 0, te},                 // the terminator: the element's own attributes
        {4, ATTR_RUN_END_RULE, tail},  // the end of the line takes the last character's
        {0, ATTR_RUN_END_RULE, te},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutGetCharAttrRun(p, te, c.index, c.flags), c.want) << c.index << " " << c.flags;
    // The caret run counts the end inclusively.
    te->txIndex = 4;
    EXPECT_EQ(LayoutGetCaretAttrRun(p, te), tail);
    te->txIndex = 5;
    EXPECT_EQ(LayoutGetCaretAttrRun(p, te), te);
    // Marking sets the dirty bits, and the local change while several lines are picked.
    p->flags |= LF_PICKSELECT;
    EXPECT_EQ(LayoutGetCharAttrRun(p, te, 1, ATTR_RUN_MARK), tail);
    EXPECT_TRUE(TEIsDirty(te) && TEIsDirty(tail) && TxLocalMod(tail));
    EXPECT_FALSE(TEIsDirty(later));
}

TEST_F(TextModel, TabFieldsCountAtMostFifteenTabs) {
    std::string tabs(20, '\t');
    line((tabs + "x").c_str());
    int s = -1, e = -1;
    EXPECT_EQ(TEFindTabField(p, te, 20, &s, &e), 15);
    EXPECT_EQ(s, 20);
    EXPECT_EQ(e, 20);
    EXPECT_EQ(TEFindTabField(p, te, 20, nullptr, nullptr), 0);  // every walked character a tab
    EXPECT_EQ(TEFindTabField(p, te, 21, nullptr, nullptr), 15);  // the leading tabs, at most 15

    LayoutSetCurTE(p, LayoutNewTEAfter(p, te, -1));
    te = LayoutCurTE(p);
    LayoutInitTEChars(p, te);
    line("ab\tcd\t");
    struct Case {
        int index, field, start, end;
    } cases[] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {3, 1, 3, 4}, {5, 1, 3, 4}, {6, 2, 6, 6}, {99, 2, 6, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(TEFindTabField(p, te, c.index, &s, &e), c.field) << c.index;
        EXPECT_EQ(s, c.start) << c.index;
        EXPECT_EQ(e, c.end) << c.index;
    }
    EXPECT_EQ(LayoutCountTabs(p), 2);
    int zero = 7, count = 0;
    EXPECT_EQ(TECountChars(p, te, &zero, &count), 1);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(count, 6);
    // Leading tabs made exactly two, then none; the runs move with them.
    TE_RECORD* r = run(3, 2);
    TESetLeadingTabs(p, te, 2);
    EXPECT_EQ(textOf(p, te), "\t\tab\tcd\t");
    EXPECT_EQ(r->txFirst, 5);
    TESetLeadingTabs(p, te, 0);
    EXPECT_EQ(textOf(p, te), "ab\tcd\t");
    EXPECT_EQ(r->txFirst, 3);
    EXPECT_EQ(LayoutCurTE(p), te);
}

TEST_F(TextModel, RangeWidthsHoldTrailingSpacesAndRestartAtLineFeeds) {
    line("ab  c\nde ");
    TE_RECORD* r = run(4, 1);
    r->txTLXPos = 7;
    LayoutGetTXCharPtr(p, 1)->txCKern = 3;
    struct Case {
        int from, to, width, trailing;
    } cases[] = {
        {0, 1, 23, 0},   // advances and extra spacing
        {0, 3, 43, 20},  // trailing spaces are part of the width and handed out
        {0, 4, 60, 0},   // the run's start offset before its first character
        {0, 8, 30, 10},  // the line feed restarts both sums
        {5, 2, 0, 0},    // an empty range
        {7, 99, 20, 10}, // a missing character ends the walk
    };
    for (const Case& c : cases) {
        int trailing = -1;
        EXPECT_EQ(TEMeasureCharRange(p, te, c.from, c.to, &trailing), c.width) << c.from << ".." << c.to;
        EXPECT_EQ(trailing, c.trailing) << c.from << ".." << c.to;
    }
}

TEST_F(TextModel, CaretsFollowTabStopsAndJustification) {
    line("\tab  ");
    p->tabPos[1] = 300;
    struct Case {
        int just, index, x;
    } cases[] = {
        {0, 1, 300}, {0, 3, 320},
        {1, 1, 300 - 10}, {1, 3, 320 - 10},  // centred: trailing spaces left out of the shift
        {2, 1, 300 - 39}, {2, 5, 340 - 39},  // right: they count, less one pixel
    };
    for (const Case& c : cases) {
        p->tabJust[1] = int16_t(c.just);
        int x = 0, top = 0;
        EXPECT_EQ(TEGetCharPosition(p, te, c.index, &x, &top), 1);
        EXPECT_EQ(x, c.x) << c.just << " " << c.index;
        EXPECT_EQ(top, topOf(40));
        EXPECT_EQ(TEGetCharXFromLayout(p, te, c.index), c.x);
    }
    // A line without tabs in field 0; a line starting at its own offset; a run's base.
    p->tabJust[1] = 0;
    te->txFlags |= TX_TABLESS;
    te->txTLXPos = 15;
    int x = 0;
    TEGetCharPosition(p, te, 2, &x, nullptr);
    EXPECT_EQ(x, 300 + 15 + 10);
    TE_RECORD* r = run(2, 1);
    r->txBase = -20;
    r->txHeight = 20;
    r->txTLXPos = 4;
    int top = 0;
    TEGetCharPosition(p, te, 2, &x, &top);
    EXPECT_EQ(x, 300 + 15 + 10 + 4);
    EXPECT_EQ(top, 80 - 20 * 1600 / 2048);
    EXPECT_EQ(TEGetCharBaseline(p, te, 2), 80);
    EXPECT_EQ(TEGetCharBaseline(p, te, 1), 100);
}

// The whole line's carets in one walk are each character's own caret: across
// tab fields of every justification, spaces, a line feed, consecutive tabs, a
// run with its own offset and base, and text in a box.
TEST_F(TextModel, OneWalkOverTheLineGivesEachCharactersCaret) {
    line("ab \tcd  e\t\tf\ngh \txyz");
    const int widths[] = {7, 11, 5, 3, 9, 13, 5, 6, 8, 2, 2, 17, 4, 10, 12, 5, 3, 21, 1, 6};
    for (int i = 0; i < 20; ++i) width(i, widths[i]);
    TE_RECORD* r = run(5, 3);
    r->txTLXPos = 4;
    r->txBase = -12;
    for (int k = 1; k <= 5; ++k) p->tabPos[k] = int16_t(100 * k);
    auto check = [&](const char* what) {
        struct Seen {
            int index, x, top;
        };
        std::vector<Seen> seen;
        auto visit = [](void* c, int i, TX_CHAR*, int x, int top) {
            static_cast<std::vector<Seen>*>(c)->push_back({i, x, top});
            return true;
        };
        EXPECT_EQ(TEWalkCharPositions(p, te, visit, &seen), 20) << what;
        ASSERT_EQ(seen.size(), 20u) << what;
        for (int i = 0; i < 20; ++i) {
            int x = 0, top = 0;
            TEGetCharPosition(p, te, i, &x, &top);
            EXPECT_EQ(seen[size_t(i)].index, i) << what;
            EXPECT_EQ(seen[size_t(i)].x, x) << what << " character " << i;
            EXPECT_EQ(seen[size_t(i)].top, top) << what << " character " << i;
        }
    };
    const int justs[][5] = {{0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}, {2, 1, 2, 0, 2}};
    for (const auto& j : justs) {
        for (int k = 0; k < 5; ++k) p->tabJust[k + 1] = int16_t(j[k]);
        check("tab fields");
    }
    te->txFlags |= TX_TABLESS;
    te->txTLXPos = 15;
    check("tabless");
    te->txFlags &= uint16_t(~TX_TABLESS);
    GE_RECORD* box = attachToBox();
    ASSERT_TRUE(box);
    for (int just = 0; just < 3; ++just) {
        box->gFlags = uint8_t(just << 6);
        check("box");
    }
    // The visit may stop the walk.
    int calls = 0;
    auto stopAtThird = [](void* c, int, TX_CHAR*, int, int) { return ++*static_cast<int*>(c) < 3; };
    EXPECT_EQ(TEWalkCharPositions(p, te, stopAtThird, &calls), 3);
    EXPECT_EQ(calls, 3);
}

TEST_F(TextModel, BoxTextStartsAtTheBoxAndTakesItsJustification) {
    line("abcd");
    GE_RECORD* box = attachToBox();
    ASSERT_TRUE(box);
    int x = 0, top = 0;
    struct Case {
        int just, x;
    } cases[] = {{0, 50 + 10}, {1, 50 + 100 + 10 - 20}, {2, 50 + 200 + 10 - 39}};
    for (const Case& c : cases) {
        box->gFlags = uint8_t(c.just << 6);
        TEGetCharPosition(p, te, 1, &x, &top);
        EXPECT_EQ(x, c.x) << c.just;
        EXPECT_EQ(top, 60 + 100 - 40 * 1600 / 2048);
    }
}

TEST_F(TextModel, ShapedWidthsGoToEachClustersFirstCharacter) {
    static int glyphCount;
    static std::vector<int> clusters;
    CgFontHooks().usesGlyphProcessing = [](LAYOUT_REC*, int16_t) { return 1; };
    CgTextHooks().shapeGlyphs = [](LAYOUT_REC*, TE_RECORD*, GlyphRunBuffer* run) {
        EXPECT_EQ(run->glyphCount, 128);
        for (size_t i = 0; i < clusters.size() && i < 256; ++i) run->clusters[i] = clusters[i];
        for (int i = 0; i < 256; ++i) run->advances[i] = 30 + i;
        run->glyphCount = glyphCount;
        return 1;
    };
    struct Case {
        const char* text;
        int count;
        std::vector<int> clusters, widths;
    } cases[] = {
        {"abcd", 2, {0, 0, 0, 1}, {30, 0, 0, 31}},
        {"a\tbc", 2, {0, 1, 1}, {30, 10, 31, 0}},       // tabs take no cluster and keep their width
        {"abc", 1000, {2, 1, 0}, {32, 31, 30}},         // a count past the arrays is cut
        {"abcd", 2, {0, -5, 2, 99999}, {30, 10, 10, 10}},  // values outside the glyphs are ignored
    };
    for (const Case& c : cases) {
        te->txFirst = -1;
        LayoutInitTEChars(p, te);
        line(c.text);
        te->txFlags |= TX_DIRTY;
        glyphCount = c.count;
        clusters = c.clusters;
        EXPECT_EQ(LayoutUpdateCharWidths(p), 1);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(LayoutGetTXCharPtr(p, int(i))->txCWidth, c.widths[i]) << c.text << " " << i;
        EXPECT_FALSE(TEIsDirty(te));
    }
    // The 256th character that is not a tab keeps its old width.
    te->txFirst = -1;
    LayoutInitTEChars(p, te);
    line(std::string(300, 'x').c_str(), 5);
    glyphCount = 256;
    clusters.assign(256, 0);
    for (int i = 0; i < 256; ++i) clusters[i] = i;
    LayoutUpdateCharWidths(p);
    EXPECT_EQ(LayoutGetTXCharPtr(p, 254)->txCWidth, 30 + 254);
    EXPECT_EQ(LayoutGetTXCharPtr(p, 255)->txCWidth, 5);
    EXPECT_EQ(LayoutGetTXCharPtr(p, 299)->txCWidth, 5);
}

TEST_F(TextModel, WidthsAreMeasuredOnlyWhenDirtyAndUnderTheLockEveryTime) {
    static int depth, enters;
    depth = enters = 0;
    CgTextHooks().lockEnter = [] { ++depth, ++enters; };
    CgTextHooks().lockLeave = [] { --depth; };
    line("ab\t");
    EXPECT_EQ(LayoutUpdateCharWidths(p), 0);  // measured already
    TE_RECORD* r = run(1, 1);
    r->txFlags |= TX_DIRTY;
    EXPECT_EQ(LayoutUpdateCharWidths(p), 1);
    EXPECT_FALSE(TEIsDirty(r));
    EXPECT_EQ(enters, 3);  // every character, the tab too
    EXPECT_EQ(depth, 0);
    // Without a font library a character has no ink: one pixel wide.
    EXPECT_EQ(LayoutGetTXCharPtr(p, 0)->txCWidth, 1);
    TX_CHAR ch{'a', 0, 0, 0, -1};
    TEMeasureGlyph(p, te, &ch, GLYPH_RASTER | GLYPH_MEASURE);
    te->txSCaps = TX_NEWSTYLE | 70;
    TEMeasureGlyph(p, te, &ch, GLYPH_RASTER);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(enters, 5);
}

// The host of picture characters: pictures by name with a size and kind word.
struct PictureHost {
    struct Picture {
        int w, h;
        uint16_t kind;
    };
    static std::vector<std::pair<std::string, Picture>>& pictures() {
        static std::vector<std::pair<std::string, Picture>> v;
        return v;
    }
    static int32_t request(void* block) {
        auto* src = static_cast<ImageSourceRecord*>(static_cast<void**>(block)[0]);
        for (auto& [name, pic] : pictures())
            if (name == src->path) {
                src->width = uint16_t(pic.w);
                src->height = uint16_t(pic.h);
                src->kindWord = pic.kind;
                src->delivered = 0;
                return 0;
            }
        return -1;
    }
};

TEST_F(TextModel, PictureCharactersScaleTheirPictureIn64Bits) {
    CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       PictureHost::request, nullptr, 0);
    auto name = [&](int16_t code, const char* text) {
        VLSHeader* v = LayoutFindVLSRecord(p, 1, code, 1, int(std::strlen(text)) + 1);
        ASSERT_NE(v, nullptr);
        std::memcpy(v->data, text, std::strlen(text) + 1);
    };
    name(5, "pic.tga");
    struct Case {
        int w, h, kind, txWidth, txHeight, txKern, width;
    } cases[] = {
        {200, 100, 0, 50, 50, 0, 100},             // a 200 x 100 picture at 50 pixels
        {200, 100, 0, 50, 50, 16, 100 + 16 * 2048 / 1600},
        {200, 100, 1365 << 4, 5000, 50, 0, 10000}, // 5000 x 4096 x 1365 passes 32 bits
        {4000, 100, 1365 << 4, 5000, 50, 0, 32767}, // the advance stays inside its field
        {200, 100, 2730 << 4, 100, 50, -120, 0},   // never below 0
    };
    for (const Case& c : cases) {
        PictureHost::pictures() = {{"pic.tga", {c.w, c.h, uint16_t(c.kind)}}};
        te->txWidth = int16_t(c.txWidth);
        te->txHeight = int16_t(c.txHeight);
        te->txKern = int8_t(c.txKern);
        TX_CHAR ch{0xE805, 0, 9, 0, -1};
        EXPECT_EQ(TEMeasureGlyph(p, te, &ch, GLYPH_MEASURE), nullptr);
        EXPECT_EQ(ch.txCWidth, c.width) << c.w << " " << c.txWidth;
        EXPECT_EQ(ch.txCAdj, 0);
    }
    CgSetHostCallbacks(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
}

TEST_F(TextModel, WordsEndPastASpaceLeftToRightAndStartOnItRightToLeft) {
    line("ab cd\tef");
    struct Case {
        int rtl, index, start, end;
    } cases[] = {
        {0, 4, 3, 5}, {0, 1, 0, 3}, {0, 7, 6, 8},  // a tab ends a word and stays outside it
        {1, 4, 2, 5}, {1, 1, 0, 2}, {1, 7, 6, 8},  // after a tab the start stays
    };
    static int rtl;
    CgFontHooks().isRightToLeft = [](LAYOUT_REC*, int16_t) { return rtl; };
    for (const Case& c : cases) {
        rtl = c.rtl;
        int s = -1, e = -1;
        TEWordBounds(p, te, c.index, &s, &e);
        EXPECT_EQ(s, c.start) << c.rtl << " " << c.index;
        EXPECT_EQ(e, c.end) << c.rtl << " " << c.index;
    }
}

TEST_F(TextModel, NewLinesShiftTheirNeighboursWithinThePageLimit) {
    line("\t\tab");
    TE_RECORD* first = te;
    struct Case {
        int mode, base, step, result;
        std::vector<int> bases;  // first, new, third after the insert
    } cases[] = {
        {1, 100, 50, 1, {100, 150, 250}},
        {-1, 100, 50, 1, {50, 100, 200}},
        {0, 100, 50, 1, {100, 150, 200}},
        {1, 32767 - 486, 10, 0, {32767 - 486, 32767 - 486, 200}},  // the limit: no shift, result 0
    };
    for (const Case& c : cases) {
        Page pg;
        LAYOUT_REC* q = pg.p;
        q->pYLINES = 486;
        TE_RECORD* a = LayoutGetCurrentTE(q);
        LayoutSetCurTE(q, a);
        typeText(q, "\t\tab");
        a->txBase = int16_t(c.base);
        TE_RECORD* b = LayoutNewTEAfter(q, a, -1);
        b->txBase = 200;
        EXPECT_EQ(LayoutInsertTEAfterCurrent(q, c.step, c.mode, 0, 1), c.result) << c.mode;
        TE_RECORD* made = LayoutCurTE(q);
        EXPECT_EQ(q->TEIndex[0], 1);
        EXPECT_EQ(a->txBase, c.bases[0]) << c.mode;
        EXPECT_EQ(made->txBase, c.bases[1]) << c.mode;
        EXPECT_EQ(b->txBase, c.bases[2]) << c.mode;
        EXPECT_EQ(textOf(q, made), c.result ? "\t\t" : "");
        EXPECT_EQ(made->txFlags & TX_XLINK, 0);
    }
    // A full pool makes no line, and nothing changes.
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    EXPECT_EQ(LayoutInsertTEAfterCurrent(p, 50, 1, 0, 1), 0);
    EXPECT_EQ(LayoutCurTE(p), first);
    EXPECT_EQ(p->TEIndex[0], 0);
}

TEST_F(TextModel, CrawlTrimmingDropsWhatLiesLeftOfTheWindow) {
    line("abcdef");
    TE_RECORD* gone = run(1, 1);
    TE_RECORD* kept = run(3, 2);
    te->txIndex = 5;
    const int before = LayoutCountFreeCells(p);
    EXPECT_EQ(TEDropScrolledChars(p, te, -720 - 25), 20);
    EXPECT_EQ(textOf(p, te), "cdef");
    EXPECT_EQ(LayoutCountFreeCells(p), before + 2 + 4);  // two characters and a run
    EXPECT_EQ(te->txTEExt, LayoutCellIndexOf(p, kept));
    EXPECT_EQ(kept->txFirst, 1);
    EXPECT_EQ(te->txIndex, 3);
    (void)gone;
    EXPECT_EQ(TEDropScrolledChars(p, te, 0), 0);  // nothing lies out
    EXPECT_EQ(textOf(p, te), "cdef");
    // Everything out: the list goes with its terminator.
    EXPECT_EQ(TEDropScrolledChars(p, te, -2000), 40);
    EXPECT_EQ(te->txFirst, -1);
}

TEST_F(TextModel, AttachedTextIsSwappedInAndOutByMode) {
    line("layer");
    ASSERT_TRUE(LayoutInsertGE(p, -1, 0));
    GE_RECORD* box = LayoutGetGEByIndex(p, 0);
    box->gPrimitive = GE_TEXTBOX;
    LayoutSetCurGE(p, box);
    int c = LayoutAllocCells(p, 32);
    auto* boxLine = LayoutRec<TE_RECORD>(p, c);
    *boxLine = *te;
    boxLine->txTENext = -1;
    boxLine->txFlags |= TX_GOTEXT;
    LayoutInitTEChars(p, boxLine);
    box->TEFirst = int16_t(c);
    box->TEIndex = 0;
    const int16_t layerFirst = p->TEFirst[0];
    struct Step {
        int mode;
        TE_RECORD* current;
    } steps[] = {
        {0, te},           // the box's text is not shown: nothing to swap back
        {1, boxLine},      // swapped in
        {65535, boxLine},  // already in
        {0, te},           // swapped back
        {65535, boxLine},
    };
    for (const Step& s : steps) {
        LayoutSwapGEText(p, s.mode);
        EXPECT_EQ(LayoutCurTE(p), s.current) << s.mode;
    }
    LayoutSwapGEText(p, 0);
    EXPECT_EQ(p->TEFirst[0], layerFirst);
    EXPECT_EQ(box->TEFirst, c);
    // A box without attached text swaps nothing.
    box->TEFirst = -1;
    LayoutSwapGEText(p, 1);
    EXPECT_EQ(LayoutCurTE(p), te);
}

TEST_F(TextModel, ATextBoxFitsItsLines) {
    ASSERT_TRUE(LayoutInsertGE(p, -1, 0));
    GE_RECORD* box = LayoutGetGEByIndex(p, 0);
    box->gPrimitive = GE_TEXTBOX;
    box->gCrsr[0] = 100;
    box->gSize[0] = 300;
    box->gSize[1] = 10;
    LayoutSetCurGE(p, box);
    te->txLeading = 8;
    LayoutNewTEAfter(p, te, -1);
    LayoutFitGEToText(p, 0);
    EXPECT_EQ(box->gSize[1], 2 * 48);
    EXPECT_EQ(box->gSize[0], 300);
    p->layerTextDirBits = 1;  // vertical: the right edge stays
    LayoutFitGEToText(p, 0);
    EXPECT_EQ(box->gSize[0], 96);
    EXPECT_EQ(box->gCrsr[0] + box->gSize[0], 400);
}

TEST_F(TextModel, NeighbourLinesAreMeasuredAndTheCurrentLineRestored) {
    line("abcd");
    TE_RECORD* first = te;
    TE_RECORD* second = LayoutNewTEAfter(p, te, -1);
    LayoutInitTEChars(p, second);
    second->txBase = 200;
    te = second;
    LayoutSetCurTE(p, te);
    line("xy");
    run(1, 1)->txHeight = 80;
    te = first;
    LayoutSetCurTE(p, first);
    EXPECT_EQ(LayoutGetTETop(p, 1), 200 - 80 * 1600 / 2048);  // the tallest character's top
    EXPECT_EQ(LayoutGetTETop(p, 0), 100 - 40 * 1600 / 2048);
    EXPECT_EQ(LayoutGetTERightEdge(p, 1), p->tabPos[0] + 20);
    EXPECT_EQ(LayoutGetTETop(p, 5), 0);  // no such line
    EXPECT_EQ(LayoutCurTE(p), first);
    EXPECT_EQ(p->TEIndex[0], 0);
}

TEST_F(TextModel, EndingThePendingEditMergesRunsFreesPointsAndResetsTheEditor) {
    static int resets, selections;
    resets = selections = 0;
    CgTextHooks().resetEditState = [](LAYOUT_REC*) { ++resets; };
    CgTextHooks().setTextSelection = [](LAYOUT_REC*, int e, int c, int m) {
        selections += 1 + e + c + m;
        return 0;
    };
    line("abcd");
    run(1, 2);  // governs like the line: merged away
    GE_RECORD& pending = LayoutGetWorkBlock(p)->pendingGE;
    pending.gPrimitive = GE_POLYGON;
    pending.gPolypoints = int16_t(LayoutAllocCells(p, 8));
    *LayoutRec<GE_POINT>(p, pending.gPolypoints) = GE_POINT{0, 0, 0, -1};
    LayoutEndPendingEdit(p, 0);
    EXPECT_FALSE(te->txFlags & TX_XLINK);
    EXPECT_EQ(pending.gPolypoints, -1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(selections, 1);  // collapsed: (0, 0, 0)
    EXPECT_EQ(LayoutCurTE(p), te);
}

TEST_F(TextModel, ShapedCaretsComeFromTheShapersPositionsInTheField) {
    CgFontHooks().usesGlyphProcessing = [](LAYOUT_REC*, int16_t) { return 1; };
    CgTextHooks().shapeGlyphs = [](LAYOUT_REC*, TE_RECORD*, GlyphRunBuffer* run) {
        for (int i = 0; i < 256; ++i) {
            run->carets[i] = 7 * i;
            run->advances[i] = 10;
            run->clusters[i] = i;
            run->glyphs[i] = uint16_t(i + 1);
        }
        run->glyphCount = 4;
        return 1;
    };
    line("ab\tcd");
    p->tabPos[1] = 300;
    p->tabJust[1] = 0;
    EXPECT_EQ(TEGetCharXFromLayout(p, te, 4), 300 + 7);
    p->tabJust[1] = 2;  // right: the field's width less one
    EXPECT_EQ(TEGetCharXFromLayout(p, te, 4), 300 + 7 - 19);
    te->txBase = 5000;  // not visible: the unshaped caret
    int x = 0;
    TEGetCharPosition(p, te, 4, &x, nullptr);
    EXPECT_EQ(TEGetCharXFromLayout(p, te, 4), x);
}

TEST_F(TextModel, SharedHelpers) {
    EXPECT_EQ(MaxOfTwo(-3, 2), 2);
    EXPECT_EQ(MinOfTwo(-3, 2), -3);
    EXPECT_EQ(AbsInt(-7), 7);
    EXPECT_EQ(ClampToRange(-5, 0, 10), 0);
    EXPECT_EQ(ClampToRange(15, 0, 10), 10);
    EXPECT_EQ(ClampToRange(5, 8, 3), 8);  // low first, then the smaller of value and high
    EXPECT_EQ(ClampToRange(9, 8, 3), 3);
    EXPECT_EQ(PackOpaqueRGB(0x12, 0x34, 0x56), 0xFF123456u);
    EXPECT_EQ(TextUpperCase1252('a'), 'A');
    EXPECT_EQ(TextUpperCase1252(0xE9), 0xC9);
    EXPECT_EQ(TextUpperCase1252(0xF7), 0xF7);
    EXPECT_EQ(TextUpperCase1252(0xFF), 0x9F);
    EXPECT_EQ(TextUpperCase1252('5'), '5');
}

}  // namespace
