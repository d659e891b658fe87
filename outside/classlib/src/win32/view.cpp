// Views and printing.
#include "afximpl.h"

// Connects a window with a document and draws it on the screen or on a printer through the same
// OnDraw. The view joins its document while the window is created and leaves it in the destructor.
// Printing settles the options and a printer DC in OnPreparePrinting, then runs OnBeginPrinting, a
// loop of OnPrepareDC and OnPrint per page, and OnEndPrinting. The chosen printer is kept in the
// application object, so later runs start from it.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CView::CView() : m_pDocument(nullptr) {}

CView::~CView() {
    // No frame keeps naming a view that is gone.
    CFrameWnd::ForgetView(this);
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, CCreateContext* pContext) {
    return CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

// Supplies a default class when the caller names none: arrow cursor, window background, double
// clicks, and a full redraw on resizing.
BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    // Joined during WM_CREATE, so the view already has its document when Create returns.
    if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

// The view deletes itself once its window is gone, so it must be created with new, and pointers to
// it are invalid after the window is destroyed.
void CView::PostNcDestroy() { delete this; }

// The view handles a command first; what it leaves goes to the document.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnPaint() {
    CPaintDC dc(this);
    // Must come before OnDraw: here a derived view sets the map mode and the scrolled origin.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

// The null sender marks an update from no particular view; by default it repaints the whole
// window.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this) {
        CFrameWnd* f = GetParentFrame();
        // Takes the focus only while the enclosing top-level window is active, so activating a
        // view in a background window does not pull the focus there.
        if (f && ::GetActiveWindow() == f->GetTopLevelParent()->GetSafeHwnd()) SetFocus();
    }
}
void CView::OnActivateFrame(UINT, CFrameWnd*) {}
// With a maximum of 3, the call for page 4 ends the run; 0xFFFF stands for an unknown end, and
// then a derived view has to stop it.
void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    (void)pDC;
    // Printing goes on only while there are pages left.
    if (pInfo && pInfo->GetMaxPage() != 0xFFFF && pInfo->m_nCurPage > pInfo->GetMaxPage()) pInfo->m_bContinuePrinting = FALSE;
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    int r = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    // A refusal from the base class is passed on and leaves the active view as it was.
    if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
    // A click makes this view its frame's active view.
    CFrameWnd* f = GetParentFrame();
    if (f && f->GetActiveView() != this) f->SetActiveView(this);
    return r;
}

// ---------------------------------------------------------------- printing
namespace {
// While null, the real printer and dialog are used; a set function replaces them.
AFX_PRINTER_SEAM g_printerSeam = nullptr;
AFX_PRINTDIALOG_SEAM g_printDialogSeam = nullptr;
}  // namespace
extern "C" void AfxTestSetPrinterSeam(AFX_PRINTER_SEAM pfn) { g_printerSeam = pfn; }
extern "C" void AfxTestSetPrintDialogSeam(AFX_PRINTDIALOG_SEAM pfn) { g_printDialogSeam = pfn; }

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) {
    memset(&m_pd, 0, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    // PD_RETURNDC makes the dialog hand back a ready DC, which DoPreparePrinting then uses
    // directly.
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0) | PD_RETURNDC;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
    m_pd.nFromPage = 1;
    m_pd.nToPage = 0xFFFF;
    m_pd.nCopies = 1;
    m_pParentWnd = pParentWnd;
    CWinApp* app = AfxGetApp();
    // Starts from the printer the application used last.
    if (app) {
        m_pd.hDevMode = app->m_hDevMode;
        m_pd.hDevNames = app->m_hDevNames;
    }
}

INT_PTR CPrintDialog::DoModal() {
    if (g_printDialogSeam) return g_printDialogSeam(this);
    m_pd.hwndOwner = PreModal();
    BOOL ok = ::PrintDlgA(&m_pd);
    PostModal();
    CWinApp* app = AfxGetApp();
    // The dialog may replace both handles, so the application must take over the new ones. After a
    // cancel it keeps its own.
    if (ok && app) {
        app->m_hDevMode = m_pd.hDevMode;
        app->m_hDevNames = m_pd.hDevNames;
    }
    return ok ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
    DWORD saved = m_pd.Flags;
    m_pd.Flags |= PD_RETURNDEFAULT;
    // PrintDlg accepts PD_RETURNDEFAULT only with both handles null. The flag itself is temporary
    // and removed again below.
    m_pd.hDevMode = m_pd.hDevNames = nullptr;
    BOOL ok = ::PrintDlgA(&m_pd);
    m_pd.Flags = saved;
    return ok;
}

CString CPrintDialog::GetDeviceName() const {
    if (!m_pd.hDevNames) return CString();
    DEVNAMES* dn = (DEVNAMES*)GlobalLock(m_pd.hDevNames);
    // The offset counts characters from the start of the block. The text is copied into s before
    // the block is unlocked.
    CString s = dn ? (LPCSTR)dn + dn->wDeviceOffset : "";
    GlobalUnlock(m_pd.hDevNames);
    return s;
}

CString CPrintDialog::GetDriverName() const {
    if (!m_pd.hDevNames) return CString();
    DEVNAMES* dn = (DEVNAMES*)GlobalLock(m_pd.hDevNames);
    CString s = dn ? (LPCSTR)dn + dn->wDriverOffset : "";
    GlobalUnlock(m_pd.hDevNames);
    return s;
}

HDC CPrintDialog::CreatePrinterDC() {
    if (!m_pd.hDevNames) return nullptr;
    DEVNAMES* dn = (DEVNAMES*)GlobalLock(m_pd.hDevNames);
    // Without a DEVMODE the driver's default settings apply.
    DEVMODEA* dm = m_pd.hDevMode ? (DEVMODEA*)GlobalLock(m_pd.hDevMode) : nullptr;
    HDC h = dn ? ::CreateDCA((LPCSTR)dn + dn->wDriverOffset, (LPCSTR)dn + dn->wDeviceOffset,
                             (LPCSTR)dn + dn->wOutputOffset, dm)
               : nullptr;
    if (dm) GlobalUnlock(m_pd.hDevMode);
    GlobalUnlock(m_pd.hDevNames);
    // Leaves the DC in the dialog's record, where the destructor of CPrintInfo will find it.
    m_pd.hDC = h;
    return h;
}

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)), m_bDirect(FALSE),
      m_bPreview(FALSE), m_bContinuePrinting(TRUE), m_nCurPage(1), m_nNumPreviewPages(1), m_lpUserData(nullptr) {
    SetMinPage(1);
    SetMaxPage(0xFFFF);
    m_pPD->m_pd.nFromPage = 1;
    m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() {
    // Frees a DC that no print run took over, for example when printing ends early.
    if (m_pPD && m_pPD->m_pd.hDC) ::DeleteDC(m_pPD->m_pd.hDC);
    delete m_pPD;
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg) {
    // The system default is asked for once; afterwards the stored handles answer.
    if (!m_hDevNames) {
        PRINTDLGA pd = {};
        pd.lStructSize = sizeof pd;
        pd.Flags = PD_RETURNDEFAULT;
        if (!::PrintDlgA(&pd)) return FALSE;
        m_hDevMode = pd.hDevMode;
        m_hDevNames = pd.hDevNames;
    }
    pPrintDlg->hDevMode = m_hDevMode;
    pPrintDlg->hDevNames = m_hDevNames;
    return TRUE;
}

BOOL CWinApp::CreatePrinterDC(CDC& dc) {
    if (g_printerSeam) return g_printerSeam(&dc);
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    if (!GetPrinterDeviceDefaults(&pd)) return FALSE;
    CPrintDialog tmp(FALSE);
    tmp.m_pd.hDevMode = m_hDevMode;
    tmp.m_pd.hDevNames = m_hDevNames;
    HDC h = tmp.CreatePrinterDC();
    // Attach gives the DC to the caller's object, which has to delete it.
    return h ? dc.Attach(h) : FALSE;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

// Returns TRUE only with a printer DC in m_pd.hDC. Direct printing and preview skip the dialog; a
// cancelled dialog ends the run without a message.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    CWinApp* app = AfxGetApp();
    CPrintDialog* pd = pInfo->m_pPD;
    if (!pInfo->m_bDirect && !pInfo->m_bPreview) {
        if (pd->DoModal() != IDOK) return FALSE;
    }
    if (pd->m_pd.hDC) return TRUE;
    // The printer DC: from the dialog's choice, else the application's printer.
    CDC dc;
    HDC h = pd->m_pd.hDevNames ? pd->CreatePrinterDC() : nullptr;
    // Detach takes the handle out of the local dc, whose destructor would otherwise delete it.
    if (!h && app && app->CreatePrinterDC(dc)) h = dc.Detach();
    if (!h) {
        AfxMessageBox(AFX_IDP_NO_PRINTER, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    pd->m_pd.hDC = h;
    return TRUE;
}

namespace {
// Set by the Cancel button, and read by the abort procedure and the page loop.
BOOL g_userAbort = FALSE;

// The progress box: Cancel stops the run at the next page.
class CPrintingDialog : public CDialog {
public:
    // The base handler is not called, so the box stays until OnFilePrint destroys it.
    void OnCancel() override { g_userAbort = TRUE; }
};

// GDI calls this during the job. Pumping the waiting messages lets the Cancel click arrive while
// pages are produced; returning FALSE cancels the job.
BOOL CALLBACK abortProc(HDC, int) {
    MSG msg;
    while (!g_userAbort && ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!AfxPumpMessage()) return FALSE;
    }
    return !g_userAbort;
}

}  // namespace

namespace {
// Carries the direct choice into OnFilePrint, which takes no parameter.
thread_local BOOL t_printDirect = FALSE;
}

void CView::OnFilePrintDirect() {
    t_printDirect = TRUE;
    OnFilePrint();
}

void CView::OnFilePrint() {
    CPrintInfo info;
    info.m_bDirect = t_printDirect;
    // Cleared as soon as it is read, so the next ordinary print shows its dialog again.
    t_printDirect = FALSE;
    if (!OnPreparePrinting(&info)) return;
    HDC hdc = info.m_pPD->m_pd.hDC;
    if (!hdc) return;  // never draw without a printer DC
    CDC dc;
    dc.Attach(hdc);
    // The DC now belongs to dc; left here as well, it would be deleted twice.
    info.m_pPD->m_pd.hDC = nullptr;

    OnBeginPrinting(&dc, &info);
    // A cancel from an earlier run would otherwise stop this one at once.
    g_userAbort = FALSE;
    dc.SetAbortProc(abortProc);
    // The progress box with Cancel, modeless over the frame.
    CPrintingDialog progress;
    progress.Create(AFX_IDD_PRINTDLG, GetTopLevelParent());
    if (progress.m_hWnd) progress.ShowWindow(SW_SHOWNORMAL);
    CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
    BOOL ok = dc.StartDoc(title) > 0;
    // Read after OnBeginPrinting, so a page range set there counts.
    UINT last = info.GetToPage();
    // A maximum page of 0 means nothing to print: no page is started.
    for (info.m_nCurPage = info.GetFromPage(); ok && info.GetMaxPage() != 0 && info.m_nCurPage <= last;
         ++info.m_nCurPage) {
        // Set anew for each page, so OnPrepareDC decides on this page alone. It is asked before
        // StartPage, so the run ends without an extra blank page, and ok stays TRUE.
        info.m_bContinuePrinting = TRUE;
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        if (dc.StartPage() <= 0) {
            ok = FALSE;
            break;
        }
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        if (progress.m_hWnd) {
            CString text;
            text.Format(AFX_IDS_PRINTPAGE, info.m_nCurPage);
            progress.SetDlgItemText(AFX_IDC_PRINT_PAGENUM, text);
        }
        // Undoes what OnPrint changes in the DC, so each page starts from the same state.
        dc.SaveDC();
        OnPrint(&dc, &info);
        dc.RestoreDC(-1);
        if (dc.EndPage() <= 0 || g_userAbort) {
            ok = FALSE;
            break;
        }
    }
    // A run that came to its last page is closed and printed; a failure or a cancel discards the
    // job.
    if (ok) dc.EndDoc();
    else dc.AbortDoc();
    if (progress.m_hWnd) progress.DestroyWindow();
    // Runs after an aborted job too, as the partner of OnBeginPrinting, while the DC still exists.
    OnEndPrinting(&dc, &info);
    dc.DeleteDC();
}
