// A JobHost for tests: program state in fields, the job file as an in-memory map of
// records (or a datakeep file, below), global blocks as counted heap blocks.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "datakeep.h"
#include "job/job_event.h"
#include "neutral_job_host.h"

// Lets job code run in a test without the program around it: the fakes answer the host interfaces
// from public fields that a test sets beforehand, and note calls in counters, maps and vectors
// that it checks afterwards. Constructing a FakeJobHost installs it as the job host and destroying
// it installs none, so it has to outlive the events that work through it. ReadRecord, ReadInto and
// WriteRecord go through the virtual Find and Store, which lets DatakeepJobHost put a real file in
// place of the in-memory map. FakeJob holds a host together with a list of events and deletes the
// events first.
class FakeEventBar : public NeutralEventBar {
public:
    bool refresh = true, update = true, outsideCommit = true, find = false, partial = false;
    int trigger = 2;
    int32_t recordKey = -1;
    std::map<int, bool> visible;
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
    // Control 5727 is the one control that starts out visible; a test has to set any other it
    // needs.
    FakeEventBar() { visible[5727] = true; }
    bool RefreshFlag() override { return refresh; }
    bool UpdateFlag() override { return update; }
    bool OutsideCommitFlag() override { return outsideCommit; }
    bool FindMode() override { return find; }
    // operator[] adds a false entry for an id that was never set, so an unknown control counts as
    // hidden and the map grows with each new id asked for.
    bool ControlVisible(int id) override { return visible[id]; }
    void SetControlText(int id, const char* t) override { texts[id] = t; }
    void EnableControl(int id, bool e) override { enabled[id] = e; }
    int CurrentTriggerType() override { return trigger; }
    int32_t CurrentRecordKey() override { return recordKey; }
    void SetCurrentRecordKey(int32_t k) override { recordKey = k; }
    std::map<int, std::string> listEntries;
    void SelectListEntry(int id, const char* text) override { listEntries[id] = text; }
    void SetRefreshFlag(bool on) override { refresh = on; }
    void SetUpdateFlag(bool on) override { update = on; }
    void SetPartialRepaint(bool on) override { partial = on; }
    bool PartialRepaint() override { return partial; }
    bool fieldRepaint = false;
    bool FieldRepaint() override { return fieldRepaint; }
    void SetFieldRepaint(bool on) override { fieldRepaint = on; }
};

class FakeStrip : public NeutralStrip {
public:
    // The current item is first + offset, counted from 1: first is the item at the top of the
    // strip and offset the distance below it.
    int32_t first = 1, offset = 0;
    int32_t fitted = -1, visibleLine = -1;
    int rebuilds = 0, invalidations = 0;
    int32_t FirstVisible() override { return first; }
    int32_t Offset() override { return offset; }
    int32_t CurrentItem() override { return first + offset; }
    // The third argument is ignored; the position is taken as given, with no check against a
    // count.
    void SetPosition(int32_t f, int32_t o, int32_t) override { first = f; offset = o; }
    void FitScrollToCount(int32_t count) override
    {
        fitted = count;
        // Pulls the current item back within the count.
        if (first + offset > count) {
            // Keeps the offset and moves the top item. With first 5, offset 2 and count 6, item 7
            // is too far, so first becomes 4 and the current item is 6.
            first = count > 1 ? count - offset : 1;
            // The offset alone can exceed a short list. With first 4, offset 3 and count 2, first
            // would be -1; it becomes 1 and offset 1, which makes item 2, the last one, current.
            if (first < 1) {
                first = 1;
                offset = count > 0 ? count - 1 : 0;
            }
        }
    }
    void EnsureVisible(int32_t line, int32_t, int) override { visibleLine = line; }
    void Rebuild(int, int32_t, int) override { ++rebuilds; }
    void InvalidateItems(int) override { ++invalidations; }
    int32_t slots = 6;
    int32_t VisibleSlots() override { return slots; }
};

class FakePane : public NeutralPane {
public:
    int32_t top = 0, selected = 0;
    int repaints = 0;
    int32_t TopRow() override { return top; }
    int32_t SelectedRowOffset() override { return selected; }
    void Repaint() override { ++repaints; }
    // Holds the pointers as passed, not copies of the lines, so they are good for comparison only
    // while the source lines exist.
    std::vector<const CJobAction*> copies;
    const CJobAction* scrolledTo = nullptr;
    void InsertLineCopy(int position, int kind, const CJobAction* line) override;
    void ScrollToLine(const CJobAction* line) override { scrolledTo = line; }
};

class FakeJobHost : public NeutralJobHost {
public:
    // State.
    CJobEvent* head = nullptr;
    int mode = 1, channels = 3, defaultTrigger = 1, variantOne = 0, version = 5100;
    bool keepNumbers = false, suppressed = false, running = false;
    JobEventBar* bar = nullptr;
    // Record manager.
    bool open = true, saving = false, writeAll = false, rewrite = false, loading = false, reading = false;
    std::map<int32_t, std::vector<uint8_t>> records;
    std::vector<int32_t> writes;
    int failWritesAfter = -1;  // the write after this many more fails
    int progress = 0;
    uint32_t now = 1000;
    // Allocations minus frees. A test compares it before and after a call to find a block that was
    // leaked or freed once too often.
    long liveBlocks = 0;

    FakeJobHost() { JobInstallHost(this); }
    // Installs null without looking at which host is current, so the lives of two hosts must not
    // overlap: the end of one would uninstall the other.
    ~FakeJobHost() { JobInstallHost(nullptr); }

    // Also clears rewrite, so a test that wants RewriteChanged to answer true has to set it after
    // this call.
    void BeginSave(bool all) { saving = true; writeAll = all; rewrite = false; }
    void EndSave() { saving = writeAll = rewrite = false; }
    void BeginLoad() { loading = reading = true; }
    void EndLoad() { loading = reading = false; }

    CJobEvent* FirstEvent() override { return head; }
    void SetFirstEvent(CJobEvent* e) override { head = e; }
    int AppMode() override { return mode; }
    bool KeepNumbers() override { return keepNumbers; }
    bool MessagesSuppressed() override { return suppressed; }
    int OutputChannelCount() override { return channels; }
    int DefaultTriggerType() override { return defaultTrigger; }
    int VariantOnePreference() override { return variantOne; }
    int VideoProcessorVersion() override { return version; }
    bool editorPage = false;
    bool EventEditorPageFlag() override { return editorPage; }
    bool RunPanelRunning() override { return running; }
    JobEventBar* EventBar() override { return bar; }

    bool RecordsOpen() override { return open; }
    // An empty record counts as missing, the same as a key that is not there. The open flag is not
    // looked at here; the callers check it first.
    virtual bool Find(int32_t key, std::vector<uint8_t>* out)
    {
        auto it = records.find(key);
        if (it == records.end() || it->second.empty())
            return false;
        *out = it->second;
        return true;
    }
    virtual bool Store(int32_t key, const void* data, int32_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        records[key].assign(p, p + size);
        return true;
    }
    // The caller owns the returned block and frees it with BlockFree; until then it counts in
    // liveBlocks.
    JobBlock ReadRecord(int32_t key) override
    {
        std::vector<uint8_t> bytes;
        if (!open || !Find(key, &bytes))
            return nullptr;
        JobBlock b = BlockAlloc(bytes.size());
        memcpy(BlockLock(b), bytes.data(), bytes.size());
        BlockUnlock(b);
        return b;
    }
    bool ReadInto(int32_t key, void* buffer, int32_t size) override
    {
        std::vector<uint8_t> bytes;
        if (!open || !Find(key, &bytes))
            return false;
        // Copies the smaller of the record and the buffer. A 300-byte record read into 100 bytes
        // is cut off and still answers true; a shorter record leaves the rest of the buffer as it
        // was.
        memcpy(buffer, bytes.data(), bytes.size() < size_t(size) ? bytes.size() : size_t(size));
        return true;
    }
    int32_t ReadRecordInto(int32_t key, void* buffer, int32_t capacity) override
    {
        std::vector<uint8_t> bytes;
        if (!open || !Find(key, &bytes))
            return 0;
        memcpy(buffer, bytes.data(), bytes.size() < size_t(capacity) ? bytes.size() : size_t(capacity));
        // Answers the full size of the record, not the bytes copied: 300 for a 300-byte record
        // with a capacity of 100, which tells the caller that it was cut.
        return int32_t(bytes.size());
    }
    bool WriteRecord(int32_t key, const void* data, int32_t size) override
    {
        if (!open)
            return false;
        // The count stops at 0, so from then on writes keep failing until a test resets it. A
        // value of 2 lets two writes through and fails the third; a negative value never fails
        // one.
        if (failWritesAfter == 0)
            return false;
        if (failWritesAfter > 0)
            --failWritesAfter;
        // Logged after the refusals above, so writes lists, in order, just the keys that reached
        // Store, with repeats for a record written twice.
        writes.push_back(key);
        return Store(key, data, size);
    }
    bool DeleteRecord(int32_t key) override { return records.erase(key) > 0; }
    bool backupOpen = false;
    std::map<int32_t, std::vector<uint8_t>> backup;
    bool BackupOpen() override { return backupOpen; }
    JobBlock ReadBackupRecord(int32_t key) override
    {
        auto it = backup.find(key);
        if (!backupOpen || it == backup.end())
            return nullptr;
        JobBlock b = BlockAlloc(it->second.size());
        memcpy(BlockLock(b), it->second.data(), it->second.size());
        return b;
    }
    // Goes straight to Store: a restored record does not appear in writes, does not use up
    // failWritesAfter and does not depend on the open flag.
    bool CopyFromBackup(int32_t key) override
    {
        auto it = backup.find(key);
        if (!backupOpen || it == backup.end())
            return false;
        return Store(key, it->second.data(), int32_t(it->second.size()));
    }
    bool SaveInProgress() override { return saving; }
    bool WriteEverything() override { return writeAll; }
    bool RewriteChanged() override { return rewrite; }
    bool JobLoading() override { return loading; }
    bool ReadingRecords() override { return reading; }
    void ProgressStep() override { ++progress; }

    // Stand-in global blocks: a size word in front of the bytes.
    JobBlock BlockAlloc(size_t size) override
    {
        // One allocation holds the size word and then the bytes, zero-filled by calloc. A size of
        // 0 still gets one byte, so the locked pointer of an empty block points into the
        // allocation.
        size_t* p = static_cast<size_t*>(calloc(1, sizeof(size_t) + (size ? size : 1)));
        if (!p)
            return nullptr;
        *p = size;
        ++liveBlocks;
        return p;
    }
    // The handle points at the size word and the locked pointer just past it. The two are not
    // interchangeable: BlockSize and BlockFree need the handle.
    void* BlockLock(JobBlock b) override { return b ? static_cast<size_t*>(b) + 1 : nullptr; }
    void BlockUnlock(JobBlock) override {}
    size_t BlockSize(JobBlock b) override { return b ? *static_cast<size_t*>(b) : 0; }
    void BlockFree(JobBlock b) override
    {
        if (b) {
            --liveBlocks;
            free(b);
        }
    }
    // The converter stores "BMP" + the DIB's bytes, so tests can tell it was used.
    std::vector<int32_t> conversions;
    bool ConvertDibTo(JobBlock* block, int32_t key) override
    {
        // Noted before the write, so a conversion whose write fails is listed here but not in
        // writes.
        conversions.push_back(key);
        size_t n = BlockSize(*block);
        std::vector<uint8_t> bytes{'B', 'M', 'P'};
        const uint8_t* p = static_cast<const uint8_t*>(BlockLock(*block));
        bytes.insert(bytes.end(), p, p + n);
        BlockUnlock(*block);
        // Writing through WriteRecord makes the open flag and failWritesAfter apply to conversions
        // too. A DIB of 40 bytes becomes a record of 43. The source block is left for the caller
        // to free.
        return WriteRecord(key, bytes.data(), int32_t(bytes.size()));
    }
    void* errorDveBitmap = nullptr;
    // Other bitmap resources by name (tests set stand-in handles).
    std::map<std::string, void*> bitmaps;
    void* LoadBitmapResource(const char* name) override
    {
        if (strcmp(name, "ERRORDVE") == 0)
            return errorDveBitmap;
        auto it = bitmaps.find(name);
        // A name that no test has registered answers null, as for a resource that is not there.
        return it == bitmaps.end() ? nullptr : it->second;
    }
    void DeleteGdiObject(void*) override {}
    uint32_t Now() override { return now; }

    // Counter and on-line files.
    int32_t imageCounter = 0;
    bool counterStored = true;        // false: writes of the counter fail
    bool onlineRunning = false, untitled = false;
    std::vector<int32_t> existingFiles;  // job numbers whose on-line file exists
    FakeStrip strip;
    FakePane pane;
    bool paneOpen = false;
    std::vector<int32_t> cutFiles;
    int waitCursors = 0;
    int32_t NextImageNumber() override
    {
        if (!open)
            return 1;
        // With counterStored false the new number is returned but not kept: a counter at 7 answers
        // 8 on every call. With it true the calls answer 8, then 9.
        int32_t n = imageCounter + 1;
        WriteImageCounter(n);
        return n;
    }
    void WriteImageCounter(int32_t n) override
    {
        if (counterStored)
            imageCounter = n;
    }
    bool OnlineRunWindowRunning() override { return onlineRunning; }
    bool OnlineFileExists(CJobAction* line) override;
    bool JobIsUntitled() override { return untitled; }
    JobListStrip* Strip() override { return &strip; }
    JobPane* registeredPane = nullptr;
    // A pane registered through SetPane wins over the built-in one, whatever paneOpen says; with
    // neither the answer is null.
    JobPane* Pane() override { return registeredPane ? registeredPane : paneOpen ? &pane : nullptr; }
    void SetPane(JobPane* p) override { registeredPane = p; }
    bool onlineManager = false;
    bool OnlineManagerRunning() override { return onlineManager; }
    int pageType = 0;
    int PageEventType(const void*) override { return pageType; }
    void AddCutFile(int32_t eventId) override { cutFiles.push_back(eventId); }
    // Counts the calls that turn the cursor on; turning it off leaves the count alone, so this
    // does not show whether the two are balanced.
    void SetWaitCursor(bool wait) override { waitCursors += wait ? 1 : 0; }
    // Scrap book: temporary items by name, each with its two image blocks as bytes.
    struct ScrapItem { int type; std::vector<uint8_t> first, second; };
    std::map<std::string, ScrapItem> scrap;
    bool ScrapHasTmp(const char* name) override { return name && scrap.count(name); }
    JobBlock ScrapTakeTmpImage(const char* name, int which) override
    {
        auto it = name ? scrap.find(name) : scrap.end();
        if (it == scrap.end())
            return nullptr;
        // The first block is handed out just for which 0 on an item of type 1 or 4. Other
        // combinations get the second block, so which 0 on type 2 does too.
        const bool firstBlock = which == 0 && (it->second.type == 1 || it->second.type == 4);
        const std::vector<uint8_t>& bytes = firstBlock ? it->second.first : it->second.second;
        JobBlock b = nullptr;
        if (!bytes.empty() && (b = BlockAlloc(bytes.size())) != nullptr) {
            memcpy(BlockLock(b), bytes.data(), bytes.size());
            BlockUnlock(b);
        }
        // Taking consumes the whole item, even if the chosen image was empty or its block could
        // not be allocated, so a second take answers null. The erase must follow the copy because
        // bytes refers into the item.
        scrap.erase(it);
        return b;
    }
    void ScrapBuildTmpName(char* name, int type, uint32_t value) override
    {
        // The caller's buffer must have room for 260 bytes. Type 4 with value 17 gives "~T4-17".
        snprintf(name, 260, "~T%d-%u", type, value);
    }
    bool onlineFiles = false;
    bool OnlineFilesFlag() override { return onlineFiles; }
    std::map<int, bool> menu, controls;
    std::vector<int> mainCommands;
    std::vector<std::string> messages;
    void EnableMenuItem(int id, bool enable) override { menu[id] = enable; }
    void SetControlOn(int id, bool on) override { controls[id] = on; }
    void SendMainCommand(int id) override { mainCommands.push_back(id); }
    void ShowMessage(const char* text) override { messages.push_back(text); }
};

// The same over a real datakeep file: records written and read through its API.
class DatakeepJobHost : public FakeJobHost {
public:
    int db = -1;
    std::string path;
    explicit DatakeepJobHost(const std::string& p) : path(p) { Reopen(); }
    ~DatakeepJobHost() { if (db >= 0) DkClose(db); }
    // Closes the handle before opening the same path again, so a test can read back what was
    // stored through a fresh handle.
    void Reopen()
    {
        if (db >= 0)
            DkClose(db);
        db = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
    }
    bool Find(int32_t key, std::vector<uint8_t>* out) override
    {
        int32_t size = 0;
        // The returned buffer belongs to the caller, so it is copied out and then released with
        // DkFree, on the path of an empty record as well.
        void* p = DkRead(db, &key, nullptr, &size);
        if (!p)
            return false;
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out->assign(b, b + size);
        DkFree(p);
        return size > 0;
    }
    bool Store(int32_t key, const void* data, int32_t size) override
    {
        // Success is exactly 1; any other result is reported as a failed write.
        return DkWrite(db, &key, nullptr, data, size) == 1;
    }
    // Skips Find and hands the caller's buffer to datakeep, so its own result is the answer; a
    // closed job file answers 0 without touching the database.
    int32_t ReadRecordInto(int32_t key, void* buffer, int32_t capacity) override
    {
        return open ? DkReadInto(db, &key, nullptr, buffer, capacity) : 0;
    }
};

inline bool FakeJobHost::OnlineFileExists(CJobAction* line)
{
    CJobCell* c = line ? line->FindCell(6) : nullptr;
    if (!c)
        return false;
    // The job number is read from the line's cell 6. The cast is unchecked, so that cell has to be
    // a CLabelCell.
    const int32_t n = static_cast<CLabelCell*>(c)->m_word1;
    for (int32_t e : existingFiles)
        if (e == n)
            return true;
    return false;
}

// As the pane does: the copy goes into the event with a selection.
inline void FakePane::InsertLineCopy(int position, int kind, const CJobAction* line)
{
    copies.push_back(line);
    // The first event in list order that has a selected line takes the copy, and the search ends
    // there. With no selection anywhere nothing is inserted, though the call is still in copies.
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        if (e->NextSelectedAction(nullptr)) {
            e->AddLineFrom(position, line, kind);
            return;
        }
}

// Plain events with ids 1 to n as the host's job (after what it holds); the last.
inline CJobEvent* AppendPlainEvents(FakeJobHost& h, int events)
{
    CJobEvent* last = h.head;
    while (last && last->m_next)
        last = last->m_next;
    // Numbering carries on from the last event's id, not from the number of events: after an event
    // with id 4, two more get 5 and 6.
    const int32_t first = last ? last->m_id + 1 : 1;
    for (int i = first; i < first + events; ++i) {
        CJobEvent* e = new CJobEvent(i, 0);
        (last ? last->m_next : h.head) = e;
        last = e;
    }
    return last;
}

// Deletes the host's job.
inline void DeleteJobEvents(FakeJobHost& h)
{
    for (CJobEvent* e = h.head; e;) {
        // The link has to be read before the delete, since it lives in the event.
        CJobEvent* next = e->m_next;
        delete e;
        e = next;
    }
    // Leaves an empty list instead of a pointer to deleted events, so a second call does nothing.
    h.head = nullptr;
}

// A job of plain events with ids 1 to n, current while the object lives.
struct FakeJob {
    FakeJobHost h;
    explicit FakeJob(int events) { AppendPlainEvents(h, events); }
    ~FakeJob() { DeleteJobEvents(h); }
    // Counts positions from 1, not ids. Past the end it answers null; an n of 0 or less gives the
    // first event.
    CJobEvent* At(int n) const
    {
        CJobEvent* e = h.head;
        while (e && --n > 0)
            e = e->m_next;
        return e;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (CJobEvent* e = h.head; e; e = e->m_next)
            ids.push_back(e->m_id);
        return ids;
    }
};
