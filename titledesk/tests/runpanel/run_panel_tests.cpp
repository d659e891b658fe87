// The run panel over faked controls: its list of the job's lines, the entries and
// their searches, the take buttons, the key handlers and the input poll of runs.
#include <deque>

#include "playout/playout_fixture.h"
#include "job/job_cell.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "playout/run_panel.h"

namespace {

// A "*" and "?" wildcard match, either text as the pattern.
bool Match(const char* p, const char* t)
{
    if (!*p)
        return !*t;
    if (*p == '*')
        return Match(p + 1, t) || (*t && Match(p, t + 1));
    return *t && (*p == '?' || *p == *t) && Match(p + 1, t + 1);
}

class FakeRunPanel : public RunPanel {
public:
    std::vector<std::string> items;
    int sel = -1;
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
    std::set<int> checked;
    int focus = 0;
    bool shift = false, ctrl = false;
    std::deque<PanelPress> presses;
    std::deque<int> commands, keys;
    int stopPresses = 0, suspends = 0, resumes = 0, imageTakes = 0;
    std::vector<CJobAction*> shown;
    // The list's redraw switches, and the selections made while redrawing was off.
    std::vector<bool> redraws;
    int selectionsWhileOff = 0;
    void ListRedraw(bool on) override { redraws.push_back(on); }

    FakeRunPanel() { g_jobRunPanel = this; }
    int ListCount() override { return int(items.size()); }
    std::string ListText(int i) override { return items.at(size_t(i)); }
    int ListSelection() override { return sel; }
    void ListSetSelection(int i) override
    {
        sel = i >= 0 && i < int(items.size()) ? i : -1;
        if (!redraws.empty() && !redraws.back())
            ++selectionsWhileOff;
    }
    void ListClear() override { items.clear(), sel = -1; }
    void ListAdd(const char* t) override { items.push_back(t); }
    std::string ControlText(int id) override { return texts[id]; }
    void SetControlText(int id, const char* t) override
    {
        texts[id] = t;
        // An entry's change notice, as the edit control sends it.
        if (id == kRunLabelEntry)
            SearchByLabel();
        if (id == kRunNumberEntry)
            SearchByNumber();
    }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    bool HasFocus(int id) override { return focus == id; }
    void FocusControl(int id) override { focus = id; }
    bool IsChecked(int id) override { return checked.count(id) != 0; }
    bool ShiftHeld() override { return shift; }
    bool CtrlHeld() override { return ctrl; }
    bool KeyCompare(const char* a, const char* b) override { return Match(a, b) || Match(b, a); }
    void SuspendStoreThreads() override { ++suspends; }
    void ResumeStoreThreads() override { ++resumes; }
    void TakeImageFile() override { ++imageTakes; }
    bool TakePress(PanelPress* p) override
    {
        if (presses.empty())
            return false;
        *p = presses.front();
        presses.pop_front();
        return true;
    }
    bool PeekCommand(int* id) override
    {
        if (commands.empty())
            return false;
        *id = commands.front();
        return true;
    }
    void RemoveCommand() override { commands.pop_front(); }
    bool TakeKey(int* k) override
    {
        if (keys.empty())
            return false;
        *k = keys.front();
        keys.pop_front();
        return true;
    }
    void PressStopButton() override { ++stopPresses; }
    void ListCenter(int) override {}
    std::vector<std::string> statuses;
    void SetStatus(const char* text) override { statuses.push_back(text); }
    void SetField(int id, const char* text) override { texts[id] = text; }
    void ArrowCursor() override {}
    int toolbarStops = 0;
    void EnableToolbarStop() override { ++toolbarStops; }
    uint64_t FreePhysicalMemory() override { return 0; }
    // Types text into an entry: its change notice, then its update notice.
    void Type(int id, const std::string& text)
    {
        SetControlText(id, text.c_str());
        OnEntryUpdate(id);
    }

protected:
    void ShowLineInJob(CJobAction* line, bool higher) override
    {
        shown.push_back(line);
        RunPanel::ShowLineInJob(line, higher);
    }
};

}  // namespace

class RunPanelTest : public PlayoutTest {
protected:
    std::unique_ptr<FakeRunPanel> panel;
    void SetUp() override
    {
        PlayoutTest::SetUp();
        h.head = nullptr;
    }
    void TearDown() override
    {
        panel.reset();
        PlayoutTest::TearDown();
    }
    // An expanded event (its lines taken one by one), or a collapsed one.
    CJobEvent* Event(int lines, bool grouped = false)
    {
        CJobEvent* e = AddEvent(lines);
        e->m_expanded = grouped ? 0 : 1;
        return e;
    }
    static void Label(CJobAction* line, const char* text)
    {
        if (CJobCell* c = line->FindCell(6))
            c->SetText(text);
    }
    FakeRunPanel& Open()
    {
        panel.reset(new FakeRunPanel);
        panel->Reload();
        return *panel;
    }
    // Makes `line` the job's current take line through the strip's position.
    void MakeCurrent(CJobAction* line)
    {
        for (int32_t item = 1; item < 200; ++item) {
            h.strip.first = item, h.strip.offset = 0;
            if (CurrentTakePage() == line)
                return;
        }
        FAIL() << "no strip item holds the line";
    }
    int IndexOf(CJobAction* line)
    {
        for (int i = 0; i < 200; ++i)
            if (JobActionAtListIndex(i, nullptr) == line)
                return i;
        return -1;
    }
    std::vector<CJobAction*> Taken() const
    {
        std::vector<CJobAction*> r;
        for (const EngineSend& s : EngineSends())
            if (s.id == kEngineTake && s.hasRequest)
                r.push_back(JobLineFromKey(uint32_t(s.Word(CgTakeRequest::kLineKey))));
        return r;
    }
};

TEST(RunPanelText, LabelColumnBlanksAndNumberKeys)
{
    struct { const char* item; const char* label; } labels[] = {
        {"00001   Opening\tOPEN", "Opening"}, {"00001   A\tB\tC", "A\tB"}, {"00001   No tab", "No tab"},
        {"00001", ""}, {"0000", ""}, {"00001      ", ""}, {"00001   \tS", ""},
    };
    for (auto& c : labels)
        EXPECT_EQ(ListItemLabel(c.item), c.label) << c.item;

    char text[] = " a b  c ";
    BlanksToChar(text, '-');
    EXPECT_STREQ(text, "-a-b--c-");

    struct { const char* text; bool entry; const char* key; } keys[] = {
        {"00001   Label\tx", false, "1"}, {"00120   L", false, "120"}, {"0012 x", false, "12"},
        {"00000   H", false, "0"}, {"10203", false, "10203"}, {"0001", true, "1"}, {"00000012", true, "0012"},
        {"12", true, "12"}, {"", true, ""},
    };
    for (auto& c : keys)
        EXPECT_EQ(NumberSearchKey(c.text, c.entry), c.key) << c.text;
}

TEST_F(RunPanelTest, ListHoldsEveryLineInFlatOrderOnceAndReloadRefills)
{
    CJobEvent* a = Event(2);
    CJobEvent* b = Event(1);
    Label(Line(a, 2), "Opening title");
    FakeRunPanel& rp = Open();
    ASSERT_EQ(rp.items.size(), 5u);  // two headers and three lines
    EXPECT_EQ(rp.items[1].substr(0, 8), "00001   ");
    EXPECT_EQ(ListItemLabel(rp.items[1].c_str()), "Opening title");
    EXPECT_EQ(rp.items[4].substr(0, 5), "01001");
    int32_t id = 0;
    EXPECT_EQ(JobActionAtListIndex(3, &id), b->m_firstLine);
    EXPECT_EQ(id, b->m_id);
    EXPECT_EQ(JobActionAtListIndex(5, &id), nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(JobActionAtListIndex(-1, &id), nullptr);

    Event(3);
    rp.Reload();
    EXPECT_EQ(rp.items.size(), 9u);
    EXPECT_NE(g_runTimeSource, nullptr);
}

TEST_F(RunPanelTest, ControlsFollowTheOnlineMode)
{
    Event(1);
    FakeRunPanel& rp = Open();
    const int ids[] = {kRunTakeAdvance, kRunTake, kRunJobButton, kRunPreview, kRunNumberEntry, kRunLabelEntry, kRunStop};
    for (int mode : {0, 1, 0}) {
        g_onlineMode = mode;
        rp.EnableControls();
        EXPECT_EQ(g_armed, mode);
        for (int id : ids)
            EXPECT_EQ(rp.enabled[id], mode == 1) << id << " mode " << mode;
    }
}

TEST_F(RunPanelTest, SearchesSelectTheFirstMatchingItem)
{
    CJobEvent* e = Event(4);
    Label(Line(e, 2), "A B");
    Label(Line(e, 3), "ABC");
    Label(Line(e, 4), "AB D");
    Label(Line(e, 5), "ab");
    FakeRunPanel& rp = Open();
    // The header carries its first line's job number, so it is found first.
    struct { int entry; const char* text; int index; bool match; } cases[] = {
        {kRunNumberEntry, "0003", 3, true},
        {kRunNumberEntry, "1", 0, true},  // 00001, leading zeros skipped
        {kRunNumberEntry, "2", 2, true},
        {kRunLabelEntry, "AB", 2, true},  // "A B" is "A-B"
        {kRunLabelEntry, "A B", 1, true},
        {kRunLabelEntry, "AB D", 3, true},
        {kRunLabelEntry, "a", 4, true},
        {kRunLabelEntry, "ZZ", 4, false},  // no match: the selection stays
        {kRunNumberEntry, "7", 4, false},
    };
    for (auto& c : cases) {
        rp.focus = 0;
        rp.lastTracked = nullptr;
        rp.Type(c.entry, c.text);
        EXPECT_EQ(rp.sel, c.index) << c.text;
        if (c.match)
            EXPECT_EQ(rp.lastTracked, JobActionAtListIndex(c.index, nullptr)) << c.text;
        else
            EXPECT_EQ(rp.focus, c.entry) << "the entry keeps the focus: " << c.text;
    }
}

TEST_F(RunPanelTest, PlusInTheNumberEntryKeepsTheNumberAndTakesAndAdvances)
{
    CJobEvent* e = Event(13);
    g_onlineMode = g_armed = 1;
    FakeRunPanel& rp = Open();
    rp.Type(kRunNumberEntry, "12");
    CJobAction* selected = JobActionAtListIndex(rp.sel, nullptr);
    ASSERT_EQ(selected, Line(e, 13));  // 00012
    MakeCurrent(selected);
    EngineSends().clear();
    rp.Type(kRunNumberEntry, "12+");
    EXPECT_EQ(rp.texts[kRunNumberEntry], "12");
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{selected}));
    // The selection advanced to the next playable line, which was previewed.
    EXPECT_EQ(JobActionAtListIndex(rp.sel, nullptr), selected->m_next);
}

TEST_F(RunPanelTest, MinusPreviewsAndShowsTheNumberAgain)
{
    CJobEvent* e = Event(2);
    FakeRunPanel& rp = Open();
    rp.ListSetSelection(IndexOf(Line(e, 3)));
    rp.Type(kRunNumberEntry, "-");
    EXPECT_EQ(rp.texts[kRunNumberEntry], "00002");
    EXPECT_EQ(rp.focus, kRunNumberEntry);
    EXPECT_EQ(rp.sel, IndexOf(Line(e, 3)));
}

TEST_F(RunPanelTest, TakeOnAHeaderOrACollapsedEventTakesTheEventOnline)
{
    CJobEvent* e = Event(2);
    CJobEvent* grouped = Event(2, true);
    g_onlineMode = g_armed = 1;
    FakeRunPanel& rp = Open();
    // A collapsed event's row is its header.
    MakeCurrent(grouped->m_firstLine);
    rp.OnTake();
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(grouped, 2), Line(grouped, 3)}));
    EXPECT_EQ(g_runStop, 1);

    // One line of an expanded event: Shift first sends the video processor's 1, 0, 0.
    EngineSends().clear();
    MakeCurrent(Line(e, 3));
    rp.shift = true;
    rp.OnTake();
    EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(e, 3)}));
    EXPECT_EQ(p.JrxCount(1, 0, 0), 1);
    // Ctrl takes an image file instead.
    EngineSends().clear();
    rp.ctrl = true;
    rp.OnTake();
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(rp.imageTakes, 1);
}

TEST_F(RunPanelTest, TakeAndAdvanceFromAHeader)
{
    CJobEvent* a = Event(2, true);
    CJobEvent* b = Event(2, true);
    CJobEvent* c = Event(2);
    g_onlineMode = g_armed = 1;
    FakeRunPanel& rp = Open();
    // The next event collapsed: its header; expanded: its first playable line.
    struct { CJobEvent* from; CJobAction* selected; } cases[] = {
        {a, b->m_firstLine}, {b, Line(c, 2)},
    };
    for (auto& t : cases) {
        MakeCurrent(t.from->m_firstLine);
        rp.ListSetSelection(0);
        EngineSends().clear();
        rp.OnTakeAndAdvance();
        EXPECT_EQ(Taken(), (std::vector<CJobAction*>{Line(t.from, 2), Line(t.from, 3)}));
        EXPECT_EQ(JobActionAtListIndex(rp.sel, nullptr), t.selected);
    }
}

TEST_F(RunPanelTest, ReloadSelectsTheCurrentLineWithTheListsRedrawOff)
{
    CJobEvent* a = Event(2);
    CJobEvent* b = Event(2);
    (void)a;
    MakeCurrent(Line(b, 3));
    FakeRunPanel& rp = Open();
    EXPECT_EQ(JobActionAtListIndex(rp.sel, nullptr), Line(b, 3));
    ASSERT_GE(rp.redraws.size(), 2u);
    EXPECT_FALSE(rp.redraws[rp.redraws.size() - 2]);
    EXPECT_TRUE(rp.redraws.back());  // on again once the selection stands
    EXPECT_EQ(rp.selectionsWhileOff, IndexOf(Line(b, 3)) + 1);  // stepped from item 0
}

// A pane that shows `rows` rows from its top row.
class RowPane : public FakePane {
public:
    int32_t rows = 4;
    std::vector<int32_t> tops;
    int32_t VisibleRows() const override { return rows; }
    void SetTopRow(int32_t t) override
    {
        top = t;
        tops.push_back(t);
    }
};

TEST_F(RunPanelTest, TakeAndAdvanceWithHeadersOnlyScrollsThePaneOneRowHigher)
{
    Event(2, true);
    CJobEvent* b = Event(2, true);
    CJobEvent* c = Event(2, true);
    for (int i = 0; i < 4; ++i)
        Event(1, true);
    g_onlineMode = g_armed = 1;
    RowPane pane;
    h.SetPane(&pane);
    FakeRunPanel& rp = Open();
    // From b's header the next event's header is shown, with the row above it.
    const int32_t above = JobRowOfAction(c->m_firstLine) - 1;
    ASSERT_GE(above, 0);
    struct Case { int32_t top, rows; bool scrolls; };
    const Case cases[] = {
        {above + 3, 4, true},   // below the rows shown
        {0, above + 1, true},   // the header just past the last row shown
        {above, 4, false},      // the row above it at the top already
        {0, 40, false},         // both in view
    };
    for (const Case& t : cases) {
        pane.top = t.top;
        pane.rows = t.rows;
        pane.tops.clear();
        MakeCurrent(b->m_firstLine);
        rp.OnTakeAndAdvance();
        EXPECT_EQ(rp.shown.back(), c->m_firstLine);
        EXPECT_EQ(pane.tops, t.scrolls ? std::vector<int32_t>{above} : std::vector<int32_t>{}) << t.top << "," << t.rows;
    }
    h.SetPane(nullptr);
}

TEST_F(RunPanelTest, TakeAndAdvanceFromTheLastLineGoesToTheNextEvent)
{
    CJobEvent* a = Event(2);
    CJobEvent* b = Event(2);
    g_onlineMode = g_armed = 1;
    FakeRunPanel& rp = Open();
    rp.ListSetSelection(IndexOf(Line(a, 3)));
    MakeCurrent(Line(a, 3));
    rp.OnTakeAndAdvance();
    EXPECT_EQ(JobActionAtListIndex(rp.sel, nullptr), Line(b, 2));
    EXPECT_EQ(h.strip.visibleLine, 3);  // the job list shows it by its line in the whole job
    // Ignored while Run Job runs on a version-5200 video processor with a GPI trigger.
    h.version = 5200;
    rp.runJobMode = 1;
    rp.currentTrigger = kTriggerGpi;
    EngineSends().clear();
    rp.OnTakeAndAdvance();
    rp.OnPreview();
    EXPECT_TRUE(EngineSends().empty());
}

TEST_F(RunPanelTest, RunJobAgainOnlyReleasesAndEscStopsWithoutTheStopRequest)
{
    CJobEvent* e = AddEvent(2, 14, kTriggerManual);
    e->m_expanded = 1;
    g_onlineMode = g_armed = 1;
    FakeRunPanel& rp = Open();
    rp.ListSetSelection(IndexOf(e->m_firstLine));  // a header: its first playable line runs
    bool nested = false;
    p.waitScripts = {{{kWaitTick, 1}}};
    p.duringWait = [&] {
        if (nested)
            return;
        nested = true;
        EXPECT_EQ(rp.running, 1);
        EXPECT_EQ(rp.runJobMode, 1);
        const size_t jrx = p.jrx.size(), sends = EngineSends().size();
        rp.OnRunJob();
        ASSERT_EQ(p.jrx.size(), jrx + 1);
        EXPECT_EQ(p.JrxCount(1, 100, 0), 2);
        EXPECT_EQ(EngineSends().size(), sends);
        rp.keys.push_back(kKeyEscape);
        EXPECT_EQ(rp.PollInput(), 1);
    };
    rp.OnRunJob();
    // Esc ended the wait before the first take.
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(p.waits.size(), 1u);
    EXPECT_EQ(rp.running, 0);
    EXPECT_EQ(rp.runJobMode, 0);
    EXPECT_EQ(rp.suspends, 1);
    EXPECT_EQ(rp.resumes, 1);
    EXPECT_EQ(g_runStop, 1);
    EXPECT_EQ(p.JrxCount(1, 100, 1), 0);
    EXPECT_TRUE(rp.enabled[kRunTake]);
    // The Stop button sends the stop request always.
    rp.AbortRun();
    EXPECT_EQ(p.JrxCount(1, 100, 1), 1);
    EXPECT_EQ(rp.resumes, 2);
}

TEST_F(RunPanelTest, PollTakesOnlyCancelOfTheQueuedCommands)
{
    Event(1);
    FakeRunPanel& rp = Open();
    rp.runJobMode = 1;
    rp.defaultTrigger = kTriggerManual;
    // A command the program posted to itself stays queued behind the run.
    rp.commands = {185};
    EXPECT_EQ(rp.PollInput(), 0);
    EXPECT_EQ(rp.commands, (std::deque<int>{185}));
    // Keys behind it are still read.
    rp.keys = {kKeySpace};
    EXPECT_EQ(rp.PollInput(), 0);
    EXPECT_EQ(p.JrxCount(1, 100, 0), 1);
    EXPECT_EQ(rp.commands.size(), 1u);
    rp.commands = {2};
    EXPECT_EQ(rp.PollInput(), 1);
    EXPECT_TRUE(rp.commands.empty());

    struct { int control; int runJob; int result; int stopPresses; } presses[] = {
        {kRunStop, 1, 1, 1}, {kRunJobButton, 1, 1, 1}, {kRunTake, 1, 0, 0}, {kRunStop, 0, 0, 0},
    };
    for (auto& c : presses) {
        rp.stopPresses = 0;
        rp.runJobMode = c.runJob;
        rp.presses = {PanelPress{c.control}};
        EXPECT_EQ(rp.PollInput(), c.result) << c.control;
        EXPECT_EQ(rp.stopPresses, c.stopPresses) << c.control;
        EXPECT_TRUE(rp.presses.empty());
    }
    // The main frame's stop request in run-job mode.
    rp.runJobMode = 1;
    rp.stopRequest = 1;
    EXPECT_EQ(rp.PollInput(), 1);
    EXPECT_EQ(rp.stopRequest, 0);
    EXPECT_EQ(rp.runJobMode, 0);
}

TEST_F(RunPanelTest, KeysOfTheListAndTheEntries)
{
    CJobEvent* e = Event(3);
    FakeRunPanel& rp = Open();
    struct { int key; int sel; bool goesOn; } list[] = {
        {kKeyEnd, 3, false}, {kKeyUp, 2, false}, {kKeyHome, 0, false}, {kKeyUp, 0, false},
        {kKeyDown, 1, false}, {kKeyEnter, 1, false}, {'A', 1, true},
    };
    for (auto& c : list) {
        EXPECT_EQ(rp.OnListKey(c.key), c.goesOn) << c.key;
        EXPECT_EQ(rp.sel, c.sel) << c.key;
    }
    EXPECT_EQ(rp.lastTracked, Line(e, 2));
    // Esc: the stop flag; the stop request only outside a run.
    struct { int running; int requests; } esc[] = {{0, 1}, {1, 0}};
    for (auto& c : esc) {
        p.jrx.clear();
        g_runStop = 0;
        rp.running = c.running;
        EXPECT_FALSE(rp.OnEntryKeyDown(kRunLabelEntry, kKeyEscape));
        EXPECT_EQ(g_runStop, 1);
        EXPECT_EQ(p.JrxCount(1, 100, 1), c.requests);
    }
    rp.running = 0;
    p.jrx.clear();
    EXPECT_TRUE(rp.OnEntryKeyDown(kRunNumberEntry, kKeyPadPlus));
    EXPECT_TRUE(rp.OnEntryKeyDown(kRunLabelEntry, kKeyPadPlus));
    EXPECT_EQ(p.JrxCount(1, 100, 0), 1);  // the number entry only
    EXPECT_FALSE(rp.OnEntryKeyDown(kRunNumberEntry, kKeyDown));
    EXPECT_EQ(rp.sel, 2);
    EXPECT_FALSE(rp.OnEntryKeyUp(kRunNumberEntry, kKeyEnter));
    EXPECT_TRUE(rp.OnEntryKeyUp(kRunLabelEntry, kKeyEnter));
}

TEST_F(RunPanelTest, TheTakeControlsHoldAManualTriggerPendingUntilThePollReleasesIt)
{
    CJobEvent* e = Event(2);
    FakeRunPanel& rp = Open();
    MakeCurrent(Line(e, 2));
    // Ctrl+Take runs its image take inside the Take handler: the flag is seen there.
    struct Seen { bool take, advance; };
    static std::vector<Seen> seen;
    seen.clear();
    struct WatchingPanel : FakeRunPanel {
        void TakeImageFile() override
        {
            seen.push_back({manualTriggerPending[0] != 0, manualTriggerPending[1] != 0});
        }
    };
    panel.reset(new WatchingPanel);
    FakeRunPanel& wp = *panel;
    wp.Reload();
    MakeCurrent(Line(e, 2));
    wp.ctrl = true;
    wp.OnTake();
    wp.OnTakeAndAdvance();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].take);
    EXPECT_FALSE(seen[0].advance);
    EXPECT_TRUE(seen[1].take);
    EXPECT_TRUE(seen[1].advance);
    // Nothing stays pending once the takes returned.
    EXPECT_FALSE(wp.ManualTriggerPending());
    (void)rp;

    // The poll releases it when it ends the wait or releases the manual trigger, and
    // keeps it over a poll that found nothing.
    struct Case { int key; int runJobMode; int stopRequest; bool pendingAfter; } cases[] = {
        {0, 0, 0, true},             // nothing queued
        {kKeySpace, 0, 0, false},    // the manual trigger released
        {kKeyEscape, 0, 0, false},   // stopped
        {0, 1, 1, false},            // the frame's stop request in run-job mode
    };
    wp.defaultTrigger = kTriggerManual;
    wp.ctrl = false;
    for (const Case& c : cases) {
        wp.manualTriggerPending[1] = 1;
        wp.keys.clear();
        if (c.key)
            wp.keys.push_back(c.key);
        wp.runJobMode = c.runJobMode;
        wp.stopRequest = c.stopRequest;
        wp.PollInput();
        EXPECT_EQ(wp.ManualTriggerPending(), c.pendingAfter) << c.key << " " << c.stopRequest;
    }
}
