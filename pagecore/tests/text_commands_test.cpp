// The text-mode command handler and the text drags on a page of typed lines:
// the engine's text clipboard and line breaks keep every character, caret and
// page moves, line moves and nudges, tabs, style slots, re-pouring a box, and
// the size, angle and layer drags of the current line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit/text_get_element_chars.h"
#include "edit_object.h"
#include "edit_text.h"
#include "edit_update.h"
#include "editor_fixture.h"
#include "editor_markers.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

using namespace pagetest;

namespace {

// Drives the editor as the window code would: commands go in as key codes, drags as a press, a
// move and a release, and the results are read back from the layout. The editor state, settings
// and hooks are global, so whatever a test changes there has to be put back.
class TextCommands : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The line lock is a global setting; it is saved before it is switched off, so that the
        // tests begin unlocked and the old value can return.
        savedLocked = CgSettings().cgFlags[1];
        CgSettings().cgFlags[1] = 0;
        // The value -1 stands for no grip under the mouse; a drag test sets its own hit code.
        s().hitCode = -1;
        s().gripPointIndex = -1;
    }
    void TearDown() override {
        CgSettings().cgFlags[1] = savedLocked;
        // A test may install hooks, and they must be gone before the next one runs.
        EditTextHooksGet() = EditTextHooks{};
        EditorTest::TearDown();
    }
    EditorState& s() { return CgEditorState(); }

    // A command as the key dispatch sends it: inside the update bracket.
    void key(int code) {
        EditUpdateScope bracket(0);
        EditTextKey(p, code);
    }
    // Reads up to the end character, with a limit so that a line without one cannot loop forever.
    // Characters above 127 come out as '?', so tests of special characters read them directly.
    std::string text(int index) {
        std::string out;
        TE_RECORD* t = LayoutGetTEByIndex(p, index);
        if (!t) return "<none>";
        for (int i = 0; i < 32000; ++i) {
            const uint16_t c = TEGetCharAt(p, t, i);
            if (!c) break;
            out += c < 128 ? char(c) : '?';
        }
        return out;
    }
    int lineCount() { return LayoutLastTEIndex(p) + 1; }
    size_t layerChars() {
        size_t n = 0;
        for (int i = 0; i < lineCount(); ++i) n += text(i).size();
        return n;
    }
    // Gives the baselines of the current layer in index order, so a move that re-sorts the lines
    // also shows here as a changed order.
    std::vector<int> bases() {
        std::vector<int> v;
        for (int i = 0; i < lineCount(); ++i) v.push_back(LayoutGetTEByIndex(p, i)->txBase);
        return v;
    }
    // Characters first..last of element index picked (the caret at last).
    void pick(int firstElement, int firstChar, int lastElement, int lastChar) {
        // The caret goes to the far end first, and the selection is then extended to the first
        // position.
        select(lastElement, lastChar);
        EditSetTextSelection(p, firstElement, firstChar, SEL_EXTEND);
    }
    // The last piece is cut to reach the exact length. The piece must not be empty when a length
    // is asked for, or the loop would not end.
    static std::string repeat(const std::string& piece, size_t length) {
        std::string out;
        while (out.size() < length) out += piece;
        out.resize(length);
        return out;
    }
    // Records lie a fixed number of bytes apart in the clipboard memory; this refers to them in
    // place and copies nothing.
    const CharTransferRecord& record(int i) {
        return *reinterpret_cast<const CharTransferRecord*>(s().textClipboard + size_t(i) * CHAR_TRANSFER_BYTES);
    }
    // Page and client point get the same numbers, so distances in the tests count directly as page
    // pixels.
    void point(int x, int y) {
        s().pagePoint[0] = s().clientPoint[0] = x;
        s().pagePoint[1] = s().clientPoint[1] = y;
    }
    // A drag of the current line by the grip hit from one point to another.
    void drag(int hit, int x0, int y0, int x1, int y1, int shift = 0, int ctrl = 0) {
        // The hit code and the first point must be set before the start, which chooses the
        // operation and takes the starting values from them.
        s().hitCode = hit;
        point(x0, y0);
        EditTextDragStart(shift, ctrl);
        point(x1, y1);
        EditTextDragMove(shift, ctrl);
        EditTextDragEnd(1);
    }

    uint8_t savedLocked = 0;
};

// ---- the engine's text clipboard and line breaks keep every character ----

TEST_F(TextCommands, CutAndPasteOfALongLineKeepsEveryCharacter) {
    const std::string big = repeat("abcdefg", 700);
    lines({big, "B"});
    select(0, 0);
    key(2211);  // cut: the line goes, its text into the clipboard
    ASSERT_EQ(lineCount(), 1);
    EXPECT_EQ(s().textClipboardCount, 700);
    // After the cut the one remaining line is "B", so the paste at its start puts the 700
    // characters in front of that letter.
    select(0, 0);
    key(1192);
    EXPECT_EQ(text(0), big + "B");
    // A result of 0 means that the stored count of cells agrees with what the lines really hold;
    // most edits below end with this check.
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(TextCommands, EnterWithWordWrapCarriesTheWholeRestOfTheLine) {
    const std::string big = repeat("0123456789", 700);
    lines({big});
    p->flags |= LF_AUTOWW;
    // With the caret at 100 the break leaves 100 characters in place and has to carry the other
    // 600 to the new line.
    select(0, 100);
    key(13);
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(text(0), big.substr(0, 100));
    EXPECT_EQ(text(1), big.substr(100));
    EXPECT_EQ(caretIndex(), 0);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(TextCommands, AppendingGrowsTheClipboardToHoldWhatItAlreadyHad) {
    lines({"ab", repeat("a", 500), repeat("b", 500), repeat("c", 500)});
    select(0, 0);
    key(1191);  // copy without a selection: the current line
    ASSERT_EQ(s().textClipboardCount, 2);
    // The clipboard holds two characters at this point and is about to take some 1500 more, so it
    // has to grow without losing the first two.
    pick(1, 0, 3, 500);
    // Three lines of 500 after the two: with the separators between them.
    EXPECT_EQ(EditCopyText(p, 1, 0), 2 + 501 + 501 + 500);
    EXPECT_EQ(record(0).code, 'a');
    EXPECT_EQ(record(1).code, 'b');
    // The old text takes 0 and 1, the a's 2 to 501, a space 502, the b's 503 to 1002, another
    // space 1003 and the c's 1004 to 1503. The end record at 1504 is not part of the count.
    EXPECT_EQ(record(2).code, 'a');
    EXPECT_EQ(record(502).code, ' ');
    EXPECT_EQ(record(503).code, 'b');
    EXPECT_EQ(record(1503).code, 'c');
    EXPECT_EQ(record(1504).code, 0);  // the end record
}

TEST_F(TextCommands, CopyOfAPickedRangeTakesOnlyThePickedCharactersAndBreaksLinesAtHardBreaks) {
    lines({"hello world", "second", "third"});
    select(0);
    LayoutSetCharWidth(p, LayoutCountChars(p), -1);  // a hard line break after the first line
    // The pick starts at the w of "world" and ends before the fourth character of "third". A hard
    // break is copied as a carriage return and line feed, while the soft end of "second" becomes
    // one space.
    pick(0, 6, 2, 3);
    const int n = EditCopyText(p, 0, 0);
    std::string got;
    for (int i = 0; i < n; ++i) got += char(record(i).code);
    EXPECT_EQ(got, std::string("world\r\nsecond thi"));
}

TEST_F(TextCommands, ALineBreakThatWouldNotFitIsRefusedWithoutAChange) {
    lines({"first", "last"});
    // A baseline of 470 leaves no room below it on a still page, so the break must be refused
    // before any text has been moved.
    LayoutGetTEByIndex(p, 1)->txBase = 470;
    select(1, 2);
    p->flags |= LF_AUTOWW;
    key(13);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(text(1), "last");
    // On a roll the line is made.
    p->pTYPE = 1;
    select(1, 2);
    key(13);
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(text(1), "la");
    EXPECT_EQ(text(2), "st");
}

TEST_F(TextCommands, CopyPasteDuplicatesAndCtrlSlashSwapsTheTwoLines) {
    for (bool openLineFirst : {false, true}) {
        SCOPED_TRACE(openLineFirst ? "after opening a line" : "plain");
        // Both rounds share one page, so the lines of the first are cut away before the second
        // starts. The last line cannot be removed and is emptied instead.
        while (lineCount() > 1) {
            select(lineCount() - 1);
            key(2211);
        }
        select(0);
        key(2211);  // the only line: emptied
        ASSERT_EQ(text(0), "");
        lines({"alpha", "beta"});
        select(0, 0);
        key(1191);
        select(1, 0);
        if (openLineFirst) {
            key(1210);  // an empty line above "beta" (the pool is compacted)
            ASSERT_EQ(lineCount(), 3);
            ASSERT_EQ(text(1), "");
        }
        // The paste goes into the current line: an empty opened line becomes "alpha", while at the
        // start of "beta" it gives "alphabeta".
        key(1192);
        const int pasted = currentIndex();
        EXPECT_EQ(text(pasted), openLineFirst ? "alpha" : "alphabeta");
        // The two baselines are read before the swap, since afterwards the lines change places in
        // the index order.
        const int a = LayoutGetTEByIndex(p, 0)->txBase, b = LayoutGetTEByIndex(p, pasted)->txBase;
        key(1147);
        // Sorted by baseline again: the pasted line is now first.
        EXPECT_EQ(text(0), openLineFirst ? "alpha" : "alphabeta");
        EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txBase, a);
        EXPECT_EQ(LayoutCurTE(p)->txBase, a);
        bool found = false;
        // Text alone would not do, because after opening a line both lines read "alpha"; the
        // remembered line has to be found at the pasted line's old baseline.
        for (int i = 0; i < lineCount(); ++i) found |= text(i) == "alpha" && LayoutGetTEByIndex(p, i)->txBase == b;
        EXPECT_TRUE(found);
        EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    }
}

TEST_F(TextCommands, CtrlSlashWithoutARememberedLineBeeps) {
    lines({"a", "b"});
    pick(0, 0, 0, 1);
    key(1191);  // a copy with a selection remembers no line
    key(1147);
    EXPECT_EQ(host.beeps, 1);
    // The baselines 100 and 150 are the ones the lines were typed at, so the refused swap moved
    // nothing.
    EXPECT_EQ(bases(), (std::vector<int>{100, 150}));
}

TEST_F(TextCommands, PasteOfAnEmptyClipboardBeeps) {
    lines({"a"});
    key(1192);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(text(0), "a");
}

// ---- caret, page and line moves ----

TEST_F(TextCommands, CaretWrapsBetweenLinesOnlyWithWordWrap) {
    lines({"abc", "de"});
    struct Case {
        bool wrap;
        int line, caret, code, wantLine, wantCaret;
    } cases[] = {
        {true, 1, 0, 1203, 0, 3}, {false, 1, 0, 1203, 1, 0}, {true, 0, 3, 1205, 1, 0},
        {false, 0, 3, 1205, 0, 3}, {true, 1, 2, 1205, 1, 2}, {true, 0, 1, 1203, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line << " caret " << c.caret << " code " << c.code);
        p->flags = uint16_t(c.wrap ? (p->flags | LF_AUTOWW) : (p->flags & ~LF_AUTOWW));
        select(c.line, c.caret);
        key(c.code);
        EXPECT_EQ(currentIndex(), c.wantLine);
        EXPECT_EQ(caretIndex(), c.wantCaret);
    }
}

TEST_F(TextCommands, PageDownGoesToTheFirstLineAtOrPastTheNextScreenPage) {
    lines({"a", "b", "c", "d"});
    LayoutGetTEByIndex(p, 1)->txBase = 300;
    LayoutGetTEByIndex(p, 2)->txBase = 500;
    LayoutGetTEByIndex(p, 3)->txBase = 1100;
    select(0);
    // From 100 the target is 586, rounded down to 486, the start of a screen page. The line at 300
    // lies before that, so the first one to reach it is at 500.
    key(1209);
    EXPECT_EQ(currentIndex(), 2);
    key(1209);  // 500 + 486 rounds down to 972: the line at 1100
    EXPECT_EQ(currentIndex(), 3);
    // Going up uses the same search: 1100 - 486 = 614 rounds down to 486, and the line at 500 is
    // again the first at or past it.
    key(1201);  // 1100 - 486 rounds down to 486
    EXPECT_EQ(currentIndex(), 2);
    key(1209);
    key(1209);  // past the last: the last
    EXPECT_EQ(currentIndex(), 3);
}

TEST_F(TextCommands, LineStepsRefuseToLeaveTheirRange) {
    lines({"a", "b"});
    // Codes 1240 and 1241 move by 1, 1230 and 1231 by 10. On a roll 32590 + 10 is refused while
    // 32000 + 1 passes, and on the still page 480 + 10 is refused. A refused step beeps and leaves
    // the baseline unchanged, not moved part of the way.
    struct Case {
        int type, line, base, code, beeps, wantBase;
    } cases[] = {
        {0, 0, 100, 1240, 0, 99},       // Shift with up: 1
        {0, 0, 100, 1230, 0, 90},       // Ctrl with up: 10
        {1, 1, 32590, 1231, 1, 32590},  // near the coordinate limit on a roll
        {1, 1, 32000, 1241, 0, 32001},
        {0, 1, 480, 1231, 1, 480},      // would leave the still page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " base " << c.base);
        p->pTYPE = uint16_t(c.type);
        host.beeps = 0;
        select(c.line)->txBase = int16_t(c.base);
        key(c.code);
        EXPECT_EQ(host.beeps, c.beeps);
        EXPECT_EQ(LayoutCurTE(p)->txBase, c.wantBase);
    }
    // A line whose top is already at the page top cannot go up by one.
    select(0)->txBase = 100;
    int top = 0;
    // The distance from baseline to top depends on the font, so it is measured and the line then
    // placed with its top at 0: if the top were 70 at baseline 100, the new baseline would be 30.
    TEGetCharPosition(p, LayoutCurTE(p), 0, nullptr, &top);
    select(0)->txBase = int16_t(100 - top);
    host.beeps = 0;
    key(1240);
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(TextCommands, LockedLinesMoveTheLinesBelowWithAMovedLine) {
    lines({"a", "b", "c"});
    // With the lock on, the lines below keep their distance, so one pixel down for the first moves
    // all three. Without it just the current line goes to 102.
    CgSettings().cgFlags[1] = 1;
    select(0);
    key(1241);
    EXPECT_EQ(bases(), (std::vector<int>{101, 151, 201}));
    CgSettings().cgFlags[1] = 0;
    key(1241);
    EXPECT_EQ(bases(), (std::vector<int>{102, 151, 201}));
}

TEST_F(TextCommands, NudgesPlaceALineByPositionAndShiftTabToggles) {
    lines({"a\tb"});
    // The position 40 is planted to show that a tab-placed line does not use it: the first nudge
    // begins at 0 and ends at -1.
    te->txTLXPos = 40;
    key(2957);  // Alt+Left on a tab-placed line
    EXPECT_TRUE(te->txFlags & TX_TABLESS);
    EXPECT_EQ(te->txTLXPos, -1);
    // This nudge goes 10 to the right, from -1 to 9, and now counts from the stored position
    // because the line is already placed by it.
    key(2945);
    EXPECT_EQ(te->txTLXPos, 9);
    key(2959);  // Alt+Down
    EXPECT_EQ(te->txBase, 101);
    // Back to tabs the position is reset to 0, so that no old offset returns when the flag is set
    // again.
    key(1148);
    EXPECT_FALSE(te->txFlags & TX_TABLESS);
    EXPECT_EQ(te->txTLXPos, 0);
    key(1148);
    EXPECT_TRUE(te->txFlags & TX_TABLESS);
}

TEST_F(TextCommands, TabStopsAtNineTabs) {
    lines({"ab"});
    select(0, 1);
    // Twelve presses are more than the limit of nine; the last three must add nothing. The tabs go
    // in at the caret, between a and b.
    for (int i = 0; i < 12; ++i) key(9);
    EXPECT_EQ(LayoutCountTabs(p), 9);
    EXPECT_EQ(text(0), "a\t\t\t\t\t\t\t\t\tb");
}

TEST_F(TextCommands, SymbolsAreEnteredInThePrivateRange) {
    lines({""});
    s().chosenSymbol = 5;
    key(1173);
    // The chosen symbol is added to 0xE800, so number 5 is stored as 0xE805.
    EXPECT_EQ(TEGetCharAt(p, te, 0), 0xE805);
}

TEST_F(TextCommands, RemovingAScreenPageTakesTheLinesStrictlyInsideAndKeepsOne) {
    lines({"a", "b", "c", "d"});
    LayoutGetTEByIndex(p, 0)->txBase = 486;   // on the boundary: stays
    LayoutGetTEByIndex(p, 1)->txBase = 600;
    LayoutGetTEByIndex(p, 2)->txBase = 700;
    LayoutGetTEByIndex(p, 3)->txBase = 1000;  // the next screen page
    // The current line at 600 selects the screen page from 486 to 972. The lines at 600 and 700
    // go, the ones at 486 and 1000 stay.
    select(1);
    key(3211);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(text(0), "a");
    EXPECT_EQ(text(1), "d");
    // The layer's only line stays.
    while (lineCount() > 1) {
        select(1);
        key(2211);
    }
    // This line lies inside the first screen page and would be removed by the same rule, but a
    // layer must keep one line.
    select(0)->txBase = 100;
    key(3211);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(text(0), "a");
}

TEST_F(TextCommands, ApplyLeadingStacksEachLineBelowThePreviousBottom) {
    lines({"a", "b", "c"});
    LayoutGetTEByIndex(p, 0)->txLeading = 3;
    LayoutGetTEByIndex(p, 1)->txLeading = 7;
    // The third line starts far below the others to show that the command also closes gaps and
    // does not just push lines down.
    LayoutGetTEByIndex(p, 2)->txBase = 400;
    select(0);
    key(1065);
    std::vector<EngineRect> r;
    for (int i = 0; i < 3; ++i) {
        // The bounds are taken from the current line, so each line has to be selected before it is
        // measured.
        select(i);
        EngineRect b{};
        LayoutGetTEBounds(p, &b, 1, nullptr);
        r.push_back(b);
    }
    // The distance comes from the leading of the line above: 3 below the first, 7 below the
    // second, plus one pixel because the bottom row still belongs to that line.
    EXPECT_EQ(r[1].top, r[0].bottom + 3 + 1);
    EXPECT_EQ(r[2].top, r[1].bottom + 7 + 1);
}

TEST_F(TextCommands, OpeningALineKeepsTheCaretColumn) {
    lines({"a", "\t\tbc"});
    // The caret stands behind two tabs and the b. The new line gets the two leading tabs but no
    // text, so its caret can go no further than 2.
    select(1, 3);
    key(1210);
    ASSERT_EQ(lineCount(), 3);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(text(1), "\t\t");
    EXPECT_EQ(caretIndex(), 2);
    EXPECT_EQ(text(2), "\t\tbc");
    EXPECT_LT(LayoutGetTEByIndex(p, 1)->txBase, LayoutGetTEByIndex(p, 2)->txBase);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(TextCommands, ContinuingACrawlCopiesTheFirstScreenPageOfLayersZeroToEight) {
    p->pTYPE = 2;
    p->pFLAGS |= 0x200;
    lines({"one", "two"});
    LayoutGetTEByIndex(p, 1)->txBase = 900;  // k = 900 / 486 + 1 = 2
    p->xLayer = 9;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    // Layer 9 may have no current line; the test then goes back to layer 0, so that there is one
    // before the command runs.
    if (!LayoutCurTE(p)) {
        p->xLayer = 0;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    }
    // The line count of layer 9 is taken beforehand, because the copy covers layers 0 to 8 and
    // must leave this one alone.
    const int layer9Before = [&] {
        p->xLayer = 9;
        const int n = LayoutLastTEIndex(p) + 1;
        p->xLayer = 0;
        return n;
    }();
    p->xLayer = 0;
    select(1);
    key(2940);
    // The command works through several layers, so the layer is set again before the result is
    // read.
    p->xLayer = 0;
    ASSERT_EQ(lineCount(), 3);
    EXPECT_EQ(text(2), "one");
    // The first line at 100 lies in the first screen page and is copied two pages down, to 972 +
    // 100 = 1072. The one at 900 is past that page and is not copied.
    EXPECT_EQ(LayoutGetTEByIndex(p, 2)->txBase, 2 * 486 + 100);
    p->xLayer = 9;
    EXPECT_EQ(LayoutLastTEIndex(p) + 1, layer9Before);
    p->xLayer = 0;
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

// ---- style slots ----

TEST_F(TextCommands, StyleButtonsGiveEveryVisitedRunTheirSlot) {
    lines({"abcd"});
    pick(0, 1, 0, 3);
    LayoutMergeAttrRuns(p, 1, 1, 3);  // the runs of the range, as a mouse selection leaves them
    // The slot is the code less 2001, so 2005 gives slot 4. The pick ends before character 3, and
    // character 0 must keep slot 0.
    key(2005);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(TxCGroup(LayoutGetCharAttrRun(p, te, i, 0)), 4) << i;
    EXPECT_EQ(TxCGroup(LayoutGetCharAttrRun(p, te, 0, 0)), 0);
}

TEST_F(TextCommands, AStyleOfAnotherKindIsRefusedWithAPickSelection) {
    lines({"abcd"});
    // The page's own styles start at slot 8, hence the index 19 - 8. The code 2020 below asks for
    // this slot 19.
    p->textStyle[19 - 8].txSCaps |= TX_NEWSTYLE;  // slot 19 has an extended style, the line none
    pick(0, 0, 0, 2);
    LayoutMergeAttrRuns(p, 1, 0, 2);
    key(2020);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(TxCGroup(LayoutGetCharAttrRun(p, te, 0, 0)), 0);
    // Without a selection it applies.
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    // The kinds still differ, so it is the missing selection alone that makes the style fit.
    EXPECT_EQ(EditTextStyleFits(p, 19), 1);
}

// ---- re-pouring a box ----

class BoxRewrap : public TextCommands {
protected:
    // The current graphic made a text box over the page with lines of attached text.
    void box(const std::vector<std::string>& texts, bool hardBreaks) {
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        ASSERT_NE(ge, nullptr);
        LayoutSetCurGE(p, ge);
        GESetPrimitive(p, GE_TEXTBOX, nullptr, ge, 1);
        ge->gCode = 1;
        ge->gCrsr[0] = 0, ge->gCrsr[1] = 0;
        ge->gSize[0] = 720, ge->gSize[1] = int16_t(p->pYLINES);
        // The model is a copy of the current line, so attaching the text does not work from the
        // record it may be changing.
        TE_RECORD model = *LayoutCurTE(p);
        ASSERT_EQ(EditAttachTextToGraphic(p, &model), 1);
        // The swap makes the box's own lines the current ones. The fixture's line still points to
        // the free text until it is fetched again, and the typed lines have to come after this.
        LayoutSwapGEText(p, 1);
        te = LayoutCurTE(p);
        ASSERT_TRUE(te->txFlags & TX_GOTEXT);
        p->pInputMode = EDIT_INPUT_ATTACHED;
        lines(texts);
        // The last line gets no hard break, since nothing follows it inside the box.
        if (hardBreaks)
            for (int i = 0; i + 1 < int(texts.size()); ++i) {
                select(i);
                LayoutSetCharWidth(p, LayoutCountChars(p), -1);
            }
        select(0);
    }
    // Joins the lines without separators, so a test can tell whether text was lost however the
    // pour has divided it.
    std::string all() {
        std::string out;
        for (int i = 0; i < lineCount(); ++i) out += text(i);
        return out;
    }
};

TEST_F(BoxRewrap, ABoxOfSixHundredCharactersIsPouredWhole) {
    std::vector<std::string> texts;
    for (char c : {'a', 'b', 'c'}) texts.push_back(repeat(std::string(1, c), 200));
    box(texts, true);
    for (int i = 0; i < 3; ++i) {
        select(i);
        // A width of 1 per character lets 200 of them fit easily into the 720 pixels of the box,
        // so the lines break at the hard breaks and not at the right edge.
        for (int k = 0; k < 200; ++k) LayoutSetCharWidth(p, k, 1);
    }
    ASSERT_EQ(EditRewrapSelection(p), 1);
    EXPECT_EQ(all(), texts[0] + texts[1] + texts[2]);
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(BoxRewrap, APourStopsAtTheFirstLineThatDoesNotFitAndKeepsWhatWasPoured) {
    // The page height must be set before the box is made, because the box takes its own height
    // from it.
    p->pYLINES = 100;
    box({"one", "two", "three", "four"}, true);
    ASSERT_EQ(EditRewrapSelection(p), 1);
    // Two lines fit into 100 pixels and the third does not. The pour still reports 1, as what was
    // placed counts.
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(text(0), "one");
    EXPECT_EQ(text(1), "two");
    EXPECT_GE(host.beeps, 1);
}

TEST_F(BoxRewrap, ABoxDraggedByAHandleIsReshapedAndItsTextPouredAgain) {
    box({"one", "two"}, true);
    GE_RECORD* ge = LayoutCurGE(p);
    ge->gSize[1] = 300;
    drag(MARK_BOTTOM, 360, 300, 360, 200);  // the bottom edge up by 100
    EXPECT_EQ(ge->gCrsr[1], 0);
    EXPECT_EQ(all(), "onetwo");
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txBase, 31) << "the first line's baseline from its font";
    EXPECT_EQ(s().dragOp, 0);
    // Handle drags never leave a box smaller than 4 pixels.
    drag(MARK_RIGHT, 720, 100, -500, 100);
    EXPECT_GE(ge->gSize[0], 4);
    EXPECT_EQ(all(), "onetwo");
}

TEST_F(BoxRewrap, PickedFreeLinesArePouredBackIntoTheirOwnLines) {
    lines({"alpha", "beta", "gamma", "delta"});
    select(0);
    LayoutSetCharWidth(p, LayoutCountChars(p), -1);
    p->pInputMode = EDIT_INPUT_FREE_TEXT;
    // The pick begins inside "alpha" and ends inside "gamma", but whole lines are poured.
    pick(0, 2, 2, 1);
    ASSERT_EQ(EditRewrapSelection(p), 1);
    EXPECT_EQ(lineCount(), 4);
    EXPECT_EQ(text(0), "alpha");
    // There is no hard break after "beta", so "gamma" runs on behind it. Its own line is left
    // empty and not removed, which keeps the count at four.
    EXPECT_EQ(text(1), "betagamma");
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(text(3), "delta") << "a line after the range is left alone";
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

// Continuing a crawl copies a box of the first screen page with its text: the
// copy's lines have characters of their own.
TEST_F(BoxRewrap, ContinuingACrawlCopiesABoxWithItsText) {
    box({"hello", "box"}, true);
    GE_RECORD* source = LayoutCurGE(p);
    source->gSize[1] = 200;
    // The index is kept because the command adds records; the source is fetched again by it
    // afterwards instead of through the old pointer.
    const int sourceIndex = p->GEIndex[p->xLayer];
    p->pTYPE = 2;
    p->pFLAGS |= 0x200;
    key(2940);
    // The box's text is put back first, so that the lines of both boxes can be followed through
    // their own chains.
    LayoutSwapGEText(p, 0);
    const int last = LayoutLastGEIndex(p);
    ASSERT_GT(last, sourceIndex);
    GE_RECORD* copy = LayoutGetGEByIndex(p, last);
    source = LayoutGetGEByIndex(p, sourceIndex);
    ASSERT_EQ(GePrimitive(copy), GE_TEXTBOX);
    EXPECT_EQ(copy->gCrsr[1], source->gCrsr[1] + p->pYLINES);
    auto boxText = [&](GE_RECORD* ge) {
        std::vector<std::string> out;
        // The lines of a box are linked by index, and -1 ends the chain.
        for (int i = ge->TEFirst; i != -1; i = LayoutRec<TE_RECORD>(p, i)->txTENext)
            out.push_back(textOf(p, LayoutRec<TE_RECORD>(p, i)));
        return out;
    };
    EXPECT_EQ(boxText(copy), (std::vector<std::string>{"hello", "box"}));
    EXPECT_EQ(boxText(source), (std::vector<std::string>{"hello", "box"}));
    EXPECT_NE(copy->TEFirst, source->TEFirst);
    // Different first lines are not enough: if the copies shared their characters, an edit in one
    // box would change the other.
    EXPECT_NE(LayoutRec<TE_RECORD>(p, copy->TEFirst)->txFirst, LayoutRec<TE_RECORD>(p, source->TEFirst)->txFirst);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

// A line break at the end of the picked lines goes on into the line that follows
// them (its caret after its leading tabs); no empty line is put in between.
class TextRewrap : public BoxRewrap {};

TEST_F(TextRewrap, FreeTextPoursIntoFollowingElement) {
    lines({"alpha", "beta", "\tgamma", "delta"});
    // The three breaks include one after "beta", the last picked line; it is this one that leads
    // the pour past the selection.
    for (int i : {0, 1, 2}) {
        select(i);
        LayoutSetCharWidth(p, LayoutCountChars(p), -1);
    }
    p->pInputMode = EDIT_INPUT_FREE_TEXT;
    pick(0, 1, 1, 2);
    ASSERT_EQ(EditRewrapSelection(p), 1);
    EXPECT_EQ(lineCount(), 4);
    EXPECT_EQ(text(0), "alpha");
    EXPECT_EQ(text(1), "beta");
    EXPECT_EQ(text(2), "\tgamma");
    EXPECT_EQ(text(3), "delta");
    EXPECT_EQ(currentIndex(), 2) << "the pour ended in the following line";
    EXPECT_EQ(LayoutCurTE(p)->txIndex, 1) << "after its leading tab";
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(BoxRewrap, FreeTextWithoutAPickSelectionIsNotPoured) {
    lines({"a", "b"});
    p->pInputMode = EDIT_INPUT_FREE_TEXT;
    // Free text has no box to give the range, so without a picked one the result is 0 and the
    // lines stay as they are.
    EXPECT_EQ(EditRewrapSelection(p), 0);
    EXPECT_EQ(text(0), "a");
}

// ---- drags of the current line ----

TEST(TextDragOps, HitCodesChooseTheOperation) {
    struct Case {
        // On free text hit 0 drags between layers (7), and Shift or Control turns it into a move
        // (1). Attached text is moved by hits 0 and 4, and its box handles get operations of their
        // own: 9 gives 8, 5 gives 12. A hit that has no meaning in the current state, such as 20
        // on free text, gives 0, and no drag begins.
        int hit, attached, shift, control, op;
    } cases[] = {
        {0, 0, 0, 0, 7}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {1, 0, 0, 0, 2}, {2, 0, 0, 0, 2},
        {5, 0, 0, 0, 3}, {6, 0, 0, 0, 4}, {3, 0, 0, 0, 5}, {4, 0, 0, 0, 6}, {0, 1, 0, 0, 1},
        {4, 1, 0, 0, 1}, {9, 1, 0, 0, 8}, {12, 1, 0, 0, 11}, {5, 1, 0, 0, 12}, {8, 1, 0, 0, 15},
        {20, 1, 0, 0, 16}, {20, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, {-1, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditTextDragOpFor(c.hit, c.attached, c.shift, c.control), c.op)
            << "hit " << c.hit << " attached " << c.attached;
}

TEST_F(TextCommands, ResizingKeepsCharacterSizesInTheirRanges) {
    lines({"ab"});
    struct Case {
        // Hit 1 changes the height by the full y movement and the width by half of x: 40 + 20 = 60
        // for both in the first row. Hit 5 narrows as the mouse goes right and hit 6 widens, so 30
        // gives 40 + 15 = 55. Widths are held to 2..5000 and heights to 5..999.
        int hit, dx, dy, wantWidth, wantHeight;
    } cases[] = {
        {1, 40, -20, 60, 60},       // taller, and wider by half the x movement
        {1, 0, 5000, 40, 5},        // the least height
        {1, 20000, -5000, 5000, 999},
        {5, 100000, 0, 2, 40},      // narrowed to the least width
        {6, 30, 0, 55, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hit " << c.hit << " dx " << c.dx << " dy " << c.dy);
        // Both sizes are set again for each row, so that a limit reached in one does not become
        // the start of the next.
        te->txWidth = 40, te->txHeight = 40;
        drag(c.hit, 0, 0, c.dx, c.dy);
        EXPECT_EQ(te->txWidth, c.wantWidth);
        EXPECT_EQ(te->txHeight, c.wantHeight);
        EXPECT_EQ(s().dragOp, 0);
    }
}

TEST_F(TextCommands, AProportionalResizeFollowsTheSizeAtThePress) {
    lines({"ab"});
    EditTextHooksGet().proportionalChecked = [] { return 1; };
    te->txWidth = 30, te->txHeight = 40;
    // The proportion is the one at the press, 30 to 40, so the new height of 60 gives 60 * 30 / 40
    // = 45.
    drag(1, 0, 0, 500, -20);  // the x movement does not count
    EXPECT_EQ(te->txHeight, 60);
    EXPECT_EQ(te->txWidth, 45);
    // A loaded element of height 0 keeps its width.
    te->txWidth = 30, te->txHeight = 0;
    // There is no proportion to take from a height of 0, and dividing by it must be avoided, so
    // the width is left out of the change.
    drag(1, 0, 0, 0, -20);
    EXPECT_EQ(te->txHeight, 20);
    EXPECT_EQ(te->txWidth, 30);
}

TEST_F(TextCommands, RotatingPastHalfATurnWrapsToTheOtherSide) {
    lines({"ab"});
    struct Case {
        int angle, hit, dx, dy, want;
    } cases[] = {{170, 3, 20, 20, -170}, {-170, 4, 20, 20, 170}, {10, 3, 10, 0, 15}, {0, 4, 4, 4, -4}};
    for (const Case& c : cases) {
        TxSetSignedAngle(te, c.angle);
        drag(c.hit, 100, 100, 100 + c.dx, 100 + c.dy);
        EXPECT_EQ(TxSignedAngle(te), c.want) << c.angle;
    }
}

TEST_F(TextCommands, ALayerDragMovesTheLineByThirtyTwoPixelsALayer) {
    lines({"a", "b"});
    select(1);
    // Up by 70: layer 0 + 70 / 32 = 2.
    host.cursors.clear();
    drag(0, 100, 200, 100, 130);
    EXPECT_EQ(p->xLayer, 2);
    // The cursor shows the layer the line is heading for while the drag lasts.
    ASSERT_GE(host.cursors.size(), 2u);
    EXPECT_EQ(host.cursors[0], EDIT_CURSOR_LAYER + 0);
    EXPECT_EQ(host.cursors[1], EDIT_CURSOR_LAYER + 2);
    bool moved = false;
    // The lines are read in layer 2, which the drag has made current, so finding "b" here means
    // that it arrived; the count in layer 0 shows that it also left.
    for (int i = 0; i < lineCount(); ++i) moved |= text(i) == "b";
    EXPECT_TRUE(moved);
    p->xLayer = 0;
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(text(0), "a");
}

TEST_F(TextCommands, AMovedLineSnapsBackOnlyWhenItLeavesAStillPage) {
    for (int type : {0, 1}) {
        SCOPED_TRACE(type ? "roll" : "still");
        lines({"a"});
        p->pTYPE = uint16_t(type);
        te->txBase = 100;
        // Shift makes this a move by 500. Baseline 600 is off the still page and returns to 100,
        // but is valid on a roll.
        drag(0, 100, 100, 100, 600, 1);
        EXPECT_EQ(te->txBase, type ? 600 : 100);
    }
}

TEST_F(TextCommands, LockedLinesFollowAMovedLineButNotADragBackToItsStart) {
    lines({"a", "b", "c"});
    CgSettings().cgFlags[1] = 1;
    select(1);
    s().hitCode = 0;
    // The drag is written out because it needs two moves, one away and one back to the start,
    // where the helper makes one.
    point(100, 150);
    EditTextDragStart(1, 0);
    point(100, 190);
    EditTextDragMove(1, 0);
    point(100, 150);
    EditTextDragMove(1, 0);
    EditTextDragEnd(1);
    // The net movement is zero, so the locked lines below must not have kept the 40 pixels from
    // the middle of the drag.
    EXPECT_EQ(bases(), (std::vector<int>{100, 150, 200}));
    select(1);
    drag(0, 100, 150, 100, 160, 1);
    // The line below follows by the same 10 pixels, and the line above stays at 100.
    EXPECT_EQ(bases(), (std::vector<int>{100, 160, 210}));
}

TEST_F(TextCommands, TheTextBoxToolDrawsABoxFromItsBandButNotFromAFlatOne) {
    lines({"a"});
    for (int bottom : {100, 180}) {
        SCOPED_TRACE(bottom);
        const int before = LayoutLastGEIndex(p);
        // The tool is chosen again for each round, so the second does not depend on what the first
        // left behind.
        s().currentTool = TOOL_TEXT_BOX;
        point(100, 100);
        EditTextMouseDown(0, 0);
        EXPECT_EQ(s().bandActive, 1);
        point(300, bottom);
        EditTextMouseUp();
        EXPECT_EQ(s().bandActive, 0);
        // A band from 100 to 100 has no height and must not leave a graphic behind, though the
        // band itself still has to end. At 180 it is 80 high and becomes the box, with its corner
        // at the press.
        if (bottom == 100) {
            EXPECT_EQ(LayoutLastGEIndex(p), before);
            continue;
        }
        GE_RECORD* ge = LayoutCurGE(p);
        ASSERT_NE(ge, nullptr);
        EXPECT_EQ(GePrimitive(ge), GE_TEXTBOX);
        EXPECT_EQ(ge->gCrsr[0], 100);
        EXPECT_EQ(ge->gCrsr[1], 100);
    }
}

TEST_F(TextCommands, ADoubleClickOnARotatedLineStraightensIt) {
    lines({"ab"});
    TxSetSignedAngle(te, 30);
    s().clickCount = 2;
    s().hitCode = 0;
    point(10, 10);
    // The double click is handled at the press: the angle goes to 0 and no drag operation is set,
    // so the release that follows has nothing to finish.
    EditTextDragStart(1, 0);
    EXPECT_EQ(s().dragOp, 0);
    EXPECT_EQ(TxSignedAngle(te), 0);
    EditTextDragEnd(1);
    // The click count is global and would turn the next press of another test into a double click.
    s().clickCount = 0;
}

}  // namespace
