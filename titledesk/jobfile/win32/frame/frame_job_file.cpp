// The main frame's job file members: Save, Save As, the load of a job database and
// the cut list, over the job file operations, with the frame's own boxes, progress
// window, page engine commands and change marks.
#include <string.h>
#include "app/win32/app_state.h"
#include "app/win32/progress_dlg.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "jobfile/online_names.h"
#include "jobfile/win32/job_file_ops.h"

namespace {

// What the job file operations show and ask, in the frame.
class FrameJobFileUi : public JobFileUi {
public:
    explicit FrameJobFileUi(CMainFrame* frame) : m_frame(frame) {}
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
    intptr_t PageEngineCommand(int id, intptr_t argument) override { return SendPageEngineCommand(UINT(id), argument); }
    void MainCommand(int id, intptr_t argument) override { m_frame->SendMessage(WM_COMMAND, WPARAM(id), argument); }
    // The host link reports no failure of its own; the hand-over counts as taken.
    bool HandTitleToHost() override
    {
        PublishToHost(m_frame, 0);
        return true;
    }
    int AppMode() override { return theAppState.m_nMode; }
    ~FrameJobFileUi() override { ProgressClose(); }

private:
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
