// Start and end of the library's process-wide objects.
#include <windows.h>

#include "../cache_group.h"

static VLX::Library* g_lib = nullptr;

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_lib = new VLX::Library;
    } else if (reason == DLL_PROCESS_DETACH && g_lib) {
        if (reserved) {
            // The process is ending: its other threads are gone already. Nothing
            // is waited for, and the memory goes with the process.
            VLX::platform::SetProcessEnding(true);
            g_lib->group.StopTrimming(0);
            return TRUE;
        }
        // Unloaded by FreeLibrary: the wait for the trimming thread is bounded.
        delete g_lib;
        g_lib = nullptr;
    }
    return TRUE;
}
