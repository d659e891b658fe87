/*
 * Builds the sequencer's windows in two stages: the view creates a host dialog at its initial
 * update, and the host makes the pane when a paint message arrives and no editor bar is
 * registered. Job() holds the host's handle, through which the view finds the host again, while
 * the pane is reached through RollMainDlg(). Destroying the host takes the pane and both
 * registrations with it. The document supplies a title and stores no data.
 */
#include "sequencer/roll_view.h"
#include "job/job_queries.h"
#include "sequencer/roll_main_dlg.h"

RollView* g_sequencerView = nullptr;

namespace {
// The program's own resources while a template of it is loaded.
struct ProgramResources {
    HINSTANCE previous;
    // Dialog templates are found through the current resource handle, so the previous one is kept
    // and put back on leaving the scope.
    ProgramResources() : previous(AfxGetResourceHandle()) { AfxSetResourceHandle(AfxGetInstanceHandle()); }
    ~ProgramResources() { AfxSetResourceHandle(previous); }
};

CRollHostDlg* HostDialog()
{
    HWND host = static_cast<HWND>(Job().SequencerHostWindow());
    // The permanent map holds no temporary wrappers, so a handle without a lasting MFC object
    // gives null here.
    return host ? static_cast<CRollHostDlg*>(CWnd::FromHandlePermanent(host)) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- host dialog

BEGIN_MESSAGE_MAP(CRollHostDlg, CPaintedDialog)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND(21000, OnIgnoredCommand)
END_MESSAGE_MAP()

CRollHostDlg::CRollHostDlg(UINT templateId, CWnd* parent)
    : CPaintedDialog(templateId, parent), m_painted(0)
{
}

BOOL CRollHostDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_SETFOCUS)
        Job().FocusModeView();
    else if (msg->message == WM_PAINT && !Job().SequencerEditorBarExists())
        MakePane();
    return CPaintedDialog::PreTranslateMessage(msg);
}

void CRollHostDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CPaintedDialog::OnLButtonDown(flags, point);
    ::SetActiveWindow(m_hWnd);
    ::SetForegroundWindow(m_hWnd);
}

// The pane covers the host: nothing of its own is drawn.
void CRollHostDlg::OnPaint()
{
    // The empty paint pair validates the update region; without it Windows would keep sending
    // WM_PAINT.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

BOOL CRollHostDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CRollHostDlg::MakePane()
{
    JobHost& h = Job();
    ProgramResources resources;
    // The program's editor-bar table holds the sequencer's entry from now on.
    h.SetSequencerEditorBar(m_hWnd);
    CRollMainDlg* pane = new CRollMainDlg(h.ImageMgr(), this);
    CRect client;
    GetClientRect(&client);
    if (pane->m_hWnd) {
        pane->MoveWindow(0, 0, client.Width(), client.Height());
        pane->LayoutControls(client.Width(), client.Height());
        pane->ShowWindow(SW_SHOW);
        // Brings the strip's current line into view once the layout has given the pane its size.
        if (JobListStrip* strip = h.Strip())
            pane->EnsureVisible(JobRowOfLine(strip->CurrentItem()), 0, true);
    }
    BringWindowToTop();
    ShowWindow(SW_SHOW);
    m_painted = 1;
    if (JobEventBar* bar = h.EventBar())
        bar->SetPartialRepaint(false);
    // The request is cleared after it is served, so it triggers one repaint and one posted
    // command.
    if (h.RefreshRequest()) {
        pane->RepaintNow();
        h.PostMainCommand(185);
        h.ClearRefreshRequest();
    }
}

void CRollHostDlg::OnDestroy()
{
    // WM_DESTROY reaches a parent before its children are destroyed, so the pane is deleted while
    // its window can still exist. If no pane was made, deleting null does nothing.
    Job().SetSequencerEditorBar(nullptr);
    // The pane goes with its parent window.
    delete RollMainDlg();
    // Another host's handle, if registered by now, is left alone.
    if (Job().SequencerHostWindow() == m_hWnd)
        Job().SetSequencerHostWindow(nullptr);
    CPaintedDialog::OnDestroy();
}

void CRollHostDlg::PostNcDestroy()
{
    // The host is allocated with new and frees itself after its window's last message, so nothing
    // may use it afterwards.
    delete this;
}

// ---------------------------------------------------------------- view

IMPLEMENT_DYNCREATE(RollView, CView)

BEGIN_MESSAGE_MAP(RollView, CView)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_NCLBUTTONDOWN()
END_MESSAGE_MAP()

RollView::RollView() {}

RollView::~RollView()
{
    // A view created later may have taken over the pointer, which must then survive this
    // destructor.
    if (g_sequencerView == this)
        g_sequencerView = nullptr;
}

void RollView::OnInitialUpdate()
{
    g_sequencerView = this;
    JobHost& h = Job();
    // A host that is already registered is kept, so a second view makes no other.
    if (!h.SequencerHostWindow()) {
        ProgramResources resources;
        CRollHostDlg* host = new CRollHostDlg(IDD_SEQUENCER_HOST, this);
        if (host->Create(IDD_SEQUENCER_HOST_TEMPLATE, this)) {
            h.SetSequencerHostWindow(host->m_hWnd);
            CRect client;
            GetClientRect(&client);
            host->MoveWindow(0, 0, client.Width(), client.Height());
        } else {
            delete host;
        }
    }
    CView::OnInitialUpdate();
}

void RollView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    // Sizing can happen before the host or pane exists, hence the separate checks. Both get the
    // same rectangle because the pane fills the host.
    if (CRollHostDlg* host = HostDialog())
        host->MoveWindow(0, 0, cx, cy);
    if (CRollMainDlg* pane = RollMainDlg())
        if (pane->m_hWnd) {
            pane->MoveWindow(0, 0, cx, cy);
            pane->LayoutControls(cx, cy);
        }
}

BOOL RollView::OnEraseBkgnd(CDC*) { return TRUE; }

void RollView::OnNcLButtonDown(UINT, CPoint)
{
    // Default() hands the current message with its original parameters to the window procedure,
    // bypassing CView's handler.
    Default();
}

void RollView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    JobHost& h = Job();
    if (activate && h.SequencerEditorBarExists()) {
        JobEventBar* bar = h.EventBar();
        if (bar)
            bar->SetPartialRepaint(false);
        if (h.AppMode() != 1)
            h.SwitchMode(1, 1);
        if (bar)
            bar->SetPartialRepaint(false);
        if (CFrameWnd* frame = GetParentFrame())
            frame->BringWindowToTop();
        if (CRollMainDlg* pane = RollMainDlg()) {
            pane->Repaint();
            pane->SetFullRepaintPending(true);
        }
        // Returning here skips the base class call, which can move the focus to the view, and also
        // skips SetActiveView.
        return;
    }
    CView::OnActivateView(activate, activated, deactivated);
    if (activate)
        h.SetActiveView(this);
}

void RollView::OnDraw(CDC*)
{
    (void)GetDocument();
}

// ---------------------------------------------------------------- document

IMPLEMENT_DYNCREATE(RollDoc, CDocument)


BOOL RollDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle("Sequencer");
    return TRUE;
}

void RollDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Nothing is written.
    } else {
        // Nothing is read.
    }
}
