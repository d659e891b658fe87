/*
 * Turns the mouse messages of a list box into drags between two lists. Each handler gathers
 * positions and selection counts, passes them with the shared drag state to a ListButtonDown,
 * ListMouseMove or ListButtonUp call, and carries out the verdict it gets: swallow the message,
 * set a cursor, start or end the drag, replay a press. MSG_LIST_SIDE has to reach a list first, as
 * it sets the list's side and records its rectangle. A finished drag ends in Drop, which tells the
 * parent window what to do.
 */
#include "record_list_box.h"

#include "manager_ops.h"

namespace hivekeeper {

// One state serves both lists, because a drag begun in one is judged against the rectangles of
// both.
ListDragState RecordListBox::s_state;
HCURSOR RecordListBox::s_cursors[3];
HCURSOR RecordListBox::s_previous;
HMENU RecordListBox::s_menu;

namespace {
// The casts to short keep the sign. With the mouse captured, a point left of the list has a
// negative x: the word 0xFFFB must read as -5, not 65531.
POINT PointOf(LPARAM l) { return {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))}; }
}  // namespace

void RecordListBox::TellSide(int side) {
    if (!s_cursors[0]) {
        HINSTANCE res = AfxGetResourceHandle();
        s_cursors[0] = LoadCursorA(res, MAKEINTRESOURCEA(IDC_RECORD_CURSOR));
        s_cursors[1] = LoadCursorA(res, MAKEINTRESOURCEA(IDC_RECORDS_CURSOR));
        s_cursors[2] = LoadCursorA(nullptr, IDC_NO);
    }
    if (!s_menu) s_menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDM_MOVE_MENU));
    // Any other side still loads the cursors and menu but leaves m_side and the rectangles as they
    // were.
    if (side != 0 && side != 1) return;
    m_side = side;
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    ::MapWindowPoints(m_hWnd, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&r), 2);
    // This is a snapshot in the parent's client coordinates, so the message must be sent again
    // after the list is moved or resized.
    s_state.rects[side] = {r.left, r.top, r.right, r.bottom};
}

POINT RecordListBox::InManager(POINT p) const {
    ::MapWindowPoints(m_hWnd, ::GetParent(m_hWnd), &p, 1);
    return p;
}

LRESULT RecordListBox::ButtonDown(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT p = PointOf(lParam);
    int lines = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
    int selected = static_cast<int>(::SendMessageA(m_hWnd, LB_GETSELCOUNT, 0, 0));
    int height = static_cast<int>(::SendMessageA(m_hWnd, LB_GETITEMHEIGHT, 0, 0));
    int top = static_cast<int>(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0));
    int line = height > 0 && p.y >= 0 ? p.y / height + top : -1;
    bool lineSelected = line >= 0 && line < lines && ::SendMessageA(m_hWnd, LB_GETSEL, line, 0) > 0;
    DragButton button = message == WM_LBUTTONDOWN ? DragButton::Left : DragButton::Right;
    MouseVerdict v = ListButtonDown(s_state, m_side, button, p.x, p.y, lines, selected, lineSelected,
                                    HeldMessage{message, wParam, lParam});
    // When swallowed, the list box never sees the press, so its selection stays as it is.
    return v.swallow ? 0 : CWnd::WindowProc(message, wParam, lParam);
}

LRESULT RecordListBox::MouseMove(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT p = PointOf(lParam);
    POINT m = InManager(p);
    int selected = static_cast<int>(::SendMessageA(m_hWnd, LB_GETSELCOUNT, 0, 0));
    MouseVerdict v = ListMouseMove(s_state, m_side, p.x, p.y, m.x, m.y, selected);
    // The old cursor is saved before a drag cursor is set below. The capture keeps moves and the
    // button release coming to this list once the mouse has left it.
    if (v.beginDrag) {
        s_previous = ::GetCursor();
        ::SetCapture(m_hWnd);
    }
    if (v.cursor == DragCursor::OneRecord) ::SetCursor(s_cursors[0]);
    if (v.cursor == DragCursor::SeveralRecords) ::SetCursor(s_cursors[1]);
    if (v.cursor == DragCursor::NoEntry) ::SetCursor(s_cursors[2]);
    return v.swallow ? 0 : CWnd::WindowProc(message, wParam, lParam);
}

LRESULT RecordListBox::ButtonUp(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::ScreenToClient(::GetParent(m_hWnd), &cursor);
    DragButton button = message == WM_LBUTTONUP ? DragButton::Left : DragButton::Right;
    MouseVerdict v = ListButtonUp(s_state, m_side, button, cursor.x, cursor.y);
    if (v.swallow) return 0;
    // Cursor and capture are given back before Drop, which may run a menu or a whole operation of
    // the manager before it returns.
    if (v.endDrag) {
        ::SetCursor(s_previous);
        ::ReleaseCapture();
        Drop(v.drop, cursor);
    }
    // The held press goes in before the release, so the list box sees them in their natural order.
    // Calling the base directly keeps ButtonDown from holding the press again.
    if (v.replay.message) CWnd::WindowProc(v.replay.message, v.replay.wParam, v.replay.lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void RecordListBox::Drop(DropAction action, POINT inManager) {
    HWND manager = ::GetParent(m_hWnd);
    unsigned sent = 0;
    if (action == DropAction::Copy) sent = MSG_DROP_COPY;
    if (action == DropAction::ShowMenu && s_menu) {
        POINT screen = inManager;
        ::ClientToScreen(manager, &screen);
        // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND to the
        // manager.
        int command = ::TrackPopupMenu(::GetSubMenu(s_menu, 0), TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0,
                                       manager, nullptr);
        sent = DropMessageOfCommand(command);
    }
    // SendMessageA waits for the manager to finish. With no action or no matching command, sent
    // stays 0 and nothing goes out.
    if (sent) ::SendMessageA(manager, sent, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

LRESULT RecordListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_LIST_SIDE:
        TellSide(static_cast<int>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        return ButtonDown(message, wParam, lParam);
    case WM_MOUSEMOVE:
        return MouseMove(message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        return ButtonUp(message, wParam, lParam);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

}  // namespace hivekeeper
