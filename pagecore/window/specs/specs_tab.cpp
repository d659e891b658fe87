// The specs window: a tab container with the engine's property pages,
// chosen by the start-up flags; command 365 makes it when there is none.
#include <windows.h>

#include "stylepages/style_page_ids.h"
#include "stylepages/win32/style_pages.h"
#include "tundra32_tabs.h"
#include "window/commands/commands.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "engine_settings.h"
#include "window/specs/general_specs.h"
#include "window/grab/image_filter_dialog.h"
#include "window/host/library_requests.h"
#include "window/grab/maps.h"
#include "window/grab/newsedit_pages.h"
#include "window/specs/size_page.h"
#include "window/specs/specs_tab.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"

namespace {

// The dialog procedure CgCreateSpecsTabWindow drives the window's life: its initialisation message
// fills a tab container with the pages SpecsTabPlan lists, and its close or destroy message takes
// the container down. The container handle stays in g_container, while its window is published in
// the engine state, where the command handler and SpecsShowBackgroundPage look for it. A static
// initialiser enters the command and engine hooks and keeps the earlier dialog handler for the ids
// this one does not take.
enum : uint32_t { START_FULL = 0x1, START_DATA_SOURCE = 0x100000 };
enum : UINT { TAB_SELECT = 0x464, TAB_ACCELERATORS = 0x479 };
// 5 is the background page's place in the full plan, counted from 0: general 0, size 1, colour 2,
// styles 3, logo 4, background 5. A page put ahead of it in SpecsTabPlan shifts this number.
enum : int { BACKGROUND_PAGE = 5, HOST_TEMPLATE = 11092 };

void* g_container = nullptr;


intptr_t colourTexture(void* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return PageColourTextureProc(static_cast<HWND>(w), m, wp, lp);
}

void build(HWND parent) {
    EngineWindowState& e = CgEngine();
    g_container = TundraTabCreate(parent, CgModuleInstance(), " ", 0, 0, 0, 0x30, 0);
    if (!g_container) return;
    // The full plan fills all 8 entries, so a further page needs a larger array here and in
    // SpecsTabPlan's signature.
    SpecsTabEntry pages[8];
    const int n = SpecsTabPlan(e.options, CgSettingsState().nqlTags, pages);
    for (int i = 0; i < n; ++i) {
        char text[CG_STRING_BYTES];
        char* title = CgLoadString(nullptr, uint32_t(pages[i].titleId), text);
        void* procedure = reinterpret_cast<void*>(pages[i].procedure);
        if (pages[i].withValue)
            TundraTabAddPageValue(g_container, title, CgModuleInstance(), pages[i].templateName, procedure, 1, 0);
        else
            TundraTabAddPage(g_container, title, CgModuleInstance(), pages[i].templateName, procedure, 0, 0, 0);
    }
    TundraTabSelect(g_container, 1);
    e.specsTabWindow = TundraTabWindow(g_container);
    // The accelerator table is a resource of the host, not of the engine module. Without a host
    // instance the tab window is sent a null table.
    HACCEL keys = e.hostInstance ? LoadAcceleratorsA(static_cast<HINSTANCE>(e.hostInstance), "IDR_GLOBAL_TAB") : nullptr;
    if (e.specsTabWindow)
        SendMessageA(static_cast<HWND>(e.specsTabWindow), TAB_ACCELERATORS, WPARAM(keys), LPARAM(e.hostMainWindow));
}

void close() {
    SpecsDestroyPageWindows();
    if (g_container) {
        // The global is cleared before the container is destroyed. WM_CLOSE and WM_DESTROY can
        // both lead here, and the second call then finds nothing to destroy.
        void* c = g_container;
        g_container = nullptr;
        // The command handler must not reach a window that is going.
        if (CgEngine().specsTabWindow == TundraTabWindow(c)) CgEngine().specsTabWindow = nullptr;
        TundraTabDestroy(c);
    }
}

// Command 365: the window as a modeless dialog of the host when there is none.
intptr_t (*g_previousDialogCommand)(LAYOUT_REC*, void*, uint32_t, uint32_t, intptr_t) = nullptr;

intptr_t dialogCommand(LAYOUT_REC* p, void* window, uint32_t id, uint32_t code, intptr_t lParam) {
    if (id != 365) return g_previousDialogCommand ? g_previousDialogCommand(p, window, id, code, lParam) : 1;
    EngineWindowState& e = CgEngine();
    // IsWindow weeds out a stale handle, so a window that has gone does not block a new one. An
    // existing window is left as it is.
    if (e.specsTabWindow && IsWindow(static_cast<HWND>(e.specsTabWindow))) return 1;
    HWND owner = static_cast<HWND>(e.hostMainWindow ? e.hostMainWindow : window);
    // WM_INITDIALOG arrives inside this call, so build has already run when it returns.
    HWND w = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(HOST_TEMPLATE), owner,
                                reinterpret_cast<DLGPROC>(CgCreateSpecsTabWindow), 0);
    if (w) ShowWindow(w, SW_SHOW);
    return 1;
}

const bool g_installed = [] {
    CommandSeams& s = CgCommandSeams();
    // Without this comparison the handler could be saved as its own predecessor, and every id but
    // 365 would recurse without end.
    if (s.dialogCommand != dialogCommand) {
        g_previousDialogCommand = s.dialogCommand;
        s.dialogCommand = dialogCommand;
    }
    s.openBackgroundPage = SpecsShowBackgroundPage;
    CgEngineHooks().destroyPageWindows = SpecsDestroyPageWindows;
    return true;
}();

}  // namespace

int SpecsTabPlan(uint32_t options, int nqlTags, SpecsTabEntry out[8]) {
    const SpecsPageHooks& h = SpecsHooks();
    const char* host = MAKEINTRESOURCEA(HOST_TEMPLATE);
    if (!(options & START_FULL)) {
        out[0] = {"CGPreviewSpecs", 534, nullptr, false};  // the module holds no such template
        return 1;
    }
    // Options 0x100001 put CGDATASOURCE in seventh place whatever nqlTags is. Options 0x1 put
    // CGNewsEdit_2 there for nqlTags 1 and CGNewsEdit for other values.
    int n = 0;
    out[n++] = {"CGGeneralSpecs", 535, PageGeneralSpecsProc, false};
    out[n++] = {host, 536, PageTypeSpecsProc, false};
    out[n++] = {host, 538, colourTexture, false};
    out[n++] = {"CGStyles", 539, PageStylesProc, false};
    out[n++] = {"Q_LOGOMAP", 540, h.logoMapProc, false};
    out[n++] = {"CGBkgndSpecs", 541, PageBackgroundSpecsProc, false};
    // The tag page names elements and binds their tags; without the data-source
    // flag it runs on the "NQL Tags" form, whose data-source switch it disables.
    if (options & START_DATA_SOURCE) out[n++] = {"CGDATASOURCE", 542, h.newsEditAltProc, false};
    else if (nqlTags == 1) out[n++] = {"CGNewsEdit_2", 542, h.newsEditAltProc, false};
    else out[n++] = {"CGNewsEdit", 542, h.newsEditProc, false};
    out[n++] = {host, 543, DlgEffectTabsProc, true};
    return n;
}

SpecsPageHooks& SpecsHooks() {
    // A local static is filled on the first call, so the table is also ready for code that runs
    // during static initialisation.
    static SpecsPageHooks hooks{PageLogoMapProc, PageNewsEditProc, PageNewsEditAltProc, DlgTextureMapProc,
                                DlgImageFilterProc, BackgroundSetFromLibrary};
    return hooks;
}

void* SpecsTabContainer() { return g_container; }

void SpecsDestroyPageWindows() {
    ColourEditState& c = ColourEditKept();
    if (c.window) {
        HWND w = static_cast<HWND>(c.window);
        // The kept handle is cleared first, so messages handled during the destruction no longer
        // find the window through it.
        c.window = nullptr;
        if (IsWindow(w)) DestroyWindow(w);
    }
    if (HWND style = StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_COLOUR, "STDCOLPICK"))
        if (IsWindow(style)) DestroyWindow(style);
}

void SpecsShowBackgroundPage() {
    if (HWND tab = static_cast<HWND>(CgEngine().specsTabWindow)) SendMessageA(tab, TAB_SELECT, BACKGROUND_PAGE, 1);
}

extern "C" intptr_t CgCreateSpecsTabWindow(void* window, uint32_t message, uintptr_t, intptr_t) {
    const uint32_t scrapbook = CgEngine().messages[2];
    if (scrapbook && message == scrapbook) return 0;
    switch (message) {
    case WM_INITDIALOG:
        build(static_cast<HWND>(window));
        return 1;
    case WM_DESTROY:
    case WM_CLOSE:
        close();
        return 0;
    default:
        return 0;
    }
}
