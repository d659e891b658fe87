// Docking: dock bars and their rows, floating frames, the dock drag with its
// desktop feedback, and the frame's side of docking.
#include "afximpl.h"

#include <vector>

#ifndef GET_X_LPARAM
// The cast to short keeps the sign, since client points can be negative while the mouse is
// captured: a low word of 0xFFF6 gives -10, not 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif

// Runtime type information is enough for CDockBar. The two frame classes are also creatable by
// class, because CreateFloatingFrame builds its frame from a CRuntimeClass.
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

namespace {
// Posted to a floating frame whose last bar left it.
const UINT WM_DESTROYIFEMPTY = WM_AFXFIRST + 0x16;

// A range test, so it relies on the ids of the frame's side dock bars lying between the top and
// the bottom one. RecordDockPlace uses it to leave out dock bars in floating frames.
bool isFixedDockBarID(UINT id) { return id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_BOTTOM; }

// Only bars with CBRS_SIZE_DYNAMIC are asked for a floating size. A fixed bar gives the same
// answer docked or floating, for the given orientation.
CSize barSize(CControlBar* pBar, BOOL bHorz, BOOL bFloating) {
    if (pBar->m_dwStyle & CBRS_SIZE_DYNAMIC) {
        // A floating bar is measured at its most recently used width, which is what OnSizing
        // commits. A docked bar is measured for a row of its orientation.
        DWORD mode = bFloating ? (bHorz ? LM_HORZ | LM_MRUWIDTH : LM_MRUWIDTH) : (bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK);
        return pBar->CalcDynamicLayout(-1, mode);
    }
    return pBar->CalcFixedLayout(FALSE, bHorz);
}
}  // namespace

// Shifts the rectangle by the least distance that brings the point inside or onto its edge; the
// size stays. With left 100, right 200 and pt.x 250, dx is 50 and the rectangle becomes 150 to
// 250. A point already inside gives 0.
void AfxClampOffsetRect(CRect& rect, POINT pt) {
    int dx = pt.x < rect.left ? pt.x - rect.left : (pt.x > rect.right ? pt.x - rect.right : 0);
    int dy = pt.y < rect.top ? pt.y - rect.top : (pt.y > rect.bottom ? pt.y - rect.bottom : 0);
    rect.OffsetRect(dx, dy);
}

// ---------------------------------------------------------------- drag rectangles
CBrush* PASCAL CDC::GetHalftoneBrush() {
    // Built on first use and then shared by every caller, so callers must not delete it.
    static CBrush* brush = nullptr;
    if (!brush) {
        WORD bits[8];
        // Even rows are 0x5555 and odd rows are shifted by one bit, which gives a checkerboard of
        // single pixels.
        for (int i = 0; i < 8; ++i) bits[i] = (WORD)(0x5555 << (i & 1));
        HBITMAP bmp = ::CreateBitmap(8, 8, 1, 1, bits);
        brush = new CBrush;
        brush->Attach(::CreatePatternBrush(bmp));
        ::DeleteObject(bmp);
    }
    return brush;
}

static void invertFrame(HDC hDC, const RECT& r, SIZE size, HBRUSH hBrush) {
    // A zero size means there is nothing to invert. DrawFocusRect uses this for the first draw,
    // with no earlier frame, and for the last one, which only erases.
    if (size.cx <= 0 && size.cy <= 0) return;
    HGDIOBJ old = ::SelectObject(hDC, hBrush);
    // The top and bottom strips take the full width and the side strips only the height between
    // them. An overlap at the corners would be inverted twice and so vanish.
    int w = r.right - r.left, h = r.bottom - r.top;
    ::PatBlt(hDC, r.left, r.top, w, size.cy, PATINVERT);
    ::PatBlt(hDC, r.left, r.bottom - size.cy, w, size.cy, PATINVERT);
    ::PatBlt(hDC, r.left, r.top + size.cy, size.cx, h - 2 * size.cy, PATINVERT);
    ::PatBlt(hDC, r.right - size.cx, r.top + size.cy, size.cx, h - 2 * size.cy, PATINVERT);
    ::SelectObject(hDC, old);
}

// PATINVERT is its own reverse, so the old frame is erased by drawing it again. That works only if
// the caller passes the same rectangle, size and brush as last time.
void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush,
                       CBrush* pBrushLast) {
    CBrush* half = GetHalftoneBrush();
    if (!pBrush) pBrush = half;
    if (!pBrushLast) pBrushLast = pBrush;
    if (lpRectLast) invertFrame(m_hDC, *lpRectLast, sizeLast, (HBRUSH)pBrushLast->GetSafeHandle());
    if (lpRect) invertFrame(m_hDC, *lpRect, size, (HBRUSH)pBrush->GetSafeHandle());
}

// ---------------------------------------------------------------- CDockBar
BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParentDock)
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating), m_nLayoutLength(32767) { m_arrBars.Add(nullptr); }

// The dock bar does not own its bars. It only clears their back pointers, so that none is left
// pointing at a destroyed dock bar.
CDockBar::~CDockBar() {
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* b = (CControlBar*)m_arrBars[i]) b->m_pDockBar = nullptr;
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The CBRS bits are kept in m_dwStyle, and only the high word of dwStyle goes on to the window
    // as real window styles. The alignment bits held here later decide the orientation of every
    // layout.
    m_dwStyle = dwStyle & CBRS_ALL;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW), nullptr);
    if (!CWnd::CreateEx(0, cls, nullptr, (dwStyle & 0xFFFF0000) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    if (m_bFloating) {
        // The bars' frame is the floating frame's owner.
        CWnd* owner = CWnd::FromHandlePermanent(::GetWindow(pParentWnd->GetSafeHwnd(), GW_OWNER));
        // Without a permanent frame window as owner, the dock bar still gets created but has no
        // dock site and joins no list.
        CFrameWnd* f = owner && owner->IsFrameWnd() ? (CFrameWnd*)owner : nullptr;
        m_pDockSite = f;
        m_hWndOwner = f ? f->m_hWnd : nullptr;
        // A floating dock bar is thus in the frame's m_listControlBars too, which is why CanDock
        // and GetDockBar have to test m_bFloating.
        if (f) f->AddControlBar(this);
    } else {
        AttachToFrame(pParentWnd);
    }
    return TRUE;
}

// Null entries in m_arrBars separate rows, so GetSize() is not the number of bars.
int CDockBar::GetDockedCount() const {
    int n = 0;
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (m_arrBars[i]) ++n;
    return n;
}

// Differs from GetDockedCount in leaving out hidden bars: this count decides whether a floating
// frame shows, the other whether it is destroyed.
int CDockBar::GetDockedVisibleCount() const {
    int n = 0;
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* b = (CControlBar*)m_arrBars[i])
            if (b->IsVisible()) ++n;
    return n;
}

int CDockBar::FindBar(CControlBar* pBar) const {
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (m_arrBars[i] == pBar) return i;
    return -1;
}

void CDockBar::Compact() {
    // One null first, one after each row, none doubled.
    for (int i = 1; i < m_arrBars.GetSize();) {
        // The index stays put after a removal, because the next entry has moved into it. For
        // example {null, A, null, null, B} loses its second separator here and gets a closing null
        // below, giving {null, A, null, B, null}.
        if (!m_arrBars[i] && !m_arrBars[i - 1]) m_arrBars.RemoveAt(i);
        else ++i;
    }
    if (m_arrBars.GetSize() == 0 || m_arrBars[0]) m_arrBars.InsertAt(0, nullptr);
    // The closing null matters to CalcFixedLayout, which places a row only when it reaches the
    // separator behind it.
    if (m_arrBars[m_arrBars.GetUpperBound()]) m_arrBars.Add(nullptr);
}

BOOL CDockBar::RemoveControlBar(CControlBar* pBar) {
    int i = FindBar(pBar);
    if (i < 0) return FALSE;
    m_arrBars.RemoveAt(i);
    // Taking out the only bar of a row leaves two separators side by side, which this merges so
    // that the empty row disappears.
    Compact();
    // The pointer is cleared only if it still names this dock bar, so a bar that already belongs
    // elsewhere keeps its new link.
    if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
    if (m_bFloating && GetDockedCount() == 0 && m_hWnd) {
        // The floating frame goes once the current message is done with it.
        HWND frame = ::GetParent(m_hWnd);
        ::ShowWindow(frame, SW_HIDE);
        ::PostMessageA(frame, WM_DESTROYIFEMPTY, 0, 0);
    }
    return TRUE;
}

// Moves a bar into this dock bar and picks its row and place from lpRect, given in screen
// coordinates. It sets the order and the wanted position only; CalcFixedLayout does the final
// placing.
void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
    if (!pBar || !pBar->m_hWnd || !m_hWnd) return;
    // Removal comes first even when the bar stays in this dock bar. Otherwise it would be listed
    // twice, and its old place would count in the row search below.
    if (pBar->m_pDockBar) pBar->m_pDockBar->RemoveControlBar(pBar);
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    if (::GetParent(pBar->m_hWnd) != m_hWnd) ::SetParent(pBar->m_hWnd, m_hWnd);
    pBar->m_pDockBar = this;
    // The bar takes over the side of its dock bar, so its own orientation bits match the row it is
    // laid out in.
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | (m_dwStyle & CBRS_ALIGN_ANY);
    if (m_bFloating) pBar->m_dwStyle |= CBRS_FLOATING;
    else pBar->m_dwStyle &= ~CBRS_FLOATING;

    if (!lpRect) {
        // A new last row, at its start.
        m_arrBars.Add(pBar);
        m_arrBars.Add(nullptr);
        // Puts the separators back in order after the two additions; the bar stays alone in the
        // last row.
        Compact();
        CRect cur;
        pBar->GetWindowRect(&cur);
        pBar->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    CRect rect(*lpRect);
    ScreenToClient(&rect);
    // Lead is the position across the rows and picks the row, along is the position within it. In
    // a horizontal dock bar these are top and left, in a vertical one left and top.
    int lead = bHorz ? rect.top : rect.left;
    int along = bHorz ? rect.left : rect.top;
    // The rows as they are laid out now: their extent across the dock bar.
    int insertAt = -1;
    bool newRowFirst = false;
    bool anyRow = false;
    int firstStart = 0;
    for (int i = 1; i < m_arrBars.GetSize() && insertAt < 0;) {
        // The reversed start values mark a row with no visible bar: start stays greater than end,
        // and the row is passed over below.
        int start = INT_MAX, end = INT_MIN, rowEnd = i;
        while (rowEnd < m_arrBars.GetSize() && m_arrBars[rowEnd]) ++rowEnd;
        for (int k = i; k < rowEnd; ++k) {
            CControlBar* b = (CControlBar*)m_arrBars[k];
            if (!b->IsVisible()) continue;
            CRect r;
            b->GetWindowRect(&r);
            ScreenToClient(&r);
            start = std::min<int>(start, bHorz ? r.top : r.left);
            end = std::max<int>(end, bHorz ? r.bottom : r.right);
        }
        if (start <= end) {
            if (!anyRow) firstStart = start;
            anyRow = true;
            // The far edge is excluded, so touching rows do not both claim a point. With rows at 0
            // to 26 and 26 to 52, a lead of 26 falls in the second.
            if (lead >= start && lead < end) {
                // Ordered by the leading edge along the row.
                insertAt = rowEnd;
                for (int k = i; k < rowEnd; ++k) {
                    CControlBar* b = (CControlBar*)m_arrBars[k];
                    CRect r;
                    b->GetWindowRect(&r);
                    ScreenToClient(&r);
                    // The new bar goes before the first one that starts further along; on equal
                    // positions it goes behind. If none starts further along, insertAt stays at
                    // rowEnd, the separator, and the bar becomes the last of its row.
                    if ((bHorz ? r.left : r.top) > along) {
                        insertAt = k;
                        break;
                    }
                }
            }
        }
        // Steps over the separator to the first bar of the next row.
        i = rowEnd + 1;
    }
    if (insertAt >= 0) {
        m_arrBars.InsertAt(insertAt, pBar);
    } else {
        // No row was hit. Before the first visible row, the bar opens a new row at index 1, behind
        // the leading null; in all other cases it gets a new row at the end.
        newRowFirst = anyRow && lead < firstStart;
        if (newRowFirst) {
            m_arrBars.InsertAt(1, pBar);
            m_arrBars.InsertAt(2, nullptr);
        } else {
            m_arrBars.Add(pBar);
            m_arrBars.Add(nullptr);
        }
    }
    Compact();
    // The layout starts the bar where it was dropped along its row.
    pBar->SetWindowPos(nullptr, bHorz ? std::max(0, along) : rect.left, bHorz ? rect.top : std::max(0, along), 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Besides measuring, this moves the bars' windows. Bars are gathered until a null ends the row,
// then placed one after another along it; the thickest bar sets how far the next row moves across.
CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL) {
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // A floating dock bar has no given length and takes the size its bars need, so its limit is
    // practically endless.
    int avail = m_bFloating ? 32767 : m_nLayoutLength;
    int across = 0, maxLen = 0;
    std::vector<CControlBar*> row;
    for (int i = 1; i < m_arrBars.GetSize(); ++i) {
        CControlBar* bar = (CControlBar*)m_arrBars[i];
        if (bar) {
            row.push_back(bar);
            continue;
        }
        int pos = 0, thick = 0;
        for (CControlBar* b : row) {
            // Any pending show or hide is settled here, and a bar for which this returns false
            // takes up no room. A row without visible bars therefore adds no thickness.
            if (!b->m_hWnd || !b->ApplyDelayShow()) continue;
            CSize s = barSize(b, bHorz, m_bFloating);
            CRect wr;
            b->GetWindowRect(&wr);
            ScreenToClient(&wr);
            // Docked bars ask for the position they have now, which keeps the gaps between them.
            // In a floating frame they close up from the start.
            int want = m_bFloating ? 0 : (bHorz ? wr.left : wr.top);
            int len = bHorz ? s.cx : s.cy;
            int p = std::max(pos, want);
            // A bar that would run past the end is pushed back, but not over its predecessor. With
            // avail 300, pos 100, want 250 and len 80, the end would be 330, so p becomes 220.
            // With pos 280 it stays at 280 and runs over.
            if (p + len > avail) p = std::max(pos, avail - len);
            CRect place = bHorz ? CRect(p, across, p + len, across + s.cy) : CRect(across, p, across + s.cx, p + len);
            // Windows already in place are not touched, which spares needless moves and repaints.
            if (place != wr)
                b->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE);
            pos = p + len;
            thick = std::max<int>(thick, bHorz ? s.cy : s.cx);
        }
        maxLen = std::max(maxLen, pos);
        across += thick;
        row.clear();
    }
    // When stretched, the length is reported as 32767, more than a frame offers; the thickness is
    // always the real one.
    if (bHorz) return CSize(bStretch ? 32767 : maxLen, across);
    return CSize(across, bStretch ? 32767 : maxLen);
}

LRESULT CDockBar::OnSizeParentDock(WPARAM wParam, LPARAM lParam) {
    auto* layout = (AFX_SIZEPARENTPARAMS*)lParam;
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // Noted before the base handler runs, because CalcFixedLayout takes its limit for the row
    // length from m_nLayoutLength.
    m_nLayoutLength = bHorz ? layout->rect.right - layout->rect.left : layout->rect.bottom - layout->rect.top;
    return OnSizeParent(wParam, lParam);
}

// ---------------------------------------------------------------- floating frames
CMiniFrameWnd::CMiniFrameWnd() {}

// Grows a client rectangle to the window rectangle around it. It works from styles alone, without
// a window, so StartDrag can use it for a frame that does not exist yet.
void CMiniFrameWnd::CalcBorders(LPRECT lpClientRect, DWORD dwStyle, DWORD dwExStyle) {
    ::AdjustWindowRectEx(lpClientRect, dwStyle & ~(WS_VSCROLL | WS_HSCROLL), FALSE, dwExStyle | WS_EX_TOOLWINDOW);
}

void CMiniFrameWnd::CalcWindowRect(LPRECT lpClientRect, UINT) { CalcBorders(lpClientRect, GetStyle(), GetExStyle()); }

BOOL CMiniFrameWnd::Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}

// The extended styles for a tool window are always added, and nID is not used. For a popup, the
// parent given here becomes the owner, which CDockBar::Create asks for with GW_OWNER to find the
// frame.
BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!lpClassName)
        lpClassName = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW),
                                          (HBRUSH)(COLOR_BTNFACE + 1));
    m_strTitle = lpWindowName ? lpWindowName : "";
    (void)nID;
    return CWnd::CreateEx(dwExStyle | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, lpClassName, lpWindowName, dwStyle,
                          rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          pParentWnd->GetSafeHwnd(), nullptr);
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
    ON_WM_CLOSE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_SIZING()
    ON_MESSAGE(WM_DESTROYIFEMPTY, OnDestroyIfEmpty)
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    // The frame starts hidden and with no size. RecalcLayout sizes it and shows it once a visible
    // bar is inside.
    if (!CreateEx(0, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN,
                  CRect(0, 0, 0, 0), pParent))
        return FALSE;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | (dwBarStyle & CBRS_ALIGN_ANY), AFX_IDW_DOCKBAR_FLOAT)) {
        // Destroying the window also disposes of the frame object, so the caller must not delete
        // it after a FALSE result.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// The first bar stands for the whole frame: it gives the title, and its dock context handles drags
// and double clicks on the caption. The result is null while the frame is empty.
CControlBar* CMiniDockFrameWnd::GetBar() const {
    for (int i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
        if (CControlBar* b = (CControlBar*)m_wndDockBar.m_arrBars[i]) return b;
    return nullptr;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    // Sizing and showing windows below can lead back here, and the flag ends that recursion. It is
    // shared by all floating frames of the thread, so a nested call for another frame returns at
    // once too.
    static thread_local bool busy = false;
    if (busy || !m_hWnd || !m_wndDockBar.m_hWnd) return;
    busy = true;
    BOOL bHorz = (m_wndDockBar.m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // This both places the bars and gives the client size. It must come before the visible count
    // is taken, as it applies pending shows and hides.
    CSize s = m_wndDockBar.CalcFixedLayout(FALSE, bHorz);
    m_wndDockBar.SetWindowPos(nullptr, 0, 0, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    CRect r(0, 0, s.cx, s.cy);
    CalcWindowRect(&r);
    SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (CControlBar* bar = GetBar()) {
        CString title;
        bar->GetWindowText(title);
        CString now;
        GetWindowText(now);
        // The text is set only when it differs, so the caption is not redrawn on each layout.
        if (now != title) SetWindowText(title);
    }
    BOOL show = m_wndDockBar.GetDockedVisibleCount() > 0;
    // SW_SHOWNA shows the frame without activating it, so the main frame keeps the activation.
    if (show != IsWindowVisible()) ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    busy = false;
}

void CMiniDockFrameWnd::OnClose() {
    // Closing hides the bars; the frame follows them.
    std::vector<CControlBar*> bars;
    // The bars are copied first, because hiding them runs layouts and other code while the loop is
    // still going.
    for (int i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
        if (CControlBar* b = (CControlBar*)m_wndDockBar.m_arrBars[i]) bars.push_back(b);
    for (CControlBar* b : bars) {
        // ShowControlBar also updates the frame's layout. The bars stay docked in the hidden
        // frame, so showing one later brings the frame back where it was.
        if (b->m_pDockSite) b->m_pDockSite->ShowControlBar(b, FALSE, FALSE);
        else b->ShowWindow(SW_HIDE);
    }
    RecalcLayout();
}

void CMiniDockFrameWnd::OnNcLButtonDown(UINT nHitTest, CPoint point) {
    CControlBar* bar = GetBar();
    // A press on the caption starts the dock drag instead of the system's move loop. Other parts
    // of the border, and frames whose bar has no dock context, keep the default handling.
    if (nHitTest == HTCAPTION && bar && bar->m_pDockContext) {
        ::SetActiveWindow(m_hWnd);
        bar->m_pDockContext->StartDrag(point);
        return;
    }
    Default();
}

void CMiniDockFrameWnd::OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
    CControlBar* bar = GetBar();
    if (nHitTest == HTCAPTION && bar && bar->m_pDockContext) {
        bar->m_pDockContext->ToggleDocking();
        return;
    }
    (void)point;
    Default();
}

void CMiniDockFrameWnd::OnSizing(UINT nSide, LPRECT lpRect) {
    CControlBar* bar = GetBar();
    if (!bar || !(bar->m_dwStyle & CBRS_SIZE_DYNAMIC)) {
        Default();
        return;
    }
    // The bar's own layout for the offered length decides the size.
    CRect border(0, 0, 0, 0);
    // Run on an empty client rectangle, this yields just the border sizes, which are taken off the
    // offered window size to get the client size.
    CalcWindowRect(&border);
    int cx = (lpRect->right - lpRect->left) - border.Width();
    int cy = (lpRect->bottom - lpRect->top) - border.Height();
    // Only the top and bottom edges are steered by height; at the corners the width decides and
    // the height follows from the bar's layout.
    BOOL byHeight = nSide == WMSZ_TOP || nSide == WMSZ_BOTTOM;
    DWORD mode = LM_HORZ | LM_COMMIT | (byHeight ? LM_LENGTHY : 0);
    CSize s = bar->CalcDynamicLayout(byHeight ? cy : cx, mode);
    CRect r(0, 0, s.cx, s.cy);
    CalcWindowRect(&r);
    // The edge opposite the dragged one stays fixed. Dragging the left side with right at 500 and
    // a new width of 120 sets left to 380.
    if (nSide == WMSZ_LEFT || nSide == WMSZ_TOPLEFT || nSide == WMSZ_BOTTOMLEFT) lpRect->left = lpRect->right - r.Width();
    else lpRect->right = lpRect->left + r.Width();
    if (nSide == WMSZ_TOP || nSide == WMSZ_TOPLEFT || nSide == WMSZ_TOPRIGHT) lpRect->top = lpRect->bottom - r.Height();
    else lpRect->bottom = lpRect->top + r.Height();
    RecalcLayout();
}

LRESULT CMiniDockFrameWnd::OnDestroyIfEmpty(WPARAM, LPARAM) {
    // Counted again because the message was posted: a bar may have been docked here in the
    // meantime, and the frame must then stay.
    if (m_wndDockBar.GetDockedCount() == 0) DestroyWindow();
    return 0;
}

// ---------------------------------------------------------------- CDockContext
CDockContext::CDockContext(CControlBar* pBar)
    : m_bDitherLast(FALSE), m_pBar(pBar), m_pDockSite(pBar ? pBar->m_pDockSite : nullptr), m_dwDockStyle(0),
      m_dwOverDockStyle(0), m_dwStyle(0), m_bFlip(FALSE), m_bForceFrame(FALSE), m_pDC(nullptr), m_bDragging(FALSE),
      m_uMRUDockID(0), m_dwMRUFloatStyle(0), m_bLocked(FALSE) {}

// Covers destruction in the middle of a drag. The handle is detached and released before the CDC
// is deleted, since a CDC deletes a handle it still holds and this one came from GetDCEx.
CDockContext::~CDockContext() {
    if (m_bLocked) ::LockWindowUpdate(nullptr);
    if (m_pDC) {
        ::ReleaseDC(::GetDesktopWindow(), m_pDC->Detach());
        delete m_pDC;
    }
}

void CDockContext::InitLoop() {
    // Windows are painted before the desktop is locked.
    MSG msg;
    // The limit is needed because WM_PAINT keeps coming for a window that does not validate its
    // area.
    for (int n = 0; n < 256 && ::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n) {
        // PeekMessage hands out WM_QUIT whatever the filter says. It is posted again so that the
        // message loop further out still sees it.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        ::DispatchMessageA(&msg);
    }
    // Lock and DC of an earlier drag are given back first, so that neither is held twice.
    if (m_bLocked) ::LockWindowUpdate(nullptr);
    if (m_pDC) {
        ::ReleaseDC(::GetDesktopWindow(), m_pDC->Detach());
        delete m_pDC;
        m_pDC = nullptr;
    }
    m_pDockSite = m_pBar->m_pDockSite;
    // The side bits from the start of the drag are kept, and CanDock, DrawFocusRect and EndDrag
    // take the bar's starting orientation from this copy.
    m_dwStyle = m_pBar->m_dwStyle & CBRS_ALIGN_ANY;
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    m_rectLast.SetRectEmpty();
    // With no last size, the first DrawFocusRect has nothing to erase.
    m_sizeLast = CSize(0, 0);
    m_bDitherLast = m_bFlip = m_bForceFrame = FALSE;
    m_dwOverDockStyle = 0;
    m_bDragging = TRUE;
    HWND desk = ::GetDesktopWindow();
    // While the desktop is locked, windows do not paint over the drag frame, which would break the
    // erasing by inversion. The DC then needs DCX_LOCKWINDOWUPDATE to draw at all.
    m_bLocked = ::LockWindowUpdate(desk);
    HDC dc = ::GetDCEx(desk, nullptr, DCX_WINDOW | DCX_CACHE | (m_bLocked ? DCX_LOCKWINDOWUPDATE : 0));
    m_pDC = new CDC;
    m_pDC->Attach(dc);
}

void CDockContext::CancelLoop() {
    // The frame has to be erased while the DC and the lock are still held. Everything given back
    // below is also reset, so a further call finds nothing to do.
    if (m_pDC) DrawFocusRect(TRUE);
    if (m_pBar && m_pBar->m_hWnd && ::GetCapture() == m_pBar->m_hWnd) ::ReleaseCapture();
    if (m_bLocked) {
        ::LockWindowUpdate(nullptr);
        m_bLocked = FALSE;
    }
    if (m_pDC) {
        ::ReleaseDC(::GetDesktopWindow(), m_pDC->Detach());
        delete m_pDC;
        m_pDC = nullptr;
    }
    m_bDragging = FALSE;
}

// Prepares four rectangles, docked and floating in each orientation, and then runs the whole drag.
// It returns only when the drag has ended or been cancelled.
void CDockContext::StartDrag(CPoint pt) {
    InitLoop();
    CRect rect;
    m_pBar->GetWindowRect(&rect);
    m_ptLast = pt;
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CSize sizeHorz, sizeVert;
    if (m_pBar->m_dwStyle & CBRS_SIZE_DYNAMIC) {
        sizeHorz = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK);
        sizeVert = m_pBar->CalcDynamicLayout(0, LM_VERTDOCK);
    } else {
        sizeHorz = m_pBar->CalcFixedLayout(FALSE, TRUE);
        sizeVert = m_pBar->CalcFixedLayout(FALSE, FALSE);
        m_pBar->CalcFixedLayout(FALSE, bHorz);  // back to the orientation it shows
    }
    if (bHorz) {
        m_rectDragHorz = rect;
        // The bar is showing its horizontal form, so the vertical one is made up around the
        // cursor. With pt.x 200 and a bar height of 30, its left edge is 185.
        m_rectDragVert = CRect(CPoint(pt.x - rect.Height() / 2, rect.top), sizeVert);
    } else {
        m_rectDragVert = rect;
        m_rectDragHorz = CRect(CPoint(rect.left, pt.y - rect.Width() / 2), sizeHorz);
    }
    m_rectFrameDragHorz = m_rectDragHorz;
    m_rectFrameDragVert = m_rectDragVert;
    CMiniFrameWnd::CalcBorders(&m_rectFrameDragHorz, WS_THICKFRAME | WS_CAPTION);
    CMiniFrameWnd::CalcBorders(&m_rectFrameDragVert, WS_THICKFRAME | WS_CAPTION);
    m_rectFrameDragHorz.DeflateRect(afxData.cxBorder2, afxData.cyBorder2);
    m_rectFrameDragVert.DeflateRect(afxData.cxBorder2, afxData.cyBorder2);
    // A made-up rectangle need not contain the cursor, for instance when the bar was gripped far
    // from its start. Each one is shifted so that the cursor holds it in every form.
    AfxClampOffsetRect(m_rectDragHorz, pt);
    AfxClampOffsetRect(m_rectDragVert, pt);
    AfxClampOffsetRect(m_rectFrameDragHorz, pt);
    AfxClampOffsetRect(m_rectFrameDragVert, pt);
    m_dwOverDockStyle = CanDock();
    // The offset is zero here; the call serves to draw the first frame before any mouse movement.
    Move(pt);
    Track();
}

// All four rectangles move together, so a change of orientation midway finds its rectangle at the
// cursor. The dock side must be settled before drawing, which picks the rectangle by it.
void CDockContext::Move(CPoint pt) {
    CSize d = pt - m_ptLast;
    m_rectDragHorz.OffsetRect(d);
    m_rectDragVert.OffsetRect(d);
    m_rectFrameDragHorz.OffsetRect(d);
    m_rectFrameDragVert.OffsetRect(d);
    m_ptLast = pt;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

void CDockContext::OnKey(int nChar, BOOL bDown) {
    // Control forces floating and Shift swaps the preferred orientation, each for as long as it is
    // held. Key repeats change nothing and are dropped below.
    BOOL* flag = nChar == VK_CONTROL ? &m_bForceFrame : (nChar == VK_SHIFT ? &m_bFlip : nullptr);
    if (!flag || *flag == bDown) return;
    *flag = bDown;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    if (m_pDC) DrawFocusRect();
}

DWORD CDockContext::CanDock() {
    CFrameWnd* site = m_pDockSite ? m_pDockSite : m_pBar->m_pDockSite;
    if (!site) return 0;
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    if (m_bFlip) bHorz = !bHorz;
    // Each mask drops the sides of the other orientation, so a rectangle is only tested against
    // dock bars it would fit.
    DWORD horzSides = m_dwDockStyle & ~CBRS_ORIENT_VERT, vertSides = m_dwDockStyle & ~CBRS_ORIENT_HORZ;
    DWORD r = 0;
    if (bHorz && (m_dwDockStyle & CBRS_ORIENT_HORZ)) r = site->CanDock(m_rectDragHorz, horzSides);
    else if (!bHorz && (m_dwDockStyle & CBRS_ORIENT_VERT)) r = site->CanDock(m_rectDragVert, vertSides);
    // Shift asks for one orientation only, so there is no second try. Without it, a horizontal bar
    // allowed on all sides is tested at top and bottom first, then with its vertical rectangle at
    // left and right.
    if (r == 0 && !m_bFlip) {
        // The other orientation, as the bar would be there.
        if (bHorz && (m_dwDockStyle & CBRS_ORIENT_VERT)) r = site->CanDock(m_rectDragVert, vertSides);
        else if (!bHorz && (m_dwDockStyle & CBRS_ORIENT_HORZ)) r = site->CanDock(m_rectDragHorz, horzSides);
    }
    return r;
}

// Turns the side found by CanDock back into the dock bar itself. Floating dock bars carry side
// bits as well and have to be left out.
CDockBar* CDockContext::GetDockBar(DWORD dwOverDockStyle) {
    CFrameWnd* site = m_pDockSite ? m_pDockSite : m_pBar->m_pDockSite;
    if (!site) return nullptr;
    for (POSITION pos = site->m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* b = (CControlBar*)site->m_listControlBars.GetNext(pos);
        if (b->IsDockBar() && !((CDockBar*)b)->m_bFloating && (b->m_dwStyle & dwOverDockStyle & CBRS_ALIGN_ANY))
            return (CDockBar*)b;
    }
    return nullptr;
}

void CDockContext::DrawFocusRect(BOOL bRemoveRect) {
    if (!m_pDC) return;
    CSize size(afxData.cxBorder2 / 2, afxData.cyBorder2 / 2);
    CRect rect;
    BOOL dither = FALSE;
    if (m_dwOverDockStyle & CBRS_ORIENT_HORZ) {
        rect = m_rectDragHorz;
    } else if (m_dwOverDockStyle & CBRS_ORIENT_VERT) {
        rect = m_rectDragVert;
    } else {
        BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        // The two flags act as an exclusive or: a horizontal bar shows the vertical frame while
        // Shift is held, a vertical bar the horizontal one.
        rect = (bHorz != m_bFlip) ? m_rectFrameDragHorz : m_rectFrameDragVert;
        size = CSize(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1);
        dither = TRUE;
    }
    // A size of zero draws no new frame, so the call below only erases the last one.
    if (bRemoveRect) size = CSize(0, 0);
    if (afxData.bWin4 && !dither) rect.InflateRect(-1, -1);
    CBrush* white = CBrush::FromHandle((HBRUSH)::GetStockObject(WHITE_BRUSH));
    CBrush* half = CDC::GetHalftoneBrush();
    m_pDC->DrawDragRect(&rect, size, &m_rectLast, m_sizeLast, dither ? half : white, m_bDitherLast ? half : white);
    // What was drawn is remembered exactly, including the brush, because the next call must repeat
    // it to erase it.
    m_rectLast = rect;
    m_sizeLast = size;
    m_bDitherLast = dither;
}

BOOL CDockContext::Track() {
    // If a window already holds the mouse capture, the drag is given up rather than taking it
    // away.
    if (::GetCapture()) {
        CancelLoop();
        return FALSE;
    }
    ::SetCapture(m_pBar->m_hWnd);
    // The bar may lose the capture, or its window, through a message dispatched below; either ends
    // the loop and cancels the drag.
    while (m_pBar->m_hWnd && ::GetCapture() == m_pBar->m_hWnd) {
        MSG msg;
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        switch (msg.message) {
        case WM_LBUTTONUP:
            EndDrag();
            return TRUE;
        case WM_MOUSEMOVE: {
            // The point the message carries, as the cursor stands for real input.
            POINT p = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(msg.hwnd, &p);
            Move(p);
            break;
        }
        // Keys are used up here and not dispatched, so the window with the focus does not see them
        // during a drag.
        case WM_KEYDOWN:
            OnKey((int)msg.wParam, TRUE);
            if (msg.wParam == VK_ESCAPE) {
                CancelLoop();
                return FALSE;
            }
            break;
        case WM_KEYUP:
            OnKey((int)msg.wParam, FALSE);
            break;
        case WM_RBUTTONDOWN:
            CancelLoop();
            return FALSE;
        default:
            ::DispatchMessageA(&msg);
            break;
        }
    }
    CancelLoop();
    return FALSE;
}

// The place is stored in the dock bar's client coordinates, so it stays right when the frame
// moves. ToggleDocking turns it back into screen coordinates.
void CDockContext::RecordDockPlace(CDockBar* pDockBar, const CRect& rectScreen) {
    if (!pDockBar || !pDockBar->m_hWnd) return;
    UINT id = (UINT)pDockBar->GetDlgCtrlID();
    if (!isFixedDockBarID(id)) return;
    m_uMRUDockID = id;
    m_rectMRUDockPos = rectScreen;
    pDockBar->ScreenToClient(&m_rectMRUDockPos);
}

void CDockContext::EndDrag() {
    // The desktop is unlocked and the frame erased before any window moves. m_dwOverDockStyle, the
    // rectangles and m_bFlip outlast this call and decide the rest.
    CancelLoop();
    CFrameWnd* site = m_pDockSite ? m_pDockSite : m_pBar->m_pDockSite;
    if (!site) return;
    if (m_dwOverDockStyle) {
        CDockBar* d = GetDockBar(m_dwOverDockStyle);
        if (!d) return;
        CRect r = (m_dwOverDockStyle & CBRS_ORIENT_VERT) ? m_rectDragVert : m_rectDragHorz;
        RecordDockPlace(d, r);
        site->DockControlBar(m_pBar, d, &r);
        site->RecalcLayout();
        return;
    }
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    DWORD style;
    CPoint pt;
    // A dynamic bar always floats in the horizontal form and gets its shape from its own layout.
    // For others Shift counts: a horizontal bar dropped with it held floats vertically.
    if ((m_pBar->m_dwStyle & CBRS_SIZE_DYNAMIC) || bHorz != m_bFlip) {
        style = CBRS_ALIGN_TOP | (m_dwDockStyle & CBRS_FLOAT_MULTI);
        pt = m_rectFrameDragHorz.TopLeft();
    } else {
        style = CBRS_ALIGN_LEFT | (m_dwDockStyle & CBRS_FLOAT_MULTI);
        pt = m_rectFrameDragVert.TopLeft();
    }
    // Kept for ToggleDocking, so that a later double click floats the bar in this form and place
    // again.
    m_dwMRUFloatStyle = style;
    m_ptMRUFloatPos = pt;
    site->FloatControlBar(m_pBar, pt, style);
}

void CDockContext::ToggleDocking() {
    CFrameWnd* site = m_pBar->m_pDockSite;
    if (!site) return;
    if (m_pBar->IsFloating()) {
        CDockBar* d = m_uMRUDockID ? (CDockBar*)site->GetControlBar(m_uMRUDockID) : nullptr;
        // The remembered dock bar is used only if its side is still allowed for the bar; otherwise
        // the frame chooses the first fitting one.
        if (d && d->IsDockBar() && (m_pBar->m_dwDockStyle & d->m_dwStyle & CBRS_ALIGN_ANY)) {
            CRect r = m_rectMRUDockPos;
            d->ClientToScreen(&r);
            site->DockControlBar(m_pBar, d, &r);
        } else {
            site->DockControlBar(m_pBar);
        }
        site->RecalcLayout();
    } else if (m_pBar->m_pDockBar) {
        CRect r;
        m_pBar->GetWindowRect(&r);
        RecordDockPlace(m_pBar->m_pDockBar, r);
        DWORD style = m_dwMRUFloatStyle;
        CPoint pt = m_ptMRUFloatPos;
        // Zero means that no drag has ended in floating yet. The bar then keeps its present
        // orientation and floats where it is docked now.
        if (!style) {
            style = ((m_pBar->m_dwStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT) |
                    (m_pBar->m_dwDockStyle & CBRS_FLOAT_MULTI);
            pt = r.TopLeft();
        }
        site->FloatControlBar(m_pBar, pt, style);
    }
}

// ---------------------------------------------------------------- the frame's docking
void CFrameWnd::AddControlBar(CControlBar* pBar) {
    // A bar is listed once however often it is docked or floated, so calling this again does no
    // harm.
    if (!m_listControlBars.Find(pBar)) m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    if (POSITION pos = m_listControlBars.Find(pBar)) m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
        if (b->m_hWnd && (UINT)b->GetDlgCtrlID() == nID) return b;
    }
    return nullptr;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle;
    if (!m_pFloatingFrameClass) m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
    static const struct { DWORD align; UINT id; } sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                                                            {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                                                            {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                                                            {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
    for (const auto& s : sides) {
        // Sides that already have a dock bar are skipped, so a further call adds only what is
        // missing. It does not take away sides that are no longer named.
        if (!(dwDockStyle & s.align) || GetControlBar(s.id)) continue;
        CDockBar* d = new CDockBar;
        d->m_bAutoDelete = TRUE;
        if (!d->Create(this, WS_CHILD | WS_VISIBLE | s.align, s.id)) delete d;
    }
}

// Returns the side bits of the first dock bar in list order that the rectangle touches, or 0.
// *ppDockBar is set only on a hit.
DWORD CFrameWnd::CanDock(CRect rect, DWORD dwDockStyle, CDockBar** ppDockBar) {
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
        if (!b->IsDockBar() || ((CDockBar*)b)->m_bFloating || !(b->m_dwStyle & dwDockStyle & CBRS_ALIGN_ANY)) continue;
        CRect r;
        b->GetWindowRect(&r);
        // An empty dock bar is the edge it sits on.
        if (r.Height() <= 0) r.InflateRect(0, 1);
        if (r.Width() <= 0) r.InflateRect(1, 0);
        CRect hit;
        if (hit.IntersectRect(&r, &rect)) {
            if (ppDockBar) *ppDockBar = (CDockBar*)b;
            return b->m_dwStyle & CBRS_ALIGN_ANY;
        }
    }
    return 0;
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    CDockBar* d = nullptr;
    if (nDockBarID) {
        CControlBar* b = GetControlBar(nDockBarID);
        d = b && b->IsDockBar() ? (CDockBar*)b : nullptr;
    } else {
        // With no id given, the first side that exists and is allowed for the bar wins, in this
        // order. If there is none, the bar stays where it is.
        static const UINT order[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                                     AFX_IDW_DOCKBAR_RIGHT};
        for (UINT id : order) {
            CControlBar* b = GetControlBar(id);
            if (b && b->IsDockBar() && (pBar->m_dwDockStyle & b->m_dwStyle & CBRS_ALIGN_ANY)) {
                d = (CDockBar*)b;
                break;
            }
        }
    }
    if (d) DockControlBar(pBar, d, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
    if (!pBar || !pDockBar) return;
    pBar->m_pDockSite = this;
    AddControlBar(pBar);
    // The dock context has its own copy of the site and prefers it to the bar's, so both have to
    // change together.
    if (pBar->m_pDockContext) pBar->m_pDockContext->m_pDockSite = this;
    pDockBar->DockControlBar(pBar, lpRect);
    DelayRecalcLayout();
}

// The caller gets a frame that is still hidden and empty, or null if the class is not a
// CMiniDockFrameWnd or a window could not be made.
CMiniDockFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD dwStyle) {
    CRuntimeClass* cls = m_pFloatingFrameClass ? m_pFloatingFrameClass : RUNTIME_CLASS(CMiniDockFrameWnd);
    CObject* o = cls->CreateObject();
    if (!o || !o->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) {
        delete o;
        return nullptr;
    }
    auto* f = (CMiniDockFrameWnd*)o;
    if (!f->Create(this, dwStyle)) return nullptr;  // a failed window deletes its object
    return f;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
    if (!pBar || !pBar->m_hWnd) return;
    CDockBar* cur = pBar->m_pDockBar;
    // The exclusive or is zero in the side bits only if both styles name the same side. A frame
    // with further bars is not reused, since moving it would take them along.
    if (cur && cur->m_bFloating && cur->GetDockedCount() == 1 &&
        ((cur->m_dwStyle ^ dwStyle) & CBRS_ALIGN_ANY) == 0) {
        // Already alone in a floating frame of that orientation: move the frame.
        HWND frame = ::GetParent(cur->m_hWnd);
        ::SetWindowPos(frame, nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    CMiniDockFrameWnd* f = CreateFloatingFrame(dwStyle);
    if (!f) return;
    // The position is set before the bar arrives, because RecalcLayout keeps it and shows the
    // frame in the same pass.
    f->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pBar->m_pDockSite = this;
    AddControlBar(pBar);
    if (pBar->m_pDockContext) pBar->m_pDockContext->m_pDockSite = this;
    // This also takes the bar out of its former dock bar; a floating frame left empty by that
    // hides and destroys itself.
    f->m_wndDockBar.DockControlBar(pBar);
    f->RecalcLayout();
    DelayRecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (!pBar || !pBar->m_hWnd) return;
    if (bDelay) {
        pBar->DelayShow(bShow);
        DelayRecalcLayout();
        return;
    }
    // An immediate request overrides a delayed one. A flag left standing would undo it at the next
    // layout.
    pBar->m_nStateFlags &= ~(CControlBar::delayHide | CControlBar::delayShow);
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (pBar->IsFloating()) {
        // A floating bar affects only its own small frame, which resizes itself and shows or hides
        // with its bars; for a docked bar this frame is laid out again.
        CWnd* f = CWnd::FromHandlePermanent(::GetParent(pBar->m_pDockBar->m_hWnd));
        if (f && f->IsFrameWnd()) ((CFrameWnd*)f)->RecalcLayout();
    } else {
        RecalcLayout();
    }
}

void CFrameWnd::SetBarsAside(BOOL bAside) {
    std::vector<CControlBar*> bars;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
        if (!b->IsDockBar() && b->m_hWnd) bars.push_back(b);
    }
    for (CControlBar* b : bars) {
        if (bAside && (b->GetStyle() & WS_VISIBLE)) {
            // Marks only the bars hidden by this call, so that the way back does not show bars
            // that were already hidden before.
            b->m_nStateFlags |= CControlBar::tempHide;
            ShowControlBar(b, FALSE, FALSE);
        } else if (!bAside && (b->m_nStateFlags & CControlBar::tempHide)) {
            b->m_nStateFlags &= ~CControlBar::tempHide;
            ShowControlBar(b, TRUE, FALSE);
        }
    }
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* bar = GetControlBar(nID);
    if (!bar) return FALSE;
    // The WS_VISIBLE bit is the bar's own state, whereas IsWindowVisible would also depend on its
    // parents. OnUpdateControlBarMenu sets its check mark by the same bit.
    ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        // An id that belongs to no bar is left for other handlers.
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
    int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL
             : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
             : pCmdUI->m_nID == ID_INDICATOR_SCRL ? VK_SCROLL : 0;
    if (!vk) {
        pCmdUI->ContinueRouting();
        return;
    }
    // The low bit of GetKeyState is the toggle state of the lock key; the high bit would say
    // whether it is held down.
    pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    UINT_PTR nID = pNMHDR->idFrom;
    bool wide = pNMHDR->code == TTN_NEEDTEXTW;
    UINT flags = wide ? ((NMTTDISPINFOW*)pNMHDR)->uFlags : ((NMTTDISPINFOA*)pNMHDR)->uFlags;
    // For a tool given by window, idFrom holds the window handle, and the control id that names
    // the string has to be taken from it.
    if (flags & TTF_IDISHWND) nID = (UINT_PTR)::GetDlgCtrlID((HWND)nID);
    if (nID == 0) return FALSE;
    CString s, tip;
    // A command string may hold the status text and the tip, split by a newline: "Save the
    // document\nSave" gives "Save". Without a second part the whole string is shown.
    if (s.LoadString((UINT)nID) && !AfxExtractSubString(tip, s, 1)) tip = s;
    if (wide) {
        auto* p = (NMTTDISPINFOW*)pNMHDR;
        ::MultiByteToWideChar(CP_ACP, 0, tip, -1, p->szText, (int)(sizeof p->szText / sizeof p->szText[0]));
        // MultiByteToWideChar does not end the text when the buffer is too short, so the last
        // element is always set to zero. lstrcpynA below cuts and ends the text by itself.
        p->szText[sizeof p->szText / sizeof p->szText[0] - 1] = 0;
    } else {
        auto* p = (NMTTDISPINFOA*)pNMHDR;
        lstrcpynA(p->szText, tip, (int)sizeof p->szText);
    }
    if (pResult) *pResult = 0;
    return TRUE;
}
