// Control bars: the common bar (layout, borders, background, routing, idle
// updates, tool tips and fly-by text, the drag start), dialog bars, toolbars
// over the platform's toolbar control and status bars over its status control.
#include "afximpl.h"

#include <vector>

#ifndef GET_X_LPARAM
// The cast through short keeps the sign, so a point left of or above the window stays negative:
// the low word 0xFFFF gives -1, not 65535.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

AUX_DATA afxData = {2 * GetSystemMetrics(SM_CXBORDER), 2 * GetSystemMetrics(SM_CYBORDER), TRUE};

namespace {
// Both bar classes that sit on a common control call this before creating their window, since the
// control's window class must be registered by then. Later calls return at the flag.
void initCommonControls() {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
}

// The second field of a command's string (after the first '\n'), else the whole string.
CString tipText(UINT nID) {
    // "Open a file\nOpen" gives "Open". Id 0 or a missing string gives an empty text, and
    // PreTranslateMessage then adds no tip.
    CString s, tip;
    if (!nID || !s.LoadString(nID)) return tip;
    if (!AfxExtractSubString(tip, s, 1)) tip = s;
    return tip;
}

// ---------------------------------------------------------------- dialog templates
// Reads a name-or-ordinal field; the size in bytes.
size_t szOrOrdSize(const BYTE* p, const BYTE* end) {
    // 0 is the failure result, so an empty field still counts as 2 bytes for its terminator. An
    // ordinal is the mark 0xFFFF plus one word, 4 bytes. A string counts its terminator too: "AB"
    // takes 6 bytes.
    if (p + 2 > end) return 0;
    WORD w = *(const WORD*)p;
    if (w == 0) return 2;
    if (w == 0xFFFF) return 4;
    const BYTE* q = p;
    while (q + 2 <= end && *(const WORD*)q) q += 2;
    return q + 2 <= end ? (size_t)(q - p) + 2 : 0;
}

// Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~(size_t)3; }

// A copy of the template with the window class replaced and the window style
// set: the items are copied as they are, each on its four-byte boundary.
bool rewriteTemplate(LPCDLGTEMPLATE t, size_t size, LPCWSTR className, DWORD styleAdd, DWORD styleRemove,
                     std::vector<BYTE>& out) {
    // The source is only read. It is parsed up to the end of its font block first, then the output
    // is put together from the header and menu, the new class name, the old title and font, and
    // the items. A false result can leave out partly filled, so callers must drop it.
    const BYTE* base = (const BYTE*)t;
    const BYTE* end = base + size;
    // An extended template has 0xFFFF in its second word, where a plain one has the high half of
    // its style. The two layouts differ in header size (26 or 18 bytes) and in the offsets of
    // style and item count.
    bool ex = size >= 4 && ((const WORD*)base)[1] == 0xFFFF;
    size_t fixed = ex ? 26 : 18;
    if (size < fixed) return false;
    WORD nItems = ex ? *(const WORD*)(base + 16) : *(const WORD*)(base + 8);
    DWORD style = ex ? *(const DWORD*)(base + 12) : *(const DWORD*)base;
    const BYTE* p = base + fixed;
    size_t menu = szOrOrdSize(p, end);
    if (!menu) return false;
    const BYTE* cls = p + menu;
    size_t clsSize = szOrOrdSize(cls, end);
    if (!clsSize) return false;
    const BYTE* title = cls + clsSize;
    size_t titleSize = szOrOrdSize(title, end);
    if (!titleSize) return false;
    const BYTE* q = title + titleSize;
    // The font block exists only with DS_SETFONT. Before the face name an extended template has
    // size, weight, italic and charset (6 bytes), a plain one just the point size (2 bytes).
    if (style & DS_SETFONT) {
        size_t fontFixed = ex ? 6 : 2;
        if (q + fontFixed > end) return false;
        q += fontFixed;
        size_t face = szOrOrdSize(q, end);
        if (!face) return false;
        q += face;
    }
    // The copy stops before the old class field, which is left out, and the new name is appended
    // in its place. The style lies in the fixed header, so it can be patched at its old offset.
    out.assign(base, base + fixed + menu);
    DWORD newStyle = (style & ~styleRemove) | styleAdd;
    if (ex) *(DWORD*)(out.data() + 12) = newStyle;
    else *(DWORD*)out.data() = newStyle;
    // The terminator is pushed before the loop ends, so the name is stored with its closing zero.
    for (LPCWSTR c = className;; ++c) {
        out.push_back((BYTE)(*c & 0xFF));
        out.push_back((BYTE)(*c >> 8));
        if (!*c) break;
    }
    // Title and font block lie next to each other in the source, so one range copies both.
    out.insert(out.end(), title, q);
    // Items: each starts on a four-byte boundary of the template.
    const BYTE* item = base + align4((size_t)(q - base));
    for (WORD i = 0; i < nItems; ++i) {
        size_t itemFixed = ex ? 24 : 18;
        if (item + itemFixed > end) return false;
        const BYTE* r = item + itemFixed;
        size_t a = szOrOrdSize(r, end);
        if (!a) return false;
        r += a;
        size_t b = szOrOrdSize(r, end);
        if (!b) return false;
        r += b;
        if (r + 2 > end) return false;
        WORD extra = *(const WORD*)r;
        r += 2;
        if (extra) {
            if ((size_t)(end - r) < extra) return false;
            r += extra;
        }
        while (out.size() % 4) out.push_back(0);
        // The padding is worked out from the output's own length, because the new class name
        // shifts what follows it and the source's padding no longer fits.
        out.insert(out.end(), item, r);
        item = base + align4((size_t)(r - base));
    }
    return true;
}

// Button dialog controls whose state their command's existence decides.
bool isPushLike(HWND hWnd) {
    // The control is asked for its dialog code instead of its class name, so a button under
    // another class name counts as well. Check boxes and radio buttons that switch themselves and
    // group boxes are left out, so a missing handler does not grey them.
    if (!(::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) return false;
    UINT type = (UINT)::GetWindowLongPtrA(hWnd, GWL_STYLE) & BS_TYPEMASK;
    return type != BS_AUTOCHECKBOX && type != BS_AUTO3STATE && type != BS_GROUPBOX && type != BS_AUTORADIOBUTTON;
}
}  // namespace

// Registers the window class that CreateBarDialog writes into the templates. Dialog windows of an
// own class need DefDlgProc and DLGWINDOWEXTRA bytes of window storage. CS_DBLCLKS is what makes
// double clicks arrive for OnLButtonDblClk, and CS_GLOBALCLASS lets the class be found when a
// dialog is created for another module.
LPCSTR AfxRegisterControlBarClass() {
    static bool done = false;
    if (!done) {
        WNDCLASSA wc = {};
        if (!::GetClassInfoA(AfxGetLibraryInstance(), AFX_WNDCONTROLBAR, &wc)) {
            wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
            wc.lpfnWndProc = ::DefDlgProcA;
            wc.cbWndExtra = DLGWINDOWEXTRA;
            wc.hInstance = AfxGetLibraryInstance();
            wc.hCursor = ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
            wc.lpszClassName = AFX_WNDCONTROLBAR;
            ::RegisterClassA(&wc);
        }
        done = true;
    }
    return AFX_WNDCONTROLBAR;
}

// ---------------------------------------------------------------- CControlBar
BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMessage)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlBar::CControlBar()
    : m_cxLeftBorder(0), m_cxRightBorder(0), m_cyTopBorder(0), m_cyBottomBorder(0), m_bAutoDelete(FALSE),
      m_dwStyle(0), m_dwDockStyle(0), m_pDockSite(nullptr), m_pDockBar(nullptr), m_pDockContext(nullptr),
      m_hWndOwner(nullptr), m_nStateFlags(0), m_hWndToolTip(nullptr), m_nLastHit(-1) {}

// Derived bars destroy their window in their own destructor, while their overrides and members
// still exist; this covers the rest. The drag context belongs to the bar and goes after the
// window, as the mouse handlers use it.
CControlBar::~CControlBar() {
    if (m_hWnd) DestroyWindow();
    delete m_pDockContext;
}

// With m_bAutoDelete set the object must come from new, and nothing may touch it after this call.
void CControlBar::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}

// Called once the window exists. The owner is the parent if that is a frame, else the nearest
// frame above it. With no frame at all the parent itself becomes the owner, so commands still have
// somewhere to go, but there is no dock site.
void CControlBar::AttachToFrame(CWnd* pParentWnd) {
    CFrameWnd* f = nullptr;
    if (pParentWnd) f = pParentWnd->IsFrameWnd() ? (CFrameWnd*)pParentWnd : pParentWnd->GetParentFrame();
    m_pDockSite = f;
    m_hWndOwner = f ? f->m_hWnd : pParentWnd->GetSafeHwnd();
    if (f) f->AddControlBar(this);
}

// The bar takes itself off the lists of its dock bar and its frame, so neither keeps a pointer to
// a destroyed bar. Both pointers are cleared, so a later use sees no dock.
void CControlBar::OnDestroy() {
    if (m_hWndToolTip) {
        ::DestroyWindow(m_hWndToolTip);
        m_hWndToolTip = nullptr;
    }
    if (m_pDockBar && !IsDockBar()) m_pDockBar->RemoveControlBar(this);
    m_pDockBar = nullptr;
    if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
    CWnd::OnDestroy();
}

// The result is four widths, not a rectangle. With one-pixel system borders and only
// CBRS_BORDER_TOP set it is (0, 2, 0, 0). WM_NCCALCSIZE takes these widths off the client area and
// the layout methods add them to the size, so both must use this method.
CRect CControlBar::GetBorders() const {
    int cx = afxData.cxBorder2, cy = afxData.cyBorder2;
    return CRect((m_dwStyle & CBRS_BORDER_LEFT) ? cx : 0, (m_dwStyle & CBRS_BORDER_TOP) ? cy : 0,
                 (m_dwStyle & CBRS_BORDER_RIGHT) ? cx : 0, (m_dwStyle & CBRS_BORDER_BOTTOM) ? cy : 0);
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
    DWORD old = m_dwStyle;
    m_dwStyle = dwStyle & CBRS_ALL;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, which is where the borders are
    // cut out. Without it new border bits would not change the client area.
    if (m_hWnd && ((old ^ m_dwStyle) & CBRS_BORDER_ANY))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The context is made once and kept, even if a later call passes no alignment. The dock site is
// copied as it is at this moment, so attach the bar to its frame first.
void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle;
    if (!m_pDockContext && (dwDockStyle & CBRS_ALIGN_ANY)) m_pDockContext = new CDockContext(this);
    if (m_pDockContext) m_pDockContext->m_pDockSite = m_pDockSite;
}

CFrameWnd* CControlBar::GetDockingFrame() const {
    // A floating bar's frame is its floating frame; a docked one's the frame it docks in.
    if (m_pDockBar && m_pDockBar->m_bFloating) {
        CWnd* p = CWnd::FromHandlePermanent(::GetParent(m_pDockBar->m_hWnd));
        if (p && p->IsFrameWnd()) return (CFrameWnd*)p;
    }
    // Also reached for a floating bar whose dock bar has no frame object as its parent.
    return GetParentFrame();
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

int CControlBar::GetCount() const { return 0; }

// A stretched bar takes the whole length of its side.
static CSize stretched(CSize size, BOOL bStretch, BOOL bHorz) {
    // 32767 stands for "as long as possible"; OnSizeParent cuts it to the room left, so in an
    // 800-pixel frame a stretched top bar gets 800.
    if (bStretch) {
        if (bHorz) size.cx = 32767;
        else size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CRect b = GetBorders();
    return stretched(CSize(b.left + b.right, b.top + b.bottom), bStretch, bHorz);
}

// The length is ignored; only the stretch and orientation bits of the mode count. A bar that
// overrides CalcFixedLayout gets a matching dynamic layout through this call.
CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
    return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// Only notes the wish; ApplyDelayShow carries it out at the next layout. Both flags are cleared
// first, so at most one is set and a wish for the present state cancels a pending one: hide then
// show on a visible bar leaves nothing to do.
void CControlBar::DelayShow(BOOL bShow) {
    BOOL now = (GetStyle() & WS_VISIBLE) != 0;
    m_nStateFlags &= ~(delayHide | delayShow);
    if (bShow && !now) m_nStateFlags |= delayShow;
    else if (!bShow && now) m_nStateFlags |= delayHide;
}

// A pending wish wins over the window's real state, so callers see what the next layout will
// bring.
BOOL CControlBar::IsVisible() const {
    if (m_nStateFlags & delayShow) return TRUE;
    if (m_nStateFlags & delayHide) return FALSE;
    return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
}

// Returns the real state once the wish is carried out, which OnSizeParent uses to leave hidden
// bars out of the layout.
BOOL CControlBar::ApplyDelayShow() {
    if (m_nStateFlags & delayShow) ::ShowWindow(m_hWnd, SW_SHOWNA);
    else if (m_nStateFlags & delayHide) ::ShowWindow(m_hWnd, SW_HIDE);
    m_nStateFlags &= ~(delayHide | delayShow);
    return (GetStyle() & WS_VISIBLE) != 0;
}

// The frame sends this to its children in turn, and every bar cuts its strip off the shared
// rectangle. From (0, 0, 800, 600) a stretched top bar 28 high takes (0, 0, 800, 28) and leaves a
// top of 28 for the next one. The order of the children therefore decides which bar lies outside.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = (AFX_SIZEPARENTPARAMS*)lParam;
    if (!ApplyDelayShow() || !(m_dwStyle & CBRS_ALIGN_ANY)) return 0;
    CRect r(layout->rect);
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CSize size = CalcFixedLayout(layout->bStretch, bHorz);
    // Cutting to the room left turns the 32767 of a stretched bar into a real length and keeps the
    // shared rectangle from turning inside out.
    size.cx = std::min<LONG>(size.cx, r.Width());
    size.cy = std::min<LONG>(size.cy, r.Height());
    CRect place = r;
    if (m_dwStyle & CBRS_ALIGN_TOP) { place.bottom = r.top + size.cy; layout->rect.top += size.cy; }
    else if (m_dwStyle & CBRS_ALIGN_BOTTOM) { place.top = r.bottom - size.cy; layout->rect.bottom -= size.cy; }
    else if (m_dwStyle & CBRS_ALIGN_LEFT) { place.right = r.left + size.cx; layout->rect.left += size.cx; }
    else { place.left = r.right - size.cx; layout->rect.right -= size.cx; }
    // An unstretched bar takes just its own length along the side, though its whole strip has gone
    // from the shared rectangle.
    if (bHorz && !layout->bStretch) place.right = place.left + size.cx;
    if (!bHorz && !layout->bStretch) place.bottom = place.top + size.cy;
    // With no handle the pass only measures: the rectangle shrinks but no window moves.
    // DeferWindowPos may return a different handle, so the new one must be stored for the next
    // bar.
    if (layout->hDWP)
        layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, place.left, place.top, place.Width(),
                                        place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// wParam says whether commands without a handler are to be disabled; it takes effect only if the
// target frame has m_bAutoMenuEnable on. The target is the owner if that is a frame, then the dock
// site, then the parent frame. Hidden bars are skipped.
LRESULT CControlBar::OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM) {
    if (!(GetStyle() & WS_VISIBLE)) return 0;
    CWnd* owner = CWnd::FromHandlePermanent(m_hWndOwner);
    CFrameWnd* target = owner && owner->IsFrameWnd() ? (CFrameWnd*)owner : m_pDockSite;
    if (!target) target = GetParentFrame();
    if (target) OnUpdateCmdUI(target, (BOOL)wParam && target->m_bAutoMenuEnable);
    return 0;
}

// The owner is kept as a handle, so IsWindow can tell when it has been destroyed; the parent then
// takes its place. The receiver's result goes back to the control, which WM_NOTIFY and owner-draw
// replies depend on.
LRESULT CControlBar::RouteToOwner(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND owner = m_hWndOwner;
    if (!owner || !::IsWindow(owner)) owner = ::GetParent(m_hWnd);
    return owner ? ::SendMessageA(owner, message, wParam, lParam) : 0;
}

void CControlBar::DrawBorders(HDC hDC, CRect rect) {
    // An etched line on each side that has its border bit.
    UINT sides = 0;
    if (m_dwStyle & CBRS_BORDER_LEFT) sides |= BF_LEFT;
    if (m_dwStyle & CBRS_BORDER_TOP) sides |= BF_TOP;
    if (m_dwStyle & CBRS_BORDER_RIGHT) sides |= BF_RIGHT;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) sides |= BF_BOTTOM;
    // DrawEdge gets no BF_ADJUST and leaves the rectangle as it was.
    if (sides) ::DrawEdge(hDC, &rect, EDGE_ETCHED, sides);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    switch (message) {
    // Controls on the bar send these to the bar as their parent. They end here with the owner's
    // answer and do not go on to CWnd::WindowProc.
    case WM_COMMAND: case WM_NOTIFY: case WM_DRAWITEM: case WM_MEASUREITEM: case WM_DELETEITEM:
    case WM_COMPAREITEM:
        // The bar's own map first, then the frame that owns it.
        if (OnWndMsg(message, wParam, lParam, &lResult)) return lResult;
        return RouteToOwner(message, wParam, lParam);
    case WM_ERASEBKGND: {
        // A handler in the bar's map comes first, then the frame with the bar's own device
        // context. A zero answer from the frame means it painted nothing, and the button face
        // colour is filled in.
        if (OnWndMsg(message, wParam, lParam, &lResult)) return lResult;
        // The frame paints bar backgrounds when it has a handler for it.
        if (m_pDockSite && m_pDockSite->m_hWnd && ::SendMessageA(m_pDockSite->m_hWnd, WM_ERASEBKGND, wParam, 0))
            return 1;
        CRect rc;
        ::GetClientRect(m_hWnd, &rc);
        ::FillRect((HDC)wParam, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // Default handling sets the client area first and the borders come off the result: with
    // 2-pixel borders left and right, 0 to 100 becomes 2 to 98. lParam can be read as a RECT for
    // both values of wParam, because the larger structure begins with that rectangle. The max
    // calls keep a tiny bar from getting a negative size.
    case WM_NCCALCSIZE: {
        if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
        CRect b = GetBorders();
        RECT* r = (RECT*)lParam;
        r->left += b.left;
        r->top += b.top;
        r->right = std::max(r->left, r->right - b.right);
        r->bottom = std::max(r->top, r->bottom - b.bottom);
        return lResult;
    }
    case WM_NCPAINT: {
        if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
        if (m_dwStyle & CBRS_BORDER_ANY) {
            HDC dc = ::GetWindowDC(m_hWnd);
            CRect w;
            ::GetWindowRect(m_hWnd, &w);
            // A window device context has its origin at the window's corner, so the screen
            // rectangle is moved to (0, 0) before drawing.
            w.OffsetRect(-w.left, -w.top);
            DrawBorders(dc, w);
            ::ReleaseDC(m_hWnd, dc);
        }
        return lResult;
    }
    // Follows from the TrackMouseEvent call in PreTranslateMessage. Clearing the hit brings back
    // the idle message and lets the same tool be announced when the mouse returns.
    case WM_MOUSELEAVE:
        UpdateFlyBy((UINT)-1);
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Returns the control's id, or -1 for empty bar space, which the mouse handlers take as the place
// to drag from. Ids 0 and 0xFFFF, usual for static texts, count as empty space. pTI may be null;
// if given, its flags must be initialised, as a bit is added to them. TTF_IDISHWND tells the
// caller that uId is a window handle.
int CControlBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    HWND child = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (!child || child == m_hWnd) return -1;
    int id = ::GetDlgCtrlID(child);
    if (id == 0 || (WORD)id == 0xFFFF) return -1;
    if (pTI) {
        pTI->hwnd = m_hWnd;
        pTI->uId = (UINT_PTR)child;
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return id;
}

void CControlBar::UpdateFlyBy(UINT nHit) {
    if ((int)nHit == m_nLastHit) return;
    // Stored before the style is tested, because PreTranslateMessage compares against it for tool
    // tips as well, even on bars without fly-by text.
    m_nLastHit = (int)nHit;
    if (!(m_dwStyle & CBRS_FLYBY)) return;
    CWnd* owner = CWnd::FromHandlePermanent(m_hWndOwner);
    // Positive hits are command ids whose text the frame shows; -1 brings the idle message back.
    if (!owner || !owner->IsFrameWnd()) return;
    ((CFrameWnd*)owner)->SetMessageText((int)nHit > 0 ? nHit : (UINT)AFX_IDS_IDLEMESSAGE);
}

// A mouse move is first turned into a tool hit, which on a change replaces the tip and the fly-by
// text. Mouse messages then go to the tip window, and last the message is offered to the frames
// and to the bar's dialog keys.
BOOL CControlBar::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE && (m_dwStyle & (CBRS_TOOLTIPS | CBRS_FLYBY))) {
        // The message may be meant for a control on the bar, so its point is mapped from that
        // window to the bar before the hit test.
        CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
        ::MapWindowPoints(pMsg->hwnd, m_hWnd, &pt, 1);
        TOOLINFOA ti = {};
        ti.cbSize = sizeof ti;
        int hit = OnToolHitTest(pt, &ti);
        // The tip and the tracking are rebuilt only when the mouse reaches another tool; moves
        // within one tool skip all of this.
        if (hit != m_nLastHit) {
            if (m_dwStyle & CBRS_TOOLTIPS) {
                // The tip window is made at the first hit that needs it and lives until OnDestroy.
                if (!m_hWndToolTip) {
                    m_hWndToolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                                      0, 0, 0, 0, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
                }
                // The tip control holds one tool for the whole bar, under id 1. The old entry is
                // removed before the new one goes in, and over empty space it is only removed.
                TOOLINFOA old = {};
                old.cbSize = sizeof old;
                old.hwnd = m_hWnd;
                old.uId = 1;
                ::SendMessageA(m_hWndToolTip, TTM_DELTOOLA, 0, (LPARAM)&old);
                if (hit > 0 && m_hWndToolTip) {
                    CString text = tipText((UINT)hit);
                    if (!text.IsEmpty()) {
                        TOOLINFOA t = {};
                        t.cbSize = sizeof t;
                        t.hwnd = m_hWnd;
                        t.uId = 1;
                        t.lpszText = (LPSTR)(LPCSTR)text;
                        // A hit on a child control comes with its handle and no rectangle, so that
                        // is taken from the window and mapped from the screen to the bar. A
                        // toolbar button has already filled in its rectangle.
                        HWND child = (ti.uFlags & TTF_IDISHWND) ? (HWND)ti.uId : nullptr;
                        if (child) {
                            ::GetWindowRect(child, &t.rect);
                            ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&t.rect, 2);
                        } else {
                            t.rect = ti.rect;
                        }
                        ::SendMessageA(m_hWndToolTip, TTM_ADDTOOLA, 0, (LPARAM)&t);
                    }
                }
            }
            if (hit > 0) {
                // Leave tracking ends after one WM_MOUSELEAVE, so it is asked for again on each
                // new tool.
                TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, m_hWnd, 0};
                ::TrackMouseEvent(&tme);
            }
            // Also stores the hit, so the next move over the same tool does nothing.
            UpdateFlyBy((UINT)hit);
        }
    }
    if (m_hWndToolTip && pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST) {
        // The tip control knows only the bar's window and coordinates, so a message for a child is
        // rewritten to look like the bar's own. This is done on a copy; the real message stays as
        // it was.
        MSG m = *pMsg;
        if (m.hwnd != m_hWnd) {
            CPoint pt(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
            ::MapWindowPoints(m.hwnd, m_hWnd, &pt, 1);
            m.hwnd = m_hWnd;
            m.lParam = MAKELPARAM(pt.x, pt.y);
        }
        ::SendMessageA(m_hWndToolTip, TTM_RELAYEVENT, 0, (LPARAM)&m);
    }
    // The frames' keys come before the dialog keys of the bar.
    CWnd* owner = CWnd::FromHandlePermanent(m_hWndOwner);
    // Walks from the owner outwards through the enclosing frames; the first that takes the message
    // ends its handling.
    for (CWnd* f = owner; f; f = f->GetParentFrame())
        if (f->PreTranslateMessage(pMsg)) return TRUE;
    return PreTranslateInput(pMsg);
}

// A drag starts only from empty bar space, and only if EnableDocking made a context and the bar
// sits in a dock bar. The hit test is virtual, so a press on a toolbar button goes on to the
// control. StartDrag is given screen coordinates.
void CControlBar::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_pDockContext && m_pDockBar && OnToolHitTest(point, nullptr) == -1) {
        ClientToScreen(&point);
        m_pDockContext->StartDrag(point);
        return;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

// Same conditions as for a drag; a double click on empty space switches between docked and
// floating.
void CControlBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (m_pDockContext && m_pDockBar && OnToolHitTest(point, nullptr) == -1) {
        m_pDockContext->ToggleDocking();
        return;
    }
    CWnd::OnLButtonDblClk(nFlags, point);
}

// Makes the dialog from an altered copy of its resource, as a child window of the control bar
// class. On any failure before the window exists it returns FALSE without having touched the
// frame.
BOOL CControlBar::CreateBarDialog(CWnd* pParentWnd, LPCSTR lpszTemplateName, DWORD dwWindowStyle, UINT nID) {
    HINSTANCE hInst = nullptr;
    LPCDLGTEMPLATE t = AfxLoadDialogTemplate(lpszTemplateName, &hInst);
    if (!t) return FALSE;
    HRSRC r = ::FindResourceA(hInst, lpszTemplateName, (LPCSTR)RT_DIALOG);
    // If the resource is not found the size is 0, which rewriteTemplate rejects as shorter than a
    // header.
    size_t size = r ? ::SizeofResource(hInst, r) : 0;
    std::vector<BYTE> copy;
    wchar_t cls[32];
    ::MultiByteToWideChar(CP_ACP, 0, AfxRegisterControlBarClass(), -1, cls, 32);
    const DWORD remove = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED |
                         DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE | DS_SYSMODAL | DS_SETFOREGROUND | DS_ABSALIGN;
    // Only the high word holds window styles here; the low word carries the bar's own CBRS bits,
    // which would be read as dialog styles. WS_VISIBLE is held back so that CDialogBar::Create can
    // measure the bar before showing it.
    DWORD add = (dwWindowStyle & 0xFFFF0000 & ~WS_VISIBLE) | WS_CHILD;
    if (!rewriteTemplate(t, size, cls, add, remove, copy)) return FALSE;
    if (!CreateDlgIndirect((LPCDLGTEMPLATE)copy.data(), pParentWnd, hInst)) return FALSE;
    // A dialog template has no place for a child id, so it is set on the finished window.
    SetDlgCtrlID((int)nID);
    AttachToFrame(pParentWnd);
    ExecuteDlgInit(lpszTemplateName);
    return TRUE;
}

// ---------------------------------------------------------------- CDialogBar
CDialogBar::CDialogBar() {}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
    // Set before the window exists, since GetBorders reads it in WM_NCCALCSIZE, which can arrive
    // during creation.
    m_dwStyle = nStyle & CBRS_ALL;
    if (!CreateBarDialog(pParentWnd, lpszTemplateName, nStyle | WS_CLIPSIBLINGS, nID)) return FALSE;
    CRect r;
    GetWindowRect(&r);
    // The size the template gave is kept as the bar's fixed layout; it is not measured again.
    m_sizeDefault = r.Size();
    if (nStyle & WS_VISIBLE) ShowWindow(SW_SHOWNA);
    return TRUE;
}

// The stored size is that of the whole window, so no borders are added.
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) { return stretched(m_sizeDefault, bStretch, bHorz); }

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// Runs an update for each direct child with a usable id. Controls with an object of their own are
// passed as that object, others through the temporary one. Only push-like buttons may be disabled
// for want of a handler; edit fields and lists keep their state.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    CCmdUI state;
    CWnd wndTemp;  // a borrowed stand-in for controls without an object
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        UINT id = (UINT)::GetDlgCtrlID(h);
        if (id == 0 || (WORD)id == 0xFFFF) continue;
        CWnd* p = CWnd::FromHandlePermanent(h);
        if (!p) {
            wndTemp.m_hWnd = h;
            p = &wndTemp;
        }
        state.m_pOther = p;
        state.m_nID = id;
        state.DoUpdate(pTarget, bDisableIfNoHndler && isPushLike(h));
    }
    // Lets go of the last control; the destructor of a CWnd that still has a handle would destroy
    // that window.
    wndTemp.m_hWnd = nullptr;
}

// ---------------------------------------------------------------- CToolBar
namespace {
// Turns the answers of an update handler into button styles. m_pBar and m_nIndex must be set
// before DoUpdate runs.
class CToolCmdUI : public CCmdUI {
public:
    CToolBar* m_pBar = nullptr;
    void Enable(BOOL bOn) override {
        // Tells DoUpdate that a handler has decided, so the button is not disabled automatically
        // afterwards.
        m_bEnableChanged = TRUE;
        UINT style = m_pBar->GetButtonStyle((int)m_nIndex);
        UINT n = bOn ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED);
        // A button disabled while held down would otherwise go on looking pressed.
        if (!bOn) n &= ~TBBS_PRESSED;
        // Updates run at every idle pass, so the button is touched only when its style really
        // changes.
        if (n != style) m_pBar->SetButtonStyle((int)m_nIndex, n);
    }
    // 1 is checked and 2 indeterminate; any other value clears both.
    void SetCheck(int nCheck) override {
        UINT style = m_pBar->GetButtonStyle((int)m_nIndex);
        UINT n = style & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1) n |= TBBS_CHECKED;
        else if (nCheck == 2) n |= TBBS_INDETERMINATE;
        if (n != style) m_pBar->SetButtonStyle((int)m_nIndex, n);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR) override {}
};

// The bar's button style from the control's record and back.
UINT styleOf(const TBBUTTON& b) {
    UINT s = b.fsStyle & 0xFF;
    BYTE st = b.fsState ^ TBSTATE_ENABLED;
    return s | ((UINT)st << 16);
}
// The exact reverse of styleOf: the second XOR turns the enabled bit back.
void applyStyle(TBBUTTON& b, UINT nStyle) {
    b.fsStyle = (BYTE)(nStyle & 0xFF);
    b.fsState = (BYTE)(((nStyle >> 16) & 0xFF) ^ TBSTATE_ENABLED);
}
}  // namespace

CToolBar::CToolBar()
    : m_sizeButton(23, 22), m_sizeImage(16, 15), m_hbmImageWell(nullptr), m_cyHeight(0), m_nImages(0) {
    m_cxLeftBorder = m_cxRightBorder = 0;
}

// The window goes before the bitmap, because the control draws its buttons from it.
CToolBar::~CToolBar() {
    if (m_hWnd) DestroyWindow();
    if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    initCommonControls();
    m_dwStyle = dwStyle & CBRS_ALL;
    // The low word of dwStyle holds CBRS bits that would clash with the control's own styles, so
    // only the high word passes. The CCS flags stop the control from placing and sizing itself,
    // which OnSizeParent does.
    DWORD ws = (dwStyle & 0xFFFF0000) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_FLAT;
    if (dwStyle & CBRS_TOOLTIPS) ws |= TBSTYLE_TOOLTIPS;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, ws, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
    // The control must know the size of the button record before any button is added.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    AttachToFrame(pParentWnd);
    // Clicks and tool-tip requests go straight to the frame that owns the bar.
    if (m_hWndOwner) SendMessage(TB_SETPARENT, (WPARAM)m_hWndOwner);
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

// Before the window exists the sizes are only stored; Create sends them by calling this again.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (!m_hWnd) return;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
    if (m_hbmImageWell) {
        BITMAP bm = {};
        ::GetObjectA(m_hbmImageWell, sizeof bm, &bm);
        // The strip is cut anew for the new image width: 160 pixels at 16 each make 10 images. The
        // same bitmap is passed as old and new, so that the control takes over the new count.
        int n = sizeImage.cx > 0 ? bm.bmWidth / sizeImage.cx : 0;
        TBREPLACEBITMAP rb = {nullptr, (UINT_PTR)m_hbmImageWell, nullptr, (UINT_PTR)m_hbmImageWell, n};
        SendMessage(TB_REPLACEBITMAP, 0, (LPARAM)&rb);
        m_nImages = n;
    }
    Invalidate();
}

// A minimum for the buttons' height, which CalcFixedLayout applies at the next layout.
void CToolBar::SetHeight(int cyHeight) {
    m_cyHeight = cyHeight;
    Invalidate();
}

// The bar owns the loaded bitmap until the next load or its destruction. The image count comes
// from the present image width; SetSizes counts again if that changes.
BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
    HINSTANCE h = AfxFindResourceHandle(lpszResourceName, (LPCSTR)RT_BITMAP);
    HBITMAP bmp = (HBITMAP)::LoadImageA(h, lpszResourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!bmp) return FALSE;
    BITMAP bm = {};
    ::GetObjectA(bmp, sizeof bm, &bm);
    int n = m_sizeImage.cx > 0 ? bm.bmWidth / m_sizeImage.cx : 0;
    BOOL ok;
    if (m_hbmImageWell) {
        // The control is moved to the new bitmap first; only then is the old one deleted.
        TBREPLACEBITMAP rb = {nullptr, (UINT_PTR)m_hbmImageWell, nullptr, (UINT_PTR)bmp, n};
        ok = (BOOL)SendMessage(TB_REPLACEBITMAP, 0, (LPARAM)&rb);
        ::DeleteObject(m_hbmImageWell);
    } else {
        TBADDBITMAP ab = {nullptr, (UINT_PTR)bmp};
        ok = SendMessage(TB_ADDBITMAP, (WPARAM)n, (LPARAM)&ab) != -1;
    }
    m_hbmImageWell = bmp;
    m_nImages = n;
    return ok;
}

// Replaces all buttons. Images are given out in order and separators use none, so for the ids 101,
// separator, 102 the buttons get images 0 and 1. Without an array all entries become separators,
// to be filled in later with SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (!m_hWnd || nIDCount < 0) return FALSE;
    while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
    std::vector<TBBUTTON> buttons((size_t)nIDCount);
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON& b = buttons[(size_t)i];
        b = TBBUTTON();
        b.fsState = TBSTATE_ENABLED;
        UINT id = lpIDArray ? lpIDArray[i] : 0;
        if (id == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
            // For a separator this field is its width in pixels, not an image.
            b.iBitmap = lpIDArray ? 6 : 0;
        } else {
            b.idCommand = (int)id;
            b.iBitmap = image++;
            b.fsStyle = TBSTYLE_BUTTON;
        }
    }
    if (nIDCount && !SendMessage(TB_ADDBUTTONSA, (WPARAM)nIDCount, (LPARAM)buttons.data())) return FALSE;
    return TRUE;
}

// The record is cleared before the query, so an index the control refuses gives zeros instead of
// stray memory.
void CToolBar::GetButton(int nIndex, TBBUTTON* pButton) const {
    *pButton = TBBUTTON();
    SendMessage(TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)pButton);
}

// A change of state alone is sent to the control with the button left in place. A change of style,
// command or image removes the button and puts it back at the same index, so the others keep their
// positions.
void CToolBar::SetButton(int nIndex, const TBBUTTON* pButton) {
    TBBUTTON old;
    GetButton(nIndex, &old);
    if (old.fsStyle == pButton->fsStyle && old.idCommand == pButton->idCommand && old.iBitmap == pButton->iBitmap) {
        if (old.fsState != pButton->fsState) SendMessage(TB_SETSTATE, (WPARAM)old.idCommand, MAKELPARAM(pButton->fsState, 0));
        // Buttons that share an id (separators) are told apart by index.
        if ((BYTE)SendMessage(TB_GETSTATE, (WPARAM)old.idCommand) == pButton->fsState) return;
    }
    SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex);
    SendMessage(TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)pButton);
}

// Gives 0 without a window, so loops over the buttons do nothing.
int CToolBar::GetCount() const { return m_hWnd ? (int)SendMessage(TB_BUTTONCOUNT) : 0; }

// Returns the first match, or -1. Separators have command 0, so looking for 0 finds the first of
// them.
int CToolBar::CommandToIndex(UINT nIDFind) const {
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        TBBUTTON b;
        GetButton(i, &b);
        if ((UINT)b.idCommand == nIDFind) return i;
    }
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON b;
    GetButton(nIndex, &b);
    return (UINT)b.idCommand;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    ::SetRectEmpty(lpRect);
    SendMessage(TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    TBBUTTON b;
    GetButton(nIndex, &b);
    return styleOf(b);
}

// Goes through the whole record, so command and image are kept.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    TBBUTTON b;
    GetButton(nIndex, &b);
    applyStyle(b, nStyle);
    SetButton(nIndex, &b);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
    TBBUTTON b;
    GetButton(nIndex, &b);
    nID = (UINT)b.idCommand;
    nStyle = styleOf(b);
    iImage = b.iBitmap;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    TBBUTTON b;
    GetButton(nIndex, &b);
    b.idCommand = (int)nID;
    b.iBitmap = iImage;
    applyStyle(b, nStyle);
    SetButton(nIndex, &b);
    // A new style or separator width can change the bar's size, so the frame is asked for a new
    // layout; SetButtonStyle does not do this.
    if (m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

// Not a pure calculation: it sets or clears the wrap state on the buttons themselves, since their
// rectangles are read back from the control afterwards. The first loop must therefore finish
// before the second.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CRect b = GetBorders();
    int n = GetCount();
    // Vertical bars wrap after every button.
    for (int i = 0; i < n; ++i) {
        TBBUTTON bt;
        GetButton(i, &bt);
        BYTE st = bHorz ? (BYTE)(bt.fsState & ~TBSTATE_WRAP) : (BYTE)(bt.fsState | TBSTATE_WRAP);
        if (st != bt.fsState) {
            bt.fsState = st;
            SetButton(i, &bt);
        }
    }
    CRect all(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        CRect r;
        GetItemRect(i, &r);
        // Hidden buttons do not add to the size.
        if (!(GetButtonStyle(i) & TBBS_HIDDEN)) all.UnionRect(&all, &r);
    }
    // The right and bottom edges are used rather than width and height, so space before the first
    // button counts too. Buttons reaching to 230 by 22, with 2-pixel borders above and below, give
    // 230 by 26.
    CSize size(all.right + b.left + b.right, std::max<LONG>(all.bottom, m_cyHeight) + b.top + b.bottom);
    // An empty bar keeps the height of one button row.
    if (n == 0) size = CSize(b.left + b.right, m_sizeButton.cy + b.top + b.bottom);
    return stretched(size, bStretch, bHorz);
}

int CToolBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    int i = (int)SendMessage(TB_HITTEST, 0, (LPARAM)&point);
    // TB_HITTEST answers with a negative number off the buttons and on separators, and those
    // points go on to the base test. That one finds controls placed over a separator.
    if (i >= 0 && i < GetCount()) {
        TBBUTTON b;
        GetButton(i, &b);
        if (!(b.fsStyle & TBSTYLE_SEP) && b.idCommand) {
            if (pTI) {
                pTI->hwnd = m_hWnd;
                pTI->uId = (UINT_PTR)b.idCommand;
                GetItemRect(i, &pTI->rect);
                pTI->lpszText = LPSTR_TEXTCALLBACKA;
            }
            return b.idCommand;
        }
    }
    // Controls placed on the bar.
    return CControlBar::OnToolHitTest(point, pTI);
}

// Runs an update for each button but the separators, with the command id taken from the control,
// then one for the child controls, such as a combo box.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pBar = this;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        TBBUTTON b;
        GetButton((int)state.m_nIndex, &b);
        if (b.fsStyle & TBSTYLE_SEP) continue;
        state.m_nID = (UINT)b.idCommand;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// ---------------------------------------------------------------- CStatusBar
namespace {
// Turns the answers of an update handler into pane styles and texts. Disabling a pane blanks it,
// and a check shows as a raised pane.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusBar* m_pBar = nullptr;
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        UINT style = m_pBar->GetPaneStyle((int)m_nIndex);
        UINT n = bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
        if (n != style) m_pBar->SetPaneStyle((int)m_nIndex, n);
    }
    void SetCheck(int nCheck) override {
        UINT style = m_pBar->GetPaneStyle((int)m_nIndex);
        UINT n = nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
        if (n != style) m_pBar->SetPaneStyle((int)m_nIndex, n);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR lpszText) override { m_pBar->SetPaneText((int)m_nIndex, lpszText); }
};
}  // namespace

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::CStatusBar() : m_pPanes(nullptr), m_nCount(0) {}

// The window goes first, because a late WM_SIZE still reads the pane array through UpdateParts.
CStatusBar::~CStatusBar() {
    if (m_hWnd) DestroyWindow();
    delete[] m_pPanes;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    initCommonControls();
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD ws = (dwStyle & 0xFFFF0000) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, ws, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
    AttachToFrame(pParentWnd);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // The control takes the pane index in the low byte of the word that also holds the drawing
    // flags.
    if (nIDCount < 0 || nIDCount > 255) return FALSE;
    delete[] m_pPanes;
    m_pPanes = nIDCount ? new Pane[nIDCount] : nullptr;
    m_nCount = nIDCount;
    BOOL ok = TRUE;
    HDC dc = ::GetDC(m_hWnd);
    // Widths are measured in the control's own font, so they fit what it will draw.
    HGDIOBJ oldFont = ::SelectObject(dc, (HFONT)SendMessage(WM_GETFONT));
    for (int i = 0; i < nIDCount; ++i) {
        Pane& p = m_pPanes[i];
        p.nID = lpIDArray ? lpIDArray[i] : 0;
        p.nStyle = SBPS_NORMAL;
        p.cxText = 0;
        // A separator becomes a borderless pane that takes the spare width. Only the first pane
        // starts with the idle message.
        if (p.nID == ID_SEPARATOR) {
            p.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
            if (i == 0) p.strText.LoadString(AFX_IDS_IDLEMESSAGE);
        } else {
            // A missing string does not stop the loop: the pane stays with an empty text, the
            // others are still set up, and the result is FALSE.
            if (!p.strText.LoadString(p.nID)) ok = FALSE;
            SIZE s = {0, 0};
            ::GetTextExtentPoint32A(dc, p.strText, p.strText.GetLength(), &s);
            p.cxText = s.cx;
        }
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    UpdateParts();
    return ok;
}

// Turns pane widths into the right edges the control wants. In a bar 600 wide with a stretch pane
// and texts of 30 and 40, the fixed panes take 38 and 48, the stretch pane gets 514, and the edges
// are 514, 552 and -1.
void CStatusBar::UpdateParts() {
    if (!m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    std::vector<int> right((size_t)std::max(m_nCount, 1));
    int fixed = 0, stretch = -1;
    const int pad = 8;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_pPanes[i].nStyle & SBPS_STRETCH) {
            if (stretch < 0) stretch = i;
        } else {
            fixed += m_pPanes[i].cxText + pad;
        }
    }
    int x = 0;
    for (int i = 0; i < m_nCount; ++i) {
        int w = m_pPanes[i].cxText + pad;
        // The first stretch pane takes what the fixed ones leave, or nothing if they already fill
        // the bar. Further stretch panes get no width.
        if (i == stretch) w = std::max(0, (int)rc.Width() - fixed);
        else if (m_pPanes[i].nStyle & SBPS_STRETCH) w = 0;
        x += w;
        right[(size_t)i] = x;
    }
    // -1 runs the last pane to the window's right edge.
    if (m_nCount) right[(size_t)m_nCount - 1] = -1;
    SendMessage(SB_SETPARTS, (WPARAM)std::max(m_nCount, 1), (LPARAM)right.data());
    // Texts and drawing flags are sent again to fit the new parts.
    for (int i = 0; i < m_nCount; ++i) ShowPane(i);
}

// The index must be valid, which the callers see to. The drawing flags lie above the low byte, so
// pane 2 with SBT_POPOUT (0x0200) is sent as 0x0202.
void CStatusBar::ShowPane(int nIndex) {
    const Pane& p = m_pPanes[nIndex];
    UINT type = 0;
    if (p.nStyle & SBPS_NOBORDERS) type |= SBT_NOBORDERS;
    if (p.nStyle & SBPS_POPOUT) type |= SBT_POPOUT;
    if (p.nStyle & SBPS_OWNERDRAW) type |= SBT_OWNERDRAW;
    // A disabled pane is shown blank, but its stored text stays and comes back when the pane is
    // enabled.
    LPCSTR text = (p.nStyle & SBPS_DISABLED) ? "" : (LPCSTR)p.strText;
    SendMessage(SB_SETTEXTA, (WPARAM)(nIndex | type), (LPARAM)text);
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
    // The control handles its new size first, then the parts are laid out over the new width.
    Default();
    UpdateParts();
    (void)nType;
    (void)cx;
    (void)cy;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (int i = 0; i < m_nCount; ++i)
        if (m_pPanes[i].nID == nIDFind) return i;
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const { return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nID : 0; }

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    ::SetRectEmpty(lpRect);
    SendMessage(SB_GETRECT, (WPARAM)nIndex, (LPARAM)lpRect);
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const {
    rString.Empty();
    if (nIndex < 0 || nIndex >= m_nCount) return;
    if (nIndex == 0 || m_pPanes[nIndex].nID == ID_SEPARATOR) {
        // The message pane may have been written by anyone through the control.
        int n = LOWORD(SendMessage(SB_GETTEXTLENGTHA, (WPARAM)nIndex));
        ::SendMessageA(m_hWnd, SB_GETTEXTA, (WPARAM)nIndex, (LPARAM)rString.GetBufferSetLength(n));
        // n is only the low word of the length reply, as the high word holds the drawing type.
        rString.ReleaseBuffer(n);
        return;
    }
    // The stored text is returned even when the pane is disabled and shows nothing.
    rString = m_pPanes[nIndex].strText;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    CString s;
    GetPaneText(nIndex, s);
    return s;
}

// A null text counts as empty. With bUpdate off the text is only stored and appears at the next
// ShowPane. The pane's width does not follow the text; SetPaneInfo changes it.
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= m_nCount) return FALSE;
    m_pPanes[nIndex].strText = lpszNewText ? lpszNewText : "";
    if (bUpdate) ShowPane(nIndex);
    return TRUE;
}

// The results are zeroed first, so a bad index gives zeros. The width is the text width, without
// the padding UpdateParts adds.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    nID = nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || nIndex >= m_nCount) return;
    nID = m_pPanes[nIndex].nID;
    nStyle = m_pPanes[nIndex].nStyle;
    cxWidth = m_pPanes[nIndex].cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= m_nCount) return;
    m_pPanes[nIndex].nID = nID;
    m_pPanes[nIndex].nStyle = nStyle;
    m_pPanes[nIndex].cxText = cxWidth;
    UpdateParts();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nStyle : 0;
}

// An unchanged style returns at once, which keeps repeated updates from redrawing. Only the
// stretch bit affects the widths, so other changes just show the pane again.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= m_nCount || m_pPanes[nIndex].nStyle == nStyle) return;
    BOOL widthChanged = (m_pPanes[nIndex].nStyle ^ nStyle) & SBPS_STRETCH;
    m_pPanes[nIndex].nStyle = nStyle;
    if (widthChanged) UpdateParts();
    else ShowPane(nIndex);
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL) {
    CRect b = GetBorders();
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, (HFONT)SendMessage(WM_GETFONT));
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // One line of text, the control's edges above and below, and 4 pixels of air: a font 13 high
    // with 2-pixel edges gives 13 + 4 + 4 = 21, plus the bar's borders.
    int cy = tm.tmHeight + 2 * ::GetSystemMetrics(SM_CYEDGE) + 4;
    // The bar is laid out as horizontal whatever the caller asks; 200 is its width only when it is
    // not stretched.
    return stretched(CSize(200, cy + b.top + b.bottom), bStretch, TRUE);
}

// Runs an update for each pane that has a command id. Separator panes, such as a message pane, are
// passed over, so no handler changes their text here.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CStatusCmdUI state;
    state.m_pBar = this;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)m_nCount;
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_pPanes[state.m_nIndex].nID;
        if (state.m_nID == ID_SEPARATOR) continue;
        // Panes show their text only while an update handler enables them.
        state.DoUpdate(pTarget, FALSE);
    }
    (void)bDisableIfNoHndler;
}
