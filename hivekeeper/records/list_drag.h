// The drag-and-drop rules of the two record lists, apart from the window system: which
// mouse messages a list swallows, when a drag begins, which cursor it shows and what a
// drop does. One state is shared by both lists.
#pragma once

#include <cstdint>

namespace hivekeeper {

enum class DragButton { Left = 0, Right = 1 };
enum class DragCursor { Keep, OneRecord, SeveralRecords, NoEntry };
enum class DropAction { None, Copy, ShowMenu };

// A button-down held back so that a selection survives for dragging (message 0 = none).
struct HeldMessage {
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct ListRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A drag begins once the pointer is more than this far from the start across or down.
constexpr int kDragDistance = 4;

// The popup's commands after a right-button drop.
enum : int { ID_DROP_COPY = 32783, ID_DROP_MOVE = 32784, ID_DROP_CANCEL = 32785 };

struct ListDragState {
    ListRect rects[2];        // the lists, in the manager's client coordinates, by side
    int candidate = -1;       // side of the list a button went down in
    int dragging = -1;        // side of the list being dragged from
    int startX = 0, startY = 0;
    DragCursor dragCursor = DragCursor::Keep;
    HeldMessage held;
    bool buttonDown[2] = {false, false};
};

struct MouseVerdict {
    bool swallow = false;            // the list's own handling does not see the message
    bool beginDrag = false;          // remember the cursor and capture the mouse
    bool endDrag = false;            // restore the cursor and release the capture
    DragCursor cursor = DragCursor::Keep;
    DropAction drop = DropAction::None;
    HeldMessage replay;              // replayed to the list before this message
};

// lineSelected: whether the line under the point is selected.
MouseVerdict ListButtonDown(ListDragState& s, int side, DragButton button, int x, int y, int lines,
                            int selected, bool lineSelected, const HeldMessage& message);
// Point (x, y) in the list, (mx, my) the same point in the manager's client area.
MouseVerdict ListMouseMove(ListDragState& s, int side, int x, int y, int mx, int my, int selected);
// (mx, my): the cursor position in the manager's client area.
MouseVerdict ListButtonUp(ListDragState& s, int side, DragButton button, int mx, int my);

// The message a popup command sends (MSG_DROP_COPY or MSG_DROP_MOVE), 0 for none.
unsigned DropMessageOfCommand(int command);

}  // namespace hivekeeper
