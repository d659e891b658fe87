// Closing the main frame: the page committed, the questions about changed on-line
// files, the host told, the run stopped, the class library's checks, the message
// loop ended (or the saved-file list handed on first), the store and the page
// engine closed.
#include <cstdlib>
#include <cstring>

#include "app/core/host_types.h"
#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "cg_engine.h"
#include "classlib/afxole.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/sequencer_pages.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "online/online_files.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "playout/win32/run_panel_dlg.h"
#include "store.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "views/win32/frame/cg_editor_bar.h"

namespace {

const char kOnlineTextPlugin[] =
    "You have made changes to on-line files. To maintain on-line integrity you must save this joblist file! "
    "Save changes ?";
const char kOnlineTextStandAlone[] =
    "You have made changes to on-line files. To maintain on-line integrity you must save this playlist file! "
    "Save changes ?";
const char kDiscardText[] =
    "Are You Sure ? \nThis will discard your changes.\nTo send the changes to Endmark, use the Frameline 100 "
    "icon, or the Save command.";

// The run panel's timer stopped (its Stop button first when it runs a timer).
void stopRunPanelTimer() {
    CJobRunPanelDlg* panel = ProgramRunPanel();
    if (!panel) return;
    if (panel->GetSafeHwnd() && panel->timerId != -1) {
        panel->stopRequest = 1;
        panel->SendMessage(WM_COMMAND, 5405, 0);
        ::KillTimer(panel->GetSafeHwnd(), UINT_PTR(panel->timerId));
    }
    panel->timerId = -1;
}

bool asksNothingOnceGone(int host) {
    switch (host) {
    case 5: case 6: case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 18: case 21: return true;
    default: return false;
    }
}

}  // namespace

int CMainFrame::CountChangedLayouts(CJobEvent* first, int mode) {
    int n = 0;
    for (CJobEvent* e = first; e; e = e->m_next) {
        e->m_savePending = 0;
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (a->m_kind == 14 && (a->m_changed || mode == 2)) {
                e->m_savePending = 1;
                ++n;
            }
    }
    return n;
}

// Returns true when the close goes on at step 9, false when it stops here.
bool CMainFrame::AskAboutChangedLayouts() {
    const int host = theAppState.m_nHostType;
    CJobAction* page = FrameTakePage();  // a
    const LPARAM force = !page || !page->m_mainBlock || page->m_changed ? 1 : 0;
    if (theAppState.m_nMode == 0 && CGEditorBar()) SendPageEngineCommand(999, force);
    else if (theAppState.m_nMode == 2 && EditorBarOfMode(2)) FxDialogCommand(WM_COMMAND, 999, force);
    if (!JobHostInstalled() || CountChangedLayouts(Job().FirstEvent(), 0) == 0) return true;  // b
    const int state = IsWindowVisible() ? FrameJobChangeState() : 0;  // c
    char saveText[256] = {};
    ::LoadStringA(AfxGetResourceHandle(), 22071, saveText, sizeof saveText);
    const char* text = state == 1 ? saveText : IsPluginHostType(host) ? kOnlineTextPlugin : kOnlineTextStandAlone;
    if (host == 12 || host == 19) {  // d
        if (TundraAskBox(m_hWnd, kDiscardText, GetProductString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
        JobRemoveOnlineFiles(0);
        return true;
    }
    if (asksNothingOnceGone(host) && g_bHostGone) return true;  // e: the watcher may have set it
    const int answer = TundraAskBox(m_hWnd, text, GetProductString(), MB_YESNOCANCEL | MB_ICONQUESTION);  // f
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        if (IsPluginHostType(host)) ::PublishToHost(this, 0);
        else if (!QuerySaveJob(1, 0)) return false;
    } else {
        JobRemoveOnlineFiles(0);
    }
    return true;
}

// The class library's checks of a closing main window; false when one refuses.
bool CMainFrame::StandardCloseChecks() {
    if (m_lpfnCloseProc && !m_lpfnCloseProc(this)) return false;
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this)) return false;
    CWinApp* app = AfxGetApp();
    if (!app || app->m_pMainWnd != this) return true;
    if (!doc && !app->SaveAllModified()) return false;
    if (theAppState.m_nHostType == 10)
        if (HWND stagehand = FindWindowByTitlePrefix("Corvina Stagehand")) ::SetForegroundWindow(stagehand);
    app->HideApplication();
    if (!AfxOleCanExitApp()) {
        AfxOleSetUserCtrl(FALSE);
        return false;
    }
    if (!AfxGetModuleState()->m_bDLL && !app->m_pMainWnd) {
        AfxPostQuitMessage(0);
        return false;
    }
    return true;
}

void CMainFrame::OnClose() {
    const int host = theAppState.m_nHostType;
    if (!m_bCloseConfirmed) {  // 1
        PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
        return;
    }
    g_bClosing = 1;  // 2
    // 3: a live host takes the close through the exit command; with none known the
    // exit command would only send the close back here, so it goes on.
    if (!g_bHostGone && host == 11 && m_hHostWindow && ::IsWindow(m_hHostWindow)) {
        OnAppExit();
        return;
    }
    if (g_onlineMode) SaveOnlineFiles(this);  // 4
    if (theAppState.m_bAutomationStart) g_bHostGone = 1;  // 5
    if (CJobRunPanelDlg* panel = ProgramRunPanel()) {  // 6
        panel->stopRequest = 1;
        panel->AbortRun();
    }
    if (IsWindowVisible()) SaveModeBarPlacement();  // 7
    if (!g_bHostGone && !AskAboutChangedLayouts()) return;  // 8
    if (m_hHostWindow) SendHostMessage(m_hHostWindow, QCG_TERMINATED, 0, "S QCG_TERMINATED\n");  // 9
    m_bClosed = 1;  // 10
    if (!StandardCloseChecks()) return;  // 11
    if (g_pszSavedFileList) {  // 12
        ::SetCursor(theAppState.m_hWaitCursor);
        if (host == 2 && (FindWindowByTitlePrefix("Tamsel") || FindWindowByTitlePrefix("Vellamo")))
            SendSavedFileNotices(&g_pszSavedFileList);
        // The list goes in any case, or the close would come back to it without end.
        std::free(g_pszSavedFileList);
        g_pszSavedFileList = nullptr;
        ::SetCursor(theAppState.m_hArrowCursor);
        ClearChangeMarks();
        stopRunPanelTimer();
        PostMessage(WM_COMMAND, 40000, 0);
    } else {  // 13
        stopRunPanelTimer();
        ::PostQuitMessage(0);
    }
    CloseStore();  // 14
    if (CGEditorBar()) {
        if (!g_bPageEngineShutDown) CgShutdown();
        g_bPageEngineShutDown = 1;
    }
}
