// What every object of the library shares: the reference count with its final
// release, the platform lock over hostkit, the scoped lock guard, and the helper
// for locks whose two views answer differently.
#pragma once
#include "eventjournal.h"
#include <ctime>

namespace journal {

// Seams for tests: the lock creator and the clock. Null means hostkit's
// create-lock operation and the C library's time().
using LockCreator = uint32_t (*)(int32_t flags);
using ClockFunction = time_t (*)(time_t*);
LockCreator setLockCreator(LockCreator creator);
ClockFunction setClock(ClockFunction clock);
uint32_t createLock();
time_t now();

// The count, 1 at construction. The count itself changes only atomically and
// without the lock; refCount reads it under the object's lock.
class RefCounted : public virtual JournalObject, public virtual JournalCloseable {
public:
    int32_t addRef() override;
    bool release() override;
    int32_t refCount() override;

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    volatile int32_t count_ = 1;
};

// The lock of an object: a re-entrant hostkit lock, both views alike.
class PlatformLock : public virtual JournalCloseable {
public:
    int lock() override;
    int tryLock() override;
    bool unlock(int token) override;
    void close() override;
    void prepareClose() override {}

protected:
    PlatformLock();
    ~PlatformLock() override;

private:
    int acquire(int32_t timeoutMs);
    uint32_t handle_ = 0;
    bool closed_ = false;
};

// Holds a token for the life of a scope and gives it back on every way out.
class LockGuard {
public:
    explicit LockGuard(JournalMutex* m) : m_(m), token_(m ? m->lock() : 0) {}
    ~LockGuard() { if (token_ != 0) m_->unlock(token_); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    bool acquired() const { return token_ != 0; }

private:
    JournalMutex* m_;
    int token_;
};

// A lock whose JournalLock and JournalMutex views may answer differently: each
// view forwards to one hook with the view it came through.
enum class LockView { Lock, Mutex };

class LockViewOfLock : public virtual JournalLock {
public:
    int lock() override { return viewLock(LockView::Lock, true); }
    int tryLock() override { return viewLock(LockView::Lock, false); }
    bool unlock(int token) override { return viewUnlock(LockView::Lock, token); }

protected:
    virtual int viewLock(LockView view, bool wait) = 0;
    virtual bool viewUnlock(LockView view, int token) = 0;
};

class LockViewOfMutex : public virtual JournalMutex {
public:
    int lock() override { return viewLock(LockView::Mutex, true); }
    int tryLock() override { return viewLock(LockView::Mutex, false); }
    bool unlock(int token) override { return viewUnlock(LockView::Mutex, token); }

protected:
    virtual int viewLock(LockView view, bool wait) = 0;
    virtual bool viewUnlock(LockView view, int token) = 0;
};

class DualViewLock : public LockViewOfLock, public LockViewOfMutex,
                     public virtual JournalLockable, public virtual JournalCloseable {
protected:
    int viewLock(LockView view, bool wait) override = 0;
    bool viewUnlock(LockView view, int token) override = 0;
};

// Calls one view of a lock.
inline int lockThrough(JournalLockable* l, LockView view, bool wait) {
    if (view == LockView::Lock) {
        JournalLock* v = l;
        return wait ? v->lock() : v->tryLock();
    }
    JournalMutex* v = l;
    return wait ? v->lock() : v->tryLock();
}

inline bool unlockThrough(JournalLockable* l, LockView view, int token) {
    if (view == LockView::Lock) return static_cast<JournalLock*>(l)->unlock(token);
    return static_cast<JournalMutex*>(l)->unlock(token);
}

}  // namespace journal
