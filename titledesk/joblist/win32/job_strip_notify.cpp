// The strip's answers to JOBSTRIP_NOTIFY, with which the store's browser and the
// scrap book ask whether a drop is possible, drop store images as page lines, build
// a new job from the store's selection, or put a store image on the output.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bars/win32/program_channel_bar.h"
#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "job/job_records.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "koval32.h"
#include "playout/playout.h"
#include "store.h"
#include "title_file.h"
#include "tundra32_dialogs.h"
#include "app/win32/message_peek.h"

using namespace joblist;

namespace {
constexpr uint32_t kTitleMagic = TITLE_FILE_MAGIC;
// Each page taken from a title file gets a block of exactly this size, whatever length the file
// gives: a shorter part is padded with zeros, a longer one is cut.
constexpr size_t kPageRecordBytes = 261378;
constexpr int kLayoutKind = 14;
const char kEventFull[] =
    "You cannot have more than 1000 items per group header. Add another group header to add more images.";
const char kInternalError[] = "Internal program error.";

// Remembered between notices (one drag at a time in the program).
int s_lastZone = kZoneOn;
// Screen coordinates, written only by the drop query (code 11); DestinationLine converts them to
// client coordinates before use.
POINT s_lastQuery = {0, 0};
// Zero means none. DestinationLine sets it when the drop lies below the last row and clears it as
// soon as it has served.
int s_oneShotSlot = 0;
// The page engine and other callers get the address of this buffer, so each image must be copied
// in before the command that uses it is sent.
char s_pendingPath[260];
int32_t s_imageMode = 0;

// The message the thread's loop last took from its queue: a notice that equals it
// was posted, not sent.
thread_local MSG t_lastTaken;
// Hook and user count belong to one thread, so WatchPostedNotices(true) and its matching false
// must be called on the same thread.
thread_local HHOOK t_hook = nullptr;
thread_local int t_hookUsers = 0;

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Only removed messages count: a peek that leaves the message in the queue sees it again
    // later, and noting it early could mark a sent notice as posted.
    if (code == HC_ACTION && wParam == PM_REMOVE && lParam) t_lastTaken = *reinterpret_cast<const MSG*>(lParam);
    return ::CallNextHookEx(t_hook, code, wParam, lParam);
}

// The selection of the store's current folio, in chunks: each chunk is freed once
// every record of it was used.
class StoreSelection {
public:
    // The folio is read once here, so later chunks come from the same folio even if the user
    // switches folios while a long drop is running.
    StoreSelection()
    {
        m_folio = StoreGetFolioNum(0);
        Fetch(0);
    }
    ~StoreSelection() { Release(); }
    int Total() const { return m_total; }
    // Record i (0-based), null past the end.
    const StoreRecord* At(int i)
    {
        if (i < 0 || i >= m_total) return nullptr;
        // A record outside the held chunk brings in the chunk that starts at it. With records 0 to
        // 49 held, At(50) frees them and fetches from 50, so a pointer returned earlier is dead
        // after such a call.
        if (!m_block || i < m_first || i >= m_first + m_count) Fetch(i);
        // The range is tested again because the fetch can fail or bring no records; the callers'
        // loops stop on the null.
        return m_block && i >= m_first && i < m_first + m_count ? &m_block[i - m_first] : nullptr;
    }
    // Clearing the pointer lets the destructor run after an explicit release without freeing the
    // chunk twice. The total stays as it was.
    void Release()
    {
        if (m_block) StoreFree(m_block);
        m_block = nullptr;
    }

private:
    // The count argument works both ways: it goes in as the index of the first record wanted and
    // comes back as the number of records in the chunk.
    void Fetch(int first)
    {
        Release();
        int total = 0, count = first;
        m_block = StoreGetSelected(&total, m_folio, &count);
        if (!m_block) return;
        // The total is taken from the first chunk only, so the bound of a caller's loop does not
        // move while it runs.
        if (first == 0) m_total = total;
        m_first = first;
        m_count = count;
    }
    StoreRecord* m_block = nullptr;
    int m_folio = 0, m_total = 0, m_first = 0, m_count = 0;
};

// A valid path: a terminated text of at most 259 characters.
bool ValidPath(const char* text, size_t size)
{
    // The search stops at the field's size, since a record's path may fill its field with no
    // terminating zero.
    const void* end = memchr(text, 0, size);
    return end && static_cast<const char*>(end) - text <= 259;
}

// The store's base name of the image's path, read within the record's field.
const char* BaseNameOf(const StoreRecord& r)
{
    char name[sizeof r.storeName + 1];
    memcpy(name, r.storeName, sizeof r.storeName);
    name[sizeof r.storeName] = 0;
    return StoreBaseName(name);
}

// Reads the image's postage stamp from the store; true when the read succeeds (the
// block read is freed: only the success counts here). A path without an end gives
// the store no name: it reads the record's own image.
bool ReadStamp(const StoreRecord& r)
{
    // Both records start zeroed, which also ends the path: the copy below writes at most one byte
    // less than the field holds.
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.form = target.form = KV_FORM_TAG;
    source.options = STORE_READ_STAMP;
    if (ValidPath(r.storeName, sizeof r.storeName))
        if (const char* base = StoreBaseName(r.storeName)) strncpy(source.path, base, sizeof source.path - 1);
    HGLOBAL out = nullptr;
    target.width = STORE_STAMP_WIDTH;
    target.rows = STORE_STAMP_HEIGHT;
    target.bitsPerPixel = 24;
    // The store returns its block through the pinned address of this local, so the pin must last
    // for the whole read and be undone before the function returns.
    target.globalOut = kvPinPointer(&out);
    const int ok = StoreReadImage(nullptr, &source, &target, &r);
    kvUnpinPointer(target.globalOut);
    // The block is freed on what came back, not on the result code, so a block handed out by a
    // failed read is freed too.
    if (out) ::GlobalFree(out);
    return ok != 0;
}

CLabelCell* Label(CJobAction* a) { return a ? static_cast<CLabelCell*>(a->FindCell(6)) : nullptr; }
// The cast is unchecked: pass only properties whose cell is a CValueCell, and a line that is not
// null. A line without such a cell is left as it is.
void SetValue(CJobAction* a, int property, int32_t v)
{
    if (CJobCell* c = a->FindCell(property)) static_cast<CValueCell*>(c)->m_value = v;
}

// The text after the last backslash.
const char* FilePart(const char* path)
{
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// Null is accepted, so callers can pass CurrentTakePage() without a test.
void Select(const CJobAction* a)
{
    if (a) JobSelectAction(a->m_eventId, a->m_lineNumber);
}

// Walks to the last event and then to its last line; null when no host is installed, the job is
// empty or the last event has no lines.
CJobAction* LastLineOfJob()
{
    CJobEvent* e = JobHostInstalled() ? Job().FirstEvent() : nullptr;
    while (e && e->m_next) e = e->m_next;
    CJobAction* a = e ? e->m_firstLine : nullptr;
    while (a && a->m_next) a = a->m_next;
    return a;
}
// A title file image (header, title record, then its parts back to back) into the
// line: its page, the extra blocks the record's flags name (each at the page part's
// end, followed by its length word; the second one last) and its thumbnail DIB.
// Every length is checked against the block before anything of the line changes.
bool TakeTitleFile(CJobAction* line, const uint8_t* p, size_t size)
{
    // Both headers must fit before the title record is copied out, because all later offsets come
    // from its fields.
    if (size < TITLE_FILE_HEADER_BYTES + TITLE_RECORD_HEADER_BYTES) return false;
    TitleRecord r;
    memcpy(&r, p + TITLE_FILE_HEADER_BYTES, sizeof r);
    // A header size under 32 counts as 32, so a stated 20 still puts the page 32 bytes after the
    // file header. The sums are 64-bit so that large lengths from the file do not wrap before they
    // are compared with the size.
    const uint64_t pageAt = uint64_t(TITLE_FILE_HEADER_BYTES) + (r.headerSize >= 32 ? r.headerSize : 32);
    const uint64_t thumbAt = pageAt + r.pageLength;
    if (r.pageLength == 0 || thumbAt + r.thumbnailLength > size) return false;
    // Split the extra blocks off the page part's end: the second (flag 4), then the first.
    uint64_t pageLength = r.pageLength;
    struct Extra { uint64_t at = 0, length = 0; bool present = false; } extra[2];
    // The blocks are peeled off from the end, so the second must go first. With a page part of
    // 1000 bytes and blocks of 50 and 100, the second's length word is at 996 and its data at 896;
    // the first's word is then at 892 and its data at 842, leaving 842 bytes of page.
    for (int b = 1; b >= 0; --b) {
        if (!(r.flags & (b ? TITLE_FLAG_SECOND_BLOCK : TITLE_FLAG_FIRST_BLOCK))) continue;
        if (pageLength < 4) return false;
        uint32_t length = 0;
        memcpy(&length, p + pageAt + pageLength - 4, 4);
        // Without this test a false length would make the unsigned subtraction below wrap and
        // point outside the file.
        if (length > pageLength - 4) return false;
        pageLength -= 4 + uint64_t(length);
        extra[b] = Extra{pageAt + pageLength, length, true};
    }
    if (pageLength == 0) return false;
    // All new memory is obtained before the line's old blocks are freed, so running out of memory
    // leaves the line with its former content.
    void* page = JobHeapAlloc(kPageRecordBytes);
    if (!page) return false;
    memset(page, 0, kPageRecordBytes);
    memcpy(page, p + pageAt, std::min<size_t>(size_t(pageLength), kPageRecordBytes));
    void* blocks[2] = {nullptr, nullptr};
    for (int b = 0; b < 2; ++b) {
        // A block that is missing or empty stays null here, and the line's old block of that place
        // is still freed and replaced by the null.
        if (!extra[b].present || extra[b].length == 0) continue;
        blocks[b] = JobHeapAlloc(size_t(extra[b].length));
        if (!blocks[b]) {
            JobHeapFree(blocks[0]);
            JobHeapFree(page);
            return false;
        }
        memcpy(blocks[b], p + extra[b].at, size_t(extra[b].length));
    }
    // Nothing can fail for lack of a block or a bad length from here on; the line now takes
    // ownership of the new blocks.
    line->FreeMainBlock();
    line->m_mainBlock = page;
    JobHeapFree(line->m_secondBlock);
    JobHeapFree(line->m_thirdBlock);
    line->m_secondBlock = blocks[0];
    line->m_thirdBlock = blocks[1];
    // Called once all three pointers are in place, so that whatever reacts to the change finds the
    // new set and not a mixture.
    line->MainBlockChanged();
    line->FreeImage();
    if (r.thumbnailLength) line->m_image = JobBlockFromBytes(p + thumbAt, r.thumbnailLength);
    line->m_changed = 1;
    return true;
}
}  // namespace

char* JobListPendingStoreImagePath() { return s_pendingPath; }
int32_t* JobListPendingImageMode() { return &s_imageMode; }

// Windows gives the same number to everyone who registers this text, which is how sender and strip
// agree on it; the static keeps it after the first call.
UINT JobStripNotifyMessage()
{
    static const UINT message = ::RegisterWindowMessageA("JOBSTRIP_NOTIFY");
    return message;
}

// Calls are counted: only the first user on a thread installs the hook and only the last one
// removes it.
void CJobList::WatchPostedNotices(bool on)
{
    if (on) {
        if (t_hookUsers++ == 0)
            t_hook = ::SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
    } else if (t_hookUsers > 0 && --t_hookUsers == 0 && t_hook) {
        ::UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
}

bool NoticeWasPosted(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (t_lastTaken.hwnd == window && t_lastTaken.message == message && t_lastTaken.wParam == wParam &&
        t_lastTaken.lParam == lParam) {
        // The note is used up by the match. Otherwise a later sent notice with the same values
        // would still equal it and be refused as posted.
        t_lastTaken = MSG{};
        return true;
    }
    return false;
}

LRESULT CJobList::OnJobStripMessage(WPARAM code, LPARAM record)
{
    // The record is an address: only a send from this thread may be read. A send from
    // another thread or process, or a posted copy, answers 0 and changes nothing.
    if (::InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
    if (NoticeWasPosted(m_hWnd, JobStripNotifyMessage(), code, record)) return 0;
    return OnJobStripNotify(int(code), reinterpret_cast<void*>(record));
}

// The slot of an item window, -1 for none.
int CJobList::SlotOfWindow(HWND window) const
{
    // Unused slots may hold null, so a null window must not be compared with them; it gives -1.
    for (int s = 0; s < kSlotCount; ++s)
        if (window && m_items[s] == window) return s;
    return -1;
}

LRESULT CJobList::OnJobStripNotify(int code, void* record)
{
    if (!JobHostInstalled()) return 0;
    JobHost& host = Job();
    JobListLinks& links = JobListLinksNow();
    bool clicked = false;
    if ((code >= 13 && code <= 21) || code == 28) {
        // Codes 15, 17, 18 and 28 may come without a record, and the drop then uses the last
        // queried point. The other codes of this range read the record and are refused without
        // one.
        if (code != 15 && code != 17 && code != 18 && code != 28 && !record) return 0;
        // Item pre-click: a record naming an item selects it like a click.
        HWND named = nullptr;
        if (record) {
            uint32_t word = 0;
            // The window handle is a 32-bit word at the start of the record, except for code 20,
            // where the first word is the kind and the handle follows at 8.
            memcpy(&word, static_cast<const uint8_t*>(record) + (code == 20 ? 8 : 0), 4);
            named = reinterpret_cast<HWND>(uintptr_t(word));
        }
        // Code 28 never pre-clicks, so its destination is always worked out from the drop point.
        const int slot = code == 28 ? -1 : SlotOfWindow(named);
        if (slot >= 0) {
            ::SendMessageA(m_hWnd, WM_COMMAND, WPARAM(kFirstItemId + slot), reinterpret_cast<LPARAM>(named));
            clicked = true;
        }
    }
    switch (code) {
    case 11: {
        const DWORD pos = ::GetMessagePos();
        // Each half is a signed 16-bit value: on a monitor left of the main one 0xFFF6 must become
        // -10, not 65526.
        s_lastQuery = POINT{int16_t(LOWORD(pos)), int16_t(HIWORD(pos))};
        RECT w;
        ::GetWindowRect(m_hWnd, &w);
        // Auto-scroll is asked first and counts as being over the strip. Otherwise the point must
        // lie left of the scroll-bar margin: with a right edge of 500 and a metric of 17, x may be
        // at most 485.
        const bool over = TrackAutoScroll(s_lastQuery) ||
                          (::PtInRect(&w, s_lastQuery) &&
                           s_lastQuery.x <= w.right - ::GetSystemMetrics(SM_CYHSCROLL) + 2);
        // The rectangle alone is not enough, as another window may cover the strip at this point.
        HWND under = ::WindowFromPoint(s_lastQuery);
        if (!over || !(under == m_hWnd || ::IsChild(m_hWnd, under))) {
            SetDragCursor(0);
            return 0;
        }
        const int zone = HitTestDropZone(s_lastQuery.x, s_lastQuery.y);
        // The drop itself brings no zone: DestinationLine later reads the one kept here, so a
        // query has to come before the drop.
        m_dropZone = s_lastZone = zone;
        static const int zoneCursor[6] = {0, 0, 6, 5, 7, 8};
        if (zone == kZoneOn) SetDragCursor(0);
        else ::SetCursor(m_cursors[zoneCursor[zone]]);
        // Zones above kZoneBefore are answered with 0, but the full zone has been stored above and
        // still steers the drop.
        return zone <= kZoneBefore ? zone : 0;
    }
    case 15:
    case 28:
        DestinationLine(record, clicked);
        DropStoreImages(code);
        return 0;
    case 16: {
        // A scrap-book item at a point (248, screen coordinates): a line made ready.
        POINT at{};
        memcpy(&at, static_cast<const uint8_t*>(record) + 248, sizeof at);
        ::ScreenToClient(m_hWnd, &at);
        // DestinationLine reads its point at byte 4, so the first element is only filler.
        int32_t point[3] = {0, at.x, at.y};
        DestinationLine(point, clicked);
        int zone = m_dropZone;
        // The line is created and selected before the scrap book is told, so the scrap book finds
        // it as the current one. A null line does not stop the notice.
        CJobAction* line = ReadyLine(zone);
        if (line) EnsureVisibleLine(line);
        links.ScrapbookNotify(1, record);
        UpdateScrollBar();
        m_busy = 0;
        Select(CurrentTakePage());
        return 0;
    }
    case 17:
    case 18:
        DestinationLine(record, clicked);
        StoreImagesToPage(code == 17 ? -1 : -2);
        return 0;
    case 20: {
        if (host.VideoProcessorVersion() == 5200 && g_onlineMode) links.SaveOnlineFiles();
        uint32_t kind = 0, window = 0;
        memcpy(&kind, record, 4);
        memcpy(&window, static_cast<const uint8_t*>(record) + 8, 4);
        if (reinterpret_cast<HWND>(uintptr_t(window)) == m_hWnd) return 0;
        // An item of kind 2 dropped beside a line needs a line of its own, which code 16 prepares.
        // Dropped on the line, it goes straight to the scrap book.
        if (clicked && kind == 2 && s_lastZone != kZoneOn) return OnJobStripNotify(16, record);
        links.ScrapbookNotify(1, record);
        return 0;
    }
    case 22:
        NewJobFromSelection();
        return 0;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: {
        StoreSelection selection;
        // Code 26 brings its own record; the others use the first selected image, which is null
        // when nothing is selected.
        const StoreRecord* first = code == 26 ? static_cast<const StoreRecord*>(record) : selection.At(0);
        if (code == 23) {
            if (links.LiveView()) OutputStoreImage(0, 0, first);
            else if (links.LivePreview()) OutputStoreImage(25, 0, first);
        } else if (code == 27) {
            // The engine gets a pointer into the selection's chunk, which stays allocated until
            // this case returns.
            if (first && ValidPath(first->storeName, sizeof first->storeName))
                host.SendPageEngineCommand(994, reinterpret_cast<intptr_t>(first->storeName));
        } else {
            OutputStoreImage(code == 26 ? 24 : code, 0, first);
        }
        return 0;
    }
    default:
        return 0;
    }
}

void CJobList::EnsureVisibleLine(CJobAction* line)
{
    const int32_t l = JobLineOfAction(line);
    if (l > 0) EnsureVisible(l, 0, 1);
}

// The destination of a drop: the slot under the drop point (the record's point at 4,
// or the last queried position), or the one-shot slot below the last row.
void CJobList::DestinationLine(const void* record, bool clicked)
{
    JobHost& host = Job();
    // On-line files are saved before the drop changes the current line.
    if (host.VideoProcessorVersion() == 5200 && g_onlineMode) JobListLinksNow().SaveOnlineFiles();
    // Set here for the whole drop; each caller must clear it on every way out.
    m_busy = 1;
    m_dropZone = s_lastZone;
    // The pre-click has already made the item current, so the point is not needed.
    if (clicked) return;
    POINT p;
    // A point from the record is already in client coordinates; only the remembered query point
    // needs converting.
    if (record) {
        memcpy(&p, static_cast<const uint8_t*>(record) + 4, sizeof p);
    } else {
        p = s_lastQuery;
        ::ScreenToClient(m_hWnd, &p);
    }
    POINT last = s_lastQuery;
    ::ScreenToClient(m_hWnd, &last);
    // Index of the first item in the last row: with 3 rows of 4 columns it is (3 - 1) * 4 = 8. A
    // drop under that item's bottom edge counts as below all rows.
    const int lastRowItem = (m_rows - 1) * std::max(m_columns, 1);
    RECT r;
    if (m_rows > 0 && ItemRect(lastRowItem, &r) && last.y >= r.bottom) s_oneShotSlot = m_rows;
    int slot = 0;
    SlotFromPoint(&p, &slot, 0);
    if (!slot && s_oneShotSlot) {
        m_currentSlot = s_oneShotSlot;
        s_oneShotSlot = 0;
    }
    m_currentLine = m_currentSlot + m_topLine;
    if (CJobAction* a = JobActionAtLine(m_currentLine)) EnsureVisibleLine(a);
}

// A line to fill for a dropped image (zone in and out), or null.
CJobAction* CJobList::ReadyLine(int& zone)
{
    // Works in two stages: the branches choose or create a destination, then the common part turns
    // it into the line to fill. A branch that has already added a line sets the zone to kZoneOn,
    // which tells the common part not to insert another.
    JobHost& host = Job();
    CJobAction* dest = nullptr;
    // With option bit 0x40 clear, images become lines of existing events; with it set, each gets
    // an event of its own.
    if (!(host.OptionWord() & 0x40)) {
        CJobAction* page = CurrentTakePage();
        auto addLayoutLine = [&] {
            if (PaneOpen()) Job().Pane()->InsertLine(0, kLayoutKind, true);
            else JobAddLineToEvent(0, kLayoutKind, nullptr, false);
        };
        if (zone == kZoneOn) {
            dest = page;
            // With no current page, a line is appended after the job's last one; an empty job
            // gives null.
            if (!dest) {
                CJobAction* last = LastLineOfJob();
                if (last) {
                    Select(last);
                    EnsureVisibleLine(last);
                    addLayoutLine();
                    dest = last->m_next;
                }
            }
        } else if (zone == kZoneBefore || zone == kZoneLeft) {
            zone = kZoneOn;
            if (page) {
                Select(page);
                addLayoutLine();
                dest = page->m_next;
            }
        } else if (!JobActionAtLine(m_currentLine)) {
            // After a line where none is: an empty layout line, filled as in zone 1.
            CJobAction* last = LastLineOfJob();
            if (last) {
                Select(last);
                addLayoutLine();
                dest = last->m_next;
                zone = kZoneOn;
            }
        } else {
            // The zone is kept here, so the common part inserts the new line next to this one.
            dest = JobActionAtLine(m_currentLine);
        }
    } else {
        int32_t id;
        if (zone == kZoneOn) {
            FitScrollToCount(JobCountLines() + 1);
            id = JobCountEvents() + 1;
            JobPutEvent(nullptr, id, 4);
            dest = JobActionAtLine(m_currentLine);
        } else {
            const int32_t after = (zone == kZoneAfter || zone == kZoneRight) ? m_currentLine : m_currentLine - 1;
            JobInsertEventAfter(nullptr, after, 4, nullptr);
            id = after + 1;
            dest = JobActionAtLine((zone == kZoneAfter || zone == kZoneRight) ? m_currentLine + 1 : m_currentLine);
        }
        // When the line lookup finds nothing, the new event is looked up by the id it should have
        // received.
        if (!dest)
            if (CJobEvent* e = JobFindEventById(id)) dest = e->m_firstLine;
        zone = kZoneOn;
    }
    if (!dest || !dest->m_event) return nullptr;
    Select(dest);
    CJobEvent* e = dest->m_event;
    CJobAction* line = dest;
    if (zone != kZoneOn) {
        if (dest->m_lineNumber == 1 && dest->m_next) Select(dest = dest->m_next);
        line = e->InsertLine((zone == kZoneAfter || zone == kZoneRight) ? 1 : -1, kLayoutKind);
    } else if (dest->m_lineNumber == 1) {
        line = dest->m_next ? dest->m_next : e->InsertLine(1, kLayoutKind);
    }
    if (!line) return nullptr;
    e->m_savePending = 1;
    // A collapsed event is opened so the new line can be seen, and the cell of property 11 has to
    // show the same state.
    if (!e->m_expanded) {
        e->m_expanded = 1;
        if (CJobCell* expand = e->m_firstLine ? e->m_firstLine->FindCell(11) : nullptr)
            static_cast<CValueCell*>(expand)->m_value = 1;
    }
    Select(line);
    EnsureVisibleLine(line);
    return line;
}

bool CJobList::PaneOpen() const { return JobHostInstalled() && Job().Pane() != nullptr; }

// The store record's storage, label and effect values given to the current page.
void CJobList::TakeStoreValues(const StoreRecord& r, bool everyLabel)
{
    JobHost& host = Job();
    CJobAction* page = CurrentTakePage();
    if (!page) return;
    if (page->m_kind == kLayoutKind && page->m_mainBlock) {
        const char* clip = host.PageBackgroundClipName(page->PageForEngine());
        if (clip && host.IsAnimationFileName(clip)) SetValue(page, 22, host.VideoProcessorVersion() == 5200 ? 1 : 2);
    }
    if (page->m_bitmap) {
        host.DeleteGdiObject(page->m_bitmap);
        // Cleared at once so that the deleted bitmap cannot be used or deleted again.
        page->m_bitmap = nullptr;
    }
    if (CLabelCell* label = Label(page)) {
        const char* base = BaseNameOf(r);
        // With everyLabel the image's name replaces any label; without it, only a label that is
        // empty or was not entered.
        if (r.storeName[0] && base && (everyLabel || !label->m_text[0] || !label->m_labelEntered)) {
            strncpy(label->m_text, FilePart(base), sizeof label->m_text - 1);
            label->m_text[sizeof label->m_text - 1] = 0;
        }
    }
    SetValue(page, 2, r.effect);
    SetValue(page, 3, r.effectVariant);
    SetValue(page, 5, r.size);
    if (CJobCell* c = page->FindCell(4)) {
        auto* frames = static_cast<CFramesCell*>(c);
        frames->m_frames = r.frames;
        frames->m_speed = r.speed;
        frames->m_speedMode = r.direction;
        const int type = page->m_mainBlock ? host.PageEventType(page->PageForEngine()) : 0;
        // A record with 0 frames counts as 1, so neither count becomes zero.
        const int count = frames->m_frames ? frames->m_frames : 1;
        int32_t tested[2];
        memcpy(tested, reinterpret_cast<const uint8_t*>(&r) + 1524, sizeof tested);
        if (type == 4 || type == 10) {
            // A new job's lines take only the second count.
            if (everyLabel && (!tested[0] || !tested[1])) frames->m_step = count;
            frames->m_secondCount = count;
        } else {
            frames->m_step = frames->m_secondCount = 1;
        }
    }
}

// Store images as page lines (codes 15 and 28), one per selected image.
void CJobList::DropStoreImages(int code)
{
    JobHost& host = Job();
    // The store's threads stay suspended for the whole drop, so every exit from here on must
    // resume them.
    StoreSuspendThreads();
    StoreSelection selection;
    const int total = selection.Total();
    if (total <= 0) {
        m_busy = 0;
        StoreResumeThreads();
        return;
    }
    const bool progress = total > 100;
    if (progress) host.ProgressOpen(total, "Creating Playlist");
    host.SendPageEngineCommand(997, 0);
    host.SendPageEngineCommand(999, 0);
    DispatchPendingPaints();
    int zone = m_dropZone;
    for (int i = 0; i < total; ++i) {
        const StoreRecord* r = selection.At(i);
        if (!r) break;
        // Only the first image uses the zone of the drop; each later one asks for a line after the
        // current one.
        if (i > 0) zone = kZoneAfter;
        // This reads the full 260 bytes of the field and then forces an end, so a path without a
        // terminator is cut at 259 characters.
        memcpy(s_pendingPath, r->storeName, sizeof s_pendingPath);
        s_pendingPath[sizeof s_pendingPath - 1] = 0;
        CJobAction* line = ReadyLine(zone);
        if (!line) break;
        bool title = false;
        // Code 28 tries to take the image as a complete title first; if that fails, it is handled
        // as in code 15.
        if (code == 28) title = TakeStoredTitle(*r, line);
        if (!title && ReadStamp(*r)) {
            if (ValidPath(r->storeName, sizeof r->storeName)) {
                host.SendPageEngineCommand(881, reinterpret_cast<intptr_t>(s_pendingPath));
                host.SendPageEngineCommand(999, -2);
                host.SendPageEngineCommand(997, 0);
                host.SendPageEngineCommand(999, 1);
            } else {
                TundraAskBox(m_hWnd, kInternalError, host.ProductString(), 0x30);
            }
        }
        TakeStoreValues(*r, true);
        if (progress) host.ProgressStep();
        if (CJobAction* page = CurrentTakePage(); page && page->m_lineNumber > 997) {
            TundraAskBox(m_hWnd, kEventFull, host.ProductString(), 0x30);
            break;
        }
    }
    // The last chunk goes back to the store before the rebuild, not at the end of the function.
    selection.Release();
    if (progress) host.ProgressClose();
    Rebuild(1, 0, 1);
    UpdateScrollBar();
    host.SendPageEngineCommand(997, -3);
    m_busy = 0;
    Select(CurrentTakePage());
    StoreResumeThreads();
}

// A stored title (request kind 123) whose block begins with the title magic fills the
// line whole; true when it did.
bool CJobList::TakeStoredTitle(const StoreRecord& r, CJobAction* line)
{
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.form = target.form = KV_FORM_TAG;
    source.formatCode = STORE_KIND_RAW;
    HGLOBAL out = nullptr;
    target.globalOut = kvPinPointer(&out);
    const int ok = StoreReadImage(nullptr, &source, &target, &r);
    kvUnpinPointer(target.globalOut);
    if (!ok || !out) return false;
    bool taken = false;
    // GlobalSize can report more than was asked for, so TakeTitleFile relies on the lengths within
    // the file and uses this only as the upper limit.
    const SIZE_T size = ::GlobalSize(out);
    if (const auto* p = static_cast<const uint8_t*>(::GlobalLock(out))) {
        uint32_t magic = 0;
        if (size >= 4) memcpy(&magic, p, 4);
        // TakeTitleFile copies what it keeps, so the store's block can be freed right afterwards.
        if (magic == kTitleMagic) taken = TakeTitleFile(line, p, size);
        ::GlobalUnlock(out);
    }
    ::GlobalFree(out);
    return taken;
}

// Each selected image handed to the current page as its background (-1) or clip (-2).
void CJobList::StoreImagesToPage(int mode)
{
    JobHost& host = Job();
    StoreSelection selection;
    const int total = selection.Total();
    if (total <= 0) {
        m_busy = 0;
        return;
    }
    const bool progress = total > 100;
    if (progress) host.ProgressOpen(total, "Creating Playlist");
    for (int i = 0; i < total; ++i) {
        const StoreRecord* r = selection.At(i);
        if (!r) break;
        memcpy(s_pendingPath, r->storeName, sizeof s_pendingPath);
        s_pendingPath[sizeof s_pendingPath - 1] = 0;
        // The target is chosen once; further images are sent without moving the selection.
        if (i == 0)
            if (CJobAction* a = JobActionAtLine(m_currentLine)) {
                Select(a);
                EnsureVisibleLine(a);
            }
        // The engine gets the address of this static and not the number, so it must be set before
        // each command.
        s_imageMode = mode;
        host.SendPageEngineCommand(996, reinterpret_cast<intptr_t>(&s_imageMode));
        if (progress) host.ProgressStep();
    }
    selection.Release();
    if (progress) host.ProgressClose();
    host.SendPageEngineCommand(999, 1);
    Rebuild(1, 0, 1);
    UpdateScrollBar();
    host.SendPageEngineCommand(997, -3);
    m_busy = 0;
    Select(CurrentTakePage());
}

// A new job of one page line per selected image (code 22). When no new job is made
// (the save question was cancelled) the current job stays as it is.
void CJobList::NewJobFromSelection()
{
    JobHost& host = Job();
    m_busy = 1;
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Stays set until finish() runs, which each return below has to call.
    m_batch = 1;
    auto finish = [this] {
        m_batch = 0;
        m_busy = 0;
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    };
    // Asked before redrawing is switched off, so a cancelled question leaves nothing to undo but
    // the flags and the cursor.
    if (!JobListLinksNow().NewJob()) {
        finish();
        return;
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    host.SendPageEngineCommand(997, 0);
    host.SendPageEngineCommand(999, 0);
    StoreSelection selection;
    const int total = selection.Total();
    // Redrawing is already off here and must be switched on again, or the strip would stay frozen.
    if (total <= 0) {
        ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        finish();
        return;
    }
    const bool progress = total > 100;
    if (progress) host.ProgressOpen(total, "Creating Playlist");
    for (int i = 0; i < total; ++i) {
        const StoreRecord* r = selection.At(i);
        if (!r) break;
        memcpy(s_pendingPath, r->storeName, sizeof s_pendingPath);
        s_pendingPath[sizeof s_pendingPath - 1] = 0;
        // An image whose stamp cannot be read is not loaded, but a line is still added for the
        // next one, so it leaves its own line unfilled.
        if (ReadStamp(*r)) {
            if (!ValidPath(r->storeName, sizeof r->storeName)) {
                TundraAskBox(m_hWnd, kInternalError, host.ProductString(), 0x30);
                break;
            }
            host.SendPageEngineCommand(881, reinterpret_cast<intptr_t>(s_pendingPath));
            host.SendPageEngineCommand(999, -2);
            TakeStoreValues(*r, false);
        }
        // The new job's current page takes the first image, so 3 images need only 2 added lines.
        if (i + 1 < total) {
            CJobAction* before = CurrentTakePage();
            AddLineAfterCurrent(1, 0);
            // The link is read after the insertion, so it leads to the line just added.
            CJobAction* next = before ? before->m_next : nullptr;
            if (!before)
                if (CJobAction* now = CurrentTakePage())
                    next = now->m_event && now->m_event->m_next && now->m_event->m_next->m_firstLine
                               ? now->m_event->m_next->m_firstLine->m_next
                               : now;
            if (next) {
                Select(next);
                const int32_t l = JobLineOfAction(next);
                if (l > 0) EnsureVisible(l, 0, 0);
            }
        }
        if (progress) host.ProgressStep();
        if (CJobAction* page = CurrentTakePage(); page && page->m_lineNumber > 997) {
            TundraAskBox(m_hWnd, kEventFull, host.ProductString(), 0x30);
            break;
        }
    }
    selection.Release();
    if (progress) host.ProgressClose();
    // Slot, top line and line are reset together to keep line = slot + top line: 1 + 0 = 1.
    m_currentSlot = 1;
    m_topLine = 0;
    m_currentLine = 1;
    if (CJobAction* first = JobActionAtLine(1)) {
        Select(first);
        ScrollPaneToSource(first);
    }
    // The rebuild runs while redrawing is off; switching it on does not paint by itself, hence the
    // invalidation that follows.
    Rebuild(1, 0, 1);
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (JobPane* pane = host.Pane()) pane->Repaint();
    if (JobEventBar* bar = host.EventBar()) bar->SetPartialRepaint(false);
    UpdateScrollBar();
    finish();
    Select(CurrentTakePage());
}
