// An event paints its own rows in the sequencer pane: row backgrounds, the header
// band, the line-number boxes, then each line's cells.
#include <stdio.h>
#include <string.h>
#include "job/job_event.h"
#include "job/job_paint.h"

namespace {
// Leaves its pen selected, so callers that go on drawing select the black pen again.
void LineAcross(JobPainter* p, int pen, int32_t y, int32_t right)
{
    p->SelectPen(pen);
    p->Line(0, y, right, y);
}
}  // namespace

// Walks the rows downwards, and y advances for each row past the skipped ones whether or not it is
// drawn, so partial and full paints place rows alike. Without a panel nothing is drawn and topY
// comes back unchanged.
int32_t CJobEvent::DrawRows(JobPane* pane, JobPainter* dc, int32_t x, int32_t topY, int32_t right, int32_t bottom,
                            int32_t rowsToSkip, int state, void* cache)
{
    (void)x;
    if (!m_panel)
        return topY;
    JobPainter* p = dc ? dc : JobNullPainter();
    const JobPaintState& s = JobPaint();
    const bool partial = m_panel->PartialRepaint();
    // The strip is begun only for a partial paint after a field commit, and it may be refused;
    // rows are then drawn directly. BeginRow, CopyRow and EndRowStrip depend on this result.
    const bool strip = partial && m_panel->FieldRepaint() && p->BeginRowStrip(right, kJobRowHeight + 2);
    const int oldPen = p->SelectPen(kJobPenBlack);
    if (pane)
        pane->PrepareRowContext(p);
    const int32_t numberWidth = JobNumberColumnWidth();
    int32_t y = topY;
    int32_t row = 0;
    for (CJobAction* a = m_firstLine; a && y <= bottom; a = m_expanded ? a->m_next : nullptr) {
        ++row;
        const bool past = row > rowsToSkip;
        // Skipped rows do not move y: with rowsToSkip 2, the third row is drawn at topY.
        if (!past) {
            a->m_repaint = 0;
            continue;
        }
        if (partial && !a->m_selected && !a->m_repaint) {
            y += kJobRowHeight;
            continue;
        }
        const bool header = a == m_firstLine;
        const bool selected = a->m_selected != 0;
        // A row that would reach below bottom is not filled and its cells are not drawn, but it
        // still takes its height and loses its repaint flag.
        const bool fits = y + kJobRowHeight <= bottom;
        const uint32_t back = selected ? s.rowHighlight : s.rowBackground;
        const uint32_t text = selected ? s.highlightText : s.rowText;
        if (strip)
            p->BeginRow(y);
        p->SetBackColour(back);
        if (header) {
            p->SetTextColour(JobHeaderTextColour(text));
            if (fits) {
                p->Fill(JobRect{0, y + 1, right, y + kJobRowHeight}, back);
                LineAcross(p, kJobPenWhite, y, right);
                LineAcross(p, kJobPenGrid, y + kJobRowHeight, right);
            }
            // The last event of the job, when collapsed, gets a closing line below its header.
            if (!m_next && !m_expanded)
                LineAcross(p, kJobPenDark, y + kJobRowHeight + 1, right);
            p->SelectPen(kJobPenBlack);
        } else {
            p->SetTextColour(text);
            if (fits) {
                p->Fill(JobRect{0, y, right, y + kJobRowHeight}, back);
                DrawLineNumber(a, p, y, kJobRowHeight, right, state, numberWidth, cache);
            }
        }
        if (fits) {
            const int32_t cellX = header ? 0 : numberWidth + 2;
            JobRect r{cellX, y, right, y + kJobRowHeight};
            a->DrawCells(p, pane, cellX, y + 1, &r, state, cache);
            if (strip)
                p->CopyRow(y);
        }
        y += kJobRowHeight;
        a->m_repaint = 0;
    }
    if (pane)
        pane->EndRowContext(p);
    if (oldPen >= 0)
        p->SelectPen(oldPen);
    if (strip)
        p->EndRowStrip();
    return y;
}

void CJobEvent::DrawLineNumber(CJobAction* line, JobPainter* dc, int32_t y, int32_t rowHeight, int32_t right,
                               int state, int32_t numberWidth, void*)
{
    if (line->m_lineNumber == 1) {
        LineAcross(dc, kJobPenWhite, y - 1, right);
        LineAcross(dc, kJobPenWhite, y - 1 + rowHeight, right);
        dc->SelectPen(kJobPenBlack);
    }
    dc->Edge(y, right);
    dc->Edge(y + rowHeight, right);
    // State 1 lets the line's own selection decide the colours; 0 draws it as unselected and any
    // other value as selected.
    const bool selected = state == 1 ? line->m_selected != 0 : state != 0;
    const JobPaintState& s = JobPaint();
    dc->SetBackColour(selected ? s.rowHighlight : s.rowBackground);
    dc->SetTextColour(selected ? s.highlightText : s.rowText);
    char text[32];
    snprintf(text, sizeof text, "%02ld%03ld", long(line->m_eventId) - 1, long(line->m_lineNumber) - 1);
    const int32_t n = int32_t(strlen(text));
    JobSize ext = dc->Measure(text, n);
    // Centres the text in the number box: with numberWidth 40 and a text 30 wide, x is 1 + (42 -
    // 30) / 2 = 7.
    dc->Text(1 + (numberWidth + 2 - ext.cx) / 2, y + 2 + (rowHeight - 2 - ext.cy) / 2, text, n);
}

// ---------------------------------------------------------------- selections of the pane

int32_t JobCountEventsWithSelection(CJobEvent* from)
{
    int32_t n = 0;
    for (CJobEvent* e = from ? from : Job().FirstEvent(); e; e = e->m_next)
        n += e->NextSelectedAction(nullptr) ? 1 : 0;
    return n;
}

// Events, lines and cells each hold their own pointer to the bar, so all three levels have to be
// changed together.
void JobSetOwnerBar(JobEventBar* bar)
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        e->m_panel = bar;
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            a->m_panel = bar;
            for (CJobCell* c = a->m_firstCell; c; c = c->m_next)
                c->m_bar = bar;
        }
    }
}

// With null for keep, no event is spared. The repaint flag is needed because a partial paint
// passes over rows that are neither selected nor flagged.
void JobDeselectOtherEvents(const CJobEvent* keep)
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        if (e == keep)
            continue;
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (a->m_selected) {
                a->m_selected = 0;
                a->m_repaint = 1;
            }
    }
}
