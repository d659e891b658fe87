// The attribute menus, the style buttons and the forwarded keys: what each
// command changes in text and object mode, the ends of the settings' lists,
// the shape list's end, and what reaches the key dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "edit/attribute_commands.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_fixture.h"
#include "engine_settings.h"
#include "font_table.h"
#include "layout_ops.h"

using namespace pagetest;

namespace {

// Runs menu, button and key commands against a small page and checks both the records they change
// and the calls they make. The fixture swaps the editor's hooks for lambdas that capture nothing,
// so what they see is gathered in one file-level log, which SetUp empties before a test and the
// tests clear between steps. Some log members work the other way: undoSteps, proportional and
// nameText are set by a test and handed back by the hooks as answers. A handler returning 1 has
// recognised its command, even when nothing changed; 0 means the number is not its own.
struct Log {
    std::vector<std::tuple<int, int, int>> dispatched;  // code, redraw, undo
    std::vector<int> menus;                             // button ids
    std::vector<int> refreshed;                         // masks
    int snapshots = 0;
    int undoSteps = 0;
    int proportional = 0;
    const char* nameText = nullptr;
};
Log g_log;

class Attributes : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_log = Log{};
        savedHooks = EditCommandHooksGet();
        savedSwitch = EditModeSwitchHooksGet();
        savedUpdate = EditUpdateHooksGet();
        // The 6 lists of 16 values are saved as one block of 96, because preset() overwrites a
        // whole list in the shared settings.
        savedPresets = std::vector<int32_t>(&CgSettings().presets[0][0], &CgSettings().presets[0][0] + 6 * 16);
        savedFonts = CgSwitches().fontCount;
        EditCommandHooks& h = EditCommandHooksGet();
        h.dispatchKey = [](int c, int r, int u) { g_log.dispatched.emplace_back(c, r, u); };
        h.undoStepCount = [] { return g_log.undoSteps; };
        h.styleButtonMenu = [](void*, int id) { g_log.menus.push_back(id); };
        h.proportionalChecked = [] { return g_log.proportional; };
        // Item 3 alone has a text, and only once a test sets nameText; the length 0 stands for an
        // item without one.
        h.nameItemText = [](int index, char* buffer, int size) {
            if (index != 3 || !g_log.nameText) return 0;
            std::strncpy(buffer, g_log.nameText, size_t(size));
            return int(std::strlen(g_log.nameText));
        };
        EditModeSwitchHooksGet().refreshStyleButtons = [](int mask, int) { g_log.refreshed.push_back(mask); };
        EditUpdateHooksGet().undoPushSnapshot = [](LAYOUT_REC*) { ++g_log.snapshots; };
        // This flag lives outside the page and would otherwise carry over from an earlier test.
        EditBackspaceSeen() = 0;
        line("abcdef");
        te->txWidth = 20;
        te->txHeight = 40;
        // One run a character for the first four, one for the rest.
        for (int i = 0; i < 4; ++i) runs.push_back(run(i, 1));
        // The last run holds characters 4 and 5, so for characters 0 to 4 the run index equals the
        // character index.
        runs.push_back(run(4, 2));
        ge = LayoutGetCurrentGE(p);
        LayoutSetCurGE(p, ge);
    }
    void TearDown() override {
        // Hooks, presets and switches are global, so they are put back for later tests. The base
        // teardown comes last because the pick is cleared through p, the fixture's page.
        EditCommandHooksGet() = savedHooks;
        EditModeSwitchHooksGet() = savedSwitch;
        EditUpdateHooksGet() = savedUpdate;
        std::memcpy(&CgSettings().presets[0][0], savedPresets.data(), savedPresets.size() * sizeof(int32_t));
        CgSwitches().fontCount = savedFonts;
        CgSwitches().dbcsMode = 0;
        FontTableSetLeadByteTest(nullptr);
        LayoutClearPickSelect(p);
        EditorTest::TearDown();
    }
    // Fills a list from the front and pads it with -1, which ends it: three values leave entries 3
    // to 15 at -1.
    void preset(int list, std::vector<int32_t> values) {
        int32_t* l = CgSettings().presets[list];
        for (int i = 0; i < 16; ++i) l[i] = i < int(values.size()) ? values[size_t(i)] : -1;
    }
    // Characters 1 to 3 picked.
    void pickMiddle() {
        EditorState& s = CgEditorState();
        s.selStart.elementIndex = s.selEnd.elementIndex = 0;
        s.selStart.charIndex = 1;
        // The end index is exclusive: 4 picks characters 1, 2 and 3, leaving runs 0 and 4 as
        // unpicked neighbours on both sides.
        s.selEnd.charIndex = 4;
        LayoutSetPickSelect(p);
    }
    // Switches the same handlers from the picked characters to the current graphic element ge.
    void objectMode() { p->pInputMode = EDIT_INPUT_OBJECT; }

    std::vector<TE_RECORD*> runs;
    GE_RECORD* ge = nullptr;
    EditCommandHooks savedHooks{};
    EditModeSwitchHooks savedSwitch{};
    EditUpdateHooks savedUpdate{};
    std::vector<int32_t> savedPresets;
    int savedFonts = 0;
};

TEST_F(Attributes, SizeOfThePickedCharactersKeepsTheirProportionWhenAsked) {
    // Sizes are numbered from 9475, so 9477 takes entry 2, the 48.
    preset(PRESET_TEXT_SIZE, {10, 20, 48});
    pickMiddle();
    for (int proportional : {1, 0}) {
        SCOPED_TRACE(proportional);
        // The first round changes the picked runs, so all are put back to 20 x 40 before the
        // second.
        for (TE_RECORD* r : runs) r->txWidth = 20, r->txHeight = 40;
        g_log.proportional = proportional;
        EXPECT_EQ(EditApplySizeCommand(9477, p), 1);
        for (int i = 0; i < 5; ++i) {
            const bool picked = i >= 1 && i <= 3;
            EXPECT_EQ(runs[size_t(i)]->txHeight, picked ? 48 : 40) << i;
            // The width follows the height's ratio: 20 * 48 / 40 = 24. Without the proportional
            // setting it stays 20.
            EXPECT_EQ(runs[size_t(i)]->txWidth, picked && proportional ? 24 : 20) << i;
        }
    }
    // The limits: 2..5000 wide, 5..999 high.
    preset(PRESET_TEXT_SIZE, {1, 3000});
    te->txWidth = 400, te->txHeight = 40;
    for (TE_RECORD* r : runs) r->txWidth = 400, r->txHeight = 40;
    g_log.proportional = 1;
    EditApplySizeCommand(9475, p);
    EXPECT_EQ(runs[1]->txHeight, 5);
    // The width is scaled by the requested height, not the limited one: 400 * 1 / 40 = 10, where
    // the limited 5 would give 50.
    EXPECT_EQ(runs[1]->txWidth, 10);
    for (TE_RECORD* r : runs) r->txWidth = 400, r->txHeight = 40;
    te->txWidth = 400, te->txHeight = 40;
    EditApplySizeCommand(9476, p);
    EXPECT_EQ(runs[1]->txHeight, 999);
    // Here both limits act: the height 3000 is cut to 999, and 400 * 3000 / 40 = 30000 is cut to
    // 5000.
    EXPECT_EQ(runs[1]->txWidth, 5000);
}

// Text and graphics read separate preset lists. They hold equal values here, so a different result
// comes from the limit and not from the list.
TEST_F(Attributes, ShadowAndEdgingAreLimitedForTextButNotForGraphics) {
    preset(PRESET_TEXT_SHADOW, {3, 150});
    preset(PRESET_DRAW_SHADOW, {3, 150});
    preset(PRESET_TEXT_EDGING, {200});
    preset(PRESET_DRAW_EDGING, {200});
    pickMiddle();
    // Draw code 3 belongs to slot button 3, whose refresh mask is bit 2, that is 1 << (3 - 1).
    ge->gCode = 3;
    EXPECT_EQ(EditApplyShadowCommand(9451, p), 1);
    EXPECT_EQ(EditApplyEdgingCommand(9425, p), 1);
    // Shadows are numbered from 9450, so 9451 takes the 150, and edging from 9425, so 9425 takes
    // the 200. Text stops at 99 for both.
    EXPECT_EQ(runs[2]->txShadow, 99);
    EXPECT_EQ(runs[2]->txEdge, 99);
    objectMode();
    EditApplyShadowCommand(9451, p);
    EditApplyEdgingCommand(9425, p);
    // The cast reads the byte as unsigned, since 150 and 200 lie beyond a signed byte's 127.
    EXPECT_EQ(uint8_t(ge->gShdw), 150);
    EXPECT_EQ(uint8_t(ge->gBevl), 200);
    // The style button of the element's slot is refreshed.
    EXPECT_EQ(g_log.refreshed.back(), 1 << 2);
}

// Being past the list's end and being outside the command's range are different results. Size
// command 9480 means entry 5 of a three-value list: it is handled and changes nothing. The numbers
// just outside the ranges, such as 9474 and 9491 for sizes, return 0 from all three handlers.
TEST_F(Attributes, EntriesAtOrPastTheListsEndChangeNothing) {
    struct Case {
        int command;
        bool object;
        int (*handler)(int, LAYOUT_REC*);
    } cases[] = {
        {9480, false, EditApplySizeCommand},   // "TextSize" of 3 values: entry 5
        {9478, false, EditApplySizeCommand},   // entry 3, the -1 itself
        {9455, false, EditApplyShadowCommand},
        {9455, true, EditApplyShadowCommand},
        {9430, true, EditApplyEdgingCommand},
    };
    for (int list : {PRESET_TEXT_SIZE, PRESET_TEXT_SHADOW, PRESET_DRAW_SHADOW, PRESET_DRAW_EDGING}) preset(list, {30, 40, 50});
    pickMiddle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        p->pInputMode = c.object ? EDIT_INPUT_OBJECT : EDIT_INPUT_FREE_TEXT;
        // Whole records are copied and compared as bytes, so a change to any field shows, not just
        // to the one the command is meant for.
        const TE_RECORD before = *runs[2];
        const GE_RECORD geBefore = *ge;
        g_log.refreshed.clear();
        EXPECT_EQ(c.handler(c.command, p), 1);
        EXPECT_EQ(std::memcmp(&before, runs[2], sizeof before), 0);
        EXPECT_EQ(std::memcmp(&geBefore, ge, sizeof geBefore), 0);
        // An ignored entry must not refresh a style button either.
        EXPECT_TRUE(g_log.refreshed.empty());
    }
    // Numbers outside every range are declined.
    for (int c : {9474, 9491, 9449, 9466, 9424, 9441})
        EXPECT_EQ(EditApplySizeCommand(c, p) + EditApplyShadowCommand(c, p) + EditApplyEdgingCommand(c, p), 0) << c;
}

// In object mode the size commands choose what the element is drawn as, not a size. The 0x31 and
// 0xC2 cases together cover the four upper bits of the primitive: "Normal" clears them and keeps
// the low four, while the other commands leave the byte alone.
TEST_F(Attributes, ObjectModeSizeCommandsSetTheDrawCode) {
    struct Case {
        int command;
        uint8_t code, primitive;
        uint8_t wantCode, wantPrimitive;
    } cases[] = {
        {9475, 0, 0x31, 1, 0x01},      // "Normal": a code outside 1..32 becomes 1, mirroring cleared
        {9475, 7, 0xC2, 7, 0x02},
        {9476, 7, 0x31, '>', 0x31},
        {9477, 7, 0x31, 0, 0x31},       // "Background"
        {9478, 7, 0x31, 7, 0x31},       // no meaning in object mode
    };
    objectMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Code and primitive are set anew for every case, since the previous command may have
        // changed both.
        ge->gCode = c.code;
        ge->gPrimitive = c.primitive;
        EXPECT_EQ(EditApplySizeCommand(c.command, p), 1);
        EXPECT_EQ(ge->gCode, c.wantCode);
        EXPECT_EQ(ge->gPrimitive, c.wantPrimitive);
    }
}

TEST_F(Attributes, FontCommandsTakeTheTableFontOrTheShapeListEntry) {
    CgSwitches().fontCount = 20;
    pickMiddle();
    // -3 marks runs the command has not touched; runs 0 and 4 must still hold it afterwards.
    for (TE_RECORD* r : runs) r->txFont = -3;
    // Font commands count from 9500, so this is index 2.
    EXPECT_EQ(EditApplyFontCommand(9502, p), 1);
    // No table: the code of every index is 0, a font of the table.
    EXPECT_EQ(runs[0]->txFont, -3);
    EXPECT_EQ(runs[1]->txFont, 0);
    EXPECT_EQ(runs[3]->txFont, 0);
    EXPECT_EQ(runs[4]->txFont, -3);

    objectMode();
    ge->gPrimitive = 1;
    ge->gImgWord = 0x8107;
    EXPECT_EQ(EditApplyFontCommand(9508, p), 1);  // entry 8: Wedge
    EXPECT_EQ(GePrimitive(ge), 4);
    // Changing the shape clears the low byte of the image word, here 07, and keeps the high byte
    // 81.
    EXPECT_EQ(ge->gImgWord, 0x8100);
    // Entries past the shape list's 14 are still the command's, and change nothing.
    const GE_RECORD before = *ge;
    for (int c : {9514, 9520}) {
        EXPECT_EQ(EditApplyFontCommand(c, p), 1) << c;
        EXPECT_EQ(std::memcmp(&before, ge, sizeof before), 0) << c;
    }
    // The accepted numbers end at 9520 and start at 9500, so the neighbours on both sides are
    // declined.
    EXPECT_EQ(EditApplyFontCommand(9521, p), 0);
    EXPECT_EQ(EditApplyFontCommand(9499, p), 0);
    // The entry after the last shape has kind 0, which closes the list.
    EXPECT_EQ(EditShapeList()[EDIT_SHAPE_COUNT].kind, 0);
}

// A button's slot code is its number plus 1000, so 1003 gives 2003. Applying sends that code to
// the key dispatch; arming stores it in currentStyleButton for later. In text mode a plain click
// applies when the setting is on or characters are picked, and in object mode the tool decides.
TEST_F(Attributes, StyleButtonsArmOrApplyBySettingModeAndTool) {
    struct Case {
        const char* what;
        uint8_t mode;
        int button;
        uint32_t note;
        int renderFlag, picked, tool;
        int armed;        // currentStyleButton afterwards
        int dispatched;   // the code sent, 0 none
    } cases[] = {
        {"mode 0, a draw slot: nothing", 0, 1020, 0, 1, 0, 0, 0, 0},
        {"mode 0, a text slot: armed", 0, 1005, 0, 1, 0, 0, 2005, 0},
        {"text click applies the slot", 1, 1003, 0, 1, 0, 0, 0, 2003},
        {"text Shift-click only arms", 1, 1003, STYLE_NOTE_SHIFT, 1, 0, 0, 2003, 0},
        {"text Control-click only arms", 1, 1003, STYLE_NOTE_CONTROL, 1, 0, 0, 2003, 0},
        {"setting clear, no pick: armed", 1, 1003, 0, 0, 0, 0, 2003, 0},
        {"setting clear, a pick: applied", 1, 1003, 0, 0, 1, 0, 0, 2003},
        {"object, select tool: applied", 4, 1020, 0, 1, 0, TOOL_SELECT, 0, 2020},
        {"object, creating tool: armed", 4, 1020, 0, 1, 0, TOOL_RECTANGLE, 2020, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->pInputMode = c.mode;
        CgSettings().renderFlags[0] = c.renderFlag;
        if (c.picked) LayoutSetPickSelect(p);
        else LayoutClearPickSelect(p);
        CgEditorState().currentTool = c.tool;
        // Zeroed first, so a code found afterwards was armed by this very call, and an applied
        // slot is seen to leave it at 0.
        CgEditorState().currentStyleButton = 0;
        g_log.dispatched.clear();
        EXPECT_EQ(EditStyleButtonCommand(c.button, c.note, p, nullptr), 1);
        EXPECT_EQ(CgEditorState().currentStyleButton, c.armed);
        if (c.dispatched) {
            ASSERT_EQ(g_log.dispatched.size(), 1u);
            // An applied slot is sent without redraw but with undo.
            EXPECT_EQ(g_log.dispatched[0], std::make_tuple(c.dispatched, 0, 1));
        } else {
            EXPECT_TRUE(g_log.dispatched.empty());
        }
    }
    // The keyboard's choice: attributes, colours or the extended style alone.
    p->pInputMode = EDIT_INPUT_FREE_TEXT;
    CgSettings().renderFlags[0] = 1;
    g_log.dispatched.clear();
    for (int how : {int(STYLE_APPLY_ATTRIBUTES), int(STYLE_APPLY_COLOURS), int(STYLE_APPLY_EXTENDED), 3})
        EditApplyStyleSlot(p, nullptr, 1002, 0, how);
    // Four calls give three codes, because the choice 3 is none of the known ones and sends
    // nothing. For slot 2 the codes are 9002, 9102 and 9202, a hundred apart.
    ASSERT_EQ(g_log.dispatched.size(), 3u);
    EXPECT_EQ(std::get<0>(g_log.dispatched[0]), 9002);
    EXPECT_EQ(std::get<0>(g_log.dispatched[1]), 9102);
    EXPECT_EQ(std::get<0>(g_log.dispatched[2]), 9202);
    // A menu request opens the button's menu and applies nothing.
    g_log.dispatched.clear();
    EXPECT_EQ(EditStyleButtonCommand(1007, STYLE_NOTE_MENU, p, nullptr), 1);
    EXPECT_EQ(g_log.menus, std::vector<int>{1007});
    EXPECT_TRUE(g_log.dispatched.empty());
    // Other numbers are not the style buttons'.
    EXPECT_EQ(EditStyleButtonCommand(1033, 0, p, nullptr), 0);
    // 1040 is handled although 1033 is not, so the accepted numbers are not one unbroken range.
    EXPECT_EQ(EditStyleButtonCommand(1040, 0, p, nullptr), 1);
}

TEST_F(Attributes, ForwardedKeysReachTheDispatchByModeAndKind) {
    // Sends one message as the panel would; 0x0102 is WM_CHAR.
    auto key = [&](uint32_t c, uint32_t message = 0x0102) {
        PanelKeyMessage m{nullptr, message, c, 0};
        EditHandlePanelKey(&m, p);
    };
    using D = std::vector<std::tuple<int, int, int>>;
    key('a');
    key(13);
    // A plain character is dispatched without the undo flag, Enter with it.
    EXPECT_EQ(g_log.dispatched, (D{{'a', 1, 0}, {13, 1, 1}}));
    EXPECT_EQ(g_log.snapshots, 2);  // no undo step stored yet: a snapshot each time
    g_log.undoSteps = 3;

    // A Backspace the view did not see go down is dropped; the next after one is entered.
    g_log.dispatched.clear();
    key(8);
    EXPECT_TRUE(g_log.dispatched.empty());
    // The flag covers one Backspace: the first key uses it up, so the second is dropped and a
    // single entry is logged.
    EditBackspaceSeen() = 1;
    key(8);
    key(8);
    EXPECT_EQ(g_log.dispatched, (D{{8, 1, 1}}));
    EXPECT_EQ(EditBackspaceSeen(), 0);

    // A character-map code enters its symbol.
    g_log.dispatched.clear();
    key(0xE805);
    // The symbol is the code's offset from 0xE800, kept in the editor state because the dispatched
    // command carries no number of its own.
    EXPECT_EQ(CgEditorState().chosenSymbol, 5);
    EXPECT_EQ(g_log.dispatched, (D{{CMD_ENTER_SYMBOL, 1, 0}}));

    // Double-byte mode: a lead byte waits for its trail byte.
    CgSwitches().dbcsMode = 1;
    FontTableSetLeadByteTest([](uint8_t b) { return b >= 0x81 && b <= 0x9F ? 1 : 0; });
    g_log.dispatched.clear();
    key(0x82);
    EXPECT_TRUE(g_log.dispatched.empty());
    key(0xA0);
    key('x');
    // The pair is joined with the lead byte on top, 0x82 * 256 + 0xA0 = 0x82A0. The 'x' then
    // arrives alone, which shows that the held byte was used up.
    EXPECT_EQ(g_log.dispatched, (D{{0x82A0, 1, 0}, {'x', 1, 0}}));
    CgSwitches().dbcsMode = 0;

    // Object mode: every code goes as it is; Enter refreshes the element's slot button.
    objectMode();
    ge->gCode = 3;
    g_log.dispatched.clear();
    g_log.refreshed.clear();
    g_log.snapshots = 0;
    // With no undo step stored, text mode would take a snapshot at this key; object mode must not.
    g_log.undoSteps = 0;
    key(13);
    // Enter carries no undo flag here, unlike in text mode.
    EXPECT_EQ(g_log.dispatched, (D{{13, 1, 0}}));
    EXPECT_EQ(g_log.refreshed, std::vector<int>{1 << 2});
    EXPECT_EQ(g_log.snapshots, 0);

    // Input mode 0 takes no keys, so nothing may reach the dispatch.
    p->pInputMode = 0;
    g_log.dispatched.clear();
    key('a');
    EXPECT_TRUE(g_log.dispatched.empty());
}

TEST_F(Attributes, ANewsEditNameIsTypedIntoTheLine) {
    g_log.nameText = "Smith";
    // Name commands count from 9300, so 9303 asks the hook for item 3.
    EXPECT_EQ(EditInsertNewsEditName(9303, p), 1);
    TE_RECORD* line = LayoutCurTE(p);
    ASSERT_NE(line, nullptr);
    std::string text;
    // Reading stops at the character code 0 that TEGetCharAt gives past the text. The name alone
    // is expected, with nothing of the fixture's "abcdef" in the current line.
    for (int i = 0; uint16_t c = TEGetCharAt(p, line, i); ++i) text += char(c);
    EXPECT_EQ(text, "Smith");
    // An item without text changes nothing and is still handled.
    EXPECT_EQ(EditInsertNewsEditName(9304, p), 1);
    // Still the five letters of "Smith".
    EXPECT_EQ(LayoutCountChars(p), 5);
    EXPECT_EQ(EditInsertNewsEditName(9420, p), 0);
}

}  // namespace
