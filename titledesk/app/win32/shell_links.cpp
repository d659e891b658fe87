/*
 * Finds the main frame's control bar 502 and casts it to the type the caller needs, giving null
 * when the frame, its window or the bar is missing.
 */
#include "app/win32/shell_links.h"

#include "classlib.h"
#include "joblist/win32/job_list.h"
#include "playout/playout.h"

namespace {
const UINT kJobListBar = 502;

CControlBar* jobListBar() {
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame || !frame->GetSafeHwnd()) return nullptr;
    return frame->GetControlBar(kJobListBar);
}
}  // namespace

JobListStrip* ProgramJobStrip() { return dynamic_cast<JobListStrip*>(jobListBar()); }

CJobList* ProgramJobList() { return dynamic_cast<CJobList*>(jobListBar()); }

void ReleaseRunClock() {
    delete g_runTimeSource;
    g_runTimeSource = nullptr;
}
