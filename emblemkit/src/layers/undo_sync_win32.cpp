// The undo writer's seam over Win32 objects.
#ifdef _WIN32
#include <windows.h>

#include <string>

#include "undo_sync.h"

namespace emblemkit::undo_sync {

enum class Kind { Mutex, Semaphore, Event };

struct Object {
    HANDLE handle;
    Kind kind;
};

struct Thread {
    HANDLE handle;
};

namespace {

// A failed creation becomes a null Object, which the ThreadedUndoBuffer constructor checks for
// before it starts the writer.
Object* wrap(HANDLE h, Kind kind) { return h ? new Object{h, kind} : nullptr; }

struct Start {
    uint32_t (*function)(void*);
    void* argument;
};

// Adapts the portable function type to the Win32 thread signature. The new thread frees the Start
// block; StartThread frees it only when no thread was created.
DWORD WINAPI threadMain(void* p) {
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    return s.function(s.argument);
}

}  // namespace

Object* CreateMutexObject() { return wrap(CreateMutexW(nullptr, FALSE, nullptr), Kind::Mutex); }
Object* CreateSemaphoreObject(int32_t initial, int32_t maximum) {
    return wrap(CreateSemaphoreW(nullptr, initial, maximum, nullptr), Kind::Semaphore);
}
Object* CreateEventObject() { return wrap(CreateEventW(nullptr, FALSE, FALSE, nullptr), Kind::Event); }

bool Release(Object* o) {
    if (!o) return false;
    switch (o->kind) {
    case Kind::Mutex: return ReleaseMutex(o->handle) != 0;
    // Fails without changing the count when it is at its maximum, which is how a push learns that
    // the writer's count is full.
    case Kind::Semaphore: return ReleaseSemaphore(o->handle, 1, nullptr) != 0;
    case Kind::Event: return SetEvent(o->handle) != 0;
    }
    return false;
}

int32_t WaitAny(Object* const* objects, int32_t count) {
    // count must not exceed MAXIMUM_WAIT_OBJECTS, the limit of the Win32 wait as well as of this
    // array.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    for (int32_t i = 0; i < count; ++i) handles[i] = objects[i]->handle;
    for (;;) {
        const DWORD r = WaitForMultipleObjects(DWORD(count), handles, FALSE, INFINITE);
        if (r < WAIT_OBJECT_0 + DWORD(count)) return int32_t(r - WAIT_OBJECT_0);
        // An abandoned mutex, whose owner ended without releasing it, still passes to this thread
        // and so counts as taken.
        if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + DWORD(count)) return int32_t(r - WAIT_ABANDONED_0);
    }
}

void Close(Object* o) {
    if (!o) return;
    CloseHandle(o->handle);
    delete o;
}

Thread* StartThread(uint32_t (*function)(void*), void* argument) {
    auto* start = new Start{function, argument};
    // Created suspended so that the lower priority is in place before the function runs its first
    // instruction.
    HANDLE h = CreateThread(nullptr, 0, threadMain, start, CREATE_SUSPENDED, nullptr);
    if (!h) {
        delete start;
        return nullptr;
    }
    SetThreadPriority(h, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(h);
    return new Thread{h};
}

void Join(Thread* t) {
    if (!t) return;
    WaitForSingleObject(t->handle, INFINITE);
    CloseHandle(t->handle);
    delete t;
}

bool DeleteFileAt(const char* path) {
    if (!path) return false;
    // Paths are in the ANSI code page, as the database opens them.
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, w.data(), n);
    if (DeleteFileW(w.c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace emblemkit::undo_sync
#endif
