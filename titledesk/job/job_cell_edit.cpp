// The cells' editing in the sequencer's event bar: each kind focuses its field when
// activated, fills the bar's controls from its value and takes the edited value
// back. Mode 2 or more (several lines) and the bar's find mode show empty texts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "job/job_effects.h"
#include "job/job_event.h"
#include "job/job_paint.h"
#include "job/job_queries.h"

// Stays true until CFramesCell::RefreshPositioner has sent the frames positioner its maximum,
// format and increment. Setting it to true again makes the next refresh send them once more.
bool g_jobFramesPositionerUnconfigured = true;

namespace {

enum {
    kPositionerSetValue = 0x600, kPositionerSetMax = 0x1002, kPositionerSetStep = 0x1004,
    kPositionerSetIncrement = 0x804,
};

// Until the page is attached to the bar, a field's redrawing is held off while the
// cell fills it.
class RedrawBracket {
public:
    // The attached state is read once and kept in m_held, so the destructor releases exactly what
    // the constructor held, even if the page is attached in between.
    RedrawBracket(JobEventBar* bar, int id) : m_bar(bar), m_id(id), m_held(!bar->PageAttached())
    {
        if (m_held)
            m_bar->SetControlRedraw(m_id, false);
    }
    ~RedrawBracket()
    {
        if (m_held)
            m_bar->SetControlRedraw(m_id, true);
    }
private:
    JobEventBar* m_bar;
    int m_id;
    bool m_held;
};

// Reads the leading number of a field's text. strtol stops at the first character that does not
// fit, so "12abc" gives 12, and an empty field gives 0. The limit is cut to 263 so that limit + 1
// still fits the buffer.
int32_t TextAsInteger(JobEventBar* bar, int id, size_t limit)
{
    char text[264];
    if (limit >= sizeof text)
        limit = sizeof text - 1;
    bar->ControlText(id, text, limit + 1);
    return int32_t(strtol(text, nullptr, 10));
}

void FocusAndSelect(JobEventBar* bar, int id)
{
    bar->FocusControl(id);
    bar->SelectAllText(id);
}

// Refilling a field selects its text only when the cell has the focus, so an update of another
// cell does not disturb what the user is editing.
void SelectIfFocused(const CJobCell* cell, int id)
{
    if (cell->m_head.focus)
        cell->m_bar->SelectAllText(id);
}

bool BlankFields(JobEventBar* bar, int mode)
{
    return mode >= 2 || bar->FindMode();
}

// Checks first + index among the count buttons from first.
void CheckOneOf(JobEventBar* bar, int first, int count, int index)
{
    // Each button is set explicitly, so checking one also unchecks the others, and an index
    // outside the group leaves all of them unchecked.
    for (int i = 0; i < count; ++i)
        bar->CheckControl(first + i, i == index);
}

// Gives the lowest checked index, or -1 when no button is checked. Most callers then keep their
// value, while CVariantCell::TakeFromBar reads -1 as button 0.
int CheckedOneOf(JobEventBar* bar, int first, int count)
{
    for (int i = 0; i < count; ++i)
        if (bar->IsChecked(first + i))
            return i;
    return -1;
}

// The list's current text compared with a name over the longer of the two.
bool ListShows(JobEventBar* bar, int id, const char* name)
{
    char text[264];
    bar->ControlText(id, text, sizeof text);
    return strcmp(text, name) == 0;
}

void InvalidatePane()
{
    if (JobPane* pane = Job().Pane())
        pane->Repaint();
}

// A stored choice of a button group brought into the group's range before it names
// a control: a job file may hold any value.
int32_t InRange(int32_t value, int32_t last)
{
    // An outside value becomes 0 and not the nearest limit: with last = 2, both 3 and -1 give 0.
    return value >= 0 && value <= last ? value : 0;
}

int KindOfEffectCell(const CJobAction* line)
{
    // A missing line, or a line without an effect cell (2), counts as class 0, so callers get a
    // usable kind without testing for null themselves.
    return line && line->FindCell(2) ? JobEffectKindOfLine(line) : JobEffectKindOfClass(0);
}

bool IsTransitionKind(int k)
{
    return k == kEffectCut || k == kEffectWipe || k == kEffectTile || k == kEffectLouvre ||
           k == kEffectCrossFade || k == kEffectPush;
}

bool IsDveKind(int k)
{
    return k == kEffectDve || k == kEffectSwitcher || k == kEffectExternalDve;
}

}  // namespace

// Tells whether a variant's button may be used for an effect kind. Kinds without a case of their
// own accept each code.
bool JobVariantAvailable(int kind, int32_t code)
{
    // The code is brought to its button index, 0 to 31. The second modulo is needed because %
    // keeps the sign in C++: 97 gives 1, and -1 gives 31 instead of -1.
    const int32_t i = ((code % 32) + 32) % 32;
    switch (kind) {
    case kEffectTile: return i != 31;
    case kEffectLouvre: return i <= 6 || (i >= 8 && i <= 14) || i == 20 || i == 23 || i == 28;
    case kEffectPush: return i == 1 || i == 3 || i == 9 || i == 11;
    default: return true;
    }
}

// ---------------------------------------------------------------- wait (19)

void CWaitCell::Activate() { FocusAndSelect(m_bar, 5770); }

void CWaitCell::ShowInBar(int)
{
    RedrawBracket bracket(m_bar, 5770);
    char text[264], value[16];
    m_bar->ControlText(5770, text, 261);
    snprintf(value, sizeof value, "%ld", long(m_value));
    // The comparison is of texts, not numbers, so an empty field is filled with "0" even though it
    // would read as 0. A field that already matches gets no message.
    if (strcmp(text, value) != 0)
        m_bar->PositionerMessage(5769, kPositionerSetValue, &m_value);
    SelectIfFocused(this, 5770);
}

void CWaitCell::TakeFromBar(int)
{
    const int32_t v = TextAsInteger(m_bar, 5770, 40);
    // An unchanged value returns before the repaint flags are touched, so just passing through the
    // field neither marks the cell changed nor repaints the pane.
    if (v == m_value)
        return;
    m_value = v;
    SetChanged(1);
    m_bar->SetPartialRepaint(false);
    m_bar->SetFieldRepaint(false);
    InvalidatePane();
}

void CWaitCell::RefreshIfAllowed(int) {}

// ---------------------------------------------------------------- size (5)

void CSizeCell::Activate() { FocusAndSelect(m_bar, 5790); }

void CSizeCell::ShowInBar(int)
{
    RedrawBracket bracket(m_bar, 5790);
    // Compared as numbers here: an empty field reads as 0 and so differs from the sizes 1 to 5
    // that TakeFromBar stores.
    if (TextAsInteger(m_bar, 5790, 260) != m_value)
        m_bar->PositionerMessage(5789, 0, &m_value);
    SelectIfFocused(this, 5790);
}

void CSizeCell::TakeFromBar(int)
{
    int32_t v = TextAsInteger(m_bar, 5790, 40);
    // Whatever lies outside 1 to 5 becomes 1, including an emptied field, which reads as 0, and a
    // 6.
    if (v < 1 || v > 5)
        v = 1;
    if (v != m_value) {
        m_value = v;
        SetChanged(1);
    }
}

// ---------------------------------------------------------------- channels (26)

void CChannelCell::Activate() { m_bar->FocusControl(5422); }

void CChannelCell::ShowInBar(int)
{
    // The value is a bit mask with one bit for each button: 5 checks 5422 and 5424. A mask of 0 is
    // shown as the first channel.
    m_bar->CheckControl(5422, m_value == 0 || (m_value & 1));
    m_bar->CheckControl(5423, (m_value & 2) != 0);
    m_bar->CheckControl(5424, (m_value & 4) != 0);
    const int channels = Job().OutputChannelCount();
    // Channels beyond the output's count cannot be chosen: with two channels 5424 is disabled,
    // with one 5423 is too.
    if (channels < 3)
        m_bar->EnableControl(5424, false);
    if (channels < 2)
        m_bar->EnableControl(5423, false);
}

void CChannelCell::TakeFromBar(int)
{
    const int32_t mask = (m_bar->IsChecked(5422) ? 1 : 0) | (m_bar->IsChecked(5423) ? 2 : 0) |
                         (m_bar->IsChecked(5424) ? 4 : 0);
    if (mask != m_value) {
        m_value = mask;
        SetChanged(1);
    }
}

// ---------------------------------------------------------------- expand (11)

void CExpandCell::Activate()
{
    JobHost& h = Job();
    // Activating this cell is the edit itself: it flips the value between 0 and 1 and does not
    // wait for TakeFromBar. The event keeps its own copy in m_expanded, which has to follow. The
    // event, bar and pane may each be absent.
    m_value = m_value ? 0 : 1;
    SetChanged(1);
    if (m_event)
        m_event->m_expanded = m_value;
    if (m_bar)
        m_bar->SetPartialRepaint(false);
    if (JobPane* pane = h.Pane()) {
        // Collapsing can leave the pane scrolled past the end, so the top row is pulled back to
        // the last full page. With 20 rows and 8 visible, rest is 12 and a top row of 15 becomes
        // 12; with 5 rows rest is -3 and the top row becomes 0.
        const int32_t rest = JobCountRows() - pane->VisibleRows();
        if (rest < pane->TopRow()) {
            pane->SetTopRow(rest > 0 ? rest : 0);
            pane->UpdateScrollBar();
        }
        pane->RepaintNow();
    }
    if (m_bar)
        m_bar->SetPartialRepaint(false);
    h.RebuildStrip();
}

// ---------------------------------------------------------------- insert (27)

void CInsertCell::Activate()
{
    // A stored value outside 0 to 2 is repaired here and marked as changed, whereas ShowInBar just
    // displays it as 0 and leaves the stored value alone.
    if (m_value != InRange(m_value, 2)) {
        m_value = 0;
        SetChanged(1);
    }
    CheckOneOf(m_bar, 5441, 3, int(m_value));
    m_bar->EnableControl(5450, m_value == 2);
}

void CInsertCell::ShowInBar(int)
{
    const int32_t v = InRange(m_value, 2);
    if (!m_bar->IsChecked(5441 + v))
        CheckOneOf(m_bar, 5441, 3, int(v));
}

void CInsertCell::TakeFromBar(int)
{
    const int checked = CheckedOneOf(m_bar, 5441, 3);
    // With no button checked the index is -1 and the stored value is kept.
    if (checked >= 0 && checked != m_value) {
        m_value = checked;
        SetChanged(1);
    }
}

namespace {

// The path size counts the terminating zero. In the request the path starts at byte 908, which
// leaves 1532 - 908 = 624 bytes, or 623 characters and their zero.
enum { kLogoPathSize = 261, kStoreImageRequestSize = 1532, kStoreImagePathOffset = 908 };

// The header line's logo insert file (its page name block, 261 bytes when set here).
const char* LogoPath(const CJobAction* header)
{
    return header ? static_cast<const char*>(header->m_pageName) : nullptr;
}

// Lets the user pick the logo file and stores it as the header's page name. The header owns that
// block, which must come from JobHeapAlloc because it is released with JobHeapFree. A cancelled
// choice leaves the header as it was.
void BrowseLogo(CJobAction* header)
{
    if (!header)
        return;
    char path[kLogoPathSize] = {};
    // The copy is bounded because the old page name may be longer than a logo path. The zeroed
    // buffer supplies the terminator.
    if (const char* old = LogoPath(header))
        memcpy(path, old, strnlen(old, sizeof path - 1));
    if (!Job().ChooseFile(path, sizeof path, "LogoInsert.ini"))
        return;
    // The new block is obtained before the old one is freed, so a failed allocation keeps the
    // previous path intact.
    char* chosen = static_cast<char*>(JobHeapAlloc(kLogoPathSize));
    if (!chosen)
        return;
    memset(chosen, 0, kLogoPathSize);
    memcpy(chosen, path, strnlen(path, kLogoPathSize - 1));
    JobHeapFree(header->m_pageName);
    header->m_pageName = chosen;
    header->m_changed = 1;
}

// Opens the logo in the effects window for editing; false when there is no logo.
bool EditLogo(CJobAction* header, int32_t value)
{
    JobHost& h = Job();
    // With value 1 no logo file is needed, so the check for a path and the loading of the image
    // are skipped. The caller must pass a header that is not null, since its changed flag is set
    // below.
    if (value != 1) {
        const char* path = LogoPath(header);
        if (!path || !path[0]) {
            h.ShowMessage("You must first select a logo");
            return false;
        }
        uint8_t request[kStoreImageRequestSize] = {};
        // strncpy may leave a long path without a terminator. The length stops one byte short of
        // the zeroed request's end, so the last zero survives.
        strncpy(reinterpret_cast<char*>(request + kStoreImagePathOffset), path,
                kStoreImageRequestSize - kStoreImagePathOffset - 1);
        h.OutputStoreImage(24, 0, request);
        h.EffectsDialogCommand(false, 881, reinterpret_cast<uintptr_t>(path));
        h.EffectsDialogCommand(false, 879, 0);
    }
    h.VideoProcessorCommand(24, 0, 0);
    // The header is registered as the line being edited just for the dialog commands that follow,
    // and must be cleared again afterwards. The refusal above returns before this point, so it has
    // nothing to undo.
    h.SetInsertEditLine(header);
    h.EffectsDialogCommand(true, 3099, 0x2A000000);
    h.EffectsDialogCommand(false, 881, 0);
    h.UncheckModeToolButton(18);
    h.SetInsertEditLine(nullptr);
    header->m_changed = 1;
    if (value != 1)
        h.EffectsDialogCommand(false, 879, 0);
    return true;
}

}  // namespace

void CInsertCell::OnCommand(int command)
{
    JobHost& h = Job();
    const int32_t before = m_value;
    CJobAction* header = m_event ? m_event->m_firstLine : nullptr;
    // A command of -1 means none has been chosen yet: the popup menu that fits the current value
    // is shown and its answer is used. Other numbers are carried out directly.
    if (command == -1)
        command = h.TrackPopupMenuByName(m_value == 2   ? "MENU_DVELOGO_LOGO"
                                         : m_value == 1 ? "MENU_DVELOGO_DVE"
                                                        : "MENU_DVELOGO_NONE");
    // Switches the value and refreshes the bar in either case, but marks the line changed only
    // when the value differs. SetChanged for the cell follows at the end of OnCommand.
    auto choose = [&](int32_t v) {
        if (m_value != v && m_line)
            m_line->m_changed = 1;
        m_value = v;
        UpdateEventBar(1);
    };
    switch (command) {
    case 101:
        BrowseLogo(header);
        break;
    case 102:
        choose(0);
        break;
    case 103:
        choose(1);
        if (m_line) {
            // Value 1 works without a logo path, so the line's page name is released. The pointer
            // is cleared so that the freed block is not used or freed again.
            JobHeapFree(m_line->m_pageName);
            m_line->m_pageName = nullptr;
        }
        break;
    case 104:
        choose(2);
        // The file is asked for just when the cell switches to 2. Choosing 104 again keeps the
        // present logo, and command 101 is the way to replace it.
        if (before != 2)
            BrowseLogo(header);
        break;
    case 105:
        // A refused edit leaves at once. Command 105 does not alter the value, so the check at the
        // end is not missed.
        if (header && !EditLogo(header, m_value))
            return;
        break;
    default:
        break;
    }
    if (m_value != before)
        SetChanged(1);
}

// ---------------------------------------------------------------- event number (14)

void CEventNumberCell::Activate() { FocusAndSelect(m_bar, 5748); }

void CEventNumberCell::ShowInBar(int mode)
{
    char text[32] = "";
    if (!BlankFields(m_bar, mode))
        snprintf(text, sizeof text, "%02ld%03ld", long(m_head.eventId - 1), long(m_head.lineNumber - 1));
    m_bar->SetControlText(5748, text);
    m_bar->UpdateControl(5748);
    // The number is for display: the field is disabled after each fill, and TakeFromBar disables
    // it again without reading it.
    m_bar->EnableControl(5748, false);
    SelectIfFocused(this, 5748);
}

void CEventNumberCell::TakeFromBar(int) { m_bar->EnableControl(5748, false); }

// ---------------------------------------------------------------- crawl speed (17)

void CCrawlSpeedCell::Activate()
{
    m_bar->ResetPalette(m_value, 0);
    // The stored value is not range checked, so the button is checked only if the bar really has
    // it.
    if (m_bar->HasControl(600 + m_value))
        m_bar->CheckControl(600 + m_value, true);
}

void CCrawlSpeedCell::ShowInBar(int) { Activate(); }

void CCrawlSpeedCell::TakeFromBar(int)
{
    const int checked = CheckedOneOf(m_bar, 600, 32);
    if (checked >= 0 && checked != m_value) {
        m_value = checked;
        SetChanged(1);
    }
}

// ---------------------------------------------------------------- trigger (23)

void CTriggerCell::Activate() { m_bar->FocusControl(257); }

void CTriggerCell::ShowInBar(int mode)
{
    if (mode >= 2) {
        m_bar->SetListSelection(257, -1);
        return;
    }
    // Guards the lookup in kJobTriggerNames: a value outside 0 to 5 leaves the list as it is.
    if (m_value < 0 || m_value > 5)
        return;
    const char* name = kJobTriggerNames[m_value];
    if (!ListShows(m_bar, 257, name))
        m_bar->SelectListEntry(257, name);
}

void CTriggerCell::TakeFromBar(int)
{
    // The value is the entry's position, while ShowInBar selects by name. The list must therefore
    // hold its entries in the order of kJobTriggerNames, or a value would come back as another
    // trigger.
    const int32_t v = m_bar->ListSelection(257);
    if (v != m_value) {
        m_value = v;
        SetChanged(1);
    }
}

void CTriggerCell::OnCommand(int command)
{
    if (command == -1)
        command = Job().TrackPopupMenuByName("MENU_TRIGGER");
    // Commands 1 to 5 stand for values 0 to 4. Another answer from the menu leaves the value
    // alone.
    if (command >= 1 && command <= 5) {
        m_value = command - 1;
        if (m_bar)
            ShowInBar(1);
    }
}

// ---------------------------------------------------------------- label (6)

void CLabelCell::Activate()
{
    if (!m_bar->HasFocus(5728))
        m_bar->FocusControl(5728);
    m_bar->SelectAllText(5728);
}

void CLabelCell::ShowInBar(int mode)
{
    RedrawBracket bracket(m_bar, 5728);
    const bool blank = BlankFields(m_bar, mode);
    const char* text = blank ? "" : m_label;
    if (!ListShows(m_bar, 5728, text))
        m_bar->SetControlText(5728, text);
    // A blanked field is also disabled, so the empty text shown for several lines cannot be edited
    // as if it were the label. TakeFromBar enables it again.
    m_bar->EnableControl(5728, !blank);
    SelectIfFocused(this, 5728);
}

void CLabelCell::TakeFromBar(int)
{
    m_bar->EnableControl(5728, true);
    // This buffer must not be larger than m_label, because the copy below takes the whole text
    // without checking the target's size.
    char text[179];
    m_bar->ControlText(5728, text, sizeof text);
    if (strcmp(text, m_label) == 0)
        return;
    // Clearing the whole array first supplies the terminator and leaves no remains of a longer old
    // label behind the new one.
    memset(m_label, 0, sizeof m_label);
    memcpy(m_label, text, strlen(text));
    m_labelEntered = m_label[0] ? 1 : 0;
    SetChanged(1);
}

// ---------------------------------------------------------------- comment (12)

void CCommentCell::Activate()
{
    m_bar->ShowEventType(4, 0);
    FocusAndSelect(m_bar, 5728);
}

void CCommentCell::ShowInBar(int mode)
{
    m_bar->ShowEventType(4, 0);
    // The last byte is forced to zero because a stored text may fill the whole array, and it is
    // about to be read as a string. TakeFromBar does the same before its comparison.
    m_text[sizeof m_text - 1] = 0;
    m_bar->SetControlText(5728, BlankFields(m_bar, mode) ? "" : m_text);
    m_bar->UpdateControl(5728);
    m_bar->SelectListEntry(5727, "Comment");
    SelectIfFocused(this, 5728);
}

void CCommentCell::TakeFromBar(int)
{
    // As with the label, this size must not exceed that of m_text, since the text is copied in
    // full.
    char text[260];
    m_bar->ControlText(5728, text, sizeof text);
    m_text[sizeof m_text - 1] = 0;
    if (strcmp(text, m_text) == 0)
        return;
    memset(m_text, 0, sizeof m_text);
    memcpy(m_text, text, strlen(text));
    SetChanged(1);
}

// ---------------------------------------------------------------- storage (22)

void CStorageCell::Activate()
{
    // Only the display is corrected here. A stored 7 checks button 5430, and m_value changes when
    // TakeFromBar reads index 0, finds it different from 7 and marks the cell changed.
    const int v = int(InRange(m_value, 2));
    CheckOneOf(m_bar, 5430, 3, v);
    m_bar->FocusControl(5430 + v);
    if (!m_bar->FieldRepaint()) {
        m_bar->SetPartialRepaint(true);
        InvalidatePane();
    }
}

void CStorageCell::ShowInBar(int)
{
    const int v = int(InRange(m_value, 2));
    if (!m_bar->IsChecked(5430 + v))
        CheckOneOf(m_bar, 5430, 3, v);
}

void CStorageCell::TakeFromBar(int)
{
    const int checked = CheckedOneOf(m_bar, 5430, 3);
    if (checked >= 0 && checked != m_value) {
        m_value = checked;
        SetChanged(1);
    }
}

// ---------------------------------------------------------------- effect (2)

namespace {

// The list entry that shows an effect value: the entry of its class, else the name
// of that index; null when none.
const char* EffectEntryName(int32_t value)
{
    return value >= 0 && value < 9 ? kJobEffectNames[value] : nullptr;
}

void InvalidConversion()
{
    Job().ShowResMessage(22003, "Invalid Conversion");
}

}  // namespace

void CEffectCell::Activate() { m_bar->FocusControl(5727); }

void CEffectCell::ShowInBar(int mode)
{
    RedrawBracket bracket(m_bar, 5727);
    // Several lines at once, or a value of -1, show no entry instead of a misleading one.
    if (mode >= 2 || m_value == -1) {
        m_bar->SetListSelection(5727, -1);
        return;
    }
    if (const char* name = EffectEntryName(m_value))
        if (!ListShows(m_bar, 5727, name))
            m_bar->SelectListEntry(5727, name);
}

void CEffectCell::TakeFromBar(int)
{
    const int32_t old = m_value;
    // The cell holds the list's entry; its class and kind come from the effect table.
    const int selection = m_bar->ListSelection(5727);
    // No selection (-1) and entries past the ninth both count as entry 0.
    int32_t v = selection >= 0 && selection < 9 ? selection : 0;
    if (v == old)
        return;
    const int lineKind = m_line ? m_line->m_kind : 0;
    // The old kind comes from the line itself when there is one. A cell without a line has to
    // derive it from its value through the effect table.
    const int was = m_line ? JobEffectKindOfLine(m_line) : JobEffectKindOfClass(JobEffectClassOfValue(old, 0));
    const int now = JobEffectKindOfClass(JobEffectClassOfValue(v, lineKind));
    const bool pageKind = now == kEffectRoll || now == kEffectCrawl || now == kEffectReveal;
    if (IsTransitionKind(was) || was == kEffectRoll || was == kEffectCrawl || was == kEffectReveal) {
        // Transitions may not become a roll, crawl, reveal or CG effect, and rolls, crawls and
        // reveals may not become transitions; these are dropped silently. Changing either group to
        // a DVE kind is refused with a message. All of these return before m_value is touched.
        const bool refused = IsTransitionKind(was) ? pageKind || now == kEffectCgEffect : IsTransitionKind(now);
        if (refused)
            return;
        if (IsDveKind(now)) {
            InvalidConversion();
            return;
        }
    }
    m_value = v;
    // The line's kind has the last word on the class. Kinds 12 and 13 are held to DVE and
    // switcher, whatever was picked. Kind 14 takes transitions, CG effects and, from line number 3
    // on, comments; the rest brings a message and falls back to the first cut class.
    switch (m_line ? m_line->m_kind : 0) {
    case 12:
        if (now != kEffectDve)
            m_value = JobFirstClassWithKind(kEffectDve);
        break;
    case 13:
        if (now != kEffectSwitcher)
            m_value = JobFirstClassWithKind(kEffectSwitcher);
        break;
    case 14:
        if (IsTransitionKind(now) || now == kEffectCgEffect)
            break;
        if (now == kEffectComment && m_head.lineNumber > 2)
            break;
        InvalidConversion();
        m_value = JobFirstClassWithKind(kEffectCut);
        break;
    default:
        break;
    }
    SetChanged(1);
}

// ---------------------------------------------------------------- variant (3)

void CVariantCell::Activate()
{
    // A variant holds its palette in value / 32 and its button in the remainder: 70 is palette 2,
    // button 606. The double modulo keeps a negative value among the 32 buttons.
    m_bar->CheckControl(600 + ((m_value % 32) + 32) % 32, true);
    if (!m_line || !IsContentKind(m_line->m_kind)) {
        m_bar->ShowEventType(m_value / 32, 0);
        return;
    }
    if (!m_line->FindCell(2))
        return;
    const int kind = KindOfEffectCell(m_line);
    int type;
    switch (kind) {
    case kEffectCut: case kEffectCrossFade:
        // Cuts and cross fades use the values from 96 on, which is palette 3. A smaller value is
        // moved there: 1 becomes 97, and others become 96 unless the bar's VariantOne asks for 97.
        if (m_value < 96) {
            m_value = m_bar->VariantOne() || m_value == 1 ? 97 : 96;
            m_bar->CheckControl(600 + m_value % 32, true);
        }
        type = 3;
        break;
    case kEffectRoll: case kEffectCrawl: case kEffectReveal:
        // Reveal has the variants 0 and 1, roll and crawl just 0. A value left from another effect
        // is reset.
        if (m_value > (kind == kEffectReveal ? 1 : 0)) {
            m_value = 0;
            m_bar->CheckControl(600, true);
            SetChanged(1);
        }
        type = kind == kEffectReveal ? 5 : 4;
        break;
    case kEffectCgEffect:
        type = 4;
        break;
    default:
        type = m_value / 32;
        break;
    }
    m_bar->ShowEventType(type, kind);
}

void CVariantCell::ShowInBar(int)
{
    // A negative value has no button, so the whole palette is unchecked. Past this point the value
    // is not negative, which is why the plain modulo further down is enough.
    if (m_value < 0) {
        for (int i = 0; i < 32; ++i)
            m_bar->CheckControl(600 + i, false);
        return;
    }
    CJobCell* effect = m_line ? m_line->FindCell(2) : nullptr;
    // The order matters: lines without content take the palette from the value alone, and the
    // effect cell is examined only for content lines. There -1 means no effect is chosen, and a
    // missing cell leaves the bar untouched.
    if (!m_line || !IsContentKind(m_line->m_kind)) {
        m_bar->ShowEventType(m_value / 32, 0);
    } else if (effect && static_cast<CValueCell*>(effect)->m_value == -1) {
        m_bar->ShowEventType(-1, 0);
    } else if (!effect) {
        return;
    } else {
        const int kind = KindOfEffectCell(m_line);
        if ((kind == kEffectCut || kind == kEffectCrossFade) && m_value > 97)
            m_value = 96;
        if ((kind == kEffectTile || kind == kEffectLouvre || kind == kEffectPush) &&
            !JobVariantAvailable(kind, m_value)) {
            int32_t first = 0;
            // Replaces a variant the effect does not offer by the lowest one it does. For a push,
            // 34 reduces to 2, which is not offered, so the search passes 0 and stops at 1.
            while (first < 31 && !JobVariantAvailable(kind, first))
                ++first;
            m_value = first;
        }
        auto zeroAbove = [&](int32_t limit) {
            if (m_value > limit) {
                m_value = 0;
                SetChanged(1);
                m_bar->CheckControl(600, true);
            }
        };
        int type;
        switch (kind) {
        case kEffectCut: case kEffectCrossFade: type = 3; break;
        case kEffectRoll: case kEffectCrawl: case kEffectComment: case kEffectCgEffect: case kEffectAnimation:
            zeroAbove(0);
            type = 4;
            break;
        case kEffectReveal: zeroAbove(1); type = 5; break;
        default: type = m_value / 32; break;
        }
        m_bar->ShowEventType(type, kind);
    }
    const int button = 600 + m_value % 32;
    if (m_bar->HasControl(button)) {
        RedrawBracket first(m_bar, button), last(m_bar, 631);
        CheckOneOf(m_bar, 600, 32, button - 600);
    }
}

void CVariantCell::TakeFromBar(int)
{
    const int32_t before = m_value;
    int k = CheckedOneOf(m_bar, 600, 32);
    if (k < 0)
        k = 0;
    CJobCell* effect = m_line ? m_line->FindCell(2) : nullptr;
    const int kind = KindOfEffectCell(m_line);
    // These kinds offer no free choice of variant here, so the checked button is ignored and index
    // 0 is used.
    if (kind == kEffectRoll || kind == kEffectCrawl || kind == kEffectReveal)
        k = 0;
    const int lineKind = m_line ? m_line->m_kind : 0;
    const int offset = m_bar->PaletteOffset();
    // On lines of kind 12 or 13 a palette offset above 32 means the palette from 64 on: button 5
    // gives 69.
    if ((lineKind == 12 || lineKind == 13) && offset > 32) {
        m_value = k + 64;
    } else {
        // During a template refresh the buttons may not reflect this cell, so a value that already
        // suits the effect is kept and the method returns without marking a change.
        if (m_bar->TemplateRefresh()) {
            if ((kind == kEffectCut || kind == kEffectCrossFade) && m_value < 2)
                return;
            if ((kind == kEffectTile || kind == kEffectLouvre || kind == kEffectPush) &&
                JobVariantAvailable(kind, m_value))
                return;
        }
        // Button 31 and offsets from 64 on do not yield a value here, so the old one stays.
        // Otherwise button 3 at offset 32 gives 35.
        if (k != 31 && offset < 64)
            m_value = k + offset;
    }
    if (effect) {
        if (static_cast<CValueCell*>(effect)->m_value == 14) {
            m_value = 0;
        } else {
            switch (kind) {
            // Puts the result back into the range Activate uses: button 1 at offset 0 gives 1 and
            // then 97.
            case kEffectCut: case kEffectCrossFade: if (m_value < 96) m_value += 96; break;
            case kEffectRoll: case kEffectCrawl: m_value = 0; break;
            case kEffectReveal: if (m_value > 1) m_value = 0; break;
            default: break;
            }
        }
    }
    // Compared with the value at entry, because the steps above may change it and arrive back at
    // the same number: 97 read as button 1 ends as 97 and is no change.
    if (m_value != before)
        SetChanged(1);
}

// ---------------------------------------------------------------- frames (4)

void CFramesCell::RefreshPositioner(int)
{
    if (!m_bar || !m_bar->PageAttached())
        return;
    // Refreshing the frames positioner puts the cell back into frames mode, which counts as a
    // change if it was in speed mode.
    if (m_speedMode) {
        m_speedMode = 0;
        SetChanged(1);
    }
    if (!m_bar->HasControl(5759))
        return;
    // The fixed settings are sent once and not at each refresh. The flag is cleared only here,
    // after the control is known to exist, so an early call cannot use up the setup.
    if (g_jobFramesPositionerUnconfigured) {
        const int32_t maximum = 9999999;
        const float increment = 1.0f;
        m_bar->PositionerMessage(5759, kPositionerSetMax, &maximum);
        m_bar->PositionerFormat(5759, "%.0f");
        m_bar->PositionerMessage(5759, kPositionerSetIncrement, &increment);
        g_jobFramesPositionerUnconfigured = false;
    }
    // Steps below 2, including an unset 0, mean single frames.
    const int32_t step = m_step < 2 ? 1 : m_step;
    m_bar->PositionerMessage(5759, kPositionerSetStep, &step);
    // The value is sent only when the field shows another number, which spares a needless rewrite
    // of text the user may be editing.
    if (TextAsInteger(m_bar, 5760, 260) != m_frames)
        m_bar->PositionerMessage(5759, kPositionerSetValue, &m_frames);
}

void CFramesCell::RefreshIfAllowed(int mode)
{
    // Refreshes for a single line outside find mode; otherwise the frames of one cell would appear
    // in fields meant to be empty.
    if (mode < 2 && m_bar && !m_bar->FindMode() && m_bar->PageAttached())
        RefreshPositioner(0);
}

void CFramesCell::Activate()
{
    if (m_bar->PageAttached())
        RefreshPositioner(0);
    FocusAndSelect(m_bar, 5760);
}

void CFramesCell::ShowInBar(int)
{
    RedrawBracket bracket(m_bar, 5760);
    RefreshPositioner(0);
    SelectIfFocused(this, 5760);
}

void CFramesCell::TakeFromBar(int)
{
    const int32_t before = m_frames;
    m_frames = TextAsInteger(m_bar, 5760, 40);
    // Frames run in whole steps counted from the step itself.
    if (m_step > 1 && m_frames != m_step && (m_frames - m_step) % m_step != 0) {
        // Rounds down to a whole step: with step 5, 13 leaves (13 - 5) % 5 = 3 and becomes 10.
        // Below the step the remainder is negative and moves the value up: 3 leaves -2 and becomes
        // 5. The limit below catches negative input, so -7 goes to -5 and then to 5.
        m_frames -= (m_frames - m_step) % m_step;
        if (m_frames < m_step)
            m_frames = m_step;
        // The field still shows the typed number, so the rounded one is written back.
        ShowInBar(1);
    }
    // The frame-time-to-speed conversion answers 0 for every time: a speed the speed
    // dialog set stays until the frames change.
    if (m_frames != before)
        m_speed = 0.0;
    if (m_bar->PageAttached())
        RefreshPositioner(0);
    if (m_frames != before)
        SetChanged(1);
}

// ---------------------------------------------------------------- line kinds

namespace {

// Needs both the panel and the variant cell (3), and does nothing if either is missing. The cast
// relies on that cell being a CValueCell.
void ResetPaletteForVariant(CJobAction* line)
{
    CJobCell* c = line->FindCell(3);
    if (line->m_panel && c)
        line->m_panel->ResetPalette(static_cast<CValueCell*>(c)->m_value, 0);
}

}  // namespace

void CDveAction::ShowEffect() { ResetPaletteForVariant(this); }
void CSwitcherAction::ShowEffect() { ResetPaletteForVariant(this); }
