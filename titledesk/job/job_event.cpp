#include "job/job_event.h"
#include "job/job_paint.h"
#include "jobfile/job_format.h"
#include <vector>
#include <string.h>

// A marker that is compared by address here: a line whose m_next equals it has a successor not
// built yet.
CJobAction* JobLinkPending();

static int SecondKind(int32_t type)
{
    return type == 9 ? 12 : type == 10 ? 13 : 14;
}

void CJobEvent::InitFields(int32_t id, int32_t type)
{
    m_reserved1 = m_reserved2 = 0;
    m_type = type;
    m_panel = Job().EventBar();
    m_firstLine = nullptr;
    m_savePending = 1;
    m_rowCount = 2;
    m_next = nullptr;
    memset(m_label, 0, sizeof m_label);
    memset(m_reservedText, 0, sizeof m_reservedText);
    m_id = id;
    m_reserved3 = 0;
    m_expanded = 1;
    memset(m_reservedWords, 0, sizeof m_reservedWords);
    m_copyMarker = 0;
    m_startTime = -1;
}

void CJobEvent::BuildNew(const char* name)
{
    CJobAction* header = CreateJobAction(this, 1, m_id, name, 15);
    CJobAction* line2 = CreateJobAction(this, 2, m_id, name, -SecondKind(m_type));
    header->m_next = line2;
    m_firstLine = header;
}

CJobEvent::CJobEvent(int32_t id, int32_t type)
{
    InitFields(id, type);
    BuildNew(nullptr);
    LoadLines();
    m_id = id;
    m_next = nullptr;
}

CJobEvent::CJobEvent(int32_t id, const char* name, int32_t type)
{
    InitFields(id, type);
    BuildNew(name);
    m_firstLine->m_next->m_selected = 0;
    LoadLines();
    m_id = id;
    m_next = nullptr;
}

CJobEvent::CJobEvent(int32_t id, const char* name, int32_t type, const CJobAction* source)
{
    InitFields(id, type);
    m_copyMarker = 1;
    CJobAction *header, *line2;
    if (source && source->m_kind != 15) {
        header = CreateJobAction(this, 1, id, name, 15);
        line2 = CreateJobAction(this, 2, id, name, source->m_kind, source);
    } else {
        header = source ? CreateJobAction(this, 1, id, name, 15, source) : CreateJobAction(this, 1, id, name, 15);
        line2 = CreateJobAction(this, 2, id, name, -14);
    }
    header->m_next = line2;
    m_firstLine = header;
    LoadLines();
    m_id = id;
    m_next = nullptr;
}

// The unnamed type argument is ignored: the type comes from the source event, or is 0 without one.
// Only the source's header and second line are copied here.
CJobEvent::CJobEvent(int32_t id, const char* name, int32_t, const CJobEvent* source)
{
    InitFields(id, source ? source->m_type : 0);
    m_copyMarker = 1;
    const CJobAction* srcHeader = source ? source->m_firstLine : nullptr;
    const CJobAction* srcLine = srcHeader ? srcHeader->m_next : nullptr;
    CJobAction* header = srcHeader ? new CEventHeaderAction(this, 1, id, name, 15, srcHeader)
                                   : CreateJobAction(this, 1, id, name, 15);
    CJobAction* line2;
    int kind = SecondKind(m_type);
    if (srcLine) {
        int16_t k = int16_t(kind);
        switch (kind) {
        case 12: line2 = new CDveAction(this, 2, id, name, k, srcLine); break;
        case 13: line2 = new CSwitcherAction(this, 2, id, name, k, srcLine); break;
        default: line2 = new CLayoutAction(this, 2, id, name, k, srcLine); break;
        }
        // The class was chosen by the event type; the kind is then taken from the source line,
        // which may differ from it.
        line2->m_kind = srcLine->m_kind;
        line2->m_selected = 0;
    } else {
        line2 = CreateJobAction(this, 2, id, name, -kind);
    }
    header->m_next = line2;
    m_firstLine = header;
    LoadLines();
    m_id = id;
    m_next = nullptr;
}

CJobEvent::~CJobEvent()
{
    // The row painting's off-screen strips are made again at the next paint.
    if (JobReleaseRowStrips)
        JobReleaseRowStrips();
    // The marker ends the walk like null does, because it is no line of this event and must not be
    // deleted.
    for (CJobAction* a = m_firstLine; a && a != JobLinkPending();) {
        CJobAction* next = a->m_next;
        delete a;
        a = next;
    }
    m_firstLine = nullptr;
}

bool CJobEvent::Save()
{
    // Once per save: at the job's first event, not again in the second pass.
    JobHost& h = Job();
    if (this == h.FirstEvent() && !h.RewriteChanged() && h.ScrapSpaceLow())
        h.ShowMessage("WARNING: The system is getting low on disk space (less then 1MB).\n"
                      "Please remove any unused files.");
    // A failing line ends the save: the job save shows its one "Error writing file"
    // box for it.
    for (CJobAction* a = m_firstLine; a; a = a->m_next) {
        Job().ProgressStep();
        // Each line gets the event's copy marker just before its own save, so a value set on the
        // event reaches the lines only here.
        a->m_copyMarker = m_copyMarker;
        if (!a->Save())
            return false;
    }
    return true;
}

bool JobWriteContentIndex()
{
    JobHost& h = Job();
    std::vector<ContentIndexEntry> entries;
    for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            if (a->m_kind != 10 && a->m_kind != 12 && a->m_kind != 13 && a->m_kind != 14)
                continue;
            // Both the label cell and the key are checked before an entry is appended, so a line
            // lacking either leaves no blank entry in the record.
            CJobCell* label = a->FindCell(6);
            int32_t key;
            if (!label || !a->Key(110, &key))
                continue;
            entries.emplace_back();
            JobMakeContentIndexEntry(key, label->Text(), label->ShortName(), &entries.back());
        }
    if (entries.empty())
        return true;
    return h.WriteRecord(kJobKeyContentIndex, entries.data(), int32_t(entries.size() * sizeof entries[0]));
}

void CJobEvent::LoadLines()
{
    JobHost& h = Job();
    CJobAction* header = m_firstLine;
    if (!header)
        return;
    if (!h.ReadingRecords()) {
        header->m_headerMark = 1;
        return;
    }
    memcpy(m_label, header->m_onlineName, sizeof m_label);
    m_label[sizeof m_label - 1] = 0;
    if (CJobCell* expand = header->FindCell(11))
        if (static_cast<CValueCell*>(expand)->m_value)
            m_expanded = 1;
    CJobAction* cur = header->m_next;
    int32_t number = 3;
    while (cur && cur->m_next) {
        // Stepping over a finished line must still advance the number, or the next created line
        // would get a number already in use.
        if (cur->m_next != JobLinkPending()) {  // already built
            cur = cur->m_next;
            ++number;
            continue;
        }
        if (number > kJobMaxLine) {
            // No key exists for a line behind 999: the stored links end here.
            cur->m_next = nullptr;
            break;
        }
        CJobAction* line = CreateJobAction(this, number, m_id, 0);
        cur->m_next = line;
        ++m_rowCount;
        h.ProgressStep();
        cur = line;
        ++number;
    }
    header->m_headerMark = 1;
}

bool CJobEvent::Detach()
{
    for (CJobAction* a = m_firstLine; a; a = a->m_next) {
    }
    return true;
}

// Finds the cell under a point, where propertyId 0 accepts any cell. The first hit takes the focus
// flag, and the remaining cells of the lines walked lose it. With activate nonzero the hit is
// dealt with here and the answer is null; only activate 0 returns the cell.
CJobCell* CJobEvent::HitTestCell(const JobPoint* point, int propertyId, int activate)
{
    CJobCell* found = nullptr;
    for (CJobAction* a = m_firstLine; a; a = m_expanded ? a->m_next : nullptr) {
        bool held = false;
        for (CJobCell* c = a->m_firstCell; c; c = c->m_next) {
            bool hit = c->HitTest(point) && (propertyId == 0 || propertyId == c->PropertyId());
            // In an unfiltered search a cell of property 22 is activated at once and never becomes
            // the result, yet it still ends the search after this line.
            if (hit && propertyId == 0 && c->PropertyId() == 22) {
                c->Activate();
                held = true;
                continue;
            }
            if (hit && !found) {
                found = c;
                held = true;
                c->SetFocusFlag(1);
                if (activate == 1)
                    c->BeginEdit();
            } else {
                c->SetFocusFlag(0);
            }
        }
        // Tested after the whole line was walked, so that the line's other cells have lost their
        // focus flag.
        if (held)
            break;
    }
    return activate ? nullptr : found;
}

// Returns a heap block that the caller owns, or null when the allocation fails. Handing it to
// ApplyRecord ends that ownership.
JobEventRecord* CJobEvent::BuildRecord()
{
    JobEventRecord* r = static_cast<JobEventRecord*>(JobHeapAlloc(sizeof(JobEventRecord)));
    if (!r)
        return nullptr;
    memcpy(r->label, m_label, sizeof r->label);
    r->label[sizeof r->label - 1] = 0;
    r->eventId = m_id;
    r->reserved1 = m_reserved3;
    r->rowCount = m_rowCount;
    memcpy(r->reservedWords, m_reservedWords, sizeof r->reservedWords);
    return r;
}

// Takes over the record and frees it, so the caller must not touch it afterwards. The lines keep
// their old event id until RenumberLines runs.
void CJobEvent::ApplyRecord(JobEventRecord* r)
{
    if (!r)
        return;
    memcpy(m_label, r->label, sizeof m_label);
    m_label[sizeof m_label - 1] = 0;
    m_id = r->eventId;
    m_reserved3 = r->reserved1;
    m_rowCount = r->rowCount;
    memcpy(m_reservedWords, r->reservedWords, sizeof r->reservedWords);
    JobHeapFree(r);
}

int32_t CJobEvent::RecordSize() { return int32_t(sizeof(JobEventRecord)); }

void CJobEvent::ShowInEditor(int arg)
{
    for (CJobAction* a = m_firstLine; a; a = a->m_next)
        a->ShowInEditor(arg);
}

void CJobEvent::ReadFromEditor(int arg)
{
    for (CJobAction* a = m_firstLine; a; a = a->m_next)
        a->ReadFromEditor(arg);
}

// Counts the rows shown, not the lines owned: a header with three lines gives 4 when expanded and
// 1 when collapsed. The result replaces m_rowCount.
int32_t CJobEvent::CountLines()
{
    int32_t n = 0;
    if (!m_expanded)
        n = m_firstLine ? 1 : 0;
    else
        for (CJobAction* a = m_firstLine; a; a = a->m_next)
            ++n;
    m_rowCount = n;
    return n;
}

// Passing null starts at the header; passing the previous result continues behind it. Lines hidden
// in a collapsed event are found too.
CJobAction* CJobEvent::NextSelectedAction(const CJobAction* after) const
{
    for (CJobAction* a = after ? after->m_next : m_firstLine; a; a = a->m_next)
        if (a->m_selected)
            return a;
    return nullptr;
}

// Returns the y below the event's last row, which serves as topY for the next event. Without a
// click it only measures and advances the counter. An exclusive click selects the row hit and
// deselects the others; a plain click toggles the row hit.
int32_t CJobEvent::SelectRowsByClick(int32_t topY, int32_t* rowCounter, int32_t firstVisibleRow, int32_t clickY,
                                     int32_t* outLine, bool exclusive, bool hasClick)
{
    int32_t y = topY;
    for (CJobAction* a = m_firstLine; a; a = m_expanded ? a->m_next : nullptr) {
        int32_t row = rowCounter ? (*rowCounter)++ : 0;
        if (row < firstVisibleRow) {
            if (exclusive && hasClick && a->m_selected) {
                a->m_selected = 0;
                a->m_repaint = 1;
            }
            continue;
        }
        // The lower edge is excluded, so a click exactly at y + kJobRowHeight belongs to the next
        // row and never to two.
        if (!hasClick || clickY < y || clickY >= y + kJobRowHeight) {
            if (exclusive && hasClick && a->m_selected) {
                a->m_selected = 0;
                a->m_repaint = 1;
            }
        } else if (exclusive) {
            a->m_selected = 1;
            a->m_repaint = 0;
            if (outLine)
                *outLine = a->m_lineNumber;
        } else {
            a->m_selected = a->m_selected ? 0 : 1;
            // A partial paint draws selected rows anyway; only a row that has just lost its
            // selection needs the flag to be drawn once more.
            a->m_repaint = a->m_selected ? 0 : 1;
            if (outLine)
                *outLine = a->m_lineNumber;
        }
        y += kJobRowHeight;
    }
    return y;
}

// Moves the selection to row target, where first is the row of this event's header. The answer is
// the panel's partial repaint flag, which may have been set before this call, and not whether this
// event changed.
bool CJobEvent::SelectRow(int32_t target, int32_t first)
{
    CJobAction* header = m_firstLine;
    if (!header)
        return false;
    bool changed = false;
    if (target == first) {
        if (!header->m_selected) {
            header->m_selected = 1;
            header->m_repaint = 0;
            changed = true;
        } else {
            header->ReadFromEditor(1);
        }
    } else if (header->m_selected) {
        header->ReadFromEditor(1);
        header->m_selected = 0;
        header->m_repaint = 1;
        changed = true;
    }
    for (CJobAction* a = header->m_next; a; a = a->m_next) {
        // The editor's contents are read into the line before it gives up the selection. A line
        // that is itself the target goes through this too and is selected again below.
        if (a->m_selected) {
            a->ReadFromEditor(1);
            a->m_selected = 0;
            a->m_repaint = 1;
            changed = true;
        }
        if (m_expanded && first + a->m_lineNumber - 1 == target) {
            a->m_selected = 1;
            a->m_repaint = 0;
            changed = true;
        }
    }
    if (changed && m_panel)
        m_panel->SetPartialRepaint(true);
    return m_panel ? m_panel->PartialRepaint() : false;
}

// Stamps the current m_id and fresh numbers from 1 into lines and cells, so a new m_id has to be
// set beforehand. Everything is marked changed, which makes IsModified answer true for any event
// with lines.
void CJobEvent::RenumberLines()
{
    int32_t number = 1;
    for (CJobAction* a = m_firstLine; a; a = a->m_next) {
        a->m_eventId = m_id;
        a->m_changed = 1;
        a->m_lineNumber = number++;
        int32_t index = 1;
        for (CJobCell* c = a->m_firstCell; c; c = c->m_next) {
            c->m_head.eventId = m_id;
            c->SetChanged(1);
            c->m_head.cellIndex = index++;
            c->m_head.lineNumber = a->m_lineNumber;
            // This cell's value is the event id itself, so it has to follow m_id along with the
            // cell's head.
            if (c->PropertyId() == 14)
                static_cast<CValueCell*>(c)->m_value = m_id;
        }
    }
}

bool CJobEvent::ActivateCellOfSelected(int propertyId)
{
    bool activated = false;
    for (CJobAction* a = m_firstLine; a; a = m_expanded ? a->m_next : nullptr) {
        if (!a->m_selected || !a->m_firstCell)
            continue;
        for (CJobCell* c = a->m_firstCell; c; c = c->m_next) {
            if (!activated && c->PropertyId() == propertyId) {
                c->SetFocusFlag(1);
                c->BeginEdit();
                activated = true;
            } else {
                c->SetFocusFlag(0);
            }
        }
        // Only the first selected line that has cells is handled; further selected lines keep
        // their focus flags.
        break;
    }
    if (m_panel)
        m_panel->SetPartialRepaint(true);
    return activated;
}

bool CJobEvent::IsModified() const
{
    for (CJobAction* a = m_firstLine; a; a = a->m_next) {
        if (a->m_changed)
            return true;
        // A change in a cell of property 24 does not by itself count as a modification of the
        // event.
        for (CJobCell* c = a->m_firstCell; c; c = c->m_next)
            if (c->PropertyId() != 24 && c->Changed())
                return true;
    }
    return false;
}

bool CJobEvent::HasStaleOnlineFile() const
{
    for (CJobAction* a = m_firstLine; a; a = a->m_next)
        if (a->IsOnlineFileStale())
            return true;
    return false;
}

CJobAction* CJobEvent::FindNextActionOfKind(int kind, const CJobAction* after) const
{
    for (CJobAction* a = after ? after->m_next : m_firstLine; a; a = a->m_next)
        if (a->m_kind == kind)
            return a;
    return nullptr;
}

// Unlike the content index, this search passes over lines of kind 10.
CJobAction* CJobEvent::FindNextContentAction(const CJobAction* after) const
{
    for (CJobAction* a = after ? after->m_next : m_firstLine; a; a = a->m_next)
        if (a->m_kind == 12 || a->m_kind == 13 || a->m_kind == 14)
            return a;
    return nullptr;
}

CJobAction* CJobEvent::LastLine() const
{
    CJobAction* a = m_firstLine;
    while (a && a->m_next)
        a = a->m_next;
    return a;
}

CJobEvent* JobFindEventById(int32_t id)
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        if (e->m_id == id)
            return e;
    return nullptr;
}

CJobAction* JobFindAction(int32_t eventId, int32_t lineNumber)
{
    CJobEvent* e = JobFindEventById(eventId);
    for (CJobAction* a = e ? e->m_firstLine : nullptr; a; a = a->m_next)
        if (a->m_lineNumber == lineNumber)
            return a;
    return nullptr;
}

CJobAction* JobPreviousLine(CJobAction* line)
{
    if (!line || !line->m_event)
        return line;
    CJobEvent* e = line->m_event;
    if (line->m_lineNumber >= 3) {
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (a->m_lineNumber == line->m_lineNumber - 1)
                return a;
        return line;
    }
    if (e->m_id > 1) {
        if (CJobEvent* prev = JobFindEventById(e->m_id - 1)) {
            if (!prev->m_expanded && prev->m_firstLine && prev->m_firstLine->m_next)
                return prev->m_firstLine->m_next;
            if (CJobAction* last = prev->LastLine())
                return last;
        }
    }
    return line;
}
