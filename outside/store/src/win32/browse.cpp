// The store's browse window inside the program's store view: the page of stamps
// with its scroll bar, the browse and strip bars, the detail pages, the
// transition page, the status bar, the store list and the drag of the selection.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browse.h"
#include "hostkit.h"
#include "internal.h"
#include "store.h"

namespace stc {

namespace {

// The window property in which a stamp keeps the procedure it had before StampProc took over.
const char* const kOldProc = "StoreStampProc";
const char* const kStripClass = "StoreSelectionColumn";

// One set of stamp windows: the view's template control and the copies made of it.
struct StampSet {
    // The control id of the set's stamp 0. Stamp k has firstId + k, and ClickStamp reports a click
    // to the view under that id.
    int firstId = 0;
    HWND templ = nullptr;
    std::vector<HWND> stamps;
};

// What the window knows of the host's windows and of the page it last laid out. The host owns the
// window handles and may destroy them at any time, so they go through Live before use.
struct Browse {
    HWND view = nullptr, keyInfo = nullptr, jobList = nullptr, frame = nullptr;
    HWND browseBar = nullptr, stripBar = nullptr, strip = nullptr;
    HWND container = nullptr, memo = nullptr, imageInfo = nullptr;
    HWND status = nullptr, transition = nullptr, scroll = nullptr;
    Grid grid;
    int width = 0, height = 0;
    StampSet sets[kStores];
    // Entry i belongs to stamp window i of the set shownStore. Painting, clicks and the idle
    // command rely on that pairing.
    std::vector<int32_t> shown;  // numbers of the shown page
    int shownStore = -1;
    std::map<int32_t, std::vector<uint8_t>> stamps;  // stamps of the shown store by number
    std::vector<int32_t> awaited;                    // shown numbers without a stamp yet
    ImageRef announced;                              // the current image the transition page has
} g_b;

// The drag of the selection, and a press that may become one.
struct Drag {
    // A press sets pending, and enough movement then sets active. clickOnRelease marks a press on
    // an already selected stamp, whose click is put off until the button comes up.
    bool pending = false, active = false, clickOnRelease = false;
    HWND stamp = nullptr;
    POINT start{};
    int32_t number = 0;
    // Allocated by StartDrag and registered under handle; EndDrag releases the handle first and
    // then frees this.
    StoreRecord* copy = nullptr;
    uint32_t handle = 0;
    HWND target = nullptr;
    UINT targetMessage = 0;
} g_drag;

UINT JobStripMessage() {
    static UINT m = RegisterWindowMessageA(STORE_JOBSTRIP_NOTIFY);
    return m;
}
UINT ProgramStripMessage() {
    static UINT m = RegisterWindowMessageA(STORE_PROGRAM_STRIP_NOTIFY);
    return m;
}
UINT ShotBoxStripMessage() {
    static UINT m = RegisterWindowMessageA(STORE_SHOTBOX_STRIP_NOTIFY);
    return m;
}

// A stored handle can outlast its window, so a null test alone is not enough.
bool Live(HWND w) { return w && IsWindow(w); }

HWND Win(void* p) { return static_cast<HWND>(p); }

void SetText(HWND page, int id, const char* text) {
    if (Live(page) && GetDlgItem(page, id)) SetDlgItemTextA(page, id, text);
}

void SetNumber(HWND page, int id, long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", value);
    SetText(page, id, buf);
}

// A control's text, or nothing when the page lacks the control.
bool GetText(HWND page, int id, std::string& out) {
    HWND c = Live(page) ? GetDlgItem(page, id) : nullptr;
    if (!c) return false;
    int n = GetWindowTextLengthA(c);
    // One char more than the length, for the terminator that GetWindowTextA writes. The assignment
    // below stops at that terminator, so no padding reaches out.
    std::string s(size_t(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(c, s.data(), int(s.size()));
    out.assign(s.c_str());
    return true;
}

bool CurrentRecord(StoreRecord& r) {
    Model& m = TheModel();
    int32_t n = m.CurrentNumber();
    // Number 0 means there is no current image; r is then left as the caller set it.
    return n && m.Get({m.Current(), n}, r);
}

// Searches both sets and gives the set through the reference. On a miss set ends as kStores, which
// is no valid index, so callers test the result for -1 before using it.
int IndexOfStamp(HWND w, int& set) {
    for (set = 0; set < kStores; ++set) {
        auto& v = g_b.sets[set].stamps;
        auto it = std::find(v.begin(), v.end(), w);
        if (it != v.end()) return int(it - v.begin());
    }
    return -1;
}

LRESULT CALLBACK StampProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// Stamp i of a set: the template itself for 0, else a copy of it.
HWND StampWindow(int set, int i) {
    StampSet& s = g_b.sets[set];
    // Creates stamps in order up to i, so that the place in the vector and the offset from firstId
    // stay the same number.
    while (int(s.stamps.size()) <= i) {
        const int k = int(s.stamps.size());
        HWND w = nullptr;
        // A set without a template of its own copies the one of set 0; with neither, a plain
        // owner-drawn button is made.
        HWND model = Live(s.templ) ? s.templ : Live(g_b.sets[0].templ) ? g_b.sets[0].templ : nullptr;
        if (k == 0 && Live(s.templ)) {
            w = s.templ;
        } else {
            char cls[64] = "BUTTON";
            DWORD style = WS_CHILD | BS_OWNERDRAW, ex = 0;
            HINSTANCE inst = GetModuleHandleA(nullptr);
            if (model) {
                GetClassNameA(model, cls, sizeof cls);
                // The copy starts hidden even if its model is visible, and Layout shows it once it
                // has a place.
                style = DWORD(GetWindowLongPtrA(model, GWL_STYLE)) & ~WS_VISIBLE;
                ex = DWORD(GetWindowLongPtrA(model, GWL_EXSTYLE));
                inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(model, GWLP_HINSTANCE));
            }
            w = CreateWindowExA(ex, cls, "", style | WS_CHILD, 0, 0, g_b.grid.stampWidth, g_b.grid.stampHeight,
                                g_b.view, reinterpret_cast<HMENU>(intptr_t(s.firstId + k)), inst, nullptr);
            if (!w) return nullptr;
            // A new control does not take over its model's font, and PaintStamp asks the window
            // for the font of the number.
            if (model) SendMessageA(w, WM_SETFONT, SendMessageA(model, WM_GETFONT, 0, 0), 0);
        }
        // SetWindowLongPtrA returns the procedure it replaces, and that goes straight into the
        // property. StampProc needs it to pass on messages, and ForgetView to undo the change.
        SetPropA(w, kOldProc, reinterpret_cast<HANDLE>(SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(StampProc))));
        s.stamps.push_back(w);
    }
    return s.stamps[size_t(i)];
}

// Loads a stamp into the cache or notes it as awaited for the idle command. It reads from
// shownStore, so Layout sets that first.
void AwaitStamp(int32_t n) {
    std::vector<uint8_t> dib;
    if (TheModel().ReadStamp({g_b.shownStore, n}, dib)) g_b.stamps[n] = std::move(dib);
    else g_b.awaited.push_back(n);
}

// Places the shown page's stamps of the current store; hides the rest.
void Layout() {
    Model& m = TheModel();
    if (!Live(g_b.view)) return;
    // The order matters: the grid is fitted to the window, the model learns its columns and rows,
    // and then the page is read with the matching count.
    g_b.grid.Fit(g_b.width, g_b.height);
    m.SetGrid(g_b.grid.columns, g_b.grid.rows);
    const int store = m.Current();
    std::vector<int32_t> shown;
    // A move by 0 leaves the page where it is and just reads its records.
    for (const StoreRecord& r : m.MovePage(0, g_b.grid.Page())) shown.push_back(r.number);
    // Stamps are read again when the store or the page's numbers changed; a mere resize or
    // selection change uses the cache as it is.
    if (store != g_b.shownStore || shown != g_b.shown) {
        // Numbers tell images apart within one store, so the cached stamps of the other store must
        // go before the same numbers are looked up.
        if (store != g_b.shownStore) g_b.stamps.clear();
        g_b.shownStore = store;
        g_b.shown = shown;
        g_b.awaited.clear();
        // Keeps the cached stamps that are on the new page too and drops the others, so the cache
        // holds no more than one page.
        std::map<int32_t, std::vector<uint8_t>> keep;
        for (int32_t n : shown) {
            auto it = g_b.stamps.find(n);
            if (it != g_b.stamps.end()) keep[n] = std::move(it->second);
        }
        g_b.stamps = std::move(keep);
        for (int32_t n : shown)
            if (!g_b.stamps.count(n)) AwaitStamp(n);
    }
    for (int set = 0; set < kStores; ++set) {
        const int want = set == store ? int(shown.size()) : 0;
        // Runs over the wanted stamps and any left from a fuller page. With 5 images and 12
        // windows, 0 to 4 are placed and 5 to 11 hidden; the other store's set wants 0, so all of
        // its windows are hidden.
        for (int i = 0; i < std::max(want, int(g_b.sets[set].stamps.size())); ++i) {
            HWND w = i < want ? StampWindow(set, i) : g_b.sets[set].stamps[size_t(i)];
            // A stamp that could not be created ends this set, as later ones would need it before
            // them in the vector.
            if (!w) break;
            if (i < want) {
                SetWindowPos(w, nullptr, g_b.grid.StampX(i), g_b.grid.StampY(i), g_b.grid.stampWidth,
                             g_b.grid.stampHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                InvalidateRect(w, nullptr, TRUE);
            } else {
                ShowWindow(w, SW_HIDE);
            }
        }
    }
    if (Live(g_b.scroll)) {
        const int images = m.FolioSize(-1);
        SetWindowPos(g_b.scroll, nullptr, std::max(0, g_b.width - g_b.grid.scrollWidth), 0, g_b.grid.scrollWidth,
                     g_b.height, SWP_NOZORDER | SWP_NOACTIVATE);
        // SIF_DISABLENOSCROLL greys the bar when all rows fit; without it Windows would hide it.
        SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL};
        si.nMin = 0;
        // The range of a scroll bar includes its last value, so n rows run from 0 to n - 1.
        si.nMax = g_b.grid.ScrollRows(images) - 1;
        si.nPage = UINT(g_b.grid.rows);
        si.nPos = g_b.grid.RowOf(m.Offset());
        SetScrollInfo(g_b.scroll, SB_CTL, &si, TRUE);
    }
}

void UpdateBrowseBar() {
    if (!Live(g_b.browseBar)) return;
    Model& m = TheModel();
    if (HWND b = GetDlgItem(g_b.browseBar, STORE_CMD_SWITCH))
        SetWindowTextA(b, m.Current() == kSystem ? "System" : "Personal");
    // Folios count from 1 and the button ids from STORE_CMD_FOLIO_FIRST, hence the + 1; the same
    // sum stands in BrowseCommand.
    for (int id = STORE_CMD_FOLIO_FIRST; id <= STORE_CMD_FOLIO_LAST; ++id)
        if (HWND b = GetDlgItem(g_b.browseBar, id))
            SendMessageA(b, BM_SETCHECK, id - STORE_CMD_FOLIO_FIRST + 1 == m.Folio() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void UpdateStatus() {
    Model& m = TheModel();
    if (!Live(g_b.status) || !m.IsOpen()) return;
    char text[96];
    std::snprintf(text, sizeof text, "Folio %d: %d images, %d selected", m.Folio(), m.FolioSize(-1),
                  m.SelectedCount());
    char cls[32] = "";
    GetClassNameA(g_b.status, cls, sizeof cls);
    // A common-controls status bar takes its text by part through SB_SETTEXTA; a window of another
    // class gets it as its window text.
    if (_stricmp(cls, STATUSCLASSNAMEA) == 0) SendMessageA(g_b.status, SB_SETTEXTA, 0, LPARAM(text));
    else SetWindowTextA(g_b.status, text);
}

void FillDetails() {
    // Zeroed, so that without a current image the text fields below are empty strings and clear
    // the page.
    StoreRecord r{};
    const bool have = CurrentRecord(r);
    char buf[64];
    if (have) {
        SetNumber(g_b.keyInfo, STORE_ID_NUMBER, r.number);
        std::snprintf(buf, sizeof buf, "%u x %u", unsigned(r.width), unsigned(r.height));
    } else {
        SetText(g_b.keyInfo, STORE_ID_NUMBER, "");
        buf[0] = 0;
    }
    SetText(g_b.keyInfo, STORE_ID_TITLE, r.title);
    SetText(g_b.keyInfo, STORE_ID_STORE_NAME, r.storeName);
    SetText(g_b.memo, STORE_ID_KEYWORDS, r.keywords);
    SetText(g_b.imageInfo, STORE_ID_DIMENSIONS, buf);
    SetText(g_b.imageInfo, STORE_ID_FILE_NAME, r.fileName);
    if (have) {
        SetNumber(g_b.imageInfo, STORE_ID_FILE_SIZE, r.fileSize);
        SetNumber(g_b.imageInfo, STORE_ID_COMPRESSED_SIZE, r.compressedSize);
    } else {
        SetText(g_b.imageInfo, STORE_ID_FILE_SIZE, "");
        SetText(g_b.imageInfo, STORE_ID_COMPRESSED_SIZE, "");
    }
}

// Gives the transition page the current image's transition.
void ShowTransition() {
    StoreRecord r{};
    if (!Live(g_b.transition) || !CurrentRecord(r)) return;
    // The page gets the address of a local. SendMessageA returns after the page has handled it, so
    // the page must copy what it wants to keep.
    StoreTransitionRecord t;
    TransitionOf(r, t);
    SendMessageA(g_b.transition, WM_COMMAND, STORE_NOTE_TRANSITION, LPARAM(&t));
}

// The edited title and keywords, and the transition page's answer, into the
// current image's record.
intptr_t ApplyDetails() {
    Model& m = TheModel();
    StoreRecord r{};
    if (!CurrentRecord(r)) return 0;
    // Starting from the record's own texts means that a page or control that is absent leaves its
    // field unchanged, as GetText then writes nothing.
    std::string title(r.title), keywords(r.keywords);
    GetText(g_b.keyInfo, STORE_ID_TITLE, title);
    GetText(g_b.memo, STORE_ID_KEYWORDS, keywords);
    StoreTransitionRecord t;
    // Filled from the record before the page is asked, so a page that does not answer hands back
    // the transition already stored.
    TransitionOf(r, t);
    const bool asked = Live(g_b.transition);
    if (asked) SendMessageA(g_b.transition, WM_COMMAND, STORE_NOTE_ASK_TRANSITION, LPARAM(&t));
    // Without a transition page null is passed, which leaves the stored transition alone.
    return m.UpdateDetails(r.number, title, keywords, asked ? &t : nullptr) == STORE_ERR_NONE ? 1 : 0;
}

// Paints a stamp DIB into a rectangle, keeping its shape.
void PaintDib(HDC dc, const std::vector<uint8_t>& dib, RECT box) {
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // A DIB stored top-down has a negative height, so the size is taken from its absolute value.
    const int w = bi->bmiHeader.biWidth, h = std::abs(bi->bmiHeader.biHeight);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return;
    int dw = bw, dh = bh;
    // Compares the two shapes by cross products, in 64 bits against overflow. A 136 x 102 stamp in
    // a 120 x 80 box gives 10880 against 12240, so the height fills the box, the width becomes 106
    // and 7 pixels stay free at the left.
    if (int64_t(w) * bh > int64_t(h) * bw) dh = int(int64_t(h) * bw / w);
    else dw = int(int64_t(w) * bh / h);
    // The pixels follow a 40-byte header and a full table of 256 colours. This holds because
    // ReadStamp gives out valid stamps only; a DIB of another layout would be read at the wrong
    // place.
    const uint8_t* bits = dib.data() + 40 + 256 * 4;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, box.left + (bw - dw) / 2, box.top + (bh - dh) / 2, dw, dh, 0, 0, w, h, bits, bi,
                  DIB_RGB_COLORS, SRCCOPY);
}

void PaintStamp(HWND w, HDC dc, int index) {
    RECT rc;
    GetClientRect(w, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    // StampProc passes -1 for a stamp of the set that is not shown, which leaves just the
    // background.
    if (index < 0 || size_t(index) >= g_b.shown.size()) return;
    const int32_t n = g_b.shown[size_t(index)];
    auto it = g_b.stamps.find(n);
    // An awaited stamp has no picture yet, but its number, frame and selection are drawn all the
    // same.
    if (it != g_b.stamps.end()) PaintDib(dc, it->second, rc);
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(n));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOutA(dc, rc.left + 2, rc.bottom - 16, number, int(std::strlen(number)));
    // SelectObject returns null when the window has no font set, and then there is nothing to put
    // back.
    if (old) SelectObject(dc, old);
    Model& m = TheModel();
    if (n == m.CurrentNumber()) {
        HBRUSH frame = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // Two nested one-pixel frames make a border two pixels thick around the current image.
        RECT in = rc;
        FrameRect(dc, &in, frame);
        InflateRect(&in, -1, -1);
        FrameRect(dc, &in, frame);
    }
    // Comes last so that it inverts picture, number and frame together; a current image that is
    // also selected shows a white frame.
    if (m.IsSelected(n)) InvertRect(dc, &rc);
}

// The selection's stamps, one under another, each as wide as the column.
void PaintStrip(HWND w, HDC dc) {
    RECT rc;
    GetClientRect(w, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    Model& m = TheModel();
    const int width = rc.right - rc.left - 2 * STORE_GAP;
    if (width <= 0) return;
    // Keeps the stamp's shape at the column's width: 68 pixels wide gives 68 * 102 / 136 = 51
    // high.
    const int height = width * STORE_STAMP_HEIGHT / STORE_STAMP_WIDTH;
    int y = STORE_GAP, total = 0;
    for (const StoreRecord& r : m.Selected(m.Folio(), 0, STORE_BLOCK_RECORDS, &total)) {
        // The column does not scroll, so stamps below its lower edge are not even read.
        if (y >= rc.bottom) break;
        std::vector<uint8_t> dib;
        if (m.ReadStamp({m.Current(), r.number}, dib)) PaintDib(dc, dib, RECT{STORE_GAP, y, STORE_GAP + width, y + height});
        // The place is used up even when the stamp cannot be read, so an image without one shows
        // as a gap.
        y += height + STORE_GAP;
    }
}

LRESULT CALLBACK StripProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        PaintStrip(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    if (msg == WM_PRINTCLIENT) {
        PaintStrip(w, reinterpret_cast<HDC>(wp));
        return 0;
    }
    // PaintStrip fills the whole client area itself; erasing first would make it flicker.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcA(w, msg, wp, lp);
}

// Makes the column on first need, or again after it was destroyed, then fits it to the strip bar
// and has it repainted.
void UpdateStrip() {
    if (!Live(g_b.stripBar)) return;
    if (!Live(g_b.strip)) {
        HINSTANCE inst = nullptr;
        // Finds the module that holds StripProc, which need not be the program's own. The class
        // must belong to the module with its code; the flag leaves the module's reference count as
        // it was.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&StripProc), reinterpret_cast<HMODULE*>(&inst));
        WNDCLASSA wc{};
        // The class outlives its windows, so a second column finds it registered and skips this.
        if (!GetClassInfoA(inst, kStripClass, &wc)) {
            wc.lpfnWndProc = StripProc;
            wc.hInstance = inst;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = kStripClass;
            RegisterClassA(&wc);
        }
        g_b.strip = CreateWindowExA(0, kStripClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, g_b.stripBar, nullptr, inst,
                                    nullptr);
        if (!g_b.strip) return;
    }
    RECT rc;
    GetClientRect(g_b.stripBar, &rc);
    SetWindowPos(g_b.strip, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(g_b.strip, nullptr, FALSE);
}

// Brings all parts of the window in line with the model. Layout goes first, since it gives the
// model the grid and may change which images are shown.
void Refresh() {
    Model& m = TheModel();
    if (!m.IsOpen()) return;
    Layout();
    UpdateBrowseBar();
    UpdateStrip();
    UpdateStatus();
    const ImageRef now{m.CurrentNumber() ? m.Current() : -1, m.CurrentNumber()};
    // The detail pages are filled just when the current image changes, so text being typed
    // survives a resize, a scroll or a selection change that keeps the same image.
    if (now.store != g_b.announced.store || now.number != g_b.announced.number) {
        // Noted before the pages are told, so that a Refresh caused by their handling finds
        // nothing new to announce.
        g_b.announced = now;
        FillDetails();
        if (now) ShowTransition();
    }
}

// A click on stamp index with the keys of the message; the view hears of it.
void ClickStamp(int set, int index, bool ctrl, bool shift) {
    if (index < 0 || size_t(index) >= g_b.shown.size()) return;
    TheModel().Click(g_b.shown[size_t(index)], ctrl, shift);
    Refresh();
    for (HWND s : g_b.sets[set].stamps) InvalidateRect(s, nullptr, FALSE);
    // Sent after the model and the windows are up to date, so a view that asks for the selection
    // in its handler gets the new one.
    if (Live(g_b.view)) SendMessageA(g_b.view, WM_COMMAND, WPARAM(g_b.sets[set].firstId + index), 0);
}

// --- the drag ---

bool OwnThread(HWND w) { return w && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId(); }

StripNoticeRecord NoticeFor(HWND to, POINT screen) {
    StripNoticeRecord r{};
    // Window handles fit in 32 bits on 64-bit Windows too, so the cast keeps the handle whole.
    r.window = uint32_t(reinterpret_cast<uintptr_t>(to));
    r.x = screen.x;
    r.y = screen.y;
    // The record travels as its registered handle, so the drag must stay alive until the receiver
    // has returned.
    r.record = g_drag.handle;
    return r;
}

// The first window at the point, then its parent, that answers a hit: the job
// list strip (no record), the program channel bar (drag over, then its hit test)
// and the shot box. Only windows of this thread are asked: the record is an
// address.
void DragOver(POINT screen) {
    // Forgets the target of the last move first, so that leaving a target makes a release there
    // drop nothing.
    g_drag.target = nullptr;
    g_drag.targetMessage = 0;
    HWND under = WindowFromPoint(screen);
    for (HWND w = under; w && OwnThread(w); w = GetParent(w)) {
        int set;
        // The stamps and the view itself are no targets, but their parent is still asked.
        if (IndexOfStamp(w, set) < 0 && w != g_b.view) {
            StripNoticeRecord r = NoticeFor(w, screen);
            UINT msg = 0;
            if (SendMessageA(w, JobStripMessage(), STRIP_CODE_HIT, 0)) msg = JobStripMessage();
            else if (SendMessageA(w, ProgramStripMessage(), STRIP_CODE_OVER, LPARAM(&r)) ||
                     SendMessageA(w, ProgramStripMessage(), STRIP_CODE_HIT, LPARAM(&r)))
                msg = ProgramStripMessage();
            else if (SendMessageA(w, ShotBoxStripMessage(), STRIP_CODE_HIT, LPARAM(&r)))
                msg = ShotBoxStripMessage();
            if (msg) {
                g_drag.target = w;
                g_drag.targetMessage = msg;
                break;
            }
        }
        if (w != under) break;
    }
    // Set by hand on each move; StampProc answers WM_SETCURSOR during a drag so that the control
    // does not put its own cursor back.
    SetCursor(LoadCursor(nullptr, g_drag.target ? IDC_ARROW : IDC_NO));
}

// Ends a drag or a pending press in whatever state it is, and does nothing harmful when there is
// none. Other code here relies on that and calls it without asking.
void EndDrag() {
    HWND stamp = g_drag.stamp;
    if (g_drag.handle) hkHandleRelease(g_drag.handle);
    std::free(g_drag.copy);
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to the stamp
    // at once, and with g_drag.stamp still set that would run EndDrag again.
    g_drag = Drag{};
    if (stamp && GetCapture() == stamp) ReleaseCapture();
}

// Turns a pending press into a drag carrying a copy of the folio's first selected record. On false
// it may leave the copy behind, and the caller runs EndDrag to free it.
bool StartDrag() {
    Model& m = TheModel();
    int total = 0;
    auto first = m.Selected(m.Folio(), 0, 1, &total);
    if (first.empty()) return false;
    // From malloc, since EndDrag gives it back with std::free.
    g_drag.copy = static_cast<StoreRecord*>(std::malloc(sizeof(StoreRecord)));
    if (!g_drag.copy) return false;
    *g_drag.copy = first.front();
    g_drag.handle = hkHandleRegister(g_drag.copy, STORE_HANDLE_RECORD, nullptr);
    if (!g_drag.handle) return false;
    g_drag.active = true;
    return true;
}

void Drop(POINT screen, WPARAM keys) {
    HWND target = g_drag.target;
    UINT msg = g_drag.targetMessage;
    // The target was found at the last mouse move and may have been destroyed since.
    if (target && IsWindow(target)) {
        StripNoticeRecord r = NoticeFor(target, screen);
        int code = STRIP_CODE_DROP;
        // The job list strip takes the point in its own client coordinates, while the other
        // targets keep the screen coordinates from NoticeFor.
        if (msg == JobStripMessage()) {
            POINT client = screen;
            ScreenToClient(target, &client);
            r.x = client.x;
            r.y = client.y;
            // Shift is tested first, so with both keys held the drop counts as a background.
            if (keys & MK_SHIFT) code = STRIP_CODE_DROP_BACKGROUND;
            else if (keys & MK_CONTROL) code = STRIP_CODE_DROP_CLIP;
        }
        SendMessageA(target, msg, WPARAM(code), LPARAM(&r));
    }
    // After the send, because the receiver looks up the record by its handle while it handles the
    // drop.
    EndDrag();
}

POINT ScreenPoint(HWND w, LPARAM lp) {
    // The casts to short keep the sign. With the capture held the mouse may be left of the stamp,
    // where x = -10 arrives as 65526.
    POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
    ClientToScreen(w, &p);
    return p;
}

// Takes over painting and mouse handling of a stamp control and passes the rest to its old
// procedure. The window's place in the sets is looked up anew for each message, so a window that
// is in neither gets index -1.
LRESULT CALLBACK StampProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(GetPropA(w, kOldProc));
    int set = 0;
    const int index = IndexOfStamp(w, set);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        PaintStamp(w, dc, set == g_b.shownStore ? index : -1);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        PaintStamp(w, reinterpret_cast<HDC>(wp), set == g_b.shownStore ? index : -1);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Clears a press whose release never arrived before a new one begins.
        EndDrag();
        if (index < 0 || size_t(index) >= g_b.shown.size()) return 0;
        const int32_t n = g_b.shown[size_t(index)];
        const bool ctrl = wp & MK_CONTROL, shift = wp & MK_SHIFT;
        const bool plainOnSelected = !ctrl && !shift && TheModel().IsSelected(n);
        // A plain press on a selected stamp keeps the selection for a drag; the
        // click happens on release when no drag came of it.
        if (!plainOnSelected) ClickStamp(set, index, ctrl, shift);
        // Asked after the click, so a Ctrl click that has just deselected the image starts no
        // drag.
        if (TheModel().IsSelected(n)) {
            g_drag.pending = true;
            g_drag.clickOnRelease = plainOnSelected;
            g_drag.stamp = w;
            g_drag.number = n;
            g_drag.start = POINT{short(LOWORD(lp)), short(HIWORD(lp))};
            // The focus brings the Escape key to this stamp, and the capture brings moves and the
            // release even outside it.
            SetFocus(w);
            SetCapture(w);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        // The mouse must go beyond the system's drag distance: with a distance of 4 and a press at
        // x = 50, 54 is still a click and 55 starts the drag. When StartDrag fails, EndDrag drops
        // the press as well.
        if (g_drag.stamp == w && g_drag.pending && !g_drag.active &&
            (std::abs(short(LOWORD(lp)) - g_drag.start.x) > GetSystemMetrics(SM_CXDRAG) ||
             std::abs(short(HIWORD(lp)) - g_drag.start.y) > GetSystemMetrics(SM_CYDRAG)) &&
            !StartDrag())
            EndDrag();
        // Tested separately, so the move that starts the drag also looks for its first target.
        if (g_drag.stamp == w && g_drag.active) DragOver(ScreenPoint(w, lp));
        return 0;
    case WM_LBUTTONUP:
        if (g_drag.stamp == w && g_drag.active) {
            Drop(ScreenPoint(w, lp), wp);
        } else if (g_drag.stamp == w) {
            // Read before EndDrag, which resets it.
            const bool click = g_drag.clickOnRelease;
            EndDrag();
            if (click) ClickStamp(set, index, false, false);
        }
        return 0;
    case WM_RBUTTONDOWN:
        EndDrag();
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE && g_drag.stamp == w) {
            EndDrag();
            return 0;
        }
        break;
    case WM_CANCELMODE:
        if (g_drag.stamp == w) EndDrag();
        break;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the release would not arrive here. A stamp that
        // takes the capture from itself is let through.
        if (g_drag.stamp == w && reinterpret_cast<HWND>(lp) != w) EndDrag();
        return 0;
    case WM_SETCURSOR:
        if (g_drag.active) return 1;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case BM_SETSTATE:
        // The control would paint itself over the stamp.
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE:
        // Escape ends a drag rather than the view's dialog.
        if (g_drag.stamp == w) return DLGC_WANTALLKEYS;
        break;
    case WM_NCDESTROY: {
        // The last message a window gets. The drag, the property and the entry in the sets must go
        // now, as the handle may later belong to another window; old was read at the top, before
        // the property is removed.
        if (g_drag.stamp == w) EndDrag();
        RemovePropA(w, kOldProc);
        for (auto& s : g_b.sets) s.stamps.erase(std::remove(s.stamps.begin(), s.stamps.end(), w), s.stamps.end());
        if (old) SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(old));
        return old ? CallWindowProcA(old, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
    }
    }
    return old ? CallWindowProcA(old, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

// Lets go of the view's stamps (a new view, or the store closing); the bars and
// pages, which outlive views, stay.
void ForgetView() {
    EndDrag();
    for (auto& s : g_b.sets) {
        for (HWND w : s.stamps)
            if (IsWindow(w)) {
                // Puts the old procedure back, so a stamp that still exists no longer comes to
                // StampProc, whose state is about to be cleared.
                auto old = reinterpret_cast<WNDPROC>(RemovePropA(w, kOldProc));
                if (old) SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(old));
            }
        s = StampSet{};
    }
    g_b.view = g_b.keyInfo = g_b.jobList = g_b.frame = g_b.scroll = nullptr;
    g_b.shown.clear();
    // No store matches -1, so the next Layout reads the page and its stamps afresh.
    g_b.shownStore = -1;
    g_b.stamps.clear();
    g_b.awaited.clear();
    // Makes the next Refresh fill the detail pages again when there is a current image.
    g_b.announced = ImageRef{};
}

}  // namespace

// Carries out the window's commands and refreshes after those that may change what is shown. An
// unknown command clears handled and answers 0, so the caller can try elsewhere.
intptr_t BrowseCommand(int command, intptr_t parameter, bool& handled) {
    Model& m = TheModel();
    handled = true;
    intptr_t r = 1;
    if (command >= STORE_CMD_FOLIO_FIRST && command <= STORE_CMD_FOLIO_LAST) {
        m.SetFolio(command - STORE_CMD_FOLIO_FIRST + 1);
    } else if (command == STORE_CMD_PAGE_BACK || command == STORE_CMD_PAGE_FORWARD) {
        const int page = g_b.grid.Page();
        // A page is as many images as the grid holds, so a grid of 4 by 3 moves by 12; the model
        // keeps the result within the folio.
        m.MovePage(command == STORE_CMD_PAGE_BACK ? -page : page, page);
    } else if (command == STORE_CMD_IDLE) {
        (void)parameter;  // the idle count
        // Looks once more for each awaited stamp. One that has arrived goes into the cache and its
        // window alone is repainted; the others wait for the next idle call.
        std::vector<int32_t> still;
        for (int32_t n : g_b.awaited) {
            std::vector<uint8_t> dib;
            if (!m.ReadStamp({g_b.shownStore, n}, dib)) {
                still.push_back(n);
                continue;
            }
            g_b.stamps[n] = std::move(dib);
            auto at = std::find(g_b.shown.begin(), g_b.shown.end(), n);
            if (at != g_b.shown.end() && g_b.shownStore >= 0) {
                const size_t i = size_t(at - g_b.shown.begin());
                // There may be fewer windows than shown images when a stamp window could not be
                // created.
                if (i < g_b.sets[g_b.shownStore].stamps.size())
                    InvalidateRect(g_b.sets[g_b.shownStore].stamps[i], nullptr, FALSE);
            }
        }
        g_b.awaited = std::move(still);
        // The column reads its stamps while painting and keeps no list of missing ones, so it is
        // repainted each time.
        if (Live(g_b.strip)) InvalidateRect(g_b.strip, nullptr, FALSE);
        // Answers 1 while stamps are still awaited, and returns here because no Refresh is needed.
        return g_b.awaited.empty() ? 0 : 1;
    } else if (command == STORE_CMD_APPLY_DETAILS) {
        r = ApplyDetails();
        g_b.announced = ImageRef{};  // the details show what was written
    } else if (command == STORE_CMD_SHOW_TRANSITION) {
        ShowTransition();
        // The page has been told directly, and nothing in the model changed.
        return 1;
    } else {
        handled = false;
        return 0;
    }
    Refresh();
    return r;
}

void BrowseChanged() { Refresh(); }

void BrowseReset() {
    // The old procedures go back first, while the sets still list the stamps; after the reset
    // below their handles are lost. The host must then hand over its bars and pages again.
    ForgetView();
    if (Live(g_b.strip)) DestroyWindow(g_b.strip);
    g_b = Browse{};
}

void BrowseCalcSize(int& width, int& height) {
    // Works on a copy, so asking for a size does not disturb the grid in use. The wanted size goes
    // in and the outer size of the fitted grid comes out.
    Grid g = g_b.grid;
    g.Fit(width, height);
    width = g.OuterWidth();
    height = g.OuterHeight();
}

}  // namespace stc

using stc::g_b;
using stc::Live;
using stc::Win;

extern "C" {

void StoreSetDialogParam(void* view, void* keyInfo, void* jobList, void* frame, int, int, int stampWidth,
                         int stampHeight, int) {
    // Must come before the new handles are stored, since it clears them and restores the stamps of
    // the former view.
    stc::ForgetView();
    g_b.view = Win(view);
    g_b.keyInfo = Win(keyInfo);
    g_b.jobList = Win(jobList);
    g_b.frame = Win(frame);
    g_b.sets[0].firstId = STORE_ID_STAMP_FIRST;
    g_b.sets[1].firstId = STORE_ID_STAMP2_FIRST;
    if (!Live(g_b.view)) return;
    // Hidden until Layout gives them a place. Stamp 0 of a set is the template itself, so it is
    // shown again when there is an image for it.
    for (auto& s : g_b.sets)
        if ((s.templ = GetDlgItem(g_b.view, s.firstId))) ShowWindow(s.templ, SW_HIDE);
    // The template gives the stamps' size; the stamp size asked for stands in without one.
    RECT rc{};
    if (HWND t = g_b.sets[0].templ) GetWindowRect(t, &rc);
    // The rectangle stays zero without a template, and that selects the given size, raised to at
    // least 1.
    g_b.grid.stampWidth = rc.right > rc.left ? int(rc.right - rc.left) : std::max(1, stampWidth);
    g_b.grid.stampHeight = rc.bottom > rc.top ? int(rc.bottom - rc.top) : std::max(1, stampHeight);
    g_b.scroll = GetDlgItem(g_b.view, STORE_ID_SCROLL);
    RECT sb{};
    if (g_b.scroll && GetWindowRect(g_b.scroll, &sb) && sb.right > sb.left) g_b.grid.scrollWidth = int(sb.right - sb.left);
    else g_b.grid.scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    RECT client{};
    GetClientRect(g_b.view, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    g_b.width = client.right;
    g_b.height = client.bottom;
    stc::Refresh();
}

void StoreSetToolbarParam(void* browseBar, void* stripBar, int) {
    g_b.browseBar = Win(browseBar);
    // The column is a child of the former bar, so it is destroyed and UpdateStrip makes a new one
    // in the new bar.
    if (Win(stripBar) != g_b.stripBar && Live(g_b.strip)) DestroyWindow(g_b.strip);
    g_b.stripBar = Win(stripBar);
    stc::Refresh();
}

// Just stores the pages; they are filled when the current image next changes or StoreUpdateDetails
// is called.
void StoreSetTabbedParam(void* container, void* memoPage, void* imageInfoPage) {
    g_b.container = Win(container);
    g_b.memo = Win(memoPage);
    g_b.imageInfo = Win(imageInfoPage);
}

void StoreSetStatus(void* statusBar) {
    g_b.status = Win(statusBar);
    stc::UpdateStatus();
}

// The page gets the transition at the next change of the current image, or on
// STORE_CMD_SHOW_TRANSITION.
void StoreSetTransition(void* page) { g_b.transition = Win(page); }

void StoreReSize(void* view, int width, int height, int) {
    // A late resize of a former view must not change the grid of the present one.
    if (Win(view) != g_b.view) return;
    g_b.width = std::max(0, width);
    g_b.height = std::max(0, height);
    stc::Refresh();
}

void StoreOnVScroll(int code, int position, void* scrollBar) {
    (void)scrollBar;
    stc::Model& m = stc::TheModel();
    if (!m.IsOpen()) return;
    const int images = m.FolioSize(-1), offset = m.Offset();
    // Scroll answers the offset to go to, while MovePage wants a distance: from offset 12 to 20 it
    // gets 8.
    const int to = g_b.grid.Scroll(code, position, offset, images);
    if (to != offset) m.MovePage(to - offset, g_b.grid.Page());
    stc::Refresh();
}

void StoreUpdateDetails(int, int, int) { stc::FillDetails(); }

void StoreGetList(void* popup, void* storeMenu) {
    (void)storeMenu;
    HMENU menu = static_cast<HMENU>(popup);
    // The menu is emptied before it is filled, so opening it again does not double its entries.
    if (!menu || !IsMenu(menu)) return;
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    const bool system = stc::TheModel().Current() == stc::kSystem;
    AppendMenuA(menu, MF_STRING | (system ? MF_UNCHECKED : MF_CHECKED), STORE_CMD_PERSONAL, "Personal");
    AppendMenuA(menu, MF_STRING | (system ? MF_CHECKED : MF_UNCHECKED), STORE_CMD_SYSTEM, "System");
}

}  // extern "C"
