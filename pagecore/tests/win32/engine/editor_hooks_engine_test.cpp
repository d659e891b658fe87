// The editor's and the render's entries that the engine fills at its start,
// driven over the running engine: the roll conversion's still window and speed, the event type's settings window,
// a swatch drag's drag flag, the pending style's blink and the draw specs page
// told of a mode switch.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "edit/text_delete.h"
#include "edit_mode_switch.h"
#include "editor_state.h"
#include "effect_values.h"
#include "engine_harness.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "text_model.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/style_pages.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "window/view/view_input.h"

using namespace harness;

namespace {

// Gives the engine's tab procedure the plain dialog procedure form that CreateDialogParamA takes.
INT_PTR CALLBACK tabsProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgEffectTabsProc(w, m, wp, lp); }

// Starts an engine for each test, because the hooks checked here are filled at its start. page and
// panel belong to that engine and end with it.
class EditorHooks : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
    }
    void TearDown() override {
        // Lowered while the engine is still there, so a test that stops halfway through a swatch
        // drag leaves no drag behind.
        CgEditorState().dragOp = 0;
        engine.reset();
    }
    void typeLine(const char* text, int layer = 0) {
        page->xLayer = int16_t(layer);
        LayoutSetCurTE(page, LayoutGetCurrentTE(page));
        EditSetMode(1);
        for (const char* c = text; *c; ++c) EditTypeChar(page, uint8_t(*c));
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
};

TEST_F(EditorHooks, ARollConversionGivesTheWholePageWindowAndTheDefaultSpeed) {
    typeLine("Last");
    // The type, window and speed start at values other than the expected ones, so the checks pass
    // only if the conversion writes them.
    page->pTYPE = EVENT_STILL;
    page->pWINDOW[0] = 10;
    page->pWINDOW[2] = 20;
    page->pEFFARG = 7;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    ASSERT_NE(w, nullptr);
    w->rollConversion = 1;
    // Asks for twice the page's height, which a still page cannot hold. With rollConversion set
    // the answer is still 1, and the page has become a roll.
    EXPECT_EQ(EditCheckLineFits(page, page->pYLINES * 2, 0), 1);
    w->rollConversion = 0;
    EXPECT_EQ(page->pTYPE, EVENT_ROLL);
    EXPECT_EQ(page->pWINDOW[0], 0);
    EXPECT_EQ(page->pWINDOW[1], 0);
    // The window's edges are inclusive: a page 720 pixels wide ends at 719.
    EXPECT_EQ(page->pWINDOW[2], page->pXPIXELS - 1);
    EXPECT_EQ(page->pWINDOW[3], page->pYLINES - 1);
    EXPECT_EQ(page->pEFFARG, EFFECT_DEFAULT_FRAMES);
}

TEST_F(EditorHooks, ANewEventTypeShowsItsSettingsWindowAndHidesTheOthers) {
    // Set before the host dialog is created, so that the roll's window is the one shown first and
    // the later change has something to hide.
    page->pTYPE = EVENT_ROLL;
    HWND host = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_EDITSTILL_TAB",
                                   engine->windows().main(), tabsProc, 1);
    ASSERT_NE(host, nullptr);
    auto shown = [](int type) {
        HWND w = static_cast<HWND>(EffectTabWindow(type));
        // Reads the window's own style bit. IsWindowVisible would also answer false when a parent
        // is hidden, whatever the tab's own state.
        return w && (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0;
    };
    ASSERT_TRUE(shown(EVENT_ROLL));
    EventSetType(page, EVENT_STILL, 0);
    EXPECT_EQ(page->pTYPE, EVENT_STILL);
    EXPECT_TRUE(shown(EVENT_STILL));
    for (int t : {EVENT_ROLL, EVENT_CRAWL, EVENT_REVEAL}) EXPECT_FALSE(shown(t)) << t;
    DestroyWindow(host);
}

TEST_F(EditorHooks, ASwatchDragRaisesAndLowersTheEditorsDragFlag) {
    ASSERT_NE(StylePageHooksGet().setDragFlag, nullptr);
    // The argument runs opposite to the flag: 0 raises the swatch drag and 1 ends it.
    StylePageDragFlag(0);
    EXPECT_EQ(CgEditorState().dragOp, EDIT_DRAG_SWATCH);
    StylePageDragFlag(1);
    EXPECT_EQ(CgEditorState().dragOp, 0);
}

// The style label as the button control takes its caption (property 369 of message 1038).
std::string g_caption;
LRESULT CALLBACK labelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The text is copied into g_caption at once, as the sender's pointer need not stay valid after
    // the message.
    if (m == 1038 && wp == 369 && lp) g_caption = reinterpret_cast<const char*>(lp);
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(EditorHooks, ThePendingStyleBlinksInThePanelsStyleDisplay) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = labelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PendingStyleLabel";
    RegisterClassA(&wc);
    // The label is made a child of the panel with control id 1040, which is where the style
    // display sends its caption.
    HWND label = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD, 0, 0, 40, 20, panel, HMENU(1040), wc.hInstance,
                                 nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(ViewEditHandlersGet().showPendingStyle, nullptr);
    // Style buttons count from 2001 and captions from 1, so button 2012 is shown as "12".
    CgEditorState().currentStyleButton = 2001 + 11;
    ViewEditHandlersGet().showPendingStyle(1);
    EXPECT_EQ(g_caption, "12");
    ViewEditHandlersGet().showPendingStyle(0);
    // The dark half of the blink is a single space, not an empty caption.
    EXPECT_EQ(g_caption, " ");
    CgEditorState().currentStyleButton = 0;
    DestroyWindow(label);
}

// The colour and texture page while it exists: registered as the colour page, and
// told the draw specs refresh (2050) by a mode switch.
WNDPROC g_pageProc = nullptr;
int g_refreshes = 0;
LRESULT CALLBACK countRefresh(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Only the low word is compared, so a notification code in the high word does not matter. The
    // message still goes on to the page, which does its normal work.
    if (m == WM_COMMAND && LOWORD(wp) == 2050) ++g_refreshes;
    return CallWindowProcA(g_pageProc, w, m, wp, lp);
}

TEST_F(EditorHooks, AModeSwitchTellsTheOpenColourPageToRebuildItsSet) {
    HWND host = CreateWindowExA(0, "STATIC", "specs", WS_POPUP, 0, 0, 800, 200, nullptr, nullptr, nullptr, nullptr);
    HWND tab = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), MAKEINTRESOURCEA(STYLE_TAB_TEMPLATE),
                                  host, PageColourTextureProc, 0);
    ASSERT_NE(tab, nullptr);
    DrainMessages();
    EXPECT_EQ(CgStyleWindows().colourPage, tab);
    // Subclassed after the page is created and its messages are drained, so nothing from its
    // start-up is counted.
    g_pageProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(tab, GWLP_WNDPROC, LONG_PTR(countRefresh)));
    g_refreshes = 0;
    EditSwitchMode(SWITCH_RESET);
    EXPECT_EQ(g_refreshes, 1);
    // The page gets its own procedure back before it is destroyed, so its closing messages reach
    // it directly.
    SetWindowLongPtrA(tab, GWLP_WNDPROC, LONG_PTR(g_pageProc));
    DestroyWindow(tab);
    DestroyWindow(host);
    // Gone with its window: no refresh reaches a handle that may come back.
    EXPECT_EQ(CgStyleWindows().colourPage, nullptr);
    g_refreshes = 0;
    EditSwitchMode(SWITCH_RESET);
    EXPECT_EQ(g_refreshes, 0);
}

// Counts the lines of the current layer by asking for index 0, 1, 2 and so on until there is none.
int layerLines(LAYOUT_REC* p) {
    int n = 0;
    while (LayoutGetTEByIndex(p, n)) ++n;
    return n;
}

TEST_F(EditorHooks, EndingATextBoxOrPathEditDropsItsEmptyAttachedLines) {
    for (int primitive : {GE_TEXTBOX, GE_TEXTPATH}) {
        SCOPED_TRACE(primitive);
        // The second round types onto the page as the first left it. One line remained then, so
        // two new ones again make three.
        typeLine("KEEP");
        TE_RECORD* last = LayoutCurTE(page);
        for (int i = 0; i < 2; ++i) {  // two empty lines after it
            last = LayoutNewTEAfter(page, last, -1);
            ASSERT_NE(last, nullptr);
            LayoutInitTEChars(page, last);
        }
        ASSERT_EQ(layerLines(page), 3);
        // The lines become the pending element's attached text, as while it is edited.
        GE_RECORD& pending = LayoutGetWorkBlock(page)->pendingGE;
        pending.gPrimitive = uint8_t(primitive);
        const int L = page->xLayer;
        // Swapping the list heads makes the typed lines the pending element's text, and the layer
        // holds the element's former list meanwhile. First and index are swapped as a pair, since
        // they describe the same list.
        std::swap(page->TEFirst[L], pending.TEFirst);
        std::swap(page->TEIndex[L], pending.TEIndex);
        LayoutEndPendingEdit(page, 0);
        // Swapped back, so that layerLines and LayoutGetTEByIndex, which look at the page, see
        // what the end of the edit left: one line out of three.
        std::swap(page->TEFirst[L], pending.TEFirst);
        std::swap(page->TEIndex[L], pending.TEIndex);
        pending.gPrimitive = 0;
        EXPECT_EQ(layerLines(page), 1) << "the empty attached lines stayed";
        TE_RECORD* kept = LayoutGetTEByIndex(page, 0);
        ASSERT_NE(kept, nullptr);
        // Checked before txFirst is used to look up the character record. The 'K' then shows that
        // the line kept is the typed one.
        ASSERT_GE(kept->txFirst, 0);
        EXPECT_EQ(LayoutRec<TX_CHAR>(page, kept->txFirst)->txChar, 'K');
    }
}

}  // namespace
