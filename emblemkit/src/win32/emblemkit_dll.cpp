// The paint plug-in's DLL entry: the module's start-up hook records the
// instance, from whose string table the layer manager takes its texts, and
// loads the plug-in's display name.
#include <windows.h>

#include <map>
#include <string>

#include "layer_manager.h"
#include "paint_module.h"
#include "plugin_entry_state.h"

namespace {

const char* moduleText(int32_t id) {
    static std::map<int32_t, std::string> loaded;
    auto it = loaded.find(id);
    if (it == loaded.end()) {
        char buffer[1024] = {};
        const int n = LoadStringA(static_cast<HINSTANCE>(GetPaintModuleInstance()), UINT(id), buffer, sizeof buffer);
        if (n <= 0) return nullptr;
        it = loaded.emplace(id, std::string(buffer, size_t(n))).first;
    }
    return it->second.c_str();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    const int32_t attached = PaintModuleAttach(instance, reason, reserved);
    if (reason == DLL_PROCESS_ATTACH && attached) {
        SetLayerTextSource(moduleText);
        LoadPluginStrings(instance);
    }
    if (reason == DLL_PROCESS_DETACH) FreePluginStrings();
    return reason == DLL_PROCESS_ATTACH ? attached != 0 : TRUE;
}
