// The event bar's conversion of a page line: the question and its No, the changes
// made without asking, the refusals and the page type chosen in the "CG Effect"
// dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "button_control_setup.h"
#include "fake_job_host.h"
#include "job/job_effects.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_paint.h"
#include "job/job_queries.h"
#include "sequencer/roll_event_bar.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "playout/playout_fixture.h"
#include "sequencer/roll_time_source.h"

namespace {

// typesSet tells a test whether the bar set a page type at all, which pageType alone can't when
// the type stays the same; pageType keeps the latest.
class ConvertHost : public FakeJobHost {
public:
    std::vector<int> typesSet;
    void* LoadBitmapResource(const char* name) override { return LoadBitmapA(GetModuleHandleA(nullptr), name); }
    void DeleteGdiObject(void* g) override
    {
        if (g)
            DeleteObject(static_cast<HGDIOBJ>(g));
    }
    void SetPageEventType(const void*, int type) override
    {
        typesSet.push_back(type);
        pageType = type;
    }
};

INT_PTR CALLBACK PageProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The answer scriptedType gives in place of the dialog; -1 is Cancel. It is static, so a value set
// by one test reaches the next unless it is put back.
int s_chosenType = -1;
int scriptedType(void*, int) { return s_chosenType; }

struct ConvertFixture : ::testing::Test {
    ConvertHost h;
    CRollEventBar* bar = nullptr;
    HWND parent = nullptr;
    CJobEvent* event = nullptr;

    void SetUp() override
    {
        SetUpButtonControlTests();
        JobPaint() = JobPaintState();
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 820, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        bar = new CRollEventBar;
        h.bar = bar;
        HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_EVENT_EDITOR), parent,
                                       PageProcedure, 0);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(bar->AttachPage(page));
        ::ShowWindow(page, SW_SHOW);
        event = AppendPlainEvents(h, 1);
        event->InsertLine(0, 14);
        event->m_expanded = 1;
        event->RenumberLines();
        g_rollChooseEffectType = scriptedType;
        TundraClearMessageLog();
    }
    void TearDown() override
    {
        TundraScriptMessageBox(0);
        // The events go while the bar exists, then the host forgets the bar, then the bar goes,
        // and its parent window last.
        DeleteJobEvents(h);
        h.bar = nullptr;
        delete bar;
        DestroyWindow(parent);
    }
    CValueCell* Cell(int line, int id) { return static_cast<CValueCell*>(JobFindAction(event->m_id, line)->FindCell(id)); }
    // Line n of the event holds the effect value; it is selected and the list shows choice.
    void Convert(int line, int effectValue, int choice)
    {
        // The cell is written before the line is selected, so the selection meets the given
        // effect. CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the conversion has to be
        // called directly afterwards.
        Cell(line, 2)->m_value = effectValue;
        JobSelectAction(event->m_id, line);
        ::SendDlgItemMessageA(bar->m_hWnd, 5727, CB_SETCURSEL, choice, 0);
        bar->OnConvertEvent();
    }
    std::string Message(int i = 0)
    {
        char text[128] = {};
        TundraMessageLog(i, nullptr, 0, text, sizeof text);
        return text;
    }
};

// Entries of list 5727 by index; the effect cell holds the same numbers after a conversion.
enum { kCut = 0, kWipe = 1, kHw = 7, kCg = 6, kComment = 8 };

}  // namespace

TEST_F(ConvertFixture, RollToWipeAsksAndNoKeepsTheRoll)
{
    // A roll page: the "CG Effect" entry over a page of type Roll.
    const int roll = kCg;
    // Entry 6 alone doesn't tell a roll; the page's type 1 does, so it is set on the line before
    // converting.
    JobFindAction(event->m_id, 3)->m_pageEventType = 1;
    TundraScriptMessageBox(IDNO);
    Convert(3, roll, kWipe);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(Message(), "WARNING: Convert event to Wipe ?");
    EXPECT_EQ(Cell(3, 2)->m_value, roll);
    EXPECT_TRUE(h.typesSet.empty());

    // The second pass starts from the same roll, since No changed nothing; with Yes the cell
    // becomes 1 and the page type is set once, to 0.
    TundraClearMessageLog();
    TundraScriptMessageBox(IDYES);
    h.pageType = 1;
    Convert(3, roll, kWipe);
    EXPECT_EQ(Cell(3, 2)->m_value, kWipe);
    EXPECT_EQ(h.typesSet, std::vector<int>{0});  // the roll became a still
}

TEST_F(ConvertFixture, CutToWipeAsksNothingAndStaysAStill)
{
    Convert(3, 0, kWipe);
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(Cell(3, 2)->m_value, kWipe);
    EXPECT_TRUE(h.typesSet.empty());
    EXPECT_EQ(Cell(3, 3)->m_value, 0);  // variant reset, then fitted into the wipe band
}

TEST_F(ConvertFixture, RefusalsChangeNothing)
{
    const struct {
        const char* what;
        int line, choice, version;
        const char* message;
    } cases[] = {
        {"line 2 to comment", 2, kComment, 5100, "Cannot convert first item in a group to a comment!"},
        {"hw effect", 3, kHw, 5100, "Invalid Conversion"},
        {"wipe on 5200", 3, kWipe, 5200, nullptr},
    };
    // A refused choice must leave the cell at 0, and the list, which Convert had moved to the
    // choice, has to show Cut again. A null message means that the refusal is silent, so the log
    // must be empty.
    for (const auto& c : cases) {
        TundraClearMessageLog();
        TundraScriptMessageBox(IDOK);
        h.version = c.version;
        Convert(c.line, 0, c.choice);
        EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), c.message ? 1 : 0) << c.what;
        if (c.message)
            EXPECT_EQ(Message(), c.message) << c.what;
        EXPECT_EQ(Cell(c.line, 2)->m_value, 0) << c.what;
        char shown[32] = {};
        ::GetDlgItemTextA(bar->m_hWnd, 5727, shown, sizeof shown);
        EXPECT_STREQ(shown, "Cut") << c.what;
    }
    // Line 3 may become a comment: it is asked.
    TundraClearMessageLog();
    TundraScriptMessageBox(IDNO);
    h.version = 5100;
    Convert(3, 0, kComment);
    EXPECT_EQ(Message(), "WARNING: Convert event to Comment ?");
}

TEST_F(ConvertFixture, CgEffectTakesTheTypeChosenInTheDialog)
{
    s_chosenType = 1;  // Roll
    Convert(3, 0, kCg);
    EXPECT_EQ(h.typesSet, std::vector<int>{1});
    // The line shows the "CG Effect" entry; the page is the roll.
    EXPECT_EQ(Cell(3, 2)->m_value, kCg);
    EXPECT_EQ(h.pageType, 1);
    s_chosenType = -1;  // Cancel
    h.typesSet.clear();
    Convert(3, 0, kCg);
    EXPECT_TRUE(h.typesSet.empty());
    EXPECT_EQ(Cell(3, 2)->m_value, 0);
}

namespace {
// A derived type without members of its own: it gives the test its own suite name, since
// googletest ties a suite name to one fixture class.
struct JobEffectCell : ConvertFixture {};
}  // namespace

// "CG Effect" with Roll chosen in its dialog makes the page a roll, and the effect
// cell holds the combo's index 6; through the effect table the line is of the Roll
// class, so a later change to Wipe asks as from a roll and makes the page a still.
TEST_F(JobEffectCell, CgEffectRollHoldsComboIndex6)
{
    s_chosenType = 1;  // Roll
    Convert(3, kCut, kCg);
    s_chosenType = -1;
    CJobAction* line = JobFindAction(event->m_id, 3);
    EXPECT_EQ(Cell(3, 2)->m_value, 6);
    EXPECT_EQ(h.typesSet, std::vector<int>{1});
    EXPECT_EQ(line->PageEventType(), 1);
    EXPECT_EQ(JobEffectClassOfLine(line), JobFirstClassWithKind(kEffectRoll));
    EXPECT_EQ(JobEffectKindOfLine(line), kEffectRoll);

    h.typesSet.clear();
    TundraClearMessageLog();
    TundraScriptMessageBox(IDYES);
    // Convert isn't used here, as it would overwrite the effect cell; the second change must start
    // from the 6 that the first one left.
    JobSelectAction(event->m_id, 3);
    ::SendDlgItemMessageA(bar->m_hWnd, 5727, CB_SETCURSEL, kWipe, 0);
    bar->OnConvertEvent();
    EXPECT_EQ(Message(), "WARNING: Convert event to Wipe ?");
    EXPECT_EQ(Cell(3, 2)->m_value, kWipe);
    EXPECT_EQ(h.typesSet, std::vector<int>{0});
    EXPECT_EQ(JobEffectKindOfLine(line), kEffectWipe);
}

namespace {

// Two events of three lines; the first event's trigger is given, line (1, 3) is the
// line for take.
struct StampFixture : ConvertFixture {
    CJobEvent* second = nullptr;
    RecordingPlayout playout;
    void SetUp() override
    {
        // The playout host is in place before the bar is made, and TearDown mirrors this: the bar
        // goes first, then the time source, then the host, which the source needs when it closes.
        PlayoutInstallHost(&playout);
        ConvertFixture::SetUp();
        second = AppendPlainEvents(h, 1);
        second->InsertLine(0, 14);
        second->m_expanded = 1;
        second->RenumberLines();
    }
    void Take(int eventId, int line, int trigger)
    {
        static_cast<CValueCell*>(JobFindAction(eventId, 1)->FindCell(23))->m_value = trigger;
        JobSelectAction(eventId, line);
        h.strip.first = JobLineOfAction(JobFindAction(eventId, line));
        h.strip.offset = 0;
    }
    void TearDown() override
    {
        ConvertFixture::TearDown();
        RollReleaseTimeSource();
        PlayoutInstallHost(nullptr);
    }
    bool PressRight()
    {
        MSG m = {bar->m_hWnd, WM_KEYDOWN, VK_RIGHT, 0, 0, {}};
        // The key goes straight to PreTranslateMessage, as no message loop runs here; true means
        // that the bar used the key up.
        return bar->PreTranslateMessage(&m) != FALSE;
    }
    std::string Field(int id)
    {
        char t[32] = {};
        ::GetDlgItemTextA(bar->m_hWnd, id, t, sizeof t);
        return t;
    }
    std::vector<std::pair<int, int>> Selected()
    {
        std::vector<std::pair<int, int>> s;
        for (CJobEvent* e = h.head; e; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
                if (a->m_selected)
                    s.push_back({int(e->m_id), int(a->m_lineNumber)});
        return s;
    }
};

}  // namespace

TEST_F(StampFixture, RightArrowStampsTheClockAndMovesOn)
{
    bar->OnToggleLiveClock();
    ASSERT_NE(bar->m_clockTimer, -1);
    Take(event->m_id, 2, 4);  // PC Clock
    ::SetDlgItemTextA(bar->m_hWnd, 5732, "");
    ASSERT_TRUE(PressRight());
    const std::string stamped = Field(5732);
    // The field was emptied first, so whatever it holds now is the stamp. It has the form
    // hh:mm:ss:ff, 11 characters, with the frames from index 9, and they are 00.
    ASSERT_EQ(stamped.size(), 11u) << stamped;
    EXPECT_EQ(stamped.substr(9), "00");
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{event->m_id, 3}}));
    // From an event's last line to line 2 of the next.
    Take(event->m_id, 3, 4);
    PressRight();
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{second->m_id, 2}}));
    ASSERT_NE(g_runTimeSource, nullptr);
    bar->OnToggleLiveClock();
    EXPECT_EQ(bar->m_clockTimer, -1);
    EXPECT_EQ(g_runTimeSource, nullptr);  // no on-line files keep it
    ::SetDlgItemTextA(bar->m_hWnd, 5732, "");
    PressRight();  // the arrows stamp nothing without the clock
    EXPECT_EQ(Field(5732), "");
}

TEST_F(StampFixture, ManualAndGpiEventsStampNothing)
{
    bar->OnToggleLiveClock();
    for (int trigger : {0, 2}) {
        Take(event->m_id, 2, trigger);
        ::SetDlgItemTextA(bar->m_hWnd, 5732, "");
        PressRight();
        EXPECT_EQ(Field(5732), "") << trigger;
        EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{event->m_id, 2}})) << trigger;
    }
    bar->OnToggleLiveClock();
}

TEST_F(StampFixture, WithoutASelectionTheEnteredTimeFillsTheField)
{
    // The selection is cleared by hand, so the stamps have no line to go by; both then copy the
    // time typed in field 260, though the live clock is off.
    for (CJobEvent* e = h.head; e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            a->m_selected = 0;
    ::SetDlgItemTextA(bar->m_hWnd, 260, "01:02:03:04");
    bar->StampTriggerTime();
    EXPECT_EQ(Field(5721), "01:02:03:04");
    bar->StampSecondTime();
    EXPECT_EQ(Field(5732), "01:02:03:04");
}

namespace {

struct PaletteFixture : StampFixture {
    int Enabled(int from = 600, int to = 631)
    {
        int n = 0;
        // Counts over 600 to 631, 32 buttons. A missing button has a null handle, for which
        // IsWindowEnabled is false, so it counts as disabled.
        for (int id = from; id <= to; ++id)
            n += ::IsWindowEnabled(::GetDlgItem(bar->m_hWnd, id)) ? 1 : 0;
        return n;
    }
    // Sends the click as WM_COMMAND with code 0, BN_CLICKED. This reaches the bar even if the
    // button is disabled, which a real click would not.
    void Press(int id) { ::SendMessageA(bar->m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

}  // namespace

TEST_F(PaletteFixture, PagesFollowTheProcessorsPatterns)
{
    h.version = 5100;
    Take(event->m_id, 2, 1);
    Cell(2, 2)->m_value = JobEffectValueOfKind(kEffectWipe);
    bar->ShowEventType(0, kEffectWipe);
    // Page 0 leaves out 631, so 31 of the 32 buttons are on; page 1 uses all 32, and the offset
    // becomes 32.
    EXPECT_EQ(Enabled(), 31);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(bar->m_hWnd, 631)));
    bar->ShowEventType(1, kEffectWipe);
    EXPECT_EQ(Enabled(), 32);
    EXPECT_EQ(bar->PaletteOffset(), 32);

    // A stored Push variant the processor cannot play is reset, then fitted.
    h.version = 0;
    Cell(2, 2)->m_value = JobEffectValueOfKind(kEffectPush);
    Cell(2, 3)->m_value = 2;
    bar->ShowEventType(0, kEffectPush);
    EXPECT_EQ(Enabled(), 4);
    for (int id : {601, 603, 609, 611})
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(bar->m_hWnd, id))) << id;
    // The stored variant 2 belongs to button 602, which isn't among the four; it ends at 1, button
    // 601.
    EXPECT_EQ(Cell(2, 3)->m_value, 1);

    h.version = 5200;
    bar->ShowEventType(0, kEffectCut);
    EXPECT_EQ(Enabled(), 1);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(bar->m_hWnd, 600)));
}

TEST_F(PaletteFixture, TurnButtonSwitchesThePatternPages)
{
    h.version = 5100;
    Take(event->m_id, 2, 1);
    Cell(2, 2)->m_value = JobEffectValueOfKind(kEffectWipe);
    bar->ShowEventType(0, kEffectWipe);
    ASSERT_EQ(bar->PaletteOffset(), 0);
    // 631 is disabled on the first Wipe page; its command still turns the page.
    Press(631);
    EXPECT_EQ(bar->PaletteOffset(), 32);
    Press(631);
    EXPECT_EQ(bar->PaletteOffset(), 0);
}

TEST_F(PaletteFixture, TemplateButtonLoadsTheRegistryTemplateIntoADveLine)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    strcat_s(dir, "td_palette_reg");
    CreateDirectoryA(dir, nullptr);
    char old[MAX_PATH] = {};
    // The length is 0 when the variable isn't set; the end of the test then removes it again
    // instead of storing an empty path.
    const bool hadOld = GetEnvironmentVariableA("TD_WORK_DIR", old, MAX_PATH) > 0;
    SetEnvironmentVariableA("TD_WORK_DIR", dir);
    _putenv_s("TD_WORK_DIR", dir);
    const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The record goes in as number 6. Buttons count from 600 and templates from 1, so 605 asks for
    // 605 - 600 + 1 = 6, and 610 for 11. The work directory is set before this call, so that the
    // record is written there.
    ASSERT_NE(RegPutRecordAt(2, 6, "Spin", data, sizeof data), -1);

    event->InsertLine(0, 12);
    event->RenumberLines();
    CJobAction* dve = nullptr;
    for (CJobAction* a = event->m_firstLine; a; a = a->m_next)
        if (a->m_kind == 12)
            dve = a;
    ASSERT_NE(dve, nullptr);
    JobSelectAction(event->m_id, dve->m_lineNumber);
    CJobCell* label = dve->FindCell(6);
    ASSERT_NE(label, nullptr);
    label->SetText("before");
    Press(610);  // no template 11: the line stays
    EXPECT_STREQ(label->Text(), "before");
    Press(605);
    EXPECT_STREQ(label->Text(), "Spin");

    SetEnvironmentVariableA("TD_WORK_DIR", hadOld ? old : nullptr);
    _putenv_s("TD_WORK_DIR", hadOld ? old : "");
}
