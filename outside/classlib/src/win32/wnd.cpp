// CWnd: the handle map, creation hook, window procedure, message dispatch and
// the default handlers.
#include "afximpl.h"

#ifndef GET_X_LPARAM
// The short cast keeps the sign: a low word of 0xFFFF becomes -1, not 65535. Points left of or
// above the origin, as on a second monitor, depend on this.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    // The window's last message detaches the object and lets it clean up.
    static const AFX_MSGMAP_ENTRY entries[] = {
        {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, (AFX_PMSG)(AFX_PMSGW)&CWnd::OnNcDestroy, nullptr},
        {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    // The base map is reached through a function pointer, so the lookup in OnWndMsg can climb from
    // the most derived class to this map and on to CCmdTarget. The AfxSig_end entry is what stops
    // the scan of one map.
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}
// Virtual, so the search starts at the map of the object's real class. While ~CWnd runs it yields
// this class's map, since the derived part is already gone.
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// A null m_pfnSuper means there is no earlier window procedure, and DefWindowProc then goes to the
// system default. A null m_pModuleState leaves the current module state in force during dispatch.
CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_pfnSuper(nullptr), m_pModuleState(nullptr) {}

// Virtual calls made from here reach the CWnd versions only. Destroying the window therefore runs
// neither derived handlers nor a derived PostNcDestroy, so an override that deletes the object
// cannot delete it a second time.
CWnd::~CWnd() {
    // This is the normal case after the window has died, because OnNcDestroy clears the handle
    // before PostNcDestroy can delete the object.
    if (!m_hWnd) return;
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (t->wnds.IsLent(m_hWnd, this)) {
        // Borrowed from another object: give it back instead of destroying it.
        Detach();
    } else if (t->wnds.Holds(m_hWnd, this)) {
        DestroyWindow();
        // A successful destroy has already cleared the handle through OnNcDestroy. If it is still
        // set, the map entry must go, or it would point to a dead object.
        if (m_hWnd) Detach();
    } else {
        // An object that is not in the permanent map does not own the window, so it only forgets
        // the handle and the window lives on.
        m_hWnd = nullptr;
    }
}

// ---------------------------------------------------------------- handle map
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    return AfxGetThreadState()->wnds.LookupPermanent(hWnd);
}

// Prefers the permanent object, then an existing temporary one, and otherwise makes a plain CWnd
// and records it in the temporary map. The result for a non-null handle is never null, but it may
// be a bare wrapper without the behaviour of a derived class, and the map keeps hold of it.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (CWnd* p = t->wnds.LookupPermanent(hWnd)) return p;
    if (CWnd* p = t->wnds.LookupTemporary(hWnd)) return p;
    CWnd* p = new CWnd;
    p->m_hWnd = hWnd;
    t->wnds.temporary[hWnd] = p;
    return p;
}

// Several objects can be registered for one handle. The one found before registration is the
// lender, and the new object takes over dispatch from it. Attaching the same object again changes
// nothing and succeeds.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew) return FALSE;
    AFX_THREAD_STATE* t = AfxGetThreadState();
    // Must be read before SetPermanent, since the lookup is meant to find the previous holder and
    // not this object.
    CWnd* prev = t->wnds.LookupPermanent(hWndNew);
    if (prev == this) return TRUE;
    t->wnds.SetPermanent(hWndNew, this);
    m_hWnd = hWndNew;
    if (prev) {
        // A lent window keeps answering as before for what the borrower does not handle.
        if (!m_pfnSuper) m_pfnSuper = prev->m_pfnSuper;
        if (!m_pModuleState) m_pModuleState = prev->m_pModuleState;
    }
    return TRUE;
}

// Removes only this object's registration and leaves the window itself alone. The handle is
// returned so that the caller can go on using or destroying the window.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) AfxGetThreadState()->wnds.RemovePermanent(h, this);
    m_hWnd = nullptr;
    return h;
}

// Clears the handle in whatever objects are still registered for a window that has just died,
// lenders included. It works from the handle alone because the object that handled the last
// message may already be deleted.
void AfxUnmapDestroyedWindow(HWND hWnd) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    auto it = t->wnds.permanent.find(hWnd);
    if (it == t->wnds.permanent.end()) return;
    std::vector<CWnd*> left;
    // The list is moved out and the map entry erased before the objects are touched, so the map no
    // longer knows the handle once they are cleared.
    left.swap(it->second);
    t->wnds.permanent.erase(it);
    for (CWnd* p : left) p->m_hWnd = nullptr;
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

// Takes over an existing window. Attaching comes first so that PreSubclassWindow has a valid
// handle and the object is in the map by the time AfxWndProc receives its first message.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // AfxWndProc must not be stored as its own predecessor: DefWindowProc would call it, it would
    // find the same object again, and an unhandled message would recurse without end.
    if (old != &AfxWndProc) m_pfnSuper = old;
    if (!m_pModuleState) m_pModuleState = AfxGetModuleState();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
    return h ? SubclassWindow(h) : FALSE;
}

// The old procedure is put back before Detach, because Detach clears m_hWnd. Without a stored
// procedure the window keeps the one it has, and AfxWndProc hands its messages to the system
// default once no object is attached.
HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        m_pfnSuper = nullptr;
    }
    return Detach();
}

void CWnd::PreSubclassWindow() {}

// ---------------------------------------------------------------- creation
static LRESULT CALLBACK cbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    // The system calls this hook before the new window gets WM_NCCREATE, so attaching here lets
    // the object see its creation messages. Without a waiting object the call is simply passed on.
    if (code == HCBT_CREATEWND && t->m_pWndInit) {
        HWND hWnd = (HWND)wParam;
        char cls[16] = {};
        ::GetClassNameA(hWnd, cls, sizeof cls);
        // Creating a thread's first window can make the system create an IME window as well.
        // Skipping that class keeps it from taking the object meant for the real window.
        if (lstrcmpiA(cls, "IME") != 0) {
            CWnd* p = t->m_pWndInit;
            // The slot serves one window only. It is emptied before anything else runs, so child
            // windows created during this creation are not attached to the same object.
            t->m_pWndInit = nullptr;
            p->Attach(hWnd);
            p->m_pModuleState = AfxGetModuleState();
            p->PreSubclassWindow();
            WNDPROC old = (WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC);
            // A window class registered with AfxWndProc needs no swap and has no earlier
            // procedure. For another class, such as a system control or a dialog, the original is
            // kept so that unhandled messages still reach it.
            if (old != &AfxWndProc) {
                ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
                p->m_pfnSuper = old;
            }
        }
    }
    return CallNextHookEx(t->m_hHookOldCbtFilter, code, wParam, lParam);
}

// Call this immediately before the creating call and AfxUnhookWindowCreate after it. The hook is
// installed once per thread and stays; only m_pWndInit changes from one creation to the next.
void AfxHookWindowCreate(CWnd* pWnd) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (!t->m_hHookOldCbtFilter)
        t->m_hHookOldCbtFilter = SetWindowsHookExA(WH_CBT, cbtFilterHook, nullptr, GetCurrentThreadId());
    t->m_pWndInit = pWnd;
}

// Tells whether the hook consumed the object: an empty slot means that a window was attached, even
// if creation failed later. The slot must be cleared here, or the thread's next unrelated window
// would be attached to this object.
BOOL AfxUnhookWindowCreate() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (t->m_pWndInit) {
        t->m_pWndInit = nullptr;
        return FALSE;  // the window was never created
    }
    return TRUE;
}

// Last chance to change the creation parameters; returning FALSE cancels the creation. Without a
// class name a default class is registered, with double clicks, an arrow cursor and the window
// colour. A system colour used as a class brush needs the added 1, since zero would mean no brush.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

// Creation passes through PreCreateWindow, then the hook, which attaches the object while
// CreateWindowExA is still running. Do not touch the object after a failure, as PostNcDestroy may
// have deleted it.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCTA cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = (LONG)dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // An object that deletes itself in PostNcDestroy counts on that call even when no window ever
    // existed.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Only a window that was never attached needs this call. If creation fails after attaching,
    // for example because OnCreate returns -1, WM_NCDESTROY has already led to PostNcDestroy, and
    // a second call could hit a deleted object.
    if (!AfxUnhookWindowCreate()) PostNcDestroy();
    return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // The rectangle becomes a position and a size: left 10 and right 110 give x 10 and width 100.
    // For a child window the menu argument carries the control id.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
    // WS_CHILD is always added, so the id is never taken for a menu handle. The context travels as
    // the creation parameter and reaches OnCreate in lpCreateParams.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, (LPVOID)pContext);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    // Must be asked before the window is destroyed. Afterwards the object may no longer exist, so
    // the decision whether to touch m_hWnd has to rest on a local value.
    bool permanent = AfxGetThreadState()->wnds.Holds(h, this);
    BOOL r = ::DestroyWindow(h);
    // A permanent object may be gone now (its PostNcDestroy may delete it).
    if (!permanent) m_hWnd = nullptr;
    return r;
}

// The hook for final cleanup, called when the handle is already null. Overrides may delete the
// object here, and callers must not use it afterwards.
void CWnd::PostNcDestroy() {}

// Grows a client rectangle in place to the window rectangle that the current styles need. The
// FALSE means that no menu bar is counted.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT) {
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, GetExStyle());
}

// The value -1 reports that no tool lies under the point.
int CWnd::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWinApp* app = AfxGetApp();
    if (app) app->WinHelp(dwData, nCmd);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (!lpszCaption) lpszCaption = AfxGetAppName();
    return AfxShowMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// ---------------------------------------------------------------- window procedure
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    if (nMsg == WM_QUERYAFXWNDPROC) return 1;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Wraps each dispatch with the thread's current message and module state. Handlers can send
// further messages and re-enter this function, so both values are saved on the stack and restored
// at the end; otherwise an outer handler calling Default would pass on the inner message.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    MSG saved = t->m_lastSentMsg;
    t->m_lastSentMsg.hwnd = hWnd;
    t->m_lastSentMsg.message = nMsg;
    t->m_lastSentMsg.wParam = wParam;
    t->m_lastSentMsg.lParam = lParam;
    AFX_MODULE_STATE* savedState = t->m_pModuleState;
    // Handlers run under the module state recorded at attachment, which may differ from the
    // caller's when several modules share the thread.
    if (pWnd->m_pModuleState) t->m_pModuleState = pWnd->m_pModuleState;

    LRESULT lResult = 0;
    // No exception of a handler crosses the system's window procedure.
    try {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        CWinThread* th = AfxGetThread();
        if (th) {
            lResult = th->ProcessWndProcException(e, &t->m_lastSentMsg);
        } else {
            e->ReportError(MB_ICONEXCLAMATION | MB_OK, AFX_IDP_INTERNAL_FAILURE);
            // Without validation the update region would stay dirty and the system would keep
            // sending WM_PAINT, repeating the failure.
            if (nMsg == WM_PAINT) ::ValidateRect(hWnd, nullptr);
            // A result of -1 for WM_CREATE makes window creation fail; for other messages 0 is the
            // neutral answer.
            lResult = nMsg == WM_CREATE ? -1 : 0;
        }
        // The exception is released only after the thread or the report has used it.
        e->Delete();
    } catch (...) {
        AfxMessageBox(AFX_IDP_INTERNAL_FAILURE, MB_ICONEXCLAMATION | MB_OK);
        if (nMsg == WM_PAINT) ::ValidateRect(hWnd, nullptr);
        lResult = nMsg == WM_CREATE ? -1 : 0;
    }
    // Uses the handle and not pWnd, which PostNcDestroy may have deleted during the dispatch. The
    // code below likewise touches only the thread state.
    if (nMsg == WM_NCDESTROY) AfxUnmapDestroyedWindow(hWnd);

    t->m_pModuleState = savedState;
    t->m_lastSentMsg = saved;
    return lResult;
}

// A FALSE from OnWndMsg means that nothing handled the message, and only then is the default
// result used. Overrides can act before or after the whole dispatch here.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// Hands the message to the procedure that subclassing replaced, so a system control keeps its
// built-in behaviour. A window without one gets the system default.
LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, nMsg, wParam, lParam);
}

// Repeats the default processing with the message as it first arrived. Arguments that a handler
// changed before calling its base version have no effect here.
LRESULT CWnd::Default() {
    const MSG& m = AfxGetThreadState()->m_lastSentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// Time and cursor position are filled in only on request, as the dispatcher stores just the
// handle, number and parameters. The pointer refers to shared thread storage, so its content
// changes with the next dispatched message.
const MSG* CWnd::GetCurrentMessage() {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    t->m_lastSentMsg.time = ::GetMessageTime();
    DWORD pos = ::GetMessagePos();
    t->m_lastSentMsg.pt.x = GET_X_LPARAM(pos);
    t->m_lastSentMsg.pt.y = GET_Y_LPARAM(pos);
    return &t->m_lastSentMsg;
}

// The child window that a notification, owner-draw or colour message is about.
static HWND childOfMessage(HWND hWndParent, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_HSCROLL: case WM_VSCROLL:
        // In these messages lParam is the control's handle. It is null for a window's own scroll
        // bars, and then there is no child to ask.
        return (HWND)lParam;
    case WM_DRAWITEM: {
        auto* p = (LPDRAWITEMSTRUCT)lParam;
        // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked up
        // as a child.
        return p && p->CtlType != ODT_MENU ? p->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* p = (LPMEASUREITEMSTRUCT)lParam;
        // This structure has no window handle, so the control is found by its id within the
        // parent.
        return p && p->CtlType != ODT_MENU ? ::GetDlgItem(hWndParent, (int)p->CtlID) : nullptr;
    }
    case WM_COMPAREITEM: {
        auto* p = (LPCOMPAREITEMSTRUCT)lParam;
        return p ? p->hwndItem : nullptr;
    }
    case WM_DELETEITEM: {
        auto* p = (LPDELETEITEMSTRUCT)lParam;
        return p ? p->hwndItem : nullptr;
    }
    default:
        (void)wParam;
        return nullptr;
    }
}

// Commands and notifications take their own routes. Other messages are offered to the child they
// concern, then looked up in the message maps, and the entry's signature decides how the
// parameters are unpacked. FALSE leaves the message to the default processing; pResult is written
// only when the message was handled.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        // WM_COMMAND has no handler result of its own on this route, so a handled command reports
        // 1.
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (pResult) *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        // The record is read only when it comes from this thread.
        NMHDR* p = (NMHDR*)lParam;
        // ISMEX_SEND marks a message sent from another thread.
        if (!p || (InSendMessageEx(nullptr) & ISMEX_SEND)) return FALSE;
        if (!p->hwndFrom || !OnNotify(wParam, lParam, &lResult)) return FALSE;
        if (pResult) *pResult = lResult;
        return TRUE;
    }

    // Offered first to the control's own object.
    if (HWND hChild = childOfMessage(m_hWnd, message, wParam, lParam)) {
        CWnd* pChild = FromHandlePermanent(hChild);
        // A child that returns FALSE has declined, and this window's own map gets its turn. The
        // comparison with this stops an object from being asked as its own child.
        if (pChild && pChild != this && pChild->OnChildNotify(message, wParam, lParam, &lResult)) {
            if (pResult) *pResult = lResult;
            return TRUE;
        }
    }

    UINT lookup = message;
    UINT nCtlColor = 0;
    // The seven colour messages share one map entry, and the distance from the first tells the
    // kind of control: WM_CTLCOLORSTATIC gives 6, which is CTLCOLOR_STATIC. The second branch does
    // the same for messages reflected to the control, where the base is added to both ends of the
    // range.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        lookup = WM_CTLCOLOR;
        nCtlColor = message - WM_CTLCOLORMSGBOX;
    } else if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
        lookup = WM_REFLECT_BASE + WM_CTLCOLOR;
        nCtlColor = message - (WM_REFLECT_BASE + WM_CTLCOLORMSGBOX);
    }

    const AFX_MSGMAP_ENTRY* hit = nullptr;
    // Derived maps are searched before base maps and the first match ends the search, so a derived
    // entry hides the base entry for the same message.
    for (const AFX_MSGMAP* m = GetMessageMap(); m && !hit; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = m->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->pnRegMsg) {
                // Registered numbers are read now; a failed registration (0) matches nothing.
                UINT n = *e->pnRegMsg;
                if (n != 0 && n == message) { hit = e; break; }
            } else if (e->nMessage == lookup && e->nCode == 0 && e->nID == 0 && e->nMessage != 0) {
                hit = e;
                break;
            }
        }
    }
    if (!hit) return FALSE;

    AFX_PMSGW fn = (AFX_PMSGW)hit->pfn;
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
// The stored pointer has lost its real type, and the cast restores it from nSig alone. A handler
// whose parameters differ from its entry's signature would be called wrongly, so each case must
// agree with the handler declaration. Handlers without a return value leave lResult at 0 unless
// the case sets it.
#define CALL(type) (this->*reinterpret_cast<type>(fn))
    switch (hit->nSig) {
    case AfxSig_lwl: lResult = CALL(LRESULT (CWnd::*)(WPARAM, LPARAM))(wParam, lParam); break;
    case AfxSig_is: lResult = CALL(int (CWnd::*)(LPCREATESTRUCT))((LPCREATESTRUCT)lParam); break;
    case AfxSig_bs: lResult = CALL(BOOL (CWnd::*)(LPCREATESTRUCT))((LPCREATESTRUCT)lParam); break;
    case AfxSig_vv: CALL(void (CWnd::*)())(); break;
    case AfxSig_bD: lResult = CALL(BOOL (CWnd::*)(CDC*))(CDC::FromHandle((HDC)wParam)); break;
    case AfxSig_hDWw:
        lResult = (LRESULT)CALL(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT))(CDC::FromHandle((HDC)wParam),
                                                                    CWnd::FromHandle((HWND)lParam), nCtlColor);
        break;
    case AfxSig_hDw: lResult = (LRESULT)CALL(HBRUSH (CWnd::*)(CDC*, UINT))(CDC::FromHandle((HDC)wParam), nCtlColor); break;
    // The sizes are unsigned here: a width of 40000 stays 40000. The next case reads positions
    // instead and keeps the sign, so 0xFFF6 becomes -10.
    case AfxSig_vwii: CALL(void (CWnd::*)(UINT, int, int))((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case AfxSig_vii: CALL(void (CWnd::*)(int, int))((short)LOWORD(lParam), (short)HIWORD(lParam)); break;
    // The system expects TRUE when a sizing or moving rectangle was processed. The handler changes
    // that rectangle in place through the pointer.
    case AfxSig_vwlpr: CALL(void (CWnd::*)(UINT, LPRECT))((UINT)wParam, (LPRECT)lParam); lResult = TRUE; break;
    case AfxSig_vMINMAX: CALL(void (CWnd::*)(MINMAXINFO*))((MINMAXINFO*)lParam); break;
    case AfxSig_vPOS: CALL(void (CWnd::*)(WINDOWPOS*))((WINDOWPOS*)lParam); break;
    case AfxSig_vCALC: CALL(void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*))((BOOL)wParam, (NCCALCSIZE_PARAMS*)lParam); break;
    case AfxSig_up: lResult = CALL(LRESULT (CWnd::*)(CPoint))(pt); break;
    case AfxSig_bb: lResult = CALL(BOOL (CWnd::*)(BOOL))((BOOL)wParam); break;
    case AfxSig_vbw: CALL(void (CWnd::*)(BOOL, UINT))((BOOL)wParam, (UINT)lParam); break;
    case AfxSig_vwWb:
        CALL(void (CWnd::*)(UINT, CWnd*, BOOL))(LOWORD(wParam), CWnd::FromHandle((HWND)lParam), (BOOL)HIWORD(wParam));
        break;
    case AfxSig_vbdw: CALL(void (CWnd::*)(BOOL, DWORD))((BOOL)wParam, (DWORD)lParam); break;
    case AfxSig_iWww:
        lResult = CALL(int (CWnd::*)(CWnd*, UINT, UINT))(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vb: CALL(void (CWnd::*)(BOOL))((BOOL)wParam); break;
    case AfxSig_vW:
        // WM_CAPTURECHANGED names the other window in lParam, whereas focus and palette messages
        // name it in wParam.
        CALL(void (CWnd::*)(CWnd*))(CWnd::FromHandle(message == WM_CAPTURECHANGED ? (HWND)lParam : (HWND)wParam));
        break;
    case AfxSig_bv: lResult = CALL(BOOL (CWnd::*)())(); break;
    case AfxSig_bq: lResult = CALL(BOOL (CWnd::*)())(); break;
    case AfxSig_vtimer: CALL(void (CWnd::*)(UINT_PTR))((UINT_PTR)wParam); break;
    case AfxSig_vwl: CALL(void (CWnd::*)(UINT, LPARAM))((UINT)wParam, lParam); break;
    case AfxSig_vPARENT: CALL(void (CWnd::*)(UINT, LPARAM))((UINT)wParam, lParam); break;
    case AfxSig_vwwW:
        // A null lParam means the window's own scroll bar, and FromHandle then gives the handler a
        // null pointer.
        CALL(void (CWnd::*)(UINT, UINT, CScrollBar*))(LOWORD(wParam), HIWORD(wParam),
                                                      (CScrollBar*)CWnd::FromHandle((HWND)lParam));
        break;
    case AfxSig_vwwWr: CALL(void (CWnd::*)(UINT, UINT))(LOWORD(wParam), HIWORD(wParam)); break;
    case AfxSig_vOWNER: CALL(void (CWnd::*)(int, LPDRAWITEMSTRUCT))((int)wParam, (LPDRAWITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vMEASURE: CALL(void (CWnd::*)(int, LPMEASUREITEMSTRUCT))((int)wParam, (LPMEASUREITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_iCOMPARE: lResult = CALL(int (CWnd::*)(int, LPCOMPAREITEMSTRUCT))((int)wParam, (LPCOMPAREITEMSTRUCT)lParam); break;
    case AfxSig_vDELETE: CALL(void (CWnd::*)(int, LPDELETEITEMSTRUCT))((int)wParam, (LPDELETEITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vDRAWr: CALL(void (CWnd::*)(LPDRAWITEMSTRUCT))((LPDRAWITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_vMEASUREr: CALL(void (CWnd::*)(LPMEASUREITEMSTRUCT))((LPMEASUREITEMSTRUCT)lParam); lResult = TRUE; break;
    case AfxSig_bWww:
        lResult = CALL(BOOL (CWnd::*)(CWnd*, UINT, UINT))(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vMwb:
        CALL(void (CWnd::*)(CMenu*, UINT, BOOL))(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), (BOOL)HIWORD(lParam));
        break;
    case AfxSig_vM: CALL(void (CWnd::*)(CMenu*))(CMenu::FromHandle((HMENU)wParam)); break;
    case AfxSig_vwwh: CALL(void (CWnd::*)(UINT, UINT, HMENU))(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam); break;
    case AfxSig_vwW: CALL(void (CWnd::*)(UINT, CWnd*))((UINT)wParam, CWnd::FromHandle((HWND)lParam)); break;
    case AfxSig_uv: lResult = CALL(UINT (CWnd::*)())(); break;
    case AfxSig_vWp: CALL(void (CWnd::*)(CWnd*, CPoint))(CWnd::FromHandle((HWND)wParam), pt); break;
    // The wheel distance is signed: turning one notch back arrives as 0xFF88 and is passed as
    // -120.
    case AfxSig_bwsp: lResult = CALL(BOOL (CWnd::*)(UINT, short, CPoint))(LOWORD(wParam), (short)HIWORD(wParam), pt); break;
    case AfxSig_vDROP: CALL(void (CWnd::*)(HDROP))((HDROP)wParam); break;
    case AfxSig_bHELP: lResult = CALL(BOOL (CWnd::*)(HELPINFO*))((HELPINFO*)lParam); break;
    case AfxSig_vwx: CALL(void (CWnd::*)(UINT, LPCSTR))((UINT)wParam, (LPCSTR)lParam); break;
    case AfxSig_iwWw:
        lResult = CALL(int (CWnd::*)(UINT, CListBox*, UINT))(LOWORD(wParam), (CListBox*)CWnd::FromHandle((HWND)lParam),
                                                              HIWORD(wParam));
        break;
    case AfxSig_vwww: CALL(void (CWnd::*)(UINT, UINT, UINT))((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case AfxSig_vwp:
    case AfxSig_vwp_nc: CALL(void (CWnd::*)(UINT, CPoint))((UINT)wParam, pt); break;
    // An entry with an unknown signature counts as unhandled, so the message still gets its
    // default processing.
    default: return FALSE;
    }
#undef CALL
    if (pResult) *pResult = lResult;
    return TRUE;
}

namespace {
// Answers only whether an update handler left the command enabled.
class CTestCmdUI : public CCmdUI {
public:
    // Starts as enabled, so a command without an update handler is still carried out. The other
    // setters do nothing because only this answer is wanted.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};
}  // namespace

// Without a control handle the message comes from a menu or an accelerator; otherwise it is a
// control's notification. The first kind is checked for being enabled, the second is offered to
// the control itself, and what remains goes to OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        if (nID == 0) return FALSE;
        // A menu item or accelerator whose update handler disables it does nothing.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the disabled command as handled, which ends its processing without running
        // its handler.
        if (!state.m_bEnabled) return TRUE;
        // Menus and accelerators carry different values in the high word; replacing them with one
        // code lets a single map entry serve both.
        nCode = CN_COMMAND;
    } else {
        CWnd* pChild = FromHandlePermanent(hWndCtrl);
        LRESULT r = 0;
        if (pChild && pChild != this && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// The caller must have checked the record and its hwndFrom for null. The sending control gets the
// first chance, and then the notification is routed by its id with the result pointer carried
// along in AFX_NOTIFY.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = (NMHDR*)lParam;
    CWnd* pChild = FromHandlePermanent(pNMHDR->hwndFrom);
    if (pChild && pChild != this && pChild->OnChildNotify(WM_NOTIFY, (WPARAM)pNMHDR->idFrom, lParam, pResult)) return TRUE;
    AFX_NOTIFY notify = {pResult, pNMHDR};
    // The code goes into the low word and WM_NOTIFY into the high word, which keeps notifications
    // apart from plain commands. NM_CLICK, which is -2, becomes 0x004EFFFE.
    return OnCmdMsg((UINT)pNMHDR->idFrom, (int)MAKELONG(pNMHDR->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Lets a control handle its own notifications through its own map, under message numbers shifted
// by WM_REFLECT_BASE. FALSE sends the message back to the parent's handling.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_COMMAND: {
        int nCode = HIWORD(wParam);
        // The qualified call bypasses overrides of OnCmdMsg, so a reflected command is not routed
        // onward by a derived class. The id is 0 because the control is the target itself.
        if (CCmdTarget::OnCmdMsg(0, (int)MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
            if (pResult) *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        NMHDR* p = (NMHDR*)lParam;
        LRESULT dummy = 0;
        // A handler always receives somewhere to write its result, even when the caller wants
        // none.
        AFX_NOTIFY notify = {pResult ? pResult : &dummy, p};
        return CCmdTarget::OnCmdMsg(0, (int)MAKELONG(p->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_HSCROLL: case WM_VSCROLL: case WM_DRAWITEM: case WM_MEASUREITEM: case WM_COMPAREITEM:
    case WM_DELETEITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The shifted number is not one that childOfMessage recognises, so this second pass goes
        // straight to the map lookup and cannot reflect again.
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    default:
        return FALSE;
    }
}

// Forwards the message currently being dispatched to the child, so it is meaningful only while a
// handler is running.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* p = FromHandlePermanent(hWndChild);
    if (!p || p == this) return FALSE;
    const MSG& m = AfxGetThreadState()->m_lastSentMsg;
    return p->OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

// ---------------------------------------------------------------- pre-translation
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Only keyboard and mouse messages go to the dialog manager. Others, such as timers and paints,
// return FALSE and continue on the normal path.
BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
    if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST) &&
        (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST))
        return FALSE;
    return IsDialogMessage(lpMsg);
}

// Offers the message to the target window first and then to each ancestor, so the innermost object
// can claim it. Windows without a permanent object are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* p = FromHandlePermanent(hWnd);
        if (p && p->PreTranslateMessage(pMsg)) return TRUE;
        // Tested after the offer, so the stop window itself still gets its chance. With a null
        // stop window the walk goes on until there is no parent.
        if (hWnd == hWndStop) break;
    }
    return FALSE;
}

// Visits each child before its own children. With bOnlyPerm the object is called directly and
// windows without one are skipped, though their descendants are still searched when bDeep is set.
static void sendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    for (HWND hChild = ::GetTopWindow(hWnd); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (bOnlyPerm) {
            if (CWnd* p = CWnd::FromHandlePermanent(hChild)) AfxCallWndProc(p, hChild, message, wParam, lParam);
        } else {
            ::SendMessageA(hChild, message, wParam, lParam);
        }
        // The handler may have destroyed the child, so it is checked again before the descent.
        if (bDeep && ::IsWindow(hChild) && ::GetTopWindow(hChild))
            sendToDescendants(hChild, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    sendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// ---------------------------------------------------------------- dialog support
BOOL CWnd::ExecuteDlgInit(LPCSTR lpszResourceName) {
    if (!lpszResourceName) return TRUE;
    HINSTANCE h = AfxFindResourceHandle(lpszResourceName, MAKEINTRESOURCEA(240));
    HRSRC r = FindResourceA(h, lpszResourceName, MAKEINTRESOURCEA(240));
    if (!r) return TRUE;
    HGLOBAL g = LoadResource(h, r);
    DWORD size = SizeofResource(h, r);
    const BYTE* p = g ? (const BYTE*)LockResource(g) : nullptr;
    if (!p) return FALSE;
    // Entries: control id (word), message (word), data length (dword), data; a zero id ends.
    const BYTE* end = p + size;
    BOOL ok = TRUE;
    while (p + 2 <= end && *(const WORD*)p != 0) {
        // An entry header takes eight bytes, which must lie wholly inside the resource before its
        // fields are read.
        if (p + 8 > end) return FALSE;
        WORD id = *(const WORD*)p;
        WORD msg = *(const WORD*)(p + 2);
        DWORD len = *(const DWORD*)(p + 4);
        p += 8;
        // Compared as a remaining length rather than by adding len to the pointer, which a huge
        // value could carry past the address range.
        if (len > (DWORD)(end - p)) return FALSE;
        // The data uses its own numbers for the two add-string messages, and they are translated
        // before sending.
        if (msg == 0x0401) msg = LB_ADDSTRING;
        if (msg == 0x0403) msg = CB_ADDSTRING;
        // The control reads the text up to its terminating zero, so the last byte of the entry
        // must be one. Entries with other messages are skipped by their length.
        if ((msg == LB_ADDSTRING || msg == CB_ADDSTRING) && len > 0 && p[len - 1] == 0)
            if (SendDlgItemMessage(id, msg, 0, (LPARAM)p) < 0) ok = FALSE;
        p += len;
    }
    return ok;
}

// Takes a block already in memory with no size given, so the caller must supply well-formed
// entries ended by a zero id. As above, a failed add is remembered while the remaining entries are
// still processed.
BOOL CWnd::ExecuteDlgInit(LPVOID lpResource) {
    const BYTE* p = (const BYTE*)lpResource;
    if (!p) return TRUE;
    BOOL ok = TRUE;
    while (*(const WORD*)p != 0) {
        WORD id = *(const WORD*)p;
        WORD msg = *(const WORD*)(p + 2);
        DWORD len = *(const DWORD*)(p + 4);
        p += 8;
        if (msg == 0x0401) msg = LB_ADDSTRING;
        if (msg == 0x0403) msg = CB_ADDSTRING;
        if (msg == LB_ADDSTRING || msg == CB_ADDSTRING)
            if (SendDlgItemMessage(id, msg, 0, (LPARAM)p) < 0) ok = FALSE;
        p += len;
    }
    return ok;
}

// Gives null if any step fails, and sets phInst only on success, so the caller's value is
// otherwise untouched. The template is part of the loaded module and is not freed by the caller.
LPCDLGTEMPLATE AfxLoadDialogTemplate(LPCSTR lpszTemplateName, HINSTANCE* phInst) {
    HINSTANCE h = AfxFindResourceHandle(lpszTemplateName, (LPCSTR)RT_DIALOG);
    HRSRC r = h ? FindResourceA(h, lpszTemplateName, (LPCSTR)RT_DIALOG) : nullptr;
    HGLOBAL g = r ? LoadResource(h, r) : nullptr;
    LPCDLGTEMPLATE t = g ? (LPCDLGTEMPLATE)LockResource(g) : nullptr;
    if (t && phInst) *phInst = h;
    return t;
}

// An unhandled message goes from AfxWndProc to the dialog's original procedure in m_pfnSuper, and
// that one calls this function. FALSE lets its standard dialog behaviour proceed.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) {
    // Every message reaches the object through its window procedure first.
    return FALSE;
}

BOOL CWnd::CreateDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    HINSTANCE h = nullptr;
    LPCDLGTEMPLATE t = AfxLoadDialogTemplate(lpszTemplateName, &h);
    return t ? CreateDlgIndirect(t, pParentWnd, h) : FALSE;
}

// Follows the same protocol as CreateEx: the first window created is the dialog itself and takes
// the waiting object. The template's controls come after it, when the slot is already empty.
BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    if (!lpDialogTemplate) return FALSE;
    if (!hInst) hInst = AfxGetResourceHandle();
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(), AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate()) PostNcDestroy();
    return hWnd != nullptr;
}

// ---------------------------------------------------------------- thin wrappers with bodies
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD s = GetStyle(), n = (s & ~dwRemove) | dwAdd;
    if (s == n) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)n);
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD s = GetExStyle(), n = (s & ~dwRemove) | dwAdd;
    if (s == n) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, (LONG_PTR)n);
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// A child window has a parent and other windows may have an owner; the style bit decides which
// link to follow.
static HWND parentOrOwner(HWND h) {
    if (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) return ::GetParent(h);
    return ::GetWindow(h, GW_OWNER);
}

// Climbs both parents and owners, so for a control in an owned dialog the result is the window at
// the end of the owner chain and not the dialog.
CWnd* CWnd::GetTopLevelParent() const {
    if (!GetSafeHwnd()) return nullptr;
    HWND h = m_hWnd, p;
    while ((p = parentOrOwner(h)) != nullptr) h = p;
    return FromHandle(h);
}

CWnd* CWnd::GetTopLevelOwner() const {
    if (!GetSafeHwnd()) return nullptr;
    HWND h = m_hWnd, p;
    while ((p = ::GetWindow(h, GW_OWNER)) != nullptr || (p = ::GetParent(h)) != nullptr) h = p;
    return FromHandle(h);
}

// Searches depth first: a child is tested, then everything below it, then its next sibling. With
// bOnlyPerm a window that has the id but no object is passed over, and the search continues
// beneath it.
static HWND findDescendant(HWND hWnd, int nID, BOOL bOnlyPerm) {
    for (HWND c = ::GetTopWindow(hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(c) == nID && (!bOnlyPerm || CWnd::FromHandlePermanent(c))) return c;
        if (HWND d = findDescendant(c, nID, bOnlyPerm)) return d;
    }
    return nullptr;
}

// Without bOnlyPerm the result may be a temporary wrapper; if nothing is found it is null.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
    return FromHandle(findDescendant(m_hWnd, nID, bOnlyPerm));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    // Emptied before the control is checked, so a missing control leaves no old text behind.
    rString.Empty();
    if (!h) return 0;
    // The reported length can exceed the real text. The buffer has room for it, n + 1 adds the
    // terminator, and ReleaseBuffer then sets the length to what was actually copied.
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, rString.GetBufferSetLength(n), n + 1);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

void CWnd::GetWindowText(CString& rString) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(n), n + 1);
    rString.ReleaseBuffer();
}

// Tests the ids in ascending order, both ends included, and returns the first checked one or 0 if
// there is none.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id)) return id;
    return 0;
}

// The window only uses the font and does not own it, so the font must outlive that use.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessageA(m_hWnd, WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw);
}

CFont* CWnd::GetFont() const { return CFont::FromHandle((HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // The special insert-after values (top, bottom, topmost) pass as they are.
    HWND after = (HWND)pWndInsertAfter;
    // Anything outside these special values is read as a pointer to an object, whose handle is
    // then used.
    if ((UINT_PTR)pWndInsertAfter > 16 && (INT_PTR)pWndInsertAfter != -1 && (INT_PTR)pWndInsertAfter != -2)
        after = pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// A rectangle has the layout of two points, left-top and right-bottom, and each is converted in
// place.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
    ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}
void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
    ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

// Centres a child within its parent's client area and other windows over their owner. The
// alternate owner replaces either reference.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT area, me;
    HWND ref = pAlternateOwner ? pAlternateOwner->m_hWnd : parentOrOwner(m_hWnd);
    bool child = (GetStyle() & WS_CHILD) != 0;
    // A child's position is given in its parent's client coordinates, so the area must be too. A
    // different reference window is measured on the screen and then mapped into the parent.
    if (child) {
        ::GetClientRect(::GetParent(m_hWnd), &area);
        if (ref && ref != ::GetParent(m_hWnd)) {
            ::GetWindowRect(ref, &area);
            ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&area, 2);
        }
    } else if (ref && ::IsWindowVisible(ref) && !::IsIconic(ref)) {
        ::GetWindowRect(ref, &area);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    ::GetWindowRect(m_hWnd, &me);
    int w = me.right - me.left, h = me.bottom - me.top;
    // The midpoint less half the size: an area from 0 to 800 and a width of 300 give x 250. A
    // window larger than the area gets a position before its start.
    int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) { ::InvalidateRgn(m_hWnd, (HRGN)pRgn->GetSafeHandle(), bErase); }

// When a region is given the system ignores the rectangle; with neither, the whole client area is
// affected.
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, (HRGN)prgnUpdate->GetSafeHandle(), flags);
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

// Each device context obtained here or from GetWindowDC must be given back through ReleaseDC on
// the same window.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }
// Starts painting and validates the update region; it must be matched by EndPaint with the same
// structure.
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
// Width and height are 0 because the system takes the caret's size from the bitmap.
BOOL CWnd::CreateCaret(CBitmap* pBitmap) { return ::CreateCaret(m_hWnd, (HBITMAP)pBitmap->GetSafeHandle(), 0, 0); }

// ---------------------------------------------------------------- default handlers
#define DEF_V(name, params) \
    void CWnd::name params { Default(); }
// The parameters have no names because Default takes the original ones from the thread's current
// message. The cast gives each handler its declared return type.
#define DEF_R(type, name, params) \
    type CWnd::name params { return (type)Default(); }

// A result of -1 stops the creation, so overrides should test the base result before going on.
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
DEF_R(BOOL, OnNcCreate, (LPCREATESTRUCT))
DEF_V(OnDestroy, ())
DEF_V(OnClose, ())
DEF_V(OnPaint, ())
DEF_V(OnNcPaint, ())
DEF_R(BOOL, OnEraseBkgnd, (CDC*))
DEF_V(OnSize, (UINT, int, int))
DEF_V(OnMove, (int, int))
DEF_V(OnSizing, (UINT, LPRECT))
DEF_V(OnMoving, (UINT, LPRECT))
DEF_V(OnEnterSizeMove, ())
DEF_V(OnExitSizeMove, ())
DEF_V(OnGetMinMaxInfo, (MINMAXINFO*))
DEF_V(OnWindowPosChanging, (WINDOWPOS*))
DEF_V(OnWindowPosChanged, (WINDOWPOS*))
DEF_V(OnNcCalcSize, (BOOL, NCCALCSIZE_PARAMS*))
DEF_R(LRESULT, OnNcHitTest, (CPoint))
DEF_R(BOOL, OnNcActivate, (BOOL))
DEF_V(OnShowWindow, (BOOL, UINT))
DEF_V(OnActivate, (UINT, CWnd*, BOOL))
DEF_V(OnActivateApp, (BOOL, DWORD))
DEF_R(int, OnMouseActivate, (CWnd*, UINT, UINT))
DEF_V(OnChildActivate, ())
DEF_V(OnEnable, (BOOL))
DEF_V(OnSetFocus, (CWnd*))
DEF_V(OnKillFocus, (CWnd*))
DEF_V(OnCaptureChanged, (CWnd*))
DEF_V(OnPaletteChanged, (CWnd*))
DEF_R(BOOL, OnQueryNewPalette, ())
DEF_V(OnTimer, (UINT_PTR))
DEF_V(OnSysCommand, (UINT, LPARAM))
DEF_V(OnParentNotify, (UINT, LPARAM))
DEF_R(BOOL, OnQueryEndSession, ())
DEF_V(OnEndSession, (BOOL))
DEF_R(int, OnCompareItem, (int, LPCOMPAREITEMSTRUCT))
DEF_V(OnDeleteItem, (int, LPDELETEITEMSTRUCT))
DEF_R(BOOL, OnSetCursor, (CWnd*, UINT, UINT))
DEF_V(OnInitMenu, (CMenu*))
DEF_V(OnInitMenuPopup, (CMenu*, UINT, BOOL))
DEF_V(OnMenuSelect, (UINT, UINT, HMENU))
DEF_V(OnEnterIdle, (UINT, CWnd*))
DEF_R(UINT, OnGetDlgCode, ())
DEF_V(OnContextMenu, (CWnd*, CPoint))
DEF_R(BOOL, OnMouseWheel, (UINT, short, CPoint))
DEF_V(OnDropFiles, (HDROP))
DEF_R(BOOL, OnHelpInfo, (HELPINFO*))
DEF_V(OnSettingChange, (UINT, LPCSTR))
DEF_V(OnSysColorChange, ())
DEF_V(OnCancelMode, ())
DEF_R(int, OnCharToItem, (UINT, CListBox*, UINT))
DEF_R(int, OnVKeyToItem, (UINT, CListBox*, UINT))
DEF_V(OnKeyDown, (UINT, UINT, UINT))
DEF_V(OnKeyUp, (UINT, UINT, UINT))
DEF_V(OnChar, (UINT, UINT, UINT))
DEF_V(OnSysKeyDown, (UINT, UINT, UINT))
DEF_V(OnSysKeyUp, (UINT, UINT, UINT))
DEF_V(OnSysChar, (UINT, UINT, UINT))
DEF_V(OnMouseMove, (UINT, CPoint))
DEF_V(OnLButtonDown, (UINT, CPoint))
DEF_V(OnLButtonUp, (UINT, CPoint))
DEF_V(OnLButtonDblClk, (UINT, CPoint))
DEF_V(OnRButtonDown, (UINT, CPoint))
DEF_V(OnRButtonUp, (UINT, CPoint))
DEF_V(OnRButtonDblClk, (UINT, CPoint))
DEF_V(OnMButtonDown, (UINT, CPoint))
DEF_V(OnMButtonUp, (UINT, CPoint))
DEF_V(OnNcMouseMove, (UINT, CPoint))
DEF_V(OnNcLButtonDown, (UINT, CPoint))
DEF_V(OnNcLButtonUp, (UINT, CPoint))
DEF_V(OnNcLButtonDblClk, (UINT, CPoint))
DEF_V(OnNcRButtonDown, (UINT, CPoint))

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }

// Runs as the window's last message. The order matters: the thread's pointers are cleared first,
// default processing still needs the handle and m_pfnSuper, and PostNcDestroy comes last because
// it may delete the object.
void CWnd::OnNcDestroy() {
    CWinThread* th = AfxGetThread();
    if (th && th->m_pMainWnd == this) {
        // The main window of a program is gone: the loop ends.
        AFX_MODULE_STATE* ms = m_pModuleState ? m_pModuleState : AfxGetModuleState();
        // Only a program's own main window ends the message loop; one that belongs to a DLL module
        // must not stop its host.
        if (!ms->m_bDLL) AfxPostQuitMessage(0);
        th->m_pMainWnd = nullptr;
    }
    if (th && th->m_pActiveWnd == this) th->m_pActiveWnd = nullptr;
    Default();
    // The old procedure is put back only if AfxWndProc is still the installed one. If someone
    // subclassed the window later, writing here would cut that procedure out of the chain.
    if (m_pfnSuper && (WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == &AfxWndProc)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
}
