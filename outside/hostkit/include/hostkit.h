// hostkit: atomic counters and re-entrant locks with 32-bit handles.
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

#ifdef __cplusplus
}
#endif
