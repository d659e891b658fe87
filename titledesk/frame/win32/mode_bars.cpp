// Docking helpers of the frame, and the least forms of the mode bar services (the
// mode bar code replaces them with the full placement and layout rules).
#include <cstdio>
#include <cstdlib>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"

void CMainFrame::ShowBar(UINT barId, BOOL show) {
    if (CControlBar* bar = Bar(barId)) ShowControlBar(bar, show, TRUE);
}

void CMainFrame::DockBarById(UINT barId, UINT dockBarId) {
    CControlBar* bar = Bar(barId);
    if (!bar || !bar->m_hWnd) return;
    // A bar not allowed on that side keeps its place.
    DWORD side = dockBarId == AFX_IDW_DOCKBAR_TOP      ? CBRS_ALIGN_TOP
                 : dockBarId == AFX_IDW_DOCKBAR_BOTTOM ? CBRS_ALIGN_BOTTOM
                 : dockBarId == AFX_IDW_DOCKBAR_LEFT   ? CBRS_ALIGN_LEFT
                                                       : CBRS_ALIGN_RIGHT;
    if (!(bar->m_dwDockStyle & side)) return;
    DockControlBar(bar, dockBarId);
}

void CMainFrame::DockControlBarLeftOf(CControlBar* bar, CControlBar* neighbour) {
    if (!bar || !bar->m_hWnd || !neighbour || !neighbour->m_hWnd) return;
    RecalcLayout(TRUE);
    CRect rect;
    neighbour->GetWindowRect(&rect);
    rect.OffsetRect(1, 0);  // just right of the neighbour, in its row
    DWORD style = neighbour->GetBarStyle();
    UINT dock = (style & CBRS_ALIGN_TOP)      ? AFX_IDW_DOCKBAR_TOP
                : (style & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
                : (style & CBRS_ALIGN_LEFT)   ? AFX_IDW_DOCKBAR_LEFT
                                              : AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(bar, dock, &rect);
}

namespace {

const UINT kCommonBars[] = {502, 11051, 11055, 29000};

void readPlacement(CMainFrame* f, UINT id) {
    CControlBar* bar = f->Bar(id);
    if (!bar) return;
    char key[32], value[96] = {};
    std::snprintf(key, sizeof key, "bar-%u", id);
    ::GetPrivateProfileStringA("Preferences", key, "", value, sizeof value, SettingsFilePath());
    int l, t, r, b, docked, visible;
    if (std::sscanf(value, "%d,%d,%d,%d,%d,%d", &l, &t, &r, &b, &docked, &visible) != 6) return;
    f->ShowControlBar(bar, visible ? TRUE : FALSE, TRUE);
}

}  // namespace

void CMainFrame::SaveModeBarPlacement() {
    int row = ModeRow(theAppState.m_nMode);
    if (row < 0 || !g_modeBars[row]) return;
    RECT rect{};
    int docked = 0;
    for (UINT id : kCommonBars) SaveBarPosition(&rect, &docked, id);
    for (int c = 0; c < kModeBarsPerRow; ++c)
        if (m_modeBars[row][c]) SaveBarPosition(&rect, &docked, m_modeBars[row][c]);
}

void CMainFrame::RestoreModeBarPlacement() {
    int row = ModeRow(theAppState.m_nMode);
    if (row < 0) return;
    for (int c = 0; c < kModeBarsPerRow; ++c)
        if (m_modeBars[row][c]) readPlacement(this, m_modeBars[row][c]);
    for (UINT id : kCommonBars) readPlacement(this, id);
}

void CMainFrame::DockModeBar() {
    int row = ModeRow(theAppState.m_nMode);
    if (row < 0 || !m_modeBars[row][0]) return;
    CControlBar* bar = Bar(m_modeBars[row][0]);
    if (bar && !bar->IsFloating() && (bar->m_dwDockStyle & CBRS_ALIGN_BOTTOM)) {
        if (CControlBar* channel = Bar(11051); IsBarVisible(channel) && channel != bar)
            DockControlBarLeftOf(bar, channel);
        else
            DockBarById(m_modeBars[row][0], AFX_IDW_DOCKBAR_BOTTOM);
    }
}

void CMainFrame::ArrangeModeBars() { RecalcLayout(TRUE); }

void CMainFrame::FocusModeView() {
    CView* view = ModeView(theAppState.m_nMode);
    if (view && view->m_hWnd) view->SetFocus();
    else SetFocus();
}

void CMainFrame::SetHostButtonState(int index, bool enabled, bool pressed) {
    if (!m_wndHostToolBar.m_hWnd || index < 0 || index >= m_wndHostToolBar.GetCount()) return;
    UINT style = m_wndHostToolBar.GetButtonStyle(index);
    if (style == 0) return;  // only the mode buttons (check boxes) show a state
    style &= ~UINT(TBBS_CHECKED | TBBS_DISABLED);
    if (!enabled) style |= TBBS_DISABLED;
    if (pressed) style |= TBBS_CHECKED;
    m_wndHostToolBar.SetButtonStyle(index, style);
}

void CMainFrame::ActivateModeAccelerators(CObject*, UINT acceleratorId, int mode) {
    static HACCEL loaded[kModeRows] = {};
    int row = ModeRow(mode);
    if (row < 0) return;
    if (!loaded[row]) loaded[row] = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(acceleratorId));
    if (loaded[row]) m_hAccelTable = loaded[row];
    const struct { int index; int mode; } buttons[] = {{m_nIndex128, 0}, {m_nIndex132, 2}, {m_nIndex135, 6}};
    for (const auto& b : buttons)
        if (b.index >= 0) SetHostButtonState(b.index, true, b.mode == mode);
}
