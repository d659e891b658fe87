/*
 * Adds a line after the strip's current one, either through an installed replacement or by
 * wrapping the strip's own insertion in page engine commands and rebuilding the strip afterwards.
 */
#include "online/frame_run_links.h"

#include "job/job_action.h"
#include "job/job_operations.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "playout/playout.h"

int32_t g_bOnlineToggleRequest = 0;
int32_t g_bQuietUpdate = 0;
void (*g_pfnInsertLineAfterCurrent)() = nullptr;

void InsertLineAfterCurrent()
{
    if (g_pfnInsertLineAfterCurrent) {
        g_pfnInsertLineAfterCurrent();
        return;
    }
    if (!JobHostInstalled())
        return;
    JobHost& h = Job();
    JobListLinks& links = JobListLinksNow();
    CJobList* strip = dynamic_cast<CJobList*>(h.Strip());
    if (h.VideoProcessorVersion() == 5200 && g_onlineMode)
        links.SaveOnlineFiles();
    const bool engine = strip && strip->EngineReady();
    const bool fx = h.AppMode() == 2;
    if (engine) {
        CJobAction* take = CurrentTakePage();
        // Force is 1 when there is no current page, it has no engine page or it was changed;
        // otherwise 0.
        const intptr_t force = !take || !take->PageForEngine() || take->m_changed ? 1 : 0;
        h.SendPageEngineCommand(999, force);
        if (fx)
            links.FxDialogCommand(999, force);
    }
    if (strip)
        strip->AddLineAfterCurrent(0, 1);
    // Sent after the insertion, so the engine works with the line that is current then.
    if (engine) {
        h.SendPageEngineCommand(999, 1);
        if (fx)
            links.FxDialogCommand(999, 1);
    }
    if (strip)
        strip->Rebuild(1, 0, 1);
}
