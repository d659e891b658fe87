// The update bracket, overlay markers, outline polygon, status line and the
// clipping of a refreshed page rectangle, with recording hooks in place of the
// editor, the view and the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_update.h"
#include "font_table.h"
#include "line_layout.h"
#include "page_fixture.h"

namespace {

// Drives the edit update routines through a table of hooks and checks what they ask the outside
// world to do. A test sets page fields and the mode in the shared Recorder, calls a routine, and
// compares the text lines the hooks logged with an exact expected sequence, so both order and
// count matter. The Recorder therefore holds the answers the hooks give as well as the log they
// write. The hook table and the update state are global, so the UpdateBracket fixture sets them up
// before its tests and clears up afterwards. The log only grows, and tests clear it between steps.
struct Recorder {
    std::vector<std::string> calls;
    int mode = 1;
    LAYOUT_REC* page = nullptr;
    int onPath = 0;
    int32_t textX = 12, textY = 34;
};
// The hook lambdas capture nothing, so they reach their data through this one static object. SetUp
// assigns a fresh Recorder into it, which keeps references to it valid.
Recorder& rec() {
    static Recorder r;
    return r;
}
void log(const std::string& s) { rec().calls.push_back(s); }
std::string rectText(const int32_t* r) {
    return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," + std::to_string(r[3]);
}

void installHooks() {
    EditUpdateHooks& h = EditUpdateHooksGet();
    // Starting from an empty table drops whatever a test changed, so a test can call installHooks
    // again to undo its own edits.
    h = EditUpdateHooks{};
    h.currentPage = [] { return rec().page; };
    h.getMode = [] { return rec().mode; };
    h.showTextCaret = [](int on) { log("caret " + std::to_string(on)); };
    h.drawOverlayGuides = [](int on) { log("guides " + std::to_string(on)); };
    h.markerState = [](int on) { log("markers " + std::to_string(on)); };
    h.showTextMarkers = [](int on) { log("textmarkers " + std::to_string(on)); };
    h.showObjectHandles = [](LAYOUT_REC*, int on) { log("handles " + std::to_string(on)); };
    h.showPickOutline = [](LAYOUT_REC*, int on) { log("pick " + std::to_string(on)); };
    h.isTextOnPath = [](LAYOUT_REC*) { return rec().onPath; };
    h.textPosition = [](int32_t* x, int32_t* y) {
        *x = rec().textX;
        *y = rec().textY;
    };
    h.undoPushSnapshot = [](LAYOUT_REC*) { log("undo"); };
    // The view is scrolled by (5, 7) in window coordinates.
    h.rectToWindow = [](int32_t* r) {
        // Rectangles are left, top, right, bottom. Opposite edges move by the same amount, so the
        // size is kept: 10,10,15,15 becomes 5,3,10,8.
        r[0] -= 5;
        r[2] -= 5;
        r[1] -= 7;
        r[3] -= 7;
    };
    h.pointToWindow = [](int32_t* x, int32_t* y) {
        *x -= 5;
        *y -= 7;
    };
    h.restoreRect = [](const int32_t* r) { log("restore " + rectText(r)); };
    // The returned 7 is a marker value. Seeing it come back from EditInvertRegionDefault proves
    // the slot was drawn, as opposed to 0 for a hidden or undrawn one and 255 for a refused one.
    h.drawMarkerShape = [](int slot) {
        log("draw " + std::to_string(slot));
        return 7;
    };
    h.drawOutline = [](const OutlinePolygon* o) { log("outline " + std::to_string(o->count)); };
    h.showPageNumber = [](const char* t) { log(std::string("page ") + t); };
    h.notifyPanels = [](int roll) { log("panels " + std::to_string(roll)); };
    // No separator is added here, unlike the other hooks: the space after "status" in the expected
    // lines belongs to the text itself, and a bare "status" means an empty text.
    h.showStatusText = [](const char* t) { log(std::string("status") + t); };
}

class UpdateBracket : public pagetest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        pg = std::make_unique<pagetest::Page>();
        p = pg->p;
        p->pXPIXELS = 720;
        p->pYLINES = 486;
        rec() = Recorder{};
        rec().page = p;
        // The old table must be saved before installHooks overwrites it, because TearDown puts
        // this copy back.
        savedHooks = EditUpdateHooksGet();
        installHooks();
        EditUpdateGlobals() = EditUpdateState{};
        // No page number equals -1, so the first unforced status update sees a change and writes
        // the page.
        EditUpdateGlobals().rollPage = -1;
        FontTableStartMode() = 1;
    }
    void TearDown() override {
        EditUpdateHooksGet() = savedHooks;
        EditUpdateGlobals() = EditUpdateState{};
        FontTableStartMode() = 1;
        pg.reset();
        PageTest::TearDown();
    }
    std::vector<std::string>& calls() { return rec().calls; }
    OverlayMarkerList& markers() { return EditUpdateGlobals().markers; }
    std::unique_ptr<pagetest::Page> pg;
    LAYOUT_REC* p = nullptr;
    EditUpdateHooks savedHooks{};
};

using Calls = std::vector<std::string>;

}  // namespace

// Runs one begin and end pair per mode. Modes 1 and 2 switch the caret, guides and markers, mode 4
// switches the object handles, and mode 0 switches nothing but still clears the pick outline at
// the end. The undo snapshot depends on pushUndo alone and comes after the hiding.
TEST_F(UpdateBracket, TheBracketHidesAndRestoresWhatTheModeShows) {
    struct Case {
        int mode, pushUndo;
        Calls begin, end;
    } cases[] = {
        {1, 1, {"caret 0", "guides 0", "markers 0", "undo"}, {"pick 0", "textmarkers 1", "caret 1"}},
        {2, 0, {"caret 0", "guides 0", "markers 0"}, {"pick 0", "textmarkers 1", "caret 1"}},
        {4, 0, {"handles 0"}, {"pick 0", "handles 1"}},
        {0, 1, {"undo"}, {"pick 0"}},
    };
    for (const Case& c : cases) {
        rec().mode = c.mode;
        calls().clear();
        EditBeginUpdate(c.pushUndo);
        EXPECT_EQ(calls(), c.begin) << c.mode;
        calls().clear();
        // Only the display switches here; the status part is checked on its own.
        EditUpdateHooksGet().showPageNumber = nullptr;
        // EditEndUpdate skips hooks that are null, so clearing these three leaves just the display
        // calls in the log. They are installed again before the next case.
        EditUpdateHooksGet().notifyPanels = nullptr;
        EditUpdateHooksGet().showStatusText = nullptr;
        EditEndUpdate();
        EXPECT_EQ(calls(), c.end) << c.mode;
        installHooks();
    }
}

TEST_F(UpdateBracket, MarkerSlotsAreBoundedAndTheScratchSlotStandsInForNegatives) {
    // Slot 255 is refused like 300 because it is the scratch slot, which callers reach through a
    // negative number. A refused call neither draws nor changes the shown count.
    EXPECT_EQ(EditInvertRegionDefault(10, 10, 5, 5, 300, 3), 255);
    EXPECT_EQ(EditInvertRegionDefault(10, 10, 5, 5, 255, 3), 255);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(markers().shown, 0);
    EXPECT_EQ(EditInvertRegionDefault(10, 10, 5, 5, -1, 3), 7);
    EXPECT_EQ(markers().slots[255].state, 3u);
    EXPECT_EQ(markers().shown, 1);
    // Nothing at all with start-mode bit 0 clear, or while a host walk types.
    FontTableStartMode() = 0;
    EXPECT_EQ(EditInvertRegionDefault(10, 10, 5, 5, 1, 3), 255);
    FontTableStartMode() = 1;
    EditUpdateGlobals().batchTyping = 1;
    EXPECT_EQ(EditInvertRegionDefault(10, 10, 5, 5, 1, 3), 255);
    EXPECT_EQ(markers().slots[1].state, 0u);
    EXPECT_EQ(markers().shown, 1);
}

TEST_F(UpdateBracket, AToggledMarkerShowsThenRestoresAndKeepsTheCount) {
    LayoutGetWorkBlock(p)->renderOrigin[0] = 100;
    LayoutGetWorkBlock(p)->renderOrigin[1] = 20;
    // With the origin at (100, 20) and the scroll at (5, 7), x is 110 - 100 - 5 = 5 and y is 30 -
    // 20 - 7 = 3. The right edge would equal the left for width 0 and becomes 6; the bottom is 3 +
    // 4 = 7.
    EXPECT_EQ(EditInvertRegionDefault(110, 30, 0, 4, 3, 2), 7);
    // Moved by the origin, to window coordinates, and a zero width made 1.
    EXPECT_EQ(rectText(markers().slots[3].rect), "5,3,6,7");
    EXPECT_EQ(markers().shown, 1);
    // The same call on a shown slot takes it off: the stored rectangle is restored, not a newly
    // computed one, and the result is 0.
    EXPECT_EQ(EditInvertRegionDefault(110, 30, 0, 4, 3, 2), 0);
    EXPECT_EQ(markers().shown, 0);
    EXPECT_EQ(calls(), (Calls{"draw 3", "restore 5,3,6,7"}));
    // Without toggle a shown slot is drawn again, counted once.
    EditInvertRegion(0, 0, 2, 2, 4, 1, 0, 0, 1);
    EditInvertRegion(0, 0, 2, 2, 4, 1, 0, 0, 1);
    EXPECT_EQ(markers().shown, 1);
    EXPECT_EQ(rectText(markers().slots[4].rect), "0,0,2,2");
}

TEST_F(UpdateBracket, RotatedTextHidesTheLowSlotsInATextMode) {
    TE_RECORD* te = LayoutGetCurrentTE(p);
    ASSERT_NE(te, nullptr);
    // The value 30 << 7 is 0xF00. It is merged in with OR so the other flag bits of the text
    // element stay as they were.
    te->txFlags = uint16_t(te->txFlags | (30u << 7));
    // Slots 0 and 14 are the two ends of the hidden range, and 15 below is the first slot that is
    // still drawn.
    for (int slot : {0, 14}) {
        EXPECT_EQ(EditInvertRegionDefault(1, 1, 3, 3, slot, 2), 0);
        EXPECT_EQ(markers().slots[slot].state, 0u) << slot;
    }
    EXPECT_EQ(EditInvertRegionDefault(1, 1, 3, 3, 15, 2), 7);
    EXPECT_EQ(markers().shown, 1);
    rec().mode = 4;  // object mode shows them
    EXPECT_EQ(EditInvertRegionDefault(1, 1, 3, 3, 0, 2), 7);
    EXPECT_EQ(markers().shown, 2);
}

TEST_F(UpdateBracket, RemoveOverlayUndrawsWhatIsShownAndNothingAfterAClear) {
    const int32_t pts[] = {10, 10, 20, 10, 20, 20};
    // Three points with closing on are stored as four, since the first is repeated at the end.
    // That is the 4 in the expected outline line.
    EditSetOutlinePolygon(pts, 3, 1, 0);
    EditInvertRegionDefault(10, 10, 5, 5, 1, 2);
    EditInvertRegionDefault(30, 10, 5, 5, 2, 2);
    calls().clear();
    EditRemoveOverlay();
    // The outline goes first, then the markers in slot order, then the pick outline.
    EXPECT_EQ(calls(), (Calls{"outline 4", "restore 5,3,10,8", "restore 25,3,30,8", "pick 0"}));
    EXPECT_EQ(EditUpdateGlobals().outline.count, 0);
    EXPECT_EQ(markers().shown, 0);

    EditSetOutlinePolygon(pts, 3, 0, 2);
    EditInvertRegionDefault(10, 10, 5, 5, 1, 2);
    // Clearing forgets the markers and the outline without touching the screen, so the removal
    // that follows has nothing to restore and just hides the pick outline.
    EditClearMarkers();
    EXPECT_EQ(EditUpdateGlobals().outline.flags, 0u);
    calls().clear();
    EditRemoveOverlay();
    EXPECT_EQ(calls(), (Calls{"pick 0"}));
    // A second redraw pass undraws: both passes draw the same shown slots.
    EditInvertRegionDefault(10, 10, 5, 5, 8, 2);
    calls().clear();
    EditRedrawAllMarkers();
    EXPECT_EQ(calls(), (Calls{"draw 8"}));
}

TEST_F(UpdateBracket, OutlinePolygonKeepsAtMost254PointsAndTheFirstAgain) {
    std::vector<int32_t> pts;
    for (int i = 0; i < 300; ++i) {
        pts.push_back(100 + i);
        pts.push_back(50 + (i % 7));
    }
    // Of the 300 points, 0 to 253 are kept and the first is copied to index 254, giving 255. The
    // last kept x is 100 + 253 - 5 = 348.
    EditSetOutlinePolygon(pts.data(), 300, 1, 4);
    const OutlinePolygon& o = EditUpdateGlobals().outline;
    EXPECT_EQ(o.count, 255);
    EXPECT_EQ(o.points[254][0], o.points[0][0]);
    EXPECT_EQ(o.points[253][0], 100 + 253 - 5);
    EXPECT_EQ(o.flags, 4u);
    // The box is one pixel larger than the (window) points on every side.
    EXPECT_EQ(rectText(o.box), "94,42,349,50");

    EditSetOutlinePolygon(pts.data(), 2, 0, 4);
    EXPECT_EQ(o.count, 2);
    // Leaving the polygon open adds 16 to the flags passed in: 4 + 16 = 20. Nothing is repeated,
    // so two points stay two.
    EXPECT_EQ(o.flags, 20u);
    // No points, closed: nothing to repeat and nothing drawn.
    calls().clear();
    EditSetOutlinePolygon(nullptr, 0, 1, 0);
    EXPECT_EQ(o.count, 0);
    EditSetOutlinePolygon(pts.data(), -3, 1, 0);
    EXPECT_EQ(o.count, 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(UpdateBracket, MarkersOnAPathTakeTheRotatedBounds) {
    rec().onPath = 1;
    EditInvertRegion(10, 10, 20, 0, 5, 1, 0, 0, 0);
    const int32_t* r = markers().slots[5].rect;
    int32_t want[4] = {10, 10, 30, 10};
    LayoutRotateRectBounds(p, want);
    // The minimum height is applied after the rotation, so the expected value must be built in
    // that order too. Only a box that is still flat after rotating is widened.
    if (want[3] == want[1]) want[3] = want[1] + 1;
    EXPECT_EQ(rectText(r), rectText(want));
    EXPECT_TRUE(calls().empty()) << "draw clear: stored only";
}

TEST_F(UpdateBracket, StatusLineIsWrittenOnChangeOrWhenForced) {
    p->xLayer = 1;
    TE_RECORD* te = LayoutGetCurrentTE(p);
    ASSERT_NE(te, nullptr);
    TxSetCGroup(te, 2);
    te->txBase = 77;
    EditUpdatePanelStatus(0);
    // Style and layer are shown counting from one: group 2 prints as 3 and layer 1 as 2. The
    // position is padded to three digits.
    EXPECT_EQ(calls(), (Calls{"page 1", "panels 0", "status STYLE: 3, POS(012,034), BASE: 77, LAYER 2"}));
    calls().clear();
    EditUpdatePanelStatus(0);
    // The panels are notified on each update, while the page number and the text are written only
    // when they differ from the last ones or when forced.
    EXPECT_EQ(calls(), (Calls{"panels 0"}));
    calls().clear();
    EditUpdatePanelStatus(1);
    EXPECT_EQ(calls().size(), 3u);
    // A roll scrolled by two pages shows page 3 and tells the effect tabs too.
    p->pTYPE = 1;
    // The offset is 982 lines, and 982 / 486 is 2 whole pages, so the page shown is 3. The text
    // has not changed and is not written again.
    LayoutGetWorkBlock(p)->renderOrigin[1] = 2 * 486 + 10;
    calls().clear();
    EditUpdatePanelStatus(0);
    EXPECT_EQ(calls(), (Calls{"page 3", "panels 1"}));
    EXPECT_EQ(EditUpdateGlobals().panelValues[0], 12);
    // Nothing outside the text and object modes.
    rec().mode = 0;
    calls().clear();
    EditUpdatePanelStatus(1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(UpdateBracket, ObjectModeStatusAndAPageWithoutHeight) {
    // A page of height 0 in text mode: no page number, and the text goes on.
    p->pYLINES = 0;
    LayoutGetWorkBlock(p)->renderOrigin[1] = 40;
    EditUpdatePanelStatus(1);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0], "panels 0");
    EXPECT_EQ(calls()[1].rfind("status STYLE:", 0), 0u);

    p->pYLINES = 486;
    rec().mode = 4;
    p->GEFirst[0] = -1;
    calls().clear();
    EditUpdatePanelStatus(0);
    EXPECT_EQ(calls(), (Calls{"page 1", "panels 0", "status"})) << "no graphic element: an empty text";
    // The allocation returns a cell index, or a negative number on failure. The index, not a
    // pointer, is what GEFirst stores, and -1 in gGENext ends the list after this one element.
    int c = LayoutAllocCells(p, 32);
    ASSERT_GE(c, 0);
    GE_RECORD* ge = LayoutRec<GE_RECORD>(p, c);
    *ge = GE_RECORD{};
    ge->gCode = 4;
    ge->gCrsr[0] = 5;
    ge->gCrsr[1] = 60;
    ge->gSize[0] = 200;
    ge->gSize[1] = 1000;
    ge->gGENext = -1;
    p->GEFirst[0] = int16_t(c);
    p->GEIndex[0] = 0;
    calls().clear();
    EditUpdatePanelStatus(0);
    // The page number is unchanged and stays out of the log. The width of three digits is a
    // minimum, so 1000 is printed in full.
    EXPECT_EQ(calls(), (Calls{"panels 0", "status STYLE: 4, POS(005, 060), SIZE(200, 1000), LAYER 1"}));
    EXPECT_EQ(EditUpdateGlobals().panelValues[1], 60);
}

TEST_F(UpdateBracket, RefreshRectanglesAreClippedBeforeTheyAreTested) {
    struct Case {
        int32_t in[4];
        int result;
        const char* out;
    } cases[] = {
        {{800, 0, 900, 10}, 0, ""},          // wholly right of a 720-wide page
        {{-50, -5, 10, 10}, 1, "0,0,10,10"},
        {{700, 480, 800, 600}, 1, "700,480,719,485"},
        {{10, 10, 5, 20}, 0, ""},            // inverted
    };
    for (const Case& c : cases) {
        int32_t out[4] = {};
        EXPECT_EQ(ViewPlanPageRefresh(p, c.in, 0, out), c.result) << rectText(c.in);
        // The output is compared only for a result of 1, since a rejected rectangle promises
        // nothing about it.
        if (c.result) {
            EXPECT_EQ(rectText(out), c.out);
        }
    }
    // The render origin moves the rectangle into the page image.
    LayoutGetWorkBlock(p)->renderOrigin[1] = 486;
    int32_t in[4] = {0, 500, 10, 510}, out[4];
    EXPECT_EQ(ViewPlanPageRefresh(p, in, 0, out), 1);
    EXPECT_EQ(rectText(out), "0,14,10,24");
}

TEST_F(UpdateBracket, TheDeferredFlagDropsTheRectangleOnlyForLiveOutput) {
    WrenImage* frame = WrenImageCreate(720, 486, 1);
    LayoutSetFrameImage(p, frame);
    int32_t in[4] = {10, 10, 20, 20}, out[4];
    // Either kind of call uses the flag up, so it is set again before the second one. Only the
    // call with live output widens the rectangle to the whole page.
    EditUpdateGlobals().deferredFullRefresh = 1;
    EXPECT_EQ(ViewPlanPageRefresh(p, in, 0, out), 1);
    EXPECT_EQ(rectText(out), "10,10,20,20");
    EXPECT_EQ(EditUpdateGlobals().deferredFullRefresh, 0);
    EditUpdateGlobals().deferredFullRefresh = 1;
    EXPECT_EQ(ViewPlanPageRefresh(p, in, 1, out), 1);
    EXPECT_EQ(rectText(out), "0,0,719,485") << "the whole dirty area";
    EXPECT_EQ(EditUpdateGlobals().deferredFullRefresh, 0);
    EditUpdateGlobals().batchTyping = 1;
    EXPECT_EQ(ViewPlanPageRefresh(p, in, 0, out), 0);
    // The page must let go of the image before it is freed, or it would keep a dangling pointer.
    LayoutSetFrameImage(p, nullptr);
    WrenImageFree(frame);
}

TEST(EngineSmallRoutines, SemicolonsSplitAndPointsSignExtend) {
    // The split writes zeros into the text itself, so this must be an array and not a literal. The
    // explicit length 7 in the comparison keeps std::string from stopping at the first zero.
    char text[] = "a;bc;;d";
    EXPECT_EQ(TextSplitAtSemicolons(text), text);
    EXPECT_EQ(std::string(text, sizeof text - 1), std::string("a\0bc\0\0d", 7));
    EXPECT_EQ(TextSplitAtSemicolons(nullptr), nullptr);
    int32_t x = 0, y = 0;
    // The low word 0x000A is x = 10 and the high word 0xFFF6 is y = -10 once read as a signed
    // 16-bit value.
    PointFromLParam(intptr_t(0xFFF6000A), &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -10);
    PointFromLParam(intptr_t(0x0020FFFF), &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 32);
    EditUpdateGlobals().dragState = 2;
    EXPECT_EQ(EditIsDragMode2(), 1);
    EditUpdateGlobals().dragState = 1;
    EXPECT_EQ(EditIsDragMode2(), 0);
}

// In an object mode hiding the pick outline removes the handles, and that
// removes the overlay again: the nested removal ends at once.
TEST_F(UpdateBracket, RemovingTheOverlayFromInsideItsOwnRemovalEnds) {
    // The lambda can use these without capturing because they are static. They also keep their
    // values between runs, hence the reset.
    static int depth = 0, calls = 0;
    depth = calls = 0;
    EditUpdateHooksGet().showPickOutline = [](LAYOUT_REC*, int) {
        ++calls;
        // The limit of 50 bounds the recursion if the nested call is not stopped, so the test
        // fails on the count instead of overflowing the stack.
        if (++depth < 50) EditRemoveOverlay();
        --depth;
    };
    EditRemoveOverlay();
    EXPECT_EQ(calls, 1);
    EditRemoveOverlay();
    EXPECT_EQ(calls, 2) << "the next removal runs again";
}
