// The undo writer's seam over standard threads: every object's state is kept
// under one lock and one condition, which also makes waiting for any one of
// several objects simple.
#ifndef _WIN32
#include <condition_variable>
#include <cstdio>
#include <cerrno>
#include <mutex>
#include <thread>

#include "undo_sync.h"

namespace emblemkit::undo_sync {

enum class Kind { Mutex, Semaphore, Event };

struct Object {
    Kind kind;
    int32_t count = 0;    // semaphore count; event 1 when signalled; mutex recursion depth
    int32_t maximum = 0;
    std::thread::id owner;
};

struct Thread {
    std::thread thread;
};

namespace {

std::mutex& hubLock() {
    static std::mutex m;
    return m;
}
std::condition_variable& hubCondition() {
    static std::condition_variable c;
    return c;
}

bool ready(const Object* o) {
    switch (o->kind) {
    case Kind::Mutex: return o->count == 0 || o->owner == std::this_thread::get_id();
    case Kind::Semaphore:
    case Kind::Event: return o->count > 0;
    }
    return false;
}

void take(Object* o) {
    if (o->kind == Kind::Mutex) {
        o->owner = std::this_thread::get_id();
        ++o->count;
    } else {
        o->count = o->kind == Kind::Event ? 0 : o->count - 1;
    }
}

}  // namespace

Object* CreateMutexObject() { return new Object{Kind::Mutex}; }
Object* CreateSemaphoreObject(int32_t initial, int32_t maximum) {
    Object* o = new Object{Kind::Semaphore};
    o->count = initial;
    o->maximum = maximum;
    return o;
}
Object* CreateEventObject() { return new Object{Kind::Event}; }

bool Release(Object* o) {
    if (!o) return false;
    {
        std::lock_guard<std::mutex> hold(hubLock());
        switch (o->kind) {
        case Kind::Mutex:
            if (o->count == 0 || o->owner != std::this_thread::get_id()) return false;
            if (--o->count == 0) o->owner = std::thread::id();
            break;
        case Kind::Semaphore:
            if (o->count >= o->maximum) return false;
            ++o->count;
            break;
        case Kind::Event: o->count = 1; break;
        }
    }
    hubCondition().notify_all();
    return true;
}

int32_t WaitAny(Object* const* objects, int32_t count) {
    std::unique_lock<std::mutex> hold(hubLock());
    for (;;) {
        for (int32_t i = 0; i < count; ++i)
            if (ready(objects[i])) {
                take(objects[i]);
                return i;
            }
        hubCondition().wait(hold);
    }
}

void Close(Object* o) { delete o; }

Thread* StartThread(uint32_t (*function)(void*), void* argument) {
    try {
        // Standard threads have no priority; the host build runs the writer as it is.
        return new Thread{std::thread([function, argument] { function(argument); })};
    } catch (...) {
        return nullptr;
    }
}

void Join(Thread* t) {
    if (!t) return;
    if (t->thread.joinable()) t->thread.join();
    delete t;
}

bool DeleteFileAt(const char* path) { return path && (std::remove(path) == 0 || errno == ENOENT); }

}  // namespace emblemkit::undo_sync
#endif
