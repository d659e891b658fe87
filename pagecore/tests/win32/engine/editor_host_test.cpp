// The editor's host inside the engine: the engine panel and a tool panel of
// the test's own (plain dialogs with the control ids) record what they are
// sent; the cursor, the strings and the redraw check's message box.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edit/win32/editor_host_win32.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "redraw_queue.h"
#include "tundra32.h"
#include "window/engine_state.h"
#include "window/strings.h"

using namespace harness;

namespace {

struct PanelMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The list lives inside a function because a window procedure gets no pointer to the test object.
// Both panels write to this one list, and SetUp empties it as its last step, so a test counts from
// zero.
std::vector<PanelMessage>& received() {
    static std::vector<PanelMessage> r;
    return r;
}
// One global serves both panels. Each call of panel() overwrites it, which works because both
// windows are of class #32770 and so had the same procedure before being replaced.
WNDPROC g_dialogProc = nullptr;
LRESULT CALLBACK recordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The range runs from WM_USER (1024) up to but not including 0x8000, so 1026 is kept while
    // system messages such as WM_COMMAND are not. A recorded message still goes on to the dialog's
    // own procedure.
    if (m >= WM_USER && m < 0x8000) received().push_back({m, wp, lp});
    return CallWindowProcA(g_dialogProc, w, m, wp, lp);
}

// A plain dialog with one check button per id; its messages from WM_USER on are recorded.
HWND panel(const std::vector<int>& ids) {
    HWND d = CreateWindowExA(0, "#32770", "panel", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    for (size_t i = 0; i < ids.size(); ++i)
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, int(i) * 16, 100, 16, d,
                        reinterpret_cast<HMENU>(intptr_t(ids[i])), nullptr, nullptr);
    // SetWindowLongPtrA returns the procedure it replaces, and recordingProc needs that value to
    // pass messages on.
    g_dialogProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(d, GWLP_WNDPROC, LONG_PTR(recordingProc)));
    return d;
}

class EditorHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        TundraScriptMessageBox(1);
        // The callbacks must be in place before RunningEngine is made, because its constructor
        // already starts the engine.
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        ASSERT_NE(engine->view(), nullptr);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        std::vector<int> tools;
        for (int id = TOOL_FIRST; id <= TOOL_LAST; ++id) tools.push_back(id);
        toolPanel = panel(tools);
        enginePanel = panel({PANEL_TEXT_BUTTON, PANEL_OBJECT_BUTTON});
        // The harness's control window is swapped for the recording panel. The old handle is kept
        // so that TearDown can put it back before the engine shuts down.
        savedControl = CgEngine().controlWindow;
        CgEngine().controlWindow = enginePanel;
        EditSetToolPanel(toolPanel);
        // Making the panels and handing them over may itself send messages; they are dropped here
        // so that exact counts in a test hold.
        received().clear();
    }
    void TearDown() override {
        // The engine lets go of both panels before they are destroyed, so it never holds the
        // handle of a dead window. The engine itself ends later, with its own control window back
        // in place.
        EditSetToolPanel(nullptr);
        CgEngine().controlWindow = savedControl;
        DestroyWindow(toolPanel);
        DestroyWindow(enginePanel);
        EditClearDeferredRedraws();
        EditResetEditorState();
        engine.reset();
        CgReleaseCustomControls();
        TundraScriptMessageBox(0);
    }
    int checked(int id) { return int(SendDlgItemMessageA(toolPanel, id, BM_GETCHECK, 0, 0)); }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND toolPanel = nullptr, enginePanel = nullptr;
    void* savedControl = nullptr;
};

}  // namespace

TEST_F(EditorHostTest, ModeButtonsOfTheEnginePanel) {
    page->pInputMode = 1;
    EditSetMode(4);
    // Going from mode 1 to mode 4 sends one message to each mode button: 1204 gets 0 and 1205 gets
    // 4. The order matters to this test, as the entries are read by index.
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].message, 1026u);
    EXPECT_EQ(received()[0].wParam, 1204u);
    EXPECT_EQ(received()[0].lParam, 0);
    EXPECT_EQ(received()[1].wParam, 1205u);
    EXPECT_EQ(received()[1].lParam, 4);
    EXPECT_EQ(page->pInputMode, 4);
    EXPECT_EQ(EditGetPreviousMode(), 1);
}

TEST_F(EditorHostTest, DefaultToolPressesItsButtonAndSetsTheEditingCursor) {
    page->pInputMode = 1;
    CgEditorState().currentTool = TOOL_ROTATE;
    // The rotate button is pressed by hand to match currentTool, so the test can tell a call that
    // leaves the tool alone (argument 0) from one that changes it (argument 1).
    SendDlgItemMessageA(toolPanel, TOOL_ROTATE, BM_SETCHECK, 1, 0);
    EditSelectDefaultTool(0);
    EXPECT_EQ(checked(TOOL_ROTATE), 1);
    EditSelectDefaultTool(1);
    EXPECT_EQ(checked(TOOL_ROTATE), 0);
    EXPECT_EQ(checked(TOOL_TEXT_CURSOR), 1);
    // LoadCursorA gives the same shared handle for the same resource, which is why a second load
    // here can be compared with the one the engine set.
    HCURSOR editing = LoadCursorA(static_cast<HINSTANCE>(CgModuleInstance()), EDIT_CURSOR_RESOURCE);
    ASSERT_NE(editing, nullptr);
    // The cursor is read from the window class, where it applies to every window of that class,
    // and not from the cursor shown at the moment.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(engine->view(), GCLP_HCURSOR)), editing);

    // The default tool depends on the mode: mode 1 gave the text cursor, mode 4 gives the select
    // tool, and the button pressed before must come up again.
    page->pInputMode = 4;
    EditSelectDefaultTool(1);
    EXPECT_EQ(checked(TOOL_TEXT_CURSOR), 0);
    EXPECT_EQ(checked(TOOL_SELECT), 1);
}

TEST_F(EditorHostTest, LabelsAndKindNames) {
    struct Case {
        // Names of object kinds lie at 400 plus the kind, so kind 13 is string 413; the other ids
        // are used as they stand.
        uint32_t id;
        const char* text;
    } cases[] = {{1115, "Select and move text or object"}, {1131, "Text Path"},
                 {400 + 13, "Text in a Box"},              {400 + 14, "Text on a Spline"},
                 {400 + 1, "Rectangle"},                   {2854, "Bad Layout on Render - Contact Velmora"}};
    for (const Case& c : cases) {
        char buffer[CG_STRING_BYTES];
        EXPECT_STREQ(CgLoadString(nullptr, c.id, buffer), c.text) << c.id;
    }
}

TEST_F(EditorHostTest, DamagedSnapshotShowsTheEngineMessageBox) {
    EngineRect r{0, 0, 10, 10};
    EditQueueDeferredRedraw(page, &r, 0, 0, 0, 0, 3);
    ASSERT_NE(CgRedrawQueue().snapshot, nullptr);
    // Only the queued snapshot is damaged and not the page, so the complaint has to come from the
    // flush checking its copy.
    CgRedrawQueue().snapshot->fileCode = 0;
    TundraClearMessageLog();
    EXPECT_EQ(EditFlushDeferredRedraw(), 1);
    // An index of -1 asks for the number of logged boxes, and index 0 then fetches the first. The
    // log was cleared just before the flush, so the one box is the flush's own.
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[128], text[256];
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Error in pagecore.dll");
    EXPECT_STREQ(text, "Bad Layout on Render - Contact Velmora");
}
