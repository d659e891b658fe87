// tesselbridge.dll: its module is kept at load; thread notices are not needed.
#include <windows.h>

#include "bridge_host.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        BridgeSetOwnModule(module);
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}
