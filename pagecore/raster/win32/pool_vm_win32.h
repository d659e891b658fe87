// The page pool over the platform's virtual memory.
#pragma once
#include <windows.h>

#include "page_pool.h"

namespace poolvm {
inline uint32_t pageSize() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwPageSize;
}
// Claims address space without storage; a range must go through commit before it is touched.
inline void* reserve(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_READWRITE); }
inline int commit(void* a, size_t bytes) { return VirtualAlloc(a, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }
inline void decommit(void* a, size_t bytes) { VirtualFree(a, bytes, MEM_DECOMMIT); }
// MEM_RELEASE demands size 0 and the address that reserve returned, and gives back the whole
// reservation.
inline void release(void* base) { VirtualFree(base, 0, MEM_RELEASE); }
// The table is static, so its address stays valid for callers that keep it.
inline const PagePoolSystem* system() {
    static const PagePoolSystem s{pageSize, reserve, commit, decommit, release};
    return &s;
}
}  // namespace poolvm
