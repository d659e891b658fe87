// The view page of the specs window ("CGGeneralSpecs"), the safe title area
// dialog, the job template update and find dialogs.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

intptr_t PageGeneralSpecsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgSafeTitleProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgUpdateJobProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DlgFindProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The baseline and left edge shown for the current text element: its own, plus
// the caret element's when several elements are picked and it is cross-linked.
int TEGetEffectiveBase(LAYOUT_REC* page);
int TEGetEffectiveLeft(LAYOUT_REC* page);

// What "Update Job Templates" hands the host window with WM_COMMAND 888: the
// update mask and, during the call only, the copy of the page.
struct UpdateJobRequest {
    uint32_t mask;
    LAYOUT_REC* pendingPage;
    int32_t pendingBytes;
};
UpdateJobRequest& CgUpdateJobRequest();

// The commands of the handler that open these dialogs (167 find, 369 update
// job); others go on to the handler that was installed before.
void GeneralSpecsInstallHooks();
