// The subclass procedures of the positioner's edit part (installed) and of a
// scroll-bar part (exported for programs; not installed by the library).
#include <cstdlib>

#include "ctlplacer_internal.h"

namespace cp {
namespace {

// One edit drag at a time per library.
struct Drag {
    // The value at button-down. Every value in the drag is computed from it, and Escape puts it
    // back.
    double start = 0;
    // Net pointer jumps: plus one for each jump from the top edge to the bottom, minus one for the
    // reverse.
    int wraps = 0;
    POINT last{};
    HCURSOR before = nullptr;
} g_drag;

// The owner is a sibling whose id is the part's id minus the offset: edit 101 with offset 1
// belongs to 100. The class is checked because FromWindow reads the window's extra bytes as a
// pointer.
Positioner* ownerOf(HWND e, int offset) {
    HWND parent = GetParent(e);
    HWND w = parent ? GetDlgItem(parent, GetDlgCtrlID(e) - offset) : nullptr;
    if (!w) return nullptr;
    char cls[16] = {};
    if (!GetClassNameA(w, cls, sizeof cls) || lstrcmpiA(cls, "ctlplacer") != 0) return nullptr;
    return FromWindow(w);
}

void change(Positioner* p, double v, uint32_t mask) {
    p->value = v;
    Update(p, mask);
}

// The drag bit is cleared first, so the WM_CAPTURECHANGED caused by a later ReleaseCapture finds
// no drag and does nothing.
void endDrag(Positioner* p, bool restore) {
    if (!(p->state & CCPST_EDITDRAG)) return;
    p->state &= ~CCPST_EDITDRAG;
    // After a net upward wrap the pointer is left near the top edge, otherwise near the bottom.
    if (g_drag.wraps) {
        POINT c;
        GetCursorPos(&c);
        int h = GetSystemMetrics(SM_CYSCREEN);
        SetCursorPos(c.x, g_drag.wraps > 0 ? 8 : h - 9);
        g_drag.wraps = 0;
    }
    SetCursor(g_drag.before ? g_drag.before : LoadCursorA(nullptr, IDC_IBEAM));
    if (restore) p->value = g_drag.start;
    // Tracking must be off before Update, which compares it with the previous state to send the
    // closing notifications.
    SetTracking(p, false);
    Update(p, 0xFFFFFF);
}

}  // namespace
}  // namespace cp

using namespace cp;

extern "C" LRESULT CALLBACK ctlplacerEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
    Positioner* p = ownerOf(e, 1);
    // Only the edit that connectParts subclassed gets the special handling; any other goes
    // straight to the original procedure.
    if (p && p->editPart != e) p = nullptr;
    WNDPROC orig = p && p->editProc ? p->editProc : g.editProc;
    if (!orig) return DefWindowProcA(e, msg, wp, lp);
    if (!p) return CallWindowProcA(orig, e, msg, wp, lp);
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (msg) {
    case WM_KEYDOWN: {
        double v;
        // Up means larger: Ctrl+Home goes to max and Ctrl+End to min. Without Ctrl those two keys
        // keep their caret movement. Sums may leave the range, since Update limits them.
        switch (wp) {
        case VK_UP: v = ctrl ? p->max : p->value + p->step; break;
        case VK_DOWN: v = ctrl ? p->min : p->value - p->step; break;
        case VK_PRIOR: v = ctrl ? p->max : p->value + p->page; break;
        case VK_NEXT: v = ctrl ? p->min : p->value - p->page; break;
        case VK_END: if (!ctrl) return CallWindowProcA(orig, e, msg, wp, lp); v = p->min; break;
        case VK_HOME: if (!ctrl) return CallWindowProcA(orig, e, msg, wp, lp); v = p->max; break;
        case VK_ESCAPE:
            if (p->state & CCPST_EDITDRAG) {
                endDrag(p, true);
                ReleaseCapture();
                return 0;
            }
            return CallWindowProcA(orig, e, msg, wp, lp);
        default: return CallWindowProcA(orig, e, msg, wp, lp);
        }
        change(p, v, 0xFFFFFF);
        return 0;
    }
    case WM_CHAR:
        // Letters are refused with a beep, so an exponent cannot be typed; digits, signs and
        // control characters pass.
        if (IsCharAlphaA(static_cast<char>(wp))) {
            MessageBeep(MB_ICONASTERISK);
            return 0;
        }
        if (p->state & CCPST_EDITDRAG && wp == VK_ESCAPE) return 0;
        break;
    case WM_LBUTTONDBLCLK:
        if (!(p->style & CCPS_NODEFAULT)) change(p, p->def, 0x20FFFFFF);
        return 0;
    case WM_LBUTTONDOWN: {
        LRESULT r = CallWindowProcA(orig, e, msg, wp, lp);
        if (p->style & CCPS_FASTCURSOR) {
            p->state |= CCPST_EDITDRAG;
            SetTracking(p, true);
            g_drag.start = p->value;
            g_drag.wraps = 0;
            g_drag.last = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            g_drag.before = SetCursor(g.dragCursor);
            if (GetCapture() != e) SetCapture(e);
            // Mask 0 rewrites neither text nor scroll position, but lets Update report the start
            // of tracking.
            Update(p, 0);
        }
        return r;
    }
    case WM_MOUSEMOVE: {
        if (!(p->state & CCPST_EDITDRAG)) break;
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        POINT sp = pt;
        ClientToScreen(e, &sp);
        int screenH = GetSystemMetrics(SM_CYSCREEN);
        int jump = screenH - 17;
        // Undoes the jumps to get a continuous y. On a screen 1080 high a jump spans rows 8 to
        // 1071, or 1063 pixels, so client y 963 after one upward wrap counts as -100.
        int y = pt.y - g_drag.wraps * jump;
        RECT rc;
        GetClientRect(e, &rc);
        int dx = std::abs(pt.x - g_drag.last.x), dy = std::abs(pt.y - g_drag.last.y);
        g_drag.last = pt;
        bool outside = y < 0 || y >= rc.bottom;
        // One step for every two pixels outside the edit: y = -10 gives start plus 5 steps.
        // Counting from the start value means that moving back inside restores it exactly.
        if (y < 0) change(p, g_drag.start + p->step * ((-y) / 2), 0xFFFFFF);
        else if (y >= rc.bottom) change(p, g_drag.start - p->step * ((y - rc.bottom + 1) / 2), 0xFFFFFF);
        else if (p->value != g_drag.start) change(p, g_drag.start, 0xFFFFFF);
        // The pointer wraps at the screen's top and bottom edges.
        if (sp.y < 8) {
            SetCursorPos(sp.x, screenH - 9);
            ++g_drag.wraps;
            // The stored position jumps too, so the next move does not see a huge vertical
            // distance.
            g_drag.last.y += jump;
        } else if (sp.y > screenH - 9) {
            SetCursorPos(sp.x, 8);
            --g_drag.wraps;
            g_drag.last.y -= jump;
        }
        // Mostly horizontal movement inside the edit falls through to the original procedure, so
        // text can still be selected.
        if (g_drag.wraps) SetCursor(g.wrapCursor);
        else if (outside || dy > dx) SetCursor(g.dragCursor);
        else {
            SetCursor(g_drag.before ? g_drag.before : LoadCursorA(nullptr, IDC_IBEAM));
            return CallWindowProcA(orig, e, msg, wp, lp);
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (p->state & CCPST_EDITDRAG) endDrag(p, false);
        break;
    case WM_CAPTURECHANGED:
        // The edit taking the capture again itself does not end the drag.
        if ((p->state & CCPST_EDITDRAG) && reinterpret_cast<HWND>(lp) != e) endDrag(p, false);
        break;
    case WM_SETCURSOR:
        if (p->state & CCPST_EDITDRAG) return TRUE;
        break;
    case WM_GETDLGCODE:
        // Asking for all keys keeps the dialog from taking Escape as Cancel during a drag.
        if (p->state & CCPST_EDITDRAG) return CallWindowProcA(orig, e, msg, wp, lp) | DLGC_WANTALLKEYS;
        break;
    case WM_WINDOWPOSCHANGED: {
        LRESULT r = CallWindowProcA(orig, e, msg, wp, lp);
        if (p->style & CCPS_AUTOALIGN) ArrangeArrows(p);
        return r;
    }
    case WM_NCDESTROY:
        // The positioner may outlive its edit, so its pointers are cleared and its own
        // WM_NCDESTROY then has nothing to restore.
        SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(orig));
        p->editPart = nullptr;
        p->editProc = nullptr;
        return CallWindowProcA(orig, e, msg, wp, lp);
    default:
        break;
    }
    return CallWindowProcA(orig, e, msg, wp, lp);
}

extern "C" LRESULT CALLBACK ctlplacerScrollProc(HWND s, UINT msg, WPARAM wp, LPARAM lp) {
    static HWND s_focusBefore = nullptr;
    Positioner* p = ownerOf(s, 2);
    WNDPROC orig = p && p->scrollProc ? p->scrollProc : g.scrollProc;
    // A press confines the pointer to the bar and moves the focus there; the release undoes both,
    // provided the earlier focus window still exists.
    if (p && (p->style & CCPS_CLIPCURSOR)) {
        if (msg == WM_LBUTTONDOWN) {
            RECT r;
            GetWindowRect(s, &r);
            ClipCursor(&r);
            s_focusBefore = SetFocus(s);
        } else if (msg == WM_LBUTTONUP) {
            ClipCursor(nullptr);
            if (s_focusBefore && IsWindow(s_focusBefore)) SetFocus(s_focusBefore);
            s_focusBefore = nullptr;
        }
    }
    return orig ? CallWindowProcA(orig, s, msg, wp, lp) : DefWindowProcA(s, msg, wp, lp);
}
