// Text from the host into named elements, and a kept page's attributes
// carried over to the current page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "files/host_import.h"
#include "layout_ops.h"

using namespace pagetest;

namespace {

// One message box as the handler received it, kept so that a test can check how many appeared and
// what they said.
struct Shown {
    std::string text, caption;
    int owner;
};
// The list outlives a single test because it is static, so SetUp empties it.
std::vector<Shown>& shown() {
    static std::vector<Shown> s;
    return s;
}
// Stands in for the message box. Null strings are stored as empty ones, since a std::string cannot
// be built from a null pointer.
void recordBox(int, const char* text, const char* caption, int owner) {
    shown().push_back({text ? text : "", caption ? caption : "", owner});
}

class TextImportTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        shown().clear();
        CgSetMessageHandler(recordBox);
        lines({"one", "two", "three"});
    }
    // A name record (class 5) for an element id.
    void name(const char* text, int16_t id) {
        // The last argument selects the action: 1 makes the record when it is missing, 0 only
        // looks it up, and 2 removes it. LayoutFindVLSRecord is used the same way below.
        SE_RECORD* se = LayoutFindSERecord(p, SE_TAGNAME, id, 1);
        ASSERT_NE(se, nullptr);
        std::memset(se->seString, 0, sizeof se->seString);
        // The field was zeroed first, so a shorter name ends in a zero; one that fills the whole
        // field has no terminator.
        std::memcpy(se->seString, text, std::min(std::strlen(text), sizeof se->seString));
    }
    // The three lines with their first texts again.
    void retype() {
        const char* texts[] = {"one", "two", "three"};
        for (int i = 0; i < 3; ++i) {
            // Each line is emptied from the front before its first text is typed again, so marks
            // left by an earlier case cannot be mistaken for new ones.
            select(i);
            while (LayoutCountChars(p) > 0) LayoutDeleteChar(p, 0);
            line(texts[i]);
        }
        p->xLayer = 0;
        select(0);
    }
    // Sends 8-bit text only; the last member, the 16-bit text, stays null.
    int import(const char* elementName, const char* text, uint32_t flags = 0) {
        const TextImportRequest r{flags, elementName, text, nullptr};
        return TextImportFromHost(p, &r);
    }
    std::string lineText(int layer, int index) {
        const int16_t keep = p->xLayer;
        p->xLayer = int16_t(layer);
        TE_RECORD* t = LayoutGetTEByIndex(p, index);
        std::string s = t ? textOf(p, t) : "<none>";
        p->xLayer = keep;
        return s;
    }
};

TEST_F(TextImportTest, WithoutANameTheFirstLineOfTheLayerIsFilled) {
    // Starting on the third line shows that the import itself moves to the first one.
    select(2, 0);
    EXPECT_EQ(import(nullptr, "xy"), 1);
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(lineText(0, 0), "xyone");
    EXPECT_EQ(lineText(0, 2), "three");
    EXPECT_TRUE(shown().empty());
}

TEST_F(TextImportTest, NamesChooseTheElement) {
    const struct {
        const char* record;  // the name record made for the case
        int16_t recordId;    // -1: the second line's id
        const char* name;
        int result;
        int line;  // the line that gets "#" (-1: none)
    } cases[] = {
        {"Title", -1, "Title", 1, 1}, {"Title", -1, "tITLE", 1, 1},  // letter case does not matter
        {"Loose", 0, "Loose", 1, 2},                                // code 0: the current element
        {"Title", -1, "Nobody", 1, 2},                              // no record: the current element
        {"Gone", 4321, "Gone", 0, -1},                              // a record, but no element: nothing happens
    };
    for (const auto& c : cases) {
        retype();
        // The id is read from the page for each case, and -1 in the table stands for it because it
        // is not known beforehand.
        name(c.record, c.recordId < 0 ? LayoutGetTEByIndex(p, 1)->txID : c.recordId);
        select(2, 0);
        EXPECT_EQ(import(c.name, "#"), c.result) << c.name;
        for (int i = 0; i < 3; ++i) {
            const std::string t = lineText(0, i);
            EXPECT_EQ(t.find('#') != std::string::npos, i == c.line) << c.name << " line " << i << ": " << t;
        }
        // An import that fails must leave the current line and the layer where they were.
        if (c.line < 0) {
            EXPECT_EQ(currentIndex(), 2) << c.name;
            EXPECT_EQ(p->xLayer, 0);
        }
        // The record is removed so that its name cannot match in a later case.
        LayoutFindSERecord(p, SE_TAGNAME, c.recordId < 0 ? LayoutGetTEByIndex(p, 1)->txID : c.recordId, 2);
    }
}

// A damaged record need not end its name: only its 75 bytes are compared.
TEST_F(TextImportTest, AnUnterminatedNameIsComparedWithinItsField) {
    const int16_t first = LayoutGetTEByIndex(p, 0)->txID;
    SE_RECORD* se = LayoutFindSERecord(p, SE_TAGNAME, first, 1);
    ASSERT_NE(se, nullptr);
    std::memset(se->seString, 'n', sizeof se->seString);  // 75 letters, no zero
    const std::string exact(75, 'n');
    std::string longer = exact;
    // With this 76th character the name equals the field plus the byte after it. A comparison that
    // ran past the field would match and fill the first line; the name must count as unknown, so
    // the text goes to the current third line.
    longer += char(SE_TAGNAME);  // what follows the field: the class byte
    select(2, 0);
    EXPECT_EQ(import(longer.c_str(), "#"), 1);
    EXPECT_EQ(lineText(0, 2), "#three");
    select(2, 0);
    // The same 75 letters without the extra one do match, although the record has no zero, and the
    // text goes to the first line.
    EXPECT_EQ(import(exact.c_str(), "@"), 1);
    EXPECT_EQ(lineText(0, 0).find('@'), 0u);
}

TEST_F(TextImportTest, ANamedLineOnAnotherLayerIsFoundAndBoxTextSwappedBack) {
    // Layer 0 shows the text of a text box.
    GE_RECORD* box = LayoutGetGEByIndex(p, 0);
    // The page's first graphic becomes a text box with one line of its own. That line starts as a
    // copy of an ordinary line, so its next link is cut and its characters are started afresh.
    box->gPrimitive = GE_TEXTBOX;
    LayoutSetCurGE(p, box);
    const int c = LayoutAllocCells(p, 32);
    auto* boxLine = LayoutRec<TE_RECORD>(p, c);
    *boxLine = *te;
    boxLine->txTENext = -1;
    boxLine->txFlags |= TX_GOTEXT;
    LayoutInitTEChars(p, boxLine);
    box->TEFirst = int16_t(c);
    box->TEIndex = 0;
    // From here layer 0 shows the box's line in place of the page's own, and the import has to
    // work from that state.
    LayoutSwapGEText(p, 1);
    // A named line on layer 3.
    p->xLayer = 3;
    TE_RECORD* farLine = LayoutGetTEByIndex(p, 0);
    ASSERT_NE(farLine, nullptr);
    LayoutSetCurTE(p, farLine);
    LayoutInitTEChars(p, farLine);
    name("Far", farLine->txID);
    p->xLayer = 0;
    // The current element belongs to a layer, so it is set again after the layer changes.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    EXPECT_EQ(import("far", "zz"), 1);
    // The import leaves the page on the layer where it found the named line.
    EXPECT_EQ(p->xLayer, 3);
    EXPECT_EQ(lineText(3, 0), "zz");
    // Layer 0 shows the box's text again.
    p->xLayer = 0;
    TE_RECORD* shownFirst = LayoutGetTEByIndex(p, 0);
    ASSERT_NE(shownFirst, nullptr);
    // The flag marks lines that belong to a box, so finding it on the first line shows that the
    // swap is in force again.
    EXPECT_TRUE(shownFirst->txFlags & TX_GOTEXT);
}

// With pTYPE 2 the return becomes a space: "a\rb" typed before "one" gives "a bone", and the
// second line is untouched.
TEST_F(TextImportTest, CrawlPagesEnterLineBreaksAsSpaces) {
    p->pTYPE = 2;
    select(0, 0);
    EXPECT_EQ(import(nullptr, "a\rb"), 1);
    EXPECT_EQ(lineText(0, 0), "a bone");
    EXPECT_EQ(lineText(0, 1), "two");
    // A still page breaks the line.
    retype();
    p->pTYPE = 0;
    select(0, 0);
    EXPECT_EQ(import(nullptr, "a\rb"), 1);
    EXPECT_EQ(lineText(0, 0).find(' '), std::string::npos);
}

TEST_F(TextImportTest, TextThatDoesNotFitIsWarnedAboutOnce) {
    select(0, 0);
    // A logo name that fills the pool but for a hundred cells above its reserve.
    LayoutCompact(p);
    // Leaves 100 cells above the 512 kept back, too few for the 300 characters imported below.
    const int room = LayoutCountFreeCells(p) - 512 - 100;
    // Makes sure the page had enough free cells for the filling record to get a sensible size.
    ASSERT_GT(room, 20);
    ASSERT_NE(LayoutFindVLSRecord(p, 1, 9, 1, room * LAYOUT_CELL_BYTES - 14), nullptr);
    const std::string text(300, 'x');
    // The result is 1 even though the text was cut; only the message box tells of it.
    EXPECT_EQ(import(nullptr, text.c_str()), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "Can't Load Entire Text File, File Too Big.");
    EXPECT_EQ(shown()[0].caption, "Text File Import Warning");
    EXPECT_EQ(shown()[0].owner, MSG_OWNER_HOST);
    // Running out of cells in the middle of the text must not upset the page's cell accounting.
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(TextImportTest, SixteenBitTextAndNoTextAtAll) {
    select(0, 0);
    // 0x8140 needs both bytes, so it must arrive as one character and not as two.
    const uint16_t wide[] = {'W', 0x8140, 0};
    TextImportRequest r{0, nullptr, nullptr, wide};
    EXPECT_EQ(TextImportFromHost(p, &r), 1);
    EXPECT_EQ(LayoutGetTECharAt(p, 0), 'W');
    EXPECT_EQ(LayoutGetTECharAt(p, 1), 0x8140);
    r.text16 = nullptr;
    EXPECT_EQ(TextImportFromHost(p, &r), 1);  // nothing entered, the page refreshed
    // Still the two characters from the first import and the three of "one": the request without
    // text added nothing.
    EXPECT_EQ(lineText(0, 0).size(), 5u);
    EXPECT_TRUE(shown().empty());
}

TEST_F(TextImportTest, HostCommandRunsTheImportInsideTheUpdateBracket) {
    select(0, 0);
    const TextImportRequest r{0, nullptr, "h", nullptr};
    EXPECT_EQ(HostTextImportCommand(p, CG_HOST_TEXT_IMPORT, &r), 1);
    EXPECT_EQ(lineText(0, 0), "hone");
    // A missing request and a different command number both return 0 and leave the text alone, as
    // the last check confirms.
    EXPECT_EQ(HostTextImportCommand(p, CG_HOST_TEXT_IMPORT, nullptr), 0);
    EXPECT_EQ(HostTextImportCommand(p, 855, &r), 0);
    EXPECT_EQ(lineText(0, 0), "hone");
}

// ---- kept attributes ----

class KeptAttributesTest : public EditorTest {
protected:
    // A second page plays the kept one. It gets the current page's pixel size so that the two do
    // not differ in that.
    void SetUp() override {
        EditorTest::SetUp();
        kept = std::make_unique<Page>();
        k = kept->p;
        k->pXPIXELS = p->pXPIXELS;
        k->pYLINES = p->pYLINES;
    }
    void TearDown() override {
        // The kept page is withdrawn before it is freed, because the setting made by
        // PageKeepAttributes lasts beyond the test.
        PageKeepAttributes(nullptr, 0);
        kept.reset();
        EditorTest::TearDown();
    }
    static void setName(LAYOUT_REC* page, int vClass, int code, const char* text) {
        // The size includes the terminating zero, which strcpy writes into the record.
        VLSHeader* v = LayoutFindVLSRecord(page, vClass, int16_t(code), 1, int(std::strlen(text)) + 1);
        ASSERT_NE(v, nullptr);
        std::strcpy(reinterpret_cast<char*>(v->data), text);
    }
    // Only looks, never creates, so that a check cannot bring the record it asks about into being.
    static std::string nameOf(LAYOUT_REC* page, int vClass, int code) {
        VLSHeader* v = LayoutFindVLSRecord(page, vClass, int16_t(code), 0, 0);
        return v ? std::string(reinterpret_cast<const char*>(v->data)) : "<none>";
    }
    // Carrying over takes two steps: first the page and flags are set, then they are applied to
    // the current page.
    void apply(uint32_t flags) {
        PageKeepAttributes(k, flags);
        PageApplyKeptAttributes();
    }
    std::unique_ptr<Page> kept;
    LAYOUT_REC* k = nullptr;
};

TEST_F(KeptAttributesTest, WithoutAKeptPageNothingChanges) {
    // Makes the two pages differ, so that a carry-over despite the null page would show in the
    // byte comparison.
    k->backDrop = 1;
    PageKeepAttributes(nullptr, 0x7F);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + LayoutGetUsedBytes(p));
    PageApplyKeptAttributes();
    EXPECT_EQ(std::memcmp(before.data(), p, before.size()), 0);
    EXPECT_EQ(PageKeptLayout(), nullptr);
}

TEST_F(KeptAttributesTest, BackdropAndItsNameAreCarriedOver) {
    k->backDrop = 1;
    k->backDropPat = 7;
    k->bkDropColor[0] = RGBX{10, 20, 30, 0};
    k->bkDropColor[1] = RGBX{40, 50, 60, 128};
    k->bkDropWhere[1] = 99;
    k->bkDropColorAngle = 45;
    k->bkIMapMode = 3;
    k->bkXVideo = 1;
    setName(k, 0, 0, "studio.bmp");
    // Longer than the name that replaces it, so leftovers of the old text would show.
    setName(p, 0, 0, "an older and longer background name.bmp");
    // KEEP_TAB_STOPS is not among the flags, so this value has to survive.
    p->tabPos[0] = 11;
    apply(KEEP_BACKDROP);
    EXPECT_EQ(p->backDrop, 1);
    EXPECT_EQ(p->backDropPat, 7);
    EXPECT_EQ(p->bkDropColor[1].x, 128);
    EXPECT_EQ(p->bkDropColor[0].g, 20);
    EXPECT_EQ(p->bkDropWhere[1], 99);
    EXPECT_EQ(p->bkDropColorAngle, 45);
    EXPECT_EQ(p->bkIMapMode, 3);
    EXPECT_EQ(p->bkXVideo, 1);
    EXPECT_EQ(nameOf(p, 0, 0), "studio.bmp");
    EXPECT_EQ(p->tabPos[0], 11);  // not asked for
    // A kept page without a background name leaves none.
    LayoutFindVLSRecord(k, 0, 0, 2, 0);
    apply(KEEP_BACKDROP);
    EXPECT_EQ(nameOf(p, 0, 0), "<none>");
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(KeptAttributesTest, RecordsThatDoNotFitAreLeftOut) {
    setName(k, 0, 0, "studio.bmp");
    setName(k, 1, 5, "logo5");
    k->tabPos[3] = 123;
    k->backDrop = 1;
    // Uses up the pool until LayoutAllocCells returns a negative index, so the name records find
    // no room. Plain fields such as the backdrop and tab stops need no cells and are still copied.
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    apply(KEEP_BACKDROP | KEEP_LOGOS | KEEP_TAB_STOPS);
    EXPECT_EQ(p->backDrop, 1);
    EXPECT_EQ(nameOf(p, 0, 0), "<none>");
    EXPECT_EQ(nameOf(p, 1, 5), "<none>");
    EXPECT_EQ(p->tabPos[3], 123);  // what follows still carried over
}

// The carried codes are replaced as a set: code 7, which the kept page lacks, disappears, while 32
// lies beyond the last carried code, 31, and stays. Each flag touches its own class only, so the
// texture waits for KEEP_TEXTURES.
TEST_F(KeptAttributesTest, LogosAndTexturesAreReplacedByCode) {
    setName(k, 1, 0, "kept0");
    setName(k, 1, 31, "kept31");
    setName(k, 2, 4, "texture4");
    setName(p, 1, 0, "mine0");
    setName(p, 1, 7, "mine7");
    setName(p, 1, 32, "mine32");  // past the codes carried over
    setName(p, 2, 4, "mytexture");
    apply(KEEP_LOGOS);
    EXPECT_EQ(nameOf(p, 1, 0), "kept0");
    EXPECT_EQ(nameOf(p, 1, 31), "kept31");
    EXPECT_EQ(nameOf(p, 1, 7), "<none>");
    EXPECT_EQ(nameOf(p, 1, 32), "mine32");
    EXPECT_EQ(nameOf(p, 2, 4), "mytexture");
    apply(KEEP_TEXTURES);
    EXPECT_EQ(nameOf(p, 2, 4), "texture4");
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(KeptAttributesTest, TabStopsAreCopied) {
    for (int i = 0; i < 16; ++i) {
        // The positions run from 5 to 155 and are all different, so an entry copied to the wrong
        // place would show.
        k->tabPos[i] = int16_t(10 * i + 5);
        k->tabJust[i] = int16_t(i % 3);
    }
    apply(KEEP_TAB_STOPS);
    EXPECT_EQ(std::memcmp(p->tabPos, k->tabPos, sizeof p->tabPos), 0);
    EXPECT_EQ(std::memcmp(p->tabJust, k->tabJust, sizeof p->tabJust), 0);
}

// Slot 12 names a page-local font of the kept page: this page gets its own
// reference for that name, added when missing, and its text follows the slot.
TEST_F(KeptAttributesTest, TextStylesBringTheirPageLocalFonts) {
    const struct {
        bool keptHasName;
        bool pageHasName;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        kept = std::make_unique<Page>();
        k = kept->p;
        // Text style slots are stored from group 8 on, so group 12 is at index 4.
        TE_RECORD& slot = k->textStyle[12 - 8];
        slot = *te;
        TxSetCGroup(&slot, 12);
        slot.txHeight = 77;
        // A negative font number refers to a font name record on the same page. It means nothing
        // on another page, so it cannot simply be copied.
        slot.txFont = -5;
        if (c.keptHasName) {
            SE_RECORD* se = LayoutFindSERecord(k, SE_FONTNAME, -5, 1);
            ASSERT_NE(se, nullptr);
            std::strcpy(se->seString, "Kept Face");
        }
        lines({"one", "two"});
        TE_RECORD* line = LayoutGetTEByIndex(p, 1);
        TxSetCGroup(line, 12);
        int16_t own = 0;
        if (c.pageHasName) {
            own = LayoutFontIdByName(p, "Kept Face");
            line->txFont = own;  // in use, so that it stays
        } else {
            line->txFont = -3;   // a page-local font of this page on a kept slot: dropped
        }
        apply(KEEP_TEXT_STYLES);
        // The line is looked up again after the change instead of relying on the earlier pointer.
        line = LayoutGetTEByIndex(p, 1);
        const int16_t got = p->textStyle[12 - 8].txFont;
        if (c.keptHasName) {
            ASSERT_LT(got, 0);
            SE_RECORD* se = LayoutFindSERecord(p, SE_FONTNAME, got, 0);
            ASSERT_NE(se, nullptr);
            EXPECT_STREQ(se->seString, "Kept Face");
            if (c.pageHasName) {
                // A name this page already has must be reused under its existing number, not added
                // a second time.
                EXPECT_EQ(got, own);
            }
        } else {
            EXPECT_EQ(got, 0);  // no name to look up
        }
        // The line belongs to group 12, so it takes the slot's font and height; its own -3 from
        // before must not remain.
        EXPECT_EQ(line->txFont, got);
        EXPECT_EQ(line->txHeight, 77);
        EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    }
}

TEST_F(KeptAttributesTest, ExtendedStylesOfSlotsAreCopied) {
    TE_RECORD& slot = k->textStyle[3];
    slot = *te;
    // With no id of its own, the slot's extended style is filed under its group: group 11 is found
    // below as -(11 + 1) = -12.
    slot.txID = 0;  // a stored slot
    TxSetCGroup(&slot, 11);
    slot.txSCaps |= TX_NEWSTYLE;
    uint8_t style[STYLE_REC_BYTES];
    // Each byte holds its own index, so a shifted or shortened copy would not compare equal.
    for (int i = 0; i < STYLE_REC_BYTES; ++i) style[i] = uint8_t(i);
    ASSERT_NE(LayoutCopyStyleRec(k, &slot, nullptr, 1, style), nullptr);
    apply(KEEP_TEXT_STYLES);
    TE_RECORD& mine = p->textStyle[3];
    EXPECT_TRUE(TxNewStyle(&mine));
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, int16_t(-(11 + 1)), 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::memcmp(v->data, style, STYLE_REC_BYTES), 0);
}

TEST_F(KeptAttributesTest, DrawStylesFreeTheOldPointsFirst) {
    // This page's slot 9 is a polygon with points.
    GE_RECORD& mine = p->drawStyle[0];
    mine.gPrimitive = GE_POLYGON;
    mine.gCode = 9;
    mine.gPolypoints = -1;
    const int first = LayoutAllocCells(p, 8);
    ASSERT_GE(first, 0);
    *LayoutRec<GE_POINT>(p, first) = GE_POINT{0, 0, 0, -1};
    mine.gPolypoints = int16_t(first);
    // The cell allocated above holds the first point and four more are inserted, which makes the
    // five cells that must come back.
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(LayoutInsertGEPoint(p, &mine, n));
    // The kept page's slot 9 is a curve (its points are the kept page's), slot 10 a rectangle.
    k->drawStyle[0] = mine;
    k->drawStyle[0].gPrimitive = GE_CURVE | 0x40;
    // This index is only valid in the kept page's pool; taken over, it would point at unrelated
    // cells here.
    k->drawStyle[0].gPolypoints = 77;
    k->drawStyle[1].gPrimitive = 1;
    // Draw style slots start at code 9, so code 10 is at index 1.
    k->drawStyle[1].gCode = 10;
    k->drawStyle[1].gBevl = 5;
    // A graphic of this page on slot 10.
    GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
    ge->gPrimitive = 1;
    ge->gCode = 10;
    ge->gBevl = 0;
    // Fetched before the free cells are counted, so that making the color record cannot disturb
    // the count.
    ASSERT_NE(LayoutGetGEColorRecord(p, ge), nullptr);
    const int freeBefore = LayoutCountFreeCells(p);
    apply(KEEP_DRAW_STYLES);
    EXPECT_EQ(LayoutCountFreeCells(p), freeBefore + 5);  // the polygon's five points
    // A curve cannot come across without its points, so the slot turns into primitive 1 with no
    // points, while the 0x40 bit is kept.
    EXPECT_EQ(p->drawStyle[0].gPrimitive, 1 | 0x40);
    EXPECT_EQ(p->drawStyle[0].gPolypoints, -1);
    EXPECT_EQ(LayoutGetGEByIndex(p, 0)->gBevl, 5);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

// The page loader's part: only a page of the kept layout takes the attributes,
// and a refused change leaves the page as it was loaded.
int g_answer = 1, g_asked = 0;
// Answers in place of the user and counts the questions, so a case can also require that none was
// asked.
int scriptedAnswer(const char* question) {
    ++g_asked;
    EXPECT_STREQ(question, "Accept changes to page?");
    return g_answer;
}

TEST_F(KeptAttributesTest, ALoadedPageOfTheKeptLayoutTakesTheAttributesWhenAccepted) {
    // The previous question function is put back at the end of the test.
    KeptAskFn saved = PageSetKeptAsk(scriptedAnswer);
    k->pLAYOUT = 12;
    k->tabPos[0] = 321;
    k->backDrop = 1;
    setName(k, 1, 2, "kept logo");
    // The layout is compared before anything is asked: 13 against the kept 12 ends with result 0
    // and no question. Without KEEP_ASK the attributes are taken at once.
    const struct {
        int layout;
        uint32_t ask;
        int answer;
        int result, asked;
        bool changed;
    } cases[] = {
        {13, KEEP_ASK, 1, 0, 0, false},  // another layout
        {12, 0, 0, 1, 0, true},          // no question
        {12, KEEP_ASK, 1, 1, 1, true},   // accepted
        {12, KEEP_ASK, 0, 0, 1, false},  // refused: the page as loaded
    };
    for (const auto& c : cases) {
        p->pLAYOUT = uint16_t(c.layout);
        p->tabPos[0] = 5;
        p->backDrop = 0;
        // An accepted case leaves the logo name on the page, so it is removed before the next one
        // starts.
        LayoutFindVLSRecord(p, 1, 2, 2, 0);
        LayoutCompact(p);
        // The snapshot covers the whole LAYOUT_REC, because after a refusal the page has to match
        // it byte for byte.
        std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + sizeof(LAYOUT_REC));
        PageKeepAttributes(k, KEEP_TAB_STOPS | KEEP_BACKDROP | KEEP_LOGOS | c.ask);
        g_answer = c.answer;
        g_asked = 0;
        EXPECT_EQ(PageApplyKeptAfterLoad(p), c.result) << c.layout << " " << c.answer;
        EXPECT_EQ(g_asked, c.asked);
        EXPECT_EQ(p->tabPos[0], c.changed ? 321 : 5);
        EXPECT_EQ(nameOf(p, 1, 2), c.changed ? "kept logo" : "<none>");
        if (!c.changed) {
            EXPECT_EQ(std::memcmp(before.data(), p, before.size()), 0) << c.layout << " " << c.answer;
        }
    }
    PageKeepAttributes(nullptr, 0);
    // Once the kept page is withdrawn, a load has nothing to take and returns 0.
    EXPECT_EQ(PageApplyKeptAfterLoad(p), 0);
    PageSetKeptAsk(saved);
}

}  // namespace
