// The plug-in's one entry, EMBNotify: the component bridge attaches the plug-in,
// opens and closes a paint document per view and activates it. Each open view
// gets a paint context with its tool-options panel and a hosted paint driver
// whose window fills the view's window; the host's tool palette is attached to
// the context when the host hands it over.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "component.h"
#include "emblemkit_resources.h"
#include "paint_context_tessel.h"
#include "paint_driver.h"
#include "paint_settings_file.h"
#include "paint_window.h"
#include "plugin_lifetime.h"
#include "tool_palette.h"
#include "tundra32.h"

namespace {

struct PaintDocumentPair {
    PaintContext* context;
    PaintDriverTessel* driver;
};
std::map<ComponentInstance*, PaintDocumentPair> gViews;
std::string gProgramDir;
bool gHasProgramDir = false;

intptr_t askHost(ComponentInstance* host, ComponentInstance* app, uint32_t kind) {
    return host && host->notify ? host->notify(host, app, CN_HOST_PATH, kind, nullptr) : 0;
}

intptr_t attach(ComponentInstance* app, ComponentInstance* host) {
    PaintApplicationStart();
    if (!app) return 1;
    SetPaintPluginModule(static_cast<HINSTANCE>(app->module));
    char name[COMPONENT_NAME_SIZE] = {};
    if (TundraLoadString(app->module, IDS_DISPLAY_NAME, name, sizeof name) > 0)
        std::memcpy(app->name, name, sizeof app->name);
    const auto* dir = reinterpret_cast<const char*>(askHost(host, app, 3));
    gHasProgramDir = dir != nullptr;
    gProgramDir = dir ? dir : "";
    SetPaintProgramDirectory(dir);
    SetPaintSettingsPath(reinterpret_cast<const char*>(askHost(host, app, 0)));
    return 1;
}

void closeView(ComponentInstance* app) {
    auto it = gViews.find(app);
    if (it == gViews.end()) return;
    PaintDocumentPair pair = it->second;
    gViews.erase(it);
    PaintDriver* driver = pair.driver;
    PaintDriverSetContext(driver, nullptr);
    DeletePaintContext(&pair.context);
    DeletePaintDriver(&driver);
}

intptr_t detach(ComponentInstance* app) {
    closeView(app);
    PaintApplicationEnd();
    return 1;
}

// data: the window that holds the paint view and the panel's parent.
intptr_t openView(ComponentInstance* app, ComponentInstance* host, void* data) {
    if (!app || !data || gViews.count(app)) return 0;
    HWND holder = static_cast<HWND*>(data)[0];
    HWND panelParent = static_cast<HWND*>(data)[1];
    char folder[MAX_PATH + 16];
    std::snprintf(folder, sizeof folder, "%s/velpaint", gHasProgramDir ? gProgramDir.c_str() : ".");
    PaintContext* context = NewPaintContext(host, app, panelParent);
    PaintDriverTessel* driver = NewHostedPaintDriver(0, 0, context, host, app, holder, folder);
    PaintDriverSetContext(driver, context);
    gViews[app] = PaintDocumentPair{context, driver};
    // The palette request: this system's bridge does not answer it (2625 brings it).
    if (host && host->notify) {
        struct {
            uint32_t kind, templateId;
            HWND window;
            uint32_t templateAgain;
            DLGPROC procedure;
            uint32_t zero;
            HWND owner;
        } request{512, 30107, nullptr, 30107, ForwardingPaletteDlgProc, 0, static_cast<HWND>(app->mainWindow)};
        host->notify(host, app, CN_TOOL_PALETTE, 0, &request);
        if (request.window && IsWindow(request.window)) {
            AttachToolPalette(context, request.window);
            ToolPaletteSubclass(request.window);
        }
    }
    return 1;
}

// The window the host gave with the view: the tool palette.
intptr_t viewData(ComponentInstance* app, void* data) {
    auto it = gViews.find(app);
    HWND palette = static_cast<HWND>(data);
    if (it == gViews.end() || !it->second.context || !palette || !IsWindow(palette)) return 1;
    ToolPaletteSubclass(palette);
    AttachToolPalette(it->second.context, palette);
    return 1;
}

intptr_t activate(ComponentInstance* app, bool on) {
    if (!app) return 0;
    HWND window = static_cast<HWND>(app->mainWindow);
    if (!window) return 1;
    if (!on) {
        RemovePropA(window, kCurrentAppProperty);
        return 1;
    }
    SetPropA(window, kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
    InvalidateRect(window, nullptr, FALSE);
    PostMessageA(window, kPaintRefreshMessage, 0, 0);
    return 1;
}

}  // namespace

extern "C" intptr_t EMBNotify(ComponentInstance* app, ComponentInstance* host, uint32_t code, uint32_t, void* data) {
    switch (code) {
    case CN_ATTACH: return attach(app, host);
    case CN_DETACH: return detach(app);
    case CN_OPEN_VIEW: return openView(app, host, data);
    case CN_CLOSE_VIEW: closeView(app); return 1;
    case CN_VIEW_DATA: return viewData(app, data);
    case CN_DEACTIVATE: return activate(app, false);
    case CN_ACTIVATE: return activate(app, true);
    default: return 0;
    }
}
