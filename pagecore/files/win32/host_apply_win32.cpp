// The dialogs' apply notice, and the page copy the animation hand-off renders.
#include <windows.h>

#include "api/page_api.h"
#include "edit/animation_export.h"
#include "files/host_import.h"

// Posts WM_COMMAND 1215 with the value as the second parameter to the window.
void CgPostApplyCommand(void* window, intptr_t value) {
    if (window) PostMessageA(static_cast<HWND>(window), WM_COMMAND, CG_APPLY_COMMAND, LPARAM(value));
}

namespace {
LAYOUT_REC* cloneForAnimation(LAYOUT_REC* page) { return PageApiCloneLayout(page, 0); }
const bool g_animationHooks = (AnimationHooks() = AnimationPageHooks{cloneForAnimation, PageApiFreeLayout}, true);
}  // namespace
