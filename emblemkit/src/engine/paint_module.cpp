/*
 * Remembers the instance passed in with reason 1, for other code to fetch.
 */
#include "paint_module.h"

namespace {
void* gInstance = nullptr;
}

int32_t PaintModuleAttach(void* instance, uint32_t reason, void*) {
    if (reason != 1) return 0;
    gInstance = instance;
    return 1;
}

void* GetPaintModuleInstance() { return gInstance; }
