#include "bars/win32/program_channel_bar.h"

namespace {
CProgramChannelBar* s_current = nullptr;

UINT ProgramStripNotify()
{
    static const UINT message = ::RegisterWindowMessageA("PROGRAM_STRIP_NOTIFY");
    return message;
}

const char kClassName[] = "ProgramChannelBar";

void RegisterBarClass()
{
    WNDCLASSA wc{};
    if (::GetClassInfoA(AfxGetInstanceHandle(), kClassName, &wc)) return;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    ::RegisterClassA(&wc);
}
}  // namespace

CProgramChannelBar::CProgramChannelBar() = default;

CProgramChannelBar::~CProgramChannelBar()
{
    if (s_current == this) s_current = nullptr;
    if (m_hWnd) DestroyWindow();
}

CProgramChannelBar* CProgramChannelBar::Current() { return s_current; }

BOOL CProgramChannelBar::Create(CWnd* parent, const RECT& rect, int channels)
{
    RegisterBarClass();
    m_channels = channels < 1 ? 1 : channels > 3 ? 3 : channels;
    if (!CreateEx(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, 0)) return FALSE;
    HINSTANCE module = AfxGetInstanceHandle();
    const int w = 60, h = 24;
    ::CreateWindowExA(0, "BUTTON", "PRV", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 2, 2, w, h, m_hWnd,
                      reinterpret_cast<HMENU>(intptr_t(kChannelProgramPreview)), module, nullptr);
    for (int k = 0; k < m_channels; ++k) {
        char text[8];
        wsprintfA(text, "%d", k + 1);
        ::CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 2 + (k + 1) * (w + 2), 2, w,
                          h, m_hWnd, reinterpret_cast<HMENU>(intptr_t(kChannelButtonFirst + k)), module, nullptr);
        ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 2 + k * 140, h + 6, 136, 102,
                          m_hWnd, reinterpret_cast<HMENU>(intptr_t(kChannelPictureFirst + k)), module, nullptr);
    }
    s_current = this;
    UpdateChannelButtons(kChannelButtonFirst);
    return TRUE;
}

void CProgramChannelBar::UpdateChannelButtons(int id)
{
    const int k = id - kChannelButtonFirst;
    if (k < 0 || k >= m_channels) return;
    m_channel = k;
    m_mask = 1 << k;
    for (int i = 0; i < m_channels; ++i) {
        ::CheckDlgButton(m_hWnd, kChannelButtonFirst + i, i == k ? BST_CHECKED : BST_UNCHECKED);
        if (HWND picture = ::GetDlgItem(m_hWnd, kChannelPictureFirst + i)) ::ShowWindow(picture, SW_SHOWNA);
    }
}

bool CProgramChannelBar::PreviewChecked() const
{
    return m_hWnd && ::IsDlgButtonChecked(m_hWnd, kChannelProgramPreview) == BST_CHECKED;
}

LRESULT CProgramChannelBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The strip's drop query: a window of the bar accepts a drop. The record is only
    // looked at when the query comes from this thread.
    if (message == ProgramStripNotify() && message != 0) {
        if (wParam != 11 || ::InSendMessageEx(nullptr) != ISMEX_NOSEND || !lParam) return 0;
        const int32_t* record = reinterpret_cast<const int32_t*>(lParam);
        POINT p{record[1], record[2]};
        RECT r;
        ::GetWindowRect(m_hWnd, &r);
        return ::PtInRect(&r, p) ? 1 : 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id >= kChannelButtonFirst && id < kChannelButtonFirst + m_channels) UpdateChannelButtons(id);
    }
    if (message == WM_NCDESTROY && s_current == this) s_current = nullptr;
    return CWnd::WindowProc(message, wParam, lParam);
}
