// Scrolling views and form views.
#include "afximpl.h"

// Keeps a view's content larger than its window and moves it by scroll bars. SetScrollSizes turns
// logical sizes into device units, and the bars themselves hold the current position, so no member
// repeats it. Bar messages become deltas in OnScroll, which OnScrollBy clamps and applies.
// OnPrepareDC then shifts the drawing origin by the same position. The form view builds its window
// from a dialog template and uses the template's size as its scroll area.
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CScrollView::CScrollView() : m_nMapMode(MM_TEXT) {}

// Logical sizes of the map mode in device units of the screen.
static CSize toDevice(int nMapMode, SIZE s) {
    HDC dc = ::GetDC(nullptr);
    ::SetMapMode(dc, nMapMode);
    // Two points are converted and subtracted so that only the extent counts, whatever origin the
    // DC has.
    POINT p[2] = {{0, 0}, {s.cx, s.cy}};
    ::LPtoDP(dc, p, 2);
    ::ReleaseDC(nullptr, dc);
    // In the metric and English modes y grows upwards, so a height comes out negative in device
    // units; abs makes it a plain size.
    return CSize(abs(p[1].x - p[0].x), abs(p[1].y - p[0].y));
}

// The order matters: a zero page defaults to a tenth of the total, and a zero line to a tenth of
// the page just settled. A total of 1000 device units gives a page of 100 and a line of 10.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = toDevice(nMapMode, sizeTotal);
    m_pageDev = toDevice(nMapMode, sizePage);
    m_lineDev = toDevice(nMapMode, sizeLine);
    if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
    // Before the window exists only the sizes are stored; OnSize sets the bars later.
    if (m_hWnd) UpdateBars();
}

CPoint CScrollView::GetDeviceScrollPosition() const {
    return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

// The result is in logical units, so in a mode with y upwards a view scrolled down reports a
// negative y.
CPoint CScrollView::GetScrollPosition() const {
    CPoint pt = GetDeviceScrollPosition();
    if (m_nMapMode != MM_TEXT) {
        HDC dc = ::GetDC(nullptr);
        ::SetMapMode(dc, m_nMapMode);
        ::DPtoLP(dc, &pt, 1);
        ::ReleaseDC(nullptr, dc);
    }
    return pt;
}

void CScrollView::ScrollToPosition(POINT pt) {
    CPoint dev(pt);
    if (m_nMapMode != MM_TEXT) {
        HDC dc = ::GetDC(nullptr);
        ::SetMapMode(dc, m_nMapMode);
        ::LPtoDP(dc, &dev, 1);
        ::ReleaseDC(nullptr, dc);
        // Bar positions are not negative, so the sign of y from an upward axis is dropped.
        dev.y = abs(dev.y);
    }
    CPoint cur = GetDeviceScrollPosition();
    // Going through OnScrollBy keeps an out-of-range target within the limits.
    OnScrollBy(CSize(dev.x - cur.x, dev.y - cur.y));
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    pDC->SetMapMode(m_nMapMode);
    // Only screen drawing is shifted by the scroll position; a print run passes pInfo and keeps
    // the page's own origin.
    if (!pInfo) {
        CPoint pt = GetDeviceScrollPosition();
        pDC->SetViewportOrg(-pt.x, -pt.y);
    }
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::UpdateBars() {
    CRect client;
    GetClientRect(&client);
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE};
    si.nMin = 0;
    // The range is inclusive, hence total - 1. With a total of 1000 and a client width of 300 the
    // bar stops at 999 - 300 + 1 = 700, the same limit that OnScrollBy computes.
    si.nMax = m_totalDev.cx > 0 ? m_totalDev.cx - 1 : 0;
    si.nPage = (UINT)client.Width();
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    si.nMax = m_totalDev.cy > 0 ? m_totalDev.cy - 1 : 0;
    si.nPage = (UINT)client.Height();
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

// Returns whether the position would change. With bDoScroll FALSE it only answers that and moves
// nothing.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
    CRect client;
    GetClientRect(&client);
    CPoint cur = GetDeviceScrollPosition();
    int maxX = m_totalDev.cx - client.Width(), maxY = m_totalDev.cy - client.Height();
    if (maxX < 0) maxX = 0;
    if (maxY < 0) maxY = 0;
    int x = cur.x + sizeScroll.cx, y = cur.y + sizeScroll.cy;
    x = x < 0 ? 0 : x > maxX ? maxX : x;
    y = y < 0 ? 0 : y > maxY ? maxY : y;
    if (x == cur.x && y == cur.y) return FALSE;
    if (bDoScroll) {
        ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
        ::SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
        // The pixels move against the position: going from 100 to 150 shifts them by -50. The bars
        // are already set, so the repaint of the uncovered strip reads the new origin.
        ScrollWindow(cur.x - x, cur.y - y);
    }
    return TRUE;
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
    // Low byte: the horizontal code, high byte: the vertical (0xFF: none).
    CPoint cur = GetDeviceScrollPosition();
    CSize d(0, 0);
    // One function serves both axes because the left and right codes have the same values as the
    // up and down codes.
    auto step = [&](BYTE code, LONG line, LONG page, LONG pos, LONG total) -> LONG {
        switch (code) {
        case SB_TOP: return -pos;
        // Overshoots on purpose and relies on the clamp: total 1000, client 300 and position 200
        // ask for 800 but end at 700.
        case SB_BOTTOM: return total - pos;
        case SB_LINEUP: return -line;
        case SB_LINEDOWN: return line;
        case SB_PAGEUP: return -page;
        case SB_PAGEDOWN: return page;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: return (LONG)nPos - pos;
        // The 0xFF filler and the end-of-scroll code land here and leave the axis still.
        default: return 0;
        }
    };
    d.cx = step(LOBYTE(nScrollCode), m_lineDev.cx, m_pageDev.cx, cur.x, m_totalDev.cx);
    d.cy = step(HIBYTE(nScrollCode), m_lineDev.cy, m_pageDev.cy, cur.y, m_totalDev.cy);
    return OnScrollBy(d, bDoScroll);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // The bar's page is the client size, so it must follow each resize.
    UpdateBars();
}
void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar) return;  // a control's own bar
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}
void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar) return;
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

// ---------------------------------------------------------------- CFormView
CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}
CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)) {}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
    // The document first, so that the dialog's initialisation finds it.
    if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
    // The window comes from the template, which is why the class and window names are ignored. On
    // failure the document must drop the view again, or it would keep a view without a window.
    if (!CreateDlg(m_lpszTemplateName, pParentWnd)) {
        if (m_pDocument) m_pDocument->RemoveView(this);
        return FALSE;
    }
    SetDlgCtrlID((int)nID);
    CRect tmpl;
    // Measured before the window takes the caller's rectangle: this is the template's full size,
    // and it becomes the scroll area. Measured later, it would be just the visible part and the
    // bars would have nothing to scroll.
    GetClientRect(&tmpl);
    SetScrollSizes(MM_TEXT, tmpl.Size());
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

// Other messages return FALSE and go on to normal dispatch.
BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
    // Dialog keys (tab, arrows, default button) for the form's controls.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) return ::IsDialogMessageA(m_hWnd, pMsg);
    return FALSE;
}

void CFormView::OnInitialUpdate() { CScrollView::OnInitialUpdate(); }
