// Command targets: map search and command dispatch, command updates, wait cursor.
#include "afximpl.h"

// Commands and their user-interface updates are routed by walking a chain of message maps, from
// GetMessageMap() through each base map, until an entry accepts. OnCmdMsg finds entries with
// findCmdEntry and either reports the first match or runs it through dispatchCmd. CCmdUI::DoUpdate
// sends itself along the same walk, so that a handler can set the state of the menu item or
// control it carries. The wait cursor is separate and rests on a per-thread nesting count, so
// begin and end calls must balance.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() : m_dwRef(1), m_pDispatch(nullptr) {}

// This is the root of the chain: its only entry is the AfxSig_end terminator, and its null base
// getter ends the loop in OnCmdMsg.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The ID range is inclusive, so an entry with nID 100 and nLastID 109 takes 104. The table must
// end with AfxSig_end, as nothing else stops the scan. A caller resumes after a match by passing e
// + 1.
static const AFX_MSGMAP_ENTRY* findCmdEntry(const AFX_MSGMAP_ENTRY* e, UINT nMsg, UINT nCode, UINT nID) {
    for (; e->nSig != AfxSig_end; ++e)
        if (e->nMessage == nMsg && e->nCode == nCode && e->pnRegMsg == nullptr && nID >= e->nID && nID <= e->nLastID)
            return e;
    return nullptr;
}

// Calls one command entry; FALSE when an _EX handler declines (routing goes on).
static BOOL dispatchCmd(CCmdTarget* p, UINT nID, const AFX_MSGMAP_ENTRY* e, void* pExtra) {
    // The map stores handlers of every shape under one member-pointer type. Each case must cast
    // back to the handler's real signature, so nSig and the handler have to agree.
    AFX_PMSG pfn = e->pfn;
    switch (e->nSig) {
    case AfxSig_vv:
        (p->*pfn)();
        return TRUE;
    case AfxSig_bv:
        return (p->*reinterpret_cast<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSig_bw:
        return (p->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
    case AfxSig_vw:
        (p->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(pfn))(nID);
        return TRUE;
    case AfxSig_cmdui:
    case AfxSig_cmduiw: {
        CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
        if (!ui) return FALSE;
        // Cleared before the call so that only this handler's own request counts. A handler that
        // sets it to TRUE makes the entry count as declined, and it is cleared again afterwards so
        // the request does not leak into the next entry.
        ui->m_bContinueRouting = FALSE;
        (p->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(ui);
        BOOL handled = !ui->m_bContinueRouting;
        ui->m_bContinueRouting = FALSE;
        return handled;
    }
    case AfxSig_vNMHDRpl: {
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(pExtra);
        if (!n) return FALSE;
        (p->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(n->pNMHDR, n->pResult);
        return TRUE;
    }
    case AfxSig_vwNMHDRpl: {
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(pExtra);
        if (!n) return FALSE;
        (p->*reinterpret_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, n->pNMHDR, n->pResult);
        return TRUE;
    }
    case AfxSig_bwNMHDRpl: {
        AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(pExtra);
        if (!n) return FALSE;
        return (p->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, n->pNMHDR, n->pResult);
    }
    default:
        return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT nMsg = 0;
    UINT code = (UINT)nCode;
    // A notification packs its message in the high word: 0x004E0005 becomes message 0x4E
    // (WM_NOTIFY) with code 5. The update code is a value of its own and must not be split. A zero
    // high word falls back to WM_COMMAND.
    if (code != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(code);
        code = LOWORD(code);
    }
    if (nMsg == 0) nMsg = WM_COMMAND;
    for (const AFX_MSGMAP* m = GetMessageMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
        // After an entry declines, the search resumes just behind it, so a second entry for the
        // same ID gets its turn before the base map does.
        for (const AFX_MSGMAP_ENTRY* e = findCmdEntry(m->lpEntries, nMsg, code, nID); e;
             e = findCmdEntry(e + 1, nMsg, code, nID)) {
            // With pHandlerInfo the call is only a query: the first match is reported and no
            // handler runs.
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pmf = e->pfn;
                return TRUE;
            }
            if (dispatchCmd(this, nID, e, pExtra)) return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------- wait cursor
static void doWaitCursor(int nCode) {
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (nCode > 0) {
        HCURSOR prev = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
        // Only the outermost begin saves the cursor, because a nested one would save the wait
        // cursor itself. Begin, begin, end, end counts 1, 2, 1, 0 and restores once, at the last
        // step.
        if (t->m_nWaitCursorCount++ == 0) t->m_hcurWaitCursorRestore = prev;
    } else if (nCode < 0) {
        // A surplus end is ignored, so the count cannot go below zero.
        if (t->m_nWaitCursorCount > 0 && --t->m_nWaitCursorCount == 0) SetCursor(t->m_hcurWaitCursorRestore);
    } else if (t->m_nWaitCursorCount > 0) {
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    }
}

void AfxDoWaitCursor(int nCode) {
    CWinApp* app = AfxGetApp();
    if (app) app->DoWaitCursor(nCode); else doWaitCursor(nCode);
}
void CWinApp::DoWaitCursor(int nCode) { doWaitCursor(nCode); }
void CCmdTarget::BeginWaitCursor() { AfxDoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { AfxDoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { AfxDoWaitCursor(0); }
// Paired with the destructor, so leaving the scope ends the wait even when an exception is thrown.
CWaitCursor::CWaitCursor() { AfxDoWaitCursor(1); }
CWaitCursor::~CWaitCursor() { AfxDoWaitCursor(-1); }
void CWaitCursor::Restore() { AfxDoWaitCursor(0); }

// ---------------------------------------------------------------- CCmdUI
CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pOther(nullptr), m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE), m_nIndexMax(0), m_pParentMenu(nullptr) {}

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu) {
        if (m_pSubMenu) return;  // popups are not greyed by command updates
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // Move the focus on before the focused control is disabled.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            HWND parent = ::GetParent(m_pOther->m_hWnd);
            if (parent) ::SendMessageA(parent, WM_NEXTDLGCTL, 0, FALSE);
        }
        m_pOther->EnableWindow(bOn);
    }
    // Tells DoUpdate that the state has been decided and must not be overwritten.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu) {
        if (m_pSubMenu) return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) m_pOther->SendMessage(BM_SETCHECK, (WPARAM)nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    if (m_pMenu) {
        if (m_pSubMenu) return;
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE;
        // Type and state are read first so that the item's other flags survive the write.
        if (GetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii)) {
            if (bOn) { mii.fType |= MFT_RADIOCHECK; mii.fState |= MFS_CHECKED; }
            else mii.fState &= ~MFS_CHECKED;
            SetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
        }
    } else {
        SetCheck(bOn ? 1 : 0);
    }
}

void CCmdUI::SetText(LPCSTR lpszText) {
    if (!lpszText) lpszText = "";
    if (m_pMenu) {
        if (m_pSubMenu) return;
        // ModifyMenu replaces the item's flags as a whole, so the current grey, check and break
        // flags are read and passed back in.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    } else if (m_pOther) {
        char cur[256];
        int n = ::GetWindowTextA(m_pOther->m_hWnd, cur, sizeof cur);
        // Unchanged text is not set again, which avoids needless repainting. A length of 255 fills
        // the buffer and may be cut off, so the comparison proves nothing and the text is set
        // anyway.
        if (n >= (int)sizeof cur - 1 || lstrcmpA(cur, lpszText) != 0) m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and invalid ids
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    // If no handler called Enable, a second, query-only pass asks whether the command has a
    // handler, and the item is enabled or greyed to match. An update handler that only calls
    // SetCheck therefore still gets this default.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info = {nullptr, nullptr};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}
