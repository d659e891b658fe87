// The event type of a page and the editor state it needs: the view's scroll
// bars and scrolling, the render origin, and the panel's event-type list.
// A Clock page gets its clock element and the object mode, with the warnings
// the settings ask for.
#include <windows.h>

#include <cstring>
#include <string>

#include "api/page_api.h"
#include "edit/win32/editor_host_win32.h"
#include "edit_update.h"
#include "effect_values.h"
#include "editor_host.h"
#include "editor_state.h"
#include "layout_runtime.h"
#include "window/playout/clock_element_edit.h"
#include "edit/draw_style_users.h"
#include "engine_settings.h"
#include "tundra32.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/engine/neighbour_hooks.h"
#include "window/playout/event_type.h"
#include "window/strings.h"
#include "wrenmix_view.h"

namespace {

constexpr int kTypeList = 1209;
constexpr int kTypes = 6;       // Still, Roll, Crawl, Reveal, Animation, Clock
constexpr int kListDisabled = 10;
HWND g_listFilled = nullptr;  // the list that holds the names (filled once)

HWND typeList() {
    EngineWindowState& e = CgEngine();
    return e.controlWindow ? GetDlgItem(static_cast<HWND>(e.controlWindow), kTypeList) : nullptr;
}

void fillList(HWND list) {
    if (g_listFilled == list || !list) return;
    char text[CG_STRING_BYTES];
    CgLoadString(nullptr, 2707, text);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The names one after the other, each ended by its semicolon.
    size_t n = std::strlen(text);
    TextSplitAtSemicolons(text);
    for (size_t at = 0; at < n;) {
        const char* name = text + at;
        size_t len = std::strlen(name);
        if (len) SendMessageA(list, CB_ADDSTRING, 0, LPARAM(name));
        at += len + 1;
    }
    g_listFilled = list;
}

// The view's bars and scrolling: a Roll scrolls vertically, a Crawl
// horizontally, every other type not at all.
void scrollBarsFor(LAYOUT_REC* page) {
    HWND view = static_cast<HWND>(CgEngine().viewWindow);
    const int type = page->pTYPE;
    const bool scrolls = type == 1 || type == 2;
    if (WrenWindowView* s = CgDisplaySurface()) WrenWindowViewScrolling(s, scrolls ? 1 : 0);
    if (!view) return;
    ShowScrollBar(view, SB_BOTH, FALSE);
    if (type == 1) ShowScrollBar(view, SB_VERT, TRUE);
    if (type == 2) ShowScrollBar(view, SB_HORZ, TRUE);
}

// A Clock page: its clock element, the object mode with the draw styles
// applied, and the clock warnings the settings ask for.
void setUpClock(LAYOUT_REC* page, int type) {
    EditBeginUpdate(0);
    ClockFindOrCreateElement(page, nullptr, nullptr);
    if (type >= 0) EditSetMode(2);
    EditApplyDrawStyleChange(page, -1);
    EditSelectDefaultTool(0);
    if (CgNeighbourHooks().refreshStyleButtons) CgNeighbourHooks().refreshStyleButtons(0xFFFFFFFFu, 1);
    else StyleButtonsRepaintAll(CgEngine().controlWindow);
    EditEndUpdate();
    const int16_t word = CgSettings().clockWarning;
    if (!word || !(word & 0x82)) return;
    char motion[CG_STRING_BYTES], oneClock[CG_STRING_BYTES];
    CgLoadString(nullptr, 2859, motion);
    CgLoadString(nullptr, 2860, oneClock);
    const std::string text = ClockWarningText(word, motion, oneClock);
    TundraMessageBox(CgEngine().hostMainWindow, CG_BOX_INFO, 30000, "Warning in pagecore.dll", text.c_str());
}

void installed(LAYOUT_REC* page, int type, int flag) { EventSetType(page, type, flag); }
const bool g_installed = (EditWindowLayer().setEventType = installed, true);

}  // namespace

int EventTypeToComboIndex(int type) { return type >= 0 && type < kTypes ? type : 0; }

std::string ClockWarningText(int16_t word, const char* motion, const char* oneClock) {
    std::string text;
    if (word & 0x02) text = motion;
    if ((word & 0xC0) > 0x40) {
        if (!text.empty()) text += "\n";
        text += oneClock;
    }
    return text;
}

void EventSetType(LAYOUT_REC* page, int type, int refresh) {
    EngineWindowState& e = CgEngine();
    page = CgPageOrCurrent(page);
    if (!page || e.panelOnly) return;
    // Before start-up there is no view or panel: only the type.
    if (!e.started) {
        if (type >= 0) page->pTYPE = uint16_t(type < kTypes || type == kListDisabled ? type : 0);
        return;
    }
    HWND list = typeList();
    fillList(list);
    const int old = page->pTYPE;
    if (type >= 0) page->pTYPE = uint16_t(type < kTypes || type == kListDisabled ? type : 0);
    const bool setUp = CgSettingsState().loaded != 0;
    if (type < 0 || page->pTYPE != old) {
        const bool current = page == CgCurrentLayout();
        if (current) {
            EditScrollToTop(page);
            int32_t x = 0, y = 0;
            EditGetRenderOrigin(page, &x, &y);
            EditHost().setScrollOrigin(page, x, y);
            // Reveal and Animation pages never scroll; the others once the
            // settings are read.
            const int t = page->pTYPE;
            if (setUp || t == EVENT_REVEAL || t == EVENT_ANIMATION) scrollBarsFor(page);
        }
        if (page->pTYPE == EVENT_CLOCK && setUp) setUpClock(page, type);
        // A page that stops being a Clock loses its clock elements.
        if (refresh && old == EVENT_CLOCK && page->pTYPE != EVENT_CLOCK) ClockRemoveElements(page);
        if (setUp && e.viewWindow) UpdateWindow(static_cast<HWND>(e.viewWindow));
    }
    if (refresh) EditRefreshPage(page, REFRESH_BACKDROP);
    if (type >= 0 && (page->pTYPE == EVENT_CLOCK || old == EVENT_CLOCK)) {
        // The attribute panel is the engine panel (its attribute buttons 1040-1044).
        if (HWND panel = static_cast<HWND>(CgHostCommands().panel)) SendMessageA(panel, WM_COMMAND, 1205, 0);
    }
    if (list) {
        if (page->pTYPE == kListDisabled) {
            SendMessageA(list, CB_SETCURSEL, 0, 0);
            EnableWindow(list, FALSE);
        } else {
            EnableWindow(list, TRUE);
            SendMessageA(list, CB_SETCURSEL, WPARAM(EventTypeToComboIndex(page->pTYPE)), 0);
        }
        SendMessageA(list, CB_SETEXTENDEDUI, FALSE, 0);
    }
    EventShowTypePanel(page);
}

void EventSetTypeAndMark(LAYOUT_REC* page, int type) {
    page = CgPageOrCurrent(page);
    if (!page) return;
    const bool temporary = !LayoutGetWorkBlock(page) && LayoutAllocWorkBlock(page);
    EventSetType(page, type, 0);
    if (temporary) LayoutFreeWorkBlock(page);
    ++page->hookWord;
}
