// Character entry with word wrap, text entry with its escapes and line breaks,
// box fitting, typing and deletion, on a font whose every glyph is 20 pixels
// wide at txWidth 40.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edit/edit_fit_text_to_box.h"
#include "edit/text_delete.h"
#include "edit/text_enter_char.h"
#include "edit/selection_redraw.h"
#include "edit/text_entry_input.h"
#include "editor_fixture.h"
#include "font_table.h"

using namespace pagetest;

namespace {

// A scripted font library and a scripted window host stand in for the platform, so the expected
// positions and redraws in the tests are plain arithmetic. The table is built once by a lambda
// called on the spot. Its entries are lambdas without captures, which convert to plain function
// pointers, and the value-initialised struct leaves any entry not set here null.
const FontLibraryOps kFixedFont = [] {
    FontLibraryOps o{};
    o.openFont = [](uint32_t, const char*, int32_t, int32_t) { return 7u; };
    o.closeFont = [](uint32_t, uint32_t) { return 0; };
    o.getFontInfo = [](uint32_t, FontInfoBlock* out) {
        std::memset(out, 0, sizeof *out);
        const int16_t ascent = 1600, descent = 447;
        // The advance given below is 1024 units, half of this 2048-unit em, so a glyph is half of
        // txWidth wide: 20 pixels at 40. Changing either number moves the pixel positions expected
        // in the tests.
        const int32_t em = 2048;
        std::memcpy(out->bytes + FONT_INFO_ASCENT, &ascent, 2);
        std::memcpy(out->bytes + FONT_INFO_DESCENT, &descent, 2);
        std::memcpy(out->bytes + FONT_INFO_CELL, &em, 4);
        return 1;
    };
    o.getFontList = [](FontDescriptor* out) {
        // A call with a null list writes nothing and still gets the 1.
        if (out) {
            std::memset(out, 0, sizeof *out);
            std::strcpy(out->name, "Fixed");
            out->code = 1;
            out->kind = 1;
            out->metric1 = 1600;
            out->metric2 = 447;
        }
        return 1;
    };
    o.getVersion = [](int32_t, int32_t, int32_t, void*) { return 1; };
    o.getGlyphMetrics = [](uint32_t, uint32_t, FontGlyphMetrics* g) {
        std::memset(g, 0, sizeof *g);
        g->upper = 100;
        g->advance = 3933;  // 1024 units: 20 pixels at txWidth 40
        return 1;
    };
    // Codes from 0x8000 up break anywhere (ideographs).
    o.breakAnywhere = [](uint32_t, uint32_t code) { return code >= 0x8000 ? 1 : 0; };
    return o;
}();

// The window layer's side of the input locales, scripted.
class LocaleHost : public RecordingHost {
public:
    // A test sets fontFlags, inputLayout and inputCharset before it enters text. inputCharset
    // holds the character set plus one, because 0 means that the character asks for no switch.
    uint32_t active = 0x0409, fontFlags = 0, inputLayout = 0;
    int inputCharset = 0;
    std::vector<uint32_t> activated;
    uint32_t activeKeyboardLayout() override { return active; }
    int activateKeyboardLayout(uint32_t layout) override {
        activated.push_back(layout);
        // The new layout becomes the active one, so a later character that needs the same layout
        // finds it already in force and adds no second entry to activated.
        active = layout;
        return 1;
    }
    uint32_t fontCharsetFlags(LAYOUT_REC*, int16_t) override { return fontFlags; }
    int charsetForInput(LAYOUT_REC*, uint16_t c, uint32_t* layout) override {
        // Codes below 0x80 ask for no switch whatever the script says, and then *layout is left
        // unwritten.
        if (c < 0x80 || !inputCharset) return 0;
        *layout = inputLayout;
        return inputCharset;
    }
    int layoutCharset(uint32_t layout) override { return layout == 0x0411 ? 128 : 0; }
    int16_t fontCodeForCharset(LAYOUT_REC*, int16_t font, int charset, uint32_t) override {
        // The comparison counts as 0 or 1: with character set 128 font 1 becomes 101, and with
        // another set the code comes back unchanged.
        return int16_t(font + 100 * (charset == 128));
    }
};

class Entry : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        EditSetHost(&locales);
        locales.page = p;
        FontTableInstallHooks();
        // The library bound before is kept for TearDown to put back. Binding and setting the
        // handle come before FontTableBuild, which has to find this font. SetUp and TearDown must
        // stay a balanced pair, since again() runs them many times within one test.
        savedLibrary = FontLibraryBind(&kFixedFont);
        FontLibrarySetHandle(5);
        ASSERT_EQ(FontTableBuild(nullptr), 0);
        te->txFont = 1;
        te->txIndex = 0;
        p->flags |= LF_AUTOWW;
        p->pTYPE = 0;
        // Lines from x 100 to 299: ten characters.
        CgSettings().pageWidth = 1000;
        // These entries are percentages of pageWidth: 10 of 1000 puts the left edge at 100 and 30
        // puts the right edge at 300. The 200 pixels between them hold ten 20-pixel characters, so
        // the eleventh is the one that wraps.
        CgSettings().safeTitle[0] = 10;
        CgSettings().safeTitle[2] = 30;
        // The stops are 100, 150, 200, 250 and 300, and the other eleven stay at 300. Text after n
        // leading tabs is placed by stop n, and stop 4 is the right bound that some tests move.
        for (int i = 0; i < 16; ++i) p->tabPos[i] = int16_t(i < 5 ? 100 + 50 * i : 300);
        std::memset(p->tabJust, 0, sizeof p->tabJust);
        p->pYLINES = 486;
        p->pXPIXELS = 720;
        CgSettings().enableMultipleLanguages = 0;
        CgSettings().ebuTranslate = 0;
        CgSwitches().pageInterfaceMode = 0;
    }
    void TearDown() override {
        // The selection and the table are let go while the fixed library is still bound, because
        // the fonts they hold came from it. Binding the saved library first would send their
        // release to the wrong one.
        FontReleaseSelection(page->work.get());
        FontTableFree();
        FontLibrarySetHandle(0);
        FontLibraryBind(savedLibrary);
        EditorTest::TearDown();
    }
    // Types text at the caret, one character at a time; the results.
    std::vector<int> type(const char* s, uint32_t flags = 0) {
        std::vector<int> r;
        // The cast keeps a byte above 0x7F from turning into a negative code where char is signed.
        // A refusal does not stop the loop, so the result holds one entry for each character of s.
        for (; *s; ++s) r.push_back(TextEnterChar(p, uint8_t(*s), 0, flags, nullptr, nullptr));
        return r;
    }
    std::string lineText(int index) {
        TE_RECORD* t = LayoutGetTEByIndex(p, index);
        std::string out;
        // A line that does not exist reads as an empty string, just like an empty line, so tests
        // that care check lineCount() as well. Codes from 256 up come out as '?'.
        for (TX_CHAR* ch = t ? TENextTXChar(p, t, nullptr) : nullptr; ch && ch->txChar; ch = TENextTXChar(p, t, ch))
            out += ch->txChar < 256 ? char(ch->txChar) : '?';
        return out;
    }
    int lineCount() { return LayoutLastTEIndex(p) + 1; }
    // Fills the cell pool to its reserve, then gives back one cell at the head of the free list.
    void leaveOneCell() {
        int last = -1;
        // Allocation runs until the pool refuses with a negative index. Only the newest cell is
        // given back; the others stay taken as filler that no line owns.
        for (int k; (k = LayoutAllocCells(p, 8)) >= 0;) last = k;
        const uint16_t flags = p->flags;
        p->flags |= LF_NQL;  // a freed cell just below the head goes in front
        LayoutFreeCells(p, last, 8);
        p->flags = flags;
    }
    // Gives the next table row a fresh page. Settings made before the call are reset by SetUp, so
    // a row applies its own settings after it, and element pointers fetched earlier must not be
    // used again.
    void again() {
        TearDown();
        SetUp();
    }
    int enter(const std::u16string& text, uint32_t flags, char* tag = nullptr, const uint16_t** rest = nullptr) {
        // The text is copied to a member rather than a local because rest points into it after the
        // return. The next enter() overwrites the buffer, so rest is good only until then.
        codes.assign(text.begin(), text.end());
        codes.push_back(0);
        const uint16_t* s = codes.data();
        const int r = TextEntryInput(p, &s, nullptr, flags, tag);
        if (rest) *rest = s;
        return r;
    }
    // Box text in a text box of the current layer.
    GE_RECORD* boxText(int x, int width, int fit) {
        GE_RECORD* box = LayoutGetCurrentGE(p);
        if (!box) {
            LayoutInsertGE(p, -1, 0);
            box = LayoutGetCurrentGE(p);
        }
        EXPECT_NE(box, nullptr);
        box->gPrimitive = GE_TEXTBOX;
        box->gCrsr[0] = int16_t(x);
        box->gCrsr[1] = 50;
        box->gSize[0] = int16_t(width);
        box->gSize[1] = 200;
        // The fit mode sits in bits 3 to 5. Mode 2, for example, is stored as 0x10, and the mask
        // clears the old mode first so that two modes do not mix.
        box->gFlags = uint8_t((box->gFlags & ~0x38) | (fit << 3));
        box->gCode = 'A';
        LayoutSetCurGE(p, box);
        te->txFlags |= TX_GOTEXT;
        return box;
    }

    LocaleHost locales;
    const FontLibraryOps* savedLibrary = nullptr;
    std::vector<uint16_t> codes;
};

// The pixel positions expected in the other tests rest on this one, so when it fails look at the
// font table and the tab stops first.
TEST_F(Entry, TheFixedFontIsTwentyPixelsACharacter) {
    type("ab");
    EXPECT_EQ(charX(0), 100);
    EXPECT_EQ(charX(2), 140);
}

// ---- word wrap ----

TEST_F(Entry, AnOverlongLineBreaksAtItsLastSpace) {
    struct Case {
        const char* text;
        int justification;
        std::string first, second;
        int caret;  // on the second line
    } cases[] = {
        {"hello world", 0, "hello ", "world", 5},     // the last word moves, the space stays
        {"xxxxxxxxxxx", 0, "xxxxxxxxxx", "x", 1},     // no space: the last character moves
        {"xxxxxxxxxx ", 0, "xxxxxxxxxx", "", 0},      // a space at the end moves nothing
        {"hello world", 2, "hello", " world", 6},     // right justified: the space moves too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        again();
        if (c.justification == 2) {
            // Right justified text grows leftwards from 300. Ten characters start at 100, and the
            // eleventh would start at 80, past the left edge, so here it is the start of the line
            // that overflows and not its end.
            p->tabPos[0] = 300;
            p->tabJust[0] = 2;
        }
        const std::vector<int> r = type(c.text);
        // A wrap is no failure: the character that causes it also returns 1.
        EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](int v) { return v == 1; }));
        ASSERT_EQ(lineCount(), 2);
        EXPECT_EQ(lineText(0), c.first);
        EXPECT_EQ(lineText(1), c.second);
        EXPECT_EQ(currentIndex(), 1);
        // The caret follows the typed character to the new line. In the third case the typed space
        // ends up in neither line, yet an empty second line is made and takes the caret at 0.
        EXPECT_EQ(caretIndex(), c.caret);
        EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    }
}

TEST_F(Entry, TheMovedWordKeepsItsOwnAttributes) {
    type("hello ");
    TE_RECORD look = *te;
    look.txFlags |= TX_ITALIC;
    // These four letters fill the line to ten characters with a look of their own. The plain 'd'
    // that follows is the eleventh and forces the move, so the wrap has to carry over a word whose
    // attributes differ from the line's.
    for (const char* s = "worl"; *s; ++s) ASSERT_EQ(TextEnterChar(p, uint8_t(*s), 0, 0, &look, nullptr), 1);
    ASSERT_EQ(TextEnterChar(p, 'd', 0, 0, nullptr, nullptr), 1);
    ASSERT_EQ(lineText(1), "world");
    TE_RECORD* second = LayoutGetTEByIndex(p, 1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(LayoutGetCharAttrRun(p, second, i, 0)->txFlags & TX_ITALIC) << i;
    EXPECT_FALSE(LayoutGetTEByIndex(p, 0)->txFlags & TX_ITALIC);
}

TEST_F(Entry, TypingInsideAFullLinePushesItsTailOn) {
    type("abcd efghi");
    // The caret goes back into a line that is already full. The X makes eleven characters, and the
    // break falls at the last space, behind the caret, so the caret stays on the first line just
    // after the X.
    select(0, 2);
    ASSERT_EQ(TextEnterChar(p, 'X', 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(lineText(0), "abXcd ");
    EXPECT_EQ(lineText(1), "efghi");
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(caretIndex(), 3);
}

TEST_F(Entry, AFarEastFontBreaksBeforeAnIdeograph) {
    struct Case {
        uint32_t fontFlags;
        std::string second;
    } cases[] = {
        {(128u << 16 | 932u) << 8, "?"},   // code page 932: the ideograph alone moves
        {(0u << 16 | 1252u) << 8, "worl?"},
    };
    for (const Case& c : cases) {
        again();
        CgSettings().enableMultipleLanguages = 1;
        locales.fontFlags = c.fontFlags;
        type("hello worl");
        // The fixed font lets this code break anywhere in both cases. Only with code page 932 is
        // that used; with 1252 the break stays at the space and the whole run "worl?" moves.
        // lineText() shows the ideograph as '?'.
        ASSERT_EQ(TextEnterChar(p, 0x93FA, 0, 0, nullptr, nullptr), 1);
        EXPECT_EQ(lineText(1), c.second) << c.fontFlags;
    }
}

// In the rows a crawl (type 2) wraps only with flag 0x200, and a roll (type 1) with vertical text
// does not, while a still page with vertical text does. Word wrap switched off, a tab character
// and a non-zero kern argument each refuse it on their own.
TEST_F(Entry, WrapIsAllowedOnlyWhereThePageAndTextAllowIt) {
    struct Case {
        int type, flags, vertical, autoWW;
        uint16_t c;
        int kern, want;
    } cases[] = {
        {0, 0, 0, 1, 'a', 0, 1},      {2, 0, 0, 1, 'a', 0, 0},     {2, 0x200, 0, 1, 'a', 0, 1},
        {1, 0, 1, 1, 'a', 0, 0},      {0, 0, 1, 1, 'a', 0, 1},     {0, 0, 0, 0, 'a', 0, 0},
        {0, 0, 0, 1, 9, 0, 0},        {0, 0, 0, 1, 'a', 1, 0},
    };
    for (const Case& c : cases) {
        p->pTYPE = uint16_t(c.type);
        p->pFLAGS = uint16_t(c.flags);
        // Text direction is one bit per layer, so the bit is shifted to the current layer.
        p->layerTextDirBits = uint8_t(c.vertical << p->xLayer);
        p->flags = uint16_t(c.autoWW ? (p->flags | LF_AUTOWW) : (p->flags & ~LF_AUTOWW));
        EXPECT_EQ(TextWrapAllowed(p, c.c, c.kern), c.want) << c.type << " " << c.flags << " " << c.vertical;
    }
    p->layerTextDirBits = 0;
    p->pTYPE = 0;
    // Box text wraps without _autoWW, but not with a fit mode.
    p->flags &= uint16_t(~LF_AUTOWW);
    GE_RECORD* box = boxText(100, 200, 0);
    EXPECT_EQ(TextWrapAllowed(p, 'a', 0), 1);
    // The box was made with fit mode 0, so setting these bits gives mode 2. Text that is made to
    // fit its box has no need to wrap in it.
    box->gFlags |= 2 << 3;
    EXPECT_EQ(TextWrapAllowed(p, 'a', 0), 0);
}

TEST_F(Entry, ACrawlOrAClockBoxKeepsOneLine) {
    p->pTYPE = 2;
    type("hello world");
    EXPECT_EQ(lineCount(), 1);
    p->pFLAGS = 0x200;  // crawls that wrap
    // The line is already 220 pixels long. Each typed character has the whole line judged, so one
    // more is enough to wrap it once the flag allows.
    type("x");
    EXPECT_EQ(lineCount(), 2);

    again();
    GE_RECORD* box = boxText(100, 200, 0);
    // Without the clock flag this box text would wrap: eleven characters need 220 pixels and the
    // box is 200 wide.
    box->gFlags |= GE_CLOCK;
    type("hello world");
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(lineText(0), "hello world");
}

// An overflow counts only if this edit moved an edge out of bounds and the old middle lay inside
// them. In the fourth row the middle of 90 and 95 is left of 100, so the field counts as outside
// already, and its further move left is no new overflow.
TEST_F(Entry, FieldOverflowIsJudgedFromTheOldMiddle) {
    struct Case {
        int oldStart, newStart, oldEnd, newEnd, want;
    } cases[] = {
        {100, 100, 290, 310, 1},   // the end passed the right bound
        {100, 100, 290, 300, 0},   // reached it only
        {110, 90, 290, 290, 1},    // the start passed the left bound
        {90, 80, 95, 98, 0},       // already left of the bound: the middle is outside
        {100, 100, 320, 320, 0},   // the end did not move
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFieldOverflows(c.oldStart, c.newStart, c.oldEnd, c.newEnd, 100, 300), c.want)
            << c.oldStart << " " << c.newEnd;
}

// ---- faults: nothing lost ----

TEST_F(Entry, ALineLongerThan511CharactersWrapsAndJoinsWhole) {
    // The text starts at 100, so 700 characters end at 100 + 14000 = 14100, inside this bound. One
    // more reaches 14120, a single pixel past it, and forces the wrap.
    p->tabPos[4] = 14119;  // 700 characters just fit
    std::string longLine(600, 'x');
    longLine += ' ';
    longLine += std::string(99, 'y');
    // The characters go in below the typing level, so nothing wraps while the line is built. For
    // the same reason the caret has to be set by hand before the last character is typed.
    for (size_t i = 0; i < longLine.size(); ++i) LayoutInsertChar(p, int(i), uint8_t(longLine[i]), 20, 0, 0);
    te->txFlags &= uint16_t(~TX_DIRTY);
    te->txIndex = int16_t(longLine.size());
    ASSERT_EQ(TextEnterChar(p, 'z', 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(lineText(0), std::string(600, 'x') + " ");
    EXPECT_EQ(lineText(1), std::string(99, 'y') + "z");

    // Join a 700-character line to a short one: no wrap (the bound is far right).
    again();
    p->tabPos[4] = 32000;
    lines({"ab", std::string(700, 'q')});
    select(1, 0);
    // The joined line has 702 characters and ends at 100 + 14040 = 14140, well inside 32000. The
    // caret lands at 2, where the two texts meet.
    EditDeleteChar(p, 0, 0);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(lineText(0), "ab" + std::string(700, 'q'));
    EXPECT_EQ(caretIndex(), 2);
}

TEST_F(Entry, NoNextLineLeavesTheLineWhole) {
    struct Case {
        const char* what;
        int baseline;
        bool fillPool;
    } cases[] = {{"full last line of a still page", 470, false}, {"pool filled", 100, true}};
    // Both rows reach the wrap with ten characters in place and fail for want of a second line. At
    // baseline 470 of 486 lines there is no height left for one; with the pool filled, the single
    // free cell goes to the 'd' and none remains for a new line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        again();
        te->txBase = int16_t(c.baseline);
        type("hello worl");
        if (c.fillPool) {
            leaveOneCell();  // room for the typed character only
        }
        EXPECT_EQ(TextEnterChar(p, 'd', 0, 0, nullptr, nullptr), 0);
        EXPECT_EQ(lineCount(), 1);
        EXPECT_EQ(lineText(0), "hello worl");  // the tail stays, the typed character is out
        EXPECT_EQ(caretIndex(), 10);
    }
}

TEST_F(Entry, ARefusalOnTheNextLinePutsTheTailBack) {
    lines({"", ""});
    TE_RECORD* next = LayoutGetTEByIndex(p, 1);
    next->txFlags |= TX_TABLESS;
    // The value still fits the 16-bit field but lies left of the range the program accepts. The
    // wrap therefore finds a line to move to and fails only while placing the word there, which
    // makes it undo a move already begun.
    next->txTLXPos = -32500;  // the next line refuses every character
    select(0, 0);
    type("hello worl");
    EXPECT_EQ(TextEnterChar(p, 'd', 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(lineText(0), "hello worl");  // the moved word is back, the typed character out
    EXPECT_EQ(lineText(1), "");
    EXPECT_EQ(countOf(MSG_TEXT_BOUNDS), 1);
    // The moved word was taken out and put back, so a cell lost or counted twice on the way would
    // show here.
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(Entry, AGlyphWiderThanTheSafeAreaBreaksNothing) {
    p->pTYPE = 1;  // a roll: every new line would fit
    CgSettings().safeTitle[2] = 11;  // 100 .. 110
    for (int i = 0; i < 5; ++i) p->tabPos[i] = 100;
    // A 20-pixel glyph does not fit in 10 pixels on a new line either. Moving it down would only
    // repeat the overflow, and a roll would supply line after line, so the characters have to stay
    // where they are.
    const std::vector<int> r = type("abc");
    EXPECT_EQ(r, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(lineText(0), "abc");
}

TEST_F(Entry, TheBoundsWarningShowsOnceUntilACharacterPasses) {
    te->txFlags |= TX_TABLESS;
    te->txTLXPos = -32500;  // the line starts left of the coordinate range
    // Both characters are refused but only the first one warns. The 'c' that passes arms the
    // warning again, and so the refused 'd' brings the count to 2.
    EXPECT_EQ(type("ab"), (std::vector<int>{0, 0}));
    EXPECT_EQ(countOf(MSG_TEXT_BOUNDS), 1);
    te->txTLXPos = 0;
    EXPECT_EQ(type("c"), (std::vector<int>{1}));
    te->txTLXPos = -32500;
    type("d");
    EXPECT_EQ(countOf(MSG_TEXT_BOUNDS), 2);
    EXPECT_EQ(lineText(0), "c");
}

TEST_F(Entry, ACrawlTypedPastTheLeftLimitTakesTheCharacterOut) {
    p->pTYPE = 2;
    p->tabJust[0] = 2;
    p->tabPos[0] = -32040;  // right justified: each character moves the start left
    // The 20-pixel character would start at -32040 - 20 = -32060. The limit is checked here only
    // with incremental display, and the refused character is taken out again, leaving the line
    // empty.
    EXPECT_EQ(TextEnterChar(p, 'a', 0, ENTER_INCREMENTAL, nullptr, nullptr), 0);
    EXPECT_EQ(lineText(0), "");
    EXPECT_EQ(countOf(MSG_CRAWL_BOUNDS), 1);
    EXPECT_EQ(TextEnterChar(p, 'a', 0, 0, nullptr, nullptr), 1);  // without incremental display it stays
}

// ---- box fitting ----

TEST_F(Entry, FittingShrinksByTheModeAndAlwaysEnds) {
    struct Case {
        int fit, boxWidth, want;
    } cases[] = {
        {2, 1, 1},    // width: down to 1 and no further, and the loop ends
        {5, 1, 0},    // no such mode: nothing changes
        {2, 0, 0},    // no box width
        {3, 150, 1},  // kerning first, to -10
        {1, 100, 1},  // size: height and width together
        {2, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit);
        again();
        boxText(100, c.boxWidth, c.fit);
        // ENTER_NO_FIT keeps typing from shrinking the text, so the call below starts from the
        // full 160 pixels at size 40 and its result can be judged by itself.
        type("abcdefgh", ENTER_NO_FIT);  // 160 px
        EXPECT_EQ(EditFitTextToBox(p, 0), c.want);
        TE_RECORD* t = LayoutCurTE(p);
        int start = 0, end = 0;
        TEFindTabField(p, t, t->txIndex, &start, &end);
        const int width = TEMeasureCharRange(p, t, start, end, nullptr);
        EXPECT_GE(t->txWidth, 1);
        EXPECT_GE(t->txHeight, 1);
        if (!c.want) {
            EXPECT_EQ(t->txWidth, 40);
            EXPECT_EQ(t->txHeight, 40);
            EXPECT_EQ(t->txKern, 0);
        } else if (c.boxWidth > 1) {
            EXPECT_LE(width, c.boxWidth);
        } else {
            // At a box width of 1 the text may still be wider than the box. Reaching the smallest
            // txWidth is the end condition, so the measured width is not compared.
            EXPECT_EQ(t->txWidth, 1);
        }
        if (c.fit == 2) EXPECT_EQ(t->txHeight, 40);
        if (c.fit == 3) EXPECT_EQ(t->txKern, -10);
        if (c.fit == 1) EXPECT_LT(t->txHeight, 40);
    }
}

// ---- text entry ----

TEST_F(Entry, LineBreaksFollowTheMode) {
    const uint16_t* rest = nullptr;
    // The carriage return and line feed count as one break; counted separately they would give
    // three lines.
    EXPECT_EQ(enter(u"a\r\nb", 0), 1);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(lineText(0), "a");
    EXPECT_EQ(lineText(1), "b");

    again();
    // In mode 2 a break adds no line to the page. The second newline closes an empty line and
    // stops entry with a result of 1, and both newlines are consumed, so the caller can go on from
    // 'b'.
    EXPECT_EQ(enter(u"a\n\nb", 2, nullptr, &rest), 1);
    EXPECT_EQ(lineText(0), "a");
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(*rest, 'b');  // an empty line ends entry
}

// Style numbers count from 1: ^^5 gives slot 4, and ^^40 is held at the last slot, 31. Symbol
// numbers are added to 0xE800 and held at 255, so 256 and a number too long for an integer both
// give 0xE8FF. A single ^ is plain text, and the && escape leaves no character behind.
TEST_F(Entry, EscapesSetStylesSymbolsAndMargins) {
    struct Case {
        const char16_t* text;
        std::u16string want;
        int slot;  // of the characters entered after the escape, -1 not checked
    } cases[] = {
        {u"^^5ab", u"ab", 4},          {u"^^40ab", u"ab", 31},      {u"^5", u"^5", -1},
        {u"##0", u"\xE800", -1},       {u"##99999999999", u"\xE8FF", -1},
        {u"##256", u"\xE8FF", -1},     {u"&&3z", u"z", -1},
    };
    for (const Case& c : cases) {
        again();
        ASSERT_EQ(enter(c.text, ENTRY_ESCAPES), 1);
        std::u16string got;
        // The codes are read directly here because lineText() would show each symbol as '?'.
        for (TX_CHAR* ch = TENextTXChar(p, te, nullptr); ch && ch->txChar; ch = TENextTXChar(p, te, ch))
            got += char16_t(ch->txChar);
        EXPECT_EQ(got, c.want);
        if (c.slot >= 0)
            for (int i = 0; i < int(c.want.size()); ++i) EXPECT_EQ(TxCGroup(LayoutGetCharAttrRun(p, te, i, 0)), c.slot);
    }
}

TEST_F(Entry, AMarginEscapeSetsTheBoxAroundTheContentInRange) {
    struct Case {
        const char16_t* text;
        int margin;  // -1: as large as the 16-bit fields allow
    } cases[] = {{u"$$5Hi", 4}, {u"$$70000Hi", -1}, {u"$$99999999999Hi", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + 3));
        again();
        GE_RECORD* box = boxText(150, 1, 0);  // a dot inside the text: the content is the text
        box->gSize[1] = 1;
        box->gCrsr[1] = 90;
        te->txFlags &= uint16_t(~TX_GOTEXT);  // free text; the box is only the current graphic
        ASSERT_EQ(enter(c.text, ENTRY_ESCAPES), 1);
        EXPECT_EQ(lineText(0), "$Hi");
        EngineRect t{};
        LayoutGetTEBounds(p, &t, 0, nullptr);
        const int width = t.right - t.left + 1, height = t.bottom - t.top + 1;
        // The margin is one less than the number typed, so $$5 gives 4. The two large numbers do
        // not fit the box's 16-bit fields; for them the test asks only that the box has not
        // wrapped round and still starts at or before the text and exceeds its size.
        if (c.margin >= 0) {
            EXPECT_EQ(box->gCrsr[0], t.left - c.margin);
            EXPECT_EQ(box->gCrsr[1], t.top - c.margin);
            EXPECT_EQ(box->gSize[0], width + c.margin);
            EXPECT_EQ(box->gSize[1], height + c.margin);
        } else {
            EXPECT_GT(int(box->gSize[0]), width);
            EXPECT_GT(int(box->gSize[1]), height);
            EXPECT_LE(int(box->gCrsr[0]), t.left);
            EXPECT_LE(int(box->gCrsr[1]), t.top);
        }
    }
    // The layer's placeholder keeps its place.
    again();
    GE_RECORD* box = boxText(150, 1, 0);
    te->txFlags &= uint16_t(~TX_GOTEXT);
    box->gCode = '?';
    ASSERT_EQ(enter(u"$$5Hi", ENTRY_ESCAPES), 1);
    EXPECT_EQ(box->gCrsr[0], 150);
}

TEST_F(Entry, TabsBackspacesAndTheTabLimit) {
    struct Case {
        int pageInterface;
        int tabs;  // typed
        int want;
    } cases[] = {{0, 20, 16}, {1, 20, 9}};
    // Tabs past the limit are dropped quietly: entry returns 1 although only 16 of the 20, or 9 in
    // page interface mode, reach the line.
    for (const Case& c : cases) {
        again();
        CgSwitches().pageInterfaceMode = c.pageInterface;
        std::u16string t(size_t(c.tabs), u'\t');
        ASSERT_EQ(enter(t, 0), 1);
        EXPECT_EQ(LayoutCountTabs(p), c.want);
        CgSwitches().pageInterfaceMode = 0;
    }
    // A backspace code takes one leading tab away; slot 31 moves back by that tab stop.
    again();
    line("\t\tab");
    te->txIndex = 4;
    p->tabPos[1] = 150;
    p->tabPos[2] = 220;
    // Slots from 8 up are kept in the page's own table, so slot 31 is entry 23. Going from two
    // leading tabs to one moves text from stop 2 at 220 to stop 1 at 150, a shift of -70.
    p->textStyle[31 - 8].txTLXPos = 0;
    // The caret stands after the 'b', yet the code removes a leading tab and no letter. The caret
    // index drops by one so that it stays behind the same letter.
    ASSERT_EQ(enter(u"\b", 0), 1);
    EXPECT_EQ(lineText(0), "\tab");
    EXPECT_EQ(caretIndex(), 3);
    EXPECT_EQ(p->textStyle[31 - 8].txTLXPos, 150 - 220);
    // With 16 leading tabs the stop after the last one is the last stop.
    again();
    line(std::string(17, '\t').c_str());
    // Stops 4 to 15 all lie at 300, so the right shift is 0. A stop index that ran past the array
    // would pick up this value instead and show as another shift.
    p->tabJust[0] = 2;  // lies just after the 16 stops
    p->textStyle[31 - 8].txTLXPos = 0;
    ASSERT_EQ(enter(u"\b", 0), 1);
    EXPECT_EQ(p->textStyle[31 - 8].txTLXPos, 0);
}

TEST_F(Entry, RawTextComposesAccents) {
    CgSettings().ebuTranslate = 1;
    // The literal is split after \xC2 because the 'e' would otherwise be read as a further hex
    // digit. An accent comes before its letter: 0xC2 with e gives 0xE9 and 0xC8 with y gives 0xFF.
    // 0xC2 with x has no composed form and leaves the x alone, and 0x84 enters nothing.
    ASSERT_EQ(enter(u"\xC2" u"e\xC2x\xC8y\x84", ENTRY_RAW), 1);
    TE_RECORD* t = LayoutCurTE(p);
    std::vector<uint16_t> got;
    for (TX_CHAR* ch = TENextTXChar(p, t, nullptr); ch && ch->txChar; ch = TENextTXChar(p, t, ch))
        got.push_back(ch->txChar);
    EXPECT_EQ(got, (std::vector<uint16_t>{0xE9, 'x', 0xFF}));
    // The last two rows are pairs without a composed form; the letter comes back as it was and the
    // accent is dropped.
    struct Pair {
        uint16_t accent, letter, want;
    } pairs[] = {{0xC1, 'a', 0xE0}, {0xC3, 'O', 0xD4}, {0xC4, 'n', 0xF1}, {0xCA, 'A', 0xC5},
                 {0xCB, 'c', 0xE7}, {0xCB, 'e', 'e'},  {0xC5, 'a', 'a'}};
    for (const Pair& c : pairs) EXPECT_EQ(TextComposeAccent(c.accent, c.letter), c.want) << c.accent;
}

TEST_F(Entry, ATagLineGoesToTheTagBufferNotThePage) {
    char tag[TAG_BUFFER_BYTES];
    // The buffer starts full of 'z', so a terminator that was not written would show in the
    // comparison below.
    std::memset(tag, 'z', sizeof tag);
    const uint16_t* rest = nullptr;
    ASSERT_EQ(enter(u"<TAG\nab", 2, tag, &rest), 1);
    EXPECT_STREQ(tag, "<TAG");
    EXPECT_EQ(lineText(0), "ab");
    // A tag line of 300 characters keeps to the buffer.
    std::u16string longTag = u"<" + std::u16string(300, u'T') + u"\n";
    std::memset(tag, 'z', sizeof tag);
    enter(longTag, 2, tag);
    // The tag line has 301 characters with its '<'. It is cut at 260 and still terminated.
    EXPECT_EQ(std::strlen(tag), 260u);
    // A layer without graphics: the margin of mode 2 sets no box.
    again();
    LayoutSetCurGE(p, nullptr);
    EXPECT_EQ(enter(u"<X\ncd", 2, tag), 1);
    EXPECT_EQ(lineText(0), "cd");
}

TEST_F(Entry, ReplaceKeepsTabFieldsUnlessAskedNot) {
    // Three tabs put the text at stop 3, x 250, and three characters reach 310. That is past the
    // right bound of 300, so word wrap is switched off to keep this test to replacement alone.
    p->flags &= uint16_t(~LF_AUTOWW);
    line("\t\t\told");
    ASSERT_EQ(enter(u"new", ENTRY_REPLACE), 1);
    EXPECT_EQ(lineText(0), "\t\t\tnew");
    // Without ENTRY_NO_TABS only the field after the tabs is replaced; with it the leading tabs go
    // too.
    ASSERT_EQ(enter(u"new", ENTRY_REPLACE | ENTRY_NO_TABS), 1);
    EXPECT_EQ(lineText(0), "new");
}

TEST_F(Entry, TheKeyboardLayoutFollowsTheCharacter) {
    CgSettings().enableMultipleLanguages = 1;
    locales.inputCharset = 129;  // character set 128 + 1
    locales.inputLayout = 0x0411;
    ASSERT_EQ(enter(u"a\x93\xFA", 0), 1);
    // Two characters above 0x7F ask for the layout but it is activated once, since the second
    // finds it active. The 'a' asks for none and keeps font 1.
    EXPECT_EQ(locales.activated, (std::vector<uint32_t>{0x0411}));
    EXPECT_EQ(LayoutGetCharAttrRun(p, te, 0, 0)->txFont, 1);
    EXPECT_EQ(LayoutGetCharAttrRun(p, te, 1, 0)->txFont, 101);  // the character set's font code
    // Without the setting nothing switches.
    CgSettings().enableMultipleLanguages = 0;
    locales.activated.clear();
    // The starting layout is put back so that the character would need a switch, which makes an
    // empty list mean something.
    locales.active = 0x0409;
    enter(u"\x93", 0);
    EXPECT_TRUE(locales.activated.empty());
}

TEST_F(Entry, APoolFullMidStringStopsAfterTheRefusedCharacter) {
    leaveOneCell();
    const uint16_t* rest = nullptr;
    EXPECT_EQ(enter(u"abc", ENTRY_NO_COMPACT, nullptr, &rest), 0);  // compaction would take back the filler
    // The 'a' takes the last cell and the 'b' is refused. The pointer stands at 'c', index 2, so
    // the refused character is already consumed and a caller that goes on from here does not meet
    // it again.
    EXPECT_EQ(rest, codes.data() + 2);
    EXPECT_EQ(lineText(0), "a");
}

// ---- typing and deletion ----

TEST_F(Entry, TypingSkipsZeroAndRotatedText) {
    EXPECT_EQ(EditTypeChar(p, 0), 0);
    te->txFlags |= 1u << 7;  // an angle
    EXPECT_EQ(EditTypeChar(p, 'a'), 0);
    // This clears all bits from 7 up, which takes the angle back to zero, and typing works again.
    te->txFlags &= 0x7F;
    EXPECT_EQ(EditTypeChar(p, 'a'), 1);
    EXPECT_EQ(lineText(0), "a");
}

TEST_F(Entry, BackspaceJoinsLinesOnlyWithWordWrap) {
    lines({"one", "two"});
    select(0, 0);
    // At the start of the first line there is nothing before the caret and no line to join, so the
    // page stays as it is.
    EditDeleteChar(p, 0, 1);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(lineText(0), "one");
    select(1, 0);
    p->flags &= uint16_t(~LF_AUTOWW);
    EditDeleteChar(p, 0, 1);
    EXPECT_EQ(lineCount(), 2);
    p->flags |= LF_AUTOWW;
    EditDeleteChar(p, 0, 1);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(lineText(0), "onetwo");
    // The caret stands where the lines met, after the three letters of "one", so the next
    // backspace removes the 'e'.
    EXPECT_EQ(caretIndex(), 3);
    EditDeleteChar(p, 0, 1);
    EXPECT_EQ(lineText(0), "ontwo");
    EXPECT_EQ(caretIndex(), 2);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(Entry, BackspaceShiftsTheRestOfTheFieldAndRendersOnlyTheStrip) {
    type("abcde");
    select(0, 2);
    // Typing has rendered as well, so its calls are dropped before the deletion is measured.
    renders().clear();
    EditDeleteChar(p, 0, 1);
    EXPECT_EQ(lineText(0), "acde");
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(renders()[0].mode, 5);
    // The line covered 100 to 199. With 'b' gone the rest moves 20 pixels left as it stands, and
    // only the strip from 180 to 199 needs new content.
    EXPECT_EQ(renders()[0].rect.left, 180);  // the last 20 pixels of the old line
    EXPECT_EQ(renders()[0].rect.right, 199);
    // A right-aligned field redraws the element.
    p->tabJust[0] = 2;
    select(0, 2);
    renders().clear();
    EditDeleteChar(p, 0, 1);
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(renders()[0].mode, 3);
}

TEST_F(Entry, ATypedCharacterShiftsTheTailAndRedrawsTheLineItNowFills) {
    // Inside the line: the tail moves right, the strip it leaves is rendered,
    // and the line's new area is queued; at the end only the line is queued.
    struct Case {
        int caret;
        const char* text;
        int stripLeft;  // -1: no strip
    } cases[] = {{1, "aXbc", 120}, {3, "abcX", -1}};
    for (const Case& c : cases) {
        again();
        type("abc");
        select(0, c.caret);
        renders().clear();
        ASSERT_EQ(EditTypeChar(p, 'X'), 1);
        EXPECT_EQ(lineText(0), c.text);
        EngineRect line{};
        // The bounds are read after typing, so they are the line's new area, which reaches at
        // least to 179 for four characters.
        LayoutGetTEBounds(p, &line, BOUNDS_EXTENTS, nullptr);
        std::vector<RenderCall> got = renders();
        ASSERT_FALSE(got.empty()) << c.text;
        if (c.stripLeft >= 0) {
            EXPECT_EQ(got[0].mode, 5) << c.text;
            EXPECT_EQ(got[0].rect.left, c.stripLeft);
            EXPECT_EQ(got[0].rect.right, c.stripLeft + 19);
            // The strip is taken off this copy of the list, so the calls left over must all be
            // flushes of the whole line. Two of them remain after a strip and one when the
            // character was added at the end.
            got.erase(got.begin());
        }
        for (const RenderCall& r : got) {
            EXPECT_EQ(r.mode, REDRAW_FLUSH) << c.text;
            EXPECT_EQ(r.rect.left, line.left) << c.text;
            EXPECT_EQ(r.rect.right, line.right) << c.text;
            EXPECT_EQ(r.rect.top, line.top) << c.text;
            EXPECT_EQ(r.rect.bottom, line.bottom) << c.text;
        }
        EXPECT_EQ(got.size(), c.stripLeft >= 0 ? 2u : 1u) << c.text;
        EXPECT_GE(line.right, 100 + 4 * 20 - 1);
    }
}

TEST_F(Entry, DeletingASelectionAcrossLinesJoinsTheFirstAndLast) {
    lines({"alpha", "beta", "gamma"});
    EditorState& s = CgEditorState();
    select(0, 2);
    s.selStart.elementIndex = 0;
    s.selStart.charIndex = 2;
    // The end index is exclusive: "al" is kept from the first line and "ma" from the last, and the
    // middle line goes entirely. Both ends are filled in before the selection is switched on.
    s.selEnd.elementIndex = 2;
    s.selEnd.charIndex = 3;
    LayoutSetPickSelect(p);
    EditDeleteSelection(p);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(lineText(0), "alma");
    EXPECT_FALSE(LayoutGetPickSelect(p));
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    // Typing replaces a selection in one line.
    select(0, 1);
    s.selStart.elementIndex = s.selEnd.elementIndex = 0;
    s.selStart.charIndex = 1;
    // Characters 1 and 2 of "alma" are selected, so the typed X takes the place of "lm".
    s.selEnd.charIndex = 3;
    LayoutSetPickSelect(p);
    ASSERT_EQ(EditTypeChar(p, 'X'), 1);
    EXPECT_EQ(lineText(0), "aXa");
}

}  // namespace

namespace {

TEST_F(Entry, ComposedDoubleByteTextEntersOneCodePerCharacter) {
    // The bytes an input method hands over under code page 932, joined and entered.
    FontTableSetLeadByteTest([](uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 1 : 0; });
    CgSwitches().dbcsMode = 1;
    uint16_t* wide = TextToWideChars("\x93\xFA\x96\x7B");
    ASSERT_NE(wide, nullptr);
    // Entry moves the pointer it is given, so it gets a copy; the original is needed to free the
    // buffer.
    const uint16_t* s = wide;
    EXPECT_EQ(TextEntryInput(p, &s, nullptr, 0, nullptr), 1);
    CgMemFree(wide);
    // This fixture's own SetUp and TearDown touch neither dbcsMode nor the lead byte test, so both
    // are put back here or later tests would join bytes as well.
    CgSwitches().dbcsMode = 0;
    FontTableSetLeadByteTest(nullptr);
    std::vector<uint16_t> got;
    for (TX_CHAR* ch = TENextTXChar(p, te, nullptr); ch && ch->txChar; ch = TENextTXChar(p, te, ch))
        got.push_back(ch->txChar);
    EXPECT_EQ(got, (std::vector<uint16_t>{0x93FA, 0x967B}));
}

}  // namespace
