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

using namespace joblist;

namespace {
constexpr int kDragging = 1, kDragShift = 2, kDragMove = 4;
constexpr WPARAM kHitQuery = 11;
const char kInvalidOverwrite[] = "Invalid Overwrite\nSource type not the same as destination.";
const char kEventFull[] =
    "You cannot have more than 1000 items per group header. Add another group header to add more images.";

// Last step time and pointer of the auto-scroll (one drag at a time in the program).
DWORD s_lastStep = 0;
POINT s_lastPoint = {INT32_MIN, INT32_MIN};


int EventLineCount(const CJobEvent* e)
{
    int n = 0;
    for (const CJobAction* a = e ? e->m_firstLine : nullptr; a; a = a->m_next) ++n;
    return n;
}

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
    target->m_mainBlock = CJobAction::DuplicateHeapBlock(source->m_mainBlock);
    target->m_secondBlock = CJobAction::DuplicateHeapBlock(source->m_secondBlock);
    target->m_thirdBlock = CJobAction::DuplicateHeapBlock(source->m_thirdBlock);
    target->m_image = CJobAction::DuplicateBlock(source->m_image);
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

UINT ProgramStripNotify()
{
    static const UINT message = ::RegisterWindowMessageA("PROGRAM_STRIP_NOTIFY");
    return message;
}
}  // namespace

LRESULT CJobList::QueryDropTarget(HWND window, POINT screen)
{
    if (!window) return 0;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId()) return 0;
    int32_t record[7] = {int32_t(reinterpret_cast<intptr_t>(window)), screen.x, screen.y, 0, 0, 0, 0};
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutA(window, ProgramStripNotify(), kHitQuery, reinterpret_cast<LPARAM>(record),
                               SMTO_ABORTIFHUNG, 1000, &answer))
        return 0;
    return LRESULT(answer);
}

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

void CJobList::SetDragCursor(int flags)
{
    ::SetCursor(m_cursors[(flags & kDragMove) ? 1 : 0]);
}

void CJobList::BeginItemDrag(int id)
{
    m_dragFlags = kDragging | ((::GetKeyState(VK_SHIFT) & 0x8000) ? kDragShift : 0) |
                  ((::GetKeyState(VK_CONTROL) & 0x8000) ? kDragMove : 0);
    SetDragCursor(m_dragFlags);
    ::SetCapture(m_hWnd);
    m_dragTop = m_topLine;
    m_dragSlot = m_currentSlot;
    m_dragLine = m_currentLine;
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    if (JobHostInstalled()) Job().SendPageEngineCommand(999, 0);  // store the page edited so far
    m_currentSlot = id - (kFirstItemId - 1);
    m_currentLine = m_currentSlot + m_topLine;
    m_dropZone = kZoneOn;
}

int CJobList::HitTestDropZone(int x, int y)
{
    POINT screen{x, y}, p = screen;
    ::ScreenToClient(m_hWnd, &p);
    HWND under = ::WindowFromPoint(screen);
    RECT r;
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
        const int lastRowFirst = n > 0 ? (n - 1) / columns * columns : 0;
        return ZoneBetweenItems(items, n, m_columns, lastRowFirst, Rect{c.left, c.top, c.right, c.bottom}, p.x, p.y);
    }
    return kZoneOn;
}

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
        if (lastSlot >= 0 && ItemRect(0, &first) && p.y < first.top) {
            answer = 1;
        } else if (lastSlot >= 0 && zone == kZoneAfter && ItemRect(lastSlot, &last) && p.y >= last.bottom &&
                   p.x >= last.left && p.x < last.right) {
            answer = kSlotCount;  // past every item: appended at the job's end
            RECT c;
            ::GetClientRect(m_hWnd, &c);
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

void CJobList::KillScrollTimer()
{
    if (m_scrollTimer != -1 && m_hWnd) ::KillTimer(m_hWnd, UINT_PTR(m_scrollTimer));
    m_scrollTimer = -1;
}

int CJobList::TrackAutoScroll(POINT screen)
{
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
        const int d = screen.y < w.top ? w.top - screen.y : screen.y > w.bottom ? screen.y - w.bottom : 0;
        if (d > 0) {
            KillScrollTimer();
            for (int id = 1; id <= 15; ++id)
                if (::SetTimer(m_hWnd, UINT_PTR(id), UINT(AutoScrollPeriod(d)), nullptr)) {
                    m_scrollTimer = id;
                    break;
                }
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
    if (int(id) != m_scrollTimer || !m_dragFlags) {
        CControlBar::OnTimer(id);
        return;
    }
    POINT pt;
    ::GetCursorPos(&pt);
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    if (pt.x >= w.left && pt.x <= w.right && (pt.y < w.top || pt.y > w.bottom)) {
        const bool up = pt.y < w.top;
        const int d = up ? w.top - pt.y : pt.y - w.bottom;
        const DWORD now = ::GetTickCount();
        if (now - s_lastStep >= DWORD(AutoScrollPeriod(d))) {
            Position p = Pos();
            AutoScrollStep(p, GridNow(), JobHostInstalled() ? JobCountLines() : 0, up);
            SetPos(p);
        }
        UpdateScrollBar();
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
    TrackAutoScroll(screen);
    HWND under = ::WindowFromPoint(screen);
    if (under && (under == m_hWnd || ::IsChild(m_hWnd, under) || under == ::GetParent(m_hWnd))) {
        m_dropZone = HitTestDropZone(screen.x, screen.y);
        static const int zoneCursor[6] = {0, 0, 6, 5, 7, 8};
        if (m_dropZone == kZoneOn) SetDragCursor(m_dragFlags);
        else ::SetCursor(m_cursors[zoneCursor[m_dropZone]]);
        return;
    }
    const bool accepts = QueryDropTarget(under, screen) || (under && QueryDropTarget(::GetParent(under), screen));
    if (accepts) SetDragCursor(m_dragFlags);
    else ::SetCursor(::LoadCursorA(nullptr, IDC_NO));
}

void CJobList::EndDrag()
{
    m_dragFlags = 0;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

void CJobList::CloseDrop()
{
    EndDrag();
    Rebuild(1, 0, 1);
    if (JobHostInstalled() && Job().RunPanelExists()) Job().RunPanelReload();
}

void CJobList::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_dragFlags) {
        CControlBar::OnLButtonUp(flags, point);
        Rebuild(1, 0, 1);
        return;
    }
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    KillScrollTimer();
    ::ReleaseCapture();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    if (!JobHostInstalled()) {
        EndDrag();
        return;
    }
    JobHost& host = Job();
    const int sourceLine = m_currentLine;
    CJobAction* source = JobActionAtLine(sourceLine);
    if (source && !IsContentKind(source->m_kind) && source->m_event)
        source = source->m_event->FindNextContentAction(nullptr);
    if (!source) {
        EndDrag();
        return;
    }
    POINT p{point.x, point.y};
    SlotFromPoint(&p, nullptr, m_dropZone);
    m_currentLine = m_currentSlot + m_topLine;
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    const bool inStrip = p.x >= w.left && p.x < w.right && p.y >= w.top && p.y < w.bottom;
    if (!inStrip || (m_dropZone == kZoneOn && m_currentLine == sourceLine)) {
        m_currentSlot = m_dragSlot;
        m_currentLine = m_dragLine;
        m_topLine = m_dragTop;
        Select(JobActionAtLine(m_currentLine));
        EnsureVisible(m_currentLine, 0, 1);
        CloseDrop();
        return;
    }
    auto refuse = [&](const char* text) {
        host.ShowMessage(text);
        m_currentSlot = m_dragSlot;
        m_currentLine = m_dragLine;
        m_topLine = m_dragTop;
        JobSelectAction(m_currentLine, 0);
        EndDrag();
        Rebuild(1, 0, 1);
    };
    CJobAction* dest = JobActionAtLine(m_currentLine);
    CJobAction* made = nullptr;
    int zone = m_dropZone;
    if (zone == kZoneOn && dest) {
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
            CJobEvent* e = JobPutEvent(nullptr, JobCountEvents() + 1, 4);
            dest = e ? LastAction(e) : nullptr;
            zone = kZoneOn;
        }
        if (!dest || !dest->m_event) {
            CloseDrop();
            return;
        }
        CJobEvent* e = dest->m_event;
        if (zone != kZoneOn && EventLineCount(e) >= kMaxEventLines) {
            refuse(kEventFull);
            return;
        }
        if (dest->m_lineNumber == 1 && dest->m_next) dest = dest->m_next;
        Select(dest);
        if (zone == kZoneOn) made = dest;
        else made = e->InsertLine((zone == kZoneAfter || zone == kZoneRight) ? 1 : -1, source->m_kind);
        e->m_savePending = 1;
        if (!e->m_expanded) {
            e->m_expanded = 1;
            if (CJobCell* expand = e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
                static_cast<CValueCell*>(expand)->m_value = 1;
        }
        if (made) {
            CopyContent(made, source);
            CopyNamesAndEffect(made, source);
        }
    }
    if (made) {
        Select(made);
        const int32_t line = JobLineOfAction(made);
        if (line > 0) EnsureVisible(line, 0, 1);
        // A move: the source goes once its copy is in place.
        if ((m_dragFlags & kDragMove) && made != source) {
            const int eventId = made->m_eventId, lineNumber = made->m_lineNumber;
            const bool sameEventAfter = source->m_event == made->m_event && source->m_lineNumber < lineNumber;
            Select(source);
            const int32_t sourceAt = JobLineOfAction(source);
            if (sourceAt > 0) EnsureVisible(sourceAt, 0, 0);
            OnCut(0);
            const int32_t kept = sameEventAfter ? lineNumber - 1 : lineNumber;
            JobSelectAction(eventId, kept);
            if (CJobAction* now = JobFindAction(eventId, kept)) {
                const int32_t l = JobLineOfAction(now);
                if (l > 0) EnsureVisible(l, 0, 1);
            }
        }
    }
    CloseDrop();
}
