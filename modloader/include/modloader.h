// modloader: loads libraries by registered name and required version, and records
// where libraries live (registry keys "Brightfjord\dll32\<name>").
#pragma once
#ifdef _WIN32
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif
// Loads the library, asking its CheckVersion export whether it satisfies wantedVersion.
HMODULE WINAPI REGLoadLibrary(const char* name, DWORD wantedVersion);                  // @1
// Records the module under its file name without folder and extension.
int WINAPI REGRegisterLibrary(HINSTANCE module, DWORD version);                         // @2
// Records the module under the given name.
int WINAPI REGRegisterNamedLibrary(const char* name, HINSTANCE module, DWORD version);  // @3

// Test seam (ordinal 900): replaces the message box, the elevation query and the
// module-name query; a null table restores the real ones.
struct ModloaderTestHooks {
    // Answers a box instead of showing it (IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE).
    int (*messageBox)(const char* text, const char* caption, unsigned style);
    // -1: ask the system; 0: not elevated; 1: elevated.
    int elevated;
    // Stands in for GetModuleFileNameA when set.
    DWORD (*moduleFileName)(HMODULE module, char* buffer, DWORD size);
};
void WINAPI ModloaderSetTestHooks(const ModloaderTestHooks* hooks);                    // @900
#ifdef __cplusplus
}
#endif
#endif
