/*
 * Gives the library's objects their lifetime and their locking: an atomic count whose last release
 * closes and deletes the object, and a hostkit lock that answers with tokens, 2 for held and 0 for
 * not held. Closing comes before deletion, so a lock attempt made by a destructor gets 0.
 */
#include "journal_base.h"
#include "hostkit.h"

namespace journal {

namespace {
LockCreator g_lockCreator = nullptr;
ClockFunction g_clock = nullptr;
}  // namespace

// Only locks created afterwards use the new creator; the old one is returned so that it can be put
// back.
LockCreator setLockCreator(LockCreator creator) {
    LockCreator old = g_lockCreator;
    g_lockCreator = creator;
    return old;
}

ClockFunction setClock(ClockFunction clock) {
    ClockFunction old = g_clock;
    g_clock = clock;
    return old;
}

uint32_t createLock() { return g_lockCreator ? g_lockCreator(0) : hkCreateLock(0); }

time_t now() { return g_clock ? g_clock(nullptr) : time(nullptr); }

int32_t RefCounted::addRef() { return hkIncrement(&count_); }

bool RefCounted::release() {
    if (hkDecrement(&count_) > 0) return true;
    JournalCloseable* c = this;
    c->prepareClose();
    c->close();
    delete this;
    return false;
}

int32_t RefCounted::refCount() {
    LockGuard g(this);
    // Once the object is closed its lock gives no token, and the answer is 0 instead of the count.
    if (!g.acquired()) return 0;
    return count_;
}

PlatformLock::PlatformLock() : handle_(createLock()) {}

PlatformLock::~PlatformLock() {
    if (handle_ != 0) hkDestroyLock(handle_);
}

int PlatformLock::acquire(int32_t timeoutMs) {
    if (closed_ || handle_ == 0) return 0;
    return hkWaitLock(handle_, timeoutMs) == 0 ? 2 : 0;
}

int PlatformLock::lock() { return acquire(-1); }

int PlatformLock::tryLock() { return acquire(0); }

bool PlatformLock::unlock(int token) {
    // closed_ is not tested here, so a hold taken before close can still be given back.
    if (token != 2 || handle_ == 0) return false;
    return hkReleaseLock(handle_) != 0;
}

void PlatformLock::close() { closed_ = true; }

}  // namespace journal
