// Dragging the strip's items: within the strip to copy, move and overwrite lines,
// and the drop-target query of other windows.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "job/job_action.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "bars/win32/program_channel_bar.h"
#include "hwb32.h"
#include "playout/playout.h"
#include "sequencer/roll_event_bar.h"
#include "tundra32_dialogs.h"

using namespace joblist;

namespace {
// kDragging sits in m_dragFlags for the whole drag, so a nonzero value alone tells the mouse and
// timer handlers that a drag runs. A move drag without Shift holds 1 + 4 = 5.
constexpr int kDragging = 1, kDragShift = 2, kDragMove = 4;
constexpr WPARAM kHitQuery = 11;
const char kInvalidOverwrite[] = "Invalid Overwrite\nSource type not the same as destination.";
const char kEventFull[] =
    "You cannot have more than 1000 items per group header. Add another group header to add more images.";

// Last step time and pointer of the auto-scroll (one drag at a time in the program).
DWORD s_lastStep = 0;
// INT32_MIN is no real pointer position, so the first mouse move is not taken for a repeat of the
// last one.
POINT s_lastPoint = {INT32_MIN, INT32_MIN};


// Walks the line list from m_firstLine, header line included. A null event counts 0.
int EventLineCount(const CJobEvent* e)
{
    int n = 0;
    for (const CJobAction* a = e ? e->m_firstLine : nullptr; a; a = a->m_next) ++n;
    return n;
}

// Null for a null event and for an event without lines; the drop code relies on this to recognise
// a job that has nowhere to put a line.
CJobAction* LastAction(const CJobEvent* e)
{
    CJobAction* a = e ? e->m_firstLine : nullptr;
    while (a && a->m_next) a = a->m_next;
    return a;
}

void Select(const CJobAction* a)
{
    if (a) JobSelectAction(a->m_eventId, a->m_lineNumber);
}

// The target's page, data blocks and thumbnail replaced by copies of the source's.
void CopyContent(CJobAction* target, const CJobAction* source)
{
    target->FreeMainBlock();
    JobHeapFree(target->m_secondBlock);
    JobHeapFree(target->m_thirdBlock);
    target->FreeImage();
    // Each block is duplicated, so both lines own their memory and a move can cut the source
    // afterwards without touching the copy.
    target->m_mainBlock = CJobAction::DuplicateHeapBlock(source->m_mainBlock);
    target->m_secondBlock = CJobAction::DuplicateHeapBlock(source->m_secondBlock);
    target->m_thirdBlock = CJobAction::DuplicateHeapBlock(source->m_thirdBlock);
    target->m_image = CJobAction::DuplicateBlock(source->m_image);
    // The source's bitmap handle is not shared: the target keeps the copied image and starts
    // without a bitmap.
    target->m_bitmap = nullptr;
    target->MainBlockChanged();
    target->m_changed = 1;
}

// The source's label texts, effect and effect variant given to the target.
void CopyNamesAndEffect(CJobAction* target, const CJobAction* source)
{
    if (target == source) return;
    CJobCell* from = source->FindCell(6);
    CJobCell* to = target->FindCell(6);
    // The property number decides the cell's type: 6 is read as a label cell, 2 and 3 as value
    // cells. A cell that either line lacks is skipped and the target keeps what it had there.
    if (from && to) {
        auto* a = static_cast<CLabelCell*>(from);
        auto* b = static_cast<CLabelCell*>(to);
        memcpy(b->m_text, a->m_text, sizeof b->m_text);
        memcpy(b->m_label, a->m_label, sizeof b->m_label);
    }
    for (int property : {2, 3}) {
        CJobCell* f = source->FindCell(property);
        CJobCell* t = target->FindCell(property);
        if (f && t) static_cast<CValueCell*>(t)->m_value = static_cast<CValueCell*>(f)->m_value;
    }
}

constexpr int kScrapBookList = 102;     // the scrap book's item list
constexpr uint32_t kPageRecordSize = 261378;
const char kScrapBookFailed[] = "Error adding layout to scrap book";

// The record a drop onto the scrap book has pending (see JobListPendingScrapRecord).
JobTransferItem* s_pendingScrap = nullptr;

CLabelCell* LabelOf(const CJobAction* a)
{
    return a ? static_cast<CLabelCell*>(a->FindCell(6)) : nullptr;
}

// What lies under a drop point outside the strip's items.
enum class DropTarget { kNone, kScrapBook, kChannelBar, kCgView };

bool IsOrInside(HWND window, HWND of) { return window && of && (window == of || ::IsChild(of, window)); }

// Checks run from the most specific window to the widest: the scrap book's list, the channel bar
// with its buttons and pictures, then the CG view with its children. The strip itself answers
// kNone, which OnLButtonUp takes as the sign to look for a slot.
DropTarget TargetOf(HWND under)
{
    JobListLinks& links = JobListLinksNow();
    if (HWND book = links.ScrapBookWindow()) {
        // The book's item list: the window itself when it is the list, else its child.
        HWND list = ::GetDlgCtrlID(book) == kScrapBookList ? book : ::GetDlgItem(book, kScrapBookList);
        // GetDlgItem gives null when the book has no such list, and WindowFromPoint may give null
        // too; without the test of under, two nulls would count as a hit.
        if (under && under == list) return DropTarget::kScrapBook;
    }
    if (CProgramChannelBar* bar = CProgramChannelBar::Current()) {
        if (under == bar->m_hWnd) return DropTarget::kChannelBar;
        if (under && ::GetParent(under) == bar->m_hWnd) {
            // Three consecutive ids belong to the buttons and three to the pictures. Another
            // control on the bar does not count as the channel bar and falls through to the checks
            // below.
            const int id = ::GetDlgCtrlID(under);
            if ((id >= kChannelButtonFirst && id < kChannelButtonFirst + 3) ||
                (id >= kChannelPictureFirst && id < kChannelPictureFirst + 3))
                return DropTarget::kChannelBar;
        }
    }
    if (IsOrInside(under, links.CgViewWindow())) return DropTarget::kCgView;
    return DropTarget::kNone;
}

// The event bar of the sequencer stops and resumes its updates around a drop; the
// full resume at a drop's end also makes its cutting interactive again.
void HoldEventBar(bool hold, bool full = false)
{
    // Works in application mode 1 alone; in other modes both holding and resuming do nothing. Each
    // hold needs a later resume, since the two flags stay off until then.
    if (!JobHostInstalled() || Job().AppMode() != 1) return;
    if (JobEventBar* bar = Job().EventBar()) {
        bar->SetUpdateFlag(!hold);
        bar->SetRefreshFlag(!hold);
    }
    if (full && !hold)
        if (CRollEventBar* roll = RollEventBar()) roll->m_interactive = 1;
}

// The sequencer pane repaints whole after the strip changed the job: the event bar's
// partial-repaint mark (which keeps the pane to the rows that changed) is cleared.
void ClearEventBarRowMark()
{
    if (!JobHostInstalled()) return;
    if (JobEventBar* bar = Job().EventBar()) bar->SetPartialRepaint(false);
}

// The page engine loads the line's page and stores it back, through the line's send
// hook to the CG view (an animation page also through the FX dialog).
void LoadAndStoreThroughHook(CJobAction* line)
{
    if (!line || !line->m_sendHook || !JobHostInstalled()) return;
    JobListLinks& links = JobListLinksNow();
    HWND view = links.CgViewWindow();
    // Tested before the first command, so the load and the store are both sent to the FX dialog or
    // both left out.
    const bool animation = line->m_mainBlock && Job().PageEventType(line->PageForEngine()) == 4;
    if (animation) links.FxDialogCommand(997, 0);
    line->m_sendHook(view, WM_COMMAND, 997, 0);
    line->m_sendHook(view, WM_COMMAND, 999, 1);
    if (animation) links.FxDialogCommand(999, 1);
}

// Registering the same string gives the same message number throughout the session, so sender and
// receiver need to share just the text. The static keeps it to one registration.
UINT ProgramStripNotify()
{
    static const UINT message = ::RegisterWindowMessageA("PROGRAM_STRIP_NOTIFY");
    return message;
}
}  // namespace

JobTransferItem* JobListPendingScrapRecord() { return s_pendingScrap; }

// Asks a window whether it would take the drop. The answer is 0 for no window, for a window of
// another process, and when the message fails or times out; a nonzero answer is the window's own.
LRESULT CJobList::QueryDropTarget(HWND window, POINT screen)
{
    if (!window) return 0;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // The message carries a pointer to a local array, which means something only in this process's
    // address space.
    if (process != ::GetCurrentProcessId()) return 0;
    // The window, then the screen x and y, then four zeros. Window handles carry 32 significant
    // bits, so the cast loses nothing in a 64-bit build.
    int32_t record[7] = {int32_t(reinterpret_cast<intptr_t>(window)), screen.x, screen.y, 0, 0, 0, 0};
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutA(window, ProgramStripNotify(), kHitQuery, reinterpret_cast<LPARAM>(record),
                               SMTO_ABORTIFHUNG, 1000, &answer))
        return 0;
    return LRESULT(answer);
}

// The rectangle comes back in the strip's client coordinates, the ones the hit tests compare with.
// On false, r is left as it was, so a caller must not read it then.
bool CJobList::ItemRect(int slot, RECT* r) const
{
    if (slot < 0 || slot >= kSlotCount || !m_items[slot]) return false;
    ::GetWindowRect(m_items[slot], r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2);
    return true;
}

void CJobList::OnItemDragNotify(UINT id, UINT code)
{
    if ((code == 15 || code == 0x400F) && IsItemId(int(id))) BeginItemDrag(int(id));
}

// Shift does not change the cursor: picture 1 stands for a move, picture 0 for a copy.
void CJobList::SetDragCursor(int flags)
{
    ::SetCursor(m_cursors[(flags & kDragMove) ? 1 : 0]);
}

void CJobList::BeginItemDrag(int id)
{
    // The keys are read once, here. Pressing or releasing Ctrl later in the drag does not turn a
    // copy into a move or back.
    m_dragFlags = kDragging | ((::GetKeyState(VK_SHIFT) & 0x8000) ? kDragShift : 0) |
                  ((::GetKeyState(VK_CONTROL) & 0x8000) ? kDragMove : 0);
    SetDragCursor(m_dragFlags);
    ::SetCapture(m_hWnd);
    // Saved before the current slot and line are overwritten below, so that RestoreDragStart can
    // bring the view and selection back after a refused or ineffective drop.
    m_dragTop = m_topLine;
    m_dragSlot = m_currentSlot;
    m_dragLine = m_currentLine;
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    if (JobHostInstalled()) Job().SendPageEngineCommand(999, 0);  // store the page edited so far
    // m_currentSlot counts from 1 while m_items counts from 0. The third item, id kFirstItemId +
    // 2, gives slot 3; with m_topLine at 10 the dragged line is 13.
    m_currentSlot = id - (kFirstItemId - 1);
    m_currentLine = m_currentSlot + m_topLine;
    // A release before the mouse has moved then counts as a drop of the line on itself, which
    // OnLButtonUp leaves without effect.
    m_dropZone = kZoneOn;
}

// Takes screen coordinates and just answers the zone; the slot is worked out separately by
// SlotFromPoint at the drop. A point away from the strip, its items and its parent gives kZoneOn.
int CJobList::HitTestDropZone(int x, int y)
{
    POINT screen{x, y}, p = screen;
    ::ScreenToClient(m_hWnd, &p);
    HWND under = ::WindowFromPoint(screen);
    RECT r;
    // Stops at the first empty slot, so items have to fill the slots from 0 without holes.
    for (int s = 0; s < kSlotCount && m_items[s]; ++s) {
        ItemRect(s, &r);
        if (under == m_items[s] || (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom))
            return ZoneOverItem(Rect{r.left, r.top, r.right, r.bottom}, m_columns, p.x, p.y);
    }
    if (under == m_hWnd || under == ::GetParent(m_hWnd)) {
        Rect items[kSlotCount];
        int n = 0;
        for (; n < kSlotCount && ItemRect(n, &r); ++n) items[n] = Rect{r.left, r.top, r.right, r.bottom};
        RECT c;
        ::GetClientRect(m_hWnd, &c);
        const int columns = std::max(m_columns, 1);
        // Index of the first item in the last row: 7 items in 3 columns give 6 / 3 * 3 = 6, and 6
        // items give 5 / 3 * 3 = 3. The max above keeps the division from meeting zero columns.
        const int lastRowFirst = n > 0 ? (n - 1) / columns * columns : 0;
        return ZoneBetweenItems(items, n, m_columns, lastRowFirst, Rect{c.left, c.top, c.right, c.bottom}, p.x, p.y);
    }
    return kZoneOn;
}

// Takes the point in client coordinates and hands it back in screen coordinates, which the caller
// depends on. The answer is a slot counted from 1, or 0 for no hit. A hit also becomes
// m_currentSlot; without one the old value stays.
int CJobList::SlotFromPoint(POINT* point, int* slotOut, int zone)
{
    ::ClientToScreen(m_hWnd, point);
    POINT p = *point;
    ::ScreenToClient(m_hWnd, &p);
    int answer = 0;
    RECT r;
    if (::WindowFromPoint(*point)) {
        for (int s = 0; s < kSlotCount && !answer; ++s) {
            if (!ItemRect(s, &r)) continue;
            const bool on = ::WindowFromPoint(*point) == m_items[s] ||
                            (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom);
            // In a gap the zone picks the neighbour: before the item at index 3, "after" or
            // "right" answers 3, the item in front, and other zones answer 4. With several columns
            // a gap lies left of an item in its row, with one column above the item.
            if (on) {
                answer = s + 1;
            } else if (m_columns > 1 ? (p.y >= r.top && p.y < r.bottom && p.x < r.left) : p.y < r.top) {
                // In the gap before this item: "after" belongs to the item before it.
                answer = (zone == kZoneAfter || zone == kZoneRight) && s > 0 ? s : s + 1;
            }
        }
    }
    if (!answer) {
        RECT first, last;
        int lastSlot = -1;
        for (int s = 0; s < kSlotCount && m_items[s]; ++s) lastSlot = s;
        // With several columns a point above the first item lies in no row and so gets no answer
        // from the loop; it goes to the first slot.
        if (lastSlot >= 0 && ItemRect(0, &first) && p.y < first.top) {
            answer = 1;
        } else if (lastSlot >= 0 && zone == kZoneAfter && ItemRect(lastSlot, &last) && p.y >= last.bottom &&
                   p.x >= last.left && p.x < last.right) {
            answer = kSlotCount;  // past every item: appended at the job's end
            RECT c;
            ::GetClientRect(m_hWnd, &c);
            // Below the client area the point is pulled to one pixel under the last item, for
            // example to y 401 when that item ends at 400. OnLButtonUp tests the returned point
            // against the strip's window, and the original one would count as outside.
            if (p.y >= c.bottom) {
                POINT moved{p.x, last.bottom + 1};
                ::ClientToScreen(m_hWnd, &moved);
                *point = moved;
            }
        }
    }
    if (answer) m_currentSlot = answer;
    if (slotOut) *slotOut = answer;
    return answer;
}

// -1 means that no timer runs, so calling this again does no harm.
void CJobList::KillScrollTimer()
{
    if (m_scrollTimer != -1 && m_hWnd) ::KillTimer(m_hWnd, UINT_PTR(m_scrollTimer));
    m_scrollTimer = -1;
}

int CJobList::TrackAutoScroll(POINT screen)
{
    // Windows can send mouse moves without movement. Ignoring them keeps the running timer from
    // being replaced and s_lastStep from being reset.
    if (screen.x == s_lastPoint.x && screen.y == s_lastPoint.y) return 1;
    s_lastPoint = screen;
    HWND under = ::WindowFromPoint(screen);
    int over = under == m_hWnd ? 1 : 0;
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    RECT r;
    for (int s = 0; s < kSlotCount && !over; ++s) {
        if (!m_items[s]) continue;
        if (under == m_items[s]) over = 1;
        else if (under == ::GetParent(m_hWnd) && ItemRect(s, &r) && p.x >= r.left && p.x < r.right && p.y >= r.top &&
                 p.y < r.bottom)
            over = 1;
    }
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    if (screen.x >= w.left && screen.x <= w.right - ::GetSystemMetrics(SM_CYHSCROLL) + 2) {
        // Distance of the pointer beyond the strip's edge, 0 between them. For a strip from 100 to
        // 500, y 90 gives 10 and y 530 gives 30.
        const int d = screen.y < w.top ? w.top - screen.y : screen.y > w.bottom ? screen.y - w.bottom : 0;
        if (d > 0) {
            // The period depends on the distance, so each new pointer position outside the strip
            // replaces the timer. Ids 1 to 15 are tried until one is granted; if none is,
            // m_scrollTimer stays -1 and nothing scrolls.
            KillScrollTimer();
            for (int id = 1; id <= 15; ++id)
                if (::SetTimer(m_hWnd, UINT_PTR(id), UINT(AutoScrollPeriod(d)), nullptr)) {
                    m_scrollTimer = id;
                    break;
                }
            // Clearing the last step time makes the elapsed-time test in OnTimer pass, so the
            // direct call below scrolls at once and does not wait for the first tick.
            s_lastStep = 0;
            if (m_scrollTimer != -1) OnTimer(UINT_PTR(m_scrollTimer));
        } else {
            KillScrollTimer();
        }
    }
    return over;
}

void CJobList::OnTimer(UINT_PTR id)
{
    // Timers other than the drag's own, and ticks arriving after the drag has ended, belong to the
    // base class.
    if (int(id) != m_scrollTimer || !m_dragFlags) {
        CControlBar::OnTimer(id);
        return;
    }
    POINT pt;
    ::GetCursorPos(&pt);
    // Held over a channel picture of the program channel bar: that channel is chosen.
    if (CProgramChannelBar* bar = CProgramChannelBar::Current()) {
        if (::WindowFromPoint(pt) == bar->m_hWnd) return;
        for (int k = 0; k < bar->ChannelCount(); ++k) {
            RECT r;
            HWND picture = ::GetDlgItem(bar->m_hWnd, kChannelPictureFirst + k);
            if (picture && ::GetWindowRect(picture, &r) && ::PtInRect(&r, pt)) {
                bar->UpdateChannelButtons(kChannelButtonFirst + k);
                return;
            }
        }
    }
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    if (pt.x >= w.left && pt.x <= w.right && (pt.y < w.top || pt.y > w.bottom)) {
        const bool up = pt.y < w.top;
        const int d = up ? w.top - pt.y : pt.y - w.bottom;
        const DWORD now = ::GetTickCount();
        if (now - s_lastStep >= DWORD(AutoScrollPeriod(d))) {
            // The scroll position is taken out as a value, stepped and written back; without
            // SetPos the step would be lost. Without a job host the step sees 0 lines.
            Position p = Pos();
            AutoScrollStep(p, GridNow(), JobHostInstalled() ? JobCountLines() : 0, up);
            SetPos(p);
        }
        UpdateScrollBar();
        // Redrawing was switched off when the drag began, so it is switched on again before the
        // repaint; otherwise the scrolled lines would not appear.
        Rebuild(1, m_topLine, 1);
        ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
        s_lastStep = now;
    }
}

void CJobList::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_dragFlags) {
        CControlBar::OnMouseMove(flags, point);
        return;
    }
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    // The capture taken in BeginItemDrag keeps the moves coming while the pointer is outside the
    // strip, and auto-scroll needs exactly those.
    TrackAutoScroll(screen);
    HWND under = ::WindowFromPoint(screen);
    if (under && (under == m_hWnd || ::IsChild(m_hWnd, under) || under == ::GetParent(m_hWnd))) {
        m_dropZone = HitTestDropZone(screen.x, screen.y);
        // Indexed by the drop zone: a zone of value 2 shows m_cursors[6], value 3 m_cursors[5].
        // kZoneOn bypasses the table and shows the copy or move cursor.
        static const int zoneCursor[6] = {0, 0, 6, 5, 7, 8};
        if (m_dropZone == kZoneOn) SetDragCursor(m_dragFlags);
        else ::SetCursor(m_cursors[zoneCursor[m_dropZone]]);
        return;
    }
    const DropTarget target = TargetOf(under);
    // The two targets known here come first, so no message is sent for them. Other windows, the
    // channel bar included, decide by their answer, first the window itself and then its parent.
    const bool accepts = target == DropTarget::kScrapBook || target == DropTarget::kCgView ||
                         QueryDropTarget(under, screen) || (under && QueryDropTarget(::GetParent(under), screen));
    if (accepts) SetDragCursor(m_dragFlags);
    else ::SetCursor(::LoadCursorA(nullptr, IDC_NO));
}

// Clearing m_dragFlags also forgets whether the drop was a move, so it has to come after the steps
// that read that bit, such as NumberDroppedLine.
void CJobList::EndDrag()
{
    m_dragFlags = 0;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

// The common end of a drop. The event bar resumes in mode 1 and the editor bar gets the focus in
// mode 0, so at most one of the two steps takes effect.
void CJobList::CloseDrop()
{
    EndDrag();
    HoldEventBar(false, true);
    if (JobHostInstalled() && Job().AppMode() == 0) JobListLinksNow().FocusCgEditorBar();
    Rebuild(1, 0, 1);
    if (JobHostInstalled() && Job().RunPanelExists()) Job().RunPanelReload();
}

void CJobList::RestoreDragStart()
{
    m_currentSlot = m_dragSlot;
    m_currentLine = m_dragLine;
    m_topLine = m_dragTop;
}

// The source's page goes to the scrap book as a page item named by its label.
void CJobList::DropOnScrapBook(CJobAction* source)
{
    // Needs an open book and a line with both page and thumbnail; otherwise nothing is added and
    // no message appears.
    if (!JobListLinksNow().ScrapBookWindow() || !source->m_mainBlock || !source->m_image) return;
    JobHost& host = Job();
    ScrapbookItem item{};
    item.kind = SB_KIND_PAGE;
    SB_ItemSetBlock(&item, SB_SLOT_PAGE_ADDRESS, source->m_mainBlock);
    item.pageSize = kPageRecordSize;
    if (source->m_bitmap) SB_ItemSetBlock(&item, SB_SLOT_BITMAP, source->m_bitmap);
    else SB_ItemSetBlock(&item, SB_SLOT_PREVIEW, source->m_image);
    if (CLabelCell* label = LabelOf(source)) {
        const size_t n = strnlen(label->m_text, sizeof item.name - 1);
        memcpy(item.name, label->m_text, n);
        item.name[n] = 0;
    }
    // While the engine hands the page over, the job's callbacks deliver into the
    // pending record.
    JobTransferItem pending{};
    // The callbacks reach this local record through the global pointer, so the pointer must be
    // cleared before the function returns.
    s_pendingScrap = &pending;
    CJobAction* previous = CallbackTargetLine;
    CallbackTargetLine = source;
    host.SendPageEngineCommand(997, 0);
    host.SendPageEngineCommand(886, 1);
    CallbackTargetLine = previous;
    if (pending.transferBlock) {
        // The delivered block changes owner from the pending record to the item; clearing the
        // field keeps a single owner, and it is freed once below.
        SB_ItemSetBlock(&item, SB_SLOT_IMAGE, pending.transferBlock);
        pending.transferBlock = nullptr;
    }
    if (!SB_Add(&item)) TundraAskBox(m_hWnd, kScrapBookFailed, "Debug", MB_OK);
    // The line's own page, bitmap and thumbnail were lent; the delivered block goes.
    SB_ItemTakeBlock(&item, SB_SLOT_PAGE_ADDRESS);
    // Taken back out whether or not the add succeeded, because these blocks still belong to the
    // source line.
    SB_ItemTakeBlock(&item, SB_SLOT_BITMAP);
    SB_ItemTakeBlock(&item, SB_SLOT_PREVIEW);
    if (void* delivered = SB_ItemTakeBlock(&item, SB_SLOT_IMAGE)) ::GlobalFree(static_cast<HGLOBAL>(delivered));
    for (JobBlock b : {pending.sourceImage, pending.thumbnail})
        if (b) host.BlockFree(b);
    s_pendingScrap = nullptr;
}

// The source goes to air (or is cued) on the output channel whose button lies under
// the point.
void CJobList::DropOnChannelBar(CJobAction* source, POINT screen)
{
    CProgramChannelBar* bar = CProgramChannelBar::Current();
    if (!bar) return;
    int channel = -1;
    // The first channel whose picture or button contains the point wins. A point on the bar beside
    // them ends the function without an effect.
    for (int k = 0; k < bar->ChannelCount() && channel < 0; ++k) {
        for (int id : {kChannelPictureFirst + k, kChannelButtonFirst + k}) {
            RECT r;
            HWND button = ::GetDlgItem(bar->m_hWnd, id);
            if (button && ::GetWindowRect(button, &r) && ::PtInRect(&r, screen)) channel = k;
        }
    }
    if (channel < 0) return;
    // The channel is chosen before OutputMask is read below, so that the mask is taken with the
    // new choice in place.
    bar->UpdateChannelButtons(kChannelButtonFirst + channel);
    JobListLinks& links = JobListLinksNow();
    CJobAction* previous = CallbackTargetLine;
    CallbackTargetLine = source;
    auto* output = static_cast<CValueCell*>(source->FindCell(26));
    const int32_t kept = output ? output->m_value : 0;
    // The line's output setting is lent to the bar's mask for this one take or cue and put back
    // afterwards, so the job keeps its own value.
    if (output) output->m_value = bar->OutputMask();
    if (!g_onlineMode) Job().SendPageEngineCommand(997, 0);
    if (bar->PreviewChecked()) links.Setup(source, 3);
    else links.RunJob(source, 3);
    if (output) output->m_value = kept;
    CallbackTargetLine = previous;
}

void CJobList::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_dragFlags) {
        CControlBar::OnLButtonUp(flags, point);
        Rebuild(1, 0, 1);
        if (JobHostInstalled() && Job().RunPanelExists()) Job().RunPanelReload();
        return;
    }
    if (!JobHostInstalled()) {
        ::ReleaseCapture();
        EndDrag();
        return;
    }
    JobHost& host = Job();
    JobListLinks& links = JobListLinksNow();
    if (host.VideoProcessorVersion() == 5200 && g_onlineMode) links.SaveOnlineFiles();
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    KillScrollTimer();
    ::ReleaseCapture();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));

    const int sourceLine = m_currentLine;
    CJobAction* source = JobActionAtLine(sourceLine);
    // A dragged line that is no content, such as a group header, is replaced by a content line of
    // its event; with none there, the drag just ends.
    if (source && !IsContentKind(source->m_kind) && source->m_event)
        source = source->m_event->FindNextContentAction(nullptr);
    if (!source) {
        EndDrag();
        return;
    }
    POINT p{point.x, point.y};
    POINT screen = p;
    ::ClientToScreen(m_hWnd, &screen);
    HWND under = ::WindowFromPoint(screen);
    DropTarget target = TargetOf(under);
    if (target == DropTarget::kCgView) m_dropZone = kZoneOn;
    if (target == DropTarget::kNone) {
        SlotFromPoint(&p, nullptr, m_dropZone);  // p is now in screen coordinates
        screen = p;
        m_currentLine = m_currentSlot + m_topLine;
    }
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    const bool inStrip = ::PtInRect(&w, screen) != 0;
    // Three cases leave the job's lines alone: a target outside the strip, a point outside the
    // strip, and a line dropped on itself.
    if (target != DropTarget::kNone || !inStrip || (m_dropZone == kZoneOn && m_currentLine == sourceLine)) {
        if (target == DropTarget::kCgView) {
            Select(source);
            const int32_t line = JobLineOfAction(source);
            if (line > 0) EnsureVisible(line - m_topLine, m_topLine, 1);
            ScrollPaneToSource(source);
            host.SendPageEngineCommand(997, 0);  // the source's page opens for editing
            EndDrag();
            if (host.AppMode() == 0) links.FocusCgEditorBar();
            HoldEventBar(false, true);
            return;
        }
        if (target == DropTarget::kScrapBook) DropOnScrapBook(source);
        else if (target == DropTarget::kChannelBar) DropOnChannelBar(source, screen);
        // The view and selection from before the drag return first, so a drop elsewhere does not
        // move the operator's place in the job. After a drop on a real target the page engine also
        // loads a page again.
        RestoreDragStart();
        Select(JobActionAtLine(m_currentLine));
        EnsureVisible(m_currentLine, 0, 1);
        ScrollPaneToSource(JobActionAtLine(m_currentLine));
        if (target != DropTarget::kNone) host.SendPageEngineCommand(997, 0);
        CloseDrop();
        return;
    }
    // From here on each way out resumes the event bar, through refuse or CloseDrop. A new early
    // return has to do the same, or the bar stays frozen.
    HoldEventBar(true);
    auto refuse = [&](const char* text) {
        host.ShowMessage(text);
        RestoreDragStart();
        JobSelectAction(m_currentLine, 0);
        EndDrag();
        HoldEventBar(false);
        Rebuild(1, 0, 1);
    };
    CJobAction* dest = JobActionAtLine(m_currentLine);
    CJobAction* made = nullptr;
    bool inserted = false, newEvent = false;
    int zone = m_dropZone;
    if (zone == kZoneOn && dest) {
        // A group header cannot be overwritten; the drop goes to the content line after it, and
        // the kinds are compared with that line.
        if (dest->m_lineNumber == 1 && dest->m_event) dest = dest->m_event->FindNextContentAction(dest);
        if (!dest || dest->m_kind != source->m_kind) {
            refuse(kInvalidOverwrite);
            return;
        }
        CopyContent(dest, source);
        CopyNamesAndEffect(dest, source);
        made = dest;
    } else {
        if (!dest || ((zone == kZoneAfter || zone == kZoneRight) && dest->m_event && !dest->m_event->m_expanded)) {
            CJobEvent* e = dest ? dest->m_event : nullptr;
            if (!e) {
                e = host.FirstEvent();
                while (e && e->m_next) e = e->m_next;
            }
            dest = LastAction(e);
            zone = kZoneAfter;
        }
        if (!dest) {
            // An empty job: an event of the source's kind of event holds the copy.
            const int type = source->m_kind == 12 ? 9 : source->m_kind == 13 ? 10 : 4;
            FitScrollToCount(JobCountLines() + 1);
            JobPane* pane = host.Pane();
            CJobEvent* e = pane ? pane->PutEvent(nullptr, JobCountEvents() + 1, type)
                                : JobPutEvent(nullptr, JobCountEvents() + 1, type);
            dest = e ? LastAction(e) : nullptr;
            zone = kZoneOn;
            newEvent = true;
        }
        if (!dest || !dest->m_event) {
            CloseDrop();
            return;
        }
        CJobEvent* e = dest->m_event;
        // The limit is tested before a line is inserted. kZoneOn here means an event just made for
        // this drop, which needs no test.
        if (zone != kZoneOn && EventLineCount(e) >= kMaxEventLines) {
            refuse(kEventFull);
            return;
        }
        // Steps off the header when a line follows it, so that inserting "before" does not put the
        // copy above the header.
        if (dest->m_lineNumber == 1 && dest->m_next) dest = dest->m_next;
        // InsertLine gets a direction and a kind but no line, so dest is made the selected line
        // first.
        Select(dest);
        if (zone == kZoneOn) {
            // A new event may bring its own content line, which is then filled; one that has just
            // the header gets a line inserted.
            made = dest->m_lineNumber == 1 ? e->InsertLine(1, source->m_kind) : dest;
        } else {
            made = e->InsertLine((zone == kZoneAfter || zone == kZoneRight) ? 1 : -1, source->m_kind);
            inserted = true;
        }
        e->m_savePending = 1;
        // A collapsed event is opened so that the new line can be seen, and the header's cell 11
        // is set to agree with it.
        if (!e->m_expanded) {
            e->m_expanded = 1;
            if (CJobCell* expand = e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
                static_cast<CValueCell*>(expand)->m_value = 1;
        }
        if (made) {
            CopyContent(made, source);
            NumberDroppedLine(made, source, newEvent && made->m_lineNumber == 2);
            CopyNamesAndEffect(made, source);
            if (made->m_mainBlock) {
                CJobAction* previous = CallbackTargetLine;
                CallbackTargetLine = made;
                host.SetPageEventType(made->PageForEngine(), host.PageEventType(made->PageForEngine()));
                CallbackTargetLine = previous;
            }
        }
    }
    const bool move = (m_dragFlags & kDragMove) != 0;
    if (made) {
        FinishDroppedLine(made, move && inserted);
        // A move: the source goes once its copy is in place.
        if (move && made != source) {
            // Cutting can renumber lines, so the copy is remembered by event and line number and
            // looked up again, not reached through the old pointer.
            const int eventId = made->m_eventId, lineNumber = made->m_lineNumber;
            const bool sameEventAfter = source->m_event == made->m_event && source->m_lineNumber < lineNumber;
            Select(source);
            const int32_t sourceAt = JobLineOfAction(source);
            if (sourceAt > 0) EnsureVisible(sourceAt, 0, 0);
            // The cut works on the selection, which is why the source was selected first. If it
            // stood above the copy in the same event, the copy moves up by one: source 3 and copy
            // 7 leave the copy at 6, while source 8 leaves it at 7.
            OnCut(0);
            const int32_t kept = sameEventAfter ? lineNumber - 1 : lineNumber;
            if (CJobAction* now = JobFindAction(eventId, kept)) FinishDroppedLine(now, false);
        }
    }
    CloseDrop();
}

// A dropped line's job number: a new event's first line gets a fresh one; the number
// text is the source's number for a move, the line's own otherwise, shown as set.
void CJobList::NumberDroppedLine(CJobAction* made, const CJobAction* source, bool firstOfNewEvent)
{
    if (firstOfNewEvent && made->m_event) JobAssignUniqueNumber(made->m_event, made);
    CLabelCell* label = LabelOf(made);
    if (!label) return;
    const bool move = (m_dragFlags & kDragMove) != 0;
    const CLabelCell* from = move ? LabelOf(source) : label;
    if (move && from) label->m_word1 = from->m_word1;
    snprintf(label->m_shortName, sizeof label->m_shortName, "%ld", long(from ? from->m_word1 : label->m_word1));
    label->m_labelEntered = move ? 0 : 1;
}

// After an overwrite or insertion: the page loaded and stored through the line's
// hook (its effect variant kept), the strip rebuilt and the line shown.
void CJobList::FinishDroppedLine(CJobAction* made, bool movedInsert)
{
    // The effect variant is read before the page goes through the hook and written back after it,
    // so the round trip cannot change it.
    auto* variant = static_cast<CValueCell*>(made->FindCell(3));
    const int32_t keptVariant = variant ? variant->m_value : 0;
    if (made->m_sendHook) {
        CJobAction* previous = CallbackTargetLine;
        CallbackTargetLine = made;
        LoadAndStoreThroughHook(made);
        if (movedInsert)
            if (CLabelCell* label = LabelOf(made)) label->m_labelEntered = 0;
        if (variant) variant->m_value = keptVariant;
        CallbackTargetLine = previous;
    }
    // The strip is rebuilt before the line is selected and scrolled to, so that its position is
    // worked out on the new set of lines.
    Rebuild(1, 0, 1);
    Select(made);
    const int32_t line = JobLineOfAction(made);
    if (line > 0) EnsureVisible(line, 0, 1);
    ScrollPaneToSource(made);
    ClearEventBarRowMark();
    if (JobHostInstalled())
        if (JobPane* pane = Job().Pane()) pane->Repaint();
}

void CJobList::ScrollPaneToSource(CJobAction* line)
{
    if (!line || !JobHostInstalled()) return;
    if (JobPane* pane = Job().Pane()) pane->ScrollToLine(line);
}
