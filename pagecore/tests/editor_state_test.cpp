// Modes, tools, the selection model, the attribute walk, element refs,
// scrolling and line fitting of the page editor.
#include <gtest/gtest.h>

#include "editor_fixture.h"

using namespace pagetest;

namespace {

// The trailing underscore keeps the fixture's name apart from the EditorState record that its
// tests read.
class EditorState_ : public EditorTest {};

TEST(EditorScroll, ComputeScrollOffsetTable) {
    // The offset moves in half extents, here 240, just far enough to bring the position into 0 to
    // extent - 1: 700 - 240 = 460 fits, and 480 is the first position to need a step. Far
    // positions stop at 32287, which is 32767 - 480, and likewise below zero.
    struct Case {
        int position, extent, expected;
    } cases[] = {
        {700, 480, 240},     {-10, 480, -240},      {0, 480, 0},          {479, 480, 0},
        {480, 480, 240},     {40000, 480, 32287},   {-40000, 480, -32287},
        // Extents below 2 have no half step: no scrolling rather than a division by zero.
        {5, 1, 0},           {5, 0, 0},             {-5, -4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditComputeScrollOffset(c.position, c.extent), c.expected) << c.position << ", " << c.extent;
}

TEST_F(EditorState_, SetModeTellsThePanelAndKeepsThePreviousMode) {
    p->pInputMode = 1;
    EditSetMode(4);
    EXPECT_EQ(p->pInputMode, 4);
    EXPECT_EQ(EditGetMode(), 4);
    EXPECT_EQ(EditGetPreviousMode(), 1);
    ASSERT_EQ(host.panel.size(), 2u);
    EXPECT_EQ(host.panel[0].message, 1026u);
    EXPECT_EQ(host.panel[0].wParam, 1204u);
    EXPECT_EQ(host.panel[0].lParam, 0);
    EXPECT_EQ(host.panel[1].wParam, 1205u);
    EXPECT_EQ(host.panel[1].lParam, 4);
    EditSetMode(3);
    // The panel list is not cleared, so the second mode change is found at 2 and 3. The pair of
    // values depends on the mode: 0 and 4 for mode 4, 1 and 2 for mode 3.
    EXPECT_EQ(host.panel[2].lParam, 1);
    EXPECT_EQ(host.panel[3].lParam, 2);
    EXPECT_EQ(EditGetPreviousMode(), 4);
}

TEST_F(EditorState_, DefaultToolFollowsTheModeAndForce) {
    // Without force, mode 1 keeps the rotate, select and text cursor tools but replaces the
    // rectangle tool; force replaces rotate too. The default is the text cursor in modes 1 and 2
    // and select in mode 4.
    struct Case {
        uint8_t mode;
        int current, force, expected;
        bool changes;
    } cases[] = {
        {1, TOOL_ROTATE, 0, TOOL_ROTATE, false},       {1, TOOL_SELECT, 0, TOOL_SELECT, false},
        {1, TOOL_TEXT_CURSOR, 0, TOOL_TEXT_CURSOR, false}, {1, TOOL_RECTANGLE, 0, TOOL_TEXT_CURSOR, true},
        {1, TOOL_ROTATE, 1, TOOL_TEXT_CURSOR, true},   {2, TOOL_ROTATE, 1, TOOL_TEXT_CURSOR, true},
        {4, TOOL_ROTATE, 1, TOOL_SELECT, true},        {4, TOOL_POLYGON, 0, TOOL_SELECT, true},
    };
    for (const Case& c : cases) {
        p->pInputMode = c.mode;
        CgEditorState().currentTool = c.current;
        host.buttons.clear();
        host.cursors.clear();
        EditSelectDefaultTool(c.force);
        EXPECT_EQ(CgEditorState().currentTool, c.expected) << int(c.mode) << " " << c.current;
        if (c.changes) {
            ASSERT_EQ(host.buttons.size(), 2u);
            EXPECT_EQ(host.buttons[0], std::make_pair(c.current, 0));
            EXPECT_EQ(host.buttons[1], std::make_pair(c.expected, 1));
            EXPECT_EQ(host.cursors, std::vector<int>{EDIT_CURSOR_EDIT});
        } else {
            EXPECT_TRUE(host.buttons.empty());
        }
    }
}

TEST(EditorTools, TableNamesKindsOfCreatingTools) {
    EXPECT_EQ(EditFindTool(TOOL_TEXT_BOX)->kind, 13);
    EXPECT_EQ(EditFindTool(TOOL_CLIPPED_CORNER)->kind, 6);
    EXPECT_EQ(EditFindTool(TOOL_TEXT_PATH)->kind, 14);
    // A tool that creates nothing is still in the table, with kind 0, while an unknown id gives
    // null. A caller has to tell the two apart before it uses the kind.
    EXPECT_EQ(EditFindTool(TOOL_ROTATE)->kind, 0);
    EXPECT_EQ(EditFindTool(1114), nullptr);
    EXPECT_FALSE(EditIsCreatingTool(TOOL_ROTATE));
    EXPECT_TRUE(EditIsCreatingTool(TOOL_TEXT_BOX));
}

TEST_F(EditorState_, SelectionModel) {
    lines({"abcde", "fghij", "klmno"});
    EditorState& s = CgEditorState();

    // Backwards in one element: the anchor after the caret still gives start < end.
    select(1, 1);
    // The given place is the anchor and the caret is the other end; the two are stored in text
    // order. The end is exclusive, so 1 to 4 covers characters 1, 2 and 3.
    EXPECT_EQ(EditSetTextSelection(p, 1, 4, SEL_EXTEND), 1);
    EXPECT_TRUE(LayoutGetPickSelect(p));
    EXPECT_EQ(s.selStart.charIndex, 1);
    EXPECT_EQ(s.selEnd.charIndex, 4);
    // For SEL_DRAW the two zeros are not a new anchor: the selection made before is what gets
    // drawn.
    EXPECT_EQ(EditSetTextSelection(p, 0, 0, SEL_DRAW), 1);
    ASSERT_EQ(host.highlights.size(), 1u);
    EXPECT_EQ(host.highlights[0].size(), 1u);
    EXPECT_EQ(host.highlights[0][0].left, charX(1));
    EXPECT_EQ(host.highlights[0][0].right, charX(4) - 1);

    // Across three elements: from the later anchor back to the caret, three pieces.
    select(0, 2);
    EditSetTextSelection(p, 2, 3, SEL_EXTEND);
    EXPECT_EQ(s.selStart.elementIndex, 0);
    EXPECT_EQ(s.selStart.charIndex, 2);
    EXPECT_EQ(s.selEnd.elementIndex, 2);
    EXPECT_EQ(s.selEnd.charIndex, 3);
    EditSetTextSelection(p, 0, 0, SEL_DRAW);
    ASSERT_EQ(host.highlights.back().size(), 3u);
    const std::vector<EngineRect>& h = host.highlights.back();
    EXPECT_EQ(h[0].left, charX(2));
    // 719 is the last pixel of the 720-pixel page, as rectangles include their right edge. A piece
    // that goes on in the next line runs up to it, and the piece that continues it starts at 0.
    EXPECT_EQ(h[0].right, 719);
    EXPECT_EQ(h[1].left, 0);
    EXPECT_GT(h[1].top, h[0].bottom);
    EXPECT_EQ(h[2].left, 0);
    EXPECT_EQ(h[2].right, charX(3) - 1);

    // Command 2 keeps a pick selection; cleared (command 0) everything goes back to the caret.
    EditSetTextSelection(p, 0, 0, SEL_RESET);
    EXPECT_EQ(s.selEnd.elementIndex, 2);
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    EXPECT_FALSE(LayoutGetPickSelect(p));
    for (const TextPosition* pos : {&s.selStart, &s.selEnd, &s.anchor}) {
        EXPECT_EQ(pos->elementIndex, 0);
        EXPECT_EQ(pos->charIndex, 2);
        EXPECT_EQ(EditPositionTE(p, *pos), LayoutCurTE(p));
    }
    // Without a selection there is nothing to draw; a drawn highlight was removed.
    EXPECT_EQ(EditSetTextSelection(p, 0, 0, SEL_DRAW), 0);
    EXPECT_TRUE(host.highlights.back().empty());
    EXPECT_EQ(EditSetTextSelection(p, 0, 0, 7), 0);
}

// (element, character) of each place a walk visits.
std::vector<std::pair<int, int>> walk(LAYOUT_REC* p, int all, int step) {
    std::vector<std::pair<int, int>> visited;
    // The walk uses the page's current element and caret as its own position, so both change until
    // it returns 0. The guard ends the loop should that not happen.
    for (int guard = 0; guard < 100 && EditNextPickedTE(p, all, step); ++guard)
        visited.emplace_back(p->TEIndex[p->xLayer], LayoutCurTE(p)->txIndex);
    return visited;
}

TEST_F(EditorState_, WalkVisitsEachSelectedCharacterAndRestoresTheCaret) {
    lines({"ab", "abcde", "abcde", "ab"});
    EditorState& s = CgEditorState();
    select(1, 3);
    EditSetTextSelection(p, 2, 2, SEL_EXTEND);
    // The caret goes to an element outside the selection, so that putting it back can be told from
    // leaving it at the last place visited.
    select(3, 1);
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(walk(p, 0, 0), (V{{1, 3}, {1, 4}, {2, 0}, {2, 1}}));
    EXPECT_EQ(currentIndex(), 3);
    EXPECT_EQ(caretIndex(), 1);

    // A selection whose end element is gone ends at the layer's last element.
    s.selEnd.elementIndex = 5;
    s.selStart.elementIndex = 2;
    s.selStart.charIndex = 3;
    // There is no element 5, so the walk covers the rest of element 2 and then both characters of
    // element 3.
    EXPECT_EQ(walk(p, 0, 0), (V{{2, 3}, {2, 4}, {3, 0}, {3, 1}}));
    EXPECT_EQ(currentIndex(), 3);
    EXPECT_EQ(caretIndex(), 1);
}

TEST_F(EditorState_, WalkWithoutSelection) {
    lines({"abc"});
    select(0, 2);
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(walk(p, 0, 0), (V{{0, 2}}));
    // When nothing is selected, a step of 1 goes through the characters of the current element,
    // while a step of 0 gives just the caret's.
    EXPECT_EQ(walk(p, 0, 1), (V{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(caretIndex(), 2);
    // With this setting at 0 the walk visits nothing unless its second argument is set. TearDown
    // puts the setting back to 1.
    CgSettings().renderFlags[0] = 0;
    EXPECT_TRUE(walk(p, 0, 0).empty());
    EXPECT_TRUE(walk(p, 0, 1).empty());
    EXPECT_EQ(walk(p, 1, 0), (V{{0, 2}}));
    EXPECT_EQ(caretIndex(), 2);
}

TEST_F(EditorState_, RefsSurviveRecordsMovingAndEndWithTheElement) {
    lines({"abc", "def"});
    // A hole below the second line's records, so that compaction moves them.
    TE_RECORD* second = LayoutGetTEByIndex(p, 1);
    const int16_t id = second->txID;
    const int hole = LayoutAllocCells(p, 64);
    LayoutFreeCells(p, hole, 64);
    TE_RECORD* third = LayoutNewTEAfter(p, second, 1);
    ASSERT_NE(third, nullptr);
    third->txFirst = -1;
    LayoutInitTEChars(p, third);
    const int16_t thirdId = third->txID;
    EditorElementRef ref = EditRefOf(p, 2, third);
    CgEditorState().rememberedTE = ref;
    // Just the address is kept. After the compaction it may belong to other data, so it is
    // compared and not read through.
    const void* before = third;
    LayoutFreeCells(p, LayoutAllocCells(p, 8), 8);
    // Remove the second line's records below the third so the third moves down.
    p->xLayer = 0;
    LayoutUnlinkTE(p, 1, &p->TEFirst[0]);
    LayoutCompact(p);
    int index = -1;
    // The reference was made with element index 2. Removing element 1 changes both the index and
    // the record's address, so neither can identify the element by itself; the new index, 1, comes
    // back through the last argument.
    TE_RECORD* again = EditResolveRef(p, CgEditorState().rememberedTE, &index);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->txID, thirdId);
    EXPECT_EQ(index, 1);
    EXPECT_NE(static_cast<const void*>(again), before);
    (void)id;

    LayoutUnlinkTE(p, 1, &p->TEFirst[0]);
    EXPECT_EQ(EditResolveRef(p, CgEditorState().rememberedTE), nullptr);
    EXPECT_EQ(EditResolveRef(p, EditorElementRef{-1, 0, 0}), nullptr);
}

TEST_F(EditorState_, CaretRecordIsTheRunAtTheCaret) {
    lines({"abcdef"});
    // The run covers characters 2 and 3, so a caret at 3 gives the run and a caret at 5 gives the
    // element's own record.
    TE_RECORD* r = run(2, 2);
    select(0, 3);
    EXPECT_EQ(EditGetCaretTE(p), r);
    select(0, 5);
    EXPECT_EQ(EditGetCaretTE(p), te);
    // Past the end the caret steps back to the last character, and remembers it.
    select(0, 6);
    EXPECT_EQ(EditGetCaretTE(p), te);
    EXPECT_EQ(CgEditorState().selStart.charIndex, 5);
}

TEST_F(EditorState_, LineFitsAndRollConversion) {
    lines({"abc"});
    // The page is 486 high, so a baseline at 480 leaves 6 pixels: 6 fits and 7 does not. Type 1,
    // and type 2 with flag 0x200, accept even 20.
    te->txBase = 480;
    p->pTYPE = 1;
    EXPECT_EQ(EditCheckLineFits(p, 20, 0), 0);
    p->pTYPE = 2;
    p->pFLAGS = 0x200;
    EXPECT_EQ(EditCheckLineFits(p, 20, 2), 0);
    EXPECT_EQ(host.beeps, 0);
    p->pTYPE = 0;
    EXPECT_EQ(EditCheckLineFits(p, 6, 0), 0);
    EXPECT_EQ(EditCheckLineFits(p, 7, 0), 1);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.eventTypes.empty());
    EXPECT_EQ(p->pTYPE, 0);

    // With conversion on, the same overflow turns the page into type 1. The result is 1 in both
    // cases, so a caller has to look at the page type to know which happened.
    page->work->rollConversion = 1;
    EXPECT_EQ(EditCheckLineFits(p, 7, 1), 1);
    EXPECT_EQ(host.eventTypes, std::vector<int>{1});
    EXPECT_EQ(host.windowResets, 1);
    EXPECT_EQ(p->pTYPE, 1);
    ASSERT_EQ(renders().size(), 1u);  // flags bit 0 redraws the line
    EXPECT_EQ(renders()[0].mode, 3);
}

TEST_F(EditorState_, BaselineFromFont) {
    CgFontHooks().entryMetrics = [](LAYOUT_REC*, int16_t, int16_t* a, int16_t* d) {
        *a = 800;
        *d = 200;
        return 1;
    };
    // 800 of 800 + 200 units at height 40 is 32, and the expected baseline is one less.
    te->txHeight = 40;
    EditBaselineFromFont(p);
    EXPECT_EQ(te->txBase, 31);
}

TEST_F(EditorState_, RefreshAndScrolling) {
    lines({"abc"});
    p->pTYPE = 1;
    // 972 is 4 x 243, the last half-page step that does not pass the baseline at 1000. The second
    // call returns 0 because the origin is already there.
    te->txBase = 1000;
    EXPECT_EQ(EditScrollToTop(p), 1);
    int32_t x, y;
    EditGetRenderOrigin(p, &x, &y);
    EXPECT_EQ(y, 972);
    EXPECT_EQ(EditScrollToTop(p), 0);

    renders().clear();
    EditRefreshPage(p, REFRESH_FLAG_800 | REFRESH_PAGE_ONLY);
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(renders()[0].mode, 14 | 0x800);
    EXPECT_EQ(renders()[0].y, 972);
    EXPECT_EQ(renders()[0].w, 720);
    EXPECT_EQ(renders()[0].h, 486);

    // Still pages do not scroll.
    p->pTYPE = 0;
    EditHomeFirstTE(p);
    EditGetRenderOrigin(p, &x, &y);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(renders().back().mode, 15);

    CgEditorState().textClipboard = static_cast<uint8_t*>(CgMemAlloc(98));
    CgEditorState().textClipboardCount = 1;
    // This element still exists when the reference is resolved below, so the null result comes
    // from the reset having dropped the reference.
    CgEditorState().rememberedTE = EditRefOf(p, 0, te);
    EditResetAfterLoad(p);
    EXPECT_EQ(CgEditorState().textClipboard, nullptr);
    EXPECT_EQ(CgEditorState().textClipboardCount, 0);
    EXPECT_EQ(EditResolveRef(p, CgEditorState().rememberedTE), nullptr);
}

TEST_F(EditorState_, GraphicScrolledIntoViewOnARoll) {
    p->pTYPE = 1;
    GE_RECORD* g = LayoutGetCurrentGE(p);
    ASSERT_NE(g, nullptr);
    LayoutSetCurGE(p, g);
    g->gCrsr[0] = 10;
    // The graphic's centre, 700 + 20 / 2 = 710, is what has to come into view. One half-page step
    // of 243 is enough, and the repeated call then has nothing to scroll.
    g->gCrsr[1] = 700;
    g->gSize[0] = 20;
    g->gSize[1] = 20;
    EXPECT_EQ(EditScrollGraphicIntoView(p), 1);
    int32_t x, y;
    EditGetRenderOrigin(p, &x, &y);
    EXPECT_EQ(y, 243);  // 710 lies in 243 .. 728
    EXPECT_EQ(host.viewUpdates, 1);
    EXPECT_EQ(EditScrollGraphicIntoView(p), 0);
}

}  // namespace
