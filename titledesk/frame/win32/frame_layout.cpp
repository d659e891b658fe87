// The mode bars' places: the container beside the program channel bar, the sides
// re-docked in their fixed orders, the palettes at the top right, the bars the
// operator hid kept hidden, and the free client area left to the child frames.
#include "frame/win32/frame_layout.h"

#include <cstdio>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/core/frame_layout_rules.h"
#include "frame/win32/main_frame.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/mode_container_bars.h"

// The closing 0 ends each list, and RedockSide relies on it to stop. The order matters there,
// because only the first bar that takes part is docked again.
const UINT kTopDockOrder[] = {21026, 11046, 11058, 11064, 0};
const UINT kRightDockOrder[] = {506, 11059, 11066, 11055, 11041, 509, 0};
const UINT kBottomDockOrder[] = {11051, 501, 11049, 11060, 11065, 11040, 0};

namespace {

// The bars whose visibility is saved and restored, by mode, then the common ones.
struct ModeBarSet {
    int mode;
    UINT ids[4];
};
// Unused places are 0 and end the walk early. A mode without a row, such as 4, makes visibilitySet
// return null, and only the common bars are then handled.
const ModeBarSet kVisibilitySets[] = {
    {0, {501, 506, 21026, 0}}, {1, {11049, 11046, 0, 0}}, {2, {11066, 11065, 0, 0}},
    {3, {11059, 11060, 11058, 0}}, {5, {11043, 0, 0, 0}}, {6, {11041, 11040, 0, 0}},
};
const UINT kCommonVisibility[] = {29000, 502, 11055, 11051};

const UINT* visibilitySet(int mode) {
    for (const auto& s : kVisibilitySets)
        if (s.mode == mode) return s.ids;
    return nullptr;
}

bool isFloating(CControlBar* bar) { return bar && bar->IsFloating(); }
// A floating bar has a dock bar too, the one inside its floating frame, so the pointer alone does
// not prove that the bar is docked.
bool docked(CControlBar* bar) { return bar && bar->m_hWnd && bar->m_pDockBar && !bar->IsFloating(); }

CRect windowRect(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r;
}

// A hidden or missing bar counts as 0, so it adds nothing to the distance worked out in
// DockBarBelow.
int barHeight(CControlBar* bar) { return bar && bar->m_hWnd && CMainFrame::IsBarVisible(bar) ? windowRect(bar).Height() : 0; }

}  // namespace

// The first matching bit wins, in the order top, bottom, left, right; a style without an alignment
// bit gives 0.
UINT DockBarIdOfStyle(DWORD style) {
    if (style & CBRS_ALIGN_TOP) return AFX_IDW_DOCKBAR_TOP;
    if (style & CBRS_ALIGN_BOTTOM) return AFX_IDW_DOCKBAR_BOTTOM;
    if (style & CBRS_ALIGN_LEFT) return AFX_IDW_DOCKBAR_LEFT;
    if (style & CBRS_ALIGN_RIGHT) return AFX_IDW_DOCKBAR_RIGHT;
    return 0;
}

CControlBar* CMainFrame::GetModeBar(UINT* id) {
    static const struct { int mode; UINT id; } containers[] = {{0, 501},   {1, 11049}, {2, 11065},
                                                               {3, 11060}, {5, 11043}, {6, 11040}};
    for (const auto& c : containers)
        if (c.mode == theAppState.m_nMode) {
            // The id is reported even if the bar itself does not exist, so a caller can get an id
            // together with a null result.
            if (id) *id = c.id;
            return Bar(c.id);
        }
    if (id) *id = 0;
    return nullptr;
}

void CMainFrame::HideUnwantedModeBar(UINT id) {
    int row = ModeRow(theAppState.m_nMode);
    if (row < 0 || !id) return;
    // Only hides, never shows: a bar that is marked visible or is not in the mode's row is left as
    // it is. The hiding is delayed, so it takes full effect with a later layout pass.
    for (int c = 0; c < kModeBarsPerRow; ++c)
        if (m_modeBars[row][c] == id && !m_modeBarVisible[row][c]) {
            if (CControlBar* bar = Bar(id)) ShowControlBar(bar, FALSE, TRUE);
            return;
        }
}

void CMainFrame::RedockSide(UINT keptId, UINT side) {
    // Any side other than the right one uses the bottom list.
    const UINT* order = side == AFX_IDW_DOCKBAR_RIGHT ? kRightDockOrder : kBottomDockOrder;
    CControlBar* dockBar = Bar(side);
    if (!dockBar || !dockBar->IsDockBar()) return;
    CRect dockRect = windowRect(dockBar);
    bool found = false;
    for (const UINT* id = order; *id; ++id) {
        CControlBar* bar = Bar(*id);
        if (!bar || isFloating(bar)) continue;
        // Hidden bars are passed over, except the one the caller names, which takes part even
        // while hidden.
        if (!IsBarVisible(bar) && *id != keptId) continue;
        if (found) return;  // only the first bar that takes part is re-docked
        found = true;
        CRect r = windowRect(bar);
        // Moving the rectangle to the start of the dock bar asks for the first place along that
        // side.
        if (side == AFX_IDW_DOCKBAR_RIGHT) r.top = dockRect.top;
        else r.left = dockRect.left;
        DockControlBar(bar, (CDockBar*)dockBar, &r);
    }
}

void CMainFrame::DockBarBelow(CControlBar* bar, CControlBar* reference, int gap) {
    if (!bar || !bar->m_hWnd) return;
    // The rectangles below are read from the windows, so pending layout work has to be finished
    // first. The other docking helpers start the same way for this reason.
    RecalcLayout(TRUE);
    UINT side = DockBarIdOfStyle((reference ? reference : bar)->GetBarStyle());
    CRect r;
    if (reference) {
        r = windowRect(reference);
        int down = 1;
        // The gap counts only together with a reference. With -1 the bar is pushed past the dock
        // area: a dock bottom of 700, a reference bottom of 500, two bars of 20, a frame of 4 and
        // a border of 1 give 200 + 20 + 20 + 4 + 2 + 1 = 247. Otherwise it moves down by one
        // pixel.
        if (gap == -1 && bar->m_pDockBar) {
            CRect dock = windowRect(bar->m_pDockBar);
            down = dock.bottom - r.bottom + barHeight(Bar(29000)) + barHeight(&m_wndStatusBar) +
                   ::GetSystemMetrics(SM_CYFRAME) + 2 * ::GetSystemMetrics(SM_CYBORDER) + 1;
        }
        r.OffsetRect(0, down);
    } else {
        r = windowRect(bar);
        // Without a reference the bar is lined up with the bottom of its own dock bar, then its
        // left edge moves past its middle: a bar from 100 to 300 is offered as 201 to 300.
        if (bar->m_pDockBar) r.OffsetRect(0, windowRect(bar->m_pDockBar).bottom - r.bottom);
        r.left += r.Width() / 2 + 1;
    }
    DockControlBar(bar, side, &r);
}

void CMainFrame::DockBarAtRightTop(CControlBar* bar) {
    if (!bar || !bar->m_hWnd) return;
    RecalcLayout(TRUE);
    CRect r = windowRect(bar);
    r.left += r.Width() / 2 + 1;
    // This is 0 in screen coordinates, so the rectangle reaches the top of the main screen and
    // asks for a place ahead of the other bars.
    r.top = 0;
    DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT, &r);
}

void CMainFrame::DockBarBeside(CControlBar* bar, CControlBar* reference) {
    if (!bar || !bar->m_hWnd || !reference || !reference->m_hWnd) return;
    RecalcLayout(TRUE);
    CRect r = windowRect(reference);
    // The reference's own rectangle, one pixel to the right, asks for a place in the same row
    // starting just past the reference's left edge.
    r.OffsetRect(1, 0);
    DockControlBar(bar, DockBarIdOfStyle(reference->GetBarStyle()), &r);
}

void CMainFrame::DockBarAfter(CControlBar* bar, CControlBar* reference) {
    if (!bar || !bar->m_hWnd || !reference || !reference->m_hWnd) return;
    RecalcLayout(TRUE);
    CRect r = windowRect(bar);
    int width = r.Width();
    // Keeps the bar's own height but starts just past the reference's left edge and stretches to
    // the right. A bar from 300 to 500 with a reference at 0 is offered as 1 to 700.
    r.left = windowRect(reference).left + 1;
    r.right += width;
    DockControlBar(bar, DockBarIdOfStyle(reference->GetBarStyle()), &r);
}

void CMainFrame::DockBarNearBottom(CControlBar* bar) {
    if (!bar || !bar->m_hWnd) return;
    RecalcLayout(TRUE);
    CRect r = windowRect(bar);
    // Puts the bar's bottom edge 10 pixels above that of its dock bar.
    if (bar->m_pDockBar) r.OffsetRect(0, windowRect(bar->m_pDockBar).bottom - 10 - r.bottom);
    r.OffsetRect(1, 0);
    DockControlBar(bar, DockBarIdOfStyle(bar->GetBarStyle()), &r);
}

void CMainFrame::DockModeBar() {
    if (CButtonColumnBar* column = dynamic_cast<CButtonColumnBar*>(Bar(506))) column->m_bRefreshDone = FALSE;
    UINT id = 0;
    CControlBar* container = GetModeBar(&id);
    CControlBar* channel = Bar(11051);
    RecalcLayout(TRUE);
    bool channelFloating = isFloating(channel);
    if (!channelFloating && container && !isFloating(container) && container->m_hWnd) {
        // The second pass works from the rectangles that the first one and its layout have
        // settled. The channel bar goes first in each pass because the container is placed by its
        // rectangle.
        for (int pass = 0; pass < 2; ++pass) {
            RedockSide(11051, AFX_IDW_DOCKBAR_BOTTOM);
            DockBarAfter(container, channel);
            RecalcLayout(TRUE);
        }
    }
    // In a mode without a container the id is 0, and the call returns at once.
    if (channelFloating || !container || isFloating(container)) HideUnwantedModeBar(id);
    RecalcLayout(TRUE);
}

void CMainFrame::ArrangeModeBars() {
    bool dockedAny = false;  // a palette docked again
    CControlBar* panel = Bar(11055);
    if (docked(panel)) {
        RecalcLayout(TRUE);
        DockBarBelow(panel, nullptr, -1);
    }
    const int mode = theAppState.m_nMode;
    // Modes 0, 2 and 6 have a palette of their own; 0 means none, and mode 3 is handled separately
    // below.
    UINT palette = mode == 0 ? 506 : mode == 2 ? 11066 : mode == 6 ? 11041 : 0;
    if (palette && docked(Bar(palette))) {
        RecalcLayout(TRUE);
        DockBarAtRightTop(Bar(palette));
        dockedAny = true;
    }
    CControlBar* shotBox = Bar(11054);  // the shot-box bar
    if (mode == 3 && shotBox && shotBox->m_hWnd) {
        if (docked(shotBox)) {
            RecalcLayout(TRUE);
            DockBarAtRightTop(shotBox);
            dockedAny = true;
        }
        // Has to come after the shot-box bar is placed, because DockBarBelow takes the rectangle
        // and the side from it.
        if (CControlBar* strip = Bar(11059); docked(strip)) {
            DockBarBelow(strip, shotBox, 0);
            dockedAny = true;
        }
    }
    // Done after all the docking, so that the bars marked as not visible end up hidden.
    if (int row = ModeRow(mode); row >= 0)
        for (int c = 0; c < kModeBarsPerRow; ++c) HideUnwantedModeBar(m_modeBars[row][c]);
    if (!dockedAny) RecalcLayout(TRUE);
}

void CMainFrame::GetFreeClientRect(RECT* rect) {
    CRect client;
    GetClientRect(&client);
    FreeClientInputs in{};
    in.client = {client.left, client.top, client.right, client.bottom};
    // A bar without a window counts as 0, but visibility is not asked: a hidden bar still
    // contributes the size of its window.
    auto width = [this](UINT id) { CControlBar* b = Bar(id); return b && b->m_hWnd ? windowRect(b).Width() : 0; };
    auto height = [this](UINT id) { CControlBar* b = Bar(id); return b && b->m_hWnd ? windowRect(b).Height() : 0; };
    in.leftDockWidth = width(AFX_IDW_DOCKBAR_LEFT);
    in.rightDockWidth = width(AFX_IDW_DOCKBAR_RIGHT);
    in.topDockHeight = height(AFX_IDW_DOCKBAR_TOP);
    in.bottomDockHeight = height(AFX_IDW_DOCKBAR_BOTTOM);
    in.statusHeight = m_wndStatusBar.m_hWnd ? windowRect(&m_wndStatusBar).Height() : 0;
    in.sizingFrameHeight = ::GetSystemMetrics(SM_CYFRAME);
    in.borderHeight = ::GetSystemMetrics(SM_CYBORDER);
    LayoutRect r = FreeClientRect(in);
    *rect = RECT{r.left, r.top, r.right, r.bottom};
}

void CMainFrame::RestoreBarVisibility() {
    auto restore = [this](UINT id) {
        CControlBar* bar = Bar(id);
        if (!bar) return;
        char key[32], value[96] = {};
        std::snprintf(key, sizeof key, "bar-%u", id);
        ::GetPrivateProfileStringA("Preferences", key, "", value, sizeof value, SettingsFilePath());
        // Restoring only ever hides: a bar whose record does not carry the flag 0 keeps its
        // present state.
        if (BarRecordVisibleFlag(value) != 0) return;
        RecalcLayout(TRUE);
        ShowControlBar(bar, FALSE, TRUE);
    };
    if (const UINT* ids = visibilitySet(theAppState.m_nMode))
        for (int i = 0; i < 4 && ids[i]; ++i) restore(ids[i]);
    for (UINT id : kCommonVisibility) restore(id);
}

void CMainFrame::SaveBarPositions() {
    const int mode = theAppState.m_nMode;
    if (mode < 0 || mode >= kModeSlots || !g_modeBars[mode]) return;  // the mode's view does not exist
    RECT rect{};
    int floating = 0;
    // The rectangle and the flag are scratch room, since SaveBarPosition writes the record itself.
    // Despite its name here, the flag comes back as 1 for a docked bar.
    for (UINT id : {502u, 11051u, 11055u, 29000u}) SaveBarPosition(&rect, &floating, id);
    if (const UINT* ids = visibilitySet(theAppState.m_nMode))
        for (int i = 0; i < 4 && ids[i]; ++i) SaveBarPosition(&rect, &floating, ids[i]);
}

// The end of a move or size of the frame docks the docked scrap-book panel again
// (the frame's layout rule for that panel); nothing else is done.
LRESULT CMainFrame::OnExitSizeMove(WPARAM, LPARAM) {
    if (CControlBar* panel = Bar(11055); docked(panel)) DockBarBelow(panel, nullptr, -1);
    return 0;
}
