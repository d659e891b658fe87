/*
 * Gives the strip one access point to the rest of the program, answering from do-nothing defaults
 * until real links are installed, while takes, cues and line steps have working base versions that
 * go to the run panel and the sequencer's bar.
 */
#include "joblist/win32/job_list_links.h"

#include "playout/playout.h"
#include "sequencer/roll_event_bar.h"

namespace {
// A program without a frame: no windows, switches off, no new job.
class NoFrameLinks : public JobListLinks {
public:
    HWND CgViewWindow() override { return nullptr; }
    void FocusCgEditorBar() override {}
    HWND ScrapBookWindow() override { return nullptr; }
    bool FxBarVisible() override { return false; }
    LRESULT FxDialogCommand(UINT, LPARAM) override { return 0; }
    bool LiveView() override { return false; }
    bool LivePreview() override { return false; }
    void SetFrameTitle() override {}
    void SaveOnlineFiles() override {}
    void ScrapbookNotify(int, void*) override {}
    bool NewJob() override { return false; }
    HWND RunPanelWindow() override { return nullptr; }
    bool StoreViewExists() override { return false; }
    void RunPanelPreview() override {}
};
NoFrameLinks s_defaults;
JobListLinks* s_links = nullptr;
}  // namespace

void JobListLinks::RunJob(CJobAction* line, int mode) { CJobRunPanel::RunJob(line, mode); }
void JobListLinks::Setup(CJobAction* line, int mode) { CJobRunPanel::Setup(line, mode); }
// Does nothing without a bar window. A negative step goes up; zero and positive steps go down.
void JobListLinks::SequencerLineStep(int step)
{
    CRollEventBar* bar = RollEventBar();
    if (!bar || !bar->m_hWnd) return;
    if (step < 0) bar->OnLineUp();
    else bar->OnLineDown();
}

JobListLinks& JobListLinksNow() { return s_links ? *s_links : s_defaults; }
// Just the pointer is stored, so the installed object must outlive its use here or be replaced by
// null first.
void JobListInstallLinks(JobListLinks* links) { s_links = links; }
