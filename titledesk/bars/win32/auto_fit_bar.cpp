/*
 * Shifts a bar left by its overhang past the parent's client area.
 */
#include "bars/win32/auto_fit_bar.h"

void CAutoFitBar::FitToFrame()
{
    if (!m_hWnd || !::IsWindow(m_hWnd)) return;
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    RECT client{}, bar{};
    ::GetClientRect(parent, &client);
    ::GetWindowRect(m_hWnd, &bar);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    if (bar.right <= client.right) return;
    // With a bar at 300 to 700 and a client 640 wide, left becomes 240.
    int left = bar.left - (bar.right - client.right);
    if (left < client.left) left = client.left;
    ::SetWindowPos(m_hWnd, nullptr, left, bar.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
