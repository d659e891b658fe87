// CMainFrame::OnCommand: every WM_COMMAND of the frame. The order of dispatch: the
// last id noted, context help capture, the saved-file notice, the notice's busy
// gate, Play Direct, the per-id steps, the message map, the job list strip's items,
// the pass-on to the current mode's engine and the re-docking of a toggled bar.
#include "frame/win32/command_switch.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/shell_links.h"
#include "app/win32/titler_app.h"
#include "bars/win32/program_channel_bar.h"
#include "cg_engine.h"
#include "frame/core/command_rules.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/sequencer_pages.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "jobfile/job_paths.h"
#include "jobfile/win32/job_file_ops.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/online_run_flag.h"
#include "jrx32.h"
#include "online/frame_run_links.h"
#include "online/online_files.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "playout/win32/run_panel_dlg.h"
#include "sequencer/roll_event_bar.h"
#include "store.h"
#include "tesselbridge.h"
#include "timecode/win32/timecode_edit_win32.h"
#include "tundra32.h"
#include "views/win32/frame/cg_editor_bar.h"

uint16_t g_nLastCommandId = 0;
// Cleared when OnCommand starts and set on its last lines, so a command that returns earlier
// leaves 0 behind, also one answered with a non-zero value.
int32_t g_bLastCommandCarriedOut = 0;
int32_t g_bHelpCapture = 0;
int32_t g_bSaveNoticeBusy = 0;
int32_t g_bSaveAsActive = 0;
int32_t g_bFirstPageRefresh = 1;
int32_t g_bLiveView = 0;
int32_t g_bLivePreview = 0;
// Points to a dialog only while onlineRun is inside its DoModal; that function owns and deletes
// it.
COnlineRunDlg* g_pOnlineRunDlg = nullptr;

namespace {

// What a lookup tells OnCommand: toMap goes on to the message map, skipMap leaves it out, returns
// ends the command with a value, unknown hands the id to the next lookup. ignored claims the id
// but reports it as not carried out, unless a later step of the dispatch takes it.
SwitchStep toMap() { return SwitchStep{kStepToMap, 0, true}; }
SwitchStep skipMap() { return SwitchStep{kStepSkipsMap, 0, true}; }
SwitchStep returns(BOOL v) { return SwitchStep{kStepReturns, v, true}; }
SwitchStep unknown() { return SwitchStep{kStepToMap, 0, false}; }
SwitchStep ignored() { return SwitchStep{kStepSkipsMap, 0, true, false}; }

int mode() { return theAppState.m_nMode; }
int hostType() { return theAppState.m_nHostType; }
bool hostIn(std::initializer_list<int> types) {
    for (int t : types)
        if (t == hostType()) return true;
    return false;
}
bool cgBar() { return g_modeBars[0] != nullptr; }
bool fxBar() { return g_modeBars[2] != nullptr; }
HWND modeWindow(int m) {
    CObject* entry = m >= 0 && m < kModeSlots ? g_modeBars[m] : nullptr;
    return entry && entry->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(entry)->m_hWnd : nullptr;
}
bool online() { return g_onlineMode != 0; }
CJobAction* takeLine() { return FrameTakePage(); }
JobPane* pane() { return JobHostInstalled() ? Job().Pane() : nullptr; }
void repaintPane() {
    if (JobPane* p = pane()) p->Repaint();
}
CJobList* strip() { return ProgramJobList(); }
bool stripLive() { return strip() && strip()->GetSafeHwnd(); }
bool runningInSequencer() { return mode() == 1 && RunPanelIsRunning(); }
void beep() { ::MessageBeep(UINT(-1)); }
void waitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }
void arrowCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
// The sequencer host window (made when the sequencer's view first opens).
bool sequencerHostExists(CMainFrame*) {
    HWND host = JobHostInstalled() ? static_cast<HWND>(Job().SequencerHostWindow()) : nullptr;
    return host && ::IsWindow(host);
}

// The engine of the current mode gets the command.
LRESULT passToEngine(WPARAM wParam, LPARAM lParam) {
    // Modes 0, 2 and 6 have an engine to pass to, and each is asked only when its bar or window
    // exists. The other modes answer 0, which OnCommand reads as not handled.
    switch (mode()) {
    case 0:
        return cgBar() ? SendPageEngineCommand(UINT(wParam), lParam) : 0;
    case 2:
        return fxBar() ? FxDialogCommand(WM_COMMAND, wParam, lParam) : 0;
    case 6:
        return modeWindow(6) ? EMB_Dlg(modeWindow(6), WM_COMMAND, wParam, lParam) : 0;
    default:
        return 0;
    }
}

}  // namespace

bool StripDropBusy() {
    CJobList* s = ProgramJobList();
    return s && s->m_busy;
}

bool WaitWhileBusy(bool (*busy)(), DWORD limitMs) {
    // Messages are pumped between the tests so that busy work running on this same thread can end.
    // False means the limit passed first.
    const DWORD start = ::GetTickCount();
    while (busy()) {
        // Unsigned subtraction survives the tick counter's wrap: a start of 0xFFFFFFF0 and a
        // present count of 0x10 give 0x20, or 32 ms.
        if (::GetTickCount() - start >= limitMs) return false;
        PumpMessages();
        // Tested again because the pump may just have ended the busy state. Otherwise the thread
        // sleeps up to 50 ms or until new input arrives, so the loop doesn't spin.
        if (busy()) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

// ---------------------------------------------------------------- the saved-file notice

ATOM CMainFrame::MakeSaveNoticeAtom(const char* text) {
    // Frees the atom of an earlier notice that was never handed on. PostSaveNotice zeroes the
    // member after its post, so an atom a receiver still has to read isn't deleted here.
    if (m_saveNoticeAtom) ::GlobalDeleteAtom(m_saveNoticeAtom);
    m_saveNoticeAtom = text ? ::GlobalAddAtomA(text) : 0;
    return m_saveNoticeAtom;
}

void CMainFrame::PostSaveNotice(const char* text) {
    ATOM atom = MakeSaveNoticeAtom(text);
    if (!atom) return;
    g_bSaveNoticeBusy = 1;
    ::PostMessageA(HWND_BROADCAST, g_uTamselSaveNotify, reinterpret_cast<WPARAM>(m_hWnd), LPARAM(atom | 0x20000));
    g_bSaveNoticeBusy = 0;
    m_saveNoticeAtom = 0;  // the receiver deletes it
}

void CMainFrame::SendSavedFileNotices(char** list) {
    if (!list || !*list) return;
    for (const std::string& text : SplitSavedFileList(*list)) PostSaveNotice(text.c_str());
    // The list passes to this function: it is released with free, so it has to come from malloc,
    // and the caller's pointer is nulled, which turns a second free by the caller into a free of
    // null.
    free(*list);
    *list = nullptr;
}

// ---------------------------------------------------------------- small services

void CMainFrame::OnlineLayoutRefresh() {
    if (!m_hWndMDIClient) return;
    ::SendMessageA(m_hWndMDIClient, 0x465, 1, online() ? 1 : 0);
    ::SendMessageA(m_hWndMDIClient, 0x464, online() ? 1 : 0, 1);
}

void CMainFrame::SwitchToSequencer() {
    // Goes straight to the base class, past this class's OnCommand, so modeCommand's wait for the
    // strip and its mode-key test don't run, and neither do the gates in front of them. The
    // message map gets 130 first, then the application changes the mode.
    CMDIFrameWnd::OnCommand(130, 0);
    if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp())) app->SwitchMode(1, 1);
}

// ---------------------------------------------------------------- file and application

namespace {

bool jobIsUntitled() { return JobFiles().untitled || JobPathIsUntitled(JobPaths().jobPath); }

SwitchStep fileCommand(CMainFrame* f, UINT id, UINT code, LPARAM lParam) {
    switch (id) {
    case 100: case 57600:  // New
        if (hostIn({5, 8, 16})) return ignored();
        if (runningInSequencer()) {
            beep();
            return ignored();
        }
        if (hostType() != 11) {
            delete[] g_pszHostTitleFile;
            g_pszHostTitleFile = nullptr;
        }
        f->OnFileNew();
        if (mode() == 1) {
            f->OnlineLayoutRefresh();
            if (online()) f->DockModeBar();
        }
        f->m_szFileName[0] = 0;
        if (hostType() == 11) SendPageEngineCommand(999, 1);
        return returns(1);
    case 108: case 57601:  // Open
        if (hostType() == 11) return returns(1);
        if (runningInSequencer()) {
            beep();
            return ignored();
        }
        if (hostIn({5, 8, 16})) return ignored();
        f->OnFileOpen();
        if (mode() == 1) {
            f->OnlineLayoutRefresh();
            f->DockModeBar();
        }
        return returns(1);
    case 103: case 57603:  // Save; the untitled job goes on as Save As
        if (!jobIsUntitled()) {
            waitCursor();
            f->OnFileSave();
            arrowCursor();
            if (hostType() == 6) f->PostMessage(g_uHostMessage, 8, 0);
            return returns(1);
        }
        [[fallthrough]];
    case 104: case 32773:  // Save As
        // The id is handed on because a Save of an untitled job falls through to here, and
        // SaveAsCommand treats 103 and 57603 differently from a true Save As.
        return returns(f->SaveAsCommand(id));
    case 155:
        f->OnFileSaveAs();
        return returns(1);
    case 173:
        f->InvokeSaveAs();
        return toMap();
    case 159: {  // the command-line job once its file exists
        // The page engine runs first, as for every other open: a job read before it
        // starts leaves it its empty page, which the next save writes over the
        // current line's page.
        if (!(g_pfnPageEngineRuns && g_pfnPageEngineRuns())) StartPageEngine(f);
        char path[512];
        std::snprintf(path, sizeof path, "%s", theAppState.m_szCommandLineJob);
        OpenCommandLineJob(path);
        f->LoadJobDatabase(path, FALSE);
        return toMap();
    }
    case 156:
        f->OnImportAnimation();
        return toMap();
    case 21043: {  // Import QCG into the current line
        CJobAction* before = takeLine();
        // The name is copied out before the import, which may replace the line's data or the line
        // itself; afterwards the line is taken afresh and before isn't used again.
        const std::string name = before ? before->m_onlineName : "";
        f->OnImportQcgTitle();
        if (hostType() == 10)
            if (CJobAction* line = takeLine()) {
                // The line keeps the name it was made with; its page counts as changed.
                line->m_changed = 1;
                std::snprintf(line->m_onlineName, sizeof line->m_onlineName, "%s", name.c_str());
            }
        return toMap();
    }
    case 21121:
        f->OnImportCgr();
        return toMap();
    case 57607: case 57609:  // Print, Print Preview
        // Outside modes 0 and 3 command 128 is sent, not posted, so it is done before printing
        // starts. The message map is then called from here, which is why the answer is skipMap:
        // toMap would run the print command twice.
        if (mode() != 0 && mode() != 3) f->SendMessage(WM_COMMAND, 128, 0);
        if ((code & 0xFF) == 0) f->CallFrameCommandEntry(MAKEWPARAM(id, code), lParam);
        return skipMap();
    case 57665:  // Exit
        f->OnAppExit();
        return returns(0);
    case 40000:  // the close path's delayed exit
        ::Sleep(1000);
        f->PostMessage(WM_COMMAND, 57665, 0);
        return skipMap();
    case 882:  // the frame's pages of the preferences dialog
        if (g_switchEntries.addPreferencePages) g_switchEntries.addPreferencePages(f, lParam);
        return returns(0);
    case 894:
        f->OnSettingsChanged();
        return returns(0);
    case 896:
        f->m_bMinimizeLock = 0;
        if (hostIn({2, 5, 8, 16, 18, 19, 20, 21})) f->PostMessage(WM_COMMAND, 997, 0);
        return skipMap();
    case 875:
        if (cgBar()) SendPageEngineCommand(999, 1);
        return toMap();
    case 997:
        f->PageRefreshCommand(lParam);
        return returns(1);
    case 21045:
        f->RestoreModeBarPlacement();
        return toMap();
    default:
        return unknown();
    }
}

}  // namespace

BOOL CMainFrame::SaveAsCommand(UINT id) {
    g_bSaveAsActive = 1;
    if (hostIn({15, 18, 19, 21, 22})) {
        const bool save = id == 103 || id == 57603;
        if (save && g_pszHostTitleFile && *g_pszHostTitleFile) {
            waitCursor();
            OnFileSave();
            arrowCursor();
            return 1;
        }
        if (hostType() == 22 || hostType() == 15) {
            if (hostType() == 15) {
                delete[] g_pszHostTitleFile;
                g_pszHostTitleFile = nullptr;
            }
            JobFiles().untitled = true;
        }
        // The title is taken away so that OnFileSave runs without one. If the save sets no title
        // the old pointer is put back, and if it sets one the old string is deleted, so at most
        // one of the two survives.
        char* setAside = g_pszHostTitleFile;
        g_pszHostTitleFile = nullptr;
        waitCursor();
        const int32_t hostSave = g_bHostSaveSwitch;
        CJobEvent* first = JobHostInstalled() ? Job().FirstEvent() : nullptr;
        const int32_t firstMark = first ? first->m_savePending : 0;
        g_bHostSaveSwitch = 1;
        if (first) first->m_savePending = 1;
        OnFileSave();
        g_bHostSaveSwitch = hostSave;
        // The save may have replaced the job, so the mark is put back only if the same event is
        // still the first; otherwise first might point to a deleted event.
        if (first && JobHostInstalled() && Job().FirstEvent() == first) first->m_savePending = firstMark;
        g_bSaveAsActive = 0;
        arrowCursor();
        if (setAside && !g_pszHostTitleFile) g_pszHostTitleFile = setAside;
        else delete[] setAside;
        return 1;
    }
    CJobList* s = stripLive() ? strip() : nullptr;
    // The scroll positions of strip and pane are noted before the Save As and put back after it.
    // The strip's window is then tested and the pane looked up again, since either may have gone
    // in the meantime.
    const int32_t slot = s ? s->FirstVisible() : 0, top = s ? s->Offset() : 0;
    JobPane* p = pane();
    const int32_t firstRow = p ? p->TopRow() : 0;
    OnFileSaveAs();
    if (s && stripLive()) {
        s->EnsureVisible(slot, top, TRUE);
        if (JobPane* after = pane()) after->SetTopRow(firstRow);
        s->Rebuild(1, 0, 1);
        s->UpdateScrollBar();
        s->InvalidateItems();
    }
    SendPageEngineCommand(997, 0);
    if (fxBar()) FxDialogCommand(WM_COMMAND, 997, 0);
    if (hostType() == 6) PostMessage(g_uHostMessage, 8, 0);
    return 1;
}

void CMainFrame::PageRefreshCommand(LPARAM lParam) {
    // Once the startup is over, or in host type 0 from the start, the first-refresh work is
    // switched off. So the branch below belongs to the startup, and later calls act only on lParam
    // 0x21.
    if (g_bFirstPageRefresh && (g_bStartupDone || hostType() == 0)) g_bFirstPageRefresh = 0;
    if (cgBar() && g_bFirstPageRefresh) {
        if (hostIn({0, 2, 3, 20})) {
            PumpPaintMessages();
        } else {
            DockModeBar();
            PumpPaintMessages();
            if (CCGEditorBar* bar = CGEditorBar(); bar && bar->m_hEngineView) ::InvalidateRect(bar->m_hEngineView, nullptr, TRUE);
            SendPageEngineCommand(997, LPARAM(-3));
            SendPageEngineCommand(999, 1);
        }
        if (hostType() != 1 && stripLive()) strip()->Rebuild(1, 0, 1);
        ClearChangeMarks();
        g_bFirstPageRefresh = 0;
    } else if (lParam == 0x21 && cgBar()) {
        PumpPaintMessages();
        if (CCGEditorBar* bar = CGEditorBar(); bar && bar->m_hEngineView) ::InvalidateRect(bar->m_hEngineView, nullptr, TRUE);
        SendPageEngineCommand(997, 0);
    }
}

void CMainFrame::OnSettingsChanged() {
    HWND hostDlg = m_pPageEngineHostDlg ? m_pPageEngineHostDlg->m_hWnd : nullptr;
    HWND view = theAppState.m_pCGView ? theAppState.m_pCGView->m_hWnd : nullptr;
    // Drawing is held off in both windows while everything reloads. The handles are fetched once,
    // at the top, so the same windows get their drawing switched on again at the end; a return
    // added in between would leave them frozen.
    if (hostDlg) ::SendMessageA(hostDlg, WM_SETREDRAW, FALSE, 0);
    if (view) ::SendMessageA(view, WM_SETREDRAW, FALSE, 0);
    LoadPreferences(1);
    // The host window is told of a new resolution by post, width in the low word and height in the
    // high: 1920 by 1080 travels as 0x04380780. The flag is cleared whether or not there is a host
    // window to tell.
    if (g_settings.resolutionChanged && m_hHostWindow && ::IsWindow(m_hHostWindow)) {
        TraceLine("P QCG_RESOLUTION_CHANGED\n");
        ::PostMessageA(m_hHostWindow, g_uHostMessage, 0x87000000,
                       MAKELPARAM(g_settings.horzResolution, g_settings.vertResolution));
    }
    g_settings.resolutionChanged = 0;
    LoadDirectories();
    FillStoreListMenu();
    if (CProgramChannelBar* channels = CProgramChannelBar::Current()) channels->ReloadSettings();
    if (stripLive()) strip()->Rebuild(1, 0, 1);
    if (hostDlg) {
        RECT r{};
        ::GetClientRect(hostDlg, &r);
        ::SendMessageA(hostDlg, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    if (view) ::SendMessageA(view, WM_SETREDRAW, TRUE, 0);
    if (hostDlg) ::SendMessageA(hostDlg, WM_SETREDRAW, TRUE, 0);
    if (view) {
        ::InvalidateRect(view, nullptr, TRUE);
        ::UpdateWindow(view);
    }
    PostMessage(WM_COMMAND, 1215, 0);
    if (theAppState.m_pFxView)
        for (UINT fx : {894u, 999u, 997u}) FxDialogCommand(WM_COMMAND, fx, 0);
}

// ---------------------------------------------------------------- modes and the engine

namespace {

// A mode key's switch goes by post, and the mode it was posted from. A mode chosen
// before the post arrives wins: the page engine's start posts the CG key, and an
// operator who opened another view (Tools > Emblemkit, the sequencer) meanwhile
// would be sent back to CG mode with that view still in front.
struct KeySwitch {
    UINT command = 0;
    int fromMode = -1;
};
KeySwitch g_keySwitch;

// True when this command is a mode key's posted switch that a mode chosen
// meanwhile overtook; the key's record is used up either way.
bool overtakenKeySwitch(UINT id) {
    // Only a posted command or one sent by this thread can match; a send from another thread
    // leaves the record alone. Say a key posts 130 in mode 0 and the operator reaches mode 6
    // before it arrives: 0 and 6 differ, so the switch is dropped. Had the mode still been 0, it
    // would go ahead.
    if (!g_keySwitch.command || g_keySwitch.command != id || ::InSendMessage()) return false;
    const bool overtaken = g_keySwitch.fromMode != mode();
    g_keySwitch = KeySwitch{};
    return overtaken;
}

SwitchStep modeCommand(CMainFrame* f, UINT id, WPARAM wParam, LPARAM lParam, BOOL* taken) {
    const int target = ModeOfCommand(id);
    if (target < 0) return unknown();
    if (overtakenKeySwitch(id)) return skipMap();
    if (id == 130 && !sequencerHostExists(f)) {
        // The strip's drop ends inside its own loop on this thread: wait for it by
        // pumping messages, and at most ten seconds.
        WaitWhileBusy(StripDropBusy, 10000);
    }
    // Only types that are zero or above and not 4 are asked about: type 0 brings up the question,
    // 4 and -1 go straight on. Any answer but Yes, No included, resets the host's button and
    // leaves the mode as it was.
    if (id == 132 && CurrentPageEventType() != 4 && CurrentPageEventType() >= 0) {
        char text[256] = {};
        if (TundraLoadString(nullptr, 22336, text, sizeof text) <= 0)
            std::snprintf(text, sizeof text, "%s", "Convert current title to an animation?");
        const int answer = TundraMessageBox(f->m_hWnd, MB_YESNOCANCEL | MB_ICONQUESTION, 0, GetProductString(), text);
        if (answer != IDYES) {
            f->SetHostButtonState(f->m_nIndex132, false, false);
            return returns(0);
        }
        CgSetEventType(nullptr, 4);
    }
    *taken = f->CallFrameCommandEntry(wParam, lParam);
    if (id == 132 && mode() != 0 && cgBar()) SendPageEngineCommand(999, takeLine() ? 0 : 1);
    if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp())) app->SwitchMode(target, 1);
    // The message map has had the command already; its answer went out through taken, and skipMap
    // keeps OnCommand from calling it again.
    return skipMap();
}

SwitchStep keyCommand(CMainFrame* f, UINT id) {
    if (!IsModeKey(id)) return unknown();
    if (UINT post = ModeKeyPost(id)) {
        // The record can be written after the post because the post waits in this thread's own
        // queue. It holds the mode at the time of the key press, which overtakenKeySwitch compares
        // later.
        f->PostMessage(WM_COMMAND, post, 0);
        g_keySwitch = KeySwitch{post, mode()};
        if (id == 11205) f->FocusModeView();
    }
    return skipMap();
}

bool focusInsideCgFirstChild() {
    CCGEditorBar* bar = CGEditorBar();
    HWND child = bar && bar->m_hWnd ? ::GetWindow(bar->m_hWnd, GW_CHILD) : nullptr;
    HWND focus = ::GetFocus();
    return child && focus && (focus == child || ::IsChild(child, focus));
}

SwitchStep engineCommand(CMainFrame* f, UINT id, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (id) {
    case 162: case 163: case 164:
        if (runningInSequencer()) {
            beep();
            return ignored();
        }
        if (HWND focus = ::GetFocus())
            ::SendMessageA(focus, id == 162 ? WM_CUT : id == 163 ? WM_COPY : WM_PASTE, 0, 0);
        return skipMap();
    case 1200: case 1222: case 1227:
        AfxSetResourceHandle(theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle());
        [[fallthrough]];
    case 365: case 1190: case 1201: case 1202: case 1206: case 1207: case 1208: case 1210: case 1213: case 1219:
    case 1220: case 1223: case 1224: case 1225: case 1226: case 1230: case 1231: case 1238: case 1239:
        // Claimed here only for the beep. The answer carries the value 0, so OnCommand still
        // passes the id to the current mode's engine.
        if (runningInSequencer()) beep();
        return skipMap();
    case 1204: case 1205: {
        CControlBar* cg = f->Bar(501);
        // Only a command from bar 501 itself is mirrored on the edit tool bar. The two buttons
        // exclude each other: 1204 checks the first and clears the second, 1205 the reverse.
        if (cg && HWND(lParam) == cg->m_hWnd && f->m_wndCgEditToolBar.m_hWnd) {
            HWND bar = f->m_wndCgEditToolBar.m_hWnd;
            ::SendMessageA(bar, TB_CHECKBUTTON, 1204, MAKELPARAM(id == 1204, 0));
            ::SendMessageA(bar, TB_CHECKBUTTON, 1205, MAKELPARAM(id == 1205, 0));
        }
        return skipMap();
    }
    case 1215: {
        CControlBar* cg = f->Bar(501);
        if (cg && HWND(lParam) == cg->m_hWnd) return skipMap();
        AfxSetResourceHandle(theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle());
        if (runningInSequencer()) beep();
        return skipMap();
    }
    case 1203:
        if (cgBar() && lParam == 0) return returns(BOOL(SendPageEngineCommand(1203, 0)));
        return returns(0);
    case 1209:
        if (code == 1 && cgBar()) f->FocusModeView();
        return skipMap();
    case 1217:
        f->SetFocus();
        return lParam ? returns(0) : skipMap();
    case 1221:
        if (code == 1 && cgBar())
            if (CJobAction* line = takeLine()) {
                // The pointers are nulled along with the frees, so the line keeps no address of
                // released memory. This runs before the engine gets 1221 and before
                // VideoFormatFollowUp sets the type.
                JobHeapFree(line->m_secondBlock);
                JobHeapFree(line->m_thirdBlock);
                line->m_secondBlock = line->m_thirdBlock = nullptr;
            }
        return skipMap();
    case 165:
        if (!cgBar()) return skipMap();
        // With the focus in the bar's first child, Delete becomes a key press for the focused
        // control. Otherwise the engine is asked here and its answer ends the command, so
        // OnCommand doesn't pass it on a second time.
        if (focusInsideCgFirstChild()) {
            ::SendMessageA(::GetFocus(), WM_KEYDOWN, VK_DELETE, 0);
            return returns(0);
        }
        return returns(BOOL(passToEngine(wParam, lParam)));
    case 2991:
        if (focusInsideCgFirstChild()) {
            HWND child = ::GetWindow(CGEditorBar()->m_hWnd, GW_CHILD);
            if (HWND previous = ::GetNextDlgTabItem(child, ::GetFocus(), TRUE)) ::SetFocus(previous);
            return returns(0);
        }
        return returns(BOOL(SendPageEngineCommand(UINT(wParam), lParam)));
    case 995:
        if (g_switchEntries.importPageImage) g_switchEntries.importPageImage(f);
        return returns(0);
    case 891: {
        // lParam points to a pointer to the engine's request record (the dispatch
        // takes it only from a send of the frame's own thread).
        if (!lParam) return returns(0);
        uint8_t* record = *reinterpret_cast<uint8_t**>(lParam);
        if (!record) return returns(0);
        FillImageRequest(record, g_szPendingImagePath);
        // The path serves one request; emptied here, it can't be used for the next.
        g_szPendingImagePath[0] = 0;
        return returns(1);
    }
    case 502: {
        BOOL taken = f->CallFrameCommandEntry(wParam, lParam);
        // The map's answer travels in value and reaches result through taken. When it is non-zero
        // the engine isn't asked; when it is 0 the engine gets 502 as well.
        return SwitchStep{kStepSkipsMap, taken, true};
    }
    case 1: case 250: case 105: case 106: case 107:
        return ignored();
    case 2:
        return ignored();  // the event bar's cancel does nothing
    default:
        return unknown();
    }
}

}  // namespace

// ---------------------------------------------------------------- dispatch

BOOL CMainFrame::CallFrameCommandEntry(WPARAM wParam, LPARAM lParam) { return CMDIFrameWnd::OnCommand(wParam, lParam); }

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The thread's queue is watched from the first command on, so that a posted
    // command is told from a send of this thread.
    static const bool watching = (CJobList::WatchPostedNotices(true), true);
    (void)watching;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    g_nLastCommandId = uint16_t(id);  // 1
    g_bLastCommandCarriedOut = 0;

    // While help capture is on, a command notes its id for the help and goes to the message map,
    // and no step below runs. 893 ends the capture, and 57670 is noted as 0. The first 57670 only
    // switches the capture on, further down, and is then dispatched like any other command.
    if (g_bHelpCapture) {  // 2
        if (id == 893) {
            g_bHelpCapture = 0;
            return CMDIFrameWnd::OnCommand(wParam, lParam);
        }
        m_nHelpCommandId = id == 57670 ? 0 : id;
        return CMDIFrameWnd::OnCommand(wParam, lParam);
    }
    if (id == 57670) g_bHelpCapture = 1;

    if (wParam == 60000 && !g_bClosing) {  // 3
        waitCursor();
        if (hostType() != 2) return 0;
        if (g_pszSavedFileList) {
            if (FindWindowByTitlePrefix("Tamsel") || FindWindowByTitlePrefix("Vellamo"))
                SendSavedFileNotices(&g_pszSavedFileList);
            // SendSavedFileNotices has freed and nulled the list if it ran, and free accepts null.
            // Without a window to notify, the list is dropped unsent.
            free(g_pszSavedFileList);
            g_pszSavedFileList = nullptr;
        }
        arrowCursor();
        return 0;
    }
    if (g_bSaveNoticeBusy) return 0;  // 4

    if (id == 11037) {  // 5: Play Direct
        g_bOnlineToggleRequest = 1;
        // Offline, the flag waits for the posted 185, where onlineToggle picks it up and starts
        // the run if the job is then online. Online already, the sequencer is brought up here.
        // Either way the command goes on through the steps below.
        if (!online()) {
            PostMessage(WM_COMMAND, 185, 0);
        } else {
            if (mode() != 1) SwitchToSequencer();
            repaintPane();
            if (m_hWndMDIClient) {
                ::SendMessageA(m_hWndMDIClient, 0x464, 1, 1);
                ::SendMessageA(m_hWndMDIClient, 0x465, 1, 1);
            }
        }
    }

    // 6. A command whose lParam is an address is taken only from this thread: any
    // process can send the frame WM_COMMAND.
    if (IsAddressTakingCommand(id) && (!IsOwnThreadSend() || NoticeWasPosted(m_hWnd, WM_COMMAND, wParam, lParam)))
        return 0;
    BOOL result = 0;
    BOOL taken = 0;
    // Each lookup is asked only while the id is unknown, so the order decides who gets an id that
    // two of them list.
    SwitchStep step = fileCommand(this, id, code, lParam);
    if (!step.known) step = modeCommand(this, id, wParam, lParam, &taken);
    if (!step.known) step = keyCommand(this, id);
    if (!step.known) step = engineCommand(this, id, code, wParam, lParam);
    if (!step.known) step = SequencerCommand(this, id, code, wParam, lParam);
    if (!step.known) step = StoreCommand(this, id, code, wParam, lParam);
    if (step.flow == kStepReturns) return step.value;
    if (step.value) taken = step.value;
    result = taken;

    // 7. A command the switch or the message map carried out counts as done whatever
    // the engine answers below; one nobody knows is answered 0.
    BOOL mapped = FALSE;
    // mapped is kept apart from result, so a command the map has handled is still offered to the
    // engine below.
    if (step.flow == kStepToMap) mapped = CMDIFrameWnd::OnCommand(wParam, lParam);

    if (id >= kJobItemFirst && id <= kJobItemLast)  // 8
        return stripLive() ? strip()->SelectItem(UINT(wParam), CWnd::FromHandle(HWND(lParam))) : 0;

    // A non-zero result comes from a step that called the message map itself, and the engine is
    // then left out.
    if (!result) {  // 9
        switch (id) {
        case 170: case 21038: case 21044: case 21120:
            if (g_switchEntries.exportCommand) g_switchEntries.exportCommand(this, id);
            break;
        case 115: case 171: case 172:
            // Handed on to the sequence and subtitle text exports and the EBU STL export.
            if (g_switchEntries.textExport) g_switchEntries.textExport(this, id);
            result = BOOL(passToEngine(wParam, lParam));
            break;
        case 113:  // Export Image...: the engine's own
            result = cgBar() ? BOOL(SendPageEngineCommand(UINT(wParam), lParam)) : 0;
            break;
        case 184:
            if (mode() != 0) result = BOOL(passToEngine(wParam, lParam));
            break;
        default:
            result = BOOL(passToEngine(wParam, lParam));
            // Runs after the engine has taken the new choice, and only for code 1 in mode 0.
            if (mode() == 0 && code == 1 && (id == 1209 || id == 1221)) VideoFormatFollowUp(id);
            break;
        }
    }

    // 0xE800 is where MFC's own control bar ids begin, so the standard bars are left out. Only a
    // bar that is visible now is docked and laid out again.
    if (id >= 500 && id < 0xE800) {  // 10
        CControlBar* bar = GetControlBar(id);
        if (IsBarVisible(bar)) {
            switch (BarRedockFor(id)) {
            case kBarDockAndArrange:
                DockModeBar();
                ArrangeModeBars();
                break;
            case kBarArrangeModeBars:
                ArrangeModeBars();
                break;
            case kBarShowOnly:
                break;
            }
            RecalcLayout();
            ShowControlBar(bar, TRUE, TRUE);
        }
    }
    // A command only the message map knows counts as carried out for the automation
    // answer; the window procedure's answer leaves it out, so that such a command
    // still reaches the default frame procedure as before.
    g_bLastCommandCarriedOut = result || mapped || (step.known && step.carriedOut);
    return result || (step.known && step.carriedOut);  // 11
}

void CMainFrame::VideoFormatFollowUp(UINT id) {
    CJobAction* line = takeLine();
    // g_nPendingVideoFormat is read in three ways: 0 and above is a type to set, -1 sets nothing,
    // and below -1 it is a negated list position. With -3 and entry 3 selected in the title type
    // list, the current line's page gets type 0. 1221 uses only the first form, on the current
    // line's page.
    if (id == 1221) {
        if (g_nPendingVideoFormat >= 0 && line) CgSetEventType(static_cast<LAYOUT_REC*>(const_cast<void*>(line->PageForEngine())), g_nPendingVideoFormat);
        return;
    }
    if (g_nPendingVideoFormat >= 0) {
        CgSetEventType(nullptr, g_nPendingVideoFormat);
    } else if (g_nPendingVideoFormat < -1 && TitleTypeList().m_hWnd &&
               TitleTypeList().GetCurSel() == -g_nPendingVideoFormat && line) {
        CgSetEventType(static_cast<LAYOUT_REC*>(const_cast<void*>(line->PageForEngine())), 0);
    }
    SendPageEngineCommand(999, 0);
    if (line && sequencerHostExists(this)) {
        for (int cell : {2, 3, 4})
            if (CJobCell* c = line->FindCell(cell)) c->UpdateEventBar(1);
        line->ShowInEditor(1);
    }
    if (JobPane* p = pane()) p->Repaint();
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The ids of the empty handler count as handled here, so that their controls stay
    // enabled; the switch or an engine does their work.
    if (nCode == int(CN_COMMAND) && IsEmptyMapCommand(nID)) {
        // MFC hands over a handler record when it asks whether anyone handles the id, as for
        // enabling a menu item. On a real command the record is null, and TRUE alone makes
        // OnCommand's mapped true.
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = this;
            pHandlerInfo->pmf = nullptr;
        }
        return TRUE;
    }
    return FALSE;
}
