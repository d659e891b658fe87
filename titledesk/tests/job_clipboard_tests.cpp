// The job clipboard, the strip's cut, copy and paste, and the event menus.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "fake_job_host.h"
#include "job/job_clipboard.h"
#include "job/job_operations.h"
#include "job/job_queries.h"

namespace {

// The clipboard is the program's one object: it starts and ends empty and enabled.
struct ClipJob : FakeJob {
    explicit ClipJob(int events) : FakeJob(events)
    {
        JobClipboard().m_enabled = 1;
        JobClipboard().Clear();
    }
    ~ClipJob()
    {
        JobClipboard().m_enabled = 1;
        JobClipboard().Clear();
    }
    int Events() const { return int(Ids().size()); }
};

int Lines(const CJobEvent* e)
{
    int n = 0;
    for (const CJobAction* a = e ? e->m_firstLine : nullptr; a; a = a->m_next)
        ++n;
    return n;
}

// Event e with lines of the given kinds behind its header.
void Fill(CJobEvent* e, std::initializer_list<int> kinds)
{
    CJobAction* last = e->m_firstLine;
    while (last->m_next)
        last = last->m_next;
    for (int k : kinds) {
        CJobAction* a = CreateJobAction(e, last->m_lineNumber + 1, e->m_id, k);
        last->m_next = a;
        last = a;
    }
}

std::vector<int> Kinds(const CJobEvent* e)
{
    std::vector<int> k;
    for (const CJobAction* a = e->m_firstLine; a; a = a->m_next)
        k.push_back(a->m_kind);
    return k;
}

}  // namespace

TEST(JobClipboard, EventsAreHeldWholeAndPastedAsOften)
{
    ClipJob j(2);
    CJobEvent* five = j.At(1);
    Fill(five, {10, 12, 14});   // header, layout and three more: five lines
    CLabelCell* label = static_cast<CLabelCell*>(five->m_firstLine->FindCell(6));
    label->SetText("Headlines");
    CJobClipboard& clip = JobClipboard();
    EXPECT_EQ(clip.CopyEvent(five), 0);
    ASSERT_NE(clip.m_events, nullptr);
    EXPECT_EQ(clip.m_events->m_next, nullptr);
    EXPECT_EQ(Lines(clip.m_events), 5);
    EXPECT_EQ(Kinds(clip.m_events), Kinds(five));
    EXPECT_NE(clip.m_events->m_firstLine, five->m_firstLine);

    EXPECT_EQ(clip.PasteEvents(five, nullptr), 1);
    EXPECT_EQ(clip.PasteEvents(five, nullptr), 1);
    ASSERT_EQ(j.Events(), 4);
    for (int i : {2, 3}) {
        EXPECT_STREQ(j.At(i)->m_firstLine->FindCell(6)->Text(), "Headlines") << i;
        EXPECT_EQ(Kinds(j.At(i)), Kinds(five)) << i;
        EXPECT_EQ(j.At(i)->m_id, i);
    }
    EXPECT_EQ(j.At(4)->m_id, 4);

    // The held copy outlives its source.
    JobDeleteEvent(1);
    EXPECT_EQ(Lines(clip.m_events), 5);
    // A DVE line given to PasteEvents answers 0.
    EXPECT_EQ(clip.PasteEvents(j.At(1), j.At(1)->FindNextActionOfKind(12, nullptr)), 0);
}

TEST(JobClipboard, LinesPasteInOrderBehindTheTarget)
{
    ClipJob j(1);
    CJobEvent* e = j.At(1);
    Fill(e, {10, 12});
    CJobAction* layout = e->m_firstLine->m_next;
    CJobAction* comment = layout->m_next;
    CJobAction* dve = comment->m_next;
    CJobClipboard& clip = JobClipboard();
    EXPECT_EQ(clip.CopyLine(dve), 0);
    EXPECT_EQ(clip.AppendLine(comment), 1);
    EXPECT_EQ(clip.AppendLine(layout), 1);
    EXPECT_EQ(Kinds(e), (std::vector<int>{15, 14, 10, 12}));

    clip.m_advance = 1;
    EXPECT_EQ(clip.PasteLines(layout, 1), 0);
    clip.m_advance = 0;
    EXPECT_EQ(Kinds(e), (std::vector<int>{15, 14, 12, 10, 14, 10, 12}));
    int32_t n = 1;
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        EXPECT_EQ(a->m_lineNumber, n++);

    // Nothing held: nothing pasted.
    clip.Clear();
    EXPECT_EQ(clip.PasteEvents(e, nullptr), 0);
    const std::vector<int> before = Kinds(e);
    EXPECT_EQ(clip.PasteLines(layout, 1), 0);
    EXPECT_EQ(Kinds(e), before);
}

// Three lines pasted behind line 2 with the advance flag: before each line line k of
// the target's event is selected and k goes on by one, and each advance selects the
// line just pasted, so the lines land in order right behind line 2. The further
// step "select line k again when k equals the target's line + 1" is left out: the
// replay below, made of the same select and add operations, shows that with it the
// first line lands one line too far and every later one behind the header.
TEST(JobClipboardPaste, AdvanceSelectsAsThePartSays)
{
    auto selected = [](const CJobEvent* e) {
        std::vector<int32_t> lines;
        for (const CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (a->m_selected)
                lines.push_back(a->m_lineNumber);
        return lines;
    };
    for (bool withSecondStep : {true, false}) {
        SCOPED_TRACE(withSecondStep ? "the replay with the second step" : "the paste");
        ClipJob j(1);
        CJobEvent* e = j.At(1);
        Fill(e, {10});  // header 15, page 14, comment 10
        CJobAction* target = e->m_firstLine->m_next;
        CJobClipboard& clip = JobClipboard();
        CJobEvent source(9, 0);
        Fill(&source, {12, 13, 10});  // held: DVE 12, switcher 13, comment 10 (behind page 14)
        CJobAction* held = source.m_firstLine->m_next->m_next;
        if (withSecondStep) {
            int32_t k = target->m_lineNumber;
            for (const CJobAction* l = held; l; l = l->m_next) {
                JobSelectAction(e->m_id, k++);
                if (k == target->m_lineNumber + 1)
                    JobSelectAction(e->m_id, k++);
                JobAddLineToEvent(1, l->m_kind, l, false);
                if (l->m_next) {
                    JobSelectAction(e->m_id, k++);
                    if (k == target->m_lineNumber + 1)
                        JobSelectAction(e->m_id, k++);
                }
            }
            // The DVE behind the old comment, the others behind the header, reversed.
            EXPECT_EQ(Kinds(e), (std::vector<int>{15, 10, 13, 14, 10, 12}));
            continue;
        }
        ASSERT_EQ(clip.CopyLine(held), 0);
        ASSERT_EQ(clip.AppendLine(held->m_next), 1);
        ASSERT_EQ(clip.AppendLine(held->m_next->m_next), 1);
        clip.m_advance = 1;
        EXPECT_EQ(clip.PasteLines(target, 1), 0);
        clip.m_advance = 0;
        EXPECT_EQ(Kinds(e), (std::vector<int>{15, 14, 12, 13, 10, 10}));
        // The last advance selected the second pasted line (line 4), behind which the
        // third went.
        EXPECT_EQ(selected(e), (std::vector<int32_t>{4}));
        int32_t n = 1;
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            EXPECT_EQ(a->m_lineNumber, n++);
    }
}

TEST(JobClipboard, FormatsAndTheEnabledFlag)
{
    ClipJob j(1);
    CJobClipboard& clip = JobClipboard();
    const long live = j.h.liveBlocks;
    JobBlock first = j.h.BlockAlloc(10);
    JobBlock second = j.h.BlockAlloc(10);
    EXPECT_EQ(clip.PutFormat(first, 4), 0);
    EXPECT_EQ(clip.HasFormat(4), 0);
    EXPECT_EQ(clip.PutFormat(first, 3), 1);
    EXPECT_EQ(clip.PutFormat(second, 3), 1);   // the first is freed
    EXPECT_EQ(j.h.liveBlocks, live + 1);
    EXPECT_EQ(clip.HasFormat(3), 1);
    EXPECT_EQ(clip.PutFormat(nullptr, 3), 1);
    EXPECT_EQ(j.h.liveBlocks, live);

    clip.m_enabled = 0;
    CJobEvent* e = j.At(1);
    EXPECT_EQ(clip.CopyEvent(e), 0);
    EXPECT_EQ(clip.AppendEvent(e), 0);
    EXPECT_EQ(clip.AppendLine(e->m_firstLine->m_next), 0);
    EXPECT_EQ(clip.PasteEvents(e, nullptr), 0);
    EXPECT_EQ(clip.PasteLines(e->m_firstLine, 1), 0);
    EXPECT_EQ(clip.HasFormat(3), 0);
    EXPECT_EQ(clip.m_events, nullptr);
    EXPECT_EQ(clip.m_lines, nullptr);
}

TEST(JobClipboard, CutCopyAndPasteOfTheStrip)
{
    {
        // The only line of a one-line job is not cut.
        ClipJob one(1);
        JobCutSelection(true);
        EXPECT_EQ(one.Events(), 1);
        EXPECT_EQ(one.h.messages, (std::vector<std::string>{"Cannot delete last item!"}));
        one.h.suppressed = true;
        JobCutSelection(true);
        EXPECT_EQ(one.h.messages.size(), 1u);   // not shown during automation
    }
    ClipJob j(2);
    // The current item is the first event's only content line: the whole event goes.
    JobCutSelection(true);
    EXPECT_EQ(j.Events(), 1);
    EXPECT_EQ(j.At(1)->m_id, 1);
    ASSERT_NE(JobClipboard().m_lines, nullptr);
    EXPECT_EQ(JobClipboard().m_lines->m_kind, 14);
    EXPECT_GE(j.h.strip.rebuilds, 1);

    // Paste behind the current line; copy holds the current content line.
    Fill(j.At(1), {12});
    JobPasteSelection();
    EXPECT_EQ(Kinds(j.At(1)), (std::vector<int>{15, 14, 14, 12}));
    JobCopySelection();
    ASSERT_NE(JobClipboard().m_lines, nullptr);
    EXPECT_EQ(JobClipboard().m_lines->m_next, nullptr);
}

TEST(JobMenus, StatesSetItemsAndControls)
{
    {
    ClipJob j(2);
    struct Case { int state; int id; bool menu; bool item; bool on; };
    const Case cases[] = {
        {0, 147, true, true, false},   {0, 190, true, true, false},  {0, 190, false, true, true},
        {0, 195, false, true, true},   {1, 1218, true, false, false}, {1, 195, true, false, false},
        {1, 148, true, true, false},   {3, 195, true, false, false}, {3, 195, false, false, false},
        {3, 190, true, true, false},   {5, 147, true, false, false}, {6, 192, false, true, true},
        {6, 194, false, false, false}, {6, 195, false, false, false}, {30000, 1218, true, false, false},
        {30000, 190, true, true, false}, {30000, 191, false, false, false}, {30000, 195, false, true, true},
        {30000, 5749, true, false, false},
    };
    for (const Case& c : cases) {
        j.h.menu.clear();
        j.h.controls.clear();
        UpdateEventMenus(c.state);
        if (c.menu) {
            ASSERT_TRUE(j.h.menu.count(c.id)) << c.state << "/" << c.id;
            EXPECT_EQ(j.h.menu[c.id], c.item) << c.state << "/" << c.id;
        } else {
            ASSERT_TRUE(j.h.controls.count(c.id)) << c.state << "/" << c.id;
            EXPECT_EQ(j.h.controls[c.id], c.on) << c.state << "/" << c.id;
        }
    }
    // Cut needs a line to remain.
    EXPECT_TRUE(JobCanCutCurrentLine());
    }
    ClipJob one(1);
    EXPECT_FALSE(JobCanCutCurrentLine());
}
