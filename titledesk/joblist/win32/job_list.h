// The job list strip: a control bar of the main frame showing the job's lines as
// picture buttons (one per line: a thumbnail and a number label), holding the job's
// current line, and scrolling through the job.
#pragma once
#include <classlib/afxbars.h>
#include <windows.h>

#include "job/job_host.h"
#include "joblist/core/strip_layout.h"

class CJobAction;
class CJobEvent;
struct StoreRecord;

class CJobList : public CControlBar, public JobListStrip {
    DECLARE_DYNAMIC(CJobList)
public:
    CJobList();
    ~CJobList() override;

    BOOL Create(CWnd* parent, UINT templateId, UINT barStyle, UINT id);
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    // Refreshes the items' images and labels from the job (from firstLine, 0 = all);
    // with send the button updates are sent, else posted. Not re-entered.
    void Rebuild(int ignored, int32_t firstLine, int send) override;
    void EnsureVisible(int32_t target, int32_t hint, int redraw) override;
    void ScrollLineIntoView(int a, int b, int redraw, int rebuild);
    void FitScrollToCount(int32_t count) override;
    void SetTopItem(int slot, int top, int refresh);
    void SetTopClamped(int top);
    void UpdateScrollBar();
    void InvalidateItems();
    void RefreshItemStates();
    void SetItemLabel(int slot, CJobAction* action);
    void UpdateItemThumbnail(CJobEvent* event) override;
    // A device-dependent thumbnail for a cell: a given bitmap unchanged; a BMP file
    // image scaled to the cell less 4 (aligned down to 4); a packed DIB at its own
    // size once its header, table and rows are checked against the block. Null when
    // none can be made.
    static HBITMAP MakeThumbnail(HBITMAP bitmap, JobBlock dib, const RECT& cell, int keepAspect);
    void ComputeLayout();
    // The floating frame's replaced procedure: snaps the strip to whole cells at the
    // end of a live resize and keeps the floating size.
    static LRESULT CALLBACK FloatingFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // An item's click (0) or double-click (5), from the frame's command switch.
    int SelectItem(UINT commandWord, CWnd* control);
    void OnCut(int refresh);
    void OnCopy();
    void OnPaste();
    void SaveViewPosition();
    void RestoreViewPosition();
    // Adds a layout line after the current line, or an event after its event when the
    // event is full (or the current line is none); load asks the engine to load the
    // new page, flush to store the edited one first.
    void AddLineAfterCurrent(int load, int flush);

    // Dragging items (from the frame's routing of the items' drag notifications 15 and
    // 0x400F): hover zones and cursors, auto-scroll and the drop.
    void OnItemDragNotify(UINT id, UINT code);
    void BeginItemDrag(int id);
    int HitTestDropZone(int x, int y);
    // Finds the slot under a drop point (strip coordinates, converted to the screen in
    // place) and makes it current; 0 when none answers.
    int SlotFromPoint(POINT* point, int* slot, int zone);
    int TrackAutoScroll(POINT screen);
    void KillScrollTimer();
    void SetDragCursor(int flags);
    // Asks a window under the pointer whether it accepts a drop. Only windows of this
    // process are asked: the record's address means nothing elsewhere, and a hung
    // window of another program must not stall the drag.
    static LRESULT QueryDropTarget(HWND window, POINT screen);

    // JOBSTRIP_NOTIFY: the store's and the scrap book's drag over the strip and their
    // drops (code in wParam, a record in lParam); the answer of code 11, else 0. The
    // main frame calls OnJobStripNotify itself with codes 23 and 24 and no record.
    LRESULT OnJobStripNotify(int code, void* record);
    // A store image straight to the output: cued (0), taken (24), or shown on the
    // channel bar's pictures only (others); Ctrl and Shift send the Clear command.
    void OutputStoreImage(int code, int ignored, const void* storeRecord);
    // Keeps the thread's last message taken from its queue, so that a posted copy of
    // a notice is told from a send.
    static void WatchPostedNotices(bool on);

    // Set by the frame: whether the page engine (and so the editor bar) exists, the
    // preference bits and the two item colours (third and fourth background colour).
    void SetEngineReady(bool ready) { m_engineReady = ready; }
    bool EngineReady() const { return m_engineReady; }
    void SetPreferences(uint32_t oemFlags, COLORREF selectedColour, COLORREF defaultColour);

    // The job model's view of the strip.
    int32_t FirstVisible() override { return m_currentSlot; }
    int32_t Offset() override { return m_topLine; }
    int32_t CurrentItem() override { return m_currentSlot + m_topLine; }
    void SetPosition(int32_t slot, int32_t top, int32_t current) override;
    void InvalidateItems(int) override { InvalidateItems(); }
    int32_t VisibleSlots() override { return m_rows * m_columns; }

    HWND ItemWindow(int slot) const { return slot >= 0 && slot < joblist::kSlotCount ? m_items[slot] : nullptr; }
    HBITMAP DefaultThumbnail() const { return m_defaultThumbnail; }

    // State, in the strip's order.
    int m_cellWidth = joblist::kCellWidth;
    int m_cellHeight = joblist::kCellHeight;
    int m_lastMoveX = 0, m_lastMoveY = 0;
    int m_floatWidth = 0, m_floatHeight = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_currentSlot = 1;
    int m_currentLine = 1;
    int m_topLine = 0;
    int m_drawnSlot = -1, m_drawnTop = -1;
    int m_savedSlot = 1, m_savedLine = 1, m_savedTop = 0;
    int m_horizontal = 0;
    int m_restoreSize = 0;
    int m_busy = 0;
    HWND m_items[joblist::kSlotCount] = {};
    int m_floating = 0;
    int m_batch = 0;
    HBITMAP m_defaultThumbnail = nullptr;
    HCURSOR m_cursors[9] = {};
    int m_dragFlags = 0;
    int m_dropZone = 1;
    int m_dragSlot = 0, m_dragTop = 0, m_dragLine = 0;
    int m_forceRelayout = 0;
    int m_scrollTimer = -1;
    CSize m_sizeDefault;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnJobStripMessage(WPARAM code, LPARAM record);
    DECLARE_MESSAGE_MAP()

private:
    joblist::Position Pos() const { return joblist::Position{m_currentSlot, m_currentLine, m_topLine}; }
    void SetPos(const joblist::Position& p);
    joblist::Grid GridNow() const { return joblist::Grid{m_rows, m_columns}; }
    void PlaceScrollBar(int cx, int cy);
    void MakeItems(int cx, int cy);
    void DestroyItem(int slot);
    void SetItemImage(int slot, CJobAction* action, int send);
    bool ItemRect(int slot, RECT* r) const;  // in the strip's client coordinates
    void EndDrag();
    void CloseDrop();
    void RestoreDragStart();
    void DropOnScrapBook(CJobAction* source);
    void DropOnChannelBar(CJobAction* source, POINT screen);
    void NumberDroppedLine(CJobAction* made, const CJobAction* source, bool firstOfNewEvent);
    void FinishDroppedLine(CJobAction* made, bool movedInsert);
    void ScrollPaneToSource(CJobAction* line);
    // The notices' work.
    int SlotOfWindow(HWND window) const;
    void DestinationLine(const void* record, bool clicked);
    CJobAction* ReadyLine(int& zone);
    bool PaneOpen() const;
    void EnsureVisibleLine(CJobAction* line);
    void TakeStoreValues(const StoreRecord& r, bool everyLabel);
    void DropStoreImages(int code);
    bool TakeStoredTitle(const StoreRecord& r, CJobAction* line);
    void StoreImagesToPage(int mode);
    void NewJobFromSelection();
    joblist::Grid m_laidOut;
    bool m_rebuilding = false;
    bool m_addBarred = false;
    bool m_liveResize = false;     // between the floating frame's enter and exit of a resize
    bool m_selfResize = false;     // the strip sizes its frame to whole cells
    bool m_floatLaidOut = false;   // a floating layout was made since the last docked one
    bool m_inMove = false;
    void HookFrameProc();
    HWND m_hooked[4] = {};  // windows whose procedure knows this strip  // the repeat of a full event's add: an event instead
    bool m_engineReady = false;
    uint32_t m_oemFlags = 0;
    COLORREF m_selectedColour = RGB(0xC0, 0xC0, 0xC0), m_defaultColour = RGB(0xC0, 0xC0, 0xC0);
    int m_rangeSet = -1, m_positionSet = -1;
};

// The registered message of the strip's notices, and the values the page engine's
// image import reads back through the host while a store image is used: the pending
// image path (260 bytes) and the image mode word (codes 17 and 18).
UINT JobStripNotifyMessage();
// Whether the notice being handled is a posted copy: the message the thread's loop
// last took from its queue (kept while a strip watches, WatchPostedNotices).
bool NoticeWasPosted(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
char* JobListPendingStoreImagePath();
int32_t* JobListPendingImageMode();

// Strip ids and messages.
enum : int { kJobListTemplate = 11086, kJobListScrollBar = 21020, kJobListDefaultBitmap = 11095 };
