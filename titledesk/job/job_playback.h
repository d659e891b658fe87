// Playback buffers (a line's rendered frame held in page-locked memory, the process
// working set grown and shrunk by exactly what they hold) and the preparation of a
// line for air after its data changed (its cue in the page engine, its on-line file).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "take_request.h"

class CJobAction;
class CJobEvent;

// The platform's memory calls behind the playback buffers. The program installs the
// platform's; tests install one that records the calls.
class JobMemory {
public:
    // Free and total physical memory; false when the status cannot be read.
    virtual bool Status(uint64_t* freePhysical, uint64_t* totalPhysical) = 0;
    virtual bool GetWorkingSet(uint64_t* minimum, uint64_t* maximum) = 0;
    virtual bool SetWorkingSet(uint64_t minimum, uint64_t maximum) = 0;
    // Committed read-write memory, null on failure.
    virtual void* Commit(size_t size) = 0;
    virtual bool Lock(void* address, size_t size) = 0;
    virtual bool Unlock(void* address, size_t size) = 0;
    virtual bool Release(void* address) = 0;
protected:
    ~JobMemory() {}
};
void JobInstallMemory(JobMemory* memory);
JobMemory* JobCurrentMemory();

// No buffer is made when the working set's maximum would come this close to the
// total physical memory.
enum : uint64_t { kPlaybackReserve = 36864000, kPlaybackOverhead = 256 };

// A new playback buffer holding a copy of size bytes; null when memory is short or
// the working set cannot grow.
void* LockPlaybackBuffer(const void* bytes, size_t size);
// Releases a playback buffer; null or size 0 does nothing.
void FreeLockedBlock(void* address, size_t size);
// A copied line starts without a playback buffer: always null.
void* DuplicateLockedBuffer(CJobEvent* event, const CJobAction* source, void* address);
// The bookkeeping: bytes held (each buffer its size + 256) and the saved limits
// (0 when none is saved).
uint64_t JobLockedTotal();
bool JobSavedWorkingSet(uint64_t* minimum, uint64_t* maximum);

// Refreshes a changed line's cue and on-line file through its send hook; ignored
// while it runs and for lines other than DVE, switcher and page lines.
void PrepareOnlineLine(CJobAction* line);
// The on-line change tracking: on normally; while off, data delivered for a line
// does not prepare its on-line material again (the on-line run switches it off for
// its last store of the edited page, whose files it has just brought up to date).
void JobSetOnlineChangeTracking(bool on);
bool JobOnlineChangeTracking();

// Releases the playback resources of every line from the event on (the job's first
// when null): playback buffers, cues (993 kind 2), on-line states and names.
void JobFreeLockedBuffers(CJobEvent* first);
void JobFreeAllLockedBuffers();

// The take request the page engine's cue command 993 takes: kind 12 (1 cue, 2 drop),
// cue id 16, the line's key 20, effect class 24, variant 28, size 32, speed 36,
// frames 44. One declaration, shared with the engine and the video processor.
enum { kTakeCue = 1, kTakeDropCue = 2 };

// The record of the page engine's save command 900: the file name and the output
// format setting.
struct JobSavePageRecord {
    const char* fileName;
    int32_t format;
};

// The page engine's commands the preparation sends.
enum { kEngineCue = 993, kEngineFrameToHost = 998, kEngineSavePage = 900 };
