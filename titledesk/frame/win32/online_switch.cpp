/*
 * Switches the job between off-line and on-line and brings the bars, tabs and run panel into line
 * with the result. Going on-line first has an unnamed job saved under a name, then hands back the
 * edited page, sets the on-line state and runs the ONLINE_SAVE dialog; if that does not end well,
 * the state is taken back. Going off-line just clears the state and frees the locked buffers.
 * Cancelling the naming skips the switch, but the closing steps still run, so the controls show
 * the unchanged state. The helpers read the state from g_onlineMode.
 */
#include "frame/win32/online_switch.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/sequencer_pages.h"
#include "job/job_event.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "job/job_playback.h"
#include "jobfile/job_paths.h"
#include "app/win32/shell_links.h"
#include "jobfile/win32/job_file_ops.h"
#include "joblist/win32/job_list.h"
#include "online/online_files.h"
#include "online/frame_run_links.h"
#include "online/online_run_dlg.h"
#include "playout/playout.h"
#include "playout/win32/run_panel_dlg.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "take_request.h"
#include "tundra32_tabs.h"

// Set only around the ONLINE_SAVE dialog, so other code can tell that the switch is still under
// way.
int32_t g_bOnlineDialogRunning = 0;
// A hook set here replaces the real Save As or the on-line dialog; an empty one leaves the real
// one in use.
OnlineSwitchSeams g_onlineSwitchSeams;

namespace {

enum : UINT { kTabSelect = 0x464, kTabEnable = 0x465, kPageLeft = 0x47C };
enum { kOnlineButton = 8 };

int mode() { return theAppState.m_nMode; }
bool online() { return g_onlineMode != 0; }

// Host types whose toolbar shows the on-line button as a check box.
bool hostUnchecksButton() {
    // Types 0, 1, 4 to 19, 21 and 22 answer true; 2, 3 and 20 answer false.
    const int host = theAppState.m_nHostType;
    return host == 0 || host == 1 || (host >= 4 && host <= 22 && host != 20);
}

// A job counts as new by its flag or by its path, compared in upper case: a path ending in
// "untitled.vlq" matches too. The search covers the whole path, folders included, up to 511
// characters.
bool jobIsNew() {
    if (JobFiles().jobIsNew) return true;
    char upper[512];
    std::snprintf(upper, sizeof upper, "%s", JobPaths().jobPath);
    // The cast matters because toupper is undefined for negative values, which characters above
    // 127 have where char is signed.
    for (char* c = upper; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
    if (std::strstr(upper, "UNTITLED.VLQ")) return true;
    return false;
}

// Modes 0 and 2 each have their own engine to tell; in other modes nothing is sent.
void handBackEditedPage() {
    if (mode() == 0) SendPageEngineCommand(999, 0);
    else if (mode() == 2) FxDialogCommand(WM_COMMAND, 999, 0);
}

HWND tabWindow() {
    void* container = SequencerTabContainer();
    return container ? static_cast<HWND>(TundraTabWindow(container)) : nullptr;
}

// The "Run" page selected and enabled while on-line (0x464 before or after 0x465).
void tellTabs(bool selectFirst) {
    HWND tabs = tabWindow();
    if (!tabs) return;
    if (selectFirst) ::SendMessageA(tabs, kTabSelect, online() ? 1 : 0, 1);
    ::SendMessageA(tabs, kTabEnable, 1, g_onlineMode);
    if (!selectFirst) ::SendMessageA(tabs, kTabSelect, online() ? 1 : 0, 1);
}

void saveAs(CMainFrame* frame) {
    if (g_onlineSwitchSeams.saveAs) g_onlineSwitchSeams.saveAs(frame);
    else frame->OnFileSaveAs();
}

// Gives two results: the dialog's end code and, through aborted, its abort flag. The dialog is
// local, so the flag must be copied out before it goes.
intptr_t runOnlineSave(CMainFrame* frame, bool* aborted) {
    if (g_onlineSwitchSeams.runOnlineSave) return g_onlineSwitchSeams.runOnlineSave(frame, aborted);
    COnlineRunDlg run("ONLINE_SAVE", frame);
    const intptr_t ended = run.DoModal();
    *aborted = run.m_abort;
    return ended;
}

// Answers null for a panel object without a window, so callers need only one test.
CJobRunPanelDlg* panel() {
    CJobRunPanelDlg* p = ProgramRunPanel();
    return p && p->GetSafeHwnd() ? p : nullptr;
}

CRollEventBar* eventBar() { return FrameEventBar(0); }

// The event bar's idle update (the first) and its three sequencer update flags.
void eventBarUpdates(bool idle, bool sequencer, bool on) {
    // idle and sequencer choose which flags to touch, and on is the value they get; flags not
    // chosen keep theirs.
    CRollEventBar* bar = eventBar();
    if (!bar) return;
    if (idle) bar->m_update = on;
    if (sequencer) {
        bar->m_refresh = on;
        bar->m_interactive = on;
        bar->m_paletteEnabled = on;
    }
}

// The state is held in three places that must agree, so change it only through here.
void setOnline(int on) {
    g_onlineMode = on;
    g_bOnlineMode = on;
    JobFiles().onlineMode = on != 0;
}

}  // namespace

void SwitchOnlineFiles(CMainFrame* frame) {
    if (!frame || !JobHostInstalled()) return;
    // 1: on-line with a selection, exactly the take line stays selected.
    if (JobCountSelectedActions() > 0 && online())
        if (CJobAction* take = CurrentTakePage(); take && take->m_event)
            JobSelectAction(take->m_event->m_id, take->m_lineNumber);

    bool switched = true;
    // 2: a job without a file is named before it goes on-line (going off-line, as
    // the close handler does, asks nothing; nor does the on-line save of a job
    // file being written, which is naming the job).
    if (!online() && jobIsNew() && !JobFiles().saving) {
        handBackEditedPage();
        CJobList* strip = ProgramJobList();
        // The scroll positions of the job list and the sequencer pane are taken before Save As and
        // put back afterwards. Both windows are tested again then, since they may have gone
        // meanwhile.
        const int32_t top = strip ? strip->FirstVisible() : 0, offset = strip ? strip->Offset() : 0;
        CRollMainDlg* pane = RollMainDlg();
        const int32_t paneTop = pane ? pane->TopRow() : 0;
        saveAs(frame);
        if (strip && strip->GetSafeHwnd()) strip->EnsureVisible(top, offset, 1);
        if (pane && pane->GetSafeHwnd()) pane->EnsureVisible(paneTop, 0, true);
        // saveAs returns nothing, so whether the job was named is found by asking again.
        if (jobIsNew()) {  // Save As cancelled: the job stays as it is
            if (hostUnchecksButton()) frame->SetHostButtonState(kOnlineButton, true, false);
            tellTabs(false);
            switched = false;
        }
    }
    if (switched) {
        // 3: the event editor's field committed first; the run panel prepared.
        if (mode() == 1) {
            if (void* tabs = SequencerTabContainer())
                if (HWND editor = static_cast<HWND>(TundraTabPage(tabs, 0))) ::SendMessageA(editor, kPageLeft, 0, 0);
        } else if (mode() == 0) {
            frame->FocusModeView();
        }
        CJobRunPanel::Setup(nullptr, 0);
        // The state is still the old one here: off-line means the request is to go on-line.
        if (!online()) {  // 4: on
            ::SetCursor(theAppState.m_hArrowCursor);
            handBackEditedPage();
            frame->RemoveCutFiles();
            // Set before the dialog runs, so code called during the save already sees the job as
            // on-line.
            setOnline(1);
            CgTakeRequest cue;
            std::memset(&cue, 0, sizeof cue);
            SendPageEngineCommand(993, LPARAM(&cue));
            // The event bar's idle update is held off during the dialog, and in mode 1 its
            // sequencer flags as well. Each is turned on again afterwards, whatever the outcome.
            eventBarUpdates(true, false, false);
            if (mode() == 1) eventBarUpdates(false, true, false);
            g_bOnlineDialogRunning = 1;
            bool aborted = false;
            const intptr_t ended = runOnlineSave(frame, &aborted);
            eventBarUpdates(true, false, true);
            // All three must hold to stay on-line: an IDOK end, no abort, and a state that nothing
            // cleared during the dialog. IDOK with aborted set, for instance, still goes back
            // off-line and frees the buffers.
            if (ended != IDOK || aborted || !online()) {
                setOnline(0);
                JobFreeAllLockedBuffers();
            }
            if (mode() == 1) {
                eventBarUpdates(false, true, true);
                if (CRollEventBar* bar = eventBar()) bar->m_partialRepaint = 0;
            }
            g_bOnlineDialogRunning = 0;
        } else {  // 5: off
            setOnline(0);
            JobFreeAllLockedBuffers();
        }
        if (CRollEventBar* bar = eventBar()) bar->m_partialRepaint = 0;  // 6
        if (JobPane* p = Job().Pane()) p->Repaint();
        if (CJobAction* take = CurrentTakePage()) take->ShowInEditor(0);
        if (mode() == 0) frame->FocusModeView();
    }
    // 7: the run panel, the button and the tabs follow the state.
    g_armed = g_onlineMode;
    if (CJobRunPanelDlg* p = panel()) p->EnableControls();
    // For host types outside hostUnchecksButton the button is pressed on-line but left untouched
    // off-line.
    if (online()) frame->SetHostButtonState(kOnlineButton, true, true);
    else if (hostUnchecksButton()) frame->SetHostButtonState(kOnlineButton, true, false);
    if (!online()) frame->RedrawWindow();
    tellTabs(true);
    if (!online()) g_bOnlineToggleRequest = 0;
    // 8
    if (mode() == 0) frame->FocusModeView();
    else if (mode() == 1) {
        // In mode 1 the run panel's entry is enabled only on-line and with a panel window;
        // otherwise the mode's view takes the focus.
        if (CJobRunPanelDlg* p = panel(); p && online()) p->EnableEntry(1);
        else frame->FocusModeView();
    }
    if (!online()) {  // 9
        // Cleared after the delete because this step runs on each pass that ends off-line; a stale
        // pointer would be deleted twice.
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
        if (RunLogOpen()) CloseRunLog();
    }
    if (CJobList* strip = ProgramJobList(); strip && strip->GetSafeHwnd()) {  // 10
        // Done even after a cancelled naming, since the tests above guard only the switch itself.
        strip->Rebuild(1, 0, 1);
        strip->UpdateScrollBar();
        strip->InvalidateItems();
    }
}
