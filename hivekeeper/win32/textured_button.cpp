// The owner-drawn push button of the textured look and the dialogs' colours.
#include "library_dialogs.h"

namespace hivekeeper {

namespace {
// Borrowed, never deleted here. It is the first non-null brush given to Attach and stays until the
// last counted button is gone.
HBRUSH g_sharedBrush = nullptr;
int g_instances = 0;
}  // namespace

BEGIN_MESSAGE_MAP(TexturedButton, CButton)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

TexturedButton::TexturedButton() = default;

TexturedButton::~TexturedButton() {
    // Done here, while the object is still a TexturedButton; in a base destructor its overrides
    // would no longer apply.
    if (m_hWnd) DestroyWindow();
    // A button that was never attached was not counted and must not lower the count.
    if (m_counted && --g_instances == 0) g_sharedBrush = nullptr;
}

HBRUSH TexturedButton::SharedBrush() { return g_sharedBrush; }
int TexturedButton::Instances() { return g_instances; }

BOOL TexturedButton::Attach(CWnd* dialog, int id, HBRUSH brush) {
    if (!SubclassDlgItem((UINT)id, dialog)) return FALSE;
    // Counts a button once even if Attach succeeds on it again, to match the single decrement in
    // the destructor.
    if (!m_counted) {
        m_counted = true;
        ++g_instances;
    }
    if (!g_sharedBrush && brush) g_sharedBrush = brush;
    // The button type is a number in the low bits, not a set of flags, so it is cleared before
    // BS_OWNERDRAW goes in. The mask 0xFFFF drops the window styles: 0x50010001, a default push
    // button, becomes 0x000B.
    SetButtonStyle((GetStyle() & ~BS_TYPEMASK & 0xFFFF) | BS_OWNERDRAW, FALSE);
    Invalidate();
    return TRUE;
}

void TexturedButton::OnSetFocus(CWnd* old) {
    CButton::OnSetFocus(old);
    // DrawItem reads this flag for the dotted frame, so the button is invalidated at each change
    // of focus.
    m_focus = true;
    Invalidate();
}

void TexturedButton::OnKillFocus(CWnd* next) {
    CButton::OnKillFocus(next);
    m_focus = false;
    Invalidate();
}

void TexturedButton::DrawItem(LPDRAWITEMSTRUCT item) {
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    if (g_sharedBrush) FillRect(dc, &r, g_sharedBrush);
    bool pressed = (item->itemState & ODS_SELECTED) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT));
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Room for 49 characters and the terminator; a longer caption is drawn cut off.
    char text[50] = {0};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    if (text[0]) {
        RECT t = r;
        InflateRect(&t, -2, -2);
        // Transparent mode lets the texture show behind the letters. The old mode is put back
        // because the device context is not the button's own.
        int mode = SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SetBkMode(dc, mode);
    }
    if (m_focus) {
        // A dotted frame: every second pixel, black.
        RECT f = r;
        // A button of 80 by 24 at the origin gives a frame from 3,3 to 77,21. Right and bottom lie
        // outside the rectangle, so the dots go in column 76 and row 20.
        InflateRect(&f, -3, -3);
        for (int x = f.left; x < f.right; x += 2) {
            SetPixel(dc, x, f.top, RGB(0, 0, 0));
            SetPixel(dc, x, f.bottom - 1, RGB(0, 0, 0));
        }
        for (int y = f.top; y < f.bottom; y += 2) {
            SetPixel(dc, f.left, y, RGB(0, 0, 0));
            SetPixel(dc, f.right - 1, y, RGB(0, 0, 0));
        }
    }
}

// ---------------------------------------------------------------- the dialogs' base
BEGIN_MESSAGE_MAP(LibraryDialog, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

LibraryDialog::LibraryDialog(UINT id, CWnd* parent, unsigned flags, HBRUSH brush)
    : CDialog(id, parent), m_flags(flags), m_brush((flags & kFlagTextured) ? brush : nullptr) {}

LibraryDialog::~LibraryDialog() = default;

void LibraryDialog::TextureButtons(std::initializer_list<int> ids) {
    if (!(m_flags & kFlagTextured)) return;
    for (int id : ids) {
        auto b = std::make_unique<TexturedButton>();
        // If the control cannot be subclassed, the unique_ptr frees the uncounted button at the
        // end of this pass.
        if (b->Attach(this, id, m_brush)) m_buttons.push_back(std::move(b));
    }
}

// The button stays owned by m_buttons. Null means that the control was not textured.
TexturedButton* LibraryDialog::Textured(int id) {
    for (auto& b : m_buttons)
        if (b->GetDlgCtrlID() == id) return b.get();
    return nullptr;
}

HBRUSH LibraryDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    // A textured dialog without a brush of its own borrows the buttons' one. The flag is still
    // tested below, since that shared brush can exist while a plain dialog is open.
    HBRUSH brush = m_brush ? m_brush : TexturedButton::SharedBrush();
    if (!(m_flags & kFlagTextured) || !brush)
        return CDialog::OnCtlColor(dc, wnd, kind);
    switch (kind) {
    case CTLCOLOR_STATIC:
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_SCROLLBAR:
    case CTLCOLOR_DLG:
        dc->SetBkMode(TRANSPARENT);
        // Static controls keep the text colour already set in the device context.
        if (kind != CTLCOLOR_STATIC) dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        return brush;
    default:
        return CDialog::OnCtlColor(dc, wnd, kind);
    }
}

}  // namespace hivekeeper
