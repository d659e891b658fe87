// Print preview: a window over the frame's client area with the library's
// button panel; the view's pages drawn scaled from printer to screen units.
#include "afximpl.h"

// Shows a view's printed pages on screen by running its own printing code against a scaled window
// DC. OnFilePrintPreview prepares the print job and hands its info and printer DC to a preview
// window, which takes the view's place in the frame. Painting calls the view's OnPrepareDC and
// OnPrint for each visible page, with the current page number in the shared print info. Close
// restores the view and ends the job before the window and its resources go.
IMPLEMENT_DYNAMIC(CPreviewWnd, CWnd)

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
    ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnPreviewNext)
    ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPreviewPrev)
    ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnPreviewNumPage)
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
END_MESSAGE_MAP()

namespace {
// The button panel hands its buttons' commands to the preview window.
class CPreviewPanel : public CDialog {
public:
    // Resent with notification code 0 and no control handle, a button click looks like a menu
    // command and reaches the ON_COMMAND entries. A close command deletes this panel before
    // SendMessage returns, so no member may be used after it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        HWND parent = ::GetParent(m_hWnd);
        if (parent && LOWORD(wParam) >= AFX_ID_PREVIEW_CLOSE && LOWORD(wParam) <= AFX_ID_PREVIEW_PRINT) {
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    // Empty so that Enter and Escape do not end the dialog and leave the preview without its
    // buttons.
    void OnOK() override {}
    void OnCancel() override {}
};

int panelHeight(CDialog* p) {
    if (!p || !p->m_hWnd) return 0;
    CRect r;
    p->GetWindowRect(&r);
    return r.Height();
}
}  // namespace

// Takes ownership of pInfo and pPrinterDC, which the destructor frees; the view is only borrowed.
// Any page count other than 2 becomes 1.
CPreviewWnd::CPreviewWnd(CView* pView, CPrintInfo* pInfo, CDC* pPrinterDC)
    : m_pView(pView), m_pInfo(pInfo), m_pPrinterDC(pPrinterDC), m_pFrame(nullptr), m_pPanel(new CPreviewPanel),
      m_nPages(pInfo ? (pInfo->m_nNumPreviewPages == 2 ? 2 : 1) : 1), m_pDrawnPages(nullptr) {}

CPreviewWnd::~CPreviewWnd() {
    delete m_pPanel;
    if (m_pPrinterDC) {
        m_pPrinterDC->DeleteDC();
        delete m_pPrinterDC;
    }
    delete m_pInfo;
}

BOOL CPreviewWnd::Start(CFrameWnd* pFrame) {
    if (!pFrame || !m_pView) return FALSE;
    m_pFrame = pFrame;
    CRect rc;
    pFrame->GetClientRect(&rc);
    // The frame's view and bars are set aside while the preview has its place.
    pFrame->SetBarsAside(TRUE);
    pFrame->GetClientRect(&rc);
    m_pView->ShowWindow(SW_HIDE);
    // The preview needs the id AFX_IDW_PANE_FIRST for itself, so the view moves to another one.
    // Close and the failure path below must give it back.
    m_pView->SetDlgCtrlID(AFX_IDW_PANE_FIRST + 255);
    if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW), nullptr), "",
                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, pFrame, AFX_IDW_PANE_FIRST)) {
        m_pView->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
        m_pView->ShowWindow(SW_SHOW);
        pFrame->SetBarsAside(FALSE);
        return FALSE;
    }
    m_bLive = TRUE;
    m_pPanel->Create(AFX_IDD_PREVIEW_TOOLBAR, this);
    UpdateButtons();
    return TRUE;
}

void CPreviewWnd::Close() {
    // The view and frame are copied to locals because DestroyWindow deletes this object.
    // OnEndPrinting has to run before that, while the printer DC and print info still exist.
    CView* v = m_pView;
    if (v && v->m_hWnd) {
        v->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
        v->ShowWindow(SW_SHOW);
        v->OnEndPrinting(m_pPrinterDC, m_pInfo);
    }
    CFrameWnd* f = m_pFrame;
    DestroyWindow();  // deletes this
    if (f && f->m_hWnd) {
        f->SetBarsAside(FALSE);
        f->RecalcLayout();
    }
}

BOOL CPreviewWnd::CanNext() const {
    UINT max = m_pInfo->GetMaxPage();
    // With 5 pages shown two at a time, page 3 can advance (3 + 2 = 5) but page 4 cannot (4 + 2 =
    // 6). Next moves by one page in either mode.
    return max != 0 && m_pInfo->m_nCurPage + m_nPages <= max;
}
BOOL CPreviewWnd::CanPrev() const { return m_pInfo->m_nCurPage > m_pInfo->GetMinPage(); }

void CPreviewWnd::Next() {
    if (!CanNext()) return;
    ++m_pInfo->m_nCurPage;
    Invalidate();
    UpdateButtons();
}
void CPreviewWnd::Prev() {
    if (!CanPrev()) return;
    --m_pInfo->m_nCurPage;
    Invalidate();
    UpdateButtons();
}
void CPreviewWnd::TogglePages() {
    m_nPages = m_nPages == 1 ? 2 : 1;
    m_pInfo->m_nNumPreviewPages = m_nPages;
    Invalidate();
    UpdateButtons();
}

void CPreviewWnd::UpdateButtons() {
    if (!m_pPanel->m_hWnd) return;
    ::EnableWindow(::GetDlgItem(m_pPanel->m_hWnd, AFX_ID_PREVIEW_NEXT), CanNext());
    ::EnableWindow(::GetDlgItem(m_pPanel->m_hWnd, AFX_ID_PREVIEW_PREV), CanPrev());
    CString text;
    // The label names the mode the button switches to, not the current one.
    text.LoadString(m_nPages == 1 ? AFX_IDS_TWOPAGE : AFX_IDS_ONEPAGE);
    m_pPanel->SetDlgItemText(AFX_ID_PREVIEW_NUMPAGE, text);
}

void CPreviewWnd::DrawPages(CDC* pDC, const CRect& rect) {
    int pw = m_pPrinterDC->GetDeviceCaps(HORZRES), ph = m_pPrinterDC->GetDeviceCaps(VERTRES);
    if (pw <= 0 || ph <= 0) return;
    UINT max = m_pInfo->GetMaxPage();
    int slotW = rect.Width() / (int)m_nPages;
    for (UINT i = 0; i < m_nPages; ++i) {
        UINT page = m_pInfo->m_nCurPage + i;
        if (max == 0 || page > max) break;
        // The page keeps its shape inside its slot, with a margin.
        int availW = slotW - 16, availH = rect.Height() - 16;
        if (availW <= 0 || availH <= 0) break;
        // Width is tried first, then height. For a 4800 x 6600 page in an 800 x 616 slot, width
        // 784 gives height 1078, over the 600 available, so the page becomes 436 x 600 and starts
        // 182 pixels in and 8 down.
        int w = availW, h = MulDiv(availW, ph, pw);
        if (h > availH) {
            h = availH;
            w = MulDiv(availH, pw, ph);
        }
        CRect pageRect(rect.left + (int)i * slotW + (slotW - w) / 2, rect.top + (rect.Height() - h) / 2, 0, 0);
        pageRect.right = pageRect.left + w;
        pageRect.bottom = pageRect.top + h;
        pDC->FillSolidRect(&pageRect, RGB(255, 255, 255));
        int saved = pDC->SaveDC();
        // Clipping is set while logical units are still pixels. The mapping mode must precede the
        // extents, which MM_TEXT ignores. RestoreDC undoes it all; otherwise the second page would
        // be clipped to the first.
        pDC->IntersectClipRect(&pageRect);
        pDC->SetMapMode(MM_ANISOTROPIC);
        pDC->SetWindowExt(pw, ph);
        pDC->SetViewportExt(w, h);
        pDC->SetViewportOrg(pageRect.left, pageRect.top);
        // The view reads the page number from the shared info, so it is changed for this page and
        // put back afterwards. OnPrepareDC can skip the page by clearing m_bContinuePrinting.
        UINT current = m_pInfo->m_nCurPage;
        m_pInfo->m_nCurPage = page;
        m_pInfo->m_bContinuePrinting = TRUE;
        m_pView->OnPrepareDC(pDC, m_pInfo);
        if (m_pInfo->m_bContinuePrinting) {
            m_pInfo->m_rectDraw.SetRect(0, 0, pw, ph);
            m_pView->OnPrint(pDC, m_pInfo);
            if (m_pDrawnPages) m_pDrawnPages->push_back(page);
        }
        m_pInfo->m_nCurPage = current;
        pDC->RestoreDC(saved);
    }
}

void CPreviewWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_APPWORKSPACE));
    rc.top += panelHeight(m_pPanel);
    DrawPages(&dc, rc);
}

void CPreviewWnd::OnSize(UINT, int cx, int) {
    if (m_pPanel->m_hWnd) ::SetWindowPos(m_pPanel->m_hWnd, nullptr, 0, 0, cx, panelHeight(m_pPanel), SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
}

void CPreviewWnd::OnPreviewClose() { Close(); }
void CPreviewWnd::OnPreviewNext() { Next(); }
void CPreviewWnd::OnPreviewPrev() { Prev(); }
void CPreviewWnd::OnPreviewNumPage() { TogglePages(); }
void CPreviewWnd::OnPreviewPrint() {
    // Kept in a local because Close deletes this window; the print command goes out once the view
    // is back in place.
    CView* v = m_pView;
    Close();
    if (v && v->m_hWnd) v->SendMessage(WM_COMMAND, ID_FILE_PRINT);
}
void CPreviewWnd::OnUpdateNext(CCmdUI* pCmdUI) { pCmdUI->Enable(CanNext()); }
void CPreviewWnd::OnUpdatePrev(CCmdUI* pCmdUI) { pCmdUI->Enable(CanPrev()); }

void CView::OnFilePrintPreview() {
    CPrintInfo* pInfo = new CPrintInfo;
    pInfo->m_bPreview = TRUE;
    if (!OnPreparePrinting(pInfo) || !pInfo->m_pPD->m_pd.hDC) {
        delete pInfo;
        return;
    }
    CDC* pDC = new CDC;
    pDC->Attach(pInfo->m_pPD->m_pd.hDC);
    // The handle now belongs to pDC alone, and the preview window's destructor deletes it.
    pInfo->m_pPD->m_pd.hDC = nullptr;
    OnBeginPrinting(pDC, pInfo);
    pInfo->m_nCurPage = pInfo->GetMinPage();
    CPreviewWnd* w = new CPreviewWnd(this, pInfo, pDC);
    if (!w->Start(GetParentFrame())) {
        // Called before the delete, which also frees pDC and pInfo. After a successful start the
        // window deletes itself when closed.
        OnEndPrinting(pDC, pInfo);
        delete w;
    }
}
