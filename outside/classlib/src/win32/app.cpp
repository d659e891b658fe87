// The thread and application objects: message loop, idle work, the thread
// filter, start-up, profiles and recent files, help and message boxes.
#include "afximpl.h"

#include <cstdlib>
#include <cstring>

// Runs a thread's message loop and the application's life around it, from start-up to exit code.
// AfxWinMain fills in the application object through AfxWinInit, calls InitApplication and
// InitInstance, then enters Run, which alternates OnIdle with PumpMessage until a quit message
// arrives. The message being handled lives in the per-thread state, where the pump, the idle test
// and ExitInstance read it. Settings go to the registry once SetRegistryKey has been called and to
// an INI file before that, so the key has to be set before anything is read. The recent file list
// keeps its entries through those same profile calls.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// ---------------------------------------------------------------- loop helpers
BOOL AfxIsIdleMessage(MSG* pMsg) {
    // A thread object applies its own, overridable rule. Without one, the same test runs on the
    // cursor position and message kept in the thread state.
    CWinThread* th = AfxGetThread();
    if (th) return th->IsIdleMessage(pMsg);
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (t->m_ptCursorLast == pMsg->pt && pMsg->message == t->m_nMsgLast) return FALSE;
        t->m_ptCursorLast = pMsg->pt;
        t->m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

// The library's own filter when no thread object runs here (a module without an application).
static BOOL internalPreTranslate(MSG* pMsg) {
    // The main window and the windows below it get the message first. What remains goes to the
    // main window only when the message belongs to another top-level window, since otherwise the
    // tree walk has already passed through it.
    CWnd* pMain = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMain->GetSafeHwnd(), pMsg)) return TRUE;
    if (pMain) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        if (pWnd && pWnd->GetTopLevelParent() != pMain) return pMain->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
    CWinThread* th = AfxGetThread();
    return th ? th->PreTranslateMessage(pMsg) : internalPreTranslate(pMsg);
}

BOOL AfxPumpMessage() {
    CWinThread* th = AfxGetThread();
    if (th) return th->PumpMessage();
    AFX_THREAD_STATE* t = AfxGetThreadState();
    // Mirrors CWinThread::PumpMessage for a thread without an object, so the message is kept in
    // the thread state alone. FALSE means that WM_QUIT was retrieved.
    if (!::GetMessageA(&t->m_msgCur, nullptr, 0, 0)) return FALSE;
    if (t->m_msgCur.message != WM_KICKIDLE && !AfxPreTranslateMessage(&t->m_msgCur)) {
        ::TranslateMessage(&t->m_msgCur);
        ::DispatchMessageA(&t->m_msgCur);
    }
    return TRUE;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

// Sums the four temporary maps of the calling thread; permanent objects are not counted.
extern "C" int AfxTestTemporaryCount() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    return (int)(t->wnds.temporary.size() + t->menus.temporary.size() + t->dcs.temporary.size() +
                 t->gdis.temporary.size());
}

// Destroys the wrapper objects made for handles that no permanent object holds. It runs from idle
// work, so a pointer to a temporary object must not be kept across a return to the message loop.
void AfxDeleteTempMaps() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    // The map is moved out before the loop, so a destructor that looks into the thread's map
    // cannot disturb the iteration. The clear() is needed because a moved-from container is left
    // in an unspecified state.
    auto wnds = std::move(t->wnds.temporary);
    t->wnds.temporary.clear();
    for (auto& kv : wnds) {
        // The handle is detached before the delete, because the wrapper does not own it and its
        // destructor must find nothing to destroy. The three loops below follow the same rule.
        kv.second->m_hWnd = nullptr;
        delete kv.second;
    }
    auto menus = std::move(t->menus.temporary);
    t->menus.temporary.clear();
    for (auto& kv : menus) {
        kv.second->m_hMenu = nullptr;
        delete kv.second;
    }
    auto dcs = std::move(t->dcs.temporary);
    t->dcs.temporary.clear();
    for (auto& kv : dcs) {
        // Both members are cleared, since a device context object carries an output and an
        // attribute handle.
        kv.second->m_hDC = kv.second->m_hAttribDC = nullptr;
        delete kv.second;
    }
    auto gdis = std::move(t->gdis.temporary);
    t->gdis.temporary.clear();
    for (auto& kv : gdis) {
        kv.second->m_hObject = nullptr;
        delete kv.second;
    }
}

// ---------------------------------------------------------------- CWinThread
CWinThread::CWinThread()
    : m_pMainWnd(nullptr), m_pActiveWnd(nullptr), m_bAutoDelete(FALSE), m_hThread(GetCurrentThread()),
      m_nThreadID(GetCurrentThreadId()), m_msgCur(), m_nMsgLast(0) {}
CWinThread::~CWinThread() {}

// m_pActiveWnd takes precedence while it is set. Message filtering follows this choice, whereas
// OnIdle and AfxWinMain use m_pMainWnd directly.
CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }
BOOL CWinThread::InitInstance() { return FALSE; }
// After a normal loop the last message is WM_QUIT, whose wParam is the code given to
// PostQuitMessage.
int CWinThread::ExitInstance() { return (int)AfxGetThreadState()->m_msgCur.wParam; }

// Tells whether a message should start a new round of idle work. A mouse move repeated at the same
// point changes nothing and is refused; a move to a new point is remembered and accepted. Paint
// and system timer messages are refused too, or a blinking caret would keep triggering command
// updates.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (m_ptCursorLast == pMsg->pt && pMsg->message == m_nMsgLast) return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

BOOL CWinThread::PumpMessage() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    // GetMessage blocks here while the queue is empty, so idle work has to be finished before this
    // call.
    if (!::GetMessageA(&t->m_msgCur, nullptr, 0, 0)) {
        // The quit message is copied as well, so m_msgCur matches the thread state on both paths.
        m_msgCur = t->m_msgCur;
        return FALSE;
    }
    m_msgCur = t->m_msgCur;
    // WM_KICKIDLE is swallowed: it has served its purpose by waking the loop. A message that
    // PreTranslateMessage consumed is neither translated nor dispatched.
    if (t->m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&t->m_msgCur)) {
        ::TranslateMessage(&t->m_msgCur);
        ::DispatchMessageA(&t->m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* pMain = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMain->GetSafeHwnd(), pMsg)) return TRUE;
    // Messages of other top-level windows are offered to the main window.
    if (pMain && pMsg->hwnd) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        // A message from the main window's own tree was already offered to it by the walk above;
        // this test keeps it from being filtered twice.
        if (pWnd->GetTopLevelParent() != pMain) return pMain->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    // Idle work comes in two steps. Count 0 refreshes the command state of the main window and its
    // descendants and asks for another call; a later count drops the temporary objects and returns
    // FALSE to end the round.
    if (lCount <= 0) {
        CWnd* pMain = m_pMainWnd;
        if (pMain && pMain->m_hWnd) {
            // The main window is called separately because SendMessageToDescendants reaches just
            // the windows below it.
            AfxCallWndProc(pMain, pMain->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            pMain->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        return TRUE;
    }
    AfxDeleteTempMaps();
    return FALSE;
}

int CWinThread::Run() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // Idle work runs while the queue is empty and OnIdle asks for more. With the default
        // handlers OnIdle(0) returns TRUE and OnIdle(1) returns FALSE, so the loop falls through
        // to PumpMessage, which then waits. PM_NOREMOVE leaves a found message for the pump to
        // retrieve.
        while (bIdle && !::PeekMessageA(&t->m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++)) bIdle = FALSE;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            // A refused message leaves bIdle as it was, so an idle round that has finished is not
            // started again. An accepted one restarts the count at 0, which brings the command
            // update back.
            if (IsIdleMessage(&t->m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&t->m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg) {
    // Returning -1 from WM_CREATE makes the window's creation fail, so the creator learns of the
    // error from its own call and no box is shown here.
    if (pMsg && pMsg->message == WM_CREATE) return -1;
    // An area left invalid would bring WM_PAINT back at once, and with it the same exception,
    // without end.
    if (pMsg && pMsg->message == WM_PAINT) ::ValidateRect(pMsg->hwnd, nullptr);
    UINT id = AFX_IDP_INTERNAL_FAILURE;
    // lParam is 0 for a command from a menu or accelerator; a control's notification carries the
    // control's window handle and keeps the general failure text.
    if (pMsg && pMsg->message == WM_COMMAND && pMsg->lParam == 0) id = AFX_IDP_COMMAND_FAILURE;
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
        e->ReportError(MB_ICONEXCLAMATION | MB_OK, AFX_IDP_FAILED_MEMORY_ALLOC);
    } else if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
        e->ReportError(MB_ICONSTOP | MB_OK, id);
    }
    return 0;
}

// ---------------------------------------------------------------- CWinApp
namespace {
// While set, this function receives the help requests in place of the system's WinHelp; null
// restores the normal call.
AFX_HELP_SEAM g_helpSeam = nullptr;
// Copies with _strdup so that the destructor can release each name with free; null stays null.
char* dupString(LPCSTR s) { return s ? _strdup(s) : nullptr; }
}  // namespace

extern "C" void AfxTestSetHelpSeam(AFX_HELP_SEAM pfn) { g_helpSeam = pfn; }

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_hInstance(nullptr), m_hPrevInstance(nullptr), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL),
      m_pszAppName(dupString(lpszAppName)), m_pszRegistryKey(nullptr), m_pszExeName(nullptr),
      m_pszHelpFilePath(nullptr), m_pszProfileName(nullptr), m_pRecentFileList(nullptr),
      m_bDialogResourcesFromApp(FALSE), m_nWaitCursorCount(0), m_hcurWaitCursorRestore(nullptr) {
    // Constructing the object registers it as the module's application, which is how AfxGetApp can
    // find it before AfxWinMain starts.
    AFX_MODULE_STATE* ms = AfxGetModuleState();
    ms->m_pCurrentWinApp = this;
    // The module state borrows this pointer; the object keeps ownership. A null name is filled in
    // later by SetCurrentHandles.
    if (lpszAppName) ms->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* ms = AfxModuleStateOf(GetModuleHandleA(nullptr));
    // The module state is cleared before the strings are freed, as it holds a pointer to
    // m_pszAppName. Another application registered since then is left alone.
    if (ms->m_pCurrentWinApp == this) {
        ms->m_pCurrentWinApp = nullptr;
        ms->m_lpszCurrentAppName = nullptr;
    }
    delete m_pRecentFileList;
    free((void*)m_pszAppName);
    free((void*)m_pszRegistryKey);
    free((void*)m_pszExeName);
    free((void*)m_pszHelpFilePath);
    free((void*)m_pszProfileName);
}

// Derives the names that are still null from the module's path, leaving names already set
// untouched. For C:\Apps\Demo.exe the executable name is Demo, the help file C:\Apps\Demo.HLP and
// the profile Demo.INI.
void CWinApp::SetCurrentHandles() {
    AFX_MODULE_STATE* ms = AfxGetModuleState();
    ms->m_hCurrentInstanceHandle = m_hInstance;
    ms->m_hCurrentResourceHandle = m_hInstance;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m_hInstance, path, MAX_PATH);
    // A return of MAX_PATH means the path was cut off, so it is treated like a failure and the
    // derived names start from an empty string.
    if (n == 0 || n >= MAX_PATH) path[0] = 0;
    char* base = strrchr(path, '\\');
    base = base ? base + 1 : path;
    // The dot is sought after the last backslash, so one in a folder name is not taken for the
    // extension.
    char* dot = strrchr(base, '.');
    CString exe(base, dot ? (int)(dot - base) : (int)strlen(base));
    // This has to come before the title, which falls back on m_pszExeName when the string resource
    // is missing.
    if (!m_pszExeName) m_pszExeName = _strdup(exe);
    if (!m_pszAppName) {
        CString title;
        m_pszAppName = _strdup(title.LoadString(AFX_IDS_APP_TITLE) ? (LPCSTR)title : m_pszExeName);
    }
    ms->m_lpszCurrentAppName = m_pszAppName;
    CString stem(path, dot ? (int)(dot - path) : (int)strlen(path));
    if (!m_pszHelpFilePath) m_pszHelpFilePath = _strdup(stem + ".HLP");
    if (!m_pszProfileName) m_pszProfileName = _strdup(CString(m_pszExeName) + ".INI");
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    AFX_MODULE_STATE* ms = AfxGetModuleState();
    ms->m_hCurrentInstanceHandle = hInstance;
    ms->m_hCurrentResourceHandle = hInstance;
    // A module without an application object still gets its instance and resource handles, and the
    // call succeeds.
    CWinApp* app = AfxGetApp();
    if (app) {
        app->m_hInstance = hInstance;
        app->m_hPrevInstance = hPrevInstance;
        app->m_lpCmdLine = lpCmdLine;
        app->m_nCmdShow = nCmdShow;
        app->m_hThread = GetCurrentThread();
        app->m_nThreadID = GetCurrentThreadId();
        app->SetCurrentHandles();
    }
    return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    int nReturnCode = -1;
    CWinApp* app = AfxGetApp();
    // The early exits return -1 without calling ExitInstance or AfxOleTerm; from InitInstance
    // onwards both are reached.
    if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !app) return nReturnCode;
    if (!app->InitApplication()) return nReturnCode;
    if (!app->InitInstance()) {
        // InitInstance may have created the main window before it refused to go on, so the window
        // is destroyed before ExitInstance runs.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        nReturnCode = app->ExitInstance();
    } else {
        nReturnCode = app->Run();
    }
    AfxOleTerm();
    return nReturnCode;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() {
    // The list is saved here, so an override that does not call this base method loses the changes
    // made to it.
    if (m_pRecentFileList) SaveStdProfileSettings();
    return (int)AfxGetThreadState()->m_msgCur.wParam;
}
int CWinApp::Run() {
    // Without a main window nothing would be there to end the loop, so a quit is posted in advance
    // and Run returns once the queue is drained.
    if (!m_pMainWnd) AfxPostQuitMessage(0);
    return CWinThread::Run();
}
BOOL CWinApp::OnIdle(LONG lCount) {
    // The base result is replaced by TRUE so that count 1 follows, the call on which the base
    // class deletes the temporary objects. From count 1 on the answer is FALSE.
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        return TRUE;
    }
    if (lCount == 1) CWinThread::OnIdle(lCount);
    return FALSE;
}
BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return CWinThread::PreTranslateMessage(pMsg); }

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
    HWND owner = nullptr;
    CWnd* main = AfxGetMainWnd();
    // A disabled main window usually means that a modal dialog is open; the active window then
    // becomes the owner, so the box appears above that dialog.
    if (main && main->m_hWnd && ::IsWindowEnabled(main->m_hWnd)) owner = main->m_hWnd;
    if (!owner) owner = ::GetActiveWindow();
    // An icon is added only when the caller chose none. MB_YESNO becomes a question, MB_OK an
    // exclamation, and other button sets such as MB_RETRYCANCEL stay without one.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK: case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
        case MB_YESNO: case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    return AfxShowMessageBox(owner, lpszPrompt, m_pszAppName ? m_pszAppName : "", nType);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWnd* main = AfxGetMainWnd();
    HWND h = main ? main->m_hWnd : nullptr;
    if (g_helpSeam) {
        g_helpSeam(h, m_pszHelpFilePath, nCmd, dwData);
        return;
    }
    ::WinHelpA(h, m_pszHelpFilePath, nCmd, dwData);
}

HCURSOR CWinApp::LoadCursor(LPCSTR lpszResourceName) const {
    // The lookup uses the group type because a cursor's name belongs to its group resource; the
    // single images are stored under other identifiers.
    return ::LoadCursorA(AfxFindResourceHandle(lpszResourceName, (LPCSTR)RT_GROUP_CURSOR), lpszResourceName);
}
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCEA(nIDResource)); }
HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const {
    return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, (LPCSTR)RT_GROUP_ICON), lpszResourceName);
}
HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCEA(nIDResource)); }

// ---------------------------------------------------------------- profiles
void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
    free((void*)m_pszRegistryKey);
    m_pszRegistryKey = dupString(lpszRegistryKey);
    free((void*)m_pszProfileName);
    m_pszProfileName = dupString(m_pszAppName ? m_pszAppName : "");
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

// Opens Software\<registry key>\<profile name> for the current user, creating the last two levels
// when needed, even for a read. The caller closes the result; null means that no registry key is
// set or that a step failed.
HKEY CWinApp::GetAppRegistryKey() {
    if (!m_pszRegistryKey || !m_pszProfileName) return nullptr;
    HKEY hSoftware = nullptr, hCompany = nullptr, hApp = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_WRITE | KEY_READ, &hSoftware) == ERROR_SUCCESS) {
        DWORD dw;
        if (RegCreateKeyExA(hSoftware, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                            nullptr, &hCompany, &dw) == ERROR_SUCCESS) {
            RegCreateKeyExA(hCompany, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                            nullptr, &hApp, &dw);
        }
    }
    // The parent keys can be closed at once, as an open subkey does not depend on them.
    if (hSoftware) RegCloseKey(hSoftware);
    if (hCompany) RegCloseKey(hCompany);
    return hApp;
}

// Creates the section when it does not exist, so reading an unknown section leaves an empty key
// behind. The caller closes the returned key.
HKEY CWinApp::GetSectionKey(LPCSTR lpszSection) {
    HKEY hApp = GetAppRegistryKey();
    if (!hApp) return nullptr;
    HKEY hSection = nullptr;
    DWORD dw;
    RegCreateKeyExA(hApp, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &hSection, &dw);
    RegCloseKey(hApp);
    return hSection;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
    if (m_pszRegistryKey) {
        HKEY h = GetSectionKey(lpszSection);
        // A key that cannot be opened yields the default; the INI file is not tried as a second
        // source.
        if (!h) return (UINT)nDefault;
        DWORD type = 0, value = 0, size = sizeof value;
        LONG r = RegQueryValueExA(h, lpszEntry, nullptr, &type, (LPBYTE)&value, &size);
        RegCloseKey(h);
        // Only a 32-bit number counts; any other value is missing.
        if (r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) return value;
        return (UINT)nDefault;
    }
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
    if (!lpszDefault) lpszDefault = "";
    if (m_pszRegistryKey) {
        HKEY h = GetSectionKey(lpszSection);
        if (!h) return lpszDefault;
        DWORD type = 0, size = 0;
        CString result(lpszDefault);
        // The value is read with its real size and terminated here, whatever it holds.
        if (RegQueryValueExA(h, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size < 0x100000) {
            CString v;
            // One byte beyond the stored size leaves room for a terminator, as registry strings
            // need not contain one. For "abc" stored with its null, size is 4, the buffer 5, and
            // p[4] is set to 0; ReleaseBuffer then finds length 3.
            LPSTR p = v.GetBuffer((int)size + 1);
            DWORD got = size;
            // The value may change between the two queries, so type and size are tested again. If
            // it has grown, the query fails and the default stays in result.
            if (RegQueryValueExA(h, lpszEntry, nullptr, &type, (LPBYTE)p, &got) == ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ) && got <= size) {
                p[got] = 0;
                v.ReleaseBuffer();
                result = v;
            } else {
                v.ReleaseBuffer(0);
            }
        }
        RegCloseKey(h);
        return result;
    }
    // An INI value is cut to 4095 characters plus the terminator.
    char buf[4096];
    ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, buf, sizeof buf, m_pszProfileName);
    return buf;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
    if (m_pszRegistryKey) {
        HKEY h = GetSectionKey(lpszSection);
        if (!h) return FALSE;
        DWORD v = (DWORD)nValue;
        LONG r = RegSetValueExA(h, lpszEntry, 0, REG_DWORD, (const BYTE*)&v, sizeof v);
        RegCloseKey(h);
        return r == ERROR_SUCCESS;
    }
    char b[16];
    // The longest result, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    wsprintfA(b, "%d", nValue);
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, b, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
    if (m_pszRegistryKey) {
        LONG r;
        // A null entry deletes the whole section and a null value deletes one entry, the same
        // convention as WritePrivateProfileString, so callers need not know which store is in use.
        // Deleting something absent from the registry returns FALSE.
        if (!lpszEntry) {
            HKEY hApp = GetAppRegistryKey();
            if (!hApp) return FALSE;
            r = RegDeleteKeyA(hApp, lpszSection);
            RegCloseKey(hApp);
        } else {
            HKEY h = GetSectionKey(lpszSection);
            if (!h) return FALSE;
            if (!lpszValue) r = RegDeleteValueA(h, lpszEntry);
            else r = RegSetValueExA(h, lpszEntry, 0, REG_SZ, (const BYTE*)lpszValue, (DWORD)strlen(lpszValue) + 1);
            RegCloseKey(h);
        }
        return r == ERROR_SUCCESS;
    }
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

// ---------------------------------------------------------------- recent files
static const char kRecentSection[] = "Recent File List";
static const char kRecentEntry[] = "File%d";

// Builds the list and reads it at once, so the registry key must be set beforehand. The size is
// capped at 16; 0 leaves no list, and the add and save methods then do nothing.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    if (nMaxMRU > 16) nMaxMRU = 16;
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (nMaxMRU > 0) {
        m_pRecentFileList = new CRecentFileList(0, kRecentSection, kRecentEntry, (int)nMaxMRU);
        m_pRecentFileList->ReadList();
    }
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
    if (m_pRecentFileList && lpszPathName) m_pRecentFileList->Add(lpszPathName);
}

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize)
    : m_nSize(nSize < 1 ? 1 : nSize), m_arrNames(new CString[nSize < 1 ? 1 : nSize]), m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat), m_nStart(nStart) {}

CRecentFileList::~CRecentFileList() { delete[] m_arrNames; }

// Moves a path to the front. With A, B, C, D, adding C stops at index 2 and gives C, A, B, D;
// adding E finds no match and gives E, A, B, C.
void CRecentFileList::Add(LPCSTR lpszPathName) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(lpszPathName, MAX_PATH, full, nullptr);
    // A buffer that is too small makes the call return the size it needs, so both failure and an
    // overlong path leave the list unchanged.
    if (n == 0 || n >= MAX_PATH) return;
    int i;
    // The search stops before the last slot, so without a match i points at the oldest entry,
    // which the shift overwrites.
    for (i = 0; i < m_nSize - 1; ++i)
        if (m_arrNames[i].CompareNoCase(full) == 0) break;
    for (; i > 0; --i) m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = full;
}

// Closes the gap by moving later names up, then empties the last slot; an index out of range is
// ignored.
void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nSize) return;
    for (int i = nIndex; i < m_nSize - 1; ++i) m_arrNames[i] = m_arrNames[i + 1];
    m_arrNames[m_nSize - 1].Empty();
}

void CRecentFileList::ReadList() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // w counts the names accepted, so missing entries leave no gaps: if File1 is absent and File2
    // is present, File2's path lands in slot 0.
    int w = 0;
    for (int i = 0; i < m_nSize; ++i) {
        char entry[32];
        // Entries are numbered from 1, so slot 0 is stored as File1.
        wsprintfA(entry, m_strEntryFormat, i + 1);
        CString v = app->GetProfileString(m_strSectionName, entry, "");
        // A path the system could not open (over 259 characters) counts as missing.
        if (v.IsEmpty() || v.GetLength() > MAX_PATH - 1) continue;
        m_arrNames[w++] = v;
    }
    for (; w < m_nSize; ++w) m_arrNames[w].Empty();
}

void CRecentFileList::WriteList() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // The section is deleted first, or entries from a longer earlier list would survive and return
    // at the next read.
    app->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (int i = 0; i < m_nSize; ++i) {
        if (m_arrNames[i].IsEmpty()) continue;
        char entry[32];
        wsprintfA(entry, m_strEntryFormat, i + 1);
        app->WriteProfileString(m_strSectionName, entry, m_arrNames[i]);
    }
}
