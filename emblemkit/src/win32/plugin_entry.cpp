// The plug-in's one entry, EMBNotify: the component bridge attaches the plug-in,
// opens and closes a paint document per view and activates it. Each open view
// gets a hosted paint driver whose window fills the view's window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "component.h"
#include "emblemkit_resources.h"
#include "paint_driver.h"
#include "paint_settings_file.h"
#include "paint_window.h"
#include "plugin_lifetime.h"
#include "tundra32.h"

namespace {

std::map<ComponentInstance*, PaintDriverTessel*> gViews;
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
    SetPaintSettingsPath(reinterpret_cast<const char*>(askHost(host, app, 0)));
    return 1;
}

void closeView(ComponentInstance* app) {
    auto it = gViews.find(app);
    if (it == gViews.end()) return;
    PaintDriver* driver = it->second;
    gViews.erase(it);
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
    char folder[MAX_PATH + 16];
    std::snprintf(folder, sizeof folder, "%s/velpaint", gHasProgramDir ? gProgramDir.c_str() : ".");
    gViews[app] = NewHostedPaintDriver(0, 0, nullptr, host, app, holder, folder);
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
    case CN_DEACTIVATE: return activate(app, false);
    case CN_ACTIVATE: return activate(app, true);
    default: return 0;
    }
}
