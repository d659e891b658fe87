// The main frame's message filter, the exit command, activation, showing, sizing and
// the small layout helpers.
#include <cstdio>
#include <vector>

#include "app/core/host_types.h"
#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "job/job_operations.h"
#include "jrx32.h"
#include "online/online_files.h"
#include "playout/playout.h"
#include "tundra32_dialogs.h"

namespace {

// A bar's floating frame is the parent of the bar's parent (its dock bar).
bool floatsIn(CControlBar* bar, HWND window) {
    // A bar that is missing or has no window cannot be floating anywhere, and GetParent must not
    // be asked about it.
    if (!bar || !bar->m_hWnd) return false;
    HWND dock = ::GetParent(bar->m_hWnd);
    // For a docked bar this second parent is the main frame. PreTranslateMessage leaves out
    // messages aimed at the main frame, so a docked bar cannot match there.
    return dock && ::GetParent(dock) == window;
}

}  // namespace

// A return of TRUE uses the message up: it is neither translated nor dispatched. The steps that
// only react to a key fall through to the base class at the end.
BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    const int host = theAppState.m_nHostType;
    // Presses on the close box are left alone so that a floating bar can still be closed.
    if (pMsg->message == WM_NCLBUTTONDOWN && pMsg->hwnd != m_hWnd && pMsg->wParam != HTCLOSE) {  // 1
        // The candidates are the two common bars, those of the current mode, then 11051. Mode 3,
        // for example, gives 11054, 11055, 11060, 11059, 11051. The first one floating in the
        // pressed window takes the click.
        std::vector<UINT> ids = {11054, 11055};  // the shot-box bar, the scrap-book panel
        switch (theAppState.m_nMode) {
        case 0: ids.insert(ids.end(), {501, 506}); break;
        case 1: ids.push_back(11049); break;
        case 2: ids.push_back(11065); break;
        case 3: ids.insert(ids.end(), {11060, 11059}); break;
        case 5: ids.push_back(11043); break;
        case 6: ids.push_back(11040); break;
        default: break;
        }
        ids.push_back(11051);
        for (UINT id : ids) {
            CControlBar* bar = Bar(id);
            if (!floatsIn(bar, pMsg->hwnd)) continue;
            // Non-client messages carry screen coordinates, which are negative on a monitor left
            // of or above the main one. The cast to short keeps the sign: 0xFFF6 becomes -10, not
            // 65526.
            POINT pt{short(LOWORD(pMsg->lParam)), short(HIWORD(pMsg->lParam))};
            ::ScreenToClient(bar->m_hWnd, &pt);
            // The press on the floating frame's edge or caption is handed to the bar as an
            // ordinary client press, and TRUE keeps the floating frame from starting its own
            // handling of it.
            bar->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(pt.x, pt.y));
            return TRUE;
        }
    }
    if (pMsg->message == WM_KEYDOWN) {  // 2
        // Bit 24 of lParam marks an extended key. The Enter key of the numeric pad has it and the
        // main Enter key does not, so only the former takes the event, and not under host type 5.
        if (pMsg->wParam == VK_RETURN && (pMsg->lParam & 0x1000000) && host != 5) {
            TakeEvent(this);
            return TRUE;
        }
        // Escape is not used up here; after the call it still goes on to the base class.
        if (pMsg->wParam == VK_ESCAPE && !RunPanelIsRunning()) JRX(1, 100, 1);
    }
    if (pMsg->message == WM_KEYUP && theAppState.m_nMode == 1) {  // 3
        if (pMsg->wParam == VK_TAB && m_pSequencerDlg && m_pSequencerDlg->m_hWnd) {
            // The focus has to be read before the dialog takes it, because the search for the next
            // tab stop starts from the control that had it.
            HWND had = ::GetFocus();
            m_pSequencerDlg->SetFocus();
            BOOL back = HIWORD(pMsg->lParam) == 8;
            if (HWND next = ::GetNextDlgTabItem(m_pSequencerDlg->m_hWnd, had, back)) ::SetFocus(next);
        }
        // The run panel gets a copy of every key release in mode 1, Tab included, and the message
        // itself continues on its normal way.
        if (HWND panel = RunPanelWindow()) ::SendMessageA(panel, WM_KEYUP, pMsg->wParam, pMsg->lParam);
    }
    return CMDIFrameWnd::PreTranslateMessage(pMsg);  // 4
}

void CMainFrame::OnAppExit() {
    // The question below pumps messages; a host-gone repeat of the command must not
    // stack a second question on it.
    if (m_bExitRunning) return;
    // The destructor clears the flag on every way out, including the early returns for a plain
    // close and for Cancel. A flag left at 1 would make later exit commands do nothing.
    struct Running {
        int32_t& flag;
        explicit Running(int32_t& f) : flag(f) { flag = 1; }
        ~Running() { flag = 0; }
    } running(m_bExitRunning);
    const int host = theAppState.m_nHostType;
    // Set to 1 again only on the paths that post SC_CLOSE, so a cancelled exit leaves the close
    // unconfirmed.
    m_bCloseConfirmed = 0;  // 1
    // Button index 10 exists only when the bar holds more than ten buttons, hence the count test
    // before its checked state is removed.
    if (host == 6 && m_wndHostToolBar.m_hWnd && m_wndHostToolBar.GetCount() > 10)
        m_wndHostToolBar.SetButtonStyle(10, m_wndHostToolBar.GetButtonStyle(10) & ~UINT(TBBS_CHECKED));
    AbortJobRun();  // 2
    if (Bar(502) && g_onlineMode) SaveOnlineFiles(this);  // leaves the on-line state; an off-line job stays so
    // The value -1 stands for "no timer". Storing it after the kill keeps a second exit command
    // from killing the same timer again.
    if (m_nTimerId != UINT_PTR(-1)) {  // 3
        ::KillTimer(m_hWnd, m_nTimerId);
        m_nTimerId = UINT_PTR(-1);
    }
    auto* app = static_cast<CTitlerApp*>(AfxGetApp());
    // Without a server start and a living host window there is nobody to stay resident for, so the
    // program really closes. The close is posted, so it is handled after this method has returned
    // and its running flag is cleared.
    if (!app || !app->m_bServerStart || !m_hHostWindow || !::IsWindow(m_hHostWindow)) {  // 4
        m_bCloseConfirmed = 1;
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (g_pfnPageEngineRuns && g_pfnPageEngineRuns()) {  // 5
        CJobAction* page = FrameTakePage();
        // The engine receives 1 when there is no current page or when the page has changed, and 0
        // only for an existing, unchanged page.
        SendPageEngineCommand(999, !page || PageOfTakeLineChanged(page) ? 1 : 0);
        SendPageEngineCommand(393, 0);
    }
    if (FrameJobChangeState() && IsWindowVisible() && host != 11) {  // 6
        char text[256] = {};
        ::LoadStringA(AfxGetResourceHandle(), 22071, text, sizeof text);
        int answer = TundraAskBox(m_hWnd, text, GetProductString(), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel keeps the frame open, but the job run and the timer have already been stopped by
        // then. Yes publishes first; Yes and No both go on to remove the on-line files and clear
        // the marks.
        if (answer == IDCANCEL) return;
        if (answer == IDYES) ::PublishToHost(this, 0);
        JobRemoveOnlineFiles(1);
        ::ClearChangeMarks(this);
    }
    // With the host still there, the frame is only hidden and the process stays. A vanished host
    // or host type 10 leads to a real close instead.
    if (!g_bHostGone && host != 10) {  // 7
        if (host == 6) PostHostMessage(m_hHostWindow, QCG_ACTIVATE_HNX, 1, "S QCG_ACTIVATE_HNX\n");
        else SendHostMessage(m_hHostWindow, QCG_ACTIVATE_HNX, 1, "S QCG_ACTIVATE_HNX\n");
        ::ClearChangeMarks(this);
        ShowWindow(SW_HIDE);
    } else {
        if (host == 10)
            if (HWND stagehand = FindWindowByTitlePrefix("Corvina Stagehand")) ::SetForegroundWindow(stagehand);
        m_bCloseConfirmed = 1;
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

namespace {
// Links the two halves of OnActivateApp: written when the program loses activation, read when it
// regains it. It is null until then, so the first activation restores nothing.
HWND g_focusAtDeactivation = nullptr;

// The counterpart of JRX(-1, 0, 0) on deactivation. After JRX(0, 0, 0) it passes on the data and
// code segment selectors, which stay 0 on processors other than x86.
void reopenProcessor() {
    ClearRunPanelSetup();
    JRX(0, 0, 0);
    uint16_t data = 0, code = 0;
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("mov %%ds, %0\n\tmov %%cs, %1" : "=r"(data), "=r"(code));
#endif
    JRX(1, 18, data);
    JRX(1, 23, code);
}
}  // namespace

void CMainFrame::OnActivateApp(BOOL active, DWORD threadId) {
    // Bit 4 of the OEM flags keeps the output open while another program is active, so the closing
    // calls are skipped when it is set.
    const bool keepOutput = (theAppState.m_nOemFlags & 4) != 0;
    const bool engine = g_pfnPageEngineRuns && g_pfnPageEngineRuns();
    if (!active) {
        if (!m_bClosed) {
            g_focusAtDeactivation = ::GetFocus();
            SendMessage(WM_COMMAND, 893, 0);
            if (engine) SendPageEngineCommand(893, 0);
            FxDialogCommand(WM_COMMAND, 893, 0);
        }
        if (!keepOutput) {
            ClearRunPanelSetup();
            JRX(-1, 0, 0);
        }
    } else {
        if (!m_bClosed && g_focusAtDeactivation) ::SetFocus(g_focusAtDeactivation);
        // Without the flag, reopening needs a running page engine. With the flag, only host type 2
        // reopens on return.
        if (!keepOutput && engine) {
            reopenProcessor();
            if (g_focusAtDeactivation) ::SetFocus(g_focusAtDeactivation);
        } else if (keepOutput && theAppState.m_nHostType == 2) {
            reopenProcessor();
            if (!m_bClosed && g_focusAtDeactivation) ::SetFocus(g_focusAtDeactivation);
        }
    }
    CMDIFrameWnd::OnActivateApp(active, threadId);
}

BOOL CMainFrame::ShowFrame(int show) {
    if (show == 0) {
        BOOL r = ShowWindow(SW_HIDE);
        SendPageEngineCommand(393, 0);
        return r;
    }
    // The engine is started before the window is shown. The result in both branches is that of
    // ShowWindow, which tells whether the window was visible before.
    if (!(g_pfnPageEngineRuns && g_pfnPageEngineRuns())) StartPageEngine(this);
    BOOL r = ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
    return r;
}

namespace {
UINT g_lastResizeType = 0;
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    if (type == SIZE_MINIMIZED) {  // 1
        theAppState.m_bShowMaximized = 1;
        m_nLastClientWidth = cx;
        m_nLastClientHeight = cy;
    } else if (type == SIZE_MAXIMIZED) {
        theAppState.m_bShowMaximized = 1;
    } else {
        m_nLastClientWidth = cx;
        m_nLastClientHeight = cy;
        // Sizes reported while the frame is being created must not wipe the maximised state.
        if (m_bFrameCreated) theAppState.m_bShowMaximized = 0;
    }
    CMDIFrameWnd::OnSize(type, cx, cy);  // 2
    // Has to follow the base class call, which lays out the docked bars for the new size.
    if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) FitBarToFrame(this);  // 3
    if (m_bFrameCreated) {  // 4
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        g_settings.frame.width = r.right - r.left;
        g_settings.frame.height = r.bottom - r.top;
    }
    g_lastResizeType = type;  // 5
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    // In any other mode, or while the frame is hidden, the message stops here and the framework's
    // own activation work does not run.
    if (IsWindowVisible() && theAppState.m_nMode == 0) CMDIFrameWnd::OnActivate(state, other, minimized);
}

// Draws nothing, but BeginPaint marks the area as painted; without it Windows would keep sending
// WM_PAINT.
void CMainFrame::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

void CMainFrame::OnChar(UINT, UINT, UINT) {
    // The current message is used so that the host dialog gets the original parameters instead of
    // the decoded arguments. With no host dialog the character is dropped.
    const MSG* current = GetCurrentMessage();
    if (m_pPageEngineHostDlg && m_pPageEngineHostDlg->m_hWnd && current)
        m_pPageEngineHostDlg->SendMessage(current->message, current->wParam, current->lParam);
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    return CMDIFrameWnd::OnCreateClient(lpcs, pContext);
}

void CMainFrame::GetBarRectInClient(UINT barId, RECT* rect) {
    CControlBar* bar = Bar(barId);
    // The rectangle is left untouched when the bar has no window, so callers should fill it
    // beforehand.
    if (!bar || !bar->m_hWnd || !rect) return;
    ::GetWindowRect(bar->m_hWnd, rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CMainFrame::UpdateTitle() { SetFrameTitle(0); }

void CMainFrame::SaveBarPosition(RECT* rect, int* docked, UINT barId) {
    *docked = 0;
    CControlBar* bar = Bar(barId);
    // Without a window nothing is written, and an earlier record in the settings file survives.
    if (!bar || !bar->m_hWnd) return;
    ::GetWindowRect(bar->m_hWnd, rect);
    // The record's coordinates depend on the bar's state: relative to the dock bar when docked, to
    // the frame's client area when there is no dock bar, and in screen coordinates when floating.
    if (CDockBar* dock = bar->m_pDockBar) {
        if (!dock->m_bFloating) {
            ::MapWindowPoints(nullptr, dock->m_hWnd, reinterpret_cast<POINT*>(rect), 2);
            *docked = 1;
        }
    } else {
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
    }
    // The record reads left, top, right, bottom, docked, visible, so "bar-502" could hold
    // "0,0,640,28,1,1". Six numbers of up to 11 characters, five commas and the end need 72 of the
    // 96 bytes. RestoreBarVisibility reads the same key.
    char key[32], value[96];
    std::snprintf(key, sizeof key, "bar-%u", barId);
    std::snprintf(value, sizeof value, "%d,%d,%d,%d,%d,%d", int(rect->left), int(rect->top), int(rect->right),
                  int(rect->bottom), *docked, IsBarVisible(bar) ? 1 : 0);
    ::WritePrivateProfileStringA("Preferences", key, value, SettingsFilePath());
}

void CMainFrame::OnEmptyCommand() {}
void CMainFrame::OnControlDoubleClick(UINT) {}
