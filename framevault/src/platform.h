// The few platform services the image manager needs, behind small seams:
// reserved and committed memory, tick counts, thread liveness, full paths, and
// the trimming thread with its events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace VLX::platform {

// Address space reserved without memory behind it; null on failure.
void* Reserve(size_t bytes);
// Makes [address, address + bytes) usable (reads as zero until written); false
// when the system has no memory for it.
bool Commit(void* address, size_t bytes);
// Makes every later Commit fail, as when memory is exhausted (for tests).
void SetCommitFailureForTest(bool fail);
// Gives the memory back but keeps the reservation.
void Decommit(void* address, size_t bytes);
// Ends a reservation made by Reserve.
void ReleaseReservation(void* address, size_t bytes);
size_t PageSize();

// Milliseconds since some fixed moment, wrapping at 2^32.
uint32_t TickCount();
// Replaces TickCount for tests (null: back to the real clock).
void SetTickSourceForTest(uint32_t (*source)());

// A token of the calling thread that tells later whether that thread still
// runs; 0 when none could be made.
uintptr_t CurrentThreadToken();
bool ThreadStillRuns(uintptr_t token);
void CloseThreadToken(uintptr_t token);

// The absolute form of a path; "" when it cannot be made or is longer than
// 519 bytes.
std::string FullPath(const char* path);

// An event: manual reset stays set until Reset; auto reset clears when a wait
// returns it.
class Event {
public:
    explicit Event(bool manualReset);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool Valid() const { return handle_ != nullptr; }
    void Set();
    void Reset();
    bool IsSet();                   // without consuming an auto-reset signal
    bool Wait(uint32_t timeoutMs);  // true when set within the time (consumes auto reset)
    void* handle_ = nullptr;
};

// Waits for stop or wake (stop first); 0 = stop, 1 = wake, -1 = failure.
int WaitStopOrWake(Event& stop, Event& wake);

// A thread running body at the highest normal priority (created suspended with
// a minimal stack, then resumed). Join waits at most timeoutMs for the thread's
// end and returns whether it ended.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    bool Start(std::function<void()> body);
    bool Running() const { return handle_ != nullptr; }
    // Ends the calling thread at once (the trimming thread after its done event).
    [[noreturn]] static void ExitCurrent();
    bool Join(uint32_t timeoutMs);
    void Forget();  // drops the handle without waiting
    void* handle_ = nullptr;
    std::function<void()> body_;
};

// True while the process is ending (no thread but the caller runs any more).
bool ProcessEnding();
void SetProcessEnding(bool ending);

}  // namespace VLX::platform
