// Resources of the engine's module (or another module) for the image sources.
#include <windows.h>

#include "image_sources.h"

namespace {

HMODULE g_engineModule = nullptr;

HMODULE engineModule() {
    if (!g_engineModule)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&engineModule), &g_engineModule);
    return g_engineModule;
}

}  // namespace

// Finds a resource and gives its locked bytes (resources stay loaded with their module).
int SourcesFindResourceWin32(void* module, const char* name, const char* type, ResourceData* out) {
    if (!name || !type || !out) return 0;
    HMODULE m = module ? static_cast<HMODULE>(module) : engineModule();
    HRSRC r = FindResourceA(m, name, type);
    if (!r) return 0;
    HGLOBAL g = LoadResource(m, r);
    const void* data = g ? LockResource(g) : nullptr;
    const DWORD size = SizeofResource(m, r);
    if (!data || size == 0) return 0;
    out->data = data;
    out->size = size;
    return 1;
}

// The module whose resources stand for the engine's (tests load the DLL's).
void SourcesSetEngineModule(void* module) { g_engineModule = static_cast<HMODULE>(module); }

namespace {
struct Install {
    Install() { SourcesSetResourceFinder(SourcesFindResourceWin32); }
} g_install;
}  // namespace
