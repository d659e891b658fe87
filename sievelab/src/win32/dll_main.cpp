// The library's entry: the built-in filters keep no state; loading installs
// the dialogs that their editParams show.
#include <windows.h>

void InstallFilterDialogs(HINSTANCE module);
void InstallPluginHost();
void UnloadPluginLibraries();

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InstallFilterDialogs(instance);
        InstallPluginHost();
    }
    // Cached plug-in libraries go when sievelab is freed; at process exit
    // (reserved not NULL) they are left to the system.
    if (reason == DLL_PROCESS_DETACH && !reserved) UnloadPluginLibraries();
    return TRUE;
}
