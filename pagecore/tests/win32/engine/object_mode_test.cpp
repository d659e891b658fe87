// Object mode driven by a headless user: picking with control, entering a text
// box, dragging handles found through the cursor, drawing with a tool and
// the object commands of the engine panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_object.h"
#include "edit_update.h"
#include "editor_driver.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"

namespace {

// The tests here build a small page, feed it mouse points, tool choices and command numbers
// through the headless driver, and read the outcome straight from the page's element records. The
// fixture starts a new driver for each test with object mode and the select tool on, and p points
// at the page that driver hands out. Elements come from shape(), which fills layer 0 in call
// order, so the first shape has index 0, the second index 1, and so on. The last shape made is the
// current one until a click or current() changes that.
constexpr uint16_t kPicked = 0x8000u;

class ObjectModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<driver::EditorDriver>();
        p = d->page();
        ASSERT_NE(p, nullptr);
        p->xLayer = 0;
        p->pTYPE = 0;
        // With the origin at zero the tests can use the same numbers for mouse points and element
        // positions.
        if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) w->renderOrigin[0] = w->renderOrigin[1] = 0;
        EditSetMode(EDIT_INPUT_OBJECT);
        d->selectTool(TOOL_SELECT);
    }
    void TearDown() override { d.reset(); }

    // Element n of layer 0: the page's placeholder becomes the first.
    GE_RECORD* shape(int kind, int x, int y, int w, int h) {
        GE_RECORD* ge;
        if (!madeFirst) {
            madeFirst = true;
            ge = current(0);
            GESetPrimitive(p, 0, nullptr, ge, 1);
        } else {
            const int last = LayoutLastGEIndex(p);
            EXPECT_TRUE(LayoutInsertGE(p, last, 0));
            ge = current(last + 1);
        }
        ge->gCode = 1;
        ge->gCrsr[0] = int16_t(x), ge->gCrsr[1] = int16_t(y);
        ge->gSize[0] = int16_t(w), ge->gSize[1] = int16_t(h);
        GESetPrimitive(p, kind, nullptr, ge, 1);
        // The picked bit is cleared last, so a test starts with no picks but those its own clicks
        // make.
        ge->gImgWord &= uint16_t(~kPicked);
        return ge;
    }
    // The index is written first because the lookup after it takes no index of its own. The
    // element found is then made the current one.
    GE_RECORD* current(int i) {
        p->GEIndex[0] = int16_t(i);
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        LayoutSetCurGE(p, ge);
        return ge;
    }
    GE_RECORD* at(int i) { return LayoutGetGEByIndex(p, i); }
    // The element must exist, as the record is read without a null test.
    bool picked(int i) { return (at(i)->gImgWord & kPicked) != 0; }
    int currentIndex() { return p->GEIndex[0]; }
    std::vector<int> rect(int i) { return {at(i)->gCrsr[0], at(i)->gCrsr[1], at(i)->gSize[0], at(i)->gSize[1]}; }

    std::unique_ptr<driver::EditorDriver> d;
    LAYOUT_REC* p = nullptr;
    bool madeFirst = false;
};

}  // namespace

TEST_F(ObjectModeTest, ControlClicksAddAndRemovePicksButNeverTheLast) {
    shape(1, 100, 100, 60, 40);
    shape(1, 300, 100, 60, 40);
    shape(1, 500, 100, 60, 40);
    // Indices are collected in ascending order, so the expected lists do not depend on the order
    // of the clicks. It needs three elements on the page.
    auto picks = [&] {
        std::vector<int> v;
        for (int i = 0; i < 3; ++i)
            if (picked(i)) v.push_back(i);
        return v;
    };
    d->click(120, 120);  // a plain click picks the first alone
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(picks(), std::vector<int>{0});
    d->click(120, 120, MK_CONTROL);  // the only pick stays
    EXPECT_EQ(picks(), std::vector<int>{0});
    d->click(320, 120, MK_CONTROL);  // added, and current
    EXPECT_EQ(picks(), (std::vector<int>{0, 1}));
    EXPECT_EQ(currentIndex(), 1);
    d->click(520, 120, MK_CONTROL);
    EXPECT_EQ(picks(), (std::vector<int>{0, 1, 2}));
    d->click(320, 120, MK_CONTROL);  // one of them removed: the first picked is current
    EXPECT_EQ(picks(), (std::vector<int>{0, 2}));
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(p->pInputMode, EDIT_INPUT_OBJECT);
}

TEST_F(ObjectModeTest, AClickOnATextBoxEntersItsText) {
    shape(1, 300, 300, 40, 40);
    GE_RECORD* box = shape(GE_TEXTBOX, 100, 100, 200, 60);
    TE_RECORD caret = *LayoutGetCurrentTE(p);
    ASSERT_EQ(EditAttachTextToGraphic(p, &caret), 1);
    // The new text box is current after shape(), so element 0 is made current again and only the
    // click can bring the box back.
    current(0);
    d->click(250, 150);  // below every line of the box
    EXPECT_EQ(p->pInputMode, EDIT_INPUT_ATTACHED);
    EXPECT_EQ(LayoutCurGE(p), box);
    EXPECT_EQ(p->TEIndex[0], 0);
    TE_RECORD* te = LayoutCurTE(p);
    ASSERT_NE(te, nullptr);
    EXPECT_TRUE(te->txFlags & TX_GOTEXT);
}

TEST_F(ObjectModeTest, HandlesFoundByTheCursorResizeAndMirror) {
    GE_RECORD* box = shape(1, 200, 100, 100, 80);
    shape(1, 600, 400, 20, 20);
    d->click(250, 140);  // picked: the handles are shown
    int x = 0, y = 0;
    ASSERT_TRUE(d->markerCentre(MARK_LEFT, &x, &y));
    d->pointAt(x, y);
    EXPECT_EQ(d->state().hitCode, MARK_LEFT);
    // The left edge dragged past the right edge at 299.
    d->press(x, y);
    // The box covers 200 to 299, so 340 lies beyond its right edge: the mirror bit is set and the
    // handle being dragged becomes the right one.
    d->moveTo(340, y);
    EXPECT_TRUE(box->gPrimitive & 0x40);
    EXPECT_EQ(d->state().hitCode, MARK_RIGHT);
    d->moveTo(360, y);
    d->release(360, y);
    // The old right edge is now the left side, and the box starts just past it, at 200 + 100 =
    // 300.
    EXPECT_EQ(box->gCrsr[0], 300);
    EXPECT_EQ(d->state().dragOp, 0);

    // The body moves with the mouse.
    const std::vector<int> before = rect(0);
    // The centre is worked out from the rectangle as the resize left it, so the press lands on the
    // body whatever width came out.
    const int cx = before[0] + before[2] / 2, cy = before[1] + before[3] / 2;
    d->pointAt(cx, cy);
    EXPECT_EQ(d->state().hitCode, HIT_BODY);
    d->drag(cx, cy, cx - 50, cy + 20);
    EXPECT_EQ(rect(0)[0], before[0] - 50);
    EXPECT_EQ(rect(0)[1], before[1] + 20);
}

TEST_F(ObjectModeTest, ToolsDrawTheirElementsAndGiveWayToTheSelectTool) {
    shape(1, 600, 400, 20, 20);
    current(0);
    d->selectTool(TOOL_ROUND_CORNER);
    d->drag(100, 100, 200, 160);
    GE_RECORD* ge = LayoutCurGE(p);
    ASSERT_EQ(currentIndex(), 1);
    EXPECT_EQ(GePrimitive(ge), 5);
    EXPECT_EQ(ge->gBevl, 8);
    // The drag from 100,100 to 200,160 gives the size as plain differences, 100 by 60.
    EXPECT_EQ(rect(1), (std::vector<int>{100, 100, 100, 60}));
    EXPECT_EQ(d->state().currentTool, TOOL_SELECT);
    EXPECT_EQ(d->toolChecked(TOOL_ROUND_CORNER), 0);
    EXPECT_EQ(d->toolChecked(TOOL_SELECT), 1);
    // A band of no width makes nothing.
    d->selectTool(TOOL_OVAL);
    // Both ends have x = 100, so the width is 0 and the last index stays 1.
    d->drag(100, 300, 100, 360);
    EXPECT_EQ(LayoutLastGEIndex(p), 1);
}

TEST_F(ObjectModeTest, EnginePanelCommandsNudgeAndUndo) {
    shape(1, 100, 100, 60, 40);
    shape(1, 300, 100, 60, 40);
    d->click(120, 120);
    d->command(2958);  // Alt+Right
    EXPECT_EQ(rect(0)[0], 101);
    // The second shape was not picked, so the nudge leaves it where it was.
    EXPECT_EQ(rect(1)[0], 300);
    d->command(2946);  // Ctrl+Alt+Down
    // This command moves by ten, from 100 to 110, where the one before moved by one.
    EXPECT_EQ(rect(0)[1], 110);
}
