// hostkit over Win32 mutexes: re-entrant for the owning thread, with timed waits.
#include "hostkit.h"
#include "lock_table.h"
#include <windows.h>

namespace {
struct WinLock { HANDLE mutex; };
hostkit::LockTable<WinLock>& table() { static hostkit::LockTable<WinLock> t; return t; }
}

extern "C" {

uint32_t hkCreateLock(int32_t flags) {
    if (flags != 0) return 0;
    // FALSE creates the mutex unowned, so the creating thread has to wait on it like the others.
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    if (!m) return 0;
    auto* l = new (std::nothrow) WinLock{m};
    if (!l) { CloseHandle(m); return 0; }
    uint32_t h = table().add(l);
    if (!h) { CloseHandle(m); delete l; }
    return h;
}

void hkDestroyLock(uint32_t lock) {
    if (WinLock* l = table().remove(lock)) {
        CloseHandle(l->mutex);
        delete l;
    }
}

int32_t hkWaitLock(uint32_t lock, int32_t timeoutMs) {
    WinLock* l = table().find(lock);
    if (!l) return -1;
    // Every negative timeout means no limit here, not just -1. Zero makes the call test the mutex
    // and return at once.
    DWORD r = WaitForSingleObject(l->mutex, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    // WAIT_ABANDONED means the previous owner thread ended without releasing. The caller does own
    // the mutex then, so it counts as success and must be released as usual.
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return 0;
    return r == WAIT_TIMEOUT ? 1 : -1;
}

int32_t hkReleaseLock(uint32_t lock) {
    WinLock* l = table().find(lock);
    // ReleaseMutex fails when the calling thread is not the owner, which yields 0 just like an
    // unknown handle.
    return l && ReleaseMutex(l->mutex) ? 1 : 0;
}

int32_t hkIncrement(volatile int32_t* value) {
    return InterlockedIncrement(reinterpret_cast<volatile LONG*>(value));
}

int32_t hkDecrement(volatile int32_t* value) {
    return InterlockedDecrement(reinterpret_cast<volatile LONG*>(value));
}

// Nothing is set up at load time; the lock table is a function-local static built on first use.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // extern "C"
