// The library's entry: the built-in filters keep no state; loading installs
// the dialogs that their editParams show.
#include <windows.h>

void InstallFilterDialogs(HINSTANCE module);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InstallFilterDialogs(instance);
    }
    return TRUE;
}
