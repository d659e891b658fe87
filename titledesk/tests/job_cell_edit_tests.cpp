// The cells' editing in the event bar over a recording bar: what each kind puts into
// the bar's controls and what it takes back, and the kinds' showing in the editor.
#include <gtest/gtest.h>
#include <set>
#include "fake_job_host.h"
#include "job/job_effects.h"
#include "job/job_paint.h"

namespace {

// A bar whose controls are maps: every id exists unless listed as missing.
class RecordingBar : public FakeEventBar {
public:
    std::map<int, bool> checked;
    // checkedEver keeps an id even after it is unchecked again, so a test can catch a control that
    // was touched only for a moment. Ids put in missing make HasControl answer false.
    std::set<int> checkedEver, missing;
    std::map<int, int> selection;
    std::vector<int> focused;
    struct Positioner { int id, code; int32_t value; };
    std::vector<Positioner> positioner;
    std::vector<std::pair<int, int>> palettes, types;
    bool attached = true;
    // Handed out by PaletteOffset; the variant cell adds it to the index of the checked palette
    // button.
    int offset = 0;

    bool HasControl(int id) override { return !missing.count(id); }
    void ControlText(int id, char* text, size_t size) override
    {
        // Looking up an id that was never set creates an empty text, so an untouched control reads
        // as blank. Longer texts are cut to the caller's buffer.
        snprintf(text, size, "%s", texts[id].c_str());
    }
    bool IsChecked(int id) override { return checked[id]; }
    void CheckControl(int id, bool on) override
    {
        checked[id] = on;
        if (on)
            checkedEver.insert(id);
    }
    void FocusControl(int id) override { focused.push_back(id); }
    // An untouched list must answer -1, since index 0 is a real entry (the cut) and the map's
    // default would pass for that choice.
    int ListSelection(int id) override { return selection.count(id) ? selection[id] : -1; }
    void SetListSelection(int id, int index) override
    {
        selection[id] = index;
        // Only the effect list 5727 has names to show for an index; for another list, or for -1,
        // the text becomes blank.
        texts[id] = index >= 0 && id == 5727 ? kJobEffectNames[index] : "";
    }
    void SelectListEntry(int id, const char* text) override
    {
        // The base class gets the call too, and the copy into texts lets a later ControlText read
        // the entry just selected.
        FakeEventBar::SelectListEntry(id, text);
        texts[id] = text;
    }
    void PositionerMessage(int id, int code, const void* value) override
    {
        // Code 0x804 is recorded as 0 without reading its value; for every other code the pointer
        // must lead to an int32_t.
        positioner.push_back({id, code, code == 0x804 ? 0 : *static_cast<const int32_t*>(value)});
    }
    bool PageAttached() override { return attached; }
    int PaletteOffset() override { return offset; }
    void ResetPalette(int page, int kind) override { palettes.push_back({page, kind}); }
    void ShowEventType(int page, int kind) override { types.push_back({page, kind}); }
};

struct CellFixture : ::testing::Test {
    FakeJobHost h;
    RecordingBar bar;
    CJobEvent* event = nullptr;
    void SetUp() override
    {
        h.bar = &bar;
        event = new CJobEvent(3, 0);
        h.head = event;
    }
    void TearDown() override
    {
        // The events go while the bar is still connected; only then is the pointer to the
        // fixture's own bar dropped.
        DeleteJobEvents(h);
        h.bar = nullptr;
    }
    CJobAction* Header() { return event->m_firstLine; }
    CJobAction* Line(int n)
    {
        // Searches by the stored line number, not by position, and gives nullptr when no line
        // carries it.
        for (CJobAction* a = event->m_firstLine; a; a = a->m_next)
            if (a->m_lineNumber == n)
                return a;
        return nullptr;
    }
    // The cast is unchecked: the caller must pair the cell id with the right class, for example 5
    // with CSizeCell or 2 with CEffectCell.
    template <class T> T* Cell(CJobAction* line, int id) { return static_cast<T*>(line->FindCell(id)); }
    // A new line of a kind at the end of the event.
    CJobAction* Add(int kind)
    {
        // The line is linked in by hand and numbered one past the last, which keeps the numbers
        // consecutive and lets Line find it.
        CJobAction* last = event->LastLine();
        CJobAction* a = CreateJobAction(event, last->m_lineNumber + 1, event->m_id, kind);
        last->m_next = a;
        return a;
    }
};

}  // namespace

TEST_F(CellFixture, SizeOutsideOneToFiveIsTakenAsOne)
{
    CSizeCell* size = Cell<CSizeCell>(Line(2), 5);
    ASSERT_TRUE(size);
    const struct { const char* text; int32_t value; bool changed; } cases[] = {
        {"3", 3, true}, {"0", 1, false}, {"6", 1, false}, {"5", 5, true}, {"-2", 1, false},
    };
    for (const auto& c : cases) {
        // Each round starts from an unmarked 1. The refused texts "0", "6" and "-2" fall back to
        // 1, which equals the old value, so the cell must not count as changed.
        size->m_value = 1;
        size->m_head.changed = 0;
        bar.texts[5790] = c.text;
        size->TakeFromBar(1);
        EXPECT_EQ(size->m_value, c.value) << c.text;
        EXPECT_EQ(size->Changed(), c.changed) << c.text;
    }
    // Shown: the positioner is set only when the edit differs.
    bar.texts[5790] = "5";
    // The edit 5790 says 5 and the cell holds 2, so one message goes to the positioner 5789. Once
    // the edit says 2, a second show must add none.
    size->m_value = 2;
    size->ShowInBar(1);
    ASSERT_EQ(bar.positioner.size(), 1u);
    EXPECT_EQ(bar.positioner[0].id, 5789);
    EXPECT_EQ(bar.positioner[0].value, 2);
    bar.texts[5790] = "2";
    size->ShowInBar(1);
    EXPECT_EQ(bar.positioner.size(), 1u);
}

TEST_F(CellFixture, LabelTypedSetsTheEnteredWordAndBlankModesShowNothing)
{
    CLabelCell* label = Cell<CLabelCell>(Line(2), 6);
    bar.texts[5728] = "Opening";
    label->TakeFromBar(1);
    EXPECT_STREQ(label->Label(), "Opening");
    EXPECT_EQ(label->m_labelEntered, 1);
    EXPECT_TRUE(label->Changed());
    bar.texts[5728] = "";
    label->TakeFromBar(1);
    EXPECT_EQ(label->m_labelEntered, 0);

    // Written straight into the cell, past TakeFromBar, to test showing alone: mode 1 shows and
    // enables the text, mode 2 blanks and disables it.
    snprintf(label->m_label, sizeof label->m_label, "Kept");
    label->ShowInBar(1);
    EXPECT_EQ(bar.texts[5728], "Kept");
    EXPECT_TRUE(bar.enabled[5728]);
    label->ShowInBar(2);
    EXPECT_EQ(bar.texts[5728], "");
    EXPECT_FALSE(bar.enabled[5728]);
    // With find on, even mode 1 shows a blank label although the cell still holds "Kept".
    bar.find = true;
    label->ShowInBar(1);
    EXPECT_EQ(bar.texts[5728], "");
    // A typed label longer than the cell keeps takes 178 characters.
    bar.find = false;
    bar.texts[5728] = std::string(300, 'x');
    label->TakeFromBar(1);
    EXPECT_EQ(strlen(label->Label()), 178u);
}

TEST_F(CellFixture, EffectConversionRules)
{
    // Line 2 is a layout line; a comment choice there is refused, further down kept.
    CJobAction* layout3 = Add(14);
    // old is the cell's value before the choice, choice the index selected in list 5727, and value
    // what the cell must hold afterwards.
    struct Case { const char* what; CJobAction* line; int32_t old; int choice; int32_t value; bool message; };
    const int cut = 0, comment = 8, hw = 7, dissolve = 4;
    // A roll page shows the "CG Effect" entry.
    const int32_t roll = JobEffectValueOfKind(kEffectRoll);
    layout3->m_pageEventType = 1;
    const Case cases[] = {
        {"comment on line 2", Line(2), 0, comment, 0, true},
        {"comment on line 3", layout3, 0, comment, comment, false},
        {"roll chosen cut", layout3, roll, cut, roll, false},
        {"transition to another", Line(2), 0, dissolve, dissolve, false},
        {"transition to hw effect", Line(2), 0, hw, 0, true},
    };
    for (const Case& c : cases) {
        CEffectCell* effect = Cell<CEffectCell>(c.line, 2);
        effect->m_value = c.old;
        effect->m_head.changed = 0;
        h.messages.clear();
        bar.selection[5727] = c.choice;
        effect->TakeFromBar(1);
        EXPECT_EQ(effect->m_value, c.value) << c.what;
        EXPECT_EQ(h.messages.size(), c.message ? 1u : 0u) << c.what;
        if (c.message)
            EXPECT_EQ(h.messages[0], "Invalid Conversion") << c.what;
    }
    // A transition line offered a DVE effect refuses with the message; a DVE line
    // keeps its DVE class whatever is chosen.
    CEffectCell* effect = Cell<CEffectCell>(Line(2), 2);
    effect->m_value = 0;
    // The last row of the table left an "Invalid Conversion" behind; without this the check for no
    // messages at the end would fail.
    h.messages.clear();
    CJobAction* dve = Add(12);
    CEffectCell* dveEffect = Cell<CEffectCell>(dve, 2);
    // Read before the choice, because the class comes from creating the line and not from this
    // test. Choosing Wipe must leave it as it was, without a message.
    const int32_t dveClass = dveEffect->m_value;
    EXPECT_EQ(JobEffectKindOfLine(dve), kEffectDve);
    bar.selection[5727] = 1;  // Wipe
    dveEffect->TakeFromBar(1);
    EXPECT_EQ(dveEffect->m_value, dveClass);
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(CellFixture, EffectShownSelectsItsEntryOrNothing)
{
    CEffectCell* effect = Cell<CEffectCell>(Line(2), 2);
    effect->m_value = 8;
    effect->ShowInBar(1);
    EXPECT_EQ(bar.listEntries[5727], "Comment");
    effect->ShowInBar(2);
    EXPECT_EQ(bar.selection[5727], -1);
}

TEST_F(CellFixture, VariantShownAndTaken)
{
    CJobAction* line = Line(2);
    CEffectCell* effect = Cell<CEffectCell>(line, 2);
    CVariantCell* variant = Cell<CVariantCell>(line, 3);
    // Louvre offers no variant 7: the first offered code is shown.
    effect->m_value = JobEffectValueOfKind(kEffectLouvre);
    // Showing also repairs the cell: the code that is not offered is replaced in m_value itself,
    // and button 600 plus the new code is checked, here 600 + 0.
    variant->m_value = 7;
    variant->ShowInBar(1);
    EXPECT_EQ(variant->m_value, 0);
    EXPECT_TRUE(bar.checked[600]);
    EXPECT_FALSE(bar.checked[607]);
    // Push offers 1, 3, 9, 11: variant 2 moves to 1.
    effect->m_value = JobEffectValueOfKind(kEffectPush);
    variant->m_value = 2;
    variant->ShowInBar(1);
    EXPECT_EQ(variant->m_value, 1);
    // Cut takes the palette button into the 0x60 band.
    effect->m_value = 0;
    // 96 is 0x60, the start of the band. Button 601 has index 1, so the taken value is 96 + 1 =
    // 97.
    variant->m_value = 96;
    // Earlier shows left palette buttons checked; with more than one down, the taken index would
    // not be certain to come from 601.
    bar.checked.clear();
    bar.checked[601] = true;
    variant->TakeFromBar(1);
    EXPECT_EQ(variant->m_value, 97);
    // A DVE line on the 0x40 page takes k + 64.
    CJobAction* dve = Add(12);
    CVariantCell* dveVariant = Cell<CVariantCell>(dve, 3);
    bar.offset = 64;
    bar.checked.clear();
    // Index 605 - 600 = 5 plus the page offset 64 gives 69.
    bar.checked[605] = true;
    dveVariant->TakeFromBar(1);
    EXPECT_EQ(dveVariant->m_value, 69);
    // A negative code unchecks the palette.
    variant->m_value = -1;
    variant->ShowInBar(1);
    for (int i = 600; i < 632; ++i)
        EXPECT_FALSE(bar.checked[i]) << i;
}

TEST_F(CellFixture, FramesRoundToTheStepAndConfigureThePositionerOnce)
{
    CFramesCell* frames = Cell<CFramesCell>(Line(2), 4);
    // With a step of 5, 23 goes down to 20, but 3 goes up to 5 rather than down to 0: a typed
    // length below one step becomes one step. Only a typed 0 stays 0.
    frames->m_step = 5;
    const struct { const char* typed; int32_t frames; } cases[] = {
        {"23", 20}, {"3", 5}, {"5", 5}, {"30", 30}, {"0", 0},
    };
    for (const auto& c : cases) {
        bar.texts[5760] = c.typed;
        frames->TakeFromBar(1);
        EXPECT_EQ(frames->m_frames, c.frames) << c.typed;
    }
    // This flag is global and outlives a test, so it is set here to force the one-time
    // configuration whatever ran before.
    g_jobFramesPositionerUnconfigured = true;
    bar.positioner.clear();
    frames->m_speedMode = 1;
    frames->m_frames = 40;
    // Differs from the 40 frames held, so the value message 0x600 must follow the configuration
    // messages and the step.
    bar.texts[5760] = "0";
    frames->ShowInBar(1);
    EXPECT_EQ(frames->m_speedMode, 0);
    ASSERT_EQ(bar.positioner.size(), 4u);
    EXPECT_EQ(bar.positioner[0].code, 0x1002);
    EXPECT_EQ(bar.positioner[0].value, 9999999);
    EXPECT_EQ(bar.positioner[1].code, 0x804);
    EXPECT_EQ(bar.positioner[2].code, 0x1004);
    EXPECT_EQ(bar.positioner[2].value, 5);
    EXPECT_EQ(bar.positioner[3].code, 0x600);
    EXPECT_EQ(bar.positioner[3].value, 40);
    bar.positioner.clear();
    bar.texts[5760] = "40";
    frames->ShowInBar(1);
    ASSERT_EQ(bar.positioner.size(), 1u);  // configured once; value already shown
    // The step message 0x1004 is sent at each show while the page is attached; 0x1002 and 0x804
    // belong to the one-time part, and 0x600 is left out as the edit already reads 40.
    EXPECT_EQ(bar.positioner[0].code, 0x1004);
    // Without the page attached the positioner is left alone.
    bar.attached = false;
    bar.positioner.clear();
    frames->ShowInBar(1);
    EXPECT_TRUE(bar.positioner.empty());
}

TEST_F(CellFixture, TriggerMenuSetsTheValueWithoutMarkingTheCell)
{
    CTriggerCell* trigger = Cell<CTriggerCell>(Header(), 23);
    trigger->m_value = 0;
    trigger->m_head.changed = 0;
    // Command 3 stores 2 and selects the matching entry in list 257 at once, yet leaves the
    // changed mark clear. The later command 9 is outside the menu's range and leaves the 2 alone.
    trigger->OnCommand(3);
    EXPECT_EQ(trigger->m_value, 2);
    EXPECT_FALSE(trigger->Changed());
    EXPECT_EQ(bar.listEntries[257], "GPI Trigger");
    trigger->OnCommand(9);
    EXPECT_EQ(trigger->m_value, 2);
}

TEST_F(CellFixture, InsertEditWithoutLogoShowsTheMessageAndChangesNothing)
{
    CInsertCell* insert = Cell<CInsertCell>(Header(), 27);
    insert->m_value = 2;
    insert->m_head.changed = 0;
    // Both marks are cleared, the cell's and the line's, because the refused edit must set
    // neither.
    Header()->m_changed = 0;
    insert->OnCommand(105);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "You must first select a logo");
    EXPECT_EQ(insert->m_value, 2);
    EXPECT_FALSE(insert->Changed());
    EXPECT_EQ(Header()->m_changed, 0);
}

TEST_F(CellFixture, StoredChoicesOutsideTheirGroupNameNoControl)
{
    CInsertCell* insert = Cell<CInsertCell>(Header(), 27);
    CStorageCell* storage = Cell<CStorageCell>(Line(2), 22);
    // Each group has three buttons, for values 0 to 2. Added unchecked to the first id, -1 would
    // reach 5440 and 3 would reach 5444, controls that belong to neither group.
    for (int32_t v : {-1, 7, 3}) {
        bar.checkedEver.clear();
        insert->m_value = v;
        insert->ShowInBar(1);
        storage->m_value = v;
        storage->ShowInBar(1);
        storage->Activate();
        insert->Activate();
        for (int id : bar.checkedEver) {
            EXPECT_TRUE((id >= 5441 && id <= 5443) || (id >= 5430 && id <= 5432)) << v << " checked " << id;
        }
        EXPECT_TRUE(bar.checked[5441]) << v;
        EXPECT_TRUE(bar.checked[5430]) << v;
        EXPECT_EQ(insert->m_value, 0) << v;   // activation puts the insert in range
    }
}

TEST_F(CellFixture, ChannelButtonsFollowTheChannelCount)
{
    CChannelCell* channel = Cell<CChannelCell>(Line(2), 26);
    channel->m_value = 0;
    h.channels = 2;
    channel->ShowInBar(1);
    EXPECT_TRUE(bar.checked[5422]);
    EXPECT_FALSE(bar.enabled[5424]);
    // The second button is not touched at all by the show, neither enabled nor disabled; only the
    // third, 5424, is switched off for two channels.
    EXPECT_EQ(bar.enabled.count(5423), 0u);
    // The recording bar does not release the other buttons of a group, so the old choice has to be
    // unchecked by hand. Button 5423 then reads back as 2, not 1.
    bar.checked[5422] = false;
    bar.checked[5423] = true;
    channel->TakeFromBar(1);
    EXPECT_EQ(channel->m_value, 2);
}

TEST_F(CellFixture, ExpandClickTogglesTheEventAndRebuildsTheStrip)
{
    CExpandCell* expand = Cell<CExpandCell>(Header(), 11);
    expand->m_value = 0;
    event->m_expanded = 0;
    // The pane has to be open for the click to reach it; the single repaint at the end shows that
    // the strip was redrawn once, not once per changed field.
    h.paneOpen = true;
    h.pane.top = 5;  // beyond what the rows allow
    expand->Activate();
    EXPECT_EQ(expand->m_value, 1);
    EXPECT_EQ(event->m_expanded, 1);
    EXPECT_TRUE(expand->Changed());
    EXPECT_EQ(h.pane.repaints, 1);
}

TEST_F(CellFixture, CommentShowsItsTypeAndList)
{
    CJobAction* comment = Add(10);
    CCommentCell* cell = Cell<CCommentCell>(comment, 12);
    snprintf(cell->m_text, sizeof cell->m_text, "note");
    cell->ShowInBar(1);
    EXPECT_EQ(bar.texts[5728], "note");
    EXPECT_EQ(bar.listEntries[5727], "Comment");
    ASSERT_FALSE(bar.types.empty());
    // The comment cell asks for page 4 with kind 0 whenever it is shown; the last recorded pair is
    // compared, so earlier calls do not matter.
    EXPECT_EQ(bar.types.back(), std::make_pair(4, 0));
    bar.texts[5728] = "changed";
    cell->TakeFromBar(1);
    EXPECT_STREQ(cell->m_text, "changed");
    EXPECT_TRUE(cell->Changed());
}

// The kinds' showing in the editor: which controls each enables.
TEST_F(CellFixture, ShowInEditorControlTable)
{
    // page and version are put into the host before the line is shown; expect lists only the
    // controls whose state matters for that row. Rows three and four differ in version alone: 5200
    // turns off 5727, 5790 and 5737 but leaves 5760 on.
    struct Case { int kind; bool page; int version; std::map<int, bool> expect; };
    const Case cases[] = {
        {15, false, 5100, {{5727, false}, {257, true}, {5441, true}, {5450, false}}},
        {15, true, 5100, {{5790, true}, {5760, false}, {5737, false}}},
        {14, true, 5100, {{5727, true}, {257, false}, {5441, false}, {5790, true}, {5760, true}, {5737, true}}},
        {14, true, 5200, {{5727, false}, {5790, false}, {5737, false}, {5760, true}}},
        {12, true, 5100, {{5727, true}, {5790, false}, {5737, false}}},
        {13, true, 5100, {{5737, true}, {5760, false}}},
        {10, false, 5100, {{5727, true}, {5441, false}, {5450, false}}},
    };
    for (const Case& c : cases) {
        // Header and layout line exist already and are reused; each other kind is added, so the
        // event grows as the table runs.
        CJobAction* line = c.kind == 15 ? Header() : c.kind == 14 ? Line(2) : Add(c.kind);
        bar.enabled.clear();
        h.editorPage = c.page;
        h.version = c.version;
        line->ShowInEditor(1);
        for (const auto& [id, on] : c.expect) {
            // The presence check must come first: reading enabled[id] would create a false entry,
            // and a control nobody touched would pass as disabled.
            ASSERT_TRUE(bar.enabled.count(id)) << c.kind << " control " << id;
            EXPECT_EQ(bar.enabled[id], on) << c.kind << " control " << id << " page " << c.page;
        }
        if (!c.page)
            EXPECT_EQ(bar.enabled.count(5790), 0u) << c.kind;
        EXPECT_EQ(bar.recordKey, line->DataKey());
    }
    // A header whose insert is a logo enables "Logo"; the time fields follow the trigger.
    Cell<CInsertCell>(Header(), 27)->m_value = 2;
    Cell<CTriggerCell>(Header(), 23)->m_value = 0;
    Header()->ShowInEditor(1);
    EXPECT_TRUE(bar.enabled[5450]);
    Line(2)->ShowInEditor(1);
    EXPECT_FALSE(bar.enabled[5721]);
    Cell<CTriggerCell>(Header(), 23)->m_value = 1;
    Line(2)->ShowInEditor(1);
    EXPECT_TRUE(bar.enabled[5721]);
    // DVE lines reset the palette for their variant.
    CJobAction* dve = Add(12);
    bar.palettes.clear();
    dve->ShowInEditor(1);
    ASSERT_FALSE(bar.palettes.empty());
    EXPECT_EQ(bar.palettes.back(), std::make_pair(int(Cell<CVariantCell>(dve, 3)->m_value), 0));
}

namespace {

// Records the insert cell's calls into the program.
class InsertHost : public FakeJobHost {
public:
    // One log for all the overrides below, so a single comparison proves the order of calls across
    // the different program parts.
    std::vector<std::string> calls;
    std::string requestPath, chosen = "C:\\logos\\a.bmp";
    bool choose = true;
    bool ChooseFile(char* path, size_t size, const char* settings) override
    {
        // Logged before the answer is decided, so a cancelled choice appears too. On cancel the
        // caller's path buffer is left untouched.
        calls.push_back(std::string("choose ") + settings);
        if (choose)
            snprintf(path, size, "%s", chosen.c_str());
        return choose;
    }
    void OutputStoreImage(int command, int, void* request) override
    {
        calls.push_back("store " + std::to_string(command));
        // The logo path is read as a terminated string 908 bytes into the request, and copied so
        // that it stays readable after the call returns.
        requestPath = static_cast<const char*>(request) + 908;
    }
    void EffectsDialogCommand(bool main, int command, uintptr_t argument) override
    {
        // A "+" stands for a nonzero argument; its value is not logged, so tests can compare the
        // calls without knowing it.
        calls.push_back((main ? "main " : "effects ") + std::to_string(command) + (argument ? "+" : ""));
    }
    intptr_t VideoProcessorCommand(int command, intptr_t, intptr_t) override
    {
        calls.push_back("jrx " + std::to_string(command));
        return 0;
    }
    void UncheckModeToolButton(int index) override { calls.push_back("button " + std::to_string(index)); }
};

}  // namespace

TEST(InsertCell, LogoChoiceBrowseAndEdit)
{
    InsertHost h;
    RecordingBar bar;
    h.bar = &bar;
    CJobEvent* e = new CJobEvent(1, 0);
    h.head = e;
    CJobAction* header = e->m_firstLine;
    CInsertCell* insert = static_cast<CInsertCell*>(header->FindCell(27));
    // "Logo" from none chooses the file at once.
    insert->m_value = 0;
    insert->m_head.changed = 0;
    insert->OnCommand(104);
    EXPECT_EQ(insert->m_value, 2);
    EXPECT_TRUE(insert->Changed());
    ASSERT_NE(header->m_pageName, nullptr);
    EXPECT_STREQ(static_cast<const char*>(header->m_pageName), "C:\\logos\\a.bmp");
    EXPECT_EQ(h.calls, std::vector<std::string>{"choose LogoInsert.ini"});
    // A cancelled browse keeps the path.
    h.calls.clear();
    // The choice now fails, and the path stored by command 104 must survive the browse of command
    // 101.
    h.choose = false;
    insert->OnCommand(101);
    EXPECT_STREQ(static_cast<const char*>(header->m_pageName), "C:\\logos\\a.bmp");
    // Edit puts the logo out and runs the effects window over it.
    h.calls.clear();
    insert->OnCommand(105);
    EXPECT_EQ(h.requestPath, "C:\\logos\\a.bmp");
    // The image is stored before the effects window gets its first 881, which carries an argument;
    // the second 881 comes without one after the main command 3099, and 879 closes both halves.
    const std::vector<std::string> expected = {"store 24", "effects 881+", "effects 879", "jrx 24", "main 3099+",
                                               "effects 881",  "button 18",    "effects 879"};
    EXPECT_EQ(h.calls, expected);
    // "DVE" drops the logo path.
    insert->OnCommand(103);
    EXPECT_EQ(insert->m_value, 1);
    EXPECT_EQ(header->m_pageName, nullptr);
    // The events are deleted while the bar is still connected, in the same order as the fixture's
    // TearDown.
    DeleteJobEvents(h);
    h.bar = nullptr;
}
