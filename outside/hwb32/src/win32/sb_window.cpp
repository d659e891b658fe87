// The book's window: a horizontally scrolling row of tiles (preview, kind mark,
// name), the current tile framed, and the drag of a tile onto the program.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "sb_book.h"

namespace sb {
namespace {

// Draws the book's entries as a scrolling row and turns mouse, key and menu input on it into
// messages for the frame, a job strip or a control. bookProc takes the input: a left press fills
// g_drag and takes the capture, movement past the system's drag size makes the drag active,
// dragMove asks who would take the tile, and drop sends the filled item to the one that last
// agreed. g_first and g_drag are shared by the whole file, so the code serves one book window.
// CreateBookWindow has to run first, since it registers both messages.
const char kClassName[] = "HwbScrapBookWindow";
constexpr int kControlId = 102;       // the placeholder's id, which the strip looks for
constexpr int kTileWidth = SB_PREVIEW_WIDTH + 8;
constexpr int kMenuAdd = 1;
constexpr int kNameHeight = 16;

UINT g_scrapMessage, g_stripMessage;

// A press sets pending, and active joins it once the pointer has moved far enough; a default
// Drag{} means no drag. strip, accepted and control hold the answers to the latest move, and drop
// acts on them without asking again.
struct Drag {
    bool pending = false, active = false;
    POINT start{};
    int index = -1;
    HWND strip = nullptr;     // a job strip that answered the last hit query
    bool accepted = false;    // the last hit was accepted
    HWND control = nullptr;   // the window under the point that accepted it, when the frame did not
} g_drag;

int g_first = 0;               // first visible tile
bool g_swallowRightUp = false;  // a right button that cancelled a drag opens no menu

HMODULE thisModule() {
    HMODULE m = nullptr;
    // Looks the module up by an address inside it, which finds the right one when this code sits
    // in a DLL and GetModuleHandle(nullptr) would name the program. The unchanged reference count
    // means nobody has to free the handle.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &m);
    return m;
}

int visibleTiles(HWND w) {
    RECT rc;
    GetClientRect(w, &rc);
    return std::max(1, int(rc.right / kTileWidth));
}

int tileAt(HWND, int x) {
    if (x < 0) return -1;
    // With g_first 2, an x of kTileWidth + 20 gives 2 + 1 = tile 3; a point right of the last tile
    // gives -1.
    int i = g_first + x / kTileWidth;
    return i < int(TheBook().store.Count()) ? i : -1;
}

void updateScroll(HWND w) {
    const int count = int(TheBook().store.Count());
    const int page = visibleTiles(w);
    // With 5 tiles and a page of 2, g_first may reach 3, which is also the last position Windows
    // allows for a range of 0 to 4 and a page of 2. An empty store gives 0.
    g_first = std::clamp(g_first, 0, std::max(0, count - page));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, std::max(0, count - 1),
                  UINT(page), g_first, 0};
    SetScrollInfo(w, SB_HORZ, &si, TRUE);
}

char kindMark(uint32_t kind) {
    switch (kind) {
    case SB_KIND_IMAGE: return 'I';
    case SB_KIND_PAGE: return 'P';
    case SB_KIND_IMAGE4: return 'R';
    case SB_KIND_PAINT: return 'D';
    case SB_KIND_ENCODED: return 'F';
    case SB_KIND_DRAW_STYLE:
    case SB_KIND_TEXT_STYLE: return 'S';
    case SB_KIND_TEXTURE: return 'T';
    default: return '?';
    }
}

// True when a packed DIB's header, palette and rows lie inside its bytes.
bool dibFits(const std::vector<uint8_t>& d) {
    if (d.size() < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, d.data(), sizeof h);
    if (h.biSize < sizeof h || h.biSize > d.size() || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
        h.biCompression != BI_RGB || (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32))
        return false;
    // The sums run in 64 bits: even the largest width and height at 32 bits per pixel give 2^64 -
    // 2^33 bytes, so the total cannot wrap round and pass the comparison.
    const uint64_t colours = h.biBitCount == 8 ? (h.biClrUsed ? h.biClrUsed : 256) : 0;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 = 16
    // bytes.
    const uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    return h.biSize + colours * 4 + stride * rows <= d.size();
}

void paintTiles(HWND w, HDC dc) {
    Book& b = TheBook();
    RECT rc;
    GetClientRect(w, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_APPWORKSPACE));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int count = int(b.store.Count());
    for (int i = g_first; i < count && (i - g_first) * kTileWidth < rc.right; ++i) {
        const Entry& e = b.store.At(size_t(i));
        const int x = (i - g_first) * kTileWidth + 4;
        RECT pic{x, 4, x + SB_PREVIEW_WIDTH, 4 + SB_PREVIEW_HEIGHT};
        FillRect(dc, &pic, GetSysColorBrush(COLOR_WINDOW));
        const std::vector<uint8_t>& p = e.blocks.preview;
        if (dibFits(p)) {
            auto* info = reinterpret_cast<const BITMAPINFO*>(p.data());
            const BITMAPINFOHEADER& h = info->bmiHeader;
            // The pixels follow the header and, for 8 bits, the palette of 4-byte entries, where a
            // colour count of 0 stands for 256. dibFits must reckon the same way, since its check
            // is what keeps this pointer inside the block.
            const uint8_t* bits = p.data() + h.biSize + (h.biBitCount == 8 ? (h.biClrUsed ? h.biClrUsed : 256) * 4 : 0);
            SetStretchBltMode(dc, HALFTONE);
            StretchDIBits(dc, pic.left, pic.top, SB_PREVIEW_WIDTH, SB_PREVIEW_HEIGHT, 0, 0, h.biWidth,
                          std::abs(h.biHeight), bits, info, DIB_RGB_COLORS, SRCCOPY);
        }
        char mark[2] = {kindMark(e.kind), 0};
        SetTextColor(dc, RGB(255, 255, 0));
        TextOutA(dc, pic.left + 2, pic.top + 2, mark, 1);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT text{x, pic.bottom + 2, x + SB_PREVIEW_WIDTH, pic.bottom + 2 + kNameHeight};
        DrawTextA(dc, e.name.c_str(), int(e.name.size()), &text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (i == b.current) {
            RECT frame{x - 3, 1, x + SB_PREVIEW_WIDTH + 3, text.bottom + 2};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FrameRect(dc, &frame, red);
            InflateRect(&frame, -1, -1);
            FrameRect(dc, &frame, red);
            DeleteObject(red);
        }
    }
}

HWND noticeTarget(HWND w) { return GetAncestor(w, GA_ROOTOWNER); }

HCURSOR dragCursor(bool accepted) {
    const char* name = accepted ? "SB_DRAG" : "SB_NODROP";
    HCURSOR c = TheBook().parentModule ? LoadCursorA(TheBook().parentModule, name) : nullptr;
    if (!c) c = LoadCursorA(thisModule(), name);
    return c ? c : LoadCursor(nullptr, accepted ? IDC_HAND : IDC_NO);
}

uint32_t variantOf(WPARAM keys) {
    // Both keys are tested first, or Ctrl+Shift would be taken for Ctrl alone.
    const bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
    return shift && ctrl ? 1 : ctrl ? 15 : shift ? 4 : 0;
}

// The item travels as a plain pointer in LPARAM, which means nothing in another process, so
// windows of other programs must be left out.
bool ownProcess(HWND w) {
    DWORD pid = 0;
    return w && GetWindowThreadProcessId(w, &pid) && pid == GetCurrentProcessId();
}

// The job strip under the point: the window there or its parent answering the
// strip's hit query.
HWND stripUnder(HWND under) {
    for (HWND w = under; w && ownProcess(w); w = GetParent(w)) {
        if (SendMessageA(w, g_stripMessage, 11, 0)) return w;
        if (w != under) break;
    }
    return nullptr;
}

// The deepest shown and enabled window at a screen point: the top-level window
// there, then its children down to the innermost one that holds the point.
HWND windowUnder(POINT pt) {
    HWND w = WindowFromPoint(pt);
    // ChildWindowFromPointEx looks one level down, so each round converts the point to the client
    // area of the window found and goes on from there; the bound of 64 guarantees an end.
    for (int depth = 0; w && depth < 64; ++depth) {
        POINT c = pt;
        ScreenToClient(w, &c);
        HWND child = ChildWindowFromPointEx(w, c, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        if (!child || child == w) break;
        w = child;
    }
    return w;
}

bool accepts(const ScrapbookItem& item) {
    return item.acceptA || item.acceptB || item.accept180 || item.acceptC || item.accept212 || item.accept228;
}

ScrapbookItem hitItem(const Entry& e, uint32_t variant, HWND under, POINT pt) {
    ScrapbookItem item{};
    item.kind = e.kind;
    item.variant = variant;
    item.window = uint32_t(reinterpret_cast<uintptr_t>(under));
    item.cursorX = pt.x;
    item.cursorY = pt.y;
    return item;
}

void endDrag(HWND w) {
    // Reads the state before clearing it, and clears it before releasing: ReleaseCapture sends
    // WM_CAPTURECHANGED straight back into bookProc, which then finds no drag.
    const bool hadCapture = g_drag.pending || g_drag.active;
    g_drag = Drag{};
    if (hadCapture && GetCapture() == w) ReleaseCapture();
}

void dragMove(HWND w, POINT pt, WPARAM keys) {
    Book& b = TheBook();
    if (g_drag.index < 0 || size_t(g_drag.index) >= b.store.Count()) return;
    HWND under = windowUnder(pt);
    g_drag.strip = stripUnder(under);
    if (g_drag.strip) {
        // accepted and control keep their older values here; drop looks at strip first, and the
        // next move off the strip sets them anew.
        SetCursor(dragCursor(true));
        return;
    }
    ScrapbookItem item = hitItem(b.store.At(size_t(g_drag.index)), variantOf(keys), under, pt);
    LRESULT r = SendMessageA(noticeTarget(w), g_scrapMessage, 5, reinterpret_cast<LPARAM>(&item));
    // A receiver may agree by its reply or by setting one of the acceptance words in the item.
    g_drag.accepted = r || accepts(item);
    SB_Free(&item);
    // What the frame declines, the window under the point may take itself (a
    // control that passes the notice to its owner, such as a style button).
    g_drag.control = nullptr;
    if (!g_drag.accepted && under && under != noticeTarget(w) && ownProcess(under)) {
        // A fresh item, so marks the frame left in the first one cannot count as this window's
        // answer.
        ScrapbookItem asked = hitItem(b.store.At(size_t(g_drag.index)), variantOf(keys), under, pt);
        if (SendMessageA(under, g_scrapMessage, 5, reinterpret_cast<LPARAM>(&asked)) || accepts(asked)) {
            g_drag.control = under;
            g_drag.accepted = true;
        }
        SB_Free(&asked);
    }
    SetCursor(dragCursor(g_drag.accepted));
}

void drop(HWND w, POINT pt, WPARAM keys) {
    Book& b = TheBook();
    const int index = g_drag.index;
    HWND strip = g_drag.strip, control = g_drag.control;
    const bool accepted = g_drag.accepted;
    endDrag(w);
    if (index < 0 || size_t(index) >= b.store.Count() || (!strip && !accepted)) return;
    // A copy rather than a reference: the receiver runs its own code during SendMessage and may
    // change the store.
    const Entry e = b.store.At(size_t(index));
    HWND under = windowUnder(pt);
    ScrapbookItem item = hitItem(e, variantOf(keys), under, pt);
    FillItem(item, e);
    item.variant = variantOf(keys);
    // Set only while SendMessage runs, and -1 afterwards, so that calls the receiver makes in the
    // meantime can tell which entry is being dropped.
    b.dropping = index;
    if (strip)
        SendMessageA(strip, g_stripMessage, 20, reinterpret_cast<LPARAM>(&item));
    else if (control && control == under)
        SendMessageA(control, g_scrapMessage, 1, reinterpret_cast<LPARAM>(&item));
    else
        SendMessageA(noticeTarget(w), g_scrapMessage, 1, reinterpret_cast<LPARAM>(&item));
    b.dropping = -1;
    SB_Free(&item);  // whatever the receiver left
}

void sendAddNotice(HWND w) {
    ScrapbookItem item{};
    const int preset = TheBook().curType;
    item.kind = preset > 0 ? uint32_t(preset) : 0;
    SendMessageA(noticeTarget(w), g_scrapMessage, 3, reinterpret_cast<LPARAM>(&item));
    SB_Free(&item);
}

POINT screenPoint(HWND w, LPARAM lp) {
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ClientToScreen(w, &pt);
    return pt;
}

LRESULT CALLBACK bookProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    Book& b = TheBook();
    // The second test matters if registration failed: the id would be 0, which is WM_NULL.
    if (msg == g_scrapMessage && g_scrapMessage) return wp == 7 ? 1 : 0;  // "this is a scrap-book window"
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paintTiles(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    // paintTiles fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: updateScroll(w); return 0;
    case WM_HSCROLL: {
        SCROLLINFO si{sizeof si, SIF_ALL};
        GetScrollInfo(w, SB_HORZ, &si);
        int pos = g_first;
        switch (LOWORD(wp)) {
        case SB_LINELEFT: --pos; break;
        case SB_LINERIGHT: ++pos; break;
        case SB_PAGELEFT: pos -= int(si.nPage); break;
        case SB_PAGERIGHT: pos += int(si.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_LEFT: pos = 0; break;
        case SB_RIGHT: pos = si.nMax; break;
        }
        // The value may lie out of range, such as -1 after a step left from 0; updateScroll clamps
        // it and so must run before the repaint.
        g_first = pos;
        updateScroll(w);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(w);
        int i = tileAt(w, GET_X_LPARAM(lp));
        if (i < 0) return 0;
        b.current = i;
        InvalidateRect(w, nullptr, FALSE);
        g_drag = Drag{};
        g_drag.pending = true;
        g_drag.index = i;
        g_drag.start = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // With the capture, moves and the release arrive even when the pointer is over other
        // windows; their coordinates may then be negative.
        SetCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (g_drag.pending && !g_drag.active &&
            (std::abs(GET_X_LPARAM(lp) - g_drag.start.x) > GetSystemMetrics(SM_CXDRAG) ||
             std::abs(GET_Y_LPARAM(lp) - g_drag.start.y) > GetSystemMetrics(SM_CYDRAG)))
            g_drag.active = true;
        if (g_drag.active) dragMove(w, screenPoint(w, lp), wp);
        return 0;
    case WM_LBUTTONUP:
        if (g_drag.active)
            drop(w, screenPoint(w, lp), wp);
        else
            endDrag(w);
        return 0;
    case WM_RBUTTONDOWN:
        if (g_drag.pending || g_drag.active) {
            endDrag(w);
            // DefWindowProc would turn the coming WM_RBUTTONUP into WM_CONTEXTMENU.
            g_swallowRightUp = true;
            return 0;
        }
        break;
    case WM_RBUTTONUP:
        if (g_swallowRightUp) {
            g_swallowRightUp = false;
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // The capture is gone, so the button's release will not come here, and the drag is
        // forgotten without a ReleaseCapture.
        if (reinterpret_cast<HWND>(lp) != w) g_drag = Drag{};
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) {
            endDrag(w);
            return 0;
        }
        if (wp == VK_INSERT && !g_drag.active) {
            sendAddNotice(w);
            return 0;
        }
        break;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_CONTEXTMENU: {
        if (g_drag.pending || g_drag.active) return 0;
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kMenuAdd, "Add");
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // -1 marks a menu asked for by keyboard, which has no pointer position, so the window's
        // corner serves.
        if (lp == -1) {
            pt = POINT{0, 0};
            ClientToScreen(w, &pt);
        }
        // Without TPM_RETURNCMD the choice comes back as a WM_COMMAND message, handled below.
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, w, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == kMenuAdd) {
            sendAddNotice(w);
            return 0;
        }
        break;
    case WM_DESTROY:
        g_drag = Drag{};
        if (b.window == w) b.window = nullptr;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

// Returns null on failure. The handle is not stored in Book::window here, though RefreshBookWindow
// and DestroyBookWindow work through that field, so the caller must do it.
HWND CreateBookWindow(HWND parent, const RECT& rect) {
    g_scrapMessage = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
    g_stripMessage = RegisterWindowMessageA("JOBSTRIP_NOTIFY");
    HMODULE module = thisModule();
    WNDCLASSA wc{};
    if (!GetClassInfoA(module, kClassName, &wc)) {
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = bookProc;
        wc.hInstance = module;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        if (!RegisterClassA(&wc)) return nullptr;
    }
    g_first = 0;
    g_drag = Drag{};
    HWND w = CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_TABSTOP,
                             rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                             reinterpret_cast<HMENU>(intptr_t(kControlId)), module, nullptr);
    if (w) updateScroll(w);
    return w;
}

void DestroyBookWindow() {
    Book& b = TheBook();
    // The window has to go first: UnregisterClass fails while a window of the class exists.
    if (b.window) DestroyWindow(b.window);
    b.window = nullptr;
    // The class names this module's procedure; a later load may lie elsewhere.
    UnregisterClassA(kClassName, thisModule());
}

void RefreshBookWindow() {
    Book& b = TheBook();
    if (!b.window) return;
    const int page = visibleTiles(b.window);
    if (b.current >= 0) {
        if (b.current < g_first) g_first = b.current;
        // Scrolls just far enough to show the current tile: with a page of 2 and g_first 0,
        // current tile 2 gives 2 - 2 + 1 = 1.
        if (b.current >= g_first + page) g_first = b.current - page + 1;
    }
    updateScroll(b.window);
    InvalidateRect(b.window, nullptr, FALSE);
}

}  // namespace sb
