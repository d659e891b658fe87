// Device contexts, GDI objects and menus, each with its handle map.
#include "afximpl.h"

// Ties each Win32 handle to one C++ wrapper through maps held in the state that AfxGetThreadState
// returns. Attach records a wrapper as permanent and so as the handle's owner, Detach undoes that
// and hands the handle back, and FromHandle finds the wrapper or makes a temporary one. Creation
// calls feed their raw result straight to Attach, which turns a null handle into FALSE;
// constructors turn that FALSE into a resource exception. Destructors detach before the handle is
// freed, with CPaintDC the exception because EndPaint comes first. The print calls at the end also
// accept a memory DC, where each step reports success without reaching the spooler.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNCREATE(CMenu, CObject)

// ---------------------------------------------------------------- GDI objects
CGdiObject::~CGdiObject() { DeleteObject(); }

// The permanent map is asked first, so an attached handle yields the very object that owns it.
// Otherwise the result is a plain CGdiObject, whatever kind of handle h is, and repeated calls
// share it while it stays in the temporary map.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    if (!h) return nullptr;
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (CGdiObject* p = t->gdis.LookupPermanent(h)) return p;
    if (CGdiObject* p = t->gdis.LookupTemporary(h)) return p;
    CGdiObject* p = new CGdiObject;
    // The field is set directly because Attach would enter the wrapper as a permanent owner.
    p->m_hObject = h;
    t->gdis.temporary[h] = p;
    return p;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject) return FALSE;
    // A wrapper owns one handle at a time, so the earlier object is destroyed before the new one
    // takes its place. A null argument has already returned and leaves the earlier object alone.
    if (m_hObject) DeleteObject();
    m_hObject = hObject;
    AfxGetThreadState()->gdis.SetPermanent(hObject, this);
    return TRUE;
}

// Ownership passes to the caller, and the later destructor finds a null handle and frees nothing.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h) AfxGetThreadState()->gdis.RemovePermanent(h, this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // The map entry goes before the handle dies, since Windows may reuse the value and a lookup
    // would then find the old wrapper. Detach also clears the field, so a second call returns
    // FALSE.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (!Attach(::CreatePen(nPenStyle, nWidth, crColor))) AfxThrowResourceException();
}
CBrush::CBrush(COLORREF crColor) {
    if (!Attach(::CreateSolidBrush(crColor))) AfxThrowResourceException();
}
CBrush::CBrush(int nIndex, COLORREF crColor) {
    if (!Attach(::CreateHatchBrush(nIndex, crColor))) AfxThrowResourceException();
}
CBrush::CBrush(CBitmap* pBitmap) {
    if (!Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle()))) AfxThrowResourceException();
}
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle()));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

// nPointSize is in tenths of a point, so 120 asks for 12 points. It travels in lfHeight, which
// CreatePointFontIndirect converts.
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
    LOGFONTA lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    lstrcpynA(lf.lfFaceName, lpszFaceName ? lpszFaceName : "", LF_FACESIZE);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
    // Resolution and mapping are read from the attribute DC when there is one. With no pDC the
    // screen DC stands in, and it must be released below.
    HDC hDC = pDC ? (pDC->m_hAttribDC ? pDC->m_hAttribDC : pDC->m_hDC) : ::GetDC(nullptr);
    // Work on a copy, as the caller's structure is const and its height is about to be replaced.
    LOGFONTA lf = *lpLogFont;
    // Tenths of a point to logical units of the device.
    POINT pt = {0, MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720)};
    ::DPtoLP(hDC, &pt, 1);
    // DPtoLP also applies the window and viewport origins. Converting the zero point as well and
    // subtracting it leaves a pure length.
    POINT org = {0, 0};
    ::DPtoLP(hDC, &org, 1);
    // A negative height makes GDI match the character height, not the cell height. At 96 dpi in
    // MM_TEXT, 120 gives 96 * 120 / 720 = 16, hence -16; abs covers mapping modes whose y axis
    // points up.
    lf.lfHeight = -abs(pt.y - org.y);
    if (!pDC) ::ReleaseDC(nullptr, hDC);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
    HINSTANCE h = AfxFindResourceHandle(lpszResourceName, (LPCSTR)RT_BITMAP);
    return Attach(::LoadBitmapA(h, lpszResourceName));
}
// The number is packed into the pointer argument, so the overload above must pass the name on
// without reading it as text.
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }
// The colour format follows the bitmap selected in pDC. A fresh memory DC holds a monochrome one,
// so pass a window or screen DC to get a colour bitmap.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}
BOOL CPalette::CreateHalftonePalette(CDC* pDC) { return Attach(::CreateHalftonePalette(pDC->GetSafeHdc())); }

// ---------------------------------------------------------------- device contexts
CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr) {}
CDC::~CDC() {
    if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC h) {
    if (!h) return nullptr;
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (CDC* p = t->dcs.LookupPermanent(h)) return p;
    if (CDC* p = t->dcs.LookupTemporary(h)) return p;
    CDC* p = new CDC;
    // Output and attribute handles start out the same. Attach is bypassed so that the wrapper
    // lands in the temporary map.
    p->m_hDC = p->m_hAttribDC = h;
    t->dcs.temporary[h] = p;
    return p;
}

BOOL CDC::Attach(HDC hDC) {
    if (!hDC) return FALSE;
    m_hDC = m_hAttribDC = hDC;
    AfxGetThreadState()->dcs.SetPermanent(hDC, this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h) AfxGetThreadState()->dcs.RemovePermanent(h, this);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    // Detach runs first as the argument, so the map has dropped the handle by the time Windows
    // deletes it.
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
    return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, (const DEVMODEA*)lpInitData));
}
BOOL CDC::CreateIC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
    return Attach(::CreateICA(lpszDriverName, lpszDeviceName, lpszOutput, (const DEVMODEA*)lpInitData));
}
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }

// Opaque text output of zero characters paints the rectangle in the background colour, which
// avoids creating a brush. The old background colour is put back afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    RECT r = {x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}
// Draws a one-pixel frame inside the given size. For (0, 0, 10, 5) the top covers x 0 to 8 and the
// left y 0 to 3; the negative sizes reach back from the far edges, so the right is column 9 and
// the bottom row 4. The top right and bottom left corners thus take clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clrTopLeft, clrBottomRight);
}

// If BeginPaint fails, the throw leaves m_hDC null and this class's destructor does not run, so
// EndPaint is not called for a paint that never began.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
    if (!Attach(::BeginPaint(m_hWnd, &m_ps))) AfxThrowResourceException();
}
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already given the DC back. Clearing the handle keeps the base destructor from
    // calling DeleteDC on it.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    if (!Attach(::GetDC(m_hWnd))) AfxThrowResourceException();
}
// A DC from GetDC must go back through ReleaseDC, not DeleteDC. Detach supplies the handle and
// leaves the base destructor nothing to delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    if (!Attach(::GetWindowDC(m_hWnd))) AfxThrowResourceException();
}
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

// ---------------------------------------------------------------- menus
CMenu::~CMenu() { DestroyMenu(); }

// Same lookup order as the other two FromHandle functions: the owner first, then a shared
// temporary wrapper.
CMenu* CMenu::FromHandle(HMENU h) {
    if (!h) return nullptr;
    AFX_THREAD_STATE* t = AfxGetThreadState();
    if (CMenu* p = t->menus.LookupPermanent(h)) return p;
    if (CMenu* p = t->menus.LookupTemporary(h)) return p;
    CMenu* p = new CMenu;
    p->m_hMenu = h;
    t->menus.temporary[h] = p;
    return p;
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu) return FALSE;
    m_hMenu = hMenu;
    AfxGetThreadState()->menus.SetPermanent(hMenu, this);
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h) AfxGetThreadState()->menus.RemovePermanent(h, this);
    m_hMenu = nullptr;
    return h;
}

// Windows destroys submenus along with their parent. It also destroys a menu assigned to a window
// together with that window, so such a menu should be detached from its wrapper first.
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
    HINSTANCE h = AfxFindResourceHandle(lpszResourceName, (LPCSTR)RT_MENU);
    return Attach(::LoadMenuA(h, lpszResourceName));
}

// nFlags decides whether nIDItem is a command id or a position. The first call, without a buffer,
// returns the length; the second passes n + 1 to make room for the terminator. A missing item or
// one without text empties rString and returns 0.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (n <= 0) {
        rString.Empty();
        return 0;
    }
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(n), n + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    // With TPM_RETURNCMD in nFlags the result is the chosen command id, not just true or false.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

// ---------------------------------------------------------------- print jobs
static bool spoolerless(HDC h) { return ::GetObjectType(h) == OBJ_MEMDC; }

int CDC::StartDoc(LPDOCINFOA lpDocInfo) {
    // A memory DC has no print job, so 1 stands for success. Win32 reports failure as zero or
    // less, which leaves m_bPrinting false.
    int r = spoolerless(m_hDC) ? 1 : ::StartDocA(m_hDC, lpDocInfo);
    m_bPrinting = r > 0;
    return r;
}
int CDC::StartDoc(LPCSTR lpszDocName) {
    // The remaining fields become zero, so no output file is named and the job goes to the device
    // itself.
    DOCINFOA di = {sizeof di};
    di.lpszDocName = lpszDocName;
    return StartDoc(&di);
}
int CDC::StartPage() { return spoolerless(m_hDC) ? 1 : ::StartPage(m_hDC); }
int CDC::EndPage() { return spoolerless(m_hDC) ? 1 : ::EndPage(m_hDC); }
int CDC::EndDoc() {
    // The flag is cleared before the call, so it is off even if the spooler reports an error.
    m_bPrinting = FALSE;
    return spoolerless(m_hDC) ? 1 : ::EndDoc(m_hDC);
}
int CDC::AbortDoc() {
    m_bPrinting = FALSE;
    return spoolerless(m_hDC) ? 1 : ::AbortDoc(m_hDC);
}
// On a memory DC the callback is not installed, though the result still says success.
int CDC::SetAbortProc(ABORTPROC lpfn) { return spoolerless(m_hDC) ? 1 : ::SetAbortProc(m_hDC, lpfn); }
