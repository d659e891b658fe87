// The button control: its window procedure, the state change every input goes
// through, notifications, timers, the popup text and the self-drag.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "button_internal.h"

namespace pk {

Globals g;

namespace {

using namespace cc;

enum : UINT_PTR { TIMER_REPEAT_START = 500, TIMER_REPEAT = 501, TIMER_HOVER = 502, TIMER_POPUP = 503,
                  TIMER_QUICK = 504 };

const uint32_t kHeldMouse = CCST_LDOWN | CCST_MDOWN | CCST_RDOWN;
const uint32_t kReleaseMask = 0x3FFFC0;  // hover ... popup request

bool isToggle(const Button* b) { return (b->style & (CCBS_CHECK | CCBS_RADIO)) != 0; }
bool isRadio(const Button* b) { return (b->style & CCBS_RADIO) != 0; }
bool noFocus(const Button* b) { return (b->style & (CCBS_STATIC | CCBS_EX_NOFOCUS)) != 0; }

// Addresses in lParam are used only from the window's own thread.
bool localSender() { return InSendMessageEx(nullptr) == ISMEX_NOSEND; }

uint32_t structureOf(const Button* b) {
    uint32_t s = b->style & CCBS_STRUCTURE;
    if (s == CCBS_WINDOWSISH) s = CCBS_CHICAGO;  // every system this build runs on is 3.81 or later
    return s;
}

uint32_t drawFlags(const Button* b) {
    uint32_t f = structureOf(b) | DF_SIDES;
    uint32_t st = b->state;
    if ((b->style & CCBS_EX_HOTTRACK) && !(st & (CCST_GRAY | CCST_HOVER | CCST_DOWN)) &&
        !(isToggle(b) && (st & CCST_SELECTED)))
        f = (f & ~DF_STRUCTURE) | ST_FLAT;
    if ((st & CCST_FOCUS) && (b->style & CCBS_SHOWFOCUS)) f |= DF_FOCUS;
    if (st & CCST_DOWN) f |= DF_DOWN;
    if ((st & CCST_DEFAULT) && (b->style & CCBS_SHOWDEFAULT)) f |= DF_DEFAULT;
    if (st & CCST_GRAY) f |= DF_GRAY;
    if (b->style & CCBS_EX_TRANSPARENT) f |= DF_TRANSPARENT;
    if (b->style & CCBS_EX_FASTDRAW) f |= DF_DIRECT;
    return f;
}

void paint(Button* b, HDC dc, bool layoutOnly = false) {
    PaintRequest r;
    r.window = b->window;
    r.dc = dc;
    r.sendTo = b->sendTo;
    r.block = &b->blocks[CurrentBlock(b)];
    r.flags = drawFlags(b);
    r.layoutOnly = layoutOnly;
    Paint(r);
}

// Verbose codes carry the modifier bits of st (the state before a release cleared them).
void notify(Button* b, UINT code, uint32_t st) {
    if (b->style & CCBS_VERBOSE) {
        bool rightCode = code >= 18 && code <= 22;
        if (rightCode && (st & CCST_LDOWN)) code |= 0x800;
        if (!rightCode && (st & CCST_RDOWN)) code |= 0x2000;
        if (st & CCST_MDOWN) code |= 0x1000;
        if (st & CCST_SHIFT) code |= 0x8000;
        if (st & CCST_CONTROL) code |= 0x4000;
    }
    HWND to = b->sendTo && IsWindow(b->sendTo) ? b->sendTo : GetParent(b->window);
    if (!to) return;
    PostMessageA(to, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b->window), code), reinterpret_cast<LPARAM>(b->window));
}
void notify(Button* b, UINT code) { notify(b, code, b->state); }

bool pointerInside(HWND w) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    RECT r;
    GetWindowRect(w, &r);
    return PtInRect(&r, p) != 0;
}

void closePopup(Button* b) {
    if (!b->popup) return;
    HWND p = b->popup;
    b->popup = nullptr;
    if (IsWindow(p)) DestroyWindow(p);
    if (b->popupFont) {
        DeleteObject(b->popupFont);
        b->popupFont = nullptr;
    }
    if (g.popupOwner == b->window) g.popupOwner = nullptr;
    // The quick window: a popup closed less than 400 ms ago makes the next one quick.
    ++g.quickCount;
    if (b->state & CCST_QUICKTIMER) KillTimer(b->window, TIMER_QUICK), --g.quickCount;
    b->state |= CCST_QUICKTIMER;
    SetTimer(b->window, TIMER_QUICK, 400, nullptr);
}

bool popupPermitted(const Button* b) {
    if (g.delayCounter < 0 || g.permitCounter < 0) return false;
    return g.permitCounter >= 1 || !(b->state & CCST_NOPOPUP);
}

void openPopup(Button* b) {
    if (b->popup || !popupPermitted(b)) return;
    HWND active = GetActiveWindow();
    if (!active || GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId()) return;
    if (!pointerInside(b->window)) return;
    if (g.popupOwner && g.popupOwner != b->window)
        if (Button* o = Find(g.popupOwner)) closePopup(o);
    char text[64];
    std::snprintf(text, sizeof text, "0`2`75`%lx`74`%lx", static_cast<unsigned long>(GetSysColor(COLOR_INFOBK)),
                  static_cast<unsigned long>(GetSysColor(COLOR_INFOTEXT)));
    POINT pt;
    GetCursorPos(&pt);
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(b->window, GWLP_HINSTANCE));
    HWND p = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "CCBtn", text,
                             WS_POPUP | CCBS_STATIC | CCBS_BORDER, pt.x, pt.y + 22, 20, 40, b->window, nullptr,
                             inst, nullptr);
    if (!p) return;
    b->popup = p;
    g.popupOwner = b->window;
    Button* pb = Find(p);
    if (pb) {
        pb->creator = b->creator;
        SendMessageA(p, CCBM_SETSENDTO, 0, reinterpret_cast<LPARAM>(b->window));
        const ExtraText& t = b->popupText;
        if (t.kind == XT_ID) SendMessageA(p, CCBM_SETATTR, 0x71, static_cast<LPARAM>(t.value));
        else if (t.kind == XT_STRING) SendMessageA(p, CCBM_SETATTR, 0x171, static_cast<LPARAM>(t.value));
        else SendMessageA(p, CCBM_SETATTR, 0x1071, static_cast<LPARAM>(t.value));
    }
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    HFONT f = nullptr;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
        f = CreateFontIndirectA(&ncm.lfStatusFont);
    } else {
        LOGFONTA lf{};
        HFONT of = reinterpret_cast<HFONT>(SendMessageA(b->window, WM_GETFONT, 0, 0));
        if (!of || !GetObjectA(of, sizeof lf, &lf)) std::strcpy(lf.lfFaceName, "Arial");
        HDC dc = GetDC(nullptr);
        lf.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
        lf.lfWeight = 100;
        f = CreateFontIndirectA(&lf);
    }
    b->popupFont = f;
    if (f) SendMessageA(p, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
    SendMessageA(p, CCBM_SIZETOTEXT, 5, MAKELPARAM(8, 4));
    SetWindowLongPtrA(p, GWL_STYLE, GetWindowLongPtrA(p, GWL_STYLE) & ~WS_CLIPSIBLINGS);
    ShowWindow(p, SW_SHOWNOACTIVATE);
}

// The radios of the button's dialog group, other than itself.
void deselectGroup(Button* b) {
    HWND w = b->window;
    HWND first = w;
    for (int i = 0; i < 255; ++i) {
        if (GetWindowLongPtrA(first, GWL_STYLE) & WS_GROUP) break;
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    HWND c = first;
    for (int i = 0; c && i < 255; ++i) {
        if (c != w && (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) SendMessageA(c, BM_SETCHECK, 0, 0);
        c = GetWindow(c, GW_HWNDNEXT);
        if (c && (GetWindowLongPtrA(c, GWL_STYLE) & WS_GROUP)) break;
    }
}

void tabGrow(Button* b, bool grow) {
    if (b->tabGrown == grow) return;
    HWND w = b->window;
    RECT r;
    GetWindowRect(w, &r);
    HWND parent = GetParent(w);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    LONG_PTR st = GetWindowLongPtrA(w, GWL_STYLE), ex = GetWindowLongPtrA(w, GWL_EXSTYLE);
    if (grow) {
        SetWindowLongPtrA(w, GWL_STYLE, st & ~WS_CLIPSIBLINGS);
        SetWindowLongPtrA(w, GWL_EXSTYLE, ex | WS_EX_TRANSPARENT);
        SetWindowPos(w, nullptr, r.left - 2, r.top - 2, r.right - r.left + 4, r.bottom - r.top + 3,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowLongPtrA(w, GWL_STYLE, st | WS_CLIPSIBLINGS);
        if (!(b->style & CCBS_EX_TRANSPARENT)) SetWindowLongPtrA(w, GWL_EXSTYLE, ex & ~WS_EX_TRANSPARENT);
        SetWindowPos(w, nullptr, r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 3,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    b->tabGrown = grow;
    if (parent) {
        RECT pr{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        InvalidateRect(parent, &pr, TRUE);
    }
}

void selfDrag(Button* b);

uint32_t applyOp(uint32_t word, uint32_t op, uint32_t bits) {
    switch (op & 7) {
    case CCOP_SETWORD: return bits;
    case CCOP_SET: return word | bits;
    case CCOP_CLEAR: return word & ~bits;
    case CCOP_TOGGLE: return word ^ bits;
    default: return word;
    }
}

LRESULT opResult(uint32_t word, uint32_t op, uint32_t bits) {
    switch (op & 7) {
    case CCOP_GET: return static_cast<LRESULT>(word);
    case CCOP_AND: return static_cast<LRESULT>(word & bits);
    case CCOP_ANY: return (word & bits) != 0;
    case CCOP_ALL: return (word & bits) == bits;
    default: return static_cast<LRESULT>(word);
    }
}

void recheckHover(Button* b);

}  // namespace

// The state change: every mouse, keyboard, timer and state message goes through it.
LRESULT ChangeState(Button* b, uint32_t op, uint32_t bits, bool program) {
    HWND w = b->window;
    uint32_t old = b->state;
    bool toggle = isToggle(b);
    if (!toggle && (bits & CCST_SELECTED)) bits = (bits & ~CCST_SELECTED) | CCST_DOWN;
    uint32_t kind = op & 7;
    uint32_t nw = applyOp(old, op, bits);
    if (program && kind >= 4) nw = (old & ~(CCST_SELECTED | CCST_DOWN)) | (nw & (CCST_SELECTED | CCST_DOWN));
    LRESULT result = kind >= 4 ? static_cast<LRESULT>(nw) : opResult(old, op, bits);
    bool clickFlag = (op & CCOP_CLICK) != 0;
    bool notifyFlag = (op & CCOP_NOTIFY) != 0;
    if (!clickFlag && nw == old) return result;
    // A program's down is held until a program clears it.
    if (program) {
        if ((nw & CCST_DOWN) && (bits & CCST_DOWN) && kind >= 4) nw |= CCST_PROGHELD;
        if (!(nw & CCST_DOWN)) nw &= ~CCST_PROGHELD;
    }
    bool click = clickFlag, rclick = false;
    // Press-click: the press completes at once.
    auto leftPress = [](uint32_t s) { return (s & CCST_SPACE) || ((s & CCST_LDOWN) && (s & CCST_HOVER)); };
    auto rightPress = [](uint32_t s) { return (s & CCST_RDOWN) && (s & CCST_HOVER); };
    if ((b->style & CCBS_PRESSCLICK) && leftPress(nw) && !(old & CCST_PRESSED)) {
        old |= CCST_PRESSED;
        nw &= ~(CCST_LDOWN | CCST_SPACE);
        if (!noFocus(b)) nw |= CCST_FOCUS;
    }
    bool rclicks = (b->style & CCBS_EX_RCLICKS) != 0;
    if (rclicks && (b->style & CCBS_EX_RPRESSCLICK) && rightPress(nw) && !(old & CCST_RPRESSED)) {
        old |= CCST_RPRESSED;
        nw &= ~CCST_RDOWN;
        if (!noFocus(b)) nw |= CCST_FOCUS;
    }
    // Pressed.
    if (leftPress(nw)) {
        nw |= CCST_PRESSED | CCST_DOWN;
    } else {
        if ((old & CCST_PRESSED) && !(nw & (CCST_LDOWN | CCST_SPACE))) click = true;
        nw &= ~CCST_PRESSED;
    }
    if (rclicks) {
        if (rightPress(nw)) {
            nw |= CCST_RPRESSED | CCST_DOWN;
        } else {
            if ((old & CCST_RPRESSED) && (nw & CCST_HOVER) && !(nw & CCST_RDOWN)) rclick = true;
            nw &= ~CCST_RPRESSED;
        }
    }
    if (!(nw & (CCST_PRESSED | CCST_RPRESSED)) && (old & (CCST_PRESSED | CCST_RPRESSED)) && !(nw & CCST_PROGHELD))
        nw &= ~CCST_DOWN;
    // Drag start: the pointer leaves the near-press zone while a button is held.
    bool dragStart = (old & CCST_NEARPRESS) && !(nw & CCST_NEARPRESS) && (nw & (CCST_LDOWN | CCST_RDOWN)) &&
                     (b->style & (CCBS_EX_DRAGDROP | CCBS_EX_SELFDRAG)) && !b->inDrag;
    bool release = click || rclick || dragStart || ((old & kHeldMouse) && !(nw & kHeldMouse)) ||
                   (!(nw & CCST_HOVER) && !(nw & (kHeldMouse | CCST_SPACE)) && (old & (CCST_HOVER | CCST_CAPTURED)));
    // Hover.
    if ((nw & CCST_HOVER) && !(old & CCST_HOVER)) {
        HWND prev = g.hovered;
        g.hovered = w;
        if (prev && prev != w && IsWindow(prev) && Find(prev)) SendMessageA(prev, WM_TIMER, TIMER_HOVER, 0);
        if (!(nw & CCST_POLLING)) {
            nw |= CCST_POLLING;
            SetTimer(w, TIMER_HOVER, 250, nullptr);
        }
    }
    // Press start.
    bool pressStart = ((nw & CCST_PRESSED) && !(old & CCST_PRESSED)) || ((nw & CCST_RPRESSED) && !(old & CCST_RPRESSED));
    if (pressStart) {
        nw |= CCST_CAPTURED;
        if (!noFocus(b)) nw |= CCST_FOCUS;
        if (b->style & CCBS_REPEAT) nw |= CCST_REPEATING;
        if (GetKeyState(VK_SHIFT) < 0) nw |= CCST_SHIFT;
        if (GetKeyState(VK_CONTROL) < 0) nw |= CCST_CONTROL;
        if (b->popup) {
            closePopup(b);
            nw |= b->state & CCST_QUICKTIMER;  // the quick window runs until its timer ends it
        }
    }
    // Click effects.
    if (click && (b->style & CCBS_AUTO)) {
        if ((b->style & CCBS_CHECK) && (b->style & CCBS_RADIO) && b->version < 2) nw |= CCST_SELECTED;
        else if (b->style & CCBS_RADIO) nw |= CCST_SELECTED;
        else if (b->style & CCBS_CHECK) nw ^= CCST_SELECTED;
    }
    if (notifyFlag && ((nw ^ old) & CCST_SELECTED) && toggle && !clickFlag && !click) click = true;
    // Stay-down: down follows the selection while not pressed.
    if ((b->style & CCBS_STAYDOWN) && !(nw & (CCST_PRESSED | CCST_RPRESSED)) && !(nw & CCST_PROGHELD)) {
        if (nw & CCST_SELECTED) nw |= CCST_DOWN;
        else nw &= ~CCST_DOWN;
    }
    const uint32_t notifyState = nw;  // the release's modifiers go out with its notifications
    if (release) {
        nw &= ~kReleaseMask;
        if (!(((b->style & CCBS_STAYDOWN) && (nw & CCST_SELECTED)) || (nw & CCST_PROGHELD))) nw &= ~CCST_DOWN;
    }
    b->state = nw;
    // Selection newly set or cleared.
    if ((nw & CCST_SELECTED) && !(old & CCST_SELECTED)) {
        if (isRadio(b) && !(nw & CCST_INIT)) deselectGroup(b);
        if (b->style & CCBS_EX_TABSTYLE) tabGrow(b, true);
    } else if (!(nw & CCST_SELECTED) && (old & CCST_SELECTED)) {
        if (b->style & CCBS_EX_TABSTYLE) tabGrow(b, false);
    }
    // Notifications.
    if (notifyFlag && !(nw & CCST_INIT)) {
        bool verbose = (b->style & CCBS_VERBOSE) != 0;
        if (verbose) {
            bool rightDown = (nw & CCST_RPRESSED) != 0 || (old & CCST_RPRESSED);
            const uint32_t st = notifyState;
            if ((nw & CCST_DOWN) && !(old & CCST_DOWN)) notify(b, rightDown ? CCBN_RDOWN : CCBN_DOWN, st);
            if (!(nw & CCST_DOWN) && (old & CCST_DOWN)) notify(b, rclick ? CCBN_RUP : CCBN_UP, st);
            if ((nw & CCST_GRAY) && !(old & CCST_GRAY)) notify(b, CCBN_GRAY, st);
            if ((nw & CCST_LDBL) && !(old & CCST_LDBL)) notify(b, CCBN_DBLCLK, st);
            if ((nw & CCST_RDBL) && !(old & CCST_RDBL)) notify(b, CCBN_RDBLCLK, st);
        }
        if (click) notify(b, CCBN_CLICKED, notifyState);
        if (rclick && rclicks) notify(b, CCBN_RCLICKED, notifyState);
        if (dragStart && (b->style & CCBS_EX_DRAGDROP) && !(b->style & CCBS_EX_SELFDRAG))
            notify(b, (old & CCST_RDOWN) && rclicks ? CCBN_RDRAG : CCBN_DRAG, notifyState);
    }
    // Capture and timers.
    if ((nw & CCST_CAPTURED) && !(old & CCST_CAPTURED)) {
        SetCapture(w);
        if (!(old & CCST_POLLING)) SetTimer(w, TIMER_HOVER, 250, nullptr);
        b->state |= CCST_POLLING;
    }
    if ((nw & CCST_REPEATING) && !(old & CCST_REPEATING)) SetTimer(w, TIMER_REPEAT_START, 400, nullptr);
    if (release) {
        KillTimer(w, TIMER_REPEAT_START);
        KillTimer(w, TIMER_REPEAT);
        KillTimer(w, TIMER_HOVER);
        KillTimer(w, TIMER_POPUP);
        closePopup(b);
        if (GetCapture() == w) ReleaseCapture();
        if (g.hovered == w) g.hovered = nullptr;
    }
    // Focus.
    if ((b->state & CCST_FOCUS) && !(old & CCST_FOCUS) && GetFocus() != w) SetFocus(w);
    if (!(b->state & CCST_FOCUS) && (old & CCST_FOCUS)) b->state &= ~(CCST_SPACE | CCST_SHIFT | CCST_CONTROL);
    if (isRadio(b)) {
        LONG_PTR st = GetWindowLongPtrA(w, GWL_STYLE);
        if ((b->state & CCST_SELECTED) && (b->state & CCST_FOCUS) && !(st & WS_TABSTOP)) {
            SetWindowLongPtrA(w, GWL_STYLE, st | WS_TABSTOP);
            b->state |= CCST_ADDEDTABSTOP;
        } else if (!(b->state & CCST_SELECTED) && (b->state & CCST_ADDEDTABSTOP)) {
            SetWindowLongPtrA(w, GWL_STYLE, st & ~WS_TABSTOP);
            b->state &= ~CCST_ADDEDTABSTOP;
        }
    }
    // Popup.
    uint32_t s = b->state;
    if ((s & CCST_HOVER) && !(s & (kHeldMouse | CCST_SPACE)) && b->popupText.present()) {
        bool newHover = !(old & CCST_HOVER);
        bool pressEnded = (old & (CCST_PRESSED | kHeldMouse)) && !(s & (CCST_PRESSED | kHeldMouse));
        if (newHover || pressEnded) {
            if (g.delayCounter >= 1) b->state |= CCST_POPUPREQ;
            else SetTimer(w, TIMER_POPUP, g.quickCount > 0 ? 90 : 900, nullptr);
        }
        if (b->state & CCST_POPUPREQ) {
            openPopup(b);
            if (!b->popup) b->state &= ~CCST_POPUPREQ;
        }
    } else if (b->popup) {
        closePopup(b);
    }
    if (dragStart && (b->style & CCBS_EX_SELFDRAG)) selfDrag(b);
    if (release && !b->inDrag) recheckHover(b);
    // Repaint when the visible state changed.
    uint32_t visibleMask = (b->style & CCBS_EX_HOTTRACK) ? ~0x91FF80u : ~0x91FFC0u;
    if ((op & CCOP_REPAINT) && ((b->state ^ old) & visibleMask)) InvalidateRect(w, nullptr, FALSE);
    return result;
}

namespace {

void recheckHover(Button* b) {
    if (!pointerInside(b->window) || GetCapture()) return;
    POINT p;
    GetCursorPos(&p);
    if (WindowFromPoint(p) != b->window) return;
    if (!(b->state & CCST_HOVER)) ChangeState(b, CCOP_SET | CCOP_REPAINT, CCST_HOVER, false);
}

// The self-drag: the button follows the pointer (with Ctrl it is resized) until the
// left button is released; the right button cancels and restores the rectangle.
void selfDrag(Button* b) {
    HWND w = b->window;
    HWND parent = GetParent(w);
    b->inDrag = true;
    notify(b, CCBN_SELFDRAG_START);
    RECT start;
    GetWindowRect(w, &start);
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&start), 2);
    POINT cur;
    GetCursorPos(&cur);
    RECT wr;
    GetWindowRect(w, &wr);
    cur.x = std::clamp(cur.x, wr.left, wr.right - 1);
    cur.y = std::clamp(cur.y, wr.top, wr.bottom - 1);
    SetCursorPos(cur.x, cur.y);
    SetCursor(LoadCursorA(nullptr, IDC_UPARROW));
    SetCapture(w);
    POINT last = cur;
    bool lastKnown = false;
    bool cancelled = false;
    MSG m;
    while (IsWindow(w)) {
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.hwnd == w && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            POINT pt{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
            ClientToScreen(w, &pt);
            if (m.message == WM_LBUTTONUP) break;
            if (m.message == WM_RBUTTONUP) { cancelled = true; break; }
            if (m.message == WM_MOUSEMOVE && (m.wParam & MK_LBUTTON)) {
                if (!lastKnown) { last = pt; lastKnown = true; }
                int dx = pt.x - last.x, dy = pt.y - last.y;
                last = pt;
                RECT r;
                GetWindowRect(w, &r);
                if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
                if (m.wParam & MK_CONTROL)
                    MoveWindow(w, r.left, r.top, std::max<int>(2, r.right - r.left + dx),
                               std::max<int>(2, r.bottom - r.top + dy), TRUE);
                else
                    MoveWindow(w, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, TRUE);
                UpdateWindow(w);
                notify(b, CCBN_SELFDRAG_MOVE);
            }
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        if (GetCapture() != w) break;
    }
    if (IsWindow(w)) {
        if (cancelled) {
            MoveWindow(w, start.left, start.top, start.right - start.left, start.bottom - start.top, TRUE);
            notify(b, CCBN_SELFDRAG_MOVE);
            notify(b, CCBN_SELFDRAG_CANCEL);
        }
        notify(b, CCBN_SELFDRAG_END);
        if (GetCapture() == w) ReleaseCapture();
    }
    b->inDrag = false;
    b->state &= ~kReleaseMask;
    if (!(b->state & CCST_PROGHELD) && !((b->style & CCBS_STAYDOWN) && (b->state & CCST_SELECTED)))
        b->state &= ~CCST_DOWN;
    InvalidateRect(w, nullptr, FALSE);
}

LRESULT sizeToText(Button* b, WPARAM flags, LPARAM margins) {
    HWND w = b->window;
    StateBlock& s = b->blocks[CurrentBlock(b)];
    std::string text = BlockText(s);
    SIZE sz{0, 0};
    if (!text.empty()) {
        HDC dc = GetDC(w);
        HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &sz);
        if (old) SelectObject(dc, old);
        ReleaseDC(w, dc);
        if (DecodePosition(s.textPos).verticalText) std::swap(sz.cx, sz.cy);
    }
    int nw = sz.cx + static_cast<short>(LOWORD(margins));
    int nh = sz.cy + static_cast<short>(HIWORD(margins));
    RECT r;
    GetWindowRect(w, &r);
    HWND parent = (GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr;
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if ((flags & 0x303) == 0x303) nw = r.right - r.left;
    if ((flags & 0xC0C) == 0xC0C) nh = r.bottom - r.top;
    if (nw <= 0 || nh <= 0) return 0;
    int x = r.left, y = r.top;
    if (flags & 0x2) x = r.right - nw;
    if (flags & 0x8) y = r.bottom - nh;
    RECT area;
    if (parent) GetClientRect(parent, &area);
    else area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!(flags & 0x100) && x + nw > area.right) x = area.right - nw;
    if (!(flags & 0x200) && x < area.left) x = area.left;
    if (!(flags & 0x400) && y + nh > area.bottom) y = area.bottom - nh;
    if (!(flags & 0x800) && y < area.top) y = area.top;
    SetWindowPos(w, nullptr, x, y, nw, nh, SWP_NOZORDER | SWP_NOACTIVATE | ((flags & 0x1000) ? 0 : SWP_NOREDRAW));
    InvalidateLayouts(b);
    if (flags & 0x1000) InvalidateRect(w, nullptr, FALSE);
    return 1;
}

// Animation of the current block: grid cells at a frame rate, text and bitmap from a
// start placement to the block's own placement. wParam bits 0-3 give the text's start
// alignment, bits 4-7 the bitmap's (position-value alignment nibbles); bit 8 starts
// the text outside the face on the side its alignment names, bit 9 the bitmap.
LRESULT animate(Button* b, WPARAM wp, LPARAM lp) {
    HWND w = b->window;
    StateBlock& s = b->blocks[CurrentBlock(b)];
    uint32_t savedText = s.textPos, savedBitmap = s.bitmapPos;
    uint8_t savedCol = s.cellColumn, savedRow = s.cellRow;
    int cellRate = static_cast<int>((lp >> 16) & 0xF);
    int textRate = static_cast<int>((lp >> 8) & 0xF), bitmapRate = static_cast<int>(lp & 0xF);
    // End placement: the block's own layout.
    paint(b, nullptr, true);
    RECT endText = s.textRect, endBitmap = s.bitmapRect;
    s.textPos = (savedText & ~0xFu) | (wp & 0xF);
    s.bitmapPos = (savedBitmap & ~0xFu) | ((wp >> 4) & 0xF);
    s.layoutValid = false;
    paint(b, nullptr, true);
    RECT startText = s.textRect, startBitmap = s.bitmapRect;
    RECT face = s.layoutFace;
    if (wp & 0x100) OffsetRect(&startText, -(startText.right - face.left), 0);
    if (wp & 0x200) OffsetRect(&startBitmap, -(startBitmap.right - face.left), 0);
    auto dist = [](const RECT& a, const RECT& c) { return std::max(std::abs(a.left - c.left), std::abs(a.top - c.top)); };
    int textSteps = dist(startText, endText), bitmapSteps = dist(startBitmap, endBitmap);
    DWORD textMs = textRate ? static_cast<DWORD>(textSteps * 1000 / textRate) : 0;
    DWORD bitmapMs = bitmapRate ? static_cast<DWORD>(bitmapSteps * 1000 / bitmapRate) : 0;
    int cells = s.gridColumns * s.gridRows;
    DWORD cellMs = (cellRate && cells > 1) ? static_cast<DWORD>(cells * 1000 / cellRate) : 0;
    DWORD total = std::min<DWORD>(std::max({textMs, bitmapMs, cellMs}), 10000);
    DWORD t0 = GetTickCount();
    auto lerp = [](const RECT& a, const RECT& c, DWORD t, DWORD d) {
        if (!d || t >= d) return c;
        RECT r = a;
        int dx = static_cast<int>((c.left - a.left) * static_cast<long long>(t) / d);
        int dy = static_cast<int>((c.top - a.top) * static_cast<long long>(t) / d);
        OffsetRect(&r, dx, dy);
        return r;
    };
    for (;;) {
        DWORD t = GetTickCount() - t0;
        s.textRect = lerp(startText, endText, t, textMs);
        s.bitmapRect = lerp(startBitmap, endBitmap, t, bitmapMs);
        if (cellMs) {
            int cell = static_cast<int>((t * static_cast<DWORD>(cellRate) / 1000) % static_cast<DWORD>(cells));
            s.cellColumn = static_cast<uint8_t>(cell % s.gridColumns);
            s.cellRow = static_cast<uint8_t>(cell / s.gridColumns);
        }
        s.layoutValid = true;
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (t >= total) break;
        Sleep(10);
    }
    s.textPos = savedText;
    s.bitmapPos = savedBitmap;
    s.cellColumn = savedCol;
    s.cellRow = savedRow;
    s.layoutValid = false;
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 1;
}

LRESULT copyAttributes(Button* b, HWND target, const char* list, bool direct) {
    Button* t = Find(target);
    if (!t || t == b) return 0;
    for (uint32_t code : ReadCopyList(list)) {
        uint32_t attr = code & PC_ATTR_MASK;
        if (attr == 0) {
            uintptr_t v;
            if (!GetAttribute(b, code, &v)) continue;
            uint32_t wide = code & PC_WIDE_MASK;
            uint32_t setCode = wide == 0xB0 ? (code | PC_HANDLE) : code;
            if (wide == 0) {
                t->version = static_cast<uint32_t>(v);
                continue;
            }
            if (direct) SetAttribute(t, setCode, v);
            else SendMessageA(target, CCBM_SETATTR, setCode, static_cast<LPARAM>(v));
            continue;
        }
        int i = (code & PC_STATE_UP) ? 0 : (code & PC_STATE_SELD) ? 1 : 2;
        StateBlock& s = b->blocks[i];
        uint32_t state = code & PC_STATE_MASK;
        uint32_t setCode = 0;
        uintptr_t value = 0;
        switch (attr) {
        case ATTR_TEXT:
            if (!s.text) continue;
            if (s.textKind == TEXT_HANDLE) { setCode = state | 0x1071; value = reinterpret_cast<uintptr_t>(s.text); }
            else { setCode = state | ATTR_TEXT | PC_STRING; value = reinterpret_cast<uintptr_t>(s.text); }
            setCode = (setCode & ~0x70u) | state;
            break;
        case ATTR_BITMAP:
            if (!s.bitmap) continue;
            setCode = state | ATTR_BITMAP | PC_STRING | PC_HANDLE | PC_BORROW | (s.bitmapIsIcon ? PC_ICON_OR_DBCS : 0);
            value = reinterpret_cast<uintptr_t>(s.bitmap);
            break;
        case ATTR_BRUSH:
            if (!s.brush || !direct) continue;
            setCode = state | ATTR_BRUSH | PC_GDI_HANDLE | PC_BORROW;
            value = reinterpret_cast<uintptr_t>(s.brush);
            break;
        case ATTR_FONT:
            if (!s.font || !direct) continue;
            setCode = state | ATTR_FONT | PC_GDI_HANDLE | PC_BORROW;
            value = reinterpret_cast<uintptr_t>(s.font);
            break;
        case ATTR_PALETTE:
            if (!s.palette || !direct) continue;
            setCode = state | ATTR_PALETTE | PC_BORROW;
            value = reinterpret_cast<uintptr_t>(s.palette);
            break;
        default: {
            uintptr_t v;
            if (!GetAttribute(b, code, &v)) continue;
            if ((attr == ATTR_TEXT_COLOUR || attr == ATTR_FACE_COLOUR || attr == ATTR_BRUSH_COLOUR ||
                 attr == ATTR_BITMAP_COLOUR || attr == ATTR_SECOND_COLOUR) && v == COLOUR_NOT_SET)
                continue;
            setCode = code;
            value = v;
            break;
        }
        }
        if (direct) SetAttribute(t, setCode, value);
        else SendMessageA(target, CCBM_SETATTR, setCode, static_cast<LPARAM>(value));
    }
    InvalidateRect(target, nullptr, FALSE);
    return 1;
}

UINT dlgCode(const Button* b) {
    if (b->style & CCBS_STATIC) return DLGC_STATIC | ((isRadio(b) && b->version >= 0x23) ? DLGC_RADIOBUTTON : 0);
    UINT r;
    if (b->version < 2 && (b->style & CCBS_CHECK)) r = DLGC_BUTTON;
    else if (b->state & CCST_DEFAULT) r = DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    else r = DLGC_BUTTON | ((b->style & CCBS_EX_CANBEDEF) ? DLGC_UNDEFPUSHBUTTON : 0);
    if (b->style & CCBS_EX_NOFOCUS) r = (r & ~DLGC_BUTTON) | DLGC_STATIC;
    if (isRadio(b)) r |= DLGC_RADIOBUTTON;
    return r;
}

LRESULT styleOp(Button* b, uint32_t op, uint32_t bits) {
    uint32_t old = b->style;
    uint32_t kind = op & 7;
    if (kind < 4) return opResult(old, op, bits);
    uint32_t nw = applyOp(old, op, bits);
    if (!(bits & 0x80000000u)) nw = (nw & ~CCBS_EX_SELFDRAG) | (old & CCBS_EX_SELFDRAG);
    if ((nw & CCBS_STRUCTURE) == CCBS_WINDOWSISH) nw = (nw & ~CCBS_STRUCTURE) | CCBS_CHICAGO;
    b->style = nw;
    AdjustWindowStyle(b);
    if ((nw & CCBS_STAYDOWN) && !(old & CCBS_STAYDOWN) && (b->state & CCST_SELECTED)) b->state |= CCST_DOWN;
    if (op & CCOP_REPAINT) {
        InvalidateLayouts(b);
        InvalidateRect(b->window, nullptr, FALSE);
    }
    return static_cast<LRESULT>(nw);
}

void mouseMessage(Button* b, UINT msg, WPARAM wp, LPARAM lp) {
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    RECT rc;
    GetClientRect(b->window, &rc);
    bool inside = PtInRect(&rc, pt) != 0;
    uint32_t set = 0, clear = 0;
    auto downMsg = [&](uint32_t downBit) {
        set |= downBit;
        if (inside) {
            b->press = pt;
            set |= CCST_NEARPRESS;
        }
    };
    switch (msg) {
    case WM_LBUTTONDOWN: downMsg(CCST_LDOWN); break;
    case WM_LBUTTONDBLCLK: downMsg(CCST_LDOWN); set |= CCST_LDBL; break;
    case WM_LBUTTONUP: clear |= CCST_LDOWN | CCST_LDBL; break;
    case WM_MBUTTONDOWN: downMsg(CCST_MDOWN); break;
    case WM_MBUTTONDBLCLK: downMsg(CCST_MDOWN); set |= CCST_MDBL; break;
    case WM_MBUTTONUP: clear |= CCST_MDOWN | CCST_MDBL; break;
    case WM_RBUTTONDOWN: downMsg(CCST_RDOWN); break;
    case WM_RBUTTONDBLCLK: downMsg(CCST_RDOWN); set |= CCST_RDBL; break;
    case WM_RBUTTONUP: clear |= CCST_RDOWN | CCST_RDBL; break;
    default: break;
    }
    if (inside) set |= CCST_HOVER;
    else clear |= CCST_HOVER | CCST_NEARPRESS;
    if (inside && msg == WM_MOUSEMOVE) {
        if (std::abs(pt.x - b->press.x) <= 10 && std::abs(pt.y - b->press.y) <= 10) set |= CCST_NEARPRESS;
        else clear |= CCST_NEARPRESS;
    }
    (void)wp;
    uint32_t word = (b->state & ~clear) | set;
    ChangeState(b, CCOP_SETWORD | CCOP_REPAINT | CCOP_NOTIFY, word, false);
}

}  // namespace

Button* Find(HWND w) {
    if (!w || !g.propAtom) return nullptr;
    return static_cast<Button*>(GetPropA(w, MAKEINTATOM(g.propAtom)));
}

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

void AdjustWindowStyle(Button* b) {
    HWND w = b->window;
    LONG_PTR st = GetWindowLongPtrA(w, GWL_STYLE);
    if (b->version >= 0x2410000) {
        LONG_PTR kind;
        bool autoSel = (b->style & CCBS_AUTO) != 0;
        if (b->style & CCBS_RADIO) kind = autoSel ? BS_AUTORADIOBUTTON : BS_RADIOBUTTON;
        else if (b->style & CCBS_CHECK) kind = autoSel ? BS_AUTOCHECKBOX : BS_CHECKBOX;
        else if (b->style & CCBS_STATIC) kind = BS_GROUPBOX;
        else if (b->state & CCST_DEFAULT) kind = BS_DEFPUSHBUTTON;
        else kind = BS_PUSHBUTTON;
        st = (st & ~0xFF) | kind;
    } else {
        st = (st & ~0xFFFF) | (b->style & 0xFFFF);
    }
    SetWindowLongPtrA(w, GWL_STYLE, st);
}

}  // namespace pk

using namespace pk;

extern "C" LRESULT CALLBACK CCBtnParentHook(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto prev = reinterpret_cast<WNDPROC>(GetPropA(w, "CCBtn parent hook prop - Quillmarsh"));
    if (prev) return CallWindowProcA(prev, w, msg, wp, lp);
    return DefWindowProcA(w, msg, wp, lp);
}

extern "C" LRESULT CALLBACK CCBtnWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        Button* nb = new (std::nothrow) Button;
        if (!nb) return FALSE;
        nb->window = w;
        if (!SetPropA(w, MAKEINTATOM(g.propAtom), nb)) {
            delete nb;
            return FALSE;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    Button* b = Find(w);
    if (!b) return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        b->state |= CCST_INIT;
        b->sendTo = GetParent(w);
        b->creator = cs->hInstance;
        b->style = static_cast<uint32_t>(cs->style) & 0xFFFF;
        if (cs->style & WS_DISABLED) b->state |= CCST_GRAY;
        if (!(cs->style & WS_VISIBLE)) b->state |= CCST_HIDDEN;
        const char* text = cs->lpszName;
        // A template may give the text as a resource ordinal (0xFFFF, id): no text then.
        if (text && static_cast<unsigned char>(text[0]) == 0xFF) text = nullptr;
        ParsePropertyString(w, text, b, cs->hInstance);
        if (b->style & CCBS_INITSELD) {
            b->state |= isToggle(b) ? CCST_SELECTED : CCST_DOWN;
            if ((b->style & CCBS_STAYDOWN) && (b->state & CCST_SELECTED)) b->state |= CCST_DOWN;
            b->style &= ~CCBS_INITSELD;
        }
        if (b->style & CCBS_INITASDEF) b->state |= CCST_DEFAULT;
        if ((b->style & CCBS_STRUCTURE) == CCBS_WINDOWSISH) b->style = (b->style & ~CCBS_STRUCTURE) | CCBS_CHICAGO;
        AdjustWindowStyle(b);
        if (b->style & CCBS_EX_TRANSPARENT)
            SetWindowLongPtrA(w, GWL_EXSTYLE, GetWindowLongPtrA(w, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        paint(b, nullptr, true);
        b->state &= ~CCST_INIT;
        PostMessageA(w, CCBM_CREATED, 0, 0);
        return 0;
    }
    case WM_DESTROY:
    case WM_CANCELMODE:
        if (b->state & (CCST_CAPTURED | kHeldMouse | CCST_POLLING | CCST_HOVER | CCST_REPEATING))
            ChangeState(b, CCOP_CLEAR, CCST_HOVER | kHeldMouse | CCST_SPACE | CCST_CAPTURED, false);
        KillTimer(w, TIMER_REPEAT_START);
        KillTimer(w, TIMER_REPEAT);
        KillTimer(w, TIMER_HOVER);
        KillTimer(w, TIMER_POPUP);
        if (b->popup) closePopup(b);
        if (msg == WM_DESTROY && (b->state & CCST_QUICKTIMER)) {
            KillTimer(w, TIMER_QUICK);
            --g.quickCount;
            b->state &= ~CCST_QUICKTIMER;
        }
        if (GetCapture() == w) ReleaseCapture();
        return msg == WM_DESTROY ? 0 : DefWindowProcA(w, msg, wp, lp);
    case WM_NCDESTROY: {
        if (g.hovered == w) g.hovered = nullptr;
        if (g.popupOwner == w) g.popupOwner = nullptr;
        for (auto& s : b->blocks) ReleaseBlock(s, b->blocks, 3, false);
        ReleaseExtraText(b->popupText);
        ReleaseExtraText(b->statusText);
        if (b->popupFont) DeleteObject(b->popupFont);
        std::free(b->stored);
        RemovePropA(w, MAKEINTATOM(g.propAtom));
        delete b;
        return DefWindowProcA(w, msg, wp, lp);
    }
    case WM_SIZE:
        InvalidateLayouts(b);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        if (noFocus(b)) {
            // Passed on to nobody; a tab stop keeps it, so Tab goes on from here.
            if (!(GetWindowLongPtrA(w, GWL_STYLE) & WS_TABSTOP) && GetFocus() == w) SetFocus(nullptr);
            return 0;
        }
        ChangeState(b, CCOP_SET | CCOP_REPAINT | CCOP_NOTIFY, CCST_FOCUS, false);
        return 0;
    case WM_KILLFOCUS:
        ChangeState(b, CCOP_CLEAR | CCOP_REPAINT | CCOP_NOTIFY, CCST_FOCUS, false);
        return 0;
    case WM_ENABLE:
        ChangeState(b, (wp ? CCOP_CLEAR : CCOP_SET) | CCOP_REPAINT | CCOP_NOTIFY, CCST_GRAY, false);
        return 0;
    case WM_SHOWWINDOW:
        ChangeState(b, (wp ? CCOP_CLEAR : CCOP_SET) | CCOP_NOTIFY, CCST_HIDDEN, false);
        return DefWindowProcA(w, msg, wp, lp);
    case WM_SETTEXT: {
        DefWindowProcA(w, msg, wp, lp);
        LRESULT r = ParsePropertyString(w, reinterpret_cast<const char*>(lp), b, nullptr);
        InvalidateRect(w, nullptr, FALSE);
        return r ? TRUE : TRUE;
    }
    case WM_GETTEXT: {
        if (!wp || !lp) return 0;
        std::string t = BlockText(b->blocks[CurrentBlock(b)]);
        size_t n = std::min(t.size(), static_cast<size_t>(wp - 1));
        std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(BlockText(b->blocks[CurrentBlock(b)]).size());
    case WM_PAINT:
        paint(b, nullptr);
        if (b->style & CCBS_EX_DRAWMSGS) notify(b, CCBN_PAINTED);
        return 0;
    case WM_PRINTCLIENT:
        paint(b, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_SETFONT: {
        HFONT f = reinterpret_cast<HFONT>(wp);
        HFONT dropped[3] = {};
        for (int i = 0; i < 3; ++i) {
            StateBlock& s = b->blocks[i];
            if (s.fontOrigin == FONT_FROM_STRING) continue;
            if (s.fontOwned) dropped[i] = s.font;
            s.font = f;
            s.fontOwned = false;
            s.layoutValid = false;
        }
        // Fonts of the property string that no block holds any longer go.
        for (HFONT d : dropped) {
            if (!d) continue;
            bool held = false;
            for (auto& s : b->blocks)
                if (s.font == d) { s.fontOwned = true; held = true; break; }
            if (!held) DeleteObject(d);
        }
        // From now on every block's font counts as given here: the next call replaces all.
        for (auto& s : b->blocks) s.fontOrigin = FONT_FROM_SETFONT;
        paint(b, nullptr, true);
        if (LOWORD(lp)) InvalidateRect(w, nullptr, FALSE);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(b->blocks[CurrentBlock(b)].font);
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMinTrackSize.x = 2;
        mm->ptMinTrackSize.y = 2;
        return 0;
    }
    case WM_NCHITTEST:
        if (b->style & CCBS_STATIC) return HTTRANSPARENT;
        return DefWindowProcA(w, msg, wp, lp);
    case WM_GETDLGCODE:
        return dlgCode(b);
    case WM_NCLBUTTONDBLCLK:
        return 0;
    case WM_SETCURSOR:
        if ((b->style & CCBS_EX_PASSCURSOR) && b->sendTo) return SendMessageA(b->sendTo, msg, wp, lp);
        return DefWindowProcA(w, msg, wp, lp);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        mouseMessage(b, msg, wp, lp);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        bool down = msg == WM_KEYDOWN;
        uint32_t bit = wp == VK_SPACE ? CCST_SPACE : wp == VK_SHIFT ? CCST_SHIFT : wp == VK_CONTROL ? CCST_CONTROL : 0;
        if (bit) {
            ChangeState(b, (down ? CCOP_SET : CCOP_CLEAR) | CCOP_REPAINT | CCOP_NOTIFY, bit, false);
            return 0;
        }
        bool arrow = wp == VK_LEFT || wp == VK_RIGHT || wp == VK_UP || wp == VK_DOWN;
        if (arrow && isRadio(b) && (b->style & CCBS_EX_CYCLIC) && (!down || (lp & 0x40000000))) {
            ChangeState(b, CCOP_SET | CCOP_REPAINT | CCOP_NOTIFY, CCST_SELECTED, false);
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    case WM_TIMER:
        switch (wp) {
        case TIMER_REPEAT_START:
            KillTimer(w, TIMER_REPEAT_START);
            SetTimer(w, TIMER_REPEAT, 50, nullptr);
            [[fallthrough]];
        case TIMER_REPEAT:
            if (b->state & CCST_PRESSED) notify(b, CCBN_CLICKED);
            else if (b->state & CCST_RPRESSED) notify(b, CCBN_RCLICKED);
            return 0;
        case TIMER_HOVER: {
            if (b->state & CCST_CAPTURED) return 0;  // a captured button sees every move
            bool inside = pointerInside(w);
            if (inside) {
                POINT p;
                GetCursorPos(&p);
                inside = WindowFromPoint(p) == w;
            }
            ChangeState(b, (inside ? CCOP_SET : CCOP_CLEAR) | CCOP_REPAINT | CCOP_NOTIFY, CCST_HOVER, false);
            return 0;
        }
        case TIMER_POPUP:
            KillTimer(w, TIMER_POPUP);
            ChangeState(b, CCOP_SET, CCST_POPUPREQ, false);
            return 0;
        case TIMER_QUICK:
            KillTimer(w, TIMER_QUICK);
            if (b->state & CCST_QUICKTIMER) {
                --g.quickCount;
                b->state &= ~CCST_QUICKTIMER;
            }
            return 0;
        }
        return 0;
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lp);
        Button* o = Find(from);
        if (!o || o == b) return 0;
        uint32_t mirror = (o->state & (CCST_SELECTED | CCST_DOWN)) | (b->state & CCST_SELECTED);
        ChangeState(b, CCOP_SETWORD | CCOP_REPAINT, (b->state & ~(CCST_SELECTED | CCST_DOWN)) | mirror, true);
        UINT code = HIWORD(wp) & 0x7FF;
        if (code == CCBN_CLICKED || code == CCBN_DBLCLK) ChangeState(b, CCOP_GET | CCOP_CLICK | CCOP_NOTIFY | CCOP_REPAINT, 0, false);
        return 0;
    }
    // Private messages.
    case CCBM_GETCHECK: case BM_GETCHECK:
        return b->state & CCST_SELECTED;
    case CCBM_SETCHECK: case BM_SETCHECK:
        return ChangeState(b, (wp ? CCOP_SET : CCOP_CLEAR) | CCOP_REPAINT, CCST_SELECTED, true);
    case CCBM_GETSTATE: case BM_GETSTATE:
        return static_cast<LRESULT>(b->state);
    case CCBM_SETSTATE: case BM_SETSTATE:
        return ChangeState(b, (wp ? CCOP_SET : CCOP_CLEAR) | CCOP_REPAINT, CCST_DOWN, true);
    case CCBM_SETSTYLE: case BM_SETSTYLE:
        if (wp == 1 || wp == 0) {
            uint32_t old = b->state;
            if (wp) b->state |= CCST_DEFAULT;
            else b->state &= ~CCST_DEFAULT;
            if (b->state != old) {
                AdjustWindowStyle(b);
                if (LOWORD(lp)) InvalidateRect(w, nullptr, FALSE);
            }
            return static_cast<LRESULT>(b->state);
        }
        b->style = (b->style & 0xFFFF0000u) | (wp & 0xFFFF);
        InvalidateLayouts(b);
        if (LOWORD(lp)) InvalidateRect(w, nullptr, FALSE);
        return static_cast<LRESULT>(b->style);
    case CCBM_CLICK: case BM_CLICK: {
        uint32_t op = CCOP_REPAINT | CCOP_NOTIFY | CCOP_CLICK;
        if (b->style & CCBS_AUTO) return ChangeState(b, CCOP_GET | op, 0, false);  // the click effects select
        if ((b->style & CCBS_CHECK) && !(b->style & CCBS_RADIO)) return ChangeState(b, CCOP_TOGGLE | op, CCST_SELECTED, false);
        if (b->style & CCBS_RADIO) return ChangeState(b, CCOP_SET | op, CCST_SELECTED, false);
        return ChangeState(b, CCOP_GET | op, 0, false);
    }
    case CCBM_STATEOP: {
        uint32_t op = static_cast<uint32_t>(wp);
        uint32_t bits = static_cast<uint32_t>(lp);
        if ((op & 7) >= 4) bits &= CCST_SELECTED | CCST_DOWN;
        return ChangeState(b, op, bits, true);
    }
    case CCBM_STYLEOP:
        return styleOp(b, static_cast<uint32_t>(wp), static_cast<uint32_t>(lp));
    case CCBM_PARSE: {
        if (!localSender()) return 0;
        LRESULT r = ParsePropertyString(w, reinterpret_cast<const char*>(lp), b, nullptr);
        InvalidateRect(w, nullptr, FALSE);
        return r;
    }
    case CCBM_SETATTR: {
        uint32_t code = static_cast<uint32_t>(wp);
        bool pointer = IsStringCode(code, cc::Dialect::Button);
        if (pointer && !localSender()) return 0;
        LRESULT r = SetAttribute(b, code, static_cast<uintptr_t>(lp));
        if (code & cc::PC_ATTR_MASK) InvalidateRect(w, nullptr, FALSE);
        return r;
    }
    case CCBM_RESETATTR: {
        LRESULT r = ResetAttribute(b, static_cast<uint32_t>(wp));
        if (r) InvalidateRect(w, nullptr, FALSE);
        return r;
    }
    case CCBM_GETATTR: {
        if (!lp || !localSender()) return 0;
        uintptr_t v = 0;
        LRESULT r = GetAttribute(b, static_cast<uint32_t>(wp), &v);
        if (r) *reinterpret_cast<uintptr_t*>(lp) = v;
        return r;
    }
    case CCBM_CONTENTRECT:
    case CCBM_CONTENTBOX: {
        if (!lp || !localSender()) return 0;
        RECT c;
        GetClientRect(w, &c);
        RECT r = ContentRect(c, drawFlags(b));
        if (msg == CCBM_CONTENTBOX) r = RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
        *reinterpret_cast<RECT*>(lp) = r;
        return 1;
    }
    case CCBM_VERSION:
        return wp == 1 ? static_cast<LRESULT>(b->version) : wp == 2 ? static_cast<LRESULT>(kPushkitVersion) : 0;
    case CCBM_SETSENDTO: {
        HWND t = reinterpret_cast<HWND>(lp);
        HWND parent = GetParent(w);
        if (t && IsWindow(t)) b->sendTo = t;
        else if (HWND s = parent ? GetDlgItem(parent, static_cast<int>(wp)) : nullptr) b->sendTo = s;
        else b->sendTo = parent;
        return b->sendTo != nullptr;
    }
    case CCBM_ANIMATE:
        return animate(b, wp, lp);
    case CCBM_POPUP:
        if (lp == 0x8000) {
            switch (wp) {
            case 0: --g.delayCounter; break;
            case 1: ++g.delayCounter; break;
            case 2: --g.permitCounter; break;
            case 3: ++g.permitCounter; break;
            default: return 0;
            }
            return 1;
        }
        switch (wp) {
        case 0: closePopup(b); return 1;
        case 1:
            b->state |= CCST_POPUPREQ;
            if (b->popupText.present()) openPopup(b);
            return b->popup != nullptr;
        case 2: b->state |= CCST_NOPOPUP; return 1;
        case 3: b->state &= ~CCST_NOPOPUP; return 1;
        }
        return 0;
    case CCBM_SIZETOTEXT:
        return sizeToText(b, wp, lp);
    case CCBM_GETSTORED: {
        if (!lp || !wp || !localSender() || IsBadWritePtr(reinterpret_cast<void*>(lp), wp)) return 0;
        const char* s = b->stored ? b->stored : "";
        size_t n = std::min(std::strlen(s), static_cast<size_t>(wp - 1));
        std::memcpy(reinterpret_cast<char*>(lp), s, n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case CCBM_COPYATTRS:
    case CCBM_COPYATTRSDIRECT:
        if (lp && !localSender()) return 0;
        return copyAttributes(b, reinterpret_cast<HWND>(wp), reinterpret_cast<const char*>(lp),
                              msg == CCBM_COPYATTRSDIRECT);
    case CCBM_DEFAULTFONT:
        if (wp) return 0;
        if (!lp) {
            g.defaultFontSet = false;
            return 1;
        }
        if (!GetObjectA(reinterpret_cast<HFONT>(lp), sizeof g.defaultFont, &g.defaultFont)) return 0;
        g.defaultFontSet = true;
        return 1;
    case CCBM_STOREDLEN:
        return b->stored ? static_cast<LRESULT>(std::strlen(b->stored)) : 0;
    case CCBM_STOREPARSE: {
        if (!localSender()) return 0;
        const char* t = reinterpret_cast<const char*>(lp);
        std::free(b->stored);
        b->stored = nullptr;
        if (t) {
            size_t n = std::strlen(t);
            b->stored = static_cast<char*>(std::malloc(n + 1));
            if (b->stored) std::memcpy(b->stored, t, n + 1);
        }
        LRESULT r = ParsePropertyString(w, t, b, nullptr);
        InvalidateRect(w, nullptr, FALSE);
        return r;
    }
    case CCBM_REMEMBER:
        if (g.remembered != static_cast<LPARAM>(wp)) {
            g.remembered = static_cast<LPARAM>(wp);
            InvalidateRect(w, nullptr, FALSE);
        }
        return 1;
    case CCBM_CREATED:
        return 0;
    default:
        break;
    }
    if (msg >= 0xC000 && msg <= 0xFFFF) {
        HWND to = b->sendTo ? b->sendTo : GetParent(w);
        if (!to) return 0;
        CCBtnNotify n{};
        n.hdr.hwndFrom = w;
        n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
        n.hdr.code = CCBN_REGISTERED;
        n.message = msg;
        n.wParam = wp;
        n.lParam = lp;
        return SendMessageA(to, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
    }
    if (msg >= WM_USER && msg <= 0x7FFF) return 0;
    return DefWindowProcA(w, msg, wp, lp);
}
