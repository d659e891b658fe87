// The host's callback table as the host hands it over at start.
#include "image_sources.h"

namespace {
struct HostTable {
    void* hostWindow;
    intptr_t hostValue;
    void* functions[8];  // notify, snapshot, hand-over, string, fetch, release, library request, copy string
    intptr_t reserved;
};
HostTable g_host{};
}  // namespace

extern "C" int32_t CgSetHostCallbacks(void* hostWindow, intptr_t hostValue, void* notify, void* snapshot,
                                      void* handOver, void* stringById, void* fetch, void* release,
                                      void* libraryRequest, void* copyString, intptr_t reserved) {
    g_host = HostTable{hostWindow, hostValue,
                       {notify, snapshot, handOver, stringById, fetch, release, libraryRequest, copyString}, reserved};
    CgSetHostLibraryRequest(reinterpret_cast<HostLibraryRequestFn>(libraryRequest));
    return 1;
}
