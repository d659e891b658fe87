/*
 * Lets a bar object work on the window of an existing bar. AttachLentWindow notes the object that
 * held the handle and attaches the handle to itself; after that WindowProc answers a short list of
 * messages here and hands the rest to that lender, while PreTranslateMessage keeps the keys. The
 * destructor detaches the handle, so the window outlives the bar. Bars are looked up through
 * g_modeBars.
 */
#include "views/win32/frame/cg_editor_bar.h"

#include "app/win32/app_state.h"

IMPLEMENT_DYNAMIC(CCGEditorBar, CDialogBar)

BEGIN_MESSAGE_MAP(CCGEditorBar, CDialogBar)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_WM_MOUSEMOVE()
    ON_WM_PARENTNOTIFY()
    ON_COMMAND(IDOK, OnIgnoredCommand)
    ON_COMMAND(IDCANCEL, OnIgnoredCommand)
END_MESSAGE_MAP()

CCGEditorBar* EditorBarOfMode(int mode)
{
    // The range test comes first so that a bad mode never indexes the table. An entry may be of
    // another class, so the runtime class is tested before the cast.
    if (mode < 0 || mode >= kModeSlots || !g_modeBars[mode] || !g_modeBars[mode]->IsKindOf(RUNTIME_CLASS(CCGEditorBar)))
        return nullptr;
    return static_cast<CCGEditorBar*>(g_modeBars[mode]);
}

CCGEditorBar* CGEditorBar() { return EditorBarOfMode(0); }

CCGEditorBar::CCGEditorBar()
    : m_nIndex(0), m_hEngineView(nullptr), m_nPendingPress(0), m_nLastPress(0), m_bFrozen(0), m_storedClient(),
      m_hEraseBrush(nullptr), m_hObjects(), m_pLender(nullptr)
{
}

CCGEditorBar::~CCGEditorBar()
{
    // The window belongs to the bar that lent it: it is given back first (its
    // messages go to the lender again).
    if (m_hWnd)
        Detach();
    if (m_hEraseBrush)
        ::DeleteObject(m_hEraseBrush);
    for (HGDIOBJ& object : m_hObjects)
        if (object) {
            ::DeleteObject(object);
            object = nullptr;
        }
}

void CCGEditorBar::AttachLentWindow(HWND window)
{
    if (!window)
        return;
    CWnd* owner = CWnd::FromHandlePermanent(window);
    // The lookup must precede Attach, which maps the handle to this object. If this bar already
    // holds the handle there is no lender, which keeps WindowProc from calling itself endlessly.
    m_pLender = owner != this ? owner : nullptr;
    Attach(window);
}

LRESULT CCGEditorBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_MOUSEMOVE:
    case WM_PARENTNOTIFY: return CDialogBar::WindowProc(message, wParam, lParam);
    case WM_COMMAND:
        // IsDialogMessageA turns Enter and Esc into these two commands; they stop here and never
        // reach the lender.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            return 0;
        break;
    default: break;
    }
    // The lender keeps its layout, its commands and everything else.
    if (m_pLender)
        return m_pLender->WindowProc(message, wParam, lParam);
    return CDialogBar::WindowProc(message, wParam, lParam);
}

BOOL CCGEditorBar::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        return m_hWnd && ::IsDialogMessageA(m_hWnd, msg);
    // Tool tips and the rest stay the lender's.
    return m_pLender ? m_pLender->PreTranslateMessage(msg) : FALSE;
}

int CCGEditorBar::SetupBar()
{
    if (!m_bFrozen && m_hWnd)
        ::GetClientRect(m_hWnd, &m_storedClient);
    return 0;
}

BOOL CCGEditorBar::OnEraseBkgnd(CDC* dc)
{
    if (!m_hEraseBrush)
        m_hEraseBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    if (!m_hEraseBrush || !dc)
        return TRUE;
    // The fill starts at the origin: a clip box of (40,10)-(200,60) gives a fill 200 wide and 60
    // high, and clipping limits what is drawn.
    RECT clip{};
    ::GetClipBox(dc->GetSafeHdc(), &clip);
    HGDIOBJ previous = ::SelectObject(dc->GetSafeHdc(), m_hEraseBrush);
    ::PatBlt(dc->GetSafeHdc(), 0, 0, clip.right, clip.bottom, PATCOPY);
    ::SelectObject(dc->GetSafeHdc(), previous);
    return TRUE;
}

void CCGEditorBar::OnLButtonDown(UINT, CPoint)
{
    if (const MSG* current = GetCurrentMessage())
        ::PostMessageA(::GetParent(m_hWnd), current->message, current->wParam, current->lParam);
}

void CCGEditorBar::OnLButtonUp(UINT, CPoint)
{
    if (m_nPendingPress) {
        m_nLastPress = m_nPendingPress;
        m_nPendingPress = 0;
    }
}

void CCGEditorBar::OnPaint() { Default(); }

void CCGEditorBar::OnClose()
{
    if (m_nIndex == 0 || m_nIndex >= kModeSlots || m_nIndex < 0)
        return;
    CObject* entry = g_modeBars[m_nIndex];
    // The slot is emptied before the window is destroyed, so a lookup made during the destruction
    // finds no bar.
    g_modeBars[m_nIndex] = nullptr;
    if (entry && entry->IsKindOf(RUNTIME_CLASS(CWnd))) {
        HWND window = static_cast<CWnd*>(entry)->m_hWnd;
        if (window)
            ::DestroyWindow(window);
    }
}

void CCGEditorBar::OnMouseMove(UINT, CPoint) {}

void CCGEditorBar::OnParentNotify(UINT, LPARAM) {}

void CCGEditorBar::OnIgnoredCommand() {}
