#include "joblist/win32/job_list_links.h"

#include "playout/playout.h"
#include "sequencer/roll_event_bar.h"

namespace {
JobListLinks s_defaults;
JobListLinks* s_links = nullptr;
}  // namespace

void JobListLinks::RunJob(CJobAction* line, int mode) { CJobRunPanel::RunJob(line, mode); }
void JobListLinks::Setup(CJobAction* line, int mode) { CJobRunPanel::Setup(line, mode); }
void JobListLinks::SequencerLineStep(int step)
{
    CRollEventBar* bar = RollEventBar();
    if (!bar || !bar->m_hWnd) return;
    if (step < 0) bar->OnLineUp();
    else bar->OnLineDown();
}

JobListLinks& JobListLinksNow() { return s_links ? *s_links : s_defaults; }
void JobListInstallLinks(JobListLinks* links) { s_links = links; }
