/*
 * Translates between the job's lines and the numbers they are counted by, and gives a label an
 * unused number. A position counts each line; a row counts each line of an expanded event but one
 * for a collapsed event; a line number also counts a collapsed event as one and leaves out the
 * header and comments of an expanded one. These numbers start at 1 and are worked out by walking
 * the job anew on each call.
 */
#include "job/job_queries.h"
#include <stdio.h>

namespace {
CJobEvent* Head() { return Job().FirstEvent(); }
bool Content(const CJobAction* a) { return a->m_kind == 12 || a->m_kind == 13 || a->m_kind == 14; }
}  // namespace

int32_t JobCountEventContentLines(const CJobEvent* e)
{
    int32_t n = 0;
    for (const CJobAction* a = e->m_firstLine ? e->m_firstLine->m_next : nullptr; a; a = a->m_next)
        n += Content(a) ? 1 : 0;
    return n;
}

int32_t JobCountEventLines(const CJobEvent* e)
{
    int32_t n = 0;
    for (const CJobAction* a = e ? e->m_firstLine : nullptr; a; a = a->m_next)
        ++n;
    return n;
}

int32_t JobCountLines()
{
    // An expanded event counts without its header but with its comment lines, which the numbering
    // of JobActionAtLine skips.
    int32_t n = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        n += e->m_expanded ? (JobCountEventLines(e) > 0 ? JobCountEventLines(e) - 1 : 0) : 1;
    return n;
}

int32_t JobCountActions()
{
    int32_t n = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        n += JobCountEventLines(e);
    return n;
}

int32_t JobCountEvents()
{
    int32_t n = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        ++n;
    return n;
}

int32_t JobCountContentLines()
{
    // A collapsed event counts as 1 whatever it holds: one with 3 content lines beside an expanded
    // one with 2 gives 3 here and 5 in JobCountContentItems.
    int32_t n = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        n += e->m_expanded ? JobCountEventContentLines(e) : 1;
    return n;
}

int32_t JobCountContentItems()
{
    int32_t n = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        n += JobCountEventContentLines(e);
    return n;
}

int32_t JobCountRows()
{
    int32_t n = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        n += e->m_expanded ? JobCountEventLines(e) : 1;
    return n;
}

CJobAction* JobActionAtPosition(int32_t n)
{
    int32_t p = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (++p == n)
                return a;
    return nullptr;
}

CJobAction* JobActionAtLine(int32_t n)
{
    int32_t c = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next) {
        if (!e->m_expanded) {
            if (++c == n)
                return e->m_firstLine;
            continue;
        }
        for (CJobAction* a = e->m_firstLine ? e->m_firstLine->m_next : nullptr; a; a = a->m_next) {
            if (a->m_kind == 10)
                continue;
            if (++c == n)
                return a;
        }
    }
    return nullptr;
}

CJobAction* JobActionAtRow(int32_t n)
{
    // For a collapsed event the inner loop stops after the header, so its other lines have no row.
    int32_t r = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = e->m_expanded ? a->m_next : nullptr)
            if (++r == n)
                return a;
    return nullptr;
}

int32_t JobLineOfAction(const CJobAction* line)
{
    // A comment shares the number of the numbered line before it in its event, or else the next
    // number. An expanded first event of header, comment, page, comment, page answers 1, 1, 1, 1,
    // 2. Null, or a line that is not found, answers the last number counted.
    int32_t c = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next) {
        if (!e->m_expanded) {
            ++c;
            if (line && (line == e->m_firstLine || line == e->FindNextContentAction(e->m_firstLine)))
                return c;
            continue;
        }
        if (line && line == e->m_firstLine)
            return c + 1;
        bool numbered = false;  // a non-comment line of this event came before
        for (CJobAction* a = e->m_firstLine ? e->m_firstLine->m_next : nullptr; a; a = a->m_next) {
            if (a->m_kind != 10) {
                ++c;
                numbered = true;
            }
            if (a == line)
                return a->m_kind != 10 || numbered ? c : c + 1;
        }
    }
    return c;
}

int32_t JobRowOfAction(const CJobAction* line)
{
    // Null, or a line hidden in a collapsed event, answers the last row.
    int32_t r = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = e->m_expanded ? a->m_next : nullptr) {
            ++r;
            if (line && a == line)
                return r;
        }
    return r;
}

int32_t JobRowOfLine(int32_t n)
{
    return JobRowOfAction(JobActionAtLine(n));
}

int32_t JobRowOfPosition(int32_t n)
{
    CJobAction* a = JobActionAtPosition(n);
    // A hidden line is replaced by its event's header, the one row a collapsed event shows.
    if (a && a->m_event && !a->m_event->m_expanded)
        a = a->m_event->m_firstLine;
    return JobRowOfAction(a);
}

int32_t JobRowOfEventLine(int32_t eventId, int32_t lineNumber)
{
    return JobRowOfAction(JobFindAction(eventId, lineNumber));
}

int32_t JobContentIndexOf(int32_t eventId, int32_t lineNumber)
{
    // The header answers the count before its event: with 4 counted earlier, line number 1 gives 4
    // and a content line right after it gives 5, collapsed or not. An unknown event, or an unknown
    // line of an expanded one, gives 0.
    int32_t count = 0;
    for (CJobEvent* e = Head(); e; e = e->m_next) {
        if (e->m_id == eventId) {
            if (!e->m_expanded)
                return count + lineNumber - 1;
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
                if (a != e->m_firstLine && Content(a))
                    ++count;
                if (a->m_lineNumber == lineNumber)
                    return count;
            }
            return 0;
        }
        count += e->m_expanded ? JobCountEventContentLines(e) : 1;
    }
    return 0;
}

void JobAssignUniqueNumber(CJobEvent* event, CJobAction* line)
{
    if (!event || !line)
        return;
    CLabelCell* label = static_cast<CLabelCell*>(line->FindCell(6));
    if (!label)
        return;
    JobHost& h = Job();
    int32_t n = 1;
    for (;;) {
        // The stored counter advances by one per call; a counter that cannot be
        // written does not advance, so the number tried never goes back.
        if (h.RecordsOpen()) {
            const int32_t stored = h.NextImageNumber();
            n = stored > n ? stored : n;
        }
        // The label gets the candidate before the checks, because OnlineFileExists is handed only
        // the line.
        label->m_word1 = n;
        snprintf(label->m_shortName, sizeof label->m_shortName, "%ld", long(n));
        bool duplicate = false;
        for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next) {
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
                if (a == line || !IsContentKind(a->m_kind))
                    continue;
                CJobCell* c = a->FindCell(6);
                if (c && static_cast<CLabelCell*>(c)->m_word1 == n) {
                    // Later events are compared with the raised number. With records closed, a try
                    // at 5 that meets 5 in one event and 6 in the next raises n to 7, and the step
                    // at the loop's end makes the next try 8, so numbers can be skipped.
                    ++n;
                    h.WriteImageCounter(n);
                    duplicate = true;
                    break;  // on with the next event
                }
            }
        }
        // An existing on-line file rules a number out only in a titled job and while no on-line
        // run window is running.
        const bool taken = !h.OnlineRunWindowRunning() && h.OnlineFileExists(line) && !h.JobIsUntitled();
        if (!duplicate && !taken)
            return;
        ++n;
    }
}
