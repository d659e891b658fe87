/*
 * Hosts the digital store in a form view and carries its pictures to the printer, the scrap book
 * and the clipboard. Create hands the store its windows and settings and sets m_bCreated last; the
 * size, scroll and command handlers pass nothing to the store before that. A print run suspends
 * the store's threads in OnPreparePrinting, walks the selection block by block in OnPrint, and
 * gives everything back in endPrinting. Blocks returned by readImageBlock belong to the caller,
 * who frees them or hands them on.
 */
#include "views/win32/frame/store_view.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/shell_links.h"
#include "app/win32/titler_app.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "hostkit.h"
#include "hwb32.h"
#include "joblist/win32/job_list.h"
#include "koval32.h"
#include "store.h"
#include "tundra32.h"
#include "views/win32/dib_bitmap.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/painted_bars.h"
#include "views/win32/painted_dialog.h"

namespace {

enum { kStoreMode = 3, kShotBoxRecordCommand = 11035, kStoreFormTemplate = 11044 };

// Null when there is no main frame, no bar of that id or no window behind it; callers pass the
// null on or test for it.
HWND barWindow(UINT id)
{
    CControlBar* bar = g_pMainFrame ? g_pMainFrame->Bar(id) : nullptr;
    return bar ? bar->m_hWnd : nullptr;
}

// The store's text fields are copied up to their terminator or their end.
void copyField(char* out, size_t outSize, const char* in, size_t inSize)
{
    // The limit leaves room for the terminator. With outSize 260, a field of 64 bytes without a
    // terminator gives 64 characters and a 0 at index 64; a field of 300 bytes gives at most 259
    // characters.
    const size_t n = strnlen(in, inSize < outSize ? inSize : outSize - 1);
    std::memcpy(out, in, n);
    out[n] = 0;
}

// Double-byte text handling by the system's code page (top four bits); 0 without.
uint32_t doubleByteFlags()
{
    // A double-byte system with a code page other than the four below is handled like one without
    // double-byte text.
    if (!::GetSystemMetrics(SM_DBCSENABLED)) return 0;
    switch (::GetACP()) {
    case 932: return 0x10000000u;
    case 936: return 0x20000000u;
    case 949: return 0x30000000u;
    case 950: return 0x40000000u;
    default: return 0;
    }
}

// The first selected record of the current folio (false without a selection).
bool firstSelected(StoreRecord* out)
{
    int total = 0, start = 0;
    // The third argument works both ways: it goes in as the index to start from and comes back as
    // the number of records in the block. The record is copied out because the block is freed
    // before returning.
    StoreRecord* block = StoreGetSelected(&total, StoreGetFolioNum(0), &start);
    const bool any = block && start > 0;
    if (any) *out = block[0];
    if (block) StoreFree(block);
    return any;
}

void messageBox(const char* text)
{
    TundraMessageBox(g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr, MB_OK | MB_ICONEXCLAMATION, 0, GetProductString(),
                     text);
}

// Reads the record's image into a new global block of a packed DIB; null on failure.
HGLOBAL readImageBlock(HWND owner, const StoreRecord& r, uint32_t options, int width, int height, int bits)
{
    ImageSourceRecord source{};
    ImageTargetRecord target{};
    source.options = options;
    copyField(source.path, sizeof source.path, r.storeName, sizeof r.storeName);
    HGLOBAL out = nullptr;
    int32_t size[2] = {width, height};
    target.width = uint16_t(width);
    target.rows = uint16_t(height);
    target.bitsPerPixel = uint16_t(bits);
    target.background = 0xFFFFFF;
    // The target's slots take pinned handles instead of addresses. Both name locals of this
    // function, so they must be unpinned before it returns, whether the read succeeded or not.
    target.globalOut = kvPinPointer(&out);
    // The pair repeats the size as 32-bit values beside the 16-bit width and rows. The scrap-book
    // image and the clipboard copy pass 0 x 0 and send no pair; printing passes the size it wants.
    if (width > 0 && height > 0) target.sizePair = kvPinPointer(size);
    const int ok = StoreReadImage(owner, &source, &target, &r);
    kvUnpinPointer(target.globalOut);
    if (target.sizePair) kvUnpinPointer(target.sizePair);
    // A failed read may still have left a block behind. Freeing it here means a caller that gets
    // null has nothing to release.
    if (!ok && out) {
        ::GlobalFree(out);
        out = nullptr;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- document

IMPLEMENT_DYNCREATE(StoreDoc, CDocument)

BOOL StoreDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    SetTitle("Digital Store");
    return TRUE;
}

void StoreDoc::Serialize(CArchive&) {}

// ---------------------------------------------------------------- view

IMPLEMENT_DYNCREATE(StoreView, CFormView)

BEGIN_MESSAGE_MAP(StoreView, CFormView)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_CTLCOLOR()
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

StoreView::StoreView()
    : CFormView(UINT(kStoreFormTemplate)), m_bCreated(0), m_nResizeArgument(0), m_settings(), m_printFolio(0),
      m_printTotal(0), m_pSelection(nullptr), m_nSelectionStart(0), m_nSelectionCount(0), m_nSelectionIndex(0),
      m_nRemaining(0), m_nInfoHeight(0), m_bPrintPrepared(false)
{
}

StoreView::~StoreView()
{
    // Covers a view destroyed in the middle of a print run: the selection is freed and the store's
    // threads run again. After a run that ended normally this does nothing.
    endPrinting();
    if (theAppState.m_pStoreView == this) theAppState.m_pStoreView = nullptr;
    // The slot is emptied before the delete, so code reached from the holder's destructor does not
    // find a holder that is being destroyed.
    if (CObject* holder = g_modeBars[kStoreMode]) {
        g_modeBars[kStoreMode] = nullptr;
        delete holder;
    }
}

BOOL StoreView::Create(LPCSTR className, LPCSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       CCreateContext* context)
{
    // These three settings need no window and are made before it exists; the calls that pass
    // m_hWnd or other windows have to wait until the base class has created it.
    StoreSetAni(theAppState.m_nVideoProcessorVersion == 5200 ? 1 : 0);
    StoreSetProg(StoreProgramCode(theAppState.m_nHostType), 0);
    StoreSetDoubleByte(doubleByteFlags());
    if (!CFormView::Create(className, "Digital Store", style, rect, parent, id, context)) return FALSE;
    // Showing the window maximised can send WM_SIZE at once. m_bCreated is still 0 then, so OnSize
    // leaves the store alone until it has its parameters.
    ShowWindow(SW_SHOWMAXIMIZED);
    StoreSetVideoParam(g_settings.horzResolution, g_settings.vertResolution, 32);
    StoreSetScanMode(g_settings.frameRate == 30 ? 0 : 1);
    CJobList* strip = ProgramJobList();
    // The tab windows are passed as StoreTabs() holds them now; a window recorded there later does
    // not reach the store through these calls. The strip, the frame and the bars may be null.
    StoreSetDialogParam(m_hWnd, StoreTabs().keyInfo, strip ? strip->GetSafeHwnd() : nullptr, g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr,
                        1, 1, STORE_STAMP_WIDTH, STORE_STAMP_HEIGHT, 0);
    StoreSetToolbarParam(barWindow(11058), barWindow(11059), 0);
    StoreSetTabbedParam(StoreTabs().container, StoreTabs().memo, StoreTabs().imageInfo);
    StoreSetStatus(g_pMainFrame ? g_pMainFrame->m_wndStatusBar.m_hWnd : nullptr);
    StoreReadIni(theAppState.m_hInstance, static_cast<LPCSTR>(SettingsFilePath()));
    m_bCreated = 1;
    return TRUE;
}

void StoreView::OnInitialUpdate()
{
    // Set before the base class runs, so code reached from its initial update already finds the
    // view. The destructor clears the pointer only while it still names this view.
    theAppState.m_pStoreView = this;
    CFormView::OnInitialUpdate();
    // The store mode's holder: it borrows the key-info page's window and hosts no
    // window of its own.
    auto* holder = new CCGEditorBar;
    holder->m_nIndex = kStoreMode;
    if (HWND keyInfo = StoreTabs().keyInfo) holder->AttachLentWindow(keyInfo);
    // A holder left by an earlier view is deleted before its slot is overwritten; deleting a null
    // slot does nothing.
    delete g_modeBars[kStoreMode];
    g_modeBars[kStoreMode] = holder;
}

void StoreView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    // Once the holder exists, activation is handled here and the base class is skipped. Before
    // that, the base class does its usual work and the frame is told afterwards.
    if (activate && g_modeBars[kStoreMode]) {
        if (theAppState.m_nMode != kStoreMode)
            if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp())) app->SwitchMode(kStoreMode, 1);
        if (g_pMainFrame) g_pMainFrame->FocusModeView();
        if (CFrameWnd* frame = GetParentFrame()) frame->BringWindowToTop();
        // FALSE suppresses the notification to the new view; with TRUE the frame would call
        // OnActivateView again from inside itself.
        if (g_pMainFrame) g_pMainFrame->SetActiveView(this, FALSE);
        return;
    }
    CFormView::OnActivateView(activate, activated, deactivated);
    if (activate && g_pMainFrame && activated == this) g_pMainFrame->SetActiveView(this, FALSE);
}

// SendMessage returns only after the box has handled the number, so the caller may free the
// record's block afterwards. Without a live box the number is dropped.
void AnnounceStoreRecord(int32_t number)
{
    HWND box = ShotBoxWindow();
    if (box && ::IsWindow(box)) ::SendMessageA(box, WM_COMMAND, kShotBoxRecordCommand, LPARAM(number));
}

void StoreView::OnSize(UINT type, int cx, int cy)
{
    if (m_bCreated) {
        StoreReSize(m_hWnd, cx, cy, m_nResizeArgument);
        StoreUpdateDetails(0, 0, 1);
        StoreRecord first;
        // The record is filled only when firstSelected returns true, so it must not be read
        // otherwise.
        if (firstSelected(&first)) AnnounceStoreRecord(first.number);
    }
    CFormView::OnSize(type, cx, cy);
}

void StoreView::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (m_bCreated) StoreOnVScroll(int(code), int(position), bar ? bar->m_hWnd : nullptr);
    CFormView::OnVScroll(code, position, bar);
}

BOOL StoreView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_bCreated) return CFormView::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The on-line files are saved before the store receives command 19013, not after it has acted.
    if (id == 19013 && theAppState.m_nVideoProcessorVersion == 5200 && FrameJobChangeState() == 2)
        SaveOnlineFiles(g_pMainFrame);
    StoreOnCommand(int(id), lParam);
    // Each range holds 101 ids, both ends included, and the id's distance from the start of its
    // range is the record's index on the page.
    const bool personal = id >= STORE_ID_STAMP_FIRST && id <= STORE_ID_STAMP_FIRST + 100;
    const bool system = id >= STORE_ID_STAMP2_FIRST && id <= STORE_ID_STAMP2_FIRST + 100;
    // Only a stamp the store shows in this view names a record of the shown page.
    const HWND stamp = reinterpret_cast<HWND>(lParam);
    const bool shown = stamp && ::IsWindow(stamp) && ::GetParent(stamp) == m_hWnd &&
                       UINT(::GetDlgCtrlID(stamp)) == id && (::GetWindowLongA(stamp, GWL_STYLE) & WS_VISIBLE);
    // Only the low byte of the notification code is tested: 0x0100 passes as a click, 0x0001 does
    // not.
    if ((personal || system) && (code & 0xFF) == 0 && shown) {
        const int index = int(id) - (personal ? STORE_ID_STAMP_FIRST : STORE_ID_STAMP2_FIRST);
        StoreRecord* page = StoreGetArray();
        if (!page) {
            int columns = 0, rows = 0;
            StoreGetParams(&columns, &rows, 0, 0);
            // When the store returns no array, a page is fetched from offset 0 at the size of its
            // grid: 4 rows of 5 columns ask for 20 records.
            page = StoreGetNFromOffset(0, rows * columns);
        }
        if (page) AnnounceStoreRecord(page[index].number);
    }
    return CFormView::OnCommand(wParam, lParam);
}

HBRUSH StoreView::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

// Dropped files are not used, but the drop must still be finished to release the memory the system
// allocated for it.
void StoreView::OnDropFiles(HDROP drop) { ::DragFinish(drop); }

// ---------------------------------------------------------------- printing

namespace {
// Fetches the selection block from index start into the view's print state.
struct SelectionFetch {
    static void into(StoreRecord*& block, int32_t& total, int32_t& first, int32_t& count, int32_t& index, int folio,
                     int start)
    {
        // The previous block is freed first, so the view holds at most one. n goes in as the start
        // index and comes back as the record count: a fetch from 20 that returns 15 records leaves
        // first 20, count 15 and index 0. A null block leaves count 0.
        if (block) StoreFree(block);
        int n = start;
        int all = 0;
        block = StoreGetSelected(&all, folio, &n);
        total = all;
        first = start;
        count = block ? n : 0;
        index = 0;
    }
};
}  // namespace

BOOL StoreView::OnPreparePrinting(CPrintInfo* info)
{
    LoadStorePrintSettings(&m_settings);
    // The flag pairs one suspend with one resume: a repeated call does not suspend again, and
    // endPrinting resumes only while it is set.
    if (!m_bPrintPrepared) {
        StoreSuspendThreads();
        m_bPrintPrepared = true;
    }
    m_printFolio = StoreGetFolioNum(0);
    SelectionFetch::into(m_pSelection, m_printTotal, m_nSelectionStart, m_nSelectionCount, m_nSelectionIndex,
                         m_printFolio, 0);
    CPrintDialog* pd = info->m_pPD;
    // The dialog opens with the selection preset and its page range disabled.
    pd->m_pd.Flags &= ~DWORD(PD_NOSELECTION | PD_PAGENUMS);
    pd->m_pd.Flags |= PD_SELECTION | PD_NOPAGENUMS;
    if (!DoPreparePrinting(info)) {
        // A cancelled dialog ends no print job: the store's workers run again here.
        endPrinting();
        return FALSE;
    }
    if (!pd->PrintSelection()) {
        // Printing everything is done by selecting everything in the store, because the page
        // fetches read the selection only. The fetch is repeated since the total from before the
        // dialog counted the old selection.
        StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
        SelectionFetch::into(m_pSelection, m_printTotal, m_nSelectionStart, m_nSelectionCount, m_nSelectionIndex,
                             m_printFolio, 0);
    }
    const int pages = PrintPageCount(m_printTotal, PrintRowsOf(m_settings.rows), PrintColumnsOf(m_settings.columns));
    info->SetMaxPage(UINT(pages));
    info->m_nNumPreviewPages = UINT(pages);
    return TRUE;
}

void StoreView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void StoreView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    CFormView::OnPrepareDC(dc, info);
    // The framework passes no print info when it prepares a context for the screen.
    if (!info) return;
    const int perPage = PrintRowsOf(m_settings.rows) * PrintColumnsOf(m_settings.columns);
    // Set after the base class call so that this answer stands. With 9 records and 4 per page,
    // page 3 leaves 9 - 8 = 1 and prints; page 4 leaves 9 - 12 = -3 and ends the job.
    info->m_bContinuePrinting = m_printTotal - int(info->m_nCurPage - 1) * perPage > 0;
}

void StoreView::OnPrint(CDC* dc, CPrintInfo* info)
{
    LoadStorePrintSettings(&m_settings);
    const int rows = PrintRowsOf(m_settings.rows), columns = PrintColumnsOf(m_settings.columns);
    const int line = PrintLineHeight(dc), character = PrintCharWidth(dc);
    m_nInfoHeight = RecordInfoHeight(dc, m_settings);
    const PrintGrid grid = MakePrintGrid(info->m_rectDraw.Width(), info->m_rectDraw.Height(), rows, columns,
                                         m_nInfoHeight);
    // Each page works out its own start, so preview can draw pages in any order. Page 3 with 2
    // rows of 3 columns starts at record 12.
    const int first = int(info->m_nCurPage - 1) * rows * columns;
    SelectionFetch::into(m_pSelection, m_printTotal, m_nSelectionStart, m_nSelectionCount, m_nSelectionIndex,
                         m_printFolio, first);
    m_nRemaining = m_printTotal - first;
    int y = 0;
    for (int r = 0; r < rows && m_nRemaining > 0; ++r, y += grid.stepY) {
        int x = 0;
        for (int c = 0; c < columns && m_nRemaining > 0; ++c, x += grid.stepX) {
            // The store may hand out fewer records than a page holds. When a block that began at
            // 12 with 4 records is used up, the next one is fetched from 16.
            if (m_nSelectionIndex >= m_nSelectionCount) {
                SelectionFetch::into(m_pSelection, m_printTotal, m_nSelectionStart, m_nSelectionCount,
                                     m_nSelectionIndex, m_printFolio, m_nSelectionStart + m_nSelectionCount);
                if (!m_pSelection) {
                    // The break leaves only the column loop; a remaining count of 0 ends the row
                    // loop as well.
                    m_nRemaining = 0;
                    break;
                }
            }
            printRecord(dc, m_pSelection[m_nSelectionIndex++], x, y, grid, line, character);
            --m_nRemaining;
        }
    }
}

void StoreView::printRecord(CDC* dc, const StoreRecord& r, int x, int y, const PrintGrid& grid, int line,
                            int character)
{
    const int w = grid.cellWidth, v = grid.cellHeight;
    // A cell without a picture area keeps its frame and text; nothing is read for it.
    if (grid.HasPictureArea()) {
        if (m_settings.stampMode == 0) {
            // The picture is read at a size derived from the cell and the record's own dimensions,
            // then stretched over the whole cell.
            const PrintSize s = StorePictureReadSize(w, v, r.width, r.height);
            if (s.width > 0 && s.height > 0) {
                if (HGLOBAL dib = readImageBlock(m_hWnd, r, STORE_READ_DIB, s.width, s.height, 32)) {
                    PreparePrintPixels(s.width, s.height, dib);
                    StretchDibToDevice(dc, x, y, w, v, dib, 0, 0, s.width, s.height, SRCCOPY);
                    ::GlobalFree(dib);
                }
            }
        } else {
            // The stamp arrives as a bitmap, not a DIB. kvConvert turns it into a DIB already at
            // the cell's size, so the final copy uses w x v for source and destination alike.
            ImageSourceRecord source{};
            ImageTargetRecord target{};
            source.options = STORE_READ_STAMP;
            copyField(source.path, sizeof source.path, r.storeName, sizeof r.storeName);
            HBITMAP stamp = nullptr;
            target.width = STORE_STAMP_WIDTH;
            target.rows = STORE_STAMP_HEIGHT;
            target.bitsPerPixel = 8;
            target.bitmapOut = kvPinPointer(&stamp);
            StoreReadImage(m_hWnd, &source, &target, &r);
            kvUnpinPointer(target.bitmapOut);
            // The bitmap itself is the test for success: it stays null when the store delivered
            // none.
            if (stamp) {
                ImageSourceRecord convert{};
                ImageTargetRecord cell{};
                convert.form = cell.form = KV_FORM_TAG;
                convert.options = STORE_READ_BITMAP;
                convert.bitmap = kvPinPointer(stamp);
                HGLOBAL dib = nullptr;
                int32_t size[2] = {w, v};
                cell.width = uint16_t(w);
                cell.rows = uint16_t(v);
                cell.bitsPerPixel = 8;
                cell.background = 0xFFFFFF;
                cell.globalOut = kvPinPointer(&dib);
                cell.sizePair = kvPinPointer(size);
                if (kvConvert(&convert, &cell) == KV_OK && dib)
                    StretchDibToDevice(dc, x, y, w, v, dib, 0, 0, w, v, SRCCOPY);
                // The pins name locals and the bitmap, so they are dropped whether or not the
                // conversion worked, and before the DIB and the bitmap are released.
                kvUnpinPointer(convert.bitmap);
                kvUnpinPointer(cell.globalOut);
                kvUnpinPointer(cell.sizePair);
                if (dib) ::GlobalFree(dib);
                ::DeleteObject(stamp);
            }
        }
    }
    // Drawn after the picture, so the frame is not covered by it.
    DrawPrintCellFrames(dc, x, y, w, v, m_nInfoHeight);
    // The width shrinks by the same inset the text starts with: in a cell 200 wide with a
    // character width of 12, lines begin 6 in and are cut to 194.
    DrawRecordInfo(dc, x + character / 2, y + v + line / 2, w - character / 2, r, m_settings);
}

void StoreView::OnEndPrinting(CDC*, CPrintInfo*) { endPrinting(); }

// Reached from a cancelled dialog, the end of a print job and the destructor. The cleared pointer
// and flag make a repeated call harmless.
void StoreView::endPrinting()
{
    if (m_pSelection) {
        StoreFree(m_pSelection);
        m_pSelection = nullptr;
    }
    m_nSelectionCount = m_nSelectionIndex = 0;
    if (m_bPrintPrepared) {
        m_bPrintPrepared = false;
        StoreResumeThreads();
    }
}

// ---------------------------------------------------------------- key info

BOOL CStoreKeyInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // FALSE keeps the dialog manager from moving the keyboard focus to the page's first control.
    return FALSE;
}

LRESULT CStoreKeyInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The store gets the command before the base class does, as the control id alone; the
    // notification code is not passed on.
    if (message == WM_COMMAND) StoreOnCommand(int(LOWORD(wParam)), lParam);
    return CDialog::WindowProc(message, wParam, lParam);
}

StoreTabWindows& StoreTabs()
{
    // One set for the whole program, returned by reference so that whoever creates the tab pages
    // can record their windows in it.
    static StoreTabWindows windows;
    return windows;
}

// ---------------------------------------------------------------- browse bar

IMPLEMENT_DYNAMIC(CStoreBrowseBar, CDialogBar)

BEGIN_MESSAGE_MAP(CStoreBrowseBar, CDialogBar)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CStoreBrowseBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    if (!CDialogBar::Create(parent, MAKEINTRESOURCEA(templateId), style, id)) return FALSE;
    LayOut();
    return TRUE;
}

void CStoreBrowseBar::LayOut()
{
    HWND toolbar = barWindow(29000);
    // Without the toolbar there is no height to follow, and the bar keeps the size its template
    // gave it.
    if (!m_hWnd || !toolbar) return;
    RECT tr{};
    ::GetWindowRect(toolbar, &tr);
    std::vector<BarControlRect> controls;
    for (int id = 19212; id <= 19228; ++id) {
        HWND c = ::GetDlgItem(m_hWnd, id);
        if (!c) continue;
        // Window rectangles come in screen coordinates, while a child is placed in its parent's
        // client coordinates; mapping two points converts both corners.
        RECT r{};
        ::GetWindowRect(c, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        controls.push_back({id, r.left, r.top, r.right, r.bottom});
    }
    const BrowseBarLayout layout = LayBrowseBar(tr.bottom - tr.top, controls);
    for (const BarControlRect& c : layout.controls)
        ::SetWindowPos(::GetDlgItem(m_hWnd, c.id), nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    // A negative layout width means that the bar keeps its present width.
    const int width = layout.width >= 0 ? layout.width : own.right - own.left;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, layout.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame asks a dialog bar for its default size when it arranges the bars; without this the
    // next arrangement would bring back the template's size.
    m_sizeDefault = CSize(width, layout.height);
}

BOOL CStoreBrowseBar::OnEraseBkgnd(CDC* dc) { return FillWithFrameBrush(this, dc); }

HBRUSH CStoreBrowseBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

namespace {
CControlBar* makeBrowseBar(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId)
{
    auto* bar = new CStoreBrowseBar;
    // On failure the object is deleted here, so the caller receives either a bar with a window or
    // null.
    if (!bar->Create(frame, templateId, alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}

struct Installer {
    // Runs during static initialisation through the object s_installer, so nothing has to call it.
    Installer()
    {
        RegisterFrameBarMaker(11058, makeBrowseBar);
        g_switchEntries.copyStoreImageToClipboard = CopyStoreImageToClipboard;
        g_switchEntries.storeClipboardImage = StoreClipboardImage;
        g_switchEntries.importKeywordList = [](const char* path) { ImportKeywordList(path); };
    }
} s_installer;
}  // namespace

// ---------------------------------------------------------------- transfers

HGLOBAL& PendingStoreImage()
{
    // Callers write through the reference to offer an image. StoreClipboardImage takes it, frees
    // it and sets it back to null.
    static HGLOBAL pending = nullptr;
    return pending;
}

void CopyStoreImageToScrapBook(ScrapbookItem* item)
{
    if (!item) return;
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    const int folio = StoreGetFolioNum(0);
    int start = 0;
    for (;;) {
        // count enters as the start index and returns as the number of records in this block.
        int total = 0, count = start;
        StoreRecord* block = StoreGetSelected(&total, folio, &count);
        if (!block || count <= 0) {
            if (block) StoreFree(block);
            break;
        }
        const char* failure = nullptr;
        for (int i = 0; i < count && !failure; ++i) {
            const StoreRecord& r = block[i];
            HWND owner = g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr;
            HGLOBAL image = readImageBlock(owner, r, STORE_READ_DIB, 0, 0, 0);
            if (!image) {
                failure = "Unable to copy store image to scrap book";
                break;
            }
            // From here the block is released through SB_Free on the item, both when the stamp
            // fails and after SB_Add, so it is not freed directly.
            SB_ItemSetBlock(item, SB_SLOT_IMAGE, image);
            HGLOBAL stamp = readImageBlock(owner, r, STORE_READ_STAMP, STORE_STAMP_WIDTH, STORE_STAMP_HEIGHT, 0);
            if (!stamp) {
                SB_Free(item);
                failure = "Unable to copy store postage stamp to scrap book";
                break;
            }
            SB_ItemSetBlock(item, SB_SLOT_PREVIEW, stamp);
            // The one item serves every record and is emptied by SB_Free after each, so its kind
            // is set anew each time.
            item->kind = SB_KIND_IMAGE;
            const int added = SB_Add(item);
            SB_Free(item);
            if (!added) failure = "Scrap book error copying store image.";
        }
        StoreFree(block);
        // The first failure ends the whole copy after one message; records added before it stay in
        // the scrap book.
        if (failure) {
            messageBox(failure);
            break;
        }
        // With 50 records selected and blocks of 20, 20 and 10, start goes to 20, 40 and 50, where
        // the loop ends.
        start += count;
        if (start >= total) break;
    }
    ::SetCursor(old);
}

bool ReadStoreImageByName(HWND window, ImageSourceRecord* source, ImageTargetRecord* destination)
{
    if (!source) return false;
    StoreRecord r;
    std::memset(&r, 0, sizeof r);
    const size_t n = strnlen(source->path, sizeof source->path);
    // The source may carry a longer name than a record holds: such a name names no
    // image of the store.
    if (n >= sizeof r.storeName) return false;
    // The name is lowered before the lookup. The cast matters because tolower is undefined for
    // negative char values, which accented letters can have. The zeroed record supplies the
    // terminator.
    for (size_t i = 0; i < n; ++i) r.storeName[i] = char(std::tolower(static_cast<unsigned char>(source->path[i])));
    return StoreReadImage(window, source, destination, &r) != 0;
}

void StoreClipboardImage(const char* name, int flags)
{
    StoreRecord request;
    std::memset(&request, 0, sizeof request);
    if (name) copyField(request.title, sizeof request.title, name, std::strlen(name) + 1);
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // The name is made from the local time, day first and without zero padding: 14:07:09 becomes
    // 14:7:9. Two requests within one second get the same name.
    std::snprintf(request.storeName, sizeof request.storeName, "\\%d-%d-%d\\%d:%d:%d\\clip.bmp", now.wDay,
                  now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
    HGLOBAL& pending = PendingStoreImage();
    // A pending image takes precedence: the clipboard is not looked at, and flags has no effect.
    if (pending) {
        request.addBlock = hkHandleRegister(pending, 0, nullptr);
        StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&request));
        // The registration ends before the block it names is freed, and pending is cleared so that
        // the next call does not use a freed block.
        if (request.addBlock) hkHandleRelease(request.addBlock);
        ::GlobalFree(pending);
        pending = nullptr;
        return;
    }
    if (!::IsClipboardFormatAvailable(CF_BITMAP) && !::IsClipboardFormatAvailable(CF_DIB)) return;
    if (flags) request.flags |= 0xF000;
    StoreOnCommand(STORE_CMD_ADD, reinterpret_cast<intptr_t>(&request));
}

void CopyStoreImageToClipboard()
{
    StoreRecord first;
    if (!firstSelected(&first)) return;
    HWND owner = g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr;
    HGLOBAL dib = readImageBlock(owner, first, STORE_READ_DIB, 0, 0, 0);
    if (!dib) return;
    // The read comes first, so a failed one leaves the earlier shared DIB in place. The new block
    // then belongs to g_sharedDib and is not freed here.
    g_sharedDib.Free();
    g_sharedDib.m_hDib = dib;
    g_sharedDib.m_size.cx = first.width;
    g_sharedDib.m_size.cy = first.height;
    CopySharedDibToClipboard(owner);
}
