// Selection redraws, the users of a style slot, style slots filled and copied,
// the style transfer record, and the drags of style buttons and swatches.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "edit/draw_style_users.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/selection_redraw.h"
#include "edit/style_drag.h"
#include "edit/style_transfer.h"
#include "edit_update.h"
#include "editor_fixture.h"

using namespace pagetest;

namespace {

// Checks how text and draw styles are redrawn, copied between slots, carried between pages and
// dragged about the style panel, using a live page and a log of render calls in place of pixels. A
// test writes straight into the page's slot tables and text records, calls one Edit function, then
// reads back the logged modes and rectangles or the slots. Colours are indexed by slot number,
// while the 32-byte text records start at slot 8, hence the recurring [slot - 8]. The layer, the
// current elements, the free-slot masks and the input mode are shared page state, so tests set
// them before a call and some check that they come back unchanged. The drag tests add a scripted
// host on top of the same fixture.
class StyleTest : public EditorTest {
protected:
    // A set bit in a free mask marks that slot as unused, so clearing both masks makes all the
    // slots count as in use. The transfer slot is held outside the page and is reset here so that
    // it does not carry over from an earlier test.
    void SetUp() override {
        EditorTest::SetUp();
        p->_freeStylesTE = 0;
        p->_freeStylesGE = 0;
        EditSetStyleTransferSlot(0);
    }
    // The current layer's graphic element made a text box (or path) at 200, 300.
    GE_RECORD* makeBox(int kind) {
        // Reuses the layer's existing element instead of allocating one, so a second call
        // overwrites the first box. It also becomes the current element, which the box and path
        // queries depend on.
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        EXPECT_NE(ge, nullptr);
        ge->gPrimitive = uint8_t(kind);
        ge->gCrsr[0] = 200;
        ge->gCrsr[1] = 300;
        ge->gSize[0] = 50;
        ge->gSize[1] = 20;
        LayoutSetCurGE(p, ge);
        return ge;
    }
    int rendersOfMode(int mode) const {
        int n = 0;
        for (const RenderCall& r : renders()) n += r.mode == mode;
        return n;
    }
};

// ---- selection redraw ----

TEST_F(StyleTest, BoxTextRedrawsItsBoxWithTheMarkBitMoved) {
    line("ab");
    // Text that is not attached to a box gets mode 0x43 and a rectangle of its own, so its left
    // edge must not be the 200 that the box uses below.
    EditRedrawTextSelection(p, REDRAW_AREA_MARKS);
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(renders()[0].mode, 0x43);
    EXPECT_TRUE(renders()[0].hasRect);
    EXPECT_NE(renders()[0].rect.left, 200);

    makeBox(GE_TEXTBOX);
    // Being the current element is not enough: the text counts as box text once this flag is set.
    // The low bits stay 3 while the mark bit goes from 0x40 to 0x80, giving 0x83 for argument 0
    // and plain 3 for argument 1. The rectangle must reach at least the box's corner at 200, 300.
    te->txFlags |= TX_GOTEXT;
    renders().clear();
    EditRedrawTextArea(p, 0);
    EditRedrawTextArea(p, 1);
    ASSERT_EQ(renders().size(), 2u);
    EXPECT_EQ(renders()[0].mode, 0x83);
    EXPECT_EQ(renders()[1].mode, 3);
    EXPECT_LE(renders()[0].rect.left, 200);
    EXPECT_LE(renders()[0].rect.top, 300);
}

// Three conditions must hold together: the text carries the attached flag, a graphic element is
// current, and its kind matches. The last three cases each break one of them, the final one with
// kind 1, a plain rectangle.
TEST_F(StyleTest, TextInBoxOrOnPathAsksForAttachedTextAndTheKind) {
    struct Case {
        bool attached, graphic;
        int kind, inBox, onPath;
    } cases[] = {
        {true, true, GE_TEXTBOX, 1, 0}, {true, true, GE_TEXTPATH, 0, 1}, {false, true, GE_TEXTBOX, 0, 0},
        {true, false, GE_TEXTBOX, 0, 0}, {true, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        GE_RECORD* ge = makeBox(c.kind);
        if (!c.graphic) LayoutSetCurGE(p, nullptr);
        te->txFlags = uint16_t(c.attached ? te->txFlags | TX_GOTEXT : te->txFlags & ~TX_GOTEXT);
        EXPECT_EQ(EditIsTextInBox(p), c.inBox) << c.kind << c.attached << c.graphic;
        EXPECT_EQ(EditIsTextOnPath(p), c.onPath) << c.kind << c.attached << c.graphic;
        // Puts back the element that the case without a graphic took away, so that case leaves no
        // null current element behind.
        LayoutSetCurGE(p, ge);
    }
}

// The test is on the base line relative to the render origin. With origin 0, -79 and 800 still
// count as visible while -81 and 801 do not. With origin 500, base 1000 lies at 500 and is
// visible, but base 300 lies at -200 and is off.
TEST_F(StyleTest, OffscreenIsOutsideTheVisibleRowsWithAMarginOfTwoHeights) {
    struct Case {
        int base, originY, expected;
    } cases[] = {{100, 0, 0}, {-79, 0, 0}, {-81, 0, 1}, {800, 0, 0}, {801, 0, 1}, {1000, 500, 0}, {300, 500, 1}};
    for (const Case& c : cases) {
        te->txBase = int16_t(c.base);
        page->work->renderOrigin[1] = c.originY;
        EXPECT_EQ(EditIsTEOffscreen(p, te), c.expected) << c.base << " " << c.originY;
    }
}

// ---- users of a style slot ----

TEST_F(StyleTest, ALayerRedrawsOnlyTheElementsWhoseCharactersUseTheSlot) {
    lines({"ab", "cd", "ef"});
    select(1);
    TxSetCGroup(te, 5);
    run(0, 2);  // every character of line 1 in a run of slot 6
    TxSetCGroup(LayoutRec<TE_RECORD>(p, te->txTEExt), 6);
    select(2);
    TxSetCGroup(run(1, 1), 5);
    select(0);
    EditRedrawTEIfStyleUsed(p, 5);
    EXPECT_EQ(rendersOfMode(REDRAW_FLUSH), 1) << "line 2 only: line 1 uses the slot itself, not in a run";
    EXPECT_EQ(renders().size(), 1u);
    // The walk ends with the layer's index at 0 and no current text element. A caller that needs
    // the current element afterwards has to save and restore it, as EditRedrawTextStyleUsers is
    // shown to do further down.
    EXPECT_EQ(p->TEIndex[p->xLayer], 0);
    EXPECT_EQ(LayoutCurTE(p), nullptr);
}

TEST_F(StyleTest, BoxTextIsFoundThroughItsBoxOnEveryLayer) {
    // Layer 3: a text box whose attached line uses slot 9.
    for (int shownInLayer = 0; shownInLayer < 2; ++shownInLayer) {
        SCOPED_TRACE(shownInLayer);
        renders().clear();
        p->xLayer = 3;
        GE_RECORD* box = makeBox(GE_TEXTBOX);
        TE_RECORD* attached = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, attached);
        // The first pass swaps the text back into the layer before it ends, so the second pass
        // finds the characters in place and does not insert them again.
        if (shownInLayer == 0 || LayoutCountChars(p) == 0) {
            int n = LayoutCountChars(p);
            for (const char* c = "box"; *c; ++c) LayoutInsertChar(p, n++, uint8_t(*c), 10, 0, 0);
        }
        attached->txFlags |= TX_GOTEXT;
        TxSetCGroup(attached, 9);
        const int16_t attachedHead = p->TEFirst[3];
        if (shownInLayer == 0) {
            std::swap(p->TEFirst[3], box->TEFirst);  // the box holds its text; the layer has none
            std::swap(p->TEIndex[3], box->TEIndex);
        }
        const int16_t layerHead = p->TEFirst[3], boxHead = box->TEFirst;
        // The redraw starts from layer 0 although the user of slot 9 is on layer 3. The current
        // records still point into layer 3 after the set-up, so they are fetched again for the new
        // layer.
        p->xLayer = 0;
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        TE_RECORD* cur = LayoutCurTE(p);
        EditRedrawTextUsingStyle(p, 9, 0);
        EXPECT_EQ(rendersOfMode(REDRAW_FLUSH), 1);
        EXPECT_EQ(p->xLayer, 0);
        EXPECT_EQ(LayoutCurTE(p), cur);
        // Reaching box text may mean changing the layer's list for a while, so both list heads are
        // compared with their values from before the call. A head left exchanged would lose the
        // text or attach it to the wrong owner.
        EXPECT_EQ(p->TEFirst[3], layerHead);
        EXPECT_EQ(box->TEFirst, boxHead);
        if (shownInLayer == 0) {
            std::swap(p->TEFirst[3], box->TEFirst);
            std::swap(p->TEIndex[3], box->TEIndex);
        }
        EXPECT_EQ(p->TEFirst[3], attachedHead);
    }
}

TEST_F(StyleTest, StyleUsersFollowTheSlotInUseAndTheVisibleRows) {
    lines({"ab", "cd"});
    select(1);
    TxSetCGroup(te, 10);
    select(0);
    TxSetCGroup(te, 10);
    // In use: every user redrawn, the current element restored.
    EditRedrawTextStyleUsers(p, 10);
    EXPECT_EQ(rendersOfMode(REDRAW_FLUSH), 2);
    EXPECT_EQ(LayoutCurTE(p), te);
    // Free: the current element alone.
    renders().clear();
    p->_freeStylesTE = 1u << 10;
    EditApplyTextStyleChange(p, 10);
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(renders()[0].mode, REDRAW_AREA);
    // Outside the visible rows: nothing.
    renders().clear();
    p->_freeStylesTE = 0;
    te->txBase = -2000;
    EditRedrawTextStyleUsers(p, 10);
    EditApplyTextStyleChange(p, 10);
    EXPECT_TRUE(renders().empty());
}

// A global because the render entry is a plain function pointer, so the lambda passed to it cannot
// capture a local counter.
int g_nested = 0;
TEST_F(StyleTest, ApplyingAStyleChangeIsNotReentered) {
    line("ab");
    TxSetCGroup(te, 12);
    te->txHeight = 61;
    EditSetRenderEntry([](LAYOUT_REC* page, const EngineRect*, int, int, int, int, int, void*) {
        ++g_nested;
        // The limit of 5 keeps a broken guard from recursing without end: the test would then fail
        // with a count above 1 instead of overflowing the stack.
        if (g_nested < 5) EditApplyTextStyleChange(page, 12);
    });
    g_nested = 0;
    EditApplyTextStyleChange(p, 12);
    EXPECT_EQ(g_nested, 1) << "the nested call rendered nothing";
    EXPECT_EQ(p->textStyle[12 - 8].txHeight, 61) << "the caret record went into its slot";
}

// ---- style slots ----

TEST_F(StyleTest, CopyingALowSlotCopiesColoursButNoRecord) {
    p->TEColor[0][1][5] = RGBX{1, 2, 3, 4};
    p->TEWhere[2][1][5] = 77;
    p->TECAngle[1][5] = 45;
    const TE_RECORD before = p->textStyle[20 - 8];
    const int source = 5;
    EditStyleFromSelection(p, 20, &source, STYLE_PARTS_ALL);
    EXPECT_EQ(p->TEColor[0][1][20].r, 1);
    EXPECT_EQ(p->TEColor[0][1][20].x, 4);
    EXPECT_EQ(p->TEWhere[2][1][20], 77);
    EXPECT_EQ(p->TECAngle[1][20], 45);
    EXPECT_EQ(std::memcmp(&p->textStyle[20 - 8], &before, 32), 0);
}

TEST_F(StyleTest, CopyingAHighSlotCopiesItsRecordAndExtendedStyle) {
    TE_RECORD& s20 = p->textStyle[20 - 8];
    s20.txHeight = 88;
    s20.txSCaps |= TX_NEWSTYLE;
    // Extended style blocks are keyed by minus (slot + 1), so slot 20 is -21 and its copy in slot
    // 25 is -26. Slot 0 thus gets -1 and not 0.
    VLSHeader* v = LayoutFindVLSRecord(p, VLS_STYLE, -21, 1, STYLE_REC_BYTES);
    ASSERT_NE(v, nullptr);
    std::memset(v->data, 0x5A, STYLE_REC_BYTES);
    p->TEColor[1][0][20] = RGBX{9, 9, 9, 0};
    const int source = 20;
    EditStyleFromSelection(p, 25, &source, STYLE_PARTS_COLOURS);  // colours only
    EXPECT_EQ(p->TEColor[1][0][25].r, 9);
    EXPECT_NE(p->textStyle[25 - 8].txHeight, 88);
    EditStyleFromSelection(p, 25, &source, STYLE_PARTS_ALL);
    EXPECT_EQ(p->textStyle[25 - 8].txHeight, 88);
    // The record is copied whole except for its slot number, which must name the slot it now sits
    // in. Left at 20, text taking its style from slot 25 would point back to the source.
    EXPECT_EQ(TxCGroup(&p->textStyle[25 - 8]), 25);
    VLSHeader* copied = LayoutFindVLSRecord(p, VLS_STYLE, -26, 0, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->data[100], 0x5A);
}

TEST_F(StyleTest, TheSelectionFillsASlotWithItsRunAndColours) {
    line("ab");
    te->txHeight = 55;
    COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te);
    ASSERT_NE(cr, nullptr);
    cr->CRColor[0][2] = RGBX{40, 50, 60, 0};
    cr->CRTMapIndex[2] = 3;
    // A null source means the selection is the source. It also ties the selection to the slot: the
    // line's own group becomes 14, so later changes to slot 14 reach it.
    EditStyleFromSelection(p, 14, nullptr, STYLE_PARTS_ALL);
    EXPECT_EQ(TxCGroup(te), 14);
    EXPECT_EQ(p->textStyle[14 - 8].txHeight, 55);
    EXPECT_EQ(p->TEColor[0][2][14].g, 50);
    EXPECT_EQ(p->TEWhere[2][2][14], 3) << "a colour record's third row is its texture-map index";
}

// ---- the transfer record ----

StyleTransferRecord textRecord(LAYOUT_REC* p, int slot) {
    StyleTransferRecord r{};
    // The slot to send is set separately and is not an argument of the getter, so it has to be set
    // first. The getter returns the slot it used. The page must be in input mode 1 for a text
    // record to come back.
    EditSetStyleTransferSlot(slot);
    EXPECT_EQ(EditGetStyleTransferRecord(p, &r), slot);
    return r;
}

// Each case departs from an acceptable record in one respect: form, size, slot range or mode. The
// slot holds height 33 and the record 99, so a record that was refused but partly written would
// show. The good record at the end proves that the refusals came from the changed values.
TEST_F(StyleTest, RecordsOfAnotherFormOrModeAreIgnored) {
    p->textStyle[20 - 8].txHeight = 33;
    StyleTransferRecord good = textRecord(p, 20);
    good.textAttributes.txHeight = 99;
    struct Case {
        const char* what;
        int slot;
        size_t size;
        uint16_t code, version, mode;
        uint8_t editorMode;
    } cases[] = {
        {"version 2", 20, 1192, 1192, 2, 1, 1},    {"code 1191", 20, 1192, 1191, 1, 1, 1},
        {"short block", 20, 1191, 1192, 1, 1, 1},  {"slot 32", 32, 1192, 1192, 1, 1, 1},
        {"slot -1", -1, 1192, 1192, 1, 1, 1},      {"text into draw slots", 20, 1192, 1192, 1, 1, 4},
        {"draw into text slots", 20, 1192, 1192, 1, 4, 1},
    };
    for (const Case& c : cases) {
        StyleTransferRecord r = good;
        r.code = c.code;
        r.version = c.version;
        r.mode = c.mode;
        p->pInputMode = c.editorMode;
        EXPECT_EQ(EditPutStyleTransferRecord(p, c.slot, &r, c.size), 0) << c.what;
        EXPECT_EQ(p->textStyle[20 - 8].txHeight, 33) << c.what;
    }
    p->pInputMode = 1;
    EXPECT_EQ(EditPutStyleTransferRecord(p, 20, &good, sizeof good), 1);
    EXPECT_EQ(p->textStyle[20 - 8].txHeight, 99);
}

TEST_F(StyleTest, APageFontTravelsByNameAndIsFoundOrAdded) {
    const int16_t fancy = LayoutFontIdByName(p, "Fancy Sans");
    // A font named on the page has a negative code that means something on that page alone. The
    // record therefore has to carry the name, since the bare number could select another face
    // elsewhere.
    ASSERT_LT(fancy, 0);
    TE_RECORD& s20 = p->textStyle[20 - 8];
    s20.txFont = fancy;
    s20.txSCaps |= TX_NEWSTYLE;
    LayoutFindVLSRecord(p, VLS_STYLE, -21, 1, STYLE_REC_BYTES)->data[7] = 0x42;
    p->TEColor[0][0][20] = RGBX{11, 22, 33, 44};
    StyleTransferRecord r = textRecord(p, 20);
    EXPECT_STREQ(r.fontName, "Fancy Sans");
    EXPECT_EQ(r.style[7], 0x42);
    EXPECT_EQ(r.textColour[0][0].g, 22);

    Page other;
    other.p->pInputMode = 1;
    other.p->_freeStylesTE = 0;
    // Occupies a font code on the receiving page first, so that copying the number across
    // unchanged would be likely to give "Other Face" instead of "Fancy Sans".
    LayoutFontIdByName(other.p, "Other Face");  // the name lands on a code of its own there
    ASSERT_EQ(EditPutStyleTransferRecord(other.p, 25, &r, sizeof r), 1);
    const TE_RECORD& got = other.p->textStyle[25 - 8];
    SE_RECORD* se = LayoutFindSERecord(other.p, SE_FONTNAME, got.txFont, 0);
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->seString, "Fancy Sans");
    EXPECT_EQ(TxCGroup(&got), 25);
    EXPECT_EQ(got.txID, 0);
    EXPECT_EQ(other.p->TEColor[0][0][25].b, 33);
    VLSHeader* v = LayoutFindVLSRecord(other.p, VLS_STYLE, -26, 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data[7], 0x42);
    // A second record of the same font finds it again.
    const int16_t code = got.txFont;
    ASSERT_EQ(EditPutStyleTransferRecord(other.p, 26, &r, sizeof r), 1);
    EXPECT_EQ(other.p->textStyle[26 - 8].txFont, code);
}

TEST_F(StyleTest, AMalformedRecordCannotNameCellsOrReadPastTheName) {
    StyleTransferRecord r = textRecord(p, 20);
    // A negative font needs its name to be resolved, and the cell numbers 123 to 125 belong to
    // some other page. Stored as they are, they would link the slot into unrelated records here,
    // so each must arrive as -1 and the link flag must be cleared.
    r.textAttributes.txFont = -3;
    r.textAttributes.txTEExt = 123;
    r.textAttributes.txFirst = 124;
    r.textAttributes.txTENext = 125;
    r.textAttributes.txFlags |= TX_XLINK;
    std::memset(r.fontName, 'N', sizeof r.fontName);  // no terminator
    // The record sits at the end of a block so that a read past the name runs off it.
    std::vector<uint8_t> block(sizeof r);
    std::memcpy(block.data(), &r, sizeof r);
    // Counts the page's string records before the call. An equal count afterwards shows that the
    // bad name did not create a font entry.
    const int sesBefore = [&] {
        int n = 0;
        for (SE_RECORD* se = LayoutNextSE(p, nullptr); se; se = LayoutNextSE(p, se)) ++n;
        return n;
    }();
    ASSERT_EQ(EditPutStyleTransferRecord(p, 21, block.data(), block.size()), 1);
    const TE_RECORD& t = p->textStyle[21 - 8];
    EXPECT_EQ(t.txTEExt, -1);
    EXPECT_EQ(t.txFirst, -1);
    EXPECT_EQ(t.txTENext, -1);
    EXPECT_FALSE(t.txFlags & TX_XLINK);
    EXPECT_EQ(t.txFont, 1) << "an unterminated name is ignored";
    int sesAfter = 0;
    for (SE_RECORD* se = LayoutNextSE(p, nullptr); se; se = LayoutNextSE(p, se)) ++sesAfter;
    EXPECT_EQ(sesAfter, sesBefore);

    // A draw record with a text box of another page's cells.
    p->pInputMode = 4;
    StyleTransferRecord d{};
    d.code = 1192;
    d.version = 1;
    d.mode = 4;
    d.drawAttributes.gPrimitive = GE_TEXTBOX;
    d.drawAttributes.TEFirst = 123;
    d.drawAttributes.TEIndex = 2;
    d.drawAttributes.gPolypoints = 500;
    d.drawAttributes.gGENext = 600;
    d.drawAttributes.gFlags = GE_CLOCK;
    d.drawColour[1][2] = RGBX{7, 8, 9, 10};
    ASSERT_EQ(EditPutStyleTransferRecord(p, 20, &d, sizeof d), 1);
    // Draw records carry slot + 1 as their code and their table starts at code 9, so slot 20 has
    // gCode 21 and index 12. The colour table is indexed by the slot itself, hence [20] below.
    const GE_RECORD& g = p->drawStyle[21 - 9];
    EXPECT_EQ(g.TEFirst, -1);
    EXPECT_EQ(g.TEIndex, -1);
    EXPECT_EQ(g.gPolypoints, -1);
    EXPECT_EQ(g.gGENext, -1);
    EXPECT_EQ(g.gCode, 21);
    EXPECT_FALSE(g.gFlags & GE_CLOCK);
    EXPECT_EQ(p->GEColor[1][2][20].g, 8);
    // Point kinds arrive as rectangles.
    d.drawAttributes.gPrimitive = GE_POLYGON;
    ASSERT_EQ(EditPutStyleTransferRecord(p, 20, &d, sizeof d), 1);
    EXPECT_EQ(GePrimitive(&p->drawStyle[21 - 9]), 1);
}

// ---- drags ----

// Windows are small integers: control ids from a table, the page view and a
// scrap-book window whose parent answers the query.
class DragHost : public RecordingHost {
public:
    std::vector<void*> path;  // windows the pointer crosses; released over the last
    std::map<void*, int> ids;
    void* pageView = reinterpret_cast<void*>(1);
    void* bookChild = reinterpret_cast<void*>(2);
    void* book = reinterpret_cast<void*>(3);
    std::vector<int> commands;
    int scrapSends = 0;
    void* trackDrag(int (*accept)(void*)) override {
        void* taken = nullptr;
        // The accept callback runs for each window crossed, as it would during a real drag, but
        // the last answer wins. Crossing 1005 and ending on 1500 gives null even though 1005 was
        // accepted on the way. An empty path also gives null.
        for (void* w : path) taken = accept(w) ? w : nullptr;
        return taken;
    }
    // Looks the window up with count first, because ids[w] on its own would add an entry for each
    // unknown window.
    int controlId(void* w) override { return ids.count(w) ? ids[w] : 0; }
    void* parentWindow(void* w) override { return w == bookChild ? book : nullptr; }
    int isPageView(void* w) override { return w == pageView; }
    intptr_t scrapBookQuery(void* w) override { return w == book ? 7 : 0; }
    void toolPanelCommand(int id) override { commands.push_back(id); }
    void sendStyleToScrapBook(LAYOUT_REC*, void*) override { ++scrapSends; }
    // The control id doubles as the window handle. Ids must stay clear of 1, 2 and 3, which stand
    // for the page view and the two scrap-book windows.
    void* button(int id) {
        void* w = reinterpret_cast<void*>(uintptr_t(id));
        ids[w] = id;
        return w;
    }
};

class StyleDrag : public StyleTest {
protected:
    // The hooks are plain function pointers, so the lambdas reach the page and the counter through
    // static accessors. Those statics outlive a test and are set again here each time.
    void SetUp() override {
        StyleTest::SetUp();
        EditSetHost(&drag);
        drag.page = p;
        EditUpdateHooksGet().undoPushSnapshot = [](LAYOUT_REC*) { ++undoPushes(); };
        undoPushes() = 0;
        current() = p;
        EditUpdateHooksGet().currentPage = [] { return current(); };
    }
    // The host and the hooks are global while the drag host is a member of this fixture. They are
    // detached before the base teardown, or later code could call into a destroyed object.
    void TearDown() override {
        EditUpdateHooksGet().undoPushSnapshot = nullptr;
        EditUpdateHooksGet().currentPage = nullptr;
        EditSetHost(&host);
        StyleTest::TearDown();
    }
    static LAYOUT_REC*& current() {
        static LAYOUT_REC* p = nullptr;
        return p;
    }
    static int& undoPushes() {
        static int n = 0;
        return n;
    }
    DragHost drag;
};

// Button ids start at 1001 for slot 0, so 1013 is slot 12, the value returned. Slot 4's button,
// 1005, is merely crossed and must not be changed into the target. With the control bit set the
// colours still move, but the height stays 20. Both slots are refilled per case so the first copy
// cannot satisfy the second.
TEST_F(StyleDrag, AButtonOntoAnotherCopiesTheSlotAllOrColoursOnly) {
    struct Case {
        int notification;
        bool record;
    } cases[] = {{0, true}, {STYLE_CONTROL_BIT, false}};
    for (const Case& c : cases) {
        p->textStyle[10 - 8].txHeight = 70;
        p->textStyle[12 - 8].txHeight = 20;
        p->TEColor[0][0][10] = RGBX{5, 6, 7, 0};
        p->TEColor[0][0][12] = RGBX{};
        drag.path = {drag.button(1005), drag.button(1013)};
        EXPECT_EQ(EditEditStyleSlot(p, nullptr, 10, c.notification), 12);
        EXPECT_EQ(p->TEColor[0][0][12].g, 6);
        EXPECT_EQ(p->textStyle[12 - 8].txHeight, c.record ? 70 : 20) << c.notification;
    }
}

TEST_F(StyleDrag, DropPlacesAndWhatEachDoes) {
    // Onto the page view: an undo snapshot and the panel told to apply the slot.
    drag.path = {drag.pageView};
    EditEditStyleSlot(p, nullptr, 4, 0);
    EXPECT_EQ(drag.commands, std::vector<int>{STYLE_PANEL_APPLY_TO_PAGE});
    EXPECT_EQ(EditStylePanelSlot(), 4);
    EXPECT_EQ(undoPushes(), 1);
    // The swatch onto a button: the panel takes it.
    drag.commands.clear();
    drag.path = {drag.button(1007)};
    EXPECT_EQ(EditEditStyleSlot(p, nullptr, STYLE_SOURCE_SWATCH, 0), 6);
    EXPECT_EQ(drag.commands, std::vector<int>{STYLE_PANEL_SWATCH_TO_BUTTON});
    EXPECT_EQ(EditStyleDropTarget(), 6);
    // A window whose parent answers the scrap-book query takes the style.
    drag.path = {drag.bookChild};
    EditEditStyleSlot(p, nullptr, 3, 0);
    EXPECT_EQ(drag.scrapSends, 1);
    // Released where nothing accepts: -1, nothing done.
    drag.commands.clear();
    // Button 1005 would accept the drop but the pointer moves on to 1500, which does not. The
    // command list was cleared and the scrap-book count must still be 1, so the crossing itself
    // has no effect.
    drag.path = {drag.button(1005), drag.button(1500)};
    EXPECT_EQ(EditEditStyleSlot(p, nullptr, 3, 0), -1);
    EXPECT_TRUE(drag.commands.empty());
    EXPECT_EQ(drag.scrapSends, 1);
}

// Dropping on the swatch changes the selected text and not a slot: the line takes height 90 from
// slot 11 but stays in group 9. One undo snapshot covers the whole change.
TEST_F(StyleDrag, AButtonOntoTheSwatchGivesTheSelectionTheLookButNotTheSlot) {
    line("ab");
    TxSetCGroup(te, 9);
    p->textStyle[11 - 8].txHeight = 90;
    p->textStyle[11 - 8].txFont = 4;
    drag.path = {drag.button(STYLE_SWATCH_CONTROL)};
    EditEditStyleSlot(p, nullptr, 11, 0);
    EXPECT_EQ(te->txHeight, 90);
    EXPECT_EQ(TxCGroup(te), 9);
    EXPECT_EQ(undoPushes(), 1) << "inside an update bracket";
}

// The result is the control id itself, not a slot number as in the button drags, and -1 for a
// refusal. The cases take both ends of the buttons, 1001 and 1032, and ids just outside accepted
// ones: 1251 below 1252, and 2152 above 2151.
TEST_F(StyleDrag, SwatchDropsAcceptTheirControlsOnly) {
    struct Case {
        int id, expected;
    } cases[] = {{1001, 1001}, {1032, 1032}, {1252, 1252}, {1254, 1254}, {2140, 2140},
                 {2151, 2151}, {1040, -1},   {1251, -1},   {2152, -1}};
    for (const Case& c : cases) {
        drag.path = {drag.button(c.id)};
        EXPECT_EQ(StyleTrackSwatchDrag(p, nullptr, 1252), c.expected) << c.id;
    }
}

}  // namespace
