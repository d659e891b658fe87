// Frame windows: plain, MDI frame and MDI child; command routing, command
// updates of menus, titles, layout and the standard close.
#include "afximpl.h"

#include <algorithm>
#include <mutex>
#include <vector>

// Builds frame windows from resources, fits their bars and main pane into the client area, and
// passes commands, keys, menus and titles between frame, view, document and application. Creation
// runs from LoadFrame through Create to WM_CREATE, where the client or view is made and first laid
// out; InitialUpdateFrame then picks the active view and shows the frame. The active view pointer
// is the shared state that command routing, titles and focus depend on. An MDI frame asks its
// active child first, and the child sets the menu and title of the frame. Layout, title and menu
// changes can be put off through idle flags. Frames are deleted with their windows, so code must
// not touch one after its window is destroyed.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {
// Guards the list of live frames, which the constructor, the destructor and ForgetView use.
std::mutex g_framesLock;
std::vector<CFrameWnd*>& liveFrames() {
    static std::vector<CFrameWnd*> v;
    return v;
}
}  // namespace

// Clears the pointer in every live frame that has this view as its active one, so that none routes
// commands to a view that is going away.
void CFrameWnd::ForgetView(CView* pView) {
    std::lock_guard<std::mutex> lock(g_framesLock);
    for (CFrameWnd* f : liveFrames())
        if (f->m_pViewActive == pView) f->m_pViewActive = nullptr;
}

// ---------------------------------------------------------------- CWnd's frame helpers
CFrameWnd* CWnd::GetParentFrame() const {
    if (!GetSafeHwnd()) return nullptr;
    // GetParent gives the owner of a popup window as well, so the walk can climb from a floating
    // window to the frame that owns it. Windows without a permanent object are passed over.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->IsFrameWnd()) return (CFrameWnd*)p;
    }
    return nullptr;
}

// Climbs until a frame has no frame above it. For a view in an MDI child the steps are view,
// child, MDI frame, and the MDI frame is returned.
CFrameWnd* CWnd::GetTopLevelFrame() const {
    if (!GetSafeHwnd()) return nullptr;
    CFrameWnd* f = IsFrameWnd() ? (CFrameWnd*)this : GetParentFrame();
    while (f) {
        CFrameWnd* up = f->GetParentFrame();
        if (!up) break;
        f = up;
    }
    return f;
}

// Gives every bar a turn at one shared rectangle; each can take its strip, and what remains goes
// to the pane nIDLeftOver. The order of the bars therefore decides who gets the corners.
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    if (lpRectClient) layout.rect = *lpRectClient;
    else ::GetClientRect(m_hWnd, &layout.rect);
    // A query has no deferred batch, so this method moves nothing for it. The 8 is a first size;
    // the batch grows when needed.
    layout.hDWP = nFlag == reposQuery ? nullptr : ::BeginDeferWindowPos(8);
    HWND hLeftOver = nullptr;
    // The status bar first, then the top, bottom, left and right dock bars,
    // then the other bars in their window order.
    std::vector<std::pair<int, HWND>> bars;
    for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        UINT id = (UINT)::GetDlgCtrlID(c);
        // Tested before the range, because callers such as RecalcLayout pass 0 to 0xFFFF, which
        // includes the pane's own id. Child windows with no permanent object are left alone.
        if (id == nIDLeftOver) hLeftOver = c;
        else if (id >= nIDFirst && id <= nIDLast && FromHandlePermanent(c)) {
            int rank = id == AFX_IDW_STATUS_BAR ? 0 : id == AFX_IDW_DOCKBAR_TOP ? 1 : id == AFX_IDW_DOCKBAR_BOTTOM ? 2
                       : id == AFX_IDW_DOCKBAR_LEFT ? 3 : id == AFX_IDW_DOCKBAR_RIGHT ? 4 : 5;
            bars.emplace_back(rank, c);
        }
    }
    // The sort must be stable, so that bars of equal rank keep their window order.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const std::pair<int, HWND>& a, const std::pair<int, HWND>& b) { return a.first < b.first; });
    // The handles were collected beforehand, so a window destroyed by an earlier bar's handler has
    // to be skipped.
    for (auto& b : bars)
        if (::IsWindow(b.second)) ::SendMessageA(b.second, WM_SIZEPARENT, 0, (LPARAM)&layout);
    if (nFlag == reposQuery) {
        if (lpRectParam) *lpRectParam = layout.rect;
        return;
    }
    // The extra borders are taken off what the bars left: a rectangle from 0 to 300 with 2 on both
    // sides becomes 2 to 298.
    if (nFlag == reposExtra && lpRectParam) {
        layout.rect.left += lpRectParam->left;
        layout.rect.top += lpRectParam->top;
        layout.rect.right -= lpRectParam->right;
        layout.rect.bottom -= lpRectParam->bottom;
    }
    if (hLeftOver && layout.hDWP) {
        RECT& r = layout.rect;
        layout.hDWP = ::DeferWindowPos(layout.hDWP, hLeftOver, nullptr, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
}

// ---------------------------------------------------------------- CFrameWnd
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
    ON_WM_ACTIVATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_SETFOCUS()
    ON_WM_SIZE()
    ON_WM_SYSCOMMAND()
    ON_WM_INITMENU()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_WM_ENTERIDLE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_COMMAND_EX_RANGE(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_hAccelTable(nullptr), m_hMenuDefault(nullptr), m_bAutoMenuEnable(TRUE), m_lpfnCloseProc(nullptr),
      m_bHelpMode(FALSE), m_nWindow(-1), m_nIDHelp(0), m_nIdleFlags(0), m_pViewActive(nullptr), m_cModalStack(0),
      m_hMenuAlt(nullptr), m_pFloatingFrameClass(nullptr), m_dwDockStyle(0) {
    std::lock_guard<std::mutex> lock(g_framesLock);
    liveFrames().push_back(this);
}

CFrameWnd::~CFrameWnd() {
    {
        std::lock_guard<std::mutex> lock(g_framesLock);
        auto& v = liveFrames();
        // Done under the lock, so ForgetView can't reach a frame that is being deleted.
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    // The table belongs to the frame. An MDI child borrows its table and clears the pointer in its
    // own destructor, which runs before this one.
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

// Resource strings hold several fields separated by newlines; for a frame the first one is the
// window title. A missing string gives an empty title.
static CString firstField(UINT nID) {
    CString s, f;
    if (s.LoadString(nID)) AfxExtractSubString(f, s, 0);
    return f;
}

// Supplies a default class when the caller named none.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        HINSTANCE h = AfxFindResourceHandle(lpszMenuName, (LPCSTR)RT_MENU);
        hMenu = ::LoadMenuA(h, lpszMenuName);
    }
    m_strTitle = lpszWindowName ? lpszWindowName : "";
    // With rectDefault the width comes out as 0 - 0x80000000, which wraps to 0x80000000,
    // CW_USEDEFAULT again, so the system chooses the size as well. The context travels as the
    // creation parameter and comes out again in OnCreate.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), hMenu, (LPVOID)pContext)) {
        // A window that was created destroys its menu itself; here no window took it over.
        if (hMenu) ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

// The one resource id names the title string, icon, menu and accelerator table. The icon and the
// menu are looked up first, so a missing one gives null and the frame is still created.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString title = firstField(nIDResource);
    LPCSTR id = MAKEINTRESOURCEA(nIDResource);
    // This is the module that holds the icon, not the icon itself.
    HINSTANCE hIcon = AfxFindResourceHandle(id, (LPCSTR)RT_GROUP_ICON);
    HICON icon = FindResourceA(hIcon, id, (LPCSTR)RT_GROUP_ICON) ? ::LoadIconA(hIcon, id) : nullptr;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW),
                                     (HBRUSH)(COLOR_WINDOW + 1), icon);
    HINSTANCE hMenuInst = AfxFindResourceHandle(id, (LPCSTR)RT_MENU);
    LPCSTR menu = FindResourceA(hMenuInst, id, (LPCSTR)RT_MENU) ? id : nullptr;
    // The view is already made inside this call, through WM_CREATE. On failure return at once: the
    // frame may have been deleted by PostNcDestroy.
    if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, menu, 0, pContext)) return FALSE;
    m_strTitle = title;
    m_hMenuDefault = ::GetMenu(m_hWnd);
    HINSTANCE hAccel = AfxFindResourceHandle(id, (LPCSTR)RT_ACCELERATOR);
    if (!m_hAccelTable && FindResourceA(hAccel, id, (LPCSTR)RT_ACCELERATOR)) m_hAccelTable = ::LoadAcceleratorsA(hAccel, id);
    // With a context the first update isn't sent here; InitialUpdateFrame can send it once the
    // document is ready.
    if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    // An MDI child is created through the MDI client, which passes an MDICREATESTRUCT here; the
    // context sits one level deeper, in its lParam.
    if (lpcs->dwExStyle & WS_EX_MDICHILD) pContext = (CCreateContext*)((MDICREATESTRUCTA*)lpcs->lpCreateParams)->lParam;
    return OnCreateHelper(lpcs, pContext);
}

// Returning -1 makes the window creation fail. The layout comes last because it needs the pane
// that OnCreateClient makes.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    if (!OnCreateClient(lpcs, pContext)) return -1;
    RecalcLayout();
    return 0;
}

// Makes the view from the class in the context. Without one the client area stays empty, which
// still counts as success.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext && pContext->m_pNewViewClass) return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

// The id should be AFX_IDW_PANE_FIRST for a main view, as this is the id RecalcLayout gives the
// leftover area to; the view starts at zero size and is sized there.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CWnd* pView = (CWnd*)pContext->m_pNewViewClass->CreateObject();
    if (!pView) return nullptr;
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) return nullptr;
    return pView;
}

// Call after creation, when the document has its data. The views are updated before the frame is
// shown, so they appear with their contents.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* pView = GetActiveView();
    if (!pView) {
        CWnd* w = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (w && w->IsKindOf(RUNTIME_CLASS(CView))) {
            pView = (CView*)w;
            // Without notice, because the activation is announced further down, after the first
            // update and once the frame is visible.
            SetActiveView(pView, FALSE);
        }
    }
    if (bMakeVisible) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (pDoc) pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) {
        ActivateFrame();
        if (pView) pView->OnActivateView(TRUE, pView, pView);
    }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // -1 means choose: a hidden frame is shown normally, a minimized one restored, and any other
    // keeps its state.
    if (nCmdShow == -1) {
        if (!IsWindowVisible()) nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic()) nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1) ShowWindow(nCmdShow);
    BringWindowToTop();
}

// The old view is told first, then the new one. Setting the view that is already active does
// nothing, and with bNotify FALSE only the pointer changes.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld) return;
    m_pViewActive = nullptr;  // no route through a half-switched view
    if (bNotify && pViewOld) pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName) {
    CString text;
    if (GetStyle() & FWS_ADDTOTITLE && lpszDocName && *lpszDocName) {
        CString doc(lpszDocName);
        // A positive window number is added to the name, so window 2 of "Report" becomes
        // "Report:2". With a frame title "Editor" that gives "Report:2 - Editor" under
        // FWS_PREFIXTITLE, otherwise "Editor - Report:2".
        if (m_nWindow > 0) {
            CString n;
            n.Format(":%d", m_nWindow);
            doc += n;
        }
        if (GetStyle() & FWS_PREFIXTITLE) text = doc + " - " + m_strTitle;
        else text = m_strTitle.IsEmpty() ? doc : m_strTitle + " - " + doc;
    } else {
        text = m_strTitle;
    }
    CString now;
    GetWindowText(now);
    // Setting the text redraws the caption, so it is skipped when nothing has changed.
    if (now != text) SetWindowText(text);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
    CDocument* pDoc = GetActiveDocument();
    UpdateFrameTitleForDocument(bAddToTitle && pDoc ? (LPCSTR)pDoc->GetTitle() : nullptr);
}

// Null asks for the frame's default menu. Nothing happens if the wanted menu is already there.
void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    if (!hMenuAlt) hMenuAlt = m_hMenuDefault;
    if (hMenuAlt && ::GetMenu(m_hWnd) != hMenuAlt) ::SetMenu(m_hWnd, hMenuAlt);
}

// Notes the menu for OnIdleUpdateCmdUI; a second request before then replaces the first.
void CFrameWnd::DelayUpdateFrameMenu(HMENU hMenuAlt) {
    m_hMenuAlt = hMenuAlt;
    m_nIdleFlags |= idleMenu;
}

// The document's table replaces the frame's, it isn't added to it; the frame's table serves only
// when the document has none.
HACCEL CFrameWnd::GetDefaultAccelerator() {
    CDocument* pDoc = GetActiveDocument();
    HACCEL h = pDoc ? pDoc->GetDefaultAccelerator() : nullptr;
    return h ? h : m_hAccelTable;
}

// The id range covers every child with a 16-bit id, and the first pane takes what the bars leave.
void CFrameWnd::RecalcLayout(BOOL) {
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
    // Floating frames take the delayed shows and hides of their bars too.
    std::vector<CWnd*> floating;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
        if (b->IsDockBar() && ((CDockBar*)b)->m_bFloating && b->m_hWnd)
            if (CWnd* f = CWnd::FromHandlePermanent(::GetParent(b->m_hWnd))) floating.push_back(f);
    }
    // The frames were gathered first, so the list of bars isn't being walked while their layouts
    // run. Leaving out this frame keeps it from calling itself endlessly.
    for (CWnd* f : floating)
        if (f->IsFrameWnd() && f != this) ((CFrameWnd*)f)->RecalcLayout();
}

void CFrameWnd::DelayRecalcLayout(BOOL) { m_nIdleFlags |= idleLayout; }

// Asks the active view, then the frame's own message map, then the application, and stops at the
// first that handles the command. Command updates take the same route, so an item is enabled by
// whoever would carry it out.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CView* pView = GetActiveView();
    if (pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Only key messages are looked up. TRUE means the key became a command and must not be dispatched
// again.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL h = GetDefaultAccelerator();
        return h && ::TranslateAcceleratorA(m_hWnd, h, pMsg);
    }
    return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

// The object ends with its window, so frames must be made with new, and no member may be used
// after this.
void CFrameWnd::PostNcDestroy() { delete this; }

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
    if (CWnd* bar = GetMessageBar()) bar->SetWindowText(lpszText ? lpszText : "");
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString s;
    GetMessageString(nID, s);
    SetMessageText(s);
}

// Takes the first field: "Open a file\nOpen" gives "Open a file" for the status bar. An unknown id
// gives an empty text.
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    CString s;
    rMessage.Empty();
    if (s.LoadString(nID)) AfxExtractSubString(rMessage, s, 0);
}

// A text pointer in lParam wins; otherwise wParam is the id of a string.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    if (lParam) SetMessageText((LPCSTR)lParam);
    else SetMessageText((UINT)wParam);
    return 0;
}

// Calls may nest: the first disables the frame, and only the matching last EndModalState enables
// it again. Two begins and one end leave it disabled.
void CFrameWnd::BeginModalState() {
    if (m_cModalStack++ == 0) EnableWindow(FALSE);
}
void CFrameWnd::EndModalState() {
    // The test for a count above zero makes an extra call harmless, since the count can't go
    // negative.
    if (m_cModalStack > 0 && --m_cModalStack == 0) EnableWindow(TRUE);
}
void CFrameWnd::ShowOwnedWindows(BOOL bShow) { ::ShowOwnedPopups(m_hWnd, bShow); }

// Updates the bars in floating frames, then does the work that was put off through m_nIdleFlags.
// The windows are gathered as handles and looked up again before use, so one that has gone in the
// meantime is passed over.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Bars in floating frames are not among the frame's descendants.
    std::vector<HWND> floating;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
        if (b->IsDockBar() && ((CDockBar*)b)->m_bFloating && b->m_hWnd) floating.push_back(b->m_hWnd);
    }
    for (HWND h : floating)
        if (CWnd* d = CWnd::FromHandlePermanent(h)) d->SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, 0, TRUE, TRUE);
    if (m_nIdleFlags & idleMenu) OnUpdateFrameMenu(m_hMenuAlt);
    if (m_nIdleFlags & idleTitle) OnUpdateFrameTitle(TRUE);
    if (m_nIdleFlags & idleLayout) RecalcLayout(m_nIdleFlags & idleNotify);
    m_nIdleFlags = 0;
    return 0;
}

void CFrameWnd::OnClose() {
    // The checks in their order; each one may keep everything as it is.
    if (m_lpfnCloseProc && !m_lpfnCloseProc(this)) return;
    CDocument* pDoc = GetActiveDocument();
    // CanCloseFrame may refuse; nothing has been changed yet, so the frame just stays open.
    if (pDoc && !pDoc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // A main frame without a document of its own has asked nobody so far, so all modified
        // documents get their say here. With one, CanCloseFrame was asked above.
        if (!pDoc && !app->SaveAllModified()) return;
        app->HideApplication();
        app->CloseAllDocuments(FALSE);
        // Every document is closed now: the one found before is gone with its views
        // (a main frame that shows a document's view as its own active view).
        pDoc = nullptr;
        m_pViewActive = nullptr;
        // Once the main window is gone the message loop is ended, but not from a DLL, where the
        // loop belongs to the host program.
        if (!AfxGetModuleState()->m_bDLL && !app->m_pMainWnd) {
            AfxPostQuitMessage(0);
            return;
        }
        if (!app->m_pMainWnd) return;
    }
    if (pDoc) {
        // The last frame of a document closes the document.
        int frames = 0;
        // Counts views in other frames, not the frames themselves: a second frame with two views
        // adds 2. Only zero matters, as it means no other frame shows this document.
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos;) {
            CFrameWnd* f = pDoc->GetNextView(pos)->GetParentFrame();
            if (f && f != this) ++frames;
        }
        if (frames == 0) {
            // The document takes the closing over from here, so DestroyWindow isn't called for
            // this frame as well.
            pDoc->OnCloseDocument();
            return;
        }
        pDoc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() { CWnd::OnDestroy(); }

void CFrameWnd::OnNcDestroy() {
    // Cleared before the base call, which ends in PostNcDestroy and deletes the frame.
    m_pViewActive = nullptr;
    CWnd::OnNcDestroy();
}

// In an MDI frame GetActiveFrame gives the active child, so the notice reaches the view in that
// child.
void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    CFrameWnd* pActive = GetActiveFrame();
    CView* pView = pActive ? pActive->GetActiveView() : nullptr;
    if (pView) pView->OnActivateFrame(nState, pActive);
}

void CFrameWnd::OnActivateApp(BOOL bActive, DWORD dwThreadID) { CWnd::OnActivateApp(bActive, dwThreadID); }

// The frame passes the focus on to its active view, so that typing goes there; without a view
// window it keeps the default handling.
void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->SetFocus();
    else CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // A minimized frame has no useful client area, so the layout waits until it is restored.
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSysCommand(UINT nID, LPARAM lParam) { CWnd::OnSysCommand(nID, lParam); }
void CFrameWnd::OnInitMenu(CMenu* pMenu) { CWnd::OnInitMenu(pMenu); }

// Runs before a popup opens and asks the command route about each item, so that it appears with
// its current state. The system menu is left to Windows.
void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
    if (bSysMenu || !pMenu) return;
    CCmdUI state;
    state.m_pMenu = pMenu;
    state.m_nIndexMax = pMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pMenu->GetMenuItemID((int)state.m_nIndex);
        if (state.m_nID == 0) continue;  // separator
        if (state.m_nID == (UINT)-1) {
            // A popup: updated through its first item's id, never greyed here.
            CMenu* sub = pMenu->GetSubMenu((int)state.m_nIndex);
            // A popup has no id of its own. It is skipped if it is empty or begins with a
            // separator or another popup.
            if (!sub || (state.m_nID = sub->GetMenuItemID(0)) == 0 || state.m_nID == (UINT)-1) continue;
            state.m_pSubMenu = sub;
            state.DoUpdate(this, FALSE);
            state.m_pSubMenu = nullptr;
        } else {
            state.m_pSubMenu = nullptr;
            // Items without a handler are greyed only if m_bAutoMenuEnable is set and their id is
            // below 0xF000.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        UINT count = pMenu->GetMenuItemCount();
        // With items A, B, C and index 1, a handler that removes B leaves a count of 2: the index
        // drops to 0, and the loop's step brings it to 1, now C. At index 0 the unsigned value
        // wraps and the step brings it back to 0.
        if (count < state.m_nIndexMax) {
            // The handler removed items: stay on the item now at this place.
            state.m_nIndex -= (state.m_nIndexMax - count);
            while (state.m_nIndex < count && pMenu->GetMenuItemID((int)state.m_nIndex) == state.m_nID) ++state.m_nIndex;
        }
        // Taken afresh so that items added by a handler are visited too.
        state.m_nIndexMax = count;
    }
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
    // Windows sends these values when the menu closes, so the idle message goes back on the status
    // bar.
    if (nFlags == 0xFFFF && hSysMenu == nullptr) {
        SetMessageText(AFX_IDS_IDLEMESSAGE);
        return;
    }
    if (!(nFlags & (MF_SEPARATOR | MF_POPUP)) && nItemID) SetMessageText(nItemID);
}

void CFrameWnd::OnEnterIdle(UINT nWhy, CWnd* pWho) { CWnd::OnEnterIdle(nWhy, pWho); }
BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC) {
    // A bar's DC: the frame has no background of its own to give it.
    HWND owner = pDC ? ::WindowFromDC(pDC->GetSafeHdc()) : nullptr;
    // Refuses a DC that belongs to another window, such as one a bar passes up to its parent.
    if (owner && owner != m_hWnd) return FALSE;
    if (m_pViewActive) return TRUE;  // the view covers the client area
    return CWnd::OnEraseBkgnd(pDC);
}

// ---------------------------------------------------------------- CMDIFrameWnd
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(nullptr) {}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

// Finds the popup that holds one of the window commands, searching from the right, where the
// Window menu usually stands. The MDI client lists the open children in it. Null if there is none.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
    if (!hMenuBar) return nullptr;
    int n = ::GetMenuItemCount(hMenuBar);
    for (int i = n - 1; i >= 0; --i) {
        HMENU sub = ::GetSubMenu(hMenuBar, i);
        if (!sub) continue;
        int m = ::GetMenuItemCount(sub);
        for (int j = 0; j < m; ++j) {
            UINT id = ::GetMenuItemID(sub, j);
            if (id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST) return sub;
        }
    }
    return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
    CMenu* pMenu = nullptr;
    // WM_CREATE arrives while Create is still running, before LoadFrame stores this handle.
    // Without this line the client would be made with no window menu.
    if (!m_hMenuDefault) m_hMenuDefault = ::GetMenu(m_hWnd);
    if (HMENU h = GetWindowMenuPopup(m_hMenuDefault)) pMenu = CMenu::FromHandle(h);
    return CreateClient(lpcs, pMenu);
}

// The client gets the id of the first pane, so the layout treats it like a view and gives it the
// space the bars leave. It has no size until then.
BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = pWindowMenu->GetSafeHmenu();
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES,
                                        0, 0, 0, 0, m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST,
                                        AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient != nullptr;
}

// Gives null when there is no client yet, no child is open, or the active child isn't a
// CMDIChildWnd. pbMaximized, if given, is then still set.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    BOOL max = FALSE;
    HWND h = m_hWndMDIClient ? (HWND)::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&max) : nullptr;
    if (pbMaximized) *pbMaximized = max;
    CWnd* p = FromHandlePermanent(h);
    return p && p->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? (CMDIChildWnd*)p : nullptr;
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
    return CMenu::FromHandle((HMENU)::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)pFrameMenu->GetSafeHmenu(),
                                                   (LPARAM)pWindowMenu->GetSafeHmenu()));
}

// An MDI frame must use DefFrameProc with its client window, or the child list, menu and
// activation stop working.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// The order matters: the active child's keys come first, then the frame's own table, then the MDI
// system keys such as Ctrl+F4. The last are sent by key-down messages only.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        CMDIChildWnd* pChild = MDIGetActive();
        if (pChild && pChild->PreTranslateMessage(pMsg)) return TRUE;
        if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
        if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && m_hWndMDIClient &&
            ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
            return TRUE;
    }
    return FALSE;
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    // A zero lParam means a menu item or an accelerator, not a notice from a control.
    if (lParam == 0 && nID >= AFX_IDM_FIRST_MDICHILD) {
        // The window menu's child entries belong to the MDI client.
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

// The active child and its view come before this frame, so a command acts on the window the user
// is working in.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild && pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The frame stands for itself when no child is open, so the result isn't null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? (CFrameWnd*)c : (CFrameWnd*)this;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
    CMDIChildWnd* pChild = MDIGetActive();
    CDocument* pDoc = GetActiveDocument();
    // A document shown by the frame's own view comes first, otherwise the active child's.
    if (!pDoc && pChild) pDoc = pChild->GetActiveDocument();
    if (bAddToTitle && pChild && pDoc) {
        CString name = pDoc->GetTitle();
        if (pChild->m_nWindow > 0) {
            CString n;
            n.Format(":%d", pChild->m_nWindow);
            name += n;
        }
        // The child's number is already in the name. Setting the frame's own number to -1 for the
        // call keeps a second one from being added, as in "Report:2:1".
        int saved = m_nWindow;
        m_nWindow = -1;
        UpdateFrameTitleForDocument(name);
        m_nWindow = saved;
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild) {
        // Goes through the same path as an activation, so the child chooses between the document's
        // menu and the shared one.
        pChild->OnUpdateFrameMenu(TRUE, pChild, hMenuAlt);
        return;
    }
    if (!hMenuAlt) hMenuAlt = m_hMenuDefault;
    ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenuAlt, (LPARAM)GetWindowMenuPopup(hMenuAlt));
    ::DrawMenuBar(m_hWnd);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: ::SendMessageA(m_hWndMDIClient, WM_MDITILE, MDITILE_HORIZONTAL, 0); break;
    case ID_WINDOW_TILE_VERT: ::SendMessageA(m_hWndMDIClient, WM_MDITILE, MDITILE_VERTICAL, 0); break;
    // FALSE tells the routing that the command wasn't handled, so it goes on to the next target.
    default: return FALSE;
    }
    return TRUE;
}

void CMDIFrameWnd::OnWindowNew() {}

void CMDIFrameWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

void CMDIFrameWnd::OnSize(UINT nType, int cx, int cy) {
    // The frame procedure would size the client over any bars: the layout does it.
    if (nType != SIZE_MINIMIZED) RecalcLayout();
    (void)cx;
    (void)cy;
}

// ---------------------------------------------------------------- CMDIChildWnd
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() : m_hMenuShared(nullptr) {}
// The keys and menu are the template's.
CMDIChildWnd::~CMDIChildWnd() { m_hAccelTable = nullptr; }

// The parent of a child is the MDI client, not the frame, so the frame is two steps up.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    HWND client = ::GetParent(m_hWnd);
    CWnd* p = client ? FromHandlePermanent(::GetParent(client)) : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? (CMDIFrameWnd*)p : nullptr;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    // With no parent given, the main window is used if it is an MDI frame. Without a client window
    // there is nowhere to put the child, and creation fails.
    if (!pParentWnd) {
        CWnd* main = AfxGetMainWnd();
        if (main && main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) pParentWnd = (CMDIFrameWnd*)main;
    }
    if (!pParentWnd || !pParentWnd->m_hWndMDIClient) return FALSE;
    CREATESTRUCTA cs = {};
    cs.style = (LONG)(dwStyle | WS_CHILD);
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd->m_hWnd;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = pContext;
    // A refusal deletes the object through PostNcDestroy, so the caller must not use its pointer
    // after FALSE.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    m_strTitle = cs.lpszName ? cs.lpszName : "";
    MDICREATESTRUCTA mcs;
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // Made hidden, then shown in the state the style asks for.
    mcs.style = (DWORD)cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    // This is the lParam that CFrameWnd::OnCreate reads the context back from.
    mcs.lParam = (LPARAM)cs.lpCreateParams;
    // The client makes the window, not this object, so the hook ties the new handle to the object
    // before its first messages arrive.
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    // If the hook is still in place, no window was ever attached and no WM_NCDESTROY will come, so
    // the object is cleaned up here.
    if (!AfxUnhookWindowCreate()) PostNcDestroy();
    if (!hWnd) return FALSE;
    m_hMenuShared = pContext && pContext->m_pNewDocTemplate ? pContext->m_pNewDocTemplate->m_hMenuShared : m_hMenuShared;
    if (cs.style & WS_VISIBLE) {
        ::BringWindowToTop(hWnd);
        // The minimized state is tested first, so it wins if both styles are given.
        if (cs.style & WS_MINIMIZE) ShowWindow(SW_SHOWMINIMIZED);
        else if (cs.style & WS_MAXIMIZE) ShowWindow(SW_SHOWMAXIMIZED);
        else ShowWindow(SW_SHOWNORMAL);
        pParentWnd->MDIActivate(this);
        ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    } else if (cs.style & WS_MAXIMIZE) {
        // Remembered for the first activation.
        ::SetWindowLongPtrA(hWnd, GWL_STYLE, ::GetWindowLongPtrA(hWnd, GWL_STYLE) | WS_MAXIMIZE);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString title = firstField(nIDResource);
    LPCSTR id = MAKEINTRESOURCEA(nIDResource);
    HINSTANCE hIcon = AfxFindResourceHandle(id, (LPCSTR)RT_GROUP_ICON);
    HICON icon = FindResourceA(hIcon, id, (LPCSTR)RT_GROUP_ICON) ? ::LoadIconA(hIcon, id) : nullptr;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW),
                                     (HBRUSH)(COLOR_WINDOW + 1), icon);
    CMDIFrameWnd* frame = pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? (CMDIFrameWnd*)pParentWnd : nullptr;
    // The menu and keys are borrowed from the template. They are set before Create because the
    // child can be activated while it is being made, and OnUpdateFrameMenu then needs the menu.
    if (pContext && pContext->m_pNewDocTemplate) {
        m_hMenuShared = pContext->m_pNewDocTemplate->m_hMenuShared;
        m_hAccelTable = pContext->m_pNewDocTemplate->m_hAccelTable;
    }
    if (!Create(cls, title, dwDefaultStyle, rectDefault, frame, pContext)) return FALSE;
    m_strTitle = title;
    if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

// MDI children need their own default procedure, which handles maximizing, activation and the
// system keys.
LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

// The object is deleted along with its window in MDIDestroy, so everything after that call works
// on local variables alone.
BOOL CMDIChildWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    CMDIFrameWnd* frame = GetMDIFrame();
    HWND hFrame = frame ? frame->m_hWnd : nullptr;
    // No caption changes while the child goes.
    LONG_PTR style = hFrame ? ::GetWindowLongPtrA(hFrame, GWL_STYLE) : 0;
    // With this style bit off, OnUpdateFrameTitle of the frame returns at once. The bit is put
    // back when the child is gone.
    if (hFrame) ::SetWindowLongPtrA(hFrame, GWL_STYLE, style & ~FWS_ADDTOTITLE);
    MDIDestroy();
    // The frame may itself have been destroyed in the meantime, so its handle is tested before the
    // frame is used.
    if (hFrame && ::IsWindow(hFrame)) {
        ::SetWindowLongPtrA(hFrame, GWL_STYLE, style);
        frame->OnUpdateFrameTitle(TRUE);
        // The last child has gone, so the frame gets its default menu back.
        if (!frame->MDIGetActive()) frame->OnUpdateFrameMenu(nullptr);
    }
    return TRUE;
}

void CMDIChildWnd::MDIDestroy() {
    HWND client = ::GetParent(m_hWnd);
    // The client has to do the destroying, so that its list of children, the window menu and the
    // next activation stay right.
    if (client) ::SendMessageA(client, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
    else ::DestroyWindow(m_hWnd);
}
void CMDIChildWnd::MDIActivate() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIActivate(this);
}
void CMDIChildWnd::MDIMaximize() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIMaximize(this);
}
void CMDIChildWnd::MDIRestore() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIRestore(this);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
    // Keys are translated for the MDI frame: its window gets the commands.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        CMDIFrameWnd* f = GetMDIFrame();
        HACCEL h = GetDefaultAccelerator();
        // The command arrives at the MDI frame, whose routing brings it back to the active child
        // and its view.
        return f && h && ::TranslateAcceleratorA(f->m_hWnd, h, pMsg);
    }
    return FALSE;
}

// Looks for a table at the document, then at its template, and last in this frame. The first found
// is used alone.
HACCEL CMDIChildWnd::GetDefaultAccelerator() {
    CDocument* pDoc = GetActiveDocument();
    HACCEL h = pDoc ? pDoc->GetDefaultAccelerator() : nullptr;
    if (!h && pDoc && pDoc->GetDocTemplate()) h = pDoc->GetDocTemplate()->m_hAccelTable;
    return h ? h : m_hAccelTable;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (nCmdShow == -1) {
        BOOL max = FALSE;
        // If the active child is maximized, the one now activated is maximized too, so the user
        // stays in the same mode.
        if (frame) frame->MDIGetActive(&max);
        DWORD style = GetStyle();
        if (max || (style & WS_MAXIMIZE)) nCmdShow = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE) nCmdShow = SW_SHOWMINIMIZED;
        else if (!(style & WS_VISIBLE)) nCmdShow = SW_SHOWNORMAL;
    }
    if (nCmdShow != -1) ShowWindow(nCmdShow);
    // Done after showing, so the child comes to the front in its final state; the window menu is
    // then refreshed to list it.
    if (frame) {
        frame->MDIActivate(this);
        ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
}

// The child's caption is the document name alone, such as "Report:2", without the program title.
// The MDI frame is told afterwards so that it can show the same name.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CDocument* pDoc = GetActiveDocument();
    if ((GetStyle() & FWS_ADDTOTITLE) && bAddToTitle && pDoc) {
        CString name = pDoc->GetTitle();
        if (m_nWindow > 0) {
            CString n;
            n.Format(":%d", m_nWindow);
            name += n;
        }
        CString now;
        GetWindowText(now);
        if (now != name) SetWindowText(name);
    }
    if (CMDIFrameWnd* f = GetMDIFrame()) f->OnUpdateFrameTitle(bAddToTitle);
}

// On activation the menu is the one passed in, else the document's, else the shared one. On
// deactivation with another child following, no menu is set, because that child brings its own;
// with none following, the frame's default returns.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame) return;
    if (!hMenuAlt && bActivate) {
        CDocument* pDoc = GetActiveDocument();
        if (pDoc) hMenuAlt = pDoc->GetDefaultMenu();
    }
    if (!hMenuAlt && bActivate) hMenuAlt = m_hMenuShared;
    HMENU menu = nullptr;
    if (hMenuAlt && bActivate) menu = hMenuAlt;
    else if (!bActivate && !pActivateWnd) menu = frame->m_hMenuDefault;  // the last child goes
    if (menu) ::SendMessageA(frame->m_hWndMDIClient, WM_MDISETMENU, (WPARAM)menu, (LPARAM)frame->GetWindowMenuPopup(menu));
    ::DrawMenuBar(frame->m_hWnd);
}

// Both children in a switch get this message, with the one losing activation in wParam and the one
// gaining it in lParam; comparing handles tells which side this is.
LRESULT CMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam) {
    CWnd* pDeactivate = CWnd::FromHandle((HWND)wParam);
    CWnd* pActivate = CWnd::FromHandle((HWND)lParam);
    OnMDIActivate((HWND)lParam == m_hWnd, pActivate, pDeactivate);
    // The default procedure still has to see the message to finish the activation.
    return Default();
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*) {
    // The activated child's menu goes on the frame; with no child, the frame's own.
    if (bActivate || !pActivateWnd) OnUpdateFrameMenu(bActivate, pActivateWnd, nullptr);
    CView* pView = GetActiveView();
    if (pView) pView->OnActivateView(bActivate, pView, pView);
    if (CMDIFrameWnd* f = GetMDIFrame()) {
        // The child that is left only asks for a later update, so the title isn't worked out in
        // the middle of the switch.
        if (bActivate) f->OnUpdateFrameTitle(TRUE);
        else f->DelayUpdateFrameTitle();
    }
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) {
    // Runs first because the MDI default procedure must see size messages for a maximized child to
    // work properly; the layout then uses the final client area.
    Default();
    if (nType != SIZE_MINIMIZED) RecalcLayout();
    (void)cx;
    (void)cy;
}
