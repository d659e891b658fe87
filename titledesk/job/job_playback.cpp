/*
 * Keeps rendered frames in locked memory and renews a line's cue, playback buffer and on-line file
 * after a change. LockPlaybackBuffer and FreeLockedBlock share a running total and the working-set
 * limits saved with the first buffer, so each block has to be freed with the size it was locked
 * with. PrepareOnlineLine first drops what the line held and then chooses between cue, clip,
 * buffer and saved file.
 */
#include "job/job_playback.h"
#include "job/host_table.h"
#include "job/job_effects.h"
#include "job/job_event.h"

namespace {

JobMemory* s_memory = nullptr;
uint64_t s_lockedTotal = 0;
uint64_t s_savedMinimum = 0, s_savedMaximum = 0;
bool s_preparing = false;

int32_t CellValue(const CJobAction* line, int id, int32_t otherwise)
{
    CJobCell* c = line->FindCell(id);
    return c ? static_cast<CValueCell*>(c)->m_value : otherwise;
}

}  // namespace

void JobInstallMemory(JobMemory* memory) { s_memory = memory; }
JobMemory* JobCurrentMemory() { return s_memory; }
uint64_t JobLockedTotal() { return s_lockedTotal; }

bool JobSavedWorkingSet(uint64_t* minimum, uint64_t* maximum)
{
    *minimum = s_savedMinimum;
    *maximum = s_savedMaximum;
    return s_savedMinimum || s_savedMaximum;
}

void* LockPlaybackBuffer(const void* bytes, size_t size)
{
    JobMemory* m = s_memory;
    uint64_t freePhysical = 0, totalPhysical = 0, minimum = 0, maximum = 0;
    if (!m || !bytes || !size || !m->Status(&freePhysical, &totalPhysical) || freePhysical <= size)
        return nullptr;
    if (!m->GetWorkingSet(&minimum, &maximum))
        return nullptr;
    // Unsigned 64-bit throughout: a total below the reserve gets no buffer.
    if (totalPhysical <= kPlaybackReserve || maximum + size >= totalPhysical - kPlaybackReserve)
        return nullptr;
    void* address = m->Commit(size);
    if (!address)
        return nullptr;
    // The limits grow before the lock, since the platform lets a process lock only about as many
    // pages as its minimum working set holds. A failure from here on undoes the earlier steps in
    // reverse order.
    if (!m->SetWorkingSet(minimum + size + kPlaybackOverhead, maximum + size + kPlaybackOverhead)) {
        m->Release(address);
        return nullptr;
    }
    if (!m->Lock(address, size)) {
        m->SetWorkingSet(minimum, maximum);
        m->Release(address);
        return nullptr;
    }
    // Only the first buffer saves the limits; later ones would record values already enlarged by
    // earlier buffers.
    if (!s_savedMinimum && !s_savedMaximum) {
        s_savedMinimum = minimum;
        s_savedMaximum = maximum;
    }
    s_lockedTotal += uint64_t(size) + kPlaybackOverhead;
    memcpy(address, bytes, size);
    return address;
}

void FreeLockedBlock(void* address, size_t size)
{
    JobMemory* m = s_memory;
    if (!address || !size || !m)
        return;
    const bool unlocked = m->Unlock(address, size);
    const bool released = m->Release(address);
    uint64_t minimum, maximum;
    if (!unlocked || !released || !m->GetWorkingSet(&minimum, &maximum))
        return;
    // The limits go back only when the last buffer is gone. With buffers of 1000 and 2000 bytes
    // the total is 1256 + 2256 = 3512; freeing the first leaves 2256 and the limits as they are,
    // freeing the second reaches 0 and restores them. If that restore fails, the saved pair is
    // kept.
    const uint64_t held = uint64_t(size) + kPlaybackOverhead;
    s_lockedTotal = s_lockedTotal > held ? s_lockedTotal - held : 0;
    if (s_lockedTotal == 0 && (s_savedMinimum || s_savedMaximum) &&
        m->SetWorkingSet(s_savedMinimum, s_savedMaximum))
        s_savedMinimum = s_savedMaximum = 0;
}

void* DuplicateLockedBuffer(CJobEvent*, const CJobAction*, void*) { return nullptr; }

// ---------------------------------------------------------------- on-line preparation

namespace {

// WM_COMMAND to the page engine through the line's send hook (the program's route
// for lines that carry none).
intptr_t SendEngine(CJobAction* line, int id, void* argument)
{
    const intptr_t lParam = reinterpret_cast<intptr_t>(argument);
    if (line->m_sendHook)
        return line->m_sendHook(nullptr, 0x0111, uintptr_t(id), lParam);
    return Job().SendPageEngineCommand(id, lParam);
}

void ReleasePlayback(CJobAction* line)
{
    FreeLockedBlock(line->m_playbackBuffer, line->m_playbackSize);
    line->m_playbackBuffer = nullptr;
    line->m_playbackSize = 0;
}

void SendSavePage(CJobAction* line, const char* name)
{
    // The record lives on the stack and its address is what gets sent, so the receiver can use it
    // only until the command returns.
    JobSavePageRecord record{name, Job().OutputFormat()};
    SendEngine(line, kEngineSavePage, &record);
}

// Marks whether the page's background clip can be played: in the store, a plain
// file that exists, or found available by the store. False when it has none.
bool CheckClip(CJobAction* line, CStorageCell* storage)
{
    JobHost& h = Job();
    const void* page = line->PageForEngine();
    const char* clip = page ? h.PageBackgroundClipName(page) : nullptr;
    if (!clip || !clip[0])
        return false;
    const bool inStore = h.StoreIsInStore(clip) || h.StoreIsOnCd(clip);
    // A plain file that exists ends with both m_clipAvailable and m_notInStore set. Neither flag
    // is cleared here, and the result is true even when the named clip is not available.
    if (inStore || h.FileExists(clip) || (h.StoreGetRecord(clip) && h.StoreQuickCheckIfAvail(clip)))
        storage->m_clipAvailable = 1;
    if (!inStore)
        storage->m_notInStore = 1;
    return true;
}

// PrepareOnlineLine does not test this itself, so a direct call still prepares the line while
// tracking is off.
bool s_tracking = true;

}  // namespace

void JobSetOnlineChangeTracking(bool on) { s_tracking = on; }
bool JobOnlineChangeTracking() { return s_tracking; }

void PrepareOnlineLine(CJobAction* line)
{
    if (s_preparing || !line || (line->m_kind != 12 && line->m_kind != 13 && line->m_kind != 14))
        return;
    // If a command sent below leads back here, the flag turns the nested call away. It is reset
    // only at the end, so an early return added in between would block each later preparation.
    s_preparing = true;
    JobHost& h = Job();
    CgTakeRequest request;
    memset(&request, 0, sizeof request);
    request.SetWord(CgTakeRequest::kCue, line->m_onlineCueId);
    request.SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
    request.SetWord(CgTakeRequest::kEffectClass, JobEffectClassOfLine(line));
    request.SetWord(CgTakeRequest::kVariant, CellValue(line, 3, 0));
    request.SetWord(CgTakeRequest::kSize, CellValue(line, 5, 0));
    if (CJobCell* c = line->FindCell(4)) {
        request.SetSpeed(static_cast<CFramesCell*>(c)->m_speed);
        request.SetWord(CgTakeRequest::kFrames, static_cast<CFramesCell*>(c)->m_frames);
    }
    if (line->m_onlineCueId) {
        request.SetWord(CgTakeRequest::kKind, kTakeDropCue);
        SendEngine(line, kEngineCue, &request);
        line->m_onlineCueId = 0;
        // The dropped id must not travel with a new cue request, which reuses this record.
        request.SetWord(CgTakeRequest::kCue, 0);
    }
    ReleasePlayback(line);
    line->m_onlineState = 0;
    memset(line->m_onlineName, 0, sizeof line->m_onlineName);

    CStorageCell* storage = static_cast<CStorageCell*>(line->FindCell(22));
    const int32_t storageValue = storage ? storage->m_value : 0;
    const bool inMemory = storageValue == 1;
    if (inMemory) {
        request.SetWord(CgTakeRequest::kKind, kTakeCue);
        SendEngine(line, kEngineCue, &request);
        // The cue id comes back in the request itself; an id of 0 sends the line down the uncued
        // path below.
        line->m_onlineCueId = request.Word(CgTakeRequest::kCue);
    }
    char name[260] = {};
    int exists = 0;
    if (h.OnlineFileNeedsUpdate(line, name, &exists) == 1)
        line->m_onlineStale = 1;
    name[sizeof name - 1] = 0;

    if (storageValue == 2 && storage && CheckClip(line, storage)) {
        // A clip plays from the store or its file.
    } else if (!line->m_onlineCueId) {
        // State 1 lasts only if a playback buffer turns up on the line while the frame command
        // runs, as ReleasePlayback above left it without one. Otherwise the state becomes 2 and
        // the page is saved under the on-line name. Lines whose storage value is not 1 skip the
        // frame command.
        line->m_onlineState = 1;
        if (inMemory)
            SendEngine(line, kEngineFrameToHost, nullptr);
        if (!line->m_playbackBuffer) {
            line->m_onlineState = 2;
            memcpy(line->m_onlineName, name, strnlen(name, sizeof line->m_onlineName - 1));
            SendSavePage(line, name);
            h.OnlineFileExistsNamed(name, line);
        }
    } else {
        line->m_onlineState = 0;
        ReleasePlayback(line);
        memset(line->m_onlineName, 0, sizeof line->m_onlineName);
        if (!exists || line->m_onlineStale == 0) {
            SendSavePage(line, name);
            h.OnlineFileExistsNamed(name, line);
        }
    }
    s_preparing = false;
}

void JobFreeLockedBuffers(CJobEvent* first)
{
    JobHost& h = Job();
    // Starting at an event means going on to the end of the job, not stopping after that event.
    for (CJobEvent* e = first ? first : h.FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            if (a->m_playbackBuffer)
                ReleasePlayback(a);
            if (a->m_onlineCueId) {
                CgTakeRequest request;
                memset(&request, 0, sizeof request);
                request.SetWord(CgTakeRequest::kKind, kTakeDropCue);
                request.SetWord(CgTakeRequest::kCue, a->m_onlineCueId);
                request.SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(a)));
                // The drop goes straight to the engine, not through the line's send hook as in
                // PrepareOnlineLine.
                h.SendPageEngineCommand(kEngineCue, reinterpret_cast<intptr_t>(&request));
                a->m_onlineCueId = 0;
            }
            a->m_onlineState = 0;
            memset(a->m_onlineName, 0, sizeof a->m_onlineName);
        }
}

void JobFreeAllLockedBuffers() { JobFreeLockedBuffers(nullptr); }
