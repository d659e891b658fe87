// Loading of the two custom-control libraries with a use count, shared by the
// host hand-over and the engine's dialogs.
#include <windows.h>

#include <cstdio>

#include "engine_util_controls.h"

namespace {
// Zero-initialised module and count mean "not loaded"; the two names are looked up in the library
// only after it is in memory.
ControlLibrary g_pushkit{"pushkit.dll", "CCBtnRegister", "CCBtnUnregister", nullptr, 0};
ControlLibrary g_ctlplacer{"ctlplacer.dll", "ctlplacerRegister", "ctlplacerUnregister", nullptr, 0};
typedef int (*RegisterFn)(uint32_t version);
typedef void (*UnregisterFn)();
}  // namespace

void* ControlLibraryLoadChecked(const char* fileName) {
    HMODULE m = LoadLibraryA(fileName);
    if (m) return m;
    // The error code is read straight after the failed load, because a later API call may
    // overwrite it.
    DWORD err = GetLastError();
    char text[512] = {};
    // Inserts are ignored because no arguments are passed for placeholders in the system's text.
    // If no text is found, the zeroed buffer leaves just the file name and the colon.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    char line[700];
    std::snprintf(line, sizeof line, "%s: %s", fileName ? fileName : "(null)", text);
    OutputDebugStringA(line);
    return nullptr;
}

// Only the step from 0 to 1 loads and registers, so the version of a later caller has no effect
// while the library is held. A failed load leaves the count at 0, and the next call tries again.
int ControlLibraryAcquire(ControlLibrary* lib, uint32_t version) {
    if (lib->count == 0) {
        HMODULE m = static_cast<HMODULE>(ControlLibraryLoadChecked(lib->fileName));
        if (!m) return 0;
        lib->module = m;
        // A library without the register export still counts as acquired; only a failed load
        // returns 0.
        if (auto reg = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(GetProcAddress(m, lib->registerName))))
            reg(version);
    }
    if (!lib->module) return 0;
    ++lib->count;
    return 1;
}

void ControlLibraryRelease(ControlLibrary* lib) {
    // A surplus release ends here, which keeps the unsigned count from wrapping below zero.
    if (lib->count == 0) return;
    if (--lib->count != 0) return;
    HMODULE m = static_cast<HMODULE>(lib->module);
    // The unregister function lies inside the module, so it has to run before FreeLibrary.
    if (auto unreg = reinterpret_cast<UnregisterFn>(reinterpret_cast<void*>(GetProcAddress(m, lib->unregisterName))))
        unreg();
    FreeLibrary(m);  // the handle is kept until the next load replaces it
}

int PushkitAcquire(uint32_t version) { return ControlLibraryAcquire(&g_pushkit, version); }
void PushkitRelease() { ControlLibraryRelease(&g_pushkit); }
int CtlplacerAcquire(uint32_t version) { return ControlLibraryAcquire(&g_ctlplacer, version); }
void CtlplacerRelease() { ControlLibraryRelease(&g_ctlplacer); }

int ControlLibrariesAcquire() {
    // Both are tried even when the first fails, and only what succeeded is undone: a = 1 and b = 0
    // releases pushkit and returns 0.
    int a = PushkitAcquire(0x2410000), b = CtlplacerAcquire(0x2410000);
    if (a && b) return 1;
    if (a) PushkitRelease();
    if (b) CtlplacerRelease();
    return 0;
}

void ControlLibrariesRelease() {
    PushkitRelease();
    CtlplacerRelease();
}
