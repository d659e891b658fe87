#include "window/strings.h"

#include "tundra32.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<void*> g_instance{nullptr};
char g_shared[CG_STRING_BYTES];

// The module this code lives in.
HMODULE ownModule() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownModule), &m);
    return m;
}

}  // namespace

void* CgModuleInstance() {
    void* i = g_instance.load();
    return i ? i : ownModule();
}

void* CgSetModuleInstanceOnce(void* instance) {
    void* expected = nullptr;
    if (instance) g_instance.compare_exchange_strong(expected, instance);
    return CgModuleInstance();
}

char* CgLoadString(void* instance, uint32_t id, char* buffer) {
    char* out = buffer ? buffer : g_shared;
    void* module = instance ? instance : CgModuleInstance();
    if (TundraLoadString(module, id, out, CG_STRING_BYTES) > 0) return out;
    // The engine's own texts live in this module even when the host handed
    // its own instance to the engine start.
    if (!instance && module != ownModule() && TundraLoadString(ownModule(), id, out, CG_STRING_BYTES) > 0)
        return out;
    std::strcpy(out, "<Load Error>");
    return out;
}
