// The run panel's behaviour over its control operations: the list of the job's
// lines, the entries, the take buttons, the key handlers and the input poll of runs.
#include "playout/run_panel.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "job/job_cell.h"
#include "job/job_operations.h"
#include "job/job_queries.h"

// ---------------------------------------------------------------- text and lines

std::string ListItemLabel(const char* item)
{
    // The length test comes before the skip, so item + 5 stays inside the string. In "0012
    // News\tNw" the skip lands on the second blank, the loop reaches "News\tNw" and the cut leaves
    // "News".
    if (!item || strlen(item) <= 5)
        return std::string();
    const char* p = item + 5;
    while (*p == ' ')
        ++p;
    std::string label(p);
    // Searching from the end keeps a tab inside the label. RunPanelItemText writes its separator
    // tab even when the short name is empty.
    const size_t tab = label.rfind('\t');
    if (tab != std::string::npos)
        label.resize(tab);
    return label;
}

// A null text is accepted and left alone, since the loop condition tests the pointer before
// reading through it.
void BlanksToChar(char* text, char c)
{
    for (; text && *text; ++text)
        if (*text == ' ')
            *text = c;
}

void BlanksToChar(std::string* text, char c)
{
    for (char& ch : *text)
        if (ch == ' ')
            ch = c;
}

// Builds the row that ListItemLabel and NumberSearchKey later take apart by position, so a change
// to the separators or their order has to be made in all three. The number must come first and the
// tab must stand between label and short name.
std::string RunPanelItemText(CJobAction* line)
{
    char number[16];
    JobLineNumberText(number, line);
    // Empty strings stand in for a missing cell or a null text, so the row keeps its separators
    // and can still be parsed.
    const char* label = "";
    const char* shortName = "";
    if (CJobCell* cell = line->FindCell(6)) {
        if (const char* t = cell->Text())
            label = t;
        if (const char* s = cell->ShortName())
            shortName = s;
    }
    std::string text(number);
    text += "   ";
    text += label;
    text += '\t';
    text += shortName;
    return text;
}

// Turns a row number back into its line by counting from the first event on each call. This works
// only while FillList adds rows in the same nested event and line order, without skipping any. The
// list itself stores no pointers.
CJobAction* JobActionAtListIndex(int32_t index, int32_t* eventId)
{
    // Cleared before any return, so a negative or too large index reports event id 0 together with
    // a null line.
    if (eventId)
        *eventId = 0;
    if (index < 0)
        return nullptr;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            if (index-- == 0) {
                if (eventId)
                    *eventId = e->m_id;
                return a;
            }
    return nullptr;
}

// Makes typed numbers and list rows comparable. An entry is used at full length; a row is first
// cut down to its number column. The row "0012   News" gives "0012" and then "12", which equals
// the key of a typed "12" or "012".
std::string NumberSearchKey(const char* text, bool entry)
{
    std::string key(text ? text : "");
    if (!entry) {
        // A digit in the fifth place means a five-digit number; otherwise that place already
        // belongs to the separator. The cast keeps isdigit defined for characters with negative
        // values.
        const size_t n = key.size() >= 5 && isdigit(static_cast<unsigned char>(key[4])) ? 5 : 4;
        if (key.size() > n)
            key.resize(n);
    }
    // At most four zeros go, so "00000" becomes "0" while "0000" becomes an empty key.
    size_t zeros = 0;
    while (zeros < 4 && zeros < key.size() && key[zeros] == '0')
        ++zeros;
    return key.substr(zeros);
}

bool JobEventGrouped(const CJobEvent* event)
{
    return event && !event->m_expanded;
}

namespace {

bool IsHeader(const CJobAction* line) { return line && line->m_lineNumber == 1; }
bool IsRunKind(int kind) { return kind == 12 || kind == 13 || kind == 14 || kind == 16; }

// The event after `after` by id: the one with the smallest greater id.
CJobEvent* EventFollowing(const CJobEvent* after)
{
    // Scans the whole list because the result must not depend on the events being linked in id
    // order. With ids 3, 9, 5 and after at 3, best is first 9 and then 5. Null means that no
    // greater id exists.
    CJobEvent* best = nullptr;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        if (e->m_id > after->m_id && (!best || e->m_id < best->m_id))
            best = e;
    return best;
}

}  // namespace

// ---------------------------------------------------------------- the panel

RunPanel::RunPanel()
{
    if (JobEventBar* bar = Job().EventBar())
        eventBar = bar;
    defaultTrigger = Job().DefaultTriggerType();
}

RunPanel::~RunPanel()
{
    // The global is cleared only if it still points here, so a panel registered in the meantime
    // stays registered.
    if (g_jobRunPanel == this)
        g_jobRunPanel = nullptr;
}

CJobAction* RunPanel::SelectedLine()
{
    // The line is looked up afresh from the selected row on each call, so the result follows the
    // job's present order.
    const int sel = ListSelection();
    return sel < 0 ? nullptr : JobActionAtListIndex(sel, nullptr);
}

void RunPanel::FillList()
{
    ListClear();
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            ListAdd(RunPanelItemText(a).c_str());
}

void RunPanel::ShowFreeMemory()
{
    char text[32];
    snprintf(text, sizeof text, "%ldk", long(FreePhysicalMemory() / 1024));
    SetControlText(kRunFreeRam, text);
}

void RunPanel::Reload()
{
    // While initGuard is set, OnListSelection returns at once, so selection changes made during
    // the refill neither scroll the job views nor change lastTracked.
    initGuard = 1;
    delete g_runTimeSource;
    g_runTimeSource = new CReaderTimeSource;
    FillList();
    // Row 0 remains selected if SelectCurrentLine finds neither a selected line nor a take page.
    ListSetSelection(0);
    ShowFreeMemory();
    EnableEntry(0);
    SelectCurrentLine();
    initGuard = 0;
}

void RunPanel::FillActionList()
{
    initGuard = 1;
    FillList();
    SelectCurrentLine();
    initGuard = 0;
}

void RunPanel::EnableControls()
{
    // The armed state is copied from the on-line mode here, and the controls below follow it. Both
    // entries get the same state; it is EnableEntry that leaves just one of them usable.
    g_armed = g_onlineMode;
    static const int ids[] = {kRunTakeAdvance, kRunTake, kRunJobButton, kRunPreview,
                              kRunNumberEntry, kRunLabelEntry, kRunStop};
    for (int id : ids)
        EnableControl(id, g_armed != 0);
}

void RunPanel::EnableEntry(int force)
{
    const int on = entryMode == 0 ? kRunNumberEntry : kRunLabelEntry;
    const int off = entryMode == 0 ? kRunLabelEntry : kRunNumberEntry;
    // Without force, an entry that already has the focus is left alone, because focusing it again
    // would select its whole text while the user is typing.
    if (HasFocus(on) && !force)
        return;
    // The wanted entry is enabled before it gets the focus, since a disabled control cannot take
    // keyboard input.
    EnableControl(on, true);
    EnableControl(off, false);
    FocusControl(on);
}

void RunPanel::SetEntryMode(int mode)
{
    entryMode = mode;
    EnableEntry(0);
}

void RunPanel::SelectCurrentLine()
{
    CJobAction* line = SelectedJobAction();
    if (!line)
        line = CurrentTakePage();
    // A header gives way to the first playable line of its event, if there is one; otherwise the
    // header itself is looked for.
    if (IsHeader(line) && line->m_event)
        if (CJobAction* first = JobNextPlayableAction(line->m_event, line))
            line = first;
    if (!line)
        return;
    // The selection steps through the items; the list shows only where it stops.
    ListRedraw(false);
    const int n = ListCount();
    for (int i = 0; i < n; ++i) {
        ListSetSelection(i);
        if (JobActionAtListIndex(i, nullptr) == line)
            break;
    }
    ListRedraw(true);
}

void RunPanel::ShowLineInJob(CJobAction* line, bool higher)
{
    JobEventBar* bar = Job().EventBar();
    // The event bar's flag is off only while the line is being selected. The old value is put back
    // rather than true, so a caller that had already switched updates off keeps them off.
    const bool update = bar && bar->UpdateFlag();
    if (bar)
        bar->SetUpdateFlag(false);
    JobSelectAction(line->m_eventId, line->m_lineNumber);
    if (bar)
        bar->SetUpdateFlag(update);
    if (JobListStrip* strip = Job().Strip())
        strip->EnsureVisible(JobLineOfAction(line), 0, 1);  // its line in the whole job
    JobPane* pane = Job().Pane();
    if (higher && pane) {
        // Headers only: the row above the event's header stays in view too.
        int32_t row = JobRowOfAction(line) - 1;
        if (row < 0)
            row = 0;
        const int32_t top = pane->TopRow(), rows = pane->VisibleRows();
        // Scrolls unless both this row and the header below it are visible. With top 10 and 8
        // rows, 10 to 17 are in view: row 16 stays put, as the header is at 17, but row 17 scrolls
        // because the header would be at 18.
        if (row < top || rows <= 0 || row + 1 >= top + rows)
            pane->SetTopRow(row);
        pane->UpdateScrollBar();
        pane->RepaintNow();
    } else if (Playout().PaneOpen()) {
        Playout().ScrollPaneToCurrent();
    }
}

void RunPanel::OnListSelection()
{
    if (initGuard)
        return;
    CJobAction* line = SelectedLine();
    // Several notices for the same line scroll the views once; lastTracked holds the line shown
    // last.
    if (!line || line == lastTracked)
        return;
    ShowLineInJob(line, false);
    lastTracked = line;
}

void RunPanel::SelectIndex(int index)
{
    // OnListSelection is called directly, so the job views follow without depending on a notice
    // from the list. If a notice comes as well, lastTracked stops the second pass.
    ListSetSelection(index);
    ListCenter(index);
    OnListSelection();
}

void RunPanel::SelectListLine(CJobAction* line)
{
    const int n = ListCount();
    // The search runs forward from the selected row, or from row 0 without a selection. A line
    // above that row is not reached, and the selection then stays where it is.
    int i = ListSelection() < 0 ? 0 : ListSelection();
    for (; i < n; ++i)
        if (JobActionAtListIndex(i, nullptr) == line) {
            ListSetSelection(i);
            return;
        }
}

void RunPanel::SelectSecondItem()
{
    if (ListCount() > 1)
        ListSetSelection(1);
}

void RunPanel::OnCheckBoxes()
{
    liveUpdate = IsChecked(kRunLiveUpdate);
    livePlaylist = IsChecked(kRunLivePlaylist);
}

void RunPanel::OnTimer(int id)
{
    // The clock is shown only between runs; during a run job, current is left to the run.
    if (id != timerId || runJobMode || !g_runTimeSource)
        return;
    current = g_runTimeSource->Now();
    char text[32];
    snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", int(TimecodeHours(current)), int(TimecodeMinutes(current)),
             int(TimecodeSeconds(current)), int(TimecodeFrames(current)));
    SetControlText(kPanelTimecode, text);
}

bool RunPanel::IgnoredDuringGpiRun() const
{
    return runJobMode && Job().VideoProcessorVersion() == 5200 && currentTrigger == kTriggerGpi;
}

void RunPanel::StopKey(bool sendStop)
{
    // The stop flag is raised in either case. The Jrx call is left out while OnRunJob is active,
    // even if sendStop is set.
    g_runStop = 1;
    if (sendStop && !running)
        Playout().Jrx(1, 100, 1);
}

// ---------------------------------------------------------------- the buttons

void RunPanel::OnRunJob()
{
    // Sent before the running test, so a press during a run still passes this on although it
    // starts no second run.
    Playout().Jrx(1, 100, 0);
    if (running)
        return;
    // Blocks re-entry until the very end of the method, when buttons, redraw and store threads are
    // restored. An early return added below this line would leave all of them in their run state.
    running = 1;
    SuspendStoreThreads();
    g_runStop = 0;
    // From here PollOnce accepts a stop request or a press on the Stop or run button as the end of
    // the run.
    runJobMode = 1;
    startTimecode = -1;
    startTick = -1;
    target = 0;
    current = 0;
    static const int buttons[] = {kRunTakeAdvance, kRunTake, kRunJobButton, kRunPreview};
    for (int id : buttons)
        EnableControl(id, false);
    FocusControl(kRunFocusTarget);
    cycle = IsChecked(kRunCycle);

    CJobAction* line = SelectedLine();
    // A selected line of another kind is replaced by the next playable line of its event. If there
    // is none, nothing runs, but the restoring steps below still take place.
    if (line && !IsRunKind(line->m_kind))
        line = line->m_event ? JobNextPlayableAction(line->m_event, line) : nullptr;
    if (line)
        RunJob(line, 5);

    for (int id : buttons)
        EnableControl(id, true);
    runJobMode = 0;
    EnableEntry(0);
    Playout().SetRedraw(true);
    ResumeStoreThreads();
    running = 0;
}

namespace {
// A take control's manual trigger pending while its take runs.
struct PendingTrigger {
    // The destructor lowers the flag on every return path of the take methods. PollInput may lower
    // it earlier, while the take is still running.
    int32_t& flag;
    explicit PendingTrigger(int32_t& f) : flag(f) { flag = 1; }
    ~PendingTrigger() { flag = 0; }
};
}  // namespace

void RunPanel::OnTake()
{
    PendingTrigger pending(manualTriggerPending[0]);
    CJobAction* t = CurrentTakePage();
    if (!t)
        return;
    CJobAction* header = t->m_event ? t->m_event->m_firstLine : nullptr;
    if (IsHeader(t) || (header && JobEventGrouped(t->m_event))) {
        // The event's lines together, the header standing for the event.
        g_runStop = 0;
        RunJob(IsHeader(t) ? t : header, 3);
        g_runStop = 1;
        return;
    }
    if (!CtrlHeld()) {
        if (ShiftHeld())
            Playout().Jrx(1, 0, 0);
        RunJob(t, 3);
        // Forced, so the entry's whole text is selected again even if it kept the focus, and the
        // next number typed replaces the old one.
        EnableEntry(1);
    } else {
        TakeImageFile();
    }
    ArrowCursor();
}

void RunPanel::OnTakeAndAdvance()
{
    if (IgnoredDuringGpiRun())
        return;
    PendingTrigger pending(manualTriggerPending[1]);
    CJobAction* t = CurrentTakePage();
    if (!t)
        return;
    // The branches below play something and set candidate, the line to advance from or to.
    // headersOnly makes the advance stop at an event's header rather than at a playable line. For
    // a header in event 7 with event 8 next, candidate is 8's header; if 8 is expanded, the first
    // playable line after it is chosen, and if 8 is collapsed, the header itself.
    CJobAction* candidate = nullptr;
    CJobEvent* from = t->m_event;
    bool headersOnly = false;
    if (IsHeader(t) && from) {
        RunJob(t, 3);
        if (CJobEvent* next = EventFollowing(from)) {
            candidate = next->m_firstLine;
            headersOnly = JobEventGrouped(next);
        }
    } else if (from && JobEventGrouped(from)) {
        // A line of a collapsed event: the event plays as a whole, and the next
        // event's header follows.
        RunJob(from->m_firstLine, 3);
        if (CJobEvent* next = EventFollowing(from)) {
            candidate = next->m_firstLine;
            headersOnly = true;
        } else {
            candidate = t;
        }
    } else {
        OnTake();
        // Read after the take, because the run may have moved the list selection; the advance
        // starts from where it now stands.
        candidate = SelectedLine();
        if (!candidate)
            return;
        headersOnly = IsHeader(candidate);
        from = candidate->m_event;
    }
    if (!candidate || !candidate->m_event)
        return;

    // The next playable line of the same event comes first. Only when there is none, or headers
    // are wanted, does the search go to the event after from, whose header serves if it has no
    // playable line.
    CJobAction* next = headersOnly ? nullptr : JobNextPlayableAction(candidate->m_event, candidate);
    if (!next && from) {
        if (CJobEvent* e = EventFollowing(from)) {
            next = e->m_firstLine;
            if (!headersOnly)
                if (CJobAction* first = JobNextPlayableAction(e, nullptr))
                    next = first;
        }
    }
    // With nothing further to go to, the selection stays on candidate, and the preview below is
    // skipped because next equals candidate.
    if (!next)
        next = candidate;

    SelectListLine(next);
    ShowLineInJob(next, headersOnly);
    if (listSyncGuard) {
        const int sel = ListSelection();
        if (sel >= 0)
            SetControlText(kRunLabelEntry, ListItemLabel(ListText(sel).c_str()).c_str());
        char number[16];
        JobLineNumberText(number, next);
        SetControlText(kRunNumberEntry, number);
        FocusControl(entryMode == 0 ? kRunNumberEntry : kRunLabelEntry);
    }
    if (next != candidate && Job().VideoProcessorVersion() != 5200)
        OnPreview();
    Playout().RefreshStripStates();
    Playout().ScrollPaneToCurrent();
}

void RunPanel::OnPreview()
{
    if (IgnoredDuringGpiRun())
        return;
    if (Job().VideoProcessorVersion() == 5200)
        Playout().Jrx(1, 100, 0);
    if (CJobAction* line = SelectedLine())
        Setup(line, 2);
    EnableEntry(1);
}

void RunPanel::OnEnter()
{
    if (IgnoredDuringGpiRun())
        return;
    // Brings the number and label entries into line with the selected row before the take, as the
    // label may be only partly typed.
    if (HasFocus(kRunLabelEntry))
        FillEntriesFromList(false);
    // Raised before and after the take, so the method leaves the flag set whichever branch OnTake
    // went through.
    g_runStop = 1;
    OnTake();
    g_runStop = 1;
    EnableEntry(1);
}

void RunPanel::OnCancel()
{
    Playout().Jrx(1, 100, 1);
}

void RunPanel::AbortRun()
{
    g_runStop = 1;
    Playout().Jrx(1, 100, 1);
    EnableEntry(0);
    const int type = Job().HostType();
    if (type != 2 && type != 3)
        EnableToolbarStop();
    ResumeStoreThreads();
}

// ---------------------------------------------------------------- the entries

void RunPanel::FillEntriesFromList(bool take)
{
    const int sel = ListSelection();
    CJobAction* line = SelectedLine();
    if (!line)
        return;
    // Writing the entries would otherwise start SearchByLabel or SearchByNumber, which could move
    // the selection away from the row being copied. The guard is lowered before OnTake, so
    // searches work again by then.
    listSyncGuard = 1;
    SetControlText(kRunLabelEntry, ListItemLabel(ListText(sel).c_str()).c_str());
    char number[16];
    JobLineNumberText(number, line);
    SetControlText(kRunNumberEntry, number);
    ListSetSelection(sel);
    listSyncGuard = 0;
    if (take)
        OnTake();
    else
        EnableEntry(0);
}

void RunPanel::SearchByLabel()
{
    if (listSyncGuard)
        return;
    const std::string text = ControlText(kRunLabelEntry);
    // An empty text would leave only the wildcard in the pattern, so it is not searched for.
    if (text.empty())
        return;
    // Finds the first label that begins with the text. Typing "news in" gives the pattern
    // "news-in*", and the row label "news intro" is compared as "news-intro". Both sides need the
    // same quotes and the same blank replacement, or they would not match.
    std::string pattern = "\"" + text + "*\"";
    BlanksToChar(&pattern, '-');
    const int n = ListCount();
    for (int i = 0; i < n; ++i) {
        std::string label = "\"" + ListItemLabel(ListText(i).c_str()) + "\"";
        BlanksToChar(&label, '-');
        if (KeyCompare(label.c_str(), pattern.c_str())) {
            SelectIndex(i);
            return;
        }
    }
    FocusControl(kRunLabelEntry);
}

void RunPanel::SearchByNumber()
{
    if (listSyncGuard)
        return;
    // No wildcard is added here, unlike in the label search: a typed "12" is meant for number 0012
    // and not for 0120, whose key is "120".
    const std::string entry = NumberSearchKey(ControlText(kRunNumberEntry).c_str(), true);
    const int n = ListCount();
    for (int i = 0; i < n; ++i) {
        const std::string key = NumberSearchKey(ListText(i).c_str(), false);
        if (KeyCompare(key.c_str(), entry.c_str())) {
            SelectIndex(i);
            return;
        }
    }
    if (n > 0)
        FocusControl(kRunNumberEntry);
}

// Typed "+" and "-" act as commands and never stay in the text. "12+" becomes "12" and then takes
// and advances. This also holds in the label entry, so a hyphen typed there starts a preview. If
// both signs are present, the take comes first.
void RunPanel::OnEntryUpdate(int id)
{
    const std::string text = ControlText(id);
    bool plus = false, minus = false;
    std::string kept;
    for (char c : text) {
        if (c == '+')
            plus = true;
        else if (c == '-')
            minus = true;
        else
            kept += c;
    }
    if (!plus && !minus)
        return;
    // The text without the key: its own change notice is not a new search.
    listSyncGuard = 1;
    SetControlText(id, kept.c_str());
    listSyncGuard = 0;
    if (plus) {
        if (id == kRunLabelEntry)
            FocusControl(kRunList);
        OnTakeAndAdvance();
    }
    if (minus) {
        // The row is remembered and selected again, so a preview that moves the selection does not
        // change which line the number below is taken from.
        const int sel = ListSelection();
        OnPreview();
        if (sel >= 0)
            ListSetSelection(sel);
        if (id == kRunNumberEntry)
            if (CJobAction* line = SelectedLine()) {
                char number[16];
                JobLineNumberText(number, line);
                listSyncGuard = 1;
                SetControlText(kRunNumberEntry, number);
                listSyncGuard = 0;
                FocusControl(kRunNumberEntry);
            }
    }
}

// ---------------------------------------------------------------- keys and the poll

bool RunPanel::OnListKey(int key)
{
    const int n = ListCount();
    const int sel = ListSelection();
    switch (key) {
    case kKeyEscape:
        StopKey(true);
        return false;
    case kKeySpace:
        Playout().Jrx(1, 100, 0);
        return false;
    case kKeyEnd:
        if (n > 0)
            SelectIndex(n - 1);
        return false;
    case kKeyHome:
        if (n > 0)
            SelectIndex(0);
        return false;
    case kKeyUp:
        // With no selection sel is -1, and neither Up nor Down does anything; at the ends of the
        // list the selection does not wrap.
        if (sel > 0)
            SelectIndex(sel - 1);
        return false;
    case kKeyDown:
        if (sel >= 0 && sel + 1 < n)
            SelectIndex(sel + 1);
        return false;
    case kKeyPadPlus:
        OnTakeAndAdvance();
        return false;
    // Swallowed without a take, unlike Enter in an entry.
    case kKeyEnter:
        return false;
    default:
        return true;
    }
}

bool RunPanel::OnEntryKeyDown(int id, int key)
{
    switch (key) {
    case kKeyEnter:
        OnTake();
        return false;
    case kKeyEscape:
        StopKey(true);
        return false;
    case kKeySpace:
        if (defaultTrigger == kTriggerManual)
            Playout().Jrx(1, 100, 0);
        return true;
    case kKeyEnd:
    case kKeyHome:
    case kKeyUp:
    case kKeyDown:
        // The arrow, Home and End keys move the list while the focus stays in the entry, so the
        // text cursor does not react to them.
        OnListKey(key);
        return false;
    // Only stops here and lets the key through: the "+" then arrives as text, and OnEntryUpdate
    // does the take. Taking here as well would play twice.
    case kKeyPadPlus:
        g_runStop = 1;
        if (id == kRunNumberEntry && !running)
            Playout().Jrx(1, 100, 0);
        return true;
    default:
        return true;
    }
}

bool RunPanel::OnEntryKeyUp(int id, int key)
{
    if (id != kRunNumberEntry)
        return true;
    switch (key) {
    case kKeyEnter:
        return false;
    case kKeyEscape:
        StopKey(true);
        return false;
    case kKeyEnd:
    case kKeyHome:
    case kKeyUp:
    case kKeyDown:
    case kKeyPadPlus:
        g_runStop = 1;
        if (!running)
            Playout().Jrx(1, 100, 0);
        return true;
    default:
        return true;
    }
}

int RunPanel::PollInput()
{
    const int result = PollOnce();
    // A poll that ends the run also drops both manual triggers, so none is left pending from the
    // stopped run.
    if (result)
        manualTriggerPending[0] = manualTriggerPending[1] = 0;
    return result;
}

int RunPanel::PollOnce()
{
    // The request is used up here and ends one run job only; without a run job it stays set.
    // Sources are checked in a fixed order, and a nonzero result ends the run.
    if (stopRequest && runJobMode) {
        stopRequest = 0;
        runJobMode = 0;
        return 1;
    }
    PanelPress press{0};
    if (TakePress(&press)) {
        if (runJobMode && (press.control == kRunStop || press.control == kRunJobButton)) {
            // TakePress has already removed the press from the queue, so it is sent again for the
            // Stop button to react.
            PressStopButton();
            return 1;
        }
        // A press elsewhere is dropped, and commands and keys wait for the next poll.
        return 0;
    }
    // Only Cancel is taken out of the queue: the other commands (a posted Take, the
    // on-line toggle, the saved-file notice) are handled once the run returns.
    int id = 0;
    if (PeekCommand(&id) && id == 2) {
        RemoveCommand();
        return 1;
    }
    int key = 0;
    // The key is gone from the queue whatever it is; keys other than Escape and a manual-trigger
    // Space have no effect during the run.
    if (TakeKey(&key)) {
        if (key == kKeyEscape) {
            StopKey(true);
            return 1;
        }
        if (key == kKeySpace && defaultTrigger == kTriggerManual) {
            Playout().Jrx(1, 100, 0);
            // Cleared here because the poll returns 0 and the run goes on, so PollInput will not
            // do it.
            manualTriggerPending[0] = manualTriggerPending[1] = 0;
        }
    }
    return 0;
}
