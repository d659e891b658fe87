/*
 * Runs the strip window that shows the job's lines as a grid of thumbnail buttons, and turns
 * clicks on them into a new current line and commands to the page engine. Sizes pass through
 * OnSize, which works out the grid, makes or destroys buttons and has Rebuild fill them. Scrolling
 * copies the slot, line and top line into a Position, lets the platform-free functions change it
 * and stores it back; RefreshItemStates then draws the highlight from it. A replaced window
 * procedure on the parent or floating frame tells the strip about live resizing. A line's bitmap
 * is handed over to its button, and the line forgets the handle at that moment.
 */
#include "joblist/win32/job_list.h"

#include <algorithm>
#include <cstring>

#include "job/job_action.h"
#include "job/job_clipboard.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "jobfile/job_format.h"
#include "bars/win32/bar_dock_context.h"
#include "joblist/win32/job_list_links.h"
#include "joblist/win32/online_run_flag.h"
#include "koval32.h"
#include "online/online_files.h"
#include "playout/playout.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "views/win32/painted_dialog.h"

using namespace joblist;

namespace {
// The button control's messages and codes the strip uses.
constexpr UINT kButtonSetAttr = 0x40E;
constexpr UINT kButtonStateOp = 0x40B;
constexpr UINT kButtonContentRect = 0x416;
constexpr WPARAM kImageBorrowed = 0x1172;   // the control keeps a reference
constexpr WPARAM kImageHandedOver = 0x4000; // plus: the control owns it
constexpr WPARAM kColourSelectedState = 0x25, kColourDefaultState = 0x15;
constexpr WPARAM kStateSet = 5, kStateClear = 6;
constexpr DWORD kItemStyle = 0x40009083;
const char kItemProperties[] = "0`22`E0`1`74`AFFFFFF`77`505A";
constexpr uint32_t kOnlineLabels = 0x20;  // preference bit: label items by on-line file name
constexpr int kLayoutKind = 14;
// The properties of a window whose procedure the strip replaced.
const char kStripProp[] = "JobListStrip";
const char kOldProcProp[] = "JobListOldProc";

HINSTANCE ProgramModule() { return AfxGetResourceHandle(); }

// A posted message is handled after this returns, so a handle passed in lp has to stay good until
// then.
void SendOrPost(HWND w, UINT msg, WPARAM wp, LPARAM lp, int send)
{
    if (send) ::SendMessageA(w, msg, wp, lp);
    else ::PostMessageA(w, msg, wp, lp);
}

// The line a slot shows: an event's header stands for its first content line.
CJobAction* ShownAction(int line)
{
    CJobAction* a = JobActionAtLine(line);
    if (a && a->m_lineNumber == 1 && a->m_event) a = a->m_event->FindNextContentAction(a);
    return a;
}

// A bitmap of the given size from a checked packed DIB, drawn scaled.
HBITMAP BitmapFromDib(const uint8_t* dib, const DibLayout& l, int width, int height)
{
    HDC screen = ::GetDC(nullptr);
    HBITMAP bm = nullptr;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib);
    const void* bits = dib + l.bitsOffset;
    if (width == l.width && height == (l.height < 0 ? -l.height : l.height)) {
        bm = ::CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    } else if (width > 0 && height > 0) {
        bm = ::CreateCompatibleBitmap(screen, width, height);
        HDC mem = ::CreateCompatibleDC(screen);
        // The new bitmap is taken out of the memory DC again before that is deleted, because a
        // bitmap selected into one DC cannot be selected into another.
        HGDIOBJ old = ::SelectObject(mem, bm);
        ::SetStretchBltMode(mem, HALFTONE);
        // A negative height marks rows stored from the top down, and the drawing call wants the
        // count. CheckPackedDib has limited the value, so negating it cannot overflow.
        const int rows = l.height < 0 ? -l.height : l.height;
        ::StretchDIBits(mem, 0, 0, width, height, 0, 0, l.width, rows, bits, info, DIB_RGB_COLORS, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    }
    ::ReleaseDC(nullptr, screen);
    return bm;
}
// A device-dependent bitmap of width x height converted by the image library from a
// bitmap or from image-file bytes (copied into a global block of their own, whatever
// kind of block the job keeps them in); null when the conversion fails.
HBITMAP ConvertToDeviceBitmap(HBITMAP bitmap, const void* bytes, size_t size, uint32_t options, int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    HGLOBAL block = nullptr;
    if (bytes) {
        block = ::GlobalAlloc(GMEM_MOVEABLE, size);
        void* p = block ? ::GlobalLock(block) : nullptr;
        if (!p) {
            // A block that was allocated but could not be locked is freed here, as the free at the
            // end is not reached.
            if (block) ::GlobalFree(block);
            return nullptr;
        }
        memcpy(p, bytes, size);
        ::GlobalUnlock(block);
    }
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.form = target.form = KV_FORM_TAG;
    source.options = options;
    HBITMAP out = nullptr;
    // The records have 32-bit fields, so pointers go in as pin numbers; 0 says that a source is
    // not given. out is pinned as well because the converter writes the new bitmap's handle
    // through it.
    const uint32_t pins[3] = {block ? kvPinPointer(block) : 0, bitmap ? kvPinPointer(bitmap) : 0, kvPinPointer(&out)};
    source.globalBlock = pins[0];
    source.bitmap = pins[1];
    target.width = uint16_t(width);
    target.rows = uint16_t(height);
    target.deviceBitmapOut = pins[2];
    if (kvConvert(&source, &target) != KV_OK) out = nullptr;
    // The pins are released before the block is freed, so none of them outlives what it refers to.
    for (uint32_t pin : pins)
        if (pin) kvUnpinPointer(pin);
    if (block) ::GlobalFree(block);
    return out;
}

bool CtrlAndShiftHeld() { return (::GetKeyState(VK_CONTROL) & 0x8000) && (::GetKeyState(VK_SHIFT) & 0x8000); }

// The sequencer pane follows the strip's current line.
void ScrollPaneToLine(int32_t line)
{
    if (!JobHostInstalled()) return;
    JobPane* pane = Job().Pane();
    CJobAction* a = pane ? JobActionAtLine(line) : nullptr;
    if (a) pane->ScrollToLine(a);
}
}  // namespace

IMPLEMENT_DYNAMIC(CJobList, CControlBar)

static UINT s_jobStripNotify = JobStripNotifyMessage();

BEGIN_MESSAGE_MAP(CJobList, CControlBar)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_ERASEBKGND()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_MOVE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_REGISTERED_MESSAGE(s_jobStripNotify, OnJobStripMessage)
END_MESSAGE_MAP()

CJobList::CJobList()
{
    HINSTANCE m = ProgramModule();
    if (HBITMAP b = ::LoadBitmapA(m, MAKEINTRESOURCEA(kJobListDefaultBitmap))) {
        // Converted to the thumbnail's size; kept as drawn when the conversion fails.
        m_defaultThumbnail = ConvertToDeviceBitmap(b, nullptr, 0, 0, kCellWidth - 4, 102);
        // Either way one bitmap is left for the destructor to delete: the converted one, with the
        // loaded one deleted here, or the loaded one itself.
        if (m_defaultThumbnail) ::DeleteObject(b);
        else m_defaultThumbnail = b;
    }
    static const int cursors[9] = {11096, 11096, 11096, 11097, 11098, 11100, 11099, 11102, 11101};
    for (int i = 0; i < 9; ++i) m_cursors[i] = ::LoadCursorA(m, MAKEINTRESOURCEA(cursors[i]));
}

CJobList::~CJobList()
{
    // The hooked windows pass their messages on without a strip from now on.
    for (HWND h : m_hooked)
        if (h && ::IsWindow(h) && ::GetPropA(h, kStripProp) == this) ::RemovePropA(h, kStripProp);
    // The timer and the notices go while the window still exists, and the window is destroyed here
    // rather than by a base destructor, so this class's handlers can still run during it.
    if (m_scrollTimer != -1 && m_hWnd) ::KillTimer(m_hWnd, UINT_PTR(m_scrollTimer));
    if (m_hWnd) {
        WatchPostedNotices(false);
        DestroyWindow();
    }
    // Deleted after the window, since the buttons were given this bitmap on loan and refer to it
    // while they live.
    if (m_defaultThumbnail) ::DeleteObject(m_defaultThumbnail);
    for (HCURSOR& c : m_cursors) {
        if (c) ::DestroyCursor(c);
        c = nullptr;
    }
}

BOOL CJobList::Create(CWnd* parent, UINT templateId, UINT barStyle, UINT id)
{
    m_dwStyle = barStyle & CBRS_ALL;
    if (!CreateBarDialog(parent, MAKEINTRESOURCEA(templateId), barStyle, id)) return FALSE;
    WatchPostedNotices(true);
    CRect r;
    GetWindowRect(&r);
    m_sizeDefault = r.Size();
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, ::GetWindowLongPtrA(m_hWnd, GWL_STYLE) | WS_CLIPSIBLINGS);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return TRUE;
}

// These values are just stored: the colours reach the buttons when MakeItems next creates them,
// the label preference when a label is next written.
void CJobList::SetPreferences(uint32_t oemFlags, COLORREF selectedColour, COLORREF defaultColour)
{
    m_oemFlags = oemFlags;
    m_selectedColour = selectedColour;
    m_defaultColour = defaultColour;
}

// ---------------------------------------------------------------- layout

// The frame the strip floats in gets the size-move messages; docked, its parent.
void CJobList::HookFrameProc()
{
    HWND target = ::GetParent(m_hWnd);
    if (IsFloating()) {
        if (CFrameWnd* f = GetParentFrame()) target = f->m_hWnd;
    }
    if (!target) return;
    WNDPROC current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(target, GWLP_WNDPROC));
    // Hooking a window twice would save FloatingFrameProc as its own predecessor, and the call at
    // its end would then recurse without limit.
    if (current != &CJobList::FloatingFrameProc) {
        ::SetPropA(target, kOldProcProp, reinterpret_cast<HANDLE>(current));
        ::SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CJobList::FloatingFrameProc));
    }
    ::SetPropA(target, kStripProp, this);
    // Remembered so that the strip's going leaves no window pointing at it.
    for (HWND& h : m_hooked)
        if (h == target) return;
    for (HWND& h : m_hooked)
        if (!h || !::IsWindow(h) || ::GetPropA(h, kStripProp) != this) {
            h = target;
            return;
        }
    m_hooked[0] = target;
}

LRESULT CALLBACK CJobList::FloatingFrameProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both properties are read before the switch, because WM_NCDESTROY removes them and old is
    // still needed for the last line.
    WNDPROC old = reinterpret_cast<WNDPROC>(::GetPropA(w, kOldProcProp));
    CJobList* strip = static_cast<CJobList*>(::GetPropA(w, kStripProp));
    CWnd* mainFrame = AfxGetMainWnd();
    // The main frame can be hooked while the strip is docked; its messages are then passed on
    // without being acted on.
    const bool isMain = mainFrame && mainFrame->m_hWnd == w;
    if (strip && strip->m_hWnd && !isMain) {
        switch (message) {
        case WM_EXITSIZEMOVE: {
            strip->m_liveResize = false;
            RECT r;
            ::GetWindowRect(w, &r);
            // MoveWindow takes a child's place in its parent's coordinates, while GetWindowRect
            // gave screen ones.
            if (HWND parent = ::GetParent(w)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            // While this is set, CalcFixedLayout snaps the strip to whole cells. RecalcLayout
            // leads to that method, so the flag has to span both calls.
            strip->m_selfResize = true;
            ::MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            if (CFrameWnd* f = strip->GetParentFrame()) f->RecalcLayout();
            strip->m_selfResize = false;
            break;
        }
        case WM_ENTERSIZEMOVE:
            strip->m_liveResize = true;
            break;
        case WM_SIZE:
            // Sizes under one cell pitch, 142 by 114, are not remembered, so a minimised frame
            // does not overwrite the last usable floating size.
            if (LOWORD(lParam) >= kPitchX && HIWORD(lParam) >= kPitchY && strip->m_floating) {
                const int border = ::GetSystemMetrics(SM_CXBORDER);
                strip->m_floatWidth = LOWORD(lParam) + 2 * border;
                strip->m_floatHeight = HIWORD(lParam) + 2 * border;
            }
            break;
        case WM_NCLBUTTONDOWN:
            // OnSize reads this mark to go by the size it is given, and then clears it.
            if (wParam == HTSYSMENU) strip->m_restoreSize = 1;
            break;
        case WM_NCDESTROY:
            ::RemovePropA(w, kStripProp);
            ::RemovePropA(w, kOldProcProp);
            // The saved procedure goes back while the window still exists; the message itself
            // still reaches it through the call below.
            if (old) ::SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
            break;
        default:
            break;
        }
    }
    // This also serves a window whose strip is gone: its strip property is missing, but the saved
    // procedure still gets the messages.
    return old ? ::CallWindowProcA(old, w, message, wParam, lParam) : ::DefWindowProcA(w, message, wParam, lParam);
}

CSize CJobList::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    const int s = ::GetSystemMetrics(SM_CXVSCROLL), hs = ::GetSystemMetrics(SM_CYHSCROLL);
    // Repeated at each layout, because docking and floating give the strip a different parent to
    // watch.
    HookFrameProc();
    // 32767 tells the framework to stretch that side as far as the space allows; the other side
    // keeps the size the template gave at creation.
    if (stretch)
        return horizontal ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
    CRect borders = GetBorders();
    if (IsFloating()) {
        Size f;
        // After a live resize the client area decides the grid; a side of 0 falls back to the
        // remembered floating size.
        if (m_selfResize) {
            RECT c{};
            ::GetClientRect(m_hWnd, &c);
            Layout l = FloatingSnap(c.right, c.bottom, Size{m_floatWidth, m_floatHeight}, hs);
            m_rows = l.grid.rows;
            m_columns = l.grid.columns;
            f = l.size;
            m_floatWidth = f.cx;
            m_floatHeight = f.cy;
        } else if (!m_floatLaidOut) {
            // The flags change before OnSize runs: MakeItems places the cells by m_floating, and a
            // nested layout pass would find this step done.
            m_floatLaidOut = true;
            m_floating = 1;
            f = FloatingSizeOf(Grid{std::max(m_rows, 1), std::max(m_columns, 1)}, hs);
            m_floatWidth = f.cx;
            m_floatHeight = f.cy;
            // Docked and floating cells sit at different offsets, so the buttons are made anew
            // even if the grid is unchanged.
            m_forceRelayout = 1;
            OnSize(SIZE_RESTORED, f.cx, f.cy);
        } else {
            f = Size{m_floatWidth, m_floatHeight};
        }
        return CSize(f.cx, f.cy);
    }
    // Docked: the space the frame's client leaves (the parent's client without a frame).
    RECT avail{};
    CWnd* frame = GetParentFrame();
    HWND from = frame ? frame->m_hWnd : ::GetParent(m_hWnd);
    if (from) ::GetClientRect(from, &avail);
    Layout l = DockedLayout(avail.right - avail.left, avail.bottom - avail.top, horizontal != FALSE, s);
    // The first docked layout after floating makes the same switch in the other direction. OnSize
    // gets the size without the borders, which are added on return.
    if (m_floatLaidOut) {
        m_floatLaidOut = false;
        m_floating = 0;
        m_forceRelayout = 1;
        OnSize(SIZE_RESTORED, l.size.cx, l.size.cy);
    }
    return CSize(l.size.cx + borders.left + borders.right, l.size.cy + borders.top + borders.bottom);
}

CSize CJobList::CalcDynamicLayout(int, DWORD mode)
{
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

void CJobList::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    UpdateDialogControls(target, disableIfNoHandler);
}

void CJobList::PlaceScrollBar(int cx, int cy)
{
    HWND bar = ::GetDlgItem(m_hWnd, kJobListScrollBar);
    if (!bar) return;
    const int s = ::GetSystemMetrics(SM_CXVSCROLL);
    ::MoveWindow(bar, cx - s - ::GetSystemMetrics(SM_CXBORDER), 0, s, cy, TRUE);
    ::ShowWindow(bar, SW_SHOWNA);
}

void CJobList::DestroyItem(int slot)
{
    // slot has to be from 0 to 127. Clearing the entry matters, as loops such as the one in
    // RefreshItemStates stop at the first null.
    if (m_items[slot]) ::DestroyWindow(m_items[slot]);
    m_items[slot] = nullptr;
}

void CJobList::MakeItems(int cx, int cy)
{
    const int s = ::GetSystemMetrics(SM_CXVSCROLL);
    CellPlan plan = PlanCells(cx, cy);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    for (int r = 0; r < plan.rows; ++r) {
        for (int c = 0; c < plan.columns; ++c) {
            // The index counts by m_columns, which OnSize sets before calling: with one column,
            // row 2 is slot 2; with one row, column 2 is slot 2.
            const int slot = r * m_columns + c;
            if (slot >= kSlotCount) continue;
            Rect cell = CellRect(r, c, cx, cy, m_floating != 0, s);
            // A button left in the slot goes first, so a slot has at most one window and an id
            // names one button.
            DestroyItem(slot);
            HWND item = ::CreateWindowExA(0, "CCBtn", kItemProperties, kItemStyle, cell.left, cell.top,
                                          m_cellWidth, m_cellHeight, m_hWnd,
                                          reinterpret_cast<HMENU>(intptr_t(kFirstItemId + slot)),
                                          ProgramModule(), nullptr);
            m_items[slot] = item;
            if (!item) continue;
            ::SendMessageA(item, kButtonSetAttr, kColourSelectedState, LPARAM(m_selectedColour));
            ::SendMessageA(item, kButtonSetAttr, kColourDefaultState, LPARAM(m_defaultColour));
            ::SendMessageA(item, kButtonSetAttr, kImageBorrowed, reinterpret_cast<LPARAM>(m_defaultThumbnail));
            if (font) ::SendMessageA(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        }
    }
}

void CJobList::OnSize(UINT type, int cx, int cy)
{
    // A size of 0 by 0 gives a grid of 1 by 1, while PlanCells then plans no cell, so no button is
    // created.
    if (cx < m_cellWidth || (m_restoreSize && cy < m_cellHeight)) cx = cy = 0;
    if (m_floating && !m_liveResize && cx && cy) {
        m_floatWidth = cx;
        m_floatHeight = cy;
    }
    CControlBar::OnSize(type, cx, cy);
    if (!m_liveResize) PlaceScrollBar(cx, cy);
    // After a move beyond 32,000 the strip is put back at -1, -1; the move message this causes
    // renews the remembered position in OnMove.
    if (m_lastMoveX > 32000 || m_lastMoveY > 32000) {
        RECT c;
        ::GetClientRect(m_hWnd, &c);
        const int w = m_restoreSize ? cx : c.right, h = m_restoreSize ? cy : c.bottom;
        ::SetWindowPos(m_hWnd, nullptr, -1, -1, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_restoreSize = 0;
    Grid g = GridForClient(cx, cy);
    m_rows = g.rows;
    m_columns = g.columns;
    // The costly part runs for a new grid outside a live resize, on demand, or while there is no
    // first button. Dragging a frame edge therefore updates m_rows and m_columns but normally
    // leaves the buttons as they are.
    if ((!(g == m_laidOut) && !m_liveResize) || m_forceRelayout || !m_items[0]) {
        m_forceRelayout = 0;
        m_laidOut = g;
        if (m_floating) m_horizontal = m_columns > m_rows;
        PlaceScrollBar(cx, cy);
        if (m_engineReady || !m_items[0]) MakeItems(cx, cy);
        // Slots beyond the grid lose their buttons: 3 rows of 1 column keep slots 0 to 2.
        for (int k = m_rows * m_columns; k < kSlotCount; ++k) DestroyItem(k);
        if (m_engineReady) {
            Rebuild(1, 0, 1);
            if (m_liveResize) {
                // A forced relayout during a live resize: the items come back at its end.
                ::ShowWindow(::GetDlgItem(m_hWnd, kJobListScrollBar), SW_HIDE);
                for (int k = 0; k < kSlotCount; ++k) DestroyItem(k);
            }
            RefreshItemStates();
        }
    }
    // Read last, so the steps above worked with the state of the previous layout or the one
    // CalcFixedLayout had set.
    m_floating = IsFloating() ? 1 : 0;
}

void CJobList::OnMove(int x, int y)
{
    CControlBar::OnMove(x, y);
    // SetWindowPos below sends a move message straight back here; the flag ends that second call
    // before it stores a position or moves again.
    if (m_inMove) return;
    m_lastMoveX = x;
    m_lastMoveY = y;
    if (x <= 32000 && y <= 32000 && m_floating) {
        // Floating, the strip keeps to its frame's edge along its one row or column.
        m_inMove = true;
        RECT c;
        ::GetClientRect(m_hWnd, &c);
        if (m_horizontal) ::SetWindowPos(m_hWnd, nullptr, 0, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        else ::SetWindowPos(m_hWnd, nullptr, x, 0, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        m_inMove = false;
    }
}

void CJobList::ComputeLayout()
{
    // The size is worked out from the grid in use, and OnSize is forced to build the buttons again
    // from it.
    Size f = FloatingSizeOf(GridNow(), ::GetSystemMetrics(SM_CYHSCROLL));
    m_floatWidth = f.cx;
    m_floatHeight = f.cy;
    m_forceRelayout = 1;
    OnSize(SIZE_RESTORED, f.cx, f.cy);
}

// Empty, so the control bar's own handling of this message does not run.
void CJobList::OnWindowPosChanging(WINDOWPOS*) {}

// A press on the strip's own surface: docked, the custom dock drag starts. The
// window's default handling comes first, not the control bar's, which would run the
// library's own drag before it.
void CJobList::OnLButtonDown(UINT flags, CPoint point)
{
    CWnd::OnLButtonDown(flags, point);
    if (!m_pDockBar || m_pDockBar->m_bFloating) return;
    CPoint screen = point;
    ClientToScreen(&screen);
    // An installed hook replaces the built-in drag; both get the point in screen coordinates.
    if (g_pfnStripDockDrag) {
        g_pfnStripDockDrag(this, screen);
        return;
    }
    CBarDragContext drag(this);
    drag.TrackDrag(screen);
}

BOOL CJobList::OnEraseBkgnd(CDC* dc)
{
    FillWithFrameBrush(this, dc);
    return TRUE;
}

// ---------------------------------------------------------------- items

void CJobList::SetItemLabel(int slot, CJobAction* action)
{
    if (slot < 0 || slot >= kSlotCount || !m_items[slot]) return;
    std::string label = EmptyLabel();
    if (action) {
        if (m_oemFlags & kOnlineLabels) {
            char path[260] = {};
            CJobAction* named = action;
            if (named->m_lineNumber == 1 && named->m_event) named = named->m_event->FindNextContentAction(named);
            if (named) JobMakeOnlineFileName(0, named, path);
            label = OnlineFileLabel(path);
        } else {
            // A header is labelled as the event's second line, the first after it: for event 3
            // both read 02001.
            label = NumberLabel(action->m_eventId, action->m_lineNumber == 1 ? 2 : action->m_lineNumber);
        }
    }
    ::SetWindowTextA(m_items[slot], label.c_str());
}

void CJobList::SetItemImage(int slot, CJobAction* action, int send)
{
    // slot is not checked here; the caller must pass one with a window.
    HWND item = m_items[slot];
    // A thumbnail is made from the stored image when the line has no bitmap at hand, which is also
    // the case after a button took the last one.
    if (action && action->m_image && !action->m_bitmap) {
        RECT content{};
        if (!::SendMessageA(item, kButtonContentRect, 0, reinterpret_cast<LPARAM>(&content)))
            content = RECT{0, 0, m_cellWidth, m_cellHeight};
        action->m_bitmap = MakeThumbnail(nullptr, action->m_image, content, 0);
    }
    if (action && action->m_bitmap) {
        SendOrPost(item, kButtonSetAttr, kImageBorrowed | kImageHandedOver, reinterpret_cast<LPARAM>(action->m_bitmap), send);
        // The button now owns the bitmap; keeping the handle would leave it with two owners.
        action->m_bitmap = nullptr;
    } else {
        SendOrPost(item, kButtonSetAttr, kImageBorrowed, reinterpret_cast<LPARAM>(m_defaultThumbnail), send);
    }
}

void CJobList::Rebuild(int, int32_t firstLine, int send)
{
    // Messages sent to the buttons could lead back here; a nested call is dropped.
    if (m_rebuilding || !m_hWnd) return;
    m_rebuilding = true;
    const int slot = m_currentSlot, line = m_currentLine, top = m_topLine;
    for (HWND item : m_items)
        if (item && !::IsWindowVisible(item)) ::ShowWindow(item, SW_SHOWNA);
    const int count = JobHostInstalled() ? JobCountLines() : 0;
    int s = 0;
    if (firstLine == 0) {
        for (; s < kSlotCount && s + 1 <= count; ++s) {
            if (!m_items[s]) continue;
            CJobAction* a = ShownAction(m_topLine + s + 1);
            SetItemImage(s, a, send);
            SetItemLabel(s, a);
        }
    } else {
        for (int l = firstLine; l <= count; ++l) {
            s = l - 1 - m_topLine;
            if (s < 0) continue;
            if (s >= kSlotCount) break;
            if (!m_items[s]) continue;
            CJobAction* a = ShownAction(l);
            SetItemImage(s, a, send);
            SetItemLabel(s, a);
        }
        s = std::max(count - m_topLine, 0);
    }
    for (; s < kSlotCount - 1 && m_items[s]; ++s) {
        SetItemImage(s, nullptr, send);
        SetItemLabel(s, nullptr);
    }
    // The position saved at the start is put back, so filling the slots cannot move the view; with
    // send set the highlight is redrawn too.
    m_currentSlot = slot;
    m_currentLine = line;
    m_topLine = top;
    SetTopItem(m_currentSlot, m_topLine, send);
    m_rebuilding = false;
}

HBITMAP CJobList::MakeThumbnail(HBITMAP bitmap, JobBlock dib, const RECT& cell, int keepAspect)
{
    if (bitmap) return bitmap;
    if (!dib || !JobHostInstalled()) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(Job().BlockLock(dib));
    if (!p) return nullptr;
    // From here the paths all run through BlockUnlock below. Data of neither known kind leaves the
    // result null, and the button then gets the default picture.
    const size_t size = Job().BlockSize(dib);
    HBITMAP result = nullptr;
    DibLayout l;
    if (IsBmpFileImage(p, size)) {
        // A whole file image: scaled to the cell less its border, filled or on black.
        const int w = AlignDownTo4(cell.right - cell.left - 4), h = AlignDownTo4(cell.bottom - cell.top - 4);
        result = ConvertToDeviceBitmap(nullptr, p, size, keepAspect ? 0x900000u : 0x800000u, w, h);
    } else if (CheckPackedDib(p, size, &l)) {
        result = BitmapFromDib(p, l, l.width, l.height < 0 ? -l.height : l.height);
    }
    Job().BlockUnlock(dib);
    return result;
}

void CJobList::UpdateItemThumbnail(CJobEvent* event)
{
    if (!event) event = JobFindEventById(m_currentSlot + m_topLine);
    if (!event) return;
    SaveViewPosition();
    CJobAction* layout = nullptr;
    for (CJobAction* a = event->m_firstLine; a; a = a->m_next)
        if (a->m_kind == kLayoutKind) {
            layout = a;
            break;
        }
    const int slot = m_currentSlot - 1;
    if (layout && slot >= 0 && slot < kSlotCount && m_items[slot]) {
        // Redrawing is off while picture and label change, so the button is painted once with
        // both.
        HWND item = m_items[slot];
        if (layout->m_image && !layout->m_bitmap) {
            RECT content{};
            if (!::SendMessageA(item, kButtonContentRect, 0, reinterpret_cast<LPARAM>(&content)))
                content = RECT{0, 0, m_cellWidth, m_cellHeight};
            layout->m_bitmap = MakeThumbnail(nullptr, layout->m_image, content, 0);
        }
        HBITMAP bm = static_cast<HBITMAP>(layout->m_bitmap);
        ::SendMessageA(item, WM_SETREDRAW, FALSE, 0);
        // The control adopts the line's bitmap; the line forgets it.
        if (bm) ::SendMessageA(item, kButtonSetAttr, kImageBorrowed | kImageHandedOver, reinterpret_cast<LPARAM>(bm));
        else ::SendMessageA(item, kButtonSetAttr, kImageBorrowed, reinterpret_cast<LPARAM>(m_defaultThumbnail));
        SetItemLabel(slot, layout);
        ::SendMessageA(item, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(item, nullptr, TRUE);
        ::UpdateWindow(item);
        layout->m_bitmap = nullptr;
    }
    RestoreViewPosition();
}

// ---------------------------------------------------------------- scrolling

void CJobList::SetPos(const Position& p)
{
    m_currentSlot = p.currentSlot;
    m_currentLine = p.currentLine;
    m_topLine = p.topLine;
}

void CJobList::SetPosition(int32_t slot, int32_t top, int32_t current)
{
    m_currentSlot = slot;
    m_topLine = top;
    m_currentLine = current;
}

void CJobList::SetTopItem(int slot, int top, int refresh)
{
    // m_currentLine is left alone, and the highlight follows that, not the slot given here.
    m_currentSlot = slot;
    m_topLine = top;
    if (refresh) RefreshItemStates();
}

void CJobList::SetTopClamped(int top)
{
    // The position is copied out, changed by the shared arithmetic and written back; without a
    // host the job counts as having no lines.
    Position p = Pos();
    joblist::SetTopClamped(p, GridNow(), JobHostInstalled() ? JobCountLines() : 0, top);
    SetPos(p);
}

void CJobList::UpdateScrollBar()
{
    HWND bar = ::GetDlgItem(m_hWnd, kJobListScrollBar);
    if (!bar) return;
    const int range = ScrollRangeMax(JobHostInstalled() ? JobCountLines() : 0, m_rows);
    // The last values set are remembered to spare the control needless updates. A new range makes
    // the stored position invalid, and -1 differs from a real top line, so the position is set
    // again.
    if (range != m_rangeSet) {
        ::SetScrollRange(bar, SB_CTL, 0, range, FALSE);
        m_rangeSet = range;
        m_positionSet = -1;
    }
    if (m_topLine != m_positionSet) {
        ::SetScrollPos(bar, SB_CTL, m_topLine, TRUE);
        m_positionSet = m_topLine;
    }
}

void CJobList::OnVScroll(UINT code, UINT position, CScrollBar*)
{
    Position p = Pos();
    ApplyScroll(p, GridNow(), JobHostInstalled() ? JobCountLines() : 0, int(code), int(position));
    SetPos(p);
    // The test is against what was last drawn here, not against ApplyScroll's answer, so a change
    // made elsewhere is drawn at the next scroll as well.
    if (m_currentSlot != m_drawnSlot || m_topLine != m_drawnTop) {
        Rebuild(1, 0, 1);
        m_drawnSlot = m_currentSlot;
        m_drawnTop = m_topLine;
        UpdateScrollBar();
        RefreshItemStates();
    }
}

void CJobList::FitScrollToCount(int32_t count)
{
    Position p = Pos();
    joblist::FitScrollToCount(p, count);
    SetPos(p);
}

void CJobList::ScrollLineIntoView(int a, int b, int redraw, int rebuild)
{
    Position p = Pos();
    const bool topMoved = joblist::ScrollLineIntoView(p, GridNow(), a, b);
    SetPos(p);
    SetTopItem(m_currentSlot, m_topLine, redraw);
    // When the top line stays, the slots show the same lines as before and moving the highlight is
    // enough.
    if (topMoved && redraw && rebuild) Rebuild(1, 0, 1);
    if (redraw) {
        UpdateScrollBar();
        InvalidateItems();
    }
}

void CJobList::EnsureVisible(int32_t target, int32_t hint, int redraw)
{
    ScrollLineIntoView(target, hint, redraw, 1);
}

void CJobList::InvalidateItems()
{
    for (HWND item : m_items)
        if (item) ::InvalidateRect(item, nullptr, FALSE);
}

void CJobList::RefreshItemStates()
{
    Position p = Pos();
    // The loop ends at the first slot without a button, so it relies on slots being filled from 0
    // without gaps.
    for (int s = 0; s < 100 && m_items[s]; ++s) {
        ::SendMessageA(m_items[s], kButtonStateOp, SlotIsCurrent(p, s) ? kStateSet : kStateClear, 1);
        ::InvalidateRect(m_items[s], nullptr, TRUE);
    }
}

void CJobList::SaveViewPosition()
{
    // There is room for one position: a second save before the restore overwrites the first.
    m_savedSlot = m_currentSlot;
    m_savedLine = m_currentLine;
    m_savedTop = m_topLine;
}

void CJobList::RestoreViewPosition()
{
    m_currentSlot = m_savedSlot;
    m_currentLine = m_savedLine;
    m_topLine = m_savedTop;
}

// ---------------------------------------------------------------- clicks

int CJobList::SelectItem(UINT commandWord, CWnd*)
{
    if (!JobHostInstalled()) return 0;
    JobHost& host = Job();
    // While the run panel runs, the click changes no line; the states are sent again so the
    // buttons show the old one.
    if (host.RunPanelRunning()) {
        RefreshItemStates();
        return 0;
    }
    JobListLinks& links = JobListLinksNow();
    // A command word of 0x54652 gives id 18002, the third button, and code 5.
    const int id = CommandItemId(commandWord), code = CommandCode(commandWord);
    // Code 0 is a click, code 5 below a double-click.
    if (code == 0) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        const int mode = host.AppMode();
        // The page being edited is dealt with before ClickItem, while the current line is still
        // the one being left.
        if (mode == 0) {
            // The edited page goes back into the job, with the speed of its line's
            // frames-and-speed cell as the page's event speed.
            if (CJobAction* page = CurrentTakePage())
                if (CJobCell* speed = page->FindCell(4))
                    host.SetPageEventSpeed(nullptr, double(static_cast<CFramesCell*>(speed)->m_frames));
            host.SendPageEngineCommand(999, 0);
        } else if (links.FxBarVisible()) {
            links.FxDialogCommand(999, 0);
        }
        Position p = Pos();
        ClickItem(p, id, JobCountLines());
        SetPos(p);
        ScrollPaneToLine(m_currentLine);
        FitScrollToCount(JobCountLines() + 1);
        RefreshItemStates();
        CJobAction* page = CurrentTakePage();
        if (!page) {
            host.SendPageEngineCommand(997, 1);
            host.SendPageEngineCommand(999, 1);
        } else {
            host.SendPageEngineCommand(997, 0);  // load the current line's page
        }
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        UpdateScrollBar();
        links.SetFrameTitle();
        ScrollPaneToLine(m_currentLine);
        // Outside mode 0 a live view or preview has the page loaded a second time, after the
        // scroll bar, title and pane have followed the new line.
        if ((links.LiveView() || links.LivePreview()) && mode != 0) {
            host.SendPageEngineCommand(997, 0);
            if (!CurrentTakePage()) host.SendPageEngineCommand(999, 1);
        }
        // Live Preview, or Ctrl and Shift together, cue the page to preview.
        if (links.LivePreview() || CtrlAndShiftHeld()) links.Setup(CurrentTakePage(), 2);
        if (JobPane* pane = host.Pane()) pane->Repaint();
    } else if (code == 5 && id >= kFirstItemId && id <= kLastTakeItemId) {
        links.RunJob(CurrentTakePage(), 3);
        if (HWND item = ItemWindow(id - kFirstItemId)) ::SendMessageA(item, BM_SETCHECK, 1, 0);
    }
    return 0;
}

// The clipboard goes through the sequencer's event bar while the sequencer shows.
namespace {
CRollEventBar* SequencerEventBar()
{
    CRollEventBar* bar = RollEventBar();
    CRollMainDlg* list = RollMainDlg();
    // An object whose window does not exist counts as closed, so both windows have to be there.
    return bar && bar->m_hWnd && list && list->m_hWnd ? bar : nullptr;
}
}  // namespace

void CJobList::OnCut(int refresh)
{
    if (CRollEventBar* bar = SequencerEventBar()) bar->OnCut(nullptr);
    else JobCutSelection(refresh != 0);
}

void CJobList::OnCopy()
{
    if (CRollEventBar* bar = SequencerEventBar()) bar->OnCopy();
    else JobCopySelection();
}

void CJobList::OnPaste()
{
    if (CRollEventBar* bar = SequencerEventBar()) bar->OnPaste();
    else JobPasteSelection();
}

// ---------------------------------------------------------------- adding lines

namespace {
void SelectLine(const CJobAction* a)
{
    if (a) JobSelectAction(a->m_eventId, a->m_lineNumber);
}

CJobAction* FirstLineAfterHeader(const CJobEvent* e)
{
    return e && e->m_firstLine ? e->m_firstLine->m_next : nullptr;
}
}  // namespace

void CJobList::AddLineAfterCurrent(int load, int flush)
{
    // There are three outcomes: on a header line the sequencer's event bar does the adding if it
    // is open, on another line of an event a line is inserted, and otherwise a new event is made.
    if (!JobHostInstalled()) return;
    JobHost& host = Job();
    CJobAction* p = CurrentTakePage();
    if (p && p->m_lineNumber == 1) {
        JobSelectAction(p->m_eventId, 1);
        if (CRollEventBar* bar = SequencerEventBar()) bar->OnAddLine();
        return;
    }
    // A full event takes no more lines: the repeat adds an event after it instead.
    if (p && p->m_lineNumber >= kMaxEventLines && !m_addBarred) {
        SelectLine(p);
        // The flag makes the nested call take the new-event branch and keeps it from entering this
        // one again.
        m_addBarred = true;
        AddLineAfterCurrent(load, flush);
        m_addBarred = false;
        CJobEvent* last = host.FirstEvent();
        while (last && last->m_next) last = last->m_next;
        // An on-line run in its subtitle mode triggers the new event as a subtitle.
        if (g_bOnlineRunFromStrip && last && last->m_firstLine)
            if (CJobCell* trigger = last->m_firstLine->FindCell(23))
                static_cast<CValueCell*>(trigger)->m_value = 3;
        SelectLine(FirstLineAfterHeader(last));
        return;
    }
    if (!m_batch) ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // The argument is 1 when there is no page or its event can no longer be found, else 0.
    if (flush) host.SendPageEngineCommand(999, (!p || !JobFindEventById(p->m_eventId)) ? 1 : 0);
    CJobEvent* e = p ? p->m_event : JobFindEventById(m_currentLine);
    const bool addLine = e && p && p->m_lineNumber != 1 && !m_addBarred;
    SelectLine(p);
    const intptr_t loadArg = load ? 3 : -1;
    if (addLine) {
        e->InsertLine(1, kLayoutKind);
        e->m_savePending = 1;
        // The position advances by one line first, so m_currentLine then names the added line.
        Position pos = Pos();
        StepAfterAddedLine(pos, GridNow());
        SetPos(pos);
        SelectLine(JobActionAtLine(m_currentLine));
        // In a batch the engine is not made to load a page after an inserted line.
        if (!m_batch) {
            host.SendPageEngineCommand(997, loadArg);
            if (flush) host.SendPageEngineCommand(999, 1);
        }
    } else {
        // With the sequencer pane open the pane adds the event, so its rows follow.
        CRollMainDlg* pane = RollMainDlg();
        // A pane object without a window has no rows to keep up, so the event is then added
        // directly to the job.
        if (pane && !pane->m_hWnd) pane = nullptr;
        int32_t id;
        if (e) {
            if (pane) pane->InsertEventAfter(nullptr, e->m_id, 4);
            else JobInsertEventAfter(nullptr, e->m_id, 4, nullptr);
            // The new event takes the id after e's, so event 4 is followed by event 5.
            id = e->m_id + 1;
        } else {
            id = m_currentLine + 1;
            if (pane) pane->PutEvent(nullptr, id, 4);
            else JobPutEvent(nullptr, id, 4);
        }
        JobSelectAction(id, 0);
        // The strip scrolls if the new event has a line after its header; 0 from JobLineOfAction
        // leaves the view as it is.
        if (CJobAction* first = FirstLineAfterHeader(JobFindEventById(id))) {
            const int32_t line = JobLineOfAction(first);
            if (line > 0) EnsureVisible(line, 0, 1);
        }
        host.SendPageEngineCommand(997, loadArg);
        if (flush) host.SendPageEngineCommand(999, 1);
    }
    if (!m_batch) ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}
