// The command switch's sequencer, playlist and take steps: the event bar's commands
// (sequencer mode only), the job and playlist commands, Live View and Live Preview,
// Setup Event, Take to Video, the On-Line Toggle and the on-line run.
#include <cstdio>

#include "app/win32/app_state.h"
#include "app/win32/shell_links.h"
#include "app/win32/titler_app.h"
#include "frame/win32/command_switch.h"
#include "frame/core/command_rules.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/sequencer_pages.h"
#include "job/job_action.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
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
#include "tesselbridge.h"
#include "timecode/win32/timecode_edit_win32.h"

namespace {

// Three answers of a lookup: skipMap claims the id and keeps it from the message map, returns
// claims it and ends OnCommand with the given value, unknown has known false so the caller tries
// its next lookup.
SwitchStep skipMap() { return SwitchStep{kStepSkipsMap, 0, true}; }
SwitchStep returns(BOOL v) { return SwitchStep{kStepReturns, v, true}; }
SwitchStep unknown() { return SwitchStep{kStepToMap, 0, false}; }

int mode() { return theAppState.m_nMode; }
// Mode slots hold plain CObject pointers, so the run-time class test has to come before the cast;
// an empty or non-window slot gives null.
HWND logoWindow() {
    CObject* entry = g_modeBars[6];
    return entry && entry->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(entry)->m_hWnd : nullptr;
}
bool online() { return g_onlineMode != 0; }
CJobAction* takeLine() { return FrameTakePage(); }
JobPane* pane() { return JobHostInstalled() ? Job().Pane() : nullptr; }
void repaintPane() {
    if (JobPane* p = pane()) p->Repaint();
}
CJobList* strip() {
    CJobList* s = ProgramJobList();
    return s && s->GetSafeHwnd() ? s : nullptr;
}
CJobRunPanelDlg* runPanel() {
    CJobRunPanelDlg* p = ProgramRunPanel();
    return p && p->GetSafeHwnd() ? p : nullptr;
}
void reenableEntry() {
    if (CJobRunPanelDlg* p = runPanel(); p && ::IsWindowVisible(p->m_hWnd)) p->EnableEntry(1);
}
void reloadRunPanel() {
    if (CJobRunPanelDlg* p = runPanel()) p->Reload();
}
HWND shotBox() {
    HWND w = ShotBoxWindow();
    return w && ::IsWindow(w) ? w : nullptr;
}
void arrowCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
void waitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }
// The sequencer host window (made when the sequencer's view first opens).
bool sequencerHostExists(CMainFrame*) {
    HWND host = JobHostInstalled() ? static_cast<HWND>(Job().SequencerHostWindow()) : nullptr;
    return host && ::IsWindow(host);
}

// The event bar's rows: each acts only in the sequencer mode.
SwitchStep eventBarCommand(CMainFrame* f, UINT id, UINT code) {
    CRollEventBar* bar = FrameEventBar(0);
    // act covers both conditions, so rows under it use bar without a null test. Rows that work in
    // other modes must test bar themselves. The id is claimed either way, so a row that doesn't
    // act still doesn't reach the message map.
    const bool act = mode() == 1 && bar;
    switch (id) {
    case 143: case 144:
        if (act) {
            if (id == 143) bar->OnJoinWithPrevious();
            else bar->OnSplitSelection();
            if (online()) {
                SaveOnlineFiles(f);
                SaveOnlineFiles(f);
            }
        }
        if (bar) bar->SetPartialRepaint(false);
        repaintPane();
        return skipMap();
    case 157:
        if (act) {
            // s_advance is a class-wide switch set around the stamp calls: 157 stamps the trigger
            // time with 0, 158 stamps the second time with 1 and puts 0 back so that the next
            // stamp doesn't inherit it.
            CRollEventBar::s_advance = 0;
            bar->StampTriggerTime();
        }
        return skipMap();
    case 158:
        if (act) {
            CRollEventBar::s_advance = 1;
            bar->StampSecondTime();
            CRollEventBar::s_advance = 0;
        }
        return skipMap();
    case 254: case 255:
        if (act) {
            // The low byte of the code decides: 0x1012 and 0x0012 both give 0x12 and set s_advance
            // to 1, any other byte leaves it alone. It returns to 0 after the stamp, whichever of
            // the two ran.
            if ((code & 0xFF) == 0x12) CRollEventBar::s_advance = 1;
            if (id == 254) bar->StampTriggerTime();
            else bar->StampSecondTime();
            CRollEventBar::s_advance = 0;
        }
        return skipMap();
    case 251: case 252: case 1100: case 5748:
        return skipMap();
    case 257:
        if (act && code == 1) bar->OnTriggerChanged();
        return skipMap();
    case 258: case 5430: case 5431: case 5432:
        if (act) bar->OnStorageLocation();
        return skipMap();
    case 261:
        if (act) bar->OnToggleLiveClock();
        return skipMap();
    case 1218:  // Log Event, in every mode
        f->InsertLineAfterCurrent();
        if (bar) bar->SetPartialRepaint(false);
        repaintPane();
        return skipMap();
    case 1350:
        if (act) bar->OnCollapseAll();
        return skipMap();
    case 5202: case 5203: case 5204:
        if (act) {
            if (id == 5202) bar->FocusSpeedEdit();
            else if (id == 5203) bar->FocusLabelEdit();
            else bar->FocusSizeEdit();
        }
        return skipMap();
    case 5421:
        if (bar && bar->m_hWnd) ::InvalidateRect(bar->m_hWnd, nullptr, FALSE);
        return skipMap();
    case 5422: case 5423: case 5424:
        if (act) bar->ApplyOutputChannel();
        return skipMap();
    case 5434: case 5435: case 5436: case 5437: case 5438: case 5439: case 5500: case 5800: case 5801:
        if (act) {
            // The outer case list lets in nine ids and the inner switch names eight, so default
            // stands for 5801 alone. An id added to the outer list needs its own inner case, or it
            // will act as PrevLine.
            switch (id) {
            case 5434: bar->CommitAndGoToFirst(); break;
            case 5435: bar->CommitAndGoToLast(); break;
            case 5436: bar->OnLastLine(); break;
            case 5437: bar->OnFirstLine(); break;
            case 5438: bar->OnLineUp(); break;
            case 5439: bar->OnLineDown(); break;
            case 5500: bar->OnEndOfJob(); break;
            case 5800: bar->NextLine(); break;
            default: bar->PrevLine(); break;
            }
            reenableEntry();
        }
        return skipMap();
    case 5441: case 5442: case 5443:
        if (act) bar->OnLogoInsertOption();
        return skipMap();
    case 5450:
        if (act) bar->OnLogoInsertFile();
        return skipMap();
    case 5727:
        if (act && code == 1) bar->OnConvertEvent();
        return skipMap();
    case 5735: case 5744: case 5746:
        if (act) {
            if (id == 5735) bar->OnAddLine();
            else if (id == 5744) bar->OnInsertLine();
            else bar->OnDeleteEvent();
            reloadRunPanel();
        }
        return skipMap();
    case 5737:
        if (act && code == 0) bar->OnSpeedField();
        return skipMap();
    case 5738:
        if (act && code == 0) bar->OnApplySpeedToAll();
        return skipMap();
    case 5749:
        if (act) bar->OnExpandAll();
        return skipMap();
    default:
        // All 32 ids share one handler and the number isn't handed over here; OnCommand has noted
        // it in g_nLastCommandId before.
        if (id >= 600 && id <= 631) {
            if (act) bar->OnEventTemplate();
            return skipMap();
        }
        return unknown();
    }
}

SwitchStep playlistCommand(CMainFrame* f, UINT id) {
    switch (id) {
    case 5804: {  // edit the current line
        CJobAction* action = JobHostInstalled() ? CurrentJobAction() : nullptr;
        if (!action) return skipMap();
        // With the run panel on screen the event bar is hidden and the panel raised and redrawn in
        // full; otherwise the line opens in the editor. Both ways end by setting
        // m_bEditFromRunPanel.
        if (CJobRunPanelDlg* p = runPanel(); p && ::IsWindowVisible(p->m_hWnd)) {
            if (CRollEventBar* bar = FrameEventBar(0); bar && bar->m_hWnd) ::ShowWindow(bar->m_hWnd, SW_HIDE);
            ::BringWindowToTop(p->m_hWnd);
            ::ShowWindow(p->m_hWnd, SW_SHOW);
            ::InvalidateRect(p->m_hWnd, nullptr, TRUE);
            f->OnlineLayoutRefresh();
        } else {
            action->ShowInEditor(1);
        }
        f->m_bEditFromRunPanel = 1;
        return skipMap();
    }
    case 21031:
        if (CJobList* s = strip()) {
            s->Rebuild(1, 0, 1);
            s->UpdateScrollBar();
        }
        if (CJobAction* line = takeLine()) line->ShowInEditor(1);
        return skipMap();
    case 11255:
        if (JobHostInstalled()) JobRenumberAll();
        return skipMap();
    case 12005: {
        CTimecodeOffsetDlg dialog(f);
        dialog.DoModal();
        return skipMap();
    }
    case 21027: case 21028: case 21029: case 21030:
        if (theAppState.m_nOutputChannels < RippleChannelsNeeded(id)) ::MessageBeep(UINT(-1));
        else if (JobHostInstalled()) JobCycleOutputChannel(int(id));
        return skipMap();
    case 1451:
        // Live View can be toggled only while Live Preview is off, because 1452 below makes it
        // follow the preview.
        if (!g_bLivePreview) g_bLiveView = !g_bLiveView;
        return skipMap();
    case 1452:
        g_bLivePreview = !g_bLivePreview;
        // Live View is overwritten in both directions: with view on and preview off, choosing 1452
        // twice gives view 1 and then view 0, not the earlier setting.
        g_bLiveView = g_bLivePreview;
        if (g_bLivePreview) {
            switch (mode()) {
            case 0: case 1: case 5:
                if (mode() != 0) {
                    SendPageEngineCommand(997, 0);
                    if (!takeLine()) SendPageEngineCommand(999, 1);
                }
                CJobRunPanel::Setup(takeLine(), 2);
                break;
            case 3:
                // The preview flag is down only while the strip handles notice 23, so code run by
                // that call sees the preview as off. Live View stays 1 throughout.
                g_bLivePreview = 0;
                if (CJobList* s = strip()) s->OnJobStripNotify(23, nullptr);
                g_bLivePreview = 1;
                break;
            default:
                break;
            }
        }
        return skipMap();
    default:
        return unknown();
    }
}

SwitchStep setupCommand(CMainFrame*) {
    // The mode picks who does the setup: the shot box by a posted 19600 in mode 3, the logo window
    // in mode 6, the job run panel otherwise. Each path answers with returns, so OnCommand ends
    // there and doesn't hand the id to an engine as well.
    switch (mode()) {
    case 3:
        if (HWND box = shotBox()) ::PostMessageA(box, WM_COMMAND, 19600, 0);
        return returns(1);
    case 6:
        return returns(BOOL(logoWindow() ? EMB_Dlg(logoWindow(), WM_COMMAND, 993, 0) : 0));
    default: {
        CJobAction* line = takeLine();
        if (mode() == 0) SendPageEngineCommand(999, 0);
        if (theAppState.m_nVideoProcessorVersion == 5200) JRX(1, 100, 0);
        CJobRunPanel::Setup(line, 2);
        arrowCursor();
        if (mode() == 1) reenableEntry();
        return returns(1);
    }
    }
}

SwitchStep takeToVideo(CMainFrame*) {
    switch (mode()) {
    case 3:
        waitCursor();
        if (CJobList* s = strip()) s->OnJobStripNotify(24, nullptr);
        arrowCursor();
        return returns(1);
    case 6:
        return returns(BOOL(logoWindow() ? EMB_Dlg(logoWindow(), WM_COMMAND, 992, 0) : 0));
    default: {
        CJobAction* line = takeLine();
        if (online()) {
            if (mode() == 0) SendPageEngineCommand(999, 0);
            else if (mode() == 2) FxDialogCommand(WM_COMMAND, 999, 0);
        }
        // Sent, not posted, so the event bar has dealt with 0x47C before RunJob starts. The
        // message is left out while s_templateButton is set.
        if (mode() == 1 && !CRollEventBar::s_templateButton)
            if (CRollEventBar* bar = FrameEventBar(0); bar && bar->m_hWnd) ::SendMessageA(bar->m_hWnd, 0x47C, 0, 0);
        CJobAction* header = line && line->m_event ? line->m_event->m_firstLine : nullptr;
        if (line && !line->m_selected && header && header != line && header->m_selected && runPanel())
            CJobRunPanel::RunJob(header, 8);
        else
            CJobRunPanel::RunJob(line, 3);
        if (mode() == 1) {
            CJobRunPanelDlg* p = runPanel();
            if (p && ::IsWindowVisible(p->m_hWnd)) p->EnableEntry(1);
        }
        return returns(1);
    }
    }
}

SwitchStep onlineToggle(CMainFrame* f) {
    // Works in two passes when the sequencer's host window isn't there yet. The first switches to
    // the sequencer and posts 185 to come back here; the second finds the window and does the
    // toggle. The first pass returns before g_bOnlineToggleRequest is read, so a Play Direct
    // request lasts until the second.
    if (!sequencerHostExists(f)) {
        if (mode() == 0) SendPageEngineCommand(999, 0);
        else if (mode() == 2) FxDialogCommand(WM_COMMAND, 999, 0);
        f->m_bOnlineToggleRepost = 1;
        f->SwitchToSequencer();
        if (JobPane* p = pane()) p->Repaint();
        // Once the sequencer host window exists the toggle is posted again.
        if (f->m_bOnlineToggleRepost && sequencerHostExists(f)) {
            f->m_bOnlineToggleRepost = 0;
            f->PostMessage(WM_COMMAND, 185, 0);
        }
        return skipMap();
    }
    const bool request = g_bOnlineToggleRequest != 0;
    // Copied and cleared at once, so that code run by the switch and the save below doesn't see
    // the request. It is raised again only when the job is to run.
    g_bOnlineToggleRequest = 0;
    if (request && mode() != 1) f->SwitchToSequencer();
    SaveOnlineFiles(f);
    if (request && online()) {  // Play Direct: run the job from line 1
        g_bOnlineToggleRequest = 1;
        if (f->m_hWndMDIClient) {
            if (CJobList* s = strip()) s->SetTopItem(1, 0, TRUE);
            if (JobPane* p = pane()) p->ScrollToLine(JobHostInstalled() && Job().FirstEvent() ? Job().FirstEvent()->m_firstLine : nullptr);
            f->SetHostButtonState(9, true, false);
        }
        if (CJobRunPanelDlg* p = runPanel()) {
            if (f->m_hWndMDIClient) {
                ::InvalidateRect(f->m_hWndMDIClient, nullptr, TRUE);
                ::UpdateWindow(f->m_hWndMDIClient);
            }
            const int host = theAppState.m_nHostType;
            if (host != 2 && host != 3 && host != 20) f->SetHostButtonState(8, true, true);
            g_bOnlineToggleRequest = 0;
            p->SetFocus();
            // The lParam carries the handle of control 5404, as WM_COMMAND does when a control
            // sends it.
            p->PostMessage(WM_COMMAND, 5414, reinterpret_cast<LPARAM>(::GetDlgItem(p->m_hWnd, 5404)));
        }
    }
    f->DockModeBar();
    PumpPaintMessages();
    return skipMap();
}

SwitchStep onlineRun(CMainFrame* f, LPARAM lParam) {
    // While DoModal below runs its own message loop, a second 888 can arrive here. With -1 it only
    // raises the abort flag on the running dialog; the call that opened the dialog still ends the
    // run and deletes it.
    if (lParam == -1) {
        if (g_pOnlineRunDlg) g_pOnlineRunDlg->m_abort = true;
        return skipMap();
    }
    if (lParam != 0 && lParam != 1) return skipMap();
    CJobAction* line = takeLine();
    // The condition is taken as a whole before the question mark: 999 goes with 1 if there is no
    // line, the line has no page, or it is marked changed, and with 0 otherwise.
    SendPageEngineCommand(999, !line || !line->PageForEngine() || line->m_changed ? 1 : 0);
    COnlineRunDlg* dialog = new COnlineRunDlg("ONLINE_SAVE", f);
    dialog->m_saving = true;  // the run writes the job's records as a save does
    // The page engine's walk: each line's page is loaded into the engine and handed
    // back (update mode); with 1 the engine imports subtitles, and the run takes up
    // the lines added for them until the engine ends the walk with -1.
    dialog->m_refresh = true;
    dialog->m_subtitle = lParam == 1;
    g_pOnlineRunDlg = dialog;
    if (lParam == 1) {
        // Start at the current line rather than the job's first.
        if (line && line->m_event && line != line->m_event->m_firstLine) {
            dialog->m_currentLine = line;
            dialog->m_currentEvent = line->m_event;
        }
        g_bOnlineRunFromStrip = 1;
    }
    dialog->DoModal();
    dialog->m_saving = false;
    g_bOnlineRunFromStrip = 0;
    // Nulled before the delete, so a late 888 with -1 finds no dialog rather than freed memory.
    g_pOnlineRunDlg = nullptr;
    delete dialog;
    return skipMap();
}

}  // namespace

SwitchStep SequencerCommand(CMainFrame* f, UINT id, UINT code, WPARAM, LPARAM lParam) {
    // The first lookup that knows the id wins. The event bar's rows claim their ids in every mode,
    // even when they do nothing, so an id listed there can't also be served by a later lookup.
    SwitchStep step = eventBarCommand(f, id, code);
    if (step.known) return step;
    step = playlistCommand(f, id);
    if (step.known) return step;
    switch (id) {
    case 183: case 213: return setupCommand(f);
    case 212: return takeToVideo(f);
    case 185: return onlineToggle(f);
    case 888: return onlineRun(f, lParam);
    case 5402: case 5403: case 5405: case 5414: case 5417: return skipMap();  // the run panel's own
    default: return unknown();
    }
}
