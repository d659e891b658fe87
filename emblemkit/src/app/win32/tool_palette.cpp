/*
 * Keeps a palette's current tool in window properties and lets a group of tool buttons share one
 * visible place. ToolPaletteSubclass puts ToolPaletteWndProc in front of the palette's own
 * procedure; a button notification with code 1 then arms a timer, and if the button is still held
 * when it fires, OpenToolGroupPopup shows the group. ShowButtonPopup runs that choice as a modal
 * dialog filled with clones of the buttons and returns the id of the one clicked. The chosen
 * button then trades places with the old one and is pressed. Once the cached tool is valid, it is
 * used in place of the button states.
 */
#include "tool_palette.h"

#include <algorithm>
#include <vector>

#include "paint_tool_tables.h"

namespace {

const char kLastTool[] = "the last tool selected";
const char kCacheValid[] = "the cache is valid";
const char kReplacedTool[] = "a tool replaced by set tool type temporary";
// The leading space is part of the property key.
const char kReplacedValid[] = " a flag saying that the old tool is valid";
const char kForwardTo[] = "The window that i forward wm_commands to";
// Also the mark that the palette is already subclassed.
const char kOriginalProc[] = "this is a pointer to the windows' original window proc";
const char kArmedButton[] = "this is the id of the button that may be about to popup";

// A missing property reads as 0, just like a stored 0, which is why the tool codes have separate
// valid flags.
intptr_t prop(HWND w, const char* name) { return reinterpret_cast<intptr_t>(GetPropA(w, name)); }
void setProp(HWND w, const char* name, intptr_t value) { SetPropA(w, name, reinterpret_cast<HANDLE>(value)); }

bool pressed(HWND button) { return button && (SendMessageA(button, kButtonStateMessage, 0, 0) & 1); }

void cacheTool(HWND palette, int32_t tool) {
    setProp(palette, kLastTool, tool);
    setProp(palette, kCacheValid, 1);
}

// The button's rectangle in the palette's client coordinates.
RECT rectInPalette(HWND palette, HWND button) {
    RECT r{};
    GetWindowRect(button, &r);
    // Two points are mapped, so both corners of the rectangle move from screen to palette
    // coordinates.
    MapWindowPoints(nullptr, palette, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Visible: shown and inside the palette (the group members not in view lie
// beyond its client area).
bool inView(HWND palette, HWND button) {
    if (!IsWindowVisible(button)) return false;
    RECT client{}, r = rectInPalette(palette, button), common{};
    GetClientRect(palette, &client);
    return IntersectRect(&common, &client, &r) != 0;
}

// The iterator starts on its first member, so started tells the first call not to advance past it.
struct GroupWalk {
    HWND palette;
    PaletteGroupIterator it;
    bool started;
};

HWND nextGroupButton(void* user) {
    auto* walk = static_cast<GroupWalk*>(user);
    for (;;) {
        if (walk->started && !walk->it.Next()) return nullptr;
        walk->started = true;
        // Group members without a window in this palette are skipped, so null is returned just at
        // the end of the group.
        if (HWND b = GetDlgItem(walk->palette, walk->it.current())) return b;
    }
}

// ---------------------------------------------------------------- the pop-up

struct Popup {
    HWND owner;
    ButtonEnumerator next;
    void* user;
    WNDPROC extra;
    const POINT* position;
    uint32_t flags;
    HWND window;
    HHOOK keys;
};

// A hook procedure gets no user pointer, so it finds the open pop-up here. The value is per
// thread, like the hook itself.
thread_local Popup* gOpenPopup = nullptr;

// Esc on the pop-up ends it with 0 before the dialog turns the key into command 2.
LRESULT CALLBACK popupKeys(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    Popup* p = gOpenPopup;
    if (code >= 0 && p && m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE &&
        (m->hwnd == p->window || IsChild(p->window, m->hwnd))) {
        EndDialog(p->window, 0);
        // A nonzero result stops the dialog loop from handling the key as well.
        return 1;
    }
    return CallNextHookEx(p ? p->keys : nullptr, code, wp, lp);
}

bool isButtonClass(HWND w) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    return lstrcmpiA(cls, "CCBtn") == 0;
}

// Clones every window of the enumerator into the pop-up and lays them out;
// false when there was none.
bool fillPopup(Popup* p) {
    // along adds up the clones' sizes in the layout direction and across keeps the largest size in
    // the other. Three buttons of 24 by 22 in a row give 72 and 22.
    int32_t along = 0, across = 0, count = 0;
    const bool vertical = (p->flags & 1) != 0;
    while (HWND source = p->next(p->user)) {
        char cls[256] = {};
        GetClassNameA(source, cls, sizeof cls);
        std::vector<char> text(size_t(GetWindowTextLengthA(source)) + 1);
        GetWindowTextA(source, text.data(), int(text.size()));
        RECT r{};
        GetWindowRect(source, &r);
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        // WS_VISIBLE is added because a hidden source would otherwise give a hidden clone.
        const DWORD style = DWORD(GetWindowLongA(source, GWL_STYLE)) | WS_VISIBLE | WS_CHILD;
        const DWORD exStyle = DWORD(GetWindowLongA(source, GWL_EXSTYLE));
        const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(source, GWLP_HINSTANCE));
        const int x = vertical ? 0 : along, y = vertical ? along : 0;
        // For a child window the menu argument is its control id. The clone takes the source's id,
        // so the pop-up's answer names the original button. WS_POPUP is removed because it cannot
        // be combined with WS_CHILD.
        HWND clone = CreateWindowExA(exStyle, cls, text.data(), style & ~WS_POPUP, x, y, w, h, p->window,
                                     reinterpret_cast<HMENU>(intptr_t(GetDlgCtrlID(source))), module, nullptr);
        // A clone that could not be made leaves no gap and does not count.
        if (!clone) continue;
        if (isButtonClass(clone)) {
            SetWindowTextA(clone, text.data());  // the property text
            SendMessageA(source, kButtonCopyStateMessage, reinterpret_cast<WPARAM>(clone), 0);
            // The copy takes the source's notification target along: the clone tells the pop-up.
            SendMessageA(clone, kButtonSendToMessage, 0, reinterpret_cast<LPARAM>(p->window));
        }
        along += vertical ? h : w;
        across = std::max(across, vertical ? w : h);
        ++count;
    }
    if (!count) return false;
    // So far the size is that of the client area; the borders are added to it before the pop-up is
    // placed.
    RECT frame{0, 0, vertical ? across : along, vertical ? along : across};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(p->window, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongA(p->window, GWL_EXSTYLE)));
    const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
    POINT at{};
    if (p->position)
        at = *p->position;
    else
        GetCursorPos(&at);
    const int32_t screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Flips the pop-up to the other side of the point. With a screen 1920 wide, a point at 1900
    // and a width of 80, the left edge becomes 1820 and the right edge meets the point.
    if (at.x + width > screenW) at.x -= width;
    if (at.y + height > screenH) at.y -= height;
    SetWindowPos(p->window, HWND_TOP, at.x, at.y, width, height, SWP_NOACTIVATE);
    return true;
}

INT_PTR CALLBACK popupProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Null for messages that arrive before WM_INITDIALOG, hence the tests of p below.
    auto* p = reinterpret_cast<Popup*>(GetWindowLongPtrA(w, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        p = reinterpret_cast<Popup*>(lp);
        SetWindowLongPtrA(w, DWLP_USER, lp);
        p->window = w;
        // Ending the dialog during its initialisation means it is never shown; the answer is 0.
        if (!fillPopup(p)) EndDialog(w, 0);
        return TRUE;
    case WM_COMMAND:
        if (!p) return FALSE;
        // The extra procedure comes before the click test, so by returning 0 it can keep the
        // pop-up open after a click.
        if (p->extra && CallWindowProcA(p->extra, w, msg, wp, lp) == 0) return TRUE;
        if (lp && (HIWORD(wp) == BN_CLICKED)) {
            EndDialog(w, LOWORD(wp));
            return TRUE;
        }
        if (!lp && LOWORD(wp) == IDCANCEL) {
            // -1 keeps this case apart from 0 and from the ids of the clones.
            EndDialog(w, -1);
            return TRUE;
        }
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // Presses on a clone go to the clone, so this is reached from the pop-up's own uncovered
        // area.
        EndDialog(w, 0);
        return TRUE;
    case 0x0019:  // the old control-colour message
    case WM_GETFONT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (p && p->owner) {
            SetWindowLongPtrA(w, DWLP_MSGRESULT, SendMessageA(p->owner, msg, wp, lp));
            return msg == WM_GETFONT ? FALSE : TRUE;
        }
        return FALSE;
    default:
        if (p && p->extra) return CallWindowProcA(p->extra, w, msg, wp, lp) != 0;
        return FALSE;
    }
}

}  // namespace

int32_t GetPaletteTool(HWND palette) {
    // The table order decides if more than one button reports itself pressed; with none pressed,
    // the default tool is returned.
    for (const PaletteButtonTool& b : kPaletteButtons)
        if (pressed(GetDlgItem(palette, b.button))) return b.tool;
    return kPaletteDefaultTool;
}

int32_t GetCachedPaletteTool(HWND palette) {
    if (prop(palette, kCacheValid)) return int32_t(prop(palette, kLastTool));
    const int32_t tool = GetPaletteTool(palette);
    cacheTool(palette, tool);
    return tool;
}

int32_t GetPaletteToolClass(HWND palette) { return PaintToolClass(GetCachedPaletteTool(palette)); }

void SelectPaletteTool(HWND palette, int32_t tool) {
    if (const int32_t id = PaletteButtonOfTool(tool))
        if (HWND button = GetDlgItem(palette, id)) SendMessageA(button, kButtonStateMessage, PalettePressValue(tool), 1);
    // The cache is written even when the tool has no button or its window is missing, and after
    // the message, so the requested tool is what later reads return.
    cacheTool(palette, tool);
}

int32_t SetPaletteToolTemporarily(HWND palette, int32_t tool) {
    const int32_t current = GetCachedPaletteTool(palette);
    if (tool == current) return 0;
    // One tool is remembered, not a stack: going from 1 to 2 and then to 3 temporarily makes
    // RestorePaletteTool return to 2. Asking for the current tool returns above and leaves the
    // remembered one untouched.
    setProp(palette, kReplacedTool, current);
    setProp(palette, kReplacedValid, 1);
    SelectPaletteTool(palette, tool);
    return 1;
}

int32_t RestorePaletteTool(HWND palette) {
    if (!prop(palette, kReplacedValid)) return 0;
    // Cleared before the comparison, so a remembered tool is used up even when it is already
    // current and nothing is switched.
    setProp(palette, kReplacedValid, 0);
    const int32_t old = int32_t(prop(palette, kReplacedTool));
    if (old == GetCachedPaletteTool(palette)) return 0;
    SelectPaletteTool(palette, old);
    return 1;
}

void SetDefaultChannelFlags(void*, PaintChannelFlags* flags) {
    if (flags) *flags = PaintChannelFlags{1, 1, 1, 1};
}

void OpenToolGroupPopup(HWND palette, int32_t id) {
    if (!palette || id == 0) return;
    HWND button = GetDlgItem(palette, id);
    // Stays the same when the button has no group or the pop-up ends with 0 or -1; the button
    // itself is then pressed.
    int32_t chosen = id;
    if (const PaletteGroup* group = PaletteGroupOf(id); group && button) {
        RECT r{};
        GetWindowRect(button, &r);
        // The middle of the button, six pixels up: a button from 100 to 124 across and 200 to 222
        // down gives (112, 205).
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - 6};
        // The walk can live on the stack because ShowButtonPopup returns after the pop-up has
        // closed.
        GroupWalk walk{palette, PaletteGroupIterator{group, 0}, false};
        const intptr_t answer = ShowButtonPopup(palette, nextGroupButton, &walk, nullptr, &at, 0);
        if (answer > 0) chosen = int32_t(answer);
    }
    HWND target = GetDlgItem(palette, chosen);
    if (chosen != id && button && target) {
        // Both rectangles are read before either window moves. The chosen button takes the visible
        // place and the old one goes where the chosen one was, each with the other's size.
        const RECT a = rectInPalette(palette, button), b = rectInPalette(palette, target);
        MoveWindow(button, b.left, b.top, b.right - b.left, b.bottom - b.top, TRUE);
        MoveWindow(target, a.left, a.top, a.right - a.left, a.bottom - a.top, TRUE);
        for (HWND w : {button, target}) {
            InvalidateRect(w, nullptr, TRUE);
            UpdateWindow(w);
        }
    }
    // Sent without a choice as well, so holding a button and dismissing the pop-up still presses
    // that button.
    if (target) SendMessageA(target, kButtonStateMessage, kButtonPressNotify, 1);
}

void DrawToolGroupMarker(HWND palette, int32_t id) {
    HWND button = GetDlgItem(palette, id);
    if (!button || !PaletteGroupOf(id) || !inView(palette, button)) return;
    RECT c{};
    GetClientRect(button, &c);
    // The marker sits four pixels in from the lower right corner, and the limits keep it from
    // crossing the left or top edge of a tiny button. A client area of 24 by 22 gives right 20,
    // bottom 18, left 17 and top 15.
    const LONG right = std::max(c.left, c.right - 4), bottom = std::max(c.top, c.bottom - 4);
    const LONG left = std::max(c.left, right - 3), top = std::max(c.top, bottom - 3);
    const POINT points[4] = {{left, top}, {left, bottom}, {right, (top + bottom) / 2}, {left, top - 1}};
    HDC dc = GetDC(button);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Drawn straight onto the button outside its painting, so a repaint of the button wipes it;
    // the palette procedure draws it again at each code 1 notification.
    Polygon(dc, points, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    ReleaseDC(button, dc);
}

intptr_t ShowButtonPopup(HWND owner, ButtonEnumerator next, void* user, WNDPROC extra, const POINT* position,
                         uint32_t flags) {
    if (!next) return 0;
    struct {
        DLGTEMPLATE t;
        // A dialog template must be followed by these three words; as zeros they mean no menu, the
        // standard dialog class and an empty title.
        WORD menu, windowClass, title;
    } tmpl{};
    tmpl.t.style = WS_POPUP | WS_BORDER;
    Popup p{owner, next, user, extra, position, flags, nullptr, nullptr};
    // Kept and put back at the end, so a pop-up opened from within another one returns the hook to
    // the outer one.
    Popup* outer = gOpenPopup;
    gOpenPopup = &p;
    // This hook sees the messages of the modal loop before the dialog does. If it cannot be
    // installed, Esc arrives as command 2 and the answer is -1.
    p.keys = SetWindowsHookExA(WH_MSGFILTER, popupKeys, nullptr, GetCurrentThreadId());
    const HINSTANCE module = owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : nullptr;
    const intptr_t answer =
        DialogBoxIndirectParamA(module, &tmpl.t, owner, popupProc, reinterpret_cast<LPARAM>(&p));
    if (p.keys) UnhookWindowsHookEx(p.keys);
    gOpenPopup = outer;
    return answer;
}

INT_PTR CALLBACK ForwardingPaletteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        setProp(dialog, kForwardTo, lParam);
        // A zero result here keeps the system from setting the default keyboard focus.
        return 0;
    case WM_COMMAND:
        if (HWND to = reinterpret_cast<HWND>(prop(dialog, kForwardTo))) return SendMessageA(to, message, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        // wParam is the dialog's device context, so the parent's background is painted into the
        // palette.
        return SendMessageA(GetParent(dialog), message, wParam, lParam);
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return SendMessageA(GetParent(dialog), message, wParam, lParam);
        return 0;
    }
}

void ToolPaletteSubclass(HWND palette) {
    // A second call would store ToolPaletteWndProc as its own original, and forwarding a message
    // would then recurse without end.
    if (!palette || GetPropA(palette, kOriginalProc)) return;
    const LONG_PTR old = SetWindowLongPtrA(palette, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ToolPaletteWndProc));
    setProp(palette, kOriginalProc, old);
}

LRESULT CALLBACK ToolPaletteWndProc(HWND palette, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == 1) {
        const int32_t id = LOWORD(wParam);
        DrawToolGroupMarker(palette, id);
        HWND button = GetDlgItem(palette, id);
        // Arms once per button. Without the comparison, repeated notifications from a held button
        // would keep restarting the 400 ms; another button replaces the armed one and starts its
        // own delay.
        if (button && SendMessageA(button, kButtonStateMessage, 1, kButtonHeldQuery) && prop(palette, kArmedButton) != id) {
            KillTimer(palette, kPalettePopupTimer);
            setProp(palette, kArmedButton, id);
            SetTimer(palette, kPalettePopupTimer, kPalettePopupDelay, nullptr);
        }
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == 0x12) {
        OpenToolGroupPopup(palette, LOWORD(wParam));
        return 0;
    }
    if (message == WM_TIMER && wParam == kPalettePopupTimer) {
        const int32_t id = int32_t(prop(palette, kArmedButton));
        // Disarmed before the pop-up opens, because its modal loop delivers timer messages and a
        // live timer would come back here while it is showing.
        RemovePropA(palette, kArmedButton);
        KillTimer(palette, kPalettePopupTimer);
        HWND button = GetDlgItem(palette, id);
        // A short click has been released by now and opens nothing.
        if (button && SendMessageA(button, kButtonStateMessage, 1, kButtonHeldQuery)) OpenToolGroupPopup(palette, id);
        return 0;
    }
    const auto original = reinterpret_cast<WNDPROC>(GetPropA(palette, kOriginalProc));
    // The last message of the window. The original procedure was fetched above, before its
    // property is removed, so it still receives this message.
    if (message == WM_NCDESTROY) {
        for (const char* name : {kOriginalProc, kArmedButton, kLastTool, kCacheValid, kReplacedTool, kReplacedValid})
            RemovePropA(palette, name);
        if (original) SetWindowLongPtrA(palette, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return original ? CallWindowProcA(original, palette, message, wParam, lParam) : 0;
}
