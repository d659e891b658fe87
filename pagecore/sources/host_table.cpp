// The host's callback table as the host hands it over at start, and the
// wrappers the engine calls it through: 0 (NULL) for a function not given.
#include "image_sources.h"
#include "window/engine_state.h"

namespace {
HostCallbackTable g_table{};
int (*g_controlLoader)() = nullptr;
}  // namespace

const HostCallbackTable& CgHostTable() { return g_table; }
void CgSetHostControlLoader(int (*loader)()) { g_controlLoader = loader; }

intptr_t CgCallHostNotify(int32_t code, void* value, int32_t size) {
    return g_table.notify ? g_table.notify(code, value, size) : 0;
}
int32_t CgCallHostSnapshot(int32_t code, void* page, int32_t size) { return CgCallHostSnapshotEx(0, code, page, size); }
int32_t CgCallHostSnapshotEx(uint32_t flag, int32_t code, void* page, int32_t size) {
    return g_table.snapshot ? g_table.snapshot(flag, code, page, size) : 0;
}
const char* CgCallHostString(int32_t id) { return g_table.string ? g_table.string(id) : nullptr; }
int32_t CgCallHostLibrary(void* request) { return g_table.library ? g_table.library(request) : 0; }

extern "C" int32_t CgSetHostCallbacks(void* hostWindow, intptr_t hostValue, CgHostNotifyFn notify,
                                      CgHostSnapshotFn snapshot, CgHostUnusedFn handOver, CgHostStringFn string,
                                      CgHostUnusedFn fetch, CgHostUnusedFn release, CgHostLibraryFn library,
                                      CgHostUnusedFn copyString, intptr_t reserved) {
    g_table = HostCallbackTable{hostWindow, hostValue, notify,  snapshot,   handOver, string,
                                fetch,      release,   library, copyString, reserved};
    CgSetHostLibraryRequest(library);
    // The DLL loads the two control libraries here (both or neither).
    return g_controlLoader ? g_controlLoader() : 1;
}
