/*
 * Turns a dialog placeholder into a scrolling strip of image buttons and answers the messages that
 * drive it. Building creates the strip window, installs BitmapPaletteProc and then fills it with
 * buttons whose control ids run from 0 without a gap. Those ids serve as indexes everywhere, and
 * no separate list is kept: count, position and choice are read back from the windows themselves.
 * Scrolling moves the buttons, and the scroll bar position counts buttons, not pixels. Clicks on a
 * button are passed on to the dialog under the strip's own id.
 */
#include "views/win32/bitmap_palette.h"

#include <string.h>

#include <initializer_list>

#include "koval32.h"

namespace {

const char kButtonProperties[] = "0`23`E0`120`25`80";
constexpr DWORD kButtonStyle = 0x54009019, kFirstButtonStyle = 0x54029019;
constexpr UINT kSetAttribute = 0x40E, kContentRect = 0x416, kSetCheck = 0x401, kGetCheck = 0x400;
constexpr WPARAM kAdoptedImage = 0x5172;
constexpr WORD kButtonClicked = 0, kButtonDoubleClicked = 5;

// Counts up to the first id that is absent, so a gap in the ids would hide every button after it.
int buttonCount(HWND palette) {
    int n = 0;
    while (::GetDlgItem(palette, n)) ++n;
    return n;
}

// A negative index, such as a selection of -1, gives null instead of being looked up as a control
// id.
HWND button(HWND palette, int i) { return i >= 0 ? ::GetDlgItem(palette, i) : nullptr; }

// The left edge in the palette's client coordinates; it is negative for a button scrolled out to
// the left.
int leftOf(HWND palette, HWND b) {
    RECT r;
    ::GetWindowRect(b, &r);
    ::MapWindowPoints(nullptr, palette, reinterpret_cast<POINT*>(&r), 2);
    return r.left;
}

// Only the horizontal edges count. The right edge must lie strictly inside: with buttons 42 wide
// and a client width of 126, the third one ends at 126 and is not fully visible.
bool fullyVisible(HWND palette, HWND b) {
    RECT r, client;
    ::GetWindowRect(b, &r);
    ::MapWindowPoints(nullptr, palette, reinterpret_cast<POINT*>(&r), 2);
    ::GetClientRect(palette, &client);
    return r.left >= 0 && r.right < client.right;
}

int firstVisible(HWND palette, int n) {
    for (int i = 0; i < n; ++i)
        if (fullyVisible(palette, button(palette, i))) return i;
    return -1;
}

// The number of fully visible buttons is both the step of a page scroll and the part subtracted
// from the count for the scroll range.
int pageSize(HWND palette, int n) {
    int page = 0;
    for (int i = 0; i < n; ++i) page += fullyVisible(palette, button(palette, i));
    return page;
}

// Moves the strip so that the button n places after (n < 0: before) the first
// fully visible one takes its place.
void scrollButtons(HWND palette, int n) {
    int count = buttonCount(palette), first = firstVisible(palette, count);
    if (first < 0 || n == 0) return;
    // The target is kept within the existing buttons, so a scroll past either end stops at the
    // first or last one.
    int target = first + n;
    if (target < 0) target = 0;
    if (target > count - 1) target = count - 1;
    // With buttons 42 wide, the first visible one at 0 and n = 3, the target lies at 126 and dx is
    // -126: every button moves left by that much and the target lands at 0.
    int dx = leftOf(palette, button(palette, first)) - leftOf(palette, button(palette, target));
    if (!dx) return;
    // The buttons are moved themselves: a hidden palette scrolls as well.
    for (int i = 0; i < count; ++i) {
        HWND b = button(palette, i);
        RECT r;
        ::GetWindowRect(b, &r);
        ::MapWindowPoints(nullptr, palette, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(b, nullptr, r.left + dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(palette, nullptr, TRUE);
}

// Scrolls just far enough to show the button and leaves the strip alone when it is already fully
// visible or does not exist.
void bringIntoView(HWND palette, int index) {
    int count = buttonCount(palette);
    HWND b = button(palette, index);
    if (!b || fullyVisible(palette, b)) return;
    int steps = 0;
    for (int j = index + 1; j < count; ++j)
        if (fullyVisible(palette, button(palette, j))) {
            // The nearest visible button lies to the right, so the strip goes back. For index 1
            // with button 3 the first visible one, steps is -2 and button 1 takes the place of
            // button 3.
            steps = -(j - index);
            break;
        }
    if (!steps)
        for (int j = index - 1; j >= 0; --j)
            if (fullyVisible(palette, button(palette, j))) {
                // The nearest visible button lies to the left. For index 5 with buttons 0 to 2
                // visible, steps is 3, which makes 3 to 5 the visible ones.
                steps = index - j;
                break;
            }
    // Without a fully visible button there is no reference to measure from, so nothing moves.
    if (!steps) return;
    scrollButtons(palette, steps);
    ::SetScrollPos(palette, SB_HORZ, ::GetScrollPos(palette, SB_HORZ) + steps, TRUE);
}

void onHScroll(HWND palette, WORD code, int thumb) {
    int lo = 0, hi = 0;
    ::GetScrollRange(palette, SB_HORZ, &lo, &hi);
    int count = buttonCount(palette), page = pageSize(palette, count);
    int old = ::GetScrollPos(palette, SB_HORZ), pos = old;
    switch (code) {
    case SB_LINELEFT: pos -= 1; break;
    case SB_LINERIGHT: pos += 1; break;
    case SB_PAGELEFT: pos -= page; break;
    case SB_PAGERIGHT: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    case SB_LEFT: pos = lo; break;
    case SB_RIGHT: pos = hi; break;
    // Other codes, such as the end of a scroll, leave both strip and position alone.
    default: return;
    }
    // The position is limited before the difference is taken, so the buttons move by the same
    // number of steps as the scroll bar.
    if (pos < lo) pos = lo;
    if (pos > hi) pos = hi;
    scrollButtons(palette, pos - old);
    ::SetScrollPos(palette, SB_HORZ, pos, TRUE);
}

// The bitmap as a 24-bit icon-size image; null when it cannot be converted.
HBITMAP iconImage(HBITMAP source, int width, int height) {
    HBITMAP image = nullptr;
    ImageSourceRecord from;
    ImageTargetRecord to;
    memset(&from, 0, sizeof from);
    memset(&to, 0, sizeof to);
    from.form = KV_FORM_TAG;
    to.form = KV_FORM_TAG;
    to.width = uint16_t(width);
    to.rows = uint16_t(height);
    to.bitsPerPixel = 24;
    // The records carry 32-bit pins in place of the handle and the address of image. A zero pin
    // skips the conversion, and each pin obtained is released whatever the outcome.
    uint32_t in = kvPinPointer(source), out = kvPinPointer(&image);
    from.bitmap = in;
    to.bitmapOut = out;
    int r = in && out ? kvConvert(&from, &to) : KV_ERR_ARGUMENT;
    if (out) kvUnpinPointer(out);
    if (in) kvUnpinPointer(in);
    // A failed conversion may still have stored a bitmap, which is deleted here so that the caller
    // sees either a finished image or null.
    if (r != KV_OK && image) {
        ::DeleteObject(image);
        image = nullptr;
    }
    return image;
}

}  // namespace

// Adds one button per bitmap until the run ends or a step fails; buttons made before a failure
// stay. Stopping, rather than skipping a bitmap, keeps the ids free of gaps for buttonCount.
void FillBitmapPalette(HWND palette, int firstBitmap, int lastBitmap, int selected) {
    HINSTANCE program = ::GetModuleHandleA(nullptr);
    int iconW = ::GetSystemMetrics(SM_CXICON), iconH = ::GetSystemMetrics(SM_CYICON);
    int w = iconW + 10, h = iconH + 10;
    for (int i = 0; firstBitmap + i <= lastBitmap; ++i) {
        auto loaded = static_cast<HBITMAP>(
            ::LoadImageA(program, MAKEINTRESOURCEA(firstBitmap + i), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        if (!loaded) break;
        HBITMAP image = iconImage(loaded, iconW, iconH);
        ::DeleteObject(loaded);
        if (!image) break;
        // The index becomes both the control id and the position: with icons 32 wide, w is 42 and
        // button 3 starts at 126.
        HWND b = ::CreateWindowExA(0, "CCBtn", kButtonProperties, i == 0 ? kFirstButtonStyle : kButtonStyle, i * w, 0, w,
                                   h, palette, reinterpret_cast<HMENU>(INT_PTR(i)), program, nullptr);
        // No button has received the image yet, so it is still this function's to delete.
        if (!b) {
            ::DeleteObject(image);
            break;
        }
        ::SendMessageA(b, kSetAttribute, kAdoptedImage, reinterpret_cast<LPARAM>(image));
    }
    ::SendMessageA(palette, PALETTE_SELECT, WPARAM(selected), 0);
}

void BuildBitmapPalette(HWND dialog, int placeholderId, int firstBitmap, int lastBitmap, int selected) {
    HWND placeholder = ::GetDlgItem(dialog, placeholderId);
    if (!placeholder) return;
    RECT r;
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // Room for a button, which is the icon height plus 10, and for the horizontal scroll bar below
    // it.
    int height = ::GetSystemMetrics(SM_CYHSCROLL) + ::GetSystemMetrics(SM_CYICON) + 10;
    ::SetWindowPos(placeholder, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The button control answers its inner rectangle; any other control keeps its client.
    RECT inner;
    ::GetClientRect(placeholder, &inner);
    ::SendMessageA(placeholder, kContentRect, 0, reinterpret_cast<LPARAM>(&inner));
    ::MapWindowPoints(placeholder, dialog, reinterpret_cast<POINT*>(&inner), 2);
    auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    HWND palette = ::CreateWindowExA(0, "CCWnd", "", 0x56100000, inner.left, inner.top, inner.right - inner.left,
                                     inner.bottom - inner.top, dialog,
                                     reinterpret_cast<HMENU>(INT_PTR(placeholderId + 1)), instance, nullptr);
    if (!palette) return;
    ::SetWindowLongPtrA(palette, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BitmapPaletteProc));
    // Filling must come after the window procedure is installed: creating buttons sends the
    // WM_PARENTNOTIFY that sets the scroll range, and the fill ends with PALETTE_SELECT.
    FillBitmapPalette(palette, firstBitmap, lastBitmap, selected);
}

LRESULT CALLBACK BitmapPaletteProc(HWND palette, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case PALETTE_CLEAR:
        // The count is taken once and the buttons go from the last to the first, so the remaining
        // ids stay without a gap.
        for (int n = buttonCount(palette); n-- > 0;) ::DestroyWindow(button(palette, n));
        return 0;
    case PALETTE_SETCHECK:
        // Changes this one button only; unlike PALETTE_SELECT it does not release the others.
        if (HWND b = button(palette, LOWORD(lParam))) ::SendMessageA(b, kSetCheck, wParam, 0);
        break;
    case PALETTE_SELECT: {
        HWND chosen = button(palette, int(wParam));
        // An index without a button leaves the present choice as it is.
        if (!chosen) break;
        bringIntoView(palette, int(wParam));
        // One button is chosen: the others are released.
        for (int i = 0, n = buttonCount(palette); i < n; ++i)
            ::SendMessageA(button(palette, i), kSetCheck, i == int(wParam) ? 1 : 0, 0);
        break;
    }
    case PALETTE_GETCHECK: {
        HWND b = button(palette, int(wParam));
        // A missing button answers 0, the same as an unchecked one.
        return b ? (::SendMessageA(b, kGetCheck, 0, 0) != 0) : 0;
    }
    case PALETTE_GETSELECT:
        for (int i = 0, n = buttonCount(palette); i < n; ++i)
            if (::SendMessageA(button(palette, i), kGetCheck, 0, 0)) return i;
        return -1;
    case PALETTE_COUNT:
        return buttonCount(palette);
    case WM_ERASEBKGND: {
        RECT r;
        ::GetClientRect(palette, &r);
        HDC dc = reinterpret_cast<HDC>(wParam);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(LTGRAY_BRUSH));
        ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        ::SelectObject(dc, old);
        // Nonzero tells Windows that the background is done.
        return 1;
    }
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_CREATE) {
            // Runs for each button created, so the range grows with the strip. With 13 buttons of
            // which 4 are fully visible it becomes 0 to 9; when all fit it is 0 to 0.
            int n = buttonCount(palette), max = n - pageSize(palette, n);
            ::SetScrollRange(palette, SB_HORZ, 0, max > 0 ? max : 0, TRUE);
        }
        break;
    case WM_HSCROLL:
        // A null lParam marks the palette's own scroll bar, as opposed to a scroll bar control.
        if (!lParam) onHScroll(palette, LOWORD(wParam), short(HIWORD(wParam)));
        break;
    case WM_COMMAND: {
        WORD code = HIWORD(wParam);
        HWND from = reinterpret_cast<HWND>(lParam);
        // Only clicks and double clicks from direct children are passed on. The dialog receives
        // the palette's id and window, not the button's index, which it can ask for with
        // PALETTE_GETSELECT.
        if (from && ::GetParent(from) == palette && (code == kButtonClicked || code == kButtonDoubleClicked)) {
            bringIntoView(palette, LOWORD(wParam));
            ::SendMessageA(::GetParent(palette), WM_COMMAND,
                           MAKEWPARAM(::GetDlgCtrlID(palette), code == kButtonClicked ? PALETTE_CLICKED : PALETTE_DBLCLK),
                           reinterpret_cast<LPARAM>(palette));
        }
        break;
    }
    default:
        break;
    }
    return ::DefWindowProcA(palette, message, wParam, lParam);
}

INT_PTR CALLBACK SettingsDialogHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    // Bitmaps 951 to 963 make up to 13 buttons, the second of them chosen at the start; the
    // palette itself gets id 601.
    BuildBitmapPalette(dialog, 600, 951, 963, 1);
    for (int id : {894, 895, 581, 582}) {
        if (HWND c = ::GetDlgItem(dialog, id)) {
            ::EnableWindow(c, FALSE);
            ::ShowWindow(c, SW_HIDE);
        }
    }
    return TRUE;
}
