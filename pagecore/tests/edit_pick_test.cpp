// Hit tests of lines and graphics, the nearest caret position, the pick at the
// mouse point and the editor's mode switch.
#include <gtest/gtest.h>

#include "edit_mode_switch.h"
#include "edit_pick.h"
#include "edit_update.h"
#include "editor_fixture.h"
#include "line_layout.h"

using namespace pagetest;

namespace {

// Gives each test empty mode switch hooks, so a pick that changes the mode calls no callback left
// by other code. The hooks are global, so the earlier set is saved and put back.
class Picking : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        savedSwitch = EditModeSwitchHooksGet();
        EditModeSwitchHooksGet() = EditModeSwitchHooks{};
    }
    void TearDown() override {
        // The hooks go back before the base class takes its own state down, the reverse of the
        // order in SetUp.
        EditModeSwitchHooksGet() = savedSwitch;
        EditorTest::TearDown();
    }
    // The bounds call measures the current element, so the wanted line has to be selected first.
    // Index and curTE are both saved and restored; otherwise measuring a line would change which
    // one is current and spoil the tests that depend on it.
    EngineRect bounds(int index) {
        const int16_t keep = p->TEIndex[p->xLayer];
        const uint32_t keepTE = p->curTE;
        select(index);
        EngineRect r{};
        LayoutGetTEBounds(p, &r, 1, nullptr);
        p->TEIndex[p->xLayer] = keep;
        p->curTE = keepTE;
        return r;
    }
    // Reuses the layer's current graphic while its kind is 0 and otherwise appends a new one after
    // the last. The pointer is fetched again after the allocation, because the new element is a
    // different record.
    GE_RECORD* graphic(int x, int y, int w, int h, int kind = 1, int style = 1) {
        GE_RECORD* g = LayoutGetCurrentGE(p);
        if (GePrimitive(g) != 0) {
            // EXPECT is used because ASSERT returns without a value and so cannot stand in a
            // function that returns a pointer.
            EXPECT_TRUE(LayoutAllocGEAfter(p, LayoutLastGEIndex(p)));
            g = LayoutGetGEByIndex(p, LayoutLastGEIndex(p));
        }
        g->gPrimitive = uint8_t(kind);
        g->gCode = uint8_t(style);
        g->gCrsr[0] = int16_t(x);
        g->gCrsr[1] = int16_t(y);
        g->gSize[0] = int16_t(w);
        g->gSize[1] = int16_t(h);
        return g;
    }
    // The pick takes no coordinates; it reads the point and the click count from the shared editor
    // state, so this has to be called before it.
    void mouse(int x, int y, int clicks = 1) {
        EditorState& s = CgEditorState();
        s.pagePoint[0] = x;
        s.pagePoint[1] = y;
        s.clickCount = clicks;
    }
    void origin(int x, int y) {
        LayoutGetWorkBlock(p)->renderOrigin[0] = x;
        LayoutGetWorkBlock(p)->renderOrigin[1] = y;
    }
    EditModeSwitchHooks savedSwitch{};
};

TEST_F(Picking, TextHitTakesTheMarginAndPrefersTheCurrentLine) {
    lines({"abcdef", "ghijkl", "mnopqr"});
    const EngineRect r = bounds(1);
    // The margin is a 32nd of the page width, for example 720 / 32 = 22 pixels. The cases below
    // show that it is inclusive: m pixels outside the line still hits, m + 1 does not.
    const int m = p->pXPIXELS / 32;
    const int y = (r.top + r.bottom) / 2;
    select(0);
    struct Case {
        int x;
        int hit;
    } cases[] = {{r.left - m, 1}, {r.right + m, 1}, {r.left - m - 1, -1}, {r.right + m + 1, -1}, {(r.left + r.right) / 2, 1}};
    for (const Case& c : cases) {
        // Starts at a value that is no line index, so an output that was not written would be
        // noticed.
        int line = -5;
        EXPECT_EQ(EditHitTestText(p, c.x, y, &line), c.hit) << c.x;
        EXPECT_EQ(line, 1) << "the line on that row, hit or not";
        EXPECT_EQ(currentIndex(), 0) << "the current index comes back";
        EXPECT_EQ(LayoutCurTE(p), LayoutGetTEByIndex(p, 0));
    }
    // The view origin moves the view point onto the page.
    origin(0, 100);
    // The origin is added to the point: y - 100 + 100 lands on the line again, while an unshifted
    // y ends 100 pixels below it.
    EXPECT_EQ(EditHitTestText(p, r.left, y - 100, nullptr), 1);
    EXPECT_EQ(EditHitTestText(p, r.left, y, nullptr), -1);
}

TEST_F(Picking, CurrentLineWinsOverAnOverlappingOne) {
    lines({"abcdef", "ghijkl", "zzz"});
    LayoutGetTEByIndex(p, 1)->txBase = LayoutGetTEByIndex(p, 0)->txBase;  // the same row
    const EngineRect r = bounds(0);
    const int x = r.left + 5, y = (r.top + r.bottom) / 2;
    select(1);
    // The same point gives different answers depending only on the selected line, so the current
    // line is tried ahead of the list order.
    EXPECT_EQ(EditHitTestText(p, x, y, nullptr), 1);
    select(0);
    EXPECT_EQ(EditHitTestText(p, x, y, nullptr), 0);
    // From elsewhere (a third line current) the later of the two wins.
    select(2);
    EXPECT_EQ(EditHitTestText(p, x, y, nullptr), 1);
}

TEST_F(Picking, GraphicHitTakesTheLastAndNeverStyle63) {
    graphic(100, 100, 200, 100);
    const int a = LayoutLastGEIndex(p);
    graphic(150, 120, 200, 100);  // over a
    const int b = LayoutLastGEIndex(p);
    graphic(160, 130, 50, 50, 1, 63);  // never picked
    graphic(400, 300, 10, 10, 0);      // no kind
    p->GEIndex[p->xLayer] = 0;
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    struct Case {
        // Left and top edges belong to a graphic, right and bottom edges do not: b starts at 150,
        // 120 with size 200 x 100, so 349, 219 hits and 350, 220 misses. The point 170, 140 also
        // lies in the later style 63 graphic, yet b is returned, and 405, 305 lies only in the one
        // of kind 0. There is no margin here, so 99 misses a.
        int x, y, hit;
    } cases[] = {{110, 110, a}, {170, 140, b}, {349, 219, b}, {299, 199, b}, {350, 220, -1}, {405, 305, -1}, {99, 100, -1}};
    for (const Case& c : cases) EXPECT_EQ(EditHitTestGraphic(p, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(p->GEIndex[p->xLayer], 0);
    EXPECT_EQ(LayoutCurGE(p), LayoutGetGEByIndex(p, 0));
}

TEST_F(Picking, NearestPositionSkipsControlCharactersAndReachesTheEnd) {
    lines({"ab\tcd"});
    // The tab is character 2, so c is at 3 and d at 4; position 5 lies behind the last character.
    const int x0 = charX(0), x1 = charX(1), x3 = charX(3), end = charX(5);
    EXPECT_EQ(EditNearestCharPosition(p, te, x0), 0);
    EXPECT_EQ(EditNearestCharPosition(p, te, x1 + 3), 1);
    EXPECT_EQ(EditNearestCharPosition(p, te, end + 300), 5) << "right of the line: its end";
    // The search also moves the caret of the line, so it is not a plain query.
    EXPECT_EQ(te->txIndex, 5) << "the caret is left at the end";
    // The position before the tab (2) never gets the caret.
    for (int x = x1; x <= x3; ++x) EXPECT_NE(EditNearestCharPosition(p, te, x), 2) << x;
}

TEST_F(Picking, VerticalLayerPicksByY) {
    lines({"abcd"});
    p->layerTextDirBits = 1;
    // Positions run down the column by the estimated widths (40 per character here).
    const int y2 = TEEstimateWidth(p, te, 2);
    // Two characters take 80, so 83 is nearest to position 2. The second check uses 160 + 100 =
    // 260, beyond the column's end, and gets the end position 4.
    EXPECT_EQ(EditNearestCharPosition(p, te, y2 + 3), 2);
    EXPECT_EQ(EditNearestCharPosition(p, te, TEEstimateWidth(p, te, 4) + 100), 4);
}

TEST_F(Picking, PickPlacesTheCaretAndSelectsOnDoubleClick) {
    lines({"hello world", "second"});
    const EngineRect r = bounds(1);
    select(0);
    mouse(charX(3) + 1, (r.top + r.bottom) / 2);
    EXPECT_EQ(EditPickAtPoint(p, 0, 0), EDIT_INPUT_FREE_TEXT);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(caretIndex(), 3);
    // A double click on the first character selects the whole line.
    select(0);
    mouse(charX(0), (bounds(0).top + bounds(0).bottom) / 2, 2);
    EXPECT_EQ(EditPickAtPoint(p, 0, 0), EDIT_INPUT_FREE_TEXT);
    EditorState& s = CgEditorState();
    EXPECT_EQ(caretIndex(), 11);
    EXPECT_EQ(s.selStart.charIndex, 0);
    EXPECT_EQ(s.selEnd.charIndex, 11);
    // A double click inside "world" selects the word.
    mouse(charX(8), (bounds(0).top + bounds(0).bottom) / 2, 2);
    EditPickAtPoint(p, 0, 0);
    EXPECT_EQ(s.selStart.charIndex, 6);
    EXPECT_EQ(caretIndex(), 11);
}

TEST_F(Picking, PickResultsByWhatLiesThere) {
    lines({"abc"});
    graphic(300, 300, 100, 100, 1);  // a plain rectangle
    const int rect = LayoutLastGEIndex(p);
    mouse(310, 310);
    // With the second argument set, the result is 1 even though the rectangle lies under the
    // mouse. The third argument decides whether graphics take part in the pick at all.
    EXPECT_EQ(EditPickAtPoint(p, 1, 1), 1) << "reset";
    EXPECT_EQ(EditPickAtPoint(p, 0, 0), EDIT_INPUT_FREE_TEXT) << "no object flag: the mode";
    EXPECT_EQ(EditPickAtPoint(p, 0, 1), EDIT_INPUT_OBJECT);
    EXPECT_EQ(p->GEIndex[p->xLayer], rect);
    mouse(600, 20);
    EXPECT_EQ(EditPickAtPoint(p, 0, 1), 8) << "nothing there";
    EXPECT_EQ(p->pInputMode, EDIT_INPUT_FREE_TEXT);
}

TEST_F(Picking, PickIntoATextBoxAndBackOut) {
    lines({"free"});
    GE_RECORD* box = graphic(300, 300, 200, 100, GE_TEXTBOX);
    // Bit 0x8000 of gImgWord marks a picked graphic. It is set here so that the last check can
    // show that leaving the box clears it.
    box->gImgWord |= 0x8000u;
    // The box's own text: one element attached to it.
    const int c = LayoutAllocCells(p, 32);
    ASSERT_GE(c, 0);
    TE_RECORD* inner = LayoutRec<TE_RECORD>(p, c);
    *inner = *te;
    // The record starts as a copy of the free line, so its links must be cut. Without txFirst at
    // -1 it would share the free line's characters, and without txTENext at -1 it could run on
    // into the layer's own list.
    inner->txFlags |= TX_GOTEXT;
    inner->txTENext = -1;
    inner->txBase = 50;
    inner->txFirst = -1;
    box->TEFirst = int16_t(c);
    box->TEIndex = 0;
    mouse(310, 310);
    EXPECT_EQ(EditPickAtPoint(p, 0, 1), EDIT_INPUT_ATTACHED);
    EXPECT_EQ(p->pInputMode, EDIT_INPUT_ATTACHED);
    EXPECT_NE(LayoutCurTE(p)->txFlags & TX_GOTEXT, 0) << "the box's text is current";
    // A click on the free line from inside the box: the layer's text again, mode 1.
    const EngineRect free = [&] {
        // While the box is being edited, its text takes the place of the layer's list. It is
        // swapped out to measure the free line and swapped in again, so that the pick below really
        // starts inside the box.
        LayoutSwapGEText(p, 0);
        EngineRect r = bounds(0);
        LayoutSwapGEText(p, 1);
        return r;
    }();
    mouse(free.left + 1, (free.top + free.bottom) / 2);
    EXPECT_EQ(EditPickAtPoint(p, 0, 1), EDIT_INPUT_FREE_TEXT);
    EXPECT_EQ(LayoutCurTE(p)->txFlags & TX_GOTEXT, 0);
    EXPECT_EQ(box->gImgWord & 0x8000u, 0u) << "graphics unpicked";
}

// ---- the mode switch ----

struct SwitchLog {
    // Collects the argument of each size form call in order, so a missing or doubled call is
    // visible. Of the numbers below, drawSpecs and styleButtons keep the last argument, while the
    // others count calls.
    std::vector<int> forms;
    int drawSpecs = 0, styleButtons = 0, effectTabs = 0, attributes = 0, firstLayer = 0, quickEdit = 0;
};
// Global because the hook lambdas capture nothing; SetUp clears it for each test.
SwitchLog g_log;

class ModeSwitch : public Picking {
protected:
    void SetUp() override {
        // The base SetUp must come first: it saves the earlier hooks and empties the set, which
        // would wipe out the logging hooks if they were installed before it.
        Picking::SetUp();
        g_log = SwitchLog{};
        EditModeSwitchHooks& h = EditModeSwitchHooksGet();
        h.showSizeForm = [](int graphic) { g_log.forms.push_back(graphic); };
        h.drawSpecsCommand = [](int c) { g_log.drawSpecs = c; };
        h.refreshStyleButtons = [](int slot, int) { g_log.styleButtons = slot; };
        h.effectTabsShowCurrent = [] { ++g_log.effectTabs; };
        h.attributeWindowsRefresh = [] { ++g_log.attributes; };
        h.selectFirstLayer = [](LAYOUT_REC*) { ++g_log.firstLayer; };
        h.quickEditFillText = [] { ++g_log.quickEdit; };
    }
};

TEST_F(ModeSwitch, OtherOperationsDoNothing) {
    // Values on both sides of the valid operations 1 to 3 must have no effect.
    for (int op : {0, 4, -1}) EditSwitchMode(op);
    EXPECT_TRUE(g_log.forms.empty());
    EXPECT_EQ(g_log.styleButtons + g_log.effectTabs + g_log.attributes, 0);
    EXPECT_TRUE(host.cursors.empty());
    EditSwitchMode(1);
    EXPECT_EQ(g_log.attributes, 1);
    EXPECT_EQ(g_log.effectTabs, 0);
}

TEST_F(ModeSwitch, ObjectModeWithoutGraphicKeepsTheFormsButResetsTheCursor) {
    p->pInputMode = EDIT_INPUT_OBJECT;
    GE_RECORD* head = LayoutGetCurrentGE(p);  // the layer's empty graphic
    ASSERT_NE(head, nullptr);
    head->gPrimitive = 0;
    LayoutSetCurGE(p, head);
    // These fields get non-zero values first, so that the zeros checked below can only come from
    // the switch.
    CgEditorState().clickCount = 2;
    CgEditorState().currentStyleButton = 2003;
    CgPanelPendingKey() = 8;
    EditSwitchMode(2);
    EXPECT_TRUE(g_log.forms.empty());
    EXPECT_EQ(g_log.styleButtons, -1);
    EXPECT_EQ(g_log.effectTabs, 1);
    EXPECT_EQ(g_log.drawSpecs, 2050);
    ASSERT_FALSE(host.cursors.empty());
    EXPECT_EQ(host.cursors.back(), EDIT_CURSOR_ARROW);
    EXPECT_EQ(CgEditorState().clickCount, 0);
    EXPECT_EQ(CgEditorState().currentStyleButton, 0);
    EXPECT_EQ(CgPanelPendingKey(), 0);
    EXPECT_EQ(CgEditorState().currentTool, TOOL_SELECT) << "the default tool of the object mode";
}

TEST_F(ModeSwitch, FormsFollowTheMode) {
    struct Case {
        uint8_t mode;
        bool graphic;
        std::vector<int> forms;
        bool picked;
    } cases[] = {{EDIT_INPUT_FREE_TEXT, true, {0}, false},
                 {EDIT_INPUT_ATTACHED, true, {0}, true},
                 {EDIT_INPUT_OBJECT, true, {1}, true}};
    for (const Case& c : cases) {
        g_log.forms.clear();
        GE_RECORD* g = graphic(10, 10, 50, 50);
        // Cleared so that the picked bit found afterwards was set by the switch itself.
        g->gImgWord = 0;
        LayoutSetCurGE(p, g);
        p->pInputMode = c.mode;
        EditSwitchMode(2);
        EXPECT_EQ(g_log.forms, c.forms) << int(c.mode);
        EXPECT_EQ((g->gImgWord & 0x8000u) != 0, c.picked) << int(c.mode);
    }
}

TEST_F(ModeSwitch, NewPageEmptiesTheMarkersAndSetsItsOwnMode) {
    p->pInputMode = EDIT_INPUT_OBJECT;
    // One marker slot and the shown flag are filled beforehand; on an empty set the check would
    // prove nothing.
    EditUpdateGlobals().markers.slots[4].state = 5;
    EditUpdateGlobals().markers.shown = 1;
    EditSwitchMode(3);
    EXPECT_EQ(g_log.firstLayer, 1);
    EXPECT_EQ(g_log.quickEdit, 1);
    EXPECT_EQ(EditUpdateGlobals().markers.slots[4].state, 0u);
    EXPECT_EQ(EditUpdateGlobals().markers.shown, 0);
    // The panel's mode buttons were told the page's own mode.
    bool objectButton = false;
    // The whole message log is searched, since the position of this message among the others is
    // not part of the rule.
    for (const PanelMessage& m : host.panel)
        if (m.message == PANEL_SET_BUTTON && m.wParam == PANEL_OBJECT_BUTTON && m.lParam) objectButton = true;
    EXPECT_TRUE(objectButton);
}

}  // namespace
