// The undo buffer over its undo file, and the threaded form whose writer puts
// pushed steps into the file in the background.
#include "undo_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datakeep.h"
#include "undo_sync.h"

using namespace emblemkit;
namespace sync = emblemkit::undo_sync;

namespace {

// Folds each negative result into -1, so the rest of the class needs only the test handle_ < 0.
int32_t openFile(const std::string& path) {
    const int h = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
    return h >= 0 ? h : -1;
}

}  // namespace

// The buffer starts with an empty file: a leftover one is deleted before opening. If the path is
// null, the file is locked or the deletion fails, nothing is opened here and the other methods
// find no handle to work with.
UndoBuffer::UndoBuffer(const char* basePath) {
    if (!basePath) return;
    path_ = std::string(basePath) + ".undo";
    // A file that another buffer holds open is not this buffer's to delete.
    const int probe = DkOpenNumbered(nullptr, path_.c_str(), 0, 0, 1);
    if (probe == DK_ERR_LOCKED) return;
    // The probe has to be closed first, because its own open handle could block the deletion that
    // follows.
    if (probe >= 0) DkClose(probe);
    if (!sync::DeleteFileAt(path_.c_str())) return;
    handle_ = openFile(path_);
}

UndoBuffer::~UndoBuffer() {
    if (handle_ < 0) return;
    DkClose(handle_);
    handle_ = -1;
    sync::DeleteFileAt(path_.c_str());
}

// Steps are numbered from 1, and position_ is the last one in effect. After three pushes and one
// undo, count_ is 3 and position_ is 2: undo would read record 2 and redo record 3.
bool UndoBuffer::CanUndo() { return position_ > 0 && position_ <= count_; }
bool UndoBuffer::CanRedo() { return position_ < count_ && position_ >= 0; }

// Returns the record's full length even when buffer is smaller: a record of 10 bytes with size 4
// copies 4 and returns 10. A non-zero expected turns a record of another length into a failure; 0
// accepts each length.
int32_t UndoBuffer::ReadRecord(int32_t n, void* buffer, int32_t size, int32_t expected) {
    if (handle_ < 0) return 0;
    int32_t got = 0;
    void* block = DkRead(handle_, &n, nullptr, &got);
    if (!block) return 0;
    if (got <= 0 || (expected && got != expected)) {
        DkFree(block);
        return 0;
    }
    if (buffer && size > 0) std::memcpy(buffer, block, size_t(std::min(got, size)));
    DkFree(block);
    return got;
}

int32_t UndoBuffer::GetUndoSize() {
    if (!CanUndo() || handle_ < 0) return 0;
    int32_t n = position_;
    // A null target with size 0 asks only for the length; negative error codes become 0.
    return std::max(0, DkReadInto(handle_, &n, nullptr, nullptr, 0));
}

int32_t UndoBuffer::GetRedoSize() {
    if (!CanRedo() || handle_ < 0) return 0;
    int32_t n = position_ + 1;
    return std::max(0, DkReadInto(handle_, &n, nullptr, nullptr, 0));
}

int32_t UndoBuffer::Undo(void* buffer, int32_t size) {
    if (handle_ < 0 || !CanUndo()) return 0;
    const int32_t got = ReadRecord(position_, buffer, size, 0);
    // The position moves only after a successful read, so a failed undo can be tried again. The
    // record stays in the file for Redo.
    if (got) --position_;
    return got;
}

int32_t UndoBuffer::Redo(void* buffer, int32_t size) {
    if (handle_ < 0 || !CanRedo()) return 0;
    const int32_t got = ReadRecord(position_ + 1, buffer, size, 0);
    if (got) ++position_;
    return got;
}

void UndoBuffer::PushStep(const void* data, int32_t size) {
    if (handle_ < 0 || !data || size <= 0) return;
    // A push ends the redo branch. With position_ 2 and count_ 5, records 3, 4 and 5 are deleted
    // and the new step becomes record 3.
    for (int32_t n = position_ + 1; n <= count_; ++n) DkDelete(handle_, &n, nullptr);
    int32_t n = position_ + 1;
    // A step whose record could not be written is not kept.
    if (DkWrite(handle_, &n, nullptr, data, size) == 1) count_ = position_ = n;
    else count_ = position_;
}

// Takes over data, which must come from malloc; it is freed even when PushStep refuses the step.
void UndoBuffer::PushStepOwned(void* data, int32_t size) {
    PushStep(data, size);
    std::free(data);
}

// The new file gets a new handle, so a copy of the old one must not be used afterwards. If the
// deletion fails, handle_ stays -1 and later pushes are ignored.
void UndoBuffer::RecreateFile() {
    if (handle_ >= 0) DkClose(handle_);
    handle_ = -1;
    if (sync::DeleteFileAt(path_.c_str())) handle_ = openFile(path_);
}

void UndoBuffer::Clear() {
    // The test is on count_, not position_: after undoing everything the file still holds the
    // records for redo.
    if (handle_ >= 0 && count_ != 0) RecreateFile();
    count_ = position_ = 0;
}

// The writer.

namespace {

enum class Wait { Taken, Quit, Restart };

struct Writer {
    UndoWriterArgs a;
    bool holdsFile = false;

    int32_t waitFor(sync::Object* first) {
        // The lowest ready index wins, so a quit or clear request is noticed only where the writer
        // would otherwise block.
        sync::Object* objects[3] = {first, a.quit, a.clearRequest};
        return sync::WaitAny(objects, 3);
    }
    // Signals paused and waits for resume; true when told to quit.
    bool pause() {
        for (;;) {
            // Signalled again on each pass, so that a further clear request during the pause gets
            // its own answer.
            sync::Release(a.paused);
            sync::Object* objects[3] = {a.resume, a.quit, a.clearRequest};
            const int32_t r = sync::WaitAny(objects, 3);
            if (r == 0) return false;
            if (r == 1) return true;
        }
    }
    // On Restart the caller must abandon its cycle, because Clear may have emptied the queue and
    // replaced the file during the pause. Callers hold at most the file lock here, never the queue
    // lock, which Clear needs.
    Wait take(sync::Object* first) {
        const int32_t r = waitFor(first);
        if (r == 0) return Wait::Taken;
        if (r == 1) return Wait::Quit;
        return pause() ? Wait::Quit : Wait::Restart;
    }
    // One cycle: false when the thread ends.
    bool cycle() {
        Wait w;
        // The file lock is kept across cycles while steps are queued, and given up once the queue
        // is empty so that Take and Clear can reach the file.
        if (holdsFile) {
            if ((w = take(a.queueLock)) != Wait::Taken) return w == Wait::Restart;
            const bool empty = a.queue->empty();
            sync::Release(a.queueLock);
            if (empty) {
                sync::Release(a.fileLock);
                holdsFile = false;
            }
        }
        if ((w = take(a.pending)) != Wait::Taken) return w == Wait::Restart;
        if (!holdsFile) {
            if ((w = take(a.fileLock)) != Wait::Taken) return w == Wait::Restart;
            holdsFile = true;
        }
        if ((w = take(a.queueLock)) != Wait::Taken) return w == Wait::Restart;
        // Clear empties the queue but leaves the count of pending as it was, so a wake-up can find
        // no step. Such cycles just use up the surplus.
        if (a.queue->empty()) {
            sync::Release(a.queueLock);
            return true;
        }
        // Clear frees entries only while this thread is paused: the node stays.
        const auto entry = a.queue->begin();
        // The queue lock is not held during the write, so pushes and reads from memory need not
        // wait for the disk. Appending to a std::list leaves entry valid.
        sync::Release(a.queueLock);
        // The gate is only passed through: while HoldWriter owns it, the writer stops here before
        // its next write, yet still answers quit and clear requests.
        if ((w = take(a.gate)) != Wait::Taken) return w == Wait::Restart;
        sync::Release(a.gate);
        int32_t step = entry->step;
        const bool written =
            entry->handle >= 0 && DkWrite(entry->handle, &step, nullptr, entry->data, entry->size) == 1;
        // The entry leaves the queue only after its write, so Take finds each step in memory until
        // the file has it. If a clear or quit comes in here, the entry stays queued and is freed
        // by the owner.
        if ((w = take(a.queueLock)) != Wait::Taken) return w == Wait::Restart;
        if (written) {
            // An earlier copy of this step that could not be written is out of date now.
            for (auto it = a.unwritten->begin(); it != a.unwritten->end();) {
                if (it->step == step) {
                    std::free(it->data);
                    it = a.unwritten->erase(it);
                } else {
                    ++it;
                }
            }
            std::free(entry->data);
            a.queue->erase(entry);
        } else {
            // Kept in memory and served from there until Clear.
            a.unwritten->splice(a.unwritten->end(), *a.queue, entry);
        }
        sync::Release(a.queueLock);
        return true;
    }
};

}  // namespace

uint32_t UndoWriterThread(void* args) {
    Writer w{*static_cast<UndoWriterArgs*>(args)};
    // The arguments were copied into w, and the thread owns the block once it has started.
    delete static_cast<UndoWriterArgs*>(args);
    while (w.cycle()) {
    }
    // The thread can end while it still owns the file lock, for example when quit arrives at the
    // gate.
    if (w.holdsFile) sync::Release(w.a.fileLock);
    sync::Release(w.a.paused);
    return 0;
}

ThreadedUndoBuffer::ThreadedUndoBuffer(const char* basePath) : UndoBuffer(basePath) {
    if (handle_ < 0) return;
    fileLock_ = sync::CreateMutexObject();
    // Counts the steps announced to the writer. At 32000 a further Release fails and PushStepOwned
    // takes its step back.
    pending_ = sync::CreateSemaphoreObject(0, 32000);
    resume_ = sync::CreateEventObject();
    clearRequest_ = sync::CreateEventObject();
    quit_ = sync::CreateEventObject();
    paused_ = sync::CreateEventObject();
    queueLock_ = sync::CreateMutexObject();
    gate_ = sync::CreateMutexObject();
    auto* args = new (std::nothrow)
        UndoWriterArgs{fileLock_, pending_, queueLock_, &queue_, &unwritten_, quit_, clearRequest_, paused_, resume_, gate_};
    // The thread starts only if each object exists, since the writer waits on them without
    // checking for null.
    if (args && fileLock_ && pending_ && resume_ && clearRequest_ && quit_ && paused_ && queueLock_ && gate_)
        thread_ = sync::StartThread(UndoWriterThread, args);
    if (thread_) return;
    // Without its writer the buffer keeps nothing.
    delete args;
    // Goes through the members' addresses so that they become null, which HoldWriter and
    // QueuedSteps test for.
    for (sync::Object** o : {&fileLock_, &pending_, &resume_, &clearRequest_, &quit_, &paused_, &queueLock_, &gate_}) {
        sync::Close(*o);
        *o = nullptr;
    }
    DkClose(handle_);
    handle_ = -1;
    // With handle_ at -1 the base destructor does nothing, so the file has to be deleted here.
    sync::DeleteFileAt(path_.c_str());
}

ThreadedUndoBuffer::~ThreadedUndoBuffer() {
    if (!thread_) return;
    // Drops the queued steps instead of writing them, as the file is deleted anyway. The base
    // destructor closes and deletes it after the thread has ended.
    Clear();
    sync::Release(quit_);
    // The writer uses the queue and the objects until it has ended.
    sync::Join(thread_);
    thread_ = nullptr;
    FreeSteps(queue_);
    FreeSteps(unwritten_);
    for (sync::Object* o : {fileLock_, pending_, resume_, clearRequest_, quit_, paused_, queueLock_, gate_}) sync::Close(o);
}

void ThreadedUndoBuffer::FreeSteps(std::list<PendingUndoStep>& steps) {
    for (PendingUndoStep& s : steps) std::free(s.data);
    steps.clear();
}

int32_t ThreadedUndoBuffer::GetUndoSize() {
    if (!CanUndo()) return 0;
    // Sizes come from the map in memory, so asking for one never waits for the writer or the file.
    const auto it = sizes_.find(position_);
    return it == sizes_.end() ? 0 : it->second;
}

int32_t ThreadedUndoBuffer::GetRedoSize() {
    if (!CanRedo()) return 0;
    const auto it = sizes_.find(position_ + 1);
    return it == sizes_.end() ? 0 : it->second;
}

// Looks in the queue, then among the unwritten steps, then in the file. A null buffer gives the
// size without copying, which is enough for Undo to move the position.
int32_t ThreadedUndoBuffer::Take(int32_t n, void* buffer, int32_t size) {
    const auto known = sizes_.find(n);
    if (known == sizes_.end() || !thread_) return 0;
    const int32_t expected = known->second;
    sync::Object* lock = queueLock_;
    sync::WaitAny(&lock, 1);
    // The newest entry of the number: after an undo a push reuses the number
    // of a step that may still be queued.
    const PendingUndoStep* found = nullptr;
    for (auto it = queue_.rbegin(); it != queue_.rend() && !found; ++it)
        if (it->step == n) found = &*it;
    for (auto it = unwritten_.rbegin(); it != unwritten_.rend() && !found; ++it)
        if (it->step == n) found = &*it;
    if (found) {
        const int32_t copied = std::min({found->size, expected, size > 0 ? size : 0});
        if (buffer && copied > 0) std::memcpy(buffer, found->data, size_t(copied));
        sync::Release(queueLock_);
        return buffer ? copied : expected;
    }
    // The queue lock must go before the wait for the file lock: the writer holds the file lock
    // while it waits for the queue lock, and the two would block each other. A step in neither
    // list has already been written.
    sync::Release(queueLock_);
    // Reads of the file do not overlap the writer's writes.
    lock = fileLock_;
    sync::WaitAny(&lock, 1);
    // Passing expected rejects a record whose length differs from the step pushed last under this
    // number.
    const int32_t got = ReadRecord(n, buffer, size, expected);
    sync::Release(fileLock_);
    return got;
}

int32_t ThreadedUndoBuffer::Undo(void* buffer, int32_t size) {
    if (handle_ < 0 || !CanUndo()) return 0;
    const int32_t got = Take(position_, buffer, size);
    if (got) --position_;
    return got;
}

int32_t ThreadedUndoBuffer::Redo(void* buffer, int32_t size) {
    if (handle_ < 0 || !CanRedo()) return 0;
    if (!Take(position_ + 1, buffer, size)) return 0;
    ++position_;
    // Gives the full size of the step, even if a smaller buffer received only part of it.
    return sizes_[position_];
}

void ThreadedUndoBuffer::PushStep(const void* data, int32_t size) {
    if (handle_ < 0 || !data || size <= 0) return;
    // The caller keeps its data, so the writer gets a malloc block of its own that can be freed
    // later.
    void* copy = std::malloc(size_t(size));
    if (!copy) return;  // not kept: the position stays
    std::memcpy(copy, data, size_t(size));
    PushStepOwned(copy, size);
}

void ThreadedUndoBuffer::PushStepOwned(void* data, int32_t size) {
    if (handle_ < 0 || !thread_ || !data || size <= 0) {
        std::free(data);
        return;
    }
    const int32_t n = position_ + 1;
    try {
        sizes_[n] = size;
        // Forgets the sizes of steps that could be redone: with n at 3 and sizes for 1 to 5, entry
        // 3 is replaced and 4 and 5 go.
        sizes_.erase(sizes_.upper_bound(n), sizes_.end());
        sync::Object* lock = queueLock_;
        sync::WaitAny(&lock, 1);
        try {
            queue_.push_back(PendingUndoStep{handle_, data, size, n});
        } catch (...) {
            // The outer handler does not know about the lock, so it is released before the
            // exception travels on.
            sync::Release(queueLock_);
            throw;
        }
        // Announced while the queue lock is held: the writer cannot look at the queue yet, so on
        // failure the last entry is still this one.
        if (!sync::Release(pending_)) {
            // The writer has as many steps waiting as it can count.
            queue_.pop_back();
            sync::Release(queueLock_);
            throw std::bad_alloc();
        }
        // Steps that could have been redone are out of reach now.
        for (auto it = unwritten_.begin(); it != unwritten_.end();) {
            if (it->step >= n) {
                std::free(it->data);
                it = unwritten_.erase(it);
            } else {
                ++it;
            }
        }
        count_ = position_ = n;
        sync::Release(queueLock_);
    } catch (...) {
        // The position is unchanged after a failed push, and data is freed because ownership
        // passed with the call.
        sizes_.erase(n);
        std::free(data);
    }
}

// With an empty queue the file lock is enough to replace the file. With steps queued the writer
// must be parked first, since it may be using an entry and the old handle without the queue lock.
void ThreadedUndoBuffer::Clear() {
    sizes_.clear();
    if (!thread_) {
        UndoBuffer::Clear();
        return;
    }
    sync::Object* lock = queueLock_;
    sync::WaitAny(&lock, 1);
    const bool empty = queue_.empty();
    if (empty) FreeSteps(unwritten_);
    sync::Release(queueLock_);
    if (empty) {
        lock = fileLock_;
        sync::WaitAny(&lock, 1);
        UndoBuffer::Clear();
        sync::Release(fileLock_);
        return;
    }
    sync::Release(clearRequest_);
    lock = paused_;
    sync::WaitAny(&lock, 1);
    // The file lock is not taken here: the parked writer may own it, and waiting for it would
    // never end.
    UndoBuffer::Clear();
    lock = queueLock_;
    sync::WaitAny(&lock, 1);
    // Queued entries carry the handle that was just closed, so they must be gone before resume
    // lets the writer go on.
    FreeSteps(queue_);
    FreeSteps(unwritten_);
    sync::Release(queueLock_);
    sync::Release(resume_);
}

// The gate belongs to the calling thread, so ReleaseWriter must be called on the same one. A write
// already past the gate is not waited for.
void ThreadedUndoBuffer::HoldWriter() {
    if (!gate_) return;
    sync::Object* lock = gate_;
    sync::WaitAny(&lock, 1);
}

void ThreadedUndoBuffer::ReleaseWriter() { sync::Release(gate_); }

int32_t ThreadedUndoBuffer::QueuedSteps() {
    if (!queueLock_) return 0;
    sync::Object* lock = queueLock_;
    sync::WaitAny(&lock, 1);
    // Includes the step being written at the moment, but not those moved to the unwritten list.
    const int32_t n = int32_t(queue_.size());
    sync::Release(queueLock_);
    return n;
}
