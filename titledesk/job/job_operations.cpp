/*
 * Edits and queries the job, a singly linked chain of events that each hold a chain of lines,
 * which in turn hold cells. Functions find their target through the strip's current item, the
 * pane's selected row or the selected flags, then relink the chain and renumber what follows.
 * Event ids and line numbers are kept running without gaps from 1, so an insertion or deletion is
 * followed by renumbering. There are no back links, so a predecessor is found by walking from the
 * head. Change flags set on the way feed the change state, and the menu update reads the current
 * line.
 */
#include "job/job_operations.h"
#include "job/job_queries.h"
#include <initializer_list>

namespace {

// Null when the job has no events.
CJobEvent* LastEvent()
{
    CJobEvent* e = Job().FirstEvent();
    while (e && e->m_next)
        e = e->m_next;
    return e;
}

// Null means either that the event is the head or that it is not in the chain; callers test for
// the head separately.
CJobEvent* Predecessor(const CJobEvent* event)
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        if (e->m_next == event)
            return e;
    return nullptr;
}

// Ids from `first` on, with every line and cell following them.
void RenumberEvents(CJobEvent* from, int32_t first)
{
    for (CJobEvent* e = from; e; e = e->m_next) {
        e->m_id = first++;
        e->RenumberLines();
    }
}

// Without a strip the first line counts as current.
int32_t StripCurrentItem()
{
    JobListStrip* s = Job().Strip();
    return s ? s->CurrentItem() : 1;
}

// The scroll range is fitted to the line count plus one before the current item is read, so the
// lookup uses the item as it stands after the fit.
CJobAction* AtCurrentItemAfterFit()
{
    if (JobListStrip* s = Job().Strip())
        s->FitScrollToCount(JobCountLines() + 1);
    return JobActionAtLine(StripCurrentItem());
}

// The selected row is stored relative to the top visible one: top row 10 with offset 3 looks up
// row 13.
CJobAction* PaneSelectedLine()
{
    JobPane* p = Job().Pane();
    return p ? JobActionAtRow(p->TopRow() + p->SelectedRowOffset()) : nullptr;
}

CJobAction* FirstLayoutLine(CJobEvent* e)
{
    return e ? e->FindNextActionOfKind(14, nullptr) : nullptr;
}

CJobAction* FirstContentLine(CJobEvent* e)
{
    return e ? e->FindNextContentAction(nullptr) : nullptr;
}

// With a source the name is passed on even when null; without one, a null name picks the
// constructor that takes no name. The event comes back unlinked, and the caller must put it in the
// chain.
CJobEvent* NewEvent(int32_t id, const char* name, int32_t type, const CJobEvent* source)
{
    if (source)
        return new CJobEvent(id, name, type, source);
    return name ? new CJobEvent(id, name, type) : new CJobEvent(id, type);
}

}  // namespace

// ---------------------------------------------------------------- current lines

CJobAction* CurrentTakePage()
{
    JobHost& h = Job();
    // In mode 1 with a pane the strip is read without refitting its scroll range; the fit is the
    // fallback when no line is found at the current item.
    if (h.AppMode() == 1 && h.Pane()) {
        if (CJobAction* a = JobActionAtLine(StripCurrentItem()))
            return a;
    }
    return AtCurrentItemAfterFit();
}

CJobAction* CurrentJobAction()
{
    CJobAction* a = CurrentTakePage();
    if (a && a->m_lineNumber == 2 && Job().Pane()) {
        if (CJobAction* row = PaneSelectedLine())
            a = row;
    }
    return a;
}

CJobAction* SelectedJobAction()
{
    JobHost& h = Job();
    // Here the pane's row wins whatever the take line's number is, unlike in CurrentJobAction.
    if (h.AppMode() == 1 && h.Pane()) {
        if (CJobAction* row = PaneSelectedLine())
            return row;
        return AtCurrentItemAfterFit();
    }
    return CurrentJobAction();
}

// A header is swapped for its event's first content line, which may be null. Other lines, and
// null, come back unchanged.
CJobAction* JobContentLineFor(CJobAction* line)
{
    if (line && line->m_event && line == line->m_event->m_firstLine)
        return line->m_event->FindNextContentAction(nullptr);
    return line;
}

// The search starts behind `after`, so passing the last result back steps through the selected
// events; null starts at the head.
CJobEvent* JobNextSelectedEvent(CJobEvent* after)
{
    for (CJobEvent* e = after ? after->m_next : Job().FirstEvent(); e; e = e->m_next)
        if (e->NextSelectedAction(nullptr))
            return e;
    return nullptr;
}

// ---------------------------------------------------------------- lines of an event

int32_t CJobEvent::CountSelected() const
{
    int32_t n = 0;
    for (const CJobAction* a = m_firstLine; a; a = a->m_next)
        n += a->m_selected ? 1 : 0;
    return n;
}

namespace {

// Links a new line behind `after` and renumbers the lines behind it.
void LinkBehind(CJobAction* after, CJobAction* line)
{
    line->m_next = after->m_next;
    after->m_next = line;
    after->m_changed = 1;
    int32_t number = line->m_lineNumber + 1;
    for (CJobAction* a = line->m_next; a; a = a->m_next) {
        a->m_lineNumber = number++;
        a->m_changed = 1;
        a->RenumberCells();
    }
}

// Null for the event's first line and for a line that is not in this event.
CJobAction* Before(CJobEvent* e, const CJobAction* line)
{
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        if (a->m_next == line)
            return a;
    return nullptr;
}

// Where a new line goes: the line it follows, or null when nothing is inserted
// (position -1 with the header selected). `otherwise` is the line after which
// position 1 inserts when nothing is selected.
bool InsertionPoint(CJobEvent* e, int position, CJobAction* otherwise, CJobAction** after)
{
    CJobAction* selected = e->NextSelectedAction(nullptr);
    if (position == -1) {
        // With nothing selected, -1 has no line to go in front of, so the new line goes to the
        // end.
        if (!selected) {
            *after = e->LastLine();
            return true;
        }
        *after = Before(e, selected);
        // The first line has no predecessor, so a selected header ends up here with null and the
        // insertion is refused.
        return *after != nullptr;
    }
    if (position == 0) {
        *after = e->LastLine();
        return true;
    }
    *after = selected ? selected : otherwise;
    return true;
}

CJobAction* Finish(CJobEvent* e, CJobAction* line, int kind)
{
    // A new line starts unselected, so the existing selection stays where it was, and starts
    // changed. Kinds 12, 13 and 14 also get a unique number unless the host keeps numbers.
    line->m_selected = 0;
    line->m_changed = 1;
    JobHost& h = Job();
    if ((kind == 12 || kind == 13 || kind == 14) && !h.KeepNumbers())
        JobAssignUniqueNumber(e, line);
    if (JobPane* p = h.Pane())
        p->Repaint();
    return line;
}

CJobAction* Insert(CJobEvent* e, const CJobAction* source, int position, int kind, CJobAction* otherwise)
{
    if (!e->m_firstLine) {
        CJobAction* line = source ? CreateJobAction(e, 1, e->m_id, kind, source)
                                  : CreateJobAction(e, 1, e->m_id, kind);
        e->m_firstLine = line;
        return Finish(e, line, kind);
    }
    CJobAction* after;
    if (!InsertionPoint(e, position, otherwise, &after) || !after)
        return nullptr;
    // The number is needed before construction because default cells can depend on it: a media
    // line numbered 1 gets other cells than a later one.
    const int32_t number = after->m_lineNumber + 1;
    CJobAction* line = source ? CreateJobAction(e, number, e->m_id, kind, source)
                              : CreateJobAction(e, number, e->m_id, kind);
    LinkBehind(after, line);
    return Finish(e, line, kind);
}

}  // namespace

CJobAction* CJobEvent::InsertNewLine(const CJobAction* source, int position, int kind)
{
    // Position 1 without selection: after the job list's current line when it is
    // this event's, else after line 1.
    CJobAction* current = JobActionAtLine(StripCurrentItem());
    // The strip's current line may belong to another event; linking behind it would put the line
    // in the wrong chain.
    CJobAction* otherwise = current && current->m_event == this ? current : m_firstLine;
    return Insert(this, source, position, kind, otherwise);
}

bool CJobEvent::AddLineFrom(int position, const CJobAction* source, int kind)
{
    // Position 1 without selection: after the source line itself when it is this
    // event's, else after line 1.
    CJobAction* otherwise = m_firstLine;
    for (CJobAction* a = m_firstLine; a && source; a = a->m_next)
        if (a == source)
            otherwise = a;
    // The copy carries the source's effect and paint references; their blocks go
    // to the new line through the effect import.
    if (CJobAction* line = Insert(this, source, position, kind, otherwise); line && source)
        CJobAction::ImportEffectData(line, source);
    return true;
}

// ---------------------------------------------------------------- events

CJobEvent* JobPutEvent(const char* name, int32_t id, int32_t type)
{
    JobHost& h = Job();
    // Seeding an empty job guarantees that LastEvent returns an event in the branches below.
    if (!h.FirstEvent())
        h.SetFirstEvent(NewEvent(1, name, type, nullptr));
    if (id != 0) {
        if (CJobEvent* old = JobFindEventById(id)) {
            // Both neighbours are read before the old event is cut loose and deleted. The
            // replacement takes the same id and place, so the events behind it need no
            // renumbering.
            CJobEvent* before = Predecessor(old);
            CJobEvent* after = old->m_next;
            const bool head = old == h.FirstEvent();
            old->m_next = nullptr;
            old->Detach();
            delete old;
            CJobEvent* e = NewEvent(id, name, type, nullptr);
            if (head || !before)
                h.SetFirstEvent(e);
            else
                before->m_next = e;
            e->m_next = after;
            e->m_savePending = 1;
            if (CJobCell* label = e->m_firstLine ? e->m_firstLine->FindCell(6) : nullptr) {
                JobAssignUniqueNumber(e, FirstLayoutLine(e));
                label->SetText(name ? name : "");
            }
            JobSelectAction(id, 0);
            return e;
        }
        CJobEvent* below = nullptr;
        // Looks for the nearest existing id below the one asked for. With events 1 to 3 and id 7
        // it tries 6, 5, 4 and finds 3, so the new event gets id 4, not 7.
        for (int32_t k = id - 1; k >= 1 && !below; --k)
            below = JobFindEventById(k);
        if (!below)
            below = LastEvent();
        CJobEvent* e = NewEvent(below->m_id + 1, name, type, nullptr);
        // Ids run without gaps, so `below` is the last event and the chain ends with
        // the new one; anything behind it is kept.
        e->m_next = below->m_next;
        below->m_next = e;
        JobAssignUniqueNumber(e, FirstLayoutLine(e));
        return e;
    }
    CJobEvent* last = LastEvent();
    CJobEvent* e = NewEvent(last->m_id + 1, name, type, nullptr);
    last->m_next = e;
    JobAssignUniqueNumber(e, FirstLayoutLine(e));
    JobSelectAction(e->m_id, 0);
    return e;
}

CJobEvent* JobInsertEventAfter(const char* name, int32_t id, int32_t type, const CJobEvent* source)
{
    JobHost& h = Job();
    // Turned off again just before the return; an early exit added in between would leave the wait
    // cursor on.
    h.SetWaitCursor(true);
    if (!h.FirstEvent()) {
        // The head is a copy: the source stays its owner's (the clipboard's or the caller's).
        CJobEvent* head = source ? new CJobEvent(1, name, type, source) : new CJobEvent(1, name, 4);
        h.SetFirstEvent(head);
        JobSelectAction(1, 0);
        JobAssignUniqueNumber(head, FirstLayoutLine(head));
    }
    CJobEvent* e;
    if (id != 0) {
        if (CJobEvent* at = JobFindEventById(id)) {
            e = NewEvent(id + 1, name, type, source);
            if (CJobCell* expand = e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
                static_cast<CValueCell*>(expand)->m_value = e->m_expanded;
            e->m_next = at->m_next;
            at->m_next = e;
            at->m_savePending = e->m_savePending = 1;
            // Inserting behind event 2 of four makes the new event 3, and the old 3 and 4 become 4
            // and 5.
            RenumberEvents(e->m_next, id + 2);
            JobAssignUniqueNumber(e, FirstContentLine(e));
            JobSelectAction(StripCurrentItem(), 0);
        } else {
            CJobEvent* last = LastEvent();
            e = NewEvent(last->m_id + 1, name, type, nullptr);
            last->m_next = e;
            last->m_savePending = e->m_savePending = 1;
            JobAssignUniqueNumber(e, FirstContentLine(e));
        }
    } else {
        e = NewEvent(1, name, type, source);
        e->m_savePending = 1;
        e->m_next = h.FirstEvent();
        h.SetFirstEvent(e);
        CJobAction* content = FirstContentLine(e);
        // JobNumberInUse answers true for a null line, so the content line is tested first. The
        // event is already linked, but its own line is skipped in the comparison.
        if (content && JobNumberInUse(e, content))
            JobAssignUniqueNumber(e, content);
        RenumberEvents(e->m_next, 2);
        JobAssignUniqueNumber(e, FirstLayoutLine(e));
        JobSelectAction(StripCurrentItem(), 0);
    }
    h.SetWaitCursor(false);
    return e;
}

void JobDeleteEvent(int32_t id)
{
    JobHost& h = Job();
    CJobEvent* e = h.FirstEvent() ? JobFindEventById(id) : nullptr;
    if (!e)
        return;
    h.AddCutFile(id);
    // Deleting the head renumbers the rest from 1. Otherwise numbering restarts at the predecessor
    // with its own id: without event 3 of five, 2 stays 2 while 4 and 5 become 3 and 4.
    if (e == h.FirstEvent()) {
        h.SetFirstEvent(e->m_next);
        RenumberEvents(e->m_next, 1);
    } else if (CJobEvent* before = Predecessor(e)) {
        before->m_next = e->m_next;
        before->m_savePending = 1;
        RenumberEvents(before, before->m_id);
    }
    // Cleared only after the neighbours have been joined, so the event no longer leads into the
    // live chain when it is detached and deleted.
    e->m_next = nullptr;
    e->Detach();
    delete e;
}

void JobAddLineToEvent(int position, int kind, const CJobAction* source, bool select)
{
    // The target is the first event with a selected line, else the current take line's event, else
    // the last one.
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    if (!e) {
        CJobAction* take = CurrentTakePage();
        e = take ? take->m_event : nullptr;
    }
    if (!e)
        e = LastEvent();
    if (!e)
        return;
    // The anchor is the source, else the selected line, else the event's second line. An event
    // with none of these gets no new line.
    const CJobAction* anchor = source ? source : e->NextSelectedAction(nullptr);
    if (!anchor)
        anchor = e->m_firstLine ? e->m_firstLine->m_next : nullptr;
    if (!anchor)
        return;
    const int32_t anchorNumber = anchor->m_lineNumber;
    if (source) {
        e->AddLineFrom(position, source, kind);
    } else if (!e->InsertLine(position, kind)) {
        return;  // nothing inserted before the header
    }
    ++e->m_rowCount;
    e->m_savePending = 1;
    if (select) {
        JobSelectAction(e->m_id, anchorNumber + (position == -1 ? 0 : 1));
        if (JobListStrip* s = Job().Strip())
            s->EnsureVisible(JobLineOfAction(CurrentTakePage()), 0, 1);
    }
}

void JobDeleteLine(CJobAction* line)
{
    CJobEvent* e = line ? line->m_event : nullptr;
    // The header cannot be deleted on its own; JobDeleteEvent removes it with its event.
    if (!e || line == e->m_firstLine)
        return;
    CJobAction* before = Before(e, line);
    if (!before)
        return;
    before->m_next = line->m_next;
    before->m_selected = line->m_selected;
    int32_t number = before->m_lineNumber;
    for (CJobAction* a = before; a; a = a->m_next) {
        a->m_lineNumber = number++;
        a->m_changed = 1;
        a->RenumberCells();
    }
    line->m_next = nullptr;
    delete line;
}

// Selection is exclusive across the job: lines that don't match lose their flag and are marked for
// repaint. Line number 0 stands for the event's first line, and an id that matches no event clears
// the selection.
void JobSelectAction(int32_t eventId, int32_t lineNumber)
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            const bool match = e->m_id == eventId &&
                               ((lineNumber == 0 && a == e->m_firstLine) || a->m_lineNumber == lineNumber);
            if (match) {
                a->m_selected = 1;
                a->m_repaint = 0;
                a->ShowInEditor(1);
            } else if (a->m_selected) {
                a->m_selected = 0;
                a->m_repaint = 1;
            }
        }
}

bool JobNumberInUse(const CJobEvent* event, const CJobAction* line)
{
    // Null arguments count as in use, whereas a line without a cell 6 has no number that could
    // clash. The comparison covers the content lines of the whole job, not just this event.
    if (!event || !line)
        return true;
    CJobCell* own = line->FindCell(6);
    if (!own)
        return false;
    const int32_t n = static_cast<CLabelCell*>(own)->m_word1;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            if (a == line || !IsContentKind(a->m_kind))
                continue;
            CJobCell* c = a->FindCell(6);
            if (c && static_cast<CLabelCell*>(c)->m_word1 == n)
                return true;
        }
    return false;
}

int JobGetChangeState()
{
    int state = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        // 2 outranks 1 and ends the search at once; after a 1 the loop goes on, since a later
        // event may still have a stale online file.
        if (e->HasStaleOnlineFile())
            return 2;
        if (e->m_savePending || e->IsModified())
            state = 1;
    }
    return state;
}

// Flags are reset on events, lines and cells alike; one left set on a lower level would still mark
// its owner's content as changed.
void JobClearChangeFlags()
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        e->m_savePending = 0;
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            a->m_onlineStale = 0;
            a->m_changed = 0;
            for (CJobCell* c = a->m_firstCell; c; c = c->m_next)
                c->m_head.changed = 0;
        }
    }
}

int32_t JobCountSelectedActions()
{
    int32_t n = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        n += e->CountSelected();
    return n;
}

// ---------------------------------------------------------------- menus

bool JobCanCutCurrentLine()
{
    CJobAction* take = CurrentTakePage();
    CJobEvent* e = take ? take->m_event : nullptr;
    if (!e)
        return false;
    // A line other than the header can go while its event has further content lines. In the
    // remaining cases the job must have more than one line.
    if (take != e->m_firstLine && JobCountEventContentLines(e) > 1)
        return true;
    return JobCountLines() > 1;
}

void UpdateEventMenus(int state)
{
    JobHost& h = Job();
    auto items = [&](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            h.EnableMenuItem(id, on);
    };
    auto controls = [&](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            h.SetControlOn(id, on);
    };
    // State 30000 is handled completely here and skips the current-line lookup.
    if (state == 30000) {
        items({1218, 1239, 147, 148, 149, 1350, 5749}, false);
        items({190, 195}, true);
        items({196, 197, 192, 194, 191}, false);
        controls({190, 195}, true);
        controls({196, 197, 192, 194, 191}, false);
        return;
    }
    items({1218, 1239, 1350, 5749, 191}, true);
    controls({191}, true);
    if (state == 0 || state == 1 || state == 3) {
        h.EnableMenuItem(147, JobCanCutCurrentLine());
        items({148, 149}, true);
        // Takes back two of the items enabled just above, so this must stay behind that call.
        if (state == 1)
            items({1218, 1239}, false);
    } else {
        items({147, 148, 149}, false);
    }
    if (state > 30000)
        return;
    // The current content line: the take line, a header standing for its event's first.
    CJobAction* line = JobContentLineFor(CurrentTakePage());
    // False without a current line, which also turns 190 off in states 3, 5 and 6.
    const bool layout = line && line->m_kind == 14;
    switch (state) {
    case 0:
        items({190, 191, 192, 194, 195, 196, 197}, true);
        controls({190, 191, 192, 194, 195, 196, 197}, true);
        break;
    case 1:
        h.EnableMenuItem(195, false);
        break;
    case 3:
    case 5:
    case 6:
        h.EnableMenuItem(190, layout);
        items({196, 197, 192, 194, 191}, true);
        h.EnableMenuItem(195, false);
        h.SetControlOn(190, layout);
        controls({196, 197, 192, 194, 191}, true);
        h.SetControlOn(195, false);
        // Runs after the shared settings and overrides them: in state 6 control 194 goes off while
        // its menu item stays enabled.
        if (state == 6) {
            controls({194, 195}, false);
            h.SetControlOn(192, true);
        }
        break;
    default:
        break;
    }
}
