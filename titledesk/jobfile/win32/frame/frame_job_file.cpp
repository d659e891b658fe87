// The main frame's job file members: Save, Save As, the load of a job database and
// the cut list, over the job file operations, with the frame's own boxes, progress
// window, page engine commands and change marks.
#include <string.h>
#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/progress_dlg.h"
#include "app/win32/titler_app.h"
#include "cg_engine.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "hostlink/win32/host_link.h"
#include "hwb32.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "jobfile/job_format.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/job_file_dialog.h"
#include "jobfile/win32/job_file_ops.h"
#include "frame/win32/title_import.h"
#include "jobfile/win32/recent_menus.h"
#include "joblist/win32/job_list.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "frame/win32/sequencer_pages.h"
#include "tundra32_files.h"
#include "views/win32/frame/engine_services.h"

namespace {

bool InSequencer() { return theAppState.m_nMode == 1; }

// The sequencer pane while it is shown.
CRollMainDlg* ShownPane()
{
    CRollMainDlg* pane = RollMainDlg();
    return pane && pane->m_hWnd && ::IsWindowVisible(pane->m_hWnd) ? pane : nullptr;
}

// The current line shown again in the sequencer's event bar.
void RefreshCurrentLine()
{
    if (!JobHostInstalled())
        return;
    if (CJobAction* line = CurrentJobAction())
        line->ShowInEditor(1);
}

// What the job file operations show and ask, in the frame.
class FrameJobFileUi : public JobFileUi {
public:
    // The job file operations go by the program's host type.
    explicit FrameJobFileUi(CMainFrame* frame) : m_frame(frame) { JobSettings().hostType = theAppState.m_nHostType; }
    int Box(const char* text, uint32_t style) override
    {
        JobSettings().mainFrame = m_frame->GetSafeHwnd();
        snprintf(JobSettings().productTitle, sizeof JobSettings().productTitle, "%s", theAppState.m_szProduct);
        return JobFileUi::Box(text, style);
    }
    void ProgressOpen(int32_t total, const char* status) override
    {
        ProgressClose();
        m_progress = new CProgressDlg("PACIFY", m_frame);
        if (!m_progress->GetSafeHwnd()) {
            delete m_progress;
            m_progress = nullptr;
            return;
        }
        g_pProgressDlg = m_progress;
        m_progress->SetProgress(0, total);
        ProgressStatus(status);
    }
    void ProgressStatus(const char* status) override
    {
        if (m_progress)
            m_progress->SetDlgItemText(212, status);
    }
    void ProgressClose() override
    {
        if (!m_progress)
            return;
        m_progress->DestroyWindow();
        delete m_progress;
        m_progress = nullptr;
        g_pProgressDlg = nullptr;
    }
    void SetWaitCursor(bool wait) override { ::SetCursor(::LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW)); }
    void StoreEdit(int force) override
    {
        if (theAppState.m_nMode == 0)
            SendPageEngineCommand(999, force);
        else if (theAppState.m_nMode == 2)
            FxDialogCommand(WM_COMMAND, 999, force);
    }
    void SaveOnlineFiles() override { ::SaveOnlineFiles(m_frame); }
    void ClearChangeMarks() override
    {
        JobFileUi::ClearChangeMarks();
        ::ClearChangeMarks(m_frame);
    }
    void SetFrameTitle() override { m_frame->SetFrameTitle(1); }
    void WriteDirectories() override { SaveDirectories(); }
    // The strip's and the pane's positions back at the first line.
    void ResetViews() override
    {
        if (CJobList* strip = Strip())
            strip->SetPosition(1, 0, 1);
        if (CRollMainDlg* pane = RollMainDlg()) {
            pane->SetTopRow(0);
            pane->m_selectedPos = 1;
        }
    }
    void UpdateViews() override
    {
        if (CJobList* strip = Strip())
            strip->UpdateScrollBar();
        if (!InSequencer())
            return;
        if (CRollMainDlg* pane = ShownPane()) {
            RefreshCurrentLine();
            pane->UpdateScrollBar();
            pane->RepaintNow();
        }
    }
    void ShowLoadedPage() override
    {
        if (theAppState.m_nMode == 0) {
            if (NeedsEmptyPage())
                SendPageEngineCommand(999, 1);
        } else if (InSequencer()) {
            // The event bar's combo 257 takes record 9's value as its selection.
            int32_t value = 0;
            if (CRollEventBar* bar = FrameEventBar(0); bar && bar->m_hWnd &&
                JobFileReadInto(kJobKeyFormatVersion, &value, 4))
                bar->SetListSelection(257, value);
            if (CRollMainDlg* pane = ShownPane())
                pane->RepaintNow();
            RefreshCurrentLine();
        }
    }
    void RunPanelReload() override
    {
        if (JobHostInstalled())
            Job().RunPanelReload();
    }
    bool IsOldLayout(const void* page) override { return page && !CgIsLayoutVersion5(page); }
    bool OnlineFilesChanged() override { return JobHostInstalled() && JobGetChangeState() == 2; }
    void ReleaseToolButton(int index) override { m_frame->SetHostButtonState(index, true, false); }
    // The host's background picture, and for the host types that keep them with it
    // (11 always), the received title file names.
    void FreeHostCopies() override
    {
        const int host = theAppState.m_nHostType;
        const bool held = !g_pHostBackground.empty();
        if (held) {
            std::vector<uint32_t>().swap(g_pHostBackground);
            SendPageEngineCommand(889, 0);
        }
        switch (host) {
        case 11:
            FreeReceivedFileList();
            break;
        case 12: case 14: case 15: case 18: case 19: case 21:
            if (held)
                FreeReceivedFileList();
            break;
        }
    }
    void InsertLineAfterCurrent() override { m_frame->InsertLineAfterCurrent(); }
    // The page engine's event length of a stored page (a whole page record only);
    // the take line's page in the CG editor gets it too, so that the editor's next
    // store into the line keeps it.
    void SetPageEventLength(void* page, double frames) override
    {
        if (!page || JobHeapSize(page) < size_t(CgGetLayoutSize()))
            return;
        CgSetEventSpeed(static_cast<LAYOUT_REC*>(page), frames);
        CJobAction* take = JobHostInstalled() ? CurrentTakePage() : nullptr;
        if (theAppState.m_nMode == 0 && take && take->m_mainBlock == page)
            CgSetEventSpeed(nullptr, frames);
    }
    void SetVideoFormat(CJobAction* line, int eventType) override { ::SetPageEventType(line, eventType); }
    void RedrawLine(CJobAction* line) override
    {
        if (!line || !InSequencer())
            return;
        if (CRollMainDlg* pane = ShownPane())
            pane->RepaintNow();
    }
    intptr_t PageEngineCommand(int id, intptr_t argument) override { return SendPageEngineCommand(UINT(id), argument); }
    void MainCommand(int id, intptr_t argument) override { m_frame->SendMessage(WM_COMMAND, WPARAM(id), argument); }
    // The host link reports no failure of its own; the hand-over counts as taken.
    bool HandTitleToHost() override
    {
        PublishToHost(m_frame, 0);
        return true;
    }
    int AppMode() override { return theAppState.m_nMode; }
    void SwitchMode(int mode, int flag) override
    {
        if (CTitlerApp* app = dynamic_cast<CTitlerApp*>(AfxGetApp()))
            app->SwitchMode(mode, flag);
    }
    void RecentJobsChanged() override { m_frame->FillRecentJobsMenus(); }
    void Redraw() override
    {
        m_frame->ShowWindow(SW_SHOW);
        m_frame->UpdateWindow();
    }
    void DispatchPending() override
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    void FocusModeView() override { m_frame->FocusModeView(); }
    void ScrapBookSaved() override { SB_TagAsSaved(0, 0); }
    void ClientMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        ::SendMessageA(m_frame->m_hWndMDIClient, message, wParam, lParam);
    }
    bool AskAnimationFile(char* path, size_t size) override
    {
        CFileDialog dialog(TRUE, nullptr, "*.kaf", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Animation (*.KAF)|*.KAF||",
                           nullptr);
        if (dialog.DoModal() != IDOK)
            return false;
        snprintf(path, size, "%s", (LPCSTR)dialog.GetPathName());
        return true;
    }
    bool AskTitleFiles(bool cgr, bool multiple, char* buffer, size_t size) override
    {
        TundraFileRequest request = {};
        request.ofn.lStructSize = sizeof request.ofn;
        request.ofn.hwndOwner = m_frame->GetSafeHwnd();
        request.ofn.lpstrFilter = cgr ? "Velmora (*.CGR)\0*.CGR\0" : "Velmora (*.QCG)\0*.QCG\0";
        request.ofn.lpstrFile = buffer;
        request.ofn.nMaxFile = DWORD(size);
        request.ofn.lpstrTitle = cgr ? "Import CGR" : "Import QCG";
        request.ofn.lpfnHook = &NoHook;
        request.ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                            (multiple ? OFN_ALLOWMULTISELECT : 0);
        return TundraOpenFileDialog(&request) != 0;
    }
    void ImportTitleFile(bool cgr, const char* path) override
    {
        ::ImportTitleFile(m_frame, path, 0, cgr ? TitleFileKind::Cgr : TitleFileKind::Qcg);
    }
    // The title dialogs' open-file hook does nothing.
    static UINT_PTR CALLBACK NoHook(HWND, UINT, WPARAM, LPARAM) { return 0; }
    ~FrameJobFileUi() override { ProgressClose(); }

private:
    CJobList* Strip() { return dynamic_cast<CJobList*>(m_frame->GetControlBar(502)); }
    // After a load in CG mode: the take line (a header line standing for its event's
    // first content line) already shows a page of its own when it is a layout line
    // with a page or a content line of another kind; otherwise the editor is given an
    // empty page when event 1, its first content line or that line's page is missing.
    static bool NeedsEmptyPage()
    {
        if (!JobHostInstalled())
            return false;
        CJobAction* line = CurrentTakePage();
        if (line && line->m_kind == 15)
            line = line->m_next;
        if (line && ((line->m_kind == 14 && line->m_mainBlock) || line->m_kind != 14))
            return false;
        CJobEvent* first = JobFindEventById(1);
        CJobAction* content = first && first->m_firstLine ? first->m_firstLine->m_next : nullptr;
        return !first || !content || (content->m_kind == 14 && !content->m_mainBlock);
    }
    CMainFrame* m_frame;
    CProgressDlg* m_progress = nullptr;
};

}  // namespace

void CMainFrame::SaveJobFile()
{
    FrameJobFileUi ui(this);
    JobSaveFile(ui);
}

void CMainFrame::OnFileSaveAs()
{
    FrameJobFileUi ui(this);
    JobSaveAs(ui);
}

void CMainFrame::InvokeSaveAs() { SendMessage(WM_COMMAND, 32773, 0); }

void CMainFrame::AddCutFile(int32_t number) { JobAddCutFile(number); }

void CMainFrame::RemoveCutFiles() { JobRemoveCutFiles(); }

int CMainFrame::LoadJobDatabase(char* path, BOOL newJob)
{
    FrameJobFileUi ui(this);
    return JobLoadDatabase(ui, path, newJob != FALSE);
}

void CMainFrame::ReadJobRecords()
{
    FrameJobFileUi ui(this);
    JobReadRecords(ui);
}

void CMainFrame::OnFileNew() { NewJob(); }

BOOL CMainFrame::NewJob()
{
    FrameJobFileUi ui(this);
    return JobFileNew(ui) ? TRUE : FALSE;
}

void CMainFrame::OnFileSave()
{
    FrameJobFileUi ui(this);
    JobFileSaveCommand(ui);
}

int CMainFrame::QuerySaveJob(int force, int closing)
{
    FrameJobFileUi ui(this);
    return JobQuerySave(ui, force, closing);
}

void CMainFrame::OnFileDelete()
{
    FrameJobFileUi ui(this);
    JobFileDelete(ui);
}

void CMainFrame::OnEndSession(BOOL ending)
{
    FrameJobFileUi ui(this);
    JobEndSession(ui, ending != FALSE);
}

void CMainFrame::OnRecentJob(UINT id)
{
    // Nothing without the job popup in the frame's menu.
    if (!RecentMenuFindItemByText("&Playlist", nullptr, ::GetMenu(m_hWnd)))
        return;
    FrameJobFileUi ui(this);
    JobOpenRecentJob(ui, int(id));
}

void CMainFrame::AddRecentJob(const char* path, int)
{
    FrameJobFileUi ui(this);
    JobAddRecentJob(ui, path);
}

void CMainFrame::FillRecentJobsFileMenu()
{
    ::FillRecentJobsFileMenu(::GetMenu(m_hWnd), JobReadRecentJobs(JobSettings().hostType));
}

void CMainFrame::FillRecentJobsMenu(CMenu*)
{
    std::vector<HMENU> bars;
    for (CMenu* menu : g_modeMenus)
        if (menu && menu->m_hMenu)
            bars.push_back(menu->m_hMenu);
    ::FillRecentJobsMenus(bars, JobReadRecentJobs(JobSettings().hostType));
}

void CMainFrame::FillRecentJobsMenus()
{
    FillRecentJobsFileMenu();
    ::FillRecentJobsPopup(::GetMenu(m_hWnd), JobReadRecentJobs(JobSettings().hostType));
}

void CMainFrame::OpenInitialJob(BOOL crashRecovered)
{
    FrameJobFileUi ui(this);
    JobOpenInitialJob(ui, crashRecovered != FALSE);
}

BOOL CMainFrame::PromptJobFileName(BOOL open, char* path, int pathSize, char* title, int titleSize, BOOL deleteMode)
{
    return ::PromptJobFileName(open, path, size_t(pathSize), title, size_t(titleSize), deleteMode);
}

void CMainFrame::OnImportAnimation()
{
    FrameJobFileUi ui(this);
    JobImportAnimation(ui);
}

void CMainFrame::OnImportQcgTitle()
{
    FrameJobFileUi ui(this);
    JobImportTitles(ui, false);
}

void CMainFrame::OnImportCgr()
{
    FrameJobFileUi ui(this);
    JobImportTitles(ui, true);
}

void CMainFrame::OpenJobFile(BOOL haveName, const char* name)
{
    FrameJobFileUi ui(this);
    JobOpenJobFile(ui, haveName != FALSE, name);
}

void CMainFrame::OnFileOpen()
{
    OpenJobFile(FALSE, nullptr);
}
