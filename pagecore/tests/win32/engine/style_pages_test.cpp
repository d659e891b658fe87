// The "Color && Texture" tab over the engine's page: the set of the caret's
// style, stepping and selecting pages, and the standard style's pages driven
// by their controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "colour_access.h"
#include "edit_mode_switch.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/strings.h"

using namespace harness;

namespace {

int g_undo = 0;
// Keeps the mask of each call instead of a count, so a test can check which style slots were
// updated as well as how often.
std::vector<int> g_buttons;
// What the replaced texture dialog returns: an index such as 5 stands for a choice, 0 for a
// cancelled dialog.
int g_textureChoice = 0;

// Returns TRUE for WM_INITDIALOG, which lets Windows set the focus, and FALSE for other messages,
// which leaves them to the default dialog handling.
INT_PTR CALLBACK emptyPage(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// Tests the window's own WS_VISIBLE bit. IsWindowVisible would be false for each page here, since
// it also looks at the parents and the host window is created hidden. A null handle counts as not
// shown.
bool shown(HWND w) { return w && (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE); }

class StylePages : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        page->pInputMode = EDIT_INPUT_FREE_TEXT;
        CgSettings().renderFlags[0] = 1;
        te = EditGetCaretTE(page);
        ASSERT_NE(te, nullptr);
        // Clears the extended flag so that a tab opened without a call to extended() starts in the
        // standard set. The complement is an int, hence the cast back to a byte.
        te->txSCaps &= uint8_t(~TX_NEWSTYLE);
        savedHooks = StylePageHooksGet();
        StylePageHooksGet().pushUndo = [](LAYOUT_REC*) { return ++g_undo; };
        StylePageHooksGet().chooseTexture = [](HWND, LAYOUT_REC*) { return g_textureChoice; };
        savedButtons = EditModeSwitchHooksGet().refreshStyleButtons;
        EditModeSwitchHooksGet().refreshStyleButtons = [](int mask, int) { g_buttons.push_back(mask); };
        g_undo = 0;
        g_buttons.clear();
        host = CreateWindowExA(0, "STATIC", "specs", WS_POPUP, 0, 0, 800, 200, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // A test that destroys the tab itself sets tab to null, which keeps this from destroying a
        // stale handle.
        if (tab) DestroyWindow(tab);
        DestroyWindow(host);
        StylePageHooksGet() = savedHooks;
        EditModeSwitchHooksGet().refreshStyleButtons = savedButtons;
        engine.reset();
        CgReleaseCustomControls();
    }
    void open() {
        tab = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(STYLE_TAB_TEMPLATE), host,
                                 PageColourTextureProc, 0);
        ASSERT_NE(tab, nullptr);
        DrainMessages();
    }
    // Changes the element but not the tab. Call it before open(), or send the tab
    // STYLE_CMD_REFRESH afterwards, for the page set to follow.
    void extended(int kind) {
        te->txSCaps |= TX_NEWSTYLE;
        // Text of an extended style has its style record (reading a missing one is reported).
        const int16_t code = te->txID ? te->txID : int16_t(-(TxCGroup(te) + 1));
        ASSERT_NE(LayoutFindVLSRecord(page, VLS_STYLE, code, 1, STYLE_REC_BYTES), nullptr);
        uint8_t* style = LayoutGetStyleRec(page, te, nullptr);
        ASSERT_NE(style, nullptr);
        style[0] = uint8_t((style[0] & 0xF0) | kind);
    }
    uint8_t* style() { return LayoutGetStyleRec(page, te, nullptr); }
    HWND pageOf(int set, int group, const char* name) { return StylePageFind(set, group, name); }
    void command(HWND w, int id, int code = 0, LPARAM lp = 0) { SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, code), lp); }
    // Plays a drag: the first value goes with code 9, middle values with 5 and the last with 4, so
    // {0, 12} sends 9 and then 4. A list of one value sends 9 alone, because the first position is
    // tested before the last.
    void drag(HWND w, int id, std::initializer_list<int> values) {
        int i = 0;
        for (int v : values) {
            StylePosSet(w, id, v);
            command(w, id, i == 0 ? 9 : (i + 1 == int(values.size()) ? 4 : 5));
            ++i;
        }
    }
    int xpar(int kind, int part) { return LayoutGetColorXpar(page, te, uint32_t(kind), part); }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
    HWND host = nullptr, tab = nullptr;
    StylePageHooks savedHooks{};
    void (*savedButtons)(int, int) = nullptr;
};

}  // namespace

TEST_F(StylePages, TheSetFollowsTheCaretAndHidesThePreviousOne) {
    open();
    ASSERT_EQ(StylePagesCurrentSet(), STYLE_SET_STANDARD);
    HWND face = pageOf(1, 0, "FACESTYLE"), edge = pageOf(1, 0, "STDEDGE");
    HWND colours = pageOf(1, 1, "STDCOLPICK"), ramp = pageOf(1, 2, "STDCOLRAMP"), texture = pageOf(1, 2, "STDTEXTPIC");
    for (HWND w : {face, edge, colours, ramp, texture}) ASSERT_NE(w, nullptr);
    // One page per group is shown: the face among the aspects, the picker among the colours and
    // the ramp among the textures. The others exist already but stay hidden.
    EXPECT_TRUE(shown(face) && shown(colours) && shown(ramp));
    EXPECT_FALSE(shown(edge) || shown(texture));

    // To an Edge over Face element: set 4, the standard pages hidden, not destroyed.
    extended(1);
    // Changing the record alone does not move the tab. The refresh makes it read the caret's style
    // again and switch sets.
    command(tab, STYLE_CMD_REFRESH);
    EXPECT_EQ(StylePagesCurrentSet(), STYLE_SET_EDGE_OVER_FACE);
    HWND extendedFace = pageOf(4, 0, "FACESTYLE");
    ASSERT_NE(extendedFace, nullptr);
    EXPECT_TRUE(shown(extendedFace));
    for (HWND w : {face, colours, ramp}) {
        // The old pages must remain valid windows, since the tab hides a set it leaves and can
        // show it again without building it anew.
        EXPECT_TRUE(IsWindow(w));
        EXPECT_FALSE(shown(w));
    }
    // A style kind above 5 uses the 10 Edges set.
    extended(9);
    command(tab, STYLE_CMD_REFRESH);
    EXPECT_EQ(StylePagesCurrentSet(), STYLE_SET_TEN_EDGES);
    EXPECT_TRUE(shown(pageOf(2, 0, "FACESTYLE")));
    EXPECT_FALSE(shown(extendedFace));
}

// Every aspect, picker and texture page's header button (2051) has a vertical
// caption: text position bit 23 in each of its states.
TEST_F(StylePages, HeaderButtonsHaveAVerticalCaption) {
    open();
    struct { int set, group; const char* name; } pages[] = {
        {1, 0, "FACESTYLE"}, {1, 0, "STDEDGE"}, {1, 2, "STDCOLRAMP"}, {1, 2, "STDTEXTPIC"}};
    for (const auto& c : pages) {
        HWND w = pageOf(c.set, c.group, c.name);
        ASSERT_NE(w, nullptr) << c.name;
        HWND header = GetDlgItem(w, 2051);
        ASSERT_NE(header, nullptr) << c.name;
        // Each state is asked for separately, and position starts at 0 each time, so one state's
        // answer cannot stand in for another's. 0x800000 is bit 23.
        for (uint32_t state : {0x10u, 0x20u, 0x40u}) {
            uint32_t position = 0;
            ASSERT_NE(SendMessageA(header, 0x410, 0x07 | state, reinterpret_cast<LPARAM>(&position)), 0) << c.name;
            EXPECT_TRUE(position & 0x800000u) << c.name << " state " << state;
        }
    }
}

TEST_F(StylePages, TextModeOnAnEmptyPageShowsOnlySetZero) {
    // Set before the tab opens, because set 0 is built while it opens. TearDown puts the whole
    // hook structure back.
    StylePageHooksGet().colourEditProc = emptyPage;
    // Emptying the layer's list is not enough, as the current element would still be found. Both
    // go, and the assertion below confirms that the caret has no element left.
    page->TEFirst[page->xLayer] = -1;
    LayoutSetCurTE(page, nullptr);
    ASSERT_EQ(EditGetCaretTE(page), nullptr);
    open();
    EXPECT_EQ(StylePagesCurrentSet(), STYLE_SET_NONE);
    EXPECT_EQ(StylePagesSet(0)->built, 1);
    EXPECT_EQ(StylePagesSet(0)->shown, 1);
    // Sets are built when they are first needed, so the other sets must not have been touched at
    // all.
    for (int set = 1; set < STYLE_SET_COUNT; ++set) EXPECT_EQ(StylePagesSet(set)->built, 0) << set;
    // The strings of the pages, also those kept in blocks shared with other strings.
    const struct {
        // A null text marks a string whose wording is not compared; for it the test asks just that
        // loading does not give the error text.
        int id;
        const char* text;
    } strings[] = {{538, "Color && Texture"}, {545, "Drop"}, {552, nullptr}, {562, "Edge over Face"},
                   {588, "Eliminate"}, {2772, "Line"}, {2776, "Align to Screen"}, {2853, "Composite Alpha"}};
    for (const auto& s : strings) {
        const std::string text = CgLoadString(nullptr, uint32_t(s.id), nullptr);
        if (s.text) EXPECT_EQ(text, s.text) << s.id;
        else EXPECT_NE(text, "<Load Error>") << s.id;  // a neighbour in the same block still loads
    }
}

TEST_F(StylePages, StepsAndSelectionsOutsideTheSetChangeNothing) {
    open();
    StylePageSet* set = StylePagesSet(1);
    // Copied by value, because the set is changed in place and a reference would follow any wrong
    // change.
    const int before[3] = {set->groups[0].current, set->groups[1].current, set->groups[2].current};
    // For a selection the notification code is the group and the parameter the page index. This
    // names a fourth group, and the next two use indexes -1 and 7 in the valid group 2. For a step
    // the parameter is the group, here 5 and -1.
    command(tab, STYLE_CMD_SELECT, 3, 8);
    command(tab, STYLE_CMD_SELECT, 2, -1);
    command(tab, STYLE_CMD_SELECT, 2, 7);
    command(tab, STYLE_CMD_NEXT, 0, 5);
    command(tab, STYLE_CMD_PREVIOUS, 0, -1);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(set->groups[g].current, before[g]) << g;
    EXPECT_TRUE(shown(pageOf(1, 0, "FACESTYLE")));

    // Previous on the first of three pages shows the third; next on it the first.
    HWND face = pageOf(1, 0, "FACESTYLE"), shadow = pageOf(1, 0, "STDSHADOW");
    // Stepping wraps at both ends: from index 0 of three pages back to 2, and from 2 forward to 0.
    command(tab, STYLE_CMD_PREVIOUS, 0, 0);
    EXPECT_TRUE(shown(shadow));
    EXPECT_FALSE(shown(face));
    command(tab, STYLE_CMD_NEXT, 0, 0);
    EXPECT_TRUE(shown(face));
    EXPECT_FALSE(shown(shadow));
    // The face header of the standard set chooses the edge colour, then steps.
    command(face, STYLE_CMD_NEXT, 0);
    EXPECT_TRUE(shown(pageOf(1, 0, "STDEDGE")));
    EXPECT_EQ(StdPages().colourKind, 1);
    EXPECT_EQ(StdPages().rampKind, 1);
}

TEST_F(StylePages, ARebuiltTabStepsOnlyThroughItsOwnPages) {
    open();
    HWND oldFace = pageOf(1, 0, "FACESTYLE");
    DestroyWindow(tab);
    // Cleared at once, because the handle is dead and TearDown destroys whatever tab still holds.
    tab = nullptr;
    EXPECT_FALSE(IsWindow(oldFace));
    for (int s = 0; s < STYLE_SET_COUNT; ++s) EXPECT_EQ(StylePagesSet(s)->built, 0);
    // The search must not return a destroyed page, or the rebuilt tab could step to a window of
    // the old one.
    EXPECT_EQ(pageOf(1, 0, "FACESTYLE"), nullptr);
    open();
    HWND face = pageOf(1, 0, "FACESTYLE"), edge = pageOf(1, 0, "STDEDGE");
    // Starts from a known page, whatever index the first tab left in the table, so that one step
    // has to lead to the edge page.
    StylePagesSet(1)->groups[0].current = 0;
    command(tab, STYLE_CMD_NEXT, 0, 0);
    EXPECT_EQ(GetParent(face), tab);
    EXPECT_EQ(GetParent(edge), tab);
    EXPECT_TRUE(shown(edge));
    EXPECT_FALSE(shown(face));
}

TEST_F(StylePages, FaceDragIsOneUndoStepWithLiveWritesAndOneSlotUpdate) {
    // Done before open(), so the tab starts in set 3 and needs no refresh.
    extended(0);
    open();
    HWND face = pageOf(3, 0, "FACESTYLE");
    ASSERT_NE(face, nullptr);
    std::vector<int> during;
    StylePosSet(face, FACE_DISTORT_X, 0);
    command(face, FACE_DISTORT_X, 9);
    for (int v : {10, 30}) {
        StylePosSet(face, FACE_DISTORT_X, v);
        command(face, FACE_DISTORT_X, 5);
        // Read in the middle of the drag: values must reach the record while the mouse is still
        // down, not just at the end.
        during.push_back(int8_t(style()[1]));
    }
    EXPECT_TRUE(g_buttons.empty());
    StylePosSet(face, FACE_DISTORT_X, 50);
    command(face, FACE_DISTORT_X, 4);
    // Four messages were sent, with codes 9, 5, 5 and 4, and together they may take one snapshot.
    // The button update waits for code 4, as the empty list before it shows.
    EXPECT_EQ(g_undo, 1);
    EXPECT_EQ(during, (std::vector<int>{10, 30}));
    EXPECT_EQ(int8_t(style()[1]), 50);
    // The mask has one bit set, at the element's group: group 2 would give 4.
    EXPECT_EQ(g_buttons, std::vector<int>{int(1u << TxCGroup(te))});

    // A refresh sets the controls and writes nothing back.
    style()[1] = uint8_t(-20);
    style()[2] = 33;
    g_buttons.clear();
    g_undo = 0;
    command(face, STYLE_CMD_REFRESH);
    EXPECT_EQ(StylePosGet(face, FACE_DISTORT_X), -20);
    EXPECT_EQ(StylePosGet(face, FACE_DISTORT_Y), 33);
    EXPECT_EQ(int8_t(style()[1]), -20);
    EXPECT_TRUE(g_buttons.empty());
    EXPECT_EQ(g_undo, 0);
    // Shown again, the face page makes the face the layer its colour pages edit.
    ShowWindow(face, SW_HIDE);
    // The shadow is planted as the current layer while the page is hidden, so the face can come
    // back only through the page being shown.
    StylePagesSet(3)->groups[0].layer = STYLE_LAYER_SHADOW;
    ShowWindow(face, SW_SHOW);
    EXPECT_EQ(StylePagesSet(3)->groups[0].layer, STYLE_LAYER_FACE);
    EXPECT_EQ(StylePagesKindWord(3), 0u);
    // Only the Recessed face has the face-on-top box.
    RECT r{};
    // The box exists in this set too; what marks it as unused is its width of 4 pixels, so test
    // the size and not whether the control is there.
    GetWindowRect(GetDlgItem(face, FACE_ON_TOP), &r);
    EXPECT_EQ(r.right - r.left, 4 * 1);
}

TEST_F(StylePages, BlackVideoAndPickerColours) {
    open();
    HWND colours = pageOf(1, 1, "STDCOLPICK");
    ASSERT_NE(colours, nullptr);
    command(colours, STDCOL_SWATCH_FACE, 0, 0);
    // " BLACK" on a video fill.
    LayoutSetColorTexture(page, te, 0, 0x40 | 5);
    LayoutSetColorRGB(page, te, 0, 2, 200, 100, 50);
    LayoutSetColorXpar(page, te, 0, 2, 255);
    LayoutSetColorWhere(page, te, 0, 150, 20);
    LayoutSetColorAngle(page, te, 0, 40);
    command(colours, STYLE_CMD_REFRESH);
    EXPECT_TRUE(StyleChecked(colours, STDCOL_VIDEO));
    command(colours, STDCOL_BLACK);
    // Starting at -1 makes the sum -3 if the getter writes nothing, so a failed read cannot pass
    // for black.
    int32_t r = -1, g = -1, b = -1;
    for (int part = 0; part < 2; ++part) {
        LayoutGetColorEntry(page, te, 0, part, &r, &g, &b, 0);
        EXPECT_EQ(r + g + b, 0);
        EXPECT_EQ(xpar(0, part), 0);
    }
    int start = 0, end = 0;
    LayoutGetColorWhere(page, te, 0, &start, &end);
    EXPECT_EQ(start, 192);
    EXPECT_EQ(end, 64);
    EXPECT_EQ(LayoutGetColorAngle(page, te, 0), 0);
    // The mask takes in the video bit as well as the index: 0x45 must have become 5, so video is
    // off and the texture is kept.
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0x7F, 5);

    // A picker colour on a fully transparent kind makes both parts opaque.
    LayoutSetColorXpar(page, te, 0, 2, 255);
    // The picked colour is meant for part 0 alone, yet part 1 must turn opaque with it, as the
    // checks below show.
    StdPages().colourPart = 0;
    StdPages().pickerColour = RGB(10, 20, 30);
    command(colours, STDCOL_PICKER, 4);
    LayoutGetColorEntry(page, te, 0, 0, &r, &g, &b, 0);
    // Packs three channels into one number, 10 * 10000 + 20 * 100 + 30 = 102030, so one comparison
    // also catches channels that were swapped.
    EXPECT_EQ(r * 10000 + g * 100 + b, 102030);
    EXPECT_EQ(xpar(0, 0), 0);
    EXPECT_EQ(xpar(0, 1), 0);
    EXPECT_FALSE(StyleChecked(colours, STDCOL_VIDEO));

    // The edge swatch from the button: the edge page shows, the gradient edits kind 1.
    command(colours, STDCOL_SWATCH_EDGE, 0, LPARAM(GetDlgItem(colours, STDCOL_SWATCH_EDGE)));
    // A swatch click changes three things together: the aspect page shown, the kind the ramp edits
    // and the label that is checked.
    EXPECT_TRUE(shown(pageOf(1, 0, "STDEDGE")));
    EXPECT_EQ(StdPages().rampKind, 1);
    EXPECT_TRUE(StyleChecked(colours, STDCOL_LABEL_EDGE));
}

TEST_F(StylePages, GradientKeepsUnchangedPercentagesAndLinksPositions) {
    open();
    HWND colours = pageOf(1, 1, "STDCOLPICK"), ramp = pageOf(1, 2, "STDCOLRAMP");
    command(colours, STDCOL_SWATCH_FACE, 0, 0);
    // 192 does not survive a trip through whole percentages: it shows as 75, and 75 percent of 255
    // is 191. The page must therefore leave a stored value alone when its percentage has not
    // changed.
    LayoutSetColorWhere(page, te, 0, 192, 64);
    LayoutSetColorXpar(page, te, 0, 0, 84);
    LayoutSetColorXpar(page, te, 0, 1, 0);
    command(ramp, STYLE_CMD_REFRESH);
    // Two clicks return the radial box to its first state but make the page store its controls
    // twice, so a rounding loss would show.
    for (int i = 0; i < 2; ++i) {
        SendDlgItemMessageA(ramp, RAMP_RADIAL, BM_CLICK, 0, 0);
        DrainMessages();
    }
    int start = 0, end = 0;
    LayoutGetColorWhere(page, te, 0, &start, &end);
    EXPECT_EQ(start, 192);
    EXPECT_EQ(end, 64);
    EXPECT_EQ(xpar(0, 0), 84);
    EXPECT_EQ(g_undo, 0);  // the gradient page takes no undo snapshot

    // "Constrain Gradient" with "Top" at 40 %: both 102.
    SendDlgItemMessageA(ramp, RAMP_LINK_WHERE, BM_CLICK, 0, 0);
    // 40 percent of 255 is 102. Only the start is moved here; the link has to move the end control
    // and the end position with it.
    StylePosSet(ramp, RAMP_START, 40);
    command(ramp, RAMP_START, 4);
    EXPECT_EQ(StylePosGet(ramp, RAMP_END), 40);
    LayoutGetColorWhere(page, te, 0, &start, &end);
    EXPECT_EQ(start, 102);
    EXPECT_EQ(end, 102);
    // The link is kept in StdPages() and not just in the box, so the second click is checked
    // against that field.
    SendDlgItemMessageA(ramp, RAMP_LINK_WHERE, BM_CLICK, 0, 0);
    EXPECT_FALSE(StdPages().linkWhere);

    // 50 % transparency is 128.
    StylePosSet(ramp, RAMP_XPAR_BOTTOM, 50);
    command(ramp, RAMP_XPAR_BOTTOM, 4);
    EXPECT_EQ(xpar(0, 1), 128);
}

TEST_F(StylePages, ShadowCodesAndEdgeLists) {
    open();
    HWND shadow = pageOf(1, 0, "STDSHADOW"), edge = pageOf(1, 0, "STDEDGE");
    struct Case {
        // The code is the depth plus 8 for this shadow kind: 7 gives 15 and 29 gives 37. Depth 0
        // gives 8, which keeps it apart from small codes such as the 1 of list entry 1.
        int depth, code;
    } cases[] = {{7, 15}, {29, 37}, {0, 8}};
    StyleListSet(shadow, STDSHADOW_KIND, 3);
    command(shadow, STDSHADOW_KIND, CBN_SELCHANGE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(shadow, STDSHADOW_DEPTH)));
    for (const Case& c : cases) {
        // With a single value drag() sends code 9 and nothing more, so the depth must be stored as
        // soon as a drag starts.
        drag(shadow, STDSHADOW_DEPTH, {c.depth});
        EXPECT_EQ(te->txShdwType, c.code) << c.depth;
    }
    StyleListSet(shadow, STDSHADOW_KIND, 1);
    command(shadow, STDSHADOW_KIND, CBN_SELCHANGE);
    EXPECT_EQ(te->txShdwType, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(shadow, STDSHADOW_DEPTH)));
    // Goes the other way: the page must find list entry 1 from the stored code 1.
    command(shadow, STYLE_CMD_REFRESH);
    EXPECT_EQ(StyleListGet(shadow, STDSHADOW_KIND), 1);

    // Bevel In with the match-edge colour option and the rounded profile.
    StyleListSet(edge, STDEDGE_KIND, 4);
    StyleListSet(edge, STDEDGE_COLOUR_OPTION, 2);
    StyleListSet(edge, STDEDGE_PROFILE, 3);
    // The three lists were set without messages, and this one selection must store them together.
    // The result is 0xBF.
    command(edge, STDEDGE_PROFILE, CBN_SELCHANGE);
    EXPECT_EQ(te->txEdgeType, 0x80 | 3 | (3 << 2) | (3 << 4));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(edge, STDEDGE_COLOUR_OPTION)));  // Bevel Out only
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(edge, STDEDGE_PROFILE)));
    drag(edge, STDEDGE_SIZE, {0, 12});
    EXPECT_EQ(te->txEdge, 12);
}

TEST_F(StylePages, StandardTextureWords) {
    open();
    HWND colours = pageOf(1, 1, "STDCOLPICK"), texture = pageOf(1, 2, "STDTEXTPIC");
    ASSERT_NE(texture, nullptr);
    command(colours, STDCOL_SWATCH_FACE, 0, 0);
    // Texture 5 with "Size", tint, invert, video and the blue composite.
    LayoutSetColorTexture(page, te, 0, 0);
    command(texture, STYLE_CMD_REFRESH);
    // BM_SETCHECK sends no click notification, so nothing is stored until the texture button is
    // pressed.
    SendDlgItemMessageA(texture, TEXPAGE_SIZE, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(texture, TEXPAGE_TILE, BM_SETCHECK, BST_UNCHECKED, 0);
    StyleCheck(texture, TEXPAGE_TINT, true);
    StyleCheck(texture, TEXPAGE_INVERT, true);
    StyleListSet(texture, TEXPAGE_COMPOSITE, 2);
    // The video box belongs to the colour page, but its bit 0x40 is part of the texture word, so
    // the texture page must take it into account when it builds the word.
    StyleCheck(colours, STDCOL_VIDEO, true);
    g_textureChoice = 5;
    command(texture, TEXPAGE_BUTTON, 0);
    // The parts add up to 0xEBC5.
    const int word = 5 | 0xC000 | 0x2000 | 0x80 | 0x100 | 0x40 | 0xA00;
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, word);

    // "Enable" off and on brings back the exact word.
    SendDlgItemMessageA(texture, TEXPAGE_ENABLE, BM_CLICK, 0, 0);
    // Looks at the six index bits alone, as index 0 means no texture; the options in the higher
    // bits are not checked here.
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0x3F, 0);
    SendDlgItemMessageA(texture, TEXPAGE_ENABLE, BM_CLICK, 0, 0);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, word);

    // A composite alpha word shows as such and survives an apply.
    LayoutSetColorTexture(page, te, 0, 3 | 0xE00 | 0x1000);
    command(texture, STYLE_CMD_REFRESH);
    EXPECT_EQ(StyleListGet(texture, TEXPAGE_COMPOSITE), 4);
    EXPECT_TRUE(StyleChecked(texture, TEXPAGE_ALIGN_FIRST + 1));
    command(texture, STYLE_CMD_APPLY);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, 3 | 0xE00 | 0x1000);
    // A cancelled texture dialog changes nothing.
    g_textureChoice = 0;
    command(texture, TEXPAGE_BUTTON, 0);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, 3 | 0xE00 | 0x1000);
}

TEST_F(StylePages, PickerFlagsAndTheKeptModeWord) {
    struct Case {
        // The kept mode is combined with fixed flags and one bit that depends on the scan mode:
        // scan 1 with mode 5 gives 0x83835, scan 0 with mode 0 gives 0x818B0.
        int scan;
        uint32_t mode, flags;
    } cases[] = {{1, 0x5, 0x5 | 0x81830 | 0x2000}, {0, 0, 0x81830 | 0x80}};
    const int scan = CgSettings().scanMode;
    for (const Case& c : cases) {
        CgSettings().scanMode = c.scan;
        CgSettingsState().pickerMode = c.mode;
        EXPECT_EQ(StylePickerFlags(), c.flags);
    }
    // Put back before the tab opens, so the picker is created with the ordinary scan mode and an
    // empty kept mode.
    CgSettings().scanMode = scan;
    CgSettingsState().pickerMode = 0;
    open();
    HWND picker = StdPages().picker;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(GetParent(picker), pageOf(1, 1, "STDCOLPICK"));
    const uint32_t mode = uint32_t(SendMessageA(picker, 0x469, 0, 0));
    // A marker value: if closing the tab did not save the picker's mode, 0xFFFF would still be
    // there. The mode is read beforehand, as the picker is gone after the destroy.
    CgSettingsState().pickerMode = 0xFFFF;
    DestroyWindow(tab);
    tab = nullptr;
    EXPECT_EQ(CgSettingsState().pickerMode, mode);
    EXPECT_EQ(StdPages().picker, nullptr);
}
