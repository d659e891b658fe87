// The effect tab of the current page's event type shown, the others hidden;
// and the mode switch's hooks that the engine window can fill now.
#include <windows.h>

#include "edit_mode_switch.h"
#include "layout_rec.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"

namespace {

constexpr int kEventTypes = 6;

void quickEditFillText() {
    if (CgEngineHooks().quickEditFillText) CgEngineHooks().quickEditFillText();
}

}  // namespace

void EffectTabsShowCurrent() { EventShowTypePanel(CgCurrentLayout()); }

void EventShowTypePanel(LAYOUT_REC* page) {
    if (!page) return;
    HWND shown = nullptr;
    for (int type = 0; type < kEventTypes; ++type)
        if (HWND tab = static_cast<HWND>(EffectTabWindow(type))) {
            ShowWindow(tab, type == page->pTYPE ? SW_SHOW : SW_HIDE);
            if (type == page->pTYPE) shown = tab;
        }
    if (shown) SendMessageA(shown, WM_COMMAND, 1215, 0);  // the shown tab reads the page again
}

namespace {

const bool g_installed = [] {
    EditModeSwitchHooks& h = EditModeSwitchHooksGet();
    h.effectTabsShowCurrent = EffectTabsShowCurrent;
    h.eventSetType = EventSetType;
    h.quickEditFillText = quickEditFillText;
    return true;
}();

}  // namespace
