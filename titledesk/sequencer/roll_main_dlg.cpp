/*
 * Shows the job's events and lines as rows of fixed height, and turns clicks, scrolling and edits
 * into changes of the lines' selection flags and of the view. The view is held in two numbers:
 * m_topRow counts the rows hidden above, from 0, and m_selectedPos is a place in the view, from 1,
 * so their sum is a job row counted from 1. Control sizes must be measured before the visible rows
 * can be counted, and the rows counted before the scroll bar is set. The event bar's
 * partial-repaint flag picks the way of painting: straight to the window, or whole through an
 * off-screen bitmap. It is cleared after each paint, so code that wants a partial paint sets it
 * and repaints at once.
 */
#include "sequencer/roll_main_dlg.h"
#include <stdio.h>
#include <utility>
#include <vector>
#include "job/job_effects.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "sequencer/roll_view.h"
#include "tundra32_dialogs.h"

namespace {
// The live pane, set by the constructor and handed out by RollMainDlg; null when there is none.
CRollMainDlg* s_pane = nullptr;

int32_t Clamp0(int32_t v) { return v < 0 ? 0 : v; }

CJobAction* FirstSelectedLine()
{
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    return e ? e->NextSelectedAction(nullptr) : nullptr;
}

// Job order of two lines: event id, then line number.
bool Before(const CJobAction* a, const CJobAction* b)
{
    // A line counts as before itself, so a shift click on the anchor causes no swap. For the same
    // reason this is not a strict order and does not suit std::sort.
    return a->m_eventId < b->m_eventId || (a->m_eventId == b->m_eventId && a->m_lineNumber <= b->m_lineNumber);
}

// The bar's single-selection flag off while more than one line (or event) is selected.
struct SingleSelectionOff {
    // The flag is turned back on at the end of the scope only if it was on at the start. A null
    // bar is accepted and makes the guard do nothing.
    JobEventBar* bar;
    bool restore = false;
    SingleSelectionOff(JobEventBar* b, bool off) : bar(b)
    {
        if (bar && off) {
            restore = bar->SingleSelection();
            bar->SetSingleSelection(false);
        }
    }
    ~SingleSelectionOff()
    {
        if (bar && restore)
            bar->SetSingleSelection(true);
    }
};
}  // namespace

// Counted down by OnPaint. At 2 the first paint draws no rows and leaves 1; the second draws them
// and leaves 0, which also shows the current line in the editor and redraws bar control 5728. From
// then on painting is normal.
int g_rollPaintHold = 2;
bool g_rollFirstCreation = true;

CRollMainDlg* RollMainDlg() { return s_pane; }

BEGIN_MESSAGE_MAP(CRollMainDlg, CPaintedDialog)
    ON_COMMAND(IDCANCEL, OnCancelCommand2)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

CRollMainDlg::CRollMainDlg(void* imageMgr, CWnd* host) : m_imageMgr(imageMgr)
{
    // The pane is registered before Create, so code that runs while the window is being made can
    // already reach it.
    s_pane = this;
    Job().SetPane(this);
    m_selectedPos = 1;
    m_topRow = 0;
    // The icons are loaded before the column is sized, because its width comes from the first of
    // them: an icon 16 pixels wide gives a column of 20. Without a readable icon the column is 4.
    CStorageCell::LoadIcons();
    JobSize disk = {0, 0};
    BITMAP bm;
    if (CStorageCell::s_icons[0][0] &&
        GetObjectA(static_cast<HBITMAP>(CStorageCell::s_icons[0][0]), sizeof bm, &bm) == sizeof bm)
        disk.cx = bm.bmWidth;
    m_storageColumn = disk.cx + 4;
    CWnd* parent = host ? host : CWnd::FromHandle(static_cast<HWND>(Job().SequencerHostWindow()));
    Create("ROLL_CGMAIN", parent);
}

CRollMainDlg::~CRollMainDlg()
{
    SequencerFreeRowBrushesAndPens();
    if (m_rowFont)
        DeleteObject(m_rowFont);
    if (m_secondFont)
        DeleteObject(m_secondFont);
    if (m_offscreen)
        DeleteObject(m_offscreen);
    m_rowFont = m_secondFont = nullptr;
    m_offscreen = nullptr;
    // The window goes down here, while this object is still a CRollMainDlg and its handlers can
    // run.
    if (m_hWnd)
        DestroyWindow();
    // A newer pane may have registered itself meanwhile; its registration must not be cleared.
    if (s_pane == this) {
        s_pane = nullptr;
        Job().SetPane(nullptr);
    }
}

BOOL CRollMainDlg::OnInitDialog()
{
    CPaintedDialog::OnInitDialog();
    JobHost& h = Job();
    JobSetOwnerBar(h.EventBar());
    if (JobEventBar* bar = h.EventBar())
        bar->SetPartialRepaint(false);
    GetClientRect(&m_client);
    // The size at creation is the base that ComputeScale measures later widths against.
    m_startSize = CSize(m_client.Width(), m_client.Height());
    // The pane starts with a selected line whenever the job has one, because insertion, the status
    // line and the editor all work from the first selected line.
    if (!FirstSelectedLine())
        if (CJobEvent* first = h.FirstEvent())
            if (first->m_firstLine)
                first->m_firstLine->m_selected = 1;
    if (h.SequencerEditorBarExists())
        if (CJobAction* selected = FirstSelectedLine())
            selected->ShowInEditor(1);
    // The command is posted for the first pane only; panes made later in the same run skip it.
    if (g_rollFirstCreation) {
        g_rollFirstCreation = false;
        h.PostMainCommand(5421);
    }
    return TRUE;
}

// ---------------------------------------------------------------- layout

void CRollMainDlg::ComputeScale()
{
    // A pane that grew from 800 to 1000 pixels gives 1.25; one that shrank to 600 gives 0.75,
    // which is raised to 1.0, so columns widen but do not shrink. A start width of 0 counts as
    // 1.0.
    double scale = m_startSize.cx > 0 ? double(m_client.Width()) / double(m_startSize.cx) : 1.0;
    JobPaint().columnScale = scale < 1.0 ? 1.0 : scale;
}

void CRollMainDlg::MeasureBars()
{
    // The sizes are taken once, when all three controls exist. Until then each call starts over.
    if (m_barsMeasured)
        return;
    const int ids[3] = {IDC_ROLL_HEADER, IDC_ROLL_FOOTER, IDD_ROLL_SCROLL};
    CRect* rects[3] = {&m_headerRect, &m_footerRect, &m_scrollRect};
    for (int i = 0; i < 3; ++i) {
        HWND w = ::GetDlgItem(m_hWnd, ids[i]);
        if (!w)
            return;  // not made yet: measured at the next call
        ::GetClientRect(w, rects[i]);
    }
    m_barsMeasured = true;
    // The footer's place follows the client height.
    m_footerRect.OffsetRect(0, m_client.bottom - m_footerRect.bottom);
}

void CRollMainDlg::RecountRows()
{
    GetClientRect(&m_client);
    MeasureBars();
    m_rowAreaWidth = m_client.right - m_scrollRect.Width() + 2;
    m_rowAreaHeight = Clamp0(FooterTop() - HeaderBottom());
    // Only whole rows count: if a row were 20 high, 205 pixels would give 10. A pane too low for
    // its bars gives 0 rows, not a negative number.
    m_visibleRows = m_rowAreaHeight / kJobRowHeight;
}

// Changes the horizontal place and the width only; top and height are read back from the window. A
// caption that does not exist is passed over.
void CRollMainDlg::MoveCaption(int id, int x, int width)
{
    if (HWND w = ::GetDlgItem(m_hWnd, id)) {
        CRect r;
        ::GetWindowRect(w, &r);
        ScreenToClient(&r);
        ::MoveWindow(w, x, r.top, width < 0 ? 0 : width, r.Height(), TRUE);
    }
}

// Places the scroll bar, header, footer, footer fields and captions for a given client size.
// Column widths come from the cells of the first event, so the captions line up with the rows, and
// the defaults serve an empty job.
void CRollMainDlg::LayoutControls(int width, int height)
{
    MeasureBars();
    GetClientRect(&m_client);
    ComputeScale();
    int32_t number = JobNumberColumnWidth(), label = 120, effect = 72;
    if (CJobEvent* first = Job().FirstEvent())
        if (CJobAction* header = first->m_firstLine) {
            if (CJobCell* c = header->FindCell(6))
                label = c->m_width;
            if (CJobCell* c = header->FindCell(14))
                number = c->m_width;
            if (CJobAction* second = header->m_next)
                if (CJobCell* c = second->FindCell(2)) {
                    // The effect column is cut out of the header's wide label column. A label cell
                    // of 200 and an effect cell of 72 give a label column of 128 and an effect
                    // column of 74.
                    label -= c->m_width;
                    effect = c->m_width + 2;
                }
        }
    const int sbw = m_scrollRect.Width();
    // A hidden scroll bar is not moved, so UpdateScrollBar lays out again after showing it for the
    // first time.
    if (HWND sb = ::GetDlgItem(m_hWnd, IDD_ROLL_SCROLL); sb && ::IsWindowVisible(sb))
        ::MoveWindow(sb, width - sbw, 0, sbw, height, TRUE);
    if (HWND w = ::GetDlgItem(m_hWnd, IDC_ROLL_HEADER))
        ::MoveWindow(w, -1, 0, width - sbw, m_headerRect.Height(), TRUE);
    const int footerTop = height - m_footerRect.Height();
    if (HWND w = ::GetDlgItem(m_hWnd, IDC_ROLL_FOOTER))
        ::MoveWindow(w, 0, footerTop, width - sbw, m_footerRect.Height(), TRUE);
    // The stored rectangles must follow the windows, since OnSize moves the footer by the distance
    // from its stored bottom.
    m_footerRect = CRect(0, footerTop, width - sbw, height);
    m_headerRect = CRect(0, 0, width - sbw, m_headerRect.Height());
    const int right = width - sbw;
    // Footer fields, left to right, 4 pixels apart, vertically centred.
    const struct { int id, width; } fields[4] = {{IDC_ROLL_FOOTER_NUMBER, number - 2},
                                                 {IDC_ROLL_FOOTER_LABEL, label - 2},
                                                 {IDC_ROLL_FOOTER_EFFECT, effect - 2},
                                                 {IDC_ROLL_FOOTER_FIELD, 380}};
    int x = 4;
    for (const auto& f : fields) {
        HWND w = ::GetDlgItem(m_hWnd, f.id);
        if (!w)
            continue;
        CRect r;
        ::GetClientRect(w, &r);
        int fw = f.width;
        // A field at 250 that wants 72 pixels with the edge at 300 gets 50. The next one starts at
        // 304 and comes out at -4, which the move turns into width 0.
        if (x + fw > right)
            fw = right - x;
        ::MoveWindow(w, x, footerTop + (m_footerRect.Height() - r.Height()) / 2, fw < 0 ? 0 : fw, r.Height(), TRUE);
        x += fw + 4;
    }
    // Captions across the top.
    const int captionWidths[3] = {number + 3, label, effect};
    const int captionIds[4] = {IDC_ROLL_CAPTION_NUM, IDC_ROLL_CAPTION_LABEL, IDC_ROLL_CAPTION_EFFECT,
                               IDC_ROLL_CAPTION_OPTIONS};
    x = 0;
    for (int i = 0; i < 4; ++i) {
        // The last caption takes whatever width is left, so the header is filled up to the scroll
        // bar.
        int cw = i < 3 ? captionWidths[i] : right - x;
        if (x + cw > right)
            cw = right - x;
        MoveCaption(captionIds[i], x, cw);
        x += cw;
    }
    RecountRows();
}

void CRollMainDlg::OnSize(UINT type, int cx, int cy)
{
    CPaintedDialog::OnSize(type, cx, cy);
    m_client = CRect(0, 0, cx, cy);
    // Before the first measuring there is nothing to move; RecountRows then measures and places
    // the footer itself. The recount has to come before the scroll bar, whose range depends on the
    // visible rows.
    if (m_barsMeasured)
        m_footerRect.OffsetRect(0, cy - m_footerRect.bottom);
    RecountRows();
    UpdateScrollBar();
}

BOOL CRollMainDlg::OnEraseBkgnd(CDC*)
{
    // Erasing means the window's old pixels can no longer be relied on, so the next paint must be
    // a full one. Nothing is erased here; the rows and the grey fill below them cover the area.
    if (JobEventBar* bar = Job().EventBar())
        bar->SetPartialRepaint(false);
    return FALSE;
}

// ---------------------------------------------------------------- scrolling

void CRollMainDlg::UpdateScrollBar()
{
    HWND sb = ::GetDlgItem(m_hWnd, IDD_ROLL_SCROLL);
    if (!sb)
        return;
    const bool wasShown = m_scrollShown;
    ::ShowScrollBar(sb, SB_CTL, TRUE);
    m_scrollShown = true;
    const int32_t rows = JobCountRows();
    // Scroll positions count from 1: 30 rows with 10 visible give the range 1 to 21, and top row 0
    // is position 1. OnVScroll takes the 1 off again.
    if (rows >= m_visibleRows) {
        ::SetScrollRange(sb, SB_CTL, 1, rows - m_visibleRows + 1, FALSE);
        ::SetScrollPos(sb, SB_CTL, m_topRow + 1, TRUE);
        m_rangeSet = true;
    } else if (m_topRow != 0) {
        // All rows now fit although the pane is scrolled, so the view returns to the first row.
        // Top and position are set before EnsureVisible, which therefore finds no movement and
        // does not call back into this method.
        if (JobListStrip* strip = Job().Strip())
            strip->SetPosition(1, 0, 1);
        m_topRow = 0;
        m_selectedPos = 1;
        if (JobEventBar* bar = Job().EventBar())
            bar->SetPartialRepaint(false);
        EnsureVisible(1, 0, true);
        RepaintNow();
        ::SetScrollPos(sb, SB_CTL, 1, TRUE);
    }
    // The bar takes width from the rows and captions, so its first appearance needs a new layout.
    if (!wasShown)
        LayoutControls(m_client.Width(), m_client.Height());
    ::EnableScrollBar(sb, SB_CTL, rows <= m_visibleRows ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
}

// Moves the view only; the lines' selection flags stay as they are.
void CRollMainDlg::OnVScroll(UINT code, UINT position, CScrollBar*)
{
    const int32_t rows = JobCountRows() > m_visibleRows ? JobCountRows() : m_visibleRows;
    // The largest top row that still fills the view: 30 rows with 10 visible give 20, and a job
    // that fits gives 0.
    const int32_t last = Clamp0(rows - m_visibleRows);
    int32_t top = m_topRow, sel = m_selectedPos;
    switch (code) {
    case SB_LINEUP:
        // At the top there is nothing left to scroll, so the place in the view moves up instead,
        // down to 1.
        if (top > 0)
            --top;
        else if (sel > 1)
            --sel;
        break;
    case SB_LINEDOWN:
        top = top + 1 > last ? last : top + 1;
        break;
    case SB_PAGEUP:
        // With less than a page above, the view stops at row 0; if it is there already, the place
        // moves up by one.
        if (top >= m_visibleRows) {
            top -= m_visibleRows;
        } else {
            if (top == 0 && sel > 1)
                --sel;
            top = 0;
        }
        break;
    case SB_PAGEDOWN:
        top = top + m_visibleRows > last ? last : top + m_visibleRows;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        top = Clamp0(int32_t(position) - 1);
        break;
    case SB_TOP:
        top = 0;
        sel = 1;
        break;
    case SB_BOTTOM:
        top = last;
        sel = m_visibleRows;
        break;
    default:
        return;
    }
    // Repeated thumb messages for the same place end here without a repaint.
    if (top == m_topRow && sel == m_selectedPos)
        return;
    m_previousTop = m_topRow = top;
    m_previousSelected = m_selectedPos = sel;
    UpdateScrollBar();
    if (JobEventBar* bar = Job().EventBar())
        bar->SetPartialRepaint(false);
    RepaintNow();
}

void CRollMainDlg::EnsureVisible(int32_t row, int32_t offset, bool redraw)
{
    ScrollRangeIntoView(row, offset, true, redraw);
}

// Selects the row row + offset and moves the view if needed. When the view has to move, offset
// becomes the top row and row the place in the view, so the caller can choose where the target
// appears.
void CRollMainDlg::ScrollRangeIntoView(int32_t row, int32_t offset, bool show, bool redraw)
{
    JobHost& h = Job();
    // In other modes the view stays put and the selection is reduced to the current line.
    if (h.AppMode() != 1) {
        CJobAction* take = CurrentTakePage();
        for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
                a->m_selected = a == take ? 1 : 0;
        if (h.ShotBoxVisible())
            h.ShotBoxRefresh();
        return;
    }
    const int32_t target = row + offset;
    const int32_t oldTop = m_topRow, oldSel = m_selectedPos;
    // The target lies below the view. With 10 visible rows and top 0, the call (15, 0) is clamped
    // to place 10 and top 5, while (3, 12) keeps the caller's wish: place 3, top 12.
    if (m_topRow + m_visibleRows < target) {
        if (row > m_visibleRows) {
            row = m_visibleRows;
            offset = target - m_visibleRows;
        }
        m_selectedPos = row;
        m_topRow = offset;
    } else if (m_topRow + 1 < target) {
        // The target is in view below its first row, so only the place changes: top 5 and target 9
        // give place 4.
        m_selectedPos = target - m_topRow;
    } else {
        // The target is the first visible row or above it. With top 5, the call (6, 0) goes to top
        // 0 and place 6.
        if (row > m_visibleRows) {
            row = m_visibleRows;
            offset = target - m_visibleRows;
        }
        m_topRow = offset;
        m_selectedPos = row;
    }
    int32_t first = 1;
    for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next) {
        // Every event is told the target row and the job row of its own first line, so each can
        // set or clear its lines.
        e->SelectRow(target, first);
        first += e->CountLines();
    }
    if ((m_topRow != oldTop || m_selectedPos != oldSel) && redraw) {
        UpdateScrollBar();
        JobEventBar* bar = h.EventBar();
        // If only the place changed, the rows are still where they were and a partial paint is
        // enough.
        const bool partial = m_topRow == oldTop;
        if (bar && partial)
            bar->SetPartialRepaint(true);
        m_previousTop = m_topRow;
        m_previousSelected = m_selectedPos;
        // OnPaint clears the partial flag unless this is set. RepaintNow paints before it returns,
        // so the hold covers just that paint.
        m_holdPartial = partial;
        RepaintNow();
        m_holdPartial = false;
        if (h.SwitcherType() == 5200)
            h.RunPanelSwitcherTransition(CurrentTakePage(), 2);
    }
    // The editor is brought up to date even when nothing moved, because the selected line may have
    // changed.
    if (show)
        if (CJobAction* selected = FirstSelectedLine())
            selected->ShowInEditor(1);
    if (redraw) {
        if (h.RunPanelOpen())
            h.RunPanelFillActionList();
        h.ShotBoxRefresh();
    }
}

// ---------------------------------------------------------------- painting

void CRollMainDlg::Repaint()
{
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

void CRollMainDlg::RepaintNow()
{
    if (!m_hWnd)
        return;
    InvalidateRect(nullptr, FALSE);
    // UpdateWindow paints before returning. Callers that set m_holdPartial around this call depend
    // on that, and Repaint would not do for them.
    UpdateWindow();
}

// Each painter taken here holds a window DC and has to be given back through ReleasePainter. The
// result is null without a window or a DC.
JobPainter* CRollMainDlg::AcquirePainter()
{
    if (!m_hWnd)
        return nullptr;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return nullptr;
    if (m_rowFont)
        SelectObject(dc, m_rowFont);
    return new SequencerGdiPainter(dc);
}

void CRollMainDlg::ReleasePainter(JobPainter* painter)
{
    SequencerGdiPainter* p = static_cast<SequencerGdiPainter*>(painter);
    // The DC is read out before the painter is deleted, as it is still needed for the release.
    HDC dc = p->Target();
    delete p;
    ::ReleaseDC(m_hWnd, dc);
}

void CRollMainDlg::PrepareRowContext(JobPainter* painter)
{
    HDC dc = static_cast<SequencerGdiPainter*>(painter)->Target();
    // The first call makes both fonts from one description and selects the row font; later calls
    // select the second. The description comes from the toolkit font, else the dialog's font, else
    // the stock GUI font, the last two set to normal weight.
    if (!m_rowFont) {
        LOGFONTA lf;
        HFONT toolkit = static_cast<HFONT>(TundraFont(8, 0));
        if (!toolkit || GetObjectA(toolkit, sizeof lf, &lf) != sizeof lf) {
            HFONT dialog = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
            if (!dialog || GetObjectA(dialog, sizeof lf, &lf) != sizeof lf)
                GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
            lf.lfWeight = FW_NORMAL;
        }
        m_rowFont = CreateFontIndirectA(&lf);
        m_secondFont = CreateFontIndirectA(&lf);
        m_previousFont = static_cast<HFONT>(SelectObject(dc, m_rowFont));
        return;
    }
    m_previousFont = static_cast<HFONT>(SelectObject(dc, m_secondFont));
}

void CRollMainDlg::EndRowContext(JobPainter* painter)
{
    // Putting the earlier font back keeps the pane's own font from staying selected in the DC,
    // where it could not be deleted properly.
    if (m_previousFont)
        SelectObject(static_cast<SequencerGdiPainter*>(painter)->Target(), m_previousFont);
}

// Draws the events' rows into dc, through the off-screen bitmap when full is set, and then carries
// out a pending start request.
void CRollMainDlg::PaintRows(HDC dc, bool full)
{
    JobHost& h = Job();
    HDC target = dc, mem = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    bool remade = false;
    if (full) {
        // The bitmap is kept between paints and made again only when the client rectangle differs.
        if (!m_offscreen || m_offscreenRect != m_client) {
            if (m_offscreen)
                DeleteObject(m_offscreen);
            m_offscreen = CreateCompatibleBitmap(dc, m_client.Width(), m_client.Height());
            m_offscreenRect = m_client;
            remade = true;
        }
        // If the bitmap or the memory DC cannot be made, target remains the window and the rows
        // are drawn directly.
        if (m_offscreen && (mem = CreateCompatibleDC(dc)) != nullptr) {
            oldBitmap = SelectObject(mem, m_offscreen);
            target = mem;
        }
    }
    const int32_t areaTop = HeaderBottom(), areaBottom = FooterTop();
    {
        // The block ends the painter's life before the bitmap is taken out of the memory DC and
        // that DC is deleted.
        SequencerGdiPainter p(target);
        const int state = JobNextSelectedEvent(nullptr) ? 1 : 0;
        int32_t y = areaTop, rows = 0;
        for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next) {
            const int32_t eventRows = e->CountLines();
            // An event is drawn if it reaches past the top row and there is room left. With top
            // row 5, three rows before it and four of its own, 5 < 7 holds and its first 5 - 3 = 2
            // rows are skipped.
            const bool draw = m_topRow < rows + eventRows && y < areaBottom;
            const int32_t skip = Clamp0(m_topRow - rows);
            rows += eventRows;
            // The limit is one row past the area, so a row cut by the footer is drawn too; the
            // copy below leaves out the part outside the area.
            if (draw)
                y = e->DrawRows(this, &p, 0, y, m_rowAreaWidth - 2, areaBottom + kJobRowHeight, skip, state, nullptr);
        }
        if (areaBottom - y >= kJobRowHeight)
            p.Fill(JobRect{0, y, m_rowAreaWidth, areaBottom}, kJobPaneGrey);
    }
    if (mem) {
        BitBlt(dc, 0, areaTop, m_rowAreaWidth, areaBottom - areaTop, mem, 0, areaTop, SRCCOPY);
        // The old bitmap goes back first, so that m_offscreen is free to be deleted or selected
        // again later.
        SelectObject(mem, oldBitmap);
        DeleteDC(mem);
    }
    if (h.StartRequest()) {
        // A start begins from the first row. Host types 2 and 3 drive the run themselves, so the
        // tool buttons are left alone for them.
        if (JobListStrip* strip = h.Strip())
            strip->SetPosition(1, 0, 1);
        EnsureVisible(1, 0, true);
        const bool hostDriven = h.HostType() == 2 || h.HostType() == 3;
        if (!hostDriven)
            h.EnableToolButton(9, true);
        // The request ends here even without a run panel, so that the next paint is
        // not a start again.
        h.ClearStartRequest();
        if (h.RunPanelExists()) {
            if (!hostDriven) {
                h.EnableToolButton(8, true);
                h.CheckToolButton(8, true);
            }
            h.RunPanelUpdate();
            h.RunPanelPostRunJob();
        }
    }
    // A new bitmap means a new client size, so the controls are placed again once the rows are
    // drawn.
    if (remade)
        LayoutControls(m_client.Width(), m_client.Height());
}

void CRollMainDlg::OnPaint()
{
    CPaintDC dc(this);
    JobHost& h = Job();
    JobEventBar* bar = h.EventBar();
    // A partial flag left from earlier is dropped here. It survives when this pane is inside its
    // own RepaintNow or the bar says it holds partial painting.
    if (bar && !m_holdPartial && !bar->HoldsPartialPainting())
        bar->SetPartialRepaint(false);
    GetClientRect(&m_client);
    ComputeScale();
    SequencerMakeRowBrushes();
    MeasureBars();
    // A width of 0 means no count has been made yet.
    if (!m_rowAreaWidth)
        RecountRows();
    if (g_rollPaintHold != 2) {
        // A start request changes the whole picture, so it forces a full paint over the partial
        // flag.
        const bool full = !(bar && bar->PartialRepaint()) || h.StartRequest();
        PaintRows(dc.GetSafeHdc(), full);
    }
    if (g_rollPaintHold > 0) {
        if (HWND header = ::GetDlgItem(m_hWnd, IDC_ROLL_HEADER))
            ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE);
        if (--g_rollPaintHold == 0) {
            if (CJobAction* take = CurrentTakePage())
                take->ShowInEditor(1);
            if (bar)
                bar->RedrawControl(5728);
        }
    }
    // The flag serves one paint; the next is full unless someone asks again.
    if (bar)
        bar->SetPartialRepaint(false);
    UpdateStatusLine();
    if (bar && bar->TakeShowRequest())
        if (CJobAction* take = CurrentTakePage())
            take->ShowInEditor(1);
}

// Draws into the DC it is given, always in full, without touching the paint hold or the bar's
// flags.
LRESULT CRollMainDlg::OnPrintClient(WPARAM dc, LPARAM)
{
    GetClientRect(&m_client);
    ComputeScale();
    SequencerMakeRowBrushes();
    if (!m_rowAreaWidth)
        RecountRows();
    PaintRows(reinterpret_cast<HDC>(dc), true);
    return 0;
}

void CRollMainDlg::UpdateStatusLine()
{
    JobEventBar* bar = Job().EventBar();
    if (bar && !bar->StatusOption())
        return;
    char text[64];
    CJobAction* line = FirstSelectedLine();
    if (!line) {
        snprintf(text, sizeof text, "%04ld", long(CountEvents()));
        ::SetDlgItemTextA(m_hWnd, IDC_ROLL_FOOTER_NUMBER, text);
        return;
    }
    snprintf(text, sizeof text, "%02ld%03ld", long(line->m_eventId) - 1, long(line->m_lineNumber) - 1);
    ::SetDlgItemTextA(m_hWnd, IDC_ROLL_FOOTER_NUMBER, text);
    CJobCell* label = line->FindCell(6);
    const char* l = label ? static_cast<CLabelCell*>(label)->Label() : "";
    ::SetDlgItemTextA(m_hWnd, IDC_ROLL_FOOTER_LABEL, l[0] ? l : " ");
    if (CJobCell* effect = line->FindCell(2)) {
        const int32_t v = static_cast<CValueCell*>(effect)->m_value;
        // Values outside 0 to 9 leave the effect field with its earlier text.
        if (v >= 0 && v <= 9)
            ::SetDlgItemTextA(m_hWnd, IDC_ROLL_FOOTER_EFFECT, kJobEffectNames[v]);
    }
}

int32_t CRollMainDlg::CountEvents() const { return JobCountEvents(); }

// ---------------------------------------------------------------- mouse

CJobEvent* CRollMainDlg::EventAtRow(int32_t row) const
{
    // With events of 3 and 4 rows, row 4 falls in the second, since 4 <= 3 fails and 4 <= 7 holds.
    // A row past the end gives null.
    int32_t rows = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        rows += e->CountLines();
        if (row <= rows)
            return e;
    }
    return nullptr;
}

// Selects by click in this order: settle the line edited so far, let the drawn events mark their
// rows, apply shift or control, pass the click to the cell under it, then repaint and inform the
// strip, run panel and bar.
void CRollMainDlg::OnLButtonDown(UINT flags, CPoint point)
{
    JobHost& h = Job();
    // While the run panel waits for its trigger or an edit has a target, clicks are ignored so
    // that the selection cannot change under them.
    if ((h.RunPanelOpen() && h.RunPanelTriggerPending()) || SequencerEditTarget != 0)
        return;
    JobEventBar* bar = h.EventBar();
    const bool shift = (flags & MK_SHIFT) != 0, control = (flags & MK_CONTROL) != 0;
    m_selectedPos = (point.y - HeaderBottom() - 2 * GetSystemMetrics(SM_CYBORDER)) / kJobRowHeight + 1;
    if (bar && !m_fullRepaintPending)
        bar->SetPartialRepaint(true);
    // Noted before the pending mark is cleared, because the repaint further down needs it.
    const bool partial = !m_fullRepaintPending;
    m_fullRepaintPending = false;
    CJobAction* noted = nullptr;
    if (JobCountSelectedActions() == 1) {
        // The one selected line is dealt with before the click can deselect it. It later serves as
        // the anchor of a shift click, and as the line to select again if the click hits nothing.
        noted = FirstSelectedLine();
        if (h.TakeBackState())
            noted->ReadFromEditor(1);
        else
            noted->ShowInEditor(1);
    }
    // The events drawn in the pane take the click.
    CJobEvent* clickedEvent = nullptr;
    CJobAction* clickedLine = nullptr;
    int32_t y = HeaderBottom(), rows = 0, counter = 0;
    for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next) {
        const int32_t eventRows = e->CountLines();
        // The same test as in PaintRows, so a click can only reach events that were drawn.
        const bool drawn = m_topRow < rows + eventRows && y < FooterTop();
        rows += eventRows;
        if (!drawn) {
            // The counter also has to pass over events that are not drawn, or the rows after them
            // would be numbered too low.
            counter += eventRows;
            continue;
        }
        int32_t lineNumber = 0;
        y = e->SelectRowsByClick(y, &counter, m_topRow, point.y, &lineNumber, !control);
        if (lineNumber && !clickedEvent) {
            clickedEvent = e;
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
                if (a->m_lineNumber == lineNumber)
                    clickedLine = a;
        }
    }
    if (!JobNextSelectedEvent(nullptr)) {
        if (noted) {
            // The click left nothing selected, for example below the last row, so the earlier line
            // gets its selection back.
            noted->m_selected = 1;
            noted->m_repaint = 0;
        }
        return;
    }
    if (!shift) {
        if (!control && clickedEvent)
            JobDeselectOtherEvents(clickedEvent);
    } else {
        CJobAction* anchor = noted ? noted : clickedEvent ? clickedEvent->m_firstLine : nullptr;
        CJobAction* to = clickedLine ? clickedLine : clickedEvent ? clickedEvent->m_firstLine : nullptr;
        if (anchor && to) {
            // SelectRange needs its ends in job order, and an upward shift click gives them the
            // other way round.
            if (!Before(anchor, to))
                std::swap(anchor, to);
            SelectRange(anchor->m_eventId, anchor->m_lineNumber, to->m_eventId, to->m_lineNumber, !control);
        }
        if (CJobAction* take = CurrentTakePage())
            take->ShowInEditor(1);
    }
    if (!shift) {
        if (CJobAction* shown = clickedLine ? clickedLine : FirstSelectedLine())
            shown->ShowInEditor(1);
    }
    if (CJobEvent* e = EventAtRow(m_topRow + m_selectedPos)) {
        // The cell under the click is handled with single selection off if several lines are
        // selected; the flag comes back when this block ends.
        SingleSelectionOff single(bar, JobCountSelectedActions() > 1);
        JobPoint pt{point.x, point.y};
        e->HitTestCell(&pt, 0, 1);
    }
    m_holdPartial = partial;
    RepaintNow();
    m_holdPartial = false;
    if (bar)
        bar->SetPartialRepaint(false);
    UpdateScrollBar();
    if (clickedEvent) {
        CJobAction* shown = clickedLine ? clickedLine : clickedEvent->m_firstLine;
        if (JobListStrip* strip = h.Strip())
            strip->EnsureVisible(JobLineOfAction(shown), 0, 1);
        if (h.RunPanelOpen())
            h.RunPanelFillActionList();
        CJobAction* take = CurrentTakePage();
        if (h.ClickPreviewLoad() || h.ClickPreviewSetup()) {
            // Command 997 goes out first, and 999 follows only when there is no current line.
            h.SendPageEngineCommand(997, 0);
            if (!take)
                h.SendPageEngineCommand(999, 1);
        }
        if (take && h.ClickPreviewSetup())
            h.RunPanelSetup(take, 2);
        if (CJobAction* header = clickedEvent->m_firstLine) {
            if (CJobCell* c = header->FindCell(27))
                c->ShowInBar(1);
            if (CJobCell* c = header->FindCell(23))
                c->ShowInBar(1);
        }
    }
    if (h.ShotBoxVisible())
        h.ShotBoxRefresh();
    if (h.SwitcherType() == 5200)
        h.RunPanelSwitcherTransition(CurrentTakePage(), 2);
}

void CRollMainDlg::OnRButtonDown(UINT, CPoint point)
{
    JobEventBar* bar = Job().EventBar();
    SingleSelectionOff single(bar, JobCountEventsWithSelection(nullptr) > 1);
    JobPoint pt{point.x, point.y};
    // Starts at the first event in view and stops at the first cell that takes the point. The
    // guard lasts through OnCommand, so the cell's menu or command also runs with single selection
    // off.
    for (CJobEvent* e = EventAtRow(m_topRow + 1); e; e = e->m_next)
        if (CJobCell* c = e->HitTestCell(&pt, 0, 0)) {
            c->OnCommand(-1);
            return;
        }
}

// Adds the lines between two places to the selection without clearing others. The first place must
// not come after the second.
void CRollMainDlg::SelectRange(int32_t fromEvent, int32_t fromLine, int32_t toEvent, int32_t toLine,
                               bool exclusive)
{
    // An inclusive range over several events takes the first event from its header on. A shift
    // click asks for an exclusive range, and shift with control for an inclusive one.
    if (!exclusive && fromEvent < toEvent)
        fromLine = 1;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        if (e->m_id < fromEvent || e->m_id > toEvent)
            continue;
        // In a collapsed event only the header is considered, as its other lines are not shown.
        for (CJobAction* a = e->m_firstLine; a; a = e->m_expanded ? a->m_next : nullptr) {
            if (e->m_id == fromEvent && a->m_lineNumber < fromLine)
                continue;
            if (e->m_id == toEvent && a->m_lineNumber > toLine)
                continue;
            a->m_selected = 1;
            a->m_repaint = 0;
        }
    }
    if (CJobAction* first = FirstSelectedLine()) {
        if (JobListStrip* strip = Job().Strip())
            strip->EnsureVisible(JobLineOfAction(first), 0, 1);
        first->ShowInEditor(1);
    }
}

// ---------------------------------------------------------------- job operations

namespace {
// After a new row: one row down when it falls below the visible rows.
void ScrollToNewRow(CRollMainDlg* pane, int32_t row)
{
    if (row > pane->TopRow() + pane->VisibleRows())
        pane->SetTopRow(pane->TopRow() + 1);
}
}  // namespace

// The strip is moved and the follower noted before the deletion, because afterwards the selected
// event may be gone. With keepSelection set, choosing a new line and repainting are left to the
// caller.
void CRollMainDlg::DeleteEvent(int32_t eventId, bool keepSelection)
{
    JobHost& h = Job();
    CJobEvent* selected = JobNextSelectedEvent(nullptr);
    int32_t noted = 0;
    // The selected event is the last one, so the strip moves to the event before it, or to the
    // event to be deleted if there is none.
    if (selected && !selected->m_next) {
        CJobEvent* before = JobFindEventById(selected->m_id - 1);
        CJobEvent* scrollTo = before ? before : JobFindEventById(eventId);
        if (scrollTo && h.Strip())
            h.Strip()->EnsureVisible(JobLineOfAction(scrollTo->m_firstLine), 0, 1);
    } else if (selected) {
        noted = selected->m_next->m_id;
    }
    h.SetWaitCursor(true);
    JobDeleteEvent(eventId);
    if (!keepSelection) {
        // The follower now carries the id before its old one; without a selection the
        // event now at the deleted id, else the last.
        CJobEvent* e = JobFindEventById(noted ? noted - 1 : eventId);
        if (!e)
            for (CJobEvent* k = h.FirstEvent(); k; k = k->m_next)
                e = k;
        if (e)
            JobSelectAction(e->m_id, 0);
        UpdateScrollBar();
        Repaint();
        if (CJobEvent* first = h.FirstEvent())
            if (first->m_firstLine)
                first->m_firstLine->m_changed = 1;
    }
    h.SetWaitCursor(false);
}

CJobEvent* CRollMainDlg::InsertEventAfter(const CJobEvent* source, int32_t eventId, int32_t flags)
{
    CJobEvent* e = JobInsertEventAfter(nullptr, eventId, flags, source);
    // The selected event's expand cell is set from its actual state, so the two agree after the
    // insertion.
    if (CJobEvent* selected = JobNextSelectedEvent(nullptr))
        if (CJobCell* expand = selected->m_firstLine ? selected->m_firstLine->FindCell(11) : nullptr)
            static_cast<CValueCell*>(expand)->m_value = selected->m_expanded;
    if (e && e->m_firstLine)
        ScrollToNewRow(this, JobRowOfAction(e->m_firstLine));
    UpdateScrollBar();
    if (CJobEvent* first = Job().FirstEvent())
        if (first->m_firstLine)
            first->m_firstLine->m_changed = 1;
    // Unlike PutEvent, this does not ask for a repaint itself.
    return e;
}

CJobEvent* CRollMainDlg::PutEvent(const char* label, int32_t eventId, int32_t flags)
{
    CJobEvent* e = JobPutEvent(label, eventId, flags);
    if (e && e->m_firstLine)
        ScrollToNewRow(this, JobRowOfAction(e->m_firstLine));
    UpdateScrollBar();
    Repaint();
    return e;
}

void CRollMainDlg::InsertLine(int direction, int kind, bool select)
{
    InsertLineFrom(direction, kind, nullptr, select);
}

// Inserts beside the first selected line: after it for a direction of 0 or more, before it for a
// negative one. source, if given, is the line to copy from.
void CRollMainDlg::InsertLineFrom(int direction, int kind, const CJobAction* source, bool select)
{
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    CJobAction* reference = e ? e->NextSelectedAction(nullptr) : nullptr;
    // With nothing selected, the source line, or else the current line, decides which event gets
    // the new line.
    if (!e) {
        reference = source ? const_cast<CJobAction*>(source) : CurrentTakePage();
        e = reference ? reference->m_event : nullptr;
    }
    if (!e) {
        JobAddLineToEvent(0, kind, source, false);
        return;
    }
    const int32_t eventId = e->m_id;
    const int32_t number = reference ? reference->m_lineNumber : 1;
    if (source)
        e->AddLineFrom(direction, source, kind);
    else
        e->InsertLine(direction, kind);
    ++e->m_rowCount;
    e->m_savePending = 1;
    // Without select, the view and selection are not touched here. OnConvertEvent needs that,
    // because it deletes the still selected old line next.
    if (!select)
        return;
    UpdateScrollBar();
    Repaint();
    const int32_t line = direction >= 0 ? number + 1 : number;
    JobSelectAction(eventId, line);
    const int32_t row = JobRowOfEventLine(eventId, line);
    m_topRow = 0;
    ScrollToNewRow(this, row);
    m_selectedPos = row - m_topRow;
    if (JobListStrip* strip = Job().Strip())
        if (CJobAction* take = CurrentTakePage())
            strip->EnsureVisible(JobLineOfAction(take), 0, 1);
}

void CRollMainDlg::InsertLineCopy(int position, int kind, const CJobAction* line)
{
    InsertLineFrom(position, kind, line, true);
}

void CRollMainDlg::ScrollToLine(const CJobAction* line)
{
    // EnsureVisible also selects the row, so this moves the selection as well as the view.
    if (line)
        EnsureVisible(JobRowOfAction(line), 0, true);
}

// Deletes the selected lines of one event from firstLine on, or just the first of them when all is
// false. Events are counted from 1 along the chain, and a number outside the job does nothing.
void CRollMainDlg::DeleteSelectedLines(int32_t eventNumber, int32_t firstLine, bool all)
{
    JobHost& h = Job();
    CJobEvent* e = h.FirstEvent();
    for (int32_t n = 1; e && n < eventNumber; ++n)
        e = e->m_next;
    if (!e || eventNumber < 1)
        return;
    h.SetWaitCursor(true);
    // The lines selected when the operation starts; a line that takes the selection
    // from a deleted one is not deleted with them.
    std::vector<CJobAction*> chosen;
    for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
        if (a->m_selected && a->m_lineNumber >= firstLine && a != e->m_firstLine)
            chosen.push_back(a);
    for (CJobAction* line : chosen) {
        int32_t count = 0;
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            ++count;
        // The header and one line have to remain. In an event with a header and three selected
        // lines, the counts 4 and 3 allow two deletions; at 2 the loop stops and the last line
        // stays.
        if (count < 3) {
            if (!h.MessagesSuppressed())
                h.ShowMessage("Cannot delete last sub-item");
            break;
        }
        CJobAction* before = e->m_firstLine;
        while (before->m_next != line)
            before = before->m_next;
        before->m_next = line->m_next;
        // The link is cut before the delete, so destroying the line cannot reach the rest of the
        // chain.
        line->m_next = nullptr;
        delete line;
        // The line before takes over an empty selection, and that can be the header.
        if (!e->NextSelectedAction(nullptr))
            before->m_selected = 1;
        int32_t number = before->m_lineNumber;
        for (CJobAction* a = before; a; a = a->m_next) {
            a->m_lineNumber = number++;
            a->m_changed = 1;
            a->RenumberCells();
        }
        if (e->m_rowCount > 0)
            --e->m_rowCount;
        if (!all)
            break;
    }
    h.SetWaitCursor(false);
    Repaint();
}
