// The event bar under Wine: its page made from the event editor template and
// attached as the main frame's page procedure does, with the sequencer pane open;
// find mode, output channels, storage refusals, and the line commands.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include "button_control_setup.h"
#include "fake_job_host.h"
#include "job/job_clipboard.h"
#include "job/job_operations.h"
#include "job/job_paint.h"
#include "job/job_queries.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "sequencer/roll_time_source.h"
#include "sequencer/roll_toolkit.h"
#include "tundra32_dialogs.h"
#include "td_testsupport.h"
#include "timecode/timecode.h"
#include "playout/playout_fixture.h"

namespace {

// Runs once, before the first test. The library handle isn't released, so what the DLL registers
// lasts as long as the process. A failed ASSERT here is fatal for the environment, and googletest
// then runs no tests.
class PositionerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        HMODULE placer = LoadLibraryA("ctlplacer.dll");
        ASSERT_NE(placer, nullptr);
        auto reg = reinterpret_cast<int(WINAPI*)(uint32_t)>(GetProcAddress(placer, "ctlplacerRegister"));
        ASSERT_NE(reg, nullptr);
        reg(kPushkitVersion);
    }
};
// The variable is there for its initialiser: the call runs during static initialisation, before
// main can start the tests. Googletest owns the environment and deletes it, so nothing here may.
const auto* const s_positioners = ::testing::AddGlobalTestEnvironment(new PositionerEnvironment);

// The strip's current item follows what is brought into view, as the strip does.
class FollowingStrip : public FakeStrip {
public:
    void EnsureVisible(int32_t line, int32_t o, int r) override
    {
        FakeStrip::EnsureVisible(line, o, r);
        first = line > 0 ? line : 1;
        offset = 0;
    }
};

// A host whose answers the tests script through public members: clipName, animation, options and
// dialogAnswer go out to the bar, while pageSpeeds collects what the bar sends back. Strip() hands
// out followingStrip, so a test must set and read that one, not the base class's strip.
class EventBarHost : public FakeJobHost {
public:
    FollowingStrip followingStrip;
    std::string clipName;
    bool animation = false;
    uint32_t options = 0;
    JobListStrip* Strip() override { return &followingStrip; }
    void* LoadBitmapResource(const char* name) override { return LoadBitmapA(GetModuleHandleA(nullptr), name); }
    void DeleteGdiObject(void* g) override
    {
        if (g)
            DeleteObject(static_cast<HGDIOBJ>(g));
    }
    // The pointer leads into clipName itself, so it holds until a test next assigns or clears that
    // string.
    const char* PageBackgroundClipName(const void*) override { return clipName.c_str(); }
    bool IsAnimationFileName(const char*) override { return animation; }
    void SetKeepNumbers(bool on) override { keepNumbers = on; }
    uint32_t OptionWord() override { return options; }
    double dialogAnswer = 2.5;
    std::vector<double> pageSpeeds;
    void SetPageEventSpeed(const void*, double speed) override { pageSpeeds.push_back(speed); }
    double EditSpeedDialog(void*, double) override { return dialogAnswer; }
};

INT_PTR CALLBACK PageProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Builds job globals, parent window, bar and page in that order, and takes them down from the
// inside out. A test makes its own instance as a local, then calls MakeJob, OpenPane where it
// needs the pane, and Take, because Take sets the pane's row only if the pane is already there.
struct BarFixture {
    EventBarHost h;
    CRollEventBar* bar = nullptr;
    CRollMainDlg* pane = nullptr;
    HWND parent = nullptr;

    BarFixture()
    {
        SetUpButtonControlTests();
        // Paint state, the two g_roll variables and the clipboard are shared by the whole process,
        // so they are set afresh here; otherwise a test would start with what the one before it
        // left.
        JobPaint() = JobPaintState();
        g_rollPaintHold = 2;
        g_rollFirstCreation = true;
        JobClipboard().m_enabled = 1;
        JobClipboard().Clear();
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 820, 700, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        bar = new CRollEventBar;
        h.bar = bar;
        HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_EVENT_EDITOR), parent,
                                       PageProcedure, 0);
        // Googletest's ASSERT macros return from the function and can't be used in a constructor,
        // so a page that fails to load or attach is reported but the test body still runs.
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(bar->AttachPage(page));
        ::ShowWindow(page, SW_SHOW);
    }
    ~BarFixture()
    {
        // The C++ window objects go before DestroyWindow(parent), which would otherwise destroy
        // their windows underneath them. The events go while the bar still exists, and h.bar is
        // emptied before the bar is deleted, so the host isn't left with a dangling pointer.
        delete pane;
        DeleteJobEvents(h);
        JobClipboard().m_enabled = 1;
        JobClipboard().Clear();
        h.bar = nullptr;
        delete bar;
        DestroyWindow(parent);
    }
    // n events, each with the header, its layout line and extra layout lines.
    void MakeJob(int n, int extraLines = 0)
    {
        for (int i = 0; i < n; ++i) {
            CJobEvent* e = AppendPlainEvents(h, 1);
            for (int k = 0; k < extraLines; ++k)
                e->InsertLine(0, 14);
            e->m_expanded = 1;
            // Lookups go by line number, so numbering comes after the last insert. MakeJob(1, 3)
            // gives one event of five lines, numbered from 1 for the header to 5.
            e->RenumberLines();
        }
    }
    void OpenPane()
    {
        pane = new CRollMainDlg(nullptr, CWnd::FromHandle(parent));
        pane->MoveWindow(0, 200, 800, 400);
        pane->LayoutControls(800, 400);
    }
    // Selects one line and makes it the strip's current item (the line for take).
    void Take(int event, int line)
    {
        JobSelectAction(event, line);
        h.followingStrip.EnsureVisible(JobLineOfAction(JobFindAction(event, line)), 0, 1);
        // The pane counts its selected row from the top row on view, so the job row is reduced by
        // TopRow(): job row 7 with top row 5 gives position 2.
        if (pane)   // a line 2 stands for the pane's selected row
            pane->m_selectedPos = JobRowOfAction(JobFindAction(event, line)) - pane->TopRow();
    }
    std::vector<std::pair<int, int>> Selected() const
    {
        std::vector<std::pair<int, int>> s;
        for (CJobEvent* e = h.head; e; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
                if (a->m_selected)
                    s.push_back({e->m_id, a->m_lineNumber});
        return s;
    }
    std::vector<int> Shape() const   // lines per event
    {
        std::vector<int> s;
        for (CJobEvent* e = h.head; e; e = e->m_next)
            s.push_back(e->CountLines());
        return s;
    }
    HWND Item(int id) const { return ::GetDlgItem(bar->m_hWnd, id); }
    void SetLabel(int event, int line, const char* text)
    {
        // The line must exist, since the lookup result is dereferenced directly. Cell 6 holds a
        // line's label.
        static_cast<CLabelCell*>(JobFindAction(event, line)->FindCell(6))->SetText(text);
    }
};

using Pairs = std::vector<std::pair<int, int>>;

}  // namespace

TEST(EventBar, InitialisationFillsTheListsAndTables)
{
    BarFixture f;
    EXPECT_EQ(::SendMessageA(f.Item(5727), CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(::SendMessageA(f.Item(257), CB_GETCOUNT, 0, 0), 5);
    char text[32] = {};
    ::GetWindowTextA(f.Item(260), text, sizeof text);
    EXPECT_STREQ(text, "0:00:00:00");
    EXPECT_FALSE(::IsWindowEnabled(f.Item(5748)));
    EXPECT_EQ(f.bar->m_fields[1], f.Item(5728));
    EXPECT_EQ(f.bar->m_properties[8], 2);
    EXPECT_EQ(f.bar->m_fields[9], nullptr);
    RECT r;
    ::GetClientRect(f.bar->m_hWnd, &r);
    // MapDialogRect turns 380 dialog units into pixels with the page's own font, so the comparison
    // holds whatever font or resolution the run has. Just the width is compared.
    RECT units = {0, 0, 380, 80};
    ::MapDialogRect(f.bar->m_hWnd, &units);
    EXPECT_EQ(r.right, units.right);
}

TEST(EventBar, FindModeLooksUpNumberThenLabel)
{
    BarFixture f;
    f.MakeJob(12, 2);
    f.OpenPane();
    f.SetLabel(5, 3, "Closing Titles");
    struct Case { const char* number; const char* label; int event, line; };
    const Case cases[] = {
        {"1203", "", 12, 3},
        {"100", "", 1, 1},
        {"9999", "closing TITLES", 5, 3},
    };
    for (const Case& c : cases) {
        f.Take(2, 2);
        f.bar->BeginFind();
        ASSERT_TRUE(f.bar->FindMode());
        EXPECT_TRUE(::IsWindowEnabled(f.Item(5748)));
        ::SetWindowTextA(f.Item(5748), c.number);
        ::SetWindowTextA(f.Item(5728), c.label);
        // Take has already moved the strip, so the recorded line is wiped; -1 matches no job line,
        // and a search that finds nothing can't pass on an old value.
        f.h.followingStrip.visibleLine = -1;
        f.bar->CommitField(f.Item(5748), VK_RETURN, false);
        EXPECT_FALSE(f.bar->FindMode()) << c.number;
        EXPECT_EQ(f.h.followingStrip.visibleLine, JobLineOfAction(JobFindAction(c.event, c.line))) << c.number;
    }
    // Neither the number nor the label typed in find mode reaches a line.
    EXPECT_STRNE(static_cast<CLabelCell*>(JobFindAction(2, 2)->FindCell(6))->Label(), "closing TITLES");
}

TEST(EventBar, EscapeEndsFindModeAndShowsTheKeptLine)
{
    BarFixture f;
    f.MakeJob(3, 1);
    f.OpenPane();
    f.SetLabel(2, 3, "Kept");
    f.Take(2, 3);
    f.bar->BeginFind();
    char text[64] = {};
    ::GetWindowTextA(f.Item(5728), text, sizeof text);
    EXPECT_STREQ(text, "");
    f.bar->CommitField(f.Item(5728), VK_ESCAPE, false);
    EXPECT_FALSE(f.bar->FindMode());
    ::GetWindowTextA(f.Item(5728), text, sizeof text);
    EXPECT_STREQ(text, "Kept");
}

TEST(EventBar, OutputChannelCyclingOverFourLines)
{
    BarFixture f;
    f.MakeJob(1, 3);
    f.OpenPane();
    for (int line = 2; line <= 5; ++line)
        JobFindAction(1, line)->m_selected = 1;
    struct Case { int command; std::vector<int32_t> masks; };
    const Case cases[] = {
        {21027, {1, 2, 1, 2}}, {21028, {1, 2, 4, 1}}, {21029, {2, 1, 2, 1}}, {21030, {4, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        JobCycleOutputChannel(c.command);
        std::vector<int32_t> masks;
        for (int line = 2; line <= 5; ++line)
            masks.push_back(static_cast<CValueCell*>(JobFindAction(1, line)->FindCell(26))->m_value);
        EXPECT_EQ(masks, c.masks) << c.command;
    }
}

TEST(EventBar, StorageOfAnAnimationClipIsRefused)
{
    BarFixture f;
    f.MakeJob(1, 0);
    f.OpenPane();
    CJobAction* line = JobFindAction(1, 2);
    line->m_mainBlock = JobHeapAlloc(64);
    memset(line->m_mainBlock, 0, 64);
    line->MainBlockChanged();
    f.Take(1, 2);
    CValueCell* storage = static_cast<CValueCell*>(line->FindCell(22));
    storage->m_value = 2;
    f.h.clipName = "spin.anm";
    f.h.animation = true;
    // The choice 5432 equals what is stored, and it is refused with the message too: the check
    // looks at the clip, not at whether the value would change.
    for (int id : {5430, 5431, 5432}) {
        f.h.messages.clear();
        f.bar->CheckControl(5430, id == 5430);
        f.bar->CheckControl(5431, id == 5431);
        f.bar->CheckControl(5432, id == 5432);
        f.bar->OnStorageLocation();
        ASSERT_EQ(f.h.messages.size(), 1u) << id;
        EXPECT_EQ(f.h.messages[0], "Animations must be accessed remotely");
        EXPECT_EQ(storage->m_value, 2) << id;
        EXPECT_TRUE(f.bar->IsChecked(5432)) << id;   // the cell shows itself again
    }
    // Without a clip the choice is taken.
    f.h.clipName.clear();
    f.bar->CheckControl(5432, false);
    f.bar->CheckControl(5430, true);
    f.bar->OnStorageLocation();
    EXPECT_EQ(storage->m_value, 0);
}

TEST(EventBar, StoredChoicesOutsideTheGroupCheckNoSentinel)
{
    BarFixture f;
    f.MakeJob(1, 0);
    // Sentinels just outside the insert and storage groups.
    for (int id : {5440, 5437})
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 5, 5, f.bar->m_hWnd,
                        reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
    CValueCell* insert = static_cast<CValueCell*>(JobFindAction(1, 1)->FindCell(27));
    CValueCell* storage = static_cast<CValueCell*>(JobFindAction(1, 2)->FindCell(22));
    // Button ids are a group's first id plus the stored value. Without a range check, insert -1
    // would reach 5441 - 1 = 5440 and storage 7 would reach 5430 + 7 = 5437, the two sentinels.
    // Out-of-range values have to land on the first button of the group instead.
    for (int32_t v : {-1, 7}) {
        insert->m_value = v;
        storage->m_value = v;
        insert->ShowInBar(1);
        storage->ShowInBar(1);
        insert->Activate();
        storage->Activate();
        EXPECT_FALSE(f.bar->IsChecked(5440)) << v;
        EXPECT_FALSE(f.bar->IsChecked(5437)) << v;
        EXPECT_TRUE(f.bar->IsChecked(5441)) << v;
        EXPECT_TRUE(f.bar->IsChecked(5430)) << v;
    }
}

// ---------------------------------------------------------------- line commands

TEST(EventBarLines, CutRefusalsKeepTheJob)
{
    BarFixture f;
    f.MakeJob(1, 0);
    f.OpenPane();
    f.Take(1, 1);
    f.bar->OnCut();
    ASSERT_EQ(f.h.messages, std::vector<std::string>{"Cannot delete last item!"});
    EXPECT_EQ(f.Shape(), std::vector<int>{2});
    EXPECT_NE(JobClipboard().m_events, nullptr);   // the copy was made
    // The only content line of a two-line event.
    f.h.messages.clear();
    AppendPlainEvents(f.h, 1);
    f.Take(2, 2);
    f.bar->OnCut();
    EXPECT_EQ(f.h.messages, std::vector<std::string>{"Cannot delete last item!"});
    EXPECT_EQ(f.Shape(), (std::vector<int>{2, 2}));
    // The quiet flag keeps the message back.
    f.h.messages.clear();
    f.h.suppressed = true;
    f.bar->OnCut();
    EXPECT_TRUE(f.h.messages.empty());
}

TEST(EventBarLines, CutOfALineOfALongerEventDeletesIt)
{
    BarFixture f;
    f.MakeJob(2, 2);
    f.OpenPane();
    f.Take(1, 3);
    f.bar->OnCut();
    EXPECT_TRUE(f.h.messages.empty());
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 4}));
    EXPECT_EQ(f.Selected(), (Pairs{{1, 3}}));
}

TEST(EventBarLines, AddOnLine998MakesAGroupEvent)
{
    BarFixture f;
    f.MakeJob(2, 0);
    f.OpenPane();
    f.Take(1, 2);
    f.bar->OnAddLine();
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 2}));
    // The number is written straight into the line, so the limit is reached without building 998
    // lines.
    JobFindAction(1, 3)->m_lineNumber = 998;
    JobSelectAction(1, 998);
    f.bar->OnAddLine();
    ASSERT_EQ(f.Shape(), (std::vector<int>{3, 2, 2}));
    // The new event goes in directly behind event 1 and takes id 2; the former event 2 becomes 3.
    EXPECT_STREQ(static_cast<CLabelCell*>(JobFindEventById(2)->m_firstLine->FindCell(6))->Label(), "Group");
    // Option bit 0x40 does the same from any line.
    f.h.options = 0x40;
    f.Take(3, 2);
    f.bar->OnAddLine();
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 2, 2, 2}));
}

TEST(EventBarLines, MovingDownCrossesToLineTwoAndStopsAtTheEnd)
{
    BarFixture f;
    f.MakeJob(2, 1);
    f.OpenPane();
    f.Take(1, 3);
    f.bar->NextLine();
    EXPECT_EQ(f.Selected(), (Pairs{{2, 2}}));
    f.Take(2, 3);
    f.bar->NextLine();
    EXPECT_EQ(f.Selected(), (Pairs{{2, 3}}));
    f.bar->PrevLine();
    EXPECT_EQ(f.Selected(), (Pairs{{2, 2}}));
}

TEST(EventBarLines, SplitAtTheFirstContentLineChangesNothingAtLineThreeMakesAGroup)
{
    BarFixture f;
    f.MakeJob(1, 3);
    f.OpenPane();
    for (int line = 2; line <= 5; ++line)
        f.SetLabel(1, line, ("L" + std::to_string(line)).c_str());
    f.Take(1, 2);
    f.bar->SplitEventAtSelection(JobFindEventById(1));
    EXPECT_EQ(f.Shape(), std::vector<int>{5});
    f.Take(1, 3);
    f.bar->SplitEventAtSelection(JobFindEventById(1));
    // Event 1 keeps its header and L2, two lines; the new event has a header of its own plus L3 to
    // L5, four.
    ASSERT_EQ(f.Shape(), (std::vector<int>{2, 4}));
    CJobEvent* made = JobFindEventById(2);
    EXPECT_EQ(made->m_firstLine->m_kind, 15);
    EXPECT_STREQ(static_cast<CLabelCell*>(made->m_firstLine->FindCell(6))->Label(), "Group");
    std::vector<std::string> labels;
    for (CJobAction* a = made->m_firstLine->m_next; a; a = a->m_next)
        labels.push_back(static_cast<CLabelCell*>(a->FindCell(6))->Label());
    EXPECT_EQ(labels, (std::vector<std::string>{"L3", "L4", "L5"}));
    EXPECT_FALSE(f.h.keepNumbers);
}

TEST(EventBarLines, JoinMovesTheLinesBehindThePreviousEvent)
{
    BarFixture f;
    f.MakeJob(2, 1);
    f.OpenPane();
    f.SetLabel(2, 2, "B2");
    f.SetLabel(2, 3, "B3");
    CLabelCell* b2 = static_cast<CLabelCell*>(JobFindAction(2, 2)->FindCell(6));
    // 77 marks B2's label cell, so the check after the join can tell that the number travelled
    // with the line.
    b2->m_word1 = 77;
    f.Take(1, 1);
    f.bar->OnJoinWithPrevious();
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 3}));   // event 1 alone: nothing
    f.Take(2, 1);
    f.bar->OnJoinWithPrevious();
    // Three lines of event 1 plus the two content lines of event 2 make five; the second header is
    // gone.
    ASSERT_EQ(f.Shape(), std::vector<int>{5});
    std::vector<std::string> labels;
    int32_t number = 0;
    for (CJobAction* a = JobFindEventById(1)->m_firstLine->m_next; a; a = a->m_next) {
        CLabelCell* label = static_cast<CLabelCell*>(a->FindCell(6));
        labels.push_back(label->Label());
        if (!strcmp(label->Label(), "B2"))
            number = label->m_word1;
    }
    EXPECT_EQ(labels.size(), 4u);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "B3"), labels.end());
    EXPECT_EQ(number, 77);   // job numbers kept
    EXPECT_FALSE(f.h.keepNumbers);
}

TEST(EventBarLines, CollapseAllSelectsTheHeaderAndExpandAllMarks)
{
    BarFixture f;
    f.MakeJob(3, 1);
    f.OpenPane();
    f.Take(2, 3);
    f.bar->OnCollapseAll();
    EXPECT_EQ(f.Selected(), (Pairs{{2, 1}}));
    for (CJobEvent* e = f.h.head; e; e = e->m_next) {
        EXPECT_EQ(e->m_expanded, 0);
        EXPECT_EQ(static_cast<CValueCell*>(e->m_firstLine->FindCell(11))->m_value, 0);
    }
    f.bar->OnExpandAll();
    for (CJobEvent* e = f.h.head; e; e = e->m_next) {
        EXPECT_EQ(e->m_expanded, 1);
        EXPECT_EQ(static_cast<CValueCell*>(e->m_firstLine->FindCell(11))->m_value, 1);
    }
}

TEST(EventBarLines, SelectionStoreSurvivesAChangeOfLines)
{
    BarFixture f;
    f.MakeJob(2, 2);
    f.OpenPane();
    JobSelectAction(1, 3);
    JobFindAction(2, 2)->m_selected = 1;
    f.bar->SaveSelection();
    // Positions count from 0 through the whole job, headers included. With four lines to an event,
    // (1, 3) is 2 and (2, 2) is 4 + 1 = 5.
    EXPECT_EQ(f.bar->m_selectionStore, (std::vector<int32_t>{2, 5}));
    // A conversion-like change: a line is replaced by a new one at the same position.
    CJobEvent* e = JobFindEventById(2);
    CJobAction* old = e->m_firstLine->m_next;
    CJobAction* fresh = CreateJobAction(e, 2, 2, 12);
    fresh->m_next = old->m_next;
    e->m_firstLine->m_next = fresh;
    old->m_next = nullptr;
    delete old;
    JobSelectAction(1, 1);
    f.bar->RestoreSelection();
    // Restoring goes by position, so the new line of kind 12 is selected in place of the old one,
    // and the header selected meanwhile is dropped.
    EXPECT_EQ(f.Selected(), (Pairs{{1, 3}, {2, 2}}));
    EXPECT_EQ(JobFindAction(2, 2)->m_kind, 12);
    // A second save replaces the store.
    JobSelectAction(1, 2);
    f.bar->SaveSelection();
    EXPECT_EQ(f.bar->m_selectionStore, std::vector<int32_t>{1});
}

TEST(EventBarLines, EditBarForwardsCommandsAndHasNoTips)
{
    BarFixture f;
    CRollEditBar edit(f.bar);
    EXPECT_EQ(edit.OnToolHitTest(CPoint(1, 1), nullptr), -1);
    f.MakeJob(2, 0);
    f.OpenPane();
    for (CJobEvent* e = f.h.head; e; e = e->m_next)
        e->m_expanded = 0;
    edit.OnCommand(MAKEWPARAM(5749, 0), 0);   // expand all, through the event bar
    for (CJobEvent* e = f.h.head; e; e = e->m_next)
        EXPECT_EQ(e->m_expanded, 1);
    f.Take(1, 2);
    f.bar->CheckControl(5422, false);
    f.bar->CheckControl(5423, true);
    CValueCell* channel = static_cast<CValueCell*>(JobFindAction(1, 2)->FindCell(26));
    f.bar->ApplyOutputChannel();
    EXPECT_EQ(channel->m_value, 2);
}

TEST(EventBar, EnteredTimeSetsTheSharedTimeSource)
{
    RecordingPlayout playout;
    playout.reader = 5;
    PlayoutInstallHost(&playout);
    BarFixture f;
    f.MakeJob(1, 0);
    f.OpenPane();
    f.Take(1, 2);
    ::SetWindowTextA(f.Item(260), "1:02:03:04");
    f.bar->CommitField(f.Item(260), VK_RETURN, false);
    ASSERT_NE(RollSharedTimeSource(false), nullptr);
    EXPECT_EQ(RollSharedTimeSource(false), g_runTimeSource);
    EXPECT_EQ(playout.presetFrames, TimecodeToFrames(TimecodeParse("1:02:03:04")));
    EXPECT_EQ(f.bar->m_committing, 0);
    // The source is released while the playout host is still installed, since closing goes through
    // it and is counted there.
    RollReleaseTimeSource();
    EXPECT_EQ(playout.closes, 1);
    PlayoutInstallHost(nullptr);
}

TEST(EventBar, SpeedDialogLeavesTheCellAtMinusOneAndTheSpeedInThePage)
{
    BarFixture f;
    f.MakeJob(1, 0);
    f.OpenPane();
    f.Take(1, 2);
    f.bar->OnSpeedField();
    CFramesCell* frames = static_cast<CFramesCell*>(JobFindAction(1, 2)->FindCell(4));
    EXPECT_EQ(frames->m_speed, -1.0);
    ASSERT_EQ(f.h.pageSpeeds.size(), 2u);
    EXPECT_EQ(f.h.pageSpeeds[1], 2.5);
    EXPECT_TRUE(f.bar->IsChecked(5737));
}

TEST(EventBar, SelectLineMessageSelectsByEventAndLine)
{
    BarFixture f;
    f.MakeJob(3, 1);
    f.OpenPane();
    // The low word of lParam is the event, the high word the line, and the message answers 0.
    EXPECT_EQ(::SendMessageA(f.bar->m_hWnd, kRollSelectLineMessage, 0, MAKELPARAM(2, 3)), 0);
    EXPECT_EQ(f.Selected(), (Pairs{{2, 3}}));
}

TEST(EventBarLines, ExtendingTheSelection)
{
    BarFixture f;
    f.MakeJob(3, 1);
    f.OpenPane();
    f.Take(1, 2);
    f.bar->OnLineDown();
    EXPECT_EQ(f.Selected(), (Pairs{{1, 2}, {1, 3}}));
    f.bar->OnLineDown();
    EXPECT_EQ(f.Selected(), (Pairs{{1, 2}, {1, 3}, {2, 1}, {2, 2}}));   // the header lies between
    f.Take(2, 3);
    f.bar->OnLineUp();
    EXPECT_EQ(f.Selected(), (Pairs{{2, 2}, {2, 3}}));
    f.Take(2, 2);
    // From (2, 2) the selection reaches back to the job's first header as well as on to its last
    // line; just the two ends are checked.
    f.bar->OnEndOfJob();
    const Pairs selected = f.Selected();
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.front(), std::make_pair(1, 1));
    EXPECT_EQ(selected.back(), std::make_pair(3, 3));
}

TEST(EventBarLines, CopyAndPasteALineBehindTheSelection)
{
    BarFixture f;
    f.MakeJob(2, 1);
    f.OpenPane();
    f.SetLabel(1, 3, "Copied");
    f.Take(1, 3);
    f.bar->OnCopy();
    ASSERT_NE(JobClipboard().m_lines, nullptr);
    f.Take(2, 2);
    f.bar->OnPaste();
    ASSERT_EQ(f.Shape(), (std::vector<int>{3, 4}));
    EXPECT_STREQ(static_cast<CLabelCell*>(JobFindAction(2, 3)->FindCell(6))->Label(), "Copied");
}

TEST(EventBarLines, SplitSelectionMakesAnEventPerSelectedLine)
{
    BarFixture f;
    f.MakeJob(1, 4);
    f.OpenPane();
    JobSelectAction(1, 3);
    JobFindAction(1, 5)->m_selected = 1;
    f.bar->OnSplitSelection();
    EXPECT_EQ(f.Shape(), (std::vector<int>{2, 3, 3}));
}

TEST(EventBar, LogoFileThroughTheToolkitDialog)
{
    td_test::TempDir dir;   // the dialog's settings file goes there
    SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
    // The C runtime keeps its own copy of the environment, which SetEnvironmentVariableA doesn't
    // change; setting both lets getenv and the Win32 call agree.
    _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
    char path[261] = "C:\\logos\\old.bmp";
    TundraScriptImageDialog(nullptr);
    EXPECT_FALSE(RollChooseLogoFile(nullptr, path, sizeof path, "LogoInsert.ini"));
    EXPECT_STREQ(path, "C:\\logos\\old.bmp");   // cancel keeps the path
    TundraScriptImageDialog("C:\\logos\\new.bmp");
    EXPECT_TRUE(RollChooseLogoFile(nullptr, path, sizeof path, "LogoInsert.ini"));
    EXPECT_STREQ(path, "C:\\logos\\new.bmp");
}

TEST(EventBar, FieldCommitReachesEverySelectedLine)
{
    BarFixture f;
    f.MakeJob(3, 1);
    f.OpenPane();
    f.Take(1, 2);
    JobFindAction(1, 3)->m_selected = 1;
    JobFindAction(2, 2)->m_selected = 1;
    JobFindAction(3, 2)->m_selected = 1;
    JobFindEventById(3)->m_expanded = 0;   // a collapsed event gives only its header
    ::SetWindowTextA(f.Item(5728), "Same");
    f.bar->CommitField(f.Item(5728), VK_RETURN, false);
    // Line (2, 3) wasn't selected, and (3, 2) is selected but hidden in a collapsed event; both
    // keep an empty label.
    const struct { int event, line; const char* label; } cases[] = {
        {1, 2, "Same"}, {1, 3, "Same"}, {2, 2, "Same"}, {2, 3, ""}, {3, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(static_cast<CLabelCell*>(JobFindAction(c.event, c.line)->FindCell(6))->Label(), c.label)
            << c.event << "/" << c.line;
    EXPECT_EQ(f.bar->m_committing, 0);
    EXPECT_EQ(f.bar->m_partialRepaint, 0);
}

TEST(EventBarLines, InsertDeleteAndGoToTheEnds)
{
    BarFixture f;
    f.MakeJob(3, 1);
    f.OpenPane();
    f.Take(2, 1);
    // On a header, insert makes an event of two lines; the old event 2 becomes event 3, which is
    // why the next Take asks for (3, 3).
    f.bar->OnInsertLine();   // a new event before event 2
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 2, 3, 3}));
    f.Take(3, 3);
    f.bar->OnInsertLine();   // a layout line before line 3
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 2, 4, 3}));
    EXPECT_EQ(JobFindAction(3, 3)->m_kind, 14);
    f.Take(2, 1);
    f.bar->OnDeleteEvent();
    EXPECT_EQ(f.Shape(), (std::vector<int>{3, 4, 3}));
    f.Take(2, 2);
    f.bar->CommitAndGoToLast();
    EXPECT_EQ(f.Selected(), (Pairs{{3, 3}}));
    f.Take(2, 2);
    f.bar->CommitAndGoToFirst();
    EXPECT_EQ(f.Selected(), (Pairs{{1, 2}}));
}
