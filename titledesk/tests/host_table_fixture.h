// The host table's tests: a job host that also answers what the table asks of the
// program (page queries, store, transfer item, preferences, engine commands), and a
// memory seam that keeps the working set in numbers and records every call.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "fake_job_host.h"
#include "job/host_table.h"
#include "job/job_operations.h"
#include "job/job_paint.h"
#include "job/job_playback.h"
#include "layout_rec.h"

// Gives the host table the answers it asks of the program, and builds the small jobs and byte
// blocks its tests work on. A test sets fields of TableHost, calls an entry, and then looks at
// what the overrides noted, such as engine commands and library requests. TableJob owns the host
// with its events and sets the globals SequencerEditTarget and CallbackTargetLine before and after
// its life, because they would otherwise carry over into the next test. RecordingMemory is a
// separate seam that is installed for as long as it exists.
class TableHost : public FakeJobHost {
public:
    bool group = false, autoUpdate = false, mainFrame = true, runPanelOpen = false;
    JobTransferItem transfer{};
    bool hasTransfer = false;
    double speed = 0;
    int speedSets = 0;
    int32_t lastPageByte = -1;        // the last byte of the page a query was given
    std::string clip, product = "Titledesk", onlineName;
    int needsUpdate = 1, fileExists = 0;
    std::vector<std::string> inStore;
    int reloads = 0;
    std::vector<int32_t> libraryRequests;
    struct Command { int id; int32_t kind, cue, key; };
    std::vector<Command> commands;
    int32_t nextCue = 40;
    std::vector<std::string> savedNames;
    int frees = 0;

    // Runs before the base destructor, so the blocks and events are released while this host is
    // still installed.
    ~TableHost()
    {
        FreeTransfer();
        DeleteJobEvents(*this);
    }
    void FreeTransfer()
    {
        // Walks the addresses of the three handles so that each can be set to null; a test may
        // free the transfer item early and the destructor then finds nothing left.
        for (JobBlock* b : {&transfer.transferBlock, &transfer.sourceImage, &transfer.thumbnail}) {
            BlockFree(*b);
            *b = nullptr;
        }
    }
    void Touch(const void* page)
    {
        // Reading the last byte requires a page of full LAYOUT_REC_BYTES length, so a caller that
        // passes a shorter block reads past its end. Null is accepted and leaves lastPageByte
        // alone.
        if (page)
            lastPageByte = static_cast<const uint8_t*>(page)[LAYOUT_REC_BYTES - 1];
    }
    int PageEventType(const void* page) override
    {
        Touch(page);
        return pageType;
    }
    double PageEventSpeed(const void* page) override
    {
        Touch(page);
        return speed;
    }
    void SetPageEventSpeed(const void* page, double s) override
    {
        Touch(page);
        ++speedSets;
        // The speed is kept in the host, not in the page, so the next PageEventSpeed answers it
        // for whatever page is passed.
        speed = s;
    }
    const char* PageBackgroundClipName(const void* page) override
    {
        Touch(page);
        // An empty clip stands for a page without one and answers null. The pointer refers into
        // the string, so it holds until the test changes clip.
        return clip.empty() ? nullptr : clip.c_str();
    }
    bool IsAnimationFileName(const char* name) override { return strstr(name, ".avi") != nullptr; }
    bool StoreIsInStore(const char* name) override
    {
        for (const std::string& s : inStore)
            if (s == name)
                return true;
        return false;
    }
    bool StoreBaseName(const char*, char* out, size_t size) override
    {
        snprintf(out, size, "STORE\\base");
        return true;
    }
    JobTransferItem* TransferItem() override { return hasTransfer ? &transfer : nullptr; }
    bool GroupNewEffectData() override { return group; }
    bool OnlineAutoUpdate() override { return autoUpdate; }
    bool RunPanelOpen() override { return runPanelOpen; }
    void RunPanelReload() override { ++reloads; }
    bool MainFrameExists() override { return mainFrame; }
    int32_t LibraryRequestCommand(void* record) override
    {
        // Reads the first 32 bits of the record, so the argument must point at no less than that.
        libraryRequests.push_back(*static_cast<int32_t*>(record));
        return 7;
    }
    const char* ProductString() override { return product.c_str(); }
    int OnlineFileNeedsUpdate(CJobAction*, char* name, int* exists) override
    {
        // Writes up to 260 bytes with the terminator: a name of 300 characters arrives as 259,
        // still longer than the table's 256-byte buffer.
        snprintf(name, 260, "%s", onlineName.c_str());
        *exists = fileExists;
        return needsUpdate;
    }
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override
    {
        Command c{id, 0, 0, 0};
        if (id == kEngineCue) {
            // The argument is a pointer to a request for this command alone; for other ids the
            // recorded kind, cue and key stay 0.
            CgTakeRequest* r = reinterpret_cast<CgTakeRequest*>(argument);
            c.kind = r->Word(CgTakeRequest::kKind);
            c.cue = r->Word(CgTakeRequest::kCue);
            c.key = r->Word(CgTakeRequest::kLineKey);
            // The answer goes back in the request itself, after the incoming cue was recorded.
            // nextCue does not advance, so repeated requests get 40 until a test changes it.
            if (c.kind == kTakeCue)
                r->SetWord(CgTakeRequest::kCue, nextCue);
        } else if (id == kEngineSavePage) {
            savedNames.push_back(reinterpret_cast<JobSavePageRecord*>(argument)->fileName);
        }
        commands.push_back(c);
        return 1;
    }
    void FreeSharedThumbnail() override { ++frees; }
    // The next `failAllocations` global blocks cannot be allocated.
    int failAllocations = 0;
    // Being virtual, this also fails the allocations the base class makes for ReadRecord, backup
    // and scrap blocks, each using up one of the count.
    JobBlock BlockAlloc(size_t size) override
    {
        if (failAllocations > 0) {
            --failAllocations;
            return nullptr;
        }
        return FakeJobHost::BlockAlloc(size);
    }

    // Global blocks of the host as bytes.
    std::vector<uint8_t> Bytes(JobBlock b)
    {
        const uint8_t* p = static_cast<const uint8_t*>(BlockLock(b));
        return p ? std::vector<uint8_t>(p, p + BlockSize(b)) : std::vector<uint8_t>();
    }
    // The allocation is not checked, so failAllocations must be 0 here; set it after the blocks
    // are built. The caller owns the result until an entry takes it over.
    JobBlock Block(const std::vector<uint8_t>& bytes)
    {
        JobBlock b = BlockAlloc(bytes.size());
        memcpy(BlockLock(b), bytes.data(), bytes.size());
        return b;
    }
};

// The working set in numbers: commits are heap blocks, every call is recorded.
class RecordingMemory : public JobMemory {
public:
    uint64_t freePhysical = 1ull << 32, totalPhysical = 1ull << 33;
    // Limits of 200 and 1380 pages of 4096 bytes, that is 819200 and 5652480.
    uint64_t minimum = 200 * 4096, maximum = 1380 * 4096;
    bool failSet = false, failLock = false;
    std::vector<std::string> calls;
    RecordingMemory() { JobInstallMemory(this); }
    ~RecordingMemory() { JobInstallMemory(nullptr); }
    bool Status(uint64_t* f, uint64_t* t) override
    {
        calls.push_back("status");
        *f = freePhysical;
        *t = totalPhysical;
        return true;
    }
    // Leaves no entry in calls, so expected lists must not include reading the limits.
    bool GetWorkingSet(uint64_t* lo, uint64_t* hi) override
    {
        *lo = minimum;
        *hi = maximum;
        return true;
    }
    bool SetWorkingSet(uint64_t lo, uint64_t hi) override
    {
        // Logged before the refusal, so a failed attempt shows up as well, while the limits stay
        // as they were. The entry reads like "set 819200 5652480".
        calls.push_back("set " + std::to_string(lo) + " " + std::to_string(hi));
        if (failSet)
            return false;
        minimum = lo;
        maximum = hi;
        return true;
    }
    void* Commit(size_t size) override
    {
        calls.push_back("commit " + std::to_string(size));
        // The bytes are uninitialized, and the pointer has to come back through Release, which
        // frees it.
        return malloc(size);
    }
    bool Lock(void*, size_t) override
    {
        calls.push_back("lock");
        return !failLock;
    }
    bool Unlock(void*, size_t) override
    {
        calls.push_back("unlock");
        return true;
    }
    bool Release(void* p) override
    {
        calls.push_back("release");
        free(p);
        return true;
    }
};

// A job of events with ids 1 to n (type 0: a page line after each header) on the
// table host, in the sequencer with edit target 0, its change flags clear.
struct TableJob {
    TableHost h;
    explicit TableJob(int events = 1, int mode = 1)
    {
        h.mode = mode;
        SequencerEditTarget = 0;
        CallbackTargetLine = nullptr;
        AppendPlainEvents(h, events);
        // Comes last, so that flags set while the job was being built do not look like changes
        // made by the test.
        JobClearChangeFlags();
    }
    ~TableJob()
    {
        // Cleared before the host member is destroyed and deletes the events, so the global does
        // not point at a deleted line.
        CallbackTargetLine = nullptr;
        SequencerEditTarget = 0;
    }
    CJobEvent* Event(int n) const
    {
        CJobEvent* e = h.head;
        while (e && --n > 0)
            e = e->m_next;
        return e;
    }
    CJobAction* Line(int event, int line) const
    {
        CJobEvent* e = Event(event);
        CJobAction* a = e ? e->m_firstLine : nullptr;
        while (a && --line > 0)
            a = a->m_next;
        return a;
    }
    // A new DVE event whose line the entries act on, edit target 2.
    CJobAction* DveTarget()
    {
        // The first line is the header, so the DVE line is the one after it.
        CJobAction* dve = AddEvent(9)->m_firstLine->m_next;
        CallbackTargetLine = dve;
        SequencerEditTarget = 2;
        return dve;
    }
    // An event of a kind's second line (type 9: DVE, 10: switcher) at the end.
    CJobEvent* AddEvent(int type)
    {
        CJobEvent* last = h.head;
        while (last && last->m_next)
            last = last->m_next;
        // The id follows the last event's, or is 1 in an empty job. The event joins the host's
        // list, which deletes it in the end.
        CJobEvent* e = new CJobEvent(last ? last->m_id + 1 : 1, type);
        (last ? last->m_next : h.head) = e;
        return e;
    }
};

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1)
{
    std::vector<uint8_t> v(size);
    // Steps of 7 wrap at 256: seed 1 gives 1, 8, 15, and index 37 gives 260, stored as 4.
    // Neighbouring bytes differ, so a copy shifted by one shows up.
    for (size_t i = 0; i < size; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

inline std::vector<uint8_t> HeapBytes(const void* heap)
{
    const uint8_t* p = static_cast<const uint8_t*>(heap);
    // Copies without freeing; a null block gives an empty vector, the same as a block of size 0.
    return p ? std::vector<uint8_t>(p, p + JobHeapSize(heap)) : std::vector<uint8_t>();
}

inline void* HeapOf(const std::vector<uint8_t>& bytes)
{
    // The memory comes from the job heap because lines take it as their own block, and HeapBytes
    // asks JobHeapSize for its length.
    void* p = JobHeapAlloc(bytes.size());
    memcpy(p, bytes.data(), bytes.size());
    return p;
}
