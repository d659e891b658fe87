/*
 * Creates, copies, loads, saves, draws and destroys the lines of a job event, and shows them in
 * the event bar. The factory at the end builds a line of a given kind, or first reads the stored
 * record into a temporary base line and then copies that into the right kind. Construction runs
 * InitFields and then either Load or CopyFrom; cells are attached afterwards through AddCell.
 * Records are found by a key made of event id, line number and an offset, and Save writes the
 * action record before the data blocks and the cells. A line owns its blocks and cells, and its
 * destructor frees them.
 */
#include "job/job_action.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "job/host_table.h"
#include "job/job_event.h"
#include "job/job_playback.h"
#include "jobfile/job_format.h"
#include "layout_rec.h"

JobSendHook g_jobSendPageEngineCommand = nullptr;
CJobAction* CallbackTargetLine = nullptr;

// The next pointer of a line read from the job file holds this mark until the event
// builds the line that the record's link announces (CJobEvent::LoadLines).
static char s_linkMark;
// The mark is an address to compare with, not a line: it must be replaced or cleared before anyone
// follows the next pointer.
CJobAction* JobLinkPending() { return reinterpret_cast<CJobAction*>(&s_linkMark); }

// Copies at most size - 1 bytes and zeroes the rest, so a 128-byte field takes 127 characters and
// is terminated. Null text empties the field. The field is cleared before the copy, so text must
// not point into it.
static void CopyText(char* field, size_t size, const char* text)
{
    size_t n = text ? strnlen(text, size - 1) : 0;
    memset(field, 0, size);
    if (n)
        memcpy(field, text, n);
}

bool IsContentKind(int kind)
{
    return kind == 12 || kind == 13 || kind == 14 || kind == 16;
}

void CJobAction::InitFields(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind)
{
    m_reserved1 = m_reserved2 = 0;
    // The hook's value is taken when the line is built; a later change of the global does not
    // reach this line by itself.
    m_sendHook = kind == 14 ? g_jobSendPageEngineCommand : nullptr;
    m_image = nullptr;
    m_bitmap = nullptr;
    m_copyMarker = 1;
    m_memoryDc = nullptr;
    m_playbackBuffer = nullptr;
    m_playbackSize = 0;
    m_onlineCueId = 0;
    m_onlineState = 0;
    memset(m_onlineName, 0, sizeof m_onlineName);
    m_nameList = nullptr;
    memset(m_sourceName1, 0, sizeof m_sourceName1);
    memset(m_sourceName2, 0, sizeof m_sourceName2);
    memset(m_paintReference, 0, sizeof m_paintReference);
    memset(m_paintParams, 0, sizeof m_paintParams);
    memset(m_effectReference, 0, sizeof m_effectReference);
    m_mainBlock = m_pageName = m_secondBlock = m_thirdBlock = nullptr;
    m_createdTime = m_savedTime = m_changeTime = 0;
    m_loaded = 0;
    m_event = event;
    m_panel = event ? event->m_panel : nullptr;
    m_kind = kind;
    m_pageEventType = -1;
    // A new line counts as changed so that the next save writes it; Load clears this once a stored
    // record has been read.
    m_changed = 1;
    m_onlineStale = 0;
    m_headerMark = 0;
    m_selected = 0;
    m_repaint = 0;
    m_lineNumber = line;
    m_eventId = eventId;
    m_next = nullptr;
    m_firstCell = nullptr;
    m_lineKey = 0;
    m_insertKeys[0] = m_insertKeys[1] = 0;
    m_enginePage = nullptr;
    m_enginePageOf = nullptr;
    m_enginePageSize = 0;
}

CJobAction::CJobAction(CJobEvent* event, int32_t line, int32_t eventId, int16_t kind)
{
    InitFields(event, line, eventId, kind);
    // Inside the base constructor the virtual calls reach the base versions, so this reads just
    // the common action record, whatever kind is being built.
    m_loaded = Load() ? 1 : 0;
}

CJobAction::CJobAction(CJobEvent* event, int32_t line, int32_t eventId, const char*, int16_t kind)
    : CJobAction(event, line, eventId, kind)
{
}

// The kind argument is ignored: the source decides, and without a source the kind is 0. Nothing is
// read from the job file here and m_loaded stays 0.
CJobAction::CJobAction(CJobEvent* event, int32_t line, int32_t eventId, int16_t, const CJobAction* source)
{
    InitFields(event, line, eventId, source ? source->m_kind : 0);
    if (source)
        CopyFrom(source);
}

CJobAction::CJobAction(CJobEvent* event, int32_t line, int32_t eventId, const char*, int16_t kind,
                       const CJobAction* source)
    : CJobAction(event, line, eventId, kind, source)
{
}

// Duplicates the blocks, so that source and copy can be freed independently; a block that cannot
// be duplicated becomes null. Cells, the next pointer, the bitmap, the page name and the handle
// keys are not taken over. Expects fields fresh from InitFields, since old blocks are overwritten
// without being freed.
void CJobAction::CopyFrom(const CJobAction* s)
{
    m_sendHook = m_kind == 14 ? g_jobSendPageEngineCommand : nullptr;
    m_pageEventType = s->m_pageEventType;
    m_createdTime = s->m_createdTime;
    m_savedTime = s->m_savedTime;
    m_changeTime = s->m_changeTime;
    m_nameList = CopyGlobalBlock(s->m_nameList);
    m_image = CopyGlobalBlock(s->m_image);
    m_mainBlock = DuplicateHeapBlock(s->m_mainBlock);
    m_playbackBuffer = DuplicateLockedBuffer(m_event, s, s->m_playbackBuffer);
    m_playbackSize = 0;
    m_secondBlock = DuplicateHeapBlock(s->m_secondBlock);
    m_thirdBlock = DuplicateHeapBlock(s->m_thirdBlock);
    m_onlineCueId = s->m_onlineCueId;
    m_onlineState = s->m_onlineState;
    memcpy(m_onlineName, s->m_onlineName, sizeof m_onlineName);
    m_onlineName[sizeof m_onlineName - 1] = 0;
    if (s->m_sourceName1[0])
        CopyText(m_sourceName1, sizeof m_sourceName1, s->m_sourceName1);
    if (s->m_sourceName2[0])
        CopyText(m_sourceName2, sizeof m_sourceName2, s->m_sourceName2);
    // The parameters belong to the reference: without one they stay zero from InitFields.
    if (s->m_paintReference[0]) {
        CopyText(m_paintReference, sizeof m_paintReference, s->m_paintReference);
        memcpy(m_paintParams, s->m_paintParams, sizeof m_paintParams);
    }
    if (s->m_effectReference[0])
        CopyText(m_effectReference, sizeof m_effectReference, s->m_effectReference);
    // The copy has its own place in the job and has not been written there yet.
    m_changed = 1;
    m_selected = 0;
}

// Handles go first, so that none can resolve to a line whose blocks are already being freed. The
// cells are deleted with the line, but the lines after it in the chain are left alone.
CJobAction::~CJobAction()
{
    JobHost& h = Job();
    // A key handed out for this line resolves to nothing from now on.
    JobReleaseLineKey(this);
    JobReleaseInsertHandles(this);
    // The host functions would otherwise act on a destroyed line; with null they fall back to the
    // current take line.
    if (CallbackTargetLine == this)
        CallbackTargetLine = nullptr;
    FreeLockedBlock(m_playbackBuffer, m_playbackSize);
    m_playbackBuffer = nullptr;
    m_playbackSize = 0;
    MainBlockChanged();
    JobHeapFree(m_mainBlock);
    m_mainBlock = nullptr;
    if (m_image)
        h.BlockFree(m_image);
    m_image = nullptr;
    if (m_bitmap)
        h.DeleteGdiObject(m_bitmap);
    m_bitmap = nullptr;
    if (m_nameList)
        h.BlockFree(m_nameList);
    m_nameList = nullptr;
    JobHeapFree(m_pageName);
    JobHeapFree(m_secondBlock);
    JobHeapFree(m_thirdBlock);
    m_pageName = m_secondBlock = m_thirdBlock = nullptr;
    for (CJobCell* c = m_firstCell; c;) {
        // The successor has to be read before the cell is deleted.
        CJobCell* next = c->m_next;
        delete c;
        c = next;
    }
    m_firstCell = nullptr;
}

// ---------------------------------------------------------------- keys and blocks

const void* CJobAction::PageForEngine() const
{
    if (m_kind != 14 || !m_mainBlock)
        return nullptr;
    const size_t size = JobHeapSize(m_mainBlock);
    // The copy is reused while the main block has the same address and size. A change made inside
    // the same block is not noticed here, so whoever makes one must call MainBlockChanged.
    if (m_enginePage && m_enginePageOf == m_mainBlock && m_enginePageSize == size)
        return m_enginePage;
    MainBlockChanged();
    m_enginePage = JobHeapAlloc(LAYOUT_REC_BYTES);
    if (!m_enginePage)
        return nullptr;
    // The smaller size limits the copy: a short page does not get read past its end, and a long
    // one is cut to the engine's record length.
    memcpy(m_enginePage, m_mainBlock, size < size_t(LAYOUT_REC_BYTES) ? size : size_t(LAYOUT_REC_BYTES));
    m_enginePageOf = m_mainBlock;
    m_enginePageSize = size;
    return m_enginePage;
}

// A stored type wins over the page, and 0 counts as stored; just a negative value, such as the
// initial -1, makes the engine look at the page.
int CJobAction::PageEventType() const
{
    if (m_pageEventType >= 0)
        return m_pageEventType;
    const void* page = PageForEngine();
    return page ? Job().PageEventType(page) : 0;
}

// Has to run whenever the main block is freed or replaced: a new block could get the same address
// and size, and the old copy would then pass as current. It is const because the cache fields are
// mutable.
void CJobAction::MainBlockChanged() const
{
    JobHeapFree(m_enginePage);
    m_enginePage = nullptr;
    m_enginePageOf = nullptr;
    m_enginePageSize = 0;
}

// Refuses when the page was replaced or resized after the copy was made, since the copy then
// describes another page. What the engine wrote beyond the length of a shorter page is dropped.
// m_changed is not set here.
bool CJobAction::EnginePageWritten()
{
    if (!m_enginePage || m_enginePageOf != m_mainBlock || !m_mainBlock)
        return false;
    const size_t size = JobHeapSize(m_mainBlock);
    if (size != m_enginePageSize)
        return false;
    memcpy(m_mainBlock, m_enginePage, size < size_t(LAYOUT_REC_BYTES) ? size : size_t(LAYOUT_REC_BYTES));
    return true;
}

// Compares addresses, not contents, and makes no copies: a line whose page has not been asked for
// yet cannot match.
CJobAction* JobLineOfEnginePage(const void* page)
{
    if (!page || !JobHostInstalled())
        return nullptr;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (a->HoldsEnginePage(page))
                return a;
    return nullptr;
}

int32_t CJobAction::DataKey() const
{
    int32_t key;
    return Key(0, &key) ? key : -1;
}

bool CJobAction::Key(int32_t offset, int32_t* key) const
{
    return JobMakeKey(m_event ? m_event->m_id : m_eventId, m_lineNumber, offset, key);
}

// The source block stays with its owner; the caller gets a separate block to free. An empty block
// gives null, like a missing one.
JobBlock CJobAction::CopyGlobalBlock(JobBlock block)
{
    if (!block)
        return nullptr;
    JobHost& h = Job();
    size_t size = h.BlockSize(block);
    if (!size)
        return nullptr;
    JobBlock copy = h.BlockAlloc(size);
    if (!copy)
        return nullptr;
    void* dst = h.BlockLock(copy);
    void* src = h.BlockLock(block);
    if (dst && src)
        memcpy(dst, src, size);
    if (src)
        h.BlockUnlock(block);
    if (dst)
        h.BlockUnlock(copy);
    // If either lock failed nothing was copied, so the new block is given back instead of being
    // returned with unset contents.
    if (!dst || !src) {
        h.BlockFree(copy);
        return nullptr;
    }
    return copy;
}

// The length comes from the allocator, so the block must be one from the job heap, not a global
// block.
void* CJobAction::DuplicateHeapBlock(const void* block)
{
    size_t size = JobHeapSize(block);
    if (!size)
        return nullptr;
    void* copy = JobHeapAlloc(size);
    if (copy)
        memcpy(copy, block, size);
    return copy;
}

void* JobHeapFromBlock(JobBlock block)
{
    if (!block)
        return nullptr;
    JobHost& h = Job();
    void* heap = nullptr;
    size_t size = h.BlockSize(block);
    if (const void* p = h.BlockLock(block)) {
        heap = JobHeapAlloc(size);
        if (heap)
            memcpy(heap, p, size);
        h.BlockUnlock(block);
    }
    // The block is consumed even when locking or allocating failed, so the caller must not use or
    // free it after the call.
    h.BlockFree(block);
    return heap;
}

JobBlock JobBlockFromBytes(const void* bytes, size_t size, size_t capacity)
{
    if (!bytes || !size)
        return nullptr;
    JobHost& h = Job();
    // A capacity below size is ignored: 100 bytes with capacity 256 make a 256-byte block, with
    // capacity 0 a 100-byte one. Just size bytes are written below, so the zero padding depends on
    // what BlockAlloc delivers.
    JobBlock block = h.BlockAlloc(capacity > size ? capacity : size);
    void* p = block ? h.BlockLock(block) : nullptr;
    if (!p) {
        if (block)
            h.BlockFree(block);
        return nullptr;
    }
    memcpy(p, bytes, size);
    h.BlockUnlock(block);
    return block;
}

void* JobReadHeapRecord(int32_t key)
{
    return JobHeapFromBlock(Job().ReadRecord(key));
}

// ---------------------------------------------------------------- virtual slots

void CJobAction::ShowNumber()
{
    char text[32];
    snprintf(text, sizeof text, "%02ld%03ld", long((m_event ? m_event->m_id : m_eventId) - 1),
             long(m_lineNumber - 1));
    if (m_panel && m_panel->RefreshFlag() && Job().AppMode() == 1) {
        m_panel->SetControlText(5748, text);
        m_panel->EnableControl(5748, false);
    }
}

// Reads the block on first use and keeps it, so later calls ignore offset. The record lies at 100
// + offset from the line's base; offset 11 means base + 111. An absent record leaves null, and the
// next call tries again.
void* CJobAction::GetMainBlock(int32_t offset)
{
    int32_t key;
    if (!m_mainBlock && Job().RecordsOpen() && Key(100 + offset, &key))
        m_mainBlock = JobReadHeapRecord(key);
    return m_mainBlock;
}

// Uses the same key as GetMainBlock, so both need the same offset. Answers 1 whether or not a
// record was written.
int CJobAction::SaveMainBlock(int32_t offset)
{
    JobHost& h = Job();
    int32_t key;
    if (h.SaveInProgress() && m_mainBlock && h.RecordsOpen() && Key(100 + offset, &key))
        h.WriteRecord(key, m_mainBlock, int32_t(JobHeapSize(m_mainBlock)));
    return 1;
}

void CJobAction::FreeMainBlock()
{
    // The engine's copy is tied to this block's address and must go before the address can be used
    // again.
    MainBlockChanged();
    JobHeapFree(m_mainBlock);
    m_mainBlock = nullptr;
}

void CJobAction::FreeImage()
{
    if (m_image)
        Job().BlockFree(m_image);
    m_image = nullptr;
    if (m_bitmap)
        Job().DeleteGdiObject(m_bitmap);
    m_bitmap = nullptr;
}

int CJobAction::SaveImage() { return 1; }
JobBlock CJobAction::GetImage() { return m_image; }

// Paint images come with the scrap book; until then none are stored or found.

void CJobAction::ShowEffect() {}

// True means something was written or counted as rewritten; false can mean a failure or simply
// that nothing needed writing. An early return leaves m_changed set, so the line is still due.
bool CJobAction::Save()
{
    JobHost& h = Job();
    const bool all = h.WriteEverything();
    const bool rewrite = h.RewriteChanged();
    bool result = false;
    // During a save, changed lines are written, or all of them when everything is asked for.
    // Outside a save, a changed line is written just when rewriting is on.
    if (((m_changed || all) && h.SaveInProgress()) || (m_changed && rewrite)) {
        int32_t key;
        if (!Key(0, &key))
            return false;  // no key can be formed: nothing is written
        uint32_t now = h.Now();
        // The creation time is set once, at the first write, and must be in place before
        // BuildRecord copies the fields.
        if (!m_createdTime)
            m_createdTime = now;
        m_savedTime = now;
        JobActionRecord* rec = BuildRecord();
        if (!rec)
            return false;
        // Stamps the time again right before writing, in the line and in the record alike, so that
        // the two agree.
        m_savedTime = h.Now();
        rec->savedTime = m_savedTime;
        bool ok = h.WriteRecord(key, rec, RecordSize());
        JobHeapFree(rec);
        if (!ok)
            return false;
        SaveMainBlock(0);
        SaveImage();
        SaveNameList();
        SavePaintImages();
        result = true;
    }
    // Cells carry their own changed marks, so they are visited even when the line's own record was
    // not due.
    for (CJobCell* c = m_firstCell; c; c = c->m_next) {
        if (c->Changed() || all) {
            if (!JobCellIdIsStored(c->PropertyId()))
                continue;  // never written (the hidden cell); not a failure
            if (!c->SaveIfStored()) {
                result = false;
                break;
            }
            result = true;
        } else if (rewrite) {
            result = true;
        }
    }
    m_changed = 0;
    m_onlineStale = 0;
    return result;
}

bool CJobAction::Load()
{
    JobHost& h = Job();
    // The record starts out with the line's present values, so when nothing can be read
    // ApplyRecord puts the same values back.
    JobActionRecord* rec = BuildRecord();
    bool read = false;
    if (!h.ReadingRecords()) {
        JobHeapFree(rec);
    } else if (rec) {
        int32_t key;
        if (Key(0, &key)) {
            JobStoredRecord stored(key);
            // A record shorter than its 256 bytes counts as absent.
            if (stored.Data() && JobDecodeActionRecord(stored.Data(), stored.Size(), rec)) {
                read = true;
                m_changed = 0;
            }
        }
        // ApplyRecord frees the record, so rec must not be used after this.
        ApplyRecord(rec);
        m_selected = 0;
        if (!read)
            m_next = nullptr;
    }
    // Online state starts afresh: the name just taken from the record is cleared again. The
    // playback pointer is reset without being freed, so Load is meant for a line that holds no
    // buffer.
    m_onlineCueId = 0;
    m_onlineState = 0;
    memset(m_onlineName, 0, sizeof m_onlineName);
    m_playbackBuffer = nullptr;
    return read;
}

bool CJobAction::IsValid() { return true; }

// The caller owns the result and either frees it or passes it to ApplyRecord.
JobActionRecord* CJobAction::BuildRecord()
{
    JobActionRecord* r = static_cast<JobActionRecord*>(JobHeapAlloc(sizeof(JobActionRecord)));
    if (!r)
        return nullptr;
    r->kind = m_kind;
    r->reserved1 = m_reserved1;
    r->reserved2 = m_reserved2;
    r->headerMark = m_headerMark;
    r->selected = m_selected;
    r->repaint = m_repaint;
    r->lineNumber = m_lineNumber;
    r->eventId = m_eventId;
    // A pointer means nothing in a file, so the record just notes whether another line follows.
    r->link = m_next ? 1 : 0;
    CopyText(r->onlineName, sizeof r->onlineName, m_onlineName);
    r->createdTime = m_createdTime;
    r->savedTime = m_savedTime;
    return r;
}

// Takes over the record and frees it. The kind is replaced too, which is how the factory's
// temporary line learns what to build.
void CJobAction::ApplyRecord(JobActionRecord* r)
{
    if (!r)
        return;
    m_kind = r->kind;
    m_reserved1 = r->reserved1;
    m_reserved2 = r->reserved2;
    m_headerMark = r->headerMark;
    m_selected = r->selected;
    m_repaint = r->repaint;
    m_lineNumber = r->lineNumber;
    m_eventId = r->eventId;
    // A link without a next line sets the mark, and no link removes it. A real next pointer is
    // kept in both cases.
    if (r->link) {
        if (!m_next)
            m_next = JobLinkPending();
    } else if (m_next == JobLinkPending()) {
        m_next = nullptr;
    }
    // The stored name need not end inside its field.
    memcpy(m_onlineName, r->onlineName, sizeof m_onlineName);
    m_onlineName[sizeof m_onlineName - 1] = 0;
    m_createdTime = r->createdTime;
    m_savedTime = r->savedTime;
    JobHeapFree(r);
}

// Save writes this many bytes of what BuildRecord returns, so a kind that overrides one must keep
// the other in step.
int32_t CJobAction::RecordSize() { return int32_t(sizeof(JobActionRecord)); }

namespace {

// The event bar's controls as each kind shows itself: 1 on, 0 off, -1 unchanged.
struct PanelControls {
    // The rows below fill these by position: a new control needs its value in the same column of
    // every row.
    int8_t effects, times, trigger, inserts, logo, count, frames, framesButton, number, board;
};
// Kinds 15, 14, 12, 13, 10, 11. Logo 2: on only when the insert cell holds 2.
const PanelControls kPanelControls[] = {
    {0, 0, 1, 1, 2, 1, 0, 0, 1, 0},        // header
    {1, 1, 0, 0, 0, 1, 1, 1, 0, 0},        // layout
    {1, 1, 0, -1, -1, 0, 0, 0, 0, 0},      // DVE
    {1, 1, 0, -1, -1, 0, 0, 1, 0, 0},      // switcher
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 0},        // comment
    {1, 1, -1, -1, -1, 0, 0, -1, 0, -1},   // crawl speed
};

const PanelControls* ControlsOf(int kind)
{
    switch (kind) {
    case 15: return &kPanelControls[0];
    case 14: return &kPanelControls[1];
    case 12: return &kPanelControls[2];
    case 13: return &kPanelControls[3];
    case 10: return &kPanelControls[4];
    case 11: return &kPanelControls[5];
    default: return nullptr;
    }
}

void Set(JobEventBar* bar, int id, int state)
{
    if (state >= 0)
        bar->EnableControl(id, state != 0);
}

// The cast is unchecked, so propertyId must name a cell derived from CValueCell. A null line and a
// missing cell both give the fallback.
int32_t CellValue(const CJobAction* line, int propertyId, int32_t otherwise)
{
    CJobCell* c = line ? line->FindCell(propertyId) : nullptr;
    return c ? static_cast<CValueCell*>(c)->m_value : otherwise;
}

}  // namespace

void CJobAction::ShowInEditor(int arg)
{
    const PanelControls* k = ControlsOf(m_kind);
    if (!k || !m_panel || !m_panel->RefreshFlag())
        return;   // media lines show nothing
    JobHost& h = Job();
    // ReadFromEditor compares this key before it takes edits back, so it has to be set for the
    // line being shown.
    m_panel->SetCurrentRecordKey(DataKey());
    CJobAction* header = m_event ? m_event->m_firstLine : nullptr;
    // The event's trigger is read from its first line. Values 0 and 2 switch the time controls
    // off; a missing cell counts as 3, which leaves them on for kinds that have times.
    const int32_t t = CellValue(header, 23, 3);
    Set(m_panel, 5727, k->effects);
    if (k->times >= 0)
        for (int id : {5721, 5732, 5780})
            m_panel->EnableControl(id, k->times == 0 ? false : !(t == 0 || t == 2));
    Set(m_panel, 257, k->trigger);
    for (int id : {5441, 5442, 5443})
        Set(m_panel, id, k->inserts);
    // In the header's row the 2 asks for a look at cell 27: the control is on when that holds 2
    // and off otherwise, also when the cell is missing.
    Set(m_panel, 5450, k->logo == 2 ? (CellValue(this, 27, 0) == 2 ? 1 : 0) : k->logo);
    if (h.EventEditorPageFlag() || m_kind == 11) {
        Set(m_panel, 5790, k->count);
        Set(m_panel, 5760, k->frames);
        if (h.EventEditorPageFlag())
            Set(m_panel, 5737, k->framesButton);
        Set(m_panel, 5748, k->number);
        // Comes after the general settings because it overrides them: a layout line's 5790 is
        // first switched on by count and then off by board.
        if (h.EventEditorPageFlag() && h.VideoProcessorVersion() == 5200)
            for (int id : {5790, 5737, 5727})
                Set(m_panel, id, k->board);
    }
    // The cells follow the table's settings, so what they do to the bar has the last word over it.
    for (CJobCell* c = m_firstCell; c; c = c->m_next)
        c->UpdateEventBar(arg);
    // Layout and comment lines also show the header's insert and trigger cells; the test against
    // this keeps a line from updating its own cells twice.
    if ((m_kind == 14 || m_kind == 10) && header && header != this) {
        for (int id : {27, 23})
            if (CJobCell* c = header->FindCell(id))
                c->UpdateEventBar(arg);
    }
    // Must follow the settings above: in application mode 1 it fills 5748 and disables it, even
    // where the table switched it on.
    ShowNumber();
    ShowEffect();
    if (m_kind == 10)
        m_panel->SelectListEntry(5727, "Comment");
}

// Edits are taken just while the bar still shows this line; otherwise another line's input would
// land in these cells. A key of -1 is refused, because lines without a key could not be told
// apart.
void CJobAction::ReadFromEditor(int arg)
{
    int32_t key = DataKey();
    if (!m_panel || key == -1 || m_panel->CurrentRecordKey() != key)
        return;
    for (CJobCell* c = m_firstCell; c; c = c->m_next)
        c->CommitEdit(arg);
}

// Answers the first line's own block, not a copy, so it stays with that line.
JobBlock CJobAction::GetEventImage()
{
    return m_event && m_event->m_firstLine ? m_event->m_firstLine->m_image : nullptr;
}

// ---------------------------------------------------------------- cells

CJobCell* CJobAction::AddCell(const CJobAction* copy, int id, const char* text)
{
    CJobCell* last = m_firstCell;
    while (last && last->m_next)
        last = last->m_next;
    const bool loading = Job().JobLoading();
    // While a job is loading, the copy's cells are ignored and the values come from the file
    // instead.
    const CJobCell* src = copy && !loading ? copy->FindCell(id) : nullptr;
    // Numbering continues from the last cell: after index 3 comes 4, and an empty chain starts at
    // 1.
    const int32_t index = last ? last->m_head.cellIndex + 1 : 1;
    CJobEvent* e = m_event;
    const int32_t ev = m_eventId, ln = m_lineNumber;
    CJobCell* cell = nullptr;
    switch (id) {
    case 0: cell = new CJobCell(e, this, index, ev, ln, 0); break;
    case 2: cell = new CEffectCell(e, this, index, ev, ln, src); break;
    case 3: cell = new CVariantCell(e, this, index, ev, ln, src, nullptr); break;
    case 4: cell = new CFramesCell(e, this, index, ev, ln, src); break;
    case 5: cell = new CSizeCell(e, this, index, ev, ln, src); break;
    case 6: cell = new CLabelCell(e, this, index, ev, ln, text, 80, src); break;
    case 11: cell = new CExpandCell(e, this, index, ev, ln, src); break;
    case 12: cell = new CCommentCell(e, this, index, ev, ln, text, 80, src); break;
    case 14: cell = new CEventNumberCell(e, this, index, ev, ln, src); break;
    case 17: cell = new CCrawlSpeedCell(e, this, index, ev, ln, src); break;
    case 19: cell = new CWaitCell(e, this, index, ev, ln, src); break;
    case 22: cell = new CStorageCell(e, this, index, ev, ln, src); break;
    case 23: cell = new CTriggerCell(e, this, index, ev, ln, src); break;
    case 24: cell = new CHiddenCell(e, this, index, ev, ln, src); break;
    case 26: cell = new CChannelCell(e, this, index, ev, ln, src); break;
    case 27: cell = new CInsertCell(e, this, index, ev, ln, src); break;
    // An unknown id leaves the chain as it was, and the caller gets null.
    default: return nullptr;
    }
    // A copied cell got its value from src in its constructor and must not be overwritten from the
    // file. Id 0 has no source argument and is therefore loaded in both cases.
    if (!copy || loading || id == 0)
        cell->Load();
    // Set after Load, so that the id asked for stands whatever was read.
    cell->m_head.propertyId = int16_t(id);
    if (last)
        last->m_next = cell;
    else
        m_firstCell = cell;
    cell->m_next = nullptr;
    return cell;
}

CJobCell* CJobAction::FindCell(int id) const
{
    for (CJobCell* c = m_firstCell; c; c = c->m_next)
        if (c->PropertyId() == id)
            return c;
    return nullptr;
}

// To be called after the line or event number has changed. The cells are marked changed because
// their stored heads no longer match, and the event number cell gets the new id as its value.
void CJobAction::RenumberCells()
{
    int32_t index = 1;
    for (CJobCell* c = m_firstCell; c; c = c->m_next) {
        c->m_head.lineNumber = m_lineNumber;
        c->SetChanged(1);
        c->m_head.cellIndex = index++;
        if (c->PropertyId() == 14)
            static_cast<CValueCell*>(c)->m_value = m_eventId;
    }
}

void CJobAction::DrawCells(JobPainter* dc, JobPane* pane, int32_t x, int32_t y, JobRect* row, int state, void* memoryDc)
{
    m_memoryDc = memoryDc;
    // An unselected line gets 0. For a selected one, state 1 gives its own m_selected value and
    // another state is passed on as it is, so state 3 gives 3 and state 0 no highlight.
    int highlight = !m_selected ? 0 : (state == 1 ? m_selected : state);
    // x and y go by address, so a cell can move the position for the next one.
    for (CJobCell* c = m_firstCell; c; c = c->m_next)
        c->Draw(dc, pane, &x, &y, highlight, row);
    // The memory DC is borrowed from the caller and valid just for this drawing pass.
    m_memoryDc = nullptr;
}

// ---------------------------------------------------------------- the factory

static CJobAction* MakeKind(CJobEvent* e, int32_t line, int32_t id, const char* name, int16_t kind,
                            const CJobAction* source)
{
    switch (kind) {
    case 9: return source ? new CMediaAction(e, line, id, name, kind, source) : new CMediaAction(e, line, id, name, kind);
    case 10: return source ? new CCommentAction(e, line, id, name, kind, source) : new CCommentAction(e, line, id, name, kind);
    case 11: return source ? new CCrawlSpeedAction(e, line, id, name, kind, source) : new CCrawlSpeedAction(e, line, id, name, kind);
    case 12: return source ? new CDveAction(e, line, id, name, kind, source) : new CDveAction(e, line, id, name, kind);
    case 13: return source ? new CSwitcherAction(e, line, id, name, kind, source) : new CSwitcherAction(e, line, id, name, kind);
    case 14: return source ? new CLayoutAction(e, line, id, name, kind, source) : new CLayoutAction(e, line, id, name, kind);
    default:
        // Kinds without a case of their own, among them 0, 15 and 16, become header lines.
        return source ? new CEventHeaderAction(e, line, id, name, kind, source)
                      : new CEventHeaderAction(e, line, id, name, kind);
    }
}

// A positive kind is built directly. Zero or a negative one means "read the job file, else use
// -kind": with -14, a stored kind 12 gives a DVE line, and without a record a layout line is made
// from source.
CJobAction* CreateJobAction(CJobEvent* e, int32_t line, int32_t id, const char* name, int kind,
                            const CJobAction* source)
{
    // Kinds too large for 16 bits become 15 instead of being cut to some other number.
    if (kind >= 1)
        return MakeKind(e, line, id, name, int16_t(kind > 32767 ? 15 : kind), source);
    // Its constructor does the reading. Values below -32767 become 0, because their negation would
    // not fit into 16 bits.
    CJobAction probe(e, line, id, int16_t(kind < -32767 ? 0 : kind));
    CJobAction* a;
    if (probe.m_loaded) {
        // The probe takes the place of source, which is unused on this path. Its blocks are
        // duplicated, so the probe can free its own on return.
        a = MakeKind(e, line, id, name, probe.m_kind, &probe);
        // The copying base constructor sets neither of these, so they are carried over by hand;
        // the next pointer may be the pending mark.
        a->m_loaded = 1;
        a->m_next = probe.m_next;
    } else {
        a = MakeKind(e, line, id, name, int16_t(kind < -32767 ? 0 : -kind), source);
    }
    probe.m_next = nullptr;
    return a;
}

CJobAction* CreateJobAction(CJobEvent* e, int32_t line, int32_t id, int kind)
{
    return CreateJobAction(e, line, id, nullptr, kind, nullptr);
}

CJobAction* CreateJobAction(CJobEvent* e, int32_t line, int32_t id, const char* name, int kind)
{
    return CreateJobAction(e, line, id, name, kind, nullptr);
}

CJobAction* CreateJobAction(CJobEvent* e, int32_t line, int32_t id, int kind, const CJobAction* source)
{
    return CreateJobAction(e, line, id, nullptr, kind, source);
}
