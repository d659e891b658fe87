/*
 * Keeps copies of events and lines as linked chains that the clipboard owns, and puts new copies
 * of them into the job on a paste. The strip commands at the end drive it: copying empties it and
 * stores the current content line, cutting copies and then deletes, and pasting picks between
 * whole events and lines by what is held and selected. Pasting events inserts each labelled one
 * and, in interactive mode, refills it through the line paste by lending that event's lines to
 * m_lines. Places are given by event id and line number, so the order of selecting and inserting
 * matters.
 */
#include "job/job_clipboard.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include <initializer_list>

namespace {

enum { kCommand = 0x0111 };

// The next pointer is read before the delete and cut off first, so each event is destroyed on its
// own and not with a chain still attached.
void DeleteEvents(CJobEvent* e)
{
    while (e) {
        CJobEvent* next = e->m_next;
        e->m_next = nullptr;
        delete e;
        e = next;
    }
}

void DeleteLines(CJobAction* a)
{
    while (a) {
        CJobAction* next = a->m_next;
        a->m_next = nullptr;
        delete a;
        a = next;
    }
}

const char* LabelText(const CJobAction* line)
{
    CJobCell* c = line ? line->FindCell(6) : nullptr;
    return c ? c->Text() : nullptr;
}

// The event pointer sits in the line and again in its cells, so both must change together. A null
// owner detaches the line.
void Adopt(CJobAction* line, CJobEvent* owner)
{
    line->m_event = owner;
    for (CJobCell* c = line->m_firstCell; c; c = c->m_next)
        c->m_event = owner;
}

void SetExpandCell(CJobEvent* e, int32_t value)
{
    if (CJobCell* c = e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
        static_cast<CValueCell*>(c)->m_value = value;
}

// The engine hands back the page of the line's content line (a header stands for its
// event's first): 999 with 1 when the line holds no page yet.
void HandBackPage(CJobAction* line)
{
    line = JobContentLineFor(line);
    if (line && line->m_sendHook)
        line->m_sendHook(nullptr, kCommand, 999, line->m_mainBlock ? 0 : 1);
}

}  // namespace

CJobClipboard::CJobClipboard()
    : m_events(nullptr), m_lines(nullptr), m_asideEvents(nullptr), m_asideLines(nullptr), m_format6(nullptr),
      m_format2(nullptr), m_format3(nullptr), m_format5(nullptr), m_enabled(1), m_advance(0), m_interactive(1)
{
}

CJobClipboard::~CJobClipboard()
{
    JobHost& h = Job();
    DeleteEvents(m_asideEvents);
    DeleteLines(m_asideLines);
    for (JobBlock* b : {&m_format6, &m_format5, &m_format2, &m_format3}) {
        if (b == &m_format5)
            Clear();
        if (*b)
            h.BlockFree(*b);
        *b = nullptr;
    }
}

// Frees the held events and lines and leaves the set-aside ones and the format blocks alone; a
// disabled clipboard keeps what it has.
void CJobClipboard::Clear()
{
    if (!m_enabled)
        return;
    DeleteEvents(m_events);
    DeleteLines(m_lines);
    m_events = nullptr;
    m_lines = nullptr;
}

void CJobClipboard::SetAside()
{
    DeleteEvents(m_asideEvents);
    DeleteLines(m_asideLines);
    // Ownership moves without copying, so the held pointers must become null or the same chains
    // would be freed twice.
    m_asideEvents = m_events;
    m_asideLines = m_lines;
    m_events = nullptr;
    m_lines = nullptr;
}

// Whatever has been copied since SetAside is freed first. With nothing set aside the clipboard
// ends up empty.
void CJobClipboard::TakeBack()
{
    DeleteEvents(m_events);
    DeleteLines(m_lines);
    m_events = m_asideEvents;
    m_lines = m_asideLines;
    m_asideEvents = nullptr;
    m_asideLines = nullptr;
}

CJobEvent* CJobClipboard::CopyOf(const CJobEvent* source)
{
    CJobEvent* copy = new CJobEvent(source->m_id, source->m_label, source->m_type, source);
    copy->m_next = nullptr;
    if (CJobCell* c = source->m_firstLine ? source->m_firstLine->FindCell(11) : nullptr)
        static_cast<CValueCell*>(c)->m_value = source->m_expanded;
    CJobAction* header = copy->m_firstLine;
    if (!header)
        return copy;
    // Lines the constructor may have hung behind the header are dropped, so the loop below alone
    // decides what the copy holds, one new line per source line in the same order.
    DeleteLines(header->m_next);
    header->m_next = nullptr;
    CJobAction* last = header;
    for (const CJobAction* a = source->m_firstLine->m_next; a; a = a->m_next) {
        CJobAction* line = CreateJobAction(const_cast<CJobEvent*>(source), a->m_lineNumber, copy->m_id, "",
                                           a->m_kind, a);
        Adopt(line, copy);   // held lines belong to the held copy, not to the source
        last->m_next = line;
        last = line;
    }
    last->m_next = nullptr;
    return copy;
}

CJobAction* CJobClipboard::CopyOf(const CJobAction* line)
{
    CJobEvent* e = line->m_event;
    CJobAction* copy = CreateJobAction(e, line->m_lineNumber, e ? e->m_id : line->m_eventId, e ? e->m_label : "",
                                       line->m_kind, line);
    // A held line belongs to no event: its own may be cut from the job.
    Adopt(copy, nullptr);
    return copy;
}

// The source must not be one of the held events, because Clear frees them before the copy is made.
// The result is 0 in either case; it is AppendEvent that reports success with 1.
int CJobClipboard::CopyEvent(const CJobEvent* event)
{
    if (!m_enabled || !event)
        return 0;
    Clear();
    m_events = CopyOf(event);
    return 0;
}

int CJobClipboard::AppendEvent(const CJobEvent* event)
{
    if (!m_enabled || !event)
        return 0;
    if (!m_events)
        return CopyEvent(event), 1;
    CJobEvent* last = m_events;
    while (last->m_next)
        last = last->m_next;
    last->m_next = CopyOf(event);
    return 1;
}

int CJobClipboard::CopyLine(const CJobAction* line)
{
    if (!m_enabled || !line)
        return 0;
    Clear();
    m_lines = CopyOf(line);
    m_lines->m_next = nullptr;
    return 0;
}

int CJobClipboard::AppendLine(const CJobAction* line)
{
    if (!m_enabled || !line)
        return 0;
    if (!m_lines)
        return CopyLine(line), 1;
    CJobAction* last = m_lines;
    while (last->m_next)
        last = last->m_next;
    last->m_next = CopyOf(line);
    last->m_next->m_next = nullptr;
    return 1;
}

// Inserts copies of the held events behind event; with a line given, an event built from that
// line's label replaces the clipboard's content first. Returns 0 when disabled, for a missing
// event, a line of another kind than 14 or 15, or an empty clipboard, else 1.
int CJobClipboard::PasteEvents(CJobEvent* event, const CJobAction* line)
{
    if (!m_enabled || !event)
        return 0;
    JobHost& h = Job();
    if (line) {
        if (line->m_kind != 15 && line->m_kind != 14)
            return 0;
        if (const char* label = LabelText(line)) {
            // Made before Clear, so the line is still intact if it comes from the clipboard
            // itself.
            CJobEvent* made = new CJobEvent(event->m_id + 1, label, 4, line);
            Clear();
            m_events = made;
        }
    }
    if (!m_events)
        return 0;
    JobEventBar* bar = h.EventBar();
    const bool refresh = bar ? bar->RefreshFlag() : false;
    if (bar)
        bar->SetRefreshFlag(false);
    const int32_t b = event->m_id;
    int32_t n = 0;
    for (CJobEvent* held = m_events; held; held = held->m_next) {
        const char* label = LabelText(held->m_firstLine);
        if (!label)
            continue;
        // b stays fixed and n counts the insertions: behind event 5 three held events go after 5,
        // 6 and 7 and become 6, 7 and 8. One without a label is skipped and uses up no number.
        CJobEvent* made = JobInsertEventAfter(label, b + n, held->m_type, held);
        ++n;
        if (made) {
            // The cell takes the copied state before the event itself is set to 1; the other way
            // round it would be lost.
            SetExpandCell(made, made->m_expanded);
            made->m_expanded = 1;
            int32_t number = 1;
            for (CJobAction* a = made->m_firstLine; a; a = a->m_next)
                a->m_lineNumber = number++;
        }
        if (m_interactive) {
            CJobAction* savedLines = m_lines;
            // Lends the held event's content lines to PasteLinesFrom, which reads them from
            // m_lines; the old pointer is saved because nothing may be freed through this one.
            m_lines = held->m_firstLine ? held->m_firstLine->m_next : nullptr;
            if (CJobEvent* target = JobFindEventById(b + n)) {
                if (CJobAction* header = target->m_firstLine) {
                    DeleteLines(header->m_next);
                    header->m_next = nullptr;
                    JobSelectAction(target->m_id, 1);
                    m_advance = 1;
                    PasteLines(header, 1);
                    m_advance = 0;
                }
            }
            m_lines = savedLines;   // the lines still belong to the held event
        }
    }
    if (bar)
        bar->SetRefreshFlag(true);
    JobListStrip* strip = h.Strip();
    if (m_interactive) {
        h.SetWaitCursor(true);
        if (strip) {
            const int32_t first = strip->FirstVisible(), offset = strip->Offset(), current = strip->CurrentItem();
            strip->Rebuild(1, 0, 1);
            strip->SetPosition(first, offset, current);
        }
    }
    if (strip) {
        int32_t first = strip->FirstVisible(), offset = strip->Offset(), current = strip->CurrentItem();
        // Moves the selection down one item. Just one of first and offset grows, so their sum
        // rises by 1 like current: with 3 slots, first 3, offset 2 and current 5, 5 - 2 equals 3
        // and the offset becomes 3; otherwise the list scrolls.
        if (current - offset == strip->VisibleSlots())
            ++offset;
        else
            ++first;
        ++current;
        strip->SetPosition(first, offset, current);
        JobSelectAction(current, 0);
    }
    if (m_interactive)
        h.SetWaitCursor(false);
    if (strip)
        strip->InvalidateItems(0);
    if (JobPane* pane = h.Pane())
        pane->Repaint();
    if (bar)
        bar->SetRefreshFlag(refresh);
    return 1;
}

// Pastes the held lines behind target, beginning with first if one is given; a first that is not
// in the chain pastes nothing. The result is 0 in all cases.
int CJobClipboard::PasteLinesFrom(CJobAction* target, const CJobAction* first, int position)
{
    if (!m_enabled || !target || !target->m_event)
        return 0;
    const CJobAction* lines = m_lines;
    // With no lines held, the content lines of the first held event serve, without its header.
    if (!lines && m_events && m_events->m_firstLine)
        lines = m_events->m_firstLine->m_next;
    if (!lines)
        return 0;
    JobHost& h = Job();
    JobEventBar* bar = h.EventBar();
    const bool refresh = bar ? bar->RefreshFlag() : false;
    if (bar)
        bar->SetRefreshFlag(false);
    CJobEvent* targetEvent = target->m_event;
    const int32_t eventId = targetEvent->m_id;
    // Each line goes right behind the one pasted before it, the first behind the target.
    // No second selection when k reaches the target's line + 1: it would put the first
    // line one further down and, the line it then names not yet existing, every later
    // one behind the header in reverse order.
    int32_t k = target->m_lineNumber;
    bool skipping = first != nullptr;
    for (const CJobAction* l = lines; l; l = l->m_next) {
        if (skipping && l != first)
            continue;
        skipping = false;
        if (JobPane* pane = h.Pane()) {
            pane->InsertLineCopy(position, l->m_kind, l);
        } else {
            // The selection of the line's own event comes back when that event is the job's.
            CJobEvent* own = l->m_event && JobFindEventById(l->m_event->m_id) == l->m_event ? l->m_event : nullptr;
            CJobAction* noted = own ? own->NextSelectedAction(nullptr) : nullptr;
            const int32_t notedLine = noted ? noted->m_lineNumber : 0;
            // JobAddLineToEvent is given neither event nor line number, so the selection made here
            // tells it where to add.
            JobSelectAction(eventId, k);
            JobAddLineToEvent(position, l->m_kind, l, false);
            if (noted)
                JobSelectAction(own->m_id, notedLine);
        }
        ++k;
        if (!m_advance || !l->m_next)
            continue;
        if (!h.OnlineFilesFlag()) {
            JobSelectAction(eventId, k);
            continue;
        }
        // On-line: the pasted page is pulled into the engine and handed back again.
        if (bar) {
            bar->SetRefreshFlag(false);
            bar->SetUpdateFlag(false);
        }
        JobSelectAction(eventId, k);
        CJobAction* p = targetEvent->NextSelectedAction(nullptr);
        if (!p)
            continue;
        // Noted before the two hook calls and, when there is a bar, written back after them, so
        // the pasted variant survives whatever they do to the cell.
        CJobCell* variant = p->FindCell(3);
        const int32_t variantValue = variant ? static_cast<CValueCell*>(variant)->m_value : 0;
        if (JobListStrip* strip = h.Strip())
            strip->EnsureVisible(JobLineOfAction(p), 0, 1);
        if (JobPane* pane = h.Pane())
            pane->ScrollToLine(p);
        if (p->m_sendHook) {
            // Set just around the two calls, so that a callback running during them can find the
            // pasted line and a later one cannot pick up a stale pointer.
            CallbackTargetLine = p;
            p->m_sendHook(nullptr, kCommand, 997, 0);
            p->m_sendHook(nullptr, kCommand, 999, 1);
            CallbackTargetLine = nullptr;
            if (h.Pane())
                JobSelectAction(eventId, k);
        }
        if (bar) {
            if (variant)
                static_cast<CValueCell*>(variant)->m_value = variantValue;
            bar->SetRefreshFlag(true);
            p->ShowInEditor(1);
        }
    }
    h.SetWaitCursor(false);
    if (JobPane* pane = h.Pane())
        pane->Repaint();
    if (bar) {
        bar->SetRefreshFlag(refresh);
        bar->SetUpdateFlag(true);
    }
    return 0;
}

JobBlock* CJobClipboard::Slot(int format)
{
    switch (format) {
    case 2: return &m_format2;
    case 3: return &m_format3;
    case 5: return &m_format5;
    case 6: return &m_format6;
    default: return nullptr;
    }
}

// The clipboard owns a block it accepts and frees the one it replaces. On 0, for a disabled
// clipboard or an unknown format, the block stays with the caller.
int CJobClipboard::PutFormat(JobBlock block, int format)
{
    JobBlock* slot = m_enabled ? Slot(format) : nullptr;
    if (!slot)
        return 0;
    if (*slot && *slot != block)
        Job().BlockFree(*slot);
    *slot = block;
    return 1;
}

int CJobClipboard::HasFormat(int format) const
{
    return m_enabled && (format == 2 || format == 3 || format == 5 || format == 6) ? 1 : 0;
}

CJobClipboard& JobClipboard()
{
    static CJobClipboard* clipboard = new CJobClipboard;   // lives for the whole run
    return *clipboard;
}

void JobClipboardCleanUp()
{
    JobClipboard().Clear();
}

// ---------------------------------------------------------------- strip commands

void JobCopySelection()
{
    JobHost& h = Job();
    h.SetWaitCursor(true);
    // Happens before the selection is looked at, so copying with no current page leaves an enabled
    // clipboard empty.
    JobClipboard().Clear();
    CJobAction* take = CurrentTakePage();
    CJobEvent* e = take ? take->m_event : nullptr;
    if (e) {
        CJobAction* content = JobContentLineFor(take);
        if (h.AppMode() == 0)
            HandBackPage(content);
        if (content)
            JobClipboard().CopyLine(content);
    }
    h.SetWaitCursor(false);
    UpdateEventMenus(h.AppMode());
}

void JobCutSelection(bool refresh)
{
    JobHost& h = Job();
    JobCopySelection();
    JobListStrip* strip = h.Strip();
    int32_t first = strip ? strip->FirstVisible() : 1;
    int32_t offset = strip ? strip->Offset() : 0;
    int32_t current = strip ? strip->CurrentItem() : 1;
    h.SetWaitCursor(true);
    CJobAction* take = CurrentTakePage();
    CJobEvent* e = take ? take->m_event : nullptr;
    if (e) {
        // An event goes as a whole when its header is selected or when it would lose its last
        // content line; the job's last line is refused, though the copy has been taken by then.
        if (take == e->m_firstLine || JobCountEventContentLines(e) < 2) {
            if (JobCountLines() == 1) {
                if (!h.MessagesSuppressed())
                    h.ShowMessage("Cannot delete last item!");
                h.SetWaitCursor(false);
                return;
            }
            JobDeleteEvent(e->m_id);
        } else {
            JobDeleteLine(JobContentLineFor(take));
        }
    }
    if (strip) {
        strip->SetPosition(first, offset, current);
        // Nothing stands at the old place when the end of the list was cut, so the position steps
        // back by one: first 1 and offset 4 become offset 3 and current 4, while a first of 3
        // would become 2.
        if (!CurrentTakePage()) {
            if (first < 2) {
                if (offset != 0)
                    --offset;
            } else {
                --first;
            }
        }
        current = first + offset;
        strip->SetPosition(first, offset, current);
        strip->EnsureVisible(current, offset, 1);
        JobSelectAction(current, 0);
    }
    if (refresh) {
        if (strip) {
            strip->Rebuild(1, 0, 1);
            strip->InvalidateItems(0);
        }
        if (CJobAction* now = JobContentLineFor(CurrentTakePage())) {
            if (now->m_kind == 10 || now->m_kind == 12 || now->m_kind == 13)
                h.SendMainCommand(191);
            else if (now->m_sendHook)
                now->m_sendHook(nullptr, kCommand, 997, 0);
        }
        UpdateEventMenus(h.AppMode());
    }
    h.SetWaitCursor(false);
}

void JobPasteSelection()
{
    JobHost& h = Job();
    h.SetWaitCursor(true);
    CJobAction* line = CurrentTakePage();
    CJobEvent* e = line ? line->m_event : nullptr;
    if (!e)
        e = JobNextSelectedEvent(nullptr);
    if (!e && h.Strip())
        e = JobFindEventById(h.Strip()->CurrentItem());
    if (e) {
        if (!line)
            line = e->NextSelectedAction(nullptr);
        if (h.AppMode() == 0)
            HandBackPage(line);
        if (line) {
            if (JobEventBar* bar = h.EventBar())
                bar->SetPartialRepaint(false);
            CJobClipboard& clip = JobClipboard();
            CJobAction* firstContent = e->FindNextContentAction(nullptr);
            // Whole events go in just when the header or first content line is selected and events
            // are held; from a line further down the held event's content lines are pasted
            // instead.
            if ((line == e->m_firstLine || line == firstContent) && clip.m_events) {
                clip.PasteEvents(e, nullptr);
            } else {
                if (line == e->m_firstLine && line->m_next)
                    line = line->m_next;
                clip.m_advance = 1;
                // Events held without lines use the header as target, and PasteLinesFrom then
                // takes the first held event's content.
                clip.PasteLines(clip.m_lines ? line : e->m_firstLine, 1);
                clip.m_advance = 0;
            }
            if (JobListStrip* strip = h.Strip()) {
                strip->Rebuild(1, 0, 1);
                strip->InvalidateItems(0);
            }
            if (CJobAction* take = CurrentTakePage(); take && take->m_sendHook)
                take->m_sendHook(nullptr, kCommand, 997, 0);
        }
    }
    h.SetWaitCursor(false);
    UpdateEventMenus(h.AppMode());
}
