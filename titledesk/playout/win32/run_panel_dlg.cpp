// The run panel's dialog over template 11048.
#include "playout/win32/run_panel_dlg.h"

#include <stdio.h>
#include <string.h>

#include "job/job_host.h"
#include "koval32.h"
#include "store.h"
#include "tundra32_dialogs.h"
#include "app/win32/message_peek.h"

namespace {

// Joins the run panel's logic to real Windows controls. OnInitDialog publishes the panel in
// g_jobRunPanel, hooks the keys of the list and the two entries, fills the list and starts the
// timer; the destructor undoes the timer and the global. Commands and timer ticks reach the
// RunPanel methods through OnCommand and WindowProc, and those methods use the small control
// wrappers to read and change the dialog. The peek functions let a run take presses, keys and
// commands straight from the message queue.
const char kOldProc[] = "RunPanelOldProc";
// Holds the object as a RunPanel pointer. It must be read back as that same type, because
// converting from the dialog class can change the address.
const char kPanelProp[] = "RunPanelObject";

// Timer ids the panel may take.
enum { kFirstTimerId = 3, kLastTimerId = 15, kTimerMs = 250 };

}  // namespace

// The map is empty on purpose of routing: commands go through OnCommand and ticks through
// WindowProc, both overridden below.
BEGIN_MESSAGE_MAP(CJobRunPanelDlg, CDialog)
END_MESSAGE_MAP()

CJobRunPanelDlg::CJobRunPanelDlg() {}

CJobRunPanelDlg::~CJobRunPanelDlg()
{
    // The timer belongs to the window, so it is killed only while the window exists.
    if (m_hWnd && timerId >= 0)
        ::KillTimer(m_hWnd, UINT_PTR(timerId));
    timerId = -1;
    // Cleared only if it still points here, so that destroying an old panel leaves a newer one in
    // place. A wait in progress then sees null and stops.
    if (g_jobRunPanel == static_cast<CJobRunPanel*>(this))
        g_jobRunPanel = nullptr;
}

void CJobRunPanelDlg::Subclass(int id)
{
    HWND control = ::GetDlgItem(m_hWnd, id);
    // A control already hooked is left alone. Hooking it twice would store ControlProc as its own
    // predecessor and make it call itself without end.
    if (!control || ::GetPropA(control, kOldProc))
        return;
    ::SetPropA(control, kPanelProp, static_cast<RunPanel*>(this));
    ::SetPropA(control, kOldProc,
               reinterpret_cast<HANDLE>(::SetWindowLongPtrA(control, GWLP_WNDPROC, LONG_PTR(&ControlProc))));
}

LRESULT CALLBACK CJobRunPanelDlg::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before anything else because the WM_NCDESTROY branch removes the property, while the
    // last message must still reach the old procedure.
    const WNDPROC old = reinterpret_cast<WNDPROC>(::GetPropA(window, kOldProc));
    RunPanel* panel = static_cast<RunPanel*>(::GetPropA(window, kPanelProp));
    const int id = ::GetDlgCtrlID(window);
    if (panel && (message == WM_KEYDOWN || message == WM_KEYUP)) {
        int key = int(wParam);
        // The keypad's Enter is the one with the extended bit.
        if (key == VK_RETURN && !(lParam & (1 << 24)) && id != kRunList)
            key = 0;
        bool goOn = true;
        // The list is asked about key presses only; its key releases always pass through.
        if (id == kRunList)
            goOn = message == WM_KEYDOWN ? panel->OnListKey(int(wParam)) : true;
        else if (key)
            goOn = message == WM_KEYDOWN ? panel->OnEntryKeyDown(id, key) : panel->OnEntryKeyUp(id, key);
        // A handler that answers false has used up the key, and the control never sees it.
        if (!goOn)
            return 0;
    }
    // The last message a window gets, so the hook and both properties are taken off here.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(old));
        ::RemovePropA(window, kOldProc);
        ::RemovePropA(window, kPanelProp);
    }
    return old ? ::CallWindowProcA(old, window, message, wParam, lParam) : ::DefWindowProcA(window, message, wParam, lParam);
}

BOOL CJobRunPanelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Stays 1 until the controls are filled, since setting the number entry's text below can send
    // EN_CHANGE back through OnCommand.
    initGuard = 1;
    // Drops the clock of an earlier run. RunClockNow gives 0 until a new source is set.
    delete g_runTimeSource;
    g_runTimeSource = nullptr;
    g_jobRunPanel = this;
    Subclass(kRunList);
    Subclass(kRunLabelEntry);
    Subclass(kRunNumberEntry);
    ::CheckDlgButton(m_hWnd, kRunLiveUpdate, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, kRunLivePlaylist, BST_CHECKED);
    FillList();
    ListSetSelection(0);
    ::SetDlgItemTextA(m_hWnd, kRunNumberEntry, "0000");
    FocusControl(kRunLabelEntry);
    ShowFreeMemory();
    StartTimer();
    EnableEntry(0);
    if (HWND monitor = ::GetDlgItem(m_hWnd, kPanelPreviewMonitor))
        ::SendMessageA(monitor, WM_SETFONT, ::SendMessageA(m_hWnd, WM_GETFONT, 0, 0), FALSE);
    initGuard = 0;
    // FALSE keeps the focus given to the label entry; TRUE would let the dialog manager set its
    // own.
    return FALSE;
}

void CJobRunPanelDlg::StartTimer()
{
    // Tries ids 3 to 15 until one is granted. If none is, timerId stays negative and the panel
    // runs without a timer; a timer already held ends the loop at once.
    for (int id = kFirstTimerId; id <= kLastTimerId && timerId < 0; ++id)
        if (::SetTimer(m_hWnd, UINT_PTR(id), kTimerMs, nullptr))
            timerId = id;
}

void CJobRunPanelDlg::OnTimer(UINT_PTR id) { RunPanel::OnTimer(int(id)); }

void CJobRunPanelDlg::OnCancel() { RunPanel::OnCancel(); }

void CJobRunPanelDlg::ListRedraw(bool on)
{
    HWND list = ::GetDlgItem(m_hWnd, kRunList);
    if (!list)
        return;
    ::SendMessageA(list, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    // Changes made while redraw was off are not painted by themselves, so the whole list is
    // invalidated when it comes back on.
    if (on)
        ::InvalidateRect(list, nullptr, TRUE);
}

// Scrolls only when the line is out of view, and then puts it near the middle. With 5 visible
// rows, index 12 sets the top to 10; index 2 sets it to 0.
void CJobRunPanelDlg::ListCenter(int index)
{
    HWND list = ::GetDlgItem(m_hWnd, kRunList);
    RECT r{};
    ::GetClientRect(list, &r);
    const int row = int(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    // Counts whole rows only; the test avoids dividing by zero when the list gives no item height.
    const int rows = row > 0 ? (r.bottom - r.top) / row : 1;
    const int top = int(::SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    if (index >= top + rows || index < top)
        ::SendMessageA(list, LB_SETTOPINDEX, WPARAM(index > rows / 2 ? index - rows / 2 : 0), 0);
}

BOOL CJobRunPanelDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    // The dialog manager sends IDOK for Enter and IDCANCEL for Esc, so these two cases serve the
    // keys as well as the buttons.
    case IDOK: OnEnter(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    case kRunStop: AbortRun(); return TRUE;
    case kRunTake: OnTake(); return TRUE;
    case kRunJobButton: OnRunJob(); return TRUE;
    case kRunTakeAdvance: OnTakeAndAdvance(); return TRUE;
    case kRunPreview: OnPreview(); return TRUE;
    case kRunLiveUpdate:
    case kRunLivePlaylist: OnCheckBoxes(); return TRUE;
    case kRunLabelButton: SetEntryMode(1); return TRUE;
    case kRunNumberButton: SetEntryMode(0); return TRUE;
    case kRunLabelEntry:
    case kRunNumberEntry:
        // EN_UPDATE comes before the changed text is drawn and EN_CHANGE after it, so
        // OnEntryUpdate sees the text before the search does. Only the label entry is refilled
        // from the list when it loses the focus.
        if (code == EN_CHANGE)
            id == kRunLabelEntry ? SearchByLabel() : SearchByNumber();
        else if (code == EN_UPDATE)
            OnEntryUpdate(id);
        else if (code == EN_KILLFOCUS && id == kRunLabelEntry)
            FillEntriesFromList(false);
        return TRUE;
    case kRunList:
        if (code == LBN_SELCHANGE)
            FillEntriesFromList(false);
        else if (code == LBN_DBLCLK)
            FillEntriesFromList(true);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CJobRunPanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Ticks stop here and do not reach CDialog.
    if (message == WM_TIMER) {
        OnTimer(UINT_PTR(wParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controls

int CJobRunPanelDlg::ListCount() { return int(::SendDlgItemMessageA(m_hWnd, kRunList, LB_GETCOUNT, 0, 0)); }

std::string CJobRunPanelDlg::ListText(int index)
{
    const LRESULT n = ::SendDlgItemMessageA(m_hWnd, kRunList, LB_GETTEXTLEN, WPARAM(index), 0);
    // An index outside the list gives an empty string, the same as a line without text.
    if (n == LB_ERR)
        return std::string();
    // One character more than the length, because LB_GETTEXT also writes the closing null.
    std::string text(size_t(n) + 1, '\0');
    ::SendDlgItemMessageA(m_hWnd, kRunList, LB_GETTEXT, WPARAM(index), LPARAM(&text[0]));
    // The length Windows reports may be larger than the real text, so the string is cut at the
    // first null.
    text.resize(strlen(text.c_str()));
    return text;
}

int CJobRunPanelDlg::ListSelection()
{
    const LRESULT sel = ::SendDlgItemMessageA(m_hWnd, kRunList, LB_GETCURSEL, 0, 0);
    // No selection gives -1.
    return sel == LB_ERR ? -1 : int(sel);
}

void CJobRunPanelDlg::ListSetSelection(int index)
{
    ::SendDlgItemMessageA(m_hWnd, kRunList, LB_SETCURSEL, WPARAM(index), 0);
}

void CJobRunPanelDlg::ListClear()
{
    // Redraw is off while the list is emptied and its tab stops set, so the change shows as a
    // single repaint.
    HWND list = ::GetDlgItem(m_hWnd, kRunList);
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // Tab stops at 84 and 120 quarters of the horizontal dialog base unit.
    int stops[2] = {84, 120};
    ::SendMessageA(list, LB_SETTABSTOPS, 2, LPARAM(stops));
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void CJobRunPanelDlg::ListAdd(const char* text)
{
    ::SendDlgItemMessageA(m_hWnd, kRunList, LB_ADDSTRING, 0, LPARAM(text));
}

std::string CJobRunPanelDlg::ControlText(int id)
{
    // Text beyond 511 characters is cut.
    char text[512] = "";
    ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    return text;
}

void CJobRunPanelDlg::SetControlText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }

void CJobRunPanelDlg::EnableControl(int id, bool enable)
{
    if (HWND control = ::GetDlgItem(m_hWnd, id))
        ::EnableWindow(control, enable);
}

bool CJobRunPanelDlg::HasFocus(int id)
{
    HWND focus = ::GetFocus();
    return focus && focus == ::GetDlgItem(m_hWnd, id);
}

void CJobRunPanelDlg::FocusControl(int id)
{
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control)
        return;
    ::SetFocus(control);
    // Selects the whole entry so that the next typed character replaces the old text.
    if (id == kRunNumberEntry || id == kRunLabelEntry)
        ::SendMessageA(control, EM_SETSEL, 0, -1);
}

bool CJobRunPanelDlg::IsChecked(int id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
// The high bit makes the value negative while the key is down. The state is that of the last
// message taken from the queue.
bool CJobRunPanelDlg::ShiftHeld() { return ::GetKeyState(VK_SHIFT) < 0; }
bool CJobRunPanelDlg::CtrlHeld() { return ::GetKeyState(VK_CONTROL) < 0; }
bool CJobRunPanelDlg::KeyCompare(const char* a, const char* b) { return StoreComplexKeyCompare(a, b) != 0; }
void CJobRunPanelDlg::SuspendStoreThreads() { ::StoreSuspendThreads(); }
void CJobRunPanelDlg::ResumeStoreThreads() { ::StoreResumeThreads(); }
void CJobRunPanelDlg::ArrowCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }

// Button 9 of the main frame's toolbar (by index) enabled again.
void CJobRunPanelDlg::EnableToolbarStop()
{
    CWnd* main = AfxGetMainWnd();
    auto* frame = main ? dynamic_cast<CFrameWnd*>(main) : nullptr;
    // Each cast gives null if the main window, its frame type or the toolbar is absent, and the
    // next step tests for it.
    auto* bar = frame && frame->GetSafeHwnd() ? dynamic_cast<CToolBar*>(frame->GetControlBar(AFX_IDW_TOOLBAR)) : nullptr;
    if (!bar || !bar->GetSafeHwnd() || bar->GetCount() <= kToolbarStopIndex)
        return;
    // Only the disabled bit is cleared; the button's other style bits are kept.
    bar->SetButtonStyle(kToolbarStopIndex, bar->GetButtonStyle(kToolbarStopIndex) & ~UINT(TBBS_DISABLED));
}

void CJobRunPanelDlg::TakeImageFile()
{
    ImageSourceRecord source;
    memset(&source, 0, sizeof source);
    source.form = KV_FORM_TAG;
    // Cancelling leaves before anything is pinned or allocated.
    if (!TundraImageOpenDialog(::GetActiveWindow(), &source, nullptr, nullptr, nullptr, "velmor.ini", 32))
        return;
    // Decoded at the output size into a 32-bit packed DIB in a movable global block.
    HGLOBAL block = nullptr;
    int32_t size[2] = {outputWidth, outputHeight};
    ImageTargetRecord target;
    memset(&target, 0, sizeof target);
    target.form = KV_FORM_TAG;
    target.bitsPerPixel = 32;
    // The converter reaches these locals through handles, so both must stay in scope until they
    // are unpinned after the conversion. If either pin fails, the conversion is skipped and counts
    // as failed.
    const uint32_t blockHandle = kvPinPointer(&block);
    const uint32_t sizeHandle = kvPinPointer(size);
    target.globalOut = blockHandle;
    target.sizePair = sizeHandle;
    const int converted = blockHandle && sizeHandle ? kvConvert(&source, &target) : -1;
    if (blockHandle)
        kvUnpinPointer(blockHandle);
    if (sizeHandle)
        kvUnpinPointer(sizeHandle);
    // Tested apart from the result: a block can exist even when the conversion failed, and it must
    // still be freed below.
    if (!block)
        return;
    if (converted == KV_OK)
        if (void* dib = ::GlobalLock(block)) {
            // The engine gets a pointer into the locked block, which is unlocked and freed right
            // afterwards, so it is valid only during this call.
            Job().SendPageEngineCommand(892, reinterpret_cast<intptr_t>(dib));
            ::GlobalUnlock(block);
        }
    ::GlobalFree(block);
}

uint64_t CJobRunPanelDlg::FreePhysicalMemory()
{
    MEMORYSTATUSEX status{};
    // Windows needs the structure's size set first, or the call fails and the result is 0.
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

// ---------------------------------------------------------------- the run's input

bool CJobRunPanelDlg::TakePress(PanelPress* press)
{
    MSG m;
    // The null window means a press on any window of this thread is taken, not just one on the
    // panel.
    if (!PeekMessageNoQuit(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN))
        return false;
    // Control 0 stands for a press on anything that is not a direct child of the panel.
    press->control = ::GetParent(m.hwnd) == m_hWnd ? ::GetDlgCtrlID(m.hwnd) : 0;
    return true;
}

bool CJobRunPanelDlg::PeekCommand(int* id)
{
    MSG m;
    // The command stays in the queue, so the caller can look at its id first and then call
    // RemoveCommand or leave it to the message loop.
    if (!PeekMessageNoQuit(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE))
        return false;
    *id = LOWORD(m.wParam);
    return true;
}

void CJobRunPanelDlg::RemoveCommand()
{
    MSG m;
    PeekMessageNoQuit(&m, nullptr, WM_COMMAND, WM_COMMAND);
}

// Takes key presses meant for any window of the thread, so that window never receives them.
bool CJobRunPanelDlg::TakeKey(int* key)
{
    MSG m;
    if (!PeekMessageNoQuit(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN))
        return false;
    *key = int(m.wParam);
    return true;
}

void CJobRunPanelDlg::PressStopButton()
{
    // Sent straight to the button, so it does not pass through the queue that TakePress reads.
    if (HWND stop = ::GetDlgItem(m_hWnd, kRunStop))
        ::SendMessageA(stop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
}

// ---------------------------------------------------------------- windows by title

namespace {

// Carries the search in and the result out through the one LPARAM that EnumWindows passes on.
struct TitleSearch {
    const char* prefix;
    size_t length;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM data)
{
    TitleSearch* s = reinterpret_cast<TitleSearch*>(data);
    char title[261] = "";
    // Windows without a title are passed over; TRUE keeps the enumeration going.
    if (::GetWindowTextA(window, title, 260) <= 0)
        return TRUE;
    // Compares just the prefix's length and ignores case, so "abc" matches "ABC - 1".
    if (_strnicmp(title, s->prefix, s->length) != 0)
        return TRUE;
    s->found = window;
    // FALSE ends the enumeration, so the first match is the one returned.
    return FALSE;
}

}  // namespace

HWND FindWindowByTitlePrefix(const char* prefix)
{
    // An empty prefix has length 0 and would match the first window with a title, so it is turned
    // away here.
    if (!prefix || !*prefix)
        return nullptr;
    TitleSearch s{prefix, strlen(prefix), nullptr};
    ::EnumWindows(MatchTitle, LPARAM(&s));
    return s.found;
}
