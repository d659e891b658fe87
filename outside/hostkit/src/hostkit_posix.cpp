// hostkit over POSIX recursive mutexes (host build).
#include "hostkit.h"
#include "lock_table.h"
#include <pthread.h>
#include <time.h>
#include <new>
#include <cerrno>

namespace {
struct PosixLock { pthread_mutex_t mutex; };
hostkit::LockTable<PosixLock>& table() { static hostkit::LockTable<PosixLock> t; return t; }
}

extern "C" {

// Each failure path undoes what was built so far, so a return of 0 leaves no mutex or allocation
// behind.
uint32_t hkCreateLock(int32_t flags) {
    if (flags != 0) return 0;
    auto* l = new (std::nothrow) PosixLock;
    if (!l) return 0;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    // The recursive type lets the owner lock again without blocking, and makes an unlock by
    // another thread return an error, on which hkReleaseLock relies.
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&l->mutex, &a);
    pthread_mutexattr_destroy(&a);
    if (rc != 0) { delete l; return 0; }
    uint32_t h = table().add(l);
    if (!h) { pthread_mutex_destroy(&l->mutex); delete l; }
    return h;
}

void hkDestroyLock(uint32_t lock) {
    // The handle leaves the table first, so later lookups get null; a second destroy finds an
    // empty slot and does nothing.
    if (PosixLock* l = table().remove(lock)) {
        pthread_mutex_destroy(&l->mutex);
        delete l;
    }
}

int32_t hkWaitLock(uint32_t lock, int32_t timeoutMs) {
    PosixLock* l = table().find(lock);
    if (!l) return -1;
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(&l->mutex);
    } else if (timeoutMs == 0) {
        rc = pthread_mutex_trylock(&l->mutex);
    } else {
        // pthread_mutex_timedlock takes an absolute CLOCK_REALTIME deadline, not a duration. 1500
        // ms from 10.7 s gives 11 s plus 1,200,000,000 ns, which the carry turns into 12.2 s; a
        // nanosecond field of a full second or more would be rejected as invalid.
        timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        t.tv_sec += timeoutMs / 1000;
        t.tv_nsec += (timeoutMs % 1000) * 1000000L;
        if (t.tv_nsec >= 1000000000L) { t.tv_sec++; t.tv_nsec -= 1000000000L; }
        rc = pthread_mutex_timedlock(&l->mutex, &t);
    }
    if (rc == 0) return 0;
    // A failed trylock reports EBUSY and an expired timed wait ETIMEDOUT; both mean the lock is
    // held elsewhere.
    return (rc == EBUSY || rc == ETIMEDOUT) ? 1 : -1;
}

int32_t hkReleaseLock(uint32_t lock) {
    PosixLock* l = table().find(lock);
    return l && pthread_mutex_unlock(&l->mutex) == 0 ? 1 : 0;
}

int32_t hkIncrement(volatile int32_t* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

int32_t hkDecrement(volatile int32_t* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

}  // extern "C"
