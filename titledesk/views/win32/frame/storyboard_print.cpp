// The CG view's print: the job as a storyboard, one picture cell per content line
// with its text lines, from the lines' on-line output files or their thumbnails.
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/shell_links.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "job/job_action.h"
#include "job/job_paint.h"
#include "job/job_queries.h"
#include "joblist/win32/job_list.h"
#include "koval32.h"
#include "online/online_files.h"
#include "tundra32.h"
#include "views/win32/cc_button.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/print_output.h"

namespace {

// The print job's state, from the preparation to the end of the job.
struct StoryboardPrintState {
    // Set once in OnPreparePrinting. OnPrepareDC and OnPrint derive their page positions from it,
    // so it must stay unchanged for the run.
    int32_t lines = 0;          // content lines of the job
    // Recomputed from the page number at the start of each OnPrint, so pages may be drawn in any
    // order, as a preview does.
    int32_t remaining = 0;      // cells still to print
    bool lowResolution = false; // pictures from the thumbnails
    bool cancelled = false;     // nothing is drawn
    int32_t textHeight = 0;
    StoryboardPrintLayout layout{};
};
StoryboardPrintState& state()
{
    // One instance serves all CG views, built at the first call and kept after the job; the
    // preparation and begin steps reset the flags.
    static StoryboardPrintState s;
    return s;
}

int32_t countLines()
{
    // Every content line the cells walk, collapsed events too.
    return JobHostInstalled() ? JobCountContentItems() : 0;
}

// The content rectangle of the job list strip's first item, the thumbnails' size.
RECT thumbnailCell()
{
    // This default size stands when there is no strip or the strip has no first item window.
    RECT r{0, 0, 136, 102};
    CJobList* strip = ProgramJobList();
    if (HWND item = strip ? strip->ItemWindow(0) : nullptr) {
        CCButton button;
        button.Attach(item);
        button.GetContentRect(&r);
        // The window belongs to the strip, so the temporary wrapper must let go of it before
        // leaving scope.
        button.Detach();
    }
    return r;
}

// Converts the source to a 32-bit DIB of width x height on white and stretches it
// onto the rectangle; false when the conversion fails.
bool drawConverted(CDC* dc, ImageSourceRecord* source, int width, int height, int x, int y, int w, int h)
{
    // An empty size is refused before any pointer is pinned, so this early return has nothing to
    // undo.
    if (width <= 0 || height <= 0) return false;
    ImageTargetRecord target{};
    target.form = KV_FORM_TAG;
    HGLOBAL dib = nullptr;
    int32_t size[2] = {width, height};
    target.width = uint16_t(width);
    target.rows = uint16_t(height);
    target.bitsPerPixel = 32;
    target.background = 0xFFFFFF;
    target.globalOut = kvPinPointer(&dib);
    target.sizePair = kvPinPointer(size);
    // Success needs a handle as well as the result code, since the drawing below reads the DIB.
    const bool ok = kvConvert(source, &target) == KV_OK && dib;
    kvUnpinPointer(target.globalOut);
    kvUnpinPointer(target.sizePair);
    if (ok) {
        PreparePrintPixels(width, height, dib);
        StretchDibToDevice(dc, x, y, w, h, dib, 0, 0, width, height, SRCCOPY);
    }
    // Outside the success branch, so that a handle left by a failed conversion is released too.
    if (dib) ::GlobalFree(dib);
    return ok;
}

// Chooses the picture's source: the line's on-line output file, or in low resolution its bitmap.
// When no source is found it returns without drawing, and OnPrint still adds the frame and text.
void drawPicture(CDC* dc, CJobAction* line, int x, int y, const PrintGrid& grid)
{
    const PrintSize s =
        StoryboardPictureSize(grid.cellWidth, grid.cellHeight, g_settings.horzResolution, g_settings.vertResolution);
    ImageSourceRecord source{};
    source.form = KV_FORM_TAG;
    if (!state().lowResolution) {
        if (!JobMakeOnlineFileName(0, line, source.path)) return;
        drawConverted(dc, &source, s.width, s.height, x, y, grid.cellWidth, grid.cellHeight);
        return;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(line->m_bitmap);
    HBITMAP made = nullptr;
    // Both variables are set here, so made is non-null only for a thumbnail created in this call;
    // the line's own bitmap is never deleted.
    if (!bitmap && line->m_image) bitmap = made = CJobList::MakeThumbnail(nullptr, line->m_image, thumbnailCell(), 0);
    if (!bitmap) return;
    source.bitmap = kvPinPointer(bitmap);
    drawConverted(dc, &source, s.width, s.height, x, y, grid.cellWidth, grid.cellHeight);
    kvUnpinPointer(source.bitmap);
    if (made) ::DeleteObject(made);
}

void drawTextLines(CDC* dc, CJobAction* line, int x, int y, int width, int lineHeight)
{
    // Each entry takes one row, including one whose text is cut or whose arrow bitmap is missing.
    for (const StoryboardLine& l : StoryboardTextLines(line, state().layout.lines)) {
        const std::string cut = FitTextToWidth(dc, l.text, width);
        ::ExtTextOutA(dc->m_hDC, x, y, ETO_OPAQUE, nullptr, cut.c_str(), UINT(cut.size()), nullptr);
        if (l.arrow) {
            if (HBITMAP arrow = static_cast<HBITMAP>(JobSequencerBitmap(l.arrowValue))) {
                ImageSourceRecord source{};
                source.form = KV_FORM_TAG;
                source.bitmap = kvPinPointer(arrow);
                // The arrow is a square of one line height set right behind the cut text: with x
                // 100, a text width of 300 and a line height of 40 it covers 400 to 440.
                const int after = dc->GetTextExtent(cut.c_str(), int(cut.size())).cx;
                drawConverted(dc, &source, lineHeight, lineHeight, x + after, y, lineHeight, lineHeight);
                kvUnpinPointer(source.bitmap);
            }
        }
        y += lineHeight;
    }
}

int perPage()
{
    return PrintRowsOf(state().layout.rows) * PrintColumnsOf(state().layout.columns);
}

}  // namespace

BOOL CGView::OnPreparePrinting(CPrintInfo* info)
{
    StoryboardPrintState& st = state();
    LoadStoryboardLayout(&st.layout);
    // Without print info only the layout is refreshed; counts and flags stay as they were.
    if (!info) return TRUE;
    st.lines = countLines();
    st.remaining = st.lines;
    st.lowResolution = st.cancelled = false;
    const int pages = PrintPageCount(st.lines, PrintRowsOf(st.layout.rows), PrintColumnsOf(st.layout.columns));
    // The page range and flags must be in place before DoPreparePrinting, which shows the print
    // dialog from them.
    info->SetMaxPage(UINT(pages));
    info->m_nNumPreviewPages = UINT(pages);
    info->m_pPD->m_pd.Flags |= PD_NOPAGENUMS;
    return DoPreparePrinting(info);
}

// Decides the picture source for the whole run before the first page is drawn. One outdated output
// file is enough to raise the question, so the scan stops there.
void CGView::OnBeginPrinting(CDC*, CPrintInfo*)
{
    StoryboardPrintState& st = state();
    st.lowResolution = st.cancelled = false;
    LoadStoryboardLayout(&st.layout);
    bool stale = false;
    for (int32_t i = 1; !stale; ++i) {
        CJobAction* line = JobContentLineAt(i);
        if (!line) break;
        char path[260];
        int exists = 0;
        stale = JobOnlineFileOutOfDate(0, line, path, &exists) != 0;
    }
    if (!stale) return;
    // With this setting on, no question is asked and the pictures come from the thumbnails.
    if (st.layout.renderWithoutAsking) {
        st.lowResolution = true;
        return;
    }
    // Yes leaves both flags clear, so pictures come from the output files; No switches to
    // thumbnails; any other answer suppresses drawing.
    const int answer = TundraMessageBox(
        g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr, MB_YESNOCANCEL | MB_ICONQUESTION, 0, GetProductString(),
        "Your online output files are not up to date. This will result in a lower resolution print job. Would you "
        "like to render the output files now?");
    if (answer == IDYES) {
        SaveOnlineFiles(g_pMainFrame);
        SaveOnlineFiles(g_pMainFrame);
        if (g_pMainFrame) g_pMainFrame->SendMessage(WM_COMMAND, 128, 0);
    } else if (answer == IDNO) {
        st.lowResolution = true;
    } else {
        st.cancelled = true;
    }
}

void CGView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    CView::OnPrepareDC(dc, info);
    // Set after the base call, which writes the same field. With 25 lines and 12 cells a page,
    // page 3 gives 25 - 24 = 1 and prints; page 4 gives -11 and ends the run.
    if (info) info->m_bContinuePrinting = state().lines - int(info->m_nCurPage - 1) * perPage() > 0;
}

void CGView::OnPrint(CDC* dc, CPrintInfo* info)
{
    StoryboardPrintState& st = state();
    if (st.cancelled) return;
    LoadStoryboardLayout(&st.layout);
    const int rows = PrintRowsOf(st.layout.rows), columns = PrintColumnsOf(st.layout.columns);
    const int line = PrintLineHeight(dc), character = PrintCharWidth(dc);
    // Measured before the grid is made, because the grid reserves this height in every cell.
    st.textHeight = PrintTextBlockHeight(line, StoryboardSetFlags(st.layout.lines));
    const PrintGrid grid =
        MakePrintGrid(info->m_rectDraw.Width(), info->m_rectDraw.Height(), rows, columns, st.textHeight);
    const int page = int(info->m_nCurPage);
    // With 25 lines on 3 rows of 4, page 3 starts with 25 - 24 = 1, so one cell is drawn and the
    // loop returns at the next.
    st.remaining = st.lines - (page - 1) * rows * columns;
    int y = 0;
    for (int r = 0; r < rows; ++r, y += grid.stepY) {
        int x = 0;
        for (int c = 0; c < columns; ++c, x += grid.stepX) {
            if (st.remaining <= 0) return;
            CJobAction* a = JobContentLineAt(PrintCellIndex(page, rows, columns, r, c));
            if (!a) return;
            // A cell without a picture area keeps its frame and text; nothing is converted.
            if (grid.HasPictureArea()) drawPicture(dc, a, x, y, grid);
            DrawPrintCellFrames(dc, x, y, grid.cellWidth, grid.cellHeight, st.textHeight);
            // The text is inset by half a character and half a line, and its width shrinks by the
            // same half character: a cell 600 wide with characters of 20 leaves 590.
            drawTextLines(dc, a, x + character / 2, y + grid.cellHeight + line / 2, grid.cellWidth - character / 2,
                          line);
            --st.remaining;
        }
    }
}

// Nothing is left to release here: DIBs and made thumbnails are freed cell by cell.
void CGView::OnEndPrinting(CDC*, CPrintInfo*) {}
