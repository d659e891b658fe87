// Dialogs: modeless creation from templates, the modal run and its loop, and
// the open and save dialogs.
#include "afximpl.h"

#include <cstring>

// Runs dialogs built from templates, modeless through Create and CreateIndirect or modal through
// DoModal, and wraps the system's open and save dialogs. A modal run disables the owner, creates
// the dialog as a modeless window and pumps messages in RunModalLoop until WF_CONTINUEMODAL is
// cleared in m_nFlags. EndDialog clears that flag and leaves the answer in m_nModalResult, which
// DoModal returns. CFileDialog shares only PreModal and PostModal with that path: the system runs
// the dialog, and HookProc turns its notifications into method calls.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOKCommand)
    ON_COMMAND(IDCANCEL, OnCancelCommand)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_lpszTemplateName(nullptr), m_hDialogTemplate(nullptr), m_lpDialogTemplate(nullptr), m_lpDialogInit(nullptr),
      m_pParentWnd(nullptr), m_hWndTop(nullptr), m_nIDHelp(0), m_nModalResult(-1) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
    // An integer template name doubles as the help ID; a string name leaves m_nIDHelp at 0.
    if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = (int)(UINT_PTR)lpszTemplateName;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
    m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
    m_pParentWnd = pParentWnd;
    m_nIDHelp = (int)nIDTemplate;
}

CDialog::~CDialog() {
    // The window goes only if this thread's map still ties the handle to this very object and the
    // handle is not merely lent, so a borrowed window outlives the object.
    if (m_hWnd && AfxGetThreadState()->wnds.Holds(m_hWnd, this) && !AfxGetThreadState()->wnds.IsLent(m_hWnd, this))
        DestroyWindow();
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    // A help ID that is already set wins over the template's number.
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) m_nIDHelp = (int)(UINT_PTR)lpszTemplateName;
    HINSTANCE h = nullptr;
    LPCDLGTEMPLATE t = AfxLoadDialogTemplate(lpszTemplateName, &h);
    if (!t) return FALSE;
    if (!pParentWnd) pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(t, pParentWnd, h);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    if (!pParentWnd) pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    // Stored before creation because WM_INITDIALOG arrives while CreateDlgIndirect is still
    // running, and HandleInitDialog reads it then.
    m_lpDialogInit = lpDialogInit;
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, nullptr);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
    // The memory is locked only for the creation call and is not freed here. A null handle or a
    // failed lock gives FALSE with nothing to unlock.
    LPCDLGTEMPLATE t = hDialogTemplate ? (LPCDLGTEMPLATE)GlobalLock(hDialogTemplate) : nullptr;
    BOOL r = t ? CreateIndirect(t, pParentWnd) : FALSE;
    if (t) GlobalUnlock(hDialogTemplate);
    return r;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    // Only the pointer is kept, so the template must stay valid until DoModal has run. DoModal
    // uses it only when there is neither a template name nor a template handle.
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    PreInitDialog();
    // The data handed to CreateIndirect is applied before OnInitDialog, so an override finds that
    // step already done.
    if (m_lpDialogInit) ExecuteDlgInit(m_lpDialogInit);
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    ExecuteDlgInit(m_lpszTemplateName);
    // TRUE lets the system set the default focus; an override that sets the focus itself returns
    // FALSE.
    return TRUE;
}

void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    return PreTranslateInput(pMsg);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    // The final 1 says that wParam is a control handle, not a direction. Unlike a plain SetFocus,
    // this message also moves the default button border.
    if (pWndCtrl && pWndCtrl->m_hWnd) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1);
}

BOOL CDialog::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// A repeated call replaces the result but posts no second wake-up, because the flag is already
// down.
void CDialog::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes a loop waiting for a message
    }
}

// During OnInitDialog of a modal run WF_CONTINUEMODAL is already up, so ending there lowers it and
// DoModal skips the loop. The system's EndDialog only hides a window created modeless; DoModal
// destroys it afterwards.
void CDialog::EndDialog(int nResult) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
    else m_nModalResult = nResult;
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

// Alternates between idle work while the queue is empty and pumping until it is empty again.
// Returns m_nModalResult, or -1 when the thread is quitting.
int CDialog::RunModalLoop(DWORD dwFlags) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    // A hidden dialog is shown at the first idle moment, once the messages left by its creation
    // are handled.
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    MSG* pMsg = &t->m_msgCur;
    for (;;) {
        while (bIdle && !::PeekMessageA(pMsg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (bShowIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // The count is 0 only on the first pass of an idle spell, so the owner hears
            // WM_ENTERIDLE once per spell.
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && lIdleCount == 0)
                ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            // The handler receives 0, 1, 2 and so on; a zero answer ends the spell, and the pump
            // below then waits for a message.
            if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++)) bIdle = FALSE;
        }
        do {
            // An idle handler may have ended the dialog, so the flag is tested before pumping as
            // well as after.
            if (!ContinueModal()) goto done;
            // Through the thread's filter, like every loop of the library.
            if (!AfxPumpMessage()) {
                // The quit message is already off the queue; posting it again with the same exit
                // code lets the outer loops end too.
                AfxPostQuitMessage((int)pMsg->wParam);
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return -1;
            }
            // A dialog kept too busy to go idle is shown on the first system timer or system key
            // message instead.
            if (bShowIdle && (pMsg->message == WM_SYSTIMER || pMsg->message == WM_SYSKEYDOWN)) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            if (!ContinueModal()) goto done;
            if (AfxIsIdleMessage(pMsg)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(pMsg, nullptr, 0, 0, PM_NOREMOVE));
    }
done:
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

// Takes the given parent, else the main window, else the active window, then climbs to the first
// window that is not a child. Disabling a mere child would leave the rest of its frame usable. The
// result can be null.
HWND CDialog::PreModal() {
    HWND h = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!h) {
        CWnd* main = AfxGetMainWnd();
        h = main && main->m_hWnd ? main->m_hWnd : ::GetActiveWindow();
    }
    while (h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    m_hWndTop = h;
    return h;
}

void CDialog::PostModal() { m_hWndTop = nullptr; }

INT_PTR CDialog::DoModal() {
    CWinApp* app = AfxGetApp();
    BOOL bAppResources = app && app->m_bDialogResourcesFromApp && app->m_hInstance;
    if (bAppResources) AfxSetResourceHandle(app->m_hInstance);

    // A template name comes first, then a memory handle, then the pointer from InitModalIndirect.
    LPCDLGTEMPLATE lpTemplate = m_lpDialogTemplate;
    HINSTANCE hInst = AfxGetResourceHandle();
    if (m_lpszTemplateName) {
        lpTemplate = AfxLoadDialogTemplate(m_lpszTemplateName, &hInst);
    } else if (m_hDialogTemplate) {
        lpTemplate = (LPCDLGTEMPLATE)GlobalLock(m_hDialogTemplate);
    }
    if (!lpTemplate) {
        if (bAppResources) AfxSetResourceHandle(app->m_hInstance);
        return -1;
    }

    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    // Only an enabled owner is disabled and later restored, so one already disabled by an outer
    // modal dialog stays that way.
    if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }
    m_nModalResult = -1;
    // Raised before creation, so that an EndDialog call inside OnInitDialog has a flag to lower.
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateDlgIndirect(lpTemplate, CWnd::FromHandle(hWndParent), hInst)) {
        if (m_nFlags & WF_CONTINUEMODAL) {
            DWORD dwFlags = MLF_SHOWONIDLE;
            if (GetStyle() & DS_NOIDLEMSG) dwFlags |= MLF_NOIDLEMSG;
            RunModalLoop(dwFlags);
        }
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    } else {
        m_nModalResult = -1;
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    // The owner must be enabled before the dialog is destroyed; otherwise Windows would pass the
    // activation to some other window.
    if (bEnableParent) ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    // Matches the lock above, taken only when there was no template name.
    if (m_hDialogTemplate && !m_lpszTemplateName) GlobalUnlock(m_hDialogTemplate);
    if (bAppResources) AfxSetResourceHandle(app->m_hInstance);
    return m_nModalResult;
}

// ---------------------------------------------------------------- CFileDialog
namespace {
// When set, CFileDialog::DoModal calls this in place of the system dialogs; null brings them back.
AFX_FILEDIALOG_SEAM g_fileDialogSeam = nullptr;
}
extern "C" void AfxTestSetFileDialogSeam(AFX_FILEDIALOG_SEAM pfn) { g_fileDialogSeam = pfn; }

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
    memset(&m_ofn, 0, sizeof m_ofn);
    memset(m_szFileName, 0, sizeof m_szFileName);
    memset(m_szFileTitle, 0, sizeof m_szFileTitle);
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    // m_ofn points into this object's own buffers and strings, so the object must not move, nor
    // those strings change, while the dialog may use them.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.lpfnHook = (LPOFNHOOKPROC)&CFileDialog::HookProc;
    m_ofn.lCustData = (LPARAM)this;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, sizeof m_szFileName);
    if (lpszFilter) {
        // "|"-separated pairs become the system's NUL-separated list.
        m_strFilter = lpszFilter;
        int n = m_strFilter.GetLength();
        // Two extra characters hold the double NUL that ends the list. "Text|*.txt||" has length
        // 12: positions 4, 10 and 11 become NUL, and 12 and 13 are added.
        LPSTR p = m_strFilter.GetBuffer(n + 2);
        for (int i = 0; i < n; ++i)
            if (p[i] == '|') p[i] = 0;
        p[n] = 0;
        p[n + 1] = 0;
        m_ofn.lpstrFilter = p;
    }
}

// The window belongs to the system, so the handle is cleared before ~CDialog could destroy it.
CFileDialog::~CFileDialog() { m_hWnd = nullptr; }

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* ofn = (OPENFILENAMEA*)lParam;
        CFileDialog* p = (CFileDialog*)ofn->lCustData;
        SetWindowLongPtrA(hWnd, DWLP_USER, (LONG_PTR)p);
        p->m_hWnd = hWnd;
        return FALSE;
    }
    // Still null for messages that come before WM_INITDIALOG, such as WM_SETFONT; those get the
    // default handling.
    CFileDialog* p = (CFileDialog*)GetWindowLongPtrA(hWnd, DWLP_USER);
    if (!p || message != WM_NOTIFY) return FALSE;
    NMHDR* n = (NMHDR*)lParam;
    switch (n->code) {
    case CDN_INITDONE: p->OnInitDone(); break;
    case CDN_SELCHANGE: p->OnFileNameChange(); break;
    case CDN_FOLDERCHANGE: p->OnFolderChange(); break;
    case CDN_TYPECHANGE: p->OnTypeChange(); break;
    case CDN_FILEOK:
        // A nonzero OnFileNameOK refuses the name, and the message result of 1 keeps the dialog
        // open.
        if (p->OnFileNameOK()) {
            SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = PreModal();
    INT_PTR result;
    if (g_fileDialogSeam) {
        OnInitDone();
        // Asks the seam again while it answers IDOK and OnFileNameOK refuses the name, just as the
        // system dialog would stay open.
        for (;;) {
            result = g_fileDialogSeam(this, &m_ofn);
            if (result != IDOK || !OnFileNameOK()) break;
        }
    } else {
        BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
        // A failed call and a cancelled dialog both come back as IDCANCEL.
        result = ok ? IDOK : IDCANCEL;
    }
    m_hWnd = nullptr;
    PostModal();
    return result;
}

CString CFileDialog::GetPathName() const { return m_ofn.lpstrFile ? m_ofn.lpstrFile : ""; }

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    int i = path.ReverseFind('\\');
    int j = path.ReverseFind('/');
    // The later separator wins: in "C:\a/b.txt" they stand at 2 and 4, so the name starts at 5.
    // With neither, both are -1 and the whole path is the name.
    return path.Mid((i > j ? i : j) + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int i = name.ReverseFind('.');
    return i < 0 ? CString() : name.Mid(i + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    // Only the last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz".
    int i = name.ReverseFind('.');
    return i < 0 ? name : name.Left(i);
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz) {
    // An Explorer-style hook gets a child window of the dialog, so control messages go to its
    // parent.
    if (m_hWnd) ::SendMessageA(::GetParent(m_hWnd), CDM_SETCONTROLTEXT, (WPARAM)nID, (LPARAM)lpsz);
}

void CFileDialog::HideControl(int nID) {
    if (m_hWnd) ::SendMessageA(::GetParent(m_hWnd), CDM_HIDECONTROL, (WPARAM)nID, 0);
}

void CFileDialog::OnInitDone() {}
BOOL CFileDialog::OnFileNameOK() { return FALSE; }
