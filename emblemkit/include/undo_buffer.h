// Undo steps of a paint document in order with a current position, kept as
// records of an undo file ("%s.undo" beside the document: record n is step n).
// The threaded buffer hands each pushed step to a writer thread and serves
// undo and redo from memory while a step is not yet written.
#pragma once
#include <stdint.h>

#include <list>
#include <map>
#include <string>

namespace emblemkit::undo_sync {
struct Object;
struct Thread;
}  // namespace emblemkit::undo_sync

class UndoBuffer {
public:
    // With a base path the undo file is made anew (an existing one deleted);
    // without one, or when the file cannot be had, nothing is kept.
    explicit UndoBuffer(const char* basePath);
    virtual ~UndoBuffer();
    UndoBuffer(const UndoBuffer&) = delete;
    UndoBuffer& operator=(const UndoBuffer&) = delete;

    virtual int32_t GetUndoSize();
    virtual int32_t GetRedoSize();
    // Copy the step into buffer (at most size bytes) and move the position;
    // answer the step's size, or 0 (position unchanged) when there is none.
    virtual int32_t Undo(void* buffer, int32_t size);
    virtual int32_t Redo(void* buffer, int32_t size);
    virtual bool CanUndo();
    virtual bool CanRedo();
    // The caller keeps its data.
    virtual void PushStep(const void* data, int32_t size);
    // The data (malloc'd) belongs to the buffer from now on.
    virtual void PushStepOwned(void* data, int32_t size);
    virtual void Clear();

    bool HasFile() const { return handle_ >= 0; }
    int32_t FileHandle() const { return handle_; }
    int32_t Count() const { return count_; }
    int32_t Position() const { return position_; }
    const std::string& FilePath() const { return path_; }

protected:
    // Record n of the file into buffer: its size, 0 when it is missing or its
    // size is not expected (when expected is not 0).
    int32_t ReadRecord(int32_t n, void* buffer, int32_t size, int32_t expected);
    // Closes, deletes and re-creates the file; without success the buffer has no file.
    void RecreateFile();

    int32_t handle_ = -1;
    std::string path_;
    int32_t count_ = 0;
    int32_t position_ = 0;
};

// A step waiting for the writer, or one it could not write.
struct PendingUndoStep {
    int32_t handle;
    void* data;  // owned
    int32_t size;
    int32_t step;
};

// What the writer thread is handed (it frees it).
struct UndoWriterArgs {
    emblemkit::undo_sync::Object* fileLock;
    emblemkit::undo_sync::Object* pending;
    emblemkit::undo_sync::Object* queueLock;
    std::list<PendingUndoStep>* queue;
    std::list<PendingUndoStep>* unwritten;
    emblemkit::undo_sync::Object* quit;
    emblemkit::undo_sync::Object* clearRequest;
    emblemkit::undo_sync::Object* paused;
    emblemkit::undo_sync::Object* resume;
    emblemkit::undo_sync::Object* gate;
};

uint32_t UndoWriterThread(void* args);

class ThreadedUndoBuffer : public UndoBuffer {
public:
    explicit ThreadedUndoBuffer(const char* basePath);
    ~ThreadedUndoBuffer() override;

    int32_t GetUndoSize() override;
    int32_t GetRedoSize() override;
    int32_t Undo(void* buffer, int32_t size) override;
    int32_t Redo(void* buffer, int32_t size) override;
    void PushStep(const void* data, int32_t size) override;
    void PushStepOwned(void* data, int32_t size) override;
    void Clear() override;

    // Test seam: while held (by the calling thread), the writer stops before
    // its next write, keeping the file lock it may hold, so only steps still in
    // memory can be undone meanwhile; QueuedSteps counts the steps not yet written.
    void HoldWriter();
    void ReleaseWriter();
    int32_t QueuedSteps();

private:
    int32_t Take(int32_t n, void* buffer, int32_t size);
    void FreeSteps(std::list<PendingUndoStep>& steps);

    std::map<int32_t, int32_t> sizes_;
    emblemkit::undo_sync::Object* fileLock_ = nullptr;
    emblemkit::undo_sync::Object* pending_ = nullptr;
    emblemkit::undo_sync::Object* resume_ = nullptr;
    emblemkit::undo_sync::Object* clearRequest_ = nullptr;
    emblemkit::undo_sync::Object* quit_ = nullptr;
    emblemkit::undo_sync::Object* paused_ = nullptr;
    emblemkit::undo_sync::Object* queueLock_ = nullptr;
    emblemkit::undo_sync::Object* gate_ = nullptr;
    emblemkit::undo_sync::Thread* thread_ = nullptr;
    std::list<PendingUndoStep> queue_;
    std::list<PendingUndoStep> unwritten_;
};
