/*
 * Each call on the wrapper becomes one message to the control window, with the flag words packed
 * into wParam and the value, text or rectangle in lParam. The object keeps no copy of what it
 * sets, so Create must have succeeded before the other methods are used.
 */
#include "views/win32/cc_button.h"

#include "views/host_view_rules.h"

IMPLEMENT_DYNAMIC(CCButton, CWnd)

CCButton::CCButton() {}

CCButton::~CCButton()
{
    // A window that still exists is destroyed with its wrapper, before the base class destructor
    // runs.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CCButton::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("CCBtn", text, style, rect, parent, id, nullptr);
}

void CCButton::SendProperty(intptr_t value, uint32_t flags1, uint32_t flags2, uint32_t flags3)
{
    ::SendMessageA(m_hWnd, kButtonSetProperty, ButtonPropertyWord(kButtonImageWord, flags1, flags2, flags3),
                   LPARAM(value));
}

// Returns before the control has handled the message, so the value, such as an image handle, must
// stay valid until then.
void CCButton::PostProperty(intptr_t value, uint32_t flags1, uint32_t flags2, uint32_t flags3)
{
    ::PostMessageA(m_hWnd, kButtonSetProperty, ButtonPropertyWord(kButtonImageWord, flags1, flags2, flags3),
                   LPARAM(value));
}

LRESULT CCButton::SetProperty5(intptr_t value, uint32_t stateBits)
{
    return ::SendMessageA(m_hWnd, kButtonSetProperty, kButtonColourAttribute | stateBits, LPARAM(value));
}

void CCButton::SetText(LPCSTR text, uint32_t flags1, uint32_t flags2, uint32_t flags3)
{
    ::SendMessageA(m_hWnd, kButtonSetProperty, ButtonPropertyWord(kButtonTextWord, flags1, flags2, flags3),
                   reinterpret_cast<LPARAM>(text));
}

void CCButton::GetContentRect(RECT* rect) { ::SendMessageA(m_hWnd, kButtonContentRect, 0, reinterpret_cast<LPARAM>(rect)); }

LRESULT CCButton::SetStateBits(int operation, uint32_t bits)
{
    return ::SendMessageA(m_hWnd, kButtonSetState, WPARAM(operation), LPARAM(bits));
}
