/*
 * Finds the hooks and windows that are still null and reports them by name. EngineUnsetEntries
 * goes through the tables one after the other and collects "table.entry" strings in the order of
 * its checks; EngineCheckWiring sends that list to the debugger and, when an environment variable
 * asks for it, to a text file. Nothing is filled in or called through the hooks, so the list shows
 * the state at the moment of the call, and an entry set later is still named.
 */
#include "window/engine/engine_wiring.h"

#include <windows.h>

#include <cstdio>

#include "edit/win32/editor_host_win32.h"
#include "edit_mode_switch.h"
#include "page_render.h"
#include "stylepages/win32/style_pages.h"
#include "text_model.h"
#include "sources/win32/data_sources_win32.h"
#include "window/commands/commands.h"
#include "window/engine/neighbour_hooks.h"
#include "window/engine/settings_path.h"
#include "window/view/view_input.h"

namespace {

struct Entries {
    std::vector<std::string> unset;
    template <class T>
    void need(const char* table, const char* name, T* entry) {
        if (!entry) unset.push_back(std::string(table) + "." + name);
    }
};

}  // namespace

std::vector<std::string> EngineUnsetEntries() {
    Entries e;
    const CommandSeams& c = CgCommandSeams();
// The same token gives both the member and its printed name, so the two cannot drift apart. A new
// table entry is checked only once it has a line of its own here; the macros further down work the
// same way.
#define SEAM(n) e.need("CommandSeams", #n, c.n)
    SEAM(fileCommand);
    SEAM(dialogCommand);
    SEAM(attributeCommand);
    SEAM(panelKey);
    SEAM(putSelectionOnClipboard);
    SEAM(refreshStyleButtons);
    SEAM(refreshLayerWindows);
    SEAM(refreshAttributeWindows);
    SEAM(refreshLogoButtons);
    SEAM(selectLayoutInLists);
    SEAM(showTypeSpecs);
    SEAM(openBackgroundPage);
    SEAM(spellCheck);
    SEAM(applyStyleSlot);
    SEAM(showOverlay);
    SEAM(queryContext);
    SEAM(templateSelect);
#undef SEAM
    const EngineNeighbourHooks& n = CgNeighbourHooks();
    e.need("EngineNeighbourHooks", "applyAttributesFrom", n.applyAttributesFrom);
    e.need("EngineNeighbourHooks", "spellCheckLayout", n.spellCheckLayout);
    e.need("EngineNeighbourHooks", "refreshStyleButtons", n.refreshStyleButtons);
    e.need("EngineNeighbourHooks", "renderSampleText", n.renderSampleText);
    e.need("EngineNeighbourHooks", "showTextureImage", n.showTextureImage);
    // This is a registered window rather than a table entry; a null handle is listed in the same
    // form.
    e.need("DataSources", "noticeWindow", DataSourceNoticeWindow());
    // The renderer can only be asked for as a yes or no, so the name is added directly instead of
    // through need().
    if (!EditStyleSampleRendererInstalled()) e.unset.push_back("ScrapBook.styleSampleRenderer");
    const RenderHooks& r = CgRenderHooks();
#define HOOK(t, n) e.need(#t, #n, t.n)
#define RENDER(n) e.need("RenderHooks", #n, r.n)
    RENDER(queueDeferredRedraw);
    RENDER(clearDeferredRedraws);
    RENDER(invalidatePageRect);
    RENDER(pollAbortKeys);
    RENDER(undoPopSnapshot);
    RENDER(currentLayout);
    RENDER(postHostCommand);
    RENDER(guard);
    const TextModelHooks& t = CgTextHooks();
#define TEXT(n) e.need("TextModelHooks", #n, t.n)
    TEXT(lockEnter);
    TEXT(lockLeave);
    TEXT(upperCase);
    TEXT(shapeGlyphs);
    TEXT(resetEditState);
    TEXT(setTextSelection);
    TEXT(removeEmptyElements);
    const EditorWindowLayer& w = EditWindowLayer();
#define LAYER(n) e.need("EditorWindowLayer", #n, w.n)
    LAYER(invertRegion);
    LAYER(removeOverlay);
    LAYER(drawOverlayGuides);
    LAYER(drawOutlinePolygon);
    LAYER(setScrollOrigin);
    LAYER(setEventType);
    LAYER(resetWindowAndSpeed);
    LAYER(ensureBackImage);
    const EditModeSwitchHooks& m = EditModeSwitchHooksGet();
#define MODE(n) e.need("EditModeSwitchHooks", #n, m.n)
    MODE(attributeWindowsRefresh);
    MODE(showSizeForm);
    MODE(drawSpecsCommand);
    MODE(refreshStyleButtons);
    MODE(effectTabsShowCurrent);
    MODE(selectFirstLayer);
    MODE(newsEditShowTable);
    MODE(layoutListSelectCurrent);
    MODE(eventSetType);
    MODE(logoButtonsRefresh);
    MODE(refreshLayerWindows);
    MODE(quickEditFillText);
    MODE(tabStopOverlayBySetting);
    const ViewEditHandlers& v = ViewEditHandlersGet();
#define VIEW(n) e.need("ViewEditHandlers", #n, v.n)
    VIEW(objectMouseDown);
    VIEW(objectHandleMouseDown);
    VIEW(objectDragMove);
    VIEW(objectMouseUp);
    VIEW(objectRubberBandEnd);
    VIEW(rubberBandStart);
    VIEW(textMouseDown);
    VIEW(textMouseSelect);
    VIEW(textMouseUp);
    VIEW(textDragStart);
    VIEW(textDragMove);
    VIEW(textDragEnd);
    VIEW(textRubberBandEnd);
    VIEW(prepareMenu);
    VIEW(sizePageRedraw);
    VIEW(showPendingStyle);
    const StylePageHooks& sp = StylePageHooksGet();
#define STYLEPAGE(n) e.need("StylePageHooks", #n, sp.n)
    STYLEPAGE(colourEditProc);
    STYLEPAGE(chooseTexture);
    STYLEPAGE(pushUndo);
    STYLEPAGE(setDragFlag);
#undef RENDER
#undef TEXT
#undef LAYER
#undef MODE
#undef VIEW
#undef STYLEPAGE
#undef HOOK
    return e.unset;
}

void EngineCheckWiring() {
    const std::vector<std::string> unset = EngineUnsetEntries();
    for (const std::string& name : unset) OutputDebugStringA(("pagecore: unset entry " + name + "\n").c_str());
    char wanted[8] = {};
    // Only the presence of the variable matters, not its text: "0" switches the report on too. A
    // value too long for the buffer returns the size it needs, which is also non-zero, while an
    // unset or empty one returns 0.
    if (!GetEnvironmentVariableA("TD_ENGINE_WIRING_REPORT", wanted, sizeof wanted)) return;
    std::string path = ConfigSettingsFileInUse();
    const size_t slash = path.find_last_of("\\/");
    // The part up to and including the last separator is kept: "C:\work\velmor.ini" gives
    // "C:\work\engine_wiring.txt". Without a separator the report goes to the current directory.
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "engine_wiring.txt";
    // Opening for writing empties an earlier report, so old names do not linger. If the file
    // cannot be opened, the debugger output is all there is.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        for (const std::string& name : unset) std::fprintf(f, "%s\n", name.c_str());
        std::fclose(f);
    }
}
