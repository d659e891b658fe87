// The extended style's aspect pages and texture page over the engine's page:
// opened in the "Color && Texture" tab, driven by their controls, read back
// from the element and its style record.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "colour_access.h"
#include "edit_mode_switch.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/ext_page_ids.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/strings.h"

using namespace harness;

namespace {

// These counters sit at namespace scope because the hook lambdas capture nothing:
// refreshStyleButtons is saved as a plain function pointer, which a capturing lambda cannot
// convert to.
int g_undo = 0;
int g_buttons = 0;

// These numbers go into the low four bits of style byte 0 and are not page set numbers: kind 0
// opens set 3, and kind 4 opens set 7.
enum : int { KIND_EMBELLISHED = 0, KIND_TEN_EDGES = 2, KIND_NEON = 3, KIND_RECESSED = 4, KIND_SHEEN = 5 };

class ExtPages : public ::testing::Test {
public:
    // The hooks are saved before they are replaced, and the counters are zeroed after that, so a
    // test starts from 0 whatever engine start-up did. The caret's element is asserted here
    // because the helpers dereference te without a check.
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
        savedHooks = StylePageHooksGet();
        StylePageHooksGet().pushUndo = [](LAYOUT_REC*) { return ++g_undo; };
        savedButtons = EditModeSwitchHooksGet().refreshStyleButtons;
        EditModeSwitchHooksGet().refreshStyleButtons = [](int, int) { ++g_buttons; };
        g_undo = g_buttons = 0;
        host = CreateWindowExA(0, "STATIC", "specs", WS_POPUP, 0, 0, 800, 200, nullptr, nullptr, nullptr, nullptr);
    }
    // The windows go first, while the engine and the counting hooks are still in place for
    // whatever the pages do as they are destroyed. The custom controls are released last, when no
    // window of the test is left to use them.
    void TearDown() override {
        if (tab) DestroyWindow(tab);
        DestroyWindow(host);
        StylePageHooksGet() = savedHooks;
        EditModeSwitchHooksGet().refreshStyleButtons = savedButtons;
        engine.reset();
        CgReleaseCustomControls();
    }
    // The tab over an element of an extended style kind.
    void open(int kind) {
        // The kind must be in the record before the dialog is created, since the tab picks its
        // page set from the caret's style as it opens.
        te->txSCaps |= TX_NEWSTYLE;
        // Text of an extended style has its style record (reading a missing one is reported).
        const int16_t code = te->txID ? te->txID : int16_t(-(TxCGroup(te) + 1));
        ASSERT_NE(LayoutFindVLSRecord(page, VLS_STYLE, code, 1, STYLE_REC_BYTES), nullptr);
        uint8_t* s = LayoutGetStyleRec(page, te, nullptr);
        ASSERT_NE(s, nullptr);
        // Only the low four bits change: a byte of 0x35 with kind 4 becomes 0x34. A kind above 15
        // would spill into the upper half.
        s[0] = uint8_t((s[0] & 0xF0) | kind);
        tab = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(STYLE_TAB_TEMPLATE), host,
                                 PageColourTextureProc, 0);
        ASSERT_NE(tab, nullptr);
        DrainMessages();
    }
    // Looks the record up again on each call, so a test holds no pointer to it across a page's
    // writes.
    uint8_t* style() { return LayoutGetStyleRec(page, te, nullptr); }
    // Reads two bytes, low byte first, as an unsigned value. Callers cast to int16_t for signed
    // fields: the bytes EC FF give 0xFFEC, which is 65516 here and -20 after the cast.
    int word(int off) { return style()[off] | style()[off + 1] << 8; }
    void setWord(int off, int v) {
        style()[off] = uint8_t(v);
        style()[off + 1] = uint8_t(v >> 8);
    }
    // Uses EXPECT because a gtest ASSERT can stand only in a function returning void. A missing
    // page is reported by name and the null handle is still returned.
    HWND pageOf(int set, int group, const char* name) {
        HWND w = StylePageFind(set, group, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // SendMessageA returns after the page has handled the command, so a test can check the record
    // on the next line.
    void command(HWND w, int id, int code = 0, LPARAM lp = 0) { SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, code), lp); }
    // A positioner's final change to a value.
    void place(HWND w, int id, int value) {
        // The value is set first because the message carries none: the page has to read it from
        // the control. Code 4 ends a change, so one call stands for a whole drag.
        StylePosSet(w, id, value);
        command(w, id, 4);
    }
    // Sets the box to the wanted state and then reports the click, instead of toggling it, so the
    // outcome does not depend on how the box stood before.
    void click(HWND w, int id, bool on) {
        StyleCheck(w, id, on);
        command(w, id, BN_CLICKED);
    }
    bool enabled(HWND w, int id) { return IsWindowEnabled(GetDlgItem(w, id)) != FALSE; }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
    HWND host = nullptr, tab = nullptr;
    StylePageHooks savedHooks{};
    void (*savedButtons)(int, int) = nullptr;
};

}  // namespace

// Values outside a control's range are kept to it, never wrapped into the byte.
TEST_F(ExtPages, ValuesAreClampedToTheirRangesBeforeTheyAreStored) {
    open(KIND_EMBELLISHED);
    struct Case {
        const char* name;
        int id, value, expected;
        // The readers capture nothing, so they convert to plain function pointers and reach the
        // fixture through the argument. That is why the fixture's members are public: a derived
        // test class may not use protected members through a pointer to its base.
        int (*read)(ExtPages*);
    };
    // Cut to a byte, 300 would become 44, -9 would become 247 and -150 would become 106, so the
    // expected limits cannot come from wrapping. 999 fits in the angle's 16 bits, which makes 180
    // a limit of the value itself. The int8_t and int16_t casts restore the sign.
    const Case cases[] = {
        {"NEWEDGE", EXT_EDGE_SIZE, 200, 127, [](ExtPages* t) { return int(t->te->txEdge); }},
        {"NEWEDGE", EXT_EDGE_SIZE, -9, 0, [](ExtPages* t) { return int(t->te->txEdge); }},
        {"FACESTYLE", FACE_DISTORT_X, -150, -100, [](ExtPages* t) { return int(int8_t(t->style()[1])); }},
        {"DEPTH", EXT_DEPTH, 300, 127, [](ExtPages* t) { return int(t->te->txShadow); }},
        {"DEPTH", EXT_ANGLE, 999, 180, [](ExtPages* t) { return int(int16_t(t->word(SR_EDGE_ANGLE))); }},
    };
    for (const Case& c : cases) {
        HWND w = pageOf(STYLE_SET_EMBELLISHED, 0, c.name);
        StylePosSet(w, c.id, c.value);
        command(w, STYLE_CMD_APPLY_QUIET);
        EXPECT_EQ(c.read(this), c.expected) << c.name << " " << c.value;
    }
    // The shadow page's positioners write on their own.
    HWND shadow = pageOf(STYLE_SET_EMBELLISHED, 0, "NEWSHADOW");
    // The two limits differ: 400 is kept to 100 and 250 to 127. Softness goes first, and as it
    // ends non-zero the offset positioner is enabled when its turn comes.
    place(shadow, EXT_SOFT, 400);
    place(shadow, EXT_SHADOW_OFFSET, 250);
    EXPECT_EQ(style()[SR_SOFTNESS], 100);
    EXPECT_EQ(style()[SR_SHADOW_OFFSET], 127);
}

TEST_F(ExtPages, TenEdgesFragmentAndVisibilityWord) {
    open(KIND_TEN_EDGES);
    HWND edge = pageOf(STYLE_SET_TEN_EDGES, 0, "EDGEWITHFRAGMENTS");
    const int at = StylePagesFind(STYLE_SET_TEN_EDGES, 0, "EDGEWITHFRAGMENTS");
    // The entry belongs to the set's table and not to the window, so this reference is still read
    // after the tab is destroyed and built again at the end of the test.
    StylePageEntry& entry = StylePagesSet(STYLE_SET_TEN_EDGES)->groups[0].entries[at];
    EXPECT_EQ(entry.currentEdge, 1);

    // Both boxes as asked, then one click rebuilds the word.
    struct Case {
        // The current edge is the fragment plus one, and edge n owns bit n-1 of the word, where a
        // set bit means hidden. Fragment 2 is edge 3 with bit 0x0004, and fragment 9 is edge 10
        // with bit 0x0200.
        int fragment, edge;
        bool visible, inside;
        int before, after;
    };
    // Bits 0-9 of the other edges are kept, while bit 10 is written afresh from the inside box. In
    // the third row 0x0415 loses 0x0004 because edge 3 is shown again, and keeps 0x0400 because
    // the inside box is checked.
    const Case cases[] = {
        {2, 3, false, false, 0x0011, 0x0015},   // hiding edge 3 keeps the other bits
        {2, 3, false, true, 0x0411, 0x0415},    // ... and the inside flag
        {2, 3, true, true, 0x0415, 0x0411},
        {1, 2, false, false, 0x0014, 0x0016},
        {10, 11, false, false, 0x0015, 0x0415}, // edge 11's bit is the inside bit: either box sets it
        {10, 11, true, true, 0x0015, 0x0415},
        {10, 11, true, false, 0x0415, 0x0015},
        {9, 10, false, false, 0xF000, 0x0200},  // bits above 10 go
    };
    for (const Case& c : cases) {
        setWord(SR_FLAGS, c.before);
        place(edge, EXT_FRAGMENT, c.fragment);
        EXPECT_EQ(entry.currentEdge, c.edge) << c.fragment;
        // The inside box is set without a message, so the click on the visibility box alone must
        // make the page read both boxes.
        StyleCheck(edge, EXT_INSIDE_EDGE, c.inside);
        click(edge, EXT_VISIBLE_LAYER, c.visible);
        EXPECT_EQ(word(SR_FLAGS), c.after) << c.fragment << " " << c.visible << c.inside;
    }
    // Fragments outside the range never make an edge outside 1-11, nor touch
    // a bit above 10.
    for (int fragment : {0, -5, 20, 300}) {
        // 0x0155 hides edges 1, 3, 5, 7 and 9, so there are bits on both sides of most edges the
        // clamped fragment could select.
        setWord(SR_FLAGS, 0x0155);
        place(edge, EXT_FRAGMENT, fragment);
        EXPECT_GE(entry.currentEdge, 1);
        EXPECT_LE(entry.currentEdge, 11);
        // Hiding sets a bit and showing clears one, so both ways of changing the word are tried
        // for an edge number made from a bad fragment.
        for (bool visible : {false, true}) {
            click(edge, EXT_VISIBLE_LAYER, visible);
            EXPECT_EQ(word(SR_FLAGS) & ~0x7FF, 0) << fragment;
        }
    }
    // The refresh shows the current edge's box from the word.
    place(edge, EXT_FRAGMENT, 9);
    // Fragment 9 made edge 10 current, whose bit is 0x0200. The box says visible, the bit says
    // hidden, so a set bit must leave the box unchecked.
    setWord(SR_FLAGS, 0x0200);
    command(edge, STYLE_CMD_REFRESH);
    EXPECT_FALSE(StyleChecked(edge, EXT_VISIBLE_LAYER));
    setWord(SR_FLAGS, 0x0000);
    command(edge, STYLE_CMD_REFRESH);
    EXPECT_TRUE(StyleChecked(edge, EXT_VISIBLE_LAYER));

    // A rebuilt tab starts again at edge 1.
    DestroyWindow(tab);
    // The new window is kept in tab so that TearDown destroys it. Edge 10 was current before the
    // rebuild, so finding edge 1 afterwards proves a reset.
    tab = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(STYLE_TAB_TEMPLATE), host,
                             PageColourTextureProc, 0);
    DrainMessages();
    EXPECT_EQ(entry.currentEdge, 1);
}

TEST_F(ExtPages, SheenWritesAllNineAndClearsTheEdgeFill) {
    open(KIND_SHEEN);
    HWND sheen = pageOf(STYLE_SET_SHEEN, 0, "SHEENEDGE");
    style()[SR_EDGE_FILL] = 1;
    // The third size and the fourth angle lie outside their ranges and are expected back as 100
    // and -90; the others must pass unchanged.
    const int sizes[4] = {10, 20, 130, 40}, angles[4] = {-90, 45, 0, -120};
    StylePosSet(sheen, EXT_EDGE_SIZE, 60);
    for (int i = 0; i < 4; ++i) {
        // The control ids of the four layers are 10 apart, while their bytes in the record lie
        // side by side, as the checks below read them.
        StylePosSet(sheen, EXT_SHEEN_SIZE_FIRST + 10 * i, sizes[i]);
        StylePosSet(sheen, EXT_SHEEN_ANGLE_FIRST + 10 * i, angles[i]);
    }
    // Eight positioners and the edge size were set without a message. This single notification has
    // to store all nine values, not just the second size it names.
    command(sheen, EXT_SHEEN_SIZE_FIRST + 10, 4);  // one positioner's change
    EXPECT_EQ(te->txEdge, 60);
    const int wantSizes[4] = {10, 20, 100, 40}, wantAngles[4] = {-90, 45, 0, -90};
    for (int i = 0; i < 4; ++i) {
        // The sheen sizes take the four bytes from SR_FLAGS on, the place where the ten edges keep
        // their visibility word and the embellished style its ghost bits. What these bytes mean
        // depends on the kind in byte 0.
        EXPECT_EQ(style()[SR_FLAGS + i], wantSizes[i]) << i;
        EXPECT_EQ(int8_t(style()[SR_SHEEN_ANGLES + i]), wantAngles[i]) << i;
    }
    EXPECT_EQ(style()[SR_EDGE_FILL], 1);  // a positioner leaves the fill mode
    for (int id : {STYLE_CMD_APPLY, STYLE_CMD_APPLY_QUIET}) {
        // The fill is set to 2 again before each command, so the second apply cannot pass on the
        // work of the first.
        style()[SR_EDGE_FILL] = 2;
        command(sheen, id);
        EXPECT_EQ(style()[SR_EDGE_FILL], 0) << id;
    }
}

TEST_F(ExtPages, SoftnessEnablesTheShadowAndTheGhostBoxes) {
    open(KIND_EMBELLISHED);
    HWND shadow = pageOf(STYLE_SET_EMBELLISHED, 0, "NEWSHADOW");
    HWND face = pageOf(3, 0, "FACESTYLE"), edge = pageOf(3, 0, "NEWEDGE"), depth = pageOf(3, 0, "DEPTH");
    // Going 0, 30, 0 tests enabling and then disabling again. The ghost boxes are on three other
    // pages, so the shadow page's change has to reach windows beyond its own.
    for (int soft : {0, 30, 0}) {
        place(shadow, EXT_SOFT, soft);
        EXPECT_EQ(style()[SR_SOFTNESS], soft);
        for (HWND w : {face, edge, depth}) EXPECT_EQ(enabled(w, EXT_GHOST), soft != 0) << soft;
        EXPECT_EQ(enabled(shadow, EXT_SHADOW_ANGLE), soft != 0);
        EXPECT_EQ(enabled(shadow, EXT_SHADOW_OFFSET), soft != 0);
    }
    // Its apply writes nothing and takes no undo step; 1454 does nothing at all.
    style()[SR_SOFTNESS] = 7;
    // The last softness placed was 0, so an apply that stored its control would turn the planted 7
    // into 0. The counters are cleared because the changes above may have raised them.
    g_undo = g_buttons = 0;
    command(shadow, STYLE_CMD_APPLY_QUIET);
    EXPECT_EQ(g_buttons, 0);
    command(shadow, STYLE_CMD_APPLY);
    EXPECT_EQ(style()[SR_SOFTNESS], 7);
    EXPECT_EQ(g_undo, 0);
    EXPECT_EQ(g_buttons, 1);
    // The ghost boxes: the edge's bit 1, the depth's bit 2.
    style()[SR_FLAGS] = 0;
    // The two bits are worth 2 and 4. The sum of 6 shows that the second click keeps the bit set
    // by the first.
    click(edge, EXT_GHOST, true);
    click(depth, EXT_GHOST, true);
    EXPECT_EQ(style()[SR_FLAGS], 6);
}

TEST_F(ExtPages, InsideDepthOnlyAtTheFifthAspectPage) {
    open(KIND_RECESSED);
    HWND depth = pageOf(STYLE_SET_RECESSED, 0, "DEPTH");
    // 5 is a marker that differs from the depths applied below, so it shows whether a given apply
    // wrote to the element.
    te->txShadow = 5;
    setWord(SR_EDGE_ANGLE, 0);
    StylePosSet(depth, EXT_DEPTH, 40);
    StylePosSet(depth, EXT_ANGLE, -20);
    command(depth, STYLE_CMD_APPLY_QUIET);
    EXPECT_EQ(te->txShadow, 40);
    EXPECT_EQ(int16_t(word(SR_EDGE_ANGLE)), -20);
    EXPECT_EQ(style()[SR_INSIDE_DEPTH], 0);

    te->txShadow = 5;
    // The index counts from 0, so 4 is the fifth page. From here on the same depth window stores
    // into the inside fields, because its target depends on the aspect group's current page.
    command(tab, STYLE_CMD_SELECT, STYLE_GROUP_ASPECT, 4);
    ASSERT_EQ(StylePagesSet(STYLE_SET_RECESSED)->groups[0].current, 4);
    StylePosSet(depth, EXT_DEPTH, 90);
    StylePosSet(depth, EXT_ANGLE, -20);
    command(depth, STYLE_CMD_APPLY_QUIET);
    EXPECT_EQ(style()[SR_INSIDE_DEPTH], 90);
    // The inside angle is one signed byte, unlike the ordinary angle's 16-bit word: -20 is stored
    // as 0xEC.
    EXPECT_EQ(int8_t(style()[SR_INSIDE_ANGLE]), -20);
    EXPECT_EQ(te->txShadow, 5);
    // A refresh that read the ordinary depth would bring the positioner down to 5.
    command(depth, STYLE_CMD_REFRESH);
    EXPECT_EQ(StylePosGet(depth, EXT_DEPTH), 90);

    // The outline edge and body depth sizes, 0-200.
    place(pageOf(7, 0, "SECONDEDGE"), EXT_EDGE_SIZE, 250);
    // 150 is within range and stored as it is. Both results exceed 127, so these bytes are
    // unsigned, unlike the distortion or the inside angle.
    place(pageOf(7, 0, "SECONDSHADOW"), EXT_EDGE_SIZE, 150);
    EXPECT_EQ(style()[SR_OUTLINE_EDGE], 200);
    EXPECT_EQ(style()[SR_BODY_DEPTH], 150);
}

TEST_F(ExtPages, ExtendedTextureMixOffsetsAndWord) {
    open(KIND_EMBELLISHED);
    HWND texture = pageOf(STYLE_SET_EMBELLISHED, 2, "STDTEXTPIC2");
    command(texture, STYLE_CMD_REFRESH, 0, 1);  // the face layer
    // The control shows 0 to 100 and the record holds -100 to 100, so the stored value is twice
    // the shown one less 100: 75 gives 50. The refresh below has to turn 50 back into 75.
    const std::pair<int, int> mixes[] = {{50, 0}, {0, -100}, {100, 100}, {75, 50}};
    for (auto [shown, stored] : mixes) {
        place(texture, EXT_TEX_MIX, shown);
        EXPECT_EQ(int8_t(style()[SR_MIX]), stored) << shown;
    }
    command(texture, STYLE_CMD_REFRESH, 0, 1);
    EXPECT_EQ(StylePosGet(texture, EXT_TEX_MIX), 75);
    place(texture, EXT_TEX_HORIZONTAL, 2500);
    EXPECT_EQ(int16_t(word(SR_TEX_HORIZONTAL)), 2000);

    // Layer 4 has no mix: byte 0x38 (the face's horizontal offset) stays.
    command(texture, STYLE_CMD_REFRESH, 0, 5);
    // The refresh parameter counts layers from 1, so the 5 sent above selects layer 4. The face's
    // offset still being 2000 shows that neither change landed in that field.
    place(texture, EXT_TEX_MIX, 10);
    place(texture, EXT_TEX_VERTICAL, 10);
    EXPECT_EQ(int16_t(word(SR_TEX_HORIZONTAL)), 2000);

    // "Size" keeps only the index: a standard word's composite and alignment bits go.
    command(texture, STYLE_CMD_REFRESH, 0, 1);
    // The word is 0x3E85. After "Size" it must be 0xC005: index 5 and the two size bits, with
    // 0x0080, 0x0E00 and 0x3000 gone.
    LayoutSetColorTexture(page, te, 0, 5 | 0x80 | 0xE00 | 0x3000);
    command(texture, STYLE_CMD_REFRESH, 0, 1);
    EXPECT_TRUE(StyleChecked(texture, TEXPAGE_ENABLE));
    click(texture, TEXPAGE_TILE, false);
    click(texture, TEXPAGE_SIZE, true);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, 0xC005);
    EXPECT_EQ(g_undo, 0);
    // "Enable" off and on brings back that word.
    click(texture, TEXPAGE_ENABLE, false);
    // The stored word is 0 while the texture is off, so the page must remember 0xC005 elsewhere
    // for the second click to restore it.
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, 0);
    click(texture, TEXPAGE_ENABLE, true);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0) & 0xFFFF, 0xC005);
}

TEST_F(ExtPages, ColourPageTransparencyGradientAndForeignMessages) {
    open(KIND_EMBELLISHED);
    HWND colours = pageOf(STYLE_SET_EMBELLISHED, 1, "COLORSELECTRAMP");
    HWND picker = pageOf(STYLE_SET_EMBELLISHED, 2, "NEWCOLORPICK");
    command(colours, STYLE_CMD_REFRESH, 0, 1);  // the face layer
    command(colours, COLSEL_SWATCH_FIRST, 0);
    {
        // The braces end the scope before the command below is sent, so that click is handled as
        // an ordinary one.
        StylePageRefreshScope quiet(colours);  // a click with the add flag: the button checks itself
        StyleCheck(colours, COLSEL_SWATCH_FIRST + 2, true);
    }
    command(colours, COLSEL_SWATCH_FIRST + 2, 0x4000);
    EXPECT_TRUE(StyleChecked(colours, COLSEL_SWATCH_FIRST));
    // Swatch 1 lies between the two chosen swatches, so it catches a change applied to the whole
    // range from 0 to 2.
    const int before1 = LayoutGetColorXparExt(page, te, 0, 1);
    // A percentage becomes a byte by scaling to 255 and rounding: 50 gives 127.5, stored as 128,
    // 33 gives 84.15, stored as 84, and 67 gives 170.85, stored as 171.
    const std::pair<int, int> percents[] = {{50, 128}, {33, 84}, {67, 171}};
    for (auto [percent, byte] : percents) {
        place(colours, COLSEL_TRANS, percent);
        EXPECT_EQ(LayoutGetColorXparExt(page, te, 0, 0), byte) << percent;
        EXPECT_EQ(LayoutGetColorXparExt(page, te, 0, 2), byte) << percent;
        EXPECT_EQ(LayoutGetColorXparExt(page, te, 0, 1), before1);
    }
    place(colours, COLSEL_SIZE, 0);
    place(colours, COLSEL_OFFSET, -100);
    int start = 0, end = 0;
    ASSERT_TRUE(LayoutGetColorWhereExt(page, te, 0, &start, &end));
    EXPECT_EQ(start, 192);
    // The end of a gradient may be negative, so positions must be handled as signed numbers and
    // not as bytes. The refresh below has to work the offset of -100 back out of 192 and -36.
    EXPECT_EQ(end, -36);
    command(colours, STYLE_CMD_REFRESH, 0, 1);
    EXPECT_EQ(StylePosGet(colours, COLSEL_OFFSET), -100);

    // A layer outside 1-6 or an edge above 11, and a swatch outside 0-11, from
    // any sender: nothing changes and nothing is written.
    int chosen = -1;
    // The page answers through the pointer in the message. A local variable will do, because
    // SendMessageA returns only after the answer is written.
    command(colours, COLSEL_CMD_QUERY_SWATCH, 0, LPARAM(&chosen));
    std::vector<uint8_t> saved(style(), style() + 152);
    const TE_RECORD element = *te;
    g_undo = g_buttons = 0;
    // The low word is the layer, 9, and the high word the edge, 12, so both halves are out of
    // range at once.
    command(colours, STYLE_CMD_REFRESH, 0, 0x000C0009);
    command(picker, COLSEL_CMD_SWATCH, 0, 40);
    command(picker, STYLE_CMD_REFRESH, 0, 0x000C0009);
    int after = -1;
    command(colours, COLSEL_CMD_QUERY_SWATCH, 0, LPARAM(&after));
    EXPECT_EQ(after, chosen);
    EXPECT_EQ(std::vector<uint8_t>(style(), style() + 152), saved);
    EXPECT_EQ(std::memcmp(&element, te, sizeof element), 0);
    EXPECT_EQ(g_undo + g_buttons, 0);

    // A ramp copied from the preview and pasted back reproduces it exactly.
    command(colours, STYLE_CMD_REFRESH, 0, 1);
    command(colours, COLSEL_CMD_COPY);
    std::vector<uint32_t> rgb;
    std::vector<int> xpar;
    for (int part = 0; part < 5; ++part) {
        rgb.push_back(LayoutGetColorRGBExt(page, te, 0, part, nullptr));
        xpar.push_back(LayoutGetColorXparExt(page, te, 0, part));
    }
    const int angle = LayoutGetColorAngleExt(page, te, 0);
    // Flipping bits with XOR gives a different value whatever was there before, so a paste that
    // skipped a part could not pass unnoticed.
    for (int part = 0; part < 5; ++part)
        if (RGBX* c = LayoutGetColorEntryExt(page, te, 0, part)) c->r ^= 0x55, c->x ^= 0x0F;
    LayoutSetColorWhereExtExact(page, te, 0, 250, 80, 3);
    LayoutSetColorAngleExt(page, te, 0, 40);
    command(colours, COLSEL_CMD_PASTE);
    for (int part = 0; part < 5; ++part) {
        EXPECT_EQ(LayoutGetColorRGBExt(page, te, 0, part, nullptr), rgb[part]) << part;
        EXPECT_EQ(LayoutGetColorXparExt(page, te, 0, part), xpar[part]) << part;
    }
    ASSERT_TRUE(LayoutGetColorWhereExt(page, te, 0, &start, &end));
    EXPECT_EQ(start, 192);
    EXPECT_EQ(end, -36);
    EXPECT_EQ(LayoutGetColorAngleExt(page, te, 0), angle);
    EXPECT_EQ(g_undo, 0);  // the colour page's apply takes no snapshot
}

TEST_F(ExtPages, TenEdgesSwatchChoosesTheEdgeAndItsAngle) {
    open(KIND_TEN_EDGES);
    HWND colours = pageOf(STYLE_SET_TEN_EDGES, 1, "NEWCOLORSELECT");
    const int at = StylePagesFind(STYLE_SET_TEN_EDGES, 0, "EDGEWITHFRAGMENTS");
    StylePageEntry& entry = StylePagesSet(STYLE_SET_TEN_EDGES)->groups[0].entries[at];
    command(colours, STYLE_CMD_REFRESH, 0, 2 | (1 << 16));
    command(colours, COLSEL_SWATCH_FIRST + 3, 0);
    // The swatch is on the colour page, but the current edge is kept in the aspect page's entry,
    // so both pages work on the same edge. Swatches count from 0 and edges from 1.
    EXPECT_EQ(entry.currentEdge, 4);
    place(colours, COLSEL_ANGLE, 30);
    // The shown angle of 30 is stored as 60. In 0x0401 the high byte is the edge and the low byte
    // the layer; edge 3, read through 0x0301, must stay at 0.
    EXPECT_EQ(LayoutGetColorAngleExt(page, te, 0x0401), 60);
    EXPECT_EQ(LayoutGetColorAngleExt(page, te, 0x0301), 0);
    place(colours, COLSEL_OFFSET, -40);
    EXPECT_EQ(int8_t(style()[SR_EDGE_OFFSETS + 4]), -40);
    // Edge 11 current: "Angle" and "Offset" only beep.
    command(colours, COLSEL_SWATCH_FIRST + 10, 0);
    EXPECT_EQ(entry.currentEdge, 11);
    std::vector<uint8_t> saved(style(), style() + 152);
    // 50 differs from the values placed before, so storing it by mistake would show up in the
    // comparison of the record.
    StylePosSet(colours, COLSEL_ANGLE, 50);
    command(colours, COLSEL_ANGLE, 4);
    StylePosSet(colours, COLSEL_OFFSET, 50);
    command(colours, COLSEL_OFFSET, 4);
    EXPECT_EQ(std::vector<uint8_t>(style(), style() + 152), saved);
}
