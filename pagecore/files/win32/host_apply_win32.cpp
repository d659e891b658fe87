// The dialogs' apply notice, and the page copy the animation hand-off renders.
#include <windows.h>

#include "api/page_api.h"
#include "edit/animation_export.h"
#include "files/host_import.h"
#include "tundra32.h"
#include "window/engine/report.h"

// Posts WM_COMMAND 1215 with the value as the second parameter to the window.
void CgPostApplyCommand(void* window, intptr_t value) {
    if (window) PostMessageA(static_cast<HWND>(window), WM_COMMAND, CG_APPLY_COMMAND, LPARAM(value));
}

namespace {

// The kept page's question, Yes and No, over the host window.
int askOverHost(const char* question) {
    constexpr uint32_t kYesNoQuestion = 0x30000000u | MB_YESNO | MB_ICONQUESTION;
    return TundraMessageBox(CgHostWindow(), kYesNoQuestion, 0, "Pagecore.dll", question) == IDYES ? 1 : 0;
}
const bool g_askSet = (PageSetKeptAsk(askOverHost), true);

LAYOUT_REC* cloneForAnimation(LAYOUT_REC* page) { return PageApiCloneLayout(page, 0); }
const bool g_animationHooks = (AnimationHooks() = AnimationPageHooks{cloneForAnimation, PageApiFreeLayout}, true);
}  // namespace
