// hostkit: atomic counters, re-entrant locks and the process-wide table of 32-bit handles.
// A lock handle is an index into a per-process table; 0 is never a valid handle.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 13. flags must be 0. Returns a handle, 0 when no lock could be made.
uint32_t hkCreateLock(int32_t flags);
// Ordinal 12. Destroys a lock; an unknown handle is ignored.
void hkDestroyLock(uint32_t lock);
// Ordinal 18. Waits up to timeoutMs milliseconds (-1: no limit, 0: do not wait).
// Returns 0 when the calling thread now holds the lock (re-entrant), 1 on time-out,
// -1 for an unknown handle or a failed wait.
int32_t hkWaitLock(uint32_t lock, int32_t timeoutMs);
// Ordinal 14. Gives one hold back; true when the calling thread held the lock.
int32_t hkReleaseLock(uint32_t lock);
// Ordinal 24. Atomically adds one; returns the new value.
int32_t hkIncrement(volatile int32_t* value);
// Ordinal 25. Atomically subtracts one; returns the new value.
int32_t hkDecrement(volatile int32_t* value);

// The process-wide handle table. A 4-byte address slot of a record that travels
// between modules (a take request's source, a transfer record's data) holds one of
// these handles on x64, never an address. Handles are never 0; a released handle
// no longer resolves, even once its slot is reused.
//
// Ordinal 100. Registers an object under a kind (the caller's tag, 0 = none) and an
// optional name of at most 255 characters; 0 for a NULL object or a full table.
uint32_t hkHandleRegister(void* object, uint32_t kind, const char* name);
// Ordinal 101. The object of a live handle; NULL when unknown, released or when
// kind is not 0 and differs from the registered kind.
void* hkHandleResolve(uint32_t handle, uint32_t kind);
// Ordinal 102. Ends a handle; 1 when it was live. The object itself is the caller's.
int32_t hkHandleRelease(uint32_t handle);
// Ordinal 103. The live handle registered under a name (and kind, unless 0); 0 when none.
uint32_t hkHandleFind(const char* name, uint32_t kind);
// Ordinal 104. The kind a live handle was registered with; 0 when unknown.
uint32_t hkHandleKind(uint32_t handle);

#ifdef __cplusplus
}
#endif
