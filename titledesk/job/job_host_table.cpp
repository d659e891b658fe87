// The host table's entries except notify: line keys, the line each entry acts on,
// request, put, query, get, release, the library request and the product name, and
// the two tables handed to the page engine and the bridge.
#include "job/host_table.h"
#include <stdlib.h>
#include <string.h>
#include "hostkit.h"
#include "job/job_event.h"
#include "job/job_host_internal.h"
#include "job/job_operations.h"
#include "job/job_paint.h"

namespace {

// The kind the handle table keeps lines under.
constexpr uint32_t kLineHandleKind = 0x4A4F424C;  // "JOBL"

// Slots for codes 4 and 5, indexed by code - 4. Only the pointer value is kept here, and nothing
// in this table frees what it points to.
void* s_parked[2] = {nullptr, nullptr};
// Static because query 10 returns its address. The next query 10 that finds a take page overwrites
// the text.
char s_onlineName[256];

bool IsHeader(const CJobAction* line) { return line && line->m_lineNumber == 1; }

GlobalBlock HeapToGlobal(const void* heap) { return JobBlockFromBytes(heap, JobHeapSize(heap)); }

CJobEvent* EventOf(const CJobAction* line) { return line ? line->m_event : nullptr; }

}  // namespace

// ---------------------------------------------------------------- line keys

uint32_t JobLineKey(CJobAction* line)
{
    if (!line)
        return 0;
    // The key is registered on first use and kept in the line, so later calls return the same one
    // until JobReleaseLineKey clears it.
    if (!line->m_lineKey)
        line->m_lineKey = hkHandleRegister(line, kLineHandleKind, nullptr);
    return line->m_lineKey;
}

CJobAction* JobLineFromKey(uint32_t key)
{
    return key ? static_cast<CJobAction*>(hkHandleResolve(key, kLineHandleKind)) : nullptr;
}

void JobReleaseLineKey(CJobAction* line)
{
    if (line && line->m_lineKey) {
        hkHandleRelease(line->m_lineKey);
        // Zeroing the key makes a second release do nothing and lets JobLineKey register the line
        // afresh.
        line->m_lineKey = 0;
    }
}

// This only looks at the slot. FxQueryActionData with 4 or 5 also empties it.
void* JobParkedPointer(int code) { return code == 4 || code == 5 ? s_parked[code - 4] : nullptr; }
void JobParkPointer(int code, void* value)
{
    if (code == 4 || code == 5)
        s_parked[code - 4] = value;
}

// ---------------------------------------------------------------- line resolution

CJobAction* JobHostTableLine()
{
    CJobAction* line = CallbackTargetLine ? CallbackTargetLine : CurrentTakePage();
    // A header without an event, or with no page line to find, gives null, so callers must test
    // the result.
    if (IsHeader(line))
        line = EventOf(line) ? line->m_event->FindNextActionOfKind(14, line) : nullptr;
    return line;
}

bool JobLineSuitsMode(const CJobAction* line)
{
    // The line must not be null, since modes 0 and 1 read its kind. In mode 1 with edit target 1,
    // for example, a kind 13 line suits and a kind 14 line does not.
    switch (Job().AppMode()) {
    case 0: return line->m_kind == 14;
    case 1:
        switch (SequencerEditTarget) {
        case 0: return IsContentKind(line->m_kind);
        case 1: return line->m_kind == 13;
        default: return line->m_kind == 12;
        }
    default: return true;
    }
}

namespace {

// Steps 1-4 of the request's line resolution.
CJobAction* RequestLine(uint32_t key)
{
    // A line named by its key skips the mode check below.
    if (key)
        return JobLineFromKey(key);  // a deleted line's key resolves to nothing
    CJobAction* line = JobHostTableLine();
    // Only the take line has to suit the mode; a callback target is accepted as it is.
    if (line && !CallbackTargetLine && !JobLineSuitsMode(line))
        return nullptr;
    return line;
}

int32_t DataRequest(uint32_t key, int32_t index, void* buffer, int32_t* size)
{
    if (index < 0 || index > 99)
        return 0;
    CJobAction* line = RequestLine(key);
    if (!line)
        return 0;
    // These indexes go to the event's records even when the line holds a main block. For the
    // others a held main block is the answer, whatever the index.
    const bool skipsMain = index == 1 || index == 6 || index == 7 || index == 11 || index == 20;
    if (!skipsMain && line->m_mainBlock) {
        const size_t held = JobHeapSize(line->m_mainBlock);
        // A null buffer asks for the length only, which goes back through size.
        if (!buffer) {
            *size = int32_t(held);
            return 1;
        }
        // A positive size below the block's length cuts the copy: with 108 bytes held and a size
        // of 44, 44 bytes are copied and the answer is still 1.
        const size_t n = *size > 0 && size_t(*size) < held ? size_t(*size) : held;
        memcpy(buffer, line->m_mainBlock, n);
        return 1;
    }
    JobHost& h = Job();
    int32_t recordKey;
    const int32_t eventId = EventOf(line) ? line->m_event->m_id : line->m_eventId;
    if (!h.RecordsOpen() || !JobMakeKey(eventId, 0, index, &recordKey))
        return 0;
    if (!buffer) {
        // With no buffer the database tells the record's size.
        JobBlock record = h.ReadRecord(recordKey);
        if (!record)
            return 0;
        *size = int32_t(h.BlockSize(record));
        // The record was read only to learn its size, so it is freed at once.
        h.BlockFree(record);
        return 1;
    }
    return h.ReadInto(recordKey, buffer, *size > 0 ? *size : 0) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- the entries

int32_t FxJobRequestVa(uint32_t lineKey, int32_t index, void* buffer, int32_t size)
{
    // The size arrives by value, so a length found with a null buffer stays here and the caller
    // sees only 1 or 0. FxJobRequest reports the length through its pointer.
    return DataRequest(lineKey, index, buffer, &size);
}

int32_t FxJobRequest(int32_t index, void* buffer, int32_t* size)
{
    // Stands in for a null size pointer, because DataRequest reads and writes through it.
    int32_t none = 0;
    return DataRequest(0, index, buffer, size ? size : &none);
}

int32_t FxPutActionData(int32_t index, GlobalBlock block)
{
    // Every path returns 0, so the result does not tell whether anything was stored. The block is
    // freed here only once it has been locked; after either early return it still belongs to the
    // caller.
    if (index < 0 || index > 99)
        return 0;
    JobHost& h = Job();
    const void* data = h.BlockLock(block);
    if (!data)
        return 0;
    CJobAction* line = JobHostTableLine();
    if (line && line->m_event) {
        const int target = SequencerEditTarget;
        if (h.AppMode() == 1) {
            // For a page line only the time stamp changes; the delivered data is not stored.
            if (target == 0 && line->m_kind == 14) {
                line->m_createdTime = h.Now();
            } else if ((target == 1 && line->m_kind == 13) || ((target == 2 || target == 3) && line->m_kind == 12)) {
                // The data replaces the main block only when the line's kind matches the edit
                // target: 13 for target 1, 12 for targets 2 and 3.
                line->MainBlockChanged();
                JobHeapFree(line->m_mainBlock);
                // Cleared before the allocation, so that if it fails the line has no main block
                // rather than a pointer to freed memory.
                line->m_mainBlock = nullptr;
                line->m_createdTime = h.Now();
                const size_t size = h.BlockSize(block);
                if (void* copy = JobHeapAlloc(size)) {
                    memcpy(copy, data, size);
                    line->m_mainBlock = copy;
                }
            }
        } else if (line->m_kind == 14) {
            line->m_createdTime = h.Now();
        }
    }
    h.BlockUnlock(block);
    h.BlockFree(block);
    return 0;
}

intptr_t FxQueryActionData(int32_t index)
{
    if (index < -4 || index > 99)
        return 0;
    if (index == -2)
        return kHostTableVersion;
    // Reading takes the pointer out: a second query gives 0 until something is parked again.
    if (index == 4 || index == 5) {
        void* p = s_parked[index - 4];
        s_parked[index - 4] = nullptr;
        return reinterpret_cast<intptr_t>(p);
    }
    JobHost& h = Job();
    if (index == 10) {
        // Without a take page, index 10 falls through to the ordinary get at the end.
        if (CJobAction* take = CurrentTakePage()) {
            // The name is made in a buffer of its own size, then cut to this one's.
            char name[260] = {};
            int exists = 0;
            h.OnlineFileNeedsUpdate(take, name, &exists);
            name[sizeof name - 1] = 0;
            memset(s_onlineName, 0, sizeof s_onlineName);
            // At most 255 characters are copied into the zeroed buffer, so the text stays
            // terminated; a 259-character name loses its last four.
            memcpy(s_onlineName, name, strnlen(name, sizeof s_onlineName - 1));
            h.RenameOnlineFilesDir();
            return reinterpret_cast<intptr_t>(s_onlineName);
        }
    }
    return reinterpret_cast<intptr_t>(JobHeapFromBlock(FxGetActionData(index)));
}

namespace {

CJobAction* FirstOfKindAfter(CJobAction* line, int kind)
{
    return EventOf(line) ? line->m_event->FindNextActionOfKind(kind, line) : nullptr;
}

// Get's line: steps 4 and 5 (null when the mode answers nothing).
bool GetLine(CJobAction** line, int32_t index)
{
    CJobAction* a = *line;
    if (!a)
        return true;
    const int mode = Job().AppMode();
    const int target = SequencerEditTarget;
    // Headers are resolved before the callback test, so a header that is the callback target is
    // also replaced by a line of its event.
    if (IsHeader(a)) {
        if (mode == 0 || mode == 3 || mode == 30000)
            *line = FirstOfKindAfter(a, 14);
        else if (mode == 1)
            *line = FirstOfKindAfter(a, target == 0 ? 14 : target == 1 ? 13 : 12);
        else
            return false;
        return true;
    }
    // Any other callback target is kept whatever the mode.
    if (CallbackTargetLine)
        return true;
    if (mode == 0 || mode == 3) {
        // Indexes 8 and 9 stay on the current line, because FxGetActionData answers them from that
        // line's own third and second blocks.
        if (index != 8 && index != 9)
            *line = FirstOfKindAfter(a, 14);
    } else if (mode == 1) {
        if (target == 0) {
            if (!IsContentKind(a->m_kind))
                *line = FirstOfKindAfter(a, 14);
        } else if (a->m_kind != (target == 1 ? 13 : 12)) {
            return false;
        }
    } else if (mode != 2 && mode != 30000) {
        // Modes 2 and 30000 keep the line unchanged; modes not handled here answer nothing.
        return false;
    }
    return true;
}

GlobalBlock HeaderEffectOf(CJobAction* line)
{
    CJobEvent* e = EventOf(line);
    CJobAction* header = e ? e->m_firstLine : nullptr;
    return header && header->m_thirdBlock ? HeapToGlobal(header->m_thirdBlock) : nullptr;
}

}  // namespace

GlobalBlock FxGetActionData(int32_t index)
{
    if (index < 0 || index > 99)
        return nullptr;
    JobHost& h = Job();
    CJobAction* line = CallbackTargetLine ? CallbackTargetLine : CurrentTakePage();
    // Index 20 is tried before the mode rules: first the third block of the event's header, then
    // the settings block. Only when both are missing does the line resolution run.
    if (index == 20) {
        if (GlobalBlock b = HeaderEffectOf(line))
            return b;
        if (GlobalBlock settings = h.ReadSettingsBlock())
            return settings;
    }
    if (!GetLine(&line, index))
        return nullptr;
    // GetLine can succeed and still leave the line null, so this test is needed as well as the one
    // above.
    if (!line || !line->m_event)
        return index == 20 ? HeaderEffectOf(CurrentTakePage()) : nullptr;
    switch (line->m_kind) {
    case 12: {
        // The label goes into a copy of at least 108 bytes: the stored block (a
        // job-file record) may be shorter and is never written.
        const void* main = line->GetMainBlock(20);
        if (!main)
            return nullptr;
        GlobalBlock block = JobBlockFromBytes(main, JobHeapSize(main), kDveLabelEnd);
        uint8_t* p = block ? static_cast<uint8_t*>(h.BlockLock(block)) : nullptr;
        if (!p)
            return block;
        // Clears bytes 44 to 107, so no old label text remains when cell 6 is missing or shorter.
        // A label of 64 characters fills the field and has no terminator.
        memset(p + kDveLabel, 0, kDveLabelEnd - kDveLabel);
        if (CJobCell* label = line->FindCell(6))
            memcpy(p + kDveLabel, label->Text(), strnlen(label->Text(), kDveLabelEnd - kDveLabel));
        h.BlockUnlock(block);
        return block;
    }
    case 13: return HeapToGlobal(line->GetMainBlock(0));
    case 14:
        // A page line answers only indexes 8, 9 and 20 here; its main block is not handed out.
        if (index == 9)
            return HeapToGlobal(line->m_secondBlock);
        if (index == 8)
            return HeapToGlobal(line->m_thirdBlock);
        if (index == 20)
            return HeaderEffectOf(line);
        return nullptr;
    default: return nullptr;
    }
}

void FxReleaseBlock(void* heap, GlobalBlock block)
{
    // The two arguments have different owners: heap memory goes to free, a block back to the host.
    // Either may be null.
    if (heap)
        free(heap);
    if (block)
        Job().BlockFree(block);
}

int32_t FxLibraryRequest(void* record)
{
    JobHost& h = Job();
    return h.MainFrameExists() ? h.LibraryRequestCommand(record) : 0;
}

int32_t FxCopyProductName(char* buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    const char* name = Job().ProductString();
    const size_t length = name ? strlen(name) : 0;
    // The copy is not terminated, so the caller must use the returned count: a 10-character name
    // with capacity 4 gives 4 bytes and returns 4.
    const int32_t n = length < size_t(capacity) ? int32_t(length) : capacity;
    if (n)
        memcpy(buffer, name, size_t(n));
    return n;
}

// ---------------------------------------------------------------- the two tables

namespace {

// The engine keeps its string entry as text: query 10 is the on-line file name.
const char* QueryText(int32_t index) { return reinterpret_cast<const char*>(FxQueryActionData(index)); }

intptr_t BridgeJobCommand(int code, intptr_t value, int size)
{
    return FxJobCommand(code, reinterpret_cast<void*>(value), size);
}
intptr_t BridgeJobRequestVa(void* line, int index, void* buffer, int size)
{
    // The bridge passes the line's key in a pointer-sized argument; it is a number and must not be
    // dereferenced.
    return FxJobRequestVa(uint32_t(reinterpret_cast<uintptr_t>(line)), index, buffer, size);
}
intptr_t BridgePut(int index, void* block) { return FxPutActionData(index, block); }
intptr_t BridgeQuery(int index) { return FxQueryActionData(index); }
void* BridgeGet(int index) { return FxGetActionData(index); }
void BridgeRelease(void* heap, void* global) { FxReleaseBlock(heap, global); }
intptr_t BridgeJobRequest(int index, int size, void** place)
{
    if (!place)
        return 0;
    int32_t slot = size > 0 ? size : 0;
    // A size of 0 or less, or a null pointer in place, turns the call into a length query. The
    // pointer in place is only read, not replaced.
    void* buffer = slot ? *place : nullptr;
    const int32_t answer = FxJobRequest(index, buffer, &slot);
    // A length query returns the length itself, or 0 on failure; a call with a buffer returns 1 or
    // 0.
    if (!buffer)
        return answer ? slot : 0;
    return answer;
}

}  // namespace

void HostCallbackTableGet(void* hostWindow, void* hostValue, uint32_t bridgeFlags, HostCallbackTable* engine,
                          BridgeHostTable* bridge)
{
    // Each table is filled only when its pointer is given, so a caller may ask for just one.
    if (engine) {
        // The engine keeps put, get, release and the product name without calling them.
        *engine = HostCallbackTable{hostWindow,
                                    reinterpret_cast<intptr_t>(hostValue),
                                    FxJobCommand,
                                    FxJobRequestVa,
                                    reinterpret_cast<CgHostUnusedFn>(FxPutActionData),
                                    QueryText,
                                    reinterpret_cast<CgHostUnusedFn>(FxGetActionData),
                                    reinterpret_cast<CgHostUnusedFn>(FxReleaseBlock),
                                    FxLibraryRequest,
                                    reinterpret_cast<CgHostUnusedFn>(FxCopyProductName),
                                    0};
    }
    // The bridge gets wrappers because its entries use plain int and void pointer types. Unlike
    // the engine's table, it also receives the flags and the request that returns lengths.
    if (bridge) {
        *bridge = BridgeHostTable{hostWindow,  hostValue, BridgeJobCommand, BridgeJobRequestVa, BridgePut,
                                  BridgeQuery, BridgeGet, BridgeRelease,    BridgeJobRequest,   bridgeFlags};
    }
}
