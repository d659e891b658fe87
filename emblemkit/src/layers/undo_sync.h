// The undo writer's synchronisation seam: mutexes owned by a thread, a counting
// semaphore, auto-reset events, a wait for any one of several objects, a
// worker thread at below-normal priority, and deleting a file.
#pragma once
#include <stdint.h>

namespace emblemkit::undo_sync {

struct Object;  // a mutex, semaphore or event
struct Thread;

Object* CreateMutexObject();                         // not owned at creation
Object* CreateSemaphoreObject(int32_t initial, int32_t maximum);
Object* CreateEventObject();                         // auto-reset, not signalled
// Mutex: released by its owner; semaphore: count up by one (false at the
// maximum); event: signalled until one wait takes it.
bool Release(Object* object);
// Waits without time-out until one of the objects is taken and answers its
// index (the lowest one ready); a taken mutex belongs to the calling thread.
int32_t WaitAny(Object* const* objects, int32_t count);
void Close(Object* object);

// Starts the function on a new thread at below-normal priority; null on failure.
Thread* StartThread(uint32_t (*function)(void*), void* argument);
// Waits until the thread has ended, then frees its handle.
void Join(Thread* thread);

// Deletes the file; true when it is gone (also when it was missing).
bool DeleteFileAt(const char* path);

}  // namespace emblemkit::undo_sync
