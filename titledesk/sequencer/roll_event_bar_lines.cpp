// The event bar's line commands: moving and extending the selection, expanding and
// collapsing, cut, copy and paste, adding and inserting, splitting and joining.
#include <stdio.h>
#include <vector>
#include "job/job_clipboard.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"

namespace {

// Every line of the job in job order.
std::vector<CJobAction*> JobLines()
{
    // The pointers are a snapshot in chain order, headers and lines of collapsed events included.
    // They hold until a line is deleted, so SaveSelection and RestoreSelection store positions in
    // this order, not pointers.
    std::vector<CJobAction*> lines;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            lines.push_back(a);
    return lines;
}

// A line that is not in the list gives lines.size(), so the result has to be compared with the
// size before it is used as an index.
size_t IndexOf(const std::vector<CJobAction*>& lines, const CJobAction* line)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return i;
    return lines.size();
}

// The next line along the job: the event's next line while it is expanded, else the
// first content line (line 2) of the next event; null at the job's end.
CJobAction* NextAlong(CJobAction* line)
{
    CJobEvent* e = line->m_event;
    if (!e)
        return nullptr;
    if (line->m_next && e->m_expanded)
        return line->m_next;
    CJobEvent* next = e->m_next;
    if (!next || !next->m_firstLine)
        return nullptr;
    // A next event with nothing but a header gives that header. Its m_expanded is not looked at,
    // so the line returned can lie inside a collapsed event.
    return next->m_firstLine->m_next ? next->m_firstLine->m_next : next->m_firstLine;
}

// The job's last line: the header of the last event when that event is collapsed.
CJobAction* LastJobLine()
{
    CJobEvent* last = Job().FirstEvent();
    while (last && last->m_next)
        last = last->m_next;
    if (!last)
        return nullptr;
    return last->m_expanded ? last->LastLine() : last->m_firstLine;
}

void ReloadPage()
{
    JobHost& h = Job();
    h.SendPageEngineCommand(997, -2);
    h.SendPageEngineCommand(999, 1);
}

// Changes just the mark in the header's cell 11, which the cast takes to be a CValueCell.
// m_expanded is a separate field that callers set themselves, and the two have to agree. Without a
// header or that cell nothing happens.
void SetExpandMark(CJobEvent* e, int32_t value)
{
    if (CJobCell* c = e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
        static_cast<CValueCell*>(c)->m_value = value;
}

// Counts from 1 along the event chain; 0 means the event is not in the job. OnCut needs this
// position for DeleteSelectedLines, while DeleteEvent takes the event's m_id.
int32_t PositionOfEvent(const CJobEvent* event)
{
    int32_t n = 1;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next, ++n)
        if (e == event)
            return n;
    return 0;
}

// Deletes from the given line to the end of its chain, so the caller must first cut the chain in
// front of it, as SplitEventAtSelection does. Null is accepted.
void DeleteLineChain(CJobAction* a)
{
    while (a) {
        CJobAction* next = a->m_next;
        delete a;
        a = next;
    }
}

// This just reports; the caller has to stop the deletion itself.
void CannotDelete()
{
    JobHost& h = Job();
    if (!h.MessagesSuppressed())
        h.ShowMessage("Cannot delete last item!");
}

}  // namespace

// ---------------------------------------------------------------- moves

void CRollEventBar::MoveUp(int count, bool repaint, bool commit, bool update)
{
    CRollMainDlg* pane = RollMainDlg();
    CJobAction* take = CurrentJobAction();
    if (!take || !pane)
        return;
    // Set while the selection moves and the pane repaints, and cleared at the end. The early
    // returns come before it, so they cannot leave it set.
    m_moving = 1;
    // With several lines selected the edits are not committed here.
    if (commit && JobCountSelectedActions() <= 1)
        CommitEdits(take);
    // Kept so that the repaint can tell whether BringIntoView scrolled: a partial repaint is
    // allowed just when the top row is still the same.
    const int32_t top = pane->TopRow();
    CJobAction* a = take;
    // Stops early at the job's start: a count of 5 with two lines above moves up by two.
    for (int i = 0; i < count; ++i) {
        CJobAction* p = JobPreviousLine(a);
        if (!p)
            break;
        a = p;
    }
    // A line without an event pointer is selected through the event id stored in the line itself.
    SelectLine(a->m_event ? a->m_event->m_id : a->m_eventId, a->m_lineNumber);
    BringIntoView(a);
    if (repaint) {
        m_partialRepaint = pane->TopRow() == top;
        RepaintPane(update);
        m_partialRepaint = 0;
    }
    m_moving = 0;
}

// The counterpart of MoveUp, stepping with NextAlong, which passes over the headers of following
// events that have content lines. At the job's end the selection is left alone, but the pane is
// still repainted if asked.
void CRollEventBar::MoveDown(int count, bool repaint, bool commit, bool update)
{
    CRollMainDlg* pane = RollMainDlg();
    CJobAction* take = CurrentJobAction();
    if (!take || !pane)
        return;
    m_moving = 1;
    if (commit && JobCountSelectedActions() <= 1)
        CommitEdits(take);
    const int32_t top = pane->TopRow();
    CJobAction* a = take;
    for (int i = 0; i < count; ++i) {
        CJobAction* n = NextAlong(a);
        if (!n)
            break;
        a = n;
    }
    if (a != take) {
        SelectLine(a->m_event->m_id, a->m_lineNumber);
        BringIntoView(a);
    }
    if (repaint) {
        m_partialRepaint = pane->TopRow() == top;
        RepaintPane(update);
        m_partialRepaint = 0;
    }
    m_moving = 0;
}

// Commits pending edits under the same rule as the moves, then jumps to either end of the job. The
// line is looked up after the commit, and the editor is refreshed from the line that is current
// once the selection has changed.
void CRollEventBar::CommitAndGoTo(bool first)
{
    CRollMainDlg* pane = RollMainDlg();
    CJobAction* take = CurrentJobAction();
    if (!take || !pane)
        return;
    if (JobCountSelectedActions() <= 1)
        CommitEdits(take);
    const int32_t top = pane->TopRow();
    CJobEvent* head = Job().FirstEvent();
    // If the first event has no second line, a request for the first line also falls through to
    // LastJobLine().
    CJobAction* target = first && head && head->m_firstLine && head->m_firstLine->m_next
                             ? head->m_firstLine->m_next
                             : LastJobLine();
    if (!target)
        return;
    SelectLine(target->m_event->m_id, target->m_lineNumber);
    BringIntoView(target);
    m_partialRepaint = pane->TopRow() == top;
    RepaintPane();
    m_partialRepaint = 0;
    if (CJobAction* now = CurrentJobAction())
        now->ShowInEditor(1);
}

// ---------------------------------------------------------------- extending

void CRollEventBar::SelectRange(CJobAction* a, CJobAction* b, bool exclusive)
{
    CRollMainDlg* pane = RollMainDlg();
    if (!pane || !a || !b)
        return;
    auto before = [](const CJobAction* x, const CJobAction* y) {
        const int32_t ex = x->m_event->m_id, ey = y->m_event->m_id;
        return ex < ey || (ex == ey && x->m_lineNumber <= y->m_lineNumber);
    };
    if (!before(a, b))
        std::swap(a, b);
    pane->SelectRange(a->m_event->m_id, a->m_lineNumber, b->m_event->m_id, b->m_lineNumber, exclusive);
    RepaintPane();
}

namespace {

// Holds back the pane's drawing for the length of a scope. The callers close that scope before
// SelectRange, so the intermediate jump is not drawn and SelectRange's repaint runs with drawing
// back on. A null pane or window is skipped.
struct PaneRedrawOff {
    CRollMainDlg* pane;
    explicit PaneRedrawOff(CRollMainDlg* p) : pane(p)
    {
        if (pane && pane->m_hWnd)
            ::SendMessageA(pane->m_hWnd, WM_SETREDRAW, FALSE, 0);
    }
    ~PaneRedrawOff()
    {
        if (pane && pane->m_hWnd)
            ::SendMessageA(pane->m_hWnd, WM_SETREDRAW, TRUE, 0);
    }
};

// Whether the anchor comes before the line in job order (different events).
bool EarlierEvent(const CJobAction* anchor, const CJobAction* line)
{
    return anchor->m_event->m_id < line->m_event->m_id;
}

}  // namespace

void CRollEventBar::OnLineUp()
{
    CJobAction* anchor = CurrentJobAction();
    if (!anchor || !RollMainDlg())
        return;
    // From the start of a run of selected lines the run's end holds.
    const std::vector<CJobAction*> lines = JobLines();
    size_t i = IndexOf(lines, anchor);
    if (anchor->m_selected)
        while (i + 1 < lines.size() && lines[i + 1]->m_selected)
            anchor = lines[++i];
    {
        PaneRedrawOff off(RollMainDlg());
        PrevLine();
    }
    CJobAction* now = CurrentJobAction();
    if (!now)
        return;
    // The last argument is true just when the step up has reached an earlier event than the
    // anchor's.
    SelectRange(anchor, now, now->m_event != anchor->m_event && !EarlierEvent(anchor, now));
}

void CRollEventBar::OnLineDown()
{
    CJobAction* take = CurrentJobAction();
    if (!take || !RollMainDlg())
        return;
    CJobAction* anchor = take;
    const std::vector<CJobAction*> lines = JobLines();
    if (take->m_selected) {
        // Finds both ends of the selected run around the current line. With 3 to 5 selected and 3
        // current, the anchor is 3 and the selection is first put on 5, so that NextLine goes on
        // from the run's end and the range becomes 3 to 6.
        size_t i = IndexOf(lines, take), first = i, last = i;
        while (first > 0 && lines[first - 1]->m_selected)
            --first;
        while (last + 1 < lines.size() && lines[last + 1]->m_selected)
            ++last;
        anchor = lines[first];
        if (last != i)
            SelectLine(lines[last]->m_event->m_id, lines[last]->m_lineNumber);
    }
    {
        PaneRedrawOff off(RollMainDlg());
        NextLine();
    }
    CJobAction* now = CurrentJobAction();
    if (!now)
        return;
    // The step can have taken the selection off the anchor, so it is marked again before the range
    // is set.
    anchor->m_selected = 1;
    SelectRange(anchor, now, true);
}

void CRollEventBar::OnFirstLine()
{
    // The anchor has to be read before the jump, which replaces the current line; the range then
    // spans from the old line to the new one.
    CJobAction* anchor = CurrentJobAction();
    if (!anchor || !RollMainDlg())
        return;
    {
        PaneRedrawOff off(RollMainDlg());
        CommitAndGoToFirst();
    }
    if (CJobAction* now = CurrentJobAction())
        SelectRange(anchor, now, true);
}

void CRollEventBar::OnLastLine()
{
    CJobAction* anchor = CurrentJobAction();
    if (!anchor || !RollMainDlg())
        return;
    {
        PaneRedrawOff off(RollMainDlg());
        CommitAndGoToLast();
    }
    // The last argument is true just when the jump ended in a later event than the anchor's;
    // within one event it is false.
    if (CJobAction* now = CurrentJobAction())
        SelectRange(anchor, now, now->m_event != anchor->m_event && EarlierEvent(anchor, now));
}

void CRollEventBar::OnEndOfJob()
{
    CJobEvent* first = Job().FirstEvent();
    if (!first || !first->m_firstLine || !CurrentJobAction() || !RollMainDlg())
        return;
    // The anchor is the job's first header, not the current line, so the range covers the job from
    // its start. A current line is still required, though its position does not matter.
    CJobAction* anchor = first->m_firstLine;
    {
        PaneRedrawOff off(RollMainDlg());
        CommitAndGoToLast();
    }
    if (CJobAction* now = CurrentJobAction())
        SelectRange(anchor, now, now->m_event->m_id >= 2);
}

// ---------------------------------------------------------------- expand, collapse

void CRollEventBar::OnExpandAll()
{
    JobHost& h = Job();
    // The flags are set before the scroll bar is updated, because expanding changes the number of
    // rows it has to cover.
    for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next)
        if (!e->m_expanded) {
            e->m_expanded = 1;
            SetExpandMark(e, 1);
        }
    if (CRollMainDlg* pane = RollMainDlg()) {
        pane->UpdateScrollBar();
        pane->Repaint();
    }
    JobListStrip* strip = h.Strip();
    if (CJobEvent* e = JobNextSelectedEvent(nullptr))
        if (strip)
            strip->EnsureVisible(JobLineOfAction(e->m_firstLine), 0, 1);
    h.RebuildStrip();
}

void CRollEventBar::OnCollapseAll()
{
    JobHost& h = Job();
    for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next) {
        if (e->m_expanded) {
            SetExpandMark(e, 0);
            bool inner = false;
            for (CJobAction* a = e->m_firstLine ? e->m_firstLine->m_next : nullptr; a; a = a->m_next)
                if (a->m_selected) {
                    a->m_selected = 0;
                    a->m_repaint = 1;
                    inner = true;
                }
            if (inner && e->m_firstLine)
                e->m_firstLine->m_selected = 1;
        }
        e->m_expanded = 0;
    }
    JobListStrip* strip = h.Strip();
    // The strip's items are renumbered by the collapse: its current item is put on the
    // selection first, so that the pane shows (and keeps selected) the same line.
    CJobAction* first = FirstSelectedLine();
    if (first && strip)
        strip->EnsureVisible(JobLineOfAction(first), 0, 1);
    if (CRollMainDlg* pane = RollMainDlg()) {
        const int32_t rows = JobCountRows(), visible = pane->VisibleRows();
        // Fewer rows can leave the top row too far down. With 20 rows left, 10 visible and the top
        // at 15, only 5 rows would show, so the top moves to 10; with fewer rows than fit it goes
        // to 0.
        if (rows - pane->TopRow() < visible)
            pane->SetTopRow(rows - visible > 0 ? rows - visible : 0);
        if (strip)
            pane->EnsureVisible(JobRowOfLine(strip->CurrentItem()), 0, true);
        pane->UpdateScrollBar();
        pane->Repaint();
    }
    if ((first = FirstSelectedLine()) != nullptr && strip)
        strip->EnsureVisible(JobLineOfAction(first), 0, 1);
    h.RebuildStrip();
}

// ---------------------------------------------------------------- clipboard

void CRollEventBar::OnCopy()
{
    JobHost& h = Job();
    CJobClipboard& clip = JobClipboard();
    h.SetWaitCursor(true);
    clip.Clear();
    // Shared by both branches below: the first item copied goes through a Copy call and later ones
    // through an Append call, even when the selection mixes whole events and single lines.
    bool first = true;
    for (CJobEvent* e = JobNextSelectedEvent(nullptr); e; e = JobNextSelectedEvent(e)) {
        CJobAction* s = e->NextSelectedAction(nullptr);
        // A selected header stands for the whole event, so its other selected lines are not copied
        // a second time.
        if (s == e->m_firstLine) {
            first ? clip.CopyEvent(e) : clip.AppendEvent(e);
            first = false;
            continue;
        }
        for (; s; s = e->NextSelectedAction(s)) {
            first ? clip.CopyLine(s) : clip.AppendLine(s);
            first = false;
        }
    }
    m_partialRepaint = 0;
    if (m_hWnd)
        Invalidate();
    if (JobListStrip* strip = h.Strip()) {
        strip->Rebuild(1, 0, 1);
        strip->InvalidateItems(0);
    }
    h.SetWaitCursor(false);
}

void CRollEventBar::OnCut(CJobEvent* only)
{
    JobHost& h = Job();
    // The copy follows the selection even when a single event is passed in; that argument limits
    // just what is deleted.
    OnCopy();
    CRollMainDlg* pane = RollMainDlg();
    // The events are collected before anything is deleted, because the walk from one selected
    // event to the next would otherwise start from an event that is already gone.
    std::vector<CJobEvent*> events;
    if (only)
        events.push_back(only);
    else
        for (CJobEvent* e = JobNextSelectedEvent(nullptr); e; e = JobNextSelectedEvent(e))
            events.push_back(e);
    CJobEvent* lastTrimmed = nullptr;
    int32_t rememberedLine = 0;
    for (size_t i = 0; i < events.size() && pane; ++i) {
        CJobEvent* e = events[i];
        if (m_interactive)
            h.SetWaitCursor(true);
        CJobAction* s = e->NextSelectedAction(nullptr);
        if (!s || s == e->m_firstLine) {
            // The job keeps at least one event. The break ends the whole cut, so events handled
            // earlier stay deleted and later ones stay in place.
            if (JobCountEvents() == 1) {
                CannotDelete();
                break;
            }
            // For a cut of three whole events the second argument of DeleteEvent is true, true,
            // false. When a single event is passed in, it is true.
            const bool reselect = !only && i + 1 == events.size();
            pane->DeleteEvent(e->m_id, !reselect);
        } else {
            if (e->CountLines() < 3) {
                CannotDelete();
                break;
            }
            // Trimmed events stay in the job, so this pointer can be used after the loop. The
            // number of the first cut line is noted before the deletion, since the line itself
            // goes away.
            lastTrimmed = e;
            rememberedLine = s->m_lineNumber;
            pane->DeleteSelectedLines(PositionOfEvent(e), s->m_lineNumber, true);
        }
        if (m_interactive)
            h.RebuildStrip();
    }
    if (lastTrimmed) {
        // Looks for a line that now has the number of the first cut line, and if the cut reached
        // the event's end, for the one before it: number 5, then 4.
        CJobAction* at = JobFindAction(lastTrimmed->m_id, rememberedLine);
        if (!at)
            at = JobFindAction(lastTrimmed->m_id, rememberedLine - 1);
        if (at) {
            SelectLine(lastTrimmed->m_id, at->m_lineNumber);
            BringIntoView(at);
        }
    }
    if (!only) {
        m_partialRepaint = 0;
        if (m_hWnd)
            Invalidate();
        const int32_t n = JobCountContentLines();
        JobListStrip* strip = h.Strip();
        if (strip && strip->CurrentItem() > n) {
            strip->EnsureVisible(n, 0, 1);
            SelectLine(n, 0);
        }
        if (m_interactive)
            h.RebuildStrip();
        if (strip)
            strip->InvalidateItems(0);
        // While m_interactive is 0, as OnJoinWithPrevious sets it, OnCut neither sends this
        // command nor rebuilds the strip.
        if (h.AppMode() == 0 && n && m_interactive)
            h.SendPageEngineCommand(997, 0);
    }
    h.SetWaitCursor(false);
    if (CJobAction* take = CurrentJobAction())
        take->ShowInEditor(1);
    UpdateEventMenus(h.AppMode());
    if (pane)
        pane->UpdateScrollBar();
}

void CRollEventBar::OnPaste()
{
    JobHost& h = Job();
    CJobClipboard& clip = JobClipboard();
    CJobAction* target = FirstSelectedLine();
    if (!target)
        target = CurrentJobAction();
    if (!target || !target->m_event)
        return;
    const bool header = target == target->m_event->m_firstLine;
    // Whole events go in only when the target is a header and the clipboard holds events. In the
    // other cases, such as a header with just lines on the clipboard, the lines are pasted at the
    // target.
    if (header && clip.m_events) {
        clip.PasteEvents(target->m_event, nullptr);
    } else {
        // Switched on for this one paste and reset at once, so that later pastes do not inherit
        // it.
        clip.m_advance = 1;
        clip.PasteLines(target, 1);
        clip.m_advance = 0;
    }
    m_partialRepaint = 0;
    if (JobListStrip* strip = h.Strip()) {
        strip->Rebuild(1, 0, 1);
        strip->InvalidateItems(0);
    }
    if (m_hWnd)
        Invalidate();
    h.SetWaitCursor(false);
    if (CJobAction* shown = CurrentJobAction())
        shown->ShowInEditor(1);
    UpdateEventMenus(h.AppMode());
    if (CRollMainDlg* pane = RollMainDlg())
        pane->UpdateScrollBar();
}

void CRollEventBar::OnDeleteEvent()
{
    CRollMainDlg* pane = RollMainDlg();
    if (!pane)
        return;
    // Deletes one event, the first selected one, and leaves the clipboard untouched, unlike OnCut.
    // With no selection it takes the event on the pane's selected row: top row 20 and position 3
    // give row 23.
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    if (!e) {
        CJobAction* row = JobActionAtRow(pane->TopRow() + pane->SelectedPosition());
        e = row ? row->m_event : nullptr;
    }
    if (e)
        pane->DeleteEvent(e->m_id, false);
}

// ---------------------------------------------------------------- add, insert

void CRollEventBar::AddOrInsert(bool add)
{
    JobHost& h = Job();
    CRollMainDlg* pane = RollMainDlg();
    if (!pane)
        return;
    h.SetWaitCursor(true);
    // In an empty job there is no line to work from, so adding and inserting do the same: a first
    // event is made behind position 0 and looked up under id 1.
    if (!h.FirstEvent()) {
        pane->InsertEventAfter(nullptr, 0, 4);
        SelectLine(1, 0);
        if (CJobEvent* e = JobFindEventById(1))
            BringIntoView(e->m_firstLine);
        ReloadPage();
        h.RebuildStrip();
        h.SetWaitCursor(false);
        return;
    }
    CJobAction* selected = FirstSelectedLine();
    if (!selected)
        selected = CurrentJobAction();
    if (!selected || !selected->m_event) {
        h.SetWaitCursor(false);
        return;
    }
    const int32_t n = selected->m_event->m_id;
    // Makes an event behind the given id and selects its header under the next id. On the header
    // of event 4, adding passes 4 and selects 5; inserting passes 3 and selects 4, the place the
    // old event had. The view goes to the first content line if there is one.
    auto newEvent = [&](int32_t after, const char* label) {
        CJobEvent* e = label ? JobInsertEventAfter(label, after, 4, nullptr) : pane->InsertEventAfter(nullptr, after, 4);
        pane->UpdateScrollBar();
        SelectLine(after + 1, 0);
        if (e)
            BringIntoView(e->m_firstLine->m_next ? e->m_firstLine->m_next : e->m_firstLine);
        ReloadPage();
    };
    if (selected == selected->m_event->m_firstLine) {
        newEvent(add ? n : n - 1, nullptr);
    } else {
        if (!add) {
            // On a content line, inserting and adding differ in the sign of the first argument.
            // Adding a line also needs a line number below 998 and option bit 0x40 clear;
            // otherwise a new event labelled "Group" is made behind this one.
            pane->InsertLine(-1, 14, true);
        } else if (selected->m_lineNumber < 998 && !(h.OptionWord() & 0x40)) {
            pane->InsertLine(1, 14, true);
        } else {
            newEvent(n, "Group");
        }
        if (CJobAction* first = FirstSelectedLine()) {
            SelectLine(first->m_event->m_id, first->m_lineNumber);
            BringIntoView(first);
            ReloadPage();
        }
    }
    m_partialRepaint = 0;
    RepaintPane(true);
    h.RebuildStrip();
    if (CJobAction* take = CurrentTakePage())
        take->ShowInEditor(1);
    h.SetWaitCursor(false);
}

// ---------------------------------------------------------------- split, join

void CRollEventBar::SplitEventAtSelection(CJobEvent* event)
{
    JobHost& h = Job();
    CJobClipboard& clip = JobClipboard();
    // The split uses the clipboard as its workspace, so the present contents are set aside here
    // and taken back at the end, also when no split takes place.
    clip.SetAside();
    h.SetKeepNumbers(true);
    CJobAction* header = event ? event->m_firstLine : nullptr;
    CJobAction* last = nullptr;
    if (event)
        for (CJobAction* a = event->NextSelectedAction(nullptr); a; a = event->NextSelectedAction(a))
            last = a;
    // The split needs a content line that is neither the header nor the first content line;
    // otherwise no content would stay in front of it.
    if (last && last != header && last != event->FindNextContentAction(nullptr) && IsContentKind(last->m_kind)) {
        clip.Clear();
        clip.CopyLine(header);
        for (CJobAction* a = last; a; a = a->m_next)
            clip.AppendLine(a);
        CJobAction* before = header;
        while (before->m_next != last)
            before = before->m_next;
        // The chain is cut here, before the tail is deleted, so that the event does not end in a
        // pointer to a deleted line. The row count is lowered while the tail can still be walked,
        // and stops at 0.
        before->m_next = nullptr;
        for (CJobAction* a = last; a; a = a->m_next)
            if (event->m_rowCount > 0)
                --event->m_rowCount;
        DeleteLineChain(last);
        // The held lines stay out of the paste's own emptying: they are pasted again.
        CJobAction* held = clip.m_lines;
        clip.m_lines = nullptr;
        clip.m_interactive = 0;
        clip.PasteEvents(event, held);
        clip.m_interactive = 1;
        // The held lines go back to the clipboard so that its final Clear() finds them; until then
        // they are read through the local pointer.
        clip.m_lines = held;
        const int32_t id = event->m_id + 1;
        SelectLine(id, 0);
        // The new event is expected right behind the old one and is looked up by id. If it is not
        // found, the steps that dress and fill it are skipped.
        if (CJobEvent* made = JobFindEventById(id)) {
            BringIntoView(made->m_firstLine);
            made->m_expanded = event->m_expanded;
            made->m_firstLine->m_kind = 15;
            SetExpandMark(made, made->m_expanded);
            if (CJobCell* label = made->m_firstLine->FindCell(6))
                snprintf(static_cast<CLabelCell*>(label)->m_label, sizeof static_cast<CLabelCell*>(label)->m_label,
                         "Group");
            if (held->m_next) {
                // The line behind the new header is unhooked and deleted before the held lines,
                // without the header's copy, are pasted there. Clearing its m_next keeps the rest
                // of the chain out of its deletion.
                if (CJobAction* second = made->m_firstLine->m_next) {
                    made->m_firstLine->m_next = second->m_next;
                    second->m_next = nullptr;
                    delete second;
                }
                SelectLine(id, 0);
                clip.m_advance = 1;
                clip.PasteLinesFrom(made->m_firstLine, held->m_next, 1);
                clip.m_advance = 0;
                made->RenumberLines();
            }
        }
    }
    h.SetKeepNumbers(false);
    // The order matters: the working lines are cleared first, and the contents set aside come back
    // afterwards.
    clip.Clear();
    clip.TakeBack();
}

void CRollEventBar::OnSplitSelection()
{
    JobHost& h = Job();
    h.SetWaitCursor(true);
    CJobEvent* firstSplit = nullptr;
    CJobEvent* e = nullptr;
    // Finds the last selected event, as the work runs backwards: new events go in behind the one
    // being split, so the ids and line positions before it do not change.
    for (CJobEvent* k = JobNextSelectedEvent(nullptr); k; k = JobNextSelectedEvent(k))
        e = k;
    while (e) {
        const int32_t id = e->m_id;
        while (e->CountSelected() > 0) {
            SaveSelection();
            const size_t kept = m_selectionStore.size();
            SplitEventAtSelection(e);
            e = JobFindEventById(id);
            if (!e)
                break;
            firstSplit = e;
            e->RenumberLines();
            // The split line was the last selected one; the others are selected again.
            if (kept)
                m_selectionStore.pop_back();
            RestoreSelection();
            if (kept <= 1)
                break;
        }
        CJobEvent* before = nullptr;
        for (CJobEvent* k = JobNextSelectedEvent(nullptr); k && k->m_id < id; k = JobNextSelectedEvent(k))
            before = k;
        e = before;
    }
    if (firstSplit) {
        // As the work ran backwards, firstSplit is the earliest event handled, and the one behind
        // it is the target of the final selection.
        CJobEvent* target = firstSplit->m_next ? firstSplit->m_next : firstSplit;
        SelectLine(target->m_id, 1);
        target->RenumberLines();
    }
    if (m_hWnd)
        Invalidate();
    h.RebuildStrip();
    if (CJobAction* take = CurrentTakePage())
        take->ShowInEditor(1);
    h.SetWaitCursor(false);
}

void CRollEventBar::OnJoinWithPrevious()
{
    JobHost& h = Job();
    CJobClipboard& clip = JobClipboard();
    h.SetWaitCursor(true);
    clip.SetAside();
    h.SetKeepNumbers(true);
    // Each round takes one selected event. The breaks in the loop lead to the common ending, which
    // restores the wait cursor, the numbering setting and the clipboard, so a return from inside
    // would skip that.
    int32_t rounds = JobCountEventsWithSelection(nullptr);
    const int32_t selectedAtStart = rounds;
    bool firstJoined = true;
    int32_t receiver = 0;
    while (rounds-- > 0) {
        CJobEvent* e = JobNextSelectedEvent(nullptr);
        // Event 1 has no predecessor. Selected alone it ends the command; selected with others it
        // is passed over.
        if (e && e->m_id == 1) {
            if (selectedAtStart == 1)
                break;
            e = JobNextSelectedEvent(e);
        }
        if (!e)
            break;
        CJobAction* s = e->NextSelectedAction(nullptr);
        // An event joins only through its header; a selection that starts at an inner line ends
        // the loop.
        if (s && s != e->m_firstLine)
            break;
        const int32_t p = e->m_id - 1;
        bool copied = !firstJoined;
        if (firstJoined)
            clip.Clear();
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            // Kind 15 is what SplitEventAtSelection gives a new event's header, so such a header
            // is dropped in a join, while a header of another kind goes along as a line. The first
            // line copied starts the clipboard; lines of later events are appended.
            if (a->m_kind == 15)
                continue;
            copied ? clip.AppendLine(a) : clip.CopyLine(a);
            copied = true;
        }
        firstJoined = false;
        // OnCut begins with OnCopy, whose Clear would drop the lines gathered so far, so the
        // clipboard is disabled around the call.
        clip.SetEnabled(0);
        m_interactive = 0;
        OnCut(e);
        clip.SetEnabled(1);
        m_interactive = 1;
        // The lines go in once, behind the last of the joined events' predecessor.
        bool more = false;
        // The paste waits while a selected event remains behind the predecessor. With events 3 and
        // 4 selected, both have event 2 as predecessor once the old 4 has moved up to 3, and the
        // lines of both go in with one paste.
        for (CJobEvent* k = JobNextSelectedEvent(nullptr); k; k = JobNextSelectedEvent(k))
            more |= k->m_id > p;
        if (!more) {
            CJobEvent* to = JobFindEventById(p);
            if (!to || !to->m_firstLine)
                break;
            // Read before the paste, which gives the event a new last line. If the old last line
            // was 6, the selection goes to 7, the first joined line; a collapsed event gets its
            // header selected instead.
            CJobAction* oldLast = to->LastLine();
            const int32_t oldLastNumber = oldLast ? oldLast->m_lineNumber : 1;
            SelectLine(p, 0);
            clip.m_advance = 1;
            clip.PasteLines(to->m_firstLine, 1);
            clip.m_advance = 0;
            receiver = p;
            if (!to->m_expanded)
                SelectLine(p, 0);
            else
                SelectLine(p, oldLastNumber + 1);
            if (CJobAction* at = FirstSelectedLine())
                BringIntoView(at);
        }
    }
    // The receiver stays 0 if no paste took place, and the selection is then left as it is.
    if (CJobEvent* to = receiver ? JobFindEventById(receiver) : nullptr) {
        SelectLine(receiver, 0);
        BringIntoView(to->LastLine());
    }
    if (RollMainDlg())
        m_partialRepaint = 0;
    RepaintPane();
    h.RebuildStrip();
    h.SetWaitCursor(false);
    h.SetKeepNumbers(false);
    clip.Clear();
    clip.TakeBack();
}

// ---------------------------------------------------------------- selection store

void CRollEventBar::SaveSelection()
{
    // Stores zero-based positions over the whole job, headers included, in rising order.
    // RestoreSelection depends on that order, and OnSplitSelection on the last entry being the
    // last selected line.
    m_selectionStore.clear();
    int32_t position = 0;
    for (CJobAction* a : JobLines()) {
        if (a->m_selected)
            m_selectionStore.push_back(position);
        ++position;
    }
}

void CRollEventBar::RestoreSelection()
{
    int32_t position = 0;
    size_t next = 0;
    for (CJobAction* a : JobLines()) {
        // One pass is enough because both sequences rise: with 2 and 5 stored, the entry for 5 is
        // not compared until position 2 has been met. Lines not stored are deselected, and the
        // store itself is not changed.
        const bool chosen = next < m_selectionStore.size() && m_selectionStore[next] == position;
        if (chosen)
            ++next;
        a->m_selected = chosen ? 1 : 0;
        a->m_repaint = 0;
        ++position;
    }
    m_partialRepaint = 0;
}
