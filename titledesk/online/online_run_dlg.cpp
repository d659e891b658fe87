// The on-line run's dialog and its steps.
#include "online/online_run_dlg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "job/host_table.h"
#include "job/job_cell.h"
#include "job/job_effects.h"
#include "job/job_operations.h"
#include "job/job_playback.h"
#include "job/job_queries.h"
#include "online/frame_run_links.h"
#include "online/online_files.h"
#include "playout/online_list.h"
#include "playout/playout.h"
#include "jobfile/win32/job_file_ops.h"
#include "views/view_rules.h"
#include "app/win32/message_peek.h"

// Set in OnInitDialog and cleared by the destructor, so it is null before the dialog is
// initialised.
COnlineRunDlg* g_onlineRunDlg = nullptr;
// Allocated with malloc, so whoever takes the list must release it with free.
char* g_pszSavedFileList = nullptr;

std::string OnlineSavedFileList()
{
    // A std::string must not be built from a null pointer, so a missing list becomes an empty
    // text.
    return g_pszSavedFileList ? g_pszSavedFileList : "";
}

namespace {

const char kClipSection[] = "PRN_CLIP_UPDATE";

// The pending paint messages of the thread, so that the page numbers show between steps.
void PumpPaintMessages()
{
    DispatchPendingPaints();
}

// A header line stands for its event's first content line.
CJobAction* ContentLineFor(CJobAction* line)
{
    // If the event has no content line the header itself comes back, so a caller that needs
    // content must test the kind again, as Reselect does.
    if (line && !IsContentKind(line->m_kind) && line->m_event)
        if (CJobAction* first = line->m_event->FindNextContentAction(nullptr))
            return first;
    return line;
}

void ShowInJob(CJobAction* line, int redraw)
{
    if (!line)
        return;
    // Either view may be absent. With redraw 0 the pane is scrolled but not repainted here.
    if (JobListStrip* strip = Job().Strip())
        strip->EnsureVisible(JobLineOfAction(line), 0, redraw);
    if (JobPane* pane = Job().Pane()) {
        pane->ScrollToLine(line);
        if (redraw)
            pane->RepaintNow();
    }
}

CJobAction* FirstContentFrom(CJobEvent* e, CJobEvent** owner)
{
    // Events without content are passed over: with a bare header in the first event and content in
    // the second, the second event becomes the owner. The owner is null exactly when no line is
    // found.
    for (; e; e = e->m_next)
        if (CJobAction* a = e->FindNextContentAction(nullptr)) {
            *owner = e;
            return a;
        }
    *owner = nullptr;
    return nullptr;
}

// Lets UpdateClipList work on an INI file through the ClipListStore interface. A missing key reads
// as an empty text, and a value longer than 255 characters is cut by the buffer.
class ProfileClipList : public ClipListStore {
public:
    explicit ProfileClipList(const std::string& file) : m_file(file) {}
    std::string Read(const char* key) override
    {
        char value[256] = "";
        ::GetPrivateProfileStringA(kClipSection, key, "", value, sizeof value, m_file.c_str());
        return value;
    }
    void Write(const char* key, const char* value) override
    {
        ::WritePrivateProfileStringA(kClipSection, key, value, m_file.c_str());
    }
private:
    std::string m_file;
};

}  // namespace

std::string RxClipListPath()
{
    const char* work = getenv("TD_WORK_DIR");
    if (work && *work) {
        std::string p(work);
        if (p.back() != '\\' && p.back() != '/')
            p += '\\';
        return p + "rx.ini";
    }
    // A bare name is enough here, because the Windows profile calls look for a file without a path
    // in the Windows folder.
    return "rx.ini";
}

void UpdateRecorderClipList(const std::string& fileList)
{
    ProfileClipList rx(RxClipListPath());
    UpdateClipList(rx, fileList, [](const std::string& path) {
        ClipFacts f;
        // A listed path is traced back to its line by building each line's on-line path again and
        // comparing without regard to case. The first match wins: the break leaves the inner loop
        // and f.found ends the outer one.
        for (CJobEvent* e = Job().FirstEvent(); e && !f.found; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
                char file[260];
                int exists = 0;
                JobOnlineFileOutOfDate(0, a, file, &exists);
                // An empty file means that no path could be built for this line, so it cannot
                // match.
                if (file[0] && _stricmp(file, path.c_str()) == 0) {
                    const int type = Job().PageEventType(a->PageForEngine());
                    f.found = true;
                    f.roll = type == 1 || type == 2;
                    CJobCell* frames = a->FindCell(4);
                    // A line without cell 4 reports 0 frames.
                    f.frames = frames ? uint32_t(static_cast<CFramesCell*>(frames)->m_frames) : 0;
                    break;
                }
            }
        return f;
    });
    HWND recorder = ::FindWindowA("RX_STUDIO", nullptr);
    if (!recorder)
        recorder = ::FindWindowA("Reelbox", nullptr);
    // The notice is posted, not sent, so the run does not wait for the other program to handle it.
    if (recorder)
        ::PostMessageA(recorder, kRecorderNotice, 0, 0);
}

BEGIN_MESSAGE_MAP(COnlineRunDlg, CDialog)
END_MESSAGE_MAP()

COnlineRunDlg::COnlineRunDlg(LPCSTR templateName, CWnd* parent) : CDialog(templateName, parent)
{
    m_eventBar = Job().EventBar();
    // The line being edited is remembered before the run moves the selection; Reselect brings it
    // back at the end.
    m_reselect = CurrentTakePage();
    // A job without content leaves both members null. The views are then left alone, and the first
    // step goes straight to Finish.
    m_currentLine = FirstContentFrom(Job().FirstEvent(), &m_currentEvent);
    if (!m_currentLine)
        return;
    if (m_reselect)
        ShowInJob(m_reselect, 1);
    if (JobPane* pane = Job().Pane()) {
        // Both views start from the top of the job.
        if (JobListStrip* strip = Job().Strip())
            strip->EnsureVisible(1, 0, 1);
        pane->SetTopRow(0);
        pane->UpdateScrollBar();
        ClearScrollFlag();
        pane->RepaintNow();
    }
}

void COnlineRunDlg::ClearScrollFlag()
{
    if (m_eventBar)
        m_eventBar->SetPartialRepaint(false);
}

COnlineRunDlg::~COnlineRunDlg()
{
    // The pointer is cleared just when it is still this dialog's, so the end of one dialog cannot
    // drop another that has registered since.
    if (g_onlineRunDlg == this)
        g_onlineRunDlg = nullptr;
    // While this flag and refresh are set, JobOnlineFileOutOfDate reloads pages through their
    // hooks; clearing it keeps later checks from doing so.
    JobOnlineRun().inProgress = false;
}

int COnlineRunDlg::Ask(const char* text, const char* caption)
{
    return ::MessageBoxA(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION);
}

void COnlineRunDlg::HandOverSavedFiles(const std::string& list)
{
    // The main frame's pending list from now on; a list it has not taken yet is replaced.
    char* copy = static_cast<char*>(malloc(list.size() + 1));
    // The copy is made before the old list is freed, so without memory the pending list survives
    // and no notice is posted.
    if (!copy)
        return;
    memcpy(copy, list.c_str(), list.size() + 1);
    free(g_pszSavedFileList);
    g_pszSavedFileList = copy;
    Job().SetWaitCursor(true);
    // Posted, so the notice is handled later from the message queue, when g_pszSavedFileList
    // already holds the new list.
    Job().PostMainCommand(kSavedFileNotice);
}

BOOL COnlineRunDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_fileList.clear();
    m_abort = false;
    g_onlineRunDlg = this;
    JobOnlineRun().inProgress = true;
    CenterOverMainWindow();
    // m_refresh, m_saving and m_subtitle are read here, so they must be set before the dialog is
    // opened.
    JobOnlineRun().refresh = m_refresh;
    // A saving run starts itself: the posted command 1 reaches OnStart through WindowProc once
    // this method has returned. Otherwise just the texts are set here, and the run waits for that
    // command to come from elsewhere.
    if (m_saving) {
        char text[32];
        snprintf(text, sizeof text, "%ld",
                 long(m_currentLine ? JobContentIndexOf(m_currentLine->m_eventId, m_currentLine->m_lineNumber) : 1));
        ::SetDlgItemTextA(m_hWnd, kOnlineCurrentPage, text);
        snprintf(text, sizeof text, "%ld", long(JobCountContentItems()));
        ::SetDlgItemTextA(m_hWnd, kOnlineTotalPages, text);
        ::PostMessageA(m_hWnd, WM_COMMAND, 1, 0);
    } else {
        ::SetWindowTextA(m_hWnd, m_subtitle ? "Subtitle Import" : "Update Layouts");
        ::SetDlgItemTextA(m_hWnd, kOnlineStatusText, m_subtitle ? "Importing Subtitle Text" : "Updating Job Layouts");
    }
    return TRUE;
}

void COnlineRunDlg::CenterOverMainWindow()
{
    HWND main = static_cast<HWND>(Job().MainWindow());
    RECT w, p;
    if (!main || !::GetWindowRect(m_hWnd, &w) || !::GetWindowRect(main, &p))
        return;
    int32_t x, y;
    // Position alone is changed; size, stacking order and activation stay as they are.
    if (CenteredOver(p.left, p.top, p.right - p.left, p.bottom - p.top, w.right - w.left, w.bottom - w.top, &x, &y))
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void COnlineRunDlg::OnStart()
{
    if (m_subtitle) {
        // The import fills the lines from the job list's current one on.
        JobListStrip* strip = Job().Strip();
        if (strip) {
            // The strip's position is read before the lines are touched and set again below, so
            // the list keeps its place. m_pageCounter thus starts from the first visible line here
            // and goes up by one with each step.
            m_pageCounter = strip->FirstVisible();
            m_secondPosition = strip->Offset();
        }
        if (CJobAction* take = CurrentTakePage()) {
            m_currentLine = take;
            m_currentEvent = take->m_event;
            // The event's header line carries cell 23. The checked cast skips a missing cell or
            // one of another type.
            if (m_currentEvent && m_currentEvent->m_firstLine)
                if (auto* trigger = dynamic_cast<CValueCell*>(m_currentEvent->m_firstLine->FindCell(23)))
                    trigger->m_value = 3;  // Time Code
        }
        if (JobPane* pane = Job().Pane()) {
            if (strip)
                strip->SetPosition(m_pageCounter, m_secondPosition, m_pageCounter + m_secondPosition);
            if (m_currentLine)
                pane->ScrollToLine(m_currentLine);
            ClearScrollFlag();
            pane->RepaintNow();
        }
    }
    ::PostMessageA(m_hWnd, kOnlineStepMessage, 0, 0);
}

LRESULT COnlineRunDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both messages are caught before the base class. Command 1 equals IDOK and would otherwise
    // end in OnOK, which does nothing.
    if (message == kOnlineStepMessage) {
        RunOnlineUpdate();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 1) {
        OnStart();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Whether the page's own clip can be played: the store's image, a store record whose
// file is there, or a file of that path. The storage cell shows the answer.
void COnlineRunDlg::CheckOwnClip(CJobAction* line)
{
    JobHost& h = Job();
    const char* name = h.PageBackgroundClipName(line->PageForEngine());
    char clip[260];
    snprintf(clip, sizeof clip, "%s", name ? name : "");
    CStorageCell* cell = static_cast<CStorageCell*>(line->FindCell(22));
    // A pass is repeated only after a Yes to the retry question, and it starts by marking the clip
    // unavailable again, so each early return leaves that answer in the cell.
    for (;;) {
        if (cell)
            cell->m_clipAvailable = 0;
        if (!clip[0])
            return;
        bool available = false;
        if (h.StoreIsInStore(clip)) {
            available = true;
            if (cell)
                cell->m_notInStore = 0;
        } else {
            if (cell)
                cell->m_notInStore = 1;
            // A clip on CD stays marked unavailable, but the user is not asked about it.
            if (h.StoreIsOnCd(clip))
                return;
            // With a store record the store's own quick check decides; without one, the clip name
            // is tried as a file path.
            available = h.StoreGetRecord(clip) ? h.StoreQuickCheckIfAvail(clip) : h.FileExists(clip);
        }
        if (available) {
            if (cell)
                cell->m_clipAvailable = 1;
            return;
        }
        if (h.ScrapHasTmp(clip) || m_noMessages)
            return;
        char base[260];
        if (!h.StoreBaseName(clip, base, sizeof base))
            snprintf(base, sizeof base, "%s", clip);
        char text[400];
        snprintf(text, sizeof text, "The image %s is unavailable. Retry?\n", base);
        if (Ask(text, "Pixorel") == IDYES)
            continue;
        // A No here lasts for the rest of the run, because m_noMessages is a member: later missing
        // clips are marked but not reported.
        if (Ask("Continue displaying messages?", "Pixorel") == IDNO)
            m_noMessages = true;
        return;
    }
}

void COnlineRunDlg::RunOnlineUpdate()
{
    // An abort posts one more step of its own, which can arrive after Finish; it must not run the
    // end again.
    if (m_ended)
        return;
    // Either the job had no content line, or an abort cleared the event between two steps.
    if (!m_currentEvent || !m_currentLine) {
        Finish();
        return;
    }
    CJobAction* line = m_currentLine;
    if (JobListStrip* strip = Job().Strip())
        strip->EnsureVisible(JobLineOfAction(line), 0, 0);
    if (JobPane* pane = Job().Pane()) {
        pane->ScrollToLine(line);
        JobSelectAction(line->m_eventId, line->m_lineNumber);
    }
    ++m_pageCounter;
    if (m_saving) {
        char text[32];
        snprintf(text, sizeof text, "%ld", long(JobContentIndexOf(line->m_eventId, line->m_lineNumber)));
        ::SetDlgItemTextA(m_hWnd, kOnlineCurrentPage, text);
        // The subtitle import adds lines as it goes, so the total is shown as the number reached
        // so far.
        if (m_subtitle)
            ::SetDlgItemTextA(m_hWnd, kOnlineTotalPages, text);
        PumpPaintMessages();
    }

    char path[260];
    int exists = 0;
    // Renumber 0 lets text names stand. This call can also number the line, and in a refresh run
    // it reloads the page first.
    const int outOfDate = JobOnlineFileOutOfDate(0, line, path, &exists);
    if (outOfDate)
        line->m_onlineStale = 1;
    const bool stale = outOfDate != 0;
    // Free means that nothing is prepared for the line: no cue, no playback buffer, and not state
    // 2, which the branch below sets. A prepared line is done again just when it is marked stale,
    // and a refresh run does this work in on-line mode alone.
    const bool free = !line->m_onlineCueId && !line->m_playbackBuffer && line->m_onlineState != 2;
    const int storage = line->FindCell(22) ? PlayoutCellValue(line, 22, 0) : 0;
    if ((free || line->m_onlineStale) && (!m_refresh || g_onlineMode)) {
        // The insert line is set for the engine calls that follow and cleared after them, so it
        // does not outlast this block.
        g_jobCurrentInsertLine = line;
        // A current file is handed to the line by its path, for storage 1. Otherwise the page is
        // loaded from the host, except in a refresh run, where the check above has dealt with it,
        // and for storage 2, which uses its own clip.
        if (!stale && exists) {
            if (storage == 1)
                PlayoutSendToLine(line, 994, reinterpret_cast<intptr_t>(path));
        } else if (!m_refresh && storage != 2) {
            PlayoutSendToLine(line, kEngineLoadFromHost, 4);
        }
        if (storage == 1) {
            CgTakeRequest r;
            // Zeroed first, so the cue word read back below is 0 unless the call fills it in. A 0
            // leads to the branch for lines without a cue.
            memset(&r, 0, sizeof r);
            r.SetWord(CgTakeRequest::kKind, g_onlineMode ? 1 : 0x8001);
            r.SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
            r.SetWord(CgTakeRequest::kEffectClass, JobEffectTransitionCode(PlayoutCellValue(line, 2, 0)));
            PlayoutSendToLine(line, kEngineCue, reinterpret_cast<intptr_t>(&r));
            line->m_onlineCueId = r.Word(CgTakeRequest::kCue);
        }
        const int type = Job().HostType();
        JobSavePageRecord save{path, (type == 5 || type == 8 || type == 11 || type == 14) ? 1 : 2};
        // Three cases: storage 2 just has its clip checked and saves nothing; a line with a cue
        // goes back to state 0; a line without one gets its frame to the host if storage is 1, and
        // ends in state 2 with the file's path.
        if (storage == 2) {
            CheckOwnClip(line);
        } else if (line->m_onlineCueId) {
            line->m_onlineState = 0;
            if (stale || !exists) {
                PlayoutSendToLine(line, kEngineSavePage, reinterpret_cast<intptr_t>(&save));
                // The time is recorded right after the save, so that the next check finds the two
                // equal and leaves the line alone.
                JobRecordOnlineFile(path, line);
            }
        } else {
            line->m_onlineState = 1;
            if (storage == 1)
                PlayoutSendToLine(line, kEngineFrameToHost, 0);
            line->m_onlineState = 2;
            snprintf(line->m_onlineName, sizeof line->m_onlineName, "%s", path);
            if (stale || !exists) {
                PlayoutSendToLine(line, kEngineSavePage, reinterpret_cast<intptr_t>(&save));
                JobRecordOnlineFile(path, line);
            }
        }
        g_jobCurrentInsertLine = nullptr;
    }

    const int host = Job().HostType();
    // For hosts 2 and 3 a file that was already current is left out, so their list holds what was
    // missing or out of date. With host 2, a stale file is listed and a current one is not; other
    // hosts list both.
    if (!((host == 2 || host == 3) && !stale && exists) && path[0]) {
        char program[260] = "";
        // An empty name yields the program folder with a trailing backslash, which the loop
        // strips: "C:\app\" becomes "C:\app".
        MakeProgramPath(program, sizeof program);
        std::string dir(program);
        while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
            dir.pop_back();
        OnlineFileListAdd(&m_fileList, path, host, JobPaths().jobPath, dir.c_str());
    }

    // A confirmed abort clears m_currentEvent, so it must be polled before the event is used to
    // find the next line.
    if (PollAbort() && m_currentEvent) {
        CJobAction* next = m_currentEvent->FindNextContentAction(line);
        CJobEvent* owner = m_currentEvent;
        // When the event has no more content, the search goes on in the following events, and
        // owner moves along with the line found.
        if (!next)
            next = FirstContentFrom(m_currentEvent->m_next, &owner);
        if (!next && m_subtitle && !m_abort) {
            // The subtitle import fills lines as they come: one more after the job
            // list's current line, and the run takes the event up again at its end.
            CJobEvent* back = m_currentEvent;
            // The flag is up for this one call, so redraws are skipped for the added line and work
            // again for later job changes.
            g_bQuietUpdate = 1;
            InsertLineAfterCurrent();
            g_bQuietUpdate = 0;
            // Walks to the end of the event, so next is left on its last line.
            for (CJobAction* a = back->m_firstLine; a; a = a->m_next)
                next = a;
            owner = back;
        }
        m_currentLine = next;
        m_currentEvent = next ? owner : nullptr;
    }
    // Polled once more, so that a cancel made in the meantime ends the run now and not one line
    // later. One step is posted per line, which lets the message loop run in between.
    if (m_currentEvent && PollAbort()) {
        ::PostMessageA(m_hWnd, kOnlineStepMessage, 0, 0);
        return;
    }
    Finish();
}

void COnlineRunDlg::Finish()
{
    if (m_ended)
        return;
    // Set before any of the work below, so a step or a second call arriving meanwhile returns at
    // once.
    m_ended = true;
    if (!m_fileList.empty()) {
        const int host = Job().HostType();
        // Hosts 2 and 3 each have their own way of taking the list; for other hosts it is dropped.
        // An empty list sends no notice at all.
        if (host == 2)
            HandOverSavedFiles(m_fileList);
        else if (host == 3)
            UpdateRecorderClipList(m_fileList);
    }
    m_fileList.clear();
    ClearScrollFlag();
    if (JobPane* pane = Job().Pane())
        pane->Repaint();
    // When the job is being saved from a prompt, the edited line is not brought back into the
    // views or the engine.
    if (!JobFiles().savingFromPrompt)
        Reselect();
    if (m_hWnd)
        EndDialog(1);
}

// The line that was being edited comes back into the views, and in the CG and
// sequencer modes the engine takes its page up again (load, then store back).
void COnlineRunDlg::Reselect()
{
    // The remembered line may be a header, which is replaced by its event's first content line
    // where there is one.
    CJobAction* line = ContentLineFor(m_reselect);
    if (!line)
        return;
    JobHost& h = Job();
    h.SetWaitCursor(true);
    ShowInJob(line, 1);
    const int mode = h.AppMode();
    if (IsContentKind(line->m_kind) && line->m_sendHook && (mode == 0 || mode == 1)) {
        g_jobCurrentInsertLine = line;
        // The load has to come before the store back, which would otherwise return whatever page
        // the engine last held during the run.
        PlayoutSendToLine(line, kEngineLoadFromHost, 0);
        // Its files are current now: storing the page back must not prepare them again.
        JobSetOnlineChangeTracking(false);
        PlayoutSendToLine(line, kEngineFlushToHost, 0);
        JobSetOnlineChangeTracking(true);
        g_jobCurrentInsertLine = nullptr;
    }
    h.SetWaitCursor(false);
}

bool COnlineRunDlg::PollAbort()
{
    MSG m;
    bool asked = false;
    // The press is taken out of the queue, so it counts as a request to stop and does not reach
    // the window it was meant for.
    if (PeekMessageNoQuit(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN)) {
        // The command is looked at without removing it, because its id decides whether it may be
        // taken. If another command is first in the queue, it stays there and nothing is asked.
        asked = true;
    } else if (PeekMessageNoQuit(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) && LOWORD(m.wParam) == IDCANCEL) {
        // Only Cancel is taken: the program's own posted commands wait for the run.
        PeekMessageNoQuit(&m, nullptr, WM_COMMAND, WM_COMMAND);
        asked = true;
    }
    if (asked) {
        OnCancel();
        if (m_hWnd)
            ::UpdateWindow(m_hWnd);
    }
    // The result tells whether the run still has an event, not whether the user asked: after a No
    // to the abort question it is still true.
    return m_currentEvent != nullptr;
}

void COnlineRunDlg::OnCancel()
{
    // After a confirmed abort, further requests are ignored, so the question does not come up
    // again while the run winds down.
    if (m_abort)
        return;
    MSG m;
    // Characters typed before the question are thrown away, so that they do not carry over into
    // the box.
    while (PeekMessageNoQuit(&m, nullptr, WM_CHAR, WM_CHAR)) {
    }
    const bool yes = Ask("Are You Sure", "Abort Show") == IDYES;
    if (yes) {
        // The dialog is not closed here. With the event gone, PollAbort returns false and the
        // running step goes on to Finish, which ends the dialog.
        m_currentEvent = nullptr;
        m_abort = true;
        Job().ClearStartRequest();
        g_onlineMode = 0;
    }
    // The list and the pane are redrawn after either answer, since the question box may have
    // covered them.
    if (JobListStrip* strip = Job().Strip())
        strip->InvalidateItems(0);
    if (JobPane* pane = Job().Pane())
        pane->RepaintNow();
    // Needed when Cancel arrives while no step is running or queued: this step finds no event and
    // calls Finish. If the run has ended by then, m_ended makes it do nothing.
    if (yes)
        ::PostMessageA(m_hWnd, kOnlineStepMessage, 0, 0);
}
