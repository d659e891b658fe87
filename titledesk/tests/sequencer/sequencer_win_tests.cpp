// The sequencer's windows under Wine: the pane's scrolling, clicks, line deletion
// and footer, its pixels, the view with its host window, and the document.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "button_control_setup.h"
#include "fake_job_host.h"
#include "job/job_operations.h"
#include "pushkit.h"
#include "sequencer/roll_main_dlg.h"
#include "sequencer/roll_view.h"
#include "td_testsupport.h"

namespace {

// The program's part of the host: bitmaps from this program's resources, the main
// frame's sequencer host window, the mode switch and posted commands.
class SequencerHost : public FakeJobHost {
public:
    // Opaque to the host interface; the view test casts it back to HWND. It is expected to be null
    // again once the host window has been destroyed.
    void* hostWindow = nullptr;
    // -1 stands for no switch requested yet, so a test can tell a request for mode 0 from no
    // request.
    int switchedTo = -1;
    std::vector<int> posted;
    void* SequencerHostWindow() override { return hostWindow; }
    void SetSequencerHostWindow(void* w) override { hostWindow = w; }
    void SwitchMode(int m, int) override
    {
        // The request is recorded and also applied to the inherited mode, so code that reads the
        // mode after the switch sees the new value.
        switchedTo = m;
        mode = m;
    }
    void PostMainCommand(int id) override { posted.push_back(id); }
    // The module is the test executable itself, so the bitmaps have to be linked into its
    // resources. A missing name gives a null handle.
    void* LoadBitmapResource(const char* name) override { return LoadBitmapA(GetModuleHandleA(nullptr), name); }
    void DeleteGdiObject(void* h) override
    {
        // A null handle is accepted and skipped, so a handle from a failed load can be handed back
        // like any other.
        if (h)
            DeleteObject(static_cast<HGDIOBJ>(h));
    }
};

// Counts the requests that switch partial repainting on and passes each call to the base, so the
// bar's state still changes. A click that repaints fully leaves the count alone, which is how the
// view test tells the two kinds of repaint apart.
class CountingBar : public FakeEventBar {
public:
    int partialRequests = 0;
    void SetPartialRepaint(bool on) override
    {
        partialRequests += on ? 1 : 0;
        FakeEventBar::SetPartialRepaint(on);
    }
};

// gtest runs SetUp once before the first test and TearDown once after the last, so the button
// controls and the event type bitmaps are shared by the tests in this executable rather than
// reloaded for each fixture.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetUpButtonControlTests();
        LoadEventTypeBitmaps(GetModuleHandleA(nullptr));
    }
    void TearDown() override { FreeEventTypeBitmaps(); }
};
// The static initialiser registers the environment before main can start the tests. gtest takes
// ownership of the object, so it must not be deleted here.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Drains this thread's queue without blocking and returns when it is empty. Windows produces
// WM_PAINT only when nothing else is waiting, so this is also what makes pending paints happen; a
// test that skips it sees the state from before the paint.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!AfxPreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
}

// Returns at most 63 characters. The buffer starts zeroed, so a control that is missing or empty
// gives an empty string.
std::string ItemText(HWND dlg, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// Owns a job, a parent window and, after Open, the pane. Tests build the job with MakeJob first
// and then call Open, which sizes the pane to an exact number of rows so that row numbers and
// pixel positions can be worked out by hand.
struct PaneFixture {
    SequencerHost h;
    CountingBar bar;
    HWND parent;
    CRollMainDlg* pane = nullptr;
    // Height of the header control, and so the y in the pane at which row 1 starts. Open sets it;
    // Click and the pixel test add row offsets to it.
    int32_t headerBottom = 0;

    PaneFixture()
    {
        h.bar = &bar;
        // The paint state and the two globals below outlive a fixture, so they are put back to
        // their starting values here. Without that, a column scale or a used-up paint hold would
        // carry over into the next test.
        JobPaint() = JobPaintState();
        // Each of the first two repaints takes one off this count: 2 to 1 draws no rows, 1 to 0
        // draws them. The first-paint test checks both steps.
        g_rollPaintHold = 2;
        g_rollFirstCreation = true;
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 820, 600, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    }
    ~PaneFixture()
    {
        // The order matters. The pane goes while its parent window still exists, then the parent,
        // then the messages left in the queue, and the events last because the pane works on them.
        // In tests that never set the pane the pointer is null and delete does nothing.
        delete pane;
        DestroyWindow(parent);
        Pump();
        DeleteJobEvents(h);
    }
    // n events of the kind's default lines plus extra lines each; collapsed or not.
    void MakeJob(int n, bool collapsed, int extraLines = 0)
    {
        // A plain event starts with two lines, its header line and one content line. Three
        // expanded events therefore fill rows 1 to 6, and event 3's first line is row (3 - 1) * 2
        // + 1 = 5.
        for (int i = 1; i <= n; ++i) {
            CJobEvent* e = AppendPlainEvents(h, 1);
            for (int k = 0; k < extraLines; ++k)
                e->InsertLine(0, 14);
            // A collapsed event takes a single row whatever its number of lines, so 25 collapsed
            // events make exactly 25 rows for the scrolling tests.
            e->m_expanded = collapsed ? 0 : 1;
        }
    }
    // Returns void because the ASSERT macros can only be used in a function without a return
    // value.
    void Open(int visibleRows)
    {
        pane = new CRollMainDlg(nullptr, CWnd::FromHandle(parent));
        ASSERT_NE(pane->m_hWnd, nullptr);
        RECT header, footer;
        ::GetClientRect(::GetDlgItem(pane->m_hWnd, IDC_ROLL_HEADER), &header);
        ::GetClientRect(::GetDlgItem(pane->m_hWnd, IDC_ROLL_FOOTER), &footer);
        headerBottom = header.bottom;
        // Header, footer and the wanted rows, plus 5 pixels of slack. The slack is less than a
        // row, so it does not make room for one more; the check at the end confirms the count.
        const int height = header.bottom + footer.bottom + visibleRows * kJobRowHeight + 5;
        pane->MoveWindow(0, 0, 800, height);
        pane->LayoutControls(800, height);
        pane->ShowWindow(SW_SHOW);
        Pump();
        ASSERT_EQ(pane->VisibleRows(), visibleRows);
    }
    HWND ScrollBar() const { return ::GetDlgItem(pane->m_hWnd, IDD_ROLL_SCROLL); }
    // Builds the message as a scroll bar control would: the code in the low word, the position in
    // the high word and the bar's handle in lParam. The position matters for the thumb codes and
    // stays 0 for the others.
    void Scroll(int code, int position = 0)
    {
        pane->SendMessage(WM_VSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(ScrollBar()));
    }
    // Rows count from 1 at the top visible row, and the extra 10 pixels land inside the row: row 2
    // is hit at headerBottom + 30. A row beyond the job's last one is allowed and hits the empty
    // area. Only the button-down message is sent.
    void Click(int row, UINT flags = MK_LBUTTON)
    {
        pane->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(200, headerBottom + (row - 1) * kJobRowHeight + 10));
        Pump();
    }
    // Both numbers start at 1. The result is null when the event has no such line, which the
    // deletion test relies on.
    CJobAction* Line(int event, int line) const { return JobFindAction(event, line); }
    // Clears the flags straight in the job, without going through the pane. Tests that need to
    // start from no selection, or from one chosen line, call it after Open.
    void DeselectAll()
    {
        for (CJobEvent* e = h.head; e; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
                a->m_selected = 0;
    }
};

}  // namespace

// ---------------------------------------------------------------- scrolling

TEST(SequencerPane, ShortJobLeavesTheScrollBarDisabledWithoutRange)
{
    PaneFixture f;
    f.MakeJob(3, true);
    f.Open(10);
    f.pane->UpdateScrollBar();
    // Starting at -1 makes sure that the zeros checked below were really written by the call.
    int lo = -1, hi = -1;
    ::GetScrollRange(f.ScrollBar(), SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    SCROLLBARINFO info = {sizeof info};
    ASSERT_TRUE(GetScrollBarInfo(f.ScrollBar(), OBJID_CLIENT, &info));
    // In rgstate, entry 1 is the top arrow button and entry 5 the bottom one. Both must be
    // unavailable for the bar to count as disabled.
    EXPECT_TRUE((info.rgstate[1] & STATE_SYSTEM_UNAVAILABLE) && (info.rgstate[5] & STATE_SYSTEM_UNAVAILABLE));
    // Comparing the whole list also fails if the command is posted twice or another command comes
    // with it.
    EXPECT_EQ(f.h.posted, std::vector<int>{5421});
}

TEST(SequencerPane, VerticalScrollingMovesTopRowAndSelection)
{
    PaneFixture f;
    f.MakeJob(25, true);
    f.Open(10);
    // With 25 rows and 10 visible the last top row is 25 - 10 = 15. A page moves by 10 and is
    // clamped: 12 goes up to 2, 3 goes up to 0, 10 goes down to 15 rather than 20. When the top
    // row is already 0, moving up takes the selection back by one instead, 4 to 3. The thumb
    // position counts from 1, so 9 means top row 8. SB_TOP selects position 1 and SB_BOTTOM
    // position 10.
    const struct { int top, selected, code, position, wantTop, wantSelected; } cases[] = {
        {3, 1, SB_PAGEUP, 0, 0, 1},     {0, 4, SB_PAGEUP, 0, 0, 3},      {12, 2, SB_PAGEUP, 0, 2, 2},
        {0, 4, SB_LINEUP, 0, 0, 3},     {5, 4, SB_LINEUP, 0, 4, 4},      {14, 1, SB_LINEDOWN, 0, 15, 1},
        {10, 1, SB_PAGEDOWN, 0, 15, 1}, {0, 1, SB_THUMBTRACK, 9, 8, 1},  {7, 5, SB_TOP, 0, 0, 1},
        {0, 1, SB_BOTTOM, 0, 15, 10},
    };
    for (const auto& c : cases) {
        // Top row and selection are set afresh for each case, so a case does not depend on where
        // the one before it ended.
        f.pane->SetTopRow(c.top);
        f.pane->m_selectedPos = c.selected;
        f.Scroll(c.code, c.position);
        EXPECT_EQ(f.pane->TopRow(), c.wantTop) << "code " << c.code << " from " << c.top;
        EXPECT_EQ(f.pane->SelectedPosition(), c.wantSelected) << "code " << c.code << " from " << c.top;
    }
    // The bar's position counts from 1 while the top row counts from 0, so the last case's top row
    // 15 shows as 16.
    EXPECT_EQ(::GetScrollPos(f.ScrollBar(), SB_CTL), 16);
}

TEST(SequencerPane, LineDownAtTheLastTopRowChangesAndPaintsNothing)
{
    PaneFixture f;
    f.MakeJob(25, true);
    f.Open(10);
    f.Scroll(SB_BOTTOM);
    ::SetDlgItemTextA(f.pane->m_hWnd, IDC_ROLL_FOOTER_NUMBER, "x");
    // The view is already at the last top row, 15. The "x" put into the footer serves as a probe:
    // a repaint would overwrite it, so finding it after Pump shows that no paint took place.
    f.Scroll(SB_LINEDOWN);
    Pump();
    EXPECT_EQ(f.pane->TopRow(), 15);
    EXPECT_EQ(ItemText(f.pane->m_hWnd, IDC_ROLL_FOOTER_NUMBER), "x");
    // A scroll that moves repaints (and so refreshes the footer).
    f.Scroll(SB_LINEUP);
    Pump();
    EXPECT_EQ(f.pane->TopRow(), 14);
    EXPECT_NE(ItemText(f.pane->m_hWnd, IDC_ROLL_FOOTER_NUMBER), "x");
}

// ---------------------------------------------------------------- clicks

TEST(SequencerPane, ClicksSelectToggleAndKeep)
{
    PaneFixture f;
    f.MakeJob(3, false);
    f.Open(10);
    f.Click(2);
    EXPECT_EQ(JobCountSelectedActions(), 1);
    EXPECT_EQ(f.Line(1, 2)->m_selected, 1);
    f.Click(4, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(JobCountSelectedActions(), 2);
    EXPECT_EQ(f.Line(2, 2)->m_selected, 1);
    // Control-click on a selected line deselects it only.
    f.Click(2, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(f.Line(1, 2)->m_selected, 0);
    EXPECT_EQ(f.Line(2, 2)->m_selected, 1);
    EXPECT_EQ(JobCountSelectedActions(), 1);
    // A click below the last row keeps the selection.
    f.Click(9);
    EXPECT_EQ(f.Line(2, 2)->m_selected, 1);
    EXPECT_EQ(JobCountSelectedActions(), 1);
    // A plain click moves it.
    f.Click(5);
    EXPECT_EQ(f.Line(3, 1)->m_selected, 1);
    EXPECT_EQ(JobCountSelectedActions(), 1);
    EXPECT_EQ(f.pane->SelectedPosition(), 5);
}

TEST(SequencerPane, ShiftClickSelectsTheRangeInJobOrder)
{
    PaneFixture f;
    f.MakeJob(3, false);
    f.Open(10);
    f.Click(6);
    f.Click(3, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(f.Line(2, 1)->m_selected, 1);
    EXPECT_EQ(f.Line(2, 2)->m_selected, 1);
    EXPECT_EQ(f.Line(3, 1)->m_selected, 1);
    EXPECT_EQ(f.Line(3, 2)->m_selected, 1);
    EXPECT_EQ(f.Line(1, 2)->m_selected, 0);
}

// ---------------------------------------------------------------- lines and footer

TEST(SequencerPane, DeletingSelectedLinesKeepsTwoLinesPerEvent)
{
    PaneFixture f;
    f.MakeJob(2, false);
    f.h.head->m_next->InsertLine(0, 14);  // event 2: three lines
    f.Open(10);
    f.DeselectAll();
    f.Line(1, 2)->m_selected = 1;
    f.pane->DeleteSelectedLines(1, 2, true);
    ASSERT_EQ(f.h.messages.size(), 1u);
    EXPECT_EQ(f.h.messages[0], "Cannot delete last sub-item");
    EXPECT_NE(f.Line(1, 2), nullptr);

    f.DeselectAll();
    f.Line(2, 3)->m_selected = 1;
    // Event 2 has three lines, so its third may go. The message count stays at the one from the
    // refusal above.
    f.pane->DeleteSelectedLines(2, 2, true);
    EXPECT_EQ(f.h.messages.size(), 1u);
    EXPECT_EQ(f.Line(2, 3), nullptr);
    ASSERT_NE(f.Line(2, 2), nullptr);
    EXPECT_EQ(f.Line(2, 2)->m_selected, 1);  // the line before takes the selection

    f.h.suppressed = true;
    f.pane->DeleteSelectedLines(2, 2, true);
    EXPECT_EQ(f.h.messages.size(), 1u);
    EXPECT_NE(f.Line(2, 2), nullptr);
}

TEST(SequencerPane, FooterShowsTheSelectedLineOrTheEventCount)
{
    PaneFixture f;
    f.MakeJob(4, false);
    f.h.head->m_next->m_next->InsertLine(0, 14);
    for (int k = 0; k < 3; ++k)
        f.h.head->m_next->m_next->InsertLine(0, 14);
    f.Open(10);
    f.DeselectAll();
    f.pane->UpdateStatusLine();
    // With nothing selected the footer shows the number of events, padded to four digits.
    EXPECT_EQ(ItemText(f.pane->m_hWnd, IDC_ROLL_FOOTER_NUMBER), "0004");
    f.Line(3, 6)->m_selected = 1;
    f.pane->UpdateStatusLine();
    EXPECT_EQ(ItemText(f.pane->m_hWnd, IDC_ROLL_FOOTER_NUMBER), "02005");
    EXPECT_EQ(ItemText(f.pane->m_hWnd, IDC_ROLL_FOOTER_LABEL), " ");
    EXPECT_EQ(ItemText(f.pane->m_hWnd, IDC_ROLL_FOOTER_EFFECT), "Cut");
}

// ---------------------------------------------------------------- pixels

TEST(SequencerPane, PrintedRowsShowTheirBackgroundsAndNumbers)
{
    PaneFixture f;
    f.MakeJob(2, false);
    f.Open(10);
    JobSelectAction(1, 2);
    RECT client;
    ::GetClientRect(f.pane->m_hWnd, &client);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = client.right;
    // A negative height makes the bitmap top-down, so y grows downwards as it does in the window.
    bi.bmiHeader.biHeight = -client.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, dib);
    ASSERT_TRUE(PrintWindow(f.pane->m_hWnd, dc, PW_CLIENTONLY));
    GdiFlush();
    // GetPixel returns blue in the high byte and red in the low one, so 0xCFFFC0 here is blue CF,
    // green FF, red C0. A point outside the bitmap would read as 0xFFFFFF after the mask, which
    // matches none of the expected colours.
    auto pixel = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
    const int hb = f.headerBottom;
    // Rows are 20 pixels high, so offsets 10, 30, 50 and 70 are the middles of rows 1 to 4. The
    // four rows end at offset 80, and the last check at offset 110 is in the empty area.
    EXPECT_EQ(pixel(500, hb + 10), 0xC0C0C0u);       // event 1's header band
    EXPECT_EQ(pixel(600, hb + 30), 0xCFFFC0u);       // its selected line
    EXPECT_EQ(pixel(600, hb + 50), 0xC0C0C0u);       // event 2's header band
    EXPECT_EQ(pixel(600, hb + 70), 0xC0C0C0u);       // event 2's line
    EXPECT_EQ(pixel(300, hb + 4 * 20 + 30), 0x808080u);  // below the rows
    // The selected line's number box holds dark text on the selected colour.
    int dark = 0;
    // Scans the inside of row 2's number box. Counting more than ten dark pixels shows that a
    // number was drawn without depending on the exact shape of the font.
    for (int y = hb + 22; y < hb + 38; ++y)
        for (int x = 1; x < 38; ++x)
            dark += pixel(x, y) == 0x202020u ? 1 : 0;
    EXPECT_GT(dark, 10);
    // The bitmap has to be taken out of the device context before it is deleted, because GDI does
    // not delete an object that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

// ---------------------------------------------------------------- view and document

TEST(SequencerView, HostWindowIsMadeOnceAndThePaneOnItsFirstPaint)
{
    PaneFixture f;
    f.MakeJob(2, false);
    // Made through its runtime class, the way an MFC document template makes a view, so this also
    // shows that the class supports dynamic creation.
    RollView* view = static_cast<RollView*>(RUNTIME_CLASS(RollView)->CreateObject());
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(RUNTIME_CLASS(RollView)->m_lpszClassName, "RollView");
    ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), CWnd::FromHandle(f.parent),
                             AFX_IDW_PANE_FIRST, nullptr));
    // No frame drives the view here, so the test makes the call that a frame would make after
    // creation.
    view->OnInitialUpdate();
    HWND host = static_cast<HWND>(f.h.hostWindow);
    ASSERT_NE(host, nullptr);
    RECT r;
    ::GetClientRect(host, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 400);
    // Resizing before the pane exists moves only the host.
    view->MoveWindow(0, 0, 500, 300);
    ::GetClientRect(host, &r);
    EXPECT_EQ(r.right, 500);
    // No messages have been pumped yet, so the host has not painted and the pane does not exist.
    // Pumping earlier in this test would break the check.
    EXPECT_EQ(RollMainDlg(), nullptr);
    // A second view reuses the host.
    RollView* second = static_cast<RollView*>(RUNTIME_CLASS(RollView)->CreateObject());
    ASSERT_TRUE(second->Create(nullptr, "", WS_CHILD, CRect(0, 0, 500, 300), CWnd::FromHandle(f.parent),
                               AFX_IDW_PANE_FIRST + 1, nullptr));
    second->OnInitialUpdate();
    EXPECT_EQ(f.h.hostWindow, host);
    // The global follows the view that was initialised last, although the host window is still the
    // one made for the first view.
    EXPECT_EQ(g_sequencerView, second);

    // The first paint the host sees makes the pane at the host's size.
    Pump();
    ASSERT_NE(RollMainDlg(), nullptr);
    // The program's editor-bar table gets the sequencer's entry, holding the host.
    EXPECT_EQ(f.h.sequencerEditorBar, host);
    ::GetClientRect(RollMainDlg()->m_hWnd, &r);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(::GetParent(RollMainDlg()->m_hWnd), host);

    // Activated in CG mode: the sequencer mode, and the next click repaints fully.
    f.h.mode = 0;
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(f.h.switchedTo, 1);
    EXPECT_TRUE(RollMainDlg()->FullRepaintPending());
    RECT header;
    ::GetClientRect(::GetDlgItem(RollMainDlg()->m_hWnd, IDC_ROLL_HEADER), &header);
    f.bar.partialRequests = 0;
    // The first click hits row 2 while a full repaint is pending: it asks for no partial repaint
    // and uses the pending flag up. The click on row 1 after it then asks for a partial one.
    RollMainDlg()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, header.bottom + 30));
    EXPECT_EQ(f.bar.partialRequests, 0);
    EXPECT_FALSE(RollMainDlg()->FullRepaintPending());
    RollMainDlg()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, header.bottom + 10));
    EXPECT_GT(f.bar.partialRequests, 0);

    // Enter, Escape and 21000 never close the host; it erases nothing itself.
    for (WPARAM id : {WPARAM(IDOK), WPARAM(IDCANCEL), WPARAM(21000)}) {
        ::SendMessageA(host, WM_COMMAND, id, 0);
        EXPECT_TRUE(::IsWindow(host)) << id;
    }
    ::SendMessageA(host, WM_KEYDOWN, VK_ESCAPE, 0);
    ::SendMessageA(host, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_TRUE(::IsWindow(host));
    HDC screen = ::GetDC(nullptr);
    EXPECT_EQ(::SendMessageA(host, WM_ERASEBKGND, WPARAM(screen), 0), TRUE);
    ::ReleaseDC(nullptr, screen);
    // A second paint makes nothing more.
    CRollMainDlg* pane = RollMainDlg();
    ::InvalidateRect(host, nullptr, FALSE);
    Pump();
    EXPECT_EQ(RollMainDlg(), pane);

    // Destroying the host takes the pane and the editor bar entry with it.
    view->DestroyWindow();
    // Neither view is deleted by hand: an MFC view deletes itself once its window has been
    // destroyed, so the pointers must not be used after this.
    second->DestroyWindow();
    Pump();
    EXPECT_EQ(RollMainDlg(), nullptr);
    EXPECT_EQ(f.h.sequencerEditorBar, nullptr);
    EXPECT_EQ(f.h.hostWindow, nullptr);
}

TEST(SequencerDocument, NewDocumentIsTitledSequencerAndStoresNothing)
{
    SequencerHost h;
    RollDoc* doc = static_cast<RollDoc*>(CRuntimeClass::CreateObject("RollDoc"));
    ASSERT_NE(doc, nullptr);
    // A title different from the expected one is set first, so the check shows that OnNewDocument
    // replaces it.
    doc->SetTitle("Sequencer (F11)");
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_STREQ(doc->GetTitle(), "Sequencer");

    td_test::TempDir dir;
    const std::string path = dir.file("roll.doc");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        doc->Serialize(ar);
        // Closing the archive writes its buffer out to the file. Without it the length check could
        // read 0 even if something had been stored.
        ar.Close();
        EXPECT_EQ(file.GetLength(), 0u);
    }
    {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        // Loading from the empty file must not read anything: a read past the end of the file
        // would throw and fail the test.
        doc->Serialize(ar);
        ar.Close();
    }
    delete doc;
}

// ---------------------------------------------------------------- painted dialogs

TEST(PaintedDialog, TilesTheFrameTextureAndColoursControlsOverIt)
{
    PaneFixture f;
    // A 4 x 4 texture whose pixel (x, y) is 0x0010yyxx.
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof bi.bmiHeader, 4, -4, 1, 32, BI_RGB};
    void* texBits = nullptr;
    HBITMAP texture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &texBits, nullptr, 0);
    ASSERT_NE(texture, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t*>(texBits)[y * 4 + x] = 0x100000u | (y << 8) | x;  // 0x00RRGGBB in a DIB
    SetFrameTexture(texture);
    ASSERT_EQ(MainFrameTexture().width, 4);

    CPaintedDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_SEQUENCER_HOST_TEMPLATE, CWnd::FromHandle(f.parent)));
    // Tiles are 4 pixels wide and cover a started tile in full: width 10 needs 3, width 3 needs 1
    // and an empty dialog none.
    const struct { int width, height, tilesAcross; } cases[] = {{10, 6, 3}, {3, 3, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        dialog.MoveWindow(0, 0, c.width, c.height);
        BITMAPINFO target = {};
        target.bmiHeader = {sizeof target.bmiHeader, 16, -16, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
        // White marks the pixels that were not painted. The texture contains no white, so tiles
        // past the expected number can be recognised.
        memset(bits, 0xFF, 16 * 16 * 4);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        EXPECT_EQ(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), TRUE);
        GdiFlush();
        const uint32_t* px = static_cast<const uint32_t*>(bits);
        for (int t = 0; t < 4; ++t) {
            // The first pixel of a tile's row 1 is texture pixel (0, 1), which is 0x100100. Row 1
            // is used because its y byte is not zero, so a tile shifted vertically would show.
            const uint32_t atTile = px[t * 4 + 16 * 1];  // row 1 of the t-th tile
            if (t < c.tilesAcross)
                EXPECT_EQ(atTile, 0x100100u) << c.width << " tile " << t;
            else
                EXPECT_EQ(atTile & 0xFFFFFF, 0xFFFFFFu) << c.width << " tile " << t;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }

    // Controls draw their text transparently in the window-text colour over the texture.
    HDC dc = CreateCompatibleDC(nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_READONLY, 0, 0, 40, 12, dialog.m_hWnd, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    const LRESULT brush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), MainFrameTexture().brush);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
    DeleteDC(dc);
    dialog.DestroyWindow();
    // The texture is a global setting. It is taken back before the bitmap is deleted, so that no
    // later dialog paints with a dead handle.
    SetFrameTexture(nullptr);
    EXPECT_EQ(MainFrameTexture().brush, nullptr);
    DeleteObject(texture);
}

TEST(SequencerPane, FirstPaintDrawsNothingAndTheSecondDrawsTheRows)
{
    PaneFixture f;
    f.MakeJob(2, false);
    // Made by hand rather than through Open, because Open pumps messages and the paints it causes
    // would use up the hold counted here.
    f.pane = new CRollMainDlg(nullptr, CWnd::FromHandle(f.parent));
    f.pane->MoveWindow(0, 0, 800, 300);
    f.pane->LayoutControls(800, 300);
    f.pane->ShowWindow(SW_SHOW);
    CJobCell* label = f.Line(2, 1)->FindCell(6);
    f.pane->RepaintNow();
    EXPECT_EQ(g_rollPaintHold, 1);
    EXPECT_EQ(label->m_head.paintX, 0);
    f.pane->RepaintNow();
    EXPECT_EQ(g_rollPaintHold, 0);
    EXPECT_EQ(label->m_head.paintX, JobNumberColumnWidth() + 2);  // scaled to the pane's width
    EXPECT_GT(JobPaint().columnScale, 1.0);
    // Event 2's header lies two rows below event 1's.
    EXPECT_EQ(label->m_head.paintY, f.Line(1, 1)->FindCell(6)->m_head.paintY + 2 * kJobRowHeight);
}

TEST(SequencerRowsGdi, OffscreenRowStripLandsEachRowInItsPlace)
{
    PaneFixture f;
    f.MakeJob(1, false);
    CJobEvent* e = f.h.head;
    // DrawRows paints nothing for an event without a panel, so the bar is attached by hand.
    e->m_panel = &f.bar;
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof bi.bmiHeader, 400, -120, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    memset(bits, 0, 400 * 120 * 4);
    // The first mode paints all rows directly. The second, a partial paint with a field commit,
    // sends the rows through the off-screen strip; both must give the same picture.
    const struct { bool partial, field; } modes[] = {{false, false}, {true, true}};
    for (const auto& m : modes) {
        memset(bits, 0, 400 * 120 * 4);
        f.bar.partial = m.partial;
        f.bar.fieldRepaint = m.field;
        e->m_firstLine->m_selected = 1;  // drawn in a partial paint
        f.Line(1, 2)->m_selected = 1;
        {
            SequencerGdiPainter p(dc);
            // Two rows of 20 pixels from y 30 end at 70, the value returned. That leaves y 10
            // above and y 100 below the rows still zero, so a strip copied to the wrong place is
            // noticed.
            EXPECT_EQ(e->DrawRows(nullptr, &p, 0, 30, 400, 120, 0, 1, nullptr), 70);
        }
        GdiFlush();
        auto pixel = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 400 + x] & 0xFFFFFF; };
        // DIB words are 0x00RRGGBB: the selected colour 0xCFFFC0 (BGR) reads 0xC0FFCF.
        EXPECT_EQ(pixel(300, 40), 0xC0FFCFu) << "header, partial " << m.partial;
        EXPECT_EQ(pixel(300, 60), 0xC0FFCFu) << "line 2, partial " << m.partial;
        EXPECT_EQ(pixel(300, 10), 0u) << "above the rows, partial " << m.partial;
        EXPECT_EQ(pixel(300, 100), 0u) << "below the rows, partial " << m.partial;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}
