// The dialog hook: subclasses a dialog, routes its controls' messages by id,
// delivers WM_INITDIALOG to registered windows and fills lists at dialog start.
#include <vector>

#include "ctlplacer_internal.h"

namespace cp {

// Hangs a heap record on a dialog as a window property and puts DlgXProc in front of the dialog's
// own procedure. Callers install the hook first, then send the registered request message to add
// routes, fills and windows to initialise; the last two must be in place by WM_INITDIALOG to be
// served there. Later messages go to a matching route or fall through to the saved procedure. The
// record lives until the last RemoveDlgX or WM_NCDESTROY, whichever comes first.
DlgXGlobals dx;

namespace {

struct DlgXRecord {
    WNDPROC saved = nullptr;
    // A set high bit means no background colour; a COLORREF made by RGB never has it.
    COLORREF background = 0x80000000u;
    HBRUSH brush = nullptr;
    int count = 0;
    std::vector<DlgXFill> fills;
    std::vector<DlgXRoute> routes;
    std::vector<HWND> inits;
};

DlgXRecord* find(HWND d) { return dx.atom ? static_cast<DlgXRecord*>(GetPropA(d, MAKEINTATOM(dx.atom))) : nullptr; }

// Frees the record, so callers must not touch it afterwards. The property goes before the delete,
// so find cannot return a dead pointer.
void unhook(HWND d, DlgXRecord* r) {
    if (r->saved) SetWindowLongPtrA(d, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(r->saved));
    RemovePropA(d, MAKEINTATOM(dx.atom));
    if (r->brush) DeleteObject(r->brush);
    delete r;
}

LRESULT callSaved(DlgXRecord* r, HWND d, UINT m, WPARAM wp, LPARAM lp) {
    if (r && r->saved) return CallWindowProcA(r->saved, d, m, wp, lp);
    return DefWindowProcA(d, m, wp, lp);
}

// The first route with the id and the bit wins. The sign bit only selects the callback, so the low
// bits still filter: mask 0x80000001 calls back for WM_COMMAND alone, while mask 3 forwards
// commands and scrolling to the target window.
bool routed(DlgXRecord* r, int id, int bit, HWND d, UINT m, WPARAM wp, LPARAM lp, LRESULT* out) {
    for (const DlgXRoute& rt : r->routes) {
        if (rt.id != static_cast<uint16_t>(id) || !(rt.mask & bit)) continue;
        if (rt.mask < 0) {
            if (!rt.callback) return false;
            *out = rt.callback(rt.mask, rt.target, m, wp, lp);
        } else {
            *out = SendMessageA(rt.target, m, wp, lp);
        }
        (void)d;
        return true;
    }
    return false;
}

LRESULT request(HWND d, DlgXRecord* r, WPARAM req, LPARAM lp) {
    switch (req) {
    case DLGX_ROUTE: {
        auto* rt = reinterpret_cast<const DlgXRoute*>(lp);
        // The control must already exist in the dialog, or the route is refused. The route is
        // copied, so the caller's record may go away.
        if (!rt || !GetDlgItem(d, rt->id)) return 0;
        // A failed allocation becomes a 0 answer, because an exception must not leave a window
        // procedure.
        try { r->routes.push_back(*rt); } catch (...) { return 0; }
        return 1;
    }
    case DLGX_UNROUTE:
        // Drops only the oldest route with this id; a second one for the same id then takes
        // effect.
        for (auto it = r->routes.begin(); it != r->routes.end(); ++it)
            if (it->id == static_cast<uint16_t>(lp)) { r->routes.erase(it); return 1; }
        return 0;
    case DLGX_INIT:
        if (!lp) return 0;
        try { r->inits.push_back(reinterpret_cast<HWND>(lp)); } catch (...) { return 0; }
        return 1;
    case DLGX_FILL: {
        auto* f = reinterpret_cast<const DlgXFill*>(lp);
        if (!f) return 0;
        try { r->fills.push_back(*f); } catch (...) { return 0; }
        return 1;
    }
    case DLGX_BACKGROUND:
        if (r->brush) DeleteObject(r->brush);
        r->brush = nullptr;
        r->background = static_cast<COLORREF>(lp);
        // The record owns at most one brush: 0x00C0C0C0 creates a grey one, 0x80000000 leaves
        // none.
        if (!(r->background & 0x80000000u)) r->brush = CreateSolidBrush(r->background);
        return 0;
    case DLGX_PASS: {
        auto* p = reinterpret_cast<const DlgXPacket*>(lp);
        if (!p) return 0;
        // Goes straight to the saved procedure, past the routes.
        return callSaved(r, d, p->message, p->wParam, p->lParam);
    }
    case DLGX_SAVEDPROC:
        return reinterpret_cast<LRESULT>(r->saved);
    default:
        return 0;
    }
}

void runFill(const DlgXFill& f) {
    if (!IsWindow(f.window)) return;
    // Strings come from the module that created the list window, which need not be the dialog's.
    HINSTANCE m = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(f.window, GWLP_HINSTANCE));
    UINT add = f.kind == 2 ? CB_ADDSTRING : LB_ADDSTRING;
    UINT sel = f.kind == 2 ? CB_SETCURSEL : LB_SETCURSEL;
    SendMessageA(f.window, WM_SETREDRAW, FALSE, 0);
    for (unsigned id = f.firstId; id <= f.lastId; ++id) {
        char buf[128];
        int n = LoadStringA(m, id, buf, sizeof buf);
        // A string that is not found still adds an empty row, so in an unsorted list row n stays
        // id firstId + n.
        if (n < 0) n = 0;
        buf[n] = 0;
        SendMessageA(f.window, add, 0, reinterpret_cast<LPARAM>(buf));
        if (id == 0xFFFF) break;
    }
    // Ids 100 to 104 give 5 rows, so select 2 picks id 102, while -1 or 5 selects nothing.
    int count = f.lastId >= f.firstId ? f.lastId - f.firstId + 1 : 0;
    if (f.select >= 0 && f.select < count) SendMessageA(f.window, sel, static_cast<WPARAM>(f.select), 0);
    SendMessageA(f.window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(f.window, nullptr, TRUE);
}

}  // namespace

// Can be called repeatedly: the guards keep one global atom reference, which the single delete in
// DlgXUnregister balances.
bool DlgXRegister() {
    if (!dx.request) dx.request = RegisterWindowMessageA("dlgX-Quillmarsh");
    if (!dx.notify) dx.notify = RegisterWindowMessageA("dlgX-Notify-Quillmarsh");
    if (!dx.atom) dx.atom = GlobalAddAtomA("dlgX-Quillmarsh");
    return dx.request && dx.notify && dx.atom;
}

void DlgXUnregister() {
    if (dx.atom) GlobalDeleteAtom(dx.atom);
    dx.atom = 0;
}

}  // namespace cp

using namespace cp;

extern "C" BOOL WINAPI InstallDlgX(HWND d) {
    if (!d || !IsWindow(d) || !DlgXRegister()) return FALSE;
    if (auto* r = find(d)) {
        // Installs nest: two installs need two removals before the dialog gets its procedure back.
        ++r->count;
        return TRUE;
    }
    auto* r = new (std::nothrow) DlgXRecord;
    if (!r) return FALSE;
    r->count = 1;
    // The record is attached before the procedure is swapped, so DlgXProc finds it from its first
    // message on.
    if (!SetPropA(d, MAKEINTATOM(dx.atom), r)) {
        delete r;
        return FALSE;
    }
    // SetWindowLongPtrA may return 0 on success too; only a cleared last error tells a failure
    // apart.
    SetLastError(0);
    LONG_PTR old = SetWindowLongPtrA(d, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DlgXProc));
    if (!old && GetLastError()) {
        RemovePropA(d, MAKEINTATOM(dx.atom));
        delete r;
        return FALSE;
    }
    r->saved = reinterpret_cast<WNDPROC>(old);
    return TRUE;
}

extern "C" BOOL WINAPI RemoveDlgX(HWND d) {
    DlgXRecord* r = d ? find(d) : nullptr;
    if (!r) return FALSE;
    if (--r->count <= 0) unhook(d, r);
    return TRUE;
}

extern "C" LRESULT CALLBACK DlgXProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    DlgXRecord* r = find(d);
    if (!r) return DefWindowProcA(d, m, wp, lp);
    if (m == dx.request && dx.request) return request(d, r, wp, lp);
    LRESULT out = 0;
    switch (m) {
    case WM_INITDIALOG: {
        // Sent before the lists are taken, so what the dialog registers in answer is still served
        // in this pass.
        SendMessageA(d, dx.notify, 1, lp);
        std::vector<HWND> inits;
        // Swapping the list out delivers each entry once and keeps the loop valid if a window
        // registers another meanwhile.
        inits.swap(r->inits);
        for (HWND w : inits)
            if (IsWindow(w)) SendMessageA(w, WM_INITDIALOG, wp, lp);
        std::vector<DlgXFill> fills;
        fills.swap(r->fills);
        for (const DlgXFill& f : fills) runFill(f);
        // The dialog's own handler runs last and finds its lists filled.
        return callSaved(r, d, m, wp, lp);
    }
    case WM_COMMAND:
        if (routed(r, LOWORD(wp), 1, d, m, wp, lp, &out)) return out;
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A null lp means the window's own scroll bar, which has no control id to route by.
        if (lp && reinterpret_cast<HWND>(lp) != d &&
            routed(r, GetDlgCtrlID(reinterpret_cast<HWND>(lp)), 2, d, m, wp, lp, &out))
            return out;
        break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
        if (routed(r, static_cast<int>(wp), 16, d, m, wp, lp, &out)) return out;
        break;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
        HWND c = reinterpret_cast<HWND>(lp);
        if (c && c != d && routed(r, GetDlgCtrlID(c), 4, d, m, wp, lp, &out)) return out;
        // Applies only when no route answered. Edits, list boxes and scroll bars keep their own
        // colours, and the brush stays the record's property.
        if (c && c != d && r->brush && m != WM_CTLCOLOREDIT && m != WM_CTLCOLORLISTBOX && m != WM_CTLCOLORSCROLLBAR) {
            SetBkColor(reinterpret_cast<HDC>(wp), r->background);
            return reinterpret_cast<LRESULT>(r->brush);
        }
        break;
    }
    case WM_NCDESTROY: {
        // Copied out first, since unhook deletes the record whatever its install count.
        WNDPROC saved = r->saved;
        unhook(d, r);
        if (saved) return CallWindowProcA(saved, d, m, wp, lp);
        return DefWindowProcA(d, m, wp, lp);
    }
    default:
        break;
    }
    return callSaved(r, d, m, wp, lp);
}
