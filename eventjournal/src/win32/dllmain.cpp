// The library's entry routine. The process-wide objects are made and released by
// the library's static object, which the C runtime runs around this routine.
#include <windows.h>

namespace {
HINSTANCE g_instance = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    return TRUE;
}
