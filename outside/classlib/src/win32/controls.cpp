// Control wrappers: creation and the owner-draw messages that reach the
// control's own object.
#include "afximpl.h"

// These wrappers create the standard Windows controls through CWnd::Create and turn owner-draw
// messages into calls on the control's own object. OnChildNotify is the way in: messages it
// recognises end there with TRUE, and the rest go on to CWnd. The item methods here do nothing, so
// a derived class supplies the drawing, measuring or comparing it needs.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const {
    // An invalid index yields an empty string. Otherwise the length sizes the buffer before the
    // text is fetched.
    int n = GetTextLen(nIndex);
    if (n == LB_ERR) {
        rString.Empty();
        return;
    }
    GetText(nIndex, rString.GetBufferSetLength(n));
    // Sets the length from the terminator, since the reported length may exceed that of the text
    // actually copied.
    rString.ReleaseBuffer();
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal, so an owner-drawn sorted list gets no useful order until this is overridden.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// Owner-draw messages of list and combo boxes go to the control's virtuals;
// an unhandled delete still reaches the parent's default.
template <class T>
static BOOL ownerDrawNotify(T* p, UINT message, LPARAM lParam, LRESULT* pResult, bool& handled) {
    // Tells the caller whether the message was one of the four item messages, so that the rest can
    // go to the base class with *pResult untouched.
    handled = true;
    switch (message) {
    case WM_DRAWITEM: p->DrawItem((LPDRAWITEMSTRUCT)lParam); break;
    case WM_MEASUREITEM: p->MeasureItem((LPMEASUREITEMSTRUCT)lParam); break;
    case WM_COMPAREITEM:
        // The comparison result is itself the answer to the message, so this case returns before
        // the shared line that would overwrite it with TRUE.
        if (pResult) *pResult = p->CompareItem((LPCOMPAREITEMSTRUCT)lParam);
        return TRUE;
    case WM_DELETEITEM: p->DeleteItem((LPDELETEITEMSTRUCT)lParam); break;
    default: handled = false; return FALSE;
    }
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    bool handled;
    BOOL r = ownerDrawNotify(this, message, lParam, pResult, handled);
    // r counts only when the message was recognised; otherwise the base class decides.
    return handled ? r : CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    // Works like CListBox::GetText, with CB_ERR as the mark of an invalid index.
    int n = GetLBTextLen(nIndex);
    if (n == CB_ERR) {
        rString.Empty();
        return;
    }
    GetLBText(nIndex, rString.GetBufferSetLength(n));
    rString.ReleaseBuffer();
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    bool handled;
    BOOL r = ownerDrawNotify(this, message, lParam, pResult, handled);
    return handled ? r : CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CScrollBar::GetScrollLimit() {
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE};
    if (!::GetScrollInfo(m_hWnd, SB_CTL, &si)) return 0;
    // The last reachable position is lower than nMax by the page size less one: a range of 0 to 99
    // with a page of 10 stops at 90. With no page set, it is nMax itself.
    int limit = si.nMax - (si.nPage > 0 ? (int)si.nPage - 1 : 0);
    // A page larger than the range would give a limit below the start: 0 to 4 with a page of 10
    // gives -5, which is raised to 0.
    return limit < si.nMin ? si.nMin : limit;
}
