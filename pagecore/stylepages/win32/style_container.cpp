// The "Color && Texture" tab: builds the page set of the caret's style kind,
// shows one page per group and steps through a group's pages.
#include <windows.h>

#include <cstring>

#include "editor_state.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/ext_pages.h"
#include "stylepages/win32/style_pages.h"
#include "tundra32_dialogs.h"
#include "edit_mode_switch.h"
#include "window/engine_state.h"
#include "window/specs/style_samples.h"
#include "window/strings.h"

namespace {

// The tab's window while it exists, otherwise null; code that can run without the tab has to test
// it.
HWND g_container = nullptr;
int g_building = -1;  // the set whose pages are being made

void loadName(int id, char* buffer, int size) {
    char text[CG_STRING_BYTES];
    std::strncpy(buffer, CgLoadString(nullptr, uint32_t(id), text), size_t(size - 1));
    // strncpy writes no terminator when the text has size - 1 or more characters, so the last byte
    // is set here. size must be at least 1.
    buffer[size - 1] = 0;
}

// Sends every made page of the set the command.
void sendToPages(int set, UINT command, LPARAM value) {
    // Hidden pages get the command too. Stepping through a group only shows another page without
    // refreshing it, so that page must already hold current values.
    StylePageSet* s = StylePagesSet(set);
    if (!s) return;
    for (int g = 0; g < s->groupCount; ++g)
        for (int i = 0; i < s->groups[g].count; ++i)
            if (HWND w = static_cast<HWND>(s->groups[g].entries[i].window)) SendMessageA(w, WM_COMMAND, command, value);
}

// Safe to repeat: a set already built is not built again, and showing it hides the pages of the
// set shown before.
void buildAndShow() {
    const int set = StylePagesCurrentSet();
    StylePagesBuildSet(g_container, set);
    StylePagesShowSet(set);
}

}  // namespace

// Looks up a dialog procedure by exact, case-sensitive template name: first the fixed table, then
// the extension pages, then the colour editor's hook. A null result means StylePagesBuildSet makes
// no window for that entry.
StylePageProcedure StylePageProcedureFor(const char* name) {
    struct Entry {
        const char* name;
        DLGPROC procedure;
    };
    static const Entry kPages[] = {
        {"FACESTYLE", PageFaceStyleProc},   {"STDCOLPICK", PageStdColourPickProc},
        {"STDCOLRAMP", PageStdColourRampProc}, {"STDEDGE", PageStdEdgeProc},
        {"STDSHADOW", PageStdShadowProc},   {"STDTEXTPIC", PageStdTextureProc},
    };
    if (!name) return nullptr;
    for (const Entry& e : kPages)
        if (std::strcmp(e.name, name) == 0) return reinterpret_cast<StylePageProcedure>(e.procedure);
    if (DLGPROC extended = StyleExtPageProcedure(name)) return reinterpret_cast<StylePageProcedure>(extended);
    if (std::strcmp(name, "Q_COLOREDIT") == 0)
        return reinterpret_cast<StylePageProcedure>(StylePageHooksGet().colourEditProc);
    return nullptr;
}

HWND StylePagesContainer() { return g_container; }

namespace {
// The mode switch's 2050 (build and show the current set) reaches this page while it exists.
const bool g_drawSpecsHooked = (EditModeSwitchHooksGet().drawSpecsCommand =
                                    [](int command) {
                                        // The hook is installed during static initialisation,
                                        // before any tab exists, so g_container is read at each
                                        // call and the command is dropped while it is null.
                                        if (g_container) SendMessageA(g_container, WM_COMMAND, WPARAM(command), 0);
                                    },
                                true);
}  // namespace

int StylePageSetOf(HWND page) {
    int set = -1;
    // A page still inside its own WM_INITDIALOG is not in the table yet, since its handle is
    // stored only after creation returns. g_building answers for it; outside a build that is -1.
    if (StylePagesLocate(page, &set, nullptr, nullptr)) return set;
    return g_building;
}

int StylePagesCurrentSet() {
    LAYOUT_REC* page = CgCurrentLayout();
    // The caret's text element is passed only in text modes; otherwise the set is chosen from the
    // page with a null element.
    return StylePagesSetOf(page, page && (page->pInputMode & 3) ? EditGetCaretTE(page) : nullptr);
}

HWND StylePagesColourPage(int set) {
    const int i = StylePagesColourPageIndex(set);
    // No colour page in the set gives null, and so does an entry whose window has not been made.
    if (i < 0) return nullptr;
    return static_cast<HWND>(StylePagesSet(set)->groups[STYLE_GROUP_COLOUR].entries[i].window);
}

void StylePagesBuildSet(HWND container, int set) {
    StylePageSet* s = StylePagesSet(set);
    if (!s || !container) return;
    StylePagesInitTable(StylePageProcedureFor);
    if (s->built) return;
    // Marked before the loop, so a request for the same set that arrives while its pages are being
    // created returns at once instead of creating them twice.
    s->built = 1;
    // Saved and restored so that a build nested inside another leaves the outer set's number in
    // place for StylePageSetOf.
    const int outer = g_building;
    g_building = set;
    for (int g = 0; g < s->groupCount; ++g) {
        for (int i = 0; i < s->groups[g].count; ++i) {
            StylePageEntry& e = s->groups[g].entries[i];
            if (!e.procedure) e.procedure = StylePageProcedureFor(e.templateName);  // a procedure added later
            if (!e.procedure || e.window) continue;
            // Set before the window is created, so the starting edge is already in the entry when
            // the page initialises.
            if (set == STYLE_SET_TEN_EDGES && std::strcmp(e.templateName, "EDGEWITHFRAGMENTS") == 0)
                e.currentEdge = STYLE_FIRST_EDGE;
            e.window = TundraCreatePage(CgModuleInstance(), e.templateName, container, e.procedure, 1);
        }
    }
    g_building = outer;
}

// Walks all sets but touches only the requested one and those marked as shown. In the requested
// set each group shows its current entry and hides the rest; in the others every page is hidden.
// SW_SHOWNA shows a page without activating it, so the focus stays where it was.
void StylePagesShowSet(int set) {
    for (int k = 0; k < STYLE_SET_COUNT; ++k) {
        StylePageSet& s = *StylePagesSet(k);
        if (k != set && !s.shown) continue;
        for (int g = 0; g < s.groupCount; ++g)
            for (int i = 0; i < s.groups[g].count; ++i)
                if (HWND w = static_cast<HWND>(s.groups[g].entries[i].window))
                    ShowWindow(w, k == set && i == s.groups[g].current ? SW_SHOWNA : SW_HIDE);
        s.shown = k == set;
    }
}

INT_PTR CALLBACK PageColourTextureProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_INITDIALOG:
        // Must come before buildAndShow, which creates the pages as children of g_container.
        g_container = w;
        CgStyleWindows().colourPage = w;  // refreshed (1215) with the attribute windows
        StyleSetNamesLoad(loadName);
        buildAndShow();
        return TRUE;
    case WM_DESTROY:
        // The pages die with the tab: no entry may keep a handle that can
        // come back as another window's.
        StylePagesForgetWindows();
        // Cleared only if it still names this window, so a late destroy cannot wipe the handle of
        // a newer tab.
        if (g_container == w) g_container = nullptr;
        if (CgStyleWindows().colourPage == w) CgStyleWindows().colourPage = nullptr;
        return FALSE;
    // The same number is also accepted as a WM_COMMAND id below, with the same effect.
    case STYLE_MSG_SPECS_REFRESH:
        buildAndShow();
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: {
            const int set = StylePagesCurrentSet();
            // Built, refreshed, then shown: the pages have loaded the caret's values before they
            // become visible.
            StylePagesBuildSet(w, set);
            sendToPages(set, STYLE_CMD_REFRESH, 0);
            StylePagesShowSet(set);
            return TRUE;
        }
        case STYLE_CMD_BUILD_SHOW:
        case STYLE_MSG_SPECS_REFRESH:
            buildAndShow();
            return TRUE;
        case STYLE_CMD_NEXT:
        case STYLE_CMD_PREVIOUS: {
            // From any sender: a group outside the current set changes nothing.
            const int set = StylePagesCurrentSet();
            // lParam carries the group number, not a control handle, as StylePageHeader sends it.
            if (StylePagesStep(set, int(lp), id == STYLE_CMD_NEXT)) StylePagesShowSet(set);
            return TRUE;
        }
        case STYLE_CMD_SELECT: {
            const int set = StylePagesCurrentSet();
            // The high word of wParam is the group and lParam the page index within it, the form
            // StylePageShowTie sends.
            if (StylePagesSelect(set, HIWORD(wp), int(lp))) StylePagesShowSet(set);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
