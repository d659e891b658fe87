// The page view's input inside the host harness: presses, moves and releases
// routed to the editing engine, the cursor over markers and text, keys, the
// caret timer, scrolling, far-east input, the marker shapes and the slot
// buttons' popup menu.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edit/attribute_commands.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_driver.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "ideopad.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "td_testsupport.h"
#include "vlmhive.h"
#include "window/commands/edit_utilities.h"
#include "window/engine_state.h"
#include "window/view/view_input.h"
#include "window/view/view_markers.h"
#include "window/view/view_update.h"

using namespace harness;

namespace {

// What the editing engine's handlers were called with.
struct Call {
    std::string name;
    // RECORD0 and the textDragEnd recorder store 0 in both, so zeros mean either no modifier or a
    // handler that is not asked about modifiers.
    int shift, ctrl;
};
// The recorders are lambdas without captures, so they reach the log through this function and not
// through the fixture. SetUp empties it, and the tests empty it again between steps.
std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
// The textMouseDown recorder copies this into textCapture on a press, which is how a test chooses
// whether the press counts as landing on picked text. SetUp puts it back to 0.
int g_armOnTextDown = 0;  // the text press lands on picked text

// n is the name as a string literal. Nothing is captured, so the result converts to the plain
// function pointer a handler slot takes.
#define RECORD2(n) [](int s, int c) { calls().push_back({n, s, c}); }
#define RECORD0(n) [] { calls().push_back({n, 0, 0}); }

struct PanelKey {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<PanelKey>& panelKeys() {
    static std::vector<PanelKey> k;
    return k;
}

// The menu a popup shows: read when it opens, then closed.
std::vector<std::string>& menuItems() {
    static std::vector<std::string> m;
    return m;
}
std::vector<UINT>& menuStates() {
    static std::vector<UINT> m;
    return m;
}
// The procedure menuReader took the place of. A value other than null also tells TearDown that the
// panel window still has to get its own procedure back.
WNDPROC g_panelProc = nullptr;
// Takes the place of the panel's window procedure. The system sends WM_INITMENUPOPUP before a
// popup shows, with the menu handle in wParam, so the items are copied there before the panel's
// own handling of the message runs.
LRESULT CALLBACK menuReader(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_INITMENUPOPUP) {
        HMENU menu = reinterpret_cast<HMENU>(wp);
        menuItems().clear();
        menuStates().clear();
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
            char text[128] = {};
            // Windows needs cbSize and the mask filled in before the call. The remaining fields
            // start at zero, so a failed call records an unticked, ordinary item.
            MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_ID};
            GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
            GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
            // A separator has no text, so it is stored as a dash. The expected lists can then
            // check the grouping as well as the wording.
            menuItems().push_back((info.fType & MFT_SEPARATOR) ? "-" : std::string(text));
            menuStates().push_back(info.fState);
        }
        // Without the close the menu would sit in its modal loop waiting for a user and the test
        // would hang. The cancel is posted, so it is handled after this message has returned.
        PostMessageA(w, WM_CANCELMODE, 0, 0);
        EndMenu();
    }
    return CallWindowProcA(g_panelProc, w, m, wp, lp);
}

// Runs the real engine and view but swaps the editing handlers and the panel procedure for
// recorders. The tests send window messages to the view, then compare the log and the global
// editor state. That state outlives a test, so SetUp resets what the tests rely on and TearDown
// puts the swapped parts back.
class ViewInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        ASSERT_NE(engine->view(), nullptr);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        // These accessors return references to global objects, so the members hold copies taken
        // before anything below is changed.
        saved = CgSettings();
        savedHandlers = ViewEditHandlersGet();
        savedSwitch = EditModeSwitchHooksGet();
        calls().clear();
        panelKeys().clear();
        g_armOnTextDown = 0;
        ViewEditHandlers& h = ViewEditHandlersGet();
        // Every slot goes back to its default first, so a handler the engine installed cannot run
        // beside the recorders that follow.
        h = ViewEditHandlers{};
        h.objectMouseDown = RECORD2("objectMouseDown");
        h.objectHandleMouseDown = RECORD2("objectHandleMouseDown");
        h.objectDragMove = RECORD2("objectDragMove");
        h.objectMouseUp = RECORD0("objectMouseUp");
        h.objectRubberBandEnd = RECORD0("objectRubberBandEnd");
        h.rubberBandStart = RECORD2("rubberBandStart");
        // Besides logging, this sets textCapture while the press is still being handled. With 1
        // there, a press near the box edge goes on to textDragStart; with 0 it stops here.
        h.textMouseDown = [](int s, int c) {
            calls().push_back({"textMouseDown", s, c});
            CgEditorState().textCapture = uint16_t(g_armOnTextDown);
        };
        h.textMouseSelect = RECORD2("textMouseSelect");
        h.textMouseUp = RECORD0("textMouseUp");
        h.textDragStart = RECORD2("textDragStart");
        h.textDragMove = RECORD2("textDragMove");
        h.textDragEnd = [](int) { calls().push_back({"textDragEnd", 0, 0}); };
        h.textRubberBandEnd = RECORD0("textRubberBandEnd");
        savedPanel = ViewInput().panelProc;
        // Arrow keys end up here in place of the real panel procedure, so the tests can compare
        // the message and both parameters as they arrived.
        ViewInput().panelProc = [](void*, uint32_t m, uintptr_t w, intptr_t l) -> intptr_t {
            panelKeys().push_back({m, w, l});
            return 0;
        };
        EditorState& s = CgEditorState();
        // -1 stands for no hit. The text cursor test shows that 0 is a real result, the body of
        // the text box, so 0 would not do as the empty value.
        s.hitCode = -1;
        s.dragOp = 0;
        s.textCapture = 0;
        s.bandActive = 0;
        s.clickCount = 0;
        EditUpdateGlobals().markers = OverlayMarkerList{};
    }
    void TearDown() override {
        CgSettings() = saved;
        ViewEditHandlersGet() = savedHandlers;
        EditModeSwitchHooksGet() = savedSwitch;
        ViewInput().panelProc = savedPanel;
        EditUpdateGlobals().markers = OverlayMarkerList{};
        CgEditorState().textCapture = 0;
        CgEditorState().dragOp = 0;
        IdeoClearScript();
        // The window must still exist for this, so it comes before the engine is destroyed.
        // Clearing g_panelProc keeps the next test's TearDown from restoring a procedure for a
        // window that is gone.
        if (g_panelProc) {
            SetWindowLongPtrA(engine->windows().control(), GWLP_WNDPROC, LONG_PTR(g_panelProc));
            g_panelProc = nullptr;
        }
        // By now the real handlers, hooks and panel procedure are back, so messages sent while the
        // windows close do not reach the recorders.
        engine.reset();
        CgReleaseCustomControls();
    }
    // SendMessage returns after the view has handled the message, so the log and the editor state
    // can be checked on the next line.
    LRESULT send(UINT m, WPARAM w, LPARAM l) { return SendMessageA(engine->view(), m, w, l); }
    LRESULT mouse(UINT m, int x, int y, WPARAM keys = 0) { return send(m, keys, MAKELPARAM(x, y)); }
    void mode(uint8_t m) { page->pInputMode = m; }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const Call& c : calls()) n.push_back(c.name);
        return n;
    }
    // The kind goes into state, and an empty slot draws nothing. The shown count rises on each
    // call, so a slot should be filled once per marker list, or it is counted twice.
    void marker(int slot, int kind, int l, int t, int r, int b) {
        OverlayMarkerSlot& m = EditUpdateGlobals().markers.slots[slot];
        m.state = uint32_t(kind);
        m.rect[0] = l, m.rect[1] = t, m.rect[2] = r, m.rect[3] = b;
        ++EditUpdateGlobals().markers.shown;
    }
    // Call this once per test. A second call would store menuReader itself as the previous
    // procedure, and its forwarding would then call itself without end.
    void readMenus() {
        g_panelProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(engine->windows().control(), GWLP_WNDPROC, LONG_PTR(menuReader)));
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    EngineSettings saved{};
    ViewEditHandlers savedHandlers{};
    EditModeSwitchHooks savedSwitch{};
    intptr_t (*savedPanel)(void*, uint32_t, uintptr_t, intptr_t) = nullptr;
};

}  // namespace

TEST_F(ViewInputTest, DoubleClickRoutesAsAPressAndTheReleaseEndsIt) {
    mode(EDIT_INPUT_FREE_TEXT);
    EXPECT_EQ(mouse(WM_LBUTTONDBLCLK, 50, 60), 0);
    EXPECT_EQ(CgEditorState().clickCount, 2);
    EXPECT_EQ(names(), std::vector<std::string>{"textMouseDown"});
    calls().clear();
    // The button is still down from the double click, so the move extends the selection. After the
    // release below, the same kind of move reaches no handler.
    mouse(WM_MOUSEMOVE, 55, 60);
    EXPECT_EQ(names(), std::vector<std::string>{"textMouseSelect"});
    calls().clear();
    EXPECT_EQ(mouse(WM_LBUTTONUP, 55, 60), 0);
    EXPECT_EQ(CgEditorState().clickCount, 0);
    // The drag is ended before the text release is handled, and the comparison checks that order
    // too.
    EXPECT_EQ(names(), (std::vector<std::string>{"textDragEnd", "textMouseUp"}));
    // A move with no button down changes nothing.
    calls().clear();
    mouse(WM_MOUSEMOVE, 60, 60);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ViewInputTest, PressesRouteByModeAndModifiers) {
    struct Case {
        uint8_t mode;
        WPARAM keys;
        int hit;  // the hit kind the object press leaves
        // The first calls the press must make, in order. Whatever the release adds after them is
        // cut off before the comparison.
        std::vector<std::string> expected;
    } cases[] = {
        {EDIT_INPUT_OBJECT, 0, -1, {"objectMouseDown"}},
        {EDIT_INPUT_OBJECT, 0, 5, {"objectMouseDown", "objectHandleMouseDown"}},
        {EDIT_INPUT_ATTACHED, MK_SHIFT, -1, {"objectMouseDown"}},
        {EDIT_INPUT_ATTACHED, 0, -1, {"textMouseDown"}},
        {EDIT_INPUT_NONE, 0, -1, {"rubberBandStart"}},
        {EDIT_INPUT_FREE_TEXT, MK_CONTROL, -1, {"textMouseDown"}},
    };
    for (const Case& c : cases) {
        calls().clear();
        mode(c.mode);
        const int hit = c.hit;
        // A lambda without captures cannot see the loop's variables, but it can read a static, so
        // the case's hit kind is handed over through this one.
        static int s_hit;
        s_hit = hit;
        // Stands in for the object press finding a handle. With 5 the view goes on to
        // objectHandleMouseDown; with -1 it stops after objectMouseDown.
        ViewEditHandlersGet().objectMouseDown = [](int s, int ct) {
            calls().push_back({"objectMouseDown", s, ct});
            CgEditorState().hitCode = s_hit;
        };
        CgEditorState().hitCode = -1;
        mouse(WM_LBUTTONDOWN, 40, 40, c.keys);
        mouse(WM_LBUTTONUP, 40, 40, c.keys);
        std::vector<std::string> n = names();
        // Keeps as many names as the case expects. If fewer were recorded, min gives the log's own
        // size, nothing is erased, and the comparison fails as it should.
        n.erase(n.begin() + std::min<size_t>(n.size(), c.expected.size()), n.end());
        EXPECT_EQ(n, c.expected) << int(c.mode) << " keys " << c.keys;
    }
    // Shift and Ctrl reach the handlers as 4 and 8 masked, given on.
    calls().clear();
    mode(EDIT_INPUT_OBJECT);
    mouse(WM_LBUTTONDOWN, 40, 40, MK_SHIFT | MK_CONTROL);
    ASSERT_FALSE(calls().empty());
    EXPECT_NE(calls()[0].shift, 0);
    EXPECT_NE(calls()[0].ctrl, 0);
    mouse(WM_LBUTTONUP, 40, 40);
}

TEST_F(ViewInputTest, GridSnapRoundsDownInPickAndObjectModes) {
    // This entry switches the grid on. In object mode 37 and 45 both come down to 32 in pagePoint,
    // while clientPoint keeps the unsnapped 37.
    CgSettings().cgFlagsCopy[1] = 1;
    mode(EDIT_INPUT_OBJECT);
    mouse(WM_LBUTTONDOWN, 37, 45);
    EXPECT_EQ(CgEditorState().pagePoint[0], 32);
    EXPECT_EQ(CgEditorState().pagePoint[1], 32);
    EXPECT_EQ(CgEditorState().clientPoint[0], 37);
    mouse(WM_LBUTTONUP, 37, 45);
    mode(EDIT_INPUT_FREE_TEXT);
    mouse(WM_LBUTTONDOWN, 37, 45);
    EXPECT_EQ(CgEditorState().pagePoint[0], 37) << "no snap in the text mode";
    mouse(WM_LBUTTONUP, 37, 45);
}

TEST_F(ViewInputTest, PressNearTheBoxEdgeDragsPickedText) {
    // With a rate of 0 the drag zone has a fixed size. The box runs from 100 to 200, so 105 and
    // 195 lie 5 pixels inside an edge and drag, while 120 and 150 are too deep inside.
    CgSettings().hitZoneMarginRate = 0;
    mode(EDIT_INPUT_FREE_TEXT);
    EditorState& s = CgEditorState();
    s.currentTool = TOOL_TEXT_CURSOR;
    g_armOnTextDown = 1;
    struct Case {
        int y;
        bool drag;
    } cases[] = {{105, true}, {120, false}, {195, true}, {150, false}};
    for (const Case& c : cases) {
        // Set again for each case, so that nothing a press or release does to the box carries over
        // into the next one.
        s.measuredRect[0] = 10, s.measuredRect[1] = 100, s.measuredRect[2] = 400, s.measuredRect[3] = 200;
        calls().clear();
        mouse(WM_LBUTTONDOWN, 50, c.y);
        const std::vector<std::string> n = names();
        const bool dragged = n.size() == 2 && n[1] == "textDragStart";
        EXPECT_EQ(dragged, c.drag) << c.y;
        if (dragged) EXPECT_EQ(calls()[1].ctrl, 1) << "counts as Ctrl held";
        s.textCapture = 0;
        mouse(WM_LBUTTONUP, 50, c.y);
    }
    // The Select and move tool drags from anywhere on picked text.
    s.currentTool = TOOL_SELECT;
    calls().clear();
    // At 150 the text cursor tool gave no drag in the last case above, so here the tool alone
    // makes the difference.
    mouse(WM_LBUTTONDOWN, 50, 150);
    EXPECT_EQ(names(), (std::vector<std::string>{"textMouseDown", "textDragStart"}));
    s.textCapture = 0;
    mouse(WM_LBUTTONUP, 50, 150);
    // A rate gives the zone from the box height: 100 x 0.25.
    CgSettings().hitZoneMarginRate = 0.25;
    EXPECT_EQ(ViewDragZone(), 25);
}

TEST_F(ViewInputTest, TheHigherMarkerSlotDecidesAndThePathFrameIsNeverHit) {
    mode(EDIT_INPUT_OBJECT);
    CgEditorState().currentTool = TOOL_SELECT;
    marker(3, 5, 100, 100, 110, 110);   // size north-west
    marker(7, 10, 105, 105, 115, 115);  // size west-east, over it
    marker(9, 23, 100, 100, 120, 120);  // the path frame, over both
    // The point lies in all three rectangles. Slot 7 wins over slot 3 because its number is
    // higher, and slot 9 is passed over although it is higher still, because kind 23 is the frame.
    mouse(WM_MOUSEMOVE, 107, 107);
    // WM_SETCURSOR carries no coordinates, so the move before it has to supply the position. The
    // low word of lParam says client area and the high word names the mouse message.
    EXPECT_EQ(send(WM_SETCURSOR, WPARAM(engine->view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    // In object mode hitCode holds the marker's kind, here 10 from slot 7. In text mode it holds
    // the slot number, as the grip check in the next test shows.
    EXPECT_EQ(CgEditorState().hitCode, 10);
    EXPECT_EQ(ViewInput().lastCursor, ViewInput().handleCursors[10]);
    mouse(WM_MOUSEMOVE, 101, 101);  // only slot 3 (and the frame)
    send(WM_SETCURSOR, WPARAM(engine->view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(CgEditorState().hitCode, 5);
    mouse(WM_MOUSEMOVE, 119, 119);  // only the frame
    send(WM_SETCURSOR, WPARAM(engine->view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(CgEditorState().hitCode, -1);
    // A point marker gives its datum.
    marker(12, 20, 200, 200, 204, 204);
    // The datum is looked up by slot number, so entry 12 belongs to the marker in slot 12. It is
    // set back to -1 below because TearDown does not touch this array.
    CgEditorState().pointSlots[12] = 6;
    mouse(WM_MOUSEMOVE, 202, 202);
    send(WM_SETCURSOR, WPARAM(engine->view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(CgEditorState().hitCode, 20);
    EXPECT_EQ(CgEditorState().gripPointIndex, 6);
    CgEditorState().pointSlots[12] = -1;
    // The engine's own cursors are loaded: the move cursor for handles 1-4 and 19.
    EXPECT_NE(ViewInput().handleCursors[1], nullptr);
    EXPECT_EQ(ViewInput().handleCursors[19], ViewInput().handleCursors[1]);
    EXPECT_NE(ViewInput().textCursors[7], nullptr);
}

TEST_F(ViewInputTest, TextCursorInsideTheBoxAndOnItsGrips) {
    mode(EDIT_INPUT_FREE_TEXT);
    CgSettings().hitZoneMarginRate = 0;
    EditorState& s = CgEditorState();
    s.currentTool = TOOL_TEXT_CURSOR;
    s.measuredRect[0] = 100, s.measuredRect[1] = 100, s.measuredRect[2] = 300, s.measuredRect[3] = 200;
    TE_RECORD* te = LayoutCurTE(page);
    ASSERT_NE(te, nullptr);
    te->txFlags &= 0x7F;  // not rotated
    struct Case {
        int x, y;
        int hit;
        bool textCursor;
    } cases[] = {{150, 150, 0, true}, {150, 105, 0, false}, {150, 195, 0, false}, {50, 50, -1, false}};
    for (const Case& c : cases) {
        mouse(WM_MOUSEMOVE, c.x, c.y);
        send(WM_SETCURSOR, WPARAM(engine->view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(s.hitCode, c.hit) << c.x << "," << c.y;
        if (c.hit >= 0)
            EXPECT_EQ(ViewInput().lastCursor, c.textCursor ? ViewInput().textCursors[0] : ViewInput().handleCursors[1]);
    }
    // A grip in slot 2 outside the box (grown by 3 pixels).
    marker(2, 14, 40, 40, 46, 46);
    // The grip ends at 46, so 48 hits it only because of the 3 pixels of growth, which reach to
    // 49. Its kind is 14, yet the hit code is slot number 2.
    mouse(WM_MOUSEMOVE, 48, 48);
    send(WM_SETCURSOR, WPARAM(engine->view()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(s.hitCode, 2);
    EXPECT_EQ(ViewInput().lastCursor, ViewInput().textCursors[2]);
}

TEST_F(ViewInputTest, ArrowsGoToThePanelAndOtherKeysDoNothing) {
    // Adding the key code gives each arrow its own lParam, so a mixed-up or rebuilt value would
    // show below. The four codes run from 37 to 40 in this order.
    for (WPARAM k : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) EXPECT_EQ(send(WM_KEYDOWN, k, 0x00480001 + LPARAM(k)), 0);
    send(WM_KEYDOWN, 'A', 0x001E0001);
    // Four, not five: the letter key was not passed on. An assertion that stops the test is needed
    // because the loop below indexes the entries.
    ASSERT_EQ(panelKeys().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(panelKeys()[i].message, UINT(WM_COMMAND));
        EXPECT_EQ(panelKeys()[i].wParam, 37u + i);
        EXPECT_EQ(panelKeys()[i].lParam, 0x00480001 + LPARAM(37 + i));
    }
    EditBackspaceSeen() = 0;
    send(WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(EditBackspaceSeen(), 1);
}

TEST_F(ViewInputTest, CaretTimerRunsWithTheFocusAndStopsAtShutdown) {
    // Cleared first, so a timer found afterwards must have been started by the focus message.
    ViewInput().caretTimer = 0;
    send(WM_SETFOCUS, 0, 0);
    EXPECT_GE(ViewInput().caretTimer, 1u);
    EXPECT_LE(ViewInput().caretTimer, 16u);
    // The phase runs through 0, 1 and 2 and wraps, so after 2 comes 0. The start value is read
    // here because it need not be 0.
    const int phase = ViewInput().caretPhase;
    send(WM_TIMER, ViewInput().caretTimer, 0);
    EXPECT_EQ(ViewInput().caretPhase, (phase + 1) % 3);
    CgEngine().shuttingDown[0] = 1;
    send(WM_TIMER, ViewInput().caretTimer, 0);
    EXPECT_EQ(ViewInput().caretPhase, (phase + 1) % 3) << "nothing once shutdown began";
    // The flag is part of the global engine state and TearDown does not reset it, so it is cleared
    // here before the focus is taken away.
    CgEngine().shuttingDown[0] = 0;
    send(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ViewInput().caretTimer, 0u);
}

TEST_F(ViewInputTest, InputMethodMessagesByTheSetting) {
    CgSettings().useCustomIME = 0;
    // With the setting off, the view must answer exactly as the default window procedure does.
    // With it on, the same start message returns 1, which marks it as handled.
    for (UINT m : {UINT(WM_IME_STARTCOMPOSITION), UINT(WM_IME_ENDCOMPOSITION), UINT(WM_IME_CHAR), UINT(WM_IME_KEYDOWN)})
        EXPECT_EQ(send(m, 0, 0), DefWindowProcA(engine->view(), m, 0, 0)) << m;
    IdeoScriptComposition(engine->view(), "abc", IDEO_COMPOSITION_STRING);
    EXPECT_EQ(ViewInput().compositionActive, 0);
    CgSettings().useCustomIME = 1;
    EXPECT_EQ(send(WM_IME_STARTCOMPOSITION, 0, 0), 1);
    EXPECT_EQ(send(WM_IME_CHAR, 'a', 0), 1);
}

TEST_F(ViewInputTest, ALongCompositionIsCutAt255Bytes) {
    CgSettings().useCustomIME = 1;
    mode(EDIT_INPUT_FREE_TEXT);
    // The page may already hold text, so the check uses the difference. Of the 300 bytes sent, 255
    // may arrive.
    const int before = LayoutCountChars(page);
    IdeoScriptComposition(engine->view(), std::string(300, 'x').c_str(), IDEO_COMPOSITION_STRING);
    EXPECT_EQ(ViewInput().compositionActive, 1);
    EXPECT_EQ(LayoutCountChars(page) - before, 255);
    IdeoScriptComposition(engine->view(), "", IDEO_RESULT_STRING);
    EXPECT_EQ(ViewInput().compositionActive, 0);
}

TEST_F(ViewInputTest, ACrawlsScrollBarAndTheHostNotice) {
    page->pTYPE = 2;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    ASSERT_NE(w, nullptr);
    // Content from -100: a graphic there.
    GE_RECORD* ge = LayoutGetCurrentGE(page);
    ASSERT_NE(ge, nullptr);
    ge->gPrimitive = 1;
    const uint8_t style = ge->gCode;
    ge->gCode = 1;
    // The graphic covers -100 to -50, wholly left of the page. The scroll range nevertheless
    // starts a full page width to the left, not at -100.
    ge->gCrsr[0] = -100;
    ge->gCrsr[1] = 10;
    ge->gSize[0] = 50;
    ge->gSize[1] = 50;
    w->renderOrigin[0] = 30;
    // Drops the notices the engine's start caused, so the count of -6 below belongs to the scroll
    // bar update.
    Host().clear();
    EditUpdateScrollBar(engine->view(), 0);
    const ScrollStrip& s = ViewScrollInfo();
    EXPECT_EQ(s.minimum, -int(page->pXPIXELS));
    EXPECT_EQ(s.page, int(page->pXPIXELS));
    EXPECT_EQ(s.position, 30);
    ASSERT_EQ(Host().count(-6), 1);
    for (const Notified& n : Host().notified)
        if (n.code == -6) {
            // The notice is two doubles, the position and then the maximum. They are copied out
            // because a byte buffer need not be aligned for a double.
            ASSERT_EQ(n.size, 16);
            double v[2];
            std::memcpy(v, n.bytes.data(), 16);
            EXPECT_EQ(v[0], 30.0);
            EXPECT_EQ(v[1], double(s.maximum));
        }
    // A line up moves the origin by half the page width, not past the minimum.
    send(WM_HSCROLL, SB_LINEUP, 0);
    // With a page 720 wide the origin goes from 30 to -330, then to -690. The third step would
    // give -1050 and is held at -720.
    EXPECT_EQ(w->renderOrigin[0], 30 - page->pXPIXELS / 2);
    send(WM_HSCROLL, SB_LINEUP, 0);
    send(WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(w->renderOrigin[0], -int(page->pXPIXELS));
    // The fixture restores settings and handlers but not the page's fields, so the test puts back
    // what it changed.
    ge->gPrimitive = 0;
    ge->gCode = style;
    page->pTYPE = 0;
    w->renderOrigin[0] = 0;
}

TEST_F(ViewInputTest, MarkerShapesOnABitmap) {
    BITMAPINFO bi{};
    // A negative height makes the rows run from the top down, so pixel x,y is px[y * 64 + x] in
    // the checks below.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    auto* px = static_cast<uint32_t*>(bits);
    // No two pixels start out the same, so a shape drawn in any colour, or restored with the wrong
    // one, shows up in the comparison.
    for (int i = 0; i < 64 * 64; ++i) px[i] = 0x00102030u + uint32_t(i);
    std::vector<uint32_t> before(px, px + 64 * 64);
    marker(4, 1, 10, 10, 40, 40);
    EditDrawMarkerShape(dc, 4);
    // GDI may hold drawing calls back in a batch. The bits are read directly here, so the batch
    // has to be flushed before every look at them.
    GdiFlush();
    EXPECT_NE(std::vector<uint32_t>(px, px + 64 * 64), before) << "the first drawing shows";
    EditDrawMarkerShape(dc, 4);
    GdiFlush();
    EXPECT_EQ(std::vector<uint32_t>(px, px + 64 * 64), before) << "the second removes it";
    // Kind 5: black inside, the light outline of the pen in the context.
    SelectObject(dc, static_cast<HGDIOBJ>(CgViewObject(VIEW_DEFAULT_PEN)));
    marker(5, 5, 10, 10, 20, 20);
    EditDrawMarkerShape(dc, 5);
    GdiFlush();
    // GDI does not maintain the top byte of a 32-bit pixel, so it is masked off. Column 15 of row
    // 15 is the middle of the box, and row 10 is its upper edge.
    EXPECT_EQ(px[15 * 64 + 15] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[10 * 64 + 15] & 0xFFFFFF, 0xFAFAFAu);
    // An empty slot draws nothing.
    std::vector<uint32_t> now(px, px + 64 * 64);
    EditDrawMarkerShape(dc, 6);
    GdiFlush();
    EXPECT_EQ(std::vector<uint32_t>(px, px + 64 * 64), now);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST_F(ViewInputTest, SlotMenusByModeAndSlot) {
    readMenus();
    HWND button = CreateWindowA("BUTTON", "", WS_CHILD | WS_VISIBLE, 5, 5, 30, 20, engine->windows().control(), nullptr,
                                nullptr, nullptr);
    mode(EDIT_INPUT_OBJECT);
    // Slots count from 0 and the menu text from 1, so slot 3 reads as color #4 and slot 12 further
    // down as style #13.
    CgStyleMenuSlot() = 3;
    EditStyleButtonMenu(button);
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"Update object to color #4", "Update all color #4 objects", "-",
                                                     "Freeform Color"}));
    mode(EDIT_INPUT_FREE_TEXT);
    CgStyleMenuSlot() = 12;
    // One bit per style slot: bit 12 puts the tick on the last item, Freeform Style, for slot 12.
    // Clearing the mask and opening the menu again must take the tick away.
    page->_freeStylesTE = 1u << 12;
    EditStyleButtonMenu(button);
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"Open Style Library...", "Add to Style Library...", "-",
                                                     "Update line to style #13", "Update all style #13 lines", "-",
                                                     "Freeform Style"}));
    ASSERT_EQ(menuStates().size(), 7u);
    EXPECT_NE(menuStates()[6] & MFS_CHECKED, 0u);
    page->_freeStylesTE = 0;
    EditStyleButtonMenu(button);
    ASSERT_EQ(menuStates().size(), 7u);
    EXPECT_EQ(menuStates()[6] & MFS_CHECKED, 0u);
    DestroyWindow(button);
}

TEST_F(ViewInputTest, ThePopupOpensForThePanel) {
    readMenus();
    int prepared = 0;
    static int* s_prepared;
    // The handler cannot capture the local counter, so it goes through this static pointer. The
    // pointer is good until the test ends, and TearDown removes the handler before the engine
    // closes.
    s_prepared = &prepared;
    ViewEditHandlersGet().prepareMenu = [](void* menu) {
        if (menu) ++*s_prepared;
    };
    menuItems().clear();
    EXPECT_EQ(mouse(WM_RBUTTONDOWN, 30, 30), 0);
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(menuItems().empty()) << "the view's popup reached the panel";
    EXPECT_EQ(CgEditorState().clickCount, 0) << "the button state is not changed";
}

TEST_F(ViewInputTest, ThumbnailRecordsAreGivenBackOnEveryPath) {
    td_test::TempDir dir;
    RegSetDatabasePath(dir.file("velmor.reg").c_str());
    // A type-12 record whose header claims 1,000 x 1,000 pixels in 100 bytes.
    std::vector<uint32_t> record = {0x11223344u, 0x55667788u, 0, 1000, 1000, 0};
    // 25 words make the 100 bytes. The claimed size would need 1,000 x 1,000 x 4, or 4,000,000
    // bytes, so a renderer that believed the header would read far past the record.
    record.resize(25, 0);
    ASSERT_NE(RegPutRecord(12, 77, "claims too much", record.data(), int32_t(record.size() * 4)), 0);
    // Six header words, then 2 x 2 pixels: the data matches the size it claims, so this one has to
    // succeed.
    std::vector<uint32_t> good = {0x11223344u, 0x55667788u, 0, 2, 2, 0, 1, 2, 3, 4};
    ASSERT_NE(RegPutRecord(12, 78, "good", good.data(), int32_t(good.size() * 4)), 0);
    // The count is taken after both records are stored, so any difference later comes from the
    // thumbnail calls. It has to be the same after the refusal and after the success.
    const int32_t out = RegTestBlocksOut();
    RegThumbnailRequest request{1, 77, 7, 85, 64, 0};
    EXPECT_EQ(TemplateRecordThumbnail(1, 77, &request), 0);
    EXPECT_EQ(RegTestBlocksOut(), out) << "the record came back";
    request.number = 78;
    EXPECT_EQ(TemplateRecordThumbnail(1, 78, &request), 1);
    EXPECT_EQ(RegTestBlocksOut(), out);
    // On success the bitmap belongs to the caller and has to be deleted here.
    DeleteObject(reinterpret_cast<HBITMAP>(uintptr_t(request.bitmap)));
    // The folder is removed when dir goes out of scope, before TearDown runs, so the database path
    // is given up first.
    RegSetDatabasePath(nullptr);
}

namespace {
std::vector<int>& keyCodes() {
    static std::vector<int> k;
    return k;
}
int g_restored = 0, g_rebuilt = 0;
}  // namespace

TEST_F(ViewInputTest, KeysGoToTheHandlerOfTheMode) {
    const EditKeyHandlers saved = EditKeyHandlersGet();
    keyCodes().clear();
    EditKeyHandlersGet().textKey = [](LAYOUT_REC*, int code) {
        keyCodes().push_back(code);
        return 1;
    };
    EditKeyHandlersGet().objectKey = [](LAYOUT_REC*, int code, int) {
        // Object keys are stored negated, so one list shows both the code and which of the two
        // handlers received it.
        keyCodes().push_back(-code);
        return 1;
    };
    // Any value but 0 will do: the check below wants the dispatch to have cleared it.
    CgPanelPendingKey() = 13;
    mode(EDIT_INPUT_FREE_TEXT);
    EditDispatchKey(1021, 1, 0);
    mode(EDIT_INPUT_OBJECT);
    EditDispatchKey(2211, 0, 0);

    EXPECT_EQ(keyCodes(), (std::vector<int>{1021, -2211}));
    EXPECT_EQ(CgPanelPendingKey(), 0);
    EXPECT_EQ(EditUpdateGlobals().caretAllowed, 1) << "the bracket was closed";
    // TearDown does not cover the key handlers, so they are put back here. The resize test below
    // does the same with its hooks.
    EditKeyHandlersGet() = saved;
}

TEST_F(ViewInputTest, AResizeRestoresTheOverlaysBesideTheImages) {
    const ViewResizeHooks installed = ViewResizeHooksGet();
    ViewResizeHooksGet().restoreViewState = [](LAYOUT_REC*) { ++g_restored; };
    ViewResizeHooksGet().rebuildOverlays = [](LAYOUT_REC*) { ++g_rebuilt; };
    g_restored = g_rebuilt = 0;
    ViewResizePageImages(page);
    EXPECT_EQ(g_restored, 1);
    EXPECT_EQ(g_rebuilt, 1);
    ViewResizeHooksGet() = installed;
}

TEST_F(ViewInputTest, PaintShowsTheMarkersOverThePage) {
    HWND v = engine->view();
    marker(5, 6, 20, 20, 30, 30);  // black box, light outline
    InvalidateRect(v, nullptr, FALSE);
    // Sends WM_PAINT straight away and not through the queue, so the window is up to date before
    // its pixels are read.
    UpdateWindow(v);
    RECT rc{};
    GetClientRect(v, &rc);
    const std::vector<uint32_t> px = driver::windowPixels(v);  // what the window shows
    ASSERT_EQ(px.size(), size_t(rc.right) * size_t(rc.bottom));
    // The pixels are stored row by row, rc.right to a row. 25,25 is the middle of the box from 20
    // to 30, and row 20 is its top edge.
    EXPECT_EQ(px[25 * rc.right + 25], 0u) << "inside the box";
    EXPECT_EQ(px[20 * rc.right + 25], 0xFAFAFAu) << "its outline";
}
