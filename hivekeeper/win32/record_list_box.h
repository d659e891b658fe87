// The manager's record lists: list boxes whose selected records can be dragged onto
// the other list. A left drop sends MSG_DROP_COPY to the manager; a right drop offers
// "Move Menu" (copy, move or cancel). wParam of both is the list dragged from.
#pragma once

#include "classlib.h"
#include "list_drag.h"

namespace hivekeeper {

enum : int { IDC_RECORD_CURSOR = 137, IDC_RECORDS_CURSOR = 138, IDM_MOVE_MENU = 141 };

class RecordListBox : public CWnd {
public:
    int Side() const { return m_side; }
    // The state both lists share (for tests).
    static const ListDragState& DragState() { return s_state; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void TellSide(int side);
    POINT InManager(POINT p) const;
    LRESULT ButtonDown(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT ButtonUp(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT MouseMove(UINT message, WPARAM wParam, LPARAM lParam);
    void Drop(DropAction action, POINT inManager);

    int m_side = -1;
    static ListDragState s_state;
    static HCURSOR s_cursors[3];   // one record, several records, no entry
    static HCURSOR s_previous;
    static HMENU s_menu;
};

}  // namespace hivekeeper
