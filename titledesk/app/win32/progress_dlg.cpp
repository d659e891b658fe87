#include "app/win32/progress_dlg.h"

#include <cstdio>

#include "app/core/command_line.h"
#include "app/win32/app_state.h"
#include "app/win32/control_libraries.h"
#include "app/win32/preferences.h"
#include "views/view_rules.h"

CProgressDlg* g_pProgressDlg = nullptr;

namespace {
enum { kStatusText = 212, kBar = 179 };
// The second colour property (15) of the bar button in all three states (0x70).
constexpr WPARAM kGaugeProperty = 0x70 | 15;
constexpr UINT kSetProperty = 0x40E;
}

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd) : m_nPosition(0), m_nTotal(0) {
    HINSTANCE own = theAppState.m_hInstance ? theAppState.m_hInstance : AfxGetInstanceHandle();
    AfxSetResourceHandle(own);
    UseControlLibraries();
    Create(lpszTemplateName, pParentWnd);
}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWnd* frame = AfxGetMainWnd();
    CenterWindowOverParent(m_hWnd, frame ? frame->GetSafeHwnd() : nullptr);
    ::SetWindowTextA(m_hWnd, GetProductString());
    return FALSE;
}

void CProgressDlg::OnCancel() {}

void CProgressDlg::SetRange(int32_t total) {
    m_nPosition = 0;
    m_nTotal = total;
}

void CProgressDlg::SetProgress(int32_t position, int32_t total) {
    m_nPosition = position;
    m_nTotal = total;
    PaintBar();
}

void CProgressDlg::Step() {
    ++m_nPosition;
    if (m_nPosition <= m_nTotal) PaintBar();
}

// The bar is a button control: its text is the percentage and its second colour
// property (for all three states) the gauge, the fill level in bits 24-30 over the
// grey 0x808080 with bit 31 set. The percentage is not limited (a total of 0 counts
// as 1, so 3 of 0 shows 300%); the level is, so that it never spills into bit 31.
void CProgressDlg::PaintBar() {
    HWND bar = ::GetDlgItem(m_hWnd, kBar);
    if (!bar) return;
    const int64_t total = m_nTotal == 0 ? 1 : m_nTotal;
    const int percent = int(int64_t(m_nPosition) * 100 / total);
    ::SendMessageA(bar, kSetProperty, kGaugeProperty, LPARAM(ProgressGaugeValue(percent)));
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percent);
    ::SetWindowTextA(bar, text);
    ::UpdateWindow(bar);
}

uint32_t ProgressGaugeValue(int percent) {
    int fill = int(int64_t(percent) * 127 / 100);
    fill = fill < 0 ? 0 : fill > 127 ? 127 : fill;
    return 0x80000000u + (uint32_t(fill) << 24) + 0x808080u;
}

void CenterWindowOverParent(HWND window, HWND parent) {
    RECT w;
    if (!::GetWindowRect(window, &w)) return;
    int32_t width = w.right - w.left, height = w.bottom - w.top;
    // The first of the reference and its ancestors larger than the window; else the screen.
    for (HWND over = parent; over; over = ::GetParent(over)) {
        RECT p;
        int32_t x, y;
        if (!::GetWindowRect(over, &p)) break;
        if (CenteredOver(p.left, p.top, p.right - p.left, p.bottom - p.top, width, height, &x, &y)) {
            ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            return;
        }
    }
    CenterWindowOnScreen(window);
}
