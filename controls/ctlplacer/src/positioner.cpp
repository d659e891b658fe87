// The positioner control: a value with range, step and format that drives its
// sibling parts (edit, scroll bar or trackbar, step and jump buttons, a linked
// positioner) and notifies the dialog.
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ctlplacer_internal.h"

namespace cp {

// DllMain fills this on process attach; the part procedures fall back on the system procedures
// kept here.
Globals g;

namespace {

using namespace cc;

// TIMER_LIVE reads the edit once typing pauses. TIMER_THUMB ends the time in which a second grab
// of the thumb counts as a double click.
enum : UINT_PTR { TIMER_LIVE = 100, TIMER_THUMB = 101 };
const UINT kCcbtnStateOp = 0x40C;  // the button's style operation

// The message is sent, not posted, so the dialog's handler runs before this returns and may call
// back into the control. Update therefore clears each pending bit before it notifies.
void notify(Positioner* p, UINT code) {
    HWND to = p->notify ? p->notify : GetParent(p->window);
    if (to)
        SendMessageA(to, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(p->window), code), reinterpret_cast<LPARAM>(p->window));
}

bool atLimit(double v, double lim) { return std::fabs(v - lim) <= std::fabs(lim) * 1e-12 + 1e-12; }

void enableParts(Positioner* p) {
    // An empty range leaves nothing to choose, so it disables the parts just as graying does.
    bool all = (p->state & CCPST_GRAY) || p->min == p->max;
    for (int n = 1; n <= 12; ++n) {
        HWND w = Part(p, n);
        if (!w) continue;
        bool on = !all;
        if (on) {
            // Parts 4 and 6 lower the value, 3 and 7 raise it, and 5 returns to the default. Each
            // is disabled when it could change nothing.
            if ((n == 4 || n == 6) && atLimit(p->value, p->min)) on = false;
            if ((n == 3 || n == 7) && atLimit(p->value, p->max)) on = false;
            if (n == 5 && atLimit(p->value, p->def)) on = false;
        }
        EnableWindow(w, on);
        if (n == 2 && on && !(p->flags & 4)) {
            UINT arrows = ESB_ENABLE_BOTH;
            if (atLimit(p->value, p->min)) arrows = ESB_DISABLE_LTUP;
            if (atLimit(p->value, p->max)) arrows = arrows == ESB_DISABLE_LTUP ? ESB_DISABLE_BOTH : ESB_DISABLE_RTDN;
            // Both arrows are enabled first, so that one disabled at an earlier limit comes back
            // when the value moves away from it.
            EnableScrollBar(w, SB_CTL, ESB_ENABLE_BOTH);
            if (arrows != ESB_ENABLE_BOTH) EnableScrollBar(w, SB_CTL, arrows);
        }
    }
}

void writeEdit(Positioner* p, HWND edit, uint32_t mask) {
    std::string text = FormatValue(p->format.c_str(), p->value);
    char old[128] = {};
    GetWindowTextA(edit, old, sizeof old);
    DWORD s = 0, e = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    size_t oldLen = std::strlen(old);
    // The text is written only when it differs, which spares the edit a needless repaint and loss
    // of selection.
    if (text != old) SetWindowTextA(edit, text.c_str());
    if ((p->state & (CCPST_EDITDRAG | CCPST_TRACKING))) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
    } else {
        DWORD len = static_cast<DWORD>(text.size());
        // A selection end at or past the old text's end follows the new end; others keep their
        // place within the new length. When "99" becomes "100", a caret at 2 moves to 3, but a
        // caret at 1 stays.
        DWORD ns = s >= oldLen ? len : std::min(s, len), ne = e >= oldLen ? len : std::min(e, len);
        SendMessageA(edit, EM_SETSEL, ns, ne);
    }
    // This bit moves the focus to the edit and selects its text; the button commands use it so the
    // user can type straight away.
    if (mask & 0x2000000) {
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
}

int scrollPos(const Positioner* p) { return ScrollPosition(p->value, p->min, p->max, p->step); }

// Stores the raw number; rounding, limiting and notification are left to Update.
void setValue(Positioner* p, double v, uint32_t mask) {
    p->value = v;
    Update(p, mask);
}

// Appearance codes of the positioner (one appearance; state bits are ignored).
bool setLook(Positioner* p, uint32_t code, uintptr_t value) {
    StateBlock& s = p->look;
    uint32_t attr = code & PC_ATTR_MASK;
    bool str = IsStringCode(code, Dialect::Positioner);
    uint32_t v32 = static_cast<uint32_t>(value);
    // Chooses where resources are loaded from: null for the system, this library, or else the
    // program's own executable.
    auto module = [&]() -> HINSTANCE {
        uint32_t src = code & (PC_SYSTEM | PC_LIBRARY);
        if (src == PC_SYSTEM) return nullptr;
        if (src == PC_LIBRARY) return g.module;
        return GetModuleHandleA(nullptr);
    };
    switch (attr) {
    case ATTR_TEXT: {
        // Only text the block owns is freed, and the fields are reset first, so a failed
        // allocation leaves a block with no text.
        if (s.text && s.textOwned) std::free(s.text);
        s.text = nullptr;
        s.textKind = TEXT_NONE;
        s.textOwned = false;
        std::string t;
        if (code & PC_HANDLE) {
            HGLOBAL h = reinterpret_cast<HGLOBAL>(value);
            const char* q = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
            // The length is bounded by the size of the memory block, so text without a terminator
            // is not read past its end.
            if (q) { t.assign(q, strnlen(q, GlobalSize(h))); GlobalUnlock(h); }
        } else if (str) {
            if (value) t = reinterpret_cast<const char*>(value);
        } else {
            char buf[256];
            // A number names a string resource of the program. If there is none, the number itself
            // becomes the text: 42 shows as "42".
            int n = LoadStringA(GetModuleHandleA(nullptr), v32, buf, sizeof buf);
            if (n > 0) t.assign(buf, static_cast<size_t>(n));
            else { std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v32)); t = buf; }
        }
        // An empty string, or a handle without text, leaves the kind at TEXT_NONE.
        if (!t.empty() || (!str && !(code & PC_HANDLE))) {
            s.text = static_cast<char*>(std::malloc(t.size() + 1));
            if (s.text) {
                std::memcpy(s.text, t.c_str(), t.size() + 1);
                s.textKind = TEXT_STRING;
                s.textOwned = true;
            }
        }
        break;
    }
    case ATTR_BITMAP: {
        // Icons and bitmaps need different calls to free them, so the old kind must be read before
        // bitmapIsIcon is overwritten below.
        if (s.bitmap && s.bitmapOwned) {
            if (s.bitmapIsIcon) DestroyIcon(static_cast<HICON>(s.bitmap));
            else DeleteObject(s.bitmap);
        }
        s.bitmap = nullptr;
        s.bitmapOwned = false;
        bool icon = (code & PC_ICON_OR_DBCS) != 0;
        s.bitmapIsIcon = icon;
        // A handle from the program is used as it is and is freed later only if the program passed
        // PC_ADOPT.
        if ((code & PC_HANDLE) && (code & PC_STRING)) {
            s.bitmap = reinterpret_cast<HANDLE>(value);
            s.bitmapOwned = (code & PC_ADOPT) != 0;
            break;
        }
        const char* name = str ? reinterpret_cast<const char*>(value) : MAKEINTRESOURCEA(v32 & 0xFFFF);
        if (!name) break;
        HINSTANCE m = module();
        if (icon) s.bitmap = m ? LoadImageA(m, name, IMAGE_ICON, 0, 0, 0) : LoadIconA(nullptr, name);
        else s.bitmap = LoadBitmapA(m, name);
        // LoadIconA returns a shared system icon that must not be destroyed, so it is the one
        // loaded image not marked as owned.
        s.bitmapOwned = s.bitmap && (m || !icon);
        break;
    }
    case ATTR_BRUSH: {
        if (s.brush && s.brushOwned) DeleteObject(s.brush);
        s.brush = nullptr;
        s.brushOwned = true;
        // The brush has three sources: a ready handle, a hatch brush chosen by number, or a
        // pattern made from a bitmap resource.
        if (code & PC_GDI_HANDLE) {
            s.brush = reinterpret_cast<HBRUSH>(value);
            s.brushOwned = (code & PC_ADOPT) != 0;
        } else if ((code & (PC_SYSTEM | PC_LIBRARY)) == PC_SYSTEM && !str) {
            s.brush = MakeHatchBrush(v32);
        } else {
            const char* name = str ? reinterpret_cast<const char*>(value) : MAKEINTRESOURCEA(v32 & 0xFFFF);
            HBITMAP bm = name ? LoadBitmapA(module(), name) : nullptr;
            if (bm) {
                s.brush = CreatePatternBrush(bm);
                // The pattern brush keeps its own copy of the bits, so the bitmap can go at once.
                DeleteObject(bm);
            }
        }
        // A failed load or a null handle gets the question brush. It was made here, so it is owned
        // whatever PC_ADOPT said.
        if (!s.brush) {
            s.brush = MakeQuestionBrush();
            s.brushOwned = true;
        }
        break;
    }
    case ATTR_PALETTE:
        if (s.palette && s.paletteOwned) DeleteObject(s.palette);
        s.palette = reinterpret_cast<HPALETTE>(value);
        s.paletteOwned = (code & PC_ADOPT) != 0;
        break;
    case ATTR_TEXT_COLOUR: s.textColour = v32; break;
    case ATTR_FACE_COLOUR: s.faceColour = v32; break;
    case ATTR_BRUSH_COLOUR: s.brushColour = v32; break;
    case ATTR_BITMAP_COLOUR: s.bitmapColour = v32; break;
    case ATTR_SECOND_COLOUR: s.secondColour = v32; break;
    case ATTR_TEXT_POS: s.textPos = v32; break;
    case ATTR_BITMAP_POS: s.bitmapPos = v32; break;
    default:
        return false;  // 10, 11 (font), 12, 13
    }
    // Every handled attribute drops the cached layout, even a plain colour.
    s.layoutValid = false;
    return true;
}

}  // namespace

// Reads the record pointer from the window's extra bytes, so the window must be of this class. The
// result is null before WM_NCCREATE has stored it and after WM_NCDESTROY has cleared it.
Positioner* FromWindow(HWND w) { return reinterpret_cast<Positioner*>(GetWindowLongPtrA(w, kRecordOffset)); }

// Parts are numbered from 1 and part n has the positioner's id plus n: for id 100, part 3 is
// window 103 and bit 2 of present. The window is looked up on each call, so no handle is kept that
// could go stale.
HWND Part(const Positioner* p, int n) {
    if (!(p->present & (1u << (n - 1)))) return nullptr;
    HWND parent = GetParent(p->window);
    return parent ? GetDlgItem(parent, GetDlgCtrlID(p->window) + n) : nullptr;
}

void ResetPositioner(Positioner* p) {
    p->value = 0;
    // Differs from the value 0 set above, so the next Update sees a change even if the value stays
    // 0.
    p->notified = -1.0;
    p->min = 0;
    p->max = 100;
    p->def = 0;
    p->step = 1;
    p->page = 10;
    p->format = "%.0f";
    p->partsMask = 0xFFFF;
    ReleaseBlock(p->look, &p->look, 1, true);
}

// Only stores settings; applying them to the value and the parts takes an Update. Codes with
// attribute bits go to setLook. The result is false for a refused format or an unhandled
// attribute, while unknown positioner codes count as success.
bool SetPosCode(Positioner* p, uint32_t code, uintptr_t value) {
    if (code & PC_ATTR_MASK) return setLook(p, code, value);
    bool str = IsStringCode(code, Dialect::Positioner);
    const char* text = str ? reinterpret_cast<const char*>(value) : nullptr;
    switch (code & PC_WIDE_MASK) {
    case 0x00:
        if (!str && value) p->version = static_cast<uint16_t>(value);
        return true;
    case 0x10: case 0x20: return true;
    case 0x30:
        if (!str) p->partsMask = static_cast<uint32_t>(value);
        return true;
    case 0x40:
        if (!str) return true;  // numeric 40: no effect
        // The format is later used to print the value, so it must pass FormatAllowed; a refused
        // one leaves the old format in place.
        if (!text || !FormatAllowed(text)) return false;
        p->format = text;
        return true;
    // Bounds, default and step are read from text only; a numeric pair is skipped and still
    // reports success.
    case 0x50: if (str) p->min = ParseValueText(text); return true;
    case 0x60: if (str) p->max = ParseValueText(text); return true;
    case 0x70: if (str) p->def = ParseValueText(text); return true;
    case 0x80:
        if (str) {
            double s = ParseValueText(text);
            // A step too close to zero is ignored and the old step and page stay. Otherwise the
            // page follows at ten steps, so a step of 0.5 gives a page of 5. The sign is kept.
            if (std::fabs(s) > kMinStep) {
                p->step = s;
                p->page = 10 * s;
            }
        }
        return true;
    case 0xE0:
        // Codes E0 and F0 each replace one half of the style. E0 with 0x12 turns 0x00000003 into
        // 0x00120003.
        if (!str) p->style = (p->style & 0xFFFF) | (static_cast<uint32_t>(value) << 16);
        return true;
    case 0xF0:
        if (!str) p->style = (p->style & 0xFFFF0000u) | (static_cast<uint32_t>(value) & 0xFFFF);
        return true;
    default:
        return true;  // not handled: skipped
    }
}

// Without keep, the settings go back to their defaults first, even for empty text. Text without a
// backtick is no property string and becomes the control's own text. A pair that fails makes the
// result false, but the pairs after it are still applied.
bool ParsePosPropertyString(Positioner* p, const char* text, bool keep) {
    if (!keep) ResetPositioner(p);
    if (!text || !*text) return true;
    if (!HasBacktick(text)) return SetPosCode(p, 0x101, reinterpret_cast<uintptr_t>(text));
    if (p->version == 0) p->version = 1;
    bool ok = true;
    PairReader r(text, Dialect::Positioner);
    Pair pr;
    while (r.Next(pr)) {
        // The run-time bits (handles, adoption) come only from programs, never from text.
        uint32_t code = pr.code & ~(PC_HANDLE | PC_GDI_HANDLE | PC_ADOPT | PC_BORROW);
        if ((code & PC_ATTR_MASK) == ATTR_PALETTE) {  // a palette handle never comes from text
            std::free(pr.str);
            continue;
        }
        // A string pair without characters is passed as an empty string, so SetPosCode receives a
        // real pointer.
        uintptr_t v = pr.isString ? reinterpret_cast<uintptr_t>(pr.str ? pr.str : "") : pr.value;
        if (!SetPosCode(p, code, v)) ok = false;
        // The loop must free each pair's string itself, also on the palette path above.
        std::free(pr.str);
    }
    return ok;
}

// Changes the bit only. The dialog hears of it at the next Update, which compares the bit with
// prevState.
void SetTracking(Positioner* p, bool on) {
    if (on) p->state |= CCPST_TRACKING;
    else p->state &= ~CCPST_TRACKING;
}

// Every value change ends here. It limits the value, refreshes the parts and notifies the dialog
// in a fixed order: start, change, end. In mask, bits 1 and 2 rewrite the edit and the scroll
// part, 0x20000000 rounds, 0x40000000 limits even an unchanged value, 0x1000000 and 0x10000000
// silence the change, and 0x80000000 demands a notification.
void Update(Positioner* p, uint32_t mask) {
    bool live = (p->style & CCPS_LIVEMSGS) != 0;
    bool tracking = (p->state & CCPST_TRACKING) != 0;
    bool wasTracking = (p->prevState & CCPST_TRACKING) != 0;
    if (live && tracking && !wasTracking) p->state |= CCPST_STARTTONOTIFY;
    if ((mask & 0x40000000) || p->value != p->notified) {
        double v = p->value;
        // Rounding comes before limiting, so the range check applies to the rounded number.
        if ((mask & 0x20000000) && !(p->style & CCPS_NOROUND)) v = RoundToStep(v, p->min, p->step);
        v = LimitValue(v, p->min, p->max, p->step, (p->style & CCPS_WRAP) != 0);
        p->value = v;
        if (v != p->notified) {
            // Recorded for silent changes too, so a later Update with the same value does not
            // report it after all.
            p->notified = v;
            bool quiet = (mask & (0x1000000 | 0x10000000)) && !(mask & 0x80000000u);
            if (!quiet) p->state |= CCPST_CHANGETONOTIFY;
            // A thumb that has moved the value is being dragged, so its clicks no longer count
            // towards a double click.
            p->state &= ~(CCPST_THUMBDBL | CCPST_THUMBCLICKED);
        }
    }
    if (p->state & CCPST_STARTTONOTIFY) {
        // Remembers that the start was sent; the end is reported only if this bit is set.
        p->state = (p->state & ~CCPST_STARTTONOTIFY) | CCPST_STARTNOTIFIED;
        notify(p, CCPN_TRACKSTART);
    }
    // Writing to the parts makes them send commands back. The window procedure ignores those while
    // busy is above zero; it is a counter because WM_ENABLE raises it around this call as well.
    ++p->busy;
    enableParts(p);
    if (HWND e = (mask & 1) ? Part(p, 1) : nullptr) writeEdit(p, e, mask);
    if (HWND s = (mask & 2) ? Part(p, 2) : nullptr) {
        int pos = scrollPos(p);
        if (p->flags & 4) SendMessageA(s, TBM_SETPOS, TRUE, pos);
        else SetScrollPos(s, SB_CTL, pos, TRUE);
    }
    --p->busy;
    if (p->state & CCPST_CHANGETONOTIFY) {
        // With live messages each change during tracking is reported at once. Without them the bit
        // stays set until tracking ends, so a whole drag yields one CCPN_CHANGED.
        if (tracking && live) {
            p->state &= ~CCPST_CHANGETONOTIFY;
            notify(p, CCPN_TRACKCHANGE);
        } else if (!tracking || (mask & 0x80000000u)) {
            p->state &= ~CCPST_CHANGETONOTIFY;
            notify(p, CCPN_CHANGED);
        }
    } else if (mask & 0x80000000u) {
        // The caller wanted an answer although the value did not change.
        notify(p, CCPN_ASKED);
    }
    // Comes after the change above, so the dialog has the final value before it hears that
    // tracking is over.
    if (live && !tracking && wasTracking && (p->state & CCPST_STARTNOTIFIED)) {
        p->state &= ~CCPST_STARTNOTIFIED;
        notify(p, CCPN_TRACKEND);
    }
    // Saved last, so the next call can tell whether tracking has begun or ended since.
    p->prevState = p->state;
}

// Stacks the two step buttons to the height of the edit; their left edges and widths stay as they
// are. Does nothing unless all three parts are present.
void ArrangeArrows(Positioner* p) {
    HWND e = Part(p, 1), up = Part(p, 3), down = Part(p, 4);
    if (!e || !up || !down) return;
    HWND parent = GetParent(p->window);
    RECT er, ur, dr;
    GetWindowRect(e, &er);
    GetWindowRect(up, &ur);
    GetWindowRect(down, &dr);
    // SetWindowPos places a child in its parent's client coordinates, while GetWindowRect gives
    // screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&er), 2);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&ur), 2);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&dr), 2);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11, with no gap.
    int h = er.bottom - er.top, half = h / 2;
    SetWindowPos(up, nullptr, ur.left, er.top, ur.right - ur.left, half, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(down, nullptr, dr.left, er.top + half, dr.right - dr.left, h - half, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// Finds the sibling parts by id, hooks them up and shows the first value. The siblings must exist
// by then, so it runs on WM_INITDIALOG and not on WM_CREATE.
void connectParts(Positioner* p) {
    HWND w = p->window, parent = GetParent(w);
    if (!parent) return;
    int id = GetDlgCtrlID(w);
    p->present = 0;
    for (int n = 1; n <= 12; ++n) {
        if (!(p->partsMask & (1u << (n - 1)))) continue;
        HWND part = GetDlgItem(parent, id + n);
        if (!part) continue;
        // A part counts as present only if the parent accepts the route for its id. Part returns
        // null for the others, so the rest of the code skips them.
        DlgXRoute rt{static_cast<uint16_t>(id + n), w, 1 | 2 | 4, nullptr};
        if (SendMessageA(parent, dx.request, DLGX_ROUTE, reinterpret_cast<LPARAM>(&rt))) p->present |= 1u << (n - 1);
    }
    if (HWND e = Part(p, 1)) {
        // ctlplacerEditProc recognises its edit by editPart and passes messages on to editProc, so
        // both are needed for it to work.
        p->editPart = e;
        p->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC,
                                                                   reinterpret_cast<LONG_PTR>(ctlplacerEditProc)));
    }
    if (p->style & CCPS_LIVEMSGS) {
        for (int n : {3, 4}) {
            HWND b = Part(p, n);
            char cls[16] = {};
            // The messages below lie in the WM_USER range, where a number has meaning only for its
            // own window class, hence the check of the class name.
            if (!b || !GetClassNameA(b, cls, sizeof cls) || std::strcmp(cls, "CCBtn") != 0) continue;
            if (SendMessageA(b, 0x417, 1, 0) < 2) continue;
            LRESULT st = SendMessageA(b, kCcbtnStateOp, 0, 0);
            if ((st & 0x20) && !(st & 0x80)) SendMessageA(b, kCcbtnStateOp, 5, 0x80);
        }
    }
    if (HWND s = Part(p, 2)) {
        char cls[32] = {};
        GetClassNameA(s, cls, sizeof cls);
        // Flag 4 marks a trackbar, which needs its own messages. Both kinds get the range 0 to
        // kScrollRange, so one position calculation serves both.
        if (lstrcmpiA(cls, "msctls_trackbar32") == 0) {
            p->flags |= 4;
            SendMessageA(s, TBM_SETRANGE, TRUE, MAKELPARAM(0, kScrollRange));
        } else {
            SetScrollRange(s, SB_CTL, 0, kScrollRange, FALSE);
        }
    }
    if (HWND l = Part(p, 12)) {
        // A linked positioner takes over this range. In 0x901 and 0x902 the 9 says that lp points
        // to a double, and the last digit selects min or max.
        double v = p->min;
        SendMessageA(l, CCPM_SETVALUE, 0x901, reinterpret_cast<LPARAM>(&v));
        v = p->max;
        SendMessageA(l, CCPM_SETVALUE, 0x902, reinterpret_cast<LPARAM>(&v));
    }
    p->value = p->def;
    // Limits and rounds the default, and fills the parts without reporting a change, since the
    // user has done nothing yet.
    Update(p, 0x70FFFFFF);
    bool hidden = (p->state & CCPST_HIDDEN) != 0;
    for (int n = 1; n <= 12; ++n)
        if (HWND part = Part(p, n)) ShowWindow(part, hidden ? SW_HIDE : SW_SHOWNA);
    if (p->style & CCPS_AUTOALIGN) ArrangeArrows(p);
    if (p->style & CCPS_OUTOFVIEW) {
        RECT r;
        GetWindowRect(w, &r);
        // Moves the control up and left by its own size, so one of 80 by 20 goes to (-80, -20),
        // outside the parent's client area.
        SetWindowPos(w, nullptr, -(r.right - r.left), -(r.bottom - r.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Turns a command from part n into a new value. The masks that contain 0x2000000 also bring the
// focus back to the edit.
void partCommand(Positioner* p, int n, WPARAM wp, LPARAM lp) {
    UINT code = HIWORD(wp);
    const uint32_t kMask = 0x2FFFFFF;
    switch (n) {
    case 1:
        if (code == EN_UPDATE && (p->style & CCPS_LIVEMSGS)) {
            // Setting the timer again restarts it, so the text is read 1.5 seconds after the last
            // keystroke and not after each one.
            SetTimer(p->window, TIMER_LIVE, 1500, nullptr);
            p->timerPending = true;
        } else if (code == EN_KILLFOCUS) {
            // With live messages and no timer pending, the text has already been read. Without
            // live messages it is read each time the focus leaves.
            if ((p->style & CCPS_LIVEMSGS) && !p->timerPending) return;
            KillTimer(p->window, TIMER_LIVE);
            p->timerPending = false;
            char buf[128] = {};
            GetWindowTextA(reinterpret_cast<HWND>(lp), buf, sizeof buf);
            setValue(p, ParseValueText(buf), 0x20FFFFFF);
        }
        return;
    case 3:
    case 4: {
        // The low 11 bits hold the event and 0x4000 says that Ctrl was down. Event 2 starts
        // tracking, 3 ends it, and 0 and 5 take a step, or jump to the limit with Ctrl.
        UINT base = code & 0x7FF;
        bool ctrl = (code & 0x4000) != 0;
        if (base == 2) { SetTracking(p, true); Update(p, 0xFFFFFF); return; }
        if (base == 3) { SetTracking(p, false); Update(p, 0xFFFFFF); return; }
        if (base != 0 && base != 5) return;
        double v = n == 3 ? (ctrl ? p->max : p->value + p->step) : (ctrl ? p->min : p->value - p->step);
        setValue(p, v, kMask);
        return;
    }
    case 5:
        if ((code & 0x7FF) == 0 && !(p->style & CCPS_NODEFAULT)) setValue(p, p->def, 0x22FFFFFF);
        return;
    case 6: setValue(p, p->min, kMask); return;
    case 7: setValue(p, p->max, kMask); return;
    case 12: {
        double v = 0;
        // The linked positioner writes its value as a double into v; the call is synchronous, so a
        // local variable will do.
        SendMessageA(reinterpret_cast<HWND>(lp), CCPM_GETVALUE, 0x900, reinterpret_cast<LPARAM>(&v));
        setValue(p, v, 0xFFFFFF);
        return;
    }
    default:
        return;
    }
}

// CCPST_CLIPPED records that this control confined the pointer, so a release without an earlier
// clip leaves the pointer alone.
void clipTo(Positioner* p, HWND s, bool on) {
    if (!(p->style & CCPS_CLIPCURSOR)) return;
    if (on) {
        RECT r;
        GetWindowRect(s, &r);
        ClipCursor(&r);
        p->state |= CCPST_CLIPPED;
    } else if (p->state & CCPST_CLIPPED) {
        ClipCursor(nullptr);
        p->state &= ~CCPST_CLIPPED;
    }
}

// Every message up to SB_ENDSCROLL counts as tracking. The earlier state is read first, because
// the thumb code must know whether this is the start of a grab.
void scrollMessage(Positioner* p, WPARAM wp, LPARAM lp) {
    HWND s = reinterpret_cast<HWND>(lp);
    bool wasTracking = (p->state & CCPST_TRACKING) != 0;
    SetTracking(p, true);
    if (GetFocus() != s)
        if (HWND e = Part(p, 1)) SetFocus(e);
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int pos = static_cast<short>(HIWORD(wp));
    // For a trackbar the position is asked from the control itself instead of being taken from the
    // message.
    if (p->flags & 4 && (LOWORD(wp) == TB_THUMBTRACK || LOWORD(wp) == TB_THUMBPOSITION))
        pos = static_cast<int>(SendMessageA(s, TBM_GETPOS, 0, 0));
    switch (LOWORD(wp)) {
    case SB_LINEUP: setValue(p, ctrl ? p->min : p->value - p->step, 0xFFFFFF); break;
    case SB_LINEDOWN: setValue(p, ctrl ? p->max : p->value + p->step, 0xFFFFFF); break;
    case SB_PAGEUP: setValue(p, p->value - p->page, 0xFFFFFF); break;
    case SB_PAGEDOWN: setValue(p, p->value + p->page, 0xFFFFFF); break;
    case SB_THUMBTRACK: {
        if (!wasTracking) {
            // A second grab before TIMER_THUMB fires marks a double click, and SB_ENDSCROLL then
            // sets the default. If the value changes in between, Update clears both bits.
            if (p->state & CCPST_THUMBCLICKED) {
                p->state |= CCPST_THUMBDBL;
            } else {
                p->state |= CCPST_THUMBCLICKED;
                SetTimer(p->window, TIMER_THUMB, GetDoubleClickTime(), nullptr);
            }
            clipTo(p, s, true);
        }
        // A scroll position can fall between two steps, so this value is rounded.
        setValue(p, ValueFromScroll(pos, p->min, p->max), 0x20FFFFFF);
        break;
    }
    case SB_TOP: setValue(p, p->min, 0xFFFFFF); break;
    case SB_BOTTOM: setValue(p, p->max, 0xFFFFFF); break;
    case SB_ENDSCROLL: {
        bool dbl = (p->state & CCPST_THUMBDBL) != 0;
        p->state &= ~CCPST_THUMBDBL;
        // Tracking ends before Update, so a change held back during the drag is reported now.
        SetTracking(p, false);
        clipTo(p, s, false);
        if (dbl && !(p->style & CCPS_NODEFAULT)) p->value = p->def;
        Update(p, 0xFFFFFF);
        break;
    }
    default:
        break;
    }
}

// The device context is null for WM_PAINT and the caller's own for WM_PRINTCLIENT.
void paint(Positioner* p, HDC dc) {
    PaintRequest r;
    r.window = p->window;
    r.dc = dc;
    r.sendTo = GetParent(p->window);
    r.block = &p->look;
    r.flags = (p->state & CCPST_GRAY) ? DF_GRAY : 0;
    r.positioner = true;
    Paint(r);
}

// In wp the low four bits select value, min, max, default or step, bits 8 to 11 give the type, and
// 0x1000 asks for the result by value. So 0x900 writes the current value as a double to lp.
LRESULT getValue(Positioner* p, WPARAM wp, LPARAM lp) {
    unsigned sel = wp & 0xF, type = (wp >> 8) & 0xF;
    bool byValue = (wp & 0x1000) != 0;
    if (sel > 4 || !IsValueType(type)) return 0;
    double vals[5] = {p->value, p->min, p->max, p->def, p->step};
    double v = vals[sel];
    uint64_t bits = ValueToTyped(v, type);
    if (byValue && type == 9) {
        OutputDebugStringA("cannot pass double by value");
        return 0;
    }
    // The number goes through the requested type and back, so the caller gets what that type can
    // hold.
    if (byValue && type != 8) return static_cast<LRESULT>(ValueFromTyped(bits, type));
    // A pointer sent from another thread may belong to another process, so such calls are refused.
    if (!lp || InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
    static const int sizes[10] = {4, 4, 1, 1, 2, 2, 4, 4, 4, 8};
    std::memcpy(reinterpret_cast<void*>(lp), &bits, static_cast<size_t>(sizes[type]));
    return byValue ? static_cast<LRESULT>(bits) : 1;
}

// Uses the same wp layout as getValue, and 0x20 in addition asks for a notification.
LRESULT setValueMsg(Positioner* p, WPARAM wp, LPARAM lp) {
    unsigned sel = wp & 0xF, type = (wp >> 8) & 0xF;
    bool byValue = (wp & 0x1000) != 0;
    if (sel > 4 || !IsValueType(type) || (byValue && type == 9)) return 0;
    double v;
    if (byValue) {
        v = ValueFromTyped(static_cast<uint64_t>(lp), type);
    } else {
        if (!lp || InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
        static const int sizes[10] = {4, 4, 1, 1, 2, 2, 4, 4, 4, 8};
        // Cleared first, because the shorter types fill only some of the bytes.
        uint64_t bits = 0;
        std::memcpy(&bits, reinterpret_cast<const void*>(lp), static_cast<size_t>(sizes[type]));
        v = ValueFromTyped(bits, type);
    }
    uint32_t mask;
    switch (sel) {
    // A value set by the program is rounded and not reported, unless 0x20 was given.
    case 0: p->value = v; mask = 0x21FFFFFF; break;
    // A new min shifts the points that rounding counts from, so the value is rounded again; a new
    // max only needs the limit.
    case 1: p->min = v; mask = 0x64FFFFFF; break;
    case 2: p->max = v; mask = 0x44FFFFFF; break;
    case 3: p->def = v; mask = 0xFFFFFF; break;
    default:
        // Unlike the text form, which ignores a tiny step, this raises it to kMinStep and keeps
        // its sign.
        if (std::fabs(v) < kMinStep) v = v < 0 ? -kMinStep : kMinStep;
        p->step = v;
        p->page = 10 * v;
        mask = 0x60FFFFFF;
        break;
    }
    if (wp & 0x20) mask |= 0x80000000u;
    Update(p, mask);
    InvalidateRect(p->window, nullptr, FALSE);
    return 0;
}

}  // namespace

}  // namespace cp

using namespace cp;

extern "C" LRESULT CALLBACK ctlplacerWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // The record is made at the first message that can refuse the window: returning FALSE
        // stops its creation.
        auto* p = new (std::nothrow) Positioner;
        if (!p) return FALSE;
        p->window = w;
        SetWindowLongPtrA(w, kRecordOffset, reinterpret_cast<LONG_PTR>(p));
        return DefWindowProcA(w, msg, wp, lp);
    }
    Positioner* p = FromWindow(w);
    // Windows sends some messages before WM_NCCREATE and after WM_NCDESTROY, when there is no
    // record.
    if (!p) return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        p->notify = GetParent(w);
        if (cs->style & WS_DISABLED) p->state |= CCPST_GRAY;
        if (!(cs->style & WS_VISIBLE)) p->state |= CCPST_HIDDEN;
        // The low 16 bits of a window style belong to the control class. The property string may
        // change them, so they are written back to the window after parsing.
        p->style = static_cast<uint32_t>(cs->style) & 0xFFFF;
        const char* text = cs->lpszName;
        // A name starting with byte 0xFF is not taken as text, and the control starts with its
        // defaults.
        if (text && static_cast<unsigned char>(text[0]) == 0xFF) text = nullptr;
        ParsePosPropertyString(p, text, false);
        SetWindowLongPtrA(w, GWL_STYLE, (GetWindowLongPtrA(w, GWL_STYLE) & ~0xFFFF) | (p->style & 0xFFFF));
        HWND parent = GetParent(w);
        if (parent && InstallDlgX(parent)) SendMessageA(parent, dx.request, DLGX_INIT, reinterpret_cast<LPARAM>(w));
        else OutputDebugStringA("ctlplacer.dll: Could not install DlgX");
        return 0;
    }
    case WM_INITDIALOG:
        connectParts(p);
        return 0;
    case WM_SETFOCUS: {
        // The control passes the focus on to its edit. If that is absent or disabled, the focus
        // returns to the window it came from.
        HWND e = Part(p, 1);
        if (e && IsWindowEnabled(e)) SetFocus(e);
        else if (wp) SetFocus(reinterpret_cast<HWND>(wp));
        return 0;
    }
    case WM_ENABLE:
        if (wp) p->state &= ~CCPST_GRAY;
        else p->state |= CCPST_GRAY;
        // Keeps busy raised for the whole Update. Mask 0 leaves text and scroll position alone and
        // only renews which parts are enabled.
        ++p->busy;
        Update(p, 0);
        --p->busy;
        // The edit's text colour depends on the gray state, see the colour messages below, so it
        // must be redrawn.
        if (HWND e = Part(p, 1)) InvalidateRect(e, nullptr, TRUE);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_SHOWWINDOW:
        if (wp) p->state &= ~CCPST_HIDDEN;
        else p->state |= CCPST_HIDDEN;
        for (int n = 1; n <= 12; ++n)
            if (HWND part = Part(p, n)) ShowWindow(part, wp ? SW_SHOWNA : SW_HIDE);
        return DefWindowProcA(w, msg, wp, lp);
    case WM_SETTEXT: {
        DefWindowProcA(w, msg, wp, lp);
        const char* t = reinterpret_cast<const char*>(lp);
        // With a backtick the text is a property string, and since bit 1 of wp is not set, all
        // settings are reset before it is read. Other text only replaces the control's own.
        if (HasBacktick(t)) return SendMessageA(w, CCPM_PARSE, 0x10, lp);
        return SendMessageA(w, CCPM_SETCODE, 0x101, lp);
    }
    case WM_GETTEXT: {
        if (!wp || !lp) return 0;
        std::string t = BlockText(p->look);
        // Leaves room for the terminator: a buffer of 5 receives at most 4 characters. The count
        // returned excludes the terminator.
        size_t n = std::min(t.size(), static_cast<size_t>(wp - 1));
        std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(BlockText(p->look).size());
    case WM_SETFONT:
        p->look.font = reinterpret_cast<HFONT>(wp);
        // The font stays the caller's, so the control must not delete it.
        p->look.fontOwned = false;
        p->look.layoutValid = false;
        if (LOWORD(lp)) InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(p->look.font);
    case WM_PAINT:
        paint(p, nullptr);
        return 0;
    case WM_PRINTCLIENT:
        paint(p, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        p->look.layoutValid = false;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_COMMAND: {
        // Commands caused by the control's own refresh of its parts stop here; otherwise each
        // write would start another update.
        if (p->busy) return 0;
        int n = LOWORD(wp) - GetDlgCtrlID(w);
        if (n >= 1 && n <= 12) partCommand(p, n, wp, lp);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (p->busy) return 0;
        if (reinterpret_cast<HWND>(lp) == Part(p, 2)) scrollMessage(p, wp, lp);
        return 0;
    case WM_TIMER:
        if (wp == TIMER_LIVE) {
            // Windows timers repeat, so each is stopped when it first fires.
            KillTimer(w, TIMER_LIVE);
            p->timerPending = false;
            if (HWND e = Part(p, 1)) {
                char buf[128] = {};
                GetWindowTextA(e, buf, sizeof buf);
                setValue(p, ParseValueText(buf), 0x20FFFFFF);
            }
        } else if (wp == TIMER_THUMB) {
            KillTimer(w, TIMER_THUMB);
            p->state &= ~CCPST_THUMBCLICKED;
        }
        return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
        HWND parent = GetParent(w);
        DlgXPacket pk{0, msg, wp, lp};
        // The parent's own handling gets the first say on colours; the default procedure is used
        // only if it returns 0.
        LRESULT r = parent ? SendMessageA(parent, dx.request, DLGX_PASS, reinterpret_cast<LPARAM>(&pk)) : 0;
        if (!r) r = DefWindowProcA(parent ? parent : w, msg, wp, lp);
        HDC dc = reinterpret_cast<HDC>(wp);
        // The text is grayed only if its colour is still black, so a colour chosen by the dialog
        // is kept. A gray of 0 would look like normal text, hence the fixed fallback.
        if ((p->state & CCPST_GRAY) && reinterpret_cast<HWND>(lp) == Part(p, 1) && GetTextColor(dc) == 0) {
            COLORREF gt = GetSysColor(COLOR_GRAYTEXT);
            SetTextColor(dc, gt ? gt : 0xC0C0C0);
        }
        return r;
    }
    case WM_NCDESTROY: {
        // The edit gets its old procedure back only if ours is still the outermost; otherwise a
        // subclass added later would be cut out.
        if (p->editPart && IsWindow(p->editPart) && p->editProc &&
            GetWindowLongPtrA(p->editPart, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ctlplacerEditProc))
            SetWindowLongPtrA(p->editPart, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p->editProc));
        KillTimer(w, TIMER_LIVE);
        KillTimer(w, TIMER_THUMB);
        if (p->state & CCPST_CLIPPED) ClipCursor(nullptr);
        ReleaseBlock(p->look, &p->look, 1, true);
        // Cleared before the delete, so later messages find no record instead of a freed one.
        SetWindowLongPtrA(w, kRecordOffset, 0);
        delete p;
        return DefWindowProcA(w, msg, wp, lp);
    }
    case CCPM_SETTIC: {
        HWND s = Part(p, 2);
        // Only a trackbar has tick marks; a scroll bar gets no message.
        if (!s || !(p->flags & 4)) return 0;
        double v = 0;
        std::memcpy(&v, &lp, sizeof v);  // the value's bits
        int pos = ScrollPosition(v, p->min, p->max, p->step);
        return SendMessageA(s, TBM_SETTIC, wp, pos);
    }
    case CCPM_CLEARTICS: {
        HWND s = Part(p, 2);
        return s && (p->flags & 4) ? SendMessageA(s, TBM_CLEARTICS, wp, lp) : 0;
    }
    case CCPM_PARSE: {
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
        // Bit 1 of wp keeps the present settings, so the string only changes what it names.
        bool ok = ParsePosPropertyString(p, reinterpret_cast<const char*>(lp), (wp & 1) != 0);
        SetWindowLongPtrA(w, GWL_STYLE, (GetWindowLongPtrA(w, GWL_STYLE) & ~0xFFFF) | (p->style & 0xFFFF));
        Update(p, 0x60FFFFFF);
        if (wp & 0x10) InvalidateRect(w, nullptr, FALSE);
        return ok;
    }
    case CCPM_SETCODE: {
        uint32_t code = static_cast<uint32_t>(wp);
        // Only codes whose lp points to text are refused from another thread; numbers and handles
        // are accepted.
        if (IsStringCode(code, Dialect::Positioner) && !(code & PC_HANDLE) && InSendMessageEx(nullptr) != ISMEX_NOSEND)
            return 0;
        bool ok = SetPosCode(p, code, static_cast<uintptr_t>(lp));
        InvalidateRect(w, nullptr, FALSE);
        return ok;
    }
    case CCPM_GETVALUE:
        return getValue(p, wp, lp);
    case CCPM_SETVALUE:
        return setValueMsg(p, wp, lp);
    case CCPM_SETFORMAT: {
        const char* f = reinterpret_cast<const char*>(lp);
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND || !FormatAllowed(f)) return 0;
        p->format = f;
        // Rewrites only the edit, showing the same value in the new format.
        Update(p, 0x40000001);
        InvalidateRect(w, nullptr, FALSE);
        return 1;
    }
    case CCPM_SETVALUES: {
        if (!lp || InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
        const double* d = reinterpret_cast<const double*>(lp);
        double* fields[5] = {&p->value, &p->min, &p->max, &p->def, &p->step};
        // The array holds only the selected fields, packed in this order: wp = 5 reads two
        // doubles, the value and then max.
        for (int i = 0; i < 5; ++i)
            if (wp & (1u << i)) *fields[i] = *d++;
        if (wp & 0x10) {
            if (std::fabs(p->step) < kMinStep) p->step = p->step < 0 ? -kMinStep : kMinStep;
            p->page = 10 * p->step;
        }
        // Limits and rounds once after all fields are stored, so the order of bounds and value
        // does not matter. The change is not reported.
        Update(p, 0x61FFFFFF | ((wp & 6) ? 0x4000000 : 0));
        if (wp & 0x10000) InvalidateRect(w, nullptr, FALSE);
        return 1;
    }
    default:
        break;
    }
    // The test of msg keeps message 0 from matching if the registration failed and pushkitMessage
    // is 0.
    if (msg == g.pushkitMessage && msg) return 0;
    // Unhandled private messages and the button messages BM_GETCHECK to BM_SETSTYLE are answered
    // with 0 here and do not reach the default procedure.
    if (msg >= WM_USER || (msg >= 0xF0 && msg <= 0xF4)) return 0;
    return DefWindowProcA(w, msg, wp, lp);
}
