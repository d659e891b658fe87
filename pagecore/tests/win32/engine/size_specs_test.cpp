// The "Size && Attributes" page over the current page, inside the host harness.
#include <gtest/gtest.h>

#include <utility>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "edit/attribute_commands.h"
#include "edit/text_entry_input.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"
#include "window/specs/size_page.h"
#include "window/strings.h"
#include "window/view/view_update.h"

using namespace harness;

namespace {

// Hosts the specs page as a modeless dialog over a running engine. Tests change the page's records
// directly, call reload() to bring them into the controls, then act on a control and check what
// was stored. Records are often fetched again after a command instead of trusting the pointer
// taken in SetUp.
class SizeSpecs : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(ControlLibrariesAcquire(), 1);
        UndoStoreReset(engine->windows().main());
        // Copied before the aspect is overridden, so TearDown can put back the settings the engine
        // had.
        saved = CgSettings();
        CgSettings().pixelAspect = 1.0;
        EditSetMode(1);
        LayoutClearPickSelect(page);
        te = EditGetCaretTE(page);
        ASSERT_NE(te, nullptr);
        host = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(11092),
                                  engine->windows().main(),
                                  reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(PageTypeSpecsProc)), 0);
        ASSERT_NE(host, nullptr);
        DrainMessages();
        ASSERT_NE(TypeSpecsPage().textForm, nullptr);
        ASSERT_NE(TypeSpecsPage().graphicForm, nullptr);
    }
    void TearDown() override {
        // The handle is null when a test has destroyed the dialog itself. Otherwise the dialog
        // goes first, while the control libraries and the engine are still there.
        if (host) DestroyWindow(host);
        LayoutClearPickSelect(page);
        EditSetMode(1);
        CgSettings() = saved;
        ControlLibrariesRelease();
        engine.reset();
        CgReleaseCustomControls();
    }
    // Looked up on each use, since the current form changes between text and graphic with the
    // mode.
    HWND form() { return static_cast<HWND>(TypeSpecsCurrentForm()); }
    // Sends the notification synchronously, so its effects can be checked on return. The control
    // handle in lParam is 0, and the id and code alone identify the event.
    void command(int id, int code = 0) { SendMessageA(form(), WM_COMMAND, MAKEWPARAM(id, code), 0); }
    void reload() { command(1215); }
    // The number itself travels in lParam here, while i16() and dbl() pass the address of a local
    // for the control to fill. That local starts at 0, which is also what a missing control would
    // yield.
    void setI16(int id, int16_t v) { SendDlgItemMessageA(form(), id, 0x521, 0x1400, LPARAM(v)); }
    int16_t i16(int id) {
        int16_t v = 0;
        SendDlgItemMessageA(form(), id, 0x520, 0x400, LPARAM(&v));
        return v;
    }
    double dbl(int id) {
        double v = 0;
        SendDlgItemMessageA(form(), id, 0x520, 0x900, LPARAM(&v));
        return v;
    }
    // CB_SETCURSEL doesn't notify the parent, so the close-up notice a user's choice would cause
    // is sent by hand.
    void choose(int combo, int item) {
        SendDlgItemMessageA(form(), combo, CB_SETCURSEL, WPARAM(item), 0);
        command(combo, CBN_CLOSEUP);
    }
    int chosen(int combo) { return int(SendDlgItemMessageA(form(), combo, CB_GETCURSEL, 0, 0)); }
    // CheckDlgButton sends no click either. The box is flipped before the notice goes out, so the
    // handler finds the new state as it would after a real click.
    void toggle(int id) {
        CheckDlgButton(form(), id, IsDlgButtonChecked(form(), id) ? BST_UNCHECKED : BST_CHECKED);
        command(id, BN_CLICKED);
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
    HWND host = nullptr;
    EngineSettings saved{};
};

}  // namespace

TEST_F(SizeSpecs, ConstrainShowsTheWidthAsAPercentageOfTheHeight) {
    te->txHeight = 40;
    te->txWidth = 40;
    TypeSpecsPage().constrain = 0;
    reload();
    EXPECT_DOUBLE_EQ(dbl(1530), 40.0);
    const double want[3] = {100.0, 40.0, 100.0};
    // Starting unconstrained, the three clicks switch to percentage, back and to percentage again:
    // 40 / 40 * 100 = 100, then the plain 40, then 100. Only the display changes, as the stored
    // width is checked each time.
    for (double w : want) {
        toggle(1672);
        EXPECT_NEAR(dbl(1530), w, 1e-9);
        EXPECT_EQ(EditGetCaretTE(page)->txWidth, 40) << "the width itself stays";
    }
}

// Each positioner of the text form shows its value in its own field beside the label.
TEST_F(SizeSpecs, HeightAndWidthShowTheirValuesInFields) {
    te->txHeight = 40;
    te->txWidth = 36;
    TypeSpecsPage().constrain = 0;
    reload();
    for (const auto& [id, text] : {std::pair<int, const char*>{1540, "40"}, {1530, "36"}}) {
        // A positioner's field has the id one above its own, so 1540 shows its value in 1541 and
        // 1530 in 1531.
        HWND field = GetDlgItem(form(), id + 1);
        ASSERT_NE(field, nullptr) << id;
        char shown[32] = {};
        GetWindowTextA(field, shown, sizeof shown);
        EXPECT_STREQ(shown, text) << id;
        // Tests the field's own style bit, which doesn't depend on whether its parent windows are
        // shown.
        EXPECT_TRUE(GetWindowLongA(field, GWL_STYLE) & WS_VISIBLE) << id;
    }
}

TEST_F(SizeSpecs, AZeroHeightNeverGivesAnInfiniteWidth) {
    for (int constrain : {1, 0}) {
        te = EditGetCaretTE(page);
        // Width as a percentage of height would be 40 / 0 here. Both settings of the box are
        // tried, and the value must be finite in the control and within 0 to 999 in the record
        // after command 1217.
        te->txHeight = 0;
        te->txWidth = 40;
        TypeSpecsPage().constrain = constrain;
        reload();
        EXPECT_TRUE(std::isfinite(dbl(1530))) << constrain;
        command(1217);
        te = EditGetCaretTE(page);
        EXPECT_GE(te->txWidth, 0) << constrain;
        EXPECT_LE(te->txWidth, 999) << constrain;
    }
}

TEST_F(SizeSpecs, TextOnAPathKeepsRotationZero) {
    struct Case { bool onPath; int want; } cases[] = {{true, 0}, {false, 30}};
    for (const Case& c : cases) {
        TE_RECORD* cur = LayoutCurTE(page);
        ASSERT_NE(cur, nullptr);
        // The flag is set in the first round and cleared in the second, so the same entry of 30 is
        // first forced to 0 and then accepted.
        cur->txFlags = uint16_t(c.onPath ? cur->txFlags | TX_GOTEXT : cur->txFlags & ~TX_GOTEXT);
        setI16(1520, 30);
        command(1520, 4);
        EXPECT_EQ(TxAngle(LayoutCurTE(page)), c.want) << c.onPath;
        // The control must follow the record, so a refused angle doesn't stay on show.
        EXPECT_EQ(i16(1520), c.want) << c.onPath;
    }
    LayoutCurTE(page)->txFlags &= uint16_t(~TX_GOTEXT);
}

TEST_F(SizeSpecs, TenEdgesGivesAnElementWithoutEdgeWidthTheWidthTwo) {
    te->txEdge = 0;
    te->txGroupByte &= uint8_t(~TX_LOCALMOD);
    reload();
    // Checks 2073 and clears the rest of the range, but sends no notice, so the click follows
    // separately.
    CheckRadioButton(form(), 2070, 2080, 2073);
    command(2073, BN_CLICKED);
    te = EditGetCaretTE(page);
    // An edge width of 0 would leave the chosen style nothing to draw, so the handler raises it to
    // 2.
    EXPECT_EQ(te->txEdge, 2);
    EXPECT_TRUE(TxNewStyle(te));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form(), 1674))) << "no underline with an extended style";
}

TEST_F(SizeSpecs, SoftShadowsStoreEightPlusTheSoftnessAndDropStoresZero) {
    te->txShdwType = 0;
    reload();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form(), 1590)));
    choose(1508, 3);
    // A stored 15 is 8 plus a softness of 7. The softness control 1590 is enabled for this kind of
    // shadow and disabled while the type is 0.
    EXPECT_EQ(EditGetCaretTE(page)->txShdwType, 15);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form(), 1590)));
    choose(1508, 0);
    EXPECT_EQ(EditGetCaretTE(page)->txShdwType, 0);
    command(1573, BN_CLICKED);
    // Only the low three bits are compared, so other bits of the field may hold anything.
    EXPECT_EQ(EditGetCaretTE(page)->txShdwDir & 7, 3);
}

// A style is refused for a selection over several elements; one line selected whole
// (the pick mark set, both ends in one element) is one element and takes it.
TEST_F(SizeSpecs, AStyleForSeveralPickedElementsIsRefusedAndForOneSelectedLineTaken) {
    const struct {
        const char* what;
        int lastElement;
        bool refused;
    } cases[] = {{"across two elements", 1, true}, {"one line selected", 0, false}};
    for (const auto& c : cases) {
        reload();
        const TE_RECORD before = *te;
        // The pick mark is set in both cases, so the outcome rests on the element index at the
        // selection's end: 1 means two elements and a refusal, 0 a single one.
        LayoutSetPickSelect(page);
        EditorState& s = CgEditorState();
        // The selection ends are faked directly in the shared editor state, so the state is copied
        // whole and put back before the next case.
        const EditorState kept = s;
        s.selStart.elementIndex = 0;
        s.selEnd.elementIndex = c.lastElement;
        // Emptied so that a message from the earlier case can't be taken for this one.
        SetWindowTextA(engine->windows().status(), "");
        CheckRadioButton(form(), 2070, 2080, 2074);
        command(2074, BN_CLICKED);
        char status[256] = {};
        GetWindowTextA(engine->windows().status(), status, sizeof status);
        if (c.refused) {
            // Comparing the whole record shows that a refusal leaves no half-applied style behind.
            EXPECT_EQ(std::memcmp(&before, EditGetCaretTE(page), sizeof before), 0) << c.what;
            EXPECT_STREQ(status, "Multiple rendering styles on one line are not permitted.") << c.what;
            EXPECT_FALSE(IsDlgButtonChecked(form(), 2074)) << "the radio goes back";
        } else {
            EXPECT_STRNE(status, "Multiple rendering styles on one line are not permitted.") << c.what;
            EXPECT_TRUE(IsDlgButtonChecked(form(), 2074)) << c.what;
        }
        s = kept;
        LayoutClearPickSelect(page);
        *EditGetCaretTE(page) = before;
    }
}

// A selection gives each selected character an attribute run of its own: a type
// style, a shadow kind and a height chosen for it reach those runs (the characters
// show them), and with the selection gone the line as a whole keeps them.
TEST_F(SizeSpecs, ChangesForASelectedLineReachItsCharactersRuns) {
    static const uint16_t kText[] = {'H', 'E', 'L', 'L', 'O', 0};
    // The input call takes the address of the text pointer, so a modifiable pointer is needed
    // beside the constant array.
    const uint16_t* text = kText;
    {
        // The scope object lives in a block of its own, so its destructor has run before the line
        // is examined.
        EditUpdateScope b(0);
        TextEntryInput(page, &text, nullptr, 0, nullptr);
    }
    TE_RECORD* line = LayoutCurTE(page);
    ASSERT_NE(line, nullptr);
    TxSetCGroup(line, 0);  // a colour slot: no stored attributes to hand on
    // The selection calls with SEL_TO_CARET and SEL_EXTEND work from the line's caret index:
    // anchored at 0 and extended to 5, it covers the characters 0 to 4 of HELLO.
    line->txIndex = 0;
    EditSetTextSelection(page, 0, 0, SEL_TO_CARET);
    line->txIndex = 5;
    EditSetTextSelection(page, 0, 0, SEL_EXTEND);
    LayoutMergeAttrRuns(page, 1, 0, 5);
    // Without runs the checks below would be looking at the line itself, so the test stops here.
    ASSERT_TRUE(line->txFlags & TX_XLINK) << "the selection made no runs";
    reload();
    CheckRadioButton(form(), 2070, 2080, 2071);
    command(2071, BN_CLICKED);  // Embellished
    SendDlgItemMessageA(form(), 1508, CB_SETCURSEL, 2, 0);
    command(1508, CBN_CLOSEUP);  // Extrude
    setI16(1540, 61);
    command(1540, 4);  // Height, a value change
    for (int i = 0; i < 5; ++i) {
        const TE_RECORD* run = LayoutGetCharAttrRun(page, line, i, 0);
        // A character without a run of its own would give back the line, so the pointers must
        // differ before the values mean anything.
        EXPECT_NE(run, line) << i;
        EXPECT_TRUE(TxNewStyle(run)) << i;
        EXPECT_EQ(run->txShdwType, 2) << i;
        EXPECT_EQ(run->txHeight, 61) << i;
    }
    EditSetTextSelection(page, 0, 0, SEL_CLEAR);
    // Clearing the selection folds the runs, so the line is fetched again before its fields are
    // read.
    line = LayoutCurTE(page);
    EXPECT_FALSE(line->txFlags & TX_XLINK) << "equal runs fold into the line";
    EXPECT_TRUE(TxNewStyle(line));
    EXPECT_EQ(line->txShdwType, 2);
    EXPECT_EQ(line->txHeight, 61);
    reload();
    EXPECT_TRUE(IsDlgButtonChecked(form(), 2071));
}

// Every label, check box and radio of both forms shows its whole text on one line
// (a radio's text beside its circle) and lies inside its form.
TEST_F(SizeSpecs, EveryLabelOfTheFormsShowsItsWholeText) {
    for (HWND f : {static_cast<HWND>(TypeSpecsPage().textForm), static_cast<HWND>(TypeSpecsPage().graphicForm)}) {
        RECT inside{};
        GetClientRect(f, &inside);
        for (HWND c = GetWindow(f, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[32] = {}, text[64] = {};
            GetClassNameA(c, name, sizeof name);
            GetWindowTextA(c, text, sizeof text);
            const LONG style = GetWindowLongA(c, GWL_STYLE);
            // The low four bits of a button's style hold its type. They are compared as one value,
            // since the types are numbers and not separate flags.
            const LONG kind = style & 0x0F;
            const bool button = !_stricmp(name, "Button"), label = !_stricmp(name, "Static");
            if (!text[0] || !(button || label) || (button && kind == BS_GROUPBOX)) continue;
            RECT r{};
            GetWindowRect(c, &r);
            // Converts from screen to form coordinates. The rectangle is passed as two points, its
            // top left and bottom right corners.
            MapWindowPoints(nullptr, f, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.right, inside.right) << text << " reaches past its form";
            HDC dc = GetDC(c);
            // A fresh device context holds the system font, so the control's own font is selected
            // for the width to match what is drawn.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &extent);
            SelectObject(dc, old);
            ReleaseDC(c, dc);
            // Check boxes and radios lose space to their mark, but push buttons and push-like ones
            // do not.
            const bool mark = button && !(style & BS_PUSHLIKE) && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON;
            // With a mark metric of 15, for example, a radio 100 pixels wide leaves 100 - (15 + 4)
            // = 81 for its text.
            const int room = (r.right - r.left) - (mark ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 0);
            EXPECT_LE(extent.cx, room) << "\"" << text << "\" is cut";
        }
    }
}

TEST_F(SizeSpecs, EdgeCombosShowWhatWasChosen) {
    te->txEdgeType = 0;
    reload();
    choose(1509, 3);  // Bevel Out
    // The mask 0x83 takes the low two bits and bit 7. Both bevels have 3 in the low bits, and bit
    // 7 alone tells In, 0x83, from Out, 0x03, so the reload must look at it to show the right
    // item.
    EXPECT_EQ(EditGetCaretTE(page)->txEdgeType & 0x83, 0x03);
    reload();
    EXPECT_EQ(chosen(1509), 3);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form(), 2038)));
    choose(1509, 4);  // Bevel In
    EXPECT_EQ(EditGetCaretTE(page)->txEdgeType & 0x83, 0x83);
    reload();
    EXPECT_EQ(chosen(1509), 4);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form(), 2038))) << "no colour options on an inner bevel";
    // A profile chosen goes into bits 4-6.
    SendDlgItemMessageA(form(), 2039, CB_SETCURSEL, 2, 0);
    // This combo is answered on a selection change, not on the close-up that choose() sends, so
    // its notice is written out.
    command(2039, CBN_SELCHANGE);
    EXPECT_EQ((EditGetCaretTE(page)->txEdgeType >> 4) & 7, 2);
}

TEST_F(SizeSpecs, ObjectModeOffersBevelsAndShadowsByPrimitive) {
    EditSetMode(4);
    page->GEIndex[0] = 0;
    GE_RECORD* ge = LayoutGetCurrentGE(page);
    ASSERT_NE(ge, nullptr);
    LayoutSetCurGE(page, ge);
    // Primitive 2 takes a shadow but no bevels, 3 takes neither, and the others listed take both.
    struct Case { int primitive; bool bevels, shadow; } cases[] = {
        {1, true, true}, {2, false, true}, {3, false, false}, {8, true, true}, {9, true, true}, {12, true, true}};
    for (const Case& c : cases) {
        GESetPrimitive(page, c.primitive, nullptr, ge, 1);
        // Fetched again after the primitive is changed, so the fields below are written to the
        // page's current element.
        ge = LayoutCurGE(page);
        ge->gCode = 1;
        // Each primitive gets a shadow of 5, so a 0 shown for primitive 3 comes from the form and
        // not from an empty record.
        ge->gShdw = 5;
        reload();
        ASSERT_EQ(form(), static_cast<HWND>(TypeSpecsPage().graphicForm));
        for (int id : {1601, 1602, 1603}) EXPECT_EQ(IsWindowEnabled(GetDlgItem(form(), id)) != 0, c.bevels) << c.primitive;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(form(), 1550)) != 0, c.shadow) << c.primitive;
        EXPECT_EQ(i16(1550), c.shadow ? 5 : 0) << c.primitive;
    }
}

TEST_F(SizeSpecs, TheCommandHandlerChoosesTheFormShown) {
    // Reads the form's own visible bit, because IsWindowVisible would also fail when the host
    // dialog is hidden.
    auto visible = [](void* w) { return (GetWindowLongPtrA(static_cast<HWND>(w), GWL_STYLE) & WS_VISIBLE) != 0; };
    ASSERT_NE(CgCommandSeams().showTypeSpecs, nullptr);
    struct Case { int show; bool text, graphic; } cases[] = {{0, false, true}, {1, true, false}};
    for (const Case& c : cases) {
        CgCommandSeams().showTypeSpecs(c.show);
        EXPECT_EQ(visible(TypeSpecsPage().textForm), c.text) << c.show;
        EXPECT_EQ(visible(TypeSpecsPage().graphicForm), c.graphic) << c.show;
    }
}

TEST_F(SizeSpecs, TheModeSwitchShowsTheFormOfTheNewMode) {
    auto visible = [](void* w) { return (GetWindowLongPtrA(static_cast<HWND>(w), GWL_STYLE) & WS_VISIBLE) != 0; };
    page->GEIndex[0] = 0;
    ASSERT_NE(LayoutGetCurrentGE(page), nullptr);
    // Object mode over the current graphic: the graphic form.
    CgCommandSeams().showTypeSpecs(1);  // the text form first
    EditSetMode(4);
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
    // The argument is not the mode to enter: pInputMode is still 4 afterwards. The same call after
    // EditSetMode(1) brings up the text form, so the form follows the mode already set.
    EditSwitchMode(2);
    ASSERT_EQ(page->pInputMode, 4);
    ASSERT_NE(LayoutCurGE(page), nullptr);
    EXPECT_TRUE(visible(TypeSpecsPage().graphicForm));
    EXPECT_FALSE(visible(TypeSpecsPage().textForm));
    // Text mode: the text form.
    EditSetMode(1);
    EditSwitchMode(2);
    EXPECT_TRUE(visible(TypeSpecsPage().textForm));
    EXPECT_FALSE(visible(TypeSpecsPage().graphicForm));
}

TEST_F(SizeSpecs, TheTextFormIsTheTypePanelWhoseBoxKeepsTheProportions) {
    // The attribute menu reads box 1672 of the registered panel.
    CheckDlgButton(static_cast<HWND>(TypeSpecsPage().textForm), 1672, BST_CHECKED);
    EXPECT_EQ(EditCommandHooksGet().proportionalChecked(), 1);
    CheckDlgButton(static_cast<HWND>(TypeSpecsPage().textForm), 1672, BST_UNCHECKED);
    EXPECT_EQ(EditCommandHooksGet().proportionalChecked(), 0);
    DestroyWindow(host);
    // Cleared so that TearDown doesn't destroy the same window again.
    host = nullptr;
    // With the panel gone the hook has no box to read and must answer 0, the same as for an
    // unchecked box.
    EXPECT_EQ(EditCommandHooksGet().proportionalChecked(), 0);  // gone with its page
}
