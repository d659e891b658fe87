/*
 * Carries values between the cells of job lines and the controls of the editor page, and runs the
 * page's commands on the current selection. Lines fill the controls through ShowInEditor; edits
 * come back through CommitField, which picks an Apply call by control id, and then ApplyProperty,
 * which commits the matching cell of the selected lines and repaints the pane when a value
 * changed. The control helpers look their window up by id on each call and do nothing when it is
 * absent. Members such as m_partialRepaint, m_fieldRepaint and m_find tell the cells and the pane
 * what is in progress, so they have to be set before the call that reads them.
 */
#include "sequencer/roll_event_bar.h"
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "job/job_effects.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "bars/win32/bar_dock_context.h"
#include "sequencer/roll_main_dlg.h"
#include "sequencer/roll_time_source.h"
#include "timecode/timecode.h"

namespace {

// The button control's check messages and click code; the positioner's messages and
// change code.
enum : UINT {
    // These numbers start at WM_USER, where each window class gives them its own meaning. Another
    // class could misread them, so IsChecked and CheckControl test the class before choosing
    // between them and the standard BM_ messages.
    kButtonGetCheck = 0x400, kButtonSetCheck = 0x401, kButtonClicked = 0,
    kPositionerGetValue = 0x520, kPositionerSetValue = 0x521, kPositionerSetFormat = 0x523,
    kPositionerChanged = 4,
};

// The first bar constructed registers itself here; a later one does not displace it, though
// SetRollEventBar replaces it unconditionally.
CRollEventBar* s_eventBar = nullptr;

// The edit fields in table order and the cell each edits.
const int kFieldIds[kRollFieldCount] = {5748, 5728, 5760, 5790, 5770, 5721, 5732, 5780, 5727};
// Runs parallel to kFieldIds, so both tables must change together: index 1 pairs control 5728 with
// property 6, the same pair ApplyLabel uses.
const int kFieldProperties[kRollFieldCount] = {14, 6, 4, 5, 19, 8, 9, 10, 2};

bool IsButton(HWND w)
{
    // A longer class name is cut to 15 characters, which still cannot equal the shorter name
    // compared here. If the call fails, the zeroed buffer stays empty and the answer is false.
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    return strcmp(name, "CCBtn") == 0;
}

bool IsCombo(HWND w)
{
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    return _stricmp(name, "ComboBox") == 0;
}

// Accepts a null line, so callers can pass the result of FirstSelectedLine or CurrentTakePage
// without a test of their own.
CJobCell* CellOf(CJobAction* line, int propertyId)
{
    return line ? line->FindCell(propertyId) : nullptr;
}

}  // namespace

CRollEventBar* RollEventBar() { return s_eventBar; }
void SetRollEventBar(CRollEventBar* bar) { s_eventBar = bar; }

// OnCommand below sees WM_COMMAND before this map does and takes the palette clicks and positioner
// changes itself. Ids mapped to OnNothing count as handled, so they are routed no further.
IMPLEMENT_DYNAMIC(CRollEventBar, CPaintedDialog)

BEGIN_MESSAGE_MAP(CRollEventBar, CPaintedDialog)
    ON_COMMAND(IDCANCEL, OnCancelCommand2)
    ON_COMMAND(250, OnResetBar)
    ON_COMMAND(251, OnNothing)
    ON_COMMAND(252, OnNothing)
    ON_COMMAND(1100, OnNothing)
    ON_COMMAND(5748, OnNothing)
    ON_COMMAND(5735, OnAddLine)
    ON_COMMAND(5744, OnInsertLine)
    ON_COMMAND(5746, OnDeleteEvent)
    ON_COMMAND(5430, OnStorageCommand)
    ON_COMMAND(5431, OnStorageCommand)
    ON_COMMAND(5432, OnStorageCommand)
    ON_COMMAND(5441, OnLogoOptionCommand)
    ON_COMMAND(5442, OnLogoOptionCommand)
    ON_COMMAND(5443, OnLogoOptionCommand)
    ON_COMMAND(5450, OnLogoInsertFile)
    ON_COMMAND(5737, OnSpeedField)
    ON_COMMAND(5738, OnApplySpeedToAll)
    ON_COMMAND(5749, OnExpandAll)
    ON_COMMAND(1350, OnCollapseAll)
    ON_COMMAND(261, OnToggleLiveClock)
    ON_COMMAND(254, StampTriggerTime)
    ON_COMMAND(255, StampSecondTime)
    ON_CONTROL(CBN_SELCHANGE, 5727, OnConvertEvent)
    ON_CONTROL(CBN_SELCHANGE, 257, OnTriggerChanged)
    ON_COMMAND(5202, FocusSpeedEdit)
    ON_COMMAND(5203, FocusLabelEdit)
    ON_COMMAND(5204, FocusSizeEdit)
    ON_MESSAGE(kRollSelectLineMessage, OnSelectLineMessage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CRollEventBar::CRollEventBar()
{
    JobHost& h = Job();
    m_variantOne = h.VariantOnePreference();
    // Taken as it comes from the host; OnInitDialog checks that it lies in 0 to 4 before using it
    // as an index into the trigger names.
    m_triggerType = h.DefaultTriggerType();
    if (!s_eventBar)
        s_eventBar = this;
}

CRollEventBar::~CRollEventBar()
{
    // The timer belongs to the window, so it has to go while m_hWnd is still valid; -1 means none
    // is running. The global pointer is cleared last, so handlers that run during DestroyWindow
    // can still reach the bar.
    if (m_clockTimer != -1 && m_hWnd)
        ::KillTimer(m_hWnd, UINT_PTR(m_clockTimer));
    RollReleaseTimeSource();
    if (m_hWnd)
        DestroyWindow();
    if (s_eventBar == this)
        s_eventBar = nullptr;
}

BOOL CRollEventBar::PreTranslateMessage(MSG* msg)
{
    // With the live clock running the arrows stamp; Right also moves on.
    if (msg->message == WM_KEYDOWN && m_clockOn && Job().AppMode() == 1) {
        // Taking the arrows before dispatch keeps them from the focused edit field, where they
        // would move the caret. Left stamps field 5721, Right stamps 5732.
        if (msg->wParam == VK_LEFT) {
            StampTriggerTime();
            return TRUE;
        }
        if (msg->wParam == VK_RIGHT) {
            // StampSecondTime takes no argument, so the request to move on travels in this static.
            // It must drop back to 0 at once, or a later stamp from command 255 would move on too.
            s_advance = 1;
            StampSecondTime();
            s_advance = 0;
            return TRUE;
        }
    }
    return CPaintedDialog::PreTranslateMessage(msg);
}

LRESULT CRollEventBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The tab bar gets a synchronous copy and the page still handles the message afterwards. The
    // coordinates are passed unchanged, so they remain relative to this page's client area.
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP:
        // The tab bar sees the mouse first (its drag of the page).
        if (HWND tabs = static_cast<HWND>(Job().TabBarWindow()))
            ::SendMessageA(tabs, message, wParam, lParam);
        break;
    default:
        break;
    }
    return CPaintedDialog::WindowProc(message, wParam, lParam);
}

BOOL CRollEventBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The palette's buttons: one handler for the range.
    const UINT id = LOWORD(wParam);
    // OnEventTemplate has no parameter, so the pressed button's id is handed over in
    // s_templateButton and cleared afterwards, 0 meaning that no press is being handled. Other
    // notification codes from these ids go on to the base class.
    if (id >= 600 && id <= 631 && HIWORD(wParam) == kButtonClicked) {
        s_templateButton = int32_t(id);
        OnEventTemplate();
        s_templateButton = 0;
        return TRUE;
    }
    // A positioner's change goes into its edit field.
    if ((id == 5759 || id == 5769 || id == 5789) && HIWORD(wParam) == kPositionerChanged) {
        // Each edit field's id is its positioner's id plus one: 5759 writes to 5760, 5769 to 5770
        // and 5789 to 5790. Only the text is set here; no Apply call is made.
        const LRESULT v = ::SendMessageA(Item(int(id)), kPositionerGetValue, 0x1000, 0);
        char text[24];
        snprintf(text, sizeof text, "%ld", long(v));
        SetControlText(int(id) + 1, text);
        return TRUE;
    }
    return CPaintedDialog::OnCommand(wParam, lParam);
}

BOOL CRollEventBar::AttachPage(HWND page)
{
    // A second attach is refused because m_hWnd is already set. Subclassing an existing window
    // sends it no WM_INITDIALOG, so the setup is called directly below.
    if (!page || m_hWnd || !SubclassWindow(page))
        return FALSE;
    OnInitDialog();
    return TRUE;
}

BOOL CRollEventBar::OnInitDialog()
{
    HWND effects = Item(5727);
    // The effect list is filled only when it is empty, which keeps entries and a selection already
    // there. The trigger list further down is emptied and rebuilt each time.
    if (effects && ::SendMessageA(effects, CB_GETCOUNT, 0, 0) <= 0) {
        for (int i = 0; i < 9; ++i)
            ::SendMessageA(effects, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kJobEffectNames[i]));
        SelectListEntry(5727, "Cut");
    }
    if (HWND triggers = Item(257)) {
        ::SendMessageA(triggers, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < 5; ++i)
            ::SendMessageA(triggers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kJobTriggerNames[i]));
        // With no records open, or a type outside the name table, the list shows "Manual" while
        // m_triggerType keeps its value.
        const bool open = Job().RecordsOpen() && m_triggerType >= 0 && m_triggerType < 5;
        SelectListEntry(257, open ? kJobTriggerNames[m_triggerType] : "Manual");
    }
    ::GetClientRect(m_hWnd, &m_clientRect);
    SetControlText(260, "0:00:00:00");
    EnableControl(5748, false);
    if (Item(250))
        CheckControl(250, true);
    for (int i = 0; i < kRollFieldCount; ++i) {
        m_fields[i] = Item(kFieldIds[i]);
        m_properties[i] = kFieldProperties[i];
    }
    // The array has room for 20 windows; the null after the ninth marks the end of those in use.
    m_fields[kRollFieldCount] = nullptr;
    return FALSE;
}

// ---------------------------------------------------------------- controls

bool CRollEventBar::ControlVisible(int id)
{
    // IsWindowVisible also looks at the parents, so a control on a hidden page counts as not
    // visible even if its own style says otherwise.
    HWND w = Item(id);
    return w && ::IsWindowVisible(w);
}

void CRollEventBar::SetControlText(int id, const char* text)
{
    if (HWND w = Item(id))
        ::SetWindowTextA(w, text);
}

// With a nonzero size the result is terminated, and it is empty when the control is missing or a
// combo box has no selection. For a combo box the text is that of the selected list entry.
void CRollEventBar::ControlText(int id, char* text, size_t size)
{
    if (!size)
        return;
    text[0] = 0;
    HWND w = Item(id);
    if (!w)
        return;
    if (IsCombo(w)) {
        const LRESULT i = ::SendMessageA(w, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR)
            return;
        // CB_GETLBTEXT takes no buffer size, so the length is asked first and one byte added for
        // the terminator. The copy into the caller's buffer then cuts the text to fit.
        const LRESULT n = ::SendMessageA(w, CB_GETLBTEXTLEN, WPARAM(i), 0);
        if (n == CB_ERR)
            return;
        std::string entry(size_t(n) + 1, '\0');
        ::SendMessageA(w, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&entry[0]));
        snprintf(text, size, "%s", entry.c_str());
        return;
    }
    ::GetWindowTextA(w, text, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
}

void CRollEventBar::EnableControl(int id, bool enable)
{
    if (HWND w = Item(id))
        ::EnableWindow(w, enable);
}

void CRollEventBar::SelectListEntry(int id, const char* text)
{
    if (HWND w = Item(id)) {
        // Starting at -1 searches the whole list, and a text that is not found clears the
        // selection. CB_SETCURSEL sends no CBN_SELCHANGE, so selecting from code does not start
        // OnConvertEvent or OnTriggerChanged.
        const LRESULT i = ::SendMessageA(w, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
        ::SendMessageA(w, CB_SETCURSEL, i == CB_ERR ? WPARAM(-1) : WPARAM(i), 0);
    }
}

bool CRollEventBar::IsChecked(int id)
{
    HWND w = Item(id);
    if (!w)
        return false;
    if (IsButton(w))
        return ::SendMessageA(w, kButtonGetCheck, 0, 0) != 0;
    // A standard button in the indeterminate state counts as unchecked, as does a missing control.
    return ::SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CRollEventBar::CheckControl(int id, bool on)
{
    HWND w = Item(id);
    if (!w)
        return;
    if (IsButton(w))
        ::SendMessageA(w, kButtonSetCheck, on ? 1 : 0, 0);
    else
        ::SendMessageA(w, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CRollEventBar::FocusControl(int id)
{
    if (HWND w = Item(id))
        ::SetFocus(w);
}

bool CRollEventBar::HasFocus(int id)
{
    HWND w = Item(id);
    return w && ::GetFocus() == w;
}

void CRollEventBar::SelectAllText(int id)
{
    if (HWND w = Item(id)) {
        ::SendMessageA(w, EM_SETSEL, 0, -1);
        ::SendMessageA(w, EM_SCROLLCARET, 0, 0);
    }
}

int CRollEventBar::ListSelection(int id)
{
    HWND w = Item(id);
    if (!w)
        return -1;
    // CB_ERR becomes -1, so a missing control and an empty selection look the same to the caller.
    const LRESULT i = ::SendMessageA(w, CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? -1 : int(i);
}

void CRollEventBar::SetListSelection(int id, int index)
{
    if (HWND w = Item(id))
        ::SendMessageA(w, CB_SETCURSEL, WPARAM(index), 0);
}

void CRollEventBar::PositionerMessage(int id, int code, const void* value)
{
    // With the 0x1000 bit set, value must point to a readable int32_t, since it is dereferenced
    // here. A null value sends nothing, whatever the code.
    HWND w = Item(id);
    if (!w || !value)
        return;
    // Codes with 0x1000 pass the 32-bit value itself, the others its address.
    const LPARAM l = (code & 0x1000) ? LPARAM(*static_cast<const int32_t*>(value))
                                     : reinterpret_cast<LPARAM>(value);
    ::SendMessageA(w, kPositionerSetValue, WPARAM(code), l);
}

void CRollEventBar::PositionerFormat(int id, const char* format)
{
    if (HWND w = Item(id))
        ::SendMessageA(w, kPositionerSetFormat, 0, reinterpret_cast<LPARAM>(format));
}

void CRollEventBar::SetControlRedraw(int id, bool on)
{
    if (HWND w = Item(id))
        ::SendMessageA(w, WM_SETREDRAW, on ? TRUE : FALSE, 0);
}

// Paints at once, but only what is already marked invalid; RedrawControl does the marking and
// leaves the painting for later.
void CRollEventBar::UpdateControl(int id)
{
    if (HWND w = Item(id))
        ::UpdateWindow(w);
}

void CRollEventBar::RedrawControl(int id)
{
    if (HWND w = Item(id))
        ::InvalidateRect(w, nullptr, FALSE);
}

void CRollEventBar::FocusAndSelect(int id)
{
    FocusControl(id);
    SelectAllText(id);
}


// ---------------------------------------------------------------- editing

CJobAction* CRollEventBar::FirstSelectedLine() const
{
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    return e ? e->NextSelectedAction(nullptr) : nullptr;
}

void CRollEventBar::RepaintPane(bool update)
{
    if (CRollMainDlg* pane = RollMainDlg()) {
        if (update)
            pane->RepaintNow();
        else
            pane->Repaint();
    }
}

void CRollEventBar::SelectLine(int32_t eventId, int32_t lineNumber)
{
    JobSelectAction(eventId, lineNumber);
}

bool CRollEventBar::CommitCell(CJobCell* cell, bool speedButton, bool speedChecked)
{
    // UpdateEventBar may write to the controls, so the check state read before the loop is put
    // back before CommitEdit runs.
    if (speedButton) {
        cell->UpdateEventBar(1);
        CheckControl(5737, speedChecked);
    }
    // The mark is zeroed so that only a change made by this commit shows in it. If it was 1 and
    // CommitEdit changes nothing, the function returns false and the mark goes back to 1.
    const int16_t before = cell->m_head.changed;
    cell->m_head.changed = 0;
    cell->CommitEdit(1);
    const bool changed = cell->m_head.changed != 0;
    // A change made now stays marked for the save, as one made before.
    cell->m_head.changed = int16_t(before || changed);
    return changed;
}

void CRollEventBar::ApplyProperty(int p, bool all)
{
    JobHost& h = Job();
    m_partialRepaint = 1;
    // 25 is not looked up as a cell: it stands for property 4 committed with the state of button
    // 5737. That state is read once here, because CommitCell updates the bar for each cell.
    const bool speedButton = p == 25;
    bool speedChecked = false;
    if (speedButton) {
        SetControlRedraw(5737, false);
        speedChecked = IsChecked(5737);
        p = 4;
    }
    auto cellOf = [p](CJobAction* line) {
        CJobCell* c = CellOf(line, p);
        // A line of kind 10 without a cell for property 6 is edited through its cell 12 instead.
        if (!c && p == 6 && line && line->m_kind == 10)
            c = CellOf(line, 12);
        return c;
    };
    bool changed = false;
    // This branch goes through all events, selected or not, but commits only the first line of
    // each. The |= evaluates its right side each time; a short-circuit || would stop committing
    // after the first change.
    if (all) {
        for (CJobEvent* e = h.FirstEvent(); e; e = e->m_next)
            if (CJobCell* c = cellOf(e->m_firstLine))
                changed |= CommitCell(c, speedButton, speedChecked);
        if (changed)
            RepaintPane();
    } else {
        // Unless m_pageCommit is set, the first selected line is committed here and met again by
        // the walk below, so CommitEdit must bear being called twice with the same control
        // contents.
        if (!m_pageCommit)
            if (CJobCell* c = cellOf(FirstSelectedLine()))
                changed |= CommitCell(c, speedButton, speedChecked);
        for (CJobEvent* e = JobNextSelectedEvent(nullptr); e; e = JobNextSelectedEvent(e))
            for (CJobAction* a = e->NextSelectedAction(nullptr); a; a = e->NextSelectedAction(a)) {
                // In a collapsed event the walk ends at line number 2, so selected lines further
                // down keep their values. The break leaves only this event; the next selected one
                // is still visited.
                if (!e->m_expanded && a->m_lineNumber >= 2)
                    break;
                if (CJobCell* c = cellOf(a))
                    changed |= CommitCell(c, speedButton, speedChecked);
            }
        // The pane is asked to repaint while m_partialRepaint is still 1, so it can read the flag
        // during the call.
        if (changed) {
            RepaintPane();
            m_partialRepaint = 0;
        }
    }
    if (speedButton)
        SetControlRedraw(5737, true);
}

void CRollEventBar::ApplyIfText(int editId, int propertyId)
{
    char text[129];
    // The text is fetched only to see whether there is any. An empty field leaves the selected
    // lines as they are, so clearing a field does not clear the property by this route.
    ControlText(editId, text, sizeof text);
    if (text[0])
        ApplyProperty(propertyId, false);
}

void CRollEventBar::ApplyTimeField(int fieldId)
{
    // Unlike ApplyIfText, this applies an empty field as well, and the pane repaints even when no
    // cell changed.
    const int p = fieldId == 5721 ? 8 : fieldId == 5732 ? 9 : fieldId == 5780 ? 10 : 0;
    if (p)
        ApplyProperty(p, false);
    RepaintPane();
}

void CRollEventBar::ApplyOutputChannel()
{
    if (Item(5422))
        ApplyProperty(26, false);
}

void CRollEventBar::CommitEdits(CJobAction* line)
{
    if (!line)
        line = CurrentTakePage();
    if (!line)
        return;
    // Calls CommitEdit directly, not through CommitCell: nothing is repainted, and an earlier
    // changed mark is not put back afterwards. Cells the line lacks are skipped.
    for (int p : {6, 5, 19, 4, 2, 8, 9, 10})
        if (CJobCell* c = CellOf(line, p))
            c->CommitEdit(1);
}

void CRollEventBar::CommitField(HWND window, int key, bool moveFocus)
{
    if (key == VK_ESCAPE) {
        // Leaving find mode comes before the selection test, so Escape ends it even when no line
        // is selected. m_find is cleared first so that ShowInEditor runs with FindMode false.
        m_find = 0;
        if (m_findLine) {
            m_findLine->ShowInEditor(1);
            m_findLine = nullptr;
        }
        if (m_hWnd)
            Invalidate();
    }
    if (!FirstSelectedLine() || !window)
        return;
    // Stays 1 while the field is applied. The early return for field 260 and the normal end both
    // have to clear it.
    m_committing = 1;
    const int id = ::GetDlgCtrlID(window);
    switch (id) {
    case 5790: ApplySize(); break;
    case 5770: ApplyWait(); break;
    case 5760: ApplySpeed(); break;
    case 5727: OnConvertEvent(); break;
    case 5728: ApplyLabel(); break;
    case 5721: case 5732: case 5780: ApplyTimeField(id); break;
    case 260: {
        char text[41];
        ControlText(260, text, sizeof text);
        // Field 260 edits no cell: its text sets the shared time source. It is not in the field
        // table either, so this path neither moves the focus nor repaints.
        RollSharedTimeSource(true)->SetTime(TimecodeParse(text));
        m_committing = 0;
        return;
    }
    default: break;
    }
    bool field = false;
    for (int i = 0; i < kRollFieldCount; ++i)
        field |= m_fields[i] == window;
    if (field) {
        // Backspace moves to the previous tab stop, other keys to the next.
        if (moveFocus && m_hWnd)
            ::SetFocus(::GetNextDlgTabItem(m_hWnd, window, key == VK_BACK));
        if (m_find) {
            if (key == VK_RETURN)
                FindLine();
        } else {
            // Both flags are up only during this call, so the pane must paint at once through
            // RepaintNow; a paint that came later would find them at 0.
            m_partialRepaint = m_fieldRepaint = 1;
            RepaintPane(true);
            m_partialRepaint = m_fieldRepaint = 0;
        }
    }
    m_committing = 0;
}

// ---------------------------------------------------------------- find mode

void CRollEventBar::BeginFind()
{
    CJobAction* line = FirstSelectedLine();
    if (!line)
        return;
    // Find mode is set before ShowInEditor so the cells can see it. Field 5748 is emptied
    // afterwards, and it and 5728 are enabled because FindLine reads its number and its label from
    // them.
    m_findLine = line;
    m_find = 1;
    line->ShowInEditor(1);
    SetControlText(5748, "");
    for (int id : {5721, 5732, 5780, 5790, 5760})
        EnableControl(id, false);
    EnableControl(5748, true);
    EnableControl(5728, true);
    FocusControl(5748);
}

void CRollEventBar::BringIntoView(CJobAction* line)
{
    if (!line)
        return;
    JobHost& h = Job();
    if (JobListStrip* strip = h.Strip())
        strip->EnsureVisible(JobLineOfAction(line), 0, 1);
    if (CRollMainDlg* pane = RollMainDlg()) {
        int32_t row = JobRowOfAction(line);
        // A line of kind 15 is brought into view by the row above it, so row 7 asks for row 6; row
        // 0 stays 0. The selection is not changed.
        if (line->m_kind == 15 && row > 0)
            --row;
        pane->EnsureVisible(row, 0, true);
    }
}

void CRollEventBar::FindLine()
{
    JobHost& h = Job();
    char text[80];
    ControlText(5748, text, sizeof text);
    CJobAction* found = nullptr;
    if (text[0]) {
        const long n = strtol(text, nullptr, 10);
        long e = n / 100, l = n % 100;
        if (e == 0)
            e = 1;
        if (l == 0)
            l = 1;
        found = JobFindAction(int32_t(e), int32_t(l));
    }
    // The label search runs when no number was typed or no such line exists. The whole label must
    // match, ignoring case, and the first match in job order wins.
    if (!found) {
        char wanted[80];
        ControlText(5728, wanted, sizeof wanted);
        // The cast matters: tolower is undefined for negative values, which characters above 127
        // have where char is signed.
        for (char* c = wanted; *c; ++c)
            *c = char(tolower(static_cast<unsigned char>(*c)));
        for (CJobEvent* e = h.FirstEvent(); e && !found; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a && !found; a = a->m_next) {
                CLabelCell* label = static_cast<CLabelCell*>(CellOf(a, 6));
                if (!label)
                    continue;
                char own[sizeof label->m_text];
                snprintf(own, sizeof own, "%s", label->Text());
                for (char* c = own; *c; ++c)
                    *c = char(tolower(static_cast<unsigned char>(*c)));
                if (strcmp(own, wanted) == 0)
                    found = a;
            }
    }
    if (found)
        BringIntoView(found);
    m_find = 0;
    m_findLine = nullptr;
    if (CJobAction* first = FirstSelectedLine())
        first->ShowInEditor(1);
    m_partialRepaint = 0;
    RepaintPane();
    if (m_hWnd)
        Invalidate();
}

// ---------------------------------------------------------------- speed

void CRollEventBar::OnSpeedField()
{
    JobHost& h = Job();
    if (!Item(5737))
        return;
    CJobAction* take = CurrentTakePage();
    if (CFramesCell* speed = static_cast<CFramesCell*>(CellOf(take, 4))) {
        // Commits what is typed in the speed field first, so the dialog opens with that value and
        // not with the one stored earlier.
        ApplyProperty(4, false);
        const void* page = take->PageForEngine();
        h.SetPageEventSpeed(page, speed->m_speed);
        speed->m_speed = h.EditSpeedDialog(m_hWnd, speed->m_speed);
        // The mark is forced on while the page and the editor take the new speed, then put back,
        // so this step alone does not count as an edit.
        const int16_t before = speed->m_head.changed;
        speed->m_head.changed = 1;
        h.SetPageEventSpeed(page, speed->m_speed);
        take->ShowInEditor(1);
        speed->m_head.changed = before;
        // From here the cell no longer holds the chosen speed; it remains with the page and in
        // what ShowInEditor displayed. The ApplyProperty call below then commits property 4 for
        // the selected lines.
        speed->m_speed = -1.0;
    }
    CheckControl(5737, true);
    ApplyProperty(4, false);
    if (CJobCell* c = CellOf(FirstSelectedLine(), 4))
        c->UpdateEventBar(1);
}

void CRollEventBar::OnApplySpeedToAll()
{
    bool touched = false;
    // Visits the lines of all events, whatever is selected or collapsed. touched records that a
    // cell 4 or 19 was found, not that its value changed.
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
            if (CJobCell* c = CellOf(a, 4)) {
                static_cast<CFramesCell*>(c)->RefreshIfAllowed(1);
                touched = true;
            }
            if (CJobCell* c = CellOf(a, 19)) {
                static_cast<CWaitCell*>(c)->RefreshIfAllowed(1);
                touched = true;
            }
        }
    if (CJobAction* first = FirstSelectedLine())
        first->ShowInEditor(1);
    if (touched)
        RepaintPane();
}

// ---------------------------------------------------------------- options

void CRollEventBar::OnStorageLocation()
{
    JobHost& h = Job();
    CJobAction* take = CurrentTakePage();
    const char* clip = take ? h.PageBackgroundClipName(take->PageForEngine()) : nullptr;
    // The refusals apply only when the take line has an engine page with a named background clip.
    // An animation file is tested first, so its message wins over the one for version 5200.
    if (take && take->PageForEngine() && clip && clip[0]) {
        const char* refusal = h.IsAnimationFileName(clip)               ? "Animations must be accessed remotely"
                              : h.VideoProcessorVersion() == 5200 ? "Animations must be accessed via the PVR Drive"
                                                                   : nullptr;
        if (refusal) {
            h.ShowMessage(refusal);
            // After a refusal the cell shows itself in the bar again and property 22 is not
            // applied.
            if (CJobCell* c = CellOf(take, 22))
                c->ShowInBar(1);
            return;
        }
    }
    if (Item(5430))
        ApplyProperty(22, false);
}

void CRollEventBar::OnLogoInsertOption()
{
    // The option is committed before the cell is read below, so m_value can reflect the new
    // choice. The value comes from the first line of the take line's event, not from the take line
    // itself.
    if (Item(5441))
        ApplyProperty(27, false);
    CJobAction* take = CurrentTakePage();
    CJobAction* header = take && take->m_event ? take->m_event->m_firstLine : nullptr;
    CInsertCell* insert = static_cast<CInsertCell*>(CellOf(header, 27));
    if (!insert)
        return;
    EnableControl(5450, insert->m_value == 2);
    if (insert->m_value == 2)
        insert->OnCommand(101);
}

void CRollEventBar::OnLogoInsertFile()
{
    CJobAction* take = CurrentTakePage();
    CJobAction* header = take && take->m_event ? take->m_event->m_firstLine : nullptr;
    if (!header)
        return;
    char path[261] = {};
    // Copies at most 260 bytes into the zeroed buffer, so the old path stays terminated even when
    // it is longer.
    if (const char* old = static_cast<const char*>(header->m_pageName))
        memcpy(path, old, strnlen(old, sizeof path - 1));
    if (!Job().ChooseFile(path, sizeof path, "LogoInsert.ini"))
        return;
    // The new block is obtained before the old one is freed, so a cancelled dialog or a failed
    // allocation leaves the header's name intact. The header owns the block, which must come from
    // JobHeapAlloc because JobHeapFree releases it.
    char* chosen = static_cast<char*>(JobHeapAlloc(sizeof path));
    if (!chosen)
        return;
    memcpy(chosen, path, sizeof path);
    chosen[sizeof path - 1] = 0;
    JobHeapFree(header->m_pageName);
    header->m_pageName = chosen;
}

void CRollEventBar::OnResetBar()
{
    m_partialRepaint = 0;
    g_rollEffectEditState = 0;
    Job().EventBarReset();
    if (m_hWnd)
        ValidateRect(nullptr);
    // Leaves 250 checked and 251 and 252 cleared, so the three act as one choice with 250 as its
    // default.
    for (int id : {251, 252, 250})
        if (Item(id)) {
            CheckControl(id, id == 250);
            RedrawControl(id);
        }
}

LRESULT CRollEventBar::OnSelectLineMessage(WPARAM, LPARAM lParam)
{
    if (CRollMainDlg* pane = RollMainDlg()) {
        SelectLine(int32_t(lParam & 0xFFFF), int32_t((lParam >> 16) & 0xFFFF));
        pane->Repaint();
    }
    return 0;
}


void CRollEventBar::OnTriggerChanged()
{
    // With nothing selected in the list the earlier trigger type is kept, but property 23 is
    // applied all the same.
    const int i = ListSelection(257);
    if (i >= 0)
        m_triggerType = i;
    ApplyProperty(23, false);
}

// ---------------------------------------------------------------- output channels

void CRollEventBar::CycleOutputChannel(int command)
{
    static const int kFirst[4] = {1, 1, 2, 3};
    if (command < 21027 || command > 21030)
        return;
    const int kind = command - 21027;
    int channel = kFirst[kind];
    bool any = false;
    for (CJobEvent* e = JobNextSelectedEvent(nullptr); e; e = JobNextSelectedEvent(e))
        for (CJobAction* a = e->NextSelectedAction(nullptr); a; a = e->NextSelectedAction(a)) {
            // Lines of kind 15 take no channel and do not advance the cycle, so the pattern
            // continues unbroken across events.
            if (a->m_kind == 15)
                continue;
            any = true;
            CValueCell* c = static_cast<CValueCell*>(CellOf(a, 26));
            // A line without cell 26 ends both loops, which a break could not do. Lines already
            // set keep their new channel, and since any is true the pane still repaints.
            if (!c)
                goto done;
            // The cell stores one bit per channel: channels 1, 2 and 3 become 1, 2 and 4.
            c->m_value = 1 << (channel - 1);
            c->SetChanged(1);
            switch (kind) {
            case 0: channel = channel == 1 ? 2 : 1; break;
            case 1: channel = channel % 3 + 1; break;
            case 2: channel = channel == 2 ? 1 : 2; break;
            default: channel = channel == 1 ? 3 : channel - 1; break;
            }
        }
done:
    // Beeps when nothing is selected or the selection holds only lines of kind 15.
    if (!any) {
        ::MessageBeep(0);
        return;
    }
    RepaintPane();
    if (CJobAction* take = CurrentTakePage())
        take->ShowInEditor(1);
}

void JobCycleOutputChannel(int command)
{
    if (CRollEventBar* bar = RollEventBar())
        bar->CycleOutputChannel(command);
}

// ---------------------------------------------------------------- the dialog bar

IMPLEMENT_DYNAMIC(CRollEditBar, CPaintedDialogBar)

int CRollEditBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }

BOOL CRollEditBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Until the event bar has a window, FALSE reports the command as not handled. Afterwards its
    // own OnCommand and message map decide, and their result is passed back.
    if (!m_bar || !m_bar->m_hWnd)
        return FALSE;
    return BOOL(::SendMessageA(m_bar->m_hWnd, WM_COMMAND, wParam, lParam));
}

LRESULT CRollEditBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign of coordinates left of or above the client area: 0xFFFF
    // becomes -1, not 65535. A press the drag code takes stops here; the base class sees only the
    // others.
    if (message == WM_LBUTTONDOWN &&
        BarDockDragPress(this, CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))), kDragContainer) != kPressNotOurs)
        return 0;
    return CPaintedDialogBar::WindowProc(message, wParam, lParam);
}
