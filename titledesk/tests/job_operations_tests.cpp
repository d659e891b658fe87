// The operations on the current job and the queries of its current line.
#include <gtest/gtest.h>
#include <vector>
#include "fake_job_host.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "timecode/timecode.h"

namespace {

struct JobOf : FakeJob {
    explicit JobOf(int events) : FakeJob(events) { JobClearChangeFlags(); }
};

std::vector<int32_t> LineNumbers(CJobEvent* e)
{
    std::vector<int32_t> n;
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        n.push_back(a->m_lineNumber);
    return n;
}

}  // namespace

TEST(JobOperations, DeletingEventsRenumbersWhatFollows)
{
    {
    JobOf j(3);
    CJobEvent* former2 = j.At(2);
    JobDeleteEvent(1);
    EXPECT_EQ(j.Ids(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(j.h.head, former2);
    EXPECT_EQ(former2->m_firstLine->m_next->DataKey(), 1002000);   // its records follow the new id
    EXPECT_EQ(former2->m_firstLine->m_next->m_firstCell->m_head.eventId, 1);
    EXPECT_EQ(j.h.cutFiles, (std::vector<int32_t>{1}));
    }

    JobOf five(5);
    JobDeleteEvent(3);
    EXPECT_EQ(five.Ids(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(five.At(2)->m_savePending, 1);
    EXPECT_EQ(five.At(1)->m_savePending, 0);
    JobDeleteEvent(9);   // no such event: nothing happens
    EXPECT_EQ(five.Ids().size(), 4u);
}

TEST(JobOperations, PutAndInsertEvents)
{
    {
    JobOf j(5);
    CJobEvent* e = JobPutEvent("late", 7, 0);
    EXPECT_EQ(e->m_id, 6);
    EXPECT_EQ(j.Ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));

    // Replacing event 3 keeps its place and id, the new header selected.
    CJobEvent* replaced = JobPutEvent("News", 3, 0);
    EXPECT_EQ(j.At(3), replaced);
    EXPECT_EQ(replaced->m_id, 3);
    EXPECT_EQ(j.Ids().size(), 6u);
    EXPECT_NE(replaced->m_firstLine->m_selected, 0);
    EXPECT_STREQ(replaced->m_firstLine->FindCell(6)->Text(), "News");
    }

    {
    // Inserting at the front: the new event 1 and the former ones behind it.
    JobOf two(2);
    CJobEvent* old1 = two.At(1);
    CJobEvent* front = JobInsertEventAfter("front", 0, 0, nullptr);
    EXPECT_EQ(two.h.head, front);
    EXPECT_EQ(two.Ids(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(two.At(2), old1);
    EXPECT_EQ(old1->m_firstLine->m_next->DataKey(), 2002000);

    // Behind event 1: the new event 2, the rest renumbered from 3.
    CJobEvent* mid = JobInsertEventAfter("mid", 1, 0, nullptr);
    EXPECT_EQ(two.At(2), mid);
    EXPECT_EQ(two.Ids(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(two.At(1)->m_savePending, 1);
    }

    // Putting id 0 on an empty job yields events 1 and 2.
    FakeJobHost empty;
    JobPutEvent(nullptr, 0, 0);
    ASSERT_NE(empty.head, nullptr);
    ASSERT_NE(empty.head->m_next, nullptr);
    EXPECT_EQ(empty.head->m_next->m_id, 2);
    delete empty.head->m_next;
    delete empty.head;
}

TEST(JobOperations, InsertingAHeldEventIntoAnEmptyJobCopiesIt)
{
    FakeJobHost h;
    CJobEvent* held = new CJobEvent(1, "held", 0);   // as the clipboard holds it
    CJobEvent* e = JobInsertEventAfter(nullptr, 0, 0, held);
    ASSERT_NE(h.head, nullptr);
    for (CJobEvent* x = h.head; x; x = x->m_next)
        EXPECT_NE(x, held);   // no event of the job is the held one
    EXPECT_EQ(h.head, e);
    delete held;              // the clipboard is cleared
    for (CJobEvent* x = h.head; x;) {
        CJobEvent* next = x->m_next;
        delete x;             // every event once (ASan would see a second free)
        x = next;
    }
}

TEST(JobOperations, LinesAreInsertedAndDeletedWithTheirNumbers)
{
    JobOf j(2);
    CJobEvent* e = j.At(1);
    // Before a selected header nothing is inserted.
    e->m_firstLine->m_selected = 1;
    EXPECT_EQ(e->InsertLine(-1, 14), nullptr);
    e->m_firstLine->m_selected = 0;

    // Position 1 without selection and with the current line elsewhere: after line 1.
    j.h.strip.first = 2;   // the current item is the other event's line
    CJobAction* oldSecond = e->m_firstLine->m_next;
    CJobAction* added = e->InsertLine(1, 12);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(e->m_firstLine->m_next, added);
    EXPECT_EQ(LineNumbers(e), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(oldSecond->m_lineNumber, 3);
    EXPECT_NE(static_cast<CLabelCell*>(added->FindCell(6))->m_word1, 0);   // a job number

    // Numbers are kept while the event bar splits or joins.
    j.h.keepNumbers = true;
    CJobAction* kept = e->InsertLine(0, 14);
    EXPECT_EQ(static_cast<CLabelCell*>(kept->FindCell(6))->m_word1, 0);
    EXPECT_EQ(kept->m_lineNumber, 4);

    // Deleting a line: the line before takes its selection, numbers close up.
    added->m_selected = 1;
    JobDeleteLine(added);
    EXPECT_EQ(LineNumbers(e), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(e->m_firstLine->m_selected, 1);
    JobDeleteLine(e->m_firstLine);   // the header stays
    EXPECT_EQ(LineNumbers(e).size(), 3u);

    // Adding through the job: the event with a selection, the new line selected.
    JobClearChangeFlags();
    JobAddLineToEvent(1, 10, nullptr, true);
    EXPECT_EQ(LineNumbers(e).size(), 4u);
    EXPECT_EQ(e->m_savePending, 1);
    EXPECT_NE(JobFindAction(1, 2)->m_selected, 0);
    EXPECT_EQ(JobCountSelectedActions(), 1);
}

TEST(JobOperations, SelectionAndChangeState)
{
    JobOf j(2);
    EXPECT_EQ(JobGetChangeState(), 0);
    JobSelectAction(2, 0);
    EXPECT_EQ(JobCountSelectedActions(), 1);
    EXPECT_NE(j.At(2)->m_firstLine->m_selected, 0);
    JobSelectAction(1, 2);
    EXPECT_EQ(j.At(2)->m_firstLine->m_selected, 0);
    EXPECT_EQ(j.At(2)->m_firstLine->m_repaint, 1);
    EXPECT_NE(j.At(1)->m_firstLine->m_next->m_selected, 0);
    EXPECT_EQ(JobNextSelectedEvent(nullptr), j.At(1));
    EXPECT_EQ(JobNextSelectedEvent(j.At(1)), nullptr);

    // A stale on-line file alone is state 2; a changed line 1; cleared 0.
    j.At(2)->m_firstLine->m_next->m_onlineStale = 1;
    EXPECT_EQ(JobGetChangeState(), 2);
    JobClearChangeFlags();
    j.At(1)->m_savePending = 1;
    EXPECT_EQ(JobGetChangeState(), 1);
    JobClearChangeFlags();
    EXPECT_EQ(JobGetChangeState(), 0);

    EXPECT_TRUE(JobNumberInUse(nullptr, nullptr));
    CJobAction* l1 = j.At(1)->m_firstLine->m_next;
    CJobAction* l2 = j.At(2)->m_firstLine->m_next;
    static_cast<CLabelCell*>(l1->FindCell(6))->m_word1 = 4;
    static_cast<CLabelCell*>(l2->FindCell(6))->m_word1 = 4;
    EXPECT_TRUE(JobNumberInUse(j.At(1), l1));
    static_cast<CLabelCell*>(l2->FindCell(6))->m_word1 = 5;
    EXPECT_FALSE(JobNumberInUse(j.At(1), l1));
}

TEST(JobOperations, CurrentLineQueries)
{
    {
        FakeJobHost none;
        EXPECT_EQ(CurrentTakePage(), nullptr);
        EXPECT_EQ(SelectedJobAction(), nullptr);
    }
    JobOf j(3);
    j.h.strip.first = 2;
    EXPECT_EQ(CurrentTakePage(), j.At(2)->m_firstLine->m_next);
    // Past the job's lines the strip is pulled back first.
    j.h.strip.first = 9;
    CJobAction* a = CurrentTakePage();
    EXPECT_EQ(j.h.strip.fitted, JobCountLines() + 1);
    EXPECT_EQ(a, JobActionAtLine(j.h.strip.CurrentItem()));

    // In the sequencer with the pane open, line 2 stands for the pane's selected row.
    j.h.mode = 1;
    j.h.paneOpen = true;
    j.h.strip.first = 1;
    j.h.strip.offset = 0;
    j.h.pane.top = 2;
    j.h.pane.selected = 1;
    EXPECT_EQ(CurrentTakePage(), j.At(1)->m_firstLine->m_next);
    EXPECT_EQ(CurrentJobAction(), JobActionAtRow(3));
    EXPECT_EQ(SelectedJobAction(), JobActionAtRow(3));
    j.h.pane.top = 50;   // no line at that row: the strip's current line
    EXPECT_EQ(SelectedJobAction(), j.At(1)->m_firstLine->m_next);
    EXPECT_EQ(CurrentJobAction(), j.At(1)->m_firstLine->m_next);
}

TEST(JobEditorPanel, KindsSetTheEventBarControls)
{
    FakeJobHost h;
    FakeEventBar bar;
    h.bar = &bar;
    CJobEvent e(1, 0);
    CJobAction* header = e.m_firstLine;
    CJobAction* layout = header->m_next;
    CDveAction dve(&e, 3, 1, 12);
    CCommentAction comment(&e, 4, 1, 10);
    static_cast<CValueCell*>(header->FindCell(23))->m_value = 1;   // timed: time fields on
    struct Case { CJobAction* line; bool page; int id; int on; };   // on -1: not touched
    const Case cases[] = {
        {header, false, 5727, 0}, {header, false, 257, 1},   {header, false, 5441, 1}, {header, false, 5721, 0},
        {layout, false, 5727, 1}, {layout, false, 5721, 1},  {layout, false, 257, 0},  {layout, false, 5790, -1},
        {layout, true, 5790, 1},  {layout, true, 5760, 1},   {layout, true, 5748, 0},  {header, true, 5790, 1},
        {&dve, false, 5441, -1},  {&dve, true, 5737, 0},     {&comment, false, 5450, 0},
    };
    for (const Case& c : cases) {
        bar.enabled.clear();
        h.editorPage = c.page;
        c.line->ShowInEditor(1);
        if (c.on < 0) {
            EXPECT_EQ(bar.enabled.count(c.id), 0u) << c.line->m_kind << "/" << c.id;
        } else {
            ASSERT_EQ(bar.enabled.count(c.id), 1u) << c.line->m_kind << "/" << c.id;
            EXPECT_EQ(bar.enabled[c.id], c.on != 0) << c.line->m_kind << "/" << c.id;
        }
    }
    EXPECT_EQ(bar.recordKey, 1004000);
    EXPECT_EQ(bar.listEntries[5727], "Comment");

    // Manual trigger: the time fields are off; board 5200 turns 5790, 5737 and 5727 off.
    static_cast<CValueCell*>(header->FindCell(23))->m_value = 0;
    h.editorPage = true;
    h.version = 5200;
    bar.enabled.clear();
    layout->ShowInEditor(1);
    EXPECT_FALSE(bar.enabled[5721]);
    EXPECT_FALSE(bar.enabled[5727]);
    EXPECT_FALSE(bar.enabled[5737]);
    // Without editor refresh nothing is shown.
    bar.refresh = false;
    bar.enabled.clear();
    layout->ShowInEditor(1);
    EXPECT_TRUE(bar.enabled.empty());
}

namespace {
void RemoveCell(CJobAction* line, CJobCell* cell)
{
    CJobCell** c = &line->m_firstCell;
    while (*c && *c != cell)
        c = &(*c)->m_next;
    *c = cell->m_next;
    delete cell;
}
}  // namespace

// Start times in job order: Timed events at the running time, Time Code events with
// the offset added (or subtracted), untriggered events without one; each event's
// frames move the running time on.
TEST(JobOperations, RunTimesFollowTriggersDurationsAndTheOffset)
{
    TimecodeSetFrameRate(25);
    struct Event { int32_t trigger; int32_t frames; };  // frames < 0: no frames cell
    const Event events[] = {
        {1, 50},    // Timed
        {3, 25},    // Time Code
        {0, 100},   // Manual: its duration still counts
        {1, -1},    // Timed without a duration: the next starts at the same time
        {3, 0},     // Time Code, a speed in place of frames
        {2, 10},    // GPI
        {4, 10},    // PC Clock
        {7, 10},    // an unknown trigger counts as Manual
        {-1, 25},   // no trigger cell: Manual
        {1, 0},
    };
    JobOf j(int(sizeof events / sizeof events[0]));
    int i = 1;
    for (const Event& ev : events) {
        CJobAction* header = j.At(i++)->m_firstLine;
        CJobAction* line = header->m_next;
        ASSERT_NE(line, nullptr);
        auto* trigger = static_cast<CValueCell*>(header->FindCell(23));
        ASSERT_NE(trigger, nullptr);
        if (ev.trigger < 0) {
            RemoveCell(header, trigger);
        } else {
            trigger->m_value = ev.trigger;
        }
        auto* frames = static_cast<CFramesCell*>(line->FindCell(4));
        ASSERT_NE(frames, nullptr);
        if (ev.frames < 0) {
            RemoveCell(line, frames);
        } else {
            frames->m_frames = ev.frames;
        }
    }
    struct Case { const char* offset; int direction; std::vector<const char*> starts; };
    const Case cases[] = {
        {"00:00:00:00", 0, {"00:00:00:00", "00:00:02:00", "", "00:00:07:00", "00:00:07:00", "", "", "", "", "00:00:09:05"}},
        {"00:00:10:00", 0, {"00:00:00:00", "00:00:12:00", "", "00:00:07:00", "00:00:17:00", "", "", "", "", "00:00:09:05"}},
        {"00:00:01:10", 1, {"00:00:00:00", "00:00:00:15", "", "00:00:07:00", "00:00:05:15", "", "", "", "", "00:00:09:05"}},
    };
    for (const Case& c : cases) {
        JobComputeRunTimes(1, TimecodeParse(c.offset), c.direction);
        for (size_t n = 0; n < c.starts.size(); ++n) {
            const Timecode want = c.starts[n][0] ? TimecodeParse(c.starts[n]) : -1;
            EXPECT_EQ(j.At(int(n) + 1)->m_startTime, want) << c.offset << " event " << n + 1;
        }
    }
    TimecodeSetFrameRate(30);
}
