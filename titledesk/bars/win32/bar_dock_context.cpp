/*
 * Runs a bar's dock drag and reports how it ended. A press goes to the frame's own loop when that
 * hook is set; otherwise the class library's drag runs, and a drop that docks the bar is followed
 * by a new frame layout.
 */
#include "bars/win32/bar_dock_context.h"

void (*g_pfnArrangeModeBars)(CFrameWnd* frame) = nullptr;
void (*g_pfnStripDockDrag)(CControlBar* strip, CPoint screen) = nullptr;
bool (*g_pfnRunBarDockDrag)(CControlBar* bar, CPoint client, int kind) = nullptr;

bool CBarDragContext::TrackDrag(CPoint screen)
{
    CControlBar* bar = m_pBar;
    const bool wasFloating = bar->IsFloating() != FALSE;
    const HWND parentBefore = ::GetParent(bar->m_hWnd);
    CRect before;
    bar->GetWindowRect(&before);
    StartDrag(screen);
    // StartDrag returns only when the drag is over, so the state read here is its result.
    if (!bar->m_hWnd || bar->IsFloating()) return false;
    CRect after;
    bar->GetWindowRect(&after);
    // A docked bar dropped back with the same parent and rectangle counts as not docked, so no
    // layout follows.
    return wasFloating || ::GetParent(bar->m_hWnd) != parentBefore || after != before;
}

BarPress BarDockDragPress(CControlBar* bar, CPoint client)
{
    if (!bar->m_pDockBar) return kPressNotOurs;
    CPoint screen = client;
    bar->ClientToScreen(&screen);
    CBarDragContext drag(bar);
    if (!drag.TrackDrag(screen)) return kPressDragged;
    // The frame of the dock site: a floating bar's own small frame is not it.
    CFrameWnd* frame = drag.m_pDockSite ? drag.m_pDockSite : bar->GetTopLevelFrame();
    if (frame) {
        frame->RecalcLayout();
        if (g_pfnArrangeModeBars) g_pfnArrangeModeBars(frame);
    }
    return kPressDocked;
}

BarPress BarDockDragPress(CControlBar* bar, CPoint client, int kind)
{
    if (!g_pfnRunBarDockDrag) return BarDockDragPress(bar, client);
    return g_pfnRunBarDockDrag(bar, client, kind) ? kPressDragged : kPressNotOurs;
}
