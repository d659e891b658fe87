#include "list_drag.h"

#include <cstdlib>

#include "manager_ops.h"

namespace hivekeeper {

namespace {
MouseVerdict Swallowed() {
    MouseVerdict v;
    v.swallow = true;
    return v;
}
int Other(DragButton b) { return b == DragButton::Left ? 1 : 0; }
}  // namespace

MouseVerdict ListButtonDown(ListDragState& s, int side, DragButton button, int x, int y, int lines,
                            int selected, bool lineSelected, const HeldMessage& message) {
    // The two buttons exclude each other.
    if (s.buttonDown[Other(button)]) return Swallowed();
    s.buttonDown[static_cast<int>(button)] = true;
    if (lines <= 0 || (button == DragButton::Right && selected <= 0)) return Swallowed();
    if (s.held.message == 0) {
        s.startX = x;
        s.startY = y;
        s.candidate = side;
        if (button == DragButton::Left && lineSelected) {
            s.held = message;
            return Swallowed();
        }
    }
    return MouseVerdict();
}

MouseVerdict ListMouseMove(ListDragState& s, int side, int x, int y, int mx, int my, int selected) {
    MouseVerdict v;
    if (s.candidate == side && s.dragging < 0) {
        if (std::abs(x - s.startX) <= kDragDistance && std::abs(y - s.startY) <= kDragDistance) return Swallowed();
        s.dragging = side;
        s.dragCursor = selected > 1 ? DragCursor::SeveralRecords : DragCursor::OneRecord;
        v.beginDrag = true;
    }
    if (s.dragging == side) {
        bool onList = s.rects[0].Contains(mx, my) || s.rects[1].Contains(mx, my);
        v.cursor = onList ? s.dragCursor : DragCursor::NoEntry;
        return v;
    }
    if (s.candidate >= 0) return Swallowed();   // no drag-selection while a drag may start
    return v;
}

MouseVerdict ListButtonUp(ListDragState& s, int side, DragButton button, int mx, int my) {
    int b = static_cast<int>(button);
    if (s.buttonDown[Other(button)] || !s.buttonDown[b]) return Swallowed();
    s.buttonDown[b] = false;
    s.candidate = -1;
    MouseVerdict v;
    if (s.dragging >= 0) {
        v.endDrag = true;
        int other = 1 - s.dragging;
        if (s.dragging == side && s.rects[other].Contains(mx, my))
            v.drop = button == DragButton::Left ? DropAction::Copy : DropAction::ShowMenu;
        s.dragging = -1;
        s.held = HeldMessage();
        return v;
    }
    if (button == DragButton::Left) v.replay = s.held;   // a plain click on a selected line
    s.held = HeldMessage();
    return v;
}

unsigned DropMessageOfCommand(int command) {
    if (command == ID_DROP_COPY) return MSG_DROP_COPY;
    if (command == ID_DROP_MOVE) return MSG_DROP_MOVE;
    return 0;
}

}  // namespace hivekeeper
