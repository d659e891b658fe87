// Docking helpers of the frame and the mode switch's entries to the bar layout.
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

// The mode switch saves and restores the bars through the layout's own services.
void CMainFrame::SaveModeBarPlacement() { SaveBarPositions(); }

void CMainFrame::RestoreModeBarPlacement() { RestoreBarVisibility(); }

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
    SetupModeMenus(acceleratorId, mode);
}
