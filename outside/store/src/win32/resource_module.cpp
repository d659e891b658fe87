/*
 * Returns the module this code lives in, found from the function's own address, adding no
 * reference.
 */
#include <windows.h>

#include "store.h"

extern "C" void* StoreResourceModule(int, int, int) {
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&StoreResourceModule), &self);
    return self;
}
