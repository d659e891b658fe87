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
// The bar button's picture for all three states, adopted by the control.
constexpr WPARAM kAdoptedPicture = 0x1102 | 0x70 | 0x4000;
constexpr UINT kSetProperty = 0x40E, kContentRect = 0x416;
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

// The bar is a button control: its text is the percentage and its picture, the
// size of its content, the filled fraction.
void CProgressDlg::PaintBar() {
    HWND bar = ::GetDlgItem(m_hWnd, kBar);
    if (!bar) return;
    int64_t total = m_nTotal == 0 ? 1 : m_nTotal;
    int percent = int(int64_t(m_nPosition) * 100 / total);
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percent);
    ::SetWindowTextA(bar, text);
    RECT r{};
    if (!::SendMessageA(bar, kContentRect, 0, LPARAM(&r))) ::GetClientRect(bar, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HBITMAP picture = w > 0 && h > 0 ? ::CreateCompatibleBitmap(screen, w, h) : nullptr;
    HDC dc = picture ? ::CreateCompatibleDC(screen) : nullptr;
    ::ReleaseDC(nullptr, screen);
    if (!dc) {
        if (picture) ::DeleteObject(picture);
        ::UpdateWindow(bar);
        return;
    }
    HGDIOBJ old = ::SelectObject(dc, picture);
    int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    RECT filled{0, 0, w * clamped / 100, h}, rest{filled.right, 0, w, h};
    HBRUSH fill = ::CreateSolidBrush(RGB(0, 0, 128));
    ::FillRect(dc, &filled, fill);
    ::FillRect(dc, &rest, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DeleteObject(fill);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    if (!::SendMessageA(bar, kSetProperty, kAdoptedPicture, LPARAM(picture))) ::DeleteObject(picture);
    ::UpdateWindow(bar);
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
