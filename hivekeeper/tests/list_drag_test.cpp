// The record lists' mouse rules: held-back clicks, the drag distance, cursors and drops.
#include <gtest/gtest.h>

#include "list_drag.h"
#include "manager_ops.h"

using namespace hivekeeper;

namespace {
constexpr unsigned kLeftDown = 0x201;
constexpr HeldMessage kPress{kLeftDown, 1, 0x00050005};

struct Lists : ::testing::Test {
    ListDragState s;
    void SetUp() override { Fresh(); }
    void Fresh() {
        s = ListDragState();
        s.rects[0] = {10, 10, 200, 300};
        s.rects[1] = {300, 10, 490, 300};
    }
    // A press on line 0 of the left list, which holds two selected lines.
    MouseVerdict PressSelected(DragButton b = DragButton::Left) { return ListButtonDown(s, 0, b, 5, 5, 3, 2, true, kPress); }
};
}  // namespace

TEST_F(Lists, ClickOnASelectedLineIsHeldBackAndReplayedOnRelease) {
    MouseVerdict down = PressSelected();
    EXPECT_TRUE(down.swallow);   // the selection survives the press
    MouseVerdict up = ListButtonUp(s, 0, DragButton::Left, 15, 15);
    EXPECT_FALSE(up.swallow);
    EXPECT_EQ(up.replay.message, kLeftDown);   // then selects only that line, as a click does
    EXPECT_EQ(up.replay.lParam, kPress.lParam);
    EXPECT_EQ(up.drop, DropAction::None);
    EXPECT_EQ(s.held.message, 0u);

    // A press on an unselected line goes straight to the list.
    EXPECT_FALSE(ListButtonDown(s, 0, DragButton::Left, 5, 5, 3, 2, false, kPress).swallow);
    EXPECT_EQ(ListButtonUp(s, 0, DragButton::Left, 15, 15).replay.message, 0u);
}

TEST_F(Lists, DragBeginsBeyondFourPixelsWithTheCursorOfTheSelection) {
    struct Case {
        int x, y, selected;
        bool begins;
        DragCursor cursor;
    } cases[] = {
        {9, 5, 2, false, DragCursor::Keep},         // 4 across: no drag yet
        {5, 9, 2, false, DragCursor::Keep},
        {10, 5, 2, true, DragCursor::SeveralRecords},
        {5, 0, 1, true, DragCursor::OneRecord},      // 5 up
    };
    for (const Case& c : cases) {
        Fresh();
        PressSelected();
        MouseVerdict move = ListMouseMove(s, 0, c.x, c.y, c.x + 10, c.y + 10, c.selected);
        EXPECT_EQ(move.beginDrag, c.begins) << c.x << "," << c.y;
        EXPECT_EQ(move.swallow, !c.begins);   // no drag-selection before the drag
        EXPECT_EQ(move.cursor, c.cursor);
    }
    // Off both lists the no-entry cursor shows.
    EXPECT_EQ(ListMouseMove(s, 0, 250, 5, 250, 15, 1).cursor, DragCursor::NoEntry);
    EXPECT_EQ(ListMouseMove(s, 0, 350, 5, 350, 15, 1).cursor, DragCursor::OneRecord);
}

TEST_F(Lists, OnlyADropOnTheOtherListDoesAnything) {
    struct Case {
        DragButton button;
        int mx, my;
        DropAction drop;
    } cases[] = {
        {DragButton::Left, 400, 100, DropAction::Copy},
        {DragButton::Right, 400, 100, DropAction::ShowMenu},
        {DragButton::Left, 100, 100, DropAction::None},   // its own list
        {DragButton::Left, 250, 100, DropAction::None},   // between the lists
        {DragButton::Right, 400, 400, DropAction::None},  // below both
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_FALSE(ListButtonDown(s, 0, c.button, 5, 5, 3, 2, false, kPress).swallow);
        ASSERT_TRUE(ListMouseMove(s, 0, 20, 5, 30, 15, 2).beginDrag);
        MouseVerdict up = ListButtonUp(s, 0, c.button, c.mx, c.my);
        EXPECT_TRUE(up.endDrag);
        EXPECT_EQ(up.drop, c.drop) << c.mx << "," << c.my;
        EXPECT_EQ(s.dragging, -1);
        EXPECT_EQ(s.candidate, -1);
    }
    EXPECT_EQ(DropMessageOfCommand(ID_DROP_COPY), (unsigned)MSG_DROP_COPY);
    EXPECT_EQ(DropMessageOfCommand(ID_DROP_MOVE), (unsigned)MSG_DROP_MOVE);
    EXPECT_EQ(DropMessageOfCommand(ID_DROP_CANCEL), 0u);
    EXPECT_EQ(DropMessageOfCommand(0), 0u);
}

TEST_F(Lists, PressesThatCannotDragAreSwallowed) {
    EXPECT_TRUE(ListButtonDown(s, 0, DragButton::Right, 5, 5, 3, 0, false, kPress).swallow);   // nothing selected
    EXPECT_EQ(s.candidate, -1);
    ListButtonUp(s, 0, DragButton::Right, 400, 100);
    EXPECT_TRUE(ListButtonDown(s, 0, DragButton::Left, 5, 5, 0, 0, false, kPress).swallow);    // an empty list
    EXPECT_EQ(s.candidate, -1);
    ListButtonUp(s, 0, DragButton::Left, 5, 5);
    EXPECT_TRUE(ListButtonUp(s, 0, DragButton::Left, 5, 5).swallow);   // an up without its down
}

TEST_F(Lists, TheRightButtonDoesNotDisturbALeftDrag) {
    PressSelected();
    ASSERT_TRUE(ListMouseMove(s, 0, 20, 5, 30, 15, 2).beginDrag);
    EXPECT_TRUE(ListButtonDown(s, 0, DragButton::Right, 20, 5, 3, 2, true, kPress).swallow);
    EXPECT_TRUE(ListButtonUp(s, 0, DragButton::Right, 400, 100).swallow);
    EXPECT_EQ(s.dragging, 0);
    EXPECT_EQ(ListButtonUp(s, 0, DragButton::Left, 400, 100).drop, DropAction::Copy);
}
