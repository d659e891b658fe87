// The main frame's mode menus: each mode's accelerators (the frame's table merged
// with the mode engine's, loaded once per mode), the mode buttons, the tools menu of
// some editing hosts, the command updates of the bars and the FX item that follows
// the CG page's event type, the edit commands and the menu openings.
#include "frame/win32/mode_menus.h"

#include <string>

#include "app/win32/app_state.h"
#include "frame/core/mode_menu_rules.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"
#include "job/job_action.h"
#include "store.h"
#include "views/win32/accelerator_merge.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/engine_services.h"

namespace {

// One slot per mode, 0 to 6. A null slot means the table has not been made yet or could not be
// loaded, so the next entry into that mode tries again.
HACCEL g_modeAccelerators[7] = {};

// The mode engine's own accelerator table: the second of the three values it answers.
HACCEL componentAccelerators(int mode)
{
    ComponentEntries& e = ComponentEntryTable();
    // Zeroed first, so an engine that fills nothing in yields a null table and the caller falls
    // back on the frame's own.
    void* slots[3] = {};
    switch (mode) {
    case 0:
        if (!e.cgGetAccelerators) return nullptr;
        e.cgGetAccelerators(slots);
        break;
    case 2:
        // This runs before fxQuery is tested; e is a reference, so an entry filled in by the call
        // is seen by the test.
        InitEffectsLibraries();
        if (!e.fxQuery) return nullptr;
        e.fxQuery(slots);
        break;
    case 6:
        if (!e.embQuery) return nullptr;
        e.embQuery(slots);
        break;
    default:
        return nullptr;
    }
    return static_cast<HACCEL>(slots[1]);
}

std::string caption(const ToolsMenuItem& item)
{
    // A string id of 0 means the item carries its own text; a null text becomes an empty caption.
    if (!item.stringId) return item.text ? item.text : "";
    // If the string cannot be loaded the zeroed buffer gives an empty caption; text beyond 127
    // characters is cut.
    char text[128] = {};
    ::LoadStringA(AfxGetResourceHandle(), item.stringId, text, sizeof text);
    return text;
}

// Inserts the items in list order before the item now at position. Stepping position after each
// insert keeps that order: three items from position 0 land at 0, 1 and 2. An item with id 0
// becomes a separator.
void insertItems(HMENU popup, int position, const std::vector<ToolsMenuItem>& items)
{
    for (const ToolsMenuItem& item : items) {
        if (item.id)
            ::InsertMenuA(popup, UINT(position), MF_BYPOSITION | MF_STRING, item.id, caption(item).c_str());
        else
            ::InsertMenuA(popup, UINT(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        ++position;
    }
}

// Searches the menu and its submenus depth first. A null menu has an item count of -1, so the loop
// does not run and the answer is false.
bool menuHolds(HMENU menu, UINT id)
{
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        if (::GetMenuItemID(menu, i) == id) return true;
        if (HMENU sub = ::GetSubMenu(menu, i); sub && menuHolds(sub, id)) return true;
    }
    return false;
}

// Answers 0 when the engine has not supplied its getEventType entry.
int pageEventType()
{
    PageEngineEntries& engine = EngineEntries();
    return engine.getEventType ? engine.getEventType(nullptr) : 0;
}

bool engineRunning() { return CGEditorBar() != nullptr; }

}  // namespace

// Clears only the cache; a frame goes on using its m_hAccelTable until SetupModeMenus runs again.
void ResetModeAcceleratorCache()
{
    for (HACCEL& table : g_modeAccelerators) table = nullptr;
}

void CMainFrame::SetupModeMenus(UINT acceleratorId, int mode)
{
    // 1. The mode's accelerators, made the first time it is entered.
    if (mode >= 0 && mode < 7) {
        // Once a slot is filled, acceleratorId is no longer looked at: a later call for the same
        // mode with another id still gets the first table.
        if (!g_modeAccelerators[mode]) {
            HACCEL frameTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(acceleratorId));
            HACCEL component = componentAccelerators(mode);
            // Merging needs both tables. Without an engine table, or when the merge fails, the
            // frame's table serves alone; without a frame table the slot stays null even if the
            // engine has one.
            HACCEL merged = frameTable && component ? MergeAcceleratorTables(frameTable, component) : nullptr;
            g_modeAccelerators[mode] = merged ? merged : frameTable;
        }
        // With no table for this mode, the accelerators of the previous mode stay in force.
        if (g_modeAccelerators[mode]) m_hAccelTable = g_modeAccelerators[mode];
    }
    // 2. The mode buttons.
    if (m_wndHostToolBar.m_hWnd) {
        // Pairs each button's index with the mode that presses it. An index below 0 means the
        // toolbar lacks the button, and it is skipped. In mode 1, button 130 is pressed and the
        // others are released.
        const struct {
            int index;
            int mode;
        } buttons[] = {{m_nIndex128, 0},
                       {m_wndHostToolBar.CommandToIndex(130), 1},
                       {m_wndHostToolBar.CommandToIndex(134), 5},
                       {m_nIndex135, 6}};
        for (const auto& b : buttons) {
            if (b.index < 0) continue;
            if (b.mode == 5 && theAppState.m_nVideoProcessorVersion == 5200) continue;
            SetHostButtonState(b.index, true, b.mode == mode);
        }
        // Button 132 stands outside the table because mode 2 alone does not press it: the CG
        // editor bar must exist and the page's event type must be 4.
        if (m_nIndex132 >= 0)
            SetHostButtonState(m_nIndex132, true, mode == 2 && engineRunning() && pageEventType() == 4);
    }
    HMENU bar = ::GetMenu(m_hWnd);
    const int host = theAppState.m_nHostType;
    // 3. The tools menu of some editing hosts.
    if (bar && HostGetsToolsMenu(host) && !menuHolds(bar, 128)) {
        if (HMENU tools = MenuFindSubMenuById(411, bar)) {
            insertItems(tools, 0, ToolsMenuItemsBefore());
            // Position 9 is counted after the first list has gone in, so changing the length of
            // that list moves the place where this one lands.
            insertItems(tools, 9, ToolsMenuItemsAfter(mode));
        }
    }
    // 4. The recent jobs.
    FillRecentJobsMenus();
    // 5. Some editing hosts have no play list menu.
    if (bar && HostDropsPlaylistMenu(host)) {
        for (const char* text : kPlaylistMenuTexts) {
            // Reset for each text, so a failed search cannot reuse an earlier position. The loop
            // stops at the first match, so at most one menu is deleted per call.
            int position = -1;
            if (MenuFindItemByText(text, &position, bar) && position >= 0) {
                ::DeleteMenu(bar, UINT(position), MF_BYPOSITION);
                break;
            }
        }
    }
    // 6.
    DrawMenuBar();
}

// Besides enabling the item, the update for 132 makes the FX window follow the CG page's event
// type. It can therefore show, hide or switch windows whenever the framework asks for the item's
// state. Other ids, and the ordinary case, go to the framework's bar update.
void CMainFrame::OnUpdateModeCommand(CCmdUI* cmdUI)
{
    if (cmdUI->m_nID == 132 && engineRunning()) {
        CView* fxView = ModeView(2);
        CCGEditorBar* fxBar = EditorBarOfMode(2);
        HWND fxWindow = fxBar ? fxBar->m_hEngineView : nullptr;
        const FxFollow f = FxFollowFor(pageEventType(), theAppState.m_nHostType, theAppState.m_nMode,
                                       fxView != nullptr, fxWindow && ::IsWindowVisible(fxWindow));
        if (!f.ordinary) {
            // Posted rather than sent, so the mode change runs after this update handler has
            // returned.
            if (f.backToCg) PostMessage(WM_COMMAND, 128, 0);
            // fxView is used here and below without a null test, so FxFollowFor may set hideFx or
            // showFx only when it was told that the view exists.
            if (f.hideFx && fxView->GetParent()) fxView->GetParent()->ShowWindow(SW_HIDE);
            if (f.showFx) {
                if (fxView->GetParent()) fxView->GetParent()->ShowWindow(SW_SHOW);
                CJobAction* page = FrameTakePage();
                // The last argument is 1 when there is no page or it has nothing for the engine,
                // otherwise 0.
                SendPageEngineCommand(nullptr, WM_COMMAND, 999, !page || !page->PageForEngine() ? 1 : 0);
                // The program's mode reads 2 only while the FX dialog handles command 997, then
                // gets its old value back. An early return between the two assignments would leave
                // the program in the wrong mode.
                const int32_t mode = theAppState.m_nMode;
                theAppState.m_nMode = 2;
                FxDialogCommand(fxBar ? fxBar->m_hWnd : nullptr, WM_COMMAND, 997, 0);
                theAppState.m_nMode = mode;
                // FALSE makes the CG view active again without calling its OnActivateView.
                if (CView* cg = ModeView(0)) SetActiveView(cg, FALSE);
            }
            cmdUI->Enable(f.enable);
            return;
        }
    }
    OnUpdateControlBarMenu(cmdUI);
}

BOOL CMainFrame::OnModeBarCheck(UINT id) { return OnBarCheck(id); }

void CMainFrame::OnEditCommand(UINT id)
{
    HWND focus = ::GetFocus();
    if (!focus) return;
    // Any id other than 162 and 163 pastes; the message map sends only 162 to 164 here.
    const UINT message = id == 162 ? WM_CUT : id == 163 ? WM_COPY : WM_PASTE;
    ::SendMessageA(focus, message, 0, 0);
}

void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    // The framework updates the popup's items first, so the page engine receives the menu with
    // their states already set.
    CMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (theAppState.m_nMode == 0)
        SendPageEngineCommand(m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup ? popup->m_hMenu : nullptr),
                              MAKELPARAM(index, sysMenu));
}

void CMainFrame::FillStoreListMenu()
{
    // The menus are found by their captions, so these texts must match the menu resource. A
    // missing File menu or list ends the call, while a missing Store menu is passed on as null.
    HMENU bar = ::GetMenu(m_hWnd);
    int filePosition = -1;
    HMENU file = bar ? MenuFindItemByText("&File", &filePosition, bar) : nullptr;
    if (!file) return;
    HMENU list = MenuFindItemByText("Store List...", nullptr, file);
    if (!list) return;
    HMENU store = MenuFindItemByText("&Store", nullptr, bar);
    StoreGetList(list, store);
}
