// The job's numberings over small jobs.
#include <gtest/gtest.h>
#include "fake_job_host.h"
#include "job/job_queries.h"

namespace {
// Event of header, layout, comment, DVE.
CJobEvent* MixedEvent(int32_t id)
{
    CJobEvent* e = new CJobEvent(id, 0);
    CJobAction* layout = e->m_firstLine->m_next;
    layout->m_next = new CCommentAction(e, 3, id, 10);
    layout->m_next->m_next = new CDveAction(e, 4, id, 12);
    return e;
}
CJobAction* Line(CJobEvent* e, int n)
{
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        if (a->m_lineNumber == n)
            return a;
    return nullptr;
}
struct Job1 {
    FakeJobHost h;
    CJobEvent* e = MixedEvent(1);
    Job1() { h.head = e; }
    ~Job1() { delete e; }
};
}  // namespace

TEST(JobQueries, CommentTakesNoLineNumber)
{
    Job1 j;
    EXPECT_EQ(JobActionAtLine(1), Line(j.e, 2));
    EXPECT_EQ(JobActionAtLine(2), Line(j.e, 4));
    EXPECT_EQ(JobActionAtLine(3), nullptr);
    EXPECT_EQ(JobCountLines(), 3);
    EXPECT_EQ(JobCountRows(), 4);
    EXPECT_EQ(JobCountActions(), 4);
    EXPECT_EQ(JobCountContentLines(), 2);
    EXPECT_EQ(JobLineOfAction(Line(j.e, 1)), 1);
    EXPECT_EQ(JobLineOfAction(Line(j.e, 3)), 1);
    EXPECT_EQ(JobLineOfAction(Line(j.e, 4)), 2);
    EXPECT_EQ(JobActionAtRow(3), Line(j.e, 3));
    EXPECT_EQ(JobRowOfAction(Line(j.e, 4)), 4);
    EXPECT_EQ(JobRowOfLine(2), 4);
    EXPECT_EQ(JobActionAtPosition(4), Line(j.e, 4));
    EXPECT_EQ(JobContentIndexOf(1, 4), 2);
    EXPECT_EQ(JobContentIndexOf(1, 3), 1);
}

TEST(JobQueries, CollapsedEventIsOneLineAndOneRow)
{
    Job1 j;
    j.e->m_expanded = 0;
    EXPECT_EQ(JobCountLines(), 1);
    EXPECT_EQ(JobCountRows(), 1);
    EXPECT_EQ(JobCountContentLines(), 1);
    EXPECT_EQ(JobCountContentItems(), 2);
    EXPECT_EQ(JobActionAtLine(1), j.e->m_firstLine);
    EXPECT_EQ(JobLineOfAction(Line(j.e, 2)), 1);
    EXPECT_EQ(JobLineOfAction(Line(j.e, 4)), 1);  // not found: the highest number
    EXPECT_EQ(JobRowOfAction(Line(j.e, 4)), 1);   // not found: the row count
    EXPECT_EQ(JobRowOfPosition(4), 1);
    EXPECT_EQ(JobActionAtRow(2), nullptr);
}

TEST(JobQueries, ContentIndexBehindACollapsedEvent)
{
    FakeJobHost h;
    CJobEvent* e1 = MixedEvent(1);
    CJobEvent* e2 = MixedEvent(2);
    CJobEvent* e3 = MixedEvent(3);
    e1->m_next = e2;
    e2->m_next = e3;
    h.head = e1;
    e3->m_expanded = 0;
    EXPECT_EQ(JobContentIndexOf(3, 3), 6);
    EXPECT_EQ(JobContentIndexOf(2, 2), 3);
    EXPECT_EQ(JobContentIndexOf(4, 1), 0);
    EXPECT_EQ(JobRowOfEventLine(2, 3), 7);
    EXPECT_EQ(JobCountEvents(), 3);
    for (CJobEvent* e = e1; e;) {
        CJobEvent* n = e->m_next;
        delete e;
        e = n;
    }
}

TEST(JobQueries, EmptyJob)
{
    FakeJobHost h;
    EXPECT_EQ(JobCountLines(), 0);
    EXPECT_EQ(JobCountActions(), 0);
    EXPECT_EQ(JobCountEvents(), 0);
    EXPECT_EQ(JobCountRows(), 0);
    EXPECT_EQ(JobCountContentLines(), 0);
    EXPECT_EQ(JobActionAtLine(1), nullptr);
    EXPECT_EQ(JobActionAtRow(1), nullptr);
    EXPECT_EQ(JobActionAtPosition(1), nullptr);
    EXPECT_EQ(JobContentIndexOf(1, 1), 0);
}

namespace {
int32_t NumberOf(CJobAction* a)
{
    return static_cast<CLabelCell*>(a->FindCell(6))->m_word1;
}
}  // namespace

TEST(JobNumbers, UniqueNumbersFromTheCounter)
{
    Job1 j;
    CJobEvent* second = MixedEvent(2);
    j.e->m_next = second;
    CJobAction* layout1 = Line(j.e, 2);
    CJobAction* dve1 = Line(j.e, 4);
    CJobAction* layout2 = Line(second, 2);
    static_cast<CLabelCell*>(dve1->FindCell(6))->m_word1 = 5;

    // Counter at 4: 5 is the DVE line's, stored as the counter, and the next is two above it.
    j.h.imageCounter = 4;
    JobAssignUniqueNumber(j.e, layout1);
    EXPECT_EQ(NumberOf(layout1), 7);
    EXPECT_STREQ(layout1->FindCell(6)->ShortName(), "7");
    EXPECT_EQ(j.h.imageCounter, 7);

    // A number whose on-line file exists counts as taken once the job has a name.
    j.h.existingFiles = {8};
    JobAssignUniqueNumber(second, layout2);
    EXPECT_EQ(NumberOf(layout2), 9);
    j.h.untitled = true;
    j.h.imageCounter = 7;
    JobAssignUniqueNumber(second, layout2);
    EXPECT_EQ(NumberOf(layout2), 8);

    // No job file: numbers count up from 1 past the ones in use.
    j.h.open = false;
    j.h.untitled = false;
    static_cast<CLabelCell*>(layout1->FindCell(6))->m_word1 = 1;
    static_cast<CLabelCell*>(dve1->FindCell(6))->m_word1 = 2;
    JobAssignUniqueNumber(second, layout2);
    EXPECT_EQ(NumberOf(layout2), 3);

    // A counter that cannot be written still gives a number no other line has.
    j.h.open = true;
    j.h.counterStored = false;
    j.h.imageCounter = 0;
    JobAssignUniqueNumber(second, layout2);
    EXPECT_EQ(NumberOf(layout2), 3);

    // Nothing without a line or a label cell.
    JobAssignUniqueNumber(second, nullptr);
    JobAssignUniqueNumber(nullptr, layout2);
    JobAssignUniqueNumber(second, second->m_firstLine);
    j.e->m_next = nullptr;
    delete second;
}
