// The dialog bars' dock drag and the job list strip's: nested message loops over
// the class library's dock context, with their feedback on the desktop. A drag that
// cannot start because another window holds the capture leaves that capture alone
// and releases the screen lock and the desktop context it took.
#include "views/win32/frame/dock_drag.h"

#include <windowsx.h>

#include "bars/win32/bar_dock_context.h"
#include "frame/core/frame_layout_rules.h"
#include "frame/win32/main_frame.h"

namespace {

// Mouse messages carry coordinates relative to their own window. The signed macros matter under
// capture: left of the window the low word may be 0xFFF6, which must read as -10, not 65526.
CPoint screenPoint(const MSG& msg) {
    POINT p = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::ClientToScreen(msg.hwnd, &p);
    return CPoint(p);
}

// Runs after a docking drop only; a dock site that is not the main frame has no mode bars to
// arrange.
void rearrange(CFrameWnd* site, const BarDragVariant& variant) {
    auto* frame = dynamic_cast<CMainFrame*>(site);
    if (!frame) return;
    if (variant.rearrange == BarDragVariant::kDockModeBar) frame->DockModeBar();
    else frame->ArrangeModeBars();
}

// Finishes a drag from what the context still holds after CancelLoop: a nonzero m_dwOverDockStyle
// docks the bar at the matching rectangle, zero floats it. Without any dock site the bar stays
// where it was.
void dockOrFloat(CDockContext* ctx, CControlBar* bar, const BarDragVariant& variant, BOOL horizontal) {
    CFrameWnd* site = ctx->m_pDockSite ? ctx->m_pDockSite : bar->m_pDockSite;
    if (!site) return;
    if (ctx->m_dwOverDockStyle) {
        CDockBar* dockBar = ctx->GetDockBar(ctx->m_dwOverDockStyle);
        if (!dockBar) return;
        CRect d = (ctx->m_dwOverDockStyle & CBRS_ORIENT_VERT) ? ctx->m_rectDragVert : ctx->m_rectDragHorz;
        if (variant.borderShift) {
            d.left -= 2 * ::GetSystemMetrics(SM_CXBORDER);
            d.right -= 2 * ::GetSystemMetrics(SM_CYBORDER);
        }
        CRect b;
        dockBar->GetWindowRect(&b);
        LayoutRect drop{d.left, d.top, d.right, d.bottom};
        // Both rectangles are in screen coordinates here, as GetWindowRect and the drag rectangles
        // give them.
        NudgeDropRect(&drop, LayoutRect{b.left, b.top, b.right, b.bottom});
        d = CRect(drop.left, drop.top, drop.right, drop.bottom);
        UINT id = UINT(dockBar->GetDlgCtrlID());
        // Only the four standard dock bars are remembered as the recent place. The stored copy is
        // converted to the dock bar's client coordinates, while d stays in screen coordinates for
        // DockControlBar.
        if (id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_BOTTOM) {
            ctx->m_uMRUDockID = id;
            ctx->m_rectMRUDockPos = d;
            dockBar->ScreenToClient(&ctx->m_rectMRUDockPos);
        }
        site->DockControlBar(bar, dockBar, &d);
        // The layout is recalculated before the frame rearranges its bars, so that step sees the
        // bar in its new dock.
        site->RecalcLayout(TRUE);
        rearrange(site, variant);
        if (variant.repaint && bar->m_hWnd) bar->InvalidateRect(nullptr, FALSE);
        return;
    }
    DWORD style;
    CPoint at;
    // A dynamically sized bar floats in the horizontal form. Others keep their orientation unless
    // flipped: a horizontal bar with m_bFlip set takes the vertical frame and CBRS_ALIGN_LEFT. The
    // multi-bar flag is carried over from the dock style.
    if ((ctx->m_dwStyle & CBRS_SIZE_DYNAMIC) || (horizontal && !ctx->m_bFlip) || (!horizontal && ctx->m_bFlip)) {
        style = CBRS_ALIGN_TOP | (ctx->m_dwDockStyle & CBRS_FLOAT_MULTI);
        at = ctx->m_rectFrameDragHorz.TopLeft();
    } else {
        style = CBRS_ALIGN_LEFT | (ctx->m_dwDockStyle & CBRS_FLOAT_MULTI);
        at = ctx->m_rectFrameDragVert.TopLeft();
    }
    // Saved so that the library can float the bar at the same place again when its docking is
    // toggled.
    ctx->m_dwMRUFloatStyle = style;
    ctx->m_ptMRUFloatPos = at;
    site->FloatControlBar(bar, at, style);
}

}  // namespace

// Converts to the plain rectangle of the layout rules and back, so both drags share one clamping
// rule.
void ClampOffsetRect(CRect& rect, int x, int y) {
    LayoutRect r{rect.left, rect.top, rect.right, rect.bottom};
    ::ClampOffsetRect(&r, x, y);
    rect = CRect(r.left, r.top, r.right, r.bottom);
}

// Prepares horizontal and vertical candidates for the bar, both docked and floating, then runs its
// own message loop until a drop or a cancel. A cancelled drag also answers true, so the caller
// does not handle the press again.
bool RunBarDockDrag(CControlBar* bar, CPoint point, const BarDragVariant& variant) {
    CDockContext* ctx = bar ? bar->m_pDockContext : nullptr;
    // The hit test takes client coordinates, so it must come before the point is converted; -1
    // means no tool lies there.
    if (!ctx || !bar->m_pDockBar || bar->OnToolHitTest(point, nullptr) != -1) return false;
    bar->ClientToScreen(&point);
    ctx->m_bDragging = TRUE;
    // InitLoop takes the screen lock and the desktop context, so every way out below goes through
    // CancelLoop. It also sets m_dwStyle, which is why the wider copy follows it.
    ctx->InitLoop();
    // The copied style keeps the size bit, which decides the floating orientation.
    ctx->m_dwStyle = bar->m_dwStyle & (CBRS_ALIGN_ANY | CBRS_SIZE_DYNAMIC);
    CRect r;
    bar->GetWindowRect(&r);
    ctx->m_ptLast = point;
    const BOOL horizontal = (bar->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // Asks for the bar's size in the orientation it does not have now; the current one is measured
    // from its window.
    CSize other = bar->CalcDynamicLayout(-1, horizontal ? LM_VERTDOCK : (LM_HORZ | LM_HORZDOCK));
    // The current orientation uses the real window rectangle, the other is placed around the
    // pointer. A horizontal bar 30 high pressed at x = 200 gets a vertical candidate whose left
    // edge is 200 - 15 = 185, with the same top.
    if (horizontal) {
        ctx->m_rectDragHorz = r;
        ctx->m_rectDragVert = CRect(CPoint(point.x - r.Height() / 2, r.top), other);
    } else {
        ctx->m_rectDragVert = r;
        ctx->m_rectDragHorz = CRect(CPoint(r.left, point.y - r.Width() / 2), other);
    }
    ctx->m_rectFrameDragHorz = ctx->m_rectDragHorz;
    ctx->m_rectFrameDragVert = ctx->m_rectDragVert;
    // The floating outlines grow by the caption and sizing borders of the mini frame, then shrink
    // by the library's double border width.
    for (CRect* f : {&ctx->m_rectFrameDragHorz, &ctx->m_rectFrameDragVert}) {
        CMiniFrameWnd::CalcBorders(f, WS_THICKFRAME | WS_CAPTION, 0);
        f->DeflateRect(afxData.cxBorder2, afxData.cyBorder2);
    }
    // The other orientation can end up away from the pointer, so all four are shifted to it before
    // the first dock test.
    for (CRect* f : {&ctx->m_rectDragHorz, &ctx->m_rectDragVert, &ctx->m_rectFrameDragHorz, &ctx->m_rectFrameDragVert})
        ClampOffsetRect(*f, point.x, point.y);
    ctx->m_dwOverDockStyle = ctx->CanDock();
    // m_ptLast equals the point, so this first move shifts nothing and only draws the starting
    // outline.
    ctx->Move(point);

    if (::GetCapture()) {
        // Another window holds the capture: no drag; its capture stays, the screen
        // lock, the desktop context and the feedback go.
        ctx->CancelLoop();
        return true;
    }
    ::SetCapture(bar->m_hWnd);
    // The loop also ends when the bar's window is destroyed or something takes the capture away;
    // both fall through to the CancelLoop at the end.
    while (bar->m_hWnd && ::GetCapture() == bar->m_hWnd) {
        MSG msg;
        // Zero means WM_QUIT. It is posted again so that the outer message loop ends too.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(int(msg.wParam));
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE:
            ctx->Move(screenPoint(msg));
            break;
        case WM_KEYDOWN:
            // The library's OnKey follows Shift, which flips the orientation, and Ctrl, which
            // keeps the bar from docking.
            ctx->OnKey(int(msg.wParam), TRUE);
            if (msg.wParam == VK_ESCAPE) {
                ctx->CancelLoop();
                return true;
            }
            break;
        case WM_KEYUP:
            ctx->OnKey(int(msg.wParam), FALSE);
            break;
        case WM_RBUTTONDOWN:
            ctx->CancelLoop();
            return true;
        case WM_LBUTTONUP:
            // The feedback, lock and capture go before the drop, because docking and floating move
            // windows that must be able to repaint. The candidate rectangles survive this call.
            ctx->CancelLoop();
            dockOrFloat(ctx, bar, variant, horizontal);
            return true;
        default:
            ::DispatchMessageA(&msg);
            break;
        }
    }
    ctx->CancelLoop();
    return true;
}

// ---------------------------------------------------------------- the strip's drag

void CBarDockContext::Install(CControlBar* bar) {
    // Calling this again is harmless: a bar that already has this context keeps it.
    if (!bar || dynamic_cast<CBarDockContext*>(bar->m_pDockContext)) return;
    auto* ctx = new CBarDockContext(bar);
    if (CDockContext* old = bar->m_pDockContext) {
        // The library's context made by EnableDocking: its dock site and recent
        // places carry over.
        ctx->m_pDockSite = old->m_pDockSite;
        ctx->m_uMRUDockID = old->m_uMRUDockID;
        ctx->m_rectMRUDockPos = old->m_rectMRUDockPos;
        ctx->m_dwMRUFloatStyle = old->m_dwMRUFloatStyle;
        ctx->m_ptMRUFloatPos = old->m_ptMRUFloatPos;
        // Deleted only after its values are copied; the bar then owns the new context in its
        // place.
        delete old;
    }
    bar->m_pDockContext = ctx;
}

// The strip reaches its drag through this hook: the strip's library lies below the frame's.
static const bool g_stripDragInstalled = (g_pfnStripDockDrag = TrackStripDrag, true);

// A floating strip or one in no dock bar is ignored. Install runs on every press, which is what
// makes the cast below valid.
void TrackStripDrag(CControlBar* strip, CPoint screenPoint) {
    if (!strip || !strip->m_pDockBar || strip->IsFloating()) return;
    CBarDockContext::Install(strip);
    static_cast<CBarDockContext*>(strip->m_pDockContext)->TrackDrag(screenPoint);
}

// Sets up by hand what InitLoop does for the other bars: clears old state, builds the four
// candidates, then locks the screen and draws the first outline before Track takes over.
void CBarDockContext::TrackDrag(CPoint point) {
    MSG msg;
    // Waiting paints are handled before the screen is locked, so that the outline is not drawn
    // over stale windows.
    while (::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
        if (!::GetMessageA(&msg, nullptr, WM_PAINT, WM_PAINT)) {
            ::PostQuitMessage(int(msg.wParam));
            return;  // the program ends: no drag
        }
        ::DispatchMessageA(&msg);
    }
    m_pDockSite = m_pBar->m_pDockSite;
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    // Only the alignment bits are kept; without the size bit the strip follows the fixed layout in
    // both orientations.
    m_dwStyle = m_pBar->m_dwStyle & CBRS_ALIGN_ANY;
    // An empty last rectangle means the first outline has nothing to erase.
    m_rectLast.SetRectEmpty();
    m_sizeLast = CSize(0, 0);
    m_bDitherLast = m_bFlip = m_bForceFrame = FALSE;

    CRect r;
    m_pBar->GetWindowRect(&r);
    m_ptLast = point;
    const BOOL horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CSize other = m_pBar->CalcFixedLayout(FALSE, !horizontal);
    // Same construction as in RunBarDockDrag, but the other orientation's size comes from the
    // fixed layout.
    if (horizontal) {
        m_rectDragHorz = r;
        m_rectDragVert = CRect(CPoint(point.x - r.Height() / 2, r.top), other);
    } else {
        m_rectDragVert = r;
        m_rectDragHorz = CRect(CPoint(r.left, point.y - r.Width() / 2), other);
    }
    m_rectFrameDragHorz = m_rectDragHorz;
    m_rectFrameDragVert = m_rectDragVert;
    CFrameWnd* site = m_pDockSite;
    // A floating frame is created only to measure its borders and destroyed again. Without a site
    // or frame the exception leaves before the lock and the desktop context are taken, so nothing
    // needs releasing.
    CMiniDockFrameWnd* measure = site ? site->CreateFloatingFrame(horizontal ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT) : nullptr;
    if (!measure) AfxThrowMemoryException();
    measure->CalcWindowRect(&m_rectFrameDragHorz);
    measure->CalcWindowRect(&m_rectFrameDragVert);
    m_rectFrameDragHorz.DeflateRect(afxData.cxBorder2, afxData.cyBorder2);
    m_rectFrameDragVert.DeflateRect(afxData.cxBorder2, afxData.cyBorder2);
    measure->DestroyWindow();
    for (CRect* f : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        ClampOffsetRect(*f, point.x, point.y);

    HWND desk = ::GetDesktopWindow();
    m_bLocked = ::LockWindowUpdate(desk);
    // Drawing in a locked window is suppressed unless the context is fetched with the lock flag,
    // so the flag must follow the result of the lock.
    HDC dc = ::GetDCEx(desk, nullptr, DCX_WINDOW | DCX_CACHE | (m_bLocked ? DCX_LOCKWINDOWUPDATE : 0));
    m_pDC = new CDC;
    m_pDC->Attach(dc);
    m_bDragging = TRUE;

    m_dwOverDockStyle = CanDock();
    Move(point);
    Track();
}

// Runs the loop under the bar's capture. Only a left release ends in a drop; Escape, a right
// press, a quit or lost capture all reach CancelLoop and answer FALSE.
BOOL CBarDockContext::Track() {
    if (::GetCapture()) {
        // Another window's capture is left alone; the lock and the context go.
        CancelLoop();
        return FALSE;
    }
    ::SetCapture(m_pBar->m_hWnd);
    while (m_pBar->m_hWnd && ::GetCapture() == m_pBar->m_hWnd) {
        MSG msg;
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(int(msg.wParam));
            break;
        }
        // A break inside the switch leaves only the switch, so this flag carries the wish to stop
        // out to the loop.
        bool leave = false;
        switch (msg.message) {
        case WM_MOUSEMOVE:
            Move(screenPoint(msg));
            break;
        case WM_KEYDOWN:
            OnKey(int(msg.wParam), TRUE);
            leave = msg.wParam == VK_ESCAPE;
            break;
        case WM_KEYUP:
            OnKey(int(msg.wParam), FALSE);
            break;
        case WM_LBUTTONUP:
            // The library's EndDrag cancels the loop itself before it docks or floats, so
            // CancelLoop is not called here.
            EndDrag();
            return TRUE;
        case WM_RBUTTONDOWN:
            leave = true;
            break;
        default:
            ::DispatchMessageA(&msg);
            break;
        }
        if (leave) break;
    }
    CancelLoop();
    return FALSE;
}

void CBarDockContext::Move(CPoint point) {
    // Offsets are relative to the previous point: from (100, 100) to (107, 95) all four candidates
    // shift by (7, -5). m_ptLast must be updated each time or the shift would be applied twice.
    CSize d = point - m_ptLast;
    m_rectDragHorz.OffsetRect(d);
    m_rectFrameDragHorz.OffsetRect(d);
    m_rectDragVert.OffsetRect(d);
    m_rectFrameDragVert.OffsetRect(d);
    m_ptLast = point;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    // The candidate is resized from its fixed top-left corner: left 50 and width 300 give right
    // 350. The vertical pair is resized over a vertical dock and also when no dock is under the
    // pointer.
    if (m_dwOverDockStyle & CBRS_ORIENT_HORZ) {
        CSize s = m_pBar->CalcFixedLayout(FALSE, TRUE);
        m_rectDragHorz.right = m_rectDragHorz.left + s.cx;
        m_rectDragHorz.bottom = m_rectDragHorz.top + s.cy;
        m_rectFrameDragHorz.right = m_rectFrameDragHorz.left + s.cx;
        m_rectFrameDragHorz.bottom = m_rectFrameDragHorz.top + s.cy;
    } else {
        CSize s = m_pBar->CalcFixedLayout(FALSE, FALSE);
        m_rectDragVert.right = m_rectDragVert.left + s.cx;
        m_rectDragVert.bottom = m_rectDragVert.top + s.cy;
        m_rectFrameDragVert.right = m_rectFrameDragVert.left + s.cx;
        m_rectFrameDragVert.bottom = m_rectFrameDragVert.top + s.cy;
    }
    DrawFocusRect(FALSE);
}

// Picks the outline for the current dock state and replaces the previous one in a single inverted
// drawing. Does nothing without the desktop context.
void CBarDockContext::DrawFocusRect(BOOL remove) {
    if (!m_pDC) return;
    CSize size(1, 1);
    CRect rect;
    BOOL halftone = FALSE;
    if (m_dwOverDockStyle & CBRS_ORIENT_HORZ) {
        rect = m_rectDragHorz;
    } else if (m_dwOverDockStyle & CBRS_ORIENT_VERT) {
        rect = m_rectDragVert;
    } else {
        BOOL horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        rect = (horizontal && !m_bFlip) || (!horizontal && m_bFlip) ? m_rectFrameDragHorz : m_rectFrameDragVert;
        // A floating candidate gets a thick halftone border, a docking one a single-pixel line: a
        // sizing frame of 4 gives a thickness of 3.
        size = CSize(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1);
        halftone = TRUE;
    }
    // With no thickness the new outline is invisible, so the call only takes the old one off the
    // screen.
    if (remove) size = CSize(0, 0);
    if (afxData.bWin4 && !halftone) rect.InflateRect(-1, -1);
    CBrush* white = CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    CBrush* half = CDC::GetHalftoneBrush();
    m_pDC->DrawDragRect(&rect, size, &m_rectLast, m_sizeLast, halftone ? half : white, m_bDitherLast ? half : white);
    // Inverting the same pixels twice restores them, so the next call can erase this outline only
    // if rectangle, thickness and brush are recorded exactly as drawn.
    m_rectLast = rect;
    m_sizeLast = size;
    m_bDitherLast = halftone;
}

// Tests the bar's own orientation first and answers the dock side found, or 0 for floating.
DWORD CBarDockContext::CanDock() {
    CFrameWnd* site = m_pDockSite ? m_pDockSite : m_pBar->m_pDockSite;
    if (!site) return 0;
    BOOL horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    if (m_bFlip) horizontal = !horizontal;
    // Each mask drops the sides of the other orientation: a bar allowed on all four sides is
    // tested against top and bottom, then left and right.
    const DWORD horzSides = m_dwDockStyle & ~CBRS_ORIENT_VERT, vertSides = m_dwDockStyle & ~CBRS_ORIENT_HORZ;
    DWORD result = 0;
    if (horizontal && (m_dwDockStyle & CBRS_ORIENT_HORZ)) {
        m_dwStyle &= CBRS_ORIENT_HORZ;
        result = site->CanDock(m_rectDragHorz, horzSides);
    } else if (m_dwDockStyle & CBRS_ORIENT_VERT) {
        m_dwStyle &= CBRS_ORIENT_VERT;
        result = site->CanDock(m_rectDragVert, vertSides);
    }
    // Unless flipped, a failed test is retried on either pair of sides. The side counts only when
    // both candidates agree: top and top give top, while top and 0 leave the bar floating.
    if (!m_bFlip) {
        if (result == 0 && (m_dwDockStyle & CBRS_ORIENT_HORZ)) {
            DWORD a = site->CanDock(m_rectDragVert, horzSides), b = site->CanDock(m_rectDragHorz, horzSides);
            if (a == b) result = a;
        }
        if (result == 0 && (m_dwDockStyle & CBRS_ORIENT_VERT)) {
            DWORD a = site->CanDock(m_rectDragHorz, vertSides), b = site->CanDock(m_rectDragVert, vertSides);
            if (a == b) result = a;
        }
    }
    return result;
}
