// The DLL's start and end: the DIB form of the bitmaps is installed, and the
// trace file is used only when it exists at load.
#include <windows.h>

#include "model.h"

namespace glyphworks {
void InstallDibByteMaps();
}

namespace {
constexpr const char* kTracePath = "C:\\glyphworks.trace";
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        glyphworks::InstallDibByteMaps();
        glyphworks::TraceOpen(kTracePath);
    }
    else if (reason == DLL_PROCESS_DETACH) glyphworks::TraceClose();
    return TRUE;
}
