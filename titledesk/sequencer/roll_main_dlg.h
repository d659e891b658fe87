// The sequencer pane: the list view of the current job in the sequencer mode, a
// modeless child dialog with column captions, the event rows, a vertical scroll bar
// and a footer status line. One per process, reachable through RollMainDlg().
#pragma once
#include "job/job_event.h"
#include "sequencer/seq_paint.h"
#include "views/win32/painted_dialog.h"

enum {
    IDD_ROLL_SCROLL = 5501,
    IDC_ROLL_CAPTION_NUM = 339,
    IDC_ROLL_CAPTION_LABEL = 338,
    IDC_ROLL_CAPTION_EFFECT = 340,
    IDC_ROLL_CAPTION_OPTIONS = 341,
    IDC_ROLL_HEADER = 309,
    IDC_ROLL_FOOTER_NUMBER = 345,
    IDC_ROLL_FOOTER_LABEL = 346,
    IDC_ROLL_FOOTER_EFFECT = 347,
    IDC_ROLL_FOOTER = 308,
    IDC_ROLL_FOOTER_FIELD = 310,
};

class CRollMainDlg : public CPaintedDialog, public JobPane {
public:
    // Makes the pane as a child of the sequencer host window (the main frame's);
    // imageMgr is the job database manager.
    explicit CRollMainDlg(void* imageMgr, CWnd* host = nullptr);
    ~CRollMainDlg() override;
    BOOL OnInitDialog() override;

    // JobPane.
    int32_t TopRow() override { return m_topRow; }
    int32_t SelectedRowOffset() override { return m_selectedPos; }
    void Repaint() override;
    void InsertLineCopy(int position, int kind, const CJobAction* line) override;
    void ScrollToLine(const CJobAction* line) override;
    JobPainter* AcquirePainter() override;
    void ReleasePainter(JobPainter* painter) override;
    void PrepareRowContext(JobPainter* painter) override;
    void EndRowContext(JobPainter* painter) override;
    int32_t RightColumnOffset() override { return m_storageColumn; }

    // Row-level job operations.
    void DeleteEvent(int32_t eventId, bool keepSelection);
    CJobEvent* InsertEventAfter(const CJobEvent* source, int32_t eventId, int32_t flags);
    CJobEvent* PutEvent(const char* label, int32_t eventId, int32_t flags) override;
    void InsertLine(int direction, int kind, bool select) override;
    void InsertLineFrom(int direction, int kind, const CJobAction* source, bool select);
    void DeleteSelectedLines(int32_t eventNumber, int32_t firstLine, bool all);
    void EnsureVisible(int32_t row, int32_t offset, bool redraw);
    void ScrollRangeIntoView(int32_t row, int32_t offset, bool show, bool redraw);
    void SelectRange(int32_t fromEvent, int32_t fromLine, int32_t toEvent, int32_t toLine, bool exclusive);
    void UpdateScrollBar() override;
    void LayoutControls(int width, int height);
    void UpdateStatusLine();
    int32_t CountEvents() const;
    // Invalidates and updates the pane at once.
    void RepaintNow() override;

    int32_t VisibleRows() const override { return m_visibleRows; }
    int32_t SelectedPosition() const { return m_selectedPos; }
    void SetTopRow(int32_t top) override { m_topRow = top; }
    void SetFullRepaintPending(bool on) { m_fullRepaintPending = on; }
    bool FullRepaintPending() const { return m_fullRepaintPending; }

    // Fields, in order.
    CRect m_client, m_paneRect;
    int32_t m_rowAreaWidth = 0;
    int32_t m_rowAreaHeight = 0;
    HFONT m_rowFont = nullptr, m_secondFont = nullptr, m_previousFont = nullptr;
    HBITMAP m_offscreen = nullptr;
    CRect m_offscreenRect;
    int32_t m_previousSelected = 0, m_previousTop = 0;
    int32_t m_storageColumn = 0;
    bool m_fullRepaintPending = false;
    int32_t m_visibleRows = 0;
    int32_t m_topCopy = 0;
    int32_t m_selectedPos = 1;
    int32_t m_topRow = 0;
    CSize m_startSize;
    void* m_imageMgr;

protected:
    void OnCancel() override {}
    afx_msg void OnCancelCommand2() {}
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    // The rows painted whole into a given context (WM_PRINTCLIENT, PrintWindow).
    afx_msg LRESULT OnPrintClient(WPARAM dc, LPARAM flags);
    DECLARE_MESSAGE_MAP()

private:
    void MeasureBars();
    void PaintRows(HDC dc, bool full);
    void ComputeScale();
    void RecountRows();
    int32_t HeaderBottom() const { return m_headerRect.bottom; }
    int32_t FooterTop() const { return m_footerRect.top; }
    void ClickSelect(UINT flags, CPoint point);
    void AfterSelectionChange();
    void MoveCaption(int id, int x, int width);
    CJobEvent* EventAtRow(int32_t row) const;

    bool m_barsMeasured = false;
    CRect m_headerRect, m_footerRect, m_scrollRect;
    bool m_holdPartial = false;
    bool m_scrollShown = false;
    bool m_rangeSet = false;
};

// The pane, null until the sequencer's host window has made it.
CRollMainDlg* RollMainDlg();
// The paint hold counter and the first-creation flag (per process; tests reset them).
extern int g_rollPaintHold;
extern bool g_rollFirstCreation;
